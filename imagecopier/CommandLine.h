// Drevik's command line: [drive letter [image path [-X]]].
#pragma once

#include <QString>
#include <QStringList>

namespace drevik {

// Whether the exit parameter asks for an unattended run.
inline bool IsExitSwitch(const QString &paramExit) { return paramExit == QLatin1String("-X"); }

struct CommandLine {
    QString ParamDrive;   // as given
    QString ParamPath;    // only together with a drive letter
    QString ParamExit;    // upper-cased: "-X"
    bool Unattended() const { return IsExitSwitch(ParamExit); }
    bool operator==(const CommandLine &) const = default;
};

// `args` are the parameters without the program name.
CommandLine ParseCommandLine(const QStringList &args);

// Why the command line cannot run as asked, empty when it can; checked before anything runs: a
// switch out of its place or written with blanks (`drevik D -X` would copy into an image named
// "-X"). The texts end with "Nothing was copied.".
QString CommandLineRefusal(const QStringList &args);

// The index of the drive-list entry that a drive parameter names: one letter, in either case,
// with or without a colon ("e", "E", "E:"). -1 when the parameter is no drive letter or no entry
// begins with it.
int FindDriveEntry(const QString &param, const QStringList &entries);

// "There is no drive E:." for a parameter that names no drive.
QString NoSuchDriveText(const QString &param);

}   // namespace drevik
