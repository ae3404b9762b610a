// Drevik's options dialog: how a disc is read. Retry of bad sectors with the hardware and software
// retry counts, blank sectors in place of unreadable ones, the full capacity of the disc, the
// lowest read speed and the engine's cache, on the options dialogs' shared frame. It shows the main
// window's fields; OK checks the values, writes them back to the fields and to the settings file,
// and tells when the file cannot be written. The next copy uses them.
#pragma once

#include "common/services/OptionsDialog.h"
#include "imagecopier/Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace drevik {

class Tfrm_Options : public TOptionsDialog {
    Q_OBJECT
public:
    // `settingsFile` empty: the suite's settings file.
    Tfrm_Options(QWidget *owner, drevik::CopyOptions &fields, const QString &settingsFile = QString());

    QTabWidget *PageControl1;
    QWidget *tab_Read;
    QCheckBox *chk_Retry, *chk_Blank, *chk_FullCapacity, *chk_Lowest;
    QLabel *lbl_Hardware, *lbl_Software, *lbl_Cache;
    QComboBox *cb_Hardware, *cb_Software;
    QSpinBox *ud_Cache;   // the cache box with its up-down, 0 to 1024 MB

    void chk_RetryClick();
    void btn_DefaultClick() override;
    void btn_OKClick() override;

private:
    void LoadControls(const drevik::CopyOptions &o);

    drevik::CopyOptions &fields_;
};

}   // namespace drevik
