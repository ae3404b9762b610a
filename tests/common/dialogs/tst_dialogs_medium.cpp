// Medium reading (Tfrm_ReadDisc), the insert-disc prompt (Tfrm_Insert) and erasing (Tfrm_Erase)
// on emulated drives.

#include "DialogTestHost.h"

#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_InsertDisc.h"
#include "common/dialogs/unit_Read.h"
#include "tests/support/Files.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace tessamond::devices::emu;
using namespace qmtest;

Q_DECLARE_METATYPE(Drive)

class tst_Medium : public QObject {
    Q_OBJECT
private slots:
    void discClass_data();
    void discClass();
    void readDisc_data();
    void readDisc();
    void insertPrompt_data();
    void insertPrompt();
    void erase_data();
    void erase();
    void eraseRefusedToStart();
    void elapsedText_data();
    void elapsedText();
};

void tst_Medium::discClass_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("discClass");
    // Unlisted codes such as 28 and -1 fall back to class 1, like CD codes. DVD and DDCD codes
    // give 2, and Blu-ray and HD DVD codes give 3.
    const QList<QPair<int, int>> cases{{mtcNone, 1},        {mtcCD_ROM, 1},   {mtcCD_RW, 1},    {mtcDVD_ROM, 2},
                                       {mtcDDCD_ROM, 2},    {mtcDVD_MRDL, 2}, {mtcBluray_R, 3}, {mtcHDDVD_ROM, 3},
                                       {mtcHDDVD_RW_DL, 3}, {28, 1},          {-1, 1}};
    for (const auto &[code, cls] : cases)
        QTest::addRow("code %d", code) << code << cls;
}

void tst_Medium::discClass()
{
    QFETCH(int, code);
    QFETCH(int, discClass);
    QCOMPARE(unit_Read::DiscClass(code), discClass);
}

void tst_Medium::readDisc_data()
{
    QTest::addColumn<Drive>("drive");
    QTest::addColumn<int>("isItDVD");
    QTest::addColumn<bool>("noDisc");

    // An empty drive reports class 1 with noDisc set.
    QTest::newRow("empty drive") << MakeDrive('D', mtcNone) << 1 << true;
    QTest::newRow("blank CD-R") << MakeDrive('D', mtcCD_R, mtEmptyDisk) << 1 << false;
    QTest::newRow("DVD+R DL") << MakeDrive('D', mtcDVD_RDL_Plus, mtEmptyDisk) << 2 << false;
    QTest::newRow("BD-RE") << MakeDrive('D', mtcBluray_RE, mtEmptyDisk) << 3 << false;
    Drive failing = MakeDrive('D', mtcDVD_PLUS_R, mtEmptyDisk);
    // A failed medium query (error 7) counts as no disc even with a DVD+R inside, and the class
    // falls back to 1.
    failing.faults.mediumQueryError = 7;
    QTest::newRow("medium query fails with a disc inside") << failing << 1 << true;
}

void tst_Medium::readDisc()
{
    QFETCH(Drive, drive);
    QFETCH(int, isItDVD);
    QFETCH(bool, noDisc);

    Description description;
    description.drives << drive;
    EmulatedDrives drives(description);
    DialogTestHost host;
    host.StartUp();
    QCOMPARE(host.drives->count(), 1);
    // Values of an earlier reading are replaced.
    host.isItDVD = 3;
    // Each field starts at the opposite of its expected value, so a match proves ReadDisc wrote
    // it.
    host.noDisc = !noDisc;
    host.ReadDisc(0);
    QCOMPARE(host.isItDVD, isItDVD);
    QCOMPARE(host.noDisc, noDisc);
}

enum class Answer { OKAfterLoading, Cancel, EscapeAfterTrayOpened };
Q_DECLARE_METATYPE(Answer)

void tst_Medium::insertPrompt_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("modalOK");
    QTest::newRow("OK after a disc is loaded") << Answer::OKAfterLoading << true;
    QTest::newRow("Cancel") << Answer::Cancel << false;
    QTest::newRow("Escape once the tray is open") << Answer::EscapeAfterTrayOpened << false;
}

void tst_Medium::insertPrompt()
{
    QFETCH(Answer, answer);
    QFETCH(bool, modalOK);

    Description description;
    // Only the second drive, E:, is empty, and index 1 selects it, hence the "[E:]" in the title.
    description.drives << MakeDrive('D', mtcCD_R, mtEmptyDisk) << MakeDrive('E', mtcNone);
    EmulatedDrives drives(description);
    DialogTestHost host;
    host.StartUp();
    QCOMPARE(host.drives->count(), 2);
    host.drives->setCurrentIndex(1);
    // Starting modalOK at the opposite value shows that the dialog sets it either way.
    host.modalOK = !modalOK;

    Tfrm_Insert dialog(&host, host);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Waiting for disc [E:]"));
    // open() shows the dialog window-modal without blocking, so the test can keep driving events.
    dialog.open();
    // Until the tray has been opened the prompt cannot be cancelled.
    QVERIFY(!dialog.btn_Cancel->isEnabled());
    // Neither Escape nor a user close request ends the dialog while Cancel is disabled.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    UserCloseRequest(&dialog);
    QVERIFY(dialog.isVisible());

    // The dialog opens the tray itself. The emulated drive logs an unlock followed by an eject.
    QVERIFY(WaitUntil([&] { return dialog.btn_Cancel->isEnabled(); }));
    QFile tray(mediumFolder(drives.path(), 'E') + QStringLiteral("/tray.log"));
    QVERIFY(tray.open(QIODevice::ReadOnly));
    QCOMPARE(tray.readAll(), QByteArray("unlock\neject\n"));
    QVERIFY(dialog.isVisible());

    switch (answer) {
    case Answer::OKAfterLoading: {
        Medium blank;
        blank.type = mtcDVD_R;
        blank.status = mtEmptyDisk;
        // A blank DVD-R is loaded before OK, so the later reading gives class 2.
        drives.setMedium('E', blank);
        QTest::mouseClick(dialog.btn_OK, Qt::LeftButton);
        break;
    }
    case Answer::Cancel: QTest::mouseClick(dialog.btn_Cancel, Qt::LeftButton); break;
    case Answer::EscapeAfterTrayOpened: QTest::keyClick(&dialog, Qt::Key_Escape); break;
    }
    QVERIFY(!dialog.isVisible());
    // OK sets modalOK to true, and Cancel and Escape set it to false.
    QCOMPARE(host.modalOK, modalOK);
    if (answer == Answer::OKAfterLoading) {
        host.ReadDisc(1);
        QCOMPARE(host.noDisc, false);
        QCOMPARE(host.isItDVD, 2);
    }
}

void tst_Medium::erase_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("refusal");   // injected refusal of the drive
    QTest::newRow("quick erase") << true << "";
    QTest::newRow("full erase") << false << "";
    QTest::newRow("drive refuses") << true << "Medium is write protected";
}

void tst_Medium::erase()
{
    QFETCH(bool, quick);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    Drive drive = MakeDrive('D', mtcCD_RW, mtIncompleteDisk);
    // The data session holds 64 sectors of 'x', which makes the CD-RW an incomplete disc.
    drive.medium.sessions << Session{
        {dataTrack(WriteFile(dir.filePath(QStringLiteral("session.iso")), QByteArray(2048 * 64, 'x')))}};
    // An empty string injects no refusal.
    drive.faults.eraseRefused = refusal;
    Description description;
    description.drives << drive;
    EmulatedDrives drives(description);

    DialogTestHost host;
    host.StartUp();
    host.ReadDisc(0);
    // This confirms the medium reads as incomplete before the erase, so a later empty status shows
    // the erase worked.
    QCOMPARE(host.sdk.MediumInformation.MediumStatus, int(mtIncompleteDisk));

    // The "not run" start value is cleared so the success branch can expect an empty error.
    host.eraseError.clear();
    Tfrm_Erase dialog(&host, host);
    dialog.QuickErase = quick;
    // The erase-done handler closes the dialog through this pointer.
    host.frm_Erase = &dialog;
    dialog.open();
    // The caption ends with the elapsed time, "00:00" at the start.
    QCOMPARE(dialog.pnl_Main->caption(),
             (quick ? QStringLiteral("Erasing disc, please wait...") : QStringLiteral("Formatting disc, please wait..."))
                 + QStringLiteral(" 00:00"));
    // While the erase runs, neither Escape nor the close box ends the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    UserCloseRequest(&dialog);
    QVERIFY(dialog.isVisible());

    QVERIFY(WaitUntil([&] { return !dialog.isVisible(); }));
    host.frm_Erase = nullptr;
    // Exactly one erase-done event arrives, whether the erase succeeds or is refused.
    QCOMPARE(host.eraseDoneCalls, 1);
    if (refusal.isEmpty()) {
        QCOMPARE(host.eraseError, QString());
        host.ReadDisc(0);
        QCOMPARE(host.noDisc, false);
        QCOMPARE(host.sdk.MediumInformation.MediumStatus, int(mtEmptyDisk));
    } else {
        // On failure, the message shows the whole error text.
        QVERIFY2(host.eraseError.contains(refusal), qPrintable(host.eraseError));
        host.ReadDisc(0);
        // A refused erase leaves the medium as incomplete as it was before.
        QCOMPARE(host.sdk.MediumInformation.MediumStatus, int(mtIncompleteDisk));
    }
}

void tst_Medium::eraseRefusedToStart()
{
    // An engine that was never started refuses the erase at once and sends no erase-done event:
    // the dialog passes the engine's error to the host and closes instead of waiting forever.
    Description description;
    // No StartUp is run, so the engine stays unstarted.
    description.drives << MakeDrive('D', mtcCD_RW, mtCompleteDisk);
    EmulatedDrives drives(description);
    DialogTestHost host;
    host.eraseError.clear();
    Tfrm_Erase dialog(&host, host);
    host.frm_Erase = &dialog;
    dialog.open();
    QVERIFY(WaitUntil([&] { return !dialog.isVisible(); }));
    QCOMPARE(host.eraseDoneCalls, 1);
    QVERIFY(!host.eraseError.isEmpty());
    QVERIFY(host.sdk.LastError() != 0);
    // The host receives exactly the text that RefusalText builds from the engine's state.
    QCOMPARE(host.eraseError, unit_Erase::RefusalText(host.sdk));
}

void tst_Medium::elapsedText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0 << "00:00";
    QTest::newRow("59 s") << 59 << "00:59";
    QTest::newRow("61 s") << 61 << "01:01";
    // Minutes are not folded into hours: 3600 seconds gives 60:00, and 6001 gives 100 minutes and
    // 1 second.
    QTest::newRow("one hour") << 3600 << "60:00";
    QTest::newRow("beyond 99 minutes") << 6001 << "100:01";
}

void tst_Medium::elapsedText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(unit_Erase::ElapsedText(seconds), text);
}

QTEST_MAIN(tst_Medium)
#include "tst_dialogs_medium.moc"
