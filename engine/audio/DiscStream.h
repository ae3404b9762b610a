// The whole program area of an audio CD as one stream of 2352-byte sectors, from address 0 to the
// lead-out: each track's pause as silence, then its decoded audio. The engine feeds it to a device,
// or writes it to a BIN image for an emulated drive.
#pragma once

#include "engine/audio/AudioProject.h"
#include "engine/audio/TrackStream.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace tessamond::audio {

class DiscStream {
public:
    explicit DiscStream(const AudioDiscLayout &layout);
    // Only the tracks [firstTrack, endTrack) (counted from 0) with their pauses: the sectors from
    // the start of firstTrack's pause (address 0 for the first track) up to the next track's pause,
    // the same bytes the whole stream has there. decoderThreads: TrackStream::setDecoderThreads().
    DiscStream(const AudioDiscLayout &layout, int firstTrack, int endTrack, int decoderThreads = 0);
    ~DiscStream();
    // Fills whole sectors into dst (maxSectors at most). Returns the sectors given, 0 at the
    // lead-out, -1 on failure (status()).
    qint64 readSectors(char *dst, qint64 maxSectors);
    qint64 position() const { return lba_; }   // next address
    qint64 totalSectors() const { return layout_.leadOut; }
    // The track the next sector belongs to (1-based), for progress texts.
    int currentTrack() const { return track_ + 1; }
    const Status &status() const { return status_; }
    QStringList notes() const { return notes_; }

private:
    const AudioDiscLayout layout_;
    int track_ = 0;
    int endTrack_ = 0;
    int decoderThreads_ = 0;
    qint64 lba_ = 0;
    std::unique_ptr<TrackStream> stream_;   // of the track in hand, or of the one before it
    bool started_ = false;                  // the track in hand has its stream
    Status status_;
    QStringList notes_;
};

// How writeAudioDiscFile() is watched: progress(sectorsDone) and cancelled() are called on the
// calling thread, a few times a second.
struct DiscFileControl {
    std::function<void(qint64)> progress;
    std::function<bool()> cancelled;
    int threads = 0;   // files decoded at once; 0: one per core
};

enum class DiscFileResult { Written, SourceFailed, WriteFailed, Cancelled };

// Writes the disc's sectors into the file fd, address 0 at the offset `at`: the bytes DiscStream
// gives in order, decoded on several cores. Each file (or the tracks of a rip's one file) is decoded
// by one thread, which writes its sectors where they lie (pwrite); each thread holds a small buffer,
// whatever the tracks' lengths. st: the decoder's Status (SourceFailed; the failure of the first
// track in disc order when several fail), WriteFailed with the system's reason alone (WriteFailed)
// or Aborted (Cancelled). notes: what DiscStream::notes() gives, in track order.
DiscFileResult writeAudioDiscFile(const AudioDiscLayout &layout, int fd, qint64 at, const DiscFileControl &control, Status &st,
                                  QStringList *notes);

// Writes the disc for an emulated drive: binPath (all sectors), a CUE sheet beside it (same name,
// ".cue") with CATALOG, ISRC and INDEX 00/01 lines, and when the disc has CD-Text the raw packs
// (".cdt", named in the sheet by CDTEXTFILE). Each goes through the safe save (core/SafeSave.h):
// all are written in full beside their names before any is put in place, the BIN first and the
// sheet last; a failure (ImageFileFailed, or the decoder's code) or an abort (Aborted) leaves the
// earlier files as they were. progress(sectorsDone, sectorsTotal) after each batch.
bool writeAudioDiscImage(const AudioDiscLayout &layout, const QString &binPath,
                         const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *abort, Status &st,
                         QStringList *notes);

// The CUE sheet text of a layout for a BIN named binFileName (and cdTextFileName when not empty).
QString audioCueSheet(const AudioDiscLayout &layout, const QString &binFileName, const QString &cdTextFileName = {});

}   // namespace tessamond::audio
