// El Torito 1.0 (the bootable CD-ROM format) on-disc structures: the boot record
// volume descriptor and the entries of the boot catalogue, with their byte offsets. Offsets count
// from 0; multi-byte fields are little-endian (ECMA-119 7.2.1, 7.3.1). Header only: the ISO writer
// and the session readers share it.
#pragma once

#include <QtGlobal>

namespace tessamond::eltorito {

// Boot record volume descriptor (section 2.0): an ECMA-119 boot record (8.2) whose boot system
// identifier names El Torito.
namespace BootRecord {
constexpr int BootSystemId = 7;   // the identifier below, padded with zeros
constexpr char BootSystemIdentifier[] = "EL TORITO SPECIFICATION";
constexpr int BootSystemIdLength = 23;
constexpr int CatalogPointer = 0x47;   // absolute sector of the boot catalogue, 7.3.1
}   // namespace BootRecord

constexpr int EntryLength = 32;   // every catalogue entry

// Validation entry (section 2.1): the first entry of the catalogue.
namespace ValidationEntry {
constexpr int HeaderId = 0x00;     // 1
constexpr int PlatformId = 0x01;   // 0 80x86, 1 PowerPC, 2 Mac
constexpr int IdString = 0x04;     // manufacturer or developer, 24 bytes
constexpr int IdStringLength = 24;
constexpr int Checksum = 0x1C;   // the 16-bit words of the entry sum to 0
constexpr int Key55 = 0x1E;
constexpr int KeyAA = 0x1F;
constexpr quint8 HeaderIdValue = 1;
constexpr quint8 Key55Value = 0x55, KeyAAValue = 0xAA;
}   // namespace ValidationEntry

// Initial/default entry (section 2.2), after the validation entry; a section entry (2.4) starts
// with the same fields.
namespace DefaultEntry {
constexpr int Offset = EntryLength;   // of the entry in the catalogue
constexpr int BootIndicator = 0x00;   // 0x88 bootable, 0x00 not bootable
constexpr int MediaType = 0x01;       // 0 no emulation, 1-3 floppies, 4 hard disk
constexpr int LoadSegment = 0x02;     // 0: the traditional 0x7C0
constexpr int SystemType = 0x04;      // partition type of a hard-disk image
constexpr int SectorCount = 0x06;     // virtual 512-byte sectors loaded at boot
constexpr int LoadRba = 0x08;         // sector of the image
constexpr quint8 Bootable = 0x88, NotBootable = 0x00;
}   // namespace DefaultEntry

// Section header entry (section 2.3): the head of further boot entries.
namespace SectionHeader {
constexpr int HeaderIndicator = 0x00;   // 0x90 more headers follow, 0x91 final header
constexpr int PlatformId = 0x01;
constexpr int SectionEntries = 0x02;
constexpr int IdString = 0x04;   // 28 bytes
constexpr quint8 More = 0x90, Final = 0x91;
}   // namespace SectionHeader

// Section entry (section 2.4): a default entry followed by its selection criteria.
namespace SectionEntry {
constexpr int SelectionCriteriaType = 0x0C;
constexpr int SelectionCriteria = 0x0D;   // 19 bytes
}   // namespace SectionEntry

}   // namespace tessamond::eltorito
