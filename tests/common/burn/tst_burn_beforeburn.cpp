// What the Burn command does with the disc in the drive, and the volume label.
#include "common/burn/BeforeBurn.h"

#include <QTest>

using namespace burn;

// Data-driven tests of the Burn command's choice (DecideBeforeBurn), the disc label
// (PrepareDiscLabel, BurnVolumeLabel) and the medium classes; QtTest runs each slot once per row
// that its _data slot adds, so a new case is a new row, not new code.
class TestBeforeBurn : public QObject {
    Q_OBJECT
private slots:
    void decision_data();
    void decision();
    void audioDecision_data();
    void audioDecision();
    void blankOnlyDecision_data();
    void blankOnlyDecision();
    void promptTexts_data();
    void promptTexts();
    void label_data();
    void label();
    void speedUnitAndClasses();
};

namespace {
// The file check the requests get: only "/boot.img" exists, so a row with "/gone.img" or a blank
// path ends in MissingBootImage and a row with "/boot.img" gets past the image check.
bool Exists(const QString &path) { return path == "/boot.img"; }
}

// The columns mirror MediumFacts (noDisc, code, status, used, free, track1) and BurnRequest (boot,
// multiDVD, bootImage); kind and blank are what the decision must report.
void TestBeforeBurn::decision_data()
{
    QTest::addColumn<bool>("noDisc");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<int>("track1");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<bool>("multiDVD");
    QTest::addColumn<QString>("bootImage");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("blank");

    // The enum values are copied into ints so the rows can stream them into the int column "kind",
    // which decision() compares with int(d.kind).
    const int start = BurnDecision::Start, insert = BurnDecision::InsertPrompt, erase = BurnDecision::EraseQuestion,
              noBoot = BurnDecision::MissingBootImage;
    //                                    noDisc code status used   free   track1  boot   multi  image        kind    blank
    QTest::newRow("no disc") << true << 0 << 0 << 0LL << 0LL << 0 << false << false << "" << insert << false;
    // With no disc, boot mode without an image still gives InsertPrompt, not MissingBootImage: the
    // empty drive is reported first.
    QTest::newRow("no disc, boot without image") << true << 0 << 0 << 0LL << 0LL << 0 << true << false << "" << insert << false;
    QTest::newRow("blank CD-R") << false << 2 << 0 << 0LL << 700LL << 0 << false << false << "" << start << true;
    QTest::newRow("appendable CD-R") << false << 2 << 1 << 100LL << 600LL << 0 << false << false << "" << start << false;
    // Status 2 with no free space gives InsertPrompt, while the appendable CD-R above (status 1,
    // 600 free) gives Start with blank false.
    QTest::newRow("closed CD-R") << false << 2 << 2 << 700LL << 0LL << 0 << false << false << "" << insert << false;
    // An open disc with zero free space is refused like a closed one: free space counts, not the
    // status alone.
    QTest::newRow("full but open DVD-R") << false << 5 << 1 << 4700LL << 0LL << 0 << false << false << "" << insert << false;
    QTest::newRow("closed CD-RW: erase") << false << 3 << 2 << 700LL << 0LL << 0 << false << false << "" << erase << false;
    QTest::newRow("DVD+RW with ISO 9660: erase")
        << false << 10 << 2 << 0LL << 4700LL << (fstISO9660 | fstJoliet) << false << false << "" << erase << false;
    QTest::newRow("DVD+RW with UDF: erase") << false << 10 << 2 << 0LL << 4700LL << int(fstUDF) << false << false << "" << erase
                                            << false;
    // The Joliet flag alone on track 1 is not a file system to erase, so the disc is written;
    // compare the boot row below, where the same disc gives EraseQuestion.
    QTest::newRow("DVD+RW with Joliet flag only: writable")
        << false << 10 << 2 << 0LL << 4700LL << int(fstJoliet) << false << false << "" << start << false;
    // A rewritable disc with status 2 but no known file system counts as blank and is written at
    // once.
    QTest::newRow("formatted BD-RE without file system")
        << false << 19 << 2 << 0LL << 25000LL << int(fstUnknown) << false << false << "" << start << true;
    // With multiDVD a continued disc with room is written on (Start); the next row, with free 0,
    // falls back to EraseQuestion.
    QTest::newRow("continued DVD+RW with room")
        << false << 10 << 2 << 0LL << 100LL << int(fstISO9660) << false << true << "" << start << false;
    QTest::newRow("continued DVD+RW full: erase")
        << false << 10 << 2 << 0LL << 0LL << int(fstISO9660) << false << true << "" << erase << false;
    QTest::newRow("DVD-ROM") << false << 4 << 2 << 4700LL << 0LL << 0 << false << false << "" << insert << false;
    QTest::newRow("boot: blank DVD-R") << false << 5 << 0 << 0LL << 4700LL << 0 << true << false << "/boot.img" << start << true;
    // Boot mode needs an empty disc: the appendable CD-R that a plain request writes on (blank
    // false) is refused here.
    QTest::newRow("boot: appendable CD-R is not empty")
        << false << 2 << 1 << 100LL << 600LL << 0 << true << false << "/boot.img" << insert << false;
    QTest::newRow("boot: used CD-RW: erase")
        << false << 3 << 1 << 100LL << 600LL << 0 << true << false << "/boot.img" << erase << false;
    QTest::newRow("boot: DVD+RW with Joliet flag is not blank")
        << false << 10 << 2 << 0LL << 4700LL << int(fstJoliet) << true << false << "/boot.img" << erase << false;
    // A path of only spaces counts as no image; blank is still reported as true for this blank
    // DVD-R.
    QTest::newRow("boot: blank image path") << false << 5 << 0 << 0LL << 4700LL << 0 << true << false << "   " << noBoot << true;
    QTest::newRow("boot: missing image") << false << 5 << 0 << 0LL << 4700LL << 0 << true << false << "/gone.img" << noBoot
                                         << true;
}

// blank and speedUnit are checked only with a disc in the drive; the speed unit must equal
// SpeedUnitFor(code) for every such row.
void TestBeforeBurn::decision()
{
    QFETCH(bool, noDisc);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(qint64, used);
    QFETCH(qint64, free);
    QFETCH(int, track1);
    QFETCH(bool, boot);
    QFETCH(bool, multiDVD);
    QFETCH(QString, bootImage);
    QFETCH(int, kind);
    QFETCH(bool, blank);

    MediumFacts facts;
    facts.noDisc = noDisc;
    facts.medium.MediumTypeCode = code;
    facts.medium.MediumStatus = status;
    facts.medium.MediumUsedSize = used;
    facts.medium.MediumFreeSize = free;
    facts.track1FileSystem = track1;
    BurnRequest request;
    request.bootMode = boot;
    request.multiDVD = multiDVD;
    request.bootImage = bootImage;
    request.fileExists = &Exists;
    const BurnDecision d = DecideBeforeBurn(facts, request);
    QCOMPARE(int(d.kind), kind);
    if (!noDisc) {
        QCOMPARE(d.blank, blank);
        QCOMPARE(d.speedUnit, SpeedUnitFor(code));
    }
}

// An audio CD takes CD codes only: a blank DVD-R or BD-RE gives InsertPrompt with the kind-of-disc
// message.
void TestBeforeBurn::audioDecision_data()
{
    QTest::addColumn<bool>("noDisc");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const int start = BurnDecision::Start, insert = BurnDecision::InsertPrompt, erase = BurnDecision::EraseQuestion;
    QTest::newRow("no disc") << true << 0 << 0 << insert << "There is no disc in the drive.";
    QTest::newRow("blank CD-R") << false << int(mtcCD_R) << 0 << start << "";
    QTest::newRow("blank CD-RW") << false << int(mtcCD_RW) << 0 << start << "";
    // An audio CD is one session from the start of the disc: an appendable CD-R is used.
    QTest::newRow("appendable CD-R") << false << int(mtcCD_R) << 1 << insert << "The disc is not empty.";
    QTest::newRow("closed CD-R") << false << int(mtcCD_R) << 2 << insert << "The disc is not empty.";
    QTest::newRow("pressed CD") << false << int(mtcCD_ROM) << 2 << insert << "The disc is not empty.";
    // A used CD-RW is offered for erasing with an empty message, like the blank discs that start.
    QTest::newRow("used CD-RW: erase") << false << int(mtcCD_RW) << 2 << erase << "";
    QTest::newRow("blank DVD-R") << false << int(mtcDVD_R) << 0 << insert
                                 << "Your compilation cannot be written on this kind of disc.";
    QTest::newRow("blank BD-RE") << false << int(mtcBluray_RE) << 0 << insert
                                 << "Your compilation cannot be written on this kind of disc.";
}

void TestBeforeBurn::audioDecision()
{
    QFETCH(bool, noDisc);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(int, kind);
    QFETCH(QString, message);
    MediumFacts facts;
    facts.noDisc = noDisc;
    facts.medium.MediumTypeCode = code;
    facts.medium.MediumStatus = status;
    // 700 << 20 is 734003200 bytes, so lack of free space is never the reason in these rows.
    facts.medium.MediumFreeSize = 700LL << 20;
    BurnRequest request;
    request.audioCd = true;
    request.discSizeIndex = 5;   // the prompts ask for a CD whatever the size
    const BurnDecision d = DecideBeforeBurn(facts, request);
    QCOMPARE(int(d.kind), kind);
    QCOMPARE(d.message, message);
    if (kind == BurnDecision::InsertPrompt)
        QCOMPARE(d.media, QString("Please insert an empty disc to continue.\n\n"
                                  "Disc required for the compilation: empty CD-R/RW"));
    // Expects 150 for a disc whose code is at most mtcCD_RW and 0 with no disc or a higher code,
    // so the refused DVD and BD rows report no speed unit.
    QCOMPARE(d.speedUnit, noDisc || code > mtcCD_RW ? 0 : 150);
}

// A media disc takes a blank disc only: a used rewritable disc is offered for erasing (any file
// system on track 1, Joliet alone too), any other used disc is not writable.
void TestBeforeBurn::blankOnlyDecision_data()
{
    QTest::addColumn<bool>("noDisc");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<int>("track1");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const int start = BurnDecision::Start, insert = BurnDecision::InsertPrompt, erase = BurnDecision::EraseQuestion;
    QTest::newRow("no disc") << true << 0 << 0 << 0LL << 0 << insert << "There is no disc in the drive.";
    QTest::newRow("blank DVD+R") << false << int(mtcDVD_PLUS_R) << 0 << 0LL << 0 << start << "";
    // The same appendable CD-R that audio refuses as "not empty" is "not writable" for a
    // blank-only request.
    QTest::newRow("appendable CD-R") << false << int(mtcCD_R) << 1 << 100LL << 0 << insert << "The disc is not writable.";
    QTest::newRow("DVD-R with data") << false << int(mtcDVD_R) << 2 << 4700LL << 0 << insert << "The disc is not writable.";
    QTest::newRow("closed CD-RW") << false << int(mtcCD_RW) << 2 << 700LL << 0 << erase << "";
    QTest::newRow("DVD+RW with UDF") << false << int(mtcDVD_PLUS_RW) << 2 << 0LL << int(fstUDF) << erase << "";
    QTest::newRow("DVD+RW with Joliet flag only") << false << int(mtcDVD_PLUS_RW) << 2 << 0LL << int(fstJoliet) << erase << "";
    QTest::newRow("formatted BD-RE without file system")
        << false << int(mtcBluray_RE) << 2 << 0LL << int(fstUnknown) << start << "";
}

void TestBeforeBurn::blankOnlyDecision()
{
    QFETCH(bool, noDisc);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(qint64, used);
    QFETCH(int, track1);
    QFETCH(int, kind);
    QFETCH(QString, message);
    MediumFacts facts;
    facts.noDisc = noDisc;
    facts.medium.MediumTypeCode = code;
    facts.medium.MediumStatus = status;
    facts.medium.MediumUsedSize = used;
    // A fixed non-zero free size, so these rows turn on status, used size and track 1 alone.
    facts.medium.MediumFreeSize = 1000;
    facts.track1FileSystem = track1;
    BurnRequest request;
    request.blankOnly = true;
    // Size index 1 gives the media line "DVD±R/RW" checked below; promptTexts shows 0, 2 and 6.
    request.discSizeIndex = 1;
    const BurnDecision d = DecideBeforeBurn(facts, request);
    QCOMPARE(int(d.kind), kind);
    QCOMPARE(d.message, message);
    if (kind == BurnDecision::InsertPrompt)
        QVERIFY2(d.media.endsWith("Disc required for the compilation: DVD±R/RW"), qPrintable(d.media));
}

// One row for each message and media wording: size 0 gives CD-R/RW, 2 gives DVD±R/RW DL, 6 gives
// BD-R/RE XL; boot switches to the "not empty" and "empty disc" wording.
void TestBeforeBurn::promptTexts_data()
{
    QTest::addColumn<bool>("noDisc");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("media");
    QTest::newRow("no disc, CD") << true << false << 0 << "There is no disc in the drive."
                                 << "Please insert a writable disc to continue.\n\nDisc required for the compilation: CD-R/RW";
    QTest::newRow("not writable, DVD DL")
        << false << false << 2 << "The disc is not writable."
        << "Please insert another disc to continue.\n\nDisc required for the compilation: DVD±R/RW DL";
    QTest::newRow("not empty, Blu-ray XL 128")
        << false << true << 6 << "The disc is not empty."
        << "Please insert an empty disc to continue.\n\nDisc required for the compilation: BD-R/RE XL";
}

void TestBeforeBurn::promptTexts()
{
    QFETCH(bool, noDisc);
    QFETCH(bool, boot);
    QFETCH(int, size);
    QFETCH(QString, message);
    QFETCH(QString, media);
    MediumFacts facts;
    facts.noDisc = noDisc;
    facts.medium.MediumTypeCode = mtcCD_R;
    // Boot rows get an appendable disc, which boot mode refuses as not empty; the others get a
    // closed CD-R with data, refused as not writable.
    facts.medium.MediumStatus = boot ? mtIncompleteDisk : mtCompleteDisk;
    facts.medium.MediumUsedSize = 1;
    BurnRequest request;
    request.bootMode = boot;
    request.discSizeIndex = size;
    // The image exists, so boot rows reach the disc check instead of MissingBootImage.
    request.bootImage = "/boot.img";
    request.fileExists = &Exists;
    const BurnDecision d = DecideBeforeBurn(facts, request);
    QCOMPARE(int(d.kind), int(BurnDecision::InsertPrompt));
    QCOMPARE(d.message, message);
    QCOMPARE(d.media, media);
}

// Placeholders match in any case (%TIME%, %Yy%); %time% is hour and minute without seconds; %disc%
// is copy + 1, so copy 1 gives "DISC_2"; a lone '%' stays as written.
void TestBeforeBurn::label_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("copy");
    QTest::addColumn<QString>("label");
    QTest::newRow("default template") << "%time%_%dd%%mm%%yyyy%" << 0 << "1405_03022027";
    QTest::newRow("capitals") << "%TIME%-%YYYY%-%Yy%" << 0 << "1405-2027-27";
    // %yyyy% must be taken before %yy%, else "%yyyy%%yy%" would not give "2027" then "27".
    QTest::newRow("four-digit year before two") << "%yyyy%%yy%" << 0 << "202727";
    QTest::newRow("second copy") << "DISC_%disc%" << 1 << "DISC_2";
    QTest::newRow("no placeholder") << "Backup 100%" << 0 << "Backup 100%";
}

void TestBeforeBurn::label()
{
    QFETCH(QString, pattern);
    QFETCH(int, copy);
    QFETCH(QString, label);
    // The 59 seconds do not round the minute up: the label reads 1405, not 1406.
    const QDateTime now(QDate(2027, 2, 3), QTime(14, 5, 59));
    QCOMPARE(PrepareDiscLabel(pattern, now, copy), label);
    // The second argument is used only when the first is true and it is not empty; otherwise the
    // label comes from the pattern.
    QCOMPARE(BurnVolumeLabel(true, QString(), pattern, now, copy), label);
    QCOMPARE(BurnVolumeLabel(false, "SESSION", pattern, now, copy), label);
    QCOMPARE(BurnVolumeLabel(true, "SESSION", pattern, now, copy), QString("SESSION"));
}

// Speed units by medium code; mtcNone gets the same unit as mtcBluray_R_RRM.
void TestBeforeBurn::speedUnitAndClasses()
{
    QCOMPARE(SpeedUnitFor(mtcCD_RW), 150);
    QCOMPARE(SpeedUnitFor(mtcBluray_RE), 4495);
    QCOMPARE(SpeedUnitFor(mtcBluray_R_RRM), 1385);
    QCOMPARE(SpeedUnitFor(mtcNone), 1385);
    // For codes 0 to 27, a disc is overwritable exactly when it is erasable and not a CD-RW.
    for (int code = 0; code <= 27; ++code) {
        QCOMPARE(IsOverwritable(code), IsErasable(code) && code != mtcCD_RW);
    }
    // A Blu-ray R in RRM counts as appendable, a BD-RE does not.
    QVERIFY(IsAppendable(mtcBluray_R_RRM) && !IsAppendable(mtcBluray_RE));
}

QTEST_MAIN(TestBeforeBurn)
#include "tst_burn_beforeburn.moc"
