// The burn of a data or boot compilation onto a disc, as a job road: before each copy the volume
// label and the checks of the medium (insert prompt, erase question, boot image); the write speed,
// project type and options; the log header with the file system; a continued session loaded
// again; the preparation of the compilation; the engine's burn; the verification of the written
// files. The data compiler runs it as it stands; the media compiler gives its differences by
// deriving from it.
#pragma once

#include "common/burn/CompilationPreparation.h"
#include "common/burn/EngineOptions.h"
#include "common/burn/Job.h"
#include "common/burn/WriteSpeed.h"

#include <functional>

namespace burn {

// What the window hands over for one job.
struct DataDiscJob {
    bool bootMode = false;   // compilation type "BOOT"
    int fsIndex = fsUDF;     // cb_FS: 0 UDF, 1 ISO, 2 ISO+UDF
    int discSizeIndex = 1;   // cb_Disc: names the medium in the prompts
    // Only a blank disc is written (a media disc): a used one is erased or refused, and a declined
    // erase of a further copy counts that copy as done.
    bool blankOnly = false;
    OptionFields fields;   // the option fields as the options dialog left them
    SpeedList speeds;      // the write-speed list with the chosen entry
    // The compilation and how its items reach the engine (maxChars follows the options).
    pugi::xml_node root;
    qint64 totalFiles = 0;
    PrepareSettings prepare;
    // A continued disc.
    bool multiDVD = false;   // the data of a rewritable DVD or BD is continued
    QString sessionLabel;    // the volume label of the imported session
    // Loads the continued session into the engine again with the user's changes replayed (the
    // import window); empty for a new disc. A failure gives the red line.
    std::function<bool(QString &error)> reloadSession;
    // The continued session has a Rock Ridge tree, which the new session carries on: added items
    // keep their own names there, as the disc's items do (the engine makes their ISO 9660 names).
    bool rockRidgeNames = false;
    // Why the job must not start (a disc that was to be continued and cannot be): the job ends
    // with it before anything is read or written.
    QString refusal;
    // The header's drive entry ("D: Vendor Product").
    QString driveEntry;
    // The expanded volume label of each copy, for the window's label field.
    std::function<void(const QString &label)> showLabel;
    // Opens the written disc for the verification; null with `error` when it cannot be read.
    std::function<std::unique_ptr<DiscFiles>(QString &error)> openWrittenDisc;
    // Opens one tree of the written disc (UDF, Rock Ridge, Joliet, ISO 9660); null with `error`
    // when it cannot be read. When set, the verification reads every tree the disc was written
    // with; otherwise the one reader of openWrittenDisc.
    std::function<std::unique_ptr<DiscFiles>(TDiscTree tree, QString &error)> openWrittenTree;
};

class DataDiscRoad : public JobRoad {
public:
    explicit DataDiscRoad(DataDiscJob input) : in_(std::move(input)) {}

    DataDiscJob &Input() { return in_; }
    // The name-length limit the options gave the preparation.
    int MaxChars() const { return maxChars_; }

    Traits GetTraits() const override;
    CopyCheck CheckBeforeCopy(Job &job) override;
    void SetUpCopy(Job &job) override;
    QStringList HeaderLines(Job &job) override;
    StepResult BeforePreparation(Job &job) override;
    std::unique_ptr<PreparationTask> MakePreparation(Job &job) override;
    void BeforeRun(Job &job) override;
    void RunEngine(TFoxBurnerSDK &sdk) override;
    QStringList FirstProgressLines(Job &job, double imageSize) override;
    std::unique_ptr<DiscFiles> OpenVerification(Job &job, QHash<QString, QString> &manifest, qint64 &totalFiles,
                                                QString &error) override;
    std::vector<VerifyPass> OpenVerificationPasses(Job &job, qint64 &totalFiles, QString &error) override;
    // The time and, when the engine's run began, the average write speed.
    LogLines Totals(Job &job) override;

    // The option mapping of this road onto the engine (the data compiler's).
    virtual void ApplyOptions(TFoxBurnerSDK &sdk);
    // The project type and the options of a copy (SetUpCopy sets the write speed first): by
    // default the compilation's project type and ApplyOptions. A derived road gives its own here.
    virtual void SetUpProject(TFoxBurnerSDK &sdk);

protected:
    DataDiscJob in_;
    int maxChars_ = 127;
    QHash<QString, QString> manifest_;   // of the last preparation
    DiscManifest recorded_;              // its files by the names each tree records
    CompilationPreparation *prep_ = nullptr;
};

struct BurnDecision;
// The decision of the before-burn checks as the job's check of a copy (the erase question asks
// EraseQuestionText()). `cancelSkipsFurtherCopy`: a declined erase of a further copy counts it as done.
CopyCheck CopyCheckFor(const BurnDecision &d, Job &job, bool cancelSkipsFurtherCopy = false);

// The Cancel question of a running burn: "If you stop this disc burn now, ..." + "Are you sure ...".
QString BurnCancelQuestion();

}   // namespace burn
