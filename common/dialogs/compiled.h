#pragma once
// Build information shown by the about box: the version text and the build date.

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace compiled {

inline constexpr const char *VersionText = "19.1";

// Build date as day, month and year.
extern const quint16 Day;
extern const quint16 Month;
extern const quint16 Year;

QDate BuildDate();

} // namespace compiled
