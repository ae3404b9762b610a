// Test helper: opens a DVD-Video image with libdvdread the way players do (UDF lookup of the
// VIDEO_TS files), prints the number of titles and reads the first title's video blocks; with a
// second argument those of the first title are written to that file.
// Exit status 0 when every step succeeds.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: dvd_listing IMAGE [BLOCKS]\n");
        return 2;
    }
    dvd_reader_t *dvd = DVDOpen(argv[1]);
    if (!dvd) {
        std::fprintf(stderr, "DVDOpen failed\n");
        return 1;
    }
    ifo_handle_t *vmg = ifoOpen(dvd, 0);
    if (!vmg || !vmg->tt_srpt) {
        std::fprintf(stderr, "cannot read VIDEO_TS.IFO\n");
        DVDClose(dvd);
        return 1;
    }
    const int titles = vmg->tt_srpt->nr_of_srpts;
    std::printf("titles %d\n", titles);
    int rc = 0;
    for (int t = 1; t <= titles && rc == 0; ++t) {
        const int vts = vmg->tt_srpt->title[t - 1].title_set_nr;
        ifo_handle_t *v = ifoOpen(dvd, vts);
        if (!v) {
            std::fprintf(stderr, "cannot read title set %d\n", vts);
            rc = 1;
            break;
        }
        dvd_file_t *f = DVDOpenFile(dvd, vts, DVD_READ_TITLE_VOBS);
        if (!f) {
            std::fprintf(stderr, "cannot open title VOBs of %d\n", vts);
            rc = 1;
            ifoClose(v);
            break;
        }
        const ssize_t blocks = DVDFileSize(f);
        std::vector<unsigned char> buf(2048 * 16);
        const ssize_t got = DVDReadBlocks(f, 0, blocks < 16 ? size_t(blocks) : 16, buf.data());
        // Every video pack starts with an MPEG pack header 00 00 01 BA.
        if (got <= 0 || buf[0] != 0 || buf[1] != 0 || buf[2] != 1 || buf[3] != 0xBA) {
            std::fprintf(stderr, "title set %d: bad VOB data\n", vts);
            rc = 1;
        }
        if (t == 1 && argc == 3 && got > 0) {
            FILE *out = std::fopen(argv[2], "wb");
            if (!out || std::fwrite(buf.data(), 2048, size_t(got), out) != size_t(got)) {
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
                rc = 1;
            }
            if (out)
                std::fclose(out);
        }
        std::printf("title %d set %d blocks %zd\n", t, vts, blocks);
        DVDCloseFile(f);
        ifoClose(v);
    }
    ifoClose(vmg);
    DVDClose(dvd);
    return rc;
}
