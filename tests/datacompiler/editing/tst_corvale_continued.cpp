// A disc continued through Corvale's window on emulated drives (a CD-R and a DVD+RW): the first
// session is burned, a new window offers the open disc and imports it, the user edits the imported
// tree through the editor commands and adds files (replacing an imported file and an imported
// folder), and the new session, read back with an independent reader, holds exactly the edited
// tree with the old files' data. The command line's "-M" imports without asking.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "datacompiler/unit_Main.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/Fakes.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/Images.h"
#include "tests/support/Tools.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace tessamond::devices::emu;
using namespace qmtest;

namespace {

constexpr int kRunLimitMs = 120000;   // generous upper bound of one burn

bool WaitForJobEnd(corvale::Tfrm_Main &w)
{
    return QTest::qWaitFor([&] { return w.Job().State() == burn::JobState::Ended && w.pnl_Process->btn_Advance->isVisible(); },
                           kRunLimitMs);
}

QStringList Rows(corvale::Tfrm_Main &w)
{
    QStringList rows;
    for (int i = 0; i < w.lw_Files()->topLevelItemCount(); ++i)
        rows << w.lw_Files()->topLevelItem(i)->text(0);
    rows.sort(Qt::CaseInsensitive);
    return rows;
}

void Select(corvale::Tfrm_Main &w, const QString &name) { QVERIFY(w.Editor().SelectRow(name)); }

}   // namespace

class TestCorvaleContinued : public QObject {
    Q_OBJECT
    std::unique_ptr<platform::FakePlatform> m_fake;
    QTemporaryDir m_dir;

    std::unique_ptr<corvale::Tfrm_Main> Window(const QStringList &args)
    {
        auto w = std::make_unique<corvale::Tfrm_Main>(corvale::ParseCommandLine(args));
        w->AutoStart = false;
        w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
        w->show();
        w->StartUp();
        return w;
    }

    // A writer 'D' with a blank disc of `type`, described in the folder `name`.
    QString Drives(const QString &name, int type)
    {
        const QString folder = m_dir.filePath(name);
        Description d;
        d.drives << MakeDrive('D', type, -1, true, "QMEMU", "Writer");
        UseDrives(folder + "/drives.json", d);
        return folder;
    }

    // The first session: Docs\a.txt, Docs\Sub\deep.txt, Photos\p1.jpg, top.txt, keep.txt, in ISO 9660
    // with Joliet, so names keep their case.
    bool BurnFirstSession(const QString &folder)
    {
        const QString first = folder + "/first";
        WriteFile(first + "/Docs/a.txt", "alpha file");
        WriteFile(first + "/Docs/Sub/deep.txt", "deep down");
        WriteFile(first + "/top.txt", "on top");
        WriteFile(first + "/keep.txt", "old keep");
        WriteFile(first + "/Photos/p1.jpg", "old photo");
        m_fake->messages->shown.clear();
        auto w = Window({});
        if (!m_fake->messages->shown.isEmpty())
            return false;   // a blank disc has nothing to continue
        w->cb_FS->setCurrentIndex(1);
        w->Burn.Fields.AutoISO = false;
        w->Burn.Fields.ISOFileSystem = 1;
        w->drop_List = {first + "/Docs", first + "/Photos", first + "/top.txt", first + "/keep.txt"};
        w->AddFiles();
        w->txt_DiscName->setText("FIRSTLABEL");
        w->btn_Burn->click();
        const bool done = WaitForJobEnd(*w) && w->pnl_Process->mem_MainLog->toPlainText().contains("completed successfully");
        if (!done)
            qWarning("%s", qPrintable(w->pnl_Process->mem_MainLog->toPlainText()));
        return w->close() && done;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_fake = std::make_unique<platform::FakePlatform>();
        unit_Translate::SetProgramFolderOverride(m_dir.path());
        SettingsPaths::EnsureSettingsFolder();
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Confirm", false);
        QVERIFY(ini.UpdateFile());
    }
    void cleanupTestCase()
    {
        unit_Translate::SetProgramFolderOverride({});
        qunsetenv("QUELLMORE_EMULATED_DRIVES");
    }

    // A write-once disc gets a second session; a rewritable one is overwritten behind its data.
    void editedImportReachesTheNewSession_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<bool>("multiLabel");   // "Use original disc name for new sessions"
        QTest::newRow("CD-R") << int(mtcCD_R) << 2 << true;
        QTest::newRow("DVD+RW") << int(mtcDVD_PLUS_RW) << 1 << false;
    }
    void editedImportReachesTheNewSession()
    {
        QFETCH(int, type);
        QFETCH(int, sessions);
        QFETCH(bool, multiLabel);
        QM_REQUIRE_TOOLS("xorriso");
        const QString folder = Drives(QTest::currentDataTag(), type);
        QVERIFY(BurnFirstSession(folder));

        // A new window offers the open disc; Yes imports its session.
        m_fake->messages->shown.clear();
        m_fake->messages->answers = {QMessageBox::Yes};
        auto w = Window({});
        QVERIFY(!m_fake->messages->shown.isEmpty());
        QVERIFY(m_fake->messages->shown[0].text.startsWith("The inserted disc contains data, which can be updated."));
        QVERIFY(w->SuccessImport && w->Multisession);
        QCOMPARE(w->MultiDVD, sessions == 1);
        QCOMPARE(w->cb_FS->currentIndex(), 1);
        QVERIFY(!w->cb_FS->isEnabled());
        QCOMPARE(Rows(*w), (QStringList{"Docs", "keep.txt", "Photos", "top.txt"}));

        // The user's changes through the editor commands.
        mainwindow::EditorController &editor = w->Editor();
        QString typed;
        editor.AskName = [&](const QString &, const QString &, const QString &) { return std::optional(typed); };
        Select(*w, "top.txt");
        editor.btn_RemoveClick();
        Select(*w, "Docs");
        typed = "Papers";
        editor.btn_RenameClick();
        Select(*w, "Papers");
        editor.lw_FilesDblClick(w->lw_Files()->currentItem());
        QCOMPARE(w->str_GlobalPath, QStringLiteral("\\Papers"));
        Select(*w, "a.txt");
        typed = "b.txt";
        editor.btn_RenameClick();
        editor.btn_ParentClick();
        // New files and a folder, replacing an imported file and an imported folder.
        const QString add = folder + "/add";
        WriteFile(add + "/new.txt", "the second session's file");
        WriteFile(add + "/extra/x.txt", "extra");
        WriteFile(add + "/keep.txt", "new keep");
        WriteFile(add + "/Photos/p2.jpg", "new photo");
        m_fake->messages->answers = {QMessageBox::Yes, QMessageBox::Yes};   // overwrite keep.txt and Photos
        w->drop_List = {add + "/new.txt", add + "/extra", add + "/keep.txt", add + "/Photos"};
        w->AddFiles();
        QCOMPARE(Rows(*w), (QStringList{"extra", "keep.txt", "new.txt", "Papers", "Photos"}));
        // Imported items stay where the disc has them.
        Select(*w, "Papers");
        QVERIFY(!editor.CanDropOn(w->lw_Files()->findItems("extra", Qt::MatchExactly).value(0)));

        // The burn reloads the session and replays the changes; a continued rewritable disc is
        // not offered for erasing.
        m_fake->messages->shown.clear();
        w->Burn.Fields.AutoISO = false;
        w->Burn.Fields.ISOFileSystem = 1;
        w->Burn.Fields.MultiLabel = multiLabel;
        w->btn_Burn->click();
        QVERIFY(WaitForJobEnd(*w));
        const QString log = w->pnl_Process->mem_MainLog->toPlainText();
        QVERIFY2(log.contains("] Loading session") && log.contains("completed successfully"), qPrintable(log));
        QVERIFY(m_fake->messages->shown.isEmpty());
        // The new session's name: the imported one, or the template's.
        QCOMPARE(w->sdk_Burner().Options.VolumeLabel == "FIRSTLABEL", multiLabel);

        // Read the whole disc and extract the last session.
        TFoxBurnerSDK &sdk = w->sdk_Burner();
        QVERIFY(sdk.GetMediumInformation(0));
        QCOMPARE(sdk.MediumInformation.LastSession, sessions);
        QVERIFY(sdk.GetSessionInformation(0, sessions));
        const int start = sdk.SessionInformation.StartAddress;
        const QString iso = folder + "/disc.iso";
        bool copied = false;
        RunOnWorker([&] { copied = sdk.CreateImage(iso, "", ffISO, {1}, 8, false); });
        QVERIFY2(copied, qPrintable(sdk.LastErrorText()));
        QString error;
        QVERIFY2(ExtractImage(iso, folder + "/out", ImageReader::Xorriso, error, start), qPrintable(error));
        const QMap<QString, QByteArray> expected{
            {"Papers/", {}},          {"Papers/b.txt", "alpha file"},
            {"Papers/Sub/", {}},      {"Papers/Sub/deep.txt", "deep down"},
            {"keep.txt", "new keep"}, {"new.txt", "the second session's file"},
            {"extra/", {}},           {"extra/x.txt", "extra"},
            {"Photos/", {}},          {"Photos/p2.jpg", "new photo"},
        };
        QCOMPARE(TreeContents(folder + "/out", {.folders = true}), expected);
        QVERIFY(w->close());
    }

    // "-M" on the command line imports the disc's last session without a question; the path is
    // added beside it.
    void commandLineContinuesTheLastSession()
    {
        const QString folder = Drives("commandLine", mtcCD_R);
        QVERIFY(BurnFirstSession(folder));
        WriteFile(folder + "/cl/z.txt", "zed");
        m_fake->messages->shown.clear();
        auto w = Window({"ISO", folder + "/cl", "D", "-M"});
        QVERIFY(m_fake->messages->shown.isEmpty());
        QVERIFY(w->SuccessImport && w->Multisession);
        QCOMPARE(w->SessionToImport, 1);
        QVERIFY(!w->cb_FS->isEnabled());
        QVERIFY(w->SessionUsedSize > 0);
        QCOMPARE(Rows(*w), (QStringList{"cl", "Docs", "keep.txt", "Photos", "top.txt"}));
        QCOMPARE(w->int_TotalFiles, 6);   // five on the disc, one added
        QVERIFY(w->close());
    }
};

QTEST_MAIN(TestCorvaleContinued)
#include "tst_corvale_continued.moc"
