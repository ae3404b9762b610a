/*
 * Keeps the window open until Finish is called. Every done() before that becomes a cancel request.
 * m_finished, set only by Finish, lets the one real close through. SetStatus changes the panel
 * only when the text differs.
 */
#include "common/dialogs/unit_Prepare.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Prepare::Tfrm_Prepare(QWidget *owner) : TGuardedDialog(owner)
{
    setObjectName(QStringLiteral("frm_Prepare"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(350, 100);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    pnl_Scan = new TStatusPanel(this);
    pnl_Scan->setObjectName(QStringLiteral("pnl_Scan"));
    layout->addWidget(pnl_Scan, 1);
    btn_Cancel = new QPushButton(DialogChrome::Text("Buttons", "Cancel", "Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btn_Cancel);
    row->addStretch(1);
    layout->addLayout(row);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Prepare::btn_CancelClick);
}

void Tfrm_Prepare::showEvent(QShowEvent *event)
{
    TGuardedDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
}

void Tfrm_Prepare::SetStatus(const QString &text)
{
    // Repeated reports of the same text leave the panel untouched.
    if (pnl_Scan->caption() != text)
        pnl_Scan->setCaption(text);
}

void Tfrm_Prepare::btn_CancelClick()
{
    // The button is disabled after the first request, so further clicks or close attempts emit
    // CancelRequested only once.
    if (!btn_Cancel->isEnabled())
        return;
    btn_Cancel->setEnabled(false);
    emit CancelRequested();
}

void Tfrm_Prepare::Finish()
{
    // The flag must be set before accept(), since accept() ends in done(), which would otherwise
    // turn it into a cancel.
    m_finished = true;
    accept();
}

void Tfrm_Prepare::done(int result)
{
    if (!m_finished) {
        btn_CancelClick();
        return;
    }
    TGuardedDialog::done(result);
}
