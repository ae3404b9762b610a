// DVD-Video layout: the VIDEO_TS files of folders authored by dvdauthor (menus and title sets, short
// clips and menus and titles past 1 MiB) lie where their IFO files say, in the UDF and the ISO 9660
// tree, as libdvdread reads them, at the sectors genisoimage -dvd-video gives them counted from
// VIDEO_TS.IFO, each holding its file's bytes; a folder whose IFO addresses cannot be met (a file
// too long for its room, or cut short before the end of what its IFO addresses) is refused with
// its own code.
#include "engine/image/DvdVideoLayout.h"
#include "engine/image/Project.h"
#include "engine/udf/UdfWriter.h"
#include "tests/support/ClipKit.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessamond;

namespace {

struct Result {
    bool ok = false;
    QString output;
};

Result run(const QString &program, const QStringList &args, const QString &dir = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    const bool done = p.waitForFinished(300000);
    return {done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, QString::fromLocal8Bit(p.readAll())};
}

quint32 be32(const QByteArray &b, qint64 at)
{
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 | quint32(uchar(b[at + 2])) << 8 | uchar(b[at + 3]);
}
void putBe32(QByteArray &b, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The first sector of every file of VIDEO_TS in the ISO 9660 tree of an image, by name.
QMap<QString, qint64> isoSectors(const QString &image, QString &output)
{
    const Result iso = run("isoinfo", {"-l", "-i", image});
    output = iso.output;
    QMap<QString, qint64> sectors;
    const QRegularExpression entry(QStringLiteral("\\[\\s*(\\d+)\\s+\\d+\\]\\s+([A-Z0-9_]+\\.[A-Z]{3})(;1)?\\s*$"));
    for (const QString &l : iso.output.split('\n')) {
        const QRegularExpressionMatch m = entry.match(l);
        if (m.hasMatch())
            sectors.insert(m.captured(2), m.captured(1).toLongLong());
    }
    return sectors;
}

// Adds the files of a VIDEO_TS folder (names in lower case, as a user's folder may have them).
void addFolder(image::Project &project, const QString &videoTs)
{
    QVERIFY(project.CreateDir("VIDEO_TS", "\\"));
    for (const QString &f : QDir(videoTs).entryList(QDir::Files, QDir::Name))
        QVERIFY2(project.AddFile(QDir(videoTs).filePath(f), "\\VIDEO_TS", f.toLower()), qPrintable(project.lastError().text));
}

bool prepareVideo(image::Project &project)
{
    project.setProjectType(ptVideoDVD);
    image::PrepareSettings s;
    s.options.VolumeLabel = "MOVIE";
    s.udfWriter = udf::writerFactory();
    return project.prepare(s);
}

bool writeImage(image::Project &project, const QString &path, QString &error)
{
    if (!prepareVideo(project)) {
        error = project.lastError().text;
        return false;
    }
    auto stream = project.openStream();
    QFile out(path);
    if (!stream || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "cannot write the image";
        return false;
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        qint64 got = 0;
        if (tessamond::Status st; !stream->read(buf.data(), buf.size(), got, st)) {
            error = st.text;
            return false;
        }
        if (got == 0)
            return true;
        out.write(buf.constData(), got);
    }
}

}   // namespace

class TestDvdVideoLayout : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString authored;   // the VIDEO_TS folder dvdauthor made of short clips
    QString large;      // one with menus and titles past 1 MiB

    // Runs dvdauthor on `xml` in the test folder; the VIDEO_TS folder it made.
    QString author(const QString &name, const QString &xml)
    {
        const QString file = dir.filePath(name + ".xml");
        if (!writeFile(file, xml.arg(name).toUtf8()))
            return {};
        qputenv("VIDEO_FORMAT", "PAL");
        const Result r = run("dvdauthor", {"-x", file}, dir.path());
        return r.ok ? dir.filePath(name + "/VIDEO_TS") : QString();
    }

    // A copy of the authored folder to change: the VIDEO_TS folder inside a folder of `name`.
    QString copyFolder(const QString &name)
    {
        const QString to = dir.filePath(name + "/VIDEO_TS");
        QDir().mkpath(to);
        for (const QString &f : QDir(authored).entryList(QDir::Files))
            QFile::copy(QDir(authored).filePath(f), QDir(to).filePath(f));
        return to;
    }

    // Splits the title VOB of title set 1 of `folder` into two parts at a sector, as title VOBs of
    // more than 1 GB come.
    static bool splitTitleVob(const QString &folder)
    {
        const QByteArray vob = readFile(folder + "/VTS_01_1.VOB");
        const qint64 first = vob.size() / 2 / 2048 * 2048;
        return first > 0 && writeFile(folder + "/VTS_01_1.VOB", vob.left(first))
               && writeFile(folder + "/VTS_01_2.VOB", vob.mid(first));
    }

private slots:
    void initTestCase()
    {
        QM_REQUIRE_TOOLS("ffmpeg", "dvdauthor");
        // Clips of DVD MPEG-2: a menu, and one title for each of the two title sets.
        for (const auto &[name, seconds] : {std::pair{"menu", 1}, {"one", 2}, {"two", 3}}) {
            const Result r = run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            QStringLiteral("testsrc=duration=%1:size=720x576:rate=25").arg(seconds), "-f",
                                            "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-target", "pal-dvd",
                                            dir.filePath(QStringLiteral("%1.mpg").arg(QLatin1String(name)))});
            QVERIFY2(r.ok, qPrintable(r.output));
        }
        authored = author("dvd", R"(<dvdauthor dest="%1">
  <vmgm><menus><pgc><vob file="menu.mpg"/><post>jump title 1;</post></pgc></menus></vmgm>
  <titleset><menus><pgc><vob file="menu.mpg"/><post>jump title 1;</post></pgc></menus>
    <titles><pgc><vob file="one.mpg"/></pgc></titles></titleset>
  <titleset><menus><pgc><vob file="menu.mpg"/><post>jump title 1;</post></pgc></menus>
    <titles><pgc><vob file="two.mpg"/></pgc></titles></titleset>
</dvdauthor>)");
        QCOMPARE(QDir(authored).entryList({"*.VOB"}, QDir::Files).size(), 5);

        // Menus and titles past 1 MiB, as a film of a few minutes has them.
        for (const char *name : {"bigmenu", "bigone"})
            QCOMPARE(clipkit::MakeDvdClip(dir.filePath(QStringLiteral("%1.mpg").arg(QLatin1String(name))), 2), QString());
        large = author("withmenus", R"(<dvdauthor dest="%1">
  <vmgm><menus><pgc><vob file="bigmenu.mpg"/><post>jump title 1;</post></pgc></menus></vmgm>
  <titleset><menus><pgc><vob file="bigmenu.mpg"/><post>jump title 1;</post></pgc></menus>
    <titles><pgc><vob file="bigone.mpg"/></pgc></titles></titleset>
  <titleset><titles><pgc><vob file="one.mpg"/></pgc></titles></titleset>
</dvdauthor>)");
        QVERIFY2(QFileInfo::exists(large + "/VIDEO_TS.IFO"), qPrintable(large));
    }

    void filesLieWhereTheIfoSays_data()
    {
        QTest::addColumn<bool>("big");     // the folder `large`, else the short clips
        QTest::addColumn<int>("room");     // sectors added before each backup by the IFO fields
        QTest::addColumn<bool>("split");   // the first title VOB in two parts
        QTest::newRow("as dvdauthor wrote it") << false << 0 << false;
        // Other authoring leaves room before a backup: the sectors between are zeros.
        QTest::newRow("IFO leaving room before the backups") << false << 5 << false;
        // VOBs of 1 MiB and more at odd sectors: no alignment of large files applies.
        QTest::newRow("menus and titles past 1 MiB") << true << 0 << false;
        // A title's video over two VOB files, each part short of what the IFO addresses in all.
        QTest::newRow("title VOBs in two parts") << false << 0 << true;
    }
    void filesLieWhereTheIfoSays()
    {
        QFETCH(bool, big);
        QFETCH(int, room);
        QFETCH(bool, split);
        QString folder = big ? large : authored;
        if (split) {
            folder = copyFolder("split");
            QVERIFY(splitTitleVob(folder));
        }
        if (room) {
            folder = copyFolder("roomy");
            // The video manager and each title set grow by `room`, which moves their backups and
            // every title set after them.
            QByteArray vmg = readFile(folder + "/VIDEO_TS.IFO");
            putBe32(vmg, 0x0C, be32(vmg, 0x0C) + room);
            const qint64 table = qint64(be32(vmg, 0xC4)) * 2048;
            for (int i = 0; i < int(quint16(uchar(vmg[table]) << 8 | uchar(vmg[table + 1]))); ++i) {
                const qint64 entry = table + 8 + 12 * i;
                putBe32(vmg, entry + 8, be32(vmg, entry + 8) + room * uchar(vmg[entry + 6]));
            }
            QVERIFY(writeFile(folder + "/VIDEO_TS.IFO", vmg));
            for (const QString set : {"VTS_01_0.IFO", "VTS_02_0.IFO"}) {
                QByteArray vts = readFile(folder + '/' + set);
                putBe32(vts, 0x0C, be32(vts, 0x0C) + room);
                QVERIFY(writeFile(folder + '/' + set, vts));
            }
        }
        image::Project project;
        addFolder(project, folder);
        const QString img = dir.filePath(QStringLiteral("video-%1.iso").arg(QString(QTest::currentDataTag()).replace(' ', '-')));
        QString error;
        QVERIFY2(writeImage(project, img, error), qPrintable(error));

        // libdvdread: every file at the sector its IFO gives.
        const Result r = run(DVD_ADDRESSES_PATH, {img});
        QVERIFY2(r.ok, qPrintable(r.output));
        QMap<QString, qint64> udf;
        const QRegularExpression address(QStringLiteral("^[A-Z0-9_]+\\.[A-Z]{3} -?\\d+ -?\\d+$"));
        for (const QString &l : r.output.split('\n', Qt::SkipEmptyParts)) {
            if (!address.match(l).hasMatch())
                continue;   // libdvdread's own notes
            const QStringList w = l.split(' ');
            QVERIFY2(w[1] == w[2],
                     qPrintable(
                         QStringLiteral("%1: the IFO says sector %2, UDF has it at %3\n%4").arg(w[0], w[1], w[2], r.output)));
            udf.insert(w[0], w[2].toLongLong());
        }
        QCOMPARE(udf.size(), QDir(folder).entryList(QDir::Files).size());

        // The ISO 9660 tree points at the same sectors.
        QM_REQUIRE_TOOLS("isoinfo", "genisoimage", "lsdvd");
        QString listing;
        const QMap<QString, qint64> iso = isoSectors(img, listing);
        QCOMPARE(iso, udf);

        // Two VOBs of 1 MiB or more an odd number of sectors apart: wherever the folder starts, one
        // lies at an odd sector, which an alignment of large files would move.
        if (big) {
            QList<qint64> big;
            for (auto it = udf.cbegin(); it != udf.cend(); ++it)
                if (it.key().endsWith(".VOB") && QFileInfo(folder + '/' + it.key()).size() >= (1 << 20))
                    big << it.value();
            bool oddApart = false;
            for (qint64 a : std::as_const(big))
                for (qint64 b : std::as_const(big))
                    oddApart = oddApart || (a - b) % 2 != 0;
            QVERIFY2(oddApart, qPrintable(listing));
        }

        // Each file's bytes lie at its sectors.
        QFile image(img);
        QVERIFY(image.open(QIODevice::ReadOnly));
        for (auto it = udf.cbegin(); it != udf.cend(); ++it) {
            const QByteArray file = readFile(folder + '/' + it.key());
            QVERIFY(image.seek(it.value() * 2048));
            QVERIFY2(image.read(file.size()) == file, qPrintable(it.key()));
        }

        // genisoimage -dvd-video puts every file at the same sector counted from VIDEO_TS.IFO.
        const QString root = QFileInfo(folder).path();
        const QString theirs = img + ".genisoimage";
        const Result made = run("genisoimage", {"-quiet", "-dvd-video", "-o", theirs, root});
        QVERIFY2(made.ok, qPrintable(made.output));
        QMap<QString, qint64> expected = isoSectors(theirs, listing);
        QVERIFY2(expected.contains("VIDEO_TS.IFO"), qPrintable(listing));
        QMap<QString, qint64> ours = udf;
        for (QMap<QString, qint64> *m : {&expected, &ours}) {
            const qint64 base = m->value("VIDEO_TS.IFO");
            for (qint64 &sector : *m)
                sector -= base;
        }
        QCOMPARE(ours, expected);

        // A player's reader lists both titles.
        const Result ls = run("lsdvd", {img});
        QVERIFY2(ls.ok && ls.output.contains("Title: 02"), qPrintable(ls.output));
    }

    void refusesAddressesThatCannotBeMet_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("named");
        QTest::newRow("backup missing") << "remove VTS_01_0.BUP" << Err::DvdVideoLayout << "VTS_01_0.BUP";
        QTest::newRow("menu VOB missing") << "remove VIDEO_TS.VOB" << Err::DvdVideoLayout << "VIDEO_TS.VOB";
        QTest::newRow("title VOB larger than its room") << "grow VTS_01_1.VOB" << Err::DvdVideoLayout << "VTS_01_1.VOB";
        // An interrupted copy: the file's last sector is missing (its room would stream as zeros).
        QTest::newRow("title VOB cut short") << "cut VTS_01_1.VOB" << Err::DvdVideoLayout << "VTS_01_1.VOB";
        QTest::newRow("title VOB of the last set cut short") << "cut VTS_02_1.VOB" << Err::DvdVideoLayout << "VTS_02_1.VOB";
        QTest::newRow("second part of a title cut short") << "split-cut VTS_01_2.VOB" << Err::DvdVideoLayout << "VTS_01_2.VOB";
        QTest::newRow("second part of a title missing") << "split-remove VTS_01_2.VOB" << Err::DvdVideoLayout << "VTS_01_1.VOB";
        QTest::newRow("menu VOB cut short") << "cut VIDEO_TS.VOB" << Err::DvdVideoLayout << "VIDEO_TS.VOB";
        QTest::newRow("title set menu cut short") << "cut VTS_02_0.VOB" << Err::DvdVideoLayout << "VTS_02_0.VOB";
        QTest::newRow("IFO cut short") << "cut VTS_01_0.IFO" << Err::DvdVideoLayout << "VTS_01_0.IFO";
        QTest::newRow("backup cut short") << "cut VIDEO_TS.BUP" << Err::DvdVideoLayout << "VIDEO_TS.BUP";
        QTest::newRow("title sets overlap") << "overlap" << Err::DvdVideoLayout << "VTS_02_0.IFO";
        QTest::newRow("not an IFO") << "damage VTS_02_0.IFO" << Err::DvdVideoIfoUnreadable << "VTS_02_0.IFO";
    }
    void refusesAddressesThatCannotBeMet()
    {
        QFETCH(QString, change);
        QFETCH(int, code);
        QFETCH(QString, named);
        const QString folder = copyFolder(QString(QTest::currentDataTag()).replace(' ', '-'));
        const QString file = folder + '/' + change.section(' ', 1);
        if (change.startsWith("split-")) {
            QVERIFY(splitTitleVob(folder));
            change.remove(0, 6);
        }
        if (change.startsWith("remove")) {
            QVERIFY(QFile::remove(file));
        } else if (change.startsWith("grow")) {
            QVERIFY(writeFile(file, readFile(file) + QByteArray(10 * 2048, '\0')));
        } else if (change.startsWith("cut")) {
            QVERIFY(writeFile(file, readFile(file).chopped(2048)));
        } else if (change.startsWith("damage")) {
            QVERIFY(writeFile(file, QByteArray("not an IFO") + readFile(file).mid(10)));
        } else {
            // Title set 2 said to start one sector after title set 1.
            QByteArray vmg = readFile(folder + "/VIDEO_TS.IFO");
            const qint64 table = qint64(be32(vmg, 0xC4)) * 2048;
            putBe32(vmg, table + 8 + 12 + 8, be32(vmg, table + 8 + 8) + 1);
            QVERIFY(writeFile(folder + "/VIDEO_TS.IFO", vmg));
        }
        image::Project project;
        addFolder(project, folder);
        QVERIFY(!prepareVideo(project));
        QCOMPARE(project.lastError().code, code);
        QVERIFY2(project.lastError().text.contains(named), qPrintable(project.lastError().text));
    }

    void playerOrderOfNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("manager before title set") << "VIDEO_TS.BUP"
                                                  << "VTS_01_0.IFO";
        QTest::newRow("IFO, menu, titles, backup") << "VTS_01_0.VOB"
                                                   << "VTS_01_1.VOB";
        QTest::newRow("last title VOB before backup") << "VTS_01_9.VOB"
                                                      << "vts_01_0.bup";
        QTest::newRow("title sets in number order") << "VTS_09_0.BUP"
                                                    << "VTS_10_0.IFO";
    }
    void playerOrderOfNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(image::dvdvideo::playerRank(a) >= 0);
        QVERIFY(image::dvdvideo::playerRank(a) < image::dvdvideo::playerRank(b));
        QCOMPARE(image::dvdvideo::playerRank("VTS_01_1.IFO"), -1);
        QCOMPARE(image::dvdvideo::playerRank("README.TXT"), -1);
    }
};

QTEST_GUILESS_MAIN(TestDvdVideoLayout)
#include "tst_dvdvideo_layout.moc"
