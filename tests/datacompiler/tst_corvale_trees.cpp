// What each tree of a disc burned by the corvale program shows, read back with independent readers:
// the names the ISO 9660 and Joliet trees give the items, each change of a name in the tree readers
// take their names from logged as that tree shows it; the links of the compilation, with the data
// they showed in every tree. The job verifies the disc by the names and data of every tree.
#include "CorvaleChild.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"
#include "tests/support/UdfReaders.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using qmtest::WriteFile;

// The paths isoinfo lists in a tree of `image` (`view`: "" the plain ISO 9660 names, "-J" Joliet,
// "-R" Rock Ridge), as a reader shows them: without the ";1" version and a final point.
QStringList IsoinfoPaths(const QString &image, const QString &view)
{
    QStringList args{"-f", "-i", image};
    if (!view.isEmpty())
        args.prepend(view);
    QStringList paths;
    for (QString line : qmtest::RunProcess(qmtest::ToolPath("isoinfo"), args).output.split('\n', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.endsWith(";1"))
            line.chop(2);
        if (line.endsWith('.'))
            line.chop(1);
        paths << line;
    }
    paths.sort();
    return paths;
}

// What the compilation of `root` shows: every file below it by its path, links to files and
// folders followed, with its contents (`prefix`: the path of `root` within).
QMap<QString, QByteArray> Shown(const QString &root, const QString &prefix = {})
{
    QMap<QString, QByteArray> out;
    for (const QFileInfo &fi : QDir(root).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (fi.isDir())
            out.insert(Shown(fi.filePath(), prefix + fi.fileName() + "/"));
        else
            out.insert(prefix + fi.fileName(), qmtest::ReadFile(fi.filePath()));
    }
    return out;
}

// The files below `root` as Shown() gives them, and the links among them with their text.
QMap<QString, QByteArray> LinksBelow(const QString &root)
{
    QMap<QString, QByteArray> out;
    const QMap<QString, QByteArray> items = qmtest::TreeContents(root);
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it.value().startsWith("-> "))
            out.insert(it.key(), it.value());
    return out;
}

// The log's lines about names, without their time.
QStringList NameLines(const QString &log)
{
    static const QRegularExpression line("^\\[[^]]+\\] ((Name changed on the disc|Folder name cut).*)$",
                                         QRegularExpression::MultilineOption);
    QStringList lines;
    for (auto it = line.globalMatch(log); it.hasNext();)
        lines << it.next().captured(1);
    return lines;
}

}   // namespace

class TestCorvaleTrees : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namesAsTheTreesShowThem_data();
    void namesAsTheTreesShowThem();
    void linksShowWhatTheCompilationShowed_data();
    void linksShowWhatTheCompilationShowed();

private:
    // Burns the items of the folder `source` with verification, ISO options `fileSystem` (0 none,
    // 1 Joliet, 2 Rock Ridge) and `level` (0-2), as compilation `type`; the written image.
    QString Burn(const QString &type, const QString &source, int fileSystem, int level, corvaletest::ChildRun &run);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCorvaleTrees::init() { m_dir = std::make_unique<QTemporaryDir>(); }

QString TestCorvaleTrees::Burn(const QString &type, const QString &source, int fileSystem, int level, corvaletest::ChildRun &run)
{
    tessamond::devices::emu::Description drives;
    drives.drives << qmtest::MakeDrive('D', mtcDVD_PLUS_R);
    const QString description = m_dir->filePath("drives.json");
    qmtest::UseDrives(description, drives);
    run = corvaletest::RunCorvale(m_dir->path(), description, {type, source + "/*", "D", "-B", "TREES", "-X"},
                                  {[&](IniFile &ini) {
                                      ini.WriteBool("Quellmore", "Verify", true);
                                      ini.WriteBool("Quellmore", "AutoISO", false);
                                      ini.WriteInteger("Quellmore", "ISOFileSystem", fileSystem);
                                      ini.WriteInteger("Quellmore", "FileLength", level);
                                  }});
    const QStringList tracks = qmtest::TrackFiles(description, 'D');
    return run.ended && run.exitCode == 0 && tracks.size() == 1 ? tracks.first() : QString();
}

// The names of a folder as the tree that readers take them from shows them, and the log's line for
// each name that tree changes: case twins in Joliet, a final point, extensions past three
// characters on 8.3 names, names that clash once cut, names past a tree's length.
void TestCorvaleTrees::namesAsTheTreesShowThem_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("fileSystem");   // ISOFileSystem: 0 none, 1 Joliet, 2 Rock Ridge
    QTest::addColumn<int>("level");        // FileLength: 0-2 for ISO levels 1-3
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("view");         // the tree read back: "" ISO 9660, "-J" Joliet, "-R" Rock Ridge
    QTest::addColumn<QStringList>("onDisc");   // its paths, sorted
    QTest::addColumn<QStringList>("lines");    // the log's lines about names, in the walk's order
    const QString changed = "Name changed on the disc: ";
    // Joliet compares names without regard to case: the later twin is numbered. A file's final
    // point is no part of a Joliet name.
    QTest::newRow("Joliet: case twins and a final point")
        << "ISO" << 1 << 1 << QStringList{"INDEX.html", "NOEXT.",    "Same.txt",   "index.html", "same.TXT",
                                          "xt_MARK.h",  "xt_mark.h", "Docs/a.txt", "docs/b.txt"}
        << "-J" << QStringList{"/Docs",         "/Docs/a.txt",   "/INDEX.html", "/NOEXT",     "/Same.txt",   "/docs~1",
                               "/docs~1/b.txt", "/index~1.html", "/same~1.TXT", "/xt_MARK.h", "/xt_mark~1.h"}
        << QStringList{changed + "/NOEXT. -> NOEXT (Joliet)", changed + "/docs -> docs~1 (Joliet)",
                       changed + "/index.html -> index~1.html (Joliet)", changed + "/same.TXT -> same~1.TXT (Joliet)",
                       changed + "/xt_mark.h -> xt_mark~1.h (Joliet)"};
    // Beside UDF the items keep names past Joliet's 64 characters; Joliet cuts them.
    const QString longName = QString(70, 'n') + ".txt";
    QTest::newRow("Joliet beside UDF: a name past 64 characters")
        << "DATA" << 1 << 1 << QStringList{longName, "short.txt"} << "-J"
        << QStringList{"/" + QString(60, 'n') + ".txt", "/short.txt"}
        << QStringList{changed + "/" + longName + " -> " + QString(60, 'n') + ".txt (Joliet)"};
    // 8.3 names keep three characters of a longer extension; two names alike once cut are
    // numbered. The short-name conversion (upper case, "_") is expected and not logged.
    QTest::newRow("ISO level 1: extensions cut to three")
        << "ISO" << 0 << 0 << QStringList{"02 Tone E.flac", "02 Tone E.flat", "NOEXT.", "notes.txt"} << ""
        << QStringList{"/02_TONE.FLA", "/02_TON_1.FLA", "/NOEXT", "/NOTES.TXT"}
        << QStringList{changed + "/02 Tone E.flac -> 02_TONE.FLA", changed + "/02 Tone E.flat -> 02_TON_1.FLA",
                       changed + "/NOEXT. -> NOEXT"};
    // Level 2 keeps long extensions; characters beyond A-Z 0-9 _ become "_", a 31-character name
    // without extension loses its last.
    QTest::newRow("ISO level 2: the only tree's names")
        << "ISO" << 0 << 1 << QStringList{"Photo (1).jpeg", "abcdefghijklmnopqrstuvwxyz01234", "song.flac"} << ""
        << QStringList{"/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "/PHOTO__1_.JPEG", "/SONG.FLAC"}
        << QStringList{changed + "/Photo (1).jpeg -> PHOTO__1_.JPEG",
                       changed + "/abcdefghijklmnopqrstuvwxyz01234 -> ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"};
    // Level 3 upper-cases (not logged) and numbers case twins with "~".
    QTest::newRow("ISO level 3: case twins")
        << "ISO" << 0 << 2 << QStringList{"Same.txt", "my.file.txt", "same.TXT"} << ""
        << QStringList{"/MY_FILE.TXT", "/SAME.TXT", "/SAME~1.TXT"}
        << QStringList{changed + "/my.file.txt -> MY_FILE.TXT", changed + "/same.TXT -> SAME~1.TXT"};
    // Rock Ridge shows the names the preparation gives; its plain ISO 9660 tree is not logged.
    QTest::newRow("Rock Ridge: the preparation's names")
        << "ISO" << 2 << 1 << QStringList{"Photo (1).jpeg", "Same.txt", "same.TXT"} << "-R"
        << QStringList{"/PHOTO_(1).JPEG", "/SAME.TXT", "/SAME2.TXT"} << QStringList{changed + "/same.TXT -> SAME2.TXT"};
}

void TestCorvaleTrees::namesAsTheTreesShowThem()
{
    QFETCH(QString, type);
    QFETCH(int, fileSystem);
    QFETCH(int, level);
    QFETCH(QStringList, files);
    QFETCH(QString, view);
    QM_REQUIRE_TOOLS("isoinfo");
    const QString source = m_dir->filePath("names");
    for (int i = 0; i < files.size(); ++i)
        WriteFile(source + "/" + files[i], QByteArray::number(i));
    corvaletest::ChildRun run;
    const QString image = Burn(type, source, fileSystem, level, run);
    QVERIFY2(!image.isEmpty(), qPrintable(run.output + run.log));
    QVERIFY2(run.log.contains(QStringLiteral("] Verify process completed successfully (%1 files checked)").arg(files.size())),
             qPrintable(run.log));
    QTEST(IsoinfoPaths(image, view), "onDisc");
    QTEST(NameLines(run.log), "lines");
}

// Links inside and outside the compilation (links to folders among them), burned with
// verification: each tree shows every name with the data the compilation
// showed, the verification reads the links' data too, and the links that stay links (Rock Ridge)
// are those that lead to their data on the disc.
void TestCorvaleTrees::linksShowWhatTheCompilationShowed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("kept");   // the links of the Rock Ridge tree
    const QStringList inside{"chain.txt", "dirlink/up-link.txt", "docs/up-link.txt", "in-link.txt", "via-dir.txt"};
    QTest::newRow("Rock Ridge") << "ISO" << 2 << 2 << inside;
    QTest::newRow("Rock Ridge beside UDF") << "DATA" << 2 << 2 << inside;
    // Short names upper-case the items: no link finds its target by its text, all become files.
    QTest::newRow("Rock Ridge with short names") << "ISO" << 2 << 1 << QStringList{};
    QTest::newRow("UDF") << "UDF" << 0 << 2 << QStringList{};
}

void TestCorvaleTrees::linksShowWhatTheCompilationShowed()
{
    QFETCH(QString, type);
    QFETCH(int, fileSystem);
    QFETCH(int, level);
    QFETCH(QStringList, kept);
    QM_REQUIRE_TOOLS("xorriso", "7z");
    const QString src = m_dir->filePath("comp");
    WriteFile(m_dir->filePath("outside/data.bin"), qmtest::PatternBytes(4000, 1));
    WriteFile(src + "/readme.txt", "inside\n");
    WriteFile(src + "/docs/report.txt", qmtest::PatternBytes(3000, 2));
    const QList<std::pair<QString, QString>> links{
        {"abs-link.bin", m_dir->filePath("outside/data.bin")},
        {"rel-out.bin", "../outside/data.bin"},
        {"reenter.txt", "../comp/readme.txt"},
        {"in-link.txt", "readme.txt"},
        {"chain.txt", "in-link.txt"},
        {"docs/up-link.txt", "../readme.txt"},
        {"dirlink", "docs"},                     // a folder: the compilation holds what is in it
        {"via-dir.txt", "dirlink/report.txt"},   // through the link to a folder
        {"outfolder", "../outside"},             // a folder outside
    };
    for (const auto &[name, target] : links)
        QVERIFY(QFile::link(target, src + "/" + name));
    const QMap<QString, QByteArray> shown = Shown(src);
    const QString expected = m_dir->filePath("shown");
    for (auto it = shown.begin(); it != shown.end(); ++it)
        WriteFile(expected + "/" + it.key(), it.value());

    corvaletest::ChildRun run;
    const QString image = Burn(type, src, fileSystem, level, run);
    QVERIFY2(!image.isEmpty(), qPrintable(run.output + run.log));
    QVERIFY2(run.log.contains(QStringLiteral("] Verify process completed successfully (%1 files checked)").arg(shown.size())),
             qPrintable(run.log));
    QVERIFY2(!qmtest::ReadFile(image).contains(QFile::encodeName(QFileInfo(m_dir->path()).fileName())),
             "a path of this machine is on the disc");
    QString error;
    if (fileSystem == 2) {
        const QString rr = m_dir->filePath("rr");
        QVERIFY2(qmtest::ExtractImage(image, rr, qmtest::ImageReader::Xorriso, error), qPrintable(error));
        QCOMPARE(LinksBelow(rr).keys(), kept);
        if (level == 2)
            QCOMPARE(Shown(rr), shown);
    }
    if (type != "ISO") {
        QCOMPARE(qmtest::ReadWith7z(image, error), qmtest::ListFolder(expected));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestCorvaleTrees)
#include "tst_corvale_trees.moc"
