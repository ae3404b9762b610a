#include "common/burn/ImageFiles.h"
#include "common/compilation/CompilationDocument.h"

#include "core/InParts.h"
#include "core/LocalPaths.h"
#include "core/SafeSave.h"
#include "common/unit_Translate.h"
#include "platform/SystemServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace burn {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// The nearest folder above `path` that exists (the path's own folder when it does).
QString ExistingFolder(const QString &path)
{
    QString folder = QFileInfo(QDir::current(), path).absolutePath();
    while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot())
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

}   // namespace

qint64 GetDiskFree(const QString &path)
{
    if (path.trimmed().isEmpty())
        return -1;
    return platform::SystemInfo().FreeDiskSpace(path);
}

qint64 GetFileSize64(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

QString NotEnoughSpaceText(const QString &path, qint64 needed)
{
    // Unknown free space lets the work go on; 0 free bytes with anything to write is a shortage.
    const qint64 free = GetDiskFree(path);
    if (free < 0 || needed <= free)
        return {};
    QString where = QStorageInfo(ExistingFolder(path)).rootPath();
    if (where.isEmpty())
        where = ExistingFolder(path);
    return T("Messages", "NotEnough", "There is not enough space on the disc.") + QLatin1Char('\n')
           + T("Captions3", "Letter", "Drive letter:") + QLatin1Char(' ') + where;
}

QString ImageFileRefusal(const QString &path, qint64 needed)
{
    if (QString refusal = SafeSave::TargetRefusal(path); !refusal.isEmpty())
        return refusal;
    return NotEnoughSpaceText(path, needed);
}

LogLines ImageTotals(const QString &imagePath, const QString &elapsedText)
{
    const qint64 megabytes = std::llround(double(GetFileSize64(imagePath)) / 1048576.0);
    return {{QString(), LogKind::Normal},
            {T("Captions4", "ImageSize", "Image file size:") + QLatin1Char(' ') + GroupedNumber(megabytes) + QLatin1Char(' ')
                 + T("Strings2", "MB", "MB"),
             LogKind::Totals},
            {T("Strings", "TotalTime", "Total time:") + QLatin1Char(' ') + elapsedText, LogKind::Totals}};
}

namespace {

bool StatOf(const QByteArray &native, struct stat &st) { return ::stat(native.constData(), &st) == 0; }

}   // namespace

bool IsDiscImageFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(16 * 2048))
        return false;
    const QByteArray id = f.read(6).mid(1);
    return id == "CD001" || id == "BEA01" || id == "NSR02" || id == "NSR03";
}

ImageAmongSources FindImageAmongSources(pugi::xml_node root, const QString &imagePath)
{
    ImageAmongSources found;
    struct stat image {};
    if (imagePath.isEmpty() || !StatOf(QFile::encodeName(imagePath), image) || !S_ISREG(image.st_mode))
        return found;
    // Every file item below root, without recursion (compilations can be deep).
    std::vector<pugi::xml_node> files;
    std::vector<pugi::xml_node> folders{root};
    while (!folders.empty()) {
        const pugi::xml_node folder = folders.back();
        folders.pop_back();
        for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling()) {
            if (std::strcmp(c.name(), "dir") == 0) {
                folders.push_back(c);
                continue;
            }
            if (std::strcmp(c.name(), "file") != 0 || *c.attribute("parameter").value())
                continue;
            files.push_back(c);
        }
    }
    // A look-up of every source: side by side in parts when there are many (a make into the folder
    // of an earlier one looks at every file of the compilation).
    std::vector<char> isImage(files.size(), 0);
    core::InParts(files.size(), 2048, 4, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const QByteArray source = compilation::SourceBytes(files[i]);
            struct stat st {};
            isImage[i] = !source.isEmpty() && StatOf(LocalPaths::NativePath(QString::fromUtf8(source)), st)
                         && st.st_dev == image.st_dev && st.st_ino == image.st_ino;
        }
    });
    for (size_t i = 0; i < files.size(); ++i)
        if (isImage[i])
            found.sources << compilation::Attr(files[i], "source");
    if (!found.sources.isEmpty())
        found.earlierImage = IsDiscImageFile(imagePath);
    return found;
}

}   // namespace burn
