// The CD-Text of an audio CD added to the CUE sheet the engine writes beside its BIN image: the
// disc's TITLE, PERFORMER and SONGWRITER at the top, each audio track's TRACK line of the first
// session indented by two blanks and followed by the track's TITLE, PERFORMER and SONGWRITER,
// indented by three. Every other line of the sheet stays as the engine wrote it. The engine takes
// the completed sheet (TFoxBurnerSDK::CueSheetCompletion) and puts it in place with the BIN, in
// the character code that readers read it in (see tessamond::audio::encodeCueSheet).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class TFoxBurnerSDK;

namespace drevik {

struct CueTexts {
    QString title;
    QString performer;
    QString songwriter;
};

// A text as a CUE sheet holds it: in double quotes, its own double quotes turned into single ones
// and line breaks into blanks (a sheet has no way to escape them).
QString CueQuoted(const QString &text);

// The lines of `lines` with the texts inserted; `tracks` holds the texts of tracks firstTrack to
// lastTrack (missing tracks have none). An insert position never lies beyond the end.
QStringList CompleteCueLines(QStringList lines, const CueTexts &disc, const QMap<int, CueTexts> &tracks, int firstTrack,
                             int lastTrack);

// The sheet's text completed by CompleteCueLines, with the line ends it had (CR LF or LF).
QString CompleteCueText(const QString &sheet, const CueTexts &disc, const QMap<int, CueTexts> &tracks, int firstTrack,
                        int lastTrack);

// The texts from the engine: the track range of session 1 (GetSessionInformation), the disc's
// CD-Text (GetCDTextTags) and each track's (GetCDTextTagsContents). A disc without CD-Text gives
// empty texts.
void ReadDiscTexts(TFoxBurnerSDK &sdk, CueTexts &disc, QMap<int, CueTexts> &tracks, int &firstTrack, int &lastTrack);

}   // namespace drevik
