// Adding audio files: fixtures of every supported kind made with ffmpeg at test time, tested by
// the engine, measured and tagged into rows; refused files in the error log; folders, other files
// and missing files passed over; Cancel keeping what was added; the dialog waiting for OK.
#include "audiocompiler/AudioTags.h"
#include "audiocompiler/TrackScan.h"
#include "audiocompiler/TrackScanWorker.h"
#include "audiocompiler/unit_Progress.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

using namespace sonvell;

namespace {

// The scan's host as a test sees it.
struct Recorder : IScanHost {
    QStringList started, log;
    QMap<int, TrackRow> rows;
    int stopAfter = -1;   // items started before the stop flag is raised
    bool StopRequested() override { return stopAfter >= 0 && started.size() >= stopAfter; }
    void ItemStarted(const QString &name, const QString &) override { started << name; }
    void AddLog(const QString &note) override { log << note; }
    void Counted(int, int) override {}
    void TrackMade(int item, const TrackRow &row) override { rows.insert(item, row); }
};

// The walk's reports as one list of lines, in the order they came.
struct Transcript : IScanHost {
    QStringList lines;
    bool StopRequested() override { return false; }
    void ItemStarted(const QString &name, const QString &folder) override { lines << "started " + name + " in " + folder; }
    void AddLog(const QString &note) override { lines << "log " + note; }
    void Counted(int added, int errors) override { lines << QStringLiteral("counted %1, %2").arg(added).arg(errors); }
    void TrackMade(int item, const TrackRow &row) override
    {
        lines << QStringLiteral("track %1: %2 %3 s").arg(item).arg(row.FileName).arg(row.Seconds);
    }
    // The same lines from a worker's signals, each checked to arrive on the receiver's thread.
    void Listen(TrackScanWorker &worker, QObject *receiver)
    {
        const auto here = [receiver] { QVERIFY2(QThread::currentThread() == receiver->thread(), "a report off its thread"); };
        QObject::connect(&worker, &TrackScanWorker::ItemStarted, receiver, [=, this](const QString &n, const QString &f) {
            here();
            ItemStarted(n, f);
        });
        QObject::connect(&worker, &TrackScanWorker::LogLine, receiver, [=, this](const QString &note) {
            here();
            AddLog(note);
        });
        QObject::connect(&worker, &TrackScanWorker::Counted, receiver, [=, this](int a, int e) {
            here();
            Counted(a, e);
        });
        QObject::connect(&worker, &TrackScanWorker::TrackMade, receiver, [=, this](int i, const TrackRow &row) {
            here();
            TrackMade(i, row);
        });
        QObject::connect(&worker, &TrackScanWorker::Finished, receiver, [=, this](int added) {
            here();
            lines << QStringLiteral("finished, %1 met").arg(added);
        });
    }
};

// An engine that accepts every file but those named "bad...", each 61 seconds long.
struct FakeEngine : ITrackEngine {
    QStringList added;
    int clears = 0;
    std::function<void(const QString &)> onAdd;
    bool AddFile(const QString &path, const QString &, int &code, QString &text) override
    {
        added << path;
        if (onAdd)
            onAdd(path);
        if (QFileInfo(path).fileName().startsWith("bad")) {
            code = 7;
            text = "no audio";
            return false;
        }
        return true;
    }
    int GetPlayTime(const QString &) override { return 61; }
    void ClearAll() override { ++clears; }
    void MeasureAhead(const QStringList &paths) override { ahead = paths; }
    QStringList ahead;
};

// Tells whether a file was opened for writing (closed after it), changed or had its attributes
// changed while it was watched.
class WriteWatch {
public:
    explicit WriteWatch(const QString &path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching = m_fd >= 0
                     && inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB) >= 0;
    }
    ~WriteWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Watching() const { return m_watching; }
    bool Touched() const
    {
        char events[4096];
        return read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
    bool m_watching = false;
};

}   // namespace

class TestSonvellAdding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fixturesBecomeRows_data();
    void fixturesBecomeRows();
    void refusedAndPassedOver();
    void measuresAheadWhatItWillAdd();
    void partsOfAFile();
    void trackEndingInTheNextFile();
    void titleFromFileName();
    void cancelKeepsWhatWasAdded();
    void workerReportsInTheWalksOrder();
    void workerStops_data();
    void workerStops();
    void dialogWaitsForOkAfterErrors_data();
    void dialogWaitsForOkAfterErrors();

private:
    QString Make(const QString &name, const QStringList &codec, const QString &artist, const QString &title);
    QTemporaryDir m_dir;
    TFoxBurnerSDK m_sdk;
    QMap<QString, QString> m_fixtures;   // file name -> path, for the kinds this ffmpeg can make
};

QString TestSonvellAdding::Make(const QString &name, const QStringList &codec, const QString &artist, const QString &title)
{
    const QString out = m_dir.filePath("audio/" + name);
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100", "-ac", "2"};
    if (!artist.isEmpty())
        args << "-metadata"
             << "artist=" + artist;
    if (!title.isEmpty())
        args << "-metadata"
             << "title=" + title;
    args << codec << out;
    QProcess p;
    p.start("ffmpeg", args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    m_fixtures.insert(name, out);
    return out;
}

void TestSonvellAdding::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath("audio")));
    QVERIFY(!Make("tone.wav", {}, "WAV Artist", "WAV Title").isEmpty());
    QVERIFY(!Make("tone.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}, "MP3 Artist", "MP3 Title").isEmpty());
    QVERIFY(!Make("tone.flac", {}, "FLAC Artist", "Ünïcode Title").isEmpty());
    QVERIFY(!Make("tone.ogg", {"-c:a", "libvorbis"}, "OGG Artist", "OGG Title").isEmpty());
    QVERIFY(!Make("tone.m4a", {"-c:a", "aac"}, "M4A Artist", "M4A Title").isEmpty());
    QVERIFY(!Make("tone.aac", {"-c:a", "aac", "-f", "adts", "-write_id3v2", "1"}, "AAC Artist", "AAC Title").isEmpty());
    QVERIFY(!Make("tone.ac3", {"-c:a", "ac3"}, "", "").isEmpty());
    QVERIFY(!Make("tone.wma", {"-c:a", "wmav2"}, "WMA Artist", "WMA Title").isEmpty());
    QVERIFY(!Make("Upper.WAVE", {"-f", "wav"}, "", "Wave Title").isEmpty());

    tessamond::devices::emu::Description drives;
    tessamond::devices::emu::Drive d;
    d.letter = QLatin1Char('D');
    d.medium.type = mtcCD_R;
    drives.drives << d;
    tessamond::Status error;
    QVERIFY2(tessamond::devices::emu::useDescription(m_dir.filePath("drives.json"), drives, error), qPrintable(error.text));
    m_sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
    m_sdk.SetActive(true);
    QVERIFY2(m_sdk.LastError() == 0, qPrintable(m_sdk.LastErrorText()));
    QVERIFY(m_sdk.SetProjectType(ptAudio));
}

void TestSonvellAdding::cleanupTestCase()
{
    m_sdk.SetActive(false);
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
}

void TestSonvellAdding::fixturesBecomeRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("track");   // the "Track" column of the row, numbered 04
    QTest::newRow("WAV, RIFF INFO") << "tone.wav"
                                    << "04. WAV Artist - WAV Title";
    QTest::newRow("WAVE, upper-case extension, title alone") << "Upper.WAVE"
                                                             << "04. Wave Title";
    QTest::newRow("MP3, ID3") << "tone.mp3"
                              << "04. MP3 Artist - MP3 Title";
    QTest::newRow("FLAC, Vorbis comment") << "tone.flac"
                                          << "04. FLAC Artist - Ünïcode Title";
    QTest::newRow("Ogg Vorbis") << "tone.ogg"
                                << "04. OGG Artist - OGG Title";
    QTest::newRow("M4A, MP4 tags") << "tone.m4a"
                                   << "04. M4A Artist - M4A Title";
    QTest::newRow("AAC stream with ID3, read by FFmpeg") << "tone.aac"
                                                         << "04. AAC Artist - AAC Title";
    QTest::newRow("AC-3 without tags") << "tone.ac3"
                                       << "04";
    QTest::newRow("WMA") << "tone.wma"
                         << "04. WMA Artist - WMA Title";
}

void TestSonvellAdding::fixturesBecomeRows()
{
    QFETCH(QString, file);
    const QString path = m_fixtures.value(file);
    QVERIFY(QFileInfo::exists(path));
    TrackListModel model;
    TrackRow before;
    before.FileName = QStringLiteral("x.mp3");
    for (int i = 0; i < 3; ++i)
        model.Append(before);
    Recorder host;
    SdkTrackEngine engine(m_sdk);
    TrackScan scan(engine, host, {false, 2});
    const WriteWatch watch(path);
    QVERIFY(watch.Watching());
    scan.Run(ItemsForPaths({path}));
    QVERIFY2(host.log.isEmpty(), qPrintable(host.log.join('\n')));
    QCOMPARE(host.rows.size(), 1);
    // The user's file is only read: the engine's test and the tag readers open it read-only.
    QVERIFY2(!watch.Touched(), "the file was opened for writing");
    const int row = model.Append(host.rows.value(0));
    const auto text = [&](int column) { return model.data(model.index(row, column)).toString(); };
    QCOMPARE(text(TrackListModel::ColTitle), file);
    QTEST(text(TrackListModel::ColTrack), "track");
    QCOMPARE(text(TrackListModel::ColLength), QStringLiteral("00:03"));
    QCOMPARE(text(TrackListModel::ColSource), path);
    QCOMPARE(model.Row(row).Seconds, 3);
    QCOMPARE(model.Row(row).Pause, 2);
    QCOMPARE(model.TotalSeconds(), qint64(3 + 2));
    // Nothing of the test stays in the engine's project.
    TFileEntries left;
    m_sdk.LoadDirectory("\\", left);
    QCOMPARE(left.size(), 0);
}

void TestSonvellAdding::refusedAndPassedOver()
{
    const QString audio = m_dir.filePath("audio");
    QFile bad(audio + "/broken.mp3");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, '\x5a'));
    bad.close();
    QFile text(audio + "/notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    QVERIFY(QDir().mkpath(audio + "/folder.flac"));

    Recorder host;
    SdkTrackEngine engine(m_sdk);
    TrackScan scan(engine, host, {});
    QVector<ScanItem> items = ItemsForPaths({m_fixtures["tone.flac"], audio + "/broken.mp3", audio + "/folder.flac",
                                             audio + "/notes.txt", audio + "/gone.mp3", m_fixtures["tone.wav"]});
    // An entry a playlist named that is missing, or not an audio file, is reported.
    items.append({audio + "/gone.ogg", true, playlists::EntryStatus::NotFound, "gone.ogg"});
    items.append({audio + "/notes.txt", true, playlists::EntryStatus::NotAccepted, "notes.txt"});
    items.append({QString(), true, playlists::EntryStatus::NotLocal, "http://radio.example/live"});
    scan.Run(items);
    QCOMPARE(host.rows.keys(), (QList<int>{0, 5}));
    QCOMPARE(scan.AddedCount(), 3);   // supported files met, the refused one among them
    QCOMPARE(host.log.size(), 4);
    // The engine's code, the path, then the engine's reason.
    QVERIFY2(QRegularExpression("^\\(Error [1-9][0-9]*\\) Cannot add track " + QRegularExpression::escape(audio + "/broken.mp3")
                                + ": .+")
                 .match(host.log[0])
                 .hasMatch(),
             qPrintable(host.log[0]));
    QCOMPARE(host.log[1], "Cannot add track " + audio + "/gone.ogg (file not found)");
    QCOMPARE(host.log[2], "Cannot add track " + audio + "/notes.txt (not an audio file of a supported type)");
    QCOMPARE(host.log[3], QStringLiteral("Cannot add track http://radio.example/live (not a local file)"));
    QCOMPARE(scan.ErrorCount(), 4);
}

// The files the walk will hand to the engine, each once, are measured ahead on other cores; the
// engine's answers are those of a walk that measures each file itself.
void TestSonvellAdding::measuresAheadWhatItWillAdd()
{
    const QString audio = m_dir.filePath("audio");
    QVERIFY(QDir().mkpath(audio + "/folder.flac"));
    QFile text(audio + "/notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    const QString flac = m_fixtures["tone.flac"], mp3 = m_fixtures["tone.mp3"], wav = m_fixtures["tone.wav"];
    QVector<ScanItem> items = ItemsForPaths({flac, audio + "/folder.flac", audio + "/notes.txt", audio + "/gone.mp3", mp3, flac});
    items.append({wav, true, playlists::EntryStatus::NotAccepted, "tone.wav"});
    Recorder host;
    FakeEngine fake;
    TrackScan(fake, host, {}).Run(items);
    QCOMPARE(fake.ahead, (QStringList{flac, mp3}));

    // Every fixture, walks in a row with the engine (its threads measure meanwhile): the same rows
    // each time.
    QStringList all = m_fixtures.values();
    all.sort();
    QMap<int, TrackRow> first;
    for (int walk = 0; walk < 6; ++walk) {
        Recorder h;
        SdkTrackEngine engine(m_sdk);
        TrackScan(engine, h, {}).Run(ItemsForPaths(all));
        QCOMPARE(h.rows.size(), all.size());
        for (const TrackRow &row : std::as_const(h.rows))
            QCOMPARE(row.Seconds, 3);
        if (walk == 0)
            first = h.rows;
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            QCOMPARE(h.rows.value(it.key()).Sectors, it->Sectors);
    }
}

// The tracks of a rip's CUE sheet are parts of its file: each row keeps its part, with the length
// and sectors of the part; a part the file does not hold is reported with the sheet's track number.
void TestSonvellAdding::partsOfAFile()
{
    const QString wav = m_fixtures["tone.wav"];   // 3 s: 225 sectors
    Recorder host;
    SdkTrackEngine engine(m_sdk);
    TrackScan scan(engine, host, {});
    constexpr qint64 kSector = 588;
    // [first sector, sectors]
    const std::pair<qint64, qint64> parts[] = {{0, 100}, {100, -1}, {225, 75}, {200, 75}, {0, 0}};
    QVector<ScanItem> items;
    int track = 0;
    for (const auto &[first, sectors] : parts)
        items.append(
            {wav, true, playlists::EntryStatus::Usable, wav, first * kSector, sectors < 0 ? -1 : sectors * kSector, ++track});
    scan.Run(items);
    QCOMPARE(host.rows.keys(), (QList<int>{0, 1}));
    const TrackRow first = host.rows[0], second = host.rows[1];
    QCOMPARE((QList<qint64>{first.Start, first.Length, first.Sectors, first.Seconds}), (QList<qint64>{0, 100 * kSector, 100, 1}));
    QCOMPARE((QList<qint64>{second.Start, second.Length, second.Sectors, second.Seconds}),
             (QList<qint64>{100 * kSector, -1, 125, 2}));
    QVERIFY(first.Title.isEmpty() && first.Performer.isEmpty());   // the file's tags tell the album, not its tracks
    QCOMPARE(host.log.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(host.log[i], QStringLiteral("Cannot add track %1 #%2 (the CUE sheet places it where the file holds no audio)")
                                  .arg(wav)
                                  .arg(i + 3, 2, 10, QLatin1Char('0')));
}

// A track of an album ripped to a file per track ends with the start of the next file, where the
// next track's gap lies: the row keeps that part and counts it in its length; a part whose file
// is missing, or which the file does not hold, refuses the track, naming the file.
void TestSonvellAdding::trackEndingInTheNextFile()
{
    const QString wav = m_fixtures["tone.wav"], flac = m_fixtures["tone.flac"];   // 3 s each: 225 sectors
    const QString gone = m_dir.filePath("audio/gone.flac");
    constexpr qint64 kSector = 588;
    QVector<ScanItem> items;
    for (const auto &[path, sectors] : {std::pair{flac, qint64(30)}, std::pair{gone, qint64(30)}, std::pair{flac, qint64(300)}}) {
        items.append({wav, true, playlists::EntryStatus::Usable, "tone.wav", 0, -1, int(items.size()) + 1, {}});
        const auto status = path == gone ? playlists::EntryStatus::NotFound : playlists::EntryStatus::Usable;
        items.last().following.append({path, status, QFileInfo(path).fileName(), 0, sectors * kSector});
    }
    Recorder host;
    SdkTrackEngine engine(m_sdk);
    TrackScan(engine, host, {}).Run(items);
    QCOMPARE(host.rows.keys(), QList<int>{0});
    const TrackRow row = host.rows[0];
    QCOMPARE(row.Following, (QVector<TrackPart>{{flac, 0, 30 * kSector}}));
    QCOMPARE((QList<qint64>{row.Sectors, row.Seconds}), (QList<qint64>{255, 3}));
    QCOMPARE(host.log, (QStringList{"Cannot add track " + wav + " #02 (gone.flac: file not found)",
                                    "Cannot add track " + wav
                                        + " #03 (tone.flac: the CUE sheet places it where the file holds no audio)"}));
}

void TestSonvellAdding::titleFromFileName()
{
    Recorder host;
    SdkTrackEngine engine(m_sdk);
    TrackScan scan(engine, host, {true, 0});
    scan.Run(ItemsForPaths({m_fixtures["tone.ac3"], m_fixtures["tone.mp3"]}));
    QCOMPARE(host.rows.value(0).Title, QStringLiteral("tone"));
    QCOMPARE(host.rows.value(1).Title, QStringLiteral("MP3 Title"));
    TrackScan off(engine, host, {false, 0});
    host.rows.clear();
    off.Run(ItemsForPaths({m_fixtures["tone.ac3"]}));
    QCOMPARE(host.rows.value(0).Title, QString());
}

void TestSonvellAdding::cancelKeepsWhatWasAdded()
{
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << m_fixtures["tone.wav"];
    // The walk: the stop flag is tested before each path.
    {
        Recorder host;
        host.stopAfter = 5;
        FakeEngine engine;
        TrackScan scan(engine, host, {});
        scan.Run(ItemsForPaths(paths));
        QCOMPARE(host.started.size(), 5);
        QCOMPARE(host.rows.size(), 5);
        QCOMPARE(engine.clears, 5);
    }
    // The dialog: Cancel pressed while the fifth file is in hand ends the walk after it; the
    // tracks made stay with the caller.
    FakeEngine engine;
    QVector<TrackRow> made;
    Tfrm_Progress progress(nullptr, engine, {}, ItemsForPaths(paths), [&](int, const TrackRow &row) { made << row; });
    engine.onAdd = [&](const QString &) {
        if (engine.added.size() == 5)   // on the walk's thread: the click reaches the dialog on its own
            QMetaObject::invokeMethod(
                &progress, [&] { progress.btn_Cancel->click(); }, Qt::BlockingQueuedConnection);
    };
    progress.exec();
    QVERIFY(progress.Stopped());
    QCOMPARE(made.size(), 5);
    QCOMPARE(progress.lbl_FilesCount->text(), QStringLiteral("5"));
    QVERIFY(progress.mem_Log->isHidden());
}

// The worker reports what the walk in hand reports, in its order, on the thread that made it; the
// engine is called on the worker's thread.
void TestSonvellAdding::workerReportsInTheWalksOrder()
{
    const QString bad = m_dir.filePath("audio/bad-order.wav");
    QVERIFY(QFile::copy(m_fixtures["tone.wav"], bad) || QFileInfo::exists(bad));
    QVector<ScanItem> items = ItemsForPaths(
        {m_fixtures["tone.wav"], m_dir.filePath("audio/notes.txt"), bad, m_fixtures["tone.mp3"]});
    items << ItemsForPaths({m_dir.filePath("audio/missing.wav")}).first();
    items.last().named = true;
    const auto readTags = [](const QString &) { return AudioTags{}; };

    FakeEngine direct;
    Transcript expected;
    TrackScan(direct, expected, {}, {}, readTags).Run(items);
    expected.lines << "finished, 3 met";
    QCOMPARE(expected.lines.size(), 13);   // 5 paths started, 3 counted, 2 tracks, 2 log lines, the end

    FakeEngine engine;
    QSet<QThread *> engineThreads;
    engine.onAdd = [&](const QString &) { engineThreads << QThread::currentThread(); };
    TrackScanWorker worker(engine, {}, items, {}, readTags);
    Transcript got;
    got.Listen(worker, this);
    QSignalSpy finished(&worker, &TrackScanWorker::Finished);
    QVERIFY(worker.Start());
    QVERIFY(!worker.Start());
    QVERIFY(finished.wait(30000));
    QCOMPARE(got.lines, expected.lines);
    QCOMPARE(engine.added, direct.added);
    QCOMPARE(engineThreads.size(), 1);
    QVERIFY(!engineThreads.contains(QThread::currentThread()));
}

void TestSonvellAdding::workerStops_data()
{
    QTest::addColumn<int>("stopAt");   // the file in hand when the stop comes; 0: before the start
    QTest::addColumn<int>("tracks");
    QTest::newRow("before the start") << 0 << 0;
    QTest::newRow("at the first file") << 1 << 1;
    QTest::newRow("at the fourth file") << 4 << 4;
    QTest::newRow("at the last file") << 6 << 6;
}

// A stop requested on the owner's thread while a file is in hand ends the walk before the
// next path: that file becomes a track, nothing after it is started.
void TestSonvellAdding::workerStops()
{
    QFETCH(int, stopAt);
    QFETCH(int, tracks);
    FakeEngine engine;
    TrackScanWorker worker(engine, {}, ItemsForPaths(QStringList(6, m_fixtures["tone.wav"])), {},
                           [](const QString &) { return AudioTags{}; });
    engine.onAdd = [&](const QString &) {
        if (engine.added.size() == stopAt)
            QMetaObject::invokeMethod(
                &worker, [&] { worker.Stop(); }, Qt::BlockingQueuedConnection);
    };
    int started = 0, made = 0;
    connect(&worker, &TrackScanWorker::ItemStarted, this, [&] { ++started; });
    connect(&worker, &TrackScanWorker::TrackMade, this, [&] { ++made; });
    QSignalSpy finished(&worker, &TrackScanWorker::Finished);
    if (stopAt == 0)
        worker.Stop();
    QVERIFY(worker.Start());
    QVERIFY(finished.wait(30000));
    QCOMPARE(engine.added.size(), tracks);
    QCOMPARE(started, tracks);
    QCOMPARE(made, tracks);
    QCOMPARE(finished.first().first().toInt(), tracks);
    QVERIFY(!worker.Running());
}

void TestSonvellAdding::dialogWaitsForOkAfterErrors_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("with the user") << false;
    QTest::newRow("unattended (-X)") << true;
}

void TestSonvellAdding::dialogWaitsForOkAfterErrors()
{
    QFETCH(bool, unattended);
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << m_dir.filePath(QStringLiteral("audio/%1%2.wav").arg(i % 3 == 0 ? "bad" : "good").arg(i));
    for (const QString &p : paths)
        QVERIFY(QFile::copy(m_fixtures["tone.wav"], p) || QFileInfo::exists(p));
    FakeEngine engine;
    int rows = 0;
    Tfrm_Progress progress(nullptr, engine, {}, ItemsForPaths(paths), [&](int, const TrackRow &) { ++rows; });
    progress.Unattended = unattended;
    bool waited = false;
    QTimer ok;
    connect(&ok, &QTimer::timeout, [&] {
        if (!progress.Finished() || !progress.isVisible())
            return;
        waited = true;
        QCOMPARE(progress.btn_Cancel->text(), QStringLiteral("OK"));
        QVERIFY(progress.mem_Log->isVisible());
        QCOMPARE(progress.height(), 334);
        progress.btn_Cancel->click();
    });
    ok.start(20);
    progress.exec();
    QCOMPARE(waited, !unattended);
    QCOMPARE(rows, 6);
    QCOMPARE(progress.lbl_FilesCount->text(), QStringLiteral("10"));
    QCOMPARE(progress.lbl_ErrorCount->text(), QStringLiteral("4"));
    QCOMPARE(progress.LogLines().size(), 4);
    QVERIFY(progress.LogLines().first().startsWith("(Error 7) Cannot add track " + paths.first()));
}

QTEST_MAIN(TestSonvellAdding)
#include "tst_sonvell_adding.moc"
