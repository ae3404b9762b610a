// Replays the seed corpus of one fuzz harness through its libFuzzer entry (linked in beside this
// file), so that every corpus input also runs in the normal and the sanitizer builds. A broken rule
// or a crash ends the test; QM_FUZZ_CORPUS names the corpus folder. QM_FUZZ_GUI: the harness needs
// a QApplication.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

class TestFuzzReplay : public QObject {
    Q_OBJECT

private slots:
    void corpus_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(QM_FUZZ_CORPUS));
        const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QVERIFY2(!files.isEmpty(), QM_FUZZ_CORPUS " holds no input");
        for (const QString &name : files)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void corpus()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
    }
};

#ifdef QM_FUZZ_GUI
QTEST_MAIN(TestFuzzReplay)
#else
QTEST_GUILESS_MAIN(TestFuzzReplay)
#endif
#include "FuzzReplay.moc"
