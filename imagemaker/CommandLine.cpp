/*
 * Reads tamberin's positional command line of type, source path, image file and exit switch into a
 * `CommandLine`. It also builds the refusal text for a command line that cannot run, and maps the
 * upper-cased type word to a file-system index. `CommandLineRefusal` reuses `ParseCommandLine`, so
 * both see the parameters the same way.
 */
#include "imagemaker/CommandLine.h"

#include "common/burn/CommandLineForm.h"
#include "common/burn/EngineOptions.h"
#include "common/mainwindow/CommandLinePath.h"
#include "common/unit_Translate.h"

#include <QFileInfo>

namespace tamberin {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    // An empty first parameter leaves all defaults, with type "DATA", and the later parameters are
    // ignored even when given.
    if (args.isEmpty() || args.at(0).isEmpty())
        return c;
    c.CompilationType = args.at(0).toUpper();
    c.ParamPath = mainwindow::TrimTrailingSeparator(args.value(1));
    const QString dest = args.value(2);
    // `absoluteFilePath` resolves a relative image name against the working folder, so "out.iso"
    // becomes that folder plus "out.iso".
    c.ParamDest = dest.isEmpty() ? QString() : QFileInfo(dest).absoluteFilePath();
    c.ParamExit = args.value(3).toUpper();
    return c;
}

QString CommandLineRefusal(const QStringList &args)
{
    using burn::Param;
    constexpr auto T = unit_Translate::Text;
    const burn::CommandLineShape shape{burn::PlacesOf({Param::CompilationType, Param::Path, Param::ImageFile, Param::ExitSwitch}),
                                       QStringLiteral("tamberin type path image -X"), true};
    QString refusal = burn::MisplacedSwitch(args, shape);
    const CommandLine c = ParseCommandLine(args);
    // This is checked only when no switch is out of place. For example { "ISO", "dir", "", "-X" }
    // parses to an empty ParamDest with ParamExit "-X" and is refused.
    if (refusal.isEmpty() && c.ParamExit == QLatin1String("-X") && c.ParamDest.isEmpty())
        refusal = T("Messages2", "ExitNeedsImage",
                    "The exit switch -X closes the program after a make, but the command line names no image file.")
                  + QLatin1Char(' ') + burn::CommandLineFormText(shape.form);
    return burn::WithOutcome(refusal, T("Messages2", "NotMade", "No image was made."));
}

int FileSystemForType(const QString &compilationType)
{
    // The comparisons are case-sensitive, but `ParseCommandLine` has already upper-cased the word,
    // so "udf" maps to UDF too.
    if (compilationType == QLatin1String("UDF"))
        return burn::fsUDF;
    if (compilationType == QLatin1String("ISO"))
        return burn::fsISO;
    return burn::fsISOUDF;
}

}   // namespace tamberin
