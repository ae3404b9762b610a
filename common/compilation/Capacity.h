// The capacity estimate of a compilation: disc sizes, per-entry file-system overhead, the free
// space and the texts under the capacity gauge.
#pragma once

#include "common/compilation/CompilationDocument.h"

#include <QString>

namespace compilation {

inline constexpr int kDiscSizeCount = 7;
// Item names without their unit ("CD 700" + "MB", the others + "GB").
QString DiscSizeName(int index);
bool DiscSizeInMB(int index);
// Bytes of the disc size at `index`; an index outside the list counts as DVD 4.7.
qint64 DiscCapacity(int index);
// Bytes per file or folder for the file-system choice 0 UDF, 1 ISO, 2 ISO+UDF; -1 for none.
qint64 FileSystemOverhead(int fsIndex);
// The disc size for a medium, or `current` when the medium type does not choose one.
int DiscIndexForMedium(int mediumTypeCode, qint64 mediumSize, int current);

struct CapacityEstimate {
    qint64 Required = 0;   // bytes the compilation needs, overhead included
    qint64 Free = 0;       // capacity - Required - session used; <= 0 means too large
    int Percent = 0;       // 0..100
    bool Over() const { return Free <= 0; }
};

// fsIndex -1 (nothing selected) makes the required size 0.
CapacityEstimate EstimateCapacity(const Totals &totals, int fsIndex, int discIndex, qint64 sessionUsedSize);

// Words of the composed texts, as looked up in the language file.
struct CapacityWords {
    QString SizeOnDisc = QStringLiteral("Size on disc:");
    QString Files = QStringLiteral("Files:");
    QString Folders = QStringLiteral("Folders:");
    QString FreeSpace = QStringLiteral("Free space:");
    QString MB = QStringLiteral("MB");
    QString GB = QStringLiteral("GB");
    QString MBRequired = QStringLiteral("MB required");
};

struct CapacityTexts {
    QString Total;   // "Size on disc: 1,234 MB (Files: 56, Folders: 7)"
    QString Free;    // "Free space: 4,488 MB" or "Free space: 3 MB required"
    QString Hint;    // "42%"
};

// Megabytes with thousands separators ("#,0"), or gigabytes with two decimals above 1 GiB.
QString SizeText(qint64 bytes, const QString &mb, const QString &gb);
CapacityTexts FormatCapacity(const CapacityEstimate &e, const Totals &totals, const CapacityWords &w);
// The text shown before the first estimate: "Size on disc: 0 MB (Files: 0, Folders: 0)".
QString EmptySizeText(const CapacityWords &w);

}   // namespace compilation
