// A continued disc end to end on an emulated CD-R: the first session is burned, the new
// compilation imports it, the user renames and removes imported items and adds a file, the burn
// reloads the session, replays the journal and writes the second session, whose tree is read back.
#include "common/burn/EngineOptions.h"
#include "common/burn/Preparation.h"
#include "common/editor/ChangeJournal.h"
#include "common/editor/EditorCommands.h"
#include "common/editor/SessionEngine.h"
#include "common/editor/SessionImport.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"

#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

using namespace editor;
using compilation::CompilationDocument;
using compilation::Totals;
namespace emu = tessamond::devices::emu;
using namespace qmtest;

namespace {

void Paths(pugi::xml_node node, QMap<QString, qint64> &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        out[CompilationDocument::NodePath(c)] = compilation::IsDir(c) ? -1 : c.attribute("size").as_llong();
        Paths(c, out);
    }
}

}   // namespace

class TestEditorContinued : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    compilation::ItemDateFormat dates_;

    QString Source(const QString &name, const QByteArray &content) { return WriteFile(tmp_.filePath(name), content); }
    compilation::NewItem Item(const QString &name, const QString &source = {})
    {
        compilation::NewItem i;
        i.Name = name;
        i.Date = compilation::NowDate(dates_);
        i.Source = source;
        i.Size = source.isEmpty() ? 0 : QFileInfo(source).size();
        return i;
    }
    // The burn of one copy as the data compiler runs it: project type, the continued session
    // reloaded with the journal, the local items handed over, the layout and the burn.
    bool Burn(TFoxBurnerSDK &sdk, CompilationDocument &doc, int fsIndex, const ContinuationOutcome *continued,
              const ChangeJournal &journal, const QString &label, QString &error)
    {
        sdk.Options.VolumeLabel = label;
        sdk.Options.Switches.remove(osFinalize);
        sdk.Options.Switches.insert(osJolietFileSystem);   // names keep their case
        sdk.SetProjectType(burn::ProjectTypeFor(false, fsIndex));
        sdk.ClearAll();
        if (continued) {
            SdkSessionEngine engine(sdk);
            const ReloadResult r = ReloadSession(engine, continued->sessionToImport, journal);
            if (!r.ok) {
                error = r.error;
                return false;
            }
        }
        burn::SdkProjectEngine project(sdk);
        QStringList log;
        burn::Preparation prep(project, {}, [&](const QString &line, burn::LogKind) { log << line; });
        prep.Run(doc.RootElement(), true);
        if (prep.Errors() || sdk.LastError()) {
            error = log.join('\n') + sdk.LastErrorText();
            return false;
        }
        bool ok = false;
        RunOnWorker([&] { ok = sdk.Burn(); });
        error = sdk.LastErrorText();
        return ok;
    }

private slots:
    void renamedAndRemovedItemsReachTheSecondSession()
    {
        emu::Description d;
        d.drives << MakeDrive('D', mtcCD_R, -1, true, "QMEMU", "Writer");
        UseDrives(tmp_.filePath("drives.json"), d);
        QString error;
        TFoxBurnerSDK sdk;
        sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
        sdk.SetActive(true);
        QVERIFY2(sdk.Active() && sdk.LastError() == 0, qPrintable(sdk.LastErrorText()));
        QVERIFY(sdk.GetDevices());
        QVERIFY(sdk.SetBurnDevice(1));

        // First session: \Docs\a.txt, \Docs\Sub\deep.txt, \top.txt.
        CompilationDocument first;
        const pugi::xml_node docs = first.AppendDir(first.RootElement(), Item("Docs"));
        first.AppendFile(docs, Item("a.txt", Source("a.txt", "alpha file")));
        first.AppendFile(first.AppendDir(docs, Item("Sub")), Item("deep.txt", Source("deep.txt", "deep down")));
        first.AppendFile(first.RootElement(), Item("top.txt", Source("top.txt", "on top")));
        QVERIFY2(Burn(sdk, first, 1, nullptr, {}, "FIRST", error), qPrintable(error));

        // A new compilation offers the open disc and imports its session.
        QVERIFY(sdk.GetMediumInformation(0));
        CompilationDocument doc;
        Totals totals;
        SdkSessionEngine engine(sdk);
        ContinuationAsk ask;
        ask.AskUpdate = [] { return true; };
        const ContinuationOutcome out = OfferContinuation(engine, doc, totals, sdk.MediumInformation, true, false, dates_, ask);
        QVERIFY2(out.import.ok, qPrintable(out.import.error));
        QVERIFY(out.multisession);
        QCOMPARE(out.import.fsIndex, 1);   // the session holds ISO 9660 only
        QCOMPARE(out.import.label, QStringLiteral("FIRST"));
        QCOMPARE(totals, (Totals{0, 3, 2}));
        QVERIFY(out.sessionUsedSize > 0);

        // The user's changes: folder renamed, a file in it renamed, an old file removed, one added.
        ChangeJournal journal;
        const EditorRules rules = EditorRules::DataCompiler();
        pugi::xml_node root = doc.RootElement();
        QCOMPARE(RenameItem(doc, doc.GetNode("Docs", root), "Papers", &journal).problem, NameProblem::None);
        const pugi::xml_node papers = doc.GetNode("Papers", root);
        QCOMPARE(RenameItem(doc, doc.GetNode("a.txt", papers), "b.txt", &journal).problem, NameProblem::None);
        RemoveItems(doc, {doc.GetNode("top.txt", root)}, totals, rules, &journal);
        doc.AppendFile(root, Item("new.txt", Source("new.txt", "the second session's file")));
        QMap<QString, qint64> expected;
        Paths(root, expected);

        QVERIFY2(Burn(sdk, doc, out.import.fsIndex, &out, journal, "SECOND", error), qPrintable(error));

        // Read the last session back.
        QVERIFY(sdk.GetMediumInformation(0));
        QCOMPARE(sdk.MediumInformation.LastSession, 2);
        CompilationDocument back;
        Totals backTotals;
        const ImportResult r = ImportSession(engine, back, back.RootElement(), 0, backTotals, dates_);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.label, QStringLiteral("SECOND"));
        QMap<QString, qint64> got;
        Paths(back.RootElement(), got);
        QCOMPARE(got, expected);

        // An independent reader sees the same tree in the second session, with the old files' data.
        QVERIFY(sdk.GetSessionInformation(0, 2));
        const QString iso = tmp_.filePath("disc.iso");
        bool copied = false;
        RunOnWorker([&] { copied = sdk.CreateImage(iso, "", ffISO, {1}, 8, false); });
        QVERIFY2(copied, qPrintable(sdk.LastErrorText()));
        QM_REQUIRE_TOOLS("xorriso");
        QVERIFY2(ExtractImage(iso, tmp_.filePath("out"), ImageReader::Xorriso, error, sdk.SessionInformation.StartAddress),
                 qPrintable(error));
        const QMap<QString, QByteArray> files = TreeContents(tmp_.filePath("out"), {.folders = true});
        QMap<QString, qint64> extracted;
        for (auto it = files.begin(); it != files.end(); ++it) {
            const bool folder = it.key().endsWith('/');
            extracted["\\" + QString(it.key()).chopped(folder ? 1 : 0).replace('/', '\\')] = folder ? -1 : it.value().size();
        }
        QCOMPARE(extracted, expected);
        QCOMPARE(files.value("Papers/b.txt"), QByteArray("alpha file"));
        sdk.SetActive(false);
        qunsetenv("QUELLMORE_EMULATED_DRIVES");
    }
};

namespace compilation {
char *toString(const Totals &t)
{
    return QTest::toString(QStringLiteral("size %1, files %2, folders %3").arg(t.Size).arg(t.Files).arg(t.Folders));
}
}   // namespace compilation

QTEST_GUILESS_MAIN(TestEditorContinued)
#include "tst_editor_continued.moc"
