// CD-Text as it is stored in the lead-in of an audio CD: 18-byte packs (type, track, sequence number,
// block and character position, 12 bytes of text, CRC), grouped in blocks of at most 256 packs,
// each block closed by three size-information packs (type 0x8F).
//
// Text modes of the writer:
// - Normal: one block (block 0) in ISO 8859-1, language English. Characters outside ISO 8859-1
//   become '?' and a note says so.
// - "Unicode" (SetWriteCDTextInUnicode on): the standard knows no Unicode, so a text that ISO 8859-1
//   cannot hold is written twice: block 0 in ISO 8859-1 as above, so every player shows them, and
//   block 1 in the standard's double-byte character code MS-JIS (Shift-JIS, language Japanese), which
//   holds Japanese and other characters that ISO 8859-1 lacks; block 1 repeats every text of the disc.
//   Characters that MS-JIS lacks become '?' in block 1. MS-JIS writes ASCII in one byte, while
//   readers take a double-byte block two bytes at a time: a text of an odd number of bytes is
//   followed by one NUL before its two-NUL terminator. When ISO 8859-1 holds every text, block 1 is
//   left out (it would only repeat block 0).
// Texts that do not fit a block are shortened (the longest text first, one character at a time) and a
// note names each shortened text; packing never fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace tessamond::audio {

// Fields in pack-type order 0x80..0x85, then the code (0x8E): the catalogue number (UPC/EAN) for the
// disc, the ISRC for a track.
enum CdTextField { ctTitle = 0, ctPerformer, ctSongwriter, ctComposer, ctArranger, ctMessage, ctCode };
constexpr int kCdTextFieldCount = 7;
using CdTextFields = std::array<QString, kCdTextFieldCount>;

constexpr int kCdTextPackSize = 18;
constexpr int kCdTextMaxPacksPerBlock = 256;

enum class CdTextCharset : int { Latin1 = 0x00, Ascii = 0x01, MsJis = 0x80 };

struct CdTextData {
    CdTextFields disc;
    QVector<CdTextFields> tracks;   // tracks[i] belongs to track firstTrack + i
    int firstTrack = 1;

    bool isEmpty() const;
    // Fields of track number n (0 = the disc); empty fields for a track not held.
    CdTextFields fieldsOf(int track) const;
};

struct CdTextPacked {
    QByteArray packs;    // whole packs, block after block
    QStringList notes;   // what was shortened or replaced, for the engine's log
};

CdTextPacked packCdText(const CdTextData &data, bool unicodeMode);

struct CdTextBlock {
    int block = 0;
    CdTextCharset charset = CdTextCharset::Latin1;
    int language = 0;
    CdTextData data;
};

// Parses packs as read from a disc. Packs with a wrong CRC are left out and counted in badPacks.
// Blocks come in block-number order.
QVector<CdTextBlock> parseCdText(const QByteArray &packs, int *badPacks = nullptr);

// CRC-16 (polynomial 0x1021, initial 0, all bits inverted) over the first 16 bytes of a pack.
quint16 cdTextCrc(const char *pack);

}   // namespace tessamond::audio
