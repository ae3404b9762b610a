/*
 * Keeps a compilation's items in one vector addressed by NodeId. Each folder has an ordered child
 * list plus an open-addressing index keyed on names folded in A-Z. Source paths are stored as a
 * shared folder slot plus a leaf, and side maps hold imported embedded data and link targets.
 * Removing an item marks its nodes instead of freeing slots, so every id stays valid. The file
 * also holds the local-time helpers used for records: a per-thread cached zone offset, and a split
 * of milliseconds into calendar parts.
 */
#include "engine/image/Layout.h"

#include "engine/image/CivilDate.h"

#include <ctime>
#include <algorithm>
#include <limits>

namespace tessamond::image {

namespace {

// Marks a freed index slot. It differs from NoNode so that probes go on past it.
constexpr NodeId Tombstone = 0xFFFFFFFEu;

// Only ASCII letters fold: "é" and "É" stay different.
inline char16_t foldAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

size_t foldedHash(const QString &s)
{
    // FNV-1a over the folded characters, so "Docs" and "DOCS" land on the same probe run.
    size_t h = 1469598103934665603ull;
    for (QChar qc : s) {
        h ^= foldAZ(qc.unicode());
        h *= 1099511628211ull;
    }
    return h;
}

bool foldedEqual(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const QChar *pa = a.constData(), *pb = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAZ(pa[i].unicode()) != foldAZ(pb[i].unicode()))
            return false;
    return true;
}

}   // namespace

namespace {

// The zone's offset from UTC (seconds) at an instant, looked up once per quarter hour of the clock:
// the records of a tree share few of them. A quarter hour whose two ends have different offsets
// (a change of the zone's rules inside it) is looked up second by second.
long offsetSeconds(time_t t)
{
    struct Cache {
        time_t bucket = std::numeric_limits<time_t>::min();
        long offset = 0;
    };
    thread_local Cache cache;
    // Floor division for times before the epoch: t = -1 gives (-1 - 899) / 900 = -1, the bucket
    // covering -900 to -1.
    const time_t bucket = t >= 0 ? t / 900 : (t - 899) / 900;
    if (bucket == cache.bucket)
        return cache.offset;
    struct tm a {
    }, b{};
    const time_t first = bucket * 900, last = first + 899;
    localtime_r(&first, &a);
    localtime_r(&last, &b);
    // The offset changes inside this quarter hour, so the exact second is looked up and the cache
    // is left as it is.
    if (a.tm_gmtoff != b.tm_gmtoff) {
        struct tm exact {};
        localtime_r(&t, &exact);
        return exact.tm_gmtoff;
    }
    cache = {bucket, a.tm_gmtoff};
    return a.tm_gmtoff;
}

// Whether `bytes` are the UTF-8 of `text`, without converting an ASCII name.
bool SameText(const QByteArray &bytes, const QString &text)
{
    // Each UTF-16 unit takes at least one UTF-8 byte, so fewer bytes can never match. More bytes
    // need a full conversion: "é" is one QChar and two bytes.
    if (bytes.size() != text.size())
        return bytes.size() > text.size() && bytes == text.toUtf8();   // a wider character takes more bytes
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        // The first non-ASCII byte falls back to comparing the whole UTF-8 conversion.
        if (b >= 0x80)
            return bytes == text.toUtf8();
        if (b != text[i].unicode())
            return false;
    }
    return true;
}

}   // namespace

long localOffsetSeconds(qint64 msSinceEpoch)
{
    // Floors to whole seconds, so -1 ms becomes second -1 and not 0.
    return offsetSeconds(time_t(msSinceEpoch >= 0 ? msSinceEpoch / 1000 : (msSinceEpoch - 999) / 1000));
}

int localOffsetMinutes(qint64 msSinceEpoch) { return int(localOffsetSeconds(msSinceEpoch) / 60); }

// A local time (Qt::LocalTime) would look at the zone's rules again for each file.
QDateTime Node::toDateTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, int(localOffsetSeconds(ms)));
}

struct tm localParts(qint64 msSinceEpoch)
{
    const qint64 t = msSinceEpoch >= 0 ? msSinceEpoch / 1000 : (msSinceEpoch - 999) / 1000;
    const long off = offsetSeconds(time_t(t));
    const qint64 local = t + off;
    // Floor division again. A local time of -1 s gives days = -1 and secs = 86399, which is
    // 23:59:59 of the day before.
    const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const qint64 secs = local - days * 86400;
    qint64 year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    struct tm parts {};
    parts.tm_year = int(year - 1900);
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = int(secs / 3600);
    parts.tm_min = int(secs / 60 % 60);
    parts.tm_sec = int(secs % 60);
    // Only the date, time and offset are filled in; tm_wday, tm_yday and tm_isdst stay 0.
    parts.tm_gmtoff = off;
    return parts;
}

Tree::Tree() { clear(); }

void Tree::clear()
{
    nodes_.clear();
    dirs_.clear();
    sourceDirs_.clear();
    lastSourceDir_ = NoSourceFolder;
    sourceDirIndex_.clear();
    importedData_.clear();
    linkedData_.clear();
    // The root gets dirIndex 0 and mode 040555 (a folder, r-x for all), and live_ counts it.
    Node root;
    root.flags = Node::Directory;
    root.mode = 040555;
    root.dirIndex = 0;
    root.created = root.modified = root.accessed = QDateTime::currentMSecsSinceEpoch();
    nodes_.push_back(root);
    dirs_.emplace_back();
    live_ = 1;
}

std::span<const NodeId> Tree::children(NodeId dir) const
{
    const Node &n = nodes_[dir];
    // A file has no children: an empty span.
    if (!n.isDir())
        return {};
    return dirs_[n.dirIndex].children;
}

// Calls f in pre-order with the depth: 0 for the root, 1 for its children, and so on. Children
// come in the order of their folder's list.
void Tree::walk(const std::function<void(NodeId, int)> &f) const
{
    struct Frame {
        NodeId dir;
        size_t next;
    };
    std::vector<Frame> stack;
    f(RootNode, 0);
    stack.push_back({RootNode, 0});
    while (!stack.empty()) {
        Frame &top = stack.back();
        const auto &kids = dirs_[nodes_[top.dir].dirIndex].children;
        if (top.next >= kids.size()) {
            stack.pop_back();
            continue;
        }
        NodeId id = kids[top.next++];
        f(id, int(stack.size()));
        if (nodes_[id].isDir())
            stack.push_back({id, 0});
    }
}

QString Tree::path(NodeId id) const
{
    if (id == RootNode)
        return QStringLiteral("\\");
    QStringList parts;
    // Stops at NoNode as well as at the root, so a detached chain still yields the names it has.
    for (NodeId n = id; n != RootNode && n != NoNode; n = nodes_[n].parent)
        parts.prepend(nodes_[n].name);
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

QByteArray Tree::sourcePath(NodeId id) const
{
    const Node &n = nodes_[id];
    // 0xFFFFFFFF means no source; each stored folder ends with "/", so it is joined to the leaf
    // directly.
    if (n.sourceDir == 0xFFFFFFFFu)
        return {};
    return sourceDirs_[n.sourceDir] + sourceLeaf(id);
}

void Tree::setSourcePath(NodeId id, const QByteArray &localPath)
{
    // Without a "/", slash is -1: the folder is empty and the whole path becomes the leaf.
    const qsizetype slash = localPath.lastIndexOf('/');
    const QByteArrayView folder(localPath.constData(), slash + 1);
    // Files mostly come folder by folder: the folder of the last one is found without the hash.
    if (lastSourceDir_ == NoSourceFolder || QByteArrayView(sourceDirs_[lastSourceDir_]) != folder)
        lastSourceDir_ = sourceFolderSlot(folder.toByteArray());
    setSource(id, lastSourceDir_, localPath.mid(slash + 1));
}

QByteArray Tree::sourceLeaf(NodeId id) const
{
    const Node &n = nodes_[id];
    // An empty sourceName means the leaf is the UTF-8 of the item's name.
    return n.sourceName.isEmpty() ? n.name.toUtf8() : n.sourceName;
}

quint32 Tree::sourceFolderSlot(const QByteArray &folderWithSlash)
{
    auto it = sourceDirIndex_.constFind(folderWithSlash);
    if (it == sourceDirIndex_.constEnd()) {
        it = sourceDirIndex_.insert(folderWithSlash, quint32(sourceDirs_.size()));
        sourceDirs_.push_back(folderWithSlash);
    }
    return *it;
}

void Tree::setSource(NodeId id, quint32 folder, const QByteArray &leaf)
{
    Node &n = nodes_[id];
    n.sourceDir = folder;
    // The leaf is stored only when it differs from the name.
    n.sourceName = SameText(leaf, n.name) ? QByteArray() : leaf;
}

NodeId Tree::lookup(NodeId dir, const QString &name, bool ignoreCase) const
{
    const Node &dn = nodes_[dir];
    if (!dn.isDir())
        return NoNode;
    const Dir &d = dirs_[dn.dirIndex];
    // An empty table means the folder has never had a child indexed.
    if (d.table.empty())
        return NoNode;
    // The index is keyed on the folded name, so every spelling of a name lies on one probe run.
    const size_t mask = d.table.size() - 1;
    NodeId folded = NoNode;
    // Linear probing that skips tombstones and ends at an empty slot, which exists because the
    // table is kept at most half full. An exact match wins even after a folded one; the folded one
    // is returned only with ignoreCase.
    for (size_t i = foldedHash(name) & mask;; i = (i + 1) & mask) {
        NodeId e = d.table[i];
        if (e == NoNode)
            return folded;
        if (e == Tombstone || !foldedEqual(nodes_[e].name, name))
            continue;
        if (nodes_[e].name == name)
            return e;
        if (ignoreCase && folded == NoNode)
            folded = e;
    }
}

NodeId Tree::find(NodeId dir, const QString &name) const { return lookup(dir, name, false); }

NodeId Tree::findIgnoringCase(NodeId dir, const QString &name) const { return lookup(dir, name, true); }

void Tree::index(Dir &d, NodeId id)
{
    // At most half of the table holds entries or tombstones.
    if (d.table.size() < (size_t(d.live) + d.tombs) * 2 + 2) {
        rehash(d);   // indexes every child, id among them
        return;
    }
    const size_t mask = d.table.size() - 1;
    for (size_t i = foldedHash(nodes_[id].name) & mask;; i = (i + 1) & mask) {
        if (d.table[i] == NoNode || d.table[i] == Tombstone) {
            // Reusing a tombstone takes it off the count.
            d.tombs -= d.table[i] == Tombstone ? 1 : 0;
            d.table[i] = id;
            return;
        }
    }
}

void Tree::unindex(Dir &d, NodeId id)
{
    const size_t mask = d.table.size() - 1;
    for (size_t i = foldedHash(nodes_[id].name) & mask;; i = (i + 1) & mask) {
        if (d.table[i] == id) {
            d.table[i] = Tombstone;
            ++d.tombs;
            return;
        }
        // Reaching an empty slot means id was not indexed, so nothing changes.
        if (d.table[i] == NoNode)
            return;
    }
}

void Tree::rehash(Dir &d)
{
    size_t cap = 8;
    // The capacity is the smallest power of two, at least 8, holding live * 2 + 2; the mask needs
    // a power of two. Live 7 needs 16.
    while (cap < size_t(d.live) * 2 + 2)
        cap *= 2;
    d.table.assign(cap, NoNode);
    d.tombs = 0;
    const size_t mask = cap - 1;
    // Indexes d.children as it stands, so a new child must be in the list before index() runs.
    for (NodeId c : d.children)
        for (size_t i = foldedHash(nodes_[c].name) & mask;; i = (i + 1) & mask)
            if (d.table[i] == NoNode) {
                d.table[i] = c;
                break;
            }
}

// Takes a child out of its folder's list and index.
void Tree::detach(Dir &d, NodeId id)
{
    unindex(d, id);
    d.children.erase(std::find(d.children.begin(), d.children.end(), id));
    --d.live;
}

const QByteArray *Tree::importedData(NodeId id) const
{
    if (importedData_.empty())
        return nullptr;
    const Node &n = nodes_[id];
    if (!n.isImported() || n.dataLba != 0 || !n.hasData())
        return nullptr;   // a slot reused since, or a file with sectors of its own
    const auto it = importedData_.find(id);
    return it == importedData_.end() ? nullptr : &it->second;
}

void Tree::setImportedData(NodeId id, QByteArray data) { importedData_[id] = std::move(data); }

NodeId Tree::linkedData(NodeId link) const
{
    if (linkedData_.empty() || !nodes_[link].isSymlink())
        return NoNode;
    const auto it = linkedData_.find(link);
    return it == linkedData_.end() ? NoNode : it->second;
}

void Tree::setLinkedData(NodeId link, NodeId data) { linkedData_[link] = data; }

NodeId Tree::add(NodeId dir, Node n)
{
    // Ids are positions in nodes_, handed out in order and never reused.
    NodeId id = NodeId(nodes_.size());
    n.parent = dir;
    if (n.isDir()) {
        n.dirIndex = quint32(dirs_.size());
        dirs_.emplace_back();
    }
    nodes_.push_back(std::move(n));
    // The reference is taken after both push_backs, because either vector may have reallocated.
    Dir &d = dirs_[nodes_[dir].dirIndex];
    d.children.push_back(id);
    ++d.live;
    index(d, id);
    ++live_;
    return id;
}

void Tree::remove(NodeId id)
{
    if (id == RootNode)
        return;
    Node &n = nodes_[id];
    // Only the top item leaves its parent's list; the items below are marked in place.
    detach(dirs_[nodes_[n.parent].dirIndex], id);
    // Mark the whole subtree removed (slots are not reused; ids stay stable).
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        NodeId x = stack.back();
        stack.pop_back();
        Node &xn = nodes_[x];
        if (xn.isDir()) {
            Dir &xd = dirs_[xn.dirIndex];
            stack.insert(stack.end(), xd.children.begin(), xd.children.end());
            // The folder's Dir is emptied, but its slot in dirs_ stays, keeping every other
            // dirIndex valid.
            xd = Dir{};
        }
        xn.flags |= Node::Removed;
        xn.name.clear();
        xn.sourceName.clear();
        // Resetting sourceDir makes sourcePath() return empty for the item.
        xn.sourceDir = 0xFFFFFFFFu;
        xn.linkTarget.clear();
        --live_;
    }
}

void Tree::keepSource(Node &n)
{
    // Pins the source leaf to the old name before a rename, because an empty sourceName would
    // otherwise follow the new name.
    if (n.sourceDir != 0xFFFFFFFFu && n.sourceName.isEmpty())
        n.sourceName = n.name.toUtf8();
}

void Tree::rename(NodeId id, const QString &newName)
{
    Node &n = nodes_[id];
    Dir &d = dirs_[nodes_[n.parent].dirIndex];
    // Unindexed under the old name, since the probe start depends on the name's hash.
    unindex(d, id);
    keepSource(n);
    n.name = newName;
    index(d, id);
}

void Tree::move(NodeId id, NodeId newParent, const QString &newName)
{
    Node &n = nodes_[id];
    detach(dirs_[nodes_[n.parent].dirIndex], id);
    keepSource(n);
    n.name = newName;
    n.parent = newParent;
    Dir &nd = dirs_[nodes_[newParent].dirIndex];
    nd.children.push_back(id);
    ++nd.live;
    // The item's own Dir and subtree move with it unchanged; only the parent link and the two
    // folders' lists and indexes change.
    index(nd, id);
}

bool Tree::isAncestor(NodeId a, NodeId b) const
{
    // An item counts as its own ancestor: isAncestor(a, a) is true.
    for (NodeId x = b; x != NoNode; x = nodes_[x].parent)
        if (x == a)
            return true;
    return false;
}

}   // namespace tessamond::image
