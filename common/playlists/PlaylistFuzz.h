// The entry point a fuzz harness calls with arbitrary bytes: they are read as an M3U playlist, a
// PLS playlist and a CUE sheet, and the entries found are written back in both playlist forms and
// read again. Nothing touches the file system. Always returns 0 (libFuzzer's convention).
#pragma once

#include <cstddef>
#include <cstdint>

namespace playlists {

int FuzzPlaylist(const uint8_t *data, size_t size);

}   // namespace playlists
