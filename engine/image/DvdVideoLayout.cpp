#include "engine/image/DvdVideoLayout.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace tessamond::image::dvdvideo {

namespace {

// Field offsets of the IFO headers (see DvdVideoLayout.h).
constexpr int kLastSectorOfSet = 0x00C;
constexpr int kLastSectorOfIfo = 0x01C;
constexpr int kMenuVobSector = 0x0C0;
constexpr int kTitleVobSector = 0x0C4;     // VTSI_MAT
constexpr int kTitleTableSector = 0x0C4;   // VMGI_MAT: TT_SRPT
constexpr int kTitleEntrySize = 12;
// The cell address tables: where each cell of video lies, counted from the start of its VOBs.
constexpr int kMenuCellTable = 0x0D8;    // VMGI_MAT (VIDEO_TS.VOB) and VTSI_MAT (VTS_nn_0.VOB)
constexpr int kTitleCellTable = 0x0E0;   // VTSI_MAT: the title VOBs
constexpr int kCellEntrySize = 12;       // from byte 8: VOB id, cell id, reserved, first and last sector
constexpr qint64 kLargestIfo = 16 << 20;

quint32 be32(const QByteArray &b, qint64 at)
{
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 | quint32(uchar(b[at + 2])) << 8 | uchar(b[at + 3]);
}
quint16 be16(const QByteArray &b, qint64 at) { return quint16(uchar(b[at]) << 8 | uchar(b[at + 1])); }

Status unreadable(const QString &name, const QString &why)
{
    return {Err::DvdVideoIfoUnreadable, QStringLiteral("The DVD-Video file VIDEO_TS/%1 cannot be used: %2.").arg(name, why)};
}

// The header fields of one IFO (the video manager or a title set).
struct Ifo {
    QByteArray data;
    quint32 lastOfSet = 0, lastOfIfo = 0, menu = 0, titles = 0;
    quint32 backup() const { return lastOfSet - lastOfIfo; }

    // The sectors of video the cell address table whose sector the field at `field` gives lays out
    // in its VOBs: one past the last sector of its last cell. 0 when the IFO has no such table or
    // it does not lie within the file (the other checks of the layout still hold).
    quint32 addressedSectors(int field) const
    {
        const qint64 table = qint64(be32(data, field)) * SectorSize;
        if (table <= 0 || table + 8 > data.size())
            return 0;
        const qint64 end = std::min<qint64>(data.size(), table + qint64(be32(data, table + 4)) + 1);
        quint64 sectors = 0;
        for (qint64 at = table + 8; at + kCellEntrySize <= end; at += kCellEntrySize)
            sectors = std::max<quint64>(sectors, quint64(be32(data, at + 8)) + 1);
        return quint32(std::min<quint64>(sectors, 0xFFFFFFFFu));
    }
};

bool readIfo(const Tree &t, NodeId id, const QString &name, const char *identifier, Ifo &ifo, Status &err)
{
    const QByteArray src = t.sourcePath(id);
    QFile f(QFile::decodeName(src));
    if (src.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        err = unreadable(name, src.isEmpty() ? QStringLiteral("its data lies on the disc being continued") : f.errorString());
        return false;
    }
    ifo.data = f.read(kLargestIfo);
    if (ifo.data.size() < 0x100 || !ifo.data.startsWith(identifier)) {
        err = unreadable(name,
                         QStringLiteral("it is not a DVD-Video IFO file (no \"%1\" header)").arg(QLatin1String(identifier)));
        return false;
    }
    ifo.lastOfSet = be32(ifo.data, kLastSectorOfSet);
    ifo.lastOfIfo = be32(ifo.data, kLastSectorOfIfo);
    ifo.menu = be32(ifo.data, kMenuVobSector);
    if (identifier == QByteArrayLiteral("DVDVIDEO-VTS"))
        ifo.titles = be32(ifo.data, kTitleVobSector);
    // The IFO, then the VOBs, then the backup as long as the IFO.
    const bool ordered = ifo.lastOfIfo < ifo.lastOfSet && ifo.backup() > ifo.lastOfIfo
                         && (ifo.menu == 0 || (ifo.menu > ifo.lastOfIfo && ifo.menu < ifo.backup()))
                         && (ifo.titles == 0
                             || (ifo.titles > ifo.lastOfIfo && ifo.titles < ifo.backup() && ifo.titles > ifo.menu));
    if (!ordered) {
        err = unreadable(name,
                         QStringLiteral("its sector fields are inconsistent (IFO ends at sector %1, menu at %2, titles at %3, "
                                        "the set ends at %4)")
                             .arg(ifo.lastOfIfo)
                             .arg(ifo.menu)
                             .arg(ifo.titles)
                             .arg(ifo.lastOfSet));
        return false;
    }
    return true;
}

class Planner {
public:
    Planner(const Tree &t, NodeId dir, Plan &plan) : t_(t), dir_(dir), plan_(plan) {}

    // Places `name` at offset with room sectors, as `by` says, holding at least `needed` of them;
    // a missing file fails when required.
    bool place(const QString &name, quint64 offset, quint64 room, quint32 needed, const QString &by, bool required, Status &err)
    {
        const NodeId id = t_.findIgnoringCase(dir_, name);
        if (id == NoNode || t_.node(id).isDir()) {
            if (!required)
                return true;
            err = {Err::DvdVideoLayout, QStringLiteral("%1 places VIDEO_TS/%2 at sector %3, but the VIDEO_TS folder holds no %2.")
                                            .arg(by, name)
                                            .arg(offset)};
            return false;
        }
        if (offset + room > 0xFFFFFFFFull) {
            err = {Err::DvdVideoLayout, QStringLiteral("%1 places VIDEO_TS/%2 beyond the largest disc address.").arg(by, name)};
            return false;
        }
        plan_.files.push_back({id, name, quint32(offset), quint32(room), needed});
        by_.insert(id, by);
        return true;
    }
    QString by(NodeId id) const { return by_.value(id); }

private:
    const Tree &t_;
    NodeId dir_;
    Plan &plan_;
    QHash<NodeId, QString> by_;
};

// Where the map will place a run of count sectors: at the cursor, past any reservation in the way.
quint32 nextPlace(const SectorMap &map, quint32 count)
{
    quint64 s = map.cursor();
    for (bool moved = true; moved && count;) {
        moved = false;
        for (const Reservation &r : map.reservations())
            if (r.count && r.lba < s + count && quint64(r.lba) + r.count > s) {
                s = quint64(r.lba) + r.count;
                moved = true;
            }
    }
    return quint32(std::min<quint64>(s, 0xFFFFFFFFu));
}

}   // namespace

int playerRank(const QString &name)
{
    const QString n = name.toUpper();
    auto byExtension = [&](int vob) {
        if (n.endsWith(QLatin1String(".IFO")))
            return 0;
        if (n.endsWith(QLatin1String(".VOB")))
            return 1 + vob;
        if (n.endsWith(QLatin1String(".BUP")))
            return 20;
        return -1;
    };
    if (n == QLatin1String("VIDEO_TS.IFO") || n == QLatin1String("VIDEO_TS.VOB") || n == QLatin1String("VIDEO_TS.BUP"))
        return byExtension(0);
    if (n.size() == 12 && n.startsWith(QLatin1String("VTS_")) && n.at(6) == QLatin1Char('_')) {
        bool okSet = false, okPart = false;
        const int set = n.mid(4, 2).toInt(&okSet);
        const int part = n.mid(7, 1).toInt(&okPart);
        const int r = byExtension(part);
        if (okSet && okPart && set >= 1 && set <= 99 && r >= 0 && (r != 0 || part == 0) && (r != 20 || part == 0))
            return set * 100 + r;
    }
    return -1;
}

bool planVideoTs(const Tree &t, Plan &plan, Status &err)
{
    plan = Plan{};
    const NodeId dir = t.findIgnoringCase(RootNode, QStringLiteral("VIDEO_TS"));
    if (dir == NoNode || !t.node(dir).isDir())
        return true;
    const NodeId vmgId = t.findIgnoringCase(dir, QStringLiteral("VIDEO_TS.IFO"));
    if (vmgId == NoNode || t.node(vmgId).isDir())
        return true;

    Planner p(t, dir, plan);
    const QString vmgName = QStringLiteral("VIDEO_TS.IFO");
    Ifo vmg;
    if (!readIfo(t, vmgId, vmgName, "DVDVIDEO-VMG", vmg, err))
        return false;
    // An IFO and its backup fill their room; a VOB holds at least the cells its IFO addresses in it.
    if (!p.place(vmgName, 0, quint64(vmg.lastOfIfo) + 1, vmg.lastOfIfo + 1, vmgName, true, err))
        return false;
    if (vmg.menu
        && !p.place(QStringLiteral("VIDEO_TS.VOB"), vmg.menu, vmg.backup() - vmg.menu, vmg.addressedSectors(kMenuCellTable),
                    vmgName, true, err))
        return false;
    if (!p.place(QStringLiteral("VIDEO_TS.BUP"), vmg.backup(), quint64(vmg.lastOfSet) + 1 - vmg.backup(), vmg.lastOfIfo + 1,
                 vmgName, true, err))
        return false;

    // The title sets, each at the first sector the title table gives it.
    const qint64 table = qint64(be32(vmg.data, kTitleTableSector)) * SectorSize;
    if (table <= 0 || table + 8 > vmg.data.size()) {
        err = unreadable(vmgName, QStringLiteral("its title table (sector %1) lies outside the file").arg(table / SectorSize));
        return false;
    }
    const int titles = be16(vmg.data, table);
    if (table + 8 + qint64(titles) * kTitleEntrySize > vmg.data.size()) {
        err = unreadable(vmgName, QStringLiteral("its title table lists %1 titles but ends early").arg(titles));
        return false;
    }
    QMap<int, quint32> setStart;
    for (int i = 0; i < titles; ++i) {
        const qint64 at = table + 8 + qint64(i) * kTitleEntrySize;
        const int set = uchar(vmg.data[at + 6]);
        const quint32 start = be32(vmg.data, at + 8);
        if (set < 1 || set > 99 || start <= vmg.lastOfSet) {
            err = unreadable(vmgName, QStringLiteral("title %1 names title set %2 at sector %3, inside the video manager")
                                          .arg(i + 1)
                                          .arg(set)
                                          .arg(start));
            return false;
        }
        if (setStart.contains(set) && setStart.value(set) != start) {
            err = {Err::DvdVideoLayout, QStringLiteral("VIDEO_TS.IFO places title set %1 at sectors %2 and %3.")
                                            .arg(set)
                                            .arg(setStart.value(set))
                                            .arg(start)};
            return false;
        }
        setStart.insert(set, start);
    }
    for (auto it = setStart.cbegin(); it != setStart.cend(); ++it) {
        const QString prefix = QStringLiteral("VTS_%1_").arg(it.key(), 2, 10, QLatin1Char('0'));
        const QString ifoName = prefix + QStringLiteral("0.IFO");
        const quint64 base = it.value();
        if (!p.place(ifoName, base, 0, 0, vmgName, true, err))
            return false;
        Ifo vts;
        if (!readIfo(t, plan.files.back().node, ifoName, "DVDVIDEO-VTS", vts, err))
            return false;
        plan.files.back().room = plan.files.back().needed = vts.lastOfIfo + 1;
        const quint32 afterMenu = vts.titles ? vts.titles : vts.backup();
        if (vts.menu
            && !p.place(prefix + QStringLiteral("0.VOB"), base + vts.menu, afterMenu - vts.menu,
                        vts.addressedSectors(kMenuCellTable), ifoName, true, err))
            return false;
        if (vts.titles) {
            // The title VOBs follow each other; together they have the room up to the backup, and
            // the last of them reaches the end of the last cell the IFO addresses.
            quint64 at = base + vts.titles;
            const quint64 end = base + vts.backup();
            const quint64 addressedEnd = at + vts.addressedSectors(kTitleCellTable);
            for (int part = 1; part <= 9; ++part) {
                const QString vob = prefix + QStringLiteral("%1.VOB").arg(part);
                const NodeId id = t.findIgnoringCase(dir, vob);
                if (part > 1 && (id == NoNode || t.node(id).isDir()))
                    break;
                if (part > 1)
                    plan.files.back().needed = 0;   // the part after it holds the rest
                if (!p.place(vob, at, at < end ? end - at : 0, 0, ifoName, true, err))
                    return false;
                plan.files.back().needed = quint32(addressedEnd > at ? addressedEnd - at : 0);
                at += t.node(plan.files.back().node).dataSectors();
            }
        }
        if (!p.place(prefix + QStringLiteral("0.BUP"), base + vts.backup(), quint64(vts.lastOfSet) + 1 - vts.backup(),
                     vts.lastOfIfo + 1, ifoName, true, err))
            return false;
    }

    // Every file within the room its IFO gives it and holding what its IFO addresses, none over the
    // next one.
    std::stable_sort(plan.files.begin(), plan.files.end(),
                     [](const Placement &a, const Placement &b) { return a.offset < b.offset; });
    // "VIDEO_TS/x has n sectors, but IFO leaves it m ...": the file's size against the `count`
    // sectors from its offset that its IFO gives (`gives` holds a %1 for the count).
    const auto sizeRefused = [&](const Placement &f, quint64 sectors, const QString &gives, quint32 count, const QString &why) {
        err = {Err::DvdVideoLayout,
               QStringLiteral("VIDEO_TS/%1 has %2 sectors, but %3 %4 (sectors %5 to %6 from the start of VIDEO_TS.IFO)%7.")
                   .arg(f.name)
                   .arg(sectors)
                   .arg(p.by(f.node), gives.arg(count))
                   .arg(f.offset)
                   .arg(quint64(f.offset) + count - 1)
                   .arg(why)};
        return false;
    };
    for (size_t i = 0; i < plan.files.size(); ++i) {
        const Placement &f = plan.files[i];
        const quint64 sectors = t.node(f.node).dataSectors();
        if (sectors > f.room)
            return sizeRefused(f, sectors, QStringLiteral("leaves it %1"), f.room, QString());
        if (sectors < f.needed)
            return sizeRefused(f, sectors, QStringLiteral("addresses %1 of it"), f.needed,
                               QStringLiteral(": the file is shorter than its IFO says, as an interrupted copy leaves it"));
        if (i + 1 < plan.files.size() && f.offset + sectors > plan.files[i + 1].offset) {
            const Placement &g = plan.files[i + 1];
            err = {Err::DvdVideoLayout,
                   QStringLiteral("VIDEO_TS/%1 (%2 sectors from sector %3) overlaps VIDEO_TS/%4, which %5 places at sector %6.")
                       .arg(f.name)
                       .arg(sectors)
                       .arg(f.offset)
                       .arg(g.name, p.by(g.node))
                       .arg(g.offset)};
            return false;
        }
        plan.span = std::max<quint32>(plan.span, f.offset + f.room);
    }

    // The rest of the folder (a title set no title uses, other files) comes after, in player order.
    QSet<NodeId> placed;
    for (const Placement &f : plan.files)
        placed.insert(f.node);
    for (NodeId c : t.children(dir))
        if (!t.node(c).isDir() && !placed.contains(c))
            plan.others.push_back(c);
    std::stable_sort(plan.others.begin(), plan.others.end(), [&](NodeId a, NodeId b) {
        auto key = [&](NodeId id) {
            const int r = playerRank(t.node(id).name);
            return r < 0 ? 1 << 30 : r;
        };
        return key(a) < key(b);
    });
    return true;
}

bool placeVideoDvdData(Tree &t, const std::vector<NodeId> &files, SectorMap &map, Status &err)
{
    Plan plan;
    if (!planVideoTs(t, plan, err))
        return false;
    QSet<NodeId> pending(files.begin(), files.end());
    std::vector<const Placement *> data;
    for (const Placement &f : plan.files)
        if (pending.contains(f.node))
            data.push_back(&f);
    if (!data.empty()) {
        // One run from VIDEO_TS.IFO to the end of the last title set; each file's run reaches to the
        // next file (the sectors between stream as zeros).
        const quint32 first = nextPlace(map, plan.span) - data.front()->offset;
        for (size_t i = 0; i < data.size(); ++i) {
            const quint32 end = i + 1 < data.size() ? data[i + 1]->offset : plan.span;
            Node &n = t.mutableNode(data[i]->node);
            n.dataLba = map.reserveNodeData(data[i]->node, qint64(end - data[i]->offset) * SectorSize,
                                            SectorMap::DataAlignment::AsPlaced);
            if (map.overflowed())
                return true;   // the caller reports the image as too large
            if (n.dataLba != first + data[i]->offset) {
                err = {Err::LayoutConflict, QStringLiteral("VIDEO_TS/%1 cannot be placed at sector %2 of the image.")
                                                .arg(data[i]->name)
                                                .arg(quint64(first) + data[i]->offset)};
                return false;
            }
            pending.remove(data[i]->node);
        }
    }
    auto placeRest = [&](NodeId id) {
        if (!pending.remove(id))
            return;
        Node &n = t.mutableNode(id);
        n.dataLba = map.reserveNodeData(id, n.size);
    };
    for (NodeId id : plan.others)
        placeRest(id);
    for (NodeId id : files)
        placeRest(id);
    return true;
}

}   // namespace tessamond::image::dvdvideo
