/*
 * Maps the launcher's settings to and from the keys of one IniFile section, and maps the UI19
 * number to and from the View enum.
 */
#include "launcher/Settings.h"

#include "common/IniFile.h"

namespace launcher {

namespace {
const QString S = QString::fromLatin1(kSection);
}   // namespace

std::optional<View> ViewFromUI19(int value)
{
    // Only 0, 1 and 2 name a view; for example, 3 or -1 gives no view.
    switch (value) {
    case 0: return View::Buttons;
    case 1: return View::Categories;
    case 2: return View::Icons;
    default: return std::nullopt;
    }
}

// Relies on the enum values being the UI19 numbers, which makes this the inverse of ViewFromUI19
// for every view.
int UI19FromView(View view) { return static_cast<int>(view); }

LauncherSettings ReadSettings(const IniFile &ini, int width, int height)
{
    LauncherSettings s;
    const auto boolean = [&](const char *key, bool def) { return ini.ReadBool(S, QString::fromLatin1(key), def); };
    const auto integer = [&](const char *key, int def) { return ini.ReadInteger(S, QString::fromLatin1(key), def); };
    s.AutoUpdate = boolean("AutoUpdate", true);
    s.AutoClose = boolean("AutoClose", false);
    s.Confirm = boolean("Confirm", false);
    s.Sleep = boolean("Sleep", true);
    s.Optimal = boolean("Optimal", false);
    s.SaveLog = boolean("SaveLog", true);
    s.Height = integer("Height", height);
    s.Width = integer("Width", width);
    // When the key is missing, UI19 falls back to 2, the icon view.
    s.UI19 = integer("UI19", 2);
    // Category is read only for the category view. For any other UI19 it stays unset, and
    // WriteSettings then skips the Category key.
    if (s.UI19 == 1)
        s.Category = integer("Category", 0);
    s.Theme = ini.ReadString(S, QStringLiteral("Theme"), {});
    s.Icons = integer("Icons", 0);
    return s;
}

void WriteSettings(IniFile &ini, const LauncherSettings &s)
{
    const auto boolean = [&](const char *key, bool value) { ini.WriteBool(S, QString::fromLatin1(key), value); };
    const auto integer = [&](const char *key, int value) { ini.WriteInteger(S, QString::fromLatin1(key), value); };
    boolean("AutoUpdate", s.AutoUpdate);
    boolean("AutoClose", s.AutoClose);
    boolean("Confirm", s.Confirm);
    boolean("Sleep", s.Sleep);
    boolean("Optimal", s.Optimal);
    integer("Height", s.Height);
    integer("Width", s.Width);
    boolean("SaveLog", s.SaveLog);
    integer("Icons", s.Icons);
    ini.WriteString(S, QStringLiteral("Theme"), s.Theme);
    integer("UI19", s.UI19);
    if (s.Category)
        integer("Category", *s.Category);
}

}   // namespace launcher
