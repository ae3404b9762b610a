/*
 * Runs a burn::Preparation as a job step. The constructor sends the walk's log lines to the job's
 * WorkerLog and keeps the layout's status text under a mutex. Run works on the job's worker while
 * StatusText may be read at the same time for the preparation window. Outcome afterwards turns the
 * engine's error and the walk's errors into a StepResult.
 */
#include "common/burn/CompilationPreparation.h"

#include "engine/component/TFoxBurnerSDK.h"

namespace burn {

CompilationPreparation::CompilationPreparation(Job &job, const PrepareSettings &settings, pugi::xml_node root, qint64 totalFiles,
                                               bool addData)
    : engine_(job.Sdk()), prep_(engine_, settings, [&job](const QString &line, LogKind kind) { job.WorkerLog(line, kind); }),
      root_(root), totalFiles_(totalFiles), addData_(addData)
{
    // The status is written from the walk's thread and read by StatusText, so both take the mutex.
    prep_.OnStatus = [this](const QString &text) {
        const QMutexLocker lock(&mutex_);
        status_ = text;
    };
}

void CompilationPreparation::Run() { prep_.Run(root_, addData_); }

QString CompilationPreparation::StatusText() const
{
    {
        const QMutexLocker lock(&mutex_);
        // Once the layout has posted a status, it replaces the count of checked files.
        if (!status_.isEmpty())
            return status_;
    }
    // With addData off and no status yet, the window gets an empty text.
    return addData_ ? CheckingFilesText(prep_.FilesChecked(), totalFiles_) : QString();
}

StepResult CompilationPreparation::Outcome()
{
    // DecidePrepareOutcome combines the cancel flag, the engine's last error and the walk's errors
    // into one of the three kinds.
    const PrepareOutcome o = DecidePrepareOutcome(prep_.Cancelled(), engine_.LastError(), engine_.LastErrorText(),
                                                  prep_.Errors());
    switch (o.kind) {
    case PrepareOutcome::Start: return {};
    case PrepareOutcome::Cancelled: return {StepResult::Cancelled, o.line, o.action};
    case PrepareOutcome::Failed: break;
    }
    return StepResult::Fail(o.line, o.action);
}

}   // namespace burn
