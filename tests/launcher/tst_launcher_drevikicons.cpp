// The launcher's icon set reaches Drevik's toolbar: every button shows the set's own image (not only
// the set's size), as the launcher's Icons setting chooses it.
#include "imagecopier/unit_Main.h"
#include "tests/support/ToolbarImages.h"
#include "tests/support/WindowSandbox.h"

#include <QtTest>

class TestLauncherDrevikIcons : public QObject {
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
        auto w = std::make_unique<drevik::Tfrm_Main>(drevik::ParseCommandLine({}));
        w->AutoStart = false;   // no engine start-up
        w->show();
        // The small buttons are squares as high as the Backup button, whatever their image.
        const QStringList wrong = qmtest::WrongToolbarImages({w->btn_Copy, w->btn_Info, w->btn_Erase, w->btn_Options}, icons,
                                                             w.get(), w->btn_Copy, false);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    }

private:
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestLauncherDrevikIcons)
#include "tst_launcher_drevikicons.moc"
