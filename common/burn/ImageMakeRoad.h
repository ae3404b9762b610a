// The make of an image file from a data or boot compilation, as a job road: the data disc road
// without drive, medium checks, write speed, copies and verification. The engine's image device
// writes the prepared compilation into one file; the log header names the image path, the totals
// give the image's size and the time after every make, and Cancel asks only whether to cancel.
#pragma once

#include "common/burn/DataDiscRoad.h"

namespace burn {

class ImageMakeRoad : public DataDiscRoad {
public:
    // `input` as for a data disc (its drive, speed and verification parts are not used);
    // `imagePath` the file to make (an existing file of that name is replaced when the make has
    // succeeded); `volumeLabel` the label of the image (the disc-name field). A make whose image
    // path names a file of the compilation is refused before anything is written, unless that
    // file is an earlier image: it is then left out of the new one.
    ImageMakeRoad(DataDiscJob input, QString imagePath, QString volumeLabel);

    const QString &ImagePath() const { return imagePath_; }

    Traits GetTraits() const override;
    CopyCheck CheckBeforeCopy(Job &job) override;
    void SetUpCopy(Job &job) override;
    QStringList HeaderLines(Job &job) override;
    QStringList FirstProgressLines(Job &job, double imageSize) override;
    LogLines Totals(Job &job) override;
    void ApplyOptions(TFoxBurnerSDK &sdk) override;

private:
    QString imagePath_;
    QString volumeLabel_;
    qint64 leftOut_ = 0;   // file items that are the image itself
};

// "Are you sure you want to cancel?": the make's Cancel question.
QString MakeCancelQuestion();
// The refusal of a make whose image path names one of the compilation's files.
QString ImageIsSourceText(const QString &imagePath);

}   // namespace burn
