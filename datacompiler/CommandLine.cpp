#include "datacompiler/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace corvale {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    if (args.isEmpty() || args.at(0).isEmpty())
        return c;
    c.CompilationType = args.at(0).toUpper();
    QString path = args.value(1);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    c.ParamPath = path;
    c.ParamDrive = args.value(2).toUpper();
    c.ParamBurn = args.value(3).toUpper();
    c.ParamName = args.value(4);
    c.ParamExit = args.value(5).toUpper();
    return c;
}

PathPlan PlanPath(const QString &paramPath)
{
    PathPlan plan;
    if (paramPath.isEmpty())
        return plan;
    if (paramPath.endsWith(QLatin1Char('*'))) {
        plan.kind = PathPlan::FolderContents;
        const qsizetype slash = paramPath.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QStringLiteral("./") : paramPath.left(slash + 1);
        const QDir dir(folder);
        if (!dir.exists())
            return plan;
        QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::Unsorted);
        names.sort(Qt::CaseSensitive);   // the same order as the adding scan
        for (const QString &name : names)
            plan.paths << folder + name;
        return plan;
    }
    const QFileInfo info(paramPath);
    if (info.fileName() == QLatin1String("templist.tmp")) {
        plan.kind = PathPlan::TempList;
    } else if (info.isDir()) {
        plan.kind = PathPlan::Folder;
        plan.paths << paramPath;
    } else if (info.suffix().toUpper() == QLatin1String("VREL")) {
        plan.kind = PathPlan::FileList;
        plan.paths << paramPath;
    } else {
        plan.kind = PathPlan::File;
        plan.paths << paramPath;
    }
    return plan;
}

}  // namespace corvale

