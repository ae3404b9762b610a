/*
 * Builds and runs the launcher's main window: three views of the same tasks (icon tiles in one row
 * per category, plain buttons in category columns, and a categories view with side buttons and
 * scrolling tile panels), stacked in one grid cell and shown one at a time. The constructor builds
 * the controls and menus, translates them and sizes the window, then loads the saved settings,
 * which choose the view, category, icon set and style through the same handlers the menus use.
 * Every tile, button and menu item of a task ends in RunTask, which saves the settings before
 * starting the program. FormResize places the Icons and Buttons views by hand whenever their
 * panels change size. The update check runs after the first show on the fetch's worker thread and
 * comes back to the window's thread through a queued call and Timer1.
 */
#include "launcher/unit_Main.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/unit_About.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "launcher/GlassButton.h"
#include "launcher/UpdateCheck.h"
#include "launcher/unit_Settings.h"
#include "launcher/unit_Update.h"
#include "platform/InstanceChannel.h"
#include "platform/Services.h"
#include "platform/WebData.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// Notes for a developer, shown when asked for (QT_LOGGING_RULES="qm.launcher.debug=true").
Q_LOGGING_CATEGORY(lcLauncher, "qm.launcher", QtInfoMsg)

namespace launcher {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Sizes of the form as designed.
constexpr int kClientWidth = 672, kClientHeight = 514;
// The window's smallest size; BuildControls also gives the central widget a minimum computed from
// the tile counts.
constexpr int kMinWidth = 560, kMinHeight = 480;
constexpr int kHintHeight = 20;
constexpr int kIconTileWidth = 96;    // pnl_Button's width
constexpr int kIconRowHeight = 102;   // pnl_Button's height
// A row is 102 high but its tiles only 78, so FormResize leaves 24 pixels between one row's tiles
// and the next row.
constexpr int kIconTileHeight = 78;
constexpr int kIconTileGap = 20;   // right margin of an icon tile
constexpr int kIconSpacing = 4;    // pnl_Spacing's width
constexpr int kPlainWidth = 129, kPlainHeight = 36;
constexpr int kPlainColumnGap = 24, kPlainRowGap = 8, kPlainMargin = 8;
constexpr int kCategoriesWidth = 160;
constexpr int kCategoryButtonHeight = 40;
constexpr int kCategoryTileHeight = 72;
// How long a close waits for the update check's thread after aborting it.
constexpr int kUpdateQuitWaitMs = 3000;

// Colours as $BBGGRR values.
constexpr quint32 kPanelText = 0x171717;
constexpr quint32 kPanelColor = 0xFEFEFE;
constexpr quint32 kCategoriesColor = 0xF8F8F8;
constexpr quint32 kFace = 0xF7EFE8, kFrame = 0xF7E0C9, kPressed = 0xF7E0C9;
constexpr quint32 kTileFace = 0xFAF5F1, kTileFrame = 0xF9CEA4, kTilePressed = 0xF9CEA4;

// Converts a $BBGGRR value, the order the colour constants here are written in.
QColor C(quint32 bgr) { return ValueForms::BgrToQColor(bgr); }

// Sets WindowText and ButtonText alike, so labels and push buttons on the panel get the same text
// colour.
void ColorPanel(QWidget *w, const QColor &color, const QColor &text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

// A panel in its designed colour; a style gives it the style's window colour (ApplyButtonColors).
QWidget *Panel(QWidget *parent, const char *name, quint32 color)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    // The property marks the widget for ApplyButtonColors, which finds each such panel by it and
    // restores this colour when the plain look returns.
    w->setProperty("designedColor", color);
    ColorPanel(w, C(color), C(kPanelText));
    // Without auto fill the palette's Window colour would not be painted behind the children.
    w->setAutoFillBackground(true);
    return w;
}

}   // namespace

Tfrm_Main::Tfrm_Main(QWidget *parent) : QMainWindow(parent)
{
    // FormCreate
    setObjectName(QStringLiteral("frm_Main"));
    // With CustomizeWindowHint only the listed hints apply, and no maximize button is among them.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(DialogChrome::IconFont());
    unit_Translate::GetTranslation(str_LangFile, int_CodePage);
    // SetLanguageSource keeps the addresses of these two members, which is why the destructor
    // clears the source before they are destroyed.
    unit_Translate::SetLanguageSource(&str_LangFile, &int_CodePage);
    // Decided once: m_dense picks the larger image sizes of tiles and category buttons for the
    // rest of the run.
    m_dense = launcher::IsDenseScreen(this);
    BuildControls();
    BuildMenus();
    setWindowTitle(QStringLiteral("Quellmore"));
    setWindowIcon(QIcon(launcher::TaskImage(launcher::IconSets().front(), 0, 48, 2.0)));
    // The client area as designed below the menu bar, measured with its items' texts and the
    // window's font (unpolished, the bar gives the height of an empty one).
    TranslateMainWindow();
    ensurePolished();
    menuBar()->ensurePolished();
    // The height adds the menu bar's height for the designed width, so the client area is 514
    // under a bar of any height; a 24-high bar gives a 538-high window.
    resize(kClientWidth, kClientHeight + menuBar()->heightForWidth(kClientWidth));
    setMinimumSize(kMinWidth, kMinHeight);
    // The designed size, kept before the settings load so Restoredefaults1Click can return to it;
    // ReadSettings also receives it.
    int_Width = width();
    int_Height = height();
    // Checks the first set's item and loads its images into the tiles before any saved set is
    // applied.
    ApplyIconSet(launcher::IconSets().front());
    // The category buttons: image offset and spacing a quarter of their height.
    for (int c = 0; c < launcher::kCategoryCount; ++c) {
        TGlassButton *b = CategoryButton(c);
        // A 40-high button gets an image offset and spacing of 10.
        b->SetImageOffset(kCategoryButtonHeight / 4);
        b->SetImageSpacing(kCategoryButtonHeight / 4);
        b->SetImage(launcher::CategoryImage(c, m_dense ? 32 : 16, devicePixelRatioF()));
    }
    // As designed the Categories view shows Data with its button pressed.
    ShowCategory(0);
    // Both timers are single-shot: tmr_Update starts the check 10 ms after the first show, Timer1
    // opens the update dialog 100 ms after a newer version arrives.
    tmr_Update.setSingleShot(true);
    tmr_Update.setInterval(10);
    connect(&tmr_Update, &QTimer::timeout, this, &Tfrm_Main::tmr_UpdateTimer);
    Timer1.setSingleShot(true);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &Tfrm_Main::Timer1Timer);
    // Last, because it calls the view, theme and icon handlers, which need every control and menu
    // item to exist.
    LoadSettings();
}

Tfrm_Main::~Tfrm_Main()
{
    // closeEvent has usually stopped the check already; this second call then only stops timers,
    // since Update is null.
    StopUpdateCheck();
    unit_Translate::SetLanguageSource(nullptr, nullptr);
}

void Tfrm_Main::BuildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnl_Client"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *views = new QWidget(central);
    // Every view goes into cell 0,0 of this grid, so they overlap and showing or hiding decides
    // which one is seen.
    auto *stack = new QGridLayout(views);
    stack->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(views, 1);
    pnl_Hint = new QLabel(central);
    pnl_Hint->setObjectName(QStringLiteral("pnl_Hint"));
    pnl_Hint->setFixedHeight(kHintHeight);
    pnl_Hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hint strip shows status tips below the views; only the Icons view shows it.
    pnl_Hint->hide();
    outer->addWidget(pnl_Hint);
    setCentralWidget(central);

    pnl_Classic = Panel(views, "pnl_Classic", kPanelColor);
    pnl_Buttons = Panel(views, "pnl_Buttons", kPanelColor);
    pnl_Modern = Panel(views, "pnl_Modern", 0xFFFFFF);
    for (QWidget *w : {pnl_Classic, pnl_Buttons, pnl_Modern}) {
        stack->addWidget(w, 0, 0);
        // The filter lets eventFilter run FormResize again when the Icons or Buttons panel changes
        // size.
        w->installEventFilter(this);
    }
    BuildIconsView();
    BuildButtonsView();
    BuildCategoriesView();
    // Icons is the view shown first.
    pnl_Buttons->hide();
    pnl_Modern->hide();
    // The smallest window still shows every tile of every view.
    const int iconsHeight = launcher::kCategoryCount * kIconRowHeight + kHintHeight;
    // The Categories view needs each tile of one category, the layout's 10-pixel spacing between
    // them and its 2 + 2 vertical margins.
    const int categoriesHeight = kCategoryTileHeight * launcher::kTasksPerCategory + 4 + 10 * (launcher::kTasksPerCategory - 1);
    // Width: a full row of icon tiles with the full gaps; height: the taller of the two views.
    central->setMinimumSize(launcher::kTasksPerCategory * kIconTileWidth + (launcher::kTasksPerCategory - 1) * kIconTileGap,
                            qMax(iconsHeight, categoriesHeight));

    for (int i = 0; i < launcher::kTaskCount; ++i) {
        // The three controls and the menu item of one task run the same program and mode, looked
        // up in Tasks() by the captured index.
        const auto run = [this, i] { RunTask(QString::fromLatin1(Tasks()[i].Program), QString::fromLatin1(Tasks()[i].Mode)); };
        connect(IconTiles[i], &QAbstractButton::clicked, this, run);
        connect(CategoryTiles[i], &QAbstractButton::clicked, this, run);
        connect(PlainButtons[i], &QAbstractButton::clicked, this, run);
    }
}

void Tfrm_Main::BuildIconsView()
{
    pnl_Margins = new QWidget(pnl_Classic);
    pnl_Margins->setObjectName(QStringLiteral("pnl_Margins"));
    const char *rows[launcher::kCategoryCount] = {"pnl_Top", "pnl_Top2", "pnl_Top3", "pnl_Top4"};
    // Pointers to the members, so the loop fills pnl_Top to pnl_Top4 in category order.
    QWidget **rowFields[launcher::kCategoryCount] = {&pnl_Top, &pnl_Top2, &pnl_Top3, &pnl_Top4};
    for (int c = 0; c < launcher::kCategoryCount; ++c) {
        auto *row = new QWidget(pnl_Margins);
        row->setObjectName(QString::fromLatin1(rows[c]));
        *rowFields[c] = row;
    }
    for (int i = 0; i < launcher::kTaskCount; ++i) {
        const Task &t = Tasks()[i];
        // Each tile is a child of its category's row; FormResize, not a layout, gives rows and
        // tiles their geometry.
        auto *tile = new TGlassButton(TGlassButton::Layout::ImageAbove, *rowFields[t.Category]);
        tile->setObjectName(QString::fromLatin1(t.IconTile));
        tile->SetImageOffset(12);
        // kIconSpacing / 2 = 2 pixels between image and caption.
        tile->SetImageSpacing(kIconSpacing / 2);
        IconTiles[i] = tile;
    }
}

void Tfrm_Main::BuildButtonsView()
{
    pnl_Margins2 = new QWidget(pnl_Buttons);
    pnl_Margins2->setObjectName(QStringLiteral("pnl_Margins2"));
    QFont larger = font();
    // One point larger than the window's font; there is no layout, FormResize moves these
    // fixed-size buttons.
    larger.setPointSizeF(font().pointSizeF() + 1);
    for (int i = 0; i < launcher::kTaskCount; ++i) {
        auto *b = new QPushButton(pnl_Margins2);
        b->setObjectName(QString::fromLatin1(Tasks()[i].PlainButton));
        b->setFixedSize(kPlainWidth, kPlainHeight);
        b->setFont(larger);
        PlainButtons[i] = b;
    }
}

void Tfrm_Main::BuildCategoriesView()
{
    auto *row = new QHBoxLayout(pnl_Modern);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    pnl_Categories = Panel(pnl_Modern, "pnl_Categories", kCategoriesColor);
    // The category buttons take a fixed 160 pixels on the left; the stacked scroll areas take the
    // rest with stretch 1.
    pnl_Categories->setFixedWidth(kCategoriesWidth);
    row->addWidget(pnl_Categories);
    auto *buttons = new QVBoxLayout(pnl_Categories);
    buttons->setContentsMargins(2, 2, 2, 0);
    buttons->setSpacing(0);
    TGlassButton **buttonFields[launcher::kCategoryCount] = {&btn_Cat1, &btn_Cat2, &btn_Cat3, &btn_Cat4};
    QScrollArea **panelFields[launcher::kCategoryCount] = {&sb_Data, &sb_Multimedia, &sb_DiscImages, &sb_Utilities};
    auto *panels = new QWidget(pnl_Modern);
    auto *panelStack = new QGridLayout(panels);
    panelStack->setContentsMargins(0, 0, 0, 0);
    row->addWidget(panels, 1);
    QFont buttonFont = font();
    buttonFont.setPointSizeF(font().pointSizeF() + 1);
    QFont tileFont = buttonFont;
    // Tiles get the window's font plus 2 points, category buttons plus 1.
    tileFont.setPointSizeF(buttonFont.pointSizeF() + 1);
    for (int c = 0; c < launcher::kCategoryCount; ++c) {
        auto *b = new TGlassButton(TGlassButton::Layout::ImageLeft, pnl_Categories);
        b->setObjectName(QString::fromLatin1(launcher::CategoryButtonName(c)));
        b->setFixedHeight(kCategoryButtonHeight);
        b->setFont(buttonFont);
        buttons->addWidget(b);
        *buttonFields[c] = b;
        // A click shows this category's panel and holds this button down.
        connect(b, &QAbstractButton::clicked, this, [this, c] { ShowCategory(c); });

        auto *scroll = new QScrollArea(panels);
        scroll->setObjectName(QString::fromLatin1(launcher::CategoryPanelName(c)));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The content follows the area's width and only scrolls vertically.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Made by Panel although its name is empty, so it carries designedColor and a style
        // recolours it too.
        QWidget *content = Panel(scroll, "", kPanelColor);
        auto *tiles = new QVBoxLayout(content);
        tiles->setContentsMargins(4, 2, 5, 2);
        tiles->setSpacing(10);   // bottom margin 2 of a tile and top margin 8 of the next
        scroll->setWidget(content);
        panelStack->addWidget(scroll, 0, 0);
        *panelFields[c] = scroll;
        for (int p = 0; p < launcher::kTasksPerCategory; ++p) {
            // Tasks are ordered by category: with five tasks per category, the tile at p = 2 of
            // category 1 is task 7.
            const int i = c * launcher::kTasksPerCategory + p;
            auto *tile = new TGlassButton(TGlassButton::Layout::ImageLeft, content);
            tile->setObjectName(QString::fromLatin1(Tasks()[i].CategoryTile));
            tile->setFixedHeight(kCategoryTileHeight);
            tile->SetImageOffset(24);
            tile->SetImageSpacing(24);
            tile->setFont(tileFont);
            // These lighter tile colours last only until ApplyButtonColors, which gives every
            // glass button of the window one set of colours, tiles included.
            tile->SetColors({C(kPanelText), C(kTileFace), C(kTileFrame), C(kTilePressed)});
            tiles->addWidget(tile);
            CategoryTiles[i] = tile;
        }
        // The stretch keeps the tiles at the top when the panel is taller than they need.
        tiles->addStretch(1);
    }
    buttons->addStretch(1);
    // Category buttons and icon tiles start in the plain look's colours.
    for (int c = 0; c < launcher::kCategoryCount; ++c)
        CategoryButton(c)->SetColors({C(kPanelText), C(kFace), C(kFrame), C(kPressed)});
    for (TGlassButton *tile : IconTiles)
        tile->SetColors({C(kPanelText), C(kFace), C(kFrame), C(kPressed)});
}

void Tfrm_Main::BuildMenus()
{
    using DialogChrome::MenuAction;
    File1 = menuBar()->addMenu(QString());
    File1->setObjectName(QStringLiteral("File1"));
    // One submenu of File per category, in the order of the category buttons.
    QMenu **categoryMenus[launcher::kCategoryCount] = {&Data1, &Multimedia1, &DiscImages1, &DiscTools1};
    for (int c = 0; c < launcher::kCategoryCount; ++c) {
        *categoryMenus[c] = File1->addMenu(QString());
        (*categoryMenus[c])->setObjectName(QString::fromLatin1(launcher::CategoryMenuName(c)));
    }
    for (int i = 0; i < launcher::kTaskCount; ++i) {
        const Task &t = Tasks()[i];
        // Each task's item goes into its category's submenu; it runs the task like its tiles.
        TaskItems[i] = MenuAction(*categoryMenus[t.Category], t.MenuItem);
        connect(TaskItems[i], &QAction::triggered, this,
                [this, i] { RunTask(QString::fromLatin1(Tasks()[i].Program), QString::fromLatin1(Tasks()[i].Mode)); });
    }
    File1->addSeparator();
    Openlog1 = MenuAction(File1, "Openlog1");
    Settings1 = MenuAction(File1, "Settings1");
    File1->addSeparator();
    Restoredefaults1 = MenuAction(File1, "Restoredefaults1");
    File1->addSeparator();
    Exit1 = MenuAction(File1, "Exit1");

    View1 = menuBar()->addMenu(QString());
    View1->setObjectName(QStringLiteral("View1"));
    // An exclusive group: checking one view item unchecks the others, so CheckedView finds at most
    // one.
    m_views = new QActionGroup(this);
    Horizontal1 = MenuAction(View1, "Horizontal1");
    Buttons1 = MenuAction(View1, "Buttons1");
    Categories1 = MenuAction(View1, "Categories1");
    for (QAction *a : {Horizontal1, Buttons1, Categories1}) {
        a->setCheckable(true);
        m_views->addAction(a);
    }
    Horizontal1->setChecked(true);
    View1->addSeparator();
    Icons1 = View1->addMenu(QString());
    Icons1->setObjectName(QStringLiteral("Icons1"));
    m_iconSets = new QActionGroup(this);
    for (const launcher::IconSet &set : launcher::IconSets()) {
        QAction *a = MenuAction(Icons1, set.MenuItem);
        a->setCheckable(true);
        m_iconSets->addAction(a);
        IconSetItems.push_back(a);
        // The set is captured by reference; ApplyIconSet finds its item by comparing that address
        // with the elements of IconSets().
        connect(a, &QAction::triggered, this, [this, &set] { ApplyIconSet(set); });
    }
    // Fixed positions: IconSetItems must hold at least three items for these picks.
    Default2 = IconSetItems[0];
    Windows111 = IconSetItems[1];
    Classicicons1 = IconSetItems[2];
    Default2->setChecked(true);
    View1->addSeparator();
    BuildThemeMenu();
    View1->addSeparator();

    Help1 = menuBar()->addMenu(QString());
    Help1->setObjectName(QStringLiteral("Help1"));
    Help2 = MenuAction(Help1, "Help2", QKeySequence(Qt::Key_F1));
    Help1->addSeparator();
    // Holds the AutoUpdate setting.
    Checkforupdates1 = MenuAction(Help1, "Checkforupdates1");
    Checkforupdates1->setCheckable(true);
    // Checked by default; LoadSettings replaces it with the AutoUpdate setting.
    Checkforupdates1->setChecked(true);
    Help1->addSeparator();
    About1 = MenuAction(Help1, "About1");

    connect(Openlog1, &QAction::triggered, this, &Tfrm_Main::Openlog1Click);
    connect(Settings1, &QAction::triggered, this, &Tfrm_Main::Settings1Click);
    connect(Restoredefaults1, &QAction::triggered, this, &Tfrm_Main::Restoredefaults1Click);
    // Exit closes the window, so closeEvent stops the check and saves, as with the title bar's
    // button.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(Horizontal1, &QAction::triggered, this, &Tfrm_Main::Horizontal1Click);
    connect(Buttons1, &QAction::triggered, this, &Tfrm_Main::Buttons1Click);
    connect(Categories1, &QAction::triggered, this, &Tfrm_Main::Categories1Click);
    connect(Help2, &QAction::triggered, this, &Tfrm_Main::Help2Click);
    connect(About1, &QAction::triggered, this, &Tfrm_Main::About1Click);
}

void Tfrm_Main::BuildThemeMenu()
{
    Theme1 = View1->addMenu(QString());
    Theme1->setObjectName(QStringLiteral("Theme1"));
    m_themes = new QActionGroup(this);
    const auto item = [this](const QString &name) {
        // The caption is the name as it stands: no automatic hotkey marks.
        QAction *a = Theme1->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The data keeps the name unescaped for ThemeClick and ThemeItem; only the caption doubles
        // ampersands, so "A&B" is shown from the text "A&&B".
        a->setData(name);
        a->setCheckable(true);
        m_themes->addAction(a);
        // The item passes itself, so ThemeClick can keep it as m_themeItem or move the check mark
        // back.
        connect(a, &QAction::triggered, this, [this, a] { ThemeClick(a); });
        ThemeItems.push_back(a);
        return a;
    };
    // The plain look first (its name is empty), then the style files; none is loaded here.
    item(QString())->setChecked(true);
    Theme1->addSeparator();
    for (const QString &name : services::StyleNames(unit_Translate::ProgramFolder()))
        item(name);
    // The item to fall back to when a chosen style cannot be loaded.
    m_themeItem = ThemeItems.front();
}

// Sets every visible text from the language file; shared texts are read once and reused, e.g. the
// Help menu's title for its Help item and the Icons view's name for the Icons submenu.
void Tfrm_Main::TranslateMainWindow()
{
    for (int i = 0; i < launcher::kTaskCount; ++i) {
        const Task &t = Tasks()[i];
        const QString caption = t.Caption.Text();
        IconTiles[i]->setText(caption);
        IconTiles[i]->setStatusTip(t.Hint.Text());
        CategoryTiles[i]->setText(t.TileCaption.Text());
        CategoryTiles[i]->SetAltText(t.Description.Text());
        PlainButtons[i]->setText(caption);
        // Menu items take the tile caption, not the icon caption.
        TaskItems[i]->setText(t.TileCaption.Text());
    }
    QMenu *categoryMenus[launcher::kCategoryCount] = {Data1, Multimedia1, DiscImages1, DiscTools1};
    for (int c = 0; c < launcher::kCategoryCount; ++c) {
        const QString caption = launcher::CategoryCaption(c).Text();
        CategoryButton(c)->setText(caption);
        categoryMenus[c]->setTitle(caption);
    }
    File1->setTitle(T("v3.0", "File", "File"));
    View1->setTitle(T("v3.0", "View", "View"));
    Settings1->setText(T("v3.0", "Settings", "Settings"));
    Openlog1->setText(T("v15.5", "OpenLog", "View log"));
    Restoredefaults1->setText(T("v3.1.3", "Restore", "Restore default settings"));
    Exit1->setText(T("Menus", "Exit", "Exit"));
    Help1->setTitle(T("Menus", "Help", "Help"));
    Help2->setText(Help1->title());
    Horizontal1->setText(T("Strings", "Icons", "Icons"));
    Icons1->setTitle(Horizontal1->text());
    Buttons1->setText(T("v8.0", "Buttons", "Buttons"));
    Categories1->setText(T("v10.1", "Categories", "Categories"));
    for (size_t s = 0; s < IconSetItems.size(); ++s)
        IconSetItems[s]->setText(launcher::IconSets()[s].Caption.Text());
    Theme1->setTitle(T("v14.0", "Theme", "Theme"));
    // Only the plain look's item is translated; style items show their file names.
    ThemeItems.front()->setText(T("v19.0", "SystemTheme", "System"));
    Checkforupdates1->setText(T("Settings", "CheckUpdates", "Check for updates"));
    About1->setText(T("Welcome Hints", "About", "About"));
}

// ---------------------------------------------------------------- views

void Tfrm_Main::Horizontal1Click()
{
    // Checked here too because LoadSettings and Restoredefaults1Click call this handler directly,
    // not through the menu.
    Horizontal1->setChecked(true);
    pnl_Buttons->hide();
    pnl_Classic->hide();
    pnl_Hint->show();
    pnl_Classic->show();
    pnl_Modern->hide();
    // Places the tiles for the size of the panel just shown; Categories1Click has no such step
    // because its view uses layouts.
    FormResize();
}

void Tfrm_Main::Buttons1Click()
{
    pnl_Buttons->show();
    pnl_Hint->hide();
    pnl_Classic->hide();
    pnl_Modern->hide();
    Buttons1->setChecked(true);
    FormResize();
}

void Tfrm_Main::Categories1Click()
{
    pnl_Buttons->hide();
    pnl_Hint->hide();
    pnl_Classic->hide();
    pnl_Modern->show();
    Categories1->setChecked(true);
}

void Tfrm_Main::ShowCategory(int Index)
{
    // Each panel is hidden and each button released first, so at most one category shows; an index
    // out of range leaves none shown, which ShownCategory reports as -1.
    for (int c = 0; c < launcher::kCategoryCount; ++c) {
        CategoryPanel(c)->hide();
        CategoryButton(c)->SetDown(false);
    }
    if (Index < 0 || Index >= launcher::kCategoryCount)
        return;
    CategoryPanel(Index)->show();
    CategoryButton(Index)->SetDown(true);
}

void Tfrm_Main::FormResize()
{
    // The layouts are activated first so pnl_Classic and pnl_Buttons have their current sizes when
    // measured below.
    if (QLayout *l = centralWidget()->layout())
        l->activate();
    if (QLayout *l = pnl_Classic->parentWidget()->layout())
        l->activate();
    // Icons: five tiles a row, one row per category; the gaps shrink before a tile would leave
    // the panel.
    const int tiles = launcher::kTasksPerCategory;
    // With five tiles of 96: a 560-wide panel gives (560 - 480) / 4 = 20, a 500-wide one 5, a
    // wider one still 20, and one narrower than 480 gives 0.
    const int gap = qBound(0, (pnl_Classic->width() - tiles * kIconTileWidth) / (tiles - 1), kIconTileGap);
    const int blockWidth = tiles * kIconTileWidth + (tiles - 1) * gap;
    QWidget *rows[launcher::kCategoryCount] = {pnl_Top, pnl_Top2, pnl_Top3, pnl_Top4};
    for (int c = 0; c < launcher::kCategoryCount; ++c)
        rows[c]->setGeometry(0, c * kIconRowHeight, blockWidth, kIconRowHeight);
    for (int i = 0; i < launcher::kTaskCount; ++i)
        IconTiles[i]->setGeometry(Tasks()[i].Position * (kIconTileWidth + gap), 0, kIconTileWidth, kIconTileHeight);
    pnl_Margins->resize(blockWidth, launcher::kCategoryCount * kIconRowHeight);
    // Centred in the panel, but never placed above or left of its corner when the panel is
    // smaller.
    pnl_Margins->move(qMax(0, (pnl_Classic->width() - blockWidth) / 2),
                      qMax(0, (pnl_Classic->height() - pnl_Margins->height()) / 2));

    // Buttons: one column per category, the tasks in their order from the top.
    const int columns = launcher::kCategoryCount;
    // With four columns and a 604-wide panel: (604 - 16 - 516) / 3 = 24, the full gap.
    const int columnGap = qBound(0, (pnl_Buttons->width() - 2 * kPlainMargin - columns * kPlainWidth) / (columns - 1),
                                 kPlainColumnGap);
    for (int i = 0; i < launcher::kTaskCount; ++i)
        PlainButtons[i]->move(Tasks()[i].Category * (kPlainWidth + columnGap),
                              Tasks()[i].Position * (kPlainHeight + kPlainRowGap));
    pnl_Margins2->resize(columns * kPlainWidth + (columns - 1) * columnGap, tiles * kPlainHeight + (tiles - 1) * kPlainRowGap);
    pnl_Margins2->move(qMax(0, (pnl_Buttons->width() - pnl_Margins2->width()) / 2),
                       qMax(0, (pnl_Buttons->height() - pnl_Margins2->height()) / 2));
}

std::optional<View> Tfrm_Main::CheckedView() const
{
    // Tested in this order: Categories, Icons, Buttons; none when no view item is checked.
    if (Categories1->isChecked())
        return View::Categories;
    if (Horizontal1->isChecked())
        return View::Icons;
    if (Buttons1->isChecked())
        return View::Buttons;
    return std::nullopt;
}

int Tfrm_Main::ShownCategory() const
{
    // isHidden rather than isVisible, so the chosen panel still counts while the Categories view
    // or the window is hidden, e.g. when saving from another view.
    for (int c = 0; c < launcher::kCategoryCount; ++c)
        if (!CategoryPanel(c)->isHidden())
            return c;
    return -1;
}

std::array<TGlassButton *, launcher::kCategoryCount> Tfrm_Main::CategoryButtons() const
{
    return {btn_Cat1, btn_Cat2, btn_Cat3, btn_Cat4};
}

// No range check: index must lie from 0 to kCategoryCount - 1.
TGlassButton *Tfrm_Main::CategoryButton(int index) const { return CategoryButtons()[size_t(index)]; }

QScrollArea *Tfrm_Main::CategoryPanel(int index) const
{
    QScrollArea *const panels[launcher::kCategoryCount] = {sb_Data, sb_Multimedia, sb_DiscImages, sb_Utilities};
    return panels[index];
}

// ---------------------------------------------------------------- look

const launcher::IconSet &Tfrm_Main::CheckedIconSet() const
{
    // Item s stands for IconSets()[s]; with none checked the first set counts.
    for (size_t s = 0; s < IconSetItems.size(); ++s)
        if (IconSetItems[s]->isChecked())
            return launcher::IconSets()[s];
    return launcher::IconSets().front();
}

void Tfrm_Main::ApplyIconSet(const launcher::IconSet &set)
{
    // The item is found by the set's address, so set must be an element of IconSets() itself; for
    // any other object no item is checked, though the images still change.
    for (size_t s = 0; s < IconSetItems.size(); ++s)
        if (&launcher::IconSets()[s] == &set)
            IconSetItems[s]->setChecked(true);
    // Dense screens take the set's large size.
    const int size = m_dense ? set.LargeSize : set.SmallSize;
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < launcher::kTaskCount; ++i) {
        const QPixmap image = launcher::TaskImage(set, Tasks()[i].Image, size, ratio);
        IconTiles[i]->SetImage(image);
        // Icon tiles and category tiles share one image; plain buttons have none.
        CategoryTiles[i]->SetImage(image);
    }
}

void Tfrm_Main::ApplyButtonColors(bool WindowsLook)
{
    // WindowsLook true gives the plain colours whatever style m_style holds.
    const services::StyleFile *style = WindowsLook ? nullptr : m_style;
    const TGlassButton::Colors colors = launcher::ButtonColors(style);
    QPalette hint = pnl_Hint->palette();
    hint.setColor(QPalette::WindowText, colors.Text);
    pnl_Hint->setPalette(hint);
    // Every glass button of the window gets the same four colours, replacing the tiles' own from
    // BuildCategoriesView.
    for (TGlassButton *b : findChildren<TGlassButton *>())
        b->SetColors(colors);
    // The panels behind the tiles: their designed colours, or the style's window colour.
    for (QWidget *w : findChildren<QWidget *>()) {
        // Only widgets made by Panel carry this property.
        const QVariant designed = w->property("designedColor");
        if (designed.isValid())
            ColorPanel(w, style ? style->Window : C(designed.toUInt()), colors.Text);
    }
}

void Tfrm_Main::ApplyPlainLook()
{
    // Resets everything a style set: the application's style, the kept style, the saved name and
    // the check mark, so the next SaveSettings writes no theme.
    services::ApplyPlainStyle();
    m_style = nullptr;
    CurrentThemeName.clear();
    m_themeItem = ThemeItems.front();
    m_themeItem->setChecked(true);
    ApplyButtonColors(true);
}

QAction *Tfrm_Main::ThemeItem(const QString &Name) const
{
    // Starts at 1 to skip the plain look's item; null when no style item has this name.
    for (size_t i = 1; i < ThemeItems.size(); ++i)
        if (ThemeItems[i]->data().toString() == Name)
            return ThemeItems[i];
    return nullptr;
}

void Tfrm_Main::ThemeClick(QAction *Sender)
{
    const QString name = Sender->data().toString();
    if (name.isEmpty()) {
        ApplyPlainLook();
        return;
    }
    // Loaded at its first choice and kept in m_styles; later clicks reuse it while the file is
    // still there.
    const services::StyleFile *style = m_styles.Style(unit_Translate::ProgramFolder(), name);
    if (!style) {
        // A missing or invalid style file changes nothing, the check mark included.
        qCDebug(lcLauncher) << "no valid style file for" << name;
        // The exclusive group has already moved the mark to Sender, so the previous item is
        // checked again.
        m_themeItem->setChecked(true);
        return;
    }
    services::ApplyStyle(*style);
    m_style = style;
    m_themeItem = Sender;
    m_themeItem->setChecked(true);
    ApplyButtonColors(false);
    // The file's name, which every program finds again at its next start.
    CurrentThemeName = name;
}

void Tfrm_Main::ShowApplicationHint(const QString &hint) { pnl_Hint->setText(QLatin1Char(' ') + hint); }

// ---------------------------------------------------------------- settings

void Tfrm_Main::LoadSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    const launcher::LauncherSettings s = launcher::ReadSettings(IniFile(SettingsPaths::SettingsFile()), int_Width, int_Height);
    Checkforupdates1->setChecked(s.AutoUpdate);
    b_CloseWindow = s.AutoClose;
    b_AskSave = s.Confirm;
    b_PreventSleep = s.Sleep;
    b_OptimalSpeed = s.Optimal;
    b_SaveLog = s.SaveLog;
    resize(s.Width, s.Height);
    // A UI19 value that names no view keeps the Icons view set up in the constructor.
    if (const std::optional<View> view = launcher::ViewFromUI19(s.UI19)) {
        switch (*view) {
        case View::Buttons: Buttons1Click(); break;
        case View::Categories:
            // The category is chosen before its view is shown; without a saved category the first
            // is shown.
            ShowCategory(s.Category.value_or(0));
            Categories1Click();
            break;
        case View::Icons: Horizontal1Click(); break;
        }
    }
    // A saved name without a style file is kept for the task programs; the plain look stays.
    CurrentThemeName = s.Theme;
    // Only a name with a menu item is applied; when its file no longer loads, the plain look stays
    // while CurrentThemeName keeps the saved name.
    if (QAction *item = s.Theme.isEmpty() ? nullptr : ThemeItem(s.Theme))
        ThemeClick(item);
    // Applied only when it differs from the set already checked, so the same images are not loaded
    // twice.
    if (const launcher::IconSet *set = launcher::IconSetForValue(s.Icons); set && set != &CheckedIconSet())
        ApplyIconSet(*set);
}

launcher::LauncherSettings Tfrm_Main::CurrentSettings() const
{
    launcher::LauncherSettings s;
    s.AutoUpdate = Checkforupdates1->isChecked();
    s.AutoClose = b_CloseWindow;
    s.Confirm = b_AskSave;
    s.Sleep = b_PreventSleep;
    s.Optimal = b_OptimalSpeed;
    s.Height = height();
    s.Width = width();
    s.SaveLog = b_SaveLog;
    s.Icons = CheckedIconSet().IconsValue;
    s.Theme = CurrentThemeName;
    // UI19 is 1 for Categories, 2 for Icons and 0 otherwise (Buttons, or no view checked).
    s.UI19 = Categories1->isChecked() ? 1 : Horizontal1->isChecked() ? 2 : 0;
    // With no panel shown, Category keeps the value LauncherSettings gives it.
    if (const int category = ShownCategory(); category >= 0)
        s.Category = category;
    return s;
}

void Tfrm_Main::SaveSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    launcher::WriteSettings(ini, CurrentSettings());
    // A failed write is only logged; the caller carries on.
    if (!ini.UpdateFile())
        qCWarning(lcLauncher) << "cannot write" << ini.FileName() << ini.LastError();
}

void Tfrm_Main::Restoredefaults1Click()
{
    // The file goes first; the state below is then in memory only, and the next SaveSettings
    // writes it back.
    if (!IniFile::DeleteFile(SettingsPaths::SettingsFile()))
        qCWarning(lcLauncher) << "cannot delete" << SettingsPaths::SettingsFile();
    // The size measured in the constructor.
    resize(int_Width, int_Height);
    Horizontal1Click();
    // ApplyIconSet runs only when another set is checked.
    if (!Default2->isChecked())
        ApplyIconSet(launcher::IconSets().front());
    Checkforupdates1->setChecked(true);
    b_CloseWindow = false;
    b_AskSave = false;
    b_PreventSleep = true;
    b_OptimalSpeed = false;
    b_SaveLog = true;
    // The plain look and no saved style, also when the saved name matched no style file.
    ApplyPlainLook();
    FormResize();
}

void Tfrm_Main::Settings1Click()
{
    Tfrm_Settings settings(*this);
    settings.exec();
}

// ---------------------------------------------------------------- commands

void Tfrm_Main::RunTask(const QString &ExeName, const QString &Mode)
{
    // Saved before the start, so the started program finds the current settings, the theme name
    // included.
    SaveSettings();
    // ExeName is taken relative to the program folder; a non-empty Mode is passed as its only
    // argument.
    const QString path = QDir(unit_Translate::ProgramFolder()).filePath(ExeName);
    if (!QFileInfo(path).isFile()) {
        platform::Messages().Show(this, QMessageBox::Warning, launcher::MissingProgramText(ExeName));
        return;
    }
    // A program that is there but cannot be started is reported, and the launcher stays.
    if (!platform::Shell().StartProgram(path, Mode.isEmpty() ? QStringList() : QStringList{Mode})) {
        platform::Messages().Show(this, QMessageBox::Warning, launcher::NotStartedText(ExeName));
        return;
    }
    // Closes only after a successful start and only with b_CloseWindow set; closing saves once
    // more through closeEvent.
    if (b_CloseWindow)
        close();
}

void Tfrm_Main::Openlog1Click()
{
    const QString log = SettingsPaths::LogFile();
    // An existing log is opened with the desktop's handler, and OpenOrWarn shows the given message
    // if that fails; a missing log gets an error box.
    if (QFileInfo::exists(log))
        services::OpenOrWarn(this, QUrl::fromLocalFile(log),
                             T("Messages2", "LogNotOpened",
                               "The log \"%1\" could not be opened: no program to show it was found."));
    else
        platform::Messages().Show(this, QMessageBox::Critical, T("v15.5", "NoLog", "Log file could not be found."));
}

void Tfrm_Main::Help2Click() { services::OpenHelp(this, unit_Translate::ProgramFolder()); }

void Tfrm_Main::About1Click()
{
    Tfrm_About about(this);
    about.exec();
}

void Tfrm_Main::InstanceMessage(const QString &message)
{
    const bool activate = message == QLatin1String(platform::kActivateMessage);
    // The activate message always brings the window forward, the raise message only when the
    // window is visible; any other message is ignored.
    if (!activate && (message != QLatin1String(platform::kRaiseMessage) || !isVisible()))
        return;
    qCDebug(lcLauncher) << "brought forward by" << message;
    // Clearing the minimized flag restores a minimized window before it is raised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- events

bool Tfrm_Main::event(QEvent *event)
{
    // Status tips of hovered tiles go to the hint strip; returning true ends their handling here.
    if (event->type() == QEvent::StatusTip) {
        ShowApplicationHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void Tfrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only; later shows, e.g. from InstanceMessage, keep the
    // window where it is.
    if (!FirstShowDone)
        FormShow();
}

void Tfrm_Main::FormShow()
{
    FirstShowDone = true;
    if (screen()) {
        // Centres the frame, title bar included, on the screen's available area.
        QRect r = frameGeometry();
        r.moveCenter(screen()->availableGeometry().center());
        move(r.topLeft());
    }
    raise();
    activateWindow();
    // Tiles are placed now that the panels have their shown sizes.
    FormResize();
    // Once per run: the check starts shortly after the first show.
    if (Checkforupdates1->isChecked())
        tmr_Update.start();
}

void Tfrm_Main::closeEvent(QCloseEvent *event)
{
    // The check is stopped before saving so no late reply can open a dialog while the window goes.
    StopUpdateCheck();
    SaveSettings();
    event->accept();
}

// ---------------------------------------------------------------- update check

void Tfrm_Main::tmr_UpdateTimer()
{
    tmr_Update.stop();
    // A build without an update server asks nobody.
    if (m_updateStopped || Update || launcher::UpdateAddress().isEmpty())
        return;
    // A parent of this window, until StopUpdateCheck deletes or releases it; a non-null Update
    // also keeps a second fetch from starting.
    Update = new TWebData(this);
    TWebDataItem &item = Update->Data.Add();
    item.URL = launcher::UpdateAddress().toString();
    // Replies longer than kMaxVersionFileSize are discarded by the fetch.
    Update->MaxSize = launcher::kMaxVersionFileSize;
    Update->OnData = [this](int iItem, const QString &data) { UpdateDataReceived(iItem, data); };
    Update->ThreadCollectData();
}

void Tfrm_Main::UpdateDataReceived(int iItem, const QString &data)
{
    // On the fetch's worker thread: compare, keep the version, and hand the dialog's timer to the
    // main thread; no window is touched here.
    Q_UNUSED(iItem);
    // Empty data, unreadable text and versions not newer end here without a dialog; against 3.9
    // the text "3.10" goes on, "3.9" does not.
    if (data.isEmpty() || !launcher::IsNewerVersion(data, launcher::CurrentVersion()))
        return;
    NewVersion = data;
    // The queued call runs the lambda on the window's thread, where Timer1 may be started; the
    // flag is read again there because a stop may come in between.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_updateStopped)
                Timer1.start();
        },
        Qt::QueuedConnection);
}

void Tfrm_Main::Timer1Timer()
{
    Timer1.stop();
    if (m_updateStopped)
        return;
    // Modal; it shows the product's name and the version text as received.
    Tfrm_Update dialog(*this);
    dialog.lbl_Media->setText(QStringLiteral("Quellmore ") + NewVersion);
    dialog.exec();
}

void Tfrm_Main::StopUpdateCheck()
{
    // Set first, so a queued timer start or a late timer does nothing from now on.
    m_updateStopped = true;
    tmr_Update.stop();
    Timer1.stop();
    if (!Update)
        return;
    // After Abort no event of the fetch runs; its thread ends as soon as the transfer stops.
    Update->Abort();
    // Waits at most 3000 ms for the fetch's thread.
    if (Update->Wait(kUpdateQuitWaitMs)) {
        delete Update;
    } else {
        qCWarning(lcLauncher) << "the update check did not stop in time; it ends on its own";
        // Released from the window, so the window's deletion does not destroy a running fetch; it
        // deletes itself once its collection is done.
        Update->setParent(nullptr);
        connect(Update, &TWebData::OnCollectDone, Update, &QObject::deleteLater);
    }
    // Null in both cases, so a later call returns early.
    Update = nullptr;
}

void Tfrm_Main::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool Tfrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    // A panel's size can change without the window's, e.g. when the hint strip appears or hides;
    // both cases run FormResize.
    if (event->type() == QEvent::Resize && (watched == pnl_Classic || watched == pnl_Buttons))
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void Tfrm_Main::keyReleaseEvent(QKeyEvent *event)
{
    QMainWindow::keyReleaseEvent(event);
    // The keys move between categories only in the Categories view.
    if (pnl_Modern->isHidden())
        return;
    // The category chosen by the keys. No other button may look chosen beside the one held down:
    // one still lit because the mouse rests on it waits for the mouse to move again, and the
    // keyboard focus, when a category button has it, goes along to the chosen one.
    const auto choose = [this](int c) {
        TGlassButton *chosen = CategoryButton(c);
        const auto buttons = CategoryButtons();
        // Read before click, which may move the focus.
        const bool focused = std::any_of(buttons.cbegin(), buttons.cend(), [](const TGlassButton *b) { return b->hasFocus(); });
        // click emits clicked, so ShowCategory runs just as for the mouse.
        chosen->click();
        if (focused)
            chosen->setFocus(Qt::OtherFocusReason);
        for (TGlassButton *b : buttons)
            if (b != chosen)
                b->ClearHot();
    };
    if (event->key() == Qt::Key_Up) {
        // Up from the first category does nothing, and nor does either key when no category button
        // is down.
        for (int c = launcher::kCategoryCount - 1; c > 0; --c)
            if (CategoryButton(c)->Down()) {
                choose(c - 1);
                return;
            }
    } else if (event->key() == Qt::Key_Down) {
        // Down from the last category does nothing.
        for (int c = 0; c + 1 < launcher::kCategoryCount; ++c)
            if (CategoryButton(c)->Down()) {
                choose(c + 1);
                return;
            }
    }
}

}   // namespace launcher
