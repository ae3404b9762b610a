// CreateImage: a disc read into an ISO image (2048-byte sectors of the data tracks) or a BIN image
// (every track in 2352-byte sectors on CD media) with a CUE sheet of the same name beside it.
//
// How the component maps onto it:
//   CreateImage(path, "", format, {1}, 8, FullCapacity) -> ImageCreator(reader).create(path, options)
//     options.format = format, options.fullCapacity = FullCapacity,
//     options.errors = ReadErrorCorrectionParams, options.readSpeed = ReadSpeed
//     progress(percent, done, total) -> OnProcess(percent, 0, 0, done, total): sectors, not bytes
//     the status's text (empty on success) -> OnBurnDone; its code stays the engine's own (Err::ReadFailed,
//     or Err::Aborted after Abort), whatever step failed
//   Abort -> abort() (from any thread; checked between batches of sectors)
//   MaxReadSpeed -> reader.maxReadSpeed()
//   GetCDTextTags / GetCDTextTagsContents -> cdTextTags() (CdTextTags.h) on reader.readCdText()
//
// The image is written into a new file beside the target (SafeSave) that replaces it at the end: a
// failed or cancelled copy leaves no file that looks complete, and an existing file of that name
// stays until the copy has succeeded. A BIN image and its CUE sheet, the sheet complete, are put in
// place together (SafeSave::CommitPair): a sheet beside a BIN always describes it.
//
// The unwritten part of a rewritable medium that a full-capacity copy reads (beyond its last track)
// is left as a hole in the image where it reads as zeros: the bytes are the same, the file takes the
// room of what the disc holds.
//
// An ISO image holds the data from address 0 on, every session at its place (what lies between
// them as zeros), so the addresses the file systems record hold. A reader of an image file looks
// for the volume descriptors at sectors 16 and 256, where a disc of several sessions has its first
// session's: those of its last data session are put there instead, so the image opens with the
// files a drive shows (the last session's tree, which names the earlier sessions' files too).
#pragma once

#include "core/SafeSave.h"
#include "engine/api/EngineTypes.h"
#include "engine/reading/DiscReader.h"

#include <QHash>
#include <QStringList>
#include <atomic>
#include <functional>

namespace tessamond::reading {

struct ReadOptions {
    TImageFormat format = ffISO;
    bool fullCapacity = false;
    TReadErrorCorrectionParams errors;
    int readSpeed = -1;   // KB/s; 1 lowest, -1 or 0 the highest
    // The CUE sheet of a CD's BIN image as it goes beside the image: the engine's sheet in, the
    // sheet to write out (the copier adds the disc's CD-Text); none keeps the engine's. Called on
    // the copy's thread before anything is put in place.
    std::function<QString(const QString &sheet)> completeCueSheet;
};

class ImageCreator {
public:
    explicit ImageCreator(DiscReader &reader) : reader_(reader) {}
    using Progress = std::function<void(float percent, qint64 doneSectors, qint64 totalSectors)>;
    void setProgress(Progress p) { progress_ = std::move(p); }
    void abort() { abort_ = true; }
    // Tests: stops the putting in place of a BIN image and its CUE sheet before a step.
    void setPlacementSeam(SafeSave::PairSeam seam) { seam_ = std::move(seam); }

    // Reads the disc into imagePath. False with a code and a text on failure (the reader's code when
    // the disc cannot be read, Err::ReadFailed for unreadable sectors, Err::ImageFileFailed when the
    // image cannot be written, Err::Aborted on abort); unreadable sectors that were blanked are
    // named in notes().
    bool create(const QString &imagePath, const ReadOptions &options, Status &st);
    QStringList notes() const { return notes_; }
    // Sectors the copy reads (known after the table of contents was read).
    qint64 totalSectors() const { return total_; }

private:
    struct Extent {
        qint64 start = 0;
        qint64 length = 0;
        int sectorSize = kDataSectorSize;
        bool zeroOnly = false;   // a gap between sessions: written as zeros, not read
        // Beyond the last track (a full-capacity copy): what reads as zeros stays a hole.
        bool unwritten = false;
    };
    bool plan(const DiscToc &toc, const ReadOptions &options, QVector<Extent> *extents, Status &st);
    struct ImageOutput;
    bool readExtent(const Extent &e, ImageOutput &out, const ReadOptions &options, QVector<qint64> *bad, Status &st);
    // The sectors of an ISO image that take the last data session's descriptors (patches_), or a
    // note why the image keeps the first session's.
    void planLastSession(const DiscToc &toc, const QVector<Extent> &extents);
    bool readOne(qint64 lba, int sectorSize, char *buf, const ReadOptions &options, Status &last);

    DiscReader &reader_;
    Progress progress_;
    SafeSave::PairSeam seam_;
    std::atomic_bool abort_{false};
    QStringList notes_;
    QHash<qint64, QByteArray> patches_;   // image sector -> the 2048 bytes written there instead
    qint64 total_ = 0;
    qint64 done_ = 0;
};

// "12, 40-45, 99": sorted sector numbers with runs joined.
QString sectorRanges(QVector<qint64> sectors);

}   // namespace tessamond::reading
