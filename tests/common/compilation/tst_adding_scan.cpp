#include "common/compilation/AddingScan.h"
#include "tests/support/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
    int stopAfter = -1;   // StopRequested answers true after that many calls
    int calls = 0;
    ClashAnswer AskOverwrite(const QString &name) override
    {
        asked << name;
        return answers.isEmpty() ? ClashAnswer::No : answers.takeFirst();
    }
    bool StopRequested() override { return stopAfter >= 0 && ++calls > stopAfter; }
    void Replacing(pugi::xml_node n) override { replaced << Attr(n, "name"); }
};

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
    Totals Add(const QStringList &paths, QStringList *warnings = nullptr)
    {
        AddingScan scan(doc, doc.RootElement(), totals, host, dates);
        scan.AddPaths(paths);
        if (warnings)
            *warnings = scan.Warnings();
        return totals;
    }
};

}  // namespace

class TestAddingScan : public QObject {
    Q_OBJECT
private slots:
    void linuxSpecialsAreSkippedOrRenamed();
    void folderOrderIsByName();
    void clashAnswers_data();
    void clashAnswers();
    void missingSourceNeverReplaces();
    void stopKeepsWhatWasAdded();
};

void TestAddingScan::linuxSpecialsAreSkippedOrRenamed()
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("tree"));
    Touch(root + "/ok.txt");
    Touch(root + "/.dotfile");
    Touch(root + "/back\\slash.txt");
    Touch(root + "/README");
    Touch(root + "/readme");
    Touch(root + "/sub/inner.txt");
    QVERIFY(QFile::link(root, root + "/sub/loop"));            // back to an ancestor
    QVERIFY(QFile::link(root + "/ok.txt", root + "/link.txt")); // a link to a file is followed
    QVERIFY(QFile::link(root + "/nowhere", root + "/broken"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), root + "/devnull"));
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(root + "/sock");
    qstrncpy(addr.sun_path, sockPath.constData(), sizeof addr.sun_path);
    QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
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
    QCOMPARE(Names(tree), (QStringList{".dotfile (hidden)", "README", "back_slash.txt", "link.txt", "ok.txt",
                                       "readme (2)", "sub/"}));
    QCOMPARE(Names(fx.doc.GetNode("sub", tree)), QStringList{"inner.txt"});
    const QString all = warnings.join('\n');
    for (const char *kind : {"broken", "devnull", "pipe", "sock", "loop", "bad"})
        QVERIFY2(all.contains(QString::fromLatin1(kind)), kind);
    QVERIFY(all.contains("back\\slash.txt"));
    QVERIFY(all.contains("readme (2)"));
    QCOMPARE(warnings.size(), 8);
    QCOMPARE(fx.totals, (Totals{7, 7, 2}));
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
    QTest::newRow("yes, no") << QList<int>{int(ClashAnswer::Yes), int(ClashAnswer::No)} << QStringList{"A", "b"}
                             << "new" << Totals{1 + 3 + 4, 3, 1};
    QTest::newRow("yes to all") << QList<int>{int(ClashAnswer::YesToAll)} << QStringList{"A"} << "new"
                                << Totals{3 + 2 + 4, 3, 1};
    QTest::newRow("no to all") << QList<int>{int(ClashAnswer::NoToAll)} << QStringList{"A"} << "old"
                               << Totals{5 + 1 + 4, 4, 1};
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
    QStringList warnings;
    fx.Add({tmp.filePath("y/DATA.bin"), QString(), tmp.filePath("y/other")}, &warnings);
    QVERIFY(fx.host.asked.isEmpty());
    QCOMPARE(fx.totals, (Totals{3, 1, 0}));
    QCOMPARE(warnings.size(), 2);   // the empty line is ignored, both missing paths reported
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
#include "tst_adding_scan.moc"
