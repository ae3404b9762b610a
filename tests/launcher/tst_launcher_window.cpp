// Quellmore's window: settings at the first start and after changes, views and categories, the
// twenty tasks' controls, the missing-program warning, auto-close, Restore defaults, the Settings
// dialog, keys, hint bar, minimum size and the single-instance messages.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "launcher/GlassButton.h"
#include "launcher/UpdateCheck.h"
#include "launcher/unit_Main.h"
#include "launcher/unit_Settings.h"
#include "platform/Fakes.h"
#include "platform/InstanceChannel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using launcher::Tasks;

namespace {

const QString S = QStringLiteral("Quellmore");

// Writes the settings file from scratch before a window is built: `extra` goes first, so a foreign
// section such as "[DataCD]" precedes the launcher's own, then each key in list order with its
// value unescaped. Values like "-1" or "Gone Style" reach the launcher exactly as given. A failed
// QVERIFY here ends only this helper, though QtTest still records the failure.
void WriteSettingsFile(const QList<QPair<QString, QString>> &keys, const QByteArray &extra = {})
{
    // init removes only the file, so on a fresh run the folder itself may not exist yet.
    QDir().mkpath(SettingsPaths::SettingsFolder());
    QFile f(SettingsPaths::SettingsFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(extra);
    f.write("[Quellmore]\n");
    for (const auto &k : keys)
        f.write((k.first + QLatin1Char('=') + k.second + QLatin1Char('\n')).toUtf8());
}

// Section `Quellmore` of the settings file as "key=value" lines in file order.
QStringList SavedKeys()
{
    // Reads the file as it is on disk now, so callers use it only after something has saved: a
    // close or a task start.
    const IniFile ini(SettingsPaths::SettingsFile());
    QStringList lines;
    for (const QString &key : ini.ReadSection(S))
        lines << key + QLatin1Char('=') + ini.ReadString(S, key, {});
    return lines;
}

// The order matches `kinds` in taskControlsStartTheirPrograms_data, whose int column is cast back
// with Control(control).
enum class Control { IconTile, CategoryTile, PlainButton, MenuItem };

}   // namespace

// init gives each test function a fresh FakePlatform and an empty program folder, and points the
// update check at a closed local port, so nothing leaves the machine.
class TestLauncherWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartWritesTwelveKeys();
    void savedViewAndCategory_data();
    void savedViewAndCategory();
    void restoreDefaults();
    void settingsDialog_data();
    void settingsDialog();
    void taskControlsStartTheirPrograms_data();
    void taskControlsStartTheirPrograms();
    void missingProgramWarns_data();
    void missingProgramWarns();
    void autoClose_data();
    void autoClose();
    void categoryKeys_data();
    void categoryKeys();
    void keysLeaveOneCategoryLookingChosen();
    void hintBarShowsTileDescription();
    void minimumSizeKeepsEveryTileInside_data();
    void minimumSizeKeepsEveryTileInside();
    void openLog();
    void instanceMessages_data();
    void instanceMessages();

private:
    // Building the window reads the settings file, so tests write the file first; the window is
    // not shown, so tests needing layout or exposure call show() themselves.
    std::unique_ptr<launcher::Tfrm_Main> NewWindow();
    // Creates an empty file for every task's program in the program folder, so the launcher finds
    // each one; without it a task start ends in the warnings that missingProgramWarns checks.
    void MakePrograms();
    // Stands in for the shell and the message boxes; tests read `started`, `opened` and `shown`
    // from it and set `startResult` or `openResult` to make a call fail.
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestLauncherWindow::init()
{
    // A new fake per test keeps the started, opened and shown lists empty at the start of every
    // case.
    m_fake = std::make_unique<platform::FakePlatform>();
    m_folder = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(m_folder->path());
    // The update check of a shown window stays on this machine (a closed port).
    launcher::SetUpdateAddressOverride(QUrl(QStringLiteral("https://127.0.0.1:1/update.ver")));
    // Without the settings file each window starts with the defaults; without the log, openLog's
    // first trigger finds no log.
    QFile::remove(SettingsPaths::SettingsFile());
    QFile::remove(SettingsPaths::LogFile());
}

void TestLauncherWindow::cleanup()
{
    // Windows are local to each test function and gone by now, so the overrides and the fake are
    // dropped only after no window can use them.
    unit_Translate::SetProgramFolderOverride({});
    launcher::SetUpdateAddressOverride({});
    m_fake.reset();
}

std::unique_ptr<launcher::Tfrm_Main> TestLauncherWindow::NewWindow() { return std::make_unique<launcher::Tfrm_Main>(); }

void TestLauncherWindow::MakePrograms()
{
    // Each path is the program folder joined with Task::Program, the same path that
    // taskControlsStartTheirPrograms expects to be started.
    for (const launcher::Task &t : Tasks()) {
        QFile f(m_folder->filePath(QString::fromLatin1(t.Program)));
        // Opening for writing creates an empty file, closed when `f` leaves scope at the end of
        // each pass.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

// With no settings file the window uses the defaults, and closing it writes exactly twelve keys in
// a fixed order.
void TestLauncherWindow::firstStartWritesTwelveKeys()
{
    auto w = NewWindow();
    QVERIFY(w->Checkforupdates1->isChecked());
    QVERIFY(!w->b_CloseWindow && !w->b_AskSave && w->b_PreventSleep && !w->b_OptimalSpeed && w->b_SaveLog);
    QCOMPARE(w->CheckedView(), launcher::View::Icons);
    QVERIFY(w->Default2->isChecked());
    QVERIFY(w->CurrentThemeName.isEmpty());
    // The window's size is the one held in int_Width and int_Height, and the designed width is
    // 672.
    QCOMPARE(w->size(), QSize(w->int_Width, w->int_Height));
    QCOMPARE(w->int_Width, 672);
    // The central widget has its final size only once the window is shown and exposed.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The client area below the menu bar is as designed.
    QCOMPARE(w->centralWidget()->size(), QSize(672, 514));
    // Closing saves the settings; SavedKeys then reads what was written.
    w->close();
    // File order matters here: Height comes before Width, Theme is written with an empty value,
    // and UI19=2 is the Icons view, as the "2 icons" row of savedViewAndCategory shows.
    const QStringList expected = {"AutoUpdate=1",
                                  "AutoClose=0",
                                  "Confirm=0",
                                  "Sleep=1",
                                  "Optimal=0",
                                  QStringLiteral("Height=%1").arg(w->int_Height),
                                  QStringLiteral("Width=%1").arg(w->int_Width),
                                  "SaveLog=1",
                                  "Icons=0",
                                  "Theme=",
                                  "UI19=2",
                                  "Category=0"};
    QCOMPARE(SavedKeys(), expected);
}

void TestLauncherWindow::savedViewAndCategory_data()
{
    QTest::addColumn<QString>("ui19");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("view");    // checked view item
    QTest::addColumn<QString>("panel");   // the one visible view panel
    QTest::addColumn<bool>("hint");
    QTest::addColumn<int>("shown");   // category panel shown and button pressed, -1 none
    QTest::addColumn<QString>("savedUI19");
    QTest::addColumn<QString>("savedCategory");   // in the file afterwards

    // Views other than Categories ignore the saved category and keep the first one consistent.
    QTest::newRow("0 buttons") << "0"
                               << "2"
                               << "Buttons1"
                               << "pnl_Buttons" << false << 0 << "0"
                               << "0";
    // Categories view with Category=2 shows panel 2, presses its button and writes 2 back.
    QTest::newRow("1 categories on ISO Images") << "1"
                                                << "2"
                                                << "Categories1"
                                                << "pnl_Modern" << false << 2 << "1"
                                                << "2";
    // With no Category key the first category is shown and Category=0 is written.
    QTest::newRow("1 categories without key") << "1"
                                              << ""
                                              << "Categories1"
                                              << "pnl_Modern" << false << 0 << "1"
                                              << "0";
    // Icons view shows the classic panel and the hint bar; the saved category becomes 0 although
    // the file held 3.
    QTest::newRow("2 icons") << "2"
                             << "3"
                             << "Horizontal1"
                             << "pnl_Classic" << true << 0 << "2"
                             << "0";
    // An unknown UI19 checks the Icons item and shows the classic panel but leaves the hint bar
    // hidden; 2 is saved only because the test clicks that view before closing.
    QTest::newRow("7 unknown: no view handler") << "7"
                                                << "1"
                                                << "Horizontal1"
                                                << "pnl_Classic" << false << 0 << "2"
                                                << "0";
    // No category shown: the key is not written and keeps what the file held.
    QTest::newRow("category out of range") << "1"
                                           << "4"
                                           << "Categories1"
                                           << "pnl_Modern" << false << -1 << "1"
                                           << "4";
    // A negative category shows no panel and presses no button, so "-1" stays in the file
    // unchanged.
    QTest::newRow("negative category") << "1"
                                       << "-1"
                                       << "Categories1"
                                       << "pnl_Modern" << false << -1 << "1"
                                       << "-1";
}

// Writes UI19 and maybe Category, checks what a new window shows, switches views away and back,
// then checks what closing saves.
void TestLauncherWindow::savedViewAndCategory()
{
    QFETCH(QString, ui19);
    QFETCH(QString, category);
    QFETCH(int, shown);
    // A row with an empty category leaves the key out of the file altogether, which is the
    // "without key" case.
    QList<QPair<QString, QString>> keys{{"UI19", ui19}};
    if (!category.isEmpty())
        keys << qMakePair(QStringLiteral("Category"), category);
    WriteSettingsFile(keys);
    auto w = NewWindow();
    QFETCH(QString, view);
    // Exactly one of the three view items is checked, the one the row names.
    for (QAction *a : {w->Horizontal1, w->Buttons1, w->Categories1})
        QCOMPARE(a->isChecked(), a->objectName() == view);
    QFETCH(QString, panel);
    // isHidden rather than isVisible: the window is never shown, so isVisible would be false for
    // every panel, while isHidden reports each panel's own state.
    for (QWidget *p : {w->pnl_Classic, w->pnl_Buttons, w->pnl_Modern})
        QCOMPARE(!p->isHidden(), p->objectName() == panel);
    QTEST(!w->pnl_Hint->isHidden(), "hint");
    // With `shown` at -1 no category panel is visible and no category button is held down.
    for (int c = 0; c < launcher::kCategoryCount; ++c) {
        QCOMPARE(!w->CategoryPanel(c)->isHidden(), c == shown);
        QCOMPARE(w->CategoryButton(c)->Down(), c == shown);
    }
    // Switching views keeps the category.
    w->Horizontal1Click();
    w->Categories1Click();
    QCOMPARE(w->ShownCategory(), shown);
    // Puts back the row's view so closing saves it; "1" is already in Categories, and "7" gets the
    // Icons view, hence its saved UI19 of "2".
    if (ui19 != QLatin1String("7")) {
        if (ui19 == QLatin1String("0"))
            w->Buttons1Click();
        else if (ui19 == QLatin1String("2"))
            w->Horizontal1Click();
    } else {
        w->Horizontal1Click();
    }
    w->close();
    const IniFile ini(SettingsPaths::SettingsFile());
    // The defaults "?" and "none" tell a missing key apart from an empty one.
    QTEST(ini.ReadString(S, "UI19", "?"), "savedUI19");
    QTEST(ini.ReadString(S, "Category", "none"), "savedCategory");
}

// Every launcher key starts away from its default, alongside a foreign [DataCD] section and an
// unknown Device key, and Restore defaults must clear all of them except the category.
void TestLauncherWindow::restoreDefaults()
{
    // Needed so the later click starts a program and writes the settings.
    MakePrograms();
    WriteSettingsFile({{"AutoUpdate", "0"},
                       {"AutoClose", "1"},
                       {"Confirm", "1"},
                       {"Sleep", "0"},
                       {"Optimal", "1"},
                       {"Height", "600"},
                       {"Width", "700"},
                       {"SaveLog", "0"},
                       {"Icons", "0"},
                       {"Theme", "Gone Style"},
                       {"UI19", "1"},
                       {"Category", "3"},
                       {"Device", "2"}},
                      "[DataCD]\nColumn1=300\n");
    auto w = NewWindow();
    QVERIFY(!w->Checkforupdates1->isChecked());
    QVERIFY(w->b_CloseWindow && w->b_AskSave && !w->b_PreventSleep && w->b_OptimalSpeed && !w->b_SaveLog);
    QCOMPARE(w->size(), QSize(700, 600));
    QCOMPARE(w->CurrentThemeName, QStringLiteral("Gone Style"));   // no style file: kept for the programs
    w->show();
    // Deletes the settings file and puts the window's options, size, view and theme back to their
    // defaults.
    w->Restoredefaults1Click();
    QVERIFY(!QFile::exists(SettingsPaths::SettingsFile()));
    QVERIFY(w->Checkforupdates1->isChecked());
    QVERIFY(!w->b_CloseWindow && !w->b_AskSave && w->b_PreventSleep && !w->b_OptimalSpeed && w->b_SaveLog);
    QCOMPARE(w->size(), QSize(w->int_Width, w->int_Height));
    QCOMPARE(w->CheckedView(), launcher::View::Icons);
    // The Icons view: classic panel and hint bar shown, category panel hidden.
    QVERIFY(!w->pnl_Classic->isHidden() && !w->pnl_Hint->isHidden() && w->pnl_Modern->isHidden());
    QVERIFY(w->Default2->isChecked());
    QVERIFY(w->CurrentThemeName.isEmpty());
    QCOMPARE(w->ShownCategory(), 3);   // the category is not reset
    // Every glass button is given the same face colour again once the theme is dropped.
    for (TGlassButton *b : w->findChildren<TGlassButton *>())
        QCOMPARE(b->GetColors().Face, QColor(0xE8, 0xEF, 0xF7));
    // The next start of a task writes the launcher's keys only.
    w->PlainButtons[0]->click();
    QCOMPARE(m_fake->shell->started.size(), 1);
    const IniFile ini(SettingsPaths::SettingsFile());
    // The write after the reset holds only the launcher's section: [DataCD] and the unknown Device
    // key are gone, leaving twelve keys.
    QCOMPARE(ini.ReadSections(), QStringList{S});
    QCOMPARE(ini.ReadSection(S).size(), 12);
    QCOMPARE(ini.ReadString(S, "Theme", "?"), QString());
    QCOMPARE(ini.ReadString(S, "AutoClose", "?"), QStringLiteral("0"));
    QCOMPARE(ini.ReadString(S, "Category", "?"), QStringLiteral("3"));
    // AutoClose is back off, so starting the task leaves the launcher open.
    QVERIFY(w->isVisible());
}

void TestLauncherWindow::settingsDialog_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK copies the boxes") << true;
    QTest::newRow("Cancel changes nothing") << false;
}

void TestLauncherWindow::settingsDialog()
{
    QFETCH(bool, ok);
    auto w = NewWindow();
    // The flags are set directly on the window, with no settings file; the dialog must show them
    // as they are.
    w->b_CloseWindow = true;
    w->b_AskSave = false;
    w->b_PreventSleep = true;
    w->b_OptimalSpeed = false;
    w->b_SaveLog = false;
    Tfrm_Settings dlg(*w);
    // The dialog built from the window starts with one box per flag matching it, and Shell1
    // unchecked.
    QVERIFY(dlg.Closemainwindow1->isChecked() && !dlg.Asktosave1->isChecked() && dlg.Prevent1->isChecked()
            && !dlg.Useoptimalburnspeed1->isChecked() && !dlg.Savelog1->isChecked() && !dlg.Shell1->isChecked());
    // Each box is flipped, so OK must invert all five flags and Cancel must leave all five as they
    // were.
    for (QCheckBox *b : {dlg.Closemainwindow1, dlg.Asktosave1, dlg.Prevent1, dlg.Useoptimalburnspeed1, dlg.Savelog1})
        b->toggle();
    (ok ? dlg.btn_OK : dlg.btn_Cancel)->click();
    QCOMPARE(dlg.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(w->b_CloseWindow, !ok);
    QCOMPARE(w->b_AskSave, ok);
    QCOMPARE(w->b_PreventSleep, !ok);
    QCOMPARE(w->b_OptimalSpeed, ok);
    QCOMPARE(w->b_SaveLog, ok);
    QVERIFY(!QFile::exists(SettingsPaths::SettingsFile()));   // the dialog writes no file
}

// Four rows for each task, one per kind of control, each named by the task's icon tile text and
// the control kind.
void TestLauncherWindow::taskControlsStartTheirPrograms_data()
{
    QTest::addColumn<int>("task");
    QTest::addColumn<int>("control");
    const char *kinds[] = {"icon tile", "category tile", "plain button", "menu item"};
    for (int i = 0; i < launcher::kTaskCount; ++i)
        for (int k = 0; k < 4; ++k)
            QTest::addRow("%s, %s", Tasks()[i].IconTile, kinds[k]) << i << k;
}

void TestLauncherWindow::taskControlsStartTheirPrograms()
{
    QFETCH(int, task);
    QFETCH(int, control);
    MakePrograms();
    auto w = NewWindow();
    w->show();
    // Each kind of control first needs its own view chosen, except the menu item, which works in
    // any view.
    switch (Control(control)) {
    case Control::IconTile:
        w->Horizontal1Click();
        QTest::mouseClick(w->IconTiles[task], Qt::LeftButton);
        break;
    case Control::CategoryTile:
        w->Categories1Click();
        // Pressing the task's category button first shows the panel that holds the tile.
        QTest::mouseClick(w->CategoryButton(Tasks()[task].Category), Qt::LeftButton);
        QTest::mouseClick(w->CategoryTiles[task], Qt::LeftButton);
        break;
    case Control::PlainButton:
        w->Buttons1Click();
        QTest::mouseClick(w->PlainButtons[task], Qt::LeftButton);
        break;
    case Control::MenuItem: w->TaskItems[task]->trigger(); break;
    }
    // The programs exist and starting succeeds, so no warning appears and exactly one start is
    // made.
    QCOMPARE(m_fake->messages->shown.size(), 0);
    QCOMPARE(m_fake->shell->started.size(), 1);
    const auto &started = m_fake->shell->started.first();
    QCOMPARE(started.program, m_folder->filePath(QString::fromLatin1(Tasks()[task].Program)));
    const QString mode = QString::fromLatin1(Tasks()[task].Mode);
    // A task with an empty Mode is started with no arguments; otherwise the mode is its single
    // argument.
    QCOMPARE(started.arguments, mode.isEmpty() ? QStringList() : QStringList{mode});
    // The settings were written before the start.
    QCOMPARE(SavedKeys().size(), 12);
}

// Tasks 0 and 2 have no program file at all; task 11's file exists, but the fake shell refuses to
// start it.
void TestLauncherWindow::missingProgramWarns_data()
{
    QTest::addColumn<int>("task");
    QTest::addColumn<bool>("present");   // the file is there but cannot be started
    QTest::addColumn<QString>("text");
    QTest::newRow("Corvale missing") << 0 << false
                                     << "The application file could not be found:  corvale.\n"
                                        "The program must be reinstalled in order to access the file.";
    QTest::newRow("sibling program missing") << 2 << false
                                             << "The application file could not be found:  wyndale.\n"
                                                "The program must be reinstalled in order to access the file.";
    QTest::newRow("program that does not start") << 11 << true << "The application could not be started:  tamberin.";
}

void TestLauncherWindow::missingProgramWarns()
{
    QFETCH(int, task);
    QFETCH(bool, present);
    // Only the present case creates the program files and makes every start fail; otherwise the
    // folder stays empty.
    if (present) {
        MakePrograms();
        m_fake->shell->startResult = false;
    }
    // AutoClose is on to show that a failed start does not close the window either.
    WriteSettingsFile({{"AutoClose", "1"}});
    auto w = NewWindow();
    w->show();
    w->TaskItems[task]->trigger();
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown.first().icon, QMessageBox::Warning);
    QTEST(m_fake->messages->shown.first().text, "text");
    // A missing file is reported without any attempt to start; a present one is tried once.
    QCOMPARE(m_fake->shell->started.size(), present ? 1 : 0);
    QVERIFY(w->isVisible());   // the launcher stays, AutoClose or not
    // The settings are written even when the start fails.
    QCOMPARE(SavedKeys().size(), 12);
}

void TestLauncherWindow::autoClose_data()
{
    QTest::addColumn<bool>("autoClose");
    QTest::newRow("AutoClose on") << true;
    QTest::newRow("AutoClose off") << false;
}

void TestLauncherWindow::autoClose()
{
    QFETCH(bool, autoClose);
    MakePrograms();
    auto w = NewWindow();
    // Set directly rather than through a settings file; task 5's plain button is one start like
    // any other.
    w->b_CloseWindow = autoClose;
    w->show();
    w->PlainButtons[5]->click();
    QCOMPARE(m_fake->shell->started.size(), 1);
    // With AutoClose on, a successful start hides the launcher.
    QCOMPARE(w->isVisible(), !autoClose);
}

// Up and Down move one category at a time through 0 to 3 and stop at the ends; with no category
// shown, outside the Categories view, or with another key, nothing changes.
void TestLauncherWindow::categoryKeys_data()
{
    QTest::addColumn<bool>("categoriesView");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Data, Up: nothing") << true << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("Data, Down: Multimedia") << true << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("ISO Images, Up: Multimedia") << true << 2 << int(Qt::Key_Up) << 1;
    QTest::newRow("ISO Images, Down: Disc Tools") << true << 2 << int(Qt::Key_Down) << 3;
    QTest::newRow("Disc Tools, Down: nothing") << true << 3 << int(Qt::Key_Down) << 3;
    QTest::newRow("Disc Tools, Up: ISO Images") << true << 3 << int(Qt::Key_Up) << 2;
    QTest::newRow("none shown, Down: nothing") << true << -1 << int(Qt::Key_Down) << -1;
    QTest::newRow("Icons view: nothing") << false << 1 << int(Qt::Key_Down) << 1;
    QTest::newRow("other key: nothing") << true << 1 << int(Qt::Key_Right) << 1;
}

void TestLauncherWindow::categoryKeys()
{
    QFETCH(bool, categoriesView);
    QFETCH(int, start);
    QFETCH(int, key);
    auto w = NewWindow();
    w->show();
    // The category is set before the view is chosen, so the Categories view must keep it; -1
    // leaves none shown.
    w->ShowCategory(start);
    if (categoriesView)
        w->Categories1Click();
    else
        w->Horizontal1Click();
    // The key reaches the window also when a tile has the focus.
    QWidget *target = categoriesView && start >= 0 ? static_cast<QWidget *>(w->CategoryTiles[start * 5]) : w.get();
    QTest::keyClick(target, Qt::Key(key));
    QTEST(w->ShownCategory(), "expected");
    // Exactly one button is held down, the expected one, or none when it is -1.
    QFETCH(int, expected);
    for (int c = 0; c < launcher::kCategoryCount; ++c)
        QCOMPARE(w->CategoryButton(c)->Down(), c == expected);
}

void TestLauncherWindow::keysLeaveOneCategoryLookingChosen()
{
    // The mouse rests on the Data button it chose, which has the keyboard focus too; the arrow
    // keys then choose other categories: one button looks chosen (held down, lit or focused),
    // never two.
    auto w = NewWindow();
    w->show();
    w->ShowCategory(0);
    w->Categories1Click();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // An enter event at the button's centre makes btn_Cat1 hot, as if the mouse rested on it.
    const QPointF centre = QRectF(w->btn_Cat1->rect()).center();
    QEnterEvent enter(centre, w->btn_Cat1->mapTo(w.get(), centre), w->btn_Cat1->mapToGlobal(centre));
    QCoreApplication::sendEvent(w->btn_Cat1, &enter);
    QVERIFY(w->btn_Cat1->Hot());
    // Focus takes effect only in an active window, so activation comes before setFocus.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->btn_Cat1->setFocus(Qt::TabFocusReason);
    // Down, Down, Up goes from category 0 to 1, then 2, then back to 1.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(w.get(), key);
        QStringList chosen;
        // A button counts as looking chosen if it is down, hot or focused; after each key only the
        // shown category's button may qualify, so btn_Cat1 must lose both hover and focus.
        for (TGlassButton *b : w->CategoryButtons())
            if (b->Down() || b->Hot() || b->hasFocus())
                chosen << b->objectName();
        QCOMPARE(chosen, QStringList{w->CategoryButton(w->ShownCategory())->objectName()});
    }
    QCOMPARE(w->ShownCategory(), 1);
    // Moving the mouse lights the button under it again.
    QHoverEvent move(QEvent::HoverMove, centre, w->btn_Cat1->mapToGlobal(centre), centre);
    QCoreApplication::sendEvent(w->btn_Cat1, &move);
    QVERIFY(w->btn_Cat1->Hot());
}

void TestLauncherWindow::hintBarShowsTileDescription()
{
    auto w = NewWindow();
    w->show();
    w->Horizontal1Click();
    // The same enter event is sent to two tiles in turn; each replaces the hint text.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w->IconTiles[0], &enter);
    QCOMPARE(w->pnl_Hint->text(), QStringLiteral(" Create standard data CD, DVD or Blu-ray disc."));
    QCoreApplication::sendEvent(w->IconTiles[14], &enter);
    QCOMPARE(w->pnl_Hint->text(), QStringLiteral(" Write ISO image to multiple recorders."));
    // Leaving a tile leaves a single space in the hint bar, not an empty text.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w->IconTiles[14], &leave);
    QCOMPARE(w->pnl_Hint->text(), QStringLiteral(" "));
    // A task's captions may differ by view: the category tile has its own longer text, and the
    // plain button a shorter caption than the category tile.
    QCOMPARE(w->CategoryTiles[14]->AltText(), QStringLiteral("Burn ISO image to multiple recorders."));
    QCOMPARE(w->CategoryTiles[8]->text(), QStringLiteral("BDMV/AVCHD"));
    QCOMPARE(w->PlainButtons[8]->text(), QStringLiteral("BDMV"));
}

void TestLauncherWindow::minimumSizeKeepsEveryTileInside_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("minimum");
    // Three views at the designed size and at the minimum size: six rows.
    for (int minimum = 0; minimum < 2; ++minimum) {
        QTest::addRow("icons, %s", minimum ? "minimum" : "designed") << int(launcher::View::Icons) << bool(minimum);
        QTest::addRow("buttons, %s", minimum ? "minimum" : "designed") << int(launcher::View::Buttons) << bool(minimum);
        QTest::addRow("categories, %s", minimum ? "minimum" : "designed") << int(launcher::View::Categories) << bool(minimum);
    }
}

void TestLauncherWindow::minimumSizeKeepsEveryTileInside()
{
    QFETCH(int, view);
    QFETCH(bool, minimum);
    auto w = NewWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Resizing to the minimum below is checked only after this floor of 560 by 480 holds.
    QVERIFY(w->minimumWidth() >= 560 && w->minimumHeight() >= 480);
    if (minimum)
        w->resize(w->minimumSize());
    QList<QWidget *> controls;
    // For Categories only the category buttons are collected here; the tiles sit on panels shown
    // one at a time and are checked below.
    switch (launcher::View(view)) {
    case launcher::View::Icons:
        w->Horizontal1Click();
        for (QWidget *t : w->IconTiles)
            controls << t;
        break;
    case launcher::View::Buttons:
        w->Buttons1Click();
        for (QWidget *b : w->PlainButtons)
            controls << b;
        break;
    case launcher::View::Categories:
        w->Categories1Click();
        for (int c = 0; c < launcher::kCategoryCount; ++c)
            controls << w->CategoryButton(c);
        break;
    }
    // Lets the view switch and resize lay out before any position is read.
    QCoreApplication::processEvents();
    const QRect inside = w->rect();
    const auto check = [&](QWidget *c) {
        // Maps each control's origin to window coordinates, so the rectangle is compared with the
        // window's own rect.
        const QRect r(c->mapTo(w.get(), QPoint(0, 0)), c->size());
        QVERIFY2(inside.contains(r), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                                                    .arg(c->objectName())
                                                    .arg(r.x())
                                                    .arg(r.y())
                                                    .arg(r.width())
                                                    .arg(r.height())
                                                    .arg(inside.width())
                                                    .arg(inside.height())));
        QVERIFY2(c->isVisibleTo(w.get()), qPrintable(c->objectName()));
    };
    for (QWidget *c : controls)
        check(c);
    // Geometries are relative to each widget's parent, so two controls count as overlapping only
    // when they share a parent.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry())
                         || controls[i]->parentWidget() != controls[j]->parentWidget(),
                     qPrintable(controls[i]->objectName() + " overlaps " + controls[j]->objectName()));
    // Shows each category in turn, since only one category panel is visible at a time, and checks
    // every tile on it.
    if (launcher::View(view) == launcher::View::Categories) {
        for (int c = 0; c < launcher::kCategoryCount; ++c) {
            w->ShowCategory(c);
            QCoreApplication::processEvents();
            for (int p = 0; p < launcher::kTasksPerCategory; ++p)
                check(w->CategoryTiles[c * launcher::kTasksPerCategory + p]);
        }
    }
}

void TestLauncherWindow::openLog()
{
    auto w = NewWindow();
    // No log exists yet: a critical message, and nothing is opened.
    w->Openlog1->trigger();
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown.first().icon, QMessageBox::Critical);
    QCOMPARE(m_fake->messages->shown.first().text, QStringLiteral("Log file could not be found."));
    QVERIFY(m_fake->shell->opened.isEmpty());
    // An empty file is enough for the launcher to find the log.
    QFile log(SettingsPaths::LogFile());
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.close();
    w->Openlog1->trigger();
    // The log is opened as a local file URL, with no new message.
    QCOMPARE(m_fake->shell->opened, QList<QUrl>{QUrl::fromLocalFile(SettingsPaths::LogFile())});
    QCOMPARE(m_fake->messages->shown.size(), 1);
    // No program to show it: a warning instead of nothing visible.
    m_fake->shell->openResult = false;
    w->Openlog1->trigger();
    // A failed open gives a second message, a warning naming the log path.
    QCOMPARE(m_fake->messages->shown.size(), 2);
    QCOMPARE(m_fake->messages->shown[1].icon, QMessageBox::Warning);
    QVERIFY2(m_fake->messages->shown[1].text.contains(SettingsPaths::LogFile()), qPrintable(m_fake->messages->shown[1].text));
}

// "hidden" means the window is never shown; "minimized" means it is shown minimised.
void TestLauncherWindow::instanceMessages_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimized");
    // The raise message restores a minimised window but leaves a hidden one hidden; the activate
    // message also shows a hidden one; any other text changes nothing.
    QTest::newRow("second launcher, minimised window: restored") << "minimized" << platform::kRaiseMessage << true << false;
    QTest::newRow("second launcher, hidden window: stays hidden") << "hidden" << platform::kRaiseMessage << false << false;
    QTest::newRow("return command, hidden window: shown") << "hidden" << platform::kActivateMessage << true << false;
    QTest::newRow("return command, minimised window: restored") << "minimized" << platform::kActivateMessage << true << false;
    QTest::newRow("unknown message: nothing") << "minimized"
                                              << "hello" << true << true;
}

void TestLauncherWindow::instanceMessages()
{
    QFETCH(QString, state);
    QFETCH(QString, message);
    auto w = NewWindow();
    if (state == QLatin1String("minimized"))
        w->showMinimized();
    // Called directly on the window, without going through an instance channel.
    w->InstanceMessage(message);
    QTEST(w->isVisible(), "visible");
    QTEST(w->isMinimized(), "minimized");
}

// QTEST_MAIN supplies main with an application object, and the class has Q_OBJECT in a .cpp file,
// so the file's own moc output must be included.
QTEST_MAIN(TestLauncherWindow)
#include "tst_launcher_window.moc"
