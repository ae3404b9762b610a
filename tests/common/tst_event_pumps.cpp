// No window of the product pumps the event loop: a handler that runs the loop itself is re-entered
// by the events it lets through. Long work runs on workers and reports by signals. Every source
// file of the product (everything under the source root but the tests and the benchmarks, and the
// build trees) is searched for a call of processEvents, as code and not in a comment.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kSource = QStringLiteral(QM_SOURCE_DIR);

// The numbers (from 1) of the lines of `text` that name processEvents outside comments.
QList<int> PumpingLines(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("\\bprocessEvents\\b"));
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

// The product's .cpp and .h files, relative to the source root.
QStringList ProductSources()
{
    QStringList files;
    QDirIterator it(kSource, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = it.next().mid(kSource.size() + 1);
        const QString top = rel.section(QLatin1Char('/'), 0, 0);
        if (top == QLatin1String("tests") || top == QLatin1String("bench") || top == QLatin1String(".git")
            || QFile::exists(kSource + QLatin1Char('/') + top + QStringLiteral("/CMakeCache.txt")))
            continue;   // the build trees hold generated code and links to the sources
        files << rel;
    }
    files.sort();
    return files;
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
    QTest::newRow("a call") << "void f()\n{\n    QCoreApplication::processEvents();\n}\n" << QList<int>{3};
    QTest::newRow("with flags, through qApp") << "qApp->processEvents(QEventLoop::AllEvents, 5);" << QList<int>{1};
    QTest::newRow("as a timer's slot") << "int a;\nconnect(&t, &QTimer::timeout, &QCoreApplication::processEvents);\n"
                                       << QList<int>{2};
    QTest::newRow("after a comment closed on its line") << "/* wait */ QCoreApplication::processEvents();" << QList<int>{1};
    QTest::newRow("several") << "processEvents();\nx();\n  processEvents ();\n" << QList<int>{1, 3};
    QTest::newRow("in a line comment") << "x(); // no processEvents here\n" << QList<int>{};
    QTest::newRow("in a block comment") << "/* once\n   processEvents()\n*/ int x;\n" << QList<int>{};
    QTest::newRow("other names") << "sendPostedEvents(this);\nint processEventsCount = 0;\n" << QList<int>{};
    QTest::newRow("nothing") << "" << QList<int>{};
}

void TestEventPumps::findsPumps()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QCOMPARE(PumpingLines(text), lines);
}

void TestEventPumps::productNeverPumps()
{
    const QStringList files = ProductSources();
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
    QVERIFY2(pumping.isEmpty(), qPrintable(QStringLiteral("processEvents called in:\n") + pumping.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestEventPumps)
#include "tst_event_pumps.moc"
