// The continued disc: the import of a session's tree, the file-system probe, the offer when a
// compilation begins, and the change journal replayed on the reloaded session, all on a fake engine
// that keeps the session's tree and records every call.
#include "common/editor/ChangeJournal.h"
#include "common/editor/EditorCommands.h"
#include "common/editor/SessionEngine.h"
#include "common/editor/SessionImport.h"

#include "engine/api/EngineErrors.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QLocale>
#include <QMap>
#include <QSet>
#include <QtTest>

using namespace editor;
using compilation::Attr;
using compilation::CompilationDocument;
using compilation::Totals;

namespace {

// Builds a listing entry with one fixed timestamp, so the dates the import writes can be checked
// exactly. The attribute word ORs ftDirectory and ftHidden as asked and is 0 when neither is set.
TFileEntry Entry(const QString &name, bool dir, qint64 size = 0, bool hidden = false)
{
    TFileEntry e;
    e.FileName = name;
    e.DateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0), Qt::UTC);
    e.FileSize = size;
    e.Attrib = (dir ? TFileAttributes(ftDirectory) : 0u) | (hidden ? TFileAttributes(ftHidden) : 0u);
    return e;
}

// Joins with a backslash, then collapses every doubled backslash. Joining the root "\\" with
// "Docs" first gives "\\\\Docs" and ends as "\\Docs". A folder given with a trailing backslash,
// such as "\\Papers\\", joins the same way.
QString Join(const QString &folder, const QString &name)
{
    QString p = folder + QLatin1Char('\\') + name;
    while (p.contains(QStringLiteral("\\\\")))
        p.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return p;
}

// The session: \Docs\a.txt, \Docs\Sub\deep.txt, \top.txt (hidden).
class FakeEngine : public ISessionEngine {
public:
    // Folder path to entries, as the disc's session holds them. The import reads this through
    // LoadDirectory, and LoadTree rebuilds the engine's tree from it.
    QMap<QString, TFileEntries> listing{
        {"\\", {Entry("Docs", true), Entry("top.txt", false, 10, true)}},
        {"\\Docs", {Entry("a.txt", false, 20), Entry("Sub", true)}},
        {"\\Docs\\Sub", {Entry("deep.txt", false, 30)}},
    };
    // Project types SetProjectType accepts while a session is set to continue. Only the UDF type
    // by default, so the first probe succeeds and the import reports file-system index 0.
    QSet<int> acceptedTypes{ptUDFDVD};
    QMap<int, QString> readErrors;   // types that suit the session, which cannot be read
    // Folder paths whose LoadDirectory fails even though listing holds them, to break an import
    // part way through the tree.
    QSet<QString> unreadable;
    // Returned by VolumeLabel for the UDF and the ISO case. An empty one makes that call fail with
    // "no volume".
    QString udfLabel = QStringLiteral("UDFLABEL"), isoLabel = QStringLiteral("ISOLABEL");
    // Every engine call in order, as text with its arguments. Tests compare prefixes, the last
    // call, or the Remove/Rename calls picked out by JournalCalls.
    QStringList calls;
    // -1 means no session. SetProjectType checks the type and loads the tree only while this is
    // set.
    int sessionToContinue = -1;
    // The engine's tree of the loaded session: path -> is a folder.
    QMap<QString, bool> tree;

    // Rebuilds the tree from listing, so each accepted SetProjectType with a session starts from
    // the disc's own contents and drops earlier renames and removals. Keys are Join(folder, name),
    // so "\\Docs" + "a.txt" gives "\\Docs\\a.txt"; the value is true for folders.
    void LoadTree()
    {
        tree.clear();
        for (auto it = listing.cbegin(); it != listing.cend(); ++it)
            for (const TFileEntry &e : it.value())
                tree[Join(it.key(), e.FileName)] = (e.Attrib & ftDirectory) != 0;
    }

    bool ClearAll() override
    {
        calls << "ClearAll";
        return ok();
    }
    void SetSessionToContinue(int session) override
    {
        calls << QStringLiteral("SessionToContinue(%1)").arg(session);
        sessionToContinue = session;
    }
    // The checks run in a fixed order: a read error for the type wins over the type not being
    // accepted, and the tree is loaded only when both pass. ptNone, or no session to continue,
    // always succeeds without touching the tree. After fail() sets code 7, the code is overwritten
    // with the engine's own error number.
    bool SetProjectType(TProjectType type) override
    {
        calls << QStringLiteral("ProjectType(%1)").arg(int(type));
        if (type != ptNone && sessionToContinue != -1 && readErrors.contains(type)) {
            fail(readErrors.value(type));
            error = tessamond::Err::ReadFailed;   // the type suits, the session cannot be read
            return false;
        }
        if (type != ptNone && sessionToContinue != -1 && !acceptedTypes.contains(type)) {
            fail(QStringLiteral("The session has no file system for project type %1.").arg(int(type)));
            error = tessamond::Err::IncompatibleSession;   // the engine's code for a type that does not suit
            return false;
        }
        if (type != ptNone && sessionToContinue != -1)
            LoadTree();
        return ok();
    }
    bool SetDiskSession(int session) override
    {
        calls << QStringLiteral("DiskSession(%1)").arg(session);
        return ok();
    }
    // On success the label is copied out; on failure label is left untouched.
    bool VolumeLabel(bool udf, QString &label) override
    {
        const QString &l = udf ? udfLabel : isoLabel;
        if (l.isEmpty())
            return fail(QStringLiteral("no volume"));
        label = l;
        return ok();
    }
    // Works in one of two modes. With listsTree set, it lists the current tree's direct children
    // of dir. A child is one whose key, cut at its last backslash, equals dir; "\\Docs\\a.txt"
    // cuts to "\\Docs", and "\\Docs" cuts to "", which is why the root "\\" is matched as the
    // empty string. Those entries carry only name and kind, no size. Otherwise it returns the disc
    // listing and fails for unlisted or unreadable folders.
    bool LoadDirectory(const QString &dir, TFileEntries &contents) override
    {
        if (listsTree) {
            // The loaded session as it is now, after the changes made to it.
            contents.clear();
            for (auto it = tree.cbegin(); it != tree.cend(); ++it)
                if (it.key().left(it.key().lastIndexOf(QLatin1Char('\\'))) == (dir == "\\" ? QString() : dir))
                    contents << Entry(it.key().mid(it.key().lastIndexOf(QLatin1Char('\\')) + 1), it.value());
            return ok();
        }
        if (unreadable.contains(dir) || !listing.contains(dir))
            return fail(QStringLiteral("Sector 1234 could not be read."));
        contents = listing.value(dir);
        return ok();
    }
    // Off by default, so imports read listing. The reload tests switch it on so the engine reports
    // the tree after the changes made to it.
    bool listsTree = false;
    // Same file systems for every track; the argument is ignored.
    TFileSystemTypes TrackFileSystem(int) override { return trackFs; }
    // The folder argument may end in a backslash ("\\Papers\\") or not ("\\Docs"); Join gives the
    // same path either way.
    bool RemoveFile(const QString &file, const QString &folder) override
    {
        calls << QStringLiteral("RemoveFile(%1, %2)").arg(file, folder);
        return Remove(Join(folder, file), false);
    }
    bool RemoveDir(const QString &path) override
    {
        calls << QStringLiteral("RemoveDir(%1)").arg(path);
        return Remove(path, true);
    }
    bool RenameFile(const QString &from, const QString &to) override
    {
        calls << QStringLiteral("RenameFile(%1, %2)").arg(from, to);
        return Rename(from, to, false);
    }
    bool RenameDir(const QString &from, const QString &to) override
    {
        calls << QStringLiteral("RenameDir(%1, %2)").arg(from, to);
        return Rename(from, to, true);
    }
    // The code of the most recent call: 0 after ok(), 7 after fail(), or the engine error that
    // SetProjectType sets.
    int LastError() const override { return error; }
    QString LastErrorText() const override { return errorText; }

    // File systems reported for any track, UDF by default.
    TFileSystemTypes trackFs = fstUDF;
    int error = 0;
    QString errorText;

    // Only the calls a journal replay or a reload comparison makes, in order. Removals and renames
    // start with these prefixes, and no other call does.
    QStringList JournalCalls() const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith("Remove") || c.startsWith("Rename"))
                out << c;
        return out;
    }

private:
    // Every successful call resets both error fields, so LastError always reflects the latest call
    // alone.
    bool ok()
    {
        error = 0;
        errorText.clear();
        return true;
    }
    // Returns false so callers can write "return fail(...)".
    bool fail(const QString &text)
    {
        error = 7;
        errorText = text;
        return false;
    }
    // The path must exist with the same kind, so removing a folder as a file is refused. The path
    // and every key below it are dropped. The prefix includes the separator so "\\Docs" does not
    // take "\\Docs2". keys() returns a copy, so removing while looping is fine.
    bool Remove(const QString &path, bool dir)
    {
        if (!tree.contains(path) || tree.value(path) != dir)
            return fail(QStringLiteral("%1 is not in the session.").arg(path));
        for (const QString &p : tree.keys())
            if (p == path || p.startsWith(path + QLatin1Char('\\')))
                tree.remove(p);
        return ok();
    }
    // Builds a new map instead of editing in place, so renamed keys cannot collide with keys still
    // to be visited. Descendants keep their tail under the new name: renaming "\\Docs" to
    // "\\Papers" turns "\\Docs\\Sub\\deep.txt" into "\\Papers" + "\\Sub\\deep.txt".
    bool Rename(const QString &from, const QString &to, bool dir)
    {
        if (!tree.contains(from) || tree.value(from) != dir)
            return fail(QStringLiteral("%1 is not in the session.").arg(from));
        QMap<QString, bool> next;
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            const QString &p = it.key();
            if (p == from)
                next[to] = it.value();
            else if (p.startsWith(from + QLatin1Char('\\')))
                next[to + p.mid(from.size())] = it.value();
            else
                next[p] = it.value();
        }
        tree = next;
        return ok();
    }
};

// The paths of the imported items of the compilation, as the engine's tree should hold them.
void ImportedPaths(pugi::xml_node node, QMap<QString, bool> &out)
{
    // Descends into every child, imported or not, so imported items inside local folders are still
    // collected.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (IsImported(c))
            out[CompilationDocument::NodePath(c)] = compilation::IsDir(c);
        ImportedPaths(c, out);
    }
}

// Walks the path from the root one name at a time. SkipEmptyParts makes "\\" and "" both yield the
// root, and "\\Docs\\Sub" two GetNode steps.
pugi::xml_node At(const CompilationDocument &doc, const QString &path)
{
    pugi::xml_node n = doc.RootElement();
    for (const QString &part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        n = doc.GetNode(part, n);
    return n;
}

// One date format for all tests, built once on first use.
const compilation::ItemDateFormat &Dates()
{
    static const compilation::ItemDateFormat f(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return f;
}

}   // namespace

// Runs the session import, the file-system probe, the change journal and its replay, the reload
// checks and the continuation offer against FakeEngine. Two tests use the real engine component,
// left inactive, or plain medium data instead.
class TestEditorSessions : public QObject {
    Q_OBJECT
private slots:
    // Sets the C locale, so locale-dependent formatting in the code under test is the same on
    // every host.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Imports session 2 with default settings. The UDF type is accepted at once, so fsIndex is 0
    // and the UDF label is used. Three files and two folders are counted, with size 0.
    void importsTheSessionTree()
    {
        FakeEngine engine;
        CompilationDocument doc;
        Totals totals;
        const ImportResult r = ImportSession(engine, doc, doc.RootElement(), 2, totals, Dates());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.fsIndex, 0);
        QCOMPARE(r.label, QStringLiteral("UDFLABEL"));
        QCOMPARE(totals, (Totals{0, 3, 2}));
        // Each imported item gets parameter "m", hidden from the entry's attribute, and its disc
        // path as source. %D becomes the entry time, converted to local time and formatted by a
        // default ItemDateFormat, as the import writes it.
        QCOMPARE(doc.Serialize(),
                 QByteArray("<compilation name=\"MyISO\">"
                            "<dir name=\"Docs\" date=\"%D\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"0\">"
                            "<file name=\"a.txt\" date=\"%D\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"20\" "
                            "source=\"\\Docs\\a.txt\"/>"
                            "<dir name=\"Sub\" date=\"%D\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"0\">"
                            "<file name=\"deep.txt\" date=\"%D\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"30\" "
                            "source=\"\\Docs\\Sub\\deep.txt\"/>"
                            "</dir></dir>"
                            "<file name=\"top.txt\" date=\"%D\" parameter=\"m\" priority=\"0\" hidden=\"1\" size=\"10\" "
                            "source=\"\\top.txt\"/>"
                            "</compilation>")
                     .replace("%D", compilation::ItemDateFormat()
                                        .Format(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0), Qt::UTC).toLocalTime())
                                        .toUtf8()));
        // The engine is first reset (no session, no project type), then the session is chosen and
        // one project type is tried, which is accepted. The import ends by clearing the engine.
        QCOMPARE(engine.calls.mid(0, 4),
                 (QStringList{"SessionToContinue(-1)", "ProjectType(0)", "SessionToContinue(2)", "ProjectType(2)"}));
        QCOMPARE(engine.calls.last(), QStringLiteral("ClearAll"));
    }

    // Each row gives the types the fake accepts and the file-system index expected: UDF first
    // gives 0, the data type alone gives 1, ISO+UDF alone gives 2, and none gives -1 with a failed
    // import.
    void probe_data()
    {
        QTest::addColumn<QList<int>>("accepted");
        QTest::addColumn<int>("fsIndex");
        QTest::newRow("UDF") << QList<int>{ptUDFDVD, ptData} << 0;
        QTest::newRow("ISO only") << QList<int>{ptData} << 1;
        QTest::newRow("ISO+UDF only") << QList<int>{ptISOUDF} << 2;
        QTest::newRow("nothing fits") << QList<int>{} << -1;
    }
    // The UDF label is emptied, so VolumeLabel(true) fails; every successful row, the UDF one
    // included, expects the ISO label.
    void probe()
    {
        QFETCH(QList<int>, accepted);
        QFETCH(int, fsIndex);
        FakeEngine engine;
        engine.acceptedTypes = QSet<int>(accepted.begin(), accepted.end());
        engine.udfLabel.clear();
        CompilationDocument doc;
        Totals totals;
        const ImportResult r = ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates());
        QCOMPARE(r.ok, fsIndex >= 0);
        QCOMPARE(r.fsIndex, fsIndex);
        if (r.ok) {
            QCOMPARE(r.label, QStringLiteral("ISOLABEL"));
        } else {
            // The user's file-system choice is not touched (fsIndex -1), nothing is imported and
            // the engine continues no session; the engine's reason is kept.
            QCOMPARE(r.error, QStringLiteral("The session has no file system for project type 3."));
            // Where the type that suits the disc fails to read it, that reason is the one kept.
            engine.readErrors = {{ptData, QStringLiteral("Session 1 cannot be imported: sector 17 is unreadable")}};
            QCOMPARE(ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates()).error,
                     QStringLiteral("Session 1 cannot be imported: sector 17 is unreadable"));
            // A failed probe leaves the compilation empty, the totals at zero and no session
            // continued.
            QVERIFY(!doc.RootElement().first_child());
            QCOMPARE(totals, Totals{});
            QCOMPARE(engine.sessionToContinue, -1);
        }
    }

    // A local file and non-zero totals exist before the import. When "\\Docs\\Sub" cannot be read
    // part way through, the document must serialize byte for byte as before and the totals return
    // to {5, 1, 0}.
    void unreadableFolderUndoesTheImport()
    {
        FakeEngine engine;
        engine.unreadable << QStringLiteral("\\Docs\\Sub");
        CompilationDocument doc;
        compilation::NewItem keep;
        keep.Name = QStringLiteral("keep.txt");
        doc.AppendFile(doc.RootElement(), keep);
        const QByteArray before = doc.Serialize();
        Totals totals{5, 1, 0};
        const ImportResult r = ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates());
        QVERIFY(!r.ok);
        QCOMPARE(r.fsIndex, -1);
        // The error quotes the folder with forward slashes and carries the engine's own text.
        QVERIFY2(r.error.contains(QStringLiteral("\"/Docs/Sub\"")) && r.error.contains(QStringLiteral("Sector 1234")),
                 qPrintable(r.error));
        QCOMPARE(doc.Serialize(), before);
        QVERIFY(doc.GetNode(QStringLiteral("keep.txt"), doc.RootElement()));
        QVERIFY(!doc.GetNode(QStringLiteral("Docs"), doc.RootElement()));
        QCOMPARE(totals, (Totals{5, 1, 0}));
        QCOMPARE(engine.sessionToContinue, -1);
    }

    // Two root entries a compilation cannot hold, ".." and a name with a backslash, each give one
    // warning and are left out. The totals stay at three files and two folders.
    void namesACompilationCannotHoldAreReported()
    {
        FakeEngine engine;
        // Appended after Docs and top.txt.
        engine.listing[QStringLiteral("\\")] << Entry("..", true) << Entry("a\\b", false, 1);
        CompilationDocument doc;
        Totals totals;
        const ImportResult r = ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates());
        QVERIFY(r.ok);
        QCOMPARE(r.warnings.size(), 2);
        QCOMPARE(totals, (Totals{0, 3, 2}));
    }

    // Each step: "rename <path> <new name>", "remove <path>", "folder <path>" (a local folder).
    void journal_data()
    {
        // Each row pairs the editing steps with the engine calls the replay must make. Paths in a
        // step use the names as they stand after the earlier steps, and so do the recorded calls.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("folder renamed, then a file in it removed")
            << QStringList{"rename \\Docs Papers", "remove \\Papers\\a.txt"}
            << QStringList{"RenameDir(\\Docs, \\Papers)", "RemoveFile(a.txt, \\Papers\\)"};
        QTest::newRow("folder renamed, then a file in it renamed")
            << QStringList{"rename \\Docs Papers", "rename \\Papers\\a.txt b.txt"}
            << QStringList{"RenameDir(\\Docs, \\Papers)", "RenameFile(\\Papers\\a.txt, \\Papers\\b.txt)"};
        QTest::newRow("file renamed twice") << QStringList{"rename \\top.txt one.txt", "rename \\one.txt two.txt"}
                                            << QStringList{"RenameFile(\\top.txt, \\one.txt)",
                                                           "RenameFile(\\one.txt, \\two.txt)"};
        QTest::newRow("two folder levels renamed, then a file removed")
            << QStringList{"rename \\Docs D2", "rename \\D2\\Sub S2", "remove \\D2\\S2\\deep.txt"}
            << QStringList{"RenameDir(\\Docs, \\D2)", "RenameDir(\\D2\\Sub, \\D2\\S2)", "RemoveFile(deep.txt, \\D2\\S2\\)"};
        QTest::newRow("renamed folder removed")
            << QStringList{"rename \\Docs\\Sub Inner", "remove \\Docs\\Inner"}
            << QStringList{"RenameDir(\\Docs\\Sub, \\Docs\\Inner)", "RemoveDir(\\Docs\\Inner)"};
        // The order is essential: Docs can take the name top.txt only after top.txt has become x,
        // so a replay out of order would collide.
        QTest::newRow("names swapped through a third")
            << QStringList{"rename \\top.txt x", "rename \\Docs top.txt", "rename \\x Docs"}
            << QStringList{"RenameFile(\\top.txt, \\x)", "RenameDir(\\Docs, \\top.txt)", "RenameFile(\\x, \\Docs)"};
        // A change of letter case alone is a real rename and is journalled.
        QTest::newRow("other capitals only")
            << QStringList{"rename \\top.txt TOP.TXT"} << QStringList{"RenameFile(\\top.txt, \\TOP.TXT)"};
        // Items created in the compilation never reach the engine, so renaming and removing them
        // records nothing.
        QTest::newRow("local items are not journalled")
            << QStringList{"folder \\New", "rename \\New Newer", "remove \\Newer"} << QStringList{};
    }
    // Imports the default session and applies each step to the compilation with the journal
    // attached. It checks that the kept totals equal a fresh count, then reloads and replays.
    // Afterwards the engine's tree must equal the compilation's imported items.
    void journal()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        FakeEngine engine;
        CompilationDocument doc;
        Totals totals;
        QVERIFY(ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates()).ok);
        ChangeJournal journal;
        const EditorRules rules = EditorRules::DataCompiler();
        for (const QString &step : steps) {
            // Steps are split on spaces, so names in the rows cannot contain one.
            const QStringList w = step.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("rename")) {
                pugi::xml_node n = At(doc, w[1]);
                QVERIFY2(n, qPrintable(step));
                QCOMPARE(RenameItem(doc, n, w[2], &journal).problem, NameProblem::None);
            } else if (w[0] == QLatin1String("remove")) {
                pugi::xml_node n = At(doc, w[1]);
                QVERIFY2(n, qPrintable(step));
                RemoveItems(doc, {n}, totals, rules, &journal);
            } else {
                // "\\New" cuts at 0: the parent path is "" (the root via At) and the name is
                // "New".
                const qsizetype cut = w[1].lastIndexOf(QLatin1Char('\\'));
                QCOMPARE(MakeFolder(doc, At(doc, w[1].left(cut)), w[1].mid(cut + 1), {}, totals).problem, NameProblem::None);
            }
        }
        QCOMPARE(totals, CompilationDocument::CountTotals(doc.RootElement()));

        // At burn time the session is loaded again and the journal replayed on it.
        engine.calls.clear();
        // Without a root argument only the journal is replayed; listsTree stays off.
        const ReloadResult r = ReloadSession(engine, 0, journal);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(engine.JournalCalls(), calls);
        QMap<QString, bool> expected;
        ImportedPaths(doc.RootElement(), expected);
        QCOMPARE(engine.tree, expected);
    }

    // Records two renames and a removal of two items, one of them under its renamed path. Renames
    // are coded rf/rd with the new path as target; removals df/dd with the item's name as target.
    void journalCodes()
    {
        FakeEngine engine;
        CompilationDocument doc;
        Totals totals;
        QVERIFY(ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates()).ok);
        ChangeJournal journal;
        RenameItem(doc, At(doc, "\\top.txt"), "t.txt", &journal);
        RenameItem(doc, At(doc, "\\Docs\\Sub"), "S", &journal);
        RemoveItems(doc, {At(doc, "\\Docs\\a.txt"), At(doc, "\\Docs\\S")}, totals, EditorRules::DataCompiler(), &journal);
        QStringList codes;
        for (const JournalEntry &e : journal.Entries())
            codes << e.Code() + ' ' + e.path + ' ' + e.target;
        QCOMPARE(codes,
                 (QStringList{"rf \\top.txt \\t.txt", "rd \\Docs\\Sub \\Docs\\S", "df \\Docs\\a.txt a.txt", "dd \\Docs\\S S"}));
        // Clearing leaves the journal empty.
        journal.Clear();
        QVERIFY(journal.IsEmpty());
    }

    // The compilation decides what the new session keeps: items of the disc it no longer holds
    // (a file list loaded over the import drops them without the journal) leave the engine's tree.
    // Names that differ only in letter case are two items: the disc holds \Docs\a.txt and its twin
    // \Docs\A.txt.
    void reloadKeepsWhatTheCompilationHolds_data()
    {
        QTest::addColumn<QStringList>("dropped");    // removed from the compilation, not journalled
        QTest::addColumn<QString>("added");          // a file added in place of a dropped one
        QTest::addColumn<QStringList>("removals");   // what the engine is asked to remove
        QTest::addColumn<QStringList>("kept");       // the engine's tree afterwards
        // Written in QMap key order, because it is compared with tree.keys(). Ordering goes by
        // character code, so 'A' (65) < 'S' (83) < 'a' (97) places A.txt, then Sub, then a.txt
        // under \\Docs.
        const QStringList all{"\\Docs", "\\Docs\\A.txt", "\\Docs\\Sub", "\\Docs\\Sub\\deep.txt", "\\Docs\\a.txt", "\\top.txt"};
        // Copy of all without one path, for rows that drop a single file.
        const auto without = [&](const QString &path) {
            QStringList rest = all;
            rest.removeAll(path);
            return rest;
        };
        QTest::newRow("nothing dropped") << QStringList{} << QString() << QStringList{} << all;
        QTest::newRow("a file") << QStringList{"\\top.txt"} << QString() << QStringList{"RemoveFile(top.txt, \\)"}
                                << without("\\top.txt");
        QTest::newRow("a folder with its contents")
            << QStringList{"\\Docs\\Sub"} << QString() << QStringList{"RemoveDir(\\Docs\\Sub)"}
            << QStringList{"\\Docs", "\\Docs\\A.txt", "\\Docs\\a.txt", "\\top.txt"};
        QTest::newRow("a file whose twin in other letter case is kept")
            << QStringList{"\\Docs\\a.txt"} << QString() << QStringList{"RemoveFile(a.txt, \\Docs)"} << without("\\Docs\\a.txt");
        QTest::newRow("the other twin") << QStringList{"\\Docs\\A.txt"} << QString() << QStringList{"RemoveFile(A.txt, \\Docs)"}
                                        << without("\\Docs\\A.txt");
        // A file added under the exact name of a dropped disc file stands in for it, so nothing is
        // removed and the tree keeps all paths.
        QTest::newRow("a file replaced by an added one of the same name")
            << QStringList{"\\top.txt"} << "\\top.txt" << QStringList{} << all;
        // An added name that differs only in case does not stand in, so the disc's top.txt is
        // removed.
        QTest::newRow("a file followed by an added one in other letter case, which is another file")
            << QStringList{"\\top.txt"} << "\\TOP.TXT" << QStringList{"RemoveFile(top.txt, \\)"} << without("\\top.txt");
        // A file does not stand in for a folder: the folder and its contents are removed.
        QTest::newRow("a folder replaced by an added file")
            << QStringList{"\\Docs\\Sub"} << "\\Docs\\Sub" << QStringList{"RemoveDir(\\Docs\\Sub)"}
            << QStringList{"\\Docs", "\\Docs\\A.txt", "\\Docs\\a.txt", "\\top.txt"};
    }
    // Gives \\Docs a twin A.txt and drops items without the journal, optionally adding a file. It
    // then reloads with the compilation's root, so the reload itself must find what the
    // compilation no longer holds. The removals asked of the engine and the remaining tree are
    // both checked.
    void reloadKeepsWhatTheCompilationHolds()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QString, added);
        QFETCH(QStringList, removals);
        QFETCH(QStringList, kept);
        FakeEngine engine;
        // Prepended, so the listing holds A.txt before a.txt; the tree's sorted keys do not depend
        // on this order.
        engine.listing[QStringLiteral("\\Docs")].prepend(Entry("A.txt", false, 25));
        CompilationDocument doc;
        Totals totals;
        QVERIFY(ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates()).ok);
        for (const QString &path : dropped)
            doc.RemoveItem(At(doc, path));
        if (!added.isEmpty()) {
            // The preparation puts it in place of the disc's item of that name.
            compilation::NewItem item;
            item.Name = added.mid(added.lastIndexOf(QLatin1Char('\\')) + 1);
            item.Source = QStringLiteral("/src/added");
            doc.AppendFile(At(doc, added.left(added.lastIndexOf(QLatin1Char('\\')))), item);
        }
        // From here LoadDirectory reports the engine's current tree rather than the disc listing.
        engine.listsTree = true;
        engine.calls.clear();
        const ReloadResult r = ReloadSession(engine, 0, ChangeJournal(), doc.RootElement());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(engine.JournalCalls(), removals);
        QCOMPARE(engine.tree.keys(), kept);
    }

    // A compilation that keeps items of the disc the disc does not hold (a file list of another
    // disc, or one written by hand) would lose them without a word: the reload fails and names them.
    void reloadRefusesKeptItemsTheDiscLacks_data()
    {
        QTest::addColumn<QString>("folder");   // where the kept item goes; "+" marks an added folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dir");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a file") << "\\Docs"
                                << "gone.txt" << false << "\"/Docs/gone.txt\"";
        QTest::newRow("a file in other letter case than the disc's") << "\\"
                                                                     << "TOP.txt" << false << "\"/TOP.txt\"";
        QTest::newRow("a folder, named alone") << "\\"
                                               << "Old" << true << "\"/Old\"";
        QTest::newRow("a file where the disc has a folder") << "\\Docs"
                                                            << "Sub" << false << "\"/Docs/Sub\"";
        QTest::newRow("a file in a folder the disc lacks") << "+\\New"
                                                           << "kept.txt" << false << "\"/New/kept.txt\"";
    }
    // Imports the default session and adds an item that looks imported, with parameter "m" and a
    // disc-path source, at a place the disc lacks. The reload must refuse with the exact message,
    // naming the item with forward slashes.
    void reloadRefusesKeptItemsTheDiscLacks()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, dir);
        QFETCH(QString, shown);
        FakeEngine engine;
        CompilationDocument doc;
        Totals totals;
        QVERIFY(ImportSession(engine, doc, doc.RootElement(), 0, totals, Dates()).ok);
        pugi::xml_node parent;
        // folder.mid(2) drops the "+\\" marker and leaves the new folder's name.
        if (folder.startsWith('+')) {
            compilation::NewItem added;
            added.Name = folder.mid(2);
            parent = doc.AppendDir(doc.RootElement(), added);
        } else {
            parent = At(doc, folder);
        }
        // Clears the disc's folder from the compilation first, so the kept file named Sub does not
        // clash with it in the compilation.
        if (name == "Sub")
            doc.RemoveItem(At(doc, "\\Docs\\Sub"));
        compilation::NewItem item;
        item.Name = name;
        item.Parameter = QStringLiteral("m");
        // At the root the source becomes "\\" + name; elsewhere it is folder + "\\" + name.
        item.Source = (folder == "\\" ? QString() : folder) + "\\" + name;
        dir ? doc.AppendDir(parent, item) : doc.AppendFile(parent, item);
        engine.listsTree = true;
        const ReloadResult r = ReloadSession(engine, 0, ChangeJournal(), doc.RootElement());
        QVERIFY(!r.ok);
        QCOMPARE(r.error, "The compilation keeps " + shown
                              + " of the disc, but the disc does not hold it. The disc was not written, so the files "
                                "already on it are kept.");
    }

    // Imports session 1 and journals the removal of top.txt, then reloads it twice. The first
    // reload cannot load the session at all; the second loads it but cannot apply the removal.
    void reloadFailures()
    {
        FakeEngine engine;
        CompilationDocument doc;
        Totals totals;
        QVERIFY(ImportSession(engine, doc, doc.RootElement(), 1, totals, Dates()).ok);
        ChangeJournal journal;
        RemoveItems(doc, {At(doc, "\\top.txt")}, totals, EditorRules::DataCompiler(), &journal);

        // The disc in the drive no longer takes the session: the copy fails, nothing is replayed.
        engine.acceptedTypes.clear();
        // Cleared so the check below sees only calls from this reload.
        engine.calls.clear();
        ReloadResult r = ReloadSession(engine, 1, journal);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("project type 3")), qPrintable(r.error));
        QVERIFY(engine.JournalCalls().isEmpty());

        // A change the loaded session cannot take fails the copy as well.
        engine.acceptedTypes = {ptUDFDVD};
        // top.txt is the last root entry, so the reloaded tree lacks it and the journalled
        // RemoveFile is refused.
        engine.listing[QStringLiteral("\\")].removeLast();   // top.txt is gone from this disc
        r = ReloadSession(engine, 1, journal);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("\"/top.txt\"")), qPrintable(r.error));
    }

    // The engine component without a loaded engine takes no session: the import and the reload
    // before a burn both fail with a reason, and the compilation is left as it was.
    void inactiveEngineComponent()
    {
        // Never activated, so its engine is not loaded.
        TFoxBurnerSDK sdk;
        SdkSessionEngine engine(sdk);
        CompilationDocument doc;
        Totals totals;
        const ImportResult r = ImportSession(engine, doc, doc.RootElement(), 2, totals, Dates());
        QVERIFY(!r.ok);
        QCOMPARE(r.fsIndex, -1);
        QVERIFY(!doc.RootElement().first_child());
        // The import must not leave the component continuing a session after failing.
        QCOMPARE(sdk.SessionToContinue, -1);
        const ReloadResult reload = ReloadSession(engine, 2, ChangeJournal());
        QVERIFY(!reload.ok);
        QVERIFY2(reload.error.startsWith(QStringLiteral("Session #2 of the disc could not be loaded (")),
                 qPrintable(reload.error));
    }

    // Rows pair data mode, the no-disc flag, medium type code, medium status, used size and track
    // file system with the offer expected. Each row is named for the case it covers; an open disc
    // with nothing used, boot mode or no disc each give no offer.
    void offer_data()
    {
        QTest::addColumn<bool>("dataMode");
        QTest::addColumn<bool>("noDisc");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<int>("trackFs");
        QTest::addColumn<int>("offer");
        const int none = int(ContinueOffer::None), app = int(ContinueOffer::Appendable), over = int(ContinueOffer::Overwritable);
        QTest::newRow("CD-R open with data") << true << false << 2 << 1 << qint64(1000) << 0 << app;
        QTest::newRow("CD-R closed") << true << false << 2 << 2 << qint64(1000) << 0 << none;
        QTest::newRow("CD-R open, empty") << true << false << 2 << 1 << qint64(0) << 0 << none;
        QTest::newRow("BD-R open") << true << false << 18 << 1 << qint64(1000) << 0 << app;
        QTest::newRow("DVD+RW with ISO") << true << false << 10 << 2 << qint64(1000) << int(fstISO9660) << over;
        QTest::newRow("BD-RE with UDF") << true << false << 19 << 2 << qint64(1000) << int(fstUDF) << over;
        QTest::newRow("DVD+RW without a file system") << true << false << 10 << 2 << qint64(1000) << int(fstUnknown) << none;
        QTest::newRow("DVD-ROM") << true << false << 4 << 2 << qint64(1000) << int(fstISO9660) << none;
        QTest::newRow("boot mode") << false << false << 2 << 1 << qint64(1000) << 0 << none;
        QTest::newRow("no disc") << true << true << 2 << 1 << qint64(1000) << 0 << none;
    }
    void offer()
    {
        QFETCH(bool, dataMode);
        QFETCH(bool, noDisc);
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(qint64, used);
        QFETCH(int, trackFs);
        QFETCH(int, offer);
        TMediumInfo m;
        m.MediumTypeCode = code;
        m.MediumStatus = status;
        m.MediumUsedSize = used;
        QCOMPARE(int(ContinuationOffer(dataMode, noDisc, m, trackFs)), offer);
    }

    // Entries cover sessions first..last: one "Load data" line for each session before the last
    // and a final "Continue" line. A choice index counts from the first session, so index 0 gives
    // 1 and index 2 gives 3 when the first session is 1.
    void sessionChoice()
    {
        QCOMPARE(SessionChoiceEntries(1, 3),
                 (QStringList{"Load data from session #1", "Load data from session #2", "Continue multisession disc"}));
        QCOMPARE(SessionOfChoice(1, 0), 1);
        QCOMPARE(SessionOfChoice(1, 2), 3);
    }

    // Each row fixes the medium code, the number of sessions, the user's answer and whether the
    // engine takes the session. The other columns are the outcome expected from OfferContinuation.
    void continuation_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("lastSession");
        QTest::addColumn<bool>("answer");   // the yes/no question, or the session choice (last) versus Cancel
        QTest::addColumn<bool>("fits");     // the engine takes the session
        QTest::addColumn<bool>("multisession");
        QTest::addColumn<bool>("multiDVD");
        QTest::addColumn<bool>("newSession");
        QTest::addColumn<int>("sessionToImport");
        QTest::addColumn<int>("fsIndex");
        // Declining on a write-once disc gives a new session, while declining on the rewritable
        // one below does not.
        QTest::newRow("one session, yes") << 2 << 1 << true << true << true << false << false << 0 << 0;
        QTest::newRow("one session, no") << 2 << 1 << false << true << false << false << true << 0 << -1;
        QTest::newRow("three sessions, last chosen") << 2 << 3 << true << true << true << false << false << 3 << 0;
        QTest::newRow("three sessions, cancelled") << 2 << 3 << false << true << false << false << true << 0 << -1;
        QTest::newRow("rewritable, yes") << 10 << 1 << true << true << true << true << false << 0 << 0;
        QTest::newRow("rewritable, no") << 10 << 1 << false << true << false << false << false << 0 << -1;
        QTest::newRow("incompatible session") << 2 << 1 << true << false << false << false << false << 0 << -1;
    }
    // Builds medium data and answers the one question asked: ChooseSession when the disc has more
    // than one session, AskUpdate otherwise. ChooseSession returns 99 when given bounds other than
    // 1..lastSession, so wrong bounds show up as a wrong session.
    void continuation()
    {
        QFETCH(int, code);
        QFETCH(int, lastSession);
        QFETCH(bool, answer);
        QFETCH(bool, fits);
        QFETCH(bool, multisession);
        QFETCH(bool, multiDVD);
        QFETCH(bool, newSession);
        QFETCH(int, sessionToImport);
        QFETCH(int, fsIndex);
        FakeEngine engine;
        if (!fits)
            engine.acceptedTypes.clear();
        TMediumInfo m;
        m.MediumTypeCode = code;
        // Code 10 is given a complete disc and every other code an incomplete one.
        m.MediumStatus = code == 10 ? mtCompleteDisk : mtIncompleteDisk;
        // The session size expected below, 100000000, equals MediumSize 700000000 minus
        // MediumFreeSize 600000000; it is not this used size.
        m.MediumUsedSize = 1000;
        m.MediumSize = 700000000;
        m.MediumFreeSize = 600000000;
        m.FirstSession = 1;
        m.LastSession = lastSession;
        int asked = 0, chosen = 0;
        ContinuationAsk ask;
        ask.AskUpdate = [&] {
            ++asked;
            return answer;
        };
        ask.ChooseSession = [&](int first, int last) -> std::optional<int> {
            ++chosen;
            if (first != 1 || last != lastSession)
                return 99;
            return answer ? std::optional<int>(last) : std::nullopt;
        };
        CompilationDocument doc;
        Totals totals;
        const ContinuationOutcome out = OfferContinuation(engine, doc, totals, m, true, false, Dates(), ask);
        QCOMPARE(asked + chosen, 1);
        QCOMPARE(chosen, lastSession > 1 ? 1 : 0);
        QCOMPARE(out.multisession, multisession);
        QCOMPARE(out.import.ok, multisession);
        QCOMPARE(out.multiDVD, multiDVD);
        QCOMPARE(out.newSession, newSession);
        QCOMPARE(out.sessionToImport, sessionToImport);
        QCOMPARE(out.import.fsIndex, fsIndex);
        // A warning is expected only when the user accepted but the engine refused the session.
        QCOMPARE(out.warning.isEmpty(), fits || !answer);
        QCOMPARE(out.sessionUsedSize, (multisession || newSession) ? qint64(100000000) : qint64(0));
        QCOMPARE(totals.Files, multisession ? 3 : 0);
        // The engine must have been told to continue the very session that was imported.
        if (multisession)
            QVERIFY(engine.calls.contains(QStringLiteral("SessionToContinue(%1)").arg(sessionToImport)));
    }
};

namespace compilation {
// QCOMPARE prints Totals through this overload when a comparison fails. It sits in Totals'
// namespace so argument-dependent lookup finds it.
char *toString(const Totals &t)
{
    return QTest::toString(QStringLiteral("size %1, files %2, folders %3").arg(t.Size).arg(t.Files).arg(t.Folders));
}
}   // namespace compilation

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestEditorSessions)
#include "tst_editor_sessions.moc"
