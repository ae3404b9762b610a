// Test helper: reads a DVD-Video image with libdvdread and prints, for every file the IFO files
// place, the sector the IFO fields give it and the sector the UDF file system gives it:
//   NAME EXPECTED UDF
// The IFO sectors count from VIDEO_TS.IFO as found through UDF. Exit status 0 when every IFO opens.
#include <dvdread/dvd_reader.h>
#include <dvdread/dvd_udf.h>
#include <dvdread/ifo_read.h>

#include <cstdio>
#include <string>

namespace {
long udfSector(dvd_reader_t *dvd, const std::string &name, unsigned *sectors)
{
    uint32_t size = 0;
    const uint32_t lba = UDFFindFile(dvd, ("/VIDEO_TS/" + name).c_str(), &size);
    if (sectors)
        *sectors = (size + 2047) / 2048;
    return lba ? long(lba) : -1;
}
void line(dvd_reader_t *dvd, const std::string &name, long expected)
{
    std::printf("%s %ld %ld\n", name.c_str(), expected, udfSector(dvd, name, nullptr));
}
}   // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvd_addresses IMAGE\n");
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
        return 1;
    }
    const long base = udfSector(dvd, "VIDEO_TS.IFO", nullptr);
    const vmgi_mat_t *m = vmg->vmgi_mat;
    line(dvd, "VIDEO_TS.IFO", base);
    if (m->vmgm_vobs)
        line(dvd, "VIDEO_TS.VOB", base + m->vmgm_vobs);
    line(dvd, "VIDEO_TS.BUP", base + m->vmg_last_sector - m->vmgi_last_sector);
    int rc = 0;
    for (int set = 1; set <= m->vmg_nr_of_title_sets; ++set) {
        long start = -1;
        for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t)
            if (vmg->tt_srpt->title[t].title_set_nr == set)
                start = vmg->tt_srpt->title[t].title_set_sector;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "VTS_%02d_", set);
        const long vtsBase = base + start;
        line(dvd, std::string(prefix) + "0.IFO", vtsBase);
        ifo_handle_t *vts = ifoOpen(dvd, set);
        if (!vts) {
            std::fprintf(stderr, "cannot read title set %d\n", set);
            rc = 1;
            continue;
        }
        const vtsi_mat_t *v = vts->vtsi_mat;
        if (v->vtsm_vobs)
            line(dvd, std::string(prefix) + "0.VOB", vtsBase + v->vtsm_vobs);
        long at = vtsBase + v->vtstt_vobs;
        for (int part = 1; part <= 9 && v->vtstt_vobs; ++part) {
            const std::string name = std::string(prefix) + std::to_string(part) + ".VOB";
            unsigned sectors = 0;
            if (udfSector(dvd, name, &sectors) < 0)
                break;
            line(dvd, name, at);
            at += sectors;
        }
        line(dvd, std::string(prefix) + "0.BUP", vtsBase + v->vts_last_sector - v->vtsi_last_sector);
        ifoClose(vts);
    }
    ifoClose(vmg);
    DVDClose(dvd);
    return rc;
}
