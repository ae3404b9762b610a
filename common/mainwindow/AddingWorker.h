// The adding scan (compilation::AddingScan) on a thread of its own, so that the adding dialog
// stays free while a large folder is read. The host's questions and notes (CanAsk, AskOverwrite,
// ReplacesWithoutQuestion, Replacing) are asked on the thread that made the worker while the scan
// waits for the answer; the item in hand reaches the host there as a queued call, at most every
// 50 ms; a stop ends the scan after the item in hand. Finished follows the end of the scan.
#pragma once

#include "common/compilation/AddingScan.h"

#include <QObject>
#include <QStringList>

#include <atomic>

class TWorkerThread;

namespace mainwindow {

class AddingWorker : public QObject {
    Q_OBJECT
public:
    // The document, the totals and the host are used on the worker's thread only while the scan
    // waits for nothing else: the caller leaves them alone until Finished.
    AddingWorker(compilation::CompilationDocument &doc, pugi::xml_node target, compilation::Totals &totals,
                 compilation::AddingHost &host, const compilation::ItemDateFormat &dates, QStringList paths,
                 QObject *parent = nullptr);
    // Stops the scan and waits for its end; the host is asked nothing more.
    ~AddingWorker() override;

    // Starts the scan; false when it has been started before. A scan stopped before its start adds
    // nothing.
    bool Start();
    // The scan ends after the item in hand. Safe from any thread.
    void Stop();
    bool Running() const;

    // What the scan found; complete once Finished has been delivered.
    const QStringList &Warnings() const { return m_warnings; }
    const QStringList &Errors() const { return m_errors; }
    qint64 FilesAdded() const { return m_files; }

signals:
    void Finished();

private:
    class Relay;

    compilation::CompilationDocument &m_doc;
    pugi::xml_node m_target;
    compilation::Totals &m_totals;
    compilation::AddingHost &m_host;
    const compilation::ItemDateFormat m_dates;   // a copy: the scan may outlive the caller's
    QStringList m_paths;
    TWorkerThread *m_thread;
    bool m_started = false;
    bool m_abandoned = false;   // owner's thread: the host is gone or going
    std::atomic_bool m_stop{false};
    QStringList m_warnings, m_errors;
    qint64 m_files = 0;
};

}   // namespace mainwindow
