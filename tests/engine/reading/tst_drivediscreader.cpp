// Copying an audio CD from an emulated drive of the device layer: bad sectors retried by the counts,
// the BIN and CUE, the CD-Text tags.
#include "engine/audio/CdText.h"
#include "engine/audio/CueSheet.h"
#include "tests/support/Tools.h"
#include "engine/devices/EmulatedBackend.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/reading/DriveDiscReader.h"
#include "engine/reading/ImageCreator.h"
#include "tests/support/Files.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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
        tessamond::Status error;
        const QString path = dir.filePath(name + ".json");
        if (!devices::emu::writeDescription(path, d, error))
            qFatal("%s", qPrintable(error.text));
        devices::EmulatedBackend backend(path);
        Status st;
        QVector<std::shared_ptr<devices::Drive>> drives;
        if (!backend.start(st) || !backend.scan(atSPTI, drives, st) || drives.isEmpty())
            qFatal("%s", qPrintable(st.text));
        return drives.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (int i = 0; i < 100 * 2352; ++i)
            audio1.append(char(i * 3));
        for (int i = 0; i < 60 * 2352; ++i)
            audio2.append(char(i * 5 + 1));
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
        Status st;
        QCOMPARE(ImageCreator(disc).create(bin, o, st), ok);
        if (!ok) {
            QCOMPARE(st.code, Err::ReadFailed);
            QVERIFY2(st.text.contains("110-111"), qPrintable(st.text));
            QVERIFY(!QFile::exists(bin));
            return;
        }
        QFile f(bin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), audio1 + audio2);
        QFile cueFile(dir.filePath(QStringLiteral("copy%1.cue").arg(retries)));
        QVERIFY(cueFile.open(QIODevice::ReadOnly));
        audio::CueSheet sheet;
        Status error;
        QVERIFY(audio::parseCueSheet(QString::fromUtf8(cueFile.readAll()), &sheet, error));
        QCOMPARE(sheet.tracks.size(), 2);
        QVERIFY(sheet.tracks[0].audio && sheet.tracks[1].audio);
        QCOMPARE(sheet.tracks[1].index1, qint64(100));

        QVector<TCDTextTags> tags;
        QVERIFY(disc.readCdTextTags(tags, st));
        QCOMPARE(tags.size(), 3);
        QCOMPARE(tags[0].Title, QString("Album"));
        QCOMPARE(tags[2].Performer, QString("Guest"));
    }

    // The sheet of a copy carries what the disc holds beyond its sectors: the catalogue number, the
    // ISRCs, the pauses (INDEX 00 where the BIN holds them, PREGAP where it does not), and readers
    // built on it find the disc's tracks at their places.
    void copyCarriesCatalogIsrcsAndPauses()
    {
        auto raw = [&](const QString &name, int sectors, int size, char seed) {
            QByteArray b(qint64(sectors) * size, Qt::Uninitialized);
            for (qsizetype i = 0; i < b.size(); ++i)
                b[i] = char(i * 7 + seed);
            QFile f(dir.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(b) == b.size() ? dir.filePath(name) : QString();
        };
        devices::emu::Description d;
        devices::emu::Drive drive;
        drive.letter = 'F';
        drive.medium.type = mtcCD_R;
        drive.medium.status = mtCompleteDisk;
        drive.medium.catalog = "4006381333931";
        devices::emu::Session audio, data;
        audio.tracks << devices::emu::audioTrack(raw("t1.raw", 320, 2352, 1))
                     << devices::emu::audioTrack(raw("t2.raw", 310, 2352, 2))
                     << devices::emu::audioTrack(raw("t3.raw", 305, 2352, 3));
        audio.tracks[1].pregap = 75;   // the last second of track 1 is the pause before track 2
        audio.tracks[1].isrc = "USABC9900002";
        audio.tracks[2].pregap = 30;
        audio.tracks[2].isrc = "GBXYZ0512345";
        data.tracks << devices::emu::dataTrack(raw("data.img", 300, 2048, 4));
        data.tracks[0].pregap = 150;   // in the gap between the sessions
        drive.medium.sessions << audio << data;
        d.drives << drive;
        tessamond::Status error;
        const QString path = dir.filePath("codes.json");
        QVERIFY2(devices::emu::writeDescription(path, d, error), qPrintable(error.text));
        devices::EmulatedBackend backend(path);
        Status st;
        QVector<std::shared_ptr<devices::Drive>> drives;
        QVERIFY(backend.start(st) && backend.scan(atSPTI, drives, st) && drives.size() == 1);

        DriveDiscReader disc(*drives.first());
        const QString bin = dir.filePath("codes.bin");
        QVERIFY2(ImageCreator(disc).create(bin, ReadOptions{ffBin, false, {}, -1}, st), qPrintable(st.text));
        QFile cueFile(dir.filePath("codes.cue"));
        QVERIFY(cueFile.open(QIODevice::ReadOnly));
        const QString cue = QString::fromUtf8(cueFile.readAll());
        QCOMPARE(cue, QString("CATALOG 4006381333931\r\n"
                              "FILE \"codes.bin\" BINARY\r\n"
                              "  REM SESSION 01\r\n"
                              "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                              "  TRACK 02 AUDIO\r\n    ISRC USABC9900002\r\n    INDEX 00 00:03:20\r\n    INDEX 01 00:04:20\r\n"
                              "  TRACK 03 AUDIO\r\n    ISRC GBXYZ0512345\r\n    INDEX 00 00:08:00\r\n    INDEX 01 00:08:30\r\n"
                              "  REM SESSION 02\r\n"
                              "  TRACK 04 MODE1/2352\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:12:35\r\n"));

        // libcdio: the catalogue number, the ISRCs, the pauses and the tracks where the sheet places
        // them (libcdio 2.1 keeps no silence for a PREGAP: the data track stays at its file position).
#ifdef CDIO_LISTING_PATH
        QProcess listing;
        listing.start(CDIO_LISTING_PATH, {"toc", dir.filePath("codes.cue")});
        QVERIFY(listing.waitForFinished(30000) && listing.exitCode() == 0);
        QCOMPARE(QString::fromUtf8(listing.readAllStandardOutput()),
                 QString("MCN 4006381333931\n"
                         "TRACK 1 audio START 0 INDEX0 -1 ISRC \n"
                         "TRACK 2 audio START 320 INDEX0 245 ISRC USABC9900002\n"
                         "TRACK 3 audio START 630 INDEX0 600 ISRC GBXYZ0512345\n"
                         "TRACK 4 data START 935 INDEX0 -1 ISRC \n"));
#endif
        // cdrdao: the same as the table of contents it would write, the two seconds before the data
        // track included.
        QM_REQUIRE_TOOLS("cdrdao");
        QProcess toc;
        toc.setWorkingDirectory(dir.path());
        toc.setProcessChannelMode(QProcess::MergedChannels);
        toc.start("cdrdao", {"show-toc", "codes.cue"});
        QVERIFY(toc.waitForFinished(30000));
        QString out = QString::fromLocal8Bit(toc.readAll());
        QVERIFY2(toc.exitCode() == 0, qPrintable(out));
        out.replace(QRegularExpression("[ \t]+"), " ");
        for (const char *want : {"CATALOG NUMBER: 4006381333931", "TRACK 2 Mode AUDIO: ISRC US ABC 99 00002",
                                 "PREGAP 00:01:00( 75) START 00:04:20( 320)", "TRACK 3 Mode AUDIO: ISRC GB XYZ 05 12345",
                                 "PREGAP 00:00:30( 30) START 00:08:30( 630)",
                                 "TRACK 4 Mode MODE1_RAW:", "PREGAP 00:02:00( 150) START 00:14:35( 1085)"}) {
            QString flat = out;
            flat.replace(QRegularExpression("\\s*\\n\\s*"), " ");
            flat.remove(QRegularExpression(" (COPY NOT PERMITTED|NO PRE-EMPHASIS|TWO CHANNEL AUDIO)"));
            QVERIFY2(flat.contains(QLatin1String(want)), qPrintable(QStringLiteral("%1 not in\n%2").arg(want, out)));
        }
    }

    // Every sector the disc holds from address 0 is read: the pause before track 1 (here longer than
    // the two seconds every CD has, and not in its file: silence), and the pause before the first
    // track of a later session, in the gap between the sessions; what lies before that pause is not.
    void everySectorFromAddressZeroIsRead()
    {
        devices::emu::Description d;
        devices::emu::Drive drive;
        drive.letter = 'G';
        drive.medium.type = mtcCD_R;
        drive.medium.status = mtCompleteDisk;
        devices::emu::Session audio, data;
        audio.tracks << devices::emu::audioTrack(dir.filePath("a1.raw")) << devices::emu::audioTrack(dir.filePath("a2.raw"));
        audio.tracks[0].start = 225;
        audio.tracks[0].pregap = 225;
        audio.tracks[1].pregap = 30;
        qmtest::WriteFile(dir.filePath("later.img"), QByteArray(40 * 2048, 'd'));
        data.tracks << devices::emu::dataTrack(dir.filePath("later.img"));
        data.tracks[0].pregap = 150;
        drive.medium.sessions << audio << data;
        d.drives << drive;
        Status st;
        const QString path = dir.filePath("pauses.json");
        QVERIFY2(devices::emu::writeDescription(path, d, st), qPrintable(st.text));
        devices::EmulatedBackend backend(path);
        QVector<std::shared_ptr<devices::Drive>> drives;
        QVERIFY(backend.start(st) && backend.scan(atSPTI, drives, st) && drives.size() == 1);

        DriveDiscReader disc(*drives.first());
        const QString bin = dir.filePath("pauses.bin");
        QVERIFY2(ImageCreator(disc).create(bin, ReadOptions{ffBin, false, {}, -1}, st), qPrintable(st.text));
        // The audio session from address 0, then the data track's raw sectors.
        const QByteArray image = qmtest::ReadFile(bin);
        QCOMPARE(image.size(), qint64(225 + 100 + 60 + 40) * 2352);
        QCOMPARE(image.left(385 * 2352), QByteArray(225 * 2352, '\0') + audio1 + audio2);
        audio::CueSheet sheet;
        QVERIFY(audio::parseCueSheet(QString::fromLatin1(qmtest::ReadFile(dir.filePath("pauses.cue"))), &sheet, st));
        QCOMPARE(sheet.tracks.value(0).index0, qint64(0));
        QCOMPARE(sheet.tracks.value(0).index1, qint64(225));
        QCOMPARE(sheet.tracks.value(1).index0, qint64(225 + 100 - 30));

        const qint64 later = 225 + 100 + 60 + 11400;
        QByteArray sectors(151 * 2048, 'x');
        QVERIFY2(drives.first()->readSectors(later - 150, 150, sectors.data(), 2048, st), qPrintable(st.text));
        QCOMPARE(sectors.left(150 * 2048), QByteArray(150 * 2048, '\0'));
        QVERIFY(!drives.first()->readSectors(later - 151, 1, sectors.data(), 2048, st));
        QCOMPARE(st.code, Err::ReadFailed);
    }

    // The CD-Text as the disc holds it: a disc burnt here keeps the packs its burn wrote, read back
    // as a drive reads them (the first block: what ISO 8859-1 lacks is '?'), whatever texts the burn
    // was handed; a medium kept by an earlier version, with its texts alone, reads them as before.
    void cdTextAsTheDiscHoldsIt_data()
    {
        QTest::addColumn<bool>("texts");
        QTest::addColumn<bool>("packs");
        QTest::addColumn<QString>("discTitle");
        QTest::newRow("texts alone") << true << false << "\u65e5\u672c \u00dcn\u00ef";
        QTest::newRow("packs alone") << false << true << "?? \u00dcn\u00ef";
        QTest::newRow("packs and the texts of the burn") << true << true << "?? \u00dcn\u00ef";
    }
    void cdTextAsTheDiscHoldsIt()
    {
        QFETCH(bool, texts);
        QFETCH(bool, packs);
        devices::emu::Description d;
        devices::emu::Drive drive;
        drive.letter = 'H';
        drive.medium.type = mtcCD_R;
        drive.medium.status = mtCompleteDisk;
        drive.medium.sessions << devices::emu::Session{{devices::emu::audioTrack(dir.filePath("a1.raw"))}};
        if (texts) {
            drive.medium.cdText.Title = "\u65e5\u672c \u00dcn\u00ef";
            drive.medium.sessions[0].tracks[0].cdText.Title = "Song";
        }
        if (packs) {
            audio::CdTextData data;
            data.disc[audio::ctTitle] = "\u65e5\u672c \u00dcn\u00ef";
            data.tracks << audio::CdTextFields{};
            data.tracks[0][audio::ctTitle] = "Song";
            drive.medium.cdTextPacks = audio::packCdText(data, true).packs;
        }
        d.drives << drive;
        Status st;
        const QString path = dir.filePath(QStringLiteral("cdtext-%1%2.json").arg(texts).arg(packs));
        QVERIFY2(devices::emu::writeDescription(path, d, st), qPrintable(st.text));
        // As the medium state a burn leaves (or an earlier version left).
        QVERIFY2(devices::emu::saveMediumState(path, 'H', drive.medium, st), qPrintable(st.text));
        devices::EmulatedBackend backend(path);
        QVector<std::shared_ptr<devices::Drive>> drives;
        QVERIFY(backend.start(st) && backend.scan(atSPTI, drives, st) && drives.size() == 1);
        QVector<TCDTextTags> tags;
        QVERIFY(DriveDiscReader(*drives.first()).readCdTextTags(tags, st));
        QCOMPARE(tags.size(), 2);
        QTEST(tags[0].Title, "discTitle");
        QCOMPARE(tags[1].Title, QString("Song"));
    }
};

QTEST_GUILESS_MAIN(TestDriveDiscReader)
#include "tst_drivediscreader.moc"
