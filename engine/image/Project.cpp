/*
 * Keeps the compilation's tree of folders and files, addressed by paths with backslash separators
 * and edited through the public calls, and records for each item where its data comes from: a
 * local file, a folder listing, or an item of an earlier session (marked Imported). Every call
 * that edits the tree first calls changed(), which drops the prepared image and gives the project
 * its own copy of the tree when something else still shares it, so a laid-out image keeps the tree
 * it was built from. Errors are recorded by fail() and cleared by ok(), and each public call
 * returns that flag. The last destination folder and the last added item are cached, so that
 * AddFile followed by SetFileTimes or SetFileAttr on the same path needs no new lookup. Files of
 * an added folder are listed without being stat'ed, and settle() fills in their details when first
 * needed.
 */
#include "engine/image/Project.h"

#include "core/LocalPaths.h"
#include "engine/image/PreparedImage.h"
#include "engine/image/SourceFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessamond::image {

namespace {

// Empty parts are dropped: "\\a\\\\b\\" gives ["a", "b"], and "" or "\\" gives an empty list,
// which resolve() takes as the root.
QStringList splitPath(const QString &path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

QString q(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

}   // namespace

Project::Project() : tree_(std::make_shared<Tree>()) {}
Project::~Project() = default;

// Returns false so that callers can end with `return fail(...)`; the code and text stay in err_
// until the next ok() or fail().
bool Project::fail(int code, const QString &text)
{
    err_ = {code, text};
    return false;
}

bool Project::ok()
{
    err_ = {};
    return true;
}

// The reset comes first: it drops this project's own reference to the prepared image, so use_count
// only counts holders outside it, such as open streams. When others still hold the tree, later
// edits go to a copy, and the tree those streams read stays as it was laid out.
void Project::changed()
{
    prepared_.reset();
    if (tree_.use_count() > 1)
        tree_ = std::make_shared<Tree>(*tree_);
}

// Rejects empty, ".", "..", any name holding a slash, a backslash or a control character below
// 0x20, and names over 255 UTF-16 units. "a/b" gives BadPath; a 256-character name gives
// NameTooLong.
bool Project::checkName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fail(Err::BadPath, QStringLiteral("%1 is not a valid name.").arg(q(name)));
    for (QChar c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20)
            return fail(Err::BadPath,
                        QStringLiteral("The name %1 holds a character a disc cannot store in a name.").arg(q(name)));
    if (name.size() > 255)
        return fail(Err::NameTooLong, QStringLiteral("The name %1 is longer than 255 characters.").arg(q(name)));
    return true;
}

// Walks the parts from RootNode and matches each part case-insensitively, except the last part
// when exactLast is set. A missing part is either an error (NotFound) or, when create is set, a
// new folder. A file standing where a folder is needed fails with NotAFolder and puts its name in
// badPart. An empty path returns RootNode.
NodeId Project::resolve(const QString &path, bool create, QString *badPart, bool exactLast)
{
    NodeId cur = RootNode;
    const QStringList parts = splitPath(path);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        // With exactLast, asking for "docs" where only "Docs" exists finds nothing, so a separate
        // "docs" folder is created.
        NodeId next = exactLast && i == parts.size() - 1 ? tree_->find(cur, p) : tree_->findIgnoringCase(cur, p);
        if (next == NoNode) {
            if (!create) {
                fail(Err::NotFound, QStringLiteral("The folder %1 does not exist in the compilation.").arg(q(path)));
                return NoNode;
            }
            if (!checkName(p))
                return NoNode;
            Node n;
            n.name = p;
            n.flags = Node::Directory;
            // Created folders get read and search permission for everyone and no write bits, plus
            // the time of creation.
            n.mode = 040555;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            n.created = n.modified = n.accessed = now;
            next = tree_->add(cur, std::move(n));
        } else if (!tree_->node(next).isDir()) {
            if (badPart)
                *badPart = p;
            fail(Err::NotAFolder, QStringLiteral("%1 in %2 is a file, not a folder.").arg(q(p), q(path)));
            return NoNode;
        }
        cur = next;
    }
    return cur;
}

// True when path is lastItemDest_ + "\\" + lastItemName_ (one "\\" also when the folder ends with it).
bool Project::isLastItem(QStringView path) const
{
    // When lastItemDest_ is "\\a" and the name is "f", only "\\a\\f" matches (length 2 + 1 + 1).
    // When the folder is "\\", sep is 0 and "\\f" matches. The comparison is case-sensitive, so a
    // path in other letter case takes the full lookup below.
    const qsizetype sep = lastItemDest_.endsWith(QLatin1Char('\\')) ? 0 : 1;
    return path.size() == lastItemDest_.size() + sep + lastItemName_.size() && path.startsWith(lastItemDest_)
           && (sep == 0 || path.at(lastItemDest_.size()) == QLatin1Char('\\')) && path.endsWith(lastItemName_);
}

NodeId Project::resolveItem(const QString &path)
{
    // The preparation sets the times and attributes of each file right after adding it.
    if (lastItemId_ != NoNode && isLastItem(path))
        return lastItemId_;
    // The parent folder must already exist; the last part is then matched case-insensitively
    // within it.
    QStringList parts = splitPath(path);
    if (parts.isEmpty()) {
        fail(Err::BadPath, QStringLiteral("%1 does not name an item of the compilation.").arg(q(path)));
        return NoNode;
    }
    const QString name = parts.takeLast();
    NodeId dir = resolve(parts.join(QLatin1Char('\\')), false);
    if (dir == NoNode)
        return NoNode;
    NodeId id = tree_->findIgnoringCase(dir, name);
    if (id == NoNode)
        fail(Err::NotFound, QStringLiteral("%1 does not exist in the compilation.").arg(q(path)));
    return id;
}

// A new tree replaces the old one instead of being copied. The cached ids belong to the old tree,
// so they are cleared with it.
bool Project::ClearAll()
{
    lastDestId_ = lastItemId_ = NoNode;
    prepared_.reset();
    tree_ = std::make_shared<Tree>();
    lastListCount_ = 0;
    return ok();
}

bool Project::CreateDir(const QString &Dir, const QString &DestinationPath)
{
    // Every part is checked before anything is created, so a bad name in any part leaves the tree
    // unchanged.
    changed();
    const QStringList parts = splitPath(Dir);
    if (parts.isEmpty())
        return fail(Err::BadPath, QStringLiteral("%1 is not a valid folder name.").arg(q(Dir)));
    for (const QString &p : parts)
        if (!checkName(p))
            return false;
    const QString full = DestinationPath + QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
    QString clash;
    // The new folder's own name is matched exactly: "docs" beside "Docs" is a folder of its own.
    if (resolve(full, true, &clash, true) == NoNode) {
        // A file in the way is reported as a clash of names, with the name of that file.
        if (err_.code == Err::NotAFolder)
            err_ = {Err::AlreadyExists, QStringLiteral("A file named %1 already exists where the folder %2 is to be created.")
                                            .arg(q(clash), q(full))};
        return false;
    }
    return ok();
}

bool Project::AddFile(const QString &SourceFilePath, const QString &DestinationPath, const QString &FileName, bool VideoFile,
                      TSavePath SavePath, const TSourceCheck *checked)
{
    changed();
    // A caller that has already looked up the source passes its lstat result, and no second lookup
    // is made here.
    const bool lookedUp = checked && checked->Taken();
    // The source's own bytes, also when its name is not valid UTF-8 (a "file://" URL then).
    const QByteArray local = lookedUp ? checked->Local : LocalPaths::NativePath(SourceFilePath);
    struct stat lst {
    }, st{};
    if (lookedUp)
        lst = checked->Lstat;
    const bool found = lookedUp ? checked->Error == 0 : ::lstat(local.constData(), &lst) == 0;
    if (SourceFilePath.isEmpty() || !found)
        return fail(Err::AddFileFailed, QStringLiteral("Cannot add %1: the file does not exist.").arg(q(SourceFilePath)));
    // A link is followed with stat. When the target is missing, the link is still added with its
    // own lstat data and without identity, and the preparation decides later whether it can stay a
    // link.
    const bool isLink = S_ISLNK(lst.st_mode);
    const bool targetOk = isLink ? ::stat(local.constData(), &st) == 0 : (st = lst, true);
    if (!isLink || targetOk) {
        if (!targetOk)
            return fail(Err::AddFileFailed, QStringLiteral("Cannot add %1: the file cannot be read.").arg(q(SourceFilePath)));
        if (S_ISDIR(st.st_mode))
            return fail(Err::AddFileFailed, QStringLiteral("Cannot add %1: it is a folder, not a file.").arg(q(SourceFilePath)));
        if (!S_ISREG(st.st_mode))
            return fail(Err::AddFileFailed, QStringLiteral("Cannot add %1: it is not a regular file.").arg(q(SourceFilePath)));
        // Checking the mode bits avoids an access() call for most files. Only when neither the
        // "others" bit nor the owner's bit (for this user) shows read permission is access()
        // asked. For example, mode 0640 owned by another user needs access().
        const bool plainlyReadable = (st.st_mode & S_IROTH) || (st.st_uid == ::geteuid() && (st.st_mode & S_IRUSR));
        if (!plainlyReadable && ::access(local.constData(), R_OK) != 0)
            return fail(Err::AddFileFailed,
                        QStringLiteral("Cannot add %1: the file cannot be read (no permission).").arg(q(SourceFilePath)));
    }
    // Without a FileName, the item takes the last part of the source path after its final '/'.
    const QString name = FileName.isEmpty() ? SourceFilePath.mid(SourceFilePath.lastIndexOf(QLatin1Char('/')) + 1) : FileName;
    if (!checkName(name)) {
        err_.code = Err::AddFileFailed;
        return false;
    }
    QString dest = DestinationPath;
    // spSavePath appends the source's folders below the destination: source "/home/x/f" with
    // destination "\\d" goes to "\\d\\home\\x".
    if (SavePath == spSavePath) {
        const QString folder = QFileInfo(SourceFilePath).absolutePath();
        for (const QString &p : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            dest += QLatin1Char('\\') + p;
    }
    // Files mostly arrive folder by folder: the last destination is looked up once.
    NodeId dir = dest == lastDest_ ? lastDestId_ : NoNode;
    if (dir == NoNode) {
        dir = resolve(dest, true);
        lastDest_ = dest;
        lastDestId_ = dir;
    }
    if (dir == NoNode) {
        err_ = {Err::AddFileFailed, QStringLiteral("Cannot add %1: %2").arg(q(SourceFilePath), err_.text)};
        return false;
    }
    // The name is matched exactly. A file of the same name is replaced, a folder of that name
    // stops the add, and a name differing only in case becomes an item of its own.
    NodeId existing = tree_->find(dir, name);
    if (existing != NoNode) {
        if (tree_->node(existing).isDir())
            return fail(Err::AddFileFailed, QStringLiteral("Cannot add %1: a folder named %2 already exists in %3.")
                                                .arg(q(SourceFilePath), q(name), q(dest)));
        tree_->remove(existing);
    }
    Node n;
    n.name = name;
    if (isLink) {
        // readlink writes no terminator. A length that fills the whole buffer may be cut short, so
        // it is refused.
        char buf[4096];
        const ssize_t len = ::readlink(local.constData(), buf, sizeof buf);
        if (len <= 0 || len >= ssize_t(sizeof buf))
            return fail(Err::AddFileFailed, QStringLiteral("Cannot add %1: the link cannot be read.").arg(q(SourceFilePath)));
        n.linkTarget = QByteArray(buf, int(len));
    }
    // Size, mode and times come from the target when it exists, otherwise from the link itself.
    takeStat(n, targetOk ? st : lst);
    if (targetOk)
        identify(n, st);   // the file as it is handed over: what is read later must still be it
    if (VideoFile)
        n.flags |= Node::VideoFile;
    const NodeId id = tree_->add(dir, std::move(n));
    // A relative source is made absolute against the current directory at the moment of adding, so
    // that later reads do not depend on the directory of that time.
    tree_->setSourcePath(id, local.startsWith('/') ? local
                                                   : QFile::encodeName(QFileInfo(QFile::decodeName(local)).absoluteFilePath()));
    lastItemDest_ = dest;   // shared, not copied: no path is built for each file
    lastItemName_ = name;
    lastItemId_ = id;
    return ok();
}

bool Project::AddFolder(const QString &SourceFolder, const QString &DestinationPath)
{
    changed();
    // The listing adds and replaces many items, so neither cached id can be relied on afterwards.
    lastDestId_ = lastItemId_ = NoNode;
    QString local = SourceFolder;
    // Trailing slashes are removed, but a lone "/" is kept.
    while (local.size() > 1 && local.endsWith(QLatin1Char('/')))
        local.chop(1);
    const NodeId dest = resolve(DestinationPath, true);
    if (dest == NoNode)
        return false;
    if (!addListing(QFile::encodeName(QFileInfo(local).absoluteFilePath()), dest))
        return false;
    return ok();
}

// Lists one source folder into dest and recurses into its subfolders. Regular files are only named
// here: they share one source-folder slot and keep just their own name.
bool Project::addListing(const QByteArray &local, NodeId dest)
{
    DIR *d = ::opendir(local.constData());
    if (!d)
        return fail(Err::AddFileFailed, QStringLiteral("Cannot add the folder %1: %2.")
                                            .arg(q(QFile::decodeName(local)), QString::fromLocal8Bit(strerror(errno))));
    struct Entry {
        QByteArray name;
        unsigned char type;
    };
    std::vector<Entry> items;
    while (const dirent *e = ::readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        items.push_back({QByteArray(e->d_name), e->d_type});
    }
    ::closedir(d);
    // Sorting the names bytewise gives the same tree order whatever order readdir returns, and the
    // layout keeps that order among files of equal priority.
    std::sort(items.begin(), items.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    const QByteArray folder = local.endsWith('/') ? local : local + '/';
    const quint32 slot = tree_->sourceFolderSlot(folder);
    const QString destPath = tree_->path(dest);
    for (const Entry &e : items) {
        const QString name = QFile::decodeName(e.name);
        unsigned char type = e.type;
        // When the file system does not report the type, lstat decides. Anything that is not a
        // folder, including a failed lstat, is then treated as a regular file.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            type = ::lstat((folder + e.name).constData(), &st) == 0 && S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR) {
            if (!checkName(name))
                return false;
            // A folder that already exists in the compilation is merged with the listed one, and a
            // file of that name stops the add.
            NodeId sub = tree_->find(dest, name);
            if (sub != NoNode && !tree_->node(sub).isDir())
                return fail(Err::AddFileFailed, QStringLiteral("Cannot add the folder %1: a file of that name exists in %2.")
                                                    .arg(q(QFile::decodeName(folder + e.name)), q(destPath)));
            if (sub == NoNode)
                sub = resolve(destPath + QLatin1Char('\\') + name, true);
            if (sub == NoNode || !addListing(folder + e.name, sub))
                return false;
            continue;
        }
        if (type != DT_REG) {   // links and the rest: looked at one by one
            if (!AddFile(LocalPaths::SourceText(folder + e.name), destPath, name))
                return false;
            continue;
        }
        // No stat is made here. The mode is a placeholder and StatPending marks the size, times
        // and identity as still to be taken, by settle() or during preparation.
        if (!checkName(name)) {
            err_.code = Err::AddFileFailed;
            return false;
        }
        const NodeId existing = tree_->find(dest, name);
        if (existing != NoNode) {
            if (tree_->node(existing).isDir())
                return fail(Err::AddFileFailed, QStringLiteral("Cannot add %1: a folder named %2 already exists in %3.")
                                                    .arg(q(QFile::decodeName(folder + e.name)), q(name), q(destPath)));
            tree_->remove(existing);
        }
        Node n;
        n.name = name;
        n.mode = S_IFREG | 0444;
        n.flags = Node::StatPending;
        tree_->setSource(tree_->add(dest, std::move(n)), slot, e.name);
    }
    return true;
}

// Does nothing for items that are already settled. When stat fails, the item stays pending, and
// the preparation then reports the missing source.
void Project::settle(NodeId id)
{
    Node &n = tree_->mutableNode(id);
    if (!(n.flags & Node::StatPending))
        return;
    struct stat st {};
    if (::stat(tree_->sourcePath(id).constData(), &st) == 0) {
        identify(n, st);
        takeStat(n, st);
    }
}

bool Project::SetFileAttr(const QString &FilePath, TFileAttributes Attributes)
{
    changed();
    NodeId id = resolveItem(FilePath);
    if (id == NoNode)
        return false;
    // Settling first means the source's own mode is taken before the attributes below are applied
    // to it.
    settle(id);
    Node &n = tree_->mutableNode(id);
    // The ftDirectory bit must match the item's kind; a mismatch fails with NotFound.
    if (bool(Attributes & ftDirectory) != n.isDir())
        return fail(Err::NotFound, n.isDir() ? QStringLiteral("%1 is a folder, not a file.").arg(q(FilePath))
                                             : QStringLiteral("%1 is a file, not a folder.").arg(q(FilePath)));
    n.flags = (Attributes & ftHidden) ? (n.flags | Node::Hidden) : (n.flags & ~Node::Hidden);
    // Read-only clears every write bit. Calling again without ftReadOnly does not give the write
    // bits back.
    n.mode = (Attributes & ftReadOnly) ? (n.mode & ~0222u) : n.mode;
    return ok();
}

bool Project::SetFileTimes(const QString &FilePath, const QDateTime &CreationTime, const QDateTime &ModificationTime,
                           const QDateTime &AccessTime)
{
    changed();
    NodeId id = resolveItem(FilePath);
    if (id == NoNode)
        return false;
    // Settled first so that the times taken from the source do not later overwrite the ones set
    // here. An invalid QDateTime leaves that time unchanged.
    settle(id);
    Node &n = tree_->mutableNode(id);
    if (CreationTime.isValid())
        n.created = CreationTime.toMSecsSinceEpoch();
    if (ModificationTime.isValid())
        n.modified = ModificationTime.toMSecsSinceEpoch();
    if (AccessTime.isValid())
        n.accessed = AccessTime.toMSecsSinceEpoch();
    return ok();
}

bool Project::SetFileUserParam(const QString &FilePath, qint64 UserParam)
{
    changed();
    NodeId id = resolveItem(FilePath);
    if (id == NoNode)
        return false;
    tree_->mutableNode(id).userParam = UserParam;
    return ok();
}

bool Project::RemoveFile(const QString &_File, const QString &DestinationPath)
{
    // The cached item may be the one removed, so the cache is dropped.
    lastItemId_ = NoNode;
    changed();
    // A path starting with a backslash is taken from the root; anything else is taken relative to
    // DestinationPath.
    const QString path = _File.startsWith(QLatin1Char('\\')) ? _File : DestinationPath + QLatin1Char('\\') + _File;
    NodeId id = resolveItem(path);
    if (id == NoNode)
        return false;
    if (tree_->node(id).isDir())
        return fail(Err::NotFound, QStringLiteral("%1 is a folder, not a file.").arg(q(path)));
    tree_->remove(id);
    return ok();
}

bool Project::RemoveDir(const QString &DestinationPath)
{
    lastDestId_ = lastItemId_ = NoNode;
    changed();
    // An empty path or one made only of separators names the root.
    if (splitPath(DestinationPath).isEmpty())
        return fail(Err::BadPath, QStringLiteral("The root folder cannot be removed."));
    NodeId id = resolveItem(DestinationPath);
    if (id == NoNode)
        return false;
    if (!tree_->node(id).isDir())
        return fail(Err::NotAFolder, QStringLiteral("%1 is a file, not a folder.").arg(q(DestinationPath)));
    tree_->remove(id);
    return ok();
}

bool Project::renameItem(const QString &from, const QString &to, bool dir)
{
    lastDestId_ = lastItemId_ = NoNode;
    changed();
    NodeId id = resolveItem(from);
    if (id == NoNode)
        return false;
    if (tree_->node(id).isDir() != dir)
        return fail(dir ? Err::NotAFolder : Err::NotFound, dir ? QStringLiteral("%1 is a file, not a folder.").arg(q(from))
                                                               : QStringLiteral("%1 is a folder, not a file.").arg(q(from)));
    NodeId parent = tree_->node(id).parent;
    QString name;
    // A plain name renames the item in its own folder. A path moves it into that path's parent
    // folder, which must already exist.
    if (!to.contains(QLatin1Char('\\'))) {
        name = to;
    } else {
        QStringList parts = splitPath(to);
        if (parts.isEmpty())
            return fail(Err::BadPath, QStringLiteral("%1 is not a valid new name.").arg(q(to)));
        name = parts.takeLast();
        parent = resolve(parts.join(QLatin1Char('\\')), false);
        if (parent == NoNode)
            return false;
    }
    if (!checkName(name))
        return false;
    // Moving a folder into its own subtree would cut that subtree off from the root.
    if (dir && tree_->isAncestor(id, parent))
        return fail(Err::BadPath, QStringLiteral("The folder %1 cannot be moved into itself.").arg(q(from)));
    NodeId clash = tree_->find(parent, name);
    // A clash with the item itself is allowed, so renaming an item to its own name succeeds.
    if (clash != NoNode && clash != id)
        return fail(Err::AlreadyExists, QStringLiteral("%1 already exists in the compilation.").arg(q(to)));
    if (parent == tree_->node(id).parent)
        tree_->rename(id, name);
    else
        tree_->move(id, parent, name);
    return ok();
}

bool Project::RenameFile(const QString &SourcePath, const QString &DestinationPath)
{
    return renameItem(SourcePath, DestinationPath, false);
}

bool Project::RenameDir(const QString &SourcePath, const QString &DestinationPath)
{
    return renameItem(SourcePath, DestinationPath, true);
}

// Lists the direct children of one folder. Each child is settled first, so the sizes and times
// listed are those of the sources. lastListCount_ stays 0 when the lookup fails.
bool Project::LoadDirectory(const QString &DirectoryName, TFileEntries &Contents)
{
    Contents.clear();
    lastListCount_ = 0;
    NodeId dir = resolve(DirectoryName, false);
    if (dir == NoNode)
        return false;
    const auto kids = tree_->children(dir);
    Contents.reserve(qsizetype(kids.size()));
    for (NodeId id : kids) {
        settle(id);
        Contents.push_back(entryOf(*tree_, id));
    }
    lastListCount_ = int(Contents.size());
    return ok();
}

// Adds an item from an earlier session. A folder meeting a folder of the same exact name is kept
// and merged, and any other existing item of that name is replaced. The time given, or the current
// time when it is invalid, becomes all three times.
bool Project::addImported(const QString &DestinationPath, Node n, const QDateTime &time, NodeId *added)
{
    lastDestId_ = lastItemId_ = NoNode;
    changed();
    if (!checkName(n.name))
        return false;
    NodeId parent = resolve(DestinationPath, true);
    if (parent == NoNode)
        return false;
    NodeId existing = tree_->find(parent, n.name);
    if (existing != NoNode) {
        if (n.isDir() && tree_->node(existing).isDir())
            return ok();
        tree_->remove(existing);
    }
    n.flags |= Node::Imported;
    const qint64 t = time.isValid() ? time.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    n.created = n.modified = n.accessed = t;
    const NodeId id = tree_->add(parent, std::move(n));
    if (added)
        *added = id;
    return ok();
}

bool Project::addImportedDir(const QString &DestinationPath, const QString &name, const QDateTime &time, bool hidden,
                             quint32 mode)
{
    Node n;
    n.name = name;
    n.flags = Node::Directory | (hidden ? Node::Hidden : 0);
    // Nonzero permission bits are kept as given; zero gives read and search for everyone. Mode 0
    // becomes 040555.
    n.mode = 040000 | (mode & 07777 ? mode & 07777 : 0555);
    return addImported(DestinationPath, std::move(n), time);
}

bool Project::addImportedFile(const QString &DestinationPath, const QString &name, quint32 lba, qint64 size,
                              const QDateTime &time, bool hidden, quint32 mode)
{
    Node n;
    n.name = name;
    n.flags = hidden ? Node::Hidden : 0;
    n.mode = 0100000 | (mode & 07777 ? mode & 07777 : 0444);
    n.size = size;
    // The data stays at its place on the disc, so only its address and size are recorded.
    n.dataLba = lba;
    return addImported(DestinationPath, std::move(n), time);
}

bool Project::addImportedFileData(const QString &DestinationPath, const QString &name, const QByteArray &data,
                                  const QDateTime &time, bool hidden, quint32 mode)
{
    Node n;
    n.name = name;
    n.flags = hidden ? Node::Hidden : 0;
    n.mode = 0100000 | (mode & 07777 ? mode & 07777 : 0444);
    n.size = data.size();
    NodeId id = NoNode;
    if (!addImported(DestinationPath, std::move(n), time, &id))
        return false;
    // Empty content stores no data; the size recorded above is then 0.
    if (id != NoNode && !data.isEmpty())
        tree_->setImportedData(id, data);
    return true;
}

bool Project::addImportedLink(const QString &DestinationPath, const QString &name, const QString &target, const QDateTime &time,
                              bool hidden)
{
    Node n;
    n.name = name;
    n.flags = Node::Symlink | (hidden ? Node::Hidden : 0);
    // Link type with all permission bits, as links are usually shown.
    n.mode = 0120777;
    n.linkTarget = target.toUtf8();
    return addImported(DestinationPath, std::move(n), time);
}

// Folders are listed with size 0. A source path is given only for items that come from local
// files, not for folders or imported items.
TFileEntry entryOf(const Tree &tree, NodeId id)
{
    const Node &n = tree.node(id);
    TFileEntry e;
    e.FileName = n.name;
    e.DateTime = Node::toDateTime(n.modified);
    e.FileSize = n.isDir() ? 0 : n.size;
    e.Attrib = (n.isDir() ? TFileAttributes(ftDirectory) : 0u) | (n.isHidden() ? TFileAttributes(ftHidden) : 0u);
    e.UserParam = n.userParam;
    if (!n.isImported() && !n.isDir())
        e.SourcePath = LocalPaths::SourceText(tree.sourcePath(id));
    return e;
}

}   // namespace tessamond::image
