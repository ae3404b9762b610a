// Independent readers of UDF images for the tests: 7z, udfclient and udfinfo, and the listing form
// they are compared in.
#pragma once

#include "tests/support/Tools.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace qmtest {

// The MD5 of a file's contents in hexadecimal (empty when it cannot be read); `size` its size.
QString Md5OfFile(const QString &path, qint64 *size = nullptr);
// The items below `root`, sorted: "D /path" for a folder, "F /path size md5" for a file.
QStringList ListFolder(const QString &root);

// Each reader returns the listing of the image in the form of ListFolder, or sets `error`.
QStringList ReadWith7z(const QString &image, QString &error);
// udfclient with 2048-byte sectors: copies the given top-level items out with scripted commands.
// Its "ls" leaves out hidden items; it shows non-ASCII names in a form of its own.
// `rootListing` receives the output of "ls" in the volume's root.
QStringList ReadWithUdfclient(const QString &image, const QStringList &topLevel, QString &error, QString *rootListing = nullptr);
// Lines of a listing whose names are plain ASCII; `others` counts the rest.
QStringList AsciiOnly(const QStringList &listing, int *others);
// udfinfo's key=value lines.
QMap<QString, QString> Udfinfo(const QString &image, QString &error);

}   // namespace qmtest
