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
    if (m_thread) {            // the previous run has ended but its clean-up is still queued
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
        m_running = false;
    });
    QThread *started = m_thread;
    // Queued to this object's thread: OnTerminate reaches the owner after the handler returned.
    connect(started, &QThread::finished, this, [this, started] {
        if (m_thread == started) {
            m_thread->wait();
            delete m_thread;
            m_thread = nullptr;
        }
        emit OnTerminate();
    }, Qt::QueuedConnection);
    started->start();
    return true;
}

void TWorkerThread::WaitFor()
{
    if (!m_thread)
        return;
    if (QThread::currentThread() == m_thread)
        return;                // called from the handler itself
    if (QThread::currentThread() != thread()) {
        m_thread->wait();
        return;
    }
    // Serve the handler's Synchronize calls while waiting, or both threads would wait forever.
    while (!m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TWorkerThread::Synchronize(const std::function<void()> &fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(this, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}
