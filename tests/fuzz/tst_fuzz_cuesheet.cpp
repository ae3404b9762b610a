// Fuzz harness of the CUE sheet reader: the bytes are a sheet (UTF-8, as the reader takes it).
// Rules: a refused sheet says why; an accepted sheet has tracks numbered 1 to 99, each with its
// INDEX 01, and written out again it reads back with the same tracks, kinds, positions and session
// breaks.
#include "engine/audio/CueSheet.h"
#include "FuzzSupport.h"

#include <cstdint>

using namespace tessamond::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    CueSheet sheet;
    tessamond::Status error;
    if (!parseCueSheet(QString::fromUtf8(fuzz::Bytes(data, size)), &sheet, error)) {
        FUZZ_CHECK(error.code == tessamond::Err::CueSheetInvalid && !error.text.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!sheet.tracks.isEmpty());
    for (const CueTrack &t : sheet.tracks)
        FUZZ_CHECK(t.number >= 1 && t.number <= 99 && t.index1 >= 0);

    CueSheet again;
    FUZZ_CHECK(parseCueSheet(writeCueSheet(sheet), &again, error));
    FUZZ_CHECK(again.tracks.size() == sheet.tracks.size());
    for (qsizetype i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack &a = sheet.tracks[i], &b = again.tracks[i];
        FUZZ_CHECK(a.number == b.number && a.audio == b.audio && a.index1 == b.index1);
        FUZZ_CHECK(b.index0 == (a.index0 >= 0 && a.index0 < a.index1 ? a.index0 : -1));
        if (i > 0)
            FUZZ_CHECK((a.session == sheet.tracks[i - 1].session) == (b.session == again.tracks[i - 1].session));
    }
    return 0;
}
