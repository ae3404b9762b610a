// The audio project: track names, pauses, ISRC and catalogue checks, the disc layout with its
// capacity check and write method, and the BIN/CUE/CD-Text files written for an emulated drive.
#include "engine/audio/AudioProject.h"
#include "engine/audio/CueSheet.h"
#include "engine/audio/DiscStream.h"
#include "tests/support/Tones.h"
#include "tests/support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessamond::audio;

class TestAudioProject : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString oneSecond, twoSeconds;

    // A WAV tone of whole seconds at 44.1 kHz: exactly 75 sectors a second.
    QString tone(const QString &name, int seconds)
    {
        const QString out = dir.filePath(name);
        return qmtest::MakeTone(out, {.seconds = double(seconds), .sampleRate = 44100, .output = {"-ac", "2", "-c:a", "pcm_s16le"}})
                   ? out
                   : QString();
    }

    AudioProject project(const QVector<int> &pauses, bool withText)
    {
        AudioProject pr;
        for (int i = 0; i < pauses.size(); ++i) {
            QString name;
            AudioFailure f;
            if (!pr.addTrack(i % 2 ? twoSeconds : oneSecond, &name, &f)) qFatal("%s", qPrintable(f.text));
            CdTextFields fields;
            if (withText) fields = {QStringLiteral("Song %1").arg(i + 1), "Band", {}, {}, {}, {}, {}};
            pr.setProperty(name, fields, pauses[i], &f);
        }
        return pr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        oneSecond = tone("one.wav", 1);
        twoSeconds = tone("two.wav", 2);
        QVERIFY(!oneSecond.isEmpty() && !twoSeconds.isEmpty());
    }

    void tracksAreNamedByNumber()
    {
        AudioProject pr;
        QString name;
        AudioFailure f;
        QVERIFY(pr.addTrack(oneSecond, &name, &f));
        QCOMPARE(name, QString("01"));
        QVERIFY(!pr.addTrack(dir.filePath("missing.wav"), &name, &f));
        QCOMPARE(f.code, 9);
        QVERIFY(f.text.contains("missing.wav"));
        QVERIFY(pr.addTrack(twoSeconds, &name, &f));
        QCOMPARE(name, QString("02"));
        const TFileEntries entries = pr.directory();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1].FileName, QString("02"));
        QCOMPARE(entries[1].FileSize, qint64(150 * kCdSectorBytes));
        QVERIFY(!pr.setProperty("03", {}, 0, &f));
        QCOMPARE(f.code, AudioError::UnknownTrack);
    }

    void codesAreChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isrc");   // else a catalogue number
        QTest::addColumn<QString>("normalized");
        QTest::newRow("isrc") << "USABC9912345" << true << "USABC9912345";
        QTest::newRow("isrc with hyphens, lower case") << "gb-xy1-05-00042" << true << "GBXY10500042";
        QTest::newRow("isrc too short") << "USABC991234" << true << "";
        QTest::newRow("isrc year not digits") << "USABCX912345" << true << "";
        QTest::newRow("isrc country digits") << "12ABC9912345" << true << "";
        QTest::newRow("ean-13") << "4006381333931" << false << "4006381333931";
        QTest::newRow("upc-a gets a leading zero") << "036000291452" << false << "0036000291452";
        QTest::newRow("letters") << "40063813339X1" << false << "";
        QTest::newRow("14 digits") << "40063813339311" << false << "";
    }
    void codesAreChecked()
    {
        QFETCH(QString, text);
        QFETCH(bool, isrc);
        QFETCH(QString, normalized);
        QCOMPARE(isrc ? normalizedIsrc(text) : normalizedCatalog(text), normalized);

        // An invalid code is refused when set and again by Prepare: never dropped silently.
        AudioProject pr = project({0}, false);
        CdTextFields fields;
        fields[ctCode] = text;
        AudioFailure f;
        QCOMPARE(pr.setProperty(isrc ? "01" : "\\", fields, 0, &f), !normalized.isEmpty());
        AudioDiscLayout layout;
        QCOMPARE(pr.prepare(0, wmDAO, &layout, &f), !normalized.isEmpty());
        if (normalized.isEmpty()) {
            QCOMPARE(f.code, isrc ? AudioError::InvalidIsrc : AudioError::InvalidCatalog);
            QVERIFY(f.text.contains(text));
        } else {
            QCOMPARE(isrc ? layout.tracks[0].isrc : layout.catalog, normalized);
        }
    }

    void layoutPlacesPauses()
    {
        // Track 1 asks for no pause and still gets the standard two seconds; track 2 five seconds;
        // track 1 of a second project asks for four.
        AudioDiscLayout l;
        AudioFailure f;
        QVERIFY(project({0, 5, 0}, false).prepare(0, wmDAO, &l, &f));
        QCOMPARE(l.tracks.size(), 3);
        QCOMPARE(l.tracks[0].index0, qint64(-150));
        QCOMPARE(l.tracks[0].index1, qint64(0));
        QCOMPARE(l.tracks[0].lengthSectors, qint64(75));
        QCOMPARE(l.tracks[1].index0, qint64(75));
        QCOMPARE(l.tracks[1].index1, qint64(75 + 375));
        QCOMPARE(l.tracks[2].index0, l.tracks[2].index1);
        QCOMPARE(l.tracks[2].index1, qint64(75 + 375 + 150));
        QCOMPARE(l.leadOut, qint64(75 + 375 + 150 + 75));
        QCOMPARE(l.totalSectors(), l.leadOut + 150);

        QVERIFY(project({4}, false).prepare(0, wmDAO, &l, &f));
        QCOMPARE(l.tracks[0].index0, qint64(-150));
        QCOMPARE(l.tracks[0].index1, qint64(150));
    }

    void prepareRefusesWhatDoesNotFit()
    {
        const AudioProject pr = project({0, 2}, false);   // 2 + 1 + 2 + 2 seconds = 525 sectors
        AudioDiscLayout l;
        AudioFailure f;
        QVERIFY(pr.prepare(525, wmDAO, &l, &f));
        QVERIFY(!pr.prepare(524, wmDAO, &l, &f));
        QCOMPARE(f.code, 145);
        QVERIFY(f.text.contains("not enough space"));
        QVERIFY(!AudioProject().prepare(360000, wmDAO, &l, &f));
        QCOMPARE(f.code, AudioError::NoTracks);
    }

    void writeMethod_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("cdText");
        QTest::addColumn<int>("used");
        QTest::addColumn<bool>("noted");
        QTest::newRow("TAO without CD-Text") << int(wmTAO) << false << int(wmTAO) << false;
        QTest::newRow("TAO with CD-Text") << int(wmTAO) << true << int(wmDAO) << true;
        QTest::newRow("default") << int(wmDefault) << true << int(wmDAO) << false;
        QTest::newRow("DAO/96") << int(wmDAO96) << true << int(wmDAO96) << false;
    }
    void writeMethod()
    {
        QFETCH(int, asked);
        QFETCH(bool, cdText);
        QFETCH(int, used);
        QFETCH(bool, noted);
        AudioDiscLayout l;
        AudioFailure f;
        QVERIFY(project({0, 0}, cdText).prepare(0, asked, &l, &f));
        QCOMPARE(l.writeMethod, used);
        QCOMPARE(l.notes.join('\n').contains("DAO"), noted);
        QCOMPARE(l.cdTextPacks.isEmpty(), !cdText);
    }

    void emulatedDiscFiles()
    {
        AudioProject pr = project({0, 3}, true);
        CdTextFields disc{"Album", "Band", {}, {}, {}, {}, "4006381333931"};
        AudioFailure f;
        QVERIFY(pr.setProperty("\\", disc, 0, &f));
        CdTextFields t2{"Song 2", "Band", {}, {}, {}, {}, "USABC9900002"};
        QVERIFY(pr.setProperty("02", t2, 3, &f));
        AudioDiscLayout l;
        QVERIFY(pr.prepare(360000, wmDAO, &l, &f));

        const QString bin = dir.filePath("disc.bin");
        QString error;
        QStringList notes;
        qint64 lastDone = 0;
        QVERIFY2(writeAudioDiscImage(l, bin, [&](qint64 done, qint64) { lastDone = done; }, nullptr, &error, &notes),
                 qPrintable(error));
        QCOMPARE(lastDone, l.leadOut);
        QFile binFile(bin);
        QVERIFY(binFile.open(QIODevice::ReadOnly));
        QCOMPARE(binFile.size(), l.leadOut * kCdSectorBytes);
        const QByteArray data = binFile.readAll();
        // The pause before track 2 is silent, its first sector is not.
        const QByteArray pause = data.mid(l.tracks[1].index0 * kCdSectorBytes, 225 * kCdSectorBytes);
        QCOMPARE(pause.count('\0'), pause.size());
        QVERIFY(data.mid(l.tracks[1].index1 * kCdSectorBytes + 1000, kCdSectorBytes).count('\0') < kCdSectorBytes / 2);

        QFile cueFile(dir.filePath("disc.cue"));
        QVERIFY(cueFile.open(QIODevice::ReadOnly));
        CueSheet sheet;
        QVERIFY2(parseCueSheet(QString::fromUtf8(cueFile.readAll()), &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.binFile, QString("disc.bin"));
        QCOMPARE(sheet.catalog, QString("4006381333931"));
        QCOMPARE(sheet.cdTextFile, QString("disc.cdt"));
        QCOMPARE(sheet.tracks.size(), 2);
        QCOMPARE(sheet.tracks[1].isrc, QString("USABC9900002"));
        QCOMPARE(sheet.tracks[1].index0, l.tracks[1].index0);
        QCOMPARE(sheet.tracks[1].index1, l.tracks[1].index1);
        QFile cdt(dir.filePath("disc.cdt"));
        QVERIFY(cdt.open(QIODevice::ReadOnly));
        const QVector<CdTextBlock> blocks = parseCdText(cdt.readAll());
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].data.disc[ctTitle], QString("Album"));
        QCOMPARE(blocks[0].data.fieldsOf(2)[ctTitle], QString("Song 2"));
        QVERIFY(!QFile::exists(bin + ".part"));

        // An independent reader accepts the sheet and finds both tracks at their places.
        QM_REQUIRE_TOOLS("cd-info");
        const qmtest::ProcessRun info = qmtest::RunProcess(
            "cd-info", {"--no-cddb", "--no-device-info", "--cue-file", dir.filePath("disc.cue")},
            {.timeoutMs = 30000, .workingDirectory = dir.path(), .separateErrors = true});
        const QString out = info.output;
        QVERIFY2(info.ok, qPrintable(out + info.errors));
        QVERIFY2(out.contains(QStringLiteral("  2: %1").arg(cueTime(l.tracks[1].index1 + 150))), qPrintable(out));
        QVERIFY2(out.contains("audio"), qPrintable(out));
    }

    void abortedOrFailedWriteLeavesNoFiles()
    {
        AudioDiscLayout l;
        AudioFailure f;
        QVERIFY(project({0, 0}, true).prepare(0, wmDAO, &l, &f));
        const QString bin = dir.filePath("aborted.bin");
        std::atomic_bool abort{true};
        QString error;
        QVERIFY(!writeAudioDiscImage(l, bin, {}, &abort, &error, nullptr));
        QVERIFY(!error.isEmpty());
        // A source that vanished after Prepare.
        l.tracks[1].sourcePath = dir.filePath("gone.wav");
        const QString bin2 = dir.filePath("broken.bin");
        QVERIFY(!writeAudioDiscImage(l, bin2, {}, nullptr, &error, nullptr));
        QVERIFY2(error.contains("gone.wav"), qPrintable(error));
        const QStringList left = QDir(dir.path()).entryList({"aborted.*", "broken.*"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestAudioProject)
#include "tst_audioproject.moc"
