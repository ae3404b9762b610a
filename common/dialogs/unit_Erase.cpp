/*
 * Runs an erase or format from a small wait window that shows the status text and a seconds
 * counter. On show, the counters reset, the status is drawn and painted, and two timers start:
 * Timer1 ticks every second to update the counter, while tmr_Start fires once to ask the engine to
 * begin. A refusal is reported through the host's erase-done handler, just like a completed erase,
 * and done stops both timers.
 */
#include "common/dialogs/unit_Erase.h"

#include "engine/component/TFoxBurnerSDK.h"

#include <QPointer>

namespace unit_Erase {

QString ElapsedText(int seconds)
{
    // Minutes and seconds, each zero-padded to two digits: 125 gives "02:05". Minutes are not
    // capped, so 6000 gives "100:00".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString RefusalText(const TFoxBurnerSDK &sdk)
{
    QString text = sdk.LastErrorText();
    if (text.isEmpty())
        text = QStringLiteral("Error %1").arg(sdk.LastError());
    return text;
}

}   // namespace unit_Erase

Tfrm_Erase::Tfrm_Erase(QWidget *owner, IHostErase &host) : TGuardedDialog(owner), m_host(host)
{
    setObjectName(QStringLiteral("frm_Erase"));
    pnl_Main = MakeWaitWindow(this, QStringLiteral("pnl_Main"));
    m_eraseText = DialogChrome::Text("Strings", "Erase", "Erasing disc, please wait...");
    m_formatText = DialogChrome::Text("Strings", "Format", "Formatting disc, please wait...");

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &Tfrm_Erase::Timer1Timer);
    DialogChrome::ArmStartTimer(tmr_Start, this, &Tfrm_Erase::tmr_StartTimer);
}

void Tfrm_Erase::showEvent(QShowEvent *event)
{
    TGuardedDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    m_elapsed = 0;
    // QuickErase picks the erase text; otherwise the format text is shown.
    m_status = QuickErase ? m_eraseText : m_formatText;
    ShowStatus();
    DialogChrome::PaintNow(this);
    Timer1.start();
    // The erase is only requested from tmr_Start, after the status has been set and painted, so
    // the window shows before the engine starts.
    tmr_Start.start();
}

void Tfrm_Erase::ShowStatus() { pnl_Main->setCaption(m_status + QLatin1Char(' ') + unit_Erase::ElapsedText(m_elapsed)); }

void Tfrm_Erase::tmr_StartTimer()
{
    // Stopping first ensures the erase is requested only once, even if the timer repeats.
    tmr_Start.stop();
    TFoxBurnerSDK &sdk = m_host.sdk_Burner();
    if (sdk.Erase(QuickErase, false))
        return;   // the engine erases; its erase-done event ends the dialog
    // No erase-done event will come: report the refusal the same way and close.
    QPointer<Tfrm_Erase> self(this);
    m_host.sdk_BurnerEraseDone(unit_Erase::RefusalText(sdk));
    if (self && isVisible())
        close();
}

void Tfrm_Erase::done(int result)
{
    // Both timers are stopped, so no tick updates the caption or starts an erase after the dialog
    // has ended.
    Timer1.stop();
    tmr_Start.stop();
    TGuardedDialog::done(result);
}

void Tfrm_Erase::Timer1Timer()
{
    ++m_elapsed;
    ShowStatus();
}
