// The image file of a make or a disc copy: the free space of the file system that is to hold it,
// its size afterwards, the totals under a finished image, and the image among the sources of the
// compilation it is made of.
#pragma once

#include "common/burn/RunFigures.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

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
// Why no image can be made at `path`, checked before anything is written: what stands there is
// no regular file (a folder, a FIFO, a device, a socket) or a link that is not followed, as the
// safe save would find it (SafeSave::TargetRefusal); else the shortage of NotEnoughSpaceText, which
// is never asked of anything but a file. Empty when the image may be made.
QString ImageFileRefusal(const QString &path, qint64 needed);
// An empty line, "Image file size: 700 MB" and "Total time: 00:01:02" (totals).
LogLines ImageTotals(const QString &imagePath, const QString &elapsedText);

// The image file to be made, seen among the compilation's sources.
struct ImageAmongSources {
    // The `source` of every file item that is the file at the image path (the same file, also by
    // another name or through a link); empty when there is no file at the path or none is it.
    QStringList sources;
    // The file at the image path is a disc image itself (ISO 9660 or UDF): an earlier make of
    // this image, which the new one replaces, rather than a file of the user's.
    bool earlierImage = false;
};
// Looks for the file at `imagePath` among the file items below `root` (items imported from a disc
// have no local source and are not looked at).
ImageAmongSources FindImageAmongSources(pugi::xml_node root, const QString &imagePath);
// Whether the file at `path` begins like a disc image: an ISO 9660 volume descriptor or a UDF
// recognition sequence at sector 16.
bool IsDiscImageFile(const QString &path);

}   // namespace burn
