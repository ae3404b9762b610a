#include "engine/audio/TrackStream.h"

#include <QFileInfo>
#include <cstring>

namespace tessamond::audio {

void TrackStream::start(qint64 plannedFrames, bool toFileEnd)
{
    total_ = sectorsForFrames(qMax<qint64>(plannedFrames, 1)) * kCdSectorBytes;
    // A part of a file stops at its last frame; a track to the end takes what the decoder gives.
    audioBytes_ = toFileEnd ? total_ : qMax<qint64>(plannedFrames, 0) * kCdBytesPerFrame;
    toFileEnd_ = toFileEnd;
    delivered_ = decodedBytes_ = 0;
    status_.clear();
}

bool TrackStream::open(const QString &path, qint64 firstFrame, qint64 plannedFrames, bool toFileEnd)
{
    path_ = path;
    position_ = 0;
    damagedBefore_ = 0;
    decoderEnded_ = false;
    start(plannedFrames, toFileEnd);
    if (!decoder_.open(path, decoderThreads_)) {
        status_ = decoder_.status();
        return false;
    }
    return skipTo(firstFrame);
}

bool TrackStream::follow(const QString &path, qint64 firstFrame, qint64 plannedFrames, bool toFileEnd)
{
    if (path != path_ || toFileEnd_ || decoderEnded_ || !status_.ok() || firstFrame < position_)
        return false;
    damagedBefore_ = decoder_.damagedPackets();
    start(plannedFrames, toFileEnd);
    return skipTo(firstFrame);
}

bool TrackStream::skipTo(qint64 frame)
{
    char scratch[kCdSectorBytes * 16];
    while (position_ < frame) {
        const qint64 n = decoder_.read(scratch, qMin<qint64>(sizeof scratch, (frame - position_) * kCdBytesPerFrame));
        if (n < 0) {
            status_ = decoder_.status();
            return false;
        }
        if (n == 0) {
            return status_.set(Err::InvalidRange,
                               QStringLiteral("\"%1\" ends at %2 s, before the track that should begin at %3 s")
                                   .arg(QFileInfo(path_).fileName())
                                   .arg(double(position_) / kCdSampleRate, 0, 'f', 2)
                                   .arg(double(frame) / kCdSampleRate, 0, 'f', 2));
        }
        position_ += n / kCdBytesPerFrame;
    }
    return true;
}

qint64 TrackStream::read(char *dst, qint64 maxBytes)
{
    const qint64 want = qMin(maxBytes - maxBytes % kCdBytesPerFrame, total_ - delivered_);
    if (want <= 0) {
        if (!toFileEnd_ || decoderEnded_ || delivered_ < total_)
            return 0;
        // The track is complete: whatever the decoder still has must fit in the tolerance.
        char probe[kCdSectorBytes];
        qint64 extra = 0, n;
        while ((n = decoder_.read(probe, sizeof probe)) > 0) {
            extra += n;
            if (extra > kCdSectorBytes) {
                status_.set(Err::SourceChanged, QStringLiteral("\"%1\" holds more audio than was measured when it was "
                                                               "added; add the file again")
                                                    .arg(QFileInfo(path_).fileName()));
                return -1;
            }
        }
        if (n < 0) {
            status_ = decoder_.status();
            return -1;
        }
        decoderEnded_ = true;
        return 0;
    }
    qint64 got = 0;
    const qint64 fromDecoder = qMin(want, audioBytes_ - decodedBytes_);
    while (got < fromDecoder && !decoderEnded_) {
        const qint64 n = decoder_.read(dst + got, fromDecoder - got);
        if (n < 0) {
            status_ = decoder_.status();
            return -1;
        }
        if (n == 0)
            decoderEnded_ = true;
        got += n;
        decodedBytes_ += n;
        position_ += n / kCdBytesPerFrame;
    }
    if (got < want) {   // silence up to the planned length
        std::memset(dst + got, 0, size_t(want - got));
        got = want;
    }
    delivered_ += got;
    return got;
}

QStringList TrackStream::notes() const
{
    QStringList out;
    const QString name = QFileInfo(path_).fileName();
    if (const int damaged = decoder_.damagedPackets() - damagedBefore_; damaged > 0)
        out << QStringLiteral("\"%1\": %2 damaged audio packets were skipped").arg(name).arg(damaged);
    const qint64 shortBy = qMin(total_, audioBytes_) - decodedBytes_;
    if (decoderEnded_ && shortBy > qint64(kCdSampleRate) * kCdBytesPerFrame)
        out << QStringLiteral("\"%1\" ended %2 seconds before its stated length; the rest of the track is silent")
                   .arg(name)
                   .arg(shortBy / (qint64(kCdSampleRate) * kCdBytesPerFrame));
    return out;
}

}   // namespace tessamond::audio
