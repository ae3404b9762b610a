// The helpers every suite relies on to see a fault: a missing tool fails the test under CI instead of
// skipping it, and a tool that hangs, crashes or cannot start is never taken for one that worked.
#include "tests/support/Files.h"
#include "tests/support/Tools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qmtest;

// Several tests start this same test binary as a child process to see how a test function ends
// there.
class TestSupport : public QObject {
    Q_OBJECT
private slots:
    // Run as a child of missingToolSkipsOrFails only: a test that needs a program nobody has.
    void childNeedsAMissingTool()
    {
        // Without the variable this slot returns at once, so in a normal run of the suite it
        // simply passes.
        if (!qEnvironmentVariableIsSet("QM_SUPPORT_CHILD"))
            return;
        // "sh" is installed and the other name is not, so only the second should appear in the
        // message.
        QM_REQUIRE_TOOLS("sh", "qm-no-such-tool");
    }

    void missingToolSkipsOrFails_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fails");
        // An empty variable name means that neither CI variable is set.
        QTest::newRow("developer's machine") << QString() << QString() << false;
        QTest::newRow("CI=true") << "CI"
                                 << "true" << true;
        QTest::newRow("CI=1") << "CI"
                              << "1" << true;
        QTest::newRow("QM_CI=1") << "QM_CI"
                                 << "1" << true;
        // "false" and "0" count as off, so these rows must skip, not fail.
        QTest::newRow("CI=false") << "CI"
                                  << "false" << false;
        QTest::newRow("CI=0") << "CI"
                              << "0" << false;
    }
    void missingToolSkipsOrFails()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, fails);
        // The CI variables are removed so that the row alone decides, even when this suite itself
        // runs under CI.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("CI");
        env.remove("QM_CI");
        env.insert("QM_SUPPORT_CHILD", "1");
        if (!variable.isEmpty())
            env.insert(variable, value);
        // QTest runs only the function named on the command line.
        const ProcessRun child = RunProcess(QCoreApplication::applicationFilePath(), {"childNeedsAMissingTool"},
                                            {.timeoutMs = 30000, .environment = env});
        QVERIFY2(child.finished, qPrintable(child.output));
        // QTest's exit code counts failed tests: one failure gives 1, a skip gives 0.
        QCOMPARE(child.exitCode, fails ? 1 : 0);
        // "FAIL!" and "SKIP" are the tags QTest prints for each result.
        QVERIFY2(child.output.contains(fails ? "FAIL!" : "SKIP"), qPrintable(child.output));
        QVERIFY2(child.output.contains("not installed: qm-no-such-tool"), qPrintable(child.output));
        QVERIFY2(!child.output.contains("not installed: sh"), qPrintable(child.output));
    }

    // What a run reports, whatever the program does.
    void runReportsHowTheProgramEnded_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        // The channels are merged by default, so standard error follows standard output in one
        // text.
        QTest::newRow("success") << "sh" << QStringList{"-c", "echo out; echo err >&2"} << true << true << 0 << "out\nerr\n";
        QTest::newRow("failure") << "sh" << QStringList{"-c", "echo why; exit 3"} << true << true << 3 << "why\n";
        // The shell sends itself SIGSEGV, which Qt reports as a crash exit; nothing was printed,
        // so the output starts with the note.
        QTest::newRow("crash") << "sh" << QStringList{"-c", "kill -SEGV $$"} << true << true << -1 << "\nsh crashed";
        // With a 200 ms limit the 20-second sleep is killed, so finished is false.
        QTest::newRow("too slow") << "sh" << QStringList{"-c", "sleep 20"} << true << false << -1
                                  << "\nsh was stopped after 200 ms";
        // The program's error text follows "did not start", hence the startsWith check.
        QTest::newRow("not installed") << "qm-no-such-tool" << QStringList{} << false << false << -1
                                       << "qm-no-such-tool did not start";
    }
    void runReportsHowTheProgramEnded()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, started);
        QFETCH(bool, finished);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const ProcessRun run = RunProcess(program, args, {.timeoutMs = 200});
        QCOMPARE(run.started, started);
        QCOMPARE(run.finished, finished);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.ok, exitCode == 0);
        QVERIFY2(run.output.startsWith(output), qPrintable(run.output));
    }

    void inputAndSeparateErrors()
    {
        // cat copies the input and ends because standard input is closed; the error line goes to
        // errors only.
        const ProcessRun run = RunProcess("sh", {"-c", "cat; echo err >&2"}, {.input = "in\n", .separateErrors = true});
        QVERIFY(run.ok);
        QCOMPARE(run.output, QString("in\n"));
        QCOMPARE(run.errors, QString("err\n"));
    }

    // A tree as a reader extracted it: every file with its contents, hidden ones and links too.
    void treeContents()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath("a/b/deep.txt"), "deep");
        WriteFile(dir.filePath(".hidden"), "h");
        WriteFile(dir.filePath("empty"), {});
        QVERIFY(QDir(dir.path()).mkpath("e"));
        // The link target is relative to the link's own folder.
        QVERIFY(QFile::link("a/b/deep.txt", dir.filePath("link")));
        const QMap<QString, QByteArray> files{{".hidden", "h"},
                                              {"a/b/deep.txt", "deep"},
                                              {"empty", {}},
                                              {"link", "-> a/b/deep.txt"}};
        // By default only files are keys, and a link appears as "-> " and its target rather than
        // being followed.
        QCOMPARE(TreeContents(dir.path()), files);
        QMap<QString, QByteArray> all = files;
        all.insert("a/", {});
        all.insert("a/b/", {});
        all.insert("e/", {});
        all.insert("link", "deep");
        // With folders on, folder keys end in "/"; followLinks replaces the link's entry with the
        // contents of its target.
        QCOMPARE(TreeContents(dir.path(), {.folders = true, .followLinks = true}), all);
    }

    void patternBytes()
    {
        // The same length and seed give the same bytes, different seeds give different bytes, a
        // shorter run is a prefix of a longer one, and zero bytes are rare.
        QCOMPARE(PatternBytes(5000, 1), PatternBytes(5000, 1));
        QVERIFY(PatternBytes(5000, 1) != PatternBytes(5000, 2));
        QCOMPARE(PatternBytes(100, 1), PatternBytes(5000, 1).left(100));
        QVERIFY(PatternBytes(4096, 3).count('\0') < 100);
    }
};

QTEST_GUILESS_MAIN(TestSupport)
#include "tst_testsupport.moc"
