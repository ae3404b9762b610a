/*
 * Checks three things without a drive: how the command line is parsed and when it is refused, how
 * a path argument is planned, and how burn and window settings are read from and written to an
 * IniFile. Each `_data` slot fills rows that QtTest hands, by name, to the slot of the same name
 * without the suffix. The settings tests write through IniFile and then reread either the object
 * or the file on disk. Some read a fresh IniFile, so values must survive `UpdateFile()` and a
 * reload.
 */
#include "common/IniFile.h"
#include "datacompiler/CommandLine.h"
#include "common/mainwindow/CommandLinePath.h"
#include "common/mainwindow/CompilationSettings.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvale;
using namespace mainwindow;

// Each private slot is a test function, and the slots run in the order they are declared.
class TestCorvaleLogic : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void commandLineRefusal_data();
    void commandLineRefusal();
    void pathPlan();
    void firstStartDefaults();
    void windowKeysWrittenInOrder();
    void maximizedKeepsSize();
    void foreignKeysSurvive();
    void unreadableValuesGiveDefaults_data();
    void unreadableValuesGiveDefaults();
};

void TestCorvaleLogic::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("fields");   // type, path, drive, burn, name, exit
    // With no arguments the type falls back to DATA and every other field stays empty.
    QTest::newRow("none") << QStringList{} << QStringList{"DATA", "", "", "", "", ""};
    QTest::newRow("mode word") << QStringList{"boot"} << QStringList{"BOOT", "", "", "", "", ""};
    // An empty first argument stops the parse. The five arguments after it are dropped, and the
    // type still becomes DATA.
    QTest::newRow("empty first ignores the rest")
        << QStringList{"", "/x", "d", "-b", "N", "-x"} << QStringList{"DATA", "", "", "", "", ""};
    // Type, drive and both switches come back upper-cased, while the path and the disc name keep
    // their case.
    QTest::newRow("all six") << QStringList{"data", "/home/u/Pics", "e", "-bm", "My Disc", "-x"}
                             << QStringList{"DATA", "/home/u/Pics", "E", "-BM", "My Disc", "-X"};
    // With five arguments the parser sees -x in fifth place as the exit switch and leaves the name
    // empty.
    QTest::newRow("name left out before -x")
        << QStringList{"data", "/p", "d", "-b", "-x"} << QStringList{"DATA", "/p", "D", "-B", "", "-X"};
    QTest::newRow("empty name before -x") << QStringList{"data", "/p", "d", "-b", "", "-x"}
                                          << QStringList{"DATA", "/p", "D", "-B", "", "-X"};
    // With six arguments the fifth is always the disc name, even when it reads -X.
    QTest::newRow("-x fifth of six is the name")
        << QStringList{"data", "/p", "d", "-b", "-X", "-x"} << QStringList{"DATA", "/p", "D", "-B", "-X", "-X"};
    // A trailing slash is stripped from the path, but the `*` in the next row stays.
    QTest::newRow("trailing delimiter removed")
        << QStringList{"UDF", "/home/u/Pics/"} << QStringList{"UDF", "/home/u/Pics", "", "", "", ""};
    QTest::newRow("star path kept") << QStringList{"iso", "/home/u/Pics/*", "d"}
                                    << QStringList{"ISO", "/home/u/Pics/*", "D", "", "", ""};
    QTest::newRow("file list, case kept") << QStringList{"DATA", "/tmp/My.VREL", "d", "-b"}
                                          << QStringList{"DATA", "/tmp/My.VREL", "D", "-B", "", ""};
    QTest::newRow("temporary list") << QStringList{"DATA", "/any/where/templist.tmp"}
                                    << QStringList{"DATA", "/any/where/templist.tmp", "", "", "", ""};
}

void TestCorvaleLogic::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, fields);
    const CommandLine c = ParseCommandLine(args);
    // Packing the six fields into one list in the column's order lets a failing row show every
    // field at once.
    QCOMPARE((QStringList{c.CompilationType, c.ParamPath, c.ParamDrive, c.ParamBurn, c.ParamName, c.ParamExit}), fields);
}

void TestCorvaleLogic::commandLineRefusal_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refusal");   // a part of the reason; empty: the command line runs
    // Rows that append `form` check the whole refusal text. The other rows check only a leading
    // part of it.
    const QString form = " The command line is: corvale type path drive -B|-M|-BM [disc name] -X. Nothing was burned.";
    // Every form that runs today.
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("mode word") << QStringList{"BOOT"} << "";
    // An empty first parameter followed only by a path runs. Compare the row at 103, where a
    // switch after it is refused.
    QTest::newRow("an empty first parameter alone") << QStringList{"", "/p"} << "";
    QTest::newRow("path and drive") << QStringList{"DATA", "/p", "d"} << "";
    QTest::newRow("burn, lower case") << QStringList{"data", "/p", "d", "-b"} << "";
    QTest::newRow("import and name") << QStringList{"DATA", "/p", "D", "-m", "N"} << "";
    QTest::newRow("all six") << QStringList{"DATA", "/p", "D", "-BM", "N", "-x"} << "";
    QTest::newRow("name left out before -X") << QStringList{"DATA", "/p", "D", "-B", "-X"} << "";
    QTest::newRow("saved drive and no name") << QStringList{"DATA", "/p", "", "-B", "", "-X"} << "";
    // A disc named -X is accepted because a sixth parameter follows it. At 90 the same -X is
    // refused when a non-switch follows it.
    QTest::newRow("a disc named -X before -X") << QStringList{"DATA", "/p", "D", "-B", "-X", "-X"} << "";
    QTest::newRow("a disc named -B") << QStringList{"DATA", "/p", "D", "-B", "-B"} << "";
    // A plain word after the six parameters is ignored. A switch in that place is refused, as the
    // row at 101 shows.
    QTest::newRow("a word after the six") << QStringList{"DATA", "/p", "D", "-B", "N", "-X", "more"} << "";
    // Switches out of their place.
    QTest::newRow("-X where the burn switch belongs")
        << QStringList{"DATA", "/p", "D", "-X"}
        << "Parameter 4 is the switch -X, where the burn switch -B, -M or -BM belongs." + form;
    QTest::newRow("the switches swapped") << QStringList{"DATA", "/p", "D", "-X", "NAME"}
                                          << "Parameter 4 is the switch -X, where the burn switch -B, -M or -BM belongs.";
    QTest::newRow("-X before the disc name")
        << QStringList{"DATA", "/p", "D", "-B", "-X", "NAME"} << "Parameter 5 is the switch -X, where the disc name belongs.";
    QTest::newRow("-X where the disc name belongs, the exit switch empty")
        << QStringList{"DATA", "/p", "D", "-B", "-X", ""} << "Parameter 5 is the switch -X, where the disc name belongs.";
    // Whether the path or the drive is left out, the switch lands third, so both rows give the
    // same reason.
    QTest::newRow("the drive left out") << QStringList{"DATA", "/p", "-B", "N", "-X"}
                                        << "Parameter 3 is the switch -B, where the drive letter belongs.";
    QTest::newRow("the path left out") << QStringList{"DATA", "D", "-B", "N", "-X"}
                                       << "Parameter 3 is the switch -B, where the drive letter belongs.";
    // The refusal names the switch in upper case even when it was written as -x.
    QTest::newRow("a path that is a switch")
        << QStringList{"DATA", "-x"} << "Parameter 2 is the switch -X, where the path belongs.";
    QTest::newRow("the switch alone") << QStringList{"-X"} << "Parameter 1 is the switch -X, where the compilation type belongs.";
    QTest::newRow("-X after the six") << QStringList{"DATA", "/p", "D", "-B", "N", "X", "-X"}
                                      << "Parameter 7 is the switch -X, but the command line reads no parameter there.";
    QTest::newRow("switches after an empty first parameter")
        << QStringList{"", "/p", "D", "-B", "N", "-X"}
        << "Parameter 4 is the switch -B, but nothing after an empty first parameter is read.";
    // A switch with surrounding blanks is refused, and the reason quotes the raw text, blanks
    // included.
    QTest::newRow("-X padded") << QStringList{"DATA", "/p", "D", "-B", "N", "-X "}
                               << "Parameter 6 is the switch -X with blanks around it (\"-X \"): write it as -X.";
    QTest::newRow("-X padded in the fifth of five")
        << QStringList{"DATA", "/p", "D", "-B", "\t-x"} << "Parameter 5 is the switch -X with blanks around it";
    QTest::newRow("-B padded") << QStringList{"DATA", "/p", "D", " -B", "N", "-X"}
                               << "Parameter 4 is the switch -B with blanks around it (\" -B\"): write it as -B.";
    // An unattended run with nothing to burn would wait for ever.
    QTest::newRow("-X without a path")
        << QStringList{"DATA", "", "D", "-B", "N", "-X"}
        << "The exit switch -X closes the program after a burn, but the command line names nothing to burn." + form;
}

void TestCorvaleLogic::commandLineRefusal()
{
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    const QString why = CommandLineRefusal(args);
    // An empty expectation requires an empty reason. Otherwise the expectation only has to appear
    // inside the reason, which is printed if the check fails.
    QVERIFY2(refusal.isEmpty() ? why.isEmpty() : why.contains(refusal), qPrintable(why));
}

void TestCorvaleLogic::pathPlan()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    // The settings folder is never created. Judging by the TempList rows below, the temporary-list
    // kinds depend on the name and folder, not on whether the file exists.
    const QString settings = d + "/settings";
    QDir().mkpath(d + "/folder/sub");
    for (const char *n : {"/folder/b.txt", "/folder/A.txt", "/folder/.h", "/list.vrel", "/plain.bin"})
        qmtest::WriteFile(d + n, {});
    const auto plan = [&](const QString &path) { return PlanPath(path, settings); };
    QCOMPARE(plan(d + "/folder").kind, PathPlan::Folder);
    QCOMPARE(plan(d + "/folder").paths, QStringList{d + "/folder"});
    QCOMPARE(plan(d + "/list.vrel").kind, PathPlan::FileList);
    // The temporary list: "templist.tmp" anywhere reads the settings folder's; an own list of a
    // hand-over is read where it is, in the settings folder only.
    QCOMPARE(plan(d + "/nothing/templist.tmp").kind, PathPlan::TempList);
    // The plain name `templist.tmp` is redirected to the settings folder, whatever folder it was
    // given in.
    QCOMPARE(plan(d + "/nothing/templist.tmp").paths, QStringList{settings + "/templist.tmp"});
    QCOMPARE(plan(settings + "/templist-Ab12Cd.tmp").kind, PathPlan::TempList);
    QCOMPARE(plan(settings + "/templist-Ab12Cd.tmp").paths, QStringList{settings + "/templist-Ab12Cd.tmp"});
    // A hand-over list outside the settings folder, one with nothing between `templist-` and
    // `.tmp`, and an upper-case name are all treated as ordinary files.
    QCOMPARE(plan(d + "/templist-Ab12Cd.tmp").kind, PathPlan::File);   // elsewhere: a file to add
    QCOMPARE(plan(settings + "/templist-.tmp").kind, PathPlan::File);
    QCOMPARE(plan(d + "/TEMPLIST.TMP").kind, PathPlan::File);
    // A missing file still plans as File. Refusing it is left to the startup road.
    QCOMPARE(plan(d + "/missing.bin").kind, PathPlan::File);
    const PathPlan star = plan(d + "/folder/*");
    QCOMPARE(star.kind, PathPlan::FolderContents);
    // The listing includes the hidden file and the subfolder, in exactly this order.
    QCOMPARE(star.paths, (QStringList{d + "/folder/.h", d + "/folder/A.txt", d + "/folder/b.txt", d + "/folder/sub"}));
    // A `*` on a folder that does not exist plans no paths at all.
    QVERIFY(plan(d + "/gone/*").paths.isEmpty());
}

void TestCorvaleLogic::firstStartDefaults()
{
    // An IniFile with no file behind it stands for a first start, so every value comes from the
    // defaults.
    const IniFile none;
    const BurnSettings b = ReadBurnSettings(none, "/opt/q");
    QCOMPARE(b.Fields.Verify, false);
    QCOMPARE(b.Fields.Eject, true);
    QCOMPARE(b.Fields.Finalize, false);
    QCOMPARE(b.Fields.OPC, true);
    QCOMPARE(b.Fields.BurnProof, true);
    QCOMPARE(b.Fields.Buffer, 128);
    QCOMPARE(b.Fields.str_DiscTitle, QStringLiteral("%time%_%dd%%mm%%yyyy%"));
    // The boot image default is the program folder passed to ReadBurnSettings joined with the
    // image name.
    QCOMPARE(b.Fields.BootImage, QStringLiteral("/opt/q/Dos622.img"));
    QCOMPARE(b.Fields.App, QStringLiteral("Quellmore"));
    QCOMPARE(b.Fields.UDFVersion, 3);
    QCOMPARE(b.Fields.Bootmessage, QStringLiteral("Quellmore Boot Loader"));
    QCOMPARE(b.Confirm, true);
    QCOMPARE(b.Sleep, true);
    const WindowSettings w = ReadWindowSettings(none);
    QCOMPARE(w.FS, 0);
    QCOMPARE(w.DiscColor, 0x00ABA601u);
    // Height, Width and the columns are tested for presence and dereferenced with `*`, and a first
    // start leaves them unset.
    QVERIFY(!w.Height && !w.Width && !w.Columns[0]);
    QCOMPARE(w.Device, 0);
}

void TestCorvaleLogic::windowKeysWrittenInOrder()
{
    QTemporaryDir tmp;
    IniFile ini(tmp.filePath("quellmore.ini"));
    WindowState s;
    // -1 must be written back unchanged and not replaced by a default.
    s.Device = -1;   // a start that found no drive
    WriteWindowSettings(ini, s);
    QVERIFY(ini.UpdateFile());
    QFile f(tmp.filePath("quellmore.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The exact text fixes key order and section order, DataCD before Quellmore. It also checks
    // the default sizes and columns written when WindowState is left alone, and that the colour is
    // written as `$` followed by eight hex digits.
    QCOMPARE(text, QStringLiteral("[DataCD]\nMaximized=0\nHeight=680\nWidth=880\nColumn1=360\nColumn2=140\nColumn3=200\n"
                                  "Column4=140\n[Quellmore]\nDevice=-1\nFS=0\nDiscColor=$00ABA601\n"));
}

void TestCorvaleLogic::maximizedKeepsSize()
{
    QTemporaryDir tmp;
    IniFile ini(tmp.filePath("quellmore.ini"));
    WindowState s;
    s.Height = 500;
    s.Width = 600;
    WriteWindowSettings(ini, s);
    // The second write happens while maximized, so the enlarged size must not replace the stored
    // 500×600.
    s.Maximized = true;
    s.Height = 1000;
    s.Width = 1900;
    WriteWindowSettings(ini, s);
    QVERIFY(ini.UpdateFile());
    const WindowSettings w = ReadWindowSettings(IniFile(tmp.filePath("quellmore.ini")));
    QVERIFY(w.Maximized);
    QCOMPARE(*w.Height, 500);
    QCOMPARE(*w.Width, 600);
}

void TestCorvaleLogic::foreignKeysSurvive()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("quellmore.ini");
    // The file holds keys the writer does not own: AutoClose, a whole other section, and a `;`
    // comment line.
    qmtest::WriteFile(path, "[Quellmore]\nAutoClose=1\nFS=1\n[Sonvell]\nHeight=300\n; a note\n[DataCD]\nColumn2=99\n");
    IniFile ini(path);
    QCOMPARE(ReadWindowSettings(ini).FS, 1);
    QCOMPARE(*ReadWindowSettings(ini).Columns[1], 99);
    WriteWindowSettings(ini, WindowState{});
    QVERIFY(ini.UpdateFile());
    const IniFile back(path);
    QCOMPARE(back.ReadString("Quellmore", "AutoClose", ""), QStringLiteral("1"));
    QCOMPARE(back.ReadString("Sonvell", "Height", ""), QStringLiteral("300"));
    // Keys the writer owns are overwritten with WindowState defaults, FS becoming 0 and Column2
    // becoming 140. The -5 fallbacks prove the keys exist.
    QCOMPARE(back.ReadInteger("Quellmore", "FS", -5), 0);
    QCOMPARE(back.ReadInteger("DataCD", "Column2", -5), 140);
    // The comment line is kept by the read-modify-write cycle.
    QVERIFY(back.ToText().contains("; a note"));
}

void TestCorvaleLogic::unreadableValuesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    // Each row mixes unreadable forms: text where numbers belong, a colour wider than 32 bits,
    // out-of-range FS values and empty values.
    QTest::newRow("colour text") << QByteArray("[Quellmore]\nDiscColor=teal\nFS=7\nDevice=x\nCache=lots\n");
    QTest::newRow("colour too wide") << QByteArray("[Quellmore]\nDiscColor=$1FFFFFFFF\nFS=-1\nDevice=\nCache=\n");
    QTest::newRow("empty values") << QByteArray("[Quellmore]\nDiscColor=\nFS=\n[DataCD]\nHeight=abc\n");
}

void TestCorvaleLogic::unreadableValuesGiveDefaults()
{
    QFETCH(QByteArray, file);
    IniFile ini;
    // The bytes are loaded directly, so no file is written for this test.
    ini.LoadFromBytes(file);
    const WindowSettings w = ReadWindowSettings(ini);
    // Every unreadable colour, FS and Device falls back to the same defaults a first start gives.
    QCOMPARE(w.DiscColor, 0x00ABA601u);
    QCOMPARE(w.FS, 0);
    QCOMPARE(w.Device, 0);
    // Cache is read as the burn buffer setting, and its unreadable values give the default of 128.
    QCOMPARE(ReadBurnSettings(ini, "/p").Fields.Buffer, 128);
    // Rows without a DataCD section may leave Height unset, so the value is only compared when it
    // is set.
    if (w.Height)
        QCOMPARE(*w.Height, 680);   // present but not a number
}

// The guiless main creates no widget application, because none of these tests needs a window.
QTEST_GUILESS_MAIN(TestCorvaleLogic)
#include "tst_corvale_logic.moc"
