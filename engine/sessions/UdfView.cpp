#include "engine/sessions/UdfView.h"

#include "engine/sessions/Bytes.h"
#include "engine/udf/UdfStructures.h"

#include <algorithm>

namespace tessamond::sessions {

namespace {

constexpr int kMaxVolumeSequenceSectors = 64;
constexpr int kMaxAllocationExtents = 64;
constexpr int kMaxVatSearch = 32;          // sectors searched back from the last written one
constexpr qint64 kMaxVatBytes = 16ll << 20;
constexpr int kMaxMapDepth = 3;

bool blankTag(const QByteArray &d, int off)
{
    for (int i = off; i < off + udf::DescriptorTag::Length && i < d.size(); ++i)
        if (d.at(i) != 0)
            return false;
    return true;
}

// The tag check of engine/udf, refusing blank sectors (whose all-zero tag would pass its sums).
std::optional<udf::Tag> checkTag(const QByteArray &d, int off, QString &error, int expectedId = -1,
                                std::optional<quint32> location = std::nullopt)
{
    if (off >= 0 && off + udf::DescriptorTag::Length <= d.size() && blankTag(d, off)) {
        error = QStringLiteral("No UDF descriptor (blank sector).");
        return std::nullopt;
    }
    return udf::readTag(d, off, error, expectedId, location);
}

}  // namespace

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

bool UdfView::open(qint64 sessionStart, qint64 lastSector, QString &error)
{
    const qint64 total = src_.sectorCount();
    if (lastSector < 0 || lastSector >= total)
        lastSector = total - 1;

    // Anchor: at 256 of the session, at the last written sector, or 256 before it.
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    QString anchorError, sequenceError;
    bool anchored = false;
    for (qint64 lba : {sessionStart + udf::AnchorSector, lastSector, lastSector - udf::AnchorSector}) {
        if (lba < sessionStart || lba > lastSector || lba > 0xFFFFFFFFll)
            continue;
        QString e;
        std::optional<udf::ParsedAnchor> anchor;
        if (src_.read(lba, 1, sector.data(), e) && !blankTag(sector, 0))
            anchor = udf::parseAnchor(sector, quint32(lba), e);
        if (!anchor) {
            if (anchorError.isEmpty())
                anchorError = QStringLiteral("UDF anchor at sector %1: %2").arg(lba).arg(e.isEmpty() ? QStringLiteral("not an anchor") : e);
            continue;
        }
        QString mainError;
        if (readVolumeSequence(anchor->main.location, anchor->main.length, mainError)
            || readVolumeSequence(anchor->reserve.location, anchor->reserve.length, mainError)) {
            anchored = true;
            break;
        }
        if (sequenceError.isEmpty())
            sequenceError = mainError;
    }
    if (!anchored) {
        error = !sequenceError.isEmpty() ? sequenceError
                : !anchorError.isEmpty() ? anchorError
                                         : QStringLiteral("No UDF anchor found.");
        return false;
    }

    for (int i = 0; i < maps_.size(); ++i) {
        bool ok = true;
        if (maps_[i].type == MapType::Virtual)
            ok = loadVat(i, sessionStart, lastSector, error);
        else if (maps_[i].type == MapType::Sparable)
            ok = loadSparingTable(maps_[i], error);
        else if (maps_[i].type == MapType::Metadata)
            ok = loadMetadata(i, error);
        if (!ok)
            return false;
    }

    // File set descriptor, then the root folder.
    QString lvError;
    const auto lv = udf::parseLogicalVolume(lvd_, lvError);
    QByteArray fsdBlock;
    if (!lv || !readBlock(lv->fileSet.partition, lv->fileSet.block, fsdBlock, error))
        return false;
    const auto fsd = udf::parseFileSet(fsdBlock, lv->fileSet.block, error);
    if (!fsd) {
        error = QStringLiteral("No UDF file set descriptor: %1").arg(error);
        return false;
    }
    int fileType = 0;
    if (!readFileEntry(fsd->root.partition, fsd->root.block, root_, fileType, error)) {
        error = QStringLiteral("Cannot read the UDF root folder: %1").arg(error);
        return false;
    }
    root_.name = QStringLiteral("\\");
    root_.directory = true;
    return true;
}

bool UdfView::readVolumeSequence(qint64 lba, qint64 bytesLen, QString &error)
{
    maps_.clear();
    lvd_.clear();
    label_.clear();
    const qint64 count = qMin<qint64>(bytesLen / kSectorSize, kMaxVolumeSequenceSectors);
    if (count <= 0) {
        error = QStringLiteral("Empty UDF volume descriptor sequence.");
        return false;
    }
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    QVector<udf::ParsedPartition> partitions;
    QString pvdLabel;
    for (qint64 i = 0; i < count; ++i) {
        if (!src_.read(lba + i, 1, sector.data(), error))
            return false;
        const auto tag = checkTag(sector, 0, error, -1, quint32(lba + i));
        if (!tag)
            return false;
        if (tag->id == udf::TagTerminating)
            break;
        if (tag->id == udf::TagPrimaryVolume) {
            if (const auto id = udf::parsePrimaryVolumeId(sector, error))
                pvdLabel = *id;
        } else if (tag->id == udf::TagPartition) {
            const auto pd = udf::parsePartition(sector, error);
            if (!pd)
                return false;
            partitions.append(*pd);
        } else if (tag->id == udf::TagLogicalVolume) {
            lvd_ = sector;
        }
    }
    if (lvd_.isEmpty() || partitions.isEmpty()) {
        error = QStringLiteral("The UDF volume descriptor sequence lacks a logical volume or partition.");
        return false;
    }
    const auto lv = udf::parseLogicalVolume(lvd_, error);
    if (!lv)
        return false;
    label_ = lv->identifier.trimmed();
    if (label_.isEmpty())
        label_ = pvdLabel.trimmed();
    revision_ = lv->domainRevision;
    if (lv->maps.size() > 16) {
        error = QStringLiteral("Damaged UDF partition map table.");
        return false;
    }
    for (const udf::ParsedPartitionMap &pm : lv->maps) {
        PartitionMap map;
        map.number = pm.partitionNumber;
        switch (pm.kind) {
        case udf::ParsedPartitionMap::Physical:
            map.type = MapType::Physical;
            break;
        case udf::ParsedPartitionMap::Virtual:
            map.type = MapType::Virtual;
            break;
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
            error = QStringLiteral("Unsupported UDF partition map (type %1).").arg(pm.type);
            return false;
        }
        const auto pd = std::find_if(partitions.cbegin(), partitions.cend(),
                                     [&](const udf::ParsedPartition &p) { return p.number == map.number; });
        if (pd == partitions.cend()) {
            error = QStringLiteral("UDF partition %1 has no partition descriptor.").arg(map.number);
            return false;
        }
        map.start = pd->start;
        map.length = pd->length;
        if (map.start >= src_.sectorCount()) {
            error = QStringLiteral("UDF partition %1 starts outside the medium.").arg(map.number);
            return false;
        }
        maps_.append(map);
    }
    // Virtual and metadata maps rest on the physical (or sparable) map of the same partition.
    for (PartitionMap &map : maps_) {
        if (map.type != MapType::Virtual && map.type != MapType::Metadata)
            continue;
        for (int j = 0; j < maps_.size(); ++j)
            if (maps_[j].number == map.number
                && (maps_[j].type == MapType::Physical || maps_[j].type == MapType::Sparable))
                map.underlying = j;
        if (map.underlying < 0) {
            error = QStringLiteral("UDF partition map without its physical partition.");
            return false;
        }
    }
    if (maps_.isEmpty()) {
        error = QStringLiteral("The UDF volume has no partition map.");
        return false;
    }
    return true;
}

bool UdfView::loadVat(int mapIndex, qint64 sessionStart, qint64 lastSector, QString &error)
{
    const int phys = maps_[mapIndex].underlying;
    const qint64 start = maps_[phys].start;
    QString lastError = QStringLiteral("no virtual allocation table at the end of the session");
    for (qint64 lba = lastSector; lba >= qMax(sessionStart, lastSector - kMaxVatSearch) && lba >= start; --lba) {
        Node vat;
        int fileType = 0;
        QString e;
        if (!readFileEntry(phys, lba - start, vat, fileType, e)) {
            lastError = e;
            continue;
        }
        QByteArray data;
        if (vat.size < 4 || !readAll(vat, kMaxVatBytes, data, e)) {
            lastError = e.isEmpty() ? QStringLiteral("empty table") : e;
            continue;
        }
        const uchar *d = bytes(data);
        int first = 0, count = 0;
        namespace Vat = udf::VirtualAllocationTable;
        if (fileType == udf::FtVat20) {
            const int header = le16(d + Vat::HeaderLength);
            if (data.size() < Vat::Header || header < Vat::Header || header > data.size()) {
                lastError = QStringLiteral("damaged table header");
                continue;
            }
            first = header;
            count = int((data.size() - header) / Vat::EntrySize);
            const QString vatLabel = udf::readDstring(data, Vat::LogicalVolumeId, udf::LogicalVolumeDescriptor::LogicalVolumeIdLength).trimmed();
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
        maps_[mapIndex].vat = table;
        return true;
    }
    error = QStringLiteral("Cannot load the UDF virtual allocation table: %1").arg(lastError);
    return false;
}

bool UdfView::loadSparingTable(PartitionMap &map, QString &error)
{
    if (map.packetLength <= 0 || map.packetLength > 4096 || map.sparingSize <= 0
        || map.sparingSize > 64 * kSectorSize || map.sparingLocations.isEmpty()) {
        error = QStringLiteral("Damaged UDF sparable partition map.");
        return false;
    }
    const int sectors = int((map.sparingSize + kSectorSize - 1) / kSectorSize);
    QByteArray table(sectors * kSectorSize, Qt::Uninitialized);
    QString lastError;
    for (quint32 loc : map.sparingLocations) {
        if (!src_.read(loc, sectors, table.data(), lastError) || !checkTag(table, 0, lastError, -1, loc))
            continue;
        namespace S = udf::SparingTable;
        const uchar *t = bytes(table);
        if (udf::regidIdentifier(table, S::Identifier) != QLatin1String("*UDF Sparing Table")) {
            lastError = QStringLiteral("not a sparing table");
            continue;
        }
        const int entries = le16(t + S::ReallocationTableLength);
        if (S::MapEntries + qint64(entries) * S::EntrySize > table.size()) {
            lastError = QStringLiteral("sparing table longer than its space");
            continue;
        }
        map.sparing.clear();
        for (int i = 0; i < entries; ++i) {
            const uchar *entry = t + S::MapEntries + S::EntrySize * i;
            const quint32 original = le32(entry + S::EntryOriginal);
            if (original < S::FirstUnmapped)
                map.sparing.insert(original, le32(entry + S::EntryMapped));
        }
        return true;
    }
    error = QStringLiteral("Cannot read the UDF sparing table: %1").arg(lastError);
    return false;
}

bool UdfView::loadMetadata(int mapIndex, QString &error)
{
    PartitionMap &map = maps_[mapIndex];
    QString mainError;
    for (qint64 loc : {map.metadataFile, map.metadataMirror}) {
        Node file;
        int fileType = 0;
        if (!readFileEntry(map.underlying, loc, file, fileType, mainError))
            continue;
        if (file.embedded) {
            mainError = QStringLiteral("embedded metadata file");
            continue;
        }
        const bool inPartition = std::all_of(file.runs.cbegin(), file.runs.cend(),
                                             [&](const DataRun &r) { return r.partition == map.underlying; });
        if (!inPartition) {
            mainError = QStringLiteral("metadata file outside its partition");
            continue;
        }
        maps_[mapIndex].metadata = file;
        return true;
    }
    error = QStringLiteral("Cannot read the UDF metadata file: %1").arg(mainError);
    return false;
}

bool UdfView::mapBlocks(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, QString &error)
{
    return mapInternal(partition, block, count, lba, contiguous, 0, error);
}

bool UdfView::mapInternal(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, int depth,
                          QString &error)
{
    if (partition < 0 || partition >= maps_.size() || depth > kMaxMapDepth) {
        error = QStringLiteral("Reference to unknown UDF partition %1.").arg(partition);
        return false;
    }
    if (block < 0) {
        error = QStringLiteral("Negative UDF block address.");
        return false;
    }
    const PartitionMap &m = maps_[partition];
    switch (m.type) {
    case MapType::Physical:
        lba = m.start + block;
        contiguous = count;
        return true;
    case MapType::Sparable: {
        const qint64 inPacket = block % m.packetLength;
        const auto it = m.sparing.constFind(quint32(block - inPacket));
        lba = it == m.sparing.constEnd() ? m.start + block : qint64(*it) + inPacket;
        contiguous = qMin(count, m.packetLength - inPacket);
        return true;
    }
    case MapType::Virtual: {
        if (block >= m.vat.size() || m.vat[block] == 0xFFFFFFFFu) {
            error = QStringLiteral("Virtual block %1 is not in the allocation table.").arg(block);
            return false;
        }
        qint64 n = 0;
        if (!mapInternal(m.underlying, m.vat[block], 1, lba, n, depth + 1, error))
            return false;
        contiguous = 1;
        return true;
    }
    case MapType::Metadata: {
        qint64 offset = block * kSectorSize;
        for (const DataRun &r : m.metadata.runs) {
            if (offset < r.bytes) {
                const qint64 runBlocks = r.bytes / kSectorSize;
                const qint64 at = offset / kSectorSize;
                if (at >= runBlocks || r.sparse)
                    break;
                qint64 n = 0;
                if (!mapInternal(r.partition, r.block + at, qMin(count, runBlocks - at), lba, n, depth + 1, error))
                    return false;
                contiguous = n;
                return true;
            }
            offset -= r.bytes;
        }
        error = QStringLiteral("Metadata block %1 lies outside the metadata file.").arg(block);
        return false;
    }
    }
    return false;
}

bool UdfView::readBlock(int partition, qint64 block, QByteArray &out, QString &error)
{
    qint64 lba = 0, n = 0;
    if (!mapBlocks(partition, block, 1, lba, n, error))
        return false;
    out.resize(kSectorSize);
    return src_.read(lba, 1, out.data(), error);
}

bool UdfView::readFileEntry(int partition, qint64 block, Node &node, int &fileType, QString &error)
{
    QByteArray fe;
    if (block > 0xFFFFFFFFll || !readBlock(partition, block, fe, error))
        return false;
    if (blankTag(fe, 0)) {
        error = QStringLiteral("No file entry at block %1 (blank sector).").arg(block);
        return false;
    }
    const auto entry = udf::parseFileEntry(fe, quint32(block), quint16(partition), error);
    if (!entry)
        return false;
    fileType = entry->fileType;
    node = Node();
    node.size = qint64(entry->size);
    node.modified = entry->modified;
    node.directory = fileType == udf::FtDirectory;
    node.symlink = fileType == udf::FtSymlink;
    node.id = (quint64(partition) << 40) | quint64(block);
    if (node.size < 0) {
        error = QStringLiteral("Damaged file entry at block %1.").arg(block);
        return false;
    }
    if (entry->adType == udf::AdEmbedded) {
        node.embedded = true;
        node.inlineData = entry->embedded;
        if (node.size > node.inlineData.size()) {
            error = QStringLiteral("Embedded data at block %1 is shorter than its size.").arg(block);
            return false;
        }
        return true;
    }
    qint64 covered = 0;
    return addExtents(node, entry->extents, entry->adType, covered, 0, error);
}

// Adds a file entry's allocation descriptors as runs, following "next extent" descriptors into
// allocation extent descriptors.
bool UdfView::addExtents(Node &node, const QVector<udf::Extent> &extents, int adType, qint64 &covered, int hops,
                         QString &error)
{
    for (const udf::Extent &e : extents) {
        if (e.type == 3) {
            if (hops >= kMaxAllocationExtents) {
                error = QStringLiteral("Too many allocation extents for one file entry.");
                return false;
            }
            QByteArray aed;
            if (!readBlock(e.partition, e.block, aed, error))
                return false;
            namespace Aed = udf::AllocationExtentDescriptor;
            const auto tag = checkTag(aed, 0, error, udf::TagAllocationExtent);
            const int length = tag ? int(le32(bytes(aed) + Aed::DescriptorsLength)) : -1;
            if (!tag || length < 0 || length > kSectorSize - Aed::Descriptors) {
                error = QStringLiteral("Damaged allocation extent at block %1.").arg(e.block);
                return false;
            }
            QVector<udf::Extent> more;
            const int step = adType == udf::AdShort ? udf::ShortAdField::Size : udf::LongAdField::Size;
            for (int off = Aed::Descriptors; off + step <= Aed::Descriptors + length; off += step) {
                const udf::Extent m = adType == udf::AdShort ? udf::readShortAd(aed, off, e.partition) : udf::readLongAd(aed, off);
                if (m.bytes == 0)
                    break;
                more.append(m);
            }
            return addExtents(node, more, adType, covered, hops + 1, error);
        }
        if (node.runs.size() >= kMaxRuns) {
            error = QStringLiteral("A file entry has too many extents.");
            return false;
        }
        const qint64 take = qMin<qint64>(e.bytes, node.size - covered);
        if (take <= 0)
            continue;
        node.runs.append(DataRun{e.partition, e.block, take, e.type != 0});
        covered += take;
    }
    return true;
}

bool UdfView::list(const Node &dir, QVector<Node> &out, QString &error)
{
    out.clear();
    QByteArray data;
    if (!readAll(dir, kMaxDirectoryBytes, data, error)) {
        error = QStringLiteral("Cannot read folder \"%1\": %2").arg(dir.name, error);
        return false;
    }
    auto leaveOut = [&](int at, const QString &why) {
        warn(QStringLiteral("Folder \"%1\": the entry at byte %2 is left out: %3").arg(dir.name).arg(at).arg(why));
    };
    int pos = 0;
    constexpr int fidFixed = udf::FileIdentifierField::ImplementationUse;   // the fixed part
    while (pos + fidFixed <= data.size()) {
        if (blankTag(data, pos))
            break;  // zero padding after the last identifier
        QString fidError;
        const auto fid = udf::parseFileIdentifier(data, pos, fidError);
        if (!fid || fid->size <= 0) {
            leaveOut(pos, QStringLiteral("damaged file identifier: %1").arg(fidError));
            // A descriptor whose tag is sound still tells its own length; otherwise go on at the
            // next sound identifier (they start on 4-byte boundaries).
            QString ignored;
            const int span = udf::fileIdentifierSpan(data, pos);
            int next = pos + 4;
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
        if (fid->characteristics & (udf::FidDeleted | udf::FidParent))
            continue;
        const QString &name = fid->name;
        if (!isUsableName(name)) {
            leaveOut(at, QStringLiteral("its name \"%1\" cannot be used in a path.").arg(name));
            continue;
        }
        Node child;
        int fileType = 0;
        QString entryError;
        if (!readFileEntry(fid->icb.partition, fid->icb.block, child, fileType, entryError)) {
            leaveOut(at, QStringLiteral("the entry of \"%1\" cannot be read: %2").arg(name, entryError));
            continue;
        }
        child.name = name;
        child.hidden = fid->characteristics & udf::FidHidden;
        child.directory = fid->characteristics & udf::FidDirectory;
        out.append(child);
    }
    return true;
}

bool UdfView::linkTarget(const Node &node, QString &target, QString &error)
{
    target.clear();
    QByteArray data;
    if (!readAll(node, kSectorSize, data, error))
        return false;
    const uchar *p = bytes(data);
    for (int pos = 0; pos < data.size();) {
        // Component type, identifier length, version, identifier.
        if (pos + 4 > data.size() || pos + 4 + p[pos + 1] > data.size()) {
            error = QStringLiteral("Damaged link \"%1\".").arg(node.name);
            return false;
        }
        const int type = p[pos], length = p[pos + 1];
        QString part;
        switch (type) {
        case 1:   // the root of the volume this link lives in
        case 2:   // the root of the file system
            target = QStringLiteral("/");
            break;
        case 3: part = QStringLiteral(".."); break;
        case 4: part = QStringLiteral("."); break;
        case 5:
            if (!udf::uncompressUnicode(data.constData() + pos + 4, length, part) || part.isEmpty()) {
                error = QStringLiteral("Damaged link \"%1\".").arg(node.name);
                return false;
            }
            break;
        default:
            error = QStringLiteral("Damaged link \"%1\".").arg(node.name);
            return false;
        }
        if (!part.isEmpty()) {
            if (!target.isEmpty() && !target.endsWith(QLatin1Char('/')))
                target += QLatin1Char('/');
            target += part;
        }
        pos += 4 + length;
    }
    return true;
}

}  // namespace tessamond::sessions
