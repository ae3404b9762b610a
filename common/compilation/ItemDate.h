// Dates of compilation items: written as text in the user's locale format (short date, long time).
// Formatting is done by hand from the locale's pattern because the adding scan dates every item.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ctime>
#include <vector>

namespace compilation {

class ItemDateFormat {
public:
    ItemDateFormat();                              // pattern of the default QLocale
    explicit ItemDateFormat(const QString &pattern);

    const QString &Pattern() const { return pattern_; }
    QString Format(const QDateTime &local) const;
    QString Format(const std::tm &local) const;
    QDateTime Parse(const QString &text) const;    // invalid when the text does not fit

private:
    struct Token { char kind; int width; QString text; };
    void Compile();
    QString pattern_;
    std::vector<Token> tokens_;
    QStringList shortMonths_, longMonths_, shortDays_, longDays_;
    QString am_, pm_;
};

// The years a disc can record for an item: ISO 9660 counts them from 1900 in one byte (UDF holds
// more).
inline constexpr int kFirstRecordableYear = 1900;
inline constexpr int kLastRecordableYear = 2155;

// Last-write time of a source converted to local time; the current time when the conversion fails
// or gives a year the disc cannot record. A file of the 1970s to the 1990s keeps its date.
QString FileTimeToLocalDate(std::time_t mtime, const ItemDateFormat &format);
QString NowDate(const ItemDateFormat &format);

}  // namespace compilation
