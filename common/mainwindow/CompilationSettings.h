// The data and image compilers' part of the settings file quellmore.ini: the burn settings read
// when the window is first shown, the window settings read when it is created and written when it
// closes. Each program passes its variant: the image maker reads no burn switches, keeps its
// label template under its own key and its disc size under [ISO], and writes no drive.
#pragma once

#include "common/burn/EngineOptions.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

class IniFile;

namespace mainwindow {

inline constexpr const char *kShared = "Quellmore";
inline constexpr const char *kWindow = "DataCD";
inline constexpr const char *kImageSection = "ISO";
inline constexpr quint32 kDefaultDiscColor = 0x00ABA601;

// The key of the volume-label template: CorvaleLabel or ISODiscLabel.
QString LabelKey(burn::Program program);

// The burn settings: the option fields the options dialog edits and the road applies
// (burn::OptionFields), and the shared keys the program only reads.
struct BurnSettings {
    burn::OptionFields Fields;
    bool Optimal = false, Sleep = true, SaveLog = true, Confirm = true;
    bool CompareBytes = false;   // read, without effect
    bool Joliet = false;         // read, without effect
    int Media = 0;               // the image maker's disc size ([ISO] Media), as read
    // How the verification reads bad sectors: the suite's read-error settings.
    TReadErrorCorrectionParams ReadErrors;
};

// `programFolder` supplies the default boot image (programFolder + "Dos622.img"). The image maker
// leaves the burn switches (Optimal, MultiLabel, BurnProof, Eject, Finalize, Verify, OPC,
// CompareBytes) at their defaults.
BurnSettings ReadBurnSettings(const IniFile &ini, const QString &programFolder, burn::Program program = burn::Program::Corvale);

struct WindowSettings {
    std::array<std::optional<int>, 4> Columns;   // only when present in the file
    std::optional<int> Height, Width;
    bool Maximized = false;
    int Device = 0;
    bool LowSpeed = false;
    int FS = 0;                              // 0..2; anything else reads as 0
    quint32 DiscColor = kDefaultDiscColor;   // 0x00BBGGRR; unreadable values give the default
    QString Theme;
    int Icons = 0;
};
WindowSettings ReadWindowSettings(const IniFile &ini);

// What a program writes when it closes, in this order: Maximized (and Height, Width when not
// maximized), Column1..4, then the drive (Device) or the disc size ([ISO] Media), whichever is
// set, and FS (when set) and DiscColor of the shared section.
struct WindowState {
    bool Maximized = false;
    int Height = 680, Width = 880;
    std::array<int, 4> Columns{360, 140, 200, 140};
    std::optional<int> Device = -1;
    std::optional<int> Media;
    std::optional<int> FS = 0;   // unset for a program without a file-system choice
    quint32 DiscColor = kDefaultDiscColor;
};
void WriteWindowSettings(IniFile &ini, const WindowState &state);

}   // namespace mainwindow
