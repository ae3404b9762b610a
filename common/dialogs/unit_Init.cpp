/*
 * Starts the engine and fills the drive list for the host. Tfrm_Init looks up the failure texts
 * when it is shown, and its start timer then launches thr_Init, whose body runs StartEngine. Each
 * drive entry reaches the host's combo box through the worker's Synchronize. When the thread ends,
 * the failure text (empty on success) is stored in the host's str_InitMessage and the dialog
 * closes itself.
 */
#include "common/dialogs/unit_Init.h"

#include "engine/component/TFoxBurnerSDK.h"
#include "platform/WorkerThread.h"

#include <QComboBox>

namespace unit_Init {

InitTexts InitTexts::Lookup()
{
    InitTexts t;
    t.NoSDK = DialogChrome::Text("v3.0", "NoSDK", "Unable to initialize SDK");
    t.SCSIError = DialogChrome::Text("v15.5", "SCSIError", "SCSI error");
    return t;
}

// The letter is just the first character of the device text, so an empty device text gives an
// empty letter. A device text starting with "E" gives "E: " followed by the vendor, a blank and
// the product.
QString DriveEntryText(const QString &devicesEntry, const TDeviceInfo &info)
{
    const QString letter = devicesEntry.left(1);
    return letter + QStringLiteral(": ") + info.VendorID + QLatin1Char(' ') + info.ProductID;
}

QString StartEngine(TFoxBurnerSDK &sdk, const InitTexts &texts, const std::function<void(const QString &)> &addEntry)
{
    // LastError is checked right after each call, so the first step that reports an error ends the
    // start-up. A failed activation returns NoSDK without any scan.
    sdk.SetActive(true);
    if (sdk.LastError() != 0)
        return texts.NoSDK;

    sdk.GetDevices();
    if (sdk.LastError() != 0)
        return texts.SCSIError + QLatin1Char(' ') + QString::number(sdk.LastError());

    // No writer: list reading drives as well.
    if (sdk.DeviceCount() < 1) {
        // Clearing BurningDevicesOnly makes the next GetDevices list every drive, and the flag
        // stays cleared on the engine afterwards.
        sdk.BurningDevicesOnly = false;
        sdk.GetDevices();
    }
    // Still nothing: try the alternative scan method.
    if (sdk.DeviceCount() < 1) {
        // The scan type is changed while the engine is inactive and takes effect on reactivation.
        // Errors from this activation and scan are not checked; only the device count decides.
        sdk.SetActive(false);
        sdk.InitASPIType = atWinASPI;
        sdk.ASPIType = atWinASPI;
        sdk.SetActive(true);
        sdk.GetDevices();
        if (sdk.DeviceCount() < 1)
            return texts.NoDrive;
    }

    // Devices are numbered 1 to DeviceCount. GetDeviceInfo(i) runs before GetDeviceInfoEntry(i)
    // reads that device's info.
    for (int i = 1; i <= sdk.DeviceCount(); ++i) {
        sdk.GetDeviceInfo(i);
        addEntry(DriveEntryText(sdk.GetDevicesEntry(i), sdk.GetDeviceInfoEntry(i)));
    }
    return {};
}

}   // namespace unit_Init

Tfrm_Init::Tfrm_Init(QWidget *owner, IHostInit &host, bool unattended)
    : TGuardedDialog(owner), thr_Init(new TWorkerThread(this)), m_host(host)
{
    setObjectName(QStringLiteral("frm_Init"));
    pnl_Scan = MakeWaitWindow(this, QStringLiteral("pnl_Scan"));
    pnl_Scan->setCaption(DialogChrome::Text("v3.0", "Scan", "Scanning drives, please wait..."));

    DialogChrome::ArmStartTimer(tmr_Init, this, &Tfrm_Init::tmr_InitTimer, unattended);
    // thr_InitExecute is the worker's body, and thr_InitTerminate hands over the result when the
    // worker ends.
    thr_Init->OnExecute = [this](TWorkerThread &) { thr_InitExecute(); };
    connect(thr_Init, &TWorkerThread::OnTerminate, this, &Tfrm_Init::thr_InitTerminate);
}

Tfrm_Init::~Tfrm_Init() = default;

void Tfrm_Init::showEvent(QShowEvent *event)
{
    TGuardedDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    // The texts are looked up here, before tmr_Init starts the worker, so the worker only reads
    // the finished m_texts.
    m_texts = unit_Init::InitTexts::Lookup();
    DialogChrome::PaintNow(this);
    tmr_Init.start();
}

void Tfrm_Init::tmr_InitTimer()
{
    tmr_Init.stop();
    // Stopping first makes the timer a one-shot, so a second tick cannot start the thread again.
    thr_Init->Start();
}

void Tfrm_Init::thr_InitExecute()
{
    TWorkerThread &worker = *thr_Init;
    QComboBox *drives = m_host.cb_Drive();
    // Entries reach the host's combo box through the worker's Synchronize, in device order.
    m_failure = unit_Init::StartEngine(m_host.sdk_Burner(), m_texts,
                                       [&](const QString &entry) { worker.Synchronize([&] { drives->addItem(entry); }); });
}

void Tfrm_Init::thr_InitTerminate()
{
    // The result is stored before the dialog closes, so the host can read it once the dialog has
    // ended. close() follows SetUserClosable(true), which lifts the guard that held the dialog
    // open during the scan.
    m_host.str_InitMessage() = m_failure;
    SetUserClosable(true);
    close();
}
