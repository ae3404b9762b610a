// Fuzz harness of the programs' command lines: the parsers of Corvale, Tamberin, Drevik and
// Sonvell, Pellamy's mode word, the context-menu helper's plan for Corvale, and what the
// compilers' path parameter names (PlanPath) and the drive a letter parameter picks.
//
// Input: the arguments, separated by NUL bytes, each read as the system hands arguments to a
// program (in the locale's encoding). The path parameter is looked up inside a scratch folder that
// holds a file, a folder with files, a file list and a temporary list, so that no input lists or
// reads the rest of the system.
//
// Rules: what a parser keeps comes from the arguments it is given and in its place; a drive letter
// picks an entry beginning with that letter or none; a path plan names only paths of its folder;
// the helper's plan either refuses with a reason or starts Corvale in data mode, its list holding
// no line break, with a command line Corvale takes. A command line a program takes holds no switch
// where a path or a drive letter belongs ("-X/" is a folder), and its exit switch comes with what
// the run makes.
#include "audiocompiler/CommandLine.h"
#include "common/burn/CommandLineForm.h"
#include "common/mainwindow/CommandLinePath.h"
#include "datacompiler/CommandLine.h"
#include "imagecopier/CommandLine.h"
#include "imagemaker/CommandLine.h"
#include "launcher/OpenWith.h"
#include "mediacompiler/MediaModes.h"
#include "FuzzSupport.h"

#include <QDir>

#include <algorithm>
#include <cstdint>

namespace {

const QStringList kEntries{QStringLiteral("D: QMEMU Writer D"), QStringLiteral("E: QMEMU Reader"),
                           QStringLiteral("Z: Last Drive")};

// The scratch folder's tree the path parameters are looked up in.
QString Tree()
{
    static const QString root = [] {
        const QString r = fuzz::ScratchFolder() + QStringLiteral("/cmd");
        QDir().mkpath(r + QStringLiteral("/folder/inner"));
        for (const char *name : {"cmd/file.txt", "cmd/folder/a.txt", "cmd/folder/.hidden", "cmd/list.vrel", "cmd/templist.tmp"})
            FUZZ_CHECK(!fuzz::WriteScratch(QString::fromLatin1(name), "x").isEmpty());
        return r;
    }();
    return root;
}

void CheckPathPlan(const QString &param)
{
    if (param.contains(QLatin1String("..")))
        return;   // it would lead out of the tree
    const QString path = Tree() + QLatin1Char('/') + param;
    const mainwindow::PathPlan plan = mainwindow::PlanPath(mainwindow::TrimTrailingSeparator(path), Tree());
    for (const QString &p : plan.paths)
        FUZZ_CHECK(p.startsWith(Tree()));
    if (plan.kind == mainwindow::PathPlan::Folder || plan.kind == mainwindow::PathPlan::File
        || plan.kind == mainwindow::PathPlan::FileList)
        FUZZ_CHECK(plan.paths.size() == 1);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (64 << 10))
        return 0;
    QStringList args;
    for (const QByteArray &a : fuzz::Bytes(data, size).split('\0'))
        args << QString::fromLocal8Bit(a);
    if (args.size() > 8)
        args = args.mid(0, 8);

    const corvale::CommandLine c = corvale::ParseCommandLine(args);
    if (args.isEmpty() || args[0].isEmpty()) {
        FUZZ_CHECK(c == corvale::CommandLine{});
    } else {
        FUZZ_CHECK(c.CompilationType == args[0].toUpper());
        FUZZ_CHECK(c.ParamDrive == args.value(2).toUpper());
        const int drive = corvale::DriveForLetter(c.ParamDrive, kEntries);
        FUZZ_CHECK(drive < 0 || kEntries[drive].left(1) == c.ParamDrive);
        CheckPathPlan(c.ParamPath);
    }
    if (corvale::CommandLineRefusal(args).isEmpty()) {
        FUZZ_CHECK(burn::SwitchOf(args.value(1)).isEmpty() && burn::SwitchOf(c.ParamDrive).isEmpty());
        FUZZ_CHECK(c.ParamExit != QLatin1String("-X") || !c.ParamPath.isEmpty());
    }

    const tamberin::CommandLine t = tamberin::ParseCommandLine(args);
    FUZZ_CHECK(t.ParamDest.isEmpty() || QDir::isAbsolutePath(t.ParamDest));
    if (args.isEmpty() || args[0].isEmpty())
        FUZZ_CHECK(t == tamberin::CommandLine{});
    if (tamberin::CommandLineRefusal(args).isEmpty()) {
        FUZZ_CHECK(burn::SwitchOf(args.value(1)).isEmpty() && burn::SwitchOf(args.value(2)).isEmpty());
        FUZZ_CHECK(t.ParamExit != QLatin1String("-X") || !t.ParamDest.isEmpty());
    }
    const int fileSystem = tamberin::FileSystemForType(t.CompilationType);
    FUZZ_CHECK(fileSystem >= 0 && fileSystem <= 2);

    const drevik::CommandLine d = drevik::ParseCommandLine(args);
    FUZZ_CHECK(d.ParamDrive == args.value(0));
    FUZZ_CHECK(!d.ParamDrive.isEmpty() || d.ParamPath.isEmpty());
    if (drevik::CommandLineRefusal(args).isEmpty())
        FUZZ_CHECK(burn::SwitchOf(d.ParamDrive).isEmpty() && burn::SwitchOf(d.ParamPath).isEmpty());
    const int entry = drevik::FindDriveEntry(d.ParamDrive, kEntries);
    FUZZ_CHECK(entry < 0 || kEntries[entry].at(0) == d.ParamDrive.trimmed().at(0).toUpper());
    if (entry < 0)
        FUZZ_CHECK(!drevik::NoSuchDriveText(d.ParamDrive).isEmpty());

    const sonvell::CommandLine s = sonvell::ParseCommandLine(args);
    FUZZ_CHECK(s.M3U == (args.isEmpty() ? QString() : args[0]));
    if (s.M3U.isEmpty()) {
        // Nothing is read but the exit switch, which counts wherever it stands.
        sonvell::CommandLine none;
        none.ExitSwitch = std::any_of(args.begin(), args.end(), [](const QString &a) { return a.trimmed().toUpper() == "-X"; });
        FUZZ_CHECK(s == none);
    }

    const std::optional<pellamy::Mode> mode = pellamy::ModeFromWord(args.value(0));
    const QString word = args.value(0).trimmed().toUpper();
    FUZZ_CHECK(
        mode.has_value()
        == (word.isEmpty() || word == QLatin1String("DVD") || word == QLatin1String("MP3") || word == QLatin1String("AVCHD")));
    if (mode)
        FUZZ_CHECK(pellamy::ModeFromWord(pellamy::ModeWord(*mode)) == mode);

    // The helper is given the chosen items as paths.
    QStringList items;
    for (const QString &a : args)
        items << Tree() + QLatin1Char('/') + a;
    const openwith::CorvaleStart start = openwith::PlanCorvaleStart(items, Tree());
    if (start.Error.isEmpty()) {
        FUZZ_CHECK(start.Arguments.size() == (start.TempList.isEmpty() ? 2 : 1) && start.Arguments[0] == QLatin1String("DATA"));
        FUZZ_CHECK(corvale::CommandLineRefusal(start.Arguments).isEmpty());
        for (const QString &line : start.TempList)
            FUZZ_CHECK(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    }
    return 0;
}
