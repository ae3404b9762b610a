// Sector sources: where the file-system readers get their 2048-byte sectors from.
//
// A reader only ever calls read() and sectorCount(). To read a real drive, the device layer adapts
// its drive to SectorSource: read() fetches `count` user-data sectors of 2048 bytes starting at the
// absolute address `lba` into `buf` (count * 2048 bytes) and returns false with a code of
// EngineErrors.h (Err::ReadFailed) and a readable text in `st` when any of them cannot be read
// (never a short buffer reported as success); sectorCount() returns
// the number of readable sectors, that is the address after the last written sector of the medium
// (for a multisession disc, the end of the last session).
#pragma once

#include "engine/api/EngineErrors.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

namespace tessamond::sessions {

constexpr int kSectorSize = 2048;

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Reads `count` sectors from `lba` into `buf`. False (Err::ReadFailed) when any sector is
    // outside the source or unreadable.
    virtual bool read(qint64 lba, int count, char *buf, Status &st) = 0;
    // Number of addressable sectors; addresses run from 0 to sectorCount() - 1.
    virtual qint64 sectorCount() = 0;
};

// An image file of 2048-byte sectors (or a block device that reads them). A trailing partial
// sector is ignored. Not for use from several threads at once.
class FileSectorSource : public SectorSource {
public:
    // False with Err::NotFound when there is no such file, Err::ReadFailed when it cannot be read.
    bool open(const QString &path, Status &st);
    bool read(qint64 lba, int count, char *buf, Status &st) override;
    qint64 sectorCount() override;

private:
    QFile file_;
    qint64 sectors_ = 0;
};

// A byte buffer of sectors (tests, fuzzing).
class MemorySectorSource : public SectorSource {
public:
    explicit MemorySectorSource(QByteArray data) : data_(std::move(data)) {}
    bool read(qint64 lba, int count, char *buf, Status &st) override;
    qint64 sectorCount() override { return data_.size() / kSectorSize; }

private:
    QByteArray data_;
};

// A session recorded on its own: the base source's sector 0 is the absolute address `firstLba`
// (for example the image of one session that was written at address 23456 of a disc, whose
// structures point at absolute addresses). Addresses below `firstLba` are refused.
class OffsetSectorSource : public SectorSource {
public:
    OffsetSectorSource(SectorSource &base, qint64 firstLba) : base_(base), first_(firstLba) {}
    bool read(qint64 lba, int count, char *buf, Status &st) override;
    qint64 sectorCount() override { return base_.sectorCount() + first_; }

private:
    SectorSource &base_;
    qint64 first_;
};

}   // namespace tessamond::sessions
