// The temporary list templist.tmp: paths to add, one a line, written by a caller outside the
// suite before it starts a program with the path "templist.tmp".
#pragma once

#include <QString>
#include <QStringList>

namespace compilation {

inline constexpr const char *kTempListName = "templist.tmp";

// A list of one hand-over of its own: "templist-" + a part nobody can guess + ".tmp", directly in
// the settings folder. Two hand-overs at once each have theirs, where one shared templist.tmp
// would give both programs the second list.
inline constexpr const char *kOwnTempListPrefix = "templist-";
inline constexpr const char *kOwnTempListSuffix = ".tmp";

// The list file a command-line path stands for, empty when the path is no temporary list: a path
// whose file name is exactly "templist.tmp" (in any folder) stands for the settings folder's
// templist.tmp; a path of an own list in `settingsFolder` for itself.
QString TempListFile(const QString &path, const QString &settingsFolder);

// Reads the list `path` (byte-order mark, else UTF-8 when valid, else Windows-1252), returns
// every line unchanged (empty lines included) and deletes the file. A missing file gives an empty
// list. `error` receives a text when the file exists but cannot be read or deleted.
QStringList LoadTempListFile(const QString &path, QString *error = nullptr);
// LoadTempListFile of `folder` + "templist.tmp".
QStringList LoadTempList(const QString &folder, QString *error = nullptr);

}   // namespace compilation
