// The sectors by which a reader recognises the file systems of a session: the ISO 9660 volume
// descriptor set from the session's sector 16 (its terminator included), the UDF volume
// recognition sequence behind it (or alone), and UDF's first anchor at the session's sector 256.
// Readers of a disc image, and a drive reading an overwritable disc from its start, look for them
// at sectors 16 and 256 of the whole: a later session becomes the one they show when these
// sectors are copied there (the trees they lead to use addresses from the start of the disc).
#pragma once

#include "engine/api/EngineErrors.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessamond::reading {

constexpr int kAnchorSector = 256;   // UDF's first anchor, from the start of a session

// Reads one 2048-byte sector of the disc or image; false with a code and a readable text.
using SectorRead = std::function<bool(qint64 lba, char *sector, Status &st)>;

// The recognition sectors from `sessionStart` + 16 into `area`: their count, or 0 with `st` when
// they cannot be read (the read's code) or make no sense (Err::IncompatibleSession). `udf` tells whether the sequence names UDF,
// `isoSectors` how many of them are the ISO 9660 descriptor set (0: UDF alone).
int recognitionArea(const SectorRead &read, qint64 sessionStart, QByteArray &area, bool &udf, int &isoSectors, Status &st);

// An anchor volume descriptor pointer moved to `lba`: its tag names its own place, and the tag
// checksum covers that (the descriptor's CRC does not).
QByteArray movedAnchor(QByteArray anchor, quint32 lba);
// Whether `sector` is an anchor volume descriptor pointer that says it stands at `lba`.
bool isAnchorAt(const QByteArray &sector, quint32 lba);

}   // namespace tessamond::reading
