// UDF on-disc structures (ECMA-167 3rd edition with the OSTA UDF revisions 1.02 to 2.60): the byte
// offset of every field, named with the clause that defines it ("3/10.6" is part 3, clause 10.6 of
// ECMA-167; "UDF 2.2.9" a clause of the UDF 2.60 text), then encoders for the writer and parsers
// for the disc reader. Every multi-byte field is little-endian except the 16-bit characters of
// compressed Unicode, which are big-endian. Offsets count from the start of the structure, tag
// included.
//
// The encoders return complete descriptors with their tag filled in (checksum and CRC) for the
// logical or physical block given as `location`. The parsers check tag identifier, checksum, CRC
// and bounds before they read any field, so damaged sectors give a clear error instead of a crash.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

namespace tessamond::udf {

constexpr int BlockSize = 2048;
// The anchor volume descriptor pointer lies at sector 256 of the session, and at its last sector or
// 256 before it (3/8.4.2.1).
constexpr int AnchorSector = 256;
constexpr int VolumeDescriptorSize = 512;   // what the volume descriptor encoders return
// The largest extent one allocation descriptor may describe: 2^30 minus one block.
constexpr quint32 MaxExtentBytes = (1u << 30) - BlockSize;

// UDF revisions as BCD numbers (0x0102 ... 0x0260).
enum Revision : quint16 { Rev102 = 0x0102, Rev150 = 0x0150, Rev200 = 0x0200, Rev201 = 0x0201, Rev250 = 0x0250, Rev260 = 0x0260 };
// Descriptor version of the tags: 2 for NSR02 (1.02, 1.50), 3 for NSR03 (2.00 and later).
inline quint16 descriptorVersion(quint16 rev) { return rev >= Rev200 ? 3 : 2; }

enum TagId : quint16 {
    TagPrimaryVolume = 1,
    TagAnchor = 2,
    TagVolumePointer = 3,
    TagImplementationUse = 4,
    TagPartition = 5,
    TagLogicalVolume = 6,
    TagUnallocatedSpace = 7,
    TagTerminating = 8,
    TagIntegrity = 9,
    TagFileSet = 256,
    TagFileIdentifier = 257,
    TagAllocationExtent = 258,
    TagIndirectEntry = 259,
    TagTerminalEntry = 260,
    TagFileEntry = 261,
    TagExtendedAttributeHeader = 262,
    TagUnallocatedSpaceEntry = 263,
    TagSpaceBitmap = 264,
    TagPartitionIntegrity = 265,
    TagExtendedFileEntry = 266,
};

enum FileType : quint8 {
    FtUnspecified = 0,
    FtDirectory = 4,
    FtRegular = 5,
    FtSymlink = 12,
    FtStreamDirectory = 13,
    FtVat20 = 248,
    FtMetadata = 250,
    FtMetadataMirror = 251,
    FtMetadataBitmap = 252,
};

enum AllocType : quint8 { AdShort = 0, AdLong = 1, AdExtended = 2, AdEmbedded = 3 };

enum FileCharacteristic : quint8 { FidHidden = 1, FidDirectory = 2, FidDeleted = 4, FidParent = 8, FidMetadata = 16 };

enum AccessType : quint32 {
    AccessUnspecified = 0,
    AccessReadOnly = 1,
    AccessWriteOnce = 2,
    AccessRewritable = 3,
    AccessOverwritable = 4
};

// ---- field offsets -----------------------------------------------------------------------------

namespace DescriptorTag {   // 3/7.2, 4/7.2
constexpr int Identifier = 0;
constexpr int Version = 2;
constexpr int Checksum = 4;
constexpr int SerialNumber = 6;
constexpr int Crc = 8;
constexpr int CrcLength = 10;
constexpr int Location = 12;
constexpr int Length = 16;   // the descriptor's own fields start here
}   // namespace DescriptorTag

namespace VolumeStructure {   // 2/9.1: BEA01 (2/9.2), NSR02/NSR03 (3/9.1), TEA01 (2/9.3)
constexpr int Type = 0;
constexpr int StandardId = 1;   // 5 characters
constexpr int StandardIdLength = 5;
constexpr int Version = 6;
}   // namespace VolumeStructure

namespace ExtentAdField {   // extent_ad, 3/7.1
constexpr int Length = 0;
constexpr int Location = 4;
constexpr int Size = 8;
}   // namespace ExtentAdField

namespace LbAddrField {   // lb_addr, 4/7.1
constexpr int Block = 0;
constexpr int Partition = 4;
}   // namespace LbAddrField

namespace ShortAdField {    // short_ad, 4/14.14.1
constexpr int Length = 0;   // 30 bits of length, 2 bits of extent type
constexpr int Position = 4;
constexpr int Size = 8;
}   // namespace ShortAdField

namespace LongAdField {   // long_ad, 4/14.14.2
constexpr int Length = 0;
constexpr int Location = 4;             // lb_addr
constexpr int ImplementationUse = 10;   // 6 bytes; UDF 2.3.10.1: flags, then the unique id
constexpr int UniqueId = 12;
constexpr int Size = 16;
}   // namespace LongAdField
constexpr int ExtentTypeShift = 30;   // 4/14.14.1.1: the top two bits of an AD's length
constexpr quint32 ExtentLengthMask = 0x3FFFFFFFu;

namespace CharSpec {   // charspec, 1/7.2.1
constexpr int Type = 0;
constexpr int Information = 1;   // 63 bytes
constexpr int Size = 64;
}   // namespace CharSpec

namespace EntityId {   // regid, 1/7.4, with the UDF suffixes of UDF 2.1.5.3
constexpr int Flags = 0;
constexpr int Identifier = 1;   // 23 bytes
constexpr int IdentifierLength = 23;
constexpr int Suffix = 24;   // 8 bytes
constexpr int Size = 32;
constexpr int SuffixRevision = 24;          // domain and UDF suffixes: the UDF revision
constexpr int SuffixDomainFlags = 26;       // domain suffix
constexpr int SuffixOsClass = 26;           // UDF suffix
constexpr int SuffixOsIdentifier = 27;      // UDF suffix
constexpr int ImplementationOsClass = 24;   // implementation suffix
constexpr int ImplementationOsIdentifier = 25;
}   // namespace EntityId

namespace Timestamp {                // 1/7.3
constexpr int TypeAndTimezone = 0;   // type in the top 4 bits, offset in minutes below
constexpr int Year = 2;
constexpr int Month = 4;
constexpr int Day = 5;
constexpr int Hour = 6;
constexpr int Minute = 7;
constexpr int Second = 8;
constexpr int Centiseconds = 9;
constexpr int HundredsOfMicroseconds = 10;
constexpr int Microseconds = 11;
constexpr int Size = 12;
}   // namespace Timestamp

namespace AnchorPointer {             // anchor volume descriptor pointer, 3/10.2
constexpr int MainSequence = 16;      // extent_ad
constexpr int ReserveSequence = 24;   // extent_ad
}   // namespace AnchorPointer

namespace PrimaryVolumeDescriptor {   // 3/10.1
constexpr int SequenceNumber = 16;
constexpr int DescriptorNumber = 20;
constexpr int VolumeId = 24;   // dstring of 32
constexpr int VolumeIdLength = 32;
constexpr int VolumeSequenceNumber = 56;
constexpr int MaximumVolumeSequenceNumber = 58;
constexpr int InterchangeLevel = 60;
constexpr int MaximumInterchangeLevel = 62;
constexpr int CharacterSetList = 64;
constexpr int MaximumCharacterSetList = 68;
constexpr int VolumeSetId = 72;   // dstring of 128
constexpr int VolumeSetIdLength = 128;
constexpr int DescriptorCharacterSet = 200;    // charspec
constexpr int ExplanatoryCharacterSet = 264;   // charspec
constexpr int ApplicationId = 344;             // regid
constexpr int RecordingTime = 376;             // timestamp
constexpr int ImplementationId = 388;          // regid
}   // namespace PrimaryVolumeDescriptor

namespace ImplementationUseDescriptor {   // 3/10.4 with the LV information of UDF 2.2.7.2
constexpr int SequenceNumber = 16;
constexpr int ImplementationId = 20;      // regid "*UDF LV Info"
constexpr int LvCharacterSet = 52;        // charspec
constexpr int LogicalVolumeId = 116;      // dstring of 128
constexpr int LvInfo1 = 244;              // three dstrings of 36
constexpr int LvImplementationId = 352;   // regid
}   // namespace ImplementationUseDescriptor

namespace PartitionDescriptor {   // 3/10.5
constexpr int SequenceNumber = 16;
constexpr int Flags = 20;   // bit 0: space allocated
constexpr int Number = 22;
constexpr int Contents = 24;                              // regid "+NSR02" / "+NSR03"
constexpr int ContentsUse = 56;                           // partition header descriptor, 4/14.3
constexpr int UnallocatedSpaceBitmap = ContentsUse + 8;   // 4/14.3: short_ad
constexpr int AccessType = 184;
constexpr int StartingLocation = 188;
constexpr int Length = 192;
constexpr int ImplementationId = 196;   // regid
constexpr int Size = 512;
}   // namespace PartitionDescriptor

namespace LogicalVolumeDescriptor {   // 3/10.6, UDF 2.2.4
constexpr int SequenceNumber = 16;
constexpr int DescriptorCharacterSet = 20;   // charspec
constexpr int LogicalVolumeId = 84;          // dstring of 128
constexpr int LogicalVolumeIdLength = 128;
constexpr int LogicalBlockSize = 212;
constexpr int DomainId = 216;      // regid "*OSTA UDF Compliant"
constexpr int ContentsUse = 248;   // UDF 2.2.4.4: long_ad of the file set descriptor
constexpr int MapTableLength = 264;
constexpr int NumberOfPartitionMaps = 268;
constexpr int ImplementationId = 272;    // regid
constexpr int IntegritySequence = 432;   // extent_ad
constexpr int PartitionMaps = 440;
}   // namespace LogicalVolumeDescriptor

namespace PartitionMap {   // 3/10.7.1
constexpr int Type = 0;    // 1 or 2
constexpr int Length = 1;
// Type 1 (3/10.7.2).
constexpr int Type1VolumeSequenceNumber = 2;
constexpr int Type1PartitionNumber = 4;
constexpr int Type1Length = 6;
// Type 2 (3/10.7.3) as UDF lays it out (UDF 2.2.8 virtual, 2.2.9 sparable, 2.2.10 metadata).
constexpr int TypeIdentifier = 4;   // regid
constexpr int VolumeSequenceNumber = 36;
constexpr int PartitionNumber = 38;
constexpr int Type2Length = 64;
constexpr int SparablePacketLength = 40;   // UDF 2.2.9
constexpr int SparableTableCount = 42;
constexpr int SparableTableSize = 44;
constexpr int SparableTableLocations = 48;   // up to four
constexpr int MetadataFileLocation = 40;     // UDF 2.2.10
constexpr int MetadataMirrorLocation = 44;
constexpr int MetadataBitmapLocation = 48;
constexpr int MetadataAllocationUnit = 52;
constexpr int MetadataAlignmentUnit = 56;
constexpr int MetadataFlags = 58;   // bit 0: the mirror is a duplicate
}   // namespace PartitionMap

namespace UnallocatedSpaceDescriptor {   // 3/10.8
constexpr int SequenceNumber = 16;
constexpr int DescriptorCount = 20;
constexpr int Descriptors = 24;   // extent_ads
}   // namespace UnallocatedSpaceDescriptor

namespace IntegrityDescriptor {     // logical volume integrity descriptor, 3/10.10, UDF 2.2.6
constexpr int RecordingTime = 16;   // timestamp
constexpr int IntegrityType = 28;   // 0 open, 1 close
constexpr int NextExtent = 32;      // extent_ad
constexpr int NextUniqueId = 40;    // UDF 3.2.1: the contents use holds the next unique id
constexpr int NumberOfPartitions = 72;
constexpr int ImplementationUseLength = 76;
constexpr int FreeSpaceTable = 80;   // then the size table, then the implementation use
// The implementation use (UDF 2.2.6.4), from its start.
constexpr int IuImplementationId = 0;   // regid
constexpr int IuNumberOfFiles = 32;
constexpr int IuNumberOfDirectories = 36;
constexpr int IuMinimumReadRevision = 40;
constexpr int IuMinimumWriteRevision = 42;
constexpr int IuMaximumWriteRevision = 44;
constexpr int IuLength = 46;
}   // namespace IntegrityDescriptor

namespace FileSetDescriptor {       // 4/14.1, UDF 2.3.2
constexpr int RecordingTime = 16;   // timestamp
constexpr int InterchangeLevel = 28;
constexpr int MaximumInterchangeLevel = 30;
constexpr int CharacterSetList = 32;
constexpr int MaximumCharacterSetList = 36;
constexpr int FileSetNumber = 40;
constexpr int FileSetDescriptorNumber = 44;
constexpr int LvIdCharacterSet = 48;       // charspec
constexpr int LogicalVolumeId = 112;       // dstring of 128
constexpr int FileSetCharacterSet = 240;   // charspec
constexpr int FileSetId = 304;             // dstring of 32
constexpr int FileSetIdLength = 32;
constexpr int RootDirectoryIcb = 400;   // long_ad
constexpr int DomainId = 416;           // regid
constexpr int Size = 512;
}   // namespace FileSetDescriptor

namespace IcbTag {   // 4/14.6, at offset 16 of every entry
constexpr int Offset = 16;
constexpr int PriorDirectEntries = 0;
constexpr int StrategyType = 4;
constexpr int StrategyParameter = 6;
constexpr int MaximumEntries = 8;
constexpr int FileType = 11;
constexpr int ParentIcb = 12;   // lb_addr
constexpr int Flags = 18;       // bits 0-2: the allocation descriptor type
constexpr quint16 AdTypeMask = 7;
}   // namespace IcbTag

namespace FileEntryField {   // file entry, 4/14.9, UDF 2.3.6
constexpr int Uid = 36;
constexpr int Gid = 40;
constexpr int Permissions = 44;
constexpr int LinkCount = 48;
constexpr int InformationLength = 56;
constexpr int LogicalBlocksRecorded = 64;
constexpr int AccessTime = 72;
constexpr int ModificationTime = 84;
constexpr int AttributeTime = 96;
constexpr int Checkpoint = 108;
constexpr int ImplementationId = 128;   // regid
constexpr int UniqueId = 160;
constexpr int ExtendedAttributesLength = 168;
constexpr int AllocationDescriptorsLength = 172;
constexpr int ExtendedAttributes = 176;   // then the allocation descriptors
}   // namespace FileEntryField

namespace ExtendedFileEntryField {   // extended file entry, 4/14.17, UDF 2.3.6
constexpr int Uid = 36;
constexpr int Gid = 40;
constexpr int Permissions = 44;
constexpr int LinkCount = 48;
constexpr int InformationLength = 56;
constexpr int ObjectSize = 64;
constexpr int LogicalBlocksRecorded = 72;
constexpr int AccessTime = 80;
constexpr int ModificationTime = 92;
constexpr int CreationTime = 104;
constexpr int AttributeTime = 116;
constexpr int Checkpoint = 128;
constexpr int ImplementationId = 168;   // regid
constexpr int UniqueId = 200;
constexpr int ExtendedAttributesLength = 208;
constexpr int AllocationDescriptorsLength = 212;
constexpr int ExtendedAttributes = 216;   // then the allocation descriptors
}   // namespace ExtendedFileEntryField

namespace ExtendedAttributeHeader {   // 4/14.10.1
constexpr int ImplementationAttributesLocation = 16;
constexpr int ApplicationAttributesLocation = 20;
constexpr int Size = 24;
}   // namespace ExtendedAttributeHeader

namespace ExtendedAttribute {   // 4/14.10.2, and the file times attribute of 4/14.10.5
constexpr int Type = 0;
constexpr int Subtype = 4;
constexpr int Length = 8;
constexpr int FileTimesDataLength = 12;
constexpr int FileTimesExistence = 16;   // bit 0: the creation time is recorded
constexpr int FileTimes = 20;
constexpr int FileTimesSize = 32;   // with one time
constexpr quint32 FileTimesType = 5;
}   // namespace ExtendedAttribute

namespace FileIdentifierField {   // file identifier descriptor, 4/14.4, UDF 2.3.4
constexpr int VersionNumber = 16;
constexpr int Characteristics = 18;
constexpr int IdentifierLength = 19;
constexpr int Icb = 20;   // long_ad
constexpr int ImplementationUseLength = 36;
constexpr int ImplementationUse = 38;   // then the identifier, then padding to 4 bytes
}   // namespace FileIdentifierField

namespace AllocationExtentDescriptor {   // 4/14.5
constexpr int PreviousExtent = 16;
constexpr int DescriptorsLength = 20;
constexpr int Descriptors = 24;
}   // namespace AllocationExtentDescriptor

namespace SpaceBitmapDescriptor {   // 4/14.12
constexpr int NumberOfBits = 16;
constexpr int NumberOfBytes = 20;
constexpr int Bitmap = 24;
}   // namespace SpaceBitmapDescriptor

namespace PathComponent {   // 4/14.16.1
constexpr int Type = 0;
constexpr int IdentifierLength = 1;
constexpr int VersionNumber = 2;
constexpr int Identifier = 4;
constexpr quint8 Root = 2, Parent = 3, Current = 4, Named = 5;
}   // namespace PathComponent

namespace SparingTable {         // UDF 2.2.12
constexpr int Identifier = 16;   // regid "*UDF Sparing Table"
constexpr int ReallocationTableLength = 48;
constexpr int SequenceNumber = 52;
constexpr int MapEntries = 56;
constexpr int EntrySize = 8;   // original location, then mapped location
constexpr int EntryOriginal = 0;
constexpr int EntryMapped = 4;
constexpr quint32 Available = 0xFFFFFFFFu;   // original locations from 0xFFFFFFF0 on are not mappings
constexpr quint32 FirstUnmapped = 0xFFFFFFF0u;
}   // namespace SparingTable

namespace VirtualAllocationTable {   // UDF 2.2.11 (2.00 and later)
constexpr int HeaderLength = 0;
constexpr int ImplementationUseLength = 2;
constexpr int LogicalVolumeId = 4;   // dstring of 128
constexpr int PreviousVatIcb = 132;
constexpr int NumberOfFiles = 136;
constexpr int NumberOfDirectories = 140;
constexpr int MinimumReadRevision = 144;
constexpr int MinimumWriteRevision = 146;
constexpr int MaximumWriteRevision = 148;
constexpr int Header = 152;   // the entries follow the header
// UDF 1.50 (2.2.10 of that text): the entries, then this trailer.
constexpr int Trailer150Identifier = 0;   // regid "*UDF Virtual Alloc Tbl"
constexpr int Trailer150PreviousVatIcb = 32;
constexpr int Trailer150Size = 36;
constexpr int EntrySize = 4;
}   // namespace VirtualAllocationTable

// ---- primitives ------------------------------------------------------------------------------

void put8(QByteArray &b, int off, quint8 v);
void put16(QByteArray &b, int off, quint16 v);
void put32(QByteArray &b, int off, quint32 v);
void put64(QByteArray &b, int off, quint64 v);
quint8 get8(const QByteArray &b, int off);
quint16 get16(const QByteArray &b, int off);
quint32 get32(const QByteArray &b, int off);
quint64 get64(const QByteArray &b, int off);

// CRC-ITU-T (x^16 + x^12 + x^5 + 1, initial value 0, no reflection) as ECMA-167 7.2.6 uses.
quint16 crc16(const char *data, qsizetype len);

// ---- descriptor tag --------------------------------------------------------------------------

struct Tag {
    quint16 id = 0;
    quint16 version = 0;
    quint8 checksum = 0;
    quint16 serial = 0;
    quint16 crc = 0;
    quint16 crcLength = 0;
    quint32 location = 0;
};

// Writes the tag into the first 16 bytes of `desc`: CRC over crcLength bytes after the tag
// (the rest of the descriptor when crcLength < 0), then the checksum.
void finishTag(QByteArray &desc, quint16 id, quint16 version, quint32 location, int crcLength = -1, quint16 serial = 1);
quint8 tagChecksum(const char *tag16);

// Parses and verifies the tag at `off` of `data`: checksum, CRC (which must lie inside `data`)
// and, when expectedId >= 0, the identifier; when expectedLocation is given, the location too.
std::optional<Tag> readTag(const QByteArray &data, int off, QString &error, int expectedId = -1,
                           std::optional<quint32> expectedLocation = std::nullopt);

// ---- timestamps ------------------------------------------------------------------------------

// A timestamp of type 1 (local time) with the offset of `t` from UTC in minutes. An invalid
// QDateTime gives an all-zero timestamp.
QByteArray timestamp(const QDateTime &t);
// Times in ms since the epoch (UTC) with an explicit offset in minutes east of UTC.
QByteArray timestampMs(qint64 msUtc, int offsetMinutes);
// Reads a timestamp: the time with its recorded offset (offset unspecified -2047 = UTC).
// Invalid (all zero or out of range) gives an invalid QDateTime.
QDateTime readTimestamp(const QByteArray &b, int off);

// ---- character sets and strings --------------------------------------------------------------

// The CS0 character set specification ("OSTA Compressed Unicode"), 64 bytes.
QByteArray charspecCs0();

// OSTA compressed Unicode: compression id 8 when every unit is below 256, else 16 (big-endian
// UTF-16 units). No length byte.
QByteArray compressUnicode(const QString &s);
// Reverse of compressUnicode; false for an unknown compression id or an odd 16-bit length.
bool uncompressUnicode(const char *data, int len, QString &out);
// A dstring field of `fieldLen` bytes: compressed characters, zero padding, the used length in
// the last byte. Characters that do not fit are cut (never half a 16-bit unit). Empty: all zero.
QByteArray dstring(const QString &s, int fieldLen);
QString readDstring(const QByteArray &b, int off, int fieldLen);
// Largest prefix of s that fits a field of fieldLen bytes as a dstring (or, with lengthByte
// false, as a file identifier of at most fieldLen bytes).
QString fitToField(const QString &s, int fieldLen, bool lengthByte = true);

// ---- entity identifiers ----------------------------------------------------------------------

enum class SuffixKind { Domain, Udf, Implementation, None };
// A regid of 32 bytes. Domain suffix: revision and flags; UDF suffix: revision, OS class and
// identifier; implementation suffix: OS class and identifier.
QByteArray regid(const char *ident, SuffixKind kind, quint16 revision = 0, quint8 flags = 0);
QByteArray domainId(quint16 revision);                   // "*OSTA UDF Compliant"
QByteArray implementationId();                           // this writer
QByteArray udfId(const char *ident, quint16 revision);   // "*UDF LV Info", "*UDF Sparable Partition", ...
QString regidIdentifier(const QByteArray &b, int off);   // identifier text without padding
quint16 regidRevision(const QByteArray &b, int off);     // revision of a domain or UDF suffix

// ---- addresses and allocation descriptors ----------------------------------------------------

struct LbAddr {
    quint32 block = 0;
    quint16 partition = 0;
};
struct ExtentAd {
    quint32 length = 0;
    quint32 location = 0;
};
// A run of a file: `bytes` at partition block `block` (partition reference for long ADs).
struct Extent {
    quint32 bytes = 0;
    quint32 block = 0;
    quint16 partition = 0;
    quint8 type = 0;
};

QByteArray extentAd(quint32 length, quint32 location);
QByteArray shortAd(quint32 bytes, quint32 block, quint8 type = 0);
// Long AD; uniqueId (UDF 2.00+) goes into the implementation use bytes of directory ICB pointers.
QByteArray longAd(quint32 bytes, LbAddr addr, quint32 uniqueId = 0, quint8 type = 0);
LbAddr readLbAddr(const QByteArray &b, int off);
ExtentAd readExtentAd(const QByteArray &b, int off);
Extent readShortAd(const QByteArray &b, int off, quint16 partition);
Extent readLongAd(const QByteArray &b, int off);
// Splits `bytes` starting at `block` into extents of at most MaxExtentBytes.
QVector<Extent> splitExtent(quint64 bytes, quint32 block, quint16 partition);

// ---- volume structures -----------------------------------------------------------------------

// One sector of the volume recognition sequence: "BEA01", "NSR02", "NSR03" or "TEA01".
QByteArray volumeStructure(const char *ident);

struct VolumeInfo {
    quint16 revision = Rev102;
    QString volumeId;          // PVD volume identifier (32-byte dstring)
    QString logicalVolumeId;   // LVD, IUVD, FSD and VAT (128-byte dstring)
    QString volumeSetId;       // PVD; first 16 characters unique per UDF
    QDateTime recorded;
};

QByteArray anchor(quint32 location, ExtentAd main, ExtentAd reserve, quint16 rev);
QByteArray primaryVolume(quint32 location, quint32 seq, const VolumeInfo &v);
QByteArray lvInfo(quint32 location, quint32 seq, const VolumeInfo &v);

struct PartitionInfo {
    quint16 number = 0;
    quint32 start = 0;    // absolute sector
    quint32 length = 0;   // blocks
    quint32 access = AccessReadOnly;
    ExtentAd spaceBitmap;   // unallocated space bitmap (short AD: bytes, partition block); 0 = none
};
QByteArray partition(quint32 location, quint32 seq, const PartitionInfo &p, quint16 rev);

// Partition maps of the logical volume.
struct SparingInfo {
    quint16 packetLength = 32;
    QVector<quint32> tableLocations;
    quint32 tableSize = 0;
};
struct MetadataInfo {
    quint32 fileLocation = 0, mirrorLocation = 0, bitmapLocation = 0xFFFFFFFFu;
    quint32 allocationUnit = 32;
    quint16 alignmentUnit = 1;
    bool duplicate = true;
};
QByteArray partitionMapType1(quint16 partitionNumber);
QByteArray partitionMapVirtual(quint16 partitionNumber, quint16 rev);
QByteArray partitionMapSparable(quint16 partitionNumber, const SparingInfo &s, quint16 rev);
QByteArray partitionMapMetadata(quint16 partitionNumber, const MetadataInfo &m, quint16 rev);

QByteArray logicalVolume(quint32 location, quint32 seq, const VolumeInfo &v, LbAddr fileSet, quint32 fileSetBytes,
                         const QVector<QByteArray> &maps, ExtentAd integrity);
QByteArray unallocatedSpace(quint32 location, quint32 seq, const QVector<ExtentAd> &free, quint16 rev);
QByteArray terminating(quint32 location, quint16 rev);

struct IntegrityInfo {
    QDateTime recorded;
    quint64 nextUniqueId = 16;
    QVector<quint32> freeSpace;   // per partition map
    QVector<quint32> size;        // per partition map
    quint32 files = 0, directories = 0;
    quint16 minRead = Rev102, minWrite = Rev102, maxWrite = Rev102;
    bool closed = true;
};
QByteArray integrity(quint32 location, const IntegrityInfo &i, quint16 rev);

// ---- file structures -------------------------------------------------------------------------

QByteArray fileSet(quint32 location, const VolumeInfo &v, LbAddr root, quint16 rev);

struct FileEntryInfo {
    quint8 fileType = FtRegular;
    quint64 size = 0;   // information length
    quint64 blocksRecorded = 0;
    QByteArray created, modified, accessed;   // 12-byte timestamps (created: EA of a plain FE)
    quint64 uniqueId = 0;
    quint16 linkCount = 1;
    quint32 permissions = 0;
    quint8 adType = AdShort;
    QByteArray allocation;     // allocation descriptors, or the data itself with AdEmbedded
    bool extended = false;     // Extended File Entry (2.00+)
    bool creationEa = false;   // plain FE: record the creation time as a File Times EA
};
// One file entry of at most one block; empty when the allocation descriptors do not fit.
QByteArray fileEntry(quint32 location, const FileEntryInfo &f, quint16 rev);
// Room for allocation descriptors in a file entry of one block.
int fileEntryAdRoom(bool extended, bool creationEa);

// File identifier descriptor; the size is a multiple of 4. `location` is the block holding the
// first byte of the descriptor.
QByteArray fileIdentifier(quint32 location, const QString &name, quint8 characteristics, LbAddr icb, quint32 uniqueId,
                          quint16 rev, bool parent = false);
int fileIdentifierSize(const QString &name, bool parent = false);

// Space bitmap descriptor: bits set mark free blocks. `freeRuns` are [first, count) pairs.
QByteArray spaceBitmap(quint32 location, quint32 blocks, const QVector<QPair<quint32, quint32>> &freeRuns, quint16 rev);

// Sparing table of `entries` spare packets (all available) starting at `spareStart`.
QByteArray sparingTable(quint32 location, quint32 spareStart, int entries, quint16 packetLength, quint16 rev);

// Virtual allocation table data (without its file entry). 1.50: the entries followed by the
// "*UDF Virtual Alloc Tbl" identifier; 2.00+: a header followed by the entries.
QByteArray vatData(const QVector<quint32> &map, const VolumeInfo &v, quint32 files, quint32 dirs, quint16 rev);

// ---- parsers for readers ---------------------------------------------------------------------

struct ParsedAnchor {
    ExtentAd main, reserve;
};
std::optional<ParsedAnchor> parseAnchor(const QByteArray &sector, quint32 location, QString &error);

struct ParsedPartitionMap {
    int type = 1;   // 1, or 2 with kind
    enum Kind { Physical, Virtual, Sparable, Metadata, Unknown } kind = Physical;
    quint16 partitionNumber = 0;
    SparingInfo sparing;
    MetadataInfo metadata;
};
struct ParsedLogicalVolume {
    QString identifier;
    quint16 domainRevision = 0;
    LbAddr fileSet;
    QVector<ParsedPartitionMap> maps;
    ExtentAd integrity;
};
std::optional<ParsedLogicalVolume> parseLogicalVolume(const QByteArray &desc, QString &error);
struct ParsedPartition {
    quint16 number = 0;
    quint32 start = 0, length = 0, access = 0;
    QString contents;
};
std::optional<ParsedPartition> parsePartition(const QByteArray &desc, QString &error);
// Volume identifier of a primary volume descriptor.
std::optional<QString> parsePrimaryVolumeId(const QByteArray &desc, QString &error);

struct ParsedFileEntry {
    bool extended = false;
    quint8 fileType = 0;
    quint64 size = 0;
    quint64 uniqueId = 0;
    quint16 linkCount = 0;
    quint8 adType = 0;
    QDateTime created, modified, accessed;   // created: EFE field or File Times EA
    QVector<Extent> extents;                 // short/long ADs (partition of the entry for short)
    QByteArray embedded;                     // data with AdEmbedded
};
// Parses a (extended) file entry recorded in `partition`; ADs are checked against the block.
std::optional<ParsedFileEntry> parseFileEntry(const QByteArray &block, quint32 location, quint16 partition, QString &error);

struct ParsedFileIdentifier {
    QString name;
    quint8 characteristics = 0;
    LbAddr icb;
    quint32 uniqueId = 0;
    int size = 0;   // bytes taken in the directory stream
};
// Parses the identifier at `off` of a directory stream (tag location is not checked: a stream
// may be read without knowing the block of each descriptor).
std::optional<ParsedFileIdentifier> parseFileIdentifier(const QByteArray &stream, int off, QString &error);
// Bytes the identifier at `off` takes by its own length fields, its tag unchecked; 0 when they
// reach past the stream.
int fileIdentifierSpan(const QByteArray &stream, int off);

struct ParsedFileSet {
    LbAddr root;
    QString logicalVolumeId;
    QString fileSetId;
};
std::optional<ParsedFileSet> parseFileSet(const QByteArray &desc, quint32 location, QString &error);

struct ParsedIntegrity {
    bool closed = false;
    quint64 nextUniqueId = 0;
    quint32 files = 0, directories = 0;
    quint16 minRead = 0, minWrite = 0, maxWrite = 0;
};
std::optional<ParsedIntegrity> parseIntegrity(const QByteArray &desc, QString &error);

}   // namespace tessamond::udf
