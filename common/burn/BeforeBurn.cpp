/*
 * Decides what happens before each copy from the disc in the drive and the burn request, and
 * builds the prompt texts and volume labels. ReadMediumFacts copies the engine's medium
 * information, plus track 1's file systems for overwritable codes. DecideBeforeBurn then follows
 * either the audio-CD path or the data path, setting the speed unit and the erasable and blank
 * flags before it chooses a kind. Texts come from the language file with English defaults.
 */
#include "common/burn/BeforeBurn.h"

#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

namespace burn {

namespace {

bool In(int code, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), code) != set.end(); }

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

bool FileExists(const QString &path) { return QFileInfo(path).isFile(); }

BurnDecision Prompt(const char *msgSection, const char *msgKey, const char *msgDefault, const char *mediaKey,
                    const char *mediaDefault, const BurnRequest &request, BurnDecision d)
{
    // The prompt overwrites only the kind and the texts, so the speed unit and the flags already
    // set on d are kept.
    d.kind = BurnDecision::InsertPrompt;
    d.message = T(msgSection, msgKey, msgDefault);
    // The media text is the insert line, a blank line, and then the disc kind required by the size
    // index.
    d.media = T("v5.2", mediaKey, mediaDefault) + QStringLiteral("\n\n") + RequiredDiscText(request.discSizeIndex);
    return d;
}

// A disc that must be blank: written when it is, offered for erasing when it can be, else the
// prompt with its texts.
BurnDecision BlankDisc(BurnDecision d, const BurnRequest &request, const char *msgKey, const char *msgDefault,
                       const char *mediaKey, const char *mediaDefault)
{
    // A blank disc returns d unchanged with kind Start; only a used disc reaches the erase
    // question or the prompt.
    if (d.blank)
        return d;
    if (d.erasable) {
        d.kind = BurnDecision::EraseQuestion;
        return d;
    }
    return Prompt("Messages", msgKey, msgDefault, mediaKey, mediaDefault, request, d);
}

BurnDecision AudioPrompt(const char *msgKey, const char *msgDefault, BurnDecision d)
{
    d.kind = BurnDecision::InsertPrompt;
    d.message = T("Messages", msgKey, msgDefault);
    d.media = AudioCdRequiredText();
    return d;
}

// An audio CD is written from the start of a blank CD: no other disc, and no second session.
BurnDecision DecideBeforeAudioBurn(const MediumFacts &facts)
{
    BurnDecision d;
    if (facts.noDisc)
        return AudioPrompt("NoDisc", "There is no disc in the drive.", d);
    const int code = facts.medium.MediumTypeCode;
    // Only codes from mtcCD_ROM to mtcCD_RW are taken, and any other disc gets the wrong-kind
    // prompt before its status is looked at.
    if (code < mtcCD_ROM || code > mtcCD_RW)
        return AudioPrompt("WrongKind", "Your compilation cannot be written on this kind of disc.", d);
    d.speedUnit = 150;
    // For an audio CD only mtcCD_RW counts as erasable, so a used disc of any other accepted code
    // gets the not-empty prompt.
    d.erasable = code == mtcCD_RW;
    d.blank = facts.medium.MediumStatus == mtEmptyDisk;
    if (d.blank)
        return d;
    if (d.erasable) {
        d.kind = BurnDecision::EraseQuestion;
        return d;
    }
    return AudioPrompt("NotEmpty", "The disc is not empty.", d);
}

}   // namespace

QString AudioCdRequiredText()
{
    return T("v5.2", "InsertEmpty", "Please insert an empty disc to continue.") + QStringLiteral("\n\n")
           + T("Messages", "Required", "Disc required for the compilation:") + QLatin1Char(' ') + T("Messages", "Empty", "empty")
           + QStringLiteral(" CD-R/RW");
}

bool IsErasable(int code) { return In(code, {3, 7, 8, 9, 10, 16, 19}); }
bool IsOverwritable(int code) { return In(code, {7, 8, 9, 10, 16, 19}); }
bool IsAppendable(int code) { return In(code, {2, 3, 5, 6, 11, 15, 17, 18, 21}); }

// For example, code 2 gives 150, code 19 gives 4495, and code 10, code 0 or any unlisted code
// gives 1385.
int SpeedUnitFor(int code)
{
    if (code >= 1 && code <= 3)
        return 150;
    if (code == 18 || code == 19)
        return 4495;
    return 1385;
}

QString MediumKindText(int index)
{
    switch (index) {
    case 0: return QStringLiteral("CD-R/RW");
    case 1: return QStringLiteral("DVD±R/RW");
    case 2: return QStringLiteral("DVD±R/RW DL");
    case 3: return QStringLiteral("BD-R/RE");
    case 4: return QStringLiteral("BD-R/RE DL");
    // Indexes 5 and 6 share one name, and any other index gives an empty name, which leaves
    // RequiredDiscText ending in a blank.
    case 5:
    case 6: return QStringLiteral("BD-R/RE XL");
    default: return QString();
    }
}

QString RequiredDiscText(int index)
{
    return T("Messages", "Required", "Disc required for the compilation:") + QLatin1Char(' ') + MediumKindText(index);
}

MediumFacts ReadMediumFacts(TFoxBurnerSDK &sdk, bool noDisc)
{
    MediumFacts facts;
    facts.noDisc = noDisc;
    facts.medium = sdk.MediumInformation;
    // With no disc, or with a code that is not overwritable, track1FileSystem stays 0 and no track
    // query is made.
    if (!noDisc && IsOverwritable(facts.medium.MediumTypeCode)) {
        sdk.GetTrackInformation(0, 1);   // the result is used whatever the call returned
        facts.track1FileSystem = sdk.TrackInformation.FileSystem;
    }
    return facts;
}

BurnDecision DecideBeforeBurn(const MediumFacts &facts, const BurnRequest &request)
{
    if (request.audioCd)
        return DecideBeforeAudioBurn(facts);
    BurnDecision d;
    // The no-disc prompt keeps speedUnit at 0.
    if (facts.noDisc)
        return Prompt("Messages", "NoDisc", "There is no disc in the drive.", "InsertDisc",
                      "Please insert a writable disc to continue.", request, d);

    const TMediumInfo &m = facts.medium;
    const int code = m.MediumTypeCode;
    const bool overwritable = IsOverwritable(code);
    d.erasable = IsErasable(code);
    d.speedUnit = SpeedUnitFor(code);
    // An overwritable disc counts as blank when track 1 has no ISO 9660, Joliet or UDF file
    // system, whatever data it holds. Any other disc counts as blank when its status is empty or
    // no space is used.
    d.blank = overwritable ? (facts.track1FileSystem & (fstISO9660 | fstJoliet | fstUDF)) == 0
                           : (m.MediumStatus == mtEmptyDisk || m.MediumUsedSize == 0);

    // This is checked before bootMode, so a media disc is never appended to, even in a boot
    // compilation.
    if (request.blankOnly)
        return BlankDisc(d, request, "NotWritable", "The disc is not writable.", "InsertAnother",
                         "Please insert another disc to continue.");
    if (!request.bootMode) {
        bool writable;
        // On an overwritable disc, continuing with multiDVD needs only free space. A plain
        // overwritable burn needs track 1 free of ISO 9660 and UDF, so a Joliet-only track still
        // counts as writable here. Any other disc needs free space and must not be closed.
        if (overwritable && request.multiDVD)
            writable = m.MediumFreeSize != 0;
        else if (overwritable)
            writable = (facts.track1FileSystem & (fstISO9660 | fstUDF)) == 0;
        else
            writable = m.MediumFreeSize != 0 && m.MediumStatus != mtCompleteDisk;
        if (writable)
            return d;
        if (d.erasable) {
            d.kind = BurnDecision::EraseQuestion;
            return d;
        }
        return Prompt("Messages", "NotWritable", "The disc is not writable.", "InsertAnother",
                      "Please insert another disc to continue.", request, d);
    }

    // A fileExists hook in the request replaces the file check.
    const auto exists = request.fileExists ? request.fileExists : &FileExists;
    // A path of blanks only counts as missing without a file lookup.
    if (request.bootImage.trimmed().isEmpty() || !exists(request.bootImage)) {
        d.kind = BurnDecision::MissingBootImage;
        d.message = T("v3.0", "NoBoot", "Please specify boot image file in Options > Boot.");
        return d;
    }
    // A boot disc is written only when blank, like a media disc.
    return BlankDisc(d, request, "NotEmpty", "The disc is not empty.", "InsertEmpty", "Please insert an empty disc to continue.");
}

QString EraseQuestionText()
{
    return T("Messages", "RWErase", "The rewritable disc you inserted is not empty.") + QLatin1Char('\n')
           + T("v4.1", "EraseBefore", "All data on the disc will be erased.") + QStringLiteral("\n\n")
           + T("v4.1", "ClickOK", "Click OK, to erase the disc and continue recording.");
}

QString PrepareDiscLabel(const QString &labelTemplate, const QDateTime &now, int copyIndex)
{
    QString label = labelTemplate;
    // One QDateTime serves every field, and %time% is 24-hour hours and minutes. %disc% is "1" for
    // copyIndex 0, "2" for 1, and empty for -1.
    const std::pair<const char *, QString> steps[] = {
        {"%yyyy%", now.toString(QStringLiteral("yyyy"))}, {"%yy%", now.toString(QStringLiteral("yy"))},
        {"%mm%", now.toString(QStringLiteral("MM"))},     {"%dd%", now.toString(QStringLiteral("dd"))},
        {"%time%", now.toString(QStringLiteral("HHmm"))}, {"%disc%", copyIndex < 0 ? QString() : QString::number(copyIndex + 1)},
    };
    for (const auto &[placeholder, value] : steps)
        label.replace(QString::fromLatin1(placeholder), value, Qt::CaseInsensitive);
    return label;
}

QString BurnVolumeLabel(bool multiLabel, const QString &sessionLabel, const QString &labelTemplate, const QDateTime &now,
                        int copyIndex)
{
    // An empty session label falls back to the template even when multiLabel is on.
    if (multiLabel && !sessionLabel.isEmpty())
        return sessionLabel;
    return PrepareDiscLabel(labelTemplate, now, copyIndex);
}

}   // namespace burn
