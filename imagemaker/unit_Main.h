// Tamberin's main window: the compilation window of the data compilers (common/mainwindow) aimed
// at an image file. No drive, write speed, medium checks, copies or verification: the Make command
// checks the boot image, the list and the free space of the target folder, and the make runs on
// the job road (burn::ImageMakeRoad) through the engine's image device. Its own settings, texts
// and command-line road (the path added and, with an image path, the make started at once).
#pragma once

#include "common/burn/ImageMakeRoad.h"
#include "common/mainwindow/CompilationSettings.h"
#include "common/mainwindow/CompilationWindow.h"
#include "imagemaker/CommandLine.h"

#include <functional>

namespace tamberin {

class Tfrm_Main : public TCompilationWindow {
    Q_OBJECT
public:
    explicit Tfrm_Main(const tamberin::CommandLine &commandLine = {}, QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    // ---- command-line fields (CompilationType, ParamPath and ParamExit are the window's) ----
    QString ParamDest;

    mainwindow::BurnSettings Burn;   // the option fields and the shared switches read at start-up
    QString ImagePath;               // the file of the last make
    // Chooses the image file (dlg_Save: "ISO Image File (*.iso)", asks before overwriting); empty
    // when cancelled. Replaceable for tests.
    std::function<QString()> ChooseImageFile;

    void LoadWindowSettings();
    void LoadBurnSettings();
    void SaveWindowSettings();
    void PrepareDiscLabel();
    void StartUp() override;
    void NewCompilation() override;

    // ---- options and the make ----
    void Options1Click();
    void ApplyEngineOptions();
    void btn_BurnClick();
    // The make into `path` after the free-space test; false when it was refused.
    bool MakeImage(const QString &path);
    void StartJob() override;
    burn::DataDiscJob JobInput() const;
    burn::JobSettings JobSettingsNow() const;

protected:
    QString &DiscTitle() override { return Burn.Fields.str_DiscTitle; }
    bool ConfirmSave() const override { return Burn.Confirm; }
    void FormClose() override;
    void FormShow() override;
    void TranslateMainWindow() override;
    bool ReplacesEmptyFolders() const override { return true; }

private:
    void CommandLineRoad();
    QString Title() const;
};

}   // namespace tamberin
