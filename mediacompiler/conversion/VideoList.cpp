/*
 * Builds the two parallel lists of a DVD burn's conversion, videos and their target paths, by
 * walking the compilation document recursively and deciding what is a video by its case-folded
 * extension. CheckForVOB first reserves, in a burn::FolderNames, every sibling name that is a
 * folder or a non-video file, then asks it for a unique ".mpg" disc name for each video, so the
 * two lists always grow in step.
 */
#include "mediacompiler/conversion/VideoList.h"

#include "common/burn/Preparation.h"
#include "common/compilation/CompilationDocument.h"

#include <QSet>

namespace unit_Video {

using compilation::Attr;
using compilation::FoldName;

namespace {

// The extension of a name from its last point, empty when there is none.
QString Extension(const QString &name)
{
    // The last point of the whole string counts, so callers pass a last component first.
    // "clip.tar.mp4" gives ".mp4", and "README" gives an empty string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

}   // namespace

void CheckForVOB(pugi::xml_node folder, const QString &outFolder, QStringList &lst_Source, QStringList &lst_Convert,
                 QList<pugi::xml_node> *items)
{
    // Reserving every folder and non-video name before any video is named means a video can never
    // take a sibling's name, whichever comes first in the document.
    burn::FolderNames names;
    for (pugi::xml_node child : folder.children())
        if (compilation::IsDir(child) || (compilation::IsFile(child) && !IsVideoName(Attr(child, "name"))))
            names.Reserve(Attr(child, "name"));

    for (pugi::xml_node child : folder.children()) {
        if (compilation::IsDir(child)) {
            CheckForVOB(child, outFolder, lst_Source, lst_Convert, items);
            continue;
        }
        const QString name = LastComponent(Attr(child, "name"));
        if (!compilation::IsFile(child) || !IsVideoName(name))
            continue;
        // For "clip.avi" the disc name is "clip.mpg", unless a reserved sibling already holds that
        // name.
        const QString discName = names.Unique(name.left(name.size() - Extension(name).size()) + QStringLiteral(".mpg"), true);
        lst_Source.append(Attr(child, "source"));
        if (items)
            items->append(child);
        // n is the list's new size, so the entry at index 0 goes under folder "1/". Numbering
        // continues from whatever the list already held.
        lst_Convert.append(outFolder + QString::number(lst_Convert.size() + 1) + QLatin1Char('/') + discName);
    }
}

bool IsVideoName(const QString &name)
{
    static const QSet<QString> kVideoExtensions{".vob", ".mpg", ".avi", ".mov", ".mp4", ".wmv", ".mkv"};
    return kVideoExtensions.contains(FoldName(Extension(LastComponent(name))));
}

QString LastComponent(const QString &name)
{
    // When there is no separator, both searches give -1 and mid(0) returns the whole name.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

}   // namespace unit_Video
