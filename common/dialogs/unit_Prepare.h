// The preparation window: a small borderless window shown while a job hands the compilation to the
// engine. It shows the running count the job reports and offers Cancel; the job's worker does the
// work, so the window only asks for the cancel and closes when the job says the preparation ended.
// Until then no close request can free it: Escape and the window manager's close are ignored, and
// a close from code is a Cancel.
#pragma once

#include "common/dialogs/DialogChrome.h"

class QPushButton;

class Tfrm_Prepare : public TGuardedDialog {
    Q_OBJECT
public:
    explicit Tfrm_Prepare(QWidget *owner);

    TStatusPanel *pnl_Scan;
    QPushButton *btn_Cancel;

    void SetStatus(const QString &text);
    // The preparation has ended: the window closes.
    void Finish();
    void btn_CancelClick();

signals:
    void CancelRequested();

public slots:
    // Any close before Finish is a Cancel; Finish closes the window.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_finished = false;
};
