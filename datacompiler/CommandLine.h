// Corvale's command line: [type] [path] [drive letter] [-B | -M | -BM] [disc name] [-X].
#pragma once

#include "engine/api/EngineTypes.h"

#include <QString>
#include <QStringList>

namespace corvale {

struct CommandLine {
    QString CompilationType = QStringLiteral("DATA");   // upper-cased; "DATA" when parameter 1 is missing or empty
    QString ParamPath;                                  // trailing delimiter removed, case kept
    QString ParamDrive;                                 // upper-cased
    QString ParamBurn;                                  // upper-cased: "-B", "-M" or "-BM"
    QString ParamName;                                  // unchanged
    QString ParamExit;                                  // upper-cased: "-X"
    bool operator==(const CommandLine &) const = default;
};

// `args` are the parameters without the program name. Parameters 2 to 6 are read only when the
// first one is not empty. A fifth and last parameter "-X" is the exit switch (no disc name given).
CommandLine ParseCommandLine(const QStringList &args);

// Why the command line cannot run as asked, empty when it can; checked before anything runs. A
// switch out of its place or written with blanks (`corvale DATA path D -X`, the switches swapped,
// the drive left out, "-X " padded), or an unattended run (-X) that names no path to burn. The
// texts end with "Nothing was burned.".
QString CommandLineRefusal(const QStringList &args);

// The index of the drive-list entry whose first character is `letter` (the last such entry), or -1
// when there is none or no letter was given.
int DriveForLetter(const QString &letter, const QStringList &entries);

// The bytes a new session of the disc finds used: what an appendable disc already holds (all of a
// closed one); 0 without a disc and for a disc that is written from its start (a rewritable disc
// grown in place or erased first).
qint64 UsedSpaceBeforeNewSession(bool noDisc, const TMediumInfo &medium);

}   // namespace corvale
