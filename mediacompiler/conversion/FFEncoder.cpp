/*
 * Holds a list of conversion tasks and, on Start, copies the ready ones to a worker thread that
 * converts them one after another through conversion::ConvertVideo. The worker never touches
 * m_tasks; its progress and end reports go back to the owner's thread through Post. Each run takes
 * a new generation number, and Start and Stop both raise it, so reports still queued from an older
 * run are dropped on arrival. The task list can only change while no worker runs.
 */
#include "mediacompiler/conversion/FFEncoder.h"

#include "mediacompiler/conversion/VideoConversion.h"

#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The format name plays no part: ConversionSource alone decides, and it also fills m_lastErrMsg on
// failure.
bool TFFDecoder::LoadFile(const QString &AFileName, const QString &AFormatName)
{
    Q_UNUSED(AFormatName)
    m_lastErrMsg.clear();
    return conversion::ProbeSource(AFileName, &m_lastErrMsg);
}

TFFEncoder::TFFEncoder(QObject *owner) : QObject(owner)
{
    // Registering both structs lets them be queued as signal arguments across threads.
    qRegisterMetaType<TProgressInfo>();
    qRegisterMetaType<TTerminateInfo>();
}

// Stop waits for the worker before any member is destroyed, because the worker's lambda captures
// this.
TFFEncoder::~TFFEncoder() { Stop(); }

bool TFFEncoder::Running() const { return m_thread && m_thread->isRunning(); }

int TFFEncoder::Refuse(const QString &why)
{
    m_lastErrMsg = why;
    return -1;
}

void TFFEncoder::ClearTasks()
{
    if (!Running())
        m_tasks.clear();
}

int TFFEncoder::AddTask(const QString &AFileName)
{
    if (Running())
        return Refuse(QStringLiteral("The encoder is still converting."));
    if (AFileName.isEmpty())
        return Refuse(QStringLiteral("No source file was given."));
    // The new task has no output yet, so Start skips it until SetOutput succeeds; its index is its
    // place in m_tasks.
    m_tasks.push_back(Task{AFileName, QString(), {}, false, false});
    return int(m_tasks.size()) - 1;
}

int TFFEncoder::SetOutput(int ATaskIndex, const QString &AFileName, const conversion::ConversionParameters &AOptions)
{
    if (Running())
        return Refuse(QStringLiteral("The encoder is still converting."));
    if (ATaskIndex < 0 || ATaskIndex >= int(m_tasks.size()) || m_tasks[ATaskIndex].Removed)
        return Refuse(QStringLiteral("There is no task %1.").arg(ATaskIndex));
    Task &task = m_tasks[ATaskIndex];
    const QFileInfo target(AFileName);
    if (AFileName.isEmpty() || !target.absoluteDir().exists())
        return Refuse(QStringLiteral("The folder of the converted file does not exist: %1").arg(AFileName));
    // Absolute paths are compared, so "a.mpg" and "./a.mpg" in the same folder count as one file.
    if (target.absoluteFilePath() == QFileInfo(task.Source).absoluteFilePath())
        return Refuse(QStringLiteral("A file cannot be converted into itself: %1").arg(AFileName));
    task.Target = AFileName;
    task.Options = AOptions;
    task.HasOutput = true;
    return ATaskIndex;
}

void TFFEncoder::RemoveTask(int ATaskIndex)
{
    // The task is only marked, not erased, so the indices of the later tasks stay valid; an index
    // out of range is ignored.
    if (!Running() && ATaskIndex >= 0 && ATaskIndex < int(m_tasks.size()))
        m_tasks[ATaskIndex].Removed = true;
}

bool TFFEncoder::Start()
{
    if (Running()) {
        Refuse(QStringLiteral("The encoder is still converting."));
        return false;
    }
    // Each task is copied with its index, so the reports carry the number AddTask returned.
    std::vector<std::pair<int, Task>> ready;
    for (int i = 0; i < int(m_tasks.size()); ++i)
        if (!m_tasks[i].Removed && m_tasks[i].HasOutput)
            ready.emplace_back(i, m_tasks[i]);
    if (ready.empty()) {
        Refuse(QStringLiteral("There is no task to convert."));
        return false;
    }
    // A thread that has ended still has to be waited for before reset deletes it.
    if (m_thread)
        m_thread->wait();
    m_stop = false;
    // Priority and interval are copied here, so changing the public fields during a run has no
    // effect on it.
    const Run run{++m_generation, ThreadPriority, ProgressInterval};
    m_thread.reset(QThread::create([this, ready = std::move(ready), run]() mutable { Execute(std::move(ready), run); }));
    m_thread->start(ThreadPriority);
    return true;
}

void TFFEncoder::Stop()
{
    // The generation rises even when no thread exists, so reports of a run that has already ended
    // are dropped as well.
    ++m_generation;
    if (!m_thread)
        return;
    m_stop = true;
    m_thread->wait();
    m_thread.reset();
}

// Runs `deliver` on the owner's thread unless the run has been stopped or superseded by then.
template <class F>
void TFFEncoder::Post(int generation, F &&deliver)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, deliver = std::forward<F>(deliver)] {
            if (generation == m_generation)
                deliver();
        },
        Qt::QueuedConnection);
}

void TFFEncoder::Execute(std::vector<std::pair<int, Task>> tasks, const Run &run)
{
    const int generation = run.Generation;
    // Qt's priorities do not reach the time-sharing scheduler of Linux; the nice value does, and
    // the codec threads started from here inherit it.
    if (run.Priority == QThread::LowestPriority || run.Priority == QThread::IdlePriority)
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);

    for (auto &[index, task] : tasks) {
        if (m_stop)
            return;
        const int taskIndex = index;
        const auto progress = [this, generation, taskIndex](const conversion::Progress &p) {
            const TProgressInfo info{taskIndex, p.CurrentSize, p.CurrentDuration, p.TotalDuration};
            Post(generation, [this, info] { emit OnProgress(info); });
        };
        QString error;
        bool ok = false;
        try {
            ok = conversion::ConvertVideo(task.Source, task.Target, task.Options, progress, m_stop, &error, run.ProgressInterval);
        } catch (const std::exception &e) {
            error = QFileInfo(task.Source).fileName() + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
        // A stopped run sends no report for its current task and no final -1 report.
        if (m_stop)
            return;
        // Finished and Exception are always opposite: a failed task has Exception true and the
        // text in error.
        const TTerminateInfo info{taskIndex, ok, !ok, error};
        Post(generation, [this, info] { emit OnTerminate(info); });
    }
    // The final report is sent even when every task failed.
    Post(generation, [this] { emit OnTerminate(TTerminateInfo{-1, true, false, QString()}); });
}
