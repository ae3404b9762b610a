// The editor commands of Corvale's list through the controller: what the user is asked and told,
// what the list shows afterwards, and what reaches the compilation and the change journal. The
// name rules themselves are tested with the editor library.
#include "common/dialogs/unit_MultiProperties.h"
#include "common/dialogs/unit_Properties.h"
#include "common/mainwindow/EditorController.h"
#include "datacompiler/editing/unit_Import.h"
#include "datacompiler/editing/unit_Multisession.h"
#include "platform/Fakes.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using compilation::Attr;
using compilation::CompilationDocument;
using compilation::NewItem;
using compilation::Totals;

namespace {

// Imported items are marked by the Parameter "m" and take their source under the disc root, e.g.
// "\\disc.dat", while local ones point at "/src/<name>"; the navigation test relies on this,
// because only "/src/a.txt" gets opened and an imported file opens nothing.
NewItem Item(const QString &name, qint64 size = 0, bool imported = false)
{
    NewItem i;
    i.Name = name;
    i.Date = QStringLiteral("01/02/2024 10:00:00");
    i.Size = size;
    i.Parameter = imported ? QStringLiteral("m") : QString();
    i.Source = imported ? QStringLiteral("\\") + name : QStringLiteral("/src/") + name;
    return i;
}

// A list as the main window shows it: the folder's items in document order, ".." on top below the
// root.
class Host : public mainwindow::IEditorHost {
public:
    // The tree widget the controller edits. Column 0 holds the name that Rows, Selected and Select
    // match on.
    QTreeWidget list;
    CompilationDocument doc;
    // Starts at the root element. This works because doc is declared above and so is built first;
    // moving this member above doc would read an unconstructed document.
    pugi::xml_node global = doc.RootElement();
    // Folder paths use backslashes, with "\\" alone for the root; FillList keeps path and global
    // in step.
    QString path = QStringLiteral("\\");
    // Set by hand in the constructor, not computed from doc, so each test checks only how the
    // controller adjusts these three numbers.
    Totals totals;
    editor::ChangeJournal journal;
    QString selectionText;
    bool itemsSelected = false;
    // What SaveFileList reports back, so the new-compilation test can make saving fail; the
    // counters below record how often each host callback was called.
    bool saveResult = true;
    int saves = 0, newCompilations = 0, meterUpdates = 0;

    // Root:  Docs\ (a.txt 100, Sub\),  Old\ imported (c.txt imported 300),  README.txt 50,
    //        disc.dat imported 400
    Host()
    {
        // Extended selection is needed so Select can mark several rows at once for the removal,
        // move and properties cases.
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        const pugi::xml_node root = doc.RootElement();
        const pugi::xml_node docs = doc.AppendDir(root, Item("Docs"));
        doc.AppendFile(docs, Item("a.txt", 100));
        doc.AppendDir(docs, Item("Sub"));
        const pugi::xml_node old = doc.AppendDir(root, Item("Old", 0, true));
        doc.AppendFile(old, Item("c.txt", 300, true));
        doc.AppendFile(root, Item("README.txt", 50));
        doc.AppendFile(root, Item("disc.dat", 400, true));
        // The three numbers are the local file size, then the file count, then the folder count.
        // The size counts only the local files: a.txt 100 + README.txt 50 = 150. The files are
        // a.txt, c.txt, README.txt and disc.dat, giving 4. The folders are Docs, Sub and Old,
        // giving 3.
        totals = {150, 4, 3};
        FillList(path);
    }

    QWidget *EditorWindow() override { return &list; }
    QTreeWidget *lw_Files() override { return &list; }
    CompilationDocument &Compilation() override { return doc; }
    pugi::xml_node GlobalNode() override { return global; }
    QString GlobalPath() override { return path; }
    Totals CompilationTotals() override { return totals; }
    void SetCompilationTotals(const Totals &t) override { totals = t; }
    editor::ChangeJournal &lw_ToDo() override { return journal; }
    void FillList(const QString &dir) override
    {
        path = dir;
        // Re-points global at the shown folder so the controller's GlobalNode matches the list
        // after every navigation.
        global = dir == QLatin1String("\\") ? doc.RootElement() : doc.FindFolder(dir);
        list.clear();
        // Only sub-folders get a ".." row. So in "\\Docs" row 0 is ".." and a.txt is row 1, and
        // the tests pick rows by index on that basis.
        if (dir != QLatin1String("\\"))
            list.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("..")}));
        for (pugi::xml_node c = global.first_child(); c; c = c.next_sibling())
            list.addTopLevelItem(new QTreeWidgetItem(QStringList{Attr(c, "name"), {}, QStringLiteral("type"), Attr(c, "date")}));
    }
    void UpdateCapacityMeter() override { ++meterUpdates; }
    void ShowSelection(const QString &text, bool items) override
    {
        selectionText = text;
        itemsSelected = items;
    }
    bool SaveFileList() override
    {
        ++saves;
        return saveResult;
    }
    void NewCompilation() override { ++newCompilations; }

    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            rows << list.topLevelItem(i)->text(0);
        return rows;
    }
    QStringList Selected() const
    {
        QStringList rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            if (list.topLevelItem(i)->isSelected())
                rows << list.topLevelItem(i)->text(0);
        return rows;
    }
    // Matches on the row text, so names that are not in the list are ignored and the previous
    // selection is always cleared first.
    void Select(const QStringList &names)
    {
        list.clearSelection();
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            if (names.contains(list.topLevelItem(i)->text(0)))
                list.topLevelItem(i)->setSelected(true);
    }
    // Walks the backslash path one name at a time from the root. An empty path yields the root,
    // and a missing name gives a null pugixml node, which converts to false in QVERIFY.
    pugi::xml_node Node(const QString &p) const
    {
        pugi::xml_node n = doc.RootElement();
        for (const QString &part : p.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
            n = doc.GetNode(part, n);
        return n;
    }
    // Formats each entry as "code path target", e.g. "rf \\disc.dat \\new.dat", so whole journals
    // compare as string lists.
    QStringList Journal() const
    {
        QStringList out;
        for (const editor::JournalEntry &e : journal.Entries())
            out << e.Code() + QLatin1Char(' ') + e.path + QLatin1Char(' ') + e.target;
        return out;
    }
};

}   // namespace

// Each test builds a fresh Host and EditorController and replaces the name prompt through AskName.
// Where messages are checked, a FakePlatform records the message boxes and queues their answers.
class TestCorvaleEditing : public QObject {
    Q_OBJECT

private slots:
    // The typed name of a new folder: made and selected, or refused with its message and nothing
    // changed.
    void newFolder_data()
    {
        // An invalid QVariant stands for Cancel, letting one column cover both a typed string and
        // no answer.
        QTest::addColumn<QVariant>("typed");   // a string, or nothing for Cancel
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("selected");
        QTest::newRow("made") << QVariant(QStringLiteral("New")) << QString() << QStringLiteral("New");
        QTest::newRow("blanks kept") << QVariant(QStringLiteral(" x ")) << QString() << QStringLiteral(" x ");
        QTest::newRow("folder in other case")
            << QVariant(QStringLiteral("DOCS")) << QStringLiteral("Folder with this name already exists.") << QString();
        QTest::newRow("named like a file") << QVariant(QStringLiteral("readme.TXT"))
                                           << QStringLiteral("File with this name already exists.") << QString();
        QTest::newRow("invalid character") << QVariant(QStringLiteral("a?b"))
                                           << QStringLiteral("The folder name contains invalid characters.") << QString();
        // A name of blanks only is dropped silently: no message is shown and no folder is made,
        // unlike " x ", which keeps its blanks.
        QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << QString() << QString();
        QTest::newRow("cancelled") << QVariant() << QString() << QString();
    }
    void newFolder()
    {
        QFETCH(QVariant, typed);
        QFETCH(QString, message);
        QFETCH(QString, selected);
        platform::FakePlatform fake;
        Host host;
        mainwindow::EditorController editor(host);
        QString offered;
        // The third argument is the text the prompt starts with. Returning nullopt acts as Cancel.
        editor.AskName = [&](const QString &, const QString &, const QString &text) -> std::optional<QString> {
            offered = text;
            return typed.isValid() ? std::optional(typed.toString()) : std::nullopt;
        };
        const QStringList before = host.Rows();
        editor.btn_NewFolderClick();
        QCOMPARE(offered, QStringLiteral("New Folder"));
        // A refusal shows exactly one warning, while a success or a cancel shows none.
        QCOMPARE(fake.messages->shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(fake.messages->shown[0].text, message);
            QCOMPARE(fake.messages->shown[0].icon, QMessageBox::Warning);
        }
        // An empty expected selection means refused or cancelled: the rows and all three totals
        // must stay as built. A success raises the folder count from 3 to 4 and updates the meter
        // once.
        if (selected.isEmpty()) {
            QCOMPARE(host.Rows(), before);
            QCOMPARE(host.totals, Totals({150, 4, 3}));
        } else {
            QCOMPARE(host.Selected(), QStringList{selected});
            QCOMPARE(host.totals, Totals({150, 4, 4}));
            QCOMPARE(host.meterUpdates, 1);
        }
    }

    // Renaming the first selected row: the prompt names its kind, clashes are refused, imported
    // items are journalled under their paths, and a renamed folder's files are renamed under its
    // new path.
    void rename_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("journal");
        const QString filePrompt = QStringLiteral("Type a name for the file:");
        const QString folderPrompt = QStringLiteral("Type a name for the folder:");
        const QStringList rootRows{"Docs", "Old", "README.txt", "disc.dat"};
        // A new name differing only in case is taken as the same item, so it is accepted without a
        // clash.
        QTest::newRow("case only") << "\\"
                                   << "README.txt"
                                   << "readme.TXT" << filePrompt << QString()
                                   << QStringList{"Docs", "Old", "readme.TXT", "disc.dat"} << QStringList{};
        // Typing the name unchanged with the same case is reported as a clash with the file
        // itself.
        QTest::newRow("unchanged name") << "\\"
                                        << "README.txt"
                                        << "README.txt" << filePrompt << "File with this name already exists." << rootRows
                                        << QStringList{};
        // A folder's name is checked against files too, without regard to case, and the message
        // still speaks of a folder.
        QTest::newRow("folder onto a file's name")
            << "\\"
            << "Docs"
            << "disc.DAT" << folderPrompt << "Folder with this name already exists." << rootRows << QStringList{};
        QTest::newRow("invalid file name") << "\\"
                                           << "README.txt"
                                           << "a|b" << filePrompt << "The file name contains invalid characters." << rootRows
                                           << QStringList{};
        // Only imported items are journalled. The entry carries the full old and new paths, while
        // local renames leave the journal empty.
        QTest::newRow("imported file") << "\\"
                                       << "disc.dat"
                                       << "new.dat" << filePrompt << QString()
                                       << QStringList{"Docs", "Old", "README.txt", "new.dat"}
                                       << QStringList{"rf \\disc.dat \\new.dat"};
        QTest::newRow("imported file in a folder")
            << "\\Old"
            << "c.txt"
            << "d.txt" << filePrompt << QString() << QStringList{"..", "d.txt"} << QStringList{"rf \\Old\\c.txt \\Old\\d.txt"};
        QTest::newRow("local folder") << "\\"
                                      << "Docs"
                                      << "Papers" << folderPrompt << QString()
                                      << QStringList{"Papers", "Old", "README.txt", "disc.dat"} << QStringList{};
    }
    void rename()
    {
        QFETCH(QString, folder);
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(QString, prompt);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, journal);
        platform::FakePlatform fake;
        Host host;
        host.FillList(folder);
        mainwindow::EditorController editor(host);
        QString asked, start;
        // The second argument is the prompt, which names the row's kind. The third is the starting
        // text, which must be the current name of the first selected row.
        editor.AskName = [&](const QString &, const QString &p, const QString &text) -> std::optional<QString> {
            asked = p;
            start = text;
            return typed;
        };
        host.Select({row});
        editor.btn_RenameClick();
        QCOMPARE(asked, prompt);
        QCOMPARE(start, row);
        QCOMPARE(fake.messages->shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(fake.messages->shown[0].text, message);
        QCOMPARE(host.Rows(), rows);
        QCOMPARE(host.Journal(), journal);
        // On success the renamed row is left as the only selection.
        if (message.isEmpty())
            QCOMPARE(host.Selected(), QStringList{typed});
    }

    // The journal must keep the folder rename before the file rename, and the file's entry must
    // use the folder's new name, "\\Older".
    void renamedImportedFolderThenItsFile()
    {
        platform::FakePlatform fake;
        Host host;
        mainwindow::EditorController editor(host);
        QString typed;
        editor.AskName = [&](const QString &, const QString &, const QString &) { return std::optional(typed); };
        host.Select({"Old"});
        typed = QStringLiteral("Older");
        editor.btn_RenameClick();
        // The index comes from Rows, because document order puts the renamed folder where "Old"
        // was.
        editor.lw_FilesDblClick(host.list.topLevelItem(host.Rows().indexOf("Older")));
        QCOMPARE(host.path, QStringLiteral("\\Older"));
        host.Select({"c.txt"});
        typed = QStringLiteral("e.txt");
        editor.btn_RenameClick();
        QCOMPARE(host.Journal(), (QStringList{"rd \\Old \\Older", "rf \\Older\\c.txt \\Older\\e.txt"}));
        QVERIFY(fake.messages->shown.isEmpty());
    }

    // Removing the selection: ".." as first selected row removes nothing; imported items are
    // journalled; the totals lose what the items counted.
    void remove_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<Totals>("totals");
        QTest::addColumn<QStringList>("journal");
        // Removing Docs takes a.txt and Sub with it: the size drops 150 to 50, the files 4 to 3,
        // and the folders 3 to 1.
        QTest::newRow("local folder") << "\\" << QStringList{"Docs"} << QStringList{"Old", "README.txt", "disc.dat"}
                                      << Totals{50, 3, 1} << QStringList{};
        // Imported items add no size, so 150 stays. The files drop from 4 to 2 because c.txt goes
        // with Old and disc.dat goes too, and the folders drop from 3 to 2. Each removal is
        // journalled with its path and its name.
        QTest::newRow("imported folder and file") << "\\" << QStringList{"Old", "disc.dat"} << QStringList{"Docs", "README.txt"}
                                                  << Totals{150, 2, 2} << QStringList{"dd \\Old Old", "df \\disc.dat disc.dat"};
        // With ".." as the first selected row nothing is removed, not even the a.txt that is also
        // selected.
        QTest::newRow("parent row first") << "\\Docs" << QStringList{"..", "a.txt"} << QStringList{"..", "a.txt", "Sub"}
                                          << Totals{150, 4, 3} << QStringList{};
    }
    void remove()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, selection);
        QFETCH(QStringList, rows);
        QFETCH(Totals, totals);
        QFETCH(QStringList, journal);
        platform::FakePlatform fake;
        Host host;
        host.FillList(folder);
        mainwindow::EditorController editor(host);
        host.Select(selection);
        editor.btn_RemoveClick();
        QCOMPARE(host.Rows(), rows);
        QCOMPARE(host.totals, totals);
        QCOMPARE(host.Journal(), journal);
        QVERIFY(fake.messages->shown.isEmpty());   // no confirmation
    }

    // Dragging the selection onto a row: into a sub-folder, up through "..", refused for imported
    // items and for file rows.
    void move_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("movedTo");
        QTest::newRow("into a sub-folder") << "\\" << QStringList{"README.txt"} << "Docs" << true
                                           << QStringList{"Docs", "Old", "disc.dat"} << "\\Docs\\README.txt";
        QTest::newRow("into the parent") << "\\Docs" << QStringList{"a.txt"} << ".." << true << QStringList{"..", "Sub"}
                                         << "\\a.txt";
        QTest::newRow("imported item") << "\\" << QStringList{"disc.dat"} << "Docs" << false
                                       << QStringList{"Docs", "Old", "README.txt", "disc.dat"} << QString();
        QTest::newRow("imported item not first") << "\\" << QStringList{"README.txt", "disc.dat"} << "Docs" << false
                                                 << QStringList{"Docs", "Old", "README.txt", "disc.dat"} << QString();
        QTest::newRow("onto a file") << "\\" << QStringList{"Docs"} << "README.txt" << false
                                     << QStringList{"Docs", "Old", "README.txt", "disc.dat"} << QString();
    }
    // CanDropOn is checked first and DropOn is then called anyway, so a refused drop must leave
    // the rows untouched. Moves never change the totals or the journal.
    void move()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, selection);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        QFETCH(QStringList, rows);
        QFETCH(QString, movedTo);
        Host host;
        host.FillList(folder);
        mainwindow::EditorController editor(host);
        host.Select(selection);
        // The target row is found by its shown name; in "\\Docs" the ".." row is index 0.
        QTreeWidgetItem *row = host.list.topLevelItem(host.Rows().indexOf(target));
        QCOMPARE(editor.CanDropOn(row), accepted);
        editor.DropOn(row);
        QCOMPARE(host.Rows(), rows);
        // The moved item must now exist under its new path in the document, not just vanish from
        // the list.
        if (!movedTo.isEmpty())
            QVERIFY(host.Node(movedTo));
        QCOMPARE(host.totals, Totals({150, 4, 3}));
        QVERIFY(host.journal.IsEmpty());
    }

    // The properties dialogs: OK writes the choice, Cancel (the close box) writes nothing.
    void properties_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("hidden");
        // Every item starts hidden with priority 50; the user picks 75 and clears the hidden box.
        QTest::newRow("one, OK") << QStringList{"README.txt"} << true << "75"
                                 << "0";
        QTest::newRow("one, closed") << QStringList{"README.txt"} << false << "50"
                                     << "1";
        QTest::newRow("several, OK") << QStringList{"Docs", "README.txt"} << true << "75"
                                     << "0";
        QTest::newRow("several, cancelled") << QStringList{"Docs", "README.txt"} << false << "50"
                                            << "1";
    }
    void properties()
    {
        QFETCH(QStringList, selection);
        QFETCH(bool, ok);
        QFETCH(QString, priority);
        QFETCH(QString, hidden);
        Host host;
        for (const QString &name : selection) {
            // Both attributes are set before the dialog opens, so a cancelled dialog shows up as
            // the values staying "1" and "50".
            compilation::SetItemAttr(host.Node(name), "hidden", "1");
            compilation::SetItemAttr(host.Node(name), "priority", "50");
        }
        mainwindow::EditorController editor(host);
        host.Select(selection);
        QString shownName;
        qmtest::WhenShown<QDialog>([&](QDialog *d) {
            auto *prio = d->findChild<QComboBox *>(QStringLiteral("cb_Priority"));
            // The first check box found is taken as the hidden box.
            auto *hide = d->findChild<QCheckBox *>();
            // A single selection opens the one-item dialog and several open the multi-item one;
            // either way, its name field is read for the check below.
            if (auto *one = qobject_cast<Tfrm_Properties *>(d))
                shownName = one->txt_Name->text();
            else if (auto *several = qobject_cast<Tfrm_MultiProperties *>(d))
                shownName = several->txt_Name->text();
            prio->setCurrentIndex(3);
            hide->setChecked(false);
            if (ok)
                d->findChild<QPushButton *>(QStringLiteral("btn_OK"))->click();
            else
                d->reject();
        });
        editor.Properties1Click();
        // For two selected rows the multi-item dialog shows "Selected: 2" instead of a name.
        QCOMPARE(shownName, selection.size() == 1 ? selection[0] : QStringLiteral("Selected: 2"));
        for (const QString &name : selection) {
            QCOMPARE(Attr(host.Node(name), "priority"), priority);
            QCOMPARE(Attr(host.Node(name), "hidden"), hidden);
        }
    }

    // The new-compilation command asks to save a list that is not empty.
    void newCompilation_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("started");
        QTest::newRow("empty list, no question") << true << 0 << true << 0 << 1;
        QTest::newRow("no") << false << int(QMessageBox::No) << true << 0 << 1;
        QTest::newRow("yes") << false << int(QMessageBox::Yes) << true << 1 << 1;
        // Saving was chosen but failed, so the new compilation must not start.
        QTest::newRow("yes, save fails") << false << int(QMessageBox::Yes) << false << 1 << 0;
        // Cancel neither saves nor starts a new compilation.
        QTest::newRow("cancel") << false << int(QMessageBox::Cancel) << true << 0 << 0;
    }
    void newCompilation()
    {
        QFETCH(bool, empty);
        QFETCH(int, answer);
        QFETCH(bool, saveWorks);
        QFETCH(int, saves);
        QFETCH(int, started);
        platform::FakePlatform fake;
        Host host;
        // Only the list rows are cleared, while the document keeps its items, so the save question
        // depends on what the list shows.
        if (empty)
            host.list.clear();
        host.saveResult = saveWorks;
        // A zero answer queues nothing; that row expects no question at all.
        if (answer)
            fake.messages->answers << QMessageBox::StandardButton(answer);
        mainwindow::EditorController editor(host);
        editor.NewCompilation1Click();
        QCOMPARE(fake.messages->shown.size(), empty ? 0 : 1);
        if (!empty)
            QCOMPARE(fake.messages->shown[0].text, QStringLiteral("Do you want to save your compilation?"));
        QCOMPARE(host.saves, saves);
        QCOMPARE(host.newCompilations, started);
    }

    void navigation()
    {
        platform::FakePlatform fake;
        Host host;
        mainwindow::EditorController editor(host);
        // At the root the parent command must leave the path at "\\".
        editor.btn_ParentClick();   // the root has no parent
        QCOMPARE(host.path, QStringLiteral("\\"));
        editor.lw_FilesDblClick(host.list.topLevelItem(0));   // Docs
        QCOMPARE(host.Rows(), (QStringList{"..", "a.txt", "Sub"}));
        // Row 1 below Docs is a.txt, because ".." takes row 0. It is local, so it is handed to the
        // shell by its "/src/a.txt" source.
        editor.lw_FilesDblClick(host.list.topLevelItem(1));   // a local file opens
        QCOMPARE(fake.shell->opened.size(), 1);
        QCOMPARE(fake.shell->opened[0], QUrl::fromLocalFile(QStringLiteral("/src/a.txt")));
        // Going up selects the folder that was just left, here Docs.
        editor.lw_FilesDblClick(host.list.topLevelItem(0));   // ".."
        QCOMPARE(host.path, QStringLiteral("\\"));
        QCOMPARE(host.Selected(), QStringList{"Docs"});
        // Row 3 at the root is disc.dat. Being imported, it has no local file, so the shell count
        // stays at 1.
        editor.lw_FilesDblClick(host.list.topLevelItem(3));   // an imported file has no local file
        QCOMPARE(fake.shell->opened.size(), 1);
    }

    void selectionSummary()
    {
        Host host;
        host.FillList(QStringLiteral("\\Docs"));
        mainwindow::EditorController editor(host);
        host.Select({".."});
        // With ".." alone selected, no items count as selected.
        editor.lw_FilesSelectItem();
        QVERIFY(!host.itemsSelected);
        host.Select({"..", "a.txt", "Sub"});
        editor.lw_FilesSelectItem();
        // The ".." row is deselected from a mixed selection. a.txt's 100 bytes show as "0.1 KB",
        // with one file and one folder (Sub).
        QCOMPARE(host.Selected(), (QStringList{"a.txt", "Sub"}));
        QVERIFY(host.itemsSelected);
        QCOMPARE(host.selectionText, QStringLiteral("Selected: 0.1 KB (Files: 1, Folders: 1)"));
    }

    // The session choice lists every session, the last selected; the chosen entry is the session.
    void sessionChoice_data()
    {
        QTest::addColumn<int>("row");   // -1: Cancel
        QTest::addColumn<int>("session");
        QTest::newRow("default") << 2 << 3;
        QTest::newRow("first") << 0 << 1;
        QTest::newRow("cancel") << -1 << 0;
    }
    void sessionChoice()
    {
        QFETCH(int, row);
        QFETCH(int, session);
        QStringList entries;
        int selected = -1;
        qmtest::WhenShown<QDialog>([&](QDialog *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("lb_Sessions"));
            // Waits until the dialog has filled its three entries before reading them.
            QTRY_COMPARE(list->count(), 3);
            for (int i = 0; i < list->count(); ++i)
                entries << list->item(i)->text();
            selected = list->currentRow();
            if (row < 0) {
                d->findChild<QPushButton *>(QStringLiteral("btn_Cancel"))->click();
                return;
            }
            list->setCurrentRow(row);
            d->findChild<QPushButton *>(QStringLiteral("btn_OK"))->click();
        });
        // With 1 and 3 the dialog lists three entries. Row r maps to session r + 1, so row 2 gives
        // 3 and row 0 gives 1, and Cancel gives no value.
        const std::optional<int> chosen = Tfrm_Multisession::Choose(nullptr, 1, 3);
        QCOMPARE(entries, (QStringList{"Load data from session #1", "Load data from session #2", "Continue multisession disc"}));
        QCOMPARE(selected, 2);
        QCOMPARE(chosen.value_or(0), session);
        QCOMPARE(chosen.has_value(), row >= 0);
    }

    void importWindowText()
    {
        // With 0 no session number is named; any other value is shown as "#n".
        QCOMPARE(Tfrm_Import::StatusText(0), QStringLiteral("Loading session..."));
        QCOMPARE(Tfrm_Import::StatusText(2), QStringLiteral("Loading session #2..."));
    }
};

QTEST_MAIN(TestCorvaleEditing)
#include "tst_corvale_editing.moc"
