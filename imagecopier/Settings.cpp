/*
 * Maps Drevik's keys in the "Quellmore" section of the settings file to Settings and back. It also
 * turns the stored options into the units the engine takes.
 */
#include "imagecopier/Settings.h"

#include "common/IniFile.h"

#include <QtGlobal>

namespace drevik {

namespace {
const QString S = QStringLiteral("Quellmore");
}   // namespace

Settings ReadSettings(const IniFile &ini)
{
    Settings s;
    // Every default passed here equals the struct's own default, so a missing key reads as the
    // Default button would set it.
    const auto boolean = [&](const char *key, bool def) { return ini.ReadBool(S, QString::fromLatin1(key), def); };
    const auto integer = [&](const char *key, int def) { return ini.ReadInteger(S, QString::fromLatin1(key), def); };
    s.Sleep = boolean("Sleep", true);
    s.SaveLog = boolean("SaveLog", true);
    s.Theme = ini.ReadString(S, QStringLiteral("Theme"), {});
    CopyOptions &o = s.Options;
    // Values outside the range are clamped: a CacheSize of 2000 reads as 1024, and a HardwareRetry
    // of 9 reads as index 4.
    o.Buffer = qBound(kCacheMin, integer("CacheSize", 80), kCacheMax);
    o.HardwareRetry = qBound(0, integer("HardwareRetry", 1), kRetryIndexMax);
    o.SoftwareRetry = qBound(0, integer("SoftwareRetry", 1), kRetryIndexMax);
    o.LowestSpeed = boolean("LowRead", false);
    o.Retry = boolean("Retry", true);
    o.Blank = boolean("Blank", false);
    o.FullCapacity = boolean("FullCapacity", true);
    s.Icons = integer("Icons", 0);
    return s;
}

void WriteOptions(IniFile &ini, const CopyOptions &o)
{
    ini.WriteBool(S, QStringLiteral("LowRead"), o.LowestSpeed);
    ini.WriteBool(S, QStringLiteral("Retry"), o.Retry);
    ini.WriteBool(S, QStringLiteral("Blank"), o.Blank);
    ini.WriteBool(S, QStringLiteral("FullCapacity"), o.FullCapacity);
    ini.WriteInteger(S, QStringLiteral("CacheSize"), o.Buffer);
    ini.WriteInteger(S, QStringLiteral("HardwareRetry"), o.HardwareRetry);
    ini.WriteInteger(S, QStringLiteral("SoftwareRetry"), o.SoftwareRetry);
}

EngineReadOptions EngineOptionsFor(const CopyOptions &o, int maxReadSpeed)
{
    EngineReadOptions e;
    e.ReadSpeed = o.LowestSpeed ? 1 : maxReadSpeed;
    // MB are turned into bytes: the default 80 gives 83,886,080, and the maximum of 1024 gives
    // 1,073,741,824, which still fits an int.
    e.CacheSize = o.Buffer * 1048576;
    e.Errors.ErrorCorrection = o.Retry;
    e.Errors.BlankBadSectors = o.Blank;
    // Indexes 0..4 become counts 1..5, so the default index 1 asks for 2 retries.
    e.Errors.HardwareRetryCount = o.HardwareRetry + 1;
    e.Errors.SoftwareRetryCount = o.SoftwareRetry + 1;
    return e;
}

}   // namespace drevik
