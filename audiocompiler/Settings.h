// Sonvell's part of the settings file quellmore.ini: the burn and audio settings of the shared
// section, read when the window is first shown and written by the options dialog; the window
// settings of section "Sonvell", read when the window is created and written when it closes.
#pragma once

#include "common/WindowKeys.h"

#include <QString>

#include <array>

class IniFile;

namespace sonvell {

inline constexpr const char *kShared = "Quellmore";
inline constexpr const char *kWindow = "Sonvell";
inline constexpr quint32 kDefaultDiscColor = 0x00BAA601;
inline constexpr std::array<int, 4> kDefaultColumns{280, 200, 100, 250};

struct BurnSettings {
    bool Optimal = false;   // OptimalSpeed
    bool Sleep = false;     // PreventSleep
    bool SaveLog = true;    // SaveLogSetting
    bool Confirm = true;    // ConfirmSave
    bool BurnProof = true, Eject = true, OPC = true;
    bool CDText = true;          // write CD-Text
    bool Unicode = false;        // CD-Text in Unicode
    int Pause = 0;               // int_Pause: pause of new tracks, seconds (a damaged value is brought into 0..99)
    int Method = 1;              // 0 TAO, 1 DAO, 2 DAO/96
    int Cache = 128;             // Buffer, MB
    bool AudioLowSpeed = true;   // bool_LowSpeed
    bool Filename = false;       // b_Filename: title from the file name
    bool TempTracks = false;     // b_Temp: stored and shown only
    bool Normalize = false;      // stored and shown only
    int Volume = 100;            // int_Volume: stored and shown only
    bool operator==(const BurnSettings &) const = default;
};

// Keys of the shared section in the order Sonvell reads them; missing or unreadable keys give
// their defaults.
BurnSettings ReadBurnSettings(const IniFile &ini);

// What the options dialog saves, in its order: Eject, CDText, BurnProof, OPC, Unicode, Pause,
// Method, Cache, AudioLowSpeed, Filename, TempTracks, Volume, Normalize. The number of copies is
// never saved.
void WriteOptions(IniFile &ini, const BurnSettings &s);

// The engine's cache size in bytes for the Cache setting: 0 to 1024 MB (the options dialog's
// range); a damaged value outside it is brought into it.
int EngineCacheBytes(int cacheMB);

struct WindowSettings {
    WindowKeys::Geometry Geometry;           // section "Sonvell"
    int Device = 0;                          // SavedDevice
    quint32 DiscColor = kDefaultDiscColor;   // 0x00BBGGRR; unreadable values give the default
    QString Theme;
    int Icons = 0;
};
WindowSettings ReadWindowSettings(const IniFile &ini);

// What Sonvell writes when it closes: the geometry of section "Sonvell" (WindowKeys), then Device
// and DiscColor of the shared section.
struct WindowState {
    WindowKeys::GeometryState Geometry{false, 680, 880, kDefaultColumns};
    int Device = -1;
    quint32 DiscColor = kDefaultDiscColor;
};
void WriteWindowSettings(IniFile &ini, const WindowState &state);

}   // namespace sonvell
