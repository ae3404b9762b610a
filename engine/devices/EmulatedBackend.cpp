/*
 * Emulates optical drives and their discs. The backend reads a description file, and each drive in
 * it becomes an EmulatedDrive whose medium is stored as track files plus a saved medium state in a
 * per-drive folder. Every medium query goes through currentMedium, which re-reads that state and
 * lays the tracks out on addresses, so info, reads and writes all see the same placement. Writes,
 * erases and closes first take a cross-process lock through holdDrive, then check the medium,
 * stream data into a ".part" file that is renamed into place, save the new state and only then
 * remove the files it replaced. Reads come from the track files, with injected faults, silence for
 * pauses, zeros for unwritten parts of overwritable media, and optional sleeps scaled by pace to
 * imitate drive speed.
 */
#include "engine/devices/EmulatedBackend.h"

#include "core/RegularFile.h"
#include "engine/io/BackgroundWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessamond::devices {

using namespace tessamond::devices::emu;

namespace {

// The most an audio CD's stream is asked for at once: 1 MiB in whole sectors.
constexpr qint64 kAudioPieceBytes = (1 << 20) / kRawSectorSize * kRawSectorSize;

// Default write speeds, fastest first, used when the drive description lists none. Each multiple
// is scaled by the medium's speed unit, so a CD with unit u gets 48u down to 4u, Blu-ray types 12u
// down to 2u, and every other type 16u down to 2u.
QVector<int> usualWriteSpeeds(int code)
{
    const int unit = speedUnitForMedium(code);
    QVector<int> x;
    if (isCdMedium(code))
        x = {48, 32, 24, 16, 8, 4};
    else if (code == mtcBluray_R || code == mtcBluray_RE || code == mtcBluray_R_RRM)
        x = {12, 8, 6, 4, 2};
    else
        x = {16, 8, 4, 2};
    for (int &v : x)
        v *= unit;
    return x;
}

int gapBeforeSession(int code, int sessionIndex)
{
    // Lead-out and lead-in between the sessions of a CD; none on other media here.
    if (!isCdMedium(code) || sessionIndex == 0)
        return 0;
    // The gap before session index 1 is 11400 sectors and before each later session 6900.
    // currentMedium and nextWritableAddress both add it, so the placed tracks and the next
    // writable address agree.
    return sessionIndex == 1 ? 11400 : 6900;
}

// Length of a track in sectors. A described count wins; otherwise it comes from the file size
// rounded up to whole sectors, minus the offset (the sectors of the file that come before the
// track). A file holding 2.5 sectors rounds up to 3, and an offset of 1 leaves 2. The result is
// clamped at 0 when the offset exceeds the file.
qint64 fileSectors(const Track &t)
{
    if (t.sectors > 0 || t.file.isEmpty())
        return t.sectors;
    const int size = t.format == tfAudio ? kRawSectorSize : kDataSectorSize;
    return std::max<qint64>(0, (QFileInfo(t.file).size() + size - 1) / size - t.offset);
}

// A described status of 0 or more wins. Otherwise pressed (ROM) types count as complete, and any
// other type counts as empty or incomplete depending on whether it has a session.
int derivedStatus(const Medium &m)
{
    if (m.status >= 0)
        return m.status;
    if (m.type == mtcCD_ROM || m.type == mtcDVD_ROM || m.type == mtcBluray_ROM || m.type == mtcHDDVD_ROM || m.type == mtcDDCD_ROM)
        return mtCompleteDisk;
    return m.sessions.isEmpty() ? mtEmptyDisk : mtIncompleteDisk;
}

// The first sector of a track's pause (INDEX 00): from address 0 on for the disc's first track.
qint64 pauseStart(int number, const Track &t) { return number == 1 ? 0 : t.start - t.pregap; }

// A capacity of zero or less in the description falls back to the default for the medium type.
qint64 capacityOf(const Medium &m) { return m.capacity > 0 ? m.capacity : defaultCapacitySectors(m.type); }

// End of the last track (the first sector after it), or 0 on a blank medium.
qint64 endOfData(const QVector<Track> &tracks)
{
    qint64 end = 0;
    // Takes the largest end rather than the last track's, so the order of the tracks does not
    // matter.
    for (const auto &t : tracks)
        end = std::max(end, t.start + t.sectors);
    return end;
}

// Writes all of data to fd; false with Err::WriteFailed and the system's reason alone (a full
// disk says so).
bool writeAll(int fd, const char *data, qint64 size, Status &st)
{
    // write may store fewer bytes than asked, so the loop advances by what was stored. EINTR is
    // retried. A write that stores nothing without an error is reported with ENOSPC's text.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return st.set(Err::WriteFailed, QString::fromLocal8Bit(strerror(n < 0 ? errno : ENOSPC)));
        data += n;
        size -= n;
    }
    return st.set(0);
}

// Passes progress on but cannot be cancelled.
class NoCancel : public JobObserver {
public:
    explicit NoCancel(JobObserver &o) : o_(o) {}
    // Passes progress through, but finalizing is swallowed and cancellation is always reported as
    // false.
    void progress(qint64 done, qint64 total, float buffer) override { o_.progress(done, total, buffer); }
    void finalizing() override {}
    bool cancelled() override { return false; }

private:
    JobObserver &o_;
};

}   // namespace

// Holds an emulated drive for one job across processes, as a real drive is held exclusively: an
// exclusive lock on a file in the medium folder for the whole write or erase. Released when the
// holder is destroyed (or its process ends).
class DriveHold {
public:
    DriveHold() = default;
    DriveHold(const DriveHold &) = delete;
    DriveHold &operator=(const DriveHold &) = delete;
    // Closing the descriptor also drops its flock, so destroying the holder ends the hold.
    ~DriveHold()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // False with Err::Busy when another job holds the drive, or Err::WriteFailed for a failure,
    // each with the system's reason.
    bool take(const QString &folder, Status &st)
    {
        // The folder may not exist yet on a drive that has never been written.
        QDir().mkpath(folder);
        // Not through a link planted under the lock's name: it would create or change its target.
        QString reason;
        fd_ = RegularFile::OpenLockFile(folder + QStringLiteral("/drive.lock"), 0644, &reason);
        if (fd_ < 0)
            return st.set(Err::WriteFailed, reason);
        // flock locks belong to the open file, so a second DriveHold in the same process would
        // also see Busy. holdDrive shares one holder to avoid that. LOCK_NB makes a held lock fail
        // at once instead of waiting.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return st.set(0);
        // errno is saved before close, because close can change it.
        const int e = errno;
        ::close(fd_);
        // Reset so the destructor does not close the descriptor a second time.
        fd_ = -1;
        return st.set(e == EWOULDBLOCK ? Err::Busy : Err::WriteFailed, QString::fromLocal8Bit(strerror(e)));
    }

private:
    int fd_ = -1;
};

// ---- backend ------------------------------------------------------------------------------------

bool EmulatedBackend::start(Status &st)
{
    // A description that cannot be read, or that names an activation error, fails the start with
    // Err::ActivationFailed.
    if (Status read; !readDescription(path_, description_, read))
        return st.setAs(Err::ActivationFailed, read);
    if (!description_.activationError.isEmpty())
        return st.set(Err::ActivationFailed, description_.activationError);
    // Track files a killed process left half-written: removed when no job holds the drive.
    for (const auto &dr : description_.drives) {
        const QString folder = mediumFolder(path_, dr.letter);
        if (!QFileInfo(folder).isDir())
            continue;
        // Taking the hold shows that no live job is writing into the folder. A busy drive keeps
        // its files, and the hold is released at the end of each pass.
        DriveHold hold;
        Status ignore;
        if (!hold.take(folder, ignore))
            continue;
        for (const QString &f : QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files))
            QFile::remove(folder + QLatin1Char('/') + f);
    }
    st.clear();
    return true;
}

bool EmulatedBackend::scan(TASPIType, QVector<std::shared_ptr<devices::Drive>> &drives, Status &st)
{
    // Cleared first so a failed scan leaves no drives behind.
    drives.clear();
    // Read again: another process (or the test) may have changed the description.
    emu::Description d;
    if (Status read; !readDescription(path_, d, read))
        return st.setAs(Err::ScanFailed, read);
    // The stored description is replaced only after a successful read.
    description_ = d;
    // An injected scan error is returned as the status code itself.
    if (d.scanError)
        return st.set(d.scanError, QStringLiteral("The drive scan failed (emulated error %1)").arg(d.scanError));
    for (const auto &dr : d.drives)
        drives << std::make_shared<EmulatedDrive>(path_, dr, d.pace);
    st.clear();
    return true;
}

// ---- drive --------------------------------------------------------------------------------------

EmulatedDrive::EmulatedDrive(const QString &descriptionPath, const emu::Drive &drive, double pace)
    : descriptionPath_(descriptionPath), drive_(drive), pace_(pace)
{
}

// The drive letter followed by a colon, e.g. "E:".
QString EmulatedDrive::name() const { return QString(drive_.letter) + QLatin1Char(':'); }

TDeviceInfo EmulatedDrive::info() const
{
    TDeviceInfo i;
    i.VendorID = drive_.vendor;
    i.ProductID = drive_.product;
    i.Revision = drive_.revision;
    i.DriveLetter = drive_.letter;
    i.DeviceNode = QStringLiteral("emulated:") + drive_.letter;
    i.CanWrite = drive_.writer;
    // The first speed in the list is taken as the maximum, matching the fastest-first order of
    // usualWriteSpeeds. A drive that cannot write reports 0.
    const QVector<int> w = drive_.writeSpeeds.isEmpty() ? usualWriteSpeeds(drive_.medium.type) : drive_.writeSpeeds;
    i.MaxWriteSpeed = drive_.writer && !w.isEmpty() ? w.first() : 0;
    const QVector<int> r = drive_.readSpeeds;
    // With no read speeds listed, the fallback depends on the described medium type, not the disc
    // currently loaded.
    i.MaxReadSpeed = r.isEmpty() ? (isCdMedium(drive_.medium.type) ? 48 * 150 : 16 * 1385) : r.first();
    return i;
}

bool EmulatedDrive::currentMedium(Medium &m, QVector<Placed> &placed, Status &st)
{
    // An injected query fault is reported before anything is read.
    if (drive_.faults.mediumQueryError)
        return st.set(drive_.faults.mediumQueryError,
                      QStringLiteral("Drive %1 reported an error while reading the disc information (code %2)")
                          .arg(name())
                          .arg(drive_.faults.mediumQueryError));
    // Read on every call, so changes made by another process or job are seen.
    if (Status read; !readMedium(descriptionPath_, drive_.letter, m, read))
        return st.setAs(Err::MediumQueryFailed, read);
    placed.clear();
    qint64 next = 0;
    int number = 0;
    // Tracks are placed session by session: the session gap is added first, a track with a
    // negative start goes at the running address, and the next address follows the track's end.
    // Track numbers run from 1 across all sessions. For example, a CD with two one-track sessions
    // of 1000 sectors places them at 0 and 12400. The tracks in m are updated in place, so storing
    // this m later saves the resolved starts and lengths.
    for (int s = 0; s < m.sessions.size(); ++s) {
        next += gapBeforeSession(m.type, s);
        for (auto &t : m.sessions[s].tracks) {
            t.sectors = fileSectors(t);
            if (t.start < 0)
                t.start = next;
            next = t.start + t.sectors;
            placed << Placed{s + 1, ++number, t};
        }
    }
    st.clear();
    return true;
}

bool EmulatedDrive::holdDrive(DriveHoldPtr &h, Status &st)
{
    // Serialises holders within this process, so two jobs cannot both create a lock.
    std::lock_guard<std::mutex> g(holdMutex_);
    // A hold still alive for another job of this process is shared rather than taken again.
    if ((h = held_.lock()))
        return true;
    auto held = std::make_shared<DriveHold>();
    if (Status taken; !held->take(mediumFolder(descriptionPath_, drive_.letter), taken)) {
        if (taken.code == Err::Busy)
            return st.set(Err::Busy, QStringLiteral("Drive %1 is in use by another program: wait until its burn or erase "
                                                    "has finished")
                                         .arg(name()));
        return st.set(Err::WriteFailed, QStringLiteral("Drive %1 cannot be reserved for the job: %2").arg(name(), taken.text));
    }
    // Kept only as a weak pointer, so the lock ends when the last job drops its pointer.
    held_ = held;
    h = std::move(held);
    return true;
}

bool EmulatedDrive::hold(std::shared_ptr<void> &held, Status &st)
{
    // The hold is handed out without its type. The caller keeps the drive held for as long as it
    // keeps the pointer.
    DriveHoldPtr h;
    if (!holdDrive(h, st))
        return false;
    held = std::move(h);
    return st.set(0, {});
}

bool EmulatedDrive::storeMedium(const Medium &m, Status &st)
{
    if (Status saved; !saveMediumState(descriptionPath_, drive_.letter, m, saved))
        return st.setAs(Err::WriteFailed, saved);
    return true;
}

bool EmulatedDrive::mediumInfo(TMediumInfo &info, Status &st)
{
    // Reset so fields that are not set below read as empty. With no medium, only the type fields
    // are filled.
    info = TMediumInfo{};
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    info.MediumTypeCode = m.type;
    info.MediumType = mediumTypeText(m.type);
    if (m.type == mtcNone)
        return true;
    info.MediumStatus = derivedStatus(m);
    qint64 used = 0;
    TrackMix mix;
    for (const auto &p : placed) {
        // Sums track lengths only, so session gaps do not count as used space.
        used += p.track.sectors;
        mix.add(p.track.format == tfAudio, p.session == 1);
    }
    info.ExtendedMediumType = extendedMediumType(mix, int(m.sessions.size()));
    const qint64 capacity = capacityOf(m);
    // Sizes are given in data-sector bytes, audio tracks included.
    info.MediumSize = capacity * kDataSectorSize;
    info.MediumUsedSize = used * kDataSectorSize;
    qint64 nwa = 0;
    // Free space is the capacity minus the next writable address, so session gaps count as taken.
    // On overwritable media that address is 0 and the whole capacity is free. For example,
    // capacity 1000 with the next address 400 leaves 600 sectors free.
    nextWritableAddress(nwa, st);
    // Only a complete medium that cannot be overwritten counts as closed.
    const bool closed = info.MediumStatus == mtCompleteDisk && !isOverwritableMedium(m.type);
    info.MediumFreeSize = closed || !isWritableMedium(m.type) ? 0 : std::max<qint64>(0, capacity - nwa) * kDataSectorSize;
    if (!m.sessions.isEmpty()) {
        info.FirstSession = 1;
        info.LastSession = m.sessions.size();
    }
    if (!placed.isEmpty()) {
        info.FirstTrack = 1;
        info.LastTrack = placed.size();
    }
    st.clear();
    return true;
}

bool EmulatedDrive::sessionInfo(int session, TSessionInfo &info, Status &st)
{
    info = TSessionInfo{};
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    // Session numbers start at 1.
    if (session < 1 || session > m.sessions.size())
        return st.set(Err::NoSuchSession, QStringLiteral("The disc in drive %1 has no session %2").arg(name()).arg(session));
    // The first track of the session gives the start address. The size sums the session's track
    // lengths.
    bool first = true;
    for (const auto &p : placed) {
        if (p.session != session)
            continue;
        if (first) {
            info.FirstTrack = p.number;
            info.StartAddress = int(p.track.start);
            first = false;
        }
        info.LastTrack = p.number;
        info.SessionSize += int(p.track.sectors);
    }
    return true;
}

bool EmulatedDrive::trackInfo(int track, TTrackInfo &info, Status &st)
{
    info = TTrackInfo{};
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    // Track numbers start at 1 and are counted across all sessions, as currentMedium numbers them.
    if (track < 1 || track > placed.size())
        return st.set(Err::NoSuchTrack, QStringLiteral("The disc in drive %1 has no track %2").arg(name()).arg(track));
    const Placed &p = placed[track - 1];
    info.Size = int(p.track.sectors);
    info.Format = p.track.format;
    info.StartAddress = int(p.track.start);
    info.Session = p.session;
    // Audio tracks and empty tracks are not probed for a file system.
    if (p.track.format == tfAudio || p.track.sectors == 0) {
        info.FileSystem = 0;
    } else {
        // Probes read through readClean, which skips injected faults. Detection then neither fails
        // on an unreadable sector nor uses up its retry count.
        struct Clean : SectorReader {
            EmulatedDrive *d;
            bool readSectors(qint64 lba, int count, char *buf, int size, Status &st) override
            {
                return d->readClean(lba, count, buf, size, st);
            }
        } clean;
        clean.d = this;
        info.FileSystem = detectFileSystems(clean, p.track.start, p.track.sectors);
    }
    return true;
}

bool EmulatedDrive::nextWritableAddress(qint64 &lba, Status &st)
{
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    lba = 0;
    // Overwritable media are written from address 0, and so are blank media.
    if (isOverwritableMedium(m.type) || placed.isEmpty())
        return true;
    QVector<Track> tracks;
    for (const auto &p : placed)
        tracks << p.track;
    // sessions.size() is the index of the session that would be written next, so its gap is added.
    // For example, one CD session ending at 1000 gives 1000 + 11400 = 12400.
    lba = endOfData(tracks) + gapBeforeSession(m.type, m.sessions.size());
    return true;
}

bool EmulatedDrive::mediumMark(QByteArray &mark, Status &st)
{
    mark.clear();
    emu::Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    // Each track's file names the write that made it.
    mark = "placed";
    // Lists each track's session, start, length, format and file. Any rewrite or erase that
    // changes one of these changes the mark.
    for (const Placed &p : placed)
        mark += QStringLiteral(";%1:%2:%3:%4:%5")
                    .arg(p.session)
                    .arg(p.track.start)
                    .arg(p.track.sectors)
                    .arg(p.track.format)
                    .arg(p.track.file)
                    .toUtf8();
    // A medium without tracks gets a fixed mark, so two blank states compare equal.
    if (placed.isEmpty())
        mark = "blank";
    return st.set(0, {});
}

bool EmulatedDrive::checkPlacement(const WriteParams &params, Status &st)
{
    // No recorded mark means the caller asked for no placement check.
    if (params.placedOn.isEmpty())
        return true;
    QByteArray now;
    if (!mediumMark(now, st))
        return false;
    // A matching mark passes. Otherwise the result is whatever refuseChangedMedium sets and
    // returns.
    return now == params.placedOn || refuseChangedMedium(name(), st);
}

QVector<int> EmulatedDrive::writeSpeeds()
{
    if (!drive_.writer)
        return {};
    Medium m;
    QVector<Placed> placed;
    Status st;
    // Uses the loaded medium's type, falling back to the described one when the query fails. The
    // query's error is discarded.
    const int type = currentMedium(m, placed, st) ? m.type : drive_.medium.type;
    return drive_.writeSpeeds.isEmpty() ? usualWriteSpeeds(type) : drive_.writeSpeeds;
}

QVector<int> EmulatedDrive::readSpeeds()
{
    if (!drive_.readSpeeds.isEmpty())
        return drive_.readSpeeds;
    // A single entry: the fallback speed that info() computes.
    return {info().MaxReadSpeed};
}

bool EmulatedDrive::checkWritable(const Medium &m, Status &st) const
{
    // The checks run in this order, so a drive that cannot write reports that before any problem
    // with the medium.
    if (!drive_.writer)
        return st.set(Err::NotWriter, QStringLiteral("Drive %1 cannot write discs").arg(name()));
    if (m.type == mtcNone)
        return st.set(Err::NoMedium, QStringLiteral("There is no disc in drive %1").arg(name()));
    if (!isWritableMedium(m.type))
        return st.set(Err::MediumNotWritable,
                      QStringLiteral("The %1 disc in drive %2 cannot be written").arg(mediumTypeText(m.type), name()));
    if (derivedStatus(m) == mtCompleteDisk && !isOverwritableMedium(m.type))
        return st.set(Err::MediumNotWritable,
                      QStringLiteral("The disc in drive %1 is closed; no further session can be written").arg(name()));
    return true;
}

bool EmulatedDrive::pace(qint64 bytes, int kbs, JobObserver &observer)
{
    // Without pacing only cancellation is checked.
    if (pace_ <= 0 || kbs <= 0)
        return !observer.cancelled();
    // Time the drive would take at kbs, scaled by pace_. 1 MiB at 1024 KB/s is 1000 ms with pace
    // 1, or 500 ms with pace 0.5.
    qint64 ms = qint64(double(bytes) / (double(kbs) * 1024.0) * 1000.0 * pace_);
    while (ms > 0) {
        if (observer.cancelled())
            return false;
        // Sleeps in slices of at most 20 ms, so a cancel is noticed within one slice.
        const qint64 slice = std::min<qint64>(ms, 20);
        QThread::msleep(slice);
        ms -= slice;
    }
    return !observer.cancelled();
}

int EmulatedDrive::writeSpeedFor(const WriteParams &params)
{
    const QVector<int> speeds = writeSpeeds();
    // The fastest speed, lowered to the requested one when a request is given. With no speeds the
    // result is 0, which turns pacing off.
    int kbs = speeds.isEmpty() ? 0 : speeds.first();
    if (params.speedKBs > 0)
        kbs = std::min(kbs, params.speedKBs);
    return kbs;
}

bool EmulatedDrive::storeStream(DataSource &source, const Medium &m, qint64 start, int sectorSize, const WriteParams &params,
                                JobObserver &observer, QString &file, qint64 &sectors, Status &st, const QString &prefix,
                                qint64 prefixSectors)
{
    const qint64 total = source.sizeBytes();
    // Rounded up to whole sectors. The last one is padded with zeros after the stream.
    sectors = (total + sectorSize - 1) / sectorSize;
    const qint64 capacity = capacityOf(m);
    // start already includes any kept prefix, so the check covers the data before the new session
    // as well.
    if (start + sectors > capacity)
        return st.set(Err::NotEnoughSpace,
                      QStringLiteral("Not enough space on the disc in drive %1: %2 MB needed, %3 MB free")
                          .arg(name())
                          .arg(sectors * kDataSectorSize / 1048576.0, 0, 'f', 1)
                          .arg(std::max<qint64>(0, capacity - start) * kDataSectorSize / 1048576.0, 0, 'f', 1));

    const int kbs = writeSpeedFor(params);

    const QString folder = mediumFolder(descriptionPath_, drive_.letter);
    QDir().mkpath(folder);
    // The name carries the start and the time in milliseconds, so each write gets a new file and a
    // new medium mark. Raw sectors get ".bin", data sectors ".img".
    file = folder
           + QStringLiteral("/track-%1-%2.%3")
                 .arg(start)
                 .arg(QDateTime::currentMSecsSinceEpoch())
                 .arg(sectorSize == kRawSectorSize ? QStringLiteral("bin") : QStringLiteral("img"));
    // Written under a ".part" name and renamed at the end, so a half-written track never bears its
    // final name. start() removes leftovers.
    QFile out(file + QStringLiteral(".part"));
    // A simulated write opens no file. The writer then discards data and the prefix copy is
    // skipped.
    if (!params.simulate && !out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return st.set(Err::WriteFailed,
                      QStringLiteral("Cannot store the emulated disc data %1: %2").arg(out.fileName(), out.errorString()));
    // The file is written on a thread of its own while the next buffer is filled; a failure is
    // the system's reason alone, as the target's failures of the source's copies are.
    BackgroundWriter writer([&out](const char *data, qint64 size, Status &written) {
        return !out.isOpen() ? written.set(0) : writeAll(out.handle(), data, size, written);
    });
    const auto storeFailed = [&](const QString &why) {
        return QStringLiteral("Cannot store the emulated disc data %1: %2").arg(out.fileName(), why);
    };
    // The writer is finished before the file is closed, so its thread no longer uses the handle.
    // The partial file is then removed.
    auto fail = [&](int code, const QString &text) {
        Status ignore;
        writer.finish(ignore);
        if (out.isOpen()) {
            out.close();
            out.remove();
        }
        return st.set(code, text);
    };
    // Copies the sectors before start from the prefix file. Where the file ends, or when there is
    // none, zeros fill the rest. This copy is written directly, before any data goes through the
    // writer.
    if (out.isOpen() && prefixSectors > 0) {
        // The data that stays in place before the new session.
        QFile in(prefix);
        if (!prefix.isEmpty() && !in.open(QIODevice::ReadOnly))
            return fail(Err::WriteFailed,
                        QStringLiteral("Cannot read the emulated disc data %1: %2").arg(prefix, in.errorString()));
        qint64 left = prefixSectors * sectorSize;
        while (left > 0) {
            // Read and written in pieces of at most 4 MiB.
            QByteArray part = in.isOpen() ? in.read(std::min<qint64>(left, 4 << 20)) : QByteArray();
            if (part.isEmpty())
                part = QByteArray(int(std::min<qint64>(left, 4 << 20)), 0);
            if (Status written; !writeAll(out.handle(), part.constData(), part.size(), written))
                return fail(Err::WriteFailed, storeFailed(written.text));
            left -= part.size();
        }
    }

    qint64 written = 0;
    observer.progress(0, total, 0);
    // A source that makes its parts at once and in any order stores itself, where the drive writes as
    // fast as it can and meets no write error on the way.
    const qint64 bad = drive_.faults.writeErrorAtSector;
    // The fast path needs an open file, a source that can fill it, no pacing, and no injected
    // write error inside the track's sectors, because this path checks none of them.
    if (out.isOpen() && source.fillsFile() && (pace_ <= 0 || kbs <= 0) && !(bad >= start && bad < start + sectors)) {
        // The current position is after the prefix, where the stream begins.
        const qint64 at = ::lseek(out.handle(), 0, SEEK_CUR);
        if (at < 0)
            return fail(Err::WriteFailed, storeFailed(QString::fromLocal8Bit(strerror(errno))));
        Status filled;
        if (!source.fillFile(out.handle(), at, observer, filled)) {
            if (observer.cancelled())
                return fail(Err::Aborted, QStringLiteral("The burn was aborted"));
            if (filled.code == Err::WriteFailed)
                return fail(Err::WriteFailed, storeFailed(filled.text));
            return fail(Err::ReadFailed, filled.text);
        }
        ::lseek(out.handle(), at + total, SEEK_SET);
        written = total;
        observer.progress(written, total, 0);
    }
    // Pieces through the buffer stay small enough for the processor's caches, whatever the cache
    // setting; a large file's data is copied by the kernel in long runs.
    const qint64 chunk = std::clamp<qint64>(params.bufferBytes, 64 * 1024, 256 * 1024) / sectorSize * sectorSize;
    const qint64 directPiece = 64 * 1024 * 1024 / sectorSize * sectorSize;
    // Two buffers alternate, so one can be filled while the writer still holds the other. They are
    // allocated only when the loop will run.
    QByteArray buffers[2];
    for (QByteArray &b : buffers)
        if (written < total)
            b = QByteArray(int(chunk), Qt::Uninitialized);
    int current = 0;
    while (written < total) {
        if (observer.cancelled())
            return fail(Err::Aborted, QStringLiteral("The burn was aborted"));
        // Sources that offer direct bytes are asked for up to 64 MiB at a time, others for one
        // chunk. The last piece is cut to what remains.
        const qint64 want = std::min(source.directBytes() > 0 ? directPiece : chunk, total - written);
        const qint64 firstSector = start + written / sectorSize;
        const qint64 lastSector = start + (written + want - 1) / sectorSize;
        const qint64 bad = drive_.faults.writeErrorAtSector;
        // The injected fault is checked against each piece's sector span. With start 100 and a
        // fault at 150, the piece that covers sector 150 fails before anything of it is stored.
        if (bad >= 0 && bad >= firstSector && bad <= lastSector)
            return fail(Err::WriteFailed, QStringLiteral("Write error at sector %1 on drive %2").arg(bad).arg(name()));
        // A large source file's data goes straight into the track file where the source offers it.
        QByteArray &buffer = buffers[current];
        qint64 filled = 0;
        bool copied = false;
        Status piece;
        // When copied is set, storePiece has already put the data into the file, so the buffer is
        // not handed to the writer below.
        if (!storePiece(source, out.isOpen() ? out.handle() : -1, writer, buffer.data(), buffer.size(), want, filled, copied,
                        piece))
            return piece.code == Err::WriteFailed ? fail(Err::WriteFailed, storeFailed(piece.text))
                                                  : fail(Err::ReadFailed, piece.text);
        // A source that yields nothing before its stated size would otherwise loop forever.
        if (filled == 0)
            return fail(Err::WriteFailed, QStringLiteral("The data to write ended after %1 of %2 bytes").arg(written).arg(total));
        if (!copied) {
            // Flipped before the write, so the next pass fills the other buffer while this one is
            // written.
            current ^= 1;
            if (Status written; !writer.write(buffer.constData(), filled, written))
                return fail(Err::WriteFailed, storeFailed(written.text));
        }
        written += filled;
        if (!pace(filled, kbs, observer))
            return fail(Err::Aborted, QStringLiteral("The burn was aborted"));
        // The buffer figure is 100 while data remains and 0 once all is written.
        observer.progress(written, total, written < total ? 100.0f : 0.0f);
    }
    // Waits for the writer to store its pending data and reports its failure.
    if (Status written; !writer.finish(written))
        return fail(Err::WriteFailed, storeFailed(written.text));
    observer.finalizing();
    if (params.simulate)
        return true;
    Status padded;
    // Pads the last sector. 5000 bytes in 2048-byte sectors make 3 sectors and 1144 bytes of
    // padding.
    if (const qint64 pad = sectors * sectorSize - total;
        pad > 0 && !writeAll(out.handle(), QByteArray(int(pad), 0).constData(), pad, padded))
        return fail(Err::WriteFailed, storeFailed(padded.text));
    out.close();
    // QFile::rename does not replace an existing file, so any file with the final name is removed
    // first.
    QFile::remove(file);
    if (!out.rename(file))
        return fail(Err::WriteFailed, QStringLiteral("Cannot store the emulated disc data %1").arg(file));
    return true;
}

bool EmulatedDrive::writeDataSession(DataSource &source, const WriteParams &params, JobObserver &observer, Status &st)
{
    // The drive stays held until the state is saved and old files are removed.
    DriveHoldPtr held;
    if (!holdDrive(held, st))
        return false;
    Medium m;
    QVector<Placed> placed;
    // The order matters: medium first, then the placement mark, then writability.
    if (!currentMedium(m, placed, st) || !checkPlacement(params, st) || !checkWritable(m, st))
        return false;
    // A negative start asks to append at the next writable address.
    qint64 start = params.startLba;
    if (start < 0 && !nextWritableAddress(start, st))
        return false;
    // On an overwritable medium a session written behind the start keeps the data before it.
    const bool keep = isOverwritableMedium(m.type) && start > 0;
    const QString prefix = keep && !placed.isEmpty() ? placed.first().track.file : QString();
    QString file;
    qint64 sectors = 0;
    if (!storeStream(source, m, start, kDataSectorSize, params, observer, file, sectors, st, prefix, keep ? start : 0))
        return false;
    if (params.simulate)
        return st.set(0, {});

    Track t;
    t.format = isCdMedium(m.type) ? tfMode1 : tfDVD;
    t.start = keep ? 0 : start;
    t.sectors = keep ? start + sectors : sectors;
    t.file = file;
    t.writeSpeed = writeSpeedFor(params);
    QStringList obsolete;
    // Only files in the drive's own folder are deleted. Files named by the description stay. The
    // medium then holds only the new single-track session.
    if (isOverwritableMedium(m.type)) {
        // Written in place: the new data replaces what lay there.
        for (const auto &p : placed)
            if (QFileInfo(p.track.file).absolutePath() == QFileInfo(file).absolutePath())
                obsolete << p.track.file;
        m.sessions.clear();
    }
    Session s;
    s.tracks << t;
    m.sessions << s;
    m.status = params.finalize ? mtCompleteDisk : mtIncompleteDisk;
    // The new file is removed when its state cannot be saved, so no track file is left behind.
    if (!storeMedium(m, st)) {
        QFile::remove(file);
        return false;
    }
    // Old files are removed only after the new state is saved, so a failed save still points at
    // files that exist.
    for (const auto &f : obsolete)
        QFile::remove(f);
    return st.set(0, {});
}

bool EmulatedDrive::writeSectors(qint64 lba, const char *data, int count, Status &st)
{
    DriveHoldPtr held;
    if (!holdDrive(held, st))
        return false;
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st) || !checkWritable(m, st))
        return false;
    if (!isOverwritableMedium(m.type))
        return st.set(Err::MediumNotWritable, QStringLiteral("The disc in drive %1 cannot be overwritten in place").arg(name()));
    // Only sectors inside the first track can be overwritten.
    if (placed.isEmpty() || lba < placed.first().track.start
        || lba + count > placed.first().track.start + placed.first().track.sectors)
        return st.set(Err::WriteFailed, QStringLiteral("Sectors %1 to %2 lie outside the written area of drive %3")
                                            .arg(lba)
                                            .arg(lba + count - 1)
                                            .arg(name()));
    // Taking the path of a child turns the folder into absolute form, so it compares with
    // absolutePath of track files.
    const QString folder = QFileInfo(mediumFolder(descriptionPath_, drive_.letter) + QStringLiteral("/x")).absolutePath();
    Track &t = m.sessions.first().tracks.first();
    if (QFileInfo(t.file).absolutePath() != folder) {
        // A described file is never changed: the medium gets its own copy first.
        const QString copy = folder + QStringLiteral("/track-copy-%1.img").arg(QDateTime::currentMSecsSinceEpoch());
        QDir().mkpath(folder);
        if (!QFile::copy(t.file, copy))
            return st.set(Err::WriteFailed, QStringLiteral("Cannot copy the emulated disc data %1").arg(t.file));
        t.file = copy;
        if (!storeMedium(m, st))
            return false;
    }
    {
        // The cached read handle is closed, so later reads reopen the file, which may now be a
        // copy, and see the new data.
        std::lock_guard<std::mutex> g(mutex_);
        openFile_.close();
    }
    QFile f(t.file);
    // A sector's place in the file is (lba - start + offset) sectors from the start of the file.
    if (!f.open(QIODevice::ReadWrite) || !f.seek((lba - t.start + t.offset) * kDataSectorSize)
        || f.write(data, qint64(count) * kDataSectorSize) != qint64(count) * kDataSectorSize)
        return st.set(Err::WriteFailed,
                      QStringLiteral("Cannot write the emulated disc data %1: %2").arg(t.file, f.errorString()));
    return st.set(0, {});
}

bool EmulatedDrive::writeAudioSession(DataSource &source, const AudioSessionPlan &plan, const WriteParams &params,
                                      JobObserver &observer, Status &st)
{
    DriveHoldPtr held;
    if (!holdDrive(held, st))
        return false;
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st) || !checkPlacement(params, st) || !checkWritable(m, st))
        return false;
    if (!isCdMedium(m.type))
        return st.set(Err::MediumNotWritable,
                      QStringLiteral("Audio CDs need a CD; the disc in drive %1 is a %2").arg(name(), mediumTypeText(m.type)));
    // Only a blank CD is accepted, because the whole disc is written as one closed session.
    if (!placed.isEmpty())
        return st.set(Err::MediumNotWritable,
                      QStringLiteral("An audio CD needs a blank disc; the disc in drive %1 is not blank").arg(name()));
    QString file;
    qint64 sectors = 0;
    // The drive's cache is the drive's memory, not the computer's: the audio is asked for in small
    // pieces, decoded as they are written.
    WriteParams pieces = params;
    pieces.bufferBytes = std::min<qint64>(params.bufferBytes, kAudioPieceBytes);
    // Stored from address 0 in raw sectors, so the file holds the disc from its first sector on.
    if (!storeStream(source, m, 0, kRawSectorSize, pieces, observer, file, sectors, st))
        return false;
    if (params.simulate)
        return st.set(0, {});
    Session s;
    for (const auto &p : plan.tracks) {
        Track t;
        t.format = tfAudio;
        t.start = p.start;
        t.sectors = p.sectors;
        t.file = file;
        // With offset equal to start, the file position of any sector equals its address.
        t.offset = p.start;   // the file holds every sector from address 0
        t.cdText = p.text;
        t.isrc = p.isrc;
        t.writeSpeed = writeSpeedFor(params);
        // Start 150 with a pregap of 200 gives a pregap of 150.
        t.pregap = std::clamp<qint64>(p.pregap, 0, p.start);   // the part of the pause from address 0 on
        s.tracks << t;
    }
    m.sessions = {s};
    m.cdText = plan.discText;
    m.cdTextPacks = plan.cdTextPacks;   // what the disc holds, read back as a drive reads it
    m.catalog = plan.catalog;
    m.writeMethod = writeMethodName(params.writeMethod);
    m.status = mtCompleteDisk;   // players need a closed disc
    if (!storeMedium(m, st)) {
        QFile::remove(file);
        return false;
    }
    return st.set(0, {});
}

bool EmulatedDrive::erase(bool fast, JobObserver &observer, Status &st)
{
    DriveHoldPtr held;
    if (!holdDrive(held, st))
        return false;
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    if (!drive_.writer)
        return st.set(Err::NotWriter, QStringLiteral("Drive %1 cannot erase discs").arg(name()));
    if (m.type == mtcNone)
        return st.set(Err::NoMedium, QStringLiteral("There is no disc in drive %1").arg(name()));
    if (!isErasableMedium(m.type))
        return st.set(Err::NotErasable,
                      QStringLiteral("The %1 disc in drive %2 is not erasable").arg(mediumTypeText(m.type), name()));
    if (!drive_.faults.eraseRefused.isEmpty())
        return st.set(Err::EraseFailed, drive_.faults.eraseRefused);
    const QVector<int> speeds = writeSpeeds();
    const int kbs = speeds.isEmpty() ? 0 : speeds.first();
    // A quick erase touches the lead-in and the table of contents, a full one the whole disc.
    const qint64 bytes = fast ? qint64(kbs) * 1024 * 2 : capacityOf(m) * kDataSectorSize;
    const int steps = 20;
    // Progress is reported as i of 20 steps.
    for (int i = 1; i <= steps; ++i) {
        // The drive cannot stop an erase once it has begun.
        NoCancel nc(observer);
        // The pacing result is ignored. Cancellation cannot interrupt the erase.
        pace(bytes / steps, kbs, nc);
        observer.progress(i, steps, 0);
    }
    const QString folder = QFileInfo(mediumFolder(descriptionPath_, drive_.letter) + QStringLiteral("/x")).absolutePath();
    QStringList obsolete;
    // As in a data write, only the drive's own files are deleted, and only after the blank state
    // is saved.
    for (const auto &p : placed)
        if (QFileInfo(p.track.file).absolutePath() == folder)
            obsolete << p.track.file;
    m.sessions.clear();
    m.cdText = {};
    m.cdTextPacks.clear();
    m.status = mtEmptyDisk;
    if (!storeMedium(m, st))
        return false;
    for (const auto &f : obsolete)
        QFile::remove(f);
    return st.set(0, {});
}

bool EmulatedDrive::closeSession(Status &st)
{
    DriveHoldPtr held;
    if (!holdDrive(held, st))
        return false;
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    if (!drive_.writer)
        return st.set(Err::NotWriter, QStringLiteral("Drive %1 cannot write discs").arg(name()));
    if (m.type == mtcNone)
        return st.set(Err::NoMedium, QStringLiteral("There is no disc in drive %1").arg(name()));
    // A blank medium has nothing to close, and a closed one cannot be closed again.
    if (m.sessions.isEmpty())
        return st.set(Err::CloseFailed, QStringLiteral("The disc in drive %1 has no session to close").arg(name()));
    if (derivedStatus(m) == mtCompleteDisk)
        return st.set(Err::CloseFailed, QStringLiteral("The disc in drive %1 is already closed").arg(name()));
    m.status = mtCompleteDisk;
    if (!storeMedium(m, st))
        return false;
    return st.set(0, {});
}

void EmulatedDrive::recordTray(const char *event)
{
    const QString folder = mediumFolder(descriptionPath_, drive_.letter);
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/tray.log"));
    // Each tray action appends one line. A log that cannot be opened is skipped without error.
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(QByteArray(event) + '\n');
}

bool EmulatedDrive::eject(Status &st)
{
    // Tray actions are only logged. The medium is not changed.
    recordTray("eject");
    return st.set(0, {});
}
bool EmulatedDrive::load(Status &st)
{
    recordTray("load");
    return st.set(0, {});
}
bool EmulatedDrive::lock(bool on, Status &st)
{
    recordTray(on ? "lock" : "unlock");
    return st.set(0, {});
}

bool EmulatedDrive::cdText(QVector<TCDTextTags> &texts, Status &st)
{
    texts.clear();
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    // A disc stored with raw packs reports NotAvailable here, so callers read it through
    // cdTextPacks instead.
    if (!m.cdTextPacks.isEmpty())
        return st.set(Err::NotAvailable, QStringLiteral("CD-Text comes from this drive as raw packs"));
    // The disc's entry comes first, then one entry per track. A title or performer anywhere counts
    // as CD-Text.
    bool any = !m.cdText.Title.isEmpty() || !m.cdText.Performer.isEmpty();
    texts << m.cdText;
    for (const auto &p : placed) {
        texts << p.track.cdText;
        any = any || !p.track.cdText.Title.isEmpty() || !p.track.cdText.Performer.isEmpty();
    }
    if (!any) {
        texts.clear();
        return st.set(Err::ReadFailed, QStringLiteral("The disc in drive %1 has no CD-Text").arg(name()));
    }
    return st.set(0, {});
}

bool EmulatedDrive::cdTextPacks(QByteArray &packs, Status &st)
{
    packs.clear();
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    packs = m.cdTextPacks;
    return st.set(0, {});
}

bool EmulatedDrive::cdCodes(CdCodes &codes, Status &st)
{
    codes = CdCodes{};
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    if (!isCdMedium(m.type))
        return st.set(Err::NotAvailable, QStringLiteral("The disc in drive %1 is not a CD").arg(name()));
    codes.catalog = m.catalog;
    for (const auto &p : placed) {
        codes.isrc << p.track.isrc;
        codes.pregap << p.track.pregap;
        // Control bits are built from each track's copy and pre-emphasis flags.
        codes.control << ((p.track.copyPermitted ? kControlCopyPermitted : 0) | (p.track.preEmphasis ? kControlPreEmphasis : 0));
    }
    return st.set(0, {});
}

bool EmulatedDrive::readOne(const QVector<Placed> &placed, qint64 lba, char *buf, int sectorSize, bool faults, Status &st,
                            qint64 blankEnd)
{
    // A sector in an unreadable range fails until it has failed retries times, counted per
    // address. With retries 2, the first two reads fail and the third succeeds. A negative retries
    // value fails every time.
    if (faults) {
        for (const auto &u : drive_.faults.unreadable) {
            if (lba >= u.lba && lba < u.lba + u.count) {
                std::lock_guard<std::mutex> g(mutex_);
                int &n = failedReads_[lba];
                if (u.retries < 0 || n < u.retries) {
                    ++n;
                    return st.set(Err::ReadFailed, QStringLiteral("Unreadable sector %1 on drive %2").arg(lba).arg(name()));
                }
            }
        }
    }
    // The track that holds the sector, or else the one whose pause it lies in.
    const Placed *holder = nullptr;
    // Track bodies are searched before pauses, so a sector inside a track wins over a pause that
    // overlaps it.
    for (const auto &p : placed)
        if (!holder && lba >= p.track.start && lba < p.track.start + p.track.sectors)
            holder = &p;
    for (const auto &p : placed)
        if (!holder && lba >= pauseStart(p.number, p.track) && lba < p.track.start)
            holder = &p;
    if (holder) {
        const Track &t = holder->track;
        const bool audio = t.format == tfAudio;
        // Audio sectors can only be read raw.
        if (audio && sectorSize != kRawSectorSize)
            return st.set(Err::ReadFailed, QStringLiteral("Sector %1 on drive %2 is an audio sector").arg(lba).arg(name()));
        const int stored = audio ? kRawSectorSize : kDataSectorSize;
        QByteArray data(stored, 0);
        // A pause the track's file does not hold reads as silence.
        const qint64 at = lba - t.start + t.offset;
        if (!t.file.isEmpty() && at >= 0) {
            std::lock_guard<std::mutex> g(mutex_);
            // One file handle is cached and reused while reads stay in the same file.
            if (openFile_.fileName() != t.file || !openFile_.isOpen()) {
                openFile_.close();
                openFile_.setFileName(t.file);
                if (!openFile_.open(QIODevice::ReadOnly))
                    return st.set(Err::ReadFailed, QStringLiteral("Cannot read the emulated disc data %1: %2")
                                                       .arg(t.file, openFile_.errorString()));
            }
            if (!openFile_.seek(at * stored))
                return st.set(Err::ReadFailed, QStringLiteral("Cannot read sector %1 of %2").arg(lba).arg(t.file));
            const qint64 got = openFile_.read(data.data(), stored);
            if (got < 0)
                return st.set(Err::ReadFailed,
                              QStringLiteral("Cannot read sector %1 of %2: %3").arg(lba).arg(t.file, openFile_.errorString()));
        }
        // A stored sector of the requested size is copied as is. A data sector read raw is built
        // by makeRawMode1Sector.
        if (sectorSize == stored)
            std::memcpy(buf, data.constData(), size_t(stored));
        else if (sectorSize == kRawSectorSize)
            makeRawMode1Sector(lba, data.constData(), buf);
        else
            return st.set(Err::InvalidArgument, QStringLiteral("Unsupported sector size %1").arg(sectorSize));
        return st.set(0);
    }
    // Zeros for unwritten formatted space are returned only for data-sized reads.
    if (lba >= 0 && lba < blankEnd && sectorSize == kDataSectorSize) {
        std::memset(buf, 0, size_t(sectorSize));
        return st.set(0);
    }
    return st.set(Err::ReadFailed,
                  QStringLiteral("Sector %1 lies outside the written area of the disc in drive %2").arg(lba).arg(name()));
}

bool EmulatedDrive::readRun(const QVector<Placed> &placed, qint64 lba, int count, char *buf, int sectorSize, qint64 blankEnd)
{
    // Any overlap with an unreadable range sends the caller to readOne.
    for (const auto &u : drive_.faults.unreadable)
        if (lba < u.lba + u.count && u.lba < lba + count)
            return false;   // sector by sector, so that each fault counts
    const qint64 bytes = qint64(count) * sectorSize;
    bool touchesTrack = false;
    for (const auto &p : placed) {
        const Track &t = p.track;
        const int stored = t.format == tfAudio ? kRawSectorSize : kDataSectorSize;
        // The track with its pause, as far as its file holds them.
        const qint64 first = std::max(pauseStart(p.number, t), t.start - t.offset);
        touchesTrack = touchesTrack || (lba < t.start + t.sectors && pauseStart(p.number, t) < lba + count);
        // The fast path is taken only when the whole run lies within one track's file-backed range
        // and the sector size matches. Any other run is skipped here.
        if (lba < first || lba + count > t.start + t.sectors || t.file.isEmpty() || stored != sectorSize)
            continue;
        std::lock_guard<std::mutex> g(mutex_);
        if (openFile_.fileName() != t.file || !openFile_.isOpen()) {
            openFile_.close();
            openFile_.setFileName(t.file);
            if (!openFile_.open(QIODevice::ReadOnly))
                return false;
        }
        if (!openFile_.seek((lba - t.start + t.offset) * stored))
            return false;
        const qint64 got = openFile_.read(buf, bytes);
        if (got < 0)
            return false;
        // Zeros past the end of a short file.
        std::memset(buf + got, 0, size_t(bytes - got));   // past the end of a short file
        return true;
    }
    // The never written part of a formatted medium, away from every track: zeros at once.
    if (!touchesTrack && lba >= 0 && lba + count <= blankEnd && sectorSize == kDataSectorSize) {
        std::memset(buf, 0, size_t(bytes));
        return true;
    }
    return false;
}

bool EmulatedDrive::readClean(qint64 lba, int count, char *buf, int sectorSize, Status &st)
{
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    // Sector by sector with faults off, and with no blank area, since blankEnd defaults.
    for (int i = 0; i < count; ++i)
        if (!readOne(placed, lba + i, buf + qint64(i) * sectorSize, sectorSize, false, st))
            return false;
    return st.set(0);
}

bool EmulatedDrive::readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st)
{
    if (sectorSize != kDataSectorSize && sectorSize != kRawSectorSize)
        return st.set(Err::InvalidArgument, QStringLiteral("Unsupported sector size %1").arg(sectorSize));
    Medium m;
    QVector<Placed> placed;
    if (!currentMedium(m, placed, st))
        return false;
    // A rewritable medium is formatted whole: what was never written reads as zeros.
    const qint64 formattedEnd = isOverwritableMedium(m.type) ? capacityOf(m) : 0;
    // Tries the whole run at once, then falls back to readOne for each sector, which applies
    // faults and pauses.
    if (!readRun(placed, lba, count, buf, sectorSize, formattedEnd))
        for (int i = 0; i < count; ++i)
            if (!readOne(placed, lba + i, buf + qint64(i) * sectorSize, sectorSize, true, st, formattedEnd))
                return false;
    if (pace_ > 0) {
        // As long as the drive would take at its read speed.
        const int kbs = readSpeeds().value(0);
        if (kbs > 0)
            QThread::msleep(quint64(double(count) * sectorSize / (kbs * 1024.0) * 1000.0 * pace_));
    }
    return st.set(0);
}

}   // namespace tessamond::devices
