/*
 * Reads drevik's positional parameters, refuses a misplaced switch with a translated "Nothing was
 * copied." ending, and matches a drive parameter through DriveLetter.
 */
#include "imagecopier/CommandLine.h"

#include "common/DriveLetter.h"
#include "common/burn/CommandLineForm.h"
#include "common/unit_Translate.h"

namespace drevik {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    c.ParamDrive = args.value(0);
    if (!c.ParamDrive.isEmpty())
        c.ParamPath = args.value(1);
    // Upper-cased so that "-x" also counts as the exit switch; it is read even without a drive.
    c.ParamExit = args.value(2).toUpper();
    return c;
}

QString CommandLineRefusal(const QStringList &args)
{
    using burn::Param;
    const burn::CommandLineShape shape{burn::PlacesOf({Param::DriveLetter, Param::ImageFile, Param::ExitSwitch}),
                                       QStringLiteral("drevik drive image -X")};
    return burn::WithOutcome(burn::MisplacedSwitch(args, shape),
                             unit_Translate::Text("Messages2", "NotCopied", "Nothing was copied."));
}

int FindDriveEntry(const QString &param, const QStringList &entries) { return DriveLetter::FindEntry(param, entries); }

QString NoSuchDriveText(const QString &param) { return DriveLetter::NoSuchDriveText(param); }

}   // namespace drevik
