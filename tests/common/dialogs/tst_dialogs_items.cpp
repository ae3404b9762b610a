// Item properties (one and several items) and the one-line input: what each way of closing the
// dialog writes back.

#include "DialogTestHost.h"

#include "common/dialogs/ItemPriority.h"
#include "common/dialogs/unit_Input.h"
#include "common/dialogs/unit_MultiProperties.h"
#include "common/dialogs/unit_Properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sstream>

class tst_Items : public QObject {
    Q_OBJECT
private slots:
    void init();
    void propertiesWriteBack_data();
    void propertiesWriteBack();
    void propertiesCloseBoxWritesNothing();
    void priorityValues_data();
    void priorityValues();
    void multiProperties_data();
    void multiProperties();
    void input_data();
    void input();

private:
    QString FolderXml();
    std::unique_ptr<DialogTestHost> host;
};

// init runs before each data row, so every row gets a fresh host with an empty compilation node
// and file list.
void tst_Items::init() { host = std::make_unique<DialogTestHost>(); }

QString tst_Items::FolderXml()
{
    std::ostringstream out;
    // Raw format prints without indentation or line breaks, so the text compares directly with the
    // one-line expected XML.
    host->globalNode.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

enum class CloseBy { OK, Escape, CloseBox, Cancel };
Q_DECLARE_METATYPE(CloseBy)

static void CloseDialog(QDialog &dialog, CloseBy how, QPushButton *ok, QPushButton *cancel = nullptr)
{
    // The cancel button is used only for CloseBy::Cancel, and callers that pass none must not use
    // that value.
    switch (how) {
    case CloseBy::OK: QTest::mouseClick(ok, Qt::LeftButton); break;
    case CloseBy::Cancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
    case CloseBy::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
    // close() sends a non-spontaneous close event, unlike UserCloseRequest.
    case CloseBy::CloseBox: dialog.close(); break;
    }
}

void tst_Items::propertiesWriteBack_data()
{
    QTest::addColumn<QString>("folder");      // children of the compilation folder
    QTest::addColumn<QString>("selected");    // caption of the selected list item
    QTest::addColumn<int>("priorityIndex");   // as the user leaves it
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<CloseBy>("closeBy");
    QTest::addColumn<QString>("expected");

    QTest::newRow("priority and hidden written")
        << R"(<file name="a.txt" priority="50" hidden="0"/>)"
        << "a.txt" << 4 << true << CloseBy::OK << R"(<compilation><file name="a.txt" priority="100" hidden="1"/></compilation>)";
    QTest::newRow("missing attributes added to a folder in their order")
        << R"(<dir name="Docs" date="1"/>)"
        << "Docs" << 4 << true << CloseBy::OK
        << R"(<compilation><dir name="Docs" date="1" priority="100" hidden="1"/></compilation>)";
    QTest::newRow("defaults not added to a folder that leaves them out")
        << R"(<dir name="Docs"/>)"
        << "Docs" << 0 << false << CloseBy::OK << R"(<compilation><dir name="Docs"/></compilation>)";
    // "read.ME" matches "Read.me" before "READ.ME". Index 1 writes "25" to that item only.
    QTest::newRow("names differing in case: the first in document order")
        << R"(<file name="Read.me" priority="50"/><file name="READ.ME" priority="50"/>)"
        << "read.ME" << 1 << true << CloseBy::OK
        << R"(<compilation><file name="Read.me" priority="25" hidden="1"/><file name="READ.ME" priority="50"/></compilation>)";
    // Index -1 leaves the stored "33" unchanged, while the unchecked box still writes "0".
    QTest::newRow("unknown priority kept, hidden still written")
        << R"(<file name="x.bin" priority="33" hidden="1"/>)"
        << "x.bin" << -1 << false << CloseBy::OK << R"(<compilation><file name="x.bin" priority="33" hidden="0"/></compilation>)";
    // "ärger.txt" does not match "Ärger.txt", so no element changes.
    QTest::newRow("letters beyond A to Z are not folded")
        << R"(<file name="Ärger.txt" priority="50"/>)"
        << "ärger.txt" << 4 << true << CloseBy::OK << R"(<compilation><file name="Ärger.txt" priority="50"/></compilation>)";
    // Index 3 is stored as "75".
    QTest::newRow("Escape acts as the OK button")
        << R"(<file name="a.txt" priority="50" hidden="0"/>)"
        << "a.txt" << 3 << false << CloseBy::Escape
        << R"(<compilation><file name="a.txt" priority="75" hidden="0"/></compilation>)";
}

void tst_Items::propertiesWriteBack()
{
    QFETCH(QString, folder);
    QFETCH(QString, selected);
    QFETCH(int, priorityIndex);
    QFETCH(bool, hidden);
    QFETCH(CloseBy, closeBy);
    QFETCH(QString, expected);

    // globalNode has to be fetched again after reset because the old handle pointed into the
    // discarded tree.
    host->document.reset();
    QVERIFY(host->document.load_string(("<compilation>" + folder + "</compilation>").toUtf8().constData()));
    host->globalNode = host->document.child("compilation");
    // The item belongs to the host's tree. Its caption is the name the dialog looks up among the
    // folder's children.
    auto *item = new QTreeWidgetItem(host->files, QStringList{selected});
    item->setSelected(true);

    Tfrm_Properties dialog(host.get(), *host);
    // The fields are set directly rather than typed, so only the closing path varies between rows.
    dialog.txt_Name->setText(selected);
    dialog.cb_Priority->setCurrentIndex(priorityIndex);
    dialog.chk_Hidden->setChecked(hidden);
    dialog.show();
    CloseDialog(dialog, closeBy, dialog.btn_OK);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(FolderXml(), expected);
}

void tst_Items::propertiesCloseBoxWritesNothing()
{
    // This file element has only a name attribute, so any written priority or hidden attribute
    // would show up in the XML.
    QVERIFY(host->document.child("compilation").append_child("file").append_attribute("name").set_value("a.txt"));
    const QString before = FolderXml();
    (new QTreeWidgetItem(host->files, QStringList{QStringLiteral("a.txt")}))->setSelected(true);
    Tfrm_Properties dialog(host.get(), *host);
    dialog.cb_Priority->setCurrentIndex(4);
    dialog.chk_Hidden->setChecked(true);
    dialog.show();
    CloseDialog(dialog, CloseBy::CloseBox, dialog.btn_OK);
    // Even with index 4 and the box checked, the close box rejects and the XML matches its state
    // before the dialog opened.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(FolderXml(), before);
}

void tst_Items::priorityValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("very low") << "0" << 0;
    QTest::newRow("low") << "25" << 1;
    QTest::newRow("normal") << "50" << 2;
    QTest::newRow("high") << "75" << 3;
    QTest::newRow("very high") << "100" << 4;
    QTest::newRow("other number") << "60" << -1;
    QTest::newRow("empty") << "" << -1;
    // The lookup compares exact strings, so a leading space gives -1.
    QTest::newRow("padded") << " 50" << -1;
}

void tst_Items::priorityValues()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    QCOMPARE(ItemPriority::IndexOf(stored), index);
    // The round trip is checked only for the five known values.
    if (index >= 0)
        QCOMPARE(ItemPriority::StoredValue(index), stored);
}

void tst_Items::multiProperties_data()
{
    QTest::addColumn<CloseBy>("closeBy");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("OK writes the choice") << CloseBy::OK << int(QDialog::Accepted) << 3 << true;
    // Here Escape rejects the dialog, unlike Tfrm_Properties, where Escape writes back as OK does.
    QTest::newRow("Escape changes nothing") << CloseBy::Escape << int(QDialog::Rejected) << -1 << false;
    QTest::newRow("close box changes nothing") << CloseBy::CloseBox << int(QDialog::Rejected) << -1 << false;
}

void tst_Items::multiProperties()
{
    QFETCH(CloseBy, closeBy);
    QFETCH(int, result);
    QFETCH(int, priority);
    QFETCH(bool, hidden);

    // These are reset so that the expected -1 and false can only come from the dialog leaving them
    // unchanged.
    host->selHidden = false;
    host->selPriority = -1;
    Tfrm_MultiProperties dialog(host.get(), *host);
    // With a selected priority of -1, the combo box starts at index 0.
    QCOMPARE(dialog.cb_Priority->currentIndex(), 0);
    dialog.txt_Name->setText(QStringLiteral("3 items"));
    dialog.show();
    dialog.cb_Priority->setCurrentIndex(3);
    dialog.chk_Hidden->setChecked(true);
    CloseDialog(dialog, closeBy, dialog.btn_OK);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    // After OK, index 3 is written as the priority. Otherwise the -1 set before the dialog
    // remains.
    QCOMPARE(host->int_SelPriority(), priority);
    QCOMPARE(host->b_SelHidden(), hidden);
}

void tst_Items::input_data()
{
    QTest::addColumn<CloseBy>("closeBy");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << CloseBy::OK << int(QDialog::Accepted);
    QTest::newRow("Cancel") << CloseBy::Cancel << int(QDialog::Rejected);
    QTest::newRow("Escape") << CloseBy::Escape << int(QDialog::Rejected);
    QTest::newRow("close box") << CloseBy::CloseBox << int(QDialog::Rejected);
}

void tst_Items::input()
{
    QFETCH(CloseBy, closeBy);
    QFETCH(int, result);
    Tfrm_Input dialog(host.get());
    dialog.setWindowTitle(QStringLiteral("Rename"));
    dialog.Label1->setText(QStringLiteral("New name:"));
    dialog.Edit1->setText(QStringLiteral("old.txt"));
    dialog.show();
    // The dialog must be active so that the typed keys reach Edit1.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(dialog.Edit1, QStringLiteral("new.txt"));   // replaces the selected start text
    CloseDialog(dialog, closeBy, dialog.btn_OK, dialog.btn_Cancel);
    QCOMPARE(dialog.result(), result);
    // The edited text stays even after a rejection, so callers must check result() before using
    // it.
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("new.txt"));
}

QTEST_MAIN(tst_Items)
#include "tst_dialogs_items.moc"
