/*
 * Builds the shared dialog pieces: placement, menu items, the OK/Cancel row, a dialog that ignores
 * user close requests, and the framed status panel that MakeWaitWindow sets inside a borderless
 * fixed-size window.
 */
#include "common/dialogs/DialogChrome.h"

#include "common/unit_Translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace DialogChrome {

QFont IconFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

void PaintNow(QWidget *dialog) { dialog->repaint(); }

void CenterOnOwner(QWidget *dialog)
{
    // The owner is the top-level window of the dialog's parent. A hidden owner counts as no owner,
    // and then the dialog's screen area is used.
    QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen *screen = dialog->screen())
        area = screen->availableGeometry();
    // When there is neither a visible owner nor a screen, the area is invalid and the dialog stays
    // where it is.
    if (area.isValid())
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

QAction *MenuAction(QMenu *menu, const char *name, const QKeySequence &key)
{
    QAction *a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    // An empty sequence sets no shortcut.
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

QHBoxLayout *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, QPushButton *left)
{
    // Setting OK as the default button makes Enter press OK.
    ok = new QPushButton(Text("Buttons", "OK", "OK"), dialog);
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setDefault(true);
    cancel = new QPushButton(Text("Buttons", "Cancel", "Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btn_Cancel"));
    // The row has no parent; the caller adds it to its own layout, while the buttons already
    // belong to `dialog`.
    auto *row = new QHBoxLayout;
    if (left)
        row->addWidget(left);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}   // namespace DialogChrome

TGuardedDialog::TGuardedDialog(QWidget *owner) : QDialog(owner) { setFont(DialogChrome::IconFont()); }

void TGuardedDialog::keyPressEvent(QKeyEvent *event)
{
    // Only Escape without modifiers is swallowed; every other key goes on to QDialog, including
    // its own Escape handling when closing is allowed.
    if (!m_userClosable && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TGuardedDialog::closeEvent(QCloseEvent *event)
{
    // A close request from the window system arrives as a spontaneous event; close() from code
    // does not, and is always honoured.
    if (!m_userClosable && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

TStatusPanel::TStatusPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    // A plain Box frame is drawn in the WindowText colour, so the shadow colour is set here to
    // colour the frame.
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Shadow));
    setPalette(pal);

    m_icon = new QLabel(this);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("caption"));
    m_text->setAlignment(Qt::AlignCenter);
    QPalette textPal = m_text->palette();
    // Resets the caption's text to black so that it does not take on the frame's shadow colour.
    textPal.setColor(QPalette::WindowText, Qt::black);
    m_text->setPalette(textPal);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
}

void TStatusPanel::setCaption(const QString &text) { m_text->setText(text); }

QString TStatusPanel::caption() const { return m_text->text(); }

TStatusPanel *MakeWaitWindow(QDialog *dialog, const QString &objectName)
{
    // Window flags are set before the dialog is shown. Zero margins let the panel fill the whole
    // 350 x 64 window.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setFixedSize(350, 64);
    auto *panel = new TStatusPanel(dialog);
    panel->setObjectName(objectName);
    auto *layout = new QHBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}
