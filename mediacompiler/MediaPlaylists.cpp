/*
 * Turns a playlist file into the paths of the files it names. The playlist library reads and
 * checks each line, and the entries it returns are sorted into taken paths and skipped lines, each
 * skipped line with a translated reason.
 */
#include "mediacompiler/MediaPlaylists.h"

#include "common/playlists/PlaylistReader.h"
#include "common/unit_Translate.h"

namespace pellamy {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

bool IsPlaylist(const QString &fileName)
{
    const playlists::Format f = playlists::FormatOf(fileName);
    return f == playlists::Format::M3U || f == playlists::Format::PLS;
}

PlaylistPaths ReadPlaylistPaths(const QString &fileName)
{
    PlaylistPaths out;
    // A file of another kind is refused before any read, leaving `read` false.
    if (!IsPlaylist(fileName)) {
        out.error = QStringLiteral("\"%1\" is not an M3U, M3U8 or PLS playlist.").arg(fileName);
        return out;
    }
    playlists::Playlist list;
    out.read = playlists::ReadPlaylistFile(fileName, list, &out.error);
    // Entries are sorted even when the read fails, so whatever the library put into the list is
    // still used.
    for (const playlists::Entry &e : std::as_const(list.entries)) {
        switch (e.status) {
        case playlists::EntryStatus::Usable:
        case playlists::EntryStatus::NotAccepted:   // every file is taken
            out.paths << e.path;
            break;
        case playlists::EntryStatus::NotFound:
            out.skipped << e.line + QStringLiteral(": ") + T("Strings", "NotFound", "file not found");
            break;
        case playlists::EntryStatus::NotLocal:
            out.skipped << e.line + QStringLiteral(": ") + T("Strings", "NotLocal", "not a local file");
            break;
        }
    }
    return out;
}

}   // namespace pellamy
