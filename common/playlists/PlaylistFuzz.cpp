#include "common/playlists/PlaylistFuzz.h"

#include "common/playlists/PlaylistReader.h"
#include "common/playlists/PlaylistWriter.h"

namespace playlists {

namespace {

// Decisions that would ask the file system, made from the path itself so that every branch of
// the readers is reached and a run is repeatable.
ReadOptions FuzzOptions()
{
    ReadOptions o;
    o.isFile = [](const QString &path) { return path.size() % 3 != 0; };
    o.accept = [](const QString &path) { return path.contains(QLatin1Char('.')); };
    return o;
}

void WriteAndReadBack(const Playlist &p, const ReadOptions &options)
{
    QVector<WriteEntry> out;
    for (const Entry &e : p.entries)
        out.append({e.path, e.performer.value_or(QString()), e.title.value_or(QString()), int(e.line.size())});
    ParseM3U(WriteM3U(out), QStringLiteral("/fuzz"), options);
    ParsePLS(WritePLS(out), QStringLiteral("/fuzz"), options);
}

}   // namespace

int FuzzPlaylist(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReadOptions options = FuzzOptions();
    const QString folder = QStringLiteral("/fuzz/list");
    for (const Playlist &p :
         {ParseM3U(bytes, folder, options), ParsePLS(bytes, folder, options), ParseCUE(bytes, folder, options)})
        WriteAndReadBack(p, options);
    return 0;
}

}   // namespace playlists
