// Corvale's start-up and command-line road with the engine on emulated drives.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "datacompiler/unit_Main.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/Fakes.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/Files.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace tessamond::devices::emu;
using namespace qmtest;

namespace {

// Collects the `name` attribute of the compilation root's direct children only, so entries nested
// inside a folder are not listed.
QStringList RootNames(corvale::Tfrm_Main &w)
{
    QStringList names;
    for (pugi::xml_node c = w.xml_Compilation.RootElement().first_child(); c; c = c.next_sibling())
        names << compilation::Attr(c, "name");
    return names;
}

}   // namespace

// Drives the main window through StartUp against emulated drives described in a JSON file in a
// temporary folder.
class TestCorvaleStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandLineRoad_data();
    void commandLineRoad();
    void refusedBurnsBurnNothing_data();
    void refusedBurnsBurnNothing();
    void savedDriveBeyondListSelectsFirst();
    void failedStartClosesAndWritesNoDrive();

private:
    std::unique_ptr<corvale::Tfrm_Main> Start(const QStringList &args);
    // `m_fake`, `m_dir` and `m_drives` are recreated in `init` before every test function, so no
    // state carries over between rows.
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    Description m_drives;
};

void TestCorvaleStartup::init()
{
    // The locale is pinned so that compared message texts do not depend on the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fake = std::make_unique<platform::FakePlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
    // The program folder is redirected to the temporary folder, and `cleanup` undoes it.
    unit_Translate::SetProgramFolderOverride(m_dir->path());
    // The settings file is deleted, so each test starts from defaults plus whatever it writes
    // itself before `Start`.
    QFile::remove(SettingsPaths::SettingsFile());
    m_drives = {};
    // Two writers, D and E, are listed, so drive selection can be checked against combo indices 0
    // and 1.
    m_drives.drives << MakeDrive('D', mtcDVD_PLUS_R, -1, true, "QMEMU", "First Writer")
                    << MakeDrive('E', mtcDVD_PLUS_R, -1, true, "QMEMU", "Second Writer");
}

void TestCorvaleStartup::cleanup()
{
    unit_Translate::SetProgramFolderOverride({});
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    // The fake platform is released after the override and the variable are cleared.
    m_fake.reset();
}

std::unique_ptr<corvale::Tfrm_Main> TestCorvaleStartup::Start(const QStringList &args)
{
    // The drive description is written before the window is constructed, so a test can change
    // `m_drives` until this point.
    UseDrives(m_dir->filePath("drives.json"), m_drives);
    auto w = std::make_unique<corvale::Tfrm_Main>(corvale::ParseCommandLine(args));
    // AutoStart is switched off and StartUp is called by hand, so every step of start-up runs
    // inside the test.
    w->AutoStart = false;
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    return w;
}

void TestCorvaleStartup::commandLineRoad_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QStringList>("rootNames");
    QTest::addColumn<QString>("discName");
    // `@` stands for the temporary folder and is replaced in the arguments before `Start`.
    const QString tree = QStringLiteral("@/tree");
    QTest::newRow("plain road") << QStringList{} << "D"
                                << "UDF" << QStringList{} << "";
    QTest::newRow("folder, lower-case drive") << QStringList{"data", tree + "/", "e"} << "E"
                                              << "ISO+UDF" << QStringList{"tree"} << "";
    QTest::newRow("folder contents, udf") << QStringList{"UDF", tree + "/*", "d", "", "MY DISC"} << "D"
                                          << "UDF" << QStringList{"a.txt", "b"} << "MY DISC";
    // An unknown drive letter falls back to the first drive, D, without a message.
    QTest::newRow("single file, iso, unknown drive") << QStringList{"ISO", tree + "/a.txt", "Z"} << "D"
                                                     << "ISO" << QStringList{"a.txt"} << "";
    // `ex` is not read as drive E. Only a single letter selects a drive, so this row also falls
    // back to D.
    QTest::newRow("drive text longer than a letter") << QStringList{"DATA", tree + "/a.txt", "ex"} << "D"
                                                     << "ISO+UDF" << QStringList{"a.txt"} << "";
    // The list written at 500 holds an empty line between its two entries, and only the two paths
    // become root items.
    QTest::newRow("temporary list") << QStringList{"DATA", "/nowhere/templist.tmp"} << "D"
                                    << "ISO+UDF" << QStringList{"a.txt", "b"} << "";
    // The file list's compilation name becomes the disc name.
    QTest::newRow("file list") << QStringList{"DATA", "@/saved.vrel"} << "D"
                               << "ISO+UDF" << QStringList{"from list"} << "LISTED";
    // The burn switches are carried out in tst_corvale_burn, the unattended runs in
    // tst_corvale_unattended.
}

void TestCorvaleStartup::commandLineRoad()
{
    QFETCH(QStringList, args);
    for (QString &a : args)
        a.replace(QLatin1Char('@'), m_dir->path());
    WriteFile(m_dir->filePath("tree/a.txt"), "aaa");
    WriteFile(m_dir->filePath("tree/b/c.txt"), "c");
    // The temporary list is written into the real settings folder, where PlanPath reads it.
    WriteFile(SettingsPaths::SettingsFolder() + "templist.tmp",
              (m_dir->filePath("tree/a.txt") + "\n\n" + m_dir->filePath("tree/b") + "\n").toUtf8());
    WriteFile(m_dir->filePath("saved.vrel"),
              "<compilation name=\"LISTED\"><file name=\"from list\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" "
              "size=\"9\" source=\"/x\"/></compilation>");
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteInteger("Quellmore", "FS", 0);
        // Confirm is switched off so no question dialog can stop start-up.
        ini.WriteBool("Quellmore", "Confirm", false);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Start(args);
    QVERIFY2(w->str_InitMessage().isEmpty(), qPrintable(w->str_InitMessage()));
    QCOMPARE(w->cb_Drive()->count(), 2);
    QTEST(w->cb_Drive()->currentText().left(1), "drive");
    // The burner counts devices from 1, one more than the combo's 0-based index.
    QCOMPARE(w->sdk_Burner().BurnDevice(), w->cb_Drive()->currentIndex() + 1);
    QTEST(w->cb_FS->currentText(), "fs");
    QTEST(RootNames(*w), "rootNames");
    QFETCH(QString, discName);
    if (!discName.isEmpty())
        QCOMPARE(w->txt_DiscName->text(), discName);
    const QStringList expected = RootNames(*w);
    QCOMPARE(w->lw_Files()->topLevelItemCount(), expected.size());
    // A successful road shows no message at all.
    QVERIFY(m_fake->messages->shown.isEmpty());
    if (args.value(1).endsWith("templist.tmp"))
        QVERIFY(!QFile::exists(SettingsPaths::SettingsFolder() + "templist.tmp"));
    QVERIFY(w->close());
}

void TestCorvaleStartup::refusedBurnsBurnNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("rootNames");
    QTest::addColumn<QStringList>("messages");
    const QString notBurned = QStringLiteral(" Nothing was burned.");
    // The unknown drive refuses the burn, yet the folder is still added to the compilation.
    QTest::newRow("drive letter of no drive") << QStringList{"DATA", "@/tree", "Q", "-B"} << QStringList{"tree"}
                                              << QStringList{"The command line names drive Q:, which is not in the "
                                                             "drive list."
                                                             + notBurned};
    // A missing path produces two messages: the skip report, then the refusal.
    QTest::newRow("missing path") << QStringList{"DATA", "@/gone.bin", "D", "-B"} << QStringList{}
                                  << QStringList{"Some items were skipped or renamed:\n\nSkipped \"@/gone.bin\": it "
                                                 "does not exist.",
                                                 "The command line names files or folders that cannot be added." + notBurned};
    // The skip message names the folder with its trailing slash and without the `*`.
    QTest::newRow("folder of * missing") << QStringList{"DATA", "@/gone/*", "D", "-B"} << QStringList{}
                                         << QStringList{"Skipped \"@/gone/\": it does not exist.",
                                                        "The command line names files or folders that cannot be added."
                                                            + notBurned};
    QTest::newRow("file list missing") << QStringList{"DATA", "@/gone.vrel", "D", "-B"} << QStringList{}
                                       << QStringList{"Skipped \"@/gone.vrel\": it does not exist.",
                                                      "The command line names files or folders that cannot be added."
                                                          + notBurned};
}

// A burn the command line asks for but that cannot be carried out as asked starts no job: the
// window says why and keeps what could be added.
void TestCorvaleStartup::refusedBurnsBurnNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, messages);
    for (QString &a : args)
        a.replace(QLatin1Char('@'), m_dir->path());
    for (QString &m : messages)
        m.replace(QLatin1Char('@'), m_dir->path());
    WriteFile(m_dir->filePath("tree/a.txt"), "aaa");
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Confirm", false);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Start(args);
    QTEST(RootNames(*w), "rootNames");
    QStringList shown;
    for (const auto &m : m_fake->messages->shown)
        shown << m.text;
    QCOMPARE(shown, messages);
    // The job never started and stays Idle, the exit status is 1, and drive D holds no tracks.
    QVERIFY(!w->Job().Result().started);
    QCOMPARE(w->Job().State(), burn::JobState::Idle);
    QCOMPARE(w->ExitStatus(), 1);
    QVERIFY(TrackFiles(m_dir->filePath("drives.json"), 'D').isEmpty());
    QVERIFY(w->close());
}

void TestCorvaleStartup::savedDriveBeyondListSelectsFirst()
{
    {
        IniFile ini(SettingsPaths::SettingsFile());
        // A saved index of 5 is beyond the two listed drives.
        ini.WriteInteger("Quellmore", "Device", 5);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Start({});
    QCOMPARE(w->cb_Drive()->currentIndex(), 0);
    w->cb_Drive()->setCurrentIndex(1);
    QVERIFY(w->close());
    // Closing writes the index chosen in the combo back to Device.
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadInteger("Quellmore", "Device", -9), 1);
}

void TestCorvaleStartup::failedStartClosesAndWritesNoDrive()
{
    // The emulated engine fails activation with this text, so StartUp fails.
    m_drives.activationError = QStringLiteral("The engine refused to start.");
    // The advice dialog is modal: close it as soon as it shows.
    QTimer closer;
    // Polls every 20 ms and closes the modal advice dialog, which would otherwise block `Start`
    // indefinitely.
    connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->inherits("Tfrm_InitFix"))
            modal->close();
    });
    closer.start(20);
    auto w = Start({});
    QVERIFY(!w->str_InitMessage().isEmpty());
    // After the advice, a failed start hides the window.
    QVERIFY(!w->isVisible());
    // A failed start writes -1 to Device and removes the temporary folder.
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadInteger("Quellmore", "Device", -9), -1);
    QVERIFY(!QDir(SettingsPaths::TempFolder()).exists());
}

// The full widget main is needed here, unlike the guiless logic test, because windows are shown.
QTEST_MAIN(TestCorvaleStartup)
#include "tst_corvale_startup.moc"
