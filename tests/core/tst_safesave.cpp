// The safe save: a write that fails (a file-size limit, a full file system) leaves the earlier file
// as it was, leaves no temporary file behind and gives the system's reason. Targets that are no
// regular files are refused before anything is written; links are followed as the kernel's rule
// for shared folders allows, or replaced where the caller says so.
#include "core/SafeSave.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/WriteFailures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(qmtest::Special)
Q_DECLARE_METATYPE(SafeSave::Links)

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Saves `size` bytes of 'n' in pieces of `piece` bytes; the reason of a failure, or "saved".
QString Save(const QString &path, qint64 size, qint64 piece)
{
    SafeSave::Writer w(path);
    bool ok = w.Open();
    const QByteArray chunk(int(piece), 'n');
    for (qint64 done = 0; ok && done < size; done += piece)
        ok = w.Write(chunk.constData(), qMin(piece, size - done));
    ok = ok && w.Commit();
    return ok ? QStringLiteral("saved") : w.ErrorString();
}

// The child of fullFileSystem: runs inside the tiny file system.
int RunSaveChild(const QString &path, qint64 size)
{
    std::printf("%s\n", qPrintable(Save(path, size, 4096)));
    return 0;
}

}   // namespace

class TestSafeSave : public QObject {
    Q_OBJECT

private slots:
    void failedWriteLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QByteArray>("before");   // "<missing>": no earlier file
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("piece");
        const QByteArray earlier("[Quellmore]\nTheme=Dark\n");
        // The last piece fails: what a buffered save used to lose.
        QTest::newRow("one piece") << earlier << qint64(100000) << qint64(100000);
        QTest::newRow("many small pieces") << earlier << qint64(100000) << qint64(3000);
        QTest::newRow("piece ending at the limit, then one more") << earlier << qint64(65537) << qint64(65536);
        QTest::newRow("no earlier file") << QByteArray("<missing>") << qint64(100000) << qint64(7000);
    }
    void failedWriteLeavesTheFileAsItWas()
    {
        QFETCH(QByteArray, before);
        QFETCH(qint64, size);
        QFETCH(qint64, piece);
        QTemporaryDir dir;
        const QString path = dir.filePath("target.ini");
        if (before != "<missing>")
            WriteAll(path, before);
        QString result;
        {
            FileSizeLimit limit(65536);
            QVERIFY(limit.ok());
            result = Save(path, size, piece);
        }
        QCOMPARE(result, QStringLiteral("File too large"));
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 before == "<missing>" ? QStringList() : QStringList{"target.ini"});
    }

    void successfulSaveReplacesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.vrel");
        WriteAll(path, "old content that is longer than the new one");
        QString error;
        QVERIFY2(SafeSave::WriteFile(path, "new", &error), qPrintable(error));
        QCOMPARE(ReadAll(path), QByteArray("new"));
        QVERIFY2(SafeSave::WriteFile(path, {}, &error), qPrintable(error));
        QCOMPARE(ReadAll(path), QByteArray());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.vrel"});
    }

    // A replaced file keeps its permissions; a new one gets those the umask leaves.
    void permissions_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("mode");
        QTest::newRow("replaced file") << true << 0604;
        QTest::newRow("new file") << false << 0666;
    }
    void permissions()
    {
        QFETCH(bool, earlier);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("image.iso");
        if (earlier) {
            WriteAll(path, "old");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        }
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QVERIFY(SafeSave::WriteFile(path, "new"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), earlier ? mode : int(mode & ~mask));
    }

    // Nothing is written to what is no regular file, and it stays what it was: the reader of a
    // FIFO gets nothing, a device no byte.
    void targetsThatAreNoFiles_data()
    {
        QTest::addColumn<qmtest::Special>("kind");
        QTest::addColumn<SafeSave::Links>("links");
        QTest::newRow("folder") << qmtest::Special::Folder << SafeSave::Links::Follow;
        QTest::newRow("FIFO") << qmtest::Special::Fifo << SafeSave::Links::Follow;
        QTest::newRow("FIFO with a reader") << qmtest::Special::FifoWithReader << SafeSave::Links::Follow;
        QTest::newRow("FIFO with a reader, links replaced") << qmtest::Special::FifoWithReader << SafeSave::Links::Replace;
        QTest::newRow("device through a link") << qmtest::Special::Device << SafeSave::Links::Follow;
        QTest::newRow("socket") << qmtest::Special::Socket << SafeSave::Links::Follow;
    }
    void targetsThatAreNoFiles()
    {
        QFETCH(qmtest::Special, kind);
        QFETCH(SafeSave::Links, links);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.iso");
        qmtest::SpecialTarget target(kind, path);
        QCOMPARE(SafeSave::TargetRefusal(path, links), target.Refusal());
        SafeSave::Writer w(path, links);
        QVERIFY(!w.Open());
        QCOMPARE(w.ErrorString(), target.Refusal());
        QVERIFY(!w.Write(QByteArray("data")));
        QVERIFY(!w.Commit());
        QCOMPARE(target.Received(), QByteArray());
        QVERIFY(target.Unchanged());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"out.iso"});
    }

    // The kernel's rule for links in shared folders (protected_symlinks), for every owner.
    void mayFollowLink_data()
    {
        QTest::addColumn<unsigned>("linkOwner");
        QTest::addColumn<unsigned>("folderOwner");
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<bool>("everyoneWrites");
        QTest::addColumn<bool>("followed");
        const unsigned me = 1000, other = 2000, root = 0;   // the follower is `me`
        QTest::newRow("another user's link in /tmp") << other << root << true << true << false;
        QTest::newRow("my link in /tmp") << me << root << true << true << true;
        QTest::newRow("root's link in /tmp") << root << root << true << true << true;
        QTest::newRow("the folder owner's link in a shared folder") << other << other << true << true << true;
        QTest::newRow("another user's link, sticky, writable by a group") << other << root << true << false << true;
        QTest::newRow("another user's link, writable by everyone, not sticky") << other << root << false << true << true;
        QTest::newRow("another user's link in a private folder") << other << me << false << false << true;
    }
    void mayFollowLink()
    {
        QFETCH(unsigned, linkOwner);
        QFETCH(unsigned, folderOwner);
        QFETCH(bool, sticky);
        QFETCH(bool, everyoneWrites);
        QFETCH(bool, followed);
        const unsigned mode = S_IFDIR | 0775 | (sticky ? S_ISVTX : 0) | (everyoneWrites ? S_IWOTH : 0);
        QCOMPARE(SafeSave::MayFollowLink(linkOwner, folderOwner, mode, 1000), followed);
    }

    // A link at the target: followed to the file it leads to, unless another user planted it in a
    // shared folder (rows with another owner need root: lchown); replaced, never followed, with
    // Links::Replace.
    void linksAtTheTarget_data()
    {
        QTest::addColumn<bool>("shared");         // the link lies in a sticky folder everyone writes to
        QTest::addColumn<bool>("othersLink");     // the link belongs to another user
        QTest::addColumn<bool>("othersFolder");   // the folder belongs to the link's owner
        QTest::addColumn<SafeSave::Links>("links");
        QTest::addColumn<QString>("outcome");   // "followed", "replaced" or "refused"
        QTest::newRow("my link") << false << false << false << SafeSave::Links::Follow << "followed";
        QTest::newRow("my link in a shared folder") << true << false << false << SafeSave::Links::Follow << "followed";
        QTest::newRow("another user's link in a shared folder") << true << true << false << SafeSave::Links::Follow << "refused";
        QTest::newRow("another user's link in a shared folder of theirs")
            << true << true << true << SafeSave::Links::Follow << "followed";
        QTest::newRow("another user's link in my folder") << false << true << false << SafeSave::Links::Follow << "followed";
        QTest::newRow("my link, replaced") << false << false << false << SafeSave::Links::Replace << "replaced";
        QTest::newRow("another user's link in a shared folder, replaced")
            << true << true << false << SafeSave::Links::Replace << "replaced";
    }
    void linksAtTheTarget()
    {
        QFETCH(bool, shared);
        QFETCH(bool, othersLink);
        QFETCH(bool, othersFolder);
        QFETCH(SafeSave::Links, links);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        const QString victim = dir.filePath("home/.bashrc");
        QDir().mkpath(dir.filePath("home"));
        WriteAll(victim, "alias ls='ls -F'\n");
        const QString folder = dir.filePath("shared");
        const unsigned linkOwner = othersLink ? qmtest::kOtherUser : ::geteuid();
        if (othersLink && ::geteuid() != 0)
            QSKIP("only root can give a link another user's id");
        if (shared)
            qmtest::MakeSharedFolder(folder, othersFolder ? linkOwner : ::geteuid());
        else
            QDir().mkpath(folder);
        const QString link = folder + "/out.iso";
        QVERIFY(qmtest::PlantLink(link, victim, linkOwner));
        QString error;
        const bool saved = SafeSave::WriteFile(link, "IMAGE", &error, links);
        if (outcome == "refused") {
            QVERIFY(!saved);
            QCOMPARE(error, QStringLiteral("\"%1\" is a link of another user in a folder that everyone may write to; it "
                                           "is not followed")
                                .arg(link));
            QCOMPARE(SafeSave::TargetRefusal(link, links), error);
        } else {
            QVERIFY2(saved, qPrintable(error));
            QVERIFY(SafeSave::TargetRefusal(link, links).isEmpty());
        }
        QCOMPARE(ReadAll(victim), outcome == "followed" ? QByteArray("IMAGE") : QByteArray("alias ls='ls -F'\n"));
        QCOMPARE(QFileInfo(link).isSymLink(), outcome != "replaced");
        if (outcome == "replaced")
            QCOMPARE(ReadAll(link), QByteArray("IMAGE"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"out.iso"});
    }

    // A replaced link that leads nowhere: its target is not created.
    void replacedLinkCreatesNothingWhereItLeads()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("log.txt");
        QVERIFY(QFile::link(dir.filePath("elsewhere/new.txt"), link));
        QDir().mkpath(dir.filePath("elsewhere"));
        QVERIFY(SafeSave::WriteFile(link, "log", nullptr, SafeSave::Links::Replace));
        QCOMPARE(ReadAll(link), QByteArray("log"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QDir(dir.filePath("elsewhere")).isEmpty());
    }

    void writesAfterAFailureDoNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x");
        WriteAll(path, "kept");
        SafeSave::Writer w(path);
        QVERIFY(w.Open());
        {
            FileSizeLimit limit(10);
            QVERIFY(!w.Write(QByteArray(20, 'a')));
        }
        const QString reason = w.ErrorString();
        QVERIFY(!w.Write(QByteArray("b")));
        QVERIFY(!w.Commit());
        QCOMPARE(w.ErrorString(), reason);
        QCOMPARE(ReadAll(path), QByteArray("kept"));
    }

    void openFailureGivesTheReason()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!SafeSave::WriteFile(dir.filePath("missing/x.ini"), "x", &error));
        QVERIFY2(error.contains("No such file or directory"), qPrintable(error));
    }

    // A BIN image, its CD-Text file and its sheet put in place together: stopped before any step
    // (a kill there), the sheet present always describes the data beside it; the earlier trio
    // stays whole until its sheet goes, and a failure to open a file changes nothing.
    void pairGoesInPlaceTogether_data()
    {
        QTest::addColumn<int>("stopBefore");     // a SafeSave::PairStep; -1: none
        QTest::addColumn<QStringList>("left");   // the contents of bin, cdt and cue afterwards
        QTest::newRow("not stopped") << -1 << QStringList{"new bin", "new cdt", "new cue"};
        QTest::newRow("stopped before the earlier sheet goes")
            << int(SafeSave::PairStep::RemoveOldDescription) << QStringList{"old bin", "old cdt", "old cue"};
        QTest::newRow("stopped before the data goes in place")
            << int(SafeSave::PairStep::PlaceData) << QStringList{"old bin", "old cdt", "<missing>"};
        QTest::newRow("stopped between the data and its sheet")
            << int(SafeSave::PairStep::PlaceDescription) << QStringList{"new bin", "new cdt", "<missing>"};
    }
    void pairGoesInPlaceTogether()
    {
        QFETCH(int, stopBefore);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        const QStringList names{"disc.bin", "disc.cdt", "disc.cue"};
        for (const QString &name : names)
            WriteAll(dir.filePath(name), "old " + name.section('.', 1).toLatin1());
        SafeSave::Writer bin(dir.filePath("disc.bin")), cdt(dir.filePath("disc.cdt")), cue(dir.filePath("disc.cue"));
        QVERIFY(bin.Open() && bin.Write("new bin") && cdt.Open() && cdt.Write("new cdt") && cue.Open() && cue.Write("new cue"));
        QString error, failed;
        const bool placed = SafeSave::CommitPair({&bin, &cdt}, cue, &error, &failed,
                                                 [&](SafeSave::PairStep step) { return int(step) != stopBefore; });
        QCOMPARE(placed, stopBefore < 0);
        if (!placed)
            QCOMPARE(failed, dir.filePath("disc.cue"));
        QStringList contents;
        for (const QString &name : names)
            contents << QString::fromLatin1(ReadAll(dir.filePath(name)));
        QCOMPARE(contents, left);
    }

    // A real full file system: a tmpfs with 8 KiB free, in a namespace of its own.
    void fullFileSystem()
    {
        if (!TinyFileSystem::Available())
            QSKIP("this system lets no user mount a small file system (unshare -rm)");
        QTemporaryDir dir;
        const QString folder = dir.filePath("full");
        QDir().mkpath(folder);
        WriteAll(folder + "/quellmore.ini", "[Quellmore]\nTheme=Dark\n");
        QString output;
        const int code = TinyFileSystem::Run(folder, 1 << 20, 8192, QCoreApplication::applicationFilePath(),
                                             {"--save", folder + "/quellmore.ini", "100000"},
                                             QProcessEnvironment::systemEnvironment(), &output);
        QCOMPARE(code, 0);
        QCOMPARE(output.trimmed(), QStringLiteral("No space left on device"));
        QCOMPARE(ReadAll(folder + "/quellmore.ini"), QByteArray("[Quellmore]\nTheme=Dark\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"quellmore.ini"});
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--save") == 0)
        return RunSaveChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    QCoreApplication app(argc, argv);
    TestSafeSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safesave.moc"
