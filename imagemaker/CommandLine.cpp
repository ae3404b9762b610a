#include "imagemaker/CommandLine.h"

#include "common/burn/EngineOptions.h"
#include "common/mainwindow/CommandLinePath.h"

#include <QFileInfo>

namespace tamberin {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    if (args.isEmpty() || args.at(0).isEmpty())
        return c;
    c.CompilationType = args.at(0).toUpper();
    c.ParamPath = mainwindow::TrimTrailingSeparator(args.value(1));
    const QString dest = args.value(2);
    c.ParamDest = dest.isEmpty() ? QString() : QFileInfo(dest).absoluteFilePath();
    c.ParamExit = args.value(3).toUpper();
    return c;
}

int FileSystemForType(const QString &compilationType)
{
    if (compilationType == QLatin1String("UDF"))
        return burn::fsUDF;
    if (compilationType == QLatin1String("ISO"))
        return burn::fsISO;
    return burn::fsISOUDF;
}

}   // namespace tamberin
