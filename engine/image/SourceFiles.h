// Looks up and opens the source files of a tree relative to their folder: one descriptor for the
// folder at hand (files come folder by folder, so it changes seldom) and no walk of the whole path
// for each file.
//
// A source's identity (SourceIdentity) is taken once, when the compilation is handed over (or,
// for a file of an added folder, when it is first looked up); whoever reads the source later
// compares the open descriptor with it before and after the data is read, so that a file replaced
// or written in the meantime fails with Err::SourceChanged instead of mixing two versions on the
// disc.
#pragma once

#include "engine/image/Layout.h"

#include <sys/stat.h>

namespace tessamond::image {

// Takes a file's permissions and times from its look-up (the size is the caller's business) and
// clears Node::StatPending.
void takeStat(Node &n, const struct stat &st);

SourceIdentity identityOf(const struct stat &st);
// Takes a source's look-up as the item's size and identity (Node::Identified).
void identify(Node &n, const struct stat &st);

// How the file open as `fd` differs from `was`: empty when it is still that file as it was, else
// the reason ("it is another file now", "it was removed or replaced", "it had 9000 bytes and now
// has 100", "it was modified").
QString sourceDifference(int fd, const SourceIdentity &was);

// A tree file's path in the compilation as messages show it, with "/": /docs/a.txt.
QString shownPath(const Tree &tree, NodeId id);
// A tree file as messages name it: its path in the compilation with "/", then its source, as in
// "/docs/a.txt" (/home/u/a.txt).
QString shownSource(const Tree &tree, NodeId id);

// Err::SourceChanged: "The file <shown> changed since it was added: <reason>." or, once the
// reading had begun with the file as it was, "... changed while it was read: <reason>.".
Status sourceChanged(const QString &shown, const QString &reason, bool whileRead);
// A source that cannot be opened (errno `error`): SourceChanged when it is gone, else
// SourceUnreadable with the system's reason.
Status openFailed(const QString &shown, int error);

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
