/*
 * Reads and writes the text forms of settings values: integers in decimal or hexadecimal, booleans
 * and colours as integers, and date-times in the user's locale. ParseInteger is the only integer
 * reader, and StrToIntDef, StrToBoolDef and StrToColorDef each fall back to their default when it
 * gives no value. Dates are written in the same four-digit-year form that reading tries first, so
 * a written value reads back.
 */
#include "common/ValueForms.h"

#include <QLocale>

namespace ValueForms {

std::optional<int> ParseInteger(const QString &text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // The sign comes before any '$' or "0x" prefix, so "-$10" gives -16, while "$-10" fails
    // because '-' is no digit.
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    int base = 10;
    if (i < s.size() && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A bare sign or prefix with no digits after it ("-", "$", "0x") gives no value.
    if (i >= s.size())
        return std::nullopt;
    quint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        // Letters a-f give digits 10-15, which are rejected in base 10, so "1a" fails.
        if (d < 0 || d >= base)
            return std::nullopt;
        value = value * quint64(base) + quint64(d);
        // The check after each digit keeps the accumulator far below the quint64 limit: before a
        // digit it is at most 0xFFFFFFFF.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 10) {
        // The negative limit is one larger, so "-2147483648" is accepted and "2147483648" is not.
        if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull)
            return std::nullopt;
        return negative ? int(-qint64(value)) : int(value);
    }
    // For example, "-$FFFFFFFF" gives value 0xFFFFFFFF, then bits -1, then 1 after the sign.
    const int bits = int(quint32(value));   // 32-bit hexadecimal wraps into the sign
    return negative ? int(-qint64(bits)) : bits;
}

int StrToIntDef(const QString &text, int def) { return ParseInteger(text).value_or(def); }

QString BoolToStr(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

bool StrToBoolDef(const QString &text, bool def)
{
    const auto v = ParseInteger(text);
    return v ? *v != 0 : def;
}

QString ColorToStr(quint32 bgr) { return QLatin1Char('$') + QStringLiteral("%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper(); }

quint32 StrToColorDef(const QString &text, quint32 def)
{
    const auto v = ParseInteger(text);
    // The bit pattern survives the round trip through int, so "$00FFFFFF" is accepted, while
    // "$FF000000" and any negative decimal have a non-zero top byte and give def.
    if (!v || (quint32(*v) & 0xFF000000u) != 0)
        return def;
    return quint32(*v);
}

// Red is the low byte: 0x00ABA601 gives red 0x01, green 0xA6 and blue 0xAB.
QColor BgrToQColor(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

quint32 QColorToBgr(const QColor &color)
{
    const QColor c = color.toRgb();
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

namespace {
// The locale's short date with a four-digit year, so that no century is lost on reading.
QString DateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // A short form such as "dd/MM/yy" becomes "dd/MM/yyyy"; a form that already holds "yyyy" is
    // left as it is, so it never turns into "yyyyyyyy".
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
}   // namespace

QString DateTimeToStr(const QDateTime &value) { return QLocale().toString(value, DateFormat() + QLatin1Char(' ') + kTimeFormat); }

QDateTime StrToDateTimeDef(const QString &text, const QDateTime &def)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return def;
    const QLocale locale;
    // The forms are tried in order and the first valid date-time wins: the written form, then the
    // same form without seconds, then the locale's own forms.
    const QString formats[] = {
        DateFormat() + QLatin1Char(' ') + kTimeFormat,
        DateFormat() + QStringLiteral(" HH:mm"),
        locale.dateTimeFormat(QLocale::ShortFormat),
        locale.dateTimeFormat(QLocale::LongFormat),
    };
    for (const QString &f : formats) {
        const QDateTime dt = locale.toDateTime(s, f);
        if (dt.isValid())
            return dt;
    }
    QDateTime iso = QDateTime::fromString(s, Qt::ISODate);
    if (iso.isValid())
        return iso;
    // A date with no time gives the start of that day.
    const QDate date = locale.toDate(s, DateFormat());
    if (date.isValid())
        return date.startOfDay();
    return def;
}

}   // namespace ValueForms
