/*
 * Drives the data-compilation main window (corvale::Tfrm_Main) and its add-files dialog through Qt
 * Test, one slot per behaviour, each on a window built fresh by the Window helper. init() gives
 * every test English number formats, an empty program folder for language and theme files, and no
 * settings file, so each window opens as on a first start. Message boxes go through the platform
 * object in m_fake: tests queue answers in messages->answers and check what was shown in
 * messages->shown. Data-driven tests pair a _data slot that declares columns and rows with a slot
 * that fetches them.
 */
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/dialogs/LogColors.h"
#include "common/burn/RunFigures.h"
#include "common/services/MainServices.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "common/mainwindow/unit_Add.h"
#include "common/services/FileIcons.h"
#include "datacompiler/unit_Main.h"
#include "platform/Fakes.h"
#include "tests/support/WriteFailures.h"
#include "tests/support/Files.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

using qmtest::ReadText;
using qmtest::WriteFile;

namespace {

// Builds one main window from the given command-line words and shows it. Because the window sits
// in a unique_ptr, leaving a scope destroys it.
struct Window {
    std::unique_ptr<corvale::Tfrm_Main> w;
    // An empty list is the same as starting with no parameters, which the first row of
    // modesSetTitleDiscAndFileSystem_data checks.
    explicit Window(const QStringList &args = {})
    {
        w = std::make_unique<corvale::Tfrm_Main>(corvale::ParseCommandLine(args));
        w->AutoStart = false;   // the engine start-up has its own tests
        w->show();
    }
};

}   // namespace

// Each private slot is one Qt Test case, and init() and cleanup() run around every one of them.
class TestCorvaleWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modesSetTitleDiscAndFileSystem_data();
    void modesSetTitleDiscAndFileSystem();
    void firstStartWritesWindowKeys();
    void savedSettingsReachTheWindow();
    void languageFileChangesTexts();
    void addSaveOpenAndCapacity();
    void modifiedColumnHoldsItsText();
    void damagedFileListKeepsCompilation_data();
    void damagedFileListKeepsCompilation();
    void closeQuestionAndSharedTempFolder();
    void logColoursAndLogFile();
    void longLogLineIsCutOnlyInTheWindow_data();
    void longLogLineIsCutOnlyInTheWindow();
    void logClearedAmidAQuickSuccessionOfLines();
    void fullDiskKeepsFilesAndReports_data();
    void fullDiskKeepsFilesAndReports();
    void discNameAndPaste();
    void dropAsksOnClashAndReportsSkipped();
    void addFilesDialogKeepsItsSettings();
    void editorCommandsInTheWindow();
    void sortByColumns();

private:
    // Recreated for every test in init(). Its messages->shown counts start at zero in each test,
    // so the sizes compared in the tests only count that test's own message boxes.
    std::unique_ptr<platform::FakePlatform> m_fake;
    // Handed to unit_Translate as the program folder, so .lng files and themes/ written here are
    // what the window reads. init() replaces it, which removes the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_programFolder;
};

void TestCorvaleWindow::init()
{
    // Fixed so sizes show with comma grouping, as in "4,194,304" and "4,484 MB".
    // modifiedColumnHoldsItsText overrides this for its own run.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fake = std::make_unique<platform::FakePlatform>();
    m_programFolder = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(m_programFolder->path());
    // Drops texts cached from an earlier test's language file, so a test without deutsch.lng gets
    // the default English captions.
    unit_Translate::ClearCache();
    // Without the settings file each window starts with defaults, which firstStartWritesWindowKeys
    // relies on.
    QFile::remove(SettingsPaths::SettingsFile());
}

void TestCorvaleWindow::cleanup()
{
    // ApplyTheme in logColoursAndLogFile changes the application-wide style sheet and palette.
    // Both are reset here so later tests see the default colours.
    qApp->setStyleSheet({});
    QApplication::setPalette(QApplication::style()->standardPalette());
    unit_Translate::SetProgramFolderOverride({});
    m_fake.reset();
}

void TestCorvaleWindow::modesSetTitleDiscAndFileSystem_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<bool>("fsVisible");
    // Each row gives the command-line words, then the expected window title, selected disc and
    // whether the file-system box shows. The "boot" row hides that box and selects the CD.
    QTest::newRow("no parameters") << QStringList{} << "Corvale - Quellmore"
                                   << "DVD 4.7GB" << true;
    QTest::newRow("boot") << QStringList{"BOOT"} << "Boot Disc - Quellmore"
                          << "CD 700MB" << false;
    QTest::newRow("iso word from the launcher") << QStringList{"ISO"} << "Corvale - Quellmore"
                                                << "DVD 4.7GB" << true;
}

void TestCorvaleWindow::modesSetTitleDiscAndFileSystem()
{
    QFETCH(QStringList, args);
    Window win(args);
    QTEST(win.w->windowTitle(), "title");
    QTEST(win.w->cb_Disc->currentText(), "disc");
    QTEST(win.w->cb_FS->isVisibleTo(win.w.get()), "fsVisible");
    // The disc list has the same length in every mode. Only the selected entry changes.
    QCOMPARE(win.w->cb_Disc->count(), 7);
    QCOMPARE(win.w->lbl_Total->text(), QStringLiteral("Size on disc: 0 MB (Files: 0, Folders: 0)"));
    // The burn road's and the editor's commands work; those on selected items wait for a
    // selection.
    QVERIFY(win.w->btn_Burn->isEnabled());
    QVERIFY(win.w->Options1->isEnabled());
    QVERIFY(win.w->NewFolder1->isEnabled());
    QVERIFY(win.w->New1->isEnabled());
    // With no item selected, rename, remove and properties stay disabled, while the commands that
    // need no selection are already enabled.
    QVERIFY(!win.w->Rename1->isEnabled() && !win.w->btn_Remove->isEnabled() && !win.w->btn_Properties->isEnabled());
    QVERIFY(win.w->Open1->isEnabled());
}

void TestCorvaleWindow::firstStartWritesWindowKeys()
{
    {
        Window win;
        QCOMPARE(win.w->cb_FS->currentText(), QStringLiteral("UDF"));
        // 128 is the default when no Cache key is saved. savedSettingsReachTheWindow shows that
        // the key replaces it.
        QCOMPARE(win.w->Burn.Fields.Buffer, 128);
        QVERIFY(QDir(SettingsPaths::TempFolder()).exists());
        win.w->resize(880, 680);
        // The compilation is empty, so close() succeeds without asking whether to save.
        QVERIFY(win.w->close());
    }
    QVERIFY(m_fake->messages->shown.isEmpty());   // nothing to save
    // The temp folder created at start-up is removed on close when nothing else has been left in
    // it. closeQuestionAndSharedTempFolder covers a folder that still holds another program's
    // file.
    QVERIFY(!QDir(SettingsPaths::TempFolder()).exists());
    // The saved colour is written as $00BBGGRR. savedSettingsReachTheWindow writes $000000FF and
    // reads it back as pure red, and the default here matches QColor(0x01, 0xA6, 0xAB) in
    // addSaveOpenAndCapacity.
    QCOMPARE(ReadText(SettingsPaths::SettingsFile()),
             QStringLiteral("[DataCD]\nMaximized=0\nHeight=680\nWidth=880\nColumn1=360\nColumn2=140\nColumn3=200\n"
                            "Column4=140\n[Quellmore]\nDevice=-1\nFS=0\nDiscColor=$00ABA601\n"));
}

void TestCorvaleWindow::savedSettingsReachTheWindow()
{
    // Theme names a theme that does not exist, and the window must still open. Cache feeds
    // Burn.Fields.Buffer, and %disc% in CorvaleLabel expands to 1 on this start.
    WriteFile(SettingsPaths::SettingsFile(), "[Quellmore]\nFS=1\nLowSpeed=1\nDiscColor=$000000FF\nTheme=Missing\nCache=64\n"
                                             "CorvaleLabel=DISC_%disc%\n[DataCD]\nColumn1=100\nWidth=700\nHeight=500\n");
    Window win;
    QCOMPARE(win.w->cb_FS->currentText(), QStringLiteral("ISO"));
    QVERIFY(win.w->Burn.Fields.bool_LowSpeed);   // a window setting, kept when the burn settings are read
    QCOMPARE(win.w->Burn.Fields.Buffer, 64);
    QCOMPARE(win.w->txt_DiscName->text(), QStringLiteral("DISC_1"));
    QCOMPARE(win.w->prg_Data->ColorDoneMax(), QColor(Qt::red));
    // Column1 is the first column, index 0. Width and Height set the window size, which is then
    // compared as 700 by 500.
    QCOMPARE(win.w->lw_Files()->columnWidth(0), 100);
    QCOMPARE(win.w->size(), QSize(700, 500));
}

void TestCorvaleWindow::languageFileChangesTexts()
{
    // The header declares codepage 1252, so the bytes in the SizeonDisc value must reach the label
    // decoded as "Größe". Keys are looked up in several sections, such as Menus, v3.0, Captions2
    // and v11.1.
    WriteFile(m_programFolder->filePath("deutsch.lng"),
              "[Language]\nCodepage=1252\n[Menus]\nExit=Beenden\nCompilation=Zusammenstellung\n[v3.0]\nCorvale=Daten\n"
              "ClickFiles=Hier klicken\n[Captions2]\nDataColumn1=Dateiname\n[v11.1]\nSizeonDisc=Gr\xF6\xDF"
              "e:\n");
    Window win;
    QCOMPARE(win.w->windowTitle(), QStringLiteral("Daten - Quellmore"));
    QCOMPARE(win.w->Exit1->text(), QStringLiteral("Beenden"));
    QCOMPARE(win.w->Compilation1->title(), QStringLiteral("Zusammenstellung"));
    QCOMPARE(win.w->lbl_Note->text(), QStringLiteral("Hier klicken"));
    QCOMPARE(win.w->lw_Files()->headerItem()->text(0), QStringLiteral("Dateiname"));
    QVERIFY(win.w->lbl_Total->text().startsWith(QString::fromUtf8("Größe: 0 MB")));
    // A key missing from the language file falls back to the built-in English text rather than to
    // an empty caption.
    QCOMPARE(win.w->About1->text(), QStringLiteral("About"));   // not in the file: the default
}

void TestCorvaleWindow::addSaveOpenAndCapacity()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("Photos");
    // 3 MiB plus the 1 MiB in trip gives the 4,194,304 bytes expected in the size column and in
    // int_TotalSize.
    WriteFile(src + "/a.jpg", QByteArray(3 * 1048576, 'a'));
    WriteFile(src + "/trip/b.jpg", QByteArray(1048576, 'b'));
    Window win;
    win.w->drop_List = {src};
    win.w->AddFiles();
    QCOMPARE(win.w->int_TotalFiles, 2);
    // Both Photos and its subfolder trip count as folders, so the dropped folder itself is
    // included.
    QCOMPARE(win.w->int_TotalFolders, 2);
    QCOMPARE(win.w->int_TotalSize, 4 * 1048576);
    // Only the dropped folder shows at the root. Its files appear once the list is filled for
    // "\Photos".
    QCOMPARE(win.w->lw_Files()->topLevelItemCount(), 1);
    QCOMPARE(win.w->lw_Files()->topLevelItem(0)->text(1), QStringLiteral("4,194,304"));
    // UDF: 4 entries x 3247 bytes on top of 4 MB.
    QCOMPARE(win.w->lbl_Total->text(), QStringLiteral("Size on disc: 4 MB (Files: 2, Folders: 2)"));
    QCOMPARE(win.w->lbl_Free->text(), QStringLiteral("Free space: 4,484 MB"));
    QCOMPARE(win.w->prg_Data->Position(), 0);
    QVERIFY(!win.w->pnl_Note->isVisibleTo(win.w.get()));
    // Index 0 is the CD entry. Switching discs updates the free-space label at once.
    win.w->cb_Disc->setCurrentIndex(0);
    QCOMPARE(win.w->lbl_Free->text(), QStringLiteral("Free space: 699 MB"));
    QCOMPARE(win.w->prg_Data->ColorDoneMax(), QColor(0x01, 0xA6, 0xAB));
    // Too large for the CD: the wheel turns red and full; back within capacity it takes the saved colour.
    win.w->int_TotalSize += 800LL * 1048576;
    win.w->UpdateCapacityMeter();
    QCOMPARE(win.w->prg_Data->Position(), 100);
    QCOMPARE(win.w->prg_Data->ColorDoneMax(), QColor(0xDC, 0x49, 0x3F));
    QCOMPARE(win.w->prg_Data->toolTip(), QStringLiteral("100%"));
    QCOMPARE(win.w->lbl_Free->text(), QStringLiteral("Free space: 101 MB required"));
    // Taking the same amount off again brings the saved disc colour back. The red is never stored.
    win.w->int_TotalSize -= 800LL * 1048576;
    win.w->UpdateCapacityMeter();
    QCOMPARE(win.w->prg_Data->ColorDoneMax(), QColor(0x01, 0xA6, 0xAB));

    const QString list = tmp.filePath("photos.vrel");
    // ChooseFileList replaces the file dialog. Both saving and opening read the path from it.
    win.w->ChooseFileList = [&](bool) { return list; };
    win.w->txt_DiscName->setText(QStringLiteral("HOLIDAY"));
    win.w->SaveFileList1Click();
    const QByteArray saved = win.w->xml_Compilation.Serialize();
    // The disc name typed just before saving becomes the compilation's name attribute, and the
    // dropped folder is written as a dir element.
    QVERIFY(saved.startsWith("<compilation name=\"HOLIDAY\"><dir name=\"Photos\""));
    win.w->NewEmptyCompilation();
    QCOMPARE(win.w->int_TotalFiles, 0);
    QVERIFY(win.w->pnl_Note->isVisibleTo(win.w.get()));
    win.w->LoadFileList1Click();
    // Reopening the saved list restores the same serialized compilation, the size totals and the
    // disc name, after NewEmptyCompilation had emptied them.
    QCOMPARE(win.w->xml_Compilation.Serialize(), saved);
    QCOMPARE(win.w->int_TotalSize, 4 * 1048576);
    QCOMPARE(win.w->txt_DiscName->text(), QStringLiteral("HOLIDAY"));
    // Opening a file list starts the path history afresh.
    win.w->FillList(QStringLiteral("\\Photos\\trip"));
    QCOMPARE(win.w->cb_Path->count(), 2);
    win.w->LoadFileList1Click();
    QCOMPARE(win.w->cb_Path->count(), 1);
    QCOMPARE(win.w->cb_Path->currentText(), QStringLiteral("/"));
    // Entering the folder and leaving it again keeps the path history.
    win.w->FillList(QStringLiteral("\\Photos"));
    // Below the root a ".." row comes first, for the way back up.
    QCOMPARE(win.w->lw_Files()->topLevelItemCount(), 3);   // "..", a.jpg, trip
    // Each file has its type's icon from the theme, each folder the folder icon.
    const QString jpegIcon = services::FileIcons::Shared().ForFile(QStringLiteral("a.jpg")).name();
    QVERIFY(!jpegIcon.isEmpty());
    // Each pair holds a row's exact name and the icon name it must carry. The icons are compared
    // by name, not by pixels.
    for (const auto &[name, icon] : {std::pair{"a.jpg", jpegIcon}, {"trip", services::FileIcons::Shared().Folder().name()}}) {
        const QList<QTreeWidgetItem *> rows = win.w->lw_Files()->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->icon(0).name(), icon);
    }
    win.w->FillList(QStringLiteral("\\"));
    win.w->FillList(QStringLiteral("\\Photos"));
    // The history shows the compilation's paths with "/".
    QCOMPARE(win.w->cb_Path->count(), 2);
    QCOMPARE(win.w->cb_Path->itemText(0), QStringLiteral("/"));
    QCOMPARE(win.w->cb_Path->currentText(), QStringLiteral("/Photos"));
}

// The Modified column shows its whole text at the default size, also for a locale's longer dates
// ("2026. 12. 28. 23:59:59").
void TestCorvaleWindow::modifiedColumnHoldsItsText()
{
    // This runs after init(), so only this test uses the Hungarian date format.
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("a.txt"), "a");
    Window win;
    win.w->drop_List = {tmp.filePath("a.txt")};
    win.w->AddFiles();
    QTreeWidget *list = win.w->lw_Files();
    QVERIFY(!list->topLevelItem(0)->text(3).isEmpty());
    // The cast reaches the public sizeHintForColumn of QAbstractItemView, since QTreeView declares
    // its override protected. The virtual call still uses the tree's own measure. On failure the
    // date text is printed.
    QVERIFY2(list->columnWidth(3) >= static_cast<QAbstractItemView *>(list)->sizeHintForColumn(3),
             qPrintable(list->topLevelItem(0)->text(3)));
}

void TestCorvaleWindow::damagedFileListKeepsCompilation_data()
{
    QTest::addColumn<QByteArray>("list");
    // An empty place, as in the "cut short" row, matches any message, so that row only checks that
    // the file name appears.
    QTest::addColumn<QString>("place");   // what the message says besides the file
    QTest::newRow("cut short") << QByteArray("<compilation name=\"x\"><dir name=\"a\"") << "";
    // A name no disc holds, of a million characters: refused at once with its place, never laid out.
    QTest::newRow("a name of a million characters")
        << "<compilation name=\"x\"><dir name=\"a\" size=\"0\"><file name=\"ok\" size=\"1\" source=\"/ok\"/><file name=\""
               + QByteArray(1000000, 'n') + "\" size=\"1\" source=\"/n\"/></dir></compilation>"
        << "item 2 of the folder \"/a\" has a name of 1000000 bytes";
}

void TestCorvaleWindow::damagedFileListKeepsCompilation()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, place);
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("keep.txt"), "k");
    WriteFile(tmp.filePath("bad.vrel"), list);
    Window win;
    win.w->drop_List = {tmp.filePath("keep.txt")};
    win.w->AddFiles();
    const QByteArray before = win.w->xml_Compilation.Serialize();
    // A failed load returns false and shows exactly one message.
    QVERIFY(!win.w->LoadFileList(tmp.filePath("bad.vrel")));
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QVERIFY(m_fake->messages->shown[0].text.contains("bad.vrel"));
    QVERIFY2(m_fake->messages->shown[0].text.contains(place), qPrintable(m_fake->messages->shown[0].text));
    // The compilation built before the failed load is kept intact, including its serialized form,
    // totals and list rows.
    QCOMPARE(win.w->xml_Compilation.Serialize(), before);
    QCOMPARE(win.w->int_TotalFiles, 1);
    QCOMPARE(win.w->lw_Files()->topLevelItemCount(), 1);
}

void TestCorvaleWindow::closeQuestionAndSharedTempFolder()
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("f.txt"), "x");
    Window win;
    win.w->drop_List = {tmp.filePath("f.txt")};
    win.w->AddFiles();
    // A file left by another program in the shared temp folder. The final check shows that closing
    // does not delete it.
    const QString other = SettingsPaths::TempFolder() + "converted.mpg";
    WriteFile(other, "another program's file");
    // Cancel on the save question keeps the window open.
    m_fake->messages->answers << QMessageBox::Cancel;
    QVERIFY(!win.w->close());
    QVERIFY(win.w->isVisible());
    // Yes with a save that fails (no such folder) keeps the window and its compilation.
    win.w->ChooseFileList = [&](bool) { return tmp.filePath("missing/folder/list.vrel"); };
    // Yes leads to the save. The save fails because the folder does not exist, and Ok dismisses
    // the error message that names the path.
    m_fake->messages->answers << QMessageBox::Yes << QMessageBox::Ok;
    QVERIFY(!win.w->close());
    QVERIFY(m_fake->messages->shown.last().text.contains("missing/folder/list.vrel"));
    // Yes with a cancelled save dialog closes all the same.
    win.w->ChooseFileList = [](bool) { return QString(); };
    m_fake->messages->answers << QMessageBox::Yes;
    // Four messages in all: the question three times and the one save error.
    QVERIFY(win.w->close());
    QCOMPARE(m_fake->messages->shown.size(), 4);
    QCOMPARE(m_fake->messages->shown[0].text, QStringLiteral("Do you want to save your compilation?"));
    QVERIFY(QFile::exists(other));

    // With the exit switch the question is never asked.
    Window quiet({"DATA", "", "", "", "", "-x"});
    // ParamExit is set directly beside the sixth command-line word. The unchanged count of 4 shows
    // that this close asks nothing, even with an unsaved compilation.
    quiet.w->ParamExit = QStringLiteral("-X");
    quiet.w->drop_List = {tmp.filePath("f.txt")};
    quiet.w->AddFiles();
    QVERIFY(quiet.w->close());
    QCOMPARE(m_fake->messages->shown.size(), 4);
}

void TestCorvaleWindow::logColoursAndLogFile()
{
    // The theme is copied from the source tree into the program folder's themes/, the place where
    // ApplyTheme("Carbon") finds it.
    WriteFile(m_programFolder->filePath("themes/Carbon.vsf"),
              ReadText(QStringLiteral(QM_SOURCE_DIR "/themes/Carbon.vsf")).toUtf8());
    Window win;
    // The job's lines by their kind; a colour of the window's own stays as given.
    const struct {
        const char *text;
        burn::LogKind kind;
    } lines[] = {{"[10:00:00] Burn process started", burn::LogKind::Normal},
                 {"Total time: 00:01:02", burn::LogKind::Totals},
                 {"[10:01:02] Done", burn::LogKind::Success},
                 {"", burn::LogKind::Error},
                 {"(Error 5) broken", burn::LogKind::Error}};
    // Each line is coloured by its LogKind, while AddToLog below passes an explicit colour.
    for (const auto &l : lines)
        win.w->Log(QString::fromLatin1(l.text), l.kind);
    win.w->AddToLog(QStringLiteral("navy stays"), LogColors::Navy);
    QVERIFY(win.w->ApplyTheme(QStringLiteral("Carbon")));
    // A theme that cannot be found returns false and keeps the Carbon styling, which the two
    // styled lines that follow still show.
    QVERIFY(!win.w->ApplyTheme(QStringLiteral("Missing")));
    win.w->Log(QStringLiteral("styled black"), burn::LogKind::Normal);
    win.w->Log(QStringLiteral("styled green"), burn::LogKind::Success);

    // One colour per log block in order. The empty Error line has no fragment, so the loop below
    // skips its colour check but still steps over it.
    const QColor expected[] = {LogColors::Normal, LogColors::Totals, LogColors::Success,       LogColors::Error,
                               LogColors::Error,  LogColors::Navy,   QColor(0xe6, 0xe6, 0xe6), QColor(55, 221, 130)};
    QTextBlock block = win.w->pnl_Process->mem_MainLog->document()->begin();
    for (const QColor &c : expected) {
        QVERIFY(block.isValid());
        if (!block.text().isEmpty())
            QCOMPARE(block.begin().fragment().charFormat().foreground().color().rgb(), c.rgb());
        block = block.next();
    }
    // log.txt holds the job's log as plain text.
    QVERIFY(win.w->SaveLogFile());
    // The log file keeps the empty line as a blank line and has no colours.
    QCOMPARE(ReadText(SettingsPaths::LogFile()),
             QStringLiteral("[10:00:00] Burn process started\nTotal time: 00:01:02\n[10:01:02] Done\n\n(Error 5) broken\n"
                            "styled black\nstyled green\n"));
    QCOMPARE(burn::ElapsedText(3 * 3600 + 4 * 60 + 5), QStringLiteral("03:04:05"));
    // 86400 + 61 seconds is one day and one minute and one second. The day wraps away, leaving
    // "00:01:01", while 3*3600 + 4*60 + 5 = 11045 gives "03:04:05".
    QCOMPARE(burn::ElapsedText(86400 + 61), QStringLiteral("00:01:01"));
}

void TestCorvaleWindow::longLogLineIsCutOnlyInTheWindow_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");   // the window's line; log.txt holds `line` whole
    // Every row is built from the window's own limit, so the rows stay valid if that value
    // changes.
    const qsizetype limit = LogColors::kMaxShownChars;
    const QString smile = QString::fromUtf8("\U0001F600");
    QTest::newRow("at the limit: whole") << QString(limit, 'a') << QString(limit, 'a');
    // One character over the limit keeps the first limit characters and reports the one cut off.
    QTest::newRow("one past the limit") << QString(limit + 1, 'a') << QString(limit, 'a') + "... [cut here: 1 more characters]";
    QTest::newRow("a character beyond 16 bits across the limit: kept out whole")
        << QString(limit - 1, 'a') + smile + "bc" << QString(limit - 1, 'a') + "... [cut here: 3 more characters]";
    const QString name = "[10:00:00] Name changed on the disc: /" + QString(1000000, 'n');
    QTest::newRow("a name of a million characters")
        << name << name.left(limit) + "... [cut here: " + QString::number(name.size() - limit) + " more characters]";
}

void TestCorvaleWindow::longLogLineIsCutOnlyInTheWindow()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    Window win;
    // The log is only laid out on a visible panel, which is what this test needs in order to
    // measure it.
    win.w->pnl_Process->show();
    QTextEdit *log = win.w->pnl_Process->mem_MainLog;
    win.w->Log(QStringLiteral("before"), burn::LogKind::Normal);
    win.w->Log(line, burn::LogKind::Error);
    win.w->Log(QStringLiteral("after"), burn::LogKind::Normal);
    // The cut line stays a single block between its neighbours, so the three calls give exactly
    // three blocks.
    QCOMPARE(log->document()->blockCount(), 3);
    const QTextBlock cut = log->document()->findBlockByNumber(1);
    QVERIFY2(cut.text() == shown, qPrintable(cut.text().right(80)));
    QCOMPARE(cut.begin().fragment().charFormat().foreground().color().rgb(), LogColors::Error.rgb());
    QCOMPARE(log->document()->lastBlock().text(), QStringLiteral("after"));
    // The window lays the log out and paints it (a line of a million characters would take minutes).
    QTRY_VERIFY(log->updatesEnabled());
    QVERIFY(log->document()->size().height() > 0);
    QVERIFY(win.w->SaveLogFile());
    // Only the window shortens the line. The saved file holds the long line whole.
    QCOMPARE(ReadText(SettingsPaths::LogFile()), "before\n" + line + "\nafter\n");
}

// Lines in quick succession are laid out together; a log cleared before that (a job dismissed)
// holds only what came after, and is laid out and painted as usual.
void TestCorvaleWindow::logClearedAmidAQuickSuccessionOfLines()
{
    Window win;
    win.w->pnl_Process->show();   // the log laid out as a job shows it
    QTextEdit *log = win.w->pnl_Process->mem_MainLog;
    // 500 lines in a row form the quick succession that is laid out together.
    for (int i = 0; i < 500; ++i)
        win.w->Log(QStringLiteral("line %1").arg(i), burn::LogKind::Normal);
    QCOMPARE(log->document()->blockCount(), 500);
    log->clear();
    win.w->Log(QStringLiteral("fresh"), burn::LogKind::Success);
    QCOMPARE(log->toPlainText(), QStringLiteral("fresh"));
    // A height above zero shows that the line after the clear was laid out and painted.
    QTRY_VERIFY(log->updatesEnabled() && log->document()->size().height() > 0);
    const qreal one = log->document()->size().height();
    win.w->Log(QStringLiteral("second"), burn::LogKind::Normal);
    // The height must grow past one line's, so the second line was laid out as well.
    QTRY_VERIFY(log->updatesEnabled() && log->document()->size().height() > one);
    // The view follows the newest line, staying scrolled to the bottom.
    QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
}

// A save that cannot complete (a file-size limit standing in for a full disk) keeps the earlier
// file byte for byte and tells the user why: the file list in a message box, the log in the log,
// the window settings in one message however often they fail.
void TestCorvaleWindow::fullDiskKeepsFilesAndReports_data()
{
    QTest::addColumn<QString>("save");
    QTest::newRow("file list") << "list";
    QTest::newRow("log") << "log";
    QTest::newRow("window settings") << "settings";
}

void TestCorvaleWindow::fullDiskKeepsFilesAndReports()
{
    QFETCH(QString, save);
    // The settings failure report is reset before and after, so one test's failed save cannot
    // silence the message in the next test.
    services::ResetSettingsFailureReport();
    QTemporaryDir tmp;
    Window win;
    // The file under test depends on the row: the chosen list path, log.txt or the settings file.
    const QString target = save == "list"  ? tmp.filePath("saved.vrel")
                           : save == "log" ? SettingsPaths::LogFile()
                                           : SettingsPaths::SettingsFile();
    // Larger than the limit, so a rewrite of any of the three runs past it.
    const QByteArray earlier = "; earlier content\n[Sonvell]\nHeight=600\n" + QByteArray(5000, ';') + "\n";
    WriteFile(target, earlier);
    // Thirty long-named files and sixty 100-character log lines make both the list and the log
    // larger than the 4096-byte limit.
    for (int i = 0; i < 30; ++i)
        WriteFile(tmp.filePath(QStringLiteral("src/file %1 with a long name to fill the list.txt").arg(i)), "x");
    win.w->drop_List = {tmp.filePath("src")};
    win.w->AddFiles();
    for (int i = 0; i < 60; ++i)
        win.w->Log(QString(100, 'l'), burn::LogKind::Normal);
    // The "list" row saves over target itself. The other rows never call the file dialog.
    win.w->ChooseFileList = [&](bool) { return target; };
    const qsizetype shownBefore = m_fake->messages->shown.size();

    const QString reason = QStringLiteral("File too large");
    {
        // The limit holds only inside this block, so the checks after it can read the file
        // normally.
        FileSizeLimit limit(4096);
        if (save == "list") {
            QVERIFY(!win.w->SaveFileList1Click());
        } else if (save == "log") {
            QVERIFY(!win.w->SaveLogFile());
        } else {
            win.w->SaveWindowSettings();
            // Saving twice checks that repeated failures still give only one message.
            win.w->SaveWindowSettings();
        }
    }
    // The earlier content must come back unchanged, byte for byte.
    QCOMPARE(qmtest::ReadFile(target), earlier);
    const auto &shown = m_fake->messages->shown;
    if (save == "log") {
        // A failed log save shows no message box. Its report is the log's last line, stamped with
        // the time.
        QCOMPARE(shown.size(), shownBefore);
        const QString last = win.w->pnl_Process->mem_MainLog->document()->lastBlock().text();
        QVERIFY2(last.endsWith(QStringLiteral("] The log could not be saved to \"%1\": %2").arg(target, reason)),
                 qPrintable(last));
    } else {
        QCOMPARE(shown.size(), shownBefore + 1);
        QCOMPARE(shown.last().icon, QMessageBox::Warning);
        QCOMPARE(shown.last().text, save == "list"
                                        ? QStringLiteral("The file list could not be saved to \"%1\": %2").arg(target, reason)
                                        : QStringLiteral("The settings could not be saved.\n%1: %2").arg(target, reason));
    }
    services::ResetSettingsFailureReport();
}

void TestCorvaleWindow::discNameAndPaste()
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("clip/one.txt"), "1");
    WriteFile(tmp.filePath("clip/two.txt"), "22");
    Window win;
    // The expanded label leaves the template alone; typed text becomes the template.
    QCOMPARE(win.w->Burn.Fields.str_DiscTitle, QStringLiteral("%time%_%dd%%mm%%yyyy%"));
    QCOMPARE(win.w->txt_DiscName->text(), win.w->DiscLabel);
    win.w->txt_DiscName->setText(QStringLiteral("Backup %yyyy%"));
    // Typing into the name box stores the typed text as the template at once.
    QCOMPARE(win.w->Burn.Fields.str_DiscTitle, QStringLiteral("Backup %yyyy%"));
    win.w->PrepareDiscLabel();
    // PrepareDiscLabel expands %yyyy% to the current year, for example "Backup 2025". The template
    // keeps the placeholder.
    QCOMPARE(win.w->txt_DiscName->text(), QStringLiteral("Backup ") + QString::number(QDate::currentDate().year()));
    QCOMPARE(win.w->Burn.Fields.str_DiscTitle, QStringLiteral("Backup %yyyy%"));

    // The clipboard takes ownership in setMimeData, so this object is never deleted here.
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(tmp.filePath("clip/one.txt")), QUrl::fromLocalFile(tmp.filePath("clip/two.txt")),
                   QUrl(QStringLiteral("https://example.org/x"))});
    // Only local file URLs count. The https URL is dropped, leaving the two files in their
    // original order.
    QCOMPARE(corvale::Tfrm_Main::GetClipboardFiles(mime),
             (QStringList{tmp.filePath("clip/one.txt"), tmp.filePath("clip/two.txt")}));
    QApplication::clipboard()->setMimeData(mime);
    if (!QApplication::clipboard()->mimeData()->hasUrls())
        QSKIP("this platform plugin keeps no clipboard");
    // The list gets focus before pasting, so the files are pasted into it.
    win.w->lw_Files()->setFocus();
    win.w->Paste1Click();
    QCOMPARE(win.w->int_TotalFiles, 2);
    // One byte in one.txt plus two in two.txt makes 3.
    QCOMPARE(win.w->int_TotalSize, 3);
}

void TestCorvaleWindow::dropAsksOnClashAndReportsSkipped()
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("a/Report.txt"), "12345");
    // The name differs from a/Report.txt only in case, which counts as a clash in the compilation.
    WriteFile(tmp.filePath("b/REPORT.TXT"), "1");
    WriteFile(tmp.filePath("c/ok.txt"), "ok");
    // A named pipe is not a regular file. Dropping folder c must skip it and report it by path.
    QVERIFY(::mkfifo(QFile::encodeName(tmp.filePath("c/pipe")).constData(), 0600) == 0);
    Window win;
    // Sends a drag-enter and a drop straight to the list's viewport, just as a real drag would,
    // and waits for tmr_Add to finish the adding.
    const auto drop = [&](const QStringList &paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QWidget *viewport = win.w->lw_Files()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropEvent);
        QVERIFY(dropEvent.isAccepted());
        QTRY_VERIFY(!win.w->tmr_Add.isActive());   // the adding starts from the timer, after the drop
    };
    drop({tmp.filePath("a/Report.txt")});
    QCOMPARE(win.w->int_TotalSize, 5);
    // Answers the overwrite question that the clashing drop asks.
    m_fake->messages->answers << QMessageBox::Yes;
    drop({tmp.filePath("b/REPORT.TXT")});
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].text,
             QStringLiteral("File or folder with following name already exists:\n\n\"Report.txt\"\n\nOverwrite?\n"));
    // Yes replaces the 5-byte Report.txt with the 1-byte REPORT.TXT, so there is still one file,
    // now under the new name.
    QCOMPARE(win.w->int_TotalSize, 1);
    QCOMPARE(win.w->int_TotalFiles, 1);
    QCOMPARE(win.w->lw_Files()->topLevelItem(0)->text(0), QStringLiteral("REPORT.TXT"));

    drop({tmp.filePath("c")});
    // The second message, the skip report, names the pipe.
    QCOMPARE(m_fake->messages->shown.size(), 2);
    QVERIFY(m_fake->messages->shown[1].text.contains(tmp.filePath("c/pipe")));
    // REPORT.TXT and ok.txt. Folder c is counted among the folders, not the files.
    QCOMPARE(win.w->int_TotalFiles, 2);
}

void TestCorvaleWindow::addFilesDialogKeepsItsSettings()
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("pick/x.txt"), "x");
    WriteFile(tmp.filePath("pick/y.txt"), "y");
    QStringList received;
    {
        // The callback receives the chosen paths. Leaving this scope destroys the dialog, and its
        // view, folder and width are then read back from the settings file.
        Tfrm_Add add(nullptr, [&](const QStringList &paths) { received = paths; });
        QCOMPARE(add.cb_View->currentIndex(), 2);   // details at first
        add.SetFolder(tmp.filePath("pick"));
        QVERIFY(!add.btn_Add->isEnabled());
        // The folder listing is filled asynchronously, so the test waits for both files to appear.
        QTRY_COMPARE(add.lw_Data->model()->rowCount(add.lw_Data->rootIndex()), 2);
        add.lw_Data->selectAll();
        QVERIFY(add.btn_Add->isEnabled());
        // Adding with both files selected passes their paths to the callback. The order is not
        // fixed, so the list is sorted before the comparison.
        add.btn_AddClick();
        add.cb_View->setCurrentIndex(1);
        add.resize(700, 500);
    }
    received.sort();
    QCOMPARE(received, (QStringList{tmp.filePath("pick/x.txt"), tmp.filePath("pick/y.txt")}));
    const IniFile ini(SettingsPaths::SettingsFile());
    // The settings go to the "Quellmore - Data" section. -1 as a default would show a missing key.
    QCOMPARE(ini.ReadInteger("Quellmore - Data", "View", -1), 1);
    QCOMPARE(ini.ReadString("Quellmore - Data", "Path", {}), tmp.filePath("pick"));
    QCOMPARE(ini.ReadInteger("Quellmore - Data", "Width", -1), 700);
    // A second dialog starts with the view and folder the first one left.
    Tfrm_Add again(nullptr, [](const QStringList &) {});
    QCOMPARE(again.cb_View->currentIndex(), 1);
    QCOMPARE(again.CurrentFolder(), tmp.filePath("pick"));
}

QTEST_MAIN(TestCorvaleWindow)
// The editor's wiring in the window: the selection enables the item commands, Enter and Backspace
// walk the folders, a renamed folder drops out of the path history, New starts over.
void TestCorvaleWindow::editorCommandsInTheWindow()
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("Photos/a.jpg"), QByteArray(3000, 'a'));
    WriteFile(tmp.filePath("Photos/trip/b.jpg"), "b");
    Window win;
    win.w->drop_List = {tmp.filePath("Photos")};
    win.w->AddFiles();
    QTreeWidget *list = win.w->lw_Files();
    QVERIFY(!win.w->btn_Remove->isEnabled() && !win.w->Rename1->isEnabled());
    list->setCurrentItem(list->topLevelItem(0));
    QVERIFY(win.w->btn_Remove->isEnabled() && win.w->btn_Properties->isEnabled());
    QVERIFY(win.w->Rename1->isEnabled() && win.w->Remove2->isEnabled() && win.w->Properties1->isEnabled());
    // 3000 bytes of a.jpg plus 1 of b.jpg make 3001 bytes. Divided by 1024 that is 2.93, shown as
    // "2.9 KB".
    QCOMPARE(win.w->lbl_Current->text(), QStringLiteral("Selected: 2.9 KB (Folders: 1)"));

    // Return on a selected folder enters it and changes str_GlobalPath.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(win.w->str_GlobalPath, QStringLiteral("\\Photos"));
    QVERIFY(!win.w->btn_Remove->isEnabled());   // nothing selected in the new folder
    QTest::keyClick(list, Qt::Key_Backspace);
    QCOMPARE(win.w->str_GlobalPath, QStringLiteral("\\"));
    QTest::keyClick(list, Qt::Key_Backspace);   // the root has no parent
    QCOMPARE(win.w->str_GlobalPath, QStringLiteral("\\"));

    // AskName replaces the name dialog and always answers "Pictures".
    win.w->Editor().AskName = [](const QString &, const QString &, const QString &) {
        return std::optional(QStringLiteral("Pictures"));
    };
    list->setCurrentItem(list->topLevelItem(0));
    win.w->Rename1->trigger();
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Pictures"));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(win.w->str_GlobalPath, QStringLiteral("\\Pictures"));
    // Activating index 0 in the history goes to the root.
    emit win.w->cb_Path->activated(0);
    QCOMPARE(win.w->str_GlobalPath, QStringLiteral("\\"));
    emit win.w->cb_Path->activated(win.w->cb_Path->findText(QStringLiteral("/Pictures")));
    QCOMPARE(win.w->str_GlobalPath, QStringLiteral("\\Pictures"));
    // The old name is still in the history. The folder is renamed, so this entry points nowhere.
    const int stale = win.w->cb_Path->findText(QStringLiteral("/Photos"));
    QVERIFY(stale > 0);
    // Choosing the old entry goes to the root instead, removes that entry, and selects "/".
    emit win.w->cb_Path->activated(stale);
    QCOMPARE(win.w->str_GlobalPath, QStringLiteral("\\"));
    QCOMPARE(win.w->cb_Path->findText(QStringLiteral("/Photos")), -1);
    QCOMPARE(win.w->cb_Path->currentText(), QStringLiteral("/"));

    // Assignment rather than << sets this answer as the only one queued. No declines the save
    // question, so New empties the compilation.
    m_fake->messages->answers = {QMessageBox::No};
    win.w->New1->trigger();
    QCOMPARE(m_fake->messages->shown.last().text, QStringLiteral("Do you want to save your compilation?"));
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(win.w->int_TotalFiles, 0);
    // The file-system box is enabled again for the new, empty compilation.
    QVERIFY(win.w->cb_FS->isEnabled());
}

// Folders stay first in both directions; dates sort as dates, not as text.
void TestCorvaleWindow::sortByColumns()
{
    QTemporaryDir tmp;
    // Dates chosen so text order and date order differ. In US short form "1/2/2024" sorts first as
    // text, yet new.txt must come last in ascending date order.
    const QList<QPair<QString, QDate>> files{{"old.txt", QDate(2023, 5, 1)},
                                             {"new.txt", QDate(2024, 1, 2)},
                                             {"Mid.txt", QDate(2023, 11, 20)}};
    QStringList paths;
    for (const auto &[name, date] : files) {
        WriteFile(tmp.filePath(name), "x");
        QFile f(tmp.filePath(name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The modification time is set through the opened file, before the files are added.
        QVERIFY(f.setFileTime(QDateTime(date, QTime(12, 0)), QFileDevice::FileModificationTime));
        paths << tmp.filePath(name);
    }
    QDir().mkpath(tmp.filePath("b_dir"));
    // Created after b_dir, so the initial "A_dir" before "b_dir" comes from sorting, which also
    // ignores case.
    QDir().mkpath(tmp.filePath("A_dir"));
    paths << tmp.filePath("b_dir") << tmp.filePath("A_dir");
    Window win;
    win.w->drop_List = paths;
    win.w->AddFiles();
    QTreeWidget *list = win.w->lw_Files();
    const auto rows = [list] {
        QStringList r;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            r << list->topLevelItem(i)->text(0);
        return r;
    };
    // Clicks 5 pixels inside the section of the given header column.
    const auto click = [list](int column) {
        QHeaderView *h = list->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
    };
    // The first order puts folders first and sorts names in ascending order, without regard to
    // case.
    QCOMPARE(rows(), (QStringList{"A_dir", "b_dir", "Mid.txt", "new.txt", "old.txt"}));
    click(3);   // another column: ascending
    QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Ascending by modification date: 2023-05-01, 2023-11-20, 2024-01-02.
    QCOMPARE(rows(), (QStringList{"A_dir", "b_dir", "old.txt", "Mid.txt", "new.txt"}));
    click(3);   // the same column again: descending, folders still first
    QCOMPARE(rows(), (QStringList{"A_dir", "b_dir", "new.txt", "Mid.txt", "old.txt"}));
    click(0);
    QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(rows(), (QStringList{"A_dir", "b_dir", "Mid.txt", "new.txt", "old.txt"}));
    click(0);
    // Descending by name reverses the folders among themselves too, yet they stay above the files.
    QCOMPARE(rows(), (QStringList{"b_dir", "A_dir", "old.txt", "new.txt", "Mid.txt"}));
}

#include "tst_corvale_window.moc"
