// Fixture files: writing and reading them, reproducible contents, and a whole tree with its
// contents for comparing what a reader extracted with what went in.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qmtest {

// Writes `bytes` to `path`, creating the folders on the way, and returns the path. A fixture that
// cannot be written leaves nothing to test: the test program stops with the reason.
QString WriteFile(const QString &path, const QByteArray &bytes);

// The contents of a file; empty when it cannot be read. ReadText decodes them as UTF-8.
QByteArray ReadFile(const QString &path);
QString ReadText(const QString &path);

// `size` bytes of a reproducible pseudo-random pattern; each seed gives other bytes.
QByteArray PatternBytes(qsizetype size, quint32 seed);

// A source changed as users change files while something reads them. Each first waits for the
// next tick of the coarse clock that file systems stamp change times with, so that the change gets
// a change time of its own also where time stamps are coarse; false when it cannot be made.
// RewriteInPlace writes `bytes` over the file without truncating it first (as `dd conv=notrunc`
// does), or after cutting it to nothing with `cutFirst` (as `cp new old` does), and puts its
// modification time back (as `touch -r` does).
bool RewriteInPlace(const QString &path, const QByteArray &bytes, bool cutFirst = false);
// Puts a symbolic link to `target` in the place of `path` in one step (a rename).
bool SwapForLink(const QString &path, const QString &target);

struct TreeOptions {
    bool folders = false;       // list every folder too, as "path/" with no contents
    bool followLinks = false;   // a symbolic link with its target's contents, else as "-> <target>"
};

// How many pages of the first `bytes` of the file are in the page cache; none to tell on a file
// system that keeps its files in memory (tmpfs), or when the system cannot say.
std::optional<int> CachedPages(const QString &path, qint64 bytes);

// Every item below `root`, hidden ones included, by its path relative to `root` with "/"
// ("docs/a.txt"): files with their contents, links and folders as `options` says.
QMap<QString, QByteArray> TreeContents(const QString &root, TreeOptions options = {});

// The folders of the source tree that hold the product's code (everything but tests/, bench/ and
// the build trees), and every C and C++ source below them, by its path relative to `root` with "/",
// sorted: what the build guards search.
extern const QStringList kProductFolders;
QStringList ProductSources(const QString &root);

}   // namespace qmtest
