/*
 * Writes a prepared project's image to a file and extracts an image's files with an outside
 * reader. WriteProjectImage pulls the project's stream piece by piece and writes only pieces that
 * hold a non-zero byte, so runs of zeros stay holes. ExtractImage runs xorriso or 7z through
 * RunProcess into an emptied folder, then gives the owner full rights on what came out.
 */
#include "tests/support/Images.h"

#include "engine/image/Project.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstring>
#include <vector>

namespace qmtest {

bool WriteProjectImage(tessamond::image::Project &project, const QString &path, QString &error)
{
    auto stream = project.openStream();
    if (!stream) {
        error = QStringLiteral("no image stream: %1").arg(project.lastError().text);
        return false;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // Reads go in 4 MiB pieces; `zeros` has the same size, so one memcmp tells whether a whole
    // piece is empty.
    std::vector<char> buf(4 << 20);
    const std::vector<char> zeros(buf.size(), 0);
    qint64 pos = 0;
    for (;;) {
        qint64 got = 0;
        tessamond::Status streamError;
        if (!stream->read(buf.data(), qint64(buf.size()), got, streamError)) {
            error = QStringLiteral("image stream: %1").arg(streamError.text);
            return false;
        }
        if (got == 0)
            break;
        // An all-zero piece is skipped but `pos` still advances, and the next written piece seeks
        // past it: zeros at 0..4 MiB and data after leave the first 4 MiB unwritten.
        if (std::memcmp(buf.data(), zeros.data(), size_t(got)) != 0 && (!out.seek(pos) || out.write(buf.data(), got) != got)) {
            error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        pos += got;
    }
    // The stream must end exactly at the size the project announces, or the image is short or
    // long.
    if (pos != project.imageSizeBytes()) {
        error = QStringLiteral("the image has %1 bytes, expected %2").arg(pos).arg(project.imageSizeBytes());
        return false;
    }
    // Zero pieces at the end are never written, so the file is shorter than `pos` until resized;
    // the resize extends it without writing them.
    if (!out.resize(pos)) {
        error = QStringLiteral("cannot size %1").arg(path);
        return false;
    }
    return true;
}

bool ExtractImage(const QString &image, const QString &target, ImageReader reader, QString &error, qint64 sessionStart,
                  QString *output)
{
    // Removing first keeps files from an earlier extraction out of the comparison.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    QStringList args;
    QString program;
    if (reader == ImageReader::Xorriso) {
        program = QStringLiteral("xorriso");
        args << QStringLiteral("-osirrox") << QStringLiteral("on");
        if (sessionStart >= 0)
            args << QStringLiteral("-load") << QStringLiteral("sbsector") << QString::number(sessionStart);
        // The "stdio:" prefix has xorriso take a plain file as its drive.
        args << QStringLiteral("-indev") << QStringLiteral("stdio:") + image << QStringLiteral("-pvd_info")
             << QStringLiteral("-extract") << QStringLiteral("/") << target;
    } else {
        program = QStringLiteral("7z");
        args << QStringLiteral("x") << QStringLiteral("-y") << QStringLiteral("-tudf") << QStringLiteral("-o") + target << image;
    }
    const ProcessRun run = RunProcess(program, args, {.timeoutMs = 300000});
    if (output)
        *output = run.output;
    if (!run.ok) {
        error = QStringLiteral("%1 cannot extract %2:\n%3").arg(program, image, run.output);
        return false;
    }
    // The readers keep the disc's read-only modes.
    QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // Links are skipped; every other item gets owner read, write and execute on top of its
        // mode.
        if (!fi.isSymLink())
            QFile::setPermissions(fi.filePath(), fi.permissions() | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return true;
}

}   // namespace qmtest
