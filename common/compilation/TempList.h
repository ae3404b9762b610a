// The temporary list templist.tmp: paths to add, one a line, written by a caller outside the
// suite before it starts a program with the path "templist.tmp".
#pragma once

#include <QString>
#include <QStringList>

namespace compilation {

inline constexpr const char *kTempListName = "templist.tmp";

// Reads `folder` + "templist.tmp" (byte-order mark, else UTF-8 when valid, else Windows-1252),
// returns every line unchanged (empty lines included) and deletes the file. A missing file gives
// an empty list. `error` receives a text when the file exists but cannot be read or deleted.
QStringList LoadTempList(const QString &folder, QString *error = nullptr);

}  // namespace compilation
