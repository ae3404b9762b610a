#pragma once
// Properties of one compilation item: Tfrm_Properties shows what the host filled in and, on OK,
// writes the chosen priority and hidden flag to the item's element (the child of the host's
// GlobalNode named like the selected item of lw_Files). Escape counts as OK, as the OK button is
// also the cancel button; closing the window by its close box writes nothing.

#include "common/HostContract.h"

#include <QDialog>
#include <QIcon>
#include <pugixml.hpp>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace unit_Properties {

// First child element of `folder` whose "name" attribute matches `name` (ignoring the case of the
// letters A to Z only, as everywhere in a compilation); empty when none.
pugi::xml_node FindItem(pugi::xml_node folder, const QString &name);

// Writes "priority" (the stored value of `priorityIndex`; an index outside the five levels leaves
// the attribute as it is) and "hidden" ("1"/"0") on the item `name` of `folder`. False when no
// child matches, and then nothing is written.
bool WriteItemProperties(pugi::xml_node folder, const QString &name, int priorityIndex, bool hidden);

// The icon of an item: for a folder the folder icon; otherwise the icon of the source file's
// type when the file exists, else the icon for the type the item name's extension suggests.
QIcon ItemIcon(bool isFolder, const QString &sourcePath, const QString &itemName);

}   // namespace unit_Properties

class Tfrm_Properties : public QDialog {
    Q_OBJECT
public:
    Tfrm_Properties(QWidget *owner, IHostProperties &host);

    bool IsFolder = false;

    QLabel *img_Icon;
    QLineEdit *txt_Name;
    QLineEdit *txt_Type;
    QLineEdit *txt_Source;
    QLineEdit *txt_Size;
    QLineEdit *txt_Modified;
    QComboBox *cb_Priority;
    QCheckBox *chk_Hidden;
    QPushButton *btn_OK;

    void btn_OKClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    IHostProperties &m_host;
};
