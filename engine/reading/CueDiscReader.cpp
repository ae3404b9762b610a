/*
 * Serves a disc image described by a CUE sheet and its single BIN file. The open method parses the
 * sheet, opens the BIN beside it and counts its whole raw sectors. The other methods rely on the
 * sheet_, folder_, bin_ and sectors_ that open sets, so open must succeed before any of them is
 * called. readToc derives track extents from the sheet, readSectors copies raw or user-data
 * sectors straight from the BIN, and readCdText loads the CD-Text file the sheet names.
 */
#include "engine/reading/CueDiscReader.h"

#include <QFileInfo>
#include <cstring>

namespace tessamond::reading {

namespace {
// A file the sheet names: beside the sheet unless its path is absolute. (QDir::filePath would take
// a name beginning with ':' for a Qt resource.)
QString besideSheet(const QString &folder, const QString &name)
{
    // Only a leading '/' counts as absolute, so "sub/a.bin" becomes folder/sub/a.bin.
    return name.startsWith(QLatin1Char('/')) ? name : folder + QLatin1Char('/') + name;
}
}   // namespace

bool CueDiscReader::open(const QString &cuePath, Status &st)
{
    QFile cue(cuePath);
    if (!cue.open(QIODevice::ReadOnly))
        return st.set(Err::ReadFailed, QStringLiteral("Cannot read \"%1\": %2").arg(cuePath, cue.errorString()));
    Status why;
    if (!audio::parseCueSheet(audio::decodeCueSheet(cue.readAll()), &sheet_, why))
        return st.setAs(Err::InvalidArgument, why);
    for (const audio::CueTrack &t : sheet_.tracks) {
        if (t.pregap > 0)   // disc addresses would no longer be positions in the BIN file
            return st.set(
                Err::InvalidArgument,
                QStringLiteral("\"%1\": track %2 has a PREGAP, which this reader does not support").arg(cuePath).arg(t.number));
    }
    // Kept so that readCdText resolves its file against the same folder as the BIN.
    folder_ = QFileInfo(cuePath).absolutePath();
    bin_.setFileName(besideSheet(folder_, sheet_.binFile));
    if (!bin_.open(QIODevice::ReadOnly))
        return st.set(Err::ReadFailed, QStringLiteral("Cannot read \"%1\": %2").arg(bin_.fileName(), bin_.errorString()));
    // Integer division drops a trailing partial sector, which is then never readable.
    sectors_ = bin_.size() / kRawSectorSize;
    return st.set(0);
}

bool CueDiscReader::readToc(DiscToc &toc, Status &st)
{
    // Reset so that tracks from an earlier call do not accumulate; a failure part-way still leaves
    // the tracks added so far.
    toc = DiscToc{};
    toc.catalog = sheet_.catalog;
    toc.capacity = sectors_;
    const auto &tracks = sheet_.tracks;
    for (int i = 0; i < tracks.size(); ++i) {
        DiscTrack t;
        t.number = tracks[i].number;
        t.session = tracks[i].session;
        t.audio = tracks[i].audio;
        t.start = tracks[i].index1;
        // A track runs to the next track's INDEX 01, and the last one runs to the end of the BIN:
        // index1 values 0 and 15000 with 20000 sectors give lengths 15000 and 5000.
        t.length = (i + 1 < tracks.size() ? tracks[i + 1].index1 : sectors_) - t.start;
        // A negative index0 gives no pregap.
        t.pregap = tracks[i].index0 >= 0 ? tracks[i].index1 - tracks[i].index0 : 0;
        t.isrc = tracks[i].isrc;
        t.copyPermitted = tracks[i].copyPermitted;
        t.preEmphasis = tracks[i].preEmphasis;
        // Zero or negative when tracks are out of order or start at or past the BIN's end.
        if (t.length <= 0)
            return st.set(Err::ReadFailed, QStringLiteral("Track %1 of the CUE sheet lies outside its BIN file").arg(t.number));
        toc.tracks << t;
    }
    return st.set(0);
}

bool CueDiscReader::readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st)
{
    // Reading up to the last sector is allowed, and count 0 passes and reads nothing.
    if (lba < 0 || count < 0 || lba + count > sectors_)
        return st.set(Err::ReadFailed,
                      QStringLiteral("Sectors %1 to %2 lie beyond the end of the disc").arg(lba).arg(lba + count - 1));
    if (sectorSize != kRawSectorSize) {
        for (const audio::CueTrack &t : sheet_.tracks) {
            // The next track is reached by address, so this relies on the tracks being stored
            // contiguously; the last track ends at sectors_.
            const qint64 end = &t == &sheet_.tracks.last() ? sectors_ : (&t + 1)->index1;
            if (t.audio && lba < end && lba + count > t.index1)
                return st.set(Err::ReadFailed,
                              QStringLiteral("Sector %1 is audio and has no 2048-byte user data").arg(qMax(lba, t.index1)));
        }
    }
    for (int i = 0; i < count; ++i) {
        char raw[kRawSectorSize];
        if (!bin_.seek((lba + i) * kRawSectorSize) || bin_.read(raw, kRawSectorSize) != kRawSectorSize)
            return st.set(Err::ReadFailed, QStringLiteral("Cannot read sector %1: %2").arg(lba + i).arg(bin_.errorString()));
        // Raw reads pack whole sectors into buf, while any other sectorSize packs only
        // kDataSectorSize bytes per sector.
        if (sectorSize == kRawSectorSize) {
            std::memcpy(buf + qint64(i) * kRawSectorSize, raw, kRawSectorSize);
        } else {
            // User data of a Mode 1 sector follows its 16 bytes of sync and header.
            std::memcpy(buf + qint64(i) * kDataSectorSize, raw + 16, kDataSectorSize);
        }
    }
    return st.set(0);
}

bool CueDiscReader::readCdText(QByteArray &packs, Status &st)
{
    packs.clear();
    // With no CD-Text file named, the call succeeds with empty packs.
    if (sheet_.cdTextFile.isEmpty())
        return st.set(0);
    QFile f(besideSheet(folder_, sheet_.cdTextFile));
    if (!f.open(QIODevice::ReadOnly))
        return st.set(Err::ReadFailed, QStringLiteral("Cannot read the CD-Text of the disc: %1").arg(f.errorString()));
    packs = f.readAll();
    return st.set(0);
}

}   // namespace tessamond::reading
