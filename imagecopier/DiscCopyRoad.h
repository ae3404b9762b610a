// The copy of a disc into an image file, as a job road: before the copy the medium is read, the
// read-error options go to the engine and the disc, the free space and the image format are
// checked (an audio CD is copied into a BIN image with a CUE sheet); the engine's CreateImage runs
// on the job's worker and reports sectors, which the road counts in bytes; an audio CD's CUE sheet
// gets the disc's CD-Text before the engine puts it in place with the BIN; after the run the drive
// is unlocked and what the engine noted is logged.
// No copies, no verification, and Cancel asks nothing.
//
//     drevik::DiscCopyRoad road({imagePath, options, driveEntry, showPath});
//     job.Start(road, settings);
#pragma once

#include "common/burn/Job.h"
#include "engine/api/EngineTypes.h"
#include "imagecopier/Settings.h"

#include <functional>

namespace drevik {

// What the window hands over for one copy.
struct DiscCopyJob {
    QString imagePath;     // the image path box at the copy command
    CopyOptions options;   // the read-error options
    QString driveEntry;    // the header's drive entry ("D: Vendor Product")
    // The image path as changed to ".bin" for an audio CD, for the path box.
    std::function<void(const QString &path)> showImagePath;
};

class DiscCopyRoad : public burn::JobRoad {
public:
    explicit DiscCopyRoad(DiscCopyJob input) : in_(std::move(input)) {}

    Traits GetTraits() const override;
    burn::CopyCheck CheckBeforeCopy(burn::Job &job) override;
    QStringList HeaderLines(burn::Job &job) override;
    burn::StepResult BeforePreparation(burn::Job &job) override;
    void BeforeRun(burn::Job &job) override;
    void RunEngine(TFoxBurnerSDK &sdk) override;
    burn::RunProgress Progress(float percent, float deviceBuffer, double bytesWritten, double imageSize) override;
    double SpeedStartBytes() const override { return 0; }
    std::optional<qint64> RemainingSeconds(double bytesWritten, double imageSize, qint64 ticks) const override;
    void AfterRun(burn::Job &job, const QString &error) override;
    burn::LogLines Totals(burn::Job &job) override;

    // Decided by the checks: the disc is an audio CD, the image path and format of the copy.
    bool IsSonvell() const { return isSonvell_; }
    const QString &ImagePath() const { return path_; }
    TImageFormat Format() const { return format_; }

private:
    DiscCopyJob in_;
    bool isSonvell_ = false;
    QString path_;
    TImageFormat format_ = ffISO;
};

// Bytes of one sector as the copy counts them: 2352 for an audio CD, else 2048.
int SectorBytes(bool audioCd);
// `path` with its extension (the part after the last dot of the file name) replaced by `extension`
// (with its dot); a name without one gets it appended.
QString WithExtension(const QString &path, const QString &extension);
// The lower-cased extension of the file name, without the dot; empty when there is none.
QString ExtensionOf(const QString &path);
// Bytes the image of `medium` needs: its used size, the whole medium for a full-capacity copy of a
// rewritable one, and raw 2352-byte sectors for the BIN image of a CD.
qint64 ImageBytesNeeded(const TMediumInfo &medium, bool cdBin, bool fullCapacity);
// The read speed, the cache and the read-error parameters of the options, set on the engine.
void ApplyReadOptions(const CopyOptions &options, TFoxBurnerSDK &sdk);
// "Copying to image".
QString CopyingText();

}   // namespace drevik
