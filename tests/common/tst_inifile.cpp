/*
 * Tests an INI settings store: names are read in any case and values as text, numbers, flags or
 * colours; edits leave every untouched line byte for byte; files are decoded on load and saved as
 * UTF-8; and UpdateFile merges its pending changes into what is on disk under a lock file.
 * Fixtures are either built in memory with LoadFromText and checked with ToText, or written to
 * temporary folders and read back as raw bytes. main doubles as a child writer: started with
 * "--ini-writer", it runs RunWriterChild instead of the test class, so one executable can race
 * several copies of itself against one file.
 */
#include "common/IniFile.h"
#include "tests/support/WriteFailures.h"
#include "tests/support/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include <memory>
#include <vector>

// A child process started by processesWritingAtOnceKeepTheirKeys: writes `count` keys "<prefix><n>" one
// update at a time.
static int RunWriterChild(const QString &path, const QString &prefix, int count)
{
    // Each key gets a fresh IniFile and its own UpdateFile, so every one of the count writes is a
    // separate load, merge and save that can interleave with the other children.
    for (int n = 0; n < count; ++n) {
        IniFile ini(path);
        ini.WriteInteger(QStringLiteral("Quellmore"), prefix + QString::number(n), n);
        // A failed update ends the child with exit code 1, which the parent's exitCode check
        // reports; 0 means all count keys were written.
        if (!ini.UpdateFile())
            return 1;
    }
    return 0;
}

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Fixture below: names in any case, value after the first '=', nothing trimmed or unquoted.
        QTest::newRow("exact") << "Quellmore"
                               << "Theme"
                               << "Dark";
        QTest::newRow("names in other case") << "QUELLMORE"
                                             << "theme"
                                             << "Dark";
        QTest::newRow("value after first equals") << "Quellmore"
                                                  << "Formula"
                                                  << "a=b=c";
        QTest::newRow("quotes kept") << "Quellmore"
                                     << "Quoted"
                                     << "\"x y\"";
        QTest::newRow("empty value") << "Quellmore"
                                     << "Empty"
                                     << "";
        // The file line "  Spaced  = v " matches the key "Spaced" because blanks around the key
        // name are dropped, yet the value keeps its own blanks, " v ".
        QTest::newRow("blanks around key name") << "Quellmore"
                                                << "Spaced"
                                                << " v ";
        // A line starting with ';' is a comment, so ";Hidden" finds nothing and the default comes
        // back.
        QTest::newRow("comment is no key") << "Quellmore"
                                           << ";Hidden"
                                           << "<default>";
        // "Other" matches the header "[ other ]" in another case and with blanks inside the
        // brackets; Theme lives only in [Quellmore].
        QTest::newRow("key of other section") << "Other"
                                              << "Theme"
                                              << "<default>";
        QTest::newRow("missing section") << "Nowhere"
                                         << "Theme"
                                         << "<default>";
        // Dup appears twice under "[ other ]"; the first line, 1, wins over the later 2.
        QTest::newRow("first of duplicates") << "Other"
                                             << "Dup"
                                             << "1";
    }
    void reading()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        IniFile ini;
        ini.LoadFromText(QStringLiteral("[Quellmore]\n"
                                        "Theme=Dark\n"
                                        "Formula=a=b=c\n"
                                        "Quoted=\"x y\"\n"
                                        "Empty=\n"
                                        "  Spaced  = v \n"
                                        ";Hidden=1\n"
                                        "[ other ]\n"
                                        "Dup=1\n"
                                        "Dup=2\n"));
        // "<default>" is the fallback that marks the rows where no key matched.
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
    }

    void typedValuesAndListing()
    {
        IniFile ini;
        // "$" marks a hexadecimal number: "$1F" reads as 31, and "$00ABA601" as the colour
        // 0x00ABA601.
        ini.LoadFromText(QStringLiteral("[A]\nN=$1F\nBad=12x\nB=0\nB2=7\nC=$00ABA601\n[B]\n"));
        QCOMPARE(ini.ReadInteger("a", "n", -1), 31);
        // "12x" is no whole number, so the default comes back rather than 12.
        QCOMPARE(ini.ReadInteger("A", "Bad", -1), -1);
        // For ReadBool "0" is false and any other number, here 7, true; a value that is no number
        // gives the default.
        QCOMPARE(ini.ReadBool("A", "B", true), false);
        QCOMPARE(ini.ReadBool("A", "B2", false), true);
        QCOMPARE(ini.ReadBool("A", "Bad", true), true);
        QCOMPARE(ini.ReadColor("A", "C", 0), 0x00ABA601u);
        // Keys are listed in file order with their own case, whatever case the section is asked
        // for in.
        QCOMPARE(ini.ReadSection("a"), QStringList({"N", "Bad", "B", "B2", "C"}));
        QCOMPARE(ini.ReadSections(), QStringList({"A", "B"}));
        QVERIFY(ini.SectionExists("b"));
        QVERIFY(ini.ValueExists("A", "c"));
        // C exists only in [A]; [B] has no keys at all.
        QVERIFY(!ini.ValueExists("B", "C"));
    }

    // Every line the change does not touch stays byte for byte, in place.
    void editingKeepsForeignLines_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        // CRLF endings, a comment, a foreign section with odd spacing and a line without '=': none
        // of these may be rewritten by an edit elsewhere.
        const QString base = QStringLiteral("; written by hand\r\n"
                                            "[Other Program]\r\n"
                                            "  Weird Key = spaced value \r\n"
                                            "odd line without equals\r\n"
                                            "\r\n"
                                            "[Quellmore]\r\n"
                                            "Device=1\r\n"
                                            "FS = 2\r\n"
                                            "\r\n"
                                            "[DataCD]\r\n"
                                            "Height=680\r\n");
        // The key is found in any case, and the file's own spelling "Device" is kept.
        QTest::newRow("change a value") << base << "write quellmore/device=3" << QString(base).replace("Device=1", "Device=3");
        // The key text before '=', blanks included, stays as written; only what follows '=' is
        // replaced, so "FS = 2" becomes "FS =0".
        QTest::newRow("change a value with blanks around '='")
            << base << "write Quellmore/fs=0" << QString(base).replace("FS = 2", "FS =0");
        // A new key goes right after the section's last key, before the blank line that separates
        // it from [DataCD], and takes the file's CRLF ending.
        QTest::newRow("new key at the end of its section")
            << base << "write Quellmore/Theme=Dark" << QString(base).replace("FS = 2\r\n", "FS = 2\r\nTheme=Dark\r\n");
        QTest::newRow("new section at the end") << base << "write ISO/Media=2" << base + "[ISO]\r\nMedia=2\r\n";
        QTest::newRow("delete a key") << base << "delete Quellmore/Device" << QString(base).replace("Device=1\r\n", "");
        // Erasing takes the header and its keys; the blank line before the header stays.
        QTest::newRow("erase a section") << base << "erase DataCD" << QString(base).replace("[DataCD]\r\nHeight=680\r\n", "");
        // The missing final line break is added before the new key, and the new lines use the
        // file's LF ending.
        QTest::newRow("no final line break, LF file") << "[A]\nX=1"
                                                      << "write A/Y=2"
                                                      << "[A]\nX=1\nY=2\n";
        // The value "1\n[B]\nY=2" would otherwise write a [B] header and a Y key; each line break
        // becomes a blank, giving the single line "X=1 [B] Y=2".
        QTest::newRow("line break in a value cannot add a key") << "[A]\n"
                                                                << "write A/X=1\n[B]\nY=2"
                                                                << "[A]\nX=1 [B] Y=2\n";
    }
    void editingKeepsForeignLines()
    {
        QFETCH(QString, input);
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        IniFile ini;
        ini.LoadFromText(input);
        // The operation is split by hand: verb before the first space, section before '/', key
        // before the first '=', value after it; "write A/X=1\n[B]\nY=2" gives section "A", key "X"
        // and value "1\n[B]\nY=2".
        const QString verb = operation.section(' ', 0, 0);
        const QString rest = operation.section(' ', 1, -1);
        const QString section = rest.section('/', 0, 0);
        const QString keyValue = rest.section('/', 1, -1);
        if (verb == "write")
            ini.WriteString(section, keyValue.section('=', 0, 0), keyValue.section('=', 1, -1));
        else if (verb == "delete")
            ini.DeleteKey(section, keyValue);
        else
            ini.EraseSection(section);
        QCOMPARE(ini.ToText(), expected);
    }

    void bytesOfOtherProgramsSurviveAFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quellmore.ini");
        // The foreign section, its comment and the CRLF endings must come back byte for byte; only
        // the FS line changes.
        const QByteArray original = "[Foreign]\r\nK=\xC3\xA9t\xC3\xA9\r\n; note\r\n[Quellmore]\r\nFS=1\r\n";
        qmtest::WriteFile(path, original);
        IniFile ini(path);
        ini.WriteInteger("Quellmore", "FS", 2);
        QVERIFY2(ini.UpdateFile(), qPrintable(ini.LastError()));
        QCOMPARE(qmtest::ReadFile(path), QByteArray(original).replace("FS=1", "FS=2"));
    }

    void windows1252FileIsReadAndSavedAsUtf8()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.ini");
        // Byte 0xE9 alone is no valid UTF-8, so the file is read as Windows-1252, giving é; saving
        // writes é as the UTF-8 pair C3 A9.
        qmtest::WriteFile(path, "[A]\nName=Caf\xE9\n");
        IniFile ini(path);
        QCOMPARE(ini.ReadString("A", "Name", ""), QString::fromUtf8("Café"));
        QVERIFY(ini.SaveToFile());
        QCOMPARE(qmtest::ReadFile(path), QByteArray("[A]\nName=Caf\xC3\xA9\n"));
    }

    // Two objects loaded before either wrote: each update keeps the other's key.
    void updateMergesWithWhatOthersWrote()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quellmore.ini");
        qmtest::WriteFile(path, "[Quellmore]\nDevice=0\n");
        // Both objects load Device=0 before either updates; if second wrote back only its own
        // loaded copy, Device would return to 0 and the test would fail.
        IniFile first(path), second(path);
        first.WriteInteger("Quellmore", "Device", 2);
        second.WriteString("Quellmore", "Theme", "Dark");
        // Deleting a key that no file holds is a pending change that must not disturb the merge.
        second.DeleteKey("Quellmore", "Missing");
        QVERIFY(first.UpdateFile());
        QVERIFY(second.UpdateFile());
        QCOMPARE(qmtest::ReadFile(path), QByteArray("[Quellmore]\nDevice=2\nTheme=Dark\n"));
        QCOMPARE(second.ReadInteger("Quellmore", "Device", -1), 2);   // holds the merged content
        QVERIFY(!second.HasChanges());
    }

    void updateRefusesToReplaceAnUnreadableFile()
    {
        // Root ignores the owner's permission bits, so the unreadable file could be read and the
        // check would prove nothing.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = dir.filePath("quellmore.ini");
        qmtest::WriteFile(path, "[Quellmore]\nKeep=1\n");
        // Write-only: UpdateFile cannot read what is on disk to merge with, and must fail rather
        // than replace the file with its own keys alone.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        IniFile ini(path);
        ini.WriteString("Quellmore", "New", "1");
        QVERIFY(!ini.UpdateFile());
        QVERIFY(!ini.LastError().isEmpty());
        // Read permission comes back only so the test can compare the bytes.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(qmtest::ReadFile(path), QByteArray("[Quellmore]\nKeep=1\n"));
    }

    // A write that cannot complete (here a file-size limit, as on a full disk) leaves every
    // program's sections in place and gives the system's reason; the changes stay pending.
    void failedWriteKeepsTheFile_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("UpdateFile") << true;
        QTest::newRow("SaveToFile") << false;
    }
    void failedWriteKeepsTheFile()
    {
        QFETCH(bool, update);
        QTemporaryDir dir;
        const QString path = dir.filePath("quellmore.ini");
        // The original is 3045 bytes, under the 4096-byte limit; adding [DataCD] with a
        // 3000-character value takes the file past it, so the write fails partway.
        const QByteArray original = "[Quellmore]\nTheme=Dark\n[Sonvell]\nHeight=600\n" + QByteArray(3000, ';') + "\n";
        qmtest::WriteFile(path, original);
        IniFile ini(path);
        ini.WriteString("DataCD", "Column1", QString(3000, 'x'));
        bool ok = true;
        {
            // The limit lives only in this block, so the retry below runs without it.
            FileSizeLimit limit(4096);
            ok = update ? ini.UpdateFile() : ini.SaveToFile();
        }
        QVERIFY(!ok);
        // The reason is the system's message for going over a file-size limit.
        QCOMPARE(ini.LastError(), QStringLiteral("File too large"));
        QCOMPARE(qmtest::ReadFile(path), original);
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files, QStringList{"quellmore.ini"});   // no temporary or lock file left behind
        // The failed write leaves its changes pending, which is what lets the retry write them.
        QVERIFY(ini.HasChanges());
        QVERIFY2(update ? ini.UpdateFile() : ini.SaveToFile(), qPrintable(ini.LastError()));
        QVERIFY(qmtest::ReadFile(path).contains("Column1=xxx"));
    }

    void updateIntoAMissingFolderFails()
    {
        QTemporaryDir dir;
        // The folder "missing" is never created, so neither the file nor its lock can be made
        // there.
        IniFile ini(dir.filePath("missing/quellmore.ini"));
        ini.WriteString("A", "B", "C");
        QVERIFY(!ini.UpdateFile());
        QVERIFY(!ini.LastError().isEmpty());
    }

    // Several programs writing at once lose no key of each other, and the lock they shared is
    // gone from the settings folder afterwards.
    void processesWritingAtOnceKeepTheirKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quellmore.ini");
        // Four children times 60 keys: the section must end with 240 keys, and any update lost to
        // a race shows as a smaller count or a -1.
        constexpr int kCount = 60;
        const QStringList prefixes{"A", "B", "C", "D"};
        std::vector<std::unique_ptr<QProcess>> writers;
        const QString self = QCoreApplication::applicationFilePath();
        for (const QString &prefix : prefixes) {
            writers.push_back(std::make_unique<QProcess>());
            // The child re-runs this executable, which main recognises by "--ini-writer" followed
            // by exactly path, prefix and count.
            writers.back()->start(self, {"--ini-writer", path, prefix, QString::number(kCount)});
        }
        for (auto &w : writers) {
            // Each child gets up to 120 seconds, as 240 locked read-merge-write cycles take turns.
            QVERIFY(w->waitForFinished(120000));
            QCOMPARE(w->exitCode(), 0);
        }
        IniFile result(path);
        QCOMPARE(result.ReadSection("Quellmore").size(), prefixes.size() * kCount);
        for (int n = 0; n < kCount; ++n)
            for (const QString &prefix : prefixes)
                QCOMPARE(result.ReadInteger("Quellmore", prefix + QString::number(n), -1), n);
        // Only the settings file remains: no lock or temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quellmore.ini"});
    }

    // A link planted under the lock's name is not followed: the update is refused with the
    // reason, the settings stay as they were, and the file the link leads to is neither created
    // nor changed.
    void linkAtTheLockIsNotFollowed_data()
    {
        QTest::addColumn<bool>("leadsToAFile");
        QTest::newRow("a link to a file") << true;
        QTest::newRow("a link that leads nowhere") << false;
    }
    void linkAtTheLockIsNotFollowed()
    {
        QFETCH(bool, leadsToAFile);
        QTemporaryDir dir;
        const QString path = dir.filePath("quellmore.ini");
        qmtest::WriteFile(path, "[Quellmore]\nKeep=1\n");
        const QString victim = dir.filePath("victim.txt");
        if (leadsToAFile)
            qmtest::WriteFile(victim, "keep");
        // The link is named like the lock for path; when leadsToAFile is false victim does not
        // exist, so following the link would create it.
        QVERIFY(QFile::link(victim, path + ".lock"));
        IniFile ini(path);
        ini.WriteString("Quellmore", "New", "1");
        QVERIFY(!ini.UpdateFile());
        // The exact reason names the lock path, so a failure for any other cause would not pass
        // here.
        QCOMPARE(ini.LastError(),
                 QStringLiteral("\"%1.lock\" is a symbolic link; a lock file is not opened through one").arg(path));
        QCOMPARE(qmtest::ReadFile(path), QByteArray("[Quellmore]\nKeep=1\n"));
        QCOMPARE(QFile::exists(victim), leadsToAFile);
        if (leadsToAFile)
            QCOMPARE(qmtest::ReadFile(victim), QByteArray("keep"));
    }

    void deleteFileRemovesEverything()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quellmore.ini");
        qmtest::WriteFile(path, "[Quellmore]\nA=1\n");
        QVERIFY(IniFile::DeleteFile(path));
        QVERIFY(!QFile::exists(path));
        // DeleteFile reports success again when the file is already gone.
        QVERIFY(IniFile::DeleteFile(path));                                          // nothing left to delete
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());   // no lock file either
        // A missing file reads as empty, so the default comes back.
        QCOMPARE(IniFile(path).ReadString("Quellmore", "A", "def"), QString("def"));
    }
};

int main(int argc, char **argv)
{
    // Checked before QCoreApplication and QTest see the arguments, which would not accept the
    // child's ones; atoi turns the count text into a number.
    if (argc == 5 && qstrcmp(argv[1], "--ini-writer") == 0)
        return RunWriterChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    QCoreApplication app(argc, argv);
    TestIniFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inifile.moc"
