#pragma once
// Properties of several items: Tfrm_MultiProperties shows the counts the host filled in and lets
// the user choose one priority and hidden flag for all of them. Only OK writes the choice to the
// host's b_SelHidden and int_SelPriority and ends with Accepted; Escape and the close box write
// nothing and end with Rejected, so the host changes nothing.

#include "common/HostContract.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_MultiProperties : public QDialog {
    Q_OBJECT
public:
    Tfrm_MultiProperties(QWidget *owner, IHostMultiProperties &host);

    QLabel *img_Icon;
    QLineEdit *txt_Name;
    QComboBox *cb_Priority;
    QLineEdit *txt_Files;
    QLineEdit *txt_Folders;
    QLineEdit *txt_Size;
    QCheckBox *chk_Hidden;
    QPushButton *btn_OK;

    void btn_OKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    IHostMultiProperties &m_host;
};
