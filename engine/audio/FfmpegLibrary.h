// The FFmpeg functions the decoder uses, loaded when audio is first decoded instead of when the
// engine library is: FFmpeg brings a hundred libraries along, whose loading would otherwise slow
// down the start of every program and job, data discs included.
//   const Ffmpeg *ff = ffmpeg(&st);   // nullptr with FfmpegUnavailable when FFmpeg cannot be loaded
//   ff->av_frame_alloc();
#pragma once

#include "engine/api/EngineErrors.h"

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace tessamond::audio {

// One name a line would be longer; the formatter cannot lay this list out stably.
// clang-format off
#define QM_FFMPEG_FUNCTIONS(X)                                                                                         \
    X(av_channel_layout_compare) X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit)     \
    X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_rescale_q) X(av_rescale_rnd) X(av_strerror)               \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_get_side_data) X(av_packet_unref) X(avcodec_alloc_context3)        \
    X(avcodec_free_context) X(avcodec_open2) X(avcodec_parameters_to_context) X(avcodec_receive_frame)                  \
    X(avcodec_send_packet) X(av_find_best_stream) X(av_read_frame) X(avformat_close_input)                             \
    X(avformat_find_stream_info) X(avformat_open_input) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free)             \
    X(swr_get_out_samples) X(swr_init) X(swr_set_matrix) X(av_log_set_level) X(av_malloc) X(av_freep)              \
    X(avio_alloc_context) X(avio_context_free) X(avformat_alloc_context)
// clang-format on

struct Ffmpeg {
#define QM_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    QM_FFMPEG_FUNCTIONS(QM_FFMPEG_MEMBER)
#undef QM_FFMPEG_MEMBER
};

// The functions, loaded once (thread-safe); nullptr with FfmpegUnavailable when a library or a
// function is missing. FFmpeg's own messages are turned off as it is loaded: the decoder says in
// its Status what went wrong, and a damaged file would otherwise fill the terminal line by line.
const Ffmpeg *ffmpeg(Status *st = nullptr);

}   // namespace tessamond::audio
