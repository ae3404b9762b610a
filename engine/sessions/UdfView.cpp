#include "engine/sessions/UdfView.h"

#include "engine/sessions/Bytes.h"

#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace tessamond::sessions {

namespace {

constexpr quint16 kTagAnchor = 2, kTagPrimaryVolume = 1, kTagPartition = 5, kTagLogicalVolume = 6,
                  kTagTerminating = 8, kTagFileSet = 256, kTagFileId = 257, kTagAllocExtent = 258,
                  kTagFileEntry = 261, kTagExtendedFileEntry = 266;
constexpr int kMaxVolumeSequenceSectors = 64;
constexpr int kMaxAllocationExtents = 64;
constexpr int kMaxVatSearch = 32;          // sectors searched back from the last written one
constexpr qint64 kMaxVatBytes = 16ll << 20;
constexpr int kMaxMapDepth = 3;

[[maybe_unused]] quint16 crcItu(const uchar *p, int n)
{
    quint16 crc = 0;
    for (int i = 0; i < n; ++i) {
        crc ^= quint16(p[i]) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QDateTime udfDate(const uchar *p)
{
    const quint16 tt = le16(p);
    int tz = tt & 0x0FFF;
    if (tz & 0x0800)
        tz -= 0x1000;
    const int year = qint16(le16(p + 2));
    const QDate d(year, p[4], p[5]);
    const QTime t(p[6], p[7], p[8], p[9] * 10);
    if (!d.isValid() || !t.isValid() || year == 0)
        return {};
    const int offsetMinutes = ((tt >> 12) == 1 && tz != -2047 && tz >= -1440 && tz <= 1440) ? tz : 0;
    return QDateTime(d, t, QTimeZone(offsetMinutes * 60));
}

bool regidIs(const uchar *regid, const char *ident)
{
    const size_t n = std::strlen(ident);
    return std::memcmp(regid + 1, ident, n) == 0;
}

}  // namespace

bool checkDescriptorTag(const uchar *p, int size, quint16 &ident, QString &error, qint64 location)
{
    if (size < 16) {
        error = QStringLiteral("Descriptor too short.");
        return false;
    }
    [[maybe_unused]] quint8 sum = 0;
    bool blank = true;
    for (int i = 0; i < 16; ++i) {
        blank = blank && p[i] == 0;
        if (i != 4)
            sum = quint8(sum + p[i]);
    }
    ident = le16(p);
    if (blank) {
        error = QStringLiteral("No descriptor (blank sector).");
        return false;
    }
#ifndef TESSAMOND_SESSIONS_FUZZING  // the fuzz build skips the sums to reach the structures behind them
    if (sum != p[4]) {
        error = QStringLiteral("Descriptor %1 has a bad tag checksum.").arg(ident);
        return false;
    }
    const int crcLength = le16(p + 10);
    if (crcLength > size - 16) {
        error = QStringLiteral("Descriptor %1 claims a CRC length beyond its data.").arg(ident);
        return false;
    }
    if (crcItu(p + 16, crcLength) != le16(p + 8)) {
        error = QStringLiteral("Descriptor %1 has a bad CRC.").arg(ident);
        return false;
    }
#endif
    if (location >= 0 && le32(p + 12) != quint32(location)) {
        error = QStringLiteral("Descriptor %1 records location %2 but lies at %3.").arg(ident).arg(le32(p + 12)).arg(location);
        return false;
    }
    return true;
}

bool decodeOstaName(const uchar *p, int len, QString &out)
{
    out.clear();
    if (len <= 0)
        return true;
    const int comp = p[0];
    if (comp == 8 || comp == 254) {
        for (int i = 1; i < len; ++i)
            out.append(QChar(p[i]));
        return true;
    }
    if (comp == 16 || comp == 255) {
        if ((len - 1) % 2 != 0)
            return false;
        for (int i = 1; i + 1 < len; i += 2)
            out.append(QChar(be16(p + i)));
        return true;
    }
    return false;
}

QString decodeDString(const uchar *p, int fieldSize)
{
    const int used = p[fieldSize - 1];
    QString s;
    if (used == 0 || used > fieldSize - 1 || !decodeOstaName(p, used, s))
        return {};
    while (!s.isEmpty() && (s.back() == QChar(0) || s.back() == QLatin1Char(' ')))
        s.chop(1);
    return s;
}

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
    for (qint64 lba : {sessionStart + 256, lastSector, lastSector - 256}) {
        if (lba < sessionStart || lba > lastSector)
            continue;
        quint16 ident = 0;
        QString e;
        if (!src_.read(lba, 1, sector.data(), e) || !checkDescriptorTag(bytes(sector), kSectorSize, ident, e, lba)
            || ident != kTagAnchor) {
            if (anchorError.isEmpty())
                anchorError = QStringLiteral("UDF anchor at sector %1: %2").arg(lba).arg(e.isEmpty() ? QStringLiteral("not an anchor") : e);
            continue;
        }
        const uchar *p = bytes(sector);
        QString mainError;
        if (readVolumeSequence(le32(p + 20), le32(p + 16), mainError)
            || readVolumeSequence(le32(p + 28), le32(p + 24), mainError)) {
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
    const uchar *l = bytes(lvd_);
    const int fsdPart = le16(l + 248 + 8);
    const qint64 fsdBlock = le32(l + 248 + 4);
    QByteArray fsd;
    quint16 ident = 0;
    if (!readBlock(fsdPart, fsdBlock, fsd, error))
        return false;
    if (!checkDescriptorTag(bytes(fsd), kSectorSize, ident, error) || ident != kTagFileSet) {
        error = QStringLiteral("No UDF file set descriptor: %1").arg(error.isEmpty() ? QStringLiteral("wrong descriptor") : error);
        return false;
    }
    const uchar *f = bytes(fsd);
    int fileType = 0;
    if (!readFileEntry(le16(f + 400 + 8), le32(f + 400 + 4), root_, fileType, error)) {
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
    QVector<QByteArray> partitions;
    QString pvdLabel;
    for (qint64 i = 0; i < count; ++i) {
        if (!src_.read(lba + i, 1, sector.data(), error))
            return false;
        quint16 ident = 0;
        if (!checkDescriptorTag(bytes(sector), kSectorSize, ident, error, lba + i))
            return false;
        if (ident == kTagTerminating)
            break;
        if (ident == kTagPrimaryVolume)
            pvdLabel = decodeDString(bytes(sector) + 24, 32);
        else if (ident == kTagPartition)
            partitions.append(sector);
        else if (ident == kTagLogicalVolume)
            lvd_ = sector;
    }
    if (lvd_.isEmpty() || partitions.isEmpty()) {
        error = QStringLiteral("The UDF volume descriptor sequence lacks a logical volume or partition.");
        return false;
    }
    const uchar *l = bytes(lvd_);
    if (le32(l + 212) != kSectorSize) {
        error = QStringLiteral("Unsupported UDF logical block size %1.").arg(le32(l + 212));
        return false;
    }
    label_ = decodeDString(l + 84, 128);
    if (label_.isEmpty())
        label_ = pvdLabel;
    if (regidIs(l + 216, "*OSTA UDF Compliant"))
        revision_ = le16(l + 216 + 24);

    const int tableLength = int(le32(l + 264));
    const int mapCount = int(le32(l + 268));
    if (tableLength > kSectorSize - 440 || mapCount > 16) {
        error = QStringLiteral("Damaged UDF partition map table.");
        return false;
    }
    int pos = 440;
    const int end = 440 + tableLength;
    auto findPartition = [&](int number, PartitionMap &m) {
        for (const QByteArray &pd : partitions) {
            const uchar *p = bytes(pd);
            if (le16(p + 22) == number) {
                m.start = le32(p + 188);
                m.length = le32(p + 192);
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < mapCount; ++i) {
        if (pos + 2 > end || l[pos + 1] < 2 || pos + l[pos + 1] > end) {
            error = QStringLiteral("Damaged UDF partition map %1.").arg(i);
            return false;
        }
        const uchar *m = l + pos;
        PartitionMap map;
        if (m[0] == 1 && m[1] == 6) {
            map.type = MapType::Physical;
            map.number = le16(m + 4);
        } else if (m[0] == 2 && m[1] == 64) {
            map.number = le16(m + 38);
            if (regidIs(m + 4, "*UDF Virtual Partition")) {
                map.type = MapType::Virtual;
            } else if (regidIs(m + 4, "*UDF Sparable Partition")) {
                map.type = MapType::Sparable;
                map.packetLength = le16(m + 40);
                map.sparingSize = le32(m + 44);
                for (int t = 0; t < qMin<int>(m[42], 4); ++t)
                    map.sparingLocations.append(le32(m + 48 + 4 * t));
            } else if (regidIs(m + 4, "*UDF Metadata Partition")) {
                map.type = MapType::Metadata;
                map.metadataFile = le32(m + 40);
                map.metadataMirror = le32(m + 44);
            } else {
                error = QStringLiteral("Unsupported UDF partition map \"%1\".")
                            .arg(QString::fromLatin1(reinterpret_cast<const char *>(m + 5), 22).trimmed());
                return false;
            }
        } else {
            error = QStringLiteral("Unsupported UDF partition map type %1.").arg(m[0]);
            return false;
        }
        if (!findPartition(map.number, map)) {
            error = QStringLiteral("UDF partition %1 has no partition descriptor.").arg(map.number);
            return false;
        }
        if (map.start >= src_.sectorCount()) {
            error = QStringLiteral("UDF partition %1 starts outside the medium.").arg(map.number);
            return false;
        }
        maps_.append(map);
        pos += m[1];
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
        if (fileType == 248) {
            const int header = le16(d);
            if (data.size() < 152 || header < 152 || header > data.size()) {
                lastError = QStringLiteral("damaged table header");
                continue;
            }
            first = header;
            count = int((data.size() - header) / 4);
            const QString vatLabel = decodeDString(d + 4, 128);
            if (!vatLabel.isEmpty())
                label_ = vatLabel;
        } else if (data.size() >= 36 && regidIs(d + data.size() - 36, "*UDF Virtual Alloc Tbl")) {
            count = int((data.size() - 36) / 4);
        } else {
            lastError = QStringLiteral("sector %1 holds no virtual allocation table").arg(lba);
            continue;
        }
        QVector<quint32> table(count);
        for (int i = 0; i < count; ++i)
            table[i] = le32(d + first + 4 * i);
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
        quint16 ident = 0;
        if (!src_.read(loc, sectors, table.data(), lastError)
            || !checkDescriptorTag(bytes(table), int(table.size()), ident, lastError, loc))
            continue;
        const uchar *t = bytes(table);
        if (!regidIs(t + 16, "*UDF Sparing Table")) {
            lastError = QStringLiteral("not a sparing table");
            continue;
        }
        const int entries = le16(t + 48);
        if (56 + qint64(entries) * 8 > table.size()) {
            lastError = QStringLiteral("sparing table longer than its space");
            continue;
        }
        map.sparing.clear();
        for (int i = 0; i < entries; ++i) {
            const quint32 original = le32(t + 56 + 8 * i);
            if (original < 0xFFFFFFF0u)
                map.sparing.insert(original, le32(t + 60 + 8 * i));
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
        if (readFileEntry(map.underlying, loc, file, fileType, mainError)) {
            if (file.embedded) {
                mainError = QStringLiteral("embedded metadata file");
                continue;
            }
            for (const DataRun &r : std::as_const(file.runs)) {
                if (r.partition != map.underlying) {
                    mainError = QStringLiteral("metadata file outside its partition");
                    file.runs.clear();
                }
            }
            if (file.runs.isEmpty() && file.size > 0)
                continue;
            maps_[mapIndex].metadata = file;
            return true;
        }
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
                if (at >= runBlocks)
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
    if (!readBlock(partition, block, fe, error))
        return false;
    const uchar *p = bytes(fe);
    quint16 ident = 0;
    if (!checkDescriptorTag(p, kSectorSize, ident, error))
        return false;
    if (ident != kTagFileEntry && ident != kTagExtendedFileEntry) {
        error = QStringLiteral("Expected a file entry at block %1, found descriptor %2.").arg(block).arg(ident);
        return false;
    }
    const bool extended = ident == kTagExtendedFileEntry;
    fileType = p[16 + 11];
    const int adType = le16(p + 16 + 18) & 7;
    node = Node();
    node.size = qint64(le64(p + 56));
    node.modified = udfDate(p + (extended ? 92 : 84));
    node.directory = fileType == 4;
    node.symlink = fileType == 12;
    node.id = (quint64(partition) << 40) | quint64(block);
    const int eaLength = int(le32(p + (extended ? 208 : 168)));
    const int adLength = int(le32(p + (extended ? 212 : 172)));
    const int adStart = (extended ? 216 : 176);
    if (node.size < 0 || eaLength < 0 || adLength < 0 || eaLength > kSectorSize || adLength > kSectorSize
        || adStart + eaLength + adLength > kSectorSize) {
        error = QStringLiteral("Damaged file entry at block %1.").arg(block);
        return false;
    }
    QByteArray ads = fe.mid(adStart + eaLength, adLength);
    if (adType == 3) {
        node.embedded = true;
        node.inlineData = ads;
        if (node.size > ads.size()) {
            error = QStringLiteral("Embedded data at block %1 is shorter than its size.").arg(block);
            return false;
        }
        return true;
    }
    const int adSize = adType == 0 ? 8 : adType == 1 ? 16 : adType == 2 ? 20 : 0;
    if (adSize == 0) {
        error = QStringLiteral("Unknown allocation descriptor type %1 at block %2.").arg(adType).arg(block);
        return false;
    }
    qint64 covered = 0;
    for (int hop = 0;; ++hop) {
        const uchar *a = bytes(ads);
        int next = -1;
        qint64 nextBlock = 0;
        for (int pos = 0; pos + adSize <= ads.size(); pos += adSize) {
            const quint32 raw = le32(a + pos);
            const qint64 len = raw & 0x3FFFFFFF;
            const int kind = int(raw >> 30);
            if (len == 0)
                break;
            qint64 loc = 0;
            int part = partition;
            if (adType == 0) {
                loc = le32(a + pos + 4);
            } else if (adType == 1) {
                loc = le32(a + pos + 4);
                part = le16(a + pos + 8);
            } else {
                loc = le32(a + pos + 12);
                part = le16(a + pos + 16);
            }
            if (kind == 3) {
                next = part;
                nextBlock = loc;
                break;
            }
            if (node.runs.size() >= kMaxRuns) {
                error = QStringLiteral("File entry at block %1 has too many extents.").arg(block);
                return false;
            }
            const qint64 take = qMin(len, node.size - covered);
            if (take <= 0)
                continue;
            node.runs.append(DataRun{part, loc, take, kind != 0});
            covered += take;
        }
        if (next < 0)
            break;
        if (hop >= kMaxAllocationExtents) {
            error = QStringLiteral("Too many allocation extents for the file entry at block %1.").arg(block);
            return false;
        }
        QByteArray aed;
        if (!readBlock(next, nextBlock, aed, error))
            return false;
        const uchar *e = bytes(aed);
        if (!checkDescriptorTag(e, kSectorSize, ident, error) || ident != kTagAllocExtent) {
            error = QStringLiteral("Damaged allocation extent at block %1.").arg(nextBlock);
            return false;
        }
        const int len = int(le32(e + 20));
        if (len < 0 || len > kSectorSize - 24) {
            error = QStringLiteral("Damaged allocation extent at block %1.").arg(nextBlock);
            return false;
        }
        ads = aed.mid(24, len);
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
    const uchar *d = bytes(data);
    const int size = int(data.size());
    int pos = 0;
    while (pos + 38 <= size) {
        quint16 ident = 0;
        const uchar *f = d + pos;
        const int nameLen = f[19];
        const int iuLen = le16(f + 36);
        const int total = (38 + iuLen + nameLen + 3) & ~3;
        if (le16(f) == 0 && f[4] == 0)
            break;  // zero padding after the last identifier
        if (pos + 38 + iuLen + nameLen > size || !checkDescriptorTag(f, size - pos, ident, error)
            || ident != kTagFileId) {
            error = QStringLiteral("Damaged file identifier in folder \"%1\" at byte %2%3")
                        .arg(dir.name).arg(pos).arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error);
            return false;
        }
        pos += total;
        const quint8 characteristics = f[18];
        if (characteristics & 0x0C)
            continue;  // deleted, or the parent entry
        QString name;
        if (!decodeOstaName(f + 38 + iuLen, nameLen, name) || name.isEmpty() || name.contains(QLatin1Char('/'))
            || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) || name == QLatin1String(".")
            || name == QLatin1String("..")) {
            error = QStringLiteral("Folder \"%1\" holds an entry with an invalid name.").arg(dir.name);
            return false;
        }
        Node child;
        int fileType = 0;
        if (!readFileEntry(le16(f + 20 + 8), le32(f + 20 + 4), child, fileType, error)) {
            error = QStringLiteral("Cannot read the entry of \"%1\" in folder \"%2\": %3").arg(name, dir.name, error);
            return false;
        }
        child.name = name;
        child.hidden = characteristics & 0x01;
        child.directory = characteristics & 0x02;
        out.append(child);
    }
    return true;
}

}  // namespace tessamond::sessions
