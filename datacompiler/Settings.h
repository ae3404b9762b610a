// Corvale's part of the settings file quellmore.ini: the burn settings read when the window is
// first shown, the window settings read when it is created and written when it closes.
#pragma once

#include "common/burn/EngineOptions.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

class IniFile;

namespace corvale {

inline constexpr const char *kShared = "Quellmore";
inline constexpr const char *kWindow = "DataCD";
inline constexpr quint32 kDefaultDiscColor = 0x00ABA601;

// The burn settings: the option fields the options dialog edits and the burn road applies
// (burn::OptionFields), and the shared keys Corvale only reads.
struct BurnSettings {
    burn::OptionFields Fields;
    bool Optimal = false, Sleep = true, SaveLog = true, Confirm = true;
    bool CompareBytes = false;   // read, without effect
    bool Joliet = false;         // read, without effect
    // How the verification reads bad sectors: the suite's read-error settings.
    TReadErrorCorrectionParams ReadErrors;
};

// `programFolder` supplies the default boot image (programFolder + "Dos622.img").
BurnSettings ReadBurnSettings(const IniFile &ini, const QString &programFolder);

struct WindowSettings {
    std::array<std::optional<int>, 4> Columns;   // only when present in the file
    std::optional<int> Height, Width;
    bool Maximized = false;
    int Device = 0;
    bool LowSpeed = false;
    int FS = 0;                                  // 0..2; anything else reads as 0
    quint32 DiscColor = kDefaultDiscColor;       // 0x00BBGGRR; unreadable values give the default
    QString Theme;
    int Icons = 0;
};
WindowSettings ReadWindowSettings(const IniFile &ini);

// What Corvale writes when it closes, in this order: Maximized (and Height, Width when not
// maximized), Column1..4, then Device, FS and DiscColor of the shared section.
struct WindowState {
    bool Maximized = false;
    int Height = 680, Width = 880;
    std::array<int, 4> Columns{360, 140, 200, 140};
    int Device = -1;
    int FS = 0;
    quint32 DiscColor = kDefaultDiscColor;
};
void WriteWindowSettings(IniFile &ini, const WindowState &state);

}  // namespace corvale
