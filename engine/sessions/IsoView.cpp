#include "engine/sessions/IsoView.h"

#include "engine/sessions/Bytes.h"

#include <QTimeZone>

namespace tessamond::sessions {

namespace {

constexpr int kMaxDescriptors = 128;
constexpr int kMaxContinuationAreas = 16;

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
    if (p[1] == 0 && p[2] == 0)
        return {};
    return makeDate(1900 + p[0], p[1], p[2], p[3], p[4], p[5], 0, qint8(p[6]));
}

// The 17-byte text date of a volume descriptor and of long Rock Ridge time stamps.
QDateTime longDate(const uchar *p)
{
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
    if (year <= 0)
        return {};
    return makeDate(year, num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2), qMax(0, num(14, 2)) * 10,
                    qint8(p[16]));
}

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

}  // namespace

struct IsoView::Record {
    QByteArray identifier;
    quint8 flags = 0;
    qint64 lba = 0;
    qint64 size = 0;
    QDateTime date;
    bool hasRrName = false;
    QString rrName;
    bool rrNameDone = false;
    bool rrTime = false;
    QDateTime rrModified;
    bool symlink = false;
    QString linkTarget;
    bool linkOpen = false;   // last SL component continues
    bool linkMore = false;   // another SL entry continues the target
    qint64 childLink = -1;
    bool relocated = false;
};

bool scanVolumeDescriptors(SectorSource &src, qint64 sessionStart, VolumeDescriptors &out, QString &error)
{
    out = {};
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    for (int i = 0; i < kMaxDescriptors; ++i) {
        QString readError;
        if (!src.read(sessionStart + 16 + i, 1, sector.data(), readError)) {
            if (i == 0) {
                error = readError;
                return false;
            }
            break;
        }
        const uchar *p = bytes(sector);
        const QByteArray ident = sector.mid(1, 5);
        if (ident == "CD001") {
            if (p[0] == 1 && out.primary.isEmpty()) {
                out.primary = sector;
            } else if (p[0] == 2 && out.joliet.isEmpty() && p[88] == '%' && p[89] == '/'
                       && (p[90] == '@' || p[90] == 'C' || p[90] == 'E')) {
                out.joliet = sector;
            } else if (p[0] == 0 && sector.mid(7, 23) == "EL TORITO SPECIFICATION") {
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
    return true;
}

QString isoVolumeLabel(const QByteArray &d, bool joliet)
{
    if (d.size() < 72)
        return {};
    QString s;
    if (joliet) {
        const uchar *p = bytes(d) + 40;
        for (int i = 0; i + 1 < 32; i += 2)
            s.append(QChar(be16(p + i)));
    } else {
        s = QString::fromLatin1(d.constData() + 40, 32);
    }
    while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QChar(0)))
        s.chop(1);
    return s;
}

IsoView::IsoView(SectorSource &src, const QByteArray &descriptor, Names names) : FileSystemView(src), names_(names)
{
    const uchar *r = bytes(descriptor) + 156;
    root_.name = QStringLiteral("\\");
    root_.directory = true;
    root_.size = le32(r + 10);
    root_.runs = {DataRun{-1, qint64(le32(r + 2)) + r[1], root_.size, false}};
    root_.id = quint64(le32(r + 2)) + r[1];
    root_.modified = shortDate(r + 18);
}

bool IsoView::detectRockRidge(QString &error)
{
    rockRidge_ = false;
    suspSkip_ = 0;
    if (root_.size < 34 || root_.size > kMaxDirectoryBytes)
        return false;
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    qint64 lba = 0, n = 0;
    if (!mapBlocks(-1, root_.runs[0].block, 1, lba, n, error) || !src_.read(lba, 1, sector.data(), error))
        return false;
    const uchar *p = bytes(sector);
    const int len = p[0];
    if (len < 34 || p[32] != 1 || p[33] != 0)
        return false;
    const int su = 34;  // the "." identifier is one byte, so no padding byte follows
    if (len < su + 7 || p[su] != 'S' || p[su + 1] != 'P' || p[su + 4] != 0xBE || p[su + 5] != 0xEF)
        return false;
    suspSkip_ = p[su + 6];
    QVector<QByteArray> entries;
    if (!systemUseEntries(p + su, len - su, entries, error))
        return false;
    for (const QByteArray &e : entries) {
        const QByteArray sig = e.left(2);
        if (sig == "ER" || sig == "RR" || sig == "PX" || sig == "NM" || sig == "TF")
            rockRidge_ = true;
    }
    return rockRidge_;
}

// Collects the entries of a system use area and its continuation areas.
bool IsoView::systemUseEntries(const uchar *p, int len, QVector<QByteArray> &entries, QString &error)
{
    QByteArray area(reinterpret_cast<const char *>(p), len);
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    for (int hop = 0; hop <= kMaxContinuationAreas; ++hop) {
        const uchar *a = bytes(area);
        int pos = 0;
        qint64 ceLba = -1, ceOffset = 0, ceLength = 0;
        while (pos + 4 <= area.size()) {
            const int elen = a[pos + 2];
            if (elen < 4 || pos + elen > area.size())
                break;
            const QByteArray entry = area.mid(pos, elen);
            if (entry.startsWith("ST"))
                break;
            if (entry.startsWith("CE") && elen >= 28) {
                ceLba = le32(a + pos + 4);
                ceOffset = le32(a + pos + 12);
                ceLength = le32(a + pos + 20);
            } else {
                entries.append(entry);
            }
            pos += elen;
        }
        if (ceLba < 0)
            return true;
        if (hop == kMaxContinuationAreas || ceOffset >= kSectorSize || ceLength > kSectorSize - ceOffset) {
            error = QStringLiteral("Damaged Rock Ridge continuation area at sector %1.").arg(ceLba);
            return false;
        }
        if (!src_.read(ceLba, 1, sector.data(), error))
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
        if (e.startsWith("NM") && n >= 5 && !rec.rrNameDone) {
            const quint8 f = p[4];
            if (f & 0x02)
                rec.rrName += QLatin1Char('.');
            else if (f & 0x04)
                rec.rrName += QStringLiteral("..");
            else
                rec.rrName += QString::fromUtf8(e.constData() + 5, n - 5);
            rec.hasRrName = true;
            rec.rrNameDone = !(f & 0x01);
        } else if (e.startsWith("PX") && n >= 12) {
            rec.symlink = (le32(p + 4) & 0170000) == 0120000;
        } else if (e.startsWith("TF") && n >= 5) {
            const quint8 f = p[4];
            const int stamp = (f & 0x80) ? 17 : 7;
            int pos = 5;
            if (f & 0x01)
                pos += stamp;  // creation
            if ((f & 0x02) && pos + stamp <= n) {
                rec.rrModified = stamp == 17 ? longDate(p + pos) : shortDate(p + pos);
                rec.rrTime = true;
            }
        } else if (e.startsWith("SL") && n >= 5) {
            if (!rec.linkMore && !rec.linkTarget.isEmpty())
                continue;  // a second, unrelated target: keep the first
            int pos = 5;
            while (pos + 2 <= n) {
                const quint8 cf = p[pos];
                const int clen = p[pos + 1];
                if (pos + 2 + clen > n)
                    break;
                QString part;
                if (cf & 0x02)
                    part = QStringLiteral(".");
                else if (cf & 0x04)
                    part = QStringLiteral("..");
                else if (cf & 0x08)
                    part = QString();
                else
                    part = QString::fromUtf8(e.constData() + pos + 2, clen);
                if (!rec.linkOpen && !rec.linkTarget.isEmpty() && !rec.linkTarget.endsWith(QLatin1Char('/')))
                    rec.linkTarget += QLatin1Char('/');
                if (cf & 0x08)
                    rec.linkTarget = QStringLiteral("/");
                else
                    rec.linkTarget += part;
                rec.linkOpen = cf & 0x01;
                pos += 2 + clen;
            }
            rec.linkMore = p[4] & 0x01;
        } else if (e.startsWith("CL") && n >= 12) {
            rec.childLink = le32(p + 4);
        } else if (e.startsWith("RE")) {
            rec.relocated = true;
        }
    }
}

bool IsoView::parseRecord(const uchar *p, int len, Record &rec, QString &error)
{
    const int nameLen = p[32];
    if (33 + nameLen > len) {
        error = QStringLiteral("Damaged directory record (name longer than the record).");
        return false;
    }
    rec.identifier = QByteArray(reinterpret_cast<const char *>(p + 33), nameLen);
    rec.flags = p[25];
    rec.lba = qint64(le32(p + 2)) + p[1];
    rec.size = le32(p + 10);
    rec.date = shortDate(p + 18);
    if (rockRidge_ && names_ == Names::RockRidge) {
        const int su = 33 + nameLen + ((nameLen & 1) ? 0 : 1) + suspSkip_;
        if (su < len) {
            QVector<QByteArray> entries;
            if (!systemUseEntries(p + su, len - su, entries, error))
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
    const int len = p[0];
    if (len < 34 || len > room || 33 + p[32] > len)
        return false;
    auto be32 = [](const uchar *b) { return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]; };
    return le32(p + 2) == be32(p + 6) && le32(p + 10) == be32(p + 14);
}

}  // namespace

bool IsoView::list(const Node &dir, QVector<Node> &out, QString &error)
{
    if (!listEntries(dir, out, error))
        return false;
    if (rockRidge_ && names_ == Names::RockRidge && dir.id == root_.id)
        dropRelocationFolder(out);
    return true;
}

bool IsoView::listEntries(const Node &dir, QVector<Node> &out, QString &error)
{
    out.clear();
    QByteArray data;
    if (!readAll(dir, kMaxDirectoryBytes, data, error)) {
        error = QStringLiteral("Cannot read folder \"%1\": %2").arg(dir.name, error);
        return false;
    }
    const uchar *d = bytes(data);
    const int size = int(data.size());
    int pos = 0;
    bool pendingOpen = false;  // the last node expects further extents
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
        const int len = d[pos];
        const int sectorEnd = qMin(size, (pos / kSectorSize + 1) * kSectorSize);
        if (len == 0) {
            pos = sectorEnd;
            continue;
        }
        if (len < 34 || pos + len > sectorEnd) {
            // The length cannot be trusted: go on at the next record that looks whole.
            leaveOut(pos, QStringLiteral("the directory record is damaged."));
            int next = pos + 2;
            while (next < sectorEnd && !plausibleRecord(d + next, sectorEnd - next))
                next += 2;
            pos = next;
            continue;
        }
        Record rec;
        QString recordError;
        const int at = pos;
        pos += len;
        if (!parseRecord(d + at, len, rec, recordError)) {
            leaveOut(at, recordError);
            continue;
        }
        if (rec.identifier.size() == 1 && (rec.identifier[0] == 0 || rec.identifier[0] == 1))
            continue;
        if (rec.relocated)
            continue;  // shown where its child link points

        QString name;
        if (rec.hasRrName) {
            name = rec.rrName;
        } else if (names_ == Names::Joliet) {
            const uchar *n = bytes(rec.identifier);
            for (int i = 0; i + 1 < rec.identifier.size(); i += 2)
                name.append(QChar(be16(n + i)));
            if ((rec.identifier.size() & 1) || !QStringView(name).isValidUtf16()) {
                leaveOut(at, QStringLiteral("its Joliet name is not valid UCS-2."));
                continue;
            }
            name = stripVersion(name);
        } else {
            name = stripVersion(QString::fromLatin1(rec.identifier));
            if (!(rec.flags & 0x02) && name.endsWith(QLatin1Char('.')))
                name.chop(1);
        }
        if (!isUsableName(name)) {
            leaveOut(at, QStringLiteral("its name \"%1\" cannot be used in a path.").arg(name));
            continue;
        }

        const DataRun run{-1, rec.lba, rec.size, false};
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
            pendingOpen = rec.flags & 0x80;
            continue;
        }
        dropIncomplete();

        Node node;
        node.name = name;
        node.directory = rec.flags & 0x02;
        node.hidden = rec.flags & 0x01;
        node.modified = rec.rrTime ? rec.rrModified : rec.date;
        node.symlink = rec.symlink && !node.directory;
        node.linkTarget = rec.linkTarget;
        if (rec.childLink >= 0) {
            // A relocated folder: its own "." record gives the size of its data. A link back to
            // this folder or to the root would make the tree contain itself.
            if (rec.childLink == dir.runs.value(0).block || quint64(rec.childLink) == root_.id) {
                leaveOut(at, QStringLiteral("\"%1\" links back to a folder above it.").arg(name));
                continue;
            }
            QByteArray sector(kSectorSize, Qt::Uninitialized);
            QString readError;
            if (!src_.read(rec.childLink, 1, sector.data(), readError)) {
                leaveOut(at, QStringLiteral("the relocated folder \"%1\" cannot be read: %2").arg(name, readError));
                continue;
            }
            const uchar *s = bytes(sector);
            if (s[0] < 34) {
                leaveOut(at, QStringLiteral("the relocated folder \"%1\" is damaged.").arg(name));
                continue;
            }
            node.directory = true;
            rec.lba = rec.childLink;
            rec.size = le32(s + 10);
        }
        node.size = node.symlink ? 0 : rec.size;
        node.runs = {DataRun{-1, rec.lba, node.symlink ? 0 : rec.size, false}};
        node.id = quint64(rec.lba);
        out.append(node);
        pendingOpen = !node.directory && (rec.flags & 0x80);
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
        if (!n.directory || (n.name != QLatin1String("rr_moved") && n.name != QLatin1String(".rr_moved")))
            continue;
        if (n.id == root_.id) {
            warn(QStringLiteral("Folder \"\\\": the relocation folder \"%1\" is left out: it leads back to the root.").arg(n.name));
            rootEntries.removeAt(i);
            return;
        }
        QVector<Node> inside;
        QString ignored;
        if (listEntries(n, inside, ignored) && inside.isEmpty())
            rootEntries.removeAt(i);
        return;
    }
}

}  // namespace tessamond::sessions
