/*
 * Turns a compilation's totals into a disc-capacity estimate and the texts under the gauge.
 * DiscCapacity and FileSystemOverhead feed EstimateCapacity, and FormatCapacity turns its result
 * into the percentage, free-space and size lines. Megabytes and SizeText share the current
 * locale's number formatting.
 */
#include "common/compilation/Capacity.h"

#include <QLocale>

#include <cmath>

namespace compilation {

namespace {

// The two tables are parallel: the capacity at index i belongs to the name at the same index.
constexpr qint64 kCapacities[kDiscSizeCount] = {737277952LL,   4706074624LL,   8547991552LL,  25025314816LL,
                                                50050629632LL, 100103356416LL, 128001769472LL};
const char *const kNames[kDiscSizeCount] = {"CD 700",        "DVD 4.7",        "DVD DL 8.5",    "Blu-ray 25",
                                            "Blu-ray DL 50", "Blu-ray XL 100", "Blu-ray XL 128"};
constexpr qint64 kMiB = 1048576;
constexpr qint64 kGiB = 1073741824;

QString Grouped(qint64 v) { return QLocale().toString(v); }

// Whole megabytes, rounded to nearest, with thousands separators.
QString Megabytes(qint64 bytes) { return Grouped(std::llround(double(bytes) / double(kMiB))); }

}   // namespace

QString DiscSizeName(int index) { return index >= 0 && index < kDiscSizeCount ? QString::fromLatin1(kNames[index]) : QString(); }
bool DiscSizeInMB(int index) { return index == 0; }

// An index outside the table falls back to entry 1 rather than failing, so callers always get a
// positive capacity.
qint64 DiscCapacity(int index) { return index >= 0 && index < kDiscSizeCount ? kCapacities[index] : kCapacities[1]; }

qint64 FileSystemOverhead(int fsIndex)
{
    switch (fsIndex) {
    case 0: return 3247;
    case 1: return 1073;
    case 2: return 4330;
    default: return -1;
    }
}

int DiscIndexForMedium(int code, qint64 size, int current)
{
    if (code >= 1 && code <= 3)
        return 0;
    if (code >= 15 && code <= 17)
        return 2;
    if (code >= 4 && code <= 11)
        return 1;
    // The tests run in ascending order of capacity, so the last one met wins. For example, a size
    // equal to kCapacities[5] passes the tests for 4 and 5 and gives 5.
    if (code >= 18 && code <= 21) {
        int index = 3;
        if (size >= kCapacities[4])
            index = 4;
        if (size >= kCapacities[5])
            index = 5;
        if (size >= kCapacities[6])
            index = 6;
        return index;
    }
    return current;
}

CapacityEstimate EstimateCapacity(const Totals &totals, int fsIndex, int discIndex, qint64 sessionUsedSize)
{
    CapacityEstimate e;
    const qint64 overhead = FileSystemOverhead(fsIndex);
    // For example, 10 files and 2 folders with overhead 1073 and 1,000,000 bytes of data need 12 *
    // 1073 + 1,000,000 = 1,012,876 bytes.
    e.Required = overhead < 0 ? 0 : (totals.Files + totals.Folders) * overhead + totals.Size;
    const qint64 capacity = DiscCapacity(discIndex);
    e.Free = capacity - e.Required - sessionUsedSize;
    if (e.Free <= 0)
        e.Percent = 100;
    else
        e.Percent = int(static_cast<__int128>(e.Required + sessionUsedSize) * 100 / capacity);
    return e;
}

QString SizeText(qint64 bytes, const QString &mb, const QString &gb)
{
    // Exactly 1 GiB still shows as "1,024 MB", while one byte more shows as "1.00 GB", without
    // group separators.
    if (bytes <= kGiB)
        return Megabytes(bytes) + QLatin1Char(' ') + mb;
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(double(bytes) / double(kGiB), 'f', 2) + QLatin1Char(' ') + gb;
}

CapacityTexts FormatCapacity(const CapacityEstimate &e, const Totals &totals, const CapacityWords &w)
{
    CapacityTexts t;
    if (!e.Over()) {
        t.Hint = QString::number(e.Percent) + QLatin1Char('%');
        t.Free = w.FreeSpace + QLatin1Char(' ') + Megabytes(e.Free) + QLatin1Char(' ') + w.MB;
    } else {
        t.Hint = QStringLiteral("100%");
        // When over, Free is 0 or below, so its negation is the shortfall. Free of exactly 0 reads
        // "0 MB required".
        t.Free = w.FreeSpace + QLatin1Char(' ') + Megabytes(-e.Free) + QLatin1Char(' ') + w.MBRequired;
    }
    t.Total = w.SizeOnDisc + QLatin1Char(' ') + SizeText(e.Required, w.MB, w.GB) + QStringLiteral(" (") + w.Files
              + QLatin1Char(' ') + Grouped(totals.Files) + QStringLiteral(", ") + w.Folders + QLatin1Char(' ')
              + Grouped(totals.Folders) + QLatin1Char(')');
    return t;
}

QString EmptySizeText(const CapacityWords &w)
{
    return w.SizeOnDisc + QStringLiteral(" 0 ") + w.MB + QStringLiteral(" (") + w.Files + QStringLiteral(" 0, ") + w.Folders
           + QStringLiteral(" 0)");
}

}   // namespace compilation
