// One job of a task program, from the checks before the first copy to the end of the last: the
// checks of the medium, the steps before the engine runs (a continued session, a conversion, the
// preparation of the compilation), the engine's run on a worker thread with its progress figures,
// the verification, the totals, unlock and eject, the saved log, further copies, shut-down and the
// exit switch. It has no window: it reports through signals and its log, and asks its questions
// through Host(): the IJobHost it was made with, which a window answers with dialogs and a test
// with scripted answers, or for an unattended job (-X) an UnattendedHost around it, which asks
// nobody and takes the answer that loses nothing.
//
// Each program gives its differences as a JobRoad (the data disc burn, the image make, the disc
// copy, the audio burn, the media burn). The job runs on the thread that owns it, driven by that
// thread's event loop; only the preparation, the engine's run and the verification run on workers.
//
//     burn::Job job(sdk_Burner, host);
//     connect(&job, &burn::Job::ActionChanged, pnl_Action, &QLabel::setText);   // ... and the rest
//     job.Start(road, settings);   // returns at once; Finished() reports the end
#pragma once

#include "common/burn/BurnLog.h"
#include "common/burn/JobHost.h"
#include "common/burn/JobLog.h"
#include "common/burn/RunFigures.h"
#include "common/burn/Verify.h"
#include "engine/component/DiscFiles.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TFoxBurnerSDK;
class TWorkerThread;

namespace burn {

class Job;

// ---- what a program gives: its road ---------------------------------------------------------------

// What the checks before a copy decided.
struct CopyCheck {
    enum Kind {
        Start,           // go on with the copy
        InsertPrompt,    // ask for another disc (message, media); OK checks again
        EraseQuestion,   // ask to erase the rewritable disc (message is the question); OK erases and starts
        Refuse,          // a warning (message) and the job stops
        Stop,            // the job stops without a word
    } kind = Start;
    QString message;
    QString media;
    // A cancelled erase question of a further copy counts that copy as done (the boot disc road).
    bool cancelSkipsFurtherCopy = false;
};

// The result of a step before the engine runs.
struct StepResult {
    enum Kind { Go, Failed, Cancelled } kind = Go;
    QString line;     // the red log line (with its time), empty for Go
    QString action;   // the action text shown, empty for Go
    static StepResult Fail(const QString &line, const QString &action) { return {Failed, line, action}; }
};

// Work that runs on the job's worker thread before the engine runs (the preparation of a
// compilation, the hand-over of audio tracks). Log lines may be written from the worker through
// the job's WorkerLog.
class PreparationTask {
public:
    virtual ~PreparationTask() = default;
    virtual void Run() = 0;      // worker thread
    virtual void Cancel() = 0;   // any thread
    virtual bool Cancelled() const = 0;
    // The status text of the preparation window at this moment (main thread, every 100 ms).
    virtual QString StatusText() const = 0;
    // What the road does next, decided after Run has returned (main thread).
    virtual StepResult Outcome() = 0;
};

// The figures of the engine's progress event as the road counts them.
struct RunProgress {
    float percent = 0;
    float deviceBuffer = 0;
    double bytesWritten = 0;
    double imageSize = 0;
};

class JobRoad {
public:
    virtual ~JobRoad() = default;

    // Texts and switches of the variant.
    struct Traits {
        bool drive = true;               // a drive is written or read: unlock, eject, dismount
        bool copies = true;              // "Disc #n of m" and further copies
        bool speedTexts = true;          // the engine's burn speed is the average speed until measured
        bool opcLine = false;            // "OPC activated" before the run
        bool verify = false;             // the written files can be read back
        bool totalsWhenLong = true;      // the time and speed totals only when the log holds more than 7 lines
        bool clearEngine = true;         // ClearAll between copies and at the end (a kept DVD-Video tree: false)
        bool applyingLine = true;        // "Applying settings" at the start of each copy
        bool cancelFillsBar = true;      // Cancel shows the disc bar full and the writing text at 100%
        QString startAction;             // the action text as a copy starts; empty: "Preparing compilation..."
        bool finalizeStep = true;        // the engine's finalize event closes the run ("Closing track");
                                         // false: the run goes on to its burn-done event as it is
        bool fullCaptionAtEnd = false;   // the caption shows "100% " after every copy, also one that
                                         // ended before the run (a failed or cancelled preparation)
        int endDelayMs = 100;            // the end of a copy follows the engine's burn-done event after this
                                         // long (0: as soon as the event has been handled)
        // The preparation shows its window, whose Cancel stops it at once. Without the window the
        // process panel's Cancel stops it, after the cancel question when the road asks one.
        bool preparationWindow = true;
        QString writing;            // str_Writing: "Writing to disc..."
        QString cancelQuestion;     // asked before Abort; empty: no question
        QString runFailed;          // "Burn process failed" (+ " (" + error + ")"); empty: the error alone
        QString runSucceeded;       // "Burn process completed successfully"
        QString successAction;      // "Process completed successfully"
        QString remainingAtStart;   // the remaining time until it is known; empty: "calculation..."
        QString notErased;          // an unattended job's erase refused: what that keeps; empty: the files
    };
    virtual Traits GetTraits() const = 0;

    // Before each copy: the volume label and the checks of the medium; may read the medium and
    // ask questions through the job's host (Job::Host).
    virtual CopyCheck CheckBeforeCopy(Job &job) = 0;
    // After the checks, before anything of the copy is logged: write speed, project type, options.
    virtual void SetUpCopy(Job &job) {}
    // Lines written into an empty log (the first copy after the log was cleared).
    virtual QStringList HeaderLines(Job &job) = 0;
    // Steps on the main thread after the header, before the copy's time and its "Disc #n of m"
    // line start: work done once for the job rather than for a copy (a video conversion), whose
    // time the totals leave out. A failure ends the job as a failed preparation does.
    virtual StepResult BeforeCopyStarts(Job &job) { return {}; }
    // Steps on the main thread before the preparation (a continued session, a conversion).
    virtual StepResult BeforePreparation(Job &job) { return {}; }
    // The preparation on the worker; null when there is none.
    virtual std::unique_ptr<PreparationTask> MakePreparation(Job &job) { return nullptr; }
    // Right before the engine's run starts (after the sleep and OPC lines).
    virtual void BeforeRun(Job &job) {}
    // The engine's operation on the worker thread: Burn, or CreateImage. Ends with OnBurnDone.
    virtual void RunEngine(TFoxBurnerSDK &sdk) = 0;
    // The progress event's figures in bytes (a disc copy counts sectors).
    virtual RunProgress Progress(float percent, float deviceBuffer, double bytesWritten, double imageSize)
    {
        return {percent, deviceBuffer, bytesWritten, imageSize};
    }
    // Lines of the first progress event, each logged with its time ("1234 files (700 MB)",
    // "Burn process started"); none by default.
    virtual QStringList FirstProgressLines(Job &job, double imageSize) { return {}; }
    // The average speed and the remaining time are measured from this many bytes written on.
    virtual double SpeedStartBytes() const { return kSpeedStartBytes; }
    virtual std::optional<qint64> RemainingSeconds(double bytesWritten, double imageSize, qint64 ticks) const
    {
        return burn::RemainingSeconds(bytesWritten, imageSize, ticks);
    }
    // After the engine's run ended, before its result is logged (a disc copy unlocks the drive
    // and completes its CUE sheet). A step of its own that fails calls Job::FailRun.
    virtual void AfterRun(Job &job, const QString &error) {}
    // Opens the written disc for the verification (main thread), with the files the compilation
    // put on it and how many there are; null with `error` set when it cannot be read.
    virtual std::unique_ptr<DiscFiles> OpenVerification(Job &job, QHash<QString, QString> &manifest, qint64 &totalFiles,
                                                        QString &error)
    {
        return nullptr;
    }
    // The trees of the written disc to read back, one pass each (see burn::VerifyDisc), and how
    // many files there are; none with `error` set when the disc cannot be read. By default the one
    // reader of OpenVerification.
    virtual std::vector<VerifyPass> OpenVerificationPasses(Job &job, qint64 &totalFiles, QString &error);
    // The totals of a copy; by default the time and average speed (see Traits::totalsWhenLong).
    virtual LogLines Totals(Job &job);
};

// ---- the job ------------------------------------------------------------------------------------

struct JobSettings {
    int copies = 1;
    int device = 0;              // the engine's device number (drive-list index + 1), 0 for none
    QChar driveLetter;           // for the dismount
    bool eject = false;          // setting Eject
    bool saveLog = false;        // setting SaveLog
    bool preventSleep = false;   // setting Sleep
    bool opc = false;            // setting OPC ("OPC activated")
    bool verify = false;         // setting Verify; the process panel may change it during the run
    bool shutDown = false;       // "Shutdown when done"; may change during the job
    bool exitSwitch = false;     // -X: close when done, ask nothing
    QString caption;             // MainCaption: the window caption kept for the job
};

// What every program gives its jobs alike (see TProcessPanel::SettingsFor).
struct JobSwitches {
    bool saveLog = false;        // setting SaveLog
    bool preventSleep = false;   // setting Sleep
    bool exitSwitch = false;     // -X
    QString caption;             // MainCaption
};
// The drive a job writes or reads and what it does with it; none for an image make.
struct JobDrive {
    int device = 0;
    QChar driveLetter;
    int copies = 1;
    bool eject = false;
    bool opc = false;
    bool verify = false;
};
// The settings of a job from those and the process panel's "Shutdown when done".
JobSettings SettingsOf(const JobSwitches &switches, const JobDrive &drive, bool shutDown);

enum class JobState { Idle, Checking, Preparing, Running, Verifying, Finishing, Ended };

// How the job ended.
struct JobResult {
    bool started = false;     // the process panel was shown (a copy began)
    bool completed = false;   // every copy was written (and verified when verification was on)
    bool cancelled = false;
    bool close = false;   // the program closes now (shut-down or the exit switch)
};

// The display of the process panel.
struct ProgressDisplay {
    std::optional<int> buffer;        // percent
    std::optional<int> disc;          // percent
    std::optional<QString> written;   // "350 of 700 MB written"
};

class Job : public QObject {
    Q_OBJECT
public:
    Job(TFoxBurnerSDK &sdk, IJobHost &host, QObject *parent = nullptr);
    ~Job() override;

    // Starts a job of settings.copies copies; returns at once. A job that is running refuses.
    bool Start(JobRoad &road, const JobSettings &settings);

    // The Cancel button: stops a verification without a question; during the run asks the road's
    // cancel question and aborts the engine; during the preparation cancels it (after the cancel
    // question when the preparation has no window of its own).
    void Cancel();
    // Back to the compilation (Advance): the log is cleared; refused while busy.
    void Dismiss();
    // Saves the log as log.txt; a failure becomes a red line with the system's reason.
    bool SaveLog();
    // The process panel's ticks. An unattended job verifies as its settings say: it built no
    // verification lists when they say not to, so a tick on its panel is given back.
    void SetVerify(bool on);
    void SetShutDown(bool on) { s_.shutDown = on; }

    // A job holds the window: checks, preparation, run, verification, or a worker still running.
    bool Busy() const;
    // Cancel can be pressed (a run that was not aborted yet, or a verification).
    bool CanCancel() const { return cancelEnabled_; }
    JobState State() const { return state_; }
    const JobResult &Result() const { return result_; }

    // ---- for the road -----------------------------------------------------------------------------
    TFoxBurnerSDK &Sdk() { return sdk_; }
    // Where the job's questions go: the window's host, or for an unattended job (-X) the
    // UnattendedHost around it.
    IJobHost &Host() { return unattended_ ? *unattended_ : host_; }
    bool Unattended() const { return unattended_ != nullptr; }
    const JobSettings &Settings() const { return s_; }
    JobLog &Log() { return log_; }
    int Copy() const { return copy_; }   // the copy in hand, from 0
    // Log lines handed from a worker thread to the owner's thread (waits until added).
    void WorkerLog(const QString &line, LogKind kind);
    // The speed unit (KB/s of 1x) of the medium, for the average speed.
    void SetSpeedUnit(int unit) { speedUnit_ = unit; }
    qint64 ElapsedSeconds() const { return cs_.elapsed; }
    QString ElapsedText() const;
    QString AverageSpeed() const { return cs_.averageSpeed; }
    // The engine's run of the copy in hand has begun: something may have been written.
    bool RunStarted() const { return cs_.runStarted; }
    bool Failed() const { return cs_.failed; }
    // From AfterRun: the engine's run succeeded but what the road does after it failed; the copy
    // ends as a failed run with `error` as its reason.
    void FailRun(const QString &error) { cs_.runFailure = error; }

signals:
    void StateChanged(burn::JobState state);
    // The process panel: shown for a copy (before its preparation) and back to the end state.
    void ProcessShown();
    void CopyEnded();
    // Progress figures, times and bars back to their empty state.
    void DisplayReset();
    void ActionChanged(const QString &text);
    void CaptionChanged(const QString &caption);
    void ProgressChanged(const burn::ProgressDisplay &display);
    void ElapsedChanged(const QString &text);
    void RemainingChanged(const QString &text);
    void CancelEnabledChanged(bool enabled);
    void VerifyTicked(bool on);   // the process panel's "Verify disc" as the run starts
    // The preparation window: shown as the preparation starts (its Cancel may come at once).
    void PreparationShown(const QString &status);
    void PreparationStatus(const QString &status);
    void PreparationHidden();
    // The verification.
    void VerifyStarted(qint64 totalFiles);
    void VerifyFile(const QString &name);
    void VerifyFileProgress(int percent);
    void VerifyChecked(qint64 checked, qint64 totalFiles);
    void VerifyEnded();
    // The job has ended; Result() tells how.
    void Finished(const burn::JobResult &result);

private:
    void SetState(JobState s);
    void BeginCopy();
    void StartCopy();
    void StartPreparation();
    void PreparationDone();
    void EndCopyEarly(const StepResult &r);
    void StartRun();
    void OnProcess(float percent, float deviceBuffer, float cache, double bytesWritten, double imageSize);
    void OnFinalize();
    void OnBurnDone(const QString &error);
    void RunWorkerEnded();
    void CancelPreparation();
    void AbortRun();
    void StartVerify();
    struct VerifyState;
    void ShowVerifyProgress(VerifyState &state);
    void VerifyDone();
    void AfterTheRun();
    void FinishCopy();
    void EndJob(bool afterCopy);
    void UpdateProgress();
    void SpeedTick();
    void SetCancelEnabled(bool on);
    void SetCaption(const QString &caption);
    // A pause that lets a watching user see the finished state: `ms`, or none in an unattended run.
    int WatchedPauseMs(int ms) const { return unattended_ ? 0 : ms; }
    void ResetDisplay();

    // What each copy starts afresh, from its checks to its end.
    struct CopyState {
        bool failed = false;             // no verification, no further copies
        bool prepareCancelled = false;   // the drive is left as it was
        bool runStarted = false;         // the engine's run began: something may have been written
        bool running = false;            // the engine's run is under way and its burn-done has not come
        bool finalizing = false;
        bool progressStarted = false;
        RunProgress last;
        int discBar = 0;
        QString runFailure;   // FailRun's reason
        qint64 elapsed = 0, speedTicks = 0;
        QString averageSpeed;
    };

    TFoxBurnerSDK &sdk_;
    IJobHost &host_;
    std::unique_ptr<UnattendedHost> unattended_;   // the job in hand runs unattended
    JobRoad *road_ = nullptr;
    JobRoad::Traits traits_;
    JobSettings s_;
    JobLog log_;
    JobState state_ = JobState::Idle;
    JobResult result_;
    int copy_ = 0;
    CopyState cs_;
    bool anyFailure_ = false;   // something of the job failed: it did not complete
    bool lastCopy_ = false;     // no further copy after this one
    bool cancelEnabled_ = false;
    bool headerDue_ = true;   // the road's header goes into the log at the next copy
    int speedUnit_ = 0;
    QString caption_;

    std::unique_ptr<PreparationTask> prep_;
    TWorkerThread *worker_ = nullptr;   // preparation and the engine's run
    TWorkerThread *verifier_ = nullptr;
    std::atomic<bool> verifyCancelled_{false};
    std::shared_ptr<VerifyState> verify_;

    QTimer tmrProgress_, tmrSpeed_, tmrElapsed_, tmrPrepare_, tmr100_;
};

}   // namespace burn

Q_DECLARE_METATYPE(burn::ProgressDisplay)
Q_DECLARE_METATYPE(burn::JobResult)
Q_DECLARE_METATYPE(burn::JobState)
