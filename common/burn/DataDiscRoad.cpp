/*
 * Drives the burning of a data disc as a JobRoad, covering its traits, the check before each copy,
 * the engine setup, the preparation, the run, the totals and the verification. CopyCheckFor turns
 * a BurnDecision into the CopyCheck the job acts on. MakePreparation keeps a raw pointer to its
 * task, and BeforeRun copies the task's manifests into manifest_ and recorded_ before the job
 * frees it. The verification methods read those copies.
 */
#include "common/burn/DataDiscRoad.h"

#include "common/burn/BeforeBurn.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QDateTime>

#include <algorithm>

namespace burn {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

QString BurnCancelQuestion()
{
    return T("v2.1.5", "Cancel1", "If you stop this disc burn now, your disc will not be readable.") + QStringLiteral("\n\n")
           + T("v2.1.5", "Cancel2", "Are you sure you want to cancel?") + QLatin1Char('\n');
}

CopyCheck CopyCheckFor(const BurnDecision &d, Job &job, bool cancelSkipsFurtherCopy)
{
    CopyCheck c;
    switch (d.kind) {
    case BurnDecision::Start:
        // The speed unit is set only when the disc will be written or erased; a prompt or a
        // refusal leaves the job's unit as it was.
        job.SetSpeedUnit(d.speedUnit);
        c.kind = CopyCheck::Start;
        break;
    case BurnDecision::MissingBootImage:
        c.kind = CopyCheck::Refuse;
        c.message = d.message;
        break;
    case BurnDecision::InsertPrompt:
        c.kind = CopyCheck::InsertPrompt;
        c.message = d.message;
        c.media = d.media;
        break;
    case BurnDecision::EraseQuestion:
        job.SetSpeedUnit(d.speedUnit);
        c.kind = CopyCheck::EraseQuestion;
        c.message = EraseQuestionText();
        c.cancelSkipsFurtherCopy = cancelSkipsFurtherCopy;
        break;
    }
    return c;
}

JobRoad::Traits DataDiscRoad::GetTraits() const
{
    Traits t;
    t.drive = true;
    t.copies = true;
    t.speedTexts = true;
    t.opcLine = true;
    t.verify = true;
    t.writing = T("Strings", "Writing", "Writing to disc") + QStringLiteral("...");
    t.cancelQuestion = BurnCancelQuestion();
    t.runFailed = T("Messages", "BurnFailed", "Burn process failed");
    t.runSucceeded = T("Messages", "BurnSuccess", "Burn process completed successfully");
    t.successAction = T("Messages", "Success", "Process completed successfully");
    return t;
}

CopyCheck DataDiscRoad::CheckBeforeCopy(Job &job)
{
    // A refusal given with the inputs ends every copy before the label or the medium is touched.
    if (!in_.refusal.isEmpty()) {
        CopyCheck refused;
        refused.kind = CopyCheck::Refuse;
        refused.message = in_.refusal;
        return refused;
    }
    TFoxBurnerSDK &sdk = job.Sdk();
    // The label is shown only when it comes from the template, and not when the imported session's
    // label is reused.
    const bool sessionName = in_.fields.MultiLabel && !in_.sessionLabel.isEmpty();
    const QString label = BurnVolumeLabel(in_.fields.MultiLabel, in_.sessionLabel, in_.fields.str_DiscTitle,
                                          QDateTime::currentDateTime(), job.Copy());
    if (!sessionName && in_.showLabel)
        in_.showLabel(label);
    sdk.Options.VolumeLabel = label;

    // ReadMedium returning false is treated as no disc in the drive.
    const bool noDisc = !job.Host().ReadMedium();
    BurnRequest request;
    request.bootMode = in_.bootMode;
    request.blankOnly = in_.blankOnly;
    request.multiDVD = in_.multiDVD;
    request.discSizeIndex = in_.discSizeIndex;
    request.bootImage = in_.fields.BootImage;
    // A boot or media disc must be blank, so for these a cancelled erase question also skips the
    // further copies.
    return CopyCheckFor(DecideBeforeBurn(ReadMediumFacts(sdk, noDisc), request), job, in_.bootMode || in_.blankOnly);
}

void DataDiscRoad::ApplyOptions(TFoxBurnerSDK &sdk)
{
    ApplyEngineOptions(in_.fields, in_.bootMode, in_.fsIndex, Program::Corvale, EngineOptionObjects::Of(sdk), maxChars_);
}

void DataDiscRoad::SetUpProject(TFoxBurnerSDK &sdk)
{
    // SetUpCopy applies the write speed before this, so the speed is in place ahead of the project
    // type and the options.
    sdk.SetProjectType(ProjectTypeFor(in_.bootMode, in_.fsIndex));
    ApplyOptions(sdk);
}

void DataDiscRoad::SetUpCopy(Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    SdkSpeedEngine speeds(sdk);
    ApplyWriteSpeed(speeds, in_.speeds, in_.fields.bool_LowSpeed);
    SetUpProject(sdk);
}

QStringList DataDiscRoad::HeaderLines(Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    return LogHeader(job.Settings().caption, in_.driveEntry, DiscType(sdk.MediumInformation),
                     FileSystemText(in_.fsIndex, sdk.ISOInfo, sdk.UDFOptions, sdk.Options.Switches), sdk.BurnSpeed());
}

StepResult DataDiscRoad::BeforePreparation(Job &job)
{
    // A continued disc: its session is the base of the new one, with the user's removals and
    // renamings of its items applied. Without it the new session would drop the old files.
    if (!in_.reloadSession)
        return {};
    // A failed reload stops the copy with the reload's error stamped, under the "Prepare process
    // failed" action.
    job.Log().Add(Stamped(T("Captions2", "LoadSession", "Loading session")));
    QString error;
    if (in_.reloadSession(error))
        return {};
    return StepResult::Fail(Stamped(error), T("v3.0", "PrepareFailed", "Prepare process failed"));
}

std::unique_ptr<PreparationTask> DataDiscRoad::MakePreparation(Job &job)
{
    PrepareSettings settings = in_.prepare;
    settings.maxChars = maxChars_;
    // Rock Ridge names turn off short-name conversion and raise the name limit to at least 127
    // characters.
    if (in_.rockRidgeNames) {
        settings.shortNameConversion = false;
        settings.maxChars = std::max(maxChars_, 127);
    }
    const TFoxBurnerSDK &sdk = job.Sdk();
    // The engine's Joliet switch counts too, except in a UDF DVD project.
    settings.joliet = settings.joliet || (sdk.Options.Switches.contains(osJolietFileSystem) && sdk.ProjectType() != ptUDFDVD);
    // Without Joliet, Rock Ridge and UDF every reader takes its names from the ISO 9660 tree.
    if (sdk.ProjectType() == ptData && !settings.joliet && !in_.rockRidgeNames
        && !sdk.Options.Switches.contains(osRockRidgeFileSystem))
        settings.isoOnly = DiscNames::Rules::ForIso(sdk.ISOInfo.Level, sdk.ISOInfo.AllowLowercaseNames,
                                                    sdk.ISOInfo.AllowLongISO9660Names);
    // Only a disc that may be verified needs the lists: one of a window, whose tick decides as the
    // run ends, or of an unattended job that verifies.
    settings.recordNames = GetTraits().verify && (job.Settings().verify || !job.Unattended());
    // A start time given in the settings is kept; otherwise the current time is used.
    if (!settings.startTime.isValid())
        settings.startTime = QDateTime::currentDateTime();
    // Both are cleared so that a copy whose preparation fails does not verify against the lists of
    // the previous copy.
    manifest_.clear();
    recorded_.clear();
    auto task = std::make_unique<CompilationPreparation>(job, settings, in_.root, in_.totalFiles);
    // prep_ does not own the task; the returned unique_ptr passes ownership to the job.
    prep_ = task.get();
    return task;
}

void DataDiscRoad::RunEngine(TFoxBurnerSDK &sdk) { sdk.Burn(); }

void DataDiscRoad::BeforeRun(Job &)
{
    if (prep_) {
        manifest_ = prep_->Manifest();
        recorded_ = prep_->Recorded();
    }
    prep_ = nullptr;   // the job frees the task before the next copy
}

QStringList DataDiscRoad::FirstProgressLines(Job &, double imageSize)
{
    return {FilesLine(in_.totalFiles, imageSize), T("Strings", "BurnStart", "Burn process started")};
}

std::unique_ptr<DiscFiles> DataDiscRoad::OpenVerification(Job &, QHash<QString, QString> &manifest, qint64 &totalFiles,
                                                          QString &error)
{
    manifest = manifest_;
    totalFiles = in_.totalFiles;
    // Without a disc reader the error is "no reader" and no disc is returned.
    if (!in_.openWrittenDisc) {
        error = QStringLiteral("no reader");
        return nullptr;
    }
    return in_.openWrittenDisc(error);
}

LogLines DataDiscRoad::Totals(Job &job)
{
    if (!GetTraits().totalsWhenLong)
        return {};
    // A copy that ended before the engine's run wrote nothing: no write speed to report.
    return TotalsLines(job.Log().LineCount(), job.ElapsedText(), job.RunStarted() ? job.AverageSpeed() : QString());
}

std::vector<VerifyPass> DataDiscRoad::OpenVerificationPasses(Job &job, qint64 &totalFiles, QString &error)
{
    std::vector<VerifyPass> passes;
    // This gives one pass when there is no tree reader or no recorded names. When recorded names
    // exist, only the first tree's list is used, and it is marked complete.
    if (!in_.openWrittenTree || recorded_.isEmpty()) {
        // One reader showing the disc as the system does: its files by the names of the tree
        // such a reader prefers.
        VerifyPass pass;
        QHash<QString, QString> unused;
        pass.disc = OpenVerification(job, unused, totalFiles, error);
        if (!pass.disc)
            return passes;
        if (!recorded_.isEmpty()) {
            pass.manifest = recorded_.first().files;
            pass.complete = true;
        } else {
            pass.manifest = manifest_;
        }
        passes.push_back(std::move(pass));
        return passes;
    }
    // Otherwise there is one pass per recorded tree, and a tree that fails to open keeps its error
    // in openError instead of ending the loop.
    totalFiles = in_.totalFiles;
    for (const ManifestTree &tree : std::as_const(recorded_)) {
        VerifyPass pass;
        pass.name = TreeName(tree.tree);
        pass.manifest = tree.files;
        pass.complete = true;
        pass.disc = in_.openWrittenTree(tree.tree, pass.openError);
        passes.push_back(std::move(pass));
    }
    return passes;
}

}   // namespace burn
