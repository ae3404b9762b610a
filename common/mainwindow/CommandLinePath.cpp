/*
 * Turns the command line's path parameter into a plan for the adding road. PlanPath handles a
 * trailing "*" first and reads that folder with the C directory calls. Otherwise it checks for a
 * temporary list before it checks for a folder or a .vrel file, and anything left over is treated
 * as a plain file.
 */
#include "common/mainwindow/CommandLinePath.h"

#include "common/compilation/TempList.h"
#include "core/LocalPaths.h"
#include "common/unit_Translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <vector>

namespace mainwindow {

QString TrimTrailingSeparator(const QString &path)
{
    // Only one "/" is removed, so "a/b//" becomes "a/b/". The size test keeps the root "/" as it
    // is.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.chopped(1);
    return path;
}

PathPlan PlanPath(const QString &paramPath, const QString &settingsFolder)
{
    PathPlan plan;
    if (paramPath.isEmpty())
        return plan;
    if (paramPath.endsWith(QLatin1Char('*'))) {
        plan.kind = PathPlan::FolderContents;
        const qsizetype slash = paramPath.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QStringLiteral("./") : paramPath.left(slash + 1);
        const QDir dir(folder);
        plan.exists = dir.exists();
        // A missing folder returns FolderContents with exists false and no paths, so the caller
        // can report the folder.
        if (!plan.exists)
            return plan;
        // By their bytes, in the order of the adding scan: a name that is not UTF-8 goes as the
        // text of its bytes, so that it is still found.
        const QByteArray folderBytes = QFile::encodeName(folder);
        std::vector<QByteArray> names;
        // If opendir fails, the plan has no paths.
        if (DIR *d = ::opendir(folderBytes.constData())) {
            while (const dirent *e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.emplace_back(e->d_name);
            ::closedir(d);
        }
        // QByteArray compares raw bytes, so the order follows neither the locale nor any case
        // folding.
        std::sort(names.begin(), names.end());
        // folderBytes already ends in "/", so each name is appended directly.
        for (const QByteArray &name : names)
            plan.paths << LocalPaths::SourceText(folderBytes + name);
        return plan;
    }
    const QFileInfo info(paramPath);
    // A non-empty result means the parameter names a temporary list, and the plan carries that
    // list file rather than the parameter.
    if (const QString list = compilation::TempListFile(paramPath, settingsFolder); !list.isEmpty()) {
        plan.kind = PathPlan::TempList;
        plan.paths << list;
    } else if (info.isDir()) {
        plan.kind = PathPlan::Folder;
        plan.paths << paramPath;
    } else if (info.suffix().toUpper() == QLatin1String("VREL")) {
        plan.kind = PathPlan::FileList;
        plan.paths << paramPath;
        plan.exists = info.isFile();
    } else {
        plan.kind = PathPlan::File;
        // No existence check is made here: exists keeps its default of true.
        plan.paths << paramPath;
    }
    return plan;
}

QString PathRefusedText()
{
    return unit_Translate::Text("Messages2", "PathRefused", "The command line names files or folders that cannot be added.");
}

}   // namespace mainwindow
