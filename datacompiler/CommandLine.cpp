#include "datacompiler/CommandLine.h"

#include "common/mainwindow/CommandLinePath.h"

namespace corvale {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    if (args.isEmpty() || args.at(0).isEmpty())
        return c;
    c.CompilationType = args.at(0).toUpper();
    c.ParamPath = mainwindow::TrimTrailingSeparator(args.value(1));
    c.ParamDrive = args.value(2).toUpper();
    c.ParamBurn = args.value(3).toUpper();
    c.ParamName = args.value(4);
    c.ParamExit = args.value(5).toUpper();
    return c;
}

}  // namespace corvale
