// The preparation of a compilation document as a step of a job: the walk that hands every item to
// the engine and the layout (burn::Preparation) on the job's worker, the running count for the
// preparation window, and the outcome (cancelled, the engine's error with 175 and 145 explained,
// the walk's errors) afterwards. The data, image and media compilers share it.
#pragma once

#include "common/burn/Job.h"
#include "common/burn/Preparation.h"

#include <QMutex>

namespace burn {

class CompilationPreparation : public PreparationTask {
public:
    // `addData`: walk the compilation below `root` before the layout (else the layout alone).
    CompilationPreparation(Job &job, const PrepareSettings &settings, pugi::xml_node root, qint64 totalFiles,
                           bool addData = true);

    void Run() override;
    void Cancel() override { prep_.Cancel(); }
    bool Cancelled() const override { return prep_.Cancelled(); }
    QString StatusText() const override;
    StepResult Outcome() override;

    // Destination paths of the files handed to the engine, to their sources.
    const QHash<QString, QString> &Manifest() const { return prep_.Manifest(); }
    // The files of each tree of the prepared disc by their recorded names (see Preparation).
    const DiscManifest &Recorded() const { return prep_.Recorded(); }

private:
    SdkProjectEngine engine_;
    Preparation prep_;
    pugi::xml_node root_;
    qint64 totalFiles_;
    bool addData_;
    mutable QMutex mutex_;
    QString status_;   // set by the walk when the layout starts
};

}   // namespace burn
