// What the reading module needs of a disc in a drive. The engine adapts its device layer to this
// (a real drive through libburn, an emulated drive, or a BIN/CUE pair through CueDiscReader).
#pragma once

#include "engine/api/EngineErrors.h"
#include "engine/api/EngineTypes.h"
#include "engine/reading/CdTextTags.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace tessamond::reading {

constexpr int kDataSectorSize = 2048;
constexpr int kRawSectorSize = 2352;

struct DiscTrack {
    int number = 1;
    int session = 1;
    bool audio = false;
    qint64 start = 0;    // address of INDEX 01
    qint64 length = 0;   // sectors up to the next track's start or the session's lead-out (table of contents)
    qint64 pregap = 0;   // sectors of INDEX 00 just before start (in the previous track's length, or
                         // in the gap before a session); track 1: from address 0 on
    QString isrc;        // empty when unknown
    // Its control bits: digital copy permitted, audio recorded with pre-emphasis.
    bool copyPermitted = false;
    bool preEmphasis = false;
};

struct DiscToc {
    QVector<DiscTrack> tracks;
    // Sectors the medium can hold from address 0 (READ CAPACITY, the formatted size of overwritable
    // media); 0 when unknown. A copy of the full capacity reads up to here.
    qint64 capacity = 0;
    bool cd = true;    // raw 2352-byte sectors exist (CD media); false for DVD and Blu-ray
    QString catalog;   // media catalogue number, empty when unknown
};

// Every failure is false with a code of EngineErrors.h and a readable text in `st`.
class DiscReader {
public:
    virtual ~DiscReader() = default;
    virtual bool readToc(DiscToc &toc, Status &st) = 0;
    // Reads count sectors from lba. sectorSize 2048 (user data of data tracks) or 2352 (audio
    // samples, or a whole data sector). Fails (Err::ReadFailed, or the drive's own code) when any
    // sector cannot be read; a short buffer is never success. Same contract as the device layer's
    // SectorReader.
    virtual bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) = 0;
    // Sectors to ask for at once (see devices::SectorReader::readBatchSectors).
    virtual int batchSectors() const { return 32; }
    // Retries the drive makes by itself before a read command fails (0: none).
    virtual void setHardwareRetries(int count) { Q_UNUSED(count); }
    // Read speed in KB/s: 1 the lowest the drive offers, -1 or 0 its highest.
    virtual void setReadSpeed(int kbs) { Q_UNUSED(kbs); }
    virtual int maxReadSpeed() { return 0; }
    // Raw CD-Text packs of the lead-in (18 bytes each); empty without error when the disc has none.
    virtual bool readCdText(QByteArray &packs, Status &st)
    {
        packs.clear();
        return st.set(0);
    }
    // The disc's CD-Text as GetCDTextTags hands it out (index 0 the disc, n track n); empty without
    // error when the disc has none. The default parses readCdText().
    virtual bool readCdTextTags(QVector<TCDTextTags> &tags, Status &st)
    {
        QByteArray packs;
        tags.clear();
        if (!readCdText(packs, st))
            return false;
        tags = cdTextTags(packs);
        return true;
    }
};

}   // namespace tessamond::reading
