// The add dialog's places (home, the user folders, the volumes), its bread-crumb path, the path
// typed with Enter and its hidden files.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/mainwindow/unit_Add.h"
#include "tests/support/Files.h"

#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using qmtest::WriteFile;
using unit_Add::Volume;

// Qt Test fixture: each private slot runs as one test in declaration order, and Qt Test calls
// init() before every one of them.
class TestAddDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void places();
    void userVolumes_data();
    void userVolumes();
    void crumbTrail_data();
    void crumbTrail();
    void crumbButtons();
    void typedPathWithEnter_data();
    void typedPathWithEnter();
    void hiddenFiles();

private:
    // The names the details view lists in the current folder.
    static QStringList Shown(const Tfrm_Add &d);
    // Created once with the fixture and removed when it is destroyed, so folders and files made by
    // one test are still there for the tests after it.
    QTemporaryDir m_tmp;
    // Cleaned so it compares equal to the path the Home place reports.
    QString m_home;
};

void TestAddDialog::init()
{
    // Every test builds folders under the temporary directory, so nothing can run without it.
    QVERIFY(m_tmp.isValid());
    m_home = QDir::cleanPath(QDir::homePath());
    // User folders: Desktop is home itself, Downloads does not exist, Pictures repeats Documents.
    QDir(m_tmp.path()).mkpath(QStringLiteral("Docs"));
    QDir(m_tmp.path()).mkpath(QStringLiteral("Tunes"));
    QDir(m_tmp.path()).mkpath(QStringLiteral("Films"));
    const QString config = m_tmp.filePath(QStringLiteral("config"));
    // Points the XDG config lookup at the temporary folder, so the user folders come from the file
    // written below and not from the real desktop.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // With these entries, Places keeps only Docs, Tunes and Films: Desktop duplicates Home,
    // Missing does not exist and Pictures repeats Docs.
    WriteFile(config + QStringLiteral("/user-dirs.dirs"),
              QStringLiteral("XDG_DESKTOP_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"%1/Docs\"\nXDG_DOWNLOAD_DIR=\"%1/Missing\"\n"
                             "XDG_MUSIC_DIR=\"%1/Tunes\"\nXDG_PICTURES_DIR=\"%1/Docs\"\nXDG_VIDEOS_DIR=\"%1/Films\"\n")
                  .arg(m_tmp.path())
                  .toUtf8());
}

QStringList TestAddDialog::Shown(const Tfrm_Add &d)
{
    // The cast assumes the details view is backed by a QFileSystemModel; fileName() is not
    // available on a plain model.
    const auto *model = static_cast<const QFileSystemModel *>(d.lw_Data->model());
    const QModelIndex root = d.lw_Data->rootIndex();
    QStringList names;
    // The model loads folders asynchronously, so only rows already fetched are counted; callers
    // wrap this in QTRY_COMPARE.
    for (int i = 0; i < model->rowCount(root); ++i)
        names << model->fileName(model->index(i, 0, root));
    // Sorted so comparisons do not depend on the model's row order.
    names.sort();
    return names;
}

void TestAddDialog::places()
{
    // The expected list shows the rules: user places come before volumes, "/" is named File
    // System, a label such as STICK is used when present and otherwise the last path component
    // such as CD, and iso9660 gets the removable-media icon.
    const QList<unit_Add::Place> got = unit_Add::Places(
        {{"/", "ext4", ""}, {"/mnt/usb", "vfat", "STICK"}, {"/media/u/CD", "iso9660", ""}});
    const QString t = m_tmp.path();
    const QList<unit_Add::Place> expected{{"Home", m_home, "user-home"},
                                          {"Docs", t + "/Docs", "folder-documents"},
                                          {"Tunes", t + "/Tunes", "folder-music"},
                                          {"Films", t + "/Films", "folder-videos"},
                                          {"File System", "/", "drive-harddisk"},
                                          {"STICK", "/mnt/usb", "drive-harddisk"},
                                          {"CD", "/media/u/CD", "drive-removable-media"}};
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].name, expected[i].name);
        QCOMPARE(got[i].path, expected[i].path);
        QCOMPARE(got[i].iconName, expected[i].iconName);
    }

    // The dialog lists them (with the system's volumes) and a click opens one.
    Tfrm_Add add(nullptr, [](const QStringList &) {});
    // The dialog reads the machine's real volumes, so only the five fixed entries (Home, three
    // folders, File System) can be counted on.
    QVERIFY(add.lw_Places->count() >= 5);
    // Each item's Qt::UserRole holds the folder it opens.
    QCOMPARE(add.lw_Places->item(0)->data(Qt::UserRole).toString(), m_home);
    QCOMPARE(add.lw_Places->item(2)->text(), QStringLiteral("Tunes"));
    // Emitting the signal stands in for a mouse click without needing a shown window.
    emit add.lw_Places->itemClicked(add.lw_Places->item(2));
    QCOMPARE(add.CurrentFolder(), t + "/Tunes");
    const QList<QListWidgetItem *> root = add.lw_Places->findItems(QStringLiteral("File System"), Qt::MatchExactly);
    QCOMPARE(root.size(), 1);
    QCOMPARE(root[0]->data(Qt::UserRole).toString(), QStringLiteral("/"));
}

void TestAddDialog::userVolumes_data()
{
    // Each entry is split at its space into root path and file system type in userVolumes().
    QTest::addColumn<QStringList>("mounted");   // "root type" each
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("pseudo file systems left out")
        << QStringList{"/ ext4",        "/proc proc",      "/sys sysfs", "/sys/fs/cgroup cgroup2",
                       "/dev devtmpfs", "/dev/pts devpts", "/tmp tmpfs", "/proc/sys/fs/binfmt_misc autofs",
                       "/home ext4"}
        << QStringList{"/", "/home"};
    QTest::newRow("root first, even an overlay")
        << QStringList{"/boot/efi vfat", "/ overlay", "/var/lib/docker/overlay2/x/merged overlay"}
        << QStringList{"/", "/boot/efi"};
    QTest::newRow("run: removable media only")
        << QStringList{"/ btrfs", "/run/user/1000/doc fuse.portal", "/run/media/u/STICK vfat", "/snap/core/1 squashfs",
                       "/media/u/DISC iso9660"}
        << QStringList{"/", "/run/media/u/STICK", "/media/u/DISC"};
    // "/mnt/data/" counts as the same root as "/mnt/data", so only the first is kept, and the
    // second "/" is dropped too.
    QTest::newRow("each root once") << QStringList{"/ ext4", "/mnt/data ext4", "/mnt/data/ xfs", "/ ext4"}
                                    << QStringList{"/", "/mnt/data"};
    // Filtering must match whole path components: "/runs" is not under "/run", "/device" not under
    // "/dev", and "/system" not under "/sys".
    QTest::newRow("names like the system's folders")
        << QStringList{"/ ext4", "/device ext4", "/runs ext4", "/system ext4"} << QStringList{"/", "/device", "/runs", "/system"};
}

void TestAddDialog::userVolumes()
{
    QFETCH(QStringList, mounted);
    QFETCH(QStringList, kept);
    QList<Volume> volumes;
    for (const QString &m : mounted)
        volumes.append({m.section(' ', 0, 0), m.section(' ', 1, 1), {}});
    QStringList roots;
    for (const Volume &v : unit_Add::UserVolumes(volumes))
        roots << v.rootPath;
    QCOMPARE(roots, kept);
}

void TestAddDialog::crumbTrail_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("trail");   // "name=path" each
    QTest::newRow("root") << "/" << QStringList{"/=/"};
    QTest::newRow("three deep") << "/home/u/My Discs"
                                << QStringList{"/=/", "home=/home", "u=/home/u", "My Discs=/home/u/My Discs"};
    // Doubled and trailing slashes produce no empty crumbs.
    QTest::newRow("doubled and trailing slashes") << "/a//b/" << QStringList{"/=/", "a=/a", "b=/a/b"};
    QTest::newRow("dot-folder") << "/x/.cache" << QStringList{"/=/", "x=/x", ".cache=/x/.cache"};
}

void TestAddDialog::crumbTrail()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, trail);
    QStringList got;
    for (const auto &[name, path] : unit_Add::CrumbTrail(folder))
        got << name + '=' + path;
    QCOMPARE(got, trail);
}

void TestAddDialog::crumbButtons()
{
    QDir(m_tmp.path()).mkpath(QStringLiteral("a/b/c"));
    Tfrm_Add add(nullptr, [](const QStringList &) {});
    add.SetFolder(m_tmp.filePath(QStringLiteral("a/b/c")));
    QStringList texts;
    for (const QToolButton *b : add.CrumbButtons())
        texts << b->text();
    QStringList expected{"/"};
    // For a temporary path such as /tmp/x/a/b/c, the expected texts are "/", "tmp", "x", "a", "b",
    // "c".
    expected += m_tmp.filePath(QStringLiteral("a/b/c")).split('/', Qt::SkipEmptyParts);
    QCOMPARE(texts, expected);
    // Only the crumb of the current folder is checked.
    QVERIFY(add.CrumbButtons().last()->isChecked());
    QVERIFY(!add.CrumbButtons().first()->isChecked());

    // The last three crumbs are a, b and c, so size() - 3 is "a".
    add.CrumbButtons()[add.CrumbButtons().size() - 3]->click();   // "a"
    QTRY_COMPARE(add.CurrentFolder(), m_tmp.filePath(QStringLiteral("a")));
    QCOMPARE(add.shCrumbBar->text(), m_tmp.filePath(QStringLiteral("a")));
    // Opening "a" drops the b and c crumbs, leaving two fewer buttons.
    QCOMPARE(add.CrumbButtons().size(), expected.size() - 2);
    // "a" holds only "b" here because typedPathWithEnter, which adds a/file.txt, runs later.
    QTRY_COMPARE(Shown(add), QStringList{"b"});

    // The root crumb opens "/", and the trail shrinks to that one button.
    add.CrumbButtons().first()->click();
    QTRY_COMPARE(add.CurrentFolder(), QStringLiteral("/"));
    QCOMPARE(add.CrumbButtons().size(), 1);
}

void TestAddDialog::typedPathWithEnter_data()
{
    // Joined to the temporary path with a slash before typing.
    QTest::addColumn<QString>("typed");   // below the temporary folder
    QTest::addColumn<int>("key");
    // Also relative to the temporary folder.
    QTest::addColumn<QString>("opened");   // the folder shown afterwards
    QTest::newRow("a folder, Return") << "a/b" << int(Qt::Key_Return) << "a/b";
    QTest::newRow("a folder, Enter of the keypad") << "a/b/c" << int(Qt::Key_Enter) << "a/b/c";
    QTest::newRow("a folder with a trailing slash") << "a/b/" << int(Qt::Key_Return) << "a/b";
    // A path naming a file, or nothing at all, leaves the dialog in the folder it was already
    // showing, "a".
    QTest::newRow("a file: the folder stays") << "a/file.txt" << int(Qt::Key_Return) << "a";
    QTest::newRow("nothing there: the folder stays") << "a/missing" << int(Qt::Key_Return) << "a";
}

void TestAddDialog::typedPathWithEnter()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, opened);
    QDir(m_tmp.path()).mkpath(QStringLiteral("a/b/c"));
    WriteFile(m_tmp.filePath(QStringLiteral("a/file.txt")), "f");
    QStringList added;
    // Collects whatever the dialog adds; the test requires this to stay empty.
    Tfrm_Add add(nullptr, [&](const QStringList &paths) { added += paths; });
    add.SetFolder(m_tmp.filePath(QStringLiteral("a")));
    add.show();
    // Key clicks and focus need the window to be really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&add));
    // Something is selected, so Add could be pressed; Enter in the path line must not do it.
    QTRY_VERIFY(!Shown(add).isEmpty());
    // Selects the first row so that an accidental Add would have something to add.
    add.lw_Data->setCurrentIndex(add.lw_Data->model()->index(0, 0, add.lw_Data->rootIndex()));
    add.shCrumbBar->setFocus();
    add.shCrumbBar->setText(m_tmp.path() + QLatin1Char('/') + typed);
    // The data table stores the key as an int, so it is cast back to Qt::Key.
    QTest::keyClick(add.shCrumbBar, Qt::Key(key));
    QTRY_COMPARE(add.CurrentFolder(), m_tmp.filePath(opened));
    // The path line is rewritten to the folder shown, even when a file or a missing path was
    // typed.
    QTRY_COMPARE(add.shCrumbBar->text(), m_tmp.filePath(opened));
    // Enter must neither close the dialog nor add the selection.
    QVERIFY(add.isVisible());
    QVERIFY(added.isEmpty());
}

void TestAddDialog::hiddenFiles()
{
    WriteFile(m_tmp.filePath(QStringLiteral("h/.secret")), "s");
    WriteFile(m_tmp.filePath(QStringLiteral("h/.config/x")), "x");
    WriteFile(m_tmp.filePath(QStringLiteral("h/plain.txt")), "p");
    {
        Tfrm_Add add(nullptr, [](const QStringList &) {});
        QVERIFY(!add.chk_Hidden->isChecked());
        add.SetFolder(m_tmp.filePath(QStringLiteral("h")));
        // Entries whose names start with a dot are hidden while the box is unticked.
        QTRY_COMPARE(Shown(add), QStringList{"plain.txt"});
        add.chk_Hidden->click();
        QTRY_COMPARE(Shown(add), (QStringList{".config", ".secret", "plain.txt"}));
    }
    // Ticking the box is written to the settings file at once, as "1".
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadString("Quellmore - Data", "ShowHidden", {}), QStringLiteral("1"));
    {
        // A new dialog reads the stored state back, so it starts ticked and in the last folder
        // opened, "h".
        Tfrm_Add again(nullptr, [](const QStringList &) {});
        QVERIFY(again.chk_Hidden->isChecked());
        QCOMPARE(again.CurrentFolder(), m_tmp.filePath(QStringLiteral("h")));
        QTRY_COMPARE(Shown(again), (QStringList{".config", ".secret", "plain.txt"}));
        again.chk_Hidden->click();
        QTRY_COMPARE(Shown(again), QStringList{"plain.txt"});
    }
    // Unticking stores "0", so later dialogs start with hidden files off again.
    QCOMPARE(IniFile(SettingsPaths::SettingsFile()).ReadString("Quellmore - Data", "ShowHidden", {}), QStringLiteral("0"));
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestAddDialog)
#include "tst_add_dialog.moc"
