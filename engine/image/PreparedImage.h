// A laid-out image: the tree as it was prepared, the writers and the sector map. Immutable once
// made; streams share it.
#pragma once

#include "engine/image/Layout.h"

#include <memory>
#include <vector>

namespace tessamond::image {

class PreparedImage {
public:
    std::shared_ptr<const Tree> tree;
    std::unique_ptr<LayoutContext> ctx;   // the writers keep a reference to it
    std::vector<std::unique_ptr<FileSystemWriter>> writers;
    std::vector<Reservation> reservations;   // in LBA order
    std::vector<DataRun> runs;               // tree files' data, in LBA order
    quint32 first = 0;                       // first sector of the session
    quint32 end = 0;                         // one past the last sector
    qint64 sizeBytes() const { return qint64(end - first) * SectorSize; }
};

// Streams a prepared image: metadata from the writers, file data from the sources, zeros between.
std::unique_ptr<ImageStream> makeImageStream(std::shared_ptr<const PreparedImage> image);

}   // namespace tessamond::image
