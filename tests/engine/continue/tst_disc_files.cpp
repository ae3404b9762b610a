// Finding the mount folder of a drive's device in the mountinfo table.
#include "engine/component/DiscFiles.h"

#include <QtTest>

class TestDiscFiles : public QObject {
    Q_OBJECT
private slots:
    void mountFolderOfTheDevice_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("folder");
        // Every row's table starts with the root file system on 8:1, so a match on 11:0 can only
        // come from the line added after it.
        const QByteArray root = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
        QTest::newRow("mounted") << root + "98 22 11:0 / /media/u/DISC ro,nosuid shared:60 - iso9660 /dev/sr0 ro\n"
                                 << "/media/u/DISC";
        // The table writes the space in the mount point as \040; the expected folder has a plain
        // space, so the field must be unescaped.
        QTest::newRow("space in the label") << root + "98 22 11:0 / /media/u/MY\\040DISC ro - udf /dev/sr0 ro\n"
                                            << "/media/u/MY DISC";
        // The root field is /DOCS, so only a sub-folder of the disc is mounted there, and the row
        // expects no folder.
        QTest::newRow("bind mount of a sub-folder only") << root + "99 22 11:0 /DOCS /srv/docs ro - iso9660 /dev/sr0 ro\n"
                                                         << QString();
        QTest::newRow("other device") << root + "98 22 11:1 / /media/u/OTHER ro - iso9660 /dev/sr1 ro\n" << QString();
        // Neither 11:01 nor 11:00 is taken for 11:0, so the device field is compared whole, not as
        // a prefix and not as numbers.
        QTest::newRow("minor number is not a prefix")
            << root + "98 22 11:01 / /x ro - iso9660 /dev/sr0 ro\n98 22 11:00 / /y ro - iso9660 /dev/sr0 ro\n"
            << QString();
        // A line cut short after the device field gives no folder instead of a failure.
        QTest::newRow("damaged line") << QByteArray("98 22 11:0\n") << QString();
    }
    void mountFolderOfTheDevice()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, folder);
        QCOMPARE(MountFolderIn(table, 11, 0), folder);
    }

    void noBlockDeviceHasNoMountFolder()
    {
        // An emulated drive's node names no device: the engine's own reader takes over.
        QCOMPARE(MountFolderOf(QStringLiteral("emulated-D")), QString());
        QCOMPARE(MountFolderOf(QStringLiteral("/")), QString());
        QCOMPARE(MountFolderOf(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestDiscFiles)
#include "tst_disc_files.moc"
