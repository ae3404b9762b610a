// Shared pieces of the UDF image tests: a source tree on disk mirrored into an engine project,
// the image written through the layout engine, and the independent readers that check it.
#pragma once

#include "engine/image/Project.h"
#include "engine/udf/UdfWriter.h"
#include "tests/support/Tools.h"
#include "tests/support/UdfReaders.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace udftest {

// Files and folders created under a temporary folder and added to a project at the same time.
// Paths are relative with "/" separators ("docs/a.txt").
class SourceTree {
public:
    explicit SourceTree(tessamond::image::Project &p);
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString root() const { return dir_.path(); }

    void dir(const QString &path, bool hidden = false);
    void file(const QString &path, const QByteArray &content, bool hidden = false);
    // A sparse file of `size` bytes with `patches` (offset, bytes) written into it.
    void sparseFile(const QString &path, qint64 size, const QList<QPair<qint64, QByteArray>> &patches);

    // The listing every reader must give: "D /path" and "F /path size md5", sorted.
    QStringList expected() const;

private:
    void fail(const QString &what);
    void noteParents(const QString &path);
    tessamond::image::Project &p_;
    QTemporaryDir dir_;
    QStringList dirs_, files_;
    bool ok_ = true;
    QString error_;
};

// Prepares the project with the given UDF options and writes the image (zero runs as holes).
bool writeImage(tessamond::image::Project &p, TProjectType type, const TUDFOptions &udf, const QString &label,
                const QString &path, QString &error, bool forceUppercase = true);

// Runs a reader or fixture maker, with time for the largest images of these tests.
qmtest::ProcessRun run(const QString &program, const QStringList &args, const QByteArray &input = {});

// Readers. Each returns the listing or sets error.
QStringList readWithUdfread(const QString &image, QString &volumeId, QString &error);
// The readers of every UDF test (tests/support/UdfReaders.h), and the listing they give.
using qmtest::AsciiOnly;
using qmtest::ListFolder;
using qmtest::Md5OfFile;
using qmtest::ReadWith7z;
using qmtest::ReadWithUdfclient;
using qmtest::Udfinfo;

}   // namespace udftest
