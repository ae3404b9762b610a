// Quellmore's themes and icon sets: the Theme menu made from the program folder's themes/, choosing
// a theme (each file loaded once, an invalid or vanished file changing nothing), the colours of the
// glass buttons and panels in the plain and the styled look, the saved theme applied again at the
// next start, and the icon sets with their sizes by pixel density. (tst_launcher_taskthemes: the
// saved choices in a task program.)
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/services/IconSets.h"
#include "common/unit_Translate.h"
#include "launcher/GlassButton.h"
#include "launcher/UpdateCheck.h"
#include "launcher/unit_Main.h"
#include "platform/Fakes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

const QString S = QStringLiteral("Quellmore");

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A dark style with its glass-button colours.
QByteArray StyleBytes(const char *window, const char *hot)
{
    return QByteArray("[Palette]\nWindow=") + window
           + "\nWindowText=#f1f2f3\nButton=#303030\n"
             "[Buttons]\nHot="
           + hot
           + "\nFocused=#4488cc\nPressed=#102030\n"
             "[StyleSheet]\nQPushButton { color: #f1f2f3; }\n";
}

QStringList ItemNames(const launcher::Tfrm_Main &w)
{
    QStringList names;
    for (QAction *a : w.ThemeItems)
        names << a->data().toString();
    return names;
}

QString CheckedTheme(const launcher::Tfrm_Main &w)
{
    QStringList checked;
    for (QAction *a : w.ThemeItems)
        if (a->isChecked())
            checked << a->data().toString();
    return checked.size() == 1 ? checked.front() : QStringLiteral("<%1 checked>").arg(checked.size());
}

TGlassButton::Colors Rgb(quint32 text, quint32 face, quint32 frame, quint32 pressed)
{
    return {QColor::fromRgb(text), QColor::fromRgb(face), QColor::fromRgb(frame), QColor::fromRgb(pressed)};
}

bool SameColors(const TGlassButton::Colors &a, const TGlassButton::Colors &b)
{
    return a.Text.rgb() == b.Text.rgb() && a.Face.rgb() == b.Face.rgb() && a.Frame.rgb() == b.Frame.rgb()
           && a.Pressed.rgb() == b.Pressed.rgb();
}

}   // namespace

class TestLauncherThemes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void themeMenuFromTheFolder();
    void choosingThemes_data();
    void choosingThemes();
    void styleFileLoadedOnce();
    void plainLookAfterATheme();
    void savedThemeAppliedAtTheNextStart_data();
    void savedThemeAppliedAtTheNextStart();
    void iconSetSizes_data();
    void iconSetSizes();
    void iconSetsOnTiles_data();
    void iconSetsOnTiles();
    void flatColoursFollowTheCategory();
    void imagesStandOutOnEveryTheme_data();
    void imagesStandOutOnEveryTheme();

private:
    std::unique_ptr<launcher::Tfrm_Main> NewWindow() { return std::make_unique<launcher::Tfrm_Main>(); }
    QString Themes() const { return m_folder->filePath(QStringLiteral("themes")); }
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestLauncherThemes::init()
{
    m_fake = std::make_unique<platform::FakePlatform>();
    m_folder = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(m_folder->path());
    // No update check leaves the machine.
    launcher::SetUpdateAddressOverride(QUrl(QStringLiteral("https://127.0.0.1:1/update.ver")));
    QFile::remove(SettingsPaths::SettingsFile());
    Write(Themes() + "/Harbour.vsf", StyleBytes("#203040", "#405060"));
    Write(Themes() + "/Deep Sea.vsf", StyleBytes("#002233", "#114455"));
    Write(Themes() + "/a&b.vsf", StyleBytes("#333333", "#444444"));
    Write(Themes() + "/Broken.vsf", "[Palette]\nWindow=#000000\n");   // no window text: not a style
    Write(Themes() + "/notes.txt", "not a style file");
    QVERIFY(QDir().mkpath(Themes() + "/Folder.vsf"));
}

void TestLauncherThemes::cleanup()
{
    qApp->setStyleSheet({});
    QApplication::setPalette(QPalette());
    unit_Translate::SetProgramFolderOverride({});
    launcher::SetUpdateAddressOverride({});
    m_fake.reset();
}

void TestLauncherThemes::themeMenuFromTheFolder()
{
    auto w = NewWindow();
    // The plain look first, a separator, then the style files by name; no item for a folder or
    // another file, and the captions carry no hotkey marks.
    QCOMPARE(ItemNames(*w), (QStringList{"", "a&b", "Broken", "Deep Sea", "Harbour"}));
    const QList<QAction *> actions = w->Theme1->actions();
    QCOMPARE(actions.size(), 6);
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(actions[2]->text(), QStringLiteral("a&&b"));
    QCOMPARE(actions[4]->text(), QStringLiteral("Deep Sea"));
    QCOMPARE(CheckedTheme(*w), QString());
    QVERIFY(w->CurrentThemeName.isEmpty());
    // Nothing was loaded while the menu was made.
    QVERIFY(!w->IsStyleRegistered(QStringLiteral("Harbour")) && !w->IsStyleRegistered(QStringLiteral("Broken")));
    QVERIFY(w->Theme1->menuAction()->isVisible());
    QCOMPARE(w->View1->actions().indexOf(w->Theme1->menuAction()), w->View1->actions().indexOf(w->Icons1->menuAction()) + 2);
}

void TestLauncherThemes::choosingThemes_data()
{
    QTest::addColumn<QString>("before");   // chosen first ("" the plain look)
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("theme");    // CurrentThemeName and the checked item afterwards
    QTest::addColumn<QString>("window");   // the application's window colour, "-" for the desktop's
    QTest::newRow("style") << ""
                           << "Harbour"
                           << "Harbour"
                           << "#203040";
    QTest::newRow("name with a blank") << "Harbour"
                                       << "Deep Sea"
                                       << "Deep Sea"
                                       << "#002233";
    QTest::newRow("invalid file changes nothing") << "Harbour"
                                                  << "Broken"
                                                  << "Harbour"
                                                  << "#203040";
    QTest::newRow("invalid file on the plain look") << ""
                                                    << "Broken"
                                                    << ""
                                                    << "-";
    QTest::newRow("vanished file changes nothing") << "Deep Sea"
                                                   << "Gone"
                                                   << "Deep Sea"
                                                   << "#002233";
    QTest::newRow("back to the plain look") << "Deep Sea"
                                            << ""
                                            << ""
                                            << "-";
}

void TestLauncherThemes::choosingThemes()
{
    QFETCH(QString, before);
    QFETCH(QString, chosen);
    // A style file that disappears after the menu was made.
    Write(Themes() + "/Gone.vsf", StyleBytes("#010101", "#020202"));
    auto w = NewWindow();
    QVERIFY(QFile::remove(Themes() + "/Gone.vsf"));
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    if (!before.isEmpty())
        w->ThemeItem(before)->trigger();
    QAction *item = chosen.isEmpty() ? w->ThemeItems.front() : w->ThemeItem(chosen);
    QVERIFY(item);
    item->trigger();
    QFETCH(QString, theme);
    QFETCH(QString, window);
    QCOMPARE(w->CurrentThemeName, theme);
    QCOMPARE(CheckedTheme(*w), theme);
    QCOMPARE(QApplication::palette().color(QPalette::Window), window == QLatin1String("-") ? desktop : QColor(window));
    QCOMPARE(qApp->styleSheet().isEmpty(), theme.isEmpty());
}

void TestLauncherThemes::styleFileLoadedOnce()
{
    auto w = NewWindow();
    QAction *harbour = w->ThemeItem(QStringLiteral("Harbour"));
    harbour->trigger();
    QVERIFY(w->IsStyleRegistered(QStringLiteral("Harbour")));
    // The file changes; choosing the style again in this run keeps what was loaded.
    Write(Themes() + "/Harbour.vsf", StyleBytes("#eeeeee", "#ffffff"));
    w->ThemeItems.front()->trigger();
    harbour->trigger();
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#203040"));
    QCOMPARE(w->btn_Cat1->GetColors().Face, QColor("#405060"));
    // A style whose file is gone changes nothing, even when it was loaded before.
    w->ThemeItems.front()->trigger();
    QVERIFY(QFile::remove(Themes() + "/Harbour.vsf"));
    harbour->trigger();
    QVERIFY(w->CurrentThemeName.isEmpty());
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestLauncherThemes::plainLookAfterATheme()
{
    auto w = NewWindow();
    w->show();
    const TGlassButton::Colors designedTile = w->CategoryTiles[0]->GetColors();
    w->ThemeItem(QStringLiteral("Harbour"))->trigger();
    // Styled: every glass button takes the style's text and button colours, the hint bar its text
    // colour, and the tiles' panels its window colour.
    const TGlassButton::Colors styled{QColor("#f1f2f3"), QColor("#405060"), QColor("#4488cc"), QColor("#102030")};
    const QList<TGlassButton *> buttons = w->findChildren<TGlassButton *>();
    QCOMPARE(buttons.size(), 2 * launcher::kTaskCount + launcher::kCategoryCount);
    for (TGlassButton *b : buttons)
        QVERIFY2(SameColors(b->GetColors(), styled), qPrintable(b->objectName()));
    QCOMPARE(w->pnl_Hint->palette().color(QPalette::WindowText), QColor("#f1f2f3"));
    QCOMPARE(w->pnl_Classic->palette().color(QPalette::Window), QColor("#203040"));
    QCOMPARE(w->sb_Data->widget()->palette().color(QPalette::Window), QColor("#203040"));

    // Plain again: the fixed colours on every glass button, the category tiles included (they
    // then differ from their look at a start), the panels in their designed colours.
    w->ThemeItems.front()->trigger();
    const TGlassButton::Colors plain = Rgb(0x171717, 0xE8EFF7, 0xC9E0F7, 0xC9E0F7);
    for (TGlassButton *b : buttons)
        QVERIFY2(SameColors(b->GetColors(), plain), qPrintable(b->objectName()));
    QVERIFY(!SameColors(designedTile, plain));
    QCOMPARE(w->pnl_Hint->palette().color(QPalette::WindowText), QColor::fromRgb(0x171717));
    QCOMPARE(w->pnl_Classic->palette().color(QPalette::Window), QColor::fromRgb(0xFEFEFE));
    QCOMPARE(w->pnl_Categories->palette().color(QPalette::Window), QColor::fromRgb(0xF8F8F8));
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestLauncherThemes::savedThemeAppliedAtTheNextStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("window");
    QTest::newRow("well-named file") << "Harbour"
                                     << "#203040";
    QTest::newRow("name with a blank") << "Deep Sea"
                                       << "#002233";
}

void TestLauncherThemes::savedThemeAppliedAtTheNextStart()
{
    QFETCH(QString, name);
    QFETCH(QString, window);
    {
        auto w = NewWindow();
        w->ThemeItem(name)->trigger();
        w->close();
    }
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadString(S, QStringLiteral("Theme"), {}), name);
    services::ApplyPlainStyle();
    {
        auto w = NewWindow();
        QCOMPARE(w->CurrentThemeName, name);
        QCOMPARE(CheckedTheme(*w), name);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(window));
        QCOMPARE(w->IconTiles[0]->GetColors().Text, QColor("#f1f2f3"));
        w->close();
    }
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadString(S, QStringLiteral("Theme"), {}), name);
}

void TestLauncherThemes::iconSetSizes_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("icons");
    QTest::addColumn<QList<int>>("sizes");   // at 96, 150, 151 and 300 pixels per inch
    QTest::newRow("Default") << "Default2" << 0 << QList<int>{36, 36, 72, 72};
    QTest::newRow("Flat") << "Windows111" << 2 << QList<int>{36, 36, 72, 72};
    QTest::newRow("Classic") << "Classicicons1" << 1 << QList<int>{32, 32, 48, 48};
}

void TestLauncherThemes::iconSetSizes()
{
    QFETCH(QString, item);
    QFETCH(int, icons);
    QFETCH(QList<int>, sizes);
    const launcher::IconSet *set = launcher::IconSetForValue(icons);
    QVERIFY(set);
    QCOMPARE(QString::fromLatin1(set->MenuItem), item);
    const qreal dpis[] = {96, 150, 151, 300};
    for (int i = 0; i < 4; ++i) {
        const int size = launcher::TaskImageSize(*set, dpis[i]);
        QCOMPARE(size, sizes[i]);
        // Drawn at that size, sharp at twice the pixels.
        const QPixmap image = launcher::TaskImage(*set, 19, size, 2.0);
        QCOMPARE(image.deviceIndependentSize().toSize(), QSize(size, size));
        QCOMPARE(image.size(), QSize(2 * size, 2 * size));
    }
}

void TestLauncherThemes::iconSetsOnTiles_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("icons");
    QTest::newRow("Flat") << "Windows111" << 2;
    QTest::newRow("Classic") << "Classicicons1" << 1;
    QTest::newRow("Default") << "Default2" << 0;
}

void TestLauncherThemes::iconSetsOnTiles()
{
    QFETCH(QString, item);
    QFETCH(int, icons);
    const qreal dpi = qApp->primaryScreen()->logicalDotsPerInch();
    QImage defaultImage;
    {
        auto w = NewWindow();
        defaultImage = w->IconTiles[3]->Image().toImage();
        QAction *a = w->findChild<QAction *>(item);
        QVERIFY(a && a->actionGroup());
        a->trigger();
        QVERIFY(a->isChecked());
        const launcher::IconSet &set = w->CheckedIconSet();
        QCOMPARE(set.IconsValue, icons);
        const int size = launcher::TaskImageSize(set, dpi);
        for (int i = 0; i < launcher::kTaskCount; ++i) {
            QCOMPARE(w->IconTiles[i]->Image().deviceIndependentSize().toSize(), QSize(size, size));
            QCOMPARE(w->CategoryTiles[i]->Image().toImage(), w->IconTiles[i]->Image().toImage());
        }
        QCOMPARE(w->IconTiles[3]->Image().toImage() == defaultImage, icons == 0);
        w->close();
    }
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadInteger(S, QStringLiteral("Icons"), -1), icons);
    // The next start takes the set again.
    auto w = NewWindow();
    QCOMPARE(w->CheckedIconSet().IconsValue, icons);
    QCOMPARE(w->IconTiles[3]->Image().toImage() == defaultImage, icons == 0);
}

void TestLauncherThemes::flatColoursFollowTheCategory()
{
    // The Flat set colours a task's tile by its category, whatever its image number.
    const launcher::IconSet *flat = launcher::IconSetForValue(2);
    QVERIFY(flat);
    QList<QRgb> colours(launcher::kCategoryCount, 0);
    for (const launcher::Task &t : launcher::Tasks()) {
        const QRgb face = launcher::TaskImage(*flat, t.Image, 48).toImage().pixel(24, 3);
        QVERIFY(qAlpha(face) == 255);
        if (!colours[t.Category])
            colours[t.Category] = face;
        QVERIFY2(face == colours[t.Category],
                 qPrintable(QStringLiteral("%1 (image %2)").arg(QLatin1String(t.IconTile)).arg(t.Image)));
    }
    QCOMPARE(QSet<QRgb>(colours.cbegin(), colours.cend()).size(), launcher::kCategoryCount);
}

namespace {

double Luminance(QColor c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b)
{
    const double x = Luminance(a), y = Luminance(b);
    return (qMax(x, y) + 0.05) / (qMin(x, y) + 0.05);
}

}   // namespace

void TestLauncherThemes::imagesStandOutOnEveryTheme_data()
{
    // The panels behind the tiles: the plain look's, and the window colour of each shipped style.
    QTest::addColumn<QColor>("background");
    QTest::newRow("plain look") << QColor(0xFE, 0xFE, 0xFE);
    const QDir themes(QStringLiteral(QM_SOURCE_DIR "/themes"));
    for (const QString &file : themes.entryList({"*.vsf"})) {
        const std::optional<services::StyleFile> style = services::LoadStyleFile(QStringLiteral(QM_SOURCE_DIR),
                                                                                 QFileInfo(file).completeBaseName());
        QVERIFY(style);
        QTest::addRow("%s", qPrintable(file)) << style->Window;
    }
}

void TestLauncherThemes::imagesStandOutOnEveryTheme()
{
    // Every task image of every set shows on the panel: wherever it draws, something of it
    // differs clearly from the panel's colour (a contrast of 2.5:1), so that no figure of it melts
    // into a dark or a light panel beside a badge that still shows. Measured in squares of 8
    // pixels: of those the image fills a quarter of, at most one in five lacks such a pixel.
    QFETCH(QColor, background);
    constexpr int kSize = 48, kCell = 8, kCells = kSize / kCell;
    QStringList faint;
    for (const launcher::IconSet &set : launcher::IconSets()) {
        for (int index = 0; index < launcher::kTaskCount; ++index) {
            const QImage alone = launcher::TaskImage(set, index, kSize).toImage();
            QImage image(alone.size(), QImage::Format_ARGB32);
            image.fill(background);
            QPainter p(&image);
            p.drawImage(0, 0, alone);
            p.end();
            int drawnCells = 0, faintCells = 0;
            for (int cy = 0; cy < kCells; ++cy)
                for (int cx = 0; cx < kCells; ++cx) {
                    int drawn = 0, clear = 0;
                    for (int y = cy * kCell; y < (cy + 1) * kCell; ++y)
                        for (int x = cx * kCell; x < (cx + 1) * kCell; ++x) {
                            if (qAlpha(alone.pixel(x, y)) < 128)
                                continue;
                            ++drawn;
                            clear += Contrast(image.pixelColor(x, y), background) >= 2.5;
                        }
                    if (drawn >= kCell * kCell / 4) {
                        ++drawnCells;
                        faintCells += clear == 0;
                    }
                }
            if (faintCells * 5 > drawnCells)
                faint << QStringLiteral("%1 image %2 (%3 of %4 squares faint)")
                             .arg(QLatin1String(set.MenuItem))
                             .arg(index)
                             .arg(faintCells)
                             .arg(drawnCells);
        }
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join("; ")));
}

QTEST_MAIN(TestLauncherThemes)
#include "tst_launcher_themes.moc"
