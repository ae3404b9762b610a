// Local paths as the compilation, its file lists and the engine hand them around: as text. A Linux
// name is a string of bytes that need not be valid UTF-8; a path that is not is written as a
// "file://" URL with its bytes percent-encoded, so that the text still names the same file. Every
// other path is written as it is.
//
// Qt Core only: the engine library links this as well as the programs.
#pragma once

#include <QByteArray>
#include <QString>

namespace LocalPaths {

// True when `bytes` are valid UTF-8 (and hold no NUL).
bool IsUtf8(const QByteArray &bytes);
// The text of a local path: the path itself, or its "file://" URL when it is not valid UTF-8.
QString SourceText(const QByteArray &native);
// The bytes of the local path that a text names (a "file://" URL decoded).
QByteArray NativePath(const QString &source);
// For messages: the bytes as UTF-8, each byte that is not part of valid UTF-8 shown as "\xNN".
QString Shown(const QByteArray &native);

}   // namespace LocalPaths
