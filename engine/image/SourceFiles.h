// Looks up and opens the source files of a tree relative to their folder: one descriptor for the
// folder at hand (files come folder by folder, so it changes seldom) and no walk of the whole path
// for each file.
#pragma once

#include "engine/image/Layout.h"

#include <sys/stat.h>

namespace tessamond::image {

// Takes a file's permissions and times from its look-up (the size is the caller's business) and
// clears Node::StatPending.
void takeStat(Node &n, const struct stat &st);

class SourceFiles {
public:
    explicit SourceFiles(const Tree &tree) : tree_(tree) {}
    ~SourceFiles();
    SourceFiles(const SourceFiles &) = delete;
    SourceFiles &operator=(const SourceFiles &) = delete;

    // stat() of the item's source (links followed): 0, or -1 with errno set.
    int stat(NodeId id, struct stat &st);
    // A read-only descriptor of the item's source, or -1 with errno set.
    int open(NodeId id);

private:
    // The descriptor of the item's source folder, or -1 (the full path is then used).
    int folder(NodeId id);
    const Tree &tree_;
    quint32 folderSlot_ = Tree::NoSourceFolder;
    int folderFd_ = -1;
};

}   // namespace tessamond::image
