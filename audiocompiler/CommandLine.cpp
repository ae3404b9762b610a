#include "audiocompiler/CommandLine.h"

namespace sonvell {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    if (args.isEmpty() || args.at(0).isEmpty())
        return c;
    c.M3U = args.at(0);
    c.ParamDrive = args.value(1).toUpper();
    c.ParamBurn = args.value(2).toUpper();
    c.ParamExit = args.value(3).toUpper();
    return c;
}

}  // namespace sonvell
