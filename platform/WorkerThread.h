#pragma once
// A thread component: the owner sets OnExecute (runs on the worker thread) and connects to
// OnTerminate, which is delivered on the owner's thread after OnExecute has returned.
//
//     TWorkerThread thr;
//     thr.OnExecute = [&](TWorkerThread &t) { while (!t.Terminated()) { ... t.Synchronize([&]{ addToList(); }); } };
//     connect(&thr, &TWorkerThread::OnTerminate, this, &Dialog::thr_InitTerminate);
//     thr.Start();

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

class TWorkerThread : public QObject {
    Q_OBJECT
public:
    explicit TWorkerThread(QObject *owner = nullptr);
    // Waits for a running execute handler (after asking it to stop).
    ~TWorkerThread() override;

    std::function<void(TWorkerThread &)> OnExecute;

    // Starts OnExecute on a new thread; false when it is still running.
    bool Start();
    // Asks the execute handler to stop; it polls Terminated().
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    bool Running() const { return m_running; }
    // Blocks until the execute handler has returned; Synchronize calls of the handler are served
    // meanwhile. OnTerminate is still delivered later through the owner's event loop.
    void WaitFor();
    // The same for at most `msecs` milliseconds; true when the handler has returned.
    bool WaitFor(int msecs);

    // From the execute handler: runs `fn` on the owner's thread and waits for it. Called on the
    // owner's thread it runs `fn` at once.
    void Synchronize(const std::function<void()> &fn);

signals:
    void OnTerminate();

private:
    QThread *m_thread = nullptr;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_running{false};
};
