#include "datacompiler/CommandLine.h"

#include "common/burn/BeforeBurn.h"
#include "common/burn/CommandLineForm.h"
#include "common/mainwindow/CommandLinePath.h"
#include "common/unit_Translate.h"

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

QString CommandLineRefusal(const QStringList &args)
{
    using burn::Param;
    constexpr auto T = unit_Translate::Text;
    burn::CommandLineShape shape{burn::PlacesOf({Param::CompilationType, Param::Path, Param::DriveLetter, Param::BurnSwitch,
                                                 Param::DiscName, Param::ExitSwitch}),
                                 QStringLiteral("corvale type path drive -B|-M|-BM [disc name] -X"), true};
    const auto isExit = [&](qsizetype i) { return burn::SwitchOf(args.value(i)) == QLatin1String("-X"); };
    if (args.size() == 5 && isExit(4)) {
        shape.places[4] = burn::PlaceOf(Param::ExitSwitch);   // the disc name left out before a last -X
    } else {
        // A disc name is any text, a switch's word too, except -X where the exit switch is missing:
        // that one was meant for the exit switch.
        shape.places[4].text = true;
        shape.places[4].switches = QStringList{QStringLiteral("-B"), QStringLiteral("-M"), QStringLiteral("-BM")};
        if (isExit(5))
            shape.places[4].switches << QStringLiteral("-X");
    }
    QString refusal = burn::MisplacedSwitch(args, shape);
    const CommandLine c = ParseCommandLine(args);
    if (refusal.isEmpty() && c.ParamExit == QLatin1String("-X") && c.ParamPath.isEmpty())
        refusal = T("Messages2", "ExitNeedsPath",
                    "The exit switch -X closes the program after a burn, but the command line names nothing to burn.")
                  + QLatin1Char(' ') + burn::CommandLineFormText(shape.form);
    return burn::WithOutcome(refusal, T("Messages2", "NotBurned", "Nothing was burned."));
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
