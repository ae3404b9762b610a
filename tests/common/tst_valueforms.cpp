/*
 * Checks, row by row, how ValueForms turns text into integers, booleans, colours and date-times
 * with a fallback default, and how SettingsPaths builds the settings, ini and temp paths from
 * APPDATA or XDG_CONFIG_HOME. Each _data slot fills a table that QtTest feeds one row at a time to
 * the slot of the same name through QFETCH. An expected -99 or an invalid QColor marks text the
 * parser must reject, so the passed default comes back. The folder test sets the environment for
 * each row and puts the saved values back afterwards.
 */
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"

#include <QDir>
#include <QtTest>

class TestValueForms : public QObject {
    Q_OBJECT

private slots:
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "128" << 128;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("plus sign") << "+5" << 5;
        QTest::newRow("blanks around") << "  7 " << 7;
        QTest::newRow("dollar hex") << "$1f" << 31;
        QTest::newRow("0x hex") << "0x10" << 16;
        // Hex is read as a 32-bit pattern: all bits set gives -1 as an int, while "$100000000"
        // needs 33 bits and yields the default.
        QTest::newRow("hex sets the sign bit") << "$FFFFFFFF" << -1;
        QTest::newRow("colour form") << "$00ABA601" << 0x00ABA601;
        QTest::newRow("smallest") << "-2147483648" << INT_MIN;
        QTest::newRow("largest") << "2147483647" << INT_MAX;
        // One past INT_MAX must give the default, not a wrapped value.
        QTest::newRow("too large") << "2147483648" << -99;
        QTest::newRow("hex too large") << "$100000000" << -99;
        QTest::newRow("empty") << "" << -99;
        QTest::newRow("dollar alone") << "$" << -99;
        QTest::newRow("trailing letters") << "12abc" << -99;
        QTest::newRow("blank inside") << "1 2" << -99;
        QTest::newRow("decimal point") << "1.5" << -99;
        QTest::newRow("not a number") << "yes" << -99;
        // Only ASCII digits count; an Arabic-Indic one is rejected.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("١") << -99;
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(ValueForms::StrToIntDef(text, -99), expected);
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        // Any non-zero number gives true, but text such as "true" is not parsed and leaves the
        // default as it was.
        QTest::newRow("any non-zero") << "2" << false << true;
        QTest::newRow("text keeps default true") << "true" << true << true;
        QTest::newRow("text keeps default false") << "true" << false << false;
        QTest::newRow("empty") << "" << true << true;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        QCOMPARE(ValueForms::StrToBoolDef(text, def), expected);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QColor in a row means the result must equal the default.
        QTest::addColumn<QColor>("expected");   // invalid QColor: the default is returned
        // The stored value is BGR, with red in the low byte: $00ABA601 gives red 0x01, green 0xA6
        // and blue 0xAB.
        QTest::newRow("gauge default") << "$00ABA601" << QColor(0x01, 0xA6, 0xAB);
        QTest::newRow("audio gauge default") << "$00BAA601" << QColor(0x01, 0xA6, 0xBA);
        QTest::newRow("pure red") << "$000000FF" << QColor(255, 0, 0);
        // Decimal 255 is the same number as $000000FF, so it is also pure red.
        QTest::newRow("decimal number") << "255" << QColor(255, 0, 0);
        // A value with the high byte set is rejected and the default comes back.
        QTest::newRow("system colour") << "$FF000005" << QColor();
        QTest::newRow("not a number") << "clRed" << QColor();
        QTest::newRow("empty") << "" << QColor();
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        constexpr quint32 def = 0x00123456;
        const quint32 bgr = ValueForms::StrToColorDef(text, def);
        if (!expected.isValid()) {
            QCOMPARE(bgr, def);
            return;
        }
        QCOMPARE(ValueForms::BgrToQColor(bgr), expected);
        // Converting the colour back must give the same number, so the BGR conversion works in
        // both directions.
        QCOMPARE(ValueForms::QColorToBgr(expected), bgr);
        // Only rows written in '$' form can be compared as text; "255" would not come back as
        // "255".
        if (text.startsWith('$'))
            QCOMPARE(ValueForms::ColorToStr(bgr), text);
    }

    void dateTimes()
    {
        const QDateTime when(QDate(2031, 2, 3), QTime(4, 5, 6));
        const QString text = ValueForms::DateTimeToStr(when);
        QVERIFY(text.contains("2031"));
        QCOMPARE(ValueForms::StrToDateTimeDef(text, QDateTime()), when);
        const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
        QCOMPARE(ValueForms::StrToDateTimeDef("yesterday", def), def);
        QCOMPARE(ValueForms::StrToDateTimeDef("", def), def);
        // The ISO form is accepted as input too, besides what DateTimeToStr writes.
        QCOMPARE(ValueForms::StrToDateTimeDef("2031-02-03T04:05:06", def), when);
    }

    void settingsFolders_data()
    {
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("base");   // "~" stands for the home folder
        // APPDATA takes precedence over XDG_CONFIG_HOME, and its trailing slash is dropped:
        // "/tmp/qm-ad/" gives "/tmp/qm-ad".
        QTest::newRow("APPDATA") << "/tmp/qm-ad/"
                                 << "/tmp/qm-xdg"
                                 << "/tmp/qm-ad";
        QTest::newRow("XDG_CONFIG_HOME") << ""
                                         << "/tmp/qm-xdg"
                                         << "/tmp/qm-xdg";
        // A relative XDG_CONFIG_HOME is ignored, so the home folder's .config is used.
        QTest::newRow("relative XDG ignored") << ""
                                              << "rel"
                                              << "~/.config";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "~/.config";
    }
    void settingsFolders()
    {
        QFETCH(QString, appData);
        QFETCH(QString, xdg);
        QFETCH(QString, base);
        // Saved before any change so the rows leave the environment as the runner set it.
        const QByteArray savedAppData = qgetenv("APPDATA"), savedXdg = qgetenv("XDG_CONFIG_HOME");
        auto set = [](const char *name, const QString &v) {
            if (v.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, v.toLocal8Bit());
        };
        set("APPDATA", appData);
        set("XDG_CONFIG_HOME", xdg);
        // Turns the "~" of the table into the real home folder before comparing.
        base.replace('~', QDir::homePath());
        QCOMPARE(SettingsPaths::AppDataDir(), base);
        QCOMPARE(SettingsPaths::SettingsFolder(), base + "/Quellmore/Quellmore/");
        QCOMPARE(SettingsPaths::SettingsFile(), base + "/Quellmore/Quellmore/quellmore.ini");
        QCOMPARE(SettingsPaths::TempFolder(), base + "/Quellmore/Temp/");
        qputenv("APPDATA", savedAppData);
        qputenv("XDG_CONFIG_HOME", savedXdg);
    }

    void foldersAreCreatedOnDemand()
    {
        // The runner must set APPDATA, so the folders created here land under its folder.
        QVERIFY(!qEnvironmentVariable("APPDATA").isEmpty());   // the test runner's own folder
        QVERIFY(SettingsPaths::EnsureSettingsFolder());
        QVERIFY(SettingsPaths::EnsureTempFolder());
        QVERIFY(QFileInfo(SettingsPaths::SettingsFolder()).isDir());
        QVERIFY(QFileInfo(SettingsPaths::TempFolder()).isDir());
    }
};

QTEST_GUILESS_MAIN(TestValueForms)
#include "tst_valueforms.moc"
