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
    // Reads up to maxBytes; 0 at the end, -1 on failure (errorText()). A file that decodes to more
    // than one sector beyond the measured length (it was replaced after it was added) fails rather
    // than losing its end; one that decodes to less is filled with silence and a note says so.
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
};

}  // namespace tessamond::audio
