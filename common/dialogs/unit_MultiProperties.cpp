#include "common/dialogs/unit_MultiProperties.h"

#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/ItemPriority.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

static QLineEdit *ValueBox(QWidget *parent, const char *objectName)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setReadOnly(true);
    box->setFrame(false);
    return box;
}

Tfrm_MultiProperties::Tfrm_MultiProperties(QWidget *owner, IHostMultiProperties &host)
    : QDialog(owner), m_host(host)
{
    using DialogChrome::Text;
    setObjectName(QStringLiteral("frm_MultiProperties"));
    setWindowFlags(Qt::Tool);
    setFont(DialogChrome::IconFont());
    setFixedSize(314, 306);
    setWindowTitle(Text("v2.1.2", "Properties2", "Properties"));

    img_Icon = new QLabel(this);
    img_Icon->setObjectName(QStringLiteral("img_Icon"));
    img_Icon->setFixedSize(32, 32);
    img_Icon->setPixmap(QFileIconProvider().icon(QFileIconProvider::File).pixmap(32, 32));
    txt_Name = ValueBox(this, "txt_Name");
    cb_Priority = new QComboBox(this);
    cb_Priority->setObjectName(QStringLiteral("cb_Priority"));
    cb_Priority->addItems(ItemPriority::Texts());
    cb_Priority->setCurrentIndex(0);
    txt_Files = ValueBox(this, "txt_Files");
    txt_Folders = ValueBox(this, "txt_Folders");
    txt_Size = ValueBox(this, "txt_Size");
    chk_Hidden = new QCheckBox(Text("v2.1.2", "Hidden", "Hidden"), this);
    chk_Hidden->setObjectName(QStringLiteral("chk_Hidden"));
    btn_OK = new QPushButton(Text("Buttons", "OK", "OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_MultiProperties::btn_OKClick);

    auto *top = new QHBoxLayout;
    top->addWidget(img_Icon);
    top->addWidget(txt_Name, 1);
    auto *form = new QFormLayout;
    form->addRow(Text("v6.2", "Priority", "Priority") + QLatin1Char(':'), cb_Priority);
    form->addRow(Text("Strings", "Files", "Files:"), txt_Files);
    form->addRow(Text("Strings", "Folders", "Folders:"), txt_Folders);
    form->addRow(Text("Captions2", "DataColumn2", "Size") + QLatin1Char(':'), txt_Size);
    form->addRow(QString(), chk_Hidden);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void Tfrm_MultiProperties::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
}

void Tfrm_MultiProperties::btn_OKClick()
{
    m_host.b_SelHidden() = chk_Hidden->isChecked();
    m_host.int_SelPriority() = cb_Priority->currentIndex();
    accept();
}
