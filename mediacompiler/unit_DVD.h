// The DVD mode dialog: how a new DVD compilation is burned. "Convert files and burn" converts its
// videos to DVD MPEG-2 first, "Burn VIDEO_TS folder" burns a DVD-Video folder as a video DVD (the
// folder chosen here is then added to the compilation), "Burn files without conversion" burns the
// items as they are. OK is the only way out: Escape and the window's close do nothing.
//
//     Tfrm_DVD frm_DVD(this);
//     frm_DVD.exec();
//     ApplyChoice(frm_DVD.Choice());  ...  drop_List << frm_DVD.Folder();
#pragma once

#include "common/dialogs/DialogChrome.h"
#include "mediacompiler/MediaModes.h"

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace unit_DVD {

// The folder a VIDEO_TS choice adds: `chosen` itself when it is a VIDEO_TS folder or holds none,
// else its VIDEO_TS folder (a parent was chosen, as the authoring tools' output folder is).
// Names are compared without regard to the case of A-Z; "VIDEO_TS" itself wins over another case.
QString VideoTsFolderOf(const QString &chosen);

}   // namespace unit_DVD

class Tfrm_DVD : public TGuardedDialog {
    Q_OBJECT
public:
    explicit Tfrm_DVD(QWidget *owner);

    QRadioButton *chk_Convert, *chk_TS, *chk_AsIS;
    QLabel *lbl_Convert, *lbl_TS;
    QPushButton *btn_OK;
    // The folder browser of the VIDEO_TS choice (dlg_Browse); the chosen folder, empty when
    // cancelled. Replaceable for tests.
    std::function<QString()> BrowseFolder;

    // The choice made with OK (the first one until then).
    pellamy::DvdChoice Choice() const { return m_choice; }
    // The VIDEO_TS folder to add: chosen with the VIDEO_TS choice (or the VIDEO_TS folder of the
    // chosen one) and existing when OK was pressed; empty otherwise.
    QString Folder() const { return m_folder; }

    void btn_OKClick();

private:
    pellamy::DvdChoice m_choice = pellamy::DvdChoice::Convert;
    QString m_folder;
};
