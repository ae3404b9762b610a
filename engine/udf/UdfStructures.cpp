#include "engine/udf/UdfStructures.h"

#include <QTimeZone>
#include <cstring>

namespace tessamond::udf {

// ---- primitives ------------------------------------------------------------------------------

// One data() call per field: indexing a QByteArray checks for sharing on every byte.
template <int N>
static void putLe(QByteArray &b, int off, quint64 v) {
    char *p = b.data() + off;
    for (int i = 0; i < N; ++i) p[i] = char(v >> (8 * i));
}
void put8(QByteArray &b, int off, quint8 v) { b.data()[off] = char(v); }
void put16(QByteArray &b, int off, quint16 v) { putLe<2>(b, off, v); }
void put32(QByteArray &b, int off, quint32 v) { putLe<4>(b, off, v); }
void put64(QByteArray &b, int off, quint64 v) { putLe<8>(b, off, v); }
quint8 get8(const QByteArray &b, int off) { return quint8(b[off]); }
quint16 get16(const QByteArray &b, int off) { return quint16(quint8(b[off]) | (quint8(b[off + 1]) << 8)); }
quint32 get32(const QByteArray &b, int off) { return quint32(get16(b, off)) | (quint32(get16(b, off + 2)) << 16); }
quint64 get64(const QByteArray &b, int off) { return quint64(get32(b, off)) | (quint64(get32(b, off + 4)) << 32); }

static void putBytes(QByteArray &b, int off, const QByteArray &src) { std::memcpy(b.data() + off, src.constData(), size_t(src.size())); }

namespace {
// Byte-wise table t1 and, for two bytes per step, t2[i] = CRC of i followed by a zero byte.
struct CrcTable {
    quint16 t1[256], t2[256];
    CrcTable() {
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i << 8);
            for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? quint16((c << 1) ^ 0x1021) : quint16(c << 1);
            t1[i] = c;
        }
        for (int i = 0; i < 256; ++i) t2[i] = quint16((t1[i] << 8) ^ t1[t1[i] >> 8]);
    }
};
const CrcTable crcTable;
}  // namespace

quint16 crc16(const char *data, qsizetype len) {
    const auto *p = reinterpret_cast<const quint8 *>(data);
    quint16 crc = 0;
    qsizetype i = 0;
    for (; i + 1 < len; i += 2) {
        const quint16 x = quint16(crc ^ ((p[i] << 8) | p[i + 1]));
        crc = quint16(crcTable.t2[x >> 8] ^ crcTable.t1[x & 0xFF]);
    }
    if (i < len) crc = quint16((crc << 8) ^ crcTable.t1[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

// ---- tag -------------------------------------------------------------------------------------

quint8 tagChecksum(const char *tag16) {
    quint8 sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4) sum = quint8(sum + quint8(tag16[i]));
    return sum;
}

void finishTag(QByteArray &desc, quint16 id, quint16 version, quint32 location, int crcLength, quint16 serial) {
    if (crcLength < 0) crcLength = int(desc.size()) - 16;
    put16(desc, 0, id);
    put16(desc, 2, version);
    put8(desc, 4, 0);
    put8(desc, 5, 0);
    put16(desc, 6, serial);
    put16(desc, 8, crc16(desc.constData() + 16, crcLength));
    put16(desc, 10, quint16(crcLength));
    put32(desc, 12, location);
    put8(desc, 4, tagChecksum(desc.constData()));
}

std::optional<Tag> readTag(const QByteArray &data, int off, QString &error, int expectedId,
                           std::optional<quint32> expectedLocation) {
    if (off < 0 || off + 16 > data.size()) {
        error = QStringLiteral("UDF descriptor tag lies outside the data read");
        return std::nullopt;
    }
    Tag t;
    t.id = get16(data, off);
    t.version = get16(data, off + 2);
    t.checksum = get8(data, off + 4);
    t.serial = get16(data, off + 6);
    t.crc = get16(data, off + 8);
    t.crcLength = get16(data, off + 10);
    t.location = get32(data, off + 12);
    if (t.checksum != tagChecksum(data.constData() + off)) {
        error = QStringLiteral("UDF descriptor tag has a wrong checksum");
        return std::nullopt;
    }
    if (expectedId >= 0 && t.id != expectedId) {
        error = QStringLiteral("UDF descriptor %1 found where %2 was expected").arg(t.id).arg(expectedId);
        return std::nullopt;
    }
    if (off + 16 + qsizetype(t.crcLength) > data.size()) {
        error = QStringLiteral("UDF descriptor %1 is longer than the data read").arg(t.id);
        return std::nullopt;
    }
    if (crc16(data.constData() + off + 16, t.crcLength) != t.crc) {
        error = QStringLiteral("UDF descriptor %1 has a wrong CRC").arg(t.id);
        return std::nullopt;
    }
    if (expectedLocation && t.location != *expectedLocation) {
        error = QStringLiteral("UDF descriptor %1 records location %2 but was read at %3").arg(t.id).arg(t.location).arg(*expectedLocation);
        return std::nullopt;
    }
    return t;
}

// ---- timestamps ------------------------------------------------------------------------------

namespace {
// Proleptic Gregorian civil date of a day count from 1970-01-01 (any sign).
void civilFromDays(qint64 days, qint64 &year, int &month, int &day) {
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
}  // namespace

// Plain arithmetic: this runs for every file entry of an image.
QByteArray timestampMs(qint64 msUtc, int offsetMinutes) {
    QByteArray b(12, '\0');
    constexpr qint64 msPerDay = 86400000;
    constexpr qint64 limit = qint64(3652059) * msPerDay;   // beyond 9999-12-31 either way
    if (msUtc > limit || msUtc < -limit) return b;
    const qint64 local = msUtc + qint64(offsetMinutes) * 60000;
    const qint64 days = floorDiv(local, msPerDay);
    const qint64 inDay = local - days * msPerDay;
    qint64 year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    if (year < 1 || year > 9999) return b;
    const int ms = int(inDay % 1000);
    put16(b, 0, quint16((1u << 12) | (quint16(offsetMinutes) & 0x0FFF)));
    put16(b, 2, quint16(year));
    put8(b, 4, quint8(month));
    put8(b, 5, quint8(day));
    put8(b, 6, quint8(inDay / 3600000));
    put8(b, 7, quint8(inDay / 60000 % 60));
    put8(b, 8, quint8(inDay / 1000 % 60));
    put8(b, 9, quint8(ms / 10));
    put8(b, 10, quint8((ms % 10) * 10));
    put8(b, 11, 0);
    return b;
}

QByteArray timestamp(const QDateTime &t) {
    if (!t.isValid()) return QByteArray(12, '\0');
    return timestampMs(t.toMSecsSinceEpoch(), t.offsetFromUtc() / 60);
}

QDateTime readTimestamp(const QByteArray &b, int off) {
    const quint16 tz = get16(b, off);
    const int year = qint16(get16(b, off + 2));
    const QDate d(year, get8(b, off + 4), get8(b, off + 5));
    const int cs = get8(b, off + 9), hus = get8(b, off + 10);
    const QTime t(get8(b, off + 6), get8(b, off + 7), get8(b, off + 8), qMin(999, cs * 10 + hus / 10));
    if (!d.isValid() || !t.isValid() || year < 1) return {};
    int offset = tz & 0x0FFF;
    if (offset & 0x800) offset -= 0x1000;
    if ((tz >> 12) != 1 || offset == -2047 || offset < -1440 || offset > 1440) offset = 0;
    return QDateTime(d, t, Qt::OffsetFromUTC, offset * 60);
}

// ---- character sets and strings --------------------------------------------------------------

QByteArray charspecCs0() {
    QByteArray b(64, '\0');
    static const char info[] = "OSTA Compressed Unicode";
    std::memcpy(b.data() + 1, info, sizeof(info) - 1);
    return b;
}

static bool fitsEight(const QString &s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

static int compressedSize(const QString &s) {
    if (s.isEmpty()) return 0;
    return 1 + int(s.size()) * (fitsEight(s) ? 1 : 2);
}

QByteArray compressUnicode(const QString &s) {
    if (s.isEmpty()) return {};
    const bool eight = fitsEight(s);
    QByteArray out(compressedSize(s), Qt::Uninitialized);
    char *p = out.data();
    *p++ = char(eight ? 8 : 16);
    for (QChar c : s) {
        if (!eight) *p++ = char(c.unicode() >> 8);
        *p++ = char(c.unicode() & 0xFF);
    }
    return out;
}

bool uncompressUnicode(const char *data, int len, QString &out) {
    out.clear();
    if (len <= 0) return true;
    const quint8 id = quint8(data[0]);
    if (id == 8) {
        out.reserve(len - 1);
        for (int i = 1; i < len; ++i) out.append(QChar(quint8(data[i])));
        return true;
    }
    if (id == 16 && (len - 1) % 2 == 0) {
        out.reserve((len - 1) / 2);
        for (int i = 1; i + 1 < len; i += 2) out.append(QChar(quint16((quint8(data[i]) << 8) | quint8(data[i + 1]))));
        return true;
    }
    return false;
}

QString fitToField(const QString &s, int fieldLen, bool lengthByte) {
    const int room = fieldLen - (lengthByte ? 2 : 1);   // compression id, and the length byte
    if (room <= 0) return {};
    const int perChar = fitsEight(s) ? 1 : 2;
    int n = qMin<int>(s.size(), room / perChar);
    if (n > 0 && n < s.size() && s.at(n - 1).isHighSurrogate()) --n;   // never half a pair
    QString cut = s.left(n);
    // A cut 16-bit string may now fit 8 bits and hold more: only when every char of s fits.
    return cut;
}

QByteArray dstring(const QString &s, int fieldLen) {
    QByteArray b(fieldLen, '\0');
    const QByteArray c = compressUnicode(fitToField(s, fieldLen));
    if (c.isEmpty()) return b;
    putBytes(b, 0, c);
    put8(b, fieldLen - 1, quint8(c.size()));
    return b;
}

QString readDstring(const QByteArray &b, int off, int fieldLen) {
    int used = get8(b, off + fieldLen - 1);
    if (used > fieldLen - 1) used = fieldLen - 1;
    QString s;
    if (!uncompressUnicode(b.constData() + off, used, s)) return {};
    return s;
}

// ---- entity identifiers ----------------------------------------------------------------------

QByteArray regid(const char *ident, SuffixKind kind, quint16 revision, quint8 flags) {
    QByteArray b(32, '\0');
    std::memcpy(b.data() + 1, ident, qMin<size_t>(23, std::strlen(ident)));
    switch (kind) {
    case SuffixKind::Domain:
        put16(b, 24, revision);
        put8(b, 26, flags);
        break;
    case SuffixKind::Udf:
        put16(b, 24, revision);
        put8(b, 26, 4);   // OS class: UNIX
        put8(b, 27, 5);   // OS identifier: Linux
        break;
    case SuffixKind::Implementation:
        put8(b, 24, 4);
        put8(b, 25, 5);
        break;
    case SuffixKind::None:
        break;
    }
    return b;
}

QByteArray domainId(quint16 revision) { return regid("*OSTA UDF Compliant", SuffixKind::Domain, revision); }
QByteArray implementationId() {
    static const QByteArray id = regid("*Quellmore", SuffixKind::Implementation);
    return id;
}
QByteArray udfId(const char *ident, quint16 revision) { return regid(ident, SuffixKind::Udf, revision); }

QString regidIdentifier(const QByteArray &b, int off) {
    QByteArray id = b.mid(off + 1, 23);
    const int nul = id.indexOf('\0');
    if (nul >= 0) id.truncate(nul);
    return QString::fromLatin1(id);
}

quint16 regidRevision(const QByteArray &b, int off) { return get16(b, off + 24); }

// ---- addresses -------------------------------------------------------------------------------

QByteArray extentAd(quint32 length, quint32 location) {
    QByteArray b(8, '\0');
    put32(b, 0, length);
    put32(b, 4, location);
    return b;
}

QByteArray shortAd(quint32 bytes, quint32 block, quint8 type) {
    QByteArray b(8, '\0');
    put32(b, 0, (quint32(type) << 30) | bytes);
    put32(b, 4, block);
    return b;
}

QByteArray longAd(quint32 bytes, LbAddr addr, quint32 uniqueId, quint8 type) {
    QByteArray b(16, '\0');
    put32(b, 0, (quint32(type) << 30) | bytes);
    put32(b, 4, addr.block);
    put16(b, 8, addr.partition);
    put32(b, 12, uniqueId);
    return b;
}

LbAddr readLbAddr(const QByteArray &b, int off) { return {get32(b, off), get16(b, off + 4)}; }
ExtentAd readExtentAd(const QByteArray &b, int off) { return {get32(b, off), get32(b, off + 4)}; }

Extent readShortAd(const QByteArray &b, int off, quint16 partition) {
    const quint32 len = get32(b, off);
    return {len & 0x3FFFFFFF, get32(b, off + 4), partition, quint8(len >> 30)};
}

Extent readLongAd(const QByteArray &b, int off) {
    const quint32 len = get32(b, off);
    return {len & 0x3FFFFFFF, get32(b, off + 4), get16(b, off + 8), quint8(len >> 30)};
}

QVector<Extent> splitExtent(quint64 bytes, quint32 block, quint16 partition) {
    QVector<Extent> out;
    while (bytes > 0) {
        const quint32 n = quint32(qMin<quint64>(bytes, MaxExtentBytes));
        out.append({n, block, partition, 0});
        bytes -= n;
        block += n / BlockSize;
    }
    return out;
}

// ---- volume structures -----------------------------------------------------------------------

QByteArray volumeStructure(const char *ident) {
    QByteArray b(BlockSize, '\0');
    std::memcpy(b.data() + 1, ident, 5);
    put8(b, 6, 1);
    return b;
}

QByteArray anchor(quint32 location, ExtentAd main, ExtentAd reserve, quint16 rev) {
    QByteArray b(512, '\0');
    putBytes(b, 16, extentAd(main.length, main.location));
    putBytes(b, 24, extentAd(reserve.length, reserve.location));
    finishTag(b, TagAnchor, descriptorVersion(rev), location);
    return b;
}

QByteArray primaryVolume(quint32 location, quint32 seq, const VolumeInfo &v) {
    QByteArray b(512, '\0');
    put32(b, 16, seq);
    put32(b, 20, 0);                                   // primary volume descriptor number
    putBytes(b, 24, dstring(v.volumeId, 32));
    put16(b, 56, 1);                                   // volume sequence number
    put16(b, 58, 1);                                   // maximum volume sequence number
    put16(b, 60, 2);                                   // interchange level (single volume)
    put16(b, 62, 3);
    put32(b, 64, 1);                                   // character set list: CS0
    put32(b, 68, 1);
    putBytes(b, 72, dstring(v.volumeSetId, 128));
    putBytes(b, 200, charspecCs0());
    putBytes(b, 264, charspecCs0());
    putBytes(b, 344, implementationId());              // application identifier
    putBytes(b, 376, timestamp(v.recorded));
    putBytes(b, 388, implementationId());
    finishTag(b, TagPrimaryVolume, descriptorVersion(v.revision), location);
    return b;
}

QByteArray lvInfo(quint32 location, quint32 seq, const VolumeInfo &v) {
    QByteArray b(512, '\0');
    put32(b, 16, seq);
    putBytes(b, 20, udfId("*UDF LV Info", v.revision));
    putBytes(b, 52, charspecCs0());
    putBytes(b, 116, dstring(v.logicalVolumeId, 128));
    putBytes(b, 352, implementationId());
    finishTag(b, TagImplementationUse, descriptorVersion(v.revision), location);
    return b;
}

QByteArray partition(quint32 location, quint32 seq, const PartitionInfo &p, quint16 rev) {
    QByteArray b(512, '\0');
    put32(b, 16, seq);
    put16(b, 20, 1);                                   // allocated
    put16(b, 22, p.number);
    putBytes(b, 24, regid(rev >= Rev200 ? "+NSR03" : "+NSR02", SuffixKind::None));
    if (p.spaceBitmap.length) putBytes(b, 56 + 8, shortAd(p.spaceBitmap.length, p.spaceBitmap.location));
    put32(b, 184, p.access);
    put32(b, 188, p.start);
    put32(b, 192, p.length);
    putBytes(b, 196, implementationId());
    finishTag(b, TagPartition, descriptorVersion(rev), location);
    return b;
}

QByteArray partitionMapType1(quint16 partitionNumber) {
    QByteArray b(6, '\0');
    put8(b, 0, 1);
    put8(b, 1, 6);
    put16(b, 2, 1);
    put16(b, 4, partitionNumber);
    return b;
}

static QByteArray type2Map(const char *ident, quint16 partitionNumber, quint16 rev) {
    QByteArray b(64, '\0');
    put8(b, 0, 2);
    put8(b, 1, 64);
    putBytes(b, 4, udfId(ident, rev));
    put16(b, 36, 1);
    put16(b, 38, partitionNumber);
    return b;
}

QByteArray partitionMapVirtual(quint16 partitionNumber, quint16 rev) {
    return type2Map("*UDF Virtual Partition", partitionNumber, rev);
}

QByteArray partitionMapSparable(quint16 partitionNumber, const SparingInfo &s, quint16 rev) {
    QByteArray b = type2Map("*UDF Sparable Partition", partitionNumber, rev);
    put16(b, 40, s.packetLength);
    put8(b, 42, quint8(s.tableLocations.size()));
    put32(b, 44, s.tableSize);
    for (int i = 0; i < s.tableLocations.size() && i < 4; ++i) put32(b, 48 + 4 * i, s.tableLocations[i]);
    return b;
}

QByteArray partitionMapMetadata(quint16 partitionNumber, const MetadataInfo &m, quint16 rev) {
    QByteArray b = type2Map("*UDF Metadata Partition", partitionNumber, rev);
    put32(b, 40, m.fileLocation);
    put32(b, 44, m.mirrorLocation);
    put32(b, 48, m.bitmapLocation);
    put32(b, 52, m.allocationUnit);
    put16(b, 56, m.alignmentUnit);
    put8(b, 58, m.duplicate ? 1 : 0);
    return b;
}

QByteArray logicalVolume(quint32 location, quint32 seq, const VolumeInfo &v, LbAddr fileSet, quint32 fileSetBytes,
                         const QVector<QByteArray> &maps, ExtentAd integrityExtent) {
    QByteArray mapTable;
    for (const QByteArray &m : maps) mapTable += m;
    QByteArray b(440 + mapTable.size(), '\0');
    put32(b, 16, seq);
    putBytes(b, 20, charspecCs0());
    putBytes(b, 84, dstring(v.logicalVolumeId, 128));
    put32(b, 212, BlockSize);
    putBytes(b, 216, domainId(v.revision));
    putBytes(b, 248, longAd(fileSetBytes, fileSet));
    put32(b, 264, quint32(mapTable.size()));
    put32(b, 268, quint32(maps.size()));
    putBytes(b, 272, implementationId());
    putBytes(b, 432, extentAd(integrityExtent.length, integrityExtent.location));
    putBytes(b, 440, mapTable);
    finishTag(b, TagLogicalVolume, descriptorVersion(v.revision), location);
    return b;
}

QByteArray unallocatedSpace(quint32 location, quint32 seq, const QVector<ExtentAd> &free, quint16 rev) {
    QByteArray b(24 + 8 * free.size(), '\0');
    put32(b, 16, seq);
    put32(b, 20, quint32(free.size()));
    for (int i = 0; i < free.size(); ++i) putBytes(b, 24 + 8 * i, extentAd(free[i].length, free[i].location));
    finishTag(b, TagUnallocatedSpace, descriptorVersion(rev), location);
    return b;
}

QByteArray terminating(quint32 location, quint16 rev) {
    QByteArray b(512, '\0');
    finishTag(b, TagTerminating, descriptorVersion(rev), location);
    return b;
}

QByteArray integrity(quint32 location, const IntegrityInfo &i, quint16 rev) {
    const int n = int(i.freeSpace.size());
    const int implUse = 46;
    QByteArray b(80 + 8 * n + implUse, '\0');
    putBytes(b, 16, timestamp(i.recorded));
    put32(b, 28, i.closed ? 1 : 0);
    put64(b, 40, i.nextUniqueId);
    put32(b, 72, quint32(n));
    put32(b, 76, quint32(implUse));
    for (int k = 0; k < n; ++k) {
        put32(b, 80 + 4 * k, i.freeSpace[k]);
        put32(b, 80 + 4 * n + 4 * k, i.size.value(k));
    }
    const int iu = 80 + 8 * n;
    putBytes(b, iu, implementationId());
    put32(b, iu + 32, i.files);
    put32(b, iu + 36, i.directories);
    put16(b, iu + 40, i.minRead);
    put16(b, iu + 42, i.minWrite);
    put16(b, iu + 44, i.maxWrite);
    finishTag(b, TagIntegrity, descriptorVersion(rev), location);
    return b;
}

// ---- file structures -------------------------------------------------------------------------

QByteArray fileSet(quint32 location, const VolumeInfo &v, LbAddr root, quint16 rev) {
    QByteArray b(512, '\0');
    putBytes(b, 16, timestamp(v.recorded));
    put16(b, 28, 3);
    put16(b, 30, 3);
    put32(b, 32, 1);
    put32(b, 36, 1);
    putBytes(b, 48, charspecCs0());
    putBytes(b, 112, dstring(v.logicalVolumeId, 128));
    putBytes(b, 240, charspecCs0());
    putBytes(b, 304, dstring(v.logicalVolumeId, 32));
    putBytes(b, 400, longAd(BlockSize, root));
    putBytes(b, 416, domainId(rev));
    finishTag(b, TagFileSet, descriptorVersion(rev), location);
    return b;
}

static constexpr int kEaBytes = 24 + 32;   // header + File Times attribute with one time

int fileEntryAdRoom(bool extended, bool creationEa) {
    return BlockSize - (extended ? 216 : 176) - (creationEa && !extended ? kEaBytes : 0);
}

static void putIcbTag(QByteArray &b, quint8 fileType, quint8 adType) {
    put16(b, 16 + 4, 4);          // strategy 4
    put16(b, 16 + 8, 1);          // maximum number of entries
    put8(b, 16 + 11, fileType);
    put16(b, 16 + 18, adType);
}

QByteArray fileEntry(quint32 location, const FileEntryInfo &f, quint16 rev) {
    const bool ea = f.creationEa && !f.extended && f.created.size() == 12 && f.created.count('\0') != 12;
    const int head = f.extended ? 216 : 176;
    const int eaLen = ea ? kEaBytes : 0;
    const int total = head + eaLen + int(f.allocation.size());
    if (total > BlockSize) return {};
    QByteArray b(total, '\0');
    const quint16 ver = descriptorVersion(rev);
    putIcbTag(b, f.fileType, f.adType);
    put32(b, 36, 0xFFFFFFFFu);     // uid, gid: not specified
    put32(b, 40, 0xFFFFFFFFu);
    put32(b, 44, f.permissions);
    put16(b, 48, f.linkCount);
    put64(b, 56, f.size);
    static const QByteArray zeroTime(12, '\0');
    auto t = [&](const QByteArray &x) -> const QByteArray & { return x.size() == 12 ? x : zeroTime; };
    if (f.extended) {
        put64(b, 64, f.size);      // object size
        put64(b, 72, f.blocksRecorded);
        putBytes(b, 80, t(f.accessed));
        putBytes(b, 92, t(f.modified));
        putBytes(b, 104, t(f.created));
        putBytes(b, 116, t(f.modified));
        put32(b, 128, 1);          // checkpoint
        putBytes(b, 168, implementationId());
        put64(b, 200, f.uniqueId);
        put32(b, 208, quint32(eaLen));
        put32(b, 212, quint32(f.allocation.size()));
    } else {
        put64(b, 64, f.blocksRecorded);
        putBytes(b, 72, t(f.accessed));
        putBytes(b, 84, t(f.modified));
        putBytes(b, 96, t(f.modified));
        put32(b, 108, 1);
        putBytes(b, 128, implementationId());
        put64(b, 160, f.uniqueId);
        put32(b, 168, quint32(eaLen));
        put32(b, 172, quint32(f.allocation.size()));
    }
    if (ea) {
        // Extended attribute header, then the File Times attribute holding the creation time.
        QByteArray h(24, '\0');
        put32(h, 16, kEaBytes);    // no implementation or application attributes
        put32(h, 20, kEaBytes);
        finishTag(h, TagExtendedAttributeHeader, ver, location, 8);
        putBytes(b, head, h);
        const int a = head + 24;
        put32(b, a, 5);            // File Times
        put8(b, a + 4, 1);
        put32(b, a + 8, 32);
        put32(b, a + 12, 12);
        put32(b, a + 16, 1);       // creation time present
        putBytes(b, a + 20, f.created);
    }
    putBytes(b, head + eaLen, f.allocation);
    finishTag(b, f.extended ? TagExtendedFileEntry : TagFileEntry, ver, location);
    return b;
}

int fileIdentifierSize(const QString &name, bool parent) {
    const int fi = parent ? 0 : compressedSize(name);
    return (38 + fi + 3) & ~3;
}

QByteArray fileIdentifier(quint32 location, const QString &name, quint8 characteristics, LbAddr icb,
                          quint32 uniqueId, quint16 rev, bool parent) {
    const QByteArray fi = parent ? QByteArray() : compressUnicode(name);
    QByteArray b((38 + int(fi.size()) + 3) & ~3, '\0');
    put16(b, 16, 1);
    put8(b, 18, characteristics);
    put8(b, 19, quint8(fi.size()));
    putBytes(b, 20, longAd(BlockSize, icb, rev >= Rev200 ? uniqueId : 0));
    put16(b, 36, 0);
    putBytes(b, 38, fi);
    finishTag(b, TagFileIdentifier, descriptorVersion(rev), location);
    return b;
}

QByteArray spaceBitmap(quint32 location, quint32 blocks, const QVector<QPair<quint32, quint32>> &freeRuns, quint16 rev) {
    const quint32 bytes = (blocks + 7) / 8;
    QByteArray b(int(24 + bytes), '\0');
    put32(b, 16, blocks);
    put32(b, 20, bytes);
    for (const auto &r : freeRuns)
        for (quint32 k = r.first; k < r.first + r.second && k < blocks; ++k) b[int(24 + k / 8)] = char(quint8(b[int(24 + k / 8)]) | (1u << (k % 8)));
    const int crcLen = b.size() - 16 <= 0xFFFF ? int(b.size() - 16) : 8;
    finishTag(b, TagSpaceBitmap, descriptorVersion(rev), location, crcLen);
    return b;
}

QByteArray sparingTable(quint32 location, quint32 spareStart, int entries, quint16 packetLength, quint16 rev) {
    QByteArray b(56 + 8 * entries, '\0');
    putBytes(b, 16, udfId("*UDF Sparing Table", rev));
    put16(b, 48, quint16(entries));
    put32(b, 52, 0);
    for (int i = 0; i < entries; ++i) {
        put32(b, 56 + 8 * i, 0xFFFFFFFFu);                        // available
        put32(b, 60 + 8 * i, spareStart + quint32(i) * packetLength);
    }
    finishTag(b, 0, descriptorVersion(rev), location);
    return b;
}

QByteArray vatData(const QVector<quint32> &map, const VolumeInfo &v, quint32 files, quint32 dirs, quint16 rev) {
    if (rev < Rev200) {
        QByteArray b(4 * map.size() + 36, '\0');
        for (int i = 0; i < map.size(); ++i) put32(b, 4 * i, map[i]);
        putBytes(b, 4 * int(map.size()), udfId("*UDF Virtual Alloc Tbl", rev));
        put32(b, 4 * int(map.size()) + 32, 0xFFFFFFFFu);          // no previous VAT
        return b;
    }
    QByteArray b(152 + 4 * map.size(), '\0');
    put16(b, 0, 152);
    put16(b, 2, 0);
    putBytes(b, 4, dstring(v.logicalVolumeId, 128));
    put32(b, 132, 0xFFFFFFFFu);
    put32(b, 136, files);
    put32(b, 140, dirs);
    put16(b, 144, rev);
    put16(b, 146, rev);
    put16(b, 148, rev);
    for (int i = 0; i < map.size(); ++i) put32(b, 152 + 4 * i, map[i]);
    return b;
}

// ---- parsers ---------------------------------------------------------------------------------

std::optional<ParsedAnchor> parseAnchor(const QByteArray &sector, quint32 location, QString &error) {
    if (!readTag(sector, 0, error, TagAnchor, location)) return std::nullopt;
    return ParsedAnchor{readExtentAd(sector, 16), readExtentAd(sector, 24)};
}

std::optional<ParsedLogicalVolume> parseLogicalVolume(const QByteArray &desc, QString &error) {
    if (!readTag(desc, 0, error, TagLogicalVolume)) return std::nullopt;
    if (desc.size() < 440) { error = QStringLiteral("UDF logical volume descriptor is truncated"); return std::nullopt; }
    ParsedLogicalVolume lv;
    lv.identifier = readDstring(desc, 84, 128);
    if (get32(desc, 212) != BlockSize) { error = QStringLiteral("UDF logical block size %1 is not supported").arg(get32(desc, 212)); return std::nullopt; }
    lv.domainRevision = regidRevision(desc, 216);
    lv.fileSet = readLbAddr(desc, 248 + 4);
    lv.integrity = readExtentAd(desc, 432);
    const quint32 mapLen = get32(desc, 264), count = get32(desc, 268);
    if (440 + qint64(mapLen) > desc.size() || count > 64) { error = QStringLiteral("UDF partition maps lie outside the descriptor"); return std::nullopt; }
    int off = 440;
    for (quint32 i = 0; i < count; ++i) {
        if (off + 2 > 440 + int(mapLen)) { error = QStringLiteral("UDF partition map table is truncated"); return std::nullopt; }
        const int type = get8(desc, off), len = get8(desc, off + 1);
        if (len < 6 || off + len > 440 + int(mapLen)) { error = QStringLiteral("UDF partition map has a bad length"); return std::nullopt; }
        ParsedPartitionMap m;
        m.type = type;
        if (type == 1) {
            m.partitionNumber = get16(desc, off + 4);
        } else if (type == 2 && len >= 64) {
            const QString id = regidIdentifier(desc, off + 4);
            m.partitionNumber = get16(desc, off + 38);
            if (id == QLatin1String("*UDF Virtual Partition")) {
                m.kind = ParsedPartitionMap::Virtual;
            } else if (id == QLatin1String("*UDF Sparable Partition")) {
                m.kind = ParsedPartitionMap::Sparable;
                m.sparing.packetLength = get16(desc, off + 40);
                const int n = qMin<int>(get8(desc, off + 42), 4);
                m.sparing.tableSize = get32(desc, off + 44);
                for (int k = 0; k < n; ++k) m.sparing.tableLocations.append(get32(desc, off + 48 + 4 * k));
            } else if (id == QLatin1String("*UDF Metadata Partition")) {
                m.kind = ParsedPartitionMap::Metadata;
                m.metadata.fileLocation = get32(desc, off + 40);
                m.metadata.mirrorLocation = get32(desc, off + 44);
                m.metadata.bitmapLocation = get32(desc, off + 48);
                m.metadata.allocationUnit = get32(desc, off + 52);
                m.metadata.alignmentUnit = get16(desc, off + 56);
                m.metadata.duplicate = get8(desc, off + 58) & 1;
            } else {
                m.kind = ParsedPartitionMap::Unknown;
            }
        } else {
            m.kind = ParsedPartitionMap::Unknown;
        }
        lv.maps.append(m);
        off += len;
    }
    return lv;
}

std::optional<ParsedPartition> parsePartition(const QByteArray &desc, QString &error) {
    if (!readTag(desc, 0, error, TagPartition)) return std::nullopt;
    if (desc.size() < 512) { error = QStringLiteral("UDF partition descriptor is truncated"); return std::nullopt; }
    return ParsedPartition{get16(desc, 22), get32(desc, 188), get32(desc, 192), get32(desc, 184), regidIdentifier(desc, 24)};
}

std::optional<QString> parsePrimaryVolumeId(const QByteArray &desc, QString &error) {
    if (!readTag(desc, 0, error, TagPrimaryVolume)) return std::nullopt;
    if (desc.size() < 512) { error = QStringLiteral("UDF primary volume descriptor is truncated"); return std::nullopt; }
    return readDstring(desc, 24, 32);
}

std::optional<ParsedFileEntry> parseFileEntry(const QByteArray &block, quint32 location, quint16 partition, QString &error) {
    const auto tag = readTag(block, 0, error, -1, location);
    if (!tag) return std::nullopt;
    if (tag->id != TagFileEntry && tag->id != TagExtendedFileEntry) {
        error = QStringLiteral("UDF descriptor %1 found where a file entry was expected").arg(tag->id);
        return std::nullopt;
    }
    ParsedFileEntry f;
    f.extended = tag->id == TagExtendedFileEntry;
    const int head = f.extended ? 216 : 176;
    if (block.size() < head) { error = QStringLiteral("UDF file entry is truncated"); return std::nullopt; }
    f.fileType = get8(block, 16 + 11);
    f.adType = get16(block, 16 + 18) & 7;
    f.linkCount = get16(block, 48);
    f.size = get64(block, 56);
    const quint32 eaLen = get32(block, f.extended ? 208 : 168), adLen = get32(block, f.extended ? 212 : 172);
    if (qint64(head) + eaLen + adLen > block.size()) { error = QStringLiteral("UDF file entry lengths exceed its block"); return std::nullopt; }
    if (f.extended) {
        f.accessed = readTimestamp(block, 80);
        f.modified = readTimestamp(block, 92);
        f.created = readTimestamp(block, 104);
        f.uniqueId = get64(block, 200);
    } else {
        f.accessed = readTimestamp(block, 72);
        f.modified = readTimestamp(block, 84);
        f.uniqueId = get64(block, 160);
        // A File Times attribute after the extended attribute header holds the creation time.
        if (eaLen >= 24 + 32) {
            QString eaErr;
            if (readTag(block, head, eaErr, TagExtendedAttributeHeader)) {
                const quint32 end = qMin<quint32>(get32(block, head + 16), eaLen);
                for (quint32 a = 24; a + 12 <= end;) {
                    const quint32 type = get32(block, head + int(a)), len = get32(block, head + int(a) + 8);
                    if (len < 12 || a + len > end) break;
                    if (type == 5 && len >= 32 && (get32(block, head + int(a) + 16) & 1)) f.created = readTimestamp(block, head + int(a) + 20);
                    a += len;
                }
            }
        }
    }
    const int ad = head + int(eaLen);
    if (f.adType == AdEmbedded) {
        f.embedded = block.mid(ad, int(adLen));
    } else if (f.adType == AdShort || f.adType == AdLong) {
        const int step = f.adType == AdShort ? 8 : 16;
        for (int off = ad; off + step <= ad + int(adLen); off += step) {
            const Extent e = f.adType == AdShort ? readShortAd(block, off, partition) : readLongAd(block, off);
            if (e.bytes == 0) break;
            f.extents.append(e);
        }
    } else {
        error = QStringLiteral("UDF extended allocation descriptors are not supported");
        return std::nullopt;
    }
    return f;
}

std::optional<ParsedFileIdentifier> parseFileIdentifier(const QByteArray &stream, int off, QString &error) {
    if (off + 38 > stream.size()) { error = QStringLiteral("UDF file identifier is truncated"); return std::nullopt; }
    if (!readTag(stream, off, error, TagFileIdentifier)) return std::nullopt;
    ParsedFileIdentifier p;
    p.characteristics = get8(stream, off + 18);
    const int lfi = get8(stream, off + 19);
    p.icb = readLbAddr(stream, off + 20 + 4);
    p.uniqueId = get32(stream, off + 20 + 12);
    const int liu = get16(stream, off + 36);
    p.size = (38 + liu + lfi + 3) & ~3;
    if (off + 38 + liu + lfi > stream.size()) { error = QStringLiteral("UDF file identifier is truncated"); return std::nullopt; }
    if (!(p.characteristics & FidParent) && !uncompressUnicode(stream.constData() + off + 38 + liu, lfi, p.name)) {
        error = QStringLiteral("UDF file identifier has an unknown character compression");
        return std::nullopt;
    }
    return p;
}

int fileIdentifierSpan(const QByteArray &stream, int off) {
    if (off < 0 || off + 38 > stream.size()) return 0;
    const int used = 38 + get16(stream, off + 36) + get8(stream, off + 19);
    return off + used <= stream.size() ? (used + 3) & ~3 : 0;
}

std::optional<ParsedFileSet> parseFileSet(const QByteArray &desc, quint32 location, QString &error) {
    if (!readTag(desc, 0, error, TagFileSet, location)) return std::nullopt;
    if (desc.size() < 512) { error = QStringLiteral("UDF file set descriptor is truncated"); return std::nullopt; }
    return ParsedFileSet{readLbAddr(desc, 400 + 4), readDstring(desc, 112, 128), readDstring(desc, 304, 32)};
}

std::optional<ParsedIntegrity> parseIntegrity(const QByteArray &desc, QString &error) {
    if (!readTag(desc, 0, error, TagIntegrity)) return std::nullopt;
    if (desc.size() < 80) { error = QStringLiteral("UDF integrity descriptor is truncated"); return std::nullopt; }
    ParsedIntegrity p;
    p.closed = get32(desc, 28) == 1;
    p.nextUniqueId = get64(desc, 40);
    const quint32 n = get32(desc, 72), iuLen = get32(desc, 76);
    const qint64 iu = 80 + 8 * qint64(n);
    if (n > 64 || iu + iuLen > desc.size()) { error = QStringLiteral("UDF integrity descriptor is truncated"); return std::nullopt; }
    if (iuLen >= 46) {
        p.files = get32(desc, int(iu) + 32);
        p.directories = get32(desc, int(iu) + 36);
        p.minRead = get16(desc, int(iu) + 40);
        p.minWrite = get16(desc, int(iu) + 42);
        p.maxWrite = get16(desc, int(iu) + 44);
    }
    return p;
}

}  // namespace tessamond::udf
