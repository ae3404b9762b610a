// No window of the product pumps the event loop: a handler that runs the loop itself is re-entered
// by the events it lets through. Long work runs on workers and reports by signals. Every source
// file of the product (qmtest::ProductSources) is searched for a call of the loop's pump, as code and
// not in a comment.
#include "tests/support/Files.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kSource = QStringLiteral(QM_SOURCE_DIR);

// The pump's name, in two parts so that this guard is no hit of a text search for the call itself.
const QString kPump = QStringLiteral("process") + QStringLiteral("Events");

// The numbers (from 1) of the lines of `text` that name the pump outside comments.
QList<int> PumpingLines(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("\\b%1\\b").arg(kPump));
    QList<int> found;
    bool inBlock = false;   // inside a /* */ comment
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString code;
        const QString &line = lines[i];
        for (qsizetype at = 0; at < line.size();) {
            if (inBlock) {
                const qsizetype end = line.indexOf(QLatin1String("*/"), at);
                if (end < 0)
                    break;
                inBlock = false;
                at = end + 2;
                continue;
            }
            const qsizetype block = line.indexOf(QLatin1String("/*"), at);
            const qsizetype rest = line.indexOf(QLatin1String("//"), at);
            if (rest >= 0 && (block < 0 || rest < block)) {
                code += line.mid(at, rest - at);
                break;
            }
            if (block < 0) {
                code += line.mid(at);
                break;
            }
            code += line.mid(at, block - at) + QLatin1Char(' ');
            inBlock = true;
            at = block + 2;
        }
        if (code.contains(name))
            found << i + 1;
    }
    return found;
}

}   // namespace

class TestEventPumps : public QObject {
    Q_OBJECT
private slots:
    void findsPumps_data();
    void findsPumps();
    void productNeverPumps();
};

void TestEventPumps::findsPumps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines");
    // PUMP stands for the pump's name.
    QTest::newRow("a call") << "void f()\n{\n    QCoreApplication::PUMP();\n}\n" << QList<int>{3};
    QTest::newRow("with flags, through qApp") << "qApp->PUMP(QEventLoop::AllEvents, 5);" << QList<int>{1};
    QTest::newRow("as a timer's slot") << "int a;\nconnect(&t, &QTimer::timeout, &QCoreApplication::PUMP);\n" << QList<int>{2};
    QTest::newRow("after a comment closed on its line") << "/* wait */ QCoreApplication::PUMP();" << QList<int>{1};
    QTest::newRow("several") << "PUMP();\nx();\n  PUMP ();\n" << QList<int>{1, 3};
    QTest::newRow("in a line comment") << "x(); // no PUMP here\n" << QList<int>{};
    QTest::newRow("in a block comment") << "/* once\n   PUMP()\n*/ int x;\n" << QList<int>{};
    QTest::newRow("other names") << "sendPostedEvents(this);\nint PUMPCount = 0;\n" << QList<int>{};
    QTest::newRow("nothing") << "" << QList<int>{};
}

void TestEventPumps::findsPumps()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QCOMPARE(PumpingLines(text.replace(QStringLiteral("PUMP"), kPump)), lines);
}

void TestEventPumps::productNeverPumps()
{
    const QStringList files = qmtest::ProductSources(kSource);
    // The search reaches the product: a root that names no product file would pass by finding nothing.
    QVERIFY2(files.contains(QStringLiteral("engine/component/TFoxBurnerSDK.cpp")), qPrintable(kSource));
    QVERIFY(files.contains(QStringLiteral("audiocompiler/unit_Progress.cpp")));
    QVERIFY(!files.contains(QStringLiteral("tests/common/tst_event_pumps.cpp")));
    QStringList pumping;
    for (const QString &rel : files) {
        QFile file(kSource + QLatin1Char('/') + rel);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(rel));
        for (int line : PumpingLines(QString::fromUtf8(file.readAll())))
            pumping << QStringLiteral("%1:%2").arg(rel).arg(line);
    }
    QVERIFY2(pumping.isEmpty(), qPrintable(kPump + QStringLiteral(" called in:\n") + pumping.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestEventPumps)
#include "tst_event_pumps.moc"
