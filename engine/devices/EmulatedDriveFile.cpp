/*
 * Reads and writes the JSON that describes emulated drives and the saved state of each drive's
 * medium. Reader walks a JSON object, checking each member's type and range and keeping only the
 * first fault as a message; readMediumJson and readDescription build a Medium or Description with
 * it, while mediumToJson and writeDescription go the other way, storing track files relative to a
 * base folder and leaving out most members that hold their reader's fallback. Once saved, a
 * drive's medium lives in its own medium.json beside the description, and readMedium prefers that
 * file over the description's medium. Every save goes through SafeSave, and every load opens only
 * a regular file.
 */
#include "engine/devices/EmulatedDriveFile.h"

#include "core/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessamond::devices::emu {

namespace {

// What a path that exists but is no regular file is ("a FIFO"); empty for a regular file or a
// path that does not exist.
QString kindOf(const struct stat &s)
{
    if (S_ISREG(s.st_mode))
        return {};
    if (S_ISFIFO(s.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISDIR(s.st_mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(s.st_mode))
        return QStringLiteral("a socket");
    // Character and block devices are both reported as "a device"; anything left, such as a
    // symbolic link, is "a special file".
    if (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode))
        return QStringLiteral("a device");
    return QStringLiteral("a special file");
}

// ::stat follows symbolic links, so a link to a regular file passes. A path that cannot be
// stat'ed, such as a missing one, also gives an empty result, so a missing track file is not
// refused here.
QString nonRegularKind(const QString &path)
{
    struct stat s {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &s) != 0)
        return {};
    return kindOf(s);
}

// tfMode1 and any unknown format are written as "data", and formatFromName reads "data", an
// unknown name or an empty one back as tfMode1. A track with no "format" member therefore reads as
// tfMode1.
const char *formatName(int f)
{
    switch (f) {
    case tfAudio: return "audio";
    case tfMode2: return "mode2";
    case tfDVD: return "dvd";
    default: return "data";
    }
}

int formatFromName(const QString &s)
{
    if (s == QLatin1String("audio"))
        return tfAudio;
    if (s == QLatin1String("mode2"))
        return tfMode2;
    if (s == QLatin1String("dvd"))
        return tfDVD;
    return tfMode1;
}

// Only non-empty tags become members, so all-empty tags give an empty object, which mediumToJson
// uses to leave "cdText" out. UPC_EAN is stored under "code", the name Reader::texts reads it back
// from.
QJsonObject textsToJson(const TCDTextTags &t)
{
    QJsonObject o;
    auto put = [&o](const char *k, const QString &v) {
        if (!v.isEmpty())
            o.insert(QLatin1String(k), v);
    };
    put("title", t.Title);
    put("performer", t.Performer);
    put("songwriter", t.Songwriter);
    put("composer", t.Composer);
    put("arranger", t.Arranger);
    put("message", t.Message);
    put("code", t.UPC_EAN);
    return o;
}

QJsonArray intsToJson(const QVector<int> &v)
{
    QJsonArray a;
    for (int x : v)
        a.append(x);
    return a;
}

// A file outside baseDir stays absolute. Example with base /a/b: /a/b/x.bin gives "x.bin", while
// /a/c.bin would give "../c.bin", which starts with "..", so /a/c.bin is kept as it is.
QString relativeTo(const QString &baseDir, const QString &file)
{
    if (file.isEmpty() || baseDir.isEmpty())
        return file;
    const QString rel = QDir(baseDir).relativeFilePath(file);
    return rel.startsWith(QLatin1String("..")) ? file : rel;
}

// Resolves what relativeTo made relative against baseDir; absolute names pass unchanged, and an
// empty name stays empty, so a track without a file keeps none.
QString absoluteIn(const QString &baseDir, const QString &file)
{
    if (file.isEmpty() || QFileInfo(file).isAbsolute() || baseDir.isEmpty())
        return file;
    return QDir(baseDir).absoluteFilePath(file);
}

// mkpath creates the folder first, which a drive's medium folder needs on its first save.
// st.set(0) is the success result; any write failure is reported with SafeSave's reason.
bool saveJson(const QString &path, const QJsonObject &o, Status &st)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // In full or not at all: a medium state cut short would make the drive unusable.
    QString reason;
    if (SafeSave::WriteFile(path, QJsonDocument(o).toJson(), &reason))
        return st.set(0);
    return st.set(Err::DriveFileUnusable, QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

// The file is opened through openRegularFile, so a FIFO or folder is refused instead of blocking
// or being read. A document that parses but is not an object, such as a top-level list, is refused
// as well.
bool loadJson(const QString &path, QJsonObject &o, Status &st)
{
    QFile f(path);
    if (Status opened; !openRegularFile(f, opened))
        return st.set(Err::DriveFileUnusable, QStringLiteral("Cannot read the drive description %1: %2").arg(path, opened.text));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return st.set(Err::DriveFileUnusable, QStringLiteral("The drive description %1 is not valid JSON: %2 (offset %3)")
                                                  .arg(path, pe.errorString())
                                                  .arg(pe.offset));
    o = doc.object();
    return st.set(0);
}

// Names a JSON value's type for messages; an absent member (Undefined) falls to "missing".
const char *typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "true or false";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a text";
    case QJsonValue::Array: return "a list";
    case QJsonValue::Object: return "an object";
    default: return "missing";
    }
}

// Reads the members of a description or medium file, checking their JSON types and ranges; the
// first fault is kept as a message that names the member and where it is.
class Reader {
public:
    // file: the file read, for messages.
    explicit Reader(const QString &file) : file_(file) {}
    // True until the first fail. Readers loop with "&& r.ok()", so parsing stops at the first
    // fault and its message is the one reported.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // An absent member or one of the wrong type gives an empty object, so every read from it takes
    // its fallback; only the wrong type records a fault.
    QJsonObject object(const QJsonObject &o, const char *key, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        return check(v, QJsonValue::Object, key, where, "an object") ? v.toObject() : QJsonObject();
    }
    QJsonArray array(const QJsonObject &o, const char *key, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        return check(v, QJsonValue::Array, key, where, "a list") ? v.toArray() : QJsonArray();
    }
    // An element of a list that must be an object.
    QJsonObject element(const QJsonValue &v, const QString &where)
    {
        if (v.isObject())
            return v.toObject();
        fail(QStringLiteral("%1 must be an object (it is %2)").arg(where, QLatin1String(typeName(v))));
        return {};
    }
    // An absent member gives the fallback silently; a member of another type records a fault and
    // still gives the fallback.
    QString text(const QJsonObject &o, const char *key, const QString &where, const QString &fallback = {})
    {
        const QJsonValue v = o.value(QLatin1String(key));
        return check(v, QJsonValue::String, key, where, "a text") ? v.toString() : fallback;
    }
    bool boolean(const QJsonObject &o, const char *key, const QString &where, bool fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        return check(v, QJsonValue::Bool, key, where, "true or false") ? v.toBool() : fallback;
    }
    double number(const QJsonObject &o, const char *key, const QString &where, double fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        return check(v, QJsonValue::Double, key, where, "a number") ? v.toDouble() : fallback;
    }
    // A whole number from min to max (a range that JSON numbers hold exactly).
    qint64 integer(const QJsonObject &o, const char *key, const QString &where, qint64 fallback, qint64 min, qint64 max)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!check(v, QJsonValue::Double, key, where, "a whole number"))
            return fallback;
        const double d = v.toDouble();
        // Rejects fractions and out-of-range values. Example: a capacity of 5e9 is whole but above
        // 4294967295, so the message reads "is 5000000000; it must be a whole number from 0 to
        // 4294967295". Whole values below 1e21 print without an exponent; others, such as 2.5,
        // print with up to 17 significant digits.
        if (d != std::floor(d) || d < double(min) || d > double(max)) {
            fail(QStringLiteral("%1 \"%2\" is %3; it must be a whole number from %4 to %5")
                     .arg(where, QLatin1String(key),
                          d == std::floor(d) && std::abs(d) < 1e21 ? QString::number(d, 'f', 0) : QString::number(d, 'g', 17))
                     .arg(min)
                     .arg(max));
            return fallback;
        }
        return qint64(d);
    }
    // Each entry must be a number from 0 to 1e6; fractions are cut off by int(). The first bad
    // entry records a fault and ends the list, keeping the entries before it. An absent member
    // gives an empty list.
    QVector<int> speeds(const QJsonObject &o, const char *key, const QString &where)
    {
        QVector<int> out;
        const QJsonArray a = array(o, key, where);
        for (const auto &x : a) {
            if (!x.isDouble() || x.toDouble() < 0 || x.toDouble() > 1e6) {
                fail(QStringLiteral("%1 \"%2\" must list speeds in KB/s (one entry is %3)")
                         .arg(where, QLatin1String(key), QLatin1String(typeName(x))));
                break;
            }
            out << int(x.toDouble());
        }
        return out;
    }
    // An absent "cdText" reads as an empty object, so all tags come out empty with no fault;
    // messages for its members name the place with " CD-Text" appended.
    TCDTextTags texts(const QJsonObject &o, const char *key, const QString &where)
    {
        const QJsonObject t = object(o, key, where);
        const QString w = where + QStringLiteral(" CD-Text");
        TCDTextTags tags;
        tags.Title = text(t, "title", w);
        tags.Performer = text(t, "performer", w);
        tags.Songwriter = text(t, "songwriter", w);
        tags.Composer = text(t, "composer", w);
        tags.Arranger = text(t, "arranger", w);
        tags.Message = text(t, "message", w);
        tags.UPC_EAN = text(t, "code", w);
        return tags;
    }
    // Only the first message is kept; later calls are ignored, so the error always names the
    // earliest fault found.
    void fail(const QString &what)
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("The emulated drive file %1 cannot be used: %2").arg(file_, what);
    }

private:
    // An absent member returns false without a fault, which makes every member optional. A JSON
    // null is present, so it is a fault reported as "null".
    bool check(const QJsonValue &v, QJsonValue::Type type, const char *key, const QString &where, const char *expected)
    {
        if (v.isUndefined())
            return false;
        if (v.type() == type)
            return true;
        fail(QStringLiteral("%1 \"%2\" must be %3 (it is %4)")
                 .arg(where, QLatin1String(key), QLatin1String(expected), QLatin1String(typeName(v))));
        return false;
    }
    QString file_;
    QString error_;
};

// Sectors a medium can have: the largest 32-bit sector address (8 TB of 2048-byte sectors).
constexpr qint64 kMaxSectors = 0xFFFFFFFFll;

// Fallbacks when absent: type mtcNone, status -1, capacity 0, track start -1, sectors 0. The where
// text builds up as "the medium session 2 track 3", so each message points to the member's place.
Medium readMediumJson(Reader &r, const QJsonObject &o, const QString &baseDir, const QString &where)
{
    Medium m;
    m.type = int(r.integer(o, "type", where, mtcNone, 0, mtcHDDVD_RW_DL));
    m.status = int(r.integer(o, "status", where, -1, -1, mtOtherDisk));
    m.capacity = r.integer(o, "capacity", where, 0, 0, kMaxSectors);
    m.cdText = r.texts(o, "cdText", where);
    const QString packs = r.text(o, "cdTextPacks", where);
    // Invalid base64 records a fault rather than keeping a partial decode.
    const auto decoded = QByteArray::fromBase64Encoding(packs.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded)
        m.cdTextPacks = *decoded;
    else
        r.fail(QStringLiteral("%1 \"cdTextPacks\" must be the CD-Text packs in base64").arg(where));
    m.catalog = r.text(o, "catalog", where);
    m.writeMethod = r.text(o, "writeMethod", where);
    const QJsonArray sessions = r.array(o, "sessions", where);
    for (int si = 0; si < sessions.size() && r.ok(); ++si) {
        const QString sw = QStringLiteral("%1 session %2").arg(where).arg(si + 1);
        Session s;
        // A session that is not an object records a fault; the empty object then yields no tracks,
        // and the loops stop on the fault.
        const QJsonArray tracks = r.array(r.element(sessions[si], sw), "tracks", sw);
        for (int ti = 0; ti < tracks.size() && r.ok(); ++ti) {
            const QString tw = QStringLiteral("%1 track %2").arg(sw).arg(ti + 1);
            const QJsonObject to = r.element(tracks[ti], tw);
            Track t;
            t.format = formatFromName(r.text(to, "format", tw));
            t.start = r.integer(to, "start", tw, -1, -1, kMaxSectors);
            t.sectors = r.integer(to, "sectors", tw, 0, 0, kMaxSectors);
            // The name is made absolute before the check, so a relative name is looked up in
            // baseDir. A path that exists but is no regular file is refused; a missing one passes.
            t.file = absoluteIn(baseDir, r.text(to, "file", tw));
            if (const QString kind = nonRegularKind(t.file); !kind.isEmpty())
                r.fail(QStringLiteral("%1 \"file\" %2 is %3, not a regular file").arg(tw, t.file, kind));
            t.offset = r.integer(to, "offset", tw, 0, 0, kMaxSectors);
            t.cdText = r.texts(to, "cdText", tw);
            t.isrc = r.text(to, "isrc", tw);
            t.pregap = r.integer(to, "pregap", tw, 0, 0, kMaxSectors);
            t.copyPermitted = r.boolean(to, "copyPermitted", tw, false);
            t.preEmphasis = r.boolean(to, "preEmphasis", tw, false);
            // The upper bound 1 << 20 is 1048576.
            t.writeSpeed = int(r.integer(to, "writeSpeed", tw, 0, 0, 1 << 20));
            s.tracks << t;
        }
        m.sessions << s;
    }
    return m;
}

}   // namespace

// Sector counts are stored as doubles, the only JSON number type; values up to kMaxSectors are
// held exactly. type, status, capacity, format, start and sectors are always written; the other
// members only when they differ from the fallback readMediumJson gives an absent one, so reading
// the output back gives the same values.
QJsonObject mediumToJson(const Medium &m, const QString &baseDir)
{
    QJsonObject o;
    o.insert("type", m.type);
    o.insert("status", m.status);
    o.insert("capacity", double(m.capacity));
    if (!textsToJson(m.cdText).isEmpty())
        o.insert("cdText", textsToJson(m.cdText));
    if (!m.cdTextPacks.isEmpty())
        o.insert("cdTextPacks", QString::fromLatin1(m.cdTextPacks.toBase64()));
    if (!m.catalog.isEmpty())
        o.insert("catalog", m.catalog);
    if (!m.writeMethod.isEmpty())
        o.insert("writeMethod", m.writeMethod);
    QJsonArray sessions;
    for (const auto &s : m.sessions) {
        QJsonArray tracks;
        for (const auto &t : s.tracks) {
            QJsonObject to;
            to.insert("format", QLatin1String(formatName(t.format)));
            to.insert("start", double(t.start));
            to.insert("sectors", double(t.sectors));
            if (!t.file.isEmpty())
                to.insert("file", relativeTo(baseDir, t.file));
            if (t.offset)
                to.insert("offset", double(t.offset));
            if (!textsToJson(t.cdText).isEmpty())
                to.insert("cdText", textsToJson(t.cdText));
            if (!t.isrc.isEmpty())
                to.insert("isrc", t.isrc);
            if (t.writeSpeed > 0)
                to.insert("writeSpeed", t.writeSpeed);
            if (t.pregap)
                to.insert("pregap", double(t.pregap));
            if (t.copyPermitted)
                to.insert("copyPermitted", true);
            if (t.preEmphasis)
                to.insert("preEmphasis", true);
            tracks.append(to);
        }
        // Each session is an object with only its "tracks" list.
        sessions.append(QJsonObject{{"tracks", tracks}});
    }
    o.insert("sessions", sessions);
    return o;
}

// The Reader has no file name, and its error is not looked at: members that fail their checks take
// their fallbacks, and the caller gets no message.
Medium mediumFromJson(const QJsonObject &o, const QString &baseDir)
{
    Reader r(QString{});
    return readMediumJson(r, o, baseDir, QStringLiteral("the medium"));
}

// Track files are stored relative to the description's folder, the base readDescription resolves
// them against. A fault member is written only when it differs from its reader fallback (0, empty,
// -1, no entries), and "faults" is left out when none is set.
bool writeDescription(const QString &path, const Description &d, Status &st)
{
    const QString base = QFileInfo(path).absolutePath();
    QJsonObject root;
    if (!d.activationError.isEmpty())
        root.insert("activationError", d.activationError);
    if (d.scanError)
        root.insert("scanError", d.scanError);
    root.insert("pace", d.pace);
    QJsonArray drives;
    for (const auto &dr : d.drives) {
        QJsonObject o;
        o.insert("letter", QString(dr.letter));
        o.insert("vendor", dr.vendor);
        o.insert("product", dr.product);
        o.insert("revision", dr.revision);
        o.insert("writer", dr.writer);
        if (!dr.writeSpeeds.isEmpty())
            o.insert("writeSpeeds", intsToJson(dr.writeSpeeds));
        if (!dr.readSpeeds.isEmpty())
            o.insert("readSpeeds", intsToJson(dr.readSpeeds));
        o.insert("medium", mediumToJson(dr.medium, base));
        QJsonObject f;
        if (dr.faults.mediumQueryError)
            f.insert("mediumQueryError", dr.faults.mediumQueryError);
        if (!dr.faults.eraseRefused.isEmpty())
            f.insert("eraseRefused", dr.faults.eraseRefused);
        if (dr.faults.writeErrorAtSector >= 0)
            f.insert("writeErrorAtSector", double(dr.faults.writeErrorAtSector));
        QJsonArray un;
        for (const auto &u : dr.faults.unreadable)
            un.append(QJsonObject{{"lba", double(u.lba)}, {"count", u.count}, {"retries", u.retries}});
        if (!un.isEmpty())
            f.insert("unreadable", un);
        if (!f.isEmpty())
            o.insert("faults", f);
        drives.append(o);
    }
    root.insert("drives", drives);
    return saveJson(path, root, st);
}

// The environment variable is set only after the description was written, and only in this
// process's environment, which processes it starts later inherit.
bool useDescription(const QString &path, const Description &description, Status &st)
{
    if (!writeDescription(path, description, st))
        return false;
    qputenv("QUELLMORE_EMULATED_DRIVES", path.toUtf8());
    return true;
}

// d is reset only after the file loaded, so a file that cannot be opened or parsed leaves d
// untouched; a fault found later leaves it partly filled.
bool readDescription(const QString &path, Description &d, Status &st)
{
    QJsonObject root;
    if (!loadJson(path, root, st))
        return false;
    const QString base = QFileInfo(path).absolutePath();
    d = Description{};
    Reader r(path);
    const QString top = QStringLiteral("the member");
    d.activationError = r.text(root, "activationError", top);
    d.scanError = int(r.integer(root, "scanError", top, 0, INT_MIN, INT_MAX));
    // A negative pace is raised to 0.
    d.pace = std::max(0.0, r.number(root, "pace", top, 0));
    const QJsonArray drives = r.array(root, "drives", top);
    for (int i = 0; i < drives.size() && r.ok(); ++i) {
        QString where = QStringLiteral("drive %1").arg(i + 1);
        const QJsonObject o = r.element(drives[i], where);
        Drive dr;
        // Trimmed and made upper case: " c " becomes "C", so the duplicate check below also
        // catches "c" beside "C".
        const QString letter = r.text(o, "letter", where).trimmed().toUpper();
        // A wrong type for "letter" stops here, so its fault is the message reported rather than
        // the letter check's.
        if (!r.ok())
            break;
        if (letter.size() != 1 || letter[0] < QLatin1Char('A') || letter[0] > QLatin1Char('Z'))
            return st.set(
                Err::DriveFileUnusable,
                QStringLiteral("The drive description %1 gives drive %2 no valid letter (A to Z)").arg(path).arg(i + 1));
        for (const auto &other : d.drives)
            if (other.letter == letter[0])
                return st.set(Err::DriveFileUnusable,
                              QStringLiteral("The drive description %1 uses the letter %2 twice").arg(path, letter));
        dr.letter = letter[0];
        where = QStringLiteral("drive %1:").arg(dr.letter);
        // An absent vendor, product or revision keeps the value Drive starts with.
        dr.vendor = r.text(o, "vendor", where, dr.vendor);
        dr.product = r.text(o, "product", where, dr.product);
        dr.revision = r.text(o, "revision", where, dr.revision);
        dr.writer = r.boolean(o, "writer", where, true);
        dr.writeSpeeds = r.speeds(o, "writeSpeeds", where);
        dr.readSpeeds = r.speeds(o, "readSpeeds", where);
        dr.medium = readMediumJson(r, r.object(o, "medium", where), base, where + QStringLiteral(" medium"));
        const QJsonObject f = r.object(o, "faults", where);
        const QString fw = where + QStringLiteral(" faults");
        dr.faults.mediumQueryError = int(r.integer(f, "mediumQueryError", fw, 0, INT_MIN, INT_MAX));
        dr.faults.eraseRefused = r.text(f, "eraseRefused", fw);
        dr.faults.writeErrorAtSector = r.integer(f, "writeErrorAtSector", fw, -1, -1, kMaxSectors);
        const QJsonArray unreadable = r.array(f, "unreadable", fw);
        for (int u = 0; u < unreadable.size() && r.ok(); ++u) {
            const QString uw = QStringLiteral("%1 unreadable entry %2").arg(fw).arg(u + 1);
            const QJsonObject uo = r.element(unreadable[u], uw);
            // Fallbacks for an entry: lba 0, count 1, retries -1.
            dr.faults.unreadable << Unreadable{r.integer(uo, "lba", uw, 0, 0, kMaxSectors),
                                               int(r.integer(uo, "count", uw, 1, 0, INT_MAX)),
                                               int(r.integer(uo, "retries", uw, -1, -1, INT_MAX))};
        }
        d.drives << dr;
    }
    if (!r.ok())
        return st.set(Err::DriveFileUnusable, r.error());
    if (d.drives.size() > 26)
        return st.set(Err::DriveFileUnusable, QStringLiteral("The drive description %1 lists more than 26 drives").arg(path));
    return st.set(0);
}

// O_CLOEXEC keeps the descriptor out of child processes. Any failure after the open closes the
// descriptor through refuse; after QFile::open succeeds, AutoCloseHandle makes the QFile close it.
bool openRegularFile(QFile &file, Status &st)
{
    // Not blocking: a FIFO opened for reading would wait for a writer before the check could refuse it.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return st.set(Err::DriveFileUnusable, QString::fromLocal8Bit(std::strerror(errno)));
    const auto refuse = [&](const QString &reason) {
        ::close(fd);
        return st.set(Err::DriveFileUnusable, reason);
    };
    struct stat s {};
    // fstat checks the descriptor itself, so the file checked is the very file that was opened,
    // not a path that could point elsewhere by now.
    if (::fstat(fd, &s) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(s.st_mode))
        return refuse(QStringLiteral("it is %1, not a regular file").arg(kindOf(s)));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return refuse(file.errorString());
    return st.set(0);
}

// Example: /home/x/drives.json with letter D gives /home/x/drives.json.media/D.
QString mediumFolder(const QString &descriptionPath, QChar letter)
{
    const QFileInfo fi(descriptionPath);
    return fi.absolutePath() + QLatin1Char('/') + fi.fileName() + QStringLiteral(".media/") + letter;
}

// A saved state wins over the description. If medium.json exists but cannot be read, that error is
// returned rather than falling back. Its track files are resolved against the letter's folder,
// where saveMediumState made them relative.
bool readMedium(const QString &descriptionPath, QChar letter, Medium &medium, Status &st)
{
    const QString folder = mediumFolder(descriptionPath, letter);
    const QString state = folder + QStringLiteral("/medium.json");
    if (QFile::exists(state)) {
        QJsonObject o;
        if (!loadJson(state, o, st))
            return false;
        Reader r(state);
        medium = readMediumJson(r, o, folder, QStringLiteral("the medium"));
        return r.ok() ? st.set(0) : st.set(Err::DriveFileUnusable, r.error());
    }
    Description d;
    if (!readDescription(descriptionPath, d, st))
        return false;
    for (const auto &dr : d.drives) {
        if (dr.letter == letter) {
            medium = dr.medium;
            return st.set(0);
        }
    }
    return st.set(Err::DriveFileUnusable, QStringLiteral("No emulated drive %1 in %2").arg(letter).arg(descriptionPath));
}

// Sectors are rounded up to whole 2048-byte sectors: a 5000-byte image gives (5000 + 2047) / 2048
// = 3. A missing file has size 0 and gives 0 sectors.
Track dataTrack(const QString &imageFile)
{
    Track t;
    t.format = tfMode1;
    t.file = QFileInfo(imageFile).absoluteFilePath();
    t.sectors = (QFileInfo(imageFile).size() + 2047) / 2048;
    return t;
}

// Audio sectors hold 2352 bytes, rounded up: 10000 bytes give (10000 + 2351) / 2352 = 5.
Track audioTrack(const QString &rawFile, const TCDTextTags &cdText)
{
    Track t;
    t.format = tfAudio;
    t.file = QFileInfo(rawFile).absoluteFilePath();
    t.sectors = (QFileInfo(rawFile).size() + 2351) / 2352;
    t.cdText = cdText;
    return t;
}

// Paths are made relative to the letter's folder, the same base readMedium uses for this file, and
// the file is written whole or not at all through saveJson.
bool saveMediumState(const QString &descriptionPath, QChar letter, const Medium &medium, Status &st)
{
    const QString folder = mediumFolder(descriptionPath, letter);
    return saveJson(folder + QStringLiteral("/medium.json"), mediumToJson(medium, folder), st);
}

}   // namespace tessamond::devices::emu
