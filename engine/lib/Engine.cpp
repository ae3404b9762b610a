/*
 * Implements the engine behind the exported entry points. It keeps the scanned devices, with an
 * optional image writer in front, under a mutex, and builds either a data project or a list of
 * audio tracks. prepare() lays out the image against the medium in the burn device, and burn()
 * then writes it to a drive or to an image file. The same object reads discs into images, CD-Text
 * and file trees, and erases on a thread of its own. The running_ flag lets only one burn, erase
 * or image job run at a time, and the observers poll abort_ to cancel. The placedOn_ medium mark
 * ties a preparation to the medium that the burn finds.
 */
#include "engine/lib/Engine.h"

#include "core/SafeSave.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/devices/Backends.h"
#include "engine/image/Ecma119.h"
#include "engine/image/RecordedNames.h"
#include "engine/lib/DiscFiles.h"

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/DiscStream.h"
#include "engine/audio/TrackStream.h"
#include "engine/reading/DriveDiscReader.h"
#include "engine/reading/ImageCreator.h"
#include "engine/sessions/SessionVolume.h"
#include "engine/udf/UdfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tessamond {

namespace {

// Passes a device job's progress on as OnProcess and answers the abort flag.
class EventObserver : public devices::JobObserver {
public:
    // A cacheBytes of zero makes every progress event report an empty cache; any other value makes
    // it report the cache as full.
    EventObserver(IEngineEvents *events, std::atomic<bool> &abort, qint64 cacheBytes)
        : events_(events), abort_(abort), cache_(cacheBytes)
    {
    }
    void progress(qint64 done, qint64 total, float deviceBuffer) override
    {
        // A zero total reports 0 percent instead of dividing by zero. For example, 512 of 2048
        // bytes gives 25 percent.
        const float percent = total > 0 ? float(double(done) * 100.0 / double(total)) : 0.0f;
        events_->process(percent, deviceBuffer, cache_ > 0 ? 100.0f : 0.0f, double(done), double(total));
    }
    void finalizing() override { events_->finalize(); }
    // Device jobs poll this between steps, so Engine::abort and the destructor stop a running job
    // only at the job's next check.
    bool cancelled() override { return abort_.load(); }

private:
    IEngineEvents *events_;
    std::atomic<bool> &abort_;
    qint64 cache_;
};

// The prepared image as the devices' source: the stream's failures are a source's already
// (Err::SourceChanged, Err::SourceUnreadable, or Err::WriteFailed when the target refused a copy).
class StreamSource : public devices::DataSource {
public:
    // Every member forwards to the image stream, so the stream's own status codes reach the device
    // layer unchanged.
    explicit StreamSource(std::unique_ptr<image::ImageStream> s) : s_(std::move(s)) {}
    qint64 sizeBytes() const override { return s_->sizeBytes(); }
    bool read(char *buf, qint64 maxBytes, qint64 &got, Status &st) override { return s_->read(buf, maxBytes, got, st); }
    qint64 directBytes() const override { return s_->directBytes(); }
    qint64 bytesBeforeDirect(qint64 maxBytes) const override { return s_->bytesBeforeDirect(maxBytes); }
    bool copyTo(int fd, qint64 maxBytes, qint64 &got, Status &st) override { return s_->copyTo(fd, maxBytes, got, st); }

private:
    std::unique_ptr<image::ImageStream> s_;
};

// Turns a project call's result into the engine's status. A failure whose project error has no
// code is reported as InvalidArgument, with the project's text kept.
bool fromProject(const image::Project &p, bool ok, Status &st)
{
    if (ok)
        return st.set(0, {});
    return st.set(p.lastError().code ? p.lastError().code : Err::InvalidArgument, p.lastError().text);
}

// The longest run of a large file copied by the kernel into an image file at once.
constexpr qint64 kDirectPiece = 64 << 20;

// The job's cache size is kept between 64 KiB and 256 MiB. For example, a CacheSize of 0 becomes
// 65536 bytes and one of 1 GiB becomes 256 MiB.
qint64 bufferBytes(const JobOptions &o) { return std::clamp<qint64>(o.Options.CacheSize, 64 * 1024, 256 * 1024 * 1024); }

}   // namespace

Engine::Engine(IEngineEvents *events) : events_(events) {}

Engine::~Engine()
{
    // Raising the flag first lets a running erase see cancelled() and end, so the join below does
    // not wait for the whole erase.
    abort_ = true;
    joinEraseThread();
}

void Engine::joinEraseThread()
{
    if (eraseThread_.joinable())
        eraseThread_.join();
}

// Must run before scanDevices. Until then backend_ is empty and scanning fails with NotActive.
bool Engine::start(TASPIType method, Status &st)
{
    method_ = method;
    backend_ = devices::createBackend();
    return backend_->start(st);
}

// ---- devices ------------------------------------------------------------------------------------

bool Engine::scanDevices(bool burningOnly, bool imageDevice, Status &st)
{
    if (!backend_)
        return st.set(Err::NotActive, QStringLiteral("The engine is not active"));
    QVector<std::shared_ptr<devices::Drive>> drives;
    QVector<Device> list;
    const bool ok = backend_->scan(method_, drives, st);
    // The image writer comes first in the list, so it is always device 1 when requested, even if
    // the drive scan fails.
    if (imageDevice) {
        Device d;
        d.info.VendorID = QStringLiteral("Tessamond");
        d.info.ProductID = QStringLiteral("Image Writer");
        d.info.DeviceNode = QStringLiteral("image");
        d.info.CanWrite = true;
        QChar letter = QLatin1Char('Z');
        // Walks down from Z and stops at the first letter that no scanned drive claims. Three
        // drives on X, Y and Z give the image writer W.
        for (; letter >= QLatin1Char('A'); letter = QChar(letter.unicode() - 1)) {
            const bool used = std::any_of(drives.begin(), drives.end(),
                                          [&](const auto &dr) { return dr->info().DriveLetter == letter; });
            if (!used)
                break;
        }
        d.info.DriveLetter = letter;
        list << d;
    }
    if (ok) {
        for (const auto &dr : drives) {
            const TDeviceInfo info = dr->info();
            if (burningOnly && !info.CanWrite)
                continue;
            // The list holds at most 26 devices, the image writer included, one for each drive
            // letter.
            if (list.size() >= 26)
                break;
            list << Device{dr, info};
        }
    }
    std::lock_guard<std::mutex> g(mutex_);
    devices_ = list;
    // Device numbers are 1-based and 0 means none. A burn device beyond the new list falls back to
    // the first device, or stays 0 when the list is empty.
    if (burnDevice_ > devices_.size())
        burnDevice_ = 0;
    if (burnDevice_ == 0 && !devices_.isEmpty())
        burnDevice_ = 1;
    return ok;
}

int Engine::deviceCount()
{
    std::lock_guard<std::mutex> g(mutex_);
    return devices_.size();
}

QString Engine::deviceEntry(int index)
{
    std::lock_guard<std::mutex> g(mutex_);
    // Out-of-range numbers give an empty string. A valid entry reads as its letter, vendor and
    // product, such as "D: Vendor Model".
    if (index < 1 || index > devices_.size())
        return {};
    const TDeviceInfo &i = devices_[index - 1].info;
    return QStringLiteral("%1: %2 %3").arg(i.DriveLetter, i.VendorID, i.ProductID);
}

bool Engine::device(int index, Device &out, Status &st)
{
    std::lock_guard<std::mutex> g(mutex_);
    // Number 0 stands for the current burn device throughout the engine, so callers can address it
    // without knowing its number.
    if (index == 0)
        index = burnDevice_;
    if (index < 1 || index > devices_.size())
        return st.set(Err::NoDevice, devices_.isEmpty() ? QStringLiteral("No drive is available")
                                                        : QStringLiteral("There is no device %1").arg(index));
    // A copy of the entry is returned, including its shared drive pointer, so the mutex is not
    // held while the drive is used.
    out = devices_[index - 1];
    return true;
}

bool Engine::realDrive(int index, std::shared_ptr<devices::Drive> &drive, Status &st)
{
    Device d;
    if (!device(index, d, st))
        return false;
    // Operations that need hardware reject the image writer here, with the same code as a missing
    // device.
    if (!d.drive)
        return st.set(Err::NoDevice, QStringLiteral("The image writer is not a drive"));
    drive = d.drive;
    return true;
}

bool Engine::deviceInfo(int index, TDeviceInfo &info, Status &st)
{
    Device d;
    if (!device(index, d, st))
        return false;
    // A real drive is asked again before its info is returned. The image writer answers with the
    // info it was given at scan time.
    if (d.drive && !d.drive->refresh(st))
        return false;
    info = d.drive ? d.drive->info() : d.info;
    return st.set(0, {});
}

bool Engine::setBurnDevice(int index, Status &st)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (index < 1 || index > devices_.size())
        return st.set(Err::NoDevice, QStringLiteral("There is no device %1").arg(index));
    // The medium code belongs to the old device, so it is forgotten and speedToText falls back to
    // its default unit until mediumInfo is called for the new one.
    if (burnDevice_ != index)
        lastMediumCode_ = 0;
    burnDevice_ = index;
    return st.set(0, {});
}

bool Engine::lockDevice(int index, bool lock, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    return realDrive(index, d, st) && d->lock(lock, st);
}

bool Engine::ejectDevice(int index, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    return realDrive(index, d, st) && d->eject(st);
}

bool Engine::loadMedium(int index, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    return realDrive(index, d, st) && d->load(st);
}

bool Engine::mediumInfo(int index, TMediumInfo &info, Status &st)
{
    info = TMediumInfo{};
    Device d;
    if (!device(index, d, st))
        return false;
    // The image writer always reports success with only the type set to "Image file".
    if (!d.drive) {
        info.MediumType = QStringLiteral("Image file");
        return st.set(0, {});
    }
    const bool ok = d.drive->mediumInfo(info, st);
    // A failed query returns empty info, not partly filled fields.
    if (!ok)
        info = TMediumInfo{};
    // Only a query for the burn device updates the medium code that speedToText uses.
    if (index == 0 || index == burnDevice_)
        lastMediumCode_ = info.MediumTypeCode;
    return ok;
}

bool Engine::sessionInfo(int index, int session, TSessionInfo &info, Status &st)
{
    info = TSessionInfo{};
    std::shared_ptr<devices::Drive> d;
    // On failure the output is reset again, so a drive that filled part of it does not leak stale
    // fields.
    if (!realDrive(index, d, st) || !d->sessionInfo(session, info, st)) {
        info = TSessionInfo{};
        return false;
    }
    return true;
}

bool Engine::trackInfo(int index, int track, TTrackInfo &info, Status &st)
{
    info = TTrackInfo{};
    std::shared_ptr<devices::Drive> d;
    if (!realDrive(index, d, st) || !d->trackInfo(track, info, st)) {
        info = TTrackInfo{};
        return false;
    }
    return true;
}

bool Engine::setBurnSpeed(int kbs, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    Status ignore;
    QVector<int> speeds;
    // Without a real burn device the speed list stays empty and the wish is stored as it is.
    if (realDrive(0, d, ignore))
        speeds = d->writeSpeeds();
    std::sort(speeds.begin(), speeds.end(), std::greater<int>());
    if (speeds.isEmpty()) {
        burnSpeed_ = kbs;
    } else if (kbs < 0) {
        burnSpeed_ = speeds.first();
    } else {
        // The fastest speed the drive offers that does not exceed the wish; else its slowest.
        burnSpeed_ = speeds.last();
        // With speeds 8000, 5540 and 2770 sorted downward, a wish of 6000 picks 5540, and a wish
        // of 1000 finds none at or below it and keeps 2770.
        for (int s : speeds)
            if (s <= kbs) {
                burnSpeed_ = s;
                break;
            }
    }
    return st.set(0, {});
}

QString Engine::speedToText(int kbs)
{
    // Without a known medium, 1385 is the unit. For example, 5540 divided by 1385 gives "4x", and
    // any speed rounding below 1 still shows "1x".
    const int unit = lastMediumCode_ ? devices::speedUnitForMedium(lastMediumCode_) : 1385;
    const int x = std::max(1, int(std::lround(double(kbs) / unit)));
    return QString::number(x) + QLatin1Char('x');
}

int Engine::maxReadSpeed()
{
    std::shared_ptr<devices::Drive> d;
    Status st;
    if (!realDrive(0, d, st))
        return 0;
    const QVector<int> r = d->readSpeeds();
    // Falls back to the drive's info when it lists no read speeds. Returns 0 when there is no real
    // burn device.
    return r.isEmpty() ? d->info().MaxReadSpeed : *std::max_element(r.begin(), r.end());
}

bool Engine::erase(bool fast, bool ejectAfter, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    if (!realDrive(0, d, st))
        return false;
    TMediumInfo m;
    // The checks run in this order, so a drive that cannot write is reported before a missing or
    // unerasable disc.
    if (!d->mediumInfo(m, st))
        return false;
    if (!d->info().CanWrite)
        return st.set(Err::NotWriter, QStringLiteral("The drive cannot erase discs"));
    if (m.MediumTypeCode == mtcNone)
        return st.set(Err::NoMedium, QStringLiteral("There is no disc in the drive"));
    if (!devices::isErasableMedium(m.MediumTypeCode))
        return st.set(Err::NotErasable, QStringLiteral("The disc is not erasable"));
    // The exchange claims the engine atomically, so a second job started at the same moment gets
    // Busy.
    if (running_.exchange(true))
        return st.set(Err::Busy, QStringLiteral("The engine is busy with another job"));
    // The earlier erase thread clears running_ before it reports, so it may still be ending. It is
    // joined before its std::thread object is replaced.
    joinEraseThread();
    abort_ = false;
    eraseThreadActive_ = true;
    // The lambda holds its own shared pointer to the drive, so the drive outlives a rescan that
    // drops it from the list.
    eraseThread_ = std::thread([this, d, fast, ejectAfter] {
        Status est;
        EventObserver observer(events_, abort_, 0);
        if (d->erase(fast, observer, est) && ejectAfter) {
            Status ignore;
            d->eject(ignore);
        }
        // The engine is freed before eraseDone is sent, so a handler can start the next job from
        // within the event.
        running_ = false;
        QString text = est.text;
        // A failure with no text still gets a readable message built from its code.
        if (!est.ok() && text.isEmpty())
            text = QStringLiteral("Erasing failed (error %1)").arg(est.code);
        events_->eraseDone(est.ok() ? QString() : text);
        eraseThreadActive_ = false;
    });
    return st.set(0, {});
}

bool Engine::closeSession(int index, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    return realDrive(index, d, st) && d->closeSession(st);
}

void Engine::abort()
{
    // The project is also cancelled directly, so a preparation in progress stops as well as a
    // device job.
    abort_ = true;
    project_.cancel();
}

// ---- project --------------------------------------------------------------------------------------

bool Engine::setProjectType(TProjectType type, int sessionToContinue, Status &st)
{
    type_ = type;
    project_.setProjectType(type);
    // Switching type drops everything imported from an earlier session, including the grow state
    // and the medium mark.
    isoLabel_.clear();
    udfLabel_.clear();
    isoImported_ = udfImported_ = false;
    importedJoliet_ = importedRockRidge_ = false;
    grow_ = false;
    growRoom_ = 0;
    placedOn_.clear();
    // A negative session, or no project type, starts an empty project. Otherwise the chosen
    // session is imported into it.
    if (sessionToContinue < 0 || type == ptNone)
        return st.set(0, {});
    return importSession(type, sessionToContinue, st);
}
TProjectType Engine::projectType() { return type_; }
bool Engine::clearAll(Status &st)
{
    // The audio tracks are cleared as well, so the call empties either kind of project.
    audio_.clear();
    audioPrepared_ = false;
    return fromProject(project_, project_.ClearAll(), st);
}
bool Engine::createDir(const QString &dir, const QString &destination, Status &st)
{
    return fromProject(project_, project_.CreateDir(dir, destination), st);
}
bool Engine::addFile(const QString &source, const QString &destination, const QString &name, bool videoFile, TSavePath savePath,
                     const TSourceCheck *checked, Status &st)
{
    // Audio projects take only the source path. The destination, name, attributes and checks apply
    // to data projects only.
    if (type_ == ptAudio) {
        // Any change to the tracks makes the last audio layout stale, so it must be prepared
        // again.
        audioPrepared_ = false;
        QString trackName;
        Status f;
        if (!audio_.addTrack(source, &trackName, &f))
            return st.set(f.code ? f.code : Err::AddFileFailed, f.text);
        return st.set(0, {});
    }
    return fromProject(project_, project_.AddFile(source, destination, name, videoFile, savePath, checked), st);
}
bool Engine::setFileAttr(const QString &path, TFileAttributes attributes, Status &st)
{
    return fromProject(project_, project_.SetFileAttr(path, attributes), st);
}
bool Engine::setFileTimes(const QString &path, const QDateTime &creation, const QDateTime &modification, const QDateTime &access,
                          Status &st)
{
    return fromProject(project_, project_.SetFileTimes(path, creation, modification, access), st);
}
bool Engine::setFileUserParam(const QString &path, qint64 userParam, Status &st)
{
    return fromProject(project_, project_.SetFileUserParam(path, userParam), st);
}
bool Engine::removeFile(const QString &file, const QString &destination, Status &st)
{
    return fromProject(project_, project_.RemoveFile(file, destination), st);
}
bool Engine::removeDir(const QString &destination, Status &st)
{
    return fromProject(project_, project_.RemoveDir(destination), st);
}
bool Engine::renameFile(const QString &source, const QString &destination, Status &st)
{
    return fromProject(project_, project_.RenameFile(source, destination), st);
}
bool Engine::renameDir(const QString &source, const QString &destination, Status &st)
{
    return fromProject(project_, project_.RenameDir(source, destination), st);
}
bool Engine::loadDirectory(const QString &dir, TFileEntries &contents, Status &st)
{
    contents.clear();
    if (type_ == ptAudio) {
        // An audio CD has only its root, given as an empty path or a single backslash.
        if (!dir.isEmpty() && dir != QLatin1String("\\"))
            return st.set(Err::InvalidArgument, QStringLiteral("An audio CD has no folder %1").arg(dir));
        contents = audio_.directory();
        // The count is kept for directoryCount, which has no list of its own for audio.
        audioListCount_ = contents.size();
        return st.set(0, {});
    }
    return fromProject(project_, project_.LoadDirectory(dir, contents), st);
}
int Engine::directoryCount() { return type_ == ptAudio ? audioListCount_ : project_.GetDirectoryCount(); }
qint64 Engine::imageSize()
{
    if (type_ == ptAudio)
        return audioPrepared_ ? audioLayout_.leadOut * 2352 : 0;
    return project_.imageSizeBytes();
}

bool Engine::prepare(const JobOptions &options, Status &st)
{
    if (type_ == ptAudio) {
        audioPrepared_ = false;
        qint64 capacity = 0;
        Device d;
        Status ignore;
        TMediumInfo m;
        std::shared_ptr<void> held;
        placedOn_.clear();
        // An image writer or missing device leaves capacity at 0 for the audio layout.
        if (device(0, d, ignore) && d.drive) {
            if (!devices::holdAndMark(*d.drive, held, placedOn_, st))
                return false;
            if (d.drive->mediumInfo(m, ignore) && m.MediumTypeCode != mtcNone)
                capacity = m.MediumFreeSize / 2048 + audio::kLeadInPregapSectors;
        }
        Status f;
        {
            std::lock_guard<std::mutex> g(audioNotesMutex_);
            // The old notes are cleared before preparing, so a failed preparation leaves none from
            // an earlier layout.
            audioNotes_.clear();
        }
        if (!audio_.prepare(capacity, options.Options.WriteMethod, &audioLayout_, &f))
            return st.set(f.code ? f.code : Err::InvalidArgument, f.text);
        audioPrepared_ = true;
        std::lock_guard<std::mutex> g(audioNotesMutex_);
        audioNotes_ = audioLayout_.notes;
        return st.set(0, {});
    }
    image::PrepareSettings s;
    s.options = options.Options;
    s.isoInfo = options.ISOInfo;
    s.bootInfo = options.BootInfo;
    s.udfOptions = options.UDFOptions;
    s.dvdVideoOptions = options.DVDVideoOptions;
    Device d;
    Status ignore;
    // The medium is read and the session placed while the drive is held, so no other job writes
    // in between; the burn holds it again and checks that the medium is still the same.
    std::shared_ptr<void> held;
    // An imported session keeps the medium mark taken at import. A new project takes a fresh one.
    const bool imported = isoImported_ || udfImported_;
    if (!imported)
        placedOn_.clear();
    if (device(0, d, ignore) && d.drive) {
        QByteArray now;
        if (!devices::holdAndMark(*d.drive, held, now, st))
            return false;
        // An imported session may only be continued on the same medium it was read from.
        if (imported && !placedOn_.isEmpty() && now != placedOn_)
            return devices::refuseChangedMedium(d.drive->info().DriveLetter + QStringLiteral(":"), st);
        placedOn_ = now;
        TMediumInfo m;
        if (d.drive->mediumInfo(m, ignore) && m.MediumTypeCode != mtcNone) {
            if (devices::isOverwritableMedium(m.MediumTypeCode)) {
                s.capacityBytes = m.MediumSize;
                TTrackInfo t;
                if (grow_ && d.drive->trackInfo(1, t, ignore)) {
                    // The continued session goes behind the data it refers to, on a 32 KiB boundary.
                    const qint64 first = (qint64(t.StartAddress) + t.Size + 15) / 16 * 16;
                    s.firstSector = quint32(first);
                    s.capacityBytes = std::max<qint64>(0, m.MediumSize - first * 2048);
                }
            } else {
                // Append-only media continue at the drive's next writable address, and only their
                // free bytes count as capacity.
                qint64 nwa = 0;
                if (d.drive->nextWritableAddress(nwa, ignore))
                    s.firstSector = quint32(nwa);
                s.capacityBytes = m.MediumFreeSize;
            }
        }
    }
    s.udfWriter = udf::writerFactory();
    if (events_->hasFileComparator())
        s.order = [this](const TFileEntry &a, const TFileEntry &b) { return events_->compareFiles(a, b); };
    if (!keepImportedTrees(s, st))
        return false;
    if (!fromProject(project_, project_.prepare(s), st))
        return false;
    prepared_ = s;
    // The kept copy holds no comparator, so the stored settings do not call back into the events
    // object.
    prepared_.order = nullptr;
    return true;
}

bool Engine::setDiskSession(int session, Status &st)
{
    diskSession_ = session;
    return st.set(0, {});
}

bool Engine::setImageFilePath(const QString &path, Status &st)
{
    imagePath_ = path;
    return st.set(0, {});
}

bool Engine::burnToImageFile(devices::DataSource &source, const JobOptions &options, Status &st)
{
    if (imagePath_.isEmpty())
        return st.set(Err::ImageFileFailed, QStringLiteral("No image file path is set"));
    // Written into a new file beside the target that replaces it only at the end: a failed or
    // cancelled run leaves an earlier image of that name as it was.
    SafeSave::Writer out(imagePath_);
    // Builds the message for a failed write, naming the image path and the reason.
    const auto writeFailed = [&](const QString &reason) {
        return QStringLiteral("Cannot write the image file %1: %2").arg(imagePath_, reason);
    };
    if (!out.Open())
        return st.set(Err::ImageFileFailed,
                      QStringLiteral("Cannot create the image file %1: %2").arg(imagePath_, out.ErrorString()));
    // The file is written on a thread of its own while the next buffer is filled.
    // A failure is the system's reason alone, as the target's failures of the source's copies are.
    devices::BackgroundWriter writer([&](const char *data, qint64 size, Status &written) {
        return out.Write(data, size) ? written.set(0) : written.set(Err::WriteFailed, out.ErrorString());
    });
    // The background writer is finished before any error returns, so its thread has stopped before
    // the output file is closed. The file is then not committed.
    auto fail = [&](int code, const QString &text) {
        Status ignore;
        writer.finish(ignore);
        return st.set(code, text);
    };
    const qint64 total = source.sizeBytes();
    // The cache guards a drive against running empty; a file never does, and pieces that stay in
    // the processor's caches copy faster than the cache's hundreds of megabytes.
    const qint64 chunk = std::min<qint64>(bufferBytes(options), 256 * 1024);
    // There are two buffers, so one can be filled while the background writer still writes the
    // other.
    QByteArray buffers[2] = {QByteArray(int(chunk), Qt::Uninitialized), QByteArray(int(chunk), Qt::Uninitialized)};
    int current = 0;
    EventObserver observer(events_, abort_, chunk);
    // A zero progress event is sent first, so the caller sees the total before any data is copied.
    observer.progress(0, total, 0);
    qint64 written = 0;
    while (written < total) {
        if (abort_)
            return fail(Err::Aborted, QStringLiteral("The image was aborted"));
        // A large file's data goes straight from its source into the image file.
        QByteArray &buffer = buffers[current];
        qint64 filled = 0;
        bool copied = false;
        Status stored;
        // A large file is copied by the kernel in long runs; other data goes through the buffer.
        const qint64 piece = source.directBytes() > 0 ? kDirectPiece : chunk;
        // A piece never passes the end of the source. storePiece either copies the piece straight
        // into the file handle (copied) or fills the buffer (filled bytes).
        if (!devices::storePiece(source, out.Handle(), writer, buffer.data(), chunk, std::min(piece, total - written), filled,
                                 copied, stored))
            return stored.code == Err::WriteFailed ? fail(Err::ImageFileFailed, writeFailed(stored.text))
                                                   : fail(Err::ReadFailed, stored.text);
        // A source that yields nothing before its stated size stops the loop, which would
        // otherwise never end.
        if (filled == 0)
            return fail(Err::ImageFileFailed,
                        QStringLiteral("The image data ended after %1 of %2 bytes").arg(written).arg(total));
        if (!copied) {
            // The buffer just filled goes to the writer, and the next fill switches to the other
            // buffer.
            current ^= 1;
            if (Status written; !writer.write(buffer.constData(), filled, written))
                return fail(Err::ImageFileFailed, writeFailed(written.text));
        }
        written += filled;
        observer.progress(written, total, 0);
    }
    // Finishing waits for the writes still queued, so a late write failure is reported before
    // commit.
    if (Status written; !writer.finish(written))
        return fail(Err::ImageFileFailed, writeFailed(written.text));
    observer.finalizing();
    // Commit replaces an existing image of that name only after every byte has been written.
    if (!out.Commit())
        return fail(Err::ImageFileFailed, writeFailed(out.ErrorString()));
    return st.set(0, {});
}

bool Engine::burn(const JobOptions &options, Status &st)
{
    st.clear();
    // A rejected second burn still reports burnDone, so the caller's wait for the end finishes.
    if (running_.exchange(true)) {
        st.set(Err::Busy, QStringLiteral("The engine is busy with another job"));
        events_->burnDone(st.text);
        return false;
    }
    // An Abort that came between the start of the caller's run and this point stands: the flag is
    // cleared only once the run has reported its end.
    [&] {
        Device d;
        if (!device(0, d, st))
            return;
        if (type_ == ptAudio) {
            burnAudio(d, options, st);
            return;
        }
        // A missing stream means the project was never prepared, or its preparation failed; the
        // project's error text is preferred when there is one.
        auto stream = project_.openStream();
        if (!stream) {
            st.set(Err::NotPrepared, project_.lastError().text.isEmpty() ? QStringLiteral("The project has not been prepared")
                                                                         : project_.lastError().text);
            return;
        }
        StreamSource source(std::move(stream));
        if (!d.drive) {
            burnToImageFile(source, options, st);
            return;
        }
        devices::WriteParams p;
        const auto &sw = options.Options.Switches;
        p.finalize = sw.contains(osFinalize);
        p.underrunProtection = sw.contains(osUnderrunProtection);
        p.performOPC = sw.contains(osPerformOPC);
        p.simulate = sw.contains(osTestWrite);
        p.speedKBs = burnSpeed_;
        p.bufferBytes = bufferBytes(options);
        // The first sector comes from the preparation, so the burn writes where the layout was
        // placed.
        p.startLba = project_.firstSector();
        // The mark taken at preparation lets the drive refuse a medium that was changed since.
        p.placedOn = placedOn_;
        // Held from the check of the medium to the last descriptor written.
        std::shared_ptr<void> held;
        if (!d.drive->hold(held, st))
            return;
        EventObserver observer(events_, abort_, p.bufferBytes);
        if (!d.drive->writeDataSession(source, p, observer, st))
            return;
        // The volume descriptors are rewritten only for a real, grown session placed past sector
        // 0, after its data has been written.
        if (grow_ && p.startLba > 0 && !p.simulate && !updateVolumeDescriptors(*d.drive, p.startLba, st))
            return;
        if (sw.contains(osEjectAfterBurn)) {
            Status ignore;
            d.drive->eject(ignore);
        }
    }();
    // Failures without text get a message built from their code, as with erase.
    if (!st.ok() && st.text.isEmpty())
        st.text = QStringLiteral("The burn failed (error %1)").arg(st.code);
    // The engine is freed before burnDone, and abort_ is cleared only after it, so an Abort sent
    // during the report still counts for this job.
    running_ = false;
    events_->burnDone(st.ok() ? QString() : st.text);
    abort_ = false;
    return st.ok();
}

// ---- audio CDs ------------------------------------------------------------------------------------

namespace {
// The disc stream of an audio CD as bytes.
class AudioSource : public devices::DataSource {
public:
    // The layout is held by reference, so it must outlive the source. burnAudio passes the
    // engine's own layout.
    explicit AudioSource(const audio::AudioDiscLayout &layout) : layout_(layout), stream_(layout), total_(layout.leadOut * 2352)
    {
    }
    qint64 sizeBytes() const override { return total_; }
    // The stream's notes come first, then those gathered while filling a file.
    QStringList notes() const { return stream_.notes() + filledNotes_; }
    // The tracks decoded on several cores, each written where it lies.
    bool fillsFile() const override { return true; }
    bool fillFile(int fd, qint64 at, devices::JobObserver &observer, Status &st) override
    {
        audio::DiscFileControl control;
        control.progress = [&](qint64 sectors) {
            // The buffer reads as full while sectors remain and as empty once the whole disc has
            // been written.
            observer.progress(sectors * 2352, total_, sectors * 2352 < total_ ? 100.0f : 0.0f);
        };
        control.cancelled = [&] { return observer.cancelled(); };
        Status inner;
        // Each writer result maps to a status. Source failures reach the return below, as does any
        // value not listed.
        switch (audio::writeAudioDiscFile(layout_, fd, at, control, inner, &filledNotes_)) {
        case audio::DiscFileResult::Written: return st.set(0);
        case audio::DiscFileResult::WriteFailed: return st.setAs(Err::WriteFailed, inner);
        case audio::DiscFileResult::Cancelled: return st.set(Err::Aborted, QStringLiteral("The burn was aborted"));
        case audio::DiscFileResult::SourceFailed: break;
        }
        return st.setAs(Err::SourceUnreadable, inner);
    }
    bool read(char *buf, qint64 maxBytes, qint64 &got, Status &st) override
    {
        got = 0;
        // When the caller has room for at least one sector, whole sectors go straight into its
        // buffer. For example, 10000 bytes take 4 sectors, or 9408 bytes.
        if (spill_.isEmpty() && maxBytes >= 2352) {
            const qint64 n = stream_.readSectors(buf, maxBytes / 2352);
            if (n < 0)
                return st.setAs(Err::SourceUnreadable, stream_.status());
            got = n * 2352;
            return st.set(0);
        }
        // A request smaller than a sector reads one sector into spill_ and hands it out over as
        // many calls as needed.
        if (spill_.isEmpty()) {
            spill_.resize(2352);
            const qint64 n = stream_.readSectors(spill_.data(), 1);
            if (n < 0)
                return st.setAs(Err::SourceUnreadable, stream_.status());
            // No sector read means the disc has ended, so the call returns success with got 0.
            if (n == 0) {
                spill_.clear();
                return st.set(0);
            }
        }
        got = std::min<qint64>(maxBytes, spill_.size());
        memcpy(buf, spill_.constData(), size_t(got));
        // The bytes handed out are dropped, so the next call continues where this one stopped.
        spill_.remove(0, got);
        return st.set(0);
    }

private:
    const audio::AudioDiscLayout &layout_;
    audio::DiscStream stream_;
    qint64 total_;
    QByteArray spill_;
    QStringList filledNotes_;
};
}   // namespace

bool Engine::burnAudio(const Device &d, const JobOptions &options, Status &st)
{
    // Both targets need the layout from prepare(). Any change to the tracks since then invalidates
    // it.
    if (!audioPrepared_)
        return st.set(Err::NotPrepared, QStringLiteral("The audio CD has not been prepared"));
    if (!d.drive) {
        // The image writer: a BIN with its CUE sheet (and CD-Text) beside it.
        EventObserver observer(events_, abort_, 0);
        Status inner;
        QStringList notes;
        const bool ok = audio::writeAudioDiscImage(
            audioLayout_, imagePath_, [&](qint64 done, qint64 total) { observer.progress(done * 2352, total * 2352, 0); },
            &abort_, inner, &notes);
        if (!ok)
            return st.setAs(abort_ ? Err::Aborted : Err::ImageFileFailed, inner);
        {
            std::lock_guard<std::mutex> g(audioNotesMutex_);
            audioNotes_ = notes;   // the layout's notes, then the stream's
        }
        observer.finalizing();
        return st.set(0, {});
    }
    devices::AudioSessionPlan plan;
    const auto &tracks = audioLayout_.tracks;
    for (int i = 0; i < tracks.size(); ++i) {
        devices::AudioTrackPlan t;
        t.start = tracks[i].index1;
        // A track runs to the next track's index 1, or to the lead-out for the last. With index 1
        // values of 150 and 20000 and a lead-out of 35000, the tracks take 19850 and 15000
        // sectors.
        t.sectors = (i + 1 < tracks.size() ? tracks[i + 1].index1 : audioLayout_.leadOut) - t.start;
        // The pregap is the span from index 0 to index 1.
        t.pregap = tracks[i].index1 - tracks[i].index0;
        t.text = audio::cdTextRecord(audioLayout_.cdText.fieldsOf(tracks[i].number));
        t.isrc = tracks[i].isrc;
        plan.tracks << t;
    }
    plan.discText = audio::cdTextRecord(audioLayout_.cdText.disc);
    plan.catalog = audioLayout_.catalog;
    plan.cdTextPacks = audioLayout_.cdTextPacks;
    AudioSource source(audioLayout_);
    devices::WriteParams p;
    const auto &sw = options.Options.Switches;
    // Audio sessions are always closed, whatever the finalize switch says.
    p.finalize = true;
    p.underrunProtection = sw.contains(osUnderrunProtection);
    p.performOPC = sw.contains(osPerformOPC);
    p.simulate = sw.contains(osTestWrite);
    p.speedKBs = burnSpeed_;
    p.bufferBytes = bufferBytes(options);
    p.writeMethod = audioLayout_.writeMethod;
    p.placedOn = placedOn_;
    EventObserver observer(events_, abort_, p.bufferBytes);
    const bool written = d.drive->writeAudioSession(source, plan, p, observer, st);
    {
        std::lock_guard<std::mutex> g(audioNotesMutex_);
        // The source's notes are kept even when the write failed, so short tracks can still be
        // reported.
        audioNotes_ << source.notes();
    }
    if (written && sw.contains(osEjectAfterBurn)) {
        Status ignore;
        d.drive->eject(ignore);
    }
    // The drive's write sets the status, and that status is the result.
    return st.ok();
}

int Engine::playTime(const QString &path) { return audio::playTimeSeconds(path); }

bool Engine::setAudioFileProperty(const QString &name, const TCDTextTags &tags, int pause, const QVector<int> &, Status &st)
{
    // Changing CD-Text or pauses changes the layout, so it must be prepared again.
    audioPrepared_ = false;
    Status f;
    if (!audio_.setProperty(name, audio::cdTextFields(tags), pause, &f))
        return st.set(f.code ? f.code : Err::InvalidArgument, f.text);
    return st.set(0, {});
}

bool Engine::setAudioTrackRange(const QString &name, qint64 firstFrame, qint64 frames, Status &st)
{
    audioPrepared_ = false;
    Status f;
    if (!audio_.setRange(name, firstFrame, frames, &f))
        return st.set(f.code ? f.code : Err::InvalidArgument, f.text);
    return st.set(0, {});
}

bool Engine::addAudioTrackPart(const QString &name, const QString &path, qint64 firstFrame, qint64 frames, Status &st)
{
    audioPrepared_ = false;
    Status f;
    if (!audio_.addPart(name, path, firstFrame, frames, &f))
        return st.set(f.code ? f.code : Err::InvalidArgument, f.text);
    return st.set(0, {});
}

QStringList Engine::audioNotes()
{
    std::lock_guard<std::mutex> g(audioNotesMutex_);
    return audioNotes_;
}

QStringList Engine::audioShortTracks()
{
    std::lock_guard<std::mutex> g(audioNotesMutex_);
    QStringList out;
    // Keeps only the notes the track stream marks as tracks that ended early.
    for (const QString &note : std::as_const(audioNotes_))
        if (audio::TrackStream::isEndedEarlyNote(note))
            out << note;
    return out;
}

bool Engine::setWriteCDTextInUnicode(bool on, Status &st)
{
    audioPrepared_ = false;
    audio_.setUnicodeCdText(on);
    return st.set(0, {});
}

bool Engine::openDiscFiles(int index, int session, std::unique_ptr<IDiscFiles> &out, Status &st)
{
    // The default tree with default error handling.
    return openDiscTree(index, session, dtAuto, {}, out, st);
}

bool Engine::openDiscTree(int index, int session, TDiscTree tree, const TReadErrorCorrectionParams &errors,
                          std::unique_ptr<IDiscFiles> &out, Status &st)
{
    out.reset();
    std::shared_ptr<devices::Drive> d;
    if (!realDrive(index, d, st))
        return false;
    // Reading a disc's files is refused while a burn, erase or image job has the drive.
    if (running_.load())
        return st.set(Err::Busy, QStringLiteral("The engine is busy with another job"));
    return openDriveDiscFiles(d, session, tree, errors, out, st);
}

bool Engine::recordedFiles(QVector<TRecordedTree> &out, Status &st)
{
    out.clear();
    if (!project_.isPrepared())
        return st.set(Err::NotPrepared, QStringLiteral("The project has not been prepared"));
    // Trees are listed in this order, each only when the prepared settings write it.
    for (TDiscTree tree : {dtUDF, dtRockRidge, dtJoliet, dtISO9660})
        if (image::writesTree(type_, prepared_, tree))
            out.append({tree, image::recordedFiles(project_.tree(), type_, prepared_, tree)});
    return st.set(0, {});
}

bool Engine::isoVolumeInfo(TVolumeInfo &info, Status &st)
{
    info = TVolumeInfo{};
    // The label is known only for a session imported with such a volume.
    if (!isoImported_)
        return st.set(Err::NoSuchSession, QStringLiteral("No session with an ISO 9660 volume was imported"));
    info.VolumeLabel = isoLabel_;
    return st.set(0, {});
}

bool Engine::udfVolumeInfo(TVolumeInfo &info, Status &st)
{
    info = TVolumeInfo{};
    if (!udfImported_)
        return st.set(Err::NoSuchSession, QStringLiteral("No session with a UDF volume was imported"));
    info.VolumeLabel = udfLabel_;
    return st.set(0, {});
}

// ---- reading discs --------------------------------------------------------------------------------

bool Engine::createImage(const QString &imagePath, const QString &, TImageFormat format, const QVector<int> &, int,
                         bool fullCapacity, const JobOptions &options, Status &st)
{
    st.clear();
    if (running_.exchange(true)) {
        st.set(Err::Busy, QStringLiteral("The engine is busy with another job"));
        // Rejected like a busy burn, and with the same done event.
        events_->burnDone(st.text);
        return false;
    }
    // As in burn: an Abort that came before this point stands until the end has been reported.
    imageNotes_.clear();
    std::shared_ptr<devices::Drive> d;
    // A missing device, or the image writer, leaves the status set by realDrive. That failure is
    // still reported through burnDone below.
    if (realDrive(0, d, st)) {
        reading::DriveDiscReader disc(*d);
        reading::ImageCreator creator(disc);
        std::atomic<bool> stop{false};
        creator.setProgress([&](float percent, qint64 done, qint64 total) {
            // The progress callback is where an Abort reaches the creator. The exchange makes it
            // call creator.abort only once.
            if (abort_ && !stop.exchange(true))
                creator.abort();
            events_->process(percent, 0, 0, double(done), double(total));
        });
        reading::ReadOptions ro;
        ro.format = format;
        ro.fullCapacity = fullCapacity;
        ro.errors = options.ReadErrorCorrectionParams;
        ro.readSpeed = options.ReadSpeed;
        ro.completeCueSheet = options.CueSheetCompletion;
        // An Abort that came before the start is passed on before any sector is read.
        if (abort_)
            creator.abort();
        // The programs see a failed copy as ReadFailed (Aborted after Abort), whatever step failed.
        if (Status copy; !creator.create(imagePath, ro, copy))
            st.setAs(abort_ ? Err::Aborted : Err::ReadFailed, copy);
        else
            imageNotes_ = creator.notes();
    }
    running_ = false;
    events_->burnDone(st.ok() ? QString() : st.text);
    abort_ = false;
    return st.ok();
}

bool Engine::cdTextTags(int index, TCDTextTags &disc, Status &st)
{
    disc = TCDTextTags{};
    // The old track texts are dropped first, so a failed read leaves cdTextTrackTags with none.
    cdTexts_.clear();
    std::shared_ptr<devices::Drive> d;
    QVector<TCDTextTags> texts;
    if (!realDrive(index, d, st))
        return false;
    if (!reading::readDriveCdText(*d, texts, st))
        return false;
    if (texts.isEmpty())
        return st.set(Err::ReadFailed, QStringLiteral("The disc has no CD-Text"));
    // Entry 0 holds the disc's tags. Each later entry n holds track n's.
    disc = texts.first();
    cdTexts_ = texts;
    return true;
}

bool Engine::cdTextTrackTags(int track, TCDTextTags &tags, Status &st)
{
    tags = TCDTextTags{};
    // Valid tracks run from 1 to one less than the number of entries read, since entry 0 is the
    // disc.
    if (track < 1 || track >= cdTexts_.size())
        return st.set(Err::NoSuchTrack, QStringLiteral("There is no CD-Text for track %1").arg(track));
    tags = cdTexts_[track];
    return st.set(0, {});
}

}   // namespace tessamond

// ---- entry points ---------------------------------------------------------------------------------

extern "C" {
__attribute__((visibility("default"))) int tessamond_abi_version() { return tessamond::kAbiVersion; }

__attribute__((visibility("default"))) tessamond::IEngine *tessamond_create(tessamond::IEngineEvents *events)
{
    // Without an events object no engine is made, and the caller gets null.
    return events ? new tessamond::Engine(events) : nullptr;
}

// Deleting runs the destructor, which stops and joins a running erase.
__attribute__((visibility("default"))) void tessamond_destroy(tessamond::IEngine *engine) { delete engine; }
}
