// The PCM stream of one audio track as it goes to the disc: the decoded file fitted to the length
// measured when the track was added, in whole 2352-byte sectors.
#pragma once

#include "engine/audio/AudioDecoder.h"

#include <QString>
#include <QStringList>

namespace tessamond::audio {

class TrackStream {
public:
    // plannedFrames: the length measured by measureFrames(); the stream delivers exactly
    // sectorsForFrames(plannedFrames) sectors.
    bool open(const QString &path, qint64 plannedFrames);
    // Reads up to maxBytes; 0 at the end, -1 on failure (errorText()). A file measured from its packets
    // that decodes to more than one sector beyond that length fails rather than losing its end; a file
    // whose container states its length ends there (what follows is the encoder's padding).
    qint64 read(char *dst, qint64 maxBytes);
    qint64 totalBytes() const { return total_; }
    QString errorText() const { return error_; }
    // Things the engine should log: damaged packets skipped, a file that ended early.
    QStringList notes() const;

private:
    AudioDecoder decoder_;
    QString path_;
    QString error_;
    qint64 total_ = 0;
    qint64 delivered_ = 0;
    qint64 decodedBytes_ = 0;
    bool decoderEnded_ = false;
    bool containerExact_ = false;
};

}  // namespace tessamond::audio
