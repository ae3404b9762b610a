// Reading a file that must be an ordinary file: a named pipe, a socket or a device standing under
// its name is refused at once instead of being waited on or read without end. Lock files are
// opened the same careful way, and without following a link planted under their name.
//
// Qt Core only: the engine library links this as well as the programs.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace RegularFile {

enum class Kind {
    Missing,   // nothing (or nothing that can be reached) stands under the name
    Regular,
    Folder,
    Other,   // a named pipe, a socket or a device
};

// What stands under `path` (a link is followed), found without opening it.
Kind KindOf(const QString &path);

// The whole content of `path` (a link is followed) when it is a regular file. None, with the
// reason in *error, when it is missing, unreadable or anything else than a regular file.
std::optional<QByteArray> Read(const QString &path, QString *error = nullptr);

// What a file of this st_mode is, for messages: "a folder", "a FIFO", "a device" (character or
// block), "a socket", "a symbolic link"; "a regular file", or "a special file" for anything else.
QString KindOf(unsigned mode);

// Opens the lock file `path` for reading and writing, creating it (with `mode`) when it is
// missing. A symbolic link under its name is not followed (the file it leads to is neither
// created nor changed), and anything else than a regular file is refused. The descriptor
// (close-on-exec), or -1 with the reason in *error: the system's, or for a link or a file of
// another kind a sentence that names the path.
int OpenLockFile(const QString &path, unsigned mode, QString *error = nullptr);

}   // namespace RegularFile
