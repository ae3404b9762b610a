// Unattended command lines (-X) of the corvale program on emulated drives: whatever the disc, the
// sources or the switches, the program ends by itself, says why in its log and on standard error,
// and exits with 0 only when the job completed. Nothing is erased or written that was not asked for.
#include "CorvaleChild.h"
#include "common/IniFile.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "tests/support/Files.h"
#include "tests/support/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessamond::devices::emu;
using qmtest::WriteFile;

namespace {

// What the disc in drive D holds: its type, status and every track's place and contents.
QString DiscState(const QString &description)
{
    // Yields "unreadable: " plus the reason instead of failing, so a before and after comparison
    // still runs on a description that cannot be read.
    Medium m;
    tessamond::Status error;
    if (!readMedium(description, 'D', m, error))
        return QStringLiteral("unreadable: ") + error.text;
    // One line for the type and status, then one line per track in session order, numbered from 1,
    // with its start and the SHA-1 of its file; a blank medium without sessions gives only the
    // first line, so comparing two results catches a new track, changed contents or a changed
    // status.
    QStringList state{QStringLiteral("type %1, status %2").arg(m.type).arg(m.status)};
    for (qsizetype s = 0; s < m.sessions.size(); ++s)
        for (const Track &t : std::as_const(m.sessions[s].tracks)) {
            QFile f(t.file);
            // The whole track file is read into memory to hash it; a track whose file cannot be
            // opened is shown as "no contents" rather than ending the listing.
            const QByteArray sum = f.open(QIODevice::ReadOnly)
                                       ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()
                                       : QByteArray("no contents");
            state << QStringLiteral("session %1, track at %2: %3").arg(s + 1).arg(t.start).arg(QString::fromLatin1(sum));
        }
    return state.join(QLatin1Char('\n'));
}

// The description of the emulated drive D holding `medium`, written into `dir`; empty when it
// cannot be written, with the reason in `error`.
QString DescribeDriveD(const QString &dir, const Medium &medium, QString &error)
{
    // Drive D is the only drive described, so any other letter on the command line names no drive.
    Description drives;
    Drive d;
    d.letter = QLatin1Char('D');
    d.medium = medium;
    drives.drives << d;
    // The description always goes to drives.json in `dir`, so a second call for the same folder
    // replaces the first.
    const QString description = dir + "/drives.json";
    tessamond::Status status;
    // On failure the empty path is returned and `error` carries the status text for the caller's
    // message.
    if (writeDescription(description, drives, status))
        return description;
    error = status.text;
    return {};
}

// A session of one file in an ISO 9660 image; a broken one has its directories beyond the end of
// its track, so that the disc holds data that cannot be continued.
QString SessionImage(const QString &dir, bool broken)
{
    // 100000 bytes span many 2048-byte sectors, so the file reaches past the point where a broken
    // image is cut.
    WriteFile(dir + "/old/old.txt", qmtest::PatternBytes(100000, 9));
    const QString iso = dir + "/old.iso";
    // xorriso in mkisofs emulation makes the folder "old" the root of the image.
    const qmtest::ProcessRun r = qmtest::RunProcess(qmtest::ToolPath("xorriso"),
                                                    {"-as", "mkisofs", "-quiet", "-o", iso, dir + "/old"});
    QFile f(iso);
    // The resize is tried only for a broken image and only after xorriso succeeded; the image is
    // cut to 18 sectors of 2048 bytes, which is why the expected refusal names sector 18. An empty
    // string means either step failed.
    return r.exitCode == 0 && (!broken || f.resize(18 * 2048)) ? iso : QString();
}

}   // namespace

// Each row writes its sources and a description of drive D into a fresh folder, runs corvale with
// -X as a child process, then checks its exit code, its log, its standard error and the disc
// against a snapshot taken before the run.
class TestCorvaleUnattended : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endsAndSaysHow_data();
    void endsAndSaysHow();
    void misplacedSwitchesEndAtOnce_data();
    void misplacedSwitchesEndAtOnce();

private:
    // Made anew in init and reset in cleanup, so every row starts from an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCorvaleUnattended::init() { m_dir = std::make_unique<QTemporaryDir>(); }

void TestCorvaleUnattended::cleanup()
{
    // Locked sources open again, so that the folder can be removed.
    for (const char *locked : {"/secret.txt", "/closed", "/listing/inner"})
        QFile::setPermissions(m_dir->path() + locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::unlink((QFile::encodeName(m_dir->path()) + "/latin/caf\xE9.txt").constData());   // not UTF-8: QDir cannot
    // The folder is removed only after permissions are restored and the non-UTF-8 file is gone; in
    // the other order the removal would leave items behind.
    m_dir.reset();
}

void TestCorvaleUnattended::endsAndSaysHow_data()
{
    QTest::addColumn<QString>("disc");       // the medium in drive D
    QTest::addColumn<QStringList>("args");   // "@" stands for the test's folder
    QTest::addColumn<int>("limitMs");        // a child still running then hangs
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");   // in the log and on standard error
    const QString tree = QStringLiteral("@/tree");
    // Rows that must be refused get 30 seconds: a child that waits at a prompt instead of ending
    // is stopped there and fails the run.ended check. Burning rows get the child runner's usual
    // limit.
    const int refusal = 30000, burn = corvaletest::kRunLimitMs;
    const QString notBurned = QStringLiteral(" Nothing was burned.");
    const QString insertAnother = QStringLiteral("The disc is not writable. Please insert another disc to continue.");
    const QString erase = QStringLiteral(
        "The rewritable disc you inserted is not empty. The disc was not erased, so the files already on it "
        "are kept.");
    // notBurned is appended to the lines of refusals that come before any writing.
    const QString cannotAdd = QStringLiteral("The command line names files or folders that cannot be added.") + notBurned;

    // "2 files" are tree/a.txt and tree/sub/b.txt, the only files the test method writes below
    // tree.
    QTest::newRow("burn with verification") << "blank DVD+R" << QStringList{"DATA", tree, "D", "-B", "GOOD", "-X"} << burn << 0
                                            << "] Verify process completed successfully (2 files checked)";
    // The insert prompt and the erase question wait for nobody.
    QTest::newRow("no disc") << "none" << QStringList{"DATA", tree, "D", "-B", "N", "-X"} << refusal << 1
                             << "There is no disc in the drive. Please insert a writable disc to continue.";
    // With the disc name left out, -X stands in its place; the missing disc is still the reason
    // given.
    QTest::newRow("disc name left out") << "none" << QStringList{"DATA", tree, "D", "-B", "-X"} << refusal << 1
                                        << "There is no disc in the drive. Please insert a writable disc to continue.";
    // Both discs get an intact one-session image in the test method; only the closed CD-R is also
    // marked complete.
    QTest::newRow("CD-ROM") << "CD-ROM" << QStringList{"DATA", tree, "D", "-B", "N", "-X"} << refusal << 1 << insertAnother;
    QTest::newRow("closed CD-R") << "closed CD-R" << QStringList{"DATA", tree, "D", "-B", "N", "-X"} << refusal << 1
                                 << insertAnother;
    // The DVD+RW holds an intact session, so -B would have to erase it; unattended, the disc is
    // kept and the run ends with status 1.
    QTest::newRow("-B on a DVD+RW with data")
        << "DVD+RW with data" << QStringList{"DATA", tree, "D", "-B", "N", "-X"} << refusal << 1 << erase;
    // A disc that -BM cannot continue is refused with the reason, before the erase question.
    const QString notContinued = QStringLiteral(
        "] The file system of the disc is not compatible with current compilation. Session 1 cannot be read "
        "completely: Sectors 18 to 18 lie outside the session. The disc was not written, so the files "
        "already on it are kept.");
    // "with a broken session" makes SessionImage cut the image, so -BM cannot read the session it
    // would continue.
    QTest::newRow("-BM on a BD-RE that cannot be continued")
        << "BD-RE with a broken session" << QStringList{"DATA", tree, "D", "-BM", "N", "-X"} << refusal << 1 << notContinued;
    QTest::newRow("-BM on a DVD+RW that cannot be continued")
        << "DVD+RW with a broken session" << QStringList{"DATA", tree, "D", "-BM", "N", "-X"} << refusal << 1 << notContinued;
    // A blank disc has no session to continue: -BM writes its first one.
    QTest::newRow("-BM on a blank DVD+R") << "blank DVD+R" << QStringList{"DATA", tree, "D", "-BM", "FIRST", "-X"} << burn << 0
                                          << "] Verify process completed successfully (2 files checked)";
    // A blank BD-RE is continued like the blank DVD+R above, here with a UDF compilation.
    QTest::newRow("-BM on a blank BD-RE") << "blank BD-RE" << QStringList{"UDF", tree, "D", "-BM", "FIRST", "-X"} << burn << 0
                                          << "] Verify process completed successfully (2 files checked)";
    // Switches and settings that cannot be carried out.
    QTest::newRow("boot disc without its image") << "blank CD-R" << QStringList{"BOOT", tree, "D", "-B", "N", "-X"} << refusal
                                                 << 1 << "Please specify boot image file in Options > Boot.";
    // -M alone asks for no burn, so -X has nothing to close after and the run is refused.
    QTest::newRow("-M without -B") << "blank DVD+R" << QStringList{"DATA", tree, "D", "-M", "N", "-X"} << refusal << 1
                                   << "The exit switch -X closes the program after a burn, but the command line asks "
                                      "for none (-B or -BM)."
                                          + notBurned;
    // Only drive D is described, so Q names no drive.
    QTest::newRow("drive letter of no drive") << "blank DVD+R" << QStringList{"DATA", tree, "Q", "-B", "N", "-X"} << refusal << 1
                                              << "The command line names drive Q:, which is not in the drive list." + notBurned;
    // Sources that cannot be burned are reported before anything is written.
    QTest::newRow("missing path") << "blank DVD+R" << QStringList{"DATA", "@/gone", "D", "-B", "N", "-X"} << refusal << 1
                                  << cannotAdd;
    // The test method takes every permission from secret.txt; "@" in the expected line is replaced
    // by the folder as well.
    QTest::newRow("unreadable file") << "blank DVD+R" << QStringList{"DATA", "@/secret.txt", "D", "-B", "N", "-X"} << refusal << 1
                                     << "] Prepare process failed (9 Cannot add \"@/secret.txt\": the file cannot be read "
                                        "(no permission).)";
    // The line is matched only up to "(", so whatever reason the system gives is accepted.
    QTest::newRow("unreadable folder") << "blank DVD+R" << QStringList{"DATA", "@/closed", "D", "-B", "N", "-X"} << refusal << 1
                                       << "The folder \"@/closed\" could not be read (";
    // listing/inner keeps read permission but loses execute, so it can be listed yet not entered.
    QTest::newRow("folder that can be listed but not entered")
        << "blank DVD+R" << QStringList{"DATA", "@/listing", "D", "-B", "N", "-X"} << refusal << 1
        << "The folder \"@/listing/inner\" could not be read (Permission denied); it was not added.";
    // /dev/zero is passed as it stands; it contains no "@".
    QTest::newRow("a device file as the only item") << "blank DVD+R" << QStringList{"DATA", "/dev/zero", "D", "-B", "N", "-X"}
                                                    << refusal << 1 << "Skipped \"/dev/zero\": it is a device file.";
    // The pipe is made by mkfifo in the test method.
    QTest::newRow("a named pipe as the only item") << "blank DVD+R" << QStringList{"DATA", "@/pipe", "D", "-B", "N", "-X"}
                                                   << refusal << 1 << "Skipped \"@/pipe\": it is a named pipe (FIFO).";
    // A name that is not UTF-8 is burned under its name with the replacement mark, with a warning.
    QTest::newRow("a name that is not UTF-8")
        << "blank DVD+R" << QStringList{"DATA", "@/latin", "D", "-B", "N", "-X"} << burn << 0
        << "Renamed \"caf\\xE9.txt\" to \"caf\uFFFD.txt\" in \"@/latin\": its name is "
           "not valid UTF-8";
    // Both forms of naming the folder burn and exit with 0; the log writes the invalid byte as
    // escaped text and the new name carries U+FFFD, with the folder named only when the folder
    // itself was given.
    QTest::newRow("a name that is not UTF-8, named by folder/*")
        << "blank DVD+R" << QStringList{"DATA", "@/latin/*", "D", "-B", "N", "-X"} << burn << 0
        << "Renamed \"caf\\xE9.txt\" to \"caf\uFFFD.txt\": its name is not valid UTF-8";
}

void TestCorvaleUnattended::endsAndSaysHow()
{
    QFETCH(QString, disc);
    QFETCH(QStringList, args);
    QFETCH(int, limitMs);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    QM_REQUIRE_TOOLS("xorriso");
    const QString dir = m_dir->path();
    // "@" is replaced in the arguments and in the expected line alike, so both name the same real
    // folder.
    for (QString &a : args)
        a.replace(QLatin1Char('@'), dir);
    line.replace(QLatin1Char('@'), dir);
    // Every row builds the full set of sources, whichever of them its command line names.
    WriteFile(dir + "/tree/a.txt", "a");
    WriteFile(dir + "/tree/sub/b.txt", qmtest::PatternBytes(5000, 1));
    WriteFile(dir + "/secret.txt", "secret");
    WriteFile(dir + "/closed/inner.txt", "inner");
    WriteFile(dir + "/listing/inner/file.txt", "behind a folder that cannot be entered");
    WriteFile(dir + "/latin/ok.txt", "ok");
    // The name is made from raw bytes with fopen, since a QString path would be encoded as UTF-8.
    FILE *latin = ::fopen((QFile::encodeName(dir) + "/latin/caf\xE9.txt").constData(), "w");
    QVERIFY(latin && ::fputs("latin-1", latin) >= 0 && ::fclose(latin) == 0);
    QCOMPARE(::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600), 0);
    // An empty permission set leaves the owner unable to read the file or to list the folder.
    QVERIFY(QFile::setPermissions(dir + "/secret.txt", {}) && QFile::setPermissions(dir + "/closed", {}));
    QVERIFY(QFile::setPermissions(dir + "/listing/inner",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    // A default Medium has no sessions, which stands for a blank disc of the chosen type.
    Medium medium;
    const QHash<QString, int> types{{"none", mtcNone},
                                    {"CD-ROM", mtcCD_ROM},
                                    {"closed CD-R", mtcCD_R},
                                    {"blank CD-R", mtcCD_R},
                                    {"blank DVD+R", mtcDVD_PLUS_R},
                                    {"blank BD-RE", mtcBluray_RE},
                                    {"DVD+RW with data", mtcDVD_PLUS_RW},
                                    {"DVD+RW with a broken session", mtcDVD_PLUS_RW},
                                    {"BD-RE with a broken session", mtcBluray_RE}};
    // An unknown disc name fails the row here instead of giving a medium of type 0.
    QVERIFY2(types.contains(disc), qPrintable(disc));
    medium.type = types.value(disc);
    // Only discs with data get a session; "with a broken session" gets the cut image, "DVD+RW with
    // data" an intact one.
    if (disc == "CD-ROM" || disc == "closed CD-R" || disc.contains(" with ")) {
        const QString iso = SessionImage(dir + "/disc", disc.endsWith(" with a broken session"));
        QVERIFY2(!iso.isEmpty(), "xorriso made no image");
        medium.sessions << Session{{dataTrack(iso)}};
        if (disc == "closed CD-R")
            medium.status = mtCompleteDisk;
    }
    QString error;
    const QString description = DescribeDriveD(dir, medium, error);
    QVERIFY2(!description.isEmpty(), qPrintable(error));
    // The snapshot taken before the run is what failing rows must leave unchanged.
    const QString before = DiscState(description);

    corvaletest::ChildOptions options;
    // Verification is on for every row, and the boot image names a file that is never created, so
    // the BOOT row has no image to use.
    options.settings = [&](IniFile &ini) {
        ini.WriteBool("Quellmore", "Verify", true);
        ini.WriteString("Quellmore", "BootImage", dir + "/no-boot.img");
    };
    options.withoutAccessOverride = true;
    options.limitMs = limitMs;
    const corvaletest::ChildRun run = corvaletest::RunCorvale(dir, description, args, options);
    // run.ended is false when the child had to be stopped at limitMs.
    QVERIFY2(run.ended, qPrintable("corvale did not end by itself: " + run.output));
    QVERIFY2(run.log.contains(line), qPrintable(run.log));
    // The reason must reach both places: the log and standard error.
    QVERIFY2(run.errors.contains(line), qPrintable(run.errors));
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + "\n" + run.log));
    // A successful row must have changed the disc; the checks below are for refused rows only.
    if (exitCode == 0) {
        QVERIFY2(DiscState(description) != before, qPrintable(run.log));
        return;
    }
    // Refused rows must show no burn stage in the log and leave every track and the status as they
    // were.
    QVERIFY2(!run.log.contains("Burn process"), qPrintable(run.log));
    QVERIFY2(!run.log.contains("Average write speed"), qPrintable(run.log));   // nothing was written
    QCOMPARE(DiscState(description), before);
}

// A command line whose switches stand where they do not belong is refused before anything runs,
// whether or not -X made it out to its place: the reason on standard error and in log.txt, status 1,
// and nothing written: the disc as it was, no settings saved, nothing in the working folder.
void TestCorvaleUnattended::misplacedSwitchesEndAtOnce_data()
{
    // No disc column: every row uses the same blank DVD+R.
    QTest::addColumn<QStringList>("args");   // "@" stands for the test's folder
    QTest::addColumn<QString>("line");
    QTest::newRow("-X where the burn switch belongs")
        << QStringList{"DATA", "@/tree", "D", "-X"} << "Parameter 4 is the switch -X, where the burn switch";
    QTest::newRow("the switches swapped") << QStringList{"DATA", "@/tree", "D", "-X", "NAME"}
                                          << "Parameter 4 is the switch -X, where the burn switch";
    // The lower-case -x is still reported as the switch -X.
    QTest::newRow("-X before the disc name")
        << QStringList{"DATA", "@/tree", "D", "-B", "-x", "NAME"} << "Parameter 5 is the switch -X, where the disc name belongs.";
    QTest::newRow("the drive left out") << QStringList{"DATA", "@/tree", "-B", "N", "-X"}
                                        << "Parameter 3 is the switch -B, where the drive letter belongs.";
    QTest::newRow("a path that is a switch")
        << QStringList{"DATA", "-X"} << "Parameter 2 is the switch -X, where the path belongs.";
    // The switch carries a leading blank, and the message names that.
    QTest::newRow("-X padded") << QStringList{"DATA", "@/tree", "D", "-B", "N", " -X"}
                               << "Parameter 6 is the switch -X with blanks around it";
    // The empty sixth parameter ends what the command line reads, so the -X after it is misplaced.
    QTest::newRow("-X after the last parameter read") << QStringList{"DATA", "@/tree", "D", "-B", "N", "", "-X"}
                                                      << "Parameter 7 is the switch -X, but the command line reads no parameter";
    QTest::newRow("switches after an empty first parameter")
        << QStringList{"", "@/tree", "D", "-B", "N", "-X"} << "but nothing after an empty first parameter is read";
    QTest::newRow("-X with nothing to burn")
        << QStringList{"DATA", "", "D", "-B", "N", "-X"} << "but the command line names nothing to burn";
}

// Besides the disc, the test checks the working folder and the application data, so a refusal that
// saved anything is caught.
void TestCorvaleUnattended::misplacedSwitchesEndAtOnce()
{
    QFETCH(QStringList, args);
    QFETCH(QString, line);
    const QString dir = m_dir->path();
    for (QString &a : args)
        a.replace(QLatin1Char('@'), dir);
    WriteFile(dir + "/tree/a.txt", "a");
    // An empty working folder for the child; anything found in it afterwards was written by
    // corvale.
    QDir().mkpath(dir + "/cwd");
    Medium blank;
    blank.type = mtcDVD_PLUS_R;
    QString error;
    const QString description = DescribeDriveD(dir, blank, error);
    QVERIFY2(!description.isEmpty(), qPrintable(error));
    const QString before = DiscState(description);

    corvaletest::ChildOptions options;
    // A refusal must come at once, so 30 seconds is the limit.
    options.limitMs = 30000;
    options.workingDirectory = dir + "/cwd";
    const corvaletest::ChildRun run = corvaletest::RunCorvale(dir, description, args, options);
    QVERIFY2(run.ended, qPrintable("corvale did not end by itself: " + run.output));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(line) && run.errors.contains("Nothing was burned."), qPrintable(run.errors));
    // The log must begin with a timestamped line and contain the reason.
    QVERIFY2(run.log.startsWith('[') && run.log.contains(line), qPrintable(run.log));
    QCOMPARE(DiscState(description), before);
    QVERIFY(qmtest::TreeContents(dir + "/cwd").isEmpty());
    // log.txt is the only file allowed to change: remove() fails the check if no log was written,
    // and everything else must match the snapshot taken before the run.
    QMap<QString, QByteArray> written = qmtest::TreeContents(run.appData);
    QVERIFY(written.remove("Quellmore/Quellmore/log.txt"));
    QCOMPARE(written, run.appDataBefore);
}

QTEST_MAIN(TestCorvaleUnattended)
#include "tst_corvale_unattended.moc"
