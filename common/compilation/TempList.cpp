/*
 * Finds which command-line paths name a temporary list, and reads such a list exactly once.
 * Reading decodes the whole file, splits it into lines, and then deletes the file.
 */
#include "common/compilation/TempList.h"

#include "common/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace compilation {

QString TempListFile(const QString &path, const QString &settingsFolder)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only the file name is compared, case-sensitively; the folder given on the command line is
    // ignored.
    if (name == QLatin1String(kTempListName))
        return QDir(settingsFolder).filePath(name);
    // The length test requires a non-empty middle part, so "templist-.tmp" alone is not an own
    // list.
    const bool own = name.startsWith(QLatin1String(kOwnTempListPrefix)) && name.endsWith(QLatin1String(kOwnTempListSuffix))
                     && name.size() > qsizetype(qstrlen(kOwnTempListPrefix) + qstrlen(kOwnTempListSuffix));
    // A relative path, or a file in any other folder, is refused.
    if (own && info.isAbsolute() && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(settingsFolder))
        return QDir::cleanPath(path);
    return {};
}

QStringList LoadTempList(const QString &folder, QString *error)
{
    return LoadTempListFile(QDir(folder).filePath(QString::fromLatin1(kTempListName)), error);
}

QStringList LoadTempListFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The list \"%1\" could not be read: %2").arg(path, f.errorString());
        return {};
    }
    const QString text = TextCodec::DecodeAuto(f.readAll());
    f.close();
    // For example, "a\r\nb\r\n" splits to "a\r", "b\r" and "" and becomes "a", "b".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty() && text.endsWith(QLatin1Char('\n')))
        lines.removeLast();   // the line break of the last line opens no new line
    // Splitting an empty text still gives one empty line, which would otherwise be returned.
    if (text.isEmpty())
        lines.clear();
    // The file is deleted even when the lines were read. A failed delete still returns the lines,
    // with an error text.
    if (!QFile::remove(path) && error)
        *error = QStringLiteral("The list \"%1\" could not be deleted.").arg(path);
    return lines;
}

}   // namespace compilation
