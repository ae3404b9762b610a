/*
 * Builds the options dialog's two tabs over references to the caller's BurnSettings and copy
 * count, so the dialog keeps no copy of either. The constructor lays out the controls and calls
 * FormShow to load them. btn_DefaultClick rewrites the controls alone, and btn_OKClick copies
 * every control back through the references before SaveAndAccept writes the settings with
 * WriteOptions. The Normalize box sets the enabled state of the volume controls through
 * chk_NormalizeClick.
 */
#include "audiocompiler/unit_Options.h"

#include "common/IniFile.h"
#include "common/unit_Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sonvell {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Makes a check box owned by `page`, gives it the object name `name` and appends it to `layout`
// below the widgets already there.
QCheckBox *Check(QWidget *page, QVBoxLayout *layout, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, page);
    c->setObjectName(QString::fromLatin1(name));
    layout->addWidget(c);
    return c;
}

// Makes a spin box limited to [min, max]; unlike Check it is placed in no layout, so the caller
// puts it in a form row or leaves it out.
QSpinBox *Number(QWidget *page, const char *name, int min, int max)
{
    auto *s = new QSpinBox(page);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}

}   // namespace

Tfrm_Options::Tfrm_Options(QWidget *owner, sonvell::BurnSettings &settings, int &copies, const QString &settingsFile)
    : TOptionsDialog(owner, settingsFile), m_settings(settings), m_copies(copies)
{
    PageControl1 = new QTabWidget(this);

    tab_Burn = new QWidget(PageControl1);
    auto *burn = new QVBoxLayout(tab_Burn);
    auto *burnForm = new QFormLayout;
    cb_Method = new QComboBox(tab_Burn);
    cb_Method->setObjectName(QStringLiteral("cb_Method"));
    // The item order is the index stored in BurnSettings::Method: 0 is Track-at-once, 1
    // Disc-at-once, 2 Disc-at-once /96.
    cb_Method->addItems({QStringLiteral("Track-at-once"), QStringLiteral("Disc-at-once"), QStringLiteral("Disc-at-once /96")});
    // QSpinBox clamps what FormShow sets, so a stored cache above 1024 shows as 1024 and a stored
    // copy count of 0 shows as 1.
    ud_Cache = Number(tab_Burn, "ud_Cache", 0, 1024);
    ud_Copies = Number(tab_Burn, "ud_Copies", 1, 99);
    lbl_WriteMethod = new QLabel(T("v3.0", "WriteMethod", "Write method") + QLatin1Char(':'), tab_Burn);
    lbl_Cache = new QLabel(T("v6.0", "CacheMB", "Cache size (MB):"), tab_Burn);
    lbl_Copies = new QLabel(T("v3.1.2", "Copies", "Number of copies:"), tab_Burn);
    burnForm->addRow(lbl_WriteMethod, cb_Method);
    burnForm->addRow(lbl_Cache, ud_Cache);
    burnForm->addRow(lbl_Copies, ud_Copies);
    burn->addLayout(burnForm);
    chk_BurnProof = Check(tab_Burn, burn, "chk_BurnProof",
                          T("Settings", "Buffer", "Buffer underrun protection (BurnProof, JustLink etc.)"));
    chk_Eject = Check(tab_Burn, burn, "chk_Eject", T("Settings", "Eject", "Eject disc after burn process is complete"));
    chk_Lowest = Check(tab_Burn, burn, "chk_Lowest", T("v7.1", "LowSpeed", "Use lowest write speed"));
    chk_OPC = Check(tab_Burn, burn, "chk_OPC", T("v3.0", "UseOPC", "Use optimum power calibration (OPC)"));
    burn->addStretch(1);

    tab_Audio = new QWidget(PageControl1);
    auto *audio = new QVBoxLayout(tab_Audio);
    chk_CDTEXT = Check(tab_Audio, audio, "chk_CDTEXT", T("v4.0", "WriteOnCD", "Write CD-Text"));
    chk_Unicode = Check(tab_Audio, audio, "chk_Unicode", T("v4.0", "Unicode", "Allow Unicode characters in CD-Text"));
    chk_Filename = Check(tab_Audio, audio, "chk_Filename", T("v12.4", "CDText", "Use file name as track CD-Text"));
    auto *audioForm = new QFormLayout;
    txt_Pause = Number(tab_Audio, "txt_Pause", 0, 99);
    lbl_Pause = new QLabel(T("v2.3.6", "Pause", "Pause (in seconds):"), tab_Audio);
    audioForm->addRow(lbl_Pause, txt_Pause);
    audio->addLayout(audioForm);
    // Kept with their values, not shown.
    chk_Normalize = Check(tab_Audio, audio, "chk_Normalize", T("v12.0", "Normalize", "Normalize audio tracks"));
    lbl_Volume = new QLabel(T("v12.0", "Volume", "Volume level") + QLatin1Char(':'), tab_Audio);
    ud_Volume = Number(tab_Audio, "ud_Volume", 0, 999);
    chk_Temp = Check(tab_Audio, audio, "chk_Temp", T("v12.4", "Temp", "Convert tracks before burning"));
    // Hidden widgets still hold values, so FormShow loads them and btn_OKClick saves them like the
    // shown ones; lbl_Volume and ud_Volume sit in no layout, only owned by the page.
    for (QWidget *hidden : std::initializer_list<QWidget *>{chk_Normalize, lbl_Volume, ud_Volume, chk_Temp})
        hidden->hide();
    audio->addStretch(1);

    PageControl1->addTab(tab_Burn, T("Settings", "Burn", "Burn"));
    PageControl1->addTab(tab_Audio, T("v2.3.0", "Audio", "Audio"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(ButtonRow());

    // Only Normalize has a handler: each toggle re-enables or disables the volume label and spin
    // box.
    connect(chk_Normalize, &QCheckBox::toggled, this, &Tfrm_Options::chk_NormalizeClick);
    // Loads the values after every control and the connection above exist, so the dialog opens
    // showing the stored settings.
    FormShow();
}

void Tfrm_Options::FormShow()
{
    const sonvell::BurnSettings &s = m_settings;
    chk_Filename->setChecked(s.Filename);
    chk_Temp->setChecked(s.TempTracks);
    chk_Eject->setChecked(s.Eject);
    chk_BurnProof->setChecked(s.BurnProof);
    chk_CDTEXT->setChecked(s.CDText);
    chk_Unicode->setChecked(s.Unicode);
    chk_OPC->setChecked(s.OPC);
    chk_Lowest->setChecked(s.AudioLowSpeed);
    chk_Normalize->setChecked(s.Normalize);
    txt_Pause->setValue(s.Pause);
    ud_Copies->setValue(m_copies);
    ud_Cache->setValue(s.Cache);
    // An out-of-range Method, say 5 with three items, leaves no item chosen (-1); btn_OKClick then
    // keeps the stored 5 rather than writing -1.
    cb_Method->setCurrentIndex(s.Method >= 0 && s.Method < cb_Method->count() ? s.Method : -1);
    ud_Volume->setValue(s.Volume);
    // Called directly because setChecked emits toggled only on a change: with Normalize already
    // unchecked, the volume controls would otherwise keep their enabled state.
    chk_NormalizeClick();
}

void Tfrm_Options::chk_NormalizeClick()
{
    const bool on = chk_Normalize->isChecked();
    lbl_Volume->setEnabled(on);
    ud_Volume->setEnabled(on);
}

void Tfrm_Options::btn_DefaultClick()
{
    // The controls only; nothing is stored until OK. The number of copies stays.
    for (QCheckBox *on : {chk_BurnProof, chk_Eject, chk_OPC, chk_Lowest, chk_CDTEXT})
        on->setChecked(true);
    for (QCheckBox *off : {chk_Filename, chk_Temp, chk_Normalize, chk_Unicode})
        off->setChecked(false);
    // The defaults: volume 100, cache 128 MB, no pause, and index 1, Disc-at-once.
    ud_Volume->setValue(100);
    ud_Cache->setValue(128);
    txt_Pause->setValue(0);
    cb_Method->setCurrentIndex(1);
    chk_NormalizeClick();
}

void Tfrm_Options::btn_OKClick()
{
    sonvell::BurnSettings &s = m_settings;
    s.Volume = ud_Volume->value();
    s.Normalize = chk_Normalize->isChecked();
    s.AudioLowSpeed = chk_Lowest->isChecked();
    s.BurnProof = chk_BurnProof->isChecked();
    s.Eject = chk_Eject->isChecked();
    s.CDText = chk_CDTEXT->isChecked();
    s.Unicode = chk_Unicode->isChecked();
    s.OPC = chk_OPC->isChecked();
    s.Pause = txt_Pause->value();
    if (cb_Method->currentIndex() >= 0)
        s.Method = cb_Method->currentIndex();
    // m_copies is the caller's int, so the new count reaches the caller at once, while the write
    // below covers m_settings alone.
    m_copies = ud_Copies->value();
    s.Cache = ud_Cache->value();
    s.Filename = chk_Filename->isChecked();
    s.TempTracks = chk_Temp->isChecked();
    // Every field is filled before this call, so the lambda that SaveAndAccept runs with its
    // IniFile writes the new values.
    SaveAndAccept([this](IniFile &ini) { sonvell::WriteOptions(ini, m_settings); });
}

}   // namespace sonvell
