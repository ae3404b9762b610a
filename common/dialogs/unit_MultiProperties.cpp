/*
 * Builds a properties window for several items with the PropertiesChrome helpers. It uses the
 * generic file icon, since no single item type applies. The host fills the name and count fields.
 * The priority starts at the first entry, and OK copies the priority and hidden choice to the
 * host's selection fields before accepting.
 */
#include "common/dialogs/unit_MultiProperties.h"

#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/PropertiesChrome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrm_MultiProperties::Tfrm_MultiProperties(QWidget *owner, IHostMultiProperties &host) : QDialog(owner), m_host(host)
{
    using DialogChrome::Text;
    using PropertiesChrome::ValueBox;
    PropertiesChrome::SetUpWindow(this, "frm_MultiProperties");

    img_Icon = PropertiesChrome::IconLabel(this);
    img_Icon->setPixmap(QFileIconProvider().icon(QFileIconProvider::File).pixmap(32, 32));
    txt_Name = ValueBox(this, "txt_Name");
    cb_Priority = PropertiesChrome::PriorityBox(this);
    // Index 0 is preselected, so OK without a change writes 0 to int_SelPriority.
    cb_Priority->setCurrentIndex(0);
    txt_Files = ValueBox(this, "txt_Files");
    txt_Folders = ValueBox(this, "txt_Folders");
    txt_Size = ValueBox(this, "txt_Size");
    chk_Hidden = PropertiesChrome::HiddenBox(this);
    btn_OK = PropertiesChrome::OkButton(this);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_MultiProperties::btn_OKClick);

    PropertiesChrome::Arrange(this, img_Icon, txt_Name,
                              {{PropertiesChrome::PriorityCaption(), cb_Priority},
                               {Text("Strings", "Files", "Files:"), txt_Files},
                               {Text("Strings", "Folders", "Folders:"), txt_Folders},
                               {Text("Captions2", "DataColumn2", "Size") + QLatin1Char(':'), txt_Size}},
                              chk_Hidden, btn_OK);
}

void Tfrm_MultiProperties::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
}

void Tfrm_MultiProperties::btn_OKClick()
{
    // Both values are written before accept(), so the host finds them set once the dialog returns
    // Accepted. Any other way of closing leaves them untouched.
    m_host.b_SelHidden() = chk_Hidden->isChecked();
    m_host.int_SelPriority() = cb_Priority->currentIndex();
    accept();
}
