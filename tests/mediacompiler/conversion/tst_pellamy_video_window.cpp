// The conversion window on a small host: its log lines for good, bad and missing files, the
// conversion error flag, the deletion of old targets, and Cancel in the middle of a file by
// button, Escape and the window frame.
#include "common/dialogs/LogColors.h"
#include "mediacompiler/conversion/ConversionFolder.h"
#include "mediacompiler/conversion/unit_Video.h"
#include "tests/support/ClipKit.h"

#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Host stands in for the main window: each accessor returns a reference to a plain field, so the
// window reads the sources and targets and writes its error flag straight into them, and every log
// call is kept as text for the tests to match.
class Host : public IHostVideo {
public:
    QStringList &lst_Source() override { return sources; }
    QStringList &lst_Convert() override { return targets; }
    bool &bool_PAL() override { return pal; }
    bool &bool_DVDVideo() override { return dvdVideo; }
    bool &bool_ConvertErr() override { return convertErr; }
    // Run appends a number and "/" right after this path, so the targets lie in numbered
    // subfolders of it.
    QString ConversionFolder() override { return folder.Path(); }
    void AddToLog(const QString &Line, const QColor &Color) override
    {
        // Any colour other than these three gives '?', which no pattern here accepts, so an
        // unexpected colour makes CompareLines fail.
        const char kind = Color == LogColors::Error     ? 'E'
                          : Color == LogColors::Success ? 'S'
                          : Color == LogColors::Normal  ? 'N'
                                                        : '?';
        lines << QString(QLatin1Char(kind)) + QLatin1Char('|') + Line;
    }

    QStringList sources, targets;
    // convertErr starts false, so a true value after a run can only come from the window.
    bool pal = true, dvdVideo = true, convertErr = false;
    TConversionFolder folder;
    QStringList lines;   // "N|text", "S|text", "E|text"
};

// Each line matches its pattern: the colour letter, "|", a regular expression of the text.
void CompareLines(const QStringList &lines, const QStringList &patterns)
{
    // A count mismatch fails before any line is matched; like every QCOMPARE here, a failure
    // returns from this helper only, while the test function is still marked failed.
    QCOMPARE(lines.size(), patterns.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Anchored at both ends, so a pattern must cover the whole line; patterns are regular
        // expressions, which is why the tests escape dots, pipes and brackets.
        const QRegularExpression re(QLatin1Char('^') + patterns.at(i) + QLatin1Char('$'));
        QVERIFY2(re.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i) + QStringLiteral("  !~  ") + patterns.at(i)));
    }
}

// Matches the "[hh:mm:ss] " prefix that the window's error lines carry before their text.
const QString kStamp = QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\] ");

}   // namespace

class TestVideoWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString clip(const QString &name) const { return dir.filePath(name); }

    // Lists the sources with their targets as the main window does, runs the window to its end.
    int Run(Host &host, const QStringList &names, const std::function<void(Tfrm_Video &)> &prepare = {})
    {
        // Targets are numbered by position: for {"good.mp4", "bad.avi"} the second target is
        // <folder>2/bad.mpg, since completeBaseName drops only the last suffix.
        const QString folder = host.folder.Path();
        for (const QString &name : names) {
            host.sources << clip(name);
            host.targets << folder + QString::number(host.targets.size() + 1) + QLatin1Char('/')
                                + QFileInfo(name).completeBaseName() + QStringLiteral(".mpg");
        }
        // prepare runs on the built window before open, so it can change targets, make files or
        // connect to the encoder.
        Tfrm_Video frm_Video(nullptr, host);
        if (prepare)
            prepare(frm_Video);
        // The spy is attached before open so the finished signal cannot be missed.
        QSignalSpy finished(&frm_Video, &QDialog::finished);
        frm_Video.open();
        // Waits up to 300000 ms; -1 means the window never finished.
        if (!QTest::qWaitFor([&] { return finished.size() == 1; }, 300000))
            return -1;
        // -2 marks an encoder still running after the dialog finished, which the cancel tests must
        // never see.
        if (frm_Video.FFEncoder.Running())
            return -2;
        // The finished signal's only argument is the dialog result code.
        return finished.at(0).at(0).toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A fixed English locale keeps the formatted text of the log independent of the machine's
        // locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"};
        QCOMPARE(clipkit::MakeClip(clip("good.mp4"), "320x240", 30, 2, 1, 44100, h264), QString());
        // long.mp4 runs long enough for the cancel test to act while it converts.
        QCOMPARE(clipkit::MakeClip(clip("long.mp4"), "320x240", 25, 30, 2, 48000, h264), QString());
        // An audio-only file, for the "no video stream" row.
        QCOMPARE(clipkit::Ffmpeg({"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac", clip("tone.mp4")}), QString());
        // Garbage bytes, which the demuxer refuses with "Invalid data found when processing
        // input".
        QVERIFY(clipkit::MakeGarbage(clip("bad.avi"), 200000));
    }

    void logLines_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("convertErr");
        QTest::addColumn<QList<bool>>("converted");

        const QString converting = QStringLiteral("N\\|Converting\\.\\.\\. good\\.mp4 \\(0 MB\\)");
        const QString ok = QStringLiteral("S\\|good\\.mpg\\.\\.\\. OK \\(\\d+ MB\\)");
        const QString loading = QStringLiteral("E\\|Loading file\\.\\.\\. bad\\.avi: Invalid data found when processing input");
        QTest::newRow("a good file") << QStringList{"good.mp4"} << QStringList{converting, ok} << false << QList<bool>{true};
        QTest::newRow("a bad file") << QStringList{"bad.avi"} << QStringList{loading} << true << QList<bool>{false};
        QTest::newRow("good, then bad") << QStringList{"good.mp4", "bad.avi"} << QStringList{converting, ok, loading} << true
                                        << QList<bool>{true, false};
        QTest::newRow("bad, then good") << QStringList{"bad.avi", "good.mp4"} << QStringList{loading, converting, ok} << true
                                        << QList<bool>{false, true};
        QTest::newRow("no video stream") << QStringList{"tone.mp4"}
                                         << QStringList{"E\\|Loading file\\.\\.\\. tone\\.mp4: no video stream"} << true
                                         << QList<bool>{false};
        // A missing source leaves no log line, no target and no error flag; the next file still
        // converts.
        QTest::newRow("a missing source") << QStringList{"gone.avi", "good.mp4"} << QStringList{converting, ok} << false
                                          << QList<bool>{false, true};
    }
    void logLines()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, lines);
        QFETCH(bool, convertErr);
        QFETCH(QList<bool>, converted);
        Host host;
        // The window ends Accepted even when files fail; failures show only in the lines and the
        // flag.
        QCOMPARE(Run(host, names), int(QDialog::Accepted));
        CompareLines(host.lines, lines);
        QCOMPARE(host.convertErr, convertErr);
        // QFileInfo reports size 0 for a missing file, so "converted" means a non-empty target.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(QFileInfo(host.targets.at(i)).size() > 0, converted.at(i));
    }

    // A target left from an earlier conversion never stands for a file that is not converted now.
    void oldTargetsDeleted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing source") << "gone.avi";
        QTest::newRow("bad source") << "bad.avi";
        QTest::newRow("good source") << "good.mp4";
    }
    void oldTargetsDeleted()
    {
        QFETCH(QString, name);
        Host host;
        QByteArray stale("not a converted video");
        QCOMPARE(Run(host, {name},
                     [&](Tfrm_Video &) {
                         // The stale target is written inside prepare, after Run has named it and
                         // before the window opens.
                         QVERIFY(QDir().mkpath(QFileInfo(host.targets.at(0)).path()));
                         QFile f(host.targets.at(0));
                         QVERIFY(f.open(QIODevice::WriteOnly));
                         f.write(stale);
                     }),
                 int(QDialog::Accepted));
        QFile f(host.targets.at(0));
        // Passes when the target is gone or no longer starts with the stale bytes.
        QVERIFY(!f.open(QIODevice::ReadOnly) || f.read(stale.size()) != stale);
    }

    // A file that opens but fails while converting (its target's folder leads where no file can
    // be made): the reason in red, no "OK" line, the compilation not converted; the next file goes on.
    void failedConversion()
    {
        Host host;
        QCOMPARE(Run(host, {"good.mp4", "good.mp4"},
                     [&](Tfrm_Video &) {
                         // The first target's numbered folder becomes a link to /proc/self, where
                         // the target file cannot be created; the second good.mp4 uses folder 2
                         // and converts normally.
                         QVERIFY(QFile::link(QStringLiteral("/proc/self"), QFileInfo(host.targets.at(0)).path()));
                     }),
                 int(QDialog::Accepted));
        CompareLines(host.lines, {QStringLiteral("N\\|Converting\\.\\.\\. good\\.mp4 \\(0 MB\\)"),
                                  QStringLiteral("E\\|") + kStamp + QStringLiteral("good\\.mp4: cannot create .*"),
                                  QStringLiteral("N\\|Converting\\.\\.\\. good\\.mp4 \\(0 MB\\)"),
                                  QStringLiteral("S\\|good\\.mpg\\.\\.\\. OK \\(\\d+ MB\\)")});
        QVERIFY(host.convertErr);
    }

    // A target outside the conversion folder is refused.
    void targetOutsideFolder()
    {
        Host host;
        // Replaces the target Run built with one beside the sources, outside the conversion
        // folder.
        QCOMPARE(Run(host, {"good.mp4"}, [&](Tfrm_Video &) { host.targets[0] = dir.filePath("elsewhere.mpg"); }),
                 int(QDialog::Accepted));
        CompareLines(host.lines,
                     {QStringLiteral("E\\|") + kStamp + QStringLiteral("The converted file of .* would lie outside .*")});
        QVERIFY(host.convertErr);
        // The refused target is never created.
        QVERIFY(!QFile::exists(dir.filePath("elsewhere.mpg")));
    }

    // Cancel while the second of three files converts: the red line, no third file, the encoder's
    // worker ended before the window is gone, nothing of the second file left.
    void cancelDuringSecond_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("window frame") << "frame";
    }
    void cancelDuringSecond()
    {
        QFETCH(QString, how);
        Host host;
        bool cancelled = false;
        const int result = Run(host, {"good.mp4", "long.mp4", "good.mp4"}, [&](Tfrm_Video &frm) {
            // The title ends with "[2/3]" only while the second file converts, so progress of the
            // first file is ignored.
            connect(&frm.FFEncoder, &TFFEncoder::OnProgress, &frm, [&frm, &cancelled, how] {
                if (cancelled || !frm.windowTitle().endsWith(QStringLiteral("[2/3]")))
                    return;
                // The flag keeps further progress signals from cancelling a second time.
                cancelled = true;
                // The cancel is deferred to the event loop rather than done inside the encoder's
                // progress handler.
                QTimer::singleShot(0, &frm, [&frm, how] {
                    if (how == QLatin1String("button"))
                        frm.btn_Close->click();
                    else if (how == QLatin1String("escape"))
                        QTest::keyClick(&frm, Qt::Key_Escape);
                    else
                        frm.close();
                });
            });
        });
        // Every way of cancelling ends the dialog Rejected.
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(cancelled);
        CompareLines(host.lines, {QStringLiteral("N\\|Converting\\.\\.\\. good\\.mp4 \\(0 MB\\)"),
                                  QStringLiteral("S\\|good\\.mpg\\.\\.\\. OK \\(\\d+ MB\\)"),
                                  QStringLiteral("N\\|Converting\\.\\.\\. long\\.mp4 \\(\\d+ MB\\)"),
                                  QStringLiteral("E\\|") + kStamp + QStringLiteral("Operation cancelled by user")});
        QVERIFY(host.convertErr);
        // The first file's finished target stays; the cancelled second leaves nothing and the
        // third is never started.
        QVERIFY(QFile::exists(host.targets.at(0)));
        QVERIFY(!QFile::exists(host.targets.at(1)));
        QVERIFY(!QFile::exists(host.targets.at(2)));
    }
};

QTEST_MAIN(TestVideoWindow)
#include "tst_pellamy_video_window.moc"
