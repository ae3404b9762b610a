/*
 * Turns a disc size index and the tracks' seconds into capacity figures: ComputeCapacity derives
 * Free and Percent from DiscSeconds, and FormatCapacity turns that result into the wheel's texts.
 */
#include "audiocompiler/AudioCapacity.h"

namespace sonvell {

int DiscSeconds(int index)
{
    switch (index) {
    case 0: return 74 * 60;
    case 2: return 90 * 60;
    default: return 80 * 60;
    }
}

QString DiscSizeName(int index) { return QStringLiteral("CD %1 ").arg(DiscSeconds(index) / 60); }

QString FormatSeconds(qint64 seconds)
{
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

QString FormatMinutes(qint64 seconds) { return QString::number(seconds / 60); }

AudioCapacity ComputeCapacity(qint64 totalSeconds, int discIndex, qint64 discSeconds)
{
    AudioCapacity c;
    c.TotalSeconds = totalSeconds;
    const qint64 used = discSeconds < 0 ? totalSeconds : discSeconds;
    c.Free = DiscSeconds(discIndex) - used;
    // Checking Over() first keeps an overfull list at 100 instead of above it; otherwise 4200
    // seconds used on an 80-minute disc gives Free 600 and 4200*100/4800 = 87.
    c.Percent = c.Over() ? 100 : int(used * 100 / (used + c.Free));
    return c;
}

CapacityTexts FormatCapacity(const AudioCapacity &c, int trackCount, const CapacityWords &w)
{
    CapacityTexts t;
    t.Hint = QString::number(c.Percent) + QLatin1Char('%');
    // Adding 59 counts begun minutes: 5 seconds over gives (5+59)/60 = 1, while an exact fill
    // (Free 0) gives 59/60 = 0.
    t.Free = c.Over() ? FormatMinutes(-c.Free + 59) + QLatin1Char(' ') + w.MinRequired
                      : FormatMinutes(c.Free) + QLatin1Char(' ') + w.MinAvailable;
    t.Total = w.TotalTime + QLatin1Char(' ') + FormatSeconds(c.TotalSeconds) + QStringLiteral(" (") + w.Tracks + QLatin1Char(' ')
              + QString::number(trackCount) + QStringLiteral(") ");
    return t;
}

}   // namespace sonvell
