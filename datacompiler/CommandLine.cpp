#include "datacompiler/CommandLine.h"

#include "common/burn/BeforeBurn.h"
#include "common/mainwindow/CommandLinePath.h"

#include <algorithm>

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
    // The disc name may be left out: a last parameter -X is the exit switch, not the name, so the
    // unattended run still ends by itself.
    if (args.size() == 5 && c.ParamName.toUpper() == QLatin1String("-X")) {
        c.ParamExit = c.ParamName.toUpper();
        c.ParamName.clear();
    }
    return c;
}

int DriveForLetter(const QString &letter, const QStringList &entries)
{
    int found = -1;
    if (letter.isEmpty())
        return found;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).left(1) == letter)
            found = i;
    return found;
}

qint64 UsedSpaceBeforeNewSession(bool noDisc, const TMediumInfo &medium)
{
    if (noDisc || !burn::IsAppendable(medium.MediumTypeCode))
        return 0;
    // A closed rewritable disc is erased before it is written.
    if (medium.MediumStatus == mtCompleteDisk && burn::IsErasable(medium.MediumTypeCode))
        return 0;
    return std::clamp<qint64>(medium.MediumSize - medium.MediumFreeSize, 0, medium.MediumSize);
}

}   // namespace corvale
