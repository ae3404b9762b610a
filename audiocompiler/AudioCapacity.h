// Playing times and the capacity of an audio CD: the disc sizes in minutes, the free or missing
// time, and the texts under the capacity wheel.
#pragma once

#include <QString>

namespace sonvell {

inline constexpr int kDiscSizeCount = 3;
// Capacity in seconds of the disc size at `index` (0 CD 74, 1 CD 80, 2 CD 90); an index outside
// the list counts as CD 80.
int DiscSeconds(int index);
// "CD 74 ", "CD 80 ", "CD 90 ": the item text before the word for minutes.
QString DiscSizeName(int index);

// Seconds div 60 and Seconds mod 60, each at least two digits, joined by ":" ("125:07").
QString FormatSeconds(qint64 seconds);
// The whole minutes, without leading zeros.
QString FormatMinutes(qint64 seconds);

struct AudioCapacity {
    qint64 TotalSeconds = 0;   // lengths and pauses of every track
    qint64 Free = 0;           // capacity - the seconds on the disc; <= 0: the list does not fit
    int Percent = 0;           // 0..100, truncated
    bool Over() const { return Free <= 0; }
};
// discSeconds: what the tracks take on the disc (TrackListModel::DiscSeconds), which decides
// whether they fit; below 0: the total.
AudioCapacity ComputeCapacity(qint64 totalSeconds, int discIndex, qint64 discSeconds = -1);

struct CapacityWords {
    QString TotalTime = QStringLiteral("Total time:");
    QString Tracks = QStringLiteral("Tracks:");
    QString MinAvailable = QStringLiteral("min available");
    QString MinRequired = QStringLiteral("min required");
};

struct CapacityTexts {
    QString Total;   // "Total time: 74:30 (Tracks: 12) "
    QString Free;    // "5 min available" or "2 min required"
    QString Hint;    // "93%"
};
// The free minutes are whole minutes left; the required minutes are the minutes begun beyond the
// capacity, so a list a few seconds too long asks for 1 minute, and a list that fills the disc
// exactly for 0.
CapacityTexts FormatCapacity(const AudioCapacity &c, int trackCount, const CapacityWords &w);

}   // namespace sonvell
