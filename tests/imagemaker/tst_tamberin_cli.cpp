// The program itself, unattended: `tamberin TYPE PATH DEST -X` as a child process makes an image
// of a tree with non-ASCII, long and deep names, empty files and (UDF and ISO+UDF) a sparse file
// over 4 GiB; independent readers read every image back. Unattended runs that cannot make their
// image end red with a non-zero exit status, among them those whose image path is no file to
// replace (a FIFO, a device, a link another user planted in a shared folder).
#include "common/IniFile.h"
#include "tests/support/Files.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/Tools.h"
#include "tests/support/Unreadable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <sys/stat.h>

#include <unistd.h>

#include <functional>

namespace {

constexpr int kRunLimitMs = 600000;
constexpr qint64 kBigSize = (qint64(4) << 30) + 12345;   // over 4 GiB

void Write(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first. A failed open or a short write ends the whole test program
    // through qFatal, since every later check depends on the tree being complete.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Gives an empty string when the file cannot be opened, so a child that wrote no log yields ""
// rather than an error here.
QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// code holds the exit code of a normal exit. It stays -1 when the process did not start, crashed
// or timed out. output holds standard output and standard error together.
struct Result {
    int code = -1;
    QString output;
};

// `limitMs`: how long the program may run before it counts as hanging and is killed.
Result Run(const QString &program, const QStringList &args,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), const QString &workingDirectory = {},
           int limitMs = kRunLimitMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Merging the channels puts standard error into output, where the tests look for the reasons
    // the program prints.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(workingDirectory);
    p.start(program, args);
    Result r;
    if (!p.waitForStarted())
        return r;
    // On timeout the child is killed and reaped, and output becomes "timed out" so the failure
    // message says why code stayed -1.
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
        r.output = "timed out";
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    // After a crash exitCode carries no meaning, so a crash is reported as -1 like a timeout.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// addData streams the file through the hash, so the sparse file over 4 GiB is read in pieces and
// not held in memory. An unopenable file gives an empty string, which matches no real digest.
QString Md5(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// "D /path" and "F /path size md5" of every item below root, sorted; `skip` leaves out paths
// that start with it.
QStringList Listing(const QString &root, const QString &skip = {})
{
    QStringList out;
    // Hidden and System are included so dot-files and special entries in an extracted tree are
    // listed too.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // rel keeps the leading slash. For root "/t/tree" and p "/t/tree/readme.txt" it gives
        // "/readme.txt", listed as "F /readme.txt 12 <md5>".
        const QString rel = p.mid(root.size());
        // This is a prefix match: skip "/huge" drops the folder "/huge" and "/huge/big.bin" alike.
        if (!skip.isEmpty() && rel.startsWith(skip))
            continue;
        if (it.fileInfo().isDir())
            out << "D " + rel;
        else
            out << QString("F %1 %2 %3").arg(rel).arg(it.fileInfo().size()).arg(Md5(p));
    }
    // Iteration order depends on the file system, so the list is sorted before it is compared with
    // another reader's listing.
    out.sort();
    return out;
}

// Searches PATH and gives an empty string for a tool that is not installed.
QString Tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

}   // namespace

class TestTamberinCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void makesAndReadsBack_data();
    void makesAndReadsBack();
    void unattendedRefusals_data();
    void unattendedRefusals();
    void misplacedSwitchesEndAtOnce_data();
    void misplacedSwitchesEndAtOnce();
    void madeAgainIntoItsOwnFolder();
    void imagePathNamingASourceIsRefused_data();
    void imagePathNamingASourceIsRefused();
    void imagePathThatIsNoFile_data();
    void imagePathThatIsNoFile();

private:
    // Everything one child run leaves behind: its exit and output, the log.txt it wrote, and the
    // settings folder it used.
    struct Child {
        Result run;
        QString log;
        // The child's settings folder below APPDATA, ending in "/"; quellmore.ini and log.txt sit
        // here.
        QString settingsFolder;
        QMap<QString, QByteArray> appDataBefore;   // the child's APPDATA folder as it started
    };
    // `drives`: a drive description for the engine (QUELLMORE_EMULATED_DRIVES), none when empty.
    // `asUser`: without root's access to every file, so that mode bits hold (tests/support/Unreadable.h).
    // `workingDirectory`: the child's working folder (the test's own when empty).
    Child RunTamberin(const QStringList &args, const std::function<void(IniFile &)> &settings, const QString &drives = {},
                      bool asUser = false, const QString &workingDirectory = {}, int limitMs = kRunLimitMs);
    QString AppData() const { return m_dir->filePath("appdata"); }
    QString TreeRoot() const { return m_dir->filePath("tree"); }

    // Replaced in init before every test run, so each data row gets a fresh tree and APPDATA. The
    // old QTemporaryDir deletes its folder when it is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Set once in initTestCase and used by every RunTamberin call.
    QString m_program;
};

// QM_BIN_DIR is joined to "/tamberin" by string-literal concatenation at compile time.
void TestTamberinCli::initTestCase() { m_program = QStringLiteral(QM_BIN_DIR "/tamberin"); }

void TestTamberinCli::init()
{
    // QtTest calls init before each test function and each of its data rows, so nothing one row
    // writes reaches the next.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString t = TreeRoot();
    Write(t + "/readme.txt", "hello image\n");
    // Two empty files, here and at the bottom of the deep folder, check zero-length entries.
    Write(t + "/empty.dat", {});
    Write(t + "/Grüße aus Köln/Übersicht ñ.txt", "umlauts\n");
    Write(t + "/日本語/ファイル.txt", QByteArray(3000, 'j'));
    // The stem is cut at 60 characters before ".txt" is added.
    const QString longName = QString("a_rather_long_file_name_that_goes_on_and_on_for_sixty_chars").left(60) + ".txt";
    Write(t + "/" + longName, "long\n");
    // deep ends in tree/level1/…/level10, ten folders below the tree.
    QString deep = t;
    for (int i = 1; i <= 10; ++i)
        deep += QString("/level%1").arg(i);
    Write(deep + "/bottom.bin", QByteArray(5000, 'd'));
    Write(deep + "/empty.txt", {});
    // 300000 bytes computed from their own index, so a shifted, truncated or misplaced copy
    // changes the MD5 that Listing records.
    QByteArray pattern(300000, Qt::Uninitialized);
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = char((quint32(i) * 7919u) >> 3);
    Write(t + "/data/pattern.bin", pattern);
}

TestTamberinCli::Child TestTamberinCli::RunTamberin(const QStringList &args, const std::function<void(IniFile &)> &settings,
                                                    const QString &drives, bool asUser, const QString &workingDirectory,
                                                    int limitMs)
{
    Child c;
    const QString appData = AppData();
    // The child reads quellmore.ini from APPDATA/Quellmore/Quellmore, and APPDATA is pointed at
    // the test folder below.
    c.settingsFolder = appData + "/Quellmore/Quellmore/";
    QDir().mkpath(c.settingsFolder);
    // The previous log.txt is removed, so c.log holds only what this run wrote, or "" if it wrote
    // none.
    QFile::remove(c.settingsFolder + "log.txt");
    {
        // The IniFile lives in its own block and is written by UpdateFile before the child starts.
        // A failed write is fatal because the child would run with other settings.
        IniFile ini(c.settingsFolder + "quellmore.ini");
        ini.WriteBool("Quellmore", "Sleep", false);
        ini.WriteBool("Quellmore", "SaveLog", false);   // -X saves it all the same
        // The readers below expect the volume label QMIMAGE from this pattern.
        ini.WriteString("Quellmore", "ISODiscLabel", "QMIMAGE%disc%");
        // The caller's settings come after these defaults, so they can override any of them.
        if (settings)
            settings(ini);
        if (!ini.UpdateFile())
            qFatal("cannot write the settings of the child");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", appData);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Removing the session bus address keeps the child away from the session bus of whoever runs
    // the tests.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    // An inherited drive description is dropped, so only the one passed in reaches the engine.
    env.remove("QUELLMORE_EMULATED_DRIVES");
    if (!drives.isEmpty())
        env.insert("QUELLMORE_EMULATED_DRIVES", drives);
    // With asUser the command is wrapped so that it runs without root's access override; otherwise
    // the program runs directly.
    const qmtest::Command command = asUser ? qmtest::WithoutAccessOverride(m_program, args) : qmtest::Command{m_program, args};
    // The snapshot is taken after quellmore.ini is written, so a later comparison shows only what
    // the child itself changed.
    c.appDataBefore = qmtest::TreeContents(appData);
    c.run = Run(command.program, command.args, env, workingDirectory, limitMs);
    c.log = ReadText(c.settingsFolder + "log.txt");
    return c;
}

void TestTamberinCli::makesAndReadsBack_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("isoFileSystem");   // -1: automatic ISO settings; else level 3 with 0 none, 1 Joliet, 2 Rock Ridge
    QTest::addColumn<bool>("big");
    QTest::addColumn<QString>("fsText");
    QTest::addColumn<QString>("boot");   // "": no boot entry; else the El Torito entry expected
    // UDF takes the file over 4 GiB and keeps the automatic ISO settings.
    QTest::newRow("UDF") << "UDF" << -1 << true << "UDF 2.01"
                         << "";
    QTest::newRow("ISO with Joliet") << "ISO" << 1 << false << "ISO Level 3 + Joliet"
                                     << "";
    QTest::newRow("ISO with Rock Ridge") << "ISO" << 2 << false << "ISO Level 3"
                                         << "";
    // A file of 4 GiB and more needs ISO level 3 on the ISO side of the bridge.
    QTest::newRow("ISO+UDF") << "DATA" << 0 << true << "ISO Level 3 + UDF 2.01"
                             << "";
    // BOOT rows add an El Torito entry from the floppy image. The expected header still names UDF,
    // yet the check below finds no UDF descriptor in the image.
    QTest::newRow("boot, automatic entry") << "BOOT" << 2 << false << "ISO Level 3 + UDF 2.01"
                                           << "auto";
    QTest::newRow("boot, manual entry") << "BOOT" << 2 << false << "ISO Level 3 + UDF 2.01"
                                        << "manual";
}

void TestTamberinCli::makesAndReadsBack()
{
    QFETCH(QString, type);
    QFETCH(int, isoFileSystem);
    QFETCH(bool, big);
    QFETCH(QString, fsText);
    QFETCH(QString, boot);
    // DATA is the ISO+UDF bridge, so both it and UDF are read back through UDF readers.
    const bool udf = type == "UDF" || type == "DATA";
    QM_REQUIRE_TOOLS("xorriso", "isoinfo", "7z", "udfinfo");
    if (big) {
        QFile f(TreeRoot() + "/huge/big.bin");
        QDir().mkpath(TreeRoot() + "/huge");
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("start of the big file") > 0);
        // Only the first bytes and the last five are written. Seeking to kBigSize - 5 and writing
        // "end!\n" makes the size exactly kBigSize, leaving a hole in between.
        QVERIFY(f.seek(kBigSize - 5));
        QVERIFY(f.write("end!\n") == 5);
    }
    const QString bootImage = m_dir->filePath("floppy.img");
    if (!boot.isEmpty()) {
        // 1474560 zero bytes with a marker in the first 11 and the 0x55 0xAA boot-sector signature
        // at offsets 510 and 511. The whole file is later compared byte for byte with the copy
        // inside the image.
        QByteArray floppy(1474560, '\0');
        floppy.replace(0, 11, "QMBOOTSECT ");
        floppy[510] = char(0x55);
        floppy[511] = char(0xAA);
        Write(bootImage, floppy);
    }
    const QString image = m_dir->filePath("out/made.iso");
    QDir().mkpath(m_dir->filePath("out"));
    // TreeRoot() with a trailing "/" names the folder itself, so every reader finds a top folder
    // "tree".
    const TestTamberinCli::Child child = RunTamberin({type, TreeRoot() + "/", image, "-X"}, [&](IniFile &ini) {
        // At -1 AutoISO keeps its default. Any other value turns it off and sets the ISO extension
        // with FileLength 2, which the header then reports as "ISO Level 3".
        if (isoFileSystem >= 0) {
            ini.WriteBool("Quellmore", "AutoISO", false);
            ini.WriteInteger("Quellmore", "ISOFileSystem", isoFileSystem);
            ini.WriteInteger("Quellmore", "FileLength", 2);
        }
        if (!boot.isEmpty())
            ini.WriteString("Quellmore", "BootImage", bootImage);
        if (boot == "manual") {
            ini.WriteBool("Quellmore", "AutoBoot", false);
            ini.WriteInteger("Quellmore", "Emulation", 0);
            // Segment 1984 is 0x7C0 in decimal. It and the 4 sectors are read back below from
            // xorriso's report of the entry.
            ini.WriteString("Quellmore", "Sectors", "4");
            ini.WriteString("Quellmore", "Segment", "1984");
            ini.WriteString("Quellmore", "Bootmessage", "Custom Loader");
        }
    });
    // On failure the message shows the child's output followed by its log.
    QVERIFY2(child.run.code == 0, qPrintable(child.run.output + child.log));

    // The log: the header and the make's lines in their order.
    const QStringList lines = child.log.split('\n');
    QVERIFY2(lines.size() > 12, qPrintable(child.log));
    QCOMPARE(lines[0], QString("Tamberin - Quellmore"));
    QCOMPARE(lines[1], image);
    QCOMPARE(lines[2], fsText);
    QCOMPARE(lines[3], QString());
    qsizetype at = 4;
    // Each phrase is searched from the end of the previous match, so the phrases must appear in
    // this order. " files (" is the count line between preparing and building.
    for (const QString &expected :
         {QString("] Applying settings"), QString("] Checking files"), QString("] Preparing compilation"), QString(" files ("),
          QString("] Build process started"), QString("] Build process completed successfully")}) {
        const qsizetype found = child.log.indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + "\n" + child.log));
        at = found + expected.size();
    }
    // The size is rounded to whole MiB and formatted by the current locale. For example, 3.6 MiB
    // gives "4", and a bridge image of about 4096 MiB prints with the locale's group separator.
    const QString size = QLocale().toString(std::llround(QFileInfo(image).size() / 1048576.0));
    QVERIFY2(child.log.contains("\n\nImage file size: " + size + " MB\nTotal time: 00:"), qPrintable(child.log));
    QVERIFY(!child.log.contains("Closing track"));

    // The tree the readers must give: the folder itself, added by its path with a trailing "/".
    const QString top = "/tree";
    QStringList want;
    // "F /x …" becomes "F /tree/x …": left(2) keeps the kind letter and its space, and mid(2)
    // keeps the rest.
    for (const QString &l : Listing(TreeRoot(), big ? "/huge" : QString()))
        want << l.left(2) + top + l.mid(2);
    // Listing leaves out its root, so the top folder, and /huge when it was skipped, are added by
    // hand.
    want << "D " + top;
    if (big)
        want << "D " + top + "/huge";
    want.sort();
    // Only the libudfread lister below is compared against bigLine. want lacks it, and 7z is told
    // to leave the file in the image.
    const QString bigLine = QString("F %1/huge/big.bin %2 %3").arg(top).arg(kBigSize).arg(Md5(TreeRoot() + "/huge/big.bin"));

    if (udf) {
#ifdef UDF_LISTING_PATH
        // libudfread: every file with its size and contents, the big one included.
        const Result lister = Run(QStringLiteral(UDF_LISTING_PATH), {image});
        QVERIFY2(lister.code == 0, qPrintable(lister.output));
        QStringList got = lister.output.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!got.isEmpty() && got.first().startsWith("V "));
        // The lister's first line carries the volume label; the rest must equal want, plus bigLine
        // when the big file is present.
        QCOMPARE(got.takeFirst(), QString("V QMIMAGE"));
        got.sort();
        QStringList all = want;
        if (big) {
            all << bigLine;
            all.sort();
        }
        QCOMPARE(got, all);
#endif
        // 7z, the big file left in the image.
        const QString x = m_dir->filePath("x7z");
        // -xr!big.bin keeps the file over 4 GiB out of the extraction, so the extracted tree
        // matches want, which lacks it.
        const Result seven = Run(Tool("7z"), {"x", "-y", "-tudf", "-o" + x, "-xr!big.bin", image});
        QVERIFY2(seven.code == 0, qPrintable(seven.output));
        QCOMPARE(Listing(x), want);
        const Result info = Run(Tool("udfinfo"), {image});
        QVERIFY2(info.output.contains("label=QMIMAGE\n"), qPrintable(info.output));
    }
    // Every image with an ISO 9660 side: plain ISO, BOOT and the DATA bridge.
    if (!udf || type == "DATA") {
        const Result d = Run(Tool("isoinfo"), {"-d", "-i", image});
        QVERIFY2(d.output.contains("Volume id: QMIMAGE\n"), qPrintable(d.output));
    }
    if (type == "ISO" && isoFileSystem == 1) {
        // Joliet names through 7z, which reads the Joliet tree.
        const QString x = m_dir->filePath("xjoliet");
        const Result seven = Run(Tool("7z"), {"x", "-y", "-tiso", "-o" + x, image});
        QVERIFY2(seven.code == 0, qPrintable(seven.output));
        QCOMPARE(Listing(x), want);
        // isoinfo walks the same Joliet tree: one entry per folder and file.
        const Result j = Run(Tool("isoinfo"), {"-J", "-f", "-i", image});
        // Only the number of lines is compared with want's size, not the names.
        QCOMPARE(j.output.split('\n', Qt::SkipEmptyParts).size(), want.size());
    }
    if (isoFileSystem == 2) {
        // Rock Ridge names through xorriso.
        const QString x = m_dir->filePath("xrr");
        QDir().mkpath(x);
        // "-osirrox on" allows extraction. Copying /tree into x/tree gives Listing(x) the same
        // /tree prefix as want.
        const Result xo = Run(Tool("xorriso"), {"-osirrox", "on", "-indev", image, "-extract", "/tree", x + "/tree"});
        QVERIFY2(xo.code == 0, qPrintable(xo.output));
        QCOMPARE(Listing(x), want);
    }
    if (type == "DATA") {
        // The ISO 9660 side of the bridge holds every file too: their sizes as isoinfo lists them.
        const Result l = Run(Tool("isoinfo"), {"-l", "-i", image});
        QVERIFY2(l.code == 0, qPrintable(l.output));
        QMap<qint64, int> listed, expected;
        // Matches rows of regular files, those whose mode starts with '-', and captures the size
        // that follows the next four fields.
        const QRegularExpression row("^-[-rwx]{9}\\s+\\S+\\s+\\S+\\s+\\S+\\s+(\\d+)\\s", QRegularExpression::MultilineOption);
        // Sizes are counted as a multiset. The two empty files make expected[0] = 2, and listed
        // must hold at least two zero-size rows.
        for (auto m = row.globalMatch(l.output); m.hasNext();)
            ++listed[m.next().captured(1).toLongLong()];
        for (const QString &w : want)
            if (w.startsWith("F "))
                ++expected[w.section(' ', -2, -2).toLongLong()];
        // Each size in want must occur at least as often in the listing. Extra rows, the big
        // file's among them, do not fail the test.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(listed.value(it.key()) >= it.value(), qPrintable(QString::number(it.key()) + "\n" + l.output));
    }
    if (!boot.isEmpty()) {
        // A boot image is ISO 9660 alone, whatever the file-system list says: no UDF recognition.
        QFile iso(image);
        QVERIFY(iso.open(QIODevice::ReadOnly));
        // ISO 9660 volume descriptors start at sector 16, in 2048-byte sectors. The identifier
        // sits at byte 1 of each, so read(6).mid(1) gives five characters to test against the UDF
        // recognition identifiers.
        for (int sector = 16; sector < 32; ++sector) {
            QVERIFY(iso.seek(qint64(sector) * 2048));
            const QByteArray id = iso.read(6).mid(1);
            QVERIFY2(id != "NSR02" && id != "NSR03" && id != "BEA01", qPrintable(QString::number(sector)));
        }
        const Result el = Run(Tool("xorriso"), {"-indev", image, "-report_el_torito", "plain"});
        QVERIFY2(el.code == 0, qPrintable(el.output));
        // "El Torito boot img :   1  BIOS  y   fd1440  0x07c0  0x00      1  ..." or the like.
        const QRegularExpression entry(
            "El Torito boot img\\s*:\\s*1\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\d+)");
        const QRegularExpressionMatch m = entry.match(el.output);
        QVERIFY2(m.hasMatch(), qPrintable(el.output));
        QCOMPARE(m.captured(1), QString("BIOS"));
        QCOMPARE(m.captured(2), QString("y"));
        // The automatic entry is expected to use floppy emulation for the 1474560-byte image. The
        // manual entry set Emulation 0, reported as "none", and loads the 4 sectors it asked for.
        QCOMPARE(m.captured(3), boot == "auto" ? QString("fd1.4") : QString("none"));
        QCOMPARE(m.captured(4).toLower(), QString("0x07c0"));
        QCOMPARE(m.captured(6).toInt(), boot == "auto" ? 1 : 4);
        // The validation entry names the developer; the boot image is stored as it is.
        const QRegularExpressionMatch cat = QRegularExpression("El Torito catalog\\s*:\\s*(\\d+)").match(el.output);
        // The boot image's block address is taken as the last number on the entry line.
        const QRegularExpressionMatch lba = QRegularExpression("El Torito boot img\\s*:.*\\s(\\d+)\\s*\\n").match(el.output);
        QVERIFY2(cat.hasMatch() && lba.hasMatch(), qPrintable(el.output));
        QFile img(image);
        QVERIFY(img.open(QIODevice::ReadOnly));
        // The validation entry opens the catalog. Its 24-byte ID string starts at byte 4, and the
        // zero padding is removed before the comparison.
        QVERIFY(img.seek(cat.captured(1).toLongLong() * 2048 + 4));
        QCOMPARE(QString::fromLatin1(img.read(24)).trimmed().remove(QChar(0)),
                 boot == "auto" ? QString("Quellmore Boot Loader") : QString("Custom Loader"));
        QVERIFY(img.seek(lba.captured(1).toLongLong() * 2048));
        QFile floppy(bootImage);
        QVERIFY(floppy.open(QIODevice::ReadOnly));
        // The bytes at the boot image's block must equal the whole floppy file, with nothing
        // patched into it.
        QVERIFY(img.read(floppy.size()) == floppy.readAll());
    }
    // The image, which can exceed 4 GiB, is removed before the next row runs.
    QFile::remove(image);
}

void TestTamberinCli::unattendedRefusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty compilation") << "empty"
                                       << "] Please add at least one file to the list.";
    QTest::newRow("missing path") << "missing"
                                  << "] Skipped \"";
    QTest::newRow("ISO 9660 and a file over 4 GiB") << "big"
                                                    << "] Prepare process failed (ISO file system cannot handle";
    QTest::newRow("engine start-up fails") << "engine"
                                           << "] Unable to initialize SDK.";
    // What cannot be added makes no image unasked, as in the data compiler.
    QTest::newRow("unreadable folder") << "locked"
                                       << "] The folder \"@/tree/locked\" could not be read (";
    QTest::newRow("folder that can be listed but not entered")
        << "listed"
        << "] The folder \"@/tree/listed\" could not be read (Permission denied); it was not added.";
    QTest::newRow("a named pipe") << "pipe"
                                  << "] Skipped \"@/pipe\": it is a named pipe (FIFO).";
}

void TestTamberinCli::unattendedRefusals()
{
    QFETCH(QString, what);
    QFETCH(QString, line);
    // '@' in the expected line stands for the test folder, as in the data rows.
    line.replace('@', m_dir->path());
    QString path = TreeRoot();
    QString type = "ISO";
    // In these cases the mode bits must hold, so the child runs without root's access override.
    const bool cannotAdd = what == "locked" || what == "listed" || what == "pipe";
    // Whatever the outcome, owner read, write and execute are restored on tree/<what>, so the
    // temporary folder can be deleted. For rows without such a folder the call finds nothing.
    const auto reopen = qScopeGuard(
        [&] { QFile::setPermissions(TreeRoot() + "/" + what, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    if (what == "locked" || what == "listed") {
        Write(path + "/" + what + "/inside.txt", "behind the lock");
        // "locked" gets no permissions at all. "listed" gets read but no execute, so its names can
        // be read but its entries cannot be reached.
        QVERIFY(QFile::setPermissions(path + "/" + what, what == "locked" ? QFile::Permissions()
                                                                          : QFile::ReadOwner | QFile::WriteOwner
                                                                                | QFile::ReadGroup | QFile::ReadOther));
    } else if (what == "pipe") {
        // For "pipe" the FIFO itself is named on the command line instead of the tree.
        path = m_dir->filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (what == "empty") {
        // The glob of an empty folder matches no file, which leads to the "add at least one file"
        // refusal.
        path = m_dir->filePath("nothing") + "/*";
        QDir().mkpath(m_dir->filePath("nothing"));
    } else if (what == "missing") {
        // This path does not exist, so the program skips it and has nothing left to add.
        path = m_dir->filePath("gone.txt");
    } else {
        // The remaining row, "big": a folder holding only a sparse file of kBigSize, made for type
        // ISO.
        path = m_dir->filePath("bigonly");
        QFile f(path + "/big.bin");
        QDir().mkpath(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(kBigSize));
    }
    QString drives;
    if (what == "engine") {
        drives = m_dir->filePath("drives.json");
        // The emulated drive description carries an activation error, so the engine cannot start.
        Write(drives, R"({"activationError": "the engine is broken", "drives": []})");
    }
    const QString image = m_dir->filePath("refused.iso");
    const TestTamberinCli::Child child = RunTamberin({type, path, image, "-X"}, {}, drives, cannotAdd);
    // Any positive status passes; -1 would mean a crash or a timeout.
    QVERIFY2(child.run.code > 0, qPrintable(child.run.output + child.log));
    if (cannotAdd)
        QVERIFY2(child.log.contains("] The command line names files or folders that cannot be added. No image was made."),
                 qPrintable(child.log));
    QVERIFY2(child.log.contains(line), qPrintable(child.log));
    // mid(2) drops the leading "] ", so the printed output is searched for the message alone.
    QVERIFY2(child.run.output.contains(line.mid(2)), qPrintable(child.run.output));
    QVERIFY(!child.log.contains("completed successfully"));
    // No image may be left behind, not even a partial one.
    QVERIFY(!QFile::exists(image));
}

// A command line whose switches stand where they do not belong is refused before anything runs,
// whether or not -X made it out to its place: the reason on standard error and in log.txt, status 1,
// and nothing written: no image (`tamberin ISO path -X` made one named "-X" in the working folder),
// no settings saved.
void TestTamberinCli::misplacedSwitchesEndAtOnce_data()
{
    QTest::addColumn<QStringList>("args");   // "@" stands for the test's folder
    QTest::addColumn<QString>("line");
    QTest::newRow("-X where the image belongs")
        << QStringList{"ISO", "@/tree", "-X"} << "Parameter 3 is the switch -X, where the image file belongs.";
    QTest::newRow("-X where the image belongs, lower case")
        << QStringList{"DATA", "@/tree", "-x"} << "Parameter 3 is the switch -X, where the image file belongs.";
    QTest::newRow("another program's switch as the image, without -X")
        << QStringList{"ISO", "@/tree", "-B"} << "Parameter 3 is the switch -B, where the image file belongs.";
    QTest::newRow("a path that is a switch")
        << QStringList{"ISO", "-X"} << "Parameter 2 is the switch -X, where the path belongs.";
    QTest::newRow("-X padded") << QStringList{"ISO", "@/tree", "@/out.iso", "-X "}
                               << "Parameter 4 is the switch -X with blanks around it";
    QTest::newRow("-X after the last parameter read") << QStringList{"ISO", "@/tree", "@/out.iso", "", "-X"}
                                                      << "Parameter 5 is the switch -X, but the command line reads no parameter";
    QTest::newRow("switches after an empty first parameter")
        << QStringList{"", "@/tree", "@/out.iso", "-X"} << "but nothing after an empty first parameter is read";
    QTest::newRow("-X without an image") << QStringList{"ISO", "@/tree", "", "-X"} << "but the command line names no image file";
}

void TestTamberinCli::misplacedSwitchesEndAtOnce()
{
    QFETCH(QStringList, args);
    QFETCH(QString, line);
    // Expands '@' to the test folder in every argument.
    for (QString &a : args)
        a.replace('@', m_dir->path());
    // A separate, empty working folder shows whether a stray argument such as "-X" was written
    // there as an image.
    const QString cwd = m_dir->filePath("cwd");
    QDir().mkpath(cwd);
    // A 30-second limit: these runs must end before any make begins, so a run that hangs fails
    // quickly.
    const Child child = RunTamberin(args, {}, {}, false, cwd, 30000);
    QVERIFY2(child.run.code == 1, qPrintable(child.run.output + child.log));
    QVERIFY2(child.run.output.contains(line) && child.run.output.contains("No image was made."), qPrintable(child.run.output));
    QVERIFY2(child.log.startsWith('[') && child.log.contains(line), qPrintable(child.log));
    // The working folder must still be empty.
    QVERIFY(qmtest::TreeContents(cwd).isEmpty());
    QVERIFY(!QFile::exists(m_dir->filePath("out.iso")));
    // remove returns true only if log.txt was written. Apart from it, APPDATA must equal the
    // snapshot taken before the child started, so no settings were saved.
    QMap<QString, QByteArray> written = qmtest::TreeContents(AppData());
    QVERIFY(written.remove("Quellmore/Quellmore/log.txt"));
    QCOMPARE(written, child.appDataBefore);
}

void TestTamberinCli::madeAgainIntoItsOwnFolder()
{
    QM_REQUIRE_TOOLS("xorriso");
    // `tamberin ISO 'proj/*' proj/backup.iso -X`, twice: the second make finds the first image among
    // the files of its folder.
    const QString proj = m_dir->filePath("proj");
    Write(proj + "/notes.txt", "notes\n");
    Write(proj + "/src/main.c", "int main() { return 0; }\n");
    const QString image = proj + "/backup.iso";
    // xorriso prints each file path in single quotes. mid(1, size - 2) strips them, so
    // "'/notes.txt'" gives "/notes.txt".
    const auto contents = [&] {
        const Result ls = Run(Tool("xorriso"), {"-indev", image, "-find", "/", "-type", "f"});
        QStringList files;
        for (const QString &l : ls.output.split('\n'))
            if (l.startsWith('\''))
                files << l.mid(1, l.size() - 2);
        files.sort();
        return files;
    };
    const Child first = RunTamberin({"ISO", proj + "/*", image, "-X"}, [](IniFile &ini) {
        ini.WriteBool("Quellmore", "AutoISO", false);
        ini.WriteInteger("Quellmore", "ISOFileSystem", 2);
        ini.WriteInteger("Quellmore", "FileLength", 2);
    });
    QVERIFY2(first.run.code == 0, qPrintable(first.run.output + first.log));
    QCOMPARE(contents(), (QStringList{"/notes.txt", "/src/main.c"}));
    // A new file makes the second image differ from the first, which shows it was really made
    // again.
    Write(proj + "/todo.txt", "more\n");
    const Child second = RunTamberin({"ISO", proj + "/*", image, "-X"}, [](IniFile &ini) {
        ini.WriteBool("Quellmore", "AutoISO", false);
        ini.WriteInteger("Quellmore", "ISOFileSystem", 2);
        ini.WriteInteger("Quellmore", "FileLength", 2);
    });
    QVERIFY2(second.run.code == 0, qPrintable(second.run.output + second.log));
    // The first image, found among proj's entries, is left out and named by its path inside the
    // compilation.
    QVERIFY2(second.log.contains("] The image file is not added to itself: /backup.iso\n"), qPrintable(second.log));
    QVERIFY(second.log.contains("] Build process completed successfully"));
    QVERIFY2(second.log.contains("] 3 files ("), qPrintable(second.log));   // the image is none of them
    QCOMPARE(contents(), (QStringList{"/notes.txt", "/src/main.c", "/todo.txt"}));
    // Only plain files are listed, so src is absent. No leftover file may remain beside backup.iso
    // after it is replaced.
    QCOMPARE(QDir(proj).entryList(QDir::Files | QDir::Hidden), (QStringList{"backup.iso", "notes.txt", "todo.txt"}));
}

void TestTamberinCli::imagePathNamingASourceIsRefused_data()
{
    QTest::addColumn<QString>("imagePath");   // relative to the test folder
    QTest::newRow("a file of the compilation") << "dl/notes.txt";
    QTest::newRow("a link to a file of the compilation") << "out/link.iso";
    QTest::newRow("another name of a file of the compilation") << "out/hard.iso";
}

void TestTamberinCli::imagePathNamingASourceIsRefused()
{
    QFETCH(QString, imagePath);
    const QString dl = m_dir->filePath("dl");
    Write(dl + "/notes.txt", "my notes\n");
    Write(dl + "/photo.jpg", QByteArray(5000, 'p'));
    QDir().mkpath(m_dir->filePath("out"));
    // link.iso is a symbolic link and hard.iso a second hard link to notes.txt; each names that
    // file through another path.
    QVERIFY(QFile::link(dl + "/notes.txt", m_dir->filePath("out/link.iso")));
    QVERIFY(
        ::link(QFile::encodeName(dl + "/notes.txt").constData(), QFile::encodeName(m_dir->filePath("out/hard.iso")).constData())
        == 0);
    const QString image = m_dir->filePath(imagePath);
    const Child child = RunTamberin({"DATA", dl + "/*", image, "-X"}, {});
    QVERIFY2(child.run.code > 0, qPrintable(child.run.output + child.log));
    // The refusal names the image path as given on the command line, not the file it leads to.
    const QString refusal = "] The image file " + image + " is one of the files of the compilation";
    QVERIFY2(child.log.contains(refusal), qPrintable(child.log));
    QVERIFY2(child.run.output.contains(refusal.mid(2)), qPrintable(child.run.output));
    QVERIFY(!child.log.contains("Build process"));
    // notes.txt keeps its content and link.iso stays a link, so nothing was written through any of
    // the three names.
    QCOMPARE(ReadText(dl + "/notes.txt"), QString("my notes\n"));
    QVERIFY(QFileInfo(m_dir->filePath("out/link.iso")).isSymLink());
    QCOMPARE(QDir(dl).entryList(QDir::Files | QDir::Hidden), (QStringList{"notes.txt", "photo.jpg"}));
}

void TestTamberinCli::imagePathThatIsNoFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a FIFO with a reader waiting") << "reader";
    QTest::newRow("a device through a link") << "device";
    QTest::newRow("another user's link in a shared folder") << "planted";
}

// Refused before the make begins, with the reason; nothing is written and nothing replaced.
void TestTamberinCli::imagePathThatIsNoFile()
{
    QFETCH(QString, what);
    std::unique_ptr<qmtest::SpecialTarget> special;
    // victim is the file the planted link points to; its content is checked at the end.
    const QString victim = m_dir->filePath("home/.bashrc");
    Write(victim, "my settings\n");
    QString image = m_dir->filePath("out.iso");
    QString refusal;
    if (what == "planted") {
        // `tamberin ISO tree /tmp/out.iso -X` where another user left /tmp/out.iso -> ~/.bashrc.
        qmtest::MakeSharedFolder(m_dir->filePath("tmp"), 0);
        image = m_dir->filePath("tmp/out.iso");
        if (!qmtest::PlantLink(image, victim, qmtest::kOtherUser))
            QSKIP("only root can give a link another user's id");
        refusal = "\"" + image + "\" is a link of another user in a folder that everyone may write to; it is not followed";
    } else {
        // The other three rows create the special target at the image path, and its Refusal() text
        // is the message expected.
        special = std::make_unique<qmtest::SpecialTarget>(what == "fifo"     ? qmtest::Special::Fifo
                                                          : what == "reader" ? qmtest::Special::FifoWithReader
                                                                             : qmtest::Special::Device,
                                                          image);
        refusal = special->Refusal();
    }
    const Child child = RunTamberin({"ISO", TreeRoot(), image, "-X"}, {});
    QVERIFY2(child.run.code > 0, qPrintable(child.run.output + child.log));
    QVERIFY2(child.log.contains("] " + refusal + "\n"), qPrintable(child.log));
    QVERIFY2(child.run.output.contains(refusal), qPrintable(child.run.output));
    // No "Build process" line may appear, since the refusal must come before the make starts.
    QVERIFY(!child.log.contains("Build process"));
    QCOMPARE(ReadText(victim), QString("my settings\n"));
    if (special) {
        // The target must be unchanged, and any reader on it must have received no bytes.
        QVERIFY(special->Unchanged());
        QCOMPARE(special->Received(), QByteArray());
    } else {
        // The planted link must still be a link and not a file written in its place.
        QVERIFY(QFileInfo(image).isSymLink());
    }
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestTamberinCli)
#include "tst_tamberin_cli.moc"
