// The conversion of generated clips into DVD program streams, read back with libavformat and set
// against FFmpeg's own command line given the option text of the same parameters; every picture
// shape (2.35:1, square pixels at 720x576, ...) shown at one of DVD-Video's display aspects with its
// own shape kept, as FFmpeg's crop detection measures it; pictures stored turned or mirrored shown
// upright; the encoder component's reports, its worker's priority and its stop.
#include "mediacompiler/conversion/ConversionParameters.h"
#include "mediacompiler/conversion/FFEncoder.h"
#include "mediacompiler/conversion/VideoConversion.h"
#include "tests/support/ClipKit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QtEndian>

using namespace conversion;

namespace {

// What libavformat finds in a converted file.
struct Readback {
    QString error;
    QString format;
    bool packs = false;    // whole 2048-byte packs, each opening with a pack header
    double duration = 0;   // seconds
    QString videoCodec;
    int width = 0, height = 0;
    AVRational frameRate{0, 1};
    AVRational displayAspect{0, 1};
    qint64 maxRate = -1;
    qint64 bufferSize = -1;
    int frames = 0;
    QList<int> keyFrames;   // indexes of the key pictures
    qint64 videoBytes = 0;
    bool audio = false;
    QString audioCodec;
    int sampleRate = 0, channels = 0;
    qint64 audioBitRate = 0;
    int subtitleStreams = 0;
};

bool WholePacks(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0 || f.size() % 2048 != 0)
        return false;
    const QByteArray all = f.readAll();
    for (qsizetype at = 0; at < all.size(); at += 2048)
        if (all.mid(at, 4) != QByteArray::fromHex("000001ba"))
            return false;
    return true;
}

Readback Read(const QString &path)
{
    Readback r;
    r.packs = WholePacks(path);
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0
        || avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        r.error = QStringLiteral("cannot open ") + path;
        return r;
    }
    r.format = QString::fromLatin1(fmt->iformat->name);
    r.duration = fmt->duration / double(AV_TIME_BASE);
    int video = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream *st = fmt->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            video = int(i);
            r.videoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            r.width = par->width;
            r.height = par->height;
            r.frameRate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
            av_reduce(&r.displayAspect.num, &r.displayAspect.den, qint64(par->sample_aspect_ratio.num) * par->width,
                      qint64(par->sample_aspect_ratio.den) * par->height, 1 << 30);
            size_t size = 0;
            if (const auto *cpb = reinterpret_cast<const AVCPBProperties *>(
                    av_stream_get_side_data(st, AV_PKT_DATA_CPB_PROPERTIES, &size))) {
                r.maxRate = cpb->max_bitrate;
                r.bufferSize = cpb->buffer_size;
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            r.audio = true;
            r.audioCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            r.sampleRate = par->sample_rate;
            r.channels = par->ch_layout.nb_channels;
            r.audioBitRate = par->bit_rate;
        } else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            ++r.subtitleStreams;
        }
    }
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == video) {
            if (pkt->flags & AV_PKT_FLAG_KEY)
                r.keyFrames << r.frames;
            ++r.frames;
            r.videoBytes += pkt->size;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return r;
}

// `source` converted with `params` into `target` and read back; the error names what failed.
Readback ConvertAndRead(const QString &source, const QString &target, const ConversionParameters &params)
{
    std::atomic_bool stop{false};
    QString error;
    if (!ConvertVideo(source, target, params, {}, stop, &error)) {
        Readback r;
        r.error = error;
        return r;
    }
    return Read(target);
}

// The display shape of the source's picture: width x sample aspect : height.
double SourceShape(const QString &path)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(fmt, nullptr);
    double shape = -1;
    const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream *st = fmt->streams[video];
        AVRational sar = av_guess_sample_aspect_ratio(fmt, fmt->streams[video], nullptr);
        if (sar.num <= 0 || sar.den <= 0)
            sar = AVRational{1, 1};
        shape = double(st->codecpar->width) * sar.num / (double(st->codecpar->height) * sar.den);
    }
    avformat_close_input(&fmt);
    return shape;
}

// The picture inside the black bars of a converted file, as FFmpeg's crop detection finds it.
QSize ActiveArea(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-hide_banner", "-nostdin", "-i", path, "-vf", "cropdetect=round=2:reset=0", "-f", "null", "-"});
    if (!p.waitForFinished(120000))
        return {};
    const QString out = QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = out.lastIndexOf(QStringLiteral("crop="));
    const QStringList parts = out.mid(at + 5).section(QRegularExpression("\\s"), 0, 0).split(':');
    return at < 0 || parts.size() < 2 ? QSize() : QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

double SourceDuration(const QString &path)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(fmt, nullptr);
    const double seconds = fmt->duration / double(AV_TIME_BASE);
    avformat_close_input(&fmt);
    return seconds;
}

// Picture `index` of a converted file as 8-bit grey levels, one byte per sample, row after row;
// empty when ffmpeg cannot give it.
QByteArray GreyPicture(const QString &path, int index, QSize size)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-nostdin", "-i", path, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(index), "-frames:v", "1", "-f",
             "rawvideo", "-pix_fmt", "gray", "-"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    const QByteArray picture = p.readAllStandardOutput();
    return picture.size() == qsizetype(size.width()) * size.height() ? picture : QByteArray();
}

// Writes the display matrix whose turning part is (a b / c d), 1.0 stored as 0x10000, into the
// track header of the MP4 or MOV file `path`, as a camera that stores its pictures turned or
// mirrored does.
bool SetDisplayMatrix(const QString &path, double a, double b, double c, double d)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = f.readAll();
    const qsizetype moov = data.indexOf("moov");
    const qsizetype tkhd = moov < 0 ? -1 : data.indexOf("tkhd", moov);
    if (tkhd < 0)
        return false;
    // Version and flags, two times, track, reserved, duration (times 8 bytes long in version 1),
    // 8 reserved, layer, group, volume, 2 reserved: then the nine 32-bit values of the matrix.
    const int time = data.at(tkhd + 4) == 1 ? 8 : 4;
    const qsizetype at = tkhd + 4 + 4 + 3 * time + 4 + 4 + 8 + 8;
    const qint32 values[9] = {qint32(a * 65536), qint32(b * 65536), 0, qint32(c * 65536), qint32(d * 65536), 0, 0, 0, 1 << 30};
    for (int i = 0; i < 9; ++i)
        qToBigEndian(values[i], data.data() + at + 4 * i);
    return f.seek(0) && f.write(data) == data.size();
}

// Threads of this process running with the given nice value.
int ThreadsAtNice(int nice)
{
    int count = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // Fields after the command's closing parenthesis: state is field 3, nice field 19.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16 && fields.at(16).toInt() == nice)
            ++count;
    }
    return count;
}

}   // namespace

class TestVideoConvert : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString clip(const QString &name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        av_log_set_level(AV_LOG_ERROR);   // the read-back's notes on timestamps are no news here
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"};
        QCOMPARE(clipkit::MakeClip(clip("small.mp4"), "320x240", 30, 2, 1, 44100, h264), QString());
        QCOMPARE(clipkit::MakeClip(clip("wide.avi"), "1920x816", 24, 2, 0, 0, {"-c:v", "mpeg4", "-q:v", "4"}), QString());
        QFile srt(clip("subs.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,500 --> 00:00:02,000\nA line of text\n");
        srt.close();
        // Full DVD size, so the encoder works at its bit rate rather than at its finest quantiser.
        QCOMPARE(clipkit::MakeClip(clip("subs.mkv"), "720x576", 25, 3, 2, 48000,
                                   {"-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", "-c:s", "srt"}, {"-i", clip("subs.srt")}),
                 QString());
        QCOMPARE(clipkit::MakeClip(clip("long.mp4"), "320x240", 25, 20, 2, 48000, h264), QString());
        QVERIFY(clipkit::MakeGarbage(clip("bad.avi"), 200000));

        // A landscape picture with its top left corner marked, stored as players are told to
        // turn or mirror it: FFmpeg's rotate tag, and display matrices written into the header.
        QCOMPARE(clipkit::Ffmpeg({"-f", "lavfi", "-i",
                                  "color=c=gray:s=320x180:r=25:d=0.4,drawbox=x=0:y=0:w=80:h=60:color=white:t=fill", "-c:v",
                                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip("marked.mp4")}),
                 QString());
        for (const char *turn : {"90", "180", "270"})
            QCOMPARE(clipkit::Ffmpeg({"-i", clip("marked.mp4"), "-c", "copy", "-metadata:s:v",
                                      QStringLiteral("rotate=") + QLatin1String(turn),
                                      clip(QStringLiteral("rotate%1.mov").arg(QLatin1String(turn)))}),
                     QString());
        const struct {
            const char *name;
            double a, b, c, d;
        } matrices[] = {{"mirror-tb", 1, 0, 0, -1},
                        {"mirror-lr", -1, 0, 0, 1},
                        {"mirror-diagonal", 0, 1, 1, 0},
                        {"mirror-anti", 0, -1, -1, 0},
                        {"tilted", 0.7071, 0.7071, -0.7071, 0.7071}};
        for (const auto &m : matrices) {
            const QString path = clip(QStringLiteral("%1.mp4").arg(QLatin1String(m.name)));
            QVERIFY(QFile::copy(clip("marked.mp4"), path));
            QVERIFY(SetDisplayMatrix(path, m.a, m.b, m.c, m.d));
        }
    }

    // Each clip with each norm and picture choice: what the converted file holds, and that it
    // holds what FFmpeg's command line makes of the option text of the same parameters.
    void convertClip_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("pal");
        QTest::addColumn<bool>("dvdVideo");
        QTest::addColumn<int>("aspectNum");   // display aspect of the result: of DVD-Video's
        QTest::addColumn<int>("aspectDen");   // two, the one nearer to the source's
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("atBitRate");   // the clip is hard enough to fill the bit rate

        QTest::newRow("320x240 mono, PAL") << "small.mp4" << true << true << 4 << 3 << true << false;
        QTest::newRow("320x240 mono, NTSC, unscaled") << "small.mp4" << false << false << 4 << 3 << true << false;
        // 2.35:1, wider than any DVD-Video aspect: 16:9 with bars above and below.
        QTest::newRow("2.35:1 without audio, PAL") << "wide.avi" << true << true << 16 << 9 << false << false;
        QTest::newRow("2.35:1 without audio, NTSC") << "wide.avi" << false << true << 16 << 9 << false << false;
        // Square pixels at 720x576 (5:4): 4:3 with bars at the sides.
        QTest::newRow("subtitles, PAL, unscaled") << "subs.mkv" << true << false << 4 << 3 << true << true;
        QTest::newRow("subtitles, NTSC") << "subs.mkv" << false << true << 4 << 3 << true << false;
    }
    void convertClip()
    {
        QFETCH(QString, source);
        QFETCH(bool, pal);
        QFETCH(bool, dvdVideo);
        QFETCH(int, aspectNum);
        QFETCH(int, aspectDen);
        QFETCH(bool, audio);
        QFETCH(bool, atBitRate);

        const ConversionParameters params = DvdParameters(pal, dvdVideo);
        const QString target = dir.filePath(QStringLiteral("ours-%1.mpg").arg(QTest::currentDataTag()));
        std::atomic_bool stop{false};
        QString error;
        qint64 reports = 0;
        QVERIFY2(ConvertVideo(
                     clip(source), target, params, [&](const Progress &) { ++reports; }, stop, &error),
                 qPrintable(error));
        QVERIFY(reports >= 2);

        const Readback ours = Read(target);
        QVERIFY2(ours.error.isEmpty(), qPrintable(ours.error));
        QCOMPARE(ours.format, QStringLiteral("mpeg"));
        QVERIFY(ours.packs);
        QCOMPARE(ours.videoCodec, QStringLiteral("mpeg2video"));
        QCOMPARE(ours.width, 720);
        QCOMPARE(ours.height, pal ? 576 : 480);
        QCOMPARE(av_cmp_q(ours.frameRate, pal ? AVRational{25, 1} : AVRational{30000, 1001}), 0);
        QCOMPARE(av_cmp_q(ours.displayAspect, AVRational{aspectNum, aspectDen}), 0);
        // The picture keeps its shape inside the frame.
        const QSize active = ActiveArea(target);
        QVERIFY(active.height() > 0);
        const double shown = active.width() * av_q2d(ours.displayAspect) * ours.height / (double(ours.width) * active.height());
        QVERIFY2(qAbs(shown / SourceShape(clip(source)) - 1) < 0.03, qPrintable(QStringLiteral("%1x%2 shows %3:1 of %4:1")
                                                                                    .arg(active.width())
                                                                                    .arg(active.height())
                                                                                    .arg(shown)
                                                                                    .arg(SourceShape(clip(source)))));
        QCOMPARE(ours.maxRate, 9000000);
        QCOMPARE(ours.bufferSize, 1835008);
        QCOMPARE(ours.subtitleStreams, 0);
        const int gop = pal ? 15 : 18;
        for (int i = 0; i < ours.keyFrames.size(); ++i)
            QCOMPARE(ours.keyFrames.at(i), i * gop);
        QCOMPARE(ours.keyFrames.size(), (ours.frames + gop - 1) / gop);

        // The pictures last as long as the source, to a frame; the sound may run on to the end of
        // its last AC-3 frame (1536 samples, padded with silence).
        const double frame = pal ? 1 / 25.0 : 1001 / 30000.0;
        const double sourceSeconds = SourceDuration(clip(source));
        QVERIFY2(qAbs(ours.frames * frame - sourceSeconds) <= frame,
                 qPrintable(QStringLiteral("%1 pictures from %2 s").arg(ours.frames).arg(sourceSeconds)));
        const double tolerance = frame + (audio ? 1536 / 48000.0 : 0);
        QVERIFY2(qAbs(ours.duration - sourceSeconds) <= tolerance,
                 qPrintable(QStringLiteral("%1 s converted from %2 s").arg(ours.duration).arg(sourceSeconds)));
        const double videoRate = ours.videoBytes * 8 / (ours.frames * frame);
        if (atBitRate)
            QVERIFY2(qAbs(videoRate - 5000000) < 500000, qPrintable(QString::number(videoRate)));

        QCOMPARE(ours.audio, audio);
        if (audio) {
            QCOMPARE(ours.audioCodec, QStringLiteral("ac3"));
            QCOMPARE(ours.sampleRate, 48000);
            QCOMPARE(ours.channels, 2);
            QCOMPARE(ours.audioBitRate, 192000);
        }

        // FFmpeg's reading of the option text gives the same streams.
        const QString reference = dir.filePath(QStringLiteral("ffmpeg-%1.mpg").arg(QTest::currentDataTag()));
        QCOMPARE(clipkit::Ffmpeg(QStringList{"-i", clip(source)} + QProcess::splitCommand(OptionText(params))
                                 + QStringList{reference}),
                 QString());
        const Readback theirs = Read(reference);
        QCOMPARE(ours.format, theirs.format);
        QCOMPARE(ours.packs, theirs.packs);
        QCOMPARE(ours.videoCodec, theirs.videoCodec);
        QCOMPARE(QSize(ours.width, ours.height), QSize(theirs.width, theirs.height));
        QCOMPARE(av_cmp_q(ours.frameRate, theirs.frameRate), 0);
        QCOMPARE(ours.maxRate, theirs.maxRate);
        QCOMPARE(ours.bufferSize, theirs.bufferSize);
        QCOMPARE(ours.keyFrames.mid(0, 2), theirs.keyFrames.mid(0, 2));
        QCOMPARE(ours.audio, theirs.audio);
        QCOMPARE(ours.audioCodec, theirs.audioCodec);
        QCOMPARE(ours.sampleRate, theirs.sampleRate);
        QCOMPARE(ours.channels, theirs.channels);
        QCOMPARE(ours.audioBitRate, theirs.audioBitRate);
        QCOMPARE(ours.subtitleStreams, theirs.subtitleStreams);
        // FFmpeg stretches every picture over the whole frame; where ours has wide bars, it has
        // less picture to spend bits on.
        const double theirRate = theirs.videoBytes * 8 / (theirs.frames * frame);
        if (double(active.width()) * active.height() > 0.9 * ours.width * ours.height)
            QVERIFY2(qAbs(videoRate / theirRate - 1) < 0.05, qPrintable(QStringLiteral("%1 / %2").arg(videoRate).arg(theirRate)));
    }

    // A picture stored turned or mirrored comes out as players show it: upright, in its own shape
    // inside the frame, its marked corner where they show it. A turn that is no quarter turn is
    // left as stored.
    void upright_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QString>("corner");   // of the marked corner: top or bottom, left or right

        QTest::newRow("as stored") << "marked.mp4" << false << "top left";
        QTest::newRow("rotate=90") << "rotate90.mov" << true << "bottom left";
        QTest::newRow("rotate=180") << "rotate180.mov" << false << "bottom right";
        QTest::newRow("rotate=270") << "rotate270.mov" << true << "top right";
        QTest::newRow("mirrored top to bottom") << "mirror-tb.mp4" << false << "bottom left";
        QTest::newRow("mirrored left to right") << "mirror-lr.mp4" << false << "top right";
        QTest::newRow("mirrored across the diagonal") << "mirror-diagonal.mp4" << true << "top left";
        QTest::newRow("mirrored across the other diagonal") << "mirror-anti.mp4" << true << "bottom right";
        QTest::newRow("tilted by 45 degrees") << "tilted.mp4" << false << "top left";
    }
    void upright()
    {
        QFETCH(QString, source);
        QFETCH(bool, portrait);
        QFETCH(QString, corner);
        const QString target = dir.filePath(QStringLiteral("upright-%1.mpg").arg(QTest::currentDataTag()));
        const Readback out = ConvertAndRead(clip(source), target, DvdParameters(true, true));
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        const QSize size(out.width, out.height);
        const QByteArray picture = GreyPicture(target, 5, size);
        QVERIFY(!picture.isEmpty());

        // The grey picture inside the black bars.
        QRect active;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (uchar(picture.at(qsizetype(y) * size.width() + x)) > 60)
                    active |= QRect(x, y, 1, 1);
        const double shown = active.width() * av_q2d(out.displayAspect) * size.height()
                             / (double(size.width()) * active.height());
        const double wanted = portrait ? 9.0 / 16 : 16.0 / 9;
        QVERIFY2(qAbs(shown / wanted - 1) < 0.03,
                 qPrintable(QStringLiteral("%1x%2 shows %3:1").arg(active.width()).arg(active.height()).arg(shown)));

        // The marked corner: white a little inside it, grey inside the three others.
        QStringList white;
        for (const bool bottom : {false, true})
            for (const bool right : {false, true}) {
                const int x = right ? active.right() - active.width() / 10 : active.left() + active.width() / 10;
                const int y = bottom ? active.bottom() - active.height() / 10 : active.top() + active.height() / 10;
                if (uchar(picture.at(qsizetype(y) * size.width() + x)) > 200)
                    white << QStringLiteral("%1 %2").arg(bottom ? "bottom" : "top", right ? "right" : "left");
            }
        QCOMPARE(white, QStringList{corner});
    }

    // Garbage named like a video: refused by the test open and by the conversion, no file left.
    void garbageIsRefused()
    {
        QString error;
        QVERIFY(!ProbeSource(clip("bad.avi"), &error));
        QVERIFY2(error.startsWith(QStringLiteral("bad.avi: ")), qPrintable(error));
        const QString target = dir.filePath("bad.mpg");
        std::atomic_bool stop{false};
        QVERIFY(!ConvertVideo(clip("bad.avi"), target, DvdParameters(true, true), {}, stop, &error));
        QVERIFY2(error.startsWith(QStringLiteral("bad.avi: ")), qPrintable(error));
        QVERIFY(!QFile::exists(target));
    }

    // A stop while converting ends the conversion at once and leaves no partial file.
    void stopLeavesNoFile()
    {
        const QString target = dir.filePath("stopped.mpg");
        std::atomic_bool stop{false};
        QString error;
        Progress last;
        const bool ok = ConvertVideo(
            clip("long.mp4"), target, DvdParameters(true, true),
            [&](const Progress &p) {
                last = p;
                if (p.CurrentDuration > 0)
                    stop = true;
            },
            stop, &error);
        QVERIFY(!ok);
        QCOMPARE(error, StoppedText());
        QVERIFY(last.CurrentDuration < last.TotalDuration);
        QVERIFY(!QFile::exists(target));
    }

    // The component: progress while running, the task's report and the final one, on the owner's
    // thread, from a worker at the weakest nice value.
    void encoderReports()
    {
        TFFEncoder encoder;
        encoder.ProgressInterval = 10;
        const QString target = dir.filePath("component.mpg");
        const int task = encoder.AddTask(clip("small.mp4"));
        QCOMPARE(task, 0);
        QCOMPARE(encoder.SetOutput(task, target, DvdParameters(false, true)), 0);
        int niceThreads = 0;
        QList<TProgressInfo> progress;
        QList<TTerminateInfo> ends;
        connect(&encoder, &TFFEncoder::OnProgress, this, [&](const TProgressInfo &info) {
            QCOMPARE(QThread::currentThread(), thread());
            progress << info;
            niceThreads = std::max(niceThreads, ThreadsAtNice(19));
        });
        connect(&encoder, &TFFEncoder::OnTerminate, this, [&](const TTerminateInfo &info) {
            QCOMPARE(QThread::currentThread(), thread());
            ends << info;
        });
        QVERIFY(encoder.Start());
        QVERIFY(!encoder.Start());   // one run at a time
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 2, 120000);
        QCOMPARE(ends.at(0).TaskIndex, 0);
        QVERIFY(ends.at(0).Finished);
        QVERIFY(!ends.at(0).Exception);
        QCOMPARE(ends.at(1).TaskIndex, -1);
        QVERIFY(ends.at(1).Finished);
        QVERIFY(!progress.isEmpty());
        QVERIFY(progress.last().TotalDuration > 0);
        QCOMPARE(progress.last().CurrentSize, QFileInfo(target).size());
        QVERIFY(niceThreads >= 1);
    }

    // Refusals of the task list, and a failing task reported with its reason.
    void encoderRefusals()
    {
        TFFEncoder encoder;
        QVERIFY(encoder.AddTask(QString()) < 0);
        const int task = encoder.AddTask(clip("bad.avi"));
        QVERIFY(encoder.SetOutput(task + 1, dir.filePath("x.mpg"), DvdParameters(true, true)) < 0);
        QVERIFY(encoder.SetOutput(task, dir.filePath("missing/x.mpg"), DvdParameters(true, true)) < 0);
        QVERIFY(encoder.SetOutput(task, clip("bad.avi"), DvdParameters(true, true)) < 0);
        QVERIFY(!encoder.Start());   // no task has an output
        QCOMPARE(encoder.SetOutput(task, dir.filePath("x.mpg"), DvdParameters(true, true)), task);
        QSignalSpy ends(&encoder, &TFFEncoder::OnTerminate);
        QVERIFY(encoder.Start());
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 2, 60000);
        const auto report = ends.at(0).at(0).value<TTerminateInfo>();
        QVERIFY(report.Exception);
        QVERIFY(!report.Finished);
        QVERIFY(report.ExceptionMsg.startsWith(QStringLiteral("bad.avi: ")));
        QVERIFY(!QFile::exists(dir.filePath("x.mpg")));
    }

    // Stop waits for the worker; nothing of the stopped run arrives afterwards.
    void encoderStop()
    {
        TFFEncoder encoder;
        encoder.ProgressInterval = 0;   // a report for every packet, so some are on their way at the stop
        const QString target = dir.filePath("component-stopped.mpg");
        QCOMPARE(encoder.SetOutput(encoder.AddTask(clip("long.mp4")), target, DvdParameters(true, true)), 0);
        QSignalSpy progress(&encoder, &TFFEncoder::OnProgress);
        QSignalSpy ends(&encoder, &TFFEncoder::OnTerminate);
        QVERIFY(encoder.Start());
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 60000);
        encoder.Stop();
        QVERIFY(!encoder.Running());
        QVERIFY(!QFile::exists(target));
        const qsizetype seen = progress.size();
        QTest::qWait(300);
        QCOMPARE(progress.size(), seen);
        QCOMPARE(ends.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVideoConvert)
#include "tst_pellamy_video_convert.moc"
