// The background writer: pieces reach the sink in order, and once one fails, its Status (the
// sink's code and text) is what every later write and the finish report, and nothing after it is
// written.
#include "engine/io/BackgroundWriter.h"

#include <QtTest>

#include <vector>

using tessamond::Status;
using tessamond::devices::BackgroundWriter;
namespace Err = tessamond::Err;

class TestBackgroundWriter : public QObject {
    Q_OBJECT
private slots:
    void firstFailureIsKept_data()
    {
        QTest::addColumn<int>("failAt");   // the piece the sink refuses; -1: none
        QTest::addColumn<int>("code");     // the code the sink sets; 0: none
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("every piece written") << -1 << 0 << 0 << QString();
        QTest::newRow("the first piece fails")
            << 0 << int(Err::ImageFileFailed) << int(Err::ImageFileFailed) << "piece 0 refused";
        QTest::newRow("a later piece fails") << 3 << int(Err::WriteFailed) << int(Err::WriteFailed) << "piece 3 refused";
        QTest::newRow("a sink failing without a code")
            << 2 << 0 << int(Err::WriteFailed) << tessamond::errorText(Err::WriteFailed);
    }
    void firstFailureIsKept()
    {
        QFETCH(int, failAt);
        QFETCH(int, code);
        QFETCH(int, expected);
        QFETCH(QString, text);
        constexpr int kPieces = 8;
        // Written on the writer's thread, read after finish().
        std::vector<int> reached;
        bool intact = true;
        BackgroundWriter writer([&](const char *data, qint64 size, Status &st) {
            const int piece = int(size);
            intact = intact && data[0] == char('a' + piece);
            reached.push_back(piece);
            if (piece != failAt)
                return st.set(0);
            if (code)
                st.set(code, QStringLiteral("piece %1 refused").arg(piece));
            return false;
        });
        // Piece i is i bytes of one letter (at least one), in two buffers taking turns.
        QByteArray buffers[2];
        int refusedFrom = -1;
        for (int i = 0; i < kPieces; ++i) {
            QByteArray &buffer = buffers[i % 2];
            buffer = QByteArray(std::max(i, 1), char('a' + i));
            Status st;
            if (!writer.write(buffer.constData(), i == 0 ? 0 : i, st)) {
                if (refusedFrom < 0)
                    refusedFrom = i;
                QCOMPARE(st.code, expected);
                QCOMPARE(st.text, text);
            }
        }
        Status st;
        QCOMPARE(writer.finish(st), failAt < 0);
        QCOMPARE(st.code, expected);
        QCOMPARE(st.text, text);
        // Nothing after the failed piece reached the sink; the writes after it were refused.
        std::vector<int> upTo;
        for (int i = 0; i < (failAt < 0 ? kPieces : failAt + 1); ++i)
            upTo.push_back(i);
        QCOMPARE(reached, upTo);
        QVERIFY(intact);
        QCOMPARE(refusedFrom, failAt < 0 ? -1 : failAt + 1);
        // The finish repeats it.
        QVERIFY(!writer.finish(st) || failAt < 0);
        QCOMPARE(st.code, expected);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundWriter)
#include "tst_background_writer.moc"
