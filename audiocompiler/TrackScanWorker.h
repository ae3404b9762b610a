// The adding dialog's walk (TrackScan) on a thread of its own, so that the window stays free while
// files are tested and measured. What the walk reports reaches the thread that made the worker as
// signals queued in the walk's order; Finished comes last, after the walk's thread has ended.
#pragma once

#include "audiocompiler/TrackScan.h"

#include <QObject>

#include <atomic>

class TWorkerThread;

namespace sonvell {

class TrackScanWorker : public QObject {
    Q_OBJECT
public:
    // The engine is called on the worker's thread only while the walk runs.
    TrackScanWorker(ITrackEngine &engine, ScanSettings settings, QVector<ScanItem> items, ScanTexts texts = {},
                    std::function<AudioTags(const QString &)> readTags = ReadAudioTags, QObject *parent = nullptr);
    // Stops the walk and waits for its end; reports not yet delivered are dropped.
    ~TrackScanWorker() override;

    // Starts the walk; false when it has been started before. A walk stopped before its start
    // ends before its first path.
    bool Start();
    // The walk ends before the next path (the path in hand is finished). Safe from any thread.
    void Stop();
    bool Running() const;

signals:
    // The path in hand: its file name and folder.
    void ItemStarted(const QString &name, const QString &folder);
    // A line for the error log.
    void LogLine(const QString &note);
    // The counts after each supported file: supported files met, lines in the error log.
    void Counted(int addedCount, int errorCount);
    // A track made from items[itemIndex].
    void TrackMade(int itemIndex, const sonvell::TrackRow &row);
    // The walk has ended, after every path or at a stop: the supported files it met.
    void Finished(int addedCount);

private:
    class Host;

    ITrackEngine &m_engine;
    ScanSettings m_settings;
    QVector<ScanItem> m_items;
    ScanTexts m_texts;
    std::function<AudioTags(const QString &)> m_readTags;
    TWorkerThread *m_thread;
    bool m_started = false;
    std::atomic_bool m_stop{false};
    int m_added = 0;   // written by the walk, read after its end
};

}   // namespace sonvell
