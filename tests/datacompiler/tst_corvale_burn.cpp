// Corvale's burn road on emulated drives: the command-line burn of the program itself, read back
// with independent readers, and the window's road through the before-burn checks, failures,
// Cancel and verification.
#include "CorvaleChild.h"
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "common/options/unit_Options.h"
#include "datacompiler/unit_Main.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/Fakes.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"
#include "tests/support/WriteFailures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace tessamond::devices::emu;

namespace {

using corvaletest::kRunLimitMs;

using qmtest::PatternBytes;
using qmtest::ReadText;
using qmtest::TrackFiles;
using qmtest::WriteFile;

// A small tree: nested folders, an empty file, a name with blanks and a file over one sector.
void MakeTree(const QString &root)
{
    WriteFile(root + "/readme.txt", "hello disc\n");
    WriteFile(root + "/empty.dat", {});
    WriteFile(root + "/docs/report 2024.txt", PatternBytes(5000, 1));
    WriteFile(root + "/docs/deep/data.bin", PatternBytes(300000, 2));
}

// What a program printed (standard output and error together).
QString Run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    const qmtest::ProcessRun r = qmtest::RunProcess(program, args, {.timeoutMs = kRunLimitMs});
    if (exitCode)
        *exitCode = r.exitCode;
    return r.output;
}

// Extracts an image's ISO 9660 tree with xorriso or its UDF tree with 7z; empty on failure.
QString Extract(const QString &image, const QString &target, bool udf)
{
    QString error;
    return qmtest::ExtractImage(image, target, udf ? qmtest::ImageReader::SevenZip : qmtest::ImageReader::Xorriso, error)
               ? target
               : QString();
}

// An ISO 9660 image holding one file, for discs that already carry a file system.
QString MakeIso(const QString &dir)
{
    WriteFile(dir + "/old/old.txt", "earlier session");
    const QString iso = dir + "/old.iso";
    int code = 0;
    Run("xorriso", {"-as", "mkisofs", "-quiet", "-o", iso, dir + "/old"}, &code);
    return code == 0 ? iso : QString();
}

}  // namespace

class TestCorvaleBurn : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandLineBurn_data();
    void commandLineBurn();
    void commandLineVerify();
    void commandLineBurnOnAFullSettingsFolder();
    void beforeBurnChecks_data();
    void beforeBurnChecks();
    void writeErrorEndsRedAndUnlocks();
    void failedBurnLeavesNoRunningProgress();
    void cancelDuringBurnKeepsWindowUntilTheEnd();
    void cancelledPreparationLeavesTheDrive();
    void verifiesTheWrittenFiles();
    void copiesOfAJob();
    void higherPriorityIsWrittenFirst();
    void discTools_data();
    void discTools();
    void speedListAndEject();
    void optionsReachTheEngineAndTheLabel();
    void windowChoicesReachTheDisc_data();
    void windowChoicesReachTheDisc();

private:
    std::unique_ptr<Tfrm_Main> Window(const QStringList &args);
    // Runs the corvale program with `args` on the emulated drives, with settings of its own.
    using ChildRun = corvaletest::ChildRun;
    // With `tinyFree` >= 0 the settings folder lies on a small file system with that many bytes
    // free (see TinyFileSystem).
    ChildRun RunCorvale(const QStringList &args, const std::function<void(IniFile &)> &settings, qint64 tinyFree = -1);
    QString DescriptionPath() const { return m_dir->filePath("drives.json"); }
    void WriteDrives();
    QString Tray() const { return ReadText(mediumFolder(DescriptionPath(), 'D') + "/tray.log"); }
    bool WaitForJobEnd(Tfrm_Main &w);

    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    Description m_drives;
};

void TestCorvaleBurn::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fake = std::make_unique<platform::FakePlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(m_dir->path());
    SettingsPaths::EnsureSettingsFolder();
    QFile::remove(SettingsPaths::SettingsFile());
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Confirm", false);
        QVERIFY(ini.UpdateFile());
    }
    m_drives = {};
    Drive d;
    d.letter = QLatin1Char('D');
    d.product = QStringLiteral("Writer");
    d.medium.type = mtcDVD_PLUS_R;
    m_drives.drives << d;
    MakeTree(m_dir->filePath("tree"));
}

void TestCorvaleBurn::cleanup()
{
    unit_Translate::SetProgramFolderOverride({});
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

void TestCorvaleBurn::WriteDrives()
{
    QString error;
    if (!useDescription(DescriptionPath(), m_drives, error))
        qFatal("%s", qPrintable(error));
}

TestCorvaleBurn::ChildRun TestCorvaleBurn::RunCorvale(const QStringList &args,
                                                      const std::function<void(IniFile &)> &settings, qint64 tinyFree)
{
    return corvaletest::RunCorvale(m_dir->path(), DescriptionPath(), args, {settings, tinyFree});
}

std::unique_ptr<Tfrm_Main> TestCorvaleBurn::Window(const QStringList &args)
{
    WriteDrives();
    auto w = std::make_unique<Tfrm_Main>(corvale::ParseCommandLine(args));
    w->AutoStart = false;
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    return w;
}

bool TestCorvaleBurn::WaitForJobEnd(Tfrm_Main &w)
{
    QDeadlineTimer limit(kRunLimitMs);
    while (!limit.hasExpired()) {
        QTest::qWait(20);
        if (w.Job().State() == burn::JobState::Ended && w.btn_Advance->isVisible())
            return true;
    }
    return false;
}

// ---- the program's command-line road -------------------------------------------------------------

void TestCorvaleBurn::commandLineBurn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("udfReader");
    QTest::addColumn<QString>("fsText");
    QTest::newRow("ISO") << "ISO" << false << "ISO Level 2";
    QTest::newRow("ISO+UDF") << "DATA" << true << "ISO Level 2 + UDF 2.01";
    QTest::newRow("UDF") << "UDF" << true << "UDF 2.01";
    // The header names the file system by the list's choice alone, also in boot mode.
    QTest::newRow("boot disc") << "BOOT" << false << "ISO Level 2 + UDF 1.02";
}

void TestCorvaleBurn::commandLineBurn()
{
    QFETCH(QString, type);
    QFETCH(bool, udfReader);
    QFETCH(QString, fsText);
    QM_REQUIRE_TOOLS("7z", "xorriso", "isoinfo");
    if (type == "BOOT")
        m_drives.drives[0].medium.type = mtcCD_R;
    WriteDrives();

    if (type == "BOOT")
        WriteFile(m_dir->filePath("boot.img"), PatternBytes(1474560, 7));
    const ChildRun run = RunCorvale({type, m_dir->filePath("tree") + "/*", "d", "-B", "MYDISC", "-X"},
                                    [&](IniFile &ini) {
                                        if (type == "BOOT")
                                            ini.WriteString("Quellmore", "BootImage", m_dir->filePath("boot.img"));
                                    });
    QVERIFY2(run.ended, qPrintable("corvale did not end: " + run.output));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));

    const QString log = run.log;
    const QStringList lines = log.split('\n');
    QVERIFY2(lines.size() > 8, qPrintable(log));
    QCOMPARE(lines[0], type == "BOOT" ? QString("Boot Disc - Quellmore") : QString("Corvale - Quellmore"));
    QVERIFY2(lines[1].startsWith("D: "), qPrintable(log));
    QVERIFY2(lines[2].contains(", " + fsText + ", "), qPrintable(log));
    // The event lines in their order, after the header.
    qsizetype at = 0;
    for (const char *expected : {"Disc #1 of 1", "] Applying settings", "] Checking files", "] Preparing compilation",
                                 " files (", "] Burn process started", "] Closing track",
                                 "] Burn process completed successfully", "Total time: 00:", "Average write speed: "}) {
        at = log.indexOf(QLatin1String(expected), at);
        QVERIFY2(at > 0, qPrintable(expected + QString(" missing or out of order in:\n") + log));
    }
    QVERIFY2(!log.contains("failed"), qPrintable(log));
    const QString tray = Tray();
    QVERIFY2(tray.contains("unlock") && tray.contains("eject"), qPrintable(tray));

    const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
    QCOMPARE(tracks.size(), 1);
    const QString out = Extract(tracks.first(), m_dir->filePath("out"), udfReader);
    QVERIFY2(!out.isEmpty(), "the written session could not be read back");
    QMap<QString, QByteArray> expected = qmtest::TreeContents(m_dir->filePath("tree"));
    QMap<QString, QByteArray> written = qmtest::TreeContents(out);
    if (type == "ISO" || type == "BOOT") {
        // Short ISO names are upper-cased with blanks replaced: compare by converted name.
        QMap<QString, QByteArray> converted;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QString name = it.key().toUpper();
            name.replace(' ', '_');
            converted.insert(name, it.value());
        }
        expected = converted;
        written.remove("BOOT.CAT");   // the boot catalogue of a boot disc
        written.remove("boot.catalog");
    }
    QCOMPARE(written.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(written.value(it.key()) == it.value(), qPrintable(it.key()));

    if (type != "UDF") {
        const QString info = Run("isoinfo", {"-d", "-i", tracks.first()});
        QVERIFY2(info.contains("Volume id: MYDISC"), qPrintable(info));
        QCOMPARE(info.contains("El Torito", Qt::CaseInsensitive) || info.contains("Eltorito", Qt::CaseInsensitive),
                 type == "BOOT");
    }
}

// Verification on an emulated drive, which the system never mounts: the engine reads the written
// disc back, and a sector that cannot be read inside a file fails the verification by that file.
void TestCorvaleBurn::commandLineVerify()
{
    WriteDrives();
    const QStringList args = {"DATA", m_dir->filePath("tree"), "D", "-B", "VERIFIED", "-X"};
    const auto verifyOn = [](IniFile &ini) { ini.WriteBool("Quellmore", "Verify", true); };
    ChildRun run = RunCorvale(args, verifyOn);
    QVERIFY2(run.ended && run.exitCode == 0, qPrintable(run.output + run.log));
    QVERIFY2(run.log.contains("] Verify process completed successfully (4 files checked)"), qPrintable(run.log));
    QVERIFY2(!run.log.contains("Unable to read"), qPrintable(run.log));

    // Where the largest file lies in the written session: its first sector holds the start of
    // its contents. The same burn again lays it out in the same place.
    const auto firstSectorOf = [this](const QByteArray &contents) -> qint64 {
        const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
        if (tracks.size() != 1)
            return -1;
        QFile image(tracks.first());
        if (!image.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = image.readAll();
        for (qsizetype at = bytes.indexOf(contents.left(2048)); at >= 0; at = bytes.indexOf(contents.left(2048), at + 1))
            if (at % 2048 == 0)
                return at / 2048;
        return -1;
    };
    const QByteArray data = PatternBytes(300000, 2);   // docs/deep/data.bin
    const qint64 lba = firstSectorOf(data);
    QVERIFY(lba > 0);

    QVERIFY(QDir(mediumFolder(DescriptionPath(), 'D')).removeRecursively());   // a blank disc again
    m_drives.drives[0].faults.unreadable = {Unreadable{lba + 20, 2, -1}};
    WriteDrives();
    run = RunCorvale(args, verifyOn);
    // A burn whose verification failed did not complete: the run ends with a failure status.
    QVERIFY2(run.ended && run.exitCode == 1, qPrintable(run.output + run.log));
    QCOMPARE(firstSectorOf(data), lba);
    QVERIFY2(run.log.contains("] Burn process completed successfully"), qPrintable(run.log));
    const QStringList failing = run.log.split('\n').filter("Unable to read file");
    QVERIFY2(failing.size() == 1 && failing.first().contains("data.bin", Qt::CaseInsensitive), qPrintable(run.log));
    QVERIFY2(run.log.contains("] Verify process failed") && !run.log.contains("Verify process completed"),
             qPrintable(run.log));
}

// The burn of a command line whose settings folder is full: the disc is written, the earlier log
// and every program's settings stay byte for byte, and both failures reach the error output.
void TestCorvaleBurn::commandLineBurnOnAFullSettingsFolder()
{
    if (!TinyFileSystem::Available())
        QSKIP("this system lets no user mount a small file system (unshare -rm)");
    WriteDrives();
    const QString settingsFolder = m_dir->filePath("child/Quellmore/Quellmore/");
    QByteArray settingsBefore, logBefore = "[09:00:00] the log of an earlier job\n";
    const ChildRun run = RunCorvale({"DATA", m_dir->filePath("tree"), "D", "-B", "FULL", "-X"},
                                    [&](IniFile &ini) {
                                        ini.WriteString("Sonvell", "Height", "600");
                                        ini.WriteString("ISO", "Media", "2");
                                        ini.WriteInteger("Quellmore", "Device", 3);
                                        if (!ini.UpdateFile())
                                            qFatal("cannot write the settings of the child");
                                        WriteFile(settingsFolder + "log.txt", logBefore);
                                        QFile f(settingsFolder + "quellmore.ini");
                                        if (f.open(QIODevice::ReadOnly))
                                            settingsBefore = f.readAll();
                                    },
                                    0);
    QVERIFY2(run.ended, qPrintable(run.output));
    QVERIFY(settingsBefore.contains("[Sonvell]"));
    QFile settings(settingsFolder + "quellmore.ini");
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settingsBefore);
    QCOMPARE(run.log.toUtf8(), logBefore);
    QCOMPARE(QDir(settingsFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList({"log.txt", "quellmore.ini", "quellmore.ini.lock"}));
    // Every line of an unattended job's log goes to standard error too.
    QVERIFY2(run.output.contains("] The log could not be saved to \"" + settingsFolder + "log.txt\": No space left on device"),
             qPrintable(run.output));
    QVERIFY2(run.output.contains("corvale: The settings could not be saved. " + settingsFolder +
                                 "quellmore.ini: No space left on device"),
             qPrintable(run.output));
    QCOMPARE(TrackFiles(DescriptionPath(), 'D').size(), 1);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

// ---- the window's checks before a burn ---------------------------------------------------------------

void TestCorvaleBurn::beforeBurnChecks_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("oldSession");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<QString>("prompt");       // insert prompt shown (then cancelled), empty for none
    QTest::addColumn<bool>("eraseQuestion");   // the erase question is asked (and answered OK)
    QTest::addColumn<QString>("result");       // the last red or green line, empty when nothing ran
    QTest::newRow("blank") << int(mtcDVD_PLUS_R) << -1 << false << qint64(0) << "" << false
                           << "Burn process completed successfully";
    QTest::newRow("appendable CD-R") << int(mtcCD_R) << int(mtIncompleteDisk) << true << qint64(0) << "" << false
                                     << "Burn process completed successfully";
    QTest::newRow("full CD-R") << int(mtcCD_R) << int(mtCompleteDisk) << true << qint64(0)
                               << "The disc is not writable." << false << "";
    QTest::newRow("rewritable with a file system") << int(mtcDVD_PLUS_RW) << -1 << true << qint64(0) << "" << true
                                                   << "Burn process completed successfully";
    QTest::newRow("no disc") << int(mtcNone) << -1 << false << qint64(0) << "There is no disc in the drive." << false
                             << "";
    QTest::newRow("disc too small") << int(mtcDVD_PLUS_R) << -1 << false << qint64(40) << "" << false
                                    << "Prepare process failed (There is not enough space on the disc)";
}

void TestCorvaleBurn::beforeBurnChecks()
{
    QFETCH(int, mediumType);
    QFETCH(int, status);
    QFETCH(bool, oldSession);
    QFETCH(qint64, capacity);
    QFETCH(QString, prompt);
    QFETCH(bool, eraseQuestion);
    QFETCH(QString, result);
    Medium &m = m_drives.drives[0].medium;
    m.type = mediumType;
    m.status = status;
    m.capacity = capacity;
    if (oldSession) {
        const QString iso = MakeIso(m_dir->filePath("old"));
        if (iso.isEmpty())
            QFAIL("xorriso could not make a disc with a file system");
        Session s;
        s.tracks << dataTrack(iso);
        m.sessions << s;
    }
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    QCOMPARE(w->int_TotalFiles, 4);

    // The insert prompt is modal: note its message and cancel it.
    QStringList prompts;
    QPointer<QWidget> noted;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->inherits("Tfrm_Insert")) {
            if (noted != modal)
                prompts << modal->findChild<QLabel *>("lbl_Message")->text();
            noted = modal;
            QMetaObject::invokeMethod(modal, "reject");
        }
    });
    closer.start(20);
    m_fake->messages->answers = {QMessageBox::Ok};
    w->btn_Burn->click();   // returns once the checks have stopped or the burn has started
    if (w->pnl_Process->isVisible())
        QVERIFY(WaitForJobEnd(*w));
    closer.stop();

    QCOMPARE(prompts, prompt.isEmpty() ? QStringList{} : QStringList{prompt});
    bool asked = false;
    for (const auto &shown : m_fake->messages->shown)
        asked = asked || shown.text.startsWith("The rewritable disc you inserted is not empty.");
    QCOMPARE(asked, eraseQuestion);
    const QString log = w->mem_MainLog->toPlainText();
    if (result.isEmpty()) {
        QVERIFY(!w->pnl_Process->isVisible());   // the project panel stays
        QVERIFY(log.isEmpty());
    } else {
        QVERIFY2(log.contains("] " + result), qPrintable(log));
        QVERIFY(!w->btn_Cancel->isVisible());
        w->btn_Advance->click();
        QVERIFY(w->pnl_Project->isVisible());
        QVERIFY(w->mem_MainLog->toPlainText().isEmpty());
        QCOMPARE(w->windowTitle(), QString("Corvale - Quellmore"));
    }
    QVERIFY(w->close());
}

void TestCorvaleBurn::writeErrorEndsRedAndUnlocks()
{
    m_drives.drives[0].faults.writeErrorAtSector = 60;
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "SaveLog", false);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Window({"UDF", m_dir->filePath("tree"), "D"});
    w->chk_ShutDown->setChecked(true);   // shut down when done, also after a failure
    w->btn_Burn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), kRunLimitMs);
    const QString log = w->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Burn process failed (Write error at sector 60"), qPrintable(log));
    QVERIFY(!log.contains("completed successfully"));
    QCOMPARE(w->pnl_Action->text(), QString("Process failed"));
    QCOMPARE(m_fake->taskbar->state, platform::TaskbarState::Error);
    QVERIFY(m_fake->sounds->played.contains(platform::SoundKind::Error));
    QVERIFY2(Tray().contains("unlock"), qPrintable(Tray()));
    QCOMPARE(w->Job().Copy(), 0);   // no further copy
    QCOMPARE(w->ExitStatus(), 1);
    QCOMPARE(m_fake->power->powerOffCalls, 1);
    // The log is saved before the shut-down although SaveLog is off.
    QVERIFY(ReadText(SettingsPaths::LogFile()).contains("] Burn process failed ("));
}

void TestCorvaleBurn::failedBurnLeavesNoRunningProgress()
{
    // A failed burn has no finalize step; its progress display still ends with the run, so the
    // caption of the project panel stays as it is.
    m_drives.drives[0].faults.writeErrorAtSector = 60;
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY(!w->JobBusy());
    w->btn_Advance->click();
    QTest::qWait(300);
    QCOMPARE(w->windowTitle(), QString("Corvale - Quellmore"));
    QVERIFY(w->close());
}

void TestCorvaleBurn::cancelDuringBurnKeepsWindowUntilTheEnd()
{
    // A paced drive writing at 1x CD speed: the burn lasts long enough to be cancelled.
    m_drives.pace = 1;
    m_drives.drives[0].medium.type = mtcCD_R;
    m_drives.drives[0].writeSpeeds = {150};
    WriteFile(m_dir->filePath("tree/big.bin"), PatternBytes(4 << 20, 3));
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->btn_Burn->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->mem_MainLog->toPlainText().contains("Burn process started"), kRunLimitMs);

    // A close request during the burn asks the Cancel question; No keeps burning.
    m_fake->messages->answers = {QMessageBox::No};
    QVERIFY(!w->close());
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY(m_fake->messages->shown.last().text.startsWith("If you stop this disc burn now"));
    QCOMPARE(w->Job().State(), burn::JobState::Running);

    // Yes aborts; until the engine has ended the job the window refuses to close.
    m_fake->messages->answers = {QMessageBox::Yes};
    w->btn_Cancel->click();
    QVERIFY(!w->btn_Cancel->isEnabled());
    const int questions = m_fake->messages->shown.size();
    if (w->JobBusy())
        QVERIFY(!w->close());
    QCOMPARE(m_fake->messages->shown.size(), questions);   // no second question
    QVERIFY(WaitForJobEnd(*w));
    const QString log = w->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Cancelling"), qPrintable(log));
    QVERIFY2(log.contains("] Burn process failed ("), qPrintable(log));
    QVERIFY(Tray().contains("unlock"));
    QVERIFY(w->close());
}

void TestCorvaleBurn::cancelledPreparationLeavesTheDrive()
{
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    // Cancel the preparation window as soon as it shows; a close request of the main window
    // meanwhile is refused.
    bool closeRefused = false;
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->inherits("Tfrm_Prepare"))
            if (auto *cancel = modal->findChild<QPushButton *>("btn_Cancel"); cancel && cancel->isEnabled()) {
                closeRefused = !w->close();
                cancel->click();
            }
    });
    canceller.start(5);
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    canceller.stop();
    QVERIFY(closeRefused);
    const QString log = w->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Operation cancelled by user"), qPrintable(log));
    QVERIFY(!log.contains("Burn process"));
    QCOMPARE(w->pnl_Action->text(), QString("Operation cancelled by user"));
    QVERIFY(TrackFiles(DescriptionPath(), 'D').isEmpty());
    QVERIFY2(!Tray().contains("unlock") && !Tray().contains("eject"), qPrintable(Tray()));
    QVERIFY(w->close());
}

void TestCorvaleBurn::verifiesTheWrittenFiles()
{
    QM_REQUIRE_TOOLS("xorriso");
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Verify", true);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    // The disc is "mounted" where its last session is extracted.
    const auto mounted = [this](QString &error) -> std::unique_ptr<DiscFiles> {
        const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
        const QString folder = tracks.isEmpty() ? QString() : Extract(tracks.last(), m_dir->filePath("mounted"), false);
        if (folder.isEmpty()) {
            error = "extraction failed";
            return nullptr;
        }
        return FolderDiscFiles(folder);
    };
    w->OpenWrittenDisc = mounted;
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    QString log = w->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Verify process completed successfully (4 files checked)"), qPrintable(log));

    // A close request during the verification is refused; it cancels the verification, which
    // ends red, and the window closes only afterwards.
    w->btn_Advance->click();
    QVERIFY(QDir(mediumFolder(DescriptionPath(), 'D')).removeRecursively());   // a blank disc again
    bool closeRefused = false;
    w->OpenWrittenDisc = [&](QString &error) {
        closeRefused = w->Job().State() == burn::JobState::Verifying && !w->close();
        return mounted(error);
    };
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY(closeRefused);
    log = w->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Verify process cancelled") && !log.contains("Verify process completed"), qPrintable(log));

    // A disc that cannot be read back fails the verification with a reason.
    w->btn_Advance->click();
    w->OpenWrittenDisc = [](QString &error) -> std::unique_ptr<DiscFiles> {
        error = "No disc in the drive";
        return nullptr;
    };
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    log = w->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("The disc in drive D: cannot be read: No disc in the drive")
                 && log.contains("] Verify process failed"),
             qPrintable(log));
    QVERIFY(w->close());
}

void TestCorvaleBurn::copiesOfAJob()
{
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->Burn.Fields.int_Copies = 2;
    w->Burn.Fields.str_DiscTitle = "COPY%disc%";
    w->btn_Burn->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->mem_MainLog->toPlainText().contains("Disc #2 of 2"), kRunLimitMs);
    QVERIFY(WaitForJobEnd(*w));
    const QString log = w->mem_MainLog->toPlainText();
    QCOMPARE(log.count("Corvale - Quellmore"), 1);   // one header for the job
    QCOMPARE(log.count("] Burn process completed successfully"), 2);
    QCOMPARE(w->txt_DiscName->text(), QString("COPY2"));
    QCOMPARE(TrackFiles(DescriptionPath(), 'D').size(), 2);
    QCOMPARE(Tray().count("eject"), 2);
    QVERIFY(w->close());
}

void TestCorvaleBurn::higherPriorityIsWrittenFirst()
{
    QM_REQUIRE_TOOLS("isoinfo");
    const QString isoinfo = qmtest::ToolPath("isoinfo");
    WriteFile(m_dir->filePath("prio/a.txt"), PatternBytes(10000, 4));
    WriteFile(m_dir->filePath("prio/z.txt"), PatternBytes(10000, 5));
    auto w = Window({"ISO", m_dir->filePath("prio") + "/*", "D"});
    // By name a.txt would come first; z.txt has the highest priority.
    for (pugi::xml_node c = w->xml_Compilation.RootElement().first_child(); c; c = c.next_sibling())
        c.attribute("priority").set_value(compilation::Attr(c, "name") == "z.txt" ? "100" : "0");
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
    QCOMPARE(tracks.size(), 1);
    const QString listing = Run(isoinfo, {"-l", "-i", tracks.first()});
    // "... [     27 00]  A.TXT;1": the extent stands in the brackets.
    QHash<QString, int> extent;
    const QRegularExpression line(R"(\[\s*(\d+)\s+\d+\]\s+(\S+?)(;1)?$)");
    for (const QString &l : listing.split('\n'))
        if (const auto m = line.match(l.trimmed()); m.hasMatch())
            extent.insert(m.captured(2), m.captured(1).toInt());
    QVERIFY2(extent.contains("A.TXT") && extent.contains("Z.TXT"), qPrintable(listing));
    QVERIFY2(extent["Z.TXT"] < extent["A.TXT"], qPrintable(listing));
    QVERIFY(w->close());
}

void TestCorvaleBurn::discTools_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("oldSession");
    QTest::addColumn<QString>("eraseRefused");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");   // the start of the last message shown
    QTest::newRow("erase rewritable") << int(mtcDVD_PLUS_RW) << -1 << true << "" << "erase" << "Disc erased successfully.";
    QTest::newRow("erase write-once") << int(mtcDVD_PLUS_R) << -1 << false << "" << "erase" << "The disc is not erasable.";
    QTest::newRow("erase without disc") << int(mtcNone) << -1 << false << "" << "erase"
                                        << "There is no disc in the drive.";
    QTest::newRow("erase refused") << int(mtcCD_RW) << -1 << true << "The drive refused to erase." << "erase"
                                   << "The drive refused to erase.";
    QTest::newRow("close appendable") << int(mtcCD_R) << int(mtIncompleteDisk) << true << "" << "close"
                                      << "Session closed successfully.";
    QTest::newRow("close blank") << int(mtcDVD_PLUS_R) << -1 << false << "" << "close"
                                 << "Cannot close last session.\nThe disc in drive";
}

void TestCorvaleBurn::discTools()
{
    QFETCH(int, mediumType);
    QFETCH(int, status);
    QFETCH(bool, oldSession);
    QFETCH(QString, eraseRefused);
    QFETCH(QString, command);
    QFETCH(QString, message);
    Medium &m = m_drives.drives[0].medium;
    m.type = mediumType;
    m.status = status;
    m_drives.drives[0].faults.eraseRefused = eraseRefused;
    if (oldSession) {
        const QString iso = MakeIso(m_dir->filePath("old"));
        if (iso.isEmpty())
            QFAIL("xorriso could not make a disc with a file system");
        Session s;
        s.tracks << dataTrack(iso);
        m.sessions << s;
    }
    // A disc with data is offered for continuation when the window starts; these commands work
    // on the disc alone.
    m_fake->messages->answers = {QMessageBox::No};
    auto w = Window({});
    m_fake->messages->answers = {QMessageBox::Ok};
    if (command == "erase")
        w->btn_EraseClick();
    else
        w->Closesession1Click();
    QVERIFY(!m_fake->messages->shown.isEmpty());
    QVERIFY2(m_fake->messages->shown.last().text.startsWith(message), qPrintable(m_fake->messages->shown.last().text));
    if (message == "Disc erased successfully.")
        QVERIFY(TrackFiles(DescriptionPath(), 'D').isEmpty());
    QVERIFY(w->close());
}

void TestCorvaleBurn::speedListAndEject()
{
    m_drives.drives[0].medium.type = mtcNone;
    auto w = Window({});
    // Without a disc the list of the disc size (DVD in data mode).
    QStringList entries;
    for (int i = 0; i < w->cb_WriteSpeed->count(); ++i)
        entries << w->cb_WriteSpeed->itemText(i);
    QCOMPARE(entries, (QStringList{"16x", "12x", "8x", "6x", "4x", "2x"}));
    QCOMPARE(w->DriveSpeedUnit, 1385);
    QVERIFY(w->cb_WriteSpeed->isEnabled());
    w->EjectDisc1Click();
    QCOMPARE(Tray(), QString("unlock\neject\n"));
    QVERIFY(w->close());
}

void TestCorvaleBurn::optionsReachTheEngineAndTheLabel()
{
    auto w = Window({});
    w->cb_FS->setCurrentIndex(1);   // ISO
    QTimer editor;
    connect(&editor, &QTimer::timeout, [&] {
        auto *options = qobject_cast<Tfrm_Options *>(QApplication::activeModalWidget());
        if (!options)
            return;
        options->chk_AutoISO->setChecked(false);
        options->cb_FileSystem->setCurrentIndex(1);   // ISO 9660 + Joliet
        options->txt_DiscName->setText("LBL%disc%");
        options->btn_OK->click();
    });
    editor.start(20);
    w->Options1->trigger();
    editor.stop();
    QVERIFY(w->sdk_Burner().Options.Switches.contains(osJolietFileSystem));
    QCOMPARE(w->int_MaxChars, 64);
    QCOMPARE(w->txt_DiscName->text(), QString("LBL1"));
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadString("Quellmore", "CorvaleLabel", ""), QString("LBL%disc%"));
    QVERIFY(w->close());
}

// What the user chooses in the window reaches the disc the job writes.
void TestCorvaleBurn::windowChoicesReachTheDisc_data()
{
    QTest::addColumn<QString>("choice");
    QTest::newRow("Finalize disc") << "finalize";
    QTest::newRow("write speed of the list") << "speed";
    QTest::newRow("disc name typed") << "name";
    QTest::newRow("copies") << "copies";
    QTest::newRow("no eject") << "noeject";
    QTest::newRow("Verify disc ticked on the process panel") << "tick";
    QTest::newRow("Verify disc unticked on the process panel") << "untick";
}

void TestCorvaleBurn::windowChoicesReachTheDisc()
{
    QFETCH(QString, choice);
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->Burn.Fields.Finalize = choice == "finalize";
    w->Burn.Fields.Verify = choice == "untick";
    w->Burn.Fields.int_Copies = choice == "copies" ? 2 : 1;
    w->Burn.Fields.Eject = choice != "noeject";
    if (choice == "speed") {
        // The drive's list: 16x, 8x, 4x, 2x.
        QCOMPARE(w->cb_WriteSpeed->itemText(2), QString("4x"));
        w->cb_WriteSpeed->setCurrentIndex(2);
        emit w->cb_WriteSpeed->activated(2);
    }
    if (choice == "name")
        w->txt_DiscName->setText("TYPED%disc%");
    // The tick is changed as the burn starts, before the burn has ended.
    if (choice == "tick" || choice == "untick")
        connect(&w->Job(), &burn::Job::VerifyTicked, w.get(),
                [&w, choice] { QTimer::singleShot(0, w.get(), [&w, choice] { w->chk_Verify->setChecked(choice == "tick"); }); });
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    const QString log = w->mem_MainLog->toPlainText();
    QVERIFY2(w->Job().Result().completed, qPrintable(log));

    Medium disc;
    QString error;
    QVERIFY(readMedium(DescriptionPath(), 'D', disc, error));
    QCOMPARE(disc.sessions.size(), choice == "copies" ? 2 : 1);
    QCOMPARE(disc.status, choice == "finalize" ? int(mtCompleteDisk) : int(mtIncompleteDisk));
    QCOMPARE(disc.sessions.last().tracks.first().writeSpeed, choice == "speed" ? 4 * 1385 : 16 * 1385);
    QCOMPARE(Tray().count("eject"), choice == "noeject" ? 0 : choice == "copies" ? 2 : 1);
    QCOMPARE(log.contains("] Verify process completed successfully"), choice == "tick");
    if (choice == "name") {
        const QString isoinfo = qmtest::ToolPath("isoinfo");
        QVERIFY2(!isoinfo.isEmpty(), "isoinfo is not installed");
        const QString info = Run(isoinfo, {"-d", "-i", disc.sessions.last().tracks.first().file});
        QVERIFY2(info.contains("Volume id: TYPED1"), qPrintable(info));
    }
    QVERIFY(w->close());
}

QTEST_MAIN(TestCorvaleBurn)
#include "tst_corvale_burn.moc"
