/*
 * Opens one session by scanning its volume descriptors, recording which file systems are present
 * and building the UDF and ISO 9660 readers. One reader is chosen as view_, and path lookup,
 * listings and reads then all go through it. open() resets every member first, so after a failed
 * open there is no view and lookups answer Err::NoSuchSession until a later open succeeds.
 * detectFileSystems repeats the detection without keeping any reader. walkTree visits a whole tree
 * through any view and guards against loops, shared folders and excessive depth.
 */
#include "engine/sessions/SessionVolume.h"

#include "engine/sessions/IsoView.h"
#include "engine/sessions/UdfView.h"

#include <QSet>

namespace tessamond::sessions {

SessionVolume::SessionVolume() = default;
SessionVolume::~SessionVolume() = default;

bool SessionVolume::hasUdf() const { return udf_ != nullptr; }

bool SessionVolume::treePresent(TreeKind kind) const
{
    switch (kind) {
    // The UDF flag is set whenever the recognition sequence is present, even when the UDF reader
    // failed to open, so this can be true while hasUdf() is false.
    case TreeKind::Udf: return fileSystems_ & fstUDF;
    case TreeKind::Joliet: return !jolietDescriptor_.isEmpty();
    // rockRidge_ is only probed when open() ran with Auto or RockRidge; with any other kind it
    // stays false.
    case TreeKind::RockRidge: return rockRidge_;
    case TreeKind::Iso: return !primaryDescriptor_.isEmpty();
    case TreeKind::Auto: return fileSystems_ != 0;
    }
    return false;
}

QString SessionVolume::isoVolumeLabel() const
{
    if (!jolietDescriptor_.isEmpty())
        return sessions::isoVolumeLabel(jolietDescriptor_, true);
    return sessions::isoVolumeLabel(primaryDescriptor_, false);
}

void SessionVolume::setWarningHandler(FileSystemView::WarningHandler handler)
{
    warn_ = std::move(handler);
    // Handing the handler to readers that already exist makes it apply without reopening; open()
    // passes warn_ on to whichever view it picks.
    if (udf_)
        udf_->setWarningHandler(warn_);
    if (iso_)
        iso_->setWarningHandler(warn_);
}

QString SessionVolume::udfVolumeLabel() const { return udf_ ? udf_->label() : QString(); }

bool SessionVolume::open(SectorSource &src, qint64 sessionStart, Status &st, qint64 lastSector, TreeKind kind)
{
    udf_.reset();
    iso_.reset();
    view_ = nullptr;
    fileSystems_ = 0;
    rockRidge_ = false;
    descriptorsError_.clear();
    primaryDescriptor_.clear();
    jolietDescriptor_.clear();
    if (sessionStart < 0 || sessionStart >= src.sectorCount())
        return st.set(
            Err::NoSuchSession,
            QStringLiteral("Session start %1 lies outside the medium of %2 sectors.").arg(sessionStart).arg(src.sectorCount()));
    VolumeDescriptors vd;
    // This fails only when the first descriptor sector cannot be read; a later read error ends the
    // scan and is kept in descriptorsError_.
    if (!scanVolumeDescriptors(src, sessionStart, vd, st))
        return false;
    primaryDescriptor_ = vd.primary;
    descriptorsError_ = vd.stoppedAt;
    jolietDescriptor_ = vd.joliet;

    // Keeps why UDF failed, so that when no other tree can be used this reason is returned instead
    // of a generic Err::NoSuchTree.
    Status udfError;
    if (vd.udfRecognition) {
        auto udf = std::make_unique<UdfView>(src);
        if (udf->open(sessionStart, lastSector, udfError))
            udf_ = std::move(udf);
        // The flag is set even when opening failed, so the tree counts as damaged rather than
        // missing.
        fileSystems_ |= fstUDF;
    }
    if (!vd.primary.isEmpty())
        fileSystems_ |= fstISO9660;
    if (!vd.joliet.isEmpty())
        fileSystems_ |= fstJoliet;
    if (vd.bootRecord && !vd.primary.isEmpty())
        fileSystems_ |= fstBootable;

    // The preferred tree among those present (or the one asked for).
    bool rockRidge = false;
    std::unique_ptr<IsoView> rr;
    // Rock Ridge is probed only when the primary tree exists and the caller may use it. The
    // probing view is kept so that pick can reuse it instead of building another.
    if (!vd.primary.isEmpty() && (kind == TreeKind::Auto || kind == TreeKind::RockRidge)) {
        rr = std::make_unique<IsoView>(src, vd.primary, IsoView::Names::RockRidge);
        Status rrError;
        // rrError is dropped: a failed probe only means the Rock Ridge tree is not offered.
        rockRidge = rr->detectRockRidge(rrError);
    }
    rockRidge_ = rockRidge;
    // pick installs the reader for one kind and sets view_ and tree_, or returns false when that
    // tree is absent. Auto is never a tree of its own.
    auto pick = [&](TreeKind k) {
        switch (k) {
        case TreeKind::Udf:
            if (!udf_)
                return false;
            view_ = udf_.get();
            break;
        case TreeKind::Joliet:
            if (vd.joliet.isEmpty())
                return false;
            iso_ = std::make_unique<IsoView>(src, vd.joliet, IsoView::Names::Joliet);
            view_ = iso_.get();
            break;
        case TreeKind::RockRidge:
            if (!rockRidge)
                return false;
            // rr is moved out here, so it can be taken at most once per open(); the loop below
            // tries RockRidge only once.
            iso_ = std::move(rr);
            view_ = iso_.get();
            break;
        case TreeKind::Iso:
            if (vd.primary.isEmpty())
                return false;
            iso_ = std::make_unique<IsoView>(src, vd.primary, IsoView::Names::Plain);
            view_ = iso_.get();
            break;
        case TreeKind::Auto: return false;
        }
        tree_ = k;
        return true;
    };
    // A forced kind tries that tree alone, with no fallback to another tree.
    if (kind != TreeKind::Auto) {
        if (pick(kind)) {
            view_->setWarningHandler(warn_);
            return st.set(0);
        }
        // Because the recognition sequence says UDF is recorded, the UDF reader's own error is
        // more telling than Err::NoSuchTree.
        if (kind == TreeKind::Udf && !udfError.ok())
            return st.set(udfError.code, udfError.text);
        return st.set(Err::NoSuchTree, QStringLiteral("The session holds no such file system."));
    }
    // The loop order sets the preference. Example: if UDF is recognised but its reader failed,
    // udf_ is null and Joliet is picked when present; the UDF error is then dropped and open()
    // succeeds.
    for (TreeKind k : {TreeKind::Udf, TreeKind::Joliet, TreeKind::RockRidge, TreeKind::Iso})
        if (pick(k)) {
            view_->setWarningHandler(warn_);
            return st.set(0);
        }
    if (!udfError.ok())
        return st.set(udfError.code, udfError.text);
    return st.set(Err::NoSuchTree, QStringLiteral("No ISO 9660 or UDF file system found at sector %1.").arg(sessionStart));
}

Node SessionVolume::root() const { return view_ ? view_->root() : Node(); }

bool SessionVolume::findNode(const QString &path, Node &node, Status &st)
{
    if (!view_)
        return st.set(Err::NoSuchSession, QStringLiteral("No session is open."));
    node = view_->root();
    // Empty parts are skipped, so "\" and "" yield the root and doubled separators are ignored.
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // Depth is checked before any listing, so a path that is too deep costs no reads.
    if (parts.size() > kMaxDepth)
        return st.set(Err::BadPath, QStringLiteral("Path \"%1\" is too deep.").arg(path));
    QVector<Node> entries;
    for (const QString &part : parts) {
        if (!node.directory)
            return st.set(Err::NotAFolder, QStringLiteral("\"%1\" is not a folder.").arg(node.name));
        if (!view_->list(node, entries, st))
            return false;
        const Node *found = nullptr;
        for (const Node &e : entries)
            if (e.name == part) {
                found = &e;
                break;
            }
        // A case-insensitive match is tried only when no exact match exists, so an exact match
        // always wins; otherwise the first match in listing order is used.
        if (!found)
            for (const Node &e : entries)
                if (e.name.compare(part, Qt::CaseInsensitive) == 0) {
                    found = &e;
                    break;
                }
        if (!found)
            return st.set(Err::NotFound, QStringLiteral("\"%1\" not found in the session.").arg(path));
        node = *found;
    }
    return st.set(0);
}

bool SessionVolume::loadDirectory(const QString &path, TFileEntries &out, Status &st)
{
    out.clear();
    Node dir;
    if (!findNode(path, dir, st))
        return false;
    if (!dir.directory)
        return st.set(Err::NotAFolder, QStringLiteral("\"%1\" is not a folder.").arg(path));
    QVector<Node> entries;
    if (!view_->list(dir, entries, st))
        return false;
    out.reserve(entries.size());
    for (const Node &n : entries)
        out.append(fileEntryOf(n));
    return st.set(0);
}

TFileEntry fileEntryOf(const Node &n)
{
    TFileEntry e;
    e.FileName = n.name;
    e.DateTime = n.modified;
    // Folders always report size 0, whatever size their node carries.
    e.FileSize = n.directory ? 0 : n.size;
    e.Attrib = (n.directory ? TFileAttributes(ftDirectory) : 0u) | (n.hidden ? TFileAttributes(ftHidden) : 0u);
    return e;
}

bool SessionVolume::read(const Node &node, qint64 offset, char *buf, qint64 len, Status &st)
{
    if (!view_)
        return st.set(Err::NoSuchSession, QStringLiteral("No session is open."));
    return view_->read(node, offset, buf, len, st);
}

TFileSystemTypes detectFileSystems(SectorSource &src, qint64 trackStart, qint64 lastSector)
{
    VolumeDescriptors vd;
    Status st;
    // A return of 0 (descriptors unreadable) is distinct from fstUnknown (readable, but no known
    // file system).
    if (trackStart < 0 || !scanVolumeDescriptors(src, trackStart, vd, st))
        return 0;
    TFileSystemTypes fs = 0;
    if (!vd.primary.isEmpty())
        fs |= fstISO9660;
    if (!vd.joliet.isEmpty())
        fs |= fstJoliet;
    if (vd.bootRecord && !vd.primary.isEmpty())
        fs |= fstBootable;
    if (vd.udfRecognition) {
        fs |= fstUDF;
    } else {
        // Some writers leave the recognition sequence out; an anchor still marks UDF.
        UdfView udf(src);
        if (udf.open(trackStart, lastSector, st))
            fs |= fstUDF;
    }
    return fs ? fs : fstUnknown;
}

namespace {
// Holds the traversal state for one walkTree call: ancestors is the chain of folder ids from the
// root to the current folder, and visited holds every folder entered so far.
struct Walker {
    FileSystemView &view;
    const TreeVisitor &visit;
    const FolderErrorHandler &onError;
    Status &st;
    QVector<quint64> ancestors;
    QSet<quint64> visited;   // every folder is walked once, so a damaged tree cannot multiply the work

    // False: stop the whole walk.
    bool folderFailed(const QString &path, const QString &message)
    {
        // With a handler, the error is reported and true lets the caller go on with the remaining
        // siblings; the failing folder's contents are skipped.
        if (onError) {
            onError(path, message);
            return true;
        }
        // Without a handler, the message becomes the status and the false return ends the whole
        // walk.
        return st.set(Err::ReadFailed, message);
    }

    bool walk(const Node &dir, const QString &path)
    {
        if (ancestors.size() >= kMaxDepth)
            return folderFailed(path, QStringLiteral("Folder \"%1\" is nested too deeply.").arg(path));
        // An ancestor is also in visited, so testing ancestors first means a loop is reported as a
        // loop rather than as shared contents.
        if (ancestors.contains(dir.id))
            return folderFailed(path, QStringLiteral("Folder \"%1\" loops back to a folder above it.").arg(path));
        if (visited.contains(dir.id))
            return folderFailed(path, QStringLiteral("Folder \"%1\" shares its contents with another folder.").arg(path));
        // The folder is marked before it is listed, so a folder whose listing failed is not tried
        // again when it is met through another path.
        visited.insert(dir.id);
        QVector<Node> entries;
        Status listError;
        if (!view.list(dir, entries, listError))
            return folderFailed(path, listError.text);
        // The id is pushed only after a successful listing, and every return below pops it, so the
        // chain stays balanced.
        ancestors.append(dir.id);
        // The root's path is "\", so clearing the prefix turns its children into "\NAME" rather
        // than "\\NAME".
        const QString prefix = path == QLatin1String("\\") ? QString() : path;
        for (const Node &n : std::as_const(entries)) {
            const QString childPath = prefix + QLatin1Char('\\') + n.name;
            // Each child is visited before the walk descends into it, which puts every folder
            // ahead of its contents.
            if (!visit(childPath, n)) {
                ancestors.removeLast();
                return false;
            }
            if (n.directory && !walk(n, childPath)) {
                ancestors.removeLast();
                return false;
            }
        }
        ancestors.removeLast();
        return true;
    }
};
}   // namespace

bool walkTree(FileSystemView &view, const TreeVisitor &visit, Status &st, const FolderErrorHandler &onFolderError)
{
    Walker w{view, visit, onFolderError, st, {}, {}};
    // Status is cleared only after a full walk; when the walk stops, st keeps whatever the failure
    // left there.
    return w.walk(view.root(), QStringLiteral("\\")) && st.set(0);
}

}   // namespace tessamond::sessions
