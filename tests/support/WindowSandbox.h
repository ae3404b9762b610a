// A fresh sandbox for a test that runs a program's window: English formats, the platform services
// faked, a new program folder, and neither a settings file nor a log left by the test before (the
// settings folder lies in the test's own APPDATA, tests/run-isolated.sh). Header only: the suites
// that use it link the common and platform libraries anyway.
#pragma once

#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "platform/Fakes.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <memory>

namespace qmtest {

inline void NewWindowSandbox(std::unique_ptr<platform::FakePlatform> &fake, std::unique_ptr<QTemporaryDir> &dir)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    fake = std::make_unique<platform::FakePlatform>();
    dir = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(dir->path());
    SettingsPaths::EnsureSettingsFolder();
    QFile::remove(SettingsPaths::SettingsFile());
    QFile::remove(SettingsPaths::LogFile());
}

}   // namespace qmtest
