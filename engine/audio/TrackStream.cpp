/*
 * Turns one audio track's pieces into CD PCM sized to whole sectors. open() or follow() builds the
 * piece list with start(), then enterPiece() opens the decoder or reuses it and skips to the
 * piece's first frame. read() copies decoded bytes and pads with silence. When a piece's byte
 * limit is reached it calls leavePiece(), which checks the file and enters the next piece.
 * finish() runs the last piece's checks once the whole track has been delivered. The decoder, its
 * path, position and ended flag carry over from one track to the next, and follow() relies on
 * that.
 */
#include "engine/audio/TrackStream.h"

#include <QFileInfo>
#include <cstring>

namespace tessamond::audio {

namespace {

// isEndedEarlyNote() recognises the note by this ending, so the text must stay the same in both
// places.
const QLatin1String kEndedEarlyTail(" before its stated length; the rest of the track is silent");

QString nameOf(const QString &path) { return QFileInfo(path).fileName(); }

}   // namespace

bool TrackStream::isEndedEarlyNote(const QString &note) { return note.endsWith(kEndedEarlyTail); }

QVector<TrackStream::Piece> TrackStream::piecesOf(const AudioTrackLayout &t)
{
    QVector<Piece> pieces{{t.sourcePath, t.identity, t.firstFrame, t.frames, t.toFileEnd}};
    // A part runs to its file's end when its last frame reaches the frame count measured for that
    // file.
    for (const AudioPart &p : t.more)
        pieces.append({p.sourcePath, p.identity, p.firstFrame, p.frames, p.firstFrame + p.frames >= p.fileFrames});
    return pieces;
}

void TrackStream::start(QVector<Piece> pieces)
{
    pieces_ = std::move(pieces);
    qint64 frames = 0;
    for (const Piece &p : pieces_)
        frames += p.frames;
    // The track length is rounded to whole sectors, and the padding lands in the last piece. qMax
    // keeps the count at one frame at least.
    total_ = sectorsForFrames(qMax<qint64>(frames, 1)) * kCdSectorBytes;
    delivered_ = 0;
    piece_ = 0;
    finished_ = endedEarly_ = false;
    status_.clear();
    notes_.clear();
}

bool TrackStream::open(const QString &path, qint64 plannedFrames)
{
    decoderOpen_ = false;
    start({{path, std::nullopt, 0, plannedFrames, true}});
    return enterPiece();
}

bool TrackStream::open(const AudioTrackLayout &track)
{
    decoderOpen_ = false;
    start(piecesOf(track));
    return enterPiece();
}

bool TrackStream::canGoOnWith(const Piece &p) const
{
    // Reuse needs the same file, still open and not ended, no failure so far, a start no earlier
    // than the frames already given out, and the same identity when the piece names one.
    return decoderOpen_ && !decoderEnded_ && status_.ok() && p.path == decoderPath_ && p.first >= position_
           && (!p.identity || *p.identity == decoder_.identity());
}

bool TrackStream::follow(const AudioTrackLayout &track)
{
    QVector<Piece> pieces = piecesOf(track);
    if (!canGoOnWith(pieces.first()))
        return false;
    // Only damaged packets from here on are counted against this track.
    damagedBefore_ = decoder_.damagedPackets();
    start(std::move(pieces));
    return enterPiece();
}

bool TrackStream::fail(const Status &why)
{
    status_ = why;
    return false;
}

bool TrackStream::failChanged() { return status_.set(Err::SourceChanged, changedSinceAddedText(decoderPath_)); }

void TrackStream::noteDamaged()
{
    if (!decoderOpen_)
        return;
    if (const int damaged = decoder_.damagedPackets() - damagedBefore_; damaged > 0)
        notes_ << QStringLiteral("\"%1\": %2 damaged audio packets were skipped").arg(nameOf(decoderPath_)).arg(damaged);
    damagedBefore_ = decoder_.damagedPackets();
}

bool TrackStream::enterPiece()
{
    const Piece &p = pieces_[piece_];
    // Every piece gives its frames, the last one up to the track's last whole sector; the last one
    // that runs to the end of its file takes what the decoder gives there.
    qint64 before = 0;
    for (int i = 0; i < piece_; ++i)
        before += pieces_[i].frames * kCdBytesPerFrame;
    const bool last = piece_ + 1 == pieces_.size();
    // The last piece gets everything left of total_, its padding included. Example: pieces of 1000
    // and 500 frames give the first a limit of 1000 frames' bytes, and the second gets total_
    // minus those bytes.
    pieceLimit_ = last ? total_ - before : p.frames * kCdBytesPerFrame;
    // Only a last piece that runs to its file's end may take the padding from the decoder as well.
    // Every other piece takes at most its own frames, and the rest is silence.
    pieceAudio_ = last && p.toFileEnd ? pieceLimit_ : p.frames * kCdBytesPerFrame;
    pieceDone_ = pieceDecoded_ = 0;
    if (!canGoOnWith(p)) {
        noteDamaged();
        decoderPath_ = p.path;
        position_ = 0;
        damagedBefore_ = 0;
        decoderEnded_ = false;
        // The piece's identity, when it has one, is given to the decoder to compare when the file
        // is opened.
        decoderOpen_ = decoder_.open(p.path, decoderThreads_, p.identity ? &*p.identity : nullptr);
        if (!decoderOpen_)
            return fail(decoder_.status());
    }
    return skipTo(p.first);
}

bool TrackStream::skipTo(qint64 frame)
{
    char scratch[kCdSectorBytes * 16];
    while (position_ < frame) {
        // Each read is capped at the bytes still needed to reach `frame`, so the position never
        // passes the piece's start.
        const qint64 n = decoder_.read(scratch, qMin<qint64>(sizeof scratch, (frame - position_) * kCdBytesPerFrame));
        if (n < 0)
            return fail(decoder_.status());
        if (n == 0) {
            decoderEnded_ = true;
            if (!decoder_.fileUnchanged())
                return failChanged();
            return status_.set(Err::InvalidRange,
                               QStringLiteral("\"%1\" ends at %2 s, before the track that should begin at %3 s")
                                   .arg(nameOf(decoderPath_))
                                   .arg(double(position_) / kCdSampleRate, 0, 'f', 2)
                                   .arg(double(frame) / kCdSampleRate, 0, 'f', 2));
        }
        position_ += n / kCdBytesPerFrame;
    }
    return true;
}

bool TrackStream::leavePiece()
{
    const Piece &p = pieces_[piece_];
    // A file that was already read to its end needs no probe.
    if (p.toFileEnd && !decoderEnded_) {
        // The file's audio is given: whatever the decoder still has must fit in the tolerance.
        char probe[kCdSectorBytes];
        qint64 extra = 0, n;
        while ((n = decoder_.read(probe, sizeof probe)) > 0) {
            extra += n;
            // Up to one sector of extra audio is tolerated. More than that means the file grew
            // since it was measured.
            if (extra > kCdSectorBytes) {
                return status_.set(Err::SourceChanged,
                                   QStringLiteral(
                                       "\"%1\" holds more audio than was measured when it was added; add the file again")
                                       .arg(nameOf(p.path)));
            }
        }
        if (n < 0)
            return fail(decoder_.status());
        decoderEnded_ = true;
    }
    // What was read is the file that was measured only when nothing wrote to it meanwhile.
    if (!decoder_.fileUnchanged())
        return failChanged();
    const qint64 shortBy = p.frames * kCdBytesPerFrame - pieceDecoded_;
    // Being short by up to one sector is tolerated. Anything more is reported as silence filled
    // in.
    if (decoderEnded_ && shortBy > kCdSectorBytes) {
        endedEarly_ = true;
        notes_ << QStringLiteral("\"%1\" ended %2 seconds")
                          .arg(nameOf(p.path))
                          .arg(double(shortBy) / (kCdSampleRate * kCdBytesPerFrame), 0, 'f', 2)
                      + kEndedEarlyTail;
    }
    if (++piece_ < pieces_.size())
        return enterPiece();
    return true;
}

bool TrackStream::finish()
{
    // Calling finish() again repeats no checks and only reports the outcome of the first call.
    if (finished_)
        return status_.ok();
    finished_ = true;
    if (piece_ < pieces_.size() && !leavePiece())
        return false;
    noteDamaged();
    return true;
}

qint64 TrackStream::read(char *dst, qint64 maxBytes)
{
    if (!status_.ok())
        return -1;
    // The request is rounded down to whole frames and capped at what the track still owes.
    const qint64 want = qMin(maxBytes - maxBytes % kCdBytesPerFrame, total_ - delivered_);
    if (want <= 0) {
        // A request smaller than one frame returns 0 before the end. Only a track already fully
        // given runs finish().
        if (delivered_ < total_)
            return 0;
        return finish() ? 0 : -1;
    }
    qint64 got = 0;
    while (got < want && piece_ < pieces_.size()) {
        // A piece with no room left is closed and the next one entered before anything more is
        // read.
        const qint64 room = qMin(want - got, pieceLimit_ - pieceDone_);
        if (room <= 0) {
            if (!leavePiece())
                return -1;
            continue;
        }
        qint64 n = 0;
        // Bytes beyond pieceAudio_, or after the decoder has ended, are not asked of the decoder.
        if (const qint64 decodable = qMin(room, pieceAudio_ - pieceDecoded_); decodable > 0 && !decoderEnded_) {
            n = decoder_.read(dst + got, decodable);
            if (n < 0) {
                fail(decoder_.status());
                return -1;
            }
            if (n == 0) {
                decoderEnded_ = true;
                // A file cut while it was read ends early: that is no silence to fill in.
                if (!decoder_.fileUnchanged()) {
                    failChanged();
                    return -1;
                }
            }
            pieceDecoded_ += n;
            position_ += n / kCdBytesPerFrame;
        }
        if (n == 0) {   // silence up to the planned length
            // Fills the room with zero bytes when the decoder gave nothing, so the track keeps its
            // planned length.
            std::memset(dst + got, 0, size_t(room));
            n = room;
        }
        got += n;
        pieceDone_ += n;
    }
    delivered_ += got;
    return got;
}

}   // namespace tessamond::audio
