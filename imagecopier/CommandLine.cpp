#include "imagecopier/CommandLine.h"

#include "common/DriveLetter.h"

namespace drevik {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    c.ParamDrive = args.value(0);
    if (!c.ParamDrive.isEmpty())
        c.ParamPath = args.value(1);
    c.ParamExit = args.value(2).toUpper();
    return c;
}

int FindDriveEntry(const QString &param, const QStringList &entries) { return DriveLetter::FindEntry(param, entries); }

QString NoSuchDriveText(const QString &param) { return DriveLetter::NoSuchDriveText(param); }

}   // namespace drevik
