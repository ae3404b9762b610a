// Pellamy's options dialog: the Burn page (switches, copies, cache), the DVD-Video page (TV
// standard and picture size of converted videos; shown only for a DVD compilation begun with
// "Convert files and burn") and the Labels page (disc-name template and ISO identifiers). OK takes
// every control into the main window's fields and writes the settings file; a number box left
// empty is told and nothing is taken or written, the dialog stays open. Cancel changes nothing;
// Default resets the controls only.
#pragma once

#include "common/burn/EngineOptions.h"
#include "common/options/OptionPages.h"
#include "common/services/OptionsDialog.h"
#include "mediacompiler/MediaModes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace pellamy {

class Tfrm_Options : public TOptionsDialog {
    Q_OBJECT
public:
    // The fields the dialog shows and sets: the option fields, bool_PAL and bool_DVDVideo.
    // `convertDVD`: the DVD-Video page is shown. `settingsFile` empty: the suite's settings file.
    Tfrm_Options(QWidget *owner, burn::OptionFields &fields, bool &pal, bool &dvdVideo, bool convertDVD, pellamy::Mode mode,
                 const QString &settingsFile = QString());

    QTabWidget *pc_Main;
    QWidget *tab_Burn, *tab_DVD, *tab_Labels;
    // Burn
    QLabel *lbl_Copies, *lbl_Cache;
    QSpinBox *ud_Copies, *ud_Cache;
    QCheckBox *chk_Lowest, *chk_Eject, *chk_Verify, *chk_BurnProof, *chk_OPC;
    // DVD-Video
    QComboBox *cb_NTSC;
    QCheckBox *chk_Video;
    // Labels
    QLineEdit *txt_DiscName, *txt_Abstr, *txt_App, *txt_Bibl, *txt_Copyr, *txt_DataPrep, *txt_Publisher, *txt_VolumeSet,
        *txt_SystemID;
    QLabel *lbl_Time, *lbl_Day, *lbl_Month, *lbl_Year, *lbl_DiscNumber;

    void FormShow();
    void btn_OKClick() override;
    void btn_DefaultClick() override;
    void InsertPlaceholder(const QString &placeholder) { options::InsertPlaceholder(m_labels, placeholder); }
    bool DvdPageShown() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    burn::OptionFields &m_fields;
    bool &m_pal, &m_dvdVideo;
    bool m_convertDVD;
    pellamy::Mode m_mode;
    options::BurnPage m_burn;
    options::LabelsPage m_labels;
    bool m_shown = false;
};

}   // namespace pellamy
