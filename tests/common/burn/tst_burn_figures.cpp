// Figures of a run, the decisions at its end, the verification and the write-speed list.
#include "common/burn/RunFigures.h"
#include "common/burn/Verify.h"
#include "common/burn/WriteSpeed.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace burn;

namespace {

// An engine that rounds a requested speed down to the nearest of its speeds (the lowest when below
// all), and names each speed by whole multiples of `unit`.
class FakeSpeeds : public ISpeedEngine {
public:
    // Expects `speeds` ordered from highest to lowest: the first is taken as the maximum and the
    // last as the fallback below every speed.
    FakeSpeeds(QVector<int> speeds, int unit) : speeds_(std::move(speeds)), unit_(unit) {}
    // Records each request in `set`, then keeps the first listed speed not above `kbs`. For
    // example, with {7200, 6000, 4800} a request of 5000 gives 4800 and a request of 100 falls
    // back to 4800, the last one. A request of -1 picks the first (highest) speed, and every
    // request reports success.
    bool SetBurnSpeed(int kbs) override
    {
        set << kbs;
        current_ = speeds_.last();
        if (kbs == -1) {
            current_ = speeds_.first();
            return true;
        }
        for (int s : speeds_)
            if (s <= kbs) {
                current_ = s;
                break;
            }
        return true;
    }
    int BurnSpeed() const override { return current_; }
    // The integer division gives the shown factor, so 7200 with unit 150 reads "48x". When `text`
    // is set, every speed gets the same name, which lets a test give several speeds one text.
    QString SpeedToText(int kbs) const override { return text.isEmpty() ? QString("%1x").arg(kbs / unit_) : text; }
    QVector<int> set;
    QString text;   // a fixed text instead of the computed one
private:
    QVector<int> speeds_;
    int unit_;
    int current_ = 0;
};

}   // namespace

class TestFigures : public QObject {
    Q_OBJECT
private slots:
    // Fixes the default locale for every test, so the expected number texts do not depend on the
    // machine the tests run on.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void speedListWithoutDisc_data();
    void speedListWithoutDisc();
    void speedListFromTheEngine();
    void speedListWithoutNumber();
    void writeSpeed_data();
    void writeSpeed();
    void discType();

    void averageSpeed_data();
    void averageSpeed();
    void remainingTime();
    void sizesAndHeader();
    void progress();
    void prepareOutcome_data();
    void prepareOutcome();
    void totals();
    void finish_data();
    void finish();

    void verifyReadsEveryFile();
    void verifyCancelled();
};

// Each row gives the disc size index, whether the compilation is an audio CD, and the unit and
// entries expected. With an audio compilation the CD list comes back even for size index 6, the
// same index as the Blu-ray row.
void TestFigures::speedListWithoutDisc_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("entries");
    const QStringList cd{"52x", "32x", "24x", "16x", "8x", "4x"};
    QTest::newRow("CD") << 0 << false << 150 << cd;
    QTest::newRow("DVD DL") << 2 << false << 1385 << QStringList{"16x", "12x", "8x", "6x", "4x", "2x"};
    QTest::newRow("Blu-ray XL 128") << 6 << false << 4495 << QStringList{"6x", "4x", "2x", "1x"};
    QTest::newRow("audio CD, whatever the disc size") << 6 << true << 150 << cd;
}

void TestFigures::speedListWithoutDisc()
{
    QFETCH(int, size);
    QFETCH(bool, audio);
    QFETCH(int, unit);
    QFETCH(QStringList, entries);
    // The engine's one speed would read "48x", and no row lists it. So the expected lists come
    // from the disc size or audio choice, not from the engine.
    FakeSpeeds engine({7200}, 150);
    const SpeedList list = BuildSpeedList(engine, true, size, false, false,
                                          audio ? NoDiscSpeeds::AudioCd : NoDiscSpeeds::OfDiscSize);
    QCOMPARE(list.entries, entries);
    QCOMPARE(list.driveSpeedUnit, unit);
    // Without a disc the first, highest entry is the one chosen.
    QCOMPARE(list.selected, 0);
}

void TestFigures::speedListFromTheEngine()
{
    // Maximum 7200 KB/s named 48x: unit 150, every step down to 150 KB/s tried, each text once.
    FakeSpeeds engine({7200, 6000, 4800, 3600, 2400, 1200}, 150);
    SpeedList list = BuildSpeedList(engine, false, 0, false, false);
    QCOMPARE(list.driveSpeedUnit, 150);
    QCOMPARE(list.entries, (QStringList{"48x", "40x", "32x", "24x", "16x", "8x"}));
    // The first request is -1, the engine's maximum (7200). Then 47 more requests follow, from
    // 7050 down to 150 in steps of 150. The six distinct speeds they land on give the six entries.
    QCOMPARE(engine.set.first(), -1);
    QCOMPARE(engine.set.size(), 1 + 47);
    QCOMPARE(engine.set.last(), 150);
    QCOMPARE(list.selected, 0);

    // With the fourth argument set, the choice is the last of the six entries (8x). With the fifth
    // argument set, it is index 1 (40x).
    QCOMPARE(BuildSpeedList(engine, false, 0, true, false).selected, 5);   // lowest
    QCOMPARE(BuildSpeedList(engine, false, 0, false, true).selected, 1);   // optimal
    FakeSpeeds single({1385}, 1385);
    // A lone speed of 1385 with unit 1385 reads "1x". With one entry, asking for the optimal speed
    // still selects index 0.
    QCOMPARE(BuildSpeedList(single, false, 1, false, true).entries, QStringList{"1x"});
    QCOMPARE(BuildSpeedList(single, false, 1, false, true).selected, 0);

    // Rounded up: 11080 KB/s named 8x gives 1385.
    FakeSpeeds dvd({11080, 5540}, 1385);
    QCOMPARE(BuildSpeedList(dvd, false, 1, false, false).driveSpeedUnit, 1385);
}

void TestFigures::speedListWithoutNumber()
{
    // Both speeds are named "max", so the list keeps one entry, and no factor can be read from it
    // to derive a unit.
    FakeSpeeds engine({7200, 3600}, 150);
    engine.text = "max";
    const SpeedList list = BuildSpeedList(engine, false, 0, false, false);
    QCOMPARE(list.entries, QStringList{"max"});
    QCOMPARE(list.driveSpeedUnit, 0);
    // With unit 0 the selected entry cannot be turned into KB/s. The answer is -1, the same value
    // as for the maximum.
    QCOMPARE(WriteSpeedKbs(list.entries, list.selected, false, list.driveSpeedUnit), -1);
}

void TestFigures::writeSpeed_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("low");
    QTest::addColumn<int>("kbs");
    const QStringList cd{"48x", "40x", "16x"};
    // Entry 0 and a single-entry list both mean the maximum (-1). Other entries multiply their
    // factor by the unit: 16 x 150 = 2400. The low flag gives 1 whatever entry is selected, and a
    // selection of -1 also means the maximum.
    QTest::newRow("entry 0 is the maximum") << cd << 0 << false << -1;
    QTest::newRow("16x of 150") << cd << 2 << false << 2400;
    QTest::newRow("lowest whatever is shown") << cd << 0 << true << 1;
    QTest::newRow("one entry is the maximum") << QStringList{"8x"} << 0 << false << -1;
    QTest::newRow("no selection") << cd << -1 << false << -1;
}

void TestFigures::writeSpeed()
{
    QFETCH(QStringList, entries);
    QFETCH(int, selected);
    QFETCH(bool, low);
    QFETCH(int, kbs);
    QCOMPARE(WriteSpeedKbs(entries, selected, low, 150), kbs);
}

void TestFigures::discType()
{
    // Both DVD-RW recording modes are named by their type code as plain "DVD-RW", not by the
    // longer medium text.
    TMediumInfo m;
    m.MediumType = "DVD-RW Restricted Overwrite";
    m.MediumTypeCode = mtcDVD_RW_RO;
    QCOMPARE(DiscType(m), QString("DVD-RW"));
    m.MediumTypeCode = mtcDVD_RW_SR;
    QCOMPARE(DiscType(m), QString("DVD-RW"));
    m.MediumType = "DVD+R";
    m.MediumTypeCode = mtcDVD_PLUS_R;
    QCOMPARE(DiscType(m), QString("DVD+R"));
    QCOMPARE(DiscType(m, DiscTypeNames::WithBluRayLayers), QString("DVD+R"));
    // The audio CD compiler names the layers of a Blu-ray disc by its size.
    m.MediumType = "BD-R";
    m.MediumTypeCode = mtcBluray_R;
    // The sizes probe the layer thresholds: just below 50050629632 bytes (twice the single-layer
    // size) is still one layer, that size itself is DL, and 100103356416 is DL XL. Without the
    // layer option the name stays "BD-R".
    const struct {
        qint64 size;
        const char *text;
    } layers[] = {{25025314816LL, "BD-R"},
                  {50050629632LL - 1, "BD-R"},
                  {50050629632LL, "BD-R DL"},
                  {100103356416LL, "BD-R DL XL"}};
    for (const auto &l : layers) {
        m.MediumSize = l.size;
        QCOMPARE(DiscType(m, DiscTypeNames::WithBluRayLayers), QString(l.text));
        QCOMPARE(DiscType(m), QString("BD-R"));
    }
}

void TestFigures::averageSpeed_data()
{
    QTest::addColumn<double>("written");
    QTest::addColumn<qint64>("ticks");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");   // empty: nothing to show
    // The written figure includes a start mark of 10,000,000 bytes. 11357 x 1024 x 10 bytes past
    // it over 10 ticks is 11357 KB/s, and 11357 / 1385 is 8.2x. In the second row 1500 KB/s / 150
    // is exactly 10, shown without decimals.
    QTest::newRow("8.2x") << 10000000.0 + 11357.0 * 1024 * 10 << qint64(10) << 1385 << "8.2x (11357 KB/s)";
    QTest::newRow("whole factor without decimals") << 10000000.0 + 1500.0 * 1024 << qint64(1) << 150 << "10x (1500 KB/s)";
    // No text when no time has passed, when there is no unit, or when the written figure is not
    // past the start mark.
    QTest::newRow("zero elapsed time") << 50000000.0 << qint64(0) << 150 << "";
    QTest::newRow("no unit") << 50000000.0 << qint64(3) << 0 << "";
    QTest::newRow("below the start mark") << 9999999.0 << qint64(3) << 150 << "";
    QTest::newRow("exactly at the start mark") << 10000000.0 << qint64(3) << 150 << "";
}

void TestFigures::averageSpeed()
{
    QFETCH(double, written);
    QFETCH(qint64, ticks);
    QFETCH(int, unit);
    QFETCH(QString, text);
    // An absent result becomes an empty string, so the rows that expect no text compare against
    // "".
    QCOMPARE(AverageSpeedText(written, ticks, unit).value_or(QString()), text);
}

void TestFigures::remainingTime()
{
    // 100 MB past the mark in 10 s of a 310 MB image: 31 s in all at that pace, 21 s to go.
    QCOMPARE(RemainingSeconds(1e7 + 1e8, 3.1e8, 10).value_or(-1), 21);
    // At the start mark nothing has been written past it, so no estimate is given. With zero
    // elapsed time there is none either.
    QVERIFY(!RemainingSeconds(1e7, 7e8, 5));
    QVERIFY(!RemainingSeconds(5e7, 7e8, 0));
}

void TestFigures::sizesAndHeader()
{
    // 700 x 1048576 bytes reads as 700 MB, and 1073741824 bytes (1 GiB) as "1,024 MB". 4.37 GiB
    // switches to GB with two decimals.
    QCOMPARE(FilesLine(1234, 700.0 * 1048576), QString("1234 files (700 MB)"));
    QCOMPARE(ImageSizeText(1073741824.0), QString("1,024 MB"));
    QCOMPARE(ImageSizeText(4.37 * 1073741824.0), QString("4.37 GB"));
    // The first two header lines come back as given. The third joins the disc type, the file
    // system and the speed in KB/s with ", ".
    QCOMPARE(LogHeader("Data Disc - Quellmore", "D: QMEMU Writer", "DVD+R", "ISO Level 2", 11080),
             (QStringList{"Data Disc - Quellmore", "D: QMEMU Writer", "DVD+R, ISO Level 2, 11080 KB/s"}));
    // The copy index counts from zero: index 1 of 3 is "Disc #2 of 3".
    QCOMPARE(CopyLine(1, 3), QString("Disc #2 of 3"));
}

void TestFigures::progress()
{
    ProgressView v = ProgressFigures(49.5f, 87.4f, 350.0 * 1048576, 700.0 * 1048576, false, 40, "Writing to disc...", "Data");
    // The buffer figure 87.4 is rounded to 87.
    QCOMPARE(v.buffer.value_or(-1), 87);
    QCOMPARE(v.disc.value_or(-1), 50);   // halves to the even neighbour
    QCOMPARE(v.action, QString("Writing to disc... 50%"));
    QCOMPARE(v.caption, QString("50% Data"));
    QCOMPARE(v.written.value_or(QString()), QString("350 of 700 MB written"));

    // A disc figure above 100 (101), a buffer figure above 100 (120) and more written than the
    // total (800 of 700) each leave their figure out. The caption still reads 100%.
    v = ProgressFigures(101.0f, 120.0f, 800.0, 700.0, false, 100, "W", "Data");
    QVERIFY(!v.buffer && !v.disc && !v.written);
    QCOMPARE(v.caption, QString("100% Data"));
    // With the fifth argument set, the caption reads 100% even though the disc figure is 10.
    QCOMPARE(ProgressFigures(10.0f, 0, 0, 0, true, 0, "W", "Data").caption, QString("100% Data"));
}

void TestFigures::prepareOutcome_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("walkErrors");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");
    // The outcome kinds are stored as ints so that they can be test-data columns.
    const int start = PrepareOutcome::Start, cancel = PrepareOutcome::Cancelled, failed = PrepareOutcome::Failed;
    QTest::newRow("go") << false << 0 << 0 << start << "";
    // A cancel decides the outcome even when an engine error and walk errors are also present.
    QTest::newRow("cancel wins") << true << 145 << 3 << cancel << "Operation cancelled by user";
    QTest::newRow("175") << false << 175 << 0 << failed
                         << "Prepare process failed (ISO file system cannot handle any file with size more than 2GB. Switch to "
                            "UDF only (without ISO9660).)";
    QTest::newRow("145") << false << 145 << 0 << failed << "Prepare process failed (There is not enough space on the disc)";
    // A code with no text of its own is shown as the code followed by the engine's text.
    QTest::newRow("other code") << false << 33 << 1 << failed << "Prepare process failed (33 engine text)";
    // The engine's reason is worth more than the bare count of the walk's errors.
    QTest::newRow("175 before walk errors") << false << 175 << 4 << failed
                                            << "Prepare process failed (ISO file system cannot handle any file with size more "
                                               "than 2GB. Switch to UDF only (without ISO9660).)";
    // With no engine error, walk errors alone give the bare failure line, with no reason in
    // brackets.
    QTest::newRow("walk errors alone") << false << 0 << 2 << failed << "Prepare process failed";
}

void TestFigures::prepareOutcome()
{
    QFETCH(bool, cancelled);
    QFETCH(int, error);
    QFETCH(int, walkErrors);
    QFETCH(int, kind);
    QFETCH(QString, line);
    const PrepareOutcome o = DecidePrepareOutcome(cancelled, error, "engine text", walkErrors);
    QCOMPARE(int(o.kind), kind);
    // Everything up to the first "] " is cut away, so the time stamp that opens a log line takes
    // no part in the comparison.
    QCOMPARE(o.line.section("] ", 1), line);
}

void TestFigures::totals()
{
    // A count of 7 gives no totals at all. A count of 8 gives four lines: an empty line, the time,
    // the average speed and another empty line, all of kind Totals.
    QVERIFY(TotalsLines(7, "00:01:00", "8x").empty());
    const LogLines lines = TotalsLines(8, "00:01:00", "8.2x (11357 KB/s)");
    QCOMPARE(lines.size(), size_t(4));
    QCOMPARE(lines[1].first, QString("Total time: 00:01:00"));
    QCOMPARE(lines[2].first, QString("Average write speed: 8.2x (11357 KB/s)"));
    QVERIFY(lines[1].second == LogKind::Totals && lines[0].first.isEmpty() && lines[3].first.isEmpty());
}

void TestFigures::finish_data()
{
    QTest::addColumn<bool>("cancelledPrepare");
    QTest::addColumn<bool>("eject");
    QTest::addColumn<bool>("saveLog");
    QTest::addColumn<bool>("shutDown");
    QTest::addColumn<bool>("exitSwitch");
    QTest::addColumn<int>("copy");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("steps");   // unlock eject save next shutdown close
    // The first of three copies unlocks, ejects, saves the log and goes on to the next copy. The
    // last copy with nothing asked only unlocks. A cancelled preparation does nothing, not even
    // unlock.
    QTest::newRow("first of three") << false << true << true << false << false << 0 << 3 << "111100";
    QTest::newRow("last, nothing asked") << false << false << false << false << false << 2 << 3 << "100000";
    QTest::newRow("cancelled preparation keeps the tray") << true << true << false << false << false << 0 << 1 << "000000";
    // A shut-down or the exit switch saves the log even when saving was not asked for, and both
    // close. The shut-down is held back while copies remain: with 2 copies the first copy only
    // unlocks and goes on.
    QTest::newRow("shut-down after a failure saves the log") << false << true << false << true << false << 0 << 1 << "111011";
    QTest::newRow("exit switch saves the log") << false << false << false << false << true << 0 << 1 << "101001";
    QTest::newRow("shut-down waits for the last copy") << false << false << false << true << false << 0 << 2 << "100100";
}

void TestFigures::finish()
{
    QFETCH(bool, cancelledPrepare);
    QFETCH(bool, eject);
    QFETCH(bool, saveLog);
    QFETCH(bool, shutDown);
    QFETCH(bool, exitSwitch);
    QFETCH(int, copy);
    QFETCH(int, copies);
    QFETCH(QString, steps);
    const FinishSteps s = DecideFinish({cancelledPrepare, eject, saveLog, shutDown, exitSwitch, copy, copies});
    QString actual;
    // The flags are read in the same order as the letters of the steps column.
    for (bool b : {s.unlock, s.eject, s.saveLog, s.nextCopy, s.shutDown, s.close})
        actual += b ? '1' : '0';
    QCOMPARE(actual, steps);
    // Every row expects the next copy's index to be one past the current one, whether or not a
    // next copy is made.
    QCOMPARE(s.nextCopyIndex, copy + 1);
}

void TestFigures::verifyReadsEveryFile()
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("disc/SUB");
    QDir(tmp.path()).mkpath("src");
    const auto write = [&](const QString &rel, const QByteArray &data) {
        QFile f(tmp.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // The disc folder holds an empty file, a hidden file, a 200000-byte file whose source matches
    // it, and a file with its permissions removed.
    write("disc/EMPTY.TXT", {});
    write("disc/.hidden", "h");
    write("disc/SUB/DATA.BIN", QByteArray(200000, 'd'));
    write("src/data", QByteArray(200000, 'd'));
    write("disc/SUB/UNREADABLE", "secret");
    // With no permissions the file cannot be opened unless the test runs as root, which is what
    // the check at `root` finds out.
    QFile::setPermissions(tmp.filePath("disc/SUB/UNREADABLE"), QFileDevice::Permissions());
    // The manifest keys are disc paths with backslashes, mapped to their sources. GONE.TXT has a
    // source but no file on the disc.
    const QHash<QString, QString> manifest{{"\\SUB\\DATA.BIN", tmp.filePath("src/data")},
                                           {"\\GONE.TXT", tmp.filePath("src/data")}};
    QStringList red;
    QList<qint64> checked;
    VerifyCallbacks cb;
    cb.log = [&](const QString &line, LogKind) { red << line; };
    cb.fileChecked = [&](qint64 n) { checked << n; };
    const VerifyResult r = VerifyFiles(tmp.filePath("disc"), manifest, cb);
    // Four files are checked, counting the empty and the hidden ones. GONE.TXT, absent from the
    // disc, is not among them. The per-file callback reports the running count, so its last call
    // is 4.
    QCOMPARE(r.checked, 4);
    QCOMPARE(checked.last(), 4);
    const bool root = QFile(tmp.filePath("disc/SUB/UNREADABLE")).open(QIODevice::ReadOnly);
    QCOMPARE(r.failed, root ? 1 : 2);   // the missing source, and the unreadable file unless run as root
    QVERIFY2(red.contains("File missing on the disc: " + tmp.filePath("disc") + "/GONE.TXT"), qPrintable(red.join('\n')));
    QCOMPARE(VerifyResultLine(r).second, LogKind::Error);
    QVERIFY(VerifyResultLine(r).first.endsWith("Verify process failed"));

    // The SUB folder alone holds two files. The result is rebuilt with no failures, so the success
    // text can be checked whether or not the unreadable file failed.
    const VerifyResult good = VerifyFiles(tmp.filePath("disc/SUB"), {}, cb);
    QCOMPARE(VerifyResultLine({good.checked, 0, false}).first.section("] ", 1),
             QString("Verify process completed successfully (2 files checked)"));
    // A folder that does not exist gives the failed line.
    QVERIFY(VerifyResultLine(VerifyFiles(tmp.filePath("nothing"), {}, cb)).first.endsWith("Verify process failed"));
}

void TestFigures::verifyCancelled()
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("disc");
    // Two files of 300000 bytes each, so the first file is read in more than one block.
    for (const char *name : {"A.BIN", "B.BIN"}) {
        QFile f(tmp.filePath(QString("disc/") + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300000, 'x'));
    }
    bool cancel = false;
    int blocks = 0;
    QStringList red;
    VerifyCallbacks cb;
    cb.cancelled = [&] { return cancel; };
    cb.fileProgress = [&](int) { cancel = ++blocks == 2; };   // the user cancels inside the first file
    cb.log = [&](const QString &line, LogKind) { red << line; };
    // The manifest names C.BIN, which is not on the disc. Since the run is cancelled, the test
    // expects nothing logged, so that file is never reported as absent.
    const VerifyResult r = VerifyFiles(tmp.filePath("disc"), {{"\\C.BIN", "/nowhere"}}, cb);
    QVERIFY(r.cancelled);
    // A file cancelled partway through is neither counted as checked nor as failed. The result
    // line is still of kind Error.
    QCOMPARE(r.checked, 0);
    QCOMPARE(r.failed, 0);
    QVERIFY(red.isEmpty());
    const auto [line, kind] = VerifyResultLine(r);
    QVERIFY(line.endsWith("Verify process cancelled"));
    QVERIFY(!line.contains("successfully"));
    QCOMPARE(kind, LogKind::Error);
}

QTEST_MAIN(TestFigures)
#include "tst_burn_figures.moc"
