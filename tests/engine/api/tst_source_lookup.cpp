// Sources looked up by their folder (TSourceLookup) give what a look-up by the whole path gives:
// for files of one folder and of several in turns, links (not followed), missing files and files of
// missing folders.
#include "engine/api/EngineTypes.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSourceLookup : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

    QByteArray local(const QString &relative) const { return QFile::encodeName(tmp_.filePath(relative)); }

    // The look-up of `path` through `lookup` against lstat of the whole path.
    void Compare(TSourceLookup &lookup, const QByteArray &path)
    {
        TSourceCheck byFolder;
        byFolder.Local = path;
        lookup.Take(byFolder);
        TSourceCheck byPath;
        byPath.Local = path;
        byPath.Take();
        QVERIFY(byFolder.Taken());
        QCOMPARE(byFolder.Error, byPath.Error);
        if (byPath.Error == 0) {
            QCOMPARE(byFolder.Lstat.st_ino, byPath.Lstat.st_ino);
            QCOMPARE(byFolder.Lstat.st_dev, byPath.Lstat.st_dev);
            QCOMPARE(byFolder.Lstat.st_mode, byPath.Lstat.st_mode);
            QCOMPARE(byFolder.Lstat.st_size, byPath.Lstat.st_size);
        }
    }

private slots:
    void aLookUpByFolderIsALookUpByPath_data()
    {
        QTest::addColumn<QStringList>("sources");   // looked up in this order with one lookup
        QTest::newRow("one folder") << QStringList{"a/1.bin", "a/2.bin", "a/3.bin"};
        QTest::newRow("folders in turns") << QStringList{"a/1.bin", "b/1.bin", "a/2.bin", "b/c/1.bin"};
        QTest::newRow("a link is not followed") << QStringList{"a/1.bin", "a/link", "a/dangling"};
        QTest::newRow("missing files") << QStringList{"a/1.bin", "a/none", "a/2.bin"};
        QTest::newRow("files of a missing folder") << QStringList{"none/1.bin", "none/2.bin", "a/1.bin"};
        QTest::newRow("a folder named as a file") << QStringList{"a/1.bin/x", "a/1.bin"};
    }
    void aLookUpByFolderIsALookUpByPath()
    {
        QFETCH(QStringList, sources);
        QDir(tmp_.path()).removeRecursively();
        qmtest::WriteFile(tmp_.filePath("a/1.bin"), "one");
        qmtest::WriteFile(tmp_.filePath("a/2.bin"), "two!");
        qmtest::WriteFile(tmp_.filePath("b/1.bin"), "b one");
        qmtest::WriteFile(tmp_.filePath("b/c/1.bin"), "deeper");
        QVERIFY(QFile::link(tmp_.filePath("b/1.bin"), tmp_.filePath("a/link")));
        QVERIFY(QFile::link(tmp_.filePath("gone"), tmp_.filePath("a/dangling")));
        TSourceLookup lookup;
        for (const QString &s : std::as_const(sources))
            Compare(lookup, local(s));
        // A path without a folder of its own is looked up as it stands.
        Compare(lookup, "relative-name-that-does-not-exist");
    }
};

QTEST_GUILESS_MAIN(TestSourceLookup)
#include "tst_source_lookup.moc"
