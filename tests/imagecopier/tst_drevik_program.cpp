// The drevik program as a child process on emulated drives (readers beside a writer): `drevik D
// out.iso -X` copies without a question and exits 0; every failure ends with its line on standard
// error, in log.txt, and a non-zero exit status.
#include "DrevikTestKit.h"

#include "common/IniFile.h"
#include "tests/support/Files.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessamond::devices::emu;
using namespace drevik_test;

namespace {

constexpr int kRunLimitMs = 120000;

struct ChildRun {
    bool ended = false;
    int exitCode = -1;
    QString errors;                            // standard error
    QString log;                               // log.txt
    QMap<QString, QByteArray> appDataBefore;   // the child's APPDATA folder as it started
};

}   // namespace

class TestDrevikProgram : public QObject {
    Q_OBJECT
private slots:
    void init();
    void unattendedCopy_data();
    void unattendedCopy();
    void cueSheetOnAFullDisk_data();
    void cueSheetOnAFullDisk();
    void misplacedSwitchesEndAtOnce_data();
    void misplacedSwitchesEndAtOnce();

private:
    // Runs drevik with `args` in the working folder "cwd" of the test's folder; with `full` set,
    // inside a file system over that folder that has `freeBytes` left (see TinyFileSystem).
    ChildRun RunDrevik(const QStringList &args, const std::function<void(IniFile &)> &settings, const QString &full = {},
                       qint64 freeBytes = 0, int limitMs = kRunLimitMs);
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDrevikProgram::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    Description d;
    d.drives << Reader('D', mtcDVD_ROM, {Session{{DataTrack(Path("dvd.img"), 2500, 1)}}}) << Reader('E', mtcNone);
    Drive bad = Reader('F', mtcDVD_ROM, {Session{{DataTrack(Path("bad.img"), 500, 2)}}});
    bad.faults.unreadable << Unreadable{40, 1, -1};
    d.drives << bad << Reader('G', mtcCD_R, {Session{{AudioTrack(Path("a.raw"), 200, 3, "Song", "Band")}}});
    // A writer beside the readers: the copier lists every drive, not the writers alone.
    Drive writer = Reader('H', mtcDVD_PLUS_R);
    writer.writer = true;
    writer.medium.status = -1;
    d.drives << writer;
    tessamond::Status error;
    if (!writeDescription(Path("drives.json"), d, error))
        qFatal("%s", qPrintable(error.text));
}

ChildRun TestDrevikProgram::RunDrevik(const QStringList &args, const std::function<void(IniFile &)> &settings,
                                      const QString &full, qint64 freeBytes, int limitMs)
{
    // The child keeps its settings and its log in a folder of its own.
    const QString appData = Path("child");
    const QString settingsFolder = appData + "/Quellmore/Quellmore/";
    QDir().mkpath(settingsFolder);
    QFile::remove(settingsFolder + "log.txt");
    {
        IniFile ini(settingsFolder + "quellmore.ini");
        ini.WriteBool("Quellmore", "Sleep", false);
        ini.WriteBool("Quellmore", "SaveLog", false);   // -X saves the log all the same
        if (settings)
            settings(ini);
        if (!ini.UpdateFile())
            qFatal("cannot write the settings of the child");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", appData);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUELLMORE_EMULATED_DRIVES", Path("drives.json"));
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    ChildRun run;
    run.appDataBefore = qmtest::TreeContents(appData);
    if (!full.isEmpty()) {
        QString output;
        run.exitCode = TinyFileSystem::Run(full, 4 << 20, freeBytes, QStringLiteral(QM_BIN_DIR "/drevik"), args, env, &output,
                                           kRunLimitMs);
        run.ended = run.exitCode >= 0;
        run.errors = output;
        run.log = QString::fromUtf8(ReadAll(settingsFolder + "log.txt"));
        return run;
    }
    QProcess p;
    p.setProcessEnvironment(env);
    QDir().mkpath(Path("cwd"));
    p.setWorkingDirectory(Path("cwd"));
    p.start(QStringLiteral(QM_BIN_DIR "/drevik"), args);
    if (!p.waitForStarted())
        return run;
    run.ended = p.waitForFinished(limitMs);
    if (!run.ended) {
        p.kill();
        p.waitForFinished();
    }
    run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.log = QString::fromUtf8(ReadAll(settingsFolder + "log.txt"));
    return run;
}

void TestDrevikProgram::unattendedCopy_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("strictReading");   // Retry and Blank off
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");    // on standard error and in log.txt
    QTest::addColumn<QString>("image");   // the image file that must exist afterwards, or none
    QTest::newRow("copy") << QStringList{"D", "@/out.iso", "-X"} << false << 0 << "] Copy process completed successfully"
                          << "out.iso";
    QTest::newRow("lower-case letter with colon")
        << QStringList{"d:", "@/out.iso", "-x"} << false << 0 << "] Copy process completed successfully"
        << "out.iso";
    QTest::newRow("no such drive") << QStringList{"Q", "@/out.iso", "-X"} << false << 1 << "] There is no drive Q:."
                                   << "";
    QTest::newRow("no disc") << QStringList{"E", "@/out.iso", "-X"} << false << 1 << "] There is no disc in the source drive."
                             << "";
    QTest::newRow("unreadable sector") << QStringList{"F", "@/out.iso", "-X"} << true << 1 << "] 1 sector could not be read: 40"
                                       << "";
    QTest::newRow("unreadable sector blanked")
        << QStringList{"F", "@/out.iso", "-X"} << false << 0 << "] 1 unreadable sector was replaced by a blank sector: 40"
        << "out.iso";
    QTest::newRow("audio CD asked for as ISO")
        << QStringList{"G", "@/out.iso", "-X"} << false << 1 << "] Audio CD can be saved into BIN format only."
        << "";
    QTest::newRow("audio CD into BIN") << QStringList{"G", "@/out.bin", "-X"} << false << 0 << "] Generating CUE file"
                                       << "out.bin";
}

void TestDrevikProgram::unattendedCopy()
{
    QFETCH(QStringList, args);
    QFETCH(bool, strictReading);
    QFETCH(QString, line);
    QFETCH(QString, image);
    for (QString &a : args)
        a.replace('@', m_dir->path());
    const ChildRun run = RunDrevik(args, [&](IniFile &ini) {
        ini.WriteBool("Quellmore", "Retry", !strictReading);
        ini.WriteBool("Quellmore", "Blank", !strictReading);
    });
    QVERIFY2(run.ended, qPrintable("drevik did not end: " + run.errors));
    QTEST(run.exitCode, "exitCode");
    QVERIFY2(run.errors.contains(line), qPrintable(run.errors));
    QVERIFY2(run.log.contains(line), qPrintable(run.log));
    for (const QString name : {"out.iso", "out.bin"})
        QCOMPARE(QFile::exists(Path(name)), name == image);
    if (image == "out.iso" && !line.contains("blank"))
        QCOMPARE(ReadAll(Path("out.iso")), ReadAll(Path("dvd.img")));
    if (image == "out.bin")
        QVERIFY(QFile::exists(Path("out.cue")));
}

// A BIN image and its complete CUE sheet go in place together or not at all: with room for the BIN
// alone the copy fails with the reason and leaves what was there (nothing, or an earlier pair byte
// for byte); with room for both, both are there, the sheet with the CD-Text.
void TestDrevikProgram::cueSheetOnAFullDisk_data()
{
    QTest::addColumn<qint64>("sheetRoom");   // bytes left beside the BIN
    QTest::addColumn<bool>("earlierPair");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("room for the BIN alone") << qint64(0) << false << 1;
    QTest::newRow("room for the BIN alone, an earlier pair") << qint64(0) << true << 1;
    QTest::newRow("room for both") << qint64(4096) << true << 0;
}

void TestDrevikProgram::cueSheetOnAFullDisk()
{
    QFETCH(qint64, sheetRoom);
    QFETCH(bool, earlierPair);
    QFETCH(int, exitCode);
    if (!TinyFileSystem::Available())
        QSKIP("this system lets no user mount a small file system (unshare -rm)");
    const QString full = Path("full");
    QDir().mkpath(full);
    if (earlierPair) {
        WriteFile(full + "/out.bin", "an earlier BIN");
        WriteFile(full + "/out.cue", "FILE \"out.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    }
    const QByteArray bin = ReadAll(full + "/out.bin"), cue = ReadAll(full + "/out.cue");
    // The new BIN of drive G's 200 sectors fills the file system to the page.
    const qint64 page = 4096;
    const ChildRun run = RunDrevik({"G", full + "/out.bin", "-X"}, {}, full, (200 * 2352 + page - 1) / page * page + sheetRoom);
    QVERIFY2(run.ended, qPrintable("drevik did not end: " + run.errors));
    QTEST(run.exitCode, "exitCode");
    const QStringList files = QDir(full).entryList(QDir::Files | QDir::Hidden);
    if (exitCode == 0) {
        QCOMPARE(files, (QStringList{"out.bin", "out.cue"}));
        QCOMPARE(ReadAll(full + "/out.bin"), ReadAll(Path("a.raw")));
        QVERIFY2(ReadAll(full + "/out.cue").contains("   TITLE \"Song\"\r\n"), ReadAll(full + "/out.cue").constData());
        return;
    }
    const QString line = "] Cannot write the CUE sheet: No space left on device";
    QVERIFY2(run.errors.contains(line), qPrintable(run.errors));
    QVERIFY2(run.log.contains(line), qPrintable(run.log));
    QVERIFY(!run.log.contains("Copy process completed successfully"));
    QCOMPARE(files, earlierPair ? (QStringList{"out.bin", "out.cue"}) : QStringList());
    if (earlierPair) {
        QCOMPARE(ReadAll(full + "/out.bin"), bin);
        QCOMPARE(ReadAll(full + "/out.cue"), cue);
    }
}

// A command line whose switches stand where they do not belong is refused before anything runs,
// whether or not -X made it out to its place: the reason on standard error and in log.txt, status 1,
// and nothing written (`drevik D -X` copied into an image named "-X" in the working folder).
void TestDrevikProgram::misplacedSwitchesEndAtOnce_data()
{
    QTest::addColumn<QStringList>("args");   // "@" stands for the test's folder
    QTest::addColumn<QString>("line");
    QTest::newRow("-X where the image belongs")
        << QStringList{"D", "-X"} << "Parameter 2 is the switch -X, where the image file belongs.";
    QTest::newRow("the switch alone") << QStringList{"-x"} << "Parameter 1 is the switch -X, where the drive letter belongs.";
    QTest::newRow("another program's switch as the image")
        << QStringList{"D", "-B", "-X"} << "Parameter 2 is the switch -B, where the image file belongs.";
    QTest::newRow("-X padded") << QStringList{"D", "@/out.iso", " -X"} << "Parameter 3 is the switch -X with blanks around it";
    QTest::newRow("-X after the last parameter read")
        << QStringList{"D", "@/out.iso", "", "-X"} << "Parameter 4 is the switch -X, but the command line reads no parameter";
}

void TestDrevikProgram::misplacedSwitchesEndAtOnce()
{
    QFETCH(QStringList, args);
    QFETCH(QString, line);
    for (QString &a : args)
        a.replace('@', m_dir->path());
    const ChildRun run = RunDrevik(args, {}, {}, 0, 30000);
    QVERIFY2(run.ended, qPrintable("drevik did not end: " + run.errors));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(line) && run.errors.contains("Nothing was copied."), qPrintable(run.errors));
    QVERIFY2(run.log.startsWith('[') && run.log.contains(line), qPrintable(run.log));
    QVERIFY(qmtest::TreeContents(Path("cwd")).isEmpty());
    QVERIFY(!QFile::exists(Path("out.iso")));
    QMap<QString, QByteArray> written = qmtest::TreeContents(Path("child"));
    QVERIFY(written.remove("Quellmore/Quellmore/log.txt"));
    QCOMPARE(written, run.appDataBefore);
}

QTEST_GUILESS_MAIN(TestDrevikProgram)
#include "tst_drevik_program.moc"
