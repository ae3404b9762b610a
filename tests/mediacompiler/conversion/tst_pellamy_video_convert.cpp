// The conversion of generated clips into DVD program streams, read back with libavformat and set
// against FFmpeg's own command line given the option text of the same parameters; every picture
// shape (2.35:1, square pixels at 720x576, ...) shown at one of DVD-Video's display aspects with its
// own shape kept, as FFmpeg's crop detection measures it; pictures stored turned or mirrored shown
// upright, interlaced ones without blended fields; the encoder component's reports, its worker's
// priority and its stop.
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
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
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
            r.fieldOrder = par->field_order;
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

// 0.4 seconds of a white bar, 1/12 of the picture wide and half of it high, moving right by 1/30 of
// the width for each field over black, `fieldRate` fields a second woven into pictures of two
// fields, the one of `scan` ("tff" or "bff") shown first, written with `codecArgs`.
QString MakeMovingBar(const QString &path, QSize size, const QString &fieldRate, const QString &scan,
                      const QStringList &codecArgs)
{
    const QString graph = QStringLiteral("color=c=black:s=%1x%2:r=%3:d=0.4[bg];color=c=white:s=%4x%5:r=%3[bar];"
                                         "[bg][bar]overlay=x='%6+n*%7':y=%8:shortest=1")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(fieldRate)
                              .arg(size.width() / 12)
                              .arg(size.height() / 2)
                              .arg(size.width() / 18)
                              .arg(size.width() / 30)
                              .arg(size.height() / 5);
    return clipkit::Ffmpeg(QStringList{"-f", "lavfi", "-i", graph, "-vf", "interlace=scan=" + scan + ":lowpass=0"} + codecArgs
                           + QStringList{path});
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

// Where a white bar is on the rows of one field of a grey picture: its centre and width, and the
// samples per row that are neither black nor white (a blend of two places of the bar).
struct BarInField {
    double centre = -1, width = 0, blended = 0;
};
BarInField MeasureBar(const QByteArray &picture, QSize size, int field, int firstRow, int lastRow)
{
    BarInField bar;
    double centres = 0;
    int rows = 0, rowsWithBar = 0;
    for (int y = firstRow + ((firstRow + field) % 2); y < lastRow; y += 2, ++rows) {
        const auto *row = reinterpret_cast<const uchar *>(picture.constData()) + qsizetype(y) * size.width();
        int bright = 0;
        qint64 sum = 0;
        for (int x = 0; x < size.width(); ++x) {
            if (row[x] > 128) {
                ++bright;
                sum += x;
            }
            if (row[x] > 50 && row[x] < 200)
                ++bar.blended;
        }
        if (bright) {
            ++rowsWithBar;
            centres += double(sum) / bright;
            bar.width += bright;
        }
    }
    if (rowsWithBar) {
        bar.centre = centres / rowsWithBar;
        bar.width /= rowsWithBar;
    }
    if (rows)
        bar.blended /= rows;
    return bar;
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

        // Interlaced pictures: 1080i from a camcorder, 576i broadcast MPEG-2, DV and MPEG-4
        // whose fields only their decoded pictures tell; a progressive MPEG-4 of unknown field
        // order with a bar of one-line stripes that a deinterlacer would wipe out.
        const QStringList fourByThree{"-aspect", "4:3"};
        QCOMPARE(MakeMovingBar(clip("1080i.mp4"), QSize(1920, 1080), "50", "tff",
                               {"-c:v", "libx264", "-preset", "ultrafast", "-flags", "+ildct+ilme", "-pix_fmt", "yuv420p"}),
                 QString());
        QCOMPARE(MakeMovingBar(clip("576i.mpg"), QSize(720, 576), "50", "tff",
                               QStringList{"-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-b:v", "8M"} + fourByThree),
                 QString());
        QCOMPARE(MakeMovingBar(clip("dv.avi"), QSize(720, 576), "50", "bff",
                               QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p"} + fourByThree),
                 QString());
        QCOMPARE(MakeMovingBar(clip("480i.avi"), QSize(720, 480), "60000/1001", "bff",
                               QStringList{"-c:v", "mpeg4", "-flags", "+ildct+ilme", "-q:v", "2"} + fourByThree),
                 QString());
        QCOMPARE(clipkit::Ffmpeg({"-f", "lavfi", "-i",
                                  "color=c=black:s=720x576:r=25:d=0.4[bg];color=c=white:s=60x288:r=25,"
                                  "drawgrid=w=iw:h=2:t=1:c=black[bar];[bg][bar]overlay=x='40+n*24':y=115:shortest=1",
                                  "-c:v", "mpeg4", "-q:v", "2", "-aspect", "4:3", clip("stripes.avi")}),
                 QString());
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

    // Interlaced pictures come out without two fields blended into one picture: kept as two
    // fields in their order where the target has their norm and lines, deinterlaced elsewhere.
    // The bar moves between fields, so blended fields show it twice, half bright.
    void fields_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("pal");
        QTest::addColumn<int>("fieldOrder");   // of the converted stream

        QTest::newRow("1080i H.264, top first, into PAL") << "1080i.mp4" << true << int(AV_FIELD_PROGRESSIVE);
        QTest::newRow("576i MPEG-2, top first, into PAL") << "576i.mpg" << true << int(AV_FIELD_TT);
        QTest::newRow("576i MPEG-2, top first, into NTSC") << "576i.mpg" << false << int(AV_FIELD_PROGRESSIVE);
        QTest::newRow("DV, bottom first, into PAL") << "dv.avi" << true << int(AV_FIELD_BB);
        QTest::newRow("DV, bottom first, into NTSC") << "dv.avi" << false << int(AV_FIELD_PROGRESSIVE);
        QTest::newRow("480i MPEG-4 at 29.97, bottom first, into NTSC") << "480i.avi" << false << int(AV_FIELD_BB);
    }
    void fields()
    {
        QFETCH(QString, source);
        QFETCH(bool, pal);
        QFETCH(int, fieldOrder);
        const QString target = dir.filePath(QStringLiteral("fields-%1.mpg").arg(QTest::currentDataTag()));
        const Readback out = ConvertAndRead(clip(source), target, DvdParameters(pal, true));
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        QCOMPARE(int(out.fieldOrder), fieldOrder);
        // As many pictures as the source has, at the target's rate.
        const Readback in = Read(clip(source));
        const double frame = pal ? 1 / 25.0 : 1001 / 30000.0;
        QVERIFY2(qAbs(out.frames * frame - in.frames / av_q2d(in.frameRate)) <= frame,
                 qPrintable(QStringLiteral("%1 pictures from %2").arg(out.frames).arg(in.frames)));

        const QSize size(out.width, out.height);
        const QByteArray picture = GreyPicture(target, 0, size);
        QVERIFY(!picture.isEmpty());
        // Rows well inside the bar's, which fills the frame's height from 1/5 to 7/10.
        const int firstRow = size.height() * 3 / 10, lastRow = size.height() * 6 / 10;
        const BarInField top = MeasureBar(picture, size, 0, firstRow, lastRow);
        const BarInField bottom = MeasureBar(picture, size, 1, firstRow, lastRow);
        const QString seen = QStringLiteral("top field: bar at %1, %2 wide, %3 blended; bottom field: at %4, %5 wide, %6 blended")
                                 .arg(top.centre)
                                 .arg(top.width)
                                 .arg(top.blended)
                                 .arg(bottom.centre)
                                 .arg(bottom.width)
                                 .arg(bottom.blended);
        // The bar, 1/12 of the frame's width, once in each field.
        for (const BarInField &bar : {top, bottom})
            QVERIFY2(qAbs(bar.width - 60) <= 6 && bar.blended <= 6, qPrintable(seen));
        // In the source's first picture the bar's centre is at 93.5 of 720 in the field shown
        // first, at 117.5 in the other. Kept fields show it there; a deinterlaced picture shows the
        // first field's time alone.
        const BarInField &shownFirst = fieldOrder == AV_FIELD_BB ? bottom : top;
        const BarInField &shownSecond = fieldOrder == AV_FIELD_BB ? top : bottom;
        QVERIFY2(qAbs(shownFirst.centre - 93.5) <= 3, qPrintable(seen));
        QVERIFY2(qAbs(shownSecond.centre - (fieldOrder == AV_FIELD_PROGRESSIVE ? 93.5 : 117.5)) <= 3, qPrintable(seen));
    }

    // A progressive source of unknown field order is not deinterlaced: the one-line stripes of its
    // moving bar are still there.
    void progressiveKeepsItsLines()
    {
        const QString target = dir.filePath(QStringLiteral("stripes.mpg"));
        const Readback out = ConvertAndRead(clip("stripes.avi"), target, DvdParameters(true, true));
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        QCOMPARE(out.fieldOrder, AV_FIELD_PROGRESSIVE);
        const QSize size(out.width, out.height);
        const QByteArray picture = GreyPicture(target, 5, size);
        QVERIFY(!picture.isEmpty());
        // Neighbouring rows inside the bar: one white, one black.
        qint64 difference = 0, samples = 0;
        for (int y = 150; y < 380; ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int here = uchar(picture.at(qsizetype(y) * size.width() + x));
                const int below = uchar(picture.at(qsizetype(y + 1) * size.width() + x));
                if (std::max(here, below) > 128) {
                    difference += qAbs(here - below);
                    ++samples;
                }
            }
        QVERIFY(samples > 0);
        QVERIFY2(difference / samples > 120, qPrintable(QString::number(difference / samples)));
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
