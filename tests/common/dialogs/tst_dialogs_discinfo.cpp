// Disc information (Tfrm_Fennaway): the summary rows and the session tree of emulated discs.

#include "DialogTestHost.h"

#include "common/dialogs/unit_Fennaway.h"
#include "tests/support/Files.h"

#include <QLocale>
#include <QTest>

using namespace tessamond::devices::emu;
using namespace qmtest;

Q_DECLARE_METATYPE(Medium)

// A track image holding only volume descriptors from sector 16 on: "pvd" (ISO 9660), "boot" (El
// Torito boot record), "joliet", "term" (set terminator), "bea", "nsr" (UDF), "tea".
static QString VolumeDescriptors(const QTemporaryDir &dir, const QString &name, const QStringList &kinds)
{
    // Sixteen zeroed 2048-byte sectors come first, so the first descriptor starts at sector 16
    // (byte 32768) and each following one occupies the next sector.
    QByteArray data(16 * 2048, '\0');
    for (const QString &kind : kinds) {
        QByteArray s(2048, '\0');
        // Each descriptor gets its type in byte 0, a five-character identifier in bytes 1 to 5 and
        // version 1 in byte 6.
        auto put = [&](int type, const char *id) {
            s[0] = char(type);
            s.replace(1, 5, id);
            s[6] = 1;
        };
        if (kind == "pvd")
            put(1, "CD001");
        else if (kind == "boot") {
            put(0, "CD001");
            // The boot system identifier is written from byte 7.
            s.replace(7, 23, "EL TORITO SPECIFICATION");
        } else if (kind == "joliet") {
            put(2, "CD001");
            // This escape sequence at byte 88 marks the supplementary descriptor as Joliet.
            s.replace(88, 3, "%/E");
        } else if (kind == "term")
            put(255, "CD001");
        else if (kind == "bea")
            put(0, "BEA01");
        else if (kind == "nsr")
            put(0, "NSR02");
        else if (kind == "tea")
            put(0, "TEA01");
        // A kind outside the list still appends one all-zero sector, so every entry in kinds takes
        // exactly one sector.
        data += s;
    }
    return WriteFile(dir.filePath(name), data);
}

static Track Sized(Track t, qint64 sectors)
{
    t.sectors = sectors;
    return t;
}

class tst_DiscInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void discInformation_data();
    void discInformation();
    void noDisc();
    void fileSystemText_data();
    void fileSystemText();

private:
    QTemporaryDir fixtures;
};

// With the US English locale, a number such as 512000 sectors is shown as "1,000 MB", with the
// comma the expected rows depend on.
void tst_DiscInfo::initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

void tst_DiscInfo::discInformation_data()
{
    QTest::addColumn<Medium>("medium");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("images");   // tree images in line order

    Medium multi;
    multi.type = mtcDVD_PLUS_R;
    multi.status = mtIncompleteDisk;
    multi.capacity = 512000;   // 1000 MB
    // Each sector holds 2048 bytes. 2560 sectors make 5 MB and 1536 make 3 MB, giving 8 MB used
    // and 992 of 1000 MB free. The third session's track has 0 sectors and no image, so it reads
    // "0 MB, Empty".
    multi.sessions
        << Session{{Sized(dataTrack(VolumeDescriptors(fixtures, "udf.img", {"pvd", "term", "bea", "nsr", "tea"})), 2560)}}
        << Session{{Sized(dataTrack(VolumeDescriptors(fixtures, "boot.img", {"pvd", "boot", "joliet", "term"})), 1536)}}
        << Session{{Sized(dataTrack(QString()), 0)}};
    // In the expected image list, data discs use 0 for the disc line, 1 for each session and 2 for
    // each track. The audio row uses 4 for the disc and 3 for its tracks.
    QTest::newRow("multisession DVD+R") << multi
                                        << QStringList{"Disc type: DVD+R",
                                                       "Disc status: Incomplete disc",
                                                       "Disc space: 1,000 MB",
                                                       "Used space: 8 MB",
                                                       "Free space: 992 MB",
                                                       "Sessions: 3",
                                                       "DVD+R",
                                                       "  Session 01 (5 MB)",
                                                       "    Track 01: 5 MB, UDF/ISO9660",
                                                       "  Session 02 (3 MB)",
                                                       "    Track 02: 3 MB, ISO9660/Bootable",
                                                       "  Session 03 (0 MB)",
                                                       "    Track 03: 0 MB, Empty"}
                                        << QList<int>{0, 1, 2, 1, 2, 1, 2};

    Medium audio;
    audio.type = mtcCD_R;
    audio.status = mtCompleteDisk;
    audio.capacity = 360000;
    // 1024 sectors make 2 MB and 512 make 1 MB, for 3 MB used. The capacity of 360000 sectors is
    // 703.125 MB, shown as 703 MB. The free space reads 0 MB because the disc is complete.
    Track first = Sized(audioTrack(QString()), 1024), second = Sized(audioTrack(QString()), 512);
    audio.sessions << Session{{first, second}};
    QTest::newRow("audio CD") << audio << QStringList{"Disc type: CD-R",   "Disc status: Complete disc", "Disc space: 703 MB",
                                                      "Used space: 3 MB",  "Free space: 0 MB",           "Sessions: 1",
                                                      "Audio CD",          "  Session 01 (3 MB)",        "    Track 01: 2 MB",
                                                      "    Track 02: 1 MB"}
                              << QList<int>{4, 1, 3, 3};

    Medium rewritable;
    rewritable.type = mtcDVD_PLUS_RW;
    rewritable.status = mtCompleteDisk;
    rewritable.capacity = 512000;
    // 100 sectors is 204800 bytes, under 1 MB, so the track line shows 0 MB. The expected used
    // space is also 0 MB and the status is Empty.
    rewritable.sessions << Session{{Sized(dataTrack(QString()), 100)}};
    QTest::newRow("DVD+RW without a file system is blank although complete") << rewritable
                                                                             << QStringList{"Disc type: DVD+RW",
                                                                                            "Disc status: Empty disc",
                                                                                            "Disc space: 1,000 MB",
                                                                                            "Used space: 0 MB",
                                                                                            "Free space: 1,000 MB",
                                                                                            "Sessions: 1",
                                                                                            "DVD+RW",
                                                                                            "  Session 01 (0 MB)",
                                                                                            "    Track 01: 0 MB"}
                                                                             << QList<int>{0, 1, 2};
}

void tst_DiscInfo::discInformation()
{
    QFETCH(Medium, medium);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, images);

    // MakeDrive takes the medium type, and the row's full medium then replaces the drive's default
    // medium.
    Drive drive = MakeDrive('D', medium.type);
    drive.medium = medium;
    Description description;
    description.drives << drive;
    EmulatedDrives drives(description);
    DialogTestHost host;
    // StartUp runs the init dialog first; eraseRefusedToStart shows that an engine never started
    // refuses work.
    host.StartUp();
    host.ReadDisc(0);
    QCOMPARE(host.noDisc, false);

    Tfrm_Fennaway dialog(&host, host);
    // The expected lines are the six summary rows followed by one line per tree item.
    QCOMPARE(unit_Fennaway::DiscInfoLines(dialog.Info()), lines);

    // The dialog shows the same: six rows, and the whole tree expanded with its images.
    QCOMPARE(dialog.lw_Info->topLevelItemCount(), 6);
    // Row 1, column 1 holds the text after ": " in the summary line, such as "Incomplete disc".
    QCOMPARE(dialog.lw_Info->topLevelItem(1)->text(1), lines[1].section(QStringLiteral(": "), 1));
    QStringList treeLines;
    QList<int> treeImages;
    // The walk indents two spaces per level of depth so its output matches the expected lines from
    // index 6 onwards, and it collects each item's UserRole image alongside.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        QVERIFY(item->childCount() == 0 || item->isExpanded());
        treeLines << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        treeImages << item->data(0, Qt::UserRole).toInt();
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    QCOMPARE(dialog.tv_Disc->topLevelItemCount(), 1);
    walk(dialog.tv_Disc->topLevelItem(0), 0);
    QCOMPARE(treeLines, lines.mid(6));
    QCOMPARE(treeImages, images);
}

void tst_DiscInfo::noDisc()
{
    // An empty drive: one row and no tree, and the engine is not asked (an inactive engine would
    // set its error).
    DialogTestHost host;
    // With noDisc set, no ReadDisc is needed and the engine stays inactive.
    host.noDisc = true;
    Tfrm_Fennaway dialog(&host, host);
    QCOMPARE(unit_Fennaway::DiscInfoLines(dialog.Info()), QStringList{"No disc"});
    QCOMPARE(dialog.tv_Disc->topLevelItemCount(), 0);
    // A last error of 0 shows that the dialog made no call to the engine.
    QCOMPARE(host.sdk.LastError(), 0);
}

void tst_DiscInfo::fileSystemText_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<QString>("text");
    // A size of 0 gives ", Empty" whatever the file system flags are.
    QTest::newRow("empty track") << 0 << int(fstISO9660) << ", Empty";
    QTest::newRow("UDF before ISO 9660") << 10 << int(fstISO9660 | fstUDF) << ", UDF/ISO9660";
    // The names always come out in the order UDF, ISO9660, Bootable, whatever order the flags were
    // combined in.
    QTest::newRow("bootable last") << 10 << int(fstBootable | fstISO9660 | fstJoliet | fstUDF) << ", UDF/ISO9660/Bootable";
    // When no name results, the text is empty and has no leading comma.
    QTest::newRow("Joliet alone is not named") << 10 << int(fstJoliet) << "";
    QTest::newRow("unknown") << 10 << int(fstUnknown) << "";
}

void tst_DiscInfo::fileSystemText()
{
    QFETCH(int, size);
    QFETCH(int, fileSystem);
    QFETCH(QString, text);
    TTrackInfo track;
    track.Size = size;
    track.FileSystem = fileSystem;
    QCOMPARE(unit_Fennaway::FileSystemText(track), text);
}

QTEST_MAIN(tst_DiscInfo)
#include "tst_dialogs_discinfo.moc"
