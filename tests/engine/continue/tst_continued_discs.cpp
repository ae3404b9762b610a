// Continued discs end to end on emulated drives, read back per session by the engine and by
// independent readers, and the files of a written disc verified through its drive letter.
#include "common/burn/Verify.h"
#include "engine/api/EngineInterface.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedBackend.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/sessions/SectorSource.h"
#include "engine/sessions/SessionVolume.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

namespace emu = tessamond::devices::emu;
using namespace qmtest;
using Tree = QMap<QString, QByteArray>;   // "\DIR" -> "<dir>", "\DIR\FILE" -> contents

namespace {

const QByteArray kDir = "<dir>";

// Every item of a disc read through the component's reader, each file read to its end.
bool readTree(DiscFiles &disc, const QString &dir, Tree &out, QString &error)
{
    QVector<DiscEntry> entries;
    if (!disc.List(dir, entries, error))
        return false;
    for (const DiscEntry &e : entries) {
        const QString path = (dir == "\\" ? QString() : dir) + "\\" + e.name;
        if (e.directory) {
            out[path] = kDir;
            if (!readTree(disc, path, out, error))
                return false;
            continue;
        }
        const std::unique_ptr<DiscFile> file = disc.Open(path, error);
        if (!file)
            return false;
        QByteArray data;
        char buf[1000];   // not a multiple of the sector size
        qint64 n = 0;
        while ((n = file->Read(buf, sizeof buf)) > 0)
            data.append(buf, n);
        if (n < 0) {
            error = file->ErrorText();
            return false;
        }
        if (data.size() != file->Size()) {
            error = path + " ended early";
            return false;
        }
        out[path] = data;
    }
    return true;
}

// The tree xorriso extracts from the session at `sector` of a disc image.
bool xorrisoTree(const QString &image, qint64 sector, const QString &outDir, Tree &out, QString &label, QString &error)
{
    QString printed;
    if (!ExtractImage(image, outDir, ImageReader::Xorriso, error, sector, &printed))
        return false;
    for (const QString &line : printed.split('\n'))
        if (line.startsWith("Volume Id"))
            label = line.mid(line.indexOf(':') + 1).trimmed();
    const QMap<QString, QByteArray> files = TreeContents(outDir, {.folders = true});
    for (auto it = files.begin(); it != files.end(); ++it) {
        const bool folder = it.key().endsWith('/');
        out["\\" + QString(it.key()).replace('/', '\\').chopped(folder ? 1 : 0)] = folder ? kDir : it.value();
    }
    return true;
}

// The Joliet paths isoinfo lists for a session stored on its own (its first sector is `sector`).
bool isoinfoPaths(const QString &sessionImage, qint64 sector, QStringList &out, QString &error)
{
    const ProcessRun run = RunProcess("isoinfo", {"-i", sessionImage, "-N", QString::number(sector), "-J", "-f"},
                                      {.separateErrors = true});
    if (!run.ok) {
        error = run.output + run.errors;
        return false;
    }
    for (const QString &line : run.output.split('\n'))
        if (!line.trimmed().isEmpty())
            out << line.trimmed().replace('/', '\\');
    out.sort();
    return true;
}

// Where the data of an item of the session stored in `image` starts (an absolute sector).
qint64 itemSector(const QString &image, const QString &path)
{
    tessamond::sessions::FileSectorSource src;
    tessamond::sessions::SessionVolume volume;
    tessamond::sessions::Node node;
    tessamond::Status st;
    if (!src.open(image, st) || !volume.open(src, 0, st) || !volume.findNode(path, node, st) || node.runs.isEmpty())
        qFatal("%s: %s", qPrintable(path), qPrintable(st.text));
    return node.runs.first().block;
}

QStringList pathsOf(const Tree &tree)
{
    QStringList paths = tree.keys();
    paths.sort();
    return paths;
}

}   // namespace

class TestContinuedDiscs : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString desc_;

    bool activate(TFoxBurnerSDK &sdk, const emu::Description &d)
    {
        UseDrives(desc_, d);
        sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
        sdk.SetActive(true);
        return sdk.Active() && sdk.LastError() == 0 && sdk.GetDevices() && sdk.SetBurnDevice(1);
    }
    static emu::Drive writer(int type) { return MakeDrive('E', type, -1, true, "QMEMU", "Writer"); }
    QString source(const QString &name, const QByteArray &content) { return WriteFile(tmp_.filePath("src/" + name), content); }
    // One session: the earlier one imported (when there is one), the changes made, the burn.
    bool burnSession(TFoxBurnerSDK &sdk, bool continued, const QString &label, const std::function<bool()> &changes,
                     QString &error, TProjectType type = ptData)
    {
        sdk.ClearAll();
        sdk.SessionToContinue = continued ? 0 : -1;
        sdk.Options.VolumeLabel = label;
        sdk.Options.Switches.remove(osFinalize);
        sdk.Options.Switches.insert(osJolietFileSystem);
        if (!sdk.SetProjectType(type) || !changes()) {
            error = sdk.LastErrorText();
            return false;
        }
        bool ok = false;
        RunOnWorker([&] { ok = sdk.Prepare() && sdk.Burn(); });
        error = sdk.LastErrorText();
        return ok;
    }
    // The whole disc as an image file (the sessions at their own addresses).
    bool discImage(TFoxBurnerSDK &sdk, const QString &path)
    {
        bool ok = false;
        RunOnWorker([&] { ok = sdk.CreateImage(path, "", ffISO, {1}, 8, false); });
        return ok;
    }
    QString labelOfSession(TFoxBurnerSDK &sdk, int session, TProjectType type = ptData)
    {
        sdk.ClearAll();
        sdk.SessionToContinue = session;
        if (!sdk.SetProjectType(type) || !sdk.GetISOVolumeInformation())
            return "<" + sdk.LastErrorText() + ">";
        return sdk.ISOVolumeInformation.VolumeLabel;
    }

private slots:
    void init()
    {
        QDir(tmp_.path()).removeRecursively();
        QDir().mkpath(tmp_.path());
        desc_ = tmp_.filePath("drives.json");
    }
    void cleanup() { qunsetenv("QUELLMORE_EMULATED_DRIVES"); }

    // Three sessions with files added, removed and renamed between them. A CD-R and a BD-R keep
    // each session at its own address; a DVD+RW is grown in place, so only its newest tree is
    // addressed. The BD-R carries UDF 2.60 with a virtual allocation table beside ISO 9660; the
    // drive letter shows its UDF tree, xorriso and isoinfo its ISO side.
    void threeSessionsReadBackPerSession_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("project");
        QTest::newRow("CD-R, ISO 9660 and Joliet") << int(mtcCD_R) << int(ptData);
        QTest::newRow("DVD+RW, ISO 9660 and Joliet") << int(mtcDVD_PLUS_RW) << int(ptData);
        QTest::newRow("BD-R, ISO 9660, Joliet and UDF 2.60 (VAT)") << int(mtcBluray_R) << int(ptISOUDF);
    }
    void threeSessionsReadBackPerSession()
    {
        QFETCH(int, type);
        QFETCH(int, project);
        const bool inPlace = type == mtcDVD_PLUS_RW;
        QM_REQUIRE_TOOLS("xorriso", "isoinfo");
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << writer(type);
        QVERIFY(activate(sdk, d));
        sdk.UDFOptions.Version = uv260;
        sdk.UDFOptions.PartitionType = upVirtual;

        const QByteArray big(70000, 'b');   // spans many sectors and read blocks
        struct Round {
            QString label;
            std::function<bool()> changes;
            Tree expected;
        };
        const QVector<Round> rounds{
            {"ONE",
             [&] {
                 return sdk.AddFile(source("a.txt", "alpha"), "\\Docs", "") && sdk.AddFile(source("b.bin", big), "\\Docs", "")
                        && sdk.AddFile(source("Top File.txt", "on top"), "\\", "");
             },
             {{"\\Docs", kDir}, {"\\Docs\\a.txt", "alpha"}, {"\\Docs\\b.bin", big}, {"\\Top File.txt", "on top"}}},
            {"TWO",
             [&] {
                 return sdk.RemoveFile("Top File.txt", "\\") && sdk.RenameFile("\\Docs\\a.txt", "\\Docs\\Alpha.txt")
                        && sdk.AddFile(source("c.txt", "second session"), "\\New", "");
             },
             {{"\\Docs", kDir},
              {"\\Docs\\Alpha.txt", "alpha"},
              {"\\Docs\\b.bin", big},
              {"\\New", kDir},
              {"\\New\\c.txt", "second session"}}},
            {"THREE",
             [&] {
                 return sdk.RenameDir("\\Docs", "\\Papers") && sdk.RemoveFile("b.bin", "\\Papers")
                        && sdk.AddFile(source("d.txt", "third"), "\\", "");
             },
             {{"\\Papers", kDir},
              {"\\Papers\\Alpha.txt", "alpha"},
              {"\\New", kDir},
              {"\\New\\c.txt", "second session"},
              {"\\d.txt", "third"}}},
        };

        QVector<qint64> starts;
        for (int i = 0; i < rounds.size(); ++i) {
            const Round &r = rounds[i];
            QString error;
            QVERIFY2(burnSession(sdk, i > 0, r.label, r.changes, error, TProjectType(project)),
                     qPrintable(r.label + ": " + error));
            QVERIFY(sdk.GetMediumInformation(0));
            QCOMPARE(sdk.MediumInformation.LastSession, inPlace ? 1 : i + 1);
            QVERIFY(sdk.GetSessionInformation(0, sdk.MediumInformation.LastSession));
            starts << (inPlace ? 0 : sdk.SessionInformation.StartAddress);

            // xorriso agrees on the newest session of the disc as it is now.
            const QString image = tmp_.filePath(QStringLiteral("disc%1.iso").arg(i));
            QVERIFY2(discImage(sdk, image), qPrintable(sdk.LastErrorText()));
            Tree independent;
            QString label;
            QVERIFY2(xorrisoTree(image, starts.last(), tmp_.filePath(QStringLiteral("x%1").arg(i)), independent, label, error),
                     qPrintable(error));
            QCOMPARE(independent, r.expected);
            QCOMPARE(label, r.label);

            // What the drive letter shows now: the newest tree.
            const std::unique_ptr<DiscFiles> disc = sdk.OpenDiscFiles(sdk.DeviceIndexOfLetter('e'));
            QVERIFY2(disc, qPrintable(sdk.LastErrorText()));
            Tree got;
            QVERIFY2(readTree(*disc, "\\", got, error), qPrintable(error));
            QCOMPARE(got, r.expected);
            QCOMPARE(labelOfSession(sdk, 0, TProjectType(project)), r.label);
        }
        if (inPlace)
            return;

        // Every session of the CD-R keeps its own tree and label, for the engine and for the
        // independent readers.
        const QString image = tmp_.filePath("disc2.iso");
        emu::Medium m;
        QString error;
        tessamond::Status read;
        QVERIFY2(emu::readMedium(desc_, 'E', m, read), qPrintable(read.text));
        QCOMPARE(m.sessions.size(), 3);
        for (int s = 1; s <= 3; ++s) {
            const Tree &expected = rounds[s - 1].expected;
            const std::unique_ptr<DiscFiles> disc = sdk.OpenDiscFiles(1, s);
            QVERIFY2(disc, qPrintable(sdk.LastErrorText()));
            Tree got;
            QVERIFY2(readTree(*disc, "\\", got, error), qPrintable(error));
            QCOMPARE(got, expected);
            QCOMPARE(labelOfSession(sdk, s, TProjectType(project)), rounds[s - 1].label);

            // The image of the disc opens with its newest session from sector 0 on: the first
            // session's own descriptors are read where the disc keeps them, in its first track.
            Tree independent;
            QString label;
            QVERIFY2(xorrisoTree(s == 1 ? m.sessions[0].tracks[0].file : image, starts[s - 1],
                                 tmp_.filePath(QStringLiteral("s%1").arg(s)), independent, label, error),
                     qPrintable(error));
            QCOMPARE(independent, expected);
            QCOMPARE(label, rounds[s - 1].label);

            // isoinfo addresses a session stored on its own: the session's track file.
            QStringList listed;
            QVERIFY2(isoinfoPaths(m.sessions[s - 1].tracks[0].file, starts[s - 1], listed, error), qPrintable(error));
            QCOMPARE(listed, pathsOf(expected));
        }
    }

    // A disc whose first session another tool made is continued: its files stay readable.
    void foreignSessionContinued_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("xorriso") << "xorriso" << QStringList{"-as", "mkisofs", "-J", "-r", "-V", "OLD"};
        QTest::newRow("genisoimage") << "genisoimage" << QStringList{"-quiet", "-J", "-r", "-V", "OLD"};
    }
    void foreignSessionContinued()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QM_REQUIRE_TOOLS(tool, "xorriso");
        QString error;
        const QString tree = tmp_.filePath("old");
        const Tree old{{"\\Letters", kDir},
                       {"\\Letters\\Dear Sir.txt", "yours faithfully"},
                       {"\\Letters\\long.bin", QByteArray(50000, 'L')},
                       {"\\readme.txt", "first"}};
        for (auto it = old.begin(); it != old.end(); ++it)
            if (it.value() != kDir)
                WriteFile(tree + QString(it.key()).replace('\\', '/'), it.value());
        const QString first = tmp_.filePath("first.iso");
        const ProcessRun made = RunProcess(tool, args + QStringList{"-o", first, tree});
        QVERIFY2(made.ok, qPrintable(made.output));

        emu::Description d;
        emu::Drive w = writer(mtcCD_R);
        emu::Session s;
        s.tracks << emu::dataTrack(first);
        w.medium.sessions << s;
        w.medium.status = mtIncompleteDisk;
        d.drives << w;
        TFoxBurnerSDK sdk;
        QVERIFY(activate(sdk, d));
        QVERIFY2(burnSession(
                     sdk, true, "NEW", [&] { return sdk.AddFile(source("added.txt", "added"), "\\Letters", ""); }, error),
                 qPrintable(error));
        QVERIFY(sdk.GetSessionInformation(0, 2));
        const qint64 start = sdk.SessionInformation.StartAddress;
        const QString image = tmp_.filePath("disc.iso");
        QVERIFY2(discImage(sdk, image), qPrintable(sdk.LastErrorText()));

        Tree expected = old;
        expected["\\Letters\\added.txt"] = "added";
        Tree got;
        QString label;
        QVERIFY2(xorrisoTree(image, start, tmp_.filePath("x2"), got, label, error), qPrintable(error));
        QCOMPARE(got, expected);
        QCOMPARE(label, QStringLiteral("NEW"));
        // The image opens with the newest session from its start, as the disc does in a drive;
        // the disc keeps the first session as it was.
        got.clear();
        QVERIFY2(xorrisoTree(image, 0, tmp_.filePath("x0"), got, label, error), qPrintable(error));
        QCOMPARE(got, expected);
        QCOMPARE(label, QStringLiteral("NEW"));
        emu::Medium m;
        tessamond::Status read;
        QVERIFY2(emu::readMedium(desc_, 'E', m, read), qPrintable(read.text));
        got.clear();
        QVERIFY2(xorrisoTree(m.sessions[0].tracks[0].file, 0, tmp_.filePath("x1"), got, label, error), qPrintable(error));
        QCOMPARE(got, old);
        QCOMPARE(label, QStringLiteral("OLD"));
    }

    // Verification through the drive letter reads every file to its end through the engine (an
    // emulated drive has no mount folder); an unreadable sector fails the file or folder it lies
    // in, with a read error, never with data that looks complete.
    void verifyThroughTheDriveLetter_data()
    {
        QTest::addColumn<QString>("unreadableItem");   // empty: a good disc
        QTest::addColumn<int>("sectorInItem");
        QTest::addColumn<QString>("redLine");
        QTest::newRow("good disc") << QString() << 0 << QString();
        QTest::newRow("sector inside a file") << "\\Docs\\b.bin" << 20 << "Unable to read file E:/Docs/b.bin: ";
        QTest::newRow("last sector of a file") << "\\Docs\\b.bin" << 34 << "Unable to read file E:/Docs/b.bin: ";
        QTest::newRow("folder") << "\\Docs" << 0 << "Unable to read folder E:/Docs: ";
    }
    void verifyThroughTheDriveLetter()
    {
        QFETCH(QString, unreadableItem);
        QFETCH(int, sectorInItem);
        QFETCH(QString, redLine);
        emu::Description d;
        d.drives << writer(mtcCD_R);
        QString error;
        {
            TFoxBurnerSDK sdk;
            QVERIFY(activate(sdk, d));
            QVERIFY2(burnSession(
                         sdk, false, "DATA",
                         [&] {
                             return sdk.AddFile(source("a.txt", "alpha"), "\\Docs", "")
                                    && sdk.AddFile(source("b.bin", QByteArray(70000, 'b')), "\\Docs", "")
                                    && sdk.AddFile(source("empty.txt", ""), "\\", "");
                         },
                         error),
                     qPrintable(error));
        }
        if (!unreadableItem.isEmpty()) {
            emu::Medium m;
            tessamond::Status read;
            QVERIFY2(emu::readMedium(desc_, 'E', m, read), qPrintable(read.text));
            d.drives[0].faults.unreadable << emu::Unreadable{itemSector(m.sessions[0].tracks[0].file, unreadableItem)
                                                                 + sectorInItem,
                                                             1, -1};
        }
        TFoxBurnerSDK sdk;
        QVERIFY(activate(sdk, d));   // the written disc stays; only the fault is new
        const std::unique_ptr<DiscFiles> disc = sdk.OpenDiscFiles(sdk.DeviceIndexOfLetter('E'));
        QVERIFY2(disc, qPrintable(sdk.LastErrorText()));
        QStringList red;
        burn::VerifyCallbacks cb;
        cb.log = [&](const QString &line, burn::LogKind) { red << line; };
        const burn::VerifyResult r = burn::VerifyFiles(*disc, {}, cb);
        const auto [line, kind] = burn::VerifyResultLine(r);
        if (redLine.isEmpty()) {
            QCOMPARE(red, QStringList());
            QCOMPARE(r.checked, 3);
            QVERIFY2(line.endsWith("Verify process completed successfully (3 files checked)"), qPrintable(line));
            return;
        }
        QCOMPARE(red.size(), 1);
        QVERIFY2(red[0].startsWith(redLine) && red[0].size() > redLine.size(), qPrintable(red[0]));
        QCOMPARE(r.failed, 1);
        QCOMPARE(kind, burn::LogKind::Error);
        QVERIFY(line.endsWith("Verify process failed"));
        if (unreadableItem.endsWith(".bin")) {
            // Read directly: the bytes before the bad sector come, then an error instead of an end.
            const std::unique_ptr<DiscFile> file = disc->Open(unreadableItem, error);
            QVERIFY2(file, qPrintable(error));
            char buf[4096];
            qint64 n = 0, total = 0;
            while ((n = file->Read(buf, sizeof buf)) > 0)
                total += n;
            QCOMPARE(n, qint64(-1));
            QVERIFY(!file->ErrorText().isEmpty());
            QVERIFY(total < 70000);
        }
    }

    // Each tree of a session read on its own, under the names the engine said it records: UDF and
    // Joliet keep the names, plain ISO 9660 converts them; the trees point at the same data; a tree
    // the session does not have is refused as missing; paths in any of their usual forms.
    void treesOfASession()
    {
        emu::Description d;
        d.drives << writer(mtcDVD_PLUS_R);
        TFoxBurnerSDK sdk;
        QVERIFY(activate(sdk, d));
        QVector<TRecordedTree> recorded;
        QString error;
        QVERIFY2(burnSession(
                     sdk, false, "TREES",
                     [&] {
                         return sdk.AddFile(source("a.txt", "alpha"), "\\Docs", "")
                                && sdk.AddFile(source("Long name?.text", "long"), "\\", "") && sdk.Prepare()
                                && sdk.GetRecordedFiles(recorded);
                     },
                     error, ptISOUDF),
                 qPrintable(error));
        QCOMPARE(recorded.size(), 3);
        QCOMPARE(recorded[0].Tree, dtUDF);
        QCOMPARE(recorded[1].Tree, dtJoliet);
        QCOMPARE(recorded[2].Tree, dtISO9660);
        QMap<QString, qint64> firstSector;   // of \Docs\a.txt in each tree
        for (const TRecordedTree &t : recorded) {
            const std::unique_ptr<DiscFiles> disc = sdk.OpenDiscTree(1, 0, t.Tree);
            QVERIFY2(disc, qPrintable(sdk.LastErrorText()));
            QCOMPARE(t.Files.size(), 2);
            for (const TRecordedFile &f : t.Files) {
                const std::unique_ptr<DiscFile> file = disc->Open(f.RecordedPath, error);
                QVERIFY2(file, qPrintable(f.RecordedPath + ": " + error));
                QCOMPARE(file->Size(), f.Size);
                if (f.Path == "\\Docs\\a.txt")
                    firstSector[f.RecordedPath] = file->Extents().value(0).first;
            }
        }
        QCOMPARE(firstSector.keys(), (QStringList{"\\DOCS\\A.TXT", "\\Docs\\a.txt"}));
        QVERIFY(firstSector.first() > 0);
        QCOMPARE(firstSector.first(), firstSector.last());
        const std::unique_ptr<DiscFiles> udf = sdk.OpenDiscTree(1, 0, dtUDF);
        for (const char *path : {"\\Docs\\", "Docs", "\\\\Docs"}) {
            QVector<DiscEntry> entries;
            QVERIFY2(udf->List(path, entries, error) && entries.size() == 1 && entries[0].name == "a.txt",
                     qPrintable(QString::fromLatin1(path) + ": " + error));
        }
        QVERIFY(!sdk.OpenDiscTree(1, 0, dtRockRidge));
        QCOMPARE(sdk.LastError(), int(tessamond::Err::NoSuchTree));
    }

    // A session whose file system is damaged is refused with a clear error, for continuing and for
    // reading its files; nothing of it is taken as an empty disc.
    void damagedSessionRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no file system") << "zeros";
        QTest::newRow("root folder beyond the disc") << "root";
        QTest::newRow("a file's directory record damaged") << "record";
    }
    void damagedSessionRefused()
    {
        QFETCH(QString, damage);
        QM_REQUIRE_TOOLS("xorriso");
        QString error;
        source("x.txt", "x");
        const QString image = tmp_.filePath("first.iso");
        const ProcessRun made = RunProcess("xorriso", {"-as", "mkisofs", "-J", "-o", image, tmp_.filePath("src")});
        QVERIFY2(made.ok, qPrintable(made.output));
        QFile f(image);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray data = f.readAll();
        if (damage == "zeros") {
            data.fill(0);
        } else if (damage == "record") {
            // The record of x.txt, in the ISO 9660 and in the Joliet tree, gets a broken length: the
            // reader leaves it out, and a continued session would silently lose the file.
            const QByteArray jolietName = QByteArray("\0x\0.\0t\0x\0t", 10);
            for (const QByteArray &name : {QByteArray("X.TXT;1"), jolietName}) {
                const int at = data.indexOf(name);
                QVERIFY(at > 33);
                data[at - 33] = 10;
            }
        } else {
            // Every descriptor's root record points far beyond the end of the disc.
            for (int sector = 16; data.mid(sector * 2048 + 1, 5) == "CD001" && quint8(data[sector * 2048]) != 255; ++sector) {
                // The root record's extent, recorded both-endian at offset 158.
                qToLittleEndian<quint32>(0x70000000, data.data() + sector * 2048 + 158);
                qToBigEndian<quint32>(0x70000000, data.data() + sector * 2048 + 162);
            }
        }
        QVERIFY(f.seek(0) && f.write(data) == data.size());
        f.close();

        emu::Description d;
        emu::Drive w = writer(mtcCD_R);
        emu::Session s;
        s.tracks << emu::dataTrack(image);
        w.medium.sessions << s;
        w.medium.status = mtIncompleteDisk;
        d.drives << w;
        TFoxBurnerSDK sdk;
        QVERIFY(activate(sdk, d));
        sdk.SessionToContinue = 0;
        QVERIFY(!sdk.SetProjectType(ptData));
        // No file system at all does not suit; one that cannot be read fails as a read error.
        QCOMPARE(sdk.LastError(), int(damage == "zeros" ? tessamond::Err::IncompatibleSession : tessamond::Err::ReadFailed));
        QVERIFY2(sdk.LastErrorText().startsWith("Session 1 cannot be"), qPrintable(sdk.LastErrorText()));
        if (damage == "record")
            QVERIFY2(sdk.LastErrorText().contains("is left out"), qPrintable(sdk.LastErrorText()));

        const std::unique_ptr<DiscFiles> disc = sdk.OpenDiscFiles(1);
        if (!disc) {
            QVERIFY2(sdk.LastErrorText().startsWith("Session 1 cannot be read: "), qPrintable(sdk.LastErrorText()));
            return;
        }
        QStringList red;
        burn::VerifyCallbacks cb;
        cb.log = [&](const QString &line, burn::LogKind) { red << line; };
        const burn::VerifyResult r = burn::VerifyFiles(*disc, {}, cb);
        QCOMPARE(r.failed, 1);
        QCOMPARE(red.size(), 1);
        QVERIFY2(red[0].startsWith("Unable to read folder E:/: "), qPrintable(red[0]));
    }


    // The session imported for a continuation is the base of the new one: when another job adds a
    // session before the preparation, the preparation refuses instead of hiding that session's files.
    void sessionWrittenAfterTheImportIsNotHidden()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << writer(mtcCD_R);
        QVERIFY(activate(sdk, d));
        QString error;
        QVERIFY2(burnSession(
                     sdk, false, "FIRST", [&] { return sdk.AddFile(source("one.txt", "one"), "\\", ""); }, error),
                 qPrintable(error));
        sdk.ClearAll();
        sdk.SessionToContinue = 0;
        QVERIFY2(sdk.SetProjectType(ptData), qPrintable(sdk.LastErrorText()));
        {
            // Another program's burn, through a drive of its own.
            struct Bytes : tessamond::devices::DataSource {
                QByteArray data = QByteArray(64 * 2048, 'o');
                qint64 pos = 0;
                qint64 sizeBytes() const override { return data.size(); }
                bool read(char *buf, qint64 maxBytes, qint64 &got, tessamond::Status &) override
                {
                    got = std::min(maxBytes, data.size() - pos);
                    std::memcpy(buf, data.constData() + pos, size_t(got));
                    pos += got;
                    return true;
                }
            } other;
            struct Quiet : tessamond::devices::JobObserver {
                void progress(qint64, qint64, float) override {}
                void finalizing() override {}
                bool cancelled() override { return false; }
            } observer;
            tessamond::devices::EmulatedBackend backend(desc_);
            QVector<std::shared_ptr<tessamond::devices::Drive>> drives;
            tessamond::Status st;
            QVERIFY2(backend.start(st) && backend.scan(atSPTI, drives, st), qPrintable(st.text));
            QVERIFY2(drives.first()->writeDataSession(other, {}, observer, st), qPrintable(st.text));
        }
        QVERIFY(sdk.AddFile(source("two.txt", "two"), "\\", ""));
        bool ok = true;
        RunOnWorker([&] { ok = sdk.Prepare(); });
        QVERIFY(!ok);
        QCOMPARE(sdk.LastError(), int(tessamond::Err::MediumChanged));
        QVERIFY2(sdk.LastErrorText().contains("was written or erased by another job"), qPrintable(sdk.LastErrorText()));
        emu::Medium m;
        tessamond::Status read;
        QVERIFY(emu::readMedium(desc_, 'E', m, read));
        QCOMPARE(m.sessions.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestContinuedDiscs)
#include "tst_continued_discs.moc"
