#include "engine/udf/UdfWriter.h"

#include "engine/image/DvdVideoLayout.h"
#include "engine/image/SourceFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <unistd.h>

namespace tessamond::udf {

using image::NodeId;
using image::Reservation;
using image::SectorMap;
using image::Tree;

quint16 revisionOf(int version)
{
    switch (version) {
    case uv150: return Rev150;
    case uv200: return Rev200;
    case uv201: return Rev201;
    case uv250: return Rev250;
    case uv260: return Rev260;
    default: return Rev102;
    }
}

VolumeKind resolveVolumeKind(const TUDFOptions &udf, int projectType, bool forceUppercase)
{
    VolumeKind k;
    k.revision = revisionOf(udf.Version);
    k.partition = (udf.PartitionType == upVirtual || udf.PartitionType == upSparable) ? udf.PartitionType : upPhysical;
    if (projectType == ptVideoDVD) {
        k.revision = Rev102;
        k.partition = upPhysical;
        k.upperCaseNames = forceUppercase;
    }
    if (udf.IsAvchdDisc && projectType != ptVideoDVD && k.revision < Rev250)
        k.revision = Rev250;
    if (k.partition != upPhysical && k.revision < Rev150)
        k.revision = Rev150;
    k.metadata = k.revision >= Rev250 && k.partition != upVirtual;
    k.extendedEntries = k.revision >= Rev200;
    return k;
}

namespace {

enum ResTag {
    TVrs = 1,
    TAnchor,
    TVds,
    TRvds,
    TLvid,
    TSparing1,
    TSparing2,
    TFill,
    TMetaFE,
    TMetaBitmapFE,
    TMetaBitmap,
    TMeta,
    TMirrorFE,
    TVat,
    TVatFE,
    TSpaceBitmap,
    TSpare,
    TAnchorEnd,
};

constexpr quint32 kPacket = 32;   // sparing packet length, metadata allocation unit
constexpr int kSparePackets = 4;
constexpr quint32 kVdsBlocks = 16;
constexpr quint32 kPermDir = 0x14A5;    // r-x for owner, group and others
constexpr quint32 kPermFile = 0x1084;   // r-- for owner, group and others

quint32 blocksFor(quint64 bytes) { return quint32((bytes + BlockSize - 1) / BlockSize); }
quint32 roundUp(quint32 v, quint32 unit) { return (v + unit - 1) / unit * unit; }

// The zone offset of the last second asked for: an entry's three times mostly share their second.
QByteArray stamp(qint64 ms)
{
    thread_local qint64 lastSecond = std::numeric_limits<qint64>::min();
    thread_local int lastOffset = 0;
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != lastSecond) {
        lastOffset = image::localOffsetMinutes(ms);
        lastSecond = second;
    }
    return timestampMs(ms, lastOffset);
}

QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

// Path components (ECMA-167 4/14.16) of a symbolic link target.
QByteArray linkComponents(const QByteArray &target)
{
    QByteArray out;
    const QString t = QString::fromUtf8(target);
    auto add = [&](quint8 type, const QString &name) {
        const QByteArray id = compressUnicode(name);
        out.append(char(type));
        out.append(char(id.size()));
        out.append(2, '\0');
        out.append(id);
    };
    if (t.startsWith(QLatin1Char('/')))
        add(2, {});
    for (const QString &part : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            add(4, {});
        else if (part == QLatin1String(".."))
            add(3, {});
        else
            add(5, part);
    }
    return out;
}

}   // namespace

struct UdfWriter::Impl {
    const image::LayoutContext *ctx = nullptr;   // valid for the writer's life; cancel only while preparing
    std::shared_ptr<const Tree> tree;
    VolumeKind kind;
    int projectType = ptUDFDVD;
    QString label;
    qint64 recorded = 0;
    quint32 start = 0;

    // Reserved positions (absolute sectors).
    quint32 vrs = 0, anchor = 0, vds = 0, rvds = 0, lvid = 0, sparing[2] = {0, 0};
    quint32 metaFe = 0, mbmpFe = 0, mbmp = 0, meta = 0, mirror = 0, mirrorFe = 0;
    quint32 vat = 0, vatFe = 0, sbm = 0, spare = 0, anchorEnd = 0;
    quint32 mbmpBlocks = 0, vatBlocks = 0, sbmBlocks = 0;
    QVector<QPair<quint32, quint32>> padRuns;   // absolute free runs inside the partition

    // The metadata stream: file set, its terminator, every file entry and folder data.
    quint32 metaCount = 0;       // blocks used
    quint32 metaAlloc = 0;       // blocks reserved (a multiple of the allocation unit with a metadata partition)
    std::vector<NodeId> order;   // tree order
    std::vector<quint32> feIndex, dirIndex, dirBytes;
    std::vector<QString> names;
    std::vector<quint64> uniqueId;
    quint32 files = 0, dirs = 0;

    // Built bytes, by reservation tag; missing tags stream as zeros.
    std::map<int, QByteArray> content;

    bool sparable() const { return kind.partition == upSparable; }
    bool isVirtual() const { return kind.partition == upVirtual; }
    quint16 rev() const { return kind.revision; }
    quint16 metaRef() const { return (kind.metadata || isVirtual()) ? 1 : 0; }

    bool fill(SectorMap &map, quint32 target, const image::FileSystemWriter *owner, Status &err);
    bool plan(Status &err);
    quint32 partStart = 0;   // set by build()
    bool avchd = false;
    std::vector<NodeId> blockOwner;   // per metadata block: whose entry or folder data it holds
    quint32 metaBase() const { return metaRef() == 1 ? 0 : meta - partStart; }
    std::vector<NodeId> childrenOf(NodeId dir) const;
    QByteArray folderStream(NodeId id) const;
    bool embeds(const image::Node &n) const;
    bool readSmallFile(NodeId id, image::SourceFiles &sources, QByteArray &data, Status &st) const;
    // The entry; empty with st set when an embedded file cannot be read as it was handed over.
    QByteArray entry(NodeId id, image::SourceFiles &sources, Status &st) const;
    bool metaBlocks(quint32 first, quint32 count, char *out, Status &st) const;
    QByteArray buildVds(quint32 base, quint32 partStart, quint32 partLen);
    QVector<QByteArray> maps() const;
};

UdfWriter::UdfWriter(const image::LayoutContext &ctx) : d(std::make_unique<Impl>())
{
    d->ctx = &ctx;
    d->tree = ctx.tree;
    d->projectType = ctx.projectType;
    d->label = ctx.volumeLabel;
    d->recorded = ctx.recordingTime;
    if (ctx.settings) {
        kind_ = resolveVolumeKind(ctx.settings->udfOptions, ctx.projectType, ctx.settings->dvdVideoOptions.ForceUppercase);
        d->avchd = ctx.settings->udfOptions.IsAvchdDisc;
        d->start = ctx.settings->firstSector;
    } else {
        kind_ = resolveVolumeKind(TUDFOptions{}, ctx.projectType, true);
    }
    d->kind = kind_;
}

UdfWriter::~UdfWriter() = default;

// Reserves every free sector from the map's cursor up to (not including) target, so that the
// next reserve() lands at or after target.
bool UdfWriter::Impl::fill(SectorMap &map, quint32 target, const image::FileSystemWriter *owner, Status &err)
{
    quint32 pos = map.cursor();
    if (pos >= target)
        return true;
    // Taken runs inside [pos, target), in LBA order.
    std::vector<std::pair<quint32, quint32>> taken;
    for (const Reservation &r : map.reservations())
        if (r.lba < target && r.lba + r.count > pos)
            taken.emplace_back(r.lba, r.lba + r.count);
    std::sort(taken.begin(), taken.end());
    for (const auto &t : taken) {
        if (t.first > pos && !map.reserveAt(pos, t.first - pos, owner, TFill, err))
            return false;
        pos = std::max(pos, t.second);
    }
    if (pos < target && !map.reserveAt(pos, target - pos, owner, TFill, err))
        return false;
    return true;
}

bool UdfWriter::reserveFixed(SectorMap &map, Status &err)
{
    const Tree &t = *d->tree;
    if (d->projectType == ptVideoDVD) {
        const NodeId vts = t.findIgnoringCase(image::RootNode, QStringLiteral("VIDEO_TS"));
        const NodeId ifo = vts == image::NoNode || !t.node(vts).isDir() ? image::NoNode
                                                                        : t.findIgnoringCase(vts, QStringLiteral("VIDEO_TS.IFO"));
        if (ifo == image::NoNode || t.node(ifo).isDir()) {
            err = {Err::MissingVideoTs,
                   QStringLiteral(
                       "A DVD-Video compilation needs the file VIDEO_TS\\VIDEO_TS.IFO in a VIDEO_TS folder at its root.")};
            return false;
        }
    }
    if (!d->plan(err))
        return false;
    d->vrs = map.reserve(3, this, TVrs);
    d->anchor = map.sessionStart() + AnchorSector;
    return map.reserveAt(d->anchor, 1, this, TAnchor, err);
}

// Names, sizes and the order of the metadata stream; checks what UDF cannot hold.
bool UdfWriter::Impl::plan(Status &err)
{
    const Tree &t = *tree;
    order.clear();
    t.walk([&](NodeId id, int) { order.push_back(id); });
    NodeId maxId = 0;
    for (NodeId id : order)
        maxId = std::max(maxId, id);
    feIndex.assign(maxId + 1, 0);
    dirIndex.assign(maxId + 1, 0);
    dirBytes.assign(maxId + 1, 0);
    names.assign(maxId + 1, QString());
    uniqueId.assign(maxId + 1, 0);

    const int room = fileEntryAdRoom(kind.extendedEntries, !kind.extendedEntries);
    const int adSize = metaRef() == 0 ? 8 : 16;
    quint64 nextId = 16;
    files = dirs = 0;
    for (NodeId id : order) {
        if ((id & 0xFFF) == 0 && ctx->stopped(err))
            return false;
        const image::Node &n = t.node(id);
        if (id != image::RootNode) {
            names[id] = kind.upperCaseNames ? upperAscii(n.name) : n.name;
            if (compressUnicode(names[id]).size() > 255) {
                err = {Err::NameTooLong,
                       QStringLiteral("The name \"%1\" is too long for UDF (at most 254 Latin-1 or 127 other characters): %2")
                           .arg(n.name, t.path(id))};
                return false;
            }
            uniqueId[id] = nextId++;
        }
        if (n.isDir()) {
            ++dirs;
        } else {
            ++files;
            if (n.isSymlink() && t.linkedData(id) == image::NoNode) {
                if (linkComponents(n.linkTarget).size() > room) {
                    err = {Err::LinkTooLong, QStringLiteral("The link target of %1 is too long for UDF").arg(t.path(id))};
                    return false;
                }
            } else if (n.hasData()) {
                const qint64 extents = (n.size + MaxExtentBytes - 1) / MaxExtentBytes;
                if (extents * adSize > room) {
                    err = {Err::FileTooLarge, QStringLiteral("%1 is too large for one UDF file entry").arg(t.path(id))};
                    return false;
                }
            }
        }
    }
    // Metadata stream: file set descriptor, terminator, then each item's entry and folder data.
    quint32 next = 2;
    blockOwner.assign(2, image::NoNode);
    for (NodeId id : order) {
        blockOwner.push_back(id);
        feIndex[id] = next++;
        if (!t.node(id).isDir())
            continue;
        quint64 bytes = quint64(fileIdentifierSize({}, true));
        for (NodeId c : t.children(id))
            bytes += quint64(fileIdentifierSize(names[c]));
        if (bytes > MaxExtentBytes) {
            err = {Err::FileTooLarge, QStringLiteral("The folder %1 holds too many items for UDF").arg(t.path(id))};
            return false;
        }
        dirBytes[id] = quint32(bytes);
        dirIndex[id] = next;
        next += blocksFor(bytes);
        blockOwner.resize(next, id);
    }
    metaCount = next;
    // Rewritable (sparable) media allocate metadata in packets; elsewhere it takes what it needs.
    metaAlloc = kind.metadata && sparable() ? roundUp(metaCount, kPacket) : metaCount;
    return true;
}

bool UdfWriter::reserveMetadata(SectorMap &map, Status &err)
{
    d->vds = map.reserve(kVdsBlocks, this, TVds);
    d->rvds = map.reserve(kVdsBlocks, this, TRvds);
    d->lvid = map.reserve(2, this, TLvid);
    if (d->sparable()) {
        d->sparing[0] = map.reserve(1, this, TSparing1);
        d->sparing[1] = map.reserve(1, this, TSparing2);
    }
    // The partition starts after the anchor at 256 (on a packet boundary when sparable).
    quint32 target = map.sessionStart() + AnchorSector + 1;
    if (d->sparable())
        target = roundUp(target, kPacket);
    if (!d->fill(map, target, this, err))
        return false;
    if (d->kind.metadata) {
        // The metadata file's entry and its mirror's, then the metadata they share (so that the
        // metadata, not an entry nobody reads, is what comes before the file data or the closing
        // anchor: some readers take the last block they read as the end of the volume).
        d->metaFe = map.reserve(1, this, TMetaFE);
        d->mirrorFe = map.reserve(1, this, TMirrorFE);
        if (d->sparable()) {
            d->mbmpBlocks = blocksFor(SpaceBitmapDescriptor::Bitmap + (d->metaAlloc + 7) / 8);
            d->mbmpFe = map.reserve(1, this, TMetaBitmapFE);
            d->mbmp = map.reserve(d->mbmpBlocks, this, TMetaBitmap);
            if (!d->fill(map, roundUp(map.cursor(), kPacket), this, err))
                return false;
        }
    }
    d->meta = map.reserve(d->metaAlloc, this, TMeta);
    d->mirror = d->meta;   // the mirror file shares the metadata file's blocks
    return true;
}

bool UdfWriter::reserveTail(SectorMap &map, Status &err)
{
    if (d->isVirtual()) {
        VolumeInfo v;
        const qsizetype vatBytes = vatData(QVector<quint32>(d->metaCount), v, 0, 0, d->rev()).size();
        d->vatBlocks = blocksFor(quint64(vatBytes));
        d->vat = map.reserve(d->vatBlocks, this, TVat);
        d->vatFe = map.reserve(1, this, TVatFE);   // the last sector of the session
        return true;
    }
    if (d->sparable()) {
        // Unallocated space bitmap of the whole partition, then padding to a packet boundary.
        const quint32 partStart = d->kind.metadata ? d->metaFe : d->meta;
        quint32 blocks = 1;
        for (int i = 0; i < 3; ++i) {
            const quint32 len = roundUp(map.end() + blocks + kPacket, kPacket) - partStart;
            blocks = blocksFor(SpaceBitmapDescriptor::Bitmap + (len + 7) / 8);
        }
        d->sbmBlocks = blocks;
        d->sbm = map.reserve(blocks, this, TSpaceBitmap);
        const quint32 padFrom = map.end();
        const quint32 padTo = roundUp(padFrom, kPacket);
        if (padTo > padFrom)
            d->padRuns.append({padFrom, padTo - padFrom});
        if (!d->fill(map, padTo, this, err))
            return false;
        d->spare = map.reserve(kSparePackets * kPacket, this, TSpare);
    }
    d->anchorEnd = map.reserve(1, this, TAnchorEnd);
    return true;
}

QVector<QByteArray> UdfWriter::Impl::maps() const
{
    QVector<QByteArray> m;
    if (sparable()) {
        SparingInfo s;
        s.packetLength = kPacket;
        s.tableLocations = {sparing[0], sparing[1]};
        s.tableSize = quint32(SparingTable::MapEntries + SparingTable::EntrySize * kSparePackets);
        m.append(partitionMapSparable(0, s, rev()));
    } else {
        m.append(partitionMapType1(0));
    }
    if (isVirtual())
        m.append(partitionMapVirtual(0, rev()));
    return m;
}

// Children in the order their identifiers are recorded: the project's order, except that
// DVD-Video and BDMV/AVCHD discs list their standard folders (and the VIDEO_TS files) first,
// in the order players read them.
std::vector<NodeId> UdfWriter::Impl::childrenOf(NodeId dir) const
{
    const Tree &t = *tree;
    const auto span = t.children(dir);
    std::vector<NodeId> out(span.begin(), span.end());
    auto rankOf = [&](NodeId id) -> int {
        const QString n = t.node(id).name.toUpper();
        if (dir == image::RootNode) {
            static const char *first[] = {"VIDEO_TS", "AUDIO_TS", "BDMV", "CERTIFICATE"};
            for (int i = 0; i < 4; ++i)
                if (n == QLatin1String(first[i]))
                    return i;
            return 100;
        }
        const int rank = image::dvdvideo::playerRank(n);
        return rank < 0 ? 1000000 : rank;
    };
    const bool ordered = dir == image::RootNode ? (projectType == ptVideoDVD || avchd)
                                                : projectType == ptVideoDVD && t.node(dir).parent == image::RootNode
                                                      && t.node(dir).name.toUpper() == QLatin1String("VIDEO_TS");
    if (ordered)
        std::stable_sort(out.begin(), out.end(), [&](NodeId a, NodeId b) { return rankOf(a) < rankOf(b); });
    return out;
}

// Folder data: the parent entry, then one identifier per child.
QByteArray UdfWriter::Impl::folderStream(NodeId id) const
{
    const Tree &t = *tree;
    const quint32 base = metaBase();
    const quint16 ref = metaRef();
    QByteArray stream;
    stream.reserve(int(dirBytes[id]));
    const quint32 dirBase = base + dirIndex[id];
    const NodeId parent = id == image::RootNode ? id : t.node(id).parent;
    stream += fileIdentifier(dirBase, {}, FidDirectory | FidParent, {base + feIndex[parent], ref}, quint32(uniqueId[parent]),
                             rev(), true);
    for (NodeId c : childrenOf(id)) {
        const image::Node &cn = t.node(c);
        quint8 ch = 0;
        if (cn.isDir())
            ch |= FidDirectory;
        if (cn.isHidden())
            ch |= FidHidden;
        stream += fileIdentifier(dirBase + quint32(stream.size()) / BlockSize, names[c], ch, {base + feIndex[c], ref},
                                 quint32(uniqueId[c]), rev());
    }
    return stream;
}

bool UdfWriter::Impl::embeds(const image::Node &n) const
{
    // An imported file without sectors of its own (dataLba 0) was embedded by its session.
    return projectType == ptUDFDVD && n.hasData() && (!n.isImported() || n.dataLba == 0)
           && n.size <= fileEntryAdRoom(kind.extendedEntries, !kind.extendedEntries);
}

bool UdfWriter::holdsData(const image::Node &n) const { return d->embeds(n); }

// The data of an embedded file, as it was when the compilation was handed over.
bool UdfWriter::Impl::readSmallFile(NodeId id, image::SourceFiles &sources, QByteArray &data, Status &st) const
{
    const image::Node &n = tree->node(id);
    if (n.isImported()) {
        const QByteArray *kept = tree->importedData(id);
        if (!kept || kept->size() != n.size)
            return st.set(Err::SourceUnreadable,
                          QStringLiteral("The data of \"%1\" from the earlier session is not at hand.").arg(tree->path(id)));
        data = *kept;
        return st.set(0);
    }
    const int fd = sources.open(id);
    if (fd < 0) {
        st = image::openFailed(image::shownSource(*tree, id), errno);
        return false;
    }
    data.resize(n.size);
    qint64 done = 0;
    ssize_t k = 0;
    while (done < data.size() && (k = ::pread(fd, data.data() + done, size_t(data.size() - done), done)) != 0) {
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0)
            break;
        done += k;
    }
    const int why = k < 0 ? errno : 0;
    // Read whole at once: compared with the file as it was handed over once, after the reading.
    const QString changed = why || !(n.flags & image::Node::Identified) ? QString() : image::sourceDifference(fd, n.source);
    ::close(fd);
    if (why)
        return st.set(Err::SourceUnreadable, QStringLiteral("Cannot read the file %1: %2.")
                                                 .arg(image::shownSource(*tree, id), QString::fromLocal8Bit(strerror(why))));
    if (!changed.isEmpty() || done != n.size) {
        st = image::sourceChanged(image::shownSource(*tree, id),
                                  changed.isEmpty() ? QStringLiteral("it ended after %1 of %2 bytes").arg(done).arg(n.size)
                                                    : changed,
                                  false);
        return false;
    }
    return st.set(0);
}

// The (extended) file entry of an item; empty when it does not fit one block.
QByteArray UdfWriter::Impl::entry(NodeId id, image::SourceFiles &sources, Status &st) const
{
    const Tree &t = *tree;
    const image::Node &n = t.node(id);
    const quint32 base = metaBase();
    const quint16 ref = metaRef();
    FileEntryInfo f;
    f.extended = kind.extendedEntries;
    f.creationEa = !kind.extendedEntries;
    f.uniqueId = uniqueId[id];
    f.created = stamp(n.created);
    f.modified = stamp(n.modified);
    f.accessed = stamp(n.accessed);
    if (n.isDir()) {
        quint16 subdirs = 0;
        for (NodeId c : t.children(id))
            subdirs += t.node(c).isDir() ? 1 : 0;
        f.fileType = FtDirectory;
        f.size = dirBytes[id];
        f.blocksRecorded = blocksFor(f.size);
        f.linkCount = quint16(1 + subdirs);
        f.permissions = kPermDir;
        f.adType = AdShort;
        f.allocation = shortAd(dirBytes[id], base + dirIndex[id]);
    } else if (const NodeId linked = t.linkedData(id); n.isSymlink() && linked == image::NoNode) {
        f.fileType = FtSymlink;
        f.allocation = linkComponents(n.linkTarget);
        f.size = quint64(f.allocation.size());
        f.adType = AdEmbedded;
        f.permissions = kPermFile;
    } else {
        // A link to a file of the disc is that file's data here, as in Joliet: UDF readers that
        // follow no links (or refuse the whole tree for one) still show what the link showed.
        const NodeId dataId = linked != image::NoNode ? linked : id;
        const image::Node &data = t.node(dataId);
        f.fileType = FtRegular;
        f.size = quint64(data.size);
        f.permissions = kPermFile;
        f.adType = ref == 0 ? AdShort : AdLong;
        if (embeds(data)) {
            f.adType = AdEmbedded;
            if (!readSmallFile(dataId, sources, f.allocation, st))
                return {};
        } else if (data.hasData()) {
            f.blocksRecorded = blocksFor(f.size);
            for (const Extent &e : splitExtent(f.size, data.dataLba - partStart, 0))
                f.allocation += ref == 0 ? shortAd(e.bytes, e.block) : longAd(e.bytes, {e.block, 0});
        }
    }
    return fileEntry(base + feIndex[id], f, rev());
}

// Blocks [first, first + count) of the metadata stream (made while streaming, so that large
// compilations do not hold every entry in memory).
bool UdfWriter::Impl::metaBlocks(quint32 first, quint32 count, char *out, Status &st) const
{
    const quint32 base = metaBase();
    NodeId cachedDir = image::NoNode;
    QByteArray cached;
    image::SourceFiles sources(*tree);   // for embedded data
    for (quint32 i = 0; i < count; ++i) {
        const quint32 index = first + i;
        char *dst = out + qsizetype(i) * BlockSize;
        if (index >= metaCount)
            continue;   // padding to the allocation unit stays zero
        QByteArray b;
        if (index == 0) {
            VolumeInfo v;
            v.revision = rev();
            v.logicalVolumeId = label;
            v.recorded = QDateTime::fromMSecsSinceEpoch(recorded).toLocalTime();
            b = fileSet(base, v, {base + feIndex[image::RootNode], metaRef()}, rev());
        } else if (index == 1) {
            b = terminating(base + 1, rev());
        } else {
            const NodeId id = blockOwner[index];
            if (feIndex[id] == index) {
                st.clear();
                b = entry(id, sources, st);
                if (b.isEmpty()) {
                    if (st.ok())
                        st.set(Err::SourceUnreadable,
                               QStringLiteral("UDF: the entry of %1 does not fit one block").arg(tree->path(id)));
                    return false;
                }
            } else {
                if (cachedDir != id) {
                    cached = folderStream(id);
                    cachedDir = id;
                }
                const qsizetype from = qsizetype(index - dirIndex[id]) * BlockSize;
                b = cached.mid(from, BlockSize);
            }
        }
        std::memcpy(dst, b.constData(), size_t(b.size()));
    }
    return true;
}

// The volume descriptor sequence at `base`.
QByteArray UdfWriter::Impl::buildVds(quint32 base, quint32 partStart, quint32 partLen)
{
    QByteArray out(int(kVdsBlocks) * BlockSize, '\0');
    auto place = [&](quint32 index, const QByteArray &bytes) {
        std::memcpy(out.data() + qsizetype(index) * BlockSize, bytes.constData(), size_t(bytes.size()));
    };
    VolumeInfo v;
    v.revision = rev();
    v.volumeId = label;
    v.logicalVolumeId = label;
    v.recorded = QDateTime::fromMSecsSinceEpoch(recorded).toLocalTime();
    // The first 16 characters of the volume set identifier are a unique hexadecimal value.
    const QByteArray h = QCryptographicHash::hash(label.toUtf8() + QByteArray::number(recorded)
                                                      + QByteArray::number(quint64(order.size())),
                                                  QCryptographicHash::Sha1);
    v.volumeSetId =
        QStringLiteral("%1%2").arg(quint32(recorded / 1000), 8, 16, QLatin1Char('0')).arg(QString::fromLatin1(h.toHex().left(8)));
    if (!label.isEmpty())
        v.volumeSetId += QLatin1Char(' ') + label;

    PartitionInfo p;
    p.start = partStart;
    p.length = partLen;
    p.access = isVirtual() ? AccessWriteOnce : sparable() ? AccessOverwritable : AccessReadOnly;
    if (sparable())
        p.spaceBitmap = {quint32(SpaceBitmapDescriptor::Bitmap + (partLen + 7) / 8), sbm - partStart};

    QVector<QByteArray> m = maps();
    if (kind.metadata) {
        MetadataInfo mi;
        mi.fileLocation = metaFe - partStart;
        mi.mirrorLocation = mirrorFe - partStart;
        mi.bitmapLocation = sparable() ? mbmpFe - partStart : 0xFFFFFFFFu;
        mi.allocationUnit = sparable() ? kPacket : 1;
        mi.alignmentUnit = sparable() ? quint16(kPacket) : 1;
        mi.duplicate = false;   // the mirror file points at the metadata file's blocks
        m.append(partitionMapMetadata(0, mi, rev()));
    }
    const quint16 ref = metaRef();
    const quint32 fsdBlock = ref == 1 ? 0 : meta - partStart;
    place(0, primaryVolume(base, 1, v));
    place(1, lvInfo(base + 1, 2, v));
    place(2, partition(base + 2, 3, p, rev()));
    place(3, logicalVolume(base + 3, 4, v, {fsdBlock, ref}, 2 * BlockSize, m, {2 * BlockSize, lvid}));
    place(4, unallocatedSpace(base + 4, 5, {}, rev()));
    place(5, terminating(base + 5, rev()));
    return out;
}

bool UdfWriter::build(const SectorMap &map, Status &err)
{
    const Tree &t = *d->tree;
    // The partition holds the metadata, every file's data (also data of earlier sessions) and the
    // structures after the data. When file data lies before the metadata (a continued session),
    // the partition starts one block before it: some readers (libudfread) take logical block 0 of
    // a partition for an unallocated one and would read that file as zeros.
    quint32 partStart = d->kind.metadata ? d->metaFe : d->meta;
    quint32 firstData = partStart;
    for (NodeId id : d->order) {
        const image::Node &n = t.node(id);
        if (n.hasData() && !d->embeds(n))
            firstData = std::min(firstData, n.dataLba);
    }
    if (firstData < partStart)
        partStart = firstData > 0 ? firstData - 1 : 0;
    if (d->sparable())
        partStart -= partStart % kPacket;
    const quint32 partEnd = d->isVirtual() ? d->vatFe + 1 : d->sparable() ? d->spare : d->anchorEnd;
    const quint32 partLen = partEnd - partStart;
    for (NodeId id : d->order) {
        const image::Node &n = t.node(id);
        if (n.hasData() && !d->embeds(n) && quint64(n.dataLba) + n.dataSectors() > partEnd) {
            err = {Err::LayoutConflict, QStringLiteral("UDF: the data of %1 lies outside the partition").arg(t.path(id))};
            return false;
        }
    }
    const quint16 rev = d->rev();

    d->partStart = partStart;
    // Every entry fits its block: plan() checked the allocation descriptors and link components
    // against the room of an entry, so streaming cannot fail on it.

    VolumeInfo v;
    v.revision = rev;
    v.logicalVolumeId = d->label;

    auto metaFileEntry = [&](quint32 feLba, quint32 dataLba, quint32 blocks, quint8 type) {
        FileEntryInfo f;
        f.extended = true;
        f.fileType = type;
        f.size = quint64(blocks) * BlockSize;
        f.blocksRecorded = blocks;
        f.created = f.modified = f.accessed = stamp(d->recorded);
        f.adType = AdShort;
        for (const Extent &e : splitExtent(f.size, dataLba - partStart, 0))
            f.allocation += shortAd(e.bytes, e.block);
        QByteArray b = fileEntry(feLba - partStart, f, rev);
        b.resize(BlockSize, '\0');
        return b;
    };

    if (d->kind.metadata) {
        d->content[TMetaFE] = metaFileEntry(d->metaFe, d->meta, d->metaAlloc, FtMetadata);
        d->content[TMirrorFE] = metaFileEntry(d->mirrorFe, d->mirror, d->metaAlloc, FtMetadataMirror);
        if (d->sparable()) {
            QByteArray bm = spaceBitmap(d->mbmp - partStart, d->metaAlloc, {{d->metaCount, d->metaAlloc - d->metaCount}}, rev);
            FileEntryInfo f;
            f.extended = true;
            f.fileType = FtMetadataBitmap;
            f.size = quint64(bm.size());
            f.blocksRecorded = d->mbmpBlocks;
            f.created = f.modified = f.accessed = stamp(d->recorded);
            f.allocation = shortAd(quint32(bm.size()), d->mbmp - partStart);
            QByteArray fe = fileEntry(d->mbmpFe - partStart, f, rev);
            fe.resize(BlockSize, '\0');
            d->content[TMetaBitmapFE] = fe;
            d->content[TMetaBitmap] = bm;
        }
    }

    if (d->isVirtual()) {
        QVector<quint32> vmap(int(d->metaCount));
        for (quint32 i = 0; i < d->metaCount; ++i)
            vmap[int(i)] = d->meta - partStart + i;
        const QByteArray table = vatData(vmap, v, d->files, d->dirs, rev);
        d->content[TVat] = table;
        FileEntryInfo f;
        f.extended = d->kind.extendedEntries;
        f.fileType = rev >= Rev200 ? FtVat20 : FtUnspecified;
        f.size = quint64(table.size());
        f.blocksRecorded = d->vatBlocks;
        f.created = f.modified = f.accessed = stamp(d->recorded);
        f.allocation = shortAd(quint32(table.size()), d->vat - partStart);
        d->content[TVatFE] = fileEntry(d->vatFe - partStart, f, rev);
    }

    if (d->sparable()) {
        QVector<QPair<quint32, quint32>> freeRuns;
        for (const auto &r : d->padRuns)
            freeRuns.append({r.first - partStart, r.second});
        d->content[TSpaceBitmap] = spaceBitmap(d->sbm - partStart, partLen, freeRuns, rev);
        for (int k = 0; k < 2; ++k)
            d->content[k == 0 ? TSparing1 : TSparing2] = sparingTable(d->sparing[k], d->spare, kSparePackets, kPacket, rev);
    }

    // Volume recognition, descriptor sequences, integrity and anchors.
    QByteArray vrsBytes;
    vrsBytes += volumeStructure("BEA01");
    vrsBytes += volumeStructure(rev >= Rev200 ? "NSR03" : "NSR02");
    vrsBytes += volumeStructure("TEA01");
    d->content[TVrs] = vrsBytes;
    d->content[TVds] = d->buildVds(d->vds, partStart, partLen);
    d->content[TRvds] = d->buildVds(d->rvds, partStart, partLen);

    IntegrityInfo ii;
    ii.recorded = QDateTime::fromMSecsSinceEpoch(d->recorded).toLocalTime();
    ii.nextUniqueId = 16 + quint64(d->order.size());
    ii.files = d->files;
    ii.directories = d->dirs;
    ii.minRead = ii.minWrite = ii.maxWrite = rev;
    const quint32 padFree = [&] {
        quint32 s = 0;
        for (const auto &r : d->padRuns)
            s += r.second;
        return s;
    }();
    ii.freeSpace = {d->sparable() ? padFree : 0};
    ii.size = {partLen};
    if (d->isVirtual()) {
        ii.freeSpace.append(0xFFFFFFFFu);
        ii.size.append(0xFFFFFFFFu);
    }
    if (d->kind.metadata) {
        ii.freeSpace.append(d->metaAlloc - d->metaCount);
        ii.size.append(d->metaAlloc);
    }
    QByteArray lvidBytes = integrity(d->lvid, ii, rev);
    lvidBytes.resize(BlockSize, '\0');
    lvidBytes += terminating(d->lvid + 1, rev);
    d->content[TLvid] = lvidBytes;

    const ExtentAd mainVds{kVdsBlocks * BlockSize, d->vds}, reserveVds{kVdsBlocks * BlockSize, d->rvds};
    d->content[TAnchor] = anchor(d->anchor, mainVds, reserveVds, rev);
    if (!d->isVirtual())
        d->content[TAnchorEnd] = anchor(d->anchorEnd, mainVds, reserveVds, rev);
    Q_UNUSED(map);
    return true;
}

bool UdfWriter::emitSectors(const Reservation &r, quint32 lba, quint32 count, char *out, Status &st) const
{
    if (lba < r.lba || lba + count > r.lba + r.count)
        return st.set(Err::LayoutConflict,
                      QStringLiteral("UDF: sectors %1-%2 lie outside the reservation").arg(lba).arg(lba + count - 1));
    const qint64 total = qint64(count) * BlockSize;
    std::memset(out, 0, size_t(total));
    // The metadata's failures are those of the files whose data the entries embed.
    if (r.tag == TMeta)
        return d->metaBlocks(lba - r.lba, count, out, st) && st.set(0);
    const auto it = d->content.find(r.tag);
    if (it == d->content.end())
        return st.set(0);
    const QByteArray &b = it->second;
    const qint64 from = qint64(lba - r.lba) * BlockSize;
    if (from < b.size())
        std::memcpy(out, b.constData() + from, size_t(std::min<qint64>(total, b.size() - from)));
    return st.set(0);
}

image::WriterFactory writerFactory()
{
    return [](const image::LayoutContext &ctx) -> std::unique_ptr<image::FileSystemWriter> {
        return std::make_unique<UdfWriter>(ctx);
    };
}

}   // namespace tessamond::udf
