#include "common/playlists/PlaylistPaths.h"

#include "core/RegularFile.h"

#include <QDir>
#include <QUrl>

namespace playlists {

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "C:\..." or "C:/..." or a bare "C:": a Windows drive.
bool HasDrive(const QString &t)
{
    // "C:x" has no separator after the colon, so it is not a drive and is read as a relative path.
    return t.size() >= 2 && IsAsciiLetter(t[0]) && t[1] == u':' && (t.size() == 2 || t[2] == u'\\' || t[2] == u'/');
}

// An address with a scheme ("http://", "smb://"); "file://" is handled before.
bool HasScheme(const QString &t)
{
    const qsizetype colon = t.indexOf(QLatin1String("://"));
    // A result of -1 means there is no "://"; a result of 0 means the scheme is empty ("://x").
    // Neither counts as a scheme.
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = t[i];
        if (!(IsAsciiLetter(c) || (i > 0 && (c.isDigit() || c == u'+' || c == u'-' || c == u'.'))))
            return false;
    }
    return true;
}

QString WithSlashes(QString t) { return t.replace(QLatin1Char('\\'), QLatin1Char('/')); }

}   // namespace

ResolvedLine ResolveLine(const QString &line, const QString &folder)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return {};
    if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        // "file:///music/a.flac", "file://localhost/music/a.flac" and "file:/music/a.flac", with
        // their characters percent-encoded; a file on another host is none of ours.
        QUrl url(t);
        // Clearing "localhost" lets the empty-host test below accept it. Any other host leaves the
        // local path empty.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        const QString local = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
        if (local.isEmpty() || !local.startsWith(QLatin1Char('/')))
            return {LineKind::NotLocal, {}};
        return {LineKind::Local, QDir::cleanPath(local)};
    }
    if (HasScheme(t))
        return {LineKind::NotLocal, {}};
    if (t.startsWith(QLatin1Char('/')))
        return {LineKind::Local, QDir::cleanPath(t)};
    if (t.startsWith(QLatin1Char('\\')))
        return {LineKind::Local, QDir::cleanPath(WithSlashes(t))};
    if (HasDrive(t))
        return {LineKind::Drive, WithSlashes(t)};
    // For example, the folder "/m" and the line "sub\..\a.flac" give "/m/a.flac".
    return {LineKind::Local, QDir::cleanPath(folder + QLatin1Char('/') + WithSlashes(t))};
}

bool IsRegularFile(const QString &path) { return RegularFile::KindOf(path) == RegularFile::Kind::Regular; }

}   // namespace playlists
