// The preparation window: its worker hands the compilation to the engine, its lines reach the log on
// the main thread, and no close request frees the window while the worker runs.
#include "common/compilation/CompilationDocument.h"
#include "datacompiler/unit_Prepare.h"
#include "platform/Fakes.h"
#include "platform/WorkerThread.h"

#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// An engine that takes its time over every file, so that the worker is still running when the
// test acts.
class SlowEngine : public burn::IProjectEngine {
public:
    bool CreateDir(const QString &, const QString &) override { return true; }
    bool AddFile(const QString &, const QString &, const QString &) override
    {
        QThread::msleep(5);
        ++added;
        return true;
    }
    bool SetFileAttr(const QString &, TFileAttributes) override { return true; }
    bool SetFileTimes(const QString &, const QDateTime &, const QDateTime &, const QDateTime &) override { return true; }
    bool SetFileUserParam(const QString &, qint64) override { return true; }
    bool Prepare() override
    {
        ++prepared;
        return true;
    }
    int LastError() const override { return 0; }
    QString LastErrorText() const override { return {}; }
    std::atomic<int> added{0}, prepared{0};
};

}  // namespace

class TestCorvalePrepare : public QObject {
    Q_OBJECT
private slots:
    void runsOnTheWorkerAndLogsOnTheMainThread();
    void closeRequestCancelsAndWaitsForTheWorker_data();
    void closeRequestCancelsAndWaitsForTheWorker();

private:
    void Fill(compilation::CompilationDocument &doc, int files);
};

void TestCorvalePrepare::Fill(compilation::CompilationDocument &doc, int files)
{
    for (int i = 0; i < files; ++i) {
        compilation::NewItem item;
        item.Name = QStringLiteral("file%1.txt").arg(i);
        item.Source = QStringLiteral("/src/%1").arg(i);
        doc.AppendFile(doc.RootElement(), item);
    }
}

void TestCorvalePrepare::runsOnTheWorkerAndLogsOnTheMainThread()
{
    platform::FakePlatform fake;
    compilation::CompilationDocument doc;
    Fill(doc, 20);
    SlowEngine engine;
    QStringList lines;
    bool offMain = false;
    Tfrm_Prepare prepare(nullptr, engine, {}, doc.RootElement(), 20, [&](const QString &line, burn::LogKind) {
        offMain = offMain || QThread::currentThread() != qApp->thread();
        lines << line;
    });
    prepare.b_AddData = true;
    QTimer::singleShot(5000, &prepare, [&] { prepare.btn_CancelClick(); });   // upper bound
    QCOMPARE(prepare.exec(), int(QDialog::Accepted));
    QVERIFY(!offMain);
    QCOMPARE(engine.added.load(), 20);
    QCOMPARE(engine.prepared.load(), 1);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith("] Checking files"));
    QVERIFY(lines[1].endsWith("] Preparing compilation"));
    QVERIFY(!prepare.bool_Cancel());
    QCOMPARE(prepare.Errors(), 0);
    QCOMPARE(prepare.Manifest().size(), 20);
}

void TestCorvalePrepare::closeRequestCancelsAndWaitsForTheWorker_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("reject from code") << "reject";
    QTest::newRow("done from code") << "done";
}

void TestCorvalePrepare::closeRequestCancelsAndWaitsForTheWorker()
{
    QFETCH(QString, how);
    platform::FakePlatform fake;
    compilation::CompilationDocument doc;
    Fill(doc, 2000);   // ten seconds of work unless cancelled, which bounds the test too
    SlowEngine engine;
    Tfrm_Prepare prepare(nullptr, engine, {}, doc.RootElement(), 2000, [](const QString &, burn::LogKind) {});
    prepare.b_AddData = true;
    bool stillOpen = false;
    bool workerRan = false;
    QTimer::singleShot(300, &prepare, [&] {
        workerRan = prepare.thr_Prepare->Running();
        if (how == "button")
            prepare.btn_Cancel->click();
        else if (how == "reject")
            prepare.reject();
        else
            prepare.done(QDialog::Accepted);
        // The request does not close the window under the running worker.
        stillOpen = prepare.isVisible();
    });
    prepare.exec();
    QVERIFY(workerRan);
    QVERIFY(stillOpen);
    QVERIFY(!prepare.thr_Prepare->Running());
    QVERIFY(prepare.bool_Cancel());
    QVERIFY(engine.added.load() < 2000);
    QCOMPARE(engine.prepared.load(), 0);   // a cancelled walk never prepares the layout
}

QTEST_MAIN(TestCorvalePrepare)
#include "tst_corvale_prepare.moc"
