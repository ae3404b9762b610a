#pragma once
// The about box: product name, version and build date on a dark blue panel, below it what the
// suite is and what it is built with. Any key press or a click anywhere in the window closes it.

#include <QDate>
#include <QDialog>
#include <QLocale>

class QFrame;
class QLabel;

namespace unit_About {

// `date` in the locale's short date format, with the year always in four digits.
QString ShortDate(const QDate &date, const QLocale &locale = QLocale());

}   // namespace unit_About

class Tfrm_About : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_About(QWidget *owner);

    QFrame *pnl_Top;
    QLabel *Image1;
    QLabel *Image2;
    QLabel *lbl_Quellmore;
    QLabel *lbl_VersionNumber;
    QLabel *lbl_Version;
    // Below the panel: the suite in one sentence, and what it is built with.
    QLabel *lbl_Description;
    QLabel *lbl_Credits;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
