// The launcher's Settings dialog: the shared options the task programs read and the switch of the
// file-manager integration. It edits the main window's fields; the next SaveSettings writes them.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace launcher {
class Tfrm_Main;
}

class Tfrm_Settings : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Settings(launcher::Tfrm_Main &owner);

    QCheckBox *Asktosave1, *Closemainwindow1, *Prevent1, *Useoptimalburnspeed1, *Savelog1, *Shell1;
    QPushButton *btn_OK, *btn_Cancel;

    void btn_OKClick();
    // Writes (Flag true) or removes (Flag false) the context-menu entries; warns when that fails.
    void RegisterShellExtension(bool Flag);

protected:
    void showEvent(QShowEvent *event) override;

private:
    launcher::Tfrm_Main &m_main;
    bool ShellWasRegistered = false;
};
