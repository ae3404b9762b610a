/*
 * Builds the Burn and Labels option pages as plain structs of widget pointers. Each page comes
 * with three functions: Make creates the widgets under a new tab widget, Load copies
 * burn::OptionFields into the controls, and Take copies them back. Make must run first, because
 * Load and Take use every pointer without checking. The one exception is chk_Finalize, which
 * exists only after MakeBurnPage(true). On the Labels page, clicking a placeholder link inserts
 * its token at the caret of the disc name.
 */
#include "common/options/OptionPages.h"

#include "common/dialogs/DialogChrome.h"
#include "common/unit_Translate.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace options {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

using DialogChrome::Named;

// Creates a named line edit that accepts at most maxLength characters; longer typed or pasted text
// is cut to that length.
QLineEdit *Edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = Named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

void InsertAt(QLineEdit *edit, const QString &text)
{
    edit->insert(text);   // replaces the selection, caret after the inserted text
    // Gives focus back to the edit after a link click, so the user can keep typing right after the
    // inserted token.
    edit->setFocus();
}

}   // namespace

BurnPage MakeBurnPage(bool finalize)
{
    BurnPage p;
    // The tab has no parent here. It becomes owned once a dialog adds it to its tab control.
    p.tab = Named(new QWidget, "tab_Burn");
    p.form = new QFormLayout(p.tab);
    p.lbl_Copies = new QLabel(T("v3.1.2", "Copies", "Number of copies:"), p.tab);
    p.ud_Copies = Named(new QSpinBox(p.tab), "ud_Copies");
    p.ud_Copies->setRange(1, 99);
    p.lbl_Cache = new QLabel(T("v6.0", "CacheMB", "Cache size (MB):"), p.tab);
    p.ud_Cache = Named(new QSpinBox(p.tab), "ud_Cache");
    p.ud_Cache->setRange(0, 1024);
    p.form->addRow(p.lbl_Copies, p.ud_Copies);
    p.form->addRow(p.lbl_Cache, p.ud_Cache);
    p.chk_Lowest = Named(new QCheckBox(T("v7.1", "LowSpeed", "Use lowest write speed"), p.tab), "chk_Lowest");
    p.chk_OPC = Named(new QCheckBox(T("v3.0", "UseOPC", "Use optimum power calibration (OPC)"), p.tab), "chk_OPC");
    p.chk_BurnProof = Named(new QCheckBox(T("Settings", "Buffer", "Buffer underrun protection (BurnProof, JustLink etc.)"),
                                          p.tab),
                            "chk_BurnProof");
    p.chk_Eject = Named(new QCheckBox(T("Settings", "Eject", "Eject disc after burn process is complete"), p.tab), "chk_Eject");
    if (finalize)
        p.chk_Finalize = Named(new QCheckBox(T("Settings", "Finalize", "Finalize disc (No further writing possible)"), p.tab),
                               "chk_Finalize");
    p.chk_Verify = Named(new QCheckBox(T("Settings", "Verify", "Verify data on disc after burning"), p.tab), "chk_Verify");
    // A null chk_Finalize is skipped, so without finalize there is no empty row. The rows follow
    // the order of this list, which puts Finalize between Eject and Verify.
    for (QCheckBox *c : {p.chk_Lowest, p.chk_OPC, p.chk_BurnProof, p.chk_Eject, p.chk_Finalize, p.chk_Verify})
        if (c)
            p.form->addRow(c);
    return p;
}

void LoadBurnPage(const BurnPage &p, const burn::OptionFields &f)
{
    p.ud_Cache->setValue(f.Buffer);
    p.chk_Lowest->setChecked(f.bool_LowSpeed);
    p.chk_BurnProof->setChecked(f.BurnProof);
    p.chk_Eject->setChecked(f.Eject);
    // Without the Finalize box, the field is neither shown nor changed.
    if (p.chk_Finalize)
        p.chk_Finalize->setChecked(f.Finalize);
    p.chk_OPC->setChecked(f.OPC);
    p.chk_Verify->setChecked(f.Verify);
}

void TakeBurnPage(const BurnPage &p, burn::OptionFields &f)
{
    f.Buffer = p.ud_Cache->value();
    f.bool_LowSpeed = p.chk_Lowest->isChecked();
    f.BurnProof = p.chk_BurnProof->isChecked();
    f.Eject = p.chk_Eject->isChecked();
    // Without the Finalize box, f.Finalize keeps whatever value it already had.
    if (p.chk_Finalize)
        f.Finalize = p.chk_Finalize->isChecked();
    f.OPC = p.chk_OPC->isChecked();
    f.Verify = p.chk_Verify->isChecked();
}

QString EmptyNumberBox(const BurnPage &p)
{
    // The copies box is checked before the cache box. If the user clears the copies box,
    // hasAcceptableInput fails and the function returns the translated "Number of copies:". An
    // empty result means both boxes hold a number.
    for (const auto &[label, box] : {std::pair{p.lbl_Copies, p.ud_Copies}, std::pair{p.lbl_Cache, p.ud_Cache}})
        if (!box->hasAcceptableInput())
            return label->text();
    return QString();
}

LabelsPage MakeLabelsPage(const std::function<void(QFormLayout *)> &beforeIdentifiers)
{
    LabelsPage p;
    p.tab = Named(new QWidget, "tab_Labels");
    p.form = new QFormLayout(p.tab);
    // A local copy of the tab pointer for the lambdas below, which capture by reference only while
    // MakeLabelsPage runs.
    QWidget *tab = p.tab;
    p.lbl_DiscName = new QLabel(T("Captions2", "DiscName1", "Disc name:"), tab);
    p.txt_DiscName = Edit(tab, "txt_DiscName", 64);
    p.form->addRow(p.lbl_DiscName, p.txt_DiscName);
    auto *placeholders = new QHBoxLayout;
    // Copied into its own variable so the link handler can capture it by value. That handler runs
    // long after MakeLabelsPage has returned and p is gone.
    QLineEdit *discName = p.txt_DiscName;
    const auto placeholder = [&](const char *key, const char *def, const char *name, const char *text) {
        auto *l = Named(new QLabel(tab), name);
        // The href carries the token, such as "%yyyy%", and linkActivated passes it on. The
        // visible text is translated and HTML-escaped so that markup characters in a translation
        // are shown literally.
        l->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0066cc\">%2</a>")
                       .arg(QString::fromLatin1(text), T("v15.5", key, def).toHtmlEscaped()));
        // The links respond to the mouse only; they cannot be reached with the keyboard.
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // With the edit as the context object, the connection ends when the edit is destroyed.
        QObject::connect(l, &QLabel::linkActivated, discName, [discName](const QString &link) { InsertAt(discName, link); });
        placeholders->addWidget(l);
        return l;
    };
    p.lbl_Time = placeholder("Time", "Time", "lbl_Time", "%time%");
    p.lbl_Day = placeholder("Day", "Day", "lbl_Day", "%dd%");
    p.lbl_Month = placeholder("Month", "Month", "lbl_Month", "%mm%");
    p.lbl_Year = placeholder("Year", "Year", "lbl_Year", "%yyyy%");
    p.lbl_DiscNumber = placeholder("DiscNumber", "Disc number", "lbl_DiscNumber", "%disc%");
    // The stretch keeps the placeholder links packed at the left of their row.
    placeholders->addStretch();
    p.form->addRow(placeholders);
    // Rows added by the hook appear between the placeholder row and the identifiers, because the
    // form keeps the order in which rows are added.
    if (beforeIdentifiers)
        beforeIdentifiers(p.form);
    // Fills the caller's label and edit pointers through references and adds both as one form row,
    // so every identifier row is built the same way.
    const auto identifier = [&](const char *section, const char *key, const char *def, QLabel *&label, QLineEdit *&edit,
                                const char *name, int maxLength) {
        label = new QLabel(T(section, key, def), tab);
        edit = Edit(tab, name, maxLength);
        p.form->addRow(label, edit);
    };
    identifier("Settings", "Application", "Application:", p.lbl_Application, p.txt_App, "txt_App", 128);
    identifier("Settings", "Preparer", "Data preparer:", p.lbl_DataPreparer, p.txt_DataPrep, "txt_DataPrep", 128);
    identifier("Settings", "Publisher", "Publisher:", p.lbl_Publisher, p.txt_Publisher, "txt_Publisher", 128);
    identifier("v3.1.2", "Abstract", "Abstract file:", p.lbl_Abstract, p.txt_Abstr, "txt_Abstr", 35);
    identifier("v3.1.2", "Bibliography", "Bibliography file:", p.lbl_Bibliography, p.txt_Bibl, "txt_Bibl", 36);
    identifier("v3.1.2", "Copyright", "Copyright file:", p.lbl_Copyright, p.txt_Copyr, "txt_Copyr", 36);
    identifier("v3.1.2", "Set", "Set:", p.lbl_Set, p.txt_VolumeSet, "txt_VolumeSet", 128);
    identifier("v3.1.2", "System", "System:", p.lbl_System, p.txt_SystemID, "txt_SystemID", 31);
    return p;
}

// Only the disc-name template and the identifiers are loaded; the placeholder labels hold no data.
void LoadLabelsPage(const LabelsPage &p, const burn::OptionFields &f)
{
    p.txt_Abstr->setText(f.Abstr);
    p.txt_App->setText(f.App);
    p.txt_Bibl->setText(f.Bibl);
    p.txt_Copyr->setText(f.Copyr);
    p.txt_DataPrep->setText(f.DataPrep);
    p.txt_Publisher->setText(f.Publisher);
    p.txt_VolumeSet->setText(f.VolumeSet);
    p.txt_SystemID->setText(f.SystemID);
    p.txt_DiscName->setText(f.str_DiscTitle);
}

void TakeLabelsPage(const LabelsPage &p, burn::OptionFields &f)
{
    f.Abstr = p.txt_Abstr->text();
    f.App = p.txt_App->text();
    f.Bibl = p.txt_Bibl->text();
    f.Copyr = p.txt_Copyr->text();
    f.DataPrep = p.txt_DataPrep->text();
    f.Publisher = p.txt_Publisher->text();
    f.VolumeSet = p.txt_VolumeSet->text();
    f.SystemID = p.txt_SystemID->text();
    f.str_DiscTitle = p.txt_DiscName->text();
}

// Works the same way as a link click: it replaces any selection and focuses the disc name.
void InsertPlaceholder(const LabelsPage &p, const QString &placeholder) { InsertAt(p.txt_DiscName, placeholder); }

}   // namespace options
