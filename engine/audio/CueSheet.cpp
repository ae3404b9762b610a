/*
 * Converts between CueSheet values and CUE text, and between that text and the bytes of a file.
 * Writing goes writeCueSheet then encodeCueSheet, which picks ISO 8859-1 or UTF-8 bytes; reading
 * goes decodeCueSheet then parseCueSheet, which splits each line with words() and fills the sheet
 * line by line. Positions pass through cueTime and parseCueTime as sector counts at 75 frames a
 * second. parseCueSheet resets the sheet before reading, so nothing of an earlier parse survives.
 */
#include "engine/audio/CueSheet.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace tessamond::audio {

// Example: 4576 sectors gives 4576 / 4500 = 1 minute, 4576 / 75 = 61 seconds, so 61 % 60 = 1, and
// 4576 % 75 = 1 frame, making "01:01:01"; a field width of 2 is a minimum, so 100 minutes or more
// print wider.
QString cueTime(qint64 sectors)
{
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / (75 * 60), 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

qint64 parseCueTime(const QString &text)
{
    // Minutes take one to four digits, while seconds and frames need exactly two.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4}):(\\d{2}):(\\d{2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return -1;
    const qint64 mm = m.captured(1).toLongLong(), ss = m.captured(2).toLongLong(), ff = m.captured(3).toLongLong();
    if (ss >= 60 || ff >= 75)
        return -1;
    // Example: "02:03:04" gives (2 * 60 + 3) * 75 + 4 = 9229 sectors.
    return (mm * 60 + ss) * 75 + ff;
}

namespace {
// words() toggles on every double quote and has no escape, so a name holding one would split; it
// is written with single quotes in its place.
QString quoted(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + t + QLatin1Char('"');
}
}   // namespace

QString writeCueSheet(const CueSheet &sheet)
{
    QStringList lines;
    if (!sheet.catalog.isEmpty())
        lines << QStringLiteral("CATALOG %1").arg(sheet.catalog);
    if (!sheet.cdTextFile.isEmpty())
        lines << QStringLiteral("CDTEXTFILE %1").arg(quoted(sheet.cdTextFile));
    lines << QStringLiteral("FILE %1 BINARY").arg(quoted(sheet.binFile));
    // True when any track's session differs from the first track's; with a single session no REM
    // SESSION lines are written.
    bool multiSession = false;
    for (const CueTrack &t : sheet.tracks)
        multiSession |= t.session != sheet.tracks.first().session;
    for (qsizetype i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack &t = sheet.tracks[i];
        // The first track names its session too, whatever its number.
        if (multiSession && (i == 0 || t.session != sheet.tracks[i - 1].session))
            lines << QStringLiteral("  REM SESSION %1").arg(t.session, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("  TRACK %1 %2")
                     .arg(t.number, 2, 10, QLatin1Char('0'))
                     .arg(t.audio ? QStringLiteral("AUDIO") : QStringLiteral("MODE1/2352"));
        if (t.copyPermitted || t.preEmphasis) {
            QStringList flags;
            if (t.copyPermitted)
                flags << QStringLiteral("DCP");
            if (t.preEmphasis)
                flags << QStringLiteral("PRE");
            lines << QStringLiteral("    FLAGS ") + flags.join(QLatin1Char(' '));
        }
        if (!t.isrc.isEmpty())
            lines << QStringLiteral("    ISRC %1").arg(t.isrc);
        if (t.pregap > 0)
            lines << QStringLiteral("    PREGAP %1").arg(cueTime(t.pregap));
        // INDEX 00 is written only when set and strictly before INDEX 01; an equal value would
        // mean a pause of no sectors.
        if (t.index0 >= 0 && t.index0 < t.index1)
            lines << QStringLiteral("    INDEX 00 %1").arg(cueTime(t.index0));
        lines << QStringLiteral("    INDEX 01 %1").arg(cueTime(t.index1));
    }
    // The last line gets its CRLF as well.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

namespace {
bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);   // decodes only when taken as a text
    return !utf8.hasError();
}
}   // namespace

QByteArray encodeCueSheet(const QString &text)
{
    // Latin-1 bytes 0x80-0x9F are control characters there and printable ones in Windows-1252,
    // which readers take for a sheet that is not UTF-8: UTF-8 keeps such a character what it is.
    const auto printableLatin1 = [](QChar c) { return c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF); };
    // Example: "Café" becomes bytes ending in 0xE9, which alone is not valid UTF-8, so they are
    // kept; "Ã©" becomes 0xC3 0xA9, which is valid UTF-8 and would be read back as "é", so that
    // text goes out as UTF-8.
    if (std::all_of(text.begin(), text.end(), printableLatin1)) {
        const QByteArray bytes = text.toLatin1();
        // Pure ASCII is the same in both; other bytes that happen to form UTF-8 would be read as
        // UTF-8, and the first bytes as a byte-order mark where they look like one.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char b) { return uchar(b) < 0x80; });
        const bool markLike = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        if (ascii || (!markLike && !isValidUtf8(bytes)))
            return bytes;
    }
    return text.toUtf8();
}

QString decodeCueSheet(const QByteArray &bytes)
{
    // The three-byte mark is dropped before decoding, so it never reaches the parser as a
    // character.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

namespace {
// Splits a line into words, keeping a quoted text as one word without its quotes.
QStringList words(const QString &line)
{
    // A quote sets any, so "" still yields an empty word; quotes inside a word join its parts, and
    // FILE "my disc.bin" BINARY gives three words.
    QStringList out;
    QString cur;
    bool inQuotes = false, any = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            any = true;
        } else if (c.isSpace() && !inQuotes) {
            if (any)
                out << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        out << cur;
    return out;
}
}   // namespace

bool parseCueSheet(const QString &text, CueSheet *sheet, Status &st)
{
    *sheet = CueSheet{};
    // session carries over: a REM SESSION line applies to every TRACK after it until the next one.
    int session = 1, lineNo = 0;
    auto bad = [&](const QString &why) {
        return st.set(Err::CueSheetInvalid, QStringLiteral("CUE sheet line %1: %2").arg(lineNo).arg(why));
    };
    // A byte-order mark left by decoding is passed over, so the first keyword still matches.
    const QString body = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    // Only LF splits lines; the CR of a CRLF end is removed by trimmed().
    for (const QString &raw : body.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QStringList w = words(raw.trimmed());
        if (w.isEmpty())
            continue;
        const QString key = w[0].toUpper();
        // Lines before the first TRACK have no track, so TITLE and PERFORMER there go to the disc,
        // and ISRC and FLAGS are ignored.
        CueTrack *track = sheet->tracks.isEmpty() ? nullptr : &sheet->tracks.last();
        if (key == QLatin1String("FILE")) {
            if (!sheet->binFile.isEmpty())
                return bad(QStringLiteral("only one FILE is supported"));
            if (w.size() < 3 || w[2].toUpper() != QLatin1String("BINARY"))
                return bad(QStringLiteral("the FILE must be BINARY"));
            sheet->binFile = w[1];
        } else if (key == QLatin1String("CATALOG") && w.size() >= 2) {
            sheet->catalog = w[1];
        } else if (key == QLatin1String("CDTEXTFILE") && w.size() >= 2) {
            sheet->cdTextFile = w[1];
        } else if (key == QLatin1String("REM")) {
            // Other REM lines are ignored; a session number that is not a number becomes 0.
            if (w.size() >= 3 && w[1].toUpper() == QLatin1String("SESSION"))
                session = w[2].toInt();
        } else if (key == QLatin1String("TRACK")) {
            if (sheet->binFile.isEmpty())
                return bad(QStringLiteral("TRACK before FILE"));
            bool ok = false;
            CueTrack t;
            t.number = w.value(1).toInt(&ok);
            const QString mode = w.value(2).toUpper();
            if (!ok || t.number < 1 || t.number > 99)
                return bad(QStringLiteral("bad track number"));
            if (mode == QLatin1String("AUDIO"))
                t.audio = true;
            else if (mode == QLatin1String("MODE1/2352") || mode == QLatin1String("MODE2/2352"))
                t.audio = false;
            else
                return bad(QStringLiteral("unsupported track mode %1").arg(w.value(2)));
            t.session = session;
            // -1 marks a track that has no INDEX 01 yet; the check after the loop rejects it.
            t.index1 = -1;
            sheet->tracks << t;
        } else if (key == QLatin1String("INDEX")) {
            if (!track)
                return bad(QStringLiteral("INDEX outside a track"));
            const qint64 at = parseCueTime(w.value(2));
            if (at < 0)
                return bad(QStringLiteral("bad time %1").arg(w.value(2)));
            // Index numbers other than 0 and 1 are ignored, though their time must still parse.
            const int n = w.value(1).toInt();
            if (n == 0)
                track->index0 = at;
            else if (n == 1)
                track->index1 = at;
        } else if (key == QLatin1String("PREGAP")) {
            if (!track)
                return bad(QStringLiteral("PREGAP outside a track"));
            // A second PREGAP in the same track replaces the first.
            track->pregap = parseCueTime(w.value(1));
            if (track->pregap < 0)
                return bad(QStringLiteral("bad time %1").arg(w.value(1)));
        } else if (key == QLatin1String("ISRC") && track) {
            track->isrc = w.value(1);
        } else if (key == QLatin1String("FLAGS") && track) {
            for (const QString &flag : w.mid(1)) {
                track->copyPermitted = track->copyPermitted || flag.toUpper() == QLatin1String("DCP");
                track->preEmphasis = track->preEmphasis || flag.toUpper() == QLatin1String("PRE");
            }
        } else if (key == QLatin1String("TITLE") || key == QLatin1String("PERFORMER")) {
            QString &target = key == QLatin1String("TITLE") ? (track ? track->title : sheet->title)
                                                            : (track ? track->performer : sheet->performer);
            // Keywords not matched above, and CATALOG or CDTEXTFILE without a value, are skipped
            // without error.
            target = w.value(1);
        }
    }
    lineNo = 0;
    if (sheet->tracks.isEmpty())
        return bad(QStringLiteral("no tracks"));
    for (const CueTrack &t : sheet->tracks)
        if (t.index1 < 0)
            return bad(QStringLiteral("track %1 has no INDEX 01").arg(t.number));
    return true;
}

}   // namespace tessamond::audio
