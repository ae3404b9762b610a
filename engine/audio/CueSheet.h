// CUE sheets for single-file BIN images of 2352-byte sectors: writing and reading back.
//
// A position in the file is a sector count from the file's start, written as mm:ss:ff (75 frames a
// second). The first sector of the file is the disc's address 0; the two seconds of silence before
// track 1 that every CD has are implied and not stored.
#pragma once

#include "engine/api/EngineErrors.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace tessamond::audio {

struct CueTrack {
    int number = 1;
    bool audio = true;   // false: a data track, MODE1/2352
    int session = 1;
    qint64 index0 = -1;   // file position of INDEX 00 (start of the pause), -1 when none
    qint64 index1 = 0;    // file position of INDEX 01 (start of the track)
    qint64 pregap = 0;    // PREGAP: sectors of the pause that the file does not hold
    QString isrc;
    // FLAGS: DCP (digital copy permitted), PRE (audio recorded with pre-emphasis).
    bool copyPermitted = false;
    bool preEmphasis = false;
    QString title;   // TITLE / PERFORMER lines, read but never written by writeCueSheet
    QString performer;
};

struct CueSheet {
    QString binFile;            // FILE "<name>" BINARY, relative to the sheet's folder
    QString catalog;            // CATALOG (13 digits), empty when none
    QString cdTextFile;         // CDTEXTFILE "<name>": raw CD-Text packs beside the image, empty when none
    QString title, performer;   // disc TITLE / PERFORMER
    QVector<CueTrack> tracks;
};

QString cueTime(qint64 sectors);            // "mm:ss:ff"
qint64 parseCueTime(const QString &text);   // -1 when malformed

// The sheet as text: FILE, CATALOG, CDTEXTFILE, then per track "  TRACK nn AUDIO|MODE1/2352",
// "    FLAGS DCP PRE" (those the track has), "    ISRC ...", "    PREGAP ...", "    INDEX 00 ...",
// "    INDEX 01 ..."; "REM SESSION nn" before the first track of each session when the disc has more
// than one. CRLF line ends.
QString writeCueSheet(const CueSheet &sheet);

// The sheet as a file holds it, for every reader to read its texts as they are: ISO 8859-1 (the
// character code of CD-Text's first block, which libcdio and cdrdao read) where it holds every
// character, read back the same by a reader that takes valid UTF-8 as UTF-8 first; otherwise UTF-8.
// Never a byte-order mark: libcdio and cdrdao refuse a sheet that begins with one.
QByteArray encodeCueSheet(const QString &text);
// A sheet's bytes as text: a UTF-8 byte-order mark wins (and is dropped), else UTF-8 when the bytes
// are valid UTF-8, else ISO 8859-1.
QString decodeCueSheet(const QByteArray &bytes);

// Reads a sheet of one BINARY file (a leading byte-order mark is passed over). False with
// CueSheetInvalid for anything else or for malformed lines.
bool parseCueSheet(const QString &text, CueSheet *sheet, Status &st);

}   // namespace tessamond::audio
