#include "common/burn/ImageMakeRoad.h"

#include "common/burn/ImageFiles.h"

#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/SystemServices.h"

#include <QDir>
#include <QSet>

#include <cmath>

namespace burn {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

QString MakeCancelQuestion() { return T("v2.1.5", "Cancel2", "Are you sure you want to cancel?"); }

QString ImageIsSourceText(const QString &imagePath)
{
    return QStringLiteral("The image file %1 is one of the files of the compilation: the make would replace it. Choose "
                          "another name for the image.")
        .arg(QDir::toNativeSeparators(imagePath));
}

ImageMakeRoad::ImageMakeRoad(DataDiscJob input, QString imagePath, QString volumeLabel)
    : DataDiscRoad(std::move(input)), imagePath_(std::move(imagePath)), volumeLabel_(std::move(volumeLabel))
{
}

JobRoad::Traits ImageMakeRoad::GetTraits() const
{
    Traits t;
    t.drive = false;
    t.copies = false;
    t.speedTexts = false;
    t.opcLine = false;
    t.verify = false;
    t.totalsWhenLong = false;
    t.finalizeStep = false;
    t.fullCaptionAtEnd = true;
    t.writing = T("v3.0", "WritingImage", "Writing to image") + QStringLiteral("...");
    t.cancelQuestion = MakeCancelQuestion();
    t.runFailed = T("v3.0", "WriteFailed", "Build process failed");
    t.runSucceeded = T("v3.0", "WriteProcess", "Build process completed successfully");
    t.successAction = T("Messages", "Success", "Process completed successfully");
    return t;
}

CopyCheck ImageMakeRoad::CheckBeforeCopy(Job &)
{
    // No medium: the other checks were the Make command's. The image replaces the file at its
    // path only when the make succeeds; that file must not be one of the sources, unless it is the
    // earlier image itself (made into its own folder), which is left out of the new one.
    const ImageAmongSources found = FindImageAmongSources(in_.root, imagePath_);
    in_.prepare.leaveOut = QSet<QString>(found.sources.cbegin(), found.sources.cend());
    leftOut_ = found.sources.size();
    if (found.sources.isEmpty() || found.earlierImage)
        return {};
    CopyCheck c;
    c.kind = CopyCheck::Refuse;
    c.message = ImageIsSourceText(imagePath_);
    return c;
}

void ImageMakeRoad::ApplyOptions(TFoxBurnerSDK &sdk)
{
    ApplyEngineOptions(in_.fields, in_.bootMode, in_.fsIndex, Program::Tamberin, EngineOptionObjects::Of(sdk), maxChars_);
}

void ImageMakeRoad::SetUpCopy(Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    sdk.Options.VolumeLabel = volumeLabel_;
    // The engine writes a new file and puts it in place of an existing one only when the make has
    // succeeded: nothing is deleted beforehand.
    sdk.SetImageFilePath(imagePath_);
    SetUpProject(sdk);
}

QStringList ImageMakeRoad::HeaderLines(Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    return {job.Settings().caption, QDir::toNativeSeparators(imagePath_),
            FileSystemText(in_.fsIndex, sdk.ISOInfo, sdk.UDFOptions, sdk.Options.Switches), QString()};
}

QStringList ImageMakeRoad::FirstProgressLines(Job &, double imageSize)
{
    return {FilesLine(in_.totalFiles - leftOut_, imageSize), T("Strings", "BuildStart", "Build process started")};
}

LogLines ImageMakeRoad::Totals(Job &job)
{
    // After every make, also after a failure (the size of whatever file exists then).
    return ImageTotals(imagePath_, job.ElapsedText());
}

}   // namespace burn
