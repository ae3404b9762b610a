// Writing playlists: PLS and M3U, as UTF-8 without a byte-order mark, one line per line feed.
//
// PLS:  "[playlist]", "NumberOfEntries=<n>", then per entry "File<i>=<path>", "Title<i>=<title>",
//       "Length<i>=<seconds>".
// M3U:  "#EXTM3U", then per entry "#EXTINF:<seconds>,<performer> - <title>" (also when both are
//       empty) and the path.
// Line breaks inside a performer or title become blanks; a path holding a line break cannot be
// written and fails the save.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace playlists {

struct WriteEntry {
    QString path;
    QString performer, title;
    int seconds = 0;
};

enum class WriteForm { PLS, M3U };

// ".pls" in any case gives PLS, every other name M3U.
WriteForm WriteFormOf(const QString &fileName);

QByteArray WritePLS(const QVector<WriteEntry> &entries);
QByteArray WriteM3U(const QVector<WriteEntry> &entries);

// Replaces `fileName` atomically with the playlist in the form of its name. False with `error`
// (naming the file and the reason) when it cannot be written; the old file then stays.
bool SavePlaylistFile(const QString &fileName, const QVector<WriteEntry> &entries, QString *error);

}   // namespace playlists
