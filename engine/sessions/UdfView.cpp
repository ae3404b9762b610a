/*
 * Reads a UDF volume from a SectorSource. open() locates an anchor, turns the volume descriptor
 * sequence into partition maps, loads each map's extra table (virtual allocation table, sparing
 * table or metadata file), and then reads the file set descriptor and the root file entry. After
 * that, every block address goes through mapBlocks, which turns a partition map index and a block
 * into an absolute sector, recursing through maps that rest on other maps. readFileEntry builds a
 * Node with data runs that list() and linkTarget() read. maps_ is shared state: it is built by
 * readVolumeSequence and completed by the load steps, and these must run before any file entry is
 * read through a virtual, sparable or metadata map.
 */
#include "engine/sessions/UdfView.h"

#include "engine/sessions/Bytes.h"
#include "engine/udf/UdfStructures.h"

#include <algorithm>

namespace tessamond::sessions {

namespace {

// These limits bound the work a damaged volume can cause: sequence sectors read, allocation extent
// hops, sectors searched for the allocation table, table size (16 MiB) and nesting of map lookups.
constexpr int kMaxVolumeSequenceSectors = 64;
constexpr int kMaxAllocationExtents = 64;
constexpr int kMaxVatSearch = 32;   // sectors searched back from the last written one
constexpr qint64 kMaxVatBytes = 16ll << 20;
constexpr int kMaxMapDepth = 3;

// Returns true when the tag bytes at off are all zero. It is also true when off lies at or past
// the end of d, because the loop then checks nothing.
bool blankTag(const QByteArray &d, int off)
{
    for (int i = off; i < off + udf::DescriptorTag::Length && i < d.size(); ++i)
        if (d.at(i) != 0)
            return false;
    return true;
}

// The tag check of engine/udf, refusing blank sectors (whose all-zero tag would pass its sums).
std::optional<udf::Tag> checkTag(const QByteArray &d, int off, Status &st, int expectedId = -1,
                                 std::optional<quint32> location = std::nullopt)
{
    // Bounds are tested here only for the blank check; an off that is out of range is left to
    // udf::readTag to refuse.
    if (off >= 0 && off + udf::DescriptorTag::Length <= d.size() && blankTag(d, off)) {
        st.set(Err::ReadFailed, QStringLiteral("No UDF descriptor (blank sector)."));
        return std::nullopt;
    }
    QString why;
    const auto tag = udf::readTag(d, off, why, expectedId, location);
    if (!tag)
        st.set(Err::ReadFailed, why);
    return tag;
}

}   // namespace

bool UdfView::hasVirtualPartition() const
{
    return std::any_of(maps_.begin(), maps_.end(), [](const PartitionMap &m) { return m.type == MapType::Virtual; });
}
bool UdfView::hasSparablePartition() const
{
    return std::any_of(maps_.begin(), maps_.end(), [](const PartitionMap &m) { return m.type == MapType::Sparable; });
}
bool UdfView::hasMetadataPartition() const
{
    return std::any_of(maps_.begin(), maps_.end(), [](const PartitionMap &m) { return m.type == MapType::Metadata; });
}

bool UdfView::open(qint64 sessionStart, qint64 lastSector, Status &st)
{
    const qint64 total = src_.sectorCount();
    // A negative or too-large lastSector stands for the last sector of the source.
    if (lastSector < 0 || lastSector >= total)
        lastSector = total - 1;

    // Anchor: at 256 of the session, at the last written sector, or 256 before it.
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    QString anchorError;
    Status sequenceError;
    bool anchored = false;
    // Candidates before the session, after lastSector or beyond 32-bit addresses are skipped.
    // Example: with sessionStart 0 and lastSector 200, sector 256 is past the end and -56 is
    // before the session, so only 200 is tried.
    for (qint64 lba : {sessionStart + udf::AnchorSector, lastSector, lastSector - udf::AnchorSector}) {
        if (lba < sessionStart || lba > lastSector || lba > 0xFFFFFFFFll)
            continue;
        Status sectorRead;
        QString e;
        std::optional<udf::ParsedAnchor> anchor;
        if (!src_.read(lba, 1, sector.data(), sectorRead))
            e = sectorRead.text;
        else if (!blankTag(sector, 0))
            anchor = udf::parseAnchor(sector, quint32(lba), e);
        if (!anchor) {
            // Only the first anchor failure's text is kept.
            if (anchorError.isEmpty())
                anchorError =
                    QStringLiteral("UDF anchor at sector %1: %2").arg(lba).arg(e.isEmpty() ? QStringLiteral("not an anchor") : e);
            continue;
        }
        Status mainError;
        // The reserve sequence is tried when the main one fails. readVolumeSequence clears the
        // maps at its start, so a half-read main sequence leaves nothing behind, and mainError
        // ends up holding the last failure.
        if (readVolumeSequence(anchor->main.location, anchor->main.length, mainError)
            || readVolumeSequence(anchor->reserve.location, anchor->reserve.length, mainError)) {
            anchored = true;
            break;
        }
        // A sequence error outranks an anchor error: when an anchor was found, the reason its
        // sequences failed is reported.
        if (sequenceError.ok())
            sequenceError = mainError;
    }
    if (!anchored) {
        if (!sequenceError.ok())
            return st.set(sequenceError.code, sequenceError.text);
        return st.set(Err::ReadFailed, !anchorError.isEmpty() ? anchorError : QStringLiteral("No UDF anchor found."));
    }

    // Each special map loads its table once here, in maps_ order, and any load failure fails
    // open().
    for (int i = 0; i < maps_.size(); ++i) {
        bool ok = true;
        if (maps_[i].type == MapType::Virtual)
            ok = loadVat(i, sessionStart, lastSector, st);
        else if (maps_[i].type == MapType::Sparable)
            ok = loadSparingTable(maps_[i], st);
        else if (maps_[i].type == MapType::Metadata)
            ok = loadMetadata(i, st);
        if (!ok)
            return false;
    }

    // File set descriptor, then the root folder.
    QString lvError;
    // The logical volume is parsed again because readVolumeSequence keeps only the raw descriptor.
    const auto lv = udf::parseLogicalVolume(lvd_, lvError);
    QByteArray fsdBlock;
    if (!lv)
        return st.set(Err::ReadFailed, lvError);
    if (!readBlock(lv->fileSet.partition, lv->fileSet.block, fsdBlock, st))
        return false;
    QString fsdError;
    const auto fsd = udf::parseFileSet(fsdBlock, lv->fileSet.block, fsdError);
    if (!fsd)
        return st.set(Err::ReadFailed, QStringLiteral("No UDF file set descriptor: %1").arg(fsdError));
    int fileType = 0;
    if (!readFileEntry(fsd->root.partition, fsd->root.block, root_, fileType, st))
        return st.set(Err::ReadFailed, QStringLiteral("Cannot read the UDF root folder: %1").arg(st.text));
    root_.name = QStringLiteral("\\");
    root_.directory = true;
    return st.set(0);
}

bool UdfView::readVolumeSequence(qint64 lba, qint64 bytesLen, Status &st)
{
    maps_.clear();
    lvd_.clear();
    label_.clear();
    // The sequence length is rounded down to whole sectors and capped at 64. Example: 32768 bytes
    // gives 16 sectors, while 1000 bytes gives 0 and is refused.
    const qint64 count = qMin<qint64>(bytesLen / kSectorSize, kMaxVolumeSequenceSectors);
    if (count <= 0) {
        return st.set(Err::ReadFailed, QStringLiteral("Empty UDF volume descriptor sequence."));
    }
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    QVector<udf::ParsedPartition> partitions;
    QString pvdLabel;
    for (qint64 i = 0; i < count; ++i) {
        if (!src_.read(lba + i, 1, sector.data(), st))
            return false;
        // Each descriptor's tag must name its own sector, lba + i, as its location.
        const auto tag = checkTag(sector, 0, st, -1, quint32(lba + i));
        if (!tag)
            return false;
        // A terminating descriptor ends the sequence before the counted length.
        if (tag->id == udf::TagTerminating)
            break;
        QString why;
        if (tag->id == udf::TagPrimaryVolume) {
            // A primary volume descriptor whose identifier cannot be read is ignored rather than
            // failing the sequence.
            if (const auto id = udf::parsePrimaryVolumeId(sector, why))
                pvdLabel = *id;
        } else if (tag->id == udf::TagPartition) {
            const auto pd = udf::parsePartition(sector, why);
            if (!pd)
                return st.set(Err::ReadFailed, why);
            partitions.append(*pd);
        } else if (tag->id == udf::TagLogicalVolume) {
            // When the sequence holds several logical volume descriptors, the last one wins.
            lvd_ = sector;
        }
    }
    if (lvd_.isEmpty() || partitions.isEmpty()) {
        return st.set(Err::ReadFailed, QStringLiteral("The UDF volume descriptor sequence lacks a logical volume or partition."));
    }
    QString lvError;
    const auto lv = udf::parseLogicalVolume(lvd_, lvError);
    if (!lv)
        return st.set(Err::ReadFailed, lvError);
    label_ = lv->identifier.trimmed();
    // The logical volume identifier is preferred; the primary volume identifier is used only when
    // it is blank.
    if (label_.isEmpty())
        label_ = pvdLabel.trimmed();
    revision_ = lv->domainRevision;
    if (lv->maps.size() > 16) {
        return st.set(Err::ReadFailed, QStringLiteral("Damaged UDF partition map table."));
    }
    for (const udf::ParsedPartitionMap &pm : lv->maps) {
        PartitionMap map;
        map.number = pm.partitionNumber;
        switch (pm.kind) {
        case udf::ParsedPartitionMap::Physical: map.type = MapType::Physical; break;
        case udf::ParsedPartitionMap::Virtual: map.type = MapType::Virtual; break;
        case udf::ParsedPartitionMap::Sparable:
            map.type = MapType::Sparable;
            map.packetLength = pm.sparing.packetLength;
            map.sparingSize = pm.sparing.tableSize;
            map.sparingLocations = pm.sparing.tableLocations;
            break;
        case udf::ParsedPartitionMap::Metadata:
            map.type = MapType::Metadata;
            map.metadataFile = pm.metadata.fileLocation;
            map.metadataMirror = pm.metadata.mirrorLocation;
            break;
        case udf::ParsedPartitionMap::Unknown:
            return st.set(Err::ReadFailed, QStringLiteral("Unsupported UDF partition map (type %1).").arg(pm.type));
        }
        // Each map needs a partition descriptor with the same number; the first such descriptor
        // supplies start and length.
        const auto pd = std::find_if(partitions.cbegin(), partitions.cend(),
                                     [&](const udf::ParsedPartition &p) { return p.number == map.number; });
        if (pd == partitions.cend()) {
            return st.set(Err::ReadFailed, QStringLiteral("UDF partition %1 has no partition descriptor.").arg(map.number));
        }
        map.start = pd->start;
        map.length = pd->length;
        if (map.start >= src_.sectorCount()) {
            return st.set(Err::ReadFailed, QStringLiteral("UDF partition %1 starts outside the medium.").arg(map.number));
        }
        maps_.append(map);
    }
    // Virtual and metadata maps rest on the physical (or sparable) map of the same partition.
    for (PartitionMap &map : maps_) {
        if (map.type != MapType::Virtual && map.type != MapType::Metadata)
            continue;
        // Every map is searched, so the last physical or sparable map with the same number becomes
        // the underlying one; if none matches, underlying stays negative.
        for (int j = 0; j < maps_.size(); ++j)
            if (maps_[j].number == map.number && (maps_[j].type == MapType::Physical || maps_[j].type == MapType::Sparable))
                map.underlying = j;
        if (map.underlying < 0) {
            return st.set(Err::ReadFailed, QStringLiteral("UDF partition map without its physical partition."));
        }
    }
    if (maps_.isEmpty()) {
        return st.set(Err::ReadFailed, QStringLiteral("The UDF volume has no partition map."));
    }
    return true;
}

bool UdfView::loadVat(int mapIndex, qint64 sessionStart, qint64 lastSector, Status &st)
{
    const int phys = maps_[mapIndex].underlying;
    const qint64 start = maps_[phys].start;
    QString lastError = QStringLiteral("no virtual allocation table at the end of the session");
    // Searches backwards from lastSector over at most 33 sectors, never below the session start or
    // the partition start. Example: with last 1000, session 0 and partition start 990, sectors
    // 1000 down to 990 are tried.
    for (qint64 lba = lastSector; lba >= qMax(sessionStart, lastSector - kMaxVatSearch) && lba >= start; --lba) {
        Node vat;
        int fileType = 0;
        Status e;
        // File entries are addressed relative to the partition, hence lba - start.
        if (!readFileEntry(phys, lba - start, vat, fileType, e)) {
            lastError = e.text;
            continue;
        }
        QByteArray data;
        // A table shorter than 4 bytes cannot hold one entry; readAll's error text is used when
        // there is one, otherwise "empty table".
        if (vat.size < 4 || !readAll(vat, kMaxVatBytes, data, e)) {
            lastError = e.text.isEmpty() ? QStringLiteral("empty table") : e.text;
            continue;
        }
        const uchar *d = bytes(data);
        int first = 0, count = 0;
        namespace Vat = udf::VirtualAllocationTable;
        // There are two layouts. A file of the 2.00 table type starts with a header whose length
        // field says where the entries begin. Otherwise the table has a trailer at its end,
        // identified by its regid, and the entries start at byte 0.
        if (fileType == udf::FtVat20) {
            const int header = le16(d + Vat::HeaderLength);
            // The header length must cover at least the fixed header and must not run past the
            // data.
            if (data.size() < Vat::Header || header < Vat::Header || header > data.size()) {
                lastError = QStringLiteral("damaged table header");
                continue;
            }
            first = header;
            // Only whole entries after the header are counted; a trailing partial entry is
            // dropped.
            count = int((data.size() - header) / Vat::EntrySize);
            const QString vatLabel =
                udf::readDstring(data, Vat::LogicalVolumeId, udf::LogicalVolumeDescriptor::LogicalVolumeIdLength).trimmed();
            if (!vatLabel.isEmpty())
                label_ = vatLabel;
        } else if (data.size() >= Vat::Trailer150Size
                   && udf::regidIdentifier(data, int(data.size()) - Vat::Trailer150Size + Vat::Trailer150Identifier)
                          == QLatin1String("*UDF Virtual Alloc Tbl")) {
            count = int((data.size() - Vat::Trailer150Size) / Vat::EntrySize);
        } else {
            lastError = QStringLiteral("sector %1 holds no virtual allocation table").arg(lba);
            continue;
        }
        QVector<quint32> table(count);
        for (int i = 0; i < count; ++i)
            table[i] = le32(d + first + Vat::EntrySize * i);
        // Entry i gives the underlying-partition block of virtual block i; mapInternal reads it
        // from the map.
        maps_[mapIndex].vat = table;
        return true;
    }
    return st.set(Err::ReadFailed, QStringLiteral("Cannot load the UDF virtual allocation table: %1").arg(lastError));
}

bool UdfView::loadSparingTable(PartitionMap &map, Status &st)
{
    // Sizes are checked before allocating: packet length 1 to 4096 blocks, table size up to 64
    // sectors, and at least one location.
    if (map.packetLength <= 0 || map.packetLength > 4096 || map.sparingSize <= 0 || map.sparingSize > 64 * kSectorSize
        || map.sparingLocations.isEmpty()) {
        return st.set(Err::ReadFailed, QStringLiteral("Damaged UDF sparable partition map."));
    }
    // Rounds up to whole sectors: a 3000-byte table reads 2 sectors.
    const int sectors = int((map.sparingSize + kSectorSize - 1) / kSectorSize);
    QByteArray table(sectors * kSectorSize, Qt::Uninitialized);
    Status lastError;
    for (quint32 loc : map.sparingLocations) {
        // Copies are tried in order. The first one that reads, has a sound tag at its own location
        // and identifies as a sparing table is used.
        if (!src_.read(loc, sectors, table.data(), lastError) || !checkTag(table, 0, lastError, -1, loc))
            continue;
        namespace S = udf::SparingTable;
        const uchar *t = bytes(table);
        if (udf::regidIdentifier(table, S::Identifier) != QLatin1String("*UDF Sparing Table")) {
            lastError.set(Err::ReadFailed, QStringLiteral("not a sparing table"));
            continue;
        }
        const int entries = le16(t + S::ReallocationTableLength);
        // The entry count must fit within the sectors that were read.
        if (S::MapEntries + qint64(entries) * S::EntrySize > table.size()) {
            lastError.set(Err::ReadFailed, QStringLiteral("sparing table longer than its space"));
            continue;
        }
        map.sparing.clear();
        for (int i = 0; i < entries; ++i) {
            const uchar *entry = t + S::MapEntries + S::EntrySize * i;
            const quint32 original = le32(entry + S::EntryOriginal);
            // Originals at or above FirstUnmapped are skipped, so only real remappings are kept,
            // keyed by the start of the original packet.
            if (original < S::FirstUnmapped)
                map.sparing.insert(original, le32(entry + S::EntryMapped));
        }
        return true;
    }
    return st.set(Err::ReadFailed, QStringLiteral("Cannot read the UDF sparing table: %1").arg(lastError.text));
}

bool UdfView::loadMetadata(int mapIndex, Status &st)
{
    PartitionMap &map = maps_[mapIndex];
    Status mainError;
    // The main metadata file is tried first, then the mirror.
    for (qint64 loc : {map.metadataFile, map.metadataMirror}) {
        Node file;
        int fileType = 0;
        if (!readFileEntry(map.underlying, loc, file, fileType, mainError))
            continue;
        // Embedded data has no runs to map blocks through, so such a file is refused.
        if (file.embedded) {
            mainError.set(Err::ReadFailed, QStringLiteral("embedded metadata file"));
            continue;
        }
        // Every run must lie in the underlying partition; this keeps a metadata lookup from
        // landing in the metadata map itself.
        const bool inPartition = std::all_of(file.runs.cbegin(), file.runs.cend(),
                                             [&](const DataRun &r) { return r.partition == map.underlying; });
        if (!inPartition) {
            mainError.set(Err::ReadFailed, QStringLiteral("metadata file outside its partition"));
            continue;
        }
        maps_[mapIndex].metadata = file;
        return true;
    }
    return st.set(Err::ReadFailed, QStringLiteral("Cannot read the UDF metadata file: %1").arg(mainError.text));
}

bool UdfView::mapBlocks(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, Status &st)
{
    return mapInternal(partition, block, count, lba, contiguous, 0, st);
}

bool UdfView::mapInternal(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, int depth, Status &st)
{
    // The depth limit stops chains of maps that refer to each other; it gives the same message as
    // an unknown index.
    if (partition < 0 || partition >= maps_.size() || depth > kMaxMapDepth) {
        return st.set(Err::ReadFailed, QStringLiteral("Reference to unknown UDF partition %1.").arg(partition));
    }
    if (block < 0) {
        return st.set(Err::ReadFailed, QStringLiteral("Negative UDF block address."));
    }
    const PartitionMap &m = maps_[partition];
    switch (m.type) {
    case MapType::Physical:
        lba = m.start + block;
        contiguous = count;
        return true;
    case MapType::Sparable: {
        // Sparing works per packet: the start of the block's packet is looked up, and a remapped
        // packet is read at its mapped address plus the offset. Contiguity ends at the packet's
        // end. Example: with packet length 32 and block 70, the offset is 6 and the packet starts
        // at 64; if 64 maps to 5000, lba is 5006 with at most 26 blocks contiguous.
        const qint64 inPacket = block % m.packetLength;
        const auto it = m.sparing.constFind(quint32(block - inPacket));
        lba = it == m.sparing.constEnd() ? m.start + block : qint64(*it) + inPacket;
        contiguous = qMin(count, m.packetLength - inPacket);
        return true;
    }
    case MapType::Virtual: {
        // 0xFFFFFFFF marks an unused entry. Only one block is mapped, because its neighbours may
        // lie anywhere.
        if (block >= m.vat.size() || m.vat[block] == 0xFFFFFFFFu) {
            return st.set(Err::ReadFailed, QStringLiteral("Virtual block %1 is not in the allocation table.").arg(block));
        }
        qint64 n = 0;
        if (!mapInternal(m.underlying, m.vat[block], 1, lba, n, depth + 1, st))
            return false;
        contiguous = 1;
        return true;
    }
    case MapType::Metadata: {
        // The block becomes a byte offset into the metadata file, and each run's length is
        // subtracted until the run holding it is found. Example: runs of 10 and 20 blocks with
        // block 12 land 2 blocks into the second run, with at most 18 blocks contiguous.
        qint64 offset = block * kSectorSize;
        for (const DataRun &r : m.metadata.runs) {
            if (offset < r.bytes) {
                const qint64 runBlocks = r.bytes / kSectorSize;
                const qint64 at = offset / kSectorSize;
                // An offset in a run's final partial block, or in a sparse run, stops the search
                // and fails.
                if (at >= runBlocks || r.sparse)
                    break;
                qint64 n = 0;
                if (!mapInternal(r.partition, r.block + at, qMin(count, runBlocks - at), lba, n, depth + 1, st))
                    return false;
                contiguous = n;
                return true;
            }
            offset -= r.bytes;
        }
        return st.set(Err::ReadFailed, QStringLiteral("Metadata block %1 lies outside the metadata file.").arg(block));
    }
    }
    return false;
}

bool UdfView::readBlock(int partition, qint64 block, QByteArray &out, Status &st)
{
    qint64 lba = 0, n = 0;
    if (!mapBlocks(partition, block, 1, lba, n, st))
        return false;
    out.resize(kSectorSize);
    return src_.read(lba, 1, out.data(), st);
}

bool UdfView::readFileEntry(int partition, qint64 block, Node &node, int &fileType, Status &st)
{
    QByteArray fe;
    // Blocks beyond 32 bits are refused, because the tag location check takes a 32-bit address.
    if (block > 0xFFFFFFFFll || !readBlock(partition, block, fe, st))
        return false;
    if (blankTag(fe, 0)) {
        return st.set(Err::ReadFailed, QStringLiteral("No file entry at block %1 (blank sector).").arg(block));
    }
    QString why;
    const auto entry = udf::parseFileEntry(fe, quint32(block), quint16(partition), why);
    if (!entry)
        return st.set(Err::ReadFailed, why);
    fileType = entry->fileType;
    node = Node();
    node.size = qint64(entry->size);
    node.modified = entry->modified;
    node.directory = fileType == udf::FtDirectory;
    node.symlink = fileType == udf::FtSymlink;
    // The id puts the partition above bit 40 and the block in the low 40 bits, so each entry has
    // its own id; walkTree relies on this to find loops.
    node.id = (quint64(partition) << 40) | quint64(block);
    // Catches an entry size too large for qint64, which turns negative on conversion.
    if (node.size < 0) {
        return st.set(Err::ReadFailed, QStringLiteral("Damaged file entry at block %1.").arg(block));
    }
    if (entry->adType == udf::AdEmbedded) {
        node.embedded = true;
        node.inlineData = entry->embedded;
        if (node.size > node.inlineData.size()) {
            return st.set(Err::ReadFailed, QStringLiteral("Embedded data at block %1 is shorter than its size.").arg(block));
        }
        return true;
    }
    qint64 covered = 0;
    return addExtents(node, entry->extents, entry->adType, covered, 0, st);
}

// Adds a file entry's allocation descriptors as runs, following "next extent" descriptors into
// allocation extent descriptors.
bool UdfView::addExtents(Node &node, const QVector<udf::Extent> &extents, int adType, qint64 &covered, int hops, Status &st)
{
    for (const udf::Extent &e : extents) {
        // Type 3 continues the list in an allocation extent descriptor. The return below follows
        // that continuation, so descriptors after it in the current list are not read.
        if (e.type == 3) {
            if (hops >= kMaxAllocationExtents) {
                return st.set(Err::ReadFailed, QStringLiteral("Too many allocation extents for one file entry."));
            }
            QByteArray aed;
            if (!readBlock(e.partition, e.block, aed, st))
                return false;
            namespace Aed = udf::AllocationExtentDescriptor;
            const auto tag = checkTag(aed, 0, st, udf::TagAllocationExtent);
            const int length = tag ? int(le32(bytes(aed) + Aed::DescriptorsLength)) : -1;
            // The descriptors must fit in the sector after the fixed header.
            if (!tag || length < 0 || length > kSectorSize - Aed::Descriptors) {
                return st.set(Err::ReadFailed, QStringLiteral("Damaged allocation extent at block %1.").arg(e.block));
            }
            QVector<udf::Extent> more;
            // Each step is the size of a short or long descriptor, matching the type the file
            // entry uses.
            const int step = adType == udf::AdShort ? udf::ShortAdField::Size : udf::LongAdField::Size;
            for (int off = Aed::Descriptors; off + step <= Aed::Descriptors + length; off += step) {
                const udf::Extent m = adType == udf::AdShort ? udf::readShortAd(aed, off, e.partition)
                                                             : udf::readLongAd(aed, off);
                // A zero-length descriptor ends the list.
                if (m.bytes == 0)
                    break;
                more.append(m);
            }
            return addExtents(node, more, adType, covered, hops + 1, st);
        }
        if (node.runs.size() >= kMaxRuns) {
            return st.set(Err::ReadFailed, QStringLiteral("A file entry has too many extents."));
        }
        // Runs are trimmed to the file size. Example: with size 5000 and two 4096-byte extents,
        // the runs are 4096 and 904 bytes; any later extent gets take 0 and is skipped.
        const qint64 take = qMin<qint64>(e.bytes, node.size - covered);
        if (take <= 0)
            continue;
        // A nonzero extent type is recorded as a sparse run.
        node.runs.append(DataRun{e.partition, e.block, take, e.type != 0});
        covered += take;
    }
    return true;
}

bool UdfView::list(const Node &dir, QVector<Node> &out, Status &st)
{
    out.clear();
    QByteArray data;
    if (!readAll(dir, kMaxDirectoryBytes, data, st))
        return st.set(Err::ReadFailed, QStringLiteral("Cannot read folder \"%1\": %2").arg(dir.name, st.text));
    auto leaveOut = [&](int at, const QString &why) {
        warn(QStringLiteral("Folder \"%1\": the entry at byte %2 is left out: %3").arg(dir.name).arg(at).arg(why));
    };
    int pos = 0;
    constexpr int fidFixed = udf::FileIdentifierField::ImplementationUse;   // the fixed part
    // The loop runs while another fixed identifier part fits in the data.
    while (pos + fidFixed <= data.size()) {
        if (blankTag(data, pos))
            break;   // zero padding after the last identifier
        QString fidError;
        const auto fid = udf::parseFileIdentifier(data, pos, fidError);
        if (!fid || fid->size <= 0) {
            leaveOut(pos, QStringLiteral("damaged file identifier: %1").arg(fidError));
            // A descriptor whose tag is sound still tells its own length; otherwise go on at the
            // next sound identifier (they start on 4-byte boundaries).
            QString ignored;
            const int span = udf::fileIdentifierSpan(data, pos);
            int next = pos + 4;
            // When the tag is sound, its span skips the whole damaged descriptor. Otherwise the
            // search moves in 4-byte steps to the next place whose tag reads as a file identifier,
            // or to the end of the data.
            if (span > 0 && udf::readTag(data, pos, ignored, udf::TagFileIdentifier))
                next = pos + span;
            else
                while (next + fidFixed <= data.size() && !udf::readTag(data, next, ignored, udf::TagFileIdentifier))
                    next += 4;
            pos = next;
            continue;
        }
        const int at = pos;
        pos += fid->size;
        // Deleted entries and the parent link are skipped without a warning.
        if (fid->characteristics & (udf::FidDeleted | udf::FidParent))
            continue;
        const QString &name = fid->name;
        if (!isUsableName(name)) {
            leaveOut(at, QStringLiteral("its name \"%1\" cannot be used in a path.").arg(name));
            continue;
        }
        Node child;
        int fileType = 0;
        Status entryError;
        // A child whose file entry cannot be read is left out with a warning, and the listing
        // still succeeds.
        if (!readFileEntry(fid->icb.partition, fid->icb.block, child, fileType, entryError)) {
            leaveOut(at, QStringLiteral("the entry of \"%1\" cannot be read: %2").arg(name, entryError.text));
            continue;
        }
        child.name = name;
        child.hidden = fid->characteristics & udf::FidHidden;
        // Hidden and folder flags come from the identifier's characteristics and override the file
        // entry's type.
        child.directory = fid->characteristics & udf::FidDirectory;
        out.append(child);
    }
    return true;
}

bool UdfView::linkTarget(const Node &node, QString &target, Status &st)
{
    target.clear();
    QByteArray data;
    // Link data is read up to one sector.
    if (!readAll(node, kSectorSize, data, st))
        return false;
    const uchar *p = bytes(data);
    for (int pos = 0; pos < data.size();) {
        // Component type, identifier length, version, identifier.
        if (pos + 4 > data.size() || pos + 4 + p[pos + 1] > data.size()) {
            return st.set(Err::ReadFailed, QStringLiteral("Damaged link \"%1\".").arg(node.name));
        }
        const int type = p[pos], length = p[pos + 1];
        QString part;
        switch (type) {
        case 1:   // the root of the volume this link lives in
        case 2:   // the root of the file system
            // A root component resets the target to "/", discarding the parts before it.
            target = QStringLiteral("/");
            break;
        case 3: part = QStringLiteral(".."); break;
        case 4: part = QStringLiteral("."); break;
        case 5:
            if (!udf::uncompressUnicode(data.constData() + pos + 4, length, part) || part.isEmpty()) {
                return st.set(Err::ReadFailed, QStringLiteral("Damaged link \"%1\".").arg(node.name));
            }
            break;
        default: return st.set(Err::ReadFailed, QStringLiteral("Damaged link \"%1\".").arg(node.name));
        }
        if (!part.isEmpty()) {
            // A separator is added unless the target is empty or already ends in "/". Example:
            // root, "a", "b" gives "/a/b", and parent, "x" gives "../x".
            if (!target.isEmpty() && !target.endsWith(QLatin1Char('/')))
                target += QLatin1Char('/');
            target += part;
        }
        pos += 4 + length;
    }
    return true;
}

}   // namespace tessamond::sessions
