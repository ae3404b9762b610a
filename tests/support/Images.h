// Images: a prepared project of the layout engine written to a file, and the files of an image
// extracted by an independent reader.
#pragma once

#include <QString>

namespace tessamond::image {
class Project;
}

namespace qmtest {

// Writes the image of a prepared project to `path`. Blocks of zeros become holes, so that images
// of large sparse files stay small on disk. False with the reason in `error`.
bool WriteProjectImage(tessamond::image::Project &project, const QString &path, QString &error);

enum class ImageReader {
    Xorriso,    // the ISO 9660 tree, with Rock Ridge or Joliet names when the image has them
    SevenZip,   // the UDF tree
};

// Extracts the files of an image into `target` (emptied first). With `sessionStart` >= 0 xorriso
// reads the session that starts at that sector. Every extracted item is made writable by its
// owner, so the folder can be compared and removed. False with the reader's output in `error`;
// `output` receives what the reader printed (xorriso's -pvd_info lines, for example).
bool ExtractImage(const QString &image, const QString &target, ImageReader reader, QString &error, qint64 sessionStart = -1,
                  QString *output = nullptr);

}   // namespace qmtest
