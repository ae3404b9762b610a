// Reading discs into images: retries and blanking of bad sectors, the failure that lists them, abort,
// ISO and BIN layouts with their CUE sheet, and a burnt emulated audio disc read back.
#include "engine/audio/AudioProject.h"
#include "engine/audio/CueSheet.h"
#include "engine/audio/DiscStream.h"
#include "engine/reading/CdTextTags.h"
#include "engine/reading/CueDiscReader.h"
#include "engine/reading/ImageCreator.h"
#include "tests/support/Files.h"
#include "tests/support/Tones.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace tessamond;
using namespace tessamond::reading;

namespace {

char pattern(qint64 lba, int i) { return char((lba * 7 + i) & 0xFF); }

// An in-memory disc. A bad sector fails a read command that covers it; a single-sector command
// tries 1 + hardware retries times, each try counted, and the sector reads after failuresLeft tries
// (-1: never). Commands of several sectors fail on a bad sector without counting a try.
class FakeDisc : public DiscReader {
public:
    DiscToc toc;
    QMap<qint64, int> failuresLeft;
    QMap<qint64, int> tries;
    int hardwareRetries = -1;
    int readSpeed = 0;
    std::function<void()> onRead;
    QVector<QPair<qint64, int>> commands;   // every read command: first sector, count
    int batch = 32;
    int batchSectors() const override { return batch; }

    Status tocFailure;   // what reading the table of contents fails with (code 0: it does not)
    bool readToc(DiscToc &t, Status &st) override
    {
        t = toc;
        return tocFailure.ok() ? st.set(0) : st.set(tocFailure.code, tocFailure.text);
    }
    void setHardwareRetries(int n) override { hardwareRetries = n; }
    void setReadSpeed(int kbs) override { readSpeed = kbs; }
    bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) override
    {
        if (onRead)
            onRead();
        commands << qMakePair(lba, count);
        for (qint64 s = lba; s < lba + count; ++s) {
            if (!failuresLeft.contains(s))
                continue;
            if (count > 1) {
                if (failuresLeft[s] == 0)
                    continue;
                return st.set(Err::ReadFailed, QStringLiteral("read error at %1").arg(s));
            }
            bool ok = false;
            for (int k = 0; k <= qMax(0, hardwareRetries) && !ok; ++k) {
                ++tries[s];
                if (failuresLeft[s] == 0)
                    ok = true;
                else if (failuresLeft[s] > 0)
                    --failuresLeft[s];
            }
            if (!ok) {
                return st.set(Err::ReadFailed, QStringLiteral("read error at %1").arg(s));
            }
        }
        for (int i = 0; i < count * sectorSize; ++i)
            buf[i] = pattern(lba + i / sectorSize, i % sectorSize);
        for (qint64 s = lba; s < lba + count && sectorSize == 2048; ++s)
            if (sectors.contains(s))
                std::copy_n(sectors[s].constData(), 2048, buf + (s - lba) * 2048);
        for (qint64 s = std::max(lba, zeros.first); s < std::min(lba + count, zeros.second); ++s)
            std::fill_n(buf + (s - lba) * sectorSize, sectorSize, '\0');
        return st.set(0);
    }
    QMap<qint64, QByteArray> sectors;   // 2048-byte sectors with contents of their own
    // Sectors from the first to the second read as zeros.
    QPair<qint64, qint64> zeros{0, 0};
};

// A sector of the recognition area: "P" primary, "S" supplementary (Joliet), "T" terminator, or a
// UDF recognition sector "BEA01", "NSR02", "TEA01".
QByteArray descriptor(const QString &kind)
{
    QByteArray s(2048, '\0');
    if (kind.size() == 1) {
        s[0] = char(kind == "P" ? 1 : kind == "S" ? 2 : 255);
        s.replace(1, 5, "CD001");
        if (kind != "T")
            s[80] = char(100);   // a volume space size of 100 sectors
    } else {
        s.replace(1, 5, kind.toLatin1());
    }
    s[6] = 1;
    return s;
}

// A UDF anchor volume descriptor pointer that says it stands at `lba`, its body filled with `fill`.
QByteArray anchorAt(quint32 lba, char fill)
{
    QByteArray s(2048, fill);
    s[0] = 2;
    s[1] = 0;
    for (int i = 0; i < 4; ++i)
        s[12 + i] = char((lba >> (8 * i)) & 0xFF);
    quint8 sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = quint8(sum + quint8(s[i]));
    s[4] = char(sum);
    return s;
}

using Sectors = QPair<qint64, qint64>;   // from the first to the second

DiscToc dataDisc(qint64 sectors)
{
    DiscToc toc;
    toc.tracks << DiscTrack{1, 1, false, 0, sectors, 0, {}};
    return toc;
}

}   // namespace

class TestImageCreator : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void badSectors_data()
    {
        QTest::addColumn<int>("failures");   // tries that fail before the sector reads; -1 never
        QTest::addColumn<bool>("correction");
        QTest::addColumn<int>("hardware");
        QTest::addColumn<int>("software");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<int>("expectedTries");
        QTest::addColumn<bool>("readable");
        QTest::newRow("read on the last software retry") << 2 << true << 0 << 2 << false << 3 << true;
        QTest::newRow("hardware retries multiply") << 3 << true << 1 << 1 << false << 4 << true;
        QTest::newRow("counts spent, blanked") << 3 << true << 0 << 2 << true << 3 << false;
        QTest::newRow("counts spent, reported") << 3 << true << 0 << 2 << false << 3 << false;
        QTest::newRow("no correction: one try") << 1 << false << 4 << 4 << true << 1 << false;
        QTest::newRow("never readable") << -1 << true << 2 << 1 << false << 6 << false;
    }
    void badSectors()
    {
        QFETCH(int, failures);
        QFETCH(bool, correction);
        QFETCH(int, hardware);
        QFETCH(int, software);
        QFETCH(bool, blank);
        QFETCH(int, expectedTries);
        QFETCH(bool, readable);
        FakeDisc disc;
        disc.toc = dataDisc(100);
        disc.failuresLeft[50] = failures;
        ReadOptions o;
        o.errors = {correction, blank, hardware, software};
        const QString path = dir.filePath(QStringLiteral("bad-%1.iso").arg(QTest::currentDataTag()));
        ImageCreator creator(disc);
        Status st;
        const bool ok = creator.create(path, o, st);
        QCOMPARE(disc.tries.value(50), expectedTries);
        QCOMPARE(disc.hardwareRetries, correction ? hardware : 0);
        QVERIFY(!QFile::exists(path + ".part"));
        QCOMPARE(ok, readable || blank);
        if (!ok) {
            QCOMPARE(st.code, Err::ReadFailed);
            QVERIFY2(st.text.contains("50"), qPrintable(st.text));
            QVERIFY(!QFile::exists(path));
            return;
        }
        const QByteArray image = qmtest::ReadFile(path);
        QCOMPARE(image.size(), 100 * 2048);
        const QByteArray sector = image.mid(50 * 2048, 2048);
        if (readable) {
            QCOMPARE(sector[5], pattern(50, 5));
            QVERIFY(creator.notes().isEmpty());
        } else {
            QCOMPARE(sector.count('\0'), 2048);
            QVERIFY(creator.notes().join(' ').contains("50"));
        }
        QCOMPARE(image[49 * 2048 + 7], pattern(49, 7));   // the neighbours of the batch are kept
        QCOMPARE(image[51 * 2048 + 7], pattern(51, 7));
    }

    void failureListsEveryUnreadableSector()
    {
        FakeDisc disc;
        disc.toc = dataDisc(120);
        for (qint64 s : {10, 40, 41, 42, 99})
            disc.failuresLeft[s] = -1;
        const QString path = dir.filePath("list.iso");
        qmtest::WriteFile(path, "earlier image");   // an earlier image of that name stays as it was
        ReadOptions o;
        o.errors = {true, false, 1, 1};
        Status st;
        QVERIFY(!ImageCreator(disc).create(path, o, st));
        QCOMPARE(st.code, Err::ReadFailed);
        QCOMPARE(st.text, QString("5 sectors could not be read: 10, 40-42, 99"));
        QCOMPARE(qmtest::ReadFile(path), QByteArray("earlier image"));
        QVERIFY(!QFile::exists(path + ".part"));
    }

    // Batches of the size the reader asks for (a drive's own, or far more for an emulated medium);
    // a failing batch is read sector by sector, and only that batch.
    void batchesFollowTheReader_data()
    {
        QTest::addColumn<int>("batch");
        QTest::newRow("a drive's 32 sectors") << 32;
        QTest::newRow("a file's 512 sectors") << 512;
    }
    void batchesFollowTheReader()
    {
        QFETCH(int, batch);
        FakeDisc disc;
        disc.toc = dataDisc(2000);
        disc.batch = batch;
        disc.failuresLeft[700] = 1;   // reads on its second try
        ReadOptions o;
        o.errors = {true, false, 0, 2};
        const QString path = dir.filePath(QStringLiteral("batches-%1.iso").arg(batch));
        Status st;
        QVERIFY2(ImageCreator(disc).create(path, o, st), qPrintable(st.text));
        const qint64 failingStart = 700 / batch * batch;
        int batches = 0;
        for (const auto &[lba, count] : disc.commands) {
            if (count == 1) {
                QVERIFY2(lba >= failingStart && lba < failingStart + batch, qPrintable(QString::number(lba)));
                continue;
            }
            QVERIFY(count == batch || lba + count == 2000);
            ++batches;
        }
        QCOMPARE(batches, int((2000 + batch - 1) / batch));
        QCOMPARE(disc.tries.value(700), 2);
        // Every batch whole and in its place: one is written while the next is read.
        const QByteArray image = qmtest::ReadFile(path);
        QCOMPARE(image.size(), 2000 * 2048);
        for (qint64 lba = 0; lba < 2000; ++lba)
            for (int i = 0; i < 2048; ++i)
                if (image[lba * 2048 + i] != pattern(lba, i))
                    QFAIL(qPrintable(QStringLiteral("sector %1 differs at byte %2").arg(lba).arg(i)));
    }

    // The image goes to the disk while it is copied: what lies a few chunks behind the copy has
    // been written and left the page cache, so a large image does not fill the memory.
    void imageLeavesTheCacheBehindIt()
    {
        FakeDisc disc;
        disc.toc = dataDisc(16384);   // 32 MiB: four chunks
        disc.batch = 512;
        const QString path = dir.filePath("behind.iso");
        Status st;
        QVERIFY2(ImageCreator(disc).create(path, ReadOptions{}, st), qPrintable(st.text));
        QCOMPARE(QFileInfo(path).size(), 16384 * 2048);
        if (const auto cached = qmtest::CachedPages(path, 16 << 20))
            QCOMPARE(*cached, 0);
    }

    void abortLeavesNoImage()
    {
        FakeDisc disc;
        disc.toc = dataDisc(1000);
        ImageCreator creator(disc);
        int batches = 0;
        creator.setProgress([&](float, qint64 done, qint64) {
            if (done > 0 && ++batches == 2)
                creator.abort();
        });
        const QString path = dir.filePath("aborted.bin");
        Status st;
        QVERIFY(!creator.create(path, ReadOptions{ffBin, false, {}, -1}, st));
        QCOMPARE(st.code, Err::Aborted);
        QCOMPARE(st.text, QString("The copy was cancelled"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".part"));
        QVERIFY(!QFile::exists(dir.filePath("aborted.cue")));
    }

    // A multisession data disc: addresses hold in the image, the gap between sessions is zeros and is
    // not read; the full capacity adds the rest of the medium. Progress counts sectors.
    void isoKeepsAddresses_data()
    {
        QTest::addColumn<bool>("fullCapacity");
        QTest::addColumn<int>("sectors");
        QTest::newRow("used part") << false << 250;
        QTest::newRow("full capacity") << true << 300;
    }
    void isoKeepsAddresses()
    {
        QFETCH(bool, fullCapacity);
        QFETCH(int, sectors);
        FakeDisc disc;
        disc.toc.cd = false;
        disc.toc.capacity = 300;
        disc.toc.tracks << DiscTrack{1, 1, false, 0, 100, 0, {}} << DiscTrack{2, 2, false, 200, 50, 0, {}};
        for (qint64 s = 100; s < 200; ++s)
            disc.failuresLeft[s] = -1;   // the gap cannot be read
        ImageCreator creator(disc);
        qint64 lastDone = -1, lastTotal = -1;
        float lastPercent = -1;
        creator.setProgress([&](float p, qint64 done, qint64 total) {
            QVERIFY(done >= lastDone);
            lastPercent = p;
            lastDone = done;
            lastTotal = total;
        });
        const QString path = dir.filePath(QStringLiteral("multi-%1.bin").arg(sectors));
        Status st;
        QVERIFY2(creator.create(path, ReadOptions{ffBin, fullCapacity, {}, 1}, st), qPrintable(st.text));
        QCOMPARE(disc.readSpeed, 1);
        QCOMPARE(lastDone, qint64(sectors));
        QCOMPARE(lastTotal, qint64(sectors));
        QCOMPARE(lastPercent, 100.0f);
        const QByteArray image = qmtest::ReadFile(path);
        QCOMPARE(image.size(), sectors * 2048);
        QCOMPARE(image.mid(150 * 2048, 2048).count('\0'), 2048);
        QCOMPARE(image[210 * 2048 + 3], pattern(210, 3));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("multi-%1.cue").arg(sectors))));   // no sheet for a DVD
    }

    // An ISO image of several sessions takes the last data session's recognition sectors (and UDF
    // anchor) at sectors 16 and 256, where they fit; otherwise it keeps the first session's and says so.
    void lastSessionDescriptors_data()
    {
        QTest::addColumn<QStringList>("first");   // the recognition sectors of session 1 ("": audio)
        QTest::addColumn<bool>("firstAnchor");
        QTest::addColumn<QStringList>("last");
        QTest::addColumn<bool>("lastAnchor");
        QTest::addColumn<int>("placed");   // sectors of the last session's taken at 16; 0 none
        QTest::addColumn<bool>("anchorPlaced");
        QTest::addColumn<bool>("noted");
        const QStringList iso{"P", "S", "T"}, bridge{"P", "S", "T", "BEA01", "NSR02", "TEA01"};
        QTest::newRow("the same file systems") << iso << false << iso << false << 3 << false << false;
        QTest::newRow("fewer descriptors: the rest blanked")
            << iso << false << QStringList{"P", "T"} << false << 2 << false << false;
        QTest::newRow("more descriptors than the first session's")
            << QStringList{"P", "T"} << false << iso << false << 0 << false << true;
        QTest::newRow("ISO 9660 and UDF with their anchor") << bridge << true << bridge << true << 6 << true << false;
        QTest::newRow("UDF given up: the first session's anchor blanked")
            << bridge << true << iso << false << 3 << false << false;
        QTest::newRow("UDF where the first session has none: ISO 9660 alone")
            << iso << false << bridge << true << 3 << false << false;
        QTest::newRow("UDF alone with no place for its anchor")
            << iso << false << QStringList{"BEA01", "NSR02", "TEA01"} << true << 0 << false << true;
        QTest::newRow("audio first: the data session at the start")
            << QStringList{} << false << iso << false << 3 << false << false;
        QTest::newRow("no file system in the last session") << iso << false << QStringList{} << false << 0 << false << false;
    }
    void lastSessionDescriptors()
    {
        QFETCH(QStringList, first);
        QFETCH(bool, firstAnchor);
        QFETCH(QStringList, last);
        QFETCH(bool, lastAnchor);
        QFETCH(int, placed);
        QFETCH(bool, anchorPlaced);
        QFETCH(bool, noted);
        const bool audioFirst = first.isEmpty();
        constexpr qint64 start2 = 600;
        FakeDisc disc;
        disc.toc.tracks << DiscTrack{1, 1, audioFirst, 0, 300, 0, {}} << DiscTrack{2, 2, false, start2, 300, 0, {}};
        for (int i = 0; i < first.size(); ++i)
            disc.sectors[16 + i] = descriptor(first[i]);
        for (int i = 0; i < last.size(); ++i)
            disc.sectors[start2 + 16 + i] = descriptor(last[i]);
        if (firstAnchor)
            disc.sectors[256] = anchorAt(256, 'f');
        if (lastAnchor)
            disc.sectors[start2 + 256] = anchorAt(start2 + 256, 'l');
        ImageCreator creator(disc);
        const QString path = dir.filePath("sessions.iso");
        Status st;
        QVERIFY2(creator.create(path, ReadOptions{ffISO, false, {}, -1}, st), qPrintable(st.text));
        const QByteArray image = qmtest::ReadFile(path);
        QCOMPARE(image.size(), (start2 + 300) * 2048);
        const auto sector = [&](qint64 lba) { return image.mid(lba * 2048, 2048); };
        for (int i = 0; i < 16; ++i) {
            QByteArray want;
            if (i < placed) {
                want = descriptor(last[i]);
                if (last[i] == "P" || last[i] == "S") {   // the volume reaches to the image's end
                    const quint32 total = quint32(start2 + 300);
                    for (int b = 0; b < 4; ++b) {
                        want[80 + b] = char((total >> (8 * b)) & 0xFF);
                        want[84 + b] = char((total >> (8 * (3 - b))) & 0xFF);
                    }
                }
            } else if (i < first.size()) {
                // The first session's own beyond the new ones are blanked, not read as part of them.
                want = placed > 0 ? QByteArray(2048, '\0') : descriptor(first[i]);
            } else {
                want = QByteArray(2048, '\0');
                if (!audioFirst)
                    for (int k = 0; k < 2048; ++k)
                        want[k] = pattern(16 + i, k);
            }
            QVERIFY2(sector(16 + i) == want, qPrintable(QString::number(16 + i)));
        }
        QByteArray anchor = QByteArray(2048, '\0');
        if (anchorPlaced)
            anchor = anchorAt(256, 'l');
        else if (firstAnchor && placed == 0)
            anchor = anchorAt(256, 'f');
        else if (!firstAnchor && !audioFirst)
            for (int k = 0; k < 2048; ++k)
                anchor[k] = pattern(256, k);
        QCOMPARE(sector(256), anchor);
        QCOMPARE(sector(start2 + 256), lastAnchor ? anchorAt(start2 + 256, 'l') : sector(start2 + 256));
        QCOMPARE(creator.notes().join('\n').contains("first session"), noted);
    }

    // Each way a copy fails has its code and says why; no image is left behind.
    void failureCarriesItsCode_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("audio CD as ISO") << "audio" << int(Err::InvalidArgument)
                                         << "The disc holds no data track; an audio CD can only be copied into a BIN image";
        QTest::newRow("no tracks") << "no tracks" << int(Err::NoSuchTrack) << "The disc holds no tracks";
        QTest::newRow("no disc") << "no disc" << int(Err::NoMedium)
                                 << "Cannot read the table of contents: There is no disc in the drive";
        QTest::newRow("image not created") << "folder" << int(Err::ImageFileFailed) << "Cannot create \"";
    }
    void failureCarriesItsCode()
    {
        QFETCH(QString, failure);
        QFETCH(int, code);
        QFETCH(QString, text);
        FakeDisc disc;
        disc.toc = dataDisc(100);
        if (failure == "audio")
            disc.toc.tracks[0].audio = true;
        else if (failure == "no tracks")
            disc.toc.tracks.clear();
        else if (failure == "no disc")
            disc.tocFailure = {Err::NoMedium, "There is no disc in the drive"};
        const QString path = failure == "folder" ? dir.filePath("missing/copy.iso") : dir.filePath("failed.iso");
        Status st;
        QVERIFY(!ImageCreator(disc).create(path, ReadOptions{}, st));
        QCOMPARE(st.code, code);
        QVERIFY2(st.text.startsWith(text), qPrintable(st.text));
        QVERIFY(!QFile::exists(path));
    }

    // A mixed-mode CD: a data track and two audio tracks, the second with a pause; the sheet names
    // the BIN relatively and an independent reader accepts it.
    void binOfMixedDisc()
    {
        FakeDisc disc;
        disc.toc.tracks << DiscTrack{1, 1, false, 0, 400, 0, {}} << DiscTrack{2, 1, true, 400, 300, 150, {}}
                        << DiscTrack{3, 1, true, 700, 225, 75, "USABC9900003"};
        const QString path = dir.filePath("mixed.bin");
        Status st;
        QVERIFY2(ImageCreator(disc).create(path, ReadOptions{ffBin, true, {}, -1}, st), qPrintable(st.text));
        QCOMPARE(QFileInfo(path).size(), qint64(925) * 2352);
        const QString cue = QString::fromUtf8(qmtest::ReadFile(dir.filePath("mixed.cue")));
        QCOMPARE(cue, QString("FILE \"mixed.bin\" BINARY\r\n"
                              "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                              "  TRACK 02 AUDIO\r\n    INDEX 00 00:03:25\r\n    INDEX 01 00:05:25\r\n"
                              "  TRACK 03 AUDIO\r\n    ISRC USABC9900003\r\n    INDEX 00 00:08:25\r\n    INDEX 01 00:09:25\r\n"));
        QM_REQUIRE_TOOLS("cd-info");
        const qmtest::ProcessRun info = qmtest::RunProcess("cd-info",
                                                           {"--no-cddb", "--no-device-info", "--no-analyze", "--cue-file",
                                                            dir.filePath("mixed.cue")},
                                                           {.timeoutMs = 30000, .separateErrors = true});
        QVERIFY2(info.ok && info.output.contains("data") && info.output.contains("audio"), qPrintable(info.output));
    }

    // A BIN image and its CUE sheet go in place together, the sheet complete (here with the title
    // the copier adds). A copy stopped at any step, as a killed one would be, never leaves a sheet
    // beside a BIN it does not describe; one that ends replaces both.
    void binAndSheetGoInPlaceTogether_data()
    {
        QTest::addColumn<int>("stopBefore");   // a SafeSave::PairStep; -1: none
        QTest::addColumn<QString>("bin");      // "old" or "new"
        QTest::addColumn<QString>("sheet");    // "old", "new" or none
        QTest::newRow("stopped before the earlier sheet goes") << int(SafeSave::PairStep::RemoveOldDescription) << "old"
                                                               << "old";
        QTest::newRow("stopped before the BIN goes in place") << int(SafeSave::PairStep::PlaceData) << "old"
                                                              << "";
        QTest::newRow("stopped between the BIN and its sheet") << int(SafeSave::PairStep::PlaceDescription) << "new"
                                                               << "";
        QTest::newRow("a copy over a pair replaces both") << -1 << "new"
                                                          << "new";
    }
    void binAndSheetGoInPlaceTogether()
    {
        QFETCH(int, stopBefore);
        QFETCH(QString, bin);
        QFETCH(QString, sheet);
        QTemporaryDir folder;
        const QString binPath = folder.filePath("pair.bin"), cuePath = folder.filePath("pair.cue");
        const QByteArray oldBin("an earlier BIN"),
            oldSheet("FILE \"pair.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
        qmtest::WriteFile(binPath, oldBin);
        qmtest::WriteFile(cuePath, oldSheet);
        FakeDisc disc;
        disc.toc.tracks << DiscTrack{1, 1, true, 0, 300, 0, {}} << DiscTrack{2, 1, true, 300, 200, 0, {}};
        ImageCreator creator(disc);
        creator.setPlacementSeam([&](SafeSave::PairStep step) { return int(step) != stopBefore; });
        ReadOptions o{ffBin};
        o.completeCueSheet = [](const QString &engines) { return "TITLE \"Album\"\r\n" + engines; };
        Status st;
        QCOMPARE(creator.create(binPath, o, st), stopBefore < 0);
        QByteArray newBin(500 * 2352, Qt::Uninitialized);
        for (qsizetype i = 0; i < newBin.size(); ++i)
            newBin[i] = pattern(i / 2352, int(i % 2352));
        const QByteArray newSheet("TITLE \"Album\"\r\nFILE \"pair.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                  "  TRACK 02 AUDIO\r\n    INDEX 01 00:04:00\r\n");
        QCOMPARE(qmtest::ReadFile(binPath), bin == "old" ? oldBin : newBin);
        QCOMPARE(QFile::exists(cuePath), !sheet.isEmpty());
        if (!sheet.isEmpty())
            QCOMPARE(qmtest::ReadFile(cuePath), sheet == "old" ? oldSheet : newSheet);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), sheet.isEmpty() ? 1 : 2);
    }

    // The unwritten part of a rewritable disc that a full-capacity copy reads stays a hole where it
    // reads as zeros: the file has the medium's size and the same bytes, and takes the room of what
    // was read besides zeros; sectors there that hold data (left by an earlier use) are kept.
    void unwrittenPartIsAHole_data()
    {
        QTest::addColumn<Sectors>("zeros");
        QTest::addColumn<bool>("fullCapacity");
        QTest::addColumn<qint64>("size");        // sectors of the image
        QTest::addColumn<qint64>("allocated");   // at most this many sectors take room (a batch is 512)
        QTest::newRow("blank beyond the data") << qMakePair(qint64(100), qint64(20000)) << true << qint64(20000) << qint64(400);
        QTest::newRow("data left at the end") << qMakePair(qint64(100), qint64(19000)) << true << qint64(20000) << qint64(1700);
        QTest::newRow("the written part only") << qMakePair(qint64(100), qint64(20000)) << false << qint64(100) << qint64(400);
    }
    void unwrittenPartIsAHole()
    {
        QFETCH(Sectors, zeros);
        QFETCH(bool, fullCapacity);
        QFETCH(qint64, size);
        QFETCH(qint64, allocated);
        FakeDisc disc;
        disc.toc = dataDisc(100);
        disc.toc.capacity = 20000;
        disc.zeros = zeros;
        disc.batch = 512;
        const QString path = dir.filePath("rewritable.iso");
        Status st;
        QVERIFY2(ImageCreator(disc).create(path, ReadOptions{ffISO, fullCapacity, {}, -1}, st), qPrintable(st.text));
        QByteArray expected(size * 2048, '\0');
        for (qint64 s = 0; s < size; ++s)
            if (s < zeros.first || s >= zeros.second)
                for (int i = 0; i < 2048; ++i)
                    expected[s * 2048 + i] = pattern(s, i);
        QCOMPARE(qmtest::ReadFile(path), expected);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY2(qint64(info.st_blocks) * 512 <= allocated * 2048, qPrintable(QString::number(info.st_blocks)));
    }

    // An audio CD burnt to an emulated drive reads back into the same sectors, the same track
    // places (track 1 with a pause longer than the standard two seconds), and its CD-Text.
    void burntAudioDiscReadsBack()
    {
        const QString tone = dir.filePath("tone.wav");
        QString error;
        QVERIFY2(qmtest::MakeTone(tone, {.seconds = 4, .output = {"-ac", "2"}}, &error), qPrintable(error));
        audio::AudioProject project;
        Status f;
        QString name;
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(project.addTrack(tone, &name, &f));
            QVERIFY(
                project.setProperty(name, {QStringLiteral("Song %1").arg(i), "Band", {}, {}, {}, {}, {}}, i == 2 ? 0 : 4, &f));
        }
        QVERIFY(project.setProperty("\\", {"Album", "Band", {}, {}, {}, {}, {}}, 0, &f));
        audio::AudioDiscLayout layout;
        QVERIFY(project.prepare(360000, wmDAO, &layout, &f));
        Status written;
        QVERIFY2(audio::writeAudioDiscImage(layout, dir.filePath("burnt.bin"), {}, nullptr, written, nullptr),
                 qPrintable(written.text));

        CueDiscReader disc;
        Status st;
        QVERIFY2(disc.open(dir.filePath("burnt.cue"), st), qPrintable(st.text));
        const QString copy = dir.filePath("copy.bin");
        QVERIFY2(ImageCreator(disc).create(copy, ReadOptions{ffBin, true, {}, -1}, st), qPrintable(st.text));
        QCOMPARE(qmtest::ReadFile(copy), qmtest::ReadFile(dir.filePath("burnt.bin")));
        audio::CueSheet sheet;
        QVERIFY(audio::parseCueSheet(QString::fromUtf8(qmtest::ReadFile(dir.filePath("copy.cue"))), &sheet, written));
        QCOMPARE(sheet.tracks.size(), 3);
        QCOMPARE(sheet.tracks[0].index0, qint64(0));
        QCOMPARE(sheet.tracks[0].index1, qint64(150));
        QCOMPARE(sheet.tracks[2].index0, layout.tracks[2].index0);
        QCOMPARE(sheet.tracks[2].index1, layout.tracks[2].index1);
        QVERIFY(sheet.title.isEmpty());   // the sheet carries no CD-Text of its own

        QByteArray packs;
        QVERIFY(disc.readCdText(packs, st));
        const QVector<TCDTextTags> tags = cdTextTags(packs);
        QCOMPARE(tags.size(), 4);
        QCOMPARE(tags[0].Title, QString("Album"));
        QCOMPARE(tags[3].Title, QString("Song 3"));
        QCOMPARE(tags[3].Performer, QString("Band"));
    }

    // A sheet the reader does not accept: the parser's text under the reader's own code.
    void malformedCueSheetIsRefused_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("text");
        QTest::newRow("track before file") << QByteArray("TRACK 01 AUDIO\n") << "CUE sheet line 1: TRACK before FILE";
        QTest::newRow("bad time") << QByteArray("FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:xx:00\n")
                                  << "CUE sheet line 3: bad time 00:xx:00";
    }
    void malformedCueSheetIsRefused()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, text);
        audio::CueSheet parsed;
        Status st;
        QVERIFY(!audio::parseCueSheet(QString::fromUtf8(sheet), &parsed, st));
        QCOMPARE(st.code, Err::CueSheetInvalid);
        QCOMPARE(st.text, text);
        CueDiscReader disc;
        QVERIFY(!disc.open(qmtest::WriteFile(dir.filePath("malformed.cue"), sheet), st));
        QCOMPARE(st.code, Err::InvalidArgument);
        QCOMPARE(st.text, text);
    }

    void sectorRangesJoinRuns()
    {
        QCOMPARE(sectorRanges({7, 3, 4, 5, 9, 10, 3}), QString("3-5, 7, 9-10"));
        QCOMPARE(sectorRanges({}), QString());
    }
};

QTEST_GUILESS_MAIN(TestImageCreator)
#include "tst_imagecreator.moc"
