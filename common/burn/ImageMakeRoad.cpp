#include "common/burn/ImageMakeRoad.h"

#include "common/burn/ImageFiles.h"

#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/SystemServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace burn {

namespace {

QString Text(const char *section, const char *key, const char *def)
{
    return unit_Translate::GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(def));
}

}  // namespace

QString MakeCancelQuestion() { return Text("v2.1.5", "Cancel2", "Are you sure you want to cancel?"); }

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
    t.writing = Text("v3.0", "WritingImage", "Writing to image") + QStringLiteral("...");
    t.cancelQuestion = MakeCancelQuestion();
    t.runFailed = Text("v3.0", "WriteFailed", "Build process failed");
    t.runSucceeded = Text("v3.0", "WriteProcess", "Build process completed successfully");
    t.successAction = Text("Messages", "Success", "Process completed successfully");
    return t;
}

CopyCheck ImageMakeRoad::CheckBeforeCopy(Job &)
{
    return {};   // no medium: the checks were the Make command's
}

void ImageMakeRoad::ApplyOptions(TFoxBurnerSDK &sdk)
{
    ApplyEngineOptions(in_.fields, in_.bootMode, in_.fsIndex, Program::Tamberin, EngineOptionObjects::Of(sdk), maxChars_);
}

void ImageMakeRoad::SetUpCopy(Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    sdk.Options.VolumeLabel = volumeLabel_;
    // The save dialog asked before overwriting; a failed make then leaves no stale image behind.
    if (QFileInfo(imagePath_).isFile())
        QFile::remove(imagePath_);
    sdk.SetImageFilePath(imagePath_);
    sdk.SetProjectType(ProjectTypeFor(in_.bootMode, in_.fsIndex));
    ApplyOptions(sdk);
}

QStringList ImageMakeRoad::HeaderLines(Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    return {job.Settings().caption, QDir::toNativeSeparators(imagePath_),
            FileSystemText(in_.fsIndex, sdk.ISOInfo, sdk.UDFOptions, sdk.Options.Switches), QString()};
}

QStringList ImageMakeRoad::FirstProgressLines(Job &, double imageSize)
{
    return {FilesLine(in_.totalFiles, imageSize), Text("Strings", "BuildStart", "Build process started")};
}

LogLines ImageMakeRoad::Totals(Job &job)
{
    // After every make, also after a failure (the size of whatever file exists then).
    return ImageTotals(imagePath_, job.ElapsedText());
}

}  // namespace burn
