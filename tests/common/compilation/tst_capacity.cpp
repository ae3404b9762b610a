/*
 * Checks two capacity helpers against fixed tables. EstimateCapacity turns totals, a file-system
 * index, a disc index and space already used by a session into required bytes, a percent and an
 * over flag. FormatCapacity then renders those figures as the total, free-space and hint texts.
 * DiscIndexForMedium maps a medium code and size to a disc index, or returns the index it was
 * given.
 */
#include "common/compilation/Capacity.h"

#include <QLocale>
#include <QtTest>

using namespace compilation;

class TestCapacity : public QObject {
    Q_OBJECT
private slots:
    // Fixes the locale so the expected texts, with their "4,488"-style thousands separators and
    // "1.00" decimals, compare the same on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void estimate_data();
    void estimate();
    void discSizeFromMedium_data();
    void discSizeFromMedium();
};

void TestCapacity::estimate_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("files");
    QTest::addColumn<qint64>("folders");
    QTest::addColumn<int>("fs");
    QTest::addColumn<int>("disc");
    QTest::addColumn<qint64>("sessionUsed");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("over");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<qint64>("required");   // exact bytes: the per-item overhead of each file system

    // With nothing added, the DVD row shows the disc's whole free space and needs zero bytes.
    QTest::newRow("empty DVD") << 0LL << 0LL << 0LL << 0 << 1 << 0LL << 0 << false << "Size on disc: 0 MB (Files: 0, Folders: 0)"
                               << "Free space: 4,488 MB" << 0LL;
    QTest::newRow("CD just over by 1295 bytes")
        << 737276000LL << 1LL << 0LL << 0 << 0 << 0LL << 100 << true << "Size on disc: 703 MB (Files: 1, Folders: 0)"
        << "Free space: 0 MB required" << 737279247LL;
    // One file under file system 1 costs 1073 bytes over its size, so this row needs exactly
    // 1073741824 bytes and is still shown in MB. The next row needs one byte more and switches to
    // GB.
    QTest::newRow("exactly 1 GiB shown in MB") << (1073741824LL - 1073LL) << 1LL << 0LL << 1 << 1 << 0LL << 22 << false
                                               << "Size on disc: 1,024 MB (Files: 1, Folders: 0)"
                                               << "Free space: 3,464 MB" << 1073741824LL;
    QTest::newRow("one byte more shown in GB")
        << (1073741824LL - 1072LL) << 1LL << 0LL << 1 << 1 << 0LL << 22 << false << "Size on disc: 1.00 GB (Files: 1, Folders: 0)"
        << "Free space: 3,464 MB" << 1073741825LL;
    // A session already holding 629145600 bytes cuts the CD's free space to 103 MB. With a size of
    // 0, the required 51960 is only the overhead of 10 files and 2 folders.
    QTest::newRow("continued CD, 600 MB used")
        << 0LL << 10LL << 2LL << 2 << 0 << 629145600LL << 85 << false << "Size on disc: 0 MB (Files: 10, Folders: 2)"
        << "Free space: 103 MB" << 51960LL;
    // File system -1 yields no required bytes and shows 0 MB, even for 5000000000 bytes of
    // content.
    QTest::newRow("no file system") << 5000000000LL << 3LL << 1LL << -1 << 1 << 0LL << 0 << false
                                    << "Size on disc: 0 MB (Files: 3, Folders: 1)"
                                    << "Free space: 4,488 MB" << 0LL;
    // Disc index 9 gives the same 4,488 MB as index 1.
    QTest::newRow("out-of-range disc counts as DVD")
        << 0LL << 0LL << 0LL << 0 << 9 << 0LL << 0 << false << "Size on disc: 0 MB (Files: 0, Folders: 0)"
        << "Free space: 4,488 MB" << 0LL;
    QTest::newRow("many files, Blu-ray XL 128") << 64000884736LL << 12345LL << 678LL << 2 << 6 << 0LL << 50 << false
                                                << "Size on disc: 59.66 GB (Files: 12,345, Folders: 678)"
                                                << "Free space: 60,982 MB" << 64057274326LL;
    QTest::newRow("UDF files and folders") << 100LL << 2LL << 3LL << 0 << 1 << 0LL << 0 << false
                                           << "Size on disc: 0 MB (Files: 2, Folders: 3)"
                                           << "Free space: 4,488 MB" << 16335LL;
    // 2146 is twice the 1073 bytes that one ISO file costs in the rows above.
    QTest::newRow("ISO file and folder") << 0LL << 1LL << 1LL << 1 << 1 << 0LL << 0 << false
                                         << "Size on disc: 0 MB (Files: 1, Folders: 1)"
                                         << "Free space: 4,488 MB" << 2146LL;
}

void TestCapacity::estimate()
{
    QFETCH(qint64, size);
    QFETCH(qint64, files);
    QFETCH(qint64, folders);
    QFETCH(int, fs);
    QFETCH(int, disc);
    QFETCH(qint64, sessionUsed);
    const Totals totals{size, files, folders};
    // The estimate alone decides required, percent and over; formatting only reads it.
    const CapacityEstimate e = EstimateCapacity(totals, fs, disc, sessionUsed);
    QTEST(e.Required, "required");
    QTEST(e.Percent, "percent");
    QTEST(e.Over(), "over");
    const CapacityTexts t = FormatCapacity(e, totals, CapacityWords{});
    QTEST(t.Total, "total");
    QTEST(t.Free, "freeText");
    // When over, the hint is pinned at 100% instead of the percent value.
    QCOMPARE(t.Hint, e.Over() ? QStringLiteral("100%") : QString::number(e.Percent) + '%');
}

void TestCapacity::discSizeFromMedium_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("index");
    QTest::newRow("CD-R") << 2 << 0LL << 0;
    QTest::newRow("DVD+R") << 11 << 0LL << 1;
    QTest::newRow("DVD+R DL") << 15 << 0LL << 2;
    // Code 18 is split by size alone: 25025314816 bytes gives index 3 and 50050629632 gives index
    // 4.
    QTest::newRow("BD-R 25") << 18 << 25025314816LL << 3;
    QTest::newRow("BD-R DL 50") << 18 << 50050629632LL << 4;
    QTest::newRow("BD-R XL 100") << 21 << 100103356416LL << 5;
    QTest::newRow("BD-R XL 128") << 19 << 128001769472LL << 6;
    // A medium code without a mapping returns the third argument, 5, unchanged.
    QTest::newRow("DD-CD leaves choice") << 13 << 0LL << 5;
    QTest::newRow("no medium leaves choice") << 0 << 0LL << 5;
}

void TestCapacity::discSizeFromMedium()
{
    QFETCH(int, code);
    QFETCH(qint64, size);
    QTEST(DiscIndexForMedium(code, size, 5), "index");
}

QTEST_GUILESS_MAIN(TestCapacity)
#include "tst_capacity.moc"
