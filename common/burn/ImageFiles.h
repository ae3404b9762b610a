// The image file of a make or a disc copy: the free space of the file system that is to hold it,
// its size afterwards, and the totals under a finished image.
#pragma once

#include "common/burn/RunFigures.h"

#include <QString>

namespace burn {

// Free bytes of the file system holding `path` (the nearest existing folder above it); -1 when
// they cannot be read.
qint64 GetDiskFree(const QString &path);
// The file's size; 0 when it cannot be read.
qint64 GetFileSize64(const QString &path);
// The warning when the file system of `path` has fewer free bytes than `needed`: "There is not
// enough space on the disc." + line break + "Drive letter:" + " " + the mount folder of that file
// system. Empty when the image fits, and when the free space is unknown (0 free bytes is no
// unknown: an image of anything does not fit).
QString NotEnoughSpaceText(const QString &path, qint64 needed);
// An empty line, "Image file size: 700 MB" and "Total time: 00:01:02" (totals).
LogLines ImageTotals(const QString &imagePath, const QString &elapsedText);

}  // namespace burn
