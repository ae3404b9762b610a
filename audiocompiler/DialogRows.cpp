/*
 * Builds a dialog's button row and hands the two new buttons back through the reference
 * parameters; they are parented to the dialog, and the layout gets no parent until the caller
 * installs it.
 */
#include "audiocompiler/DialogRows.h"

#include "common/unit_Translate.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace sonvell {

QHBoxLayout *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, QPushButton *left)
{
    const QString buttons = QStringLiteral("Buttons");
    ok = new QPushButton(unit_Translate::GetLangText(buttons, QStringLiteral("OK"), QStringLiteral("OK")), dialog);
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setDefault(true);
    cancel = new QPushButton(unit_Translate::GetLangText(buttons, QStringLiteral("Cancel"), QStringLiteral("Cancel")),
                             dialog);
    cancel->setObjectName(QStringLiteral("btn_Cancel"));
    auto *row = new QHBoxLayout;
    if (left)
        row->addWidget(left);
    // The stretch pushes OK and Cancel to the right edge.
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace sonvell
