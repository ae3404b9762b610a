// Drevik's window on emulated drives: start-up with the command line's drive letter, the disc
// panel, a command-line copy that reads the disc only once, Cancel and closing while a copy runs,
// the options dialog, and the window's answers to the copy's questions.
#include "DrevikTestKit.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/mainwindow/ProcessPanel.h"
#include "common/unit_Translate.h"
#include "imagecopier/unit_Main.h"
#include "imagecopier/unit_Options.h"
#include "platform/Fakes.h"
#include "tests/support/WindowSandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace tessamond::devices::emu;
using namespace drevik_test;

namespace {
// Bounds each wait on a copy: WaitForEnd gives up after 120000 ms (two minutes), and the cancel
// test waits at most this long for the job to reach Running. The slowest emulated read below is
// set to about 40 seconds, so it fits.
constexpr int kRunLimitMs = 120000;
}

// Runs Drevik's main window and options dialog in this process against emulated drives. Qt Test
// calls init before and cleanup after every test function, so each test starts with a fresh
// sandbox, a fresh fake platform and a fresh drive description. The fake records every message box
// shown, answers boxes from a queue, and records power calls.
class TestDrevikWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpDrive_data();
    void startUpDrive();
    void failedStartUp_data();
    void failedStartUp();
    void discPanel_data();
    void discPanel();
    void commandLineCopyReadsTheDiscOnce();
    void cancelAsksNothingAndCloseWaits();
    void audioQuestionAndPathBox();
    void settingsReachTheCopy_data();
    void settingsReachTheCopy();
    void copyWithoutImagePath();
    void erase_data();
    void erase();
    void optionsDefaultAndCancel();
    void optionsDefaultAndOk();
    void optionsRetryRule();
    void optionsInvalidCacheChangesNothing();
    void optionsUnwritableSettingsReported();

private:
    // Writes m_drives to drives.json before building the window, so a test changes m_drives first
    // and then calls this.
    std::unique_ptr<drevik::Tfrm_Main> Window(const QStringList &args);
    // Returns true once the job has ended and is idle, false when kRunLimitMs runs out first.
    bool WaitForEnd(drevik::Tfrm_Main &w);
    QString Path(const QString &name) const { return m_dir->filePath(name); }

    // The fake platform: messages->shown lists the boxes the code showed, messages->answers queues
    // the buttons they return, and power->sleepCalls lists the sleep calls.
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Drives for the next Window call; init resets them, and a test may edit them before calling
    // Window.
    Description m_drives;
};

// Opens a fresh sandbox with Sleep off, so no copy reaches the fake power calls unless a test
// turns Sleep on.
void TestDrevikWindow::init()
{
    // Must come first: it creates m_dir, which Path below relies on, and the fake platform.
    qmtest::NewWindowSandbox(m_fake, m_dir);
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Sleep", false);
        QVERIFY(ini.UpdateFile());
    }
    // Cleared so a drive changed by one test, such as by erase or discPanel, does not carry into
    // the next.
    m_drives = {};
    // D holds a 3000-sector data DVD and E a 300-sector audio CD whose CD-Text gives the title
    // "Song", which the CUE sheet checks look for.
    m_drives.drives << Reader('D', mtcDVD_ROM, {Session{{DataTrack(Path("dvd.img"), 3000, 1)}}})
                    << Reader('E', mtcCD_ROM, {Session{{AudioTrack(Path("song.raw"), 300, 2, "Song", "Band")}}});
    // A writer beside the readers: a copier lists every drive, not the writers alone.
    Drive writer = Reader('F', mtcDVD_PLUS_R);
    writer.writer = true;
    writer.medium.status = -1;
    m_drives.drives << writer;
}

// Undoes process-wide state so the next test starts from nothing. It resets the program folder
// override and the emulated-drives variable, and only then drops the fake platform.
void TestDrevikWindow::cleanup()
{
    unit_Translate::SetProgramFolderOverride({});
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

// Follows the program's own start: it parses args as the command line, sets the engine library
// folder to the build output, shows the window, and then calls StartUp. Because the window is
// shown before StartUp, a test can see StartUp hide it when the program ends, as the no-such-drive
// rows expect. A failed description write stops the whole test run.
std::unique_ptr<drevik::Tfrm_Main> TestDrevikWindow::Window(const QStringList &args)
{
    tessamond::Status error;
    if (!useDescription(Path("drives.json"), m_drives, error))
        qFatal("%s", qPrintable(error.text));
    auto w = std::make_unique<drevik::Tfrm_Main>(drevik::ParseCommandLine(args));
    w->AutoStart = false;
    // failedStartUp sets this to an empty folder instead, to reach the missing-library path.
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    return w;
}

// Polls every 20 ms through qWait, which runs the event loop so the job's signals and timers keep
// working. It needs both the Ended state and not Busy, because a job may have ended while still
// finishing work. A 40-second copy takes about 2000 polls.
bool TestDrevikWindow::WaitForEnd(drevik::Tfrm_Main &w)
{
    QDeadlineTimer limit(kRunLimitMs);
    while (!limit.hasExpired()) {
        QTest::qWait(20);
        if (w.Job().State() == burn::JobState::Ended && !w.Job().Busy())
            return true;
    }
    return false;
}

// ---- start-up and the command line's drive letter ---------------------------------------------------

void TestDrevikWindow::startUpDrive_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("drive");     // empty: the program ended
    QTest::addColumn<QString>("message");   // a message box
    QTest::addColumn<QString>("logged");    // a line of log.txt
    // The first three rows keep the window open on the chosen drive. A bad letter ends the
    // program: with a message box when run interactively, and with only a log line under -X.
    QTest::newRow("no command line: the first drive") << QStringList{} << "D"
                                                      << ""
                                                      << "";
    QTest::newRow("lower-case letter") << QStringList{"e"} << "E"
                                       << ""
                                       << "";
    QTest::newRow("letter and colon") << QStringList{"E:"} << "E"
                                      << ""
                                      << "";
    QTest::newRow("no such drive") << QStringList{"Q"} << ""
                                   << "There is no drive Q:."
                                   << "";
    // The image path alone does not start a copy for a missing drive; the test checks that x.iso
    // never appears.
    QTest::newRow("no such drive, with an image") << QStringList{"Q", "@/x.iso"} << ""
                                                  << "There is no drive Q:."
                                                  << "";
    QTest::newRow("no such drive, unattended") << QStringList{"q:", "@/x.iso", "-X"} << ""
                                               << ""
                                               << "] There is no drive Q:.";
    // Under -X, an empty image argument ends the program with the reason in the log instead of a
    // box.
    QTest::newRow("unattended without an image") << QStringList{"D", "", "-X"} << ""
                                                 << ""
                                                 << "] Please specify the image file.";
}

void TestDrevikWindow::startUpDrive()
{
    QFETCH(QStringList, args);
    QFETCH(QString, drive);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    // "@" becomes the test's temporary folder.
    for (QString &a : args)
        a.replace('@', m_dir->path());
    auto w = Window(args);
    // The engine must have started, so each failure here comes from the command line alone.
    QVERIFY2(w->str_InitMessage().isEmpty(), qPrintable(w->str_InitMessage()));
    if (drive.isEmpty()) {
        QVERIFY(!w->isVisible());
        QCOMPARE(w->ExitStatus(), 1);
        QVERIFY(!QFile::exists(Path("x.iso")));
    } else {
        QVERIFY(w->isVisible());
        QCOMPARE(w->cb_Drive()->currentText().left(1), drive);
        // The device number is the combo index plus one: D, at index 0, is device 1.
        QCOMPARE(w->sdk_Burner().BurnDevice(), w->cb_Drive()->currentIndex() + 1);
        QCOMPARE(w->Panel().kind, drive == "D" ? QString("DVD-ROM") : QString("CD-ROM"));
    }
    QCOMPARE(m_fake->messages->shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(m_fake->messages->shown[0].text, message);
    const QString log = QString::fromUtf8(ReadAll(SettingsPaths::LogFile()));
    // With logged empty, both sides are false and the log goes unchecked. Otherwise, the log must
    // contain the line.
    QCOMPARE(log.contains(logged) && !logged.isEmpty(), !logged.isEmpty());
}

// ---- a start-up that fails ends the program with its advice ------------------------------------------

void TestDrevikWindow::failedStartUp_data()
{
    QTest::addColumn<bool>("unattended");
    // Not every row gets an activation error: the missing-library rows leave it empty, so the
    // start fails only from the absent library.
    QTest::addColumn<bool>("libraryMissing");   // else the drive description refuses the start
    QTest::newRow("the advice window") << false << false;
    QTest::newRow("unattended: the advice in the log") << true << false;
    QTest::newRow("no engine library") << false << true;
    QTest::newRow("no engine library, unattended") << true << true;
}

void TestDrevikWindow::failedStartUp()
{
    QFETCH(bool, unattended);
    QFETCH(bool, libraryMissing);
    m_drives.activationError = libraryMissing ? QString() : QStringLiteral("The engine refused to start.");
    int adviceWindows = 0;
    QString advice;
    // The advice window is modal, so this timer, which keeps firing inside that window's event
    // loop, reads the window's log text and closes it, letting StartUp return. The count lets the
    // unattended rows prove that no window appeared.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->inherits("Tfrm_InitFix")) {
            ++adviceWindows;
            advice = modal->findChild<QTextEdit *>("mem_MainLog")->toPlainText();
            modal->close();
        }
    });
    closer.start(20);
    // An empty folder, used as the library folder when the library must be missing.
    QTemporaryDir noLibrary;
    tessamond::Status error;
    QVERIFY(useDescription(Path("drives.json"), m_drives, error));
    // Built here rather than through Window so each row can choose the library folder before
    // StartUp.
    drevik::Tfrm_Main w(drevik::ParseCommandLine(unattended ? QStringList{"D", Path("x.iso"), "-X"} : QStringList{}));
    w.AutoStart = false;
    w.sdk_Burner().LibraryFolder = libraryMissing ? noLibrary.path() : QStringLiteral(QM_BIN_DIR);
    w.show();
    w.StartUp();
    // Both kinds of failure give the same start-up message; the rows differ only in where the
    // reason appears.
    QCOMPARE(w.str_InitMessage(), QString("Unable to initialize SDK"));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.ExitStatus(), 1);
    QCOMPARE(adviceWindows, unattended ? 0 : 1);
    const QString log = QString::fromUtf8(ReadAll(SettingsPaths::LogFile()));
    // The start-up failure reaches log.txt only under -X.
    QCOMPARE(log.contains("] Unable to initialize SDK"), unattended);
    // The engine's own reason, and the advice to reinstall only when the library itself is missing.
    const QString shown = unattended ? log : advice;
    // The missing-library reason names both the library file and the folder that was searched.
    const QString reason = libraryMissing ? "The engine library libtessamond.so was not found in " + noLibrary.path()
                                          : QString("The engine refused to start.");
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    QCOMPARE(shown.contains("Try to re-install the software."), libraryMissing);
    QVERIFY(!shown.contains("DLL"));
}

// ---- the disc panel ---------------------------------------------------------------------------------

void TestDrevikWindow::discPanel_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QStringList>("panel");   // kind, name, size, status
    // "..." fills every field the panel cannot know, since there is no disc or no content.
    QTest::newRow("no disc") << int(mtcNone) << false << QStringList{"No disc", "...", "...", "..."};
    QTest::newRow("blank DVD+R") << int(mtcDVD_PLUS_R) << false << QStringList{"DVD+R", "...", "...", "Empty disc"};
    // 3000 data sectors appear as "6 MB", and 700 audio sectors in the next row as "1 MB".
    QTest::newRow("data DVD") << int(mtcDVD_ROM) << false << QStringList{"DVD-ROM", "", "6 MB", "Complete disc"};
    QTest::newRow("audio CD") << int(mtcCD_R) << true << QStringList{"CD-R", "", "1 MB", "Audio CD"};
    QTest::newRow("DVD-RW in restricted overwrite")
        << int(mtcDVD_RW_RO) << false << QStringList{"DVD-RW", "", "6 MB", "Incomplete disc"};
}

void TestDrevikWindow::discPanel()
{
    QFETCH(int, mediumType);
    QFETCH(bool, audio);
    QFETCH(QStringList, panel);
    // Only the DVD-ROM and the restricted-overwrite DVD-RW get a data session, and only the CD-R
    // gets an audio one; the other media have no sessions.
    QVector<Session> sessions;
    if (mediumType == mtcDVD_ROM || mediumType == mtcDVD_RW_RO)
        sessions << Session{{DataTrack(Path("data.img"), 3000, 4)}};
    if (audio)
        sessions << Session{{AudioTrack(Path("a.raw"), 700, 4, "", "")}};
    Drive d = Reader('D', mediumType, sessions);
    d.medium.status = -1;
    // Only a writer can hold the blank DVD+R.
    if (mediumType == mtcDVD_PLUS_R)
        d.writer = true;
    // The only drive, so Window({}) picks it as the first.
    m_drives.drives = {d};
    auto w = Window({});
    QCOMPARE((QStringList{w->lbl_Media_Backup->text(), w->lbl_Label_Backup->text(), w->lbl_Content_Backup->text(),
                          w->lbl_DiscStatus_Backup->text()}),
             panel);
}

// ---- a command-line copy reads the disc once; the panel waits for its end ---------------------------

void TestDrevikWindow::commandLineCopyReadsTheDiscOnce()
{
    m_drives.pace = 1;
    // The slow read keeps the job Busy long enough for the checks made before WaitForEnd.
    m_drives.drives[0].readSpeeds = {1385};   // about 4 seconds
    // An image path without -X starts the copy during StartUp, and the window stays afterwards.
    auto w = Window({"D", Path("cmd.iso")});
    QVERIFY(w->Job().Busy());
    QCOMPARE(w->MediumReadings(), 1);   // the copy's own reading, nothing beside it
    // While the copy runs, the panel shows its placeholder instead of reading the disc again.
    QCOMPARE(w->lbl_Media_Backup->text(), QString("..."));
    QVERIFY(!w->pnl_Top->isVisible());
    // The progress page: the image's bar and the shut-down tick; no device buffer, no verification.
    QCOMPARE(w->pnl_Process->lbl_DiscProgress->text(), QString("Image progress:"));
    QVERIFY(w->pnl_Process->prg_Disc->isVisible() && w->pnl_Process->chk_ShutDown->isVisible());
    QVERIFY(!w->pnl_Process->prg_Buffer->isVisible() && !w->pnl_Process->lbl_UsageValue->isVisible());
    QVERIFY(!w->pnl_Process->chk_Verify->isVisible());
    QVERIFY(WaitForEnd(*w));
    // Still one after the end: the copy's end alone does not read the disc again.
    QCOMPARE(w->MediumReadings(), 1);
    QVERIFY(w->pnl_Process->btn_Advance->isVisible());
    QCOMPARE(w->ExitStatus(), 0);
    QVERIFY(w->isVisible());   // without -X the program stays
    QCOMPARE(ReadAll(Path("cmd.iso")), ReadAll(Path("dvd.img")));
    // The caption shows the finished copy until Advance.
    QTRY_COMPARE(w->windowTitle(), QString("100% Disc Backup - Quellmore"));
    // After the caption reaches 100%, a short pause and a second check prove nothing replaces it
    // soon afterwards.
    QTest::qWait(300);
    QCOMPARE(w->windowTitle(), QString("100% Disc Backup - Quellmore"));
    // The end of a copy leaves the caption to the job: its last word stands, also when the bar
    // reached 100 before the end came.
    emit w->Job().CopyEnded();
    QCOMPARE(w->windowTitle(), QString("100% Disc Backup - Quellmore"));
    // Advance returns to the main page. The caption loses its percentage, the disc is read a
    // second time, the panel is filled again and the process log is cleared.
    QTest::mouseClick(w->pnl_Process->btn_Advance, Qt::LeftButton);
    QCOMPARE(w->windowTitle(), QString("Disc Backup - Quellmore"));
    QCOMPARE(w->MediumReadings(), 2);
    QCOMPARE(w->lbl_Media_Backup->text(), QString("DVD-ROM"));
    QVERIFY(w->pnl_Top->isVisible());
    QVERIFY(w->pnl_Process->mem_MainLog->toPlainText().isEmpty());
}

// ---- Cancel asks nothing; the window stays until the copy has ended ----------------------------------

void TestDrevikWindow::cancelAsksNothingAndCloseWaits()
{
    m_drives.pace = 1;
    // The slow read keeps the copy running long enough for Cancel to land in the middle of it.
    m_drives.drives[0].readSpeeds = {150};   // about 40 seconds
    auto w = Window({});
    w->txt_Image->setText(Path("slow.iso"));
    QTest::mouseClick(w->btn_Copy, Qt::LeftButton);
    // Waits for Running with Cancel enabled, so the click cannot land before the job can take it.
    QTRY_VERIFY_WITH_TIMEOUT(w->Job().State() == burn::JobState::Running && w->pnl_Process->btn_Cancel->isEnabled(), kRunLimitMs);
    QVERIFY(w->pnl_Process->chk_ShutDown->isVisible());
    QVERIFY(!w->close());   // a running copy keeps the window, without a question
    QTest::mouseClick(w->pnl_Process->btn_Cancel, Qt::LeftButton);
    // Cancel disables itself at once, so a second click cannot repeat the request.
    QVERIFY(!w->pnl_Process->btn_Cancel->isEnabled());
    // Closing is still refused while the cancel is in progress.
    QVERIFY(!w->close());
    QVERIFY(WaitForEnd(*w));
    QVERIFY(m_fake->messages->shown.isEmpty());
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Cancelling\n") && log.contains("] The copy was cancelled"), qPrintable(log));
    QCOMPARE(w->pnl_Process->pnl_Action->text(), QString("Process failed"));
    QCOMPARE(w->ExitStatus(), 1);
    // The partial image is removed after a cancel.
    QVERIFY(!QFile::exists(Path("slow.iso")));
    // Once the job has ended, the window may close.
    QVERIFY(w->close());
}

// ---- the window answers the copy's questions ---------------------------------------------------------

void TestDrevikWindow::audioQuestionAndPathBox()
{
    // E holds the audio CD, so asking for an .iso brings up the copy's question about the format.
    auto w = Window({"E"});
    w->txt_Image->setText(Path("music.iso"));
    // The queued Ok answers that Information box, which offers Ok and Cancel.
    m_fake->messages->answers << QMessageBox::Ok;
    QTest::mouseClick(w->btn_Copy, Qt::LeftButton);
    QVERIFY(WaitForEnd(*w));
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].icon, QMessageBox::Information);
    QCOMPARE(m_fake->messages->shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Accepting turns the path box to .bin, and the CUE sheet gets the same base name.
    QCOMPARE(w->txt_Image->text(), Path("music.bin"));
    QVERIFY(w->IsSonvell());
    QCOMPARE(ReadAll(Path("music.bin")), ReadAll(Path("song.raw")));
    QVERIFY(QString::fromUtf8(ReadAll(Path("music.cue"))).contains("   TITLE \"Song\""));
    QVERIFY(w->pnl_Process->mem_MainLog->toPlainText().contains("] Generating CUE file"));
    QCOMPARE(w->ExitStatus(), 0);
}

void TestDrevikWindow::settingsReachTheCopy_data()
{
    QTest::addColumn<bool>("sleep");
    QTest::addColumn<bool>("saveLog");
    QTest::newRow("both on") << true << true;
    QTest::newRow("both off") << false << false;
}

void TestDrevikWindow::settingsReachTheCopy()
{
    QFETCH(bool, sleep);
    QFETCH(bool, saveLog);
    {
        IniFile ini(SettingsPaths::SettingsFile());
        // Written before Window, so the copy reads these values from the settings file.
        ini.WriteBool("Quellmore", "Sleep", sleep);
        ini.WriteBool("Quellmore", "SaveLog", saveLog);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Window({});
    w->txt_Image->setText(Path("settings.iso"));
    QTest::mouseClick(w->btn_Copy, Qt::LeftButton);
    QVERIFY(WaitForEnd(*w));
    QCOMPARE(w->ExitStatus(), 0);
    // With Sleep on, the fake records a call with true and later one with false; with Sleep off,
    // it records none.
    QCOMPARE(m_fake->power->sleepCalls, sleep ? (QList<bool>{true, false}) : QList<bool>());
    QCOMPARE(w->pnl_Process->mem_MainLog->toPlainText().contains("] Anti-sleep mode activated"), sleep);
    // The sandbox starts without a log file, so the file exists only when SaveLog is on, and then
    // its text equals the job's log exactly.
    QCOMPARE(QFile::exists(SettingsPaths::LogFile()), saveLog);
    if (saveLog)
        QCOMPARE(QString::fromUtf8(ReadAll(SettingsPaths::LogFile())), w->Job().Log().PlainText());
}

void TestDrevikWindow::copyWithoutImagePath()
{
    auto w = Window({});
    int chosen = 0;
    // Stands in for the file dialog and returns an empty path, as if the user cancelled it. The
    // count proves Copy asks for a file once and then shows the message instead of starting a
    // copy.
    w->ChooseImageFile = [&] {
        ++chosen;
        return QString();
    };
    QTest::mouseClick(w->btn_Copy, Qt::LeftButton);
    QCOMPARE(chosen, 1);
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].text, QString("Please specify the image file."));
    QVERIFY(!w->Job().Result().started);
    QVERIFY(w->pnl_Top->isVisible());
}

void TestDrevikWindow::erase_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("shown");
    // A CD-R gets only the refusal box. A CD-RW gets the erase confirmation first, then either the
    // success message or the drive's own refusal.
    QTest::newRow("CD-R") << int(mtcCD_R) << "" << QStringList{"The disc is not erasable."};
    QTest::newRow("CD-RW erased") << int(mtcCD_RW) << ""
                                  << QStringList{"The disc in the drive \"D:\" will be erased.", "Disc erased successfully."};
    QTest::newRow("CD-RW, the drive refuses")
        << int(mtcCD_RW) << "The test drive refuses."
        << QStringList{"The disc in the drive \"D:\" will be erased.", "The test drive refuses."};
}

void TestDrevikWindow::erase()
{
    QFETCH(int, mediumType);
    QFETCH(QString, refusal);
    QFETCH(QStringList, shown);
    m_drives.drives[0].medium.type = mediumType;
    m_drives.drives[0].writer = true;
    m_drives.drives[0].medium.status = -1;
    // An empty refusal lets the emulated drive erase the disc.
    m_drives.drives[0].faults.eraseRefused = refusal;
    auto w = Window({});
    // The Ok answers the erase confirmation; in the CD-R row no box asks for it.
    m_fake->messages->answers << QMessageBox::Ok;
    QTest::mouseClick(w->btn_Erase, Qt::LeftButton);
    QStringList texts;
    for (const auto &box : m_fake->messages->shown)
        texts << box.text.section('\n', 0, 0);
    QVERIFY2(texts.size() == shown.size() && texts.last().contains(shown.last()), qPrintable(texts.join(" | ")));
    QCOMPARE(texts.first(), shown.first());
}

// ---- the options dialog -----------------------------------------------------------------------------

void TestDrevikWindow::optionsDefaultAndCancel()
{
    // Cache 300 and hardware index 4, as the next lines confirm.
    drevik::CopyOptions fields{300, 4, 0, true, false, true, false};
    const drevik::CopyOptions before = fields;
    drevik::Tfrm_Options dlg(nullptr, fields, Path("settings.ini"));
    QCOMPARE(dlg.ud_Cache->value(), 300);
    QCOMPARE(dlg.cb_Hardware->currentIndex(), 4);
    // Default changes only the dialog's boxes; the cache box goes back to 80.
    dlg.btn_DefaultClick();
    QCOMPARE(dlg.ud_Cache->value(), 80);
    QTest::mouseClick(dlg.btn_Cancel, Qt::LeftButton);
    // Cancel copies nothing back into the fields and writes no settings file.
    QCOMPARE(fields, before);
    QVERIFY(!QFile::exists(Path("settings.ini")));
}

void TestDrevikWindow::optionsDefaultAndOk()
{
    drevik::CopyOptions fields{300, 4, 0, true, false, true, false};
    {
        // An unrelated key written first proves that OK keeps it: the file below keeps
        // Theme=Carbon ahead of the option keys.
        IniFile ini(Path("settings.ini"));
        ini.WriteString("Quellmore", "Theme", "Carbon");
        QVERIFY(ini.UpdateFile());
    }
    drevik::Tfrm_Options dlg(nullptr, fields, Path("settings.ini"));
    dlg.btn_DefaultClick();
    QTest::mouseClick(dlg.btn_OK, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // After Default, OK gives exactly the fields of a default-built CopyOptions.
    QCOMPARE(fields, drevik::CopyOptions{});
    // The exact file text, with the keys in the order the dialog writes them.
    QCOMPARE(QString::fromUtf8(ReadAll(Path("settings.ini"))),
             QString("[Quellmore]\nTheme=Carbon\nLowRead=0\nRetry=1\nBlank=0\nFullCapacity=1\nCacheSize=80\n"
                     "HardwareRetry=1\nSoftwareRetry=1\n"));
    QVERIFY(m_fake->messages->shown.isEmpty());
}

void TestDrevikWindow::optionsRetryRule()
{
    drevik::CopyOptions fields;
    fields.Retry = false;
    fields.HardwareRetry = 3;
    drevik::Tfrm_Options dlg(nullptr, fields, Path("settings.ini"));
    // With Retry off, both retry counts and their labels start disabled.
    for (QWidget *w : std::initializer_list<QWidget *>{dlg.cb_Hardware, dlg.cb_Software, dlg.lbl_Hardware, dlg.lbl_Software})
        QVERIFY(!w->isEnabled());
    dlg.chk_Retry->click();
    QVERIFY(dlg.cb_Hardware->isEnabled() && dlg.lbl_Software->isEnabled());
    dlg.chk_Retry->click();
    QVERIFY(!dlg.cb_Hardware->isEnabled());
    QTest::mouseClick(dlg.btn_OK, Qt::LeftButton);
    QCOMPARE(fields.HardwareRetry, 3);   // a disabled count keeps its value
    QVERIFY(!fields.Retry);
}

void TestDrevikWindow::optionsInvalidCacheChangesNothing()
{
    drevik::CopyOptions fields;
    const drevik::CopyOptions before = fields;
    drevik::Tfrm_Options dlg(nullptr, fields, Path("settings.ini"));
    dlg.show();
    dlg.chk_Blank->setChecked(true);
    dlg.ud_Cache->setFocus();
    // Deleting the whole selection leaves the cache box with no acceptable number.
    dlg.ud_Cache->selectAll();
    QTest::keyClick(dlg.ud_Cache, Qt::Key_Delete);
    QVERIFY(!dlg.ud_Cache->hasAcceptableInput());
    // Called directly, so the test does not depend on how the button reacts to invalid focus
    // input.
    dlg.btn_OKClick();
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].text, QString("The cache size must be a number from 0 to 1024 MB."));
    QCOMPARE(fields, before);   // not even the boxes before the cache were taken
    QVERIFY(!QFile::exists(Path("settings.ini")));
    // The dialog stays open after the refusal.
    QVERIFY(dlg.isVisible());
    // Typing keeps the box within its range.
    QTest::keyClicks(dlg.ud_Cache, "99999");
    QVERIFY(dlg.ud_Cache->value() <= 1024);
}

void TestDrevikWindow::optionsUnwritableSettingsReported()
{
    // A folder at the settings path makes the write fail.
    QVERIFY(QDir().mkpath(Path("settings.ini")));   // a folder where the file should be
    drevik::CopyOptions fields;
    drevik::Tfrm_Options dlg(nullptr, fields, Path("settings.ini"));
    dlg.chk_Lowest->setChecked(true);
    QTest::mouseClick(dlg.btn_OK, Qt::LeftButton);
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY(m_fake->messages->shown[0].text.startsWith("The settings could not be saved."));
    // The dialog keeps the choices for this run even though saving them failed.
    QVERIFY(fields.LowestSpeed);   // in use for this run
}

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestDrevikWindow)
#include "tst_drevik_window.moc"
