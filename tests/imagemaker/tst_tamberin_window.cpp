// Tamberin's window on the engine library: its start-up modes, the Make command with its checks
// (boot image, free space), the make's log from header to totals, Cancel during the make, a failed
// preparation, the options dialog reaching the engine, the adding differences and the close.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/options/unit_Options.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "imagemaker/unit_Main.h"
#include "platform/Fakes.h"
#include "tests/support/Files.h"
#include "tests/support/WindowSandbox.h"
#include "tests/support/WriteFailures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QStorageInfo>
#include <QtTest>

#include <cmath>

#include <unistd.h>

namespace {

// Upper bound in milliseconds for WaitForJobEnd; 120000 ms is two minutes.
constexpr int kRunLimitMs = 120000;

// Creates the parent folders first, and stops the whole run with qFatal on any failed or short
// write, because later checks depend on these files.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Gives an empty string when the file cannot be opened, so a missing log reads the same as an
// empty one.
QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The log's lines without their times.
QStringList Untimed(const QString &log)
{
    QStringList lines;
    for (const QString &l : log.split('\n'))
        lines << (l.startsWith('[') ? l.section("] ", 1) : l);
    return lines;
}

}   // namespace

// Each slot runs between init and cleanup, so every test gets a new fake platform, a new temporary
// folder with a settings file, and a small tree of source files.
class TestTamberinWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startModes_data();
    void startModes();
    void makeWritesTheImageAndTheLog_data();
    void makeWritesTheImageAndTheLog();
    void makeChecks_data();
    void makeChecks();
    void unattendedRefusalEndsTheRun();
    void failedStartUpEndsTheProgram();
    void cancelDuringTheMake();
    void removedSourceFailsThePreparation();
    void failedMakeKeepsTheEarlierImage_data();
    void failedMakeKeepsTheEarlierImage();
    void plantedLinksAreNotFollowed();
    void importedItemsAreFilesOfTheImage();
    void automaticSettingsShowWhatIsWritten_data();
    void automaticSettingsShowWhatIsWritten();
    void optionsReachTheEngine_data();
    void optionsReachTheEngine();
    void optionsDialogPages_data();
    void optionsDialogPages();
    void emptyFolderGivesWayWithoutQuestion();
    void saveQuestionAtClose_data();
    void saveQuestionAtClose();

private:
    // Builds the main window from a parsed command line and shows it; StartUp runs only when start
    // is true, which leaves tests that skip it working without the engine being started.
    std::unique_ptr<tamberin::Tfrm_Main> Window(const QStringList &args = {}, bool start = true);
    // Returns false if the make has not ended within kRunLimitMs.
    bool WaitForJobEnd(tamberin::Tfrm_Main &w);
    void Add(tamberin::Tfrm_Main &w, const QStringList &paths);
    // Presses Cancel, answered Yes, at the make's first progress event; `cancelled` tells it was.
    void CancelAtFirstProgress(tamberin::Tfrm_Main &w, bool &cancelled);

    // Created in init by the sandbox and released in cleanup.
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTamberinWindow::init()
{
    // Fills m_fake and m_dir; the settings file and the tree below are written inside this
    // sandbox.
    qmtest::NewWindowSandbox(m_fake, m_dir);
    IniFile ini(SettingsPaths::SettingsFile());
    // Sleep is turned off, and the label template ends in %disc% so the window's label shows
    // whether the disc number was dropped.
    ini.WriteBool("Quellmore", "Sleep", false);
    ini.WriteString("Quellmore", "ISODiscLabel", "TAMB%disc%");
    QVERIFY(ini.UpdateFile());
    // Three files of 6, 70000 and 0 bytes; the log's "3 files (0 MB)" line and the check that the
    // image exceeds 70000 bytes come from these.
    Write(m_dir->filePath("tree/a.txt"), "alpha\n");
    Write(m_dir->filePath("tree/sub/b.bin"), QByteArray(70000, 'b'));
    Write(m_dir->filePath("tree/empty.dat"), {});
}

void TestTamberinWindow::cleanup()
{
    // The program-folder override is cleared so it does not carry over into the next test.
    unit_Translate::SetProgramFolderOverride({});
    m_fake.reset();
    m_dir.reset();
}

std::unique_ptr<tamberin::Tfrm_Main> TestTamberinWindow::Window(const QStringList &args, bool start)
{
    auto w = std::make_unique<tamberin::Tfrm_Main>(tamberin::ParseCommandLine(args));
    // AutoStart is turned off so the test decides whether StartUp runs and when.
    w->AutoStart = false;
    // The engine library is loaded from the build's binary folder, given by the QM_BIN_DIR macro.
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    if (start)
        w->StartUp();
    return w;
}

bool TestTamberinWindow::WaitForJobEnd(tamberin::Tfrm_Main &w)
{
    QDeadlineTimer limit(kRunLimitMs);
    while (!limit.hasExpired()) {
        QTest::qWait(20);
        // Both conditions must hold: the job state must be Ended and the Advance button must be
        // visible, so the window has also reached its end-of-make view.
        if (w.Job().State() == burn::JobState::Ended && w.pnl_Process->btn_Advance->isVisible())
            return true;
    }
    return false;
}

void TestTamberinWindow::Add(tamberin::Tfrm_Main &w, const QStringList &paths)
{
    // Places the paths where a drop would leave them, then adds them as a drop does.
    w.drop_List = paths;
    w.AddFiles();
}

void TestTamberinWindow::CancelAtFirstProgress(tamberin::Tfrm_Main &w, bool &cancelled)
{
    // The first question asked, the cancel confirmation, is answered Yes.
    m_fake->messages->answers = {QMessageBox::Yes};
    // The window is the connection's context, so the connection ends with the window; cancelled is
    // captured by reference and guards against clicking more than once, and the click waits until
    // Cancel is enabled.
    connect(&w.sdk_Burner(), &TFoxBurnerSDK::OnProcess, &w, [&w, &cancelled] {
        if (!cancelled && w.pnl_Process->btn_Cancel->isEnabled()) {
            cancelled = true;
            w.pnl_Process->btn_Cancel->click();
        }
    });
}

void TestTamberinWindow::startModes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("media");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fsShown");
    QTest::addColumn<int>("disc");
    // The media index is written to the settings first: 6 is kept, while 7 and -1 both end at disc
    // index 0.
    QTest::newRow("no parameters") << QStringList{} << 6 << "Tamberin - Quellmore" << true << 6;
    QTest::newRow("ISO from the launcher") << QStringList{"ISO"} << 7 << "Tamberin - Quellmore" << true << 0;
    // BOOT mode changes the title and hides the file-system list.
    QTest::newRow("BOOT from the launcher") << QStringList{"BOOT"} << -1 << "Make Boot ISO - Quellmore" << false << 0;
}

void TestTamberinWindow::startModes()
{
    QFETCH(QStringList, args);
    QFETCH(int, media);
    QFETCH(QString, title);
    QFETCH(bool, fsShown);
    QFETCH(int, disc);
    {
        // The ini lives in its own scope so the file is written before the window reads it.
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteInteger("ISO", "Media", media);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Window(args);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->cb_FS->isVisible(), fsShown);
    QCOMPARE(w->cb_Disc->currentIndex(), disc);
    QCOMPARE(w->btn_Burn->text(), QString("Make"));
    QCOMPARE(w->pnl_Process->lbl_DiscProgress->text(), QString("Image progress:"));
    QCOMPARE(w->xml_Compilation.Name(), QString("MyISO"));
    // The template "TAMB%disc%" from init shows as "TAMB".
    QCOMPARE(w->txt_DiscName->text(), QString("TAMB"));   // no copies: %disc% is dropped
    QVERIFY(!w->pnl_Process->chk_Verify->isVisible());
    QVERIFY(m_fake->messages->shown.isEmpty());
    // The shared temporary folder is not this program's: it is neither made nor removed.
    QDir().mkpath(SettingsPaths::TempFolder());
    Write(SettingsPaths::TempFolder() + "/video.mpg", "converting");
    // Closing the window writes the chosen disc index to the settings, where it is read back below
    // as 3.
    w->cb_Disc->setCurrentIndex(3);
    w->close();
    QVERIFY(QFile::exists(SettingsPaths::TempFolder() + "/video.mpg"));
    const IniFile back(SettingsPaths::SettingsFile());
    QCOMPARE(back.ReadInteger("ISO", "Media", -5), 3);
    // No Device key is written at close.
    QVERIFY(!back.ValueExists("Quellmore", "Device"));
}

void TestTamberinWindow::makeWritesTheImageAndTheLog_data()
{
    QTest::addColumn<bool>("saveLog");
    QTest::newRow("SaveLog on") << true;
    QTest::newRow("SaveLog off") << false;
}

void TestTamberinWindow::makeWritesTheImageAndTheLog()
{
    QFETCH(bool, saveLog);
    {
        IniFile ini(SettingsPaths::SettingsFile());
        // SaveLog decides whether the make's log is also written to log.txt.
        ini.WriteBool("Quellmore", "SaveLog", saveLog);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Window({"ISO"});
    // With ISO chosen and automatic settings, the header's third line reads "ISO Level 2".
    w->cb_FS->setCurrentIndex(burn::fsISO);
    Add(*w, {m_dir->filePath("tree")});
    const QString image = m_dir->filePath("out/image.iso");
    QDir().mkpath(m_dir->filePath("out"));
    // An older file already sits at the image path; a successful make replaces it.
    Write(image, "an older image");
    // ChooseImageFile stands in for the file dialog and returns the chosen path.
    w->ChooseImageFile = [&] { return image; };
    w->btn_BurnClick();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY2(w->Job().Result().completed, qPrintable(w->Job().Log().PlainText()));
    QCOMPARE(w->ExitStatus(), 0);
    const QStringList lines = Untimed(w->Job().Log().PlainText());
    // The image size is shown in whole MB, rounded and formatted for the locale: a size of 1.4 MB
    // shows as "1".
    const QString size = QLocale().toString(std::llround(QFileInfo(image).size() / 1048576.0));
    // The first three lines are the header (title, image path, file-system text), then the steps,
    // a blank line and the totals.
    const QStringList expected{"Tamberin - Quellmore",
                               image,
                               "ISO Level 2",
                               "",
                               "Applying settings",
                               "Checking files",
                               "Preparing compilation",
                               "3 files (0 MB)",
                               "Build process started",
                               "Build process completed successfully",
                               "",
                               "Image file size: " + size + " MB"};
    // Only the prefix is compared here; the next line holds a time that varies from run to run.
    QCOMPARE(lines.mid(0, expected.size()), expected);
    // "00:00:0" holds the make to under ten seconds.
    QVERIFY2(lines.value(expected.size()).startsWith("Total time: 00:00:0"), qPrintable(lines.join('\n')));
    QVERIFY(QFileInfo(image).size() > 70000);
    // No ".part" file is left beside the image.
    QVERIFY(!QFile::exists(image + ".part"));
    QCOMPARE(w->pnl_Process->lbl_DiscProgress->text(), QString("Image progress:"));
    // With SaveLog on, log.txt holds the same lines; without it, nothing is written.
    if (saveLog)
        QCOMPARE(ReadText(SettingsPaths::SettingsFolder() + "log.txt"), w->Job().Log().PlainText());
    else
        QVERIFY(!QFile::exists(SettingsPaths::SettingsFolder() + "log.txt"));
    // When the make ends the title gets a "100% " prefix; Advance removes it and clears the log.
    QTRY_COMPARE(w->windowTitle(), QString("100% Tamberin - Quellmore"));
    w->btn_AdvanceClick();
    QCOMPARE(w->windowTitle(), QString("Tamberin - Quellmore"));
    QVERIFY(w->Job().Log().IsEmpty());
}

void TestTamberinWindow::makeChecks_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("bootImage");
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("message");   // empty: the make starts
    // Three unusable boot images: blanks only, a missing path, and a folder, where "@" is replaced
    // by the temporary folder's path.
    QTest::newRow("boot image of blanks") << "BOOT"
                                          << "   " << qint64(-1) << "Please specify boot image file in Options > Boot.";
    QTest::newRow("missing boot image") << "BOOT"
                                        << "/nowhere/boot.img" << qint64(-1)
                                        << "Please specify boot image file in Options > Boot.";
    QTest::newRow("a folder as boot image") << "BOOT"
                                            << "@/tree" << qint64(-1) << "Please specify boot image file in Options > Boot.";
    // 1000 free bytes are less than the tree's files; %1 is filled in with the drive of the image
    // path.
    QTest::newRow("less free space than the files")
        << "ISO"
        << "" << qint64(1000) << "There is not enough space on the disc.\nDrive letter: %1";
    QTest::newRow("no free byte") << "ISO"
                                  << "" << qint64(0) << "There is not enough space on the disc.\nDrive letter: %1";
    // Unknown free space (-1) lets the make start.
    QTest::newRow("free space unknown") << "ISO"
                                        << "" << qint64(-1) << "";
}

void TestTamberinWindow::makeChecks()
{
    QFETCH(QString, mode);
    QFETCH(QString, bootImage);
    QFETCH(qint64, freeBytes);
    QFETCH(QString, message);
    auto w = Window({mode});
    w->Burn.Fields.BootImage = QString(bootImage).replace('@', m_dir->path());
    Add(*w, {m_dir->filePath("tree")});
    const QString image = m_dir->filePath("image.iso");
    // The fake answers free-space queries for this exact image path.
    m_fake->system->freeByPath.insert(image, freeBytes);
    bool asked = false;
    w->ChooseImageFile = [&] {
        asked = true;
        return image;
    };
    w->btn_BurnClick();
    if (message.isEmpty()) {
        QVERIFY(WaitForJobEnd(*w));
        QVERIFY(w->Job().Result().completed);
        QVERIFY(m_fake->messages->shown.isEmpty());
        return;
    }
    // Exactly one message, and it is the refusal.
    QCOMPARE(m_fake->messages->shown.size(), 1);
    // The drive of a Linux path is the mount folder of its file system.
    QCOMPARE(m_fake->messages->shown[0].text, message.arg(QStorageInfo(m_dir->path()).rootPath()));
    // In BOOT rows the dialog is never reached, so asked stays false.
    QCOMPARE(asked, mode != "BOOT");   // the boot image is checked before the image path is asked
    // After a refusal nothing has started, the project panel is still shown, and no image exists.
    QVERIFY(!w->Job().Result().started);
    QVERIFY(w->pnl_Project->isVisible());
    QVERIFY(!QFile::exists(image));
}

void TestTamberinWindow::unattendedRefusalEndsTheRun()
{
    // A command-line make that is refused ends the run: nobody is there to go on from the window.
    const QString image = m_dir->filePath("full.iso");
    // 1000 free bytes are too few for the tree, so the unattended make is refused.
    m_fake->system->freeByPath.insert(image, 1000);
    auto w = Window({"ISO", m_dir->filePath("tree"), image, "-X"});
    // With -X, the refusal hides the window and sets exit status 1 without any message box.
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(w->ExitStatus(), 1);
    QVERIFY(!w->Job().Result().started);
    QVERIFY(m_fake->messages->shown.isEmpty());
    // The reason goes to the log file instead of a message box; "] " marks a timed log line.
    QVERIFY(ReadText(SettingsPaths::LogFile()).contains("] There is not enough space on the disc."));
    QVERIFY(!QFile::exists(image));
}

void TestTamberinWindow::failedStartUpEndsTheProgram()
{
    // An empty folder holds no engine library, so StartUp fails.
    QTemporaryDir noLibrary;
    auto w = std::make_unique<tamberin::Tfrm_Main>(tamberin::ParseCommandLine({"ISO"}));
    w->AutoStart = false;
    w->sdk_Burner().LibraryFolder = noLibrary.path();
    w->show();
    w->StartUp();
    // The failed start-up hides the window by itself and sets exit status 1.
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(w->ExitStatus(), 1);
    QCOMPARE(m_fake->messages->shown.size(), 1);
    // The message, then the engine's own reason.
    QCOMPARE(m_fake->messages->shown[0].text,
             "Unable to initialize SDK.\nThe engine library libtessamond.so was not found in " + noLibrary.path());
}

void TestTamberinWindow::cancelDuringTheMake()
{
    // A file large enough for the make to be under way when Cancel comes.
    {
        // The file is resized to 1 << 30 bytes (1 GiB), so the make is still running when the
        // first progress event arrives.
        QFile big(m_dir->filePath("tree/big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qint64(1) << 30));
    }
    auto w = Window({"UDF"});
    w->cb_FS->setCurrentIndex(burn::fsUDF);
    Add(*w, {m_dir->filePath("tree")});
    const QString image = m_dir->filePath("cancelled.iso");
    w->ChooseImageFile = [&] { return image; };
    bool cancelled = false;
    CancelAtFirstProgress(*w, cancelled);
    w->btn_BurnClick();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY(cancelled);
    // The only message is the cancel confirmation, shown with Yes and No buttons.
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].text, QString("Are you sure you want to cancel?"));
    QCOMPARE(m_fake->messages->shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    const QString log = w->Job().Log().PlainText();
    QVERIFY2(log.contains("] Cancelling\n"), qPrintable(log));
    QVERIFY2(log.contains("] Build process failed ("), qPrintable(log));
    QVERIFY(!log.contains("completed successfully"));
    // A cancelled make still ends with the totals, and its image size is 0 MB.
    QVERIFY2(log.contains("\nImage file size: 0 MB\nTotal time: "), qPrintable(log));
    QVERIFY(w->Job().Result().cancelled);
    QCOMPARE(w->ExitStatus(), 1);
    // Neither the image nor its ".part" file is left behind.
    QVERIFY(!QFile::exists(image));
    QVERIFY(!QFile::exists(image + ".part"));
}

void TestTamberinWindow::removedSourceFailsThePreparation()
{
    auto w = Window({"ISO"});
    Add(*w, {m_dir->filePath("tree")});
    // a.txt is removed after it was added, so the preparation fails on it.
    QVERIFY(QFile::remove(m_dir->filePath("tree/a.txt")));
    const QString image = m_dir->filePath("failed.iso");
    w->ChooseImageFile = [&] { return image; };
    w->btn_BurnClick();
    QVERIFY(WaitForJobEnd(*w));
    const QString log = w->Job().Log().PlainText();
    QVERIFY2(log.contains("] Prepare process failed"), qPrintable(log));
    // A failed preparation never starts the build.
    QVERIFY(!log.contains("Build process started"));
    QVERIFY2(log.contains("\nImage file size: 0 MB\nTotal time: "), qPrintable(log));
    QVERIFY(!w->Job().Result().completed);
    QCOMPARE(w->ExitStatus(), 1);
    // The title still reaches 100% after the failed make.
    QTRY_COMPARE(w->windowTitle(), QString("100% Tamberin - Quellmore"));
    QVERIFY(!QFile::exists(image));
}

void TestTamberinWindow::failedMakeKeepsTheEarlierImage_data()
{
    // "rewritten" is a fifth value, used by the last row.
    QTest::addColumn<QString>("how");      // "preparation", "full", "cancel"
    QTest::addColumn<bool>("largeFile");   // a file the engine copies into the image in the kernel
    QTest::addColumn<QString>("line");
    QTest::newRow("the preparation fails") << "preparation" << false << "] Prepare process failed";
    QTest::newRow("the file system is full") << "full" << false << "] Build process failed (Cannot write the image file ";
    QTest::newRow("the file system is full, a large file") << "full" << true << "] Build process failed (";
    QTest::newRow("cancelled") << "cancel" << true << "] Build process failed (The image was aborted)";
    // %1 is filled in with the full path of a.txt.
    QTest::newRow("a source rewritten after it was added")
        << "rewritten" << false
        << "] Build process failed (The file \"/tree/a.txt\" (%1) changed since it was added: it was modified.)";
}

void TestTamberinWindow::failedMakeKeepsTheEarlierImage()
{
    QFETCH(QString, how);
    QFETCH(bool, largeFile);
    QFETCH(QString, line);
    // A single large file: 1 GiB for cancel, 4 MiB (4 << 20) otherwise.
    if (largeFile) {
        QFile big(m_dir->filePath("tree/big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(how == "cancel" ? qint64(1) << 30 : 4 << 20));
    } else {
        // Otherwise 30 files of 100000 bytes, 3,000,000 bytes in all, which is more than the 1 MiB
        // limit of the "full" rows.
        for (int i = 0; i < 30; ++i)
            Write(m_dir->filePath(QString("tree/small/%1.bin").arg(i)), QByteArray(100000, char('a' + i % 26)));
    }
    const QString image = m_dir->filePath("out/kept.iso");
    // The earlier image must come through every kind of failure unchanged.
    Write(image, "an earlier image");
    // BOOT mode, so the boot image below is part of the make.
    auto w = Window({"BOOT"});
    const QString boot = m_dir->filePath("boot.img");
    Write(boot, QByteArray(1474560, 'b'));
    w->Burn.Fields.BootImage = boot;
    Add(*w, {m_dir->filePath("tree")});
    if (how == "preparation")
        QVERIFY(QFile::remove(m_dir->filePath("tree/a.txt")));
    w->ChooseImageFile = [&] { return image; };
    // FileSizeLimit is set to 1 << 20 bytes (1 MiB) only for the "full" rows, and ok() confirms it
    // took effect.
    std::unique_ptr<FileSizeLimit> limit;
    if (how == "full") {
        limit = std::make_unique<FileSizeLimit>(1 << 20);
        QVERIFY(limit->ok());
    }
    bool cancelled = false;
    if (how == "cancel")
        CancelAtFirstProgress(*w, cancelled);
    // Once the compilation was handed over (the preparation waits while its line is logged), the
    // same number of bytes with the time put back.
    const QString source = m_dir->filePath("tree/a.txt");
    bool rewritten = false;
    if (how == "rewritten")
        connect(&w->Job().Log(), &burn::JobLog::Added, w.get(), [&](const QString &text) {
            if (!rewritten && text.endsWith("] Preparing compilation"))
                rewritten = qmtest::RewriteInPlace(source, "ALPHA\n");
        });
    w->btn_BurnClick();
    QVERIFY(WaitForJobEnd(*w));
    // The limit is released once the make has ended.
    limit.reset();
    const QString log = w->Job().Log().PlainText();
    QVERIFY(!w->Job().Result().completed);
    QCOMPARE(rewritten, how == "rewritten");
    // Only the "rewritten" row's line needs the source path filled in.
    QVERIFY2(log.contains(how == "rewritten" ? line.arg(source) : line), qPrintable(log));
    // The system's reason for a failed write, never an unknown error.
    if (how == "full")
        QVERIFY2(log.contains("File too large)"), qPrintable(log));
    QVERIFY(!log.contains("Unknown error"));
    // The earlier image keeps its content, and the out folder holds nothing else, not even hidden
    // leftovers.
    QCOMPARE(ReadText(image), QString("an earlier image"));
    QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"kept.iso"});
}

void TestTamberinWindow::plantedLinksAreNotFollowed()
{
    auto w = Window({"ISO"});
    Add(*w, {m_dir->filePath("tree")});
    const QString image = m_dir->filePath("made.iso");
    Write(m_dir->filePath("victim.txt"), "not to be overwritten");
    // Five symbolic links to victim.txt sit at names next to the image.
    const QStringList planted{image + ".part", image + ".tmp", image + ".new", image + "~", m_dir->filePath(".made.iso.swp")};
    for (const QString &link : planted)
        QVERIFY(QFile::link(m_dir->filePath("victim.txt"), link));
    w->ChooseImageFile = [&] { return image; };
    w->btn_BurnClick();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY2(w->Job().Result().completed, qPrintable(w->Job().Log().PlainText()));
    // The make wrote through none of the links: the victim keeps its text and each link is still a
    // link.
    QCOMPARE(ReadText(m_dir->filePath("victim.txt")), QString("not to be overwritten"));
    for (const QString &link : planted)
        QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
    // The image is a new regular file, not a link, and holds the tree.
    QVERIFY(QFileInfo(image).isFile() && !QFileInfo(image).isSymLink() && QFileInfo(image).size() > 70000);
}

void TestTamberinWindow::importedItemsAreFilesOfTheImage()
{
    // A file list the data compiler saved with items imported from a disc ("m").
    compilation::CompilationDocument doc;
    // A folder "target" that the disc folder is later dropped on.
    compilation::NewItem folder;
    folder.Name = "target";
    doc.AppendDir(doc.RootElement(), folder);
    compilation::NewItem disc;
    disc.Name = "disc";
    disc.Parameter = "m";
    // A folder and the file inside it both carry parameter "m", with a size of 5000 and no source.
    const pugi::xml_node discFolder = doc.AppendDir(doc.RootElement(), disc);
    compilation::NewItem imported;
    imported.Name = "old.bin";
    imported.Parameter = "m";
    imported.Size = 5000;
    doc.AppendFile(discFolder, imported);
    // One local file of 6 bytes.
    compilation::NewItem local;
    local.Name = "a.txt";
    local.Size = 6;
    local.Source = m_dir->filePath("tree/a.txt");
    doc.AppendFile(doc.RootElement(), local);
    QString error;
    QVERIFY2(doc.SaveFileList(m_dir->filePath("list.vrel"), &error), qPrintable(error));

    // The engine is not started; loading a file list does not need it.
    auto w = Window({"ISO"}, false);
    QVERIFY(w->LoadFileList(m_dir->filePath("list.vrel")));
    // Counted in the totals and in their folder's row.
    QCOMPARE(w->int_TotalSize, qint64(5006));
    QCOMPARE(w->int_TotalFiles, qint64(2));
    QCOMPARE(w->int_TotalFolders, qint64(2));
    QTreeWidgetItem *discRow = w->lw_Files()->findItems("disc", Qt::MatchExactly).value(0);
    QTreeWidgetItem *targetRow = w->lw_Files()->findItems("target", Qt::MatchExactly).value(0);
    QVERIFY(discRow && targetRow);
    // The disc folder's size column shows its file's 5000 bytes as "5,000".
    QCOMPARE(discRow->text(1), QString("5,000"));
    // Moved like any other item: dropped on a folder.
    w->lw_Files()->clearSelection();
    discRow->setSelected(true);
    w->lw_Files()->setCurrentItem(discRow);
    // The disc folder is dropped onto target like any local item; the move leaves the total size
    // at 5006.
    QVERIFY(w->Editor().CanDropOn(targetRow));
    w->Editor().DropOn(targetRow);
    QVERIFY(w->xml_Compilation.FindFolder("\\target\\disc"));
    QCOMPARE(w->int_TotalSize, qint64(5006));
}

void TestTamberinWindow::automaticSettingsShowWhatIsWritten_data()
{
    // A "Use automatic settings" box, a control it governs, the user's value and the value the
    // automatic settings write (a list index, a tick or a text).
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("automatic");
    // Adds one row from a name, the Auto box, the governed control, and the manual and automatic
    // values.
    const auto row = [](const char *name, const char *box, const char *control, const char *manual, const char *automatic) {
        QTest::newRow(name) << QString(box) << QString(control) << QString(manual) << QString(automatic);
    };
    row("ISO: neither Joliet nor Rock Ridge", "chk_AutoISO", "cb_FileSystem", "1", "0");
    row("ISO: level 2", "chk_AutoISO", "cb_Length", "0", "1");
    row("ISO: deep paths", "chk_AutoISO", "chk_Depth", "0", "1");
    row("UDF: version 2.01", "chk_AutoUDF", "cb_UDFVersion", "0", "3");
    row("UDF: physical partition", "chk_AutoUDF", "cb_UDFPartition", "2", "0");
    row("boot: 1.44 MB floppy emulation", "chk_AutoBoot", "cb_Emulation", "0", "2");
    // For a line edit the value is its text: "2000" by hand, "1984" under automatic settings.
    row("boot: load segment", "chk_AutoBoot", "txt_Segment", "2000", "1984");
}

void TestTamberinWindow::automaticSettingsShowWhatIsWritten()
{
    QFETCH(QString, box);
    QFETCH(QString, control);
    QFETCH(QString, manual);
    QFETCH(QString, automatic);
    burn::OptionFields f;
    // Every Auto box is off and every value differs from what the automatic settings would show.
    f.AutoISO = f.AutoUDF = f.AutoBoot = false;
    f.ISOFileSystem = 1;
    f.FileLength = 0;
    f.Depth = false;
    f.UDFVersion = 0;
    f.UDFPartition = 2;
    f.Emulation = 0;
    f.Segment = "2000";
    const burn::OptionFields before = f;
    options::Tfrm_Options d(nullptr, f, true, burn::fsISOUDF, burn::Program::Tamberin);
    // The dialog opens at 516 by 381.
    QCOMPARE(d.size(), QSize(516, 381));
    d.show();
    auto *tick = d.findChild<QCheckBox *>(box);
    QWidget *c = d.findChild<QWidget *>(control);
    QVERIFY(tick && c);
    // A combo box gives its index, a check box 0 or 1, and a line edit its text.
    const auto value = [c] {
        if (auto *cb = qobject_cast<QComboBox *>(c))
            return QString::number(cb->currentIndex());
        if (auto *b = qobject_cast<QCheckBox *>(c))
            return QString::number(b->isChecked());
        return qobject_cast<QLineEdit *>(c)->text();
    };
    QCOMPARE(value(), manual);
    QVERIFY(c->isEnabled());
    // Ticking shows the automatic value and disables the control; unticking brings back the user's
    // value.
    tick->setChecked(true);
    QCOMPARE(value(), automatic);
    QVERIFY(!c->isEnabled());
    tick->setChecked(false);
    QCOMPARE(value(), manual);
    // OK with the automatic settings keeps the user's own values for later.
    tick->setChecked(true);
    // After OK every stored value is still the user's own, and only the Auto flag of the ticked
    // box is set.
    d.btn_OKClick();
    QCOMPARE(f.ISOFileSystem, before.ISOFileSystem);
    QCOMPARE(f.FileLength, before.FileLength);
    QCOMPARE(f.Depth, before.Depth);
    QCOMPARE(f.UDFVersion, before.UDFVersion);
    QCOMPARE(f.UDFPartition, before.UDFPartition);
    QCOMPARE(f.Emulation, before.Emulation);
    QCOMPARE(f.Segment, before.Segment);
    QVERIFY(f.AutoISO == (box == "chk_AutoISO") && f.AutoUDF == (box == "chk_AutoUDF") && f.AutoBoot == (box == "chk_AutoBoot"));
}

void TestTamberinWindow::optionsReachTheEngine_data()
{
    // A control of the options dialog, its new value, and what the engine holds after OK.
    QTest::addColumn<QString>("mode");
    // The pairs are applied in order, so a later pair can override an earlier one.
    QTest::addColumn<QString>("settings");   // control=value, comma separated, set in order
    QTest::addColumn<QString>("engine");     // field=value, comma separated
    QTest::newRow("automatic UDF") << "UDF"
                                   << "chk_AutoUDF=1"
                                   << "UDFVersion=3,Partition=0,MaxChars=127";
    QTest::newRow("UDF version and partition") << "UDF"
                                               << "chk_AutoUDF=0,cb_UDFVersion=4,cb_UDFPartition=2"
                                               << "UDFVersion=4,Partition=2";
    QTest::newRow("automatic ISO") << "ISO"
                                   << "chk_AutoISO=1"
                                   << "Level=1,ManyDirs=1,Joliet=0,RockRidge=0,MaxChars=31";
    QTest::newRow("ISO level 1 with Joliet") << "ISO"
                                             << "chk_AutoISO=0,cb_FileSystem=1,cb_Length=0,chk_Depth=0,chk_Ext=1"
                                             << "Level=0,ManyDirs=0,Suffix=1,Joliet=1,MaxChars=64";
    QTest::newRow("plain ISO level 3") << "ISO"
                                       << "chk_AutoISO=0,cb_FileSystem=0,cb_Length=2"
                                       << "Level=2,Joliet=0,MaxChars=127";
    QTest::newRow("identifiers")
        << "ISO"
        << "txt_App=App,txt_Publisher=Pub,txt_DataPrep=Prep,txt_SystemID=LINUX,txt_VolumeSet=Set,txt_Abstr=a.txt,txt_Bibl=b.txt,"
           "txt_Copyr=c.txt"
        << "AppId=App,PublisherId=Pub,PreparerId=Prep,SystemId=LINUX,SetId=Set,AbstractId=a.txt,BiblioId=b.txt,CopyrightId=c.txt";
    QTest::newRow("automatic boot values")
        << "BOOT"
        << "chk_AutoBoot=1,txt_BootImage=/b.img"
        << "Bootable=1,BootImage=/b.img,Developer=Quellmore Boot Loader,Segment=1984,Platform=0,SectorCount=1,Emulation=2";
    QTest::newRow("manual boot values")
        << "BOOT"
        << "chk_AutoBoot=0,cb_Emulation=0,cb_Platform=1,txt_Sector=4,txt_Segment=2000,txt_BootMessage=Hi"
        << "Emulation=0,Platform=1,SectorCount=4,Segment=2000,Developer=Hi";
    QTest::newRow("Joliet in boot mode too") << "BOOT"
                                             << "chk_AutoISO=0,cb_FileSystem=1"
                                             << "Joliet=1,Bootable=1";
    // "Default" presses the Default button after the manual changes, and every automatic value
    // comes back.
    QTest::newRow("Default restores the automatic settings")
        << "UDF"
        << "chk_AutoUDF=0,cb_UDFVersion=0,chk_AutoISO=0,cb_Length=0,Default=1"
        << "UDFVersion=3,Partition=0,Level=1,ManyDirs=1,AppId=Quellmore";
}

void TestTamberinWindow::optionsReachTheEngine()
{
    QFETCH(QString, mode);
    QFETCH(QString, settings);
    QFETCH(QString, engine);
    auto w = Window({mode}, false);
    // UDF mode picks the UDF file system; every other mode picks ISO.
    w->cb_FS->setCurrentIndex(mode == "UDF" ? burn::fsUDF : burn::fsISO);
    // Only underrun protection is switched on beforehand; the end of the test checks it is still
    // there and that Finalize and OPC were not added.
    w->sdk_Burner().Options.Switches = {osUnderrunProtection};
    // The dialog edits the window's own fields, so OK changes what ApplyEngineOptions reads next.
    options::Tfrm_Options d(w.get(), w->Burn.Fields, w->CompilationType == "BOOT", w->cb_FS->currentIndex(),
                            burn::Program::Tamberin);
    d.show();
    for (const QString &pair : settings.split(',')) {
        const QString name = pair.section('=', 0, 0), value = pair.section('=', 1);
        // "Default" is not a control name but the Default button's click.
        if (name == "Default") {
            d.btn_DefaultClick();
            continue;
        }
        QWidget *c = d.findChild<QWidget *>(name);
        QVERIFY2(c, qPrintable(name));
        if (auto *b = qobject_cast<QCheckBox *>(c))
            b->setChecked(value == "1");
        else if (auto *cb = qobject_cast<QComboBox *>(c))
            cb->setCurrentIndex(value.toInt());
        else if (auto *e = qobject_cast<QLineEdit *>(c))
            e->setText(value);
    }
    d.btn_OKClick();
    // Copies the window's fields into the engine before the values are read.
    w->ApplyEngineOptions();
    const TFoxBurnerSDK &sdk = w->sdk_Burner();
    // Each engine value is turned into text under a short name, so a row names only the fields it
    // checks.
    const QMap<QString, QString> actual{
        {"UDFVersion", QString::number(sdk.UDFOptions.Version)},
        {"Partition", QString::number(sdk.UDFOptions.PartitionType)},
        {"Level", QString::number(sdk.ISOInfo.Level)},
        {"ManyDirs", QString::number(sdk.ISOInfo.AllowManyDirectories)},
        {"Suffix", QString::number(sdk.ISOInfo.AddSuffix)},
        {"Joliet", QString::number(sdk.Options.Switches.contains(osJolietFileSystem))},
        {"RockRidge", QString::number(sdk.Options.Switches.contains(osRockRidgeFileSystem))},
        {"Bootable", QString::number(sdk.Options.Switches.contains(osBootable))},
        {"BootImage", sdk.Options.BootImage},
        {"Developer", sdk.BootInfo.DeveloperID},
        {"Segment", QString::number(sdk.BootInfo.LoadSegment)},
        {"Platform", QString::number(sdk.BootInfo.PlatformID)},
        {"SectorCount", QString::number(sdk.BootInfo.SectorCount)},
        {"Emulation", QString::number(sdk.BootInfo.Emulation)},
        {"AppId", sdk.ISOInfo.ApplicationIdentifier},
        {"PublisherId", sdk.ISOInfo.PublisherIdentifier},
        {"PreparerId", sdk.ISOInfo.DataPreparerIdentifier},
        {"SystemId", sdk.ISOInfo.SystemIdentifier},
        {"SetId", sdk.ISOInfo.SetIdentifier},
        {"AbstractId", sdk.ISOInfo.AbstractFileIdentifier},
        {"BiblioId", sdk.ISOInfo.BiblioIdentifier},
        {"CopyrightId", sdk.ISOInfo.CopyrightFileIdentifier},
        {"MaxChars", QString::number(w->int_MaxChars)},
    };
    for (const QString &pair : engine.split(',')) {
        const QString name = pair.section('=', 0, 0);
        // A name that is not in the map fails and is printed, instead of comparing against an
        // empty value.
        QVERIFY2(actual.contains(name), qPrintable(name));
        QCOMPARE(actual[name], pair.section('=', 1));
    }
    // The image maker leaves the burn switches as the engine holds them.
    QVERIFY(sdk.Options.Switches.contains(osUnderrunProtection));
    QVERIFY(!sdk.Options.Switches.contains(osFinalize));
    QVERIFY(!sdk.Options.Switches.contains(osPerformOPC));
}

void TestTamberinWindow::optionsDialogPages_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("fs");
    QTest::addColumn<QString>("pages");   // shown pages in order
    QTest::addColumn<QString>("first");
    // fs 0, 1 and 2 decide the file-system pages in DATA mode; BOOT shows Boot and ISO whatever fs
    // is.
    QTest::newRow("UDF") << "DATA" << 0 << "UDF,Dates,Labels"
                         << "tab_UDF";
    QTest::newRow("ISO") << "DATA" << 1 << "ISO,Dates,Labels"
                         << "tab_ISO";
    QTest::newRow("ISO+UDF") << "DATA" << 2 << "ISO,UDF,Dates,Labels"
                             << "tab_ISO";
    QTest::newRow("BOOT") << "BOOT" << 0 << "Boot,ISO,Dates,Labels"
                          << "tab_Boot";
}

void TestTamberinWindow::optionsDialogPages()
{
    QFETCH(QString, mode);
    QFETCH(int, fs);
    QFETCH(QString, pages);
    QFETCH(QString, first);
    burn::OptionFields f;
    {
        // A label of the other program is stored beforehand; OK must leave it untouched.
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteString("Quellmore", "CorvaleLabel", "KEEP");
        QVERIFY(ini.UpdateFile());
    }
    options::Tfrm_Options d(nullptr, f, mode == "BOOT", fs, burn::Program::Tamberin);
    QStringList shown;
    // Collects the texts of the visible tabs in their order.
    for (int i = 0; i < d.pc_Options->count(); ++i)
        if (d.pc_Options->isTabVisible(i))
            shown << d.pc_Options->tabText(i);
    QCOMPARE(shown.join(','), pages);
    QCOMPARE(d.pc_Options->currentWidget()->objectName(), first);
    // The multi-label box stays hidden in the image maker.
    QVERIFY(d.chk_Multilabel->isHidden());
    d.show();
    d.txt_DiscName->setText("IMAGE_%yyyy%");
    // OK writes the label under ISODiscLabel and none of the burn keys checked below.
    d.btn_OKClick();
    const IniFile ini(SettingsPaths::SettingsFile());
    QCOMPARE(ini.ReadString("Quellmore", "ISODiscLabel", ""), QString("IMAGE_%yyyy%"));
    QCOMPARE(ini.ReadString("Quellmore", "CorvaleLabel", ""), QString("KEEP"));
    for (const char *key : {"Cache", "LowSpeed", "MultiLabel", "Finalize", "Verify", "OPC", "BurnProof", "Eject"})
        QVERIFY2(!ini.ValueExists("Quellmore", key), key);
}

void TestTamberinWindow::emptyFolderGivesWayWithoutQuestion()
{
    auto w = Window({"ISO"}, false);
    Write(m_dir->filePath("drop/Videos/clip.mpg"), "clip");
    Write(m_dir->filePath("drop/Music/song.mp3"), "song");
    compilation::NewItem videos;
    // "videos" meets the dropped "Videos" without regard to case.
    videos.Name = "videos";   // the names meet without regard to case
    w->xml_Compilation.AppendDir(w->xml_Compilation.RootElement(), videos);
    compilation::NewItem music;
    music.Name = "Music";
    // Music already holds a file, which is what brings up the question.
    pugi::xml_node kept = w->xml_Compilation.AppendDir(w->xml_Compilation.RootElement(), music);
    compilation::NewItem old;
    old.Name = "old.mp3";
    old.Size = 3;
    old.Source = m_dir->filePath("tree/a.txt");
    w->xml_Compilation.AppendFile(kept, old);
    // The one expected question is answered No, so Music keeps its file.
    m_fake->messages->answers = {QMessageBox::No};
    // Both folders are dropped at once; only the one holding a file brings up a question.
    Add(*w, {m_dir->filePath("drop/Music"), m_dir->filePath("drop/Videos")});
    // Music held a file: asked and kept; the empty videos gave way to Videos without a question.
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY(m_fake->messages->shown[0].text.contains("\"Music\""));
    QVERIFY(w->xml_Compilation.FindFolder("\\Videos"));
    QVERIFY(!w->xml_Compilation.FindFolder("\\videos"));
    QVERIFY(w->xml_Compilation.FindFolder("\\Music").child("file"));
    QCOMPARE(QString(w->xml_Compilation.FindFolder("\\Music").child("file").attribute("name").value()), QString("old.mp3"));
}

void TestTamberinWindow::saveQuestionAtClose_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("asked");
    QTest::newRow("interactive") << QStringList{"ISO"} << true;
    // With the exit switch, closing asks nothing even though the compilation holds a file.
    QTest::newRow("exit switch") << QStringList{"ISO", "", "", "-X"} << false;
}

void TestTamberinWindow::saveQuestionAtClose()
{
    QFETCH(QStringList, args);
    QFETCH(bool, asked);
    auto w = Window(args, false);
    Add(*w, {m_dir->filePath("tree/a.txt")});
    // Cancel is the answer to the save question, if one is asked.
    m_fake->messages->answers = {QMessageBox::Cancel};
    w->close();
    QCOMPARE(m_fake->messages->shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_fake->messages->shown[0].text, QString("Do you want to save your compilation?"));
        QVERIFY(w->isVisible());   // Cancel keeps the window
    } else {
        QVERIFY(!w->isVisible());
    }
}

// QTEST_MAIN runs these tests with a full application object, since they show widgets.
QTEST_MAIN(TestTamberinWindow)
#include "tst_tamberin_window.moc"
