/*
 * Wraps the engine library behind a Qt object. SetActive(true) loads libtessamond.so, checks its
 * interface version, creates the engine with a ComponentEvents sink and starts it, and
 * SetActive(false) takes it apart in reverse. Most calls go through QM_ENGINE_CALL, which turns
 * the engine's Status into the object's last error, kept under a mutex so LastError() and
 * LastErrorText() read a consistent pair. Events arrive on the engine's thread and reach the
 * owner's thread through ComponentEvents: progress is coalesced, the other events block the
 * engine. Disc readers are shared with the DiscFiles objects handed out, and emptied at
 * deactivation so those objects fail with an error.
 */
#include "engine/component/TFoxBurnerSDK.h"

#include "engine/api/EngineInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMutex>
#include <QThread>
#include <dlfcn.h>
#include <utility>

#include "engine/audio/AudioPreview.h"

using tessamond::Err::NotActive;

namespace tessamond {

// Receives the engine's events on the engine's thread and hands them to the component's thread.
class ComponentEvents : public IEngineEvents {
public:
    // The clock measures the gap between posted progress events, starting from construction.
    explicit ComponentEvents(TFoxBurnerSDK *sdk) : sdk_(sdk) { clock_.start(); }

    void process(float percent, float deviceBuffer, float cache, double written, double total) override
    {
        // On the owner's thread the figures go out at once, without coalescing.
        if (onOwnerThread()) {
            emit sdk_->OnProcess(percent, deviceBuffer, cache, written, total);
            return;
        }
        // Queued without waiting, coalesced: at most one progress event is pending, carrying the
        // newest figures when it is delivered, and one follows the last after kProgressGapMs at
        // the earliest (an engine reports every piece it writes; the owner's thread would wake
        // thousands of times a second for figures a window shows ten times). Figures held back
        // go before the next blocking event, so the last figures always arrive. The one event
        // queue keeps the order with the blocking events that follow.
        QMutexLocker lock(&progressMutex_);
        // The newest figures always replace the stored ones, so a pending event sends whatever is
        // latest when it runs.
        latest_ = {percent, deviceBuffer, cache, written, total};
        if (progressPending_)
            return;
        const qint64 now = clock_.elapsed();
        // Example: an event posted at 100 ms and a report at 110 ms are less than the gap apart,
        // so the figures are held. A report at 125 ms or later posts them, or the next blocking
        // event sends them first.
        if (now - lastPosted_ < kProgressGapMs) {
            progressHeld_ = true;
            return;
        }
        progressPending_ = true;
        progressHeld_ = false;
        lastPosted_ = now;
        // The lock is dropped before queueing, so the engine's thread never holds it while the
        // event is posted.
        lock.unlock();
        QMetaObject::invokeMethod(
            sdk_,
            [this] {
                QMutexLocker l(&progressMutex_);
                const Progress p = latest_;
                // Pending is cleared before the signal goes out, so a report that arrives during
                // the emit can queue the next event.
                progressPending_ = false;
                l.unlock();
                emit sdk_->OnProcess(p.percent, p.buffer, p.cache, p.written, p.total);
            },
            Qt::QueuedConnection);
    }
    void finalize() override
    {
        // Finalize and the done events wait until the owner's thread has handled them.
        deliver([this] { emit sdk_->OnFinalize(); });
    }
    void burnDone(const QString &error) override
    {
        deliver([this, error] { emit sdk_->OnBurnDone(error); });
    }
    void eraseDone(const QString &error) override
    {
        deliver([this, error] { emit sdk_->OnEraseDone(error); });
    }
    bool hasFileComparator() override
    {
        // The engine asks this to learn whether any slot is connected to the comparison signal.
        return sdk_->isSignalConnected(QMetaMethod::fromSignal(&TFoxBurnerSDK::OnCompareFilesForArrangement));
    }
    bool compareFiles(const TFileEntry &a, const TFileEntry &b) override
    {
        bool first = false;
        // The signal is emitted on the calling thread. The result is what a slot wrote into
        // `first`, and false when none set it.
        emit sdk_->OnCompareFilesForArrangement(a, b, first);
        return first;
    }

private:
    struct Progress {
        float percent = 0, buffer = 0, cache = 0;
        double written = 0, total = 0;
    };
    bool onOwnerThread() const { return QThread::currentThread() == sdk_->thread(); }
    // A blocking event, after the figures held back.
    template <typename F>
    void deliver(F f)
    {
        // The held figures are sent before the event itself, so the owner sees the final progress
        // ahead of a done event.
        const auto withHeld = [this, f] {
            QMutexLocker l(&progressMutex_);
            const bool held = std::exchange(progressHeld_, false);
            const Progress p = latest_;
            l.unlock();
            if (held)
                emit sdk_->OnProcess(p.percent, p.buffer, p.cache, p.written, p.total);
            f();
        };
        if (onOwnerThread())
            withHeld();
        else
            QMetaObject::invokeMethod(sdk_, withHeld, Qt::BlockingQueuedConnection);
    }

    TFoxBurnerSDK *sdk_;
    static constexpr qint64 kProgressGapMs = 25;
    QMutex progressMutex_;
    QElapsedTimer clock_;
    Progress latest_;
    bool progressPending_ = false;
    bool progressHeld_ = false;   // figures newer than the last event, none pending
    // Starting one gap in the past lets the first progress report be posted at once: at 0 ms, 0 -
    // (-25) is not below 25.
    qint64 lastPosted_ = -kProgressGapMs;
};

}   // namespace tessamond

namespace {
// Only one component per process may hold an active engine. Activation claims this slot and
// deactivation frees it.
std::atomic<TFoxBurnerSDK *> activeInstance{nullptr};
}

struct TFoxBurnerSDK::Private {
    void *handle = nullptr;
    tessamond::IEngine *engine = nullptr;
    tessamond_destroy_fn destroy = nullptr;
    std::unique_ptr<tessamond::ComponentEvents> events;
    QString tempPath;
    mutable QMutex errorMutex;
    int lastError = 0;
    QString lastErrorText;
    // Cached device information, slot i holding device index i + 1. infoValid marks the slots that
    // have been filled.
    mutable QVector<TDeviceInfo> infos;
    mutable QVector<bool> infoValid;
    // Disc readers handed out; released before the library goes.
    std::vector<std::weak_ptr<std::unique_ptr<tessamond::IDiscFiles>>> discReaders;
    std::unique_ptr<tessamond::audio::AudioPreview> preview;
};

TFoxBurnerSDK::TFoxBurnerSDK(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

TFoxBurnerSDK::~TFoxBurnerSDK() { SetActive(false); }

// Records the outcome of every call. It returns true only for code 0, so `return fail(0, {})`
// reports success and any other code reports failure.
bool TFoxBurnerSDK::fail(int code, const QString &text) const
{
    QMutexLocker l(&d->errorMutex);
    d->lastError = code;
    d->lastErrorText = text;
    return code == 0;
}

bool TFoxBurnerSDK::fromEngine(bool) const { return LastError() == 0; }


// The expression sees `engine` and `st`. A refusal that leaves `st` empty still gets a code and a
// text. On success the last error is cleared.
#define QM_ENGINE_CALL(expr)                                                                                                     \
    do {                                                                                                                         \
        if (!d->engine)                                                                                                          \
            return fail(NotActive, QStringLiteral("The engine is not active"));                                                  \
        tessamond::Status st;                                                                                                    \
        auto *engine = d->engine;                                                                                                \
        const bool ok = (expr);                                                                                                  \
        if (!ok && st.code == 0)                                                                                                 \
            st.set(tessamond::Err::InvalidArgument, QStringLiteral("The engine refused the call"));                              \
        return fail(ok ? 0 : st.code, ok ? QString() : st.text);                                                                 \
    } while (0)

// ---- activation and errors ----------------------------------------------------------------------

bool TFoxBurnerSDK::Active() const { return d->engine != nullptr; }

void TFoxBurnerSDK::SetActive(bool on)
{
    // Activating an active component only clears the last error. Deactivating an inactive one does
    // nothing.
    if (on == Active()) {
        if (on)
            fail(0, {});
        return;
    }
    if (!on) {
        // Abort comes first, so the job stops before the wait for the engine to go idle.
        d->engine->abort();
        // An erase may be delivering its event to this thread, waiting until it is handled: deliver
        // the component's own queued events (and nothing else) until the engine is idle.
        while (d->engine->busy()) {
            // Posted events are delivered only on the owner's thread. On any other thread, the
            // owner's own event loop has to handle them.
            if (QThread::currentThread() == thread())
                QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
            QThread::msleep(1);
        }
        // Readers are emptied before the engine goes, so the EngineDiscFiles and EngineDiscFile
        // objects still held fail with kInactive.
        for (const auto &weak : d->discReaders)
            if (const auto reader = weak.lock())
                reader->reset();
        d->discReaders.clear();
        // The engine is destroyed while the library holding its destroy function is still loaded,
        // and before the events object it reports to.
        d->destroy(d->engine);
        d->engine = nullptr;
        d->events.reset();
        dlclose(d->handle);
        d->handle = nullptr;
        d->infos.clear();
        d->infoValid.clear();
        TFoxBurnerSDK *self = this;
        // The slot is freed only when this instance holds it.
        activeInstance.compare_exchange_strong(self, nullptr);
        return;
    }
    TFoxBurnerSDK *expected = nullptr;
    // The slot is claimed before anything is loaded, so a second activation fails without touching
    // the library.
    if (!activeInstance.compare_exchange_strong(expected, this)) {
        fail(tessamond::Err::ActivationFailed, QStringLiteral("Another engine is already active in this program"));
        return;
    }
    // Undoes a partial activation: closes the library if it was opened, frees the slot and records
    // the error.
    auto release = [this](int code, const QString &text) {
        if (d->handle)
            dlclose(d->handle);
        d->handle = nullptr;
        TFoxBurnerSDK *self = this;
        activeInstance.compare_exchange_strong(self, nullptr);
        fail(code, text);
    };
    QString folder = LibraryFolder;
    if (folder.isEmpty())
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString path = folder + QStringLiteral("/libtessamond.so");
    if (!QFileInfo::exists(path))
        return release(tessamond::Err::LibraryUnavailable,
                       QStringLiteral("The engine library libtessamond.so was not found in %1").arg(folder));
    // RTLD_NODELETE keeps the library mapped even after dlclose.
    d->handle = dlopen(QFileInfo(path).absoluteFilePath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!d->handle)
        return release(tessamond::Err::LibraryUnavailable, QStringLiteral("The engine library %1 could not be loaded: %2")
                                                               .arg(path, QString::fromLocal8Bit(dlerror())));
    auto bind = [this](const char *name) { return dlsym(d->handle, name); };
    auto version = reinterpret_cast<tessamond_abi_version_fn>(bind(tessamond::kAbiVersionSymbol));
    auto create = reinterpret_cast<tessamond_create_fn>(bind(tessamond::kCreateSymbol));
    d->destroy = reinterpret_cast<tessamond_destroy_fn>(bind(tessamond::kDestroySymbol));
    // All three entry points must be present before any of them is called.
    for (auto [ptr, name] :
         {std::pair{(void *)version, tessamond::kAbiVersionSymbol}, std::pair{(void *)create, tessamond::kCreateSymbol},
          std::pair{(void *)d->destroy, tessamond::kDestroySymbol}}) {
        if (!ptr)
            return release(tessamond::Err::LibraryUnavailable,
                           QStringLiteral("The engine library %1 lacks the entry point %2").arg(path, QLatin1String(name)));
    }
    // A library with another interface version is refused before its engine is created.
    if (version() != tessamond::kAbiVersion)
        return release(tessamond::Err::LibraryUnavailable,
                       QStringLiteral("The engine library %1 has interface version %2; this program needs version %3")
                           .arg(path)
                           .arg(version())
                           .arg(tessamond::kAbiVersion));
    d->events = std::make_unique<tessamond::ComponentEvents>(this);
    // The engine reports through the events object, which must outlive it.
    tessamond::IEngine *engine = create(d->events.get());
    if (!engine) {
        d->events.reset();
        return release(tessamond::Err::LibraryUnavailable,
                       QStringLiteral("The engine library %1 could not create its engine").arg(path));
    }
    tessamond::Status st;
    // An engine that fails to start is destroyed at once. Without a code of its own the failure
    // becomes ActivationFailed.
    if (!engine->start(InitASPIType, st)) {
        d->destroy(engine);
        d->events.reset();
        return release(st.code ? st.code : tessamond::Err::ActivationFailed,
                       st.text.isEmpty() ? QStringLiteral("The engine could not be started") : st.text);
    }
    // A temp path set before activation is handed over here.
    engine->setTempPath(d->tempPath);
    d->engine = engine;
    // ASPIType shows the type the running engine was started with.
    ASPIType = InitASPIType;
    fail(0, {});
}

int TFoxBurnerSDK::LastError() const
{
    QMutexLocker l(&d->errorMutex);
    return d->lastError;
}

QString TFoxBurnerSDK::LastErrorText() const
{
    QMutexLocker l(&d->errorMutex);
    return d->lastErrorText;
}

QString TFoxBurnerSDK::TempPath() const { return d->tempPath; }

void TFoxBurnerSDK::SetTempPath(const QString &path)
{
    d->tempPath = path;
    if (d->engine)
        d->engine->setTempPath(path);
}

// ---- devices --------------------------------------------------------------------------------------

bool TFoxBurnerSDK::GetDevices()
{
    // The cache is emptied, since a new scan can give devices other indices.
    d->infos.clear();
    d->infoValid.clear();
    QM_ENGINE_CALL(engine->scanDevices(BurningDevicesOnly, EnableImageDevice, st));
}

int TFoxBurnerSDK::DeviceCount() const { return d->engine ? d->engine->deviceCount() : 0; }

QString TFoxBurnerSDK::GetDevicesEntry(int index) const { return d->engine ? d->engine->deviceEntry(index) : QString(); }

bool TFoxBurnerSDK::GetDeviceInfo(int index)
{
    if (!d->engine)
        return fail(NotActive, QStringLiteral("The engine is not active"));
    tessamond::Status st;
    TDeviceInfo info;
    if (!d->engine->deviceInfo(index, info, st))
        return fail(st.code, st.text);
    if (index >= 1) {
        // Example: caching index 3 when only one slot exists grows the cache to three slots. Slot
        // 1 stays marked invalid until its own information is fetched.
        if (d->infos.size() < index) {
            d->infos.resize(index);
            d->infoValid.resize(index);
        }
        d->infos[index - 1] = info;
        d->infoValid[index - 1] = true;
    }
    return fail(0, {});
}

TDeviceInfo TFoxBurnerSDK::GetDeviceInfoEntry(int index) const
{
    // The cache is used when it is filled. Otherwise the engine is asked directly, its error is
    // ignored and a default TDeviceInfo comes back on failure.
    if (index >= 1 && index <= d->infos.size() && d->infoValid[index - 1])
        return d->infos[index - 1];
    TDeviceInfo info;
    tessamond::Status st;
    if (d->engine)
        d->engine->deviceInfo(index, info, st);
    return info;
}

bool TFoxBurnerSDK::SetBurnDevice(int index) { QM_ENGINE_CALL(engine->setBurnDevice(index, st)); }
int TFoxBurnerSDK::BurnDevice() const { return d->engine ? d->engine->burnDevice() : 0; }
bool TFoxBurnerSDK::UnlockDevice(int index) { QM_ENGINE_CALL(engine->lockDevice(index, false, st)); }
bool TFoxBurnerSDK::EjectDevice(int index) { QM_ENGINE_CALL(engine->ejectDevice(index, st)); }
bool TFoxBurnerSDK::LoadMedium(int index) { QM_ENGINE_CALL(engine->loadMedium(index, st)); }

// ---- medium, sessions, tracks --------------------------------------------------------------------

bool TFoxBurnerSDK::GetMediumInformation(int index)
{
    // The property is reset first, so a failed call leaves it empty.
    MediumInformation = TMediumInfo{};
    QM_ENGINE_CALL(engine->mediumInfo(index, MediumInformation, st));
}

bool TFoxBurnerSDK::GetSessionInformation(int index, int session)
{
    SessionInformation = TSessionInfo{};
    QM_ENGINE_CALL(engine->sessionInfo(index, session, SessionInformation, st));
}

bool TFoxBurnerSDK::GetTrackInformation(int index, int track)
{
    TrackInformation = TTrackInfo{};
    QM_ENGINE_CALL(engine->trackInfo(index, track, TrackInformation, st));
}

bool TFoxBurnerSDK::GetISOVolumeInformation()
{
    ISOVolumeInformation = TVolumeInfo{};
    QM_ENGINE_CALL(engine->isoVolumeInfo(ISOVolumeInformation, st));
}

bool TFoxBurnerSDK::GetUDFVolumeInformation()
{
    UDFVolumeInformation = TVolumeInfo{};
    QM_ENGINE_CALL(engine->udfVolumeInfo(UDFVolumeInformation, st));
}

// ---- speeds ---------------------------------------------------------------------------------------

bool TFoxBurnerSDK::SetBurnSpeed(int kbs) { QM_ENGINE_CALL(engine->setBurnSpeed(kbs, st)); }
// Gives -1 while inactive.
int TFoxBurnerSDK::BurnSpeed() const { return d->engine ? d->engine->burnSpeed() : -1; }
QString TFoxBurnerSDK::SpeedToText(int kbs) const { return d->engine ? d->engine->speedToText(kbs) : QString(); }
int TFoxBurnerSDK::MaxReadSpeed() const { return d->engine ? d->engine->maxReadSpeed() : 0; }

// ---- disc tools -----------------------------------------------------------------------------------

bool TFoxBurnerSDK::Erase(bool Fast, bool EjectAfterErase) { QM_ENGINE_CALL(engine->erase(Fast, EjectAfterErase, st)); }
bool TFoxBurnerSDK::CloseSession(int index) { QM_ENGINE_CALL(engine->closeSession(index, st)); }

// Always reports success, even with no engine.
bool TFoxBurnerSDK::Abort()
{
    if (d->engine)
        d->engine->abort();
    return true;
}

// ---- project --------------------------------------------------------------------------------------

namespace {
// Copies the component's public settings at the moment of the call, so later changes do not reach
// a job already started.
tessamond::JobOptions jobOptions(const TFoxBurnerSDK &s)
{
    tessamond::JobOptions o;
    o.Options = s.Options;
    o.ISOInfo = s.ISOInfo;
    o.BootInfo = s.BootInfo;
    o.UDFOptions = s.UDFOptions;
    o.DVDVideoOptions = s.DVDVideoOptions;
    o.ReadErrorCorrectionParams = s.ReadErrorCorrectionParams;
    o.ReadSpeed = s.ReadSpeed;
    o.SessionToContinue = s.SessionToContinue;
    o.TempPath = s.TempPath();
    o.CueSheetCompletion = s.CueSheetCompletion;
    return o;
}
}   // namespace

TProjectType TFoxBurnerSDK::ProjectType() const { return d->engine ? d->engine->projectType() : ptNone; }
// The session to continue, as it is set now, goes with the project type.
bool TFoxBurnerSDK::SetProjectType(TProjectType type) { QM_ENGINE_CALL(engine->setProjectType(type, SessionToContinue, st)); }
int TFoxBurnerSDK::DiskSession() const { return d->engine ? d->engine->diskSession() : 0; }
bool TFoxBurnerSDK::SetDiskSession(int session) { QM_ENGINE_CALL(engine->setDiskSession(session, st)); }
bool TFoxBurnerSDK::ClearAll() { QM_ENGINE_CALL(engine->clearAll(st)); }
bool TFoxBurnerSDK::CreateDir(const QString &Dir, const QString &DestinationPath)
{
    QM_ENGINE_CALL(engine->createDir(Dir, DestinationPath, st));
}
bool TFoxBurnerSDK::AddFile(const QString &SourceFilePath, const QString &DestinationPath, const QString &FileName,
                            bool VideoFile, TSavePath SavePath)
{
    QM_ENGINE_CALL(engine->addFile(SourceFilePath, DestinationPath, FileName, VideoFile, SavePath, nullptr, st));
}
bool TFoxBurnerSDK::AddFile(const QString &SourceFilePath, const TSourceCheck &Checked, const QString &DestinationPath,
                            const QString &FileName)
{
    QM_ENGINE_CALL(engine->addFile(SourceFilePath, DestinationPath, FileName, false, spDontSavePath, &Checked, st));
}
bool TFoxBurnerSDK::SetFileAttr(const QString &FilePath, TFileAttributes Attributes)
{
    QM_ENGINE_CALL(engine->setFileAttr(FilePath, Attributes, st));
}
bool TFoxBurnerSDK::SetFileTimes(const QString &FilePath, const QDateTime &CreationTime, const QDateTime &ModificationTime,
                                 const QDateTime &AccessTime)
{
    QM_ENGINE_CALL(engine->setFileTimes(FilePath, CreationTime, ModificationTime, AccessTime, st));
}
bool TFoxBurnerSDK::SetFileUserParam(const QString &FilePath, qint64 UserParam)
{
    QM_ENGINE_CALL(engine->setFileUserParam(FilePath, UserParam, st));
}
bool TFoxBurnerSDK::RemoveFile(const QString &_File, const QString &DestinationPath)
{
    QM_ENGINE_CALL(engine->removeFile(_File, DestinationPath, st));
}
bool TFoxBurnerSDK::RemoveDir(const QString &DestinationPath) { QM_ENGINE_CALL(engine->removeDir(DestinationPath, st)); }
bool TFoxBurnerSDK::RenameFile(const QString &SourcePath, const QString &DestinationPath)
{
    QM_ENGINE_CALL(engine->renameFile(SourcePath, DestinationPath, st));
}
bool TFoxBurnerSDK::RenameDir(const QString &SourcePath, const QString &DestinationPath)
{
    QM_ENGINE_CALL(engine->renameDir(SourcePath, DestinationPath, st));
}
bool TFoxBurnerSDK::LoadDirectory(const QString &DirectoryName, TFileEntries &Contents)
{
    // The output is emptied first, so a failed call leaves it empty.
    Contents.clear();
    QM_ENGINE_CALL(engine->loadDirectory(DirectoryName, Contents, st));
}
int TFoxBurnerSDK::GetDirectoryCount() const { return d->engine ? d->engine->directoryCount() : 0; }
bool TFoxBurnerSDK::Prepare() { QM_ENGINE_CALL(engine->prepare(jobOptions(*this), st)); }
bool TFoxBurnerSDK::GetRecordedFiles(QVector<TRecordedTree> &Trees)
{
    Trees.clear();
    QM_ENGINE_CALL(engine->recordedFiles(Trees, st));
}
qint64 TFoxBurnerSDK::ImageSize() const { return d->engine ? d->engine->imageSize() : 0; }

// A caller waiting for OnBurnDone gets it even when the engine is not active.
bool TFoxBurnerSDK::Burn()
{
    if (!d->engine) {
        fail(NotActive, QStringLiteral("The engine is not active"));
        emit OnBurnDone(LastErrorText());
        return false;
    }
    tessamond::Status st;
    const bool ok = d->engine->burn(jobOptions(*this), st);
    return fail(ok ? 0 : st.code, ok ? QString() : st.text);
}

bool TFoxBurnerSDK::SetImageFilePath(const QString &path) { QM_ENGINE_CALL(engine->setImageFilePath(path, st)); }
QString TFoxBurnerSDK::ImageFilePath() const { return d->engine ? d->engine->imageFilePath() : QString(); }

// ---- reading discs --------------------------------------------------------------------------------

bool TFoxBurnerSDK::CreateImage(const QString &ImagePath, const QString &SecondPath, TImageFormat Format,
                                const QVector<int> &ImageType, int Flags, bool FullCapacity)
{
    // As with Burn, an inactive engine still emits OnBurnDone with the error.
    if (!d->engine) {
        fail(NotActive, QStringLiteral("The engine is not active"));
        emit OnBurnDone(LastErrorText());
        return false;
    }
    tessamond::Status st;
    const bool ok = d->engine->createImage(ImagePath, SecondPath, Format, ImageType, Flags, FullCapacity, jobOptions(*this), st);
    return fail(ok ? 0 : st.code, ok ? QString() : st.text);
}

QStringList TFoxBurnerSDK::ImageNotes() const { return d->engine ? d->engine->imageNotes() : QStringList(); }

bool TFoxBurnerSDK::GetCDTextTags(int index)
{
    CDTextTags = TCDTextTags{};
    QM_ENGINE_CALL(engine->cdTextTags(index, CDTextTags, st));
}

bool TFoxBurnerSDK::GetCDTextTagsContents(int track, TCDTextTags &tags)
{
    tags = TCDTextTags{};
    QM_ENGINE_CALL(engine->cdTextTrackTags(track, tags, st));
}

// ---- audio ----------------------------------------------------------------------------------------

bool TFoxBurnerSDK::LoadBassPlugin(const QString &) { return fail(0, {}); }   // decoding is built in
int TFoxBurnerSDK::GetPlayTime(const QString &path) { return d->engine ? d->engine->playTime(path) : 0; }

bool TFoxBurnerSDK::SetAudioFileProperty(const QString &Name, const QString &Title, const QString &Performer,
                                         const QString &Songwriter, const QString &Composer, const QString &Arranger,
                                         const QString &Message, const QString &IsrcOrEan, int Pause, const QVector<int> &Indexes)
{
    TCDTextTags t;
    t.Title = Title;
    t.Performer = Performer;
    t.Songwriter = Songwriter;
    t.Composer = Composer;
    t.Arranger = Arranger;
    t.Message = Message;
    // The ISRC or EAN travels in the UPC_EAN field.
    t.UPC_EAN = IsrcOrEan;
    QM_ENGINE_CALL(engine->setAudioFileProperty(Name, t, Pause, Indexes, st));
}

bool TFoxBurnerSDK::SetWriteCDTextInUnicode(int on) { QM_ENGINE_CALL(engine->setWriteCDTextInUnicode(on != 0, st)); }

bool TFoxBurnerSDK::SetAudioTrackRange(const QString &Name, qint64 FirstFrame, qint64 Frames)
{
    QM_ENGINE_CALL(engine->setAudioTrackRange(Name, FirstFrame, Frames, st));
}

QStringList TFoxBurnerSDK::AudioNotes() const { return d->engine ? d->engine->audioNotes() : QStringList(); }

bool TFoxBurnerSDK::AddAudioTrackPart(const QString &Name, const QString &Path, qint64 FirstFrame, qint64 Frames)
{
    QM_ENGINE_CALL(engine->addAudioTrackPart(Name, Path, FirstFrame, Frames, st));
}

QStringList TFoxBurnerSDK::AudioShortTracks() const { return d->engine ? d->engine->audioShortTracks() : QStringList(); }

bool TFoxBurnerSDK::PlayAudioFile(const QString &path)
{
    // The preview player is created on first use and does not need an active engine.
    if (!d->preview)
        d->preview = std::make_unique<tessamond::audio::AudioPreview>();
    if (!d->preview->play(path))
        return fail(tessamond::Err::NotAvailable, QStringLiteral("Cannot play %1").arg(path));
    return fail(0, {});
}

bool TFoxBurnerSDK::AudioFileStop()
{
    if (d->preview)
        d->preview->stop();
    return fail(0, {});
}

bool TFoxBurnerSDK::AudioPlaying() const { return d->preview && d->preview->playing(); }

// ---- files of a written disc ------------------------------------------------------------------------

namespace {

using SharedReader = std::shared_ptr<std::unique_ptr<tessamond::IDiscFiles>>;
// The error a disc reader gives once it has been emptied at deactivation.
const QString kInactive = QStringLiteral("The engine is not active");

class EngineDiscFile : public DiscFile {
public:
    EngineDiscFile(SharedReader reader, QString path, qint64 size)
        : reader_(std::move(reader)), path_(std::move(path)), size_(size)
    {
    }
    qint64 Size() const override { return size_; }
    qint64 Read(char *buf, qint64 n) override
    {
        // The shared reader is empty after deactivation, and every call then fails.
        if (!*reader_) {
            error_ = kInactive;
            return -1;
        }
        // Reads are clamped to the file's size. Example: size 10, position 8, n 4 reads 2 bytes,
        // and the next read returns 0.
        n = std::min(n, size_ - pos_);
        if (n <= 0)
            return 0;
        tessamond::Status st;
        if (!(*reader_)->read(path_, pos_, buf, n, st)) {
            error_ = st.text;
            return -1;
        }
        pos_ += n;
        return n;
    }
    QVector<QPair<qint64, qint64>> Extents() override
    {
        QVector<QPair<qint64, qint64>> runs;
        tessamond::Status st;
        // Any failure, an emptied reader included, gives an empty list.
        if (!*reader_ || !(*reader_)->extents(path_, runs, st))
            return {};
        return runs;
    }

private:
    SharedReader reader_;
    QString path_;
    qint64 size_;
    qint64 pos_ = 0;
};

class EngineDiscFiles : public DiscFiles {
public:
    EngineDiscFiles(SharedReader reader, QChar letter) : reader_(std::move(reader)), letter_(letter) {}
    QString Where() const override { return QStringLiteral("drive %1:").arg(letter_); }
    // "D:/folder/file": the disc's path under its drive letter, with the separator users see here.
    QString Display(const QString &path) const override
    {
        // Example: letter D and "\\DIR\\A.TXT" give "D:/DIR/A.TXT".
        return QString(letter_) + QLatin1Char(':') + QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }

    bool List(const QString &dir, QVector<DiscEntry> &out, QString &error) override
    {
        out.clear();
        if (!*reader_)
            return error = kInactive, false;
        TFileEntries entries;
        tessamond::Status st;
        if (!(*reader_)->list(dir, entries, st))
            return error = st.text, false;
        for (const TFileEntry &e : entries)
            out.append({e.FileName, (e.Attrib & ftDirectory) != 0, e.FileSize});
        return true;
    }

    std::unique_ptr<DiscFile> Open(const QString &path, QString &error) override
    {
        if (!*reader_)
            return error = kInactive, nullptr;
        bool directory = false;
        qint64 size = 0;
        tessamond::Status st;
        // stat gives the size the file object clamps its reads to, and tells folders apart so they
        // are refused.
        if (!(*reader_)->stat(path, directory, size, st))
            return error = st.text, nullptr;
        if (directory)
            return error = QStringLiteral("%1 is a folder").arg(path), nullptr;
        return std::make_unique<EngineDiscFile>(reader_, path, size);
    }

private:
    SharedReader reader_;
    QChar letter_;
};

}   // namespace

int TFoxBurnerSDK::DeviceIndexOfLetter(QChar letter)
{
    // Compares letters ignoring case. The index is 1-based, and 0 means no device has the letter.
    for (int i = 1; i <= DeviceCount(); ++i)
        if (GetDeviceInfoEntry(i).DriveLetter.toUpper() == letter.toUpper())
            return i;
    return 0;
}

std::unique_ptr<DiscFiles> TFoxBurnerSDK::OpenDiscFiles(int index, int session)
{
    // Only the last session of an active engine is read from a mount folder. Any other session, or
    // a device that is not mounted, goes through the engine.
    if (session == 0 && d->engine) {
        const QString mount = MountFolderOf(GetDeviceInfoEntry(index).DeviceNode);
        if (!mount.isEmpty()) {
            fail(0, {});
            return FolderDiscFiles(mount);
        }
    }
    return OpenDiscTree(index, session, dtAuto);
}

std::unique_ptr<DiscFiles> TFoxBurnerSDK::OpenDiscTree(int index, int session, TDiscTree tree)
{
    if (!d->engine)
        return fail(NotActive, kInactive), nullptr;
    tessamond::Status st;
    TDeviceInfo info;
    if (!d->engine->deviceInfo(index, info, st))
        return fail(st.code, st.text), nullptr;
    // The reader is shared by the DiscFiles object and every file it opens. The component keeps
    // only a weak reference, so it can empty the reader without keeping it alive.
    auto reader = std::make_shared<std::unique_ptr<tessamond::IDiscFiles>>();
    if (!d->engine->openDiscTree(index, session, tree, ReadErrorCorrectionParams, *reader, st))
        return fail(st.code, st.text), nullptr;
    // Readers already released are dropped from the list before the new one is added.
    d->discReaders.erase(std::remove_if(d->discReaders.begin(), d->discReaders.end(), [](const auto &w) { return w.expired(); }),
                         d->discReaders.end());
    d->discReaders.push_back(reader);
    fail(0, {});
    return std::make_unique<EngineDiscFiles>(std::move(reader), info.DriveLetter);
}
