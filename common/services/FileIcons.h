// File and folder icons from the desktop's icon theme, one per file type: the compilation list and
// the add dialog show them. A type's icon is looked up once and kept, so that a long list asks the
// theme once per type, not once per row.
#pragma once

#include <QAbstractFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QString>

namespace services {

// The theme the icons come from when the desktop's theme lacks one (or there is no desktop theme):
// scripts/setup.sh installs it.
inline constexpr char FallbackIconTheme[] = "Adwaita";

// Makes the desktop's icon theme the source of icons, FallbackIconTheme when there is none (and
// the parent of a desktop theme that names none), and adds the system's icon folders to the theme
// search paths when they are missing. Safe to call again.
void UseDesktopIconTheme();

// The icon of a file by its MIME type (looked up by name): the type's own theme icon, else its
// generic icon, else the style's file icon. Folders have the theme's "folder" icon, else the
// style's. The icons come from the theme set when the instance is made. Thread-safe: the add dialog's file model asks from its
// worker thread.
class FileIcons {
public:
    FileIcons();

    QIcon Folder() const { return m_folder; }
    QIcon File() const { return m_file; }
    QIcon ForFile(const QString &fileName);
    // How many times the theme was asked so far (once per type).
    int ThemeLookups() const;

    // The one instance the windows share (it calls UseDesktopIconTheme first); first asked for in
    // the window's thread.
    static FileIcons &Shared();

private:
    QIcon ForType(const QString &fileName);

    QIcon m_folder;
    QIcon m_file;
    mutable QMutex m_mutex;
    QHash<QString, QIcon> m_byName;   // by the name's part from its first dot (or the whole name)
    QHash<QString, QIcon> m_byType;   // by MIME type name
    int m_themeLookups = 0;
};

// A file model's icons from FileIcons::Shared(); the drives and other kinds keep the style's.
class FileIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
};

}   // namespace services
