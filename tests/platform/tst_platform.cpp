/*
 * Tests for the platform layer, built as one Qt Test program. The worker thread runs its handler
 * away from the main thread, while Synchronize calls and the termination signal arrive back on the
 * owner's thread. The single-instance channel delivers a message, refuses a second listener, takes
 * over a leftover file and lives in a folder only its user can reach. The Linux services parse
 * drive lists, measure free space and give failing or empty answers without devices or a desktop
 * bus. Window-system calls and the fake platform replace the real services only while they are
 * installed, and the real ones are back afterwards.
 */
#include "platform/Fakes.h"
#include "platform/InstanceChannel.h"
#include "platform/Linux.h"
#include "platform/WindowSystem.h"
#include "platform/WorkerThread.h"
#include "tests/support/Files.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Each private slot is one test; a slot ending in _data fills the table that QFETCH reads, row by
// row, in the slot of the same name without the suffix.
class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    // ---- worker thread ----
    void terminateArrivesOnTheOwnersThread()
    {
        TWorkerThread thr;
        QThread *executeThread = nullptr;
        QThread *syncThread = nullptr;
        // The handler records its own thread and then passes a lambda to Synchronize; the test
        // expects that lambda on the main thread, so the call is handed over and runs while
        // spy.wait turns the main event loop.
        thr.OnExecute = [&](TWorkerThread &t) {
            executeThread = QThread::currentThread();
            t.Synchronize([&] { syncThread = QThread::currentThread(); });
        };
        QThread *terminateThread = nullptr;
        // With this test object as the context, the lambda runs in the receiver's thread; the
        // check below then proves OnTerminate reaches the main thread.
        connect(&thr, &TWorkerThread::OnTerminate, this, [&] { terminateThread = QThread::currentThread(); });
        QSignalSpy spy(&thr, &TWorkerThread::OnTerminate);
        QVERIFY(thr.Start());
        // spy.wait spins the main event loop for up to 10 s, which is what lets the Synchronize
        // call and the termination signal be delivered.
        QVERIFY(spy.wait(10000));
        QVERIFY(executeThread && executeThread != QThread::currentThread());
        QCOMPARE(syncThread, QThread::currentThread());
        QCOMPARE(terminateThread, QThread::currentThread());
        // Exactly one OnTerminate per run.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!thr.Running());
    }

    void terminateRequestStopsTheHandler()
    {
        TWorkerThread thr;
        std::atomic<bool> started{false};
        int synced = 0;
        thr.OnExecute = [&](TWorkerThread &t) {
            started = true;
            // The loop ends only once Terminate sets the flag, and each pass blocks in
            // Synchronize, so the main thread must keep serving those calls or the worker never
            // reaches the next check.
            while (!t.Terminated())
                t.Synchronize([&] { ++synced; });
        };
        QSignalSpy spy(&thr, &TWorkerThread::OnTerminate);
        QVERIFY(thr.Start());
        // A second Start while the handler still runs is refused and returns false.
        QVERIFY(!thr.Start());   // still running
        // QTRY_VERIFY spins the event loop between tries, so the first Synchronize calls are
        // served and synced can rise above zero.
        QTRY_VERIFY(started && synced > 0);
        thr.Terminate();
        thr.WaitFor();   // serves Synchronize meanwhile: no deadlock
        // spy.wait succeeds only on an emission that arrives while it waits, so OnTerminate is
        // still pending when WaitFor returns.
        QVERIFY(spy.wait(10000));
        QVERIFY(thr.Start());   // may run again
        // Terminate right after Start: whether the handler loops zero or more times, it ends and
        // emits OnTerminate again.
        thr.Terminate();
        QVERIFY(spy.wait(10000));
    }

    void failingHandlerStillTerminates()
    {
        TWorkerThread thr;
        // An exception escaping the handler must neither end the process nor swallow the signal;
        // OnTerminate is still expected within 10 s.
        thr.OnExecute = [](TWorkerThread &) { throw std::runtime_error("broken"); };
        QSignalSpy spy(&thr, &TWorkerThread::OnTerminate);
        QVERIFY(thr.Start());
        QVERIFY(spy.wait(10000));
    }

    void destroyingARunningThreadWaits()
    {
        std::atomic<bool> finished{false};
        {
            TWorkerThread thr;
            thr.OnExecute = [&](TWorkerThread &t) {
                while (!t.Terminated())
                    t.Synchronize([] {});
                finished = true;
            };
            QVERIFY(thr.Start());
            // The short wait lets the handler start and serve some Synchronize calls before the
            // scope closes.
            QTest::qWait(20);
        }
        // Checked after the scope: the destructor must have made the handler leave its loop and
        // waited until it set finished.
        QVERIFY(finished);
    }

    // ---- single-instance channel ----
    void channelHandsOverAMessage()
    {
        // The channel is a path inside a temporary folder, so each run gets a fresh name and
        // nothing outlives the test.
        QTemporaryDir dir;
        const QString name = dir.filePath("channel");
        platform::InstanceServer server;
        QVERIFY(server.Listen(name));
        QSignalSpy received(&server, &platform::InstanceServer::MessageReceived);
        std::atomic<int> result{-1};
        // The sender blocks until the listener answers, so it runs beside this event loop.
        QThread *sender = QThread::create([&] { result = platform::SendInstanceMessage(name, "activate") ? 1 : 0; });
        sender->start();
        // Waiting on the spy spins the event loop, which lets the server accept and answer the
        // blocked sender.
        QVERIFY(received.wait(10000));
        QCOMPARE(received.first().first().toString(), QString("activate"));
        // The thread must have finished before it is deleted, because Qt treats destroying a
        // running QThread as a fatal error.
        QTRY_VERIFY(sender->isFinished());
        delete sender;
        // result stays -1 until the sender has run, and becomes 1 when SendInstanceMessage
        // returned true.
        QCOMPARE(result.load(), 1);

        platform::InstanceServer second;
        QVERIFY(!second.Listen(name));   // the first one still listens
        server.Close();
        // Once Close has run, the name has no listener and sending returns false.
        QVERIFY(!platform::SendInstanceMessage(name, "activate", 500));
    }

    void staleChannelIsTakenOver()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("channel");
        qmtest::WriteFile(name, {});   // left behind by a crashed process
        platform::InstanceServer server;
        // Listen replaces the leftover file instead of failing, unlike the case above where a live
        // server holds the name.
        QVERIFY(server.Listen(name));
    }

    void channelNameIsPerUser()
    {
        // The name ends in a fixed prefix followed by the numeric user id from getuid, so two
        // users on one machine get different channels.
        const QString name = platform::InstanceChannelName();
        QVERIFY(name.endsWith("quellmore-" + QString::number(::getuid())));
    }

    // The channel lives where only its user can make it: the runtime folder when that is the
    // user's own, else a folder of the user's cache, never the shared temporary folder.
    void channelLivesInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("runtime");   // "", or the mode of a runtime folder made for the test
        QTest::addColumn<bool>("runtimeUsed");
        // A 0700 folder is the user's own and is used; modes that let others write (0777) or read
        // (0755), or no XDG_RUNTIME_DIR at all, send the channel to the cache folder.
        QTest::newRow("private runtime folder") << "0700" << true;
        QTest::newRow("runtime folder others may write") << "0777" << false;
        QTest::newRow("runtime folder others may read") << "0755" << false;
        QTest::newRow("no runtime folder") << "" << false;
    }
    void channelLivesInAPrivateFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, runtimeUsed);
        QTemporaryDir dir;
        // Both variables are saved, and the scope guard restores them even when a QVERIFY returns
        // early, so later tests see the original environment.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldCache = qgetenv("XDG_CACHE_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
            qputenv("XDG_CACHE_HOME", oldCache);
        });
        const QString run = dir.filePath("run"), cache = dir.filePath("cache");
        if (runtime.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            QVERIFY(QDir().mkpath(run));
            // The mode string is parsed in base 8, so "0755" becomes 0755 (493 in decimal) for
            // chmod.
            QVERIFY(::chmod(QFile::encodeName(run).constData(), mode_t(runtime.toUInt(nullptr, 8))) == 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        }
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        // A cache folder left with access for others is closed.
        QVERIFY(QDir().mkpath(cache + "/quellmore-runtime"));
        // With 0777 on the cache subfolder, the IsPrivateFolder check below only holds if
        // InstanceChannelName narrows its access before returning it.
        QVERIFY(::chmod(QFile::encodeName(cache + "/quellmore-runtime").constData(), 0777) == 0);
        const QString folder = QFileInfo(platform::InstanceChannelName()).path();
        // Only the 0700 row expects the runtime folder; every other row expects the fixed
        // subfolder of XDG_CACHE_HOME.
        QCOMPARE(folder, runtimeUsed ? run : cache + "/quellmore-runtime");
        QVERIFY(platform::IsPrivateFolder(folder));
        QVERIFY(folder != QDir::tempPath());
        // The channel works there.
        platform::InstanceServer server;
        // Listening at the computed name proves the chosen folder can hold the channel.
        QVERIFY(server.Listen(platform::InstanceChannelName()));
    }

    // ---- system ----
    void powerOffIsRefusedInTests()
    {
        qputenv("QUELLMORE_NO_POWEROFF", "1");   // guard even when run outside the test runner
        // With the guard variable set, PowerOff must report failure.
        QVERIFY(!platform::linux_impl::MakePower()->PowerOff());
    }

    void cdromInfo_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("drives");
        // The names come from the "drive name:" line, each becomes a /dev path, and they are
        // sorted by number: "sr1 sr0" gives sr0, sr1, and "sr10 sr2" puts sr2 first, which a plain
        // string sort would reverse.
        QTest::newRow("two drives, kernel order")
            << QByteArray("CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr1\tsr0\ndrive speed:\t\t24\t24\n")
            << QStringList{"/dev/sr0", "/dev/sr1"};
        QTest::newRow("numeric order") << QByteArray("drive name:\tsr10\tsr2\n") << QStringList{"/dev/sr2", "/dev/sr10"};
        // A header without names and an empty buffer both give an empty list.
        QTest::newRow("no drive") << QByteArray("CD-ROM information\n\ndrive name:\n") << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void cdromInfo()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, drives);
        QCOMPARE(platform::linux_impl::ParseCdromInfo(text), drives);
    }

    void freeSpaceOfAFolderNotYetCreated()
    {
        QTemporaryDir dir;
        auto system = platform::linux_impl::MakeSystemInfo();
        const qint64 existing = system->FreeDiskSpace(dir.path());
        QVERIFY(existing > 0);
        // A path whose folders do not exist yet must still report a positive free size.
        const qint64 below = system->FreeDiskSpace(dir.filePath("not/yet/there"));
        QVERIFY(below > 0);
        // 64 << 20 bytes is 64 MiB of tolerance for writes by other processes between the two
        // calls.
        QVERIFY(qAbs(below - existing) < (qint64(64) << 20));   // same file system
    }

    void volumesOfAMissingDeviceFail()
    {
        auto volumes = platform::linux_impl::MakeVolumes();
        // A device path that cannot exist makes each volume call fail: release and tray lock
        // return false, and the mount point is empty.
        QVERIFY(!volumes->ReleaseVolume("/dev/quellmore-no-such-drive", true));
        QVERIFY(!volumes->LockTray("/dev/quellmore-no-such-drive", true));
        QVERIFY(volumes->MountPoint("/dev/quellmore-no-such-drive").isEmpty());
    }

    // Without a session bus (as here) the real services do nothing and say so.
    void realServicesWithoutADesktopAreHarmless()
    {
        // The test runs only when DBUS_SESSION_BUS_ADDRESS is empty, so a desktop session is never
        // touched.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("runs only without a desktop session (tests/run-isolated.sh)");
        auto taskbar = platform::linux_impl::MakeTaskbar();
        taskbar->SetProgressState(platform::TaskbarState::Normal);
        taskbar->SetProgressValue(50, 100);
        // A total of 0 must not crash the call.
        taskbar->SetProgressValue(1, 0);
        taskbar->SetProgressState(platform::TaskbarState::None);
        auto power = platform::linux_impl::MakePower();
        // Without a bus, turning prevention off still reports success, and the state reads as off.
        QVERIFY(power->SetSleepPrevented(false));
        QVERIFY(!power->SleepPrevented());
        QVERIFY(!platform::linux_impl::MakeInstanceChannel()->SendToLauncher("activate"));   // nobody listens
    }

    // ---- the window system's calls ----
    void windowPartHandsItsCallsToTheServices()
    {
        // Linking the widgets part installs them: a program with windows opens documents and beeps.
        const platform::WindowSystemCalls installed = platform::WindowSystem();
        // The real calls are installed before the test changes anything; the guard puts that same
        // set back, so later tests keep them.
        QVERIFY(installed.openUrl && installed.beep);
        const auto restore = qScopeGuard([&] { platform::SetWindowSystem(installed); });
        // The lambdas below capture nothing and reach these counters as statics.
        static QList<QUrl> opened;
        static int beeps = 0;
        platform::WindowSystemCalls recording;
        // The comma operator appends the URL and then yields true, so the open counts as done.
        recording.openUrl = [](const QUrl &url) { return (opened << url, true); };
        recording.beep = [] { ++beeps; };
        platform::SetWindowSystem(recording);
        const QUrl url = QUrl::fromLocalFile("/tmp/a.txt");
        // The Linux shell's OpenUrl goes through the installed openUrl call, as the recorded list
        // proves.
        QVERIFY(platform::linux_impl::MakeShell()->OpenUrl(url));
        platform::linux_impl::MakeSounds()->Play(platform::SoundKind::Error);
        QCOMPARE(opened, QList<QUrl>{url});
        QCOMPARE(beeps, 1);
        // Without a window system nothing opens.
        platform::SetWindowSystem({});
        QVERIFY(!platform::linux_impl::MakeShell()->OpenUrl(url));
    }

    // ---- fakes and the registry ----
    void fakesRecordAndAnswerFromAScript()
    {
        {
            // For the life of this block the fakes stand behind platform::Messages, Shell, Power
            // and InstanceChannel.
            platform::FakePlatform fake;
            // answers is a script, and each Show takes its next entry.
            fake.messages->answers << QMessageBox::No;
            QCOMPARE(platform::Messages().Show(nullptr, QMessageBox::Question, "Save?", QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::Yes),
                     QMessageBox::No);
            QCOMPARE(platform::Messages().Show(nullptr, QMessageBox::Question, "Again?", QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::Yes),
                     QMessageBox::Yes);   // script used up: default button
            QCOMPARE(platform::Messages().Show(nullptr, QMessageBox::Warning, "Note", QMessageBox::Ok | QMessageBox::Cancel),
                     QMessageBox::Ok);   // no default: first button
            // All three dialogs are recorded with their texts, scripted or not.
            QCOMPARE(fake.messages->shown.size(), 3);
            QCOMPARE(fake.messages->shown[0].text, QString("Save?"));

            // StartProgram is recorded with its arguments instead of being run.
            QVERIFY(platform::Shell().StartProgram("/opt/q/quellmore", {"ISO"}));
            QCOMPARE(fake.shell->started.size(), 1);
            QCOMPARE(fake.shell->started[0].arguments, QStringList{"ISO"});

            // The fake power service answers true and counts the calls.
            QVERIFY(platform::Power().PowerOff());
            QCOMPARE(fake.power->powerOffCalls, 1);
            // The fake channel reports failure but still records the message it was given.
            QVERIFY(!platform::InstanceChannel().SendToLauncher("activate"));
            QCOMPARE(fake.instance->sent, QStringList{"activate"});
        }
        // The fakes are gone: the Linux implementations are active again.
        QVERIFY(dynamic_cast<platform::FakeMessages *>(&platform::Messages()) == nullptr);
    }
};

// QTEST_MAIN makes the application object and runs every private slot of TestPlatform in order.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
