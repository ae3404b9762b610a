/*
 * A fixed-size prompt with a label, a line edit and OK/Cancel buttons. OK accepts and Cancel
 * rejects, with no check on the text. On every show the dialog centres on its owner and selects
 * the whole text, so typing replaces a rename's start text.
 */
#include "common/dialogs/unit_Input.h"

#include "common/dialogs/DialogChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Input::Tfrm_Input(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frm_Input"));
    // The title bar keeps only the close button, with no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(DialogChrome::IconFont());
    setFixedSize(257, 115);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(225);
    // With the buddy set, an accelerator in Label1's text moves the focus to Edit1.
    Label1->setBuddy(Edit1);
    btn_OK = new QPushButton(DialogChrome::Text("Buttons", "OK", "OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    // As the default button, OK is pressed by Enter in Edit1.
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(DialogChrome::Text("Buttons", "Cancel", "Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
}

void Tfrm_Input::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    // Focus and selection are set on each show, not once in the constructor, so a reused dialog
    // again starts with the whole text selected.
    Edit1->setFocus();
    Edit1->selectAll();
}
