#pragma once
// Pieces shared by the common dialogs: the icon font, drawing a dialog at once, centring on the owner,
// the guard that keeps a dialog open while its work runs, and the small framed status window.

#include "common/unit_Translate.h"

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QTimer>

class QAction;
class QHBoxLayout;
class QKeySequence;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace DialogChrome {

// The font the dialogs take: the system's font for icon captions.
QFont IconFont();

// Draws a dialog that is being shown at once, without handling any event: a click, key or
// timer handled here could close the dialog before its modal loop runs, and that loop would
// then wait for ever behind a window no one can see.
void PaintNow(QWidget *dialog);

// Moves a dialog to the centre of its owner's window (or the screen when there is none).
void CenterOnOwner(QWidget *dialog);

// How long a dialog waits, once shown, before its work starts: 10 ms for the window a user
// watches to settle; an unattended run (-X) has nobody watching and starts at once.
constexpr int StartDelayMs(bool unattended) { return unattended ? 0 : 10; }

// Makes `timer` the single shot that starts a dialog's work once the dialog is on screen
// (StartDelayMs), calling `slot` of `dialog`.
template <class D>
void ArmStartTimer(QTimer &timer, D *dialog, void (D::*slot)(), bool unattended = false)
{
    timer.setInterval(StartDelayMs(unattended));
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, dialog, slot);
}

// `widget` with the object name `name` (its control's name), for a control made in one expression.
template <typename W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A new item of `menu` named `name` (its object name), with its shortcut when one is given; the
// caption comes with the window's texts.
QAction *MenuAction(QMenu *menu, const char *name, const QKeySequence &key = {});

// The row of buttons under a dialog's pages: new OK (the default button) and Cancel buttons of
// `dialog` at the right, with the language file's texts, and an optional button (Default) at the
// left.
QHBoxLayout *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, QPushButton *left = nullptr);

// Text looked up in the language file with its English default.
using unit_Translate::Text;

}   // namespace DialogChrome

// A modal dialog that cannot be closed by the user while its work runs: Escape and the window
// manager's close request are ignored until SetUserClosable(true). Closing from code (close(),
// done(), accept(), reject()) always works, so the end of the work can close it.
class TGuardedDialog : public QDialog {
    Q_OBJECT
public:
    explicit TGuardedDialog(QWidget *owner);
    bool UserClosable() const { return m_userClosable; }
    void SetUserClosable(bool on) { m_userClosable = on; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_userClosable = false;
};

// The white status panel of the 350 x 64 borderless wait windows: an icon at its left and a
// centred text, inside a one-pixel frame in the button-shadow colour.
class TStatusPanel : public QFrame {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget *parent);
    void setCaption(const QString &text);
    QString caption() const;
    QLabel *captionLabel() const { return m_text; }

private:
    QLabel *m_icon;
    QLabel *m_text;
};

// Lays out `dialog` as a borderless 350 x 64 wait window around a new status panel.
TStatusPanel *MakeWaitWindow(QDialog *dialog, const QString &objectName);
