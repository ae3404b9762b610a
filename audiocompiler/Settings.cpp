/*
 * Moves burn and window settings between the ini file and their structs. Each key is read from the
 * shared section, with a default when it is missing. Window geometry goes to the window section.
 */
#include "audiocompiler/Settings.h"

#include "audiocompiler/TrackList.h"
#include "common/IniFile.h"

#include <algorithm>

namespace sonvell {

namespace {
// Converted once, so every read and write names the same two sections.
const QString S = QString::fromLatin1(kShared);
const QString W = QString::fromLatin1(kWindow);
}   // namespace

BurnSettings ReadBurnSettings(const IniFile &ini)
{
    BurnSettings b;
    const auto boolean = [&](const char *key, bool def) { return ini.ReadBool(S, QString::fromLatin1(key), def); };
    const auto integer = [&](const char *key, int def) { return ini.ReadInteger(S, QString::fromLatin1(key), def); };
    b.Optimal = boolean("Optimal", false);
    b.Sleep = boolean("Sleep", false);
    b.SaveLog = boolean("SaveLog", true);
    b.Confirm = boolean("Confirm", true);
    b.BurnProof = boolean("BurnProof", true);
    b.Eject = boolean("Eject", true);
    b.OPC = boolean("OPC", true);
    b.CDText = boolean("CDText", true);
    b.Unicode = boolean("Unicode", false);
    // Only Pause is corrected on reading. Method and Cache are kept as stored, and a Method
    // outside 0 to 2 leaves the engine's write method unchanged.
    b.Pause = ClampPause(integer("Pause", 0));
    b.Method = integer("Method", 1);
    b.Cache = integer("Cache", 128);
    b.AudioLowSpeed = boolean("AudioLowSpeed", true);
    b.Filename = boolean("Filename", false);
    b.TempTracks = boolean("TempTracks", false);
    b.Normalize = boolean("Normalize", false);
    b.Volume = integer("Volume", 100);
    return b;
}

void WriteOptions(IniFile &ini, const BurnSettings &s)
{
    const auto boolean = [&](const char *key, bool v) { ini.WriteBool(S, QString::fromLatin1(key), v); };
    const auto integer = [&](const char *key, int v) { ini.WriteInteger(S, QString::fromLatin1(key), v); };
    // Optimal, Sleep, SaveLog and Confirm are read but not written here, so their stored values
    // stay as they are.
    boolean("Eject", s.Eject);
    boolean("CDText", s.CDText);
    boolean("BurnProof", s.BurnProof);
    boolean("OPC", s.OPC);
    boolean("Unicode", s.Unicode);
    integer("Pause", s.Pause);
    integer("Method", s.Method);
    integer("Cache", s.Cache);
    boolean("AudioLowSpeed", s.AudioLowSpeed);
    boolean("Filename", s.Filename);
    boolean("TempTracks", s.TempTracks);
    integer("Volume", s.Volume);
    boolean("Normalize", s.Normalize);
}

// Clamping before the multiplication keeps the result within int: 1024 gives 1073741824, and so
// does 2048.
int EngineCacheBytes(int cacheMB) { return std::clamp(cacheMB, 0, 1024) * 1048576; }

WindowSettings ReadWindowSettings(const IniFile &ini)
{
    WindowSettings w;
    w.Geometry = WindowKeys::ReadGeometry(ini, W, kDefaultColumns);
    w.Device = ini.ReadInteger(S, QStringLiteral("Device"), 0);
    w.DiscColor = ini.ReadColor(S, QStringLiteral("DiscColor"), kDefaultDiscColor);
    w.Theme = ini.ReadString(S, QStringLiteral("Theme"), {});
    w.Icons = ini.ReadInteger(S, QStringLiteral("Icons"), 0);
    return w;
}

// Theme and Icons are read but not written here.
void WriteWindowSettings(IniFile &ini, const WindowState &s)
{
    WindowKeys::WriteGeometry(ini, W, s.Geometry);
    ini.WriteInteger(S, QStringLiteral("Device"), s.Device);
    ini.WriteColor(S, QStringLiteral("DiscColor"), s.DiscColor);
}

}   // namespace sonvell
