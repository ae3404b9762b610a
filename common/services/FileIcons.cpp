/*
 * Supplies file and folder icons from the desktop icon theme and caches them at two levels:
 * ForFile keys on the part of a name from its first dot, and on a miss ForType resolves the MIME
 * type by extension and caches per type name. One mutex, taken in ForFile, guards both caches and
 * the lookup counter, so ForType runs only under that lock. Shared applies UseDesktopIconTheme
 * before it constructs the single instance, so the constructor's folder icon comes from that
 * theme. FileIconProvider sends a file model's icon requests to that instance.
 */
#include "common/services/FileIcons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

namespace services {

void UseDesktopIconTheme()
{
    // A theme without parents falls back to FallbackIconTheme; no theme at all (or the bare hicolor
    // base that every theme inherits) means no desktop theme: then the fallback is the theme.
    QIcon::setFallbackThemeName(QString::fromLatin1(FallbackIconTheme));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QString::fromLatin1(FallbackIconTheme));
    // A session whose XDG_DATA_DIRS leaves out the system's folders still finds the installed themes.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)
                                     + QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}) {
        const QString icons = QDir(folder).filePath(QStringLiteral("icons"));
        // Folders already listed are skipped, and so are folders that do not exist, so repeated
        // calls add nothing twice.
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    // When a second call finds nothing new, the search paths are left untouched.
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
}

namespace {

// Returns a null icon when the theme lacks the name, so callers can test isNull() and fall back.
QIcon ThemeIcon(const QString &name) { return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon(); }

}   // namespace

FileIcons::FileIcons()
{
    m_file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    m_folder = ThemeIcon(QStringLiteral("folder"));
    if (m_folder.isNull())
        m_folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}

FileIcons &FileIcons::Shared()
{
    // The lambda runs once, on the first call, so the theme is configured before the constructor
    // builds the folder icon.
    static FileIcons &icons = []() -> FileIcons & {
        UseDesktopIconTheme();
        static FileIcons made;
        return made;
    }();
    return icons;
}

QIcon FileIcons::ForFile(const QString &fileName)
{
    // "archive.tar.gz" gives ".tar.gz", and "Makefile", with no dot, gives the whole name; names
    // that share a suffix share one cache entry.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString key = dot < 0 ? fileName : fileName.mid(dot);
    // The lock also covers ForType, which reads and writes m_byType and m_themeLookups without a
    // lock of its own.
    QMutexLocker lock(&m_mutex);
    auto it = m_byName.constFind(key);
    if (it == m_byName.constEnd())
        it = m_byName.insert(key, ForType(fileName));
    return *it;
}

QIcon FileIcons::ForType(const QString &fileName)
{
    static const QMimeDatabase db;
    // MatchExtension judges by the name alone and reads no content, so the file need not exist.
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    auto it = m_byType.constFind(type.name());
    if (it != m_byType.constEnd())
        return *it;
    // Counts only misses in m_byType, so each MIME type adds one at most.
    ++m_themeLookups;
    QIcon icon = ThemeIcon(type.iconName());
    if (icon.isNull())
        icon = ThemeIcon(type.genericIconName());
    if (icon.isNull())
        icon = m_file;
    m_byType.insert(type.name(), icon);
    return icon;
}

int FileIcons::ThemeLookups() const
{
    QMutexLocker lock(&m_mutex);
    return m_themeLookups;
}

QIcon FileIconProvider::icon(IconType type) const
{
    if (type == Folder)
        return FileIcons::Shared().Folder();
    if (type == File)
        return FileIcons::Shared().File();
    return QAbstractFileIconProvider::icon(type);
}

QIcon FileIconProvider::icon(const QFileInfo &info) const
{
    // Root directories, such as drives, keep the base provider's icon.
    if (info.isDir())
        return info.isRoot() ? QAbstractFileIconProvider::icon(info) : FileIcons::Shared().Folder();
    return FileIcons::Shared().ForFile(info.fileName());
}

}   // namespace services
