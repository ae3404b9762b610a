/*
 * Checks a boot image against the chosen El Torito settings and later builds the boot catalogue
 * and boot record fields for it. load() must run first: it stores the settings, the image's
 * absolute path, size and identity, and, for hard-disk emulation, the partition type. catalog()
 * reads that stored state, while bootRecord() needs none of it. Every failure in load() sets err
 * and returns false.
 */
#include "engine/image/ElTorito.h"

#include "engine/image/Ecma119.h"
#include "engine/image/ElToritoFormat.h"
#include "engine/image/SourceFiles.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace tessamond::image {

namespace {
// The master boot record a hard-disk emulation image starts with.
constexpr int kMbrSize = 512;
// Entry i's type byte lies at 446 + 16 * i + 4, so entry 2's is at byte 482.
constexpr int kMbrPartitionTable = 446;   // four entries of 16 bytes
constexpr int kMbrEntrySize = 16;
constexpr int kMbrEntryType = 4;     // the partition type; 0: unused
constexpr int kMbrSignature = 510;   // 0x55 0xAA
}   // namespace

// The sizes are whole 512-byte sectors: 2400, 2880 and 5760 of them.
qint64 ElTorito::floppyBytes(int emulation)
{
    switch (emulation) {
    case beFloppy12: return 1228800;
    case beFloppy144: return 1474560;
    case beFloppy288: return 2949120;
    default: return 0;
    }
}

bool ElTorito::load(const TBootInfo &info, const QString &imagePath, Status &err)
{
    info_ = info;
    auto fail = [&](int code, const QString &text) {
        err = {code, text};
        return false;
    };
    if (info.PlatformID < bp80x86 || info.PlatformID > bpMac)
        return fail(Err::BootSettings, QStringLiteral("Unknown boot platform %1.").arg(info.PlatformID));
    if (info.Emulation < beNoEmulation || info.Emulation > beHardDisk)
        return fail(Err::BootSettings, QStringLiteral("Unknown boot emulation %1.").arg(info.Emulation));
    // The load segment and sector count are later cast to quint16 for the catalogue, so these
    // bounds keep them from being truncated.
    if (info.LoadSegment < 0 || info.LoadSegment > 0xFFFF)
        return fail(Err::BootSettings, QStringLiteral("The load segment %1 is out of range (0 to 65535).").arg(info.LoadSegment));
    if (info.SectorCount < 1 || info.SectorCount > 0xFFFF)
        return fail(Err::BootSettings,
                    QStringLiteral("The boot sector count %1 is out of range (1 to 65535).").arg(info.SectorCount));
    if (imagePath.isEmpty())
        return fail(Err::BootImageMissing, QStringLiteral("No boot image is set for the bootable disc."));
    QFile f(imagePath);
    const QFileInfo fi(imagePath);
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly))
        return fail(Err::BootImageMissing, QStringLiteral("The boot image \"%1\" cannot be read.").arg(imagePath));
    // The absolute, locally encoded path is kept so that the stream can open the same file
    // regardless of the working directory.
    path_ = QFile::encodeName(fi.absoluteFilePath());
    // The image as it is read here (its partition type goes into the catalogue) is the one the
    // stream must find.
    struct stat st {};
    // The size and identity come from the descriptor already open rather than from a fresh lookup
    // by path, so they describe the very file whose master boot record is read below.
    if (::fstat(f.handle(), &st) != 0)
        return fail(Err::BootImageMissing, QStringLiteral("The boot image \"%1\" cannot be read.").arg(imagePath));
    identity_ = identityOf(st);
    size_ = identity_.size;
    if (size_ <= 0)
        return fail(Err::BootImageSize, QStringLiteral("The boot image \"%1\" is empty.").arg(imagePath));
    // floppyBytes() gives 0 for no emulation and hard disk, so this size check applies only to the
    // three floppy emulations.
    if (const qint64 floppy = floppyBytes(info.Emulation); floppy && size_ != floppy)
        return fail(Err::BootImageSize,
                    QStringLiteral("The boot image \"%1\" has %2 bytes; the chosen floppy emulation needs exactly %3 bytes.")
                        .arg(imagePath)
                        .arg(size_)
                        .arg(floppy));
    if (info.Emulation == beHardDisk) {
        const QByteArray mbr = f.read(kMbrSize);
        if (mbr.size() < kMbrSize || quint8(mbr[kMbrSignature]) != 0x55 || quint8(mbr[kMbrSignature + 1]) != 0xAA)
            return fail(Err::BootImageSize,
                        QStringLiteral("The boot image \"%1\" has no master boot record, which hard disk emulation needs.")
                            .arg(imagePath));
        // Counts the non-zero type bytes. With exactly one, systemType_ ends up holding that
        // partition's type.
        int used = 0;
        for (int i = 0; i < 4; ++i) {
            const quint8 type = quint8(mbr[kMbrPartitionTable + kMbrEntrySize * i + kMbrEntryType]);
            if (type) {
                ++used;
                systemType_ = type;
            }
        }
        if (used != 1)
            return fail(Err::BootImageSize,
                        QStringLiteral("The boot image \"%1\" has %2 partitions; hard disk emulation needs exactly one.")
                            .arg(imagePath)
                            .arg(used));
    }
    return true;
}

void ElTorito::bootRecord(quint8 *descriptor, quint32 catalogLba)
{
    using namespace eltorito;
    memcpy(descriptor + BootRecord::BootSystemId, BootRecord::BootSystemIdentifier, BootRecord::BootSystemIdLength);
    iso9660::put731(descriptor + BootRecord::CatalogPointer, catalogLba);
}

QByteArray ElTorito::catalog(quint32 imageLba) const
{
    using namespace eltorito;
    // The sector starts as zeros, so only the validation entry and the default entry below are
    // filled in. A developer ID shorter than 24 bytes leaves zero padding.
    QByteArray s(int(SectorSize), '\0');
    auto *b = reinterpret_cast<quint8 *>(s.data());
    b[ValidationEntry::HeaderId] = ValidationEntry::HeaderIdValue;
    b[ValidationEntry::PlatformId] = quint8(info_.PlatformID);
    const QByteArray id = info_.DeveloperID.toLatin1().left(ValidationEntry::IdStringLength);
    memcpy(b + ValidationEntry::IdString, id.constData(), size_t(id.size()));
    b[ValidationEntry::Key55] = ValidationEntry::Key55Value;
    b[ValidationEntry::KeyAA] = ValidationEntry::KeyAAValue;
    // Sums the validation entry's 16 little-endian words while the checksum field is still zero,
    // then stores the negation. For a sum of 0x1234 it stores 0xEDCC, and the words then add up to
    // 0x10000, which wraps to 0.
    quint16 sum = 0;
    for (int i = 0; i < EntryLength; i += 2)
        sum = quint16(sum + iso9660::get721(b + i));
    iso9660::put721(b + ValidationEntry::Checksum, quint16(-sum));
    quint8 *e = b + DefaultEntry::Offset;
    e[DefaultEntry::BootIndicator] = info_.BootIndicator ? DefaultEntry::Bootable : DefaultEntry::NotBootable;
    e[DefaultEntry::MediaType] = quint8(info_.Emulation);
    iso9660::put721(e + DefaultEntry::LoadSegment, quint16(info_.LoadSegment));
    // The partition type found by load() is written only for hard-disk emulation; every other
    // media type gets 0.
    e[DefaultEntry::SystemType] = info_.Emulation == beHardDisk ? systemType_ : 0;
    iso9660::put721(e + DefaultEntry::SectorCount, quint16(info_.SectorCount));
    iso9660::put731(e + DefaultEntry::LoadRba, imageLba);
    return s;
}

}   // namespace tessamond::image
