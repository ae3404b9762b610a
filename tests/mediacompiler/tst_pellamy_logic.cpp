// Pellamy without a window: the mode table (mode words, engine settings, disc sizes, capacity,
// speeds, labels, add-files filters), the settings it reads and writes, its playlists, and the
// VIDEO_TS check of a video DVD.
#include "common/IniFile.h"
#include "common/burn/EngineOptions.h"
#include "common/burn/WriteSpeed.h"
#include "common/compilation/CompilationDocument.h"
#include "mediacompiler/MediaDiscRoad.h"
#include "mediacompiler/MediaModes.h"
#include "mediacompiler/MediaPlaylists.h"
#include "mediacompiler/Settings.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace pellamy;
using qmtest::WriteFile;

// Registered so both enums can be test-data columns read with QFETCH.
Q_DECLARE_METATYPE(pellamy::Mode)
Q_DECLARE_METATYPE(pellamy::DvdChoice)

namespace {

// The engine's option objects as a new engine component holds them.
struct Engine {
    TBurningOptions Options;
    TISOInfo ISOInfo;
    TBootInfo BootInfo;
    TUDFOptions UDFOptions;
    // Bundles the four objects for ApplyEngineSettings and ApplyMediaOptions. The tests then read
    // what those calls wrote directly from the members above.
    burn::EngineOptionObjects Objects() { return {Options, ISOInfo, BootInfo, UDFOptions}; }
};

// A fixed speed list engine: what the speed list offers without a disc.
class NoDiscSpeeds : public burn::ISpeedEngine {
public:
    // Every speed request succeeds and the current speed is 0, so BuildSpeedList has no disc's
    // speeds to go by and offers its fixed list for the disc size.
    bool SetBurnSpeed(int) override { return true; }
    int BurnSpeed() const override { return 0; }
    QString SpeedToText(int) const override { return {}; }
};

}   // namespace

class TestPellamyLogic : public QObject {
    Q_OBJECT
private slots:
    void modeWords_data();
    void modeWords();
    void modeTable_data();
    void modeTable();
    void engineSettings_data();
    void engineSettings();
    void videoTsTakesItsOwnNamesAfterAConvertedCompilation();
    void optionsOnTheEngine();
    void discSizeFollowsTheMedium_data();
    void discSizeFollowsTheMedium();
    void capacity_data();
    void capacity();
    void addFilters_data();
    void addFilters();
    void settingsRead();
    void optionsWrittenUnderTheModesLabelKey_data();
    void optionsWrittenUnderTheModesLabelKey();
    void playlists_data();
    void playlists();
    void videoTsFolder_data();
    void videoTsFolder();
};

void TestPellamyLogic::modeWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("mode");   // -1: no mode
    // An empty word means DVD.
    QTest::newRow("none") << "" << int(Mode::DVD);
    QTest::newRow("DVD") << "DVD" << int(Mode::DVD);
    // Words are matched without regard to case.
    QTest::newRow("lower case mp3") << "mp3" << int(Mode::MP3);
    QTest::newRow("AVCHD") << "AVCHD" << int(Mode::AVCHD);
    // A word with no Pellamy mode, even one another program uses, gives no mode rather than a
    // default.
    QTest::newRow("Corvale's word") << "ISO" << -1;
    QTest::newRow("a path") << "/home/u/a.avi" << -1;
}

void TestPellamyLogic::modeWords()
{
    QFETCH(QString, word);
    QFETCH(int, mode);
    const std::optional<Mode> m = ModeFromWord(word);
    QCOMPARE(m ? int(*m) : -1, mode);
    // Each mode's own word reads back as the same mode.
    if (m)
        QCOMPARE(ModeFromWord(ModeWord(*m)), m);
}

void TestPellamyLogic::modeTable_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("discSizes");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<qint64>("overhead");
    QTest::addColumn<QString>("labelKey");
    QTest::addColumn<bool>("playlists");
    // The speeds offered without a disc, and their unit, for each disc size of the list.
    QTest::addColumn<QStringList>("speeds");

    // Each string is the offered entries joined by spaces, then @ and the drive's speed unit, in
    // the form modeTable builds.
    const QString dvd = "16x 12x 8x 6x 4x 2x @1385", bd = "6x 4x 2x 1x @4495", cd = "52x 32x 24x 16x 8x 4x @150";
    QTest::newRow("DVD") << Mode::DVD << "Video DVD" << QStringList{"DVD 4.7", "DVD DL 8.5"} << 127 << qint64(4330)
                         << "DVDDiscLabel" << false << QStringList{dvd, dvd};
    QTest::newRow("MP3") << Mode::MP3 << "MP3 Disc"
                         << QStringList{"CD 700",        "DVD 4.7",        "DVD DL 8.5",    "Blu-ray 25",
                                        "Blu-ray DL 50", "Blu-ray XL 100", "Blu-ray XL 128"}
                         << 64 << qint64(4330) << "MP3DiscLabel" << true << QStringList{cd, dvd, dvd, bd, bd, bd, bd};
    // AVCHD's row expects Blu-ray speeds even for its DVD sizes, because its speedSize replaces
    // the chosen size below.
    QTest::newRow("AVCHD") << Mode::AVCHD << "BDMV/AVCHD" << QStringList{"DVD 4.7",       "DVD DL 8.5",     "Blu-ray 25",
                                                                         "Blu-ray DL 50", "Blu-ray XL 100", "Blu-ray XL 128"}
                           << 127 << qint64(3247) << "DVDDiscLabel" << false << QStringList{bd, bd, bd, bd, bd, bd};
}

void TestPellamyLogic::modeTable()
{
    QFETCH(Mode, mode);
    QFETCH(QString, title);
    QFETCH(QStringList, discSizes);
    QFETCH(int, maxChars);
    QFETCH(qint64, overhead);
    QFETCH(QString, labelKey);
    QFETCH(bool, playlists);
    QFETCH(QStringList, speeds);
    QCOMPARE(Title(mode), title);
    QStringList sizes;
    for (int i = 0; i < Row(mode).discSizes.size(); ++i)
        sizes << compilation::DiscSizeName(DiscSize(mode, i));
    QCOMPARE(sizes, discSizes);
    QCOMPARE(Row(mode).maxChars, maxChars);
    QCOMPARE(Overhead(mode), overhead);
    QCOMPARE(Row(mode).labelKey, labelKey);
    QCOMPARE(Row(mode).playlists, playlists);
    // Only modes with playlists offer the *.m3u8 pattern when opening files.
    QCOMPARE(OpenFilter(mode).contains("*.m3u8"), playlists);
    QStringList offered;
    for (int i = 0; i < Row(mode).discSizes.size(); ++i) {
        NoDiscSpeeds engine;
        // When a row has a speedSize, it is used for every disc size of the mode; otherwise the
        // speeds follow the size at index i.
        const burn::SpeedList list = burn::BuildSpeedList(engine, true, Row(mode).speedSize.value_or(DiscSize(mode, i)), false,
                                                          false);
        offered << list.entries.join(' ') + " @" + QString::number(list.driveSpeedUnit);
    }
    QCOMPARE(offered, speeds);
}

void TestPellamyLogic::engineSettings_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<DvdChoice>("choice");
    QTest::addColumn<int>("projectType");
    QTest::addColumn<QString>("iso");   // level, many directories, lower case, long names; "-" when not set
    QTest::addColumn<bool>("joliet");
    QTest::addColumn<QString>("udf");   // version, AVCHD; "-" when not set
    // MP3 is a plain data disc with Joliet and no UDF, and it is the only row that sets the
    // many-directories choice.
    QTest::newRow("MP3") << Mode::MP3 << DvdChoice::Convert << int(ptData) << "1 many upper short" << true << "-";
    QTest::newRow("DVD convert") << Mode::DVD << DvdChoice::Convert << int(ptISOUDF) << "3 - lower long" << false << "1.02 plain";
    QTest::newRow("DVD as it is") << Mode::DVD << DvdChoice::AsIs << int(ptISOUDF) << "3 - lower long" << false << "1.02 plain";
    // VIDEO_TS switches to the DVD-Video project type with level 1, upper case and short names.
    // The other two DVD choices use level 3 with lower-case long names.
    QTest::newRow("DVD VIDEO_TS") << Mode::DVD << DvdChoice::VideoTs << int(ptVideoDVD) << "1 - upper short" << false
                                  << "1.02 plain";
    // AVCHD has no ISO settings at all, only UDF 2.50 marked for AVCHD.
    QTest::newRow("AVCHD") << Mode::AVCHD << DvdChoice::Convert << int(ptUDFDVD) << "-" << false << "2.50 avchd";
}

void TestPellamyLogic::engineSettings()
{
    QFETCH(Mode, mode);
    QFETCH(DvdChoice, choice);
    QFETCH(int, projectType);
    QFETCH(QString, iso);
    QFETCH(bool, joliet);
    QFETCH(QString, udf);
    const EngineSettings s = EngineSettingsFor(mode, choice);
    QCOMPARE(int(s.projectType), projectType);
    // The level is stored zero-based and printed plus one, so ilLevel3 reads as 3. The
    // many-directories flag is optional and prints - when unset.
    QCOMPARE(s.iso ? QString("%1 %2 %3 %4")
                         .arg(s.iso->level + 1)
                         .arg(s.iso->manyDirectories ? (*s.iso->manyDirectories ? "many" : "few") : "-")
                         .arg(s.iso->lowercaseNames ? "lower" : "upper")
                         .arg(s.iso->longNames ? "long" : "short")
                   : QString("-"),
             iso);
    QCOMPARE(s.joliet, joliet);
    QCOMPARE(s.udf ? QString(s.udf->version == uv250   ? "2.50"
                             : s.udf->version == uv102 ? "1.02"
                                                       : "?")
                         + " " + (s.udf->avchd ? "avchd" : "plain")
                   : QString("-"),
             udf);

    // What reaches a new engine's option objects.
    Engine e;
    // Copies the settings onto the engine's objects; Joliet becomes a switch in the burning
    // options.
    ApplyEngineSettings(s, e.Objects());
    QCOMPARE(e.Options.Switches.contains(osJolietFileSystem), joliet);
    if (s.iso) {
        QCOMPARE(e.ISOInfo.Level, s.iso->level);
        QCOMPARE(e.ISOInfo.AllowLowercaseNames, s.iso->lowercaseNames);
        QCOMPARE(e.ISOInfo.AllowLongISO9660Names, s.iso->longNames);
    }
    // With no UDF settings the engine holds version 1.02, and only AVCHD marks the disc as AVCHD.
    QCOMPARE(e.UDFOptions.Version, s.udf ? s.udf->version : int(uv102));
    QCOMPARE(e.UDFOptions.IsAvchdDisc, mode == Mode::AVCHD);
}

// A run that began a converted DVD and then a VIDEO_TS one: the second has the DVD-Video names.
void TestPellamyLogic::videoTsTakesItsOwnNamesAfterAConvertedCompilation()
{
    // One engine is reused across both calls, so the second call must overwrite the level and name
    // flags the first one left.
    Engine e;
    ApplyEngineSettings(EngineSettingsFor(Mode::DVD, DvdChoice::Convert), e.Objects());
    QCOMPARE(e.ISOInfo.Level, int(ilLevel3));
    ApplyEngineSettings(EngineSettingsFor(Mode::DVD, DvdChoice::VideoTs), e.Objects());
    QCOMPARE(e.ISOInfo.Level, int(ilLevel1));
    QVERIFY(!e.ISOInfo.AllowLowercaseNames);
    QVERIFY(!e.ISOInfo.AllowLongISO9660Names);
}

void TestPellamyLogic::optionsOnTheEngine()
{
    Engine e;
    // Values already on the engine before the options are applied, to show which ones the options
    // replace.
    e.ISOInfo.PublisherIdentifier = "EARLIER";
    e.Options.Switches = {osUnderrunProtection, osPerformOPC};
    burn::OptionFields f;
    f.Buffer = 5000;   // beyond the dialog's range
    f.BurnProof = false;
    f.OPC = false;
    f.App = "My App";
    f.Publisher.clear();
    int maxChars = 0;
    // maxChars is an output and receives the mode's label length limit.
    ApplyMediaOptions(f, Mode::MP3, e.Objects(), maxChars);
    // The 5000 MB buffer is capped at 1024 MB, and the cache is set in bytes: 1024 × 1048576.
    QCOMPARE(e.Options.CacheSize, 1024 * 1048576);
    QVERIFY(e.Options.Switches.contains(osFinalize));
    // Clearing BurnProof and OPC removes the switches the engine already had.
    QVERIFY(!e.Options.Switches.contains(osUnderrunProtection));
    QVERIFY(!e.Options.Switches.contains(osPerformOPC));
    QCOMPARE(e.ISOInfo.ApplicationIdentifier, QString("My App"));
    QCOMPARE(e.ISOInfo.PublisherIdentifier, QString("EARLIER"));   // an empty field leaves it
    QCOMPARE(maxChars, 64);
    f.BurnProof = f.OPC = true;
    f.Buffer = 64;
    // Second pass on the same engine: the two switches come back, 64 MB becomes 64 × 1048576 bytes
    // and maxChars follows AVCHD's 127.
    ApplyMediaOptions(f, Mode::AVCHD, e.Objects(), maxChars);
    QCOMPARE(e.Options.CacheSize, 64 * 1048576);
    QVERIFY(e.Options.Switches.contains(osUnderrunProtection) && e.Options.Switches.contains(osPerformOPC));
    QCOMPARE(maxChars, 127);
}

void TestPellamyLogic::discSizeFollowsTheMedium_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("expected");   // with the current index 1
    // Each row starts from index 1 of the mode's disc list. A CD medium picks MP3's CD 700 at
    // index 0.
    QTest::newRow("MP3, CD-R") << Mode::MP3 << int(mtcCD_R) << 0LL << 0;
    // A mode with no CD size keeps the current index instead of choosing another size.
    QTest::newRow("DVD, CD-R: unchanged") << Mode::DVD << int(mtcCD_R) << 0LL << 1;
    QTest::newRow("AVCHD, CD-RW: unchanged") << Mode::AVCHD << int(mtcCD_RW) << 0LL << 1;
    QTest::newRow("DVD, DVD+R") << Mode::DVD << int(mtcDVD_PLUS_R) << 0LL << 0;
    // A dual-layer DVD picks the DL size, index 2 in MP3's list.
    QTest::newRow("MP3, DVD+R DL") << Mode::MP3 << int(mtcDVD_RDL_Plus) << 0LL << 2;
    // The size in bytes chooses among the Blu-ray entries; DVD mode has none, so its index stays.
    QTest::newRow("DVD, Blu-ray: unchanged") << Mode::DVD << int(mtcBluray_R) << 25025314816LL << 1;
    QTest::newRow("MP3, Blu-ray 25") << Mode::MP3 << int(mtcBluray_R) << 25025314816LL << 3;
    QTest::newRow("MP3, Blu-ray 50") << Mode::MP3 << int(mtcBluray_R) << 50050629632LL << 4;
    // Indices are into each mode's own list. AVCHD starts at DVD 4.7, so Blu-ray DL 50 is index 3
    // there and index 4 in MP3.
    QTest::newRow("AVCHD, Blu-ray 50") << Mode::AVCHD << int(mtcBluray_RE) << 50050629632LL << 3;
    QTest::newRow("AVCHD, Blu-ray 128") << Mode::AVCHD << int(mtcBluray_R) << 128001769472LL << 5;
    QTest::newRow("MP3, HD DVD: unchanged") << Mode::MP3 << 23 << 0LL << 1;
}

void TestPellamyLogic::discSizeFollowsTheMedium()
{
    QFETCH(Mode, mode);
    QFETCH(int, code);
    QFETCH(qint64, size);
    QFETCH(int, expected);
    QCOMPARE(DiscIndexForMedium(mode, code, size, 1), expected);
}

void TestPellamyLogic::capacity_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("files");
    QTest::addColumn<qint64>("folders");
    QTest::addColumn<qint64>("required");
    QTest::addColumn<qint64>("free");
    // Every row fits required = size + (files + folders) × the mode's overhead, for example
    // 700000000 + 1000 × 4330 = 704330000. Free is the disc capacity minus that.
    QTest::newRow("MP3 CD, 1000 files") << Mode::MP3 << 0 << 700000000LL << 1000LL << 0LL << 704330000LL << 32947952LL;
    QTest::newRow("DVD DL, one file") << Mode::DVD << 1 << 1000LL << 1LL << 0LL << 5330LL << 8547986222LL;
    // AVCHD's overhead is 3247, so one folder alone needs 3247 bytes, leaving 25025314816 − 3247
    // on Blu-ray 25.
    QTest::newRow("AVCHD Blu-ray 25, a folder") << Mode::AVCHD << 2 << 0LL << 0LL << 1LL << 3247LL << 25025311569LL;
    // The data plus one file's 4330 bytes fill the DVD 4.7 exactly, leaving 0 free.
    QTest::newRow("DVD exactly full") << Mode::DVD << 0 << 4706074624LL - 4330 << 1LL << 0LL << 4706074624LL << 0LL;
}

void TestPellamyLogic::capacity()
{
    QFETCH(Mode, mode);
    QFETCH(int, index);
    QFETCH(qint64, size);
    QFETCH(qint64, files);
    QFETCH(qint64, folders);
    QFETCH(qint64, required);
    QFETCH(qint64, free);
    const compilation::CapacityEstimate e = EstimateCapacity(mode, {size, files, folders}, index);
    QCOMPARE(e.Required, required);
    QCOMPARE(e.Free, free);
    // Over() is true when free is zero or below, so an exactly full disc counts as over.
    QCOMPARE(e.Over(), free <= 0);
}

void TestPellamyLogic::addFilters_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("firstPatterns");
    QTest::newRow("MP3") << Mode::MP3 << "Quellmore - MP3"
                         << QStringList{"All audio formats", " - WAV", " - MP3", " - OGG", " - WMA",
                                        " - FLAC",           " - M4A", " - AAC", " - AC3", " - APE"}
                         << QStringList{"*.wav", "*.mp3", "*.ogg", "*.wma", "*.flac", "*.m4a", "*.aac", "*.ac3", "*.ape"};
    QTest::newRow("DVD") << Mode::DVD << "Quellmore - DVDVideo"
                         << QStringList{"All video formats", " - AVI", " - MPG", " - MOV", " - MP4", " - WMV", " - MKV", " - VOB"}
                         << QStringList{"*.avi", "*.mpg", "*.mov", "*.mp4", "*.wmv", "*.mkv", "*.vob"};
    // AVCHD has a section name but no file filters.
    QTest::newRow("AVCHD") << Mode::AVCHD << "Quellmore - BDMV" << QStringList{} << QStringList{};
}

void TestPellamyLogic::addFilters()
{
    QFETCH(Mode, mode);
    QFETCH(QString, section);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, firstPatterns);
    QCOMPARE(Row(mode).addSection, section);
    const QList<FileFilter> filters = AddFilters(mode);
    QStringList names;
    for (const FileFilter &f : filters)
        names << f.first;
    QCOMPARE(names, entries);
    if (filters.isEmpty())
        return;
    // The first entry gathers every pattern, and each later entry holds just one: the first
    // entry's pattern one place before it.
    QCOMPARE(filters.first().second, firstPatterns);
    for (qsizetype i = 1; i < filters.size(); ++i)
        QCOMPARE(filters.at(i).second, QStringList{firstPatterns.at(i - 1)});
}

void TestPellamyLogic::settingsRead()
{
    QTemporaryDir dir;
    // The settings file does not exist yet, so the first read shows the defaults.
    IniFile ini(dir.filePath("quellmore.ini"));
    {
        const MediaSettings d = ReadMediaSettings(ini, Mode::DVD);
        QVERIFY(!d.PAL);
        QVERIFY(d.ResizeVideo);
        QCOMPARE(d.Burn.Fields.str_DiscTitle, QString("%time%_%dd%%mm%%yyyy%"));
        QCOMPARE(d.Burn.Fields.Buffer, 128);
        QCOMPARE(d.Burn.Fields.App, QString("Quellmore"));
        QVERIFY(d.Burn.Sleep && d.Burn.SaveLog && d.Burn.Confirm && !d.Burn.Optimal);
    }
    ini.WriteString("Quellmore", "DVDDiscLabel", "MOVIES_%disc%");
    ini.WriteString("Quellmore", "MP3DiscLabel", "SONGS");
    // CorvaleLabel and MultiLabel are written to show that DVD mode uses neither.
    ini.WriteString("Quellmore", "CorvaleLabel", "DATA");
    ini.WriteBool("Quellmore", "PAL", true);
    ini.WriteBool("Quellmore", "ResizeVideo", false);
    ini.WriteBool("Quellmore", "MultiLabel", true);
    ini.WriteInteger("Quellmore", "Cache", 256);
    ini.WriteInteger("Quellmore", "Dates", 1);
    const MediaSettings dvd = ReadMediaSettings(ini, Mode::DVD);
    QCOMPARE(dvd.Burn.Fields.str_DiscTitle, QString("MOVIES_%disc%"));
    QVERIFY(dvd.PAL);
    QVERIFY(!dvd.ResizeVideo);
    QVERIFY(!dvd.Burn.Fields.MultiLabel);   // Corvale's; Pellamy never continues a disc
    QCOMPARE(dvd.Burn.Fields.Buffer, 256);
    QCOMPARE(dvd.Burn.Fields.int_Date, 1);
    QCOMPARE(ReadMediaSettings(ini, Mode::MP3).Burn.Fields.str_DiscTitle, QString("SONGS"));
    // AVCHD reads DVD's label key, while MP3 reads its own.
    QCOMPARE(ReadMediaSettings(ini, Mode::AVCHD).Burn.Fields.str_DiscTitle, QString("MOVIES_%disc%"));
}

void TestPellamyLogic::optionsWrittenUnderTheModesLabelKey_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("other");
    QTest::newRow("MP3") << Mode::MP3 << "MP3DiscLabel"
                         << "DVDDiscLabel";
    QTest::newRow("DVD") << Mode::DVD << "DVDDiscLabel"
                         << "MP3DiscLabel";
    QTest::newRow("AVCHD") << Mode::AVCHD << "DVDDiscLabel"
                           << "MP3DiscLabel";
}

void TestPellamyLogic::optionsWrittenUnderTheModesLabelKey()
{
    QFETCH(Mode, mode);
    QFETCH(QString, key);
    QFETCH(QString, other);
    QTemporaryDir dir;
    IniFile ini(dir.filePath("quellmore.ini"));
    // The other label key's value must survive the write untouched.
    ini.WriteString("Quellmore", other, "KEPT");
    burn::OptionFields f;
    f.str_DiscTitle = "NEW_%yyyy%";
    f.Buffer = 32;
    f.int_Copies = 5;
    f.Publisher = "Me";
    // The two flags are written as PAL 1 and ResizeVideo 0, as checked below.
    WriteMediaOptions(ini, f, true, false, mode);
    // The values are read back from the file, so they only count once they are saved.
    QVERIFY(ini.SaveToFile());
    const IniFile back(dir.filePath("quellmore.ini"));
    QCOMPARE(back.ReadString("Quellmore", key, {}), QString("NEW_%yyyy%"));
    QCOMPARE(back.ReadString("Quellmore", other, {}), QString("KEPT"));
    QCOMPARE(back.ReadInteger("Quellmore", "Cache", 0), 32);
    QCOMPARE(back.ReadString("Quellmore", "PAL", {}), QString("1"));
    QCOMPARE(back.ReadString("Quellmore", "ResizeVideo", {}), QString("0"));
    QCOMPARE(back.ReadString("Quellmore", "Publisher", {}), QString("Me"));
    // Only the dialog's keys: no copies, no file system, boot or ISO keys.
    for (const char *absent : {"Copies", "FS", "BootImage", "FileLength", "UDFVersion", "Finalize", "Dates"})
        QVERIFY2(!back.ValueExists("Quellmore", absent), absent);
}

void TestPellamyLogic::playlists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("paths");   // relative to the test folder
    QTest::addColumn<int>("skipped");
    // Lines starting with # and blank lines are not taken as paths.
    QTest::newRow("M3U with comments and blank lines")
        << "list.m3u" << QByteArray("#EXTM3U\n\n#EXTINF:12,Artist - Song\nsongs/a.mp3\n# comment\n\nb.flac\n")
        << QStringList{"songs/a.mp3", "b.flac"} << 0;
    // Paths are taken relative to the list's own folder, a backslash counts as a separator, and
    // CRLF line ends are accepted. cleanPath removes the .. from the expected paths.
    QTest::newRow("M3U8 with a parent folder and a backslash")
        << "lists/list.m3u8" << QByteArray("../songs/a.mp3\r\n..\\b.flac\r\n") << QStringList{"songs/a.mp3", "b.flac"} << 0;
    // The missing file and the stream address are both counted as skipped; the absolute path is
    // kept.
    QTest::newRow("absolute and missing") << "list.m3u" << QByteArray("@ABS@/songs/a.mp3\ngone.mp3\nhttp://radio/stream\n")
                                          << QStringList{"songs/a.mp3"} << 2;
    // Only b.flac is written, so B.flac counts as skipped rather than as the same file.
    QTest::newRow("names differing in case are two files")
        << "list.m3u" << QByteArray("B.flac\nb.flac\n") << QStringList{"b.flac"} << 1;
    // From PLS only the FileN entries are taken, in order; Title and NumberOfEntries give no
    // paths.
    QTest::newRow("PLS") << "list.pls" << QByteArray("[playlist]\nNumberOfEntries=2\nFile1=b.flac\nTitle1=x\nFile2=songs/a.mp3\n")
                         << QStringList{"b.flac", "songs/a.mp3"} << 0;
}

void TestPellamyLogic::playlists()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, paths);
    QFETCH(int, skipped);
    QTemporaryDir dir;
    WriteFile(dir.filePath("songs/a.mp3"), "a");
    WriteFile(dir.filePath("b.flac"), "b");
    // Puts the real test folder's path into the absolute-path row.
    contents.replace("@ABS@", dir.path().toUtf8());
    const QString list = WriteFile(dir.filePath(name), contents);
    // The file must be recognised as a playlist before it is read.
    QVERIFY(IsPlaylist(list));
    const PlaylistPaths read = ReadPlaylistPaths(list);
    QVERIFY2(read.read, qPrintable(read.error));
    QStringList expected;
    for (const QString &p : paths)
        expected << QDir::cleanPath(dir.filePath(p));
    QCOMPARE(read.paths, expected);
    QCOMPARE(read.skipped.size(), skipped);
}

void TestPellamyLogic::videoTsFolder_data()
{
    QTest::addColumn<QByteArray>("fileList");
    QTest::addColumn<bool>("ok");
    // Builds file-list XML for one file or folder; the rows differ only in names and nesting.
    const auto file = [](const char *name) {
        return QByteArray("<file name=\"") + name
               + "\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"1\" source=\"/x\"/>";
    };
    const auto dir = [](const char *name, const QByteArray &content) {
        return QByteArray("<dir name=\"") + name + "\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"0\">" + content
               + "</dir>";
    };
    const auto list = [](const QByteArray &content) { return "<compilation name=\"MyISO\">" + content + "</compilation>"; };
    // True when a VIDEO_TS folder, in upper or lower case, sits directly at the root and holds its
    // IFO file.
    QTest::newRow("a DVD-Video folder") << list(dir("VIDEO_TS", file("VIDEO_TS.IFO") + file("VTS_01_1.VOB"))) << true;
    QTest::newRow("in lower case") << list(dir("video_ts", file("video_ts.ifo"))) << true;
    QTest::newRow("empty compilation") << list({}) << false;
    // A VOB alone is not enough; the IFO is required.
    QTest::newRow("no IFO") << list(dir("VIDEO_TS", file("VTS_01_1.VOB"))) << false;
    // A VIDEO_TS folder below the root does not count, and neither does a file with the folder's
    // name.
    QTest::newRow("a deeper folder") << list(dir("Movie", dir("VIDEO_TS", file("VIDEO_TS.IFO")))) << false;
    QTest::newRow("a file named VIDEO_TS") << list(file("VIDEO_TS")) << false;
}

void TestPellamyLogic::videoTsFolder()
{
    QFETCH(QByteArray, fileList);
    QFETCH(bool, ok);
    compilation::CompilationDocument doc;
    QString error;
    // Fails with the loader's error text if the XML does not load.
    QVERIFY2(doc.LoadFromBytes(fileList, &error), qPrintable(error));
    QCOMPARE(HasVideoTsIfo(doc.RootElement()), ok);
}

// Builds only a core application, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestPellamyLogic)
#include "tst_pellamy_logic.moc"
