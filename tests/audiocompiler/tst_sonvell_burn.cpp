// Sonvell's audio CD burn road without a window: the job on emulated drives, answered by a scripted
// host. The speed list, the checks before a burn, the hand-over of the rows with their CD-Text and
// pauses, every option as it reaches the engine and the written disc, the end of a burn that fails,
// Cancel before and during the burn, copies, and the refusals before anything is written.
#include "SonvellTestFiles.h"
#include "audiocompiler/AudioBurnRoad.h"
#include "common/SettingsPaths.h"
#include "common/burn/Job.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/Fakes.h"
#include "tests/support/JobTestBench.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessamond::devices::emu;
using sonvell::CdTextEntry;
using sonvell::TrackRow;

namespace {

using jobtest::kRunLimitMs;

// The component's calls, noted as they pass.
class RecordingEngine : public sonvell::SdkAudioEngine {
public:
    // Each override notes its call in `calls_` and then forwards to SdkAudioEngine, so the burn
    // still runs on the real component. `calls_` is a reference to the test's list, which must
    // outlive the engine.
    RecordingEngine(TFoxBurnerSDK &sdk, QStringList &calls, std::function<void()> beforePrepare)
        : SdkAudioEngine(sdk), calls_(calls), beforePrepare_(std::move(beforePrepare))
    {
    }
    // Recorded as "session N".
    void SetDiskSession(int session) override
    {
        calls_ << QStringLiteral("session %1").arg(session);
        SdkAudioEngine::SetDiskSession(session);
    }
    // Recorded as "unicode N": handOver expects 0 when Unicode is off and -1 when it is on.
    void SetWriteCDTextInUnicode(int on) override
    {
        calls_ << QStringLiteral("unicode %1").arg(on);
        SdkAudioEngine::SetWriteCDTextInUnicode(on);
    }
    // One line per call: the name, the seven CD-Text fields in order and the pause last, joined by
    // '|'. Empty fields leave bars side by side, so a track without CD-Text reads "01||||||||0".
    void SetAudioFileProperty(const QString &name, const CdTextEntry &t, int pause) override
    {
        calls_ << QStringList{name,       t.Title,   t.Performer, t.Songwriter,          t.Composer,
                              t.Arranger, t.Message, t.Code,      QString::number(pause)}
                      .join('|');
        SdkAudioEngine::SetAudioFileProperty(name, t, pause);
    }
    // Only the file name is noted, so the expected lists do not depend on the temporary folder.
    bool AddFile(const QString &path) override
    {
        calls_ << "add " + QFileInfo(path).fileName();
        return SdkAudioEngine::AddFile(path);
    }
    // Records the name with the first frame and the frame count it receives.
    bool SetAudioTrackRange(const QString &name, qint64 first, qint64 frames) override
    {
        calls_ << QStringLiteral("range %1 %2 %3").arg(name).arg(first).arg(frames);
        return SdkAudioEngine::SetAudioTrackRange(name, first, frames);
    }
    // The hook runs before "prepare" is noted and before the component prepares. Tests use it to
    // cancel at that moment, or to change a file after it was added and measured.
    bool Prepare() override
    {
        if (beforePrepare_)
            beforePrepare_();
        calls_ << "prepare";
        return SdkAudioEngine::Prepare();
    }

private:
    QStringList &calls_;
    std::function<void()> beforePrepare_;
};

// Reads what the emulated drive D holds now from the description file. A helper that returns a
// value cannot use QVERIFY, so an unreadable file aborts the whole run through qFatal.
Medium DiscOf(const QString &desc)
{
    Medium m;
    tessamond::Status error;
    if (!readMedium(desc, 'D', m, error))
        qFatal("%s", qPrintable(error.text));
    return m;
}

}   // namespace

// Each test builds a fresh fake platform and drive description in init(), activates the bench, and
// runs an AudioBurnRoad through RunJob. It then checks the job's log and result, the scripted
// host's questions, the written medium and the tray log.
class TestSonvellBurn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void speedList_data();
    void speedList();
    void beforeBurn_data();
    void beforeBurn();
    void unattendedKeepsAUsedRewritable();
    void handOver_data();
    void handOver();
    void optionsReachTheEngine_data();
    void optionsReachTheEngine();
    void changedTextsAreLogged_data();
    void changedTextsAreLogged();
    void writeErrorEndsRed();
    void cancel_data();
    void cancel();
    void copies_data();
    void copies();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void fileChangedAfterItWasAddedFailsTheBurn_data();
    void fileChangedAfterItWasAddedFailsTheBurn();
    void fileEndingEarly_data();
    void fileEndingEarly();

private:
    bool Activate();
    sonvell::AudioBurnJob Input() const;
    burn::JobSettings Settings() const;
    // `whileRunning` runs while the job is in progress, so a test can act during the burn.
    bool RunJob(sonvell::AudioBurnRoad &road, const burn::JobSettings &settings, const std::function<void()> &whileRunning = {});
    QString Tone(const QString &name) const { return m_tones.filePath(name); }
    // The drive's tray actions, one per line; an empty string when the drive never wrote a tray
    // log.
    QString Tray() const
    {
        QFile f(mediumFolder(m_desc, 'D') + "/tray.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Holds the generated tones for the whole run; m_dir is made anew for each test.
    QTemporaryDir m_tones;
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_desc;
    Description m_drives;
    // m_bench must be declared before the three references below, which are bound to its members
    // when the object is built. Because they refer to the unique_ptrs themselves, they follow
    // whatever the bench holds after each Activate or Reset.
    jobtest::Bench m_bench;
    std::unique_ptr<TFoxBurnerSDK> &m_sdk = m_bench.sdk;
    std::unique_ptr<jobtest::ScriptedHost> &m_host = m_bench.host;
    std::unique_ptr<burn::Job> &m_job = m_bench.job;
};

void TestSonvellBurn::initTestCase()
{
    // A fixed locale keeps number formats in the compared log texts independent of the machine,
    // for example "3.00 seconds".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The three tracks of Input() last 4, 5 and 6 seconds. short.wav is 3 seconds, below the
    // 4-second minimum of an audio track that refusedBeforeAnythingIsWritten tests.
    for (const auto &[name, seconds] :
         {std::pair{"a.wav", 4}, std::pair{"b.wav", 5}, std::pair{"c.wav", 6}, std::pair{"short.wav", 3}}) {
        QProcess p;
        // The tones are stereo at 44100 Hz, the CD audio format, with nothing tagged.
        p.start("ffmpeg",
                {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), "-ac",
                 "2", "-ar", "44100", Tone(name)});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    }
}

// Each test starts from one blank CD-R in drive D, a single system drive and a new temporary
// folder. Tests change m_drives before Activate() writes it out.
void TestSonvellBurn::init()
{
    m_fake = std::make_unique<platform::FakePlatform>();
    m_fake->system->drives = {"/dev/sr0"};
    m_dir = std::make_unique<QTemporaryDir>();
    m_desc = m_dir->filePath("drives.json");
    m_drives = {};
    Drive d;
    d.letter = 'D';
    d.medium.type = mtcCD_R;
    m_drives.drives << d;
}

// The bench is reset before the fake platform it was activated under is destroyed.
void TestSonvellBurn::cleanup()
{
    m_bench.Reset();
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

// Writes m_drives to m_desc, starts the component on it and switches to an audio project. Any test
// that changes the drives must do so before calling this.
bool TestSonvellBurn::Activate() { return m_bench.Activate(m_desc, m_drives) && m_sdk->SetProjectType(ptAudio); }

// Three tracks of 15 seconds in all, with pauses of 0, 2 and 5 seconds. The second track has no
// ISRC. The tests derive their call lists, frame positions and log lengths from these rows.
sonvell::AudioBurnJob TestSonvellBurn::Input() const
{
    sonvell::AudioBurnJob in;
    const struct {
        const char *file;
        int seconds, pause;
        const char *title, *performer, *isrc;
    } rows[] = {
        {"a.wav", 4, 0, "First", "Band", "USABC2400001"},
        {"b.wav", 5, 2, "Second", "Band", ""},
        {"c.wav", 6, 5, "Third", "Guest", "USABC2400003"},
    };
    for (const auto &r : rows) {
        TrackRow t;
        t.FileName = r.file;
        t.Source = Tone(r.file);
        t.Seconds = r.seconds;
        t.Pause = r.pause;
        t.Title = r.title;
        t.Performer = r.performer;
        t.Songwriter = "Writer";
        t.Composer = "Comp";
        t.Arranger = "Arr";
        t.ISRC = r.isrc;
        in.tracks << t;
    }
    // The disc fields follow the order of the engine's property line: title, performer,
    // songwriter, composer, arranger, message and code. This order is why handOver expects
    // "\\|Album|Band||Disc Comp|Disc Arr|Notes||0".
    in.disc = {"Album", "Band", "", "Disc Comp", "Disc Arr", "Notes", ""};
    in.settings.Eject = false;
    in.settings.AudioLowSpeed = false;
    // Speeds are in units of 150. The selected entry 0 is written at 48 × 150 = 7200, index 3 at
    // 16 × 150 = 2400, and the last entry at 4 × 150 = 600.
    in.speeds.entries = {"48x", "32x", "24x", "16x", "8x", "4x"};
    in.speeds.driveSpeedUnit = 150;
    in.driveEntry = "D: QMEMU Emulated Writer";
    return in;
}

burn::JobSettings TestSonvellBurn::Settings() const
{
    burn::JobSettings s;
    s.device = 1;
    s.driveLetter = 'D';
    // The caption becomes the first line of the job's log.
    s.caption = "Sonvell - Quellmore";
    return s;
}

// Delegates to the bench, which returns false when the job cannot be run to its end.
bool TestSonvellBurn::RunJob(sonvell::AudioBurnRoad &road, const burn::JobSettings &settings,
                             const std::function<void()> &whileRunning)
{
    return m_bench.Run(road, settings, whileRunning);
}

// ---- the write-speed list of an audio CD -------------------------------------------------------------

void TestSonvellBurn::speedList_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<QList<int>>("speeds");
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("optimal");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("selected");
    const QStringList cd{"52x", "32x", "24x", "16x", "8x", "4x"};
    QTest::newRow("no disc: the CD list") << int(mtcNone) << QList<int>{} << false << false << cd << 150 << 0;
    QTest::newRow("no disc, lowest") << int(mtcNone) << QList<int>{} << true << false << cd << 150 << 5;
    QTest::newRow("CD-R of the usual speeds")
        << int(mtcCD_R) << QList<int>{} << false << false << QStringList{"48x", "32x", "24x", "16x", "8x", "4x"} << 150 << 0;
    // 7200 / 150 = 48, 4800 / 150 = 32 and 2400 / 150 = 16. "Optimal" selects the middle entry,
    // index 1, while "lowest" selects the last, index 2.
    QTest::newRow("CD-R, optimal") << int(mtcCD_R) << QList<int>{7200, 4800, 2400} << false << true
                                   << QStringList{"48x", "32x", "16x"} << 150 << 1;
    QTest::newRow("CD-R, lowest wins over optimal")
        << int(mtcCD_R) << QList<int>{7200, 4800, 2400} << true << true << QStringList{"48x", "32x", "16x"} << 150 << 2;
    // 1200 / 150 = 8, and a single entry is always index 0.
    QTest::newRow("one speed") << int(mtcCD_R) << QList<int>{1200} << false << true << QStringList{"8x"} << 150 << 0;
    // A DVD in the drive lists its own speeds; the checks before the burn refuse it later.
    QTest::newRow("DVD-R") << int(mtcDVD_R) << QList<int>{22160, 11080} << false << false << QStringList{"16x", "8x"} << 1385
                           << 0;
}

// `medium` and `speeds` describe the emulated disc. `low` and `optimal` are the user's choices,
// and the row gives the list they must produce.
void TestSonvellBurn::speedList()
{
    QFETCH(int, medium);
    QFETCH(QList<int>, speeds);
    QFETCH(bool, low);
    QFETCH(bool, optimal);
    m_drives.drives[0].medium.type = medium;
    m_drives.drives[0].writeSpeeds = speeds;
    QVERIFY(Activate());
    // The scripted host's medium check decides whether the list is built for an empty drive.
    const bool noDisc = !m_host->ReadMedium();
    burn::SdkSpeedEngine engine(*m_sdk);
    // The disc size of the list (CD 90) does not matter: an audio CD only goes on a CD.
    const burn::SpeedList list = burn::BuildSpeedList(engine, noDisc, 2, low, optimal, burn::NoDiscSpeeds::AudioCd);
    QTEST(list.entries, "entries");
    QTEST(list.driveSpeedUnit, "unit");
    QTEST(list.selected, "selected");
}

// ---- the checks before a burn ---------------------------------------------------------------------

void TestSonvellBurn::beforeBurn_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<bool>("used");
    QTest::addColumn<QString>("eraseFault");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("written");
    QTest::newRow("blank CD-R") << int(mtcCD_R) << false << "" << QStringList{} << true;
    QTest::newRow("no disc") << int(mtcNone) << false << "" << QStringList{"insert: There is no disc in the drive."} << false;
    QTest::newRow("not a CD") << int(mtcDVD_R) << false << ""
                              << QStringList{"insert: Your compilation cannot be written on this kind of disc."} << false;
    QTest::newRow("used CD-R") << int(mtcCD_R) << true << "" << QStringList{"insert: The disc is not empty."} << false;
    QTest::newRow("used CD-RW is erased first")
        << int(mtcCD_RW) << true << "" << QStringList{"erase: The rewritable disc you inserted is not empty.", "erased"} << true;
    QTest::newRow("erase fails") << int(mtcCD_RW) << true << "The drive refused to erase"
                                 << QStringList{"erase: The rewritable disc you inserted is not empty.", "erased",
                                                "notice: The drive refused to erase"}
                                 << false;
}

// Every row answers Yes. Only the erase question acts on that answer; the other questions stop the
// job before anything is written.
void TestSonvellBurn::beforeBurn()
{
    QFETCH(int, medium);
    QFETCH(bool, used);
    QFETCH(QString, eraseFault);
    QFETCH(bool, written);
    m_drives.drives[0].medium.type = medium;
    m_drives.drives[0].faults.eraseRefused = eraseFault;
    // A used disc holds one session with one audio track of 400 raw sectors of 2352 bytes each.
    if (used) {
        Write(m_dir->filePath("old.raw"), QByteArray(2352 * 400, '\1'));
        Session s;
        s.tracks << audioTrack(m_dir->filePath("old.raw"));
        m_drives.drives[0].medium.sessions << s;
    }
    QVERIFY(Activate());
    m_host->answers = {true};
    sonvell::AudioBurnRoad road(Input());
    QVERIFY(RunJob(road, Settings()));
    const QString log = m_job->Log().PlainText();
    QTEST(m_host->asked, "asked");
    // Started and completed go together here: every refusal comes before the burn begins.
    QCOMPARE(m_job->Result().completed, written);
    QCOMPARE(m_job->Result().started, written);
    const Medium disc = DiscOf(m_desc);
    if (written) {
        // A burn writes one session of three tracks and closes the disc.
        QVERIFY2(log.contains("] Burn process completed successfully"), qPrintable(log));
        QCOMPARE(disc.sessions.size(), 1);
        QCOMPARE(disc.sessions[0].tracks.size(), 3);
        QCOMPARE(disc.status, int(mtCompleteDisk));
    } else {
        QVERIFY(!log.contains("Burn process"));
        QCOMPARE(disc.sessions.size(), used ? 1 : 0);   // nothing written, nothing erased
        if (used)
            QCOMPARE(disc.sessions[0].tracks.size(), 1);
    }
}

// Nobody answers the erase question of an unattended burn: the log says what it keeps, in the
// words of an audio CD.
void TestSonvellBurn::unattendedKeepsAUsedRewritable()
{
    m_drives.drives[0].medium.type = mtcCD_RW;
    Write(m_dir->filePath("old.raw"), QByteArray(2352 * 400, '\1'));
    Session old;
    old.tracks << audioTrack(m_dir->filePath("old.raw"));
    m_drives.drives[0].medium.sessions << old;
    // No answers are scripted, and exitSwitch marks the burn as unattended. Any question asked
    // would show up in m_host->asked.
    QVERIFY(Activate());
    sonvell::AudioBurnRoad road(Input());
    burn::JobSettings s = Settings();
    s.exitSwitch = true;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(log.contains("] The rewritable disc you inserted is not empty. The disc was not erased, so what it holds is kept."),
             qPrintable(log));
    QVERIFY(m_host->asked.isEmpty());
    QVERIFY(!m_job->Result().completed);
    // The old session and its one track are still there.
    QCOMPARE(DiscOf(m_desc).sessions.value(0).tracks.size(), 1);
}

// ---- the hand-over of the rows ---------------------------------------------------------------------

void TestSonvellBurn::handOver_data()
{
    QTest::addColumn<bool>("cdText");
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<QStringList>("calls");
    const auto withText = [](const char *unicode) {
        return QStringList{"session 0",
                           unicode,
                           "\\|Album|Band||Disc Comp|Disc Arr|Notes||0",
                           "add a.wav",
                           "01|First|Band|Writer|Comp|Arr||USABC2400001|0",
                           "add b.wav",
                           "02|Second|Band|Writer|Comp|Arr|||2",
                           "add c.wav",
                           "03|Third|Guest|Writer|Comp|Arr||USABC2400003|5",
                           "prepare"};
    };
    QTest::newRow("CD-Text") << true << false << withText("unicode 0");
    QTest::newRow("CD-Text in Unicode") << true << true << withText("unicode -1");
    // Without CD-Text the texts stay out, the pauses go to the engine.
    QTest::newRow("no CD-Text") << false << false
                                << QStringList{"session 0",   "unicode 0", "add a.wav",   "01||||||||0", "add b.wav",
                                               "02||||||||2", "add c.wav", "03||||||||5", "prepare"};
}

// The recording engine replaces the road's own through MakeEngine, so the order and arguments of
// each hand-over call can be compared. The disc written through it is then checked as well.
void TestSonvellBurn::handOver()
{
    QFETCH(bool, cdText);
    QFETCH(bool, unicode);
    QVERIFY(Activate());
    sonvell::AudioBurnJob in = Input();
    in.settings.CDText = cdText;
    in.settings.Unicode = unicode;
    sonvell::AudioBurnRoad road(in);
    QStringList calls;
    road.MakeEngine = [&](TFoxBurnerSDK &sdk) { return std::make_unique<RecordingEngine>(sdk, calls, nullptr); };
    QStringList remaining;
    // Only the first value is checked: the remaining time is "Calculation..." until it can be
    // worked out.
    connect(m_job.get(), &burn::Job::RemainingChanged, m_job.get(), [&](const QString &r) { remaining << r; });
    QVERIFY(RunJob(road, Settings()));
    QTEST(calls, "calls");
    QCOMPARE(remaining.value(0), QString("Calculation..."));
    QVERIFY2(m_job->Result().completed, qPrintable(m_job->Log().PlainText()));

    // On the disc: the pauses before tracks 2 and 3 (the first keeps the two seconds every CD has)
    // and the texts, only with CD-Text.
    const Medium disc = DiscOf(m_desc);
    const QVector<Track> &t = disc.sessions.value(0).tracks;
    QCOMPARE(t.size(), 3);
    QCOMPARE(t[0].start, 0);
    // The second track starts after the first track's 4 s and its own 2 s pause, at 75 frames a
    // second: 0 + 300 + 150 = 450.
    QCOMPARE(t[1].start, t[0].start + 4 * 75 + 2 * 75);
    // 450 + 375 frames of track two + 375 frames of the third track's 5 s pause = 1200.
    QCOMPARE(t[2].start, t[1].start + 5 * 75 + 5 * 75);
    QCOMPARE(t[0].cdText.Title, cdText ? QString("First") : QString());
    QCOMPARE(t[2].cdText.Performer, cdText ? QString("Guest") : QString());
    QCOMPARE(t[0].isrc, cdText ? QString("USABC2400001") : QString());
    QCOMPARE(disc.cdText.Title, cdText ? QString("Album") : QString());
    // Composer and arranger each where they belong, on the tracks and the disc.
    QCOMPARE(t[1].cdText.Composer, cdText ? QString("Comp") : QString());
    QCOMPARE(t[1].cdText.Arranger, cdText ? QString("Arr") : QString());
    QCOMPARE(disc.cdText.Composer, cdText ? QString("Disc Comp") : QString());
    QCOMPARE(disc.cdText.Arranger, cdText ? QString("Disc Arr") : QString());

    // The log of the job: the header with the disc line, the hand-over and the run.
    const QStringList lines = m_job->Log().PlainText().split('\n');
    QCOMPARE(lines.value(0), QString("Sonvell - Quellmore"));
    QCOMPARE(lines.value(1), QString("D: QMEMU Emulated Writer"));
    // 7200 KB/s is the speed chosen in Input(): entry 0, 48 × 150.
    QCOMPARE(lines.value(2), QString(cdText ? "CD-R, CD-Text, 7200 KB/s" : "CD-R, 7200 KB/s"));
    QCOMPARE(lines.value(4), QString("Disc #1 of 1"));
    QVERIFY(lines.value(5).endsWith("] Preparing compilation"));
    // 15 s of tracks plus pauses of 0 + 2 + 5 = 7 s gives 00:22.
    QVERIFY(lines.value(6).endsWith("] 3 tracks (00:22)"));   // 15 s of tracks and 7 s of pauses
    QVERIFY(lines.value(7).endsWith(" MB"));
    QVERIFY(lines.value(8).endsWith("] Burn process started"));
    // The hand-over logs no separate settings step.
    QVERIFY(!m_job->Log().PlainText().contains("Applying settings"));
}

// ---- every option reaches the engine and the disc ------------------------------------------------------

void TestSonvellBurn::optionsReachTheEngine_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("written");   // the write method the drive was given
    QTest::addColumn<int>("writeSpeed");
    QTest::newRow("track-at-once") << "tao" << int(wmTAO) << "tao" << 7200;
    // CD-Text is written disc-at-once only.
    QTest::newRow("track-at-once with CD-Text") << "tao-text" << int(wmTAO) << "dao" << 7200;
    QTest::newRow("disc-at-once") << "dao" << int(wmDAO) << "dao" << 7200;
    QTest::newRow("disc-at-once with the 96-byte subchannel") << "dao96" << int(wmDAO96) << "dao96" << 7200;
    QTest::newRow("chosen write speed") << "speed" << int(wmDAO) << "dao" << 2400;
    QTest::newRow("lowest write speed") << "lowspeed" << int(wmDAO) << "dao" << 600;
    QTest::newRow("switches off") << "off" << int(wmDAO) << "dao" << 7200;
    QTest::newRow("eject") << "eject" << int(wmDAO) << "dao" << 7200;
    // An audio CD is never read back: verification and Joliet of the form's switches do nothing.
    QTest::newRow("verify and Joliet ignored") << "verify" << int(wmDAO) << "dao" << 7200;
}

// Each row sets one option in the job's input. The test then checks the component's options after
// the burn, the write method and speed the emulated disc received, and the tray actions.
void TestSonvellBurn::optionsReachTheEngine()
{
    QFETCH(QString, option);
    QFETCH(int, method);
    QFETCH(int, writeSpeed);
    QVERIFY(Activate());
    // Joliet and verify are set before the burn to show that the road leaves them untouched.
    m_sdk->Options.Switches = TBurnOptionSet{osJolietFileSystem, osVerifyAfterBurn, osUnderrunProtection};
    sonvell::AudioBurnJob in = Input();
    // Method 0 is track-at-once, 1 is disc-at-once and 2 is disc-at-once with the 96-byte
    // subchannel. Every row but "tao" has CD-Text on, so "tao-text" is written DAO.
    in.settings.Method = option.startsWith("tao") ? 0 : option == "dao96" ? 2 : 1;
    in.settings.CDText = option != "tao";
    in.settings.BurnProof = in.settings.OPC = option != "off";
    in.settings.Eject = option == "eject";
    in.settings.AudioLowSpeed = option == "lowspeed";
    // Entry 3 of Input()'s list is 16x, which is written at 2400. The "lowspeed" row instead
    // expects 600, the last entry at 4x.
    in.speeds.selected = option == "speed" ? 3 : 0;
    burn::JobSettings s = Settings();
    s.eject = in.settings.Eject;
    s.opc = in.settings.OPC;
    s.verify = true;   // the process panel has no tick for it; a set value still verifies nothing
    sonvell::AudioBurnRoad road(in);
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(m_job->Result().completed, qPrintable(log));

    const TBurnOptionSet &sw = m_sdk->Options.Switches;
    QCOMPARE(m_sdk->Options.WriteMethod, method);
    QCOMPARE(sw.contains(osUnderrunProtection), option != "off");
    QCOMPARE(sw.contains(osPerformOPC), option != "off");
    // The job ejects after unlocking the drive: the engine is not asked to eject as well.
    QVERIFY(!sw.contains(osEjectAfterBurn));
    QVERIFY(sw.contains(osJolietFileSystem) && sw.contains(osVerifyAfterBurn));   // left as they were
    QCOMPARE(log.contains("] OPC activated"), option != "off");
    QVERIFY(!log.contains("Verify"));
    const Medium disc = DiscOf(m_desc);
    QTEST(disc.writeMethod, "written");
    for (const Track &t : disc.sessions.value(0).tracks) {
        QCOMPARE(t.format, int(tfAudio));
        QCOMPARE(t.writeSpeed, writeSpeed);
    }
    // The drive is always unlocked after the burn, and ejected only when asked.
    QCOMPARE(Tray(), QString(option == "eject" ? "unlock\neject\n" : "unlock\n"));
}

// ---- what the engine changed of the disc is in the log --------------------------------------------------

void TestSonvellBurn::changedTextsAreLogged_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("line");
    QTest::newRow("a character ISO 8859-1 lacks")
        << "snowman"
        << "] CD-Text block 0 (ISO 8859-1): characters it cannot hold were replaced by '?'";
    QTest::newRow("a title too long for the disc") << "long"
                                                   << "] CD-Text too long: the title of track 02 was shortened from 30000 to ";
    QTest::newRow("track-at-once with CD-Text")
        << "tao"
        << "] CD-Text can only be written disc-at-once: writing in DAO mode instead of TAO";
}

// The changed input is burnt normally. The expected line must appear exactly once, after
// "Preparing compilation" and before "Burn process started".
void TestSonvellBurn::changedTextsAreLogged()
{
    QFETCH(QString, how);
    QFETCH(QString, line);
    QVERIFY(Activate());
    sonvell::AudioBurnJob in = Input();
    if (how == "snowman")
        in.tracks[0].Title = QStringLiteral("Snow \u2603");
    if (how == "long")
        in.tracks[1].Title = QString(30000, 'x');
    if (how == "tao")
        in.settings.Method = 0;
    sonvell::AudioBurnRoad road(in);
    QVERIFY(RunJob(road, Settings()));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(m_job->Result().completed, qPrintable(log));
    // Between the preparation and the start of the burn.
    const qsizetype at = log.indexOf(line);
    QVERIFY2(at > log.indexOf("] Preparing compilation") && at < log.indexOf("] Burn process started"), qPrintable(log));
    QCOMPARE(log.count(line), 1);
}

// ---- a write error ends the job in red, the drive unlocked ---------------------------------------------

void TestSonvellBurn::writeErrorEndsRed()
{
    // The emulated drive fails the write at sector 500, inside the first track.
    m_drives.drives[0].faults.writeErrorAtSector = 500;
    QVERIFY(Activate());
    sonvell::AudioBurnRoad road(Input());
    QVERIFY(RunJob(road, Settings()));
    const QList<burn::LogEntry> &entries = m_job->Log().Entries();
    auto failed = std::find_if(entries.begin(), entries.end(),
                               [](const burn::LogEntry &e) { return e.text.contains("] Burn process failed ("); });
    QVERIFY2(failed != entries.end(), qPrintable(m_job->Log().PlainText()));
    QCOMPARE(failed->kind, burn::LogKind::Error);
    QVERIFY(!m_job->Result().completed);
    // The drive is unlocked even though the burn failed.
    QVERIFY(Tray().contains("unlock"));
    // A failed burn asks the user nothing.
    QVERIFY(m_host->asked.isEmpty());
}

// ---- Cancel before and during the burn ----------------------------------------------------------------

void TestSonvellBurn::cancel_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("answer");
    QTest::newRow("during the hand-over, Yes") << "handover" << true;
    QTest::newRow("during the hand-over, No") << "handover" << false;
    QTest::newRow("while the engine prepares, Yes") << "prepare" << true;
    QTest::newRow("during the burn, Yes") << "burn" << true;
    QTest::newRow("during the burn, No") << "burn" << false;
}

// A single Cancel is sent at the moment the row names. The scripted host gives the row's answer to
// the confirmation question, and the log and result must show whether the job stopped or went on
// to a second copy.
void TestSonvellBurn::cancel()
{
    QFETCH(QString, when);
    QFETCH(bool, answer);
    if (when == "burn") {
        // At 600 (4x) in real time, the burn lasts long enough for Cancel to arrive while it is
        // running.
        m_drives.pace = 1;   // real time at the drive's speed: long enough to cancel
        m_drives.drives[0].writeSpeeds = {600};
    }
    QVERIFY(Activate());
    m_host->answers = {answer};
    sonvell::AudioBurnJob in = Input();
    // 40 more tracks, 43 in all, keep the hand-over busy when the Cancel queued below arrives.
    if (when == "handover")   // enough tracks that the hand-over is still going
        for (int i = 0; i < 40; ++i)
            in.tracks << in.tracks[2];
    sonvell::AudioBurnRoad road(in);
    burn::Job *job = m_job.get();
    QStringList calls;
    road.MakeEngine = [&](TFoxBurnerSDK &sdk) {
        // While the engine prepares: the Cancel comes from the window, answered before Prepare runs.
        auto cancelNow = [job] { QMetaObject::invokeMethod(job, &burn::Job::Cancel, Qt::BlockingQueuedConnection); };
        return std::make_unique<RecordingEngine>(sdk, calls, when == "prepare" ? std::function<void()>(cancelNow) : nullptr);
    };
    burn::JobSettings s = Settings();
    // Two copies with one blank disc offered: a job that is not stopped goes on to "Disc #2 of 2".
    s.copies = 2;
    m_host->blankDiscs = 1;
    if (when == "handover")
        connect(job, &burn::Job::StateChanged, job, [job](burn::JobState state) {
            // Queued with a zero timeout, so Cancel runs from the event loop after the switch to
            // Preparing has been handled.
            if (state == burn::JobState::Preparing)
                QTimer::singleShot(0, job, &burn::Job::Cancel);
        });
    QVERIFY(RunJob(road, s, [&] {
        if (when != "burn")
            return;
        // Waits until the burn has really begun, so this Cancel falls during the write.
        QTRY_VERIFY_WITH_TIMEOUT(job->Log().PlainText().contains("Burn process started"), kRunLimitMs);
        job->Cancel();
    }));
    const QString log = job->Log().PlainText();
    QCOMPARE(m_host->asked.value(0).left(40), QString("cancel: If you stop this disc burn now, "));
    const bool beforeBurn = when != "burn";
    const bool stopped = answer;
    // Yes before the burn ends the job at once. Yes during the burn logs "Cancelling". No changes
    // nothing, and the job completes both copies.
    QCOMPARE(log.contains("] Operation cancelled by user"), beforeBurn && stopped);
    QCOMPARE(log.contains("Burn process started"), !(beforeBurn && stopped));
    QCOMPARE(log.contains("] Cancelling"), !beforeBurn && stopped);
    QCOMPARE(log.contains("Disc #2 of 2"), !stopped);   // a cancelled job makes no further copies
    QCOMPARE(job->Result().cancelled, stopped);
    QCOMPARE(job->Result().completed, !stopped);
    if (beforeBurn && stopped) {
        // Cancelled before the burn: the engine prepared only when the Cancel came from the
        // prepare hook, and the drive was never locked.
        QVERIFY(!calls.contains("prepare") || when == "prepare");
        QCOMPARE(DiscOf(m_desc).sessions.size(), 0);
        QVERIFY(!Tray().contains("unlock"));   // nothing began on the drive
    }
}

// ---- copies --------------------------------------------------------------------------------------------

void TestSonvellBurn::copies_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::newRow("three discs") << false;
    QTest::newRow("the first burn fails: no second") << true;
}

// Three copies of the same input, with two more blank discs offered by the host. A failing first
// burn must end the job without a second disc.
void TestSonvellBurn::copies()
{
    QFETCH(bool, firstFails);
    // The fault at sector 500 makes the first burn fail.
    if (firstFails)
        m_drives.drives[0].faults.writeErrorAtSector = 500;
    QVERIFY(Activate());
    m_host->blankDiscs = 2;   // a fresh CD-R for each further copy
    sonvell::AudioBurnRoad road(Input());
    burn::JobSettings s = Settings();
    s.copies = 3;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QCOMPARE(log.count("Sonvell - Quellmore"), 1);   // one header for the job
    QCOMPARE(log.count("] Burn process completed successfully"), firstFails ? 0 : 3);
    QCOMPARE(log.count("] Burn process failed ("), firstFails ? 1 : 0);
    QCOMPARE(log.contains("Disc #3 of 3"), !firstFails);
    QCOMPARE(log.contains("Disc #2 of 3"), !firstFails);
    QCOMPARE(m_job->Result().completed, !firstFails);
    // One question per further copy: two for three discs, none once the first burn has failed.
    QCOMPARE(m_host->asked.size(), firstFails ? 0 : 2);
    // One unlock per disc burnt.
    QCOMPARE(Tray().count("unlock"), firstFails ? 1 : 3);
}

// ---- refused before anything is written ----------------------------------------------------------------

void TestSonvellBurn::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("line");
    QTest::newRow("100 tracks")
        << "many"
        << "] Prepare process failed (306 The compilation holds 100 tracks; an audio CD holds at most 99)";
    QTest::newRow("a track of 3 seconds")
        << "short"
        << "] Prepare process failed (307 Track 02 (\"short.wav\") lasts 3.00 seconds; a track of an audio CD "
           "must last at least 4 seconds)";
    QTest::newRow("an ISRC that is none") << "isrc"
                                          << "] Prepare process failed (303 ";
    // The engine's own reason: how much the tracks need and how much the disc holds.
    QTest::newRow("disc too small") << "small"
                                    << "] Prepare process failed (There is not enough space on the disc: the tracks and "
                                       "pauses need 00:24 (1800 sectors), the disc holds 00:06 (450 sectors))";
    // A track that cannot be added: the disc is not written without it.
    QTest::newRow("a file gone") << "gone"
                                 << "] Unable to add track #2 (Error 9): Cannot decode";
    QTest::newRow("two files gone") << "gone2"
                                    << "] Prepare process failed (Unable to add track #1, #3)";
}

// Each row breaks the input or the drive in one way. The job must fail during preparation, without
// starting a burn or a second copy, and leave the disc empty.
void TestSonvellBurn::refusedBeforeAnythingIsWritten()
{
    QFETCH(QString, how);
    QFETCH(QString, line);
    // Too small for the 1800 sectors the tracks and pauses need.
    if (how == "small")
        m_drives.drives[0].medium.capacity = 300;
    QVERIFY(Activate());
    sonvell::AudioBurnJob in = Input();
    if (how == "many")
        while (in.tracks.size() < 100)
            in.tracks << in.tracks[0];
    if (how == "short") {
        in.tracks[1].Source = Tone("short.wav");
        in.tracks[1].Seconds = 3;
    }
    if (how == "isrc")
        in.tracks[1].ISRC = "not an ISRC";
    if (how == "gone")
        in.tracks[1].Source = m_dir->filePath("gone.wav");
    if (how == "gone2")
        in.tracks[0].Source = in.tracks[2].Source = m_dir->filePath("gone.wav");
    sonvell::AudioBurnRoad road(in);
    burn::JobSettings s = Settings();
    // Two copies ask for a second disc, which a refused job must never reach.
    s.copies = 2;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(log.contains(line), qPrintable(log));
    const Medium disc = DiscOf(m_desc);
    QVERIFY(!log.contains("Burn process"));
    QVERIFY(!log.contains("Disc #2"));
    QVERIFY(!m_job->Result().completed);
    QCOMPARE(disc.sessions.size(), 0);
    // The drive is still unlocked at the end, although nothing was written.
    QVERIFY(Tray().contains("unlock"));
}

// ---- files that are not what was added -------------------------------------------------------------

// A track's file changes once it was handed to the engine: the burn does not write another file's
// audio or silence in its place, it fails naming the file.
void TestSonvellBurn::fileChangedAfterItWasAddedFailsTheBurn_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("cut") << "truncate";
    QTest::newRow("another file copied over it") << "copy";
    QTest::newRow("another file renamed over it") << "rename";
}

// The track's file is a copy in the per-test folder, so changing it leaves the shared tone intact.
// The change runs through the recording engine's prepare hook, after every file was added and
// measured and before the component prepares.
void TestSonvellBurn::fileChangedAfterItWasAddedFailsTheBurn()
{
    QFETCH(QString, change);
    QVERIFY(Activate());
    sonvell::AudioBurnJob in = Input();
    const QString track = m_dir->filePath("b.wav");
    // Writing it out rather than using Tone("b.wav") gives the test a file it is free to change.
    Write(track, ReadAll(Tone("b.wav")));
    in.tracks[1].Source = track;
    sonvell::AudioBurnRoad road(in);
    QStringList calls;
    // The tracks are in the engine's project, measured: then the file changes.
    const auto changeIt = [&] {
        if (change == "truncate")
            QVERIFY(QFile::resize(track, QFileInfo(track).size() / 2));
        if (change == "copy")
            Write(track, ReadAll(Tone("c.wav")));
        if (change == "rename") {
            Write(m_dir->filePath("new.wav"), ReadAll(Tone("c.wav")));
            // Replaces the file under the same name rather than rewriting its contents.
            QVERIFY(QFile::remove(track) && QFile::rename(m_dir->filePath("new.wav"), track));
        }
    };
    road.MakeEngine = [&](TFoxBurnerSDK &sdk) { return std::make_unique<RecordingEngine>(sdk, calls, changeIt); };
    QVERIFY(RunJob(road, Settings()));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(log.contains("] Burn process failed (\"b.wav\" changed since it was added; add the file again)"), qPrintable(log));
    QVERIFY(!m_job->Result().completed);
}

// A file that decodes to less than its measured length (a FLAC file cut short before it was added,
// whose header still counts all of it): a watched burn writes the rest of the track as silence and
// says so in the log; an unattended one, which nobody can judge, fails naming the file.
void TestSonvellBurn::fileEndingEarly_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("watched") << false;
    QTest::newRow("unattended") << true;
}

// The FLAC keeps its header but only the first half of its bytes. Its stated length is still 6
// seconds while its audio stops early, and exitSwitch decides whether the burn is watched.
void TestSonvellBurn::fileEndingEarly()
{
    QFETCH(bool, unattended);
    const QString whole = m_dir->filePath("whole.flac"), cut = m_dir->filePath("cut.flac");
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-i", Tone("c.wav"), "-c:a", "flac", whole});
    QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    const QByteArray bytes = ReadAll(whole);
    // Half the bytes of the 6-second FLAC of c.wav.
    Write(cut, bytes.left(bytes.size() / 2));
    QVERIFY(Activate());
    sonvell::AudioBurnJob in = Input();
    in.tracks[2].Source = cut;
    sonvell::AudioBurnRoad road(in);
    burn::JobSettings s = Settings();
    s.exitSwitch = unattended;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    const QRegularExpression note(QStringLiteral("\\] \"cut\\.flac\" ended [0-9.]+ seconds before its stated length; the rest "
                                                 "of the track is silent\n"));
    // Both modes log the shortfall; only the watched burn then completes.
    QVERIFY2(log.contains(note), qPrintable(log));
    QCOMPARE(m_job->Result().completed, !unattended);
    QCOMPARE(log.contains("] Burn process completed successfully"), !unattended);
    if (unattended)
        QVERIFY2(log.contains(
                     QRegularExpression(QStringLiteral("\\] Burn process failed \\(\"cut\\.flac\" ended [0-9.]+ seconds"))),
                 qPrintable(log));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without widgets. Its event loop
// serves the job's queued calls and timers.
QTEST_GUILESS_MAIN(TestSonvellBurn)
#include "tst_sonvell_burn.moc"
