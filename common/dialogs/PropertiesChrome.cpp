/*
 * Builds the parts of a properties dialog one by one and then lays them out. SetUpWindow fixes the
 * window, and the factory functions create the named icon, value boxes, priority list, hidden
 * switch and OK button. Arrange then places them in one vertical layout, so it is called last,
 * once every widget it receives exists.
 */
#include "common/dialogs/PropertiesChrome.h"

#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/ItemPriority.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace PropertiesChrome {

using DialogChrome::Text;

void SetUpWindow(QDialog *dialog, const char *objectName)
{
    dialog->setObjectName(QString::fromLatin1(objectName));
    // Qt::Tool gives a small tool window rather than a normal dialog frame.
    dialog->setWindowFlags(Qt::Tool);
    dialog->setFont(DialogChrome::IconFont());
    // A fixed size, so the user cannot resize the dialog and the layout below only distributes
    // space within 314 x 306.
    dialog->setFixedSize(314, 306);
    dialog->setWindowTitle(Text("v2.1.2", "Properties2", "Properties"));
}

QLabel *IconLabel(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("img_Icon"));
    icon->setFixedSize(32, 32);
    return icon;
}

QLineEdit *ValueBox(QWidget *parent, const char *objectName)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setReadOnly(true);
    box->setFrame(false);
    return box;
}

QComboBox *PriorityBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cb_Priority"));
    // The items follow ItemPriority's order, so the combo's current index is what
    // ItemPriority::StoredValue expects and what IndexOf returns.
    box->addItems(ItemPriority::Texts());
    return box;
}

QString PriorityCaption() { return Text("v6.2", "Priority", "Priority") + QLatin1Char(':'); }

QCheckBox *HiddenBox(QWidget *parent)
{
    auto *box = new QCheckBox(Text("v2.1.2", "Hidden", "Hidden"), parent);
    box->setObjectName(QStringLiteral("chk_Hidden"));
    return box;
}

QPushButton *OkButton(QWidget *parent)
{
    auto *button = new QPushButton(Text("Buttons", "OK", "OK"), parent);
    button->setObjectName(QStringLiteral("btn_OK"));
    button->setDefault(true);
    return button;
}

void Arrange(QDialog *dialog, QLabel *icon, QLineEdit *name, const QVector<Row> &rows, QCheckBox *hidden, QPushButton *ok)
{
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    // The stretch factor 1 gives the name box all the width the icon leaves.
    top->addWidget(name, 1);
    auto *form = new QFormLayout;
    for (const Row &row : rows)
        form->addRow(row.Caption, row.Field);
    // An empty caption puts the hidden switch in the field column, aligned under the values.
    form->addRow(QString(), hidden);
    auto *buttons = new QHBoxLayout;
    // The stretch before the button pushes OK to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(ok);
    // Constructing the layout with the dialog installs it there, and the dialog takes ownership of
    // the sub-layouts added below.
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addLayout(form);
    // The stretch keeps the form at the top and the buttons at the bottom when the fixed height
    // leaves space over.
    layout->addStretch(1);
    layout->addLayout(buttons);
}

}   // namespace PropertiesChrome
