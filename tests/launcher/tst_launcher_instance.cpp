// One launcher at a time, across processes: a second quellmore hands over to the running one and
// ends; a task program's return command brings a running launcher forward or starts one.
#include "common/services/MainServices.h"
#include "platform/Fakes.h"
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

namespace {

const QString kLauncher = QStringLiteral(QM_BIN_DIR "/quellmore");

// A launcher process whose "brought forward" lines can be read.
class LauncherProcess {
public:
    LauncherProcess()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qm.launcher.debug=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~LauncherProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess &Process() { return m_process; }
    // Starts the launcher and waits until it listens on its channel.
    bool Start()
    {
        m_process.start(kLauncher, {});
        if (!m_process.waitForStarted(10000))
            return false;
        for (int i = 0; i < 200; ++i) {
            if (platform::SendInstanceMessage(platform::InstanceChannelName(), QStringLiteral("hello"), 200))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    QString Output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

private:
    QProcess m_process;
    QString m_output;
};

}   // namespace

class TestLauncherInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondLauncherHandsOverAndEnds();
    void returnCommandReachesRunningLauncher();
    void returnCommandStartsLauncher();
    void blockedChannelDoesNotStopTheStart();
};

void TestLauncherInstance::initTestCase() { QVERIFY2(QFileInfo(kLauncher).isExecutable(), "the quellmore program is not built"); }

void TestLauncherInstance::secondLauncherHandsOverAndEnds()
{
    LauncherProcess first;
    QVERIFY(first.Start());
    LauncherProcess second;
    second.Process().start(kLauncher, {});
    QVERIFY(second.Process().waitForFinished(10000));
    QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.Process().exitCode(), 0);
    QTRY_VERIFY2(first.Output().contains(QStringLiteral("brought forward by \"raise\"")), qPrintable(first.Output()));
    QCOMPARE(first.Process().state(), QProcess::Running);
    // The channel still belongs to the first launcher.
    QVERIFY(platform::SendInstanceMessage(platform::InstanceChannelName(), QStringLiteral("hello")));
}

void TestLauncherInstance::returnCommandReachesRunningLauncher()
{
    LauncherProcess launcher;
    QVERIFY(launcher.Start());
    platform::FakePlatform fake;
    platform::Services::SetInstanceChannel(nullptr);   // the real channel
    services::ReturnToWelcomeScreen(nullptr, QStringLiteral(QM_BIN_DIR));
    QTRY_VERIFY2(launcher.Output().contains(QStringLiteral("brought forward by \"activate\"")), qPrintable(launcher.Output()));
    QVERIFY(fake.shell->started.isEmpty());
    QVERIFY(fake.messages->shown.isEmpty());
}

void TestLauncherInstance::returnCommandStartsLauncher()
{
    platform::FakePlatform fake;
    platform::Services::SetInstanceChannel(nullptr);
    QVERIFY(!platform::SendInstanceMessage(platform::InstanceChannelName(), QStringLiteral("hello"), 200));
    services::ReturnToWelcomeScreen(nullptr, QStringLiteral(QM_BIN_DIR));
    QVERIFY(fake.messages->shown.isEmpty());
    QCOMPARE(fake.shell->started.size(), 1);
    QCOMPARE(fake.shell->started.first().program, kLauncher);
    QVERIFY(fake.shell->started.first().arguments.isEmpty());
    // What the command starts becomes the running launcher.
    LauncherProcess launcher;
    QVERIFY(launcher.Start());
    services::ReturnToWelcomeScreen(nullptr, QStringLiteral(QM_BIN_DIR));
    QCOMPARE(fake.shell->started.size(), 1);
    QTRY_VERIFY(launcher.Output().contains(QStringLiteral("brought forward by \"activate\"")));
}

void TestLauncherInstance::blockedChannelDoesNotStopTheStart()
{
    // Something that is no channel stands where the channel goes, and nobody answers there: the
    // launcher still starts (before, it took the place for another launcher and ended silently).
    const QString channel = platform::InstanceChannelName();
    QFile::remove(channel);   // the socket of a launcher an earlier test ended
    QVERIFY(QDir().mkpath(channel));
    const auto remove = qScopeGuard([&] { QDir(channel).removeRecursively(); });
    LauncherProcess launcher;
    launcher.Process().start(kLauncher, {});
    QVERIFY(launcher.Process().waitForStarted(10000));
    QVERIFY(!launcher.Process().waitForFinished(3000));
    QCOMPARE(launcher.Process().state(), QProcess::Running);
    QVERIFY2(launcher.Output().contains(QStringLiteral("cannot be used")), qPrintable(launcher.Output()));
}

QTEST_MAIN(TestLauncherInstance)
#include "tst_launcher_instance.moc"
