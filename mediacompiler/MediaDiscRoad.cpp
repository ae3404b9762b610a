#include "mediacompiler/MediaDiscRoad.h"

#include "common/burn/RunFigures.h"
#include "common/compilation/CompilationDocument.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "mediacompiler/conversion/VideoHost.h"
#include "mediacompiler/conversion/VideoList.h"

namespace pellamy {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// "Prepare process failed" as the red line and the action, with the reason in the line.
burn::StepResult PrepareFailed(const QString &reason = QString())
{
    const QString failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    return burn::StepResult::Fail(burn::Stamped(reason.isEmpty() ? failed
                                                                 : failed + QStringLiteral(" (") + reason + QLatin1Char(')')),
                                  failed);
}

// A child of `folder` named `name`, compared as the compilation compares names.
pugi::xml_node Child(pugi::xml_node folder, const QString &name)
{
    const QString folded = compilation::FoldName(name);
    for (pugi::xml_node c : folder.children())
        if (compilation::FoldName(compilation::Attr(c, "name")) == folded)
            return c;
    return {};
}

// The items below `folder` that a file list marks as imported from a disc (parameter "m"), as
// shown ("/docs/a.txt"); their data lies on that disc only.
void ImportedItems(pugi::xml_node folder, const QString &path, QStringList &found, int depth = 0)
{
    if (depth > compilation::kMaxFolderDepth)
        return;
    for (pugi::xml_node c : folder.children()) {
        if (!compilation::IsDir(c) && !compilation::IsFile(c))
            continue;
        const QString itemPath = path + QLatin1Char('\\') + compilation::Attr(c, "name");
        if (!compilation::Attr(c, "parameter").isEmpty())
            found << compilation::DisplayPath(itemPath);
        else if (compilation::IsDir(c))
            ImportedItems(c, itemPath, found, depth + 1);
    }
}

}   // namespace

bool HasVideoTsIfo(pugi::xml_node root)
{
    const pugi::xml_node folder = Child(root, QStringLiteral("VIDEO_TS"));
    return compilation::IsDir(folder) && compilation::IsFile(Child(folder, QStringLiteral("VIDEO_TS.IFO")));
}

MediaDiscRoad::MediaDiscRoad(MediaDiscJob input)
    : DataDiscRoad(std::move(input.disc)), mode_(input.mode), choice_(input.choice), video_(input.video),
      convert_(std::move(input.convert))
{
    in_.blankOnly = true;
    in_.bootMode = false;
    in_.multiDVD = false;
    in_.reloadSession = nullptr;
}

bool MediaDiscRoad::DvdVideo() const { return mode_ == Mode::DVD && choice_ == DvdChoice::VideoTs; }

bool MediaDiscRoad::Converting() const { return mode_ == Mode::DVD && choice_ == DvdChoice::Convert; }

burn::JobRoad::Traits MediaDiscRoad::GetTraits() const
{
    Traits t = DataDiscRoad::GetTraits();
    t.clearEngine = !DvdVideo();
    return t;
}

void MediaDiscRoad::ApplyOptions(TFoxBurnerSDK &sdk)
{
    ApplyMediaOptions(in_.fields, mode_, burn::EngineOptionObjects::Of(sdk), maxChars_);
}

void MediaDiscRoad::SetUpProject(TFoxBurnerSDK &sdk)
{
    // The write speed is the data road's (SetUpCopy); the project type and options the mode's.
    const EngineSettings settings = EngineSettingsFor(mode_, choice_);
    sdk.SetProjectType(settings.projectType);
    ApplyEngineSettings(settings, burn::EngineOptionObjects::Of(sdk));
    ApplyOptions(sdk);
}

QStringList MediaDiscRoad::HeaderLines(burn::Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    return burn::LogHeader(job.Settings().caption, in_.driveEntry, burn::DiscType(sdk.MediumInformation), QString(),
                           sdk.BurnSpeed());
}

burn::StepResult MediaDiscRoad::BeforeCopyStarts(burn::Job &job)
{
    // The conversion comes before the copy's "Disc #1 of n" line, and its time is not the burn's.
    if (Converting() && !videosConverted_)
        return ConvertVideos(job);
    return {};
}

burn::StepResult MediaDiscRoad::BeforePreparation(burn::Job &job)
{
    // Items of a file list made from a continued disc lie on that disc only: written without
    // them, the disc would lack them without a word.
    QStringList imported;
    ImportedItems(in_.root, QString(), imported);
    if (!imported.isEmpty()) {
        QStringList shown = imported.mid(0, 5);
        if (imported.size() > shown.size())
            shown << QStringLiteral("...");
        return PrepareFailed(QStringLiteral("items imported from a disc lie only on that disc; remove them to burn the "
                                            "rest (%1): %2")
                                 .arg(imported.size())
                                 .arg(shown.join(QStringLiteral(", "))));
    }
    if (DvdVideo() && !HasVideoTsIfo(in_.root))
        return PrepareFailed(QStringLiteral("a video DVD needs the folder VIDEO_TS with its VIDEO_TS.IFO at the root of "
                                            "the compilation"));
    return {};
}

burn::StepResult MediaDiscRoad::ConvertVideos(burn::Job &job)
{
    if (!video_ || !convert_)
        return PrepareFailed(QStringLiteral("the videos cannot be converted"));
    IHostVideo &video = *video_;
    video.lst_Source().clear();
    video.lst_Convert().clear();
    convertedItems_.clear();
    video.bool_ConvertErr() = false;
    const QString folder = video.ConversionFolder();
    if (folder.isEmpty())
        return PrepareFailed(QStringLiteral("the folder for the converted videos cannot be made"));
    unit_Video::CheckForVOB(in_.root, folder, video.lst_Source(), video.lst_Convert(), &convertedItems_);
    if (video.lst_Source().isEmpty())
        return {};
    job.Log().Add(QString());
    convert_(video);
    videosConverted_ = true;
    if (video.bool_ConvertErr())
        return PrepareFailed();
    return {};
}

std::unique_ptr<burn::PreparationTask> MediaDiscRoad::MakePreparation(burn::Job &job)
{
    // Every preparation starts from an empty tree, also where the road keeps the DVD-Video tree
    // after a run: a further copy or a new compilation never carries items of an earlier one.
    job.Sdk().ClearAll();
    in_.prepare.convertedItems.clear();
    if (Converting() && video_) {
        const QStringList &targets = video_->lst_Convert();
        for (qsizetype i = 0; i < convertedItems_.size() && i < targets.size(); ++i)
            in_.prepare.convertedItems.insert(convertedItems_.at(i).hash_value(), targets.at(i));
    }
    return DataDiscRoad::MakePreparation(job);
}

}   // namespace pellamy
