// The playlists of an MP3 compilation (M3U, M3U8, PLS): the files they name become items of the
// compilation. Lines are read by the playlist library's rules (absolute "/" paths, paths relative
// to the playlist's folder with "/" or "\", "file://" addresses); titles and lengths are not used.
#pragma once

#include <QString>
#include <QStringList>

namespace pellamy {

// Whether a file is a playlist Pellamy opens: ".m3u", ".m3u8" or ".pls", in any letter case.
bool IsPlaylist(const QString &fileName);

struct PlaylistPaths {
    bool read = false;   // the playlist could be read (else `error` says why)
    QString error;
    QStringList paths;     // the local files it names that exist, in playlist order
    QStringList skipped;   // each line that names no file here, with the reason
};

PlaylistPaths ReadPlaylistPaths(const QString &fileName);

}   // namespace pellamy
