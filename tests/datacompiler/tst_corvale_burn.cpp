// Corvale's burn road on emulated drives: the command-line burn of the program itself, read back
// with independent readers, and the window's road through the before-burn checks, failures,
// Cancel and verification.
#include "CorvaleChild.h"
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "common/options/unit_Options.h"
#include "datacompiler/unit_Main.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/Fakes.h"
#include "tests/support/WindowSandbox.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"
#include "tests/support/WriteFailures.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtEndian>
#include <QtTest>

using namespace tessamond::devices::emu;

namespace {

using corvaletest::kRunLimitMs;

using qmtest::PatternBytes;
using qmtest::ReadText;
using qmtest::TrackFiles;
using qmtest::WriteFile;

// A small tree: nested folders, an empty file, a name with blanks and a file over one sector.
void MakeTree(const QString &root)
{
    WriteFile(root + "/readme.txt", "hello disc\n");
    WriteFile(root + "/empty.dat", {});
    WriteFile(root + "/docs/report 2024.txt", PatternBytes(5000, 1));
    WriteFile(root + "/docs/deep/data.bin", PatternBytes(300000, 2));
}

// What a program printed (standard output and error together).
QString Run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    const qmtest::ProcessRun r = qmtest::RunProcess(program, args, {.timeoutMs = kRunLimitMs});
    if (exitCode)
        *exitCode = r.exitCode;
    return r.output;
}

// Extracts an image's ISO 9660 tree with xorriso or its UDF tree with 7z; empty on failure.
QString Extract(const QString &image, const QString &target, bool udf)
{
    QString error;
    return qmtest::ExtractImage(image, target, udf ? qmtest::ImageReader::SevenZip : qmtest::ImageReader::Xorriso, error)
               ? target
               : QString();
}

// ---- reading a disc of several sessions back with the independent readers ----------------------

using Tree = QMap<QString, QByteArray>;   // "Docs" -> "<dir>", "Docs/a.txt" -> contents
const QByteArray kDir = "<dir>";

// The whole disc in drive D as one image, every track at its own address; `lastStart` gets the
// first sector of the last session (0 on a rewritable disc grown in place), `end` the sector after
// the last written one.
QString DiscImage(const QString &description, const QString &path, qint64 &lastStart, qint64 &end)
{
    Medium m;
    tessamond::Status error;
    QFile out(path);
    if (!readMedium(description, 'D', m, error) || m.sessions.isEmpty() || !out.open(QIODevice::WriteOnly))
        return {};
    end = 0;
    for (const Session &s : m.sessions) {
        lastStart = s.tracks.value(0).start;
        for (const Track &t : s.tracks) {
            QFile f(t.file);
            if (t.start < 0 || !f.open(QIODevice::ReadOnly) || !out.seek(t.start * 2048) || out.write(f.readAll()) != f.size())
                return {};
            end = std::max(end, t.start + f.size() / 2048);
        }
    }
    return path;
}

// Every item below `root` (files with their contents); read permissions are given first, as
// extracted files may have none.
Tree ReadTree(const QString &root)
{
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        QFile::setPermissions(fi.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile f(fi.filePath());
        tree[QDir(root).relativeFilePath(fi.filePath())] = fi.isDir()
                                                               ? kDir
                                                               : (f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                                              : QByteArray("<unreadable>"));
    }
    return tree;
}

// The session at `sector` as xorriso extracts it: its Rock Ridge tree, else (`joliet`) its Joliet
// tree, else the plain ISO 9660 names.
Tree XorrisoTree(const QString &image, qint64 sector, bool joliet, const QString &target)
{
    QDir(target).removeRecursively();
    QStringList args{"-osirrox", "on"};
    if (joliet)
        args << "-rockridge"
             << "off"
             << "-joliet"
             << "on";
    int code = 0;
    const QString out =
        Run(QStandardPaths::findExecutable("xorriso"),
            args + QStringList{"-load", "sbsector", QString::number(sector), "-indev", "stdio:" + image, "-extract", "/", target},
            &code);
    return code == 0 ? ReadTree(target) : Tree{{"xorriso failed", out.toUtf8()}};
}

// The paths isoinfo lists for the session at `sector` ("-J", "-R" or nothing for the names).
QStringList IsoinfoPaths(const QString &image, qint64 sector, const QString &names)
{
    QStringList args{"-f", "-i", image, "-T", QString::number(sector)};
    if (!names.isEmpty())
        args << names;
    QStringList paths;
    for (QString line : Run(QStandardPaths::findExecutable("isoinfo"), args).split('\n')) {
        line = line.trimmed();
        if (!line.startsWith('/'))
            continue;
        if (line.endsWith(";1"))
            line.chop(2);
        if (line.endsWith('.'))
            line.chop(1);
        paths << line.mid(1);
    }
    paths.sort();
    return paths;
}

// What udfinfo says of the UDF volume of the session from `start` to `last`: key -> value.
QMap<QString, QString> UdfInfo(const QString &image, qint64 start, qint64 last)
{
    QMap<QString, QString> info;
    const QString out = Run(QStandardPaths::findExecutable("udfinfo"),
                            {"--startblock=" + QString::number(start), "--lastblock=" + QString::number(last), image});
    for (const QString &line : out.split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0 && !line.startsWith("start="))
            info.insert(line.left(eq), line.mid(eq + 1));
    return info;
}

// The UDF volume `volume` ("set:primary:logical:file set", as udfclient names it) of the image as
// udfclient mounts it (it reads the virtual and sparable partitions too), extracted with its
// scripted cd and mget.
Tree UdfclientTree(const QString &image, const QString &volume, const QString &target)
{
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    // udfclient takes no disc of fewer than 300 sectors: a small one-session disc is read from a
    // copy with blank sectors behind (its anchor at sector 256 finds the volume).
    QString disc = image;
    if (QFileInfo(image).size() < 300 * 2048) {
        disc = target + ".padded";
        QFile::remove(disc);
        QFile padded(disc);
        if (!QFile::copy(image, disc) || !padded.resize(300 * 2048))
            return {{"cannot pad the image", QByteArray()}};
    }
    QProcess p;
    p.setWorkingDirectory(target);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable("udfclient"), {"-b", "2048", disc});
    p.write(("cd \"" + volume + "\"\nmget .\nquit\n").toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(kRunLimitMs);
    Tree tree = ReadTree(target);
    if (tree.isEmpty())
        tree.insert("udfclient read nothing", p.readAll());
    return tree;
}

// The tree as a reader of plain ISO 9660 names shows it (ISO level 2: upper case).
Tree UpperCase(const Tree &tree)
{
    Tree upper;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    return upper;
}

// A file list (*.vrel) of folders and files: items of the disc (parameter "m", the source their
// path on the disc) and items added (the source a local file).
struct ListItem {
    QString name, parameter, source;
    QVector<ListItem> children;
    bool dir = false;
};
ListItem KeptFolder(const QString &name, const QVector<ListItem> &children) { return {name, "m", {}, children, true}; }
ListItem KeptFile(const QString &name, const QString &discPath) { return {name, "m", discPath, {}, false}; }
ListItem AddedFile(const QString &name, const QString &source) { return {name, {}, source, {}, false}; }
QByteArray ListXml(const QVector<ListItem> &items)
{
    QByteArray xml;
    const auto attr = [](const QString &v) { return v.toHtmlEscaped().toUtf8(); };
    for (const ListItem &i : items) {
        const QByteArray head = "name=\"" + attr(i.name) + "\" date=\"\" parameter=\"" + attr(i.parameter)
                                + "\" priority=\"0\" hidden=\"0\" size=\"0\"";
        xml += i.dir ? "<dir " + head + ">" + ListXml(i.children) + "</dir>"
                     : "<file " + head + " source=\"" + attr(i.source) + "\"/>";
    }
    return xml;
}
void WriteList(const QString &path, const QVector<ListItem> &items)
{
    WriteFile(path, "<compilation name=\"LIST\">" + ListXml(items) + "</compilation>");
}

// The rows "medium, file system" of every kind of medium a disc is continued on, with each of the
// file systems: the columns "medium" (type code) and "fs".
void MediaRows(const QStringList &fileSystems)
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<QString>("fs");
    const QList<QPair<const char *, int>> media{{"CD-R", mtcCD_R},     {"DVD+R", mtcDVD_PLUS_R},   {"DVD-R", mtcDVD_R},
                                                {"BD-R", mtcBluray_R}, {"DVD+RW", mtcDVD_PLUS_RW}, {"BD-RE", mtcBluray_RE}};
    for (const auto &[name, code] : media)
        for (const QString &fs : fileSystems)
            QTest::addRow("%s, %s", name, qPrintable(fs)) << code << fs;
}

// An ISO 9660 image holding one file, for discs that already carry a file system.
QString MakeIso(const QString &dir)
{
    WriteFile(dir + "/old/old.txt", "earlier session");
    const QString iso = dir + "/old.iso";
    int code = 0;
    Run("xorriso", {"-as", "mkisofs", "-quiet", "-o", iso, dir + "/old"}, &code);
    return code == 0 ? iso : QString();
}

}   // namespace

class TestCorvaleBurn : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandLineBurn_data();
    void commandLineBurn();
    void commandLineBurnOnAFullSettingsFolder();
    void commandLineKeepsALinuxTree_data();
    void commandLineKeepsALinuxTree();
    void commandLineVerifiesByDiscNames_data();
    void commandLineVerifiesByDiscNames();
    void commandLineVerifyFaults_data();
    void commandLineVerifyFaults();
    void commandLineContinuesDiscs_data();
    void commandLineContinuesDiscs();
    void commandLineContinuesByTheList_data();
    void commandLineContinuesByTheList();
    void commandLineKeepsRockRidge();
    void commandLineRefusesContinuation();
    void repositoryDrivesBurn();
    void discSizeFollowsTheMedium();
    void beforeBurnChecks_data();
    void beforeBurnChecks();
    void writeErrorEndsRedAndUnlocks();
    void failedBurnLeavesNoRunningProgress();
    void cancelDuringBurnKeepsWindowUntilTheEnd();
    void cancelledPreparationLeavesTheDrive();
    void verifiesTheWrittenFiles();
    void copiesOfAJob();
    void higherPriorityIsWrittenFirst();
    void discTools_data();
    void discTools();
    void speedListAndEject();
    void optionsReachTheEngineAndTheLabel();
    void windowChoicesReachTheDisc_data();
    void windowChoicesReachTheDisc();

private:
    std::unique_ptr<corvale::Tfrm_Main> Window(const QStringList &args);
    // Runs the corvale program with `args` on the emulated drives, with settings of its own.
    using ChildRun = corvaletest::ChildRun;
    // With `tinyFree` >= 0 the settings folder lies on a small file system with that many bytes
    // free (see TinyFileSystem).
    ChildRun RunCorvale(const QStringList &args, const std::function<void(IniFile &)> &settings, qint64 tinyFree = -1);
    QString DescriptionPath() const { return m_dir->filePath("drives.json"); }
    void WriteDrives();
    QString Tray() const { return ReadText(mediumFolder(DescriptionPath(), 'D') + "/tray.log"); }
    bool WaitForJobEnd(corvale::Tfrm_Main &w);

    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    Description m_drives;
};

void TestCorvaleBurn::init()
{
    qmtest::NewWindowSandbox(m_fake, m_dir);
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Confirm", false);
        QVERIFY(ini.UpdateFile());
    }
    m_drives = {};
    Drive d;
    d.letter = QLatin1Char('D');
    d.product = QStringLiteral("Writer");
    d.medium.type = mtcDVD_PLUS_R;
    m_drives.drives << d;
    MakeTree(m_dir->filePath("tree"));
}

void TestCorvaleBurn::cleanup()
{
    unit_Translate::SetProgramFolderOverride({});
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

void TestCorvaleBurn::WriteDrives()
{
    tessamond::Status error;
    if (!useDescription(DescriptionPath(), m_drives, error))
        qFatal("%s", qPrintable(error.text));
}

TestCorvaleBurn::ChildRun TestCorvaleBurn::RunCorvale(const QStringList &args, const std::function<void(IniFile &)> &settings,
                                                      qint64 tinyFree)
{
    return corvaletest::RunCorvale(m_dir->path(), DescriptionPath(), args, {settings, tinyFree});
}

std::unique_ptr<corvale::Tfrm_Main> TestCorvaleBurn::Window(const QStringList &args)
{
    WriteDrives();
    auto w = std::make_unique<corvale::Tfrm_Main>(corvale::ParseCommandLine(args));
    w->AutoStart = false;
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    return w;
}

bool TestCorvaleBurn::WaitForJobEnd(corvale::Tfrm_Main &w)
{
    QDeadlineTimer limit(kRunLimitMs);
    while (!limit.hasExpired()) {
        QTest::qWait(20);
        if (w.Job().State() == burn::JobState::Ended && w.pnl_Process->btn_Advance->isVisible())
            return true;
    }
    return false;
}

// ---- the program's command-line road -------------------------------------------------------------

void TestCorvaleBurn::commandLineBurn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("udfReader");
    QTest::addColumn<QString>("fsText");
    QTest::newRow("ISO") << "ISO" << false << "ISO Level 2";
    QTest::newRow("ISO+UDF") << "DATA" << true << "ISO Level 2 + UDF 2.01";
    QTest::newRow("UDF") << "UDF" << true << "UDF 2.01";
    // The header names the file system by the list's choice alone, also in boot mode.
    QTest::newRow("boot disc") << "BOOT" << false << "ISO Level 2 + UDF 1.02";
}

void TestCorvaleBurn::commandLineBurn()
{
    QFETCH(QString, type);
    QFETCH(bool, udfReader);
    QFETCH(QString, fsText);
    QM_REQUIRE_TOOLS("7z", "xorriso", "isoinfo");
    if (type == "BOOT")
        m_drives.drives[0].medium.type = mtcCD_R;
    WriteDrives();

    if (type == "BOOT")
        WriteFile(m_dir->filePath("boot.img"), PatternBytes(1474560, 7));
    const ChildRun run = RunCorvale({type, m_dir->filePath("tree") + "/*", "d", "-B", "MYDISC", "-X"}, [&](IniFile &ini) {
        if (type == "BOOT")
            ini.WriteString("Quellmore", "BootImage", m_dir->filePath("boot.img"));
    });
    QVERIFY2(run.ended, qPrintable("corvale did not end: " + run.output));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));

    const QString log = run.log;
    const QStringList lines = log.split('\n');
    QVERIFY2(lines.size() > 8, qPrintable(log));
    QCOMPARE(lines[0], type == "BOOT" ? QString("Boot Disc - Quellmore") : QString("Corvale - Quellmore"));
    QVERIFY2(lines[1].startsWith("D: "), qPrintable(log));
    QVERIFY2(lines[2].contains(", " + fsText + ", "), qPrintable(log));
    // The event lines in their order, after the header.
    qsizetype at = 0;
    for (const char *expected : {"Disc #1 of 1", "] Applying settings", "] Checking files", "] Preparing compilation", " files (",
                                 "] Burn process started", "] Closing track", "] Burn process completed successfully",
                                 "Total time: 00:", "Average write speed: "}) {
        at = log.indexOf(QLatin1String(expected), at);
        QVERIFY2(at > 0, qPrintable(expected + QString(" missing or out of order in:\n") + log));
    }
    QVERIFY2(!log.contains("failed"), qPrintable(log));
    const QString tray = Tray();
    QVERIFY2(tray.contains("unlock") && tray.contains("eject"), qPrintable(tray));

    const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
    QCOMPARE(tracks.size(), 1);
    const QString out = Extract(tracks.first(), m_dir->filePath("out"), udfReader);
    QVERIFY2(!out.isEmpty(), "the written session could not be read back");
    QMap<QString, QByteArray> expected = qmtest::TreeContents(m_dir->filePath("tree"));
    QMap<QString, QByteArray> written = qmtest::TreeContents(out);
    if (type == "ISO" || type == "BOOT") {
        // Short ISO names are upper-cased with blanks replaced: compare by converted name.
        QMap<QString, QByteArray> converted;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QString name = it.key().toUpper();
            name.replace(' ', '_');
            converted.insert(name, it.value());
        }
        expected = converted;
        written.remove("BOOT.CAT");   // the boot catalogue of a boot disc
        written.remove("boot.catalog");
    }
    QCOMPARE(written.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(written.value(it.key()) == it.value(), qPrintable(it.key()));

    if (type != "UDF") {
        const QString info = Run("isoinfo", {"-d", "-i", tracks.first()});
        QVERIFY2(info.contains("Volume id: MYDISC"), qPrintable(info));
        QCOMPARE(info.contains("El Torito", Qt::CaseInsensitive) || info.contains("Eltorito", Qt::CaseInsensitive),
                 type == "BOOT");
    }
}

// Verification compares each file under the name the disc records for it, in every tree the disc
// was written with: short and converted ISO 9660 names, Joliet names without the characters it
// cannot hold, names that clash once converted, a boot disc and an empty compilation.
void TestCorvaleBurn::commandLineVerifiesByDiscNames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("options");   // ISOFileSystem (0 none, 1 Joliet, 2 Rock Ridge), FileLength
    QTest::addColumn<int>("medium");
    QTest::addColumn<int>("files");
    QTest::newRow("ISO 9660 level 1") << "ISO"
                                      << "0 0" << int(mtcDVD_PLUS_R) << 5;
    QTest::newRow("ISO 9660 level 2") << "ISO"
                                      << "0 1" << int(mtcDVD_PLUS_R) << 5;
    QTest::newRow("Joliet") << "ISO"
                            << "1 1" << int(mtcDVD_PLUS_R) << 5;
    QTest::newRow("Rock Ridge") << "ISO"
                                << "2 2" << int(mtcDVD_PLUS_R) << 5;
    QTest::newRow("ISO+UDF") << "DATA"
                             << "0 1" << int(mtcDVD_PLUS_R) << 5;
    QTest::newRow("UDF") << "UDF"
                         << "0 1" << int(mtcDVD_PLUS_R) << 5;
    QTest::newRow("boot disc") << "BOOT"
                               << "0 1" << int(mtcCD_R) << 5;
    QTest::newRow("empty compilation") << "DATA"
                                       << "0 1" << int(mtcDVD_PLUS_R) << 0;
}

void TestCorvaleBurn::commandLineVerifiesByDiscNames()
{
    QFETCH(QString, type);
    QFETCH(QString, options);
    QFETCH(int, medium);
    QFETCH(int, files);
    m_drives.drives[0].medium.type = medium;
    WriteDrives();
    const QString tree = m_dir->filePath("names");
    QDir().mkpath(tree);
    if (files > 0) {
        WriteFile(tree + "/quest?.txt", "a question");   // "?" is no ISO 9660 or Joliet character
        WriteFile(tree + "/a-b.txt", "hyphen");          // these two clash once converted
        WriteFile(tree + "/a_b.txt", "underscore");
        WriteFile(tree + "/Sub Folder/a long name beyond thirty one characters.text", PatternBytes(5000, 3));
        WriteFile(tree + "/Sub Folder/star*.dat", PatternBytes(3000, 4));
    }
    if (type == "BOOT")
        WriteFile(m_dir->filePath("boot.img"), PatternBytes(1474560, 7));
    const QStringList o = options.split(' ');
    const ChildRun run = RunCorvale({type, tree + "/*", "D", "-B", "NAMES", "-X"}, [&](IniFile &ini) {
        ini.WriteBool("Quellmore", "Verify", true);
        ini.WriteBool("Quellmore", "AutoISO", false);
        ini.WriteInteger("Quellmore", "ISOFileSystem", o[0].toInt());
        ini.WriteInteger("Quellmore", "FileLength", o[1].toInt());
        if (type == "BOOT")
            ini.WriteString("Quellmore", "BootImage", m_dir->filePath("boot.img"));
    });
    QVERIFY2(run.ended, qPrintable(run.output));
    QVERIFY2(run.log.contains(QStringLiteral("] Verify process completed successfully (%1 files checked)").arg(files)),
             qPrintable(run.log));
    QVERIFY2(!run.log.contains("missing") && !run.log.contains("differs") && !run.log.contains("Unable"), qPrintable(run.log));
    // The Joliet tree's names of what it cannot hold are logged, and only with a Joliet tree.
    if (files > 0)
        QCOMPARE(run.log.contains("] Name changed on the disc: /quest?.txt -> quest_.txt (Joliet)"), o[0] == "1");
    QCOMPARE(run.exitCode, 0);
}

// Verification reads the disc as the read-error settings say and names the reason of every
// failure: a sector that reads after a few tries passes, one that never reads fails its file, and
// unreadable file-system structures fail the tree they belong to. The program exits with 0 only
// when the burn and the verification completed.
void TestCorvaleBurn::commandLineVerifyFaults_data()
{
    QTest::addColumn<QString>("where");     // "data.bin", "UDF file set", "ISO root"
    QTest::addColumn<int>("retries");       // reads that fail before one succeeds; -1 never
    QTest::addColumn<bool>("retry");        // setting Retry
    QTest::addColumn<QString>("redLine");   // the failing line; empty: the verification passes
    QTest::newRow("good disc") << "" << 0 << true << "";
    QTest::newRow("never readable in a file") << "data.bin" << -1 << true << "Unable to read file D:/tree/docs/deep/data.bin";
    QTest::newRow("readable after two retries") << "data.bin" << 2 << true << "";
    QTest::newRow("two retries needed, retries off")
        << "data.bin" << 2 << false << "Unable to read file D:/tree/docs/deep/data.bin";
    QTest::newRow("more retries than the settings allow") << "data.bin" << 8 << true << "(read 3 times)";
    QTest::newRow("damaged UDF file set") << "UDF file set" << -1 << true
                                          << "Unable to read the file system (UDF): Session 1 (UDF) cannot be read: ";
    QTest::newRow("unreadable ISO 9660 root") << "ISO root" << -1 << true << "Unable to read folder D:/ (ISO 9660): ";
}

void TestCorvaleBurn::commandLineVerifyFaults()
{
    QFETCH(QString, where);
    QFETCH(int, retries);
    QFETCH(bool, retry);
    QFETCH(QString, redLine);
    WriteDrives();
    const QStringList args = {"DATA", m_dir->filePath("tree"), "D", "-B", "VERIFIED", "-X"};
    const auto settings = [retry](IniFile &ini) {
        ini.WriteBool("Quellmore", "Verify", true);
        ini.WriteBool("Quellmore", "Retry", retry);
    };
    ChildRun run = RunCorvale(args, settings);
    QVERIFY2(run.ended && run.exitCode == 0, qPrintable(run.output + run.log));
    QVERIFY2(run.log.contains("] Verify process completed successfully (4 files checked)"), qPrintable(run.log));
    if (where.isEmpty())
        return;

    // Where the fault goes in the written session; the same burn again lays it out in the same place.
    const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
    QCOMPARE(tracks.size(), 1);
    QFile image(tracks.first());
    QVERIFY(image.open(QIODevice::ReadOnly));
    const QByteArray bytes = image.readAll();
    qint64 lba = -1;
    if (where == "data.bin") {
        // Far enough into the file that no read of the files before it fetches the sector.
        const QByteArray start = PatternBytes(300000, 2).left(2048);
        for (qsizetype at = bytes.indexOf(start); at >= 0 && lba < 0; at = bytes.indexOf(start, at + 1))
            if (at % 2048 == 0)
                lba = at / 2048 + 100;
    } else if (where == "UDF file set") {
        for (qsizetype s = 0; s < bytes.size() / 2048 && lba < 0; ++s)
            if (qFromLittleEndian<quint16>(bytes.constData() + s * 2048) == 256)   // the file set descriptor's tag
                lba = s;
    } else {
        lba = qFromLittleEndian<quint32>(bytes.constData() + 16 * 2048 + 158);   // the root record's extent
    }
    QVERIFY(lba > 0);
    QVERIFY(QDir(mediumFolder(DescriptionPath(), 'D')).removeRecursively());   // a blank disc again
    m_drives.drives[0].faults.unreadable = {Unreadable{lba, 1, retries}};
    WriteDrives();
    run = RunCorvale(args, settings);
    QVERIFY2(run.ended, qPrintable(run.output));
    QCOMPARE(TrackFiles(DescriptionPath(), 'D').size(), 1);
    QVERIFY2(run.log.contains("] Burn process completed successfully"), qPrintable(run.log));
    if (redLine.isEmpty()) {
        QVERIFY2(run.exitCode == 0 && run.log.contains("] Verify process completed successfully (4 files checked)"),
                 qPrintable(run.log));
        return;
    }
    // One red line with the reason, then the failed verification; the run did not complete.
    const QStringList lines = run.log.split('\n');
    const QStringList failing = lines.filter(redLine);
    QVERIFY2(failing.size() == 1, qPrintable(run.log));
    QVERIFY2(failing.first().contains("Unreadable sector " + QString::number(lba)), qPrintable(run.log));
    QVERIFY2(run.log.contains("] Verify process failed") && !run.log.contains("Verify process completed"), qPrintable(run.log));
    QCOMPARE(run.exitCode, 1);
}

// A disc continued from the command line for three sessions, on every kind of medium and with every
// file system: each session adds, replaces and removes files (the later two through a file list
// that keeps what it names of the disc), is verified, and is read back at the last session by the
// independent readers, each showing exactly the compilation's tree.
void TestCorvaleBurn::commandLineContinuesDiscs_data()
{
    MediaRows({"ISO with Joliet", "ISO with Rock Ridge", "UDF", "ISO+UDF"});
}

void TestCorvaleBurn::commandLineContinuesDiscs()
{
    QFETCH(int, medium);
    QFETCH(QString, fs);
    QM_REQUIRE_TOOLS("xorriso", "isoinfo", "udfinfo", "udfclient");
    m_drives.drives[0].medium.type = medium;
    WriteDrives();
    const bool iso = fs != "UDF", udf = fs == "UDF" || fs == "ISO+UDF";
    const QString type = fs == "UDF" ? "UDF" : fs == "ISO+UDF" ? "DATA" : "ISO";
    const auto settings = [&](IniFile &ini) {
        ini.WriteBool("Quellmore", "Verify", true);
        if (fs.startsWith("ISO with")) {
            ini.WriteBool("Quellmore", "AutoISO", false);
            ini.WriteInteger("Quellmore", "ISOFileSystem", fs.endsWith("Joliet") ? 1 : 2);
            ini.WriteInteger("Quellmore", "FileLength", 2);   // level 3: the names stay as they are
        }
    };
    const QString src = m_dir->filePath("sessions");
    WriteFile(src + "/one/Docs/Alpha.txt", "alpha one");
    WriteFile(src + "/one/Docs/beta.txt", "beta");
    WriteFile(src + "/one/top.txt", "top");
    WriteFile(src + "/two/Alpha.txt", "alpha two");
    WriteFile(src + "/two/new.txt", "new in two");
    WriteFile(src + "/three/third.txt", "third");
    // Session 2 replaces Docs/Alpha.txt, adds new.txt and drops top.txt; session 3 adds third.txt
    // and drops Docs/beta.txt.
    WriteList(src + "/two.vrel",
              {KeptFolder("Docs", {AddedFile("Alpha.txt", src + "/two/Alpha.txt"), KeptFile("beta.txt", "\\Docs\\beta.txt")}),
               AddedFile("new.txt", src + "/two/new.txt")});
    WriteList(src + "/three.vrel", {KeptFolder("Docs", {KeptFile("Alpha.txt", "\\Docs\\Alpha.txt")}),
                                    KeptFile("new.txt", "\\new.txt"), AddedFile("third.txt", src + "/three/third.txt")});
    const QVector<QPair<QStringList, Tree>> sessions{
        {{type, src + "/one/*", "D", "-B", "ONE", "-X"},
         {{"Docs", kDir}, {"Docs/Alpha.txt", "alpha one"}, {"Docs/beta.txt", "beta"}, {"top.txt", "top"}}},
        {{type, src + "/two.vrel", "D", "-BM", "TWO", "-X"},
         {{"Docs", kDir}, {"Docs/Alpha.txt", "alpha two"}, {"Docs/beta.txt", "beta"}, {"new.txt", "new in two"}}},
        {{type, src + "/three.vrel", "D", "-BM", "THREE", "-X"},
         {{"Docs", kDir}, {"Docs/Alpha.txt", "alpha two"}, {"new.txt", "new in two"}, {"third.txt", "third"}}},
    };
    for (int i = 0; i < sessions.size(); ++i) {
        const auto &[args, expected] = sessions[i];
        const QString label = args[4];
        const ChildRun run = RunCorvale(args, settings);
        QVERIFY2(run.ended && run.exitCode == 0, qPrintable(label + ": " + run.output + run.log));
        QVERIFY2(run.log.contains("] Verify process completed successfully (3 files checked)"), qPrintable(run.log));
        QCOMPARE(run.log.contains("] Loading session"), i > 0);

        qint64 start = 0, end = 0;
        const QString image = DiscImage(DescriptionPath(), m_dir->filePath("disc.iso"), start, end);
        QVERIFY(!image.isEmpty());
        QStringList paths = expected.keys();
        if (iso) {
            const bool joliet = fs.endsWith("Joliet");
            // A reader of plain ISO 9660 names sees them converted (level 2 upper case).
            const Tree shown = fs == "ISO+UDF" ? UpperCase(expected) : expected;
            QCOMPARE(XorrisoTree(image, start, joliet, m_dir->filePath("xorriso")), shown);
            QCOMPARE(IsoinfoPaths(image, start, joliet ? "-J" : fs.endsWith("Rock Ridge") ? "-R" : ""), shown.keys());
        }
        if (udf) {
            const QMap<QString, QString> info = UdfInfo(image, start, end - 1);
            QCOMPARE(info.value("label"), label);
            QCOMPARE(info.value("numfiles"), QString::number(3));
            QCOMPARE(info.value("numdirs"), QString::number(2));
            // udfclient (a second each) reads the tree after the last session.
            if (i == sessions.size() - 1) {
                const QString volume =
                    QStringList{info.value("fullvsid"), info.value("vid"), info.value("lvid"), info.value("fsid")}.join(':');
                QCOMPARE(UdfclientTree(image, volume, m_dir->filePath("udfclient")), expected);
            }
        }
    }
}

// A file list over a continued disc decides what the new session holds, on every kind of medium
// with every file system that keeps names as they are: of two files whose names differ only in
// letter case the one the list leaves out is gone and the other stays, an added file keeps its own
// name, and libudfread (the reader of VLC and libbluray) reads every kept file of the UDF tree. A
// list that keeps a file the disc does not hold ends the job before anything is written.
void TestCorvaleBurn::commandLineContinuesByTheList_data() { MediaRows({"ISO with Rock Ridge", "UDF", "ISO+UDF"}); }

void TestCorvaleBurn::commandLineContinuesByTheList()
{
    QFETCH(int, medium);
    QFETCH(QString, fs);
    QM_REQUIRE_TOOLS("xorriso");
    m_drives.drives[0].medium.type = medium;
    WriteDrives();
    const bool udf = fs != "ISO with Rock Ridge";
    const QString type = fs == "UDF" ? "UDF" : fs == "ISO+UDF" ? "DATA" : "ISO";
    // The first session has Rock Ridge; the later ones leave the ISO settings automatic (level 2,
    // short names, no Rock Ridge of their own): the disc's Rock Ridge tree goes on all the same.
    const std::function<void(IniFile &)> settings = [](IniFile &ini) {
        ini.WriteBool("Quellmore", "Verify", true);
        ini.WriteBool("Quellmore", "AutoISO", true);
    };
    const std::function<void(IniFile &)> rockRidge = [&](IniFile &ini) {
        settings(ini);
        ini.WriteBool("Quellmore", "AutoISO", false);
        ini.WriteInteger("Quellmore", "ISOFileSystem", 2);
        ini.WriteInteger("Quellmore", "FileLength", 2);
    };
    const QString src = m_dir->filePath("list");
    const QByteArray big = PatternBytes(3 << 20, 5);
    // The disc lists the twin that goes first.
    WriteFile(src + "/one/Same.txt", "the twin that goes");
    WriteFile(src + "/one/same.TXT", big);
    WriteFile(src + "/one/Docs/small.txt", "small");
    WriteFile(src + "/one/Docs/tiny.txt", "t");
    WriteFile(src + "/add/added.txt", "added later");
    WriteList(src + "/two.vrel",
              {KeptFile("same.TXT", "\\same.TXT"),
               KeptFolder("Docs", {KeptFile("small.txt", "\\Docs\\small.txt"), KeptFile("tiny.txt", "\\Docs\\tiny.txt")}),
               AddedFile("added.txt", src + "/add/added.txt")});
    WriteList(src + "/three.vrel", {KeptFile("same.TXT", "\\same.TXT"), KeptFile("gone.txt", "\\gone.txt")});

    ChildRun run = RunCorvale({type, src + "/one/*", "D", "-B", "ONE", "-X"}, udf ? settings : rockRidge);
    QVERIFY2(run.ended && run.exitCode == 0, qPrintable(run.output + run.log));
    run = RunCorvale({type, src + "/two.vrel", "D", "-BM", "TWO", "-X"}, settings);
    QVERIFY2(run.ended && run.exitCode == 0, qPrintable(run.output + run.log));
    QVERIFY2(run.log.contains("] 4 files (") && run.log.contains("] Verify process completed successfully (4 files checked)"),
             qPrintable(run.log));

    const Tree expected{
        {"Docs", kDir}, {"Docs/small.txt", "small"}, {"Docs/tiny.txt", "t"}, {"added.txt", "added later"}, {"same.TXT", big}};
    qint64 start = 0, end = 0;
    const QString image = DiscImage(DescriptionPath(), m_dir->filePath("disc.iso"), start, end);
    QVERIFY(!image.isEmpty());
    if (!udf) {
        QCOMPARE(XorrisoTree(image, start, false, m_dir->filePath("xorriso")), expected);
    } else {
        if (fs == "ISO+UDF")
            QCOMPARE(XorrisoTree(image, start, false, m_dir->filePath("xorriso")), UpperCase(expected));
        // libudfread finds the volume by the anchor at sector 256, which on a disc of sessions
        // written one after another is the first session's: the anchor at the end of the last
        // session is read when the first one is out of the way.
        QFile disc(image);
        QVERIFY(disc.open(QIODevice::ReadWrite));
        if (start > 0)
            QVERIFY(disc.seek(256 * 2048) && disc.write(QByteArray(2048, '\0')) == 2048);
        disc.close();
        const qmtest::ProcessRun lister = qmtest::RunProcess(QStringLiteral(UDF_LISTING_PATH), {image});
        QVERIFY2(lister.exitCode == 0, qPrintable(lister.output));
        QStringList listed = lister.output.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(!listed.isEmpty() && listed.takeFirst() == "V TWO", qPrintable(lister.output));
        QStringList want;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            want << (it.value() == kDir
                         ? "D /" + it.key()
                         : QStringLiteral("F /%1 %2 %3")
                               .arg(it.key())
                               .arg(it.value().size())
                               .arg(QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Md5).toHex())));
        want.sort();
        QCOMPARE(listed, want);
    }

    // A kept file the disc does not hold: nothing is written, and the log says which.
    const auto discNow = [&](const QString &name) {
        qint64 s = 0, e = 0;
        QFile f(DiscImage(DescriptionPath(), m_dir->filePath(name), s, e));
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
    };
    const QByteArray before = discNow("before.iso");
    run = RunCorvale({type, src + "/three.vrel", "D", "-BM", "THREE", "-X"}, settings);
    QVERIFY2(run.ended && run.exitCode == 1, qPrintable(run.output + run.log));
    QVERIFY2(run.log.contains("The compilation keeps \"/gone.txt\" of the disc, but the disc does not hold it."),
             qPrintable(run.log));
    QVERIFY2(!run.log.contains("Burn process"), qPrintable(run.log));
    QCOMPARE(discNow("after.iso"), before);
}

// A Rock Ridge disc of another tool, continued: the names keep their case, also those of the files
// added, the files and folders their permissions and the link stays a link, for the new session's
// readers.
void TestCorvaleBurn::commandLineKeepsRockRidge()
{
    QM_REQUIRE_TOOLS("xorriso", "isoinfo");
    const QString old = m_dir->filePath("rr/old");
    WriteFile(old + "/MixedDir/Lower case.txt", "lower");
    WriteFile(old + "/run.sh", "#!/bin/sh\n");
    QFile::setPermissions(old + "/MixedDir/Lower case.txt",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther);
    QFile::setPermissions(old + "/run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QVERIFY(QFile::link("MixedDir/Lower case.txt", old + "/link"));
    int code = 0;
    Run(QStandardPaths::findExecutable("xorriso"),
        {"-as", "mkisofs", "-R", "-J", "-V", "OLD", "-o", m_dir->filePath("rr/old.iso"), old}, &code);
    QCOMPARE(code, 0);
    Medium &m = m_drives.drives[0].medium;
    m.type = mtcCD_R;
    m.status = mtIncompleteDisk;
    Session s;
    s.tracks << dataTrack(m_dir->filePath("rr/old.iso"));
    m.sessions << s;
    WriteDrives();
    WriteFile(m_dir->filePath("rr/add/added.txt"), "added");
    WriteFile(m_dir->filePath("rr/add/why?.txt"), "a question");
    const auto verifying = [](IniFile &ini) { ini.WriteBool("Quellmore", "Verify", true); };
    // A name the disc holds already: an unattended run replaces nothing and drops nothing, so the
    // job ends before writing, with the reason.
    WriteFile(m_dir->filePath("rr/add/run.sh"), "replaced");
    const ChildRun refused = RunCorvale({"ISO", m_dir->filePath("rr/add/*"), "D", "-BM", "NEW", "-X"}, verifying);
    QVERIFY2(refused.ended && refused.exitCode != 0, qPrintable(refused.output + refused.log));
    QVERIFY2(refused.output.contains("rr/add/run.sh\": an item of that name is already in the compilation"),
             qPrintable(refused.output));
    QVERIFY2(refused.log.contains("Nothing was burned."), qPrintable(refused.log));
    Medium untouched;
    tessamond::Status error;
    QVERIFY2(readMedium(DescriptionPath(), 'D', untouched, error), qPrintable(error.text));
    QCOMPARE(untouched.sessions.size(), 1);
    QVERIFY(QFile::remove(m_dir->filePath("rr/add/run.sh")));

    // The options ask for plain ISO 9660 names; the disc's Rock Ridge tree goes on all the same.
    const ChildRun run = RunCorvale({"ISO", m_dir->filePath("rr/add/*"), "D", "-BM", "NEW", "-X"}, verifying);
    QVERIFY2(run.ended && run.exitCode == 0, qPrintable(run.output + run.log));
    QVERIFY2(run.log.contains("] Verify process completed successfully"), qPrintable(run.log));
    // The disc's Joliet tree goes on too, and says what it makes of a name it cannot hold.
    QVERIFY2(run.log.contains("] Name changed on the disc: /why?.txt -> why_.txt (Joliet)"), qPrintable(run.log));

    qint64 start = 0, end = 0;
    const QString image = DiscImage(DescriptionPath(), m_dir->filePath("rr/disc.iso"), start, end);
    QVERIFY(!image.isEmpty() && start > 0);
    const QString listing = Run(QStandardPaths::findExecutable("isoinfo"),
                                {"-R", "-l", "-i", image, "-T", QString::number(start)});
    // "-rw-rw-r--   1    0    0   5 Dec 12 2026 [  33 00]  Lower case.txt"
    const auto modeOf = [&](const QString &name) {
        for (const QString &line : listing.split('\n'))
            if (line.trimmed().endsWith("]  " + name) || line.contains("]  " + name + " ->"))
                return line.trimmed().left(10);
        return QString("<%1 missing>").arg(name);
    };
    QCOMPARE(modeOf("Lower case.txt"), QString("-rw-rw-r--"));
    QCOMPARE(modeOf("run.sh"), QString("-rwxr-xr-x"));
    QCOMPARE(modeOf("MixedDir"), QString("drwxr-xr-x"));
    QCOMPARE(modeOf("link"), QString("lrwxrwxrwx"));
    QVERIFY2(listing.contains("link -> MixedDir/Lower case.txt"), qPrintable(listing));
    const Tree shown = XorrisoTree(image, start, false, m_dir->filePath("rr/x"));
    QCOMPARE(shown.value("MixedDir/Lower case.txt"), QByteArray("lower"));
    // An added file keeps its own name in the Rock Ridge tree, like the disc's files; the plain
    // ISO 9660 tree has it in the options' short form.
    QCOMPARE(shown.value("added.txt"), QByteArray("added"));
    QVERIFY2(!shown.contains("ADDED.TXT"), qPrintable(QStringList(shown.keys()).join(' ')));
    QVERIFY(IsoinfoPaths(image, start, "").contains("ADDED.TXT"));
    QCOMPARE(shown.value("run.sh"), QByteArray("#!/bin/sh\n"));
}

// The drives the README offers for a first try without hardware: the command line burns on them.
void TestCorvaleBurn::repositoryDrivesBurn()
{
    QM_REQUIRE_TOOLS("xorriso");
    const QString folder = m_dir->filePath("example");
    const QString description = folder + "/drives.json";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(QM_SOURCE_DIR "/examples/drives/drives.json"), description));
    WriteFile(folder + "/src/hello.txt", "hello");
    const ChildRun run = corvaletest::RunCorvale(folder, description,
                                                 {"DATA", folder + "/src/hello.txt", "D", "-B", "TRY", "-X"});
    QVERIFY2(run.ended && run.exitCode == 0, qPrintable(run.output + run.log));
    Medium bd;
    tessamond::Status error;
    QVERIFY2(readMedium(description, 'E', bd, error), qPrintable(error.text));
    QCOMPARE(bd.type, int(mtcBluray_RE));
    QVERIFY(bd.sessions.isEmpty());
    qint64 start = 0, end = 0;
    const QString image = DiscImage(description, folder + "/disc.iso", start, end);
    QVERIFY(!image.isEmpty());
    const Tree shown = XorrisoTree(image, start, false, folder + "/x");
    QVERIFY2(shown.values().contains(QByteArray("hello")), qPrintable(QStringList(shown.keys()).join(' ')));
}

// A disc whose session cannot be continued: the job ends with the reason in the log before
// anything is written, and the program fails.
void TestCorvaleBurn::commandLineRefusesContinuation()
{
    QM_REQUIRE_TOOLS("xorriso");
    const QString iso = MakeIso(m_dir->filePath("refused"));
    QVERIFY2(!iso.isEmpty(), "xorriso made no image");
    // Every descriptor's root record points far beyond the end of the disc.
    QFile f(iso);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray data = f.readAll();
    for (int sector = 16; data.mid(sector * 2048 + 1, 5) == "CD001" && quint8(data[sector * 2048]) != 255; ++sector) {
        qToLittleEndian<quint32>(0x70000000, data.data() + sector * 2048 + 158);
        qToBigEndian<quint32>(0x70000000, data.data() + sector * 2048 + 162);
    }
    QVERIFY(f.seek(0) && f.write(data) == data.size());
    f.close();
    Medium &m = m_drives.drives[0].medium;
    m.type = mtcCD_R;
    m.status = mtIncompleteDisk;
    Session s;
    s.tracks << dataTrack(iso);
    m.sessions << s;
    WriteDrives();
    const ChildRun run = RunCorvale({"ISO", m_dir->filePath("tree"), "D", "-BM", "NEW", "-X"}, {});
    QVERIFY2(run.ended, qPrintable(run.output));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.log.contains("] The file system of the disc is not compatible with current compilation. Session 1 cannot be "),
             qPrintable(run.log));
    QVERIFY2(run.log.contains("The disc was not written"), qPrintable(run.log));
    QVERIFY2(!run.log.contains("Burn process"), qPrintable(run.log));
    QCOMPARE(TrackFiles(DescriptionPath(), 'D').size(), 1);   // the first session only
}

// The burn of a command line whose settings folder is full: the disc is written, the earlier log
// and every program's settings stay byte for byte, and both failures reach the error output.
// Nothing of a Linux tree is lost: names that differ only in case are two files, a dot-file is an
// ordinary file, a date of the 1980s stays, a name with a tab is burned under a name the file
// system holds; read back by an independent reader.
void TestCorvaleBurn::commandLineKeepsALinuxTree_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("udfReader");
    QTest::newRow("UDF, read by 7z") << "UDF" << true;
    QTest::newRow("ISO with Rock Ridge, read by xorriso") << "ISO" << false;
}

void TestCorvaleBurn::commandLineKeepsALinuxTree()
{
    QFETCH(QString, type);
    QFETCH(bool, udfReader);
    QM_REQUIRE_TOOLS("7z", "xorriso");
    WriteDrives();
    const QString src = m_dir->filePath("linux");
    WriteFile(src + "/Same.txt", "upper");
    WriteFile(src + "/same.TXT", "lower");
    WriteFile(src + "/.profile", "dot");
    WriteFile(src + "/old.txt", "from 1985");
    WriteFile(src + "/tab\tname.txt", "tab");
    const QDateTime old(QDate(1985, 6, 1), QTime(12, 0));
    QFile oldFile(src + "/old.txt");
    QVERIFY(oldFile.open(QIODevice::ReadWrite) && oldFile.setFileTime(old, QFileDevice::FileModificationTime));
    oldFile.close();

    const ChildRun run = RunCorvale({type, src + "/*", "D", "-B", "LINUX", "-X"}, [&](IniFile &ini) {
        ini.WriteBool("Quellmore", "AutoISO", false);
        ini.WriteInteger("Quellmore", "ISOFileSystem", 2);   // Rock Ridge
        ini.WriteInteger("Quellmore", "FileLength", 2);
    });
    QVERIFY2(run.ended && run.exitCode == 0, qPrintable(run.output + run.log));
    const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
    QCOMPARE(tracks.size(), 1);
    const QString out = Extract(tracks.first(), m_dir->filePath("out"), udfReader);
    QVERIFY2(!out.isEmpty(), "the written session could not be read back");
    QMap<QString, QByteArray> written = qmtest::TreeContents(out);
    const QString tabName = written.contains("tab\tname.txt") ? "tab\tname.txt" : "tab_name.txt";
    QCOMPARE(written,
             (QMap<QString, QByteArray>{
                 {"Same.txt", "upper"}, {"same.TXT", "lower"}, {".profile", "dot"}, {"old.txt", "from 1985"}, {tabName, "tab"}}));
    QCOMPARE(QFileInfo(out + "/old.txt").lastModified().date(), old.date());
}

void TestCorvaleBurn::commandLineBurnOnAFullSettingsFolder()
{
    if (!TinyFileSystem::Available())
        QSKIP("this system lets no user mount a small file system (unshare -rm)");
    WriteDrives();
    const QString settingsFolder = m_dir->filePath("child/Quellmore/Quellmore/");
    QByteArray settingsBefore, logBefore = "[09:00:00] the log of an earlier job\n";
    const ChildRun run = RunCorvale(
        {"DATA", m_dir->filePath("tree"), "D", "-B", "FULL", "-X"},
        [&](IniFile &ini) {
            ini.WriteString("Sonvell", "Height", "600");
            ini.WriteString("ISO", "Media", "2");
            ini.WriteInteger("Quellmore", "Device", 3);
            if (!ini.UpdateFile())
                qFatal("cannot write the settings of the child");
            WriteFile(settingsFolder + "log.txt", logBefore);
            QFile f(settingsFolder + "quellmore.ini");
            if (f.open(QIODevice::ReadOnly))
                settingsBefore = f.readAll();
        },
        0);
    QVERIFY2(run.ended, qPrintable(run.output));
    QVERIFY(settingsBefore.contains("[Sonvell]"));
    QFile settings(settingsFolder + "quellmore.ini");
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settingsBefore);
    QCOMPARE(run.log.toUtf8(), logBefore);
    QCOMPARE(QDir(settingsFolder).entryList(QDir::Files | QDir::Hidden), QStringList({"log.txt", "quellmore.ini"}));
    // Every line of an unattended job's log goes to standard error too.
    QVERIFY2(run.output.contains("] The log could not be saved to \"" + settingsFolder + "log.txt\": No space left on device"),
             qPrintable(run.output));
    QVERIFY2(run.output.contains("corvale: The settings could not be saved. " + settingsFolder
                                 + "quellmore.ini: No space left on device"),
             qPrintable(run.output));
    QCOMPARE(TrackFiles(DescriptionPath(), 'D').size(), 1);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

// ---- the window's checks before a burn ---------------------------------------------------------------

// The disc-size list and the capacity meter follow the medium in the drive: at the start, and
// after Refresh when another disc was inserted; an appendable disc's free space is what remains.
void TestCorvaleBurn::discSizeFollowsTheMedium()
{
    m_drives.drives[0].medium.type = mtcBluray_RE;
    auto w = Window({});
    QCOMPARE(w->cb_Disc->currentIndex(), compilation::DiscIndexForMedium(mtcBluray_RE, 0, -1));
    QVERIFY(w->cb_Disc->currentText().startsWith("Blu-ray 25"));
    QCOMPARE(w->SessionUsedSize, 0);

    // Another disc, then Refresh: a DVD+R, then a CD-R that already holds a session.
    struct Turn {
        int type;
        qint64 usedSectors;
        int index;
    };
    for (const Turn &turn : {Turn{mtcDVD_PLUS_R, 0, 1}, Turn{mtcCD_R, 1000, 0}}) {
        Medium m;
        m.type = turn.type;
        if (turn.usedSectors > 0) {
            Track zeros;
            zeros.sectors = turn.usedSectors;
            m.status = 1;
            m.sessions << Session{{zeros}};
        }
        tessamond::Status error;
        QVERIFY2(saveMediumState(DescriptionPath(), 'D', m, error), qPrintable(error.text));
        w->Refresh1->trigger();
        QCOMPARE(w->cb_Disc->currentIndex(), turn.index);
        if (turn.usedSectors > 0)
            QVERIFY2(w->SessionUsedSize >= turn.usedSectors * 2048, qPrintable(QString::number(w->SessionUsedSize)));
        else
            QCOMPARE(w->SessionUsedSize, 0);
    }
    QVERIFY(w->close());
}

void TestCorvaleBurn::beforeBurnChecks_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("oldSession");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<QString>("prompt");       // insert prompt shown (then cancelled), empty for none
    QTest::addColumn<bool>("eraseQuestion");   // the erase question is asked (and answered OK)
    QTest::addColumn<QString>("result");       // the last red or green line, empty when nothing ran
    QTest::newRow("blank") << int(mtcDVD_PLUS_R) << -1 << false << qint64(0) << "" << false
                           << "Burn process completed successfully";
    QTest::newRow("appendable CD-R") << int(mtcCD_R) << int(mtIncompleteDisk) << true << qint64(0) << "" << false
                                     << "Burn process completed successfully";
    QTest::newRow("full CD-R") << int(mtcCD_R) << int(mtCompleteDisk) << true << qint64(0) << "The disc is not writable." << false
                               << "";
    QTest::newRow("rewritable with a file system")
        << int(mtcDVD_PLUS_RW) << -1 << true << qint64(0) << "" << true << "Burn process completed successfully";
    QTest::newRow("no disc") << int(mtcNone) << -1 << false << qint64(0) << "There is no disc in the drive." << false << "";
    QTest::newRow("disc too small") << int(mtcDVD_PLUS_R) << -1 << false << qint64(40) << "" << false
                                    << "Prepare process failed (There is not enough space on the disc)";
}

void TestCorvaleBurn::beforeBurnChecks()
{
    QFETCH(int, mediumType);
    QFETCH(int, status);
    QFETCH(bool, oldSession);
    QFETCH(qint64, capacity);
    QFETCH(QString, prompt);
    QFETCH(bool, eraseQuestion);
    QFETCH(QString, result);
    Medium &m = m_drives.drives[0].medium;
    m.type = mediumType;
    m.status = status;
    m.capacity = capacity;
    if (oldSession) {
        const QString iso = MakeIso(m_dir->filePath("old"));
        if (iso.isEmpty())
            QFAIL("xorriso could not make a disc with a file system");
        Session s;
        s.tracks << dataTrack(iso);
        m.sessions << s;
    }
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    QCOMPARE(w->int_TotalFiles, 4);

    // The insert prompt is modal: note its message and cancel it.
    QStringList prompts;
    QPointer<QWidget> noted;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->inherits("Tfrm_Insert")) {
            if (noted != modal)
                prompts << modal->findChild<QLabel *>("lbl_Message")->text();
            noted = modal;
            QMetaObject::invokeMethod(modal, "reject");
        }
    });
    closer.start(20);
    m_fake->messages->answers = {QMessageBox::Ok};
    w->btn_Burn->click();   // returns once the checks have stopped or the burn has started
    if (w->pnl_Process->isVisible())
        QVERIFY(WaitForJobEnd(*w));
    closer.stop();

    QCOMPARE(prompts, prompt.isEmpty() ? QStringList{} : QStringList{prompt});
    bool asked = false;
    for (const auto &shown : m_fake->messages->shown)
        asked = asked || shown.text.startsWith("The rewritable disc you inserted is not empty.");
    QCOMPARE(asked, eraseQuestion);
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    if (result.isEmpty()) {
        QVERIFY(!w->pnl_Process->isVisible());   // the project panel stays
        QVERIFY(log.isEmpty());
    } else {
        QVERIFY2(log.contains("] " + result), qPrintable(log));
        QVERIFY(!w->pnl_Process->btn_Cancel->isVisible());
        w->pnl_Process->btn_Advance->click();
        QVERIFY(w->pnl_Project->isVisible());
        QVERIFY(w->pnl_Process->mem_MainLog->toPlainText().isEmpty());
        QCOMPARE(w->windowTitle(), QString("Corvale - Quellmore"));
    }
    QVERIFY(w->close());
}

void TestCorvaleBurn::writeErrorEndsRedAndUnlocks()
{
    m_drives.drives[0].faults.writeErrorAtSector = 60;
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "SaveLog", false);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Window({"UDF", m_dir->filePath("tree"), "D"});
    w->pnl_Process->chk_ShutDown->setChecked(true);   // shut down when done, also after a failure
    w->btn_Burn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), kRunLimitMs);
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Burn process failed (Write error at sector 60"), qPrintable(log));
    QVERIFY(!log.contains("completed successfully"));
    QCOMPARE(w->pnl_Process->pnl_Action->text(), QString("Process failed"));
    QCOMPARE(m_fake->taskbar->state, platform::TaskbarState::Error);
    QVERIFY(m_fake->sounds->played.contains(platform::SoundKind::Error));
    QVERIFY2(Tray().contains("unlock"), qPrintable(Tray()));
    QCOMPARE(w->Job().Copy(), 0);   // no further copy
    QCOMPARE(w->ExitStatus(), 1);
    QCOMPARE(m_fake->power->powerOffCalls, 1);
    // The log is saved before the shut-down although SaveLog is off.
    QVERIFY(ReadText(SettingsPaths::LogFile()).contains("] Burn process failed ("));
}

void TestCorvaleBurn::failedBurnLeavesNoRunningProgress()
{
    // A failed burn has no finalize step; its progress display still ends with the run, so the
    // caption of the project panel stays as it is.
    m_drives.drives[0].faults.writeErrorAtSector = 60;
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY(!w->JobBusy());
    w->pnl_Process->btn_Advance->click();
    QTest::qWait(300);
    QCOMPARE(w->windowTitle(), QString("Corvale - Quellmore"));
    QVERIFY(w->close());
}

void TestCorvaleBurn::cancelDuringBurnKeepsWindowUntilTheEnd()
{
    // A paced drive writing at 1x CD speed: the burn lasts long enough to be cancelled.
    m_drives.pace = 1;
    m_drives.drives[0].medium.type = mtcCD_R;
    m_drives.drives[0].writeSpeeds = {150};
    WriteFile(m_dir->filePath("tree/big.bin"), PatternBytes(4 << 20, 3));
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->btn_Burn->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->pnl_Process->mem_MainLog->toPlainText().contains("Burn process started"), kRunLimitMs);

    // A close request during the burn asks the Cancel question; No keeps burning.
    m_fake->messages->answers = {QMessageBox::No};
    QVERIFY(!w->close());
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY(m_fake->messages->shown.last().text.startsWith("If you stop this disc burn now"));
    QCOMPARE(w->Job().State(), burn::JobState::Running);

    // Yes aborts; until the engine has ended the job the window refuses to close.
    m_fake->messages->answers = {QMessageBox::Yes};
    w->pnl_Process->btn_Cancel->click();
    QVERIFY(!w->pnl_Process->btn_Cancel->isEnabled());
    const int questions = m_fake->messages->shown.size();
    if (w->JobBusy())
        QVERIFY(!w->close());
    QCOMPARE(m_fake->messages->shown.size(), questions);   // no second question
    QVERIFY(WaitForJobEnd(*w));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Cancelling"), qPrintable(log));
    QVERIFY2(log.contains("] Burn process failed ("), qPrintable(log));
    QVERIFY(Tray().contains("unlock"));
    QVERIFY(w->close());
}

void TestCorvaleBurn::cancelledPreparationLeavesTheDrive()
{
    // A few files, which the walk would check long before a Cancel that waited for it: the Cancel
    // comes as the job shows the preparation window, before its worker has begun.
    const QString few = m_dir->filePath("few");
    for (int i = 0; i < 4; ++i)
        WriteFile(few + QStringLiteral("/item %1.txt").arg(i), "x");
    auto w = Window({"ISO", few, "D"});
    // Cancel in the preparation window as it shows; a close request of the main window meanwhile
    // is refused.
    bool cancelled = false, closeRefused = false;
    connect(&w->Job(), &burn::Job::PreparationShown, w.get(), [&] {
        for (QWidget *window : w->findChildren<QWidget *>())
            if (window->inherits("Tfrm_Prepare") && window->isVisible())
                if (auto *cancel = window->findChild<QPushButton *>("btn_Cancel"); cancel && cancel->isEnabled()) {
                    cancel->click();
                    cancelled = true;
                    closeRefused = !w->close();
                    return;
                }
    });
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY(cancelled);
    QVERIFY(closeRefused);
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Operation cancelled by user"), qPrintable(log));
    QVERIFY(!log.contains("Burn process"));
    QCOMPARE(w->pnl_Process->pnl_Action->text(), QString("Operation cancelled by user"));
    QVERIFY(TrackFiles(DescriptionPath(), 'D').isEmpty());
    QVERIFY2(!Tray().contains("unlock") && !Tray().contains("eject"), qPrintable(Tray()));
    QVERIFY(w->close());
}

void TestCorvaleBurn::verifiesTheWrittenFiles()
{
    QM_REQUIRE_TOOLS("xorriso");
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Verify", true);
        QVERIFY(ini.UpdateFile());
    }
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    // The disc is "mounted" where its last session is extracted.
    const auto mounted = [this](TDiscTree, QString &error) -> std::unique_ptr<DiscFiles> {
        const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
        const QString folder = tracks.isEmpty() ? QString() : Extract(tracks.last(), m_dir->filePath("mounted"), false);
        if (folder.isEmpty()) {
            error = "extraction failed";
            return nullptr;
        }
        return FolderDiscFiles(folder);
    };
    w->OpenWrittenDisc = mounted;
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Verify process completed successfully (4 files checked)"), qPrintable(log));

    // A close request during the verification is refused; it cancels the verification, which
    // ends red, and the window closes only afterwards.
    w->pnl_Process->btn_Advance->click();
    QVERIFY(QDir(mediumFolder(DescriptionPath(), 'D')).removeRecursively());   // a blank disc again
    bool closeRefused = false;
    w->OpenWrittenDisc = [&](TDiscTree tree, QString &error) {
        closeRefused = w->Job().State() == burn::JobState::Verifying && !w->close();
        return mounted(tree, error);
    };
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    QVERIFY(closeRefused);
    log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Verify process cancelled") && !log.contains("Verify process completed"), qPrintable(log));

    // A disc that cannot be read back fails the verification with a reason.
    w->pnl_Process->btn_Advance->click();
    w->OpenWrittenDisc = [](TDiscTree, QString &error) -> std::unique_ptr<DiscFiles> {
        error = "No disc in the drive";
        return nullptr;
    };
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("Unable to read the file system (ISO 9660): No disc in the drive")
                 && log.contains("] Verify process failed"),
             qPrintable(log));
    QVERIFY(w->close());
}

void TestCorvaleBurn::copiesOfAJob()
{
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->Burn.Fields.int_Copies = 2;
    w->Burn.Fields.str_DiscTitle = "COPY%disc%";
    w->btn_Burn->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->pnl_Process->mem_MainLog->toPlainText().contains("Disc #2 of 2"), kRunLimitMs);
    QVERIFY(WaitForJobEnd(*w));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QCOMPARE(log.count("Corvale - Quellmore"), 1);   // one header for the job
    QCOMPARE(log.count("] Burn process completed successfully"), 2);
    QCOMPARE(w->txt_DiscName->text(), QString("COPY2"));
    QCOMPARE(TrackFiles(DescriptionPath(), 'D').size(), 2);
    QCOMPARE(Tray().count("eject"), 2);
    QVERIFY(w->close());
}

void TestCorvaleBurn::higherPriorityIsWrittenFirst()
{
    QM_REQUIRE_TOOLS("isoinfo");
    const QString isoinfo = qmtest::ToolPath("isoinfo");
    WriteFile(m_dir->filePath("prio/a.txt"), PatternBytes(10000, 4));
    WriteFile(m_dir->filePath("prio/z.txt"), PatternBytes(10000, 5));
    auto w = Window({"ISO", m_dir->filePath("prio") + "/*", "D"});
    // By name a.txt would come first; z.txt has the highest priority.
    for (pugi::xml_node c = w->xml_Compilation.RootElement().first_child(); c; c = c.next_sibling())
        compilation::SetItemAttr(c, "priority", compilation::Attr(c, "name") == "z.txt" ? "100" : "0");
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    const QStringList tracks = TrackFiles(DescriptionPath(), 'D');
    QCOMPARE(tracks.size(), 1);
    const QString listing = Run(isoinfo, {"-l", "-i", tracks.first()});
    // "... [     27 00]  A.TXT;1": the extent stands in the brackets.
    QHash<QString, int> extent;
    const QRegularExpression line(R"(\[\s*(\d+)\s+\d+\]\s+(\S+?)(;1)?$)");
    for (const QString &l : listing.split('\n'))
        if (const auto m = line.match(l.trimmed()); m.hasMatch())
            extent.insert(m.captured(2), m.captured(1).toInt());
    QVERIFY2(extent.contains("A.TXT") && extent.contains("Z.TXT"), qPrintable(listing));
    QVERIFY2(extent["Z.TXT"] < extent["A.TXT"], qPrintable(listing));
    QVERIFY(w->close());
}

void TestCorvaleBurn::discTools_data()
{
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("oldSession");
    QTest::addColumn<QString>("eraseRefused");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");   // the start of the last message shown
    QTest::newRow("erase rewritable") << int(mtcDVD_PLUS_RW) << -1 << true << ""
                                      << "erase"
                                      << "Disc erased successfully.";
    QTest::newRow("erase write-once") << int(mtcDVD_PLUS_R) << -1 << false << ""
                                      << "erase"
                                      << "The disc is not erasable.";
    QTest::newRow("erase without disc") << int(mtcNone) << -1 << false << ""
                                        << "erase"
                                        << "There is no disc in the drive.";
    QTest::newRow("erase refused") << int(mtcCD_RW) << -1 << true << "The drive refused to erase."
                                   << "erase"
                                   << "The drive refused to erase.";
    QTest::newRow("close appendable") << int(mtcCD_R) << int(mtIncompleteDisk) << true << ""
                                      << "close"
                                      << "Session closed successfully.";
    QTest::newRow("close blank") << int(mtcDVD_PLUS_R) << -1 << false << ""
                                 << "close"
                                 << "Cannot close last session.\nThe disc in drive";
}

void TestCorvaleBurn::discTools()
{
    QFETCH(int, mediumType);
    QFETCH(int, status);
    QFETCH(bool, oldSession);
    QFETCH(QString, eraseRefused);
    QFETCH(QString, command);
    QFETCH(QString, message);
    Medium &m = m_drives.drives[0].medium;
    m.type = mediumType;
    m.status = status;
    m_drives.drives[0].faults.eraseRefused = eraseRefused;
    if (oldSession) {
        const QString iso = MakeIso(m_dir->filePath("old"));
        if (iso.isEmpty())
            QFAIL("xorriso could not make a disc with a file system");
        Session s;
        s.tracks << dataTrack(iso);
        m.sessions << s;
    }
    // A disc with data is offered for continuation when the window starts; these commands work
    // on the disc alone.
    m_fake->messages->answers = {QMessageBox::No};
    auto w = Window({});
    m_fake->messages->answers = {QMessageBox::Ok};
    if (command == "erase")
        w->btn_EraseClick();
    else
        w->Closesession1Click();
    QVERIFY(!m_fake->messages->shown.isEmpty());
    QVERIFY2(m_fake->messages->shown.last().text.startsWith(message), qPrintable(m_fake->messages->shown.last().text));
    if (message == "Disc erased successfully.")
        QVERIFY(TrackFiles(DescriptionPath(), 'D').isEmpty());
    QVERIFY(w->close());
}

void TestCorvaleBurn::speedListAndEject()
{
    m_drives.drives[0].medium.type = mtcNone;
    auto w = Window({});
    // Without a disc the list of the disc size (DVD in data mode).
    QStringList entries;
    for (int i = 0; i < w->cb_WriteSpeed->count(); ++i)
        entries << w->cb_WriteSpeed->itemText(i);
    QCOMPARE(entries, (QStringList{"16x", "12x", "8x", "6x", "4x", "2x"}));
    QCOMPARE(w->DriveSpeedUnit, 1385);
    QVERIFY(w->cb_WriteSpeed->isEnabled());
    w->EjectDisc1Click();
    QCOMPARE(Tray(), QString("unlock\neject\n"));
    QVERIFY(w->close());
}

void TestCorvaleBurn::optionsReachTheEngineAndTheLabel()
{
    auto w = Window({});
    w->cb_FS->setCurrentIndex(1);   // ISO
    QTimer editor;
    connect(&editor, &QTimer::timeout, [&] {
        auto *options = qobject_cast<options::Tfrm_Options *>(QApplication::activeModalWidget());
        if (!options)
            return;
        options->chk_AutoISO->setChecked(false);
        options->cb_FileSystem->setCurrentIndex(1);   // ISO 9660 + Joliet
        options->txt_DiscName->setText("LBL%disc%");
        options->btn_OK->click();
    });
    editor.start(20);
    w->Options1->trigger();
    editor.stop();
    QVERIFY(w->sdk_Burner().Options.Switches.contains(osJolietFileSystem));
    QCOMPARE(w->int_MaxChars, 64);
    QCOMPARE(w->txt_DiscName->text(), QString("LBL1"));
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadString("Quellmore", "CorvaleLabel", ""), QString("LBL%disc%"));
    QVERIFY(w->close());
}

// What the user chooses in the window reaches the disc the job writes.
void TestCorvaleBurn::windowChoicesReachTheDisc_data()
{
    QTest::addColumn<QString>("choice");
    QTest::newRow("Finalize disc") << "finalize";
    QTest::newRow("write speed of the list") << "speed";
    QTest::newRow("disc name typed") << "name";
    QTest::newRow("copies") << "copies";
    QTest::newRow("no eject") << "noeject";
    QTest::newRow("Verify disc ticked on the process panel") << "tick";
    QTest::newRow("Verify disc unticked on the process panel") << "untick";
}

void TestCorvaleBurn::windowChoicesReachTheDisc()
{
    QFETCH(QString, choice);
    auto w = Window({"ISO", m_dir->filePath("tree"), "D"});
    w->Burn.Fields.Finalize = choice == "finalize";
    w->Burn.Fields.Verify = choice == "untick";
    w->Burn.Fields.int_Copies = choice == "copies" ? 2 : 1;
    w->Burn.Fields.Eject = choice != "noeject";
    if (choice == "speed") {
        // The drive's list: 16x, 8x, 4x, 2x.
        QCOMPARE(w->cb_WriteSpeed->itemText(2), QString("4x"));
        w->cb_WriteSpeed->setCurrentIndex(2);
        emit w->cb_WriteSpeed->activated(2);
    }
    if (choice == "name")
        w->txt_DiscName->setText("TYPED%disc%");
    // The tick is changed as the burn starts, before the burn has ended.
    if (choice == "tick" || choice == "untick")
        connect(&w->Job(), &burn::Job::VerifyTicked, w.get(), [&w, choice] {
            QTimer::singleShot(0, w.get(), [&w, choice] { w->pnl_Process->chk_Verify->setChecked(choice == "tick"); });
        });
    w->btn_Burn->click();
    QVERIFY(WaitForJobEnd(*w));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(w->Job().Result().completed, qPrintable(log));

    Medium disc;
    tessamond::Status error;
    QVERIFY(readMedium(DescriptionPath(), 'D', disc, error));
    QCOMPARE(disc.sessions.size(), choice == "copies" ? 2 : 1);
    QCOMPARE(disc.status, choice == "finalize" ? int(mtCompleteDisk) : int(mtIncompleteDisk));
    QCOMPARE(disc.sessions.last().tracks.first().writeSpeed, choice == "speed" ? 4 * 1385 : 16 * 1385);
    QCOMPARE(Tray().count("eject"), choice == "noeject" ? 0 : choice == "copies" ? 2 : 1);
    QCOMPARE(log.contains("] Verify process completed successfully"), choice == "tick");
    if (choice == "name") {
        const QString isoinfo = qmtest::ToolPath("isoinfo");
        QVERIFY2(!isoinfo.isEmpty(), "isoinfo is not installed");
        const QString info = Run(isoinfo, {"-d", "-i", disc.sessions.last().tracks.first().file});
        QVERIFY2(info.contains("Volume id: TYPED1"), qPrintable(info));
    }
    QVERIFY(w->close());
}

QTEST_MAIN(TestCorvaleBurn)
#include "tst_corvale_burn.moc"
