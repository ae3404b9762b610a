// The table of the engine's error codes: every number and name once, the numbers the programs
// compare against unchanged, and what Status tells of a code (also of one the table lacks).
#include "engine/api/EngineErrors.h"

#include <QSet>
#include <QtTest>

using namespace tessamond;

Q_DECLARE_METATYPE(tessamond::Severity)

class TestEngineErrors : public QObject {
    Q_OBJECT
private slots:
    void everyCodeOnce()
    {
        QSet<int> numbers;
        QSet<QString> names;
        for (const ErrorCode &e : kErrorCodes) {
            QVERIFY2(!numbers.contains(e.number), qPrintable(QString::number(e.number)));
            QVERIFY2(!names.contains(QLatin1String(e.name)), e.name);
            QVERIFY2(e.number == 0 || qstrlen(e.text) > 0, e.name);
            numbers.insert(e.number);
            names.insert(QLatin1String(e.name));
        }
        QVERIFY(numbers.contains(0));
    }

    // The numbers the programs interpret, and the codes they compare against by name.
    void fixedNumbers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << Err::None << 0 << "None";
        QTest::newRow("scan failed") << Err::ScanFailed << 5 << "ScanFailed";
        QTest::newRow("add file failed") << Err::AddFileFailed << 9 << "AddFileFailed";
        QTest::newRow("not enough space") << Err::NotEnoughSpace << 145 << "NotEnoughSpace";
        QTest::newRow("file too large for ISO level") << Err::FileTooLargeForIsoLevel << 175 << "FileTooLargeForIsoLevel";
        QTest::newRow("incompatible session") << Err::IncompatibleSession << 44 << "IncompatibleSession";
        QTest::newRow("library unavailable") << Err::LibraryUnavailable << 45 << "LibraryUnavailable";
    }
    void fixedNumbers()
    {
        QFETCH(int, code);
        QFETCH(int, number);
        QFETCH(QString, name);
        QCOMPARE(code, number);
        QCOMPARE(errorName(number), name);
    }

    void statusOfCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Severity>("severity");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << 0 << "None" << Severity::Note << QString();
        QTest::newRow("error") << Err::ReadFailed << "ReadFailed" << Severity::Error << "Reading the disc failed";
        QTest::newRow("warning") << Err::Aborted << "Aborted" << Severity::Warning << "The job was cancelled";
        QTest::newRow("unknown") << 9999 << "Unknown" << Severity::Error << "Unknown error 9999";
        QTest::newRow("negative") << -1 << "Unknown" << Severity::Error << "Unknown error -1";
    }
    void statusOfCode()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(Severity, severity);
        QFETCH(QString, text);
        Status st;
        QCOMPARE(st.set(code), code == 0);
        QCOMPARE(st.code, code);
        QCOMPARE(st.text, text);
        QCOMPARE(st.name(), name);
        QCOMPARE(st.severity(), severity);
        QCOMPARE(st.ok(), code == 0);
    }

    // A caller that reports its own code keeps what its inner step said, or the table's text of
    // its code when the step said nothing; success stays success without a text.
    void callerCodeKeepsInnerText_data()
    {
        QTest::addColumn<int>("innerCode");
        QTest::addColumn<QString>("innerText");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("inner text") << Err::ImageFileFailed << "Cannot write the image file: disk full" << Err::ReadFailed
                                    << "Cannot write the image file: disk full";
        QTest::newRow("no inner text") << Err::DeviceCommandFailed << QString() << Err::ReadFailed << "Reading the disc failed";
        QTest::newRow("success") << Err::ReadFailed << "ignored" << 0 << QString();
    }
    void callerCodeKeepsInnerText()
    {
        QFETCH(int, innerCode);
        QFETCH(QString, innerText);
        QFETCH(int, code);
        QFETCH(QString, text);
        Status inner{innerCode, innerText};
        Status outer;
        QCOMPARE(outer.setAs(code, inner), code == 0);
        QCOMPARE(outer.code, code);
        QCOMPARE(outer.text, text);
        QCOMPARE(inner.code, innerCode);
        // Also in place: a step that hands its own status up under another code.
        QCOMPARE(inner.setAs(code, inner), code == 0);
        QCOMPARE(inner.text, text);
    }
};

QTEST_GUILESS_MAIN(TestEngineErrors)
#include "tst_engine_errors.moc"
