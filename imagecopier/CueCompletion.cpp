/*
 * Inserts a disc's CD-Text into the CUE sheet that the engine wrote. The sheet text is split into
 * lines, keeping its CR LF or LF line ends. CompleteCueLines then adds the disc's lines at the top
 * and each track's lines below its TRACK line. ReadDiscTexts fills the inputs from the engine,
 * whose completion callback calls CompleteCueText.
 */
#include "imagecopier/CueCompletion.h"

#include "engine/component/TFoxBurnerSDK.h"

namespace drevik {

QString CueQuoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    // CR LF is replaced as a pair first, so one line break becomes one blank, not two.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

namespace {

// Clamps the position to the end, so inserting at 2 into a one-line list appends.
void InsertAt(QStringList &lines, qsizetype at, const QString &line) { lines.insert(std::min(at, lines.size()), line); }

// Where the SONGWRITER line of the disc or a track goes, counted from where its TITLE line goes:
// after its PERFORMER line (which is one further also without a title), else after its TITLE
// line, else first.
qsizetype SongwriterAt(const CueTexts &texts)
{
    if (!texts.performer.isEmpty())
        return 2;
    return texts.title.isEmpty() ? 0 : 1;
}

}   // namespace

QStringList CompleteCueLines(QStringList lines, const CueTexts &disc, const QMap<int, CueTexts> &tracks, int firstTrack,
                             int lastTrack)
{
    if (!disc.title.isEmpty())
        InsertAt(lines, 0, QStringLiteral("TITLE ") + CueQuoted(disc.title));
    if (!disc.performer.isEmpty())
        InsertAt(lines, 1, QStringLiteral("PERFORMER ") + CueQuoted(disc.performer));
    if (!disc.songwriter.isEmpty())
        InsertAt(lines, SongwriterAt(disc), QStringLiteral("SONGWRITER ") + CueQuoted(disc.songwriter));
    // A firstTrack of 0 or below fails the test at once, so no track is touched.
    for (int n = firstTrack; n >= 1 && n <= lastTrack; ++n) {
        // Two digits, zero-padded: track 7 gives "TRACK 07 AUDIO".
        const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QString trackLine = QStringLiteral("TRACK ") + number + QStringLiteral(" AUDIO");
        const CueTexts texts = tracks.value(n);
        // Every TRACK line of this number, the last first, so that inserts leave the others in place.
        for (qsizetype q = lines.size() - 1; q >= 0; --q) {
            // Compared trimmed, so the line matches whatever its indentation; only AUDIO tracks
            // match.
            if (lines.at(q).trimmed() != trackLine)
                continue;
            lines[q] = QStringLiteral("  ") + trackLine;
            if (!texts.title.isEmpty())
                InsertAt(lines, q + 1, QStringLiteral("   TITLE ") + CueQuoted(texts.title));
            if (!texts.performer.isEmpty())
                InsertAt(lines, q + 2, QStringLiteral("   PERFORMER ") + CueQuoted(texts.performer));
            if (!texts.songwriter.isEmpty())
                InsertAt(lines, q + 1 + SongwriterAt(texts), QStringLiteral("   SONGWRITER ") + CueQuoted(texts.songwriter));
        }
    }
    return lines;
}

QString CompleteCueText(const QString &sheet, const CueTexts &disc, const QMap<int, CueTexts> &tracks, int firstTrack,
                        int lastTrack)
{
    QString text = sheet;
    // A single CR LF anywhere makes CR LF the separator used for splitting and joining.
    const bool crlf = text.contains(QLatin1String("\r\n"));
    const QString end = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const bool endsWithBreak = text.endsWith(QLatin1Char('\n'));
    // The final break is removed before splitting, so the split gives no empty last line; it is
    // restored below.
    if (endsWithBreak)
        text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    // An empty sheet gives no lines rather than one empty line.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(end);
    lines = CompleteCueLines(lines, disc, tracks, firstTrack, lastTrack);
    QString body = lines.join(end);
    // An empty sheet that gains lines also ends with a break: a disc title alone gives TITLE "x"
    // followed by the line end.
    if (!lines.isEmpty() && (endsWithBreak || text.isEmpty()))
        body += end;
    return body;
}

void ReadDiscTexts(TFoxBurnerSDK &sdk, CueTexts &disc, QMap<int, CueTexts> &tracks, int &firstTrack, int &lastTrack)
{
    sdk.GetSessionInformation(0, 1);
    firstTrack = sdk.SessionInformation.FirstTrack;
    lastTrack = sdk.SessionInformation.LastTrack;
    // Reset first, so reads that fail leave empty texts rather than those of an earlier disc.
    disc = {};
    tracks.clear();
    if (sdk.GetCDTextTags(0))
        disc = {sdk.CDTextTags.Title, sdk.CDTextTags.Performer, sdk.CDTextTags.Songwriter};
    for (int n = firstTrack; n >= 1 && n <= lastTrack; ++n) {
        TCDTextTags tags;
        // Only tracks whose tags are read get an entry; CompleteCueLines gives the others empty
        // texts through QMap::value.
        if (sdk.GetCDTextTagsContents(n, tags))
            tracks[n] = {tags.Title, tags.Performer, tags.Songwriter};
    }
}

}   // namespace drevik
