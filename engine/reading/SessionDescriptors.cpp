/*
 * Collects a session's recognition sectors, and writes or checks the location of UDF anchor
 * pointers. recognitionArea pulls sectors one at a time through the caller's SectorRead. It takes
 * an ISO 9660 descriptor set up to its terminator, then a UDF recognition sequence closed by
 * TEA01. movedAnchor and isAnchorAt use the same tag checksum, so an anchor moved to an address
 * passes isAnchorAt for that address as long as its tag identifier is the anchor's.
 */
#include "engine/reading/SessionDescriptors.h"

#include "engine/image/Ecma119.h"

namespace tessamond::reading {

namespace {

constexpr int kSectorSize = 2048;
constexpr int kMostSectors = 32;    // the descriptors never reach the anchor's area
constexpr quint16 kAnchorTag = 2;   // ECMA-167 3/10.2
constexpr int kTagLocation = 12;    // ECMA-167 3/7.2.8, four bytes
constexpr int kTagChecksum = 4;     // ECMA-167 3/7.2.3, over the tag's 16 bytes but itself

// The sum is kept in a quint8 and wraps, so bytes totalling 300 give 44.
quint8 tagChecksum(const QByteArray &sector)
{
    quint8 sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != kTagChecksum)
            sum = quint8(sum + quint8(sector[i]));
    return sum;
}

// Each byte goes through quint8 before widening so a negative char cannot spread sign bits; bytes
// 01 02 00 00 give 513.
quint32 le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

}   // namespace

int recognitionArea(const SectorRead &read, qint64 sessionStart, QByteArray &area, bool &udf, int &isoSectors, Status &st)
{
    using namespace iso9660;
    area.clear();
    udf = false;
    isoSectors = 0;
    bool isoEnded = false, recognition = false;
    for (int i = 0; i < kMostSectors; ++i) {
        QByteArray sector(kSectorSize, 0);
        // On a failed read, st already holds the read's own code and text, so the function just
        // returns 0.
        if (!read(sessionStart + DescriptorsStart + i, sector.data(), st))
            return 0;
        const QByteArray id = sector.mid(VolumeDescriptor::StandardId, VolumeDescriptor::StandardIdLength);
        // ISO descriptors count only before any UDF sector and before the terminator; a primary at
        // 0 and the terminator at 1 give isoSectors 2.
        if (id == VolumeDescriptor::StandardIdentifier && !recognition && !isoEnded) {
            area += sector;
            isoEnded = quint8(sector[VolumeDescriptor::Type]) == VolumeDescriptor::Terminator;
            if (isoEnded)
                isoSectors = i + 1;
            continue;
        }
        if (id == "BEA01" || id == "NSR02" || id == "NSR03" || id == "BOOT2" || id == "CDW02") {
            recognition = true;
            udf = udf || id.startsWith("NSR");
            area += sector;
            continue;
        }
        // With ISO sectors at 0 and 1, BEA01 at 2, NSR03 at 3 and TEA01 at 4, TEA01 is included
        // and the count is 5.
        if (id == "TEA01" && recognition) {
            area += sector;
            return i + 1;
        }
        // The sector after a finished ISO set is not a UDF one, so it stays out and the count
        // equals isoSectors.
        if (isoEnded && !recognition)
            return i;
        // Reached for a sector that fits no case, such as an ISO descriptor after the UDF sequence
        // began; running through all 32 sectors without an end also ends in the error below.
        break;
    }
    st.set(Err::IncompatibleSession,
           QStringLiteral("no complete volume descriptors at sector %1").arg(sessionStart + DescriptorsStart));
    return 0;
}

QByteArray movedAnchor(QByteArray anchor, quint32 lba)
{
    for (int i = 0; i < 4; ++i)
        anchor[kTagLocation + i] = char((lba >> (8 * i)) & 0xFF);
    // The location bytes lie inside the 16 summed bytes, so the checksum has to be recomputed
    // after they are written.
    anchor[kTagChecksum] = char(tagChecksum(anchor));
    return anchor;
}

bool isAnchorAt(const QByteArray &sector, quint32 lba)
{
    if (sector.size() < kSectorSize)
        return false;
    const quint16 tag = quint16(quint8(sector[0]) | quint8(sector[1]) << 8);
    return tag == kAnchorTag && quint8(sector[kTagChecksum]) == tagChecksum(sector) && le32(sector, kTagLocation) == lba;
}

}   // namespace tessamond::reading
