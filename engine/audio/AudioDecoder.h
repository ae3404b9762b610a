// Decoding of audio files to CD audio: 44.1 kHz, 16-bit signed little-endian, two channels.
//
// The decoder streams: it decodes into the caller's buffer as the caller asks, and holds at most
// the rest of one decoded frame besides, whatever the size of the request or of the file.
// Every failure carries a text naming the file, suitable for the engine's LastErrorText.
#pragma once

#include "engine/api/EngineErrors.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace tessamond::audio {

constexpr int kCdSampleRate = 44100;
constexpr int kCdBytesPerFrame = 4;   // one stereo sample pair
constexpr int kCdSectorBytes = 2352;
constexpr int kCdFramesPerSector = 588;
constexpr int kCdSectorsPerSecond = 75;

// True for the extensions the audio compiler accepts (.wav .wave .mp3 .m4a .flac .wma .ogg .ape .ac3 .aac),
// compared without regard to case.
bool isAudioFileExtension(const QString &path);

// Sectors needed for a number of CD audio frames (the last sector padded with silence).
constexpr qint64 sectorsForFrames(qint64 frames) { return (frames + kCdFramesPerSector - 1) / kCdFramesPerSector; }

// Which file a path named and what it held: device and inode, size, and the times of its last write
// and of its last change. A file written, cut or replaced since has another identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileIdentity &o) const;
};
// The identity of the regular file `path` names (a link followed); false when there is none.
bool fileIdentity(const QString &path, FileIdentity *out);
// "\"name\" changed since it was added; add the file again": why a file whose identity is no
// longer the one taken when it was added is not decoded (SourceChanged).
QString changedSinceAddedText(const QString &path);

class AudioDecoder {
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // Opens the file and its first audio stream. False with status() when the file is missing or no
    // regular file (AudioFileMissing), not an audio file or has no decoder on this system (NotAudio),
    // or FFmpeg cannot be loaded (FfmpegUnavailable). threads: how many the codec may use (0: one
    // per core; 1: none of its own, for a caller that decodes several files at once). `expected`:
    // the identity the file must have (SourceChanged when it has another).
    // The file is read through the descriptor opened here, whatever its name comes to name later.
    bool open(const QString &path, int threads = 0, const FileIdentity *expected = nullptr);
    // Reads up to maxBytes (rounded down to whole frames) of CD audio into dst.
    // Returns the bytes read, 0 at the end of the stream, -1 on a failure (status(): AudioDamaged
    // for a file damaged part-way).
    qint64 read(char *dst, qint64 maxBytes);
    const Status &status() const;
    // The identity of the file as it was opened, and whether the open file still has it (nothing
    // wrote to it, cut it or changed it since).
    const FileIdentity &identity() const;
    bool fileUnchanged() const;
    // Packets the codec rejected as damaged and skipped so far; the caller reports them.
    int damagedPackets() const;
    // Frames the codec decoded so far.
    int decodedFrames() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Opens the file and decodes its first frames. False with a message naming the file when no audio
// comes out, or when most of those frames are damaged (bytes that only look like audio frames here
// and there, as random data does): the test the audio compiler runs before it accepts a file.
bool checkDecodable(const QString &path, Status &st);

// Length of the file in CD frames: the samples its decoder delivers once the encoder's delay and
// padding are dropped, converted to 44.1 kHz. Counted from the packets (durations and skip-sample
// side data) without decoding; decoded when packets carry no duration. The container's stated or
// estimated length is not used, except a FLAC file's STREAMINFO count, which is exact. -1 with
// error. A file measured before and not written since is not read again; threads that ask for
// one file at once share one measure.
qint64 measureFrames(const QString &path, Status &st);

// Play time in whole seconds (rounded to the nearest second), 0 when unknown.
int playTimeSeconds(const QString &path, Status *st = nullptr);

// Decodes a whole file and hands CD audio to sink in chunks; sink returns false to stop.
// The result is padded with silence to whole 2352-byte sectors. Returns the bytes delivered,
// or -1 with st (Aborted when aborted, WriteFailed when sink refused).
qint64 decodeToCdAudio(const QString &path, const std::function<bool(const char *, qint64)> &sink, Status &st,
                       const std::atomic_bool *abort = nullptr);

}   // namespace tessamond::audio
