// The parts of the video conversion that need no FFmpeg: the option texts, which items are
// converted and where their converted files go, Pellamy's folder, and the progress texts.
#include "common/SettingsPaths.h"
#include "common/compilation/CompilationDocument.h"
#include "mediacompiler/conversion/ConversionFolder.h"
#include "mediacompiler/conversion/ConversionParameters.h"
#include "mediacompiler/conversion/VideoList.h"
#include "mediacompiler/conversion/unit_Video.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRect>
#include <QtTest>

// Tests the FFmpeg-free parts of the video conversion as data-driven QtTest cases, each pairing a
// `_data` table with a slot that fetches one row and compares. The functions checked are: the DVD
// option text and frame placement from `conversion`; the filter chain from `FiltersFor`; the name
// test, item listing and progress and size texts from `unit_Video`; and the per-run folder from
// `TConversionFolder`. Each `_data` slot's column order must match the `QFETCH` order in its slot.
// `initTestCase` fixes the default locale before any row runs, so the grouped and decimal numbers
// in the texts compare as written.
class TestVideoLogic : public QObject {
    Q_OBJECT

private slots:
    // The size texts expect English group separators and decimal points, such as "1,024 KB" and
    // "5,000.50 MB", so the locale is set before any test uses it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void optionText_data()
    {
        QTest::addColumn<bool>("pal");
        QTest::addColumn<bool>("dvdVideo");
        QTest::addColumn<QString>("text");
        // The norm alone switches the frame rate (29.97 or 25) and the target; the second flag
        // appends the scale to the DVD frame height, 480 or 576, and the `-sn` option.
        QTest::newRow("NTSC") << false << false
                              << "-b:a 192k -b:v 5000k -ac 2 -ar 44100 -r 29.97 -c:a mp2 -target ntsc-dvd -c:v mpeg2video";
        QTest::newRow("PAL") << true << false
                             << "-b:a 192k -b:v 5000k -ac 2 -ar 44100 -r 25 -c:a mp2 -target pal-dvd -c:v mpeg2video";
        QTest::newRow("NTSC scaled") << false << true
                                     << "-b:a 192k -b:v 5000k -ac 2 -ar 44100 -r 29.97 -c:a mp2 -target ntsc-dvd -c:v mpeg2video "
                                        "-vf \"scale=720:480\" -sn";
        QTest::newRow("PAL scaled") << true << true
                                    << "-b:a 192k -b:v 5000k -ac 2 -ar 44100 -r 25 -c:a mp2 -target pal-dvd -c:v mpeg2video "
                                       "-vf \"scale=720:576\" -sn";
    }
    void optionText()
    {
        QFETCH(bool, pal);
        QFETCH(bool, dvdVideo);
        QFETCH(QString, text);
        // The option text is built from the parameters, not from the flags, so any change to
        // `DvdParameters` shows up here too.
        QCOMPARE(conversion::OptionText(conversion::DvdParameters(pal, dvdVideo)), text);
    }

    // Each picture shape in a frame of 4:3 or 16:9, in its own shape: DVD pictures fill their frame
    // exactly, others get bars of even sizes, centred.
    void pictureInFrame_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("sar");
        QTest::addColumn<bool>("pal");
        QTest::addColumn<QSize>("aspect");
        QTest::addColumn<QRect>("picture");
        // DVD sources with the matching norm and sample shape keep the whole 720-wide frame and
        // take 16:9 or 4:3 from their own sample aspect.
        QTest::newRow("NTSC 16:9 DVD") << QSize(720, 480) << QSize(32, 27) << false << QSize(16, 9) << QRect(0, 0, 720, 480);
        QTest::newRow("PAL 4:3 DVD") << QSize(720, 576) << QSize(16, 15) << true << QSize(4, 3) << QRect(0, 0, 720, 576);
        QTest::newRow("1080p into PAL") << QSize(1920, 1080) << QSize(1, 1) << true << QSize(16, 9) << QRect(0, 0, 720, 576);
        // Frame display width is 720·32/27 ≈ 853, so the picture is 853/2.353 ≈ 362 lines high;
        // the 118 spare lines split as 58 above and 60 below, both even.
        QTest::newRow("2.35:1 into NTSC") << QSize(1920, 816) << QSize(1, 1) << false << QSize(16, 9) << QRect(0, 58, 720, 362);
        // In PAL 16:9 the frame shows 720·64/45 = 1024 wide; the picture takes 436 lines, leaving
        // 140 lines, or 70 bars each side.
        QTest::newRow("2.35:1 into PAL") << QSize(1920, 816) << QSize(1, 1) << true << QSize(16, 9) << QRect(0, 70, 720, 436);
        // Square 720x576 is 5:4, narrower than 4:3: 576 lines at display width 720 need 720·15/16
        // = 675 samples, made even as 676, so 22 columns of bars sit on each side.
        QTest::newRow("square 720x576 into PAL")
            << QSize(720, 576) << QSize(1, 1) << true << QSize(4, 3) << QRect(22, 0, 676, 576);
        QTest::newRow("3:2 into NTSC") << QSize(720, 480) << QSize(1, 1) << false << QSize(4, 3) << QRect(0, 26, 720, 426);
        // Portrait 1080x1920 at 480 lines is 270 display units wide, or 270·9/8 ≈ 304 samples;
        // (720−304)/2 = 208.
        QTest::newRow("portrait phone into NTSC")
            << QSize(1080, 1920) << QSize(1, 1) << false << QSize(4, 3) << QRect(208, 0, 304, 480);
        // With a sample aspect numerator of 0 the picture still fills a 4:3 frame, as 640x480 of
        // square samples would.
        QTest::newRow("sample aspect unknown") << QSize(640, 480) << QSize(0, 1) << false << QSize(4, 3) << QRect(0, 0, 720, 480);
    }
    void pictureInFrame()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, sar);
        QFETCH(bool, pal);
        QFETCH(QSize, aspect);
        QFETCH(QRect, picture);
        // The second argument is true so the parameters carry the 720x480 or 720x576 frame that
        // placement works in.
        const conversion::ConversionParameters p = conversion::DvdParameters(pal, true);
        const conversion::FramePlacement f = conversion::PlaceInFrame(source.width(), source.height(), sar.width(), sar.height(),
                                                                      p);
        QCOMPARE(QSize(f.AspectNum, f.AspectDen), aspect);
        QCOMPARE(QRect(f.X, f.Y, f.Width, f.Height), picture);
        // The frame's samples make its display aspect.
        QCOMPARE(qint64(p.Width) * f.SarNum * aspect.height(), qint64(p.Height) * f.SarDen * aspect.width());
    }

    // The filters from each kind of source picture into the frame. Progressive pictures stored
    // upright go through exactly the chain they always did; turned ones are turned before the
    // scale and placed by their upright shape; interlaced ones keep their fields where the target
    // has their norm and lines, and are deinterlaced first everywhere else.
    void videoFilters_data()
    {
        using Scan = conversion::SourcePicture::Scan;
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("sar");
        QTest::addColumn<QSize>("rate");   // num/den
        QTest::addColumn<int>("quarterTurns");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<Scan>("fields");
        QTest::addColumn<bool>("pal");
        QTest::addColumn<QString>("chain");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<bool>("topFirst");

        // A 4:3 source into 4:3 NTSC fills the frame: no bars, `pad` offsets 0:0, and the 25 fps
        // source is resampled by `fps` to 30000/1001.
        QTest::newRow("progressive 640x480 into NTSC")
            << QSize(640, 480) << QSize(1, 1) << QSize(25, 1) << 0 << false << Scan::Progressive << false
            << "fps=30000/1001,scale=720:480:flags=bicubic,pad=720:480:0:0:black,setsar=8/9,format=yuv420p" << false << false;
        // The chain's order is `fps`, then `scale` to the placed picture, then `pad` to the full
        // frame at the bar offsets, then `setsar` and `format`; the sizes match the 2.35:1
        // placement case.
        QTest::newRow("progressive 2.35:1 into PAL")
            << QSize(1920, 816) << QSize(1, 1) << QSize(24, 1) << 0 << false << Scan::Progressive << true
            << "fps=25/1,scale=720:436:flags=bicubic,pad=720:576:0:70:black,setsar=64/45,format=yuv420p" << false << false;
        // Turned, the samples' shape turns too: 1440 of 4:3 by 1080 is shown 9:16.
        QTest::newRow("1440x1080 of 4:3 samples turned a quarter into NTSC")
            << QSize(1440, 1080) << QSize(4, 3) << QSize(30, 1) << 1 << false << Scan::Progressive << false
            << "fps=30000/1001,transpose=clock,scale=304:480:flags=bicubic,pad=720:480:208:0:black,setsar=8/9,format=yuv420p"
            << false << false;
        // Same norm and 576 lines: the fields are kept, so `scale` gets `interl=1` and the result
        // reports interlaced, top field first.
        QTest::newRow("576i of 16:9 into PAL")
            << QSize(720, 576) << QSize(64, 45) << QSize(25, 1) << 0 << false << Scan::TopFieldFirst << true
            << "fps=25/1,scale=720:576:flags=bicubic:interl=1,pad=720:576:0:0:black,setsar=64/45,format=yuv420p" << true << true;
        // Bars above and below in whole lines of each field's 4:2:0 colour: multiples of 4.
        QTest::newRow("480i DV, 10:11, bottom first, into NTSC")
            << QSize(720, 480) << QSize(10, 11) << QSize(30000, 1001) << 0 << false << Scan::BottomFieldFirst << false
            << "fps=30000/1001,scale=720:468:flags=bicubic:interl=1,pad=720:480:0:4:black,setsar=8/9,format=yuv420p" << true
            << false;
        // A rate written 2997/100 still counts as the NTSC rate, so the fields are kept and `fps`
        // targets 30000/1001.
        QTest::newRow("480i at 29.97 written 2997/100 into NTSC")
            << QSize(720, 480) << QSize(8, 9) << QSize(2997, 100) << 0 << false << Scan::BottomFieldFirst << false
            << "fps=30000/1001,scale=720:480:flags=bicubic:interl=1,pad=720:480:0:0:black,setsar=8/9,format=yuv420p" << true
            << false;
        // 1080 lines do not match the 576 of the target, so `bwdif` deinterlaced the picture at
        // its own parity before `fps`, and the result is progressive.
        QTest::newRow("1080i into PAL")
            << QSize(1920, 1080) << QSize(1, 1) << QSize(25, 1) << 0 << false << Scan::TopFieldFirst << true
            << "bwdif=mode=send_frame:parity=tff:deint=all,fps=25/1,scale=720:576:flags=bicubic,pad=720:576:0:0:black,"
               "setsar=64/45,format=yuv420p"
            << false << false;
        // Here the lines would fit but the norm differs, so the fields are not kept.
        QTest::newRow("576i into NTSC")
            << QSize(720, 576) << QSize(16, 15) << QSize(25, 1) << 0 << false << Scan::TopFieldFirst << false
            << "bwdif=mode=send_frame:parity=tff:deint=all,fps=30000/1001,scale=720:480:flags=bicubic,pad=720:480:0:0:black,"
               "setsar=8/9,format=yuv420p"
            << false << false;
        // Two quarter turns become `hflip,vflip` after `fps`. Even with the norm and lines
        // matching, this turned interlaced source is deinterlaced, with parity bff from its field
        // order.
        QTest::newRow("576i upside down into PAL")
            << QSize(720, 576) << QSize(16, 15) << QSize(25, 1) << 2 << false << Scan::BottomFieldFirst << true
            << "bwdif=mode=send_frame:parity=bff:deint=all,fps=25/1,hflip,vflip,scale=720:576:flags=bicubic,"
               "pad=720:576:0:0:black,setsar=16/15,format=yuv420p"
            << false << false;
        // A rate of 0/1 is not taken as the PAL rate, so the fields are not kept and `fps` sets
        // 25/1.
        QTest::newRow("576i of unknown rate into PAL")
            << QSize(720, 576) << QSize(16, 15) << QSize(0, 1) << 0 << false << Scan::TopFieldFirst << true
            << "bwdif=mode=send_frame:parity=tff:deint=all,fps=25/1,scale=720:576:flags=bicubic,pad=720:576:0:0:black,"
               "setsar=16/15,format=yuv420p"
            << false << false;
    }
    void videoFilters()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, sar);
        QFETCH(QSize, rate);
        QFETCH(int, quarterTurns);
        QFETCH(bool, mirrored);
        QFETCH(conversion::SourcePicture::Scan, fields);
        QFETCH(bool, pal);
        QFETCH(QString, chain);
        QFETCH(bool, interlaced);
        QFETCH(bool, topFirst);
        conversion::SourcePicture src;
        src.Width = size.width();
        src.Height = size.height();
        src.SarNum = sar.width();
        src.SarDen = sar.height();
        src.RateNum = rate.width();
        src.RateDen = rate.height();
        src.QuarterTurns = quarterTurns;
        src.Mirrored = mirrored;
        src.Fields = fields;
        // `FiltersFor` gives the filter text and also the field flags the encoder would need; all
        // three are checked together.
        const conversion::VideoFilters v = conversion::FiltersFor(src, conversion::DvdParameters(pal, true));
        QCOMPARE(v.Chain, chain);
        QCOMPARE(v.Interlaced, interlaced);
        QCOMPARE(v.TopFieldFirst, topFirst);
    }

    // Exactly the seven extensions, in any case of A-Z.
    void videoNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        // A name that is only the extension, ".avi", counts; so does "a.b.avi", where only the
        // last suffix matters.
        for (const char *name : {"a.vob", "a.MPG", "a.Avi", "a.mov", "a.mp4", "a.WMV", "a.mkv", "a.b.avi", ".avi"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // Near misses of the seven: truncated or longer suffixes, "mpeg", a trailing space, an
        // extension not at the end, and no dot at all.
        for (const char *name : {"x.mp", "x.vo", "x.m", "x.mpeg", "x.m2ts", "x.ts", "x", "x.avi.txt", "x.avi ", "avi"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        QTest::newRow("dotted capital I") << QStringLiteral("x.AV\u0130") << false;
    }
    void videoNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QCOMPARE(unit_Video::IsVideoName(name), video);
    }

    // Sources in document order and their targets below the folder, one per item.
    void checkForVob_data()
    {
        QTest::addColumn<QByteArray>("fileList");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("targets");   // below the folder

        auto file = [](const char *name, const char *source) {
            return QByteArray("<file name=\"") + name
                   + "\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"1\" source=\"" + source + "\"/>";
        };
        auto dir = [](const char *name, const QByteArray &content) {
            return QByteArray("<dir name=\"") + name + "\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"0\">"
                   + content + "</dir>";
        };
        // Wraps the items in the root `<compilation>` element that `LoadFromBytes` expects.
        auto list = [](const QByteArray &content) { return "<compilation name=\"MyISO\">" + content + "</compilation>"; };

        QTest::newRow("videos and a text") << list(file("a.avi", "/m/a.avi") + file("b.mp4", "/m/b.mp4")
                                                   + file("c.txt", "/m/c.txt"))
                                           << QStringList{"/m/a.avi", "/m/b.mp4"} << QStringList{"1/a.mpg", "2/b.mpg"};
        // Non-video files are skipped, and "mpeg" is not one of the extensions, even inside a
        // folder.
        QTest::newRow("no video") << list(file("c.txt", "/m/c.txt") + dir("d", file("x.mpeg", "/m/x.mpeg"))) << QStringList()
                                  << QStringList();
        // The walk is depth-first: a folder's contents, nested folders included, come before the
        // items that follow it, and numbering follows that order.
        QTest::newRow("a folder before its later siblings")
            << list(file("v1.avi", "/m/v1.avi") + dir("D", file("x.mkv", "/m/x.mkv") + dir("E", file("y.mov", "/m/y.mov")))
                    + file("v2.wmv", "/m/v2.wmv"))
            << QStringList{"/m/v1.avi", "/m/x.mkv", "/m/y.mov", "/m/v2.wmv"}
            << QStringList{"1/v1.mpg", "2/x.mpg", "3/y.mpg", "4/v2.mpg"};
        QTest::newRow("one name in two folders")
            << list(dir("A", file("clip.avi", "/a/clip.avi")) + dir("B", file("clip.avi", "/b/clip.avi")))
            << QStringList{"/a/clip.avi", "/b/clip.avi"} << QStringList{"1/clip.mpg", "2/clip.mpg"};
        // The stem clash is case-sensitive and checked within one compilation folder: "clip.MPG"
        // would become clip.mpg, already taken by "clip.avi", so it gets clip2.mpg, though it sits
        // in its own numbered folder.
        QTest::newRow("one stem in one folder (names that differ in case are two)")
            << list(file("clip.avi", "/m/clip.avi") + file("Clip.mp4", "/m/Clip.mp4") + file("clip.MPG", "/m/clip.MPG"))
            << QStringList{"/m/clip.avi", "/m/Clip.mp4", "/m/clip.MPG"} << QStringList{"1/clip.mpg", "2/Clip.mpg", "3/clip2.mpg"};
        // An existing entry named clip.mpg in the same compilation folder, here a folder, also
        // forces the 2 suffix.
        QTest::newRow("a folder of the name") << list(dir("clip.mpg", QByteArray()) + file("clip.vob", "/m/clip.vob"))
                                              << QStringList{"/m/clip.vob"} << QStringList{"1/clip2.mpg"};
        // The same source listed twice is converted twice, once per item.
        QTest::newRow("one file listed twice") << list(file("a.avi", "/m/a.avi") + dir("D", file("a.avi", "/m/a.avi")))
                                               << QStringList{"/m/a.avi", "/m/a.avi"} << QStringList{"1/a.mpg", "2/a.mpg"};
        // Only the last path component of an item's name is used, so "../" parts cannot lead the
        // target out of its numbered folder.
        QTest::newRow("separators in a name")
            << list(file("../../../evil.avi", "/m/evil.avi") + file("x/y/deep.mkv", "/m/deep.mkv"))
            << QStringList{"/m/evil.avi", "/m/deep.mkv"} << QStringList{"1/evil.mpg", "2/deep.mpg"};
    }
    void checkForVob()
    {
        QFETCH(QByteArray, fileList);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, targets);
        compilation::CompilationDocument doc;
        QString error;
        // On failure `LoadFromBytes` returns false and fills `error`, which is shown in the test
        // message.
        QVERIFY2(doc.LoadFromBytes(fileList, &error), qPrintable(error));
        const QString folder = QStringLiteral("/tmp/qm-out/");
        QStringList lst_Source, lst_Convert;
        // Fills the two lists in step: entry i of the sources is converted into entry i of the
        // targets.
        unit_Video::CheckForVOB(doc.RootElement(), folder, lst_Source, lst_Convert);
        QCOMPARE(lst_Source, sources);
        QStringList below;
        for (const QString &target : lst_Convert) {
            // The cleaned path must still start with the folder, so no target resolves outside it.
            QVERIFY(QDir::cleanPath(target).startsWith(folder));
            below << target.mid(folder.size());
        }
        QCOMPARE(below, targets);
    }

    // A folder of its own per run below Temp/Pellamy, removed with its files; Temp stays.
    void conversionFolder()
    {
        // Path of a file in a folder that stands for another run; it keeps the program folder from
        // being removed when this test's folders go.
        const QString other = TConversionFolder::ProgramFolder() + QStringLiteral("other-run/kept.mpg");
        QString first, second;
        {
            TConversionFolder a, b;
            first = a.Path();
            second = b.Path();
            QVERIFY(!first.isEmpty());
            QVERIFY(first.startsWith(SettingsPaths::TempFolder() + QStringLiteral("Pellamy/")));
            QVERIFY(first.endsWith(QLatin1Char('/')));
            // Two live objects get two distinct folders, and repeated `Path()` calls on one object
            // return the same text.
            QVERIFY(first != second);
            QCOMPARE(a.Path(), first);
            QVERIFY(QDir().mkpath(first + QStringLiteral("1")));
            QFile f(first + QStringLiteral("1/clip.mpg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // Removing one run's folder leaves the other run's folder and its files in place.
            b.Remove();
            QVERIFY(!QDir(second).exists());
            QVERIFY(QFile::exists(first + QStringLiteral("1/clip.mpg")));
            // Creates the other run's folder before `a` is destroyed at the end of this block.
            QVERIFY(QDir().mkpath(QFileInfo(other).path()));
        }
        // Destruction removed `a`'s folder together with the `1/clip.mpg` it held.
        QVERIFY(!QDir(first).exists());
        QVERIFY(QDir(TConversionFolder::ProgramFolder()).exists());   // another run's folder is left alone
        // Removing the other run's empty folder makes the program folder empty of runs again.
        QVERIFY(QDir().rmdir(QFileInfo(other).path()));
        {
            TConversionFolder c;
            QVERIFY(!c.Path().isEmpty());
        }
        // With no other run left, the last object's cleanup also removes the program folder, while
        // `SettingsPaths::TempFolder()` stays.
        QVERIFY(!QDir(TConversionFolder::ProgramFolder()).exists());
        QVERIFY(QDir(SettingsPaths::TempFolder()).exists());
    }

    void progressTexts_data()
    {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("remaining");
        // With total 0 the percentage is -1 and the remaining time is "N/A"; with current 0 the
        // percentage is 0 but there is no rate to project from.
        QTest::newRow("total unknown") << qint64(500) << qint64(0) << 6 << -1 << "N/A";
        QTest::newRow("nothing converted yet") << qint64(0) << qint64(1000) << 6 << 0 << "N/A";
        // During the first five seconds the remaining time is not projected.
        QTest::newRow("first five seconds") << qint64(100) << qint64(1000) << 5 << 10 << "calculation...";
        // The remaining time is elapsed·(total−current)/current: 10·750/250 = 30 seconds. The
        // percentage is 250·100/1000 = 25.
        QTest::newRow("a quarter after ten seconds") << qint64(250) << qint64(1000) << 10 << 25 << "00:00:30";
        // 10·360/1 = 3600 seconds, shown as 01:00:00; 1/361 of the whole is under one percent, so
        // 0.
        QTest::newRow("an hour to go") << qint64(1) << qint64(361) << 10 << 0 << "01:00:00";
        // When current reaches total the percentage expected is -1 and the remaining time is zero.
        QTest::newRow("at the end") << qint64(1000) << qint64(1000) << 60 << -1 << "00:00:00";
    }
    void progressTexts()
    {
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(int, seconds);
        QFETCH(int, percent);
        QFETCH(QString, remaining);
        QCOMPARE(unit_Video::Percentage(current, total), percent);
        QCOMPARE(unit_Video::RemainingText(seconds, current, total), remaining);
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("megabytes");
        // Up to exactly 1 MiB the written size is whole KB with group separators; past it, MB with
        // two decimals, so 1048577 bytes is "1.00 MB".
        QTest::newRow("nothing") << qint64(0) << "0 KB"
                                 << "0 MB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1,024 KB"
                               << "1 MB";
        QTest::newRow("one byte more") << qint64(1048577) << "1.00 MB"
                                       << "1 MB";
        // 5000.5 MiB shows as 5,000.50 in the written text and rounds up to 5,001 in the megabytes
        // text.
        QTest::newRow("large") << qint64(5000) * 1048576 + 524288 << "5,000.50 MB"
                               << "5,001 MB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, written);
        QFETCH(QString, megabytes);
        // The unit text is passed in by the caller and appended after the number.
        QCOMPARE(unit_Video::WrittenText(bytes, "MB"), written);
        QCOMPARE(unit_Video::MegabytesText(bytes, "MB"), megabytes);
    }
};

QTEST_GUILESS_MAIN(TestVideoLogic)
#include "tst_pellamy_video_logic.moc"
