#include "common/playlists/PlaylistReader.h"

#include "common/IniFile.h"
#include "common/TextCodec.h"
#include "common/playlists/PlaylistPaths.h"
#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <limits>
#include <map>
#include <utility>

namespace playlists {

namespace {

// Playlists are small; a larger file is no playlist and is not read into memory.
constexpr qint64 kMaxPlaylistBytes = 64LL << 20;

QStringList TextLines(const QByteArray &bytes)
{
    QStringList lines = TextCodec::DecodeAuto(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

Entry MakeEntry(const QString &line, const QString &folder, const ReadOptions &options)
{
    Entry e;
    e.line = line.trimmed();
    const ResolvedLine r = ResolveLine(line, folder);
    e.path = r.path;
    switch (r.kind) {
    case LineKind::Empty:
    case LineKind::NotLocal: e.status = EntryStatus::NotLocal; break;
    case LineKind::Drive: e.status = EntryStatus::NotFound; break;
    case LineKind::Local: {
        const bool file = options.isFile ? options.isFile(r.path) : IsRegularFile(r.path);
        if (!file)
            e.status = EntryStatus::NotFound;
        else if (options.accept && !options.accept(r.path))
            e.status = EntryStatus::NotAccepted;
        else
            e.status = EntryStatus::Usable;
        break;
    }
    }
    return e;
}

bool StartsWithNoCase(const QString &text, const char *prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// The performer and title of an "#EXTINF:<seconds>,<text>" line.
void ReadExtInf(const QString &line, std::optional<QString> &performer, std::optional<QString> &title)
{
    performer.reset();
    title.reset();
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0)
        return;
    const QString text = line.mid(comma + 1);
    if (text.trimmed().isEmpty())
        return;
    const qsizetype dash = text.indexOf(QLatin1String(" - "));
    if (dash < 0) {
        title = text.trimmed();
        return;
    }
    performer = text.left(dash).trimmed();
    title = text.mid(dash + 3).trimmed();
}

// The number after `prefix` in a key name ("File12" -> 12), or 0 when the key is no such key.
int KeyNumber(const QString &key, const char *prefix)
{
    const qsizetype n = qsizetype(qstrlen(prefix));
    if (key.size() <= n || key.size() > n + 10 || !StartsWithNoCase(key, prefix))
        return 0;
    qint64 value = 0;
    for (qsizetype i = n; i < key.size(); ++i) {
        if (key[i] < u'0' || key[i] > u'9')
            return 0;
        value = value * 10 + (key[i].unicode() - u'0');
    }
    return value <= std::numeric_limits<int>::max() ? int(value) : 0;
}

// The command word of a CUE line and its value.
struct CueLine {
    QString command;   // upper-cased
    QString value;
};

CueLine ReadCueLine(const QString &raw)
{
    CueLine c;
    const QString line = raw.trimmed();
    qsizetype end = 0;
    while (end < line.size() && !line[end].isSpace())
        ++end;
    c.command = line.left(end).toUpper();
    const QString rest = line.mid(end).trimmed();
    const qsizetype first = rest.indexOf(QLatin1Char('"'));
    const qsizetype last = rest.lastIndexOf(QLatin1Char('"'));
    if (first >= 0 && last > first) {
        c.value = rest.mid(first + 1, last - first - 1);
    } else if (c.command == QLatin1String("FILE")) {
        // FILE name TYPE: the type is the last word.
        const qsizetype space = rest.lastIndexOf(QLatin1Char(' '));
        c.value = space > 0 ? rest.left(space).trimmed() : rest;
    } else {
        c.value = rest;
    }
    return c;
}

}   // namespace

Format FormatOf(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("M3U") || ext == QLatin1String("M3U8"))
        return Format::M3U;
    if (ext == QLatin1String("PLS"))
        return Format::PLS;
    if (ext == QLatin1String("CUE"))
        return Format::CUE;
    return Format::None;
}

QStringList Playlist::UsablePaths() const
{
    QStringList paths;
    for (const Entry &e : entries)
        if (e.status == EntryStatus::Usable)
            paths << e.path;
    return paths;
}

Playlist ParseM3U(const QByteArray &bytes, const QString &folder, const ReadOptions &options)
{
    Playlist p;
    std::optional<QString> performer, title;
    for (const QString &line : TextLines(bytes)) {
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        if (t.startsWith(QLatin1Char('#'))) {
            if (StartsWithNoCase(t, "#EXTINF:"))
                ReadExtInf(line, performer, title);
            continue;
        }
        Entry e = MakeEntry(line, folder, options);
        e.performer = std::exchange(performer, std::nullopt);
        e.title = std::exchange(title, std::nullopt);
        p.entries << e;
    }
    return p;
}

Playlist ParsePLS(const QByteArray &bytes, const QString &folder, const ReadOptions &options)
{
    Playlist p;
    IniFile ini;
    ini.LoadFromBytes(bytes);
    const QString section = QStringLiteral("playlist");
    const int count = ini.ReadInteger(section, QStringLiteral("NumberOfEntries"), 0);
    if (count <= 0)
        return p;
    // Only the entries the file holds are visited, whatever NumberOfEntries claims; the keys are
    // read in one pass (the first of a key written twice counts, as ReadString has it).
    std::map<int, QString> files, titles;
    for (const auto &[key, value] : ini.ReadSectionValues(section)) {
        if (const int n = KeyNumber(key, "File"); n > 0 && n <= count)
            files.try_emplace(n, value);
        else if (const int t = KeyNumber(key, "Title"); t > 0 && t <= count)
            titles.try_emplace(t, value);
    }
    for (const auto &[n, line] : files) {
        if (line.trimmed().isEmpty())
            continue;
        Entry e = MakeEntry(line, folder, options);
        if (const auto t = titles.find(n); t != titles.end())
            e.title = t->second.trimmed();
        p.entries << e;
    }
    return p;
}

namespace {

// "mm:ss:ff" (75 frames a second) in frames; none, with why it is no time, when malformed.
std::optional<qint64> CueSectors(const QString &text, QString *why = nullptr)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,4}):([0-9]{1,2}):([0-9]{1,2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    const auto no = [&](const char *reason) -> std::optional<qint64> {
        if (why)
            *why = QLatin1String(reason);
        return std::nullopt;
    };
    if (!m.hasMatch())
        return no("it is not a time of the form mm:ss:ff");
    const qint64 min = m.captured(1).toLongLong(), sec = m.captured(2).toLongLong(), f = m.captured(3).toLongLong();
    if (sec > 59)
        return no("its seconds run from 00 to 59");
    if (f > 74)
        return no("its frames run from 00 to 74");
    return (min * 60 + sec) * 75 + f;
}

// Sectors in whole seconds, rounded.
int RoundedSeconds(qint64 sectors) { return int(std::min<qint64>((sectors + 37) / 75, std::numeric_limits<int>::max())); }

// What a CUE sheet states for the disc, a FILE block or a track.
struct CueTexts {
    std::optional<QString> performer, title, isrc, catalog;
    MoreTexts more;
    std::optional<int> pause;
    // False for a line that states none of them.
    bool Take(const CueLine &c)
    {
        static const QHash<QString, std::optional<QString> CueTexts::*> textOf{{QStringLiteral("TITLE"), &CueTexts::title},
                                                                               {QStringLiteral("PERFORMER"),
                                                                                &CueTexts::performer},
                                                                               {QStringLiteral("ISRC"), &CueTexts::isrc},
                                                                               {QStringLiteral("CATALOG"), &CueTexts::catalog}};
        static const QHash<QString, std::optional<QString> MoreTexts::*> moreOf{
            {QStringLiteral("SONGWRITER"), &MoreTexts::songwriter},
            {QStringLiteral("COMPOSER"), &MoreTexts::composer},
            {QStringLiteral("ARRANGER"), &MoreTexts::arranger},
            {QStringLiteral("MESSAGE"), &MoreTexts::message}};
        if (const auto it = textOf.constFind(c.command); it != textOf.cend())
            this->*(*it) = c.value;
        else if (const auto m = moreOf.constFind(c.command); m != moreOf.cend())
            more.*(*m) = c.value;
        else if (c.command == QLatin1String("PREGAP"))
            pause = RoundedSeconds(CueSectors(c.value).value_or(0));
        else
            return false;
        return true;
    }
    // Takes what `other` states over what this states.
    void Merge(const CueTexts &other)
    {
        for (auto member : {&CueTexts::performer, &CueTexts::title, &CueTexts::isrc})
            if (other.*member)
                this->*member = other.*member;
        for (auto member : {&MoreTexts::songwriter, &MoreTexts::composer, &MoreTexts::arranger, &MoreTexts::message})
            if (other.more.*member)
                more.*member = other.more.*member;
        if (other.pause)
            pause = other.pause;
    }
};

}   // namespace

Playlist ParseCUE(const QByteArray &bytes, const QString &folder, const ReadOptions &options, QString *error)
{
    struct Track {
        int number = 0;
        int file = -1;          // the FILE it belongs to: where its INDEX 01 lies (until then, its TRACK line)
        bool started = false;   // its INDEX 01 was met
        qint64 index0 = -1;     // INDEX 00 in the FILE index0File
        int index0File = -1;
        qint64 index1 = -1;
        CueTexts texts;
    };
    Playlist p;
    CueTexts disc;
    QVector<Entry> files;       // per FILE: the file it names
    QVector<CueTexts> blocks;   // per FILE: what stands before its first TRACK
    QVector<Track> tracks;
    const QStringList lines = TextLines(bytes);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &raw = lines[n];
        const CueLine c = ReadCueLine(raw);
        // A time that is none would put a track or a pause where the sheet does not: the sheet is refused.
        const bool index = c.command == QLatin1String("INDEX");
        if (index || c.command == QLatin1String("PREGAP")) {
            const QStringList words = c.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString time = words.value(index ? 1 : 0);
            QString why;
            if (index
                && (words.isEmpty() || !std::all_of(words[0].cbegin(), words[0].cend(), [](QChar ch) { return ch.isDigit(); })))
                why = QStringLiteral("\"%1\" is not an index number").arg(words.value(0));
            else if (!CueSectors(time, &why))
                why = QStringLiteral("\"%1\": %2").arg(time, why);
            if (!why.isEmpty()) {
                if (error)
                    *error = QStringLiteral("line %1, \"%2\": %3").arg(n + 1).arg(raw.trimmed(), why);
                return {};
            }
        }
        if (c.command == QLatin1String("FILE")) {
            if (c.value.trimmed().isEmpty())
                continue;
            files << MakeEntry(c.value, folder, options);
            blocks.append(CueTexts{});
        } else if (c.command == QLatin1String("TRACK")) {
            Track t;
            t.number = c.value.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toInt();
            t.file = int(files.size()) - 1;
            tracks.append(t);
        } else if (c.command == QLatin1String("INDEX")) {
            if (tracks.isEmpty() || files.isEmpty())
                continue;
            const QStringList words = c.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const int number = words[0].toInt();
            const qint64 at = *CueSectors(words[1]);
            Track &t = tracks.last();
            if (number == 0) {
                t.index0 = at;
                t.index0File = int(files.size()) - 1;
            } else if (number == 1) {
                t.file = int(files.size()) - 1;
                t.started = true;
                t.index1 = at;
            }
        } else {
            // The lines after a TRACK are its own while it lies in the current FILE (or has not
            // started yet, when its pause lies in the file before).
            CueTexts probe;
            if (!probe.Take(c))
                continue;
            if (!tracks.isEmpty() && (tracks.last().file == files.size() - 1 || !tracks.last().started))
                tracks.last().texts.Take(c);
            else if (!blocks.isEmpty())
                blocks.last().Take(c);
            else
                disc.Take(c);
        }
    }
    p.discPerformer = disc.performer;
    p.discTitle = disc.title;
    p.discMore = disc.more;
    p.catalog = disc.catalog;
    const auto take = [](Entry &e, const CueTexts &texts) {
        e.performer = texts.performer;
        e.title = texts.title;
        e.more = texts.more;
        e.isrc = texts.isrc;
        e.pause = texts.pause;
    };
    // The tracks of each file, in one pass.
    QVector<QVector<int>> ofFile(files.size());
    for (int i = 0; i < tracks.size(); ++i)
        if (tracks[i].file >= 0)
            ofFile[tracks[i].file] << i;
    // The disc is the sheet's files one after the other: a place on it is a sector of a file. A gap
    // (INDEX 00 to INDEX 01) may run over the end of a file into the next one (an album ripped to a
    // file per track with each gap left at the end of the file before), whose length then counts.
    QHash<int, qint64> lengths;
    const auto lengthOf = [&](int f) {
        if (!lengths.contains(f))
            lengths[f] = options.fileSectors && files[f].status == EntryStatus::Usable ? options.fileSectors(files[f].path) : -1;
        return lengths[f];
    };
    struct Place {
        int file = -1;
        qint64 sector = 0;
    };
    // Where each track begins (its INDEX 01; its INDEX 00 or its file's start when it has none),
    // and the whole seconds and the rest (in sectors) of the gap before it; a gap of unknown length
    // (-1) is none.
    QVector<Place> start(tracks.size());
    QVector<qint64> gapSeconds(tracks.size(), 0), gapRest(tracks.size(), 0);
    for (int i = 0; i < tracks.size(); ++i) {
        const Track &t = tracks[i];
        const bool gapHere = t.index0 >= 0 && t.index0File == t.file;
        start[i] = {t.file, t.index1 >= 0 ? t.index1 : gapHere ? t.index0 : 0};
        qint64 gap = 0;
        if (gapHere)
            gap = start[i].sector - t.index0;
        else if (t.index0 >= 0 && t.index0File + 1 == t.file && lengthOf(t.index0File) >= 0)
            gap = lengthOf(t.index0File) - t.index0 + start[i].sector;
        if (gap > 0) {
            gapSeconds[i] = std::min<qint64>(gap / 75, 99);
            gapRest[i] = gap - gapSeconds[i] * 75;
        }
    }
    // A track ends where the next one's gap begins, with the rest of that gap beyond its whole
    // seconds (the pause is silence in whole seconds, so that the next track begins where the sheet
    // puts it): in its own file, or at a place of the next file, whose start up to there it then
    // holds too. Without a next track, or when its place is not known, a track runs to the end of
    // its file.
    const auto endOf = [&](int i) -> std::optional<Place> {
        if (i + 1 >= tracks.size())
            return std::nullopt;
        const Track &next = tracks[i + 1];
        if (gapSeconds[i + 1] == 0 && gapRest[i + 1] == 0)
            return next.index0 >= 0 && next.index0File != next.file ? std::nullopt : std::optional<Place>(start[i + 1]);
        Place at{next.index0File, next.index0 + gapRest[i + 1]};
        if (at.file != next.file && at.sector > lengthOf(at.file))
            at = {next.file, at.sector - lengthOf(at.file)};
        return at;
    };
    p.entries.reserve(std::max(files.size(), tracks.size()));
    for (int f = 0; f < files.size(); ++f) {
        const QVector<int> &own = ofFile[f];
        if (own.isEmpty()) {
            Entry e = files[f];
            take(e, blocks[f]);
            p.entries << e;
            continue;
        }
        for (int j = 0; j < own.size(); ++j) {
            const int i = own[j];
            const Track &t = tracks[i];
            Entry e = files[f];
            CueTexts texts = blocks[f];
            if (j > 0)
                texts = {};
            texts.Merge(t.texts);
            take(e, texts);
            e.track = t.number;
            e.firstSector = start[i].sector;
            if (const std::optional<Place> end = endOf(i); end && end->file == f) {
                e.sectors = std::max<qint64>(0, end->sector - e.firstSector);
            } else if (end && end->file == f + 1 && end->sector > 0) {
                EntryPart part{files[end->file].line, files[end->file].path, files[end->file].status, 0, end->sector};
                e.following << part;
            }
            // The tracks of a sheet lie on the disc as it lays them out: a track without a gap has none.
            if (tracks.size() > 1 || gapSeconds[i] > 0)
                e.pause = int(std::min<qint64>(99, e.pause.value_or(0) + gapSeconds[i]));
            p.entries << e;
        }
    }
    return p;
}

bool ReadPlaylistFile(const QString &fileName, Playlist &out, QString *error, const ReadOptions &options)
{
    out = {};
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const Format format = FormatOf(fileName);
    if (format == Format::None)
        return fail(QStringLiteral("Not a playlist: %1").arg(fileName));
    // Nothing but a regular file is opened: a named pipe would wait for a writer.
    switch (RegularFile::KindOf(fileName)) {
    case RegularFile::Kind::Regular: break;
    case RegularFile::Kind::Missing: return fail(QStringLiteral("Cannot read %1: it does not exist").arg(fileName));
    case RegularFile::Kind::Folder: return fail(QStringLiteral("Cannot read %1: it is a folder").arg(fileName));
    case RegularFile::Kind::Other: return fail(QStringLiteral("Cannot read %1: it is not a regular file").arg(fileName));
    }
    if (QFileInfo(fileName).size() > kMaxPlaylistBytes)
        return fail(QStringLiteral("Cannot read %1: the file is too large for a playlist").arg(fileName));
    QString why;
    const std::optional<QByteArray> bytes = RegularFile::Read(fileName, &why);
    if (!bytes)
        return fail(QStringLiteral("Cannot read ") + why);
    const QString folder = QFileInfo(fileName).absolutePath();
    switch (format) {
    case Format::M3U: out = ParseM3U(*bytes, folder, options); break;
    case Format::PLS: out = ParsePLS(*bytes, folder, options); break;
    case Format::CUE:
        out = ParseCUE(*bytes, folder, options, &why);
        if (!why.isEmpty())
            return fail(QStringLiteral("The CUE sheet %1 cannot be used: %2").arg(fileName, why));
        break;
    case Format::None: break;
    }
    return true;
}

}   // namespace playlists
