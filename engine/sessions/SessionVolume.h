// The file systems of one session of a disc or image: detection, volume labels, folder listings
// in the engine's "\" path form, and file data.
//
//   FileSectorSource src;  src.open(path, st);
//   SessionVolume vol;
//   if (vol.open(src, sessionStart, st)) {
//       TFileEntries entries;  vol.loadDirectory("\\DOCS", entries, st);
//       Node file;  vol.findNode("\\DOCS\\A.TXT", file, st);  vol.read(file, 0, buf, n, st);
//   }
//
// Every failure is false with a code of EngineErrors.h and a clear text in `st`: Err::ReadFailed
// for what cannot be read (a sector, a damaged structure), Err::NotFound for a path the session
// does not hold.
//
// The tree shown is UDF when present, else Joliet, else Rock Ridge, else plain ISO 9660.
#pragma once

#include "engine/api/EngineTypes.h"
#include "engine/sessions/FileSystemView.h"

#include <functional>
#include <memory>

namespace tessamond::sessions {

class IsoView;
class UdfView;

enum class TreeKind { Auto, Udf, Joliet, RockRidge, Iso };

class SessionVolume {
public:
    SessionVolume();
    ~SessionVolume();

    // Reads the session that starts at `sessionStart` (its volume descriptors are at +16);
    // `lastSector` is its last written sector (-1: the last sector of the source). `kind` forces
    // one tree (Auto: the preferred one present). False with Err::NoSuchSession for a start
    // outside the source, Err::NoSuchTree when no such file system is recorded, the reader's code
    // (Err::ReadFailed) when the one recorded cannot be read.
    bool open(SectorSource &src, qint64 sessionStart, Status &st, qint64 lastSector = -1, TreeKind kind = TreeKind::Auto);

    TFileSystemTypes fileSystems() const { return fileSystems_; }
    TreeKind tree() const { return tree_; }
    // Whether the session records that tree (also after open() failed on it: a tree that is there
    // but cannot be read is damaged, not missing). Rock Ridge is known only when the ISO 9660 tree
    // was looked at (Auto or RockRidge).
    bool treePresent(TreeKind kind) const;
    // Why the volume descriptors could not all be read (a tree recorded behind them is unknown);
    // empty when they could.
    QString descriptorsError() const { return descriptorsError_; }
    bool hasIso() const { return !primaryDescriptor_.isEmpty(); }
    bool hasUdf() const;
    QString isoVolumeLabel() const;   // the Joliet label when there is one, else the primary one
    QString udfVolumeLabel() const;

    // Where the readers' warnings go (entries left out of a listing); kept across open().
    void setWarningHandler(FileSystemView::WarningHandler handler);

    FileSystemView &view() { return *view_; }
    const UdfView *udfView() const { return udf_.get(); }   // null without a readable UDF volume
    Node root() const;
    // Finds an item by its path ("\", "\DIR", "\DIR\FILE"); names match exactly, or else without
    // regard to case. Err::NotFound when there is none, Err::NotAFolder when the path goes through
    // a file, Err::BadPath for a path deeper than any tree.
    bool findNode(const QString &path, Node &node, Status &st);
    // The entries of a folder as the engine lists them.
    bool loadDirectory(const QString &path, TFileEntries &out, Status &st);
    bool read(const Node &node, qint64 offset, char *buf, qint64 len, Status &st);

private:
    QByteArray primaryDescriptor_;
    QByteArray jolietDescriptor_;
    TFileSystemTypes fileSystems_ = 0;
    bool rockRidge_ = false;
    QString descriptorsError_;
    TreeKind tree_ = TreeKind::Auto;
    std::unique_ptr<UdfView> udf_;
    std::unique_ptr<IsoView> iso_;
    FileSystemView *view_ = nullptr;
    FileSystemView::WarningHandler warn_;
};

// The file-system set of a track starting at `trackStart` (fstISO9660, fstJoliet, fstUDF,
// fstBootable; fstUnknown when its sectors carry none; 0 when they cannot be read).
TFileSystemTypes detectFileSystems(SectorSource &src, qint64 trackStart, qint64 lastSector = -1);

// The entry LoadDirectory lists for a node.
TFileEntry fileEntryOf(const Node &node);

using TreeVisitor = std::function<bool(const QString &path, const Node &node)>;
using FolderErrorHandler = std::function<void(const QString &path, const QString &error)>;

// Walks the whole tree depth first (each folder before its contents), calling `visit` with each
// item's path and node; stops (returning false) when `visit` returns false. A folder that cannot
// be read, that loops back to one of its ancestors or that nests deeper than kMaxDepth is an
// error (Err::ReadFailed): with `onFolderError` it is reported there and the walk goes on with the
// other folders; without it the walk ends with false and `st`.
bool walkTree(FileSystemView &view, const TreeVisitor &visit, Status &st, const FolderErrorHandler &onFolderError = {});

}   // namespace tessamond::sessions
