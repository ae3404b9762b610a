// File icons by type from the icon theme: the type's own icon, its generic icon, the style's file
// icon; one theme look-up per type however many files; the installed fallback theme.
#include "common/services/FileIcons.h"
#include "tests/support/Files.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// Every slot runs against throw-away icon themes that initTestCase writes under m_themes. The
// QIcon theme name, search paths and fallback are global to the process, so each slot sets the
// ones it depends on rather than relying on the previous slot.
class TestFileIcons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void iconByType_data();
    void iconByType();
    void oneThemeLookUpPerType();
    void fileModelIcons();
    void fallbackTheme();

private:
    // QmFixture: a theme with three icons (text-plain, image-x-generic, folder); QmDesktop: a desktop
    // theme with text-plain only.
    void UseFixtureTheme();
    // Root folder holding both fixture themes. It lives as long as the test object, so the themes
    // exist for every slot, and it is the only search path UseFixtureTheme sets.
    QTemporaryDir m_themes;
};

void TestFileIcons::initTestCase()
{
    // A theme is only searched in the directories its index.theme lists, each with a Size and
    // Type. QmFixture lists a mimetypes and a places folder; QmDesktop lists mimetypes only.
    const QString theme = m_themes.filePath(QStringLiteral("QmFixture"));
    qmtest::WriteFile(theme + QStringLiteral("/index.theme"), "[Icon Theme]\nName=QmFixture\nDirectories=16/mimetypes,16/places\n"
                                                              "[16/mimetypes]\nSize=16\nType=Fixed\n"
                                                              "[16/places]\nSize=16\nType=Fixed\n");
    const QString desktop = m_themes.filePath(QStringLiteral("QmDesktop"));
    qmtest::WriteFile(desktop + QStringLiteral("/index.theme"),
                      "[Icon Theme]\nName=QmDesktop\nDirectories=16/mimetypes\n[16/mimetypes]\nSize=16\nType=Fixed\n");
    // One red 16 by 16 image is saved under every icon name. The slots compare icon names and
    // cache keys, never pixels, so any image that saves is enough.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(QDir(theme).mkpath(QStringLiteral("16/mimetypes")) && QDir(theme).mkpath(QStringLiteral("16/places")));
    QVERIFY(QDir(desktop).mkpath(QStringLiteral("16/mimetypes")));
    for (const char *name : {"QmFixture/16/mimetypes/text-plain.png", "QmFixture/16/mimetypes/image-x-generic.png",
                             "QmFixture/16/places/folder.png", "QmDesktop/16/mimetypes/text-plain.png"})
        QVERIFY(image.save(m_themes.filePath(QLatin1String(name))));
}

void TestFileIcons::UseFixtureTheme()
{
    // Limiting the search paths to the temporary root keeps installed themes out. With the
    // fallback theme cleared, a name missing from QmFixture resolves to nothing instead of to
    // another theme's icon.
    QIcon::setThemeSearchPaths({m_themes.path()});
    QIcon::setThemeName(QStringLiteral("QmFixture"));
    QIcon::setFallbackThemeName({});
}

void TestFileIcons::iconByType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");   // the theme icon's name; empty: the style's file icon
    QTest::newRow("own icon of the type") << "notes.txt"
                                          << "text-plain";
    // The type is found whatever the case of the extension.
    QTest::newRow("upper-case extension") << "NOTES.TXT"
                                          << "text-plain";
    // QmFixture has no own icon for a PNG, so the generic image icon stands in. An mp3 finds
    // neither its own icon nor a generic one there, and falls through to the style's file icon, as
    // do an unknown extension and a bare name.
    QTest::newRow("generic icon of the type") << "photo.png"
                                              << "image-x-generic";
    QTest::newRow("neither in the theme") << "song.mp3"
                                          << "";
    QTest::newRow("unknown type") << "data.qmzz"
                                  << "";
    QTest::newRow("no extension") << "qmzz"
                                  << "";
}

void TestFileIcons::iconByType()
{
    QFETCH(QString, name);
    QFETCH(QString, icon);
    UseFixtureTheme();
    services::FileIcons icons;
    const QIcon got = icons.ForFile(name);
    // Even with nothing in the theme the result is not null. For the empty-name rows, the cache
    // key check requires the very icon that File() returns, not merely one that looks the same.
    QVERIFY(!got.isNull());
    QCOMPARE(got.name(), icon);
    if (icon.isEmpty())
        QCOMPARE(got.cacheKey(), icons.File().cacheKey());
    // In every row the folder icon comes from the places folder of the same theme.
    QCOMPARE(icons.Folder().name(), QStringLiteral("folder"));
}

void TestFileIcons::oneThemeLookUpPerType()
{
    UseFixtureTheme();
    services::FileIcons icons;
    // There are 40000 distinct names of only two types. If ForFile asked the theme once per file
    // name, ThemeLookups would end far above 2.
    for (int i = 0; i < 20000; ++i) {
        QCOMPARE(icons.ForFile(QStringLiteral("track%1.txt").arg(i)).name(), QStringLiteral("text-plain"));
        QCOMPARE(icons.ForFile(QStringLiteral("photo%1.png").arg(i)).name(), QStringLiteral("image-x-generic"));
    }
    // "notes.asc" is text/plain too: a new name form, the same type.
    QCOMPARE(icons.ForFile(QStringLiteral("notes.asc")).name(), QStringLiteral("text-plain"));
    // Two look-ups are expected: one for text/plain and one for the PNG type. The .asc name and
    // every numbered name reuse those results, so the cache is keyed by type, not by name or
    // extension.
    QCOMPARE(icons.ThemeLookups(), 2);
}

void TestFileIcons::fileModelIcons()
{
    UseFixtureTheme();
    QTemporaryDir tmp;
    qmtest::WriteFile(tmp.filePath(QStringLiteral("notes.txt")), "x");
    services::FileIconProvider provider;
    // FileIconProvider answers with the icons of the shared FileIcons instance, both for a
    // QFileInfo of a folder or file and for the standard Folder kind. The last check uses the
    // cache key, so it must be the same icon object.
    QCOMPARE(provider.icon(QFileInfo(tmp.path())).name(), services::FileIcons::Shared().Folder().name());
    QCOMPARE(provider.icon(QFileInfo(tmp.filePath(QStringLiteral("notes.txt")))).name(),
             services::FileIcons::Shared().ForFile(QStringLiteral("notes.txt")).name());
    QCOMPARE(provider.icon(QAbstractFileIconProvider::Folder).cacheKey(), services::FileIcons::Shared().Folder().cacheKey());
}

// A desktop whose theme lacks an icon, or a session with no desktop theme at all, gets the
// fallback theme's icons; the system's icon folders are searched even when XDG_DATA_DIRS leaves
// them out.
void TestFileIcons::fallbackTheme()
{
    // The real fallback theme must be installed in the system icon folder. QVERIFY2 stops here
    // with the setup hint rather than failing later on icon names.
    QVERIFY2(QFileInfo::exists(QStringLiteral("/usr/share/icons/%1/index.theme").arg(QLatin1String(services::FallbackIconTheme))),
             "the fallback icon theme is not installed (scripts/setup.sh installs it)");
    QIcon::setThemeSearchPaths({m_themes.path()});
    QIcon::setFallbackThemeName({});
    // Two cases are checked: QmDesktop, which holds only text-plain, and an empty theme name,
    // which stands for a session without a desktop theme.
    for (const QString &desktop : {QStringLiteral("QmDesktop"), QString()}) {
        QIcon::setThemeName(desktop);
        // Called after the theme name is set, it must install the fallback theme. It must also
        // make the fallback the theme when none was set, and add /usr/share/icons to the search
        // paths while keeping m_themes.
        services::UseDesktopIconTheme();
        QCOMPARE(QIcon::fallbackThemeName(), QLatin1String(services::FallbackIconTheme));
        QCOMPARE(QIcon::themeName(), desktop.isEmpty() ? QLatin1String(services::FallbackIconTheme) : desktop);
        QVERIFY(QIcon::themeSearchPaths().contains(QStringLiteral("/usr/share/icons")));
        QVERIFY(QIcon::themeSearchPaths().contains(m_themes.path()));
        services::FileIcons icons;
        // audio-x-generic is in neither fixture theme, so it can only come from the fallback
        // theme.
        QCOMPARE(icons.ForFile(QStringLiteral("song.mp3")).name(), QStringLiteral("audio-x-generic"));
        // The desktop's own icon wins.
        QCOMPARE(icons.ForFile(QStringLiteral("notes.txt")).name(),
                 desktop.isEmpty() ? QStringLiteral("text-x-generic") : QStringLiteral("text-plain"));
    }
}

QTEST_MAIN(TestFileIcons)
#include "tst_file_icons.moc"
