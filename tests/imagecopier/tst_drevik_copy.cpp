// Drevik's copy road without a window, on emulated drives: data discs into ISO images compared with
// the tracks they hold, an audio CD into BIN/CUE read back by cd-info, unreadable sectors with each
// read-error option, Cancel, the checks before a copy (also of an image path that is no file to
// replace), the options as the engine receives them, and the image path changed for an audio CD.
#include "DrevikTestKit.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/Tools.h"
#include "tests/support/WriteFailures.h"

#include "common/SettingsPaths.h"
#include "common/playlists/PlaylistReader.h"
#include "engine/audio/CueSheet.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "imagecopier/DiscCopyRoad.h"
#include "platform/Fakes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace tessamond::devices::emu;
using namespace drevik_test;
using drevik::CopyOptions;

// Lets CopyOptions be a QTest data column and be read back with QFETCH, as optionsReachTheEngine
// does.
Q_DECLARE_METATYPE(drevik::CopyOptions)

namespace {

// Upper bound in milliseconds both for the wait on Finished in Copy and for the QTRY waits of the
// Cancel tests; a run longer than this makes Copy return false.
constexpr int kRunLimitMs = 120000;

// What cd-info reads from a CUE sheet: the first sector of each track with its flags, and the
// CD-Text lines.
struct CueReading {
    // Sector of each track's start as cd-info prints it; tracks of 400, 300 and 250 sectors read
    // as 0, 400 and 700.
    QList<int> trackStarts;
    QStringList flags;    // per track: "copy", "pre-emphasis" or both, "" for none
    QStringList cdText;   // "Disc TITLE: ...", "Track 1 PERFORMER: ...", in the order printed
    QString output;
};

// When cd-info cannot start or runs past 60 seconds, an empty reading is returned, so the caller's
// comparisons fail instead of the test hanging.
CueReading CdInfo(const QString &cue)
{
    CueReading r;
    QProcess p;
    p.start(QStringLiteral("cd-info"), {"--no-header", "--no-device-info", "--cue-file", cue});
    if (!p.waitForFinished(60000))
        return r;
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    // "  1: 00:02:00  000000 audio  false  yes   2        no": green, copy, channels, pre-emphasis.
    static const QRegularExpression track(
        QStringLiteral("^\\s*(\\d+): \\d\\d:\\d\\d:\\d\\d\\s+(\\d+) audio\\s+\\w+\\s+(yes|no)\\s+\\d+\\s+(yes|no)"));
    // A CD-Text header names who owns the field lines after it; fields seen before any header are
    // dropped because `current` is still empty.
    static const QRegularExpression owner(QStringLiteral("^CD-TEXT for (Disc|Track\\s+\\d+):"));
    static const QRegularExpression field(QStringLiteral("^\\t(TITLE|PERFORMER|SONGWRITER): (.*)$"));
    // Holds "Disc" or "Track N" with its whitespace squeezed, so "Track   1" is stored as "Track
    // 1".
    QString current;
    for (const QString &line : r.output.split(QLatin1Char('\n'))) {
        // Rows with a number of 100 or more fit the same pattern but are not counted as tracks.
        if (const auto m = track.match(line); m.hasMatch() && m.captured(1).toInt() < 100) {
            r.trackStarts << m.captured(2).toInt();
            QStringList flags;
            if (m.captured(3) == QLatin1String("yes"))
                flags << QStringLiteral("copy");
            if (m.captured(4) == QLatin1String("yes"))
                flags << QStringLiteral("pre-emphasis");
            // Joined with a space, so a track with both flags gives "copy pre-emphasis" and one
            // with neither gives "".
            r.flags << flags.join(QLatin1Char(' '));
        } else if (const auto o = owner.match(line); o.hasMatch())
            current = o.captured(1).simplified();
        else if (const auto f = field.match(line); f.hasMatch() && !current.isEmpty())
            r.cdText << current + QLatin1Char(' ') + f.captured(1) + QStringLiteral(": ") + f.captured(2);
    }
    return r;
}

}   // namespace

// Each test fills m_drives, Activate turns that description into drives the SDK lists, and Copy
// runs a DiscCopyRoad through a burn::Job; init and cleanup give every test a fresh fake platform,
// temporary folder and engine.
class TestDrevikCopy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dataDiscsToIso_data();
    void dataDiscsToIso();
    void audioCdToBinAndCue_data();
    void audioCdToBinAndCue();
    void unreadableSectors_data();
    void unreadableSectors();
    void cancelMidCopy();
    void refusedBeforeTheCopy_data();
    void refusedBeforeTheCopy();
    void imagePathThatIsNoFile_data();
    void imagePathThatIsNoFile();
    void optionsReachTheEngine_data();
    void optionsReachTheEngine();
    void fullCapacityLeavesTheUnwrittenPartAHole_data();
    void fullCapacityLeavesTheUnwrittenPartAHole();
    void audioCdWithIsoPath_data();
    void audioCdWithIsoPath();
    void changedPathNeverReplaces_data();
    void changedPathNeverReplaces();
    void severalSessionsOpenWithTheLast_data();
    void severalSessionsOpenWithTheLast();
    void failedCopyKeepsTheEarlierImage_data();
    void failedCopyKeepsTheEarlierImage();
    void plantedLinksAreNotFollowed_data();
    void plantedLinksAreNotFollowed();

private:
    bool Activate();
    // Runs a copy of drive D into `image` and waits for the end of the job.
    bool Copy(const QString &image, const CopyOptions &options = {}, bool unattended = false,
              const std::function<void()> &whileRunning = {});
    // Tray reads the tray.log of emulated drive D, where the tests look for "unlock" and "eject".
    QString Log() const { return m_job->Log().PlainText(); }
    QString Tray() const { return QString::fromUtf8(ReadAll(mediumFolder(m_desc, 'D') + "/tray.log")); }
    QString Path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_desc;
    Description m_drives;
    std::unique_ptr<TFoxBurnerSDK> m_sdk;
    std::unique_ptr<ScriptedHost> m_host;
    std::unique_ptr<burn::Job> m_job;
    std::unique_ptr<drevik::DiscCopyRoad> m_road;
    // Every path passed to the job's showImagePath callback, in order; audioCdWithIsoPath checks
    // that only the changed .bin path appears.
    QStringList m_shownPaths;
};

void TestDrevikCopy::init()
{
    // An English locale for every test, so the log's texts and its number formatting match the
    // literal English strings the tests search for.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fake = std::make_unique<platform::FakePlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_desc = Path("drives.json");
    m_drives = {};
    m_shownPaths.clear();
}

void TestDrevikCopy::cleanup()
{
    // Teardown runs in the reverse order of Activate: the job, built from the SDK and the host,
    // goes first, then the host, which holds a reference to the SDK, then the SDK.
    m_job.reset();
    m_host.reset();
    m_sdk.reset();
    m_road.reset();
    // Clears the emulated-drive variable so no drive setting carries into the next test.
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

bool TestDrevikCopy::Activate()
{
    tessamond::Status error;
    // No test can run without its drives, so a description that cannot be used stops the run.
    if (!useDescription(m_desc, m_drives, error))
        qFatal("%s", qPrintable(error.text));
    m_sdk = std::make_unique<TFoxBurnerSDK>();
    m_sdk->LibraryFolder = QStringLiteral(QM_BIN_DIR);
    m_sdk->SetActive(true);
    // Reader drives are not writers, so the device list must include reading-only drives for drive
    // D to appear at all.
    m_sdk->BurningDevicesOnly = false;
    m_host = std::make_unique<ScriptedHost>(*m_sdk);
    m_job = std::make_unique<burn::Job>(*m_sdk, *m_host);
    // True only when the engine is active, devices were listed, and their count equals the number
    // of drives described.
    return m_sdk->Active() && m_sdk->GetDevices() && m_sdk->DeviceCount() == m_drives.drives.size();
}

bool TestDrevikCopy::Copy(const QString &image, const CopyOptions &options, bool unattended,
                          const std::function<void()> &whileRunning)
{
    drevik::DiscCopyJob in;
    in.imagePath = image;
    in.options = options;
    // Names the drive as the job shows it: letter D and the product "Reader" of the Reader helper.
    in.driveEntry = QStringLiteral("D: QMEMU Reader");
    // Records each image path the road reports, so the tests can see when an audio CD's path was
    // changed.
    in.showImagePath = [this](const QString &path) { m_shownPaths << path; };
    m_road = std::make_unique<drevik::DiscCopyRoad>(in);
    burn::JobSettings s;
    s.device = 1;
    s.driveLetter = QLatin1Char('D');
    // The unattended flag is passed as exitSwitch; the tests then expect no questions and the
    // reasons in the log instead.
    s.exitSwitch = unattended;
    s.caption = QStringLiteral("Disc Backup - Quellmore");
    // The spy exists before Start, so a Finished signal sent during Start, as when a copy is
    // refused before it begins, is still counted.
    QSignalSpy finished(m_job.get(), &burn::Job::Finished);
    if (!m_job->Start(*m_road, s))
        return false;
    // whileRunning runs once Start has returned, while the job may still be running; the Cancel
    // tests use it to cancel in the middle.
    if (whileRunning)
        whileRunning();
    // Finished may already have arrived during Start or the callback; otherwise the wait is
    // bounded by kRunLimitMs.
    return finished.count() > 0 || finished.wait(kRunLimitMs);
}

// ---- data discs into ISO images ---------------------------------------------------------------------

void TestDrevikCopy::dataDiscsToIso_data()
{
    // The image name also picks the format: a name ending in .bin gives ffBin, any other name here
    // gives ffISO.
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<QList<int>>("sessionSectors");   // one data track per session
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("kind");
    QTest::newRow("data CD") << int(mtcCD_ROM) << QList<int>{3000} << "cd.iso"
                             << "CD-ROM";
    QTest::newRow("data DVD") << int(mtcDVD_ROM) << QList<int>{10240} << "dvd.iso"
                              << "DVD-ROM";
    QTest::newRow("multi-session CD") << int(mtcCD_R) << QList<int>{2000, 700, 300} << "multi.iso"
                                      << "CD-R";
    // A DVD has no raw sectors: its BIN image holds the same 2048-byte sectors.
    QTest::newRow("data DVD into a .bin path") << int(mtcDVD_ROM) << QList<int>{10240} << "dvd.bin"
                                               << "DVD-ROM";
}

void TestDrevikCopy::dataDiscsToIso()
{
    QFETCH(int, mediumType);
    QFETCH(QList<int>, sessionSectors);
    QFETCH(QString, image);
    QFETCH(QString, kind);
    // Session i's track gets seed i + 1, so every track holds different bytes and data copied to
    // the wrong address shows up.
    QVector<Session> sessions;
    for (int i = 0; i < sessionSectors.size(); ++i)
        sessions << Session{{DataTrack(Path(QStringLiteral("track%1.img").arg(i + 1)), sessionSectors[i], i + 1)}};
    m_drives.drives << Reader('D', mediumType, sessions);
    QVERIFY(Activate());
    // The end of the copy follows the engine's burn-done event at once, without a pause of its own:
    // it has come before anything posted after that event.
    QSignalSpy ended(m_job.get(), &burn::Job::Finished);
    // -1 means the timer posted on OnBurnDone has not run yet; once it runs it records how many
    // Finished signals had come by then.
    int endedAfterBurnDone = -1;
    connect(m_sdk.get(), &TFoxBurnerSDK::OnBurnDone, this,
            [&] { QTimer::singleShot(0, this, [&] { endedAfterBurnDone = int(ended.count()); }); });
    QVERIFY(Copy(Path(image)));
    QVERIFY2(m_job->Result().completed, qPrintable(Log()));
    // The posted timer may run only after Copy returns, so the test waits for it.
    QTRY_VERIFY(endedAfterBurnDone >= 0);
    // A count of 1 means Finished came before anything queued after the burn-done event.
    QCOMPARE(endedAfterBurnDone, 1);
    QCOMPARE(m_road->Format(), image.endsWith(".bin") ? ffBin : ffISO);

    // Each session's track stands at its address in the image; what lies between sessions is zeros.
    const QByteArray copy = ReadAll(Path(image));
    // `end` is the byte just past the last track checked; the gap from it to the next track's
    // start has to be all zeros, and the image must end exactly at the last track.
    qint64 end = 0;
    for (int t = 1; t <= sessionSectors.size(); ++t) {
        QVERIFY(m_sdk->GetTrackInformation(0, t));
        // Track start addresses come from the engine, in 2048-byte sectors; for the multi-session
        // row, tracks of 2000, 700 and 300 sectors sit at whatever addresses the emulated disc
        // gives them.
        const qint64 start = qint64(m_sdk->TrackInformation.StartAddress) * 2048;
        QCOMPARE(copy.mid(start, qint64(sessionSectors[t - 1]) * 2048), ReadAll(Path(QStringLiteral("track%1.img").arg(t))));
        if (start > end)
            QCOMPARE(copy.mid(end, start - end), QByteArray(start - end, '\0'));
        end = start + qint64(sessionSectors[t - 1]) * 2048;
    }
    QCOMPARE(copy.size(), end);
    QVERIFY(!QFile::exists(Path(image) + ".part"));

    const QString log = Log();
    // Each search starts where the previous text was found, so this checks both that every line is
    // present and their order.
    qsizetype at = 0;
    for (const QString &expected :
         {"Disc Backup - Quellmore\nD: QMEMU Reader\n" + kind + "\n\n", "] Destination: " + Path(image),
          QString("] Error correction activated"), QString("] Backup full capacity"), QString("] Copying to image"),
          QString("] Copy process completed successfully"),
          QString("\n\nImage file size: %1 MB\nTotal time: 00:00:0").arg(qRound(double(end) / 1048576.0))}) {
        at = log.indexOf(expected, at);
        QVERIFY2(at >= 0, qPrintable(expected + " missing or out of order in:\n" + log));
    }
    QVERIFY(!log.contains("Applying settings"));
    // The tray is unlocked after the copy but the disc is not ejected, and a clean copy asks the
    // host nothing.
    QVERIFY(Tray().contains("unlock"));
    QVERIFY(!Tray().contains("eject"));
    QVERIFY(m_host->asked.isEmpty());
    // The written amount counts data sectors, whatever the format.
    QCOMPARE(m_road->Progress(50, 0, 100, 200).bytesWritten, 100.0 * 2048);
}

// ---- an audio CD into BIN and CUE -------------------------------------------------------------------

// The sheet beside the BIN holds the disc's CD-Text (title, performer, songwriter) and its tracks'
// flags as the disc holds them, in the character code its readers read them in: ISO 8859-1 where it
// holds every text (libcdio shows them as they are), else UTF-8; our own readers and cdrdao read
// either.
void TestDrevikCopy::audioCdToBinAndCue_data()
{
    QTest::addColumn<QString>("discTitle");
    QTest::addColumn<bool>("latin1");
    QTest::newRow("texts ISO 8859-1 holds") << "Bj\u00f6rk's \u00c1lbum" << true;
    QTest::newRow("a title beyond ISO 8859-1") << "\u65e5\u672c\u306e Album" << false;
}

void TestDrevikCopy::audioCdToBinAndCue()
{
    QFETCH(QString, discTitle);
    QFETCH(bool, latin1);
    QM_REQUIRE_TOOLS("cd-info", "cdrdao");
    Session session;
    // Tracks of 400, 300 and 250 sectors, so cd-info must report starts of 0, 400 and 700; the
    // second track has no title and the third no performer, so those CD-Text lines are missing
    // from the expected list.
    session.tracks << AudioTrack(Path("t1.raw"), 400, 1, "J\u00f3ga", "The \"Singer\"")
                   << AudioTrack(Path("t2.raw"), 300, 2, "", "Guest") << AudioTrack(Path("t3.raw"), 250, 3, "Last Song", "");
    session.tracks[0].cdText.Songwriter = "Sj\u00f3n";
    // Track 1 carries both flags and track 2 only the copy flag, giving the expected flags "copy
    // pre-emphasis", "copy" and "".
    session.tracks[0].copyPermitted = session.tracks[0].preEmphasis = true;
    session.tracks[1].copyPermitted = true;
    Drive d = Reader('D', mtcCD_ROM, {session});
    d.medium.cdText.Title = discTitle;
    d.medium.cdText.Performer = "Bj\u00f6rk";
    d.medium.cdText.Songwriter = "Sj\u00f3n";
    m_drives.drives << d;
    QVERIFY(Activate());
    QVERIFY(Copy(Path("audio.bin")));
    QVERIFY2(m_job->Result().completed, qPrintable(Log()));
    QVERIFY(m_road->IsSonvell());
    QCOMPARE(m_road->Format(), ffBin);
    // The BIN holds the three raw tracks back to back with nothing between them.
    QCOMPARE(ReadAll(Path("audio.bin")), ReadAll(Path("t1.raw")) + ReadAll(Path("t2.raw")) + ReadAll(Path("t3.raw")));

    const QByteArray bytes = ReadAll(Path("audio.cue"));
    // The single byte 0xF6 for "ö" appears only in an ISO 8859-1 sheet; when the Japanese title
    // forces UTF-8, "ö" is two bytes and the search fails.
    QCOMPARE(bytes.contains("Bj\xf6rk"), latin1);
    // The sheet must not start with a UTF-8 byte-order mark.
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
    const CueReading cue = CdInfo(Path("audio.cue"));
    QCOMPARE(cue.trackStarts, (QList<int>{0, 400, 700}));
    QCOMPARE(cue.flags, (QStringList{"copy pre-emphasis", "copy", ""}));
    // The CD-Text lines are compared only for the ISO 8859-1 sheet; cd-info reads the double
    // quotes of the performer as single quotes.
    if (latin1) {
        QCOMPARE(cue.cdText,
                 (QStringList{"Disc TITLE: " + discTitle, "Disc PERFORMER: Bj\u00f6rk", "Disc SONGWRITER: Sj\u00f3n",
                              "Track 1 TITLE: J\u00f3ga", "Track 1 PERFORMER: The 'Singer'", "Track 1 SONGWRITER: Sj\u00f3n",
                              "Track 2 PERFORMER: Guest", "Track 3 TITLE: Last Song"}));
    }
    // Our own readers: the playlists' and the engine's.
    const playlists::Playlist list = playlists::ParseCUE(bytes, m_dir->path());
    QCOMPARE(list.discTitle.value_or(QString()), discTitle);
    QCOMPARE(list.discMore.songwriter.value_or(QString()), QString("Sj\u00f3n"));
    QCOMPARE(list.entries.size(), 3);
    QCOMPARE(list.entries[0].title.value_or(QString()), QString("J\u00f3ga"));
    QCOMPARE(list.entries[0].more.songwriter.value_or(QString()), QString("Sj\u00f3n"));
    tessamond::audio::CueSheet sheet;
    tessamond::Status st;
    // The engine's reader first decodes the bytes, then parses them; on failure the status text
    // explains why.
    QVERIFY2(tessamond::audio::parseCueSheet(tessamond::audio::decodeCueSheet(bytes), &sheet, st), qPrintable(st.text));
    QCOMPARE(sheet.title, discTitle);
    // QList::value returns a default track for a missing index, so a sheet with too few tracks
    // fails the check instead of crashing.
    QVERIFY(sheet.tracks.value(0).copyPermitted && sheet.tracks.value(0).preEmphasis && !sheet.tracks.value(2).copyPermitted);
    // cdrdao takes the sheet as its table of contents, the flags with it.
    const qmtest::ProcessRun toc = qmtest::RunProcess("cdrdao", {"show-toc", "audio.cue"},
                                                      {.timeoutMs = 30000, .workingDirectory = m_dir->path()});
    QString flat = toc.output;
    // cdrdao spreads a track's mode and flags over several lines; squeezing all whitespace lets
    // each track be matched as one phrase.
    flat.replace(QRegularExpression("\\s+"), " ");
    QVERIFY2(toc.ok && flat.contains("TRACK 1 Mode AUDIO: COPY PERMITTED PRE-EMPHASIS")
                 && flat.contains("TRACK 2 Mode AUDIO: COPY PERMITTED NO PRE-EMPHASIS")
                 && flat.contains("TRACK 3 Mode AUDIO: COPY NOT PERMITTED NO PRE-EMPHASIS"),
             qPrintable(toc.output));

    const QString log = Log();
    QVERIFY2(log.indexOf("] Generating CUE file") < log.indexOf("] Copy process completed successfully"), qPrintable(log));
    // Needed beside the order check: a missing CUE line gives -1, which would pass the comparison
    // above on its own.
    QVERIFY(log.indexOf("] Generating CUE file") > 0);
    // An audio sector counts 2352 bytes, where a data sector counts 2048.
    QCOMPARE(m_road->Progress(50, 0, 100, 200).bytesWritten, 100.0 * 2352);
}

// ---- unreadable sectors -----------------------------------------------------------------------------

void TestDrevikCopy::unreadableSectors_data()
{
    QTest::addColumn<bool>("retry");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<int>("softwareRetry");   // index: the engine tries 1 + index + 1 times
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("failures");   // reads that fail before one succeeds; -1 never
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("line");
    // The first read of a batch fails as well: a sector failing three times reads on the fourth try.
    QTest::newRow("retry reads the sector") << true << false << 1 << 1 << 3 << true << "";
    QTest::newRow("too few software retries") << true << false << 0 << 1 << 3 << false << "] 1 sector could not be read: 100";
    QTest::newRow("no retry") << false << false << 4 << 1 << 3 << false << "] 1 sector could not be read: 100";
    // A failures value of -1 makes the sector never readable, so only blanking lets these rows
    // complete; the log gives the first sector, or a range such as 100-102.
    QTest::newRow("one blank sector in its place")
        << false << true << 1 << 1 << -1 << true << "] 1 unreadable sector was replaced by a blank sector: 100";
    QTest::newRow("blank sectors in their place")
        << false << true << 1 << 2 << -1 << true << "] 2 unreadable sectors were replaced by blank sectors: 100-101";
    QTest::newRow("retry and blank") << true << true << 1 << 3 << -1 << true
                                     << "] 3 unreadable sectors were replaced by blank sectors: 100-102";
    QTest::newRow("both off") << false << false << 1 << 2 << -1 << false << "] 2 sectors could not be read: 100-101";
}

void TestDrevikCopy::unreadableSectors()
{
    QFETCH(bool, retry);
    QFETCH(bool, blank);
    QFETCH(int, softwareRetry);
    QFETCH(int, count);
    QFETCH(int, failures);
    QFETCH(bool, completed);
    QFETCH(QString, line);
    // A 400-sector DVD track in which `count` sectors from sector 100 fail as the row says.
    Drive d = Reader('D', mtcDVD_ROM, {Session{{DataTrack(Path("track.img"), 400, 7)}}});
    d.faults.unreadable << Unreadable{100, count, failures};
    m_drives.drives << d;
    QVERIFY(Activate());
    CopyOptions o;
    o.Retry = retry;
    o.Blank = blank;
    o.SoftwareRetry = softwareRetry;
    QVERIFY(Copy(Path("copy.iso"), o));
    const QString log = Log();
    QCOMPARE(m_job->Result().completed, completed);
    if (!line.isEmpty())
        QVERIFY2(log.contains(line), qPrintable(log));
    // The texts of the log entries shown as errors.
    const auto errorLines = [&] {
        QStringList red;
        for (const burn::LogEntry &e : m_job->Log().Entries())
            if (e.kind == burn::LogKind::Error)
                red << e.text;
        return red;
    }();
    QByteArray expected = ReadAll(Path("track.img"));
    // A failed copy leaves neither the image nor its .part file, logs exactly one error, and
    // reports no image size.
    if (!completed) {
        QVERIFY(!QFile::exists(Path("copy.iso")));
        QVERIFY(!QFile::exists(Path("copy.iso.part")));
        QCOMPARE(errorLines.size(), 1);
        QVERIFY(!log.contains("Image file size"));
        return;
    }
    if (blank)
        expected.replace(100 * 2048, count * 2048, QByteArray(count * 2048, '\0'));
    QCOMPARE(ReadAll(Path("copy.iso")), expected);
    // Blanked sectors are still reported as one error line; a sector that a retry finally read
    // leaves no error line.
    QCOMPARE(errorLines.size(), line.isEmpty() ? 0 : 1);   // the replaced sectors are told in red
    QVERIFY(log.contains("] Copy process completed successfully"));
}

// ---- Cancel -----------------------------------------------------------------------------------------

void TestDrevikCopy::cancelMidCopy()
{
    m_drives.pace = 1;
    Drive d = Reader('D', mtcDVD_ROM, {Session{{DataTrack(Path("track.img"), 1024, 3)}}});
    d.readSpeeds = {150};   // about 14 seconds for the disc
    m_drives.drives << d;
    QVERIFY(Activate());
    QStringList actions;
    connect(m_job.get(), &burn::Job::ActionChanged, m_job.get(), [&](const QString &a) { actions << a; });
    // Waits until the job is running, can still be cancelled and has started copying, so Cancel
    // lands in the middle of the copy; afterwards Cancel must no longer be offered.
    QVERIFY(Copy(Path("copy.iso"), {}, false, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(m_job->State() == burn::JobState::Running && m_job->CanCancel()
                                     && Log().contains("] Copying to image"),
                                 kRunLimitMs);
        m_job->Cancel();
        QVERIFY(!m_job->CanCancel());
    }));
    QVERIFY(m_host->asked.isEmpty());   // Cancel asks nothing
    QVERIFY(m_job->Result().cancelled);
    QVERIFY(!m_job->Result().completed);
    QVERIFY(actions.contains("Cancelling..."));
    // Even a cancelled run ends with "Process failed" as its last action.
    QCOMPARE(actions.last(), QString("Process failed"));
    QStringList red;
    for (const burn::LogEntry &e : m_job->Log().Entries())
        if (e.kind == burn::LogKind::Error)
            red << e.text.section("] ", 1);
    // Exactly these two errors, in this order.
    QCOMPARE(red, (QStringList{"Cancelling", "The copy was cancelled"}));
    QVERIFY(!QFile::exists(Path("copy.iso")));
    QVERIFY(!QFile::exists(Path("copy.iso.part")));
    QVERIFY(Tray().contains("unlock"));
}

// ---- the checks before a copy -----------------------------------------------------------------------

void TestDrevikCopy::refusedBeforeTheCopy_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<qint64>("freeSpace");
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<QString>("refusal");   // empty: the copy goes on
    QTest::addColumn<QString>("image");
    // The free space in bytes the fake system reports; -1 stands for unknown, and each row with an
    // empty refusal must complete.
    QTest::newRow("no disc") << int(mtcNone) << qint64(1) << false << "There is no disc in the source drive."
                             << "copy.iso";
    QTest::newRow("no disc, unattended") << int(mtcNone) << qint64(1) << true << "There is no disc in the source drive."
                                         << "copy.iso";
    QTest::newRow("not enough space") << int(mtcDVD_ROM) << qint64(1048576) << false << "There is not enough space on the disc."
                                      << "copy.iso";
    QTest::newRow("not enough space, unattended")
        << int(mtcDVD_ROM) << qint64(1048576) << true << "There is not enough space on the disc."
        << "copy.iso";
    // Exactly 2000 sectors of room for the 2000-sector track: equal room is enough.
    QTest::newRow("just enough space") << int(mtcDVD_ROM) << qint64(2048 * 2000) << false << ""
                                       << "copy.iso";
    QTest::newRow("free space unknown") << int(mtcDVD_ROM) << qint64(-1) << false << ""
                                        << "copy.iso";
    QTest::newRow("no free byte") << int(mtcDVD_ROM) << qint64(0) << false << "There is not enough space on the disc."
                                  << "copy.iso";
    // A data CD's BIN image holds raw sectors of 2352 bytes: room for the ISO image is not enough.
    QTest::newRow("data CD into a BIN image")
        << int(mtcCD_ROM) << qint64(2048 * 2000) << false << "There is not enough space on the disc."
        << "copy.bin";
    QTest::newRow("data CD into a BIN image, just enough") << int(mtcCD_ROM) << qint64(2352 * 2000) << false << ""
                                                           << "copy.bin";
}

void TestDrevikCopy::refusedBeforeTheCopy()
{
    QFETCH(int, mediumType);
    QFETCH(qint64, freeSpace);
    QFETCH(bool, unattended);
    QFETCH(QString, refusal);
    QFETCH(QString, image);
    m_fake->system->freeSpace = freeSpace;
    // A drive reporting no disc gets no sessions; otherwise one 2000-sector data track.
    m_drives.drives << Reader('D', mediumType,
                              mediumType == mtcNone ? QVector<Session>{}
                                                    : QVector<Session>{Session{{DataTrack(Path("t.img"), 2000, 1)}}});
    QVERIFY(Activate());
    QVERIFY(Copy(Path(image), {}, unattended));
    const burn::JobResult r = m_job->Result();
    if (refusal.isEmpty()) {
        QVERIFY2(r.completed, qPrintable(Log()));
        return;
    }
    // A refused copy never starts and writes no image; the job is set to close only when it ran
    // unattended.
    QVERIFY(!r.started && !r.completed);
    QCOMPARE(r.close, unattended);
    QVERIFY(!QFile::exists(Path(image)));
    // Unattended, nothing is asked: the reason goes to the job's log and to the settings log file;
    // attended, it is shown once as a notice.
    if (unattended) {
        QVERIFY(m_host->asked.isEmpty());
        QVERIFY2(Log().contains("] " + refusal), qPrintable(Log()));
        QVERIFY(QString::fromUtf8(ReadAll(SettingsPaths::LogFile())).contains(refusal));
    } else {
        QCOMPARE(m_host->asked, QStringList{"notice: " + refusal});
    }
}

void TestDrevikCopy::imagePathThatIsNoFile_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("special");   // the name that is no file
    QTest::addColumn<QString>("what");      // "fifo", "reader", "device"
    QTest::addColumn<bool>("unattended");
    QTest::newRow("a FIFO") << false << "copy.iso"
                            << "fifo" << false;
    QTest::newRow("a FIFO with a reader waiting, unattended") << false << "copy.iso"
                                                              << "reader" << true;
    QTest::newRow("a device through a link") << false << "copy.iso"
                                             << "device" << false;
    QTest::newRow("audio CD: the CUE sheet's name is a FIFO") << true << "copy.cue"
                                                              << "fifo" << true;
}

// Refused before the copy starts (and for the image itself before the free space is asked: the
// volume has too little room, yet the refusal is the one given), with the reason; nothing written.
void TestDrevikCopy::imagePathThatIsNoFile()
{
    QFETCH(bool, audio);
    QFETCH(QString, special);
    QFETCH(QString, what);
    QFETCH(bool, unattended);
    // The data image gets only 1 byte of free space, so a free-space check would refuse; getting
    // the special file's refusal instead shows the path check comes first. The audio case gets 1
    // GiB, since there the special name is the CUE sheet.
    m_fake->system->freeSpace = audio ? qint64(1) << 30 : 1;
    m_drives.drives << (audio ? Reader('D', mtcCD_ROM, {Session{{AudioTrack(Path("a.raw"), 300, 2, "", "")}}})
                              : Reader('D', mtcDVD_ROM, {Session{{DataTrack(Path("track.img"), 600, 2)}}}));
    // The FIFO, the FIFO with a reader, or the link to a device is created before the drives come
    // up and checked again after the run.
    const qmtest::SpecialTarget target(what == "fifo"     ? qmtest::Special::Fifo
                                       : what == "reader" ? qmtest::Special::FifoWithReader
                                                          : qmtest::Special::Device,
                                       Path(special));
    QVERIFY(Activate());
    const QString image = Path(audio ? "copy.bin" : "copy.iso");
    QVERIFY(Copy(image, {}, unattended));
    const burn::JobResult r = m_job->Result();
    QVERIFY(!r.started && !r.completed);
    if (unattended) {
        QVERIFY(m_host->asked.isEmpty());
        // The refusal must end its log line, so nothing else is appended to the reason.
        QVERIFY2(Log().contains("] " + target.Refusal() + "\n"), qPrintable(Log()));
    } else {
        QCOMPARE(m_host->asked, QStringList{"notice: " + target.Refusal()});
    }
    // The special file must not be replaced or written to: no byte reaches it.
    QVERIFY(target.Unchanged());
    QCOMPARE(target.Received(), QByteArray());
    // For the audio case, the BIN image is not left behind either.
    if (audio)
        QVERIFY(!QFile::exists(image));
}

// ---- the options as the engine receives them --------------------------------------------------------

void TestDrevikCopy::optionsReachTheEngine_data()
{
    QTest::addColumn<CopyOptions>("options");
    QTest::addColumn<int>("readSpeed");
    QTest::addColumn<int>("imageSectors");
    // A rewritable DVD of 2000 sectors holding 500: a full-capacity copy reads all of it.
    QTest::newRow("defaults") << CopyOptions{} << 7200 << 2000;
    QTest::newRow("lowest speed, small cache, counts 5 and 1") << CopyOptions{8, 4, 0, true, true, false, true} << 1 << 2000;
    QTest::newRow("written part only, no retry, blank") << CopyOptions{512, 0, 3, false, false, true, false} << 7200 << 500;
}

void TestDrevikCopy::optionsReachTheEngine()
{
    QFETCH(CopyOptions, options);
    QFETCH(int, imageSectors);
    // A DVD+RW whose 500 written sectors sit on a capacity of 2000 sectors.
    Drive d = Reader('D', mtcDVD_PLUS_RW, {Session{{DataTrack(Path("track.img"), 500, 5)}}});
    d.medium.capacity = 2000;
    d.medium.status = -1;
    m_drives.drives << d;
    QVERIFY(Activate());
    QVERIFY(Copy(Path("copy.iso"), options));
    QVERIFY2(m_job->Result().completed, qPrintable(Log()));
    QTEST(m_sdk->ReadSpeed, "readSpeed");
    // Buffer counts megabytes; the engine's cache size is Buffer × 1,048,576 bytes.
    QCOMPARE(m_sdk->Options.CacheSize, options.Buffer * 1048576);
    const TReadErrorCorrectionParams &e = m_sdk->ReadErrorCorrectionParams;
    QCOMPARE(e.ErrorCorrection, options.Retry);
    QCOMPARE(e.BlankBadSectors, options.Blank);
    // Both retry counts reach the engine one higher than the option, so an option of 0 gives 1.
    QCOMPARE(e.HardwareRetryCount, options.HardwareRetry + 1);
    QCOMPARE(e.SoftwareRetryCount, options.SoftwareRetry + 1);
    const QByteArray copy = ReadAll(Path("copy.iso"));
    // The image is imageSectors sectors long and begins with the written track.
    QCOMPARE(copy.size(), qint64(imageSectors) * 2048);
    QCOMPARE(copy.left(500 * 2048), ReadAll(Path("track.img")));
    const QString log = Log();
    // The error-correction line appears when either Retry or Blank is set; the full-capacity line
    // appears only with FullCapacity.
    QCOMPARE(log.contains("] Error correction activated"), options.Retry || options.Blank);
    QCOMPARE(log.contains("] Backup full capacity"), options.FullCapacity);
}

// ---- the unwritten part of a rewritable disc ---------------------------------------------------------

// A full-capacity copy of a mostly blank rewritable disc: the image has the disc's size and its
// bytes, and takes the room of what was written (the never written part is a hole).
void TestDrevikCopy::fullCapacityLeavesTheUnwrittenPartAHole_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::newRow("BD-RE") << int(mtcBluray_RE);
    QTest::newRow("DVD-RW") << int(mtcDVD_RW_RO);
}

void TestDrevikCopy::fullCapacityLeavesTheUnwrittenPartAHole()
{
    QFETCH(int, mediumType);
    Drive d = Reader('D', mediumType, {Session{{DataTrack(Path("track.img"), 500, 6)}}});
    d.medium.capacity = 32768;   // 64 MB
    d.medium.status = -1;
    m_drives.drives << d;
    QVERIFY(Activate());
    QVERIFY(Copy(Path("copy.iso")));
    QVERIFY2(m_job->Result().completed, qPrintable(Log()));
    // 32768 sectors give a logical size of 67,108,864 bytes, although only 500 sectors were
    // written.
    QCOMPARE(QFileInfo(Path("copy.iso")).size(), qint64(32768) * 2048);
    QByteArray expected = ReadAll(Path("track.img"));
    expected.append(QByteArray(qint64(32768 - 500) * 2048, '\0'));
    QVERIFY(ReadAll(Path("copy.iso")) == expected);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(Path("copy.iso")).constData(), &info), 0);
    // What was written and at most one batch of the reads (512 sectors) beside it.
    QVERIFY2(qint64(info.st_blocks) * 512 <= qint64(500 + 512) * 2048, qPrintable(QString::number(info.st_blocks)));
}

// ---- an audio CD asked for as an ISO image -----------------------------------------------------------

void TestDrevikCopy::audioCdWithIsoPath_data()
{
    QTest::addColumn<QString>("how");   // "ok", "cancel", "unattended"
    QTest::newRow("OK copies into a BIN image") << "ok";
    QTest::newRow("Cancel starts nothing") << "cancel";
    QTest::newRow("unattended: nobody answers") << "unattended";
}

void TestDrevikCopy::audioCdWithIsoPath()
{
    QFETCH(QString, how);
    m_drives.drives << Reader('D', mtcCD_R, {Session{{AudioTrack(Path("t1.raw"), 200, 1, "", "")}}});
    QVERIFY(Activate());
    // A single answer, true only for "ok"; the unattended run asks nothing, so its answer is never
    // used.
    m_host->answers = {how == "ok"};
    QVERIFY(Copy(Path("music.iso"), {}, how == "unattended"));
    const QString question = "Audio CD can be saved into BIN format only.";
    if (how == "unattended") {
        QVERIFY(m_host->asked.isEmpty());
        QVERIFY2(Log().contains("] " + question), qPrintable(Log()));
    } else {
        QCOMPARE(m_host->asked, QStringList{"go on: " + question});
    }
    const bool copied = how == "ok";
    QCOMPARE(m_job->Result().completed, copied);
    // The changed .bin path is reported only when the copy runs; the .iso name is never created.
    QCOMPARE(m_shownPaths, copied ? QStringList{Path("music.bin")} : QStringList{});
    QCOMPARE(QFile::exists(Path("music.bin")), copied);
    QCOMPARE(QFile::exists(Path("music.cue")), copied);
    QVERIFY(!QFile::exists(Path("music.iso")));
    if (copied)
        QCOMPARE(ReadAll(Path("music.bin")), ReadAll(Path("t1.raw")));
}

// ---- a path the copier changes never replaces a file unasked ----------------------------------------

void TestDrevikCopy::changedPathNeverReplaces_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("how");   // "yes", "no", "unattended"
    QTest::newRow("BIN there, No") << "out.bin"
                                   << "no";
    QTest::newRow("CUE there, No") << "out.cue"
                                   << "no";
    QTest::newRow("BIN there, Yes") << "out.bin"
                                    << "yes";
    QTest::newRow("CUE there, unattended") << "out.cue"
                                           << "unattended";
}

void TestDrevikCopy::changedPathNeverReplaces()
{
    QFETCH(QString, existing);
    QFETCH(QString, how);
    m_drives.drives << Reader('D', mtcCD_R, {Session{{AudioTrack(Path("t1.raw"), 200, 1, "", "")}}});
    // A file already stands at one of the two names the copier derives from out.img.
    WriteFile(Path(existing), "keep me");
    QVERIFY(Activate());
    // Only "yes" agrees to replace; "no" and the unattended run leave the file as it was.
    m_host->answers = {how == "yes"};
    QVERIFY(Copy(Path("out.img"), {}, how == "unattended"));
    const bool replaced = how == "yes";
    QCOMPARE(m_job->Result().completed, replaced);
    QCOMPARE(ReadAll(Path(existing)) == "keep me", !replaced);
    if (how == "unattended") {
        QVERIFY(m_host->asked.isEmpty());
        QVERIFY2(Log().contains("] " + Path(existing) + " already exists; an unattended copy does not replace it."),
                 qPrintable(Log()));
    } else {
        QCOMPARE(m_host->asked, QStringList{"replace: " + Path(existing) + " already exists."});
    }
    // out.bin exists when the copy replaced it, or when it was the file already there.
    QCOMPARE(QFile::exists(Path("out.bin")), replaced || existing == "out.bin");
    // The .img name itself is never written.
    QVERIFY(!QFile::exists(Path("out.img")));
}

// ---- a disc of several sessions opens with its last one ----------------------------------------------

void TestDrevikCopy::severalSessionsOpenWithTheLast_data()
{
    QTest::addColumn<bool>("audioFirst");   // session 1 is audio (an enhanced CD), else ISO 9660 files
    QTest::newRow("two sessions of files") << false;
    QTest::newRow("audio, then a session of files") << true;
}

void TestDrevikCopy::severalSessionsOpenWithTheLast()
{
    QFETCH(bool, audioFirst);
    QM_REQUIRE_TOOLS("xorriso", "7z");
    // The sessions as a writer of multisession discs makes them: the second one's trees name the
    // first one's files at their addresses, and its own data stands behind the gap.
    const QString first = Path("s1"), second = Path("s2");
    WriteFile(first + "/first.txt", "from the first session\n");
    WriteFile(first + "/docs/old.txt", Pattern(5000, 3));
    WriteFile(second + "/second.txt", "from the second session\n");
    WriteFile(second + "/docs/new.txt", Pattern(7000, 4));
    Session one;
    qint64 start2 = 0;
    if (audioFirst) {
        one.tracks << AudioTrack(Path("song.raw"), 300, 1, "", "");
        // In both cases, the second session begins after the first session plus the same gap.
        start2 = 300 + 11400;
        // `-C 0,start2` makes xorriso place the second session's addresses at start2, so its trees
        // point where the emulated disc will hold them.
        const qmtest::ProcessRun mk = qmtest::RunProcess("xorriso", {"-as", "mkisofs", "-J", "-R", "-V", "SECOND", "-C",
                                                                     QString("0,%1").arg(start2), "-o", Path("two.iso"), second});
        QVERIFY2(mk.ok, qPrintable(mk.output));
    } else {
        const qmtest::ProcessRun mk1 = qmtest::RunProcess("xorriso", {"-as", "mkisofs", "-J", "-R", "-V", "FIRST", "-o",
                                                                      Path("one.iso"), first});
        QVERIFY2(mk1.ok, qPrintable(mk1.output));
        one.tracks << dataTrack(Path("one.iso"));
        // The first image's size in 2048-byte sectors, plus the gap.
        start2 = QFileInfo(Path("one.iso")).size() / 2048 + 11400;
        const qmtest::ProcessRun mk2 = qmtest::RunProcess("xorriso", {"-as", "mkisofs", "-J", "-R", "-V", "SECOND", "-C",
                                                                      QString("0,%1").arg(start2), "-M", Path("one.iso"), "-o",
                                                                      Path("two.iso"), second});
        QVERIFY2(mk2.ok, qPrintable(mk2.output));
    }
    Track t2 = dataTrack(Path("two.iso"));
    // Puts the second session's track at the address its trees were built for.
    t2.start = start2;
    m_drives.drives << Reader('D', mtcCD_R, {one, Session{{t2}}});
    QVERIFY(Activate());
    QVERIFY(Copy(Path("multi.iso")));
    QVERIFY2(m_job->Result().completed, qPrintable(Log()));
    // The log must not mention the first session.
    QVERIFY(!Log().contains("first session"));

    // The files the disc shows in a drive: the second session's, with the first one's it kept.
    QStringList expected{"second.txt", "docs/new.txt"};
    if (!audioFirst)
        expected << "first.txt"
                 << "docs/old.txt";
    expected.sort();
    const auto check = [&](const QString &reader, const QString &folder) {
        QStringList got;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString rel = file.mid(folder.size() + 1);
            got << rel;
            // A file is compared with its source in the second session's folder when it exists
            // there, else in the first's.
            const QString origin = (QFile::exists(second + "/" + rel) ? second : first) + "/" + rel;
            QVERIFY2(ReadAll(file) == ReadAll(origin), qPrintable(reader + ": " + rel));
        }
        got.sort();
        QVERIFY2(got == expected, qPrintable(reader + ": " + got.join(", ")));
    };
    // 7z and xorriso both have to find the same files in the copy and read the same bytes.
    const qmtest::ProcessRun seven = qmtest::RunProcess("7z", {"x", "-y", "-o" + Path("x7z"), Path("multi.iso")});
    QVERIFY2(seven.ok, qPrintable(seven.output));
    check("7z", Path("x7z"));
    QDir().mkpath(Path("xorr"));
    const qmtest::ProcessRun xo = qmtest::RunProcess("xorriso", {"-osirrox", "on", "-indev", Path("multi.iso"), "-extract", "/",
                                                                 Path("xorr")});
    QVERIFY2(xo.ok, qPrintable(xo.output));
    check("xorriso", Path("xorr"));
    // Every session's data stands at its address, as the trees need it.
    const QByteArray copy = ReadAll(Path("multi.iso"));
    // The image runs from sector 0 to the end of the second session: start2 × 2048 bytes plus the
    // second image's size.
    QCOMPARE(copy.size(), start2 * 2048 + QFileInfo(Path("two.iso")).size());
    QCOMPARE(copy.mid(start2 * 2048), ReadAll(Path("two.iso")));
    if (!audioFirst) {
        // Of the first session, only its volume descriptors gave way.
        const QByteArray one = ReadAll(Path("one.iso"));
        // Sectors 16 to 31 are skipped in the comparison; everything before and after them matches
        // the first image.
        QCOMPARE(copy.left(16 * 2048), one.left(16 * 2048));
        QCOMPARE(copy.mid(32 * 2048, one.size() - 32 * 2048), one.mid(32 * 2048));
    }
}

// ---- a copy that fails leaves the earlier image; the system's reason is told --------------------------

void TestDrevikCopy::failedCopyKeepsTheEarlierImage_data()
{
    QTest::addColumn<QString>("how");   // "unreadable", "full", "cancel"
    QTest::addColumn<QString>("line");
    QTest::newRow("unreadable sector") << "unreadable"
                                       << "] 1 sector could not be read: 300";
    QTest::newRow("the file system is full") << "full"
                                             << "] Cannot write the image file: File too large";
    QTest::newRow("cancelled") << "cancel"
                               << "] The copy was cancelled";
    // The unwritten part of a rewritable disc is a hole, but the image still has to reach its size.
    QTest::newRow("full capacity past a file-size limit") << "hole"
                                                          << "] Cannot write the image file: File too large";
}

void TestDrevikCopy::failedCopyKeepsTheEarlierImage()
{
    QFETCH(QString, how);
    QFETCH(QString, line);
    // For the "hole" row, a DVD+RW of 4096 sectors holding 1024: writing its full capacity needs 8
    // MiB.
    Drive d = Reader('D', how == "hole" ? mtcDVD_PLUS_RW : mtcDVD_ROM, {Session{{DataTrack(Path("track.img"), 1024, 8)}}});
    if (how == "hole")
        d.medium.capacity = 4096;
    // Sector 300 can never be read, and with Retry and Blank both off the copy must fail there.
    if (how == "unreadable")
        d.faults.unreadable << Unreadable{300, 1, -1};
    if (how == "cancel") {
        m_drives.pace = 1;
        d.readSpeeds = {150};
    }
    m_drives.drives << d;
    WriteFile(Path("copy.iso"), "an earlier image");
    QVERIFY(Activate());
    CopyOptions strict;
    strict.Retry = strict.Blank = false;
    std::unique_ptr<FileSizeLimit> limit;
    if (how == "full" || how == "hole") {
        // "full" allows 512 × 2048 = 1 MiB, less than the 2 MiB track; "hole" allows 4 MiB, which
        // fits the written data but not the 8 MiB capacity.
        limit = std::make_unique<FileSizeLimit>((how == "full" ? 512 : 2048) * 2048);
        QVERIFY(limit->ok());
    }
    QVERIFY(Copy(Path("copy.iso"), strict, false, [&] {
        if (how != "cancel")
            return;
        QTRY_VERIFY_WITH_TIMEOUT(m_job->State() == burn::JobState::Running && m_job->CanCancel(), kRunLimitMs);
        m_job->Cancel();
    }));
    // Lifts the file-size limit before the results are read.
    limit.reset();
    QVERIFY(!m_job->Result().completed);
    QVERIFY2(Log().contains(line), qPrintable(Log()));
    // The system's own reason must appear, not a generic message.
    QVERIFY(!Log().contains("Unknown error"));
    QCOMPARE(ReadAll(Path("copy.iso")), QByteArray("an earlier image"));
    // Hidden files count too: no .part or other file starting with "copy" may remain beside the
    // earlier image.
    QCOMPARE(QDir(m_dir->path()).entryList({"copy*"}, QDir::Files | QDir::Hidden), QStringList{"copy.iso"});
}

// ---- files planted beside the image are never written through ---------------------------------------

void TestDrevikCopy::plantedLinksAreNotFollowed_data()
{
    QTest::addColumn<bool>("audio");
    QTest::newRow("ISO image") << false;
    QTest::newRow("BIN image and CUE sheet") << true;
}

void TestDrevikCopy::plantedLinksAreNotFollowed()
{
    QFETCH(bool, audio);
    m_drives.drives << (audio ? Reader('D', mtcCD_ROM, {Session{{AudioTrack(Path("a.raw"), 300, 2, "", "")}}})
                              : Reader('D', mtcDVD_ROM, {Session{{DataTrack(Path("track.img"), 600, 2)}}}));
    const QString image = Path(audio ? "out.bin" : "out.iso");
    WriteFile(Path("victim.txt"), "not to be overwritten");
    // Links to victim.txt at names beside the image and the CUE sheet, including .part, .tmp,
    // .new, "~" and a hidden .swp name.
    const QStringList planted{image + ".part",      image + ".tmp",      image + ".new",      image + "~",
                              Path("out.cue.part"), Path("out.cue.tmp"), Path(".out.iso.swp")};
    for (const QString &link : planted)
        QVERIFY(QFile::link(Path("victim.txt"), link));
    QVERIFY(Activate());
    QVERIFY(Copy(image));
    QVERIFY2(m_job->Result().completed, qPrintable(Log()));
    QCOMPARE(ReadAll(Path("victim.txt")), QByteArray("not to be overwritten"));
    for (const QString &link : planted)
        QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
    QCOMPARE(ReadAll(image), ReadAll(Path(audio ? "a.raw" : "track.img")));
    // The image is a regular file, not one of the links.
    QVERIFY(!QFileInfo(image).isSymLink());
    // The image gets the same group and other read bits as victim.txt, a file made by WriteFile.
    QCOMPARE(QFileInfo(image).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFileInfo(Path("victim.txt")).permissions() & (QFile::ReadOther | QFile::ReadGroup));
}

// Runs the tests without a GUI application; cd-info, cdrdao, xorriso and 7z run as outside
// processes.
QTEST_GUILESS_MAIN(TestDrevikCopy)
#include "tst_drevik_copy.moc"
