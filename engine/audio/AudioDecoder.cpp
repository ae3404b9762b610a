#include "engine/audio/AudioDecoder.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/audio/FfmpegLibrary.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

namespace tessamond::audio {

namespace {

// Codecs whose packets carry exactly the samples the decoder delivers for them (no decoder delay;
// the encoder's delay and padding are in skip-sample side data or in a shortened last packet), so
// that their length can be counted from the packets without decoding.
bool packetsCountSamples(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_ALAC: return true;
    default: return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;   // PCM
    }
}

qint64 frameDuration(const AVFrame *f)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return f->duration;
#else
    return f->pkt_duration;
#endif
}

QString avText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    const Ffmpeg *ff = ffmpeg();
    if (!ff)
        return QStringLiteral("error %1").arg(err);
    ff->av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

QString fileText(const QString &path) { return QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName()); }

}   // namespace

bool isAudioFileExtension(const QString &path)
{
    static const QSet<QString> kExtensions{"wav", "wave", "mp3", "m4a", "flac", "wma", "ogg", "ape", "ac3", "aac"};
    return kExtensions.contains(QFileInfo(path).suffix().toLower());
}

namespace {

FileIdentity identityOf(const struct stat &st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

}   // namespace

bool FileIdentity::operator==(const FileIdentity &o) const
{
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
           && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
           && changed.tv_nsec == o.changed.tv_nsec;
}

bool fileIdentity(const QString &path, FileIdentity *out)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *out = identityOf(st);
    return true;
}

QString changedSinceAddedText(const QString &path)
{
    return QStringLiteral("%1 changed since it was added; add the file again").arg(fileText(path));
}

struct AudioDecoder::Private {
    const Ffmpeg *ff = nullptr;   // set when a file is opened
    QString path;
    Status status;
    // The file is read through a descriptor of its own, so that what is decoded is the file whose
    // identity was taken, whatever comes to stand under its name meanwhile.
    int fd = -1;
    FileIdentity identity;
    AVIOContext *io = nullptr;
    AVFormatContext *fmt = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    bool trimToPacket = false;   // a frame delivers no more than its packet's duration
    bool demuxEnded = false;
    bool finished = false;
    int damaged = 0;
    int decoded = 0;   // frames
    // Input parameters the resampler was set up for.
    int swrFormat = -1;
    int swrRate = 0;
    AVChannelLayout swrLayout{};
    // The caller's buffer while read() runs: converted audio goes straight into it while it has room.
    char *out = nullptr;
    qint64 outRoom = 0;
    qint64 outFill = 0;
    // Converted audio that did not fit the caller's buffer (the rest of one decoded frame), handed
    // out first by the next read(). Its room is kept from frame to frame.
    std::vector<char> pending;
    qint64 pendingBegin = 0;
    qint64 pendingEnd = 0;

    ~Private()
    {
        if (ff) {
            ff->swr_free(&swr);
            ff->av_channel_layout_uninit(&swrLayout);
            ff->av_frame_free(&frame);
            ff->av_packet_free(&packet);
            ff->avcodec_free_context(&codec);
            ff->avformat_close_input(&fmt);   // leaves the reader it was given
            if (io) {
                ff->av_freep(&io->buffer);
                ff->avio_context_free(&io);
            }
        }
        if (fd >= 0)
            ::close(fd);
    }

    static int readPacket(void *opaque, uint8_t *buf, int size)
    {
        auto *self = static_cast<Private *>(opaque);
        for (;;) {
            const ssize_t n = ::read(self->fd, buf, size_t(size));
            if (n > 0)
                return int(n);
            if (n == 0)
                return AVERROR_EOF;
            if (errno != EINTR)
                return AVERROR(errno);
        }
    }

    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *self = static_cast<Private *>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(self->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(self->fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    bool fail(int code, const QString &what)
    {
        return status.set(code, QStringLiteral("Cannot decode %1: %2").arg(fileText(path), what));
    }

    // Room for `bytes` of converted audio, in order after what is not yet handed out: in the
    // caller's buffer when nothing is pending and it has the room, else at the end of pending.
    char *reserve(qint64 bytes, bool *direct)
    {
        if (pendingBegin == pendingEnd)
            pendingBegin = pendingEnd = 0;
        *direct = pendingEnd == 0 && out && outRoom - outFill >= bytes;
        if (*direct)
            return out + outFill;
        if (pendingBegin > 0) {
            std::memmove(pending.data(), pending.data() + pendingBegin, size_t(pendingEnd - pendingBegin));
            pendingEnd -= pendingBegin;
            pendingBegin = 0;
        }
        if (qint64(pending.size()) < pendingEnd + bytes)
            pending.resize(size_t(pendingEnd + bytes));
        return pending.data() + pendingEnd;
    }
    void commit(qint64 bytes, bool direct) { (direct ? outFill : pendingEnd) += bytes; }

    // Moves pending audio into the caller's buffer, as much as it takes.
    void handOut()
    {
        const qint64 n = qMin(pendingEnd - pendingBegin, outRoom - outFill);
        if (n <= 0)
            return;
        std::memcpy(out + outFill, pending.data() + pendingBegin, size_t(n));
        outFill += n;
        pendingBegin += n;
    }

    static bool isCdAudio(const AVFrame *f)
    {
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        return f->format == AV_SAMPLE_FMT_S16 && f->sample_rate == kCdSampleRate && f->ch_layout.nb_channels == 2
               && (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC
                   || (f->ch_layout.order == stereo.order && f->ch_layout.u.mask == stereo.u.mask));
    }

    // Appends resampled audio of frame (nullptr drains the resampler).
    bool convert(const AVFrame *in)
    {
        if (in && isCdAudio(in)) {
            // Already CD audio (16-bit stereo at 44.1 kHz, interleaved): taken as it is.
            if (swr && !convert(nullptr))
                return false;   // what an earlier set-up still holds
            ff->swr_free(&swr);
            const qint64 bytes = qint64(in->nb_samples) * kCdBytesPerFrame;
            bool direct;
            std::memcpy(reserve(bytes, &direct), in->data[0], size_t(bytes));
            commit(bytes, direct);
            return true;
        }
        if (in) {
            AVChannelLayout layout{};
            if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || in->ch_layout.nb_channels <= 0) {
                ff->av_channel_layout_default(&layout, in->ch_layout.nb_channels > 0 ? in->ch_layout.nb_channels : 2);
            } else {
                ff->av_channel_layout_copy(&layout, &in->ch_layout);
            }
            const bool changed = !swr || swrFormat != in->format || swrRate != in->sample_rate
                                 || ff->av_channel_layout_compare(&layout, &swrLayout) != 0;
            if (changed) {
                if (swr && !convert(nullptr)) {   // keep what the old set-up still holds
                    ff->av_channel_layout_uninit(&layout);
                    return false;
                }
                ff->swr_free(&swr);
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                int r = ff->swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kCdSampleRate, &layout,
                                                AVSampleFormat(in->format), in->sample_rate, 0, nullptr);
                if (r >= 0 && layout.nb_channels == 1) {
                    // A mono source goes to both channels at its own level (the default mix lowers it by 3 dB).
                    const double toBoth[2] = {1.0, 1.0};
                    r = ff->swr_set_matrix(swr, toBoth, 1);
                }
                if (r >= 0)
                    r = ff->swr_init(swr);
                if (r < 0) {
                    ff->av_channel_layout_uninit(&layout);
                    return fail(Err::DecoderFailed, QStringLiteral("cannot convert its audio format (%1)").arg(avText(r)));
                }
                swrFormat = in->format;
                swrRate = in->sample_rate;
                ff->av_channel_layout_uninit(&swrLayout);
                ff->av_channel_layout_copy(&swrLayout, &layout);
            }
            ff->av_channel_layout_uninit(&layout);
        }
        if (!swr)
            return true;
        const int inSamples = in ? in->nb_samples : 0;
        for (;;) {
            const int room = ff->swr_get_out_samples(swr, inSamples) + 32;
            bool direct;
            auto *to = reinterpret_cast<uint8_t *>(reserve(qint64(room) * kCdBytesPerFrame, &direct));
            const int got = ff->swr_convert(swr, &to, room, in ? const_cast<const uint8_t **>(in->extended_data) : nullptr,
                                            inSamples);
            if (got < 0)
                return fail(Err::AudioDamaged, QStringLiteral("audio conversion failed (%1)").arg(avText(got)));
            commit(qint64(got) * kCdBytesPerFrame, direct);
            // When draining, repeat until the resampler has nothing left; with input, once suffices.
            if (in || got == 0)
                return true;
        }
    }

    // One step of the decode loop: yields more converted audio, or ends the stream.
    bool step()
    {
        int r = ff->avcodec_receive_frame(codec, frame);
        if (r == 0 && trimToPacket && frameDuration(frame) > 0 && frame->sample_rate > 0) {
            // The last packet of an MP4 edit list is shortened to the end of the audio; the decoder
            // still gives the whole frame, whose rest is the encoder's padding.
            const qint64 samples = ff->av_rescale_q(frameDuration(frame), fmt->streams[stream]->time_base,
                                                    AVRational{1, frame->sample_rate});
            if (samples > 0 && samples < frame->nb_samples)
                frame->nb_samples = int(samples);
        }
        if (r == 0) {
            ++decoded;
            const bool ok = convert(frame);
            ff->av_frame_unref(frame);
            return ok;
        }
        if (r == AVERROR_EOF) {
            finished = true;
            return convert(nullptr);
        }
        if (r == AVERROR_INVALIDDATA) {
            ++damaged;
            return true;
        }
        if (r != AVERROR(EAGAIN))
            return fail(Err::AudioDamaged, avText(r));
        if (demuxEnded)
            return fail(Err::AudioDamaged, QStringLiteral("the decoder did not finish"));
        for (;;) {
            r = ff->av_read_frame(fmt, packet);
            if (r == AVERROR_EOF) {
                demuxEnded = true;
                // A decoder with threads of its own reports a damaged packet with a later call, this
                // one too: the packet is skipped as any damaged one, and the end is sent again.
                for (int tries = 0; (r = ff->avcodec_send_packet(codec, nullptr)) == AVERROR_INVALIDDATA && tries < 64; ++tries)
                    ++damaged;
                return r >= 0 || r == AVERROR_EOF ? true : fail(Err::AudioDamaged, avText(r));
            }
            if (r < 0)
                return fail(Err::AudioDamaged, QStringLiteral("read error (%1)").arg(avText(r)));
            if (packet->stream_index == stream)
                break;
            ff->av_packet_unref(packet);
        }
        r = ff->avcodec_send_packet(codec, packet);
        ff->av_packet_unref(packet);
        if (r == AVERROR_INVALIDDATA) {
            ++damaged;
            return true;
        }
        return r >= 0 ? true : fail(Err::AudioDamaged, avText(r));
    }
};

AudioDecoder::AudioDecoder() : d(std::make_unique<Private>()) {}
AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::open(const QString &path, int threads, const FileIdentity *expected)
{
    d = std::make_unique<Private>();
    d->path = path;
    // Opened without waiting: a named pipe standing under the name would block an ordinary open.
    d->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d->fd < 0) {
        return d->fail(Err::AudioFileMissing, errno == ENOENT || errno == ENOTDIR ? QStringLiteral("the file does not exist")
                                                                                  : QStringLiteral("the file cannot be read"));
    }
    struct stat info {};
    if (::fstat(d->fd, &info) != 0)
        return d->fail(Err::AudioFileMissing, QStringLiteral("the file cannot be read"));
    if (!S_ISREG(info.st_mode)) {
        return d->fail(Err::AudioFileMissing,
                       S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file"));
    }
    ::fcntl(d->fd, F_SETFL, ::fcntl(d->fd, F_GETFL) & ~O_NONBLOCK);
    d->identity = identityOf(info);
    if (expected && !(*expected == d->identity))
        return d->status.set(Err::SourceChanged, changedSinceAddedText(path));
    Status why;
    d->ff = ffmpeg(&why);
    if (!d->ff)
        return d->fail(why.code, why.text);
    const Ffmpeg *ff = d->ff;
    constexpr int kIoBytes = 1 << 16;
    auto *buffer = static_cast<unsigned char *>(ff->av_malloc(kIoBytes));
    d->io = buffer ? ff->avio_alloc_context(buffer, kIoBytes, 0, d.get(), &Private::readPacket, nullptr, &Private::seek)
                   : nullptr;
    d->fmt = d->io ? ff->avformat_alloc_context() : nullptr;
    if (!d->fmt) {
        if (!d->io)
            ff->av_freep(&buffer);
        return d->fail(Err::DecoderFailed, QStringLiteral("out of memory"));
    }
    d->fmt->pb = d->io;
    d->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name still serves the choice of the format by its extension.
    int r = ff->avformat_open_input(&d->fmt, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (r < 0)
        return d->fail(Err::NotAudio, QStringLiteral("not a known audio format (%1)").arg(avText(r)));
    r = ff->avformat_find_stream_info(d->fmt, nullptr);
    if (r < 0)
        return d->fail(Err::NotAudio, QStringLiteral("damaged or unknown stream (%1)").arg(avText(r)));
    const AVCodec *decoder = nullptr;
    d->stream = ff->av_find_best_stream(d->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (d->stream == AVERROR_DECODER_NOT_FOUND)
        return d->fail(Err::NotAudio, QStringLiteral("no decoder for its audio codec"));
    if (d->stream < 0 || !decoder)
        return d->fail(Err::NotAudio, QStringLiteral("the file holds no audio"));
    AVStream *st = d->fmt->streams[d->stream];
    d->codec = ff->avcodec_alloc_context3(decoder);
    if (!d->codec)
        return d->fail(Err::DecoderFailed, QStringLiteral("out of memory"));
    r = ff->avcodec_parameters_to_context(d->codec, st->codecpar);
    if (r >= 0) {
        d->codec->pkt_timebase = st->time_base;
        // Decoders that can spread their work over threads (FLAC, ALAC, ...) do so: as many as the
        // machine has cores (0), or as the caller leaves them when it decodes several files at once.
        d->codec->thread_count = qMax(0, threads);
        d->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        r = ff->avcodec_open2(d->codec, decoder, nullptr);
    }
    if (r < 0)
        return d->fail(Err::DecoderFailed, QStringLiteral("cannot start the decoder (%1)").arg(avText(r)));
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
        if (int(i) != d->stream)
            d->fmt->streams[i]->discard = AVDISCARD_ALL;
    d->trimToPacket = packetsCountSamples(st->codecpar->codec_id);
    d->packet = ff->av_packet_alloc();
    d->frame = ff->av_frame_alloc();
    if (!d->packet || !d->frame)
        return d->fail(Err::DecoderFailed, QStringLiteral("out of memory"));
    return true;
}

qint64 AudioDecoder::read(char *dst, qint64 maxBytes)
{
    if (!d->codec) {
        if (d->status.ok())
            d->status.set(Err::InvalidArgument, QStringLiteral("No audio file is open."));
        return -1;
    }
    // Decoded straight into dst, frame by frame: nothing of the request is collected elsewhere.
    d->out = dst;
    d->outRoom = maxBytes - maxBytes % kCdBytesPerFrame;
    d->outFill = 0;
    d->handOut();
    bool ok = true;
    while (ok && d->outFill < d->outRoom && !d->finished) {
        ok = d->step();
        d->handOut();
    }
    d->out = nullptr;
    return ok ? d->outFill : -1;
}

const Status &AudioDecoder::status() const { return d->status; }
const FileIdentity &AudioDecoder::identity() const { return d->identity; }

bool AudioDecoder::fileUnchanged() const
{
    struct stat st {};
    return d->fd >= 0 && ::fstat(d->fd, &st) == 0 && identityOf(st) == d->identity;
}
int AudioDecoder::damagedPackets() const { return d->damaged; }
int AudioDecoder::decodedFrames() const { return d->decoded; }

namespace {

// Decodes the first frames of an opened file, or the whole file when it has fewer: the bytes of
// audio they gave, or -1 with st when no audio came out or most of them were damaged.
qint64 probeAudio(AudioDecoder &dec, const QString &path, Status &st)
{
    constexpr int kProbeFrames = 64;
    char buf[16384];
    qint64 audio = 0, n;
    while ((n = dec.read(buf, sizeof buf)) > 0) {
        audio += n;
        if (dec.decodedFrames() + dec.damagedPackets() >= kProbeFrames)
            break;
    }
    if (n < 0) {
        st = dec.status();
        return -1;
    }
    if (audio == 0) {
        st.set(Err::NotAudio, QStringLiteral("Cannot decode %1: the file holds no playable audio").arg(fileText(path)));
        return -1;
    }
    if (dec.damagedPackets() > dec.decodedFrames()) {
        st.set(Err::NotAudio, QStringLiteral("Cannot decode %1: the file holds no audio (most of what looks like audio frames "
                                             "in it is damaged)")
                                  .arg(fileText(path)));
        return -1;
    }
    st.clear();
    return audio;
}

}   // namespace

bool checkDecodable(const QString &path, Status &st)
{
    AudioDecoder dec;
    if (!dec.open(path, 1)) {   // a few frames: not worth starting the codec's threads
        st = dec.status();
        return false;
    }
    return probeAudio(dec, path, st) > 0;
}

namespace {

// A FLAC file's length from its STREAMINFO block, which counts every sample its frames hold (a
// lossless codec has no encoder delay or padding); -1 when the header leaves it open (0: a stream
// written without knowing its length). Spares reading the whole file to find its frames.
qint64 flacStreamFrames(const AVFormatContext *fmt)
{
    if (std::strcmp(fmt->iformat->name, "flac") != 0 || fmt->nb_streams != 1)
        return -1;
    const AVCodecParameters *par = fmt->streams[0]->codecpar;
    const uint8_t *info = par->extradata;
    if (par->codec_id != AV_CODEC_ID_FLAC || !info || par->extradata_size < 18)
        return -1;
    const int rate = (info[10] << 12) | (info[11] << 4) | (info[12] >> 4);
    const qint64 samples = (qint64(info[13] & 0x0F) << 32) | (qint64(info[14]) << 24) | (info[15] << 16) | (info[16] << 8)
                           | info[17];
    if (rate <= 0 || samples <= 0)
        return -1;
    return ffmpeg()->av_rescale_rnd(samples, kCdSampleRate, rate, AV_ROUND_NEAR_INF);
}

// The samples the decoder will deliver, counted from the packets without decoding: their durations,
// less what the side data tells the decoder to drop (the encoder's delay at the start and its padding
// at the end, from a LAME/Xing header, an iTunes gapless tag or an edit list). -1 for a codec whose
// packets do not count its output (Vorbis, Opus, WMA, AC-3 ... are decoded to be measured) or when
// a packet carries no duration.
qint64 framesFromPackets(const QString &path, Status &st)
{
    const Ffmpeg *ff = ffmpeg();
    if (!ff)
        return -1;   // the caller decodes, which reports why
    AVFormatContext *fmt = nullptr;
    if (ff->avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    qint64 result = flacStreamFrames(fmt);
    if (result < 0 && ff->avformat_find_stream_info(fmt, nullptr) >= 0) {
        const int stream = ff->av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        AVPacket *pkt = ff->av_packet_alloc();
        const int rate = stream >= 0 ? fmt->streams[stream]->codecpar->sample_rate : 0;
        if (stream >= 0 && pkt && rate > 0 && packetsCountSamples(fmt->streams[stream]->codecpar->codec_id)) {
            for (unsigned i = 0; i < fmt->nb_streams; ++i)
                if (int(i) != stream)
                    fmt->streams[i]->discard = AVDISCARD_ALL;
            const AVRational tb = fmt->streams[stream]->time_base;
            const AVRational perSample{1, rate};
            qint64 samples = 0;
            bool complete = true;
            int r;
            while ((r = ff->av_read_frame(fmt, pkt)) >= 0) {
                if (pkt->stream_index == stream) {
                    if (pkt->duration <= 0)
                        complete = false;
                    qint64 n = ff->av_rescale_q(pkt->duration, tb, perSample);
                    size_t size = 0;
                    if (const uint8_t *skip = ff->av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
                        skip && size >= 8)
                        n -= qint64(AV_RL32(skip)) + qint64(AV_RL32(skip + 4));
                    samples += qMax<qint64>(0, n);
                }
                ff->av_packet_unref(pkt);
                if (!complete)
                    break;
            }
            if (r < 0 && r != AVERROR_EOF) {
                st.set(Err::AudioDamaged, QStringLiteral("Cannot decode %1: read error (%2)").arg(fileText(path), avText(r)));
                complete = false;
            }
            if (complete)
                result = ff->av_rescale_rnd(samples, kCdSampleRate, rate, AV_ROUND_NEAR_INF);
        }
        ff->av_packet_free(&pkt);
    }
    ff->avformat_close_input(&fmt);
    return result;
}

// Lengths measured before, by the file's identity: a file's length is asked for more than once
// (when it is added, for its play time, at the hand-over before a burn), and each measure reads
// the whole file. A file written since (other size, times or inode) is measured again.
struct MeasuredFile {
    FileIdentity stamp;
    qint64 frames = 0;
    bool measuring = false;   // by another thread now: its result serves
};

std::mutex measuredMutex;
std::condition_variable measuredChanged;
QHash<QString, MeasuredFile> measuredFiles;
constexpr qsizetype kMeasuredFilesKept = 4096;

// Measures by reading the file (see measureFrames()).
qint64 measureFramesOnce(const QString &path, Status &st)
{
    AudioDecoder dec;
    if (!dec.open(path, 1)) {
        st = dec.status();
        return -1;
    }
    const qint64 probed = probeAudio(dec, path, st);
    if (probed < 0)
        return -1;
    // Not the container's stated length: an estimate, or a header that counts the encoder's delay
    // and padding, would move every later track of a gapless album.
    // A read error there comes again when the file is decoded, which then reports it.
    Status packets;
    const qint64 fromPackets = framesFromPackets(path, packets);
    if (fromPackets > 0) {
        st.clear();
        return fromPackets;
    }
    qint64 frames = probed / kCdBytesPerFrame;
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = dec.read(buf.data(), buf.size());
        if (n < 0) {
            st = dec.status();
            return -1;
        }
        if (n == 0)
            break;
        frames += n / kCdBytesPerFrame;
    }
    st = frames > 0 ? Status{} : packets;
    return frames;
}

}   // namespace

qint64 measureFrames(const QString &path, Status &st)
{
    FileIdentity stamp;
    const bool stamped = fileIdentity(path, &stamp);
    if (stamped) {
        std::unique_lock<std::mutex> lock(measuredMutex);
        for (auto it = measuredFiles.constFind(path); it != measuredFiles.cend() && it->stamp == stamp;
             it = measuredFiles.constFind(path)) {
            if (!it->measuring) {
                st.clear();
                return it->frames;
            }
            measuredChanged.wait(lock);
        }
        if (measuredFiles.size() >= kMeasuredFilesKept)
            measuredFiles.clear();
        measuredFiles.insert(path, {stamp, 0, true});
    }
    const qint64 frames = measureFramesOnce(path, st);
    if (stamped) {
        std::lock_guard<std::mutex> lock(measuredMutex);
        FileIdentity after;
        if (frames > 0 && fileIdentity(path, &after) && after == stamp) {   // not written while it was read
            measuredFiles.insert(path, {stamp, frames, false});
        } else if (const auto it = measuredFiles.constFind(path); it != measuredFiles.cend() && it->measuring) {
            measuredFiles.erase(it);   // whoever waits for it measures it again, with its own error
        }
        measuredChanged.notify_all();
    }
    return frames;
}

int playTimeSeconds(const QString &path, Status *st)
{
    Status measured;
    const qint64 frames = measureFrames(path, measured);
    if (st)
        *st = measured;
    return frames <= 0 ? 0 : int((frames + kCdSampleRate / 2) / kCdSampleRate);
}

qint64 decodeToCdAudio(const QString &path, const std::function<bool(const char *, qint64)> &sink, Status &st,
                       const std::atomic_bool *abort)
{
    AudioDecoder dec;
    if (!dec.open(path)) {
        st = dec.status();
        return -1;
    }
    QByteArray buf(kCdSectorBytes * 64, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (abort && abort->load()) {
            st.set(Err::Aborted, QStringLiteral("Decoding of %1 was cancelled").arg(fileText(path)));
            return -1;
        }
        qint64 n = dec.read(buf.data(), buf.size());
        if (n < 0) {
            st = dec.status();
            return -1;
        }
        if (n == 0) {
            const qint64 pad = (kCdSectorBytes - total % kCdSectorBytes) % kCdSectorBytes;
            if (pad == 0)
                return total;
            std::memset(buf.data(), 0, size_t(pad));
            n = pad;
        }
        if (!sink(buf.constData(), n)) {
            st.set(Err::WriteFailed, QStringLiteral("Writing the audio of %1 failed").arg(fileText(path)));
            return -1;
        }
        total += n;
    }
}

}   // namespace tessamond::audio
