// The PCM stream of one audio track as it goes to the disc: the decoded file, or the part of it the
// track is, fitted to the length measured when the track was added, in whole 2352-byte sectors.
#pragma once

#include "engine/audio/AudioDecoder.h"

#include <QString>
#include <QStringList>

namespace tessamond::audio {

class TrackStream {
public:
    // plannedFrames: the length measured by measureFrames() (or of the part from firstFrame); the
    // stream delivers exactly sectorsForFrames(plannedFrames) sectors. toFileEnd: the track runs
    // to the end of its file, whose decoder must then end with it.
    bool open(const QString &path, qint64 plannedFrames) { return open(path, 0, plannedFrames, true); }
    bool open(const QString &path, qint64 firstFrame, qint64 plannedFrames, bool toFileEnd);
    // Goes on with the next track of the same file, which begins at or after the point this one
    // reached, without decoding the file again from its start. False, with nothing changed, when
    // it cannot (another file, an earlier start, a track that ran to the end): open() then.
    bool follow(const QString &path, qint64 firstFrame, qint64 plannedFrames, bool toFileEnd);
    // Threads the decoder of the next open() may use (AudioDecoder::open()).
    void setDecoderThreads(int threads) { decoderThreads_ = threads; }
    // Reads up to maxBytes; 0 at the end, -1 on failure (status()). A file that decodes to more
    // than one sector beyond the measured length (it was replaced after it was added) fails with
    // SourceChanged rather than losing its end; one that decodes to less is filled with silence and a note says so.
    // Once the whole track is given, a read of any size (0 too) makes that check and returns 0.
    qint64 read(char *dst, qint64 maxBytes);
    qint64 totalBytes() const { return total_; }
    const Status &status() const { return status_; }
    // Things the engine should log: damaged packets skipped, a file that ended early.
    QStringList notes() const;

private:
    void start(qint64 plannedFrames, bool toFileEnd);
    // Decodes and drops the audio up to `frame` of the file.
    bool skipTo(qint64 frame);

    AudioDecoder decoder_;
    QString path_;
    Status status_;
    qint64 total_ = 0;
    qint64 delivered_ = 0;
    qint64 decodedBytes_ = 0;   // of this track
    qint64 audioBytes_ = 0;     // of this track the decoder gives at most
    qint64 position_ = 0;       // frames of the file the decoder has given out
    bool toFileEnd_ = true;
    bool decoderEnded_ = false;
    int damagedBefore_ = 0;   // damaged packets of earlier tracks of the file
    int decoderThreads_ = 0;
};

}   // namespace tessamond::audio
