#pragma once
// Medium reading: Tfrm_ReadDisc reads the medium of the engine's burn device in a worker thread
// and sets the host's disc class IsItDVD and no-disc flag sdk_NoDisc.

#include "common/HostContract.h"
#include "common/dialogs/DialogChrome.h"

#include <QTimer>

class TFoxBurnerSDK;
class TWorkerThread;

namespace unit_Read {

// Disc class of a medium type code: 1 CD (and no medium), 2 DVD (4 to 17), 3 Blu-ray (18 to 27).
int DiscClass(int mediumTypeCode);

struct MediumReading {
    int IsItDVD = 1;
    bool NoDisc = true;
};

// Reads the medium of the current burn device. A failing query counts as no medium.
MediumReading ReadMedium(TFoxBurnerSDK &sdk);

}   // namespace unit_Read

class Tfrm_ReadDisc : public TGuardedDialog {
    Q_OBJECT
public:
    Tfrm_ReadDisc(QWidget *owner, IHostReadDisc &host, bool unattended = false);
    ~Tfrm_ReadDisc() override;

    TStatusPanel *pnl_Scan;
    TWorkerThread *thr_Read;
    QTimer tmr_Read;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tmr_ReadTimer();
    void thr_ReadTerminate();

    IHostReadDisc &m_host;
    unit_Read::MediumReading m_result;
};
