// The layout engine: one sector map shared by every file-system writer of an image.
//
// An image is laid out in phases. The engine owns the project tree and the sector map; each
// file-system writer (ISO 9660 with Joliet, Rock Ridge and El Torito in engine/image, UDF in
// engine/udf) reserves the sectors it needs and later produces their bytes. Every file's data is
// stored once, and every file system points at the same sectors (an ISO+UDF bridge holds each file
// one time).
//
// Phases, run by the engine in this order, writer by writer in the order ISO, UDF:
//
//  1. reserveFixed()    - sectors at fixed positions or at the head of the session.
//                         The cursor of the map starts at sessionStart() + 16. The ISO writer takes
//                         its volume descriptors with reserve() (PVD, boot record, Joliet SVD,
//                         terminator); the UDF writer then takes its volume recognition sequence
//                         (BEA01, NSR02/NSR03, TEA01) with reserve(), so it follows the ISO
//                         terminator (or starts at sector 16 when there is no ISO writer), and its
//                         anchor with reserveAt(sessionStart() + 256, 1, ...).
//  2. reserveMetadata() - directories, path tables, boot catalogue, UDF descriptor sequences,
//                         file entries ... with reserve(). Sizes may depend on names and file sizes
//                         only: the data positions are not known yet.
//  3. (engine)          - the file data: every file with data gets one contiguous run of sectors
//                         (a file of 1 MB or more from an even sector of the session, leaving a
//                         sector of zeros where needed; not in the DVD-Video layout, where every
//                         VIDEO_TS file lies at the sector its IFO gives),
//                         in the order of the arrangement comparator (stable; tree order when none).
//                         Node::dataLba is set; the runs are listed by SectorMap::dataRuns(), not
//                         by reservations(). (The ISO writer places the boot image in phase 2
//                         with reserveFileData().) Imported items keep the dataLba they came with.
//  4. reserveTail()     - sectors after all data (UDF: reserve sequence copy, closing anchors).
//                         After this phase map.end() is final; a writer that needs anchors at
//                         "last sector" and "last sector - 256" reserves enough in one run.
//  5. build()           - every position and the total size are known; fill in the bytes (most
//                         writers build their metadata in memory here).
//  6. emitSectors()     - called while the image is streamed, possibly on another thread and
//                         possibly for several streams one after the other; must not change the
//                         writer (const) and must produce exactly the bytes of the sectors asked
//                         for, which always lie inside one of the writer's own reservations.
//
// Sectors nobody reserved (gaps before a fixed reservation, the system area 0-15) stream as zeros.
// The stream yields the sectors from sessionStart() to end() in LBA order: metadata from the
// writers, file data straight from the source files (no temporary copy of the image).
//
// Threads: phases 1-5 run on the thread that calls Project::prepare(); emitSectors() runs on the
// thread reading the stream. The tree given to the writers is immutable from prepare() on (the project
// copies its tree before it changes again), so a writer may keep the Tree reference it is given.
#pragma once

#include "engine/api/EngineErrors.h"
#include "engine/api/EngineTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <QHash>
#include <deque>
#include <unordered_map>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tessamond::image {

constexpr qint64 SectorSize = 2048;

// Sectors needed for the given number of bytes.
constexpr quint32 sectorsFor(qint64 bytes) { return quint32((bytes + SectorSize - 1) / SectorSize); }

// ---- the tree ---------------------------------------------------------------------------------

using NodeId = quint32;
constexpr NodeId RootNode = 0;
constexpr NodeId NoNode = 0xFFFFFFFFu;

// Which file a source was when the compilation was handed over, and how it was then. A file read
// later must still match: another file put in its place has another
// device or inode, and any write or setting of its times moves its change time, also when the
// size and the modification time are put back (`touch -r`).
struct SourceIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;   // ns since the epoch
    qint64 changedNs = 0;
    bool operator==(const SourceIdentity &) const = default;
};

// One item of the project. Times are milliseconds since the epoch (UTC); writers that record a
// time-zone offset use the offset of the local zone at that instant (localOffsetMinutes()).
struct Node {
    QString name;            // the item's own name (any Unicode); empty for the root
    QByteArray sourceName;   // internal: last part of the source path when it is not the name
    QByteArray linkTarget;   // for items added from a symbolic link: the target as read from
                             // the link (stored as a link only when isSymlink(): an imported
                             // link, or one whose target the disc holds, see Project::prepare)
    qint64 size = 0;         // bytes of data (0 for folders and for links stored as links)
    qint64 created = 0;      // ms since epoch, UTC
    qint64 modified = 0;
    qint64 accessed = 0;
    qint64 userParam = 0;              // arrangement priority set by SetFileUserParam
    NodeId parent = NoNode;            // RootNode's parent is NoNode
    quint32 dataLba = 0;               // first sector of the data (absolute); 0 when the item has no data
    quint32 mode = 0;                  // POSIX mode bits including the type (S_IFREG, S_IFDIR, S_IFLNK)
    quint32 dirIndex = 0;              // internal: folder slot of a folder
    quint32 sourceDir = 0xFFFFFFFFu;   // internal: folder of the source path (Tree::sourcePath)
    quint8 flags = 0;
    SourceIdentity source;   // of a file with a source, once Identified

    enum Flag : quint8 {
        Directory = 1u << 0,
        Hidden = 1u << 1,
        Symlink = 1u << 2,       // stored as a link (Rock Ridge SL); has no data
        Imported = 1u << 3,      // from an earlier session: data already on the disc at dataLba
        VideoFile = 1u << 4,     // added with VideoFile = true
        Removed = 1u << 5,       // internal: slot of a removed item
        StatPending = 1u << 6,   // added from a folder listing: size, mode and times come from
                                 // the look-up the preparation makes anyway
        Identified = 1u << 7,    // `source` holds the source as it was looked up
    };
    bool isDir() const { return flags & Directory; }
    bool isHidden() const { return flags & Hidden; }
    bool isSymlink() const { return flags & Symlink; }
    bool isImported() const { return flags & Imported; }
    // True when the item's bytes are part of the image or the disc (a file with size > 0).
    bool hasData() const { return !isDir() && !isSymlink() && size > 0; }
    // Sectors of the data run (files only).
    quint32 dataSectors() const { return hasData() ? sectorsFor(size) : 0; }

    // The instant at the local zone's offset of that instant (from the cache of localParts()).
    static QDateTime toDateTime(qint64 ms);
};

// Offset of the local time zone from UTC at the given instant, in seconds and in minutes (east
// positive).
long localOffsetSeconds(qint64 msSinceEpoch);
int localOffsetMinutes(qint64 msSinceEpoch);
// The local calendar time of the instant as localtime_r() gives it (year, month, day, hour,
// minute, second and tm_gmtoff are set), without a look-up of the zone's rules for each call.
struct tm localParts(qint64 msSinceEpoch);

// The project's folder tree. Node ids stay valid until the project changes.
class Tree {
public:
    Tree();
    const Node &node(NodeId id) const { return nodes_[id]; }
    // Children of a folder in the order they were added (removed ones are not listed).
    std::span<const NodeId> children(NodeId dir) const;
    // Folder slots (Node::dirIndex runs below this).
    quint32 dirSlots() const { return quint32(dirs_.size()); }
    // Number of live items (folders and files, without the root).
    qint64 itemCount() const { return live_ - 1; }
    // Depth-first walk in tree order (folder, then its children in order); f(id, depth). The root
    // has depth 0 and is visited first.
    void walk(const std::function<void(NodeId, int)> &f) const;
    // The path of an item with "\" separators ("\" for the root).
    QString path(NodeId id) const;
    // The local file a file item was added from (UTF-8 path); empty for folders and imported items.
    QByteArray sourcePath(NodeId id) const;
    void setSourcePath(NodeId id, const QByteArray &localPath);
    // The source as folder and name, for look-ups relative to the folder: sourceFolderOf() is
    // NoSourceFolder for items without a source; sourceFolder() ends with "/".
    static constexpr quint32 NoSourceFolder = 0xFFFFFFFFu;
    quint32 sourceFolderOf(NodeId id) const { return nodes_[id].sourceDir; }
    const QByteArray &sourceFolder(quint32 folder) const { return sourceDirs_[folder]; }
    QByteArray sourceLeaf(NodeId id) const;
    // The folder slot of a local folder ("/path/to/folder/"), made when new; for setSource().
    quint32 sourceFolderSlot(const QByteArray &folderWithSlash);
    void setSource(NodeId id, quint32 folder, const QByteArray &leaf);
    // The bytes of an imported file whose earlier session kept its data inside the file's entry
    // (UDF embedded data): the file has no sectors on the disc to point at, so a new session
    // writes these bytes again. nullptr for every other item.
    const QByteArray *importedData(NodeId id) const;
    void setImportedData(NodeId id, QByteArray data);
    // A link stored as a link (Node::isSymlink()) that leads to a file of the tree: that file, whose
    // data the records of trees without links (plain ISO 9660, Joliet) show under the link's name.
    // NoNode for every other item. Set by the preparation.
    NodeId linkedData(NodeId link) const;
    void setLinkedData(NodeId link, NodeId data);
    void clearLinkedData() { linkedData_.clear(); }

    // ---- editing (used by Project) ----
    // The item of exactly this name: names that differ in letter case are different items.
    NodeId find(NodeId dir, const QString &name) const;
    // The item of this name, or else one whose name differs from it only in the case of A-Z.
    NodeId findIgnoringCase(NodeId dir, const QString &name) const;
    NodeId add(NodeId dir, Node n);                                   // the name must be free
    void remove(NodeId id);                                           // with everything below
    void rename(NodeId id, const QString &newName);                   // the new name must be free
    void move(NodeId id, NodeId newParent, const QString &newName);   // the new name must be free
    bool isAncestor(NodeId a, NodeId b) const;                        // a is b or lies above it
    void clear();
    Node &mutableNode(NodeId id) { return nodes_[id]; }

private:
    struct Dir {
        std::vector<NodeId> children;   // in insertion order
        std::vector<NodeId> table;      // open-addressing index on the case-folded name
        quint32 live = 0;
        quint32 tombs = 0;   // table slots of removed entries
    };
    NodeId lookup(NodeId dir, const QString &name, bool ignoreCase) const;
    void index(Dir &d, NodeId id);
    void unindex(Dir &d, NodeId id);
    void detach(Dir &d, NodeId id);
    void rehash(Dir &d);
    static void keepSource(Node &n);
    std::deque<Node> nodes_;                                // a deque: no doubling reserve with 100,000s of items
    std::unordered_map<NodeId, QByteArray> importedData_;   // rare: see importedData()
    std::unordered_map<NodeId, NodeId> linkedData_;         // rare: see linkedData()
    std::vector<Dir> dirs_;
    std::vector<QByteArray> sourceDirs_;   // source folders, each once
    QHash<QByteArray, quint32> sourceDirIndex_;
    quint32 lastSourceDir_ = NoSourceFolder;   // the folder setSourcePath met last
    qint64 live_ = 0;
};

// ---- the sector map ---------------------------------------------------------------------------

class FileSystemWriter;
struct LayoutContext;

// Made by the engine library for the project types that need UDF (ptUDFDVD, ptISOUDF,
// ptVideoDVD). The context stays valid for the life of the writer.
using WriterFactory = std::function<std::unique_ptr<FileSystemWriter>(const LayoutContext &ctx)>;

// One reservation: count sectors from lba, either a writer's (owner set) or the data of a local
// file that is not an item of the tree (file set, e.g. the boot image).
struct Reservation {
    quint32 lba = 0;
    quint32 count = 0;
    const FileSystemWriter *owner = nullptr;
    int tag = 0;                   // the owner's own label for the run
    QByteArray file;               // or: data of this local file
    qint64 fileSize = 0;           // bytes expected from the file (the rest of the run is zeros)
    SourceIdentity fileIdentity;   // the file as it was looked up for the layout
};

// The data run of one tree file (kept apart from the reservations: one per file, so small).
struct DataRun {
    quint32 lba = 0;
    quint32 count = 0;
    NodeId node = NoNode;
};

class SectorMap {
public:
    explicit SectorMap(quint32 sessionStart);
    quint32 sessionStart() const { return start_; }
    // Next sector reserve() would consider.
    quint32 cursor() const { return cursor_; }
    // One past the highest reserved sector (at least sessionStart() + 16).
    quint32 end() const;

    // count sectors at exactly lba; fails (code Err::LayoutConflict) when any of them is taken.
    bool reserveAt(quint32 lba, quint32 count, const FileSystemWriter *owner, int tag, Status &err);
    // The first free run of count sectors at or after the cursor; the cursor moves past it.
    // count 0 returns the cursor and reserves nothing.
    quint32 reserve(quint32 count, const FileSystemWriter *owner, int tag);
    // A run holding a tree file's data (used by the engine), or a local file's data (the ISO
    // writer's boot image).
    // Files of LargeFileBytes and more start on an even sector counted from the session start,
    // unless the layout fixes every file's sector itself (DataAlignment::AsPlaced: the DVD-Video
    // layout, whose files lie where their IFO files say).
    enum class DataAlignment { LargeFilesEven, AsPlaced };
    quint32 reserveNodeData(NodeId node, qint64 size, DataAlignment alignment = DataAlignment::LargeFilesEven);
    static constexpr qint64 LargeFileBytes = 1 << 20;
    quint32 reserveFileData(const QByteArray &localPath, qint64 size, const SourceIdentity &identity);

    // The writers' and local files' reservations in LBA order (tree files are in dataRuns()).
    const std::vector<Reservation> &reservations() const;
    // The tree files' data runs, in LBA order.
    const std::vector<DataRun> &dataRuns() const { return runs_; }
    // Hands both lists over (the map is empty afterwards).
    void take(std::vector<Reservation> &res, std::vector<DataRun> &runs);
    // True when a reservation went past the last 32-bit sector address (the image is too large).
    bool overflowed() const { return overflow_; }

private:
    bool overlaps(quint32 lba, quint32 count) const;
    quint32 next(quint32 count, quint32 align = 1);
    // Places r (of r.count sectors) at the next free sectors and keeps it; returns its address.
    quint32 place(Reservation r);
    quint32 start_;
    quint32 cursor_;
    bool overflow_ = false;
    std::vector<Reservation> fixed_;
    std::vector<DataRun> runs_;
    mutable bool sorted_ = true;
    mutable std::vector<Reservation> res_;
};

// ---- what a writer is given ------------------------------------------------------------------

// What Project::prepare() is told.
struct PrepareSettings {
    TBurningOptions options;   // Switches (Joliet, Rock Ridge, bootable), BootImage, VolumeLabel
    TISOInfo isoInfo;
    TBootInfo bootInfo;
    TUDFOptions udfOptions;
    TDVDVideoOptions dvdVideoOptions;
    qint64 capacityBytes = -1;   // free bytes of the medium; -1 = no limit (image file)
    quint32 firstSector = 0;     // first sector of the new session (0 for a first session)
    // Arrangement of the file data on the disc: true when a goes before b. Applied with a stable
    // sort over the files in tree order; empty = tree order. Called on the preparing thread.
    std::function<bool(const TFileEntry &a, const TFileEntry &b)> order;
    WriterFactory udfWriter;   // needed for ptUDFDVD, ptISOUDF and ptVideoDVD
};

struct LayoutContext {
    std::shared_ptr<const Tree> tree;
    const PrepareSettings *settings = nullptr;   // valid during phases 1-5 only; copy what emitSectors() needs
    QString volumeLabel;                         // Options.VolumeLabel as set (each writer applies its own rules)
    qint64 recordingTime = 0;                    // ms since epoch: the volume's creation time, same for all writers
    int projectType = ptData;
    const std::atomic<bool> *cancel = nullptr;   // set when the preparation is to stop (check in long loops)

    // True, with err set to the cancellation, when the preparation is to stop.
    bool stopped(Status &err) const
    {
        if (!cancel || !cancel->load())
            return false;
        err = {Err::Aborted, QStringLiteral("The preparation was stopped.")};
        return true;
    }
};

// Interface of a file-system writer. See the phases at the top of this file. Each phase returns
// false with err set (code and clear text) to stop the preparation.
class FileSystemWriter {
public:
    virtual ~FileSystemWriter() = default;
    virtual QString name() const = 0;   // for messages, e.g. "ISO 9660", "UDF"
    virtual bool reserveFixed(SectorMap &map, Status &err) = 0;
    virtual bool reserveMetadata(SectorMap &map, Status &err) = 0;
    virtual bool reserveTail(SectorMap &map, Status &err) = 0;
    virtual bool build(const SectorMap &map, Status &err) = 0;
    // Produces count sectors starting at the absolute lba into out (count * SectorSize bytes).
    // The range lies inside the reservation r of this writer. Returns false with st set on
    // failure (a source file's code when its data failed, else Err::LayoutConflict).
    virtual bool emitSectors(const Reservation &r, quint32 lba, quint32 count, char *out, Status &st) const = 0;
    // True when the writer keeps the file's data in its own structures (UDF embedded data): when
    // every writer of the image does, the engine places no data run for the file (its dataLba
    // stays 0). Asked in phase 3, for files of the tree that are not imported.
    virtual bool holdsData(const Node &n) const
    {
        Q_UNUSED(n);
        return false;
    }
};


// ---- the image stream ------------------------------------------------------------------------

// Produces the whole prepared image, from sessionStart() to the end, sequentially. Any read size
// works; blocks of about 256 KB are the fastest (much larger ones fall out of the CPU caches).
class ImageStream {
public:
    virtual ~ImageStream() = default;
    virtual qint64 sizeBytes() const = 0;
    virtual qint64 position() const = 0;   // bytes produced so far
    // Fills buf with up to maxBytes (got = 0 at the end; fewer than maxBytes when a small file
    // would be split at the end of buf). Returns false with st set when a source file is missing,
    // is not the file it was when it was added or was written since (Err::SourceChanged: each file
    // is compared when it is opened and again after its last byte was read) or cannot be read
    // (Err::SourceUnreadable); the text names the file. The stream is then finished.
    virtual bool read(char *buf, qint64 maxBytes, qint64 &got, Status &st) = 0;

    // The data of a large source file can go from that file straight into another file, without a
    // copy through memory (copy_file_range). directBytes() tells how many bytes from the position
    // on copyTo() can move now (0: read() them); bytesBeforeDirect() how many of the next maxBytes
    // come before the next such data, for the caller to read() first.
    virtual qint64 directBytes() const { return 0; }
    virtual qint64 bytesBeforeDirect(qint64 maxBytes) const { return maxBytes; }
    // Moves up to maxBytes (at most directBytes()) into the file fd at its offset, which advances.
    // got = 0 when the file systems refuse: directBytes() is then 0 and read() produces the
    // bytes. False with st set as read(), or with Err::WriteFailed and the system's reason alone
    // when the target refused the data (full, too large).
    virtual bool copyTo(int fd, qint64 maxBytes, qint64 &got, Status &st)
    {
        Q_UNUSED(fd);
        Q_UNUSED(maxBytes);
        got = 0;
        return st.set(0);
    }

    // For tests: called between two pieces of a file's data (read() or copyTo() calls that end
    // inside the file) with the file's source path and the bytes of it produced so far.
    std::function<void(const QByteArray &source, qint64 done)> afterPiece;
};

// Writes the rest of the stream into the file fd (at its offset): large files' data with
// copyTo(), the rest read into buffers that a second thread writes while the next is filled.
// False with st set: the stream's code when a source failed, Err::ImageFileFailed when fd refused
// the data.
bool writeStream(ImageStream &stream, int fd, Status &st);

}   // namespace tessamond::image
