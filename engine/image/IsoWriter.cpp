/*
 * Produces the ISO 9660 side of a disc image: the primary volume descriptor, an optional Joliet
 * supplementary descriptor, an optional El Torito boot record and catalog, path tables, directory
 * extents, and Rock Ridge system-use entries with their continuation areas. The calls must come in
 * order: reserveFixed reserves the descriptor sectors, then reserveMetadata builds the ISO and
 * Joliet views breadth-first and sizes every directory, then build writes the fixed blocks, then
 * emitSectors serves them. Continuation offsets come from a CePool whose position for each
 * directory is recorded while sizing. Those calls are replayed from the recorded start, so the
 * same bytes and pointers come out each time. Directory extents are not stored; emitSectors
 * regenerates them into a one-entry cache under a mutex.
 */
#include "engine/image/IsoWriter.h"

#include "engine/image/Ecma119.h"

#include <QVarLengthArray>

#include <cstdio>
#include <ctime>
#include <algorithm>
#include <sys/stat.h>

namespace tessamond::image {

using namespace iso9660;

namespace {

// tm_gmtoff is in seconds and ISO 9660 wants 15-minute units in the range -48..52, so UTC+2 (7200
// s) becomes 8.
qint8 offsetUnits(const struct tm &parts) { return qint8(std::clamp(int(parts.tm_gmtoff / 900), -48, 52)); }

// The 7-byte time of directory records and Rock Ridge TF entries.
void putRecordTime(quint8 *p, qint64 ms)
{
    const struct tm t = localParts(ms);
    // tm_year already counts years since 1900, as the record field does; clamping to one byte maps
    // years before 1900 to 0 and after 2155 to 255. tm_mon is 0-based, hence the +1 below.
    p[RecordTime::Year] = quint8(std::clamp(t.tm_year, 0, 255));
    p[RecordTime::Month] = quint8(t.tm_mon + 1);
    p[RecordTime::Day] = quint8(t.tm_mday);
    p[RecordTime::Hour] = quint8(t.tm_hour);
    p[RecordTime::Minute] = quint8(t.tm_min);
    p[RecordTime::Second] = quint8(t.tm_sec);
    p[RecordTime::Offset] = quint8(offsetUnits(t));
}

// The 17-byte time of volume descriptors.
void putVolumeTime(quint8 *p, qint64 ms)
{
    const struct tm t = localParts(ms);
    char s[32];
    // Hundredths come from the millisecond remainder. Adding 1000 before the second modulo keeps
    // times before 1970 positive: ms = -250 gives -250 % 1000 = -250, then 750, so 75. Only
    // DigitCount bytes are copied, so snprintf's terminating NUL never reaches the field.
    snprintf(s, sizeof s, "%04d%02d%02d%02d%02d%02d%02d", std::clamp(t.tm_year + 1900, 0, 9999), t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, int((ms % 1000 + 1000) % 1000 / 10));
    memcpy(p + VolumeTime::Digits, s, VolumeTime::DigitCount);
    p[VolumeTime::Offset] = quint8(offsetUnits(t));
}

// Sixteen '0' digits and a zero offset are the ECMA-119 way of leaving a volume date unspecified.
void putNoTime(quint8 *p)
{
    memset(p + VolumeTime::Digits, '0', VolumeTime::DigitCount);
    p[VolumeTime::Offset] = 0;
}

// Writes each UTF-16 code unit high byte first, as Joliet wants, so the output is always twice the
// character count; surrogate pairs pass through as two units.
QByteArray ucs2(const QString &s)
{
    QByteArray out(s.size() * 2, Qt::Uninitialized);
    char *o = out.data();
    for (QChar c : s) {
        *o++ = char(c.unicode() >> 8);
        *o++ = char(c.unicode() & 0xFF);
    }
    return out;
}

// A SUSP entry: signature, length, version, then its data.
QByteArray entry(const char *sig, const QByteArray &body)
{
    // The length byte counts the 4-byte header plus the body; callers keep bodies short enough for
    // it to fit in one byte.
    QByteArray e;
    e += sig[0];
    e += sig[1];
    e += char(Susp::HeaderLength + body.size());
    e += char(Susp::EntryVersion);
    e += body;
    return e;
}

// Type, standard identifier and version of a volume descriptor (8.1).
void putDescriptorHead(quint8 *b, quint8 type)
{
    b[VolumeDescriptor::Type] = type;
    memcpy(b + VolumeDescriptor::StandardId, VolumeDescriptor::StandardIdentifier, VolumeDescriptor::StandardIdLength);
    b[VolumeDescriptor::Version] = VolumeDescriptor::CurrentVersion;
}

// An 8-byte both-byte-order 32-bit value (little-endian then big-endian), as CE fields use.
QByteArray both32(quint32 v)
{
    QByteArray b(8, '\0');
    put733(reinterpret_cast<quint8 *>(b.data()), v);
    return b;
}

// Rock Ridge SL entries for a link target.
std::vector<QByteArray> symlinkEntries(const QByteArray &target)
{
    // A component with only a flags byte and zero length, used for root, "." and "..".
    auto flagOnly = [](quint8 flags) { return QByteArray(1, char(flags)) + QByteArray(1, '\0'); };
    std::vector<QByteArray> comps;
    if (target.startsWith('/'))
        comps.push_back(flagOnly(Rrip::Component::Root));
    // Empty parts are skipped, so "a//b/" yields the components "a" and "b", and a leading slash
    // is carried only by the Root component above.
    for (const QByteArray &part : target.split('/')) {
        if (part.isEmpty())
            continue;
        if (part == ".") {
            comps.push_back(flagOnly(Rrip::Component::Current));
        } else if (part == "..") {
            comps.push_back(flagOnly(Rrip::Component::Parent));
        } else {
            // Long names are cut into 240-byte pieces; every piece but the last is flagged
            // Continue. A 500-byte part gives 240 and 240 with Continue, then 20 without.
            for (int at = 0; at < part.size(); at += 240) {
                const QByteArray piece = part.mid(at, 240);
                QByteArray c;
                c += char(at + 240 < part.size() ? Rrip::Component::Continue : 0);
                c += char(piece.size());
                c += piece;
                comps.push_back(c);
            }
        }
    }
    std::vector<QByteArray> out;
    QByteArray body;
    for (const QByteArray &c : comps) {
        // Starting a new SL entry before a component would push this one past 255 bytes; all but
        // the final entry carry the SlContinue flag, so readers join them.
        if (Rrip::SlComponents + body.size() + c.size() > 255) {
            out.push_back(entry("SL", char(Rrip::SlContinue) + body));
            body.clear();
        }
        body += c;
    }
    // Runs even with no components, so an empty target still gives one SL entry.
    out.push_back(entry("SL", char(0) + body));
    return out;
}

// The ER writer takes sizeof minus one so the terminating NUL is never counted or copied.
const char ErDescriptor[] = "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
const char ErSource[] = "PLEASE CONTACT DISC PUBLISHER FOR SPECIFICATION SOURCE.  SEE PUBLISHER IDENTIFIER IN PRIMARY "
                        "VOLUME DESCRIPTOR FOR CONTACT INFORMATION.";

}   // namespace

// Keeps each continuation area inside one sector: if n does not fit in what remains of the current
// sector, allocation moves to the next boundary. With 2048-byte sectors, used = 2000 and n = 100
// returns 2048 and leaves used at 2148. Callers never ask for more than SectorSize.
quint32 IsoWriter::CePool::alloc(quint32 n)
{
    if ((used % SectorSize) + n > SectorSize)
        used = quint32((used + SectorSize - 1) / SectorSize * SectorSize);
    const quint32 at = used;
    used += n;
    return at;
}

IsoWriter::IsoWriter(const LayoutContext &ctx) : ctx_(ctx), tree_(*ctx.tree)
{
    const PrepareSettings &s = *ctx.settings;
    info_ = s.isoInfo;
    // DVD-Video with forced upper case overrides the lowercase option for ISO names; Joliet names
    // use their own rules.
    const bool forceUpper = ctx.projectType == ptVideoDVD && s.dvdVideoOptions.ForceUppercase;
    isoRules_ = DiscNames::Rules::ForIso(info_.Level, info_.AllowLowercaseNames && !forceUpper, info_.AllowLongISO9660Names);
    joliet_ = s.options.Switches.contains(osJolietFileSystem);
    rockRidge_ = s.options.Switches.contains(osRockRidgeFileSystem);
    bootable_ = s.options.Switches.contains(osBootable);
    suffix_ = info_.AddSuffix;
    allowDeep_ = info_.AllowManyDirectories;
    // Only level 3 lets a file span several extents; checkFile and directoryBytes both depend on
    // this flag.
    multiExtent_ = info_.Level == ilLevel3;
    label_ = ctx.volumeLabel;
    // Marks the second view; entriesOf and directoryBytes choose UCS-2 names and skip Rock Ridge
    // on it.
    jol_.joliet = true;
}

bool IsoWriter::reserveFixed(SectorMap &map, Status &err)
{
    // The boot image is loaded first, so a failure returns before any sector is reserved.
    if (bootable_ && !boot_.load(ctx_.settings->bootInfo, ctx_.settings->options.BootImage, err))
        return false;
    // Descriptor sectors are reserved in the order primary, boot record, supplementary,
    // terminator, which is the order the volume descriptor set lists them.
    pvd_ = map.reserve(1, this, 0);
    if (bootable_)
        bootRecord_ = map.reserve(1, this, 0);
    if (joliet_)
        svd_ = map.reserve(1, this, 0);
    term_ = map.reserve(1, this, 0);
    return true;
}

bool IsoWriter::checkFile(const Node &n, NodeId id, Status &err) const
{
    // A data length field holds 32 bits, so without multi-extent a regular file of 4 GiB or more
    // cannot be described; directories and symlinks are exempt because their recorded size does
    // not come from n.size here.
    if (!n.isDir() && !multiExtent_ && n.size > 0xFFFFFFFFll && !n.isSymlink()) {
        err = {Err::FileTooLargeForIsoLevel,
               QStringLiteral(
                   "ISO file system cannot handle the file \"%1\" (%2 bytes) at this ISO level: files of 4 GB and more "
                   "need ISO level 3 or UDF, and some systems read no file over 2GB from ISO 9660.")
                   .arg(tree_.path(id))
                   .arg(n.size)};
        return false;
    }
    return true;
}

std::vector<IsoWriter::Entry> IsoWriter::entriesOf(const View &v, NodeId dir) const
{
    const DiscNames::Rules rules = v.joliet ? DiscNames::Rules::ForJoliet() : isoRules_;
    const auto kids = tree_.children(dir);
    // Each folder gets a fresh Unique, so uniqueness holds within one folder only.
    DiscNames::Unique unique(kids.size());
    std::vector<Entry> ents;
    ents.reserve(kids.size());
    for (NodeId child : kids) {
        const Node &c = tree_.node(child);
        const QString name = unique.Make(DiscNames::Convert(c.name, c.isDir(), rules), c.isDir(), rules);
        QByteArray id;
        if (v.joliet) {
            id = ucs2(name);
            if (suffix_ && !c.isDir())
                id += QByteArray("\0;\0001", 4);
        } else {
            id = name.toLatin1();
            if (suffix_ && !c.isDir())
                id += name.contains(QLatin1Char('.')) ? ";1" : ".;1";
        }
        // This is the child's index in v.dirs once makeView has numbered it, else 0. While
        // makeView sizes a folder its children are not numbered yet, which changes only extent and
        // length values, not record sizes.
        const quint32 sub = c.isDir() && c.dirIndex < v.ofTreeDir.size() ? v.ofTreeDir[c.dirIndex] : 0;
        ents.push_back(Entry{child, id, sub});
    }
    // QByteArray compares raw bytes, so ISO ids sort by code and Joliet ids sort by big-endian
    // UCS-2 units.
    std::sort(ents.begin(), ents.end(), [](const Entry &a, const Entry &b) { return a.id < b.id; });
    return ents;
}

bool IsoWriter::makeView(View &v, CePool &pool, Status &err)
{
    v.dirs.clear();
    v.ofTreeDir.assign(tree_.dirSlots(), 0);
    // v.dirs doubles as a breadth-first queue. The root has the one-byte id 0 that path tables
    // use, and it is its own parent.
    v.dirs.push_back(Dir{RootNode, 0, QByteArray(1, '\0')});
    std::vector<int> depth{1};
    for (size_t i = 0; i < v.dirs.size(); ++i) {
        if (ctx_.stopped(err))
            return false;
        const NodeId dn = v.dirs[i].node;
        // Files are checked only in the ISO view; the Joliet view, built afterwards, sees the same
        // tree.
        if (!v.joliet)
            for (NodeId child : tree_.children(dn))
                if (!checkFile(tree_.node(child), child, err))
                    return false;
        quint32 subdirs = 0;
        const std::vector<Entry> ents = entriesOf(v, dn);
        for (const Entry &e : ents) {
            const Node &c = tree_.node(e.node);
            if (!c.isDir())
                continue;
            const int d = depth[i] + 1;
            // The root counts as level 1, so a folder seven levels below the root (depth 8) passes
            // and one eight below fails unless deep folders are allowed.
            if (!v.joliet && d > 8 && !allowDeep_) {
                err = {Err::TooDeep,
                       QStringLiteral("The folder \"%1\" lies %2 levels deep; ISO 9660 allows 8. Allow more than 8 folder levels "
                                      "in the ISO options or move the folder higher up.")
                           .arg(tree_.path(e.node))
                           .arg(d)};
                return false;
            }
            v.ofTreeDir[c.dirIndex] = quint32(v.dirs.size());
            v.dirs.push_back(Dir{e.node, quint32(i), e.id});
            depth.push_back(d);
            ++subdirs;
        }
        // Directory size is measured by building its bytes now. Recording where the pool stood,
        // and whether it moved, lets build and emitSectors replay the same continuation offsets
        // later.
        v.dirs[i].subdirs = subdirs;
        v.dirs[i].ceStart = pool.used;
        v.dirs[i].bytes = quint32(directoryBytes(v, quint32(i), pool, &ents).size());
        v.dirs[i].usesCe = pool.used != v.dirs[i].ceStart;
    }
    // Path table records hold a 16-bit parent number, which caps the folder count.
    if (v.dirs.size() > 0xFFFF) {
        err = {Err::TooManyFolders,
               QStringLiteral("The compilation has %1 folders; an ISO 9660 file system holds at most 65535.").arg(v.dirs.size())};
        return false;
    }
    v.pathTableBytes = 0;
    // Each path table record is padded to an even length.
    for (const Dir &d : v.dirs)
        v.pathTableBytes += quint32(PathTableRecord::Id + d.id.size() + (d.id.size() & 1));
    return true;
}

QByteArray IsoWriter::suspFor(const Node &n, NodeId id, const Dir *dirOf, bool dotOfRoot, CePool &pool, quint32 room) const
{
    // All entries in one buffer; starts[k] is where entry k begins.
    QByteArray all;
    all.reserve(128);
    QVarLengthArray<int, 12> starts;
    auto add = [&](const char *sig, const char *body, int len) {
        starts.push_back(int(all.size()));
        const char head[Susp::HeaderLength] = {sig[0], sig[1], char(Susp::HeaderLength + len), char(Susp::EntryVersion)};
        all.append(head, Susp::HeaderLength);
        all.append(body, len);
    };
    // SP goes only on the root's "." record, ahead of every other entry, so readers can find it.
    if (dotOfRoot) {
        const char sp[] = {char(Susp::SpCheck0), char(Susp::SpCheck1), 0};   // nothing to skip
        add("SP", sp, Susp::SpLength - Susp::HeaderLength);
    }
    quint32 mode;
    // Directories without permission bits get 0555 so they stay traversable; links always get
    // 0777.
    if (n.isDir())
        mode = S_IFDIR | (n.mode & 07777 ? n.mode & 07777 : 0555);
    else if (n.isSymlink())
        mode = S_IFLNK | 0777;
    else
        mode = S_IFREG | (n.mode & 07777);
    // Entry data is written at its offset less the entry header.
    constexpr int H = Susp::HeaderLength;
    quint8 px[Rrip::PxDataLength] = {};
    put733(px + Rrip::PxMode - H, mode);
    // A directory's link count is 2 plus its subfolders, taken from the Dir passed in; file
    // records pass no Dir.
    put733(px + Rrip::PxLinks - H, n.isDir() ? 2 + (dirOf ? dirOf->subdirs : 0) : 1);
    add("PX", reinterpret_cast<const char *>(px), Rrip::PxDataLength);
    quint8 tf[1 + 3 * RecordTime::Length];
    tf[Rrip::TfFlags - H] = Rrip::TfCreation | Rrip::TfModify | Rrip::TfAccess;
    putRecordTime(tf + Rrip::TfStamps - H, n.created);
    putRecordTime(tf + Rrip::TfStamps - H + RecordTime::Length, n.modified);
    putRecordTime(tf + Rrip::TfStamps - H + 2 * RecordTime::Length, n.accessed);
    add("TF", reinterpret_cast<const char *>(tf), int(sizeof tf));
    // NM and SL are written only for named entries; "." and ".." get NoNode.
    if (id != NoNode) {
        const QByteArray name = n.name.toUtf8();
        // Names longer than 250 bytes are spread over several NM entries, each but the last
        // flagged NmContinue.
        for (int at = 0; at < name.size(); at += 250) {
            char body[251];
            const int len = int(std::min<qsizetype>(250, name.size() - at));
            body[Rrip::NmFlags - H] = char(at + 250 < name.size() ? Rrip::NmContinue : 0);
            memcpy(body + Rrip::NmName - H, name.constData() + at, size_t(len));
            add("NM", body, Rrip::NmName - H + len);
        }
        if (n.isSymlink())
            for (const QByteArray &sl : symlinkEntries(n.linkTarget))
                add("SL", sl.constData() + H, int(sl.size()) - H);
    }
    if (dotOfRoot) {
        QByteArray er;   // from ErIdLength on
        er += char(sizeof Rrip::ExtensionId - 1);
        er += char(sizeof ErDescriptor - 1);
        er += char(sizeof ErSource - 1);
        er += char(1);
        er += Rrip::ExtensionId;
        er += ErDescriptor;
        er += ErSource;
        add("ER", er.constData(), int(er.size()));
    }
    // The usual case: everything fits in the directory record, and no continuation area is taken.
    if (quint32(all.size()) <= room)
        return all;

    // Lay the entries out: in the record while they fit, the rest in continuation areas.
    const size_t count = size_t(starts.size());
    auto sizeOf = [&](size_t k) {
        return quint32((k + 1 < count ? starts[qsizetype(k + 1)] : int(all.size())) - starts[qsizetype(k)]);
    };
    auto restSize = [&](size_t from) { return from < count ? quint32(all.size() - starts[qsizetype(from)]) : 0u; };
    auto appendEntry = [&](QByteArray &buf, size_t k) { buf.append(all.constData() + starts[qsizetype(k)], sizeOf(k)); };
    QByteArray inRecord;
    qint64 areaAt = -1;   // pool offset of the area being filled; -1 = the record itself
    quint32 cap = room;
    size_t i = 0;
    // Each pass fills either the record (cap = room) or the current continuation area (cap =
    // next). An area that cannot take the rest keeps room for a CE entry pointing to the next one.
    for (;;) {
        QByteArray buf;
        const bool last = restSize(i) <= cap;
        if (last) {
            for (; i < count; ++i)
                appendEntry(buf, i);
        } else {
            while (i < count && quint32(buf.size()) + sizeOf(i) + Susp::CeLength <= cap)
                appendEntry(buf, i++);
            quint32 next = 0;
            // The next area holds the whole rest if it fits in a sector; otherwise it holds as
            // many entries as fit alongside a CE entry, so every area stays within one sector as
            // CePool::alloc needs.
            if (restSize(i) <= SectorSize) {
                next = restSize(i);
            } else {
                for (size_t k = i; k < count && next + sizeOf(k) + Susp::CeLength <= SectorSize; ++k)
                    next += sizeOf(k);
                next += Susp::CeLength;
            }
            const quint32 off = pool.alloc(next);
            const quint32 block = pool.lba + off / SectorSize;
            // Block, offset and length of the next area come from the allocated pool offset, e.g.
            // off = 2100 with 2048-byte sectors gives block pool.lba + 1 and offset 52.
            buf += entry("CE", both32(block) + both32(off % SectorSize) + both32(next));   // CeBlock, CeOffset, CeAreaLength
            if (areaAt < 0)
                inRecord = buf;
            else if (pool.bytes)
                memcpy(pool.bytes + areaAt, buf.constData(), size_t(buf.size()));
            areaAt = off;
            cap = next;
            continue;
        }
        if (areaAt < 0)
            inRecord = buf;
        else if (pool.bytes)
            memcpy(pool.bytes + areaAt, buf.constData(), size_t(buf.size()));
        break;
    }
    return inRecord;
}

// Builds one directory record and appends it. A record never crosses a sector boundary; the rest
// of the sector is zero-filled first.
static void appendRecord(QByteArray &out, quint32 lba, quint64 length, qint64 time, quint8 flags, const QByteArray &id,
                         const QByteArray &susp)
{
    const int base = DirectoryRecord::systemUse(int(id.size()));
    int len = base + int(susp.size());
    // Records have even length.
    len += len & 1;
    const qsizetype inSector = out.size() % SectorSize;
    if (inSector + len > SectorSize)
        out.append(int(SectorSize - inSector), '\0');
    const qsizetype at = out.size();
    out.append(len, '\0');
    auto *p = reinterpret_cast<quint8 *>(out.data() + at);
    p[DirectoryRecord::Length] = quint8(len);
    put733(p + DirectoryRecord::Extent, lba);
    // Only the low 32 bits are stored; multi-extent callers pass at most MaxExtent per record.
    put733(p + DirectoryRecord::DataLength, quint32(length));
    putRecordTime(p + DirectoryRecord::RecordingTime, time);
    p[DirectoryRecord::Flags] = flags;
    put723(p + DirectoryRecord::VolumeSequenceNumber, 1);
    p[DirectoryRecord::FileIdLength] = quint8(id.size());
    memcpy(p + DirectoryRecord::FileId, id.constData(), size_t(id.size()));
    memcpy(p + base, susp.constData(), size_t(susp.size()));
}

// Builds one directory's extent: ".", "..", then the sorted entries. Every call makes its suspFor
// calls in the same order, so replaying from the recorded ceStart puts continuation areas at the
// same offsets.
QByteArray IsoWriter::directoryBytes(const View &v, quint32 index, CePool &pool, const std::vector<Entry> *entries) const
{
    const Dir &d = v.dirs[index];
    const bool rr = rockRidge_ && !v.joliet;
    QByteArray out;
    const QByteArray dot(1, char(DirectoryRecord::SelfId)), dotdot(1, char(DirectoryRecord::ParentId));
    // Space left for system-use data in a maximum-length record with this id.
    auto roomFor = [](const QByteArray &id) {
        return quint32(DirectoryRecord::MaxLength - DirectoryRecord::systemUse(int(id.size())));
    };
    const Node &self = tree_.node(d.node);
    // For the root, d.parent is 0, so ".." describes the root itself.
    const Dir &parent = v.dirs[d.parent];
    const Node &pn = tree_.node(parent.node);
    appendRecord(out, d.lba, d.bytes, self.modified, DirectoryRecord::Directory, dot,
                 rr ? suspFor(self, NoNode, &d, d.node == RootNode, pool, roomFor(dot)) : QByteArray());
    appendRecord(out, parent.lba, parent.bytes, pn.modified, DirectoryRecord::Directory, dotdot,
                 rr ? suspFor(pn, NoNode, &parent, false, pool, roomFor(dotdot)) : QByteArray());
    std::vector<Entry> own;
    if (!entries)
        own = entriesOf(v, d.node);
    for (const Entry &e : entries ? *entries : own) {
        const Node &n = tree_.node(e.node);
        const quint8 hidden = n.isHidden() ? DirectoryRecord::Hidden : 0x00;
        if (n.isDir()) {
            const Dir &sub = v.dirs[e.subdir];
            appendRecord(out, sub.lba, sub.bytes, n.modified, DirectoryRecord::Directory | hidden, e.id,
                         rr ? suspFor(n, e.node, &sub, false, pool, roomFor(e.id)) : QByteArray());
            continue;
        }
        // A link stored as a link shows, where there are no links (plain ISO 9660 without Rock
        // Ridge, Joliet), the data of the file it leads to.
        const NodeId linked = n.isSymlink() ? tree_.linkedData(e.node) : NoNode;
        const Node &data = linked != NoNode ? tree_.node(linked) : n;
        const quint64 size = data.hasData() ? quint64(data.size) : 0;
        quint32 lba = data.hasData() ? data.dataLba : 0;
        quint64 rest = size;
        // Files over one extent (ISO level 3) get several records of the same name.
        while (multiExtent_ && rest > quint64(MaxExtent)) {
            appendRecord(out, lba, MaxExtent, n.modified, DirectoryRecord::MultiExtent | hidden, e.id,
                         rr ? suspFor(n, e.node, nullptr, false, pool, roomFor(e.id)) : QByteArray());
            lba += quint32(MaxExtent / SectorSize);
            rest -= quint64(MaxExtent);
        }
        appendRecord(out, lba, rest, n.modified, hidden, e.id,
                     rr ? suspFor(n, e.node, nullptr, false, pool, roomFor(e.id)) : QByteArray());
    }
    // Padding to whole sectors keeps bytes a multiple of SectorSize, which reserveMetadata divides
    // by.
    const qsizetype pad = (SectorSize - out.size() % SectorSize) % SectorSize;
    out.append(int(pad), '\0');
    return out;
}

// Writes records in v.dirs order, which is the breadth-first order the path table requires. msb
// selects the big-endian M table; otherwise the L table is little-endian.
QByteArray IsoWriter::pathTable(const View &v, bool msb) const
{
    QByteArray out;
    out.reserve(int(v.pathTableBytes));
    for (const Dir &d : v.dirs) {
        QByteArray r(PathTableRecord::Id, '\0');
        auto *p = reinterpret_cast<quint8 *>(r.data());
        p[PathTableRecord::IdLength] = quint8(d.id.size());
        // Directory numbers in a path table start at 1, so index 0 (the root, its own parent)
        // gives 1.
        const quint16 parentNumber = quint16(d.parent + 1);
        if (msb) {
            put732(p + PathTableRecord::Extent, d.lba);
            put722(p + PathTableRecord::ParentNumber, parentNumber);
        } else {
            put731(p + PathTableRecord::Extent, d.lba);
            put721(p + PathTableRecord::ParentNumber, parentNumber);
        }
        r += d.id;
        if (d.id.size() & 1)
            r += '\0';
        out += r;
    }
    return out;
}

QByteArray IsoWriter::primaryDescriptor(const View &v, bool joliet) const
{
    QByteArray s(int(SectorSize), '\0');
    auto *b = reinterpret_cast<quint8 *>(s.data());
    namespace PD = PrimaryDescriptor;
    putDescriptorHead(b, joliet ? VolumeDescriptor::Supplementary : VolumeDescriptor::Primary);
    auto field = [&](int off, int len, const QString &text, DiscNames::FieldChars chars) {
        if (joliet) {
            // Joliet fields are UCS-2: text is cut to len / 2 characters and filled with UCS-2
            // spaces. With an odd length the last byte stays zero.
            QByteArray t = ucs2(text.left(len / 2));
            while (t.size() + 2 <= len)
                t += QByteArray("\0 ", 2);
            memcpy(b + off, t.constData(), size_t(t.size()));
        } else {
            // ISO fields are filtered to the allowed character set, cut to len and padded with
            // spaces.
            QByteArray t = DiscNames::FieldText(text, chars, len);
            t += QByteArray(len - int(t.size()), ' ');
            memcpy(b + off, t.constData(), size_t(len));
        }
    };
    field(PD::SystemId, PD::SystemIdLength, info_.SystemIdentifier, DiscNames::FieldChars::A);
    field(PD::VolumeId, PD::VolumeIdLength, label_, DiscNames::FieldChars::D);
    // volumeEnd_ is set in build, so descriptors are made only after it.
    put733(b + PD::VolumeSpaceSize, volumeEnd_);
    if (joliet) {
        // These three bytes are the escape sequence that marks Joliet UCS-2 level 3.
        b[PD::EscapeSequences] = Joliet::Escape0;
        b[PD::EscapeSequences + 1] = Joliet::Escape1;
        b[PD::EscapeSequences + 2] = Joliet::Level3;
    }
    put723(b + PD::VolumeSetSize, 1);
    put723(b + PD::VolumeSequenceNumber, 1);
    put723(b + PD::LogicalBlockSize, quint16(SectorSize));
    put733(b + PD::PathTableSize, v.pathTableBytes);
    put731(b + PD::TypeLPathTable, v.ptL);
    put732(b + PD::TypeMPathTable, v.ptM);
    const Dir &root = v.dirs[0];
    quint8 *r = b + PD::RootDirectoryRecord;
    r[DirectoryRecord::Length] = PD::RootDirectoryRecordLength;
    put733(r + DirectoryRecord::Extent, root.lba);
    put733(r + DirectoryRecord::DataLength, root.bytes);
    putRecordTime(r + DirectoryRecord::RecordingTime, tree_.node(RootNode).modified);
    r[DirectoryRecord::Flags] = DirectoryRecord::Directory;
    put723(r + DirectoryRecord::VolumeSequenceNumber, 1);
    r[DirectoryRecord::FileIdLength] = 1;   // the identifier is the single byte SelfId
    field(PD::VolumeSetId, PD::IdentifierLength, info_.SetIdentifier, DiscNames::FieldChars::D);
    field(PD::PublisherId, PD::IdentifierLength, info_.PublisherIdentifier, DiscNames::FieldChars::A);
    field(PD::DataPreparerId, PD::IdentifierLength, info_.DataPreparerIdentifier, DiscNames::FieldChars::A);
    field(PD::ApplicationId, PD::IdentifierLength, info_.ApplicationIdentifier, DiscNames::FieldChars::A);
    field(PD::CopyrightFileId, PD::FileIdLength, info_.CopyrightFileIdentifier, DiscNames::FieldChars::FileId);
    field(PD::AbstractFileId, PD::FileIdLength, info_.AbstractFileIdentifier, DiscNames::FieldChars::FileId);
    field(PD::BibliographicFileId, PD::FileIdLength, info_.BiblioIdentifier, DiscNames::FieldChars::FileId);
    putVolumeTime(b + PD::CreationTime, ctx_.recordingTime);
    putVolumeTime(b + PD::ModificationTime, ctx_.recordingTime);
    putNoTime(b + PD::ExpirationTime);
    putNoTime(b + PD::EffectiveTime);
    b[PD::FileStructureVersion] = 1;
    return s;
}

bool IsoWriter::reserveMetadata(SectorMap &map, Status &err)
{
    // One sizing pool serves both views; Joliet records carry no system-use data, so only ISO
    // directories take continuation space.
    CePool sizing;
    if (!makeView(iso_, sizing, err))
        return false;
    if (joliet_ && !makeView(jol_, sizing, err))
        return false;
    // jol_ has no dirs when Joliet is off, so nothing is reserved for it.
    for (View *v : {&iso_, &jol_}) {
        if (v->dirs.empty())
            continue;
        const quint32 pt = sectorsFor(v->pathTableBytes);
        v->ptL = map.reserve(pt, this, 0);
        v->ptM = map.reserve(pt, this, 0);
    }
    if (bootable_)
        catalog_ = map.reserve(1, this, 0);
    for (View *v : {&iso_, &jol_}) {
        for (quint32 i = 0; i < v->dirs.size(); ++i) {
            Dir &d = v->dirs[i];
            // Each directory's first sector is mapped to its view and index so emitSectors can
            // rebuild it on demand.
            d.lba = map.reserve(d.bytes / SectorSize, this, 0);
            dirAt_[d.lba] = {v, i};
        }
    }
    // Continuation space is rounded up to whole sectors.
    ceBytes_ = sectorsFor(sizing.used) * quint32(SectorSize);
    if (ceBytes_)
        ceLba_ = map.reserve(ceBytes_ / SectorSize, this, 0);
    if (bootable_)
        bootImage_ = map.reserveFileData(boot_.localPath(), boot_.imageSize(), boot_.identity());
    return true;
}

bool IsoWriter::build(const SectorMap &map, Status &err)
{
    // Taken from the finished map so both descriptors show the full volume size.
    volumeEnd_ = map.end();
    // The continuation areas are written while the directories are made once more.
    if (ceBytes_) {
        QByteArray ce(int(ceBytes_), '\0');
        CePool pool;
        pool.lba = ceLba_;
        pool.bytes = ce.data();
        for (quint32 i = 0; i < iso_.dirs.size(); ++i) {
            if (ctx_.stopped(err))
                return false;
            if (!iso_.dirs[i].usesCe)
                continue;
            pool.used = iso_.dirs[i].ceStart;
            directoryBytes(iso_, i, pool);
        }
        blocks_[ceLba_] = ce;
    }
    for (View *v : {&iso_, &jol_}) {
        if (v->dirs.empty())
            continue;
        blocks_[v->ptL] = pathTable(*v, false);
        blocks_[v->ptM] = pathTable(*v, true);
    }
    blocks_[pvd_] = primaryDescriptor(iso_, false);
    if (joliet_)
        blocks_[svd_] = primaryDescriptor(jol_, true);
    if (bootable_) {
        QByteArray br(int(SectorSize), '\0');
        putDescriptorHead(reinterpret_cast<quint8 *>(br.data()), VolumeDescriptor::BootRecord);
        // The boot record points at the catalog sector, and the catalog points at the boot image
        // reserved in reserveMetadata.
        ElTorito::bootRecord(reinterpret_cast<quint8 *>(br.data()), catalog_);
        blocks_[bootRecord_] = br;
        blocks_[catalog_] = boot_.catalog(bootImage_);
    }
    QByteArray term(int(SectorSize), '\0');
    putDescriptorHead(reinterpret_cast<quint8 *>(term.data()), VolumeDescriptor::Terminator);
    blocks_[term_] = term;
    return true;
}

bool IsoWriter::emitSectors(const Reservation &r, quint32 lba, quint32 count, char *out, Status &st) const
{
    const qint64 want = qint64(count) * SectorSize;
    const QByteArray *bytes = nullptr;
    std::unique_lock<std::mutex> lock(cacheLock_, std::defer_lock);
    // blocks_ is not changed after build, so it is read without the lock.
    if (const auto it = blocks_.find(r.lba); it != blocks_.end()) {
        bytes = &it->second;
    } else if (const auto dir = dirAt_.find(r.lba); dir != dirAt_.end()) {
        // The lock stays held through the copy below, because another call could replace cached_
        // meanwhile.
        lock.lock();
        if (cachedLba_ != r.lba) {
            const View &v = *dir->second.first;
            // pool.bytes stays null, so areas are not rewritten; only the CE pointers in the
            // records need the same offsets.
            CePool pool;   // the same continuation offsets as when built; nothing written
            pool.lba = ceLba_;
            pool.used = v.dirs[dir->second.second].ceStart;
            cached_ = directoryBytes(v, dir->second.second, pool);
            cachedLba_ = r.lba;
        }
        bytes = &cached_;
    } else {
        return st.set(Err::LayoutConflict, QStringLiteral("ISO 9660: no data for sector %1.").arg(lba));
    }
    const qint64 from = qint64(lba - r.lba) * SectorSize;
    // Bytes past the end of the block are zero-filled. A 300-byte path table in a one-sector
    // reservation copies 300 bytes and zeroes the rest of the sector.
    const qint64 have = std::clamp<qint64>(bytes->size() - from, 0, want);
    if (have > 0)
        memcpy(out, bytes->constData() + from, size_t(have));
    if (have < want)
        memset(out + have, 0, size_t(want - have));
    return st.set(0);
}

}   // namespace tessamond::image
