// Project::prepare: runs the writers' phases over one sector map and places the file data.
#include "engine/image/DvdVideoLayout.h"
#include "engine/image/IsoWriter.h"
#include "engine/image/PreparedImage.h"
#include "engine/image/Project.h"
#include "engine/image/SourceFiles.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <sys/stat.h>

namespace tessamond::image {

namespace {

// A stable bottom-up merge sort. The comparator comes from the program's event handler: one that
// is not a strict weak order gives some order, never a read outside the range (as std::sort
// may).
template <typename Less>
void mergeSort(std::vector<quint32> &v, Less less)
{
    std::vector<quint32> tmp(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            // Two runs already in order are kept as they are: for a consistent handler that is what
            // the merge would give, with one question instead of one per item (files mostly share
            // their priority).
            if (mid < hi && !less(v[mid], v[mid - 1])) {
                std::copy(v.begin() + qsizetype(lo), v.begin() + qsizetype(hi), tmp.begin() + qsizetype(lo));
                continue;
            }
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
            while (i < mid)
                tmp[k++] = v[i++];
            while (j < hi)
                tmp[k++] = v[j++];
        }
        v.swap(tmp);
    }
}

// Looks up the source of each of `ids` (regular files, links followed) that was not looked up when
// it was handed over (a file of an added folder, a link whose target was missing) and takes its
// size and identity and, where still pending, its permissions and times; the others keep the size
// they were handed over with, and the stream compares them with what it opens. A large tree is
// shared out among a few threads in runs of consecutive items (consecutive items mostly share
// their folder). Returns the position of the first item in `ids` whose source is missing or not a
// regular file, or ids.size().
size_t lookUpSources(Tree &t, const std::vector<NodeId> &ids)
{
    constexpr size_t kPerThread = 4096;   // fewer items are looked up on this thread alone
    constexpr size_t kMaxThreads = 4;
    const size_t threads = std::clamp<size_t>(ids.size() / kPerThread, 1,
                                              std::min<size_t>(kMaxThreads, std::max(1u, std::thread::hardware_concurrency())));
    std::atomic<size_t> firstFailed{ids.size()};
    const auto lookUp = [&](size_t from, size_t to) {
        SourceFiles sources(t);
        for (size_t i = from; i < to; ++i) {
            if (i > firstFailed.load(std::memory_order_relaxed))
                return;   // an earlier item failed: the layout stops there
            const NodeId id = ids[i];
            Node &n = t.mutableNode(id);   // each item is one thread's alone
            if (n.flags & Node::Identified) {
                n.size = n.source.size;
                continue;
            }
            struct stat st {};
            if (sources.stat(id, st) != 0 || !S_ISREG(st.st_mode)) {
                size_t seen = firstFailed.load();
                while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
                }
                return;
            }
            identify(n, st);
            if (n.flags & Node::StatPending)
                takeStat(n, st);
        }
    };
    std::vector<std::thread> helpers;
    const auto bound = [&](size_t k) { return ids.size() * k / threads; };
    for (size_t k = 1; k < threads; ++k) {
        try {
            helpers.emplace_back(lookUp, bound(k), bound(k + 1));
        } catch (const std::system_error &) {
            lookUp(bound(k), bound(k + 1));   // no thread to be had: here, then
        }
    }
    lookUp(0, bound(1));
    for (std::thread &h : helpers)
        h.join();
    return firstFailed;
}

// The links of the compilation on a disc that can store links (Rock Ridge, and UDF beside it). A
// link stays a link only where a reader of the disc finds through it what the compilation showed:
// a relative link whose target, followed through the tree as it will be on the disc, is an item
// whose source is the very file the link leads to here. Every other link to a file is written as
// that file: an absolute link would put this machine's paths on the disc, and one that leads out of
// the compilation, or to an item renamed or replaced there, would show nothing or something else.
// A link that leads nowhere stays a link, as it always did.
class LinkPlan {
public:
    explicit LinkPlan(Tree &t) : t_(t) {}

    // Decides the link `id` of the compilation; a link that stays one is marked so (no data of its
    // own; the file it leads to as Tree::linkedData()).
    void decide(NodeId id)
    {
        Fate &fate = fate_[id];
        if (fate != Fate::Open)
            return;
        fate = Fate::Deciding;
        struct stat own {};
        if (::stat(t_.sourcePath(id).constData(), &own) != 0) {
            keep(id, NoNode);
            return;
        }
        const NodeId target = onDisc(id);
        NodeId data = target;
        if (target != NoNode && isLink(t_.node(target))) {
            decide(target);
            data = fate_[target] == Fate::Kept ? t_.linkedData(target) : fate_[target] == Fate::AsFile ? target : NoNode;
        }
        struct stat reached {};
        const bool same = data != NoNode && !t_.node(data).isDir() && !t_.node(data).isImported()
                          && ::stat(t_.sourcePath(data).constData(), &reached) == 0 && reached.st_dev == own.st_dev
                          && reached.st_ino == own.st_ino;
        if (same)
            keep(id, data);
        else
            fate_[id] = Fate::AsFile;
    }

    static bool isLink(const Node &n) { return !n.isDir() && !n.isImported() && !n.linkTarget.isEmpty(); }

private:
    enum class Fate : quint8 { Open, Deciding, Kept, AsFile };

    void keep(NodeId id, NodeId data)
    {
        fate_[id] = Fate::Kept;
        Node &n = t_.mutableNode(id);
        n.flags |= Node::Symlink;
        n.size = 0;
        if (data != NoNode)
            t_.setLinkedData(id, data);
    }

    // The item the link's target names in the tree, followed from the link's folder as a reader of
    // the disc follows it; NoNode when it is absolute or leaves the tree.
    NodeId onDisc(NodeId id) const
    {
        const QByteArray &text = t_.node(id).linkTarget;
        if (text.startsWith('/'))
            return NoNode;
        NodeId at = t_.node(id).parent;
        for (const QByteArray &part : text.split('/')) {
            if (part.isEmpty() || part == ".")
                continue;
            if (!t_.node(at).isDir())
                return NoNode;
            at = part == ".." ? t_.node(at).parent : t_.find(at, QString::fromUtf8(part));
            if (at == NoNode)
                return NoNode;
        }
        return at == id ? NoNode : at;
    }

    Tree &t_;
    std::unordered_map<NodeId, Fate> fate_;
};

}   // namespace

bool Project::prepare(const PrepareSettings &s)
{
    cancel_ = false;
    prepared_.reset();
    if (tree_.use_count() > 1)
        tree_ = std::make_shared<Tree>(*tree_);
    if (type_ == ptNone)
        return fail(Err::NoProjectType, QStringLiteral("No project type is set."));
    if (type_ == ptAudio)
        return fail(Err::UnsupportedProjectType, QStringLiteral("An audio project has no file system to lay out."));
    const bool iso = type_ != ptUDFDVD;
    const bool udf = type_ == ptUDFDVD || type_ == ptISOUDF || type_ == ptVideoDVD;
    if (udf && !s.udfWriter)
        return fail(Err::UnsupportedProjectType, QStringLiteral("This project type needs UDF, which is not available."));
    const bool linksAsLinks = iso && s.options.Switches.contains(osRockRidgeFileSystem);

    // The sources as they are now: the data laid out is the data streamed later.
    Tree &t = *tree_;
    t.clearLinkedData();
    std::vector<NodeId> sourced;   // in the tree's order
    std::vector<NodeId> links;
    t.walk([&](NodeId id, int) {
        Node &n = t.mutableNode(id);
        if (n.isDir() || n.isImported())
            return;
        n.dataLba = 0;
        n.flags &= ~Node::Symlink;
        if (linksAsLinks && LinkPlan::isLink(n))
            links.push_back(id);
        sourced.push_back(id);
    });
    if (!links.empty()) {
        LinkPlan plan(t);
        for (NodeId id : links)
            plan.decide(id);
        std::erase_if(sourced, [&](NodeId id) { return t.node(id).isSymlink(); });
    }
    if (const size_t at = lookUpSources(t, sourced); at < sourced.size()) {
        const NodeId id = sourced[at];
        const Node &n = t.node(id);
        return fail(Err::SourceChanged,
                    n.linkTarget.isEmpty()
                        ? QStringLiteral("The file %1 no longer exists.").arg(shownSource(t, id))
                        : QStringLiteral("The file \"%1\" is a link to \"%2\", which does not exist; without Rock Ridge "
                                         "a link cannot be stored as a link.")
                              .arg(shownPath(t, id), QFile::decodeName(n.linkTarget)));
    }
    std::vector<NodeId> files;
    for (NodeId id : sourced)
        if (t.node(id).hasData())
            files.push_back(id);

    auto img = std::make_shared<PreparedImage>();
    img->tree = tree_;
    img->ctx = std::make_unique<LayoutContext>();
    LayoutContext &ctx = *img->ctx;
    ctx.tree = tree_;
    ctx.settings = &s;
    ctx.volumeLabel = s.options.VolumeLabel;
    ctx.recordingTime = QDateTime::currentMSecsSinceEpoch();
    ctx.projectType = type_;
    ctx.cancel = &cancel_;
    if (iso)
        img->writers.push_back(std::make_unique<IsoWriter>(ctx));
    if (udf) {
        auto w = s.udfWriter(ctx);
        if (!w)
            return fail(Err::UnsupportedProjectType, QStringLiteral("The UDF file system could not be set up."));
        img->writers.push_back(std::move(w));
    }

    SectorMap map(s.firstSector);
    Status err;
    auto stopped = [&]() { return ctx.stopped(err); };
    for (auto &w : img->writers)
        if (!w->reserveFixed(map, err))
            return fail(err.code, err.text);
    for (auto &w : img->writers)
        if (stopped() || !w->reserveMetadata(map, err))
            return fail(err.code, err.text);

    // File data, in the order asked for (stable: equal files keep the tree order).
    if (type_ == ptVideoDVD) {
        // The VIDEO_TS files where their IFO files say they are.
        if (!dvdvideo::placeVideoDvdData(t, files, map, err))
            return fail(err.code, err.text);
    } else if (s.order) {
        std::vector<std::pair<TFileEntry, NodeId>> entries;
        entries.reserve(files.size());
        for (NodeId id : files)
            entries.emplace_back(entryOf(t, id), id);
        std::vector<quint32> idx(files.size());
        for (quint32 i = 0; i < idx.size(); ++i)
            idx[i] = i;
        mergeSort(idx, [&](quint32 a, quint32 b) { return s.order(entries[a].first, entries[b].first); });
        for (size_t i = 0; i < files.size(); ++i)
            files[i] = entries[idx[i]].second;
    }
    if (type_ != ptVideoDVD)
        for (NodeId id : files) {
            Node &n = t.mutableNode(id);
            const bool held = std::all_of(img->writers.begin(), img->writers.end(),
                                          [&](const auto &w) { return w->holdsData(n); });
            n.dataLba = held ? 0 : map.reserveNodeData(id, n.size);
        }
    if (stopped())
        return fail(err.code, err.text);
    for (auto &w : img->writers)
        if (!w->reserveTail(map, err))
            return fail(err.code, err.text);
    if (map.overflowed())
        return fail(Err::ImageTooLarge,
                    QStringLiteral("The image would exceed the largest size a disc address can reach (8 TB)."));

    img->first = s.firstSector;
    img->end = map.end();
    const qint64 bytes = img->sizeBytes();
    if (s.capacityBytes >= 0 && bytes > s.capacityBytes)
        return fail(Err::NotEnoughSpace,
                    QStringLiteral(
                        "There is not enough space on the disc: the compilation needs %1 bytes, the disc has %2 bytes free.")
                        .arg(bytes)
                        .arg(s.capacityBytes));
    for (auto &w : img->writers)
        if (stopped() || !w->build(map, err))
            return fail(err.code, err.text);
    map.take(img->reservations, img->runs);
    ctx.settings = nullptr;
    ctx.cancel = nullptr;
    prepared_ = std::move(img);
    return ok();
}

qint64 Project::imageSizeBytes() const { return prepared_ ? prepared_->sizeBytes() : 0; }
quint32 Project::firstSector() const { return prepared_ ? prepared_->first : 0; }
quint32 Project::endSector() const { return prepared_ ? prepared_->end : 0; }

std::unique_ptr<ImageStream> Project::openStream()
{
    if (!prepared_) {
        fail(Err::NotPrepared, QStringLiteral("The compilation has not been prepared."));
        return nullptr;
    }
    ok();
    return makeImageStream(prepared_);
}

}   // namespace tessamond::image
