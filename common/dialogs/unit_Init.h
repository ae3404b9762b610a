#pragma once
// Engine start-up and drive scan: Tfrm_Init activates the host's engine in a worker thread,
// scans the drives (writers first, then every drive, then the alternative scan method) and adds
// one drive-list entry per device to the host's cb_Drive. The host then reads str_InitMessage:
// empty after success, otherwise the failure text that Tfrm_InitFix explains.

#include "common/HostContract.h"
#include "common/dialogs/DialogChrome.h"
#include "engine/api/EngineTypes.h"

#include <QString>
#include <QTimer>
#include <functional>

class TFoxBurnerSDK;
class TWorkerThread;

namespace unit_Init {

// The fixed failure text for "no drive found"; never translated.
inline constexpr const char *NoDriveText = "452";

// The failure texts, looked up before the worker starts.
struct InitTexts {
    QString NoSDK;       // activation failed
    QString SCSIError;   // first scan failed; a blank and the error code follow
    QString NoDrive = QString::fromLatin1(NoDriveText);
    static InitTexts Lookup();
};

// Drive-list entry of one device: the drive letter (first character of the engine's device
// text), a colon, a blank, the vendor, a blank and the product.
QString DriveEntryText(const QString &devicesEntry, const TDeviceInfo &info);

// Activates the engine and scans the drives; `addEntry` receives each drive-list entry in device
// order. Returns the failure text, empty on success. Runs on any thread.
QString StartEngine(TFoxBurnerSDK &sdk, const InitTexts &texts, const std::function<void(const QString &)> &addEntry);

}   // namespace unit_Init

class Tfrm_Init : public TGuardedDialog {
    Q_OBJECT
public:
    Tfrm_Init(QWidget *owner, IHostInit &host, bool unattended = false);
    ~Tfrm_Init() override;

    TStatusPanel *pnl_Scan;
    TWorkerThread *thr_Init;
    QTimer tmr_Init;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tmr_InitTimer();
    void thr_InitExecute();
    void thr_InitTerminate();

    IHostInit &m_host;
    unit_Init::InitTexts m_texts;
    QString m_failure;
};
