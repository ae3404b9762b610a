// Copying an audio CD from an emulated drive of the device layer: bad sectors retried by the counts,
// the BIN and CUE, the CD-Text tags.
#include "engine/audio/CueSheet.h"
#include "engine/devices/EmulatedBackend.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/reading/DriveDiscReader.h"
#include "engine/reading/ImageCreator.h"
#include "tests/support/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessamond;
using namespace tessamond::reading;

class TestDriveDiscReader : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray audio1, audio2;

    std::shared_ptr<devices::Drive> audioCdDrive(int retries)
    {
        const QString name = QStringLiteral("drives-%1").arg(retries + 1);
        devices::emu::Description d;
        devices::emu::Drive drive;
        drive.letter = 'E';
        drive.medium.type = mtcCD_R;
        drive.medium.status = mtCompleteDisk;
        drive.medium.cdText.Title = "Album";
        drive.medium.cdText.Performer = "Band";
        TCDTextTags t1, t2;
        t1.Title = "One";
        t2.Title = "Two";
        t2.Performer = "Guest";
        devices::emu::Session s;
        s.tracks << devices::emu::audioTrack(dir.filePath("a1.raw"), t1) << devices::emu::audioTrack(dir.filePath("a2.raw"), t2);
        drive.medium.sessions << s;
        drive.faults.unreadable << devices::emu::Unreadable{110, 2, retries};
        d.drives << drive;
        QString error;
        const QString path = dir.filePath(name + ".json");
        if (!devices::emu::writeDescription(path, d, error)) qFatal("%s", qPrintable(error));
        devices::EmulatedBackend backend(path);
        Status st;
        QVector<std::shared_ptr<devices::Drive>> drives;
        if (!backend.start(st) || !backend.scan(atSPTI, drives, st) || drives.isEmpty()) qFatal("%s", qPrintable(st.text));
        return drives.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (int i = 0; i < 100 * 2352; ++i) audio1.append(char(i * 3));
        for (int i = 0; i < 60 * 2352; ++i) audio2.append(char(i * 5 + 1));
        for (auto [name, data] : {std::pair{"a1.raw", &audio1}, std::pair{"a2.raw", &audio2}})
            qmtest::WriteFile(dir.filePath(name), *data);
    }

    void copiesAudioCd_data()
    {
        QTest::addColumn<int>("retries");   // reads of sectors 110-111 that fail first; -1 never readable
        QTest::addColumn<bool>("ok");
        QTest::newRow("readable within the retries") << 2 << true;
        QTest::newRow("never readable") << -1 << false;
    }
    void copiesAudioCd()
    {
        QFETCH(int, retries);
        QFETCH(bool, ok);
        auto drive = audioCdDrive(retries);
        DriveDiscReader disc(*drive);
        const QString bin = dir.filePath(QStringLiteral("copy%1.bin").arg(retries));
        ReadOptions o{ffBin, true, {true, false, 1, 2}, -1};
        QString error;
        QCOMPARE(ImageCreator(disc).create(bin, o, &error), ok);
        if (!ok) {
            QVERIFY2(error.contains("110-111"), qPrintable(error));
            QVERIFY(!QFile::exists(bin));
            return;
        }
        QFile f(bin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), audio1 + audio2);
        QFile cueFile(dir.filePath(QStringLiteral("copy%1.cue").arg(retries)));
        QVERIFY(cueFile.open(QIODevice::ReadOnly));
        audio::CueSheet sheet;
        QVERIFY(audio::parseCueSheet(QString::fromUtf8(cueFile.readAll()), &sheet, &error));
        QCOMPARE(sheet.tracks.size(), 2);
        QVERIFY(sheet.tracks[0].audio && sheet.tracks[1].audio);
        QCOMPARE(sheet.tracks[1].index1, qint64(100));

        QVector<TCDTextTags> tags;
        QVERIFY(disc.readCdTextTags(tags, error));
        QCOMPARE(tags.size(), 3);
        QCOMPARE(tags[0].Title, QString("Album"));
        QCOMPARE(tags[2].Performer, QString("Guest"));
    }
};

QTEST_GUILESS_MAIN(TestDriveDiscReader)
#include "tst_drivediscreader.moc"
