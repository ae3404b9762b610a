// ECMA-119 (ISO 9660, 2nd edition) on-disc structures with the Joliet extension and the entries
// of the System Use Sharing Protocol (SUSP, IEEE P1281) and the Rock Ridge Interchange Protocol
// (RRIP, IEEE P1282): byte offsets of the fields the ISO writer and the session readers use, each
// named with the clause that defines it. Offsets count from 0 (the standards count from 1).
// Header only: the writer (engine/image) and the readers (engine/sessions) share it.
#pragma once

#include <QtGlobal>

namespace tessamond::iso9660 {

constexpr int SectorSize = 2048;       // 6.1.2 logical sector
constexpr int DescriptorsStart = 16;   // 6.2.1: sectors 0-15 are the system area

// ---- numerical values (7.2, 7.3) ------------------------------------------------------------------

inline void put711(quint8 *p, quint8 v) { p[0] = v; }
inline void put721(quint8 *p, quint16 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
}   // 7.2.1 LSB
inline void put722(quint8 *p, quint16 v)
{
    p[1] = quint8(v);
    p[0] = quint8(v >> 8);
}   // 7.2.2 MSB
inline void put723(quint8 *p, quint16 v)
{
    put721(p, v);
    put722(p + 2, v);
}   // 7.2.3 both
inline void put731(quint8 *p, quint32 v)   // 7.3.1 LSB
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
    p[2] = quint8(v >> 16);
    p[3] = quint8(v >> 24);
}
inline void put732(quint8 *p, quint32 v)   // 7.3.2 MSB
{
    p[3] = quint8(v);
    p[2] = quint8(v >> 8);
    p[1] = quint8(v >> 16);
    p[0] = quint8(v >> 24);
}
inline void put733(quint8 *p, quint32 v)
{
    put731(p, v);
    put732(p + 4, v);
}   // 7.3.3 both
inline quint16 get721(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
inline quint16 get722(const uchar *p) { return quint16((p[0] << 8) | p[1]); }
inline quint32 get731(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline quint32 get732(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}
// A both-byte-order field (7.3.3) read from its little-endian half; consistent() checks both halves.
inline quint32 get733(const uchar *p) { return get731(p); }
inline bool consistent733(const uchar *p) { return get731(p) == get732(p + 4); }

// ---- volume descriptors (8.1 - 8.5) ---------------------------------------------------------------

namespace VolumeDescriptor {    // 8.1, the fields every descriptor starts with
constexpr int Type = 0;         // 8.1.1
constexpr int StandardId = 1;   // 8.1.2, 5 bytes
constexpr int Version = 6;      // 8.1.3
constexpr int Data = 7;         // 8.1.4
constexpr char StandardIdentifier[] = "CD001";
constexpr int StandardIdLength = 5;
constexpr quint8 CurrentVersion = 1;
constexpr quint8 BootRecord = 0;      // 8.2
constexpr quint8 Primary = 1;         // 8.4
constexpr quint8 Supplementary = 2;   // 8.5 (Joliet)
constexpr quint8 Terminator = 255;    // 8.3
}   // namespace VolumeDescriptor

namespace BootRecord {            // 8.2
constexpr int BootSystemId = 7;   // 8.2.4, 32 a-characters
constexpr int BootSystemIdLength = 32;
constexpr int BootId = 39;          // 8.2.5, 32 bytes
constexpr int BootSystemUse = 71;   // 8.2.6, to the end of the sector
}   // namespace BootRecord

// The primary volume descriptor (8.4); the supplementary one (8.5) has the same layout, with
// volume flags and escape sequences in fields the primary one leaves zero.
namespace PrimaryDescriptor {
constexpr int VolumeFlags = 7;   // 8.5.3 (supplementary only)
constexpr int SystemId = 8;      // 8.4.5, 32 a-characters
constexpr int SystemIdLength = 32;
constexpr int VolumeId = 40;   // 8.4.6, 32 d-characters
constexpr int VolumeIdLength = 32;
constexpr int VolumeSpaceSize = 80;           // 8.4.8, 7.3.3
constexpr int EscapeSequences = 88;           // 8.5.6 (supplementary only), 32 bytes
constexpr int VolumeSetSize = 120;            // 8.4.10, 7.2.3
constexpr int VolumeSequenceNumber = 124;     // 8.4.11, 7.2.3
constexpr int LogicalBlockSize = 128;         // 8.4.12, 7.2.3
constexpr int PathTableSize = 132;            // 8.4.13, 7.3.3
constexpr int TypeLPathTable = 140;           // 8.4.14, 7.3.1
constexpr int OptionalTypeLPathTable = 144;   // 8.4.15, 7.3.1
constexpr int TypeMPathTable = 148;           // 8.4.16, 7.3.2
constexpr int OptionalTypeMPathTable = 152;   // 8.4.17, 7.3.2
constexpr int RootDirectoryRecord = 156;      // 8.4.18, a directory record of 34 bytes
constexpr int RootDirectoryRecordLength = 34;
constexpr int VolumeSetId = 190;            // 8.4.19, 128 d-characters
constexpr int PublisherId = 318;            // 8.4.20, 128 a-characters
constexpr int DataPreparerId = 446;         // 8.4.21, 128 a-characters
constexpr int ApplicationId = 574;          // 8.4.22, 128 a-characters
constexpr int IdentifierLength = 128;       // of the four above
constexpr int CopyrightFileId = 702;        // 8.4.23, 37 d-characters, SEPARATORs
constexpr int AbstractFileId = 739;         // 8.4.24
constexpr int BibliographicFileId = 776;    // 8.4.25
constexpr int FileIdLength = 37;            // of the three above
constexpr int CreationTime = 813;           // 8.4.26, a volume time (8.4.26.1)
constexpr int ModificationTime = 830;       // 8.4.27
constexpr int ExpirationTime = 847;         // 8.4.28
constexpr int EffectiveTime = 864;          // 8.4.29
constexpr int FileStructureVersion = 881;   // 8.4.30
constexpr int ApplicationUse = 883;         // 8.4.32, 512 bytes
}   // namespace PrimaryDescriptor

namespace VolumeTime {   // 8.4.26.1: "YYYYMMDDhhmmsscc" and the zone offset
constexpr int Digits = 0;
constexpr int DigitCount = 16;
constexpr int Offset = 16;   // from GMT in 15-minute intervals, signed
constexpr int Length = 17;
}   // namespace VolumeTime

// Joliet: a supplementary descriptor whose escape sequences name UCS-2 level 1, 2 or 3.
namespace Joliet {
constexpr quint8 Escape0 = '%', Escape1 = '/';
constexpr quint8 Level1 = '@', Level2 = 'C', Level3 = 'E';
inline bool isJolietEscape(const uchar *seq)
{
    return seq[0] == Escape0 && seq[1] == Escape1 && (seq[2] == Level1 || seq[2] == Level2 || seq[2] == Level3);
}
}   // namespace Joliet

// ---- directory records (9.1) ----------------------------------------------------------------------

namespace DirectoryRecord {
constexpr int Length = 0;                    // 9.1.1
constexpr int ExtendedAttributeLength = 1;   // 9.1.2
constexpr int Extent = 2;                    // 9.1.3, 7.3.3
constexpr int DataLength = 10;               // 9.1.4, 7.3.3
constexpr int RecordingTime = 18;            // 9.1.5, 7 bytes (RecordTime below)
constexpr int Flags = 25;                    // 9.1.6
constexpr int FileUnitSize = 26;             // 9.1.7
constexpr int InterleaveGap = 27;            // 9.1.8
constexpr int VolumeSequenceNumber = 28;     // 9.1.9, 7.2.3
constexpr int FileIdLength = 32;             // 9.1.10
constexpr int FileId = 33;                   // 9.1.11
constexpr int MinLength = 34;                // a record with a one-byte identifier
constexpr int MaxLength = 255;

// File flags (9.1.6).
constexpr quint8 Hidden = 0x01;   // "existence": not shown to the user
constexpr quint8 Directory = 0x02;
constexpr quint8 MultiExtent = 0x80;   // not the final record of the file

// The identifiers of the first two records of every directory (6.8.2.2).
constexpr quint8 SelfId = 0x00;
constexpr quint8 ParentId = 0x01;

// Where the system use area (9.1.13) starts: after the identifier and its padding byte (9.1.12).
constexpr int systemUse(int idLength) { return FileId + idLength + ((idLength & 1) ? 0 : 1); }
}   // namespace DirectoryRecord

namespace RecordTime {    // 9.1.5
constexpr int Year = 0;   // since 1900
constexpr int Month = 1;
constexpr int Day = 2;
constexpr int Hour = 3;
constexpr int Minute = 4;
constexpr int Second = 5;
constexpr int Offset = 6;   // from GMT in 15-minute intervals, signed
constexpr int Length = 7;
}   // namespace RecordTime

// ---- path table records (9.4) ---------------------------------------------------------------------

namespace PathTableRecord {
constexpr int IdLength = 0;                  // 9.4.1
constexpr int ExtendedAttributeLength = 1;   // 9.4.2
constexpr int Extent = 2;                    // 9.4.3, 7.3.1 (L table) or 7.3.2 (M table)
constexpr int ParentNumber = 6;              // 9.4.4, 7.2.1 or 7.2.2
constexpr int Id = 8;                        // 9.4.5, then a padding byte (9.4.6) for odd lengths
}   // namespace PathTableRecord

// ---- System Use Sharing Protocol entries (SUSP) ---------------------------------------------------

namespace Susp {
constexpr int Signature = 0;   // 4.1, two characters
constexpr int Length = 2;      // 4.1, of the whole entry
constexpr int Version = 3;     // 4.1
constexpr int Data = 4;
constexpr int HeaderLength = 4;
constexpr quint8 EntryVersion = 1;

// SP (5.3): the protocol is in use; only in the "." record of the root.
constexpr int SpCheck = 4;   // 0xBE 0xEF
constexpr int SpSkip = 6;    // bytes to skip in every system use area
constexpr int SpLength = 7;
constexpr quint8 SpCheck0 = 0xBE, SpCheck1 = 0xEF;

// CE (5.1): the entries continue in a continuation area.
constexpr int CeBlock = 4;         // 7.3.3
constexpr int CeOffset = 12;       // 7.3.3
constexpr int CeAreaLength = 20;   // 7.3.3
constexpr int CeLength = 28;

// ER (5.5): the extension in use.
constexpr int ErIdLength = 4;
constexpr int ErDescriptorLength = 5;
constexpr int ErSourceLength = 6;
constexpr int ErExtensionVersion = 7;
constexpr int ErId = 8;   // then the descriptor, then the source
}   // namespace Susp

// ---- Rock Ridge Interchange Protocol entries (RRIP) -----------------------------------------------

namespace Rrip {
// PX (4.1.1): POSIX file attributes.
constexpr int PxMode = 4;          // 7.3.3
constexpr int PxLinks = 12;        // 7.3.3
constexpr int PxUid = 20;          // 7.3.3
constexpr int PxGid = 28;          // 7.3.3
constexpr int PxDataLength = 32;   // mode, links, user and group (RRIP 1.10)

// SL (4.1.3): a symbolic link, as components.
constexpr int SlFlags = 4;   // Continue: the target goes on in the next SL
constexpr int SlComponents = 5;
constexpr quint8 SlContinue = 0x01;
namespace Component {   // 4.1.3.1
constexpr int Flags = 0;
constexpr int Length = 1;
constexpr int Content = 2;
constexpr quint8 Continue = 0x01, Current = 0x02, Parent = 0x04, Root = 0x08;
}   // namespace Component

// NM (4.1.4): the alternate (POSIX) name.
constexpr int NmFlags = 4;
constexpr int NmName = 5;
constexpr quint8 NmContinue = 0x01, NmCurrent = 0x02, NmParent = 0x04;

// CL, PL, RE (4.1.5): a directory relocated because it lies too deep.
constexpr int ClLocation = 4;   // 4.1.5.1, child link: where the directory now is, 7.3.3
constexpr int PlLocation = 4;   // 4.1.5.2, parent link, 7.3.3
constexpr int ClLength = 12;

// TF (4.1.6): time stamps, in the order of their flag bits.
constexpr int TfFlags = 4;
constexpr int TfStamps = 5;
constexpr quint8 TfCreation = 0x01, TfModify = 0x02, TfAccess = 0x04, TfAttributes = 0x08;
constexpr quint8 TfLongForm = 0x80;   // 17-byte volume times instead of 7-byte record times

// RR (RRIP 1.09): which Rock Ridge entries a record carries.
constexpr int RrFlags = 4;

constexpr char ExtensionId[] = "RRIP_1991A";
}   // namespace Rrip

}   // namespace tessamond::iso9660
