// Sonvell's dialogs in its window, with the engine library on emulated drives: the CD-Text editor
// (every field of a track and of the disc, the limits, Cancel, and what the engine makes of the
// texts with and without Unicode), the options dialog (Default, Cancel, the pause of every track,
// the engine options, the copies), the add-files dialog's file types, the preview and the Erase
// command.
#include "SonvellTestFiles.h"
#include "audiocompiler/unit_CDText.h"
#include "audiocompiler/unit_Main.h"
#include "audiocompiler/unit_Options.h"
#include "audiocompiler/unit_Progress.h"
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/mainwindow/ProcessPanel.h"
#include "common/mainwindow/unit_Add.h"
#include "common/unit_Translate.h"
#include "engine/audio/AudioProject.h"
#include "engine/audio/CdText.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/Fakes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace tessamond::devices::emu;
using sonvell::CdTextEntry;

namespace {

// Notes what the window asks of the preview.
class RecordingPreview : public sonvell::IPreview {
public:
    // Logs only the file name after "play ", so the preview test can compare the log against fixed
    // strings however long the temporary path is.
    void Play(const QString &path) override
    {
        calls << "play " + QFileInfo(path).fileName();
        playing = true;
    }
    // Logs "stop" and clears the flag that Playing() reports back to the window.
    void Stop() override
    {
        calls << "stop";
        playing = false;
    }
    bool Playing() const override { return playing; }
    // Every request in the order it arrived; tests compare the whole list or only its last
    // entries.
    QStringList calls;
    bool playing = false;
};

// Runs `act` on the next modal dialog of type D once it is shown.
template <typename D>
void WhenShown(const std::function<void(D *)> &act)
{
    // Callers must set this up before the click that opens the dialog, because exec() blocks; the
    // timer then fires inside the dialog's own event loop every 20 ms.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // While no modal widget is active, or it is of another type, qobject_cast yields null and
        // polling goes on; the timer is stopped before act runs, so act runs once.
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

// The seven fields of the track page, and of the disc page.
QList<QLineEdit *> TrackEdits(Tfrm_CDText *d)
{
    // Same order as EntryTexts: ISRC sits last, where the entry keeps Code, so lists can be
    // compared index by index.
    return {d->txt_Title, d->txt_performer, d->txt_Songwriter, d->txt_Composer, d->txt_Arranger, d->txt_Message, d->txt_ISRC};
}
QList<QLineEdit *> DiscEdits(Tfrm_CDText *d)
{
    // Same order as the track page, with the MCN in the place of the track's ISRC.
    return {d->txt_DiscTitle,    d->txt_DiscPerformer, d->txt_DiscSongWriter,
            d->txt_DiscComposer, d->txt_DiscArranger,  d->txt_DiscMessage,
            d->txt_MCN};
}
QStringList Texts(const QList<QLineEdit *> &edits)
{
    QStringList out;
    for (const QLineEdit *e : edits)
        out << e->text();
    return out;
}
QStringList EntryTexts(const CdTextEntry &e)
{
    // Code comes last so the list lines up with TrackEdits and DiscEdits.
    return {e.Title, e.Performer, e.Songwriter, e.Composer, e.Arranger, e.Message, e.Code};
}

}   // namespace

// QtTest runs init before each slot and cleanup after it; each *_data slot feeds rows to the slot
// of the same name.
class TestSonvellDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cdTextRoundTrip_data();
    void cdTextRoundTrip();
    void cdTextEdgeCases();
    void options();
    void addDialogFileTypes();
    void preview();
    void eraseCommand_data();
    void eraseCommand();

private:
    std::unique_ptr<sonvell::Tfrm_Main> Start();
    void AddThree(sonvell::Tfrm_Main &w);
    QString Audio(const QString &name) const { return m_audio.filePath(name); }
    // Created once for the whole run: initTestCase fills it with the audio files and a text file
    // that every test reads.
    QTemporaryDir m_audio;
    // Replaced in each init, so every test gets its own drives.json and program folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::FakePlatform> m_fake;
    // Rebuilt by init as one CD-R in drive D; a test may change it before Start writes it out.
    Description m_drives;
    QTimer m_okTimer;   // answers finished adding dialogs with OK
};

void TestSonvellDialogs::initTestCase()
{
    // Fixes the default locale so locale-dependent formatting does not vary with the machine
    // running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Each file is a 5-second 440 Hz stereo sine at 44.1 kHz, with the format taken from the
    // extension; without ffmpeg, or after 60 seconds, initTestCase fails.
    for (const char *name : {"a.wav", "b.wav", "c.wav", "d.flac", "e.mp3"}) {
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=5", "-ac", "2", "-ar", "44100",
                           Audio(name)});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    }
    // The one file that is not audio, which the add dialog must leave out.
    Write(Audio("notes.txt"), "x");
    m_okTimer.setInterval(20);
    // Clicks only when a progress dialog is modal and reports Finished(), so a job still running
    // is left alone and other dialogs are ignored.
    connect(&m_okTimer, &QTimer::timeout, this, [] {
        auto *p = qobject_cast<Tfrm_Progress *>(QApplication::activeModalWidget());
        if (p && p->Finished())
            p->btn_Cancel->click();
    });
}

void TestSonvellDialogs::init()
{
    // A fresh fake platform per test; its message store records the boxes that eraseCommand
    // checks.
    m_fake = std::make_unique<platform::FakePlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
    // Translation lookups go to this test's folder, and ClearCache drops anything an earlier test
    // loaded.
    unit_Translate::SetProgramFolderOverride(m_dir->path());
    unit_Translate::ClearCache();
    // With no settings file each test starts from defaults; options relies on this when it checks
    // that keys are absent.
    QFile::remove(SettingsPaths::SettingsFile());
    m_okTimer.start();
    m_drives = {};
    Drive d;
    d.letter = 'D';
    d.medium.type = mtcCD_R;
    m_drives.drives << d;
}

void TestSonvellDialogs::cleanup()
{
    m_okTimer.stop();
    unit_Translate::SetProgramFolderOverride({});
    // Clears the emulated-drives variable so nothing from this test reaches the next one.
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

std::unique_ptr<sonvell::Tfrm_Main> TestSonvellDialogs::Start()
{
    tessamond::Status error;
    // Writes m_drives to drives.json; a failure aborts the whole run via qFatal instead of failing
    // one test.
    if (!useDescription(m_dir->filePath("drives.json"), m_drives, error))
        qFatal("%s", qPrintable(error.text));
    auto w = std::make_unique<sonvell::Tfrm_Main>();
    w->AutoStart = false;
    // Points the engine library lookup at the build's binary folder.
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    w->Burn.Confirm = false;
    return w;
}

void TestSonvellDialogs::AddThree(sonvell::Tfrm_Main &w)
{
    // Dropped in this order, so a.wav, b.wav and c.wav land in rows 0, 1 and 2.
    w.drop_ListDrop({Audio("a.wav"), Audio("b.wav"), Audio("c.wav")});
    QCOMPARE(w.Tracks.Count(), 3);
}

// ---- the CD-Text editor --------------------------------------------------------------------------

void TestSonvellDialogs::cdTextRoundTrip_data()
{
    // The rows go from plain ASCII, to characters inside ISO 8859-1, to characters beyond it,
    // which drive the '?' replacement and the second block below.
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "Song";
    QTest::newRow("ISO 8859-1") << "Café Überall";
    QTest::newRow("Japanese and a snowman") << "日本の歌 ☃";
}

void TestSonvellDialogs::cdTextRoundTrip()
{
    QFETCH(QString, title);
    auto w = Start();
    AddThree(*w);
    // Row 1 is b.wav, the second track.
    w->SelectRows({1});
    const QStringList track{title, "Performer " + title, "Songwriter", "Composer", "Arranger", "Message", "USABC2400001"};
    const QStringList disc{"Album " + title, "Band",         "Disc Writer",  "Disc Composer",
                           "Disc Arranger",  "Disc Message", "4006381333931"};
    // Fills all seven fields of both pages from the lists, in the order of TrackEdits and
    // DiscEdits, and gives the track a 12-second pause.
    WhenShown<Tfrm_CDText>([&](Tfrm_CDText *d) {
        QCOMPARE(d->PageControl1->currentWidget(), d->tab_Track);
        QCOMPARE(d->txt_Name->text(), QStringLiteral("b.wav"));
        for (int i = 0; i < 7; ++i) {
            TrackEdits(d)[i]->setText(track[i]);
            DiscEdits(d)[i]->setText(disc[i]);
        }
        d->txt_Pause->setValue(12);
        d->btn_OK->click();
    });
    // Captured before the edit: the pause goes from 0 to 12, so the total must grow by exactly 12.
    const qint64 total = w->TotalSeconds;
    w->btn_Edit->click();
    const sonvell::TrackRow row = w->Tracks.Row(1);
    QCOMPARE(EntryTexts(sonvell::TrackText(row)), track);
    QCOMPARE(row.Pause, 12);
    QCOMPARE(w->TotalSeconds, total + 12);
    // The list shows the two-digit track number, then performer, " - " and title, e.g. "02.
    // Performer Song - Song" for the plain row.
    QCOMPARE(w->Tracks.TrackText(1), "02. Performer " + title + " - " + title);
    // The job carries the disc texts separately from the per-track rows, so both are checked.
    const sonvell::AudioBurnJob job = w->JobInput();
    QCOMPARE(EntryTexts(job.disc), disc);
    QCOMPARE(EntryTexts(sonvell::TrackText(job.tracks[1])), track);

    // Opened again, the dialog shows what was stored.
    WhenShown<Tfrm_CDText>([&](Tfrm_CDText *d) {
        // Reopening must show the stored values; Cancel then leaves them untouched.
        QCOMPARE(Texts(TrackEdits(d)), track);
        QCOMPARE(Texts(DiscEdits(d)), disc);
        QCOMPARE(d->txt_Pause->value(), 12);
        d->btn_Cancel->click();
    });
    w->btn_Edit->click();

    // What the engine writes of the texts (engine/audio/CdText): without Unicode one block in
    // ISO 8859-1, where characters it lacks become '?'; with Unicode that block and the texts in
    // MS-JIS too, which holds the Japanese ones.
    using namespace tessamond::audio;
    CdTextData data;
    // Only title and performer are packed; the other five fields stay empty.
    data.disc = cdTextFields({job.disc.Title, job.disc.Performer, {}, {}, {}, {}, {}});
    for (const sonvell::TrackRow &r : job.tracks)
        data.tracks << cdTextFields({r.Title, r.Performer, {}, {}, {}, {}, {}});
    // Expected single-byte text: any character above U+00FF becomes '?', so "Café Überall" stays
    // as it is and the Japanese row turns into question marks except for the space.
    QString latin1 = title;
    for (QChar &c : latin1)
        if (c.unicode() > 0xFF)
            c = QLatin1Char('?');
    for (const bool unicode : {false, true}) {
        const QVector<CdTextBlock> blocks = parseCdText(packCdText(data, unicode).packs);
        QVERIFY(!blocks.isEmpty());
        QCOMPARE(blocks[0].charset, CdTextCharset::Latin1);
        // Field set 2 is the second track, the only one given the title.
        QCOMPARE(blocks[0].data.fieldsOf(2)[ctTitle], latin1);
        if (!unicode) {
            QCOMPARE(blocks.size(), 1);
            continue;
        }
        // A second block is expected only when the title has characters outside ISO 8859-1; for
        // the other rows the count is not checked with Unicode on.
        if (latin1 != title) {
            QCOMPARE(blocks.size(), 2);
            QCOMPARE(blocks[1].charset, CdTextCharset::MsJis);
            // Only the Japanese prefix is compared, and on failure the message shows the text
            // actually found.
            QVERIFY2(blocks[1].data.fieldsOf(2)[ctTitle].startsWith(QStringLiteral("日本の歌")),
                     qPrintable(blocks[1].data.fieldsOf(2)[ctTitle]));
        }
    }
}

void TestSonvellDialogs::cdTextEdgeCases()
{
    auto w = Start();
    AddThree(*w);
    // Several rows selected: the first one is edited; the codes cannot grow past their limits.
    w->SelectRows({0, 2});
    WhenShown<Tfrm_CDText>([](Tfrm_CDText *d) {
        QCOMPARE(d->txt_Name->text(), QStringLiteral("a.wav"));
        d->txt_ISRC->setFocus();
        // Typed one key at a time, so the field limits apply: 16 characters typed, 12 kept for the
        // ISRC; 17 typed, 13 kept for the MCN.
        QTest::keyClicks(d->txt_ISRC, "USABC24000019999");
        QTest::keyClicks(d->txt_MCN, "40063813339319999");
        // Replaces the pause; of "123" only "12" fits, which gives the 12 checked below.
        d->txt_Pause->selectAll();
        QTest::keyClicks(d->txt_Pause, "123");   // two digits at most
        d->txt_Title->setText("Edited");
        d->btn_OK->click();
    });
    w->btn_Edit->click();
    QCOMPARE(w->Tracks.Row(0).ISRC, QStringLiteral("USABC2400001"));
    QCOMPARE(w->str_EAN, QStringLiteral("4006381333931"));
    QCOMPARE(w->Tracks.Row(0).Title, QStringLiteral("Edited"));
    QVERIFY(w->Tracks.Row(2).Title.isEmpty());   // untouched
    QCOMPARE(w->Tracks.Row(0).Pause, 12);

    // Cancel leaves the track and the disc as they were.
    const QVector<sonvell::TrackRow> rows = w->Tracks.Rows();
    WhenShown<Tfrm_CDText>([](Tfrm_CDText *d) {
        d->txt_Title->setText("Lost");
        d->txt_DiscTitle->setText("Lost too");
        d->txt_Pause->setValue(50);
        d->btn_Cancel->click();
    });
    w->btn_Edit->click();
    QCOMPARE(w->Tracks.Rows(), rows);
    // The disc title typed before Cancel must not reach the window.
    QVERIFY(w->str_Title.isEmpty());

    // Without a selection only the disc page is there.
    w->SelectRows({});
    WhenShown<Tfrm_CDText>([](Tfrm_CDText *d) {
        QVERIFY(!d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->tab_Track)));
        QCOMPARE(d->PageControl1->currentWidget(), d->tab_Disc);
        d->txt_DiscTitle->setText("Only the disc");
        d->btn_OK->click();
    });
    w->btn_Edit->click();
    QCOMPARE(w->str_Title, QStringLiteral("Only the disc"));
    QCOMPARE(w->Tracks.Rows(), rows);
}

// ---- the options dialog ---------------------------------------------------------------------------

void TestSonvellDialogs::options()
{
    auto w = Start();
    // Ten rows, so raising every pause from 0 to 4 adds 10 × 4 = 40 seconds.
    for (int i = 0; i < 10; ++i)
        w->drop_ListDrop({Audio("a.wav")});
    QCOMPARE(w->Tracks.Count(), 10);
    // Snapshot of all burn settings, compared after Default and Cancel.
    const sonvell::BurnSettings before = w->Burn;

    // Default, then Cancel: nothing changes, nothing is saved.
    WhenShown<sonvell::Tfrm_Options>([](sonvell::Tfrm_Options *d) {
        // Unicode is ticked first so that Default visibly clears it; Default gives CD-Text on,
        // method index 1 and a cache of 128.
        d->chk_Unicode->setChecked(true);
        d->btn_Default->click();
        QVERIFY(!d->chk_Unicode->isChecked() && d->chk_CDTEXT->isChecked());
        QCOMPARE(d->cb_Method->currentIndex(), 1);
        QCOMPARE(d->ud_Cache->value(), 128);
        d->btn_Cancel->click();
    });
    // The menu action and btn_options open the same dialog; both are exercised here.
    w->Options1->trigger();
    QCOMPARE(w->Burn, before);
    // Cancel writes nothing: the settings file removed in init still lacks the Method key.
    QVERIFY(!IniFile(SettingsPaths::SettingsFile()).ValueExists("Quellmore", "Method"));

    // The pause from 0 to 4: every track's, and the total grows by 40 seconds; the write method,
    // the switches and Unicode reach the engine at once; three copies for this run only.
    const qint64 total = w->TotalSeconds;
    WhenShown<sonvell::Tfrm_Options>([](sonvell::Tfrm_Options *d) {
        d->txt_Pause->setValue(4);
        // Index 2 reaches the engine as wmDAO96, as checked below; index 0 later gives wmTAO.
        d->cb_Method->setCurrentIndex(2);
        d->chk_OPC->setChecked(false);
        d->chk_Eject->setChecked(false);
        d->chk_Unicode->setChecked(true);
        d->ud_Copies->setValue(3);
        d->btn_OK->click();
    });
    w->btn_options->click();
    for (const sonvell::TrackRow &r : w->Tracks.Rows())
        QCOMPARE(r.Pause, 4);
    QCOMPARE(w->TotalSeconds, total + 40);
    QCOMPARE(w->sdk_Burner().Options.WriteMethod, int(wmDAO96));
    QVERIFY(!w->sdk_Burner().Options.Switches.contains(osPerformOPC));
    QVERIFY(!w->sdk_Burner().Options.Switches.contains(osEjectAfterBurn));
    // Underrun protection was not touched, so it must still be on.
    QVERIFY(w->sdk_Burner().Options.Switches.contains(osUnderrunProtection));
    QCOMPARE(w->int_Copies, 3);
    // Three copies hold for the window and the job, but are not written to the settings file.
    QCOMPARE(w->JobSettingsNow().copies, 3);
    QVERIFY(w->JobInput().settings.Unicode);
    const IniFile ini(SettingsPaths::SettingsFile());
    QCOMPARE(ini.ReadInteger("Quellmore", "Method", -1), 2);
    QCOMPARE(ini.ReadInteger("Quellmore", "Pause", -1), 4);
    QVERIFY(ini.ReadBool("Quellmore", "Unicode", false));
    QVERIFY(!ini.ValueExists("Quellmore", "Copies"));

    // Only the write method changes: the pauses stay as the user set them.
    w->SelectRows({0});
    WhenShown<Tfrm_CDText>([](Tfrm_CDText *d) {
        d->txt_Pause->setValue(9);
        d->btn_OK->click();
    });
    w->btn_Edit->click();
    WhenShown<sonvell::Tfrm_Options>([](sonvell::Tfrm_Options *d) {
        d->cb_Method->setCurrentIndex(0);
        d->btn_OK->click();
    });
    w->Options1->trigger();
    QCOMPARE(w->sdk_Burner().Options.WriteMethod, int(wmTAO));
    QCOMPARE(w->Tracks.Row(0).Pause, 9);
    QCOMPARE(w->Tracks.Row(1).Pause, 4);

    // After a restart one copy again.
    QVERIFY(w->close());
    // Destroys the window; the second Start reads the same settings file, since init does not run
    // in between, so the method stays TAO while the copies fall back to 1.
    w.reset();
    auto again = Start();
    QCOMPARE(again->int_Copies, 1);
    QCOMPARE(again->sdk_Burner().Options.WriteMethod, int(wmTAO));
    QVERIFY(again->close());
}

// ---- the add-files dialog ------------------------------------------------------------------------

void TestSonvellDialogs::addDialogFileTypes()
{
    auto w = Start();
    {
        // Sets the add dialog's starting folder to the audio files; the block ends once UpdateFile
        // has written it.
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteString("Quellmore - Audio", "Path", m_audio.path());
        QVERIFY(ini.UpdateFile());
    }
    // Lists only the files (not folders) under the view's root, sorted; it assumes the view's
    // model is a QFileSystemModel.
    const auto shown = [](Tfrm_Add *d) {
        QStringList files;
        const QFileSystemModel *model = static_cast<QFileSystemModel *>(d->lw_Data->model());
        const QModelIndex root = d->lw_Data->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i)
            if (!model->isDir(model->index(i, 0, root)))
                files << model->fileName(model->index(i, 0, root));
        files.sort();
        return files;
    };
    WhenShown<Tfrm_Add>([&](Tfrm_Add *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Add Tracks"));
        QVERIFY(d->cb_Filter);
        // Ten file-type entries; index 5 shows only .flac files.
        QCOMPARE(d->cb_Filter->count(), 10);
        d->cb_View->setCurrentIndex(2);
        // Every audio format at first: the text file is not offered.
        QTRY_COMPARE(shown(d), (QStringList{"a.wav", "b.wav", "c.wav", "d.flac", "e.mp3"}));
        d->cb_Filter->setCurrentIndex(5);
        // Called directly as well as setting the index, before the listing is compared.
        d->cb_FilterSelect(5);
        QTRY_COMPARE(shown(d), QStringList{"d.flac"});
        // Selects the one listed file, adds it, then closes with Finish.
        d->lw_Data->selectAll();
        d->btn_Add->click();
        d->btn_Finish->click();
    });
    w->btn_Add->click();
    QCOMPARE(w->Tracks.Count(), 1);
    QCOMPARE(w->Tracks.Row(0).FileName, QStringLiteral("d.flac"));
    const IniFile ini(SettingsPaths::SettingsFile());
    // Both the chosen filter and the unchanged folder are stored under the audio section.
    QCOMPARE(ini.ReadInteger("Quellmore - Audio", "Filter", -1), 5);
    QCOMPARE(ini.ReadString("Quellmore - Audio", "Path", {}), m_audio.path());
    QVERIFY(w->close());
}

// ---- the preview ---------------------------------------------------------------------------------

void TestSonvellDialogs::preview()
{
    auto w = Start();
    // w->Preview owns the player after reset; the raw pointer stays valid while w lives and is
    // used only to read the log.
    auto *player = new RecordingPreview;
    w->Preview.reset(player);
    AddThree(*w);
    w->Play1->trigger();   // nothing selected: nothing plays
    QVERIFY(player->calls.isEmpty());
    w->SelectRows({1, 2});
    // Rows 1 and 2 are selected, yet only b.wav is played.
    w->Play1->trigger();
    w->Stop2->trigger();
    QCOMPARE(player->calls, (QStringList{"play b.wav", "stop"}));
    // A double click and Enter play, or stop what plays.
    player->calls.clear();
    // A double click plays b.wav; Return then stops it and Enter plays it again, giving three
    // entries.
    w->lw_FilesDblClick();
    // The key clicks need the window active, so the test waits for that first.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->lw_Files, Qt::Key_Return);
    QTest::keyClick(w->lw_Files, Qt::Key_Enter);
    QCOMPARE(player->calls, (QStringList{"play b.wav", "stop", "play b.wav"}));
    // Its track leaving the list stops it; a burn stops it before anything else.
    w->btn_RemoveClick();
    QCOMPARE(player->calls.last(), QStringLiteral("stop"));
    w->SelectRows({0});
    w->btn_PlayClick();
    // The burn must stop the preview first, so the last two entries are the play of a.wav and a
    // stop.
    w->BurnCompilation1Click();
    QCOMPARE(player->calls.mid(player->calls.size() - 2), (QStringList{"play a.wav", "stop"}));
    // Waits for the burn job to finish before pressing Advance and closing.
    QTRY_VERIFY(!w->JobBusy());
    w->pnl_Process->btn_Advance->click();
    QVERIFY(w->close());
}

// ---- the Erase command ---------------------------------------------------------------------------

void TestSonvellDialogs::eraseCommand_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("erased");
    // A used CD-RW shows a confirmation and a success box and loses its session; a CD-R and an
    // empty drive each show one box and erase nothing.
    QTest::newRow("used CD-RW") << int(mtcCD_RW)
                                << QStringList{"The disc in the drive \"D:\" will be erased.", "Disc erased successfully."}
                                << true;
    QTest::newRow("CD-R") << int(mtcCD_R) << QStringList{"The disc is not erasable."} << false;
    QTest::newRow("no disc") << int(mtcNone) << QStringList{"There is no disc in the drive."} << false;
}

void TestSonvellDialogs::eraseCommand()
{
    QFETCH(int, medium);
    QFETCH(QStringList, boxes);
    QFETCH(bool, erased);
    m_drives.drives[0].medium.type = medium;
    // Any disc gets one session holding one audio track of 400 sectors of 2352 bytes each.
    if (medium != mtcNone) {
        Write(m_dir->filePath("old.raw"), QByteArray(2352 * 400, '\1'));
        Session s;
        s.tracks << audioTrack(m_dir->filePath("old.raw"));
        m_drives.drives[0].medium.sessions << s;
    }
    auto w = Start();
    AddThree(*w);
    auto *player = new RecordingPreview;
    w->Preview.reset(player);
    w->SelectRows({0});
    // a.wav plays before Erase, so every row also checks that Erase stops the preview.
    w->btn_PlayClick();
    // Clears the boxes from start-up and queues Ok as the answer to the confirmation.
    m_fake->messages->shown.clear();
    m_fake->messages->answers << QMessageBox::Ok;
    w->btn_Erase->click();
    QCOMPARE(player->calls.last(), QStringLiteral("stop"));
    QStringList shown;
    // Only the first line of each box is compared.
    for (const auto &s : m_fake->messages->shown)
        shown << s.text.section('\n', 0, 0);
    QCOMPARE(shown, boxes);
    Medium m;
    tessamond::Status error;
    QVERIFY(readMedium(m_dir->filePath("drives.json"), 'D', m, error));
    // The session is gone after an erase or was never there; a CD-R keeps its session.
    QCOMPARE(m.sessions.isEmpty(), erased || medium == mtcNone);
    QCOMPARE(w->Tracks.Count(), 3);   // the list stays
    QVERIFY(w->close());
}

QTEST_MAIN(TestSonvellDialogs)
#include "tst_sonvell_dialogs.moc"
