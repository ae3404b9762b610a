/*
 * Shows and edits one compilation item. The host fills the text fields and IsFolder before
 * showing, and showEvent picks the icon from them. OK, and an unmodified Escape, take the name in
 * the first selected (else current) row of the host's lw_Files. They find that item's element
 * under GlobalNode, write its priority and hidden flag there, and then accept.
 */
#include "common/dialogs/unit_Properties.h"

#include "common/compilation/CompilationDocument.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/ItemPriority.h"
#include "common/dialogs/PropertiesChrome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTreeWidget>

namespace unit_Properties {

pugi::xml_node FindItem(pugi::xml_node folder, const QString &name)
{
    for (pugi::xml_node child : folder.children()) {
        // Text and other non-element children are skipped.
        if (child.type() != pugi::node_element)
            continue;
        // SameName decides the match, and the first matching child wins when several share a name.
        if (compilation::SameName(QString::fromUtf8(child.attribute("name").value()), name))
            return child;
    }
    // This is a null node, which tests false in WriteItemProperties.
    return {};
}

bool WriteItemProperties(pugi::xml_node folder, const QString &name, int priorityIndex, bool hidden)
{
    pugi::xml_node item = FindItem(folder, name);
    if (!item)
        return false;
    // StoredValue is empty for an index outside the levels, such as -1 from a combo box with no
    // current entry. Then only "hidden" is written.
    const QString priority = ItemPriority::StoredValue(priorityIndex);
    if (!priority.isEmpty())
        compilation::SetItemAttr(item, "priority", priority.toUtf8().constData());
    compilation::SetItemAttr(item, "hidden", hidden ? "1" : "0");
    return true;
}

QIcon ItemIcon(bool isFolder, const QString &sourcePath, const QString &itemName)
{
    QFileIconProvider provider;
    if (isFolder)
        return provider.icon(QFileIconProvider::Folder);
    // The source file decides the icon only when it exists; an empty or missing source path falls
    // back to the item name's extension.
    if (!sourcePath.isEmpty() && QFileInfo::exists(sourcePath))
        return provider.icon(QFileInfo(sourcePath));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(itemName, QMimeDatabase::MatchExtension);
    // The extension's MIME type names a theme icon, and the generic file icon stands in when the
    // theme lacks it. For example, "notes.txt" looks up the icon named for text/plain.
    return QIcon::fromTheme(type.iconName(), provider.icon(QFileIconProvider::File));
}

}   // namespace unit_Properties

Tfrm_Properties::Tfrm_Properties(QWidget *owner, IHostProperties &host) : QDialog(owner), m_host(host)
{
    using DialogChrome::Text;
    using PropertiesChrome::ValueBox;
    PropertiesChrome::SetUpWindow(this, "frm_Properties");

    img_Icon = PropertiesChrome::IconLabel(this);
    txt_Name = ValueBox(this, "txt_Name");
    txt_Type = ValueBox(this, "txt_Type");
    txt_Source = ValueBox(this, "txt_Source");
    txt_Size = ValueBox(this, "txt_Size");
    txt_Modified = ValueBox(this, "txt_Modified");
    cb_Priority = PropertiesChrome::PriorityBox(this);
    chk_Hidden = PropertiesChrome::HiddenBox(this);
    btn_OK = PropertiesChrome::OkButton(this);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Properties::btn_OKClick);

    PropertiesChrome::Arrange(this, img_Icon, txt_Name,
                              {{Text("Captions2", "DataColumn3", "Type") + QLatin1Char(':'), txt_Type},
                               {Text("Strings2", "Source", "Source:"), txt_Source},
                               {Text("Captions2", "DataColumn2", "Size") + QLatin1Char(':'), txt_Size},
                               {Text("v5.2", "Modified", "Modified:"), txt_Modified},
                               {PropertiesChrome::PriorityCaption(), cb_Priority}},
                              chk_Hidden, btn_OK);
}

void Tfrm_Properties::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    DialogChrome::PaintNow(this);
    // The icon is chosen here, not in the constructor, because IsFolder and the text fields are
    // filled after construction.
    img_Icon->setPixmap(unit_Properties::ItemIcon(IsFolder, txt_Source->text(), txt_Name->text()).pixmap(32, 32));
}

void Tfrm_Properties::keyPressEvent(QKeyEvent *event)
{
    // Only Escape without modifiers is taken; other keys, and Escape with a modifier, get the
    // default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btn_OKClick();   // the OK button is also the cancel button
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrm_Properties::btn_OKClick()
{
    QString selected;
    // lw_Files may be null. In that case, or when no row is selected or current, nothing is
    // written, but the dialog still accepts.
    if (QTreeWidget *files = m_host.lw_Files()) {
        const auto items = files->selectedItems();
        if (!items.isEmpty())
            selected = items.first()->text(0);
        else if (files->currentItem())
            selected = files->currentItem()->text(0);
    }
    if (!selected.isEmpty())
        unit_Properties::WriteItemProperties(m_host.GlobalNode(), selected, cb_Priority->currentIndex(), chk_Hidden->isChecked());
    accept();
}
