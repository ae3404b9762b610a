/*
 * Tests language-file lookup as a main window drives it: GetTranslation finds a .lng file in the
 * program folder and writes its path and code page into two fields registered with
 * SetLanguageSource, and GetLangText then reads texts through those fields. init points the
 * program folder at a fresh temporary directory, registers this object's fields and clears the
 * cache before each test; cleanup unregisters the fields and the folder and deletes the directory.
 * decodeRules checks TextCodec::Decode on its own, which reports failure where lookups replace bad
 * bytes.
 */
#include "common/TextCodec.h"
#include "common/unit_Translate.h"
#include "tests/support/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>
#include <unistd.h>

// The language lookup as a main window uses it: GetTranslation over a program folder, then
// GetLangText through the registered fields.
class TestTranslate : public QObject {
    Q_OBJECT

    QTemporaryDir *m_folder = nullptr;
    // Filled by GetTranslation through Locate: the path of the language file, or empty when none
    // was found.
    QString m_langFile;
    // The code page declared in the file's [Language] section, 0 when it declares none or no file
    // is found.
    int m_codePage = 0;

    void WriteFile(const QString &name, const QByteArray &bytes) { qmtest::WriteFile(m_folder->filePath(name), bytes); }
    // The file is opened for appending so it gets a new modification time without losing its
    // content; moving the time ahead lets a cached copy be seen as out of date even when a rewrite
    // lands within the same clock second.
    static void Touch(const QString &path, int secondsAhead)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead), QFileDevice::FileModificationTime));
    }
    void Locate() { unit_Translate::GetTranslation(m_langFile, m_codePage); }

private slots:
    void init()
    {
        // Each test gets its own folder, deleted in cleanup, so no .lng file carries over.
        m_folder = new QTemporaryDir;
        unit_Translate::SetProgramFolderOverride(m_folder->path());
        unit_Translate::SetLanguageSource(&m_langFile, &m_codePage);
        // Clearing the cache keeps a text read in an earlier test from answering this one.
        unit_Translate::ClearCache();
    }
    void cleanup()
    {
        unit_Translate::SetLanguageSource(nullptr, nullptr);
        unit_Translate::SetProgramFolderOverride(QString());
        delete m_folder;
        m_folder = nullptr;
    }

    void lookup_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray cp1251 = "[Language]\r\nCodepage=1251\r\n[Buttons]\r\nOK=\xCE\xEA\r\nEmpty=\r\n";
        QTest::newRow("Windows-1251 by its code page") << cp1251 << 1251 << "Buttons"
                                                       << "OK" << QString::fromUtf8("Ок");
        QTest::newRow("names in other case") << cp1251 << 1251 << "bUTTONS"
                                             << "ok" << QString::fromUtf8("Ок");
        QTest::newRow("empty value is an empty text") << cp1251 << 1251 << "Buttons"
                                                      << "Empty"
                                                      << "";
        QTest::newRow("missing key gives the default") << cp1251 << 1251 << "Buttons"
                                                       << "Cancel"
                                                       << "<default>";
        QTest::newRow("byte-order mark beats the code page")
            << QByteArray("\xEF\xBB\xBF[Language]\nCodepage=1251\n[Buttons]\nOK=\xD0\x9E\xD0\xBA\n") << 1251 << "Buttons"
            << "OK" << QString::fromUtf8("Ок");
        // The 22 bytes after the mark are the 11 UTF-16 units of "[B]\nOK=Été\n"; with no
        // [Language] section the code page is 0.
        QTest::newRow("UTF-16 LE with mark")
            << (QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"[B]\nOK=\u00C9t\u00E9\n"), 22)) << 0 << "B"
            << "OK" << QString::fromUtf8("Été");
        QTest::newRow("no code page: valid UTF-8") << QByteArray("[B]\nOK=\xC3\xA9\n") << 0 << "B"
                                                   << "OK" << QString::fromUtf8("é");
        QTest::newRow("no code page: otherwise Windows-1252") << QByteArray("[B]\nOK=\xE9\x80\n") << 0 << "B"
                                                              << "OK" << QString::fromUtf8("é€");
        // The code page is still reported as 99999, but as it cannot be decoded every lookup falls
        // back to the default.
        QTest::newRow("unknown code page gives the default")
            << QByteArray("[Language]\nCodepage=99999\n[B]\nOK=Ok\n") << 99999 << "B"
            << "OK"
            << "<default>";
        // A byte the code page leaves undefined costs that character only, not the whole file.
        const QByteArray cp1253 = "[Language]\nCodepage=1253\n[B]\nOK=\xC1\xAA\xC2\nCancel=\xC3\n";
        // The middle byte has no character in code page 1253 and becomes U+FFFD, while the letters
        // around it decode.
        QTest::newRow("undefined byte replaced") << cp1253 << 1253 << "B"
                                                 << "OK" << QString::fromUtf8("Α\uFFFDΒ");
        QTest::newRow("the rest of a file with an undefined byte") << cp1253 << 1253 << "B"
                                                                   << "Cancel" << QString::fromUtf8("Γ");
        // 0x81 starts a two-byte character that 0x7F cannot end, so 0x81 alone is replaced and
        // 0x7F stays as itself.
        QTest::newRow("invalid sequence replaced") << QByteArray("[Language]\nCodepage=932\n[B]\nOK=\x81\x7F\n") << 932 << "B"
                                                   << "OK" << QString::fromUtf8("\uFFFD\x7F");
        // The trailing 0xC3 starts a UTF-8 sequence that never ends.
        QTest::newRow("invalid UTF-8 replaced") << QByteArray("[Language]\nCodepage=65001\n[B]\nOK=a\xC3\n") << 65001 << "B"
                                                << "OK" << QString::fromUtf8("a\uFFFD");
    }
    void lookup()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, codePage);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        WriteFile("english.lng", file);
        Locate();
        QCOMPARE(m_langFile, m_folder->filePath("english.lng"));
        // m_codePage takes the file's declared code page, even one that cannot be decoded.
        QCOMPARE(m_codePage, codePage);
        QCOMPARE(unit_Translate::GetLangText(section, key, "<default>"), expected);
    }

    void noLanguageFileGivesDefaults()
    {
        WriteFile("readme.txt", "[B]\nOK=no\n");
        // Stale values show that a search finding nothing clears both fields rather than leaving
        // the last result.
        m_langFile = "stale";
        m_codePage = 7;
        Locate();
        QCOMPARE(m_langFile, QString());
        QCOMPARE(m_codePage, 0);
        QCOMPARE(unit_Translate::GetLangText("B", "OK", "OK"), QString("OK"));
    }

    void firstFileByName()
    {
        WriteFile("b.lng", "[B]\nOK=from b\n");
        // a.lng wins though written second: the search goes by name, not by creation order.
        WriteFile("a.lng", "[B]\nOK=from a\n");
        Locate();
        QCOMPARE(QFileInfo(m_langFile).fileName(), QString("a.lng"));
        QCOMPARE(unit_Translate::GetLangText("B", "OK", ""), QString("from a"));
    }

    void vanishedOrUnreadableFileGivesDefaults()
    {
        WriteFile("x.lng", "[B]\nOK=text\n");
        Locate();
        QCOMPARE(unit_Translate::GetLangText("B", "OK", "def"), QString("text"));
        // Root reads the file despite its permissions, so only the removal case runs for it.
        if (::geteuid() != 0) {
            QFile::setPermissions(m_langFile, QFileDevice::WriteOwner);
            // The new modification time marks the file as changed; it now cannot be read, so the
            // default comes back instead of the cached text.
            Touch(m_langFile, 5);
            QCOMPARE(unit_Translate::GetLangText("B", "OK", "def"), QString("def"));
        }
        QFile::remove(m_langFile);
        QCOMPARE(unit_Translate::GetLangText("B", "OK", "def"), QString("def"));
    }

    // A changed file takes effect at the next lookup, even when its size stays the same.
    void changedFileIsReadAgain()
    {
        WriteFile("x.lng", "[B]\nOK=one\n");
        Locate();
        QCOMPARE(unit_Translate::GetLangText("B", "OK", ""), QString("one"));
        // "one" and "two" have the same length, so only the modification time tells the two files
        // apart.
        WriteFile("x.lng", "[B]\nOK=two\n");
        Touch(m_langFile, 10);
        QCOMPARE(unit_Translate::GetLangText("B", "OK", ""), QString("two"));
    }

    void lookupFromSeveralThreads()
    {
        WriteFile("x.lng", "[B]\nOK=text\n");
        Locate();
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        // Four threads of 200 lookups each, 800 in all, share one cache; every wrong answer is
        // counted atomically.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&wrong] {
                for (int i = 0; i < 200; ++i)
                    if (unit_Translate::GetLangText("B", "OK", "") != QLatin1String("text"))
                        ++wrong;
            });
        for (auto &t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
    }

    void noRegisteredMainWindowGivesDefaults()
    {
        // With no fields registered there is no language file to read.
        unit_Translate::SetLanguageSource(nullptr, nullptr);
        QCOMPARE(unit_Translate::GetLangText("B", "OK", "OK"), QString("OK"));
    }

    void decodeRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-16 BE mark") << QByteArray("\xFE\xFF\x00\x41", 4) << 1251 << true << "A";
        QTest::newRow("UTF-8 mark removed") << QByteArray("\xEF\xBB\xBF"
                                                          "A")
                                            << 0 << true << "A";
        // Code page 1252 leaves 0x81 undefined; Decode keeps it as U+0081 rather than failing.
        QTest::newRow("1252 undefined byte kept") << QByteArray("\x81") << 1252 << true << QString(QChar(0x81));
        QTest::newRow("code page 65001") << QByteArray("\xC3\xA9") << 65001 << true << QString::fromUtf8("é");
        // Decode fails on invalid UTF-8 and returns no value, where a lookup replaces the bytes.
        QTest::newRow("65001 with invalid bytes") << QByteArray("\xC3") << 65001 << false << "";
        QTest::newRow("ISO-8859-5") << QByteArray("\xBE") << 28595 << true << QString::fromUtf8("О");
        // 4242 is a code page Decode does not know.
        QTest::newRow("unknown code page") << QByteArray("A") << 4242 << false << "";
    }
    void decodeRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, codePage);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        // Decode returns an optional: no value marks undecodable input or an unknown code page.
        const auto decoded = TextCodec::Decode(bytes, codePage);
        QCOMPARE(decoded.has_value(), ok);
        if (ok)
            QCOMPARE(*decoded, text);
    }
};

QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"
