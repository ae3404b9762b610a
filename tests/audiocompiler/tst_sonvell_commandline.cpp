// Sonvell end to end: the program started as a child with a playlist, a drive, "-B" and "-X" burns
// three tracks of different formats and sample rates with their pauses, CD-Text and ISRCs onto an
// emulated CD-R and exits with status 0. The disc is read back: into a BIN image, whose samples are
// ffmpeg's own decode of each file and whose pauses are silent and of their length; its CD-Text and
// ISRCs through the engine; its table of contents through libcdio's cd-info on the engine's CUE
// sheet. A rip of one file with its CUE sheet burns one track per TRACK of the sheet. A run that
// cannot burn as asked, or would leave out what it was asked to burn, ends with a status that is
// not 0 and burns nothing.
#include "SonvellTestFiles.h"
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "tests/support/Tones.h"

#include <QEventLoop>
#include <QtEndian>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <random>

#include <sys/stat.h>

using namespace tessamond::devices::emu;

namespace {

constexpr int kSectorBytes = 2352;

// Runs `program` with `args`; its standard output, or a null array when it failed.
QByteArray Output(const QString &program, const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (errors)
            *errors = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

// ffmpeg's own decode of a file to CD audio: 44.1 kHz, two channels, 16-bit little-endian.
QByteArray Decoded(const QString &path)
{
    return Output("ffmpeg", {"-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-ar", "44100", "-ac", "2", "-"});
}

template <typename F>
void OnWorker(F f)
{
    QThread *t = QThread::create(f);
    QEventLoop loop;
    QObject::connect(t, &QThread::finished, &loop, &QEventLoop::quit);
    t->start();
    loop.exec();
    t->wait();
    delete t;
}

struct Source {
    const char *file;
    QStringList encode;   // the ffmpeg options that make it
    int pause;
    const char *title, *performer, *songwriter, *isrc;
};

// Different formats and sample rates, at least four seconds each; pauses 0, 2 and 5 seconds.
const Source kSources[] = {
    {"one.flac", {"-ar", "48000", "-ac", "2", "-sample_fmt", "s16"}, 0, "Café Überall", "The Band", "Ann Writer", "USABC2400001"},
    {"two.wav", {"-ar", "32000", "-ac", "2"}, 2, "Second Song", "Guest Singer", "Bob Writer", ""},
    {"three.ogg", {"-ar", "22050", "-ac", "2", "-q:a", "4"}, 5, "Third Song", "The Band", "", "USABC2400003"},
};

// Pink noise of `seconds` written to `path` as a WAV file (a track that starts anywhere else holds
// other samples), and its samples as ffmpeg decodes them; empty when ffmpeg fails.
QByteArray Noise(const QString &path, const char *seconds, int seed)
{
    QProcess make;
    make.start("ffmpeg",
               {"-v", "error", "-y", "-f", "lavfi", "-i",
                QStringLiteral("anoisesrc=sample_rate=44100:color=pink:amplitude=0.3:seed=%1:duration=%2").arg(seed).arg(seconds),
                "-ac", "2", path});
    return make.waitForFinished(60000) && make.exitCode() == 0 ? Decoded(path) : QByteArray();
}

// A WAV file of CD audio.
QByteArray Wav(const QByteArray &pcm)
{
    QByteArray h("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0data\0\0\0\0", 44);
    qToLittleEndian<quint32>(quint32(36 + pcm.size()), h.data() + 4);
    qToLittleEndian<quint32>(quint32(pcm.size()), h.data() + 40);
    return h + pcm;
}

// "mm:ss:ff" of a count of CD sectors.
QString CueTime(qint64 sectors)
{
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 4500, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

}   // namespace

class TestSonvellCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void burnsAndExits();
    void failedRunExitsNonZero_data();
    void failedRunExitsNonZero();
    void ripBurnsItsTracks();
    void usedRewritableIsKeptUnattended();
    void refusalsNameTheirCause_data();
    void refusalsNameTheirCause();
    void oneAlbumBurnsOneDiscHoweverItWasRipped_data();
    void oneAlbumBurnsOneDiscHoweverItWasRipped();

private:
    int RunSonvell(const QStringList &args, QString *errors);
    QString Tone(const QString &name) const { return m_tones.filePath(name); }
    QTemporaryDir m_tones;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_desc;
};

void TestSonvellCommandLine::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(QM_BIN_DIR "/sonvell")));
    const double seconds[] = {5.3, 6.1, 4.6};
    for (int i = 0; i < 3; ++i) {
        QString error;
        QVERIFY2(qmtest::MakeTone(
                     Tone(kSources[i].file),
                     {.seconds = seconds[i], .frequency = 300 + 150 * i, .sampleRate = 44100, .output = kSources[i].encode},
                     &error),
                 qPrintable(error));
    }
}

void TestSonvellCommandLine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_desc = m_dir->filePath("drives.json");
    Description d;
    Drive w;
    w.letter = 'D';
    w.product = "Audio Writer";
    w.medium.type = mtcCD_R;
    w.writeSpeeds = {7200, 4800, 2400};
    d.drives << w;
    tessamond::Status error;
    QVERIFY2(useDescription(m_desc, d, error), qPrintable(error.text));
    QFile::remove(SettingsPaths::SettingsFile());
    QFile::remove(SettingsPaths::LogFile());
    QVERIFY(SettingsPaths::EnsureSettingsFolder());
    IniFile ini(SettingsPaths::SettingsFile());
    ini.WriteBool("Quellmore", "Eject", false);
    ini.WriteBool("Quellmore", "AudioLowSpeed", false);
    ini.WriteBool("Quellmore", "SaveLog", false);   // -X saves it anyway
    QVERIFY(ini.UpdateFile());
}

void TestSonvellCommandLine::cleanup() { qunsetenv("QUELLMORE_EMULATED_DRIVES"); }

int TestSonvellCommandLine::RunSonvell(const QStringList &args, QString *errors)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QM_BIN_DIR "/sonvell"), args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *errors = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestSonvellCommandLine::burnsAndExits()
{
    // The playlist: a CUE sheet with the disc's and the tracks' CD-Text, ISRCs and pauses.
    QByteArray cue = "TITLE \"Album Ünï\"\nPERFORMER \"The Band\"\nSONGWRITER \"Disc Writer\"\nMESSAGE \"Made by a test\"\n";
    for (int i = 0; i < 3; ++i) {
        const Source &s = kSources[i];
        cue += QStringLiteral("FILE \"%1\" WAVE\n  TRACK %2 AUDIO\n    TITLE \"%3\"\n    PERFORMER \"%4\"\n")
                   .arg(Tone(s.file))
                   .arg(i + 1, 2, 10, QLatin1Char('0'))
                   .arg(QString::fromUtf8(s.title), QString::fromUtf8(s.performer))
                   .toUtf8();
        if (*s.songwriter)
            cue += QByteArray("    SONGWRITER \"") + s.songwriter + "\"\n";
        if (*s.isrc)
            cue += QByteArray("    ISRC ") + s.isrc + "\n";
        if (s.pause)
            cue += QStringLiteral("    PREGAP 00:%1:00\n").arg(s.pause, 2, 10, QLatin1Char('0')).toUtf8();
        cue += "    INDEX 01 00:00:00\n";
    }
    const QString list = m_dir->filePath("list.cue");
    Write(list, cue);
    // Another program's file in the suite's shared temporary folder stays.
    SettingsPaths::EnsureTempFolder();
    Write(SettingsPaths::TempFolder() + "other.mpg", "not Sonvell's");

    QString errors;
    QCOMPARE(RunSonvell({list, "d", "-b", "-x"}, &errors), 0);
    QVERIFY2(errors.contains("] Burn process completed successfully"), qPrintable(errors));   // -X: the log on stderr
    QVERIFY(QFile::exists(SettingsPaths::TempFolder() + "other.mpg"));
    QFile logFile(SettingsPaths::LogFile());
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    QVERIFY2(log.contains("CD-R, CD-Text, 7200 KB/s") && log.contains("] 3 tracks (00:23)"), qPrintable(log));

    // The disc as the drive keeps it.
    Medium m;
    tessamond::Status error;
    QVERIFY2(readMedium(m_desc, 'D', m, error), qPrintable(error.text));
    QCOMPARE(m.status, int(mtCompleteDisk));
    QCOMPARE(m.sessions.size(), 1);
    const QVector<Track> &tracks = m.sessions[0].tracks;
    QCOMPARE(tracks.size(), 3);
    for (const Track &t : tracks) {
        QCOMPARE(t.format, int(tfAudio));
        QCOMPARE(t.writeSpeed, 7200);
    }

    // Read back through the engine: CD-Text with the ISRCs, and the disc into a BIN image.
    TFoxBurnerSDK sdk;
    sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
    sdk.SetActive(true);
    QVERIFY(sdk.Active() && sdk.GetDevices() && sdk.SetBurnDevice(1));
    QVERIFY(sdk.GetMediumInformation(0));
    QVERIFY2(sdk.GetCDTextTags(0), qPrintable(sdk.LastErrorText()));
    QCOMPARE(sdk.CDTextTags.Title, QStringLiteral("Album Ünï"));
    QCOMPARE(sdk.CDTextTags.Performer, QStringLiteral("The Band"));
    QCOMPARE(sdk.CDTextTags.Songwriter, QStringLiteral("Disc Writer"));
    QCOMPARE(sdk.CDTextTags.Message, QStringLiteral("Made by a test"));
    for (int i = 0; i < 3; ++i) {
        TCDTextTags t;
        QVERIFY(sdk.GetCDTextTagsContents(i + 1, t));
        QCOMPARE(t.Title, QString::fromUtf8(kSources[i].title));
        QCOMPARE(t.Performer, QString::fromUtf8(kSources[i].performer));
        QCOMPARE(t.Songwriter, QString::fromUtf8(kSources[i].songwriter));
        QCOMPARE(t.UPC_EAN, QString::fromLatin1(kSources[i].isrc));
        QCOMPARE(tracks[i].isrc, QString::fromLatin1(kSources[i].isrc));
    }
    const QString bin = m_dir->filePath("copy.bin");
    bool copied = false;
    OnWorker([&] { copied = sdk.CreateImage(bin, "", ffBin, {1}, 8, false); });
    QVERIFY2(copied, qPrintable(sdk.LastErrorText()));
    const QByteArray image = ReadAll(bin);

    // Each track holds ffmpeg's decode of its file, padded with silence to its last sector; the
    // pause before it is silence of its length.
    qint64 end = 0;   // first sector after the previous track
    for (int i = 0; i < 3; ++i) {
        const QByteArray pcm = Decoded(Tone(kSources[i].file));
        QVERIFY(pcm.size() > 4 * 44100 * 4);
        const qint64 start = tracks[i].start;
        QCOMPARE(start - end, qint64(kSources[i].pause) * 75);
        QVERIFY2(image.mid(end * kSectorBytes, (start - end) * kSectorBytes).count('\0') == (start - end) * kSectorBytes,
                 "the pause is not silent");
        const qint64 sectors = (pcm.size() + kSectorBytes - 1) / kSectorBytes;
        // The table of contents counts a track up to the next one's start, its pause included.
        QCOMPARE(tracks[i].sectors, sectors + (i < 2 ? kSources[i + 1].pause * 75 : 0));
        const QByteArray audio = image.mid(start * kSectorBytes, pcm.size());
        QVERIFY2(audio == pcm, qPrintable(QStringLiteral("track %1 differs from ffmpeg's decode").arg(i + 1)));
        const QByteArray padding = image.mid(start * kSectorBytes + pcm.size(), sectors * kSectorBytes - pcm.size());
        QCOMPARE(padding.count('\0'), padding.size());
        end = start + sectors;
    }
    QCOMPARE(qint64(image.size()), end * kSectorBytes);

    // libcdio reads the engine's CUE sheet: three audio tracks where the disc has them.
    const QString sheet = QString::fromUtf8(
        Output("cd-info", {"--no-header", "--no-device-info", "--cue-file", m_dir->filePath("copy.cue")}));
    QVERIFY2(!sheet.isEmpty(), "cd-info cannot read the CUE sheet");
    for (int i = 0; i < 3; ++i) {
        const QRegularExpression row(QStringLiteral("\\n\\s*%1: \\S+\\s+0*%2 audio").arg(i + 1).arg(tracks[i].start));
        QVERIFY2(sheet.contains(row), qPrintable(sheet));
    }
    QVERIFY2(sheet.contains(QRegularExpression(QStringLiteral("170: \\S+\\s+0*%1 leadout").arg(end))), qPrintable(sheet));
}

// ---- a run that cannot burn --------------------------------------------------------------------

void TestSonvellCommandLine::failedRunExitsNonZero_data()
{
    QTest::addColumn<QStringList>("args");   // @ is the playlist
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("line");
    const QStringList burn{"@", "D", "-B", "-X"};
    QTest::newRow("nothing to burn") << burn << "empty"
                                     << "Please add at least one file to the list. Nothing was burned.";
    QTest::newRow("a used CD-R") << burn << "used"
                                 << "The disc is not empty.";
    QTest::newRow("a write error") << burn << "fault"
                                   << "] Burn process failed (";
    // A command line that cannot burn as it asks ends at once and burns nothing.
    QTest::newRow("a drive that is not there") << QStringList{"@", "Q", "-B", "-X"} << ""
                                               << "There is no drive Q:. Nothing was burned.";
    QTest::newRow("-X without -B")
        << QStringList{"@", "D", "-X"} << ""
        << "The exit switch -X closes the program after a burn, but the command line asks for none (-B).";
    QTest::newRow("the drive left out") << QStringList{"@", "-B", "-X"} << ""
                                        << "The command line names no drive: sonvell playlist drive -B -X.";
    QTest::newRow("the switches swapped") << QStringList{"@", "D", "-X", "-B"} << ""
                                          << "The switches follow the drive as -B -X";
    // A list that lost entries is no list to burn unattended.
    QTest::newRow("a missing entry") << burn << "missing"
                                     << "Entries of the playlist that cannot be burned: 1. Nothing was burned.";
    QTest::newRow("a refused entry") << burn << "refused"
                                     << "Entries of the playlist that cannot be burned: 1. Nothing was burned.";
    QTest::newRow("more than 99 entries") << burn << "many"
                                          << "An audio CD holds at most 99 tracks: the list holds 0, and 100 more";
}

void TestSonvellCommandLine::failedRunExitsNonZero()
{
    QFETCH(QStringList, args);
    QFETCH(QString, how);
    QFETCH(QString, line);
    Description d;
    tessamond::Status error;
    QVERIFY(readDescription(m_desc, d, error));
    if (how == "used") {
        Write(m_dir->filePath("old.raw"), QByteArray(kSectorBytes * 400, '\1'));
        Session s;
        s.tracks << audioTrack(m_dir->filePath("old.raw"));
        d.drives[0].medium.sessions << s;
    }
    if (how == "fault")
        d.drives[0].faults.writeErrorAtSector = 300;
    QVERIFY(useDescription(m_desc, d, error));
    const QString list = m_dir->filePath("list.m3u");
    QByteArray entries = (Tone(kSources[0].file) + "\n").toUtf8();
    if (how == "empty")
        entries = "#EXTM3U\n";
    if (how == "missing")
        entries += m_dir->filePath("gone.flac").toUtf8() + "\n";
    if (how == "refused") {
        Write(m_dir->filePath("broken.wav"), QByteArray(4096, 'x'));
        entries += m_dir->filePath("broken.wav").toUtf8() + "\n";
    }
    if (how == "many")
        entries = entries.repeated(100);
    Write(list, entries);
    for (QString &a : args)
        a.replace("@", list);
    QString errors;
    QCOMPARE(RunSonvell(args, &errors), 1);
    QVERIFY2(errors.contains(line), qPrintable(errors));
    // The log says it too.
    QVERIFY2(QString::fromUtf8(ReadAll(SettingsPaths::LogFile())).contains(line), qPrintable(errors));
    Medium m;
    QVERIFY(readMedium(m_desc, 'D', m, error));
    if (how != "fault")
        QCOMPARE(m.sessions.size(), how == "used" ? 1 : 0);
}

// A rip: one WAV and its CUE sheet with three tracks, burnt on the drive named "e:". Each track lies
// where the sheet puts it and holds the file's samples from its INDEX 01; the gap before track 2 is
// its pause; titles, composers, arrangers, ISRCs and the catalogue number are on the disc.
void TestSonvellCommandLine::ripBurnsItsTracks()
{
    Description d;
    tessamond::Status error;
    QVERIFY(readDescription(m_desc, d, error));
    Drive e = d.drives[0];
    e.letter = 'E';
    d.drives << e;
    QVERIFY(useDescription(m_desc, d, error));
    const QByteArray pcm = Noise(m_dir->filePath("rip.wav"), "15", 3);
    QCOMPARE(pcm.size(), 15 * 44100 * 4);
    Write(m_dir->filePath("rip.cue"),
          "REM GENRE Test\r\nCATALOG 4006381333931\r\nPERFORMER \"Rip Band\"\r\nTITLE \"Rip Album\"\r\n"
          "COMPOSER \"Disc Composer\"\r\nFILE \"rip.wav\" WAVE\r\n"
          "  TRACK 01 AUDIO\r\n    TITLE \"Uno\"\r\n    COMPOSER \"C1\"\r\n    ARRANGER \"A1\"\r\n"
          "    ISRC USABC2400011\r\n    INDEX 01 00:00:00\r\n"
          "  TRACK 02 AUDIO\r\n    TITLE \"Dos\"\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"
          "  TRACK 03 AUDIO\r\n    TITLE \"Tres\"\r\n    ISRC USABC2400013\r\n    INDEX 01 00:10:40\r\n");
    QString errors;
    QCOMPARE(RunSonvell({m_dir->filePath("rip.cue"), "e:", "-b", "-x"}, &errors), 0);
    QVERIFY2(errors.contains("] 3 tracks"), qPrintable(errors));

    Medium untouched;
    QVERIFY(readMedium(m_desc, 'D', untouched, error));
    QCOMPARE(untouched.sessions.size(), 0);   // the drive named, not the saved one
    Medium m;
    QVERIFY(readMedium(m_desc, 'E', m, error));
    QCOMPARE(m.sessions.size(), 1);
    const QVector<Track> &tracks = m.sessions[0].tracks;
    QCOMPARE(tracks.size(), 3);
    const qint64 starts[] = {0, 450, 790}, ends[] = {300, 790, 1125};
    QCOMPARE(m.catalog, QString("4006381333931"));
    QCOMPARE(m.cdText.Title, QString("Rip Album"));
    QCOMPARE(m.cdText.Composer, QString("Disc Composer"));
    const char *titles[] = {"Uno", "Dos", "Tres"}, *isrcs[] = {"USABC2400011", "", "USABC2400013"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tracks[i].start, starts[i]);
        QCOMPARE(tracks[i].cdText.Title, QString(titles[i]));
        QCOMPARE(tracks[i].isrc, QString(isrcs[i]));
    }
    QCOMPARE(tracks[0].cdText.Composer, QString("C1"));
    QCOMPARE(tracks[0].cdText.Arranger, QString("A1"));
    QCOMPARE(tracks[1].pregap, qint64(150));

    // Read back through the engine: the disc is the file, the gap silent.
    TFoxBurnerSDK sdk;
    sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
    sdk.SetActive(true);
    QVERIFY(sdk.Active() && sdk.GetDevices() && sdk.SetBurnDevice(2));
    QVERIFY(sdk.GetMediumInformation(0));
    const QString bin = m_dir->filePath("rip-copy.bin");
    bool copied = false;
    OnWorker([&] { copied = sdk.CreateImage(bin, "", ffBin, {1}, 8, false); });
    QVERIFY2(copied, qPrintable(sdk.LastErrorText()));
    const QByteArray image = ReadAll(bin);
    QCOMPARE(qint64(image.size()), 1125 * kSectorBytes);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(image.mid(starts[i] * kSectorBytes, (ends[i] - starts[i]) * kSectorBytes)
                     == pcm.mid(starts[i] * kSectorBytes, (ends[i] - starts[i]) * kSectorBytes),
                 qPrintable(QStringLiteral("track %1 holds other samples").arg(i + 1)));
    const QByteArray gap = image.mid(300 * kSectorBytes, 150 * kSectorBytes);
    QCOMPARE(gap.count('\0'), gap.size());
}

// An unattended run asks nobody whether a used CD-RW may be erased: like the suite's other
// programs it takes the answer that loses nothing, keeps the disc as it is and ends with status 1,
// saying why in the log and on standard error.
void TestSonvellCommandLine::usedRewritableIsKeptUnattended()
{
    Description d;
    tessamond::Status error;
    QVERIFY(readDescription(m_desc, d, error));
    d.drives[0].medium.type = mtcCD_RW;
    Write(m_dir->filePath("old.raw"), QByteArray(kSectorBytes * 400, '\1'));
    Session s;
    s.tracks << audioTrack(m_dir->filePath("old.raw"));
    d.drives[0].medium.sessions << s;
    QVERIFY(useDescription(m_desc, d, error));
    const QString list = m_dir->filePath("list.m3u");
    Write(list, (Tone(kSources[0].file) + "\n").toUtf8());
    QString errors;
    QCOMPARE(RunSonvell({list, "D", "-B", "-X"}, &errors), 1);
    const QString line = "The rewritable disc you inserted is not empty. The disc was not erased, so what it holds is kept.";
    QVERIFY2(errors.contains(line), qPrintable(errors));
    QVERIFY2(QString::fromUtf8(ReadAll(SettingsPaths::LogFile())).contains(line), qPrintable(errors));
    QVERIFY2(!errors.contains("Burn process"), qPrintable(errors));
    Medium m;
    QVERIFY(readMedium(m_desc, 'D', m, error));
    QCOMPARE(m.sessions.size(), 1);
    QCOMPARE(m.sessions[0].tracks.size(), 1);
    QCOMPARE(ReadAll(m.sessions[0].tracks[0].file), QByteArray(kSectorBytes * 400, '\1'));
}

// What cannot be burned is refused for what it is, and FFmpeg's own complaints about a file stay
// off the terminal.
void TestSonvellCommandLine::refusalsNameTheirCause_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("line");   // @ is the test's folder
    QTest::newRow("a time with 80 frames")
        << "time"
        << "The CUE sheet @/list.cue cannot be used: line 6, \"INDEX 01 00:30:80\": \"00:30:80\": its frames run from 00 to 74";
    QTest::newRow("a folder named as a track") << "folder"
                                               << "Cannot add track @/folder.mp3 (it is a folder)";
    QTest::newRow("a named pipe named as a track") << "pipe"
                                                   << "Cannot add track @/pipe.mp3 (it is not a regular file)";
    QTest::newRow("a device named as a track") << "device"
                                               << "Cannot add track @/null.mp3 (it is not a regular file)";
    QTest::newRow("random bytes named as a track")
        << "random"
        << "Cannot add track @/random.mp3: Cannot decode \"random.mp3\": the file holds no audio (most of what looks like "
           "audio frames in it is damaged)";
    QTest::newRow("a named pipe as the playlist") << "pipe list"
                                                  << "The playlist @/list.m3u is not a regular file.";
    QTest::newRow("a folder as the playlist") << "folder list"
                                              << "The playlist @/list.m3u is a folder.";
}

void TestSonvellCommandLine::refusalsNameTheirCause()
{
    QFETCH(QString, how);
    QFETCH(QString, line);
    const QString dir = m_dir->path();
    line.replace("@", dir);
    const QString tone = Tone(kSources[0].file);
    QString list = dir + "/list.m3u";
    const auto makeFifo = [](const QString &path) { QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0); };
    if (how == "time") {
        list = dir + "/list.cue";
        Write(list, QStringLiteral("FILE \"%1\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                   "FILE \"%1\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:30:80\n")
                        .arg(tone)
                        .toUtf8());
    } else if (how == "pipe list") {
        makeFifo(list);
    } else if (how == "folder list") {
        QVERIFY(QDir().mkpath(list));
    } else {
        const QString entry = dir + "/"
                              + QStringList{"folder.mp3", "pipe.mp3", "null.mp3", "random.mp3"}.at(
                                  QStringList{"folder", "pipe", "device", "random"}.indexOf(how));
        if (how == "folder")
            QVERIFY(QDir().mkpath(entry));
        if (how == "pipe")
            makeFifo(entry);
        if (how == "device")
            QVERIFY(QFile::link("/dev/null", entry));
        if (how == "random") {
            // Bytes in which FFmpeg finds a frame that decodes, among many that do not.
            std::mt19937 bits(18);
            QByteArray bytes(200000, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(bits());
            Write(entry, bytes);
        }
        Write(list, (tone + "\n" + entry + "\n").toUtf8());
    }
    QString errors;
    QCOMPARE(RunSonvell({list, "D", "-B", "-X"}, &errors), 1);
    QVERIFY2(errors.contains(line), qPrintable(errors));
    QVERIFY2(QString::fromUtf8(ReadAll(SettingsPaths::LogFile())).contains(line), qPrintable(errors));
    // Only the run's own lines (and the offscreen platform's notes): none of FFmpeg's, no track
    // blamed for what another line holds.
    static const QRegularExpression ownLine(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] |^This plugin does not support"));
    const QStringList lines = errors.split('\n', Qt::SkipEmptyParts);
    for (const QString &l : lines)
        QVERIFY2(ownLine.match(l).hasMatch(), qPrintable(l));
    QVERIFY2(!errors.contains("Track 0"), qPrintable(errors));
    Medium m;
    tessamond::Status error;
    QVERIFY(readMedium(m_desc, 'D', m, error));
    QCOMPARE(m.sessions.size(), 0);
}

// One album, ripped to one file with its CUE sheet, or to a file per track with each track's gap
// (INDEX 00 to INDEX 01) at the start of its file or at the end of the file before (as a popular
// ripper writes it by default), burns to the same disc: the gap's whole seconds are the pause
// before its track, the rest of the gap stays at the end of the track before, every track begins
// at its INDEX 01. The album has a hidden-track gap before track 1, gaps of 2 s and 1.6 s, and a
// track without a gap.
void TestSonvellCommandLine::oneAlbumBurnsOneDiscHoweverItWasRipped_data()
{
    QTest::addColumn<QString>("rip");
    QTest::newRow("one file") << "one";
    QTest::newRow("a file per track, gaps at the starts") << "starts";
    QTest::newRow("a file per track, gaps at the ends") << "ends";
}

void TestSonvellCommandLine::oneAlbumBurnsOneDiscHoweverItWasRipped()
{
    QFETCH(QString, rip);
    // The album in CD sectors: each track's INDEX 00 (-1: none) and INDEX 01.
    struct AlbumTrack {
        qint64 index0, index1;
        const char *title, *isrc;
    };
    const AlbumTrack album[] = {{0, 225, "Hidden", ""},
                                {600, 750, "Two Seconds", "USABC2400002"},
                                {1125, 1245, "One And A Half", ""},
                                {-1, 1575, "No Gap", "USABC2400004"}};
    constexpr int kTracks = 4;
    constexpr qint64 kAlbumSectors = 1905;
    const QByteArray pcm = Noise(m_dir->filePath("album.wav"), "25.4", 7);
    QCOMPARE(qint64(pcm.size()), kAlbumSectors * kSectorBytes);
    const auto sectors = [&](qint64 from, qint64 to) { return pcm.mid(from * kSectorBytes, (to - from) * kSectorBytes); };

    // The sheet of the rip, and its files.
    QString sheet = "CATALOG 4006381333931\nTITLE \"Album\"\n";
    const auto track = [&](int k) {
        QString t =
            QStringLiteral("  TRACK %1 AUDIO\n    TITLE \"%2\"\n").arg(k + 1, 2, 10, QLatin1Char('0')).arg(album[k].title);
        if (*album[k].isrc)
            t += QStringLiteral("    ISRC %1\n").arg(album[k].isrc);
        return t;
    };
    const auto index = [](int n, qint64 at) {
        return QStringLiteral("    INDEX %1 %2\n").arg(n, 2, 10, QLatin1Char('0')).arg(CueTime(at));
    };
    const auto file = [&](int k, qint64 from, qint64 to) {
        const QString name = QStringLiteral("%1 %2.wav").arg(k + 1, 2, 10, QLatin1Char('0')).arg(album[k].title);
        Write(m_dir->filePath(name), Wav(sectors(from, to)));
        return QStringLiteral("FILE \"%1\" WAVE\n").arg(name);
    };
    const auto first = [&](int k) { return album[k].index0 >= 0 ? album[k].index0 : album[k].index1; };
    if (rip == "one") {
        sheet += "FILE \"album.wav\" WAVE\n";
        for (int k = 0; k < kTracks; ++k)
            sheet += track(k) + (album[k].index0 >= 0 ? index(0, album[k].index0) : QString()) + index(1, album[k].index1);
    } else if (rip == "starts") {
        // Each file from its track's INDEX 00 (or 01) to the next one's.
        for (int k = 0; k < kTracks; ++k) {
            const qint64 from = first(k), to = k + 1 < kTracks ? first(k + 1) : kAlbumSectors;
            sheet += file(k, from, to) + track(k) + (album[k].index0 >= 0 ? index(0, 0) : QString())
                     + index(1, album[k].index1 - from);
        }
    } else {
        // Each file from its track's INDEX 01 to the next one's: a gap is the end of the file before.
        qint64 from = 0;
        for (int k = 0; k < kTracks; ++k) {
            const qint64 to = k + 1 < kTracks ? album[k + 1].index1 : kAlbumSectors;
            if (k == 0) {
                sheet += file(k, 0, to) + track(k) + index(0, 0) + index(1, album[k].index1);
            } else if (album[k].index0 >= 0) {
                sheet += track(k) + index(0, album[k].index0 - from) + file(k, album[k].index1, to) + index(1, 0);
            } else {
                sheet += file(k, album[k].index1, to) + track(k) + index(1, 0);
            }
            from = k == 0 ? 0 : album[k].index1;   // where the file begins in the album
        }
    }
    const QString cue = m_dir->filePath("album.cue");
    Write(cue, sheet.toUtf8());
    QString errors;
    QVERIFY2(RunSonvell({cue, "D", "-B", "-X"}, &errors) == 0, qPrintable(errors + sheet));

    // The disc as the one file lays it out: each gap's whole seconds are the pause, its rest ends the
    // track before; track 1's pause holds the two seconds before address 0.
    QByteArray expected;
    QVector<qint64> starts, pauses;
    for (int k = 0; k < kTracks; ++k) {
        const qint64 gap = album[k].index0 >= 0 ? album[k].index1 - album[k].index0 : 0;
        const qint64 pause = gap / 75 * 75;
        const qint64 nextGap = k + 1 < kTracks && album[k + 1].index0 >= 0 ? album[k + 1].index1 - album[k + 1].index0 : 0;
        const qint64 end = k + 1 < kTracks ? album[k + 1].index1 - nextGap / 75 * 75 : kAlbumSectors;
        expected += QByteArray((k == 0 ? qMax<qint64>(pause, 150) - 150 : pause) * kSectorBytes, '\0');
        starts << expected.size() / kSectorBytes;
        pauses << (k == 0 ? starts[0] : pause);
        expected += sectors(album[k].index1, end);
    }
    Medium m;
    tessamond::Status error;
    QVERIFY(readMedium(m_desc, 'D', m, error));
    QCOMPARE(m.sessions.size(), 1);
    const QVector<Track> &tracks = m.sessions[0].tracks;
    QCOMPARE(tracks.size(), kTracks);
    QCOMPARE(m.catalog, QString("4006381333931"));
    for (int k = 0; k < kTracks; ++k) {
        QCOMPARE(tracks[k].start, starts[k]);
        QCOMPARE(tracks[k].pregap, pauses[k]);
        QCOMPARE(tracks[k].cdText.Title, QString(album[k].title));
        QCOMPARE(tracks[k].isrc, QString(album[k].isrc));
    }
    // What the drive wrote of each track: its audio and the pause after it, to the next track.
    for (int k = 0; k < kTracks; ++k) {
        const qint64 to = k + 1 < kTracks ? starts[k + 1] : expected.size() / kSectorBytes;
        QCOMPARE(tracks[k].sectors, to - starts[k]);
        const QByteArray written = ReadAll(tracks[k].file).mid(tracks[k].offset * kSectorBytes, tracks[k].sectors * kSectorBytes);
        QVERIFY2(written == expected.mid(starts[k] * kSectorBytes, (to - starts[k]) * kSectorBytes),
                 qPrintable(QStringLiteral("track %1 holds other samples").arg(k + 1)));
    }
}

QTEST_MAIN(TestSonvellCommandLine)
#include "tst_sonvell_commandline.moc"
