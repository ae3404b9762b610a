// Tamberin's logic without a window: the command line and its type words, the settings it reads
// and writes, the file-system text of the log header, the label template, the free-space test.
#include "common/IniFile.h"
#include "common/burn/BeforeBurn.h"
#include "common/burn/EngineOptions.h"
#include "common/burn/ImageFiles.h"
#include "common/burn/ImageMakeRoad.h"
#include "core/LocalPaths.h"
#include "common/compilation/CompilationDocument.h"
#include "common/mainwindow/CompilationSettings.h"
#include "imagemaker/CommandLine.h"
#include "platform/Fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace tamberin;

// Qt Test class whose private slots each run as one test; every slot ending in _data fills a
// table, and the slot of the same name without it runs once per table row, fetching the columns by
// name.
class TestTamberinLogic : public QObject {
    Q_OBJECT
private slots:
    void imageAmongManySources();
    void commandLine_data();
    void commandLine();
    void commandLineRefusal_data();
    void commandLineRefusal();
    void typeWords_data();
    void typeWords();
    void burnSettings();
    void windowKeysWrittenInOrder();
    void optionKeysInOrder();
    void headerFileSystemText_data();
    void headerFileSystemText();
    void labelTemplateLosesDiscNumber();
    void freeSpace_data();
    void freeSpace();
};

// The image file among thousands of sources, by its own name, another name of the same file and
// a name that is not UTF-8 (its source a file:// URL); an imported item is not looked at.
void TestTamberinLogic::imageAmongManySources()
{
    // Everything made here lives in the temporary folder and is removed when dir goes out of scope
    // at the end of the function.
    QTemporaryDir dir;
    const QString image = dir.filePath("img.iso");
    const QString other = dir.filePath("a.txt");
    for (const QString &path : {image, other}) {
        QFile f(path);
        // Both files get the same four bytes "data", which are not a disc image; the earlierImage
        // check at the end relies on that content.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("data") == 4);
    }
    const QString hard = dir.filePath("hard.iso");
    // ::link makes a hard link, a second name for the same file, so matching the image by its name
    // alone would miss this item; link returns 0 on success.
    QVERIFY(::link(QFile::encodeName(image).constData(), QFile::encodeName(hard).constData()) == 0);
    // The name is built from raw bytes rather than QString so that it is not valid UTF-8; it
    // becomes a third name of the image file.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/caf\xe9.iso";
    QVERIFY(::link(QFile::encodeName(image).constData(), odd.constData()) == 0);
    const QString oddText = LocalPaths::SourceText(odd);
    QVERIFY(oddText.startsWith("file://"));

    compilation::CompilationDocument doc;
    // Appends one file item named f<i> under folder; an empty parameter leaves it a local file,
    // and "m" marks an imported item.
    const auto add = [&](pugi::xml_node folder, int i, const QString &source, const QString &parameter = {}) {
        compilation::NewItem item;
        item.Name = QString("f%1").arg(i);
        item.Source = source;
        item.Parameter = parameter;
        doc.AppendFile(folder, item);
    };
    const auto root = doc.RootElement();
    // Of the 5000 root items, index 10 points at the image by its own name, index 4500 at the hard
    // link, and every other index at a.txt.
    for (int i = 0; i < 5000; ++i)
        add(root, i, i == 10 ? image : i == 4500 ? hard : other);
    // A second item named f20 points at the image itself but is marked imported, so it must not
    // appear among the found sources.
    add(root, 20, image, "m");   // imported: no local file
    compilation::NewItem sub;
    sub.Name = "sub";
    const auto folder = doc.AppendDir(root, sub);
    // The 1000 files sit one level down, with the URL-form source only on the last one, so the
    // search has to descend into folders and reach the end of each.
    for (int i = 0; i < 1000; ++i)
        add(folder, i, i == 999 ? oddText : other);
    // A folder added from the disk, whose files' sources follow from its path.
    const QByteArray path = QFile::encodeName(dir.path());
    compilation::NewItem read;
    read.Name = "read";
    read.SourceUtf8 = path;
    // A folder that carries its disk path as its source, with no per-file source text.
    const auto readFolder = doc.AppendDir(root, read);
    compilation::NewItem found{QStringLiteral("hard.iso")};
    found.NameUtf8 = "hard.iso";
    const QByteArray foundSource = path + "/hard.iso";
    found.SourceUtf8 = foundSource;
    // The appended file gets no source attribute, so its source is only implied by the folder path
    // plus its name; the finder still resolves it to hard.iso, which is why hard appears twice
    // below.
    QVERIFY(!doc.AppendFile(readFolder, found).attribute("source"));

    // The search runs from the root with the image path and collects each item whose source is the
    // image file, under any of its names.
    const burn::ImageAmongSources among = burn::FindImageAmongSources(root, image);
    QCOMPARE(among.sources, (QStringList{image, hard, hard, oddText}));
    // earlierImage stays false because the file's content is the four bytes "data" and not an
    // image.
    QVERIFY(!among.earlierImage);   // "data" is no disc image
}

void TestTamberinLogic::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    // The fields are compared in this order: CompilationType, ParamPath, ParamDest, ParamExit.
    QTest::addColumn<QStringList>("fields");   // type, path, dest, exit
    // The working folder is read here so the relative-path row can spell out its expected absolute
    // path.
    const QString cwd = QDir::currentPath();
    // With no arguments the type falls back to DATA and the other three fields stay empty.
    QTest::newRow("none") << QStringList{} << QStringList{"DATA", "", "", ""};
    QTest::newRow("mode word from the launcher") << QStringList{"boot"} << QStringList{"BOOT", "", "", ""};
    // An empty first argument makes the parser skip every later argument, even a valid path, image
    // and switch.
    QTest::newRow("empty first ignores the rest") << QStringList{"", "/x", "/o.iso", "-x"} << QStringList{"DATA", "", "", ""};
    // The type word and the switch are upper-cased, while the path and image keep their case
    // exactly.
    QTest::newRow("all four") << QStringList{"udf", "/home/u/Pics", "/tmp/Out.ISO", "-x"}
                              << QStringList{"UDF", "/home/u/Pics", "/tmp/Out.ISO", "-X"};
    // A single trailing slash is removed from the path, but the root "/" is left as it is.
    QTest::newRow("one trailing separator removed")
        << QStringList{"ISO", "/home/u/Pics/"} << QStringList{"ISO", "/home/u/Pics", "", ""};
    QTest::newRow("the root stays") << QStringList{"ISO", "/"} << QStringList{"ISO", "/", "", ""};
    QTest::newRow("star path kept") << QStringList{"data", "/home/u/*"} << QStringList{"DATA", "/home/u/*", "", ""};
    // A relative image path is joined to the working folder: "out/My.iso" becomes cwd +
    // "/out/My.iso".
    QTest::newRow("relative image path in the working folder")
        << QStringList{"DATA", "/x", "out/My.iso"} << QStringList{"DATA", "/x", cwd + "/out/My.iso", ""};
}

void TestTamberinLogic::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, fields);
    // The four fields are put in one list so a single QCOMPARE shows every mismatch of a row at
    // once.
    const CommandLine c = ParseCommandLine(args);
    QCOMPARE((QStringList{c.CompilationType, c.ParamPath, c.ParamDest, c.ParamExit}), fields);
}

void TestTamberinLogic::commandLineRefusal_data()
{
    QTest::addColumn<QStringList>("args");
    // The expected text only has to be contained in the reason, so a row may give a fragment or
    // the full sentence.
    QTest::addColumn<QString>("refusal");   // a part of the reason; empty: the command line runs
    // The usage sentence that some rows append to the expected reason.
    const QString form = " The command line is: tamberin type path image -X. No image was made.";
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("mode word") << QStringList{"ISO"} << "";
    QTest::newRow("path only") << QStringList{"DATA", "/p"} << "";
    QTest::newRow("image") << QStringList{"DATA", "/p", "/o.iso"} << "";
    QTest::newRow("unattended, lower case") << QStringList{"udf", "/p", "o.iso", "-x"} << "";
    QTest::newRow("unattended without a path") << QStringList{"DATA", "", "/o.iso", "-X"} << "";
    // A switch standing in the image's place is refused and named by its position, counting from
    // 1.
    QTest::newRow("-X where the image belongs")
        << QStringList{"ISO", "/p", "-X"} << "Parameter 3 is the switch -X, where the image file belongs." + form;
    // A foreign switch is reported upper-cased: "-b" appears as -B.
    QTest::newRow("another program's switch as the image")
        << QStringList{"ISO", "/p", "-b", "-X"} << "Parameter 3 is the switch -B, where the image file belongs.";
    QTest::newRow("a path that is a switch")
        << QStringList{"ISO", "-X"} << "Parameter 2 is the switch -X, where the path belongs.";
    QTest::newRow("the switch alone") << QStringList{"-x"} << "Parameter 1 is the switch -X, where the compilation type belongs.";
    // Blanks around the switch are a refusal of their own, and the reason quotes the argument
    // exactly as given.
    QTest::newRow("-X padded") << QStringList{"ISO", "/p", "/o.iso", " -X"}
                               << "Parameter 4 is the switch -X with blanks around it (\" -X\"): write it as -X.";
    QTest::newRow("-X after the four") << QStringList{"ISO", "/p", "/o.iso", "", "-X"}
                                       << "Parameter 5 is the switch -X, but the command line reads no parameter there.";
    QTest::newRow("switches after an empty first parameter")
        << QStringList{"", "/p", "/o.iso", "-X"}
        << "Parameter 4 is the switch -X, but nothing after an empty first parameter is read.";
    // -X with an empty image argument is refused, whereas the "unattended without a path" row
    // above, which does have an image, is accepted.
    QTest::newRow("-X without an image")
        << QStringList{"ISO", "/p", "", "-X"}
        << "The exit switch -X closes the program after a make, but the command line names no image file." + form;
}

void TestTamberinLogic::commandLineRefusal()
{
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    const QString why = CommandLineRefusal(args);
    // An empty expectation requires an empty reason; otherwise the reason must contain the
    // expected part, and the actual reason is printed on failure.
    QVERIFY2(refusal.isEmpty() ? why.isEmpty() : why.contains(refusal), qPrintable(why));
}

void TestTamberinLogic::typeWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("fs");
    QTest::newRow("UDF") << "UDF" << int(burn::fsUDF);
    QTest::newRow("ISO") << "ISO" << int(burn::fsISO);
    // Besides UDF and ISO, every type word, including DATA, BOOT and unknown words, maps to the
    // combined ISO+UDF file system.
    QTest::newRow("DATA") << "DATA" << int(burn::fsISOUDF);
    QTest::newRow("BOOT") << "BOOT" << int(burn::fsISOUDF);
    QTest::newRow("any other word") << "MP3" << int(burn::fsISOUDF);
}

void TestTamberinLogic::typeWords()
{
    QFETCH(QString, word);
    QFETCH(int, fs);
    // The word is lower-cased and passed through ParseCommandLine with a path, so the mapping is
    // reached through the parser's own handling of case.
    QCOMPARE(FileSystemForType(ParseCommandLine({word.toLower(), "/x"}).CompilationType), fs);
}

void TestTamberinLogic::burnSettings()
{
    // Corvale's keys beside Tamberin's: the image maker takes its own label and none of the burn switches.
    IniFile ini;
    // One section holds both programs' labels and burn switches, while Media lives under [ISO].
    ini.LoadFromBytes("[Quellmore]\nCorvaleLabel=DISC\nISODiscLabel=IMAGE_%yyyy%\nVerify=1\nEject=0\nFinalize=1\n"
                      "OPC=0\nMultiLabel=1\nCache=64\nSleep=0\nConfirm=0\n[ISO]\nMedia=6\n");
    // For this program the reader takes ISODiscLabel as the title, Cache as Buffer, Media, Sleep
    // and Confirm, and leaves every burn switch at its OptionFields default.
    const mainwindow::BurnSettings t = mainwindow::ReadBurnSettings(ini, "/opt/q", burn::Program::Tamberin);
    QCOMPARE(t.Fields.str_DiscTitle, QString("IMAGE_%yyyy%"));
    QCOMPARE(t.Fields.Buffer, 64);
    QCOMPARE(t.Media, 6);
    QVERIFY(!t.Sleep && !t.Confirm);
    const burn::OptionFields defaults;
    QCOMPARE(t.Fields.Verify, defaults.Verify);
    QCOMPARE(t.Fields.Eject, defaults.Eject);
    QCOMPARE(t.Fields.Finalize, defaults.Finalize);
    QCOMPARE(t.Fields.OPC, defaults.OPC);
    // OPC defaults to on, so the file's OPC=0 would visibly flip it if it were read.
    QVERIFY(t.Fields.OPC);   // the file's OPC=0 is Corvale's: the calibration stays on
    QCOMPARE(t.Fields.MultiLabel, defaults.MultiLabel);
    // The same file read for the other program gives its own label, and its Verify and Eject
    // values are taken from the file.
    const mainwindow::BurnSettings c = mainwindow::ReadBurnSettings(ini, "/opt/q", burn::Program::Corvale);
    QCOMPARE(c.Fields.str_DiscTitle, QString("DISC"));
    QVERIFY(c.Fields.Verify && !c.Fields.Eject);

    // An empty ini yields the defaults: the label template, the boot image under the given program
    // folder, a buffer of 128 and media index 0.
    const mainwindow::BurnSettings first = mainwindow::ReadBurnSettings(IniFile(), "/opt/q", burn::Program::Tamberin);
    QCOMPARE(first.Fields.str_DiscTitle, QString("%time%_%dd%%mm%%yyyy%"));
    QCOMPARE(first.Fields.BootImage, QString("/opt/q/Dos622.img"));
    QCOMPARE(first.Fields.Buffer, 128);
    QCOMPARE(first.Media, 0);
}

void TestTamberinLogic::windowKeysWrittenInOrder()
{
    QTemporaryDir tmp;
    // The ini is bound to the file, but nothing reaches the disk until UpdateFile.
    IniFile ini(tmp.filePath("quellmore.ini"));
    mainwindow::WindowState s;
    // With no device set, no Device key is written.
    s.Device.reset();
    s.Media = 4;
    s.FS = 2;
    mainwindow::WriteWindowSettings(ini, s);
    QVERIFY(ini.UpdateFile());
    QFile f(tmp.filePath("quellmore.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole file text is compared, so section order, key order and every default value are
    // fixed.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QString("[DataCD]\nMaximized=0\nHeight=680\nWidth=880\nColumn1=360\nColumn2=140\nColumn3=200\n"
                     "Column4=140\n[ISO]\nMedia=4\n[Quellmore]\nFS=2\nDiscColor=$00ABA601\n"));
}

void TestTamberinLogic::optionKeysInOrder()
{
    IniFile ini;
    burn::OptionFields f;
    f.str_DiscTitle = "IMG";
    // For this program only option keys are written, no burn switches; ReadSection returns the key
    // names in the order they were written.
    burn::WriteOptionFields(ini, f, burn::Program::Tamberin);
    const QStringList expected{"Dates",        "BootImage", "AutoBoot",    "Emulation", "Bootplatform",
                               "Sectors",      "Segment",   "Bootmessage", "AutoISO",   "ISOFileSystem",
                               "FileLength",   "Depth",     "Ext",         "AutoUDF",   "UDFVersion",
                               "UDFPartition", "Abstr",     "App",         "Bibl",      "Copyr",
                               "DataPrep",     "Publisher", "VolumeSet",   "SystemID",  "ISODiscLabel"};
    QCOMPARE(ini.ReadSection("Quellmore"), expected);
    // The title from the fields is stored under ISODiscLabel.
    QCOMPARE(ini.ReadString("Quellmore", "ISODiscLabel", ""), QString("IMG"));
}

void TestTamberinLogic::headerFileSystemText_data()
{
    // What the third header line says, from the options as the image maker maps them.
    QTest::addColumn<bool>("boot");
    // Going by the row names, fs 0, 1 and 2 select UDF, ISO and ISO+UDF.
    QTest::addColumn<int>("fs");
    QTest::addColumn<bool>("autoIso");
    QTest::addColumn<int>("isoFileSystem");
    QTest::addColumn<int>("fileLength");
    QTest::addColumn<int>("udfVersion");   // -1: automatic
    QTest::addColumn<QString>("text");
    // Automatic UDF reports 2.01 whatever the version field holds.
    QTest::newRow("UDF automatic") << false << 0 << true << 1 << 2 << -1 << "UDF 2.01";
    QTest::newRow("UDF 2.50") << false << 0 << true << 1 << 2 << 4 << "UDF 2.50";
    // Automatic ISO reports Level 2 and ignores fileLength.
    QTest::newRow("ISO automatic") << false << 1 << true << 1 << 2 << -1 << "ISO Level 2";
    // With automatic ISO off, the level is fileLength plus one (0 gives Level 1), and
    // isoFileSystem 1 adds "+ Joliet".
    QTest::newRow("ISO level 1 + Joliet") << false << 1 << false << 1 << 0 << -1 << "ISO Level 1 + Joliet";
    // isoFileSystem 2 adds nothing to the text; fileLength 2 gives Level 3.
    QTest::newRow("ISO level 3, Rock Ridge") << false << 1 << false << 2 << 2 << -1 << "ISO Level 3";
    // udfVersion 0 with automatic UDF off reports UDF 1.02.
    QTest::newRow("ISO+UDF") << false << 2 << true << 1 << 2 << 0 << "ISO Level 2 + UDF 1.02";
    QTest::newRow("ISO+UDF with Joliet") << false << 2 << false << 1 << 2 << 0 << "ISO Level 3 + Joliet + UDF 1.02";
    // In boot mode with Joliet the text names only the ISO side, and fileLength 2 gives Level 3.
    QTest::newRow("boot with Joliet names the ISO side") << true << 1 << false << 1 << 2 << -1 << "ISO Level 3 + Joliet";
    // Boot mode with fs at ISO+UDF and automatic settings reports both sides: Level 2 and UDF
    // 2.01.
    QTest::newRow("boot, list at ISO+UDF") << true << 2 << true << 1 << 2 << -1 << "ISO Level 2 + UDF 2.01";
}

void TestTamberinLogic::headerFileSystemText()
{
    QFETCH(bool, boot);
    QFETCH(int, fs);
    QFETCH(bool, autoIso);
    QFETCH(int, isoFileSystem);
    QFETCH(int, fileLength);
    QFETCH(int, udfVersion);
    QFETCH(QString, text);
    burn::OptionFields f;
    f.AutoISO = autoIso;
    f.ISOFileSystem = isoFileSystem;
    f.FileLength = fileLength;
    // A udfVersion of -1 turns automatic UDF on, as the column comment states.
    f.AutoUDF = udfVersion < 0;
    f.UDFVersion = udfVersion;
    TBurningOptions options;
    TISOInfo iso;
    TBootInfo bootInfo;
    TUDFOptions udf;
    // maxChars is passed in and may be changed by ApplyEngineOptions.
    int maxChars = 127;
    // The fields are mapped into the four engine structures exactly as the image maker maps them,
    // and FileSystemText reads its text back from those structures.
    burn::ApplyEngineOptions(f, boot, fs, burn::Program::Tamberin, {options, iso, bootInfo, udf}, maxChars);
    QCOMPARE(burn::FileSystemText(fs, iso, udf, options.Switches), text);
}

void TestTamberinLogic::labelTemplateLosesDiscNumber()
{
    const QDateTime at(QDate(2024, 3, 7), QTime(9, 5));
    // With copy index -1 the disc-number token is dropped, the upper-case %YYYY% is still
    // replaced, and %time% gives hours and minutes: 9:05 becomes "0905".
    QCOMPARE(burn::PrepareDiscLabel("IMG%DISC%_%YYYY%%mm%%dd%_%time%", at, -1), QString("IMG_20240307_0905"));
    // Copy index 0 makes %disc% "1": the index plus one.
    QCOMPARE(burn::PrepareDiscLabel("IMG%disc%", at, 0), QString("IMG1"));   // a burn's first copy
}

void TestTamberinLogic::freeSpace_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("enough");
    // Free space of -1 means unknown and counts as enough.
    QTest::newRow("unknown free space") << qint64(-1) << qint64(1000) << true;
    QTest::newRow("no free byte") << qint64(0) << qint64(1000) << false;
    // Zero free bytes are enough when nothing is to be written.
    QTest::newRow("no free byte, nothing to write") << qint64(0) << qint64(0) << true;
    QTest::newRow("less than the files") << qint64(999) << qint64(1000) << false;
    // Free space equal to the total is enough; one byte less (the row above) is not.
    QTest::newRow("exactly the files") << qint64(1000) << qint64(1000) << true;
}

void TestTamberinLogic::freeSpace()
{
    QFETCH(qint64, free);
    QFETCH(qint64, total);
    QFETCH(bool, enough);
    // The fake platform's table answers free-space queries for this exact image path.
    platform::FakePlatform fake;
    QTemporaryDir tmp;
    const QString image = tmp.filePath("out.iso");
    fake.system->freeByPath.insert(image, free);
    const QString shortage = burn::NotEnoughSpaceText(image, total);
    // An empty text means there is enough space.
    QCOMPARE(shortage.isEmpty(), enough);
    if (!enough)
        QVERIFY2(shortage.startsWith("There is not enough space on the disc.\nDrive letter: /"), qPrintable(shortage));
    // Checking the space creates no image file, so its size reads as 0.
    QCOMPARE(burn::GetFileSize64(image), qint64(0));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTamberinLogic)
#include "tst_tamberin_logic.moc"
