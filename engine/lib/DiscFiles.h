// Reading the files of a session of a drive's disc through the sessions module.
#pragma once

#include "engine/api/EngineInterface.h"
#include "engine/devices/Drive.h"

#include "engine/sessions/SectorSource.h"

#include <memory>

namespace tessamond {

// A drive seen as the sessions module's sector source, up to `end` (the sector after the last one
// that may be read). A read that fails is tried again sector by sector, each sector as often as
// `errors` says (once, plus SoftwareRetryCount more tries with ErrorCorrection), before it fails
// naming the sector and the drive's reason. Short reads fetch the sectors behind them too, so that
// the small files and folders that follow each other on a disc cost one drive command, not one each.
class DriveSectors : public sessions::SectorSource {
public:
    DriveSectors(devices::Drive &d, qint64 end, const TReadErrorCorrectionParams &errors = {})
        : d_(d), end_(end), attempts_(1 + (errors.ErrorCorrection ? qMax(0, errors.SoftwareRetryCount) : 0))
    {
    }
    bool read(qint64 lba, int count, char *buf, Status &st) override;
    qint64 sectorCount() override { return end_; }

private:
    bool readDrive(qint64 lba, int count, char *buf, Status &st);

    static constexpr int kAhead = 32;   // sectors fetched at least
    devices::Drive &d_;
    qint64 end_;
    int attempts_;
    QByteArray ahead_;   // sectors fetched from aheadStart_ on
    qint64 aheadStart_ = -1;
};

// Where the file systems of a session are read: `number` is the session (`session` 0: the last),
// its volume descriptors lie at `start` + 16 and its sectors end before `end`. An overwritable
// medium grown in place keeps the descriptors of its newest session at the start of the disc.
struct SessionPlace {
    int number = 0;
    qint64 start = 0;
    qint64 end = 0;
    bool overwritable = false;
};
bool locateSession(devices::Drive &drive, int session, SessionPlace &place, Status &st);

// The files of one tree (dtAuto: the preferred one) of one session of the drive's disc. Each
// folder is looked up once: the listings of the folders in use are kept, so that reading every
// file of a folder of many files costs one listing of it, not one per file.
bool openDriveDiscFiles(const std::shared_ptr<devices::Drive> &drive, int session, TDiscTree tree,
                        const TReadErrorCorrectionParams &errors, std::unique_ptr<IDiscFiles> &out, Status &st);

}   // namespace tessamond
