// Reads back images made by independent tools (genisoimage, xorriso, mkudffs): every tree lists
// exactly what was put in, every file reads back byte for byte, and damaged images are refused
// with a clear error.
#include "engine/sessions/SessionVolume.h"
#include "engine/sessions/UdfView.h"
#include "engine/sessions/Verify.h"
#include "engine/sessions/fuzz/SessionsFuzzHarness.h"
#include "tests/support/Files.h"
#include "tests/support/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

using namespace tessamond::sessions;
using tessamond::Status;
namespace Err = tessamond::Err;
using namespace qmtest;

Q_DECLARE_METATYPE(TreeKind)

namespace {

struct SourceFile {
    QString path;      // relative, '/' separated
    QByteArray data;   // empty for folders marked by a trailing '/'
    QDateTime modified;
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

// The small tree every image of the listing tests holds.
QVector<SourceFile> sampleTree()
{
    return {
        {"Readme.txt", "hello world\n", utc(2021, 3, 4, 5, 6, 7)},
        {"Long name with spaces.dat", PatternBytes(100000, 1), utc(2019, 12, 31, 23, 59, 58)},
        {"hidden.txt", "secret\n", utc(2020, 1, 2, 3, 4, 6)},
        {"sub/", {}, utc(2018, 6, 7, 8, 9, 10)},
        {"sub/empty.txt", {}, utc(2022, 2, 2, 2, 2, 2)},
        {"sub/deep/", {}, utc(2017, 7, 7, 7, 7, 8)},
        {"sub/deep/nested.bin", PatternBytes(5000, 2), utc(2016, 5, 5, 5, 5, 6)},
    };
}

bool setModified(const QString &path, const QDateTime &t)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = t.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool writeTree(const QString &root, const QVector<SourceFile> &files)
{
    // Files first, then folders deepest first, so that writing a file does not touch a folder's time.
    for (const SourceFile &f : files) {
        const QString p = root + '/' + f.path;
        if (f.path.endsWith('/')) {
            if (!QDir().mkpath(p))
                return false;
            continue;
        }
        QDir().mkpath(QFileInfo(p).path());
        QFile out(p);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.data) != f.data.size())
            return false;
        out.close();
        if (!setModified(p, f.modified))
            return false;
    }
    for (int i = files.size() - 1; i >= 0; --i) {
        if (!files[i].path.endsWith('/'))
            continue;
        if (!setModified(root + '/' + files[i].path, files[i].modified))
            return false;
    }
    return true;
}

// Runs a tool that makes or lists an image; false, with what it printed as a warning, when it fails.
bool run(const QString &program, const QStringList &args, const QString &workDir = {}, QString *output = nullptr)
{
    const ProcessRun r = RunProcess(program, args, {.workingDirectory = workDir});
    if (output)
        *output = r.output;
    if (!r.ok)
        qWarning().noquote() << program << args.join(' ') << "failed:" << r.output;
    return r.ok;
}

// "path|size|d|h" lines of a whole session, listed through loadDirectory.
bool listAll(SessionVolume &vol, const QString &path, QStringList &lines, QMap<QString, QDateTime> &dates, Status &st)
{
    TFileEntries entries;
    if (!vol.loadDirectory(path, entries, st))
        return false;
    for (const TFileEntry &e : entries) {
        const QString p = (path == "\\" ? QString() : path) + '\\' + e.FileName;
        lines << QStringLiteral("%1|%2|%3|%4")
                     .arg(p)
                     .arg(e.FileSize)
                     .arg((e.Attrib & ftDirectory) ? "d" : "-")
                     .arg((e.Attrib & ftHidden) ? "h" : "-");
        dates.insert(p, e.DateTime);
        if ((e.Attrib & ftDirectory) && !listAll(vol, p, lines, dates, st))
            return false;
    }
    return true;
}

bool readNode(SessionVolume &vol, const QString &path, QByteArray &data, Status &st)
{
    Node node;
    if (!vol.findNode(path, node, st))
        return false;
    data.resize(node.size);
    return vol.read(node, 0, data.data(), node.size, st);
}


quint32 le32At(const QByteArray &b, int off)
{
    return quint32(quint8(b[off])) | quint32(quint8(b[off + 1])) << 8 | quint32(quint8(b[off + 2])) << 16
           | quint32(quint8(b[off + 3])) << 24;
}

// Sets a both-endian 32-bit field of a directory record.
void setBoth32(QByteArray &b, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i) {
        b[off + i] = char((v >> (8 * i)) & 0xFF);
        b[off + 7 - i] = char((v >> (8 * i)) & 0xFF);
    }
}

// Start of the directory record whose identifier is `ident` (name length byte, then the name).
int recordOf(const QByteArray &img, const QByteArray &ident)
{
    const int at = img.indexOf(char(ident.size()) + ident);
    return at < 0 ? -1 : at - 32;
}

// Damages an image in one way; false when the structure to damage was not found.
using Damage = std::function<bool(QByteArray &img)>;

QMap<QString, Damage> damages()
{
    QMap<QString, Damage> d;
    d["truncate"] = [](QByteArray &img) {
        img.truncate(30 * 2048);
        return true;
    };
    d["folder loop"] = [](QByteArray &img) {
        const int deep = recordOf(img, "DEEP");
        if (deep < 0)
            return false;
        setBoth32(img, deep + 2, le32At(img, 16 * 2048 + 156 + 2));   // DEEP -> the root's extent
        return true;
    };
    d["folder outside"] = [](QByteArray &img) {
        const int sub = recordOf(img, "SUB");
        if (sub < 0)
            return false;
        setBoth32(img, sub + 2, 0x00FFFFF0);
        return true;
    };
    d["absurd folder size"] = [](QByteArray &img) {
        const int sub = recordOf(img, "SUB");
        if (sub < 0)
            return false;
        setBoth32(img, sub + 10, 0xFFFFF800);
        return true;
    };
    d["absurd file size"] = [](QByteArray &img) {
        const int f = recordOf(img, "README.TXT;1");
        if (f < 0)
            return false;
        setBoth32(img, f + 10, 0xFFFFF000);
        return true;
    };
    d["udf anchor checksum"] = [](QByteArray &img) {
        bool any = false;
        for (int lba = 256; lba < img.size() / 2048; ++lba) {
            const int at = lba * 2048;
            if (img[at] == 2 && img[at + 1] == 0 && le32At(img, at + 12) == quint32(lba)) {
                img[at + 5] = char(img[at + 5] ^ 0x5A);
                any = true;
            }
        }
        return any;
    };
    d["udf logical volume crc"] = [](QByteArray &img) {
        bool any = false;
        for (int lba = 17; lba < 256; ++lba) {
            const int at = lba * 2048;
            if (img[at] == 6 && img[at + 1] == 0) {
                img[at + 100] = char(img[at + 100] ^ 0x01);
                any = true;
            }
        }
        return any;
    };
    d["udf identifier crc"] = [](QByteArray &img) {
        const int at = img.indexOf(QByteArray("\x08Readme.txt"));
        if (at < 0)
            return false;
        img[at + 1] = 'X';
        return true;
    };
    return d;
}


// A medium with unreadable sectors.
class FaultySource : public SectorSource {
public:
    FaultySource(SectorSource &base, QSet<qint64> bad) : base_(base), bad_(std::move(bad)) {}
    bool read(qint64 lba, int count, char *buf, Status &st) override
    {
        for (qint64 i = lba; i < lba + count; ++i)
            if (bad_.contains(i))
                return st.set(Err::ReadFailed, QStringLiteral("Unreadable sector %1.").arg(i));
        return base_.read(lba, count, buf, st);
    }
    qint64 sectorCount() override { return base_.sectorCount(); }

private:
    SectorSource &base_;
    QSet<qint64> bad_;
};


// Recomputes the CRC and checksum of the descriptor tag at `at` after its body was changed.
void resealTag(QByteArray &b, int at)
{
    const int length = quint8(b[at + 10]) | quint8(b[at + 11]) << 8;
    quint16 crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= quint16(quint8(b[at + 16 + i])) << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    b[at + 8] = char(crc & 0xFF);
    b[at + 9] = char(crc >> 8);
    quint8 sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = quint8(sum + quint8(b[at + i]));
    b[at + 4] = char(sum);
}

// Lists the whole session and reads every file: the sample tree exactly (names, sizes, folders,
// hidden flags, times), the data both through the file system and from the sectors its extents
// name. `isoNames`: the 8.3 upper-case names of a plain ISO 9660 tree.
void checkSampleTree(SessionVolume &vol, SectorSource &src, bool isoNames, bool hiddenFlag)
{
    Status st;
    const QMap<QString, QString> isoName{{"Readme.txt", "README.TXT"}, {"Long name with spaces.dat", "LONG_NAM.DAT"},
                                         {"hidden.txt", "HIDDEN.TXT"}, {"sub", "SUB"},
                                         {"empty.txt", "EMPTY.TXT"},   {"deep", "DEEP"},
                                         {"nested.bin", "NESTED.BIN"}};
    QStringList expected;
    QMap<QString, const SourceFile *> byPath;
    const QVector<SourceFile> tree = sampleTree();
    for (const SourceFile &f : tree) {
        const bool dir = f.path.endsWith('/');
        QStringList parts = f.path.split('/', Qt::SkipEmptyParts);
        if (isoNames)
            for (QString &p : parts)
                p = isoName.value(p);
        const QString path = '\\' + parts.join('\\');
        const bool hidden = hiddenFlag && f.path == "hidden.txt";
        expected
            << QStringLiteral("%1|%2|%3|%4").arg(path).arg(dir ? 0 : f.data.size()).arg(dir ? "d" : "-").arg(hidden ? "h" : "-");
        byPath.insert(path, &f);
    }
    QStringList lines;
    QMap<QString, QDateTime> dates;
    QVERIFY2(listAll(vol, "\\", lines, dates, st), qPrintable(st.text));
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);

    for (auto it = byPath.cbegin(); it != byPath.cend(); ++it) {
        QVERIFY2(dates.value(it.key()).isValid(), qPrintable(it.key()));
        QCOMPARE(dates.value(it.key()).toSecsSinceEpoch(), it.value()->modified.toSecsSinceEpoch());
        if (it.value()->path.endsWith('/'))
            continue;
        QByteArray data;
        QVERIFY2(readNode(vol, it.key(), data, st), qPrintable(st.text));
        QCOMPARE(data, it.value()->data);
        // The same bytes straight from the sectors the file's extents name.
        Node node;
        QVERIFY(vol.findNode(it.key(), node, st));
        QVector<DataRun> extents;
        QVERIFY2(vol.view().absoluteExtents(node, extents, st), qPrintable(st.text));
        QByteArray direct;
        for (const DataRun &r : extents) {
            QByteArray piece((r.bytes + 2047) / 2048 * 2048, Qt::Uninitialized);
            QVERIFY2(src.read(r.block, int(piece.size() / 2048), piece.data(), st), qPrintable(st.text));
            direct += piece.left(r.bytes);
        }
        QCOMPARE(direct, it.value()->data);
    }
}


void put16(QByteArray &b, int off, quint16 v)
{
    b[off] = char(v & 0xFF);
    b[off + 1] = char(v >> 8);
}
void put32(QByteArray &b, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}

// Sector offsets of the descriptors with tag identifier `id` and a valid checksum, at 4-byte steps
// inside sectors [first, last).
QVector<int> findTags(const QByteArray &img, quint16 id, int first, int last, bool aligned = true)
{
    QVector<int> found;
    for (int at = first * 2048; at + 16 <= last * 2048 && at + 16 <= img.size(); at += aligned ? 2048 : 4) {
        if (quint8(img[at]) != (id & 0xFF) || quint8(img[at + 1]) != (id >> 8))
            continue;
        quint8 sum = 0;
        for (int i = 0; i < 16; ++i)
            if (i != 4)
                sum = quint8(sum + quint8(img[at + i]));
        if (sum == quint8(img[at + 4]) && sum != 0)
            found << at;
    }
    return found;
}

// Moves the file entries and folders of a UDF 1.02 volume on a physical partition into a metadata
// partition, as UDF 2.50 records them: a metadata file (and its mirror) mapping the whole
// partition one to one, a second partition map, and every ICB reference pointed at that map.
// With `damageMain` the metadata file itself is damaged, so only the mirror can serve.
bool moveToMetadataPartition(QByteArray &img, bool damageMain)
{
    const QVector<int> pds = findTags(img, 5, 16, 256);
    if (pds.isEmpty())
        return false;
    const quint32 start = le32At(img, pds[0] + 188), length = le32At(img, pds[0] + 192);
    const quint16 number = quint16(quint8(img[pds[0] + 22]) | quint8(img[pds[0] + 23]) << 8);
    // Two free blocks at the end of the partition for the metadata file and its mirror.
    QVector<quint32> free;
    for (quint32 b = length; b-- > 0 && free.size() < 2;) {
        const QByteArray sector = img.mid(int((start + b) * 2048), 2048);
        if (sector.size() == 2048 && sector.count('\0') == 2048)
            free << b;
    }
    if (free.size() < 2)
        return false;
    for (quint32 b : free) {
        const int at = int((start + b) * 2048);
        QByteArray fe(2048, '\0');
        put16(fe, 0, 261);
        put16(fe, 2, 2);
        put32(fe, 12, b);
        put16(fe, 16 + 4, 4);      // strategy 4
        fe[16 + 11] = char(250);   // metadata file
        put32(fe, 56, length * 2048);
        put32(fe, 56 + 4, 0);
        put32(fe, 172, 8);   // one short allocation descriptor
        put32(fe, 176, length * 2048);
        put32(fe, 180, 0);
        put16(fe, 10, 176 + 8 - 16);
        img.replace(at, 2048, fe);
        resealTag(img, at);
    }
    if (damageMain)
        img[int((start + free[0]) * 2048) + 100] = 1;   // breaks the CRC

    for (int lvd : findTags(img, 6, 16, 256)) {
        const int maps = lvd + 440 + 6;   // after the type 1 map
        QByteArray m(64, '\0');
        m[0] = 2;
        m[1] = 64;
        m.replace(5, 23, "*UDF Metadata Partition");
        put16(m, 4 + 24, 0x0250);
        put16(m, 36, 1);
        put16(m, 38, number);
        put32(m, 40, free[0]);
        put32(m, 44, free[1]);
        put32(m, 48, 0xFFFFFFFF);
        put32(m, 52, 32);
        put16(m, 56, 1);
        img.replace(maps, 64, m);
        put32(img, lvd + 264, 70);
        put32(img, lvd + 268, 2);
        put16(img, lvd + 248 + 8, 1);   // the file set lies in the metadata partition
        put16(img, lvd + 10, 440 + 70 - 16);
        resealTag(img, lvd);
    }
    const int partFirst = int(start), partLast = int(start + length);
    for (int fsd : findTags(img, 256, partFirst, partLast)) {
        put16(img, fsd + 400 + 8, 1);
        resealTag(img, fsd);
    }
    const QVector<int> fids = findTags(img, 257, partFirst, partLast, false);
    for (int fid : fids) {
        put16(img, fid + 20 + 8, 1);
        resealTag(img, fid);
    }
    return fids.size() >= 7;   // the sample tree's entries and the parent entries
}


// Splits the one allocation descriptor of a UDF file's entry into two: the first two blocks stay
// in the entry, the rest moves to an allocation extent descriptor in a free block that the entry
// points at ("next extent of allocation descriptors").
bool continueInAllocationExtent(QByteArray &img, const QByteArray &name)
{
    const QVector<int> pds = findTags(img, 5, 16, 256);
    const int at = img.indexOf(char(8) + name);
    if (pds.isEmpty() || at < 38)
        return false;
    const quint32 start = le32At(img, pds[0] + 188), length = le32At(img, pds[0] + 192);
    const int fid = at - 38;
    const int fe = int((start + le32At(img, fid + 24)) * 2048);
    const int eaLength = int(le32At(img, fe + 168));
    if (quint8(img[fe]) != 5 || quint8(img[fe + 1]) != 1 || (quint8(img[fe + 16 + 18]) & 7) != 0 || le32At(img, fe + 172) != 8)
        return false;   // not a file entry with one short allocation descriptor
    const int ad = fe + 176 + eaLength;
    const quint32 bytes = le32At(img, ad) & 0x3FFFFFFF, block = le32At(img, ad + 4);
    if (bytes <= 2 * 2048)
        return false;
    quint32 free = 0;
    for (quint32 b = length; b-- > 0;)
        if (img.mid(int((start + b) * 2048), 2048).count('\0') == 2048) {
            free = b;
            break;
        }
    if (free == 0)
        return false;
    put32(img, ad, 2 * 2048);
    put32(img, ad + 8, (3u << 30) | 2048);
    put32(img, ad + 12, free);
    put32(img, fe + 172, 16);
    put16(img, fe + 10, quint16(176 + eaLength + 16 - 16));
    resealTag(img, fe);
    const int aed = int((start + free) * 2048);
    put16(img, aed, 258);
    put16(img, aed + 2, quint16(quint8(img[fe + 2])));
    put32(img, aed + 12, free);
    put32(img, aed + 20, 8);
    put32(img, aed + 24, bytes - 2 * 2048);
    put32(img, aed + 28, block + 2);
    put16(img, aed + 10, 16);
    resealTag(img, aed);
    return true;
}

}   // namespace

class TestSessions : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp_;
    QString src_;

    QString image(const QString &name) const { return tmp_.filePath(name); }
    // An image of the sample tree made by genisoimage with `args`, then damaged in one way.
    bool damagedImage(const QString &name, const QStringList &args, const QString &damage, QString &path) const
    {
        path = image(name);
        QByteArray img;
        return run("genisoimage", args + QStringList{"-o", path, src_}) && !(img = ReadFile(path)).isEmpty()
               && damages().value(damage)(img) && !WriteFile(path, img).isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        src_ = tmp_.filePath("src");
        QVERIFY(writeTree(src_, sampleTree()));
    }

    // Each tool's image lists exactly the source tree (names, sizes, folders, hidden flags and
    // times) in the preferred tree, and every file reads back unchanged.
    void listsAndReadsTrees_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<TreeKind>("kind");
        QTest::addColumn<int>("fileSystems");
        QTest::addColumn<bool>("isoNames");     // 8.3 upper-case names of the plain tree
        QTest::addColumn<bool>("hiddenFlag");   // the tool marks hidden.txt hidden

        const QStringList hide{"-hidden", "hidden.txt"};
        QTest::newRow("iso9660") << "genisoimage" << QStringList{"-quiet"} + hide << TreeKind::Iso << int(fstISO9660) << true
                                 << true;
        QTest::newRow("iso9660 level 4") << "genisoimage" << QStringList{"-quiet", "-iso-level", "4"} + hide << TreeKind::Iso
                                         << int(fstISO9660) << false << true;
        QTest::newRow("joliet") << "genisoimage" << QStringList{"-quiet", "-J"} + hide << TreeKind::Joliet
                                << int(fstISO9660 | fstJoliet) << false << true;
        QTest::newRow("rock ridge") << "genisoimage" << QStringList{"-quiet", "-R"} + hide << TreeKind::RockRidge
                                    << int(fstISO9660) << false << true;
        QTest::newRow("xorriso rock ridge") << "xorriso" << QStringList{"-as", "mkisofs", "-R"} << TreeKind::RockRidge
                                            << int(fstISO9660) << false << false;
        QTest::newRow("xorriso joliet+rr") << "xorriso" << QStringList{"-as", "mkisofs", "-R", "-J"} << TreeKind::Joliet
                                           << int(fstISO9660 | fstJoliet) << false << false;
        QTest::newRow("udf 1.02 bridge") << "genisoimage" << QStringList{"-quiet", "-udf", "-R", "-J"} + hide << TreeKind::Udf
                                         << int(fstISO9660 | fstJoliet | fstUDF) << false << false;
    }
    void listsAndReadsTrees()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(TreeKind, kind);
        QFETCH(int, fileSystems);
        QFETCH(bool, isoNames);
        QFETCH(bool, hiddenFlag);

        const QString iso = image(QString(QTest::currentDataTag()).replace(' ', '_') + ".iso");
        QVERIFY(run(program, args + QStringList{"-o", iso, src_}));

        FileSectorSource src;
        Status st;
        QVERIFY2(src.open(iso, st), qPrintable(st.text));
        QCOMPARE(detectFileSystems(src, 0), fileSystems);
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        QCOMPARE(vol.tree(), kind);
        QCOMPARE(vol.fileSystems(), fileSystems);

        checkSampleTree(vol, src, isoNames, hiddenFlag);
    }

    // Rock Ridge beyond plain names: a name too long for the directory record (continuation
    // area), a symbolic link, and folders nested deeper than ISO 9660 allows (relocated).
    void readsRockRidgeExtras()
    {
        const QString dir = tmp_.filePath("rrsrc");
        const QString deepPath = "a/b/c/d/e/f/g/h/i/j";
        QVERIFY(QDir().mkpath(dir + '/' + deepPath));
        WriteFile(dir + '/' + deepPath + "/deep.txt", "deep down\n");
        const QString longName = QString(200, 'n') + QStringLiteral("-\u00e9t\u00e9.txt");
        WriteFile(dir + '/' + longName, "long\n");
        QVERIFY(QFile::link("a/b", dir + "/link"));
        const QString iso = image("rrextras.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-R", "-input-charset", "utf-8", "-o", iso, dir}));

        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        QCOMPARE(vol.tree(), TreeKind::RockRidge);
        TFileEntries entries;
        QVERIFY2(vol.loadDirectory("\\", entries, st), qPrintable(st.text));
        QStringList names;
        for (const TFileEntry &e : entries)
            names << e.FileName + ((e.Attrib & ftDirectory) ? "/" : "") + QString::number(e.FileSize);
        names.sort();
        QCOMPARE(names, (QStringList{"a/0", "link0", longName + "5"}));
        Node link;
        QVERIFY(vol.findNode("\\link", link, st));
        QVERIFY(link.symlink);
        QCOMPARE(link.linkTarget, QString("a/b"));
        QByteArray data;
        QVERIFY2(readNode(vol, "\\" + QString(deepPath).replace('/', '\\') + "\\deep.txt", data, st), qPrintable(st.text));
        QCOMPARE(data, QByteArray("deep down\n"));
        QVERIFY2(readNode(vol, "\\" + longName, data, st), qPrintable(st.text));
        QCOMPARE(data, QByteArray("long\n"));
    }

    // The hidden characteristic of a UDF file identifier reaches the listing.
    void readsUdfHiddenFlag()
    {
        const QString iso = image("udfhidden.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-udf", "-o", iso, src_}));
        QByteArray img = ReadFile(iso);
        const int name = img.indexOf(QByteArray("\x08hidden.txt"));
        QVERIFY(name > 0);
        const int fid = name - 38;    // no implementation use in these identifiers
        QCOMPARE(int(img[fid]), 1);   // tag identifier 257
        img[fid + 18] = char(img[fid + 18] | 0x01);
        resealTag(img, fid);
        WriteFile(iso, img);
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st, -1, TreeKind::Udf), qPrintable(st.text));
        TFileEntries entries;
        QVERIFY2(vol.loadDirectory("\\", entries, st), qPrintable(st.text));
        for (const TFileEntry &e : entries)
            QCOMPARE(bool(e.Attrib & ftHidden), e.FileName == "hidden.txt");
    }

    // A blank track carries no file system; a track too short to hold descriptors cannot be read.
    void detectsNothingOnBlankMedia_data()
    {
        QTest::addColumn<int>("sectors");
        QTest::addColumn<int>("fileSystems");
        QTest::newRow("blank") << 600 << int(fstUnknown);
        QTest::newRow("too short") << 10 << 0;
    }
    void detectsNothingOnBlankMedia()
    {
        QFETCH(int, sectors);
        QFETCH(int, fileSystems);
        MemorySectorSource src(QByteArray(sectors * 2048, '\0'));
        QCOMPARE(detectFileSystems(src, 0), fileSystems);
        SessionVolume vol;
        Status st;
        QVERIFY(!vol.open(src, 0, st));
        QVERIFY(!st.text.isEmpty());
    }

    // Labels of the primary, Joliet and UDF descriptors.
    void readsVolumeLabels()
    {
        const QString iso = image("labels.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-udf", "-J", "-V", "My Disc 2024", "-o", iso, src_}));
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        QCOMPARE(vol.isoVolumeLabel(), QString("My Disc 2024"));
        QCOMPARE(vol.udfVolumeLabel(), QString("My Disc 2024"));
    }

    void detectsElToritoBoot()
    {
        const QString dir = tmp_.filePath("bootsrc");
        QVERIFY(QDir().mkpath(dir));
        WriteFile(dir + "/boot.img", PatternBytes(2048 * 4, 3));
        const QString iso = image("boot.iso");
        QVERIFY(run("xorriso",
                    {"-as", "mkisofs", "-R", "-J", "-b", "boot.img", "-no-emul-boot", "-boot-load-size", "4", "-o", iso, dir}));
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        QCOMPARE(detectFileSystems(src, 0), int(fstISO9660 | fstJoliet | fstBootable));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        QByteArray data;
        QVERIFY2(readNode(vol, "\\boot.img", data, st), qPrintable(st.text));
        QCOMPARE(data, ReadFile(dir + "/boot.img"));
    }

    // A file recorded in several extents (directory records flagged "not final") reads as one.
    void readsMultiExtentFile()
    {
        const QString dir = tmp_.filePath("mxsrc");
        QVERIFY(QDir().mkpath(dir));
        const QByteArray a = PatternBytes(2048 * 3, 4), b = PatternBytes(3001, 5);
        WriteFile(dir + "/PARTA.BIN", a);
        WriteFile(dir + "/PARTB.BIN", b);
        const QString iso = image("multiextent.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-iso-level", "3", "-o", iso, dir}));
        QByteArray img = ReadFile(iso);
        // Turn the two records into two extents of one file "PARTA.BIN".
        const int first = img.indexOf("PARTA.BIN;1") - 33, second = img.indexOf("PARTB.BIN;1") - 33;
        QVERIFY(first > 0 && second > first);
        img[first + 25] = char(img[first + 25] | 0x80);
        img[second + 33 + 4] = 'A';
        WriteFile(iso, img);

        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        TFileEntries entries;
        QVERIFY2(vol.loadDirectory("\\", entries, st), qPrintable(st.text));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].FileName, QString("PARTA.BIN"));
        QCOMPARE(entries[0].FileSize, qint64(a.size() + b.size()));
        QByteArray data;
        QVERIFY2(readNode(vol, "\\PARTA.BIN", data, st), qPrintable(st.text));
        QCOMPARE(data, a + b);
        // Reads across the extent boundary.
        Node node;
        QVERIFY(vol.findNode("\\PARTA.BIN", node, st));
        QByteArray middle(100, 0);
        QVERIFY2(vol.read(node, a.size() - 50, middle.data(), 100, st), qPrintable(st.text));
        QCOMPARE(middle, (a + b).mid(a.size() - 50, 100));
    }

    // Two sessions appended by xorriso: each session lists its own tree, and the second one
    // reads the file it took over from the first.
    void listsEachSession()
    {
        const QString ms = image("multi.iso");
        const QString dir = tmp_.filePath("mssrc");
        QVERIFY(QDir().mkpath(dir));
        WriteFile(dir + "/first.txt", "first session\n");
        WriteFile(dir + "/second.txt", PatternBytes(7000, 6));
        QVERIFY(run("xorriso", {"-dev", ms, "-joliet", "on", "-add", "first.txt", "--", "-commit"}, dir));
        QVERIFY(run("xorriso", {"-dev", ms, "-add", "second.txt", "--", "-commit"}, dir));
        QString toc;
        QVERIFY(run("xorriso", {"-indev", ms, "-toc"}, dir, &toc));
        QVector<qint64> starts;
        const QRegularExpression re("ISO session\\s*:\\s*\\d+\\s*,\\s*(\\d+)");
        for (auto it = re.globalMatch(toc); it.hasNext();)
            starts << it.next().captured(1).toLongLong();
        QCOMPARE(starts.size(), 2);

        FileSectorSource src;
        Status st;
        QVERIFY(src.open(ms, st));
        const QStringList expected[2] = {{"first.txt"}, {"first.txt", "second.txt"}};
        for (int s = 0; s < 2; ++s) {
            SessionVolume vol;
            QVERIFY2(vol.open(src, starts[s], st), qPrintable(st.text));
            TFileEntries entries;
            QVERIFY2(vol.loadDirectory("\\", entries, st), qPrintable(st.text));
            QStringList names;
            for (const TFileEntry &e : entries)
                names << e.FileName;
            names.sort();
            QCOMPARE(names, expected[s]);
            QByteArray data;
            QVERIFY2(readNode(vol, "\\first.txt", data, st), qPrintable(st.text));
            QCOMPARE(data, QByteArray("first session\n"));
        }
    }

    // A session kept on its own (the track written after sector N of a disc) is addressed through
    // an offset; data it takes over from earlier sessions is refused, not invented.
    void readsSessionTrackThroughOffset()
    {
        const QString dir = tmp_.filePath("cdsrc"), dir2 = tmp_.filePath("cdsrc2");
        QVERIFY(QDir().mkpath(dir) && QDir().mkpath(dir2));
        WriteFile(dir + "/old.txt", "old data\n");
        WriteFile(dir2 + "/new.txt", "new data\n");
        const QString s1 = image("s1.iso"), s2 = image("s2.track");
        QVERIFY(run("xorriso", {"-as", "mkisofs", "-R", "-o", s1, dir}));
        const qint64 next = QFileInfo(s1).size() / 2048 + 150;
        QVERIFY(run("xorriso", {"-as", "mkisofs", "-R", "-C", QString("0,%1").arg(next), "-M", s1, "-o", s2, dir2}));

        FileSectorSource track;
        Status st;
        QVERIFY(track.open(s2, st));
        OffsetSectorSource src(track, next);
        SessionVolume vol;
        QVERIFY2(vol.open(src, next, st), qPrintable(st.text));
        QByteArray data;
        QVERIFY2(readNode(vol, "\\new.txt", data, st), qPrintable(st.text));
        QCOMPARE(data, QByteArray("new data\n"));
        QVERIFY(!readNode(vol, "\\old.txt", data, st));
        QVERIFY2(st.text.contains("before the session start"), qPrintable(st.text));
    }

    // Damaged images: each damage is refused with a clear error (or a damaged entry left out with a
    // warning) when it is met (opening, listing or reading), nothing crashes, and no file reads
    // back short as if complete.
    void refusesDamagedImages_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<TreeKind>("kind");
        QTest::addColumn<QString>("message");
        const QStringList plain{"-quiet"}, udf{"-quiet", "-udf", "-J"};
        QTest::newRow("truncated image") << plain << "truncate" << TreeKind::Iso << "outside the medium";
        QTest::newRow("folder loop") << plain << "folder loop" << TreeKind::Iso << "loops back";
        QTest::newRow("folder extent outside") << plain << "folder outside" << TreeKind::Iso << "outside the medium";
        QTest::newRow("absurd folder size") << plain << "absurd folder size" << TreeKind::Iso << "more than the medium";
        QTest::newRow("absurd file size") << plain << "absurd file size" << TreeKind::Iso << "more than the medium";
        QTest::newRow("udf anchor checksum") << udf << "udf anchor checksum" << TreeKind::Udf << "checksum";
        QTest::newRow("udf logical volume crc") << udf << "udf logical volume crc" << TreeKind::Udf << "CRC";
        QTest::newRow("udf file identifier crc") << udf << "udf identifier crc" << TreeKind::Udf << "damaged file identifier";
    }
    void refusesDamagedImages()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, damage);
        QFETCH(TreeKind, kind);
        QFETCH(QString, message);
        QString iso;
        QVERIFY(damagedImage("damaged.iso", args, damage, iso));

        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        detectFileSystems(src, 0);
        SessionVolume vol;
        QStringList errors;
        vol.setWarningHandler([&](const QString &w) { errors << w; });
        if (!vol.open(src, 0, st, -1, kind)) {
            errors << st.text;
        } else {
            walkTree(
                vol.view(),
                [&](const QString &path, const Node &node) {
                    if (node.directory)
                        return true;
                    QByteArray data(qMin<qint64>(node.size, 1 << 20), Qt::Uninitialized);
                    Status e;
                    if (!vol.read(node, 0, data.data(), data.size(), e))
                        errors << path + ": " + e.text;
                    return true;
                },
                st, [&](const QString &path, const QString &e) { errors << path + ": " + e; });
        }
        QVERIFY2(!errors.isEmpty(), "the damage went unnoticed");
        QVERIFY2(errors.join('\n').contains(message), qPrintable(errors.join('\n')));
    }

    // With its UDF anchor damaged, a bridge disc still shows its Joliet tree and still counts as UDF.
    void fallsBackWhenUdfIsDamaged()
    {
        QString iso;
        QVERIFY(damagedImage("bridge.iso", {"-quiet", "-udf", "-J"}, "udf anchor checksum", iso));
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        QCOMPARE(vol.tree(), TreeKind::Joliet);
        QVERIFY(vol.fileSystems() & fstUDF);
        QVERIFY(!vol.udfView());
    }

    // Verification reads every file to its end; unreadable sectors, unreadable folders and a
    // cancel in the middle of a file are reported, never counted as checked.
    void verifiesSession_data()
    {
        QTest::addColumn<QString>("badItem");         // its first sector becomes unreadable
        QTest::addColumn<int>("cancelAfterBlocks");   // -1: no cancel
        QTest::addColumn<int>("checked");
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<int>("folderErrors");
        QTest::addColumn<bool>("ok");
        QTest::newRow("all readable") << QString() << -1 << 5 << QStringList() << 0 << true;
        QTest::newRow("unreadable file") << "\\Long name with spaces.dat" << -1 << 4 << QStringList{"\\Long name with spaces.dat"}
                                         << 0 << false;
        QTest::newRow("unreadable folder") << "\\sub\\deep" << -1 << 4 << QStringList() << 1 << false;
        QTest::newRow("cancel inside a file") << QString() << 1 << 0 << QStringList{"\\Long name with spaces.dat"} << 0 << false;
    }
    void verifiesSession()
    {
        QFETCH(QString, badItem);
        QFETCH(int, cancelAfterBlocks);
        QFETCH(int, checked);
        QFETCH(QStringList, unreadable);
        QFETCH(int, folderErrors);
        QFETCH(bool, ok);
        const QString iso = image("verify.iso");
        if (!QFile::exists(iso))
            QVERIFY(run("genisoimage", {"-quiet", "-J", "-o", iso, src_}));
        FileSectorSource file;
        Status st;
        QVERIFY(file.open(iso, st));
        QSet<qint64> bad;
        if (!badItem.isEmpty()) {
            SessionVolume probe;
            Node node;
            QVERIFY(probe.open(file, 0, st));
            QVERIFY2(probe.findNode(badItem, node, st), qPrintable(st.text));
            bad.insert(node.runs[0].block);
        }
        FaultySource src(file, bad);
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        int blocks = 0;
        VerifyCallbacks cb;
        cb.progress = [&](const QString &, qint64, qint64) { ++blocks; };
        cb.cancelRequested = [&] { return cancelAfterBlocks >= 0 && blocks >= cancelAfterBlocks; };
        // Files are visited in the listing order, so the large file comes first.
        const VerifyReport report = verifySession(vol, cb);
        QCOMPARE(report.filesChecked, checked);
        QStringList failed;
        for (const QString &line : report.unreadable)
            failed << line.section(':', 0, 0);
        QCOMPARE(failed, unreadable);
        QCOMPARE(report.folderErrors.size(), folderErrors);
        QCOMPARE(report.cancelled, cancelAfterBlocks >= 0);
        QCOMPARE(report.ok(), ok);
    }

    // What a failure of the readers tells its caller: the code of what went wrong and a text
    // naming the item or sector.
    void failuresCarryTheirCode_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing image file") << "no image" << int(Err::NotFound) << "Cannot open ";
        QTest::newRow("missing path") << "no path" << int(Err::NotFound) << "\"\\nothing\\here.txt\" not found";
        QTest::newRow("path through a file") << "file as folder" << int(Err::NotAFolder) << "\"a.txt\" is not a folder";
        QTest::newRow("unreadable sector") << "bad sector" << int(Err::ReadFailed) << "Unreadable sector ";
        QTest::newRow("session outside the medium") << "far session" << int(Err::NoSuchSession) << "Session start ";
        QTest::newRow("no file system") << "blank" << int(Err::NoSuchTree) << "No ISO 9660 or UDF file system";
    }
    void failuresCarryTheirCode()
    {
        QFETCH(QString, failure);
        QFETCH(int, code);
        QFETCH(QString, text);
        const QString dir = tmp_.filePath("codesrc");
        QVERIFY(QDir().mkpath(dir));
        WriteFile(dir + "/a.txt", "some data\n");
        const QString iso = image("codes.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-J", "-o", iso, dir}));
        FileSectorSource file;
        Status st;
        QCOMPARE(file.open(failure == "no image" ? iso + ".missing" : iso, st), failure != "no image");
        QSet<qint64> bad;
        if (failure == "bad sector") {
            SessionVolume probe;
            Node node;
            QVERIFY(probe.open(file, 0, st) && probe.findNode("\\a.txt", node, st));
            bad.insert(node.runs[0].block);
        }
        FaultySource faulty(file, bad);
        MemorySectorSource blank(QByteArray(600 * 2048, '\0'));
        SessionVolume vol;
        if (failure != "no image") {
            SectorSource &src = failure == "blank" ? static_cast<SectorSource &>(blank) : faulty;
            const bool opened = vol.open(src, failure == "far session" ? src.sectorCount() : 0, st);
            QCOMPARE(opened, failure != "far session" && failure != "blank");
            if (opened) {
                const QString path = failure == "no path" ? "\\nothing\\here.txt" : "\\a.txt\\b";
                Node node;
                QByteArray data;
                if (failure == "bad sector")
                    QVERIFY(!readNode(vol, "\\a.txt", data, st));
                else
                    QVERIFY(!vol.findNode(path, node, st));
            }
        }
        QCOMPARE(st.code, code);
        QVERIFY2(st.text.startsWith(text), qPrintable(st.text));
    }

    // A session without files fails verification: nothing was checked.
    void verificationOfEmptySessionFails()
    {
        const QString dir = tmp_.filePath("emptysrc");
        QVERIFY(QDir().mkpath(dir + "/only folder"));
        const QString iso = image("empty.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-J", "-o", iso, dir}));
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        const VerifyReport report = verifySession(vol);
        QCOMPARE(report.filesChecked, 0);
        QVERIFY(report.unreadable.isEmpty());
        QVERIFY(!report.ok());
    }

    // A metadata partition (UDF 2.50 and later): entries and folders are found through the
    // metadata file, or through its mirror when the metadata file is damaged.
    void readsMetadataPartition_data()
    {
        QTest::addColumn<bool>("damageMain");
        QTest::newRow("metadata file") << false;
        QTest::newRow("mirror") << true;
    }
    void readsMetadataPartition()
    {
        QFETCH(bool, damageMain);
        const QString iso = image("metadata.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-udf", "-o", iso, src_}));
        QByteArray img = ReadFile(iso);
        QVERIFY(moveToMetadataPartition(img, damageMain));
        WriteFile(iso, img);
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st, -1, TreeKind::Udf), qPrintable(st.text));
        QVERIFY(vol.udfView()->hasMetadataPartition());
        checkSampleTree(vol, src, false, false);
    }

    // Every input of the fuzz corpus runs through the readers by the fuzz target's own entry (the
    // sanitizer build turns any memory fault into a failure), and the corpus reaches every tree.
    void replaysFuzzCorpus()
    {
        const QDir dir(QStringLiteral(QM_FIXTURES_DIR "/sessions/corpus"));
        const QStringList files = dir.entryList(QDir::Files);
        QVERIFY(files.size() > 10);
        fuzz::ReachedTrees reached = 0;
        for (const QString &f : files) {
            const QByteArray data = ReadFile(dir.filePath(f));
            reached |= fuzz::exerciseSessionReaders(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
        }
        for (TreeKind kind : {TreeKind::Udf, TreeKind::Joliet, TreeKind::RockRidge, TreeKind::Iso})
            QVERIFY2(reached & (1u << int(kind)), qPrintable(QStringLiteral("no corpus input reaches tree %1").arg(int(kind))));
    }

    // Hand-made discs (made by fuzz/make_crafted.py) that once crashed the readers or hid a whole
    // folder: each lists what can be listed and says clearly what it left out or refused.
    void survivesCraftedDiscs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<TreeKind>("kind");
        QTest::addColumn<QStringList>("listing");    // every path the walk visits
        QTest::addColumn<QStringList>("messages");   // the warnings and folder errors, in order
        QTest::newRow("rr_moved leads back to the root")
            << "crafted-rr-moved-to-root" << TreeKind::RockRidge << QStringList{"\\a.txt"}
            << QStringList{"Folder \"\\\": the relocation folder \"rr_moved\" is left out: it leads back to the root."};
        QTest::newRow("child links to an ancestor and to the root")
            << "crafted-cl-to-ancestor" << TreeKind::RockRidge << QStringList{"\\a", "\\a\\b", "\\a\\b\\f.txt", "\\a\\b\\up"}
            << QStringList{"Folder \"\\\": the entry at byte 120 is left out: \"self\" links back to a folder above it.",
                           "\\a\\b\\up: Folder \"\\a\\b\\up\" loops back to a folder above it."};
        QTest::newRow("one bad record among good ones")
            << "crafted-bad-record" << TreeKind::Iso << QStringList{"\\FIRST.TXT", "\\THIRD.TXT"}
            << QStringList{"Folder \"\\\": the entry at byte 112 is left out: the directory record is damaged."};
        QTest::newRow("undecodable Joliet name")
            << "crafted-joliet-bad-name" << TreeKind::Joliet << QStringList{"\\one.txt", "\\three.txt"}
            << QStringList{"Folder \"\\\": the entry at byte 116 is left out: its Joliet name is not valid UCS-2."};
    }
    void survivesCraftedDiscs()
    {
        QFETCH(QString, file);
        QFETCH(TreeKind, kind);
        QFETCH(QStringList, listing);
        QFETCH(QStringList, messages);
        const QByteArray data = ReadFile(QStringLiteral(QM_FIXTURES_DIR "/sessions/corpus/") + file);
        QVERIFY(!data.isEmpty());
        fuzz::SparseSource src(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
        SessionVolume vol;
        QStringList said;
        vol.setWarningHandler([&](const QString &w) { said << w; });
        Status st;
        QVERIFY2(vol.open(src, 0, st, -1, kind), qPrintable(st.text));
        QStringList paths;
        walkTree(
            vol.view(),
            [&](const QString &path, const Node &node) {
                paths << path;
                QByteArray content(node.directory ? 0 : node.size, Qt::Uninitialized);
                Status e;
                if (!node.directory && !vol.read(node, 0, content.data(), content.size(), e))
                    said << path + ": " + e.text;
                return true;
            },
            st, [&](const QString &path, const QString &e) { said << path + ": " + e; });
        paths.sort();
        QCOMPARE(paths, listing);
        QCOMPARE(said, messages);
    }

    // A UDF folder with one damaged file identifier among good ones lists the others.
    void udfListsPastDamagedIdentifier()
    {
        QString iso;
        QVERIFY(damagedImage("udfdamagedfid.iso", {"-quiet", "-udf"}, "udf identifier crc", iso));
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QStringList warnings;
        vol.setWarningHandler([&](const QString &w) { warnings << w; });
        QVERIFY2(vol.open(src, 0, st, -1, TreeKind::Udf), qPrintable(st.text));
        TFileEntries entries;
        QVERIFY2(vol.loadDirectory("\\", entries, st), qPrintable(st.text));
        QStringList names;
        for (const TFileEntry &e : entries)
            names << e.FileName;
        names.sort();
        QCOMPARE(names, (QStringList{"Long name with spaces.dat", "hidden.txt", "sub"}));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("damaged file identifier"), qPrintable(warnings[0]));
    }

    // An entry left out of a listing was not checked: verification does not pass.
    void verificationCountsLeftOutEntries()
    {
        const QByteArray data = ReadFile(QStringLiteral(QM_FIXTURES_DIR "/sessions/corpus/crafted-bad-record"));
        fuzz::SparseSource src(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
        SessionVolume vol;
        Status st;
        QVERIFY2(vol.open(src, 0, st, -1, TreeKind::Iso), qPrintable(st.text));
        const VerifyReport report = verifySession(vol);
        QCOMPARE(report.filesChecked, 2);
        QCOMPARE(report.folderErrors.size(), 1);
        QVERIFY2(report.folderErrors[0].contains("is left out"), qPrintable(report.folderErrors[0]));
        QVERIFY(!report.ok());
    }

    // A file whose allocation descriptors continue in an allocation extent descriptor.
    void readsAllocationExtents()
    {
        const QString iso = image("aed.iso");
        QVERIFY(run("genisoimage", {"-quiet", "-udf", "-o", iso, src_}));
        QByteArray img = ReadFile(iso);
        QVERIFY(continueInAllocationExtent(img, "Long name with spaces.dat"));
        WriteFile(iso, img);
        FileSectorSource src;
        Status st;
        QVERIFY(src.open(iso, st));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st, -1, TreeKind::Udf), qPrintable(st.text));
        Node node;
        QVERIFY2(vol.findNode("\\Long name with spaces.dat", node, st), qPrintable(st.text));
        QCOMPARE(node.runs.size(), 2);
        checkSampleTree(vol, src, false, false);
    }

    // Empty UDF volumes of every partition kind mkudffs makes.
    void opensUdfPartitionKinds_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("partition");   // "physical", "virtual", "sparable"
        QTest::newRow("hd 2.01") << QStringList{"--media-type=hd"} << 0x0201 << "physical";
        QTest::newRow("hd 1.02") << QStringList{"--media-type=hd", "--udfrev=0x0102"} << 0x0102 << "physical";
        QTest::newRow("cdr vat") << QStringList{"--media-type=cdr"} << 0x0201 << "virtual";
        QTest::newRow("cdrw sparable") << QStringList{"--media-type=cdrw"} << 0x0201 << "sparable";
        QTest::newRow("bdr 2.50 vat") << QStringList{"--media-type=bdr", "--udfrev=0x0250"} << 0x0250 << "virtual";
    }
    void opensUdfPartitionKinds()
    {
        QFETCH(QStringList, args);
        QFETCH(int, revision);
        QFETCH(QString, partition);
        const QString img = image(QString(QTest::currentDataTag()).replace(' ', '_') + ".udf");
        QFile f(img);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(16 << 20));
        f.close();
        QVERIFY(run("mkudffs", args + QStringList{"--blocksize=2048", "--label=Quell Label", img}));
        // Keep what a disc holds: the image ends with the last written sector.
        QByteArray data = ReadFile(img);
        int end = data.size();
        while (end > 0 && data.at(end - 1) == 0)
            --end;
        data.truncate((end + 2047) / 2048 * 2048);
        WriteFile(img, data);

        FileSectorSource src;
        Status st;
        QVERIFY(src.open(img, st));
        QCOMPARE(detectFileSystems(src, 0), int(fstUDF));
        SessionVolume vol;
        QVERIFY2(vol.open(src, 0, st), qPrintable(st.text));
        QCOMPARE(vol.tree(), TreeKind::Udf);
        QCOMPARE(vol.udfVolumeLabel(), QString("Quell Label"));
        TFileEntries entries;
        QVERIFY2(vol.loadDirectory("\\", entries, st), qPrintable(st.text));
        QVERIFY(entries.isEmpty() || (entries.size() == 1 && entries[0].FileName == "lost+found"));
        const UdfView *udf = vol.udfView();
        QVERIFY(udf);
        QCOMPARE(udf->revision(), revision);
        QCOMPARE(udf->hasVirtualPartition(), partition.contains("virtual"));
        QCOMPARE(udf->hasSparablePartition(), partition.contains("sparable"));
        QCOMPARE(udf->hasMetadataPartition(), partition.contains("metadata"));
    }
};

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
