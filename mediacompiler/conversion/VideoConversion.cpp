#include "mediacompiler/conversion/VideoConversion.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace conversion {

namespace {

QString AvText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// FFmpeg reads "proto:rest" as a URL; the "file:" prefix keeps every path a local file.
QByteArray LocalUrl(const QString &path) { return "file:" + QFile::encodeName(path); }

int StopRequested(void *flag) { return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0; }

// An opened source: its container and the streams that are converted.
struct Source {
    AVFormatContext *fmt = nullptr;
    int video = -1;
    int audio = -1;   // -1: no audio
    const AVCodec *videoDecoder = nullptr;
    const AVCodec *audioDecoder = nullptr;
    ~Source() { avformat_close_input(&fmt); }
};

// Opens `path` and picks its streams; false with the reason (without the file name).
bool OpenSource(const QString &path, Source &src, const std::atomic_bool *stop, QString *why)
{
    src.fmt = avformat_alloc_context();
    if (!src.fmt) {
        *why = AvText(AVERROR(ENOMEM));
        return false;
    }
    if (stop)
        src.fmt->interrupt_callback = {StopRequested, const_cast<std::atomic_bool *>(stop)};
    AVDictionary *options = nullptr;
    // Nested opens (playlists, references) stay on local files as well.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int ret = avformat_open_input(&src.fmt, LocalUrl(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (ret < 0) {
        *why = AvText(ret);
        return false;
    }
    if ((ret = avformat_find_stream_info(src.fmt, nullptr)) < 0) {
        *why = AvText(ret);
        return false;
    }
    src.video = av_find_best_stream(src.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &src.videoDecoder, 0);
    if (src.video < 0) {
        *why = src.video == AVERROR_DECODER_NOT_FOUND ? QStringLiteral("no decoder for its video stream")
                                                      : QStringLiteral("no video stream");
        return false;
    }
    const AVCodecParameters *par = src.fmt->streams[src.video]->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->format < 0) {
        *why = QStringLiteral("the picture format of its video stream is unknown");
        return false;
    }
    src.audio = av_find_best_stream(src.fmt, AVMEDIA_TYPE_AUDIO, -1, src.video, &src.audioDecoder, 0);
    if (src.audio == AVERROR_DECODER_NOT_FOUND) {
        *why = QStringLiteral("no decoder for its audio stream");
        return false;
    }
    if (src.audio < 0)
        src.audio = -1;
    return true;
}

QString Named(const QString &path, const QString &why) { return QFileInfo(path).fileName() + QStringLiteral(": ") + why; }

// The turn of a picture stored under the display matrix of `st` (a phone's clip stored across,
// a mirrored camera), as players apply it. Quarter turns only: any other angle, or a matrix that
// shows no picture, leaves the picture as stored.
void ReadTurn(const AVStream *st, SourcePicture &pic)
{
    size_t size = 0;
    const auto *matrix = reinterpret_cast<const int32_t *>(av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t))
        return;
    const double counterclockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterclockwise))
        return;
    const double quarters = -counterclockwise / 90;
    const double nearest = std::round(quarters);
    if (std::abs(quarters - nearest) * 90 > 1)
        return;
    // A matrix that mirrors is a mirror top to bottom followed by the turn it reports.
    pic.Mirrored = qint64(matrix[0]) * matrix[4] - qint64(matrix[1]) * matrix[3] < 0;
    pic.QuarterTurns = (int(nearest) % 4 + 4) % 4;
}

// What the source's pictures are made of: a decoded picture's own flags where one was decoded,
// else the stream's field order. FFmpeg's tools write "tb" and "bt" for the field coded first,
// and that field is the one shown first.
SourcePicture::Scan ScanOf(AVFieldOrder order, const AVFrame *first)
{
    if (first && first->interlaced_frame)
        return first->top_field_first ? SourcePicture::Scan::TopFieldFirst : SourcePicture::Scan::BottomFieldFirst;
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB: return SourcePicture::Scan::TopFieldFirst;
    case AV_FIELD_BB:
    case AV_FIELD_BT: return SourcePicture::Scan::BottomFieldFirst;
    default: return SourcePicture::Scan::Progressive;
    }
}

// One converted stream: decoder, filter graph, encoder and output stream.
struct Lane {
    AVStream *in = nullptr;
    AVCodecContext *dec = nullptr;
    AVCodecContext *enc = nullptr;
    AVFilterGraph *graph = nullptr;
    AVFilterContext *bufferSrc = nullptr;
    AVFilterContext *bufferSink = nullptr;
    AVStream *out = nullptr;
    int64_t nextPts = AV_NOPTS_VALUE;   // the end of the last frame fed to the graph (graph input time base)
    AVRational srcTimeBase{0, 1};
    // Audio: what the graph was configured for.
    int srcFormat = -1;
    int srcRate = 0;
    AVChannelLayout srcLayout{};
    int64_t deltaLast = AV_NOPTS_VALUE;   // av_rescale_delta state
    int64_t encNextPts = AV_NOPTS_VALUE;

    ~Lane()
    {
        avfilter_graph_free(&graph);
        avcodec_free_context(&dec);
        avcodec_free_context(&enc);
        av_channel_layout_uninit(&srcLayout);
    }
};

// Filtered frames on their way from the decoding stage to the encoding stage. Bounded, so the
// decoder never runs far ahead; a null lane marks the end of the input.
class FrameQueue {
public:
    struct Item {
        Lane *lane = nullptr;
        AVFrame *frame = nullptr;
    };
    FrameQueue(const std::atomic_bool &stop, std::size_t capacity) : stop_(stop), capacity_(capacity) {}
    ~FrameQueue() { FreeFrames(items_); }
    static void FreeFrames(std::deque<Item> &items)
    {
        for (Item &item : items)
            av_frame_free(&item.frame);
        items.clear();
    }
    // Takes the frame's data; false when the queue was aborted or a stop was asked for.
    bool Push(Lane *lane, AVFrame *frame)
    {
        AVFrame *copy = nullptr;
        if (frame) {
            if (!(copy = av_frame_alloc()))
                return false;
            av_frame_move_ref(copy, frame);
        }
        std::unique_lock lock(mutex_);
        while (items_.size() >= capacity_ && !Ended())
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        if (Ended()) {
            av_frame_free(&copy);
            return false;
        }
        items_.push_back({lane, copy});
        changed_.notify_all();
        return true;
    }
    // The next item; false when the queue was aborted or a stop was asked for.
    bool Pop(Item &item)
    {
        std::unique_lock lock(mutex_);
        while (items_.empty() && !Ended())
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        if (Ended())
            return false;
        item = items_.front();
        items_.pop_front();
        changed_.notify_all();
        return true;
    }
    void Abort()
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }

private:
    bool Ended() const { return aborted_ || stop_.load(); }
    const std::atomic_bool &stop_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool aborted_ = false;
};

// Two stages run at once: this thread demuxes, decodes and filters; a second one encodes and
// writes the program stream.
class Transcoder {
public:
    Transcoder(const ConversionParameters &p, const ProgressSink &progress, const std::atomic_bool &stop, int intervalMs)
        : p_(p), progress_(progress), stop_(stop), intervalMs_(intervalMs)
    {
    }
    ~Transcoder()
    {
        if (out_) {
            avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
        av_packet_free(&readPacket_);
        av_packet_free(&encodePacket_);
        av_frame_free(&frame_);
        av_frame_free(&filtered_);
        FrameQueue::FreeFrames(primed_);
    }

    bool Run(const QString &source, const QString &target);
    QString Error() const
    {
        std::lock_guard lock(errorMutex_);
        return error_;
    }

private:
    // Either stage: keeps the first failure and ends the other stage.
    bool Fail(const QString &what, int err = 0)
    {
        {
            std::lock_guard lock(errorMutex_);
            if (error_.isEmpty())
                error_ = err ? what + QStringLiteral(" (") + AvText(err) + QLatin1Char(')') : what;
        }
        queue_.Abort();
        return false;
    }
    bool Stopped() const { return stop_.load(); }

    bool OpenDecoder(Lane &lane, AVStream *st, const AVCodec *codec);
    bool OpenEncoder(Lane &lane, const char *name, const char *kind,
                     const std::function<void(AVCodecContext *, const AVCodec *)> &configure);
    bool OpenVideoEncoder();
    bool OpenAudioEncoder();
    AVStream *AddOutputStream(const AVCodecContext *enc);
    bool ConfigureVideoGraph();
    bool ConfigureAudioGraph(const AVFrame *frame);
    bool BuildGraph(Lane &lane, const QByteArray &srcArgs, const char *srcName, const char *sinkName, const QByteArray &chain);
    bool Decode(Lane &lane, const AVPacket *pkt);
    bool Prime();
    bool ReadSource(bool priming);
    bool FeedVideo(AVFrame *frame);
    bool FeedAudio(AVFrame *frame);
    bool CloseGraph(Lane &lane);
    bool Drain(Lane &lane);
    bool DecodeStage();
    bool EncodeStage();
    bool Encode(Lane &lane, AVFrame *frame);
    void Report(bool force);

    const ConversionParameters &p_;
    const ProgressSink &progress_;
    const std::atomic_bool &stop_;
    int intervalMs_;
    mutable std::mutex errorMutex_;
    QString error_;
    FrameQueue queue_{stop_, 16};

    Source src_;
    Lane video_, audio_;
    VideoFilters filters_;
    // Decoded before the filters stood, in decoding order; the first picture among them.
    bool priming_ = false;
    std::deque<FrameQueue::Item> primed_;
    const AVFrame *firstPicture_ = nullptr;
    bool inputEnded_ = false;
    bool hasAudio_ = false;
    AVRational inSar_{1, 1};
    int64_t startTime_ = 0;   // microseconds, subtracted from every timestamp
    AVFormatContext *out_ = nullptr;
    AVPacket *readPacket_ = nullptr;     // decoding stage
    AVPacket *encodePacket_ = nullptr;   // encoding stage
    bool encodeOk_ = false;
    AVFrame *frame_ = nullptr;
    AVFrame *filtered_ = nullptr;
    Progress now_{};   // what the next report says
    QElapsedTimer sinceReport_;
};

bool Transcoder::OpenDecoder(Lane &lane, AVStream *st, const AVCodec *codec)
{
    lane.in = st;
    lane.dec = avcodec_alloc_context3(codec);
    if (!lane.dec)
        return Fail(QStringLiteral("cannot allocate a decoder"), AVERROR(ENOMEM));
    int ret = avcodec_parameters_to_context(lane.dec, st->codecpar);
    if (ret < 0)
        return Fail(QStringLiteral("cannot set up the decoder"), ret);
    lane.dec->pkt_timebase = st->time_base;
    lane.dec->thread_count = 0;   // as many as the machine has
    if ((ret = avcodec_open2(lane.dec, codec, nullptr)) < 0)
        return Fail(QStringLiteral("cannot open the %1 decoder").arg(QString::fromLatin1(codec->name)), ret);
    st->discard = AVDISCARD_DEFAULT;
    return true;
}

AVStream *Transcoder::AddOutputStream(const AVCodecContext *enc)
{
    AVStream *st = avformat_new_stream(out_, nullptr);
    if (!st)
        return nullptr;
    if (avcodec_parameters_from_context(st->codecpar, enc) < 0)
        return nullptr;
    st->time_base = enc->time_base;
    // The rate-control figures (maximum rate, buffer size) travel with the stream as FFmpeg's own
    // command line hands them to the muxer.
    for (int i = 0; i < enc->nb_coded_side_data; ++i) {
        const AVPacketSideData &sd = enc->coded_side_data[i];
        uint8_t *dst = av_stream_new_side_data(st, sd.type, sd.size);
        if (!dst)
            return nullptr;
        memcpy(dst, sd.data, sd.size);
    }
    return st;
}

bool Transcoder::BuildGraph(Lane &lane, const QByteArray &srcArgs, const char *srcName, const char *sinkName,
                            const QByteArray &chain)
{
    avfilter_graph_free(&lane.graph);
    lane.graph = avfilter_graph_alloc();
    if (!lane.graph)
        return Fail(QStringLiteral("cannot allocate a filter graph"), AVERROR(ENOMEM));
    int ret = avfilter_graph_create_filter(&lane.bufferSrc, avfilter_get_by_name(srcName), "in", srcArgs.constData(), nullptr,
                                           lane.graph);
    if (ret < 0)
        return Fail(QStringLiteral("cannot set up the filters"), ret);
    if ((ret = avfilter_graph_create_filter(&lane.bufferSink, avfilter_get_by_name(sinkName), "out", nullptr, nullptr,
                                            lane.graph))
        < 0)
        return Fail(QStringLiteral("cannot set up the filters"), ret);

    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    if (outputs && inputs) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = lane.bufferSrc;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = lane.bufferSink;
        ret = avfilter_graph_parse_ptr(lane.graph, chain.constData(), &inputs, &outputs, nullptr);
        if (ret >= 0)
            ret = avfilter_graph_config(lane.graph, nullptr);
    } else {
        ret = AVERROR(ENOMEM);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (ret < 0)
        return Fail(QStringLiteral("cannot set up the filters"), ret);
    return true;
}

bool Transcoder::ConfigureVideoGraph()
{
    const AVCodecParameters *par = video_.in->codecpar;
    video_.srcTimeBase = video_.in->time_base;
    QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
                          .arg(par->width)
                          .arg(par->height)
                          .arg(par->format)
                          .arg(video_.srcTimeBase.num)
                          .arg(video_.srcTimeBase.den)
                          .arg(inSar_.num)
                          .arg(inSar_.den)
                          .toLatin1();
    const AVRational rate = av_guess_frame_rate(src_.fmt, video_.in, nullptr);
    if (rate.num > 0 && rate.den > 0)
        args += QStringLiteral(":frame_rate=%1/%2").arg(rate.num).arg(rate.den).toLatin1();
    // The picture keeps its shape, upright, inside a frame of one of DVD-Video's two display aspects.
    SourcePicture pic;
    pic.Width = par->width;
    pic.Height = par->height;
    pic.SarNum = inSar_.num;
    pic.SarDen = inSar_.den;
    pic.RateNum = rate.num;
    pic.RateDen = rate.den;
    ReadTurn(video_.in, pic);
    pic.Fields = ScanOf(par->field_order, firstPicture_);
    filters_ = FiltersFor(pic, p_);
    return BuildGraph(video_, args, "buffer", "buffersink", filters_.Chain.toLatin1());
}

bool Transcoder::ConfigureAudioGraph(const AVFrame *frame)
{
    audio_.srcFormat = frame->format;
    audio_.srcRate = frame->sample_rate;
    av_channel_layout_uninit(&audio_.srcLayout);
    if (av_channel_layout_copy(&audio_.srcLayout, &frame->ch_layout) < 0)
        return Fail(QStringLiteral("cannot set up the filters"), AVERROR(ENOMEM));
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &frame->ch_layout);
    char layoutText[128] = {};
    av_channel_layout_describe(&layout, layoutText, sizeof layoutText);
    av_channel_layout_uninit(&layout);
    audio_.srcTimeBase = AVRational{1, frame->sample_rate};
    const QByteArray args = QStringLiteral("time_base=1/%1:sample_rate=%1:sample_fmt=%2:channel_layout=%3")
                                .arg(frame->sample_rate)
                                .arg(frame->format)
                                .arg(QString::fromLatin1(layoutText))
                                .toLatin1();
    char outLayout[64] = {};
    av_channel_layout_describe(&audio_.enc->ch_layout, outLayout, sizeof outLayout);
    const QByteArray chain = QStringLiteral("aformat=sample_fmts=%1:sample_rates=%2:channel_layouts=%3")
                                 .arg(QString::fromLatin1(av_get_sample_fmt_name(audio_.enc->sample_fmt)))
                                 .arg(audio_.enc->sample_rate)
                                 .arg(QString::fromLatin1(outLayout))
                                 .toLatin1();
    if (!BuildGraph(audio_, args, "abuffer", "abuffersink", chain))
        return false;
    // The encoder takes whole frames of its own size.
    av_buffersink_set_frame_size(audio_.bufferSink, audio_.enc->frame_size);
    audio_.nextPts = AV_NOPTS_VALUE;
    audio_.deltaLast = AV_NOPTS_VALUE;
    return true;
}

// The encoder of `lane` by name, set up by `configure`, opened, and its output stream added.
bool Transcoder::OpenEncoder(Lane &lane, const char *name, const char *kind,
                             const std::function<void(AVCodecContext *, const AVCodec *)> &configure)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return Fail(QStringLiteral("no %1 encoder").arg(QString::fromLatin1(name)));
    if (!(lane.enc = avcodec_alloc_context3(codec)))
        return Fail(QStringLiteral("cannot allocate the %1 encoder").arg(QString::fromLatin1(kind)), AVERROR(ENOMEM));
    configure(lane.enc, codec);
    lane.enc->thread_count = 0;
    const int ret = avcodec_open2(lane.enc, codec, nullptr);
    if (ret < 0)
        return Fail(QStringLiteral("cannot open the %1 encoder").arg(QString::fromLatin1(kind)), ret);
    if (!(lane.out = AddOutputStream(lane.enc)))
        return Fail(QStringLiteral("cannot add the %1 stream").arg(QString::fromLatin1(kind)), AVERROR(ENOMEM));
    return true;
}

bool Transcoder::OpenVideoEncoder()
{
    return OpenEncoder(video_, p_.VideoEncoder, "video", [this](AVCodecContext *enc, const AVCodec *) {
        enc->width = p_.Width;
        enc->height = p_.Height;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->framerate = AVRational{p_.FrameRateNum, p_.FrameRateDen};
        enc->time_base = av_buffersink_get_time_base(video_.bufferSink);
        enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(video_.bufferSink);
        enc->bit_rate = p_.VideoBitRate;
        enc->rc_max_rate = p_.VideoMaxRate;
        enc->rc_min_rate = p_.VideoMinRate;
        enc->rc_buffer_size = p_.VideoBufferSize;
        enc->gop_size = p_.GopSize;
        if (filters_.Interlaced) {
            enc->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            enc->field_order = filters_.TopFieldFirst ? AV_FIELD_TT : AV_FIELD_BB;
        }
    });
}

bool Transcoder::OpenAudioEncoder()
{
    return OpenEncoder(audio_, p_.AudioEncoder, "audio", [this](AVCodecContext *enc, const AVCodec *codec) {
        enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        enc->sample_rate = p_.SampleRate;
        av_channel_layout_default(&enc->ch_layout, p_.Channels);
        enc->bit_rate = p_.AudioBitRate;
        enc->time_base = AVRational{1, p_.SampleRate};
    });
}

void Transcoder::Report(bool force)
{
    if (!progress_ || (!force && sinceReport_.isValid() && sinceReport_.elapsed() < intervalMs_))
        return;
    sinceReport_.start();
    if (out_ && out_->pb)
        now_.CurrentSize = avio_tell(out_->pb);
    progress_(now_);
}

bool Transcoder::Encode(Lane &lane, AVFrame *frame)
{
    int ret = avcodec_send_frame(lane.enc, frame);
    if (ret < 0 && ret != AVERROR_EOF)
        return Fail(QStringLiteral("encoding failed"), ret);
    while ((ret = avcodec_receive_packet(lane.enc, encodePacket_)) >= 0) {
        av_packet_rescale_ts(encodePacket_, lane.enc->time_base, lane.out->time_base);
        encodePacket_->stream_index = lane.out->index;
        const int64_t ts = encodePacket_->pts != AV_NOPTS_VALUE ? encodePacket_->pts : encodePacket_->dts;
        if (ts != AV_NOPTS_VALUE)
            now_.CurrentDuration = std::max<qint64>(now_.CurrentDuration, av_rescale_q(ts, lane.out->time_base, AV_TIME_BASE_Q));
        if ((ret = av_interleaved_write_frame(out_, encodePacket_)) < 0)
            return Fail(QStringLiteral("cannot write the converted file"), ret);
        Report(false);
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
        return Fail(QStringLiteral("encoding failed"), ret);
    return true;
}

// Hands every frame the graph has ready to the encoder.
bool Transcoder::Drain(Lane &lane)
{
    for (;;) {
        const int ret = av_buffersink_get_frame(lane.bufferSink, filtered_);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return Fail(QStringLiteral("filtering failed"), ret);
        const AVRational tb = av_buffersink_get_time_base(lane.bufferSink);
        if (filtered_->pts != AV_NOPTS_VALUE)
            filtered_->pts = av_rescale_q(filtered_->pts, tb, lane.enc->time_base);
        if (&lane == &audio_) {
            // A rebuilt graph may start a little early; audio frames never overlap.
            if (lane.encNextPts != AV_NOPTS_VALUE && (filtered_->pts == AV_NOPTS_VALUE || filtered_->pts < lane.encNextPts))
                filtered_->pts = lane.encNextPts;
            lane.encNextPts = filtered_->pts + filtered_->nb_samples;
        } else if (filters_.Interlaced) {
            // Every picture in the one field order the encoder was opened for.
            filtered_->interlaced_frame = 1;
            filtered_->top_field_first = filters_.TopFieldFirst;
        }
        filtered_->pict_type = AV_PICTURE_TYPE_NONE;
        if (!queue_.Push(&lane, filtered_))
            return false;
    }
}

bool Transcoder::FeedVideo(AVFrame *frame)
{
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        frame->pts = frame->best_effort_timestamp - av_rescale_q(startTime_, AV_TIME_BASE_Q, video_.srcTimeBase);
    else if (video_.nextPts != AV_NOPTS_VALUE)
        frame->pts = video_.nextPts;
    else
        return true;   // nothing to place it by
    // The picture's shape is the stream's: the encoder's aspect was set from it.
    frame->sample_aspect_ratio = inSar_;
    int64_t duration = frame->pkt_duration;
    if (duration <= 0) {
        const AVRational rate = av_guess_frame_rate(src_.fmt, video_.in, frame);
        duration = rate.num > 0 ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), video_.srcTimeBase)) : 1;
    }
    video_.nextPts = frame->pts + duration;
    const int ret = av_buffersrc_add_frame_flags(video_.bufferSrc, frame, 0);
    if (ret < 0)
        return Fail(QStringLiteral("filtering failed"), ret);
    return Drain(video_);
}

bool Transcoder::FeedAudio(AVFrame *frame)
{
    if (!audio_.graph || frame->format != audio_.srcFormat || frame->sample_rate != audio_.srcRate
        || av_channel_layout_compare(&frame->ch_layout, &audio_.srcLayout) != 0) {
        if (!ConfigureAudioGraph(frame))
            return false;
    }
    int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
        pts -= av_rescale_q(startTime_, AV_TIME_BASE_Q, audio_.in->time_base);
        // Continuous sample counts, as FFmpeg's own command line does.
        frame->pts = av_rescale_delta(audio_.in->time_base, pts, audio_.srcTimeBase, frame->nb_samples, &audio_.deltaLast,
                                      audio_.srcTimeBase);
    } else {
        frame->pts = audio_.nextPts;
    }
    if (frame->pts != AV_NOPTS_VALUE)
        audio_.nextPts = frame->pts + frame->nb_samples;
    const int ret = av_buffersrc_add_frame_flags(audio_.bufferSrc, frame, 0);
    if (ret < 0)
        return Fail(QStringLiteral("filtering failed"), ret);
    return Drain(audio_);
}

bool Transcoder::Decode(Lane &lane, const AVPacket *pkt)
{
    int ret = avcodec_send_packet(lane.dec, pkt);
    // A damaged packet is skipped, as FFmpeg's command line does; the next one decodes again.
    if (ret < 0 && ret != AVERROR_INVALIDDATA && ret != AVERROR_EOF)
        return Fail(QStringLiteral("decoding failed"), ret);
    for (;;) {
        ret = avcodec_receive_frame(lane.dec, frame_);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret == AVERROR_INVALIDDATA)
            continue;
        if (ret < 0)
            return Fail(QStringLiteral("decoding failed"), ret);
        if (priming_) {
            AVFrame *kept = av_frame_alloc();
            if (!kept)
                return Fail(QStringLiteral("out of memory"), AVERROR(ENOMEM));
            av_frame_move_ref(kept, frame_);
            primed_.push_back({&lane, kept});
            if (&lane == &video_ && !firstPicture_)
                firstPicture_ = kept;
            continue;
        }
        const bool ok = &lane == &video_ ? FeedVideo(frame_) : FeedAudio(frame_);
        av_frame_unref(frame_);
        if (!ok)
            return false;
    }
}

// Ends the graph's input at the end of its last frame, so the last picture keeps its duration.
bool Transcoder::CloseGraph(Lane &lane)
{
    if (!lane.graph)
        return true;
    const int ret = av_buffersrc_close(lane.bufferSrc, lane.nextPts == AV_NOPTS_VALUE ? 0 : lane.nextPts, AV_BUFFERSRC_FLAG_PUSH);
    if (ret < 0)
        return Fail(QStringLiteral("filtering failed"), ret);
    return Drain(lane);
}

bool Transcoder::Run(const QString &source, const QString &target)
{
    readPacket_ = av_packet_alloc();
    encodePacket_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    filtered_ = av_frame_alloc();
    if (!readPacket_ || !encodePacket_ || !frame_ || !filtered_)
        return Fail(QStringLiteral("out of memory"), AVERROR(ENOMEM));

    QString why;
    if (!OpenSource(source, src_, &stop_, &why))
        return Stopped() ? false : Fail(why);
    for (unsigned i = 0; i < src_.fmt->nb_streams; ++i)
        src_.fmt->streams[i]->discard = AVDISCARD_ALL;
    if (src_.fmt->start_time != AV_NOPTS_VALUE)
        startTime_ = src_.fmt->start_time;
    if (src_.fmt->duration > 0)
        now_.TotalDuration = src_.fmt->duration;

    AVStream *vst = src_.fmt->streams[src_.video];
    if (!OpenDecoder(video_, vst, src_.videoDecoder))
        return false;
    inSar_ = av_guess_sample_aspect_ratio(src_.fmt, vst, nullptr);
    if (inSar_.num <= 0 || inSar_.den <= 0)
        inSar_ = AVRational{1, 1};   // unknown: square pixels, so the picture keeps its shape
    hasAudio_ = src_.audio >= 0;
    if (hasAudio_ && !OpenDecoder(audio_, src_.fmt->streams[src_.audio], src_.audioDecoder))
        return false;
    if (!Prime())
        return false;

    int ret = avformat_alloc_output_context2(&out_, nullptr, p_.Muxer, nullptr);
    if (ret < 0)
        return Fail(QStringLiteral("cannot set up the program stream"), ret);
    out_->max_delay = 700000;   // as FFmpeg's command line
    if (!ConfigureVideoGraph() || !OpenVideoEncoder())
        return false;
    if (hasAudio_ && !OpenAudioEncoder())
        return false;

    AVIOInterruptCB interrupt{StopRequested, const_cast<std::atomic_bool *>(&stop_)};
    if ((ret = avio_open2(&out_->pb, LocalUrl(target).constData(), AVIO_FLAG_WRITE, &interrupt, nullptr)) < 0)
        return Fail(QStringLiteral("cannot create %1").arg(target), ret);
    AVDictionary *muxOptions = nullptr;
    av_dict_set_int(&muxOptions, "packetsize", p_.PacketSize, 0);
    av_dict_set_int(&muxOptions, "muxrate", p_.MuxRate, 0);
    ret = avformat_write_header(out_, &muxOptions);
    av_dict_free(&muxOptions);
    if (ret < 0)
        return Fail(QStringLiteral("cannot write the converted file"), ret);
    Report(true);

    std::thread encoding([this] { encodeOk_ = EncodeStage(); });
    const bool decoded = DecodeStage();
    if (!decoded)
        queue_.Abort();
    encoding.join();
    return decoded && encodeOk_ && !Stopped();
}

// Decodes up to the source's first picture, which alone tells for some sources (DV, MPEG-4)
// whether it is made of two fields, before the filters and the encoder are set up; what was
// decoded on the way waits for them. A source whose first picture is not found among its first
// packets is taken by its stream's field order.
bool Transcoder::Prime()
{
    priming_ = true;
    bool ok = ReadSource(true);
    // A short clip can end before a decoder that works on several pictures at once gives one.
    if (ok && inputEnded_ && !firstPicture_)
        ok = Decode(video_, nullptr);
    priming_ = false;
    return ok;
}

// Reads and decodes packets up to the end of the source, or while priming up to its first
// picture (at most a few hundred packets).
bool Transcoder::ReadSource(bool priming)
{
    constexpr int kPrimingPackets = 500;
    for (int packets = 0; !inputEnded_ && !(priming && (firstPicture_ || packets == kPrimingPackets)); ++packets) {
        if (Stopped())
            return false;
        const int ret = av_read_frame(src_.fmt, readPacket_);
        if (ret == AVERROR_EOF) {
            inputEnded_ = true;
            break;
        }
        if (ret == AVERROR(EAGAIN))
            continue;
        if (ret < 0)
            return Stopped() ? false : Fail(QStringLiteral("cannot read the source"), ret);
        bool ok = true;
        if (readPacket_->stream_index == src_.video)
            ok = Decode(video_, readPacket_);
        else if (hasAudio_ && readPacket_->stream_index == src_.audio)
            ok = Decode(audio_, readPacket_);
        av_packet_unref(readPacket_);
        if (!ok)
            return false;
    }
    return !Stopped();
}

// Feeds what was decoded while priming, reads the source to its end and hands every filtered
// frame on, then the end mark.
bool Transcoder::DecodeStage()
{
    firstPicture_ = nullptr;
    while (!primed_.empty()) {
        FrameQueue::Item item = primed_.front();
        primed_.pop_front();
        const bool ok = item.lane == &video_ ? FeedVideo(item.frame) : FeedAudio(item.frame);
        av_frame_free(&item.frame);
        if (!ok)
            return false;
    }
    if (!ReadSource(false))
        return false;
    if (!Decode(video_, nullptr) || !CloseGraph(video_))
        return false;
    if (hasAudio_ && (!Decode(audio_, nullptr) || !CloseGraph(audio_)))
        return false;
    return queue_.Push(nullptr, nullptr);
}

// Encodes what the decoding stage hands on; at the end mark flushes the encoders and closes the file.
bool Transcoder::EncodeStage()
{
    qint64 pictures = 0;
    FrameQueue::Item item;
    while (queue_.Pop(item)) {
        if (!item.lane) {
            if (pictures == 0)
                return Fail(QStringLiteral("no picture of its video stream could be decoded"));
            if (!Encode(video_, nullptr) || (hasAudio_ && !Encode(audio_, nullptr)))
                return false;
            int ret = av_write_trailer(out_);
            if (ret < 0)
                return Fail(QStringLiteral("cannot write the converted file"), ret);
            Report(true);
            if ((ret = avio_closep(&out_->pb)) < 0)
                return Fail(QStringLiteral("cannot write the converted file"), ret);
            return true;
        }
        if (item.lane == &video_)
            ++pictures;
        const bool ok = Encode(*item.lane, item.frame);
        av_frame_free(&item.frame);
        if (!ok)
            return false;
    }
    return false;
}

}   // namespace

QString StoppedText() { return QStringLiteral("stopped"); }

bool ProbeSource(const QString &source, QString *error)
{
    Source src;
    QString why;
    if (OpenSource(source, src, nullptr, &why))
        return true;
    if (error)
        *error = Named(source, why);
    return false;
}

bool ConvertVideo(const QString &source, const QString &target, const ConversionParameters &params, const ProgressSink &progress,
                  const std::atomic_bool &stop, QString *error, int progressIntervalMs)
{
    bool ok = false;
    QString why;
    {
        Transcoder t(params, progress, stop, progressIntervalMs);
        ok = t.Run(source, target) && !stop.load();
        why = t.Error();
    }   // the target is closed here
    if (ok)
        return true;
    QFile::remove(target);
    if (error)
        *error = stop.load() ? StoppedText() : Named(source, why);
    return false;
}

}   // namespace conversion
