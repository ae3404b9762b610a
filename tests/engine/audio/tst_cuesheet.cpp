// CUE sheets as files hold them: the character code each reader reads the texts in (our own readers,
// libcdio and cdrdao, which refuse a byte-order mark), and the FLAGS of a track written and read.
#include "common/TextCodec.h"
#include "engine/audio/CueSheet.h"

#include <QtTest>

using namespace tessamond;
using namespace tessamond::audio;

class TestCueSheet : public QObject {
    Q_OBJECT
private slots:
    void encodedForEveryReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << "TITLE \"Album\"\r\n" << QByteArray("TITLE \"Album\"\r\n");
        QTest::newRow("Latin-1, as CD-Text's first block") << "TITLE \"Bj\u00f6rk\"\r\n" << QByteArray("TITLE \"Bj\xf6rk\"\r\n");
        QTest::newRow("beyond Latin-1: UTF-8 without a mark") << "TITLE \"\u65e5\u672c \u00f6\"\r\n"
                                                              << QByteArray("TITLE \"\xe6\x97\xa5\xe6\x9c\xac \xc3\xb6\"\r\n");
        // Its Latin-1 bytes C3 A9 would be read as the UTF-8 of one character.
        QTest::newRow("Latin-1 that reads as UTF-8") << "TITLE \"\u00c3\u00a9\"" << QByteArray("TITLE \"\xc3\x83\xc2\xa9\"");
        // A control character of Latin-1 is a printable one of Windows-1252.
        QTest::newRow("a C1 control character") << "TITLE \"a\u0085\"" << QByteArray("TITLE \"a\xc2\x85\"");
        QTest::newRow("Latin-1 that begins like a byte-order mark")
            << "\u00ff\u00fe \u00e9" << QByteArray("\xc3\xbf\xc3\xbe \xc3\xa9");
    }
    void encodedForEveryReader()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QByteArray encoded = encodeCueSheet(text);
        QCOMPARE(encoded, bytes);
        // Read back as written by the programs' reader and the engine's.
        QCOMPARE(TextCodec::DecodeAuto(encoded), text);
        QCOMPARE(decodeCueSheet(encoded), text);
    }

    void markWinsWhenReading()
    {
        QCOMPARE(decodeCueSheet("\xef\xbb\xbfTITLE \"\xc3\xb6\""), QString("TITLE \"\u00f6\""));
        CueSheet sheet;
        Status st;
        QVERIFY2(parseCueSheet(QString(QChar(0xFEFF)) + "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                               &sheet, st),
                 qPrintable(st.text));
        QCOMPARE(sheet.binFile, QString("a.bin"));
    }

    void flagsWrittenAndRead_data()
    {
        QTest::addColumn<bool>("copyPermitted");
        QTest::addColumn<bool>("preEmphasis");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << false << false << "";
        QTest::newRow("copy permitted") << true << false << "    FLAGS DCP\r\n";
        QTest::newRow("pre-emphasis") << false << true << "    FLAGS PRE\r\n";
        QTest::newRow("both") << true << true << "    FLAGS DCP PRE\r\n";
    }
    void flagsWrittenAndRead()
    {
        QFETCH(bool, copyPermitted);
        QFETCH(bool, preEmphasis);
        QFETCH(QString, line);
        CueSheet sheet;
        sheet.binFile = "a.bin";
        CueTrack t;
        t.copyPermitted = copyPermitted;
        t.preEmphasis = preEmphasis;
        t.isrc = "USABC9900001";
        sheet.tracks << t;
        const QString text = writeCueSheet(sheet);
        QCOMPARE(text,
                 "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n" + line + "    ISRC USABC9900001\r\n    INDEX 01 00:00:00\r\n");
        CueSheet read;
        Status st;
        QVERIFY(parseCueSheet(text, &read, st));
        QCOMPARE(read.tracks.value(0).copyPermitted, copyPermitted);
        QCOMPARE(read.tracks.value(0).preEmphasis, preEmphasis);
    }
};

QTEST_GUILESS_MAIN(TestCueSheet)
#include "tst_cuesheet.moc"
