// A drive of the device layer seen as a DiscReader, for CreateImage and GetCDTextTags:
//   devices::Drive &drive = ...;            // the selected burn device
//   reading::DriveDiscReader disc(drive);
//   reading::ImageCreator creator(disc);
// Header only: whoever includes it links the device layer (tsm_devices).
#pragma once

#include "engine/devices/Drive.h"
#include "engine/reading/DiscReader.h"

namespace tessamond::reading {

// The CD-Text of the disc in `drive` (index 0 the disc, n track n) as the drive gives it: its
// texts, or those of block 0 of the lead-in's packs where it hands out the packs. False with the
// drive's reason when it cannot tell (a drive that reads no CD-Text on the disc may say so);
// empty when the packs hold none.
inline bool readDriveCdText(devices::Drive &drive, QVector<TCDTextTags> &texts, Status &st)
{
    if (drive.cdText(texts, st))
        return true;
    if (st.code != Err::NotAvailable)
        return false;
    QByteArray packs;
    if (!drive.cdTextPacks(packs, st))
        return false;
    texts = cdTextTags(packs);
    return st.set(0);
}

class DriveDiscReader : public DiscReader {
public:
    explicit DriveDiscReader(devices::Drive &drive) : drive_(drive) {}

    bool readToc(DiscToc &toc, Status &st) override
    {
        toc = DiscToc{};
        TMediumInfo m;
        if (!drive_.mediumInfo(m, st))
            return failed(st);
        if (m.MediumTypeCode == mtcNone)
            return st.set(Err::NoMedium, QStringLiteral("There is no disc in the drive"));
        toc.cd = devices::isCdMedium(m.MediumTypeCode);
        // Only overwritable media hold readable sectors beyond what was written; on others the
        // full capacity is the written part.
        if (devices::isOverwritableMedium(m.MediumTypeCode))
            toc.capacity = m.MediumSize / kDataSectorSize;
        for (int s = qMax(1, m.FirstSession); s <= m.LastSession; ++s) {
            TSessionInfo si;
            if (!drive_.sessionInfo(s, si, st))
                return failed(st);
            for (int n = si.FirstTrack; n >= 1 && n <= si.LastTrack; ++n) {
                TTrackInfo ti;
                if (!drive_.trackInfo(n, ti, st))
                    return failed(st);
                if (ti.Size <= 0)
                    continue;   // an empty (reserved or open) track
                DiscTrack t;
                t.number = n;
                t.session = ti.Session > 0 ? ti.Session : s;
                t.audio = ti.Format == tfAudio;
                t.start = ti.StartAddress;
                t.length = ti.Size;
                toc.tracks << t;
            }
        }
        // The catalogue number, ISRCs, pauses and control bits, where the drive reads them.
        devices::CdCodes codes;
        if (toc.cd && drive_.cdCodes(codes, st)) {
            toc.catalog = codes.catalog;
            for (DiscTrack &t : toc.tracks) {
                t.isrc = codes.isrc.value(t.number - 1);
                t.pregap = codes.pregap.value(t.number - 1);
                const int control = codes.control.value(t.number - 1);
                t.copyPermitted = control & devices::kControlCopyPermitted;
                t.preEmphasis = control & devices::kControlPreEmphasis;
            }
        }
        return st.set(0);   // a drive that cannot tell the codes is no failure
    }

    bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) override
    {
        return drive_.readSectors(lba, count, buf, sectorSize, st);
    }

    int maxReadSpeed() override { return drive_.readSpeeds().value(0); }
    int batchSectors() const override { return drive_.readBatchSectors(); }

    bool readCdTextTags(QVector<TCDTextTags> &tags, Status &st) override
    {
        if (!readDriveCdText(drive_, tags, st))
            tags.clear();   // a disc without CD-Text is no failure
        return st.set(0);
    }

private:
    // A drive query that failed: its own code, and a text also where it gave none.
    static bool failed(Status &st)
    {
        if (st.text.isEmpty())
            st.text = QStringLiteral("The drive did not answer (error %1)").arg(st.code);
        if (st.ok())
            st.code = Err::DeviceCommandFailed;
        return false;
    }
    devices::Drive &drive_;
};

}   // namespace tessamond::reading
