// The update dialog: a newer version is available; Yes opens the product's home page. Both
// buttons carry "Don't check for updates" into the main window's Check for updates item, which
// the next SaveSettings writes as AutoUpdate.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace launcher {
class Tfrm_Main;
}

class Tfrm_Update : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Update(launcher::Tfrm_Main &owner);

    QWidget *pnl_Main, *pnl_Bottom;
    QLabel *Image1, *lbl_Message, *lbl_Media, *lbl_Download;
    QCheckBox *chk_Ask;
    QPushButton *btn_OK, *btn_Cancel;

    void btn_OKClick();
    void btn_CancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    launcher::Tfrm_Main &m_main;
};
