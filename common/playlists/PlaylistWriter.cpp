/*
 * Builds PLS or M3U playlist text from a list of entries and saves it. SavePlaylistFile first
 * checks every path for a line break and refuses the whole save if one has one. It then picks the
 * form from the file name's suffix, builds the bytes with WritePLS or WriteM3U, and hands them to
 * SafeSave::WriteFile, turning its reason into the error text.
 */
#include "common/playlists/PlaylistWriter.h"

#include "core/SafeSave.h"

#include <QFileInfo>

namespace playlists {

namespace {

// Each CR and each LF becomes one blank, and only the ends are trimmed, so " A\r\nB " gives "A  B"
// with two blanks inside.
QByteArray Tag(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed().toUtf8();
}

// Both CR and LF are checked, because either one would end the line in the written file.
bool HasLineBreak(const QString &path) { return path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')); }

}   // namespace

WriteForm WriteFormOf(const QString &fileName)
{
    // suffix() is the text after the last dot, so "x.PLS" gives PLS, while "x.pls.m3u" and a name
    // without a dot give M3U.
    return QFileInfo(fileName).suffix().compare(QLatin1String("pls"), Qt::CaseInsensitive) == 0 ? WriteForm::PLS : WriteForm::M3U;
}

QByteArray WritePLS(const QVector<WriteEntry> &entries)
{
    // The count is written before the entries, and entries are numbered from 1, so three entries
    // give File1 to File3.
    QByteArray out = "[playlist]\nNumberOfEntries=" + QByteArray::number(entries.size()) + '\n';
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const WriteEntry &e = entries[i];
        out += "File" + n + '=' + e.path.toUtf8() + '\n';
        out += "Title" + n + '=' + Tag(e.title) + '\n';
        out += "Length" + n + '=' + QByteArray::number(e.seconds) + '\n';
    }
    return out;
}

QByteArray WriteM3U(const QVector<WriteEntry> &entries)
{
    QByteArray out = "#EXTM3U\n";
    for (const WriteEntry &e : entries) {
        // The " - " is always written, so an empty performer gives a line such as "#EXTINF:0, -
        // Title".
        out += "#EXTINF:" + QByteArray::number(e.seconds) + ',' + Tag(e.performer) + " - " + Tag(e.title) + '\n';
        // The path is written without any change; only SavePlaylistFile refuses paths with line
        // breaks, so WriteM3U on its own does not check them.
        out += e.path.toUtf8() + '\n';
    }
    return out;
}

bool SavePlaylistFile(const QString &fileName, const QVector<WriteEntry> &entries, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(fileName, reason);
        return false;
    };
    // The check runs before any bytes are built, so a refused save leaves the old file untouched.
    for (const WriteEntry &e : entries)
        if (HasLineBreak(e.path))
            return fail(QStringLiteral("the path \"%1\" holds a line break, which a playlist cannot hold")
                            .arg(QString(e.path).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    const QByteArray bytes = WriteFormOf(fileName) == WriteForm::PLS ? WritePLS(entries) : WriteM3U(entries);
    QString reason;
    // fail runs only when WriteFile returns false, and it then reports WriteFile's reason.
    return SafeSave::WriteFile(fileName, bytes, &reason) || fail(reason);
}

}   // namespace playlists
