// The options dialog of the data and image compilers: burn, boot, ISO 9660, UDF, file-date and
// label options, on the options dialogs' shared frame. It shows the main window's option fields,
// and on OK writes the controls back to the fields and to the shared section of the settings
// file. The caller then refreshes the disc label and applies the options to the engine
// (burn::ApplyEngineOptions). The image maker's variant has no Burn page and no multisession
// label, and opens on the page of its file system.
#pragma once

#include "common/burn/EngineOptions.h"
#include "common/options/OptionPages.h"
#include "common/services/OptionsDialog.h"

#include <QList>
#include <QPair>
#include <QVariant>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QWidget;

namespace options {

class Tfrm_Options : public TOptionsDialog {
    Q_OBJECT
public:
    // `bootMode`: the compilation type is "BOOT"; `cb_FS`: the main window's file system (0 UDF,
    // 1 ISO, 2 ISO+UDF). `settingsFile` empty: the suite's settings file.
    Tfrm_Options(QWidget *owner, burn::OptionFields &fields, bool bootMode, int cb_FS,
                 burn::Program program = burn::Program::Corvale, const QString &settingsFile = QString());

    QTabWidget *pc_Options;
    QWidget *tab_Burn, *tab_Boot, *tab_ISO, *tab_UDF, *tab_Dates, *tab_Labels;
    // Burn
    QLabel *lbl_Copies, *lbl_Cache;
    QSpinBox *ud_Copies, *ud_Cache;
    QCheckBox *chk_Lowest, *chk_OPC, *chk_BurnProof, *chk_Eject, *chk_Finalize, *chk_Verify;
    // Boot
    QLabel *lbl_BootImage, *lbl_Emulation, *lbl_Platform, *lbl_Sector, *lbl_Segment, *lbl_BootMessage;
    QLineEdit *txt_BootImage, *txt_Sector, *txt_Segment, *txt_BootMessage;
    QPushButton *btn_Browse;
    QCheckBox *chk_AutoBoot;
    QComboBox *cb_Emulation, *cb_Platform;
    // ISO
    QCheckBox *chk_AutoISO, *chk_Depth, *chk_Ext;
    QLabel *lbl_FileSystem, *lbl_Length;
    QComboBox *cb_FileSystem, *cb_Length;
    // UDF
    QCheckBox *chk_AutoUDF;
    QLabel *lbl_UDFPartition, *lbl_UDFVersion;
    QComboBox *cb_UDFPartition, *cb_UDFVersion;
    // Dates
    QRadioButton *chk_Original, *chk_Compilation, *chk_Custom;
    QLabel *lbl_Created, *lbl_Modified, *lbl_Accessed;
    QDateEdit *dt_Created, *dt_Modified, *dt_Accessed;
    QTimeEdit *dt_Created2, *dt_Modified2, *dt_Accessed2;
    // Labels
    QLabel *lbl_DiscName, *lbl_Application, *lbl_DataPreparer, *lbl_Publisher, *lbl_Abstract, *lbl_Bibliography, *lbl_Copyright,
        *lbl_Set, *lbl_System;
    QLineEdit *txt_DiscName, *txt_App, *txt_DataPrep, *txt_Publisher, *txt_Abstr, *txt_Bibl, *txt_Copyr, *txt_VolumeSet,
        *txt_SystemID;
    QCheckBox *chk_Multilabel;
    QLabel *lbl_Time, *lbl_Day, *lbl_Month, *lbl_Year, *lbl_DiscNumber;

    void FormShow();
    void btn_OKClick() override;
    void btn_DefaultClick() override;
    void btn_BrowseClick();
    void chk_AutoBootClick();
    void chk_AutoISOClick();
    void chk_AutoUDFClick();
    void chk_CustomClick();
    void InsertPlaceholder(const QString &placeholder);

    // The values of the Default button (the settings default of Ext is on, the button's off).
    static burn::OptionFields DefaultButtonValues();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The controls one "Use automatic settings" box governs, with the values the automatic
    // settings give the engine: while the box is ticked they show those values, greyed, and the
    // user's own come back when it is cleared (and are what OK keeps).
    struct AutomaticValues {
        QCheckBox *box = nullptr;
        QList<QPair<QWidget *, QVariant>> automatic;
        QVariantList manual;
        bool showing = false;
    };
    void LoadControls(const burn::OptionFields &f);
    void ShowAutomaticValues(AutomaticValues &group);
    void ShowManualValues();

    std::array<AutomaticValues, 3> automatic_;   // boot, ISO, UDF

    burn::OptionFields &fields_;
    options::BurnPage burn_;
    options::LabelsPage labels_;
    burn::Program program_;
    bool shown_ = false;
};

}   // namespace options
