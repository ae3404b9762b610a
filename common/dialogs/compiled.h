#pragma once
// Build information shown by the about box: the version text and the build date.

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace compiled {

// The suite's version, "major.minor": the project's version in the top CMakeLists.txt, the one
// number the about box shows and the update check compares with.
extern const char *const VersionText;

// Build date as day, month and year.
extern const quint16 Day;
extern const quint16 Month;
extern const quint16 Year;

QDate BuildDate();

}   // namespace compiled
