// Images of small trees under the option combinations the programs use, read back with xorriso,
// isoinfo and 7z and compared file by file; links inside and outside the compilation in every tree.
#include "ImageTestKit.h"
#include "engine/image/RecordedNames.h"
#include "engine/udf/UdfWriter.h"
#include "tests/support/Tools.h"
#include "tests/support/UdfReaders.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

using namespace tessamond;
using namespace tessamond::image;
using namespace imagetest;

namespace {

// The fixture trees, made on disk; the project gets them through CreateDir/AddFile.
void makeTree(const QString &kind, const QString &root)
{
    // Creates the root even for a kind that matches no branch, so an unknown kind yields an empty
    // tree rather than a missing folder.
    QDir().mkpath(root);
    if (kind == "basic") {
        qmtest::WriteFile(root + "/readme.txt", "hello\n");
        qmtest::WriteFile(root + "/empty.dat", "");
        QDir().mkpath(root + "/empty folder");
        qmtest::WriteFile(root + "/data/crosses a sector.bin", qmtest::PatternBytes(5000, 1));
        qmtest::WriteFile(root + "/data/exactly two sectors.bin", qmtest::PatternBytes(4096, 2));
        qmtest::WriteFile(root + "/data/hidden.txt", "hidden\n");
        // A relative link pointing one level up to the root's readme.txt, so its target lies
        // inside the tree.
        QFile::link("../readme.txt", root + "/data/link to readme");
    } else if (kind == "deep") {
        QString p = root;
        // Appends level1 through level10, so bottom.txt sits eleven components below the root,
        // while mid.txt is only three below it.
        for (int i = 1; i <= 10; ++i)
            p += QString("/level%1").arg(i);
        qmtest::WriteFile(p + "/bottom.txt", "deep\n");
        qmtest::WriteFile(root + "/level1/level2/mid.txt", "mid\n");
    } else if (kind == "colliding") {
        qmtest::WriteFile(root + "/report-final-version-2023.txt", "1");
        qmtest::WriteFile(root + "/report-final-version-2024.txt", "2");
        qmtest::WriteFile(root + "/Report final version 2025.txt", "3");
        qmtest::WriteFile(root + "/a.b.c.d", "4");
        qmtest::WriteFile(root + "/a_b_c.d", "5");
        qmtest::WriteFile(root + "/noextension", "6");
        qmtest::WriteFile(root + "/NoExtension2", "7");
        // Each of the three names is 70 x's plus a digit plus ".txt", 75 characters in all. They
        // differ only in the 71st character, so any limit shorter than that makes them collide
        // once cut.
        const QString longBase = QString(70, 'x');
        for (int i = 0; i < 3; ++i)
            qmtest::WriteFile(root + "/" + longBase + QString::number(i) + ".txt", QByteArray::number(10 + i));
        qmtest::WriteFile(root + "/" + QString(125, QChar(0xE9)) + ".txt", "long utf8");   // 254 bytes: two NM entries
        qmtest::WriteFile(root + "/.bashrc", "dot");
        qmtest::WriteFile(root + "/.bash_history", "dot2");
        QDir().mkpath(root + "/Folder.With.Dots");
        QDir().mkpath(root + "/folder with dots");
        qmtest::WriteFile(root + "/Folder.With.Dots/x", "8");
        qmtest::WriteFile(root + "/folder with dots/x", "9");
    } else if (kind == "unicode") {
        qmtest::WriteFile(root + "/ümlaut.txt", "u");
        qmtest::WriteFile(root + "/日本語ファイル.txt", "j");
        qmtest::WriteFile(root + "/emoji😀.txt", "e");
        qmtest::WriteFile(root + "/Ärger.TXT", "A");
        qmtest::WriteFile(root + "/ärger.txt", "a");
        qmtest::WriteFile(root + "/Ελληνικά/файл.txt", "g");
        qmtest::WriteFile(root + "/semi;colon*star?.txt", "s");
    }
}

// Mirrors a local folder into the project under dest, recursing depth first and stopping at the
// first CreateDir or AddFile that fails. Destination paths use backslashes, so data/x lands at
// "\data\x".
bool addFolder(Project &p, const QString &local, const QString &dest)
{
    // Hidden and System are included so that dot files such as .bashrc are added too. Sorting by
    // name keeps the order of additions the same on every run.
    const QFileInfoList items = QDir(local).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                          QDir::Name);
    for (const QFileInfo &fi : items) {
        // A symlink to a folder is not descended into; it goes through AddFile like any other link
        // or file.
        if (fi.isDir() && !fi.isSymLink()) {
            if (!p.CreateDir(fi.fileName(), dest) || !addFolder(p, fi.filePath(), dest + "\\" + fi.fileName()))
                return false;
        } else if (!p.AddFile(fi.filePath(), dest, QString())) {
            return false;
        }
    }
    return true;
}

}   // namespace

class TstImageReadback : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    // Increments once per test function or row, giving each its own numbered subfolder of tmp_ so
    // no two rows share files.
    int n_ = 0;

private slots:
    void initTestCase()
    {
        // A zone with a half-hour offset shows wrong offsets in recorded times.
        qputenv("TZ", "Asia/Kolkata");
        // TZ has to be set before tzset(), because the C library reads the zone only when tzset is
        // called.
        tzset();
        // Requires all four external readers these tests run: xorriso, isoinfo, 7z and blkid.
        QM_REQUIRE_TOOLS("xorriso", "isoinfo", "7z", "blkid");
    }

    void readBack_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("joliet");
        QTest::addColumn<bool>("rockRidge");
        QTest::addColumn<bool>("lowercase");
        QTest::addColumn<bool>("longNames");
        QTest::addColumn<bool>("suffix");
        // The data compiler's automatic ISO settings, its three file-name lengths, Joliet and Rock
        // Ridge; the media compiler's DVD data settings (level 3, lower case, long names).
        QTest::newRow("basic auto level 2") << "basic" << int(ilLevel2) << false << false << false << false << false;
        QTest::newRow("basic Joliet") << "basic" << int(ilLevel2) << true << false << false << false << false;
        QTest::newRow("basic Rock Ridge") << "basic" << int(ilLevel2) << false << true << false << false << true;
        QTest::newRow("deep Joliet+RR") << "deep" << int(ilLevel1) << true << true << false << false << false;
        QTest::newRow("colliding level 1") << "colliding" << int(ilLevel1) << false << false << false << false << true;
        QTest::newRow("colliding level 2 RR") << "colliding" << int(ilLevel2) << false << true << false << false << false;
        QTest::newRow("colliding Joliet") << "colliding" << int(ilLevel3) << true << false << false << false << true;
        QTest::newRow("colliding DVD data") << "colliding" << int(ilLevel3) << false << false << true << true << false;
        QTest::newRow("unicode Joliet+RR") << "unicode" << int(ilLevelRomeo) << true << true << false << false << false;
        QTest::newRow("unicode level 1") << "unicode" << int(ilLevel1) << false << false << true << false << false;
    }

    void readBack()
    {
        QFETCH(QString, tree);
        QFETCH(int, level);
        QFETCH(bool, joliet);
        QFETCH(bool, rockRidge);
        QFETCH(bool, lowercase);
        QFETCH(bool, longNames);
        QFETCH(bool, suffix);
        // Pre-increment, so the first row uses folder "1" inside tmp_.
        const QString dir = tmp_.filePath(QString::number(++n_));
        const QString src = dir + "/src";
        makeTree(tree, src);
        // The reference snapshot of the source. Directories appear as keys ending in '/', and
        // links as values starting with "-> ".
        const auto want = snapshot(src);

        Project p;
        p.setProjectType(ptData);
        QVERIFY(addFolder(p, src, "\\"));
        // Only the basic tree contains data/hidden.txt, so only it gets the hidden attribute and
        // the later hidden-flag check.
        const bool hasHidden = tree == "basic";
        if (hasHidden)
            QVERIFY(p.SetFileAttr("\\data\\hidden.txt", ftHidden));
        const QDateTime mtime(QDate(2020, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
        if (tree == "basic")
            QVERIFY(p.SetFileTimes("\\readme.txt", mtime.addYears(-1), mtime, mtime.addDays(1)));
        PrepareSettings s;
        // Clears every switch first, so the image carries exactly the Joliet and Rock Ridge
        // choices of the row and nothing left over from the defaults.
        s.options.Switches = {};
        s.options.Switches.set(osJolietFileSystem, joliet);
        s.options.Switches.set(osRockRidgeFileSystem, rockRidge);
        s.options.VolumeLabel = "Readback Test";
        s.isoInfo.Level = level;
        s.isoInfo.AllowLowercaseNames = lowercase;
        s.isoInfo.AllowLongISO9660Names = longNames;
        s.isoInfo.AddSuffix = suffix;
        // Set so the deep tree prepares here; prepareRefuses shows that without it the same tree
        // fails with Err::TooDeep.
        s.isoInfo.AllowManyDirectories = true;
        s.isoInfo.ApplicationIdentifier = "Quellmore";
        s.isoInfo.PublisherIdentifier = "Publisher & Co.";
        s.isoInfo.DataPreparerIdentifier = "preparer";
        s.isoInfo.SetIdentifier = "set one";
        s.isoInfo.SystemIdentifier = "LINUX";
        s.isoInfo.CopyrightFileIdentifier = "COPYING.TXT";
        s.isoInfo.AbstractFileIdentifier = "ABSTRACT.TXT";
        s.isoInfo.BiblioIdentifier = "BIBLIO.TXT";
        QVERIFY2(p.prepare(s), qPrintable(p.lastError().text));
        const QString img = dir + "/image.iso";
        QString err;
        QVERIFY2(qmtest::WriteProjectImage(p, img, err), qPrintable(err));

        // xorriso finds nothing to warn about and reads every file back.
        QString out;
        // -abort_on NEVER keeps xorriso going through the whole find. -return_with WARNING 32
        // makes it exit with 32 if any warning or worse was raised, so an exit code of 0 means no
        // warning at all.
        QCOMPARE(run("xorriso",
                     {"-abort_on", "NEVER", "-return_with", "WARNING", "32", "-indev", img, "-find", "/", "-exec", "lsdl"}, &out),
                 0);
        const QString xo = dir + "/xorriso";
        // -osirrox on enables copying from the image to disk. The extracted tree is then
        // snapshotted like the source.
        QCOMPARE(run("xorriso", {"-osirrox", "on", "-indev", img, "-extract", "/", xo}, &out), 0);
        const auto byXorriso = snapshot(xo);
        if (rockRidge) {
            const QStringList d = diff(want, byXorriso);
            QVERIFY2(d.isEmpty(), qPrintable(d.join('\n')));
            if (tree == "basic")
                QCOMPARE(QFileInfo(xo + "/readme.txt").lastModified().toUTC(), mtime);
        } else {
            // Without Rock Ridge the extracted names follow ISO 9660 rules rather than the source
            // names, so only what contents() derives from each snapshot is compared. The followed
            // source snapshot supplies link targets' data, since a link reads back as a plain
            // file.
            QCOMPARE(contents(byXorriso), contents(snapshot(src, true)));
        }

        // 7z reads the Joliet tree when there is one, else the plain ISO 9660 names.
        const QString sz = dir + "/7z";
        // Without Joliet it sees Rock Ridge links as links (and refuses to make them).
        const int rc7z = run("7z", {"x", "-y", "-o" + sz, img}, &out);
        // With Rock Ridge but no Joliet, 7z reads the Rock Ridge links as links. The only failure
        // accepted is its refusal to create them, and any other non-zero exit fails with 7z's
        // output.
        const bool linksSkipped = rockRidge && !joliet;
        QVERIFY2(rc7z == 0 || (linksSkipped && out.contains("Dangerous link path was ignored")), qPrintable(out));
        auto by7z = snapshot(sz);
        // Drops every name that is a link in the source from 7z's snapshot, so the refused links
        // are not compared.
        if (linksSkipped)
            for (auto it = want.begin(); it != want.end(); ++it)
                if (it.value().startsWith("-> "))
                    by7z.remove(it.key());
        // Joliet has no links: a link is a file without data there.
        QMap<QString, QByteArray> wantFiles;
        // Builds what 7z should extract. When links were refused they are left out. When Rock
        // Ridge is on, a link is expected as a file with empty data; otherwise it is expected as
        // its target's data. For example, in the basic Joliet row "data/link to readme" is
        // expected to hold "hello\n".
        for (auto it = want.begin(); it != want.end(); ++it)
            if (!linksSkipped || !it.value().startsWith("-> "))
                wantFiles.insert(it.key(),
                                 it.value().startsWith("-> ") && rockRidge ? QByteArray() : snapshot(src, true).value(it.key()));
        // Joliet keeps the basic and deep names as they are, so a full name-by-name diff is
        // possible there. The colliding and unicode names can be altered by Joliet's limits, so
        // those cases compare only contents plus the number of folders.
        if (joliet && tree != "colliding" && tree != "unicode") {
            const QStringList d = diff(wantFiles, by7z);
            QVERIFY2(d.isEmpty(), qPrintable(d.join('\n')));
            if (tree == "basic")
                QCOMPARE(QFileInfo(sz + "/readme.txt").lastModified().toUTC(), mtime);
        } else {
            QCOMPARE(contents(by7z), contents(wantFiles));
            // Keys ending in '/' are folders, so both trees must hold the same number of folders
            // even when their names differ.
            QCOMPARE(by7z.keys().filter(QRegularExpression("/$")).size(), want.keys().filter(QRegularExpression("/$")).size());
        }

        // Every name obeys the rules of its tree and none collides.
        const QString dchars = lowercase ? "A-Za-z0-9_" : "A-Z0-9_";
        // Level 3 or long names switches the check from the 8.3 or 31-character patterns to the
        // looser 128-character rule.
        const bool relaxed = longNames || level >= ilLevel3;
        // The primary view is "", which is empty but not null. Without Joliet the second entry is
        // a null QString and is skipped, so the primary tree is always checked.
        for (const QString &view : QStringList{"", joliet ? "-J" : QString()}) {
            if (view.isNull())
                continue;
            const auto listing = isoinfoList(img, view);
            int items = 0;
            // Each key is one directory of the listing; duplicates are sought per directory,
            // because equal names in different folders are allowed.
            for (auto it = listing.begin(); it != listing.end(); ++it) {
                QSet<QString> seen;
                for (const Listed &l : it.value()) {
                    ++items;
                    QString name = l.name;
                    if (!l.dir) {
                        // Every file name, and no folder name, carries ";1" exactly when the
                        // suffix option is set. After it is removed, a lone trailing dot is
                        // dropped too, so "NOEXTENS.;1" becomes "NOEXTENS".
                        QCOMPARE(name.endsWith(";1"), suffix);
                        if (suffix)
                            name.chop(2);
                        if (name.endsWith('.'))
                            name.chop(1);
                    }
                    // Comparing upper-cased names makes a name that differs only by case count as
                    // a collision, such as "Ärger.TXT" and "ärger.txt".
                    QVERIFY2(!seen.contains(name.toUpper()), qPrintable(it.key() + name));
                    seen.insert(name.toUpper());
                    QVERIFY2(!name.isEmpty(), qPrintable(it.key()));
                    if (view == "-J") {
                        // Joliet names are limited to 64 characters and must not contain * / : ; ?
                        // or a backslash.
                        QVERIFY2(name.size() <= 64, qPrintable(name));
                        QVERIFY2(!name.contains(QRegularExpression("[*/:;?\\\\]")), qPrintable(name));
                    } else if (relaxed) {
                        QVERIFY2(name.size() <= 128, qPrintable(name));
                        QVERIFY2(!name.contains(QRegularExpression("[^\\x20-\\x7e]|[;/\\\\*?]")), qPrintable(name));
                    } else {
                        // At level 1 a folder has 1 to 8 d-characters and a file has up to 8 plus
                        // an optional dot and up to 3; "EMPTY.DAT" matches. At other levels a
                        // folder may have 31 and a file 30 plus 30, capped at 31 in total on the
                        // next check.
                        const QString re = level == ilLevel1 ? (l.dir ? "^[%1]{1,8}$" : "^[%1]{0,8}(\\.[%1]{0,3})?$")
                                                             : (l.dir ? "^[%1]{1,31}$" : "^[%1]{0,30}(\\.[%1]{0,30})?$");
                        QVERIFY2(QRegularExpression(re.arg(dchars)).match(name).hasMatch(), qPrintable(it.key() + name));
                        QVERIFY2(l.dir || name.size() <= 31, qPrintable(name));
                    }
                    if (hasHidden && it.key().endsWith("/DATA/") == (view.isEmpty())
                        && name.startsWith("HIDDEN", Qt::CaseInsensitive))
                        QCOMPARE(l.flags & 1, 1);
                }
            }
            // The entries listed across all directories must equal the snapshot's entry count, so
            // every file, folder and link of the source appears exactly once in each view.
            QCOMPARE(items, want.size());
        }

        // Volume labels: d-characters in the primary descriptor, as given in Joliet.
        QCOMPARE(run("isoinfo", {"-d", "-i", img}, &out), 0);
        // The label "Readback Test" is recorded upper-cased with its space turned into an
        // underscore. "set one" becomes "SET_ONE" the same way, while the publisher keeps its '&',
        // space and '.' and is only upper-cased.
        QVERIFY2(out.contains("Volume id: READBACK_TEST"), qPrintable(out));
        for (const char *line : {"Application id: QUELLMORE", "Publisher id: PUBLISHER & CO.", "Data preparer id: PREPARER",
                                 "Volume set id: SET_ONE", "System id: LINUX", "Copyright File id: COPYING.TXT",
                                 "Abstract File id: ABSTRACT.TXT", "Bibliographic File id: BIBLIO.TXT"})
            QVERIFY2(out.contains(line), line);
        if (joliet) {
            // -p probes the image directly, and -s LABEL -o value prints just the label. With
            // Joliet that label keeps its original case and space.
            QCOMPARE(run("blkid", {"-p", "-s", "LABEL", "-o", "value", img}, &out), 0);
            QCOMPARE(out.trimmed(), QString("Readback Test"));
        }
    }

    // A second session: the items of the first stay where they are, new ones follow them.
    void laterSessionKeepsImportedItems()
    {
        const QString dir = tmp_.filePath(QString::number(++n_));
        qmtest::WriteFile(dir + "/one/a.txt", "first session\n");
        qmtest::WriteFile(dir + "/one/d/b.bin", qmtest::PatternBytes(7000, 3));
        qmtest::WriteFile(dir + "/two/c.txt", "second session\n");
        const QString img = dir + "/multi.iso";
        QString err, out;

        Project first;
        first.setProjectType(ptData);
        QVERIFY(addFolder(first, dir + "/one", "\\"));
        PrepareSettings s;
        s.options.Switches = {osJolietFileSystem, osRockRidgeFileSystem};
        QVERIFY(first.prepare(s));
        QVERIFY2(qmtest::WriteProjectImage(first, img, err), qPrintable(err));
        // A reference into first's tree, used only while first is still alive in this function.
        const Tree &t1 = first.tree();
        const NodeId a = t1.find(RootNode, "a.txt");
        const NodeId b = t1.find(t1.find(RootNode, "d"), "b.bin");

        Project second;
        second.setProjectType(ptData);
        const QDateTime when = QDateTime::currentDateTime();
        // Imports the file by the start sector and size it has in the first session, so the second
        // session's directory points at the first session's data without writing it again.
        QVERIFY(second.addImportedFile("\\", "a.txt", t1.node(a).dataLba, t1.node(a).size, when, false));
        QVERIFY(second.addImportedDir("\\", "d", when, false));
        QVERIFY(second.addImportedFile("\\d", "b.bin", t1.node(b).dataLba, t1.node(b).size, when, false));
        // CreateDir on a name that is already an imported folder is expected to succeed, and c.txt
        // then joins b.bin inside the same "d".
        QVERIFY(second.CreateDir("d", "\\"));   // an imported folder is there already
        QVERIFY(second.AddFile(dir + "/two/c.txt", "\\d", ""));
        // The second session starts 16 sectors past the end of the first, and prepare must keep
        // exactly that start, as the next check confirms.
        s.firstSector = first.endSector() + 16;
        QVERIFY2(second.prepare(s), qPrintable(second.lastError().text));
        QCOMPARE(second.firstSector(), s.firstSector);
        const QString part = dir + "/session2.iso";
        QVERIFY2(qmtest::WriteProjectImage(second, part, err), qPrintable(err));
        QFile whole(img), tail(part);
        QVERIFY(whole.open(QIODevice::ReadWrite) && tail.open(QIODevice::ReadOnly));
        // The second image is written starting at the sector it was prepared for. With a first
        // sector of 300, for example, it goes in at byte 300 × 2048 = 614400, leaving the first
        // session's bytes before it untouched.
        QVERIFY(whole.seek(qint64(s.firstSector) * 2048));
        whole.write(tail.readAll());
        whole.close();

        const QString back = dir + "/back";
        // -load sbsector makes xorriso read the tree whose volume descriptors begin at the second
        // session's start sector, so the extract shows the merged view.
        QCOMPARE(run("xorriso",
                     {"-abort_on", "NEVER", "-return_with", "WARNING", "32", "-load", "sbsector", QString::number(s.firstSector),
                      "-osirrox", "on", "-indev", img, "-extract", "/", back},
                     &out),
                 0);
        // The merged view holds both sessions: a.txt and b.bin from the first, and c.txt inside
        // the same folder d.
        QMap<QString, QByteArray> want{{"a.txt", "first session\n"},
                                       {"d/", {}},
                                       {"d/b.bin", qmtest::PatternBytes(7000, 3)},
                                       {"d/c.txt", "second session\n"}};
        const QStringList d = diff(want, snapshot(back));
        QVERIFY2(d.isEmpty(), qPrintable(d.join('\n')));
        // -T selects the session starting at that sector. -x prints the file's data to standard
        // output, checked once through Joliet and once through Rock Ridge.
        QCOMPARE(run("isoinfo", {"-T", QString::number(s.firstSector), "-J", "-i", img, "-x", "/a.txt"}, &out), 0);
        QCOMPARE(out, QString("first session\n"));
        QCOMPARE(run("isoinfo", {"-T", QString::number(s.firstSector), "-R", "-i", img, "-x", "/d/c.txt"}, &out), 0);
        QCOMPARE(out, QString("second session\n"));
    }

    // A compilation with links inside and outside it. Every reader of every tree shows each name
    // with the data the compilation showed; a link stays a link (Rock Ridge) only where it leads to
    // that data on the disc, and no path of this machine is on the disc.
    void linksShowWhatTheCompilationShowed_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("joliet");
        QTest::addColumn<bool>("rockRidge");
        QTest::newRow("Rock Ridge and Joliet") << int(ptData) << true << true;
        // Each row is a project type with the Joliet and Rock Ridge switches set to match it; only
        // the first row is a plain data project.
        QTest::newRow("Rock Ridge beside UDF") << int(ptISOUDF) << false << true;
        QTest::newRow("UDF alone") << int(ptUDFDVD) << false << false;
    }
    void linksShowWhatTheCompilationShowed()
    {
        QFETCH(int, type);
        QFETCH(bool, joliet);
        QFETCH(bool, rockRidge);
        const QString dir = tmp_.filePath(QString::number(++n_));
        const QString src = dir + "/src";
        qmtest::WriteFile(dir + "/outside/data.bin", qmtest::PatternBytes(3000, 4));
        qmtest::WriteFile(src + "/readme.txt", "inside\n");
        qmtest::WriteFile(src + "/docs/report.txt", qmtest::PatternBytes(2500, 5));
        qmtest::WriteFile(src + "/original.txt", "renamed in the compilation\n");
        const QMap<QString, QString> links{
            {"abs-link.bin", dir + "/outside/data.bin"},   // this machine's path
            {"rel-out.bin", "../outside/data.bin"},        // out of the compilation
            {"abs-in.txt", src + "/readme.txt"},           // into it, by this machine's path
            {"reenter.txt", "../src/readme.txt"},          // out and back in
            {"in-link.txt", "readme.txt"},
            {"docs/up-link.txt", "../readme.txt"},
            {"chain.txt", "in-link.txt"},          // to a link that stays one
            {"chain-out.bin", "rel-out.bin"},      // to a link written as a file
            {"to-original.txt", "original.txt"},   // its target renamed, the name taken by another
        };
        // The links are made after the target files exist, and each must be created or the row
        // fails. Map order is irrelevant to what the links point at.
        for (auto it = links.begin(); it != links.end(); ++it)
            QVERIFY(QFile::link(it.value(), src + "/" + it.key()));
        // What the compilation shows: the links' data, the item renamed and another in its place.
        QMap<QString, QByteArray> want = snapshot(src, true);
        // After the rename, renamed.txt shows the data the source's original.txt held, and
        // original.txt shows the outside file that is added under that name.
        want.insert("renamed.txt", want.take("original.txt"));
        want.insert("original.txt", qmtest::PatternBytes(3000, 4));
        // Writes the expected view as real files, folders left out, so it can be compared with the
        // 7z listing of UDF images at the end.
        const QString shown = dir + "/shown";
        for (auto it = want.begin(); it != want.end(); ++it)
            if (!it.key().endsWith('/'))
                qmtest::WriteFile(shown + "/" + it.key(), it.value());

        Project p;
        p.setProjectType(TProjectType(type));
        QVERIFY(addFolder(p, src, "\\"));
        QVERIFY(p.RenameFile("\\original.txt", "\\renamed.txt"));
        // The third argument gives the item its name in the compilation, so data.bin is added as
        // "original.txt" after the old item has left that name.
        QVERIFY(p.AddFile(dir + "/outside/data.bin", "\\", "original.txt"));
        PrepareSettings s;
        s.options.Switches = {};
        s.options.Switches.set(osJolietFileSystem, joliet);
        s.options.Switches.set(osRockRidgeFileSystem, rockRidge);
        s.isoInfo.Level = ilLevel3;
        s.udfWriter = udf::writerFactory();
        QVERIFY2(p.prepare(s), qPrintable(p.lastError().text));
        const QString img = dir + "/links.iso";
        QString err, out;
        QVERIFY2(qmtest::WriteProjectImage(p, img, err), qPrintable(err));
        // A path is recorded by its components: the test folder's own name is one of every path here.
        QVERIFY2(!qmtest::ReadFile(img).contains(QFile::encodeName(QFileInfo(tmp_.path()).fileName())),
                 "a path of this machine is on the disc");

        // What a verification reads of each tree: every name, links too, with the data's size.
        QMap<QString, qint64> files;
        // Only files and links are counted, each with the size of the data it shows; folders, the
        // keys ending in '/', are left out.
        for (auto it = want.begin(); it != want.end(); ++it)
            if (!it.key().endsWith('/'))
                files.insert(it.key(), it.value().size());
        for (const TDiscTree tree : {dtUDF, dtRockRidge, dtJoliet}) {
            if (!writesTree(type, s, tree))
                continue;
            QMap<QString, qint64> recorded;
            for (const TRecordedFile &f : recordedFiles(p.tree(), type, s, tree))
                recorded.insert(f.RecordedPath.mid(1).replace('\\', '/'), f.Size);
            QCOMPARE(recorded, files);
        }

        if (rockRidge) {
            // Rock Ridge: the links that lead to their data inside the disc, the rest as files.
            const QString xo = dir + "/xorriso";
            QCOMPARE(run("xorriso",
                         {"-abort_on", "NEVER", "-return_with", "WARNING", "32", "-osirrox", "on", "-indev", img, "-extract", "/",
                          xo},
                         &out),
                     0);
            QMap<QString, QByteArray> kept;
            const auto linksBack = snapshot(xo);
            for (auto it = linksBack.begin(); it != linksBack.end(); ++it)
                if (it.value().startsWith("-> "))
                    kept.insert(it.key(), it.value());
            // Exactly four names come back as links. abs-in and reenter, though they lead to
            // readme.txt, are expected as files. chain-out stays a link to rel-out.bin, which is
            // itself read back as a file.
            QCOMPARE(kept, (QMap<QString, QByteArray>{{"chain-out.bin", "-> rel-out.bin"},
                                                      {"chain.txt", "-> in-link.txt"},
                                                      {"docs/up-link.txt", "-> ../readme.txt"},
                                                      {"in-link.txt", "-> readme.txt"}}));
            // Reading with links followed, every name shows the data the compilation showed,
            // including both halves of the rename.
            const QStringList d = diff(want, snapshot(xo, true));
            QVERIFY2(d.isEmpty(), qPrintable(d.join('\n')));
        }
        if (joliet) {
            const QString sz = dir + "/7z";
            // -tiso forces 7z's ISO handler, which reads the Joliet names here.
            QCOMPARE(run("7z", {"x", "-y", "-tiso", "-o" + sz, img}, &out), 0);
            const QStringList d = diff(want, snapshot(sz));
            QVERIFY2(d.isEmpty(), qPrintable(d.join('\n')));
        }
        // The UDF project types are checked again through qmtest::ReadWith7z against the listing
        // of the shown folder, and no error text may come back.
        if (type != ptData) {
            QCOMPARE(qmtest::ReadWith7z(img, err), qmtest::ListFolder(shown));
            QVERIFY2(err.isEmpty(), qPrintable(err));
        }
    }

    void prepareRefuses_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<bool>("allowDeep");
        QTest::addColumn<int>("code");
        // Err::TooDeep is expected without AllowManyDirectories; with it the same deep tree
        // prepares with code 0.
        QTest::newRow("nine folder levels") << "deep" << false << Err::TooDeep;
        QTest::newRow("nine levels allowed") << "deep" << true << 0;
    }
    void prepareRefuses()
    {
        QFETCH(QString, tree);
        QFETCH(bool, allowDeep);
        QFETCH(int, code);
        const QString src = tmp_.filePath(QString::number(++n_));
        makeTree(tree, src);
        Project p;
        p.setProjectType(ptData);
        QVERIFY(addFolder(p, src, "\\"));
        PrepareSettings s;
        s.isoInfo.AllowManyDirectories = allowDeep;
        // Success is expected exactly when the expected code is zero, and lastError's code must
        // equal that code in both cases.
        QCOMPARE(p.prepare(s), code == 0);
        QCOMPARE(p.lastError().code, code);
        if (code)
            QVERIFY2(p.lastError().text.contains("\\level8\""), qPrintable(p.lastError().text));
        if (code)
            QVERIFY2(!p.lastError().text.contains("level9"), qPrintable(p.lastError().text));
    }

    void boot_data()
    {
        QTest::addColumn<int>("emulation");
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("imageBytes");
        QTest::addColumn<int>("partitions");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("media");
        // The expected media text is the string isoinfo prints. Floppy rows use exact sizes:
        // 1228800 = 1200 × 1024, 1474560 = 1440 × 1024 and 2949120 = 2880 × 1024. A size one byte
        // over, 1474561, fails with Err::BootImageSize.
        QTest::newRow("no emulation") << int(beNoEmulation) << int(bp80x86) << 6144 << 0 << 0 << "0 (No Emulation Boot)";
        QTest::newRow("1.2 MB floppy") << int(beFloppy12) << int(bp80x86) << 1228800 << 0 << 0 << "1 (1200 Floppy)";
        QTest::newRow("1.44 MB floppy PowerPC") << int(beFloppy144) << int(bpPowerPC) << 1474560 << 0 << 0 << "2 (1.44MB Floppy)";
        QTest::newRow("2.88 MB floppy Mac") << int(beFloppy288) << int(bpMac) << 2949120 << 0 << 0 << "3 (2.88MB Floppy)";
        QTest::newRow("hard disk") << int(beHardDisk) << int(bp80x86) << 65536 << 1 << 0 << "4 (Hard Disk Emulation)";
        QTest::newRow("floppy of wrong size") << int(beFloppy144) << int(bp80x86) << 1474561 << 0 << Err::BootImageSize << "";
        QTest::newRow("hard disk, two partitions") << int(beHardDisk) << int(bp80x86) << 65536 << 2 << Err::BootImageSize << "";
        QTest::newRow("hard disk without MBR") << int(beHardDisk) << int(bp80x86) << 65536 << 0 << Err::BootImageSize << "";
        QTest::newRow("no boot image") << int(beNoEmulation) << int(bp80x86) << -1 << 0 << Err::BootImageMissing << "";
        QTest::newRow("unknown platform") << int(beNoEmulation) << 7 << 2048 << 0 << Err::BootSettings << "";
    }
    void boot()
    {
        QFETCH(int, emulation);
        QFETCH(int, platform);
        QFETCH(int, imageBytes);
        QFETCH(int, partitions);
        QFETCH(int, code);
        QFETCH(QString, media);
        const QString dir = tmp_.filePath(QString::number(++n_));
        // std::max turns -1 into an empty array. For that row no file is written at all, so
        // BootImage is an empty path.
        QByteArray bootImage = qmtest::PatternBytes(std::max(imageBytes, 0), 7);
        if (emulation == beHardDisk) {
            // For hard disk emulation the image gets the 0x55 0xAA signature at offsets 510 and
            // 511. Each of the four partition entries starts at 446 + 16 × i, and its byte 4, the
            // type, is set only for the first "partitions" entries.
            bootImage[510] = char(0x55);
            bootImage[511] = char(0xAA);
            for (int i = 0; i < 4; ++i)
                bootImage[446 + 16 * i + 4] = char(i < partitions ? 0x06 : 0);
            // Clearing byte 510 removes the signature, which gives the row for a hard disk without
            // an MBR.
            if (partitions == 0)
                bootImage[510] = 0;
        }
        const QString bootPath = dir + "/boot.img";
        if (imageBytes >= 0)
            qmtest::WriteFile(bootPath, bootImage);
        qmtest::WriteFile(dir + "/src/file.txt", "payload\n");
        Project p;
        p.setProjectType(ptData);
        QVERIFY(addFolder(p, dir + "/src", "\\"));
        PrepareSettings s;
        s.options.Switches = {osBootable, osJolietFileSystem};
        s.options.BootImage = imageBytes >= 0 ? bootPath : QString();
        s.bootInfo.Emulation = emulation;
        s.bootInfo.PlatformID = platform;
        s.bootInfo.DeveloperID = "Quellmore Boot Loader";
        // 1984 is 0x7C0, which isoinfo reports as "Load segment 7C0".
        s.bootInfo.LoadSegment = 1984;
        s.bootInfo.SectorCount = 4;
        QCOMPARE(p.prepare(s), code == 0);
        QCOMPARE(p.lastError().code, code);
        if (code)
            return;
        const QString img = dir + "/boot.iso";
        QString err, out;
        QVERIFY2(qmtest::WriteProjectImage(p, img, err), qPrintable(err));
        QCOMPARE(run("isoinfo", {"-d", "-i", img}, &out), 0);
        QVERIFY2(out.contains("Arch " + QString::number(platform)), qPrintable(out));
        QVERIFY(out.contains("ID 'Quellmore Boot Loader'"));
        QVERIFY(out.contains("Bootid 88 (bootable)"));
        QVERIFY2(out.contains("Boot media " + media), qPrintable(out));
        QVERIFY(out.contains("Load segment 7C0"));
        QVERIFY(out.contains("Nsect 4"));
        // For hard disk emulation isoinfo reports system type 6, the same partition type written
        // into the first entry; for the other modes it reports 0.
        QVERIFY(out.contains(QString("Sys type %1").arg(emulation == beHardDisk ? 6 : 0)));
        const auto m = QRegularExpression("Bootoff ([0-9A-F]+)").match(out);
        QVERIFY(m.hasMatch());
        QFile f(img);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Bootoff is the boot image's start sector in hex, so sector × 2048 is its byte offset.
        // The bytes there must equal the boot image, for example 3 sectors' worth for the
        // 6144-byte no-emulation image.
        QVERIFY(f.seek(m.captured(1).toLongLong(nullptr, 16) * 2048));
        QCOMPARE(f.read(bootImage.size()), bootImage);
        // xorriso checks the validation entry's checksum and reads the same boot image (it warns
        // that the image is in no directory, which is how it is meant).
        QCOMPARE(run("xorriso",
                     {"-abort_on", "NEVER", "-return_with", "SORRY", "32", "-indev", img, "-report_el_torito", "plain"}, &out),
                 0);
        QVERIFY2(QRegularExpression("El Torito boot img : +1 +[A-Za-z]+ +y ").match(out).hasMatch(), qPrintable(out));
    }
};

// Runs the tests with a QCoreApplication, which needs no GUI.
QTEST_GUILESS_MAIN(TstImageReadback)
#include "tst_image_readback.moc"
