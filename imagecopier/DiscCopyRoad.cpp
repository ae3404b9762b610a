/*
 * Copies the disc in the source drive into an ISO or BIN image file, as one road of the shared
 * burn job. CheckBeforeCopy must run first: it picks the image path, whether the disc is an audio
 * CD, and the format that the later steps read. For an audio CD, BeforeRun reads the CD-Text and
 * installs the CUE sheet completion; RunEngine calls CreateImage; AfterRun clears the completion
 * and unlocks the drive. Progress and RemainingSeconds scale the engine's sector counts, and
 * Totals reports the written image.
 */
#include "imagecopier/DiscCopyRoad.h"

#include "common/burn/BeforeBurn.h"
#include "common/burn/ImageFiles.h"
#include "common/burn/WriteSpeed.h"
#include "common/unit_Translate.h"
#include "core/SafeSave.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "imagecopier/CueCompletion.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

using burn::LogKind;
using burn::Stamped;

namespace drevik {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Treats every medium type code from mtcCD_ROM to mtcCD_RW as a CD.
bool IsCdMedium(int mediumTypeCode) { return mediumTypeCode >= mtcCD_ROM && mediumTypeCode <= mtcCD_RW; }

QString FileNameOf(const QString &path)
{
    // Only '/' separates folders; a path without one is all file name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

}   // namespace

// A raw audio sector holds 2352 bytes; a data sector's user part holds 2048.
int SectorBytes(bool audioCd) { return audioCd ? 2352 : 2048; }

QString ExtensionOf(const QString &path)
{
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Taken from the file name only, so a dot in a folder does not count: "/x.y/image" has none.
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString WithExtension(const QString &path, const QString &extension)
{
    const QString name = FileNameOf(path);
    // The extension is passed with its dot: "/d/disc.iso" and ".bin" give "/d/disc.bin".
    const QString folder = path.left(path.size() - name.size());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot-file's name is all name: ".disc" becomes ".disc.bin".
    return folder + (dot > 0 ? name.left(dot) : name) + extension;
}

qint64 ImageBytesNeeded(const TMediumInfo &medium, bool cdBin, bool fullCapacity)
{
    // The full capacity counts only on overwritable media, using the larger of the size and the
    // used size.
    qint64 bytes = fullCapacity && burn::IsOverwritable(medium.MediumTypeCode)
                       ? std::max(medium.MediumSize, medium.MediumUsedSize)
                       : medium.MediumUsedSize;
    if (cdBin)
        bytes = bytes / 2048 * 2352;
    return bytes;
}

void ApplyReadOptions(const CopyOptions &options, TFoxBurnerSDK &sdk)
{
    // The engine's maximum read speed bounds the options that EngineOptionsFor turns into the
    // engine's read speed, cache and error correction.
    const EngineReadOptions e = EngineOptionsFor(options, sdk.MaxReadSpeed());
    sdk.ReadSpeed = e.ReadSpeed;
    sdk.Options.CacheSize = e.CacheSize;
    sdk.ReadErrorCorrectionParams = e.Errors;
}

QString CopyingText() { return T("Strings2", "CopyingImage", "Copying to image"); }

burn::JobRoad::Traits DiscCopyRoad::GetTraits() const
{
    Traits t;
    t.drive = false;   // the copy unlocks the drive itself; nothing to dismount or eject
    t.copies = false;
    t.speedTexts = false;
    t.opcLine = false;
    t.verify = false;
    t.clearEngine = false;
    t.applyingLine = false;
    t.cancelFillsBar = false;
    t.endDelayMs = 0;   // the end follows the copy at once
    t.writing = CopyingText() + QStringLiteral("...");
    t.startAction = t.writing;
    t.runSucceeded = T("Messages2", "CopySuccess", "Copy process completed successfully");
    t.successAction = t.runSucceeded;
    return t;
}

burn::CopyCheck DiscCopyRoad::CheckBeforeCopy(burn::Job &job)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    sdk.SetBurnDevice(job.Settings().device);
    const bool noDisc = !job.Host().ReadMedium();
    // Read options are applied even when no disc was found, before the refusal.
    ApplyReadOptions(in_.options, sdk);
    burn::CopyCheck c;
    if (noDisc) {
        c.kind = burn::CopyCheck::Refuse;
        c.message = T("Messages2", "NoDiscSource", "There is no disc in the source drive.");
        return c;
    }
    const TMediumInfo medium = sdk.MediumInformation;
    path_ = in_.imagePath;
    isSonvell_ = medium.ExtendedMediumType == emtAudioCD;
    // The size needed is scaled to raw sectors only for a BIN of a CD medium.
    const bool bin = isSonvell_ || ExtensionOf(path_) == QLatin1String("bin");
    const auto refuse = [&c](const QString &message) {
        c.kind = burn::CopyCheck::Refuse;
        c.message = message;
        return c;
    };
    if (const QString refusal = burn::ImageFileRefusal(path_, ImageBytesNeeded(medium, bin && IsCdMedium(medium.MediumTypeCode),
                                                                               in_.options.FullCapacity));
        !refusal.isEmpty())
        return refuse(refusal);
    if (isSonvell_) {
        // An audio CD with an .iso path asks first; declining stops the copy, and going on writes
        // a BIN.
        if (ExtensionOf(path_) == QLatin1String("iso")
            && !job.Host().Confirm(burn::Question::GoOn,
                                   T("v11.1", "AudioInfo", "Audio CD can be saved into BIN format only."))) {
            c.kind = burn::CopyCheck::Stop;
            return c;
        }
        const QString binPath = WithExtension(path_, QStringLiteral(".bin"));
        // A path that already ends in .bin is written as given, without asking.
        if (binPath != path_) {
            // The path the user gave is not the one written: never replace a file behind their back.
            const QString cuePath = WithExtension(binPath, QStringLiteral(".cue"));
            // The BIN is checked before the CUE, and the question names only the first one found.
            const QString existing = QFileInfo::exists(binPath) ? binPath : QFileInfo::exists(cuePath) ? cuePath : QString();
            if (!existing.isEmpty()
                && !job.Host().Confirm(burn::Question::ReplaceFile,
                                       QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(existing))) {
                c.kind = burn::CopyCheck::Stop;
                return c;
            }
            path_ = binPath;
            if (in_.showImagePath)
                in_.showImagePath(path_);
        }
    }
    // Chosen from the final path, so a renamed audio image is a BIN.
    format_ = isSonvell_ || ExtensionOf(path_) == QLatin1String("bin") ? ffBin : ffISO;
    // The files the copy writes as they are named now: the image (maybe renamed to ".bin") and a
    // CD's CUE sheet beside its BIN image.
    QStringList targets{path_};
    if (format_ == ffBin && IsCdMedium(medium.MediumTypeCode))
        targets << WithExtension(path_, QStringLiteral(".cue"));
    for (const QString &target : targets)
        if (const QString refusal = SafeSave::TargetRefusal(target); !refusal.isEmpty())
            return refuse(refusal);
    return c;
}

QStringList DiscCopyRoad::HeaderLines(burn::Job &job)
{
    return {job.Settings().caption, in_.driveEntry, burn::DiscType(job.Sdk().MediumInformation), QString()};
}

burn::StepResult DiscCopyRoad::BeforePreparation(burn::Job &job)
{
    burn::JobLog &log = job.Log();
    log.Add(Stamped(T("Strings2", "Destination", "Destination:") + QLatin1Char(' ') + path_));
    if (in_.options.Retry || in_.options.Blank)
        log.Add(Stamped(T("v18.0", "Correction", "Error correction activated")));
    if (in_.options.FullCapacity)
        log.Add(Stamped(T("v18.0", "FullCapacity", "Backup full capacity")));
    return {};
}

void DiscCopyRoad::BeforeRun(burn::Job &job)
{
    // An audio CD's sheet gets the disc's CD-Text before the engine puts it in place with the BIN,
    // so that the two go in place together.
    TFoxBurnerSDK &sdk = job.Sdk();
    // Cleared first, so a completion from an earlier audio copy is never applied to this one.
    sdk.CueSheetCompletion = {};
    if (isSonvell_) {
        CueTexts disc;
        QMap<int, CueTexts> tracks;
        int first = 0, last = 0;
        ReadDiscTexts(sdk, disc, tracks, first, last);
        // The texts are captured by value, so the ones read now are used whenever the engine calls
        // back.
        sdk.CueSheetCompletion = [=](const QString &sheet) { return CompleteCueText(sheet, disc, tracks, first, last); };
    }
    job.Log().Add(Stamped(CopyingText()));
}

void DiscCopyRoad::RunEngine(TFoxBurnerSDK &sdk) { sdk.CreateImage(path_, QString(), format_, {1}, 8, in_.options.FullCapacity); }

burn::RunProgress DiscCopyRoad::Progress(float percent, float, double bytesWritten, double imageSize)
{
    // The engine counts sectors while it reads a disc.
    const int unit = SectorBytes(isSonvell_);
    // With audio, 1000 sectors read show as 2,352,000 bytes.
    return {percent, 0, bytesWritten * unit, imageSize * unit};
}

std::optional<qint64> DiscCopyRoad::RemainingSeconds(double bytesWritten, double imageSize, qint64 ticks) const
{
    if (ticks <= 0 || bytesWritten <= 0)
        return std::nullopt;
    // The elapsed time is scaled by total over done, less the time already spent: 60 ticks at a
    // quarter done leave 180.
    const double remaining = double(ticks) * imageSize / bytesWritten - double(ticks);
    // A size that is not finite gives no estimate rather than a nonsense value.
    if (!std::isfinite(remaining))
        return std::nullopt;
    return std::max<qint64>(0, std::llround(remaining));
}

void DiscCopyRoad::AfterRun(burn::Job &job, const QString &error)
{
    TFoxBurnerSDK &sdk = job.Sdk();
    sdk.CueSheetCompletion = {};
    // Unlocked whether or not the copy failed, since the traits leave the drive to this road.
    sdk.UnlockDevice(job.Settings().device);
    if (!error.isEmpty())
        return;
    // Sectors replaced by blank ones, tracks left out: the image is not the whole disc.
    for (const QString &note : sdk.ImageNotes())
        job.Log().Add(Stamped(note), LogKind::Error);
    // The sheet with its CD-Text went in place with the BIN (BeforeRun).
    if (isSonvell_)
        job.Log().Add(Stamped(T("v6.5", "GeneratingCue", "Generating CUE file")));
}

burn::LogLines DiscCopyRoad::Totals(burn::Job &job)
{
    // A failed copy reports no totals.
    if (job.Failed())
        return {};
    return burn::ImageTotals(path_, job.ElapsedText());
}

}   // namespace drevik
