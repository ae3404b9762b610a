#include "audiocompiler/TrackScanWorker.h"

#include "platform/WorkerThread.h"

namespace sonvell {

// The walk's host on the worker's thread: each report is queued to the worker's own thread.
class TrackScanWorker::Host : public IScanHost {
public:
    explicit Host(TrackScanWorker &worker) : m_worker(worker) {}

    bool StopRequested() override { return m_worker.m_stop; }
    void ItemStarted(const QString &name, const QString &folder) override
    {
        Post([w = &m_worker, name, folder] { emit w->ItemStarted(name, folder); });
    }
    void AddLog(const QString &note) override
    {
        Post([w = &m_worker, note] { emit w->LogLine(note); });
    }
    void Counted(int addedCount, int errorCount) override
    {
        Post([w = &m_worker, addedCount, errorCount] { emit w->Counted(addedCount, errorCount); });
    }
    void TrackMade(int itemIndex, const TrackRow &row) override
    {
        Post([w = &m_worker, itemIndex, row] { emit w->TrackMade(itemIndex, row); });
    }

private:
    // Queued to the worker: a report the worker does not live to deliver is dropped with it.
    template <typename F>
    void Post(F f)
    {
        QMetaObject::invokeMethod(&m_worker, std::move(f), Qt::QueuedConnection);
    }

    TrackScanWorker &m_worker;
};

TrackScanWorker::TrackScanWorker(ITrackEngine &engine, ScanSettings settings, QVector<ScanItem> items, ScanTexts texts,
                                 std::function<AudioTags(const QString &)> readTags, QObject *parent)
    : QObject(parent), m_engine(engine), m_settings(settings), m_items(std::move(items)), m_texts(std::move(texts)),
      m_readTags(std::move(readTags)), m_thread(new TWorkerThread(this))
{
    m_thread->OnExecute = [this](TWorkerThread &) {
        Host host(*this);
        TrackScan scan(m_engine, host, m_settings, m_texts, m_readTags);
        scan.Run(m_items);
        m_added = scan.AddedCount();
    };
    // Delivered after the thread has ended, so after every report the walk queued.
    connect(m_thread, &TWorkerThread::OnTerminate, this, [this] { emit Finished(m_added); });
}

TrackScanWorker::~TrackScanWorker()
{
    // Before the members go: the walk uses them to its end.
    Stop();
    m_thread->WaitFor();
}

bool TrackScanWorker::Start()
{
    if (m_started)
        return false;
    m_started = true;
    return m_thread->Start();
}

void TrackScanWorker::Stop() { m_stop = true; }

bool TrackScanWorker::Running() const { return m_thread->Running(); }

}   // namespace sonvell
