// The first run without an optical drive: scripts/example-drives.sh (what scripts/run.sh calls
// before it starts the launcher) chooses the example drives only when the machine has no optical
// drive and the user named no description, copies them into the user's data folder once and
// keeps what was burned on them; and on those drives every program works as a newcomer starts
// it: Corvale burns the blank DVD+R, Sonvell burns the blank CD-R, and Drevik copies the data
// DVD into an ISO image and the audio CD into a BIN image whose CUE sheet carries the CD-Text,
// the ISRCs and the pauses.
#include "tests/support/Files.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kScript = QStringLiteral(QM_SOURCE_DIR "/scripts/example-drives.sh");

}   // namespace

class TestLauncherFirstRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void drivesChosen_data();
    void drivesChosen();
    void secondRunKeepsTheBurnedDiscs();
    void deletedDiscsAreMadeAgain_data();
    void deletedDiscsAreMadeAgain();
    void everyProgramWorksOnTheExampleDrives();

private:
    // Runs the script with the test's data folder and block-device folder.
    qmtest::ProcessRun Choose(const QProcessEnvironment &extra = {});
    QString Copy() const { return m_dir->filePath("data/Quellmore/drives"); }
    // Runs a program of the build folder on the example drives.
    qmtest::ProcessRun Program(const QString &name, const QStringList &args);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLauncherFirstRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_dir->filePath("sys")));   // a machine without an optical drive
}

qmtest::ProcessRun TestLauncherFirstRun::Choose(const QProcessEnvironment &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    env.insert("QM_SYS_BLOCK", m_dir->filePath("sys"));
    env.remove("QUELLMORE_EMULATED_DRIVES");
    env.insert(extra);
    qmtest::RunOptions options;
    options.environment = env;
    options.separateErrors = true;
    return qmtest::RunProcess("bash", {kScript}, options);
}

void TestLauncherFirstRun::drivesChosen_data()
{
    QTest::addColumn<QString>("machine");   // "none", "drive", "own description"
    QTest::addColumn<bool>("examples");     // the example drives are chosen and copied
    QTest::newRow("no optical drive") << "none" << true;
    QTest::newRow("an optical drive") << "drive" << false;
    QTest::newRow("the user's own description") << "own description" << false;
}

void TestLauncherFirstRun::drivesChosen()
{
    QM_REQUIRE_TOOLS("xorriso", "ffmpeg");
    QFETCH(QString, machine);
    QFETCH(bool, examples);
    QProcessEnvironment extra;
    const QString own = m_dir->filePath("mine/drives.json");
    if (machine == "drive")
        QVERIFY(QDir().mkpath(m_dir->filePath("sys/sr0")));
    if (machine == "own description")
        extra.insert("QUELLMORE_EMULATED_DRIVES", own);
    const qmtest::ProcessRun run = Choose(extra);
    QVERIFY2(run.ok, qPrintable(run.errors));
    QCOMPARE(QFile::exists(Copy() + "/drives.json"), examples);
    if (examples) {
        QCOMPARE(run.output.trimmed(), Copy() + "/drives.json");
        // The terminal says where the drives are and how to start again with blank discs.
        QVERIFY2(run.errors.contains("No optical drive found") && run.errors.contains(Copy() + "/drives.json.media"),
                 qPrintable(run.errors));
        QCOMPARE(qmtest::ReadFile(Copy() + "/drives.json"), qmtest::ReadFile(QM_SOURCE_DIR "/examples/drives/drives.json"));
        for (const char *disc : {"data-disc.iso", "tone-1.raw", "tone-2.raw", "tone-3.raw"})
            QVERIFY2(QFileInfo(Copy() + "/discs/" + disc).size() > 0, disc);
    } else {
        QCOMPARE(run.output.trimmed(), machine == "drive" ? QString() : own);
        QVERIFY(!QDir(m_dir->filePath("data")).exists());
    }
}

void TestLauncherFirstRun::secondRunKeepsTheBurnedDiscs()
{
    QM_REQUIRE_TOOLS("xorriso", "ffmpeg");
    QVERIFY(Choose().ok);
    // What the first run burned, and a description the user changed, stay as they are.
    qmtest::WriteFile(Copy() + "/drives.json.media/D/medium.json", "{ \"type\": 11, \"status\": 1 }");
    QByteArray changed = qmtest::ReadFile(Copy() + "/drives.json");
    changed.replace("\"pace\": 1", "\"pace\": 2");
    qmtest::WriteFile(Copy() + "/drives.json", changed);
    const qmtest::ProcessRun again = Choose();
    QVERIFY2(again.ok, qPrintable(again.errors));
    QCOMPARE(again.output.trimmed(), Copy() + "/drives.json");
    QCOMPARE(qmtest::ReadFile(Copy() + "/drives.json"), changed);
    QCOMPARE(qmtest::ReadFile(Copy() + "/drives.json.media/D/medium.json"), QByteArray("{ \"type\": 11, \"status\": 1 }"));
}

void TestLauncherFirstRun::deletedDiscsAreMadeAgain_data()
{
    QTest::addColumn<QString>("deleted");   // relative to the copy of the example drives
    QTest::newRow("the data DVD") << "discs/data-disc.iso";
    QTest::newRow("the first track of the audio CD") << "discs/tone-1.raw";
    QTest::newRow("the last track of the audio CD") << "discs/tone-3.raw";
    QTest::newRow("every disc") << "discs";
    QTest::newRow("the description") << "drives.json";
}

void TestLauncherFirstRun::deletedDiscsAreMadeAgain()
{
    QM_REQUIRE_TOOLS("xorriso", "ffmpeg");
    QFETCH(QString, deleted);
    QVERIFY(Choose().ok);
    const QByteArray tone1 = qmtest::ReadFile(Copy() + "/discs/tone-1.raw");
    // The user's own changes: a description with another pace, a disc burned on D.
    QByteArray changed = qmtest::ReadFile(Copy() + "/drives.json");
    changed.replace("\"pace\": 1", "\"pace\": 0");
    qmtest::WriteFile(Copy() + "/drives.json", changed);
    qmtest::WriteFile(Copy() + "/drives.json.media/D/medium.json", "{ \"type\": 11, \"status\": 1 }");
    const QString gone = Copy() + "/" + deleted;
    QVERIFY(QFileInfo(gone).isDir() ? QDir(gone).removeRecursively() : QFile::remove(gone));

    const qmtest::ProcessRun again = Choose();
    QVERIFY2(again.ok, qPrintable(again.errors));
    QCOMPARE(again.output.trimmed(), Copy() + "/drives.json");
    for (const char *disc : {"data-disc.iso", "tone-1.raw", "tone-2.raw", "tone-3.raw"})
        QVERIFY2(QFileInfo(Copy() + "/discs/" + disc).size() > 0, disc);
    QCOMPARE(qmtest::ReadFile(Copy() + "/discs/tone-1.raw"), tone1);
    // What the user changed stays; only a deleted description comes back as it was shipped.
    QCOMPARE(qmtest::ReadFile(Copy() + "/drives.json"),
             deleted == "drives.json" ? qmtest::ReadFile(QM_SOURCE_DIR "/examples/drives/drives.json") : changed);
    QCOMPARE(qmtest::ReadFile(Copy() + "/drives.json.media/D/medium.json"), QByteArray("{ \"type\": 11, \"status\": 1 }"));
}

qmtest::ProcessRun TestLauncherFirstRun::Program(const QString &name, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUELLMORE_EMULATED_DRIVES", Copy() + "/drives.json");
    env.insert("APPDATA", m_dir->filePath("appdata"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    qmtest::RunOptions options;
    options.environment = env;
    options.timeoutMs = 300000;
    return qmtest::RunProcess(QStringLiteral(QM_BIN_DIR "/") + name, args, options);
}

void TestLauncherFirstRun::everyProgramWorksOnTheExampleDrives()
{
    QM_REQUIRE_TOOLS("xorriso", "ffmpeg");
    QVERIFY(Choose().ok);
    {
        // As fast as the machine allows: the pace of real drives only makes the test slow.
        QFile f(Copy() + "/drives.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject description = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        description["pace"] = 0;
        qmtest::WriteFile(f.fileName(), QJsonDocument(description).toJson());
    }
    const QString out = m_dir->filePath("out");
    QVERIFY(QDir().mkpath(out));

    // Drevik: the data DVD in G into an ISO image, the audio CD in H into BIN and CUE.
    qmtest::ProcessRun run = Program("drevik", {"G", out + "/data.iso", "-X"});
    QVERIFY2(run.ok, qPrintable(run.output));
    QCOMPARE(qmtest::ReadFile(out + "/data.iso"), qmtest::ReadFile(Copy() + "/discs/data-disc.iso"));
    run = Program("drevik", {"H", out + "/tones.bin", "-X"});
    QVERIFY2(run.ok, qPrintable(run.output));
    // 8 s of tone and 2 s of pause, 6 s and 1 s, 7 s: 75 sectors a second.
    QCOMPARE(QFileInfo(out + "/tones.bin").size(), (10 + 7 + 7) * 75 * 2352);
    const QString cue = QString::fromUtf8(qmtest::ReadFile(out + "/tones.cue"));
    for (const char *line :
         {"TITLE \"Three Tones\"", "CATALOG 4006381333931", "TITLE \"C sharp\"", "ISRC QMEXA2600002", "ISRC QMEXA2600003",
          "INDEX 00 00:08:00", "INDEX 01 00:10:00", "INDEX 00 00:16:00", "INDEX 01 00:17:00"})
        QVERIFY2(cue.contains(QLatin1String(line)), qPrintable(line + QStringLiteral(" in\n") + cue));

    // Sonvell: a playlist burned to the blank CD-R in F.
    const qmtest::ProcessRun tone = qmtest::RunProcess("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                                  "sine=frequency=330:duration=5", out + "/tone.wav"});
    QVERIFY2(tone.ok, qPrintable(tone.output));
    qmtest::WriteFile(out + "/list.m3u", (out + "/tone.wav\n").toUtf8());
    run = Program("sonvell", {out + "/list.m3u", "F", "-B", "-X"});
    QVERIFY2(run.ok, qPrintable(run.output));
    QVERIFY(!QDir(Copy() + "/drives.json.media/F").entryList({"track-*.bin"}, QDir::Files).isEmpty());

    // Corvale: a folder burned to the blank DVD+R in D.
    qmtest::WriteFile(out + "/folder/notes.txt", "burned on the first run");
    run = Program("corvale", {"DATA", out + "/folder", "D", "-B", "FIRST_RUN", "-X"});
    QVERIFY2(run.ok, qPrintable(run.output));
    QVERIFY(!QDir(Copy() + "/drives.json.media/D").entryList({"track-*.img"}, QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestLauncherFirstRun)
#include "tst_launcher_firstrun.moc"
