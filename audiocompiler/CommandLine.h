// Sonvell's command line: [playlist [drive letter [-B [-X]]]].
#pragma once

#include <QString>
#include <QStringList>

namespace sonvell {

struct CommandLine {
    QString M3U;          // unchanged: a playlist or CUE sheet to open at start
    QString ParamDrive;   // upper-cased; compared with the drive letter of each drive-list entry
    QString ParamBurn;    // upper-cased: "-B" burns at once
    QString ParamExit;    // upper-cased: "-X" closes after the job without questions
    bool operator==(const CommandLine &) const = default;
};

// `args` are the parameters without the program name. Parameters 2 to 4 are read only when the
// first one is not empty.
CommandLine ParseCommandLine(const QStringList &args);

}  // namespace sonvell
