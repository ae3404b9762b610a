// Drevik's part of the settings file quellmore.ini (section "Quellmore"): the read-error options
// of the options dialog, read when the window is created and written by the dialog alone, and the
// shared keys Drevik only reads. How the options reach the engine for a copy.
#pragma once

#include "engine/api/EngineTypes.h"

#include <QString>

class IniFile;

namespace drevik {

inline constexpr int kCacheMin = 0;        // MB
inline constexpr int kCacheMax = 1024;     // MB
inline constexpr int kRetryIndexMax = 4;   // retry counts 1 to 5 are kept as indexes 0 to 4

// The main window's read-error fields, named as the window names them. The defaults are those of
// the options dialog's Default button.
struct CopyOptions {
    int Buffer = 80;            // engine cache in MB (CacheSize)
    int HardwareRetry = 1;      // index of the hardware retry count
    int SoftwareRetry = 1;      // index of the software retry count
    bool LowestSpeed = false;   // LowRead
    bool Retry = true;
    bool Blank = false;
    bool FullCapacity = true;
    bool operator==(const CopyOptions &) const = default;
};

struct Settings {
    CopyOptions Options;
    bool Sleep = true;     // PreventSleep
    bool SaveLog = true;   // SaveLogSetting
    QString Theme;
    int Icons = 0;
};

// Values outside their range are brought into it (the cache to 0..1024 MB, the retry indexes to
// 0..4).
Settings ReadSettings(const IniFile &ini);
// The options dialog's keys, in this order: LowRead, Retry, Blank, FullCapacity, CacheSize,
// HardwareRetry, SoftwareRetry.
void WriteOptions(IniFile &ini, const CopyOptions &options);

// What the engine is given for a copy.
struct EngineReadOptions {
    int ReadSpeed = -1;   // KB/s: 1 the lowest, else the drive's highest
    int CacheSize = 0;    // bytes
    TReadErrorCorrectionParams Errors;
};
// `maxReadSpeed`: the engine's MaxReadSpeed of the selected drive.
EngineReadOptions EngineOptionsFor(const CopyOptions &options, int maxReadSpeed);

}   // namespace drevik
