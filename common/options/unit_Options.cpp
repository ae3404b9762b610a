/*
 * Builds the compiler's options dialog with six tabs: Burn, Boot, ISO, UDF, Dates and Labels. It
 * fills the dialog from a burn::OptionFields reference on first show and writes the values back on
 * OK. The Burn and Labels pages come from OptionPages, and their widgets are copied into the
 * dialog's own members. Three "automatic settings" boxes each govern a group of controls: ticking
 * a box stashes the user's values in AutomaticValues.manual, shows fixed values and disables the
 * group. Unticking restores the stashed values, and so does OK before it reads the controls, so
 * the fields always get the user's own values. Which tabs are visible depends on boot mode, file
 * system and program.
 */
#include "common/options/unit_Options.h"

#include "common/IniFile.h"
#include "common/dialogs/DialogChrome.h"
#include "common/options/OptionPages.h"
#include "common/unit_Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace options {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

using DialogChrome::Named;

// The validator checks the whole text against "[0-9]*". "1984" and an empty box pass; "-1" or
// "7c0" cannot be typed.
QLineEdit *Edit(QWidget *parent, const char *name, int maxLength, bool digitsOnly = false)
{
    auto *e = Named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    if (digitsOnly)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// The items are added in order, so a combo's index is the value stored in the fields; reordering
// the items changes what is saved.
QComboBox *Combo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = Named(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

// A list index within the list, or -1 so that the field keeps a value the list cannot show.
void Select(QComboBox *c, int index) { c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1); }
// Works with Select: if the field holds 7 and the combo has only 5 items, Select shows no item
// (index -1), and Take then leaves 7 in the field on OK.
void Take(const QComboBox *c, int &field)
{
    if (c->currentIndex() >= 0)
        field = c->currentIndex();
}

}   // namespace

// bootMode and cb_FS only decide which tabs are visible, and program also decides the Burn tab,
// the Multilabel box and the fixed size.
Tfrm_Options::Tfrm_Options(QWidget *owner, burn::OptionFields &fields, bool bootMode, int cb_FS, burn::Program program,
                           const QString &settingsFile)
    : TOptionsDialog(owner, settingsFile), fields_(fields), program_(program)
{
    auto *root = new QVBoxLayout(this);
    pc_Options = Named(new QTabWidget(this), "pc_Options");
    root->addWidget(pc_Options);

    // ---- Burn ----
    burn_ = options::MakeBurnPage(true);
    // A const alias of burn_. burn_ itself stays a member because LoadBurnPage and TakeBurnPage
    // need the whole struct later.
    const options::BurnPage &burn = burn_;
    // These members point to the same widgets as the page struct. Code may use either, but the
    // widgets exist only once.
    tab_Burn = burn.tab;
    lbl_Copies = burn.lbl_Copies;
    ud_Copies = burn.ud_Copies;
    lbl_Cache = burn.lbl_Cache;
    ud_Cache = burn.ud_Cache;
    chk_Lowest = burn.chk_Lowest;
    chk_OPC = burn.chk_OPC;
    chk_BurnProof = burn.chk_BurnProof;
    chk_Eject = burn.chk_Eject;
    chk_Finalize = burn.chk_Finalize;
    chk_Verify = burn.chk_Verify;

    // ---- Boot ----
    tab_Boot = Named(new QWidget, "tab_Boot");
    {
        auto *form = new QFormLayout(tab_Boot);
        lbl_BootImage = new QLabel(T("Settings", "BootImage", "Boot image file:"), tab_Boot);
        txt_BootImage = Edit(tab_Boot, "txt_BootImage", 32767);
        btn_Browse = Named(new QPushButton(QStringLiteral("..."), tab_Boot), "btn_Browse");
        auto *row = new QHBoxLayout;
        row->addWidget(txt_BootImage);
        row->addWidget(btn_Browse);
        form->addRow(lbl_BootImage, row);
        chk_AutoBoot = Named(new QCheckBox(T("v3.1.3", "Auto", "Use automatic settings"), tab_Boot), "chk_AutoBoot");
        form->addRow(chk_AutoBoot);
        lbl_Emulation = new QLabel(T("Settings", "Emulation", "Emulation type:"), tab_Boot);
        cb_Emulation = Combo(tab_Boot, "cb_Emulation",
                             {T("Settings", "NoEmulation", "No emulation"), T("Settings", "Floppy1", "Floppy emulation 1.20MB"),
                              T("Settings", "Floppy2", "Floppy emulation 1.44MB"),
                              T("Settings", "Floppy3", "Floppy emulation 2.88MB"),
                              T("Settings", "HDDEmulation", "Hard drive emulation")});
        lbl_Platform = new QLabel(T("v6.0", "Platform", "Platform:"), tab_Boot);
        // The order of the items must agree with the constants such as bp80x86 that the automatic
        // values below store as combo indices.
        cb_Platform = Combo(tab_Boot, "cb_Platform", {QStringLiteral("80x86"), QStringLiteral("PowerPC"), QStringLiteral("Mac")});
        lbl_Sector = new QLabel(T("Settings", "Sectors", "Sectors:"), tab_Boot);
        // Sectors and segment are digit-only and hold at most five characters. They are still kept
        // as text in the fields.
        txt_Sector = Edit(tab_Boot, "txt_Sector", 5, true);
        lbl_Segment = new QLabel(T("Settings", "Segment", "Load segment:"), tab_Boot);
        txt_Segment = Edit(tab_Boot, "txt_Segment", 5, true);
        lbl_BootMessage = new QLabel(T("v6.0", "BootMsg", "Boot message:"), tab_Boot);
        txt_BootMessage = Edit(tab_Boot, "txt_BootMessage", 32767);
        form->addRow(lbl_Emulation, cb_Emulation);
        form->addRow(lbl_Platform, cb_Platform);
        form->addRow(lbl_Sector, txt_Sector);
        form->addRow(lbl_Segment, txt_Segment);
        form->addRow(lbl_BootMessage, txt_BootMessage);
    }

    // ---- ISO ----
    tab_ISO = Named(new QWidget, "tab_ISO");
    {
        auto *form = new QFormLayout(tab_ISO);
        chk_AutoISO = Named(new QCheckBox(T("v3.1.3", "Auto", "Use automatic settings"), tab_ISO), "chk_AutoISO");
        form->addRow(chk_AutoISO);
        lbl_FileSystem = new QLabel(T("Settings", "FileSystem", "File system") + QLatin1Char(':'), tab_ISO);
        // Index 0 is plain ISO 9660. The automatic ISO value stores 0, which selects this first
        // item.
        cb_FileSystem = Combo(tab_ISO, "cb_FileSystem", {QStringLiteral("ISO 9660"), QStringLiteral("ISO 9660 + Joliet")});
        lbl_Length = new QLabel(T("v3.1.3", "Length", "File name length:"), tab_ISO);
        cb_Length = Combo(tab_ISO, "cb_Length",
                          {QStringLiteral("ISO Level 1 (11 chars)"), QStringLiteral("ISO Level 2 (31 chars)"),
                           QStringLiteral("ISO Level 3 (128 chars)")});
        form->addRow(lbl_FileSystem, cb_FileSystem);
        form->addRow(lbl_Length, cb_Length);
        chk_Depth = Named(new QCheckBox(T("v3.1.3", "AllowDirs", "Allow path depth of more than 8 directories"), tab_ISO),
                          "chk_Depth");
        chk_Ext = Named(new QCheckBox(T("v3.1.3", "Add", "Add \";1\" ISO file version extension"), tab_ISO), "chk_Ext");
        form->addRow(chk_Depth);
        form->addRow(chk_Ext);
    }

    // ---- UDF ----
    tab_UDF = Named(new QWidget, "tab_UDF");
    {
        auto *form = new QFormLayout(tab_UDF);
        chk_AutoUDF = Named(new QCheckBox(T("v3.1.3", "Auto", "Use automatic settings"), tab_UDF), "chk_AutoUDF");
        form->addRow(chk_AutoUDF);
        lbl_UDFPartition = new QLabel(T("v3.1.3", "Partition", "UDF partition type:"), tab_UDF);
        cb_UDFPartition = Combo(tab_UDF, "cb_UDFPartition",
                                {T("v6.4", "Physical", "Physical"), T("v6.4", "Virtual", "Virtual"),
                                 T("v6.4", "Sparable", "Sparable")});
        lbl_UDFVersion = new QLabel(T("v3.1.3", "FSVersion", "File system version:"), tab_UDF);
        cb_UDFVersion = Combo(tab_UDF, "cb_UDFVersion",
                              {QStringLiteral("1.02"), QStringLiteral("1.50"), QStringLiteral("2.00"), QStringLiteral("2.01"),
                               QStringLiteral("2.50"), QStringLiteral("2.60")});
        form->addRow(lbl_UDFPartition, cb_UDFPartition);
        form->addRow(lbl_UDFVersion, cb_UDFVersion);
    }

    // ---- Dates ----
    tab_Dates = Named(new QWidget, "tab_Dates");
    {
        auto *form = new QFormLayout(tab_Dates);
        // The three radio buttons share the parent tab_Dates and are auto-exclusive by default, so
        // ticking one unticks the others.
        chk_Original = Named(new QRadioButton(T("v5.2", "Original", "Use original file dates"), tab_Dates), "chk_Original");
        chk_Compilation = Named(new QRadioButton(T("v5.2", "Compilation", "Use compilation date as file dates"), tab_Dates),
                                "chk_Compilation");
        chk_Custom = Named(new QRadioButton(T("v5.2", "Custom", "Use custom file dates:"), tab_Dates), "chk_Custom");
        form->addRow(chk_Original);
        form->addRow(chk_Compilation);
        form->addRow(chk_Custom);
        const auto pickers = [&](const char *key, const char *def, QLabel *&label, QDateEdit *&date, QTimeEdit *&time,
                                 const char *dateName, const char *timeName) {
            label = new QLabel(T("v5.2", key, def), tab_Dates);
            date = Named(new QDateEdit(tab_Dates), dateName);
            date->setCalendarPopup(true);
            time = Named(new QTimeEdit(tab_Dates), timeName);
            // Shows seconds as well, so a custom time keeps the full hh:mm:ss that btn_OKClick
            // combines into the QDateTime.
            time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            auto *row = new QHBoxLayout;
            row->addWidget(date);
            row->addWidget(time);
            form->addRow(label, row);
        };
        pickers("Created", "Created:", lbl_Created, dt_Created, dt_Created2, "dt_Created", "dt_Created2");
        pickers("Modified", "Modified:", lbl_Modified, dt_Modified, dt_Modified2, "dt_Modified", "dt_Modified2");
        pickers("Accessed", "Accessed:", lbl_Accessed, dt_Accessed, dt_Accessed2, "dt_Accessed", "dt_Accessed2");
    }

    // ---- Labels ----
    labels_ = options::MakeLabelsPage([this](QFormLayout *form) {
        // This runs inside MakeLabelsPage, so the box lands between the placeholders and the
        // identifiers. It is created without a parent; addRow places it on the Labels tab.
        chk_Multilabel = Named(new QCheckBox(T("v11.0", "MultiLabel", "Use original disc name for new sessions")),
                               "chk_Multilabel");
        form->addRow(chk_Multilabel);
    });
    tab_Labels = labels_.tab;
    lbl_DiscName = labels_.lbl_DiscName;
    txt_DiscName = labels_.txt_DiscName;
    lbl_Time = labels_.lbl_Time;
    lbl_Day = labels_.lbl_Day;
    lbl_Month = labels_.lbl_Month;
    lbl_Year = labels_.lbl_Year;
    lbl_DiscNumber = labels_.lbl_DiscNumber;
    lbl_Application = labels_.lbl_Application;
    txt_App = labels_.txt_App;
    lbl_DataPreparer = labels_.lbl_DataPreparer;
    txt_DataPrep = labels_.txt_DataPrep;
    lbl_Publisher = labels_.lbl_Publisher;
    txt_Publisher = labels_.txt_Publisher;
    lbl_Abstract = labels_.lbl_Abstract;
    txt_Abstr = labels_.txt_Abstr;
    lbl_Bibliography = labels_.lbl_Bibliography;
    txt_Bibl = labels_.txt_Bibl;
    lbl_Copyright = labels_.lbl_Copyright;
    txt_Copyr = labels_.txt_Copyr;
    lbl_Set = labels_.lbl_Set;
    txt_VolumeSet = labels_.txt_VolumeSet;
    lbl_System = labels_.lbl_System;
    txt_SystemID = labels_.txt_SystemID;

    pc_Options->addTab(tab_Burn, T("Settings", "Burn", "Burn"));
    pc_Options->addTab(tab_Boot, T("Settings", "Boot", "Boot"));
    pc_Options->addTab(tab_ISO, QStringLiteral("ISO"));
    pc_Options->addTab(tab_UDF, QStringLiteral("UDF"));
    pc_Options->addTab(tab_Dates, T("Settings", "Dates", "Dates"));
    pc_Options->addTab(tab_Labels, T("Settings", "Labels", "Labels"));
    // With bootMode, Boot and ISO are shown and UDF is hidden. Without it, fsUDF shows only UDF,
    // fsISO shows only ISO, and any other file system shows both.
    pc_Options->setTabVisible(pc_Options->indexOf(tab_Boot), bootMode);
    pc_Options->setTabVisible(pc_Options->indexOf(tab_ISO), bootMode || cb_FS != burn::fsUDF);
    pc_Options->setTabVisible(pc_Options->indexOf(tab_UDF), !bootMode && cb_FS != burn::fsISO);
    if (program == burn::Program::Tamberin) {
        // An image is written to a file: no burn switches, copies or cache, and no session to name.
        pc_Options->setTabVisible(pc_Options->indexOf(tab_Burn), false);
        chk_Multilabel->hide();
        // Burn is the first tab and is now hidden, so the first tab that is still visible is
        // selected by hand.
        QWidget *first = bootMode ? tab_Boot : cb_FS == burn::fsUDF ? tab_UDF : tab_ISO;
        pc_Options->setCurrentWidget(first);
    }

    root->addLayout(ButtonRow());
    if (program == burn::Program::Tamberin)
        setFixedSize(516, 381);

    // What the automatic settings give the engine (burn::ApplyEngineOptions).
    const auto governs = [](AutomaticValues &group, QCheckBox *box, QList<QPair<QWidget *, QVariant>> values) {
        // Pairs each governed control with its automatic value. The value's type must suit the
        // control: an index for a combo, a bool for a checkbox, a string for a line edit.
        group.box = box;
        group.automatic = std::move(values);
    };
    // automatic_[0] is Boot, [1] is ISO and [2] is UDF. The chk_Auto*Click handlers use the same
    // indices.
    governs(automatic_[0], chk_AutoBoot,
            {{cb_Emulation, beFloppy144},
             {cb_Platform, bp80x86},
             {txt_Sector, QStringLiteral("1")},
             {txt_Segment, QStringLiteral("1984")},
             {txt_BootMessage, QString::fromLatin1(burn::kDefaultBootMessage)}});
    governs(automatic_[1], chk_AutoISO, {{cb_FileSystem, 0}, {cb_Length, ilLevel2}, {chk_Depth, true}});
    governs(automatic_[2], chk_AutoUDF, {{cb_UDFVersion, uv201}, {cb_UDFPartition, upPhysical}});

    // toggled is emitted for a setChecked call from code as well as for a click. The handlers
    // ignore the bool argument and read the box state themselves.
    connect(btn_Browse, &QPushButton::clicked, this, &Tfrm_Options::btn_BrowseClick);
    connect(chk_AutoBoot, &QCheckBox::toggled, this, &Tfrm_Options::chk_AutoBootClick);
    connect(chk_AutoISO, &QCheckBox::toggled, this, &Tfrm_Options::chk_AutoISOClick);
    connect(chk_AutoUDF, &QCheckBox::toggled, this, &Tfrm_Options::chk_AutoUDFClick);
    // Each change of choice toggles two buttons, so chk_CustomClick runs twice. It only reads
    // chk_Custom, so the result is the same.
    for (QRadioButton *r : {chk_Original, chk_Compilation, chk_Custom})
        connect(r, &QRadioButton::toggled, this, &Tfrm_Options::chk_CustomClick);
}

// Starts from OptionFields' own defaults and differs only in turning off the ";1" version
// extension.
burn::OptionFields Tfrm_Options::DefaultButtonValues()
{
    burn::OptionFields f;
    f.Ext = false;
    return f;
}

void Tfrm_Options::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show. Showing the dialog again does not reload the fields or
    // throw away the user's edits.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrm_Options::FormShow()
{
    LoadControls(fields_);
    const auto setDate = [](QDateEdit *date, QTimeEdit *time, const QDateTime &value) {
        // An invalid stored date, such as one that was never set, shows as the current date and
        // time.
        const QDateTime v = value.isValid() ? value : QDateTime::currentDateTime();
        date->setDate(v.date());
        time->setTime(v.time());
    };
    setDate(dt_Created, dt_Created2, fields_.date_CustomCreated);
    setDate(dt_Modified, dt_Modified2, fields_.date_CustomModified);
    setDate(dt_Accessed, dt_Accessed2, fields_.date_CustomAccessed);
    (fields_.int_Date == 2 ? chk_Custom : fields_.int_Date == 1 ? chk_Compilation : chk_Original)->setChecked(true);
    // The copies are set here and not in LoadControls, so the Default button does this step
    // itself.
    ud_Copies->setValue(fields_.int_Copies);
    // setChecked emits toggled only when the state changes. A box that already had the loaded
    // state would leave its group out of step, so each handler is called explicitly to sync the
    // shown values and the enabled states.
    chk_AutoUDFClick();
    chk_AutoBootClick();
    chk_AutoISOClick();
    chk_CustomClick();
}

// Every control of the Default button's table (the dates and the copies stay as they are).
void Tfrm_Options::LoadControls(const burn::OptionFields &f)
{
    // Forgetting the showing state drops any stashed values, so the values loaded below count as
    // the user's. ShowAutomaticValues then stashes them afresh when a box ends up ticked.
    for (AutomaticValues &group : automatic_)
        group.showing = false;   // the controls get the user's values
    options::LoadBurnPage(burn_, f);
    txt_BootImage->setText(f.BootImage);
    Select(cb_Emulation, f.Emulation);
    Select(cb_Platform, f.Bootplatform);
    txt_Sector->setText(f.Sectors);
    txt_Segment->setText(f.Segment);
    txt_BootMessage->setText(f.Bootmessage);
    Select(cb_FileSystem, f.ISOFileSystem);
    Select(cb_Length, f.FileLength);
    chk_Depth->setChecked(f.Depth);
    chk_Ext->setChecked(f.Ext);
    Select(cb_UDFVersion, f.UDFVersion);
    Select(cb_UDFPartition, f.UDFPartition);
    options::LoadLabelsPage(labels_, f);
    chk_Multilabel->setChecked(f.MultiLabel);
    // The automatic-settings boxes last: ticking one shows its values over the user's, loaded above.
    chk_AutoBoot->setChecked(f.AutoBoot);
    chk_AutoISO->setChecked(f.AutoISO);
    chk_AutoUDF->setChecked(f.AutoUDF);
}

void Tfrm_Options::btn_DefaultClick()
{
    // The dates, apart from the radio choice, are left as the user set them. The copies take the
    // default's value.
    const burn::OptionFields d = DefaultButtonValues();
    LoadControls(d);
    ud_Copies->setValue(d.int_Copies);
    // Ticking Original also unticks the other two date buttons.
    chk_Original->setChecked(true);
    chk_AutoUDFClick();
    chk_AutoBootClick();
    chk_AutoISOClick();
    chk_CustomClick();
}

void Tfrm_Options::btn_OKClick()
{
    ShowManualValues();   // the fields keep the user's values behind the automatic settings
    burn::OptionFields &f = fields_;
    // The copies are taken here because TakeBurnPage does not read them.
    f.int_Copies = ud_Copies->value();
    options::TakeBurnPage(burn_, f);
    f.BootImage = txt_BootImage->text();
    f.AutoBoot = chk_AutoBoot->isChecked();
    Take(cb_Emulation, f.Emulation);
    Take(cb_Platform, f.Bootplatform);
    f.Sectors = txt_Sector->text();
    f.Segment = txt_Segment->text();
    f.Bootmessage = txt_BootMessage->text();
    f.AutoISO = chk_AutoISO->isChecked();
    Take(cb_FileSystem, f.ISOFileSystem);
    Take(cb_Length, f.FileLength);
    f.Depth = chk_Depth->isChecked();
    f.Ext = chk_Ext->isChecked();
    f.AutoUDF = chk_AutoUDF->isChecked();
    Take(cb_UDFVersion, f.UDFVersion);
    Take(cb_UDFPartition, f.UDFPartition);
    // Uses the same 0, 1, 2 coding that FormShow reads: 2 is Custom, 1 is Compilation, anything
    // else is Original.
    f.int_Date = chk_Custom->isChecked() ? 2 : chk_Compilation->isChecked() ? 1 : 0;
    // Without Custom, the stored custom dates keep their earlier values and show again next time.
    if (f.int_Date == 2) {
        f.date_CustomCreated = QDateTime(dt_Created->date(), dt_Created2->time());
        f.date_CustomModified = QDateTime(dt_Modified->date(), dt_Modified2->time());
        f.date_CustomAccessed = QDateTime(dt_Accessed->date(), dt_Accessed2->time());
    }
    options::TakeLabelsPage(labels_, f);
    f.MultiLabel = chk_Multilabel->isChecked();
    // SaveAndAccept is given a writer that stores fields_ for program_ in the IniFile it receives.
    SaveAndAccept([this](IniFile &ini) { burn::WriteOptionFields(ini, fields_, program_); });
}

void Tfrm_Options::btn_BrowseClick()
{
    // The browser opens at the path already in the box, with the given filter.
    const QString file = QFileDialog::getOpenFileName(this, QString(), txt_BootImage->text(),
                                                      QStringLiteral("Boot Image File (*.ima *.img *.bin)"));
    // A cancelled browser returns an empty name. Anything that is not an existing regular file
    // leaves the box unchanged.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        txt_BootImage->setText(file);
}

namespace {

// Reads a combo as its index and a checkbox as a bool. Any other widget is treated as a QLineEdit,
// so a governed group may hold only these three kinds of control.
QVariant ValueOf(const QWidget *w)
{
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentIndex();
    if (const auto *b = qobject_cast<const QCheckBox *>(w))
        return b->isChecked();
    return static_cast<const QLineEdit *>(w)->text();
}

void SetValue(QWidget *w, const QVariant &v)
{
    // Combos go through Select, so an index outside the list shows no item instead of a wrong one.
    if (auto *c = qobject_cast<QComboBox *>(w))
        Select(c, v.toInt());
    else if (auto *b = qobject_cast<QCheckBox *>(w))
        b->setChecked(v.toBool());
    else
        static_cast<QLineEdit *>(w)->setText(v.toString());
}

}   // namespace

// Does nothing while the shown values already match the box. Without this check, a repeated call
// would stash the automatic values as the user's. For example, with Emulation at index 0, ticking
// Auto stores 0 in manual and shows beFloppy144; unticking shows index 0 again.
void Tfrm_Options::ShowAutomaticValues(AutomaticValues &group)
{
    const bool automatic = group.box->isChecked();
    if (automatic == group.showing)
        return;
    if (automatic) {
        group.manual.clear();
        for (const auto &[control, value] : std::as_const(group.automatic)) {
            group.manual << ValueOf(control);
            SetValue(control, value);
        }
    } else {
        for (qsizetype i = 0; i < group.automatic.size(); ++i)
            SetValue(group.automatic[i].first, group.manual.value(i));
    }
    group.showing = automatic;
}

// Puts the user's values back into every group that shows automatic values, and leaves the boxes
// ticked. The Take calls in btn_OKClick then read the manual values while AutoBoot, AutoISO and
// AutoUDF are saved separately.
void Tfrm_Options::ShowManualValues()
{
    for (AutomaticValues &group : automatic_) {
        if (!group.showing)
            continue;
        for (qsizetype i = 0; i < group.automatic.size(); ++i)
            SetValue(group.automatic[i].first, group.manual.value(i));
        group.showing = false;
    }
}

void Tfrm_Options::chk_AutoBootClick()
{
    // The values are swapped before the controls are enabled or disabled, so a disabled group
    // always shows the automatic values.
    ShowAutomaticValues(automatic_[0]);
    const bool manual = !chk_AutoBoot->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_Emulation, lbl_Platform, lbl_Sector, lbl_Segment, lbl_BootMessage,
                                                       cb_Emulation, cb_Platform, txt_Sector, txt_Segment, txt_BootMessage})
        w->setEnabled(manual);
}

void Tfrm_Options::chk_AutoISOClick()
{
    ShowAutomaticValues(automatic_[1]);
    const bool manual = !chk_AutoISO->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_FileSystem, cb_FileSystem, lbl_Length, cb_Length, chk_Depth, chk_Ext})
        w->setEnabled(manual);
}

void Tfrm_Options::chk_AutoUDFClick()
{
    ShowAutomaticValues(automatic_[2]);
    const bool manual = !chk_AutoUDF->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_UDFPartition, cb_UDFPartition, lbl_UDFVersion, cb_UDFVersion})
        w->setEnabled(manual);
}

void Tfrm_Options::chk_CustomClick()
{
    // The six date and time pickers can be edited only while Custom is the chosen date mode.
    const bool custom = chk_Custom->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{dt_Created, dt_Created2, dt_Modified, dt_Modified2, dt_Accessed, dt_Accessed2})
        w->setEnabled(custom);
}

// Delegates to the Labels page, which inserts the token at the caret of txt_DiscName.
void Tfrm_Options::InsertPlaceholder(const QString &placeholder) { options::InsertPlaceholder(labels_, placeholder); }

}   // namespace options
