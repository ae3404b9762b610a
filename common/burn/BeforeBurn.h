// What the Burn command does with the disc in the drive before each copy: go on, prompt for
// another disc (with which texts), ask to erase a rewritable disc, or refuse for a missing boot
// image. Also the volume label from its template and the medium-type classes.
#pragma once

#include "engine/api/EngineTypes.h"

#include <QDateTime>
#include <QString>

class TFoxBurnerSDK;

namespace burn {

// Medium-type code sets.
bool IsErasable(int mediumTypeCode);       // 3, 7, 8, 9, 10, 16, 19
bool IsOverwritable(int mediumTypeCode);   // 7, 8, 9, 10, 16, 19: judged by the file system on track 1
bool IsAppendable(int mediumTypeCode);     // 2, 3, 5, 6, 11, 15, 17, 18, 21
// KB/s of 1x for the medium: 150 for CDs (1-3), 4495 for BD-R and BD-RE (18, 19), else 1385.
int SpeedUnitFor(int mediumTypeCode);

// "Please insert an empty disc to continue." + two line breaks + "Disc required for the
// compilation:" + " " + "empty" + " CD-R/RW": the media text of the audio CD prompts.
QString AudioCdRequiredText();

// Medium kind named in the prompts for the disc-size index (0 "CD-R/RW" ... 6 "BD-R/RE XL").
QString MediumKindText(int discSizeIndex);
// "Disc required for the compilation:" + " " + the medium kind.
QString RequiredDiscText(int discSizeIndex);

// What the medium-information dialog and the track query left.
struct MediumFacts {
    bool noDisc = false;
    TMediumInfo medium;
    TFileSystemTypes track1FileSystem = 0;   // read only for overwritable codes
};
// Reads track 1's file systems from the engine when the code needs it.
MediumFacts ReadMediumFacts(TFoxBurnerSDK &sdk, bool noDisc);

struct BurnRequest {
    // An audio CD: it takes only a blank CD-R or CD-RW; a used CD-RW may be erased first. The
    // prompts ask for an empty CD-R/RW whatever the disc size.
    bool audioCd = false;
    bool bootMode = false;   // compilation type "BOOT"
    // A media disc: only a blank disc is written (never appended to), whatever the compilation;
    // a used rewritable disc may be erased first, any other used disc is not writable.
    bool blankOnly = false;
    bool multiDVD = false;   // continuing the data of a rewritable DVD or BD
    int discSizeIndex = 0;
    QString bootImage;
    // Whether the boot image exists; by default the file system is asked.
    bool (*fileExists)(const QString &) = nullptr;
};

struct BurnDecision {
    enum Kind {
        Start,              // write now
        InsertPrompt,       // show the insert-disc prompt with message and media texts
        EraseQuestion,      // ask whether to erase the rewritable disc (EraseQuestionText)
        MissingBootImage,   // warn with message and stop
    } kind = Start;
    QString message;
    QString media;
    int speedUnit = 0;   // SpeedUnit of the medium (0 when there is no disc)
    bool erasable = false;
    bool blank = false;
};

BurnDecision DecideBeforeBurn(const MediumFacts &facts, const BurnRequest &request);

// The erase question: "The rewritable disc you inserted is not empty." ... "Click OK, ...".
QString EraseQuestionText();

// Expands the volume-label template: %yyyy%, %yy%, %mm%, %dd%, %time% (hhmm) and %disc%
// (copyIndex + 1; nothing for a negative copyIndex: the image maker makes no copies), ignoring
// case. One moment serves every placeholder, so a label made at midnight cannot mix two days.
QString PrepareDiscLabel(const QString &labelTemplate, const QDateTime &now, int copyIndex);

// The volume label of a copy: the label of the imported session when MultiLabel is on and one was
// read, else the expanded template.
QString BurnVolumeLabel(bool multiLabel, const QString &sessionLabel, const QString &labelTemplate, const QDateTime &now,
                        int copyIndex);

}   // namespace burn
