/*
 * Turns raw CD-Text packs into per-disc and per-track tags, using only the first block the parser
 * returns.
 */
#include "engine/reading/CdTextTags.h"

#include "engine/audio/AudioProject.h"
#include "engine/audio/CdText.h"

namespace tessamond::reading {

QVector<TCDTextTags> cdTextTags(const QByteArray &packs, int *badPacks)
{
    const QVector<audio::CdTextBlock> blocks = audio::parseCdText(packs, badPacks);
    if (blocks.isEmpty())
        return {};
    const audio::CdTextData &data = blocks.first().data;
    const auto tags = audio::cdTextRecord;
    // Sized so that track numbers index directly. For example, firstTrack 1 with 12 tracks gives
    // 13 entries, and any slot below firstTrack other than 0 keeps default tags.
    QVector<TCDTextTags> out(data.firstTrack + data.tracks.size());
    out[0] = tags(data.disc);
    for (int i = 0; i < data.tracks.size(); ++i)
        out[data.firstTrack + i] = tags(data.tracks[i]);
    return out;
}

}   // namespace tessamond::reading
