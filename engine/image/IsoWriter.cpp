#include "engine/image/IsoWriter.h"

#include <QVarLengthArray>

#include <cstdio>
#include <ctime>
#include <algorithm>
#include <sys/stat.h>

namespace tessamond::image {

namespace {

void put731(quint8 *p, quint32 v) { p[0] = quint8(v); p[1] = quint8(v >> 8); p[2] = quint8(v >> 16); p[3] = quint8(v >> 24); }
void put732(quint8 *p, quint32 v) { p[3] = quint8(v); p[2] = quint8(v >> 8); p[1] = quint8(v >> 16); p[0] = quint8(v >> 24); }
void put733(quint8 *p, quint32 v) { put731(p, v); put732(p + 4, v); }
void put721(quint8 *p, quint16 v) { p[0] = quint8(v); p[1] = quint8(v >> 8); }
void put722(quint8 *p, quint16 v) { p[1] = quint8(v); p[0] = quint8(v >> 8); }
void put723(quint8 *p, quint16 v) { put721(p, v); put722(p + 2, v); }

// Local calendar time and its offset from UTC (libc keeps the zone rules loaded; this runs for
// every record).
struct tm localParts(qint64 ms)
{
    time_t t = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    struct tm parts{};
    localtime_r(&t, &parts);
    return parts;
}

qint8 offsetUnits(const struct tm &parts) { return qint8(std::clamp(int(parts.tm_gmtoff / 900), -48, 52)); }

// The 7-byte time of directory records and Rock Ridge TF entries.
void putRecordTime(quint8 *p, qint64 ms)
{
    const struct tm t = localParts(ms);
    p[0] = quint8(std::clamp(t.tm_year, 0, 255));
    p[1] = quint8(t.tm_mon + 1);
    p[2] = quint8(t.tm_mday);
    p[3] = quint8(t.tm_hour);
    p[4] = quint8(t.tm_min);
    p[5] = quint8(t.tm_sec);
    p[6] = quint8(offsetUnits(t));
}

// The 17-byte time of volume descriptors.
void putVolumeTime(quint8 *p, qint64 ms)
{
    const struct tm t = localParts(ms);
    char s[32];
    snprintf(s, sizeof s, "%04d%02d%02d%02d%02d%02d%02d", std::clamp(t.tm_year + 1900, 0, 9999), t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, int((ms % 1000 + 1000) % 1000 / 10));
    memcpy(p, s, 16);
    p[16] = quint8(offsetUnits(t));
}

void putNoTime(quint8 *p)
{
    memset(p, '0', 16);
    p[16] = 0;
}

QByteArray ucs2(const QString &s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar c : s) {
        out += char(c.unicode() >> 8);
        out += char(c.unicode() & 0xFF);
    }
    return out;
}

QByteArray entry(const char *sig, const QByteArray &body)
{
    QByteArray e;
    e += sig[0];
    e += sig[1];
    e += char(4 + body.size());
    e += char(1);
    e += body;
    return e;
}

QByteArray both32(quint32 v)
{
    QByteArray b(8, '\0');
    put733(reinterpret_cast<quint8 *>(b.data()), v);
    return b;
}

// Rock Ridge SL entries for a link target.
std::vector<QByteArray> symlinkEntries(const QByteArray &target)
{
    std::vector<QByteArray> comps;
    if (target.startsWith('/'))
        comps.push_back(QByteArray("\x08\x00", 2));
    for (const QByteArray &part : target.split('/')) {
        if (part.isEmpty())
            continue;
        if (part == ".") {
            comps.push_back(QByteArray("\x02\x00", 2));
        } else if (part == "..") {
            comps.push_back(QByteArray("\x04\x00", 2));
        } else {
            for (int at = 0; at < part.size(); at += 240) {
                const QByteArray piece = part.mid(at, 240);
                QByteArray c;
                c += char(at + 240 < part.size() ? 1 : 0);
                c += char(piece.size());
                c += piece;
                comps.push_back(c);
            }
        }
    }
    std::vector<QByteArray> out;
    QByteArray body;
    for (const QByteArray &c : comps) {
        if (5 + body.size() + c.size() > 255) {
            out.push_back(entry("SL", char(1) + body));
            body.clear();
        }
        body += c;
    }
    out.push_back(entry("SL", char(0) + body));
    return out;
}

const char ErId[] = "RRIP_1991A";
const char ErDescriptor[] = "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
const char ErSource[] = "PLEASE CONTACT DISC PUBLISHER FOR SPECIFICATION SOURCE.  SEE PUBLISHER IDENTIFIER IN PRIMARY "
                        "VOLUME DESCRIPTOR FOR CONTACT INFORMATION.";

} // namespace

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
    const bool forceUpper = ctx.projectType == ptVideoDVD && s.dvdVideoOptions.ForceUppercase;
    isoRules_ = IsoNameRules::iso(info_.Level, info_.AllowLowercaseNames && !forceUpper, info_.AllowLongISO9660Names);
    joliet_ = s.options.Switches.contains(osJolietFileSystem);
    rockRidge_ = s.options.Switches.contains(osRockRidgeFileSystem);
    bootable_ = s.options.Switches.contains(osBootable);
    suffix_ = info_.AddSuffix;
    allowDeep_ = info_.AllowManyDirectories;
    multiExtent_ = info_.Level == ilLevel3;
    label_ = ctx.volumeLabel;
    jol_.joliet = true;
}

bool IsoWriter::reserveFixed(SectorMap &map, Status &err)
{
    if (bootable_ && !boot_.load(ctx_.settings->bootInfo, ctx_.settings->options.BootImage, err))
        return false;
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
    if (!n.isDir() && !multiExtent_ && n.size > 0xFFFFFFFFll && !n.isSymlink()) {
        err = {Err::FileTooLargeForIsoLevel,
               QStringLiteral("ISO file system cannot handle the file \"%1\" (%2 bytes) at this ISO level: files of 4 GB and more "
                              "need ISO level 3 or UDF, and some systems read no file over 2GB from ISO 9660.")
                   .arg(tree_.path(id))
                   .arg(n.size)};
        return false;
    }
    return true;
}

std::vector<IsoWriter::Entry> IsoWriter::entriesOf(const View &v, NodeId dir) const
{
    const IsoNameRules rules = v.joliet ? IsoNameRules::joliet() : isoRules_;
    const auto kids = tree_.children(dir);
    UniqueNames unique(kids.size());
    std::vector<Entry> ents;
    ents.reserve(kids.size());
    for (NodeId child : kids) {
        const Node &c = tree_.node(child);
        const QString name = unique.make(convertName(c.name, c.isDir(), rules), c.isDir(), rules);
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
        const quint32 sub = c.isDir() && c.dirIndex < v.ofTreeDir.size() ? v.ofTreeDir[c.dirIndex] : 0;
        ents.push_back(Entry{child, id, sub});
    }
    std::sort(ents.begin(), ents.end(), [](const Entry &a, const Entry &b) { return a.id < b.id; });
    return ents;
}

bool IsoWriter::makeView(View &v, CePool &pool, Status &err)
{
    v.dirs.clear();
    v.ofTreeDir.assign(tree_.dirSlots(), 0);
    v.dirs.push_back(Dir{RootNode, 0, QByteArray(1, '\0')});
    std::vector<int> depth{1};
    for (size_t i = 0; i < v.dirs.size(); ++i) {
        if (ctx_.stopped(err))
            return false;
        const NodeId dn = v.dirs[i].node;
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
        v.dirs[i].subdirs = subdirs;
        v.dirs[i].ceStart = pool.used;
        v.dirs[i].bytes = quint32(directoryBytes(v, quint32(i), pool, &ents).size());
    }
    if (v.dirs.size() > 0xFFFF) {
        err = {Err::TooManyFolders,
               QStringLiteral("The compilation has %1 folders; an ISO 9660 file system holds at most 65535.").arg(v.dirs.size())};
        return false;
    }
    v.pathTableBytes = 0;
    for (const Dir &d : v.dirs)
        v.pathTableBytes += quint32(8 + d.id.size() + (d.id.size() & 1));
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
        const char head[4] = {sig[0], sig[1], char(4 + len), 1};
        all.append(head, 4);
        all.append(body, len);
    };
    if (dotOfRoot)
        add("SP", "\xBE\xEF\x00", 3);
    quint32 mode;
    if (n.isDir())
        mode = S_IFDIR | (n.mode & 07777 ? n.mode & 07777 : 0555);
    else if (n.isSymlink())
        mode = S_IFLNK | 0777;
    else
        mode = S_IFREG | (n.mode & 07777);
    quint8 px[32] = {};
    put733(px, mode);
    put733(px + 8, n.isDir() ? 2 + (dirOf ? dirOf->subdirs : 0) : 1);
    add("PX", reinterpret_cast<const char *>(px), 32);
    quint8 tf[22];
    tf[0] = 0x07;   // creation, modification, access
    putRecordTime(tf + 1, n.created);
    putRecordTime(tf + 8, n.modified);
    putRecordTime(tf + 15, n.accessed);
    add("TF", reinterpret_cast<const char *>(tf), 22);
    if (id != NoNode) {
        const QByteArray name = n.name.toUtf8();
        for (int at = 0; at < name.size(); at += 250) {
            char body[251];
            const int len = int(std::min<qsizetype>(250, name.size() - at));
            body[0] = char(at + 250 < name.size() ? 1 : 0);
            memcpy(body + 1, name.constData() + at, size_t(len));
            add("NM", body, len + 1);
        }
        if (n.isSymlink())
            for (const QByteArray &sl : symlinkEntries(n.linkTarget))
                add("SL", sl.constData() + 4, int(sl.size()) - 4);
    }
    if (dotOfRoot) {
        QByteArray er;
        er += char(sizeof ErId - 1);
        er += char(sizeof ErDescriptor - 1);
        er += char(sizeof ErSource - 1);
        er += char(1);
        er += ErId;
        er += ErDescriptor;
        er += ErSource;
        add("ER", er.constData(), int(er.size()));
    }
    if (quint32(all.size()) <= room)
        return all;

    // Lay the entries out: in the record while they fit, the rest in continuation areas.
    const size_t count = size_t(starts.size());
    auto sizeOf = [&](size_t k) { return quint32((k + 1 < count ? starts[qsizetype(k + 1)] : int(all.size())) - starts[qsizetype(k)]); };
    auto restSize = [&](size_t from) { return from < count ? quint32(all.size() - starts[qsizetype(from)]) : 0u; };
    auto appendEntry = [&](QByteArray &buf, size_t k) { buf.append(all.constData() + starts[qsizetype(k)], sizeOf(k)); };
    QByteArray inRecord;
    qint64 areaAt = -1;   // pool offset of the area being filled; -1 = the record itself
    quint32 cap = room;
    size_t i = 0;
    for (;;) {
        QByteArray buf;
        const bool last = restSize(i) <= cap;
        if (last) {
            for (; i < count; ++i)
                appendEntry(buf, i);
        } else {
            while (i < count && quint32(buf.size()) + sizeOf(i) + 28 <= cap)
                appendEntry(buf, i++);
            quint32 next = 0;
            if (restSize(i) <= SectorSize) {
                next = restSize(i);
            } else {
                for (size_t k = i; k < count && next + sizeOf(k) + 28 <= SectorSize; ++k)
                    next += sizeOf(k);
                next += 28;
            }
            const quint32 off = pool.alloc(next);
            const quint32 block = pool.lba + off / SectorSize;
            buf += entry("CE", both32(block) + both32(off % SectorSize) + both32(next));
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

static void appendRecord(QByteArray &out, quint32 lba, quint64 length, qint64 time, quint8 flags, const QByteArray &id,
                         const QByteArray &susp)
{
    const int base = 33 + int(id.size()) + ((id.size() & 1) ? 0 : 1);
    int len = base + int(susp.size());
    len += len & 1;
    const qsizetype inSector = out.size() % SectorSize;
    if (inSector + len > SectorSize)
        out.append(int(SectorSize - inSector), '\0');
    const qsizetype at = out.size();
    out.append(len, '\0');
    auto *p = reinterpret_cast<quint8 *>(out.data() + at);
    p[0] = quint8(len);
    put733(p + 2, lba);
    put733(p + 10, quint32(length));
    putRecordTime(p + 18, time);
    p[25] = flags;
    put723(p + 28, 1);
    p[32] = quint8(id.size());
    memcpy(p + 33, id.constData(), size_t(id.size()));
    memcpy(p + base, susp.constData(), size_t(susp.size()));
}

QByteArray IsoWriter::directoryBytes(const View &v, quint32 index, CePool &pool, const std::vector<Entry> *entries) const
{
    const Dir &d = v.dirs[index];
    const bool rr = rockRidge_ && !v.joliet;
    QByteArray out;
    const QByteArray dot(1, '\0'), dotdot(1, '\1');
    auto roomFor = [](const QByteArray &id) { return quint32(255 - (33 + id.size() + ((id.size() & 1) ? 0 : 1))); };
    const Node &self = tree_.node(d.node);
    const Dir &parent = v.dirs[d.parent];
    const Node &pn = tree_.node(parent.node);
    appendRecord(out, d.lba, d.bytes, self.modified, 0x02, dot,
                 rr ? suspFor(self, NoNode, &d, d.node == RootNode, pool, roomFor(dot)) : QByteArray());
    appendRecord(out, parent.lba, parent.bytes, pn.modified, 0x02, dotdot,
                 rr ? suspFor(pn, NoNode, &parent, false, pool, roomFor(dotdot)) : QByteArray());
    std::vector<Entry> own;
    if (!entries)
        own = entriesOf(v, d.node);
    for (const Entry &e : entries ? *entries : own) {
        const Node &n = tree_.node(e.node);
        const quint8 hidden = n.isHidden() ? 0x01 : 0x00;
        if (n.isDir()) {
            const Dir &sub = v.dirs[e.subdir];
            appendRecord(out, sub.lba, sub.bytes, n.modified, 0x02 | hidden, e.id,
                         rr ? suspFor(n, e.node, &sub, false, pool, roomFor(e.id)) : QByteArray());
            continue;
        }
        const quint64 size = n.isSymlink() ? 0 : quint64(n.size);
        quint32 lba = n.hasData() ? n.dataLba : 0;
        quint64 rest = size;
        // Files over one extent (ISO level 3) get several records of the same name.
        while (multiExtent_ && rest > quint64(MaxExtent)) {
            appendRecord(out, lba, MaxExtent, n.modified, 0x80 | hidden, e.id,
                         rr ? suspFor(n, e.node, nullptr, false, pool, roomFor(e.id)) : QByteArray());
            lba += quint32(MaxExtent / SectorSize);
            rest -= quint64(MaxExtent);
        }
        appendRecord(out, lba, rest, n.modified, hidden, e.id,
                     rr ? suspFor(n, e.node, nullptr, false, pool, roomFor(e.id)) : QByteArray());
    }
    const qsizetype pad = (SectorSize - out.size() % SectorSize) % SectorSize;
    out.append(int(pad), '\0');
    return out;
}

QByteArray IsoWriter::pathTable(const View &v, bool msb) const
{
    QByteArray out;
    out.reserve(int(v.pathTableBytes));
    for (const Dir &d : v.dirs) {
        QByteArray r(8, '\0');
        auto *p = reinterpret_cast<quint8 *>(r.data());
        p[0] = quint8(d.id.size());
        const quint16 parentNumber = quint16(d.parent + 1);
        if (msb) {
            put732(p + 2, d.lba);
            put722(p + 6, parentNumber);
        } else {
            put731(p + 2, d.lba);
            put721(p + 6, parentNumber);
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
    b[0] = joliet ? 2 : 1;
    memcpy(b + 1, "CD001", 5);
    b[6] = 1;
    auto field = [&](int off, int len, const QString &text, FieldChars chars) {
        if (joliet) {
            QByteArray t = ucs2(text.left(len / 2));
            while (t.size() + 2 <= len)
                t += QByteArray("\0 ", 2);
            memcpy(b + off, t.constData(), size_t(t.size()));
        } else {
            QByteArray t = isoFieldText(text, chars, len);
            t += QByteArray(len - int(t.size()), ' ');
            memcpy(b + off, t.constData(), size_t(len));
        }
    };
    field(8, 32, info_.SystemIdentifier, FieldChars::A);
    field(40, 32, label_, FieldChars::D);
    put733(b + 80, volumeEnd_);
    if (joliet) {
        b[88] = 0x25;
        b[89] = 0x2F;
        b[90] = 0x45;
    }
    put723(b + 120, 1);
    put723(b + 124, 1);
    put723(b + 128, quint16(SectorSize));
    put733(b + 132, v.pathTableBytes);
    put731(b + 140, v.ptL);
    put732(b + 148, v.ptM);
    const Dir &root = v.dirs[0];
    b[156] = 34;
    put733(b + 156 + 2, root.lba);
    put733(b + 156 + 10, root.bytes);
    putRecordTime(b + 156 + 18, tree_.node(RootNode).modified);
    b[156 + 25] = 0x02;
    put723(b + 156 + 28, 1);
    b[156 + 32] = 1;
    field(190, 128, info_.SetIdentifier, FieldChars::D);
    field(318, 128, info_.PublisherIdentifier, FieldChars::A);
    field(446, 128, info_.DataPreparerIdentifier, FieldChars::A);
    field(574, 128, info_.ApplicationIdentifier, FieldChars::A);
    field(702, 37, info_.CopyrightFileIdentifier, FieldChars::FileId);
    field(739, 37, info_.AbstractFileIdentifier, FieldChars::FileId);
    field(776, 37, info_.BiblioIdentifier, FieldChars::FileId);
    putVolumeTime(b + 813, ctx_.recordingTime);
    putVolumeTime(b + 830, ctx_.recordingTime);
    putNoTime(b + 847);
    putNoTime(b + 864);
    b[881] = 1;
    return s;
}

bool IsoWriter::reserveMetadata(SectorMap &map, Status &err)
{
    CePool sizing;
    if (!makeView(iso_, sizing, err))
        return false;
    if (joliet_ && !makeView(jol_, sizing, err))
        return false;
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
            d.lba = map.reserve(d.bytes / SectorSize, this, 0);
            dirAt_[d.lba] = {v, i};
        }
    }
    ceBytes_ = sectorsFor(sizing.used) * quint32(SectorSize);
    if (ceBytes_)
        ceLba_ = map.reserve(ceBytes_ / SectorSize, this, 0);
    if (bootable_)
        bootImage_ = map.reserveFileData(boot_.localPath(), boot_.imageSize());
    return true;
}

bool IsoWriter::build(const SectorMap &map, Status &err)
{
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
        br[0] = 0;
        memcpy(br.data() + 1, "CD001", 5);
        br[6] = 1;
        memcpy(br.data() + 7, "EL TORITO SPECIFICATION", 23);
        put731(reinterpret_cast<quint8 *>(br.data()) + 0x47, catalog_);
        blocks_[bootRecord_] = br;
        blocks_[catalog_] = boot_.catalog(bootImage_);
    }
    QByteArray term(int(SectorSize), '\0');
    term[0] = char(0xFF);
    memcpy(term.data() + 1, "CD001", 5);
    term[6] = 1;
    blocks_[term_] = term;
    return true;
}

bool IsoWriter::emitSectors(const Reservation &r, quint32 lba, quint32 count, char *out, QString &error) const
{
    const qint64 want = qint64(count) * SectorSize;
    const QByteArray *bytes = nullptr;
    std::unique_lock<std::mutex> lock(cacheLock_, std::defer_lock);
    if (const auto it = blocks_.find(r.lba); it != blocks_.end()) {
        bytes = &it->second;
    } else if (const auto dir = dirAt_.find(r.lba); dir != dirAt_.end()) {
        lock.lock();
        if (cachedLba_ != r.lba) {
            const View &v = *dir->second.first;
            CePool pool;   // the same continuation offsets as when built; nothing written
            pool.lba = ceLba_;
            pool.used = v.dirs[dir->second.second].ceStart;
            cached_ = directoryBytes(v, dir->second.second, pool);
            cachedLba_ = r.lba;
        }
        bytes = &cached_;
    } else {
        error = QStringLiteral("ISO 9660: no data for sector %1.").arg(lba);
        return false;
    }
    const qint64 from = qint64(lba - r.lba) * SectorSize;
    const qint64 have = std::clamp<qint64>(bytes->size() - from, 0, want);
    if (have > 0)
        memcpy(out, bytes->constData() + from, size_t(have));
    if (have < want)
        memset(out + have, 0, size_t(want - have));
    return true;
}

} // namespace tessamond::image
