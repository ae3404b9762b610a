// Emulated drives: the drives of a description file (see EmulatedDriveFile.h), with media whose
// contents live in files beside it, and injectable faults.
#pragma once

#include "engine/devices/Drive.h"
#include "engine/devices/EmulatedDriveFile.h"

#include <QFile>
#include <QHash>
#include <mutex>

namespace tessamond::devices {

class EmulatedBackend : public Backend {
public:
    explicit EmulatedBackend(const QString &descriptionPath) : path_(descriptionPath) {}
    bool start(Status &st) override;
    bool scan(TASPIType method, QVector<std::shared_ptr<Drive>> &drives, Status &st) override;

private:
    QString path_;
    emu::Description description_;
};

class DriveHold;

class EmulatedDrive : public Drive {
public:
    EmulatedDrive(const QString &descriptionPath, const emu::Drive &drive, double pace);

    TDeviceInfo info() const override;
    bool mediumInfo(TMediumInfo &info, Status &st) override;
    bool sessionInfo(int session, TSessionInfo &info, Status &st) override;
    bool trackInfo(int track, TTrackInfo &info, Status &st) override;
    bool nextWritableAddress(qint64 &lba, Status &st) override;
    bool mediumMark(QByteArray &mark, Status &st) override;
    bool hold(std::shared_ptr<void> &held, Status &st) override;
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
    // A disc burnt here gives its CD-Text as the packs the burn wrote (Err::NotAvailable from
    // cdText, as a real drive does); a described one, or one kept by an earlier version, its texts.
    bool cdText(QVector<TCDTextTags> &texts, Status &st) override;
    bool cdTextPacks(QByteArray &packs, Status &st) override;
    bool cdCodes(CdCodes &codes, Status &st) override;
    bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) override;
    // An emulated medium is a file: large batches, each looked up once (a sector by sector pass
    // over a failing batch costs nothing).
    int readBatchSectors() const override { return 512; }

    // Reads without the injected read faults (file-system detection).
    bool readClean(qint64 lba, int count, char *buf, int sectorSize, Status &st);

private:
    struct Placed {
        int session;   // from 1
        int number;    // from 1 over the disc
        emu::Track track;
    };
    // The medium as it is now, with every track placed; false when it cannot be read.
    bool currentMedium(emu::Medium &m, QVector<Placed> &placed, Status &st);
    bool storeMedium(const emu::Medium &m, Status &st);
    // Holds the drive for a write, erase or close across processes; Err::Busy while another job has
    // it. A hold this drive already has is shared: a job's hold covers its own writes.
    using DriveHoldPtr = std::shared_ptr<DriveHold>;
    bool holdDrive(DriveHoldPtr &h, Status &st);
    bool checkWritable(const emu::Medium &m, Status &st) const;
    // Err::MediumChanged when the medium is no longer the one `params` placed its session on.
    bool checkPlacement(const WriteParams &params, Status &st);
    // Stores the stream as one file of the medium (sectorSize bytes a sector) starting at start,
    // with the write faults, pacing, progress and abort of a real write. The file is complete or gone.
    // prefix: a file whose first prefixSectors sectors go before the stream (data kept in place).
    bool storeStream(DataSource &source, const emu::Medium &m, qint64 start, int sectorSize, const WriteParams &params,
                     JobObserver &observer, QString &file, qint64 &sectors, Status &st, const QString &prefix = {},
                     qint64 prefixSectors = 0);
    // Every sector a disc holds is readable: a track's, and its pause (INDEX 00) before it, which
    // for the first track reaches back to address 0 (from the track's file where it holds them,
    // else silence). `blankEnd`: sectors below it outside every track read as zeros (the formatted
    // area of a rewritable medium); 0 for media whose unwritten sectors cannot be read.
    // Reads count sectors lying in one track's file (its pause included) or in the never written part
    // below blankEnd with one read; false (nothing reported) when they do not, or a fault is
    // described for them: the caller then reads sector by sector.
    bool readRun(const QVector<Placed> &placed, qint64 lba, int count, char *buf, int sectorSize, qint64 blankEnd);
    bool readOne(const QVector<Placed> &placed, qint64 lba, char *buf, int sectorSize, bool faults, Status &st,
                 qint64 blankEnd = 0);
    void recordTray(const char *event);
    // Waits as long as writing `bytes` would take at `kbs`, in slices; false when cancelled.
    bool pace(qint64 bytes, int kbs, JobObserver &observer);
    // KB/s a write runs at: the drive's fastest speed, or the one asked for when it is lower.
    int writeSpeedFor(const WriteParams &params);
    QString name() const;

    QString descriptionPath_;
    emu::Drive drive_;
    double pace_;
    std::mutex mutex_;   // attempt counters and the open file
    QHash<qint64, int> failedReads_;
    QFile openFile_;
    std::mutex holdMutex_;
    std::weak_ptr<DriveHold> held_;   // the hold of the job in hand, while it lasts
};

}   // namespace tessamond::devices
