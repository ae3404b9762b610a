// The launcher's parts without a window: task table, settings keys and views, the context-menu
// helper's plan and the quoting of desktop-entry command lines.
#include "common/IniFile.h"
#include "common/compilation/TempList.h"
#include "launcher/OpenWith.h"
#include "launcher/Settings.h"
#include "launcher/ShellIntegration.h"
#include "launcher/TaskTable.h"
#include "tests/support/Files.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace launcher;

// Tests the launcher's window-free logic by calling its functions directly and comparing their
// results with tables of expected values. The rows check a sample of tasks in the task table, and
// the whole table for layout and unique names. They check the two-way mapping between UI19 numbers
// and views, reading and writing the "Quellmore" settings section through IniFile, and the plan
// that turns chosen paths into Corvale's command line or a list file. They also check writing
// those list files, and the quoting of the helper's path in a desktop entry's Exec line, together
// with splitting that line back apart.
class TestLauncherLogic : public QObject {
    Q_OBJECT
private slots:
    void taskTable_data();
    void taskTable();
    void taskTableIsComplete();
    void views_data();
    void views();
    void readSettings_data();
    void readSettings();
    void writeSettingsKeepsOtherKeys();
    void corvaleStart_data();
    void corvaleStart();
    void tempListFile();
    void execQuoting_data();
    void execQuoting();
};

// The rows sample indices from across the categories; an empty mode means the program is started
// without one.
void TestLauncherLogic::taskTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("mode");
    QTest::newRow("Corvale") << 0 << "Corvale"
                             << "corvale"
                             << "ISO";
    QTest::newRow("Boot Disc") << 1 << "Boot Disc"
                               << "corvale"
                               << "BOOT";
    QTest::newRow("Ostrevan") << 4 << "Ostrevan"
                              << "ostrevan"
                              << "";
    QTest::newRow("Sonvell") << 5 << "Sonvell"
                             << "sonvell"
                             << "";
    QTest::newRow("MP3 Disc") << 6 << "MP3 Disc"
                              << "pellamy"
                              << "MP3";
    QTest::newRow("Video DVD") << 7 << "Video DVD"
                               << "pellamy"
                               << "DVD";
    QTest::newRow("BDMV") << 8 << "BDMV"
                          << "pellamy"
                          << "AVCHD";
    QTest::newRow("Tamberin") << 11 << "Tamberin"
                              << "tamberin"
                              << "ISO";
    QTest::newRow("Boot ISO") << 12 << "Boot ISO"
                              << "tamberin"
                              << "BOOT";
    QTest::newRow("Disc Backup") << 18 << "Disc Backup"
                                 << "drevik"
                                 << "";
    QTest::newRow("Kestlebrook") << 19 << "Kestlebrook"
                                 << "kestlebrook"
                                 << "";
}

void TestLauncherLogic::taskTable()
{
    QFETCH(int, index);
    // Each row's index must stay below kTaskCount, because it is used as a plain array index.
    const Task &t = Tasks()[index];
    QTEST(t.Caption.Text(), "caption");
    QTEST(QString::fromLatin1(t.Program), "program");
    QTEST(QString::fromLatin1(t.Mode), "mode");
}

void TestLauncherLogic::taskTableIsComplete()
{
    QSet<int> images;
    QSet<QString> names;
    // The index fixes each task's place, so the table runs category by category with no gaps; for
    // example, index kTasksPerCategory + 1 must be category 1, position 1.
    for (int i = 0; i < kTaskCount; ++i) {
        const Task &t = Tasks()[i];
        QCOMPARE(t.Category, i / kTasksPerCategory);
        QCOMPARE(t.Position, i % kTasksPerCategory);
        images << t.Image;
        for (const char *n : {t.IconTile, t.CategoryTile, t.PlainButton, t.MenuItem})
            names << QString::fromLatin1(n);
        QVERIFY(!t.Description.Text().isEmpty());
    }
    // Because the sets drop duplicates, these counts show that every task has its own image and
    // that all four widget names of all tasks differ.
    QCOMPARE(images.size(), kTaskCount);
    QCOMPARE(names.size(), 4 * kTaskCount);
    // Task 14's hint and description use different verbs ("Write" and "Burn"), and both are
    // checked word for word.
    QCOMPARE(Tasks()[14].Hint.Text(), QStringLiteral("Write ISO image to multiple recorders."));
    QCOMPARE(Tasks()[14].Description.Text(), QStringLiteral("Burn ISO image to multiple recorders."));
}

void TestLauncherLogic::views_data()
{
    QTest::addColumn<int>("ui19");
    // Giving -1 to UI19 values that map to no view lets one int column hold both outcomes.
    QTest::addColumn<int>("view");   // -1: none
    QTest::newRow("0 buttons") << 0 << int(View::Buttons);
    QTest::newRow("1 categories") << 1 << int(View::Categories);
    QTest::newRow("2 icons") << 2 << int(View::Icons);
    QTest::newRow("3 none") << 3 << -1;
    QTest::newRow("-1 none") << -1 << -1;
}

void TestLauncherLogic::views()
{
    QFETCH(int, ui19);
    QFETCH(int, view);
    const std::optional<View> v = ViewFromUI19(ui19);
    QCOMPARE(v ? int(*v) : -1, view);
    // Only UI19 values that produced a view are checked for the round trip back to the same
    // number.
    if (v)
        QCOMPARE(UI19FromView(*v), ui19);
}

void TestLauncherLogic::readSettings_data()
{
    QTest::addColumn<QString>("file");
    // The expected values follow the order of the arg calls below. Height and Width default to the
    // 480 and 600 that readSettings passes, UI19 defaults to 2, and Category reads "none" unless
    // the view is Categories.
    QTest::addColumn<QString>("expected");   // the read values in key order
    QTest::newRow("no file: defaults") << ""
                                       << "1 0 0 1 0 480 600 1 0 - 2 none";
    QTest::newRow("every key") << "AutoUpdate=0\nAutoClose=1\nConfirm=1\nSleep=0\nOptimal=1\nHeight=500\nWidth=640\n"
                                  "SaveLog=0\nIcons=2\nTheme=Deep\nUI19=1\nCategory=3\n"
                               << "0 1 1 0 1 500 640 0 2 Deep 1 3";
    // With UI19=0 the stored Category=3 is ignored, whereas with UI19=1 and no Category key,
    // category 0 is read.
    QTest::newRow("category read only for the Categories view") << "UI19=0\nCategory=3\n"
                                                                << "1 0 0 1 0 480 600 1 0 - 0 none";
    QTest::newRow("categories view without category") << "UI19=1\n"
                                                      << "1 0 0 1 0 480 600 1 0 - 1 0";
    // Values that cannot be read fall back one key at a time: Height=tall gives 480 and UI19=x
    // gives 2.
    QTest::newRow("unreadable numbers give defaults") << "Height=tall\nUI19=x\nSleep=no\n"
                                                      << "1 0 0 1 0 480 600 1 0 - 2 none";
}

void TestLauncherLogic::readSettings()
{
    QFETCH(QString, file);
    IniFile ini;
    // The section header is added here so that the rows hold only key lines.
    ini.LoadFromText(QStringLiteral("[Quellmore]\n") + file);
    const LauncherSettings s = ReadSettings(ini, 600, 480);
    // Each arg call replaces the lowest-numbered placeholder still left, so %10 to %12 are filled
    // only after %1 to %9, and the calls must keep this order.
    const QString read = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                             .arg(s.AutoUpdate)
                             .arg(s.AutoClose)
                             .arg(s.Confirm)
                             .arg(s.Sleep)
                             .arg(s.Optimal)
                             .arg(s.Height)
                             .arg(s.Width)
                             .arg(s.SaveLog)
                             .arg(s.Icons)
                             .arg(s.Theme.isEmpty() ? QStringLiteral("-") : s.Theme)
                             .arg(s.UI19)
                             .arg(s.Category ? QString::number(*s.Category) : QStringLiteral("none"));
    QTEST(read, "expected");
}

void TestLauncherLogic::writeSettingsKeepsOtherKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quellmore.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file starts with another section and a Quellmore key, Device, that the launcher does not
    // write; both must survive the write.
    f.write("[DataCD]\nHeight=700\n[Quellmore]\nDevice=1\nUI19=0\n");
    f.close();
    IniFile ini(path);
    LauncherSettings s;
    s.Height = 500;
    s.Width = 672;
    s.Theme = QStringLiteral("Harbour");
    WriteSettings(ini, s);
    // The checks read a new IniFile from the path, so they see only what UpdateFile saved.
    QVERIFY(ini.UpdateFile());
    const IniFile back(path);
    // Existing keys keep their place and the written keys follow in a fixed order. UI19 is
    // overwritten in place, from 0 to the 2 of the default settings, and Category is not written.
    QCOMPARE(back.ReadSection("Quellmore"), (QStringList{"Device", "UI19", "AutoUpdate", "AutoClose", "Confirm", "Sleep",
                                                         "Optimal", "Height", "Width", "SaveLog", "Icons", "Theme"}));
    QCOMPARE(back.ReadString("Quellmore", "UI19", {}), QStringLiteral("2"));
    QCOMPARE(back.ReadString("DataCD", "Height", {}), QStringLiteral("700"));
    QVERIFY(!back.ValueExists("Quellmore", "Category"));
}

void TestLauncherLogic::corvaleStart_data()
{
    QTest::addColumn<QStringList>("paths");
    // Rows cover these cases: a single plain path is passed straight on, several paths go through
    // a list, and a name that could itself be read as a list also goes through a list. A single
    // name with a line break is passed straight on, because a list holds one path per line;
    // several paths that include one give an error.
    QTest::addColumn<QStringList>("arguments");   // with a list, its path comes after these
    QTest::addColumn<QStringList>("tempList");
    QTest::addColumn<bool>("error");
    QTest::newRow("nothing chosen") << QStringList{} << QStringList{} << QStringList{} << false;
    QTest::newRow("one folder") << QStringList{"/data/photos"} << QStringList{"DATA", "/data/photos"} << QStringList{} << false;
    QTest::newRow("two files") << QStringList{"/data/a b.txt", "/data/c"} << QStringList{"DATA"}
                               << QStringList{"/data/a b.txt", "/data/c"} << false;
    QTest::newRow("a file named like the list")
        << QStringList{"/data/templist.tmp"} << QStringList{"DATA"} << QStringList{"/data/templist.tmp"} << false;
    QTest::newRow("a file named like an own list") << QStringList{"/settings/templist-abc123.tmp"} << QStringList{"DATA"}
                                                   << QStringList{"/settings/templist-abc123.tmp"} << false;
    // A templist name is treated as an own list only inside the settings folder, so here the file
    // is passed straight on.
    QTest::newRow("an own list's name elsewhere")
        << QStringList{"/data/templist-abc123.tmp"} << QStringList{"DATA", "/data/templist-abc123.tmp"} << QStringList{} << false;
    QTest::newRow("a name ending in a star")
        << QStringList{"/data/x*"} << QStringList{"DATA"} << QStringList{"/data/x*"} << false;
    QTest::newRow("one name with a line break")
        << QStringList{"/data/a\nb"} << QStringList{"DATA", "/data/a\nb"} << QStringList{} << false;
    QTest::newRow("line break among several") << QStringList{"/data/a\nb", "/data/c"} << QStringList{} << QStringList{} << true;
}

void TestLauncherLogic::corvaleStart()
{
    QFETCH(QStringList, paths);
    // "/settings" stands for the settings folder, which the "own list" row depends on.
    const openwith::CorvaleStart start = openwith::PlanCorvaleStart(paths, QStringLiteral("/settings"));
    QTEST(start.Arguments, "arguments");
    QTEST(start.TempList, "tempList");
    // Only whether an error was reported is checked, not its text.
    QTEST(!start.Error.isEmpty(), "error");
}

void TestLauncherLogic::tempListFile()
{
    // Each list is a new file of its own; one left behind by an earlier start stays as it was.
    QTemporaryDir dir;
    // A leftover templist.tmp must keep its content, because each new list gets a file of its own.
    QFile old(dir.filePath("templist.tmp"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("/left/behind\n/by/an/earlier/start\n");
    old.close();
    const QString first = openwith::WriteTempList(dir.path(), {"/data/ä ö.txt", "/data/folder"});
    const QString second = openwith::WriteTempList(dir.path(), {"/data/other"});
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
    for (const QString &list : {first, second}) {
        QCOMPARE(QFileInfo(list).path(), dir.path());
        // Corvale's TempListFile must recognise each written file as a list in that folder and
        // return its path unchanged.
        QCOMPARE(compilation::TempListFile(list, dir.path()), list);   // Corvale reads it as a list
    }
    // Each list holds one path per line, each line ending in a newline, with the non-ASCII
    // characters kept.
    QCOMPARE(qmtest::ReadFile(first), QByteArray("/data/ä ö.txt\n/data/folder\n"));
    QCOMPARE(qmtest::ReadFile(second), QByteArray("/data/other\n"));
    QCOMPARE(qmtest::ReadFile(dir.filePath("templist.tmp")), QByteArray("/left/behind\n/by/an/earlier/start\n"));
    QString error;
    // A folder that does not exist makes the write fail: it returns an empty path and fills in the
    // error.
    QVERIFY(openwith::WriteTempList(dir.filePath("missing/folder"), {"/x"}, &error).isEmpty());
    QVERIFY(!error.isEmpty());
    // Three files remain, the old list and the two new ones, so the failed write left nothing
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

void TestLauncherLogic::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");   // as it stands in the entry: Exec=<value> %F
    QTest::newRow("plain") << "/opt/q/nimbrel"
                           << "/opt/q/nimbrel %F";
    // A path with a blank is put in double quotes, while a plain path stays unquoted.
    QTest::newRow("blank") << "/home/me/My Apps/nimbrel"
                           << "\"/home/me/My Apps/nimbrel\" %F";
    QTest::newRow("percent") << "/opt/100%/nimbrel"
                             << "/opt/100%%/nimbrel %F";
    QTest::newRow("quote, dollar, backslash") << "/o\"p$t\\x/nimbrel"
                                              << "\"/o\\\\\"p\\\\$t\\\\\\\\x/nimbrel\" %F";
}

void TestLauncherLogic::execQuoting()
{
    QFETCH(QString, path);
    const QString value = shellintegration::FillTemplate(QStringLiteral("@HELPER@ %F"), path);
    QTEST(value, "value");
    // SplitExec removes the quotes and the backslashes but leaves %% as it is, so
    // /opt/100%/nimbrel comes back as /opt/100%%/nimbrel.
    QString unescapedPath = path;
    unescapedPath.replace(QStringLiteral("%"), QStringLiteral("%%"));
    QCOMPARE(shellintegration::SplitExec(value), (QStringList{unescapedPath, "%F"}));
}

QTEST_MAIN(TestLauncherLogic)
#include "tst_launcher_logic.moc"
