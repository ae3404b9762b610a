// The disc's CD-Text as GetCDTextTags and GetCDTextTagsContents hand it out.
#pragma once

#include "engine/api/EngineTypes.h"

#include <QByteArray>
#include <QVector>

namespace tessamond::reading {

// Texts of block 0 (the block every player reads): index 0 the disc, index n track n (empty tags
// for tracks without texts). Empty when the packs hold no valid block. UPC_EAN carries the
// catalogue number for the disc and the ISRC for a track.
QVector<TCDTextTags> cdTextTags(const QByteArray &packs, int *badPacks = nullptr);

}   // namespace tessamond::reading
