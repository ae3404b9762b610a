/*
 * Presents an ISO 9660 tree, with plain, Joliet or Rock Ridge names, as a FileSystemView.
 * scanVolumeDescriptors and isoVolumeLabel work on raw descriptor sectors, and an IsoView is built
 * from one descriptor's root record. detectRockRidge sets rockRidge_ and suspSkip_; parseRecord
 * applies Rock Ridge entries only when rockRidge_ is set and the view asks for Rock Ridge names.
 * list reads a whole folder through readAll and splits it with listEntries (parseRecord, then
 * systemUseEntries, then applyRockRidge). Along the way it joins multi-extent files and follows
 * child links, and for the root it can hide the relocation folder. Damaged entries go to warn and
 * are skipped instead of failing the folder.
 */
#include "engine/sessions/IsoView.h"

#include "engine/image/Ecma119.h"
#include "engine/image/ElToritoFormat.h"
#include "engine/sessions/Bytes.h"

#include <QTimeZone>

namespace tessamond::sessions {

using namespace iso9660;

namespace {

// Caps the scan at 128 sectors from the descriptor start, so an area without a closing sector
// still ends.
constexpr int kMaxDescriptors = 128;
// With hops 0 to 16, at most 16 continuation areas are read; a CE entry found in the last one is
// reported as damage.
constexpr int kMaxContinuationAreas = 16;

// An impossible date or time gives an invalid QDateTime; an offset outside -48..52 quarter hours
// counts as UTC, and 8 quarters become 7200 seconds, UTC+2.
QDateTime makeDate(int year, int month, int day, int hour, int minute, int second, int msec, int offsetQuarters)
{
    const QDate d(year, month, day);
    const QTime t(hour, minute, second, msec);
    if (!d.isValid() || !t.isValid())
        return {};
    if (offsetQuarters < -48 || offsetQuarters > 52)
        offsetQuarters = 0;
    return QDateTime(d, t, QTimeZone(offsetQuarters * 15 * 60));
}

// The 7-byte date of a directory record.
QDateTime shortDate(const uchar *p)
{
    using namespace RecordTime;
    // Month and day both zero mark an unrecorded date.
    if (p[Month] == 0 && p[Day] == 0)
        return {};
    // The year byte counts from 1900, so 124 gives 2024; the offset byte is read as signed.
    return makeDate(1900 + p[Year], p[Month], p[Day], p[Hour], p[Minute], p[Second], 0, qint8(p[Offset]));
}

// The 17-byte text date of a volume descriptor and of long Rock Ridge time stamps.
QDateTime longDate(const uchar *p)
{
    // Any non-digit makes num return -1, which makes makeDate's date or time invalid.
    auto num = [p](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return -1;
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    const int year = num(0, 4);
    // A year of "0000" or one with non-digits gives no date.
    if (year <= 0)
        return {};
    // The last two digits are hundredths, so "50" gives 500 ms; non-digits there count as 0
    // instead of spoiling the date.
    return makeDate(year, num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2), qMax(0, num(14, 2)) * 10,
                    qint8(p[VolumeTime::Offset]));
}

// Removes ";digits" only when at least one digit follows the last semicolon: "A.TXT;1" becomes
// "A.TXT", while "A;" and "A;X" stay as they are.
QString stripVersion(QString name)
{
    const int semi = name.lastIndexOf(QLatin1Char(';'));
    if (semi >= 0) {
        bool digits = semi + 1 < name.size();
        for (int i = semi + 1; i < name.size(); ++i)
            digits = digits && name.at(i).isDigit();
        if (digits)
            name.truncate(semi);
    }
    return name;
}

}   // namespace

// One directory record's fields plus what its Rock Ridge entries add; the name and link fields
// carry state from one entry to the next while applyRockRidge runs.
struct IsoView::Record {
    QByteArray identifier;
    quint8 flags = 0;
    qint64 lba = 0;
    qint64 size = 0;
    QDateTime date;
    quint32 mode = 0;   // Rock Ridge permission bits
    bool hasRrName = false;
    QString rrName;
    bool rrNameDone = false;
    bool rrTime = false;
    QDateTime rrModified;
    bool symlink = false;
    QString linkTarget;
    bool linkOpen = false;   // last SL component continues
    bool linkMore = false;   // another SL entry continues the target
    // -1 means the record has no child link.
    qint64 childLink = -1;
    bool relocated = false;
};

// Each sector is read with its own Status: a failure at the first sector is returned, and a later
// one only stops the scan, with its text kept in stoppedAt. Only the first primary and the first
// Joliet supplementary descriptor are kept, and a boot record counts only with the El Torito
// system id. The set terminator does not end the scan, so a UDF sequence after it is seen. TEA01
// or any unknown identifier ends the scan. The result is success even when no primary was found.
bool scanVolumeDescriptors(SectorSource &src, qint64 sessionStart, VolumeDescriptors &out, Status &st)
{
    out = {};
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    for (int i = 0; i < kMaxDescriptors; ++i) {
        Status read;
        if (!src.read(sessionStart + DescriptorsStart + i, 1, sector.data(), read)) {
            if (i == 0)
                return st.set(read.code, read.text);
            out.stoppedAt = read.text;
            break;
        }
        const uchar *p = bytes(sector);
        const QByteArray ident = sector.mid(VolumeDescriptor::StandardId, VolumeDescriptor::StandardIdLength);
        const quint8 type = p[VolumeDescriptor::Type];
        if (ident == VolumeDescriptor::StandardIdentifier) {
            if (type == VolumeDescriptor::Primary && out.primary.isEmpty()) {
                out.primary = sector;
            } else if (type == VolumeDescriptor::Supplementary && out.joliet.isEmpty()
                       && Joliet::isJolietEscape(p + PrimaryDescriptor::EscapeSequences)) {
                out.joliet = sector;
            } else if (type == VolumeDescriptor::BootRecord
                       && sector.mid(eltorito::BootRecord::BootSystemId, eltorito::BootRecord::BootSystemIdLength)
                              == eltorito::BootRecord::BootSystemIdentifier) {
                out.bootRecord = true;
            }
            // The set terminator (255) may be followed by a UDF recognition sequence.
        } else if (ident == "NSR02" || ident == "NSR03") {
            out.udfRecognition = true;
        } else if (ident == "TEA01") {
            break;
        } else if (ident != "BEA01" && ident != "BOOT2" && ident != "CDW02") {
            break;
        }
    }
    return st.set(0);
}

QString isoVolumeLabel(const QByteArray &d, bool joliet)
{
    using namespace PrimaryDescriptor;
    if (d.size() < VolumeId + VolumeIdLength)
        return {};
    QString s;
    if (joliet) {
        const uchar *p = bytes(d) + VolumeId;
        // Joliet labels are big-endian UCS-2 pairs; `i + 1 < VolumeIdLength` leaves out an odd
        // last byte.
        for (int i = 0; i + 1 < VolumeIdLength; i += 2)
            s.append(QChar(be16(p + i)));
    } else {
        s = QString::fromLatin1(d.constData() + VolumeId, VolumeIdLength);
    }
    // Trailing spaces and NULs are padding, so both are trimmed.
    while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QChar(0)))
        s.chop(1);
    return s;
}

IsoView::IsoView(SectorSource &src, const QByteArray &descriptor, Names names) : FileSystemView(src), names_(names)
{
    const uchar *r = bytes(descriptor) + PrimaryDescriptor::RootDirectoryRecord;
    // The extended attribute length is added to the extent, so the run and the id start after it.
    const qint64 extent = qint64(get733(r + DirectoryRecord::Extent)) + r[DirectoryRecord::ExtendedAttributeLength];
    root_.name = QStringLiteral("\\");
    root_.directory = true;
    root_.size = get733(r + DirectoryRecord::DataLength);
    root_.runs = {DataRun{-1, extent, root_.size, false}};
    // The root's id is its data address, the value listEntries and dropRelocationFolder compare
    // against to find links back to the root.
    root_.id = quint64(extent);
    root_.modified = shortDate(r + DirectoryRecord::RecordingTime);
}

// Returns false both when Rock Ridge is absent and when a read fails; only failed reads set st.
bool IsoView::detectRockRidge(Status &st)
{
    rockRidge_ = false;
    suspSkip_ = 0;
    // The root must hold at least one record and stay within the folder cap.
    if (root_.size < DirectoryRecord::MinLength || root_.size > kMaxDirectoryBytes)
        return false;
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    qint64 lba = 0, n = 0;
    if (!mapBlocks(-1, root_.runs[0].block, 1, lba, n, st) || !src_.read(lba, 1, sector.data(), st))
        return false;
    const uchar *p = bytes(sector);
    const int len = p[DirectoryRecord::Length];
    // The first record must be "." (a one-byte name equal to SelfId); only its system use area
    // carries the SP entry.
    if (len < DirectoryRecord::MinLength || p[DirectoryRecord::FileIdLength] != 1
        || p[DirectoryRecord::FileId] != DirectoryRecord::SelfId)
        return false;
    const int su = DirectoryRecord::systemUse(1);
    const uchar *sp = p + su;
    if (len < su + Susp::SpLength || sp[Susp::Signature] != 'S' || sp[Susp::Signature + 1] != 'P'
        || sp[Susp::SpCheck] != Susp::SpCheck0 || sp[Susp::SpCheck + 1] != Susp::SpCheck1)
        return false;
    // The SP skip count is added to every later record's system use offset in parseRecord.
    suspSkip_ = sp[Susp::SpSkip];
    QVector<QByteArray> entries;
    if (!systemUseEntries(p + su, len - su, entries, st))
        return false;
    for (const QByteArray &e : entries) {
        const QByteArray sig = e.left(2);
        // Any one of these signatures among the root's entries, including those from continuation
        // areas, turns Rock Ridge on.
        if (sig == "ER" || sig == "RR" || sig == "PX" || sig == "NM" || sig == "TF")
            rockRidge_ = true;
    }
    return rockRidge_;
}

// Collects the entries of a system use area and its continuation areas.
bool IsoView::systemUseEntries(const uchar *p, int len, QVector<QByteArray> &entries, Status &st)
{
    QByteArray area(reinterpret_cast<const char *>(p), len);
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    for (int hop = 0; hop <= kMaxContinuationAreas; ++hop) {
        const uchar *a = bytes(area);
        int pos = 0;
        qint64 ceLba = -1, ceOffset = 0, ceLength = 0;
        // Each entry gives its own length; a length below the header or running past the area ends
        // the walk, as does ST.
        while (pos + Susp::HeaderLength <= area.size()) {
            const int elen = a[pos + Susp::Length];
            if (elen < Susp::HeaderLength || pos + elen > area.size())
                break;
            const QByteArray entry = area.mid(pos, elen);
            if (entry.startsWith("ST"))
                break;
            // A CE entry is not kept, but says where the next area lies; if several appear, the
            // last one wins.
            if (entry.startsWith("CE") && elen >= Susp::CeLength) {
                ceLba = get733(a + pos + Susp::CeBlock);
                ceOffset = get733(a + pos + Susp::CeOffset);
                ceLength = get733(a + pos + Susp::CeAreaLength);
            } else {
                entries.append(entry);
            }
            pos += elen;
        }
        // get733 gives an unsigned value, so ceLba stays negative only when no CE entry was seen.
        if (ceLba < 0)
            return true;
        // A continuation has to fit inside one sector: offset 1900 with length 200 is refused
        // because 200 > 148.
        if (hop == kMaxContinuationAreas || ceOffset >= kSectorSize || ceLength > kSectorSize - ceOffset)
            return st.set(Err::ReadFailed, QStringLiteral("Damaged Rock Ridge continuation area at sector %1.").arg(ceLba));
        if (!src_.read(ceLba, 1, sector.data(), st))
            return false;
        area = sector.mid(int(ceOffset), int(ceLength));
    }
    return true;
}

void IsoView::applyRockRidge(const QVector<QByteArray> &entries, Record &rec)
{
    for (const QByteArray &e : entries) {
        const uchar *p = bytes(e);
        const int n = e.size();
        // NM pieces are appended until one arrives without the continue flag; after that, further
        // NM entries are ignored.
        if (e.startsWith("NM") && n > Rrip::NmFlags && !rec.rrNameDone) {
            const quint8 f = p[Rrip::NmFlags];
            if (f & Rrip::NmCurrent)
                rec.rrName += QLatin1Char('.');
            else if (f & Rrip::NmParent)
                rec.rrName += QStringLiteral("..");
            else
                rec.rrName += QString::fromUtf8(e.constData() + Rrip::NmName, n - Rrip::NmName);
            rec.hasRrName = true;
            rec.rrNameDone = !(f & Rrip::NmContinue);
        } else if (e.startsWith("PX") && n >= Rrip::PxMode + 8) {
            const quint32 mode = get733(p + Rrip::PxMode);
            // The file type bits decide symlink, and only the low 12 bits are kept: mode 0120777
            // gives a symlink with mode 0777.
            rec.symlink = (mode & 0170000) == 0120000;   // S_IFMT, S_IFLNK
            rec.mode = mode & 07777;
        } else if (e.startsWith("TF") && n > Rrip::TfFlags) {
            const quint8 f = p[Rrip::TfFlags];
            // The long form uses 17-byte stamps and the short form 7-byte ones; a creation stamp,
            // when flagged, comes before the modify stamp and is stepped over.
            const int stamp = (f & Rrip::TfLongForm) ? VolumeTime::Length : RecordTime::Length;
            int pos = Rrip::TfStamps;
            if (f & Rrip::TfCreation)
                pos += stamp;
            if ((f & Rrip::TfModify) && pos + stamp <= n) {
                rec.rrModified = stamp == VolumeTime::Length ? longDate(p + pos) : shortDate(p + pos);
                rec.rrTime = true;
            }
        } else if (e.startsWith("SL") && n > Rrip::SlFlags) {
            if (!rec.linkMore && !rec.linkTarget.isEmpty())
                continue;   // a second, unrelated target: keep the first
            namespace C = Rrip::Component;
            int pos = Rrip::SlComponents;
            while (pos + C::Content <= n) {
                const quint8 cf = p[pos + C::Flags];
                const int clen = p[pos + C::Length];
                if (pos + C::Content + clen > n)
                    break;
                QString part;
                if (cf & C::Current)
                    part = QStringLiteral(".");
                else if (cf & C::Parent)
                    part = QStringLiteral("..");
                else if (cf & C::Root)
                    part = QString();
                else
                    part = QString::fromUtf8(e.constData() + pos + C::Content, clen);
                // Components are joined with "/" unless the previous one continues; "usr" then
                // "bin" gives "usr/bin".
                if (!rec.linkOpen && !rec.linkTarget.isEmpty() && !rec.linkTarget.endsWith(QLatin1Char('/')))
                    rec.linkTarget += QLatin1Char('/');
                // A root component resets the target to "/", and the next component adds no second
                // slash because the target already ends with one: "/usr".
                if (cf & C::Root)
                    rec.linkTarget = QStringLiteral("/");
                else
                    rec.linkTarget += part;
                rec.linkOpen = cf & C::Continue;
                pos += C::Content + clen;
            }
            // Records whether the next SL entry continues this target; without it, later SL
            // entries are ignored at the top of this branch.
            rec.linkMore = p[Rrip::SlFlags] & Rrip::SlContinue;
        } else if (e.startsWith("CL") && n >= Rrip::ClLength) {
            rec.childLink = get733(p + Rrip::ClLocation);
        } else if (e.startsWith("RE")) {
            rec.relocated = true;
        }
    }
}

bool IsoView::parseRecord(const uchar *p, int len, Record &rec, Status &st)
{
    using namespace DirectoryRecord;
    const int nameLen = p[FileIdLength];
    // A name running past the record's length refuses the record before anything is read from it.
    if (FileId + nameLen > len)
        return st.set(Err::ReadFailed, QStringLiteral("Damaged directory record (name longer than the record)."));
    rec.identifier = QByteArray(reinterpret_cast<const char *>(p + FileId), nameLen);
    rec.flags = p[Flags];
    rec.lba = qint64(get733(p + Extent)) + p[ExtendedAttributeLength];
    rec.size = get733(p + DataLength);
    rec.date = shortDate(p + RecordingTime);
    if (rockRidge_ && names_ == Names::RockRidge) {
        // Rock Ridge entries start after the name and its padding, moved on by the SP skip count;
        // when that offset reaches the record's end there are no entries.
        const int su = systemUse(nameLen) + suspSkip_;
        if (su < len) {
            QVector<QByteArray> entries;
            if (!systemUseEntries(p + su, len - su, entries, st))
                return false;
            applyRockRidge(entries, rec);
        }
    }
    return true;
}

namespace {

// Whether a directory record plausibly starts at `p` (at most `room` bytes left in its sector): a
// length that fits, a name inside it, and the both-endian extent and size fields in agreement.
// Used to find the next record after a damaged one.
bool plausibleRecord(const uchar *p, int room)
{
    using namespace DirectoryRecord;
    const int len = p[Length];
    // consistent733 requires both byte-order copies of a field to agree, which random bytes seldom
    // do.
    if (len < MinLength || len > room || FileId + p[FileIdLength] > len)
        return false;
    return consistent733(p + Extent) && consistent733(p + DataLength);
}

}   // namespace

bool IsoView::list(const Node &dir, QVector<Node> &out, Status &st)
{
    if (!listEntries(dir, out, st))
        return false;
    // The relocation folder is looked for only in the root, and only in Rock Ridge mode.
    if (rockRidge_ && names_ == Names::RockRidge && dir.id == root_.id)
        dropRelocationFolder(out);
    return true;
}

bool IsoView::listEntries(const Node &dir, QVector<Node> &out, Status &st)
{
    out.clear();
    QByteArray data;
    // The folder is read whole, up to kMaxDirectoryBytes, and a failure is reported again as
    // ReadFailed with the folder's name.
    if (!readAll(dir, kMaxDirectoryBytes, data, st))
        return st.set(Err::ReadFailed, QStringLiteral("Cannot read folder \"%1\": %2").arg(dir.name, st.text));
    const uchar *d = bytes(data);
    const int size = int(data.size());
    int pos = 0;
    bool pendingOpen = false;   // the last node expects further extents
    auto leaveOut = [&](int at, const QString &why) {
        warn(QStringLiteral("Folder \"%1\": the entry at byte %2 is left out: %3").arg(dir.name).arg(at).arg(why));
    };
    // A file whose further extents never came: it would read short, so it is left out.
    auto dropIncomplete = [&]() {
        if (pendingOpen && !out.isEmpty()) {
            warn(QStringLiteral("Folder \"%1\": \"%2\" is left out: its extents are incomplete.").arg(dir.name, out.back().name));
            out.removeLast();
        }
        pendingOpen = false;
    };
    while (pos < size) {
        const int len = d[pos + DirectoryRecord::Length];
        const int sectorEnd = qMin(size, (pos / kSectorSize + 1) * kSectorSize);
        // A zero length byte marks padding up to the end of the sector, since records do not cross
        // sectors; pos 2100 jumps to 4096.
        if (len == 0) {
            pos = sectorEnd;
            continue;
        }
        if (len < DirectoryRecord::MinLength || pos + len > sectorEnd) {
            // The length cannot be trusted: go on at the next record that looks whole.
            leaveOut(pos, QStringLiteral("the directory record is damaged."));
            // The search goes forward in 2-byte steps and stays within the current sector; if
            // nothing fits, pos ends at or just past the sector's end.
            int next = pos + 2;
            while (next < sectorEnd && !plausibleRecord(d + next, sectorEnd - next))
                next += 2;
            pos = next;
            continue;
        }
        Record rec;
        Status recordError;
        const int at = pos;
        // pos moves on before parsing, so a record that fails is skipped by its own length.
        pos += len;
        if (!parseRecord(d + at, len, rec, recordError)) {
            leaveOut(at, recordError.text);
            continue;
        }
        if (rec.identifier.size() == 1
            && (rec.identifier[0] == char(DirectoryRecord::SelfId) || rec.identifier[0] == char(DirectoryRecord::ParentId)))
            continue;
        if (rec.relocated)
            continue;   // shown where its child link points

        QString name;
        // A Rock Ridge name wins, then Joliet, then the plain name; "README.;1" becomes "README."
        // and, for a file, "README".
        if (rec.hasRrName) {
            name = rec.rrName;
        } else if (names_ == Names::Joliet) {
            const uchar *n = bytes(rec.identifier);
            for (int i = 0; i + 1 < rec.identifier.size(); i += 2)
                name.append(QChar(be16(n + i)));
            // An odd byte count or an unpaired surrogate makes the Joliet name unusable.
            if ((rec.identifier.size() & 1) || !QStringView(name).isValidUtf16()) {
                leaveOut(at, QStringLiteral("its Joliet name is not valid UCS-2."));
                continue;
            }
            name = stripVersion(name);
        } else {
            name = stripVersion(QString::fromLatin1(rec.identifier));
            if (!(rec.flags & DirectoryRecord::Directory) && name.endsWith(QLatin1Char('.')))
                name.chop(1);
        }
        if (!isUsableName(name)) {
            leaveOut(at, QStringLiteral("its name \"%1\" cannot be used in a path.").arg(name));
            continue;
        }

        const DataRun run{-1, rec.lba, rec.size, false};
        // A record with the same name that follows a multi-extent file adds one more extent; sizes
        // 4294965248 and 1000 give a node of 4294966248 bytes.
        if (pendingOpen && out.back().name == name && !out.back().directory) {
            Node &prev = out.back();
            if (prev.runs.size() >= kMaxRuns) {
                leaveOut(at, QStringLiteral("\"%1\" has too many extents.").arg(name));
                out.removeLast();
                pendingOpen = false;
                continue;
            }
            prev.runs.append(run);
            prev.size += rec.size;
            pendingOpen = rec.flags & DirectoryRecord::MultiExtent;
            continue;
        }
        // Starting a new node first removes a previous file that was flagged multi-extent but got
        // no continuation.
        dropIncomplete();

        Node node;
        node.name = name;
        node.directory = rec.flags & DirectoryRecord::Directory;
        node.hidden = rec.flags & DirectoryRecord::Hidden;
        node.modified = rec.rrTime ? rec.rrModified : rec.date;
        node.symlink = rec.symlink && !node.directory;
        node.linkTarget = rec.linkTarget;
        node.mode = rec.mode;
        if (rec.childLink >= 0) {
            // A relocated folder: its own "." record gives the size of its data. A link back to
            // this folder or to the root would make the tree contain itself.
            if (rec.childLink == dir.runs.value(0).block || quint64(rec.childLink) == root_.id) {
                leaveOut(at, QStringLiteral("\"%1\" links back to a folder above it.").arg(name));
                continue;
            }
            QByteArray sector(kSectorSize, Qt::Uninitialized);
            Status readError;
            if (!src_.read(rec.childLink, 1, sector.data(), readError)) {
                leaveOut(at, QStringLiteral("the relocated folder \"%1\" cannot be read: %2").arg(name, readError.text));
                continue;
            }
            const uchar *s = bytes(sector);
            // The first record of the relocated folder is its "." record, and its data length
            // becomes the node's size.
            if (s[DirectoryRecord::Length] < DirectoryRecord::MinLength) {
                leaveOut(at, QStringLiteral("the relocated folder \"%1\" is damaged.").arg(name));
                continue;
            }
            node.directory = true;
            rec.lba = rec.childLink;
            rec.size = get733(s + DirectoryRecord::DataLength);
        }
        // A symlink gets size 0 and an empty run; its target lives in linkTarget.
        node.size = node.symlink ? 0 : rec.size;
        node.runs = {DataRun{-1, rec.lba, node.symlink ? 0 : rec.size, false}};
        node.id = quint64(rec.lba);
        out.append(node);
        // Only files carry a multi-extent continuation; a directory never waits for further
        // extents.
        pendingOpen = !node.directory && (rec.flags & DirectoryRecord::MultiExtent);
    }
    dropIncomplete();
    for (Node &n : out)
        if (n.directory)
            n.size = n.runs.value(0).bytes;
    return true;
}

// Deep folders moved aside for plain ISO 9660 readers are shown where they belong (child links),
// so the folder that holds them is hidden once nothing else is left in it. Its contents are
// listed without this step, so a relocation folder that leads back to the root cannot recurse.
void IsoView::dropRelocationFolder(QVector<Node> &rootEntries)
{
    for (int i = 0; i < rootEntries.size(); ++i) {
        const Node &n = rootEntries[i];
        // Only the first folder named rr_moved or .rr_moved is examined; the function returns
        // after it.
        if (!n.directory || (n.name != QLatin1String("rr_moved") && n.name != QLatin1String(".rr_moved")))
            continue;
        if (n.id == root_.id) {
            warn(QStringLiteral("Folder \"\\\": the relocation folder \"%1\" is left out: it leads back to the root.")
                     .arg(n.name));
            rootEntries.removeAt(i);
            return;
        }
        QVector<Node> inside;
        Status ignored;
        // listEntries is used instead of list; if listing fails, the folder stays.
        if (listEntries(n, inside, ignored) && inside.isEmpty())
            rootEntries.removeAt(i);
        return;
    }
}

}   // namespace tessamond::sessions
