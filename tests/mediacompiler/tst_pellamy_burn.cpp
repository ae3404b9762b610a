// Pellamy's burns end to end on emulated drives, driven through the window's commands, each disc
// read back with independent readers: an MP3 disc (ISO 9660 level 1 with Joliet, a folder name cut
// there logged, 8.3 names keeping three characters of a longer extension), a DVD of files as they
// are (ISO 9660 level 3 with UDF 1.02), a DVD of videos converted for the norm of the settings
// (probed with ffprobe) in their sources' places, a video DVD from a VIDEO_TS folder authored by
// dvdauthor with menus and titles past 1 MiB (every file at the sector its IFO gives, read with
// libdvdread), a BDMV folder on UDF 2.50 by the mode's own settings; a failed conversion, a
// VIDEO_TS compilation without its IFO or with a VOB cut short, items of a file list that lie on
// another disc (counted with their sizes) and a write error mid-burn end red with nothing or a
// failed disc written.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "mediacompiler/unit_Main.h"
#include "platform/Fakes.h"
#include "tests/support/ClipKit.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"
#include "tests/support/UdfReaders.h"
#include "tests/support/WindowSandbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace tessamond::devices::emu;
using pellamy::DvdChoice;
using pellamy::Mode;
using qmtest::PatternBytes;
using qmtest::WriteFile;

namespace {

constexpr int kRunLimitMs = 180000;   // generous upper bound of one burn

qmtest::ProcessRun Run(const QString &program, const QStringList &args)
{
    return qmtest::RunProcess(program, args, {.timeoutMs = kRunLimitMs});
}

// The listing of an extracted tree, or of the sources, below `root`.
QStringList Listing(const QString &root) { return qmtest::ListFolder(root); }

}   // namespace

class TestPellamyBurn : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mp3Disc();
    void dvdOfFilesAsTheyAre();
    void videoTsFolder();
    void convertedVideos_data();
    void convertedVideos();
    void videoTsWithoutItsIfoWritesNothing();
    void bdmvFolder();
    void writeErrorEndsRed();
    void writeSpeedReachesTheDisc_data();
    void writeSpeedReachesTheDisc();
    void importedItemsOfAFileList();
    void aDiscWithDataIsNotWritten();

private:
    // The window of `mode` on drive D holding a blank medium of `mediumType`, started; a new DVD
    // compilation takes `answer` from the DVD mode dialog.
    std::unique_ptr<pellamy::Tfrm_Main> Window(Mode mode, int mediumType, pellamy::Tfrm_Main::DvdAnswer answer = {});
    // Adds the items of the folder `source` to the compilation's root, burns it and waits for the
    // job's end. False when the job did not end in time.
    bool BurnItemsOf(pellamy::Tfrm_Main &w, const QString &source);
    // BurnItemsOf, then the image the completed job left on drive D (its first track); empty, with
    // the reason in `why`, when the job did not complete.
    QString BurnedImage(pellamy::Tfrm_Main &w, const QString &source, QString &why);
    QString Source(const QString &name) const { return m_dir->filePath("src/" + name); }

    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    Description m_drives;
};

void TestPellamyBurn::init()
{
    qmtest::NewWindowSandbox(m_fake, m_dir);
    IniFile ini(SettingsPaths::SettingsFile());
    ini.WriteBool("Quellmore", "Confirm", false);
    ini.WriteBool("Quellmore", "Sleep", false);
    QVERIFY(ini.UpdateFile());
    m_drives = {};
}

void TestPellamyBurn::cleanup()
{
    unit_Translate::SetProgramFolderOverride({});
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

std::unique_ptr<pellamy::Tfrm_Main> TestPellamyBurn::Window(Mode mode, int mediumType, pellamy::Tfrm_Main::DvdAnswer answer)
{
    if (m_drives.drives.isEmpty()) {
        Drive d;
        d.letter = QLatin1Char('D');
        d.product = QStringLiteral("Writer");
        m_drives.drives << d;
    }
    m_drives.drives[0].medium.type = mediumType;
    tessamond::Status error;
    if (!useDescription(m_dir->filePath("drives.json"), m_drives, error))
        qFatal("%s", qPrintable(error.text));
    auto w = std::make_unique<pellamy::Tfrm_Main>(mode);
    w->AutoStart = false;
    w->ChooseDvdMode = [answer] { return answer; };
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    return w;
}

bool TestPellamyBurn::BurnItemsOf(pellamy::Tfrm_Main &w, const QString &source)
{
    for (const QFileInfo &fi : QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        w.drop_List << fi.filePath();
    w.AddFiles();
    w.btn_Burn->click();
    QDeadlineTimer limit(kRunLimitMs);
    while (!limit.hasExpired()) {
        QTest::qWait(20);
        if (w.Job().State() == burn::JobState::Ended && w.pnl_Process->btn_Advance->isVisible())
            return true;
    }
    return false;
}

QString TestPellamyBurn::BurnedImage(pellamy::Tfrm_Main &w, const QString &source, QString &why)
{
    if (!BurnItemsOf(w, source) || !w.Job().Result().completed) {
        why = "the burn did not complete:\n" + w.pnl_Process->mem_MainLog->toPlainText();
        return {};
    }
    Medium disc;
    tessamond::Status read;
    if (!readMedium(m_dir->filePath("drives.json"), 'D', disc, read) || disc.sessions.size() != 1) {
        why = read.text + QStringLiteral(" (%1 sessions on the disc)").arg(disc.sessions.size());
        return {};
    }
    return disc.sessions.first().tracks.value(0).file;
}

void TestPellamyBurn::mp3Disc()
{
    QM_REQUIRE_TOOLS("xorriso", "isoinfo", "7z");
    WriteFile(Source("Road Trip/01 A Rather Long Song Title.mp3"), PatternBytes(90000, 1));
    WriteFile(Source("Road Trip/02 second.mp3"), PatternBytes(3000, 2));
    WriteFile(Source("Road Trip/03 Tone E.flac"), PatternBytes(2500, 6));
    WriteFile(Source("Road Trip/cover art.jpg"), PatternBytes(5000, 3));
    WriteFile(Source("single.mp3"), PatternBytes(2048, 4));
    // A folder name past Joliet's 64 characters is cut there, and the log says so.
    const QString longFolder = "Songs of a long summer, collected from the radio and the road, part one";
    const QString cutFolder = longFolder.left(64);
    WriteFile(Source(longFolder + "/03.mp3"), PatternBytes(4000, 5));
    auto w = Window(Mode::MP3, mtcCD_R);
    QCOMPARE(w->windowTitle(), QString("MP3 Disc - Quellmore"));
    QString why;
    const QString image = BurnedImage(*w, m_dir->filePath("src"), why);
    QVERIFY2(!image.isEmpty(), qPrintable(why));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Folder name cut to 64 characters in Joliet: /" + longFolder + " -> " + cutFolder + "\n"),
             qPrintable(log));
    QStringList expected = Listing(m_dir->filePath("src")).replaceInStrings(longFolder, cutFolder);
    expected.sort();

    // Joliet names and contents, by xorriso and 7z.
    QString error;
    QVERIFY2(qmtest::ExtractImage(image, m_dir->filePath("xorriso"), qmtest::ImageReader::Xorriso, error), qPrintable(error));
    QCOMPARE(Listing(m_dir->filePath("xorriso")), expected);
    const qmtest::ProcessRun sevenZip = Run(qmtest::ToolPath("7z"), {"x", "-y", "-tiso", "-o" + m_dir->filePath("7z"), image});
    QVERIFY2(sevenZip.ok, qPrintable(sevenZip.output));
    QCOMPARE(Listing(m_dir->filePath("7z")), expected);

    // isoinfo: a Joliet tree, and plain names of ISO 9660 level 1 (8.3, upper case).
    const qmtest::ProcessRun info = Run(qmtest::ToolPath("isoinfo"), {"-d", "-i", image});
    QVERIFY2(info.output.contains("Joliet"), qPrintable(info.output));
    const qmtest::ProcessRun plain = Run(qmtest::ToolPath("isoinfo"), {"-f", "-i", image});
    const QStringList paths = plain.output.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(paths.size(), expected.size());
    const QRegularExpression level1("^[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{0,3})?(;1)?$");
    for (const QString &path : paths)
        for (const QString &part : path.trimmed().split('/', Qt::SkipEmptyParts))
            QVERIFY2(level1.match(part).hasMatch(), qPrintable(path));
    // A longer extension keeps its first three characters, so a plain reader still tells the type.
    QVERIFY2(plain.output.contains("/ROAD_TRI/03_TONE_.FLA"), qPrintable(plain.output));
    const qmtest::ProcessRun joliet = Run(qmtest::ToolPath("isoinfo"), {"-f", "-J", "-i", image});
    QVERIFY2(joliet.output.contains("/Road Trip/01 A Rather Long Song Title.mp3"), qPrintable(joliet.output));
    QVERIFY2(joliet.output.contains("/" + cutFolder + "/03.mp3"), qPrintable(joliet.output));
    QVERIFY(w->close());
}

void TestPellamyBurn::dvdOfFilesAsTheyAre()
{
    QM_REQUIRE_TOOLS("7z", "udfinfo", "isoinfo");
    WriteFile(Source("holiday/a clip of the beach, longer than thirty-one characters.avi"), PatternBytes(300000, 5));
    WriteFile(Source("holiday/Notes.txt"), "lower and Upper\n");
    WriteFile(Source("readme"), {});
    auto w = Window(Mode::DVD, mtcDVD_PLUS_R, {DvdChoice::AsIs, {}});
    QCOMPARE(w->windowTitle(), QString("Video DVD - Quellmore"));
    QString why;
    const QString image = BurnedImage(*w, m_dir->filePath("src"), why);
    QVERIFY2(!image.isEmpty(), qPrintable(why));
    const QStringList expected = Listing(m_dir->filePath("src"));

    QString error;
    QCOMPARE(qmtest::ReadWith7z(image, error), expected);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const qmtest::ProcessRun udfread = Run(QStringLiteral(UDF_LISTING_PATH), {image});
    QVERIFY2(udfread.ok, qPrintable(udfread.output));
    QStringList listed = udfread.output.split('\n', Qt::SkipEmptyParts);
    listed.removeIf([](const QString &line) { return line.startsWith("V "); });
    QCOMPARE(listed, expected);
    QCOMPARE(qmtest::Udfinfo(image, error).value("udfrev"), QString("1.02"));
    // The ISO 9660 tree of the bridge: level 3 with long names in their own case.
    const qmtest::ProcessRun plain = Run(qmtest::ToolPath("isoinfo"), {"-f", "-i", image});
    QVERIFY2(plain.output.contains("/holiday/Notes.txt"), qPrintable(plain.output));
    QVERIFY(w->close());
}

void TestPellamyBurn::videoTsFolder()
{
    QM_REQUIRE_TOOLS("ffmpeg", "dvdauthor");
    // A menu and a title of two seconds at a DVD bit rate, each past 1 MiB, as authoring tools
    // lay them out: a menu VOB and title VOBs at odd sectors.
    for (const char *name : {"menu", "title"})
        QCOMPARE(clipkit::MakeDvdClip(m_dir->filePath(QStringLiteral("%1.mpg").arg(QLatin1String(name))), 2), QString());
    const QString authored = m_dir->filePath("movie");
    WriteFile(m_dir->filePath("movie.xml"), QStringLiteral(R"(<dvdauthor dest="%1">
  <vmgm><menus><pgc><vob file="menu.mpg"/><post>jump title 1;</post></pgc></menus></vmgm>
  <titleset><menus><pgc><vob file="menu.mpg"/><post>jump title 1;</post></pgc></menus>
    <titles><pgc><vob file="title.mpg"/></pgc></titles></titleset>
</dvdauthor>)")
                                                .arg(authored)
                                                .toUtf8());
    qputenv("VIDEO_FORMAT", "PAL");
    qmtest::ProcessRun r = qmtest::RunProcess(qmtest::ToolPath("dvdauthor"), {"-x", m_dir->filePath("movie.xml")},
                                              {.timeoutMs = kRunLimitMs, .workingDirectory = m_dir->path()});
    QVERIFY2(r.ok, qPrintable(r.output));
    QVERIFY(QFileInfo(authored + "/VIDEO_TS/VIDEO_TS.VOB").size() > (1 << 20));

    // A disc of files as they are first: the video DVD after it in the same window carries none
    // of its items.
    WriteFile(m_dir->filePath("first/earlier.txt"), "of the first compilation\n");
    auto w = Window(Mode::DVD, mtcDVD_PLUS_R, {DvdChoice::AsIs, {}});
    QString why;
    tessamond::Status stored;
    QVERIFY2(!BurnedImage(*w, m_dir->filePath("first"), why).isEmpty(), qPrintable(why));
    w->pnl_Process->btn_Advance->click();
    Medium blank;
    blank.type = mtcDVD_PLUS_R;
    QVERIFY2(saveMediumState(m_dir->filePath("drives.json"), 'D', blank, stored), qPrintable(stored.text));
    w->cb_DriveChange();

    // The DVD mode dialog's folder enters the new compilation by itself.
    w->ChooseDvdMode = [authored] { return pellamy::Tfrm_Main::DvdAnswer{DvdChoice::VideoTs, authored + "/VIDEO_TS"}; };
    w->NewCompilation();
    QTRY_VERIFY(w->xml_Compilation.RootElement().first_child());
    const QString image = BurnedImage(*w, m_dir->filePath("nothing more"), why);
    QVERIFY2(!image.isEmpty(), qPrintable(why));
    QString error;
    const QStringList onDisc = qmtest::ReadWith7z(image, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!onDisc.join('\n').contains("earlier.txt"), qPrintable(onDisc.join('\n')));
    QVERIFY2(onDisc.join('\n').contains("VIDEO_TS.IFO"), qPrintable(onDisc.join('\n')));
    // The same compilation burned once more, on a new blank disc, gives the same disc.
    w->pnl_Process->btn_Advance->click();
    QVERIFY2(saveMediumState(m_dir->filePath("drives.json"), 'D', blank, stored), qPrintable(stored.text));
    w->cb_DriveChange();
    const QString again = BurnedImage(*w, m_dir->filePath("nothing more"), why);
    QVERIFY2(!again.isEmpty(), qPrintable(why));
    QCOMPARE(qmtest::ReadWith7z(again, error), onDisc);

    // Every VIDEO_TS file lies at the sector its IFO gives (libdvdread finds files by name, so
    // only the addresses tell a DVD-Video layout from a plain one).
    const qmtest::ProcessRun addresses = Run(QStringLiteral(DVD_ADDRESSES_PATH), {image});
    QVERIFY2(addresses.ok, qPrintable(addresses.output));
    const QStringList placed =
        addresses.output.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^[A-Z0-9_]+\\.[A-Z]{3} "));
    QCOMPARE(placed.size(), QDir(authored + "/VIDEO_TS").entryList(QDir::Files).size());
    for (const QString &line : placed) {
        const QStringList f = line.split(' ');
        QVERIFY2(f.size() == 3 && f[1] == f[2], qPrintable(addresses.output));
    }

    // libdvdread opens the menu and the title's IFO and reads the title's first blocks, which are
    // those of the authored VOB.
    const QString blocks = m_dir->filePath("blocks.bin");
    const qmtest::ProcessRun dvd = Run(QStringLiteral(DVD_LISTING_PATH), {image, blocks});
    QVERIFY2(dvd.ok, qPrintable(dvd.output));
    QVERIFY2(dvd.output.contains("titles 1"), qPrintable(dvd.output));
    const QByteArray read = qmtest::ReadFile(blocks);
    QVERIFY(read.size() >= 2048);
    QCOMPARE(read, qmtest::ReadFile(authored + "/VIDEO_TS/VTS_01_1.VOB").left(read.size()));

    // A copy of the folder that was cut short (its title VOB lacks its last sector, which the disc
    // would hold as zeros) is refused before anything is written, naming the file.
    w->pnl_Process->btn_Advance->click();
    QVERIFY2(saveMediumState(m_dir->filePath("drives.json"), 'D', blank, stored), qPrintable(stored.text));
    w->cb_DriveChange();
    const QString cut = m_dir->filePath("cut/VIDEO_TS");
    QVERIFY(QDir().mkpath(cut));
    for (const QString &f : QDir(authored + "/VIDEO_TS").entryList(QDir::Files))
        QVERIFY(QFile::copy(authored + "/VIDEO_TS/" + f, cut + '/' + f));
    QVERIFY(QFile::resize(cut + "/VTS_01_1.VOB", QFileInfo(cut + "/VTS_01_1.VOB").size() - 2048));
    w->ChooseDvdMode = [cut] { return pellamy::Tfrm_Main::DvdAnswer{DvdChoice::VideoTs, cut}; };
    w->NewCompilation();
    QTRY_VERIFY(w->xml_Compilation.RootElement().first_child());
    QVERIFY(BurnItemsOf(*w, m_dir->filePath("nothing more")));
    QVERIFY(!w->Job().Result().completed);
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains(QRegularExpression("\\] Prepare process failed \\(.*VIDEO_TS/VTS_01_1\\.VOB has \\d+ sectors, but "
                                             "VTS_01_0\\.IFO addresses \\d+ of it")),
             qPrintable(log));
    Medium disc;
    QVERIFY(readMedium(m_dir->filePath("drives.json"), 'D', disc, stored));
    QVERIFY(disc.sessions.isEmpty());
    QVERIFY(w->close());
}

void TestPellamyBurn::convertedVideos_data()
{
    QTest::addColumn<bool>("pal");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<bool>("damaged");   // a file named like a video that no demuxer takes
    QTest::newRow("NTSC, resize off") << false << false << false;
    QTest::newRow("PAL, resize off") << true << false << false;
    QTest::newRow("a damaged video among them") << false << false << true;
}

void TestPellamyBurn::convertedVideos()
{
    QM_REQUIRE_TOOLS("ffmpeg", "ffprobe", "7z");
    QFETCH(bool, pal);
    QFETCH(bool, resize);
    QFETCH(bool, damaged);
    // A 4:3 clip in a folder, a 2.35:1 clip at the root, and a file burned as it is.
    QVERIFY(QDir().mkpath(Source("Holiday")));
    QCOMPARE(clipkit::MakeClip(Source("Holiday/beach walk.avi"), "320x240", 25, 1, 2, 44100,
                               {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "mp2"}),
             QString());
    QCOMPARE(clipkit::MakeClip(Source("wide shot.mp4"), "640x272", 24, 1, 2, 48000,
                               {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac"}),
             QString());
    WriteFile(Source("notes.txt"), "as it is\n");
    if (damaged)
        QVERIFY(clipkit::MakeGarbage(Source("Holiday/broken.avi"), 100000));
    IniFile ini(SettingsPaths::SettingsFile());
    ini.WriteBool("Quellmore", "PAL", pal);
    ini.WriteBool("Quellmore", "ResizeVideo", resize);
    QVERIFY(ini.UpdateFile());

    auto w = Window(Mode::DVD, mtcDVD_PLUS_R, {DvdChoice::Convert, {}});
    QVERIFY(w->bool_ConvertDVD);
    QVERIFY(BurnItemsOf(*w, m_dir->filePath("src")));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    Medium disc;
    QString error;
    tessamond::Status read;
    QVERIFY(readMedium(m_dir->filePath("drives.json"), 'D', disc, read));
    if (damaged) {
        // The failed conversion stops the burn: nothing is written.
        QVERIFY(!w->Job().Result().completed);
        QVERIFY2(log.contains("Loading file... broken.avi"), qPrintable(log));
        QVERIFY2(log.contains("] Prepare process failed"), qPrintable(log));
        QVERIFY2(!log.contains("Disc #1"), qPrintable(log));
        QCOMPARE(w->pnl_Process->pnl_Action->text(), QString("Prepare process failed"));
        QVERIFY(disc.sessions.isEmpty());
        QVERIFY(w->close());
        return;
    }
    QVERIFY2(w->Job().Result().completed, qPrintable(log));
    // The conversion's lines come before the copy's; its time is not the burn's.
    const qsizetype discLine = log.indexOf("Disc #1 of 1");
    for (const QString &line : QStringList{"Converting... beach walk.avi", "beach walk.mpg... OK", "Converting... wide shot.mp4",
                                           "wide shot.mpg... OK"})
        QVERIFY2(log.indexOf(line) >= 0 && log.indexOf(line) < discLine, qPrintable(log));

    // The converted files stand in their sources' places, with their contents.
    QCOMPARE(disc.sessions.size(), 1);
    const QString extracted = m_dir->filePath("disc");
    QVERIFY2(qmtest::ExtractImage(disc.sessions.first().tracks.value(0).file, extracted, qmtest::ImageReader::SevenZip, error),
             qPrintable(error));
    QStringList onDisc = Listing(extracted);
    QCOMPARE(onDisc.size(), 4);
    QVERIFY2(onDisc.contains("D /Holiday"), qPrintable(onDisc.join('\n')));
    QVERIFY2(onDisc.filter(QRegularExpression("^F /notes\\.txt 9 ")).size() == 1, qPrintable(onDisc.join('\n')));
    QCOMPARE(w->lst_Convert().size(), 2);
    for (const QString &converted : w->lst_Convert()) {
        const QString name = QFileInfo(converted).fileName();
        const QString shown = name.startsWith("beach") ? "/Holiday/" + name : "/" + name;
        QCOMPARE(onDisc.filter(QRegularExpression("^F " + QRegularExpression::escape(shown) + " ")).value(0).section(' ', -1),
                 qmtest::Md5OfFile(converted));

        // DVD MPEG-2 of the norm chosen, with AC-3 sound, at one of DVD-Video's display aspects.
        const qmtest::ProcessRun probe = Run(qmtest::ToolPath("ffprobe"),
                                             {"-v", "error", "-show_entries",
                                              "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio,sample_rate",
                                              "-of", "default=noprint_wrappers=1", extracted + shown});
        QVERIFY2(probe.ok, qPrintable(probe.output));
        const QStringList fields = probe.output.split('\n', Qt::SkipEmptyParts);
        const QStringList expected{"codec_name=mpeg2video",
                                   pal ? "height=576" : "height=480",
                                   "width=720",
                                   pal ? "r_frame_rate=25/1" : "r_frame_rate=30000/1001",
                                   name.startsWith("wide") ? "display_aspect_ratio=16:9" : "display_aspect_ratio=4:3",
                                   "codec_name=ac3",
                                   "sample_rate=48000"};
        for (const QString &field : expected)
            QVERIFY2(fields.contains(field), qPrintable(name + ":\n" + probe.output));
    }
    QVERIFY(w->close());
}

void TestPellamyBurn::videoTsWithoutItsIfoWritesNothing()
{
    WriteFile(Source("VIDEO_TS/VTS_01_1.VOB"), PatternBytes(4096, 6));
    auto w = Window(Mode::DVD, mtcDVD_PLUS_R, {DvdChoice::VideoTs, {}});
    QVERIFY(BurnItemsOf(*w, m_dir->filePath("src")));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY(!w->Job().Result().completed);
    QVERIFY2(log.contains("] Prepare process failed (a video DVD needs the folder VIDEO_TS with its VIDEO_TS.IFO"),
             qPrintable(log));
    QCOMPARE(w->pnl_Process->pnl_Action->text(), QString("Prepare process failed"));
    Medium disc;
    tessamond::Status error;
    QVERIFY(readMedium(m_dir->filePath("drives.json"), 'D', disc, error));
    QVERIFY(disc.sessions.isEmpty());
    QVERIFY(w->close());
}

void TestPellamyBurn::bdmvFolder()
{
    QM_REQUIRE_TOOLS("udfclient", "udfinfo");
    WriteFile(Source("BDMV/index.bdmv"), PatternBytes(120, 7));
    WriteFile(Source("BDMV/MovieObject.bdmv"), PatternBytes(300, 8));
    WriteFile(Source("BDMV/PLAYLIST/00000.mpls"), PatternBytes(500, 9));
    WriteFile(Source("BDMV/CLIPINF/00000.clpi"), PatternBytes(700, 10));
    WriteFile(Source("BDMV/STREAM/00000.m2ts"), PatternBytes(6144 * 40, 11));
    QVERIFY(QDir().mkpath(Source("BDMV/BACKUP")));
    auto w = Window(Mode::AVCHD, mtcBluray_R);
    QCOMPARE(w->windowTitle(), QString("BDMV/AVCHD - Quellmore"));
    // The mode's own list of disc sizes follows the medium.
    QVERIFY2(w->cb_Disc->currentText().startsWith("Blu-ray 25"), qPrintable(w->cb_Disc->currentText()));
    QString why;
    const QString image = BurnedImage(*w, m_dir->filePath("src"), why);
    QVERIFY2(!image.isEmpty(), qPrintable(why));

    QString error;
    QCOMPARE(qmtest::Udfinfo(image, error).value("udfrev"), QString("2.50"));
    // UDF 2.50 is the mode's own version, not only the engine's rule for BDMV discs.
    QCOMPARE(int(w->sdk_Burner().UDFOptions.Version), int(uv250));
    QVERIFY(w->sdk_Burner().UDFOptions.IsAvchdDisc);
    QCOMPARE(qmtest::ReadWithUdfclient(image, {"BDMV"}, error), Listing(m_dir->filePath("src")));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(w->close());
}

void TestPellamyBurn::writeErrorEndsRed()
{
    Drive d;
    d.letter = QLatin1Char('D');
    d.product = QStringLiteral("Writer");
    d.faults.writeErrorAtSector = 60;
    m_drives.drives << d;
    WriteFile(Source("album/track.mp3"), PatternBytes(400000, 12));
    auto w = Window(Mode::MP3, mtcCD_R);
    QVERIFY(BurnItemsOf(*w, m_dir->filePath("src")));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY(!w->Job().Result().completed);
    QVERIFY2(log.contains("] Burn process failed (Write error at sector 60"), qPrintable(log));
    QVERIFY(!log.contains("completed successfully"));
    QCOMPARE(w->pnl_Process->pnl_Action->text(), QString("Process failed"));
    QCOMPARE(m_fake->taskbar->state, platform::TaskbarState::Error);
    QVERIFY(w->close());
}

void TestPellamyBurn::writeSpeedReachesTheDisc_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("written");   // KB/s the disc's track was written at
    QTest::newRow("maximum") << "max" << 16 * 1385;
    QTest::newRow("an entry of the list") << "entry" << 4 * 1385;
    QTest::newRow("lowest write speed") << "lowest" << 2 * 1385;
}

void TestPellamyBurn::writeSpeedReachesTheDisc()
{
    QFETCH(QString, speed);
    QFETCH(int, written);
    WriteFile(Source("holiday/notes.txt"), PatternBytes(5000, 17));
    auto w = Window(Mode::DVD, mtcDVD_PLUS_R, {DvdChoice::AsIs, {}});
    // The drive's list: 16x, 8x, 4x, 2x.
    QCOMPARE(w->cb_WriteSpeed->itemText(2), QString("4x"));
    // The lowest write speed of the options goes before an entry chosen in the list.
    if (speed != "max") {
        w->cb_WriteSpeed->setCurrentIndex(2);
        emit w->cb_WriteSpeed->activated(2);
    }
    w->Burn.Fields.bool_LowSpeed = speed == "lowest";
    QString why;
    QVERIFY2(!BurnedImage(*w, m_dir->filePath("src"), why).isEmpty(), qPrintable(why));
    Medium disc;
    tessamond::Status read;
    QVERIFY2(readMedium(m_dir->filePath("drives.json"), 'D', disc, read), qPrintable(read.text));
    QCOMPARE(disc.sessions.first().tracks.first().writeSpeed, written);
    QVERIFY(w->close());
}

void TestPellamyBurn::importedItemsOfAFileList()
{
    // A file list Corvale saved from a continued disc: "docs" and its file lie on that disc.
    WriteFile(Source("new.mp3"), PatternBytes(3000, 15));
    const QString list = m_dir->filePath("continued.vrel");
    WriteFile(list, QStringLiteral(R"(<compilation name="OLD"><dir name="docs" date="" parameter="m" priority="0" )"
                                   R"(hidden="0" size="0"><file name="a.txt" date="" parameter="m" priority="0" hidden="0" )"
                                   R"(size="5000" source="\docs.txt"/></dir><file name="new.mp3" date="" parameter="" )"
                                   R"(priority="0" hidden="0" size="3000" source="%1"/></compilation>)")
                        .arg(Source("new.mp3"))
                        .toUtf8());
    auto w = Window(Mode::MP3, mtcCD_R);
    const auto totals = [&] { return QList<qint64>{w->int_TotalSize, w->int_TotalFiles, w->int_TotalFolders}; };
    QVERIFY(w->LoadFileList(list));
    // Pellamy counts every item with its size: the opened list, and the folder row.
    QCOMPARE(totals(), (QList<qint64>{8000, 2, 1}));
    const QList<QTreeWidgetItem *> rows = w->lw_Files()->findItems("docs", Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->text(1), QLocale().toString(5000));

    // Burned, the disc would lack them without a word: the burn is refused and nothing written.
    QVERIFY(BurnItemsOf(*w, m_dir->filePath("nothing more")));
    const QString log = w->pnl_Process->mem_MainLog->toPlainText();
    QVERIFY2(log.contains("] Prepare process failed (items imported from a disc lie only on that disc; remove them to burn "
                          "the rest (1): /docs)"),
             qPrintable(log));
    Medium disc;
    tessamond::Status error;
    QVERIFY(readMedium(m_dir->filePath("drives.json"), 'D', disc, error));
    QVERIFY(disc.sessions.isEmpty());
    w->pnl_Process->btn_Advance->click();

    // Remove takes away all the folder counted.
    QVERIFY(w->Editor().SelectRow("docs"));
    w->btn_Remove->click();
    QCOMPARE(totals(), (QList<qint64>{3000, 1, 0}));

    // So does an added folder that replaces it.
    QVERIFY(w->LoadFileList(list));
    WriteFile(m_dir->filePath("fresh/docs/b.txt"), PatternBytes(700, 16));
    m_fake->messages->answers << QMessageBox::Yes;   // overwrite "docs"
    w->drop_List << m_dir->filePath("fresh/docs");
    w->AddFiles();
    QCOMPARE(totals(), (QList<qint64>{3700, 2, 1}));
    QVERIFY(w->close());
}

void TestPellamyBurn::aDiscWithDataIsNotWritten()
{
    // An appendable CD-R with a session: Pellamy writes blank discs only and asks for another.
    Drive d;
    d.letter = QLatin1Char('D');
    d.product = QStringLiteral("Writer");
    d.medium.status = mtIncompleteDisk;
    Session old;
    Track t;
    t.sectors = 300;
    old.tracks << t;
    d.medium.sessions << old;
    m_drives.drives << d;
    WriteFile(Source("song.mp3"), PatternBytes(4096, 13));
    auto w = Window(Mode::MP3, mtcCD_R);
    // The insert prompt is modal: note its message and cancel it.
    QStringList prompts;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->inherits("Tfrm_Insert")) {
            prompts << modal->findChild<QLabel *>("lbl_Message")->text();
            QMetaObject::invokeMethod(modal, "reject");
        }
    });
    closer.start(20);
    w->drop_List << Source("song.mp3");
    w->AddFiles();
    w->btn_Burn->click();
    closer.stop();
    QCOMPARE(prompts, QStringList{"The disc is not writable."});
    QVERIFY(w->pnl_Process->mem_MainLog->toPlainText().isEmpty());
    Medium disc;
    tessamond::Status error;
    QVERIFY(readMedium(m_dir->filePath("drives.json"), 'D', disc, error));
    QCOMPARE(disc.sessions.size(), 1);
    QVERIFY(w->close());
}

QTEST_MAIN(TestPellamyBurn)
#include "tst_pellamy_burn.moc"
