#include "engine/reading/CdTextTags.h"

#include "engine/audio/CdText.h"

namespace tessamond::reading {

QVector<TCDTextTags> cdTextTags(const QByteArray &packs, int *badPacks)
{
    const QVector<audio::CdTextBlock> blocks = audio::parseCdText(packs, badPacks);
    if (blocks.isEmpty()) return {};
    const audio::CdTextData &data = blocks.first().data;
    auto tags = [](const audio::CdTextFields &f) {
        TCDTextTags t;
        t.Title = f[audio::ctTitle];
        t.Performer = f[audio::ctPerformer];
        t.Songwriter = f[audio::ctSongwriter];
        t.Composer = f[audio::ctComposer];
        t.Arranger = f[audio::ctArranger];
        t.Message = f[audio::ctMessage];
        t.UPC_EAN = f[audio::ctCode];
        return t;
    };
    QVector<TCDTextTags> out(data.firstTrack + data.tracks.size());
    out[0] = tags(data.disc);
    for (int i = 0; i < data.tracks.size(); ++i) out[data.firstTrack + i] = tags(data.tracks[i]);
    return out;
}

}  // namespace tessamond::reading
