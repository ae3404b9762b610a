// The audio project: track names, pauses, ISRC and catalogue checks, the disc layout with its
// capacity check and write method, and the BIN/CUE/CD-Text files written for an emulated drive.
#include "engine/audio/AudioProject.h"
#include "engine/audio/CueSheet.h"
#include "engine/audio/DiscStream.h"
#include "tests/support/Tones.h"
#include "tests/support/Tools.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <optional>

using namespace tessamond::audio;
using tessamond::Status;
namespace Err = tessamond::Err;

// Tests AudioProject, its disc layout and the writers built on it. The temporary folder and the
// two tones made once in initTestCase are shared by every test. Some tests add files of their own
// to the same folder, and later rows of a data-driven test reuse them when they are already there.
class TestAudioProject : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Paths of the four- and five-second tones. At 75 sectors a second they give tracks of 300 and
    // 375 sectors, the numbers the layout checks below rely on.
    QString fourSeconds, fiveSeconds;

    // A WAV tone of whole seconds at 44.1 kHz: exactly 75 sectors a second.
    QString tone(const QString &name, int seconds)
    {
        // An empty result tells the caller the tone could not be made; initTestCase and
        // fileGrownSinceItWasAdded check for it.
        const QString out = dir.filePath(name);
        // The output options force two channels of 16-bit PCM at 44100 Hz, so a whole number of
        // seconds gives a whole number of sectors.
        return qmtest::MakeTone(out,
                                {.seconds = double(seconds), .sampleRate = 44100, .output = {"-ac", "2", "-c:a", "pcm_s16le"}})
                   ? out
                   : QString();
    }

    // Builds a project with one track per entry of pauses, alternating the four-second tone (even
    // index) and the five-second one (odd index). Each entry is that track's pause in seconds, and
    // withText gives each track a title and a performer.
    AudioProject project(const QVector<int> &pauses, bool withText)
    {
        AudioProject pr;
        for (int i = 0; i < pauses.size(); ++i) {
            QString name;
            Status f;
            // qFatal rather than QVERIFY: QVERIFY returns from the function it is in, which a
            // helper returning a project cannot do.
            if (!pr.addTrack(i % 2 ? fiveSeconds : fourSeconds, &name, &f))
                qFatal("%s", qPrintable(f.text));
            CdTextFields fields;
            if (withText)
                fields = {QStringLiteral("Song %1").arg(i + 1), "Band", {}, {}, {}, {}, {}};
            // The result is not checked here; the tests that need a refused setter call it
            // themselves.
            pr.setProperty(name, fields, pauses[i], &f);
        }
        return pr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        fourSeconds = tone("four.wav", 4);
        fiveSeconds = tone("five.wav", 5);
        // Every later test depends on both tones; an empty path means they could not be made.
        QVERIFY(!fourSeconds.isEmpty() && !fiveSeconds.isEmpty());
    }

    // Track names are two-digit numbers counted by the tracks actually added: a failed add uses up
    // no number, so the next track is "02".
    void tracksAreNamedByNumber()
    {
        AudioProject pr;
        QString name;
        Status f;
        QVERIFY(pr.addTrack(fourSeconds, &name, &f));
        QCOMPARE(name, QString("01"));
        QVERIFY(!pr.addTrack(dir.filePath("missing.wav"), &name, &f));
        // The code for a missing file is checked as a plain number here, not by a named constant.
        QCOMPARE(f.code, 9);
        QVERIFY(f.text.contains("missing.wav"));
        QVERIFY(pr.addTrack(fiveSeconds, &name, &f));
        QCOMPARE(name, QString("02"));
        // directory lists one entry per track, named after the track; the five-second tone fills
        // 375 sectors of kCdSectorBytes each.
        const TFileEntries entries = pr.directory();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1].FileName, QString("02"));
        QCOMPARE(entries[1].FileSize, qint64(375 * kCdSectorBytes));
        // Only "01" and "02" exist, so a third name is refused with its own code.
        QVERIFY(!pr.setProperty("03", {}, 0, &f));
        QCOMPARE(f.code, Err::UnknownTrack);
    }

    // Each row gives a code, whether it is an ISRC or a catalogue number, and the form it
    // normalizes to; an empty form means the code is invalid.
    void codesAreChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isrc");   // else a catalogue number
        QTest::addColumn<QString>("normalized");
        QTest::newRow("isrc") << "USABC9912345" << true << "USABC9912345";
        // Hyphens are dropped and letters raised: "gb-xy1-05-00042" becomes "GBXY10500042", twelve
        // characters.
        QTest::newRow("isrc with hyphens, lower case") << "gb-xy1-05-00042" << true << "GBXY10500042";
        QTest::newRow("isrc too short") << "USABC991234" << true << "";
        QTest::newRow("isrc year not digits") << "USABCX912345" << true << "";
        QTest::newRow("isrc country digits") << "12ABC9912345" << true << "";
        QTest::newRow("ean-13") << "4006381333931" << false << "4006381333931";
        // A 12-digit UPC-A becomes a 13-digit number by a leading zero.
        QTest::newRow("upc-a gets a leading zero") << "036000291452" << false << "0036000291452";
        QTest::newRow("letters") << "40063813339X1" << false << "";
        QTest::newRow("14 digits") << "40063813339311" << false << "";
    }
    void codesAreChecked()
    {
        QFETCH(QString, text);
        QFETCH(bool, isrc);
        QFETCH(QString, normalized);
        // The free functions are checked first, then the same text through a project.
        QCOMPARE(isrc ? normalizedIsrc(text) : normalizedCatalog(text), normalized);

        // An invalid code is refused when set and again by Prepare: never dropped silently.
        AudioProject pr = project({0}, false);
        CdTextFields fields;
        fields[ctCode] = text;
        Status f;
        // An ISRC belongs to a track ("01"), the catalogue number to the disc, which setProperty
        // names "\\". The setter's result must match the code's validity.
        QCOMPARE(pr.setProperty(isrc ? "01" : "\\", fields, 0, &f), !normalized.isEmpty());
        AudioDiscLayout layout;
        // After a refused setter, prepare must fail as well and name the raw text, so a refused
        // code reaches prepare instead of vanishing. A valid code reaches the layout in its
        // normalized form.
        QCOMPARE(pr.prepare(0, wmDAO, &layout, &f), !normalized.isEmpty());
        if (normalized.isEmpty()) {
            QCOMPARE(f.code, isrc ? Err::InvalidIsrc : Err::InvalidCatalog);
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
        Status f;
        QVERIFY(project({0, 5, 0}, false).prepare(0, wmDAO, &l, &f));
        QCOMPARE(l.tracks.size(), 3);
        // Track 1's standard pregap of 150 sectors (two seconds) lies before sector 0: index 0 is
        // -150 and index 1 is 0.
        QCOMPARE(l.tracks[0].index0, qint64(-150));
        QCOMPARE(l.tracks[0].index1, qint64(0));
        QCOMPARE(l.tracks[0].lengthSectors, qint64(300));
        // Track 2 starts where track 1's 300 sectors end; its five-second pause is 375 sectors, so
        // index 1 is 300 + 375 = 675.
        QCOMPARE(l.tracks[1].index0, qint64(300));
        QCOMPARE(l.tracks[1].index1, qint64(300 + 375));
        // Track 3 asked for no pause, so both its indexes fall on 675 + 375 = 1050.
        QCOMPARE(l.tracks[2].index0, l.tracks[2].index1);
        QCOMPARE(l.tracks[2].index1, qint64(300 + 375 + 375));
        // The lead-out follows track 3's 300 sectors: 1050 + 300 = 1350.
        QCOMPARE(l.leadOut, qint64(300 + 375 + 375 + 300));
        // The total also counts the 150 sectors before sector 0: 1350 + 150 = 1500.
        QCOMPARE(l.totalSectors(), l.leadOut + 150);

        QVERIFY(project({4}, false).prepare(0, wmDAO, &l, &f));
        QCOMPARE(l.tracks[0].index0, qint64(-150));
        // Asked for four seconds, track 1 keeps index 0 at -150 and moves index 1 to 150. The two
        // seconds beyond the standard pregap are placed from sector 0 on.
        QCOMPARE(l.tracks[0].index1, qint64(150));
    }

    void prepareRefusesWhatDoesNotFit()
    {
        const AudioProject pr = project({0, 2}, false);   // 2 + 4 + 2 + 5 seconds = 975 sectors
        AudioDiscLayout l;
        Status f;
        // A capacity of exactly 975 sectors is enough; one sector less is refused.
        QVERIFY(pr.prepare(975, wmDAO, &l, &f));
        QVERIFY(!pr.prepare(974, wmDAO, &l, &f));
        // The code for too little space is checked as a plain number.
        QCOMPARE(f.code, 145);
        QVERIFY(f.text.contains("not enough space"));
        // An empty project is refused even with ample capacity, with its own code.
        QVERIFY(!AudioProject().prepare(360000, wmDAO, &l, &f));
        QCOMPARE(f.code, Err::NoTracks);
    }

    // What a CD cannot hold is refused when the disc is laid out, each with its own code.
    void refusesShortTracksAndMoreThan99()
    {
        QProcess p;
        // Makes a tone of 3.99 seconds, just under the four-second minimum the message names.
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3.99:sample_rate=44100", "-ac",
                           "2", "-c:a", "pcm_s16le", dir.filePath("short.wav")});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        AudioProject pr;
        QString name;
        Status f;
        QVERIFY(pr.addTrack(fourSeconds, &name, &f));
        QVERIFY(pr.addTrack(dir.filePath("short.wav"), &name, &f));
        AudioDiscLayout l;
        // Adding the short file succeeded; only prepare refuses it.
        QVERIFY(!pr.prepare(0, wmDAO, &l, &f));
        QCOMPARE(f.code, Err::TrackTooShort);
        // The message names the track number, the file and the four-second minimum.
        QVERIFY2(f.text.contains("Track 02") && f.text.contains("short.wav") && f.text.contains("4 seconds"), qPrintable(f.text));

        AudioProject many;
        for (int i = 0; i < 100; ++i)
            QVERIFY2(many.addTrack(fourSeconds, &name, &f), qPrintable(f.text));
        // Names go on past 99 with three digits. The 100th add succeeds; only prepare refuses the
        // count.
        QCOMPARE(name, QString("100"));
        QVERIFY(!many.prepare(0, wmDAO, &l, &f));
        QCOMPARE(f.code, Err::TooManyTracks);
        QVERIFY2(f.text.contains("100 tracks") && f.text.contains("99"), qPrintable(f.text));
        // Four seconds exactly and 99 tracks are what a CD holds.
        AudioProject ninetyNine;
        for (int i = 0; i < 99; ++i)
            QVERIFY(ninetyNine.addTrack(fourSeconds, &name, &f));
        // 99 tracks of exactly four seconds, the limits themselves, must be laid out.
        QVERIFY2(ninetyNine.prepare(0, wmDAO, &l, &f), qPrintable(f.text));
        QCOMPARE(l.tracks.size(), 99);
    }

    // Each row holds the method asked, whether tracks carry CD-Text, the method the layout uses,
    // and whether a note mentioning DAO is expected.
    void writeMethod_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("cdText");
        QTest::addColumn<int>("used");
        QTest::addColumn<bool>("noted");
        QTest::newRow("TAO without CD-Text") << int(wmTAO) << false << int(wmTAO) << false;
        // TAO cannot carry CD-Text here: the layout switches to DAO and a note says so.
        QTest::newRow("TAO with CD-Text") << int(wmTAO) << true << int(wmDAO) << true;
        // The default becomes DAO with no note.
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
        Status f;
        // Method values travel through the data table as int.
        QVERIFY(project({0, 0}, cdText).prepare(0, asked, &l, &f));
        QCOMPARE(l.writeMethod, used);
        QCOMPARE(l.notes.join('\n').contains("DAO"), noted);
        // CD-Text packs exist exactly when the tracks have text.
        QCOMPARE(l.cdTextPacks.isEmpty(), !cdText);
    }

    void emulatedDiscFiles()
    {
        // Two tracks with text. Then the disc gets an album title and a catalogue number, and
        // track 2 gets an ISRC and a three-second pause.
        AudioProject pr = project({0, 3}, true);
        CdTextFields disc{"Album", "Band", {}, {}, {}, {}, "4006381333931"};
        Status f;
        QVERIFY(pr.setProperty("\\", disc, 0, &f));
        CdTextFields t2{"Song 2", "Band", {}, {}, {}, {}, "USABC9900002"};
        QVERIFY(pr.setProperty("02", t2, 3, &f));
        AudioDiscLayout l;
        QVERIFY(pr.prepare(360000, wmDAO, &l, &f));

        const QString bin = dir.filePath("disc.bin");
        Status error;
        QStringList notes;
        qint64 lastDone = 0;
        // The callback keeps the last count of sectors done. nullptr is the abort flag, and the
        // last argument collects notes.
        QVERIFY2(writeAudioDiscImage(
                     l, bin, [&](qint64 done, qint64) { lastDone = done; }, nullptr, error, &notes),
                 qPrintable(error.text));
        // Progress ends at the lead-out, the number of sectors in the image.
        QCOMPARE(lastDone, l.leadOut);
        QFile binFile(bin);
        QVERIFY(binFile.open(QIODevice::ReadOnly));
        // The image starts at sector 0, so the 150 sectors before track 1 are not stored.
        QCOMPARE(binFile.size(), l.leadOut * kCdSectorBytes);
        const QByteArray data = binFile.readAll();
        // The pause before track 2 is silent, its first sector is not.
        const QByteArray pause = data.mid(l.tracks[1].index0 * kCdSectorBytes, 225 * kCdSectorBytes);
        QCOMPARE(pause.count('\0'), pause.size());
        // A sector-long slice from 1000 bytes into track 2 must be mostly non-zero, so sound
        // begins at index 1.
        QVERIFY(data.mid(l.tracks[1].index1 * kCdSectorBytes + 1000, kCdSectorBytes).count('\0') < kCdSectorBytes / 2);

        // The sheet and the CD-Text file are written beside the image under its base name.
        QFile cueFile(dir.filePath("disc.cue"));
        QVERIFY(cueFile.open(QIODevice::ReadOnly));
        CueSheet sheet;
        // The sheet is read back with the project's own parser before an outside reader checks it.
        QVERIFY2(parseCueSheet(QString::fromUtf8(cueFile.readAll()), &sheet, error), qPrintable(error.text));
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
        // The image is written through a ".part" file, which must be gone after success.
        QVERIFY(!QFile::exists(bin + ".part"));

        // An independent reader accepts the sheet and finds both tracks at their places.
        QM_REQUIRE_TOOLS("cd-info");
        // Run in the image's folder so the sheet's relative file names resolve.
        const qmtest::ProcessRun info =
            qmtest::RunProcess("cd-info", {"--no-cddb", "--no-device-info", "--cue-file", dir.filePath("disc.cue")},
                               {.timeoutMs = 30000, .workingDirectory = dir.path(), .separateErrors = true});
        const QString out = info.output;
        QVERIFY2(info.ok, qPrintable(out + info.errors));
        // The listed start of track 2 is its index 1 plus the 150 sectors before sector 0, in
        // cueTime's format.
        QVERIFY2(out.contains(QStringLiteral("  2: %1").arg(cueTime(l.tracks[1].index1 + 150))), qPrintable(out));
        QVERIFY2(out.contains("audio"), qPrintable(out));
    }

    // An independent reader (libcdio) finds every text of both modes in the image's CD-Text, on the
    // track it belongs to: ISO 8859-1 with '?' for what it lacks in block 0, and in the Unicode mode
    // the MS-JIS block 1 with every text whole, ASCII mixed with Japanese included.
    void libcdioReadsTheCdText_data()
    {
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<bool>("japanese");
        QTest::newRow("ISO 8859-1") << false << true;
        QTest::newRow("Unicode mode") << true << true;
        // With every character in Latin-1, the Unicode mode writes only one block.
        QTest::newRow("Unicode mode, all Latin-1: one block") << true << false;
    }
    void libcdioReadsTheCdText()
    {
        QFETCH(bool, unicode);
        QFETCH(bool, japanese);
        // Every field is filled up to the last one used: libcdio 2.1 gives the text after an empty
        // one inside a pack to the empty one's track (in either block).
        QVector<CdTextFields> texts{
            {"Mixed アルバム 2", "Band 歌手", "Writer", "Composer", "Arranger", "Notes", {}},   // the disc; odd byte counts in
                                                                                                // MS-JIS
            {"A さくら", "歌手", "W1", "C1", "A1", {}, {}},
            {"Tokyo", "Band", "W2", "C2", "A2", {}, {}},
            {"ab東x", "Café", "W3", "C3", "A3", {}, {}},
        };
        // Each character above U+00FF becomes "j", so no text needs a Japanese block.
        if (!japanese) {
            for (CdTextFields &t : texts)
                for (QString &text : t)
                    text = text.replace(QRegularExpression("[^\\x{0}-\\x{ff}]"), "j");
        }
        // Only the Unicode mode with Japanese text yields a second block, in MS-JIS.
        const bool twoBlocks = unicode && japanese;
        AudioProject pr;
        Status f;
        QString name;
        // texts[0] is the disc. The tracks take texts[1] to texts[3] in order, so track t carries
        // texts[t].
        for (int i = 1; i < texts.size(); ++i) {
            QVERIFY(pr.addTrack(fourSeconds, &name, &f));
            QVERIFY(pr.setProperty(name, texts[i], 0, &f));
        }
        QVERIFY(pr.setProperty("\\", texts[0], 0, &f));
        pr.setUnicodeCdText(unicode);
        AudioDiscLayout l;
        QVERIFY(pr.prepare(0, wmDAO, &l, &f));
        // A separate image per mode keeps one row from reading another's files.
        const QString bin = dir.filePath(unicode ? "text-u.bin" : "text.bin");
        Status error;
        QVERIFY2(writeAudioDiscImage(l, bin, {}, nullptr, error, nullptr), qPrintable(error.text));

        QProcess listing;
        // The listing tool reads the sheet written beside the image; replace works on a copy, so
        // bin keeps its name.
        listing.start(CDIO_LISTING_PATH, {"cdtext", QString(bin).replace(".bin", ".cue")});
        QVERIFY(listing.waitForFinished(30000) && listing.exitCode() == 0);
        QMap<QString, QString> got;   // "block/track/field" -> text
        // Each useful line is "block, track, field, text" separated by tabs; lines of another
        // shape are skipped.
        for (const QString &line : QString::fromUtf8(listing.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList p = line.split('\t');
            if (p.size() == 4)
                got.insert(p[0] + '/' + p[1] + '/' + p[2], p[3]);
        }
        // Field names in the order ctTitle to ctMessage, the order the field loop below indexes
        // them.
        const char *names[] = {"TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE"};
        QMap<QString, QString> want;
        // Builds the expected map with the same keys as got; track 0 stands for the disc.
        for (int block = 0; block < (twoBlocks ? 2 : 1); ++block) {
            for (int t = 0; t < texts.size(); ++t) {
                for (int field = ctTitle; field <= ctMessage; ++field) {
                    QString text = texts[t][field];
                    // Block 0 is ISO 8859-1: each character above U+00FF is expected as '?'.
                    if (block == 0)
                        for (QChar &c : text)
                            if (c.unicode() > 0xFF)
                                c = '?';
                    if (block == 1)
                        text.replace(QStringLiteral("é"), QStringLiteral("?"));   // not in MS-JIS
                    // libcdio 2.1 decodes every block in the character code of the last one: beside
                    // an MS-JIS block it cannot read the Latin-1 letters of block 0.
                    if (block == 0 && twoBlocks && text.contains(QStringLiteral("é")))
                        continue;
                    // An empty field gives no listing line, so it is not expected.
                    if (!text.isEmpty())
                        want.insert(QStringLiteral("%1/%2/%3").arg(block).arg(t).arg(names[field]), text);
                }
            }
        }
        // Whole-map equality: a text missing, extra or on the wrong track fails as surely as a
        // wrong text.
        QCOMPARE(got, want);
    }

    // A rip: one file, its tracks parts of it. On the disc each track holds exactly its samples,
    // the pause before it is silence; a track earlier in the file than the one before it (the
    // file's decoder has passed it) is found as well.
    void partsOfOneFile()
    {
        // Twenty seconds of noise: 1500 sectors.
        const QString rip = dir.filePath("rip.wav");
        QProcess make;   // noise: a track that starts anywhere else holds other samples
        make.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                              "anoisesrc=sample_rate=44100:color=white:amplitude=0.5:seed=7:duration=20", "-ar", "44100", "-ac",
                              "2", "-c:a", "pcm_s16le", rip});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        QProcess decode;
        // Decodes the rip to raw 16-bit stereo PCM, the reference each track's bytes must equal.
        decode.start("ffmpeg", {"-v", "error", "-i", rip, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"});
        QVERIFY(decode.waitForFinished(60000) && decode.exitCode() == 0);
        const QByteArray pcm = decode.readAllStandardOutput();
        // 20 s × 44100 frames × 4 bytes (two 16-bit channels).
        QCOMPARE(pcm.size(), qint64(20 * 44100 * 4));

        // [first sector, sectors (-1: to the end), pause]
        const struct {
            qint64 first, sectors;
            int pause;
        } parts[] = {{0, 375, 0}, {450, 525, 1}, {100, 300, 2}, {1050, -1, 0}};
        AudioProject pr;
        Status f;
        QString name;
        for (const auto &p : parts) {
            QVERIFY(pr.addTrack(rip, &name, &f));
            // setRange takes CD frames: sectors times kCdFramesPerSector. A count of -1 runs the
            // track to the file's end.
            QVERIFY2(pr.setRange(name, p.first * kCdFramesPerSector, p.sectors < 0 ? -1 : p.sectors * kCdFramesPerSector, &f),
                     qPrintable(f.text));
            QVERIFY(pr.setProperty(name, {}, p.pause, &f));
        }
        // From sector 1050 to 1500: 450 sectors.
        QCOMPARE(pr.directory()[3].FileSize, qint64(450 * kCdSectorBytes));
        AudioDiscLayout l;
        QVERIFY2(pr.prepare(0, wmDAO, &l, &f), qPrintable(f.text));
        const QString bin = dir.filePath("rip-disc.bin");
        Status error;
        QVERIFY2(writeAudioDiscImage(l, bin, {}, nullptr, error, nullptr), qPrintable(error.text));
        QFile binFile(bin);
        QVERIFY(binFile.open(QIODevice::ReadOnly));
        const QByteArray disc = binFile.readAll();
        for (int i = 0; i < 4; ++i) {
            // Sectors expected for each part, e.g. 1500 - 1050 = 450 for the last one.
            const qint64 sectors = parts[i].sectors < 0 ? 1500 - parts[i].first : parts[i].sectors;
            QCOMPARE(l.tracks[i].lengthSectors, sectors);
            const QByteArray want = pcm.mid(parts[i].first * kCdSectorBytes, sectors * kCdSectorBytes);
            // The track's bytes from index 1 must equal the same range of the decoded reference.
            QVERIFY2(disc.mid(l.tracks[i].index1 * kCdSectorBytes, sectors * kCdSectorBytes) == want,
                     qPrintable(QStringLiteral("track %1 holds other samples").arg(i + 1)));
            // Track 1's pregap starts at -150, outside the image. Clamping to 0 checks only the
            // pause the image holds, which is none for track 1 since its index 1 is 0.
            const QByteArray pause = disc.mid(qMax<qint64>(0, l.tracks[i].index0) * kCdSectorBytes,
                                              (l.tracks[i].index1 - qMax<qint64>(0, l.tracks[i].index0)) * kCdSectorBytes);
            QCOMPARE(pause.count('\0'), pause.size());
        }
        // The image ends exactly at the lead-out.
        QCOMPARE(qint64(disc.size()), l.leadOut * kCdSectorBytes);
    }

    void partsTheFileDoesNotHold_data()
    {
        QTest::addColumn<qint64>("first");   // CD frames
        QTest::addColumn<qint64>("frames");
        // The four-second file holds 176400 frames.
        const qint64 file = 4 * 44100;
        // Starting one second in and taking the file's whole length would end a second past its
        // end.
        QTest::newRow("beyond the end") << qint64(44100) << file;
        // Starting at the last frame leaves nothing to take.
        QTest::newRow("from the end") << file << qint64(-1);
        // A start one sector before frame 0.
        QTest::newRow("before the start") << qint64(-588) << qint64(588);
        // An empty range.
        QTest::newRow("no frame") << qint64(0) << qint64(0);
    }
    void partsTheFileDoesNotHold()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, frames);
        AudioProject pr;
        Status f;
        QString name;
        QVERIFY(pr.addTrack(fourSeconds, &name, &f));
        QVERIFY(!pr.setRange(name, first, frames, &f));
        QCOMPARE(f.code, Err::InvalidRange);
        // The message names the file and its measured length.
        QVERIFY2(f.text.contains("four.wav") && f.text.contains("lasts 4.00 s"), qPrintable(f.text));
        // Nor can a track end with such a part of a file.
        QVERIFY(!pr.addPart(name, fourSeconds, first, frames, &f));
        QCOMPARE(f.code, Err::InvalidRange);
        QVERIFY2(f.text.startsWith("Track 01 cannot end with the part of \"four.wav\"") && f.text.contains("lasts 4.00 s"),
                 qPrintable(f.text));
        // The refused part is not kept: the track has no extra parts.
        QVERIFY(pr.tracks()[0].more.isEmpty());
        QVERIFY(pr.setRange(name, 588, -1, &f));   // the project keeps going: the rest of the file
        // 4 × 44100 - 588 = 175812 frames remain.
        QCOMPARE(pr.tracks()[0].frames, qint64(4 * 44100 - 588));
        // A range for a track that does not exist is refused with UnknownTrack, not InvalidRange.
        QVERIFY(!pr.setRange("02", 0, 588, &f));
        QCOMPARE(f.code, Err::UnknownTrack);
    }

    // The disc written on several cores holds the bytes of the stream read in order, whatever the
    // mix: files of several formats and rates with pauses, a rip's parts (one decoder for the parts
    // that follow each other, another where a part starts earlier in the file), one file alone.
    void discFileIsTheStreamInOrder_data()
    {
        // A file, or "rip:first sector:sectors" for a part of the rip; "+" and a part of another
        // file ("file:first sector:sectors") that the track ends with.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QVector<int>>("pauses");
        QTest::addColumn<int>("threads");
        // A 48 kHz FLAC, an MP3 and the two WAV tones.
        const QStringList mix{"tone48.flac", "tone.mp3", "four.wav", "five.wav"};
        QTest::newRow("formats, one thread each") << mix << QVector<int>{0, 2, 0, 1} << 0;
        QTest::newRow("formats, two threads") << mix << QVector<int>{3, 0, 1, 0} << 2;
        QTest::newRow("formats, one thread") << mix << QVector<int>{0, 2, 0, 1} << 1;
        QTest::newRow("rip parts and files")
            << QStringList{"rip:0:375", "rip:450:300", "five.wav", "rip:100:300", "rip:900:-1", "tone.mp3"}
            << QVector<int>{0, 1, 0, 2, 0, 0} << 0;
        QTest::newRow("one file") << QStringList{"tone48.flac"} << QVector<int>{4} << 0;
        // Track 1 ends with the rip's first 45 sectors, and track 2 goes on in the rip from sector
        // 120. Track 3 ends with the first 30 sectors of five.wav, where track 4 starts.
        QTest::newRow("tracks that end with the start of the next file")
            << QStringList{"four.wav+rip:0:45", "rip:120:300", "tone48.flac+five.wav:0:30", "five.wav:30:-1"}
            << QVector<int>{0, 1, 2, 0} << 0;
    }
    void discFileIsTheStreamInOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QVector<int>, pauses);
        QFETCH(int, threads);
        QM_REQUIRE_TOOLS("ffmpeg");
        QString error;
        // Each file is made by the first row that needs it and reused by later rows, since the
        // folder is shared.
        const QString flac = dir.filePath("tone48.flac"), mp3 = dir.filePath("tone.mp3"), rip = dir.filePath("noise.wav");
        QVERIFY2(QFile::exists(flac)
                     || qmtest::MakeTone(flac, {.seconds = 6, .sampleRate = 48000, .output = {"-ac", "2", "-c:a", "flac"}},
                                         &error),
                 qPrintable(error));
        QVERIFY2(QFile::exists(mp3)
                     || qmtest::MakeTone(mp3, {.seconds = 5, .frequency = 880, .output = {"-ac", "2", "-c:a", "libmp3lame"}},
                                         &error),
                 qPrintable(error));
        if (!QFile::exists(rip)) {
            QProcess make;
            make.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                  "anoisesrc=sample_rate=44100:color=pink:amplitude=0.5:seed=5:duration=16", "-ac", "2", rip});
            // Sixteen seconds of pink noise.
            QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        }
        AudioProject pr;
        Status f;
        for (int i = 0; i < files.size(); ++i) {
            // "+" separates the track's main piece from parts it ends with; ":" separates file,
            // first sector and sectors.
            const QStringList pieces = files[i].split('+');
            const QStringList part = pieces[0].split(':');
            const auto pathOf = [&](const QString &name) { return name == "rip" ? rip : dir.filePath(name); };
            // Converts sectors to CD frames; a negative count becomes -1, to the file's end.
            const auto frames = [](const QString &sectors) {
                return sectors.toLongLong() < 0 ? -1 : sectors.toLongLong() * kCdFramesPerSector;
            };
            QString name;
            QVERIFY2(pr.addTrack(pathOf(part[0]), &name, &f), qPrintable(f.text));
            // A bare file name takes the whole file.
            if (part.size() == 3)
                QVERIFY2(pr.setRange(name, frames(part[1]), frames(part[2]), &f), qPrintable(f.text));
            for (const QString &more : pieces.mid(1)) {
                const QStringList m = more.split(':');
                QVERIFY2(pr.addPart(name, pathOf(m[0]), frames(m[1]), frames(m[2]), &f), qPrintable(f.text));
            }
            QVERIFY(pr.setProperty(name, {}, pauses[i], &f));
        }
        AudioDiscLayout l;
        QVERIFY2(pr.prepare(0, wmDAO, &l, &f), qPrintable(f.text));

        // In order, in pieces of an odd size.
        DiscStream stream(l);
        QByteArray inOrder;
        // Seven sectors a read, so reads cross track boundaries at odd places.
        QByteArray piece(7 * kCdSectorBytes, Qt::Uninitialized);
        // readSectors gives the sectors read, 0 at the end, and a negative count on failure, when
        // status() tells why.
        for (qint64 n; (n = stream.readSectors(piece.data(), 7)) != 0;) {
            QVERIFY2(n > 0, qPrintable(stream.status().text));
            inOrder.append(piece.constData(), n * kCdSectorBytes);
        }
        QCOMPARE(qint64(inOrder.size()), l.leadOut * kCdSectorBytes);

        // Into a file behind data that stays.
        QFile out(dir.filePath("parallel.bin"));
        QVERIFY(out.open(QIODevice::ReadWrite | QIODevice::Truncate));
        // Three sectors of 'x' before the disc. writeAudioDiscFile is given their size as its
        // offset and must leave them as they are.
        const QByteArray before(3 * kCdSectorBytes, 'x');
        QCOMPARE(out.write(before), before.size());
        // Flushed so the bytes are in the file before the writer uses its descriptor.
        QVERIFY(out.flush());
        DiscFileControl control;
        qint64 reported = 0;
        // Progress reports sectors done; the last report must equal the lead-out.
        control.progress = [&](qint64 done) { reported = done; };
        control.threads = threads;
        QStringList notes;
        Status st;
        // Writes through the raw descriptor, starting at offset before.size().
        QCOMPARE(writeAudioDiscFile(l, out.handle(), before.size(), control, st, &notes), DiscFileResult::Written);
        QVERIFY2(st.ok(), qPrintable(st.text));
        QCOMPARE(reported, l.leadOut);
        // The notes of the parallel writer must equal those of the stream read in order.
        QCOMPARE(notes, stream.notes());
        QVERIFY(out.seek(0));
        const QByteArray written = out.readAll();
        QVERIFY(written.startsWith(before));
        QVERIFY2(written.mid(before.size()) == inOrder, "the disc differs from the stream read in order");
    }

    // The failure told is the one a decode from the start meets first, whichever thread meets
    // its own earlier; a cancel and a full disk end the writing with their own result.
    void discFileFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The expected text names track 3's file, not track 4's, though track 4 fails first.
        const QString gone = "Cannot decode \"gone-3.wav\": the file does not exist";
        QTest::newRow("two sources gone, one thread")
            << "gone" << 1 << int(DiscFileResult::SourceFailed) << Err::AudioFileMissing << gone;
        QTest::newRow("two sources gone, four threads")
            << "gone" << 4 << int(DiscFileResult::SourceFailed) << Err::AudioFileMissing << gone;
        QTest::newRow("cancelled") << "cancel" << 4 << int(DiscFileResult::Cancelled) << Err::Aborted
                                   << tessamond::errorText(Err::Aborted);
        QTest::newRow("disk full") << "full" << 4 << int(DiscFileResult::WriteFailed) << Err::WriteFailed
                                   << QString::fromLocal8Bit(strerror(EFBIG));
    }
    void discFileFailures()
    {
        QFETCH(QString, fault);
        QFETCH(int, threads);
        QFETCH(int, result);
        QFETCH(int, code);
        QFETCH(QString, text);
        AudioDiscLayout l;
        Status f;
        // Five tracks: four seconds for tracks 1, 3 and 5, five seconds for tracks 2 and 4.
        QVERIFY(project({0, 0, 0, 0, 0}, false).prepare(0, wmDAO, &l, &f));
        if (fault == "gone") {
            // Track 4 lasts longer than track 3, so it is decoded first and fails first.
            l.tracks[3].sourcePath = dir.filePath("gone-4.wav");
            l.tracks[2].sourcePath = dir.filePath("gone-3.wav");
        }
        QFile out(dir.filePath("failing.bin"));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        DiscFileControl control;
        control.threads = threads;
        // In the cancel row, the very first check already cancels.
        control.cancelled = [&] { return fault == "cancel"; };
        Status error;
        QStringList notes;
        std::optional<FileSizeLimit> limit;
        // The limit lets 200 sectors be written; the reset right after the write lifts it before
        // the checks run.
        if (fault == "full")
            limit.emplace(200 * kCdSectorBytes);
        QCOMPARE(int(writeAudioDiscFile(l, out.handle(), 0, control, error, &notes)), result);
        limit.reset();
        // Compared by name so that a wrong code reads plainly.
        QCOMPARE(error.name(), tessamond::errorName(code));
        QCOMPARE(error.text, text);
        // A failed write leaves no notes.
        QVERIFY(notes.isEmpty());
    }

    // A disc image written over an earlier one: all three files replaced when it succeeds; a full
    // disk or a cancel leaves the earlier files as they were. Links planted under the names a
    // writer might use beside them are never written through.
    void imageOverAnEarlierOne_data()
    {
        QTest::addColumn<QString>("fault");   // "", "full", "cancel", "folder"
        QTest::newRow("replaced") << "";
        QTest::newRow("a full disk") << "full";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("a folder under the sheet's name") << "folder";
    }
    void imageOverAnEarlierOne()
    {
        QFETCH(QString, fault);
        AudioDiscLayout l;
        Status f;
        QVERIFY(project({0, 2}, true).prepare(0, wmDAO, &l, &f));
        QTemporaryDir out;
        const QString bin = out.filePath("over.bin");
        // Short earlier contents that the new files cannot equal, so the contents tell old files
        // from new.
        const QMap<QString, QByteArray> earlier{{"over.bin", "the earlier disc"},
                                                {"over.cue", "FILE \"over.bin\" BINARY\n"},
                                                {"over.cdt", "earlier packs"}};
        for (auto it = earlier.begin(); it != earlier.end(); ++it) {
            if (fault == "folder" && it.key() == "over.cue") {
                // In the folder row a directory takes the sheet's name, so creating the sheet must
                // fail.
                QVERIFY(QDir().mkpath(out.filePath(it.key())));
                continue;
            }
            QFile file(out.filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
        }
        const QString victim = dir.filePath("victim.txt");
        QFile::remove(victim);
        QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
        // Names a writer might use for temporary files, each a symbolic link to victim, which must
        // stay empty.
        const QStringList planted{"over.bin.part", "over.cue.part", "over.cdt.part", "over.bin.tmp", "over.bin~"};
        for (const QString &name : planted)
            QVERIFY(QFile::link(victim, out.filePath(name)));
        // For the cancel row the flag is set before the write begins.
        std::atomic_bool abort{fault == "cancel"};
        Status error;
        bool written = false;
        {
            // The limit lasts only for this block, so the checks below read the files without it.
            std::optional<FileSizeLimit> limit;
            if (fault == "full")
                limit.emplace(100 * kCdSectorBytes);
            written = writeAudioDiscImage(l, bin, {}, &abort, error, nullptr);
        }
        QCOMPARE(written, fault.isEmpty());
        if (fault == "full") {
            QCOMPARE(error.code, Err::ImageFileFailed);
            QCOMPARE(error.text, QStringLiteral("Cannot write \"%1\": File too large").arg(bin));
        } else if (fault == "cancel") {
            QCOMPARE(error.code, Err::Aborted);
        } else if (fault == "folder") {
            const QString cue = out.filePath("over.cue");
            QCOMPARE(error.code, Err::ImageFileFailed);
            QCOMPARE(error.text, QStringLiteral("Cannot create \"%1\": \"%1\" is a folder, not a regular file").arg(cue));
        }
        // Nothing was written through any link.
        QCOMPARE(QFileInfo(victim).size(), 0);
        for (const QString &name : planted)
            QVERIFY2(QFileInfo(out.filePath(name)).isSymLink(), qPrintable(name));
        QStringList names = planted + earlier.keys();
        names.sort();
        // Exactly the planted links and the three earlier names remain: no temporary file is left
        // behind in any row.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System), names);
        for (auto it = earlier.begin(); it != earlier.end(); ++it) {
            QFile file(out.filePath(it.key()));
            if (fault == "folder" && it.key() == "over.cue") {
                QVERIFY(QFileInfo(file).isDir());
                continue;
            }
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Each earlier file keeps its contents exactly when the write failed, and is replaced
            // on success.
            QCOMPARE(file.readAll() == it.value(), !fault.isEmpty());
        }
        if (fault.isEmpty()) {
            QCOMPARE(QFileInfo(bin).size(), l.leadOut * kCdSectorBytes);
            QFile cue(out.filePath("over.cue"));
            QVERIFY(cue.open(QIODevice::ReadOnly));
            // The sheet written equals audioCueSheet for the same layout and file names.
            QCOMPARE(QString::fromUtf8(cue.readAll()), audioCueSheet(l, "over.bin", "over.cdt"));
            QFile cdt(out.filePath("over.cdt"));
            QVERIFY(cdt.open(QIODevice::ReadOnly));
            // The .cdt file holds the layout's packs as they are.
            QCOMPARE(cdt.readAll(), l.cdTextPacks);
        }
    }

    void abortedOrFailedWriteLeavesNoFiles()
    {
        AudioDiscLayout l;
        Status f;
        QVERIFY(project({0, 0}, true).prepare(0, wmDAO, &l, &f));
        const QString bin = dir.filePath("aborted.bin");
        // Set before the write, so it is cancelled from the start.
        std::atomic_bool abort{true};
        Status error;
        QVERIFY(!writeAudioDiscImage(l, bin, {}, &abort, error, nullptr));
        QCOMPARE(error.code, Err::Aborted);
        QCOMPARE(error.text, QStringLiteral("The burn was cancelled"));
        // A source that vanished after Prepare.
        l.tracks[1].sourcePath = dir.filePath("gone.wav");
        const QString bin2 = dir.filePath("broken.bin");
        QVERIFY(!writeAudioDiscImage(l, bin2, {}, nullptr, error, nullptr));
        QCOMPARE(error.code, Err::AudioFileMissing);
        QCOMPARE(error.text, QStringLiteral("Cannot decode \"gone.wav\": the file does not exist"));
        // Neither write leaves any file named after its image, including the ".part" file.
        const QStringList left = QDir(dir.path()).entryList({"aborted.*", "broken.*"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // A file that grew after it was measured is refused, as any file changed since it was added
    // ("changed since it was added"). Behind that check stands the measurement: a track that runs
    // to the file's end takes no more audio than was measured (the disc would lose the new end
    // without a word), a part that ends before the end takes its part. The second run shows that
    // rule alone, with the layout given the grown file's identity.
    void fileGrownSinceItWasAdded_data()
    {
        QTest::addColumn<qint64>("frames");   // the track's range from the start; 0: none set
        QTest::addColumn<bool>("refusedByLength");
        // No range is set.
        QTest::newRow("the whole file") << qint64(0) << true;
        QTest::newRow("the whole file as its range") << qint64(-1) << true;
        // The range is exactly the six seconds measured.
        QTest::newRow("the file's measured length as its range") << qint64(6 * 44100) << true;
        // The range ends a second before the measured end, so the two seconds the file gained lie
        // outside it.
        QTest::newRow("a part that ends before the end") << qint64(5 * 44100) << false;
    }
    void fileGrownSinceItWasAdded()
    {
        QFETCH(qint64, frames);
        QFETCH(bool, refusedByLength);
        // A six-second tone, measured by addTrack.
        const QString file = tone("grows.wav", 6);
        QVERIFY(!file.isEmpty());
        AudioProject pr;
        Status f;
        QString name;
        QVERIFY2(pr.addTrack(file, &name, &f), qPrintable(f.text));
        if (frames != 0)
            QVERIFY2(pr.setRange(name, 0, frames, &f), qPrintable(f.text));
        // Rewrites the same file with eight seconds.
        QVERIFY(!tone("grows.wav", 8).isEmpty());   // two seconds more since it was measured
        AudioDiscLayout l;
        // prepare accepts the grown file; only the write refuses it.
        QVERIFY2(pr.prepare(0, wmDAO, &l, &f), qPrintable(f.text));
        const QString bin = dir.filePath("grown.bin");
        Status error;
        QVERIFY(!writeAudioDiscImage(l, bin, {}, nullptr, error, nullptr));
        // The first refusal comes from the file's identity no longer matching.
        QCOMPARE(error.code, Err::SourceChanged);
        QVERIFY2(error.text.contains("grows.wav") && error.text.contains("changed since it was added"), qPrintable(error.text));

        // Gives the layout the grown file's identity, so only the length rule can refuse.
        QVERIFY(fileIdentity(file, &l.tracks[0].identity));
        // Cleared so the second run's result is read on its own.
        error = Status();
        const bool written = writeAudioDiscImage(l, bin, {}, nullptr, error, nullptr);
        QCOMPARE(written, !refusedByLength);
        if (refusedByLength) {
            QCOMPARE(error.code, Err::SourceChanged);
            QVERIFY2(error.text.contains("grows.wav") && error.text.contains("holds more audio than was measured"),
                     qPrintable(error.text));
        } else {
            QVERIFY2(error.ok(), qPrintable(error.text));
            // Five seconds is 375 sectors; the two grown seconds are not taken.
            QCOMPARE(l.tracks[0].lengthSectors, qint64(5 * 75));
            QCOMPARE(QFileInfo(bin).size(), l.leadOut * kCdSectorBytes);
        }
    }
};

// A main without a GUI application: these tests need no widgets.
QTEST_GUILESS_MAIN(TestAudioProject)
#include "tst_audioproject.moc"
