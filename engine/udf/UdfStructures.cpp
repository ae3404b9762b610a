/*
 * Builds and parses the on-disc structures of a UDF file system image: little-endian field access,
 * the 16-byte descriptor tag with its checksum and CRC, timestamps, compressed Unicode strings,
 * entity identifiers, address descriptors, and the volume and file descriptors made from them.
 * Each tagged builder allocates a zero-filled QByteArray laid out by the header's offset
 * constants, fills its fields, and calls finishTag after every other write, because the tag's CRC
 * and checksum cover those bytes. Each parser first validates the tag through readTag, then
 * bounds-checks any length it reads from the data, and on failure returns std::nullopt with a
 * message in the caller's error string. The only shared state is the CRC table and the cached
 * implementation identifier, each built once and then only read.
 */
#include "engine/udf/UdfStructures.h"

#include "engine/image/CivilDate.h"

#include <QTimeZone>
#include <cstring>

namespace tessamond::udf {

// ---- primitives ------------------------------------------------------------------------------

// One data() call per field: indexing a QByteArray checks for sharing on every byte.
template <int N>
static void putLe(QByteArray &b, int off, quint64 v)
{
    // Writes the low N bytes of v, least significant first; e.g. put32 of 0x11223344 stores 44 33
    // 22 11. Nothing checks bounds, so the caller must size b to hold off + N bytes.
    char *p = b.data() + off;
    for (int i = 0; i < N; ++i)
        p[i] = char(v >> (8 * i));
}
void put8(QByteArray &b, int off, quint8 v) { b.data()[off] = char(v); }
void put16(QByteArray &b, int off, quint16 v) { putLe<2>(b, off, v); }
void put32(QByteArray &b, int off, quint32 v) { putLe<4>(b, off, v); }
void put64(QByteArray &b, int off, quint64 v) { putLe<8>(b, off, v); }
// The readers build wider values from narrower ones in little-endian order, and each needs off
// plus the field width to lie inside b.
quint8 get8(const QByteArray &b, int off) { return quint8(b[off]); }
// Each byte goes through quint8 before the shift so that a byte such as 0xFF, stored in a signed
// char, does not sign-extend into the upper bits.
quint16 get16(const QByteArray &b, int off) { return quint16(quint8(b[off]) | (quint8(b[off + 1]) << 8)); }
quint32 get32(const QByteArray &b, int off) { return quint32(get16(b, off)) | (quint32(get16(b, off + 2)) << 16); }
quint64 get64(const QByteArray &b, int off) { return quint64(get32(b, off)) | (quint64(get32(b, off + 4)) << 32); }

static void putBytes(QByteArray &b, int off, const QByteArray &src)
{
    // Copies all of src at off with no bounds check; every builder sizes its buffer so the copy
    // fits.
    std::memcpy(b.data() + off, src.constData(), size_t(src.size()));
}

namespace {
// Byte-wise table t1 and, for two bytes per step, t2[i] = CRC of i followed by a zero byte.
struct CrcTable {
    // t1 is the byte-wise table and t2 is the two-byte table; crc16 uses both on every pair of
    // input bytes.
    quint16 t1[256], t2[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            // The byte is placed in the top half of the register and shifted out MSB first through
            // eight steps of polynomial 0x1021, with no reflection.
            quint16 c = quint16(i << 8);
            for (int k = 0; k < 8; ++k)
                c = (c & 0x8000) ? quint16((c << 1) ^ 0x1021) : quint16(c << 1);
            t1[i] = c;
        }
        // Feeding the zero byte into the register t1[i] shifts it left by eight and XORs in the
        // table entry for its outgoing top byte.
        for (int i = 0; i < 256; ++i)
            t2[i] = quint16((t1[i] << 8) ^ t1[t1[i] >> 8]);
    }
};
// Built once during static initialization and only read afterwards.
const CrcTable crcTable;
}   // namespace

// The register starts at 0 and is not XORed at the end, so an empty input gives 0.
quint16 crc16(const char *data, qsizetype len)
{
    const auto *p = reinterpret_cast<const quint8 *>(data);
    quint16 crc = 0;
    qsizetype i = 0;
    for (; i + 1 < len; i += 2) {
        // x is the register XORed with the next two bytes read as one big-endian word. Because the
        // table is linear in its index, t2[high] ^ t1[low] equals two byte-wise steps with half
        // the loop iterations.
        const quint16 x = quint16(crc ^ ((p[i] << 8) | p[i + 1]));
        crc = quint16(crcTable.t2[x >> 8] ^ crcTable.t1[x & 0xFF]);
    }
    // An odd final byte takes a single byte-wise step; e.g. len 5 makes two pair steps and then
    // this one.
    if (i < len)
        crc = quint16((crc << 8) ^ crcTable.t1[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

// ---- tag -------------------------------------------------------------------------------------

quint8 tagChecksum(const char *tag16)
{
    // Sums all 16 tag bytes modulo 256 except the checksum byte itself, so the result can be
    // stored in place without changing what a later check computes.
    quint8 sum = 0;
    for (int i = 0; i < DescriptorTag::Length; ++i)
        if (i != DescriptorTag::Checksum)
            sum = quint8(sum + quint8(tag16[i]));
    return sum;
}

// desc must start with the tag and be at least Length bytes long. A negative crcLength means the
// CRC covers the whole body after the tag.
void finishTag(QByteArray &desc, quint16 id, quint16 version, quint32 location, int crcLength, quint16 serial)
{
    using namespace DescriptorTag;
    if (crcLength < 0)
        crcLength = int(desc.size()) - Length;
    put16(desc, Identifier, id);
    put16(desc, Version, version);
    // The checksum is skipped by tagChecksum, so zeroing it here just clears stale content; the
    // next byte is the reserved tag byte.
    put8(desc, Checksum, 0);
    put8(desc, Checksum + 1, 0);   // reserved
    put16(desc, SerialNumber, serial);
    // The CRC covers crcLength bytes after the tag, which must not run past the end of desc. It
    // has to be computed after every body field has been written.
    put16(desc, Crc, crc16(desc.constData() + Length, crcLength));
    // The length field is 16 bits, so a body longer than 0xFFFF bytes needs a shorter explicit
    // crcLength, as spaceBitmap passes.
    put16(desc, CrcLength, quint16(crcLength));
    put32(desc, Location, location);
    // The checksum is written last because it sums the identifier, version, serial, CRC, CRC
    // length and location just stored.
    put8(desc, Checksum, tagChecksum(desc.constData()));
}

// A negative expectedId accepts any identifier, and an empty expectedLocation skips the location
// check. The checks run in order: bounds, checksum, identifier, body length, CRC, location. error
// receives the first failure's message and is left untouched on success.
std::optional<Tag> readTag(const QByteArray &data, int off, QString &error, int expectedId,
                           std::optional<quint32> expectedLocation)
{
    namespace F = DescriptorTag;
    // Checked before any field is read, so the get calls below stay inside data.
    if (off < 0 || off + F::Length > data.size()) {
        error = QStringLiteral("UDF descriptor tag lies outside the data read");
        return std::nullopt;
    }
    Tag t;
    t.id = get16(data, off + F::Identifier);
    t.version = get16(data, off + F::Version);
    t.checksum = get8(data, off + F::Checksum);
    t.serial = get16(data, off + F::SerialNumber);
    t.crc = get16(data, off + F::Crc);
    t.crcLength = get16(data, off + F::CrcLength);
    t.location = get32(data, off + F::Location);
    // The cheap 16-byte checksum runs first, so a block that is not a tag at all is rejected
    // before its identifier or CRC length is trusted.
    if (t.checksum != tagChecksum(data.constData() + off)) {
        error = QStringLiteral("UDF descriptor tag has a wrong checksum");
        return std::nullopt;
    }
    if (expectedId >= 0 && t.id != expectedId) {
        error = QStringLiteral("UDF descriptor %1 found where %2 was expected").arg(t.id).arg(expectedId);
        return std::nullopt;
    }
    // A CRC length read from the data could point past the buffer, so it is checked before crc16
    // reads that far.
    if (off + F::Length + qsizetype(t.crcLength) > data.size()) {
        error = QStringLiteral("UDF descriptor %1 is longer than the data read").arg(t.id);
        return std::nullopt;
    }
    if (crc16(data.constData() + off + F::Length, t.crcLength) != t.crc) {
        error = QStringLiteral("UDF descriptor %1 has a wrong CRC").arg(t.id);
        return std::nullopt;
    }
    // Compares the logical block recorded in the tag with the block the caller read it from, which
    // rejects a valid descriptor found at the wrong place.
    if (expectedLocation && t.location != *expectedLocation) {
        error = QStringLiteral("UDF descriptor %1 records location %2 but was read at %3")
                    .arg(t.id)
                    .arg(t.location)
                    .arg(*expectedLocation);
        return std::nullopt;
    }
    return t;
}

// ---- timestamps ------------------------------------------------------------------------------

namespace {
// Rounds toward negative infinity, where C++ division truncates toward zero; e.g. floorDiv(-1,
// 86400000) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
}   // namespace

// Plain arithmetic: this runs for every file entry of an image.
QByteArray timestampMs(qint64 msUtc, int offsetMinutes)
{
    using namespace Timestamp;
    // The all-zero result doubles as the no-time value: out-of-range input returns it unchanged,
    // and readTimestamp turns its zero year, month and day into an invalid QDateTime.
    QByteArray b(Size, '\0');
    constexpr qint64 msPerDay = 86400000;
    constexpr qint64 limit = qint64(3652059) * msPerDay;   // beyond 9999-12-31 either way
    // Rejecting out-of-range input before the offset is added and before civilFromDays runs keeps
    // all the following arithmetic well inside qint64.
    if (msUtc > limit || msUtc < -limit)
        return b;
    // The stored fields are local time, with the offset recorded beside them, so the offset is
    // added to UTC first.
    const qint64 local = msUtc + qint64(offsetMinutes) * 60000;
    // e.g. msUtc -1 with offset 0 gives days -1 and inDay 86399999, which is 23:59:59.999 on the
    // day before the epoch.
    const qint64 days = floorDiv(local, msPerDay);
    const qint64 inDay = local - days * msPerDay;
    qint64 year = 0;
    int month = 0, day = 0;
    image::civilFromDays(days, year, month, day);
    // Checked after the offset is applied, since an offset can push a time near either end into
    // year 0 or year 10000.
    if (year < 1 || year > 9999)
        return b;
    // The milliseconds are split into two fields; e.g. 123 ms becomes 12 centiseconds and 30
    // hundreds of microseconds. The microsecond field is always 0.
    const int ms = int(inDay % 1000);
    // The offset is stored as 12-bit two's complement with type 1 in the top four bits; e.g. -300
    // minutes gives 0xED4, and the field becomes 0x1ED4.
    put16(b, TypeAndTimezone, quint16((1u << 12) | (quint16(offsetMinutes) & 0x0FFF)));   // type 1: local time
    put16(b, Year, quint16(year));
    put8(b, Month, quint8(month));
    put8(b, Day, quint8(day));
    put8(b, Hour, quint8(inDay / 3600000));
    put8(b, Minute, quint8(inDay / 60000 % 60));
    put8(b, Second, quint8(inDay / 1000 % 60));
    put8(b, Centiseconds, quint8(ms / 10));
    put8(b, HundredsOfMicroseconds, quint8((ms % 10) * 10));
    put8(b, Microseconds, 0);
    return b;
}

QByteArray timestamp(const QDateTime &t)
{
    if (!t.isValid())
        return QByteArray(Timestamp::Size, '\0');
    // offsetFromUtc is in seconds, so the integer division drops any part of the offset below a
    // minute.
    return timestampMs(t.toMSecsSinceEpoch(), t.offsetFromUtc() / 60);
}

// The caller must keep off + Timestamp::Size inside b; the fields are not range-checked before
// QDate and QTime validate them.
QDateTime readTimestamp(const QByteArray &b, int off)
{
    using namespace Timestamp;
    const quint16 tz = get16(b, off + TypeAndTimezone);
    // The year is read as signed 16 bits, so a negative stored year fails the year < 1 test
    // instead of becoming a large positive year.
    const int year = qint16(get16(b, off + Year));
    const QDate d(year, get8(b, off + Month), get8(b, off + Day));
    const int cs = get8(b, off + Centiseconds), hus = get8(b, off + HundredsOfMicroseconds);
    // Centiseconds and hundreds of microseconds are folded back into milliseconds and capped at
    // 999, so a field such as 255 centiseconds still yields a valid QTime.
    const QTime t(get8(b, off + Hour), get8(b, off + Minute), get8(b, off + Second), qMin(999, cs * 10 + hus / 10));
    if (!d.isValid() || !t.isValid() || year < 1)
        return {};
    // Sign-extends the 12-bit offset; e.g. 0xED4 is 3796, its 0x800 bit is set, and 3796 - 4096
    // gives -300.
    int offset = tz & 0x0FFF;
    if (offset & 0x800)
        offset -= 0x1000;
    // A type other than 1, the value -2047, or an offset beyond a day either way is read as UTC,
    // and the time is kept rather than rejected.
    if ((tz >> 12) != 1 || offset == -2047 || offset < -1440 || offset > 1440)
        offset = 0;
    return QDateTime(d, t, Qt::OffsetFromUTC, offset * 60);
}

// ---- character sets and strings --------------------------------------------------------------

QByteArray charspecCs0()
{
    // The type byte stays 0 from the zero fill. The information text is copied without its
    // terminator, and the rest of the field remains zero.
    QByteArray b(CharSpec::Size, '\0');   // type 0: CS0
    static const char info[] = "OSTA Compressed Unicode";
    std::memcpy(b.data() + CharSpec::Information, info, sizeof(info) - 1);
    return b;
}

// True when every UTF-16 unit is at most 0xFF, which is exactly when the 8-bit compression can
// hold the string. Surrogate halves always fail this test.
static bool fitsEight(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Gives the size of compressUnicode's output without building it: "abc" gives 4, and a three-unit
// string with any unit above 0xFF gives 7. Empty gives 0, with no compression byte.
static int compressedSize(const QString &s)
{
    if (s.isEmpty())
        return 0;
    return 1 + int(s.size()) * (fitsEight(s) ? 1 : 2);
}

// Compression id 8 stores one byte per unit, and id 16 stores two bytes per unit, high byte first.
// An empty string gives an empty array, so callers leave their field all zero.
QByteArray compressUnicode(const QString &s)
{
    if (s.isEmpty())
        return {};
    const bool eight = fitsEight(s);
    QByteArray out(compressedSize(s), Qt::Uninitialized);
    char *p = out.data();
    *p++ = char(eight ? 8 : 16);
    for (QChar c : s) {
        if (!eight)
            *p++ = char(c.unicode() >> 8);
        *p++ = char(c.unicode() & 0xFF);
    }
    return out;
}

// Inverts compressUnicode. It returns false for any other compression id, or for a 16-bit payload
// of odd length. out is cleared first, so it is empty both for len <= 0 and on failure.
bool uncompressUnicode(const char *data, int len, QString &out)
{
    out.clear();
    if (len <= 0)
        return true;
    const quint8 id = quint8(data[0]);
    if (id == 8) {
        out.reserve(len - 1);
        // Each 8-bit byte is taken directly as a Latin-1 code point.
        for (int i = 1; i < len; ++i)
            out.append(QChar(quint8(data[i])));
        return true;
    }
    // The parity check guarantees that the loop below never reads half a unit; e.g. len 1 with id
    // 16 gives an empty string and true.
    if (id == 16 && (len - 1) % 2 == 0) {
        out.reserve((len - 1) / 2);
        for (int i = 1; i + 1 < len; i += 2)
            out.append(QChar(quint16((quint8(data[i]) << 8) | quint8(data[i + 1]))));
        return true;
    }
    return false;
}

QString fitToField(const QString &s, int fieldLen, bool lengthByte)
{
    // e.g. fieldLen 32 with a length byte leaves 30 bytes, enough for 30 Latin-1 characters or 15
    // 16-bit units.
    const int room = fieldLen - (lengthByte ? 2 : 1);   // compression id, and the length byte
    if (room <= 0)
        return {};
    // The width is judged on all of s. A cut taken from a Latin-1 string stays Latin-1, so its
    // compressed size never exceeds room + 1.
    const int perChar = fitsEight(s) ? 1 : 2;
    int n = qMin<int>(s.size(), room / perChar);
    // If the cut would end on the first half of a surrogate pair, that half is dropped, so no lone
    // high surrogate is written.
    if (n > 0 && n < s.size() && s.at(n - 1).isHighSurrogate())
        --n;   // never half a pair
    QString cut = s.left(n);
    // A cut 16-bit string may now fit 8 bits and hold more: only when every char of s fits.
    return cut;
}

QByteArray dstring(const QString &s, int fieldLen)
{
    // The field is fieldLen bytes: the compressed text starts at byte 0, the last byte holds the
    // used length, and everything between is zero.
    QByteArray b(fieldLen, '\0');
    const QByteArray c = compressUnicode(fitToField(s, fieldLen));
    if (c.isEmpty())
        return b;
    putBytes(b, 0, c);
    // The stored length counts the compression id byte; e.g. "abc" is stored as 08 61 62 63 with a
    // length of 4.
    put8(b, fieldLen - 1, quint8(c.size()));
    return b;
}

QString readDstring(const QByteArray &b, int off, int fieldLen)
{
    // A corrupt length is clamped so decoding never reads the length byte itself or past the
    // field. An unknown compression id yields an empty string.
    int used = get8(b, off + fieldLen - 1);
    if (used > fieldLen - 1)
        used = fieldLen - 1;
    QString s;
    if (!uncompressUnicode(b.constData() + off, used, s))
        return {};
    return s;
}

// ---- entity identifiers ----------------------------------------------------------------------

QByteArray regid(const char *ident, SuffixKind kind, quint16 revision, quint8 flags)
{
    using namespace EntityId;
    QByteArray b(Size, '\0');
    // The identifier is copied up to IdentifierLength bytes. A full-length identifier has no
    // terminator, and a shorter one is padded by the zero fill.
    std::memcpy(b.data() + Identifier, ident, qMin<size_t>(IdentifierLength, std::strlen(ident)));
    // Each kind fills a different suffix layout. None leaves the suffix all zero, as the partition
    // contents identifier needs.
    switch (kind) {
    case SuffixKind::Domain:
        put16(b, SuffixRevision, revision);
        put8(b, SuffixDomainFlags, flags);
        break;
    case SuffixKind::Udf:
        put16(b, SuffixRevision, revision);
        put8(b, SuffixOsClass, 4);        // UNIX
        put8(b, SuffixOsIdentifier, 5);   // Linux
        break;
    case SuffixKind::Implementation:
        put8(b, ImplementationOsClass, 4);
        put8(b, ImplementationOsIdentifier, 5);
        break;
    case SuffixKind::None: break;
    }
    return b;
}

QByteArray domainId(quint16 revision) { return regid("*OSTA UDF Compliant", SuffixKind::Domain, revision); }
QByteArray implementationId()
{
    // Built on first use and then returned as a copy of the same implicitly shared array.
    static const QByteArray id = regid("*Quellmore", SuffixKind::Implementation);
    return id;
}
QByteArray udfId(const char *ident, quint16 revision) { return regid(ident, SuffixKind::Udf, revision); }

QString regidIdentifier(const QByteArray &b, int off)
{
    // mid returns fewer bytes when the field runs past b. The identifier ends at the first NUL and
    // is read as Latin-1.
    QByteArray id = b.mid(off + EntityId::Identifier, EntityId::IdentifierLength);
    const int nul = id.indexOf('\0');
    if (nul >= 0)
        id.truncate(nul);
    return QString::fromLatin1(id);
}

// Meaningful only for domain and UDF suffixes, which are the two kinds regid writes a revision
// into.
quint16 regidRevision(const QByteArray &b, int off) { return get16(b, off + EntityId::SuffixRevision); }

// ---- addresses -------------------------------------------------------------------------------

QByteArray extentAd(quint32 length, quint32 location)
{
    QByteArray b(ExtentAdField::Size, '\0');
    put32(b, ExtentAdField::Length, length);
    put32(b, ExtentAdField::Location, location);
    return b;
}

QByteArray shortAd(quint32 bytes, quint32 block, quint8 type)
{
    QByteArray b(ShortAdField::Size, '\0');
    // The extent type takes the bits from ExtentTypeShift upward. bytes is ORed in unmasked, so it
    // must stay below 1 << ExtentTypeShift or it changes the type.
    put32(b, ShortAdField::Length, (quint32(type) << ExtentTypeShift) | bytes);
    // The block is relative to a partition; a short descriptor has no partition field.
    put32(b, ShortAdField::Position, block);
    return b;
}

QByteArray longAd(quint32 bytes, LbAddr addr, quint32 uniqueId, quint8 type)
{
    QByteArray b(LongAdField::Size, '\0');
    // Same length and type packing as shortAd, followed by a full logical block address and the
    // 32-bit unique id.
    put32(b, LongAdField::Length, (quint32(type) << ExtentTypeShift) | bytes);
    put32(b, LongAdField::Location + LbAddrField::Block, addr.block);
    put16(b, LongAdField::Location + LbAddrField::Partition, addr.partition);
    put32(b, LongAdField::UniqueId, uniqueId);
    return b;
}

LbAddr readLbAddr(const QByteArray &b, int off)
{
    return {get32(b, off + LbAddrField::Block), get16(b, off + LbAddrField::Partition)};
}
ExtentAd readExtentAd(const QByteArray &b, int off)
{
    return {get32(b, off + ExtentAdField::Length), get32(b, off + ExtentAdField::Location)};
}

// A short descriptor carries no partition, so the caller supplies the one its entry belongs to.
// The type is split off from the top bits of the length.
Extent readShortAd(const QByteArray &b, int off, quint16 partition)
{
    const quint32 len = get32(b, off + ShortAdField::Length);
    return {len & ExtentLengthMask, get32(b, off + ShortAdField::Position), partition, quint8(len >> ExtentTypeShift)};
}

Extent readLongAd(const QByteArray &b, int off)
{
    const quint32 len = get32(b, off + LongAdField::Length);
    const LbAddr at = readLbAddr(b, off + LongAdField::Location);
    return {len & ExtentLengthMask, at.block, at.partition, quint8(len >> ExtentTypeShift)};
}

// Cuts a byte run into extents of at most MaxExtentBytes each, placed one after another in blocks;
// zero bytes gives an empty vector. e.g. 2 * MaxExtentBytes + 1 bytes gives three extents, the
// last holding 1 byte.
QVector<Extent> splitExtent(quint64 bytes, quint32 block, quint16 partition)
{
    QVector<Extent> out;
    while (bytes > 0) {
        const quint32 n = quint32(qMin<quint64>(bytes, MaxExtentBytes));
        out.append({n, block, partition, 0});
        bytes -= n;
        // Advancing by n / BlockSize keeps the extents contiguous only while MaxExtentBytes is a
        // whole number of blocks. Only the final chunk may end part-way through a block.
        block += n / BlockSize;
    }
    return out;
}

// ---- volume structures -----------------------------------------------------------------------

QByteArray volumeStructure(const char *ident)
{
    // One block-sized structure whose type byte stays 0 from the zero fill.
    QByteArray b(BlockSize, '\0');   // structure type 0
    // Copies exactly StandardIdLength bytes, so ident must hold at least that many characters.
    std::memcpy(b.data() + VolumeStructure::StandardId, ident, VolumeStructure::StandardIdLength);
    put8(b, VolumeStructure::Version, 1);
    return b;
}

QByteArray anchor(quint32 location, ExtentAd main, ExtentAd reserve, quint16 rev)
{
    QByteArray b(VolumeDescriptorSize, '\0');
    // The anchor records the extents of the main and reserve volume descriptor sequences. Its tag
    // location is the block the caller will write it to.
    putBytes(b, AnchorPointer::MainSequence, extentAd(main.length, main.location));
    putBytes(b, AnchorPointer::ReserveSequence, extentAd(reserve.length, reserve.location));
    finishTag(b, TagAnchor, descriptorVersion(rev), location);
    return b;
}

QByteArray primaryVolume(quint32 location, quint32 seq, const VolumeInfo &v)
{
    using namespace PrimaryVolumeDescriptor;
    QByteArray b(VolumeDescriptorSize, '\0');
    // seq is the caller's volume descriptor sequence number for this descriptor.
    put32(b, SequenceNumber, seq);
    put32(b, DescriptorNumber, 0);
    // The identifiers are cut by dstring to fit their fields, so an overlong name is stored
    // shortened rather than rejected.
    putBytes(b, VolumeId, dstring(v.volumeId, VolumeIdLength));
    put16(b, VolumeSequenceNumber, 1);
    put16(b, MaximumVolumeSequenceNumber, 1);
    put16(b, InterchangeLevel, 2);   // single volume
    put16(b, MaximumInterchangeLevel, 3);
    put32(b, CharacterSetList, 1);   // CS0
    put32(b, MaximumCharacterSetList, 1);
    putBytes(b, VolumeSetId, dstring(v.volumeSetId, VolumeSetIdLength));
    putBytes(b, DescriptorCharacterSet, charspecCs0());
    putBytes(b, ExplanatoryCharacterSet, charspecCs0());
    putBytes(b, ApplicationId, implementationId());
    // An invalid recorded time is written as the all-zero timestamp.
    putBytes(b, RecordingTime, timestamp(v.recorded));
    putBytes(b, ImplementationId, implementationId());
    finishTag(b, TagPrimaryVolume, descriptorVersion(v.revision), location);
    return b;
}

QByteArray lvInfo(quint32 location, quint32 seq, const VolumeInfo &v)
{
    using namespace ImplementationUseDescriptor;
    QByteArray b(VolumeDescriptorSize, '\0');
    put32(b, SequenceNumber, seq);
    // An implementation use descriptor marked "*UDF LV Info", which carries the logical volume
    // identifier and character set.
    putBytes(b, ImplementationId, udfId("*UDF LV Info", v.revision));
    putBytes(b, LvCharacterSet, charspecCs0());
    putBytes(b, LogicalVolumeId, dstring(v.logicalVolumeId, LogicalVolumeDescriptor::LogicalVolumeIdLength));
    putBytes(b, LvImplementationId, implementationId());
    finishTag(b, TagImplementationUse, descriptorVersion(v.revision), location);
    return b;
}

QByteArray partition(quint32 location, quint32 seq, const PartitionInfo &p, quint16 rev)
{
    using namespace PartitionDescriptor;
    // Sized by PartitionDescriptor::Size rather than VolumeDescriptorSize, unlike the other volume
    // descriptors here.
    QByteArray b(Size, '\0');
    put32(b, SequenceNumber, seq);
    put16(b, Flags, 1);   // allocated
    put16(b, Number, p.number);
    // The contents identifier depends on the revision: "+NSR03" from Rev200 on, "+NSR02" below it.
    putBytes(b, Contents, regid(rev >= Rev200 ? "+NSR03" : "+NSR02", SuffixKind::None));
    // A zero-length bitmap leaves the short descriptor all zero, which records that there is no
    // space bitmap.
    if (p.spaceBitmap.length)
        putBytes(b, UnallocatedSpaceBitmap, shortAd(p.spaceBitmap.length, p.spaceBitmap.location));
    put32(b, PartitionDescriptor::AccessType, p.access);
    put32(b, StartingLocation, p.start);
    put32(b, Length, p.length);
    putBytes(b, ImplementationId, implementationId());
    finishTag(b, TagPartition, descriptorVersion(rev), location);
    return b;
}

QByteArray partitionMapType1(quint16 partitionNumber)
{
    using namespace PartitionMap;
    // A type 1 map only names the partition number on volume sequence 1.
    QByteArray b(Type1Length, '\0');
    put8(b, Type, 1);
    put8(b, Length, Type1Length);
    put16(b, Type1VolumeSequenceNumber, 1);
    put16(b, Type1PartitionNumber, partitionNumber);
    return b;
}

// Writes the fields that all type 2 maps share; each caller then adds the fields specific to its
// kind.
static QByteArray type2Map(const char *ident, quint16 partitionNumber, quint16 rev)
{
    using namespace PartitionMap;
    QByteArray b(Type2Length, '\0');
    put8(b, Type, 2);
    put8(b, Length, Type2Length);
    putBytes(b, TypeIdentifier, udfId(ident, rev));
    put16(b, VolumeSequenceNumber, 1);
    put16(b, PartitionNumber, partitionNumber);
    return b;
}

QByteArray partitionMapVirtual(quint16 partitionNumber, quint16 rev)
{
    return type2Map("*UDF Virtual Partition", partitionNumber, rev);
}

QByteArray partitionMapSparable(quint16 partitionNumber, const SparingInfo &s, quint16 rev)
{
    using namespace PartitionMap;
    QByteArray b = type2Map("*UDF Sparable Partition", partitionNumber, rev);
    put16(b, SparablePacketLength, s.packetLength);
    // The count byte records the full size of tableLocations, but the loop below writes at most
    // four locations.
    put8(b, SparableTableCount, quint8(s.tableLocations.size()));
    put32(b, SparableTableSize, s.tableSize);
    for (int i = 0; i < s.tableLocations.size() && i < 4; ++i)
        put32(b, SparableTableLocations + 4 * i, s.tableLocations[i]);
    return b;
}

QByteArray partitionMapMetadata(quint16 partitionNumber, const MetadataInfo &m, quint16 rev)
{
    using namespace PartitionMap;
    QByteArray b = type2Map("*UDF Metadata Partition", partitionNumber, rev);
    put32(b, MetadataFileLocation, m.fileLocation);
    put32(b, MetadataMirrorLocation, m.mirrorLocation);
    put32(b, MetadataBitmapLocation, m.bitmapLocation);
    put32(b, MetadataAllocationUnit, m.allocationUnit);
    put16(b, MetadataAlignmentUnit, m.alignmentUnit);
    // Only bit 0 of the flags is used: it records whether the metadata is duplicated.
    put8(b, MetadataFlags, m.duplicate ? 1 : 0);
    return b;
}

QByteArray logicalVolume(quint32 location, quint32 seq, const VolumeInfo &v, LbAddr fileSet, quint32 fileSetBytes,
                         const QVector<QByteArray> &maps, ExtentAd integrityExtent)
{
    // The maps are concatenated in the order given, and the descriptor grows to the fixed part
    // plus the whole table.
    QByteArray mapTable;
    for (const QByteArray &m : maps)
        mapTable += m;
    using namespace LogicalVolumeDescriptor;
    QByteArray b(PartitionMaps + mapTable.size(), '\0');
    put32(b, SequenceNumber, seq);
    putBytes(b, DescriptorCharacterSet, charspecCs0());
    putBytes(b, LogicalVolumeId, dstring(v.logicalVolumeId, LogicalVolumeIdLength));
    put32(b, LogicalBlockSize, BlockSize);
    putBytes(b, DomainId, domainId(v.revision));
    // The contents use field holds a long descriptor pointing at the file set descriptor, with
    // fileSetBytes as its length.
    putBytes(b, ContentsUse, longAd(fileSetBytes, fileSet));
    put32(b, MapTableLength, quint32(mapTable.size()));
    // The map count is the number of entries in maps, whatever lengths they have.
    put32(b, NumberOfPartitionMaps, quint32(maps.size()));
    putBytes(b, ImplementationId, implementationId());
    putBytes(b, IntegritySequence, extentAd(integrityExtent.length, integrityExtent.location));
    putBytes(b, PartitionMaps, mapTable);
    finishTag(b, TagLogicalVolume, descriptorVersion(v.revision), location);
    return b;
}

QByteArray unallocatedSpace(quint32 location, quint32 seq, const QVector<ExtentAd> &free, quint16 rev)
{
    using namespace UnallocatedSpaceDescriptor;
    // The size grows by one extent descriptor per free range; an empty list gives the fixed part
    // with a count of 0.
    QByteArray b(Descriptors + ExtentAdField::Size * free.size(), '\0');
    put32(b, SequenceNumber, seq);
    put32(b, DescriptorCount, quint32(free.size()));
    for (int i = 0; i < free.size(); ++i)
        putBytes(b, Descriptors + ExtentAdField::Size * i, extentAd(free[i].length, free[i].location));
    finishTag(b, TagUnallocatedSpace, descriptorVersion(rev), location);
    return b;
}

QByteArray terminating(quint32 location, quint16 rev)
{
    QByteArray b(VolumeDescriptorSize, '\0');
    // A terminating descriptor is only a tag over a zero body.
    finishTag(b, TagTerminating, descriptorVersion(rev), location);
    return b;
}

QByteArray integrity(quint32 location, const IntegrityInfo &i, quint16 rev)
{
    using namespace IntegrityDescriptor;
    const int n = int(i.freeSpace.size());
    // The variable part holds n free-space entries, then n size entries, then IuLength bytes of
    // implementation use; e.g. with n = 2 they start at FreeSpaceTable + 0, + 8 and + 16.
    QByteArray b(FreeSpaceTable + 8 * n + IuLength, '\0');
    putBytes(b, RecordingTime, timestamp(i.recorded));
    // 1 marks the volume closed, and 0 leaves it open.
    put32(b, IntegrityType, i.closed ? 1 : 0);
    put64(b, NextUniqueId, i.nextUniqueId);
    put32(b, NumberOfPartitions, quint32(n));
    put32(b, ImplementationUseLength, quint32(IuLength));
    for (int k = 0; k < n; ++k) {
        put32(b, FreeSpaceTable + 4 * k, i.freeSpace[k]);
        // QVector::value gives 0 when size has fewer entries than freeSpace.
        put32(b, FreeSpaceTable + 4 * n + 4 * k, i.size.value(k));   // the size table
    }
    // The implementation use block starts right after both tables, where parseIntegrity looks for
    // it.
    const int iu = FreeSpaceTable + 8 * n;
    putBytes(b, iu + IuImplementationId, implementationId());
    put32(b, iu + IuNumberOfFiles, i.files);
    put32(b, iu + IuNumberOfDirectories, i.directories);
    put16(b, iu + IuMinimumReadRevision, i.minRead);
    put16(b, iu + IuMinimumWriteRevision, i.minWrite);
    put16(b, iu + IuMaximumWriteRevision, i.maxWrite);
    finishTag(b, TagIntegrity, descriptorVersion(rev), location);
    return b;
}

// ---- file structures -------------------------------------------------------------------------

QByteArray fileSet(quint32 location, const VolumeInfo &v, LbAddr root, quint16 rev)
{
    using namespace FileSetDescriptor;
    QByteArray b(Size, '\0');
    // The file set identifier below reuses the logical volume identifier.
    putBytes(b, RecordingTime, timestamp(v.recorded));
    put16(b, InterchangeLevel, 3);
    put16(b, MaximumInterchangeLevel, 3);
    put32(b, CharacterSetList, 1);
    put32(b, MaximumCharacterSetList, 1);
    putBytes(b, LvIdCharacterSet, charspecCs0());
    putBytes(b, LogicalVolumeId, dstring(v.logicalVolumeId, LogicalVolumeDescriptor::LogicalVolumeIdLength));
    putBytes(b, FileSetCharacterSet, charspecCs0());
    putBytes(b, FileSetId, dstring(v.logicalVolumeId, FileSetIdLength));
    // The root directory ICB is addressed as one block in the given partition.
    putBytes(b, RootDirectoryIcb, longAd(BlockSize, root));
    putBytes(b, DomainId, domainId(rev));
    finishTag(b, TagFileSet, descriptorVersion(rev), location);
    return b;
}

// The extended attribute header and a File Times attribute with one time.
static constexpr int kEaBytes = ExtendedAttributeHeader::Size + ExtendedAttribute::FileTimesSize;

// Where the fields that both kinds of entry have lie in each (4/14.9, 4/14.17).
struct EntryLayout {
    // Byte offsets of each shared field; head is where the extended attributes begin, right after
    // the fixed part of the entry.
    int blocksRecorded, accessTime, modificationTime, attributeTime, checkpoint, implementationId, uniqueId;
    int eaLength, adLength, head;
};
static const EntryLayout &layoutOf(bool extended)
{
    namespace FE = FileEntryField;
    namespace EFE = ExtendedFileEntryField;
    // Built as constants and returned by reference, so fileEntry and parseFileEntry read their
    // offsets from the same table.
    static constexpr EntryLayout plain{FE::LogicalBlocksRecorded,
                                       FE::AccessTime,
                                       FE::ModificationTime,
                                       FE::AttributeTime,
                                       FE::Checkpoint,
                                       FE::ImplementationId,
                                       FE::UniqueId,
                                       FE::ExtendedAttributesLength,
                                       FE::AllocationDescriptorsLength,
                                       FE::ExtendedAttributes};
    static constexpr EntryLayout ext{EFE::LogicalBlocksRecorded,
                                     EFE::AccessTime,
                                     EFE::ModificationTime,
                                     EFE::AttributeTime,
                                     EFE::Checkpoint,
                                     EFE::ImplementationId,
                                     EFE::UniqueId,
                                     EFE::ExtendedAttributesLength,
                                     EFE::AllocationDescriptorsLength,
                                     EFE::ExtendedAttributes};
    return extended ? ext : plain;
}
static int entryHead(bool extended) { return layoutOf(extended).head; }

int fileEntryAdRoom(bool extended, bool creationEa)
{
    // Gives the bytes a single block leaves for allocation descriptors after the fixed part, less
    // the creation-time attribute for a plain entry. This matches the total that fileEntry rejects
    // once it exceeds BlockSize.
    return BlockSize - entryHead(extended) - (creationEa && !extended ? kEaBytes : 0);
}

static void putIcbTag(QByteArray &b, quint8 fileType, quint8 adType)
{
    using namespace IcbTag;
    // Strategy 4 with one entry. The flags hold only the allocation descriptor type, and every
    // other flag bit is zero.
    put16(b, Offset + StrategyType, 4);
    put16(b, Offset + MaximumEntries, 1);
    put8(b, Offset + IcbTag::FileType, fileType);
    put16(b, Offset + Flags, adType);
}

QByteArray fileEntry(quint32 location, const FileEntryInfo &f, quint16 rev)
{
    // The creation attribute is written only for a plain entry, and only when created is a
    // full-size timestamp that is not all zero. Extended entries have their own creation field.
    const bool ea = f.creationEa && !f.extended && f.created.size() == Timestamp::Size
                    && f.created.count('\0') != Timestamp::Size;
    const int head = entryHead(f.extended);
    const int eaLen = ea ? kEaBytes : 0;
    const int total = head + eaLen + int(f.allocation.size());
    // Returns an empty array when the entry would not fit in one block, so callers must check for
    // that.
    if (total > BlockSize)
        return {};
    QByteArray b(total, '\0');
    const quint16 ver = descriptorVersion(rev);
    putIcbTag(b, f.fileType, f.adType);
    // The fields up to the information length lie alike in both kinds of entry.
    put32(b, FileEntryField::Uid, 0xFFFFFFFFu);   // not specified
    put32(b, FileEntryField::Gid, 0xFFFFFFFFu);
    put32(b, FileEntryField::Permissions, f.permissions);
    put16(b, FileEntryField::LinkCount, f.linkCount);
    put64(b, FileEntryField::InformationLength, f.size);
    static const QByteArray zeroTime(Timestamp::Size, '\0');
    // Any timestamp of the wrong size is written as all zeros rather than overrunning or
    // shortening its field.
    auto t = [&](const QByteArray &x) -> const QByteArray & { return x.size() == Timestamp::Size ? x : zeroTime; };
    const EntryLayout &L = layoutOf(f.extended);
    // These fields exist only in an extended entry; every later field goes through L, since its
    // offset differs between the two kinds.
    if (f.extended) {
        put64(b, ExtendedFileEntryField::ObjectSize, f.size);
        putBytes(b, ExtendedFileEntryField::CreationTime, t(f.created));
    }
    put64(b, L.blocksRecorded, f.blocksRecorded);
    putBytes(b, L.accessTime, t(f.accessed));
    putBytes(b, L.modificationTime, t(f.modified));
    // The attribute time is set to the modification time.
    putBytes(b, L.attributeTime, t(f.modified));
    put32(b, L.checkpoint, 1);
    putBytes(b, L.implementationId, implementationId());
    put64(b, L.uniqueId, f.uniqueId);
    put32(b, L.eaLength, quint32(eaLen));
    put32(b, L.adLength, quint32(f.allocation.size()));
    if (ea) {
        // Extended attribute header, then the File Times attribute holding the creation time.
        namespace A = ExtendedAttribute;
        QByteArray h(ExtendedAttributeHeader::Size, '\0');
        put32(h, ExtendedAttributeHeader::ImplementationAttributesLocation, kEaBytes);   // none of either
        put32(h, ExtendedAttributeHeader::ApplicationAttributesLocation, kEaBytes);
        // The header's CRC covers its 8 body bytes, which are the two attribute locations.
        finishTag(h, TagExtendedAttributeHeader, ver, location, 8);
        putBytes(b, head, h);
        // The File Times attribute follows the 16-byte header directly. Its existence bit 0 says
        // the one stored time is the creation time.
        const int a = head + ExtendedAttributeHeader::Size;
        put32(b, a + A::Type, A::FileTimesType);
        put8(b, a + A::Subtype, 1);
        put32(b, a + A::Length, A::FileTimesSize);
        put32(b, a + A::FileTimesDataLength, Timestamp::Size);
        put32(b, a + A::FileTimesExistence, 1);   // the creation time
        putBytes(b, a + A::FileTimes, f.created);
    }
    // Allocation descriptors, or embedded data, follow the extended attributes, matching the
    // lengths recorded above.
    putBytes(b, head + eaLen, f.allocation);
    // The tag is written last, over the body including the attribute header that already has its
    // own tag.
    finishTag(b, f.extended ? TagExtendedFileEntry : TagFileEntry, ver, location);
    return b;
}

int fileIdentifierSize(const QString &name, bool parent)
{
    const int fi = parent ? 0 : compressedSize(name);
    // (x + 3) & ~3 rounds up to a multiple of 4, so 41 becomes 44 and 44 stays 44. This must agree
    // with the length fileIdentifier builds for the same name.
    return (FileIdentifierField::ImplementationUse + fi + 3) & ~3;
}

QByteArray fileIdentifier(quint32 location, const QString &name, quint8 characteristics, LbAddr icb, quint32 uniqueId,
                          quint16 rev, bool parent)
{
    const QByteArray fi = parent ? QByteArray() : compressUnicode(name);
    using namespace FileIdentifierField;
    // The padding bytes after the name stay zero from the fill.
    QByteArray b((ImplementationUse + int(fi.size()) + 3) & ~3, '\0');
    put16(b, VersionNumber, 1);
    put8(b, Characteristics, characteristics);
    // The name length is stored in one byte, so the compressed name must not exceed 255 bytes.
    put8(b, IdentifierLength, quint8(fi.size()));
    // The unique id goes into the ICB long descriptor only from Rev200 on; lower revisions store
    // 0.
    putBytes(b, Icb, longAd(BlockSize, icb, rev >= Rev200 ? uniqueId : 0));
    put16(b, ImplementationUseLength, 0);
    putBytes(b, ImplementationUse, fi);   // no implementation use: the identifier starts here
    finishTag(b, TagFileIdentifier, descriptorVersion(rev), location);
    return b;
}

QByteArray spaceBitmap(quint32 location, quint32 blocks, const QVector<QPair<quint32, quint32>> &freeRuns, quint16 rev)
{
    using namespace SpaceBitmapDescriptor;
    // One bit per block, rounded up to whole bytes; e.g. 10 blocks need 2 bytes.
    const quint32 bytes = (blocks + 7) / 8;
    QByteArray b(int(Bitmap + bytes), '\0');
    put32(b, NumberOfBits, blocks);
    put32(b, NumberOfBytes, bytes);
    for (const auto &r : freeRuns)
        for (quint32 k = r.first; k < r.first + r.second && k < blocks; ++k)
            b[int(Bitmap + k / 8)] = char(quint8(b[int(Bitmap + k / 8)]) | (1u << (k % 8)));
    // The 16-bit CRC length field cannot describe a body over 0xFFFF bytes, so a large bitmap gets
    // a CRC over only its first 8 bytes, which are the two counts.
    const int crcLen = b.size() - 16 <= 0xFFFF ? int(b.size() - 16) : 8;
    finishTag(b, TagSpaceBitmap, descriptorVersion(rev), location, crcLen);
    return b;
}

QByteArray sparingTable(quint32 location, quint32 spareStart, int entries, quint16 packetLength, quint16 rev)
{
    using namespace SparingTable;
    QByteArray b(MapEntries + EntrySize * entries, '\0');
    putBytes(b, Identifier, udfId("*UDF Sparing Table", rev));
    put16(b, ReallocationTableLength, quint16(entries));
    put32(b, SequenceNumber, 0);
    for (int i = 0; i < entries; ++i) {
        put32(b, MapEntries + EntrySize * i + EntryOriginal, Available);
        // Each entry is marked available and points at its own spare packet; e.g. spareStart 1000
        // with packetLength 32 gives 1000, 1032, 1064.
        put32(b, MapEntries + EntrySize * i + EntryMapped, spareStart + quint32(i) * packetLength);
    }
    // The tag identifier passed here is 0, and the location is the block the table is written to.
    finishTag(b, 0, descriptorVersion(rev), location);
    return b;
}

QByteArray vatData(const QVector<quint32> &map, const VolumeInfo &v, quint32 files, quint32 dirs, quint16 rev)
{
    using namespace VirtualAllocationTable;
    // Below Rev200 the table is the 32-bit map entries followed by a trailer that carries the
    // identifier.
    if (rev < Rev200) {
        const int trailer = EntrySize * int(map.size());
        QByteArray b(trailer + Trailer150Size, '\0');
        for (int i = 0; i < map.size(); ++i)
            put32(b, EntrySize * i, map[i]);
        putBytes(b, trailer + Trailer150Identifier, udfId("*UDF Virtual Alloc Tbl", rev));
        put32(b, trailer + Trailer150PreviousVatIcb, 0xFFFFFFFFu);   // no previous VAT
        return b;
    }
    // From Rev200 on, a header carrying the volume identifier and the counts comes first, and the
    // map entries follow it at Header.
    QByteArray b(Header + EntrySize * map.size(), '\0');
    put16(b, HeaderLength, Header);
    put16(b, ImplementationUseLength, 0);
    putBytes(b, LogicalVolumeId, dstring(v.logicalVolumeId, LogicalVolumeDescriptor::LogicalVolumeIdLength));
    put32(b, PreviousVatIcb, 0xFFFFFFFFu);
    put32(b, NumberOfFiles, files);
    put32(b, NumberOfDirectories, dirs);
    // The minimum read, minimum write and maximum write revisions are all set to rev.
    put16(b, MinimumReadRevision, rev);
    put16(b, MinimumWriteRevision, rev);
    put16(b, MaximumWriteRevision, rev);
    for (int i = 0; i < map.size(); ++i)
        put32(b, Header + EntrySize * i, map[i]);
    return b;
}

// ---- parsers ---------------------------------------------------------------------------------

std::optional<ParsedAnchor> parseAnchor(const QByteArray &sector, quint32 location, QString &error)
{
    // The anchor must carry the anchor identifier and record the block it was read from.
    if (!readTag(sector, 0, error, TagAnchor, location))
        return std::nullopt;
    return ParsedAnchor{readExtentAd(sector, AnchorPointer::MainSequence), readExtentAd(sector, AnchorPointer::ReserveSequence)};
}

std::optional<ParsedLogicalVolume> parseLogicalVolume(const QByteArray &desc, QString &error)
{
    using namespace LogicalVolumeDescriptor;
    namespace PM = PartitionMap;
    if (!readTag(desc, 0, error, TagLogicalVolume))
        return std::nullopt;
    // The tag check only covers the CRC length, so the fixed part of the descriptor is checked
    // separately before its fields are read.
    if (desc.size() < PartitionMaps) {
        error = QStringLiteral("UDF logical volume descriptor is truncated");
        return std::nullopt;
    }
    ParsedLogicalVolume lv;
    lv.identifier = readDstring(desc, LogicalVolumeId, LogicalVolumeIdLength);
    // Only the block size this code writes is accepted, since every offset and length elsewhere
    // assumes it.
    if (get32(desc, LogicalBlockSize) != BlockSize) {
        error = QStringLiteral("UDF logical block size %1 is not supported").arg(get32(desc, LogicalBlockSize));
        return std::nullopt;
    }
    lv.domainRevision = regidRevision(desc, DomainId);
    lv.fileSet = readLbAddr(desc, ContentsUse + LongAdField::Location);
    lv.integrity = readExtentAd(desc, IntegritySequence);
    const quint32 mapLen = get32(desc, MapTableLength), count = get32(desc, NumberOfPartitionMaps);
    // The map table must lie inside the descriptor, and more than 64 maps is rejected as corrupt.
    if (PartitionMaps + qint64(mapLen) > desc.size() || count > 64) {
        error = QStringLiteral("UDF partition maps lie outside the descriptor");
        return std::nullopt;
    }
    const int end = PartitionMaps + int(mapLen);
    int off = PartitionMaps;
    for (quint32 i = 0; i < count; ++i) {
        // Each map needs its type and length bytes inside the table before they are read.
        if (off + 2 > end) {
            error = QStringLiteral("UDF partition map table is truncated");
            return std::nullopt;
        }
        const int type = get8(desc, off + PM::Type), len = get8(desc, off + PM::Length);
        // A length below a type 1 map's size is rejected, which also prevents a zero length from
        // stalling the loop.
        if (len < PM::Type1Length || off + len > end) {
            error = QStringLiteral("UDF partition map has a bad length");
            return std::nullopt;
        }
        ParsedPartitionMap m;
        m.type = type;
        if (type == 1) {
            m.partitionNumber = get16(desc, off + PM::Type1PartitionNumber);
        } else if (type == 2 && len >= PM::Type2Length) {
            const QString id = regidIdentifier(desc, off + PM::TypeIdentifier);
            m.partitionNumber = get16(desc, off + PM::PartitionNumber);
            if (id == QLatin1String("*UDF Virtual Partition")) {
                m.kind = ParsedPartitionMap::Virtual;
            } else if (id == QLatin1String("*UDF Sparable Partition")) {
                m.kind = ParsedPartitionMap::Sparable;
                m.sparing.packetLength = get16(desc, off + PM::SparablePacketLength);
                // The number of sparing table locations read is capped at four, whatever the count
                // byte says.
                const int n = qMin<int>(get8(desc, off + PM::SparableTableCount), 4);
                m.sparing.tableSize = get32(desc, off + PM::SparableTableSize);
                for (int k = 0; k < n; ++k)
                    m.sparing.tableLocations.append(get32(desc, off + PM::SparableTableLocations + 4 * k));
            } else if (id == QLatin1String("*UDF Metadata Partition")) {
                m.kind = ParsedPartitionMap::Metadata;
                m.metadata.fileLocation = get32(desc, off + PM::MetadataFileLocation);
                m.metadata.mirrorLocation = get32(desc, off + PM::MetadataMirrorLocation);
                m.metadata.bitmapLocation = get32(desc, off + PM::MetadataBitmapLocation);
                m.metadata.allocationUnit = get32(desc, off + PM::MetadataAllocationUnit);
                m.metadata.alignmentUnit = get16(desc, off + PM::MetadataAlignmentUnit);
                m.metadata.duplicate = get8(desc, off + PM::MetadataFlags) & 1;
            } else {
                m.kind = ParsedPartitionMap::Unknown;
            }
        } else {
            m.kind = ParsedPartitionMap::Unknown;
        }
        // Unknown maps are still appended, so each entry's position in lv.maps matches its
        // position in the table.
        lv.maps.append(m);
        off += len;
    }
    return lv;
}

std::optional<ParsedPartition> parsePartition(const QByteArray &desc, QString &error)
{
    namespace P = PartitionDescriptor;
    if (!readTag(desc, 0, error, TagPartition))
        return std::nullopt;
    if (desc.size() < P::Size) {
        error = QStringLiteral("UDF partition descriptor is truncated");
        return std::nullopt;
    }
    return ParsedPartition{get16(desc, P::Number), get32(desc, P::StartingLocation), get32(desc, P::Length),
                           get32(desc, P::AccessType), regidIdentifier(desc, P::Contents)};
}

std::optional<QString> parsePrimaryVolumeId(const QByteArray &desc, QString &error)
{
    if (!readTag(desc, 0, error, TagPrimaryVolume))
        return std::nullopt;
    // The fixed minimum here is 512 bytes.
    if (desc.size() < 512) {
        error = QStringLiteral("UDF primary volume descriptor is truncated");
        return std::nullopt;
    }
    return readDstring(desc, PrimaryVolumeDescriptor::VolumeId, PrimaryVolumeDescriptor::VolumeIdLength);
}

std::optional<ParsedFileEntry> parseFileEntry(const QByteArray &block, quint32 location, quint16 partition, QString &error)
{
    // Any identifier is accepted at first, so the error can say which descriptor was found in
    // place of a file entry.
    const auto tag = readTag(block, 0, error, -1, location);
    if (!tag)
        return std::nullopt;
    if (tag->id != TagFileEntry && tag->id != TagExtendedFileEntry) {
        error = QStringLiteral("UDF descriptor %1 found where a file entry was expected").arg(tag->id);
        return std::nullopt;
    }
    namespace FE = FileEntryField;
    namespace A = ExtendedAttribute;
    ParsedFileEntry f;
    f.extended = tag->id == TagExtendedFileEntry;
    const int head = entryHead(f.extended);
    // The fixed part must be present before the layout offsets are used to read fields.
    if (block.size() < head) {
        error = QStringLiteral("UDF file entry is truncated");
        return std::nullopt;
    }
    // These fields lie at the same offsets in both kinds of entry.
    f.fileType = get8(block, IcbTag::Offset + IcbTag::FileType);
    f.adType = get16(block, IcbTag::Offset + IcbTag::Flags) & IcbTag::AdTypeMask;
    f.linkCount = get16(block, FE::LinkCount);
    f.size = get64(block, FE::InformationLength);
    const EntryLayout &L = layoutOf(f.extended);
    const quint32 eaLen = get32(block, L.eaLength), adLen = get32(block, L.adLength);
    // Summed in 64 bits, so two large 32-bit lengths cannot wrap around and pass the check.
    if (qint64(head) + eaLen + adLen > block.size()) {
        error = QStringLiteral("UDF file entry lengths exceed its block");
        return std::nullopt;
    }
    f.accessed = readTimestamp(block, L.accessTime);
    f.modified = readTimestamp(block, L.modificationTime);
    f.uniqueId = get64(block, L.uniqueId);
    if (f.extended) {
        f.created = readTimestamp(block, ExtendedFileEntryField::CreationTime);
    } else {
        // A File Times attribute after the extended attribute header holds the creation time.
        if (eaLen >= quint32(kEaBytes)) {
            QString eaErr;
            if (readTag(block, head, eaErr, TagExtendedAttributeHeader)) {
                // The walk stops at the start of the implementation attributes or at the end of
                // the attribute area, whichever comes first.
                const quint32 end = qMin<quint32>(get32(block, head + ExtendedAttributeHeader::ImplementationAttributesLocation),
                                                  eaLen);
                for (quint32 a = ExtendedAttributeHeader::Size; a + A::FileTimesDataLength <= end;) {
                    const int at = head + int(a);
                    const quint32 type = get32(block, at + A::Type), len = get32(block, at + A::Length);
                    // An attribute shorter than its fixed part, or one running past end, stops the
                    // walk; this also keeps a zero length from looping forever.
                    if (len < quint32(A::FileTimesDataLength) || a + len > end)
                        break;
                    // The creation time is taken only from a File Times attribute whose existence
                    // bit 0 is set. A later matching attribute overwrites an earlier one.
                    if (type == A::FileTimesType && len >= quint32(A::FileTimesSize)
                        && (get32(block, at + A::FileTimesExistence) & 1))
                        f.created = readTimestamp(block, at + A::FileTimes);
                    a += len;
                }
            }
        }
    }
    const int ad = head + int(eaLen);
    if (f.adType == AdEmbedded) {
        // Embedded data is copied out as raw file contents.
        f.embedded = block.mid(ad, int(adLen));
    } else if (f.adType == AdShort || f.adType == AdLong) {
        const int step = f.adType == AdShort ? ShortAdField::Size : LongAdField::Size;
        // Only whole descriptors inside the allocation area are read, and the first one with a
        // zero byte count ends the list.
        for (int off = ad; off + step <= ad + int(adLen); off += step) {
            const Extent e = f.adType == AdShort ? readShortAd(block, off, partition) : readLongAd(block, off);
            if (e.bytes == 0)
                break;
            f.extents.append(e);
        }
    } else {
        // Extended allocation descriptors, and any other type value, make the entry fail.
        error = QStringLiteral("UDF extended allocation descriptors are not supported");
        return std::nullopt;
    }
    return f;
}

std::optional<ParsedFileIdentifier> parseFileIdentifier(const QByteArray &stream, int off, QString &error)
{
    using namespace FileIdentifierField;
    // The fixed part must be present before the tag and the length fields are read.
    if (off + ImplementationUse > stream.size()) {
        error = QStringLiteral("UDF file identifier is truncated");
        return std::nullopt;
    }
    if (!readTag(stream, off, error, TagFileIdentifier))
        return std::nullopt;
    ParsedFileIdentifier p;
    p.characteristics = get8(stream, off + Characteristics);
    const int lfi = get8(stream, off + IdentifierLength);
    p.icb = readLbAddr(stream, off + Icb + LongAdField::Location);
    p.uniqueId = get32(stream, off + Icb + LongAdField::UniqueId);
    const int liu = get16(stream, off + ImplementationUseLength);
    // The span of the identifier is rounded up to a multiple of 4, so adding it to off gives the
    // next identifier in the stream.
    p.size = (ImplementationUse + liu + lfi + 3) & ~3;
    // The implementation use area and the name must both lie inside the stream before the name is
    // decoded.
    if (off + ImplementationUse + liu + lfi > stream.size()) {
        error = QStringLiteral("UDF file identifier is truncated");
        return std::nullopt;
    }
    // The parent entry's name is not decoded, so its name stays empty.
    if (!(p.characteristics & FidParent) && !uncompressUnicode(stream.constData() + off + ImplementationUse + liu, lfi, p.name)) {
        error = QStringLiteral("UDF file identifier has an unknown character compression");
        return std::nullopt;
    }
    return p;
}

int fileIdentifierSpan(const QByteArray &stream, int off)
{
    using namespace FileIdentifierField;
    // Returns 0 for any identifier that does not fit the stream, which gives callers a way to stop
    // stepping through a directory.
    if (off < 0 || off + ImplementationUse > stream.size())
        return 0;
    // Unlike parseFileIdentifier this checks no tag; it only measures the fixed part, the
    // implementation use area and the name, then pads to 4.
    const int used = ImplementationUse + get16(stream, off + ImplementationUseLength) + get8(stream, off + IdentifierLength);
    return off + used <= stream.size() ? (used + 3) & ~3 : 0;
}

std::optional<ParsedFileSet> parseFileSet(const QByteArray &desc, quint32 location, QString &error)
{
    if (!readTag(desc, 0, error, TagFileSet, location))
        return std::nullopt;
    using namespace FileSetDescriptor;
    if (desc.size() < Size) {
        error = QStringLiteral("UDF file set descriptor is truncated");
        return std::nullopt;
    }
    return ParsedFileSet{readLbAddr(desc, RootDirectoryIcb + LongAdField::Location),
                         readDstring(desc, LogicalVolumeId, LogicalVolumeDescriptor::LogicalVolumeIdLength),
                         readDstring(desc, FileSetId, FileSetIdLength)};
}

std::optional<ParsedIntegrity> parseIntegrity(const QByteArray &desc, QString &error)
{
    if (!readTag(desc, 0, error, TagIntegrity))
        return std::nullopt;
    using namespace IntegrityDescriptor;
    // Only the fixed part is checked here; the tables and the implementation use area are checked
    // below once their sizes are known.
    if (desc.size() < FreeSpaceTable) {
        error = QStringLiteral("UDF integrity descriptor is truncated");
        return std::nullopt;
    }
    ParsedIntegrity p;
    p.closed = get32(desc, IntegrityType) == 1;
    p.nextUniqueId = get64(desc, NextUniqueId);
    const quint32 n = get32(desc, NumberOfPartitions), iuLen = get32(desc, ImplementationUseLength);
    // The implementation use area starts after n free-space entries and n size entries of 4 bytes
    // each, computed in 64 bits so a huge n cannot wrap around.
    const qint64 iu = FreeSpaceTable + 8 * qint64(n);
    if (n > 64 || iu + iuLen > desc.size()) {
        error = QStringLiteral("UDF integrity descriptor is truncated");
        return std::nullopt;
    }
    // A shorter implementation use area leaves the counts and revisions as ParsedIntegrity
    // initializes them.
    if (iuLen >= quint32(IuLength)) {
        p.files = get32(desc, int(iu) + IuNumberOfFiles);
        p.directories = get32(desc, int(iu) + IuNumberOfDirectories);
        p.minRead = get16(desc, int(iu) + IuMinimumReadRevision);
        p.minWrite = get16(desc, int(iu) + IuMinimumWriteRevision);
        p.maxWrite = get16(desc, int(iu) + IuMaximumWriteRevision);
    }
    return p;
}

}   // namespace tessamond::udf
