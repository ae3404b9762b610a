#pragma once
// One-line input: the host sets the caption, the prompt Label1 and, for a rename, the start text
// of Edit1; the dialog ends with Accepted when the user pressed OK, and the host then reads Edit1.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_Input : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Input(QWidget *owner);

    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *btn_OK;
    QPushButton *btn_Cancel;

protected:
    void showEvent(QShowEvent *event) override;
};
