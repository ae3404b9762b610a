// The walk of the adding dialog without its window: for each path, in order, an audio file that
// exists and has a supported extension is handed to the engine as a test (AddFile; the project
// is cleared after each path), its playing time and its artist and title tags are read, and a
// track row is made. Files the engine refuses are reported; folders, other files and missing
// files are passed over, except the entries a playlist named, whose trouble is reported too.
#pragma once

#include "audiocompiler/AudioTags.h"
#include "audiocompiler/TrackList.h"
#include "common/playlists/PlaylistReader.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class TFoxBurnerSDK;

namespace sonvell {

// ".APE", ".WAV", ".WAVE", ".MP3", ".M4A", ".FLAC", ".WMA", ".OGG", ".AC3", ".AAC" in any case.
bool IsSupportedAudioFile(const QString &path);

// A part of another file that a track of a CUE sheet ends with (playlists::EntryPart), in CD
// frames.
struct ScanPart {
    QString path;
    playlists::EntryStatus status = playlists::EntryStatus::Usable;
    QString line;
    qint64 start = 0;
    qint64 length = 0;
};

struct ScanItem {
    QString path;
    // Named by a playlist or CUE sheet: when it cannot be added, the error log says why.
    bool named = false;
    // What the playlist reader found (Usable for dropped and pasted paths).
    playlists::EntryStatus status = playlists::EntryStatus::Usable;
    QString line;   // the playlist's text for it, for the messages of entries without a local path
    // A part of the file (a track of a rip's CUE sheet): CD frames from `start`, `length` long
    // (-1: to the end); its TRACK number for the messages.
    qint64 start = 0;
    qint64 length = -1;
    int track = 0;
    QVector<ScanPart> following;
};

// The tracks an audio CD holds at most.
inline constexpr int kMaxTracks = 99;
// How many of the items would become tracks, as far as their names tell (the audio files among
// them, and the entries a playlist names).
int CountTracksToAdd(const QVector<ScanItem> &items);
// "An audio CD holds at most 99 tracks: ..." for a list of `rows` that `adding` more would follow.
QString TooManyTracksText(int rows, int adding);

// Items for dropped or pasted paths.
QVector<ScanItem> ItemsForPaths(const QStringList &paths);
// Items for the entries of a playlist, one per entry, in its order.
QVector<ScanItem> ItemsForPlaylist(const playlists::Playlist &playlist);

// The engine calls of the scan.
class ITrackEngine;
// The CD sectors (begun ones counted) of an audio file as the engine measures it, -1 when it
// cannot (ReadOptions::fileSectors of a CUE sheet); nothing of it stays in the engine's project.
qint64 MeasuredSectors(ITrackEngine &engine, const QString &path);

class ITrackEngine {
public:
    virtual ~ITrackEngine() = default;
    // Adds the file to the engine's audio project; false with the engine's error code and text.
    virtual bool AddFile(const QString &path, const QString &fileName, int &errorCode, QString &errorText) = 0;
    virtual int GetPlayTime(const QString &path) = 0;
    virtual void ClearAll() = 0;
    // The CD sectors the file just added takes; 0 when the engine does not tell.
    virtual qint64 AddedSectors() { return 0; }
    // The files the walk is about to add, in its order: their lengths may be measured meanwhile on
    // other cores, so that the walk finds them measured. Nothing by default.
    virtual void MeasureAhead(const QStringList &paths) { Q_UNUSED(paths); }
};

class SdkTrackEngine : public ITrackEngine {
public:
    explicit SdkTrackEngine(TFoxBurnerSDK &sdk) : m_sdk(sdk) {}
    ~SdkTrackEngine() override;   // waits for the files in hand of MeasureAhead, takes no more
    bool AddFile(const QString &path, const QString &fileName, int &errorCode, QString &errorText) override;
    int GetPlayTime(const QString &path) override;
    void ClearAll() override;
    qint64 AddedSectors() override;
    void MeasureAhead(const QStringList &paths) override;

private:
    void StopMeasuring();

    TFoxBurnerSDK &m_sdk;
    QStringList m_ahead;
    std::atomic_int m_nextAhead{0};
    std::atomic_bool m_stopAhead{false};
    std::vector<std::thread> m_measurers;
};

// What the dialog shows and decides.
class IScanHost {
public:
    virtual ~IScanHost() = default;
    // Before each path, the stop flag is tested; a stop ends the walk there.
    virtual bool StopRequested() = 0;
    // The path in hand: its file name and folder.
    virtual void ItemStarted(const QString &name, const QString &folder) = 0;
    // A line for the error log.
    virtual void AddLog(const QString &note) = 0;
    // The counts after each supported file: supported files met, lines in the error log.
    virtual void Counted(int addedCount, int errorCount) = 0;
    // A track made from items[itemIndex].
    virtual void TrackMade(int itemIndex, const TrackRow &row) = 0;
};

struct ScanSettings {
    bool TitleFromFileName = false;   // setting Filename
    int Pause = 0;                    // setting Pause: the pause of new tracks
};

// The texts of the error log, looked up in the language file.
struct ScanTexts {
    QString CannotAdd = QStringLiteral("Cannot add track");
    QString NotFound = QStringLiteral("file not found");
    QString IsFolder = QStringLiteral("it is a folder");
    QString NotRegular = QStringLiteral("it is not a regular file");
    QString NotAudio = QStringLiteral("not an audio file of a supported type");
    QString NotLocal = QStringLiteral("not a local file");
    QString NoAudioThere = QStringLiteral("the CUE sheet places it where the file holds no audio");
    static ScanTexts Lookup();
    // Why `path` names no file to add: not found, a folder, or something else than a regular file.
    QString NotAFile(const QString &path) const;
};

class TrackScan {
public:
    TrackScan(ITrackEngine &engine, IScanHost &host, ScanSettings settings, ScanTexts texts = {},
              std::function<AudioTags(const QString &)> readTags = ReadAudioTags);
    void Run(const QVector<ScanItem> &items);
    // Supported files met (added or refused).
    int AddedCount() const { return m_added; }
    int ErrorCount() const { return m_errors; }

private:
    void Scan(int index, const ScanItem &item);
    void Report(const QString &note);

    ITrackEngine &m_engine;
    IScanHost &m_host;
    ScanSettings m_settings;
    ScanTexts m_texts;
    std::function<AudioTags(const QString &)> m_readTags;
    int m_added = 0;
    int m_errors = 0;
};

}   // namespace sonvell
