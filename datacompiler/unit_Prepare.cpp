/*
 * Runs the engine's preparation of the compilation on a worker thread behind a small Cancel
 * window. Showing the window starts a repeating 100 ms refresh timer and a single-shot 100 ms
 * start timer, which fixes whether files are walked and starts the worker. Worker status and log
 * lines reach the main thread through Synchronize. The window closes only when the worker ends;
 * any earlier close becomes a Cancel.
 */
#include "datacompiler/unit_Prepare.h"

#include "platform/WorkerThread.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Prepare::Tfrm_Prepare(QWidget *owner, burn::IProjectEngine &engine, const burn::PrepareSettings &settings,
                           pugi::xml_node root, qint64 totalFiles, burn::LogSink addToLog)
    : TGuardedDialog(owner),
      // Lines are handed to the main thread; the worker waits until each has been added.
      m_prep(engine, settings,
             [this, addToLog](const QString &line, burn::LogKind kind) {
                 thr_Prepare->Synchronize([&] { addToLog(line, kind); });
             }),
      m_root(root), m_totalFiles(totalFiles)
{
    setObjectName(QStringLiteral("frm_Prepare"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(350, 100);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    pnl_Scan = new TStatusPanel(this);
    pnl_Scan->setObjectName(QStringLiteral("pnl_Scan"));
    layout->addWidget(pnl_Scan, 1);
    btn_Cancel = new QPushButton(DialogChrome::Text("Buttons", "Cancel", "Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btn_Cancel);
    row->addStretch(1);
    layout->addLayout(row);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Prepare::btn_CancelClick);

    thr_Prepare = new TWorkerThread(this);
    // Status captions take the same path as log lines, so the panel is only touched on the main
    // thread.
    m_prep.OnStatus = [this](const QString &text) { thr_Prepare->Synchronize([&] { pnl_Scan->setCaption(text); }); };
    thr_Prepare->OnExecute = [this](TWorkerThread &) { m_prep.Run(m_root, m_addData); };
    connect(thr_Prepare, &TWorkerThread::OnTerminate, this, &Tfrm_Prepare::thr_PrepareTerminate);

    tmr_Start.setSingleShot(true);
    tmr_Start.setInterval(100);
    connect(&tmr_Start, &QTimer::timeout, this, [this] {
        tmr_Start.stop();
        // Copied when the worker starts, so a later change to b_AddData reaches neither the run
        // nor the refresh.
        m_addData = b_AddData;
        // Only a walk over the files has a count to show; without one the refresh timer is
        // stopped.
        if (m_addData)
            pnl_Scan->setCaption(burn::CheckingFilesText(0, m_totalFiles));
        else
            tmr_Refresh.stop();
        thr_Prepare->Start();
    });
    tmr_Refresh.setInterval(100);
    connect(&tmr_Refresh, &QTimer::timeout, this, &Tfrm_Prepare::tmr_RefreshTimer);
}

Tfrm_Prepare::~Tfrm_Prepare()
{
    // Never leave the worker running on a freed window.
    m_prep.Cancel();
    thr_Prepare->WaitFor();
}

void Tfrm_Prepare::showEvent(QShowEvent *event)
{
    TGuardedDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    tmr_Refresh.start();
    tmr_Start.start();
}

void Tfrm_Prepare::tmr_RefreshTimer()
{
    if (m_addData && !m_finished)
        pnl_Scan->setCaption(burn::CheckingFilesText(m_prep.FilesChecked(), m_totalFiles));
}

void Tfrm_Prepare::btn_CancelClick()
{
    m_prep.Cancel();
    btn_Cancel->setEnabled(false);
}

void Tfrm_Prepare::done(int result)
{
    // Closing before the worker has ended would free the window under it: cancel instead, and
    // let the end of the worker close the window.
    if (!m_finished) {
        btn_CancelClick();
        // A close within 100 ms of showing: no worker runs, so no end of a worker will accept
        // later, and the window closes now.
        if (tmr_Start.isActive()) {   // the worker never started
            tmr_Start.stop();
            m_finished = true;
        } else {
            // The worker runs; its end calls accept, which comes back here with m_finished set.
            return;
        }
    }
    TGuardedDialog::done(result);
}

void Tfrm_Prepare::thr_PrepareTerminate()
{
    tmr_Refresh.stop();
    // Set before accept so that done lets this close through.
    m_finished = true;
    accept();
}
