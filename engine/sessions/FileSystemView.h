// One file system of a session seen as a tree of nodes: list a folder, read a file's data.
// The ISO 9660 family and UDF implement it; SessionVolume picks one of them.
#pragma once

#include "engine/sessions/SectorSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>

namespace tessamond::sessions {

// Safety limits against damaged or hostile media.
constexpr int kMaxDepth = 64;                       // folder nesting
constexpr qint64 kMaxDirectoryBytes = 64ll << 20;   // one folder's recorded data
constexpr int kMaxRuns = 1 << 16;                   // data runs of one file

// A stretch of a node's data. `partition` -1: `block` is an absolute sector address; otherwise a
// block of that partition (mapped by the view). `sparse` runs read as zeros.
struct DataRun {
    int partition = -1;
    qint64 block = 0;
    qint64 bytes = 0;
    bool sparse = false;
};

struct Node {
    QString name;
    bool directory = false;
    bool hidden = false;
    bool symlink = false;
    QString linkTarget;
    quint32 mode = 0;   // POSIX permission bits as recorded (Rock Ridge); 0 when none are
    qint64 size = 0;
    QDateTime modified;      // as recorded, with its offset from UTC; invalid when unknown
    QVector<DataRun> runs;   // where the data is
    bool embedded = false;   // data held in `inlineData` instead of runs
    QByteArray inlineData;
    quint64 id = 0;    // identifies the folder's recorded data (loop detection)
    quint64 aux = 0;   // view-specific
};

// Whether a recorded name can be shown and addressed in a "\" path: not empty, not "." or
// "..", without "/", "\" or NUL.
bool isUsableName(const QString &name);

class FileSystemView {
public:
    explicit FileSystemView(SectorSource &src) : src_(src) {}
    virtual ~FileSystemView() = default;

    virtual Node root() const = 0;
    // The entries of a folder, without "." and "..". A damaged entry (an unreadable record, a name
    // that cannot be decoded, a link back to the folder itself) is left out with a warning, and the
    // other entries are still listed; false (Err::ReadFailed) only when the folder itself cannot be
    // read.
    virtual bool list(const Node &dir, QVector<Node> &out, Status &st) = 0;

    // Where the warnings about left-out entries go (each a clear text naming the folder). Whoever
    // must not lose an item silently (continuing a session, verification) listens here.
    using WarningHandler = std::function<void(const QString &text)>;
    void setWarningHandler(WarningHandler handler) { warn_ = std::move(handler); }

    // Reads `len` bytes of a node's data from `offset`. Refuses ranges past the node's size and
    // data that lies outside the medium; never returns short data as success.
    // Err::InvalidArgument for a range past the node's end, Err::ReadFailed for data that cannot be
    // read.
    bool read(const Node &node, qint64 offset, char *buf, qint64 len, Status &st);
    // The whole data of a node of at most `limit` bytes.
    bool readAll(const Node &node, qint64 limit, QByteArray &out, Status &st);
    // Where a symbolic link points ("../x", "/usr/bin"): the recorded target of a Rock Ridge link;
    // a UDF link records it as its data.
    virtual bool linkTarget(const Node &node, QString &target, Status &st)
    {
        target = node.linkTarget;
        return st.set(0);
    }
    // Where a node's data lies on the medium: its runs translated to absolute sector addresses
    // (partition -1), adjacent pieces joined; sparse runs stay sparse. Embedded data has no
    // extent (false). A new session that keeps an old file points at these sectors.
    bool absoluteExtents(const Node &node, QVector<DataRun> &out, Status &st);

protected:
    // Maps `count` blocks of a partition starting at `block` to an absolute address; `contiguous`
    // receives how many of them (at least 1, at most count) follow each other from `lba` on.
    virtual bool mapBlocks(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, Status &st);
    void warn(const QString &text) const
    {
        if (warn_)
            warn_(text);
    }

    SectorSource &src_;

private:
    WarningHandler warn_;
};

}   // namespace tessamond::sessions
