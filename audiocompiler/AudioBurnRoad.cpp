#include "audiocompiler/AudioBurnRoad.h"

#include "audiocompiler/AudioCapacity.h"
#include "common/burn/BeforeBurn.h"
#include "common/burn/DataDiscRoad.h"
#include "common/burn/RunFigures.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <algorithm>
#include <cmath>

namespace sonvell {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

const QString kRoot = QStringLiteral("\\");

}   // namespace

CdTextEntry TrackText(const TrackRow &row)
{
    return {row.Title, row.Performer, row.Songwriter, row.Composer, row.Arranger, row.Message, row.ISRC};
}

void ApplyEngineOptions(const BurnSettings &settings, TBurningOptions &options)
{
    options.Switches.set(osUnderrunProtection, settings.BurnProof);
    options.Switches.set(osPerformOPC, settings.OPC);
    options.Switches.set(osEjectAfterBurn, settings.Eject);
    switch (settings.Method) {
    case 0: options.WriteMethod = wmTAO; break;
    case 1: options.WriteMethod = wmDAO; break;
    case 2: options.WriteMethod = wmDAO96; break;
    default: break;
    }
}

QString TracksLine(int rowCount, qint64 totalSeconds)
{
    const QString length = QStringLiteral(" (") + FormatSeconds(totalSeconds) + QLatin1Char(')');
    if (rowCount == 1)
        return QStringLiteral("1 ") + T("v3.1.2", "Track", "track") + length;
    return QString::number(rowCount) + QLatin1Char(' ') + T("v8.0", "Tracks2", "tracks") + length;
}

// ---- the component's calls ----------------------------------------------------------------------

void SdkAudioEngine::SetDiskSession(int session) { m_sdk.SetDiskSession(session); }
void SdkAudioEngine::SetWriteCDTextInUnicode(int on) { m_sdk.SetWriteCDTextInUnicode(on); }
void SdkAudioEngine::SetAudioFileProperty(const QString &name, const CdTextEntry &t, int pause)
{
    m_sdk.SetAudioFileProperty(name, t.Title, t.Performer, t.Songwriter, t.Composer, t.Arranger, t.Message, t.Code, pause);
}
bool SdkAudioEngine::AddFile(const QString &path) { return m_sdk.AddFile(path, kRoot, QString(), false, spDontSavePath); }
int SdkAudioEngine::DirectoryCount()
{
    TFileEntries entries;
    m_sdk.LoadDirectory(kRoot, entries);
    return m_sdk.GetDirectoryCount();
}
bool SdkAudioEngine::SetAudioTrackRange(const QString &name, qint64 first, qint64 frames)
{
    return m_sdk.SetAudioTrackRange(name, first, frames);
}
bool SdkAudioEngine::AddAudioTrackPart(const QString &name, const QString &path, qint64 first, qint64 frames)
{
    return m_sdk.AddAudioTrackPart(name, path, first, frames);
}
bool SdkAudioEngine::Prepare() { return m_sdk.Prepare(); }
int SdkAudioEngine::LastError() { return m_sdk.LastError(); }
QString SdkAudioEngine::LastErrorText() { return m_sdk.LastErrorText(); }
QStringList SdkAudioEngine::AudioNotes() { return m_sdk.AudioNotes(); }

// ---- the hand-over ------------------------------------------------------------------------------

TrackHandOver::TrackHandOver(burn::Job &job, std::unique_ptr<IAudioEngine> engine, const AudioBurnJob &input, int *notesLogged)
    : m_job(job), m_engine(std::move(engine)), m_in(input), m_notesLogged(notesLogged)
{
}

void TrackHandOver::Run()
{
    IAudioEngine &e = *m_engine;
    const bool cdText = m_in.settings.CDText;
    e.SetDiskSession(0);
    e.SetWriteCDTextInUnicode(m_in.settings.Unicode ? -1 : 0);
    if (cdText)
        e.SetAudioFileProperty(kRoot, m_in.disc, 0);
    const auto refused = [&](qsizetype i) {
        const QString text = e.LastErrorText();
        m_job.WorkerLog(burn::Stamped(T("v3.1", "UnableTrack", "Unable to add track") + QStringLiteral(" #")
                                      + QString::number(i + 1) + QStringLiteral(" (Error ") + QString::number(e.LastError())
                                      + QLatin1Char(')') + (text.isEmpty() ? QString() : QStringLiteral(": ") + text)),
                        burn::LogKind::Error);
        m_refused << int(i + 1);
    };
    for (qsizetype i = 0; i < m_in.tracks.size(); ++i) {
        if (m_cancel)
            return;
        const TrackRow &row = m_in.tracks[i];
        ++m_done;
        // Every track that cannot be added is named; the disc is not written without it.
        if (!e.AddFile(row.Source)) {
            refused(i);
            continue;
        }
        // The track's entry in the engine's root is named by the count of entries after its addition.
        const QString name = QStringLiteral("%1").arg(e.DirectoryCount(), 2, 10, QLatin1Char('0'));
        // A part of its file, and the parts of other files it ends with.
        const bool ranged = (row.Start <= 0 && row.Length < 0) || e.SetAudioTrackRange(name, row.Start, row.Length);
        if (!ranged || !std::all_of(row.Following.cbegin(), row.Following.cend(), [&](const TrackPart &p) {
                return e.AddAudioTrackPart(name, p.Source, p.Start, p.Length);
            })) {
            refused(i);
            continue;
        }
        e.SetAudioFileProperty(name, cdText ? TrackText(row) : CdTextEntry{}, row.Pause);
    }
    if (m_cancel || !m_refused.isEmpty())
        return;
    m_prepared = e.Prepare();
    m_error = m_prepared ? 0 : e.LastError();
    m_errorText = m_prepared ? QString() : e.LastErrorText();
    if (!m_prepared && m_error == 0)
        m_error = -1;   // a failure without a code is still a failure
    if (!m_prepared)
        return;
    // What the engine changed to write the disc: texts shortened, characters it cannot hold.
    const QStringList notes = e.AudioNotes();
    for (const QString &note : notes)
        m_job.WorkerLog(burn::Stamped(note), burn::LogKind::Normal);
    if (m_notesLogged)
        *m_notesLogged = int(notes.size());
}

QString TrackHandOver::StatusText() const { return QStringLiteral("%1 / %2").arg(m_done.load()).arg(m_in.tracks.size()); }

burn::StepResult TrackHandOver::Outcome()
{
    const QString failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    if (!m_cancel && !m_refused.isEmpty()) {
        QStringList rows;
        for (int r : m_refused)
            rows << QStringLiteral("#%1").arg(r);
        return burn::StepResult::Fail(burn::Stamped(failed + QStringLiteral(" (")
                                                    + T("v3.1", "UnableTrack", "Unable to add track") + QLatin1Char(' ')
                                                    + rows.join(QStringLiteral(", ")) + QLatin1Char(')')),
                                      failed);
    }
    // Not enough space: the engine says how much the tracks need and how much the disc holds.
    if (!m_cancel && m_error == 145 && !m_errorText.isEmpty()) {
        const QString generic = T("Messages", "NotEnough", "There is not enough space on the disc");
        const QString reason = m_errorText.startsWith(generic) ? m_errorText : generic + QStringLiteral(": ") + m_errorText;
        return burn::StepResult::Fail(burn::Stamped(failed + QStringLiteral(" (") + reason + QLatin1Char(')')), failed);
    }
    // A Cancel confirmed while the engine prepared counts too: the burn must not start.
    const burn::PrepareOutcome o = burn::DecidePrepareOutcome(m_cancel, m_error, m_errorText, 0);
    switch (o.kind) {
    case burn::PrepareOutcome::Start: return {};
    case burn::PrepareOutcome::Cancelled: return {burn::StepResult::Cancelled, o.line, o.action};
    case burn::PrepareOutcome::Failed: break;
    }
    return burn::StepResult::Fail(o.line, o.action);
}

// ---- the road -----------------------------------------------------------------------------------

burn::JobRoad::Traits AudioBurnRoad::GetTraits() const
{
    Traits t;
    t.drive = true;
    t.copies = true;
    t.speedTexts = true;
    t.opcLine = true;
    t.verify = false;              // an audio CD has no files to read back
    t.applyingLine = false;        // "Preparing compilation" instead
    t.preparationWindow = false;   // the process panel shows the hand-over; its Cancel stops it
    t.writing = T("Strings", "Writing", "Writing to disc") + QStringLiteral("...");
    t.cancelQuestion = burn::BurnCancelQuestion();
    t.runFailed = T("Messages", "BurnFailed", "Burn process failed");
    t.runSucceeded = T("Messages", "BurnSuccess", "Burn process completed successfully");
    t.successAction = T("Messages", "Success", "Process completed successfully");
    t.remainingAtStart = T("v3.0", "Calculation", "Calculation") + QStringLiteral("...");
    t.notErased = T("Messages2", "NotErasedAudio", "The disc was not erased, so what it holds is kept.");
    return t;
}

burn::CopyCheck AudioBurnRoad::CheckBeforeCopy(burn::Job &job)
{
    const bool noDisc = !job.Host().ReadMedium();
    burn::BurnRequest request;
    request.audioCd = true;
    return burn::CopyCheckFor(burn::DecideBeforeBurn(burn::ReadMediumFacts(job.Sdk(), noDisc), request), job);
}

void AudioBurnRoad::SetUpCopy(burn::Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    burn::SdkSpeedEngine speeds(sdk);
    burn::ApplyWriteSpeed(speeds, m_in.speeds, m_in.settings.AudioLowSpeed);
    sdk.SetProjectType(ptAudio);
    ApplyEngineOptions(m_in.settings, sdk.Options);
    // The job unlocks the drive after the burn and then ejects it when asked: the engine's own eject
    // would open the tray once more before that.
    sdk.Options.Switches.remove(osEjectAfterBurn);
}

QStringList AudioBurnRoad::HeaderLines(burn::Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    const QString disc = burn::DiscType(sdk.MediumInformation, burn::DiscTypeNames::WithBluRayLayers);
    const QString speed = QString::number(sdk.BurnSpeed()) + QLatin1Char(' ') + T("Strings", "KBS", "KB/s");
    return {job.Settings().caption, m_in.driveEntry,
            disc + (m_in.settings.CDText ? QStringLiteral(", CD-Text, ") : QStringLiteral(", ")) + speed};
}

burn::StepResult AudioBurnRoad::BeforePreparation(burn::Job &job)
{
    // More than 99 tracks and tracks shorter than four seconds are refused by the engine's Prepare,
    // which measures every track to the sample.
    job.Log().Add(burn::Stamped(T("Messages", "Prepare", "Preparing compilation")));
    return {};
}

std::unique_ptr<burn::PreparationTask> AudioBurnRoad::MakePreparation(burn::Job &job)
{
    m_notesLogged = 0;
    return std::make_unique<TrackHandOver>(job, MakeEngine(job.Sdk()), m_in, &m_notesLogged);
}

void AudioBurnRoad::BeforeRun(burn::Job &job)
{
    qint64 total = 0;
    for (const TrackRow &row : m_in.tracks)
        total += row.Seconds + row.Pause;
    job.Log().Add(burn::Stamped(TracksLine(int(m_in.tracks.size()), total)));
}

void AudioBurnRoad::RunEngine(TFoxBurnerSDK &sdk) { sdk.Burn(); }

void AudioBurnRoad::AfterRun(burn::Job &job, const QString &error)
{
    const QStringList notes = job.Sdk().AudioNotes();
    for (qsizetype i = m_notesLogged; i < notes.size(); ++i)
        job.Log().Add(burn::Stamped(notes[i]));
    // A file that ended before its length leaves silence where the list has music: whoever watches
    // reads it in the log, a run nobody watches does not complete.
    if (const QStringList silent = job.Sdk().AudioShortTracks(); error.isEmpty() && job.Unattended() && !silent.isEmpty())
        job.FailRun(silent.join(QStringLiteral("; ")));
}

QStringList AudioBurnRoad::FirstProgressLines(burn::Job &, double imageSize)
{
    return {burn::GroupedNumber(std::llround(imageSize / 1048576.0)) + QLatin1Char(' ') + T("Strings2", "MB", "MB"),
            T("Strings", "BurnStart", "Burn process started")};
}

}   // namespace sonvell
