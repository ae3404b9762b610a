// One video file converted into a DVD MPEG-2 program stream, in-process on FFmpeg's libraries:
// demux, decode, filter (deinterlace where the fields cannot be kept, frame rate, turn upright as
// the container's display matrix says, scale with the display aspect kept, audio resample),
// encode, mux. Blocking; the encoder component runs it on its worker thread.
//
// The best video stream and the best audio stream of the source are converted; a source without
// audio gives a video-only file, a source without a decodable video stream is refused. Paths are
// always local files: a source or target is never read as a URL.
#pragma once

#include "mediacompiler/conversion/ConversionParameters.h"

#include <QString>

#include <atomic>
#include <functional>

namespace conversion {

struct Progress {
    qint64 CurrentSize = 0;       // bytes written to the target so far
    qint64 CurrentDuration = 0;   // microseconds of the output written so far
    qint64 TotalDuration = 0;     // microseconds of the source, 0 when unknown
};
using ProgressSink = std::function<void(const Progress &)>;

// Whether FFmpeg can open `source` and has a decoder for a video stream of it whose picture format
// it knows. The reason names the file.
bool ProbeSource(const QString &source, QString *error);

// Converts `source` into `target` (overwritten). `progress` is called on this thread at most
// every `progressIntervalMs` and once at the end. `stop` is polled throughout, also while a read
// blocks. On failure or stop the target is removed and `error` holds the reason, naming the
// source; a stop gives false with StoppedText().
bool ConvertVideo(const QString &source, const QString &target, const ConversionParameters &params, const ProgressSink &progress,
                  const std::atomic_bool &stop, QString *error, int progressIntervalMs = 100);

QString StoppedText();

}   // namespace conversion
