#include "engine/devices/EmulatedDriveFile.h"

#include "common/core/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessamond::devices::emu {

namespace {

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
    if (s == QLatin1String("audio")) return tfAudio;
    if (s == QLatin1String("mode2")) return tfMode2;
    if (s == QLatin1String("dvd")) return tfDVD;
    return tfMode1;
}

QJsonObject textsToJson(const TCDTextTags &t)
{
    QJsonObject o;
    auto put = [&o](const char *k, const QString &v) { if (!v.isEmpty()) o.insert(QLatin1String(k), v); };
    put("title", t.Title);
    put("performer", t.Performer);
    put("songwriter", t.Songwriter);
    put("composer", t.Composer);
    put("arranger", t.Arranger);
    put("message", t.Message);
    put("code", t.UPC_EAN);
    return o;
}

TCDTextTags textsFromJson(const QJsonObject &o)
{
    TCDTextTags t;
    t.Title = o.value("title").toString();
    t.Performer = o.value("performer").toString();
    t.Songwriter = o.value("songwriter").toString();
    t.Composer = o.value("composer").toString();
    t.Arranger = o.value("arranger").toString();
    t.Message = o.value("message").toString();
    t.UPC_EAN = o.value("code").toString();
    return t;
}

// A sector address or count: a number held to [min, 2^40] (far beyond any medium, and far from
// overflowing the sums and products of sizes made from it), fractions dropped; no number gives def.
qint64 sectorNumber(const QJsonValue &v, qint64 def, qint64 min)
{
    const double d = v.toDouble(double(def));
    return d != d ? def : qint64(std::clamp(d, double(min), double(qint64(1) << 40)));
}

QJsonArray intsToJson(const QVector<int> &v)
{
    QJsonArray a;
    for (int x : v) a.append(x);
    return a;
}

QVector<int> intsFromJson(const QJsonValue &v)
{
    QVector<int> out;
    for (const auto &x : v.toArray()) out << x.toInt();
    return out;
}

QString relativeTo(const QString &baseDir, const QString &file)
{
    if (file.isEmpty() || baseDir.isEmpty())
        return file;
    const QString rel = QDir(baseDir).relativeFilePath(file);
    return rel.startsWith(QLatin1String("..")) ? file : rel;
}

QString absoluteIn(const QString &baseDir, const QString &file)
{
    if (file.isEmpty() || QFileInfo(file).isAbsolute() || baseDir.isEmpty())
        return file;
    return QDir(baseDir).absoluteFilePath(file);
}

bool saveJson(const QString &path, const QJsonObject &o, QString &error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // In full or not at all: a medium state cut short would make the drive unusable.
    QString reason;
    if (SafeSave::WriteFile(path, QJsonDocument(o).toJson(), &reason))
        return true;
    error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
    return false;
}

bool loadJson(const QString &path, QJsonObject &o, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the drive description %1: %2").arg(path, f.errorString());
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("The drive description %1 is not valid JSON: %2 (offset %3)")
                    .arg(path, pe.errorString())
                    .arg(pe.offset);
        return false;
    }
    o = doc.object();
    return true;
}

}  // namespace

QJsonObject mediumToJson(const Medium &m, const QString &baseDir)
{
    QJsonObject o;
    o.insert("type", m.type);
    o.insert("status", m.status);
    o.insert("capacity", double(m.capacity));
    if (!textsToJson(m.cdText).isEmpty())
        o.insert("cdText", textsToJson(m.cdText));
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
            tracks.append(to);
        }
        sessions.append(QJsonObject{{"tracks", tracks}});
    }
    o.insert("sessions", sessions);
    return o;
}

Medium mediumFromJson(const QJsonObject &o, const QString &baseDir)
{
    Medium m;
    m.type = o.value("type").toInt(mtcNone);
    m.status = o.value("status").toInt(-1);
    m.capacity = sectorNumber(o.value("capacity"), 0, 0);
    m.cdText = textsFromJson(o.value("cdText").toObject());
    for (const auto &sv : o.value("sessions").toArray()) {
        Session s;
        for (const auto &tv : sv.toObject().value("tracks").toArray()) {
            const QJsonObject to = tv.toObject();
            Track t;
            t.format = formatFromName(to.value("format").toString());
            t.start = sectorNumber(to.value("start"), -1, -1);
            t.sectors = sectorNumber(to.value("sectors"), 0, 0);
            t.file = absoluteIn(baseDir, to.value("file").toString());
            t.offset = sectorNumber(to.value("offset"), 0, 0);
            t.cdText = textsFromJson(to.value("cdText").toObject());
            t.isrc = to.value("isrc").toString();
            s.tracks << t;
        }
        m.sessions << s;
    }
    return m;
}

bool writeDescription(const QString &path, const Description &d, QString &error)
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
    return saveJson(path, root, error);
}

bool useDescription(const QString &path, const Description &description, QString &error)
{
    if (!writeDescription(path, description, error))
        return false;
    qputenv("QUELLMORE_EMULATED_DRIVES", path.toUtf8());
    return true;
}

bool readDescription(const QString &path, Description &d, QString &error)
{
    QJsonObject root;
    if (!loadJson(path, root, error))
        return false;
    const QString base = QFileInfo(path).absolutePath();
    d = Description{};
    d.activationError = root.value("activationError").toString();
    d.scanError = root.value("scanError").toInt(0);
    d.pace = root.value("pace").toDouble(0);
    if (d.pace < 0)
        d.pace = 0;
    for (const auto &v : root.value("drives").toArray()) {
        const QJsonObject o = v.toObject();
        Drive dr;
        const QString letter = o.value("letter").toString().trimmed().toUpper();
        if (letter.size() != 1 || letter[0] < QLatin1Char('A') || letter[0] > QLatin1Char('Z')) {
            error = QStringLiteral("The drive description %1 gives drive %2 no valid letter (A to Z)")
                        .arg(path)
                        .arg(d.drives.size() + 1);
            return false;
        }
        for (const auto &other : d.drives) {
            if (other.letter == letter[0]) {
                error = QStringLiteral("The drive description %1 uses the letter %2 twice").arg(path, letter);
                return false;
            }
        }
        dr.letter = letter[0];
        dr.vendor = o.value("vendor").toString(dr.vendor);
        dr.product = o.value("product").toString(dr.product);
        dr.revision = o.value("revision").toString(dr.revision);
        dr.writer = o.value("writer").toBool(true);
        dr.writeSpeeds = intsFromJson(o.value("writeSpeeds"));
        dr.readSpeeds = intsFromJson(o.value("readSpeeds"));
        dr.medium = mediumFromJson(o.value("medium").toObject(), base);
        const QJsonObject f = o.value("faults").toObject();
        dr.faults.mediumQueryError = f.value("mediumQueryError").toInt(0);
        dr.faults.eraseRefused = f.value("eraseRefused").toString();
        dr.faults.writeErrorAtSector = sectorNumber(f.value("writeErrorAtSector"), -1, -1);
        for (const auto &uv : f.value("unreadable").toArray()) {
            const QJsonObject u = uv.toObject();
            dr.faults.unreadable << Unreadable{sectorNumber(u.value("lba"), 0, 0), u.value("count").toInt(1),
                                               u.value("retries").toInt(-1)};
        }
        d.drives << dr;
    }
    if (d.drives.size() > 26) {
        error = QStringLiteral("The drive description %1 lists more than 26 drives").arg(path);
        return false;
    }
    return true;
}

QString mediumFolder(const QString &descriptionPath, QChar letter)
{
    const QFileInfo fi(descriptionPath);
    return fi.absolutePath() + QLatin1Char('/') + fi.fileName() + QStringLiteral(".media/") + letter;
}

bool readMedium(const QString &descriptionPath, QChar letter, Medium &medium, QString &error)
{
    const QString folder = mediumFolder(descriptionPath, letter);
    const QString state = folder + QStringLiteral("/medium.json");
    if (QFile::exists(state)) {
        QJsonObject o;
        if (!loadJson(state, o, error))
            return false;
        medium = mediumFromJson(o, folder);
        return true;
    }
    Description d;
    if (!readDescription(descriptionPath, d, error))
        return false;
    for (const auto &dr : d.drives) {
        if (dr.letter == letter) {
            medium = dr.medium;
            return true;
        }
    }
    error = QStringLiteral("No emulated drive %1 in %2").arg(letter).arg(descriptionPath);
    return false;
}

Track dataTrack(const QString &imageFile)
{
    Track t;
    t.format = tfMode1;
    t.file = QFileInfo(imageFile).absoluteFilePath();
    t.sectors = (QFileInfo(imageFile).size() + 2047) / 2048;
    return t;
}

Track audioTrack(const QString &rawFile, const TCDTextTags &cdText)
{
    Track t;
    t.format = tfAudio;
    t.file = QFileInfo(rawFile).absoluteFilePath();
    t.sectors = (QFileInfo(rawFile).size() + 2351) / 2352;
    t.cdText = cdText;
    return t;
}

bool saveMediumState(const QString &descriptionPath, QChar letter, const Medium &medium, QString &error)
{
    const QString folder = mediumFolder(descriptionPath, letter);
    return saveJson(folder + QStringLiteral("/medium.json"), mediumToJson(medium, folder), error);
}

}  // namespace tessamond::devices::emu
