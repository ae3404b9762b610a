// A drive named on a command line: one letter, in either case, with or without a colon ("e", "E",
// "E:"), as the drive list shows it (an entry's first character is its letter).
#pragma once

#include <QString>
#include <QStringList>

namespace DriveLetter {

// The index of the first drive-list entry the parameter names; -1 when the parameter is no drive
// letter or no entry begins with it.
int FindEntry(const QString &param, const QStringList &entries);

// "There is no drive E:." for a letter no entry has; "\"xyz\" is no drive letter." for anything else.
QString NoSuchDriveText(const QString &param);

}   // namespace DriveLetter
