// Sonvell without its window: the command line and what it refuses, the settings, the capacity
// and time texts, the track list's numbering, moving, sorting, selection and clipboard text.
#include "audiocompiler/AudioCapacity.h"
#include "audiocompiler/CommandLine.h"
#include "audiocompiler/Settings.h"
#include "audiocompiler/TrackList.h"
#include "common/IniFile.h"

#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace sonvell;

namespace {

// Rows named by letters: "B.mp3" with `seconds` of playing time.
TrackListModel *Model(const QString &letters, const QList<int> &seconds = {})
{
    // The caller owns the returned model; each test wraps it in a std::unique_ptr. One row is made
    // per letter of `letters`, in order.
    auto *m = new TrackListModel;
    for (int i = 0; i < letters.size(); ++i) {
        TrackRow r;
        r.FileName = letters.mid(i, 1) + QStringLiteral(".mp3");
        r.Source = QStringLiteral("/music/") + r.FileName;
        // QList::value gives 60 past the end of `seconds`, so Model("AB", {100}) makes A 100 s and
        // B 60 s.
        r.Seconds = seconds.value(i, 60);
        m->Append(r);
    }
    return m;
}

// Takes the first character of each file name, so the rows read back as one string such as
// "ABCDE", which the data tables compare against.
QString Order(const TrackListModel &m)
{
    QString out;
    for (int i = 0; i < m.Count(); ++i)
        out += m.Row(i).FileName.left(1);
    return out;
}

// selectedRows() is not promised in row order, so the rows are sorted before they are compared
// with the sorted lists in the data tables.
QList<int> Selected(const QItemSelectionModel &s)
{
    QList<int> rows;
    for (const QModelIndex &i : s.selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Select adds to the current selection rather than replacing it, and Rows widens each index to its
// whole row, so selectedRows() reports it.
void Select(QItemSelectionModel &s, const QList<int> &rows)
{
    for (int r : rows)
        s.select(s.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}   // namespace

// Qt Test runs each slot once per row that its matching _data slot adds; QFETCH and QTEST read
// that row's columns by name.
class TestSonvellLogic : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void commandLineRefusal_data();
    void commandLineRefusal();
    void switchesOutOfPlace_data();
    void switchesOutOfPlace();
    void settingsDefaults();
    void settingsWrittenAndReadBack();
    void damagedSettings();
    void formatSeconds_data();
    void formatSeconds();
    void capacity_data();
    void capacity();
    void capacityOfTheDisc_data();
    void capacityOfTheDisc();
    void trackNumbers_data();
    void trackNumbers();
    void moves_data();
    void moves();
    void sorting_data();
    void sorting();
    void selectionAndClipboard();
    void pauses();
};

void TestSonvellLogic::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    // The parsed fields come back in this order: playlist, drive letter, burn switch, exit switch.
    // Everything after the playlist is upper-cased, and the playlist keeps its case.
    QTest::addColumn<QStringList>("fields");   // M3U, drive, burn, exit
    QTest::addColumn<bool>("unattended");
    QTest::newRow("none") << QStringList{} << QStringList{"", "", "", ""} << false;
    QTest::newRow("playlist alone, case kept")
        << QStringList{"/Music/Best Of.M3U"} << QStringList{"/Music/Best Of.M3U", "", "", ""} << false;
    QTest::newRow("everything, upper-cased")
        << QStringList{"a.pls", "e", "-b", "-x"} << QStringList{"a.pls", "E", "-B", "-X"} << true;
    // An empty playlist leaves every field empty, yet the run is still expected to be unattended
    // because -X appears somewhere in the arguments.
    QTest::newRow("empty playlist: the rest is not read")
        << QStringList{"", "E", "-B", "-X"} << QStringList{"", "", "", ""} << true;
    // -X in another place still makes the run unattended: it must never wait.
    QTest::newRow("drive left out") << QStringList{"a.m3u", "-B", "-X"} << QStringList{"a.m3u", "-B", "-X", ""} << true;
    // Parsing keeps the switches in the slots where they stand. Only CommandLineRefusal objects to
    // the order.
    QTest::newRow("switches swapped") << QStringList{"a.m3u", "D", "-X", "-B"} << QStringList{"a.m3u", "D", "-X", "-B"} << true;
}

// The four fields are compared as one list, so a failing row prints all of them together.
void TestSonvellLogic::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, fields);
    const CommandLine c = ParseCommandLine(args);
    QCOMPARE((QStringList{c.M3U, c.ParamDrive, c.ParamBurn, c.ParamExit}), fields);
    QTEST(c.ExitSwitch, "unattended");
}

void TestSonvellLogic::commandLineRefusal_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("playlist");   // what the playlist names: a RegularFile::Kind
    QTest::addColumn<QString>("refusal");
    // A null QString is the expected answer for any command line that is accepted.
    const QString ok;
    // The Kind goes through the table as an int, and commandLineRefusal casts it back before the
    // call.
    const int file = int(RegularFile::Kind::Regular), missing = int(RegularFile::Kind::Missing);
    // "E:" is matched against the drive letter at the start of an entry such as "E: QMEMU Other
    // Writer".
    QTest::newRow("the drive as the list shows it") << QStringList{"a.m3u", "E:", "-B", "-X"} << file << ok;
    QTest::newRow("the drive in lower case") << QStringList{"a.m3u", "e", "-b", "-x"} << file << ok;
    // An empty drive with -B is accepted: the burn goes to the drive that was saved.
    QTest::newRow("a burn on the saved drive") << QStringList{"a.m3u", "", "-B"} << file << ok;
    QTest::newRow("... also unattended") << QStringList{"a.m3u", "", "-B", "-X"} << file << ok;
    // Without -B nothing is checked, so even a missing playlist is not refused.
    QTest::newRow("no burn asked: nothing to refuse") << QStringList{"a.m3u", "Q"} << missing << ok;
    // Q is not among the entries. The message always shows the letter upper-cased with a colon, as
    // the "q:" row below also expects.
    QTest::newRow("a drive that is not there") << QStringList{"a.m3u", "Q", "-B", "-X"} << file << "There is no drive Q:.";
    QTest::newRow("... also with a window") << QStringList{"a.m3u", "q:", "-B"} << file << "There is no drive Q:.";
    // Two letters in the drive slot are refused as no drive letter, rather than as an unknown
    // drive.
    QTest::newRow("no drive letter") << QStringList{"a.m3u", "DE", "-B"} << file << "\"DE\" is no drive letter.";
    QTest::newRow("-X without a burn")
        << QStringList{"a.m3u", "D", "-X"} << file
        << "The exit switch -X closes the program after a burn, but the command line asks for none (-B).";
    // This row expects the -X message even though the playlist is missing. That message is given
    // ahead of the playlist check.
    QTest::newRow("-X alone") << QStringList{"-X"} << missing
                              << "The exit switch -X closes the program after a burn, but the command line asks for none (-B).";
    QTest::newRow("drive left out") << QStringList{"a.m3u", "-B", "-X"} << file
                                    << "The command line names no drive: sonvell playlist drive -B -X.";
    QTest::newRow("switches swapped") << QStringList{"a.m3u", "D", "-X", "-B"} << file
                                      << "The switches follow the drive as -B -X: sonvell playlist drive -B -X.";
    // "D" lands in the playlist slot and "-B" in the drive slot. The row expects the drive
    // message, not the one about the missing playlist.
    QTest::newRow("playlist left out") << QStringList{"D", "-B", "-X"} << missing
                                       << "The command line names no drive: sonvell playlist drive -B -X.";
    QTest::newRow("a playlist that is not there")
        << QStringList{"a.m3u", "D", "-B", "-X"} << missing << "The playlist a.m3u does not exist.";
    QTest::newRow("a folder named as the playlist")
        << QStringList{"a.m3u", "D", "-B", "-X"} << int(RegularFile::Kind::Folder) << "The playlist a.m3u is a folder.";
    QTest::newRow("a named pipe as the playlist")
        << QStringList{"a.m3u", "D", "-B", "-X"} << int(RegularFile::Kind::Other) << "The playlist a.m3u is not a regular file.";
}

// Only D and E exist as drives for every row of this test.
void TestSonvellLogic::commandLineRefusal()
{
    QFETCH(QStringList, args);
    QFETCH(int, playlist);
    const QStringList entries{"D: QMEMU Writer", "E: QMEMU Other Writer"};
    QTEST(CommandLineRefusal(ParseCommandLine(args), entries, RegularFile::Kind(playlist)), "refusal");
}

// "-X" anywhere but right after "-B", or with blanks around it (a script's quoting), still makes
// the run unattended, so that it never waits; it cannot burn as asked and is refused.
void TestSonvellLogic::switchesOutOfPlace_data()
{
    QTest::addColumn<QStringList>("args");
    // Anything placed between -B and -X, even an empty argument, moves -X out of its place.
    QTest::newRow("a parameter between -B and -X") << QStringList{"a.m3u", "D", "-B", "NAME", "-X"};
    QTest::newRow("an empty parameter between -B and -X") << QStringList{"a.m3u", "D", "-B", "", "-X"};
    // The blank stops the argument from matching -X exactly, yet the row still expects an
    // unattended run.
    QTest::newRow("-X after a blank") << QStringList{"a.m3u", "D", "-B", " -X"};
    QTest::newRow("-x before a blank") << QStringList{"a.m3u", "D", "-B", "-x "};
}

// Both halves matter: the run must be unattended, so it never waits, and it must be refused, so it
// never burns.
void TestSonvellLogic::switchesOutOfPlace()
{
    QFETCH(QStringList, args);
    const CommandLine c = ParseCommandLine(args);
    QVERIFY(c.ExitSwitch);
    QCOMPARE(CommandLineRefusal(c, {"D: QMEMU Writer"}, RegularFile::Kind::Regular),
             QString("The switches follow the drive as -B -X: sonvell playlist drive -B -X."));
}

void TestSonvellLogic::settingsDefaults()
{
    // An IniFile with nothing loaded stands for a missing file. Every setting must then equal a
    // default-constructed BurnSettings.
    const BurnSettings b = ReadBurnSettings(IniFile());
    QCOMPARE(b, BurnSettings{});
    QVERIFY(!b.Optimal && !b.Sleep && b.SaveLog && b.Confirm && b.BurnProof && b.Eject && b.OPC && b.CDText);
    QVERIFY(!b.Unicode && b.AudioLowSpeed && !b.Filename && !b.TempTracks && !b.Normalize);
    QCOMPARE((QList<int>{b.Pause, b.Method, b.Cache, b.Volume}), (QList<int>{0, 1, 128, 100}));
    const WindowSettings w = ReadWindowSettings(IniFile());
    // The geometry values are optional and are empty when the file has no key. The window then
    // keeps its own size and column widths.
    for (const auto &c : w.Geometry.Columns)
        QVERIFY(!c);
    QVERIFY(!w.Geometry.Height && !w.Geometry.Width && !w.Geometry.Maximized);
    QCOMPARE(w.Device, 0);
    // The disc color default is checked as a raw 32-bit value, and damagedSettings compares
    // against kDefaultDiscColor.
    QCOMPARE(w.DiscColor, quint32(0x00BAA601));
    // EngineCacheBytes turns the Cache setting, in megabytes, into bytes: 128 becomes 128 ×
    // 1048576.
    QCOMPARE(EngineCacheBytes(b.Cache), 128 * 1048576);
}

void TestSonvellLogic::settingsWrittenAndReadBack()
{
    // The temporary folder and the ini file in it are removed when `dir` goes out of scope at the
    // end of the test.
    QTemporaryDir dir;
    const QString file = dir.filePath("quellmore.ini");
    BurnSettings b;
    b.Eject = false;
    b.CDText = false;
    b.Unicode = true;
    b.Pause = 4;
    b.Method = 2;
    b.Cache = 64;
    b.AudioLowSpeed = false;
    b.Filename = true;
    b.TempTracks = true;
    b.Volume = 80;
    b.Normalize = true;
    {
        // The writer lives in its own block, so the file on disk is read back only through the
        // fresh IniFile objects below.
        IniFile ini(file);
        WriteOptions(ini, b);
        WindowState s;
        // The aggregate order is Maximized, Height, Width, then the four column widths.
        s.Geometry = {false, 500, 700, {1, 2, 3, 4}};
        s.Device = 1;
        s.DiscColor = 0x00123456;
        WriteWindowSettings(ini, s);
        QVERIFY(ini.UpdateFile());
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The exact text pins down the key order and the two section names. Device and DiscColor go
    // under [Quellmore], and DiscColor is written as "$" followed by eight hex digits. Optimal,
    // Sleep, SaveLog and Confirm are not written by WriteOptions at all.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("[Quellmore]\nEject=0\nCDText=0\nBurnProof=1\nOPC=1\nUnicode=1\nPause=4\nMethod=2\nCache=64\n"
                            "AudioLowSpeed=0\nFilename=1\nTempTracks=1\nVolume=80\nNormalize=1\nDevice=1\n"
                            "DiscColor=$00123456\n[Sonvell]\nMaximized=0\nHeight=500\nWidth=700\nColumn1=1\nColumn2=2\n"
                            "Column3=3\nColumn4=4\n"));
    // Reading the file back must give exactly the settings that were written.
    const IniFile ini(file);
    QCOMPARE(ReadBurnSettings(ini), b);
    const WindowSettings w = ReadWindowSettings(ini);
    QCOMPARE((QList<int>{*w.Geometry.Columns[0], *w.Geometry.Columns[3], *w.Geometry.Height, *w.Geometry.Width, w.Device}),
             (QList<int>{1, 4, 500, 700, 1}));
    QCOMPARE(w.DiscColor, quint32(0x00123456));

    // A maximised window keeps the size it had before.
    IniFile again(file);
    // Height 9 and Width 9 are passed with Maximized set. The check below expects the 500 already
    // in the file to survive, while the columns are still rewritten.
    WindowState s;
    s.Geometry = {true, 9, 9, {5, 6, 7, 8}};
    WriteWindowSettings(again, s);
    QVERIFY(again.UpdateFile());
    const WindowSettings m = ReadWindowSettings(IniFile(file));
    QVERIFY(m.Geometry.Maximized);
    QCOMPARE(*m.Geometry.Height, 500);
    // Column widths are written even for a maximised window: 5 replaces the earlier 1.
    QCOMPARE(*m.Geometry.Columns[0], 5);
}

void TestSonvellLogic::damagedSettings()
{
    IniFile ini;
    // The section names differ in case from the written file, and the settings are still found.
    // Every value here is either out of range or not a number.
    ini.LoadFromText(QStringLiteral("[quellmore]\nPause=250\nCache=99999\nMethod=x\nEject=yes\nDiscColor=red\n"
                                    "[SONVELL]\nColumn2=abc\n"));
    const BurnSettings b = ReadBurnSettings(ini);
    // A Pause of 250 is held at the top of its range, 99.
    QCOMPARE(b.Pause, 99);
    // "x" is not a number, so Method falls back to its default of 1. "yes" does the same for
    // Eject, which keeps its default of true.
    QCOMPARE(b.Method, 1);
    QVERIFY(b.Eject);
    // A Cache of 99999 is held at 1024 MB, and a negative cache gives 0 bytes.
    QCOMPARE(EngineCacheBytes(b.Cache), 1024 * 1048576);
    QCOMPARE(EngineCacheBytes(-4), 0);
    const WindowSettings w = ReadWindowSettings(ini);
    QCOMPARE(w.DiscColor, kDefaultDiscColor);
    QCOMPARE(*w.Geometry.Columns[1], 200);   // present but unreadable: the default width
}

void TestSonvellLogic::formatSeconds_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("minutes");
    // Minutes are padded to two digits and are never folded into hours. FormatMinutes drops the
    // seconds, so 59 s gives "0".
    QTest::newRow("nothing") << 0 << "00:00"
                             << "0";
    QTest::newRow("under a minute") << 59 << "00:59"
                                    << "0";
    QTest::newRow("a minute") << 60 << "01:00"
                              << "1";
    QTest::newRow("an hour less a second") << 3599 << "59:59"
                                           << "59";
    // 7507 s = 125 × 60 + 7, so the minutes grow to three digits.
    QTest::newRow("minutes beyond two digits") << 7507 << "125:07"
                                               << "125";
}

void TestSonvellLogic::formatSeconds()
{
    QFETCH(int, seconds);
    QTEST(FormatSeconds(seconds), "text");
    QTEST(FormatMinutes(seconds), "minutes");
}

void TestSonvellLogic::capacity_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("disc");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("over");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("freeText");
    // The disc column indexes the sizes: 0 is CD 74 (4440 s), 1 is CD 80 (4800 s), 2 is CD 90
    // (5400 s), and -1 counts as CD 80.
    QTest::newRow("empty list on CD 80") << 0 << 1 << 0 << 0 << false << "Total time: 00:00 (Tracks: 0) "
                                         << "80 min available";
    // 4470 / 4800 = 93.1 %, shown as 93. The 330 s left are 5.5 minutes, and the free text rounds
    // that down to 5.
    QTest::newRow("74:30 on CD 80") << 4470 << 1 << 12 << 93 << false << "Total time: 74:30 (Tracks: 12) "
                                    << "5 min available";
    // An exact fit already counts as over, with "0 min required" rather than "0 min available".
    QTest::newRow("exact fit") << 4800 << 1 << 20 << 100 << true << "Total time: 80:00 (Tracks: 20) "
                               << "0 min required";
    // A single second over is rounded up to a whole required minute.
    QTest::newRow("a second too long") << 4801 << 1 << 20 << 100 << true << "Total time: 80:01 (Tracks: 20) "
                                       << "1 min required";
    // 7507 − 5400 = 2107 s, about 35.1 minutes, shown as 36 required. The percentage stops at 100.
    QTest::newRow("125:07 on CD 90") << 7507 << 2 << 30 << 100 << true << "Total time: 125:07 (Tracks: 30) "
                                     << "36 min required";
    QTest::newRow("CD 74") << 2220 << 0 << 1 << 50 << false << "Total time: 37:00 (Tracks: 1) "
                           << "37 min available";
    QTest::newRow("no disc size chosen counts as CD 80") << 2400 << -1 << 1 << 50 << false << "Total time: 40:00 (Tracks: 1) "
                                                         << "40 min available";
}

void TestSonvellLogic::capacity()
{
    QFETCH(int, total);
    QFETCH(int, disc);
    QFETCH(int, tracks);
    const AudioCapacity c = ComputeCapacity(total, disc);
    QTEST(c.Percent, "percent");
    QTEST(c.Over(), "over");
    const CapacityTexts t = FormatCapacity(c, tracks, {});
    QTEST(t.Total, "totalText");
    QTEST(t.Free, "freeText");
    // The hint is always the percentage followed by a percent sign.
    QCOMPARE(t.Hint, QString::number(c.Percent) + "%");
}

// What decides whether the tracks fit is what they take on the disc: the two seconds before track 1
// and each track to its last sector, so the meter never shows room the burn then refuses.
void TestSonvellLogic::capacityOfTheDisc_data()
{
    // CD audio has 75 sectors per second, so 4798 × 75 sectors is exactly 79:58.
    QTest::addColumn<QList<int>>("sectors");   // per track; its seconds are its sectors / 75, rounded
    QTest::addColumn<QList<int>>("pauses");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("freeText");
    QTest::newRow("79:58 of tracks: the disc is full")
        << QList<int>{4798 * 75} << QList<int>{0} << 100 << "Total time: 79:58 (Tracks: 1) "
        << "0 min required";
    // 4797 s plus the 2 s before track 1 is 4799 of 4800 s. That is 99.98 %, which shows as 99.
    QTest::newRow("79:57: a second left") << QList<int>{4797 * 75} << QList<int>{0} << 99 << "Total time: 79:57 (Tracks: 1) "
                                          << "0 min available";
    // The total shows 4797 + 3 = 80:00. The row expects no extra minute required, so the 3 s pause
    // is counted a single time.
    QTest::newRow("a pause of 3 s before track 1 counts once")
        << QList<int>{4797 * 75} << QList<int>{3} << 100 << "Total time: 80:00 (Tracks: 1) "
        << "0 min required";
    // Four tracks of 19:59.4: 79:56 in whole seconds, but 79:57.6 and the 2 s before track 1 on the disc.
    QTest::newRow("lengths rounded down") << QList<int>{89955, 89955, 89955, 89955} << QList<int>{0, 0, 0, 0} << 100
                                          << "Total time: 79:56 (Tracks: 4) "
                                          << "0 min required";
    QTest::newRow("74:30 of tracks") << QList<int>{4470 * 75} << QList<int>{0} << 93 << "Total time: 74:30 (Tracks: 1) "
                                     << "5 min available";
}

void TestSonvellLogic::capacityOfTheDisc()
{
    QFETCH(QList<int>, sectors);
    QFETCH(QList<int>, pauses);
    TrackListModel m;
    for (int i = 0; i < sectors.size(); ++i) {
        TrackRow r;
        r.Sectors = sectors[i];
        // Adding 37, half of 75 rounded down, before dividing rounds to the nearest second: (89955
        // + 37) / 75 = 1199.
        r.Seconds = (sectors[i] + 37) / 75;
        r.Pause = pauses[i];
        m.Append(r);
    }
    // The total time, pauses included, feeds the text. DiscSeconds, what the tracks take on the
    // disc, decides the fit and the percentage.
    const AudioCapacity c = ComputeCapacity(m.TotalSeconds(), 1, m.DiscSeconds());
    QTEST(c.Percent, "percent");
    const CapacityTexts t = FormatCapacity(c, m.Count(), {});
    QTEST(t.Total, "totalText");
    QTEST(t.Free, "freeText");
}

void TestSonvellLogic::trackNumbers_data()
{
    QTest::addColumn<QString>("performer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("no tags") << ""
                             << ""
                             << "03";
    QTest::newRow("performer and title") << "Band"
                                         << "Song"
                                         << "03. Band - Song";
    QTest::newRow("title alone") << ""
                                 << "Song"
                                 << "03. Song";
    // A performer without a title still keeps the " - " separator after the name.
    QTest::newRow("performer alone") << "Band"
                                     << ""
                                     << "03. Band - ";
}

void TestSonvellLogic::trackNumbers()
{
    // Row 2 of "ABC" is C.mp3, which numbers as "03".
    std::unique_ptr<TrackListModel> m(Model("ABC"));
    TrackRow r = m->Row(2);
    QFETCH(QString, performer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    r.Performer = performer;
    r.Title = title;
    m->SetRow(2, r);
    QCOMPARE(m->TrackText(2), text);
    // The Track column shows the same text as TrackText.
    QCOMPARE(m->data(m->index(2, TrackListModel::ColTrack)).toString(), text);
    // The Title column shows the file name even when a Title tag has just been set.
    QCOMPARE(m->data(m->index(2, TrackListModel::ColTitle)).toString(), QStringLiteral("C.mp3"));
    QCOMPARE(m->data(m->index(2, TrackListModel::ColLength)).toString(), QStringLiteral("01:00"));
    QCOMPARE(m->data(m->index(2, TrackListModel::ColSource)).toString(), QStringLiteral("/music/C.mp3"));
    // Numbers follow the rows: removing the first row renumbers the rest.
    m->Remove({0});
    // Removing row 0 moves C to row 1, and its number becomes "02" in the same text.
    QCOMPARE(m->TrackText(1), QString(text).replace("03", "02"));
}

void TestSonvellLogic::moves_data()
{
    QTest::addColumn<QString>("op");   // up, down, or a target row for a drop ("-1": the end)
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::newRow("up") << "up" << QList<int>{2} << true << "ACBDE" << QList<int>{1};
    // Each selected row steps up by one: ABCDE → BACDE → BADCE → BADEC. The selection moves with
    // the rows, to 0, 2 and 3.
    QTest::newRow("up, several apart") << "up" << QList<int>{1, 3, 4} << true << "BADEC" << QList<int>{0, 2, 3};
    // Row 0 cannot rise, so nothing moves at all: row 3 stays put as well, and MoveUp returns
    // false.
    QTest::newRow("up with the first row selected") << "up" << QList<int>{0, 3} << false << "ABCDE" << QList<int>{0, 3};
    QTest::newRow("up without a selection") << "up" << QList<int>{} << false << "ABCDE" << QList<int>{};
    QTest::newRow("down, a block") << "down" << QList<int>{1, 2} << true << "ADBCE" << QList<int>{2, 3};
    QTest::newRow("down with the last row selected") << "down" << QList<int>{2, 4} << false << "ABCDE" << QList<int>{2, 4};
    // D and E are removed and inserted before B, which gives ADEBC.
    QTest::newRow("drop before a row") << "1" << QList<int>{3, 4} << true << "ADEBC" << QList<int>{1, 2};
    // A target of -1 appends A and C after the remaining rows, BDE, leaving them selected at 3 and
    // 4.
    QTest::newRow("drop below the last row") << "-1" << QList<int>{0, 2} << true << "BDEAC" << QList<int>{3, 4};
    // Row 2 is C, one of the moved rows. The result BACDE puts A and C before D, the next row that
    // is not selected.
    QTest::newRow("drop on a moved row") << "2" << QList<int>{0, 2} << true << "BACDE" << QList<int>{1, 2};
    // B and C already stand right before D, so nothing changes and false is returned.
    QTest::newRow("drop where they stand") << "3" << QList<int>{1, 2} << false << "ABCDE" << QList<int>{1, 2};
}

void TestSonvellLogic::moves()
{
    QFETCH(QString, op);
    QFETCH(QList<int>, selected);
    std::unique_ptr<TrackListModel> m(Model("ABCDE"));
    // The selection model is tied to the model, so it follows rows the model moves. The
    // selectedAfter column checks exactly that.
    QItemSelectionModel s(m.get());
    Select(s, selected);
    bool moved = false;
    if (op == "up")
        moved = m->MoveUp(Selected(s));
    else if (op == "down")
        moved = m->MoveDown(Selected(s));
    else
        moved = m->MoveBefore(Selected(s), op.toInt());
    QTEST(moved, "moved");
    QTEST(Order(*m), "order");
    QTEST(Selected(s), "selectedAfter");
}

void TestSonvellLogic::sorting_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("order");
    // Rows: b (30 s), A (90 s), c (60 s), a (60 s).
    QTest::newRow("first click on Title sorts Z to A") << QList<int>{0} << "cbAa";
    QTest::newRow("second click on Title: A to Z, equal names keep their order") << QList<int>{0, 0} << "Aabc";
    // Lengths are b 30, c 60, a 60 and A 90, and c keeps its place ahead of a.
    QTest::newRow("first click on Length sorts ascending") << QList<int>{2} << "bcaA";
    QTest::newRow("second click on Length reverses") << QList<int>{2, 2}
                                                     << "Aca"
                                                        "b";
    // Column 3 sorts by file name, ascending on its first click, so it gives the same order as the
    // second Title click.
    QTest::newRow("Source sorts by file name, ascending at first") << QList<int>{3} << "Aabc";
    QTest::newRow("Track does not sort") << QList<int>{1} << "bAca";
    // Clicking Track between two Title clicks leaves the direction alone, so the second Title
    // click still sorts A to Z.
    QTest::newRow("Track does not turn the direction") << QList<int>{0, 1, 0} << "Aabc";
}

void TestSonvellLogic::sorting()
{
    // Row 1, "A", is selected before any click, so the check below can follow it.
    std::unique_ptr<TrackListModel> m(Model("bAca", {30, 90, 60, 60}));
    QItemSelectionModel s(m.get());
    Select(s, {1});
    QFETCH(QList<int>, clicks);
    for (int c : clicks)
        m->ColumnClick(c);
    QTEST(Order(*m), "order");
    // The selection follows its row; the numbers follow the new order.
    QCOMPARE(m->Row(Selected(s).value(0)).FileName, QStringLiteral("A.mp3"));
    // After a sort, whichever row comes first is numbered "01".
    QCOMPARE(m->TrackText(0), QStringLiteral("01"));
}

void TestSonvellLogic::selectionAndClipboard()
{
    // Row lengths are 61 s, 122 s and 5 s.
    std::unique_ptr<TrackListModel> m(Model("ABC", {61, 122, 5}));
    TrackRow r = m->Row(0);
    r.Arranger = "A";
    r.Composer = "B";
    m->SetRow(0, r);
    r = m->Row(1);
    r.Arranger = "only";
    m->SetRow(1, r);
    // Row 0, with both Arranger and Composer set, shows "A-B" (arranger, hyphen, composer). Row 1
    // has only an Arranger and falls back to its file name, as row 2 does with neither.
    QCOMPARE(m->ClipboardText(), QStringLiteral("01. A-B\n02. B.mp3\n03. C.mp3\n"));
    // Row 1 alone is 122 s, which is 02:02, and "track" is singular.
    QCOMPARE(m->SelectionText({1}, {}), QStringLiteral("Selected: 1 track, 02:02 "));
    // 61 + 122 = 183 s, which is 03:03, and "tracks" is plural.
    QCOMPARE(m->SelectionText({0, 1}, {}), QStringLiteral("Selected: 2 tracks, 03:03 "));
    QCOMPARE(m->SelectionText({}, {}), QString());
}

void TestSonvellLogic::pauses()
{
    // ParsePause gives 0 for blank, non-numeric or negative text and holds larger values at 99.
    QCOMPARE(ParsePause(""), 0);
    QCOMPARE(ParsePause("  "), 0);
    QCOMPARE(ParsePause("12"), 12);
    QCOMPARE(ParsePause("1x"), 0);
    QCOMPARE(ParsePause("150"), 99);
    QCOMPARE(ParsePause("-3"), 0);
    std::unique_ptr<TrackListModel> m(Model("AB", {100, 50}));
    TrackRow r = m->Row(0);
    r.Pause = ParsePause("");
    m->SetRow(0, r);
    r = m->Row(1);
    // SetRow clamps the pause as well, so 500 is stored as 99.
    r.Pause = 500;
    m->SetRow(1, r);
    QCOMPARE(m->Row(1).Pause, 99);
    // Total time adds the pauses to the lengths: 100 + 50 + 99 = 249.
    QCOMPARE(m->TotalSeconds(), qint64(100 + 50 + 99));
    m->SetAllPauses(4);
    // SetAllPauses(4) sets both rows, including the one that had no pause: 150 + 4 + 4 = 158.
    QCOMPARE(m->TotalSeconds(), qint64(158));
}

// The test runs without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSonvellLogic)
#include "tst_sonvell_logic.moc"
