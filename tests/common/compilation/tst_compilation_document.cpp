/*
 * Checks the compilation document, a pugixml tree of folders and files with totals of bytes, files
 * and folders, through data-driven QtTest slots. Most tests build a tree with AppendFile,
 * AppendDir, AddingScan or LoadFromBytes. They then look items up by name or path, or serialize,
 * save and reopen the tree, and compare the bytes or the totals. Other slots cover name checks,
 * the damaged, over-long or unwritable lists that load or save must refuse while leaving the
 * document as it was, the date text forms and their parsing, and the one-shot reading of a
 * temporary list of paths. Only localTimesInTheirZone touches process-wide state, the TZ variable,
 * and it puts that back before it checks anything.
 */
#include "common/ValueForms.h"
#include "common/compilation/AddingScan.h"
#include "common/compilation/CompilationDocument.h"
#include "common/compilation/ItemDate.h"
#include "common/compilation/TempList.h"
#include "tests/support/Files.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <cstdio>
#include <ctime>

using namespace compilation;
using qmtest::WriteFile;

namespace {

// A host for AddingScan that answers every overwrite question with No, so a scan in a test never
// stops to wait for a user and never replaces an item it has already added.
struct NoQuestions : AddingHost {
    ClashAnswer AskOverwrite(const QString &) override { return ClashAnswer::No; }
};

}   // namespace

// Each slot named with _data fills a table of rows, and QtTest runs the slot of the same name once
// per row, reading the columns back with QFETCH.
class TestCompilationDocument : public QObject {
    Q_OBJECT
private slots:
    void getNodeFoldsOnlyAsciiLetters_data();
    void getNodeFoldsOnlyAsciiLetters();
    void getNodeFollowsChanges();
    void nodePathFindsRootByPosition();
    void newFolderNames_data();
    void newFolderNames();
    void savedNewCompilationIsOneLine();
    void addedTreeSurvivesSaveAndOpen();
    void failedSaveKeepsTheEarlierList();
    void listNamedLikeNoFileIsRefused_data();
    void listNamedLikeNoFileIsRefused();
    void damagedFileListKeepsCompilation_data();
    void damagedFileListKeepsCompilation();
    void namesLongerThanADiscHolds_data();
    void namesLongerThanADiscHolds();
    void foreignOrderIsNormalised();
    void itemDatesUseSettingsForm();
    void itemDatesReadBack_data();
    void itemDatesReadBack();
    void localTimesInTheirZone_data();
    void localTimesInTheirZone();
    void datesAreNumbersUntilWritten();
    void listIsWrittenAsTheXmlLibraryWould();
    void itemsHoldOnlyWhatDiffersFromTheDefaults_data();
    void itemsHoldOnlyWhatDiffersFromTheDefaults();
    void sourcesFollowTheFolderTheyWereFoundIn_data();
    void sourcesFollowTheFolderTheyWereFoundIn();
    void tempListReadsLinesAndDeletes_data();
    void tempListReadsLinesAndDeletes();
};

void TestCompilationDocument::getNodeFoldsOnlyAsciiLetters_data()
{
    // Stored names are matched against sought names, and "found" says whether the lookup should
    // succeed. The rows show that only ASCII letters fold: Ä against ä is a miss, but Ärger
    // against ÄrGER is a hit because only the ASCII letters differ in case.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sought");
    QTest::addColumn<bool>("found");
    QTest::newRow("same") << "Readme.txt"
                          << "Readme.txt" << true;
    QTest::newRow("ascii case") << "Readme.TXT"
                                << "rEADME.txt" << true;
    QTest::newRow("accented case differs") << QString::fromUtf8("Über") << QString::fromUtf8("über") << false;
    QTest::newRow("accented same") << QString::fromUtf8("Ärger") << QString::fromUtf8("äRGER") << false;
    QTest::newRow("accented exact, ascii folded") << QString::fromUtf8("Ärger") << QString::fromUtf8("ÄrGER") << true;
    QTest::newRow("other name") << "a"
                                << "b" << false;
}

void TestCompilationDocument::getNodeFoldsOnlyAsciiLetters()
{
    QFETCH(QString, stored);
    QFETCH(QString, sought);
    QFETCH(bool, found);
    CompilationDocument doc;
    // A second, unrelated file is added first, so a lookup that simply returned the first child
    // would fail the "other name" and mismatch rows.
    doc.AppendFile(doc.RootElement(), NewItem{QStringLiteral("other"), {}, {}, 0, false, 1, QStringLiteral("/x")});
    doc.AppendFile(doc.RootElement(), NewItem{stored, {}, {}, 0, false, 1, QStringLiteral("/y")});
    const pugi::xml_node n = doc.GetNode(sought, doc.RootElement());
    // A null pugi node converts to false, so this checks hit or miss before the name is compared.
    QCOMPARE(bool(n), found);
    if (found)
        QCOMPARE(Attr(n, "name"), stored);
}

void TestCompilationDocument::getNodeFollowsChanges()
{
    CompilationDocument doc;
    pugi::xml_node root = doc.RootElement();
    pugi::xml_node dir = doc.AppendDir(root, NewItem{QStringLiteral("Docs")});
    QCOMPARE(doc.GetNode(QStringLiteral("docs"), root), dir);   // index built here
    // Items added after the name index was built must still be found. A.TXT reaches a.txt only if
    // the append also updated the index.
    pugi::xml_node f = doc.AppendFile(root, NewItem{QStringLiteral("a.txt"), {}, {}, 0, false, 5, QStringLiteral("/a")});
    QCOMPARE(doc.GetNode(QStringLiteral("A.TXT"), root), f);
    // After a rename, the old name must miss and the new name must hit under any ASCII case. The
    // index has to drop the old key and add the new one.
    doc.Rename(f, QStringLiteral("b.txt"));
    QVERIFY(!doc.GetNode(QStringLiteral("a.txt"), root));
    QCOMPARE(doc.GetNode(QStringLiteral("B.txt"), root), f);
    doc.AppendFile(dir, NewItem{QStringLiteral("inner"), {}, {}, 0, false, 7, QStringLiteral("/i")});
    QVERIFY(doc.GetNode(QStringLiteral("INNER"), dir));
    // Removing a folder returns what was taken out. Here that is the 7 bytes of "inner", one file
    // and the folder itself, so Totals reads as bytes, files, folders; the same order fits the
    // scan totals further down.
    const Totals removed = doc.RemoveItem(dir);
    QCOMPARE(removed, (Totals{7, 1, 1}));
    QVERIFY(!doc.GetNode(QStringLiteral("docs"), root));
    // A new folder may reuse the freed node memory: it must not inherit the old index.
    pugi::xml_node again = doc.AppendDir(root, NewItem{QStringLiteral("Other")});
    QVERIFY(!doc.GetNode(QStringLiteral("inner"), again));
}

void TestCompilationDocument::nodePathFindsRootByPosition()
{
    CompilationDocument doc;
    // The list's root element is named "list" and its first folder is named "compilation".
    // NodePath and FindFolder must therefore find the root by its position in the document and not
    // by its element name.
    QVERIFY(doc.LoadFromBytes(
        R"(<list name="X"><dir name="compilation" date="" parameter="" priority="0" hidden="0" size="0"><dir name="b" date="" parameter="" priority="0" hidden="0" size="0"/></dir></list>)",
        nullptr));
    pugi::xml_node a = doc.GetNode(QStringLiteral("compilation"), doc.RootElement());
    pugi::xml_node b = doc.GetNode(QStringLiteral("b"), a);
    // The root's own path is the empty string, and each folder below it adds a backslash and its
    // name.
    QCOMPARE(CompilationDocument::NodePath(doc.RootElement()), QString());
    QCOMPARE(CompilationDocument::NodePath(b), QStringLiteral("\\compilation\\b"));
    QCOMPARE(doc.FindFolder(QStringLiteral("\\compilation\\b")), b);
    QVERIFY(!doc.FindFolder(QStringLiteral("\\Compilation\\b")));   // paths compare with case
    // A lone backslash names the root itself.
    QCOMPARE(doc.FindFolder(QStringLiteral("\\")), doc.RootElement());
}

void TestCompilationDocument::newFolderNames_data()
{
    // Each row pairs a proposed folder name with whether CheckNewName accepts it next to an
    // existing folder "Photos" and file "notes.txt".
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("fresh") << "New folder" << true;
    // Clashes are found under ASCII case folding against both folders and files. Dot names, either
    // separator and an all-blank name are refused whatever else is in the folder.
    QTest::newRow("existing folder, other case") << "PHOTOS" << false;
    QTest::newRow("existing file") << "notes.TXT" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("separator") << "a\\b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("blank") << "   " << false;
}

void TestCompilationDocument::newFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    CompilationDocument doc;
    doc.AppendDir(doc.RootElement(), NewItem{QStringLiteral("Photos")});
    doc.AppendFile(doc.RootElement(), NewItem{QStringLiteral("notes.txt"), {}, {}, 0, false, 1, QStringLiteral("/n")});
    // CheckNewName returns an empty string for an accepted name and a non-empty one otherwise, so
    // only emptiness is compared here.
    QCOMPARE(CheckNewName(doc.RootElement(), name, doc).isEmpty(), accepted);
}

void TestCompilationDocument::savedNewCompilationIsOneLine()
{
    CompilationDocument doc;
    // The name holds both characters that attribute escaping treats and one that it does not.
    doc.SetName(QStringLiteral("Holiday & <2026>"));
    doc.AppendDir(doc.RootElement(), NewItem{QStringLiteral("d"), QStringLiteral("1/2/2026 10:00:00")});
    const QByteArray bytes = doc.Serialize();
    // The expected text shows that & and < are escaped while > is written as it stands.
    QVERIFY(bytes.startsWith("<compilation name=\"Holiday &amp; &lt;2026>\">"));
    QVERIFY(!bytes.contains('\n'));
    // The output carries no UTF-8 byte order mark and no XML declaration, and is written on a
    // single line.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // A folder added with only a name and date text gets every other attribute written with its
    // default, in the fixed order name, date, parameter, priority, hidden, size.
    QCOMPARE(bytes, QByteArray("<compilation name=\"Holiday &amp; &lt;2026>\"><dir name=\"d\" date=\"1/2/2026 10:00:00\" "
                               "parameter=\"\" priority=\"0\" hidden=\"0\" size=\"0\"/></compilation>"));
}

void TestCompilationDocument::addedTreeSurvivesSaveAndOpen()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    // The tree holds a plain file, a hidden dot file, a name with non-ASCII letters and
    // XML-special characters, a file four levels deep that is empty, and an empty folder.
    WriteFile(src + QStringLiteral("/b.txt"), "bbb");
    WriteFile(src + QStringLiteral("/a/.hidden"), "h");
    WriteFile(src + QString::fromUtf8("/a/Ünïcode & <x>.dat"), QByteArray(1000, 'x'));
    WriteFile(src + QStringLiteral("/a/deep/er/f"), "");
    QDir().mkpath(src + QStringLiteral("/empty"));

    CompilationDocument doc;
    Totals totals;
    NoQuestions host;
    const ItemDateFormat dates;
    AddingScan scan(doc, doc.RootElement(), totals, host, dates);
    scan.AddPaths({src});
    QVERIFY2(scan.Warnings().isEmpty(), qPrintable(scan.Warnings().join('\n')));
    // The files are 3 + 1 + 1000 + 0 = 1004 bytes in 4 files, inside 5 folders: src, a, deep, er
    // and empty. Hidden files and empty folders therefore both count.
    QCOMPARE(totals, (Totals{1004, 4, 5}));
    // CountTotals walks the finished tree, so this ties the scan's running totals to what was
    // actually added.
    QCOMPARE(CompilationDocument::CountTotals(doc.RootElement()), totals);

    const QString list = tmp.filePath(QStringLiteral("list.vrel"));
    QString error;
    QVERIFY2(doc.SaveFileList(list, &error), qPrintable(error));
    CompilationDocument reopened;
    QVERIFY2(reopened.LoadFileList(list, &error), qPrintable(error));
    QCOMPARE(reopened.Serialize(), doc.Serialize());
    QFile f(list);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), doc.Serialize());
    QCOMPARE(CompilationDocument::CountTotals(reopened.RootElement()), totals);
}

// Saving over an earlier list when the disc is full: the earlier list stays, byte for byte, and
// the failure names the file and the system's reason.
void TestCompilationDocument::failedSaveKeepsTheEarlierList()
{
    QTemporaryDir tmp;
    const QString list = tmp.filePath(QStringLiteral("list.vrel"));
    CompilationDocument doc;
    // Forty files, each with a 5000-character source, make a list far larger than the 100000-byte
    // limit set below, so the write must fail partway through.
    NewItem item;
    item.Name = QStringLiteral("a.txt");
    item.Size = 1;
    item.Source = QString(5000, 's');
    for (int i = 0; i < 40; ++i) {
        item.Name = QStringLiteral("f%1").arg(i);
        doc.AppendFile(doc.RootElement(), item);
    }
    // An earlier list is written first, so the test can check that a failed save leaves it
    // untouched.
    WriteFile(list, R"(<compilation name="EARLIER"/>)");
    QString error;
    {
        // The limit lives only in this block, so reading the earlier list back below is not
        // limited too.
        FileSizeLimit limit(100000);
        QVERIFY(!doc.SaveFileList(list, &error));
    }
    // The message names the list's path and the system's own reason for the failed write.
    QCOMPARE(error, QStringLiteral("The file list could not be saved to \"%1\": File too large").arg(list));
    QFile f(list);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(R"(<compilation name="EARLIER"/>)"));
    // Only list.vrel remains in the folder, including hidden entries, so a failed save leaves no
    // partial or temporary file behind.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.vrel"});
}

void TestCompilationDocument::listNamedLikeNoFileIsRefused_data()
{
    // Each row names a kind of special target, passed as an int through the table and cast back in
    // the test.
    QTest::addColumn<int>("kind");
    QTest::newRow("a FIFO") << int(qmtest::Special::Fifo);
    QTest::newRow("a FIFO with a reader waiting") << int(qmtest::Special::FifoWithReader);
    QTest::newRow("a device through a link") << int(qmtest::Special::Device);
}

// A save onto a FIFO or a device: refused with its kind named; the reader gets nothing and the
// FIFO stays a FIFO.
void TestCompilationDocument::listNamedLikeNoFileIsRefused()
{
    QFETCH(int, kind);
    QTemporaryDir tmp;
    const QString list = tmp.filePath(QStringLiteral("list.vrel"));
    // The target object is built on the list's path before the save. It supplies the refusal text
    // expected for its kind and reports afterwards what it received and whether it still is what
    // it was.
    const qmtest::SpecialTarget target(qmtest::Special(kind), list);
    CompilationDocument doc;
    QString error;
    QVERIFY(!doc.SaveFileList(list, &error));
    // The refusal is the same save message as for a full disc, with the target's own reason text
    // after the path.
    QCOMPARE(error, QStringLiteral("The file list could not be saved to \"%1\": %2").arg(list, target.Refusal()));
    QCOMPARE(target.Received(), QByteArray());
    QVERIFY(target.Unchanged());
}

void TestCompilationDocument::damagedFileListKeepsCompilation_data()
{
    // Each row is the raw content of a list file that LoadFileList must refuse.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not xml") << QByteArray("hello world");
    QTest::newRow("truncated") << QByteArray(
        R"(<compilation name="x"><dir name="a" date="" parameter="" priority="0" hidden="0" size="0">)");
    QTest::newRow("foreign document") << QByteArray(R"(<svg><rect width="3"/></svg>)");
    QTest::newRow("file without size") << QByteArray(R"(<compilation name="x"><file name="a" source="/a"/></compilation>)");
    QTest::newRow("negative size") << QByteArray(R"(<compilation name="x"><file name="a" size="-5" source="/a"/></compilation>)");
    QTest::newRow("item without name") << QByteArray(R"(<compilation name="x"><dir size="0"/></compilation>)");
    QTest::newRow("separator in name") << QByteArray(R"(<compilation name="x"><dir name="a\b" size="0"/></compilation>)");
    QByteArray deep = "<compilation name=\"x\">";
    // kMaxFolderDepth + 1 nested folders go one level past the depth limit. The first row leaves
    // them open and the second closes every one, so depth is refused even in a document that is
    // otherwise well formed.
    for (int i = 0; i <= kMaxFolderDepth; ++i)
        deep += "<dir name=\"d\" size=\"0\">";
    QTest::newRow("nested too deep, unterminated") << deep;
    for (int i = 0; i <= kMaxFolderDepth; ++i)
        deep += "</dir>";
    QTest::newRow("nested too deep") << deep + "</compilation>";
    // Each size fits a 64-bit signed count on its own, but the two together pass its range, so
    // totals that add them up must refuse the list instead of wrapping around.
    QTest::newRow("sizes beyond any disc") << QByteArray(R"(<c name="x"><file name="a" size="9223372036854775807" source="/a"/>)"
                                                         R"(<file name="b" size="9223372036854775807" source="/b"/></c>)");
    // A size with trailing letters is refused instead of being read as its leading digits, 12.
    QTest::newRow("size not a number") << QByteArray(R"(<c name="x"><file name="a" size="12ab" source="/a"/></c>)");
    QTest::newRow("file with children") << QByteArray(
        R"(<compilation name="x"><file name="a" size="1"><file name="b" size="1"/></file></compilation>)");
}

void TestCompilationDocument::damagedFileListKeepsCompilation()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("bad.vrel"));
    WriteFile(path, bytes);
    CompilationDocument doc;
    doc.SetName(QStringLiteral("Kept"));
    // The document already holds a name and a file before the bad load, so the test can see
    // whether anything was replaced or mixed in.
    doc.AppendFile(doc.RootElement(), NewItem{QStringLiteral("keep.txt"), {}, {}, 0, false, 3, QStringLiteral("/k")});
    const QByteArray before = doc.Serialize();
    QString error;
    QVERIFY(!doc.LoadFileList(path, &error));
    QVERIFY(error.contains(path));
    QCOMPARE(doc.Serialize(), before);
    QVERIFY(doc.GetNode(QStringLiteral("KEEP.txt"), doc.RootElement()));
}

void TestCompilationDocument::namesLongerThanADiscHolds_data()
{
    // A list of three items at the top and two in "/photos/2026"; `name` goes in the place named.
    QTest::addColumn<QString>("where");   // "top": item 2 at the top; "deep": item 2 of /photos/2026
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");                    // empty: the list opens
    // The byte counts in the row names are UTF-8 lengths, so each row tests the 255-byte limit in
    // bytes and not in characters.
    const QString e = QString::fromUtf8("\u00e9");           // two bytes
    const QString kana = QString::fromUtf8("\u30ab");        // three bytes
    const QString smile = QString::fromUtf8("\U0001F600");   // four bytes, two UTF-16 units
    QTest::newRow("255 bytes") << "top" << QString(255, 'a') << "";
    // The message quotes the name's first 32 UTF-16 units and then three dots.
    QTest::newRow("256 bytes") << "top" << QString(256, 'a')
                               << "item 2 of the folder \"/\" has a name of 256 bytes (\"" + QString(32, 'a')
                                      + "...\"), longer than the 255 bytes a disc holds";
    // 85 × 3 = 255 bytes, which is accepted; the next row has 86 × 3 = 258 bytes, which is
    // refused.
    QTest::newRow("85 characters of three bytes: 255 bytes") << "top" << kana.repeated(85) << "";
    QTest::newRow("86 characters of three bytes: 258 bytes") << "top" << kana.repeated(86) << "has a name of 258 bytes";
    QTest::newRow("127 characters of two bytes and one of one: 255 bytes") << "top" << e.repeated(127) + "x"
                                                                           << "";
    QTest::newRow("128 characters of two bytes: 256 bytes") << "deep" << e.repeated(128) << "has a name of 256 bytes";
    QTest::newRow("63 characters of four bytes and three of one: 255 bytes") << "deep" << smile.repeated(63) + "abc"
                                                                             << "";
    QTest::newRow("64 characters of four bytes: 256 bytes") << "deep" << smile.repeated(64) << "has a name of 256 bytes";
    // "x" plus 64 four-byte characters is 257 bytes. In the message, x and 15 of those characters
    // take 31 UTF-16 units, and a 16th would need two more and pass 32, so the quote stops at 31
    // units instead of splitting a surrogate pair.
    QTest::newRow("the message's start of the name keeps its characters whole")
        << "deep"
        << "x" + smile.repeated(64)
        << "item 2 of the folder \"/photos/2026\" has a name of 257 bytes (\"x" + smile.repeated(15) + "...\")";
    QTest::newRow("a million characters in a folder")
        << "deep" << QString(1000000, 'x')
        << "item 2 of the folder \"/photos/2026\" has a name of 1000000 bytes (\"" + QString(32, 'x')
               + "...\"), longer than the 255 bytes a disc holds";
    QTest::newRow("a folder's name") << "folder" << QString(300, 'd')
                                     << "item 1 of the folder \"/photos\" has a name of 300 bytes";
}

void TestCompilationDocument::namesLongerThanADiscHolds()
{
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    CompilationDocument made;
    const pugi::xml_node top = made.RootElement();
    made.AppendFile(top, NewItem{QStringLiteral("first.txt"), {}, {}, 0, false, 1, QStringLiteral("/f")});
    // The list has three items at the top and two in /photos/2026, and "where" picks which of them
    // gets the long name.
    made.AppendFile(top,
                    NewItem{where == "top" ? name : QStringLiteral("second.txt"), {}, {}, 0, false, 2, QStringLiteral("/s")});
    const pugi::xml_node photos = made.AppendDir(top, NewItem{QStringLiteral("photos")});
    const pugi::xml_node year = made.AppendDir(photos, NewItem{where == "folder" ? name : QStringLiteral("2026")});
    made.AppendFile(year, NewItem{QStringLiteral("a.jpg"), {}, {}, 0, false, 3, QStringLiteral("/a")});
    made.AppendFile(year, NewItem{where == "deep" ? name : QStringLiteral("b.jpg"), {}, {}, 0, false, 4, QStringLiteral("/b")});
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("long.vrel"));
    QString error;
    // Saving does not check name lengths, so an over-long list is written; only loading it must
    // refuse.
    QVERIFY2(made.SaveFileList(path, &error), qPrintable(error));

    CompilationDocument doc;
    doc.AppendFile(doc.RootElement(), NewItem{QStringLiteral("keep.txt"), {}, {}, 0, false, 3, QStringLiteral("/k")});
    const QByteArray before = doc.Serialize();
    const bool opened = doc.LoadFileList(path, &error);
    if (refusal.isEmpty()) {
        QVERIFY2(opened, qPrintable(error));
        // first.txt, the top item, a.jpg and b.jpg make four files whichever place held the long
        // name.
        QCOMPARE(CompilationDocument::CountTotals(doc.RootElement()).Files, 4);
        return;
    }
    QVERIFY(!opened);
    QVERIFY2(error.contains(refusal), qPrintable(error.left(1000)));
    QVERIFY2(error.contains(path) && error.size() < 500, qPrintable(error.left(1000)));
    // The earlier content survives, so a refused list is rejected as a whole and none of it is
    // merged in.
    QCOMPARE(doc.Serialize(), before);   // nothing of the list half loaded
}

void TestCompilationDocument::foreignOrderIsNormalised()
{
    CompilationDocument doc;
    // The input has a declaration, line breaks and indentation, size ahead of name and no date,
    // parameter, priority or hidden.
    QVERIFY(doc.LoadFromBytes("<?xml version=\"1.0\"?>\n<c name=\"n\">\n  <file size=\"3\" name=\"a\" source=\"/a\"/>\n</c>",
                              nullptr));
    // After loading, the attributes are put in the fixed order with the missing ones given their
    // defaults, and the declaration and whitespace are gone.
    QCOMPARE(doc.Serialize(), QByteArray("<c name=\"n\"><file name=\"a\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" "
                                         "size=\"3\" source=\"/a\"/></c>"));
}

void TestCompilationDocument::itemDatesUseSettingsForm()
{
    const QDateTime t(QDate(2026, 3, 4), QTime(17, 5, 9));
    // With no pattern given, an ItemDateFormat writes what ValueForms::DateTimeToStr writes, and
    // ValueForms reads it back to the same moment.
    QCOMPARE(ItemDateFormat().Format(t), ValueForms::DateTimeToStr(t));
    QCOMPARE(ValueForms::StrToDateTimeDef(ItemDateFormat().Format(t), {}), t);
    // h gives the hour on a 12-hour clock without a leading zero, so 17:05 is written 5:05 with
    // PM.
    QCOMPARE(ItemDateFormat(QStringLiteral("dd.MM.yyyy h:mm:ss AP")).Format(t), QStringLiteral("04.03.2026 5:05:09 PM"));
    // A file keeps its date from the 1970s on; only a year no disc records takes the time of adding.
    const auto dated = [](QDate d) {
        // Each date is sent through FileTimeToLocalDate as seconds since the epoch at local noon,
        // and only the date part of the text read back is compared.
        const QString text = FileTimeToLocalDate(QDateTime(d, QTime(12, 0)).toSecsSinceEpoch(), ItemDateFormat());
        return ValueForms::StrToDateTimeDef(text, {}).date();
    };
    QCOMPARE(dated(QDate(1995, 6, 1)), QDate(1995, 6, 1));
    QCOMPARE(dated(QDate(1970, 1, 2)), QDate(1970, 1, 2));
    QCOMPARE(dated(QDate(1999, 12, 31)), QDate(1999, 12, 31));
    // Years outside the range a disc records, here 1899 and 2156, come back as today's date.
    QCOMPARE(dated(QDate(1899, 12, 31)), QDate::currentDate());
    QCOMPARE(dated(QDate(2156, 1, 1)), QDate::currentDate());
}

void TestCompilationDocument::itemDatesReadBack_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // An invalid expected value marks text that Parse must reject and that ParseSeconds must
    // report as a failure.
    QTest::addColumn<QDateTime>("expected");   // invalid: the text is refused
    const QDateTime t(QDate(2026, 3, 4), QTime(17, 5, 9));
    const QDateTime none;
    QTest::newRow("settings form") << ItemDateFormat().Pattern() << ItemDateFormat().Format(t) << t;
    QTest::newRow("day first, no leading zeros") << "d.M.yyyy H:mm:ss"
                                                 << "4.3.2026 17:05:09" << t;
    // A pattern without leading zeros still reads text that has them.
    QTest::newRow("leading zeros read where none are asked") << "d.M.yyyy H:mm:ss"
                                                             << "04.03.2026 17:05:09" << t;
    QTest::newRow("12-hour clock, afternoon") << "dd.MM.yyyy h:mm:ss AP"
                                              << "04.03.2026 5:05:09 PM" << t;
    // 12:00:00 am on a 12-hour clock is midnight, 00:00.
    QTest::newRow("12-hour clock, lower case") << "dd.MM.yyyy h:mm:ss ap"
                                               << "04.03.2026 12:00:00 am" << QDateTime(QDate(2026, 3, 4), QTime(0, 0));
    // Day and month names are produced by the current QLocale, so the row holds whatever names
    // that locale uses.
    QTest::newRow("month and day names") << "dddd, d MMMM yyyy HH:mm:ss"
                                         << QLocale().toString(t, QStringLiteral("dddd, d MMMM yyyy HH:mm:ss")) << t;
    QTest::newRow("quoted text") << "yyyy-MM-dd 'at' HH:mm:ss"
                                 << "2026-03-04 at 17:05:09" << t;
    // The two-digit year 96 reads as 1996.
    QTest::newRow("two-digit year") << "dd/MM/yy HH:mm:ss"
                                    << "04/03/96 17:05:09" << QDateTime(QDate(1996, 3, 4), QTime(17, 5, 9));
    QTest::newRow("leap day") << "yyyy-MM-dd HH:mm:ss"
                              << "2024-02-29 00:00:00" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    // These rows all fail for different reasons: a day, then an hour, that does not exist, text
    // left over after the date, text in another layout, and empty text.
    QTest::newRow("no such day") << "yyyy-MM-dd HH:mm:ss"
                                 << "2026-02-29 00:00:00" << none;
    QTest::newRow("no such hour") << "yyyy-MM-dd HH:mm:ss"
                                  << "2026-03-04 24:00:00" << none;
    QTest::newRow("more after the date") << "yyyy-MM-dd HH:mm:ss"
                                         << "2026-03-04 17:05:09x" << none;
    QTest::newRow("another form") << "yyyy-MM-dd HH:mm:ss"
                                  << "4/3/2026 17:05:09" << none;
    QTest::newRow("empty") << "yyyy-MM-dd HH:mm:ss"
                           << "" << none;
}

void TestCompilationDocument::itemDatesReadBack()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const ItemDateFormat format(pattern);
    QCOMPARE(format.Parse(text), expected);
    qint64 seconds = 0;
    // ParseSeconds returns true exactly when Parse gives a valid time.
    QCOMPARE(format.ParseSeconds(text, seconds), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(seconds, expected.toSecsSinceEpoch());
        // On success, formatting the seconds and parsing the text again must give back the same
        // moment.
        QCOMPARE(format.Parse(format.FormatSeconds(seconds)), expected);
    }
}

void TestCompilationDocument::localTimesInTheirZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("local");   // in the zone
    // Every zone is crossed with every local time, from 1920 to 2150, so times far from the epoch
    // are checked along with ordinary ones.
    for (const QByteArray &zone : {QByteArray("Europe/Berlin"), QByteArray("America/Sao_Paulo"),
                                   QByteArray("Australia/Lord_Howe"), QByteArray("Asia/Kathmandu")}) {
        for (const QDateTime &local :
             {QDateTime(QDate(2024, 1, 15), QTime(12, 0)), QDateTime(QDate(2024, 7, 15), QTime(23, 59, 59)),
              QDateTime(QDate(1985, 3, 31), QTime(3, 30)), QDateTime(QDate(1970, 1, 1), QTime(0, 0)),
              QDateTime(QDate(1920, 6, 1), QTime(8, 0)), QDateTime(QDate(2150, 12, 31), QTime(6, 0))})
            QTest::addRow("%s %s", zone.constData(), qPrintable(local.toString(Qt::ISODate))) << zone << local;
    }
    // Hours next to a change of the offset, where the zone's offset at the time read as UTC is not
    // the offset of the time itself.
    QTest::newRow("Sydney, the hour before summer time")
        << QByteArray("Australia/Sydney") << QDateTime(QDate(2024, 10, 6), QTime(1, 30));
    // A local time just after the clocks moved forward in São Paulo on that date.
    QTest::newRow("Sao Paulo, the hour after summer time began")
        << QByteArray("America/Sao_Paulo") << QDateTime(QDate(2018, 11, 4), QTime(1, 30));
}

void TestCompilationDocument::localTimesInTheirZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, local);
    // TZ is saved first so the process's zone can be put back, or removed if it was never set.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    // tzset makes the C library read TZ again; without it, the conversion would still use the old
    // zone.
    tzset();
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0, so July 2024 becomes tm_year 124 and
    // tm_mon 6.
    fields.tm_year = local.date().year() - 1900;
    fields.tm_mon = local.date().month() - 1;
    fields.tm_mday = local.date().day();
    fields.tm_hour = local.time().hour();
    fields.tm_min = local.time().minute();
    fields.tm_sec = local.time().second();
    qint64 seconds = 0;
    const bool ok = LocalFieldsToSeconds(fields, seconds);
    // TZ is restored before any check, because a failing QVERIFY returns at once and would
    // otherwise leave the zone set for every later test.
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
    QVERIFY(ok);
    // QTimeZone computes the expected seconds on its own, independent of the C library's
    // conversion.
    QCOMPARE(seconds, QDateTime(local.date(), local.time(), QTimeZone(zone)).toSecsSinceEpoch());
}

void TestCompilationDocument::datesAreNumbersUntilWritten()
{
    // Items keep seconds; the file list holds the text of the settings form, which reads back as
    // the same seconds. Texts this locale cannot read, also ones that look like a number, are
    // written back as they came.
    const ItemDateFormat format;
    // Item "a" keeps a time in seconds. The folders b, c and d keep date texts that this locale's
    // form cannot read, including one made only of digits.
    const qint64 when = QDateTime(QDate(2024, 6, 7), QTime(8, 9, 10)).toSecsSinceEpoch();
    CompilationDocument doc;
    NewItem dated{QStringLiteral("a")};
    dated.Time = when;
    doc.AppendFile(doc.RootElement(), dated);
    doc.AppendDir(doc.RootElement(), NewItem{QStringLiteral("b"), QStringLiteral("yesterday")});
    doc.AppendDir(doc.RootElement(), NewItem{QStringLiteral("c"), QStringLiteral("20240607")});
    doc.AppendDir(doc.RootElement(), NewItem{QStringLiteral("d"), QStringLiteral("'quoted'")});
    const QByteArray written = doc.Serialize();
    const QString text = format.FormatSeconds(when);
    // A seconds date is written as the text of the settings form.
    QVERIFY2(written.contains("name=\"a\" date=\"" + text.toUtf8() + '"'), written.constData());
    for (const char *kept : {"date=\"yesterday\"", "date=\"20240607\"", "date=\"'quoted'\""})
        QVERIFY2(written.contains(kept), kept);

    CompilationDocument read;
    QVERIFY(read.LoadFromBytes(written, nullptr));
    // Reading and writing again gives the same bytes, so text dates are never turned into numbers
    // along the way.
    QCOMPARE(read.Serialize(), written);
    const auto item = [&](const char *name) { return read.GetNode(QString::fromLatin1(name), read.RootElement()); };
    QCOMPARE(ItemDateText(item("a"), format), text);
    qint64 seconds = 0;
    QVERIFY(format.ParseSeconds(ItemDateText(item("a"), format), seconds));
    QCOMPARE(seconds, when);
    for (const char *name : {"b", "c", "d"})
        QVERIFY2(!ItemSeconds(item(name), seconds), name);
    QCOMPARE(ItemDateText(item("c"), format), QStringLiteral("20240607"));
    QCOMPARE(ItemDateText(item("d"), format), QStringLiteral("'quoted'"));
}

void TestCompilationDocument::listIsWrittenAsTheXmlLibraryWould()
{
    // Every character that needs care in an attribute, in the root's name, an item's name, its date
    // text and its source: the list is byte for byte what the XML library itself writes.
    const QString odd = QString::fromUtf8("a&b<c>d\"e'f\tg\nh\ri\x01j\x1fk Ünï €");
    CompilationDocument doc;
    doc.SetName(odd);
    const auto folder = doc.AppendDir(doc.RootElement(), NewItem{odd, odd});
    doc.AppendFile(folder, NewItem{QStringLiteral("f"), odd, {}, 25, true, 7, odd});
    doc.AppendDir(folder, NewItem{QStringLiteral("empty")});
    pugi::xml_document same;
    QVERIFY(same.load_string(doc.Serialize().constData()));
    // A pugi::xml_writer that collects everything pugixml writes into a byte array.
    struct Bytes : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } theirs;
    // format_raw writes no indentation or line breaks and format_no_declaration leaves out the XML
    // declaration, the same form that Serialize produces.
    same.save(theirs, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    QCOMPARE(doc.Serialize(), theirs.out);
    CompilationDocument read;
    QVERIFY(read.LoadFromBytes(theirs.out, nullptr));
    QCOMPARE(read.Name(), odd);
    // The date text survives writing and reading unchanged even with control characters in it.
    QCOMPARE(ItemDateText(read.GetNode(odd, read.RootElement()), ItemDateFormat()), odd);
}

void TestCompilationDocument::itemsHoldOnlyWhatDiffersFromTheDefaults_data()
{
    QTest::addColumn<bool>("dir");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QStringList>("set");      // name=value pairs written afterwards
    QTest::addColumn<QByteArray>("held");      // the attributes in memory, in their order
    QTest::addColumn<QByteArray>("written");   // the item in the file list, after its name and date

    // The attributes a folder writes by default, ending at "size=" so that each row can add its
    // own size value.
    const QByteArray defaults = R"(parameter="" priority="0" hidden="0" size=)";
    QTest::newRow("added file") << false << "" << 0 << false << QStringList() << QByteArray("name date size source")
                                << QByteArray(defaults + R"("5" source="/s")");
    QTest::newRow("added folder") << true << "" << 0 << false << QStringList() << QByteArray("name date")
                                  << QByteArray(defaults + R"("0")");
    QTest::newRow("imported, hidden, with a priority")
        << false << "m" << 75 << true << QStringList() << QByteArray("name date parameter priority hidden size source")
        << QByteArray(R"(parameter="m" priority="75" hidden="1" size="5" source="/s")");
    QTest::newRow("hidden only") << false << "" << 0 << true << QStringList() << QByteArray("name date hidden size source")
                                 << QByteArray(R"(parameter="" priority="0" hidden="1" size="5" source="/s")");
    QTest::newRow("set later, in their order")
        << false << "" << 0 << false << QStringList{"hidden=1", "parameter=m", "priority=100"}
        << QByteArray("name date parameter priority hidden size source")
        << QByteArray(R"(parameter="m" priority="100" hidden="1" size="5" source="/s")");
    // Setting an attribute to its default on an item that lacks it adds nothing to the item.
    QTest::newRow("set to the defaults: nothing added")
        << true << "" << 0 << false << QStringList{"hidden=0", "priority=0", "parameter=", "size=0"} << QByteArray("name date")
        << QByteArray(defaults + R"("0")");
    // An attribute the item already holds stays once it is set back to its default. Here priority
    // goes from 50 to 0 and is still held.
    QTest::newRow("set back to a default: kept as set")
        << true << "" << 50 << false << QStringList{"priority=0", "hidden=1"} << QByteArray("name date priority hidden")
        << QByteArray(R"(parameter="" priority="0" hidden="1" size="0")");
}

// Most items keep the defaults of what they may leave out, and hold only their name, date, size and
// source; the file list is the same whatever an item leaves out, and reads back as it was written.
void TestCompilationDocument::itemsHoldOnlyWhatDiffersFromTheDefaults()
{
    QFETCH(bool, dir);
    QFETCH(QString, parameter);
    QFETCH(int, priority);
    QFETCH(bool, hidden);
    QFETCH(QStringList, set);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, written);

    CompilationDocument doc;
    NewItem n{QStringLiteral("x"), {}, parameter, priority, hidden, 5, QStringLiteral("/s")};
    // A time of 0 makes the date text FormatSeconds(0) in every row, so the expected bytes can be
    // built.
    n.Time = 0;
    const pugi::xml_node item = dir ? doc.AppendDir(doc.RootElement(), n) : doc.AppendFile(doc.RootElement(), n);
    for (const QString &pair : set) {
        const qsizetype at = pair.indexOf('=');
        // The pair is split at the first '=', so "parameter=" sets an empty value.
        SetItemAttr(item, pair.left(at).toLatin1().constData(), pair.mid(at + 1).toUtf8().constData());
    }
    QByteArrayList names;
    // The names are listed in the order the node holds them, which is the order they were added.
    for (pugi::xml_attribute a = item.first_attribute(); a; a = a.next_attribute())
        names << a.name();
    QCOMPARE(names.join(' '), held);
    for (const char *attr : {"parameter", "priority", "hidden", "size"})   // read as the list has them
        QVERIFY2(written.contains(QByteArray(attr) + "=\"" + ItemValue(item, attr) + '"'), attr);

    const QByteArray bytes = doc.Serialize();
    const QByteArray date = ItemDateFormat().FormatSeconds(0).toUtf8();
    const QByteArray element = dir ? "dir" : "file";
    QCOMPARE(bytes,
             "<compilation name=\"MyISO\"><" + element + " name=\"x\" date=\"" + date + "\" " + written + "/></compilation>");
    CompilationDocument read;
    QVERIFY(read.LoadFromBytes(bytes, nullptr));
    QCOMPARE(read.Serialize(), bytes);
}

void TestCompilationDocument::sourcesFollowTheFolderTheyWereFoundIn_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("as added") << "";
    QTest::newRow("a file renamed") << "\\src\\sub\\b.txt";
    QTest::newRow("a folder renamed") << "\\src\\sub";
    QTest::newRow("the folder added renamed") << "\\src";
    QTest::newRow("saved and opened") << "reopen";
}

// A file added from a folder under its own name holds no source of its own: its folder's path and
// its name make it. Whatever is renamed, and in the file list, every source stays the file's.
void TestCompilationDocument::sourcesFollowTheFolderTheyWereFoundIn()
{
    QFETCH(QString, change);
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QStringList files{"a.txt",          ".dot", QString::fromUtf8("Ünï & <x>.dat"), "sub/b.txt", "sub/deeper/c.txt",
                            "back\\slash.txt"};
    for (const QString &f : files)
        WriteFile(src + '/' + f, f.toUtf8());
    // A file whose name is not valid UTF-8 is created through the C library with the encoded
    // folder path, since it cannot be spelled as a QString.
    FILE *raw = std::fopen((QFile::encodeName(src) + "/sub/\xff.bin").constData(), "w");   // a name that is not UTF-8
    QVERIFY(raw);
    std::fclose(raw);

    CompilationDocument doc;
    Totals totals;
    NoQuestions host;
    const ItemDateFormat dates;
    AddingScan(doc, doc.RootElement(), totals, host, dates).AddPaths({src});
    // Six files come from the list and one is the non-UTF-8 file, so 7.
    QCOMPARE(totals.Files, files.size() + 1);

    // Every file's source, by its node, as added.
    std::vector<std::pair<pugi::xml_node, QString>> sources;
    int heldOwn = 0;
    std::vector<pugi::xml_node> folders{doc.RootElement()};
    while (!folders.empty()) {
        const pugi::xml_node folder = folders.back();
        folders.pop_back();
        for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling()) {
            if (IsDir(c)) {
                folders.push_back(c);
                continue;
            }
            sources.emplace_back(c, Attr(c, "source"));
            if (c.attribute("source"))
                ++heldOwn;
        }
    }
    QCOMPARE(int(sources.size()), files.size() + 1);
    // The item at a path of the compilation ("\src\sub\b.txt").
    const auto at = [](const CompilationDocument &d, const QString &path) {
        // For "\src\sub\b.txt" the folder is "\src\sub" and the name is "b.txt". For a top item
        // such as "\a.txt" the folder part is empty, so the root path "\" is used.
        const QString folder = path.section('\\', 0, -2);
        return d.GetNode(path.section('\\', -1), d.FindFolder(folder.isEmpty() ? QStringLiteral("\\") : folder));
    };
    // Only the first five files keep their names on disk. The one with a backslash in its name is
    // renamed when it is added.
    for (const QString &f : files.mid(0, 5))   // found under their own names: their paths, not held
        QCOMPARE(Attr(at(doc, "\\src\\" + QString(f).replace('/', '\\')), "source"), src + '/' + f);
    QCOMPARE(heldOwn, 2);   // the renamed ones: "back_slash.txt" and the one whose name is not UTF-8

    CompilationDocument reopened;
    if (change == "reopen") {
        QVERIFY(reopened.LoadFromBytes(doc.Serialize(), nullptr));
        for (const auto &[node, source] : sources)
            QCOMPARE(Attr(at(reopened, CompilationDocument::NodePath(node)), "source"), source);
        return;
    }
    if (!change.isEmpty()) {
        const pugi::xml_node item = at(doc, change);
        QVERIFY(item);
        // Renaming a file, a folder or the scanned folder itself must leave every file's source
        // pointing at its original location.
        doc.Rename(item, QStringLiteral("renamed"));
    }
    for (const auto &[node, source] : sources)
        QCOMPARE(Attr(node, "source"), source);
    QVERIFY(reopened.LoadFromBytes(doc.Serialize(), nullptr));   // the list is well formed
}

void TestCompilationDocument::tempListReadsLinesAndDeletes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Lines split on CRLF and an empty line in the middle is kept, but the final line break does
    // not add an empty entry.
    QTest::newRow("utf8 with empty line") << QByteArray("/a/b\r\n\r\n/c d\r\n") << QStringList{"/a/b", "", "/c d"};
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF/x\xC3\xA9") << QStringList{QString::fromUtf8("/xé")};
    // The length is given explicitly because the UTF-16 bytes contain zeros, which would otherwise
    // end the literal early.
    QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE/\0y\0\n\0z\0", 10) << QStringList{"/y", "z"};
    // A byte that is not valid UTF-8 is read as Windows-1252, so E9 becomes é.
    QTest::newRow("windows-1252") << QByteArray("/caf\xE9\n") << QStringList{QString::fromUtf8("/café")};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestCompilationDocument::tempListReadsLinesAndDeletes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir tmp;
    WriteFile(tmp.filePath(QStringLiteral("templist.tmp")), bytes);
    QString error;
    // The file is read once and deleted. The second call finds no file and returns an empty list.
    QCOMPARE(LoadTempList(tmp.path(), &error), lines);
    QVERIFY(error.isEmpty());
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("templist.tmp"))));
    QCOMPARE(LoadTempList(tmp.path(), &error), QStringList{});
}

// QTEST_GUILESS_MAIN runs the test without creating a GUI application.
QTEST_GUILESS_MAIN(TestCompilationDocument)
#include "tst_compilation_document.moc"
