#pragma once
// What the common dialogs use of a program's main window. A main window derives from exactly
// the interfaces of the dialogs it contains, so a missing member fails at compile time. Members
// shared by several dialogs (sdk_Burner, cb_Drive, ...) are declared in each interface that uses
// them; one override in the main window serves all of them.
//
// Fields are offered as accessors returning references, so the dialogs read and write the main
// window's own storage.

#include <QString>
#include <pugixml.hpp>

class TFoxBurnerSDK;
class QComboBox;
class QTreeWidget;

// Every main window: the language file fields (see unit_Translate).
class IHostLanguage {
public:
    virtual ~IHostLanguage() = default;
    virtual QString &str_LangFile() = 0;
    virtual int &int_CodePage() = 0;
};

// Engine start-up and drive scan (Tfrm_Init, Tfrm_InitFix).
class IHostInit {
public:
    virtual ~IHostInit() = default;
    virtual TFoxBurnerSDK &sdk_Burner() = 0;
    virtual QComboBox *cb_Drive() = 0;        // drive list; entry k is engine device k + 1
    virtual QString &str_InitMessage() = 0;   // start-up failure text, empty after success
};

// Medium reading (Tfrm_ReadDisc).
class IHostReadDisc {
public:
    virtual ~IHostReadDisc() = default;
    virtual TFoxBurnerSDK &sdk_Burner() = 0;
    virtual int &IsItDVD() = 0;   // 1 CD or none, 2 DVD, 3 Blu-ray
    virtual bool &sdk_NoDisc() = 0;
};

// Insert-disc prompt (Tfrm_Insert).
class IHostInsert {
public:
    virtual ~IHostInsert() = default;
    virtual TFoxBurnerSDK &sdk_Burner() = 0;
    virtual QComboBox *cb_Drive() = 0;
    virtual bool &ModalOK() = 0;
};

// Erase (Tfrm_Erase). The host's handler of the engine's erase-done event keeps the error text
// and closes the erase dialog.
class IHostErase {
public:
    virtual ~IHostErase() = default;
    virtual TFoxBurnerSDK &sdk_Burner() = 0;
    virtual void sdk_BurnerEraseDone(const QString &Error) = 0;
};

// Disc information (Tfrm_Fennaway).
class IHostFennaway {
public:
    virtual ~IHostFennaway() = default;
    virtual TFoxBurnerSDK &sdk_Burner() = 0;
    virtual bool &sdk_NoDisc() = 0;
    virtual void DiscType(QString &Text) = 0;
};

// Properties of one item (Tfrm_Properties): the selected item of lw_Files names a child of
// GlobalNode, whose attributes "priority" and "hidden" the dialog writes.
class IHostProperties {
public:
    virtual ~IHostProperties() = default;
    virtual QTreeWidget *lw_Files() = 0;
    virtual pugi::xml_node GlobalNode() = 0;
};

// Properties of several items (Tfrm_MultiProperties).
class IHostMultiProperties {
public:
    virtual ~IHostMultiProperties() = default;
    virtual bool &b_SelHidden() = 0;
    virtual int &int_SelPriority() = 0;   // -1 for no choice
};
