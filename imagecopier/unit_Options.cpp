/*
 * Builds the image copier's read-options dialog over a `CopyOptions` reference owned by the
 * caller. The constructor lays out a single "Read" tab, fills the controls from the referenced
 * fields and then sets the retry controls' enabled state. Default refills only the controls, from
 * a default-built `CopyOptions`. OK checks the cache box, copies every control back into the
 * referenced fields and passes a writer of those fields to `SaveAndAccept`. Until OK, the caller's
 * fields stay as they were.
 */
#include "imagecopier/unit_Options.h"

#include "common/IniFile.h"
#include "common/dialogs/DialogChrome.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace drevik {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

using DialogChrome::Named;

// The items are "1" up to kRetryIndexMax + 1, so the index and the shown count differ by one: a
// stored retry value of 0 selects the item "1".
QComboBox *RetryList(QWidget *parent, const char *name)
{
    auto *c = Named(new QComboBox(parent), name);
    for (int count = 1; count <= drevik::kRetryIndexMax + 1; ++count)
        c->addItem(QString::number(count));
    return c;
}

}   // namespace

Tfrm_Options::Tfrm_Options(QWidget *owner, drevik::CopyOptions &fields, const QString &settingsFile)
    : TOptionsDialog(owner, settingsFile), fields_(fields)
{
    // The size is fixed, so the single tab and the shared button row always get the same room.
    setFixedSize(516, 381);
    auto *root = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    root->addWidget(PageControl1);

    tab_Read = Named(new QWidget, "tab_Read");
    auto *grid = new QGridLayout(tab_Read);
    // The arguments of `T` are the language file's section, its key and the English text used when
    // the key is missing.
    chk_Retry = Named(new QCheckBox(T("v4.6", "Retry", "Retry to read bad sector"), tab_Read), "chk_Retry");
    lbl_Hardware = new QLabel(T("v18.0", "Hardware", "Hardware retry count:"), tab_Read);
    cb_Hardware = RetryList(tab_Read, "cb_Hardware");
    lbl_Software = new QLabel(T("v18.0", "Software", "Software retry count:"), tab_Read);
    cb_Software = RetryList(tab_Read, "cb_Software");
    chk_Blank = Named(new QCheckBox(T("v4.6", "Blank", "Replace bad sectors with blank sectors"), tab_Read), "chk_Blank");
    chk_FullCapacity = Named(new QCheckBox(T("v18.0", "FullCapacity", "Backup full capacity"), tab_Read), "chk_FullCapacity");
    chk_Lowest = Named(new QCheckBox(T("v18.0", "LowRead", "Use lowest read speed"), tab_Read), "chk_Lowest");
    lbl_Cache = new QLabel(T("v6.0", "CacheMB", "Cache size (MB):"), tab_Read);
    ud_Cache = Named(new QSpinBox(tab_Read), "ud_Cache");
    // QSpinBox clamps `setValue` to this range, so a stored Buffer outside it shows as the nearest
    // bound.
    ud_Cache->setRange(drevik::kCacheMin, drevik::kCacheMax);
    grid->addWidget(chk_Retry, 0, 0, 1, 2);
    grid->addWidget(lbl_Hardware, 1, 0);
    grid->addWidget(cb_Hardware, 1, 1);
    grid->addWidget(lbl_Software, 2, 0);
    grid->addWidget(cb_Software, 2, 1);
    grid->addWidget(chk_Blank, 3, 0, 1, 2);
    grid->addWidget(chk_FullCapacity, 4, 0, 1, 2);
    grid->addWidget(chk_Lowest, 5, 0, 1, 2);
    grid->addWidget(lbl_Cache, 6, 0);
    grid->addWidget(ud_Cache, 6, 1);
    grid->setRowStretch(7, 1);
    PageControl1->addTab(tab_Read, T("v3.1.2", "Read", "Read"));

    root->addLayout(ButtonRow());

    // The signal is connected before `LoadControls`, so a change to chk_Retry while loading
    // already re-enables or disables the retry counts.
    connect(chk_Retry, &QCheckBox::toggled, this, &Tfrm_Options::chk_RetryClick);

    LoadControls(fields_);
    // `toggled` fires only on a change; when the loaded Retry equals the box's starting state,
    // only this call brings the counts' enabled state in line.
    chk_RetryClick();
}

void Tfrm_Options::LoadControls(const drevik::CopyOptions &o)
{
    ud_Cache->setValue(o.Buffer);
    chk_Lowest->setChecked(o.LowestSpeed);
    chk_Retry->setChecked(o.Retry);
    chk_Blank->setChecked(o.Blank);
    chk_FullCapacity->setChecked(o.FullCapacity);
    // The stored retry values are used directly as list indexes; see `RetryList` for the
    // off-by-one between index and count.
    cb_Hardware->setCurrentIndex(o.HardwareRetry);
    cb_Software->setCurrentIndex(o.SoftwareRetry);
}

void Tfrm_Options::chk_RetryClick()
{
    const bool on = chk_Retry->isChecked();
    // The two count lists and their labels follow the Retry tick. The stored counts are still read
    // and saved when Retry is off.
    for (QWidget *w : std::initializer_list<QWidget *>{cb_Hardware, cb_Software, lbl_Hardware, lbl_Software})
        w->setEnabled(on);
}

// Only the controls are reset here. The caller's fields change only on OK, so cancelling after
// Default keeps the old values.
void Tfrm_Options::btn_DefaultClick() { LoadControls(drevik::CopyOptions{}); }

void Tfrm_Options::btn_OKClick()
{
    // A cache box left empty (or holding what is no number of its range) changes nothing.
    if (!ud_Cache->hasAcceptableInput()) {
        platform::Messages().Show(
            this, QMessageBox::Warning,
            QStringLiteral("The cache size must be a number from %1 to %2 MB.").arg(drevik::kCacheMin).arg(drevik::kCacheMax));
        ud_Cache->setFocus();
        return;
    }
    // The fields are assigned before `SaveAndAccept` runs, so the writer below serialises exactly
    // these new values.
    drevik::CopyOptions &f = fields_;
    f.Retry = chk_Retry->isChecked();
    f.Blank = chk_Blank->isChecked();
    f.HardwareRetry = cb_Hardware->currentIndex();
    f.SoftwareRetry = cb_Software->currentIndex();
    f.FullCapacity = chk_FullCapacity->isChecked();
    f.Buffer = ud_Cache->value();
    f.LowestSpeed = chk_Lowest->isChecked();
    SaveAndAccept([this](IniFile &ini) { drevik::WriteOptions(ini, fields_); });
}

}   // namespace drevik
