/*
 * Decides which file-system trees an image carries, and lists every file with the path that one
 * tree records for it. writesTree maps the project type and the option switches to trees.
 * recordedFiles walks the Tree depth first, carrying two paths for each folder: the project path
 * built from the items' own names, and the recorded path. For ISO 9660 and Joliet the recorded
 * path uses names converted by DiscNames and made unique within each folder. For UDF it uses names
 * upper-cased in ASCII when a DVD-Video project forces upper case.
 */
#include "engine/image/RecordedNames.h"

#include "core/LocalPaths.h"
#include "core/DiscNames.h"

namespace tessamond::image {

bool writesTree(int projectType, const PrepareSettings &s, TDiscTree tree)
{
    // ISO 9660 is carried by every type except UDF-only, audio and none; Joliet and Rock Ridge
    // also need their switch. Example: ptISOUDF with osJolietFileSystem alone gives UDF, ISO 9660
    // and Joliet, but no Rock Ridge.
    const bool iso = projectType != ptUDFDVD && projectType != ptAudio && projectType != ptNone;
    switch (tree) {
    case dtUDF: return projectType == ptUDFDVD || projectType == ptISOUDF || projectType == ptVideoDVD;
    case dtISO9660: return iso;
    case dtJoliet: return iso && s.options.Switches.contains(osJolietFileSystem);
    case dtRockRidge: return iso && s.options.Switches.contains(osRockRidgeFileSystem);
    // dtAuto names no single tree, so it falls through to false.
    case dtAuto: break;
    }
    return false;
}

TRecordedFiles recordedFiles(const Tree &tree, int projectType, const PrepareSettings &s, TDiscTree which)
{
    TRecordedFiles out;
    if (!writesTree(projectType, s, which))
        return out;
    // ForceUppercase also overrides AllowLowercaseNames in the ISO rules below, so ISO names stay
    // upper case too.
    const bool forceUpper = projectType == ptVideoDVD && s.dvdVideoOptions.ForceUppercase;
    const bool converted = which == dtISO9660 || which == dtJoliet;
    const DiscNames::Rules rules = which == dtJoliet
                                       ? DiscNames::Rules::ForJoliet()
                                       : DiscNames::Rules::ForIso(s.isoInfo.Level, s.isoInfo.AllowLowercaseNames && !forceUpper,
                                                                  s.isoInfo.AllowLongISO9660Names);
    // Depth first; the recorded path of each folder on the way down.
    struct Frame {
        NodeId dir;
        QString projectPath, recordedPath;
    };
    std::vector<Frame> stack{{RootNode, QString(), QString()}};
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        const auto kids = tree.children(f.dir);
        // A new Unique for each folder: converted names need to differ only among siblings.
        DiscNames::Unique unique(kids.size());
        std::vector<Frame> subfolders;
        for (NodeId id : kids) {
            const Node &n = tree.node(id);
            QString name = n.name;
            if (converted)
                name = unique.Make(DiscNames::Convert(n.name, n.isDir(), rules), n.isDir(), rules);
            else if (which == dtUDF && forceUpper)
                name = DiscNames::UpperAscii(name);
            // The root frame starts with empty paths, so a first-level item gets "\docs" and not
            // "\\docs".
            const QString projectPath = f.projectPath + QLatin1Char('\\') + n.name;
            const QString recordedPath = f.recordedPath + QLatin1Char('\\') + name;
            if (n.isDir()) {
                subfolders.push_back({id, projectPath, recordedPath});
            } else if (const NodeId linked = tree.linkedData(id); !n.isSymlink() || linked != NoNode) {
                // A link that leads to a file of the disc shows that file's data: trees of links
                // through the link, the others in its own records. Its source leads to the same.
                TRecordedFile r;
                r.Path = projectPath;
                r.RecordedPath = recordedPath;
                // An imported item has no local source, so its SourcePath stays empty.
                r.SourcePath = n.isImported() ? QString() : LocalPaths::SourceText(tree.sourcePath(id));
                // A link that leads to a file reports the size of that file, not its own.
                r.Size = linked != NoNode ? tree.node(linked).size : n.size;
                out.append(r);
            }
        }
        // Subfolders are pushed in reverse so the first one is popped next. Each folder's files
        // are therefore listed before those of its subfolders, and the subfolders follow in the
        // folder's own order.
        stack.insert(stack.end(), subfolders.rbegin(), subfolders.rend());
    }
    return out;
}

}   // namespace tessamond::image
