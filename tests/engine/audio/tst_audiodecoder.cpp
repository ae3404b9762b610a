// Decoding every accepted audio format to CD audio, measured against the generated source tone.
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioProject.h"
#include "engine/audio/TrackStream.h"
#include "tests/support/Files.h"
#include "tests/support/Tones.h"
#include "tests/support/Tools.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <random>
#include <thread>

using namespace tessamond::audio;
using tessamond::errorName;
using tessamond::Status;
namespace Err = tessamond::Err;

namespace {

constexpr double kLeftHz = 440.0, kRightHz = 1000.0;

// Power of one frequency in a channel (Goertzel), relative to the channel's whole power: 1 for a pure tone.
double toneShare(const QVector<double> &x, double hz)
{
    const double w = 2 * M_PI * hz / kCdSampleRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (double v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
        total += v * v;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return total > 0 ? 2 * power / (x.size() * total) : 0;
}

struct Pcm {
    QVector<double> left, right;
    qint64 bytes = 0;
};

Pcm decodeAll(const QString &path, Status &st)
{
    QByteArray all;
    Pcm pcm;
    pcm.bytes = decodeToCdAudio(
        path,
        [&](const char *d, qint64 n) {
            all.append(d, n);
            return true;
        },
        st);
    const auto *s = reinterpret_cast<const qint16 *>(all.constData());
    for (qsizetype i = 0; i + 1 < all.size() / 2; i += 2) {
        pcm.left << s[i];
        pcm.right << s[i + 1];
    }
    return pcm;
}

// What ffmpeg writes to its standard output with these arguments; empty (with a warning) when it fails.
QByteArray ffmpegOutput(const QStringList &args)
{
    QProcess ff;
    ff.start("ffmpeg", QStringList{"-v", "error", "-nostdin"} + args + QStringList{"-"});
    if (!ff.waitForFinished(60000) || ff.exitStatus() != QProcess::NormalExit || ff.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", ff.readAllStandardError().constData());
        return {};
    }
    return ff.readAllStandardOutput();
}

// Reads a track stream to its end: the bytes it gave, -1 (with a warning) when it failed.
qint64 readToEnd(TrackStream &stream)
{
    QByteArray buf(65536, Qt::Uninitialized);
    qint64 n, total = 0;
    while ((n = stream.read(buf.data(), buf.size())) > 0)
        total += n;
    if (n < 0)
        qWarning("%s", qPrintable(stream.status().text));
    return n < 0 ? -1 : total;
}

}   // namespace

class TestAudioDecoder : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Three seconds of a stereo tone (440 Hz left, 1000 Hz right) encoded with the given ffmpeg options.
    QString makeTone(const QString &name, int rate, const QStringList &codecArgs, double seconds = 3)
    {
        const QString out = dir.filePath(name);
        if (QFile::exists(out))
            return out;
        QStringList args{"-v",
                         "error",
                         "-y",
                         "-f",
                         "lavfi",
                         "-i",
                         QStringLiteral("sine=frequency=%1:duration=%3:sample_rate=%2").arg(kLeftHz).arg(rate).arg(seconds),
                         "-f",
                         "lavfi",
                         "-i",
                         QStringLiteral("sine=frequency=%1:duration=%3:sample_rate=%2").arg(kRightHz).arg(rate).arg(seconds),
                         "-filter_complex",
                         "[0:a][1:a]amerge=inputs=2[s]",
                         "-map",
                         "[s]"};
        args << codecArgs << out;
        return qmtest::RunProcess("ffmpeg", args, {.timeoutMs = 60000}).ok ? out : QString();
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void decodesEveryFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<double>("minShare");   // codec tolerance
        QTest::newRow("wav") << "tone.wav" << 44100 << QStringList{"-c:a", "pcm_s16le"} << 0.999;
        QTest::newRow("wave 48k") << "tone.wave" << 48000 << QStringList{"-f", "wav", "-c:a", "pcm_s24le"} << 0.999;
        QTest::newRow("mp3 22k") << "tone.mp3" << 22050 << QStringList{"-c:a", "libmp3lame", "-b:a", "128k"} << 0.98;
        QTest::newRow("m4a aac") << "tone-aac.m4a" << 44100 << QStringList{"-c:a", "aac", "-b:a", "192k"} << 0.98;
        QTest::newRow("m4a alac") << "tone-alac.m4a" << 44100 << QStringList{"-c:a", "alac"} << 0.999;
        QTest::newRow("flac") << "tone.flac" << 44100 << QStringList{"-c:a", "flac"} << 0.999;
        QTest::newRow("ogg 48k") << "tone.ogg" << 48000 << QStringList{"-c:a", "libvorbis", "-q:a", "5"} << 0.98;
        QTest::newRow("wma") << "tone.wma" << 44100 << QStringList{"-c:a", "wmav2", "-b:a", "192k"} << 0.95;
        QTest::newRow("ac3 48k") << "tone.ac3" << 48000 << QStringList{"-c:a", "ac3", "-b:a", "192k"} << 0.98;
        QTest::newRow("aac adts") << "tone.aac" << 44100 << QStringList{"-f", "adts", "-c:a", "aac", "-b:a", "192k"} << 0.98;
    }

    void decodesEveryFormat()
    {
        QFETCH(QString, file);
        QFETCH(int, rate);
        QFETCH(QStringList, codec);
        QFETCH(double, minShare);
        QM_REQUIRE_TOOLS("ffmpeg");
        const QString path = makeTone(file, rate, codec);
        if (path.isEmpty())
            QM_TOOL_LACKS(QStringLiteral("this ffmpeg cannot write %1").arg(file));
        QVERIFY(isAudioFileExtension(path));

        Status st;
        QVERIFY2(checkDecodable(path, st), qPrintable(st.text));
        QCOMPARE(playTimeSeconds(path), 3);

        const Pcm pcm = decodeAll(path, st);
        QVERIFY2(pcm.bytes > 0, qPrintable(st.text));
        QCOMPARE(pcm.bytes % kCdSectorBytes, 0);
        // Three seconds within the codecs' priming and padding, plus the sector padding.
        QVERIFY2(std::abs(pcm.left.size() - 3 * kCdSampleRate) < kCdSampleRate / 10,
                 qPrintable(QString::number(pcm.left.size())));
        // Skip the codec's start-up and end before comparing the tones; channels must not be swapped.
        const QVector<double> left = pcm.left.mid(kCdSampleRate / 4, kCdSampleRate * 2);
        const QVector<double> right = pcm.right.mid(kCdSampleRate / 4, kCdSampleRate * 2);
        QVERIFY2(toneShare(left, kLeftHz) > minShare, qPrintable(QString::number(toneShare(left, kLeftHz))));
        QVERIFY2(toneShare(right, kRightHz) > minShare, qPrintable(QString::number(toneShare(right, kRightHz))));
        // The generator's amplitude (1/8 of full scale) survives resampling and conversion.
        double sum = 0;
        for (double v : left)
            sum += v * v;
        const double rms = std::sqrt(sum / left.size()), expected = 32768.0 / 8 / std::sqrt(2.0);
        QVERIFY2(std::abs(rms - expected) < expected * 0.1, qPrintable(QString::number(rms)));

        // The measured length fits the decoded audio, as the burn relies on it.
        const qint64 frames = measureFrames(path, st);
        QVERIFY2(frames > 0, qPrintable(st.text));
        QVERIFY(std::abs(frames - 3 * kCdSampleRate) < kCdSampleRate / 10);
        TrackStream stream;
        QVERIFY(stream.open(path, frames));
        QCOMPARE(readToEnd(stream), sectorsForFrames(frames) * kCdSectorBytes);
    }

    // A track's length is what the decoder delivers after the encoder's delay and padding, which is
    // what ffmpeg itself decodes; not what the container states or estimates.
    void lengthIsTheDecodedLength_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<qint64>("frames");    // -1: the count ffmpeg decodes
        QTest::addColumn<qint64>("sectors");   // -1: not checked
        // LAME/Xing header: its stated length (4.128 s) counts the encoder's delay and padding.
        QTest::newRow("mp3 with LAME header")
            << "len.mp3" << QStringList{"-c:a", "libmp3lame", "-b:a", "192k"} << qint64(-1) << qint64(308);
        // No header at all: the length estimated from the first frame's bit rate is wrong.
        QTest::newRow("mp3 VBR without header")
            << "len-vbr.mp3" << QStringList{"-c:a", "libmp3lame", "-q:a", "0", "-write_xing", "0"} << qint64(-1) << qint64(-1);
        // The edit list drops the priming frame and cuts the last frame to the end of the audio; ffmpeg
        // (5.1) still writes out that last frame whole, the padding included.
        QTest::newRow("m4a aac (edit list)")
            << "len-aac.m4a" << QStringList{"-c:a", "aac", "-b:a", "160k"} << qint64(180810) << qint64(308);
        QTest::newRow("aac adts") << "len.aac" << QStringList{"-f", "adts", "-c:a", "aac", "-b:a", "160k"} << qint64(-1)
                                  << qint64(-1);
        QTest::newRow("flac") << "len.flac" << QStringList{"-c:a", "flac"} << qint64(-1) << qint64(308);
        QTest::newRow("ogg vorbis (decoded to count)")
            << "len.ogg" << QStringList{"-c:a", "libvorbis"} << qint64(-1) << qint64(308);
    }
    void lengthIsTheDecodedLength()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, codec);
        QFETCH(qint64, frames);
        QFETCH(qint64, sectors);
        const QString path = makeTone(file, 44100, codec, 4.1);
        if (path.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this ffmpeg cannot write %1").arg(file)));
        if (frames < 0) {
            QProcess ff;
            ff.start("ffmpeg", {"-v", "error", "-i", path, "-f", "s16le", "-ar", "44100", "-ac", "2", "-"});
            QVERIFY(ff.waitForFinished(60000) && ff.exitCode() == 0);
            frames = ff.readAllStandardOutput().size() / kCdBytesPerFrame;
        }
        Status st;
        const qint64 measured = measureFrames(path, st);
        QVERIFY2(measured > 0, qPrintable(st.text));
        QCOMPARE(measured, frames);
        if (sectors > 0)
            QCOMPARE(sectorsForFrames(measured), sectors);
        QByteArray all;
        QVERIFY(decodeToCdAudio(
                    path,
                    [&](const char *d, qint64 n) {
                        all.append(d, n);
                        return true;
                    },
                    st)
                > 0);
        QCOMPARE(qint64(all.size()), sectorsForFrames(measured) * kCdSectorBytes);
        // No more audio than measured (the rest of the last sector is silence).
        const qint64 tail = measured * kCdBytesPerFrame;
        QVERIFY(std::all_of(all.constBegin() + tail, all.constEnd(), [](char c) { return c == 0; }));

        // The burn stream holds all of it: nothing cut, nothing filled in.
        TrackStream stream;
        QVERIFY(stream.open(path, measured));
        QCOMPARE(readToEnd(stream), sectorsForFrames(measured) * kCdSectorBytes);
        QVERIFY2(stream.notes().isEmpty(), qPrintable(stream.notes().join(' ')));
    }

    // Whatever piece the caller asks for, from one sample pair to more than the file holds, the
    // decoder gives ffmpeg's decode in order: converted audio (resampled, or taken as it is, or
    // the resampler's rest at the end) goes into the caller's buffer or waits for the next read.
    void readsAnyPieceSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<qint64>("piece");
        const QStringList flac{"-c:a", "flac"}, wav{"-c:a", "pcm_s16le"}, mp3{"-c:a", "libmp3lame"};
        for (const qint64 piece : {qint64(4), qint64(4098), qint64(kCdSectorBytes * 75), qint64(64) << 20}) {
            QTest::addRow("flac 48 kHz, %lld bytes", piece) << "piece48.flac" << 48000 << flac << piece;
            QTest::addRow("wav, %lld bytes", piece) << "piece.wav" << 44100 << wav << piece;
            QTest::addRow("mp3, %lld bytes", piece) << "piece.mp3" << 44100 << mp3 << piece;
        }
    }
    void readsAnyPieceSize()
    {
        QFETCH(QString, file);
        QFETCH(int, rate);
        QFETCH(QStringList, codec);
        QFETCH(qint64, piece);
        QM_REQUIRE_TOOLS("ffmpeg");
        const QString path = makeTone(file, rate, codec);
        QVERIFY(!path.isEmpty());
        const QByteArray theirs = ffmpegOutput({"-i", path, "-f", "s16le", "-ar", "44100", "-ac", "2"});
        QVERIFY(!theirs.isEmpty());
        AudioDecoder dec;
        QVERIFY2(dec.open(path), qPrintable(dec.status().text));
        QByteArray ours, buf(piece, Qt::Uninitialized);
        for (qint64 n; (n = dec.read(buf.data(), piece)) != 0;) {
            QVERIFY2(n > 0, qPrintable(dec.status().text));
            QCOMPARE(n % kCdBytesPerFrame, 0);
            ours.append(buf.constData(), n);
        }
        QCOMPARE(ours.size(), theirs.size());
        QVERIFY2(ours == theirs, "the decode differs from ffmpeg's");
    }

    // A file written again under the same name is measured again; a FLAC file whose header does
    // not tell its length (written to a pipe) is counted.
    void rewrittenFileIsMeasuredAgain()
    {
        QM_REQUIRE_TOOLS("ffmpeg");
        const QString path = dir.filePath("again.flac");
        QString error;
        QVERIFY2(qmtest::MakeTone(path, {.seconds = 2, .output = {"-ac", "2", "-c:a", "flac"}}, &error), qPrintable(error));
        Status st;
        QCOMPARE(measureFrames(path, st), qint64(2 * kCdSampleRate));
        const QByteArray piped = ffmpegOutput({"-f", "lavfi", "-i", "sine=duration=3", "-ac", "2", "-c:a", "flac", "-f", "flac"});
        // "fLaC", the block header, then STREAMINFO: its sample count (36 bits from byte 13) is 0.
        const QByteArray count = piped.mid(8 + 13, 5);
        QVERIFY2(count.size() == 5 && (count[0] & 0x0F) == 0 && count.mid(1).count('\0') == 4, "the piped file tells its length");
        qmtest::WriteFile(path, piped);
        QCOMPARE(measureFrames(path, st), qint64(3 * kCdSampleRate));
        QCOMPARE(playTimeSeconds(path), 3);
    }

    // Threads that ask for one file's length at once (the adding dialog measures ahead while it
    // adds) all get it, also when the file cannot be measured.
    void threadsAskingAtOnce()
    {
        QM_REQUIRE_TOOLS("ffmpeg");
        const QString good = makeTone("shared.mp3", 44100, {"-c:a", "libmp3lame"});
        QVERIFY(!good.isEmpty());
        const QString bad = qmtest::WriteFile(dir.filePath("shared-bad.mp3"), QByteArray(8192, 'x'));
        for (const QString &path : {good, bad}) {
            std::vector<std::thread> threads;
            std::vector<qint64> frames(8, 0);
            std::vector<Status> errors(8);
            for (int i = 0; i < 8; ++i)
                threads.emplace_back([&, i] { frames[i] = measureFrames(path, errors[i]); });
            for (std::thread &t : threads)
                t.join();
            Status st;
            const qint64 alone = measureFrames(path, st);
            QVERIFY(frames == std::vector<qint64>(8, alone));
            for (const Status &e : errors) {
                QCOMPARE(e.ok(), alone > 0);
                QCOMPARE(e.code, st.code);
                QCOMPARE(e.text, st.text);
            }
        }
    }

    // A mono file plays on both channels at its own level.
    void monoGoesToBothChannels()
    {
        const QString path = dir.filePath("mono.flac");
        QString error;
        QVERIFY2(qmtest::MakeTone(path, {.seconds = 1, .output = {"-c:a", "flac"}}, &error), qPrintable(error));
        Status st;
        const Pcm pcm = decodeAll(path, st);
        QVERIFY2(pcm.bytes > 0, qPrintable(st.text));
        QCOMPARE(pcm.left, pcm.right);
        const double peak = *std::max_element(pcm.left.begin(), pcm.left.end());
        QVERIFY2(std::abs(peak - 32768.0 / 8) < 5, qPrintable(QString::number(peak)));
    }

    void apeNeedsAFixture()
    {
        QSKIP("ffmpeg cannot write Monkey's Audio (.ape) and no free sample file is shipped; "
              ".ape files are decoded by the same FFmpeg path as the other formats");
    }

    void refusesWhatCannotBeDecoded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");   // empty: the file is not created
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");   // the text, or its start up to FFmpeg's own words
        QTest::newRow("missing") << "missing.mp3" << QByteArray() << Err::AudioFileMissing
                                 << "Cannot decode \"missing.mp3\": the file does not exist";
        QTest::newRow("text named mp3") << "notes.mp3" << QByteArray("these are not audio frames\n").repeated(40) << Err::NotAudio
                                        << "Cannot decode \"notes.mp3\": ";
        QTest::newRow("empty file") << "empty.flac" << QByteArray("\0", 0) << Err::NotAudio << "Cannot decode \"empty.flac\": ";
        // Bytes in which the MP3 decoder finds a frame here and there among many damaged ones.
        std::mt19937 bits(18);
        QByteArray noise(200000, Qt::Uninitialized);
        for (char &c : noise)
            c = char(bits());
        QTest::newRow("random bytes named mp3")
            << "noise.mp3" << noise << Err::NotAudio
            << "Cannot decode \"noise.mp3\": the file holds no audio (most of what looks like "
               "audio frames in it is damaged)";
        // A valid header whose data chunk is empty: no audio at all.
        QTest::newRow("wav header only") << "header.wav"
                                         << QByteArray::fromHex("524946462400000057415645666d7420100000000100020044ac000010b10200"
                                                                "0400100064617461"
                                                                "00000000")
                                         << Err::NotAudio << "Cannot decode \"header.wav\": the file holds no playable audio";
    }

    void refusesWhatCannotBeDecoded()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        const QString path = dir.filePath(file);
        if (file != "missing.mp3")
            qmtest::WriteFile(path, content);
        QFETCH(int, code);
        QFETCH(QString, text);
        Status st;
        QVERIFY(!checkDecodable(path, st));
        QCOMPARE(st.name(), errorName(code));
        QVERIFY2(text.endsWith(": ") ? st.text.startsWith(text) : st.text == text, qPrintable(st.text));
        QCOMPARE(playTimeSeconds(path), 0);
        // Adding the file reports it under the project's code with the decoder's text.
        AudioProject project;
        Status added;
        QVERIFY(!project.addTrack(path, nullptr, &added));
        QCOMPARE(added.code, Err::AddFileFailed);
        QCOMPARE(added.text, st.text);
    }

    // The burn stream keeps exactly the measured length, padded to whole sectors.
    void trackStreamKeepsMeasuredLength()
    {
        const QString path = makeTone("stream.flac", 44100, {"-c:a", "flac"});
        QVERIFY(!path.isEmpty());
        Status st;
        const qint64 frames = measureFrames(path, st);
        TrackStream s;
        QVERIFY2(s.open(path, frames), qPrintable(s.status().text));
        QByteArray buf(10000, Qt::Uninitialized);
        qint64 total = 0, n;
        while ((n = s.read(buf.data(), buf.size())) > 0)
            total += n;
        QCOMPARE(n, qint64(0));
        QCOMPARE(total, sectorsForFrames(frames) * kCdSectorBytes);
        QVERIFY(s.notes().isEmpty());

        // A file cut off after it was measured: the track keeps its length and the engine is told.
        const QByteArray whole = qmtest::ReadFile(path);
        QVERIFY(!whole.isEmpty());
        const QString cut = qmtest::WriteFile(dir.filePath("cut.flac"), whole.left(whole.size() / 3));
        TrackStream damaged;
        QVERIFY(damaged.open(cut, frames));
        total = 0;
        while ((n = damaged.read(buf.data(), buf.size())) > 0)
            total += n;
        QCOMPARE(n, qint64(0));
        QCOMPARE(total, sectorsForFrames(frames) * kCdSectorBytes);
        QVERIFY2(damaged.notes().join(' ').contains("cut.flac"), qPrintable(damaged.notes().join(' ')));

        // A file that is no longer the one measured is refused rather than cut short.
        TrackStream shorter;
        QVERIFY(shorter.open(path, frames / 2));
        while ((n = shorter.read(buf.data(), buf.size())) > 0) {
        }
        QCOMPARE(n, qint64(-1));
        QCOMPARE(shorter.status().name(), errorName(Err::SourceChanged));
        QCOMPARE(shorter.status().text, QStringLiteral("\"stream.flac\" holds more audio than was measured when it was added; "
                                                       "add the file again"));
    }

    // A file cut short in the middle of a frame: the decoder skips the damaged end and delivers the
    // same audio whatever the threads its codec runs on (with threads of its own, the codec reports
    // the damage when it is told that the file ended).
    void cutFileDecodesAlikeOnAnyThreads()
    {
        const QString whole = makeTone("whole.flac", 44100, {"-c:a", "flac"}, 6);
        QVERIFY(!whole.isEmpty());
        const QByteArray bytes = qmtest::ReadFile(whole);
        const QString cut = qmtest::WriteFile(dir.filePath("half.flac"), bytes.left(bytes.size() / 2));
        QByteArray first;
        for (const int threads : {1, 2, 3, 4, 0}) {
            AudioDecoder dec;
            QVERIFY(dec.open(cut, threads));
            QByteArray audio, buf(65536, Qt::Uninitialized);
            qint64 n;
            while ((n = dec.read(buf.data(), buf.size())) > 0)
                audio += buf.left(n);
            QVERIFY2(n == 0, qPrintable(QStringLiteral("%1 threads: %2").arg(threads).arg(dec.status().text)));
            QVERIFY(audio.size() > 2 * 44100 * 4);
            if (first.isEmpty())
                first = audio;
            QVERIFY2(audio == first, qPrintable(QStringLiteral("%1 threads").arg(threads)));
        }
    }

    // The file of a track changes while the burn reads it (between two pieces of the stream), or
    // before it is opened: the track fails with SourceChanged, naming the file, rather than burning
    // silence or another file's audio. A file renamed over it changes the open one too (its link
    // is gone), and the name now names another file.
    void fileChangedWhileReadFailsTheTrack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("beforeOpen");
        for (const bool before : {false, true}) {
            const char *when = before ? "before it is opened" : "while it is read";
            QTest::addRow("cut %s", when) << "truncate" << before;
            QTest::addRow("rewritten in place %s", when) << "overwrite" << before;
            QTest::addRow("another file copied over it %s", when) << "copy" << before;
            QTest::addRow("another file renamed over it %s", when) << "rename" << before;
        }
    }

    void fileChangedWhileReadFailsTheTrack()
    {
        QFETCH(QString, change);
        QFETCH(bool, beforeOpen);
        const QString source = makeTone("changing.wav", 44100, {"-c:a", "pcm_s16le"}, 4);
        const QString other = makeTone("other.wav", 22050, {"-c:a", "pcm_s16le"}, 4);
        QVERIFY(!source.isEmpty() && !other.isEmpty());
        const QString path = qmtest::WriteFile(dir.filePath("track.wav"), qmtest::ReadFile(source));
        // The track as the project adds it: its identity, then its length.
        AudioTrackLayout track;
        track.sourcePath = path;
        QVERIFY(fileIdentity(path, &track.identity));
        Status st;
        track.frames = measureFrames(path, st);
        QVERIFY(track.frames > 0);
        const auto changeIt = [&] {
            if (change == "truncate")
                QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
            if (change == "overwrite") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));   // in place: size and inode kept
                QVERIFY(f.seek(f.size() - 100000) && f.write(QByteArray(100000, 'x')) == 100000);
            }
            if (change == "copy")
                qmtest::WriteFile(path, qmtest::ReadFile(other));
            if (change == "rename") {
                const QString copy = qmtest::WriteFile(dir.filePath("renamed.wav"), qmtest::ReadFile(source));
                QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0);
            }
        };
        if (beforeOpen)
            changeIt();
        TrackStream stream;
        bool ok = stream.open(track);
        if (ok) {
            QByteArray piece(kCdSectorBytes * 20, Qt::Uninitialized);
            qint64 n = stream.read(piece.data(), piece.size());
            QCOMPARE(n, qint64(piece.size()));
            if (!beforeOpen)
                changeIt();
            while ((n = stream.read(piece.data(), piece.size())) > 0) {
            }
            ok = n == 0;
        }
        QVERIFY(!ok);
        QCOMPARE(stream.status().name(), errorName(Err::SourceChanged));
        QCOMPARE(stream.status().text, QStringLiteral("\"track.wav\" changed since it was added; add the file again"));
    }
};

QTEST_GUILESS_MAIN(TestAudioDecoder)
#include "tst_audiodecoder.moc"
