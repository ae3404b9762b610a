/*
 * Holds the version text supplied by the build and splits the compiler's __DATE__ into day, month
 * and year at compile time, which BuildDate combines into a QDate.
 */
#include "common/dialogs/compiled.h"

#include <cstring>

#ifndef QM_VERSION_TEXT
#error "QM_VERSION_TEXT comes from the build (the project's version)"
#endif

namespace compiled {

const char *const VersionText = QM_VERSION_TEXT;

namespace {
// __DATE__ reads "Mmm dd yyyy".
constexpr quint16 MonthOf(const char *date)
{
    constexpr const char *names = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int m = 0; m < 12; ++m)
        if (date[0] == names[m * 3] && date[1] == names[m * 3 + 1] && date[2] == names[m * 3 + 2])
            return quint16(m + 1);
    // When no name matches, the month falls back to January.
    return 1;
}
// A single-digit day has a space where its tens digit would be, which counts as zero.
constexpr quint16 DayOf(const char *date) { return quint16((date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0')); }
constexpr quint16 YearOf(const char *date)
{
    return quint16((date[7] - '0') * 1000 + (date[8] - '0') * 100 + (date[9] - '0') * 10 + (date[10] - '0'));
}
}   // namespace

const quint16 Day = DayOf(__DATE__);
const quint16 Month = MonthOf(__DATE__);
const quint16 Year = YearOf(__DATE__);

QDate BuildDate() { return QDate(Year, Month, Day); }

}   // namespace compiled
