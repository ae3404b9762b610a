#include "common/mainwindow/AddingWorker.h"

#include "platform/WorkerThread.h"

#include <QElapsedTimer>

using namespace compilation;

namespace mainwindow {

// The scan's host on the worker's thread: it hands every call on to the real host on the owner's
// thread.
class AddingWorker::Relay : public AddingHost {
public:
    explicit Relay(AddingWorker &worker) : m_worker(worker) { m_shown.start(); }

    ClashAnswer AskOverwrite(const QString &name) override
    {
        return Ask(ClashAnswer::No, [&](AddingHost &host) { return host.AskOverwrite(name); });
    }
    bool CanAsk() override
    {
        return Ask(false, [](AddingHost &host) { return host.CanAsk(); });
    }
    void Replacing(pugi::xml_node existing) override
    {
        Ask(false, [&](AddingHost &host) {
            host.Replacing(existing);
            return true;
        });
    }
    bool ReplacesWithoutQuestion(pugi::xml_node existing) override
    {
        return Ask(false, [&](AddingHost &host) { return host.ReplacesWithoutQuestion(existing); });
    }
    void ItemStarted(const QString &name, const QString &folder, qint64 filesAdded) override
    {
        // The labels follow at a pace the eye can read; a large folder would flood the window.
        if (m_shown.elapsed() < 50)
            return;
        m_shown.restart();
        QMetaObject::invokeMethod(
            &m_worker,
            [w = &m_worker, name, folder, filesAdded] {
                if (!w->m_abandoned)
                    w->m_host.ItemStarted(name, folder, filesAdded);
            },
            Qt::QueuedConnection);
    }
    bool StopRequested() override { return m_worker.m_stop; }

private:
    // Runs `ask` on the owner's thread while this one waits; `fallback` once the host is gone.
    template <typename R, typename F>
    R Ask(R fallback, F ask)
    {
        R answer = fallback;
        m_worker.m_thread->Synchronize([&] {
            if (!m_worker.m_abandoned)
                answer = ask(m_worker.m_host);
        });
        return answer;
    }

    AddingWorker &m_worker;
    QElapsedTimer m_shown;
};

AddingWorker::AddingWorker(CompilationDocument &doc, pugi::xml_node target, Totals &totals, AddingHost &host,
                           const ItemDateFormat &dates, QStringList paths, QObject *parent)
    : QObject(parent), m_doc(doc), m_target(target), m_totals(totals), m_host(host), m_dates(dates), m_paths(std::move(paths)),
      m_thread(new TWorkerThread(this))
{
    m_thread->OnExecute = [this](TWorkerThread &) {
        Relay relay(*this);
        AddingScan scan(m_doc, m_target, m_totals, relay, m_dates);
        scan.AddPaths(m_paths);
        m_warnings = scan.Warnings();
        m_errors = scan.Errors();
        m_files = scan.FilesAdded();
    };
    connect(m_thread, &TWorkerThread::OnTerminate, this, &AddingWorker::Finished);
}

AddingWorker::~AddingWorker()
{
    // The questions the scan still asks while it ends are answered without the host.
    m_abandoned = true;
    Stop();
    m_thread->WaitFor();
}

bool AddingWorker::Start()
{
    if (m_started)
        return false;
    m_started = true;
    return m_thread->Start();
}

void AddingWorker::Stop() { m_stop = true; }

bool AddingWorker::Running() const { return m_thread->Running(); }

}   // namespace mainwindow
