#pragma once
// Insert-disc prompt: Tfrm_Insert opens the tray of the host's selected drive and waits for the
// user to insert a disc and press OK (host ModalOK := true) or Cancel (ModalOK := false). Cancel,
// Escape and the close request stay without effect until the tray has been opened.

#include "common/HostContract.h"
#include "common/dialogs/DialogChrome.h"

#include <QTimer>

class QLabel;
class QPushButton;

namespace unit_InsertDisc {

// Drive letter of a drive-list entry: its first character.
QString DriveLetter(const QString &driveEntry);

}   // namespace unit_InsertDisc

class Tfrm_Insert : public TGuardedDialog {
    Q_OBJECT
public:
    Tfrm_Insert(QWidget *owner, IHostInsert &host);

    QLabel *lbl_Message;
    QLabel *lbl_Media;
    QPushButton *btn_OK;
    QPushButton *btn_Cancel;
    QTimer tmr_Start;

    void btn_OKClick();
    void btn_CancelClick();

public slots:
    // Any close that is not OK is a Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tmr_StartTimer();

    IHostInsert &m_host;
};
