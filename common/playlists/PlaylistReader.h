// Reading M3U, M3U8 and PLS playlists and CUE sheets into the list of files they name, with the
// performer and title they state for each. No window: a program gives its own file filter and
// does with the entries what it needs (the audio compiler adds them as tracks and takes their
// tags; a program that wants only paths takes UsablePaths()).
//
// Text is decoded by its byte-order mark, else as UTF-8 when the bytes are valid UTF-8, else as
// Windows-1252. Lines name files by the rules of PlaylistPaths.h.
//
// M3U: every line that is neither empty nor a directive ("#...") names a file. The last
// "#EXTINF:<seconds>,<text>" line since the previous path gives that path's tags: the text is
// split at its first " - " into performer and title; a text without " - " is the title alone.
// PLS: section [playlist]; the entries File1 ... FileN with N = NumberOfEntries, in the order of
// their numbers, counting only the entries the file holds; TitleK gives entry K's title. Nothing
// else is read (no performer: PLS has none).
// CUE: the first word of a line is its command (any case). The CD-Text lines (TITLE, PERFORMER,
// SONGWRITER, COMPOSER, ARRANGER, MESSAGE) and CATALOG before the first FILE describe the disc.
// Each TRACK is one entry, the part of the disc from its INDEX 01 (the file it belongs to is the
// one its INDEX 01 lies in) to where the next track's gap begins; a FILE without a TRACK is one
// entry of the whole file. The CD-Text lines, ISRC and PREGAP after a TRACK are its own (those
// between a FILE and its first TRACK go to that track). The pause before a track is its PREGAP and
// its gap, the time from its INDEX 00 to its INDEX 01, in whole seconds (PREGAP rounded, the gap
// cut to whole seconds: what remains of the gap stays at the end of the track before, so every
// track begins on the disc where the sheet puts it); every track of a sheet of several tracks has
// its pause, 0 when it has none. One album gives the same entries however it was ripped: to one
// file, to a file per track with each gap at the start of its track's file (the rest of a gap is
// then the start of that file, which the track before ends with: Entry::following), or with each
// gap at the end of the file before (that file's length, ReadOptions::fileSectors, then tells where
// the gap begins). A value is the text between the first and the last double quote of the line,
// or, without quotes, the rest of the line (for FILE without its closing file type).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace playlists {

enum class Format { None, M3U, PLS, CUE };

// By the extension, without regard to case: ".m3u" and ".m3u8" M3U, ".pls" PLS, ".cue" CUE.
Format FormatOf(const QString &fileName);

enum class EntryStatus {
    Usable,        // a regular file the program accepts
    NotFound,      // no regular file of that name (missing, a folder, a Windows drive path)
    NotAccepted,   // a file the program's filter refuses
    NotLocal,      // an address of another kind (a stream)
};

// The CD-Text a CUE sheet states beyond the performer and title.
struct MoreTexts {
    std::optional<QString> songwriter, composer, arranger, message;
    bool operator==(const MoreTexts &) const = default;
};

// The part of another file that a CUE sheet's track ends with: the start of the next file, up to
// where the next track's gap, which begins there, has its whole seconds.
struct EntryPart {
    QString line;   // the FILE's name as the sheet writes it
    QString path;
    EntryStatus status = EntryStatus::Usable;
    qint64 firstSector = 0;
    qint64 sectors = 0;
    bool operator==(const EntryPart &) const = default;
};

struct Entry {
    QString line;   // the path or address as the playlist writes it
    QString path;   // the local path it names; empty for NotLocal
    EntryStatus status = EntryStatus::Usable;
    std::optional<QString> performer, title;   // what the playlist states for this entry
    // CUE sheets: the other CD-Text, the ISRC and the pause before the track (seconds).
    MoreTexts more;
    std::optional<QString> isrc;
    std::optional<int> pause;
    // CUE sheets: the sheet's TRACK number (0: a FILE without a TRACK), and the part of the file the
    // track is, in CD sectors (1/75 s): `sectors` from `firstSector`, -1 to the end of the file.
    int track = 0;
    qint64 firstSector = 0;
    qint64 sectors = -1;
    QVector<EntryPart> following;   // parts of the next file that the track ends with
    bool operator==(const Entry &) const = default;
};

struct Playlist {
    QVector<Entry> entries;                            // every entry named, in playlist order
    std::optional<QString> discPerformer, discTitle;   // CUE sheets
    MoreTexts discMore;                                // CUE sheets
    std::optional<QString> catalog;                    // CUE CATALOG (the disc's UPC/EAN)
    QStringList UsablePaths() const;
};

struct ReadOptions {
    // Which files the program takes; unset takes every file.
    std::function<bool(const QString &path)> accept;
    // Whether a path names a regular file; unset asks the file system (IsRegularFile).
    std::function<bool(const QString &path)> isFile;
    // CUE sheets: the length of an audio file in CD sectors (begun ones counted), -1 when it cannot
    // be measured. Asked only for a file at whose end a gap lies that runs into the next file; unset
    // (or -1), such a gap is taken for none and the file's track runs to its end.
    std::function<qint64(const QString &path)> fileSectors;
};

// `folder` is the playlist's folder: relative lines are found there.
Playlist ParseM3U(const QByteArray &bytes, const QString &folder, const ReadOptions &options = {});
Playlist ParsePLS(const QByteArray &bytes, const QString &folder, const ReadOptions &options = {});
// A sheet with an INDEX or PREGAP time that is none ("00:30:80") is refused: no entries, and
// `error` (when given) names the line and what is wrong with it.
Playlist ParseCUE(const QByteArray &bytes, const QString &folder, const ReadOptions &options = {}, QString *error = nullptr);

// Reads a playlist file by its format (FormatOf). False with `error` when the file cannot be
// read or its extension names no format.
bool ReadPlaylistFile(const QString &fileName, Playlist &out, QString *error, const ReadOptions &options = {});

}   // namespace playlists
