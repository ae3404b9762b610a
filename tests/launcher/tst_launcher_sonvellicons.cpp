// The launcher's icon set reaches Sonvell's toolbar: every button shows the set's own image (not only
// the set's size), as the launcher's Icons setting chooses it.
#include "audiocompiler/unit_Main.h"
#include "tests/support/ToolbarImages.h"
#include "tests/support/WindowSandbox.h"

#include <QtTest>

class TestLauncherSonvellIcons : public QObject {
    Q_OBJECT
private slots:
    void init() { qmtest::NewWindowSandbox(m_fake, m_dir); }
    void cleanup()
    {
        unit_Translate::SetProgramFolderOverride({});
        m_fake.reset();
    }
    void toolbarFollowsTheIconSet_data() { qmtest::IconSetRows(); }
    void toolbarFollowsTheIconSet()
    {
        QFETCH(int, icons);
        QVERIFY(qmtest::SaveIconSet(icons));
        auto w = std::make_unique<sonvell::Tfrm_Main>(sonvell::ParseCommandLine({}));
        w->AutoStart = false;   // no engine start-up
        w->show();
        const QStringList wrong = qmtest::WrongToolbarImages({w->btn_Burn, w->btn_options, w->btn_Add, w->btn_Paste, w->btn_Edit,
                                                              w->btn_Up, w->btn_Down, w->btn_Remove, w->btn_Info, w->btn_Erase},
                                                             icons, w.get(), w->btn_Burn);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    }

private:
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestLauncherSonvellIcons)
#include "tst_launcher_sonvellicons.moc"
