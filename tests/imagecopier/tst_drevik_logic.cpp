// Drevik without a window or an engine: the command line and its drive letter, the settings and
// how the options reach the engine, the CUE completion, the disc panel and the road's own figures.
#include "common/IniFile.h"
#include "imagecopier/CommandLine.h"
#include "imagecopier/CueCompletion.h"
#include "imagecopier/DiscCopyRoad.h"
#include "imagecopier/DiscPanel.h"
#include "imagecopier/Settings.h"

#include <QtTest>

using drevik::CopyOptions;
using drevik::CueTexts;

// Registers the types that the data columns carry, because QTest::addColumn and QFETCH accept only
// types known to the meta-type system.
Q_DECLARE_METATYPE(drevik::CommandLine)
Q_DECLARE_METATYPE(drevik::CopyOptions)
Q_DECLARE_METATYPE(drevik::DiscPanel)

namespace {

using TrackTexts = QMap<int, CueTexts>;

}   // namespace

// TrackTexts is registered through the alias because the comma in QMap<int, CueTexts> would split
// a macro argument. The alias keeps the whole template as one argument.
Q_DECLARE_METATYPE(TrackTexts)
Q_DECLARE_METATYPE(drevik::CueTexts)

class TestDrevikLogic : public QObject {
    Q_OBJECT
private slots:
    // Fixes the default locale to US English so that grouped numbers come out with a comma. The
    // disc-panel row that expects "3,906 MB" depends on this. Under another default locale it
    // would fail.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void commandLine_data();
    void commandLine();
    void commandLineRefusal_data();
    void commandLineRefusal();
    void driveLetter_data();
    void driveLetter();
    void settings_data();
    void settings();
    void settingsWrittenInOrder();
    void engineOptions_data();
    void engineOptions();
    void cueLines_data();
    void cueLines();
    void cueTextKeepsItsLineEnds_data();
    void cueTextKeepsItsLineEnds();
    void discPanel_data();
    void discPanel();
    void imagePaths_data();
    void imagePaths();
    void imageBytes_data();
    void imageBytes();
    void progressInBytes_data();
    void progressInBytes();
};

// ---- command line --------------------------------------------------------------------------------

void TestDrevikLogic::commandLine_data()
{
    // Each row pairs raw parameters with the parsed result. This needs operator== on CommandLine,
    // because QTEST compares whole structures.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<drevik::CommandLine>("expected");
    // No parameters give a default-constructed CommandLine: no drive, no image and no switch.
    QTest::newRow("nothing") << QStringList{} << drevik::CommandLine{};
    QTest::newRow("drive only") << QStringList{"E"} << drevik::CommandLine{"E", "", ""};
    // The switch is upper-cased from -x to -X. The drive letter keeps its case ("e" stays "e").
    QTest::newRow("drive, image, exit switch")
        << QStringList{"e", "/tmp/a.iso", "-x"} << drevik::CommandLine{"e", "/tmp/a.iso", "-X"};
    // An empty drive drops the image path, but the -X switch survives. An image alone is not acted
    // upon.
    QTest::newRow("image without drive is not used") << QStringList{"", "/tmp/a.iso", "-X"} << drevik::CommandLine{"", "", "-X"};
}

void TestDrevikLogic::commandLine()
{
    QFETCH(QStringList, args);
    // The whole CommandLine returned by ParseCommandLine is compared with the "expected" column.
    QTEST(drevik::ParseCommandLine(args), "expected");
}

void TestDrevikLogic::commandLineRefusal_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refusal");   // a part of the reason; empty: the command line runs
    // This usage tail is appended only to the first refusal row. That row therefore checks that
    // the reason is followed by the usage text. The other rows check just the leading sentence.
    const QString form = " The command line is: drevik drive image -X. Nothing was copied.";
    QTest::newRow("nothing") << QStringList{} << "";
    // A drive letter with a colon and nothing else is accepted, so the refusal text must be empty.
    QTest::newRow("drive only") << QStringList{"e:"} << "";
    QTest::newRow("copy") << QStringList{"E", "/tmp/a.iso"} << "";
    QTest::newRow("unattended, lower case") << QStringList{"e", "/tmp/a.iso", "-x"} << "";
    QTest::newRow("an image without a drive") << QStringList{"", "/tmp/a.iso", "-X"} << "";
    // "-X" in the second slot is reported as the switch where the image belongs. It counts
    // parameters from 1.
    QTest::newRow("-X where the image belongs")
        << QStringList{"D", "-X"} << "Parameter 2 is the switch -X, where the image file belongs." + form;
    QTest::newRow("-X where the image belongs, no drive")
        << QStringList{"", "-X"} << "Parameter 2 is the switch -X, where the image file belongs.";
    // A lone lower-case -x is named in the reason as -X. It is blamed on parameter 1, the drive
    // letter's place.
    QTest::newRow("the switch alone") << QStringList{"-x"} << "Parameter 1 is the switch -X, where the drive letter belongs.";
    // Any dash parameter in the image slot is refused, not only -X. Here -B is quoted back as
    // given.
    QTest::newRow("another program's switch as the image")
        << QStringList{"D", "-B", "-X"} << "Parameter 2 is the switch -B, where the image file belongs.";
    // A switch with a trailing line break is not taken as -X. The reason quotes it, with the
    // break, inside double quotes.
    QTest::newRow("-X padded") << QStringList{"D", "/tmp/a.iso", "-X\n"}
                               << "Parameter 3 is the switch -X with blanks around it (\"-X\n\"): write it as -X.";
    // A fourth parameter is refused even when the third is empty. Only three places are read.
    QTest::newRow("-X after the three") << QStringList{"D", "/tmp/a.iso", "", "-X"}
                                        << "Parameter 4 is the switch -X, but the command line reads no parameter there.";
}

void TestDrevikLogic::commandLineRefusal()
{
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    const QString why = drevik::CommandLineRefusal(args);
    // An empty "refusal" column demands an empty reason. Otherwise the reason need only contain
    // the fragment. The actual reason is printed if the check fails.
    QVERIFY2(refusal.isEmpty() ? why.isEmpty() : why.contains(refusal), qPrintable(why));
}

void TestDrevikLogic::driveLetter_data()
{
    QTest::addColumn<QString>("param");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("upper case") << "E" << 1 << "";
    QTest::newRow("lower case") << "e" << 1 << "";
    QTest::newRow("with a colon") << "E:" << 1 << "";
    // "d:" gives 0 because D: heads the entry list built in driveLetter. A lower-case letter and a
    // colon both still match.
    QTest::newRow("lower case with a colon") << "d:" << 0 << "";
    // Surrounding blanks are ignored. " e " finds E: at index 1.
    QTest::newRow("blanks around") << " e " << 1 << "";
    // An unknown letter gives -1. The message upper-cases it and adds a colon, so "q:" and "Q"
    // both read "Q:".
    QTest::newRow("no such drive") << "Q" << -1 << "There is no drive Q:.";
    QTest::newRow("no such drive, lower case") << "q:" << -1 << "There is no drive Q:.";
    // Anything that is not one letter, optionally followed by a colon, is quoted back verbatim: a
    // word, a path or a digit.
    QTest::newRow("a word") << "ex" << -1 << "\"ex\" is no drive letter.";
    QTest::newRow("a path") << "E:/" << -1 << "\"E:/\" is no drive letter.";
    QTest::newRow("a digit") << "1" << -1 << "\"1\" is no drive letter.";
}

void TestDrevikLogic::driveLetter()
{
    QFETCH(QString, param);
    QFETCH(QString, message);
    // Entries start with the letter and a colon, and FindDriveEntry returns an index into this
    // list. D, E and F sit at 0, 1 and 2.
    const QStringList entries{"D: QMEMU First", "E: QMEMU Second", "F: QMEMU Third"};
    QTEST(drevik::FindDriveEntry(param, entries), "entry");
    // Only rows that expect a message check NoSuchDriveText. The rows that find a drive check just
    // the index.
    if (!message.isEmpty())
        QCOMPARE(drevik::NoSuchDriveText(param), message);
}

// ---- settings ------------------------------------------------------------------------------------

void TestDrevikLogic::settings_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<CopyOptions>("options");
    QTest::addColumn<bool>("sleep");
    QTest::addColumn<bool>("saveLog");
    // An empty file gives default CopyOptions, with Sleep and SaveLog both on.
    QTest::newRow("defaults") << "" << CopyOptions{} << true << true;
    // The expected CopyOptions list CacheSize, HardwareRetry, SoftwareRetry, LowRead, Retry, Blank
    // and FullCapacity in that order. Each 1 or 0 in the file becomes true or false.
    QTest::newRow("every key") << "[Quellmore]\nCacheSize=256\nHardwareRetry=4\nSoftwareRetry=0\nLowRead=1\nRetry=0\n"
                                  "Blank=1\nFullCapacity=0\nSleep=0\nSaveLog=0\n"
                               << CopyOptions{256, 4, 0, true, false, true, false} << false << false;
    // Section and key names match regardless of case. Out-of-range numbers are held at the range
    // ends: CacheSize 5000 becomes 1024, HardwareRetry 9 becomes 4, SoftwareRetry -2 becomes 0.
    // The missing switches read as LowRead off, Retry on, Blank off and FullCapacity on.
    QTest::newRow("out of range") << "[quellmore]\ncachesize=5000\nHardwareRetry=9\nSoftwareRetry=-2\n"
                                  << CopyOptions{1024, 4, 0, false, true, false, true} << true << true;
    // A value that is not a number, or is empty, leaves that option at its default rather than
    // reading 0.
    QTest::newRow("not numbers") << "[Quellmore]\nCacheSize=lots\nHardwareRetry=\n" << CopyOptions{} << true << true;
}

void TestDrevikLogic::settings()
{
    QFETCH(QString, ini);
    IniFile file;
    // The settings are read from text loaded into an IniFile, so no file on disk is touched.
    file.LoadFromText(ini);
    const drevik::Settings s = drevik::ReadSettings(file);
    QTEST(s.Options, "options");
    QTEST(s.Sleep, "sleep");
    QTEST(s.SaveLog, "saveLog");
}

void TestDrevikLogic::settingsWrittenInOrder()
{
    IniFile file;
    // The file already holds Theme. WriteOptions must keep it and append its own keys after it in
    // the same section.
    file.LoadFromText("[Quellmore]\nTheme=Carbon\n");
    drevik::WriteOptions(file, CopyOptions{96, 2, 3, true, false, true, false});
    // The whole text is compared, so the key order is checked. The four switches come first as 1
    // or 0, then CacheSize, HardwareRetry and SoftwareRetry.
    QCOMPARE(file.ToText(), QString("[Quellmore]\nTheme=Carbon\nLowRead=1\nRetry=0\nBlank=1\nFullCapacity=0\n"
                                    "CacheSize=96\nHardwareRetry=2\nSoftwareRetry=3\n"));
}

void TestDrevikLogic::engineOptions_data()
{
    QTest::addColumn<CopyOptions>("options");
    QTest::addColumn<int>("readSpeed");
    QTest::addColumn<int>("cacheBytes");
    QTest::addColumn<bool>("correction");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<int>("software");
    // With 7200 as the drive speed, the defaults give full speed and an 80 MB cache counted in
    // bytes (80 × 1048576). Error correction is on, blanking is off, and both retry counts are 2.
    QTest::newRow("defaults") << CopyOptions{} << 7200 << 80 * 1048576 << true << false << 2 << 2;
    // LowRead drops the read speed to 1. A cache of 1024 MB becomes 1073741824 bytes. Each retry
    // count is passed on plus one: 0 becomes 1 and 4 becomes 5.
    QTest::newRow("lowest speed, big cache")
        << CopyOptions{1024, 0, 4, true, true, false, true} << 1 << 1073741824 << true << false << 1 << 5;
    // With Retry off, ErrorCorrection is off, and Blank turns on BlankBadSectors. A cache of 0
    // stays 0 bytes. Retries 3 and 1 become 4 and 2.
    QTest::newRow("no retry, blank, no cache")
        << CopyOptions{0, 3, 1, false, false, true, false} << 7200 << 0 << false << true << 4 << 2;
}

void TestDrevikLogic::engineOptions()
{
    QFETCH(CopyOptions, options);
    // The second argument is the speed used when LowRead is off, as the rows expecting 7200 show.
    const drevik::EngineReadOptions e = drevik::EngineOptionsFor(options, 7200);
    QTEST(e.ReadSpeed, "readSpeed");
    QTEST(e.CacheSize, "cacheBytes");
    QTEST(e.Errors.ErrorCorrection, "correction");
    QTEST(e.Errors.BlankBadSectors, "blank");
    QTEST(e.Errors.HardwareRetryCount, "hardware");
    QTEST(e.Errors.SoftwareRetryCount, "software");
}

// ---- the CUE sheet ----------------------------------------------------------------------------------

void TestDrevikLogic::cueLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<CueTexts>("disc");
    QTest::addColumn<TrackTexts>("tracks");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("expected");
    // An engine sheet with two audio tracks and no texts. Several rows reuse it as input.
    const QStringList engine{"FILE \"a.bin\" BINARY", "  TRACK 01 AUDIO", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",
                             "    INDEX 01 03:00:00"};
    // Disc TITLE and PERFORMER go before the first line. Each track's texts go right after its
    // TRACK line, indented three spaces.
    QTest::newRow("full CD-Text") << engine << CueTexts{"Album", "Band"}
                                  << TrackTexts{{1, {"One", "Singer"}}, {2, {"Two", "Other"}}} << 2
                                  << QStringList{"TITLE \"Album\"",        "PERFORMER \"Band\"",   "FILE \"a.bin\" BINARY",
                                                 "  TRACK 01 AUDIO",       "   TITLE \"One\"",     "   PERFORMER \"Singer\"",
                                                 "    INDEX 01 00:00:00",  "  TRACK 02 AUDIO",     "   TITLE \"Two\"",
                                                 "   PERFORMER \"Other\"", "    INDEX 01 03:00:00"};
    // A TRACK line without indentation is re-indented to two spaces. Other lines, such as INDEX,
    // keep their indentation.
    QTest::newRow("no CD-Text: the TRACK lines indented")
        << QStringList{"FILE \"a.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"} << CueTexts{} << TrackTexts{} << 1
        << QStringList{"FILE \"a.bin\" BINARY", "  TRACK 01 AUDIO", "INDEX 01 00:00:00"};
    // A PERFORMER without a TITLE lands one line lower than a title would. The disc performer
    // follows FILE, and track 2's performer follows its INDEX line.
    QTest::newRow("performer without title, disc performer only")
        << engine << CueTexts{"", "Band"} << TrackTexts{{2, {"", "Other"}}} << 2
        << QStringList{"FILE \"a.bin\" BINARY", "PERFORMER \"Band\"",    "  TRACK 01 AUDIO",      "    INDEX 01 00:00:00",
                       "  TRACK 02 AUDIO",      "    INDEX 01 03:00:00", "   PERFORMER \"Other\""};
    // Double quotes inside a text become single quotes. A line break, CR LF or LF alone, becomes
    // one space, so "A\r\nB" turns into "A B".
    QTest::newRow("quotes and line breaks cannot break the sheet")
        << QStringList{"FILE \"a.bin\" BINARY", "  TRACK 01 AUDIO", "    INDEX 01 00:00:00"}
        << CueTexts{"The \"Best\" of", "A\r\nB"} << TrackTexts{{1, {"Say \"hi\"", "C\nD"}}} << 1
        << QStringList{"TITLE \"The 'Best' of\"", "PERFORMER \"A B\"",    "FILE \"a.bin\" BINARY", "  TRACK 01 AUDIO",
                       "   TITLE \"Say 'hi'\"",   "   PERFORMER \"C D\"", "    INDEX 01 00:00:00"};
    // When the line after the TRACK line does not exist, the performer is appended at the end. It
    // is not placed past it.
    QTest::newRow("inserts never pass the end")
        << QStringList{"FILE \"a.bin\" BINARY", "TRACK 01 AUDIO"} << CueTexts{"", "Band"} << TrackTexts{{1, {"", "Solo"}}} << 1
        << QStringList{"FILE \"a.bin\" BINARY", "PERFORMER \"Band\"", "  TRACK 01 AUDIO", "   PERFORMER \"Solo\""};
    // An empty sheet still receives the disc texts.
    QTest::newRow("empty sheet") << QStringList{} << CueTexts{"", "Band"} << TrackTexts{} << 0
                                 << QStringList{"PERFORMER \"Band\""};
    // CATALOG, ISRC, PREGAP, INDEX 00 and REM lines pass through untouched. No title lands under
    // track 01, which is MODE1/2352, although the map holds one. Track 03's text is dropped
    // because it lies past last = 2.
    QTest::newRow("lines it does not know are kept")
        << QStringList{"CATALOG 0123456789012", "FILE \"a.bin\" BINARY", "  TRACK 01 MODE1/2352", "    INDEX 01 00:00:00",
                       "  TRACK 02 AUDIO",      "    ISRC ABCDE1234567", "    PREGAP 00:02:00",   "    INDEX 00 01:00:00",
                       "    INDEX 01 01:02:00", "  REM SESSION 02",      "  TRACK 03 AUDIO",      "    INDEX 01 09:00:00"}
        << CueTexts{"Album", ""} << TrackTexts{{1, {"Data", ""}}, {2, {"Song", ""}}, {3, {"Later", ""}}} << 2
        << QStringList{"TITLE \"Album\"",       "CATALOG 0123456789012", "FILE \"a.bin\" BINARY", "  TRACK 01 MODE1/2352",
                       "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",      "   TITLE \"Song\"",     "    ISRC ABCDE1234567",
                       "    PREGAP 00:02:00",   "    INDEX 00 01:00:00", "    INDEX 01 01:02:00", "  REM SESSION 02",
                       "  TRACK 03 AUDIO",      "    INDEX 01 09:00:00"};
    // A SONGWRITER follows whatever text was inserted before it. With only a songwriter, as for
    // track 2, it sits directly after the TRACK line.
    QTest::newRow("songwriters after the texts before them")
        << engine << CueTexts{"Album", "Band", "Writer"} << TrackTexts{{1, {"One", "Singer", "W1"}}, {2, {"", "", "W2"}}} << 2
        << QStringList{"TITLE \"Album\"",       "PERFORMER \"Band\"", "SONGWRITER \"Writer\"",   "FILE \"a.bin\" BINARY",
                       "  TRACK 01 AUDIO",      "   TITLE \"One\"",   "   PERFORMER \"Singer\"", "   SONGWRITER \"W1\"",
                       "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",   "   SONGWRITER \"W2\"",    "    INDEX 01 03:00:00"};
    // Without a performer, the disc songwriter follows TITLE before FILE. Track 2's performer
    // alone moves below INDEX, and its songwriter follows it there.
    QTest::newRow("songwriters with a title alone, a performer alone")
        << engine << CueTexts{"Album", "", "Writer"} << TrackTexts{{2, {"", "Other", "W2"}}} << 2
        << QStringList{"TITLE \"Album\"",       "SONGWRITER \"Writer\"",  "FILE \"a.bin\" BINARY",
                       "  TRACK 01 AUDIO",      "    INDEX 01 00:00:00",  "  TRACK 02 AUDIO",
                       "    INDEX 01 03:00:00", "   PERFORMER \"Other\"", "   SONGWRITER \"W2\""};
    // A disc songwriter with no title or performer goes first, ahead of FILE.
    QTest::newRow("a disc songwriter alone stays before the first track")
        << engine << CueTexts{"", "", "Writer"} << TrackTexts{} << 2
        << QStringList{"SONGWRITER \"Writer\"", "FILE \"a.bin\" BINARY", "  TRACK 01 AUDIO",
                       "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",      "    INDEX 01 03:00:00"};
    // Track 1 is written "TRACK 1" without a leading zero, while tracks 2 to 10 have two digits.
    QStringList ten{"FILE \"a.bin\" BINARY", "TRACK 1 AUDIO"};
    for (int n = 2; n <= 10; ++n)
        ten << QStringLiteral("  TRACK %1 AUDIO").arg(n, 2, 10, QLatin1Char('0'));
    QStringList tenDone = ten;
    // Only track 10's title is expected, at the end after its TRACK line. "TRACK 1 AUDIO" is
    // neither matched nor re-indented, since tenDone otherwise equals ten.
    tenDone.insert(tenDone.size(), "   TITLE \"Ten\"");
    QTest::newRow("two digits: track 1 needs its zero, track 10 its own digits")
        << ten << CueTexts{} << TrackTexts{{1, {"One", ""}}, {10, {"Ten", ""}}} << 10 << tenDone;
}

void TestDrevikLogic::cueLines()
{
    QFETCH(QStringList, lines);
    QFETCH(CueTexts, disc);
    QFETCH(TrackTexts, tracks);
    QFETCH(int, last);
    // The fourth argument is the first track number, here 1. The fifth is the row's last track.
    QTEST(drevik::CompleteCueLines(lines, disc, tracks, 1, last), "expected");
}

void TestDrevikLogic::cueTextKeepsItsLineEnds_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<CueTexts>("disc");
    QTest::addColumn<QString>("expected");
    // CR LF endings are kept on every line, including the inserted ones. Accented and CJK
    // characters pass through unchanged.
    QTest::newRow("CR LF")
        << "FILE \"caf\u00e9.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
        << CueTexts{"Caf\u00e9 \u65e5\u672c", "", "Motorhead \u00d6"}
        << "TITLE \"Caf\u00e9 \u65e5\u672c\"\r\nSONGWRITER \"Motorhead \u00d6\"\r\nFILE \"caf\u00e9.bin\" BINARY\r\n"
           "  TRACK 01 AUDIO\r\n   TITLE \"Tr\u00e4ck\"\r\n    INDEX 01 00:00:00\r\n";
    // LF endings are kept, and a sheet without a final break still ends without one.
    QTest::newRow("LF, no break at the end")
        << "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00" << CueTexts{"Album", "", ""}
        << "TITLE \"Album\"\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n   TITLE \"Tr\u00e4ck\"\n    INDEX 01 00:00:00";
    // An empty sheet yields the disc text followed by an LF.
    QTest::newRow("empty") << "" << CueTexts{"", "Band", ""} << "PERFORMER \"Band\"\n";
}

void TestDrevikLogic::cueTextKeepsItsLineEnds()
{
    QFETCH(QString, sheet);
    QFETCH(CueTexts, disc);
    // Every row gives track 1 the same title, with first and last track both 1.
    QTEST(drevik::CompleteCueText(sheet, disc, {{1, {"Tr\u00e4ck", "", ""}}}, 1, 1), "expected");
}

// ---- the disc panel ---------------------------------------------------------------------------------

void TestDrevikLogic::discPanel_data()
{
    QTest::addColumn<bool>("noDisc");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("extended");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<QList<int>>("sessions");
    QTest::addColumn<drevik::DiscPanel>("panel");
    const QString dots = "...";
    // Without a disc, only the type reads "No disc". The other fields show dots.
    QTest::newRow("no disc") << true << 0 << 0 << 0 << qint64(0) << QList<int>{}
                             << drevik::DiscPanel{"No disc", dots, dots, dots};
    // A blank disc shows its type and "Empty disc", and the label function is not called.
    QTest::newRow("blank DVD+R") << false << 11 << 0 << 0 << qint64(0) << QList<int>{}
                                 << drevik::DiscPanel{"DVD+R", dots, dots, "Empty disc"};
    // The size comes from the session sectors at 2048 bytes: 358400 × 2048 = 734003200 = 700 ×
    // 1048576, giving "700 MB".
    QTest::newRow("700 MB CD") << false << 2 << 2 << 1 << qint64(734003200) << QList<int>{358400}
                               << drevik::DiscPanel{"CD-R", "LABEL", "700 MB", "Complete disc"};
    // Three sessions of 100 sectors make 614400 bytes, which is below 1 MB, so the size is shown
    // in KB: 614400 / 1024 = 600.
    QTest::newRow("three small sessions in KB") << false << 2 << 1 << 5 << qint64(614400) << QList<int>{100, 100, 100}
                                                << drevik::DiscPanel{"CD-R", "LABEL", "600 KB", "Multisession disc"};
    // The size ignores MediumUsedSize. 30000 × 2048 = 61440000 bytes ≈ 58.6 MB, shown rounded as
    // 59 MB.
    QTest::newRow("audio CD") << false << 1 << 2 << 2 << qint64(1000000) << QList<int>{30000}
                              << drevik::DiscPanel{"CD-ROM", "LABEL", "59 MB", "Audio CD"};
    // The parenthetical in the engine's type name is dropped, so "DVD-RW (restricted overwrite)"
    // shows as "DVD-RW". Status 1 paired with extended type 1 reads "Incomplete disc".
    QTest::newRow("DVD-RW restricted overwrite") << false << 7 << 1 << 1 << qint64(4096) << QList<int>{2}
                                                 << drevik::DiscPanel{"DVD-RW", "LABEL", "4 KB", "Incomplete disc"};
    // A session of zero sectors shows "0 MB", not KB, although the used size is 1.
    QTest::newRow("DVD-RW sequential, unknown")
        << false << 9 << 3 << 4 << qint64(1) << QList<int>{0} << drevik::DiscPanel{"DVD-RW", "LABEL", "0 MB", "Enhanced disc"};
    // 2000000 × 2048 / 1048576 = 3906.25, shown as "3,906 MB" under the US locale set in
    // initTestCase.
    QTest::newRow("mixed mode, large") << false << 4 << 2 << 3 << qint64(1) << QList<int>{2000000}
                                       << drevik::DiscPanel{"DVD-ROM", "LABEL", "3,906 MB", "Mixed-mode disc"};
}

void TestDrevikLogic::discPanel()
{
    QFETCH(bool, noDisc);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(int, extended);
    QFETCH(qint64, used);
    QFETCH(QList<int>, sessions);
    // These are the type names the panel is fed. A code absent from the map gives an empty name.
    const QMap<int, QString> kinds{
        {0, "No medium"},           {1, "CD-ROM"}, {2, "CD-R"}, {4, "DVD-ROM"}, {7, "DVD-RW (restricted overwrite)"},
        {9, "DVD-RW (sequential)"}, {11, "DVD+R"}};
    TMediumInfo m;
    m.MediumTypeCode = code;
    m.MediumType = kinds.value(code);
    m.MediumStatus = status;
    m.ExtendedMediumType = extended;
    m.MediumUsedSize = used;
    // Counts calls to the label function, so the test can check that the panel reads the volume
    // label lazily.
    int labels = 0;
    QTEST(drevik::DiscPanelFor(noDisc, m, QVector<int>(sessions.begin(), sessions.end()),
                               [&] {
                                   ++labels;
                                   return QString("LABEL");
                               }),
          "panel");
    QFETCH(drevik::DiscPanel, panel);
    // Rows expecting "LABEL" must call the function exactly once. The others must not call it at
    // all.
    QCOMPARE(labels, panel.label == "LABEL" ? 1 : 0);   // the volume is asked only for a disc with data
}

// ---- the road's own figures ------------------------------------------------------------------------

void TestDrevikLogic::imagePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("bin");
    // ExtensionOf returns the extension without its dot. WithExtension replaces only the last
    // extension of the file name.
    QTest::newRow("iso") << "/home/u/disc.iso"
                         << "iso"
                         << "/home/u/disc.bin";
    // The extension is reported in lower case, while the rest of the name keeps its case.
    QTest::newRow("upper case") << "/home/u/Disc.ISO"
                                << "iso"
                                << "/home/u/Disc.bin";
    QTest::newRow("two dots") << "/home/u/disc.tar.gz"
                              << "gz"
                              << "/home/u/disc.tar.bin";
    QTest::newRow("no extension") << "/home/u/disc"
                                  << ""
                                  << "/home/u/disc.bin";
    // A dot in a folder name is not an extension. The file has none, so ".bin" is appended.
    QTest::newRow("dot in the folder") << "/home/u.v/disc"
                                       << ""
                                       << "/home/u.v/disc.bin";
    // A leading-dot name reports "disc" as its extension, yet WithExtension appends ".bin" rather
    // than replacing it.
    QTest::newRow("dot-file") << "/home/u/.disc"
                              << "disc"
                              << "/home/u/.disc.bin";
    QTest::newRow("relative") << "disc.img"
                              << "img"
                              << "disc.bin";
}

void TestDrevikLogic::imagePaths()
{
    QFETCH(QString, path);
    QTEST(drevik::ExtensionOf(path), "extension");
    QTEST(drevik::WithExtension(path, ".bin"), "bin");
}

void TestDrevikLogic::imageBytes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("cdBin");
    QTest::addColumn<bool>("fullCapacity");
    QTest::addColumn<qint64>("bytes");
    // For a CD (code 2), the ISO size is the used size even when full capacity is asked.
    QTest::newRow("ISO of a CD") << 2 << false << true << qint64(2048 * 1000);
    // A BIN counts 2352 bytes per sector. 1000 used sectors of 2048 bytes become 2352 × 1000.
    QTest::newRow("BIN of a CD") << 2 << true << false << qint64(2352 * 1000);
    // Full capacity on code 10 takes MediumSize. Code 11 with full capacity still takes the used
    // size.
    QTest::newRow("full DVD+RW") << 10 << false << true << qint64(2048 * 5000);
    QTest::newRow("DVD+RW, used part") << 10 << false << false << qint64(2048 * 1000);
    QTest::newRow("full DVD+R is its used part") << 11 << false << true << qint64(2048 * 1000);
}

void TestDrevikLogic::imageBytes()
{
    QFETCH(int, code);
    QFETCH(bool, cdBin);
    QFETCH(bool, fullCapacity);
    TMediumInfo m;
    m.MediumTypeCode = code;
    // The used size is 1000 sectors of 2048 bytes and the capacity 5000, so each expected figure
    // shows which one was taken.
    m.MediumUsedSize = 2048 * 1000;
    m.MediumSize = 2048 * 5000;
    QTEST(drevik::ImageBytesNeeded(m, cdBin, fullCapacity), "bytes");
}

void TestDrevikLogic::progressInBytes_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<double>("bytes");
    QTest::newRow("audio CD") << true << 2352.0 * 150;
    QTest::newRow("data disc") << false << 2048.0 * 150;
}

void TestDrevikLogic::progressInBytes()
{
    QFETCH(bool, audio);
    QFETCH(double, bytes);
    // SectorBytes gives 2352 for audio and 2048 otherwise. This is checked by scaling 150 sectors.
    QCOMPARE(double(drevik::SectorBytes(audio)) * 150, bytes);
    drevik::DiscCopyRoad road({});
    // Before any check the road counts data sectors; the remaining time follows the sector ratio.
    const burn::RunProgress p = road.Progress(25.0f, 0, 150, 600);
    // 150 sectors read and 600 in total become 2048-byte counts.
    QCOMPARE(p.bytesWritten, 2048.0 * 150);
    QCOMPARE(p.imageSize, 2048.0 * 600);
    // A quarter done in 10 seconds leaves three quarters: 10 × (600 − 150) / 150 = 30 seconds.
    QCOMPARE(road.RemainingSeconds(p.bytesWritten, p.imageSize, 10), std::optional<qint64>(30));
    // With nothing written yet there is no rate, so no remaining time is given.
    QCOMPARE(road.RemainingSeconds(0, p.imageSize, 10), std::nullopt);
    QCOMPARE(road.SpeedStartBytes(), 0.0);
}

// Runs the slots under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDrevikLogic)
#include "tst_drevik_logic.moc"
