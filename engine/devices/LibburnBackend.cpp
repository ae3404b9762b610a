/*
 * Gives the engine's drives on Linux through libburn. scan() finds optical drives, either from the
 * kernel's sr block devices or from libburn's own scan, and gives them letters from D on. Most
 * LibburnDrive methods grab the drive with a Grab for the length of one call, ask or write through
 * libburn, and release it when the Grab goes out of scope. libburn's scan, grab and release calls
 * share one process-wide mutex. Writes build a libburn disc, session and track tree fed by a
 * source adapter, then poll the drive until it is idle, passing progress, finalizing and
 * cancellation to the JobObserver. The tray commands go straight to the Linux cdrom ioctls
 * instead.
 */
#include "engine/devices/LibburnBackend.h"

#include "engine/devices/CdSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <libburn/libburn.h>
using namespace burn;
#include <linux/cdrom.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tessamond::devices {

namespace {

// A function-local static, so the mutex exists before its first use; it is held only around
// libburn's scan, grab and release calls, not for a whole operation.
std::mutex &libMutex()
{
    static std::mutex m;
    return m;
}

// Formats a letter for messages, e.g. 'D' gives "D:".
QString driveName(QChar letter) { return QString(letter) + QLatin1Char(':'); }

// A drive grabbed for one operation; released (never ejected) when it goes out of scope.
class Grab {
public:
    // Scans for and grabs only the drive at `address`. When that fails, info_ is set back to null,
    // so ok() is false and the destructor releases nothing; st then carries the reason and callers
    // return false.
    Grab(const QString &address, Status &st)
    {
        QByteArray adr = address.toLocal8Bit();
        std::lock_guard<std::mutex> g(libMutex());
        if (burn_drive_scan_and_grab(&info_, adr.data(), 1) != 1 || !info_) {
            info_ = nullptr;
            st.set(Err::DeviceCommandFailed, QStringLiteral("Cannot open the drive %1 (is it in use, or are access "
                                                            "rights missing?)")
                                                 .arg(address));
        }
    }
    // Releases and frees under the library mutex, and only for a grab that succeeded.
    ~Grab()
    {
        if (info_) {
            std::lock_guard<std::mutex> g(libMutex());
            burn_drive_release(info_->drive, 0);
            burn_drive_info_free(info_);
        }
    }
    Grab(const Grab &) = delete;
    Grab &operator=(const Grab &) = delete;
    bool ok() const { return info_ != nullptr; }
    // drive() and info() dereference info_, so they may be called only once ok() is true.
    burn_drive *drive() const { return info_->drive; }
    const burn_drive_info *info() const { return info_; }

private:
    burn_drive_info *info_ = nullptr;
};

// Copies the identification strings without their padding. A drive counts as a writer from its
// CD-R, CD-RW, DVD-R or DVD-RAM write flags, and only when none is set are its profiles checked.
TDeviceInfo infoFrom(const burn_drive_info &i, QChar letter, const QString &address)
{
    TDeviceInfo d;
    d.VendorID = QString::fromLatin1(i.vendor).trimmed();
    d.ProductID = QString::fromLatin1(i.product).trimmed();
    d.Revision = QString::fromLatin1(i.revision).trimmed();
    d.DriveLetter = letter;
    d.DeviceNode = address;
    d.CanWrite = i.write_cdr || i.write_cdrw || i.write_dvdr || i.write_dvdram;
    if (!d.CanWrite && i.drive) {
        // Writers of DVD+R, BD and the like show themselves only by their profiles.
        int n = 0;
        // Both buffers hold 64 entries for the profile list that libburn fills in.
        int profiles[64];
        char current[64];
        if (burn_drive_get_all_profiles(i.drive, &n, profiles, current) == 1) {
            for (int k = 0; k < n; ++k) {
                const int code = mediumCodeForProfile(profiles[k]);
                // A profile makes the drive a writer only when its medium code is writable, it is
                // none of the three excluded profile numbers, and its number is 0x09 or above.
                if (isWritableMedium(code) && profiles[k] != 0x08 && profiles[k] != 0x10 && profiles[k] != 0x40)
                    d.CanWrite = d.CanWrite || profiles[k] >= 0x09;
            }
        }
    }
    return d;
}

// Our KB/s are 1024 bytes and 1x CD is 150 of them; libburn counts 1000 bytes and 1x CD as 176.4.
int toKBs(int libburnKbps, bool cd) { return cd ? int(double(libburnKbps) * 150.0 / 176.4 + 0.5) : libburnKbps; }
// Only CD speeds are converted; other speeds pass unchanged. E.g. toKBs(1764, true) = 1764 * 150 /
// 176.4 + 0.5 = 1500.5, which gives 1500, and fromKBs(1500, true) = 1500 * 176.4 / 150 + 0.5 =
// 1764.5, which gives 1764.
int fromKBs(int kbs, bool cd) { return cd ? int(double(kbs) * 176.4 / 150.0 + 0.5) : kbs; }

// The medium code of the disc in the drive. libburn's pseudo-drives on files and block devices
// have no MMC profile; they are written in place like a DVD+RW.
int currentCode(burn_drive *d)
{
    // A failed profile query gives mtcNone. Only a drive whose role is not 1 and whose disc is not
    // empty is then reported as DVD+RW; an empty pseudo-drive stays mtcNone.
    int pno = 0;
    char name[80];
    const int code = burn_disc_get_profile(d, &pno, name) == 1 ? mediumCodeForProfile(pno) : mtcNone;
    if (code == mtcNone && burn_drive_get_drive_role(d) != 1 && burn_disc_get_status(d) != BURN_DISC_EMPTY)
        return mtcDVD_PLUS_RW;
    return code;
}

// Data source adapter for libburn: pulls the stream sector by sector.
struct SourceData {
    // Shared by libburn's read callback and writeDataSession. The callback can only return -1, so
    // the reason is kept in status and read by writeDisc after the drive goes idle.
    DataSource *source;
    qint64 size;
    qint64 done = 0;
    Status status;
};

// Never asks for more than the bytes still due (size - done). E.g. size 5000, done 4096 and a
// request of 2048 ask for 904; getting all 904 reaches 5000 and returns 904, while getting 500
// leaves done at 4596 < 5000 and fails as a truncated stream.
int sourceRead(burn_source *s, unsigned char *buffer, int size)
{
    auto *d = static_cast<SourceData *>(s->data);
    qint64 filled = 0;
    if (!readUpTo(*d->source, reinterpret_cast<char *>(buffer), std::min<qint64>(size, d->size - d->done), filled, d->status))
        return -1;
    d->done += filled;
    if (filled < size && d->done < d->size) {
        d->status.set(Err::SourceUnreadable,
                      QStringLiteral("The image data ended after %1 of %2 bytes").arg(d->done).arg(d->size));
        return -1;
    }
    return int(filled);
}

// get_size reports the planned size, set_size accepts any size without acting on it, and free_data
// does nothing because SourceData lives in the writer's stack frame.
off_t sourceSize(burn_source *s) { return off_t(static_cast<SourceData *>(s->data)->size); }
int sourceSetSize(burn_source *, off_t) { return 1; }
void sourceFree(burn_source *) {}

// A libburn source reading from `data`.
burn_source sourceFor(SourceData *data)
{
    // Zero-initialised so every callback not set here is null; `data` is borrowed and must outlive
    // the source.
    burn_source src{};
    src.refcount = 1;
    src.read_xt = sourceRead;
    src.get_size = sourceSize;
    src.set_size = sourceSetSize;
    src.free_data = sourceFree;
    src.data = data;
    src.version = 1;
    return src;
}

// Write options of a session: open for a later session (multi) or closed, and the switches of params.
burn_write_opts *writeOptions(burn_drive *d, const WriteParams &params, bool multi)
{
    // The caller owns the returned options and must free them with burn_write_opts_free.
    burn_write_opts *o = burn_write_opts_new(d);
    burn_write_opts_set_multi(o, multi ? 1 : 0);
    burn_write_opts_set_simulate(o, params.simulate ? 1 : 0);
    burn_write_opts_set_underrun_proof(o, params.underrunProtection ? 1 : 0);
    burn_write_opts_set_perform_opc(o, params.performOPC ? 1 : 0);
    return o;
}

// Polls the drive every 100 ms until it reports idle. The return value is always true; a
// cancellation comes back through `cancelled`.
bool waitIdle(burn_drive *d, JobObserver &observer, bool cancellable, bool &cancelled, bool reportFinalize)
{
    burn_progress p;
    bool finalizing = false;
    cancelled = false;
    for (;;) {
        const burn_drive_status s = burn_drive_get_status(d, &p);
        if (s == BURN_DRIVE_IDLE)
            break;
        // finalizing() is called once, at the first closing or lead-out state.
        if (reportFinalize && !finalizing
            && (s == BURN_DRIVE_CLOSING_TRACK || s == BURN_DRIVE_CLOSING_SESSION || s == BURN_DRIVE_WRITING_LEADOUT)) {
            finalizing = true;
            observer.finalizing();
        }
        if (p.sectors > 0) {
            // Buffer fill in percent, e.g. a capacity of 4 MiB with 1 MiB available gives 75; a
            // zero capacity gives 0 instead of dividing by zero.
            const float buffer = p.buffer_capacity > 0
                                     ? 100.0f * float(p.buffer_capacity - p.buffer_available) / float(p.buffer_capacity)
                                     : 0.0f;
            observer.progress(qint64(p.sector) * 2048, qint64(p.sectors) * 2048, buffer);
        }
        // The cancel is sent once; the loop still waits until the drive is idle, so libburn has
        // stopped before the caller frees the disc tree.
        if (cancellable && !cancelled && observer.cancelled()) {
            cancelled = true;
            burn_drive_cancel(d);
        }
        QThread::msleep(100);
    }
    // When the drive never showed a closing state, finalizing() is still called here, so with
    // reportFinalize the observer gets it exactly once.
    if (reportFinalize && !finalizing)
        observer.finalizing();
    return true;
}

// Writes `disc` with the options `o` and waits until the drive is idle again. typeChosen: the write
// type set in `o` is kept (libburn only checks it). False with the reason
// when the disc cannot take `what`, when the user cancelled, when the stream failed (the Status
// sourceStatus gives after the write, reported as Err::ReadFailed) or when the drive wrote badly.
bool writeDisc(burn_drive *d, burn_write_opts *o, burn_disc *disc, QChar letter, const QString &what, qint64 total,
               JobObserver &observer, const std::function<Status()> &sourceStatus, Status &st, bool typeChosen = false)
{
    // Zero-filled so the reason text is terminated even when libburn writes none.
    char reasons[BURN_REASONS_LEN] = {};
    // libburn chooses the write type, or checks the one chosen (bit 0).
    if (burn_write_opts_auto_write_type(o, disc, reasons, typeChosen ? 1 : 0) == BURN_WRITE_NONE)
        return st.set(Err::MediumNotWritable, QStringLiteral("The disc in drive %1 cannot take %2: %3")
                                                  .arg(driveName(letter), what, QString::fromLocal8Bit(reasons)));
    // Reports zero done first, so the observer knows the total before the drive starts.
    observer.progress(0, total, 0);
    // burn_disc_write returns while the drive works; waitIdle waits for the end.
    burn_disc_write(o, disc);
    bool cancelled = false;
    waitIdle(d, observer, true, cancelled, true);
    // The checks that follow are ordered: a cancel wins over a source failure, and a source
    // failure wins over the drive's own result.
    const Status source = sourceStatus();
    if (cancelled)
        return st.set(Err::Aborted, QStringLiteral("The burn was aborted"));
    if (!source.ok())
        return st.setAs(Err::ReadFailed, source);
    if (burn_drive_wrote_well(d) != 1)
        return st.set(Err::WriteFailed, QStringLiteral("Writing to drive %1 failed").arg(driveName(letter)));
    return true;
}

// Only addresses starting with '/' are device nodes; any other address succeeds without an ioctl.
// The node is opened non-blocking so no medium is needed, and errno is saved before close() can
// change it.
int trayIoctl(const QString &node, unsigned long request, long arg, Status &st)
{
    if (!node.startsWith(QLatin1Char('/')))
        return st.set(0, {});   // pseudo-drives have no tray
    const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return st.set(Err::DeviceCommandFailed,
                      QStringLiteral("Cannot open %1: %2").arg(node, QString::fromLocal8Bit(strerror(errno))));
    const int r = ::ioctl(fd, request, arg);
    const int e = errno;
    ::close(fd);
    if (r < 0)
        return st.set(Err::DeviceCommandFailed,
                      QStringLiteral("The drive %1 refused the command: %2").arg(node, QString::fromLocal8Bit(strerror(e))));
    return st.set(0, {});
}

}   // namespace

// std::call_once runs burn_initialize a single time per process, even when threads race; later
// calls return the stored result, so a failed start is never retried. libburn's messages are set
// not to be printed.
bool initLibburn(Status &st)
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = burn_initialize() == 1;
        if (ok) {
            burn_msgs_set_severities(const_cast<char *>("NEVER"), const_cast<char *>("NEVER"), const_cast<char *>("tessamond: "));
            burn_set_verbosity(0);
        }
    });
    return ok ? st.set(0, {}) : st.set(Err::ActivationFailed, QStringLiteral("The drive access library could not be started"));
}

// Starting the backend only starts the library.
bool LibburnBackend::start(Status &st) { return initLibburn(st); }

// The drive list is cleared first, so it is empty on every failure.
bool LibburnBackend::scan(TASPIType method, QVector<std::shared_ptr<Drive>> &drives, Status &st)
{
    drives.clear();
    if (!initLibburn(st))
        return false;
    struct Found {
        QString address;
        burn_drive_info info;
    };
    QVector<Found> found;
    if (method == atWinASPI) {
        // The kernel's optical block devices, opened one by one.
        QStringList nodes =
            QDir(QStringLiteral("/sys/block")).entryList({QStringLiteral("sr*")}, QDir::AllEntries | QDir::System);
        for (const auto &n : nodes) {
            Status ignore;
            // Drives that cannot be grabbed (in use, no access rights) are skipped without a
            // message.
            Grab g(QStringLiteral("/dev/") + n, ignore);
            if (g.ok())
                found << Found{QStringLiteral("/dev/") + n, *g.info()};
        }
    } else {
        std::lock_guard<std::mutex> g(libMutex());
        burn_drive_info *infos = nullptr;
        unsigned int count = 0;
        int r = 0;
        // The scan runs in libburn's own thread and usually ends within a few milliseconds; every
        // program waits for it at start-up, so it is asked again each millisecond.
        while ((r = burn_drive_scan(&infos, &count)) == 0)
            QThread::msleep(1);
        if (r < 0)
            return st.set(Err::ScanFailed, QStringLiteral("The drive scan failed"));
        for (unsigned int i = 0; i < count; ++i) {
            char adr[BURN_DRIVE_ADR_LEN];
            if (burn_drive_d_get_adr(infos[i].drive, adr) > 0)
                found << Found{QString::fromLocal8Bit(adr), infos[i]};
        }
        // The copied records keep their texts and flags; the drive handles are not used later.
        for (auto &f : found)
            f.info.drive = nullptr;
        if (infos)
            burn_drive_info_free(infos);
    }
    // Letters D, E, ... in the order of the device nodes (sr2 before sr10).
    auto number = [](const QString &a) {
        // The number at the end of an address, or 0 when there is none.
        const auto m = QRegularExpression(QStringLiteral("(\\d+)$")).match(a);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    // Numbers first, then text, e.g. /dev/sr2 (2) before /dev/sr10 (10), where plain text order
    // would put sr10 first.
    std::sort(found.begin(), found.end(), [&](const Found &a, const Found &b) {
        return number(a.address) != number(b.address) ? number(a.address) < number(b.address) : a.address < b.address;
    });
    QChar letter = QLatin1Char('D');
    for (const auto &f : found) {
        // Letters run from D to Z, so at most 23 drives are listed.
        if (drives.size() >= 23)
            break;
        drives << std::make_shared<LibburnDrive>(letter, f.address, infoFrom(f.info, letter, f.address));
        letter = QChar(letter.unicode() + 1);
    }
    return st.set(0, {});
}

// The letter and address given here override those in the scanned record.
LibburnDrive::LibburnDrive(QChar letter, const QString &address, const TDeviceInfo &scanned) : address_(address), info_(scanned)
{
    info_.DriveLetter = letter;
    info_.DeviceNode = address;
}

// Re-reads the identification but keeps the letter; the top speeds are converted as CD speeds only
// when the current medium is a CD.
bool LibburnDrive::refresh(Status &st)
{
    Grab g(address_, st);
    if (!g.ok())
        return false;
    const QChar letter = info_.DriveLetter;
    info_ = infoFrom(*g.info(), letter, address_);
    const bool cd = isCdMedium(currentCode(g.drive()));
    info_.MaxWriteSpeed = toKBs(burn_drive_get_write_speed(g.drive()), cd);
    info_.MaxReadSpeed = toKBs(burn_drive_get_read_speed(g.drive()), cd);
    return st.set(0, {});
}

// With no disc or an unready one, only the type text is set and every size stays zero.
bool LibburnDrive::mediumInfo(TMediumInfo &info, Status &st)
{
    info = TMediumInfo{};
    Grab g(address_, st);
    if (!g.ok())
        return false;
    burn_drive *d = g.drive();
    const burn_disc_status status = burn_disc_get_status(d);
    if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY) {
        info.MediumType = mediumTypeText(mtcNone);
        return st.set(0, {});
    }
    int pno = 0;
    char name[80] = {};
    burn_disc_get_profile(d, &pno, name);
    info.MediumTypeCode = currentCode(d);
    if (pno == 0x14 && status == BURN_DISC_BLANK)
        info.MediumTypeCode = mtcDVD_RW;   // a blank sequential DVD-RW has no qualifier
    info.MediumType = mediumTypeText(info.MediumTypeCode);
    switch (status) {
    case BURN_DISC_BLANK: info.MediumStatus = mtEmptyDisk; break;
    case BURN_DISC_APPENDABLE: info.MediumStatus = mtIncompleteDisk; break;
    case BURN_DISC_FULL: info.MediumStatus = mtCompleteDisk; break;
    default: info.MediumStatus = mtOtherDisk; break;
    }
    // Tracks are counted across all sessions; control bit 4 clear counts as an audio track, and
    // the second argument marks tracks of the first session.
    qint64 used = 0;
    TrackMix mix;
    int sessions = 0;
    if (burn_disc *disc = burn_drive_get_disc(d)) {
        burn_session **ss = burn_disc_get_sessions(disc, &sessions);
        for (int s = 0; s < sessions; ++s) {
            int nt = 0;
            burn_track **ts = burn_session_get_tracks(ss[s], &nt);
            for (int t = 0; t < nt; ++t) {
                burn_toc_entry e;
                burn_track_get_entry(ts[t], &e);
                mix.add(!(e.control & 4), s == 0);
                used += burn_track_get_sectors(ts[t]);
            }
        }
        burn_disc_free(disc);
    }
    info.ExtendedMediumType = extendedMediumType(mix, sessions);
    qint64 freeBytes = 0;
    // libburn is asked for free space only on blank or appendable discs and on overwritable ones;
    // a closed write-once disc has 0 free.
    if (status == BURN_DISC_BLANK || status == BURN_DISC_APPENDABLE || isOverwritableMedium(info.MediumTypeCode)) {
        burn_write_opts *o = burn_write_opts_new(d);
        freeBytes = qint64(burn_disc_available_space(d, o));
        burn_write_opts_free(o);
    }
    info.MediumUsedSize = used * kDataSectorSize;
    info.MediumFreeSize = freeBytes;
    // Used size is sectors times 2048, e.g. 100000 sectors give 204,800,000 bytes; write-once
    // media add the free bytes, overwritable ones take the larger of free and used.
    info.MediumSize = isOverwritableMedium(info.MediumTypeCode) ? std::max(freeBytes, info.MediumUsedSize)
                                                                : info.MediumUsedSize + freeBytes;
    if (sessions > 0) {
        info.FirstSession = 1;
        info.LastSession = sessions;
    }
    if (mix.tracks > 0) {
        info.FirstTrack = 1;
        info.LastTrack = mix.tracks;
    }
    return st.set(0, {});
}

namespace {
// One table-of-contents track; session and number both count from 1, and numbers continue across
// sessions.
struct TocTrack {
    int session;
    int number;
    burn_toc_entry entry;
    int sectors;
};

// E.g. sessions of 3 and 2 tracks give tracks 1 to 3 in session 1 and 4 to 5 in session 2. Without
// a disc record the list is empty.
QVector<TocTrack> readToc(burn_drive *d)
{
    QVector<TocTrack> out;
    burn_disc *disc = burn_drive_get_disc(d);
    if (!disc)
        return out;
    int sessions = 0;
    burn_session **ss = burn_disc_get_sessions(disc, &sessions);
    int number = 0;
    for (int s = 0; s < sessions; ++s) {
        int nt = 0;
        burn_track **ts = burn_session_get_tracks(ss[s], &nt);
        for (int t = 0; t < nt; ++t) {
            TocTrack tt{s + 1, ++number, {}, burn_track_get_sectors(ts[t])};
            burn_track_get_entry(ts[t], &tt.entry);
            out << tt;
        }
    }
    burn_disc_free(disc);
    return out;
}

// Uses the LBA when extension bit 0 marks it valid, else the MSF address less 150 frames: 00:02:00
// gives (0 * 60 + 2) * 75 + 0 - 150 = 0, and 01:00:00 gives 4500 - 150 = 4350.
int startOf(const burn_toc_entry &e)
{
    if (e.extensions_valid & 1)
        return e.start_lba;
    return (e.pmin * 60 + e.psec) * 75 + e.pframe - 150;
}

// Reads on a drive that is already grabbed and grabs nothing itself, so the grab must outlive the
// reader.
class GrabbedReader : public SectorReader {
public:
    explicit GrabbedReader(burn_drive *d) : d_(d) {}
    bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) override
    {
        off_t got = 0;
        const off_t bytes = off_t(count) * sectorSize;
        // Raw-sized sectors are read as audio from the LBA, all others as data from a byte offset
        // of lba * 2048.
        const int r = sectorSize == kRawSectorSize ? burn_read_audio(d_, int(lba), buf, bytes, &got, 2 | 8)
                                                   : burn_read_data(d_, off_t(lba) * kDataSectorSize, buf, bytes, &got, 2 | 8);
        // A short read is a failure too, so the caller's buffer is either filled completely or
        // reported as failed.
        if (r != 1 || got != bytes)
            return st.set(Err::ReadFailed, QStringLiteral("Cannot read sectors %1 to %2").arg(lba).arg(lba + count - 1));
        return st.set(0);
    }

private:
    burn_drive *d_;
};

// What a new session's placement depends on (Drive::mediumMark): the disc's state, where the next
// session starts, every track of the table of contents and, on a disc written in place, the
// volume descriptors that name its trees.
QByteArray markOf(burn_drive *d)
{
    // writeDataSession compares this string with params.placedOn, so any change of status, next
    // writable address, track layout or descriptors makes the two differ. Its form is "status N
    // next M;session:start:sectors..." with a SHA-1 in hex at the end.
    const burn_disc_status status = burn_disc_get_status(d);
    QByteArray mark = "status " + QByteArray::number(int(status));
    if (status == BURN_DISC_APPENDABLE) {
        burn_write_opts *o = burn_write_opts_new(d);
        int start = 0, nwa = 0;
        if (burn_disc_track_lba_nwa(d, o, 0, &start, &nwa) > 0)
            mark += " next " + QByteArray::number(nwa);
        burn_write_opts_free(o);
    }
    for (const TocTrack &t : readToc(d))
        mark += ';' + QByteArray::number(t.session) + ':' + QByteArray::number(startOf(t.entry)) + ':'
                + QByteArray::number(t.sectors);
    // A disc written in place may still call itself blank.
    if (isOverwritableMedium(currentCode(d))) {
        // Sectors 16 and 17; when they cannot be read, the hash is left out without an error.
        QByteArray descriptors(2 * kDataSectorSize, 0);
        Status ignore;
        if (GrabbedReader(d).readSectors(16, 2, descriptors.data(), kDataSectorSize, ignore))
            mark += ';' + QCryptographicHash::hash(descriptors, QCryptographicHash::Sha1).toHex();
    }
    return mark;
}
}   // namespace

// Finds the session in the table of contents: its first track gives the start address, and its
// size is the sum of its tracks' sectors.
bool LibburnDrive::sessionInfo(int session, TSessionInfo &info, Status &st)
{
    info = TSessionInfo{};
    Grab g(address_, st);
    if (!g.ok())
        return false;
    bool any = false;
    for (const auto &t : readToc(g.drive())) {
        if (t.session != session)
            continue;
        if (!any) {
            info.FirstTrack = t.number;
            info.StartAddress = startOf(t.entry);
            any = true;
        }
        info.LastTrack = t.number;
        info.SessionSize += t.sectors;
    }
    if (!any)
        return st.set(Err::NoSuchSession,
                      QStringLiteral("The disc in drive %1 has no session %2").arg(driveName(info_.DriveLetter)).arg(session));
    return st.set(0, {});
}

// `track` counts from 1 over the whole disc, as readToc numbers it.
bool LibburnDrive::trackInfo(int track, TTrackInfo &info, Status &st)
{
    info = TTrackInfo{};
    Grab g(address_, st);
    if (!g.ok())
        return false;
    const auto toc = readToc(g.drive());
    if (track < 1 || track > toc.size())
        return st.set(Err::NoSuchTrack,
                      QStringLiteral("The disc in drive %1 has no track %2").arg(driveName(info_.DriveLetter)).arg(track));
    const TocTrack &t = toc[track - 1];
    info.Size = t.sectors;
    info.StartAddress = startOf(t.entry);
    info.Session = t.session;
    const bool audio = !(t.entry.control & 4);
    const int code = currentCode(g.drive());
    // Audio tracks are tfAudio; data tracks are tfMode1 on a CD and tfDVD on other media.
    info.Format = audio ? tfAudio : (isCdMedium(code) ? tfMode1 : tfDVD);
    // File systems are looked for only on non-empty data tracks, through the drive already
    // grabbed.
    if (!audio && t.sectors > 0) {
        GrabbedReader reader(g.drive());
        info.FileSystem = detectFileSystems(reader, info.StartAddress, t.sectors);
    }
    return st.set(0, {});
}

// Overwritable discs and discs not open for appending report address 0 with success; only an
// appendable write-once disc asks the drive.
bool LibburnDrive::nextWritableAddress(qint64 &lba, Status &st)
{
    lba = 0;
    Grab g(address_, st);
    if (!g.ok())
        return false;
    burn_drive *d = g.drive();
    if (isOverwritableMedium(currentCode(d)) || burn_disc_get_status(d) != BURN_DISC_APPENDABLE)
        return st.set(0, {});
    burn_write_opts *o = burn_write_opts_new(d);
    int start = 0, nwa = 0;
    const int r = burn_disc_track_lba_nwa(d, o, 0, &start, &nwa);
    burn_write_opts_free(o);
    if (r <= 0)
        return st.set(Err::MediumQueryFailed,
                      QStringLiteral("The drive %1 gives no next writable address").arg(driveName(info_.DriveLetter)));
    lba = nwa;
    return st.set(0, {});
}

// Clears the mark first, so it is empty when the grab fails.
bool LibburnDrive::mediumMark(QByteArray &mark, Status &st)
{
    mark.clear();
    Grab g(address_, st);
    if (!g.ok())
        return false;
    mark = markOf(g.drive());
    return st.set(0, {});
}

// A failed grab gives an empty list and its reason is dropped. Speeds are converted, without
// repeats, by the current medium class; with no list, the current top write speed is used, and the
// result runs fastest first.
QVector<int> LibburnDrive::writeSpeeds()
{
    QVector<int> out;
    Status st;
    Grab g(address_, st);
    if (!g.ok())
        return out;
    const bool cd = isCdMedium(currentCode(g.drive()));
    burn_speed_descriptor *list = nullptr;
    if (burn_drive_get_speedlist(g.drive(), &list) == 1) {
        for (auto *s = list; s; s = s->next)
            if (s->write_speed > 0 && !out.contains(toKBs(s->write_speed, cd)))
                out << toKBs(s->write_speed, cd);
        burn_drive_free_speedlist(&list);
    }
    if (out.isEmpty() && burn_drive_get_write_speed(g.drive()) > 0)
        out << toKBs(burn_drive_get_write_speed(g.drive()), cd);
    std::sort(out.begin(), out.end(), std::greater<int>());
    return out;
}

// At most one speed: the current top read speed, or none when the drive gives none.
QVector<int> LibburnDrive::readSpeeds()
{
    Status st;
    Grab g(address_, st);
    if (!g.ok())
        return {};
    const int r = burn_drive_get_read_speed(g.drive());
    return r > 0 ? QVector<int>{toKBs(r, isCdMedium(currentCode(g.drive())))} : QVector<int>{};
}

// Refuses an empty drive, a medium that changed since placedOn was taken, and a closed write-once
// disc, in that order; then formats where needed and writes one Mode 1 track in one session.
bool LibburnDrive::writeDataSession(DataSource &source, const WriteParams &params, JobObserver &observer, Status &st)
{
    Grab g(address_, st);
    if (!g.ok())
        return false;
    burn_drive *d = g.drive();
    const int code = currentCode(d);
    const burn_disc_status status = burn_disc_get_status(d);
    if (status == BURN_DISC_EMPTY)
        return st.set(Err::NoMedium, QStringLiteral("There is no disc in drive %1").arg(driveName(info_.DriveLetter)));
    if (!params.placedOn.isEmpty() && markOf(d) != params.placedOn)
        return refuseChangedMedium(driveName(info_.DriveLetter), st);
    if (status == BURN_DISC_FULL && !isOverwritableMedium(code))
        return st.set(Err::MediumNotWritable, QStringLiteral("The disc in drive %1 is closed; no further session can be written")
                                                  .arg(driveName(info_.DriveLetter)));

    if (code == mtcDVD_PLUS_RW || code == mtcBluray_RE || code == mtcDVD_RWDL_Plus) {
        // A new rewritable disc is formatted before its first write.
        int formatStatus = 0, formats = 0;
        off_t size = 0;
        unsigned dummy = 0;
        // Formatting is waited for without cancellation, since a half-formatted disc would be
        // left.
        if (burn_disc_get_formats(d, &formatStatus, &size, &dummy, &formats) == 1 && formatStatus == BURN_FORMAT_IS_UNFORMATTED) {
            burn_disc_format(d, 0, 0);
            bool cancelled = false;
            waitIdle(d, observer, false, cancelled, false);
            if (burn_drive_wrote_well(d) != 1)
                return st.set(Err::WriteFailed,
                              QStringLiteral("Formatting the disc in drive %1 failed").arg(driveName(info_.DriveLetter)));
        }
    }
    SourceData data{&source, source.sizeBytes(), 0, {}};
    burn_source app = sourceFor(&data);
    // Chunks of 64 KiB, clamped to 2..4096: 16 MiB gives 256, 64 KiB gives 1, which becomes 2, and
    // 0 also gives 2.
    const int chunks = int(std::clamp<qint64>(params.bufferBytes / (64 * 1024), 2, 4096));
    // When no FIFO comes back, the track reads straight from `app` instead.
    burn_source *fifo = burn_fifo_source_new(&app, 64 * 1024, chunks, 0);

    // The session stays open for a later one unless params.finalize asks to close it.
    burn_write_opts *o = writeOptions(d, params, !params.finalize);
    // A start address is used only on overwritable media, e.g. startLba 32 starts at byte 65536.
    if (params.startLba > 0 && isOverwritableMedium(code))
        burn_write_opts_set_start_byte(o, off_t(params.startLba) * kDataSectorSize);
    // With no speed asked, 0 is passed to libburn; a CD speed is converted to libburn's units.
    burn_drive_set_speed(d, 0, params.speedKBs > 0 ? fromKBs(params.speedKBs, isCdMedium(code)) : 0);

    burn_disc *disc = burn_disc_create();
    burn_session *session = burn_session_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    burn_track *track = burn_track_create();
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(track, fifo ? fifo : &app);
    burn_session_add_track(session, track, BURN_POS_END);

    // typeChosen is false here, so libburn picks the write type itself.
    const bool ok = writeDisc(
        d, o, disc, info_.DriveLetter, QStringLiteral("this session"), data.size, observer, [&data] { return data.status; }, st);
    // After a good write the observer is shown the full size as done.
    if (ok)
        observer.progress(data.size, data.size, 0);
    // The tree and options are freed only after writeDisc has waited for the drive to go idle.
    burn_track_free(track);
    burn_session_free(session);
    burn_disc_free(disc);
    burn_write_opts_free(o);
    if (fifo)
        burn_source_free(fifo);
    return ok ? st.set(0, {}) : false;
}

namespace {

// The calls of an audio session on a grabbed drive.
class LibburnSessionCalls : public CdSessionCalls {
public:
    // Builds its own options, disc and session; the speed is always converted as a CD speed.
    LibburnSessionCalls(burn_drive *d, const WriteParams &params, QChar letter, JobObserver &observer)
        : d_(d), letter_(letter), observer_(observer)
    {
        o_ = writeOptions(d, params, false);
        burn_drive_set_speed(d, 0, params.speedKBs > 0 ? fromKBs(params.speedKBs, true) : 0);
        disc_ = burn_disc_create();
        session_ = burn_session_create();
        burn_disc_add_session(disc_, session_, BURN_POS_END);
    }
    // Frees the tracks before their session and the session before the disc.
    ~LibburnSessionCalls() override
    {
        for (burn_track *t : tracks_)
            burn_track_free(t);
        burn_session_free(session_);
        burn_disc_free(disc_);
        burn_write_opts_free(o_);
    }
    bool setWriteType(int writeType, int blockType) override
    {
        return burn_write_opts_set_write_type(o_, burn_write_types(writeType), blockType) == 1;
    }
    // Copies exactly 13 bytes, so `digits` must hold at least 13.
    void setMediaCatalog(const QByteArray &digits) override
    {
        unsigned char mcn[13];
        std::memcpy(mcn, digits.constData(), sizeof mcn);
        burn_write_opts_set_mediacatalog(o_, mcn);
        burn_write_opts_set_has_mediacatalog(o_, 1);
    }
    // The packs are kept in a member so the buffer passed to libburn stays valid; the pack count
    // is size / 18, e.g. 36 bytes give 2 packs, and bytes left over are not passed.
    bool setLeadinText(const QByteArray &packs) override
    {
        packs_ = packs;
        return burn_write_opts_set_leadin_text(o_, reinterpret_cast<unsigned char *>(packs_.data()), int(packs_.size() / 18), 0)
               == 1;
    }
    // Tracks get indices from 0 in the order they are added; trackSources_ keeps each source so
    // write() can collect its status.
    void addAudioTrack(CdTrackSource &source) override
    {
        burn_source &src = sources_.emplace_back();
        src.refcount = 1;
        src.read_xt = [](burn_source *s, unsigned char *buffer, int size) {
            return static_cast<CdTrackSource *>(s->data)->read(buffer, size);
        };
        src.get_size = [](burn_source *s) { return off_t(static_cast<CdTrackSource *>(s->data)->size()); };
        src.set_size = sourceSetSize;
        src.free_data = sourceFree;
        src.data = &source;
        src.version = 1;
        trackSources_.push_back(&source);
        burn_track *t = burn_track_create();
        burn_track_define_data(t, 0, 0, 1, BURN_AUDIO);
        burn_track_set_source(t, &src);
        burn_session_add_track(session_, t, BURN_POS_END);
        tracks_.push_back(t);
    }
    // `track` is that index from 0; at() throws for an index never added.
    bool setPregapSize(int track, int sectors) override
    {
        return burn_track_set_pregap_size(tracks_.at(size_t(track)), sectors, 0) > 0;
    }
    // At most 12 characters are copied, and the buffer stays zero-terminated.
    bool setIsrc(int track, const QByteArray &isrc) override
    {
        char text[13] = {};
        std::memcpy(text, isrc.constData(), std::min<size_t>(12, size_t(isrc.size())));
        return burn_track_set_isrc_string(tracks_.at(size_t(track)), text, 0) > 0;
    }
    // typeChosen is true, so the write type set through setWriteType is only checked. When several
    // track sources failed, the status of the last one is reported.
    bool write(qint64 totalBytes, Status &st) override
    {
        return writeDisc(
            d_, o_, disc_, letter_, QStringLiteral("this audio CD"), totalBytes, observer_,
            [this] {
                Status failed;
                for (const CdTrackSource *t : trackSources_)
                    if (!t->status().ok())
                        failed = t->status();
                return failed;
            },
            st, true);
    }

private:
    burn_drive *d_;
    QChar letter_;
    JobObserver &observer_;
    burn_write_opts *o_ = nullptr;
    burn_disc *disc_ = nullptr;
    burn_session *session_ = nullptr;
    std::vector<burn_track *> tracks_;
    std::deque<burn_source> sources_;   // libburn keeps pointers to them
    std::vector<const CdTrackSource *> trackSources_;
    QByteArray packs_;
};

}   // namespace

// Only a blank disc takes an audio CD. writeCdAudioSession drives the calls object, which frees
// its libburn tree when it goes out of scope.
bool LibburnDrive::writeAudioSession(DataSource &source, const AudioSessionPlan &plan, const WriteParams &params,
                                     JobObserver &observer, Status &st)
{
    Grab g(address_, st);
    if (!g.ok())
        return false;
    burn_drive *d = g.drive();
    if (burn_disc_get_status(d) != BURN_DISC_BLANK)
        return st.set(Err::MediumNotWritable,
                      QStringLiteral("An audio CD needs a blank disc in drive %1").arg(driveName(info_.DriveLetter)));
    LibburnSessionCalls calls(d, params, info_.DriveLetter, observer);
    return writeCdAudioSession(calls, source, plan, params, driveName(info_.DriveLetter), st) ? st.set(0, {}) : false;
}

bool LibburnDrive::writeSectors(qint64 lba, const char *data, int count, Status &st)
{
    Grab g(address_, st);
    if (!g.ok())
        return false;
    // The data is copied into a writable buffer of count * 2048 bytes and written at byte lba *
    // 2048.
    QByteArray copy(data, qint64(count) * kDataSectorSize);
    if (burn_random_access_write(g.drive(), off_t(lba) * kDataSectorSize, copy.data(), copy.size(), 1) != 1)
        return st.set(Err::WriteFailed, QStringLiteral("The drive %1 could not overwrite sectors %2 to %3")
                                            .arg(driveName(info_.DriveLetter))
                                            .arg(lba)
                                            .arg(lba + count - 1));
    return st.set(0, {});
}

// Unless a fast erase takes the shortcut below, the erase is waited for without cancellation.
bool LibburnDrive::erase(bool fast, JobObserver &observer, Status &st)
{
    Grab g(address_, st);
    if (!g.ok())
        return false;
    burn_drive *d = g.drive();
    int pno = 0;
    char name[80];
    burn_disc_get_profile(d, &pno, name);
    const int code = currentCode(d);
    if (!isErasableMedium(code))
        return st.set(Err::NotErasable, QStringLiteral("The disc in drive %1 is not erasable").arg(driveName(info_.DriveLetter)));
    int formatStatus = 0, formats = 0;
    off_t size = 0;
    unsigned dummy = 0;
    burn_disc_get_formats(d, &formatStatus, &size, &dummy, &formats);
    // A disc counts as formatted for four profile numbers, or when the drive's role is not 1.
    const bool formatted = pno == 0x1A || pno == 0x2A || pno == 0x43 || pno == 0x13 || burn_drive_get_drive_role(d) != 1;
    // On a fast erase of such a disc, only its first 64 KiB (32 sectors) are zeroed; the progress
    // is then reported as complete at once.
    if (formatted && formatStatus != BURN_FORMAT_IS_UNFORMATTED && fast) {
        // Overwritable media have nothing to blank: clearing the volume descriptors makes them empty.
        QByteArray zeros(64 * 1024, 0);
        if (burn_random_access_write(d, 0, zeros.data(), zeros.size(), 1) != 1)
            return st.set(Err::EraseFailed,
                          QStringLiteral("Erasing the disc in drive %1 failed").arg(driveName(info_.DriveLetter)));
        observer.progress(1, 1, 0);
        return st.set(0, {});
    }
    // Formatted or unformatted discs are formatted again, with its last flag 0 for fast and 1
    // otherwise; all others are blanked.
    if (formatted || formatStatus == BURN_FORMAT_IS_UNFORMATTED)
        burn_disc_format(d, 0, fast ? 0 : 1);
    else
        burn_disc_erase(d, fast ? 1 : 0);
    bool cancelled = false;
    waitIdle(d, observer, false, cancelled, false);
    if (burn_drive_wrote_well(d) != 1)
        return st.set(Err::EraseFailed, QStringLiteral("Erasing the disc in drive %1 failed").arg(driveName(info_.DriveLetter)));
    return st.set(0, {});
}

// Only an appendable disc has a session to close; the options have multi off, so the disc is
// closed.
bool LibburnDrive::closeSession(Status &st)
{
    Grab g(address_, st);
    if (!g.ok())
        return false;
    burn_drive *d = g.drive();
    if (burn_disc_get_status(d) != BURN_DISC_APPENDABLE)
        return st.set(Err::CloseFailed,
                      QStringLiteral("The disc in drive %1 has no open session").arg(driveName(info_.DriveLetter)));
    burn_write_opts *o = burn_write_opts_new(d);
    burn_write_opts_set_multi(o, 0);
    const int r = burn_disc_close_damaged(o, 1);
    burn_write_opts_free(o);
    if (r != 1)
        return st.set(Err::CloseFailed,
                      QStringLiteral("The drive %1 could not close the disc").arg(driveName(info_.DriveLetter)));
    return st.set(0, {});
}

// The door is unlocked first, ignoring the result, so a locked door does not stop the eject.
bool LibburnDrive::eject(Status &st)
{
    Status ignore;
    trayIoctl(address_, CDROM_LOCKDOOR, 0, ignore);
    return trayIoctl(address_, CDROMEJECT, 0, st);
}

bool LibburnDrive::load(Status &st) { return trayIoctl(address_, CDROMCLOSETRAY, 0, st); }
bool LibburnDrive::lock(bool on, Status &st) { return trayIoctl(address_, CDROM_LOCKDOOR, on ? 1 : 0, st); }

// Always NotAvailable; this drive gives CD-Text through cdTextPacks.
bool LibburnDrive::cdText(QVector<TCDTextTags> &texts, Status &st)
{
    texts.clear();
    return st.set(Err::NotAvailable, QStringLiteral("CD-Text comes from this drive as raw packs"));
}

// Each pack is 18 bytes; the buffer libburn returns is freed with free(), also when it is null.
bool LibburnDrive::cdTextPacks(QByteArray &packs, Status &st)
{
    packs.clear();
    Grab g(address_, st);
    if (!g.ok())
        return false;
    unsigned char *raw = nullptr;
    int count = 0;
    const int r = burn_disc_get_leadin_text(g.drive(), &raw, &count, 0);
    if (r < 0)
        return st.set(Err::ReadFailed,
                      QStringLiteral("The CD-Text of the disc in drive %1 cannot be read").arg(driveName(info_.DriveLetter)));
    if (raw && count > 0)
        packs = QByteArray(reinterpret_cast<const char *>(raw), count * 18);
    free(raw);
    return st.set(0, {});
}

// One entry per table-of-contents track: the ISRC stays empty and the pregap 0, and only the copy
// and pre-emphasis bits of the control field are kept.
bool LibburnDrive::cdCodes(CdCodes &codes, Status &st)
{
    codes = CdCodes{};
    Grab g(address_, st);
    if (!g.ok())
        return false;
    if (!isCdMedium(currentCode(g.drive())))
        return st.set(Err::NotAvailable, QStringLiteral("The disc in drive %1 is not a CD").arg(driveName(info_.DriveLetter)));
    for (const TocTrack &t : readToc(g.drive())) {
        codes.isrc << QString();
        codes.pregap << 0;
        codes.control << (t.entry.control & (kControlCopyPermitted | kControlPreEmphasis));
    }
    return st.set(0, {});
}

// Grabs the drive for each call, so a long read in many calls grabs it again each time.
bool LibburnDrive::readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st)
{
    Grab g(address_, st);
    if (!g.ok())
        return false;
    GrabbedReader reader(g.drive());
    return reader.readSectors(lba, count, buf, sectorSize, st);
}

}   // namespace tessamond::devices
