// Sonvell's command line: [playlist [drive letter [-B [-X]]]].
#pragma once

#include "core/RegularFile.h"

#include <QString>
#include <QStringList>

namespace sonvell {

struct CommandLine {
    QString M3U;          // unchanged: a playlist or CUE sheet to open at start
    QString ParamDrive;   // upper-cased; a drive letter, with or without its colon
    QString ParamBurn;    // upper-cased: "-B" burns at once
    QString ParamExit;    // upper-cased: "-X" closes after the job without questions
    // "-X" stands among the parameters, in any place: the run is unattended and never waits, also
    // when its command line cannot be carried out.
    bool ExitSwitch = false;
    bool operator==(const CommandLine &) const = default;
};

// `args` are the parameters without the program name. Parameters 2 to 4 are read only when the
// first one is not empty.
CommandLine ParseCommandLine(const QStringList &args);

// Why the command line cannot burn as it asks, empty when it can (or asks for no burn). A burn
// ("-B") needs a drive letter of the drive list (`entries`), or none for the saved drive; an
// unattended run ("-X") needs the
// whole form "playlist drive -B -X", since it must burn and end by itself. `playlist`: what the
// first parameter names.
QString CommandLineRefusal(const CommandLine &c, const QStringList &entries, RegularFile::Kind playlist);

// "The playlist x does not exist." (a folder, not a regular file): why `kind` is no playlist to
// open; empty for a regular file.
QString PlaylistTrouble(const QString &path, RegularFile::Kind kind);

}   // namespace sonvell
