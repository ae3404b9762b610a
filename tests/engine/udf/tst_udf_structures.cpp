// UDF on-disc structures: checksums, CRCs, strings, timestamps and the encode/parse round trips
// the disc reader relies on.
#include "engine/udf/UdfStructures.h"

#include <QtTest>
#include <limits>

using namespace tessamond::udf;

// Each slot with a `_data` twin runs once per row of that table, reading the row's columns back
// with QFETCH under the same names and types as the addColumn calls.
class tst_UdfStructures : public QObject {
    Q_OBJECT
private slots:
    void crcMatchesKnownVectors_data();
    void crcMatchesKnownVectors();
    void tagDetectsDamage_data();
    void tagDetectsDamage();
    void dstringRoundTrip_data();
    void dstringRoundTrip();
    void timestampKeepsOffset_data();
    void timestampKeepsOffset();
    void timestampFieldsFollowCalendar_data();
    void timestampFieldsFollowCalendar();
    void timestampOutsideYearsIsZero_data();
    void timestampOutsideYearsIsZero();
    void fileEntryRoundTrip_data();
    void fileEntryRoundTrip();
    void fileIdentifierRoundTrip();
    void extentsNeverExceedTheLimit_data();
    void extentsNeverExceedTheLimit();
    void logicalVolumeMapsRoundTrip();
    void vatLayouts();
};

void tst_UdfStructures::crcMatchesKnownVectors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    // ECMA-167 7.2.6 gives 70 6A 77 -> 3299; "123456789" is the standard check value of
    // CRC-16/XMODEM (same polynomial, initial value 0).
    QTest::newRow("ecma-example") << QByteArray::fromHex("706a77") << 0x3299;
    QTest::newRow("check-string") << QByteArray("123456789") << 0x31C3;
    // With no bytes the result must stay at the initial value, 0.
    QTest::newRow("empty") << QByteArray() << 0;
    // Every byte value twice and an odd tail: two bytes per step and the last single byte.
    QByteArray all;
    // char(i) wraps at 256, so i = 256..511 repeat 0..255; the appended 0x5a makes the length 513,
    // which leaves one byte after the last two-byte step.
    for (int i = 0; i < 512; ++i)
        all.append(char(i));
    QTest::newRow("every byte, odd length") << (all + char(0x5a)) << 0x697b;
}

void tst_UdfStructures::crcMatchesKnownVectors()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    // crc16 takes a pointer and a length, so the empty row passes size 0, and the result is
    // widened to int to match the column type.
    QCOMPARE(int(crc16(data.constData(), data.size())), crc);
}

void tst_UdfStructures::tagDetectsDamage_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("message");
    QTest::newRow("intact") << -1 << QString();
    // Bytes 0 and 13 lie in the tag and are expected to fail its checksum, while bytes 100 and 511
    // lie in the body and are expected to fail the CRC, so the error text tells which check caught
    // the damage.
    QTest::newRow("tag identifier") << 0 << QStringLiteral("checksum");
    QTest::newRow("tag location") << 13 << QStringLiteral("checksum");
    QTest::newRow("body") << 100 << QStringLiteral("CRC");
    QTest::newRow("last body byte") << 511 << QStringLiteral("CRC");
}

void tst_UdfStructures::tagDetectsDamage()
{
    QFETCH(int, byte);
    QFETCH(QString, message);
    // Builds the 512-byte anchor as it would be recorded at block 256, with a main extent at block
    // 32 and a reserve at block 48, each 16 blocks long.
    QByteArray d = anchor(256, {16 * BlockSize, 32}, {16 * BlockSize, 48}, Rev201);
    // The size check keeps the "last body byte" row, index 511, inside the buffer.
    QCOMPARE(d.size(), 512);
    if (byte >= 0)
        d[byte] = char(d[byte] ^ 0x40);
    QString error;
    const auto a = parseAnchor(d, 256, error);
    if (message.isEmpty()) {
        QVERIFY2(a, qPrintable(error));
        // On an intact descriptor both extents must come back with the locations and length they
        // were built with.
        QCOMPARE(a->main.location, 32u);
        QCOMPARE(a->reserve.location, 48u);
        QCOMPARE(a->main.length, quint32(16 * BlockSize));
    } else {
        QVERIFY(!a);
        QVERIFY2(error.contains(message), qPrintable(error));
    }
    // A descriptor read at another block than the one it records is refused.
    if (byte < 0)
        QVERIFY(!parseAnchor(d, 257, error));
}

void tst_UdfStructures::dstringRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("compression");
    // A field of 32 bytes holds the compression byte, up to 30 bytes of text and a final length
    // byte, so 8-bit text keeps at most 30 characters.
    QTest::newRow("ascii") << QStringLiteral("MY DISC") << 32 << QStringLiteral("MY DISC") << 8;
    QTest::newRow("latin-1 stays 8-bit") << QString::fromUtf8("Café") << 32 << QString::fromUtf8("Café") << 8;
    // Characters above Latin-1 force compression 16, which stores two bytes per UTF-16 unit, so 30
    // bytes give 15 units.
    QTest::newRow("cjk uses 16-bit") << QString::fromUtf8("東京") << 32 << QString::fromUtf8("東京") << 16;
    QTest::newRow("8-bit cut to 30") << QString(40, QLatin1Char('x')) << 32 << QString(30, QLatin1Char('x')) << 8;
    QTest::newRow("16-bit cut to 15") << QString(20, QChar(0x540D)) << 32 << QString(15, QChar(0x540D)) << 16;
    // Fourteen 16-bit units take 28 bytes, and the emoji needs 4 more, which would make 32 and
    // exceed 30, so it is dropped whole rather than keeping half of the pair.
    QTest::newRow("surrogate pair not split")
        << (QString(14, QChar(0x540D)) + QString::fromUtf8("😀")) << 32 << QString(14, QChar(0x540D)) << 16;
    // Empty text stores compression byte 0 and length 0, and reads back empty.
    QTest::newRow("empty") << QString() << 32 << QString() << 0;
    // A 128-byte field leaves 126 bytes of text after the compression and length bytes.
    QTest::newRow("logical volume field") << QString(200, QLatin1Char('v')) << 128 << QString(126, QLatin1Char('v')) << 8;
}

void tst_UdfStructures::dstringRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, field);
    QFETCH(QString, stored);
    QFETCH(int, compression);
    const QByteArray d = dstring(text, field);
    // The encoded field is always padded to its full width, whatever the text length.
    QCOMPARE(d.size(), field);
    QCOMPARE(int(quint8(d[0])), compression);
    // The final byte records how many bytes compressUnicode makes of the kept text, or 0 for empty
    // text.
    QCOMPARE(int(quint8(d[field - 1])), stored.isEmpty() ? 0 : int(compressUnicode(stored).size()));
    QCOMPARE(readDstring(d, 0, field), stored);
}

void tst_UdfStructures::timestampKeepsOffset_data()
{
    QTest::addColumn<int>("offsetMinutes");
    QTest::newRow("utc") << 0;
    QTest::newRow("west") << -300;
    // 330 minutes is +5:30, a zone that is not a whole number of hours.
    QTest::newRow("east half hour") << 330;
    QTest::newRow("far east") << 780;
}

void tst_UdfStructures::timestampKeepsOffset()
{
    QFETCH(int, offsetMinutes);
    const qint64 ms = QDateTime(QDate(2026, 12, 12), QTime(13, 45, 6, 780), Qt::UTC).toMSecsSinceEpoch();
    const QByteArray ts = timestampMs(ms, offsetMinutes);
    // A timestamp is always 12 bytes, and the offset rows check that it is recorded, not just
    // converted away.
    QCOMPARE(ts.size(), 12);
    // The top four bits of the first 16-bit word must be 1 for every offset, including 0.
    QCOMPARE(int(get16(ts, 0) >> 12), 1);
    const QDateTime back = readTimestamp(ts, 0);
    QVERIFY(back.isValid());
    // The offset comes back in seconds, for example 330 minutes reads back as 19800.
    QCOMPARE(back.offsetFromUtc(), offsetMinutes * 60);
    QCOMPARE(back.toMSecsSinceEpoch(), ms);
    // Byte 6 holds the local hour, not the UTC one: 13:45 UTC at +330 is stored as 19, and at +780
    // it rolls into the next day and is stored as 2.
    QCOMPARE(int(get8(ts, 6)), QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetMinutes * 60).time().hour());
}

void tst_UdfStructures::timestampFieldsFollowCalendar_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("offsetMinutes");
    auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
    };
    QTest::newRow("epoch") << qint64(0) << 0;
    // One millisecond before the epoch must land at 23:59:59.999 of the previous day, so the split
    // into fields has to round toward negative infinity, not toward zero.
    QTest::newRow("before the epoch, inside a second") << qint64(-1) << 0;
    QTest::newRow("before the epoch, west") << at(1969, 12, 31, 23, 59, 58, 995) << -480;
    QTest::newRow("leap day 2000") << at(2000, 2, 29, 12, 0, 0, 1) << 60;
    // An offset of 60 minutes moves 23:30:00.999 UTC past local midnight into the leap day.
    QTest::newRow("leap day 2024, offset crosses midnight") << at(2024, 2, 28, 23, 30, 0, 999) << 60;
    // 1900 is divisible by 100 but not by 400, so one extra minute past 23:59:59 must reach the
    // next month, not a 29th day.
    QTest::newRow("not a leap year 1900") << at(1900, 2, 28, 23, 59, 59, 0) << 1;
    // 840 minutes is 14 hours, so 20:00 UTC on the last day of the year becomes 10:00 on the first
    // day of the next.
    QTest::newRow("new year by the offset") << at(2026, 12, 31, 20, 0, 0, 0) << 840;
    // Years 1 and 9999 are the edges still encoded, while the next test expects zeros beyond them.
    QTest::newRow("year 1") << at(1, 1, 1, 0, 0, 0, 0) << 0;
    QTest::newRow("year 9999") << at(9999, 12, 31, 23, 59, 59, 999) << 0;
}

// The fields are computed without the calendar classes; they must agree with them everywhere.
void tst_UdfStructures::timestampFieldsFollowCalendar()
{
    QFETCH(qint64, ms);
    QFETCH(int, offsetMinutes);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetMinutes * 60);
    const QByteArray ts = timestampMs(ms, offsetMinutes);
    QCOMPARE(int(get16(ts, 2)), local.date().year());
    QCOMPARE(int(get8(ts, 4)), local.date().month());
    QCOMPARE(int(get8(ts, 5)), local.date().day());
    QCOMPARE(int(get8(ts, 6)), local.time().hour());
    QCOMPARE(int(get8(ts, 7)), local.time().minute());
    QCOMPARE(int(get8(ts, 8)), local.time().second());
    // Byte 9 holds centiseconds and byte 10 hundreds of microseconds, so 995 ms is stored as 99
    // and 50.
    QCOMPARE(int(get8(ts, 9)), local.time().msec() / 10);
    QCOMPARE(int(get8(ts, 10)), local.time().msec() % 10 * 10);
    // Whatever the offset, reading the fields back must give the exact millisecond.
    QCOMPARE(readTimestamp(ts, 0).toMSecsSinceEpoch(), ms);
}

void tst_UdfStructures::timestampOutsideYearsIsZero_data()
{
    QTest::addColumn<qint64>("ms");
    // QDate has no year 0, so year -1 is the year just before year 1.
    QTest::newRow("year before 1") << QDateTime(QDate(-1, 12, 31), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // The qint64 extremes must also come back as twelve zero bytes, not as fields computed from a
    // wrapped value.
    QTest::newRow("far past") << std::numeric_limits<qint64>::min();
    QTest::newRow("far future") << std::numeric_limits<qint64>::max();
}

void tst_UdfStructures::timestampOutsideYearsIsZero()
{
    QFETCH(qint64, ms);
    QCOMPARE(timestampMs(ms, 0), QByteArray(12, '\0'));
}

void tst_UdfStructures::fileEntryRoundTrip_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<int>("adType");
    QTest::newRow("file entry, short") << false << int(AdShort);
    QTest::newRow("file entry, long") << false << int(AdLong);
    QTest::newRow("extended, short") << true << int(AdShort);
    QTest::newRow("extended, long") << true << int(AdLong);
}

void tst_UdfStructures::fileEntryRoundTrip()
{
    QFETCH(bool, extended);
    QFETCH(int, adType);
    const quint64 size = 5ull * 1024 * 1024 * 1024 + 123;   // over 4 GiB: several extents
    FileEntryInfo f;
    f.extended = extended;
    f.creationEa = !extended;
    f.size = size;
    // The block count rounds up, so the 123 bytes past the last full block cost one more block.
    f.blocksRecorded = (size + BlockSize - 1) / BlockSize;
    f.uniqueId = 4242;
    const qint64 base = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
    f.created = timestampMs(base, 60);
    f.modified = timestampMs(base + 1000, 60);
    f.accessed = timestampMs(base + 2000, 60);
    f.adType = quint8(adType);
    // The file starts at block 1000 in partition 0, and its size needs more than one extent under
    // the per-extent limit.
    const QVector<Extent> ext = splitExtent(size, 1000, 0);
    for (const Extent &e : ext)
        f.allocation += adType == AdShort ? shortAd(e.bytes, e.block) : longAd(e.bytes, {e.block, 0});
    const QByteArray fe = fileEntry(77, f, extended ? Rev250 : Rev102);
    QVERIFY(!fe.isEmpty());
    QString error;
    const auto p = parseFileEntry(fe, 77, 0, error);
    QVERIFY2(p, qPrintable(error));
    QCOMPARE(p->extended, extended);
    QCOMPARE(p->size, size);
    QCOMPARE(p->uniqueId, quint64(4242));
    // All three times survive, the creation time also in a plain file entry (File Times EA).
    QCOMPARE(p->created.toMSecsSinceEpoch(), base);
    QCOMPARE(p->modified.toMSecsSinceEpoch(), base + 1000);
    QCOMPARE(p->accessed.toMSecsSinceEpoch(), base + 2000);
    // The 60-minute offset given at creation reads back as 3600 seconds.
    QCOMPARE(p->created.offsetFromUtc(), 3600);
    QCOMPARE(p->extents.size(), ext.size());
    quint64 total = 0;
    for (int i = 0; i < ext.size(); ++i) {
        QCOMPARE(p->extents[i].block, ext[i].block);
        QCOMPARE(p->extents[i].bytes, ext[i].bytes);
        total += p->extents[i].bytes;
    }
    // The extent lengths must add up to the size, so the last extent carries the partial tail.
    QCOMPARE(total, size);
}

void tst_UdfStructures::fileIdentifierRoundTrip()
{
    // The names are a one-character name, a name that needs 16-bit characters, and a long
    // 254-character name.
    const QString names[] = {QStringLiteral("a"), QString::fromUtf8("Ünïcödé – 東京"), QString(254, QLatin1Char('n'))};
    QByteArray stream;
    for (const QString &n : names)
        stream += fileIdentifier(9, n, FidHidden, {123, 1}, 77, Rev201);
    stream += fileIdentifier(9, {}, FidDirectory | FidParent, {5, 1}, 0, Rev201, true);
    // Each identifier is padded to a multiple of four bytes, so the concatenated stream is too.
    QCOMPARE(stream.size() % 4, 0);
    int off = 0;
    for (const QString &n : names) {
        QString error;
        const auto p = parseFileIdentifier(stream, off, error);
        QVERIFY2(p, qPrintable(error));
        QCOMPARE(p->name, n);
        QCOMPARE(int(p->characteristics), int(FidHidden));
        QCOMPARE(p->icb.block, 123u);
        QCOMPARE(p->icb.partition, quint16(1));
        QCOMPARE(p->uniqueId, 77u);
        // fileIdentifierSize computes the padded size from the name alone and must match what was
        // parsed, because the loop steps to the next entry by it.
        QCOMPARE(p->size, fileIdentifierSize(n));
        off += p->size;
    }
    QString error;
    const auto parent = parseFileIdentifier(stream, off, error);
    QVERIFY2(parent, qPrintable(error));
    // The parent entry is recognised by its flag and carries no name.
    QVERIFY(parent->characteristics & FidParent);
    QVERIFY(parent->name.isEmpty());
    // Cut short: refused, not read past the end.
    QVERIFY(!parseFileIdentifier(stream.left(off + 20), off, error));
}

void tst_UdfStructures::extentsNeverExceedTheLimit_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("count");
    QTest::newRow("one byte") << qint64(1) << 1;
    QTest::newRow("exactly the limit") << qint64(MaxExtentBytes) << 1;
    // One byte over the limit already needs a second extent.
    QTest::newRow("one over the limit") << qint64(MaxExtentBytes) + 1 << 2;
    QTest::newRow("1 GiB") << (qint64(1) << 30) << 2;
    QTest::newRow("over 4 GiB") << (qint64(4) << 30) + 7 << 5;
}

void tst_UdfStructures::extentsNeverExceedTheLimit()
{
    QFETCH(qint64, bytes);
    QFETCH(int, count);
    const QVector<Extent> e = splitExtent(quint64(bytes), 100, 0);
    QCOMPARE(e.size(), count);
    quint64 total = 0;
    quint32 block = 100;
    for (const Extent &x : e) {
        QVERIFY(x.bytes <= MaxExtentBytes);
        // Each extent's block count comes from bytes / BlockSize; only the last extent can hold a
        // partial block, and nothing follows it.
        QCOMPARE(x.block, block);   // contiguous: each extent starts where the last one ended
        block += x.bytes / BlockSize;
        total += x.bytes;
    }
    QCOMPARE(total, quint64(bytes));
}

void tst_UdfStructures::logicalVolumeMapsRoundTrip()
{
    VolumeInfo v;
    v.revision = Rev250;
    v.logicalVolumeId = QStringLiteral("MAPS");
    SparingInfo s;
    s.tableLocations = {96, 128};
    s.tableSize = 88;
    MetadataInfo m;
    m.fileLocation = 0;
    m.mirrorLocation = 900;
    const QByteArray lvd = logicalVolume(35, 4, v, {0, 1}, 4096,
                                         {partitionMapSparable(0, s, Rev250), partitionMapMetadata(0, m, Rev250)}, {4096, 51});
    QString error;
    const auto lv = parseLogicalVolume(lvd, error);
    QVERIFY2(lv, qPrintable(error));
    QCOMPARE(lv->identifier, QStringLiteral("MAPS"));
    QCOMPARE(lv->domainRevision, quint16(Rev250));
    QCOMPARE(lv->fileSet.partition, quint16(1));
    QCOMPARE(lv->maps.size(), 2);
    QCOMPARE(lv->maps[0].kind, ParsedPartitionMap::Sparable);
    QCOMPARE(lv->maps[0].sparing.tableLocations, (QVector<quint32>{96, 128}));
    QCOMPARE(lv->maps[1].kind, ParsedPartitionMap::Metadata);
    QCOMPARE(lv->maps[1].metadata.mirrorLocation, 900u);
    // The parsed metadata map reports duplicate as set, although the test sets only the mirror
    // location.
    QVERIFY(lv->maps[1].metadata.duplicate);
    // A map table that claims more maps than it holds is refused.
    QByteArray bad = lvd;
    // Writes 3 into the map count while only two maps are recorded.
    put32(bad, 268, 3);
    // The tag is finished again after the edit, so the refusal comes from the map count and not
    // from a stale checksum or CRC.
    finishTag(bad, TagLogicalVolume, 3, 35);
    QVERIFY(!parseLogicalVolume(bad, error));
}

void tst_UdfStructures::vatLayouts()
{
    VolumeInfo v;
    v.logicalVolumeId = QStringLiteral("VAT");
    const QVector<quint32> map = {10, 11, 12};
    // 1.50: entries, then the identifier and the previous VAT location.
    const QByteArray old = vatData(map, v, 1, 1, Rev150);
    // Three 4-byte entries are followed by 36 bytes: an identifier field at offset 12 and the
    // previous VAT location at offset 44.
    QCOMPARE(old.size(), 3 * 4 + 36);
    // The third entry, at byte 8, holds the last mapped block, 12.
    QCOMPARE(get32(old, 8), 12u);
    QCOMPARE(regidIdentifier(old, 12), QStringLiteral("*UDF Virtual Alloc Tbl"));
    QCOMPARE(get32(old, 44), 0xFFFFFFFFu);
    // 2.00+: a 152-byte header with the counts, then the entries.
    const QByteArray now = vatData(map, v, 5, 2, Rev201);
    QCOMPARE(int(get16(now, 0)), 152);
    QCOMPARE(readDstring(now, 4, 128), QStringLiteral("VAT"));
    // The third and fourth arguments of vatData, 5 and 2, land at offsets 136 and 140 of the
    // header.
    QCOMPARE(get32(now, 136), 5u);
    QCOMPARE(get32(now, 140), 2u);
    // The entries start right after the 152-byte header, so the third one is at 152 + 8.
    QCOMPARE(get32(now, 152 + 8), 12u);
}

QTEST_GUILESS_MAIN(tst_UdfStructures)
#include "tst_udf_structures.moc"
