/*
 * Derives every shared path from AppDataDir(), which reads the environment on each call, so the
 * paths follow changes to it. A relative XDG_CONFIG_HOME is passed over for the home folder's
 * .config. The Ensure functions create folders only, never files.
 */
#include "common/SettingsPaths.h"

#include <QDir>

namespace SettingsPaths {

namespace {
QString WithoutTrailingSlash(QString path)
{
    // Stops at one character so the root "/" survives: "/x//" gives "/x".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
}   // namespace

QString AppDataDir()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return WithoutTrailingSlash(appData);
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return WithoutTrailingSlash(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString SettingsFolder() { return AppDataDir() + QStringLiteral("/Quellmore/Quellmore/"); }
QString TempFolder() { return AppDataDir() + QStringLiteral("/Quellmore/Temp/"); }
QString SettingsFile() { return SettingsFolder() + QStringLiteral("quellmore.ini"); }
QString LogFile() { return SettingsFolder() + QStringLiteral("log.txt"); }

bool EnsureSettingsFolder() { return QDir().mkpath(SettingsFolder()); }
bool EnsureTempFolder() { return QDir().mkpath(TempFolder()); }

}   // namespace SettingsPaths
