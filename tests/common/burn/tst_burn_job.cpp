// The job road without a window: a data disc job on emulated drives, answered by a scripted host.
// Every option of the options dialog and of the process panel is shown on the written disc (its
// status, the speed it was written at, its label, its sessions, the tray), and the job's own
// decisions (unattended answers, Cancel, failed and cancelled preparations, the end of the job)
// in its log and result.
#include "common/SettingsPaths.h"
#include "common/burn/DataDiscRoad.h"
#include "common/burn/ImageMakeRoad.h"
#include "common/burn/Job.h"
#include "common/compilation/CompilationDocument.h"
#include "tests/support/JobTestBench.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/sessions/SectorSource.h"
#include "engine/sessions/SessionVolume.h"
#include "platform/Fakes.h"
#include "tests/support/Files.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace tessamond::devices::emu;

namespace {

using jobtest::kRunLimitMs;

using qmtest::WriteFile;

using qmtest::ReadText;

// Opens the image file as a sector source and reads the ISO volume label of its session 0. If
// either step fails, the text "unreadable: " plus the status text is returned, so a label
// comparison fails and shows the reason.
QString IsoLabel(const QString &image)
{
    tessamond::sessions::FileSectorSource src;
    tessamond::sessions::SessionVolume volume;
    tessamond::Status st;
    if (!src.open(image, st) || !volume.open(src, 0, st))
        return "unreadable: " + st.text;
    return volume.isoVolumeLabel();
}

}   // namespace

class TestBurnJob : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void optionsReachTheDisc_data();
    void optionsReachTheDisc();
    void unattendedAsksNothing_data();
    void unattendedAsksNothing();
    void cancelTheRun_data();
    void cancelTheRun();
    void failedBurnEndsTheJob();
    void declinedEraseOfAFurtherCopy_data();
    void declinedEraseOfAFurtherCopy();
    void erasedDiscIsReadAgain();
    void preparationEndsTheJobEarly_data();
    void preparationEndsTheJobEarly();
    void preparationWithoutItsWindow_data();
    void preparationWithoutItsWindow();
    void endOfTheJob_data();
    void endOfTheJob();
    void roadWithoutDriveOrCopies();
    void endsAfterTheEnginesRun_data();
    void endsAfterTheEnginesRun();
    void workBeforeTheCopyStarts_data();
    void workBeforeTheCopyStarts();
    void roadTextsAndCancelDisplay_data();
    void roadTextsAndCancelDisplay();
    void imageMakeRoad_data();
    void imageMakeRoad();
    void verificationOfEveryTree_data();
    void verificationOfEveryTree();

private:
    bool Activate();
    burn::DataDiscJob Input();
    static burn::JobSettings OnDriveD();
    // Starts the job and waits for its end; false when it did not end in time.
    bool RunJob(burn::JobRoad &road, const burn::JobSettings &settings, const std::function<void()> &whileRunning = {});
    Medium DiscNow();
    // Drive D holds a rewritable CD with a session (old.img): used, whatever the session holds.
    void UsedRewritableCd();
    // Reads the emulated drive's tray log for drive D. Tests count the "eject" and "unlock"
    // entries in it.
    QString Tray() const { return ReadText(mediumFolder(m_desc, 'D') + "/tray.log"); }

    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_desc;
    Description m_drives;
    jobtest::Bench m_bench;
    // These three are references into the bench. Assigning through them, as imageMakeRoad does,
    // replaces the bench's own engine, host and job, and the bench's Reset clears them.
    std::unique_ptr<TFoxBurnerSDK> &m_sdk = m_bench.sdk;
    std::unique_ptr<jobtest::ScriptedHost> &m_host = m_bench.host;
    std::unique_ptr<burn::Job> &m_job = m_bench.job;
    compilation::CompilationDocument m_doc;
};

void TestBurnJob::init()
{
    // A fixed English locale for the texts the job writes into its log.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fake = std::make_unique<platform::FakePlatform>();
    m_fake->system->drives = {"/dev/sr0"};
    m_dir = std::make_unique<QTemporaryDir>();
    m_desc = m_dir->filePath("drives.json");
    m_drives = {};
    // Each test starts with one drive, D, holding a DVD+R. Tests change `m_drives` before Activate
    // to put in another medium, speeds or faults.
    Drive d;
    d.letter = 'D';
    d.medium.type = mtcDVD_PLUS_R;
    m_drives.drives << d;
    m_doc.New();
    // Three 5000-byte files with different contents ('a', 'b', 'c'), each appended to the
    // compilation's root. This is why Input sets totalFiles to 3 and why a verification finds a
    // changed file1.txt.
    for (int i = 0; i < 3; ++i) {
        compilation::NewItem item;
        item.Name = QStringLiteral("file%1.txt").arg(i);
        item.Source = m_dir->filePath(item.Name);
        item.Size = 5000;
        WriteFile(item.Source, QByteArray(5000, char('a' + i)));
        m_doc.AppendFile(m_doc.RootElement(), item);
    }
}

void TestBurnJob::cleanup()
{
    m_bench.Reset();
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

// Passes the current `m_drives` to the bench, so any changes a test made to the drives must come
// before this call.
bool TestBurnJob::Activate() { return m_bench.Activate(m_desc, m_drives); }

// The settings of a job on the fixture's one drive, D:.
burn::JobSettings TestBurnJob::OnDriveD()
{
    burn::JobSettings s;
    // Device 1 is the same index the written disc is reopened with in Input.
    s.device = 1;
    s.driveLetter = 'D';
    return s;
}

burn::DataDiscJob TestBurnJob::Input()
{
    burn::DataDiscJob in;
    in.fsIndex = burn::fsISO;
    in.fields.AutoISO = true;
    in.fields.Finalize = false;
    in.fields.Eject = false;
    // The title template gives "JOB1", or "JOB2" when the disc is burned a second time;
    // optionsReachTheDisc checks both.
    in.fields.str_DiscTitle = "JOB%disc%";
    in.root = m_doc.RootElement();
    in.totalFiles = 3;
    in.driveEntry = "D: QMEMU Emulated Writer";
    // Reopens device 1 after the burn so the job can verify what was written. When the engine
    // returns nothing, its last error text is handed back through `error`.
    in.openWrittenDisc = [this](QString &error) {
        std::unique_ptr<DiscFiles> disc = m_sdk->OpenDiscFiles(1);
        if (!disc)
            error = m_sdk->LastErrorText();
        return disc;
    };
    return in;
}

bool TestBurnJob::RunJob(burn::JobRoad &road, const burn::JobSettings &settings, const std::function<void()> &whileRunning)
{
    return m_bench.Run(road, settings, whileRunning);
}

void TestBurnJob::UsedRewritableCd()
{
    m_drives.drives[0].medium.type = mtcCD_RW;
    // An old session of 64 sectors of 2048 bytes (131072 bytes). A test can then check whether
    // that file is still the disc's first track.
    WriteFile(m_dir->filePath("old.img"), QByteArray(64 * 2048, 'o'));
    Session earlier;
    earlier.tracks << dataTrack(m_dir->filePath("old.img"));
    m_drives.drives[0].medium.sessions << earlier;
}

Medium TestBurnJob::DiscNow()
{
    Medium m;
    tessamond::Status error;
    // Every later check depends on the disc's state, so a failed read ends the test run at once.
    if (!readMedium(m_desc, 'D', m, error))
        qFatal("%s", qPrintable(error.text));
    return m;
}

// ---- every option reaches the written disc ----------------------------------------------------------

void TestBurnJob::optionsReachTheDisc_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("finalize on") << "finalize";
    QTest::newRow("finalize off") << "open";
    QTest::newRow("write speed of the chosen entry") << "speed";
    QTest::newRow("lowest speed") << "lowspeed";
    QTest::newRow("disc name from the template") << "label";
    QTest::newRow("original disc name of a continued disc") << "multilabel";
    QTest::newRow("two copies") << "copies";
    QTest::newRow("eject") << "eject";
    QTest::newRow("verify") << "verify";
    QTest::newRow("verify unticked during the burn") << "untick";
    QTest::newRow("unattended with verify") << "unattended verify";
    QTest::newRow("unattended, verify ticked during the burn") << "unattended tick";
}

void TestBurnJob::optionsReachTheDisc()
{
    QFETCH(QString, option);
    QVERIFY(Activate());
    burn::DataDiscJob in = Input();
    burn::JobSettings s = OnDriveD();
    s.caption = "Corvale - Quellmore";
    // Three entries with unit 1385: entry 0 writes at 16 x 1385 = 22160 KB/s, and entry 2 writes
    // at 4 x 1385 = 5540.
    in.speeds.entries = {"16x", "8x", "4x"};
    in.speeds.driveSpeedUnit = 1385;
    in.speeds.selected = 0;
    if (option == "finalize")
        in.fields.Finalize = true;
    if (option == "speed")
        in.speeds.selected = 2;
    if (option == "lowspeed")
        in.fields.bool_LowSpeed = true;
    if (option == "multilabel") {
        in.fields.MultiLabel = true;
        in.sessionLabel = "FIRSTSESSION";
    }
    if (option == "copies")
        s.copies = 2;
    if (option == "eject")
        s.eject = true;
    if (option == "verify" || option == "untick" || option == "unattended verify")
        s.verify = true;
    // Both "unattended" rows run with the exit switch on.
    s.exitSwitch = option.startsWith("unattended");
    QStringList shownLabels;
    in.showLabel = [&](const QString &label) { shownLabels << label; };
    burn::DataDiscRoad road(in);
    // Connected before the recorder below, so the box is unticked in answer to the job's first
    // tick signal.
    if (option == "untick")
        connect(m_job.get(), &burn::Job::VerifyTicked, m_job.get(), [this] { m_job->SetVerify(false); });
    QList<bool> ticks;   // what the panel's box shows
    connect(m_job.get(), &burn::Job::VerifyTicked, m_job.get(), [&ticks](bool on) { ticks << on; });
    if (option == "unattended verify") {
        // The verification compares with the sources: a source changed after the burn differs.
        connect(m_job.get(), &burn::Job::VerifyStarted, m_job.get(),
                [this] { WriteFile(m_dir->filePath("file1.txt"), QByteArray(5000, 'z')); });
    }
    if (option == "unattended tick") {
        // A user ticks the box of an unattended run: the job keeps to its settings and says so.
        connect(m_job.get(), &burn::Job::ProgressChanged, m_job.get(), [this, &ticks] {
            if (ticks.size() == 1)
                m_job->SetVerify(true);
        });
    }
    QVERIFY(RunJob(road, s));

    const QString log = m_job->Log().PlainText();
    // Only the unattended verify row ends incomplete, because its verification finds the changed
    // source.
    QVERIFY2(m_job->Result().completed == (option != "unattended verify"), qPrintable(log));   // a source differs
    const Medium disc = DiscNow();
    // Two copies on a disc that is not finalized become two sessions on the same disc.
    const int sessions = option == "copies" ? 2 : 1;
    QCOMPARE(disc.sessions.size(), sessions);
    QCOMPARE(log.count("] Burn process completed successfully"), sessions);
    QCOMPARE(log.count("] Burn process started"), sessions);   // once a copy, not once a progress event
    const Track &track = disc.sessions.last().tracks.first();
    QCOMPARE(disc.status, option == "finalize" ? int(mtCompleteDisk) : int(mtIncompleteDisk));
    // The drive's usual DVD speeds run from 16x to 2x; the lowest speed is the drive's lowest.
    QCOMPARE(track.writeSpeed, option == "speed" ? 4 * 1385 : option == "lowspeed" ? 2 * 1385 : 16 * 1385);
    if (option == "multilabel") {
        // A continued disc keeps the label of its first session, and no label is shown to the
        // user.
        QCOMPARE(IsoLabel(track.file), QString("FIRSTSESSION"));
        QVERIFY(shownLabels.isEmpty());
    } else {
        QCOMPARE(IsoLabel(track.file), QString("JOB%1").arg(sessions));
        QCOMPARE(shownLabels.last(), QString("JOB%1").arg(sessions));
    }
    if (option == "copies") {
        QVERIFY(log.contains("Disc #1 of 2") && log.contains("Disc #2 of 2"));
        QCOMPARE(log.count("Corvale - Quellmore"), 1);   // one header for the job
    }
    // An eject is logged only when asked for, but the drive is unlocked once for every copy.
    QCOMPARE(Tray().count("eject"), option == "eject" ? 1 : 0);
    QCOMPARE(Tray().count("unlock"), sessions);
    if (option == "unattended tick")
        QCOMPARE(ticks, (QList<bool>{false, false}));
    const bool verified = option == "verify";
    // Only the "verify" row completes a verification. The "untick" row has it switched off during
    // the burn. The "unattended verify" row starts one that fails on the file changed at
    // VerifyStarted.
    QCOMPARE(log.contains("] Verify process completed successfully (3 files checked)"), verified);
    QCOMPARE(log.contains("Verify process started"), verified || option == "unattended verify");
    QCOMPARE(log.contains("File differs from its source: D:/FILE1.TXT"), option == "unattended verify");
    // No row puts a question to the host.
    QVERIFY(m_host->asked.isEmpty());
}

// ---- an unattended job takes the answer that loses nothing -----------------------------------------

// A road with texts of its own (see roadTextsAndCancelDisplay too).
class CopyLikeRoad : public burn::DataDiscRoad {
public:
    using DataDiscRoad::DataDiscRoad;
    // Same traits as the data disc road, but with no Cancel question, no "Applying settings" line,
    // no full bar on Cancel, and texts of its own for the start action, the time remaining at the
    // start and the not-erased line.
    Traits GetTraits() const override
    {
        Traits t = DataDiscRoad::GetTraits();
        t.cancelQuestion.clear();
        t.applyingLine = false;
        t.cancelFillsBar = false;
        t.startAction = "Copying to image...";
        t.remainingAtStart = "Estimating...";
        t.notErased = "Nothing was erased.";
        return t;
    }
};

void TestBurnJob::unattendedAsksNothing_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ownWords");     // a road with its own texts
    QTest::addColumn<QString>("refusal");   // the road's own reason not to start
    // The line column is the reason the unattended job writes to its log instead of asking the
    // user. The refusal column is a reason the road itself gives not to start.
    QTest::newRow("no disc") << int(mtcNone) << false << false << "There is no disc in the drive." << false << QString();
    QTest::newRow("CD-ROM") << int(mtcCD_ROM) << false << false << "The disc is not writable." << false << QString();
    QTest::newRow("rewritable with data")
        << int(mtcDVD_PLUS_RW) << true << false
        << "The rewritable disc you inserted is not empty. The disc was not erased, so the files already on it are kept." << false
        << QString();
    QTest::newRow("rewritable with data, the road's words")
        << int(mtcDVD_PLUS_RW) << true << false << "The rewritable disc you inserted is not empty. Nothing was erased." << true
        << QString();
    QTest::newRow("missing boot image") << int(mtcCD_R) << false << true << "Please specify boot image file in Options > Boot."
                                        << false << QString();
    // A disc that was to be continued and cannot be: its reason, before the erase question.
    QTest::newRow("refused continuation") << int(mtcDVD_PLUS_RW) << true << false << "Session 1 cannot be read." << false
                                          << "Session 1 cannot be read.";
}

void TestBurnJob::unattendedAsksNothing()
{
    QFETCH(int, mediumType);
    QFETCH(bool, withSession);
    QFETCH(bool, boot);
    QFETCH(QString, line);
    QFETCH(bool, ownWords);
    m_drives.drives[0].medium.type = mediumType;
    if (withSession) {
        // A real ISO image of one file, made with xorriso, becomes the disc's earlier session, so
        // the rows with a session need that tool.
        const QString image = m_dir->filePath("old.iso");
        WriteFile(m_dir->filePath("old/old.txt"), "earlier session");
        QM_REQUIRE_TOOLS("xorriso");
        const qmtest::ProcessRun xorriso = qmtest::RunProcess("xorriso",
                                                              {"-as", "mkisofs", "-quiet", "-o", image, m_dir->filePath("old")});
        QVERIFY2(xorriso.ok, qPrintable(xorriso.output));
        Session session;
        session.tracks << dataTrack(image);
        m_drives.drives[0].medium.sessions << session;
    }
    QVERIFY(Activate());
    burn::DataDiscJob in = Input();
    // Only the boot row turns boot mode on, and its boot image file does not exist.
    in.bootMode = boot;
    in.fields.BootImage = m_dir->filePath("missing.img");
    QFETCH(QString, refusal);
    in.refusal = refusal;
    std::unique_ptr<burn::DataDiscRoad> road = ownWords ? std::make_unique<CopyLikeRoad>(in)
                                                        : std::make_unique<burn::DataDiscRoad>(in);
    burn::JobSettings s = OnDriveD();
    // An unattended run with log saving off, yet the log is expected in the log file.
    s.exitSwitch = true;
    s.saveLog = false;
    QVERIFY(RunJob(*road, s));
    QVERIFY(m_host->asked.isEmpty());
    const burn::JobResult r = m_job->Result();
    // The job never started a burn, does not count as completed, and asks for the window to close.
    QVERIFY(!r.completed);
    QVERIFY(r.close);
    QVERIFY(!r.started);
    const QString log = ReadText(SettingsPaths::LogFile());   // saved although SaveLog is off
    QVERIFY2(log.contains("] " + line), qPrintable(log));
    QCOMPARE(DiscNow().sessions.size(), withSession ? 1 : 0);   // nothing written, nothing erased
}

// ---- Cancel ------------------------------------------------------------------------------------------

void TestBurnJob::cancelTheRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Yes aborts") << "yes";
    QTest::newRow("No burns on") << "no";
    // Nobody answers an unattended run: a Cancel request stands.
    QTest::newRow("unattended: the request stands") << "unattended";
    // A second Cancel (a close request) answered while the first question is open: the run is
    // cancelled once, whatever the first question is answered then.
    QTest::newRow("a second Cancel while the first is asked") << "twice";
}

void TestBurnJob::cancelTheRun()
{
    QFETCH(QString, how);
    const bool cancelled = how != "no";
    // At pace 1 the emulated drive writes in real time. At 600 KB/s the 2 MiB file (2 << 20 =
    // 2097152 bytes) takes several seconds, enough time to send Cancel during the burn.
    m_drives.pace = 1;   // real time at 1x CD speed: long enough to cancel
    m_drives.drives[0].medium.type = mtcCD_R;
    m_drives.drives[0].writeSpeeds = {600};
    compilation::NewItem big;
    big.Name = "big.bin";
    big.Source = m_dir->filePath("big.bin");
    WriteFile(big.Source, QByteArray(2 << 20, 'b'));
    m_doc.AppendFile(m_doc.RootElement(), big);
    QVERIFY(Activate());
    burn::DataDiscRoad road(Input());
    burn::JobSettings s = OnDriveD();
    s.exitSwitch = how == "unattended";
    // The Yes and No rows script one answer. The "twice" row scripts two Yes answers and calls
    // Cancel again while the first question is open, which puts a second question.
    if (how == "yes" || how == "no")
        m_host->answers = {how == "yes"};
    if (how == "twice") {
        m_host->answers = {true, true};
        m_host->whileAsking = [this] { m_job->Cancel(); };
    }
    QVERIFY(RunJob(road, s, [this] {
        QTRY_VERIFY_WITH_TIMEOUT(m_job->Log().PlainText().contains("Burn process started"), kRunLimitMs);
        QVERIFY(m_job->Busy());
        m_job->Cancel();
        // The expected value is false only when no scripted answer is left and the run is already
        // cancelled. After the No answer, or while answers remain, Cancel is still offered.
        QCOMPARE(m_job->CanCancel(), !m_host->answers.isEmpty() || !m_job->Result().cancelled);
    }));
    // Unattended runs ask nothing, and the "twice" row asks two questions. Every question is the
    // cancel warning.
    QCOMPARE(m_host->asked.size(), how == "unattended" ? 0 : how == "twice" ? 2 : 1);
    for (const QString &question : m_host->asked)
        QVERIFY(question.startsWith("cancel: If you stop this disc burn now"));
    const QString log = m_job->Log().PlainText();
    // A cancelled run logs "Cancelling" and the failure line exactly once, even when Cancel was
    // asked for twice. The drive is unlocked either way.
    QCOMPARE(log.count("] Cancelling"), cancelled ? 1 : 0);
    QCOMPARE(log.count("] Burn process failed ("), cancelled ? 1 : 0);
    QCOMPARE(m_job->Result().cancelled, cancelled);
    QCOMPARE(m_job->Result().completed, !cancelled);
    QVERIFY(Tray().contains("unlock"));
}

// ---- a failed burn neither verifies nor makes a further copy -----------------------------------------

void TestBurnJob::failedBurnEndsTheJob()
{
    // The drive fails at sector 60. The 400000-byte file alone takes about 195 sectors of 2048
    // bytes, so the image reaches that sector.
    m_drives.drives[0].faults.writeErrorAtSector = 60;
    compilation::NewItem big;
    big.Name = "big.bin";
    big.Source = m_dir->filePath("big.bin");
    WriteFile(big.Source, QByteArray(400000, 'b'));
    m_doc.AppendFile(m_doc.RootElement(), big);
    QVERIFY(Activate());
    burn::DataDiscRoad road(Input());
    // Two copies and verify are both asked for. The checks below show that the failed first copy
    // runs neither.
    burn::JobSettings s = OnDriveD();
    s.copies = 2;
    s.verify = true;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(log.contains("] Burn process failed (Write error at sector 60"), qPrintable(log));
    QVERIFY2(!log.contains("Verify process"), qPrintable(log));
    QVERIFY(!log.contains("Disc #2 of 2"));
    QCOMPARE(log.count("] Burn process started"), 1);
    QVERIFY(!m_job->Result().completed);
    QVERIFY(!m_job->Result().cancelled);
    QVERIFY(m_host->asked.isEmpty());
}

// ---- a declined erase of a further copy of a blank-only road ----------------------------------------

void TestBurnJob::declinedEraseOfAFurtherCopy_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<bool>("usedAtStart");   // the first copy already finds a used disc
    QTest::newRow("watched: the copy counts as done, the job goes on") << false << false;
    QTest::newRow("unattended: nobody declined, the job ends") << true << false;
    // Declined for the first disc, nothing was burned: the job has not done what it was asked.
    QTest::newRow("watched, the first disc: the job ends") << false << true;
}

void TestBurnJob::declinedEraseOfAFurtherCopy()
{
    QFETCH(bool, unattended);
    QFETCH(bool, usedAtStart);
    // The first copy fills the blank rewritable disc; the further ones find it used.
    m_drives.drives[0].medium.type = mtcDVD_PLUS_RW;
    if (usedAtStart)
        UsedRewritableCd();
    QVERIFY(Activate());
    burn::DataDiscJob in = Input();
    in.blankOnly = true;
    burn::DataDiscRoad road(in);
    burn::JobSettings s = OnDriveD();
    s.copies = 3;
    s.exitSwitch = unattended;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    const QString question = "The rewritable disc you inserted is not empty.";
    // Unattended runs ask nothing. The watched run that starts on a used disc asks once, and the
    // watched run that starts on a blank disc asks twice.
    const QStringList asked = unattended    ? QStringList()
                              : usedAtStart ? QStringList{"erase: " + question}
                                            : QStringList{"erase: " + question, "erase: " + question};
    QCOMPARE(m_host->asked, asked);
    // Only the unattended run writes the not-erased line to its log.
    QCOMPARE(log.count("] " + question + " The disc was not erased, so the files already on it are kept."), unattended ? 1 : 0);
    QCOMPARE(log.count("] Burn process started"), usedAtStart ? 0 : 1);
    QVERIFY(!log.contains("Disc #2 of 3"));
    // The job completes only in the watched row whose first copy was burned. It closes only when
    // unattended.
    QCOMPARE(m_job->Result().completed, !unattended && !usedAtStart);
    QCOMPARE(m_job->Result().close, unattended);
    QCOMPARE(DiscNow().sessions.size(), 1);   // nothing erased, nothing written over
    if (usedAtStart)
        QCOMPARE(DiscNow().sessions.first().tracks.first().file, m_dir->filePath("old.img"));
}

// ---- an erase the job ran itself is followed by a fresh reading of the disc ------------------------

void TestBurnJob::erasedDiscIsReadAgain()
{
    UsedRewritableCd();
    QVERIFY(Activate());
    burn::DataDiscJob in = Input();
    in.blankOnly = true;
    burn::DataDiscRoad road(in);
    // One Yes answer to the erase question. The host then records "erased" as a second entry after
    // the question.
    m_host->answers = {true};
    QVERIFY(RunJob(road, OnDriveD()));
    QVERIFY2(m_job->Result().completed, qPrintable(m_job->Log().PlainText()));
    QCOMPARE(m_host->asked, (QStringList{"erase: The rewritable disc you inserted is not empty.", "erased"}));
    // The disc as the check found it, then as the erase left it: what the window shows is the disc
    // that is burned.
    QCOMPARE(m_host->readings, (QList<int>{mtIncompleteDisk, mtEmptyDisk}));
    QCOMPARE(DiscNow().sessions.size(), 1);
    // The disc's one session is the new burn, not old.img.
    QVERIFY(DiscNow().sessions.first().tracks.first().file != m_dir->filePath("old.img"));
}

// ---- the steps before the engine runs can end the job ------------------------------------------------

void TestBurnJob::preparationEndsTheJobEarly_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("source file gone") << "missing"
                                      << "] Prepare process failed" << true;
    QTest::newRow("disc too small") << "small"
                                    << "] Prepare process failed (There is not enough space on the disc)" << true;
    QTest::newRow("session cannot be loaded") << "reload"
                                              << "] The session cannot be read" << true;
    QTest::newRow("cancelled") << "cancel"
                               << "] Operation cancelled by user" << false;
}

void TestBurnJob::preparationEndsTheJobEarly()
{
    QFETCH(QString, how);
    QFETCH(QString, line);
    QFETCH(bool, unlocked);
    if (how == "small")
        m_drives.drives[0].medium.capacity = 10;
    if (how == "cancel")   // enough files that the walk is still going when Cancel comes
        for (int i = 0; i < 3000; ++i) {
            compilation::NewItem item;
            item.Name = QStringLiteral("many%1.txt").arg(i);
            item.Source = m_dir->filePath("file0.txt");
            m_doc.AppendFile(m_doc.RootElement(), item);
        }
    QVERIFY(Activate());
    burn::DataDiscJob in = Input();
    // The source is removed after the job input is built, so it is gone only when the preparation
    // looks for it.
    if (how == "missing")
        QFile::remove(m_dir->filePath("file1.txt"));
    if (how == "reload")
        in.reloadSession = [](QString &error) {
            error = "The session cannot be read";
            return false;
        };
    burn::DataDiscRoad road(in);
    burn::JobSettings s = OnDriveD();
    s.copies = 3;
    QStringList shown;
    connect(m_job.get(), &burn::Job::PreparationShown, m_job.get(), [&](const QString &status) {
        shown << status;
        // The Cancel is queued on the job's thread of events and runs after this handler returns,
        // not while the signal is being emitted.
        if (how == "cancel")
            QTimer::singleShot(0, m_job.get(), [this] { m_job->Cancel(); });
    });
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(log.contains(line), qPrintable(log));
    QVERIFY(!log.contains("Burn process"));
    QVERIFY(!log.contains("Disc #2"));   // no further copies
    // The totals give the time; nothing was written, so there is no write speed.
    QVERIFY2(log.contains("Total time: ") && !log.contains("Average write speed"), qPrintable(log));
    // A failed session reload ends the job before the preparation is shown. Every other row shows
    // it.
    QCOMPARE(shown.isEmpty(), how == "reload");
    QVERIFY(!m_job->Result().completed);
    QCOMPARE(m_job->Result().cancelled, how == "cancel");
    QCOMPARE(DiscNow().sessions.size(), 0);
    // A cancelled preparation leaves the drive locked state as it was. The failed preparations
    // still unlock it.
    QCOMPARE(Tray().contains("unlock"), unlocked);
}

// ---- a preparation without a window of its own: the process panel's Cancel asks first -------------

class PanelPreparationRoad : public burn::DataDiscRoad {
public:
    using DataDiscRoad::DataDiscRoad;
    // Same as the data disc road, but with no preparation window and no "Applying settings" line,
    // so a Cancel during preparation goes through the process panel's question.
    Traits GetTraits() const override
    {
        Traits t = DataDiscRoad::GetTraits();
        t.applyingLine = false;
        t.preparationWindow = false;
        return t;
    }
};

void TestBurnJob::preparationWithoutItsWindow_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes stops the preparation") << true;
    QTest::newRow("No prepares and burns on") << false;
}

void TestBurnJob::preparationWithoutItsWindow()
{
    QFETCH(bool, answer);
    for (int i = 0; i < 3000; ++i) {   // the walk is still going when Cancel comes
        compilation::NewItem item;
        item.Name = QStringLiteral("many%1.txt").arg(i);
        item.Source = m_dir->filePath("file0.txt");
        m_doc.AppendFile(m_doc.RootElement(), item);
    }
    QVERIFY(Activate());
    PanelPreparationRoad road(Input());
    burn::JobSettings s = OnDriveD();
    s.copies = 2;
    m_host->answers = {answer};
    QSignalSpy shown(m_job.get(), &burn::Job::PreparationShown);
    bool asked = false;
    // The first time the job enters Preparing, one Cancel is queued; `asked` keeps the two copies'
    // preparations from queueing a second.
    connect(m_job.get(), &burn::Job::StateChanged, m_job.get(), [&](burn::JobState state) {
        if (state == burn::JobState::Preparing && !asked) {
            asked = true;
            QTimer::singleShot(0, m_job.get(), [this] { m_job->Cancel(); });
        }
    });
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    // The preparation is never shown, and exactly one cancel question is asked.
    QCOMPARE(shown.count(), 0);
    QVERIFY(!log.contains("Applying settings"));
    QCOMPARE(m_host->asked.size(), 1);
    QVERIFY(m_host->asked.first().startsWith("cancel: If you stop this disc burn now"));
    QCOMPARE(log.contains("] Operation cancelled by user"), answer);
    QCOMPARE(log.contains("Burn process started"), !answer);
    QCOMPARE(log.contains("Disc #2 of 2"), !answer);
    QCOMPARE(m_job->Result().cancelled, answer);
    QCOMPARE(m_job->Result().completed, !answer);
    // After No, both copies are burned as two sessions. After Yes, nothing is written.
    QCOMPARE(DiscNow().sessions.size(), answer ? 0 : 2);
    QCOMPARE(Tray().contains("unlock"), !answer);   // a cancelled preparation leaves the drive as it was
}

// ---- the end of the job: log, shut-down, exit switch --------------------------------------------------

void TestBurnJob::endOfTheJob_data()
{
    QTest::addColumn<bool>("saveLog");
    QTest::addColumn<bool>("shutDown");
    QTest::addColumn<bool>("exitSwitch");
    QTest::addColumn<bool>("logSaved");
    QTest::addColumn<bool>("close");
    // The log is saved when asked for, and also on shut-down or with the exit switch. Those two
    // also close, as the finish decisions in the figures test show.
    QTest::newRow("nothing asked") << false << false << false << false << false;
    QTest::newRow("SaveLog") << true << false << false << true << false;
    QTest::newRow("shut down") << false << true << false << true << true;
    QTest::newRow("exit switch") << false << false << true << true << true;
}

void TestBurnJob::endOfTheJob()
{
    QFETCH(bool, saveLog);
    QFETCH(bool, shutDown);
    QFETCH(bool, exitSwitch);
    QFETCH(bool, logSaved);
    QFETCH(bool, close);
    QVERIFY(Activate());
    // Removes any log file left by an earlier test, so an empty read really means nothing was
    // saved.
    QFile::remove(SettingsPaths::LogFile());
    burn::DataDiscRoad road(Input());
    burn::JobSettings s = OnDriveD();
    s.saveLog = saveLog;
    s.exitSwitch = exitSwitch;
    // Sleep is kept off during the run and released at its end: `sleepCalls` is expected to be
    // {true, false}.
    s.preventSleep = true;
    // The shut-down choice is made while the job runs, as a user would make it on the panel.
    QVERIFY(RunJob(road, s, [&] { m_job->SetShutDown(shutDown); }));
    QVERIFY(m_job->Result().completed);
    QCOMPARE(m_job->Result().close, close);
    QCOMPARE(m_fake->power->powerOffCalls, shutDown ? 1 : 0);
    QCOMPARE(m_fake->power->sleepCalls, (QList<bool>{true, false}));
    const QString saved = ReadText(SettingsPaths::LogFile());
    QCOMPARE(!saved.isEmpty(), logSaved);
    if (logSaved)
        QCOMPARE(saved, m_job->Log().PlainText());
    // The totals close a log of more than seven lines.
    QVERIFY(m_job->Log().PlainText().contains("\nTotal time: 00:00:0"));
    QVERIFY(m_job->Log().PlainText().contains("\nAverage write speed: "));
    // Advance: back to the compilation with an empty log.
    m_job->Dismiss();
    QVERIFY(m_job->Log().IsEmpty());
    QCOMPARE(m_job->State(), burn::JobState::Idle);
}

// ---- a road without drive and copies (the shape of an image make) ---------------------------------

class ImageLikeRoad : public burn::DataDiscRoad {
public:
    using DataDiscRoad::DataDiscRoad;
    Traits GetTraits() const override
    {
        // With no drive, no copies and no verify, the job has no tray to touch and no Cancel
        // question. The road gives its own success line, checks nothing before the copy and writes
        // a one-line header.
        Traits t = DataDiscRoad::GetTraits();
        t.drive = false;
        t.copies = false;
        t.verify = false;
        t.cancelQuestion.clear();
        t.runSucceeded = "Build process completed successfully";
        return t;
    }
    burn::CopyCheck CheckBeforeCopy(burn::Job &) override { return {}; }
    QStringList HeaderLines(burn::Job &) override { return {"Image header"}; }
    void RunEngine(TFoxBurnerSDK &sdk) override { sdk.Burn(); }
};

void TestBurnJob::roadWithoutDriveOrCopies()
{
    QVERIFY(Activate());
    ImageLikeRoad road(Input());
    burn::JobSettings s;
    // Three copies, eject and verify are all asked for. The road's traits make the job ignore all
    // three.
    s.copies = 3;   // no copies on this road
    s.device = 1;
    s.eject = true;
    s.verify = true;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(m_job->Result().completed, qPrintable(log));
    // The road's header replaces the job's own header, so it opens the log.
    QVERIFY(log.startsWith("Image header\n"));
    QVERIFY(!log.contains("Disc #"));
    QCOMPARE(log.count("] Build process completed successfully"), 1);
    QVERIFY(!log.contains("Verify"));
    QVERIFY2(Tray().isEmpty(), qPrintable(Tray()));   // neither unlocked nor ejected
    QVERIFY(m_host->asked.isEmpty());
}

// The engine's run may go on for a moment past its burn-done event: the job ends after it, or a
// window that closes at the end would find the job busy and cancel instead of closing.
class LingeringRunRoad : public ImageLikeRoad {
public:
    using ImageLikeRoad::ImageLikeRoad;
    void RunEngine(TFoxBurnerSDK &sdk) override
    {
        // The run goes on for 300 ms after the engine's Burn returns.
        sdk.Burn();
        QThread::msleep(300);
    }
};

void TestBurnJob::endsAfterTheEnginesRun_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("windowed") << false;
    QTest::newRow("unattended") << true;
}

void TestBurnJob::endsAfterTheEnginesRun()
{
    QFETCH(bool, unattended);
    QVERIFY(Activate());
    LingeringRunRoad road(Input());
    burn::JobSettings s = OnDriveD();
    s.exitSwitch = unattended;
    s.saveLog = false;
    QList<bool> busyAtEnd;
    // Records whether the job still reports itself busy at each Finished signal. Exactly one
    // signal is expected, and it is not busy.
    connect(m_job.get(), &burn::Job::Finished, this, [&] { busyAtEnd << m_job->Busy(); });
    QVERIFY(RunJob(road, s));
    QVERIFY2(m_job->Result().completed, qPrintable(m_job->Log().PlainText()));
    QCOMPARE(busyAtEnd, QList<bool>{false});
}

// ---- work before the copy starts (a conversion): before "Disc #1", outside the totals' time ---------

class WorkFirstRoad : public burn::DataDiscRoad {
public:
    WorkFirstRoad(burn::DataDiscJob in, bool fails) : DataDiscRoad(std::move(in)), fails_(fails) {}
    // The work runs only once per job: `done_` turns the call for the second copy into a no-op.
    // The 1100 ms wait is longer than a one-second tick of the clock. A failure returns the line
    // to log and the outcome line.
    burn::StepResult BeforeCopyStarts(burn::Job &job) override
    {
        if (done_)
            return {};
        done_ = true;
        job.Log().Add("Converting... clip.avi");
        QTest::qWait(1100);   // longer than a tick of the job's clock
        if (fails_)
            return burn::StepResult::Fail("the conversion failed", "Prepare process failed");
        return {};
    }
    burn::StepResult BeforePreparation(burn::Job &job) override
    {
        // Records the job's clock at each copy's preparation before handing on to the data disc
        // road.
        clockAtPreparation << job.ElapsedText();
        return DataDiscRoad::BeforePreparation(job);
    }
    QStringList clockAtPreparation;

private:
    bool fails_;
    bool done_ = false;
};

void TestBurnJob::workBeforeTheCopyStarts_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("done") << false;
    QTest::newRow("failed") << true;
}

void TestBurnJob::workBeforeTheCopyStarts()
{
    QFETCH(bool, fails);
    QVERIFY(Activate());
    WorkFirstRoad road(Input(), fails);
    burn::JobSettings s = OnDriveD();
    s.copies = 2;
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(log.contains("Converting... clip.avi\n"), qPrintable(log));
    // The work's line appears once, although the job makes two copies.
    QCOMPARE(log.count("Converting..."), 1);   // once for the job
    if (fails) {
        QVERIFY2(log.contains("\nthe conversion failed\n"), qPrintable(log));
        QVERIFY(!log.contains("Disc #"));
        // A failed conversion ends the job before any preparation, so no clock reading was taken
        // and nothing was written.
        QVERIFY(road.clockAtPreparation.isEmpty());
        QVERIFY(!m_job->Result().completed);
        QCOMPARE(DiscNow().sessions.size(), 0);
        return;
    }
    // The work's line comes before the first copy's header.
    QVERIFY2(log.indexOf("Converting...") < log.indexOf("Disc #1 of 2"), qPrintable(log));
    QVERIFY2(m_job->Result().completed, qPrintable(log));
    // The job's clock starts after the work: each copy's preparation finds it at zero.
    QCOMPARE(road.clockAtPreparation, (QStringList{"00:00:00", "00:00:00"}));
}

// ---- a road's own start and remaining texts, no "Applying settings", Cancel without the full bar ---

void TestBurnJob::roadTextsAndCancelDisplay_data()
{
    QTest::addColumn<bool>("copyLike");
    QTest::newRow("data disc road") << false;
    QTest::newRow("road with its own texts") << true;
}

void TestBurnJob::roadTextsAndCancelDisplay()
{
    QFETCH(bool, copyLike);
    // The same slow CD-R burn as in cancelTheRun, so the Cancel arrives while the engine is
    // writing.
    m_drives.pace = 1;   // real time at 1x CD speed: long enough to cancel
    m_drives.drives[0].medium.type = mtcCD_R;
    m_drives.drives[0].writeSpeeds = {600};
    compilation::NewItem big;
    big.Name = "big.bin";
    big.Source = m_dir->filePath("big.bin");
    WriteFile(big.Source, QByteArray(2 << 20, 'b'));
    m_doc.AppendFile(m_doc.RootElement(), big);
    QVERIFY(Activate());
    std::unique_ptr<burn::DataDiscRoad> road = copyLike ? std::make_unique<CopyLikeRoad>(Input())
                                                        : std::make_unique<burn::DataDiscRoad>(Input());
    burn::JobSettings s = OnDriveD();
    // Yes confirms the Cancel on the data disc road. The road with its own texts asks no question,
    // so the answer is not used there.
    m_host->answers = {true};
    QStringList actions, allActions, remaining;
    connect(m_job.get(), &burn::Job::ActionChanged, m_job.get(), [&](const QString &a) {
        actions << a;
        allActions << a;
    });
    connect(m_job.get(), &burn::Job::RemainingChanged, m_job.get(), [&](const QString &r) { remaining << r; });
    QList<int> barsAfterCancel;
    bool cancelled = false;
    connect(m_job.get(), &burn::Job::ProgressChanged, m_job.get(), [&](const burn::ProgressDisplay &d) {
        if (cancelled && d.disc)
            barsAfterCancel << *d.disc;
    });
    QVERIFY(RunJob(*road, s, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(m_job->Log().PlainText().contains("Burn process started"), kRunLimitMs);
        cancelled = true;
        // `actions` is emptied at the Cancel, so it holds only the actions shown after it, while
        // `allActions` keeps every action of the run.
        actions.clear();
        m_job->Cancel();
    }));
    QVERIFY(m_job->Result().cancelled);
    const QString log = m_job->Log().PlainText();
    QCOMPARE(allActions.value(0), copyLike ? QString("Copying to image...") : QString("Preparing compilation..."));
    QCOMPARE(remaining.value(0), copyLike ? QString("Estimating...") : QString("calculation..."));
    QCOMPARE(log.contains("] Applying settings"), !copyLike);
    QVERIFY(log.contains("] Cancelling"));
    QCOMPARE(actions.value(0), QString("Cancelling..."));
    // The road with its own texts shows no disc figure after Cancel and ends with "Process
    // failed". The data disc road fills the bar to 100 and shows the write action at 100%.
    if (copyLike) {
        QVERIFY2(barsAfterCancel.isEmpty(), qPrintable(QString::number(barsAfterCancel.value(0))));
        QCOMPARE(actions.value(1), QString("Process failed"));
    } else {
        QCOMPARE(barsAfterCancel.value(0), 100);
        QCOMPARE(actions.value(1), QString("Writing to disc... 100%"));
    }
}

// ---- the image maker's road: the engine's image device writes one file ----------------------------

void TestBurnJob::imageMakeRoad_data()
{
    QTest::addColumn<bool>("sourceRemoved");
    QTest::addColumn<bool>("earlierLine");   // a line in the log before the job (an unattended message)
    QTest::addColumn<bool>("boot");
    QTest::newRow("made") << false << false << false;
    QTest::newRow("made after an earlier line") << false << true << false;
    QTest::newRow("preparation failed") << true << false << false;
    QTest::newRow("boot image with Joliet") << false << false << true;
}

void TestBurnJob::imageMakeRoad()
{
    QFETCH(bool, sourceRemoved);
    QFETCH(bool, earlierLine);
    QFETCH(bool, boot);
    tessamond::Status error;
    // Builds its own engine, host and job on the drive description instead of calling Activate.
    // Through the references, this replaces the bench's objects.
    QVERIFY(useDescription(m_desc, m_drives, error));
    m_sdk = std::make_unique<TFoxBurnerSDK>();
    m_sdk->LibraryFolder = QStringLiteral(QM_BIN_DIR);
    // The image device is turned on, and non-burning devices are listed, so device 1 is the image
    // writer. The part of its entry after the first word is checked.
    m_sdk->EnableImageDevice = true;
    m_sdk->BurningDevicesOnly = false;
    m_sdk->SetActive(true);
    QVERIFY(m_sdk->GetDevices() && m_sdk->SetBurnDevice(1));
    QCOMPARE(m_sdk->GetDevicesEntry(1).section(' ', 1), QString("Tessamond Image Writer"));
    m_host = std::make_unique<jobtest::ScriptedHost>(*m_sdk, m_desc);
    m_job = std::make_unique<burn::Job>(*m_sdk, *m_host);
    if (sourceRemoved)
        QVERIFY(QFile::remove(m_dir->filePath("file1.txt")));
    // A line already in the log before the job starts. It stays first, and the job's header
    // follows it.
    if (earlierLine)
        m_job->Log().Add("[12:00:00] Skipped \"x\": it does not exist.", burn::LogKind::Error);
    const QString image = m_dir->filePath("job.iso");
    // An older file at the target path shows whether a make replaces the image or keeps it.
    WriteFile(image, "an older image");
    burn::DataDiscJob in = Input();
    if (boot) {
        // The image maker's mapping: Joliet in boot mode too, and the cache size left as it was set.
        in.bootMode = true;
        in.fields.AutoISO = false;
        in.fields.ISOFileSystem = 1;
        in.fields.BootImage = m_dir->filePath("floppy.img");
        WriteFile(in.fields.BootImage, QByteArray(1474560, 'f'));
        // The 3 MiB cache size is set before the job and is expected unchanged afterwards.
        m_sdk->Options.CacheSize = 3 * 1048576;
    }
    burn::ImageMakeRoad road(in, image, "JOBIMAGE");
    burn::JobSettings s;
    s.caption = "Tamberin - Quellmore";
    QStringList captions;
    connect(m_job.get(), &burn::Job::CaptionChanged, m_job.get(), [&](const QString &c) { captions << c; });
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QStringList lines = log.split('\n');
    if (earlierLine)
        QVERIFY(lines.takeFirst().contains("Skipped"));
    // The header is the caption, the image path, the file system name and an empty line. The boot
    // row's settings give "ISO Level 3 + Joliet".
    QCOMPARE(lines.mid(0, 4), (QStringList{"Tamberin - Quellmore", image, boot ? "ISO Level 3 + Joliet" : "ISO Level 2", ""}));
    if (boot) {
        QVERIFY(m_sdk->Options.Switches.contains(osJolietFileSystem) && m_sdk->Options.Switches.contains(osBootable));
        QCOMPARE(m_sdk->Options.CacheSize, 3 * 1048576);
    }
    QVERIFY(!log.contains("Closing track"));
    QVERIFY(!log.contains("Disc #"));
    QVERIFY(m_host->asked.isEmpty());
    QCOMPARE(m_job->Result().completed, !sourceRemoved);
    QVERIFY2(log.contains(sourceRemoved ? "] Prepare process failed" : "] Build process completed successfully"),
             qPrintable(log));
    // The image file's size is rounded to the nearest whole MB (1048576 bytes), matching the size
    // line the job writes before its total time.
    const QString size = QString::number(std::llround(QFileInfo(image).size() / 1048576.0));
    QVERIFY2(log.contains("\nImage file size: " + size + " MB\nTotal time: 00:00:0"), qPrintable(log));
    // The older image is replaced by a make that succeeded, and kept by one that failed.
    if (sourceRemoved)
        QCOMPARE(ReadText(image), QString("an older image"));
    else
        QCOMPARE(IsoLabel(image), QString("JOBIMAGE"));
    // The 100% caption may arrive after the run has ended, so the check waits for it.
    QTRY_VERIFY(captions.contains("100% Tamberin - Quellmore"));
}

// The verification of an ISO+UDF disc reads both trees through the engine and shows its last
// figures before it ends; an empty compilation is verified by finding nothing, and the job completes.
void TestBurnJob::verificationOfEveryTree_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("three files") << 3;
    QTest::newRow("empty compilation") << 0;
}

void TestBurnJob::verificationOfEveryTree()
{
    QFETCH(int, files);
    QVERIFY(Activate());
    // The compilation is emptied after Activate, and the file count is set to 0 to match.
    if (files == 0)
        m_doc.New();
    burn::DataDiscJob in = Input();
    in.fsIndex = burn::fsISOUDF;
    in.totalFiles = files;
    QStringList trees;
    // Records each tree the job opens and opens it on device 1, session 0. When the engine returns
    // nothing, its error text goes through `error`.
    in.openWrittenTree = [&](TDiscTree tree, QString &error) {
        trees << burn::TreeName(tree);
        std::unique_ptr<DiscFiles> disc = m_sdk->OpenDiscTree(1, 0, tree);
        if (!disc)
            error = m_sdk->LastErrorText();
        return disc;
    };
    burn::DataDiscRoad road(in);
    burn::JobSettings s = OnDriveD();
    s.verify = true;
    QList<std::pair<qint64, qint64>> shown;
    connect(m_job.get(), &burn::Job::VerifyChecked, this, [&](qint64 checked, qint64 total) {
        shown << std::pair{checked, total};
    });
    QVERIFY(RunJob(road, s));
    const QString log = m_job->Log().PlainText();
    QVERIFY2(m_job->Result().completed, qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("] Verify process completed successfully (%1 files checked)").arg(files)),
             qPrintable(log));
    // The UDF tree is read first, then the ISO 9660 tree.
    QCOMPARE(trees, (QStringList{"UDF", "ISO 9660"}));
    if (files > 0) {
        QVERIFY(!shown.isEmpty());
        // The last figures shown before the end count every file as checked, out of the same
        // total.
        QCOMPARE(shown.last(), (std::pair<qint64, qint64>{files, files}));
    }
}

QTEST_GUILESS_MAIN(TestBurnJob)
#include "tst_burn_job.moc"
