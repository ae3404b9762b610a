#include "common/compilation/AddingScan.h"
#include "core/LocalPaths.h"
#include "tests/support/Files.h"
#include "tests/support/Unreadable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace compilation;
Q_DECLARE_METATYPE(compilation::Totals)

namespace {

struct ScriptedHost : AddingHost {
    QList<ClashAnswer> answers;
    QStringList asked;
    QStringList replaced;
    bool unattended = false;
    int stopAfter = -1;   // StopRequested answers true after that many calls
    int calls = 0;
    ClashAnswer AskOverwrite(const QString &name) override
    {
        asked << name;
        return answers.isEmpty() ? ClashAnswer::No : answers.takeFirst();
    }
    bool CanAsk() override { return !unattended; }
    bool StopRequested() override { return stopAfter >= 0 && ++calls > stopAfter; }
    void Replacing(pugi::xml_node n) override { replaced << Attr(n, "name"); }
};

// A Unix socket bound at `path` (close it when done); -1 on failure.
int BoundSocket(const QString &path)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return s;
    if (s >= 0)
        ::close(s);
    return -1;
}

// A file holding "x", or `bytes`.
void Touch(const QString &path, const QByteArray &bytes = "x") { qmtest::WriteFile(path, bytes); }

QStringList Names(pugi::xml_node folder)
{
    QStringList out;
    for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling())
        out << Attr(c, "name") + (IsDir(c) ? "/" : "") + (Attr(c, "hidden") == "1" ? " (hidden)" : "");
    return out;
}

struct Fixture {
    CompilationDocument doc;
    Totals totals;
    ScriptedHost host;
    ItemDateFormat dates;
    Totals Add(const QStringList &paths, QStringList *warnings = nullptr, QStringList *errors = nullptr)
    {
        AddingScan scan(doc, doc.RootElement(), totals, host, dates);
        scan.AddPaths(paths);
        if (warnings)
            *warnings = scan.Warnings();
        if (errors)
            *errors = scan.Errors();
        return totals;
    }
};

}   // namespace

class TestAddingScan : public QObject {
    Q_OBJECT
private slots:
    void linuxSpecialsAreSkippedOrRenamed_data();
    void linuxSpecialsAreSkippedOrRenamed();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void specialSourcesOnTheirOwnAreErrors_data();
    void specialSourcesOnTheirOwnAreErrors();
    void folderOrderIsByName();
    void clashAnswers_data();
    void clashAnswers();
    void missingSourceNeverReplaces();
    void namesDifferingInCase_data();
    void namesDifferingInCase();
    void unreadableFoldersAreErrorsAndNotAdded_data();
    void unreadableFoldersAreErrorsAndNotAdded();
    void manyFoldersKeepTheirOrder();
    void stopKeepsWhatWasAdded();
    void itemsKeepTheirSourcesTimes();
};

// Ordinary files beside the entries a test is about, enough for a folder that is looked up in parts.
void Pad(const QString &folder, int files)
{
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i)
        Touch(folder + QStringLiteral("/pad%1").arg(i, 5, 10, QLatin1Char('0')));
}

// The padded rows put the special entries among thousands of ordinary ones.
void TestAddingScan::linuxSpecialsAreSkippedOrRenamed_data()
{
    QTest::addColumn<int>("padding");
    QTest::newRow("small folder") << 0;
    QTest::newRow("large folder") << 9000;
}

void TestAddingScan::linuxSpecialsAreSkippedOrRenamed()
{
    QFETCH(int, padding);
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("tree"));
    Pad(root, padding);
    Touch(root + "/ok.txt");
    Touch(root + "/.dotfile");
    Touch(root + "/back\\slash.txt");
    Touch(root + "/README");
    Touch(root + "/readme");
    Touch(root + "/sub/inner.txt");
    QVERIFY(QFile::link(root, root + "/sub/loop"));               // back to an ancestor
    QVERIFY(QFile::link(root + "/ok.txt", root + "/link.txt"));   // a link to a file is followed
    QVERIFY(QFile::link(root + "/nowhere", root + "/broken"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), root + "/devnull"));
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    const int s = BoundSocket(root + "/sock");
    QVERIFY(s >= 0);
    const QByteArray rawBad = QFile::encodeName(root) + "/bad\xff.bin";
    FILE *raw = ::fopen(rawBad.constData(), "w");
    QVERIFY(raw);
    ::fclose(raw);

    Fixture fx;
    QStringList warnings;
    fx.Add({root}, &warnings);
    ::close(s);

    pugi::xml_node tree = fx.doc.GetNode("tree", fx.doc.RootElement());
    QVERIFY(tree);
    // A dot-file is an ordinary item, README and readme are two, and a name that is not UTF-8 is
    // kept with the replacement mark: its source still names the file by its own bytes.
    QStringList names = Names(tree);
    QCOMPARE(names.size(), 8 + padding);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return n.startsWith("pad"); }), names.end());
    QCOMPARE(names,
             (QStringList{".dotfile", "README", "back_slash.txt", "bad\uFFFD.bin", "link.txt", "ok.txt", "readme", "sub/"}));
    QCOMPARE(Names(fx.doc.GetNode("sub", tree)), QStringList{"inner.txt"});
    const QString source = Attr(fx.doc.GetNode("bad\uFFFD.bin", tree), "source");
    QCOMPARE(LocalPaths::NativePath(source), rawBad);
    QCOMPARE(LocalPaths::NativePath(Attr(fx.doc.GetNode("ok.txt", tree), "source")), QFile::encodeName(root + "/ok.txt"));
    const QString all = warnings.join('\n');
    for (const char *kind : {"broken", "devnull", "pipe", "sock", "loop"})
        QVERIFY2(all.contains(QString::fromLatin1(kind)), kind);
    QVERIFY(all.contains("back\\slash.txt"));
    QVERIFY2(all.contains("Renamed \"bad\\xFF.bin\" to \"bad\uFFFD.bin\" in \"" + root + "\": its name is not valid UTF-8"),
             qPrintable(all));
    QCOMPARE(warnings.size(), 7);
    QCOMPARE(fx.totals, (Totals{7 + padding, 8 + padding, 2}));
    ::unlink(rawBad.constData());   // QTemporaryDir cannot remove a name that is not UTF-8
}

// Names that are not valid UTF-8 are kept, each under a name of its own, and their contents are
// read from the file itself, also in a folder whose own name is not UTF-8.
void TestAddingScan::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArrayList>("names");   // in the folder "tree/\xE9t\xE9"
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("Latin-1") << QByteArrayList{"caf\xE9.txt"} << QStringList{"caf\uFFFD.txt"};
    QTest::newRow("two that read alike") << QByteArrayList{"a\xFE", "a\xFF"} << QStringList{"a\uFFFD", "a\uFFFD (2)"};
    QTest::newRow("beside a real replacement mark")
        << QByteArrayList{"a\xEF\xBF\xBD", "a\xFF"} << QStringList{"a\uFFFD (2)", "a\uFFFD"};
    QTest::newRow("a cut sequence") << QByteArrayList{"\xE2\x82"} << QStringList{"\uFFFD\uFFFD"};
}

void TestAddingScan::namesThatAreNotUtf8()
{
    QFETCH(QByteArrayList, names);
    QFETCH(QStringList, kept);
    QTemporaryDir tmp;
    const QByteArray folder = QFile::encodeName(tmp.filePath("tree")) + "/\xE9t\xE9";
    QVERIFY(::mkdir(QFile::encodeName(tmp.filePath("tree")).constData(), 0700) == 0);
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    for (const QByteArray &name : names) {
        FILE *f = ::fopen((folder + '/' + name).constData(), "w");
        QVERIFY(f);
        ::fputs(name.constData(), f);
        ::fclose(f);
    }
    Fixture fx;
    QStringList warnings, errors;
    fx.Add({tmp.filePath("tree")}, &warnings, &errors);
    QVERIFY(errors.isEmpty());
    const pugi::xml_node inner = fx.doc.GetNode("\uFFFDt\uFFFD", fx.doc.GetNode("tree", fx.doc.RootElement()));
    QVERIFY(inner);
    QStringList shown = Names(inner);
    shown.sort();
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(shown, expected);
    // Every file is found again by its source and holds what was written to it.
    for (pugi::xml_node c = inner.first_child(); c; c = c.next_sibling()) {
        const QByteArray native = LocalPaths::NativePath(Attr(c, "source"));
        FILE *raw = ::fopen(native.constData(), "r");
        QVERIFY2(raw, native.constData());
        char buf[64] = {};
        const size_t n = ::fread(buf, 1, sizeof buf, raw);
        ::fclose(raw);
        QCOMPARE(folder + '/' + QByteArray(buf, qsizetype(n)), native);
    }
    // One warning for the folder and one per file that is not UTF-8.
    QCOMPARE(warnings.size(),
             1 + int(std::count_if(names.begin(), names.end(), [](const QByteArray &n) { return !LocalPaths::IsUtf8(n); })));
    // QTemporaryDir cannot remove names that are not UTF-8.
    for (const QByteArray &name : names)
        ::unlink((folder + '/' + name).constData());
    ::rmdir(folder.constData());
}

void TestAddingScan::folderOrderIsByName()
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("order"));
    for (const char *n : {"z", "B", "a", "10", "9", "_x"})
        Touch(root + '/' + n);
    Fixture one, two;
    one.Add({root});
    two.Add({root});
    QCOMPARE(Names(one.doc.GetNode("order", one.doc.RootElement())), (QStringList{"10", "9", "B", "_x", "a", "z"}));
    QCOMPARE(one.doc.Serialize(), two.doc.Serialize());
}

void TestAddingScan::clashAnswers_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("keptSourceOfA");
    QTest::addColumn<Totals>("totals");
    // The compilation holds folder "A" (two files, 5 bytes) and file "b" (1 byte); the new adding
    // brings folder "a" (one file, 3 bytes), file "B" (2 bytes) and file "c" (4 bytes).
    QTest::newRow("yes, no") << QList<int>{int(ClashAnswer::Yes), int(ClashAnswer::No)} << QStringList{"A", "b"} << "new"
                             << Totals{1 + 3 + 4, 3, 1};
    // A "No" answers one clash: the next one is asked again.
    QTest::newRow("no, yes") << QList<int>{int(ClashAnswer::No), int(ClashAnswer::Yes)} << QStringList{"A", "b"} << "old"
                             << Totals{5 + 2 + 4, 4, 1};
    QTest::newRow("yes to all") << QList<int>{int(ClashAnswer::YesToAll)} << QStringList{"A"} << "new" << Totals{3 + 2 + 4, 3, 1};
    QTest::newRow("no to all") << QList<int>{int(ClashAnswer::NoToAll)} << QStringList{"A"} << "old" << Totals{5 + 1 + 4, 4, 1};
}

void TestAddingScan::clashAnswers()
{
    QFETCH(QList<int>, answers);
    QTemporaryDir tmp;
    Touch(tmp.filePath("old/A/one"), "12");
    Touch(tmp.filePath("old/A/two"), "345");
    Touch(tmp.filePath("old/b"), "1");
    Touch(tmp.filePath("new/a/three"), "678");
    Touch(tmp.filePath("new/B"), "90");
    Touch(tmp.filePath("new/c"), "abcd");
    Fixture fx;
    fx.Add({tmp.filePath("old/A"), tmp.filePath("old/b")});
    for (int a : answers)
        fx.host.answers << ClashAnswer(a);
    fx.Add({tmp.filePath("new/a"), tmp.filePath("new/B"), tmp.filePath("new/c")});
    QTEST(fx.host.asked, "asked");
    QTEST(fx.totals, "totals");
    QCOMPARE(CompilationDocument::CountTotals(fx.doc.RootElement()), fx.totals);
    QFETCH(QString, keptSourceOfA);
    const pugi::xml_node a = fx.doc.GetNode("A", fx.doc.RootElement());
    QCOMPARE(bool(fx.doc.GetNode(keptSourceOfA == "new" ? "three" : "one", a)), true);
}

void TestAddingScan::missingSourceNeverReplaces()
{
    QTemporaryDir tmp;
    Touch(tmp.filePath("x/data.bin"), "123");
    Fixture fx;
    fx.Add({tmp.filePath("x/data.bin")});
    fx.host.answers << ClashAnswer::YesToAll;
    QStringList warnings, errors;
    fx.Add({tmp.filePath("y/DATA.bin"), QString(), tmp.filePath("y/other")}, &warnings, &errors);
    QVERIFY(fx.host.asked.isEmpty());
    QCOMPARE(fx.totals, (Totals{3, 1, 0}));
    QVERIFY(warnings.isEmpty());
    // The empty line is ignored, both missing paths are errors: what was asked for is not there.
    QCOMPARE(errors, (QStringList{"Skipped \"" + tmp.filePath("y/DATA.bin") + "\": it does not exist.",
                                  "Skipped \"" + tmp.filePath("y/other") + "\": it does not exist."}));
}

void TestAddingScan::namesDifferingInCase_data()
{
    QTest::addColumn<QStringList>("dropped");   // relative to the fixture: "src" holds Same.txt, same.TXT
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("names");   // of the root after the second adding
    QTest::addColumn<int>("errors");
    // The first adding put "src/Same.txt" into the root; the second drops these paths.
    QTest::newRow("the other file of the same folder")
        << QStringList{"src/same.TXT"} << false << QStringList{} << QStringList{"Same.txt", "same.TXT"} << 0;
    QTest::newRow("a file of another folder asks")
        << QStringList{"other/SAME.txt"} << false << QStringList{"Same.txt"} << QStringList{"Same.txt"} << 0;
    QTest::newRow("the same name asks") << QStringList{"other/Same.txt"} << false << QStringList{"Same.txt"}
                                        << QStringList{"Same.txt"} << 0;
    QTest::newRow("unattended: another spelling is kept")
        << QStringList{"other/SAME.txt"} << true << QStringList{} << QStringList{"Same.txt", "SAME.txt"} << 0;
    QTest::newRow("unattended: the same name is an error")
        << QStringList{"other/Same.txt", "other/more.txt"} << true << QStringList{} << QStringList{"Same.txt", "more.txt"} << 1;
}

// Names that differ only in letter case are two files on Linux: a folder's entries keep both, and
// so do the paths of one source folder; a clash with an item from elsewhere asks, and a run that
// cannot ask keeps both spellings and refuses to replace the same name.
void TestAddingScan::namesDifferingInCase()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, unattended);
    QTemporaryDir tmp;
    Touch(tmp.filePath("src/Same.txt"), "1");
    Touch(tmp.filePath("src/same.TXT"), "22");
    Touch(tmp.filePath("other/SAME.txt"), "333");
    Touch(tmp.filePath("other/Same.txt"), "4444");
    Touch(tmp.filePath("other/more.txt"), "55555");
    Fixture fx;
    fx.Add({tmp.filePath("src")});
    QCOMPARE(Names(fx.doc.GetNode("src", fx.doc.RootElement())), (QStringList{"Same.txt", "same.TXT"}));
    // Each is found by its own name.
    const pugi::xml_node src = fx.doc.GetNode("src", fx.doc.RootElement());
    QCOMPARE(Attr(fx.doc.GetNode("same.TXT", src), "size"), QString("2"));
    QCOMPARE(Attr(fx.doc.GetNode("Same.txt", src), "size"), QString("1"));

    CompilationDocument &doc = fx.doc;
    doc.RemoveItem(src);
    fx.totals = {};
    fx.Add({tmp.filePath("src/Same.txt")});
    fx.host.unattended = unattended;
    for (QString &p : dropped)
        p = tmp.filePath(p);
    QStringList errors;
    fx.Add(dropped, nullptr, &errors);
    QTEST(fx.host.asked, "asked");
    QTEST(Names(doc.RootElement()), "names");
    QTEST(int(errors.size()), "errors");
    QCOMPARE(Attr(doc.GetNode("Same.txt", doc.RootElement()), "size"), QString("1"));   // never replaced
    QCOMPARE(CompilationDocument::CountTotals(doc.RootElement()), fx.totals);
}

// A folder that cannot be read, or listed but not entered (mode 644), is not added (it would reach
// the disc empty) and is an error; the rest of the adding goes on.
void TestAddingScan::unreadableFoldersAreErrorsAndNotAdded_data()
{
    QTest::addColumn<int>("padding");   // more files in the folder that can be listed only
    QTest::newRow("small folder") << 0;
    QTest::newRow("large folder") << 9000;
}

void TestAddingScan::unreadableFoldersAreErrorsAndNotAdded()
{
    QFETCH(int, padding);
    QTemporaryDir tmp;
    Touch(tmp.filePath("tree/ok.txt"));
    Touch(tmp.filePath("tree/locked/secret.txt"));
    Touch(tmp.filePath("tree/listed/inside.txt"));
    Pad(tmp.filePath("tree/listed"), padding);
    Touch(tmp.filePath("closed/inside.txt"));
    Touch(tmp.filePath("old/closed/kept.txt"));
    QVERIFY(QFile::setPermissions(tmp.filePath("tree/locked"), {}));
    const QFile::Permissions listedOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(tmp.filePath("tree/listed"), listedOnly));
    QVERIFY(QFile::setPermissions(tmp.filePath("closed"), {}));
    Fixture fx;
    fx.Add({tmp.filePath("old/closed")});
    fx.host.answers << ClashAnswer::YesToAll;
    QStringList errors;
    {
        qmtest::NoAccessOverride asUser;
        fx.Add({tmp.filePath("tree"), tmp.filePath("closed")}, nullptr, &errors);
    }
    for (const char *folder : {"tree/locked", "tree/listed", "closed"})
        QFile::setPermissions(tmp.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(errors.size(), 3);
    QCOMPARE(errors[0],
             "The folder \"" + tmp.filePath("tree/listed") + "\" could not be read (Permission denied); it was not added.");
    QVERIFY2(errors[1].startsWith("The folder \"" + tmp.filePath("tree/locked") + "\" could not be read ("),
             qPrintable(errors[1]));
    QVERIFY2(errors[2].endsWith("); it was not added."), qPrintable(errors[2]));
    QCOMPARE(Names(fx.doc.RootElement()), (QStringList{"closed/", "tree/"}));
    QCOMPARE(Names(fx.doc.GetNode("tree", fx.doc.RootElement())), QStringList{"ok.txt"});
    // The folder that could not be read did not replace the one already there, nor was it asked about.
    QCOMPARE(Names(fx.doc.GetNode("closed", fx.doc.RootElement())), QStringList{"kept.txt"});
    QVERIFY(fx.host.asked.isEmpty());
    QCOMPARE(fx.totals, (Totals{2, 2, 2}));
}

// Folders are read ahead of the scan; what it adds and reports keeps the order of the names, also
// past a folder that cannot be read, for a folder's subfolders and for many dropped folders.
void TestAddingScan::manyFoldersKeepTheirOrder()
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath("root");
    QStringList dropped, expected;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'));
        Touch(root + '/' + name + "/f.txt");
        dropped << root + '/' + name;
        if (i != 7 && i != 23)
            expected << name + '/';
    }
    QVERIFY(QFile::setPermissions(root + "/d07", {}));
    QVERIFY(QFile::setPermissions(root + "/d23", QFile::ReadOwner));   // listed, not entered
    const auto check = [&](pugi::xml_node folder, const QStringList &errors) {
        QCOMPARE(Names(folder), expected);
        for (const QString &n : expected)
            QCOMPARE(Names(folder.find_child_by_attribute("name", n.chopped(1).toUtf8().constData())), QStringList{"f.txt"});
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].contains(root + "/d07"), qPrintable(errors[0]));
        QVERIFY2(errors[1].contains(root + "/d23"), qPrintable(errors[1]));
    };
    Fixture nested, each;
    QStringList nestedErrors, eachErrors;
    {
        qmtest::NoAccessOverride asUser;
        nested.Add({root}, nullptr, &nestedErrors);
        each.Add(dropped, nullptr, &eachErrors);
    }
    for (const char *folder : {"/d07", "/d23"})
        QFile::setPermissions(root + folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    check(nested.doc.GetNode("root", nested.doc.RootElement()), nestedErrors);
    check(each.doc.RootElement(), eachErrors);
}

// A path named on its own (a drop, the command line) that is no regular file or folder, or that
// cannot be examined, is an error: nothing of it reaches the compilation.
void TestAddingScan::specialSourcesOnTheirOwnAreErrors_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("why");
    QTest::newRow("named pipe") << "pipe"
                                << "it is a named pipe (FIFO)";
    QTest::newRow("socket") << "sock"
                            << "it is a socket";
    QTest::newRow("device file") << "/dev/zero"
                                 << "it is a device file";
    QTest::newRow("a file in a folder that cannot be entered") << "listed/inside.txt"
                                                               << "it cannot be examined (Permission denied)";
}

void TestAddingScan::specialSourcesOnTheirOwnAreErrors()
{
    QFETCH(QString, what);
    QFETCH(QString, why);
    QTemporaryDir tmp;
    const QString path = what.startsWith('/') ? what : tmp.filePath(what);
    int s = -1;
    if (what == "pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (what == "sock") {
        s = BoundSocket(path);
        QVERIFY(s >= 0);
    } else if (what.startsWith("listed")) {
        Touch(path);
        QVERIFY(QFile::setPermissions(tmp.filePath("listed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    Fixture fx;
    QStringList warnings, errors;
    {
        qmtest::NoAccessOverride asUser;
        fx.Add({path}, &warnings, &errors);
    }
    if (s >= 0)
        ::close(s);
    QFile::setPermissions(tmp.filePath("listed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(errors, QStringList{"Skipped \"" + path + "\": " + why + "."});
    QVERIFY(warnings.isEmpty());
    QVERIFY(!fx.doc.RootElement().first_child());
    QCOMPARE(fx.totals, Totals{});
}

void TestAddingScan::stopKeepsWhatWasAdded()
{
    QTemporaryDir tmp;
    for (int i = 0; i < 10; ++i)
        Touch(tmp.filePath(QStringLiteral("big/f%1").arg(i)));
    Fixture fx;
    fx.host.stopAfter = 4;   // the dropped path, then three entries
    AddingScan scan(fx.doc, fx.doc.RootElement(), fx.totals, fx.host, fx.dates);
    scan.AddPaths({tmp.filePath("big"), tmp.filePath("big")});
    QVERIFY(scan.Stopped());
    QCOMPARE(fx.totals, (Totals{3, 3, 1}));
    QCOMPARE(CompilationDocument::CountTotals(fx.doc.RootElement()), fx.totals);
}

QTEST_GUILESS_MAIN(TestAddingScan)
void TestAddingScan::itemsKeepTheirSourcesTimes()
{
    // Each item's date is its source's modification time, dropped or found in a folder, file or
    // folder. (Years that no disc records are FileTimeToLocalDate's test: a file system may not
    // hold them.)
    QTemporaryDir tmp;
    const QString root = tmp.filePath("src");
    const auto at = [](int year, int month, int day) {
        return QDateTime(QDate(year, month, day), QTime(4, 5, 6)).toSecsSinceEpoch();
    };
    const QList<std::pair<QString, qint64>> times{{"/dir/inner.txt", at(1985, 6, 1)},
                                                  {"/dir/later.txt", at(2031, 1, 1)},
                                                  {"/dir/sub", at(2020, 2, 29)},
                                                  {"/dir", at(2010, 7, 8)},
                                                  {"/top.txt", at(2001, 2, 3)}};
    Touch(root + "/top.txt");
    for (const char *name : {"inner.txt", "later.txt"})
        Touch(root + "/dir/" + QLatin1String(name));
    QVERIFY(QDir().mkpath(root + "/dir/sub"));
    for (const auto &[path, seconds] : times) {   // folders after their contents
        const timespec both[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
        QVERIFY2(utimensat(AT_FDCWD, QFile::encodeName(root + path).constData(), both, 0) == 0, qPrintable(path));
    }
    Fixture fx;
    fx.Add({root + "/top.txt", root + "/dir"});
    for (const auto &[path, seconds] : times) {
        pugi::xml_node item = fx.doc.RootElement();
        for (const QString &part : path.split('/', Qt::SkipEmptyParts))
            item = fx.doc.GetNode(part, item);
        qint64 kept = 0;
        QVERIFY2(item && ItemSeconds(item, kept), qPrintable(path));
        QCOMPARE(kept, seconds);
    }
}

#include "tst_adding_scan.moc"
