// What the platform layer prints on a terminal. A command-line run on a machine without a system
// bus (a server, a container) is a normal run: its standard error holds the job's own lines and
// none of the platform's notes about the system, which show only when QT_LOGGING_RULES asks for
// them. A warning of the platform layer, which tells why something the user asked for did not
// happen, always shows.
#include "platform/Linux.h"
#include "tests/support/Files.h"
#include "tests/support/Tools.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList g_platformLines;   // what reached the message handler from the category qm.platform

void Collect(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("qm.platform"))
        g_platformLines << text;
}

}   // namespace

class TestPlatformTerminal : public QObject {
    Q_OBJECT
private slots:
    void commandLineRun_data();
    void commandLineRun();
    void warningsShow();
};

void TestPlatformTerminal::commandLineRun_data()
{
    QTest::addColumn<QString>("rules");   // QT_LOGGING_RULES
    QTest::addColumn<bool>("shown");      // the platform's note about standby prevention
    QTest::newRow("nothing asked") << QString() << false;
    QTest::newRow("the platform's notes asked for") << "qm.platform.info=true" << true;
}

void TestPlatformTerminal::commandLineRun()
{
    QFETCH(QString, rules);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    qmtest::WriteFile(dir.filePath("tree/notes.txt"), "a file to put into the image");
    // Standby prevention on (the shared setting Sleep), as the launcher writes it by default.
    qmtest::WriteFile(dir.filePath("appdata/Quellmore/Quellmore/quellmore.ini"), "[Quellmore]\r\nSleep=1\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", dir.filePath("appdata"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no-system-bus"));
    env.remove("QT_LOGGING_RULES");
    env.remove("QT_MESSAGE_PATTERN");
    if (!rules.isEmpty())
        env.insert("QT_LOGGING_RULES", rules);
    qmtest::RunOptions options;
    options.environment = env;
    options.separateErrors = true;
    const qmtest::ProcessRun run = qmtest::RunProcess(QStringLiteral(QM_BIN_DIR "/tamberin"),
                                                      {"ISO", dir.filePath("tree"), dir.filePath("out.iso"), "-X"}, options);
    QVERIFY2(run.ok, qPrintable(run.output + run.errors));
    // The job's own lines are there: the run said what it did.
    QVERIFY2(run.errors.contains("Anti-sleep mode activated"), qPrintable(run.errors));
    QCOMPARE(run.errors.contains("qm.platform: standby prevention: no system bus"), shown);
    if (!shown)
        QVERIFY2(!run.errors.contains("qm.platform"), qPrintable(run.errors));
}

void TestPlatformTerminal::warningsShow()
{
    g_platformLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Collect);
    const bool started = platform::linux_impl::MakeShell()->StartProgram(QStringLiteral("/nonexistent/quellmore-no-such-program"),
                                                                         {}, QString());
    qInstallMessageHandler(previous);
    QVERIFY(!started);
    QCOMPARE(g_platformLines.size(), 1);
    QVERIFY2(g_platformLines.first().contains("cannot start"), qPrintable(g_platformLines.first()));
}

QTEST_GUILESS_MAIN(TestPlatformTerminal)
#include "tst_platform_terminal.moc"
