// The encoder and decoder components of the video conversion, over FFmpeg's libraries.
//
// TFFEncoder holds a list of tasks (a source and its output with the conversion parameters) and
// runs them in turn on a worker thread of its own at the lowest priority. Its reports reach the
// owner's thread (the thread the component lives in) through queued signals:
//   - OnProgress now and then while a task runs;
//   - OnTerminate once per ended task (TaskIndex >= 0; Finished or not, with the exception text of
//     a failure), and after the last task one more report with TaskIndex -1 and Finished true.
// Stop ends the running task, waits for the worker and drops every report still on its way, so
// nothing of a stopped run arrives afterwards. The destructor stops the same way.
//
//     FFEncoder.ClearTasks();
//     const int task = FFEncoder.AddTask(source);
//     if (task >= 0 && FFEncoder.SetOutput(task, target, conversion::DvdParameters(pal, dvdVideo)) >= 0)
//         FFEncoder.Start();
//
// TFFDecoder opens a file once to tell whether it can be converted.
#pragma once

#include "mediacompiler/conversion/ConversionParameters.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

struct TProgressInfo {
    int TaskIndex = 0;
    qint64 CurrentSize = 0;       // bytes written so far
    qint64 CurrentDuration = 0;   // microseconds converted so far
    qint64 TotalDuration = 0;     // microseconds of the source, 0 when unknown
};

struct TTerminateInfo {
    int TaskIndex = -1;       // -1: the report after the last task
    bool Finished = false;    // the task ran to its end
    bool Exception = false;   // the task failed; ExceptionMsg says why
    QString ExceptionMsg;
};

Q_DECLARE_METATYPE(TProgressInfo)
Q_DECLARE_METATYPE(TTerminateInfo)

class TFFDecoder {
public:
    // True when FFmpeg can open the file and has a decoder for a video stream of it (see
    // conversion::ProbeSource); otherwise LastErrMsg names the file and the reason. The format
    // name is left to FFmpeg's probe when empty.
    bool LoadFile(const QString &AFileName, const QString &AFormatName = QString());
    QString LastErrMsg() const { return m_lastErrMsg; }

private:
    QString m_lastErrMsg;
};

class TFFEncoder : public QObject {
    Q_OBJECT
public:
    explicit TFFEncoder(QObject *owner = nullptr);
    ~TFFEncoder() override;

    // The worker's priority; LowestPriority and IdlePriority also give it the weakest nice value.
    QThread::Priority ThreadPriority = QThread::LowestPriority;
    int ProgressInterval = 100;   // milliseconds between two OnProgress reports of a task

    // The task list can be changed only while no worker runs.
    void ClearTasks();
    // The index of a new task reading `AFileName`; negative with LastErrMsg on failure.
    int AddTask(const QString &AFileName);
    // Sets the output of a task; negative with LastErrMsg when the task or the output is refused.
    int SetOutput(int ATaskIndex, const QString &AFileName, const conversion::ConversionParameters &AOptions);
    void RemoveTask(int ATaskIndex);

    // Starts the worker on the tasks that have an output; returns at once. False with LastErrMsg
    // when a worker still runs or no task is ready.
    bool Start();
    // Stops the running task and waits until the worker has ended; its pending reports are dropped.
    void Stop();
    bool Running() const;

    QString LastErrMsg() const { return m_lastErrMsg; }

signals:
    void OnProgress(const TProgressInfo &info);
    void OnTerminate(const TTerminateInfo &info);

private:
    struct Task {
        QString Source;
        QString Target;
        conversion::ConversionParameters Options;
        bool HasOutput = false;
        bool Removed = false;
    };
    struct Run {   // what a worker was started with
        int Generation;
        QThread::Priority Priority;
        int ProgressInterval;
    };
    int Refuse(const QString &why);
    void Execute(std::vector<std::pair<int, Task>> tasks, const Run &run);
    template <class F>
    void Post(int generation, F &&deliver);

    std::vector<Task> m_tasks;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_stop{false};
    int m_generation = 0;   // owner's thread only: reports of older runs are dropped
    QString m_lastErrMsg;
};
