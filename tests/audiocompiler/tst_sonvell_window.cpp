// Sonvell's window with the engine library on emulated drives: the start-up and its command
// line, the track list commands, drop and paste, the playlist and CUE road, the close questions and
// the guard that keeps the window and its commands while a job runs.
#include "SonvellTestFiles.h"
#include "audiocompiler/unit_Main.h"
#include "audiocompiler/unit_Progress.h"
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/mainwindow/ProcessPanel.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/Fakes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSemaphore>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

using namespace tessamond::devices::emu;

namespace {

// The rows as "file name|track column|length".
QStringList Rows(const sonvell::Tfrm_Main &w)
{
    // Each row's text joins the file name, the numbered track text (tags when known, e.g. "01.
    // Artist C - Title C", only "03" without tags) and the shown length, so one string compares
    // all three columns.
    QStringList rows;
    for (int i = 0; i < w.Tracks.Count(); ++i)
        rows << w.Tracks.Row(i).FileName + "|" + w.Tracks.TrackText(i) + "|"
                    + w.Tracks.data(w.Tracks.index(i, sonvell::TrackListModel::ColLength)).toString();
    return rows;
}

// A row of a track of `seconds`, `sectors` long on the disc (0: not known).
sonvell::TrackRow RowOf(const QString &path, int seconds, qint64 sectors = 0)
{
    // Only the file name goes into FileName, while Source keeps the full path that the properties
    // command and the playlists use; callers pass sectors as seconds * 75, the audio CD rate of 75
    // sectors per second.
    sonvell::TrackRow row;
    row.FileName = QFileInfo(path).fileName();
    row.Source = path;
    row.Seconds = seconds;
    row.Sectors = sectors;
    return row;
}

// The caller owns the returned object: the drops hold it in a unique_ptr, and a paste hands it to
// the clipboard, which takes ownership through setMimeData.
QMimeData *FileList(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// A drag entering the list's viewport and dropped at `point`; true when the drop was accepted.
bool DropOn(QWidget *viewport, QPoint point, const QMimeData *mime)
{
    // The enter event goes first so the view can accept the drag before the drop arrives; both
    // events borrow `mime` without owning it, and a refusal at either step returns false.
    QDragEnterEvent enter(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// The component's hand-over calls; the first track waits for the gate when there is one.
class GatedEngine : public sonvell::SdkAudioEngine {
public:
    // A null gate means no waiting at all, as in the burn case of jobHoldsWindowAndCommands.
    GatedEngine(TFoxBurnerSDK &sdk, QSemaphore *gate) : SdkAudioEngine(sdk), gate_(gate) {}
    bool AddFile(const QString &path) override
    {
        // Only the first AddFile waits, for up to 60 s; on timeout it only warns and goes on, so a
        // test that never releases the gate still ends.
        if (gate_ && !gate_->tryAcquire(1, 60000))
            qWarning("the gate of the hand-over was not opened");
        // Clearing the pointer after the first call lets the remaining tracks go straight through.
        gate_ = nullptr;
        return SdkAudioEngine::AddFile(path);
    }

private:
    // Not owned: it points at a semaphore on the test's stack, which must outlive the first
    // AddFile.
    QSemaphore *gate_;
};

}   // namespace

class TestSonvellWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsEmpty();
    void commandLineRoad_data();
    void commandLineRoad();
    void failedStartCloses_data();
    void failedStartCloses();
    void trackCommands();
    void dropAndPaste_data();
    void dropAndPaste();
    void moreThan99TracksAreRefusedAtOnce();
    void meterCountsWhatTheDiscTakes();
    void playlistTagsGoToTheRowsOfThisLoad();
    void cueSheetGivesDiscAndTrackTexts();
    void openSaveAndNew();
    void closeQuestions_data();
    void closeQuestions();
    void jobHoldsWindowAndCommands_data();
    void jobHoldsWindowAndCommands();

private:
    std::unique_ptr<sonvell::Tfrm_Main> Start(const QStringList &args = {});
    QString Audio(const QString &name) const { return m_audio.filePath(name); }
    // m_audio is filled once in initTestCase and shared by all tests, whereas m_dir is recreated
    // in init, so the playlists and drives.json written by one test never reach the next.
    QTemporaryDir m_audio;   // fixtures made once
    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated for each test; its messages record what was shown in `shown` and take queued
    // replies from `answers`.
    std::unique_ptr<platform::FakePlatform> m_fake;
    QTimer m_okTimer;   // answers finished adding dialogs with OK
    // The log lines of the last progress dialog the timer closed; its count is compared as the
    // number of errors.
    QStringList m_lastErrors;
    // Consumed from the front by the window's ChoosePlaylist hook; when the queue is empty the
    // hook returns an empty string.
    QStringList m_chosen;   // answers of ChoosePlaylist, in order
    // Counted so a test can show that no command reached the file chooser at all.
    int m_chooseCalls = 0;
};

void TestSonvellWindow::initTestCase()
{
    // A fixed default locale keeps the compared texts the same on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_audio.isValid());
    // a: 1 s, b: 2 s, c: 3 s, mid: 5 s, long: 30 s, each with its tags; n: 2 s without tags.
    const struct {
        const char *name;
        int seconds;
        const char *artist, *title;
    } tones[] = {{"a.wav", 1, "Artist A", "Title A"},  {"b.wav", 2, "Artist B", "Title B"},
                 {"c.wav", 3, "Artist C", "Title C"},  {"n.wav", 2, "", ""},
                 {"long.wav", 30, "Artist L", "Long"}, {"mid.wav", 5, "Artist M", "Mid"}};
    // Each fixture is a stereo 44100 Hz sine tone made by ffmpeg, which must be on the PATH; a
    // failed or slow run (over 60 s) fails the whole case.
    for (const auto &t : tones) {
        QStringList args{
            "-v",  "error", "-y",  "-f",   "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(t.seconds),
            "-ac", "2",     "-ar", "44100"};
        // Without an artist no metadata is written, so n.wav's row shows only its number.
        if (*t.artist)
            args << "-metadata" << QStringLiteral("artist=%1").arg(t.artist) << "-metadata"
                 << QStringLiteral("title=%1").arg(t.title);
        args << Audio(t.name);
        QProcess p;
        p.start("ffmpeg", args);
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    }
    // 2048 bytes of 'x' are no audio, so the engine refuses this file and logs an error.
    Write(Audio("broken.wav"), QByteArray(2048, 'x'));
    // Neither of these two is audio: a text file and a folder whose name ends in .wav, so the
    // adding must skip both.
    Write(Audio("notes.txt"), "x");
    QVERIFY(QDir().mkpath(Audio("folder.wav")));

    // Every 20 ms the timer looks at the active modal widget and acts only on a progress dialog
    // that has finished: it keeps that dialog's log, then clicks its button, so the adding returns
    // without a person.
    m_okTimer.setInterval(20);
    connect(&m_okTimer, &QTimer::timeout, this, [this] {
        auto *p = qobject_cast<Tfrm_Progress *>(QApplication::activeModalWidget());
        if (p && p->Finished()) {
            m_lastErrors = p->LogLines();
            p->btn_Cancel->click();
        }
    });
}

void TestSonvellWindow::init()
{
    // Everything the window reads is reset here: a new fake platform, a new folder that also
    // serves as the program folder, a cleared translation cache and no settings file, so settings
    // start from defaults.
    m_fake = std::make_unique<platform::FakePlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(m_dir->path());
    unit_Translate::ClearCache();
    QFile::remove(SettingsPaths::SettingsFile());
    m_lastErrors.clear();
    m_chosen.clear();
    m_chooseCalls = 0;
    m_okTimer.start();
    Description d;
    Drive drive;
    // Two emulated writers, D and E, with the same CD-R medium, since E is copied from D; the
    // window lists them in that order.
    drive.letter = QLatin1Char('D');
    drive.product = QStringLiteral("First Writer");
    drive.medium.type = mtcCD_R;
    Drive e = drive;
    e.letter = QLatin1Char('E');
    e.product = QStringLiteral("Second Writer");
    d.drives << drive << e;
    tessamond::Status error;
    QVERIFY2(useDescription(m_dir->filePath("drives.json"), d, error), qPrintable(error.text));
}

void TestSonvellWindow::cleanup()
{
    // The timer stops between tests, and the fake platform is dropped only after the folder
    // override and the variable are cleared.
    m_okTimer.stop();
    unit_Translate::SetProgramFolderOverride({});
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

std::unique_ptr<sonvell::Tfrm_Main> TestSonvellWindow::Start(const QStringList &args)
{
    // AutoStart is turned off and the playlist chooser is replaced before StartUp runs; the window
    // is shown first so that a failed start-up can be seen hiding it again.
    auto w = std::make_unique<sonvell::Tfrm_Main>(sonvell::ParseCommandLine(args));
    w->AutoStart = false;
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->ChoosePlaylist = [this](bool) {
        ++m_chooseCalls;
        return m_chosen.isEmpty() ? QString() : m_chosen.takeFirst();
    };
    w->show();
    w->StartUp();
    return w;
}

// The first drive is index 0 in the combo and device 1 in the engine, as commandLineRoad checks
// for both drives.
void TestSonvellWindow::startsEmpty()
{
    auto w = Start();
    QVERIFY(w->str_InitMessage().isEmpty());
    QCOMPARE(w->windowTitle(), QStringLiteral("Sonvell - Quellmore"));
    QVERIFY(w->pnl_Note->isVisible());
    QCOMPARE(w->lbl_Note->text(), QStringLiteral("Click here to add tracks"));
    QCOMPARE(w->cb_Disc->currentText(), QStringLiteral("CD 80 min"));
    QCOMPARE(w->cb_Disc->count(), 3);
    QCOMPARE(w->lbl_Free->text(), QStringLiteral("80 min available"));
    QCOMPARE(w->lbl_Total->text(), QStringLiteral("Total time: 00:00 (Tracks: 0) "));
    QCOMPARE(w->prg_Data->Position(), 0);
    QCOMPARE(w->cb_Drive()->count(), 2);
    QCOMPARE(w->sdk_Burner().ProjectType(), ptAudio);
    QCOMPARE(w->sdk_Burner().BurnDevice(), 1);
    for (QObject *o : std::initializer_list<QObject *>{w->btn_Up, w->btn_Down, w->btn_Remove, w->Remove1, w->TrackUp1})
        QVERIFY2(!o->property("enabled").toBool(), qPrintable(o->objectName()));
    // Play waits for a selection; the burn, the options, CD-Text (the disc's), adding and the
    // drive tools are there at once.
    QVERIFY(!w->Play1->isEnabled());
    for (QObject *o : std::initializer_list<QObject *>{w->Burn1, w->btn_Burn, w->Options1, w->CDText1, w->btn_Edit, w->AddTracks2,
                                                       w->btn_Add, w->Fennaway1, w->Calderane1})
        QVERIFY2(o->property("enabled").toBool(), qPrintable(o->objectName()));
    QVERIFY(w->New1->isEnabled() && w->Open1->isEnabled() && w->Save1->isEnabled() && w->Paste1->isEnabled());
    // A close with an empty list asks nothing and writes the settings read back below into the
    // file that init removed.
    QVERIFY(w->close());
    const IniFile ini(SettingsPaths::SettingsFile());
    QCOMPARE(ini.ReadInteger("Sonvell", "Column1", 0), 280);
    QCOMPARE(ini.ReadInteger("Quellmore", "Device", -9), 0);
    QCOMPARE(ini.ReadString("Quellmore", "DiscColor", {}), QStringLiteral("$00BAA601"));
}

void TestSonvellWindow::commandLineRoad_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("warnings");
    // Settings name device 1 (E), so "e" and an unknown "Z" both end on E, while "D" wins over the
    // setting; the EXTINF tag "Band - Song" replaces b.wav's own tags, whereas a.wav, without one,
    // keeps its own.
    QTest::newRow("playlist and a lower-case drive")
        << QStringList{"@/list.m3u", "e"} << "E"
        << QStringList{"b.wav|01. Band - Song|00:02", "a.wav|02. Artist A - Title A|00:01"} << 0;
    QTest::newRow("CUE sheet, drive not in the list")
        << QStringList{"@/album.cue", "Z"} << "E" << QStringList{"c.wav|01. Artist C - Cue Title|00:03"} << 0;
    // A missing playlist gives one warning but no rows, and the drive argument is still applied.
    QTest::newRow("missing playlist: the drive still applies") << QStringList{"@/gone.m3u", "D"} << "D" << QStringList{} << 1;
    // An empty drive argument keeps the stored E; "-b" comes back upper-cased in ParamBurn, and
    // the burn it starts is awaited before the close.
    QTest::newRow("unattended, burn switch kept")
        << QStringList{"@/list.m3u", "", "-b", "-x"} << "E"
        << QStringList{"b.wav|01. Band - Song|00:02", "a.wav|02. Artist A - Title A|00:01"} << 0;
}

void TestSonvellWindow::commandLineRoad()
{
    QFETCH(QStringList, args);
    // '@' stands for this test's folder, where the playlists are written before Start reads them.
    for (QString &a : args)
        a.replace('@', m_dir->path());
    Write(m_dir->filePath("list.m3u"),
          ("#EXTM3U\n#EXTINF:2,Band - Song\n" + Audio("b.wav") + "\n" + Audio("a.wav") + "\n").toUtf8());
    Write(m_dir->filePath("album.cue"),
          ("TITLE \"Album\"\nFILE \"" + Audio("c.wav") + "\" WAVE\nTRACK 01 AUDIO\nTITLE \"Cue Title\"\n").toUtf8());
    {
        // The block ends before Start so the file is written and closed before the window reads
        // it.
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteInteger("Quellmore", "Device", 1);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Start(args);
    QTEST(w->cb_Drive()->currentText().left(1), "drive");
    QCOMPARE(w->sdk_Burner().BurnDevice(), w->cb_Drive()->currentIndex() + 1);
    QTEST(Rows(*w), "rows");
    QTEST(int(m_fake->messages->shown.size()), "warnings");
    // args.value(2) is empty for the shorter argument lists, so those rows expect an empty
    // ParamBurn.
    QCOMPARE(w->ParamBurn, args.value(2).toUpper());
    // A burn the command line started holds the window until it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!w->JobBusy(), 60000);
    // With Confirm off the close asks no question about the unsaved list.
    w->Burn.Confirm = false;
    QVERIFY(w->close());
}

void TestSonvellWindow::failedStartCloses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("adviceWindows");
    QTest::newRow("the advice window") << QStringList{} << 1;
    // Nobody would close the advice window of an unattended run: its text goes to standard error.
    QTest::newRow("unattended: no advice window") << QStringList{"D", "-B", "-X"} << 0;
}

void TestSonvellWindow::failedStartCloses()
{
    QFETCH(QStringList, args);
    Description d;
    // The description holds only the activation error and no drives, so the engine fails to start.
    d.activationError = QStringLiteral("The engine refused to start.");
    tessamond::Status error;
    QVERIFY(useDescription(m_dir->filePath("drives.json"), d, error));
    int adviceWindows = 0;
    QTimer closer;
    // Each advice window (Tfrm_InitFix) is counted and closed as soon as it becomes the active
    // modal widget; without the timer the first row would block.
    connect(&closer, &QTimer::timeout, [&adviceWindows] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->inherits("Tfrm_InitFix")) {
            ++adviceWindows;
            modal->close();
        }
    });
    closer.start(20);
    // The playlist is never written in this test's folder, and no rows are loaded either way; the
    // start fails with exit status 1 and a hidden window.
    auto w = Start(QStringList{m_dir->filePath("list.m3u")} + args);
    QVERIFY(!w->str_InitMessage().isEmpty());
    QVERIFY(!w->isVisible());
    QCOMPARE(w->Tracks.Count(), 0);
    QCOMPARE(w->ExitStatus(), 1);
    QTEST(adviceWindows, "adviceWindows");
}

void TestSonvellWindow::trackCommands()
{
    auto w = Start();
    // The drop keeps its order; the total is 3 + 1 + 2 + 2 = 8 s.
    w->drop_ListDrop({Audio("c.wav"), Audio("a.wav"), Audio("n.wav"), Audio("b.wav")});
    QCOMPARE(Rows(*w), (QStringList{"c.wav|01. Artist C - Title C|00:03", "a.wav|02. Artist A - Title A|00:01", "n.wav|03|00:02",
                                    "b.wav|04. Artist B - Title B|00:02"}));
    QCOMPARE(w->lbl_Total->text(), QStringLiteral("Total time: 00:08 (Tracks: 4) "));
    QVERIFY(!w->pnl_Note->isVisible());

    // Selection: the summary, and the move commands that the position allows.
    w->SelectRows({0, 2});
    // Rows 0 and 2 are c (3 s) and n (2 s): 00:05.
    QCOMPARE(w->lbl_Current->text(), QStringLiteral("Selected: 2 tracks, 00:05 "));
    QVERIFY(!w->btn_Up->isEnabled() && !w->TrackUp1->isEnabled());
    QVERIFY(w->btn_Down->isEnabled() && w->TrackDown1->isEnabled() && w->Remove1->isEnabled());
    // The handler itself refuses what the button does not offer.
    w->btn_UpClick();
    QCOMPARE(w->Tracks.Row(0).FileName, QStringLiteral("c.wav"));
    // Each selected row moves down one: c,a,n,b becomes a,c,b,n, and the selection follows to rows
    // 1 and 3.
    w->TrackDown1->trigger();
    QCOMPARE(w->Tracks.Row(1).FileName, QStringLiteral("c.wav"));
    QCOMPARE(w->Tracks.Row(3).FileName, QStringLiteral("n.wav"));
    QCOMPARE(w->SelectedRows(), (QList<int>{1, 3}));
    QVERIFY(w->btn_Up->isEnabled() && !w->btn_Down->isEnabled());
    // Row 3 is the last row, so the direct call again changes nothing; the track numbers are
    // renumbered after a move, making c "02".
    w->btn_DownClick();
    QCOMPARE(w->Tracks.Row(3).FileName, QStringLiteral("n.wav"));
    QCOMPARE(w->Tracks.TrackText(1), QStringLiteral("02. Artist C - Title C"));

    // Sorting by a header click: the numbers follow the new order.
    w->lw_Files->header()->sectionClicked(sonvell::TrackListModel::ColLength);
    QCOMPARE(w->Tracks.Row(0).FileName, QStringLiteral("a.wav"));
    QCOMPARE(w->Tracks.TrackText(0), QStringLiteral("01. Artist A - Title A"));
    QCOMPARE(w->Tracks.Row(3).FileName, QStringLiteral("c.wav"));

    // Copy, properties, remove.
    w->Copytracklisttoclipboard1->trigger();
    // The copied list holds only the number and the file name, even for tagged rows, and each line
    // ends in a newline.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("01. a.wav\n02. b.wav\n03. n.wav\n04. c.wav\n"));
    QString shown;
    // The hook records the path instead of opening a properties dialog; it receives the full
    // source path, not the shown name.
    w->ShowFileProperties = [&](const QString &path) { shown = path; };
    w->SelectRows({3});
    w->Properties1->trigger();
    QCOMPARE(shown, Audio("c.wav"));
    w->SelectRows({0, 3});
    // The Delete key only reaches the list in an active window; it removes a and c, leaves 2 + 2 =
    // 4 s, clears the selection and its summary, and disables remove.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->lw_Files, Qt::Key_Delete);
    QCOMPARE(w->Tracks.Count(), 2);
    QCOMPARE(w->lbl_Total->text(), QStringLiteral("Total time: 00:04 (Tracks: 2) "));
    QVERIFY(w->SelectedRows().isEmpty());
    QVERIFY(w->lbl_Current->text().isEmpty());
    QVERIFY(!w->btn_Remove->isEnabled() && !w->Remove1->isEnabled());

    // Rows dragged inside the list move before the row under the pointer.
    w->SelectRows({1});
    const QRect first = w->lw_Files->visualRect(w->Tracks.index(0, 0));
    std::unique_ptr<QMimeData> mime(w->Tracks.mimeData({w->Tracks.index(1, 0)}));
    QVERIFY(DropOn(w->lw_Files->viewport(), first.center(), mime.get()));
    QCOMPARE(w->Tracks.Row(0).FileName, QStringLiteral("n.wav"));
    QCOMPARE(w->SelectedRows(), (QList<int>{0}));
    w->Burn.Confirm = false;
    QVERIFY(w->close());
}

void TestSonvellWindow::dropAndPaste_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("errors");
    // The folder, the text file and the missing file are skipped without an error line, so only
    // the two audio files remain.
    QTest::newRow("files, a folder and other files")
        << QStringList{"a.wav", "folder.wav", "notes.txt", "gone.wav", "b.wav"} << false << QStringList{"a.wav", "b.wav"} << 0;
    // The refused file leaves one log line, which is kept when the timer presses OK.
    QTest::newRow("a refused file waits for OK") << QStringList{"broken.wav", "c.wav"} << false << QStringList{"c.wav"} << 1;
    QTest::newRow("one playlist") << QStringList{"@/list.m3u"} << false << QStringList{"c.wav", "a.wav"} << 0;
    QTest::newRow("one M3U8 playlist") << QStringList{"@/list.m3u8"} << false << QStringList{"b.wav"} << 0;
    // Two playlists together are read as neither playlist nor audio, so nothing is added.
    QTest::newRow("two playlists are no audio files") << QStringList{"@/list.m3u", "@/list.m3u8"} << false << QStringList{} << 0;
    // Only the sheet's own entry, b.wav, is added; a.wav after the sheet is ignored.
    QTest::newRow("a CUE sheet first: the rest is left")
        << QStringList{"@/album.cue", "a.wav"} << false << QStringList{"b.wav"} << 0;
    QTest::newRow("pasted files") << QStringList{"n.wav", "a.wav"} << true << QStringList{"n.wav", "a.wav"} << 0;
    QTest::newRow("a pasted playlist") << QStringList{"@/list.m3u"} << true << QStringList{"c.wav", "a.wav"} << 0;
    // Pasted, a playlist first is read whatever follows it; dropped, it is one file among others.
    QTest::newRow("a pasted playlist and a file")
        << QStringList{"@/list.m3u", "b.wav"} << true << QStringList{"c.wav", "a.wav"} << 0;
    QTest::newRow("a dropped playlist and a file") << QStringList{"@/list.m3u", "b.wav"} << false << QStringList{"b.wav"} << 0;
}

void TestSonvellWindow::dropAndPaste()
{
    QFETCH(QStringList, files);
    QFETCH(bool, paste);
    for (QString &f : files)
        f = f.startsWith('@') ? m_dir->path() + f.mid(1) : Audio(f);
    // The .m3u has no header, the .m3u8 has one, and the sheet names b.wav by its full path.
    Write(m_dir->filePath("list.m3u"), (Audio("c.wav") + "\n" + Audio("a.wav") + "\n").toUtf8());
    Write(m_dir->filePath("list.m3u8"), "#EXTM3U\n" + Audio("b.wav").toUtf8() + "\n");
    Write(m_dir->filePath("album.cue"), "FILE \"" + Audio("b.wav").toUtf8() + "\" WAVE\n");
    auto w = Start();
    if (paste) {
        // The clipboard owns the data from here on.
        QApplication::clipboard()->setMimeData(FileList(files));
        w->Paste1->trigger();
    } else {
        // Dropped from a file manager on the list.
        std::unique_ptr<QMimeData> mime(FileList(files));
        QVERIFY(DropOn(w->lw_Files->viewport(), w->lw_Files->viewport()->rect().center(), mime.get()));
        QTest::qWait(200);   // the adding starts once the drag has ended
    }
    QStringList names;
    for (const sonvell::TrackRow &r : w->Tracks.Rows())
        names << r.FileName;
    QTEST(names, "names");
    QTEST(int(m_lastErrors.size()), "errors");
    w->Burn.Confirm = false;
    QVERIFY(w->close());
}

// A list of more than 99 tracks is refused as soon as the count is known: nothing is read.
void TestSonvellWindow::moreThan99TracksAreRefusedAtOnce()
{
    auto w = Start();
    // The 97 rows are appended straight to the model, so nothing is read from disk for them.
    for (int i = 0; i < 97; ++i)
        w->Tracks.Append(RowOf(Audio("a.wav"), 1));
    int dialogs = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout,
            [&] { dialogs += qobject_cast<Tfrm_Progress *>(QApplication::activeModalWidget()) ? 1 : 0; });
    watch.start(1);
    // notes.txt is no audio, so this makes 3 tracks: 97 + 3 = 100 exceeds 99, and the whole drop
    // is refused with one message before any file is read.
    w->drop_ListDrop({Audio("a.wav"), Audio("notes.txt"), Audio("b.wav"), Audio("c.wav")});
    QCOMPARE(w->Tracks.Count(), 97);
    QCOMPARE(dialogs, 0);
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY2(m_fake->messages->shown.value(0).text.startsWith(
                 "An audio CD holds at most 99 tracks: the list holds 97, and 3 more would make 100."),
             qPrintable(m_fake->messages->shown.value(0).text));
    // Two more make 99: they are added (the text file is no track).
    w->drop_ListDrop({Audio("a.wav"), Audio("notes.txt"), Audio("b.wav")});
    QCOMPARE(w->Tracks.Count(), 99);
    QCOMPARE(m_fake->messages->shown.size(), 1);
    w->Burn.Confirm = false;
    QVERIFY(w->close());
}

// The wheel and the free time tell whether the tracks fit as the disc takes them: with the two
// seconds before track 1, 79:58 of tracks fill a CD of 80 minutes.
void TestSonvellWindow::meterCountsWhatTheDiscTakes()
{
    auto w = Start();
    // 4797 s plus the 2 s before track 1 is 4799 of the 4800 s on an 80 minute disc: still
    // fitting, the wheel stands at 99.
    w->Tracks.Append(RowOf(Audio("long.wav"), 4797, 4797 * 75));
    w->UpdateCapacityMeter();
    QCOMPARE(w->lbl_Total->text(), QStringLiteral("Total time: 79:57 (Tracks: 1) "));
    QCOMPARE(w->lbl_Free->text(), QStringLiteral("0 min available"));
    QCOMPARE(w->prg_Data->Position(), 99);
    // 4798 s plus the 2 s uses all 4800 s: the label turns to "required" and the wheel reaches
    // 100.
    w->Tracks.SetRow(0, RowOf(Audio("long.wav"), 4798, 4798 * 75));
    w->UpdateCapacityMeter();
    QCOMPARE(w->lbl_Free->text(), QStringLiteral("0 min required"));
    QCOMPARE(w->prg_Data->Position(), 100);
    w->Burn.Confirm = false;
    QVERIFY(w->close());
}

void TestSonvellWindow::playlistTagsGoToTheRowsOfThisLoad()
{
    auto w = Start();
    w->drop_ListDrop({Audio("a.wav"), Audio("b.wav")});
    // The playlist names b again, a missing file, a refused one, then c and n; its tags belong to
    // its own entries.
    Write(m_dir->filePath("tags.m3u"), ("#EXTM3U\n#EXTINF:2,List B - Second B\n" + Audio("b.wav") + "\n"
                                        + "#EXTINF:1,Gone - Gone\nmissing.wav\n#EXTINF:1,Broken - Broken\n" + Audio("broken.wav")
                                        + "\n#EXTINF:3,List C - Third\n" + Audio("c.wav") + "\n" + Audio("n.wav") + "\n")
                                           .toUtf8());
    // Rows of this load are appended after a and b; the b.wav already in the list keeps its file
    // tags, while the new b row takes the list's "List B - Second B".
    QVERIFY(w->LoadPlayList(m_dir->filePath("tags.m3u")));
    QCOMPARE(Rows(*w), (QStringList{"a.wav|01. Artist A - Title A|00:01", "b.wav|02. Artist B - Title B|00:02",
                                    "b.wav|03. List B - Second B|00:02", "c.wav|04. List C - Third|00:03", "n.wav|05|00:02"}));
    // The missing and refused entries each leave one line, in playlist order, and their EXTINF
    // tags are not passed to c, while n, which has no EXTINF line, stays "05".
    QCOMPARE(m_lastErrors.size(), 2);
    QVERIFY(m_lastErrors[0].contains("missing.wav (file not found)"));
    QVERIFY(m_lastErrors[1].contains("Cannot add track " + Audio("broken.wav")));

    // PLS titles: by entry, past the missing ones.
    Write(m_dir->filePath("titles.pls"), ("[playlist]\nNumberOfEntries=3\nFile1=gone.wav\nTitle1=Lost\nFile2=" + Audio("c.wav")
                                          + "\nTitle2=PLS Title\nFile3=" + Audio("n.wav") + "\nVersion=2\n")
                                             .toUtf8());
    // Titles go by entry number: Title1 belongs to the missing gone.wav, so c gets Title2 with its
    // file's artist, and n gets none.
    QVERIFY(w->LoadPlayList(m_dir->filePath("titles.pls")));
    // mid(5) skips the five rows of the earlier loads; row 0 keeps its own title, so earlier rows
    // are untouched.
    QCOMPARE(Rows(*w).mid(5), (QStringList{"c.wav|06. Artist C - PLS Title|00:03", "n.wav|07|00:02"}));
    QCOMPARE(w->Tracks.Row(0).Title, QStringLiteral("Title A"));
    w->Burn.Confirm = false;
    QVERIFY(w->close());
}

void TestSonvellWindow::cueSheetGivesDiscAndTrackTexts()
{
    auto w = Start();
    w->drop_ListDrop({Audio("n.wav")});
    Write(m_dir->filePath("album.cue"), "PERFORMER \"The Band\"\nTITLE \"The Album\"\nFILE \"a.wav\" WAVE\n"
                                        "  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    PERFORMER \"Singer\"\n"
                                        "FILE \"c.wav\" WAVE\n  TRACK 02 AUDIO\n    TITLE \"Closing\"\n");
    // The sheet names its files without a folder, so copies sit beside it in the test folder for
    // the relative names to resolve.
    QFile::copy(Audio("a.wav"), m_dir->filePath("a.wav"));
    QFile::copy(Audio("c.wav"), m_dir->filePath("c.wav"));
    w->drop_ListDrop({m_dir->filePath("album.cue")});
    // The sheet's rows follow n; a track PERFORMER ("Singer") replaces the file's artist, while
    // track 2, which has none, keeps its file's "Artist C" rather than the disc's performer.
    QCOMPARE(Rows(*w), (QStringList{"n.wav|01|00:02", "a.wav|02. Singer - Opening|00:01", "c.wav|03. Artist C - Closing|00:03"}));
    // The disc-level PERFORMER and TITLE go to the disc's CD-Text fields.
    QCOMPARE(w->str_Performer, QStringLiteral("The Band"));
    QCOMPARE(w->str_Title, QStringLiteral("The Album"));
    w->Burn.Confirm = false;
    QVERIFY(w->close());
}

void TestSonvellWindow::openSaveAndNew()
{
    auto w = Start();
    w->drop_ListDrop({Audio("a.wav"), Audio("n.wav")});
    const QString saved = m_dir->filePath("saved.pls");
    m_chosen << saved;
    // The saved PLS holds the tag title, not the artist, and the length in whole seconds; n, which
    // has no tags, gets an empty title.
    w->Save1->trigger();
    QCOMPARE(ReadAll(saved), ("[playlist]\nNumberOfEntries=2\nFile1=" + Audio("a.wav")
                              + "\nTitle1=Title A\nLength1=1\n"
                                "File2="
                              + Audio("n.wav") + "\nTitle2=\nLength2=2\n")
                                 .toUtf8());
    // New asks whatever Confirm says; Cancel keeps the list.
    w->Burn.Confirm = false;
    // One question for each New: Cancel keeps both rows, and No empties the list and shows the
    // note again.
    m_fake->messages->answers << QMessageBox::Cancel;
    w->New1->trigger();
    QCOMPARE(w->Tracks.Count(), 2);
    QCOMPARE(m_fake->messages->shown.size(), 1);
    m_fake->messages->answers << QMessageBox::No;
    w->New1->trigger();
    QCOMPARE(w->Tracks.Count(), 0);
    QVERIFY(w->pnl_Note->isVisible());

    // Open replaces the list; a saved M3U opens to the same rows and saves to the same bytes.
    w->drop_ListDrop({Audio("c.wav")});
    m_chosen << saved;
    // Open replaces c.wav with the saved list instead of appending to it.
    w->Open1->trigger();
    QCOMPARE(Rows(*w), (QStringList{"a.wav|01. Artist A - Title A|00:01", "n.wav|02|00:02"}));
    const QString m3u = m_dir->filePath("saved.m3u");
    m_chosen << m3u;
    // An M3U writes "artist - title" for each entry, " - " for n; reading it back leaves n
    // untagged, so opening and saving again gives the same bytes.
    QVERIFY(w->SavePlaylist1Click());
    const QByteArray first = ReadAll(m3u);
    QCOMPARE(first,
             ("#EXTM3U\n#EXTINF:1,Artist A - Title A\n" + Audio("a.wav") + "\n#EXTINF:2, - \n" + Audio("n.wav") + "\n").toUtf8());
    m_chosen << m3u;
    w->OpenPlaylist1Click();
    QCOMPARE(Rows(*w), (QStringList{"a.wav|01. Artist A - Title A|00:01", "n.wav|02|00:02"}));
    m_chosen << m3u;
    QVERIFY(w->SavePlaylist1Click());
    QCOMPARE(ReadAll(m3u), first);

    // A save that fails says why and reports the failure.
    m_chosen << m_dir->filePath("no/such/folder/x.pls");
    const qsizetype before = m_fake->messages->shown.size();
    QVERIFY(!w->SavePlaylist1Click());
    QCOMPARE(m_fake->messages->shown.size(), before + 1);
    QVERIFY(m_fake->messages->shown.last().text.contains("x.pls"));
    QVERIFY(w->close());
}

void TestSonvellWindow::closeQuestions_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("exitSwitch");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QList<int>>("answers");   // QMessageBox buttons, then the save path ("" fails)
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("questions");
    const QList<int> no{QMessageBox::No}, cancel{QMessageBox::Cancel}, yes{QMessageBox::Yes};
    QTest::newRow("Confirm on, No") << true << "" << true << no << true << 1;
    QTest::newRow("Confirm on, Cancel keeps the window") << true << "" << true << cancel << false << 1;
    // Yes leads to a save at a path in a missing folder; its failure is a second message and keeps
    // the window.
    QTest::newRow("Confirm on, Yes and a failing save keeps the window") << true << "" << true << yes << false << 2;
    QTest::newRow("Confirm off: no question") << false << "" << true << QList<int>{} << true << 0;
    // The exit switch skips the question even with Confirm on.
    QTest::newRow("-X: no question") << true << "-X" << true << QList<int>{} << true << 0;
    QTest::newRow("empty list: no question") << true << "" << false << QList<int>{} << true << 0;
}

void TestSonvellWindow::closeQuestions()
{
    QFETCH(bool, confirm);
    QFETCH(QString, exitSwitch);
    QFETCH(bool, rows);
    QFETCH(QList<int>, answers);
    // The arguments are playlist, drive, burn switch and exit switch; the playlist is missing, so
    // its warning is cleared before counting.
    auto w = Start({m_dir->filePath("none.m3u"), "", "", exitSwitch});
    m_fake->messages->shown.clear();
    if (rows)
        w->drop_ListDrop({Audio("a.wav")});
    w->Burn.Confirm = confirm;
    for (int a : answers)
        m_fake->messages->answers << QMessageBox::StandardButton(a);
    m_chosen << m_dir->filePath("no/folder/list.pls");   // the save fails
    QTEST(w->close(), "closed");
    QTEST(int(m_fake->messages->shown.size()), "questions");
    QFETCH(bool, closed);
    // The settings file was removed in init and is written only by a close that went through, so
    // this key shows whether the window really closed.
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ValueExists("Sonvell", "Maximized"), closed);
    if (!closed) {
        // After a close that was kept, No lets the window close so the next row starts clean.
        m_fake->messages->answers << QMessageBox::No;
        QVERIFY(w->close());
    }
}

void TestSonvellWindow::jobHoldsWindowAndCommands_data()
{
    QTest::addColumn<bool>("handOver");   // the hand-over to the engine rather than the burn
    QTest::newRow("burn") << false;
    QTest::newRow("hand-over to the engine") << true;
}

void TestSonvellWindow::jobHoldsWindowAndCommands()
{
    QFETCH(bool, handOver);
    if (!handOver) {   // a burn in real time at 4x: long enough to look at the window
        Description d;
        tessamond::Status error;
        QVERIFY(readDescription(m_dir->filePath("drives.json"), d, error));
        // This restarts from the description written in init and changes only the pace and the
        // first drive's speeds.
        d.pace = 1;
        d.drives[0].writeSpeeds = {600};
        QVERIFY(useDescription(m_dir->filePath("drives.json"), d, error));
    }
    auto w = Start();
    // The hand-over waits at its first track until the window has been looked at.
    QSemaphore gate;
    // The window builds its engine through this hook; only the hand-over row gets the gate, so the
    // burn row never waits.
    w->MakeAudioEngine = [&](TFoxBurnerSDK &sdk) { return std::make_unique<GatedEngine>(sdk, handOver ? &gate : nullptr); };
    w->drop_ListDrop({Audio("long.wav"), Audio("mid.wav")});
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->lw_Files->setFocus();
    // Keys work while no job runs.
    w->SelectRows({0});
    // Ctrl+Down moves the selected long.wav below mid.wav, and Ctrl+Up moves it back.
    QTest::keyClick(w->lw_Files, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(w->Tracks.Row(1).FileName, QStringLiteral("long.wav"));
    QTest::keyClick(w->lw_Files, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(w->Tracks.Row(0).FileName, QStringLiteral("long.wav"));

    // The burn starts: the process panel in place of the list.
    w->Burn.Eject = false;
    w->Burn1->trigger();
    if (handOver)
        QTRY_COMPARE(w->Job().State(), burn::JobState::Preparing);
    else
        QTRY_VERIFY_WITH_TIMEOUT(w->pnl_Process->mem_MainLog->toPlainText().contains("Burn process started"), 60000);
    QVERIFY(w->pnl_Process->isVisible() && !w->pnl_Project->isVisible());
    QVERIFY(w->pnl_Process->btn_Cancel->isEnabled());
    w->pnl_Process->btn_Cancel->setFocus();
    // Every action without a submenu must be disabled while the job runs.
    for (QAction *a : w->findChildren<QAction *>())
        if (!a->menu())
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // No key reaches a command: not the adding, which clears the engine's project.
    QApplication::clipboard()->setMimeData(FileList({Audio("c.wav")}));
    w->SelectRows({1});
    for (const QKeyCombination key :
         {QKeyCombination(Qt::CTRL, Qt::Key_V), QKeyCombination(Qt::CTRL, Qt::Key_N), QKeyCombination(Qt::CTRL, Qt::Key_O),
          QKeyCombination(Qt::CTRL, Qt::Key_S), QKeyCombination(Qt::CTRL, Qt::Key_Up), QKeyCombination(Qt::CTRL, Qt::Key_A),
          QKeyCombination(Qt::Key_Delete)})
        QTest::keyClick(w->pnl_Process->btn_Cancel, key.key(), key.keyboardModifiers());
    // The count, the order and the selection of row 1 all stay as they were, so neither Ctrl+A nor
    // Ctrl+Up had any effect, and the chooser and the message boxes were never used.
    QCOMPARE(w->Tracks.Count(), 2);
    QCOMPARE(w->Tracks.Row(1).FileName, QStringLiteral("mid.wav"));
    QCOMPARE(w->SelectedRows(), (QList<int>{1}));
    QCOMPARE(m_chooseCalls, 0);
    QVERIFY(m_fake->messages->shown.isEmpty());
    // Nor a drop or a call from elsewhere.
    w->drop_ListDrop({Audio("c.wav")});
    // A direct call is refused with a single -1 instead of row indexes.
    QCOMPARE(w->AddTracks(sonvell::ItemsForPaths({Audio("c.wav")})), QVector<int>{-1});
    QCOMPARE(w->Tracks.Count(), 2);

    // Closing runs Cancel and its question; the window stays, also after Cancel was confirmed,
    // until the job ends.
    m_fake->messages->answers << QMessageBox::No;
    // The close first asks the Cancel question; with No the job runs on and Cancel stays enabled.
    QVERIFY(!w->close());
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY(m_fake->messages->shown.first().text.startsWith("If you stop this disc burn now"));
    QVERIFY(w->pnl_Process->btn_Cancel->isEnabled());
    m_fake->messages->answers << QMessageBox::Yes;
    // Yes confirms the cancel and disables its button, but the window still stays while the job
    // runs, and a further close asks nothing more.
    QVERIFY(!w->close());
    QVERIFY(!w->pnl_Process->btn_Cancel->isEnabled());
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QCOMPARE(m_fake->messages->shown.size(), 2);

    // The job ends cancelled: nothing goes on the disc after a Cancel of the hand-over.
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!w->JobBusy(), 60000);
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains(handOver ? "] Operation cancelled by user" : "] Cancelling"), qPrintable(log));
    QCOMPARE(log.contains("Burn process started"), !handOver);
    QVERIFY(w->pnl_Process->btn_Advance->isVisible());
    // A cancelled job leaves exit status 1.
    QCOMPARE(w->ExitStatus(), 1);

    // Advance: the commands come back and the window closes.
    w->pnl_Process->btn_Advance->click();
    QVERIFY(w->pnl_Project->isVisible() && !w->pnl_Process->isVisible());
    QVERIFY(w->pnl_Process->mem_MainLog->toPlainText().isEmpty());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->lw_Files->setFocus();
    QVERIFY(w->Paste1->isEnabled() && w->New1->isEnabled() && w->Remove1->isEnabled() && w->Burn1->isEnabled());
    QTest::keyClick(w->lw_Files, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w->Tracks.Count(), 3);
    // The list is not empty and Confirm was left on, so the close asks once and No lets it close.
    m_fake->messages->answers << QMessageBox::No;
    QVERIFY(w->close());
}

// QTEST_MAIN creates the QApplication that the widgets, the clipboard and the events need.
QTEST_MAIN(TestSonvellWindow)
#include "tst_sonvell_window.moc"
