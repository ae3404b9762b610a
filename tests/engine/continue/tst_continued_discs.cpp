// Continued discs end to end on emulated drives, read back per session by the engine and by
// independent readers, and the files of a written disc verified through its drive letter.
#include "common/burn/Verify.h"
#include "engine/api/EngineInterface.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/sessions/SectorSource.h"
#include "engine/sessions/SessionVolume.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace emu = tessamond::devices::emu;
using Tree = QMap<QString, QByteArray>;   // "\DIR" -> "<dir>", "\DIR\FILE" -> contents

namespace {

const QByteArray kDir = "<dir>";

template <typename F> void onWorker(F f)
{
    QThread *t = QThread::create(f);
    QEventLoop loop;
    QObject::connect(t, &QThread::finished, &loop, &QEventLoop::quit);
    t->start();
    loop.exec();
    t->wait();
    delete t;
}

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
    const QString xorriso = QStandardPaths::findExecutable("xorriso");
    QProcess x;
    x.start(xorriso, {"-osirrox", "on", "-load", "sbsector", QString::number(sector), "-indev", "stdio:" + image,
                      "-pvd_info", "-extract", "/", outDir});
    if (!x.waitForFinished(60000) || x.exitCode() != 0) {
        error = QString::fromLocal8Bit(x.readAllStandardError());
        return false;
    }
    for (const QByteArray &line : (x.readAllStandardOutput() + x.readAllStandardError()).split('\n'))
        if (line.startsWith("Volume Id"))
            label = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    QDirIterator it(outDir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        QFile::setPermissions(fi.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString rel = "\\" + QDir(outDir).relativeFilePath(fi.filePath()).replace('/', '\\');
        QFile f(fi.filePath());
        out[rel] = fi.isDir() ? kDir : (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return true;
}

// The Joliet paths isoinfo lists for a session stored on its own (its first sector is `sector`).
bool isoinfoPaths(const QString &sessionImage, qint64 sector, QStringList &out, QString &error)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("isoinfo"),
            {"-i", sessionImage, "-N", QString::number(sector), "-J", "-f"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QString::fromUtf8(line.trimmed()).replace('/', '\\');
    out.sort();
    return true;
}

QStringList pathsOf(const Tree &tree)
{
    QStringList paths = tree.keys();
    paths.sort();
    return paths;
}

}  // namespace

class TestContinuedDiscs : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString desc_;

    bool activate(TFoxBurnerSDK &sdk, const emu::Description &d)
    {
        QString error;
        if (!emu::writeDescription(desc_, d, error))
            qFatal("%s", qPrintable(error));
        qputenv("QUELLMORE_EMULATED_DRIVES", desc_.toUtf8());
        sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
        sdk.SetActive(true);
        return sdk.Active() && sdk.LastError() == 0 && sdk.GetDevices() && sdk.SetBurnDevice(1);
    }
    static emu::Drive writer(int type)
    {
        emu::Drive w;
        w.letter = 'E';
        w.product = QStringLiteral("Writer");
        w.medium.type = type;
        return w;
    }
    QString source(const QString &name, const QByteArray &content)
    {
        QDir(tmp_.path()).mkpath("src");
        QFile f(tmp_.filePath("src/" + name));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return f.fileName();
    }
    // One session: the earlier one imported (when there is one), the changes made, the burn.
    bool burnSession(TFoxBurnerSDK &sdk, bool continued, const QString &label, const std::function<bool()> &changes,
                     QString &error)
    {
        sdk.ClearAll();
        sdk.SessionToContinue = continued ? 0 : -1;
        sdk.Options.VolumeLabel = label;
        sdk.Options.Switches.remove(osFinalize);
        sdk.Options.Switches.insert(osJolietFileSystem);
        if (!sdk.SetProjectType(ptData) || !changes()) {
            error = sdk.LastErrorText();
            return false;
        }
        bool ok = false;
        onWorker([&] { ok = sdk.Prepare() && sdk.Burn(); });
        error = sdk.LastErrorText();
        return ok;
    }
    // The whole disc as an image file (the sessions at their own addresses).
    bool discImage(TFoxBurnerSDK &sdk, const QString &path)
    {
        bool ok = false;
        onWorker([&] { ok = sdk.CreateImage(path, "", ffISO, {1}, 8, false); });
        return ok;
    }
    QString labelOfSession(TFoxBurnerSDK &sdk, int session)
    {
        sdk.ClearAll();
        sdk.SessionToContinue = session;
        if (!sdk.SetProjectType(ptData) || !sdk.GetISOVolumeInformation())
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

    // Three sessions with files added, removed and renamed between them. A CD-R keeps each session
    // at its own address; a DVD+RW is grown in place, so only its newest tree is addressed.
    void threeSessionsReadBackPerSession_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("CD-R") << int(mtcCD_R);
        QTest::newRow("DVD+RW") << int(mtcDVD_PLUS_RW);
    }
    void threeSessionsReadBackPerSession()
    {
        QFETCH(int, type);
        const bool inPlace = type == mtcDVD_PLUS_RW;
        if (QStandardPaths::findExecutable("xorriso").isEmpty())
            QSKIP("xorriso is not installed");
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << writer(type);
        QVERIFY(activate(sdk, d));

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
             {{"\\Docs", kDir}, {"\\Docs\\Alpha.txt", "alpha"}, {"\\Docs\\b.bin", big}, {"\\New", kDir},
              {"\\New\\c.txt", "second session"}}},
            {"THREE",
             [&] {
                 return sdk.RenameDir("\\Docs", "\\Papers") && sdk.RemoveFile("b.bin", "\\Papers")
                        && sdk.AddFile(source("d.txt", "third"), "\\", "");
             },
             {{"\\Papers", kDir}, {"\\Papers\\Alpha.txt", "alpha"}, {"\\New", kDir}, {"\\New\\c.txt", "second session"},
              {"\\d.txt", "third"}}},
        };

        QVector<qint64> starts;
        for (int i = 0; i < rounds.size(); ++i) {
            const Round &r = rounds[i];
            QString error;
            QVERIFY2(burnSession(sdk, i > 0, r.label, r.changes, error), qPrintable(r.label + ": " + error));
            QVERIFY(sdk.GetMediumInformation(0));
            QCOMPARE(sdk.MediumInformation.LastSession, inPlace ? 1 : i + 1);
            QVERIFY(sdk.GetSessionInformation(0, sdk.MediumInformation.LastSession));
            starts << (inPlace ? 0 : sdk.SessionInformation.StartAddress);

            // xorriso agrees on the newest session of the disc as it is now.
            const QString image = tmp_.filePath(QStringLiteral("disc%1.iso").arg(i));
            QVERIFY2(discImage(sdk, image), qPrintable(sdk.LastErrorText()));
            Tree independent;
            QString label;
            QVERIFY2(xorrisoTree(image, starts.last(), tmp_.filePath(QStringLiteral("x%1").arg(i)), independent, label,
                                 error),
                     qPrintable(error));
            QCOMPARE(independent, r.expected);
            QCOMPARE(label, r.label);

            // What the drive letter shows now: the newest tree.
            const std::unique_ptr<DiscFiles> disc = sdk.OpenDiscFiles(sdk.DeviceIndexOfLetter('e'));
            QVERIFY2(disc, qPrintable(sdk.LastErrorText()));
            Tree got;
            QVERIFY2(readTree(*disc, "\\", got, error), qPrintable(error));
            QCOMPARE(got, r.expected);
            QCOMPARE(labelOfSession(sdk, 0), r.label);
        }
        if (inPlace)
            return;

        // Every session of the CD-R keeps its own tree and label, for the engine and for the
        // independent readers.
        const QString image = tmp_.filePath("disc2.iso");
        emu::Medium m;
        QString error;
        QVERIFY2(emu::readMedium(desc_, 'E', m, error), qPrintable(error));
        QCOMPARE(m.sessions.size(), 3);
        for (int s = 1; s <= 3; ++s) {
            const Tree &expected = rounds[s - 1].expected;
            const std::unique_ptr<DiscFiles> disc = sdk.OpenDiscFiles(1, s);
            QVERIFY2(disc, qPrintable(sdk.LastErrorText()));
            Tree got;
            QVERIFY2(readTree(*disc, "\\", got, error), qPrintable(error));
            QCOMPARE(got, expected);
            QCOMPARE(labelOfSession(sdk, s), rounds[s - 1].label);

            Tree independent;
            QString label;
            QVERIFY2(xorrisoTree(image, starts[s - 1], tmp_.filePath(QStringLiteral("s%1").arg(s)), independent, label,
                                 error),
                     qPrintable(error));
            QCOMPARE(independent, expected);
            QCOMPARE(label, rounds[s - 1].label);

            // isoinfo addresses a session stored on its own: the session's track file.
            if (QStandardPaths::findExecutable("isoinfo").isEmpty())
                continue;
            QStringList listed;
            QVERIFY2(isoinfoPaths(m.sessions[s - 1].tracks[0].file, starts[s - 1], listed, error), qPrintable(error));
            QCOMPARE(listed, pathsOf(expected));
        }
    }
};

QTEST_GUILESS_MAIN(TestContinuedDiscs)
#include "tst_continued_discs.moc"
