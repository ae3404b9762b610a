/*
 * Builds the options dialog from the shared Burn and Labels pages plus its own DVD-Video page,
 * fills the controls on the first show and writes them back on OK. The dialog holds references to
 * the caller's option fields and both video flags; OK writes into them, then SaveAndAccept stores
 * them with the mode, so Cancel leaves them as they were. Default resets only the controls, and
 * nothing is written until OK.
 */
#include "mediacompiler/unit_Options.h"

#include "common/IniFile.h"
#include "common/dialogs/DialogChrome.h"
#include "mediacompiler/Settings.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pellamy {

using DialogChrome::Text;

Tfrm_Options::Tfrm_Options(QWidget *owner, burn::OptionFields &fields, bool &pal, bool &dvdVideo, bool convertDVD,
                           pellamy::Mode mode, const QString &settingsFile)
    : TOptionsDialog(owner, settingsFile), m_fields(fields), m_pal(pal), m_dvdVideo(dvdVideo), m_convertDVD(convertDVD),
      m_mode(mode)
{
    auto *root = new QVBoxLayout(this);
    pc_Main = new QTabWidget(this);
    pc_Main->setObjectName(QStringLiteral("pc_Main"));
    root->addWidget(pc_Main);

    // The page's widgets are copied into public members so callers and tests reach them by name.
    m_burn = options::MakeBurnPage(false);
    tab_Burn = m_burn.tab;
    lbl_Copies = m_burn.lbl_Copies;
    lbl_Cache = m_burn.lbl_Cache;
    ud_Copies = m_burn.ud_Copies;
    ud_Cache = m_burn.ud_Cache;
    chk_Lowest = m_burn.chk_Lowest;
    chk_Eject = m_burn.chk_Eject;
    chk_Verify = m_burn.chk_Verify;
    chk_BurnProof = m_burn.chk_BurnProof;
    chk_OPC = m_burn.chk_OPC;

    tab_DVD = new QWidget;
    tab_DVD->setObjectName(QStringLiteral("tab_DVD"));
    {
        auto *form = new QFormLayout(tab_DVD);
        cb_NTSC = new QComboBox(tab_DVD);
        cb_NTSC->setObjectName(QStringLiteral("cb_NTSC"));
        // Index 0 is NTSC and index 1 is PAL; FormShow, btn_OKClick and btn_DefaultClick all rely
        // on this order.
        cb_NTSC->addItems({QStringLiteral("NTSC"), QStringLiteral("PAL")});
        // The fixed " (720x480)" is appended after the translated text.
        chk_Video = new QCheckBox(Text("v16.5", "DVDvideo", "Use standard DVD-Video resolution") + QStringLiteral(" (720x480)"),
                                  tab_DVD);
        chk_Video->setObjectName(QStringLiteral("chk_Video"));
        form->addRow(cb_NTSC);
        form->addRow(chk_Video);
    }

    m_labels = options::MakeLabelsPage();
    tab_Labels = m_labels.tab;
    txt_DiscName = m_labels.txt_DiscName;
    txt_Abstr = m_labels.txt_Abstr;
    txt_App = m_labels.txt_App;
    txt_Bibl = m_labels.txt_Bibl;
    txt_Copyr = m_labels.txt_Copyr;
    txt_DataPrep = m_labels.txt_DataPrep;
    txt_Publisher = m_labels.txt_Publisher;
    txt_VolumeSet = m_labels.txt_VolumeSet;
    txt_SystemID = m_labels.txt_SystemID;
    lbl_Time = m_labels.lbl_Time;
    lbl_Day = m_labels.lbl_Day;
    lbl_Month = m_labels.lbl_Month;
    lbl_Year = m_labels.lbl_Year;
    lbl_DiscNumber = m_labels.lbl_DiscNumber;

    pc_Main->addTab(tab_Burn, Text("Settings", "Burn", "Burn"));
    pc_Main->addTab(tab_DVD, QStringLiteral("DVD-Video"));
    pc_Main->addTab(tab_Labels, Text("Settings", "Labels", "Labels"));
    // The Burn page is the one shown first.
    pc_Main->setCurrentWidget(tab_Burn);

    root->addLayout(ButtonRow());
}

void Tfrm_Options::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filled only on the first show, so showing the dialog again keeps the user's edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrm_Options::FormShow()
{
    options::LoadBurnPage(m_burn, m_fields);
    // Copies are set after LoadBurnPage, from the fields' int_Copies.
    ud_Copies->setValue(m_fields.int_Copies);
    cb_NTSC->setCurrentIndex(m_pal ? 1 : 0);
    chk_Video->setChecked(m_dvdVideo);
    options::LoadLabelsPage(m_labels, m_fields);
    // Only the tab is hidden; its controls are still loaded, and OK still takes cb_NTSC and
    // chk_Video.
    pc_Main->setTabVisible(pc_Main->indexOf(tab_DVD), m_convertDVD);
}

bool Tfrm_Options::DvdPageShown() const { return pc_Main->isTabVisible(pc_Main->indexOf(tab_DVD)); }

void Tfrm_Options::btn_OKClick()
{
    // A number box left empty has no value: nothing is taken until it has one.
    if (QString box = options::EmptyNumberBox(m_burn); !box.isEmpty()) {
        // A label's trailing colon is dropped, so a label "Name:" is quoted as "Name".
        if (box.endsWith(QLatin1Char(':')))
            box.chop(1);
        platform::Messages().Show(this, QMessageBox::Warning, QStringLiteral("Please enter a number in \"%1\".").arg(box));
        return;
    }
    options::TakeBurnPage(m_burn, m_fields);
    // The fields change only after the empty-box check has passed, so a refused OK changes
    // nothing.
    m_fields.int_Copies = ud_Copies->value();
    options::TakeLabelsPage(m_labels, m_fields);
    m_dvdVideo = chk_Video->isChecked();
    m_pal = cb_NTSC->currentIndex() == 1;
    // The lambda writes the option fields, both video flags and the mode into the settings file.
    SaveAndAccept([this](IniFile &ini) { pellamy::WriteMediaOptions(ini, m_fields, m_pal, m_dvdVideo, m_mode); });
}

void Tfrm_Options::btn_DefaultClick()
{
    // Default-constructed fields hold the values the Default button shows.
    const burn::OptionFields d;   // the defaults of the Default button
    options::LoadBurnPage(m_burn, d);
    options::LoadLabelsPage(m_labels, d);
    // One copy, NTSC and the standard resolution off are the DVD-Video and copy defaults; the
    // fields stay unchanged until OK.
    ud_Copies->setValue(1);
    cb_NTSC->setCurrentIndex(0);
    chk_Video->setChecked(false);
}

}   // namespace pellamy
