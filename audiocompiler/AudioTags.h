// The artist and title tags of an audio file: RIFF INFO (IART, INAM) of WAV files, the MP4 atoms
// (©ART, ©nam) of M4A files, and the general reader of TagLib for the other types; where TagLib
// has no reader for a type (raw AAC and AC-3 streams), the metadata FFmpeg reads.
#pragma once

#include <QString>

namespace sonvell {

struct AudioTags {
    QString Artist, Title;
    bool operator==(const AudioTags &) const = default;
};

// Empty tags when the file has none or cannot be read.
AudioTags ReadAudioTags(const QString &path);

}   // namespace sonvell
