// Sonvell's options dialog: the burn settings (write method, cache, copies, underrun protection,
// eject, lowest speed, OPC) and the audio settings (CD-Text, CD-Text in Unicode, the pause of new
// tracks, titles from file names, and the normalising and converting choices that are kept but
// hidden), on the options dialogs' shared frame. OK writes the controls back to the settings and the
// copies, and saves the settings (never the copies); Cancel changes nothing; Default resets the
// controls only.
#pragma once

#include "audiocompiler/Settings.h"
#include "common/services/OptionsDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace sonvell {

class Tfrm_Options : public TOptionsDialog {
    Q_OBJECT
public:
    // `settingsFile` empty: the suite's settings file.
    Tfrm_Options(QWidget *owner, sonvell::BurnSettings &settings, int &copies, const QString &settingsFile = QString());

    QTabWidget *PageControl1;
    QWidget *tab_Burn, *tab_Audio;
    QLabel *lbl_WriteMethod, *lbl_Cache, *lbl_Copies, *lbl_Pause, *lbl_Volume;
    QComboBox *cb_Method;
    QSpinBox *ud_Cache, *ud_Copies, *txt_Pause, *ud_Volume;
    QCheckBox *chk_BurnProof, *chk_Eject, *chk_Lowest, *chk_OPC, *chk_CDTEXT, *chk_Unicode, *chk_Filename, *chk_Normalize,
        *chk_Temp;

    void FormShow();
    void btn_OKClick() override;
    void btn_DefaultClick() override;
    void chk_NormalizeClick();

private:
    sonvell::BurnSettings &m_settings;
    int &m_copies;
};

}   // namespace sonvell
