// Fuzz harness of the playlist and CUE-sheet readers of the audio and media compilers: M3U, M3U8,
// PLS and CUE texts in any encoding, read as each format.
#include "common/playlists/PlaylistFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return playlists::FuzzPlaylist(data, size); }
