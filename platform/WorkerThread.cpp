/*
 * Runs OnExecute on a new QThread for each Start and logs any exception it throws. OnTerminate is
 * queued to the owner's thread, and the ended thread is joined and deleted there. m_running is
 * cleared by the thread itself, while m_thread is cleared only in that clean-up, so a Start in
 * between joins the old thread first. WaitFor on the owner's thread delivers queued calls while
 * waiting, so Synchronize cannot deadlock against it.
 */
#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcWorker, "qm.worker")

TWorkerThread::TWorkerThread(QObject *owner) : QObject(owner) {}

TWorkerThread::~TWorkerThread()
{
    if (m_thread) {
        Terminate();
        WaitFor();
        delete m_thread;
    }
}

bool TWorkerThread::Start()
{
    if (m_running)
        return false;
    if (m_thread) {   // the previous run has ended but its clean-up is still queued
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_terminated = false;
    m_running = true;
    m_thread = QThread::create([this] {
        try {
            if (OnExecute)
                OnExecute(*this);
        } catch (const std::exception &e) {
            qCCritical(lcWorker) << "execute handler failed:" << e.what();
        } catch (...) {
            qCCritical(lcWorker) << "execute handler failed";
        }
        // Set inside the thread, so Running is false as soon as the handler returns, before the
        // queued clean-up.
        m_running = false;
    });
    QThread *started = m_thread;
    // Queued to this object's thread: OnTerminate reaches the owner after the handler returned.
    connect(
        started, &QThread::finished, this,
        [this, started] {
            // The check is false when Start has already joined and deleted this thread for a new
            // run.
            if (m_thread == started) {
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
            }
            emit OnTerminate();
        },
        Qt::QueuedConnection);
    started->start();
    return true;
}

void TWorkerThread::WaitFor() { WaitFor(-1); }

bool TWorkerThread::WaitFor(int msecs)
{
    if (!m_thread)
        return true;
    // A thread waiting for itself would never return.
    if (QThread::currentThread() == m_thread)
        return false;   // called from the handler itself
    const QDeadlineTimer deadline = msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
    if (QThread::currentThread() != thread())
        return m_thread->wait(deadline);
    // Serve the handler's Synchronize calls while waiting, or both threads would wait forever.
    const auto slice = [&deadline] {
        // Example: with a wait of 50 ms, the slices are 20, 20 and 10 ms.
        const qint64 left = deadline.remainingTime();   // -1: no limit
        return QDeadlineTimer(left < 0 ? 20 : qMin<qint64>(20, left));
    };
    while (!m_thread->wait(slice())) {
        // Synchronize's blocking calls arrive as posted MetaCall events for this object.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

void TWorkerThread::Synchronize(const std::function<void()> &fn)
{
    // A blocking queued call to its own thread would deadlock, so the function is run directly.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        this, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}
