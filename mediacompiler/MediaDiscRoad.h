// The burn of a media compilation onto a disc, as a job road: the data disc road with Pellamy's
// differences. Only a blank disc is written (a used rewritable disc is erased first); the
// project type and file systems are the mode's; the options are Pellamy's (always finalized, no
// file-system choice); the log header names no file system. Before the first copy of a DVD
// compilation begun with "Convert files and burn" starts (ahead of its "Disc #1 of n" line and of
// the time the totals count), the compilation's videos are converted in the conversion window
// (through IHostVideo); every copy of the job then burns the converted files in the videos'
// places. A VIDEO_TS compilation must hold VIDEO_TS/VIDEO_TS.IFO at
// its root, and its engine tree is kept through the verification and the end of each copy; every
// preparation still starts from an empty tree, so no copy carries items of an earlier one.
#pragma once

#include "common/burn/DataDiscRoad.h"
#include "mediacompiler/MediaModes.h"

#include <QList>

#include <functional>

class IHostVideo;

namespace pellamy {

struct MediaDiscJob {
    // The compilation, the options, the speed list, the drive and the verification's reader;
    // discSizeIndex is the index of the shared disc-size list (DiscSize).
    burn::DataDiscJob disc;
    Mode mode = Mode::DVD;
    DvdChoice choice = DvdChoice::AsIs;   // counts in DVD mode
    // The conversion: the lists of the videos and their converted files, the flags, the folder
    // and the log; and what shows the conversion window for them (modal).
    IHostVideo *video = nullptr;
    std::function<void(IHostVideo &)> convert;
};

class MediaDiscRoad : public burn::DataDiscRoad {
public:
    explicit MediaDiscRoad(MediaDiscJob input);

    // Whether the videos were converted for this job (the first copy converts them).
    bool VideosConverted() const { return videosConverted_; }

    Traits GetTraits() const override;
    void SetUpProject(TFoxBurnerSDK &sdk) override;
    QStringList HeaderLines(burn::Job &job) override;
    burn::StepResult BeforeCopyStarts(burn::Job &job) override;
    burn::StepResult BeforePreparation(burn::Job &job) override;
    std::unique_ptr<burn::PreparationTask> MakePreparation(burn::Job &job) override;
    void ApplyOptions(TFoxBurnerSDK &sdk) override;

private:
    bool DvdVideo() const;
    bool Converting() const;
    burn::StepResult ConvertVideos(burn::Job &job);

    Mode mode_;
    DvdChoice choice_;
    IHostVideo *video_;
    std::function<void(IHostVideo &)> convert_;
    bool videosConverted_ = false;
    QList<pugi::xml_node> convertedItems_;   // the file element of each converted video
};

// Whether the compilation below `root` holds the VIDEO_TS folder of a DVD-Video title with its
// VIDEO_TS.IFO (names compared as the compilation compares them).
bool HasVideoTsIfo(pugi::xml_node root);

}   // namespace pellamy
