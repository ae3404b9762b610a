// UDF images made through the layout engine, read back by independent readers.
#include "UdfTestSupport.h"
#include "engine/sessions/SectorSource.h"
#include "engine/sessions/UdfView.h"
#include "tests/support/Tools.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace tessamond;
using namespace udftest;

Q_DECLARE_METATYPE(TProjectType)

namespace {

// Maps a version value to the revision text udfinfo reports. The value is used directly as an
// index into the six entries, with no bounds check.
const char *versionText(int v)
{
    static const char *t[] = {"1.02", "1.50", "2.00", "2.01", "2.50", "2.60"};
    return t[v];
}

// A tree that exercises names, depth, sizes and attributes.
void fillMixedTree(SourceTree &t)
{
    t.file(QStringLiteral("readme.txt"), "Quellmore UDF test\n");
    t.file(QStringLiteral("empty.dat"), QByteArray());
    t.file(QStringLiteral(".hidden-file"), "secret", true);
    // Exactly one 2048-byte block, and the next file one byte more, so it needs a second block.
    t.file(QStringLiteral("one-sector.bin"), QByteArray(2048, 'a'));
    t.file(QStringLiteral("one-sector-plus.bin"), QByteArray(2049, 'b'));
    t.file(QString(120, QLatin1Char('L')) + QStringLiteral(".txt"), "long name");
    t.dir(QStringLiteral("names"));
    t.file(QString::fromUtf8("names/Ünïcödé – 東京 ☃.txt"), "unicode name");
    t.file(QString::fromUtf8("names/café crème.txt"), "latin-1 name");
    // One character plus 80 copies of U+540D, 81 characters outside Latin-1, so the name must be
    // stored with 16-bit characters.
    t.file(QString::fromUtf8("names/長") + QString(80, QChar(0x540D)), "long 16-bit name");
    t.dir(QStringLiteral("Hidden Folder"), true);
    t.file(QStringLiteral("Hidden Folder/inside.txt"), "in a hidden folder");
    QString deep;
    // Builds level0, level0/level1, … up to level11, twelve nested folders, each added to the tree
    // as it is reached.
    for (int i = 0; i < 12; ++i) {
        deep += (i ? QStringLiteral("/") : QString()) + QStringLiteral("level%1").arg(i);
        t.dir(deep);
    }
    // 70000 bytes spread over 35 blocks of 2048 in the deepest folder.
    t.file(deep + QStringLiteral("/leaf.bin"), QByteArray(70000, 'z'));
    t.dir(QStringLiteral("many"));
    // Names are zero-padded to four digits ("small file number 0042.txt"), and each file holds i *
    // 7919 as decimal text.
    for (int i = 0; i < 300; ++i)
        t.file(QStringLiteral("many/small file number %1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArray::number(i * 7919));
    t.dir(QStringLiteral("empty folder"));
}

// Every item fillMixedTree puts at the top level, hidden ones included, handed to
// ReadWithUdfclient. It must be kept in step with that function.
const QStringList kMixedTopLevel = {QStringLiteral("readme.txt"),
                                    QStringLiteral("empty.dat"),
                                    QStringLiteral(".hidden-file"),
                                    QStringLiteral("one-sector.bin"),
                                    QStringLiteral("one-sector-plus.bin"),
                                    QString(120, QLatin1Char('L')) + QStringLiteral(".txt"),
                                    QStringLiteral("names"),
                                    QStringLiteral("Hidden Folder"),
                                    QStringLiteral("level0"),
                                    QStringLiteral("many"),
                                    QStringLiteral("empty folder")};

}   // namespace

class tst_UdfImage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readersSeeEveryFile_data();
    void readersSeeEveryFile();
    void filesOver4GiB_data();
    void filesOver4GiB();
    void sessionReaderSeesAttributes_data();
    void sessionReaderSeesAttributes();
    void smallFilesLiveInTheirEntries_data();
    void smallFilesLiveInTheirEntries();
    void bridgeStoresEachFileOnce_data();
    void bridgeStoresEachFileOnce();
    void videoDvdOpensInPlayerLibrary();
    void avchdUsesMetadataPartition();
    void preparationRefuses_data();
    void preparationRefuses();

private:
    // Holds every image of the run. It is removed at the end unless UDF_TEST_KEEP is set.
    QTemporaryDir work_;
};

void tst_UdfImage::initTestCase()
{
    QVERIFY(work_.isValid());
    // UDF_TEST_KEEP=1 keeps the images for a look with other tools.
    if (qEnvironmentVariableIsSet("UDF_TEST_KEEP")) {
        work_.setAutoRemove(false);
        qInfo("images in %s", qPrintable(work_.path()));
    }
    QM_REQUIRE_TOOLS("udfinfo", "udfclient", "7z");
}

// One row for each version from uv102 to uv260 with each partition kind from upPhysical to
// upSparable, named like "2.01-virtual". parts is indexed by the partition value.
void tst_UdfImage::readersSeeEveryFile_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("partition");
    const char *parts[] = {"physical", "virtual", "sparable"};
    for (int v = uv102; v <= uv260; ++v)
        for (int p = upPhysical; p <= upSparable; ++p)
            QTest::addRow("%s-%s", versionText(v), parts[p]) << v << p;
}

void tst_UdfImage::readersSeeEveryFile()
{
    QFETCH(int, version);
    QFETCH(int, partition);
    image::Project project;
    SourceTree tree(project);
    fillMixedTree(tree);
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    // The numeric version and partition go into the file name, so each row writes an image of its
    // own.
    const QString img = work_.filePath(QStringLiteral("mixed-%1-%2.img").arg(version).arg(partition));
    QString error;
    TUDFOptions o;
    o.Version = version;
    o.PartitionType = partition;
    QVERIFY2(writeImage(project, ptUDFDVD, o, QStringLiteral("Quellmore Test"), img, error), qPrintable(error));
    const QStringList expected = tree.expected();

    // Volume level: revision and label as udfinfo sees them (a virtual or sparable partition
    // needs at least UDF 1.50).
    QMap<QString, QString> info = Udfinfo(img, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A virtual or sparable partition asked for with 1.02 is written as 1.50. E.g. partition
    // upVirtual with uv102 expects "1.50", while upPhysical with uv102 stays "1.02".
    const int expectedVersion = partition != upPhysical && version == uv102 ? uv150 : version;
    QCOMPARE(info.value(QStringLiteral("udfrev")), QString::fromLatin1(versionText(expectedVersion)));
    QCOMPARE(info.value(QStringLiteral("label")), QStringLiteral("Quellmore Test"));

    // udfread, 7z and the volume identifier are checked only for the physical partition. The other
    // kinds are read by udfclient alone.
    if (partition == upPhysical) {
        QString volumeId;
        error.clear();
        QCOMPARE(readWithUdfread(img, volumeId, error), expected);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(volumeId, QStringLiteral("Quellmore Test"));
        QCOMPARE(ReadWith7z(img, error), expected);
    }
    // udfclient reads every partition type. It shows non-ASCII names in a form of its own, so
    // those are only counted; its "ls" leaves out items marked hidden.
    error.clear();
    QString rootListing;
    int expectedOthers = 0, gotOthers = 0;
    // AsciiOnly keeps the lines it accepts and counts the rest into gotOthers. The same filter is
    // applied to expected, so both sides are compared alike.
    const QStringList got = AsciiOnly(ReadWithUdfclient(img, kMixedTopLevel, error, &rootListing), &gotOthers);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got, AsciiOnly(expected, &expectedOthers));
    // The leading space makes each name match as a listed entry, not as part of a longer word.
    QVERIFY2(rootListing.contains(QLatin1String(" readme.txt")) && rootListing.contains(QLatin1String(" many")),
             qPrintable(rootListing));
    QVERIFY2(!rootListing.contains(QLatin1String(".hidden-file")) && !rootListing.contains(QLatin1String("Hidden Folder")),
             qPrintable(rootListing));
    QCOMPARE(gotOthers, expectedOthers);
}

void tst_UdfImage::filesOver4GiB_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("partition");
    // Both rows use upPhysical. They differ only in version, and so in the entry and extent form
    // the row names describe.
    QTest::newRow("1.02 file entry, short extents") << int(uv102) << int(upPhysical);
    QTest::newRow("2.50 extended entry in a metadata partition, long extents") << int(uv250) << int(upPhysical);
}

// A sparse 4 GiB + 3 bytes file with marks around every extent boundary: a wrong extent split
// or position moves a mark and changes the checksum.
void tst_UdfImage::filesOver4GiB()
{
    QFETCH(int, version);
    QFETCH(int, partition);
    image::Project project;
    SourceTree tree(project);
    // 4 GiB + 3 = 4294967299 bytes, past what a 32-bit length holds.
    const qint64 size = (qint64(4) << 30) + 3;
    // The file's first and last bytes are marked. Then each 4-byte "edge" ends exactly at a
    // multiple of MaxExtentBytes, so the mark lies on the last bytes before each extent boundary
    // below size.
    QList<QPair<qint64, QByteArray>> marks = {{0, "start"}, {size - 1, "e"}};
    for (qint64 b = udf::MaxExtentBytes; b < size; b += udf::MaxExtentBytes)
        marks.append({b - 4, "edge"});
    tree.sparseFile(QStringLiteral("big/huge.bin"), size, marks);
    tree.file(QStringLiteral("big/after.txt"), "placed after the big file");
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    const QString img = work_.filePath(QStringLiteral("big.img"));
    QString error;
    TUDFOptions o;
    o.Version = version;
    o.PartitionType = partition;
    QVERIFY2(writeImage(project, ptUDFDVD, o, QStringLiteral("BIG"), img, error), qPrintable(error));
    QString volumeId;
    QCOMPARE(readWithUdfread(img, volumeId, error), tree.expected());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The large image is deleted once read, even when UDF_TEST_KEEP keeps the others.
    QFile::remove(img);
}

void tst_UdfImage::sessionReaderSeesAttributes_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("partition");
    // "2.50 metadata" and "2.60 sparable with metadata" get a metadata partition from the version
    // alone. The partition column says only physical or sparable.
    QTest::newRow("1.02 physical") << int(uv102) << int(upPhysical);
    QTest::newRow("1.50 virtual") << int(uv150) << int(upVirtual);
    QTest::newRow("2.01 sparable") << int(uv201) << int(upSparable);
    QTest::newRow("2.50 metadata") << int(uv250) << int(upPhysical);
    QTest::newRow("2.60 sparable with metadata") << int(uv260) << int(upSparable);
    QTest::newRow("2.60 virtual") << int(uv260) << int(upVirtual);
}

// The engine's own session reader (used to continue discs) sees the label, the partition kind,
// the hidden flags and the file times with their zone offsets.
void tst_UdfImage::sessionReaderSeesAttributes()
{
    QFETCH(int, version);
    QFETCH(int, partition);
    image::Project project;
    SourceTree tree(project);
    tree.file(QStringLiteral("shown.txt"), "shown");
    tree.file(QStringLiteral("secret.txt"), "secret", true);
    tree.dir(QStringLiteral("private"), true);
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    // 09:30:15 at UTC−4, i.e. 13:30:15 UTC.
    const QDateTime when(QDate(2024, 7, 14), QTime(9, 30, 15), Qt::OffsetFromUTC, -4 * 3600);
    // The second of the three times is the one later compared with the node's modified time. The
    // others shift it by one day either way.
    QVERIFY(project.SetFileTimes(QStringLiteral("\\shown.txt"), when.addDays(-1), when, when.addDays(1)));
    const QString img = work_.filePath(QStringLiteral("attrs.img"));
    QString error;
    TUDFOptions o;
    o.Version = version;
    o.PartitionType = partition;
    QVERIFY2(writeImage(project, ptUDFDVD, o, QStringLiteral("ATTRS"), img, error), qPrintable(error));

    Status read;
    sessions::FileSectorSource src;
    QVERIFY2(src.open(img, read), qPrintable(read.text));
    sessions::UdfView view(src);
    QVERIFY2(view.open(0, -1, read), qPrintable(read.text));
    QCOMPARE(view.label(), QStringLiteral("ATTRS"));
    // Each check ties one partition flag to the row's data. A metadata partition is expected from
    // 2.50 on unless the partition is virtual, so "2.60 virtual" expects none.
    QCOMPARE(view.hasVirtualPartition(), partition == upVirtual);
    QCOMPARE(view.hasSparablePartition(), partition == upSparable);
    QCOMPARE(view.hasMetadataPartition(), version >= uv250 && partition != upVirtual);
    QVector<sessions::Node> items;
    QVERIFY2(view.list(view.root(), items, read), qPrintable(read.text));
    QMap<QString, sessions::Node> byName;
    for (const auto &n : items)
        byName.insert(n.name, n);
    // QMap keys come out sorted, so the comparison also proves there are no extra or duplicate
    // entries.
    QCOMPARE(byName.keys(), (QStringList{QStringLiteral("private"), QStringLiteral("secret.txt"), QStringLiteral("shown.txt")}));
    QVERIFY(!byName[QStringLiteral("shown.txt")].hidden);
    QVERIFY(byName[QStringLiteral("secret.txt")].hidden);
    QVERIFY(byName[QStringLiteral("private")].hidden && byName[QStringLiteral("private")].directory);
    const QDateTime m = byName[QStringLiteral("shown.txt")].modified;
    // The instant must survive exactly, to the millisecond.
    QCOMPARE(m.toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
    // Recorded with the local zone's offset at that instant.
    QCOMPARE(m.offsetFromUtc(), when.toLocalTime().offsetFromUtc());
    QByteArray data;
    // 1 << 20 is a 1 MiB upper limit on what readAll may read. Reading a hidden file proves its
    // data is reachable and not only listed.
    QVERIFY2(view.readAll(byName[QStringLiteral("secret.txt")], 1 << 20, data, read), qPrintable(read.text));
    QCOMPARE(data, QByteArray("secret"));
}

void tst_UdfImage::smallFilesLiveInTheirEntries_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("change");
    QTest::newRow("UDF 2.50") << int(ptUDFDVD) << int(uv250) << QString();
    QTest::newRow("UDF 1.02") << int(ptUDFDVD) << int(uv102) << QString();
    QTest::newRow("bridge: ISO needs the sectors") << int(ptISOUDF) << int(uv250) << QString();
    // The two change rows only prepare and stream, and never reach the listing checks.
    QTest::newRow("grown after preparing") << int(ptUDFDVD) << int(uv250) << QStringLiteral("grow");
    QTest::newRow("shrunk after preparing") << int(ptUDFDVD) << int(uv250) << QStringLiteral("shrink");
}

// On a UDF-only volume a small file takes no block besides its entry (the metadata mirror shares
// the metadata blocks): 200 small files fit in about 200 blocks. With ISO 9660 beside it each file
// has its own sectors. A file that changed after the preparation fails the stream, named.
void tst_UdfImage::smallFilesLiveInTheirEntries()
{
    QFETCH(int, type);
    QFETCH(int, version);
    QFETCH(QString, change);
    image::Project project;
    SourceTree tree(project);
    // Sizes are 1 + 9i bytes, from 1 byte (i = 0) to 1792 bytes (i = 199), so each file fits well
    // within one 2048-byte block.
    for (int i = 0; i < 200; ++i)
        tree.file(QStringLiteral("small/f%1.txt").arg(i), QByteArray(1 + i * 9, char('a' + i % 26)));
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    const QString img = work_.filePath(QStringLiteral("small-%1-%2-%3.img").arg(type).arg(version).arg(change));
    // Prepares by hand instead of through writeImage, so the source can change between preparing
    // and streaming.
    if (!change.isEmpty()) {
        project.setProjectType(ptUDFDVD);
        image::PrepareSettings s;
        s.udfOptions.Version = version;
        s.udfWriter = udf::writerFactory();
        QVERIFY(project.prepare(s));
        // f7 is the local copy of small/f7.txt, the eighth file() call. It held 64 bytes (1 + 7 *
        // 9), so "grow" makes it 100 and "shrink" makes it 10.
        QVERIFY(QFile(tree.root() + QStringLiteral("/f7")).resize(change == QLatin1String("grow") ? 100 : 10));   // small/f7.txt
        auto stream = project.openStream();
        std::vector<char> buf(1 << 20);
        qint64 got = 0;
        Status err;
        bool ok = true;
        // Reads until the stream fails or returns no bytes. Only a failure may end it here.
        while ((ok = stream->read(buf.data(), qint64(buf.size()), got, err)) && got > 0) {
        }
        QVERIFY(!ok);
        // The error must name the changed file and say it changed.
        QVERIFY2(err.text.contains(QLatin1String("f7.txt")) && err.text.contains(QLatin1String("changed")), qPrintable(err.text));
        return;
    }
    QString error;
    TUDFOptions o;
    o.Version = version;
    QVERIFY2(writeImage(project, TProjectType(type), o, QStringLiteral("SMALL"), img, error), qPrintable(error));
    const qint64 blocks = QFileInfo(img).size() / 2048;
    // A UDF-only image must stay under 600 blocks for 200 files. The bridge must exceed 400,
    // because the ISO side gives each file sectors of its own.
    if (type == ptUDFDVD)
        QVERIFY2(blocks < 200 + 400, qPrintable(QString::number(blocks)));
    else
        QVERIFY2(blocks > 2 * 200, qPrintable(QString::number(blocks)));
    QString volumeId;
    QCOMPARE(readWithUdfread(img, volumeId, error), tree.expected());
    QCOMPARE(ReadWith7z(img, error), tree.expected());
    QMap<QString, QString> info = Udfinfo(img, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_UdfImage::bridgeStoresEachFileOnce_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("partition");
    QTest::newRow("1.02 physical") << int(uv102) << int(upPhysical);
    QTest::newRow("2.01 physical") << int(uv201) << int(upPhysical);
    QTest::newRow("2.60 metadata") << int(uv260) << int(upPhysical);
    QTest::newRow("1.50 virtual") << int(uv150) << int(upVirtual);
    QTest::newRow("2.01 sparable") << int(uv201) << int(upSparable);
}

// ISO 9660 and UDF in one image: both trees list every file and point at the same data.
void tst_UdfImage::bridgeStoresEachFileOnce()
{
    QFETCH(int, version);
    QFETCH(int, partition);
    QM_REQUIRE_TOOLS("xorriso", "isoinfo");
    image::Project project;
    SourceTree tree(project);
    // 3 MiB of pseudo-random words from the fixed seed 7, so every run writes the same bytes.
    QByteArray big(3 << 20, '\0');
    QRandomGenerator rng(7);
    for (int i = 0; i < big.size(); i += 4) {
        const quint32 v = rng.generate();
        std::memcpy(big.data() + i, &v, 4);
    }
    tree.file(QStringLiteral("random.bin"), big);
    tree.file(QStringLiteral("docs/notes.txt"), "bridge notes");
    tree.file(QStringLiteral("docs/empty.txt"), QByteArray());
    tree.dir(QStringLiteral("docs/sub"));
    tree.file(QStringLiteral("docs/sub/deep.txt"), "deep");
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    const QString img = work_.filePath(QStringLiteral("bridge.img"));
    QString error;
    TUDFOptions o;
    o.Version = version;
    o.PartitionType = partition;
    QVERIFY2(writeImage(project, ptISOUDF, o, QStringLiteral("BRIDGE"), img, error), qPrintable(error));
    const QStringList expected = tree.expected();
    // One copy of the 3 MB: far less than two copies plus structures.
    QVERIFY2(QFileInfo(img).size() < big.size() + (1 << 20), qPrintable(QString::number(QFileInfo(img).size())));

    QMap<QString, QString> info = Udfinfo(img, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Unlike readersSeeEveryFile, the revision is compared with the requested version unchanged.
    // Each row here pairs virtual and sparable only with 1.50 or later.
    QCOMPARE(info.value(QStringLiteral("udfrev")), QString::fromLatin1(versionText(version)));
    if (partition == upPhysical) {
        QString volumeId;
        QCOMPARE(readWithUdfread(img, volumeId, error), expected);
    } else {
        QCOMPARE(AsciiOnly(ReadWithUdfclient(img, {QStringLiteral("random.bin"), QStringLiteral("docs")}, error), nullptr),
                 expected);
    }

    QTemporaryDir iso;
    // xorriso extracts the Joliet tree into a temporary folder. Its listing must match the UDF
    // one, sizes and checksums included.
    const qmtest::ProcessRun x = run(QStringLiteral("xorriso"),
                                     {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-joliet"),
                                      QStringLiteral("on"), QStringLiteral("-indev"), img, QStringLiteral("-extract"),
                                      QStringLiteral("/"), iso.path()});
    QVERIFY2(x.ok, qPrintable(x.output));
    QCOMPARE(ListFolder(iso.path()), expected);
    const qmtest::ProcessRun i = run(QStringLiteral("isoinfo"),
                                     {QStringLiteral("-J"), QStringLiteral("-f"), QStringLiteral("-i"), img});
    QVERIFY2(i.ok, qPrintable(i.output));
    // isoinfo -f prints one path per line. Each is compared with the second field of an expected
    // line, e.g. "F /docs/notes.txt 12 <md5>" gives "/docs/notes.txt".
    QStringList paths = i.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    paths.sort();
    QStringList expectedPaths;
    for (const QString &l : expected)
        expectedPaths << l.section(QLatin1Char(' '), 1, 1);
    expectedPaths.sort();
    QCOMPARE(paths, expectedPaths);
}

// A VIDEO_TS folder made by dvdauthor from a generated clip, written as the DVD-Video bridge,
// opens in libdvdread the way players open discs.
void tst_UdfImage::videoDvdOpensInPlayerLibrary()
{
    QM_REQUIRE_TOOLS("ffmpeg", "dvdauthor", "isoinfo");
    QTemporaryDir src;
    const QString clip = src.filePath(QStringLiteral("clip.mpg"));
    qmtest::ProcessRun r = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=720x576:rate=25"),
                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=duration=2"), QStringLiteral("-target"), QStringLiteral("pal-dvd"), clip});
    QVERIFY2(r.ok, qPrintable(r.output));
    // dvdauthor reads its video format from this environment variable, and the clip is PAL.
    qputenv("VIDEO_FORMAT", "PAL");
    const QString out = src.filePath(QStringLiteral("dvd"));
    // The first call adds the clip as a title and the second (-T) writes the table of contents,
    // VIDEO_TS.IFO.
    r = run(QStringLiteral("dvdauthor"), {QStringLiteral("-o"), out, QStringLiteral("-t"), clip});
    QVERIFY2(r.ok, qPrintable(r.output));
    r = run(QStringLiteral("dvdauthor"), {QStringLiteral("-o"), out, QStringLiteral("-T")});
    QVERIFY2(r.ok, qPrintable(r.output));

    // The compilation holds the folder as Pellamy adds it, with lower-case names to show that
    // they are upper-cased on the disc.
    image::Project project;
    QVERIFY(project.CreateDir(QStringLiteral("VIDEO_TS"), QStringLiteral("\\")));
    const QDir vts(out + QStringLiteral("/VIDEO_TS"));
    for (const QString &f : vts.entryList(QDir::Files))
        QVERIFY2(project.AddFile(vts.filePath(f), QStringLiteral("\\VIDEO_TS"), f.toLower()),
                 qPrintable(project.lastError().text));
    const QString img = work_.filePath(QStringLiteral("video.img"));
    QString error;
    TUDFOptions o;
    o.Version = uv250;   // ignored: DVD-Video is UDF 1.02
    // forceUppercase is passed as true, so the lower-case names added above must come out
    // upper-cased.
    QVERIFY2(writeImage(project, ptVideoDVD, o, QStringLiteral("MY_MOVIE"), img, error, true), qPrintable(error));
    QMap<QString, QString> info = Udfinfo(img, error);
    QCOMPARE(info.value(QStringLiteral("udfrev")), QStringLiteral("1.02"));
    QString volumeId;
    const QStringList udfFiles = readWithUdfread(img, volumeId, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The trailing space makes the filter match exactly that name, followed by its size.
    QVERIFY2(udfFiles.filter(QStringLiteral("F /VIDEO_TS/VIDEO_TS.IFO ")).size() == 1,
             qPrintable(udfFiles.join(QLatin1Char('\n'))));
    QVERIFY(udfFiles.filter(QStringLiteral("F /VIDEO_TS/VTS_01_1.VOB ")).size() == 1);
    // The helper prints "titles N" after opening the disc through libdvdread. It exits non-zero if
    // any title's first blocks do not start with a pack header.
    r = run(QStringLiteral(DVD_LISTING_PATH), {img});
    QVERIFY2(r.ok, qPrintable(r.output));
    QVERIFY2(r.output.contains(QLatin1String("titles 1")), qPrintable(r.output));

    // The folder lists, and the disc holds, each title set in the order players read it,
    // although the files were added in name order.
    Status read;
    sessions::FileSectorSource disc;
    QVERIFY2(disc.open(img, read), qPrintable(read.text));
    sessions::UdfView view(disc);
    QVERIFY2(view.open(0, -1, read), qPrintable(read.text));
    QVector<sessions::Node> root, items;
    QVERIFY2(view.list(view.root(), root, read), qPrintable(read.text));
    // The root holds only VIDEO_TS.
    QCOMPARE(root.size(), 1);
    QVERIFY2(view.list(root[0], items, read), qPrintable(read.text));
    QStringList names;
    qint64 lastBlock = -1;
    // The first block of each file must be strictly greater than that of the entry before it, so
    // the listing order is also the order on disc.
    for (const auto &n : items) {
        names << n.name;
        QVERIFY(!n.runs.isEmpty());
        QVERIFY2(n.runs[0].block > lastBlock, qPrintable(n.name));
        lastBlock = n.runs[0].block;
    }
    QCOMPARE(names, (QStringList{QStringLiteral("VIDEO_TS.IFO"), QStringLiteral("VIDEO_TS.BUP"), QStringLiteral("VTS_01_0.IFO"),
                                 QStringLiteral("VTS_01_1.VOB"), QStringLiteral("VTS_01_0.BUP")}));

    // Every file lies at the sector its IFO gives (checked with libdvdread and isoinfo in
    // tests/engine/dvdvideo); the backups are as long as their IFO files.
    r = run(QStringLiteral("isoinfo"), {QStringLiteral("-l"), QStringLiteral("-i"), img});
    QVERIFY2(r.ok, qPrintable(r.output));
    QMap<QString, qint64> bytes;
    // Parses "isoinfo -l" lines: group 1 is the byte size, group 2 the extent in brackets, and
    // group 3 the name without its ";1" suffix.
    const QRegularExpression line(
        QStringLiteral("\\s(\\d+)\\s+\\w{3}\\s+\\d+\\s+\\d{4}\\s+\\[\\s*(\\d+)\\s+\\d+\\]\\s+([^;\\s]+)"));
    for (const QString &l : r.output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            bytes.insert(m.captured(3), m.captured(1).toLongLong());
    }
    // For both title sets, each IFO must be non-empty and the matching BUP must have exactly its
    // size.
    for (const QString &set : {QStringLiteral("VIDEO_TS"), QStringLiteral("VTS_01_0")}) {
        QVERIFY2(bytes.value(set + QStringLiteral(".IFO")) > 0, qPrintable(r.output));
        QCOMPARE(bytes.value(set + QStringLiteral(".BUP")), bytes.value(set + QStringLiteral(".IFO")));
    }
}

void tst_UdfImage::avchdUsesMetadataPartition()
{
    image::Project project;
    SourceTree tree(project);
    tree.file(QStringLiteral("BDMV/index.bdmv"), QByteArray("INDX0200") + QByteArray(100, '\1'));
    tree.file(QStringLiteral("BDMV/MovieObject.bdmv"), QByteArray("MOBJ0200") + QByteArray(100, '\2'));
    tree.file(QStringLiteral("BDMV/STREAM/00000.m2ts"), QByteArray(192 * 5000, '\x47'));
    tree.dir(QStringLiteral("BDMV/PLAYLIST"));
    tree.dir(QStringLiteral("CERTIFICATE"));
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    const QString img = work_.filePath(QStringLiteral("avchd.img"));
    QString error;
    TUDFOptions o;
    // 1.02 is requested, but an AVCHD disc is checked to come out as 2.50 with a metadata
    // partition.
    o.Version = uv102;
    o.IsAvchdDisc = true;
    QVERIFY2(writeImage(project, ptUDFDVD, o, QStringLiteral("AVCHD"), img, error), qPrintable(error));
    QMap<QString, QString> info = Udfinfo(img, error);
    QCOMPARE(info.value(QStringLiteral("udfrev")), QStringLiteral("2.50"));
    QString volumeId;
    QCOMPARE(readWithUdfread(img, volumeId, error), tree.expected());
    Status read;
    sessions::FileSectorSource src;
    QVERIFY2(src.open(img, read), qPrintable(read.text));
    sessions::UdfView view(src);
    QVERIFY2(view.open(0, -1, read), qPrintable(read.text));
    QVERIFY(view.hasMetadataPartition());
}

void tst_UdfImage::preparationRefuses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("mention");
    QTest::newRow("DVD-Video without VIDEO_TS.IFO")
        << int(ptVideoDVD) << QStringLiteral("VIDEO_TS/VTS_01_1.VOB") << Err::MissingVideoTs << QStringLiteral("VIDEO_TS.IFO");
    QTest::newRow("DVD-Video with the IFO elsewhere")
        << int(ptVideoDVD) << QStringLiteral("MOVIE/VIDEO_TS.IFO") << Err::MissingVideoTs << QStringLiteral("VIDEO_TS.IFO");
    // A name of 128 CJK characters must be refused. The message must contain at least its first 20
    // characters.
    QTest::newRow("name over 127 characters outside Latin-1")
        << int(ptUDFDVD) << QString(128, QChar(0x540D)) << Err::NameTooLong << QString(20, QChar(0x540D));
}

// What UDF cannot hold stops the preparation with a clear message instead of a damaged image.
void tst_UdfImage::preparationRefuses()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QString, mention);
    image::Project project;
    SourceTree tree(project);
    tree.file(path, "content");
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    QString error;
    // Default options are used. Each row only needs preparation to fail.
    QVERIFY(!writeImage(project, TProjectType(type), TUDFOptions{}, QStringLiteral("X"),
                        work_.filePath(QStringLiteral("refused.img")), error));
    // The numeric error code must match the row, not just any failure.
    QCOMPARE(project.lastError().code, code);
    QVERIFY2(project.lastError().text.contains(mention), qPrintable(project.lastError().text));
}

QTEST_GUILESS_MAIN(tst_UdfImage)
#include "tst_udf_image.moc"
