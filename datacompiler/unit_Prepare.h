// The preparation window: a small borderless window that hands the compilation to the engine on
// a worker thread (burn::Preparation), shows the running count and offers Cancel. It closes
// itself when the worker has ended; until then no close request can free it under the worker:
// Escape and the window manager's close are ignored, and a close from code is a Cancel.
#pragma once

#include "common/burn/Preparation.h"
#include "common/dialogs/DialogChrome.h"

#include <QTimer>

#include <functional>

class QPushButton;
class TWorkerThread;

class Tfrm_Prepare : public TGuardedDialog {
    Q_OBJECT
public:
    // `addToLog` runs on the main thread; the worker waits until each line has been added.
    Tfrm_Prepare(QWidget *owner, burn::IProjectEngine &engine, const burn::PrepareSettings &settings,
                 pugi::xml_node root, qint64 totalFiles, burn::LogSink addToLog);
    ~Tfrm_Prepare() override;

    bool b_AddData = false;   // walk the compilation before preparing the layout

    TStatusPanel *pnl_Scan;
    QPushButton *btn_Cancel;
    QTimer tmr_Start, tmr_Refresh;
    TWorkerThread *thr_Prepare;

    void btn_CancelClick();
    bool bool_Cancel() const { return m_prep.Cancelled(); }
    int Errors() const { return m_prep.Errors(); }
    const QHash<QString, QString> &Manifest() const { return m_prep.Manifest(); }

public slots:
    // Any close before the worker has ended is a Cancel; the worker's end closes the window.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tmr_RefreshTimer();
    void thr_PrepareTerminate();

    burn::Preparation m_prep;
    pugi::xml_node m_root;
    qint64 m_totalFiles;
    bool m_addData = false;   // b_AddData as the worker was started with
    bool m_finished = false;
};
