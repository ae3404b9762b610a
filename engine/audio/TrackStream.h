// The PCM stream of one audio track as it goes to the disc: the decoded file, or the part of it the
// track is (and the parts of other files that follow it), fitted to the length measured when the
// track was added, in whole 2352-byte sectors.
//
// Every file is read as the file it was when the track was added: its identity (AudioDecoder.h)
// is compared when it is opened and again, on the open file, when its part is complete or its
// decode ends. A file written, cut or replaced since fails the track with SourceChanged, naming it.
#pragma once

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioProject.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace tessamond::audio {

class TrackStream {
public:
    // The whole file, whose measured length is plannedFrames (the identity it has when opened).
    bool open(const QString &path, qint64 plannedFrames);
    // The track as the disc's layout has it.
    bool open(const AudioTrackLayout &track);
    // Goes on with the next track, whose first part begins in the file this one ended in, at or after
    // the point this one reached, without decoding the file again from its start. False, with nothing
    // changed, when it cannot (another file, an earlier start, a track that ran to the end): open() then.
    bool follow(const AudioTrackLayout &track);
    // Threads the decoder of the next file opened may use (AudioDecoder::open()).
    void setDecoderThreads(int threads) { decoderThreads_ = threads; }
    // Reads up to maxBytes; 0 at the end, -1 on failure (status()). A file that decodes to more
    // than one sector beyond the measured length fails with SourceChanged rather than losing its
    // end, as does a file whose identity changed; one that decodes to less, unchanged, is filled
    // with silence and a note says so (endedEarly()). Once the whole track is given, a read of any
    // size (0 too) makes those checks and returns 0.
    qint64 read(char *dst, qint64 maxBytes);
    qint64 totalBytes() const { return total_; }
    const Status &status() const { return status_; }
    // Things the engine should log: damaged packets skipped, a file that ended early.
    QStringList notes() const { return notes_; }
    // A file of the track ended before its measured length: part of the track is silence.
    bool endedEarly() const { return endedEarly_; }
    // Whether one of notes() is the note of a file that ended early.
    static bool isEndedEarlyNote(const QString &note);

private:
    struct Piece {
        QString path;
        std::optional<FileIdentity> identity;   // none: whatever the file is when opened
        qint64 first = 0, frames = 0;
        bool toFileEnd = true;
    };
    static QVector<Piece> piecesOf(const AudioTrackLayout &track);
    void start(QVector<Piece> pieces);
    bool canGoOnWith(const Piece &p) const;
    // Opens the file of the piece in hand, or goes on with the open one, and skips to its start.
    bool enterPiece();
    // The piece in hand is complete: the checks of its file, then the next piece.
    bool leavePiece();
    bool finish();
    bool skipTo(qint64 frame);
    bool fail(const Status &why);
    bool failChanged();
    void noteDamaged();

    AudioDecoder decoder_;
    bool decoderOpen_ = false;
    bool decoderEnded_ = false;
    QString decoderPath_;
    qint64 position_ = 0;     // frames of the open file the decoder has given out
    int damagedBefore_ = 0;   // damaged packets of the open file before this track used it
    QVector<Piece> pieces_;
    int piece_ = 0;
    qint64 pieceLimit_ = 0;     // bytes the piece in hand gives (its audio, the last one with its padding)
    qint64 pieceAudio_ = 0;     // of them, the bytes taken from the decoder at most
    qint64 pieceDone_ = 0;      // of them given
    qint64 pieceDecoded_ = 0;   // of them decoded
    qint64 total_ = 0;
    qint64 delivered_ = 0;
    bool finished_ = false;
    bool endedEarly_ = false;
    Status status_;
    QStringList notes_;
    int decoderThreads_ = 0;
};

}   // namespace tessamond::audio
