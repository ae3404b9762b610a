// Every common dialog's size and visible texts, with the English defaults and with a language
// file that translates them.

#include "DialogTestHost.h"

#include "common/dialogs/compiled.h"
#include "common/dialogs/unit_About.h"
#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_Fennaway.h"
#include "common/dialogs/unit_Init.h"
#include "common/dialogs/unit_InitFix.h"
#include "common/dialogs/unit_Input.h"
#include "common/dialogs/unit_InsertDisc.h"
#include "common/dialogs/unit_MultiProperties.h"
#include "common/dialogs/unit_Properties.h"
#include "common/dialogs/unit_Read.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// GermanTexts is an INI-style language file whose section and key pairs translate many of the
// dialogs' strings. Each dialogTexts row builds one dialog on a DialogTestHost, loading that file
// through LanguageFile first when the row asks for it, then compares the fixed size and the sorted
// list of visible texts. Texts with no key in the file stay English, as the about box's lower half
// and the texts the test sets itself show. The other tests check the about box's locale-dependent
// short date and each way of closing it.
static const QByteArray GermanTexts = R"([Language]
Codepage=0
[Buttons]
OK=Gut
Cancel=Abbrechen
Close=Schließen
[v3.0]
Scan=Laufwerke werden gesucht...
[Captions]
Gathering=Informationen werden gelesen...
Insert=Warte auf Disc
[Strings]
Erase=Disc wird gelöscht...
Format=Disc wird formatiert...
Files=Dateien:
Folders=Ordner:
[v2.3.0]
Fennaway=Disc-Informationen
[Captions3]
NoDisc=Keine Disc
[Welcome Hints]
About=Über
[Welcome About]
Version=Fassung
[v4.0]
Compiled=Erstellt am
[v2.1.2]
Properties2=Eigenschaften
Hidden=Versteckt
[Captions2]
DataColumn3=Typ
DataColumn2=Größe
[Strings2]
Source=Quelle:
[v5.2]
Modified=Geändert:
[v6.2]
Priority=Priorität
VeryLow=Sehr niedrig
Low=Niedrig
Normal=Mittel
High=Hoch
VeryHigh=Sehr hoch
[v15.5]
InitFailed=Start fehlgeschlagen
[v6.4]
Error=Fehler
)";

// The window title, then every visible label, button, panel caption and list entry.
static QStringList VisibleTexts(QDialog *dialog)
{
    // Widgets are found recursively by findChildren, and the final sort makes their order
    // irrelevant.
    QStringList texts{dialog->windowTitle()};
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // isHidden reports only widgets hidden themselves, so the check also works on dialogs
        // never shown (Init, ReadDisc, InitFix); a visible child of a hidden container would still
        // be counted.
        if (w->isHidden())
            continue;
        // Empty labels are left out, so the "" in several expected lists is the empty window
        // title; buttons count even when their text is empty.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty())
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto *tree = qobject_cast<QTreeWidget *>(w))
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                texts << tree->topLevelItem(i)->text(0);
    }
    // The test sorts its expected list the same way before comparing.
    texts.sort();
    return texts;
}

class tst_Texts : public QObject {
    Q_OBJECT
private slots:
    void dialogTexts_data();
    void dialogTexts();
    void aboutShortDate_data();
    void aboutShortDate();
    void aboutCloses_data();
    void aboutCloses();
};

void tst_Texts::dialogTexts_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("texts");

    // The expected date comes from unit_About::ShortDate and the build date, so the rows do not
    // depend on the test machine's locale or build day.
    const QString date = unit_About::ShortDate(compiled::BuildDate());
    const QString version = QString::fromLatin1(compiled::VersionText);
    // The lower half of the about box (English in both: the language file lacks these keys).
    const QString aboutSuite = "A disc-burning suite for Linux: data and boot discs, ISO images, disc backups, audio CDs and "
                               "media discs.";
    const QString aboutCredits = "Burning engine: libtessamond, with libburn for the drives and FFmpeg for audio and video.\n"
                                 "File icons: the Adwaita icon theme (CC-BY-SA 3.0 or LGPL 3).";
    // One dialog: its fixed size and the texts expected without and with the language file.
    struct Row {
        const char *dialog;
        QSize size;
        QStringList english, german;
    };
    // The erase rows show 00:00 because they are read before their timer fires. The Insert message
    // and media labels are set by the test, so they stay English in both rows, and "[E:]" comes
    // from the second drive entry, which is selected.
    const QList<Row> rows = {
        {"Init", {350, 64}, {"", "Scanning drives, please wait..."}, {"", "Laufwerke werden gesucht..."}},
        {"ReadDisc", {350, 64}, {"", "Gathering information, please wait..."}, {"", "Informationen werden gelesen..."}},
        {"QuickErase", {350, 64}, {"", "Erasing disc, please wait... 00:00"}, {"", "Disc wird gelöscht... 00:00"}},
        {"FullErase", {350, 64}, {"", "Formatting disc, please wait... 00:00"}, {"", "Disc wird formatiert... 00:00"}},
        {"InitFix", {385, 247}, {"Error", "Initialization failed", "Close"}, {"Fehler", "Start fehlgeschlagen", "Schließen"}},
        {"Insert",
         {384, 185},
         {"Waiting for disc [E:]", "OK", "Cancel", "Insert a blank disc.", "A blank DVD"},
         {"Warte auf Disc [E:]", "Gut", "Abbrechen", "Insert a blank disc.", "A blank DVD"}},
        {"Fennaway", {402, 357}, {"Disc Information", "No disc", "OK"}, {"Disc-Informationen", "Keine Disc", "Gut"}},
        {"About",
         {574, 375},
         {"About", "Quellmore", "Version: " + version, "Compiled on " + date, aboutSuite, aboutCredits},
         {"Über", "Quellmore", "Fassung: " + version, "Erstellt am " + date, aboutSuite, aboutCredits}},
        {"Properties",
         {314, 306},
         {"Properties", "Type:", "Source:", "Size:", "Modified:", "Priority:", "Very Low", "Low", "Normal", "High", "Very High",
          "Hidden", "OK"},
         {"Eigenschaften", "Typ:", "Quelle:", "Größe:", "Geändert:", "Priorität:", "Sehr niedrig", "Niedrig", "Mittel", "Hoch",
          "Sehr hoch", "Versteckt", "Gut"}},
        {"MultiProperties",
         {314, 306},
         {"Properties", "Priority:", "Very Low", "Low", "Normal", "High", "Very High", "Files:", "Folders:", "Size:", "Hidden",
          "OK"},
         {"Eigenschaften", "Priorität:", "Sehr niedrig", "Niedrig", "Mittel", "Hoch", "Sehr hoch",
          "Dateien:", "Ordner:", "Größe:", "Versteckt", "Gut"}},
        {"Input", {257, 115}, {"New folder", "Folder name:", "OK", "Cancel"}, {"New folder", "Folder name:", "Gut", "Abbrechen"}},
    };
    // Two rows per dialog, named for example "Init, English" and "Init, language file".
    for (const Row &r : rows) {
        QTest::addRow("%s, English", r.dialog) << r.dialog << false << r.size << r.english;
        QTest::addRow("%s, language file", r.dialog) << r.dialog << true << r.size << r.german;
    }
}

void tst_Texts::dialogTexts()
{
    QFETCH(QString, dialog);
    QFETCH(bool, translated);
    QFETCH(QSize, size);
    QFETCH(QStringList, texts);

    DialogTestHost host;
    // Loaded before the dialog is built and kept alive by the unique_ptr until after it closes.
    std::unique_ptr<LanguageFile> language;
    if (translated)
        language = std::make_unique<LanguageFile>(host, GermanTexts);
    // Two entries with the second selected give the Insert title its drive letter; noDisc is the
    // host state behind the "No disc" text in the disc-information row.
    host.drives->addItems({QStringLiteral("D: QMEMU First"), QStringLiteral("E: QMEMU Second")});
    host.drives->setCurrentIndex(1);
    host.noDisc = true;

    // The wait windows start their work when shown; they are checked as created (Init,
    // ReadDisc) or right after showing, before their start timer fires (erase).
    std::unique_ptr<QDialog> d;
    // Init, ReadDisc and InitFix stay unshown; all others are shown before their size and texts
    // are read.
    bool show = true;
    if (dialog == "Init") {
        d = std::make_unique<Tfrm_Init>(&host, host);
        show = false;
    } else if (dialog == "ReadDisc") {
        d = std::make_unique<Tfrm_ReadDisc>(&host, host);
        show = false;
    } else if (dialog == "QuickErase" || dialog == "FullErase") {
        auto erase = std::make_unique<Tfrm_Erase>(&host, host);
        // One class serves both erase rows; QuickErase picks the erasing text, otherwise the
        // formatting text is shown.
        erase->QuickErase = dialog == "QuickErase";
        d = std::move(erase);
    } else if (dialog == "InitFix") {
        d = std::make_unique<Tfrm_InitFix>(&host);
        show = false;   // showing it explains the failure text; see the start-up tests
    } else if (dialog == "Insert") {
        auto insert = std::make_unique<Tfrm_Insert>(&host, host);
        insert->lbl_Message->setText(QStringLiteral("Insert a blank disc."));
        insert->lbl_Media->setText(QStringLiteral("A blank DVD"));
        d = std::move(insert);
    } else if (dialog == "Fennaway") {
        d = std::make_unique<Tfrm_Fennaway>(&host, host);
    } else if (dialog == "About") {
        d = std::make_unique<Tfrm_About>(&host);
    } else if (dialog == "Properties") {
        d = std::make_unique<Tfrm_Properties>(&host, host);
    } else if (dialog == "MultiProperties") {
        d = std::make_unique<Tfrm_MultiProperties>(&host, host);
    } else if (dialog == "Input") {
        auto input = std::make_unique<Tfrm_Input>(&host);
        input->setWindowTitle(QStringLiteral("New folder"));
        input->Label1->setText(QStringLiteral("Folder name:"));
        // The edit field already has its fixed width at creation, before showing and regardless of
        // the label text just set.
        QCOMPARE(input->Edit1->width(), 225);
        d = std::move(input);
    }
    // A dialog name not handled above leaves d empty and fails here.
    QVERIFY(d);
    if (show)
        d->show();
    // Equal size, minimum and maximum mean the dialog cannot be resized.
    QCOMPARE(d->size(), size);
    QCOMPARE(d->minimumSize(), size);
    QCOMPARE(d->maximumSize(), size);
    texts.sort();
    QCOMPARE(VisibleTexts(d.get()), texts);
    d->close();
}

void tst_Texts::aboutShortDate_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    // 2 June 2026 in each locale's short format: day first with zero padding in German, month
    // first without padding in US English, year first in Swedish.
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "02.06.2026";
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << "6/2/2026";
    QTest::newRow("ISO-like Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden) << "2026-06-02";
}

void tst_Texts::aboutShortDate()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(unit_About::ShortDate(QDate(2026, 6, 2), locale), text);
}

void tst_Texts::aboutCloses_data()
{
    QTest::addColumn<QString>("target");   // object clicked, or "key"
    // Any key press closes the about box, as does a left click on any listed child widget or on
    // the dialog itself below its panel.
    QTest::newRow("key press") << "key";
    QTest::newRow("click on the panel") << "pnl_Top";
    QTest::newRow("click on the logo") << "Image1";
    QTest::newRow("click on the product name") << "lbl_Quellmore";
    QTest::newRow("click on the version") << "lbl_VersionNumber";
    QTest::newRow("click on the lower half") << "lbl_Credits";
    QTest::newRow("click below the panel") << "frm_About";
}

void tst_Texts::aboutCloses()
{
    QFETCH(QString, target);
    DialogTestHost host;
    Tfrm_About about(&host);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    if (target == "key")
        QTest::keyClick(&about, Qt::Key_A);
    else if (target == "frm_About")
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(about.width() / 2, about.height() - 10));
    else
        QTest::mouseClick(about.findChild<QWidget *>(target), Qt::LeftButton);
    // Every case must leave the dialog hidden.
    QVERIFY(!about.isVisible());
}

// A QApplication is needed because the tests build and show widgets.
QTEST_MAIN(tst_Texts)
#include "tst_dialogs_texts.moc"
