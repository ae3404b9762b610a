// The device layer: one interface over real (libburn) and emulated drives.
//
// A Backend scans for drives; each Drive answers device, medium, session and track queries,
// writes a data session from a stream, erases, closes sessions, moves the tray and reads sectors.
// Sector reading is also offered on its own (SectorReader) for the reading and sessions modules.
#pragma once

#include "engine/api/EngineInterface.h"
#include "engine/api/EngineTypes.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

namespace tessamond::devices {

using tessamond::Status;

constexpr int kDataSectorSize = 2048;
constexpr int kRawSectorSize = 2352;

// Reads sectors of a medium. sectorSize is 2048 (user data of data tracks) or 2352 (raw: audio
// samples, or a data sector with sync, header, EDC and ECC). Fails with Err::ReadFailed and a
// readable text when any of the sectors cannot be read (Err::InvalidArgument for a sector size it
// does not know, or the code of the drive that cannot be reached); never returns a short buffer as
// success.
class SectorReader {
public:
    virtual ~SectorReader() = default;
    virtual bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) = 0;
    // Sectors a copy asks for at once: what a drive reads with one command by itself (a failing
    // batch is read again sector by sector, so larger batches cost a damaged disc more commands).
    virtual int readBatchSectors() const { return 32; }
};

class JobObserver;

// A sequential source of the bytes to write (the prepared image). Its failures carry
// Err::SourceUnreadable with the source's text (a file missing, unreadable or cut short), or
// Err::WriteFailed with the system's reason alone when the target refused the data (full, too
// large); Err::Aborted when the observer cancelled.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual qint64 sizeBytes() const = 0;
    // Reads up to maxBytes; got = 0 only at the end. False with st when the data is lost.
    virtual bool read(char *buf, qint64 maxBytes, qint64 &got, Status &st) = 0;
    // Data that can go from a source file straight into the target file, without a copy through
    // memory (copy_file_range), as image::ImageStream offers it: directBytes() from the position on
    // (0: read() them), bytesBeforeDirect() of the next maxBytes before such data, copyTo() moves up
    // to maxBytes into fd at its offset (got = 0 when the file systems refuse). None by default.
    virtual qint64 directBytes() const { return 0; }
    virtual qint64 bytesBeforeDirect(qint64 maxBytes) const { return maxBytes; }
    virtual bool copyTo(int /*fd*/, qint64 /*maxBytes*/, qint64 &got, Status &st)
    {
        got = 0;
        return st.set(0);
    }
    // A source whose parts can be made at once and in any order (an audio CD's tracks, decoded on
    // several cores) may store itself into a file instead of being read in order: fillFile() puts
    // all sizeBytes() of it into fd from the offset `at` on, reporting to observer on the calling
    // thread. False with st (Err::WriteFailed when fd could not be written). None by default.
    virtual bool fillsFile() const { return false; }
    virtual bool fillFile(int /*fd*/, qint64 /*at*/, JobObserver & /*observer*/, Status &st)
    {
        return st.set(Err::SourceUnreadable, QStringLiteral("This data cannot store itself"));
    }
};

// What a long device operation reports to, and asks of, its caller.
class JobObserver {
public:
    virtual ~JobObserver() = default;
    virtual void progress(qint64 done, qint64 total, float deviceBuffer) = 0;
    virtual void finalizing() = 0;
    virtual bool cancelled() = 0;
};

// Reads from source until `want` bytes are in buf or the stream ends (a stream may hand out
// smaller pieces); filled tells how many arrived. False with the source's Status when it fails.
bool readUpTo(DataSource &source, char *buf, qint64 want, qint64 &filled, Status &st);

class BackgroundWriter;
// One piece of storing a source in the file fd. Where the source offers a large file's data at
// its position, up to want bytes of it go straight into fd (copy_file_range; the writer's pending
// buffer is written first, so the bytes stay in order); otherwise up to want bytes, and never more
// than the bufBytes that buf holds, are read into buf, stopping where such data begins (also when
// the file systems refuse the copy and the same data is read instead). copied tells which
// happened, got how many bytes (0 only at the end of the source). False with the source's Status,
// or Err::WriteFailed with the system's reason alone when the writer or the target file failed.
bool storePiece(DataSource &source, int fd, BackgroundWriter &writer, char *buf, qint64 bufBytes, qint64 want, qint64 &got,
                bool &copied, Status &st);

struct WriteParams {
    bool finalize = false;   // close the disc: no later session
    bool underrunProtection = true;
    bool performOPC = false;
    bool simulate = false;
    int speedKBs = -1;   // -1 maximum
    qint64 bufferBytes = 4 * 1024 * 1024;
    qint64 startLba = -1;          // -1: the next writable address
    int writeMethod = wmDefault;   // wmTAO, wmDAO, wmDAO96 (a CD's write type); wmDefault: the drive's choice
    // The medium as the session was placed on it (Drive::mediumMark when it was prepared). The
    // drive compares it with the medium it holds for the write and refuses with
    // Err::MediumChanged when another job wrote or erased the disc in between. Empty: not compared.
    QByteArray placedOn;
};

// An audio CD as it goes onto the disc: the stream holds every 2352-byte sector from address 0 to
// the lead-out (pauses as silence); each track starts at its INDEX 01 address.
struct AudioTrackPlan {
    qint64 start = 0;     // INDEX 01
    qint64 sectors = 0;   // up to the next track's INDEX 01 (or the lead-out)
    qint64 pregap = 0;    // sectors of its pause (INDEX 00) before start; track 1: with the 150 before address 0
    TCDTextTags text;
    QString isrc;
};
struct AudioSessionPlan {
    QVector<AudioTrackPlan> tracks;
    TCDTextTags discText;
    QString catalog;
    QByteArray cdTextPacks;   // raw 18-byte packs for the lead-in; empty: none
};

// What a CD's Q sub-channel tells beyond the table of contents: the media catalogue number and,
// per track, its ISRC and the sectors of its pause (INDEX 00) right before its start (for track 1
// counted from address 0: the two seconds before address 0 that every CD has are not part of it).
struct CdCodes {
    QString catalog;          // 13 digits, empty when the disc has none
    QVector<QString> isrc;    // [track - 1], empty entries for tracks without one
    QVector<qint64> pregap;   // [track - 1]
    QVector<int> control;     // [track - 1], the control bits of its table-of-contents entry
};
// Control bits of a CD track (its table-of-contents entry and Q sub-channel).
constexpr int kControlPreEmphasis = 0x1;     // audio recorded with pre-emphasis
constexpr int kControlCopyPermitted = 0x2;   // digital copy permitted

class Drive : public SectorReader {
public:
    // Device information as scanned (letter, vendor, product, writer, speeds).
    virtual TDeviceInfo info() const = 0;
    virtual bool refresh(Status &st)
    {
        st.clear();
        return true;
    }

    virtual bool mediumInfo(TMediumInfo &info, Status &st) = 0;
    // Session and track numbers count from 1 over the whole disc.
    virtual bool sessionInfo(int session, TSessionInfo &info, Status &st) = 0;
    virtual bool trackInfo(int track, TTrackInfo &info, Status &st) = 0;
    // The first sector a new session would start at (0 on a blank medium).
    virtual bool nextWritableAddress(qint64 &lba, Status &st) = 0;
    // What the placement of a new session depends on: where the next one starts and the sessions
    // already written. Two marks are equal when nothing was written or erased in between.
    virtual bool mediumMark(QByteArray &mark, Status &st) = 0;
    // Holds the drive for one job while `held` lives, also against other processes: their holds,
    // writes and erases fail with Err::Busy meanwhile; the holder's own go on. A drive that is
    // held only while it writes leaves `held` empty.
    virtual bool hold(std::shared_ptr<void> &held, Status &st)
    {
        held.reset();
        return st.set(0, {});
    }

    // Write speeds the drive offers for the medium inside, in KB/s, fastest first.
    virtual QVector<int> writeSpeeds() = 0;
    virtual QVector<int> readSpeeds() = 0;

    virtual bool writeDataSession(DataSource &source, const WriteParams &params, JobObserver &observer, Status &st) = 0;
    // Overwrites sectors in place on an overwritable medium (to update volume descriptors).
    virtual bool writeSectors(qint64 lba, const char *data, int count, Status &st) = 0;
    // An audio session from a stream of 2352-byte sectors (see AudioSessionPlan); the disc is closed.
    virtual bool writeAudioSession(DataSource &source, const AudioSessionPlan &plan, const WriteParams &params,
                                   JobObserver &observer, Status &st) = 0;
    // Quick or full erase; a full erase of a medium that needs formatting formats it.
    virtual bool erase(bool fast, JobObserver &observer, Status &st) = 0;
    virtual bool closeSession(Status &st) = 0;

    virtual bool eject(Status &st) = 0;
    virtual bool load(Status &st) = 0;
    virtual bool lock(bool on, Status &st) = 0;

    // CD-Text of the disc (index 0) and its tracks (1..n); false when the disc has none. A drive
    // that only hands out the raw lead-in packs answers Err::NotAvailable and gives cdTextPacks().
    virtual bool cdText(QVector<TCDTextTags> &texts, Status &st) = 0;
    // The catalogue number, ISRCs and pauses of a CD; Err::NotAvailable when the drive cannot tell.
    virtual bool cdCodes(CdCodes &codes, Status &st)
    {
        codes = CdCodes{};
        return st.set(Err::NotAvailable, QStringLiteral("This drive does not read the catalogue number and ISRCs"));
    }
    virtual bool cdTextPacks(QByteArray &packs, Status &st)
    {
        packs.clear();
        return st.set(Err::NotAvailable, QStringLiteral("This drive hands out no CD-Text packs"));
    }
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool start(Status &st)
    {
        st.clear();
        return true;
    }
    // Lists the drives in device order. method selects the scan (atWinASPI: the kernel's list of
    // optical block devices).
    virtual bool scan(TASPIType method, QVector<std::shared_ptr<Drive>> &drives, Status &st) = 0;
};

// ---- shared helpers ---------------------------------------------------------------------------

// Display text and class of a medium type code.
QString mediumTypeText(int code);
bool isCdMedium(int code);
bool isDvdMedium(int code);
bool isBluRayMedium(int code);
bool isErasableMedium(int code);
bool isOverwritableMedium(int code);   // written in place, judged by the file system on track 1
bool isWritableMedium(int code);       // recordable or rewritable at all
// The KB/s of 1x for a medium code.
int speedUnitForMedium(int code);
// "tao", "dao" or "dao96" for a write method (TWriteMethod); empty for wmDefault.
QString writeMethodName(int method);
// Default capacity in 2048-byte sectors of a blank medium of that code.
qint64 defaultCapacitySectors(int code);
// Medium type code for an MMC profile number (0 for unknown).
int mediumCodeForProfile(int profile);
// Holds `drive` for a job (Drive::hold) and reads the mark of its medium into `mark` (empty when
// the drive cannot tell); false with Err::Busy while another job holds it.
bool holdAndMark(Drive &drive, std::shared_ptr<void> &held, QByteArray &mark, Status &st);
// Refuses a write whose session was placed on the medium as it was before another job wrote or
// erased it (see WriteParams::placedOn): false with Err::MediumChanged. `drive` as "D:".
bool refuseChangedMedium(const QString &drive, Status &st);

// The kinds of tracks on a disc, gathered track by track, and the extended medium type they give
// (TExtendedMediumType): none, audio only, mixed mode (audio and data in the first session),
// enhanced (audio first, data later), multisession or data.
struct TrackMix {
    int tracks = 0;
    bool audio = false, data = false;             // anywhere on the disc
    bool firstAudio = false, firstData = false;   // in the first session
    void add(bool isAudio, bool inFirstSession);
};
int extendedMediumType(const TrackMix &mix, int sessions);

// File systems on a data track whose first sector is startLba: ISO 9660 PVD at 16, Joliet SVD,
// El Torito boot record, UDF volume recognition sequence.
TFileSystemTypes detectFileSystems(SectorReader &reader, qint64 startLba, qint64 trackSectors);

// Builds a raw 2352-byte Mode 1 sector (sync, header, user data, EDC, ECC) for address lba.
void makeRawMode1Sector(qint64 lba, const char *userData, char *raw);

}   // namespace tessamond::devices
