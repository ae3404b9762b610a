// The audio CD project of the engine: the tracks added to the root "\" (named "01", "02", ... in the
// order they were added), their pauses, ISRCs and CD-Text, the disc's catalogue number and CD-Text,
// and the layout Prepare makes of them for the burn.
//
// How the component maps onto it (project type ptAudio):
//   ClearAll                      -> clear()
//   AddFile(path, "\", ...)       -> addTrack(path): fails (code 9) for a file that cannot be decoded
//   LoadDirectory("\")            -> directory(); GetDirectoryCount -> its size
//   SetAudioFileProperty(...)     -> setProperty(name, cdTextFields(tags), pause)   ("\" = the disc);
//                                    the Indexes argument is not used (no caller passes any)
//   SetAudioTrackRange(name, first, frames) -> setRange(...): the track is that part of its file
//                                    (the tracks of a rip's one file and its CUE sheet)
//   AddAudioTrackPart(name, path, first, frames) -> addPart(...): the part of another file follows
//                                    (a track of an album ripped to a file per track that ends in
//                                    the next file, where the gap before the next track lies)
//   SetDiskSession(0)             -> nothing: an audio CD is written as one session
//   SetWriteCDTextInUnicode(on)   -> setUnicodeCdText(on != 0)
//   Prepare                       -> prepare(capacity, Options.WriteMethod): 145 when it does not fit
//   GetPlayTime(path)             -> playTimeSeconds(path) (AudioDecoder.h)
//   LoadBassPlugin(name)          -> nothing to do: every decoder is built in (return true)
#pragma once

#include "engine/api/EngineErrors.h"
#include "engine/api/EngineTypes.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/CdText.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace tessamond::audio {

constexpr int kMaxAudioTracks = 99;
constexpr int kLeadInPregapSectors = 150;   // the two seconds before track 1 that every CD has
constexpr int kMinTrackSectors = 300;       // four seconds: the shortest track a CD may hold

// The component's CD-Text record and the project's fields: UPC_EAN is the code (catalogue number
// for the disc, ISRC for a track).
CdTextFields cdTextFields(const TCDTextTags &tags);
TCDTextTags cdTextRecord(const CdTextFields &fields);

// "CCOOOYYNNNNN" in upper case (hyphens and blanks removed), or empty when the text is not an ISRC.
QString normalizedIsrc(const QString &text);
// 13 digits (a 12-digit UPC gets a leading 0), or empty when the text is not a catalogue number.
QString normalizedCatalog(const QString &text);

// A part of another file that a track holds after its own (the start of the next file of an album
// ripped to one file per track, when the gap before the next track lies there).
struct AudioPart {
    QString sourcePath;
    FileIdentity identity;   // the file's when it was added
    qint64 fileFrames = 0;   // CD frames of the whole file
    qint64 firstFrame = 0;
    qint64 frames = 0;
};

struct AudioTrack {
    QString name;   // "01" ...
    QString sourcePath;
    FileIdentity identity;     // the file's when it was added: the burn reads that file or none
    qint64 fileFrames = 0;     // CD frames (1/44100 s) of the whole file, measured when added
    qint64 firstFrame = 0;     // where the track's audio begins in the file
    qint64 frames = 0;         // CD frames of the track from firstFrame (the whole file unless a range was set)
    QVector<AudioPart> more;   // parts of other files that follow
    int pauseSeconds = 0;      // the pause before the track
    CdTextFields text;         // ctCode holds the ISRC as given
};

// One track as it lies on the disc. Addresses are logical block addresses: 0 is the start of
// track 1 when its pause is the standard two seconds.
struct AudioTrackLayout {
    int number = 1;
    QString sourcePath;
    FileIdentity identity;   // the file's when it was added
    qint64 firstFrame = 0;   // where the track begins in its file
    qint64 frames = 0;
    bool toFileEnd = true;      // the track runs to the end of its file
    QVector<AudioPart> more;    // parts of other files that follow
    qint64 pregapSectors = 0;   // silence before the track (track 1: includes the 150 before address 0)
    qint64 index0 = 0;          // first sector of the pause (track 1: -150)
    qint64 index1 = 0;          // first sector of the track's audio
    qint64 lengthSectors = 0;   // audio sectors, the last one padded with silence
    QString isrc;               // normalised, empty when none
};

struct AudioDiscLayout {
    QVector<AudioTrackLayout> tracks;
    qint64 leadOut = 0;        // first sector after the last track
    QString catalog;           // normalised, empty when none
    int writeMethod = wmDAO;   // wmTAO, wmDAO or wmDAO96 (wmDefault resolved)
    QByteArray cdTextPacks;    // empty when the disc carries no CD-Text
    CdTextData cdText;
    QStringList notes;   // progress texts for the engine's log (write method changed, texts shortened)

    // Sectors the disc needs, counting the 150 before address 0: what a medium's capacity is compared with.
    qint64 totalSectors() const { return leadOut + kLeadInPregapSectors; }
};

class AudioProject {
public:
    void clear();
    // Tests that the file decodes and measures it. The new track's name ("01", ...) goes to name.
    bool addTrack(const QString &path, QString *name, Status *failure);
    const QVector<AudioTrack> &tracks() const { return tracks_; }
    // The root folder's entries as LoadDirectory("\") lists them: one per track, named by number,
    // FileSize the bytes of its audio on the disc.
    TFileEntries directory() const;

    // name "\" (or empty) sets the disc's fields (ctCode = catalogue number; pause ignored), a track
    // name ("01", "\01") that track's. An invalid ISRC or catalogue number is kept and reported
    // here and again by prepare(), so it is never dropped without a word.
    bool setProperty(const QString &name, const CdTextFields &fields, int pauseSeconds, Status *failure);
    // Makes a track a part of its file: `frames` CD frames from `firstFrame` (frames < 0: to the
    // end of the file). InvalidRange when the file does not hold that part.
    bool setRange(const QString &name, qint64 firstFrame, qint64 frames, Status *failure);
    // Appends the part of another file to a track, as setRange() takes it; the file is tested and
    // measured as addTrack() does.
    bool addPart(const QString &name, const QString &path, qint64 firstFrame, qint64 frames, Status *failure);
    void setUnicodeCdText(bool on) { unicode_ = on; }
    bool unicodeCdText() const { return unicode_; }
    const CdTextFields &discFields() const { return disc_; }

    // Lays the disc out. capacitySectors: the medium's capacity in sectors counted like
    // AudioDiscLayout::totalSectors() (80 minutes = 360,000); 0 or less skips the check. Refuses
    // more than 99 tracks (TooManyTracks) and a track of less than four seconds (TrackTooShort).
    bool prepare(qint64 capacitySectors, int writeMethod, AudioDiscLayout *layout, Status *failure) const;

private:
    AudioTrack *find(const QString &name);
    // Tests that the file decodes, takes its identity and measures it (AddFileFailed).
    static bool measure(const QString &path, FileIdentity *identity, qint64 *frames, Status *failure);
    // Whether the file holds the part (InvalidRange, naming the track and the file, when not);
    // `appended`: a part of another file, which the track ends with.
    static bool holdsPart(const AudioTrack &t, bool appended, const QString &path, qint64 fileFrames, qint64 firstFrame,
                          qint64 frames, Status *failure);
    // The track's frames with the parts of other files.
    static qint64 framesOf(const AudioTrack &t);
    QVector<AudioTrack> tracks_;
    CdTextFields disc_;
    bool unicode_ = false;
};

}   // namespace tessamond::audio
