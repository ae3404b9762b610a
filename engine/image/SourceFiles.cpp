/*
 * Turns a source's stat() results into a node's permissions, times and identity. It compares an
 * open descriptor with the identity taken earlier to say what changed, and builds the error texts
 * for sources. SourceFiles keeps one O_PATH descriptor for the source folder used last. It
 * resolves each item's leaf name against that descriptor with fstatat and openat, falling back to
 * the full path when the folder has no descriptor.
 */
#include "engine/image/SourceFiles.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tessamond::image {

namespace {
qint64 msOf(const struct timespec &ts) { return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000; }
qint64 nsOf(const struct timespec &ts) { return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec; }
}   // namespace

void takeStat(Node &n, const struct stat &st)
{
    // Keeps the permission, setuid, setgid and sticky bits, and always marks the item a regular
    // file.
    n.mode = (st.st_mode & 07777) | S_IFREG;
    n.modified = msOf(st.st_mtim);
    n.accessed = msOf(st.st_atim);
    // st_ctim is the last inode change, not a creation time. It is used only when it is earlier
    // than mtime; otherwise creation equals modification.
    n.created = msOf(st.st_ctim) < n.modified ? msOf(st.st_ctim) : n.modified;
    n.flags &= ~Node::StatPending;
}

SourceIdentity identityOf(const struct stat &st)
{
    // Times are kept in nanoseconds, so a rewrite that keeps the size still differs in mtime or
    // ctime.
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), nsOf(st.st_mtim), nsOf(st.st_ctim)};
}

void identify(Node &n, const struct stat &st)
{
    n.source = identityOf(st);
    n.size = n.source.size;
    n.flags |= Node::Identified;
}

QString sourceDifference(int fd, const SourceIdentity &was)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    const SourceIdentity now = identityOf(st);
    if (now == was)
        return QString();
    // The checks run from the strongest reason down: another inode first, then no remaining name,
    // then a new size, then any other change.
    if (now.device != was.device || now.inode != was.inode)
        return QStringLiteral("it is another file now");
    if (st.st_nlink == 0)   // an open file whose name was taken away
        return QStringLiteral("it was removed or replaced");
    if (now.size != was.size)
        return QStringLiteral("it had %1 bytes and now has %2").arg(was.size).arg(now.size);
    return QStringLiteral("it was modified");
}

QString shownPath(const Tree &tree, NodeId id) { return tree.path(id).replace(QLatin1Char('\\'), QLatin1Char('/')); }

QString shownSource(const Tree &tree, NodeId id)
{
    return QStringLiteral("\"%1\" (%2)").arg(shownPath(tree, id), QFile::decodeName(tree.sourcePath(id)));
}

Status sourceChanged(const QString &shown, const QString &reason, bool whileRead)
{
    return {Err::SourceChanged,
            QStringLiteral("The file %1 changed %2: %3.")
                .arg(shown, whileRead ? QStringLiteral("while it was read") : QStringLiteral("since it was added"), reason)};
}

Status openFailed(const QString &shown, int error)
{
    // A source that vanished after it was added is reported as changed, not unreadable.
    if (error == ENOENT)
        return sourceChanged(shown, QStringLiteral("it no longer exists"), false);
    return {Err::SourceUnreadable,
            QStringLiteral("Cannot read the file %1: %2.").arg(shown, QString::fromLocal8Bit(strerror(error)))};
}

SourceFiles::~SourceFiles()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

int SourceFiles::folder(NodeId id)
{
    const quint32 slot = tree_.sourceFolderOf(id);
    // Items of the same folder reuse the open descriptor, so the folder is opened once per run of
    // its files.
    if (slot == folderSlot_)
        return folderFd_;
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderSlot_ = slot;
    // folderSlot_ is set even when the open fails. Later calls for that slot then return -1
    // without retrying, and callers use the full path.
    folderFd_ = slot == Tree::NoSourceFolder ? -1
                                             : ::open(tree_.sourceFolder(slot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folderFd_;
}

int SourceFiles::stat(NodeId id, struct stat &st)
{
    // An item without a source folder reports ENOENT, as a missing file would.
    if (tree_.sourceFolderOf(id) == Tree::NoSourceFolder) {
        errno = ENOENT;
        return -1;
    }
    const int dir = folder(id);
    if (dir < 0)
        return ::stat(tree_.sourcePath(id).constData(), &st);
    // Flags 0 make fstatat follow symbolic links, matching ::stat on the full path.
    return ::fstatat(dir, tree_.sourceLeaf(id).constData(), &st, 0);
}

int SourceFiles::open(NodeId id)
{
    if (tree_.sourceFolderOf(id) == Tree::NoSourceFolder) {
        errno = ENOENT;
        return -1;
    }
    const int dir = folder(id);
    if (dir < 0)
        return ::open(tree_.sourcePath(id).constData(), O_RDONLY | O_CLOEXEC);
    return ::openat(dir, tree_.sourceLeaf(id).constData(), O_RDONLY | O_CLOEXEC);
}

}   // namespace tessamond::image
