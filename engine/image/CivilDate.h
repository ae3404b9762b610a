// Calendar arithmetic shared by the file-system writers: plain arithmetic, as it runs for every
// record of an image. Header only (the UDF structures use it without the image library).
#pragma once

#include <QtGlobal>

namespace tessamond::image {

// Proleptic Gregorian civil date of a day count from 1970-01-01 (any sign).
inline void civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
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

}   // namespace tessamond::image
