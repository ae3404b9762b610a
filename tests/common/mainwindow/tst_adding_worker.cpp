// The adding dialog scans on a worker: the clash question and the change journal's note are asked
// on the dialog's thread while the scan waits for them, an unattended run asks nothing, and Cancel
// ends the scan after the item in hand (before the scan began: nothing is added).
#include "common/compilation/AddingScan.h"
#include "common/mainwindow/unit_Adding.h"
#include "platform/Fakes.h"
#include "tests/support/Files.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace compilation;

namespace {

// A clash question answered by the test, which looks at the compilation while it is open.
struct QuestionBox : platform::IMessages {
    QMessageBox::StandardButton answer = QMessageBox::No;
    std::function<void()> whileOpen;
    QStringList asked;
    QList<QThread *> threads;
    QMessageBox::StandardButton Show(QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons,
                                     QMessageBox::StandardButton) override
    {
        asked << text;
        threads << QThread::currentThread();
        if (whileOpen)
            whileOpen();
        return answer;
    }
};

struct NoQuestions : AddingHost {
    ClashAnswer AskOverwrite(const QString &) override { return ClashAnswer::No; }
};

QStringList Names(pugi::xml_node folder)
{
    QStringList out;
    for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling())
        out << Attr(c, "name");
    return out;
}

}   // namespace

class TestAddingWorker : public QObject {
    Q_OBJECT
private slots:
    void clashAndCancel_data();
    void clashAndCancel();
};

void TestAddingWorker::clashAndCancel_data()
{
    QTest::addColumn<QString>("cancel");   // "", "before" the scan, at the "question"
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<bool>("yes");   // the answer to the clash question
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<qint64>("size");   // x.txt was 2 bytes, the new one 3; y.txt 1
    QTest::newRow("no") << "" << false << false << 1 << QStringList{"x.txt", "y.txt"} << qint64(2 + 1);
    QTest::newRow("yes") << "" << false << true << 1 << QStringList{"x.txt", "y.txt"} << qint64(3 + 1);
    QTest::newRow("unattended: nothing asked") << "" << true << true << 0 << QStringList{"x.txt", "y.txt"} << qint64(2 + 1);
    QTest::newRow("cancel at the question") << "question" << false << true << 1 << QStringList{"x.txt"} << qint64(3);
    QTest::newRow("cancel before the scan") << "before" << false << true << 0 << QStringList{"x.txt"} << qint64(2);
}

void TestAddingWorker::clashAndCancel()
{
    QFETCH(QString, cancel);
    QFETCH(bool, unattended);
    QFETCH(bool, yes);
    QTemporaryDir tmp;
    qmtest::WriteFile(tmp.filePath("old/x.txt"), "12");
    qmtest::WriteFile(tmp.filePath("new/x.txt"), "345");
    qmtest::WriteFile(tmp.filePath("new/y.txt"), "6");
    CompilationDocument doc;
    const pugi::xml_node root = doc.RootElement();
    Totals totals;
    NoQuestions none;
    AddingScan(doc, root, totals, none, ItemDateFormat()).AddPaths({tmp.filePath("old/x.txt")});

    platform::FakePlatform fake;
    auto box = std::make_shared<QuestionBox>();
    platform::Services::SetMessages(box);
    box->answer = yes ? QMessageBox::Yes : QMessageBox::No;
    Tfrm_Adding adding(nullptr, doc, root, totals, {tmp.filePath("new/x.txt"), tmp.filePath("new/y.txt")});
    adding.Unattended = unattended;
    QList<QThread *> journal;
    adding.OnReplacing = [&](pugi::xml_node existing) {
        QCOMPARE(Attr(existing, "name"), QStringLiteral("x.txt"));
        journal << QThread::currentThread();
    };
    // The scan waits for the answer: the path after the clash is not added yet.
    bool laterPathAdded = false;
    box->whileOpen = [&] {
        laterPathAdded = bool(doc.GetNode(QStringLiteral("y.txt"), root));
        if (cancel == QLatin1String("question"))
            adding.btn_Cancel->click();
    };
    if (cancel == QLatin1String("before"))
        adding.btn_Cancel->click();
    QTimer::singleShot(60000, &adding, [&] { adding.done(-1); });   // the deadline of a scan that never ends
    QCOMPARE(adding.exec(), int(QDialog::Accepted));

    QTEST(int(box->asked.size()), "questions");
    QVERIFY2(box->threads.count(QThread::currentThread()) == box->threads.size(), "a question asked off the dialog's thread");
    QVERIFY(!laterPathAdded);
    QCOMPARE(journal.size(), yes && !unattended && cancel != QLatin1String("before") ? 1 : 0);
    QVERIFY2(journal.count(QThread::currentThread()) == journal.size(), "the journal's note made off the dialog's thread");
    QTEST(Names(root), "names");
    QTEST(totals.Size, "size");
    QCOMPARE(CompilationDocument::CountTotals(root), totals);
    QCOMPARE(adding.Errors().size(), unattended ? 1 : 0);
}

QTEST_MAIN(TestAddingWorker)
#include "tst_adding_worker.moc"
