#pragma once
// Where the suite keeps its shared files. The base folder is $APPDATA when set, otherwise
// $XDG_CONFIG_HOME (default ~/.config). Folder paths end with '/'.

#include <QString>

namespace SettingsPaths {

QString AppDataDir();       // the base folder, without trailing '/'
QString SettingsFolder();   // <base>/Quellmore/Quellmore/
QString TempFolder();       // <base>/Quellmore/Temp/
QString SettingsFile();     // SettingsFolder() + "quellmore.ini"
QString LogFile();          // SettingsFolder() + "log.txt"

// Create the folder with any missing parent; false when that fails.
bool EnsureSettingsFolder();
bool EnsureTempFolder();

}   // namespace SettingsPaths
