/*
 * Drives one job through its copies on the owner's thread. Start fixes the road, its traits and
 * the settings; BeginCopy runs the road's medium checks; StartCopy logs the header and runs the
 * road's main-thread steps; then a preparation or the engine's run goes to the worker thread. The
 * engine's events fill the copy state, which timers turn into progress, speed, remaining time and
 * caption. OnBurnDone logs the result and, after a pause, starts the verification on a second
 * worker or calls FinishCopy, which writes the totals, releases the drive, saves the log and
 * begins the next copy or ends the job with Finished. cs_ is reset at each copy, while
 * anyFailure_, lastCopy_ and result_ span the whole job.
 */
#include "common/burn/Job.h"

#include "common/burn/Verify.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/SystemServices.h"
#include "platform/WorkerThread.h"

#include <QMutex>
#include <QThread>

#include <utility>

namespace burn {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Runs once during static initialisation so the three types can travel through queued signal
// connections; the constructor's Q_UNUSED names it so the variable counts as used.
const int kRegistered = [] {
    qRegisterMetaType<burn::ProgressDisplay>();
    qRegisterMetaType<burn::JobResult>();
    qRegisterMetaType<burn::JobState>();
    return 0;
}();

}   // namespace

// Copies the fields one by one; shutDown comes separately because the process panel's tick can
// change it during the job (see SetShutDown).
JobSettings SettingsOf(const JobSwitches &switches, const JobDrive &drive, bool shutDown)
{
    JobSettings s;
    s.copies = drive.copies;
    s.device = drive.device;
    s.driveLetter = drive.driveLetter;
    s.eject = drive.eject;
    s.saveLog = switches.saveLog;
    s.preventSleep = switches.preventSleep;
    s.opc = drive.opc;
    s.verify = drive.verify;
    s.shutDown = shutDown;
    s.exitSwitch = switches.exitSwitch;
    s.caption = switches.caption;
    return s;
}

LogLines JobRoad::Totals(Job &job)
{
    // A road whose traits turn totalsWhenLong off gets no lines here; otherwise TotalsLines is
    // given the log's line count and decides from it.
    if (!GetTraits().totalsWhenLong)
        return {};
    return TotalsLines(job.Log().LineCount(), job.ElapsedText(), job.AverageSpeed());
}

// The default single pass wraps OpenVerification's reader; when that reader is null the vector
// stays empty, which StartVerify treats as an unreadable disc.
std::vector<VerifyPass> JobRoad::OpenVerificationPasses(Job &job, qint64 &totalFiles, QString &error)
{
    VerifyPass pass;
    pass.disc = OpenVerification(job, pass.manifest, totalFiles, error);
    std::vector<VerifyPass> passes;
    if (pass.disc)
        passes.push_back(std::move(pass));
    return passes;
}

// What the verification worker shares with the owner's thread. The worker notes its progress
// here and posts one event to show it while none is pending, so that a disc of many small files
// does not flood the window with an event per file.
struct Job::VerifyState {
    // Filled on the main thread before the verifier starts; result is written by the worker and
    // read only in VerifyDone, after the worker has ended.
    std::vector<VerifyPass> passes;
    qint64 totalFiles = 0;
    QString openError;
    VerifyResult result;

    // Guards the four fields below, which the worker's callbacks write and ShowVerifyProgress
    // takes and resets.
    QMutex mutex;
    QString file;          // the file being read, empty when shown
    int percent = -1;      // of that file, -1 when shown
    qint64 checked = -1;   // files checked, -1 when shown
    bool posted = false;   // an event to show them is pending
};

Job::Job(TFoxBurnerSDK &sdk, IJobHost &host, QObject *parent)
    : QObject(parent), sdk_(sdk), host_(host), worker_(new TWorkerThread(this)), verifier_(new TWorkerThread(this))
{
    Q_UNUSED(kRegistered);
    connect(&sdk_, &TFoxBurnerSDK::OnProcess, this, &Job::OnProcess);
    connect(&sdk_, &TFoxBurnerSDK::OnFinalize, this, &Job::OnFinalize);
    connect(&sdk_, &TFoxBurnerSDK::OnBurnDone, this, &Job::OnBurnDone);
    // The worker ended: in Preparing with a preparation it was the preparation, and
    // PreparationDone reads its outcome; in Running it was the engine's run, and RunWorkerEnded
    // covers a run whose burn-done event never came.
    connect(worker_, &TWorkerThread::OnTerminate, this, [this] {
        if (state_ == JobState::Preparing && prep_)
            PreparationDone();
        else if (state_ == JobState::Running)
            RunWorkerEnded();
    });
    connect(verifier_, &TWorkerThread::OnTerminate, this, &Job::VerifyDone);
    // A cleared log starts with the header again; lines written before a job (an unattended
    // run's messages) do not take its place.
    connect(&log_, &JobLog::Cleared, this, [this] { headerDue_ = true; });

    // Progress is redrawn ten times a second; speed and elapsed time tick once a second; tmr100_
    // fires once, 100 ms after being started, to show "100% " in the caption.
    tmrProgress_.setInterval(100);
    tmrPrepare_.setInterval(100);
    tmrSpeed_.setInterval(1000);
    tmrElapsed_.setInterval(1000);
    tmr100_.setInterval(100);
    tmr100_.setSingleShot(true);
    connect(&tmrProgress_, &QTimer::timeout, this, &Job::UpdateProgress);
    connect(&tmrSpeed_, &QTimer::timeout, this, &Job::SpeedTick);
    connect(&tmrElapsed_, &QTimer::timeout, this, [this] {
        // The elapsed time counts timer ticks, not wall-clock time, so it covers only the spans
        // when tmrElapsed_ runs (not BeforeCopyStarts, not between copies).
        ++cs_.elapsed;
        emit ElapsedChanged(ElapsedText());
    });
    connect(&tmrPrepare_, &QTimer::timeout, this, [this] {
        if (prep_)
            emit PreparationStatus(prep_->StatusText());
    });
    connect(&tmr100_, &QTimer::timeout, this, [this] { SetCaption(QStringLiteral("100% ") + s_.caption); });
}

Job::~Job()
{
    // Never leave a worker running on a freed job: stop the engine and the readers, then wait.
    verifyCancelled_ = true;
    // verifyCancelled_ is set first so the verifier's cancelled callback returns true; the SDK is
    // disconnected before Abort so its remaining events no longer reach this job.
    if (prep_)
        prep_->Cancel();
    if (worker_->Running()) {
        sdk_.disconnect(this);
        sdk_.Abort();
    }
    worker_->WaitFor();
    verifier_->WaitFor();
}

bool Job::Start(JobRoad &road, const JobSettings &settings)
{
    if (Busy())
        return false;
    road_ = &road;
    traits_ = road.GetTraits();
    s_ = settings;
    // A copy count of 0 or less becomes 1, so BeginCopy always writes at least one copy.
    s_.copies = std::max(1, s_.copies);
    copy_ = 0;
    result_ = {};
    anyFailure_ = lastCopy_ = false;
    tmr100_.stop();
    log_.SetEchoToStandardError(s_.exitSwitch);
    unattended_.reset();
    // The unattended host is rebuilt for each job from that job's exit switch; Host() routes every
    // question through it while it exists.
    if (s_.exitSwitch)
        unattended_ = std::make_unique<UnattendedHost>(host_, log_, traits_.notErased);
    BeginCopy();
    return true;
}

void Job::SetVerify(bool on)
{
    // An unattended job keeps the verification its settings chose: a changed tick is sent back
    // with the settings' value and s_.verify stays as it was.
    if (unattended_ && on != s_.verify) {
        emit VerifyTicked(s_.verify);
        return;
    }
    s_.verify = on;
}

bool Job::Busy() const
{
    // Also busy while a worker thread is still running after the state has moved on, for example
    // Ended before the engine's run has returned.
    return state_ == JobState::Checking || state_ == JobState::Preparing || state_ == JobState::Running
           || state_ == JobState::Verifying || state_ == JobState::Finishing || worker_->Running() || verifier_->Running();
}

void Job::SetState(JobState s)
{
    // StateChanged is emitted only for a real change.
    if (state_ == s)
        return;
    state_ = s;
    emit StateChanged(s);
}

QString Job::ElapsedText() const { return burn::ElapsedText(cs_.elapsed); }

void Job::Dismiss()
{
    // Refused while busy so the log is never cleared under a running copy.
    if (Busy())
        return;
    tmr100_.stop();
    log_.Clear();
    SetState(JobState::Idle);
}

void Job::WorkerLog(const QString &line, LogKind kind)
{
    // Blocks the worker until the line has been added on the owner's thread; that wait is what
    // lets the lambda capture line and kind by reference.
    worker_->Synchronize([&] { log_.Add(line, kind); });
}

// ---- before each copy ---------------------------------------------------------------------------

void Job::BeginCopy()
{
    cs_ = {};
    SetState(JobState::Checking);
    // The loop repeats only after an InsertPrompt that the host accepted: the road checks the new
    // disc from the start; every other kind returns.
    for (;;) {
        const CopyCheck c = road_->CheckBeforeCopy(*this);
        switch (c.kind) {
        case CopyCheck::Start: StartCopy(); return;
        case CopyCheck::InsertPrompt:
            if (Host().InsertDisc(c.message, c.media))
                continue;
            EndJob(false);
            return;
        case CopyCheck::EraseQuestion: {
            if (!Host().Confirm(Question::EraseDisc, c.message)) {
                // A further copy whose erase was declined counts as done; the job goes on.
                if (c.cancelSkipsFurtherCopy && copy_ > 0 && Host().SkipsDeclinedCopy()) {
                    SetState(JobState::Finishing);
                    FinishCopy();
                } else {
                    EndJob(false);
                }
                return;
            }
            // EraseDisc reports failure as a non-empty text; an empty text means the erase worked,
            // and the medium is read again before the copy starts.
            const QString error = Host().EraseDisc();
            if (!error.isEmpty()) {
                Host().Notify(Notice::Error, error);
                EndJob(false);
                return;
            }
            Host().ReadMedium();
            StartCopy();
            return;
        }
        case CopyCheck::Refuse:
            Host().Notify(Notice::Warning, c.message);
            EndJob(false);
            return;
        case CopyCheck::Stop: EndJob(false); return;
        }
    }
}

void Job::ResetDisplay()
{
    emit DisplayReset();
    // Roads that keep the engine's contents (clearEngine false) skip ClearAll here and at every
    // other ClearAll below.
    if (traits_.clearEngine)
        sdk_.ClearAll();
}

void Job::StartCopy()
{
    result_.started = true;
    ResetDisplay();
    emit ProcessShown();
    SetCancelEnabled(true);
    emit ActionChanged(traits_.startAction.isEmpty() ? T("Messages", "Prepare", "Preparing compilation") + QStringLiteral("...")
                                                     : traits_.startAction);
    emit RemainingChanged(traits_.remainingAtStart.isEmpty() ? T("v3.0", "Calculation", "calculation") + QStringLiteral("...")
                                                             : traits_.remainingAtStart);

    // SetUpCopy runs before the header so HeaderLines can read the options it set, such as the
    // file system of an image.
    road_->SetUpCopy(*this);
    platform::Taskbar().SetProgressValue(0, 100);
    platform::Taskbar().SetProgressState(platform::TaskbarState::None);
    // The header goes only into a log cleared since the last job; later copies of the same job add
    // no second header.
    if (headerDue_) {
        headerDue_ = false;
        for (const QString &line : road_->HeaderLines(*this))
            log_.Add(line);
    }
    emit ElapsedChanged(ElapsedText());
    // BeforeCopyStarts runs before tmrElapsed_ starts, so its time stays out of the copy's elapsed
    // time.
    const StepResult first = road_->BeforeCopyStarts(*this);
    if (first.kind != StepResult::Go) {
        EndCopyEarly(first);
        return;
    }
    // Until SpeedTick measures a speed, the average speed shown is the engine's set burn speed,
    // and only for roads with speedTexts.
    cs_.averageSpeed = traits_.speedTexts ? sdk_.SpeedToText(sdk_.BurnSpeed()) : QString();
    platform::Taskbar().SetProgressState(platform::TaskbarState::Normal);
    tmrElapsed_.start();
    if (traits_.copies) {
        log_.Add(QString());
        log_.Add(CopyLine(copy_, s_.copies), LogKind::Normal, true);
    }
    if (traits_.applyingLine)
        log_.Add(Stamped(T("v8.0", "ApplySettings", "Applying settings")));

    SetState(JobState::Preparing);
    if (traits_.clearEngine)
        sdk_.ClearAll();
    const StepResult before = road_->BeforePreparation(*this);
    if (before.kind != StepResult::Go) {
        EndCopyEarly(before);
        return;
    }
    // A road without preparation goes straight to the engine's run.
    prep_ = road_->MakePreparation(*this);
    if (prep_)
        StartPreparation();
    else
        StartRun();
}

void Job::StartPreparation()
{
    if (traits_.preparationWindow) {
        emit PreparationShown(prep_->StatusText());
        // The status text is refreshed every 100 ms while the preparation window is shown;
        // PreparationDone stops the timer.
        tmrPrepare_.start();
    }
    worker_->WaitFor();   // a run of the previous copy past its burn-done event returns at once
    worker_->OnExecute = [this](TWorkerThread &) { prep_->Run(); };
    worker_->Start();
}

void Job::PreparationDone()
{
    // Called only from the worker's end in the Preparing state, so prep_->Run has returned and
    // Outcome may be read.
    tmrPrepare_.stop();
    if (traits_.preparationWindow)
        emit PreparationHidden();
    const StepResult r = prep_->Outcome();
    if (r.kind != StepResult::Go) {
        EndCopyEarly(r);
        return;
    }
    StartRun();
}

void Job::EndCopyEarly(const StepResult &r)
{
    // Only a cancel marks prepareCancelled, which later makes FinishCopy leave the drive locked
    // state and eject alone.
    if (r.kind == StepResult::Cancelled) {
        cs_.prepareCancelled = true;
        result_.cancelled = true;
    }
    // Any early end is a failure: no verification, no further copy, and the job does not complete.
    cs_.failed = anyFailure_ = lastCopy_ = true;
    tmrElapsed_.stop();
    tmrSpeed_.stop();
    tmrProgress_.stop();
    if (!r.line.isEmpty())
        log_.Add(r.line, LogKind::Error);
    if (!r.action.isEmpty())
        emit ActionChanged(r.action);
    SetState(JobState::Finishing);
    FinishCopy();
}

// ---- the engine's run ---------------------------------------------------------------------------

void Job::StartRun()
{
    tmrProgress_.start();
    if (s_.preventSleep) {
        log_.Add(Stamped(T("v10.5", "NoSleep", "Anti-sleep mode activated")));
        platform::Power().SetSleepPrevented(true, QStringLiteral("Writing a disc"));
    }
    if (traits_.opcLine && s_.opc)
        log_.Add(Stamped(T("v17.7", "OPCActive", "OPC activated")));
    emit VerifyTicked(s_.verify);
    road_->BeforeRun(*this);
    cs_.runStarted = true;
    SetState(JobState::Running);
    cs_.running = true;
    // Waits for the preparation's worker to return before reusing the same thread for the engine's
    // run.
    worker_->WaitFor();
    worker_->OnExecute = [this](TWorkerThread &) { road_->RunEngine(sdk_); };
    worker_->Start();
}

void Job::OnProcess(float percent, float deviceBuffer, float, double bytesWritten, double imageSize)
{
    // Events outside a run (before StartRun or after the burn-done) are ignored.
    if (!cs_.running)
        return;
    const RunProgress p = road_->Progress(percent, deviceBuffer, bytesWritten, imageSize);
    cs_.last.bytesWritten = p.bytesWritten;
    cs_.last.imageSize = p.imageSize;
    // The first event of a run starts the speed measurement and logs the road's first lines with
    // their time.
    if (!cs_.progressStarted) {
        cs_.progressStarted = true;
        cs_.speedTicks = 0;
        tmrSpeed_.start();
        for (const QString &line : road_->FirstProgressLines(*this, p.imageSize))
            log_.Add(Stamped(line));
    }
    // Once finalizing, percent and buffer stay frozen at OnFinalize's values while bytes written
    // and size still update.
    if (!cs_.finalizing) {
        cs_.last.percent = p.percent;
        cs_.last.deviceBuffer = p.deviceBuffer;
    }
}

void Job::UpdateProgress()
{
    // Uses only the newest figures from OnProcess; discBar keeps the last shown bar so
    // ProgressFigures can compare against it.
    const ProgressView v = ProgressFigures(cs_.last.percent, cs_.last.deviceBuffer, cs_.last.bytesWritten, cs_.last.imageSize,
                                           cs_.finalizing, cs_.discBar, traits_.writing, s_.caption);
    ProgressDisplay d;
    d.buffer = v.buffer;
    d.disc = v.disc;
    d.written = v.written;
    if (v.disc) {
        cs_.discBar = *v.disc;
        emit ActionChanged(v.action);
        platform::Taskbar().SetProgressValue(*v.disc, 100);
    }
    SetCaption(v.caption);
    emit ProgressChanged(d);
}

void Job::SpeedTick()
{
    // Ticks count only once the road's start threshold of written bytes is passed, so the speed
    // and remaining time are computed from bytes and those seconds alone.
    if (cs_.last.bytesWritten < road_->SpeedStartBytes())
        return;
    ++cs_.speedTicks;
    if (const auto speed = AverageSpeedText(cs_.last.bytesWritten, cs_.speedTicks, speedUnit_))
        cs_.averageSpeed = *speed;
    if (const auto remaining = road_->RemainingSeconds(cs_.last.bytesWritten, cs_.last.imageSize, cs_.speedTicks))
        emit RemainingChanged(burn::ElapsedText(*remaining));
}

void Job::OnFinalize()
{
    // Roads without a finalize step (finalizeStep false) keep their progress running until the
    // burn-done event.
    if (!cs_.running || !traits_.finalizeStep)
        return;
    // The bar is set to 100 and the progress timer stopped so later progress events cannot move it
    // back.
    cs_.last.percent = 100;
    cs_.finalizing = true;
    tmrSpeed_.stop();
    tmrProgress_.stop();
    tmr100_.start();
    const QString closing = T("Messages", "ClosingTrack", "Closing track");
    log_.Add(Stamped(closing));
    emit ActionChanged(closing + QStringLiteral("..."));
    ProgressDisplay d;
    d.disc = 100;
    d.buffer = 0;
    d.written = QString();
    emit ProgressChanged(d);
    emit RemainingChanged(QStringLiteral("..."));
}

void Job::OnBurnDone(const QString &engineError)
{
    if (!cs_.running)
        return;
    // Cleared first so later progress events, a second burn-done and RunWorkerEnded all do
    // nothing.
    cs_.running = false;
    tmrSpeed_.stop();
    tmrProgress_.stop();
    tmr100_.start();
    platform::Taskbar().SetProgressValue(100, 100);
    cs_.runFailure.clear();
    road_->AfterRun(*this, engineError);
    // The engine's error takes precedence over the road's FailRun reason; e.g. runFailed "Burn
    // process failed" with error "X" logs "Burn process failed (X)".
    const QString error = engineError.isEmpty() ? cs_.runFailure : engineError;
    if (!error.isEmpty()) {
        cs_.failed = anyFailure_ = lastCopy_ = true;
        platform::Taskbar().SetProgressState(platform::TaskbarState::Error);
        log_.Add(Stamped(traits_.runFailed.isEmpty() ? error
                                                     : traits_.runFailed + QStringLiteral(" (") + error + QLatin1Char(')')),
                 LogKind::Error);
        emit ActionChanged(T("Messages", "Failed", "Process failed"));
        platform::Sounds().Play(platform::SoundKind::Error);
    } else {
        emit ActionChanged(traits_.successAction);
        log_.Add(Stamped(traits_.runSucceeded), LogKind::Success);
        platform::Sounds().Play(platform::SoundKind::Default);
    }
    // The process panel's tick decides, as it stands when the run ends.
    const bool verify = traits_.verify && s_.verify && !cs_.failed;
    verifyCancelled_ = false;
    SetState(verify ? JobState::Verifying : JobState::Finishing);
    // Unattended runs wait 0 ms; otherwise the road's endDelayMs lets the user see the finished
    // state before the next step.
    QTimer::singleShot(WatchedPauseMs(traits_.endDelayMs), this, verify ? &Job::StartVerify : &Job::FinishCopy);
}

void Job::RunWorkerEnded()
{
    // The engine promises one burn-done event per run; should a run end without it, the job still
    // ends, as a failure, instead of waiting for ever.
    if (!cs_.running)
        return;
    const QString text = sdk_.LastErrorText();
    // An empty engine text is replaced so the copy still counts as failed in OnBurnDone.
    OnBurnDone(text.isEmpty() ? QStringLiteral("The burn ended without a result") : text);
}

// ---- Cancel -------------------------------------------------------------------------------------

void Job::Cancel()
{
    switch (state_) {
    case JobState::Verifying:
        // Logged only once however often Cancel is pressed; the verifier reads the atomic flag
        // between its steps.
        if (!verifyCancelled_) {
            verifyCancelled_ = true;
            log_.Add(Stamped(T("Captions4", "Cancelled", "Operation cancelled by user")), LogKind::Error);
        }
        return;
    case JobState::Preparing: CancelPreparation(); return;
    case JobState::Running: {
        if (!cs_.running || !cancelEnabled_)
            return;
        // The host's question is modal; AbortRun checks again because the run may have ended while
        // it was open.
        if (!traits_.cancelQuestion.isEmpty() && !Host().Confirm(Question::CancelRun, traits_.cancelQuestion))
            return;
        AbortRun();
        return;
    }
    default: return;
    }
}

void Job::CancelPreparation()
{
    if (traits_.preparationWindow) {
        // Also before the worker has begun (a Cancel as the window shows): the preparation's
        // walk finds it first thing.
        if (prep_)
            prep_->Cancel();
        return;
    }
    // The process panel's Cancel, asked like that of a running burn.
    if (!prep_ || !cancelEnabled_)
        return;
    if (!traits_.cancelQuestion.isEmpty() && !Host().Confirm(Question::CancelRun, traits_.cancelQuestion))
        return;
    // The state may have moved from Preparing to Running while the question was open, so the
    // engine is aborted instead.
    if (state_ == JobState::Running) {
        AbortRun();   // the engine's run began while the question was open
        return;
    }
    if (state_ != JobState::Preparing || !prep_ || !cancelEnabled_)
        return;
    // Also when the worker has just returned: the outcome, decided after it, sees the cancel.
    SetCancelEnabled(false);
    prep_->Cancel();
}

void Job::AbortRun()
{
    if (!cs_.running || !cancelEnabled_)
        return;   // the run ended, or was cancelled, while the question was open
    SetCancelEnabled(false);
    const QString cancelling = T("Strings", "Cancelling", "Cancelling");
    log_.Add(Stamped(cancelling), LogKind::Error);
    emit ActionChanged(cancelling + QStringLiteral("..."));
    tmrSpeed_.stop();
    tmrProgress_.stop();
    emit RemainingChanged(QStringLiteral("..."));
    // Roads with cancelFillsBar show the disc bar full while the engine stops.
    if (traits_.cancelFillsBar) {
        ProgressDisplay d;
        d.disc = 100;
        d.written = QString();
        emit ProgressChanged(d);
        emit ActionChanged(traits_.writing + QStringLiteral(" 100%"));
    }
    result_.cancelled = true;
    // The result arrives later through OnBurnDone, which logs it as usual.
    sdk_.Abort();
}

void Job::SetCancelEnabled(bool on)
{
    if (cancelEnabled_ == on)
        return;
    cancelEnabled_ = on;
    emit CancelEnabledChanged(on);
}

// ---- verification -------------------------------------------------------------------------------

void Job::StartVerify()
{
    // Waits for the engine's worker to return before the engine is cleared or the disc released.
    AfterTheRun();
    if (traits_.drive)
        platform::ReleaseVolume(s_.driveLetter, false);   // read afresh
    tmr100_.start();
    if (traits_.clearEngine)
        sdk_.ClearAll();
    log_.Add(Stamped(T("Strings2", "VerifyStart", "Verify process started")));
    verify_ = std::make_shared<VerifyState>();
    verify_->passes = road_->OpenVerificationPasses(*this, verify_->totalFiles, verify_->openError);
    emit VerifyStarted(verify_->totalFiles);
    // With no pass, VerifyDone runs at once with the default result; the verifier is never
    // started.
    if (verify_->passes.empty()) {
        log_.Add(QStringLiteral("The disc in drive %1: cannot be read: %2")
                     .arg(s_.driveLetter)
                     .arg(verify_->openError.isEmpty() ? QStringLiteral("no reader") : verify_->openError),
                 LogKind::Error);
        VerifyDone();
        return;
    }
    // The worker holds its own reference, so the state stays alive for queued events even after
    // VerifyDone has released verify_.
    const std::shared_ptr<VerifyState> state = verify_;
    verifier_->OnExecute = [this, state](TWorkerThread &thread) {
        VerifyCallbacks cb;
        // Progress goes to the window queued, the newest figures only; the log lines wait until
        // they are added.
        const auto note = [this, state](const std::function<void(VerifyState &)> &change) {
            QMutexLocker lock(&state->mutex);
            change(*state);
            if (state->posted)
                return;
            state->posted = true;
            QMetaObject::invokeMethod(
                this, [this, state] { ShowVerifyProgress(*state); }, Qt::QueuedConnection);
        };
        cb.fileStarted = [note](const QString &name) {
            note([&](VerifyState &s) {
                s.file = name;
                s.percent = -1;
            });
        };
        cb.fileProgress = [note](int percent) { note([&](VerifyState &s) { s.percent = percent; }); };
        cb.fileChecked = [note](qint64 checked) { note([&](VerifyState &s) { s.checked = checked; }); };
        cb.cancelled = [this] { return verifyCancelled_.load(); };
        // The worker waits for each log line to be added on the owner's thread.
        cb.log = [this, &thread](const QString &line, LogKind kind) { thread.Synchronize([&] { log_.Add(line, kind); }); };
        state->result = VerifyDisc(state->passes, cb);
    };
    verifier_->Start();
}

void Job::ShowVerifyProgress(VerifyState &state)
{
    QString file;
    int percent;
    qint64 checked;
    {
        QMutexLocker lock(&state.mutex);
        // Clearing posted under the lock lets the next change post a fresh event.
        state.posted = false;
        file = std::exchange(state.file, QString());
        percent = std::exchange(state.percent, -1);
        checked = std::exchange(state.checked, -1);
    }
    // Empty or -1 means nothing new since the last event, so nothing is emitted for that figure.
    if (!file.isEmpty())
        emit VerifyFile(file);
    if (percent >= 0)
        emit VerifyFileProgress(percent);
    if (checked >= 0)
        emit VerifyChecked(checked, state.totalFiles);
}

void Job::VerifyDone()
{
    // A second call, or one after no verification began, does nothing.
    if (!verify_)
        return;
    // The worker's last figures were posted before its end was.
    const std::shared_ptr<VerifyState> state = std::move(verify_);
    // Clearing the passes releases the disc readers before the result line is logged.
    state->passes.clear();
    const auto [line, kind] = VerifyResultLine(state->result);
    log_.Add(line, kind);
    if (kind != LogKind::Success)
        anyFailure_ = true;
    emit VerifyEnded();
    SetState(JobState::Finishing);
    QTimer::singleShot(WatchedPauseMs(100), this, &Job::FinishCopy);
}

// ---- the end of a copy and of the job -----------------------------------------------------------

// The burn-done event reaches the job while the engine's run waits for it to be taken; the run
// returns at once after that. What follows it clears the engine, reads the disc and ends the job:
// after the run, never beside it (a window closing at the end would find the job busy and cancel
// instead of closing).
void Job::AfterTheRun() { worker_->WaitFor(); }

void Job::FinishCopy()
{
    AfterTheRun();
    if (traits_.fullCaptionAtEnd && !tmr100_.isActive())
        tmr100_.start();
    if (traits_.clearEngine)
        sdk_.ClearAll();
    if (traits_.drive)
        platform::ReleaseVolume(s_.driveLetter, false);
    tmrElapsed_.stop();
    for (const auto &[line, kind] : road_->Totals(*this))
        log_.Add(line, kind);
    SetCancelEnabled(false);
    cs_.running = false;
    cs_.progressStarted = false;
    ResetDisplay();
    // Only drive roads with a real device unlock and eject, and not after a cancelled preparation.
    if (traits_.drive && !cs_.prepareCancelled && s_.device > 0) {
        sdk_.UnlockDevice(s_.device);
        if (s_.eject)
            sdk_.EjectDevice(s_.device);
    }
    if (s_.preventSleep)
        platform::Power().SetSleepPrevented(false);
    if (s_.saveLog)
        SaveLog();
    emit CopyEnded();
    // e.g. 3 copies: after copy_ 1, 2 < 3 starts copy 2; after copy_ 2, 3 < 3 is false and the job
    // ends.
    if (traits_.copies && !lastCopy_ && copy_ + 1 < s_.copies) {
        ++copy_;
        BeginCopy();
        return;
    }
    EndJob(true);
}

void Job::EndJob(bool afterCopy)
{
    tmrElapsed_.stop();
    tmrSpeed_.stop();
    tmrProgress_.stop();
    tmrPrepare_.stop();
    SetCancelEnabled(false);
    prep_.reset();
    SetState(JobState::Ended);
    // Ends coming from BeginCopy pass false, so a refusal or declined disc never counts as
    // completed.
    result_.completed = afterCopy && !anyFailure_;
    // Shut-down takes precedence over the exit switch; both save the log first and ask the program
    // to close.
    if (afterCopy && s_.shutDown) {
        SaveLog();
        platform::ShutdownWindows(5);
        result_.close = true;
    } else if (s_.exitSwitch) {
        SaveLog();
        result_.close = true;
    }
    emit Finished(result_);
}

bool Job::SaveLog()
{
    QString error;
    if (SaveLogText(log_.PlainText(), QString(), &error))
        return true;
    // The log on the screen keeps what the file could not.
    log_.Add(Stamped(error), LogKind::Error);
    return false;
}

void Job::SetCaption(const QString &caption)
{
    // Emits only when the caption really changes, since UpdateProgress calls this ten times a
    // second.
    if (caption_ == caption)
        return;
    caption_ = caption;
    emit CaptionChanged(caption);
}

}   // namespace burn
