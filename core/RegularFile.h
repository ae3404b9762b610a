// Reading a file that must be an ordinary file: a named pipe, a socket or a device standing under
// its name is refused at once instead of being waited on or read without end.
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

}   // namespace RegularFile
