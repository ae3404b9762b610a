// Reading the files of a session of a drive's disc through the sessions module.
#pragma once

#include "engine/api/EngineInterface.h"
#include "engine/devices/Drive.h"

#ifdef QM_HAVE_SESSIONS
#include "engine/sessions/SectorSource.h"

#include <memory>

namespace tessamond {

// A drive seen as the sessions module's sector source, up to `end` (the sector after the last one
// that may be read).
class DriveSectors : public sessions::SectorSource {
public:
    DriveSectors(devices::Drive &d, qint64 end) : d_(d), end_(end) {}
    bool read(qint64 lba, int count, char *buf, QString &error) override;
    qint64 sectorCount() override { return end_; }

private:
    devices::Drive &d_;
    qint64 end_;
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

// The files of one session of the drive's disc.
bool openDriveDiscFiles(const std::shared_ptr<devices::Drive> &drive, int session,
                        std::unique_ptr<IDiscFiles> &out, Status &st);

}  // namespace tessamond
#endif
