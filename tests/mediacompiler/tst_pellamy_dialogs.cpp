// Pellamy's dialogs: the DVD mode dialog's three choices (with the folder browser confirmed,
// cancelled, pointing at a folder gone since or at the parent of a VIDEO_TS folder) and the ways it
// cannot be left; the options
// dialog's fields, settings file, number boxes, Default, Cancel, DVD-Video page and placeholders.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "mediacompiler/unit_DVD.h"
#include "mediacompiler/unit_Options.h"
#include "platform/Fakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

using pellamy::DvdChoice;
using pellamy::Mode;

// Qt Test needs these enums registered as metatypes before they can be data columns read back with
// QFETCH.
Q_DECLARE_METATYPE(pellamy::DvdChoice)
Q_DECLARE_METATYPE(pellamy::Mode)

class TestPellamyDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dvdMode_data();
    void dvdMode();
    void dvdModeHasNoOtherWayOut();
    void optionsReachTheFieldsAndTheFile_data();
    void optionsReachTheFieldsAndTheFile();
    void anEmptyNumberBoxTakesNothing();
    void defaultThenCancelChangesNothing();
    void defaultThenOk();
    void dvdPage_data();
    void dvdPage();
    void placeholderAtTheCaret();

private:
    // A fresh fake platform for each test. Its message record is where
    // anEmptyNumberBoxTakesNothing looks for the one warning shown.
    std::unique_ptr<platform::FakePlatform> m_fake;
    // A new temporary folder for each test. The settings file named in each test therefore starts
    // out absent, which the checks that it was never written depend on.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and every data row, so no test sees another's
// folders, settings file or fakes.
void TestPellamyDialogs::init()
{
    m_fake = std::make_unique<platform::FakePlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPellamyDialogs::cleanup()
{
    // The fakes are put back by their destructor: the next test's go in after.
    m_fake.reset();
}

void TestPellamyDialogs::dvdMode_data()
{
    QTest::addColumn<QString>("button");    // the radio button chosen; empty: as the dialog opens
    QTest::addColumn<QString>("browsed");   // the folder the browser returns, in the test folder; "" cancelled
    QTest::addColumn<DvdChoice>("choice");
    QTest::addColumn<QString>("added");   // the folder handed back, in the test folder; "" none
    QTest::addColumn<bool>("browserShown");
    // With no radio button touched, the dialog's default, Convert, is taken and the folder browser
    // never opens.
    QTest::newRow("OK at once") << ""
                                << "" << DvdChoice::Convert << "" << false;
    QTest::newRow("without conversion") << "chk_AsIS"
                                        << "" << DvdChoice::AsIs << "" << false;
    // The browser opens only for the VIDEO_TS choice, as browserShown shows across these rows.
    QTest::newRow("VIDEO_TS chosen") << "chk_TS"
                                     << "Movie/VIDEO_TS" << DvdChoice::VideoTs << "Movie/VIDEO_TS" << true;
    // A cancelled browser still closes the dialog with VideoTs chosen; only the folder is left
    // empty.
    QTest::newRow("VIDEO_TS, browser cancelled") << "chk_TS"
                                                 << "" << DvdChoice::VideoTs << "" << true;
    // The browser returns a folder that does not exist. The choice stays VideoTs, but no folder is
    // handed back.
    QTest::newRow("VIDEO_TS folder gone") << "chk_TS"
                                          << "gone/VIDEO_TS" << DvdChoice::VideoTs << "" << true;
    // The authoring tool's output folder: its VIDEO_TS folder is taken.
    QTest::newRow("parent of VIDEO_TS") << "chk_TS"
                                        << "Movie" << DvdChoice::VideoTs << "Movie/VIDEO_TS" << true;
    // A child named video_ts in lower case is found under the parent and handed back in its own
    // case, not as VIDEO_TS.
    QTest::newRow("parent of video_ts") << "chk_TS"
                                        << "Lower" << DvdChoice::VideoTs << "Lower/video_ts" << true;
    QTest::newRow("lower-case video_ts chosen") << "chk_TS"
                                                << "Lower/video_ts" << DvdChoice::VideoTs << "Lower/video_ts" << true;
    // Plain holds only Extras, so with no VIDEO_TS below it the chosen folder itself is handed
    // back.
    QTest::newRow("no VIDEO_TS in it") << "chk_TS"
                                       << "Plain" << DvdChoice::VideoTs << "Plain" << true;
}

void TestPellamyDialogs::dvdMode()
{
    QFETCH(QString, button);
    QFETCH(QString, browsed);
    QFETCH(DvdChoice, choice);
    QFETCH(QString, added);
    QFETCH(bool, browserShown);
    // The folders each row may browse to. gone is left uncreated for the missing-folder row, and
    // Movie also has an AUDIO_TS beside its VIDEO_TS.
    for (const char *folder : {"Movie/VIDEO_TS", "Movie/AUDIO_TS", "Lower/video_ts", "Plain/Extras"})
        QVERIFY(QDir().mkpath(m_dir->filePath(folder)));
    Tfrm_DVD dlg(nullptr);
    QCOMPARE(dlg.windowTitle(), QString("Video DVD mode"));
    QVERIFY(dlg.chk_Convert->isChecked());
    bool shown = false;
    // Stands in for the folder browser. It records that it ran and returns the row's folder as a
    // full path in the test folder, or an empty string for a cancelled browser.
    dlg.BrowseFolder = [&] {
        shown = true;
        return browsed.isEmpty() ? QString() : m_dir->filePath(browsed);
    };
    // An empty button name leaves the radio buttons as the dialog opened them.
    if (!button.isEmpty())
        dlg.findChild<QRadioButton *>(button)->setChecked(true);
    dlg.show();
    // One click on OK closes the dialog as accepted in every row, even when the browser was
    // cancelled or pointed at a missing folder.
    dlg.btn_OK->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Choice(), choice);
    QCOMPARE(shown, browserShown);
    QCOMPARE(dlg.Folder(), added.isEmpty() ? QString() : m_dir->filePath(added));
}

void TestPellamyDialogs::dvdModeHasNoOtherWayOut()
{
    Tfrm_DVD dlg(nullptr);
    dlg.show();
    // Escape, which would normally reject a QDialog, leaves this one open.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    QCloseEvent frameClose;   // the window frame's close, as the window system sends it
    // Marked spontaneous so the dialog sees the close as coming from the window system rather than
    // from the program; the dialog still stays open.
    QSpontaneKeyEvent::setSpontaneous(&frameClose);
    qApp->notify(&dlg, &frameClose);
    QVERIFY(dlg.isVisible());
    // The frame offers no close button, leaving OK as the only way out.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    dlg.btn_OK->click();
    QVERIFY(!dlg.isVisible());
}

void TestPellamyDialogs::optionsReachTheFieldsAndTheFile_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("labelKey");
    QTest::newRow("MP3") << Mode::MP3 << "MP3DiscLabel";
    QTest::newRow("DVD") << Mode::DVD << "DVDDiscLabel";
    QTest::newRow("AVCHD") << Mode::AVCHD << "DVDDiscLabel";
}

void TestPellamyDialogs::optionsReachTheFieldsAndTheFile()
{
    QFETCH(Mode, mode);
    QFETCH(QString, labelKey);
    const QString file = m_dir->filePath("quellmore.ini");
    burn::OptionFields f;
    f.int_Copies = 1;
    bool pal = false, dvdVideo = true;
    // The fields, pal and dvdVideo are passed so that OK writes back into them; the checks below
    // read these same variables. The fifth argument is the flag dvdPage varies, and the last names
    // the settings file OK writes.
    pellamy::Tfrm_Options dlg(nullptr, f, pal, dvdVideo, true, mode, file);
    dlg.show();
    QCOMPARE(dlg.ud_Cache->value(), 128);
    QVERIFY(dlg.chk_Video->isChecked());
    // pal false opens on NTSC; choosing index 1 below is what turns pal true.
    QCOMPARE(dlg.cb_NTSC->currentText(), QString("NTSC"));
    dlg.ud_Copies->setValue(3);
    dlg.ud_Cache->setValue(512);
    dlg.chk_Lowest->setChecked(true);
    dlg.chk_Verify->setChecked(true);
    dlg.chk_OPC->setChecked(false);
    dlg.chk_BurnProof->setChecked(false);
    dlg.chk_Eject->setChecked(false);
    dlg.cb_NTSC->setCurrentIndex(1);
    // Unchecking this is what sets dvdVideo false, and it is saved as ResizeVideo 0.
    dlg.chk_Video->setChecked(false);
    dlg.txt_DiscName->setText("TRIP_%yyyy%");
    dlg.txt_Publisher->setText("Me");
    dlg.txt_SystemID->setText("LINUX");
    // Accepted, so every edit above is copied into f, pal and dvdVideo and written to the settings
    // file.
    dlg.btn_OK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    QCOMPARE(f.int_Copies, 3);
    QCOMPARE(f.Buffer, 512);
    QVERIFY(f.bool_LowSpeed && f.Verify && !f.OPC && !f.BurnProof && !f.Eject);
    QVERIFY(pal);
    QVERIFY(!dvdVideo);
    QCOMPARE(f.str_DiscTitle, QString("TRIP_%yyyy%"));
    QCOMPARE(f.Publisher, QString("Me"));
    QCOMPARE(f.SystemID, QString("LINUX"));

    const IniFile ini(file);
    // Reads a key, giving (none) when it is missing, so the Copies check can tell an absent key
    // from a saved one.
    const auto key = [&](const char *k) { return ini.ReadString("Quellmore", k, "(none)"); };
    // The disc label goes under the mode's own key; AVCHD shares DVD's key, as the data rows give.
    QCOMPARE(ini.ReadString("Quellmore", labelKey, {}), QString("TRIP_%yyyy%"));
    QCOMPARE(key("Cache"), QString("512"));
    QCOMPARE(key("PAL"), QString("1"));
    QCOMPARE(key("ResizeVideo"), QString("0"));
    QCOMPARE(key("Verify"), QString("1"));
    QCOMPARE(key("OPC"), QString("0"));
    QCOMPARE(key("LowSpeed"), QString("1"));
    QCOMPARE(key("Publisher"), QString("Me"));
    QCOMPARE(key("Copies"), QString("(none)"));   // never saved
}

void TestPellamyDialogs::anEmptyNumberBoxTakesNothing()
{
    const QString file = m_dir->filePath("quellmore.ini");
    burn::OptionFields f;
    bool pal = false, dvdVideo = true;
    pellamy::Tfrm_Options dlg(nullptr, f, pal, dvdVideo, true, Mode::DVD, file);
    dlg.show();
    dlg.chk_Verify->setChecked(true);
    dlg.txt_DiscName->setText("CHANGED");
    dlg.cb_NTSC->setCurrentIndex(1);
    // The cache box emptied by the user: its text has no number.
    QLineEdit *cacheText = dlg.ud_Cache->findChild<QLineEdit *>();
    QVERIFY(cacheText);
    cacheText->selectAll();
    QTest::keyClick(cacheText, Qt::Key_Delete);
    // Emptied, the box no longer holds acceptable input, and OK checks this before taking
    // anything.
    QVERIFY(!dlg.ud_Cache->hasAcceptableInput());
    // OK refuses: the dialog stays up with one message naming the field, and none of the edits
    // made before reach f, pal or the file.
    dlg.btn_OK->click();
    QVERIFY(dlg.isVisible());   // the dialog stays open
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY2(m_fake->messages->shown.first().text.contains("Cache size (MB)"), qPrintable(m_fake->messages->shown.first().text));
    QVERIFY(!f.Verify);
    // The disc title keeps the default it opened with, not CHANGED.
    QCOMPARE(f.str_DiscTitle, QString("%time%_%dd%%mm%%yyyy%"));
    QVERIFY(!pal);
    QVERIFY(!QFile::exists(file));
    // Beyond its range the box takes no digits at all.
    QTest::keyClicks(cacheText, "9999");
    // Typing 9999 into the empty box still leaves a value within the 1024 limit, so the box is
    // acceptable again.
    QVERIFY(dlg.ud_Cache->value() <= 1024);
    // Now OK closes and the earlier edits go through: Verify and PAL both reach the caller.
    dlg.btn_OK->click();
    QVERIFY(!dlg.isVisible());
    QVERIFY(f.Verify && pal);
}

void TestPellamyDialogs::defaultThenCancelChangesNothing()
{
    const QString file = m_dir->filePath("quellmore.ini");
    burn::OptionFields f;
    f.Buffer = 300;
    f.Verify = true;
    f.App = "Mine";
    f.str_DiscTitle = "KEEP";
    bool pal = true, dvdVideo = true;
    pellamy::Tfrm_Options dlg(nullptr, f, pal, dvdVideo, true, Mode::DVD, file);
    dlg.show();
    // Default resets only the dialog's fields; the cache and application name show their default
    // values at once.
    dlg.btn_Default->click();
    QCOMPARE(dlg.ud_Cache->value(), 128);
    QCOMPARE(dlg.txt_App->text(), QString("Quellmore"));
    // Cancel throws the defaults away. f keeps its own values, both flags stay true and no
    // settings file is created.
    dlg.btn_Cancel->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(f.Buffer, 300);
    QVERIFY(f.Verify && pal && dvdVideo);
    QCOMPARE(f.App, QString("Mine"));
    QCOMPARE(f.str_DiscTitle, QString("KEEP"));
    QVERIFY(!QFile::exists(file));
}

void TestPellamyDialogs::defaultThenOk()
{
    const QString file = m_dir->filePath("quellmore.ini");
    burn::OptionFields f;
    f.Buffer = 300;
    f.Verify = true;
    f.int_Copies = 4;
    f.Publisher = "Someone";
    f.str_DiscTitle = "OLD";
    bool pal = true, dvdVideo = true;
    pellamy::Tfrm_Options dlg(nullptr, f, pal, dvdVideo, true, Mode::DVD, file);
    dlg.show();
    // Default followed by OK copies every default into the caller: cache 128, copies 1, an empty
    // publisher, the default title and both flags false. It also writes them to the file.
    dlg.btn_Default->click();
    dlg.btn_OK->click();
    QCOMPARE(f.Buffer, 128);
    QVERIFY(!f.Verify && !pal && !dvdVideo);
    QCOMPARE(f.int_Copies, 1);
    QCOMPARE(f.Publisher, QString());
    QCOMPARE(f.str_DiscTitle, QString("%time%_%dd%%mm%%yyyy%"));
    const IniFile ini(file);
    QCOMPARE(ini.ReadString("Quellmore", "Cache", {}), QString("128"));
    QCOMPARE(ini.ReadString("Quellmore", "PAL", {}), QString("0"));
    QCOMPARE(ini.ReadString("Quellmore", "ResizeVideo", {}), QString("0"));
    QCOMPARE(ini.ReadString("Quellmore", "App", {}), QString("Quellmore"));
}

void TestPellamyDialogs::dvdPage_data()
{
    QTest::addColumn<bool>("convertDVD");
    QTest::newRow("converting DVD") << true;
    QTest::newRow("VIDEO_TS, files as they are, MP3, AVCHD") << false;
}

void TestPellamyDialogs::dvdPage()
{
    QFETCH(bool, convertDVD);
    burn::OptionFields f;
    bool pal = false, dvdVideo = true;
    // The fifth argument decides whether the DVD-Video page is shown; the mode is DVD in both
    // rows.
    pellamy::Tfrm_Options dlg(nullptr, f, pal, dvdVideo, convertDVD, Mode::DVD, m_dir->filePath("quellmore.ini"));
    dlg.show();
    QCOMPARE(dlg.DvdPageShown(), convertDVD);
    // Whatever the page setting, the dialog opens on the Burn tab and the Labels tab stays
    // visible.
    QCOMPARE(dlg.pc_Main->currentWidget(), dlg.tab_Burn);
    QVERIFY(dlg.pc_Main->isTabVisible(dlg.pc_Main->indexOf(dlg.tab_Labels)));
}

void TestPellamyDialogs::placeholderAtTheCaret()
{
    burn::OptionFields f;
    f.str_DiscTitle = "TRIPXX";
    bool pal = false, dvdVideo = true;
    pellamy::Tfrm_Options dlg(nullptr, f, pal, dvdVideo, false, Mode::MP3, m_dir->filePath("quellmore.ini"));
    dlg.show();
    // Selects the XX after TRIP, at positions 4 and 5.
    dlg.txt_DiscName->setSelection(4, 2);   // "XX"
    // Activating a placeholder link replaces the selection with the link's text and leaves the
    // caret after it: 4 plus the 6 characters of %yyyy% gives 10.
    emit dlg.lbl_Year->linkActivated("%yyyy%");
    QCOMPARE(dlg.txt_DiscName->text(), QString("TRIP%yyyy%"));
    QCOMPARE(dlg.txt_DiscName->cursorPosition(), 10);
}

// QTEST_MAIN with widgets builds a full application object, which these dialog tests need.
QTEST_MAIN(TestPellamyDialogs)
#include "tst_pellamy_dialogs.moc"
