// Dates of compilation items. The compilation keeps an item's date as a number, seconds since 1970
// (UTC); it becomes text in the user's locale format (short date, long time) only where a person
// reads it: the list's Modified column and the file list. Formatting and reading back are done by
// hand from the locale's pattern, and local times are converted without asking the system for its
// time zone again each time, because a compilation may hold hundreds of thousands of items.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ctime>
#include <vector>

namespace compilation {

class ItemDateFormat {
public:
    ItemDateFormat();   // pattern of the default QLocale
    explicit ItemDateFormat(const QString &pattern);

    const QString &Pattern() const { return pattern_; }
    QString Format(const QDateTime &local) const;
    QString Format(const std::tm &local) const;
    QDateTime Parse(const QString &text) const;   // invalid when the text does not fit
    // The text as seconds since 1970 (UTC), read as a local time; false when it does not fit.
    bool ParseSeconds(const QString &text, qint64 &seconds) const;
    // The local time of `seconds` (UTC) as text.
    QString FormatSeconds(qint64 seconds) const;

private:
    struct Token {
        char kind;
        int width;
        QString text;
    };
    void Compile();
    bool ParseFields(const QString &text, std::tm &t) const;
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
// The same rule on numbers: `mtime` itself when its local year can be recorded, else now.
qint64 RecordableFileTime(std::time_t mtime);

// Seconds since 1970 (UTC) of a local time given by its fields (tm_isdst is not read); false when
// the fields name no time. Near a change of the zone's offset, a time the change skips is read with
// the offset after the change, and a repeated hour as its second occurrence.
bool LocalFieldsToSeconds(const std::tm &local, qint64 &seconds);

}   // namespace compilation
