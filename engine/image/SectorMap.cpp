/*
 * Hands out the sectors of one image session. reserveAt pins a chosen range and also records it in
 * fixed_. reserve, reserveFileData and reserveNodeData take ranges at a forward-moving cursor that
 * steps over the pinned ranges. Reservations and data runs are kept in separate lists;
 * reservations() sorts by lba only when needed, and take() hands out both lists and empties the
 * map. A range that would end past the 32-bit sector range sets overflow_ and is not recorded.
 */
#include "engine/image/Layout.h"

#include <QCoreApplication>
#include <algorithm>

namespace tessamond::image {

// next() starts 16 sectors past the session start; only reserveAt can place anything below that.
SectorMap::SectorMap(quint32 sessionStart) : start_(sessionStart), cursor_(sessionStart + 16) {}

quint32 SectorMap::end() const
{
    // The end is never below start + 16, even with nothing reserved.
    quint32 e = start_ + 16;
    for (const Reservation &r : fixed_)
        e = std::max(e, r.lba + r.count);
    return std::max(e, cursor_);
}

bool SectorMap::overlaps(quint32 lba, quint32 count) const
{
    // Summed in 64 bits so lba + count cannot wrap. A zero-count entry never overlaps anything.
    const quint64 b = quint64(lba) + count;
    auto hit = [&](const auto &r) { return r.count && r.lba < b && quint64(r.lba) + r.count > lba; };
    return std::any_of(res_.begin(), res_.end(), hit) || std::any_of(runs_.begin(), runs_.end(), hit);
}

bool SectorMap::reserveAt(quint32 lba, quint32 count, const FileSystemWriter *owner, int tag, Status &err)
{
    if (lba < start_ || quint64(lba) + count > 0xFFFFFFFFull || overlaps(lba, count)) {
        err = {Err::LayoutConflict,
               QStringLiteral("Sectors %1 to %2 are already taken in the image layout.").arg(lba).arg(quint64(lba) + count - 1)};
        return false;
    }
    Reservation r;
    r.lba = lba;
    r.count = count;
    r.owner = owner;
    r.tag = tag;
    res_.push_back(r);
    // Also kept in fixed_, so that next() steps around it; res_ mixes pinned and cursor-placed
    // entries.
    fixed_.push_back(r);
    sorted_ = false;
    return true;
}

// Alignment is counted from the session start, not from sector 0. Example: start 0, cursor 20,
// count 4, align 2, pinned 22..24. Then s = 20 overlaps and moves to 25, is aligned to 26, and is
// free, so 26 is returned and the cursor becomes 30.
quint32 SectorMap::next(quint32 count, quint32 align)
{
    quint64 s = cursor_;
    // A zero count returns the cursor as it is, neither aligned nor advanced.
    if (count) {
        bool moved = true;
        // A move can land in another pinned range or off alignment, so passes repeat until one
        // changes nothing.
        while (moved) {
            moved = false;
            if (const quint64 off = (s - start_) % align; off != 0)
                s += align - off;
            for (const Reservation &f : fixed_) {
                if (f.count && f.lba < s + count && quint64(f.lba) + f.count > s) {
                    s = quint64(f.lba) + f.count;
                    moved = true;
                }
            }
        }
    }
    // On overflow the cursor stays where it was, and place and reserveNodeData record nothing.
    if (s + count > 0xFFFFFFFFull) {
        overflow_ = true;
        return quint32(s);
    }
    cursor_ = quint32(s + count);
    return quint32(s);
}

quint32 SectorMap::place(Reservation r)
{
    const quint32 lba = next(r.count);
    if (r.count && !overflow_) {
        r.lba = lba;
        res_.push_back(std::move(r));
        // sorted_ stays true only while each lba placed is above the entry before it.
        sorted_ = sorted_ && (res_.size() < 2 || res_[res_.size() - 2].lba < lba);
    }
    return lba;
}

quint32 SectorMap::reserve(quint32 count, const FileSystemWriter *owner, int tag)
{
    Reservation r;
    r.count = count;
    r.owner = owner;
    r.tag = tag;
    return place(std::move(r));
}

quint32 SectorMap::reserveNodeData(NodeId node, qint64 size, DataAlignment alignment)
{
    const quint32 count = sectorsFor(size);
    // A large file starts on a 4 KB boundary of the image: copied from its source, whose pages
    // are 4 KB, it then fills whole pages of the image file (a copy half a page off takes a
    // quarter longer).
    const bool even = alignment == DataAlignment::LargeFilesEven && size >= LargeFileBytes;
    const quint32 lba = next(count, even ? 2 : 1);
    if (count && !overflow_)
        runs_.push_back(DataRun{lba, count, node});
    return lba;
}

quint32 SectorMap::reserveFileData(const QByteArray &localPath, qint64 size, const SourceIdentity &identity)
{
    Reservation r;
    r.count = sectorsFor(size);
    r.file = localPath;
    r.fileSize = size;
    r.fileIdentity = identity;
    return place(std::move(r));
}

void SectorMap::take(std::vector<Reservation> &res, std::vector<DataRun> &runs)
{
    // Sorts res_ first, so the receiver gets it in lba order.
    reservations();
    res = std::move(res_);
    runs = std::move(runs_);
    res_.clear();
    runs_.clear();
    fixed_.clear();
}

const std::vector<Reservation> &SectorMap::reservations() const
{
    if (!sorted_) {
        std::stable_sort(res_.begin(), res_.end(), [](const Reservation &a, const Reservation &b) { return a.lba < b.lba; });
        sorted_ = true;
    }
    return res_;
}

}   // namespace tessamond::image
