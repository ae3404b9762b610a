// Real optical drives through libburn. Each operation grabs the drive by its address and releases
// it afterwards, so other programs (the desktop's automounter) are not locked out between jobs.
// Addresses are device nodes ("/dev/sr0"); libburn's "stdio:" pseudo-drives work as well.
#pragma once

#include "engine/devices/Drive.h"

namespace tessamond::devices {

class LibburnBackend : public Backend {
public:
    bool start(Status &st) override;
    // atSPTI: libburn's own scan; atWinASPI: the kernel's optical block devices (/sys/block/sr*).
    bool scan(TASPIType method, QVector<std::shared_ptr<Drive>> &drives, Status &st) override;
};

class LibburnDrive : public Drive {
public:
    // letter: the drive letter given by the scan; address: the libburn drive address.
    LibburnDrive(QChar letter, const QString &address, const TDeviceInfo &scanned);

    TDeviceInfo info() const override { return info_; }
    bool refresh(Status &st) override;
    bool mediumInfo(TMediumInfo &info, Status &st) override;
    bool sessionInfo(int session, TSessionInfo &info, Status &st) override;
    bool trackInfo(int track, TTrackInfo &info, Status &st) override;
    bool nextWritableAddress(qint64 &lba, Status &st) override;
    bool mediumMark(QByteArray &mark, Status &st) override;
    QVector<int> writeSpeeds() override;
    QVector<int> readSpeeds() override;
    bool writeDataSession(DataSource &source, const WriteParams &params, JobObserver &observer, Status &st) override;
    bool writeSectors(qint64 lba, const char *data, int count, Status &st) override;
    bool writeAudioSession(DataSource &source, const AudioSessionPlan &plan, const WriteParams &params, JobObserver &observer,
                           Status &st) override;
    bool erase(bool fast, JobObserver &observer, Status &st) override;
    bool closeSession(Status &st) override;
    bool eject(Status &st) override;
    bool load(Status &st) override;
    bool lock(bool on, Status &st) override;
    bool cdText(QVector<TCDTextTags> &texts, Status &st) override;
    bool cdTextPacks(QByteArray &packs, Status &st) override;
    // The control bits of the tracks from the table of contents; the catalogue number, the ISRCs
    // and the pauses are not read here (empty).
    bool cdCodes(CdCodes &codes, Status &st) override;
    bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) override;

    QString address() const { return address_; }

private:
    QString address_;
    TDeviceInfo info_;
};

// Starts libburn once per process (safe to call again).
bool initLibburn(Status &st);

}   // namespace tessamond::devices
