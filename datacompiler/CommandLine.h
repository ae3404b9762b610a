// Corvale's command line: [type] [path] [drive letter] [-B | -M | -BM] [disc name] [-X].
#pragma once

#include <QString>
#include <QStringList>

namespace corvale {

struct CommandLine {
    QString CompilationType = QStringLiteral("DATA");   // upper-cased; "DATA" when parameter 1 is missing or empty
    QString ParamPath;    // trailing delimiter removed, case kept
    QString ParamDrive;   // upper-cased
    QString ParamBurn;    // upper-cased: "-B", "-M" or "-BM"
    QString ParamName;    // unchanged
    QString ParamExit;    // upper-cased: "-X"
    bool operator==(const CommandLine &) const = default;
};

// `args` are the parameters without the program name. Parameters 2 to 6 are read only when the
// first one is not empty.
CommandLine ParseCommandLine(const QStringList &args);

// What the command-line road does with ParamPath.
struct PathPlan {
    enum Kind { None, TempList, Folder, FileList, File, FolderContents } kind = None;
    QStringList paths;   // paths for the drop list (FileList: the list file)
};
// Looks at the file system: "templist.tmp" (exact case) as file name reads the temporary list;
// an existing folder is added itself; a ".vrel" file opens as file list; anything else is added
// as a file. A path ending in "*" adds every entry of its folder, one level, in name order.
PathPlan PlanPath(const QString &paramPath);

}  // namespace corvale

