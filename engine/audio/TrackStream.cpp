#include "engine/audio/TrackStream.h"

#include <QFileInfo>
#include <cstring>

namespace tessamond::audio {

bool TrackStream::open(const QString &path, qint64 plannedFrames)
{
    path_ = path;
    total_ = sectorsForFrames(qMax<qint64>(plannedFrames, 1)) * kCdSectorBytes;
    delivered_ = decodedBytes_ = 0;
    decoderEnded_ = false;
    error_.clear();
    if (!decoder_.open(path)) {
        error_ = decoder_.errorText();
        return false;
    }
    return true;
}

qint64 TrackStream::read(char *dst, qint64 maxBytes)
{
    const qint64 want = qMin(maxBytes - maxBytes % kCdBytesPerFrame, total_ - delivered_);
    if (want <= 0) {
        if (decoderEnded_ || delivered_ < total_) return 0;
        // The track is complete: whatever the decoder still has must fit in the tolerance.
        char probe[kCdSectorBytes];
        qint64 extra = 0, n;
        while ((n = decoder_.read(probe, sizeof probe)) > 0) {
            extra += n;
            if (extra > kCdSectorBytes) {
                error_ = QStringLiteral("\"%1\" holds more audio than was measured when it was added; "
                                        "add the file again").arg(QFileInfo(path_).fileName());
                return -1;
            }
        }
        if (n < 0) {
            error_ = decoder_.errorText();
            return -1;
        }
        decoderEnded_ = true;
        return 0;
    }
    qint64 got = 0;
    while (got < want && !decoderEnded_) {
        const qint64 n = decoder_.read(dst + got, want - got);
        if (n < 0) {
            error_ = decoder_.errorText();
            return -1;
        }
        if (n == 0) decoderEnded_ = true;
        got += n;
        decodedBytes_ += n;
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
    if (decoder_.damagedPackets() > 0)
        out << QStringLiteral("\"%1\": %2 damaged audio packets were skipped").arg(name).arg(decoder_.damagedPackets());
    const qint64 shortBy = total_ - decodedBytes_;
    if (decoderEnded_ && shortBy > qint64(kCdSampleRate) * kCdBytesPerFrame)
        out << QStringLiteral("\"%1\" ended %2 seconds before its stated length; the rest of the track is silent")
                   .arg(name).arg(shortBy / (qint64(kCdSampleRate) * kCdBytesPerFrame));
    return out;
}

}  // namespace tessamond::audio
