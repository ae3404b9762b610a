// How a line of a playlist or CUE sheet names a local file. Playlists come from this suite, from
// Linux players and from Windows players, so a line may be:
// - an absolute path ("/music/a.flac"), or a "file:" address of one ("file:///music/a.flac",
//   "file://localhost/music/a.flac", "file:/music/a.flac", percent-encoded);
// - relative to the playlist's folder ("a.flac", "./a.flac", "../b/a.flac", "sub\a.flac"); a
//   backslash in a relative line separates folders, as Windows writes it;
// - rooted the Windows way ("\music\a.flac"), read as an absolute path with "/";
// - a Windows path with a drive ("C:\music\a.flac"): it names no file here, but is kept (with "/")
//   so that a message can name it;
// - an address of another kind ("http://..."): no local file.
#pragma once

#include <QString>

namespace playlists {

enum class LineKind { Empty, Local, Drive, NotLocal };

struct ResolvedLine {
    LineKind kind = LineKind::Empty;
    QString path;   // Local: absolute and cleaned; Drive: the line with "/"; otherwise empty
};

// `folder` is the playlist's folder (absolute). Blanks around the line are ignored.
ResolvedLine ResolveLine(const QString &line, const QString &folder);

// Whether `path` names a regular file (a symbolic link counts by its target).
bool IsRegularFile(const QString &path);

}   // namespace playlists
