/*
 * Formats item dates as text and reads them back by hand against a Qt-style date pattern. The
 * constructor caches the locale's month and day names and its AM/PM texts, then Compile splits the
 * pattern once into tokens: literal runs, and field letters with their repeat count. Format walks
 * those tokens over a std::tm, and ParseFields walks the same tokens over text. Parse and
 * ParseSeconds fall back to QLocale::toDateTime when ParseFields rejects the text.
 * LocalFieldsToSeconds turns local fields into UTC seconds with calendar arithmetic and
 * localtime_r offsets, and RecordableFileTime replaces file times whose local year falls outside
 * the recordable years with the current time.
 */
#include "common/compilation/ItemDate.h"

#include <QLocale>

#include <algorithm>

namespace compilation {

namespace {

// The form ValueForms::DateTimeToStr writes: the locale's short date with a four-digit year, then
// the 24-hour time with seconds, so item dates read back like every other date of the suite.
QString DefaultPattern()
{
    QString date = QLocale().dateFormat(QLocale::ShortFormat);
    // Replace changes every "yy", so "dd/MM/yy" becomes "dd/MM/yyyy". A pattern that already has
    // "yyyy" is left alone, because replacing inside it would give eight letters.
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return date + QStringLiteral(" HH:mm:ss");
}

// Pads to two digits only, and only when width is 2 or more. For example, 5 with width 1 gives
// "5", and 5 with width 3 gives "05".
void AppendNumber(QString &out, int value, int width)
{
    if (width >= 2 && value < 10)
        out += QLatin1Char('0');
    out += QString::number(value);
}

}   // namespace

ItemDateFormat::ItemDateFormat() : ItemDateFormat(DefaultPattern()) {}

ItemDateFormat::ItemDateFormat(const QString &pattern) : pattern_(pattern)
{
    const QLocale loc;
    // Qt numbers months 1 to 12 and days 1 (Monday) to 7 (Sunday). They are stored from index 0,
    // so a month is looked up by tm_mon, and Monday sits at index 0.
    for (int m = 1; m <= 12; ++m) {
        shortMonths_ << loc.monthName(m, QLocale::ShortFormat);
        longMonths_ << loc.monthName(m, QLocale::LongFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        shortDays_ << loc.dayName(d, QLocale::ShortFormat);
        longDays_ << loc.dayName(d, QLocale::LongFormat);
    }
    am_ = loc.amText();
    pm_ = loc.pmText();
    Compile();
}

void ItemDateFormat::Compile()
{
    const QString &p = pattern_;
    // Each pass of the loop consumes one quoted literal, one run of a field letter, or one other
    // character.
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        // An unterminated quote runs to the end of the pattern; i then passes p.size() and the
        // loop ends.
        if (c == QLatin1Char('\'')) {   // quoted literal; '' is a quote
            qsizetype j = i + 1;
            QString lit;
            while (j < p.size()) {
                if (p[j] == QLatin1Char('\'')) {
                    if (j + 1 < p.size() && p[j + 1] == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += p[j++];
            }
            // "'o''clock'" yields the literal "o'clock". A bare "''" ends the scan at once with
            // nothing collected, so it yields a single quote.
            tokens_.push_back({'L', 0, lit.isEmpty() && j == i + 1 ? QStringLiteral("'") : lit});
            i = j + 1;
            continue;
        }
        const char k = c.toLatin1();
        // toLatin1 gives 0 for characters outside Latin-1, and the k != 0 test keeps those
        // characters out of field tokens.
        if (QByteArrayView("dMyhHmszAa").contains(k) && k != 0) {
            qsizetype j = i;
            while (j < p.size() && p[j] == c)
                ++j;
            int width = int(j - i);
            // "AP" or "ap" is taken as one AM/PM token together with its partner letter, so the
            // "P" does not become a literal.
            if ((k == 'A' || k == 'a') && j < p.size() && (p[j] == QLatin1Char('P') || p[j] == QLatin1Char('p'))) {
                ++j;
                width = 1;
            }
            tokens_.push_back({k, width, {}});
            i = j;
            continue;
        }
        // Characters that are not field letters join the previous literal. For example, "dd.MM"
        // gives d, ".", M.
        if (!tokens_.empty() && tokens_.back().kind == 'L')
            tokens_.back().text += c;
        else
            tokens_.push_back({'L', 0, QString(c)});
        ++i;
    }
}

QString ItemDateFormat::Format(const std::tm &t) const
{
    QString out;
    out.reserve(24);
    // Hours print in 12-hour form only when the pattern has an AM/PM token anywhere. This is
    // computed once per call.
    const bool ampm = std::any_of(tokens_.begin(), tokens_.end(), [](const Token &x) { return x.kind == 'A' || x.kind == 'a'; });
    for (const Token &tok : tokens_) {
        switch (tok.kind) {
        case 'L': out += tok.text; break;
        case 'd':
            if (tok.width <= 2)
                AppendNumber(out, t.tm_mday, tok.width);
            else
                out += (tok.width == 3 ? shortDays_ : longDays_).value((t.tm_wday + 6) % 7);
            break;
        case 'M':
            if (tok.width <= 2)
                AppendNumber(out, t.tm_mon + 1, tok.width);
            else
                out += (tok.width == 3 ? shortMonths_ : longMonths_).value(t.tm_mon);
            break;
        case 'y':
            // Only width 2 prints two digits, so 2024 gives "24". Every other width prints the
            // full year.
            if (tok.width == 2)
                AppendNumber(out, (t.tm_year + 1900) % 100, 2);
            else
                out += QString::number(t.tm_year + 1900);
            break;
        case 'h': {
            int h = t.tm_hour;
            if (ampm) {
                h %= 12;
                // In 12-hour form, hour 0 prints as 12 and hour 13 prints as 1.
                if (h == 0)
                    h = 12;
            }
            AppendNumber(out, h, tok.width);
            break;
        }
        case 'H': AppendNumber(out, t.tm_hour, tok.width); break;
        case 'm': AppendNumber(out, t.tm_min, tok.width); break;
        case 's': AppendNumber(out, t.tm_sec, tok.width); break;
        // std::tm holds no fractions of a second, so milliseconds always print as zeros: "000" for
        // three or more letters, otherwise "0".
        case 'z': out += QStringLiteral("000").left(tok.width >= 3 ? 3 : 1); break;
        case 'A': out += (t.tm_hour < 12 ? am_ : pm_).toUpper(); break;
        case 'a': out += (t.tm_hour < 12 ? am_ : pm_).toLower(); break;
        }
    }
    return out;
}

// Only the fields read by Format(std::tm) are filled; tm_yday and tm_isdst stay zero.
QString ItemDateFormat::Format(const QDateTime &local) const
{
    const QDate d = local.date();
    const QTime tm = local.time();
    std::tm t{};
    t.tm_year = d.year() - 1900;
    t.tm_mon = d.month() - 1;
    t.tm_mday = d.day();
    // Qt's dayOfWeek runs from 1 (Monday) to 7 (Sunday); % 7 maps Sunday to 0, as std::tm expects.
    t.tm_wday = d.dayOfWeek() % 7;
    t.tm_hour = tm.hour();
    t.tm_min = tm.minute();
    t.tm_sec = tm.second();
    return Format(t);
}

namespace {

// Reads 1 to `maxDigits` decimal digits at `at`.
bool ReadNumber(const QString &text, qsizetype &at, int maxDigits, int &value)
{
    value = 0;
    int digits = 0;
    // Only ASCII digits count, because isDigit also accepts other scripts' digits, which '0'
    // subtraction would misread. The digit cap lets adjacent fields split a run: "1230" with two
    // caps of 2 reads 12 and 30.
    while (digits < maxDigits && at < text.size() && text[at].isDigit() && text[at].unicode() < 0x80) {
        value = value * 10 + (text[at].unicode() - u'0');
        ++at;
        ++digits;
    }
    return digits > 0;
}

// Reads the longest of `names` found at `at` (ignoring case); its index, or -1.
int ReadName(const QString &text, qsizetype &at, const QStringList &names)
{
    int best = -1;
    qsizetype bestLength = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString &n = names[i];
        // Names must be non-empty to match, and a longer match replaces a shorter one. On equal
        // lengths the earlier name wins. When nothing matches, `at` stays where it was.
        if (n.size() > bestLength && QStringView(text).mid(at, n.size()).compare(n, Qt::CaseInsensitive) == 0) {
            best = i;
            bestLength = n.size();
        }
    }
    at += bestLength;
    return best;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
qint64 DaysFromCivil(qint64 y, int m, int d)
{
    // Counts years from March so that the leap day ends the year. For example, 1970-01-01 gives
    // y=1969, era=4, yoe=369, doy=306, and doe=135080, so the result is 584388+135080-719468 = 0.
    y -= m <= 2;
    // Rounds the era down for negative years rather than toward zero.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Expects month 1 to 12. ParseFields checks the month range before it calls this function.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The local zone's offset from UTC at `seconds`, in seconds; localtime_r reads the zone once per
// process, unlike mktime, which looks at the system's zone file again on every call.
bool OffsetAt(qint64 seconds, long &offset)
{
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return false;
    // tm_gmtoff is seconds east of UTC, for example +3600 for UTC+1.
    offset = local.tm_gmtoff;
    return true;
}

}   // namespace

bool ItemDateFormat::ParseFields(const QString &text, std::tm &t) const
{
    // Fields the pattern lacks keep these defaults, so a time-only pattern reads as a time on
    // 1900-01-01.
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, value = 0;
    int pm = -1;
    bool twelveHour = false;
    qsizetype at = 0;
    for (const Token &tok : tokens_) {
        switch (tok.kind) {
        case 'L':
            if (QStringView(text).mid(at, tok.text.size()) != tok.text)
                return false;
            at += tok.text.size();
            break;
        case 'd':
            if (tok.width <= 2) {
                if (!ReadNumber(text, at, 2, day))
                    return false;
            } else if (ReadName(text, at, tok.width == 3 ? shortDays_ : longDays_) < 0) {
                return false;
            }
            break;
        case 'M':
            if (tok.width <= 2) {
                if (!ReadNumber(text, at, 2, month))
                    return false;
            } else {
                const int m = ReadName(text, at, tok.width == 3 ? shortMonths_ : longMonths_);
                if (m < 0)
                    return false;
                month = m + 1;
            }
            break;
        case 'y':
            if (tok.width == 2) {
                if (!ReadNumber(text, at, 2, value))
                    return false;
                // A two-digit year is read as 1900 plus its value, so "24" becomes 1924.
                year = 1900 + value;
            } else if (!ReadNumber(text, at, 4, year)) {
                return false;
            }
            break;
        case 'h':
            twelveHour = true;
            if (!ReadNumber(text, at, 2, hour))
                return false;
            break;
        case 'H':
            if (!ReadNumber(text, at, 2, hour))
                return false;
            break;
        case 'm':
            if (!ReadNumber(text, at, 2, minute))
                return false;
            break;
        case 's':
            if (!ReadNumber(text, at, 2, second))
                return false;
            break;
        case 'z':
            // Milliseconds are read only to move past them, and their value is dropped.
            if (!ReadNumber(text, at, tok.width >= 3 ? 3 : 1, value))
                return false;
            break;
        case 'A':
        case 'a': {
            // Index 0 is AM and index 1 is PM.
            const int which = ReadName(text, at, {am_, pm_});
            if (which < 0)
                return false;
            pm = which;
            break;
        }
        }
    }
    // Text left over after the last token makes the whole text fail.
    if (at != text.size())
        return false;
    if (twelveHour && pm >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        // This applies only when both an h and an AM/PM token were read: "12 AM" becomes 0, "12
        // PM" becomes 12, and "1 PM" becomes 13. An h without AM/PM keeps its value as read.
        hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    // The day is checked against the month's real length, so 29 February 1900 fails because 1900
    // is not a leap year.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return false;
    // Clears the other std::tm fields, such as tm_isdst, so they do not carry over.
    t = std::tm{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return true;
}

QDateTime ItemDateFormat::Parse(const QString &text) const
{
    std::tm t{};
    // The date and time parts are built directly from the checked fields, giving a local-time
    // QDateTime.
    if (ParseFields(text, t))
        return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec));
    // A form the hand-written reader does not know (a pattern of unusual letters): the locale's own.
    return QLocale().toDateTime(text, pattern_);
}

bool ItemDateFormat::ParseSeconds(const QString &text, qint64 &seconds) const
{
    std::tm t{};
    if (ParseFields(text, t))
        return LocalFieldsToSeconds(t, seconds);
    const QDateTime when = QLocale().toDateTime(text, pattern_);
    if (!when.isValid())
        return false;
    seconds = when.toSecsSinceEpoch();
    return true;
}

QString ItemDateFormat::FormatSeconds(qint64 seconds) const
{
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    // When the conversion fails, the result is an empty string.
    if (!localtime_r(&t, &local))
        return QString();
    return Format(local);
}

bool LocalFieldsToSeconds(const std::tm &local, qint64 &seconds)
{
    // Reads the local fields as if they were UTC. For example, 12:00 local in a fixed UTC+1 zone
    // gives first = second = 3600, so the result is 11:00 UTC.
    const qint64 asUtc = DaysFromCivil(qint64(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday) * 86400
                         + qint64(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
    long first = 0, second = 0;
    // The second lookup takes the offset at the instant that the first guess names.
    if (!OffsetAt(asUtc, first) || !OffsetAt(asUtc - first, second))
        return false;
    // Near a change of the offset the two answers differ: the one that names the time itself holds.
    seconds = asUtc - second;
    long check = 0;
    // When the two offsets differ, the result stands only if the offset at that result equals the
    // one subtracted; otherwise the first offset is used.
    if (second != first && (!OffsetAt(seconds, check) || check != second))
        seconds = asUtc - first;
    return true;
}

QString NowDate(const ItemDateFormat &format) { return format.Format(QDateTime::currentDateTime()); }

qint64 RecordableFileTime(std::time_t mtime)
{
    std::tm t{};
    // A failed conversion gives year 0, which is below the range, so the current time is used.
    const int year = localtime_r(&mtime, &t) ? t.tm_year + 1900 : 0;
    if (year < kFirstRecordableYear || year > kLastRecordableYear)
        return QDateTime::currentSecsSinceEpoch();
    return qint64(mtime);
}

QString FileTimeToLocalDate(std::time_t mtime, const ItemDateFormat &format)
{
    return format.FormatSeconds(RecordableFileTime(mtime));
}

}   // namespace compilation
