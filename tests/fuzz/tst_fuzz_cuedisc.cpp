// Fuzz harness of a disc held as BIN and CUE files with raw CD-Text packs (CueDiscReader, and the
// CD-Text pack reader behind readCdTextTags).
//
// Input: the CUE sheet, a NUL byte, the CD-Text packs, a NUL byte, the start of the BIN file. The
// BIN file is made at least two seconds (150 sectors) long, sparse. A pack whose CRC bytes are
// both zero gets its CRC computed, so that mutations reach the texts behind it. Sheets naming
// files outside the folder are not opened (a device or a pipe could block the run).
//
// Rules: an opened disc has a table of contents whose tracks lie inside the BIN file, in order;
// the first and the last sector of every track read at both sector sizes (audio sectors only raw);
// reads outside the disc fail with a reason; CD-Text gives at most one entry for the disc and
// each track number up to 99 (plus the tracks a block names).
#include "engine/audio/CdText.h"
#include "engine/reading/CueDiscReader.h"
#include "FuzzSupport.h"

#include <QFile>

#include <cstdint>

using namespace tessamond;
using namespace tessamond::reading;

namespace {

// A plain name of a file in the scratch folder other than the sheet itself.
bool PlainName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..")
           && name != QLatin1String("disc.cue");
}

QByteArray Sealed(QByteArray packs)
{
    for (qsizetype at = 0; at + audio::kCdTextPackSize <= packs.size(); at += audio::kCdTextPackSize) {
        char *p = packs.data() + at;
        if (p[16] == 0 && p[17] == 0) {
            const quint16 crc = audio::cdTextCrc(p);
            p[16] = char(crc >> 8);
            p[17] = char(crc & 0xFF);
        }
    }
    return packs;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QList<QByteArray> parts = fuzz::SplitAtNul(fuzz::Bytes(data, size), 3);
    audio::CueSheet sheet;
    Status error;
    if (!audio::parseCueSheet(audio::decodeCueSheet(parts[0]), &sheet, error))
        return 0;
    if (!PlainName(sheet.binFile) || !(sheet.cdTextFile.isEmpty() || PlainName(sheet.cdTextFile)))
        return 0;
    // The files of one input are removed afterwards, whatever names it chose.
    struct Cleanup {
        QStringList files;
        ~Cleanup()
        {
            for (const QString &f : files)
                QFile::remove(f);
        }
    } cleanup;
    const QString cue = fuzz::WriteScratch(QStringLiteral("disc.cue"), parts[0]);
    const QString bin = fuzz::WriteScratch(sheet.binFile, parts[2]);
    cleanup.files << cue << bin;
    if (cue.isEmpty() || bin.isEmpty())
        return 0;
    QFile binFile(bin);
    if (binFile.size() < 150 * kRawSectorSize && !binFile.resize(150 * kRawSectorSize))
        return 0;
    if (!sheet.cdTextFile.isEmpty() && sheet.cdTextFile != sheet.binFile) {
        cleanup.files << fuzz::WriteScratch(sheet.cdTextFile, Sealed(parts[1]));
        if (cleanup.files.last().isEmpty())
            return 0;
    }

    CueDiscReader reader;
    Status st;
    FUZZ_CHECK(reader.open(cue, st));
    DiscToc toc;
    if (reader.readToc(toc, st)) {
        FUZZ_CHECK(toc.tracks.size() == sheet.tracks.size());
        QByteArray buf(kRawSectorSize, '\0');
        for (const DiscTrack &t : toc.tracks) {
            FUZZ_CHECK(t.start >= 0 && t.length > 0 && t.start + t.length <= toc.capacity);
            for (const qint64 lba : {t.start, t.start + t.length - 1}) {
                FUZZ_CHECK(reader.readSectors(lba, 1, buf.data(), kRawSectorSize, st));
                FUZZ_CHECK(reader.readSectors(lba, 1, buf.data(), kDataSectorSize, st) == !t.audio);
            }
        }
        FUZZ_CHECK(!reader.readSectors(toc.capacity, 1, buf.data(), kRawSectorSize, st) && st.code == Err::ReadFailed
                   && !st.text.isEmpty());
        FUZZ_CHECK(!reader.readSectors(-1, 1, buf.data(), kRawSectorSize, st));
    } else {
        FUZZ_CHECK(!st.ok() && !st.text.isEmpty());
    }
    QVector<TCDTextTags> tags;
    if (reader.readCdTextTags(tags, st))
        FUZZ_CHECK(tags.size() <= 256 + 256);
    return 0;
}
