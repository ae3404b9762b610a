#include "engine/image/SourceFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessamond::image {

namespace {
qint64 msOf(const struct timespec &ts) { return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000; }
}   // namespace

void takeStat(Node &n, const struct stat &st)
{
    n.mode = (st.st_mode & 07777) | S_IFREG;
    n.modified = msOf(st.st_mtim);
    n.accessed = msOf(st.st_atim);
    n.created = msOf(st.st_ctim) < n.modified ? msOf(st.st_ctim) : n.modified;
    n.flags &= ~Node::StatPending;
}

SourceFiles::~SourceFiles()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

int SourceFiles::folder(NodeId id)
{
    const quint32 slot = tree_.sourceFolderOf(id);
    if (slot == folderSlot_)
        return folderFd_;
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderSlot_ = slot;
    folderFd_ = slot == Tree::NoSourceFolder ? -1
                                             : ::open(tree_.sourceFolder(slot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folderFd_;
}

int SourceFiles::stat(NodeId id, struct stat &st)
{
    if (tree_.sourceFolderOf(id) == Tree::NoSourceFolder) {
        errno = ENOENT;
        return -1;
    }
    const int dir = folder(id);
    if (dir < 0)
        return ::stat(tree_.sourcePath(id).constData(), &st);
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
