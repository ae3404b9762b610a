/*
 * Reads the class and presence of the medium in the burn device on a worker thread, then hands the
 * result to the host. The constructor arms tmr_Read and wires the thread. showEvent centres and
 * paints the dialog, then starts the timer. The timer handler resets the host to the no-medium
 * values and starts the thread, which fills m_result through ReadMedium. When the thread ends, the
 * result is copied to the host and the dialog closes itself.
 */
#include "common/dialogs/unit_Read.h"

#include "engine/component/TFoxBurnerSDK.h"
#include "platform/WorkerThread.h"

namespace unit_Read {

int DiscClass(int mediumTypeCode)
{
    // The range tests need each family's medium type codes to be contiguous. Any code outside both
    // ranges, mtcNone included, counts as class 1.
    if (mediumTypeCode >= mtcDVD_ROM && mediumTypeCode <= mtcDVD_MRDL)
        return 2;
    if (mediumTypeCode >= mtcBluray_R && mediumTypeCode <= mtcHDDVD_RW_DL)
        return 3;
    return 1;
}

MediumReading ReadMedium(TFoxBurnerSDK &sdk)
{
    // r starts with the no-medium defaults (class 1, NoDisc true), so each early return reports no
    // medium.
    MediumReading r;
    sdk.GetDeviceInfo(sdk.BurnDevice());
    sdk.GetMediumInformation(0);
    const int code = sdk.MediumInformation.MediumTypeCode;
    // LastError is read only after the medium query. Either an error or mtcNone returns the
    // defaults unchanged.
    if (sdk.LastError() != 0 || code == mtcNone)
        return r;
    r.NoDisc = false;
    r.IsItDVD = DiscClass(code);
    return r;
}

}   // namespace unit_Read

Tfrm_ReadDisc::Tfrm_ReadDisc(QWidget *owner, IHostReadDisc &host, bool unattended)
    : TGuardedDialog(owner), thr_Read(new TWorkerThread(this)), m_host(host)
{
    setObjectName(QStringLiteral("frm_ReadDisc"));
    pnl_Scan = MakeWaitWindow(this, QStringLiteral("pnl_Scan"));
    pnl_Scan->setCaption(DialogChrome::Text("Captions", "Gathering", "Gathering information, please wait..."));

    DialogChrome::ArmStartTimer(tmr_Read, this, &Tfrm_ReadDisc::tmr_ReadTimer, unattended);
    // Runs on the worker thread and writes only m_result; the host's values are set in
    // tmr_ReadTimer and thr_ReadTerminate.
    thr_Read->OnExecute = [this](TWorkerThread &) { m_result = unit_Read::ReadMedium(m_host.sdk_Burner()); };
    connect(thr_Read, &TWorkerThread::OnTerminate, this, &Tfrm_ReadDisc::thr_ReadTerminate);
}

Tfrm_ReadDisc::~Tfrm_ReadDisc() = default;

void Tfrm_ReadDisc::showEvent(QShowEvent *event)
{
    TGuardedDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    DialogChrome::PaintNow(this);
    // The timer starts only after the dialog is shown and painted, so the wait panel is visible
    // while the query runs.
    tmr_Read.start();
}

void Tfrm_ReadDisc::tmr_ReadTimer()
{
    // Stopped first so that one showing starts the reading only once.
    tmr_Read.stop();
    // A reading that goes wrong leaves the values for no medium.
    m_host.IsItDVD() = 1;
    m_host.sdk_NoDisc() = true;
    // Reset before the thread starts, so thr_ReadTerminate copies values from this run only.
    m_result = {};
    thr_Read->Start();
}

void Tfrm_ReadDisc::thr_ReadTerminate()
{
    m_host.IsItDVD() = m_result.IsItDVD;
    m_host.sdk_NoDisc() = m_result.NoDisc;
    // The dialog becomes closable only now, once the host holds the result.
    SetUserClosable(true);
    close();
}
