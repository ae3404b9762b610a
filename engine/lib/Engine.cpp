#include "engine/lib/Engine.h"

#include "engine/devices/Backends.h"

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
    EventObserver(IEngineEvents *events, std::atomic<bool> &abort, qint64 cacheBytes)
        : events_(events), abort_(abort), cache_(cacheBytes)
    {
    }
    void progress(qint64 done, qint64 total, float deviceBuffer) override
    {
        const float percent = total > 0 ? float(double(done) * 100.0 / double(total)) : 0.0f;
        events_->process(percent, deviceBuffer, cache_ > 0 ? 100.0f : 0.0f, double(done), double(total));
    }
    void finalizing() override { events_->finalize(); }
    bool cancelled() override { return abort_.load(); }

private:
    IEngineEvents *events_;
    std::atomic<bool> &abort_;
    qint64 cache_;
};

#ifdef QM_HAVE_IMAGE
class StreamSource : public devices::DataSource {
public:
    explicit StreamSource(std::unique_ptr<image::ImageStream> s) : s_(std::move(s)) {}
    qint64 sizeBytes() const override { return s_->sizeBytes(); }
    bool read(char *buf, qint64 maxBytes, qint64 &got, QString &error) override
    {
        return s_->read(buf, maxBytes, got, error);
    }

private:
    std::unique_ptr<image::ImageStream> s_;
};

bool fromProject(const image::Project &p, bool ok, Status &st)
{
    if (ok)
        return st.set(0, {});
    return st.set(p.lastError().code ? p.lastError().code : Err::InvalidArgument, p.lastError().text);
}
#endif

qint64 bufferBytes(const JobOptions &o)
{
    return std::clamp<qint64>(o.Options.CacheSize, 64 * 1024, 256 * 1024 * 1024);
}

}  // namespace

Engine::Engine(IEngineEvents *events) : events_(events) {}

Engine::~Engine()
{
    abort_ = true;
    joinEraseThread();
}

void Engine::joinEraseThread()
{
    if (eraseThread_.joinable())
        eraseThread_.join();
}

bool Engine::notAvailable(const QString &what, Status &st)
{
    return st.set(Err::NotAvailable, QStringLiteral("%1 is not available in this engine build").arg(what));
}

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
    if (imageDevice) {
        Device d;
        d.info.VendorID = QStringLiteral("Tessamond");
        d.info.ProductID = QStringLiteral("Image Writer");
        d.info.DeviceNode = QStringLiteral("image");
        d.info.CanWrite = true;
        QChar letter = QLatin1Char('Z');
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
            if (list.size() >= 26)
                break;
            list << Device{dr, info};
        }
    }
    std::lock_guard<std::mutex> g(mutex_);
    devices_ = list;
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
    if (index < 1 || index > devices_.size())
        return {};
    const TDeviceInfo &i = devices_[index - 1].info;
    return QStringLiteral("%1: %2 %3").arg(i.DriveLetter, i.VendorID, i.ProductID);
}

bool Engine::device(int index, Device &out, Status &st)
{
    std::lock_guard<std::mutex> g(mutex_);
    if (index == 0)
        index = burnDevice_;
    if (index < 1 || index > devices_.size())
        return st.set(Err::NoDevice, devices_.isEmpty() ? QStringLiteral("No drive is available")
                                                        : QStringLiteral("There is no device %1").arg(index));
    out = devices_[index - 1];
    return true;
}

bool Engine::realDrive(int index, std::shared_ptr<devices::Drive> &drive, Status &st)
{
    Device d;
    if (!device(index, d, st))
        return false;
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
    if (!d.drive) {
        info.MediumType = QStringLiteral("Image file");
        return st.set(0, {});
    }
    const bool ok = d.drive->mediumInfo(info, st);
    if (!ok)
        info = TMediumInfo{};
    if (index == 0 || index == burnDevice_)
        lastMediumCode_ = info.MediumTypeCode;
    return ok;
}

bool Engine::sessionInfo(int index, int session, TSessionInfo &info, Status &st)
{
    info = TSessionInfo{};
    std::shared_ptr<devices::Drive> d;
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
    return r.isEmpty() ? d->info().MaxReadSpeed : *std::max_element(r.begin(), r.end());
}

bool Engine::erase(bool fast, bool ejectAfter, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    if (!realDrive(0, d, st))
        return false;
    TMediumInfo m;
    if (!d->mediumInfo(m, st))
        return false;
    if (!d->info().CanWrite)
        return st.set(Err::NotWriter, QStringLiteral("The drive cannot erase discs"));
    if (m.MediumTypeCode == mtcNone)
        return st.set(Err::NoMedium, QStringLiteral("There is no disc in the drive"));
    if (!devices::isErasableMedium(m.MediumTypeCode))
        return st.set(Err::NotErasable, QStringLiteral("The disc is not erasable"));
    if (running_.exchange(true))
        return st.set(Err::Busy, QStringLiteral("The engine is busy with another job"));
    joinEraseThread();
    abort_ = false;
    eraseThreadActive_ = true;
    eraseThread_ = std::thread([this, d, fast, ejectAfter] {
        Status est;
        EventObserver observer(events_, abort_, 0);
        if (d->erase(fast, observer, est) && ejectAfter) {
            Status ignore;
            d->eject(ignore);
        }
        running_ = false;
        QString text = est.text;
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
    abort_ = true;
#ifdef QM_HAVE_IMAGE
    project_.cancel();
#endif
}

// ---- project --------------------------------------------------------------------------------------

#ifdef QM_HAVE_IMAGE
bool Engine::setProjectType(TProjectType type, Status &st)
{
    project_.setProjectType(type);
    return st.set(0, {});
}
TProjectType Engine::projectType() { return project_.projectType(); }
bool Engine::clearAll(Status &st) { return fromProject(project_, project_.ClearAll(), st); }
bool Engine::createDir(const QString &dir, const QString &destination, Status &st)
{
    return fromProject(project_, project_.CreateDir(dir, destination), st);
}
bool Engine::addFile(const QString &source, const QString &destination, const QString &name, bool videoFile,
                     TSavePath savePath, Status &st)
{
    if (project_.projectType() == ptAudio)
        return notAvailable(QStringLiteral("Audio CD writing"), st);
    return fromProject(project_, project_.AddFile(source, destination, name, videoFile, savePath), st);
}
bool Engine::setFileAttr(const QString &path, TFileAttributes attributes, Status &st)
{
    return fromProject(project_, project_.SetFileAttr(path, attributes), st);
}
bool Engine::setFileTimes(const QString &path, const QDateTime &creation, const QDateTime &modification,
                          const QDateTime &access, Status &st)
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
    return fromProject(project_, project_.LoadDirectory(dir, contents), st);
}
int Engine::directoryCount() { return project_.GetDirectoryCount(); }
qint64 Engine::imageSize() { return project_.imageSizeBytes(); }

bool Engine::prepare(const JobOptions &options, Status &st)
{
    image::PrepareSettings s;
    s.options = options.Options;
    s.isoInfo = options.ISOInfo;
    s.bootInfo = options.BootInfo;
    s.udfOptions = options.UDFOptions;
    s.dvdVideoOptions = options.DVDVideoOptions;
    Device d;
    Status ignore;
    if (device(0, d, ignore) && d.drive) {
        TMediumInfo m;
        if (d.drive->mediumInfo(m, ignore) && m.MediumTypeCode != mtcNone) {
            if (devices::isOverwritableMedium(m.MediumTypeCode)) {
                s.capacityBytes = m.MediumSize;
            } else {
                qint64 nwa = 0;
                if (d.drive->nextWritableAddress(nwa, ignore))
                    s.firstSector = quint32(nwa);
                s.capacityBytes = m.MediumFreeSize;
            }
        }
    }
    if (events_->hasFileComparator())
        s.order = [this](const TFileEntry &a, const TFileEntry &b) { return events_->compareFiles(a, b); };
    return fromProject(project_, project_.prepare(s), st);
}
#else
bool Engine::setProjectType(TProjectType, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
TProjectType Engine::projectType() { return ptNone; }
bool Engine::clearAll(Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::createDir(const QString &, const QString &, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::addFile(const QString &, const QString &, const QString &, bool, TSavePath, Status &st)
{
    return notAvailable(QStringLiteral("The project"), st);
}
bool Engine::setFileAttr(const QString &, TFileAttributes, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::setFileTimes(const QString &, const QDateTime &, const QDateTime &, const QDateTime &, Status &st)
{
    return notAvailable(QStringLiteral("The project"), st);
}
bool Engine::setFileUserParam(const QString &, qint64, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::removeFile(const QString &, const QString &, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::removeDir(const QString &, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::renameFile(const QString &, const QString &, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::renameDir(const QString &, const QString &, Status &st) { return notAvailable(QStringLiteral("The project"), st); }
bool Engine::loadDirectory(const QString &, TFileEntries &contents, Status &st)
{
    contents.clear();
    return notAvailable(QStringLiteral("The project"), st);
}
int Engine::directoryCount() { return 0; }
qint64 Engine::imageSize() { return 0; }
bool Engine::prepare(const JobOptions &, Status &st) { return notAvailable(QStringLiteral("The image layout"), st); }
#endif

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
    // Written beside the target and renamed at the end, so a failed run leaves no image behind.
    const QString part = imagePath_ + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return st.set(Err::ImageFileFailed,
                      QStringLiteral("Cannot create the image file %1: %2").arg(imagePath_, out.errorString()));
    auto fail = [&](int code, const QString &text) {
        out.close();
        out.remove();
        return st.set(code, text);
    };
    const qint64 total = source.sizeBytes();
    const qint64 chunk = bufferBytes(options);
    QByteArray buffer(int(chunk), Qt::Uninitialized);
    EventObserver observer(events_, abort_, chunk);
    observer.progress(0, total, 0);
    qint64 written = 0;
    while (written < total) {
        if (abort_)
            return fail(Err::Aborted, QStringLiteral("The image was aborted"));
        qint64 got = 0;
        QString error;
        if (!source.read(buffer.data(), std::min(chunk, total - written), got, error))
            return fail(Err::ReadFailed, error);
        if (got == 0)
            return fail(Err::ImageFileFailed,
                        QStringLiteral("The image data ended after %1 of %2 bytes").arg(written).arg(total));
        if (out.write(buffer.constData(), got) != got)
            return fail(Err::ImageFileFailed,
                        QStringLiteral("Cannot write the image file %1: %2").arg(imagePath_, out.errorString()));
        written += got;
        observer.progress(written, total, 0);
    }
    observer.finalizing();
    if (!out.flush())
        return fail(Err::ImageFileFailed,
                    QStringLiteral("Cannot write the image file %1: %2").arg(imagePath_, out.errorString()));
    out.close();
    if (QFile::exists(imagePath_) && !QFile::remove(imagePath_))
        return fail(Err::ImageFileFailed, QStringLiteral("Cannot replace the image file %1").arg(imagePath_));
    if (!out.rename(imagePath_))
        return fail(Err::ImageFileFailed, QStringLiteral("Cannot create the image file %1").arg(imagePath_));
    return st.set(0, {});
}

bool Engine::burn(const JobOptions &options, Status &st)
{
    st.clear();
    if (running_.exchange(true)) {
        st.set(Err::Busy, QStringLiteral("The engine is busy with another job"));
        events_->burnDone(st.text);
        return false;
    }
    abort_ = false;
    [&] {
        Device d;
        if (!device(0, d, st))
            return;
#ifdef QM_HAVE_IMAGE
        if (project_.projectType() == ptAudio) {
            notAvailable(QStringLiteral("Audio CD writing"), st);
            return;
        }
        auto stream = project_.openStream();
        if (!stream) {
            st.set(Err::NotPrepared, project_.lastError().text.isEmpty()
                                         ? QStringLiteral("The project has not been prepared")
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
        p.startLba = project_.firstSector();
        EventObserver observer(events_, abort_, p.bufferBytes);
        if (d.drive->writeDataSession(source, p, observer, st) && sw.contains(osEjectAfterBurn)) {
            Status ignore;
            d.drive->eject(ignore);
        }
#else
        notAvailable(QStringLiteral("The image layout"), st);
#endif
    }();
    if (!st.ok() && st.text.isEmpty())
        st.text = QStringLiteral("The burn failed (error %1)").arg(st.code);
    running_ = false;
    events_->burnDone(st.ok() ? QString() : st.text);
    return st.ok();
}

// ---- imported sessions, reading, audio ------------------------------------------------------------

bool Engine::isoVolumeInfo(TVolumeInfo &info, Status &st)
{
    info = TVolumeInfo{};
    return notAvailable(QStringLiteral("Reading volume information"), st);
}

bool Engine::udfVolumeInfo(TVolumeInfo &info, Status &st)
{
    info = TVolumeInfo{};
    return notAvailable(QStringLiteral("Reading volume information"), st);
}

bool Engine::createImage(const QString &, const QString &, TImageFormat, const QVector<int> &, int, bool,
                         const JobOptions &, Status &st)
{
    notAvailable(QStringLiteral("Reading discs into images"), st);
    events_->burnDone(st.text);
    return false;
}

bool Engine::cdTextTags(int index, TCDTextTags &disc, Status &st)
{
    disc = TCDTextTags{};
    std::shared_ptr<devices::Drive> d;
    QVector<TCDTextTags> texts;
    if (!realDrive(index, d, st) || !d->cdText(texts, st) || texts.isEmpty())
        return false;
    disc = texts.first();
    cdTexts_ = texts;
    return true;
}

bool Engine::cdTextTrackTags(int track, TCDTextTags &tags, Status &st)
{
    tags = TCDTextTags{};
    if (track < 1 || track >= cdTexts_.size())
        return st.set(Err::NoSuchTrack, QStringLiteral("There is no CD-Text for track %1").arg(track));
    tags = cdTexts_[track];
    return st.set(0, {});
}

int Engine::playTime(const QString &) { return 0; }

bool Engine::setAudioFileProperty(const QString &, const TCDTextTags &, int, const QVector<int> &, Status &st)
{
    return notAvailable(QStringLiteral("Audio CD writing"), st);
}

bool Engine::setWriteCDTextInUnicode(bool, Status &st)
{
    return notAvailable(QStringLiteral("Audio CD writing"), st);
}

}  // namespace tessamond

// ---- entry points ---------------------------------------------------------------------------------

extern "C" {
__attribute__((visibility("default"))) int tessamond_abi_version() { return tessamond::kAbiVersion; }

__attribute__((visibility("default"))) tessamond::IEngine *tessamond_create(tessamond::IEngineEvents *events)
{
    return events ? new tessamond::Engine(events) : nullptr;
}

__attribute__((visibility("default"))) void tessamond_destroy(tessamond::IEngine *engine) { delete engine; }
}
