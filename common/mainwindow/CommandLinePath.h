// The path parameter of a compilation program's command line: what it names and what the
// command-line road adds for it. The data and image compilers share it.
#pragma once

#include <QString>
#include <QStringList>

namespace mainwindow {

// The path as the program keeps it: one trailing separator removed, so that "folder/" adds the
// folder itself; the root "/" stays.
QString TrimTrailingSeparator(const QString &path);

// What the command-line road does with the path.
struct PathPlan {
    enum Kind { None, TempList, Folder, FileList, File, FolderContents } kind = None;
    QStringList paths;    // paths for the drop list (FileList, TempList: the list file)
    bool exists = true;   // FolderContents: the folder exists; FileList: the list file exists
};
// Looks at the file system: "templist.tmp" (exact case) as file name reads the temporary list of
// `settingsFolder`, and an own list there (compilation::TempListFile) that list (`paths`);
// an existing folder is added itself; a ".vrel" file opens as file list; anything else is added
// as a file. A path ending in "*" adds every entry of its folder, one level, in name order.
PathPlan PlanPath(const QString &paramPath, const QString &settingsFolder);

// "The command line names files or folders that cannot be added.": a command line whose path was
// added only in part (or not at all) makes no disc or image unasked.
QString PathRefusedText();

}   // namespace mainwindow
