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
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return date + QStringLiteral(" HH:mm:ss");
}

void AppendNumber(QString &out, int value, int width)
{
    if (width >= 2 && value < 10)
        out += QLatin1Char('0');
    out += QString::number(value);
}

}  // namespace

ItemDateFormat::ItemDateFormat() : ItemDateFormat(DefaultPattern()) {}

ItemDateFormat::ItemDateFormat(const QString &pattern) : pattern_(pattern)
{
    const QLocale loc;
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
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (c == QLatin1Char('\'')) {   // quoted literal; '' is a quote
            qsizetype j = i + 1;
            QString lit;
            while (j < p.size()) {
                if (p[j] == QLatin1Char('\'')) {
                    if (j + 1 < p.size() && p[j + 1] == QLatin1Char('\'')) { lit += QLatin1Char('\''); j += 2; continue; }
                    break;
                }
                lit += p[j++];
            }
            tokens_.push_back({'L', 0, lit.isEmpty() && j == i + 1 ? QStringLiteral("'") : lit});
            i = j + 1;
            continue;
        }
        const char k = c.toLatin1();
        if (QByteArrayView("dMyhHmszAa").contains(k) && k != 0) {
            qsizetype j = i;
            while (j < p.size() && p[j] == c)
                ++j;
            int width = int(j - i);
            if ((k == 'A' || k == 'a') && j < p.size() && (p[j] == QLatin1Char('P') || p[j] == QLatin1Char('p'))) {
                ++j;
                width = 1;
            }
            tokens_.push_back({k, width, {}});
            i = j;
            continue;
        }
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
    const bool ampm = std::any_of(tokens_.begin(), tokens_.end(), [](const Token &x) { return x.kind == 'A' || x.kind == 'a'; });
    for (const Token &tok : tokens_) {
        switch (tok.kind) {
        case 'L': out += tok.text; break;
        case 'd':
            if (tok.width <= 2) AppendNumber(out, t.tm_mday, tok.width);
            else out += (tok.width == 3 ? shortDays_ : longDays_).value((t.tm_wday + 6) % 7);
            break;
        case 'M':
            if (tok.width <= 2) AppendNumber(out, t.tm_mon + 1, tok.width);
            else out += (tok.width == 3 ? shortMonths_ : longMonths_).value(t.tm_mon);
            break;
        case 'y':
            if (tok.width == 2) AppendNumber(out, (t.tm_year + 1900) % 100, 2);
            else out += QString::number(t.tm_year + 1900);
            break;
        case 'h': {
            int h = t.tm_hour;
            if (ampm) { h %= 12; if (h == 0) h = 12; }
            AppendNumber(out, h, tok.width);
            break;
        }
        case 'H': AppendNumber(out, t.tm_hour, tok.width); break;
        case 'm': AppendNumber(out, t.tm_min, tok.width); break;
        case 's': AppendNumber(out, t.tm_sec, tok.width); break;
        case 'z': out += QStringLiteral("000").left(tok.width >= 3 ? 3 : 1); break;
        case 'A': out += (t.tm_hour < 12 ? am_ : pm_).toUpper(); break;
        case 'a': out += (t.tm_hour < 12 ? am_ : pm_).toLower(); break;
        }
    }
    return out;
}

QString ItemDateFormat::Format(const QDateTime &local) const
{
    const QDate d = local.date();
    const QTime tm = local.time();
    std::tm t{};
    t.tm_year = d.year() - 1900;
    t.tm_mon = d.month() - 1;
    t.tm_mday = d.day();
    t.tm_wday = d.dayOfWeek() % 7;
    t.tm_hour = tm.hour();
    t.tm_min = tm.minute();
    t.tm_sec = tm.second();
    return Format(t);
}

QDateTime ItemDateFormat::Parse(const QString &text) const
{
    return QLocale().toDateTime(text, pattern_);
}

QString NowDate(const ItemDateFormat &format)
{
    return format.Format(QDateTime::currentDateTime());
}

QString FileTimeToLocalDate(std::time_t mtime, const ItemDateFormat &format)
{
    std::tm t{};
    const int year = localtime_r(&mtime, &t) ? t.tm_year + 1900 : 0;
    if (year < kFirstRecordableYear || year > kLastRecordableYear)
        return NowDate(format);
    return format.Format(t);
}

}  // namespace compilation
