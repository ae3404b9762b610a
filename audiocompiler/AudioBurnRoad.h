// The burn of Sonvell's track list onto an audio CD, as a road of the shared job (common/burn/Job.h):
// before each copy the checks of the medium (a blank CD-R or CD-RW; a used CD-RW erased first);
// the write speed and the engine options; the log header; the hand-over of every track with its
// pause and CD-Text and the engine's Prepare on the job's worker (a Cancel stops it); the burn; the
// first progress lines. Nothing of an audio CD is read back, so no verification follows. No window
// is involved: the window hands over its rows and choices, and tests run the road on emulated drives.
#pragma once

#include "audiocompiler/Settings.h"
#include "audiocompiler/TrackList.h"
#include "common/burn/Job.h"
#include "common/burn/WriteSpeed.h"

#include <atomic>
#include <functional>
#include <memory>

struct TBurningOptions;

namespace sonvell {

// The seven texts of one SetAudioFileProperty call, in its order: a track's CD-Text with its ISRC,
// or the disc's with its catalogue number (EAN).
struct CdTextEntry {
    QString Title, Performer, Songwriter, Composer, Arranger, Message, Code;
    bool operator==(const CdTextEntry &) const = default;
};
CdTextEntry TrackText(const TrackRow &row);

// The switches and write method of the options (ApplyEngineOptions): underrun protection, OPC
// and eject set or cleared, the other switches untouched; Method 0 TAO, 1 DAO, 2 DAO with the
// 96-byte subchannel; another Method leaves the write method as it is.
void ApplyEngineOptions(const BurnSettings &settings, TBurningOptions &options);


// "1 track (03:20)" or "3 tracks (12:04)": the count of rows and their lengths with the pauses.
QString TracksLine(int rowCount, qint64 totalSeconds);

// The engine calls of the hand-over; the component's by default, a recording one in tests.
class IAudioEngine {
public:
    virtual ~IAudioEngine() = default;
    virtual void SetDiskSession(int session) = 0;
    virtual void SetWriteCDTextInUnicode(int on) = 0;   // -1 on, 0 off
    virtual void SetAudioFileProperty(const QString &name, const CdTextEntry &text, int pause) = 0;
    // AddFile(path, "\", "", not a video, spDontSavePath); false with LastError set.
    virtual bool AddFile(const QString &path) = 0;
    // LoadDirectory("\") and GetDirectoryCount: the entries of the root after the last addition.
    virtual int DirectoryCount() = 0;
    // SetAudioTrackRange: the track `name` is `frames` CD frames of its file from `first` (-1: to the end).
    virtual bool SetAudioTrackRange(const QString &name, qint64 first, qint64 frames) = 0;
    // AddAudioTrackPart: the track `name` ends with `frames` CD frames of the file `path` from `first`.
    virtual bool AddAudioTrackPart(const QString &name, const QString &path, qint64 first, qint64 frames) = 0;
    virtual bool Prepare() = 0;
    virtual int LastError() = 0;
    virtual QString LastErrorText() = 0;
    // What the engine changed of the disc to write it (CD-Text shortened, ...), after Prepare.
    virtual QStringList AudioNotes() = 0;
};

class SdkAudioEngine : public IAudioEngine {
public:
    explicit SdkAudioEngine(TFoxBurnerSDK &sdk) : m_sdk(sdk) {}
    void SetDiskSession(int session) override;
    void SetWriteCDTextInUnicode(int on) override;
    void SetAudioFileProperty(const QString &name, const CdTextEntry &text, int pause) override;
    bool AddFile(const QString &path) override;
    int DirectoryCount() override;
    bool SetAudioTrackRange(const QString &name, qint64 first, qint64 frames) override;
    bool AddAudioTrackPart(const QString &name, const QString &path, qint64 first, qint64 frames) override;
    bool Prepare() override;
    int LastError() override;
    QString LastErrorText() override;
    QStringList AudioNotes() override;

private:
    TFoxBurnerSDK &m_sdk;
};

// What the window hands over for one job.
struct AudioBurnJob {
    QVector<TrackRow> tracks;   // the rows in list order
    CdTextEntry disc;           // str_Title ... str_Message, str_EAN
    BurnSettings settings;      // CDText, Unicode, the switches, Method, AudioLowSpeed
    burn::SpeedList speeds;     // the write-speed list with the chosen entry
    QString driveEntry;         // "D: Vendor Product" for the log header
};

// The hand-over of the tracks and the engine's Prepare, on the job's worker. A track the engine
// refuses is logged in red with its row number and error code, and the copy fails without being
// written (a disc without a track that was asked for is no success). What the engine changed of
// the disc (CD-Text shortened, characters replaced) is logged after Prepare. A Cancel stops before
// the next track and before Prepare.
class TrackHandOver : public burn::PreparationTask {
public:
    // notesLogged: how many of the engine's notes the log holds afterwards.
    TrackHandOver(burn::Job &job, std::unique_ptr<IAudioEngine> engine, const AudioBurnJob &input, int *notesLogged = nullptr);
    void Run() override;
    void Cancel() override { m_cancel = true; }
    bool Cancelled() const override { return m_cancel; }
    QString StatusText() const override;
    burn::StepResult Outcome() override;

private:
    burn::Job &m_job;
    std::unique_ptr<IAudioEngine> m_engine;
    const AudioBurnJob &m_in;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_done{0};
    bool m_prepared = false;
    int m_error = 0;
    QString m_errorText;
    QList<int> m_refused;   // rows (from 1) the engine refused
    int *m_notesLogged;
};

class AudioBurnRoad : public burn::JobRoad {
public:
    explicit AudioBurnRoad(AudioBurnJob input) : m_in(std::move(input)) {}

    const AudioBurnJob &Input() const { return m_in; }
    // The engine calls of the hand-over (the component's by default). Replaceable for tests.
    std::function<std::unique_ptr<IAudioEngine>(TFoxBurnerSDK &)> MakeEngine = [](TFoxBurnerSDK &sdk) {
        return std::unique_ptr<IAudioEngine>(new SdkAudioEngine(sdk));
    };

    Traits GetTraits() const override;
    burn::CopyCheck CheckBeforeCopy(burn::Job &job) override;
    void SetUpCopy(burn::Job &job) override;
    QStringList HeaderLines(burn::Job &job) override;
    burn::StepResult BeforePreparation(burn::Job &job) override;
    std::unique_ptr<burn::PreparationTask> MakePreparation(burn::Job &job) override;
    void BeforeRun(burn::Job &job) override;
    void RunEngine(TFoxBurnerSDK &sdk) override;
    QStringList FirstProgressLines(burn::Job &job, double imageSize) override;
    // What the burn changed beyond the preparation's notes (damaged audio skipped, ...). A file that
    // ended before its length fails an unattended run.
    void AfterRun(burn::Job &job, const QString &error) override;

private:
    AudioBurnJob m_in;
    int m_notesLogged = 0;
};

}   // namespace sonvell
