// Test helper: reads the CD-Text of a BIN/CUE image (CDTEXTFILE) with libcdio and prints every text
// of every block, one line each: block, track (0 the disc), field name, text (UTF-8).
// Exit status 0 when the image opens; a disc without CD-Text prints nothing.
#include <cdio/cdio.h>
#include <cdio/cdtext.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cdtext_listing CUE\n");
        return 2;
    }
    CdIo_t *cd = cdio_open_cue(argv[1]);
    if (!cd) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    cdtext_t *text = cdio_get_cdtext(cd);
    const int last = cdio_get_last_track_num(cd);
    cdtext_lang_t *languages = text ? cdtext_list_languages_v2(text) : nullptr;
    for (int block = 0; languages && block < 8; ++block) {
        if (languages[block] == CDTEXT_LANGUAGE_BLOCK_UNUSED || !cdtext_set_language_index(text, block))
            continue;
        std::printf("%d\tlanguage\t%s\n", block, cdtext_lang2str(languages[block]));
        for (int track = 0; track <= last; ++track) {
            for (int f = CDTEXT_FIELD_TITLE; f <= CDTEXT_FIELD_ARRANGER; ++f) {
                const char *value = cdtext_get_const(text, cdtext_field_t(f), track_t(track));
                if (value && *value)
                    std::printf("%d\t%d\t%s\t%s\n", block, track, cdtext_field2str(cdtext_field_t(f)), value);
            }
        }
    }
    cdio_destroy(cd);
    return 0;
}
