#pragma once
// Erase: Tfrm_Erase erases (QuickErase) or formats the medium of the engine's burn device and
// shows the elapsed time. The host's erase-done handler keeps the engine's error text and closes
// the dialog. When the engine refuses to start the erase, the dialog hands the engine's error to
// that same handler and closes, so the host always learns the outcome.

#include "common/HostContract.h"
#include "common/dialogs/DialogChrome.h"

#include <QTimer>

class TFoxBurnerSDK;

namespace unit_Erase {

// Elapsed time as minutes and seconds, each with at least two digits ("01:01").
QString ElapsedText(int seconds);

// The text handed to the erase-done handler when the engine refuses to start an erase.
QString RefusalText(const TFoxBurnerSDK &sdk);

}   // namespace unit_Erase

class Tfrm_Erase : public TGuardedDialog {
    Q_OBJECT
public:
    Tfrm_Erase(QWidget *owner, IHostErase &host);

    bool QuickErase = true;

    TStatusPanel *pnl_Main;
    QTimer Timer1;
    QTimer tmr_Start;

    int ElapsedSeconds() const { return m_elapsed; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tmr_StartTimer();
    void Timer1Timer();
    void ShowStatus();

    IHostErase &m_host;
    QString m_eraseText;
    QString m_formatText;
    QString m_status;
    int m_elapsed = 0;
};
