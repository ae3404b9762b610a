/*
 * Turns added files and playlist entries into TrackRow values. ItemsForPaths and ItemsForPlaylist
 * build ScanItems, converting playlist sectors to frames. TrackScan::Run starts the engine
 * measuring the distinct usable files on background threads, then scans the items in order. Each
 * item is checked by its entry status and file checks, then added with its following parts to the
 * engine to test and measure. Each finished row goes to the host through TrackMade. Failures go to
 * the host's log through Report and are counted, and the engine's project is cleared after each
 * item; the host can stop the run between items.
 */
#include "audiocompiler/TrackScan.h"

#include "common/playlists/PlaylistPaths.h"
#include "common/unit_Translate.h"
#include "core/RegularFile.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <system_error>

namespace sonvell {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// 588 frames of 4 bytes (16-bit stereo) make one 2352-byte sector, and 75 sectors make 44100
// frames.
constexpr qint64 kFramesPerSector = 588, kFramesPerSecond = 44100, kSectorBytes = 2352;

}   // namespace

bool IsSupportedAudioFile(const QString &path)
{
    static const QStringList kExtensions{"APE", "WAV", "WAVE", "MP3", "M4A", "FLAC", "WMA", "OGG", "AC3", "AAC"};
    // The suffix is compared upper-cased, so "a.Flac" passes; a file without an extension never
    // does.
    return kExtensions.contains(QFileInfo(path).suffix().toUpper());
}

int CountTracksToAdd(const QVector<ScanItem> &items)
{
    int n = 0;
    for (const ScanItem &item : items)
        if (item.named ? item.status == playlists::EntryStatus::Usable : IsSupportedAudioFile(item.path))
            ++n;
    return n;
}

QString TooManyTracksText(int rows, int adding)
{
    // For example, 95 rows plus 10 more gives 105 as the last number.
    return T("Messages2", "TooManyTracks",
             "An audio CD holds at most %1 tracks: the list holds %2, and %3 more would make %4. Nothing was added.")
        .arg(kMaxTracks)
        .arg(rows)
        .arg(adding)
        .arg(rows + adding);
}

QVector<ScanItem> ItemsForPaths(const QStringList &paths)
{
    QVector<ScanItem> items;
    items.reserve(paths.size());
    for (const QString &p : paths)
        items.append({p, false, playlists::EntryStatus::Usable, p, 0, -1, 0, {}});
    return items;
}

QVector<ScanItem> ItemsForPlaylist(const playlists::Playlist &playlist)
{
    QVector<ScanItem> items;
    items.reserve(playlist.entries.size());
    for (const playlists::Entry &e : playlist.entries) {
        items.append({e.path,
                      true,
                      e.status,
                      e.line,
                      e.firstSector * kFramesPerSector,
                      e.sectors < 0 ? -1 : e.sectors * kFramesPerSector,
                      e.track,
                      {}});
        for (const playlists::EntryPart &p : e.following)
            items.last().following.append(
                {p.path, p.status, p.line, p.firstSector * kFramesPerSector, p.sectors * kFramesPerSector});
    }
    return items;
}

qint64 MeasuredSectors(ITrackEngine &engine, const QString &path)
{
    int code = 0;
    QString text;
    const qint64 sectors = engine.AddFile(path, QFileInfo(path).fileName(), code, text) ? engine.AddedSectors() : 0;
    engine.ClearAll();
    // A failed add and a zero size both give -1.
    return sectors > 0 ? sectors : -1;
}

bool SdkTrackEngine::AddFile(const QString &path, const QString &fileName, int &errorCode, QString &errorText)
{
    // Success needs both a true result and a LastError of 0.
    if (m_sdk.AddFile(path, QStringLiteral("\\"), fileName, false, spDontSavePath) && m_sdk.LastError() == 0)
        return true;
    errorCode = m_sdk.LastError();
    errorText = m_sdk.LastErrorText();
    return false;
}

int SdkTrackEngine::GetPlayTime(const QString &path) { return m_sdk.GetPlayTime(path); }

SdkTrackEngine::~SdkTrackEngine() { StopMeasuring(); }

void SdkTrackEngine::MeasureAhead(const QStringList &paths)
{
    // The previous walk's threads are joined before m_ahead, which they read, is replaced.
    StopMeasuring();
    m_ahead = paths;
    m_nextAhead = 0;
    m_stopAhead = false;
    // The walk itself keeps one core busy.
    const int threads = int(qMin<qsizetype>(paths.size(), qMax(1, QThread::idealThreadCount() - 1)));
    try {
        while (int(m_measurers.size()) < threads)
            m_measurers.emplace_back([this] {
                // Each thread takes the next index from m_nextAhead and stops when the list is
                // used up or m_stopAhead is set. The play time is discarded.
                for (int i; !m_stopAhead && (i = m_nextAhead++) < m_ahead.size();)
                    m_sdk.GetPlayTime(m_ahead.at(i));   // at(): the list is shared, and read by every thread
            });
    } catch (const std::system_error &) {   // no more threads: the walk measures the rest itself
    }
}

void SdkTrackEngine::StopMeasuring()
{
    // Each thread finishes its current GetPlayTime before it sees the flag.
    m_stopAhead = true;
    for (std::thread &t : m_measurers)
        t.join();
    m_measurers.clear();
}

void SdkTrackEngine::ClearAll() { m_sdk.ClearAll(); }

qint64 SdkTrackEngine::AddedSectors()
{
    TFileEntries entries;
    if (!m_sdk.LoadDirectory(QStringLiteral("\\"), entries) || entries.isEmpty())
        return 0;
    // Integer division drops a partial last sector. A failed load or an empty folder gives 0.
    return entries.last().FileSize / kSectorBytes;
}

ScanTexts ScanTexts::Lookup()
{
    ScanTexts t;
    t.CannotAdd = T("Strings", "Cannot", "Cannot add track");
    t.NotFound = T("Strings", "NotFound", "file not found");
    t.IsFolder = T("Strings", "IsFolder", "it is a folder");
    t.NotRegular = T("Strings", "NotRegular", "it is not a regular file");
    t.NotAudio = T("Strings", "NotAudio", "not an audio file of a supported type");
    t.NotLocal = T("Strings", "NotLocal", "not a local file");
    t.NoAudioThere = T("Strings", "NoAudioThere", "the CUE sheet places it where the file holds no audio");
    return t;
}

QString ScanTexts::NotAFile(const QString &path) const
{
    switch (RegularFile::KindOf(path)) {
    case RegularFile::Kind::Folder: return IsFolder;
    case RegularFile::Kind::Other: return NotRegular;
    case RegularFile::Kind::Missing:
    case RegularFile::Kind::Regular: break;
    }
    // Missing files, and files found regular after all, give NotFound.
    return NotFound;
}

TrackScan::TrackScan(ITrackEngine &engine, IScanHost &host, ScanSettings settings, ScanTexts texts,
                     std::function<AudioTags(const QString &)> readTags)
    : m_engine(engine), m_host(host), m_settings(settings), m_texts(std::move(texts)), m_readTags(std::move(readTags))
{
    // The pause is clamped once here, and every row takes it.
    m_settings.Pause = ClampPause(m_settings.Pause);
}

void TrackScan::Run(const QVector<ScanItem> &items)
{
    m_added = 0;
    m_errors = 0;
    // Measuring a file's length reads all of it: the files that follow are measured meanwhile.
    QStringList ahead;
    QSet<QString> seen;
    // The seen set keeps a file listed twice from being measured twice.
    for (const ScanItem &item : items)
        if (item.status == playlists::EntryStatus::Usable && IsSupportedAudioFile(item.path)
            && playlists::IsRegularFile(item.path) && !seen.contains(item.path)) {
            seen.insert(item.path);
            ahead << item.path;
        }
    m_engine.MeasureAhead(ahead);
    for (int i = 0; i < items.size(); ++i) {
        if (m_host.StopRequested())
            return;
        Scan(i, items[i]);
        m_engine.ClearAll();   // nothing of the test stays in the engine's project
    }
}

void TrackScan::Report(const QString &note)
{
    ++m_errors;
    m_host.AddLog(note);
}

void TrackScan::Scan(int index, const ScanItem &item)
{
    const QFileInfo info(item.path);
    const QString name = info.fileName();
    // An item without a path shows its playlist line instead.
    m_host.ItemStarted(item.path.isEmpty() ? item.line : name, item.path.isEmpty() ? QString() : info.path());
    // A track of a rip is named with its number.
    const bool part = item.start > 0 || item.length >= 0;
    // The track number is appended, such as " #03", only for parts or items with following parts
    // whose track number is positive.
    const QString where = (item.path.isEmpty() ? item.line : item.path)
                          + ((part || !item.following.isEmpty()) && item.track > 0
                                 ? QStringLiteral(" #%1").arg(item.track, 2, 10, QLatin1Char('0'))
                                 : QString());
    const auto refuse = [&](const QString &reason) {
        // Only playlist items report; a loose path that is not audio is skipped silently and not
        // counted in m_errors.
        if (item.named)
            Report(m_texts.CannotAdd + QLatin1Char(' ') + where + QStringLiteral(" (") + reason + QLatin1Char(')'));
    };
    // Why a file is none to add, empty when it is one.
    const auto trouble = [&](const QString &path, playlists::EntryStatus status) {
        // The playlist's status decides first; Usable falls through to the file checks.
        switch (status) {
        case playlists::EntryStatus::NotLocal: return m_texts.NotLocal;
        case playlists::EntryStatus::NotFound: return m_texts.NotAFile(path);
        case playlists::EntryStatus::NotAccepted: return m_texts.NotAudio;
        case playlists::EntryStatus::Usable: break;
        }
        if (!playlists::IsRegularFile(path))
            return m_texts.NotAFile(path);
        return IsSupportedAudioFile(path) ? QString() : m_texts.NotAudio;
    };
    if (const QString why = trouble(item.path, item.status); !why.isEmpty()) {
        refuse(why);
        return;
    }
    for (const ScanPart &p : item.following) {
        if (const QString why = trouble(p.path, p.status); !why.isEmpty()) {
            refuse(p.line + QStringLiteral(": ") + why);
            return;
        }
    }
    // The item counts as added before the engine test; a later failure also increments m_errors
    // through Report.
    ++m_added;
    const auto counted = [&] { m_host.Counted(m_added, m_errors); };
    // The engine tests the file and measures it; a part of a file must lie within it.
    qint64 fileSectors = 0;
    // Each call overwrites fileSectors with the sectors of the file just added.
    const auto added = [&](const QString &path, qint64 start, qint64 length, const QString &which) {
        int code = 0;
        QString text;
        if (!m_engine.AddFile(path, QFileInfo(path).fileName(), code, text)) {
            Report(QStringLiteral("(Error %1) ").arg(code) + m_texts.CannotAdd + QLatin1Char(' ') + path
                   + (text.isEmpty() ? QString() : QStringLiteral(": ") + text));
            return false;
        }
        fileSectors = m_engine.AddedSectors();
        const qint64 startSector = start / kFramesPerSector;
        // Length 0 is always rejected. When the file's size is known, the start must lie inside it
        // and the end, rounded up, must not pass it: with 100 sectors, start 58800 (sector 100)
        // fails, and start 0 with length 58801 (101 sectors) fails.
        if (length == 0
            || (fileSectors > 0
                && (startSector >= fileSectors
                    || (length > 0 && (start + length + kFramesPerSector - 1) / kFramesPerSector > fileSectors)))) {
            Report(m_texts.CannotAdd + QLatin1Char(' ') + where + QStringLiteral(" (") + which + m_texts.NoAudioThere
                   + QLatin1Char(')'));
            return false;
        }
        return true;
    };
    if (!added(item.path, item.start, item.length, QString())) {
        counted();
        return;
    }
    TrackRow row;
    row.FileName = name;
    row.Source = item.path;
    row.Start = item.start;
    row.Length = item.length;
    if (item.length > 0) {
        // Seconds round to the nearest and sectors round up: 66150 frames give 2 seconds and 113
        // sectors.
        row.Seconds = int((item.length + kFramesPerSecond / 2) / kFramesPerSecond);
        row.Sectors = (item.length + kFramesPerSector - 1) / kFramesPerSector;
    } else {
        const qint64 startSector = item.start / kFramesPerSector;
        // fileSectors still belongs to the track's own file here, because the parts are added only
        // afterwards.
        row.Sectors = fileSectors > 0 ? fileSectors - startSector : 0;
        row.Seconds = qMax(0, m_engine.GetPlayTime(item.path) - int((item.start + kFramesPerSecond / 2) / kFramesPerSecond));
    }
    qint64 partFrames = 0;
    for (const ScanPart &p : item.following) {
        if (!added(p.path, p.start, p.length, p.line + QStringLiteral(": "))) {
            counted();
            return;
        }
        row.Following.append({p.path, p.start, p.length});
        partFrames += p.length;
    }
    counted();
    if (partFrames > 0) {
        // Parts extend the track: 100 sectors (58800 frames) plus 600 frames gives 59400 frames,
        // which is 102 sectors and 1 second.
        const qint64 frames = row.Sectors * kFramesPerSector + partFrames;
        row.Sectors = (frames + kFramesPerSector - 1) / kFramesPerSector;
        row.Seconds = int((frames + kFramesPerSecond / 2) / kFramesPerSecond);
    }
    // The tags of a rip's file tell the album, not its tracks: a part takes the sheet's texts only.
    if (!part) {
        const AudioTags tags = m_readTags(item.path);
        row.Performer = tags.Artist;
        row.Title = tags.Title;
        // The file name is used only when the setting is on and both tags are blank;
        // completeBaseName keeps everything before the last dot.
        if (m_settings.TitleFromFileName && row.Title.trimmed().isEmpty() && row.Performer.trimmed().isEmpty())
            row.Title = info.completeBaseName();
    }
    row.Pause = m_settings.Pause;
    // The item's index lets the host place the row.
    m_host.TrackMade(index, row);
}

}   // namespace sonvell
