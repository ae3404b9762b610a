// The device layer on emulated drives (and a libburn stdio pseudo-drive): scans, medium, session
// and track information, writing and reading back, erasing, tray events and injected faults.
#include "engine/devices/Backends.h"
#include "engine/devices/EmulatedBackend.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/devices/LibburnBackend.h"
#include "tests/support/WriteFailures.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tessamond;
using namespace tessamond::devices;
namespace emu = tessamond::devices::emu;
using namespace qmtest;

namespace {

// Volume descriptors as a file-system writer lays them out, from sector 16.
enum Fs { Iso = 1, Joliet = 2, Boot = 4, Udf = 8 };

// Builds an image of `sectors` 2048-byte sectors, all set to `fill`, with volume descriptors
// chosen by the fs bits and written one per sector from 16 on. The order is the primary descriptor
// (type 1), the boot record, the Joliet supplementary (type 2), the terminator (255) while Iso is
// set, then the three UDF descriptors. Iso|Joliet|Boot puts them at 16, 17, 18 and 19. All four
// bits reach sector 22, so `sectors` must be at least 23 or the writes run past the buffer.
QByteArray makeImage(int fs, int sectors = 64, char fill = 'x')
{
    QByteArray img(sectors * 2048, fill);
    int s = 16;
    // Clears sector s and writes the type, the five-byte identifier and version 1 at byte 6. It
    // does not advance s, so each caller does that. It returns the sector so callers can add
    // fields, such as the text at byte 7 or the bytes at 88.
    auto vd = [&](int type, const char *id) {
        char *p = img.data() + s * 2048;
        memset(p, 0, 2048);
        p[0] = char(type);
        memcpy(p + 1, id, 5);
        p[6] = 1;
        return p;
    };
    if (fs & Iso)
        vd(1, "CD001");
    if (fs & Iso)
        ++s;
    if (fs & Boot) {
        memcpy(vd(0, "CD001") + 7, "EL TORITO SPECIFICATION", 23);
        ++s;
    }
    if (fs & Joliet) {
        memcpy(vd(2, "CD001") + 88, "%/E", 3);
        ++s;
    }
    if (fs & Iso) {
        vd(255, "CD001");
        ++s;
    }
    if (fs & Udf) {
        vd(0, "BEA01");
        ++s;
        vd(0, "NSR02");
        ++s;
        vd(0, "TEA01");
        ++s;
    }
    return img;
}

// Hands out a byte array in order. Each read gives at most maxBytes, and got is 0 once everything
// has been read. read never reports a failure.
class MemorySource : public DataSource {
public:
    explicit MemorySource(QByteArray d) : d_(std::move(d)) {}
    qint64 sizeBytes() const override { return d_.size(); }
    bool read(char *buf, qint64 maxBytes, qint64 &got, Status &) override
    {
        got = std::min<qint64>(maxBytes, d_.size() - pos_);
        memcpy(buf, d_.constData() + pos_, size_t(got));
        pos_ += got;
        return true;
    }

private:
    QByteArray d_;
    qint64 pos_ = 0;
};

// An audio stream that can also store itself into the track file at once, as the engine's does
// when it decodes its tracks on several cores; it counts how it was taken.
class SelfStoringSource : public MemorySource {
public:
    // The base is built before data_, so d is copied into the base first and only then moved into
    // data_. Both end up with the same bytes: the base for read(), data_ for fillFile().
    explicit SelfStoringSource(QByteArray d) : MemorySource(d), data_(std::move(d)) {}
    bool read(char *buf, qint64 maxBytes, qint64 &got, Status &st) override
    {
        ++reads;
        return MemorySource::read(buf, maxBytes, got, st);
    }
    bool fillsFile() const override { return true; }
    // Stores the whole stream with one pwrite at offset `at` and reports it done in a single
    // progress call before the result is checked. A short or failed write sets WriteFailed with
    // the system's text for errno.
    bool fillFile(int fd, qint64 at, JobObserver &observer, Status &st) override
    {
        ++fills;
        const bool written = pwrite(fd, data_.constData(), size_t(data_.size()), at) == data_.size();
        observer.progress(data_.size(), data_.size(), 0);
        if (!written)
            return st.set(tessamond::Err::WriteFailed, QString::fromLocal8Bit(strerror(errno)));
        return true;
    }
    // The tests use these counts to tell which path a write took: fills for storing at once, reads
    // for reading the stream in order.
    int reads = 0, fills = 0;

private:
    QByteArray data_;
};

// Records a job's progress: last and total come from the latest report, calls counts the reports
// and finalized counts finalizing(). Setting cancelAt to a byte count makes cancelled() answer
// true from the first report that reaches it; at -1 that never happens unless cancel is set
// directly. Example: with cancelAt 65536, a report of 65536 bytes or more turns the job to
// cancelled.
class Recorder : public JobObserver {
public:
    void progress(qint64 done, qint64 total, float) override
    {
        last = done;
        this->total = total;
        ++calls;
        if (cancelAt >= 0 && done >= cancelAt)
            cancel = true;
    }
    void finalizing() override { ++finalized; }
    bool cancelled() override { return cancel; }
    qint64 last = 0, total = 0, cancelAt = -1;
    int calls = 0, finalized = 0;
    bool cancel = false;
};

// A drive with the given letter and medium type whose product text is "Writer" followed by the
// letter; most tests build their drives from it.
emu::Drive writer(QChar letter, int type)
{
    return MakeDrive(letter, type, -1, true, QStringLiteral("QMEMU"), QStringLiteral("Writer %1").arg(letter));
}

}   // namespace

// Each test writes a drive description into a temporary folder and scans it through the emulated
// backend. The medium state the drives keep lives in a folder beside that description, which is
// why each test starts from an emptied folder.
class TestEmulatedDrives : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString desc_;

    // Writes the description and returns the drives a scan finds.
    QVector<std::shared_ptr<Drive>> scan(const emu::Description &d, TASPIType method = atSPTI)
    {
        tessamond::Status error;
        // A description that cannot be written, or a failed start or scan, stops the whole run
        // with qFatal instead of failing one test.
        if (!emu::writeDescription(desc_, d, error))
            qFatal("%s", qPrintable(error.text));
        // The backend is local to scan(), but the drives it returns are shared pointers and tests
        // keep using them after it is destroyed.
        EmulatedBackend backend(desc_);
        Status st;
        if (!backend.start(st) || !backend.scan(method, drivesOut_, st))
            qFatal("scan failed: %s", qPrintable(st.text));
        // Returns a copy of drivesOut_. Tests call scan() again on the same description to read
        // the stored medium state afresh.
        return drivesOut_;
    }
    QVector<std::shared_ptr<Drive>> drivesOut_;

private slots:
    // Runs before each test. The folder is emptied and made again, so no description, medium
    // state, lock or track file from an earlier test remains, and desc_ points at a fresh
    // drives.json inside it.
    void init()
    {
        QDir(tmp_.path()).removeRecursively();
        QDir().mkpath(tmp_.path());
        desc_ = tmp_.filePath(QStringLiteral("drives.json"));
    }

    void scanListsDescribedDrivesWithBothMethods_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("own scan") << int(atSPTI);
        QTest::newRow("alternative scan") << int(atWinASPI);
    }
    // Both scan methods must list the same two drives in the order described. The writer's speed,
    // the reader's vendor and its lack of write ability must come through.
    void scanListsDescribedDrivesWithBothMethods()
    {
        QFETCH(int, method);
        emu::Description d;
        d.drives << writer('D', mtcDVD_PLUS_R);
        emu::Drive reader = writer('G', mtcCD_ROM);
        reader.writer = false;
        reader.vendor = QStringLiteral("ACME");
        d.drives << reader;
        const auto drives = scan(d, TASPIType(method));
        QCOMPARE(drives.size(), 2);
        QCOMPARE(drives[0]->info().DriveLetter, QChar('D'));
        QVERIFY(drives[0]->info().CanWrite);
        QCOMPARE(drives[0]->info().MaxWriteSpeed, 16 * 1385);
        QCOMPARE(drives[1]->info().DriveLetter, QChar('G'));
        QCOMPARE(drives[1]->info().VendorID, QStringLiteral("ACME"));
        QVERIFY(!drives[1]->info().CanWrite);
    }

    void descriptionErrorsAreClear_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("needle");
        // The missing row has a null byte array, which the test turns into a removed file rather
        // than an empty one.
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Cannot read the drive description");
        QTest::newRow("not json") << QByteArray("{drives: [") << QStringLiteral("not valid JSON");
        QTest::newRow("no letter") << QByteArray(R"({"drives":[{"product":"x"}]})") << QStringLiteral("no valid letter");
        QTest::newRow("letter twice") << QByteArray(R"({"drives":[{"letter":"D"},{"letter":"d"}]})")
                                      << QStringLiteral("letter D twice");
        // Members of the wrong JSON type are named, not taken as missing.
        QTest::newRow("drives not a list") << QByteArray(R"({"drives":{"letter":"D"}})")
                                           << QStringLiteral("\"drives\" must be a list (it is an object)");
        QTest::newRow("drive not an object") << QByteArray(R"({"drives":["D"]})") << QStringLiteral("drive 1 must be an object");
        QTest::newRow("medium not an object") << QByteArray(R"({"drives":[{"letter":"D","medium":2}]})")
                                              << QStringLiteral("drive D: \"medium\" must be an object (it is a number)");
        QTest::newRow("writer not a Boolean") << QByteArray(R"({"drives":[{"letter":"D","writer":"yes"}]})")
                                              << QStringLiteral("\"writer\" must be true or false (it is a text)");
        QTest::newRow("tracks not a list") << QByteArray(
            R"({"drives":[{"letter":"D","medium":{"type":2,"sessions":[{"tracks":3}]}}]})")
                                           << QStringLiteral("drive D: medium session 1 \"tracks\" must be a list");
        QTest::newRow("speed not a number") << QByteArray(R"({"drives":[{"letter":"D","writeSpeeds":["fast"]}]})")
                                            << QStringLiteral("\"writeSpeeds\" must list speeds");
        // Absurd sizes are refused before any arithmetic is done with them.
        QTest::newRow("capacity near 2^62")
            << QByteArray(R"({"drives":[{"letter":"D","medium":{"type":11,"capacity":4611686018427387904}}]})")
            << QStringLiteral("\"capacity\" is 4611686018427387904; it must be a whole number from 0 to 4294967295");
        QTest::newRow("CD-Text packs not base64")
            << QByteArray(R"({"drives":[{"letter":"D","medium":{"type":2,"cdTextPacks":"gAAA!"}}]})")
            << QStringLiteral("drive D: medium \"cdTextPacks\" must be the CD-Text packs in base64");
        QTest::newRow("negative track length")
            << QByteArray(R"({"drives":[{"letter":"D","medium":{"type":2,"sessions":[{"tracks":[{"sectors":-5}]}]}}]})")
            << QStringLiteral("track 1 \"sectors\" is -5");
    }
    // A description that cannot be used fails as DriveFileUnusable; the engine's start and a
    // later scan report their own codes with the same text.
    void descriptionErrorsAreClear()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, needle);
        // A good description is written, and a backend is started and scanned on it first. The
        // later failures then show a started backend checking the file again when it scans.
        emu::Description good;
        good.drives << writer('D', mtcCD_R);
        Status st;
        QVERIFY(emu::writeDescription(desc_, good, st));
        EmulatedBackend started(desc_);
        QVector<std::shared_ptr<Drive>> drives;
        QVERIFY2(started.start(st) && started.scan(atSPTI, drives, st), qPrintable(st.text));
        // A null json removes the file; any other row overwrites it with the broken text.
        if (json.isNull())
            QVERIFY(QFile::remove(desc_));
        else
            WriteFile(desc_, json);
        emu::Description d;
        Status file;
        QVERIFY(!emu::readDescription(desc_, d, file));
        QCOMPARE(file.code, int(Err::DriveFileUnusable));
        QVERIFY2(file.text.contains(needle), qPrintable(file.text));
        // The backend started on the good file fails its next scan with ScanFailed and the
        // reader's text. A backend started now fails at start with ActivationFailed and the same
        // text.
        QVERIFY(!started.scan(atSPTI, drives, st));
        QCOMPARE(st.code, int(Err::ScanFailed));
        QCOMPARE(st.text, file.text);
        EmulatedBackend backend(desc_);
        QVERIFY(!backend.start(st));
        QCOMPARE(st.code, int(Err::ActivationFailed));
        QCOMPARE(st.text, file.text);
    }

    // A description, medium state or track file that is no regular file is refused with its kind
    // at once: a FIFO would otherwise keep the program waiting for a writer for ever.
    void filesThatAreNoRegularFilesAreRefused_data()
    {
        QTest::addColumn<QString>("special");   // the file made a FIFO or a folder
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("needle");
        QTest::newRow("description a FIFO") << "drives.json" << true << "it is a FIFO, not a regular file";
        QTest::newRow("description a folder") << "drives.json" << false << "it is a folder, not a regular file";
        QTest::newRow("medium state a FIFO") << "drives.json.media/D/medium.json" << true << "it is a FIFO, not a regular file";
        QTest::newRow("track file a FIFO") << "track.img" << true << "track.img is a FIFO, not a regular file";
    }
    void filesThatAreNoRegularFilesAreRefused()
    {
        QFETCH(QString, special);
        QFETCH(bool, fifo);
        QFETCH(QString, needle);
        emu::Description d;
        emu::Drive dr = writer('D', mtcDVD_PLUS_R);
        // The drive's one track names track.img, which the track-file row turns into a FIFO. The
        // test itself never writes that file.
        dr.medium.sessions << emu::Session{{emu::dataTrack(tmp_.filePath("track.img"))}};
        d.drives << dr;
        tessamond::Status error;
        QVERIFY(emu::writeDescription(desc_, d, error));
        // Only the medium-state row saves the state first, so that its folder and medium.json
        // exist to be replaced.
        if (special.contains("medium.json"))
            QVERIFY(emu::saveMediumState(desc_, 'D', dr.medium, error));
        const QString path = tmp_.filePath(special);
        // mkfifo fails on an existing path, so the file is removed first. For the folder row,
        // mkpath then makes a folder where drives.json was.
        QFile::remove(path);
        QVERIFY(fifo ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 : QDir().mkpath(path));
        // Started and queried on a worker: should it wait on the FIFO, a writer opened here lets it go.
        Status st;
        std::atomic_bool done = false;
        bool ok = true;
        // The worker's ok and st are read only after join. done is atomic because the main thread
        // polls it while the worker runs.
        std::thread worker([&] {
            EmulatedBackend backend(desc_);
            QVector<std::shared_ptr<Drive>> drives;
            TMediumInfo m;
            ok = backend.start(st) && backend.scan(atSPTI, drives, st) && drives.first()->mediumInfo(m, st);
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        // Polls every 10 ms for at most 10 s.
        while (!done && waited.elapsed() < 10000)
            QThread::msleep(10);
        const bool waitedForEver = !done;
        if (waitedForEver)
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        worker.join();
        QVERIFY2(!waitedForEver, "the engine waited on the FIFO");
        // Every row must fail, and its text must name the kind of file found.
        QVERIFY(!ok);
        QVERIFY2(st.text.contains(needle), qPrintable(st.text));
    }

    void mediumInformationForEachClassAndStatus_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");           // as described; -1 from the sessions
        QTest::addColumn<QStringList>("tracks");   // "d" data, "a" audio; "|" starts a session
        QTest::addColumn<int>("wantStatus");
        QTest::addColumn<int>("wantExtended");
        QTest::addColumn<QString>("wantText");
        QTest::addColumn<int>("wantSessions");
        QTest::addColumn<bool>("wantFree");
        QTest::newRow("no disc") << 0 << -1 << QStringList{} << 0 << 0 << "No disc" << 0 << false;
        QTest::newRow("blank CD-R") << int(mtcCD_R) << -1 << QStringList{} << 0 << 0 << "CD-R" << 0 << true;
        QTest::newRow("open CD-R") << int(mtcCD_R) << -1 << QStringList{"d"} << 1 << 1 << "CD-R" << 1 << true;
        QTest::newRow("closed CD-RW") << int(mtcCD_RW) << 2 << QStringList{"d"} << 2 << 1 << "CD-RW" << 1 << false;
        QTest::newRow("audio CD") << int(mtcCD_R) << 2 << QStringList{"a", "a"} << 2 << 2 << "CD-R" << 1 << false;
        QTest::newRow("mixed mode") << int(mtcCD_ROM) << -1 << QStringList{"d", "a"} << 2 << 3 << "CD-ROM" << 1 << false;
        QTest::newRow("enhanced") << int(mtcCD_R) << 2 << QStringList{"a", "|", "d"} << 2 << 4 << "CD-R" << 2 << false;
        QTest::newRow("multisession DVD+R") << int(mtcDVD_PLUS_R) << 1 << QStringList{"d", "|", "d"} << 1 << 5 << "DVD+R" << 2
                                            << true;
        QTest::newRow("DVD-ROM") << int(mtcDVD_ROM) << -1 << QStringList{"d"} << 2 << 1 << "DVD-ROM" << 1 << false;
        QTest::newRow("DVD-RAM other") << int(mtcDVD_RAM) << 3 << QStringList{"d"} << 3 << 1 << "DVD-RAM" << 1 << true;
        QTest::newRow("full BD-RE") << int(mtcBluray_RE) << 2 << QStringList{"d"} << 2 << 1 << "BD-RE" << 1 << true;
        QTest::newRow("blank BD-R") << int(mtcBluray_R) << 0 << QStringList{} << 0 << 0 << "BD-R" << 0 << true;
        QTest::newRow("HD DVD-R") << int(mtcHDDVD_R) << -1 << QStringList{"d"} << 1 << 1 << "HD DVD-R" << 1 << true;
    }
    void mediumInformationForEachClassAndStatus()
    {
        QFETCH(int, type);
        QFETCH(int, status);
        QFETCH(QStringList, tracks);
        QFETCH(int, wantStatus);
        QFETCH(int, wantExtended);
        QFETCH(QString, wantText);
        QFETCH(int, wantSessions);
        QFETCH(bool, wantFree);
        emu::Description d;
        emu::Drive dr = writer('D', type);
        dr.medium.status = status;
        const QString data = WriteFile(tmp_.filePath("d.img"), makeImage(Iso));
        const QString audio = WriteFile(tmp_.filePath("a.raw"), QByteArray(2352 * 10, 'a'));
        // A session is opened only when there are tracks, so the blank and no-disc rows describe a
        // medium with no session; each "|" starts another. Example: {"a", "|", "d"} is an audio
        // track in session 1 and a data track in session 2, which the enhanced row expects as 2
        // sessions.
        if (!tracks.isEmpty())
            dr.medium.sessions << emu::Session{};
        for (const auto &t : tracks) {
            if (t == "|")
                dr.medium.sessions << emu::Session{};
            else
                dr.medium.sessions.last().tracks << (t == "a" ? emu::audioTrack(audio) : emu::dataTrack(data));
        }
        d.drives << dr;
        auto drive = scan(d).first();
        TMediumInfo m;
        Status st;
        QVERIFY2(drive->mediumInfo(m, st), qPrintable(st.text));
        QCOMPARE(m.MediumTypeCode, type);
        QCOMPARE(m.MediumType, wantText);
        // With no disc, only the type code and its text are checked.
        if (type == 0)
            return;
        QCOMPARE(m.MediumStatus, wantStatus);
        QCOMPARE(m.ExtendedMediumType, wantExtended);
        QCOMPARE(m.LastSession, wantSessions);
        QCOMPARE(m.FirstSession, wantSessions ? 1 : 0);
        // The size is the type's default capacity, since no row sets one.
        QCOMPARE(m.MediumSize, defaultCapacitySectors(type) * 2048);
        // Used size counts 10 sectors per audio track (a.raw is ten raw 2352-byte sectors) and 64
        // per data track (makeImage's default), in 2048-byte units. Example: the multisession
        // DVD+R row has two data tracks, 128 sectors, so 262144 bytes are used.
        const qint64 used = std::accumulate(tracks.begin(), tracks.end(), qint64(0), [](qint64 a, const QString &t) {
            return a + (t == "a" ? 10 : t == "d" ? 64 : 0);
        });
        QCOMPARE(m.MediumUsedSize, used * 2048);
        QCOMPARE(m.MediumFreeSize > 0, wantFree);
        // On write-once media the free size may not exceed what is left after the used part. On
        // overwritable media it may reach the whole size, which is why the full BD-RE row still
        // expects free space.
        QVERIFY(m.MediumFreeSize <= m.MediumSize - (isOverwritableMedium(type) ? 0 : m.MediumUsedSize));
    }

    void sessionsAndTracksWithFileSystems_data()
    {
        QTest::addColumn<int>("fs");
        QTest::addColumn<int>("want");
        QTest::newRow("none") << 0 << int(fstUnknown);
        QTest::newRow("ISO") << int(Iso) << int(fstISO9660);
        QTest::newRow("ISO Joliet bootable") << int(Iso | Joliet | Boot) << int(fstISO9660 | fstJoliet | fstBootable);
        QTest::newRow("UDF only") << int(Udf) << int(fstUDF);
        QTest::newRow("bridge") << int(Iso | Joliet | Udf) << int(fstISO9660 | fstJoliet | fstUDF);
    }
    void sessionsAndTracksWithFileSystems()
    {
        QFETCH(int, fs);
        QFETCH(int, want);
        emu::Description d;
        emu::Drive dr = writer('D', mtcCD_R);
        const QString first = WriteFile(tmp_.filePath("1.img"), makeImage(Iso, 40));
        const QString second = WriteFile(tmp_.filePath("2.img"), makeImage(fs, 50));
        // Session 1 is a 40-sector ISO image, so session 2, the one under test, holds track 2 with
        // the image built from the row's fs bits.
        dr.medium.sessions << emu::Session{{emu::dataTrack(first)}} << emu::Session{{emu::dataTrack(second)}};
        d.drives << dr;
        auto drive = scan(d).first();
        Status st;
        TSessionInfo s;
        QVERIFY(drive->sessionInfo(2, s, st));
        QCOMPARE(s.FirstTrack, 2);
        QCOMPARE(s.LastTrack, 2);
        QCOMPARE(s.SessionSize, 50);
        // The same 11400-sector gap shows up as the next writable address after a first CD session
        // in writtenSessionsReadBackInALaterProcess.
        QCOMPARE(s.StartAddress, 40 + 11400);   // lead-out and lead-in between CD sessions
        TTrackInfo t;
        QVERIFY(drive->trackInfo(2, t, st));
        QCOMPARE(t.Size, 50);
        QCOMPARE(t.Session, 2);
        QCOMPARE(t.Format, int(tfMode1));
        QCOMPARE(t.FileSystem, want);
        // Track and session numbers start at 1 and end at the last one, so track 3 and session 0
        // are refused, each with its own code.
        QVERIFY(!drive->trackInfo(3, t, st));
        QCOMPARE(st.code, int(Err::NoSuchTrack));
        QVERIFY(!drive->sessionInfo(0, s, st));
        QCOMPARE(st.code, int(Err::NoSuchSession));
    }

    void writtenSessionsReadBackInALaterProcess()
    {
        emu::Description d;
        d.drives << writer('E', mtcCD_R);
        auto drive = scan(d).first();
        const QByteArray one = makeImage(Iso, 100, '1');
        // 37 sectors less 100 bytes is 75676 bytes, so the second session ends in a partial
        // sector.
        QByteArray two = makeImage(Iso | Joliet, 37, '2');
        two.chop(100);   // not a whole number of sectors
        Status st;
        Recorder r;
        MemorySource s1(one);
        WriteParams p;
        // The buffer is smaller than the 204800-byte first session.
        p.bufferBytes = 64 * 1024;
        QVERIFY2(drive->writeDataSession(s1, p, r, st), qPrintable(st.text));
        QCOMPARE(r.last, one.size());
        // One write gives one finalizing report, even though finalize is still false here.
        QCOMPARE(r.finalized, 1);
        qint64 nwa = 0;
        QVERIFY(drive->nextWritableAddress(nwa, st));
        // The next session starts after the 100 written sectors plus the 11400-sector gap between
        // CD sessions.
        QCOMPARE(nwa, 100 + 11400);
        MemorySource s2(two);
        // With finalize set, this session closes the disc, which the medium status then shows as
        // complete.
        p.finalize = true;
        QVERIFY2(drive->writeDataSession(s2, p, r, st), qPrintable(st.text));

        // A new scan (as a later process would do) sees both sessions and reads them back.
        drive = scan(d).first();
        TMediumInfo m;
        QVERIFY(drive->mediumInfo(m, st));
        QCOMPARE(m.MediumStatus, int(mtCompleteDisk));
        QCOMPARE(m.LastSession, 2);
        QCOMPARE(m.ExtendedMediumType, int(emtMultisession));
        QByteArray back(one.size(), 0);
        Status rs;
        QVERIFY2(drive->readSectors(0, 100, back.data(), 2048, rs), qPrintable(rs.text));
        QCOMPARE(back, one);
        QByteArray back2(37 * 2048, 0);
        QVERIFY(drive->readSectors(nwa, 37, back2.data(), 2048, rs));
        QCOMPARE(back2.left(two.size()), two);
        // The partial last sector reads back with its 100 missing bytes filled with zeros.
        QCOMPARE(back2.mid(two.size()), QByteArray(100, 0));
        TTrackInfo t;
        QVERIFY(drive->trackInfo(2, t, st));
        QCOMPARE(t.FileSystem, int(fstISO9660 | fstJoliet));
        // A closed disc takes no further session.
        MemorySource s3(one);
        // The third write must fail, and no .part file may be left in the drive's medium folder.
        QVERIFY(!drive->writeDataSession(s3, p, r, st));
        QCOMPARE(st.code, int(Err::MediumNotWritable));
        QVERIFY(!QDir(emu::mediumFolder(desc_, 'E')).entryList({"*.part"}).size());
    }

    void overwritableMediumIsWrittenInPlace()
    {
        emu::Description d;
        emu::Drive dr = writer('D', mtcDVD_PLUS_RW);
        dr.medium.sessions << emu::Session{{emu::dataTrack(WriteFile(tmp_.filePath("old.img"), makeImage(Iso)))}};
        d.drives << dr;
        auto drive = scan(d).first();
        // A 40-sector image replaces the 64-sector session in place. The medium keeps one session
        // whose track starts at 0 and now has 40 sectors.
        MemorySource s(makeImage(Iso | Udf, 40, 'n'));
        Recorder r;
        Status st;
        QVERIFY(drive->writeDataSession(s, WriteParams{}, r, st));
        TMediumInfo m;
        QVERIFY(drive->mediumInfo(m, st));
        QCOMPARE(m.LastSession, 1);
        TTrackInfo t;
        QVERIFY(drive->trackInfo(1, t, st));
        QCOMPARE(t.StartAddress, 0);
        QCOMPARE(t.Size, 40);
        QCOMPARE(t.FileSystem, int(fstISO9660 | fstUDF));
        QVERIFY(QFile::exists(tmp_.filePath("old.img")));   // a described file is never deleted
    }

    // A rewritable medium is formatted whole: beyond what was written it reads zeros up to its
    // capacity; a write-once medium has nothing to read there.
    void unwrittenSectorsOfARewritableMedium()
    {
        emu::Description d;
        emu::Drive rw = writer('D', mtcDVD_PLUS_RW);
        // With a capacity of 100 sectors, sectors 0 to 99 exist; the track covers 0 to 19.
        rw.medium.capacity = 100;
        rw.medium.sessions << emu::Session{{emu::dataTrack(WriteFile(tmp_.filePath("rw.img"), makeImage(Iso, 20)))}};
        // Drive E is a copy with the same track and capacity, so only the medium type differs.
        emu::Drive once = rw;
        once.letter = 'E';
        once.medium.type = mtcDVD_PLUS_R;
        d.drives << rw << once;
        const auto drives = scan(d);
        QByteArray buf(2048 * 2, 'x');
        Status rs;
        QVERIFY2(drives[0]->readSectors(50, 2, buf.data(), 2048, rs), qPrintable(rs.text));
        QCOMPARE(buf, QByteArray(2048 * 2, '\0'));
        // This reads sectors 99 and 100; the second lies past the medium, so the whole read fails.
        QVERIFY(!drives[0]->readSectors(99, 2, buf.data(), 2048, rs));   // sector 100 is past the medium
        QVERIFY(rs.text.contains("outside"));
        QVERIFY(!drives[1]->readSectors(50, 1, buf.data(), 2048, rs));
        QVERIFY(rs.code == Err::ReadFailed && rs.text.contains("outside"));
    }

    void rawSectorsCarryHeaderAndAudio()
    {
        emu::Description d;
        emu::Drive dr = writer('D', mtcCD_R);
        QByteArray pcm(2352 * 3, 0);
        // A pattern that differs from one byte to the next, so a shifted or misplaced audio sector
        // would not compare equal.
        for (int i = 0; i < pcm.size(); ++i)
            pcm[i] = char(i * 7);
        // The data track takes sectors 0 to 19, so the three audio sectors follow at 20 to 22.
        dr.medium.sessions << emu::Session{{emu::dataTrack(WriteFile(tmp_.filePath("d.img"), makeImage(Iso, 20))),
                                            emu::audioTrack(WriteFile(tmp_.filePath("a.raw"), pcm))}};
        d.drives << dr;
        auto drive = scan(d).first();
        QByteArray raw(2352, 0);
        Status rs;
        QVERIFY(drive->readSectors(16, 1, raw.data(), 2352, rs));
        // A raw read of a data sector gives 2352 bytes: the 12-byte sync pattern, a 4-byte header
        // with address and mode, then the 2048 user bytes. The first six user bytes are the
        // primary descriptor's type and identifier.
        QCOMPARE(raw.left(12), QByteArray::fromHex("00ffffffffffffffffffff00"));
        // Worked example: 150 is two seconds of 75 sectors, so sector 16 lies 166 sectors in,
        // which is 0 minutes, 2 seconds, frame 16.
        QCOMPARE(raw.mid(12, 4), QByteArray::fromHex("00021601"));   // 00:02:16 (sector 16 + 150), mode 1
        QCOMPARE(raw.mid(16, 6), QByteArray("\x01"
                                            "CD001",
                                            6));
        QByteArray audio(2352 * 3, 0);
        QVERIFY(drive->readSectors(20, 3, audio.data(), 2352, rs));
        QCOMPARE(audio, pcm);
        // An audio sector is refused when read in the 2048-byte form. Sector 23 lies after the
        // last track.
        QVERIFY(!drive->readSectors(20, 1, audio.data(), 2048, rs));
        QVERIFY(rs.text.contains("audio"));
        QVERIFY(!drive->readSectors(23, 1, audio.data(), 2048, rs));
        QVERIFY(rs.text.contains("outside"));
    }

    // A burnt audio CD keeps what a drive reads from its Q sub-channel: catalogue number, ISRCs and
    // the pauses (track 1's only from address 0 on).
    void audioSessionKeepsCatalogIsrcsAndPauses()
    {
        emu::Description d;
        d.drives << writer('D', mtcCD_R);
        auto drive = scan(d).first();
        AudioSessionPlan plan;
        plan.catalog = "4006381333931";
        // Track 1 has 400 sectors and a 150-sector pregap. Track 2 starts at 400 with 300 sectors,
        // a 75-sector pregap and an ISRC. The stream is their 700 sectors.
        plan.tracks << AudioTrackPlan{0, 400, 150, {}, {}} << AudioTrackPlan{400, 300, 75, {}, "USABC9900002"};
        MemorySource s(QByteArray(700 * 2352, '\1'));
        Recorder r;
        Status st;
        QVERIFY2(drive->writeAudioSession(s, plan, WriteParams{}, r, st), qPrintable(st.text));
        CdCodes codes;
        // The codes are read through a new scan, from the state the burn stored.
        QVERIFY2(scan(d).first()->cdCodes(codes, st), qPrintable(st.text));
        QCOMPARE(codes.catalog, QString("4006381333931"));
        QCOMPARE(codes.isrc, (QVector<QString>{"", "USABC9900002"}));
        // Track 1's 150-sector pregap is exactly the two seconds before address 0, so none of it
        // is left and 0 comes back; track 2 keeps its 75.
        QCOMPARE(codes.pregap, (QVector<qint64>{0, 75}));
    }

    // A drive that writes as fast as it can lets an audio stream store itself (its tracks decoded
    // at once); one that keeps a drive's pace, meets a write error or only simulates reads it in
    // order. The disc holds the same sectors either way.
    void audioStreamStoresItselfWhereItCan_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("filled");
        QTest::newRow("as fast as it can") << "fast" << true;
        QTest::newRow("at a drive's pace") << "paced" << false;
        QTest::newRow("write error ahead") << "fault" << false;
        QTest::newRow("simulated") << "simulate" << false;
    }
    void audioStreamStoresItselfWhereItCan()
    {
        QFETCH(QString, drive);
        QFETCH(bool, filled);
        emu::Description d;
        emu::Drive dr = writer('D', mtcCD_R);
        dr.writeSpeeds = {176400};   // 1,000x: a paced write of these sectors takes a moment
        // A pace of 1 makes the emulated drive take as long as its speed says, so this write
        // cannot go as fast as it can.
        if (drive == "paced")
            d.pace = 1;
        // The write error is ahead at sector 250 of the 400, and the failure text must name that
        // sector.
        if (drive == "fault")
            dr.faults.writeErrorAtSector = 250;
        d.drives << dr;
        auto burner = scan(d).first();
        QByteArray pcm(400 * 2352, 0);
        for (int i = 0; i < pcm.size(); ++i)
            pcm[i] = char(i * 13 / 7);
        AudioSessionPlan plan;
        plan.tracks << AudioTrackPlan{0, 400, 150, {}, {}};
        SelfStoringSource s(pcm);
        Recorder r;
        Status st;
        WriteParams p;
        // A simulated write is the fourth case that must read the stream in order.
        p.simulate = drive == "simulate";
        const bool ok = burner->writeAudioSession(s, plan, p, r, st);
        // The store-at-once path must be taken only on the fast drive.
        QCOMPARE(s.fills > 0, filled);
        if (drive == "fault") {
            QVERIFY(!ok);
            QVERIFY2(st.text.contains("sector 250"), qPrintable(st.text));
            return;
        }
        // Where the stream did not store itself, it was read; the fault row has already returned
        // before this check.
        QCOMPARE(s.reads > 0, !filled);
        QVERIFY2(ok, qPrintable(st.text));
        QCOMPARE(r.last, qint64(pcm.size()));
        if (p.simulate)
            return;
        QByteArray back(400 * 2352, 0);
        Status rs;
        // All 400 sectors are read back raw through a new scan; the disc must hold the same bytes
        // whichever path wrote them.
        QVERIFY2(scan(d).first()->readSectors(0, 400, back.data(), 2352, rs), qPrintable(rs.text));
        QVERIFY(back == pcm);
    }

    // A simulated burn (a test write) runs the whole stream and writes nothing: the blank disc
    // stays blank for the burn that follows.
    void simulatedBurnLeavesTheDiscBlank_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::newRow("data session") << false;
        QTest::newRow("audio session") << true;
    }
    void simulatedBurnLeavesTheDiscBlank()
    {
        QFETCH(bool, audio);
        emu::Description d;
        d.drives << writer('D', mtcCD_R);
        auto drive = scan(d).first();
        WriteParams p;
        p.simulate = true;
        Recorder r;
        Status st;
        if (audio) {
            AudioSessionPlan plan;
            plan.tracks << AudioTrackPlan{0, 400, 150, {}, "USABC9900001"};
            MemorySource s(QByteArray(400 * 2352, '\1'));
            QVERIFY2(drive->writeAudioSession(s, plan, p, r, st), qPrintable(st.text));
        } else {
            MemorySource s(makeImage(Iso));
            QVERIFY2(drive->writeDataSession(s, p, r, st), qPrintable(st.text));
        }
        // A new scan must still see a blank disc, and the medium folder must hold no track-* file.
        QVERIFY(r.calls > 0);   // the stream was run
        TMediumInfo m;
        QVERIFY2(scan(d).first()->mediumInfo(m, st), qPrintable(st.text));
        QCOMPARE(m.MediumStatus, int(mtEmptyDisk));
        QCOMPARE(m.LastSession, 0);
        const QStringList files = QDir(emu::mediumFolder(desc_, 'D')).entryList({"track-*"}, QDir::Files);
        QVERIFY2(files.isEmpty(), qPrintable(files.join(' ')));
    }

    void erasableAndOverwritableMedia_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("erasable");
        QTest::addColumn<bool>("overwritable");
        QTest::newRow("CD-R") << int(mtcCD_R) << false << false;
        QTest::newRow("CD-RW: erased before it is written again") << int(mtcCD_RW) << true << false;
        QTest::newRow("DVD-R") << int(mtcDVD_R) << false << false;
        QTest::newRow("DVD-RW, restricted overwrite") << int(mtcDVD_RW_RO) << true << true;
        QTest::newRow("DVD-RW") << int(mtcDVD_RW) << true << true;
        QTest::newRow("DVD-RW, sequential") << int(mtcDVD_RW_SR) << true << true;
        QTest::newRow("DVD+RW") << int(mtcDVD_PLUS_RW) << true << true;
        QTest::newRow("DVD+RW DL") << int(mtcDVD_RWDL_Plus) << true << true;
        QTest::newRow("DVD+R") << int(mtcDVD_PLUS_R) << false << false;
        QTest::newRow("BD-RE") << int(mtcBluray_RE) << true << true;
        QTest::newRow("BD-R") << int(mtcBluray_R) << false << false;
        QTest::newRow("DVD-ROM") << int(mtcDVD_ROM) << false << false;
        QTest::newRow("no disc") << int(mtcNone) << false << false;
    }
    void erasableAndOverwritableMedia()
    {
        QFETCH(int, type);
        // QTEST compares with the row's column of the same name. CD-RW is erasable but not
        // overwritable, each rewritable DVD and BD-RE is both, and the write-once, pressed and
        // no-disc rows are neither.
        QTEST(isErasableMedium(type), "erasable");
        QTEST(isOverwritableMedium(type), "overwritable");
    }

    void eraseEmptiesTheMedium()
    {
        emu::Description d;
        d.drives << writer('D', mtcCD_RW);
        auto drive = scan(d).first();
        MemorySource s(makeImage(Iso));
        Recorder r;
        Status st;
        QVERIFY(drive->writeDataSession(s, WriteParams{}, r, st));
        // The burn stores one .img track file in the medium folder; erase must remove it along
        // with the session.
        QCOMPARE(QDir(emu::mediumFolder(desc_, 'D')).entryList({"*.img"}).size(), 1);
        Recorder er;
        QVERIFY2(drive->erase(true, er, st), qPrintable(st.text));
        QVERIFY(er.calls > 0);
        TMediumInfo m;
        QVERIFY(drive->mediumInfo(m, st));
        QCOMPARE(m.MediumStatus, int(mtEmptyDisk));
        QCOMPARE(m.LastSession, 0);
        QCOMPARE(m.MediumUsedSize, 0);
        QCOMPARE(QDir(emu::mediumFolder(desc_, 'D')).entryList({"*.img"}).size(), 0);
    }

    void trayEventsAreRecorded()
    {
        emu::Description d;
        d.drives << writer('D', mtcCD_R);
        auto drive = scan(d).first();
        Status st;
        QVERIFY(drive->lock(true, st));
        QVERIFY(drive->lock(false, st));
        QVERIFY(drive->eject(st));
        QVERIFY(drive->load(st));
        QFile f(emu::mediumFolder(desc_, 'D') + "/tray.log");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each tray call adds one line to tray.log, in call order; locking and unlocking are
        // logged as lock and unlock.
        QCOMPARE(f.readAll(), QByteArray("lock\nunlock\neject\nload\n"));
    }

    void injectedFaultsGiveClearErrors_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("needle");
        QTest::newRow("medium query") << "query" << 77 << "code 77";
        QTest::newRow("erase refused") << "erase" << int(Err::EraseFailed) << "tray is stuck";
        QTest::newRow("not erasable") << "cdr-erase" << int(Err::NotErasable) << "not erasable";
        QTest::newRow("not enough space") << "space" << int(Err::NotEnoughSpace) << "Not enough space";
        QTest::newRow("write error") << "write" << int(Err::WriteFailed) << "Write error at sector 40";
        QTest::newRow("reader cannot write") << "reader" << int(Err::NotWriter) << "cannot write";
        QTest::newRow("no disc") << "nodisc" << int(Err::NoMedium) << "no disc";
        QTest::newRow("pressed disc") << "rom" << int(Err::MediumNotWritable) << "cannot be written";
        QTest::newRow("abort") << "abort" << int(Err::Aborted) << "aborted";
    }
    void injectedFaultsGiveClearErrors()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QString, needle);
        emu::Description d;
        // Every row uses a CD-RW except cdr-erase, which asks to erase a CD-R.
        emu::Drive dr = writer('D', fault == "cdr-erase" ? mtcCD_R : mtcCD_RW);
        if (fault == "query")
            dr.faults.mediumQueryError = 77;
        if (fault == "erase")
            dr.faults.eraseRefused = "The tray is stuck";
        if (fault == "space")
            dr.medium.capacity = 100;
        if (fault == "write")
            dr.faults.writeErrorAtSector = 40;
        if (fault == "reader")
            dr.writer = false;
        if (fault == "nodisc")
            dr.medium.type = mtcNone;
        if (fault == "rom")
            dr.medium.type = mtcDVD_ROM;
        d.drives << dr;
        auto drive = scan(d).first();
        Status st;
        Recorder r;
        bool ok;
        // The call follows the row: the query row asks for medium info, rows whose name contains
        // erase (erase and cdr-erase) erase, and all others write a 200-sector image with a 64 KiB
        // buffer.
        if (fault == "query") {
            TMediumInfo m;
            ok = drive->mediumInfo(m, st);
        } else if (fault.contains("erase")) {
            ok = drive->erase(true, r, st);
        } else {
            if (fault == "abort")
                r.cancelAt = 64 * 1024;
            MemorySource s(makeImage(Iso, 200));
            WriteParams p;
            p.bufferBytes = 64 * 1024;
            ok = drive->writeDataSession(s, p, r, st);
        }
        QVERIFY(!ok);
        // The query row's injected code 77 comes back unchanged as the status code.
        QCOMPARE(st.code, code);
        // The needle is matched regardless of case.
        QVERIFY2(st.text.contains(needle, Qt::CaseInsensitive), qPrintable(st.text));
        // Nothing half-written is left behind, and the medium is as before.
        QCOMPARE(QDir(emu::mediumFolder(desc_, 'D')).entryList({"*.part", "*.img"}).size(), 0);
    }

    // A full disk while a track is stored: the system's reason, and nothing half-written is left.
    void storingFailsWithTheSystemsReason()
    {
        emu::Description d;
        d.drives << writer('D', mtcDVD_PLUS_R);
        auto drive = scan(d).first();
        MemorySource s(makeImage(Iso, 400));
        Recorder r;
        Status st;
        WriteParams p;
        p.bufferBytes = 64 * 1024;
        // A file size limit stands in for a full disk: writes past it fail with the system's error.
        struct rlimit old {};
        // RLIMIT_FSIZE makes any write past 300 KiB fail with EFBIG. The 400-sector image is
        // 819200 bytes, so storing it must cross the limit.
        getrlimit(RLIMIT_FSIZE, &old);
        // Past the limit the system also sends SIGXFSZ, whose default action ends the process;
        // ignoring it leaves just the failed write.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 300 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool ok = drive->writeDataSession(s, p, r, st);
        // The limit and the handler are put back right after the write and before any check, so a
        // failing check cannot leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        QVERIFY(!ok);
        QCOMPARE(st.code, int(Err::WriteFailed));
        QVERIFY2(st.text.contains(QString::fromLocal8Bit(strerror(EFBIG))), qPrintable(st.text));
        // The text must carry the system's own reason, not an unknown-error text.
        QVERIFY(!st.text.contains("Unknown error"));
        QCOMPARE(QDir(emu::mediumFolder(desc_, 'D')).entryList({"*.part", "*.img"}).size(), 0);
    }

    // One job at a time holds a drive, across processes: a second burn fails at once as busy, and the
    // disc keeps the one session that was written.
    void secondBurnOnAHeldDriveIsBusy()
    {
        emu::Description d;
        d.pace = 1;   // as long as a real drive takes: the first burn still runs when the second starts
        emu::Drive dr = writer('D', mtcDVD_PLUS_R);
        // A single slow write speed, so that together with the pace the 3 MiB burn runs long
        // enough for the two to overlap.
        dr.writeSpeeds = {1385};
        d.drives << dr;
        scan(d);
        const QString data = WriteFile(tmp_.filePath("data.bin"), QByteArray(3 << 20, 'd'));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both child processes find the drives through this variable, as createBackend does in
        // backendChoiceFollowsTheEnvironment.
        env.insert("QUELLMORE_EMULATED_DRIVES", desc_);
        QProcess first, second;
        for (QProcess *p : {&first, &second}) {
            p->setProcessEnvironment(env);
            p->start(TSM_ENGINE_BURN_PATH, {data});
        }
        QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
        const QString out1 = first.readAllStandardError(), out2 = second.readAllStandardError();
        // Exactly one of the two exits with 0.
        QVERIFY2((first.exitCode() == 0) != (second.exitCode() == 0), qPrintable(out1 + "\n" + out2));
        const QString failed = first.exitCode() == 0 ? out2 : out1;
        QVERIFY2(failed.contains("in use by another program"), qPrintable(failed));
        emu::Medium m;
        tessamond::Status error;
        QVERIFY(emu::readMedium(desc_, 'D', m, error));
        // The disc holds only the successful burn's session.
        QCOMPARE(m.sessions.size(), 1);
    }

    // A burn whose session was placed on the disc before another job wrote to it is refused when its
    // turn comes: on a recordable disc it would start where the other session starts, on a rewritable
    // one replace it, either way the other job's files would be lost.
    void sessionPlacedBeforeAnotherBurnIsRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("DVD+R") << int(mtcDVD_PLUS_R);
        QTest::newRow("CD-R") << int(mtcCD_R);
        QTest::newRow("DVD+RW, written in place") << int(mtcDVD_PLUS_RW);
    }
    void sessionPlacedBeforeAnotherBurnIsRefused()
    {
        QFETCH(int, type);
        emu::Description d;
        d.drives << writer('D', type);
        scan(d);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUELLMORE_EMULATED_DRIVES", desc_);
        const QString a = WriteFile(tmp_.filePath("a.txt"), "first job"), b = WriteFile(tmp_.filePath("b.txt"), "second job");
        QProcess first, second;
        for (auto [p, file] : {std::pair{&first, a}, {&second, b}}) {
            p->setProcessEnvironment(env);
            // With --wait, a burn prints "prepared" once it is prepared and then waits for a line
            // on its input before burning. Both are prepared here on the blank disc.
            p->start(TSM_ENGINE_BURN_PATH, {"--wait", file});
            QVERIFY(p->waitForReadyRead(60000));
            QCOMPARE(p->readLine().trimmed(), QByteArray("prepared"));
        }
        // Both are prepared on the blank disc; the first burns, then the second.
        first.write("\n");
        // The line and the closed input let the first burn go on; it must finish before the second
        // is released.
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(60000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        second.write("\n");
        second.closeWriteChannel();
        QVERIFY(second.waitForFinished(60000));
        const QString refused = second.readAllStandardError();
        // The second exits with 1, and its text says nothing was written.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(refused.contains("The disc in drive D: was written or erased by another job after this burn was prepared; "
                                  "nothing was written"),
                 qPrintable(refused));
        emu::Medium m;
        tessamond::Status error;
        QVERIFY(emu::readMedium(desc_, 'D', m, error));
        QCOMPARE(m.sessions.size(), 1);
        QCOMPARE(m.sessions.first().tracks.size(), 1);
        // The one track holds the first job's file.
        QVERIFY(ReadFile(m.sessions.first().tracks.first().file).contains("first job"));
    }

    // Pairs of burns started together on one drive, both prepared on the blank disc before either
    // burns: whichever way their steps interleave, one succeeds, the other is refused with its
    // reason (the drive in use, or the disc changed), and the disc holds the one session.
    void pairsOfBurnsStartedTogetherLeaveOneSession()
    {
        const QString data = WriteFile(tmp_.filePath("data.bin"), QByteArray(256 << 10, 'p'));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUELLMORE_EMULATED_DRIVES", desc_);
        // waitForFinished returns false for a process that is not running, so a process that has
        // already ended is counted as ended without waiting.
        const auto ended = [](QProcess &p) { return p.state() == QProcess::NotRunning || p.waitForFinished(60000); };
        QStringList outcomes;
        // Twenty-four pairs, even ones on DVD+R and odd ones on DVD+RW. The medium folder is
        // removed before each scan, so every pair starts on a blank disc.
        for (int pair = 0; pair < 24; ++pair) {
            emu::Description d;
            d.drives << writer('D', pair % 2 ? mtcDVD_PLUS_RW : mtcDVD_PLUS_R);
            QDir(emu::mediumFolder(desc_, 'D')).removeRecursively();
            scan(d);
            QProcess first, second;
            for (QProcess *p : {&first, &second}) {
                p->setProcessEnvironment(env);
                p->start(TSM_ENGINE_BURN_PATH, {"--wait", data});
            }
            // Each is prepared (or already refused: the other held the drive for its preparation);
            // then both go on at once.
            for (QProcess *p : {&first, &second})
                QVERIFY(p->waitForReadyRead(60000) || p->state() == QProcess::NotRunning);
            for (QProcess *p : {&first, &second}) {
                p->write("\n");
                p->closeWriteChannel();
            }
            QVERIFY(ended(first) && ended(second));
            const QString out1 = first.readAllStandardError(), out2 = second.readAllStandardError();
            // Whichever way the steps interleaved, exactly one burn succeeds.
            QVERIFY2((first.exitCode() == 0) != (second.exitCode() == 0),
                     qPrintable(QStringLiteral("pair %1:\n%2\n%3").arg(pair).arg(out1, out2)));
            const QString failed = first.exitCode() == 0 ? out2 : out1;
            const bool busy = failed.contains("in use by another program");
            // The loser's reason must be one of two: the drive was in use, or the disc changed
            // after it was prepared.
            QVERIFY2(busy || failed.contains("was written or erased by another job"), qPrintable(failed));
            outcomes << (busy ? "busy" : "changed");
            emu::Medium m;
            tessamond::Status error;
            QVERIFY(emu::readMedium(desc_, 'D', m, error));
            QCOMPARE(m.sessions.size(), 1);
        }
        // The mix of outcomes is only logged, not checked.
        qInfo() << "the second burn of each pair:" << outcomes.join(' ');
    }

    // A half-written track file of a killed process goes at the next start, unless a job holds the drive.
    void stalePartFilesAreCleanedUp()
    {
        emu::Description d;
        d.drives << writer('D', mtcDVD_PLUS_R);
        scan(d);
        const QString folder = emu::mediumFolder(desc_, 'D');
        QDir().mkpath(folder);
        // A half-written track file, as a killed burn would leave it.
        const QString part = WriteFile(folder + "/track-0-1.img.part", QByteArray(4096, 'x'));
        {
            // Another process's job holds the drive: its file stays.
            const int fd = ::open(QFile::encodeName(folder + "/drive.lock").constData(), O_RDWR | O_CREAT, 0644);
            // flock locks belong to the open file, so the backend's own open of drive.lock
            // conflicts with this lock even inside this process. That lets this process stand in
            // for another program's job.
            QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
            EmulatedBackend backend(desc_);
            Status st;
            QVERIFY(backend.start(st));
            // While the lock is held, start must keep the .part file.
            QVERIFY(QFile::exists(part));
            // A burn on the held drive is refused at once.
            auto drive = scan(d).first();
            MemorySource s(makeImage(Iso, 64));
            Recorder r;
            // A write on the held drive fails at once with Busy.
            QVERIFY(!drive->writeDataSession(s, WriteParams{}, r, st));
            QCOMPARE(st.code, int(Err::Busy));
            QVERIFY2(st.text.contains("D: is in use"), qPrintable(st.text));
            ::close(fd);
        }
        EmulatedBackend backend(desc_);
        Status st;
        QVERIFY(backend.start(st));
        // Once the lock's descriptor is closed, the next start removes the stale file.
        QVERIFY(!QFile::exists(part));
    }

    // A link planted under the drive's lock file is not followed: the job is refused with the
    // reason, and the file the link leads to is neither created nor changed.
    void linkAtTheDriveLockIsNotFollowed_data()
    {
        QTest::addColumn<bool>("leadsToAFile");
        QTest::newRow("a link to a file") << true;
        QTest::newRow("a link that leads nowhere") << false;
    }
    void linkAtTheDriveLockIsNotFollowed()
    {
        QFETCH(bool, leadsToAFile);
        emu::Description d;
        d.drives << writer('D', mtcDVD_PLUS_R);
        auto drive = scan(d).first();
        const QString folder = emu::mediumFolder(desc_, 'D');
        QDir().mkpath(folder);
        const QString victim = tmp_.filePath("victim.txt");
        if (leadsToAFile)
            WriteFile(victim, "keep");
        // drive.lock is made a symbolic link to victim, which exists only in the first row.
        QVERIFY(QFile::link(victim, folder + "/drive.lock"));
        MemorySource s(makeImage(Iso, 64));
        Recorder r;
        Status st;
        QVERIFY(!drive->writeDataSession(s, WriteParams{}, r, st));
        QCOMPARE(st.code, int(Err::WriteFailed));
        QCOMPARE(st.text, QStringLiteral("Drive D: cannot be reserved for the job: \"%1/drive.lock\" is a symbolic link; a "
                                         "lock file is not opened through one")
                              .arg(folder));
        // The victim is neither created nor changed, and the link itself stays in place.
        QCOMPARE(QFile::exists(victim), leadsToAFile);
        if (leadsToAFile)
            QCOMPARE(ReadFile(victim), QByteArray("keep"));
        QVERIFY(QFileInfo(folder + "/drive.lock").isSymLink());
    }

    void unreadableSectorsRetryOrFail()
    {
        emu::Description d;
        emu::Drive dr = writer('D', mtcDVD_ROM);
        dr.medium.sessions << emu::Session{{emu::dataTrack(WriteFile(tmp_.filePath("d.img"), makeImage(Iso, 30)))}};
        // As the reads below show, sector 21 in the first range fails twice and reads on the third
        // attempt, while sector 25 fails every time it is tried.
        dr.faults.unreadable << emu::Unreadable{20, 2, 2} << emu::Unreadable{25, 1, -1};
        d.drives << dr;
        auto drive = scan(d).first();
        char buf[2048];
        Status rs;
        QVERIFY(!drive->readSectors(21, 1, buf, 2048, rs));
        QCOMPARE(rs.text, QStringLiteral("Unreadable sector 21 on drive D:"));
        QCOMPARE(rs.code, Err::ReadFailed);
        QVERIFY(!drive->readSectors(21, 1, buf, 2048, rs));
        QVERIFY(drive->readSectors(21, 1, buf, 2048, rs));   // the third attempt succeeds
        for (int i = 0; i < 5; ++i)
            QVERIFY(!drive->readSectors(25, 1, buf, 2048, rs));
        // A batch that covers a fault fails as the sector does; one that does not is read whole,
        // with the bytes sector-by-sector reads give.
        QByteArray batch(10 * 2048, '\0'), single(2048, '\0');
        // Sectors 18 to 27 include 25, which never reads, so that batch fails; sectors 10 to 19
        // include no fault.
        QVERIFY(!drive->readSectors(18, 10, batch.data(), 2048, rs));
        QVERIFY(drive->readSectors(10, 10, batch.data(), 2048, rs));
        // The batch's bytes must equal ten single-sector reads, sector by sector.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(drive->readSectors(10 + i, 1, single.data(), 2048, rs));
            QCOMPARE(batch.mid(i * 2048, 2048), single);
        }
        // File-system detection is not disturbed by the faults.
        Status st;
        TTrackInfo t;
        // Track info must still find the ISO descriptors from sector 16 on.
        QVERIFY(drive->trackInfo(1, t, st));
        QCOMPARE(t.FileSystem, int(fstISO9660));
    }

    void scanAndActivationFaults()
    {
        emu::Description d;
        // scanError lets start succeed but makes scan fail with that code and no drives.
        // activationError, set below, makes start itself fail with its text.
        d.scanError = 5;
        d.drives << writer('D', mtcCD_R);
        tessamond::Status error;
        QVERIFY(emu::writeDescription(desc_, d, error));
        EmulatedBackend backend(desc_);
        Status st;
        QVERIFY(backend.start(st));
        QVector<std::shared_ptr<Drive>> drives;
        QVERIFY(!backend.scan(atSPTI, drives, st));
        QCOMPARE(st.code, 5);
        QVERIFY(drives.isEmpty());
        d.activationError = QStringLiteral("The drive service is not running");
        QVERIFY(emu::writeDescription(desc_, d, error));
        EmulatedBackend again(desc_);
        QVERIFY(!again.start(st));
        QCOMPARE(st.text, d.activationError);
    }

    void closeSessionClosesAnOpenDisc()
    {
        emu::Description d;
        d.drives << writer('D', mtcDVD_R);
        auto drive = scan(d).first();
        Status st;
        // A blank DVD-R has no session to close.
        QVERIFY(!drive->closeSession(st));
        QVERIFY(st.text.contains("no session"));
        MemorySource s(makeImage(Iso));
        Recorder r;
        QVERIFY(drive->writeDataSession(s, WriteParams{}, r, st));
        QVERIFY(drive->closeSession(st));
        TMediumInfo m;
        QVERIFY(drive->mediumInfo(m, st));
        QCOMPARE(m.MediumStatus, int(mtCompleteDisk));
        // Once closed, the disc is complete with no free space, and a second close is refused.
        QCOMPARE(m.MediumFreeSize, 0);
        QVERIFY(!drive->closeSession(st));
        QVERIFY(st.text.contains("already closed"));
    }

    // The medium state (medium.json) on a full disk: the job that cannot store it fails with the
    // system's reason, the earlier state stays byte for byte, and a later scan sees the disc as it
    // was. The stored state is some 20 KB (long CD-Text); the burn's new session 8 KB, which the
    // file-size limit lets through, so that only the state fails.
    void jobThatCannotStoreTheMediumFails_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("burn") << "burn" << int(mtcCD_R) << qint64(16384);
        QTest::newRow("close session") << "close" << int(mtcCD_R) << qint64(16384);
        // Erase gets a far smaller limit than the burn and close rows.
        QTest::newRow("erase") << "erase" << int(mtcCD_RW) << qint64(64);
    }
    void jobThatCannotStoreTheMediumFails()
    {
        QFETCH(QString, job);
        QFETCH(int, type);
        QFETCH(qint64, limit);
        emu::Description d;
        emu::Drive dr = writer('E', type);
        // An incomplete disc with one session, so a burn can add a session and close has something
        // to close.
        dr.medium.status = mtIncompleteDisk;
        emu::Track t = emu::dataTrack(WriteFile(tmp_.filePath("old.img"), makeImage(Iso)));
        // The 20000-character title makes the stored state larger than 20000 bytes, past the
        // 16384-byte limit of the burn and close rows. The burn's 4-sector session is 8192 bytes
        // and stays under that limit.
        t.cdText.Title = QString(20000, 'T');
        dr.medium.sessions << emu::Session{{t}};
        d.drives << dr;
        tessamond::Status error;
        QVERIFY2(emu::saveMediumState(desc_, 'E', dr.medium, error), qPrintable(error.text));
        const QString folder = emu::mediumFolder(desc_, 'E');
        QFile state(folder + "/medium.json");
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray before = state.readAll();
        state.close();
        QVERIFY(before.size() > 20000);
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

        auto drive = scan(d).first();
        Status st;
        Recorder r;
        bool ok = true;
        {
            FileSizeLimit fsize(limit);
            if (job == "burn") {
                MemorySource session(QByteArray(4 * 2048, 's'));
                ok = drive->writeDataSession(session, WriteParams{}, r, st);
            } else if (job == "close") {
                ok = drive->closeSession(st);
            } else {
                ok = drive->erase(true, r, st);
            }
        }
        QVERIFY(!ok);
        QCOMPARE(st.code, int(Err::WriteFailed));
        // The text names medium.json and the system's reason for the failed write.
        QCOMPARE(st.text, QStringLiteral("Cannot write %1: File too large").arg(state.fileName()));
        QVERIFY(state.open(QIODevice::ReadOnly));
        QCOMPARE(state.readAll(), before);
        // No session is kept without the state that names it, and no temporary file is left.
        QStringList filesAfter = QDir(folder).entryList(QDir::Files);
        filesAfter.removeAll(QStringLiteral("drive.lock"));   // held by the job while it ran
        // Any other file the job made, such as a new track file or a temporary one, must be gone.
        QCOMPARE(filesAfter, filesBefore);

        drive = scan(d).first();
        TMediumInfo m;
        QVERIFY2(drive->mediumInfo(m, st), qPrintable(st.text));
        // A new scan sees the disc as it was before the job.
        QCOMPARE(m.MediumStatus, int(mtIncompleteDisk));
        QCOMPARE(m.LastSession, 1);
    }

    void backendChoiceFollowsTheEnvironment()
    {
        emu::Description d;
        d.drives << writer('K', mtcCD_R);
        UseDrives(desc_, d);
        auto backend = createBackend();
        // The variable is removed before start and scan; the backend made by createBackend still
        // finds the emulated drives without it.
        qunsetenv("QUELLMORE_EMULATED_DRIVES");
        Status st;
        QVector<std::shared_ptr<Drive>> drives;
        QVERIFY(backend->start(st) && backend->scan(atSPTI, drives, st));
        QCOMPARE(drives.size(), 1);
        QCOMPARE(drives[0]->info().DriveLetter, QChar('K'));
    }

    // The real backend's scans succeed whether or not the machine has optical drives; drives get
    // the letters D, E, ... in device order.
    void libburnScansWithBothMethods()
    {
        LibburnBackend backend;
        Status st;
        QVERIFY2(backend.start(st), qPrintable(st.text));
        for (TASPIType method : {atSPTI, atWinASPI}) {
            QVector<std::shared_ptr<Drive>> drives;
            QVERIFY2(backend.scan(method, drives, st), qPrintable(st.text));
            // Any drives found are lettered D onward in order; with no drives the loop checks
            // nothing.
            for (int i = 0; i < drives.size(); ++i)
                QCOMPARE(drives[i]->info().DriveLetter, QChar('D' + i));
        }
    }

    // libburn's pseudo-drive on a file: the real backend's write and read paths.
    void libburnStdioDriveWritesAndReadsBack()
    {
        Status st;
        QVERIFY2(initLibburn(st), qPrintable(st.text));
        const QString target = tmp_.filePath("pseudo.iso");
        // A libburn pseudo-drive on a plain file, named through the stdio: prefix and lettered D.
        LibburnDrive drive('D', "stdio:" + target, TDeviceInfo{});
        const QByteArray image = makeImage(Iso | Joliet, 300, 's');
        MemorySource s(image);
        Recorder r;
        WriteParams p;
        p.finalize = true;
        if (!drive.writeDataSession(s, p, r, st))
            QFAIL(qPrintable(st.text));
        QCOMPARE(r.finalized, 1);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(image.size()), image);
        QByteArray back(2048 * 4, 0);
        Status rs;
        QVERIFY2(drive.readSectors(16, 4, back.data(), 2048, rs), qPrintable(rs.text));
        QCOMPARE(back, image.mid(16 * 2048, 4 * 2048));
        TMediumInfo m;
        QVERIFY2(drive.mediumInfo(m, st), qPrintable(st.text));
        // The file is reported as an overwritable DVD+RW medium.
        QCOMPARE(m.MediumTypeCode, int(mtcDVD_PLUS_RW));
        QVERIFY(m.MediumSize > 0);

        // Written in place behind the data, then sectors overwritten at the start.
        MemorySource more(QByteArray(2048 * 8, 'm'));
        // startLba 320 leaves a gap of 20 sectors after the 300-sector image; the 8 new sectors go
        // to 320 to 327.
        p.startLba = 320;
        QVERIFY2(drive.writeDataSession(more, p, r, st), qPrintable(st.text));
        // One sector of 'v' overwrites sector 16 only; sector 17 must keep the image's bytes.
        QVERIFY2(drive.writeSectors(16, QByteArray(2048, 'v').constData(), 1, st), qPrintable(st.text));
        f.seek(0);
        const QByteArray all = f.readAll();
        QCOMPARE(all.mid(320 * 2048, 8 * 2048), QByteArray(2048 * 8, 'm'));
        QCOMPARE(all.mid(16 * 2048, 2048), QByteArray(2048, 'v'));
        QCOMPARE(all.mid(17 * 2048, 2048), image.mid(17 * 2048, 2048));
        // A quick erase of such a disc clears its volume descriptors.
        Recorder er;
        // The quick erase zeroes sector 16, where the first volume descriptor was.
        QVERIFY2(drive.erase(true, er, st), qPrintable(st.text));
        f.seek(16 * 2048);
        QCOMPARE(f.read(2048), QByteArray(2048, 0));
    }

    // The real backend refuses a session placed on the disc as it was before another write.
    void libburnStdioDriveRefusesAChangedDisc()
    {
        Status st;
        QVERIFY2(initLibburn(st), qPrintable(st.text));
        const QString target = tmp_.filePath("pseudo.iso");
        LibburnDrive drive('D', "stdio:" + target, TDeviceInfo{});
        Recorder r;
        WriteParams p;
        p.finalize = true;
        QByteArray blank;
        // The mark of the blank disc, taken before any write.
        QVERIFY2(drive.mediumMark(blank, st), qPrintable(st.text));
        MemorySource first(makeImage(Iso, 300, '1'));
        // placedOn tells the write which state of the disc it was prepared on.
        p.placedOn = blank;
        QVERIFY2(drive.writeDataSession(first, p, r, st), qPrintable(st.text));
        // Placed on the blank disc, refused on the written one; placed on this one, written.
        MemorySource second(makeImage(Iso | Joliet, 300, '2'));
        // After the first write, the same placedOn no longer matches, so the write fails with
        // MediumChanged and the file keeps the first image.
        QVERIFY(!drive.writeDataSession(second, p, r, st));
        QCOMPARE(st.code, int(Err::MediumChanged));
        QVERIFY2(st.text.startsWith("The disc in drive D: was written or erased by another job"), qPrintable(st.text));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(300 * 2048), makeImage(Iso, 300, '1'));
        // A new mark of the written disc differs from the blank one, and a write placed on it
        // succeeds.
        QVERIFY2(drive.mediumMark(p.placedOn, st), qPrintable(st.text));
        QVERIFY(p.placedOn != blank);
        QVERIFY2(drive.writeDataSession(second, p, r, st), qPrintable(st.text));
    }
};

QTEST_GUILESS_MAIN(TestEmulatedDrives)
#include "tst_emulated_drives.moc"
