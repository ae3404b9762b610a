// The editing commands over a small compilation: names, sorting, moves, removing and properties.
#include "common/editor/EditorCommands.h"
#include "common/editor/ItemProperties.h"
#include "common/editor/ListOrder.h"

#include <QLocale>
#include <QtTest>

using namespace editor;
using compilation::Attr;
using compilation::CompilationDocument;
using compilation::NewItem;
using compilation::Totals;

// Every test builds a fresh Fixture, a CompilationDocument tree of pugi::xml_node items, and calls
// the editor functions on it: MakeFolder and RenameItem report a NameProblem, CheckMove and
// MoveItems a MoveRefusal, and RemoveItems returns the Totals it took away. EditorRules picks
// data-compiler or image-maker behaviour, which differ in whether imported items may move and
// whether their sizes count. Totals hold size, file count and folder count, and running totals
// passed by reference are checked against a fresh SubtreeTotals walk. EditProperties asks through
// callbacks, so the tests answer in place of dialogs.
Q_DECLARE_METATYPE(editor::NameProblem)
Q_DECLARE_METATYPE(editor::MoveRefusal)
Q_DECLARE_METATYPE(compilation::Totals)

namespace compilation {
// Lets QCOMPARE print Totals on failure; QTest finds it by argument-dependent lookup in namespace
// compilation.
char *toString(const Totals &t)
{
    return QTest::toString(QStringLiteral("size %1, files %2, folders %3").arg(t.Size).arg(t.Files).arg(t.Folders));
}
}   // namespace compilation

namespace {

// Every item gets the same date; with a parameter (imported in the fixture) the source is a
// backslash and the name, otherwise /src/ and the name.
NewItem Item(const QString &name, qint64 size = 0, const QString &parameter = {})
{
    NewItem i;
    i.Name = name;
    i.Date = QStringLiteral("01/02/2024 10:00:00");
    i.Size = size;
    i.Parameter = parameter;
    i.Source = parameter.isEmpty() ? QStringLiteral("/src/") + name : QStringLiteral("\\") + name;
    return i;
}

// The root holds:  Docs\ (a.txt 100, Sub\ (b.txt 200)),  Old\ imported (c.txt imported 300),
// README.txt 50,  disc.dat imported 400,  Zeta\ (empty)
struct Fixture {
    CompilationDocument doc;
    // Declared after doc, so doc is already built when RootElement is called.
    pugi::xml_node root = doc.RootElement();
    Fixture()
    {
        // Local files sum to 100 + 200 + 50 = 350 bytes and imported ones to 300 + 400 = 700, with
        // five files and four folders (Docs, Sub, Old, Zeta).
        pugi::xml_node docs = doc.AppendDir(root, Item("Docs"));
        doc.AppendFile(docs, Item("a.txt", 100));
        pugi::xml_node sub = doc.AppendDir(docs, Item("Sub"));
        doc.AppendFile(sub, Item("b.txt", 200));
        pugi::xml_node old = doc.AppendDir(root, Item("Old", 0, "m"));
        doc.AppendFile(old, Item("c.txt", 300, "m"));
        doc.AppendFile(root, Item("README.txt", 50));
        doc.AppendFile(root, Item("disc.dat", 400, "m"));
        doc.AppendDir(root, Item("Zeta"));
    }
    // Walks a backslash path one name at a time with GetNode; "\\" and the empty path both give
    // the root.
    pugi::xml_node Node(const QString &path) const
    {
        pugi::xml_node n = root;
        for (const QString &part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
            n = doc.GetNode(part, n);
        return n;
    }
    std::vector<pugi::xml_node> Nodes(const QStringList &paths) const
    {
        std::vector<pugi::xml_node> v;
        for (const QString &p : paths)
            v.push_back(Node(p));
        return v;
    }
    // Child names in document order, which the move tests compare.
    QStringList Names(pugi::xml_node folder) const
    {
        QStringList names;
        for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling())
            names << Attr(c, "name");
        return names;
    }
};

}   // namespace

class TestEditorCommands : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests and fixes the default locale, so number formatting in the size
    // texts does not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void newFolderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<NameProblem>("problem");
        QTest::newRow("free name") << "Music" << NameProblem::None;
        QTest::newRow("blanks kept") << "  Music  " << NameProblem::None;
        // Names clash regardless of A-Z case: "DOCS" meets the folder Docs and "readme.TXT" the
        // file README.txt.
        QTest::newRow("folder in other capitals") << "DOCS" << NameProblem::FolderExists;
        QTest::newRow("mixed case of every letter") << "zEtA" << NameProblem::FolderExists;
        QTest::newRow("name of a file") << "readme.TXT" << NameProblem::FileExists;
        // An accented letter is not matched to its plain form, and letters above 255 are accepted.
        QTest::newRow("accented letters compare exactly") << QString::fromUtf8("Docś") << NameProblem::None;
        // ".." is refused as an existing folder, while "." counts as an invalid name.
        QTest::newRow("parent row") << ".." << NameProblem::FolderExists;
        QTest::newRow("dot") << "." << NameProblem::InvalidFolderName;
        QTest::newRow("backslash") << "a\\b" << NameProblem::InvalidFolderName;
        QTest::newRow("slash") << "a/b" << NameProblem::InvalidFolderName;
        QTest::newRow("colon") << "a:b" << NameProblem::InvalidFolderName;
        QTest::newRow("character above 255") << QString::fromUtf8("日本") << NameProblem::None;
        QTest::newRow("blanks only") << "   " << NameProblem::Empty;
        // A file list holding a longer name would not open again.
        QTest::newRow("255 bytes") << QString(255, 'm') << NameProblem::None;
        // The limit is 255 bytes of UTF-8, not characters: é takes two bytes, so 128 of them make
        // 256 bytes and are refused.
        QTest::newRow("256 bytes") << QString(256, 'm') << NameProblem::TooLong;
        QTest::newRow("128 characters of two bytes") << QString::fromUtf8("\u00e9").repeated(128) << NameProblem::TooLong;
    }
    void newFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(NameProblem, problem);
        Fixture f;
        // The starting totals are arbitrary; only a successful folder changes them, by adding one
        // folder.
        Totals totals{750, 5, 4};
        const MakeFolderResult r = MakeFolder(f.doc, f.root, name, QStringLiteral("now"), totals);
        QCOMPARE(r.problem, problem);
        if (problem == NameProblem::None) {
            QCOMPARE(Attr(r.folder, "name"), name);
            // The new folder can be found by its name at once.
            QCOMPARE(f.doc.GetNode(name, f.root), r.folder);
            QCOMPARE(totals, (Totals{750, 5, 5}));
        } else {
            QVERIFY(!r.folder);
            QCOMPARE(totals, (Totals{750, 5, 4}));
        }
    }

    void defaultFolderName()
    {
        Fixture f;
        QCOMPARE(DefaultFolderName(f.doc, f.root), QStringLiteral("New Folder"));
        Totals t;
        // "new folder" takes the base name regardless of case and "(2)" is taken, so the next free
        // default is "New Folder (3)".
        MakeFolder(f.doc, f.root, QStringLiteral("new folder"), {}, t);
        MakeFolder(f.doc, f.root, QStringLiteral("New Folder (2)"), {}, t);
        QCOMPARE(DefaultFolderName(f.doc, f.root), QStringLiteral("New Folder (3)"));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<NameProblem>("problem");
        QTest::addColumn<bool>("caseOnly");
        QTest::newRow("free name") << "README.txt"
                                   << "notes.txt" << NameProblem::None << false;
        // A change of capitals alone is allowed and flagged caseOnly, while renaming to the
        // identical name counts as a clash.
        QTest::newRow("other capitals only") << "README.txt"
                                             << "readme.TXT" << NameProblem::None << true;
        QTest::newRow("unchanged name") << "README.txt"
                                        << "README.txt" << NameProblem::FileExists << false;
        // Files and folders share one name space, and the problem reports the kind of the item
        // being renamed: a file clashing with folder Zeta gives FileExists.
        QTest::newRow("file onto a folder's name") << "README.txt"
                                                   << "zeta" << NameProblem::FileExists << false;
        QTest::newRow("folder onto a file's name") << "Docs"
                                                   << "DISC.DAT" << NameProblem::FolderExists << false;
        QTest::newRow("folder onto a folder's name") << "Docs"
                                                     << "ZETA" << NameProblem::FolderExists << false;
        QTest::newRow("parent row") << "Docs"
                                    << ".." << NameProblem::FolderExists << false;
        // The invalid-name problem also follows the renamed item's kind: file or folder.
        QTest::newRow("file with a pipe") << "README.txt"
                                          << "a|b" << NameProblem::InvalidFileName << false;
        QTest::newRow("folder with a question mark") << "Docs"
                                                     << "a?" << NameProblem::InvalidFolderName << false;
        QTest::newRow("file named dot") << "README.txt"
                                        << "." << NameProblem::InvalidFileName << false;
        QTest::newRow("empty") << "README.txt"
                               << " " << NameProblem::Empty << false;
        // Three-byte characters: 85 make 255 bytes and pass, 86 make 258 and are too long.
        QTest::newRow("85 characters of three bytes")
            << "README.txt" << QString::fromUtf8("\u30ab").repeated(85) << NameProblem::None << false;
        QTest::newRow("86 characters of three bytes")
            << "Docs" << QString::fromUtf8("\u30ab").repeated(86) << NameProblem::TooLong << false;
    }
    void rename()
    {
        QFETCH(QString, item);
        QFETCH(QString, newName);
        QFETCH(NameProblem, problem);
        QFETCH(bool, caseOnly);
        Fixture f;
        const pugi::xml_node node = f.Node(item);
        const RenameCheck r = RenameItem(f.doc, node, newName, nullptr);
        QCOMPARE(r.problem, problem);
        QCOMPARE(r.caseOnly, caseOnly);
        // After a refused rename the item keeps its old name and is still found by it.
        const QString expected = problem == NameProblem::None ? newName : item;
        QCOMPARE(Attr(node, "name"), expected);
        QCOMPARE(f.doc.GetNode(expected, f.root), node);
    }

    void sort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");
        // Folders come before files in both directions, and names compare upper-cased, so "a.TXT"
        // precedes "b.doc".
        QTest::newRow("name ascending, upper-cased")
            << int(ByName) << false << QStringList{"alpha", "Beta", "a.TXT", "b.doc", "C.doc", "_x.bin"};
        QTest::newRow("name descending, folders still first")
            << int(ByName) << true << QStringList{"Beta", "alpha", "_x.bin", "C.doc", "b.doc", "a.TXT"};
        // Ascending size: folders alpha (20) then Beta (500), files 10, 100, 300, 900.
        QTest::newRow("size") << int(BySize) << false << QStringList{"alpha", "Beta", "a.TXT", "C.doc", "_x.bin", "b.doc"};
        // The types of b.doc, _x.bin and C.doc are equal once A-Z case is ignored, so they keep
        // their list order; the folders' types are equal too.
        QTest::newRow("type ignores the case of A-Z")
            << int(ByType) << false << QStringList{"Beta", "alpha", "b.doc", "_x.bin", "C.doc", "a.TXT"};
        // Folders keep list order (Beta, then alpha) despite their dates; the undated _x.bin comes
        // first ascending, then 3, 4 and 5 January.
        QTest::newRow("date leaves folders in their order")
            << int(ByDate) << false << QStringList{"Beta", "alpha", "_x.bin", "b.doc", "C.doc", "a.TXT"};
        // Descending reverses the files, putting the undated one last, while the folders still
        // keep list order.
        QTest::newRow("date descending") << int(ByDate) << true
                                         << QStringList{"Beta", "alpha", "a.TXT", "C.doc", "b.doc", "_x.bin"};
    }
    void sort()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QStringList, expected);
        // Day-first dates: "03/01/2024" is 3 January.
        const compilation::ItemDateFormat dates(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // In list order before sorting; "_" (0x5F) sorts after upper-cased letters.
        const std::vector<ListRow> rows = {
            {"b.doc", false, 900, "DOC file", "03/01/2024 10:00:00"},  {"Beta", true, 500, "File folder", "09/09/2024 10:00:00"},
            {"a.TXT", false, 10, "Text file", "05/01/2024 10:00:00"},  {"_x.bin", false, 300, "doc file", "not a date"},
            {"alpha", true, 20, "File folder", "01/01/2020 10:00:00"}, {"C.doc", false, 100, "Doc File", "04/01/2024 10:00:00"},
        };
        SortState state;
        state.column = column;
        state.descending = descending;
        QStringList got;
        // SortedOrder returns indexes into rows, not the rows themselves.
        for (int i : SortedOrder(rows, state, dates))
            got << rows[size_t(i)].caption;
        QCOMPARE(got, expected);
    }

    void sortState()
    {
        SortState s;
        // Clicking the current column flips direction, so a fresh state sorts by name ascending;
        // clicking another column selects it ascending.
        s.Click(ByName);
        QVERIFY(s.descending);
        s.Click(ByName);
        QVERIFY(!s.descending);
        s.Click(ByName);
        s.Click(BySize);
        QCOMPARE(s.column, int(BySize));
        QVERIFY(!s.descending);
    }

    void move_data()
    {
        QTest::addColumn<QString>("folder");   // the folder shown
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("target");   // a path, or ".." for the parent row
        QTest::addColumn<bool>("dataCompiler");
        QTest::addColumn<MoveRefusal>("refusal");
        QTest::addColumn<QStringList>("rootAfter");
        QTest::addColumn<QStringList>("targetAfter");
        const QStringList root{"Docs", "Old", "README.txt", "disc.dat", "Zeta"};
        QTest::newRow("file into a folder") << "\\" << QStringList{"\\README.txt"} << "\\Zeta" << true << MoveRefusal::None
                                            << QStringList{"Docs", "Old", "disc.dat", "Zeta"} << QStringList{"README.txt"};
        QTest::newRow("folder with its subtree")
            << "\\" << QStringList{"\\Docs", "\\README.txt"} << "\\Zeta" << true << MoveRefusal::None
            << QStringList{"Old", "disc.dat", "Zeta"} << QStringList{"Docs", "README.txt"};
        // Sub moves from Docs through the parent row into the root, so root and target are one
        // folder and both lists end with Sub.
        QTest::newRow("onto the parent row") << "\\Docs" << QStringList{"\\Docs\\Sub"} << ".." << true << MoveRefusal::None
                                             << (root + QStringList{"Sub"}) << (root + QStringList{"Sub"});
        // One imported item anywhere in the selection refuses the whole move under data-compiler
        // rules, leaving the root unchanged.
        QTest::newRow("imported item second in the selection") << "\\" << QStringList{"\\README.txt", "\\disc.dat"} << "\\Zeta"
                                                               << true << MoveRefusal::ImportedItem << root << QStringList{};
        QTest::newRow("imported item first")
            << "\\" << QStringList{"\\Old"} << "\\Zeta" << true << MoveRefusal::ImportedItem << root << QStringList{};
        // Image-maker rules let imported items move.
        QTest::newRow("imported items move in the image maker")
            << "\\" << QStringList{"\\disc.dat"} << "\\Zeta" << false << MoveRefusal::None
            << QStringList{"Docs", "Old", "README.txt", "Zeta"} << QStringList{"disc.dat"};
        QTest::newRow("onto a file row") << "\\" << QStringList{"\\Docs"} << "\\README.txt" << true << MoveRefusal::NotAFolder
                                         << root << QStringList{};
        // The drop target in the selection stays where it is while the rest moves.
        QTest::newRow("the target itself stays")
            << "\\" << QStringList{"\\Zeta", "\\README.txt"} << "\\Zeta" << true << MoveRefusal::None
            << QStringList{"Docs", "Old", "disc.dat", "Zeta"} << QStringList{"README.txt"};
    }
    void move()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, selection);
        QFETCH(QString, target);
        QFETCH(bool, dataCompiler);
        QFETCH(MoveRefusal, refusal);
        QFETCH(QStringList, rootAfter);
        QFETCH(QStringList, targetAfter);
        Fixture f;
        const EditorRules rules = dataCompiler ? EditorRules::DataCompiler() : EditorRules::ImageMaker();
        DropTarget t;
        const pugi::xml_node shown = f.Node(folder);
        // The parent row's target is the parent of the shown folder.
        if (target == QLatin1String("..")) {
            t = {DropTarget::ParentRow, shown.parent()};
        } else {
            const pugi::xml_node n = f.Node(target);
            t = {compilation::IsDir(n) ? DropTarget::FolderRow : DropTarget::FileRow, n};
        }
        const auto items = f.Nodes(selection);
        // The false argument says the parent row is not selected; CheckMove must give the same
        // refusal MoveItems reports afterwards.
        QCOMPARE(CheckMove(items, false, t, rules), refusal);
        // A move, done or refused, never changes the totals of the whole tree.
        const Totals before = SubtreeTotals(f.root, rules);
        const MoveResult r = MoveItems(f.doc, items, t, rules);
        QCOMPARE(r.refusal, refusal);
        QCOMPARE(f.Names(f.root), rootAfter);
        if (refusal == MoveRefusal::None) {
            const pugi::xml_node dest = target == QLatin1String("..") ? shown.parent() : f.Node(target);
            QCOMPARE(f.Names(dest), targetAfter);
            // Each moved name is reachable by GetNode in its new folder.
            for (const QString &name : targetAfter)
                QVERIFY(f.doc.GetNode(name, dest));
        }
        QCOMPARE(SubtreeTotals(f.root, rules), before);
    }

    void moveKeepsItemsAndSkipsNamesTaken()
    {
        Fixture f;
        Totals t;
        const pugi::xml_node zeta = f.Node("\\Zeta");
        // Zeta already holds readme.TXT, so README.txt clashes regardless of case and is skipped
        // under its own name, while Docs moves with its subtree.
        f.doc.AppendFile(zeta, Item("readme.TXT", 7));
        // Set before the move, to check that attributes travel with the moved items.
        compilation::SetItemAttr(f.Node("\\Docs\\a.txt"), "priority", "75");
        const MoveResult r = MoveItems(f.doc, f.Nodes({"\\README.txt", "\\Docs"}), {DropTarget::FolderRow, zeta},
                                       EditorRules::DataCompiler());
        QCOMPARE(r.moved, 1);
        QCOMPARE(r.skipped, QStringList{"README.txt"});
        QVERIFY(f.doc.GetNode("README.txt", f.root));
        QVERIFY(!f.doc.GetNode("Docs", f.root));
        const pugi::xml_node a = f.Node("\\Zeta\\Docs\\a.txt");
        QCOMPARE(Attr(a, "priority"), QStringLiteral("75"));
        QCOMPARE(Attr(a, "source"), QStringLiteral("/src/a.txt"));
        QCOMPARE(Attr(f.Node("\\Zeta\\Docs\\Sub\\b.txt"), "size"), QStringLiteral("200"));
        // A file whose source followed from its folder's path keeps that source where it goes.
        compilation::NewItem found{QStringLiteral("Found")};
        found.SourceUtf8 = "/src/found";
        const pugi::xml_node foundDir = f.doc.AppendDir(f.root, found);
        compilation::NewItem inIt{QStringLiteral("f.txt")};
        inIt.NameUtf8 = "f.txt";
        inIt.SourceUtf8 = "/src/found/f.txt";
        // Inside a folder whose source is /src/found, the file's source is not stored as an
        // attribute.
        QVERIFY(!f.doc.AppendFile(foundDir, inIt).attribute("source"));
        QCOMPARE(MoveItems(f.doc, f.Nodes({"\\Found\\f.txt"}), {DropTarget::FolderRow, zeta}, EditorRules::DataCompiler()).moved,
                 1);
        // Once moved under Zeta the source is written out, since Zeta has no source it could
        // follow from.
        QCOMPARE(Attr(f.Node("\\Zeta\\f.txt"), "source"), QStringLiteral("/src/found/f.txt"));
        // The copy's attributes stand in their order, so the list holds each once.
        const QByteArray list = f.doc.Serialize();
        // Checks the order of the moved copy's attributes in the serialized text.
        QVERIFY2(list.contains(R"(parameter="" priority="75" hidden="0" size=)"), list.constData());
        compilation::CompilationDocument read;
        // The serialized list loads back into a new document.
        QVERIFY(read.LoadFromBytes(list, nullptr));
        QCOMPARE(f.doc.FindFolder("\\Zeta\\Docs\\Sub"), f.Node("\\Zeta\\Docs\\Sub"));
        Q_UNUSED(t);
    }

    void parentRowRefusesEveryMove()
    {
        Fixture f;
        // Having the parent row in the selection refuses every move, even one image-maker rules
        // would allow.
        QCOMPARE(CheckMove(f.Nodes({"\\README.txt"}), true, {DropTarget::FolderRow, f.Node("\\Zeta")}, EditorRules::ImageMaker()),
                 MoveRefusal::ParentRowSelected);
    }

    void remove_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("dataCompiler");
        QTest::addColumn<Totals>("removed");
        // Docs holds a.txt (100) and Sub's b.txt (200): 300 bytes, two files, two folders.
        QTest::newRow("local folder subtree") << QStringList{"\\Docs"} << true << Totals{300, 2, 2};
        // Old with c.txt plus disc.dat: two files and one folder; data-compiler totals leave
        // imported sizes out, the image maker counts 300 + 400 = 700.
        QTest::newRow("imported items are not in the size") << QStringList{"\\Old", "\\disc.dat"} << true << Totals{0, 2, 1};
        QTest::newRow("image maker counts imported sizes") << QStringList{"\\Old", "\\disc.dat"} << false << Totals{700, 2, 1};
    }
    void remove()
    {
        QFETCH(QStringList, selection);
        QFETCH(bool, dataCompiler);
        QFETCH(Totals, removed);
        Fixture f;
        const EditorRules rules = dataCompiler ? EditorRules::DataCompiler() : EditorRules::ImageMaker();
        // The running totals start from a full walk; RemoveItems subtracts what it removed and
        // returns that amount.
        Totals totals = SubtreeTotals(f.root, rules);
        const Totals before = totals;
        QCOMPARE(RemoveItems(f.doc, f.Nodes(selection), totals, rules, nullptr), removed);
        Totals expected = before;
        expected -= removed;
        QCOMPARE(totals, expected);
        // A fresh walk after the removal must match the running totals.
        QCOMPARE(SubtreeTotals(f.root, rules), expected);
    }

    void properties_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("priorityAfter");
        QTest::addColumn<QString>("hiddenAfter");
        // Choice {3, true} stores priority "75" and hidden "1"; Cancel leaves "0" for both.
        QTest::newRow("one item, OK") << QStringList{"\\README.txt"} << true << "75"
                                      << "1";
        QTest::newRow("one item, Cancel") << QStringList{"\\README.txt"} << false << "0"
                                          << "0";
        QTest::newRow("several items, OK") << QStringList{"\\README.txt", "\\Docs"} << true << "75"
                                           << "1";
        QTest::newRow("several items, Cancel keeps hidden and priority") << QStringList{"\\README.txt", "\\Docs"} << false << "0"
                                                                         << "0";
    }
    void properties()
    {
        QFETCH(QStringList, selection);
        QFETCH(bool, ok);
        QFETCH(QString, priorityAfter);
        QFETCH(QString, hiddenAfter);
        Fixture f;
        const auto items = f.Nodes(selection);
        // The counters check that one item uses askOne and several use askSeveral, each exactly
        // once.
        int askedOne = 0, askedSeveral = 0;
        PropertiesAsk ask;
        ask.askOne = [&](const ItemPropertiesView &v) -> std::optional<PropertyChoice> {
            ++askedOne;
            // The single-item view must show the stored priority "0" as index 0, not hidden, and
            // the size in both of its forms.
            if (v.name != QLatin1String("README.txt") || v.source != QLatin1String("/src/README.txt") || v.priorityIndex != 0
                || v.hidden || v.sizeText != QLatin1String("50 bytes (50 bytes)"))
                return PropertyChoice{4, false};   // makes the comparison below fail
            if (!ok)
                return std::nullopt;
            return PropertyChoice{3, true};
        };
        ask.askSeveral = [&](const SelectionPropertiesView &v) -> std::optional<PropertyChoice> {
            ++askedSeveral;
            // README.txt plus Docs give three files (README.txt, a.txt, b.txt), two folders (Docs,
            // Sub) and 50 + 100 + 200 = 350 bytes.
            if (v.items != 2 || v.files != 3 || v.folders != 2 || v.size != 350)
                return PropertyChoice{4, false};
            if (!ok)
                return std::nullopt;
            return PropertyChoice{3, true};
        };
        // EditProperties returns true only when the callback returns a choice.
        QCOMPARE(EditProperties(items, 50, SizeWords(), EditorRules::DataCompiler(), ask), ok);
        QCOMPARE(askedOne, selection.size() == 1 ? 1 : 0);
        QCOMPARE(askedSeveral, selection.size() == 1 ? 0 : 1);
        for (pugi::xml_node n : items) {
            QCOMPARE(Attr(n, "priority"), priorityAfter);
            QCOMPARE(Attr(n, "hidden"), hiddenAfter);
        }
    }

    void priorityThatIsNoLevel()
    {
        Fixture f;
        pugi::xml_node n = f.Node("\\README.txt");
        compilation::SetItemAttr(n, "priority", "high");
        // A stored priority that matches no level shows as index -1.
        QCOMPARE(ViewOfItem(n, 50, {}).priorityIndex, -1);
        // A choice without a level keeps the stored text.
        ApplyChoice(n, {-1, true});
        QCOMPARE(Attr(n, "priority"), QStringLiteral("high"));
        QCOMPARE(Attr(n, "hidden"), QStringLiteral("1"));
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(1023) << "1,023 bytes (1,023 bytes)";
        // 1536 bytes is 1.5 KB yet shows "2 KB", while 1572864 shows "1.5 MB"; units are
        // 1024-based, so 1073741824 is exactly 1 GB.
        QTest::newRow("KB") << qint64(1536) << "2 KB (1,536 bytes)";
        QTest::newRow("MB") << qint64(1572864) << "1.5 MB (1,572,864 bytes)";
        QTest::newRow("GB") << qint64(1073741824) << "1 GB (1,073,741,824 bytes)";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ItemSizeText(bytes, SizeWords()), text);
    }

    void selectionText_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("files and folders") << 3 << 1 << qint64(1572864) << "Selected: 1.5 MB (Files: 3, Folders: 1)";
        QTest::newRow("files only") << 2 << 0 << qint64(2048) << "Selected: 2 KB (Files: 2)";
        // Zero bytes still print as "0 KB", and a count of zero leaves its part out.
        QTest::newRow("folders only") << 0 << 2 << qint64(0) << "Selected: 0 KB (Folders: 2)";
    }
    void selectionText()
    {
        QFETCH(int, files);
        QFETCH(int, folders);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        std::vector<ListRow> rows;
        // The whole size sits on the first file row, so the summary's size equals size.
        for (int i = 0; i < files; ++i)
            rows.push_back({"f", false, i == 0 ? size : 0, {}, {}});
        for (int i = 0; i < folders; ++i)
            rows.push_back({"d", true, 0, {}, {}});
        QCOMPARE(SelectionText(Summarize(rows), SelectionWords()), text);
    }

    void open()
    {
        Fixture f;
        const OpenAction file = OpenItem(f.Node("\\README.txt"));
        QCOMPARE(file.kind, OpenAction::OpenFile);
        QCOMPARE(file.path, QStringLiteral("/src/README.txt"));
        // An imported file opens nothing.
        QCOMPARE(OpenItem(f.Node("\\disc.dat")).kind, OpenAction::Nothing);
        const OpenAction folder = OpenItem(f.Node("\\Docs\\Sub"));
        QCOMPARE(folder.kind, OpenAction::EnterFolder);
        QCOMPARE(folder.path, QStringLiteral("\\Docs\\Sub"));
        const OpenAction up = OpenParentRow(QStringLiteral("\\Docs\\Sub"));
        QCOMPARE(up.kind, OpenAction::GoToParent);
        QCOMPARE(up.path, QStringLiteral("\\Docs"));
        QCOMPARE(up.selectName, QStringLiteral("Sub"));
        // A first-level folder's parent is the root "\\", and the root itself has no parent row to
        // open.
        QCOMPARE(OpenParentRow(QStringLiteral("\\Docs")).path, QStringLiteral("\\"));
        QCOMPARE(OpenParentRow(QStringLiteral("\\")).kind, OpenAction::Nothing);
    }
};

// No widgets are used, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestEditorCommands)
#include "tst_editor_commands.moc"
