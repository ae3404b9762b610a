// The launcher's keys of the shared section of quellmore.ini: read when the window is created,
// written when it closes and before every start of a task program.
#pragma once

#include <QString>

#include <optional>

class IniFile;

namespace launcher {

inline constexpr const char *kSection = "Quellmore";

// The three views and their `UI19` values.
enum class View { Buttons = 0, Categories = 1, Icons = 2 };
// The view a `UI19` value names; none for any other value (no view handler runs).
std::optional<View> ViewFromUI19(int value);
int UI19FromView(View view);

struct LauncherSettings {
    bool AutoUpdate = true;
    bool AutoClose = false;
    bool Confirm = false;
    bool Sleep = true;
    bool Optimal = false;
    int Height = 0;
    int Width = 0;
    bool SaveLog = true;
    int Icons = 0;
    QString Theme;
    int UI19 = 2;
    // Read only when UI19 is 1; written only when a category panel is shown.
    std::optional<int> Category;
};

// Missing keys give the defaults; `width` and `height` are the designed window size.
LauncherSettings ReadSettings(const IniFile &ini, int width, int height);
// Writes the twelve keys in their order (Category only when set).
void WriteSettings(IniFile &ini, const LauncherSettings &settings);

}   // namespace launcher
