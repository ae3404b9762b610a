// Test helper: reads a BIN/CUE image with libcdio and prints what an independent reader finds.
//   cdio_listing toc CUE     MCN <catalogue number>
//                            TRACK <n> <audio|data> START <lsn> INDEX0 <lsn of INDEX 00, -1: none> ISRC <code>
//   cdio_listing cdtext CUE  every CD-Text of every block (CDTEXTFILE), one line each:
//                            <block> <track, 0 the disc> <field name> <text (UTF-8)>, tab-separated
// Exit status 0 when the image opens.
#include <cdio/cdio.h>
#include <cdio/cdtext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void listToc(CdIo_t *cd)
{
    char *mcn = cdio_get_mcn(cd);
    std::printf("MCN %s\n", mcn ? mcn : "");
    std::free(mcn);
    for (int t = cdio_get_first_track_num(cd); t <= cdio_get_last_track_num(cd); ++t) {
        char *isrc = cdio_get_track_isrc(cd, track_t(t));
        const lsn_t index0 = cdio_get_track_pregap_lsn(cd, track_t(t));
        std::printf("TRACK %d %s START %d INDEX0 %d ISRC %s\n", t,
                    cdio_get_track_format(cd, track_t(t)) == TRACK_FORMAT_AUDIO ? "audio" : "data",
                    int(cdio_get_track_lsn(cd, track_t(t))), index0 < 0 ? -1 : int(index0), isrc ? isrc : "");
        std::free(isrc);
    }
}

void listCdText(CdIo_t *cd)
{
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
}

}   // namespace

int main(int argc, char **argv)
{
    const bool toc = argc == 3 && std::strcmp(argv[1], "toc") == 0;
    if (argc != 3 || (!toc && std::strcmp(argv[1], "cdtext") != 0)) {
        std::fprintf(stderr, "usage: cdio_listing toc|cdtext CUE\n");
        return 2;
    }
    CdIo_t *cd = cdio_open_cue(argv[2]);
    if (!cd) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    if (toc)
        listToc(cd);
    else
        listCdText(cd);
    cdio_destroy(cd);
    return 0;
}
