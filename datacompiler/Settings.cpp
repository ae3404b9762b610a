/*
 * Reads and writes Corvale's settings in an IniFile. ReadBurnSettings takes every key from the
 * shared section, each with its own default. ReadWindowSettings reads sizes and columns from the
 * window section and the rest from the shared section. WriteWindowSettings stores the closing
 * state back into the same two sections. Window sizes and columns come back empty when their key
 * is missing, so the caller can tell "not stored" apart from a stored value.
 */
#include "datacompiler/Settings.h"

#include "common/IniFile.h"

#include <QDir>

namespace corvale {

namespace {
// The section names as QStrings, built once so that every read and write below uses the same text.
const QString S = QString::fromLatin1(kShared);
const QString W = QString::fromLatin1(kWindow);
}  // namespace

BurnSettings ReadBurnSettings(const IniFile &ini, const QString &programFolder)
{
    BurnSettings b;
    // Each helper reads only from the shared section S and passes the key as Latin-1.
    const auto boolean = [&](const char *key, bool def) { return ini.ReadBool(S, QString::fromLatin1(key), def); };
    const auto integer = [&](const char *key, int def) { return ini.ReadInteger(S, QString::fromLatin1(key), def); };
    const auto text = [&](const char *key, const QString &def) { return ini.ReadString(S, QString::fromLatin1(key), def); };
    b.Optimal = boolean("Optimal", false);
    b.Sleep = boolean("Sleep", true);
    b.SaveLog = boolean("SaveLog", true);
    b.Dates = integer("Dates", 0);
    b.MultiLabel = boolean("MultiLabel", false);
    b.Confirm = boolean("Confirm", true);
    // A missing timestamp takes the date and time at the moment of reading, so it differs on every
    // run until it is stored.
    b.Created = ini.ReadDateTime(S, QStringLiteral("Created"), QDateTime::currentDateTime());
    b.Modified = ini.ReadDateTime(S, QStringLiteral("Modified"), QDateTime::currentDateTime());
    b.Accessed = ini.ReadDateTime(S, QStringLiteral("Accessed"), QDateTime::currentDateTime());
    b.BurnProof = boolean("BurnProof", true);
    b.Eject = boolean("Eject", true);
    b.Finalize = boolean("Finalize", false);
    b.Verify = boolean("Verify", false);
    b.OPC = boolean("OPC", true);
    b.CompareBytes = boolean("CompareBytes", false);
    b.BootImage = text("BootImage", {});
    // An empty or missing BootImage falls back to Dos622.img inside programFolder; for example
    // "/opt/q" gives "/opt/q/Dos622.img".
    if (b.BootImage.isEmpty())
        b.BootImage = QDir(programFolder).filePath(QStringLiteral("Dos622.img"));
    b.AutoBoot = boolean("AutoBoot", true);
    b.Emulation = integer("Emulation", 2);
    b.Bootplatform = integer("Bootplatform", 0);
    b.Sectors = text("Sectors", QStringLiteral("1"));
    b.Segment = text("Segment", QStringLiteral("1984"));
    b.Bootmessage = text("Bootmessage", QStringLiteral("Quellmore Boot Loader"));
    b.AutoISO = boolean("AutoISO", true);
    b.ISOFileSystem = integer("ISOFileSystem", 1);
    b.FileLength = integer("FileLength", 2);
    b.Joliet = boolean("Joliet", false);
    b.Depth = boolean("Depth", true);
    b.Ext = boolean("Ext", true);
    b.AutoUDF = boolean("AutoUDF", true);
    b.UDFVersion = integer("UDFVersion", 3);
    b.UDFPartition = integer("UDFPartition", 0);
    b.Abstr = text("Abstr", {});
    b.App = text("App", QStringLiteral("Quellmore"));
    b.Bibl = text("Bibl", {});
    b.Copyr = text("Copyr", {});
    b.DataPrep = text("DataPrep", {});
    b.Publisher = text("Publisher", {});
    b.VolumeSet = text("VolumeSet", {});
    b.SystemID = text("SystemID", {});
    // The disc title is stored under the key "CorvaleLabel", not under a key named after the
    // field.
    b.DiscTitle = text("CorvaleLabel", QString::fromLatin1(kDefaultLabel));
    b.Cache = integer("Cache", 128);
    return b;
}

WindowSettings ReadWindowSettings(const IniFile &ini)
{
    WindowSettings w;
    // Returns nothing when the key is absent; `def` is only what ReadInteger falls back to when
    // the key exists.
    const auto present = [&](const QString &key, int def) -> std::optional<int> {
        if (!ini.ValueExists(W, key))
            return std::nullopt;
        return ini.ReadInteger(W, key, def);
    };
    // Defaults for Column1 to Column4 in order, used only when the key exists.
    const int columnDefaults[4] = {360, 140, 200, 140};
    for (int i = 0; i < 4; ++i)
        w.Columns[i] = present(QStringLiteral("Column%1").arg(i + 1), columnDefaults[i]);
    w.Height = present(QStringLiteral("Height"), 680);
    w.Width = present(QStringLiteral("Width"), 880);
    w.Maximized = ini.ReadBool(W, QStringLiteral("Maximized"), false);
    // Device, LowSpeed, FS, DiscColor, Theme and Icons come from the shared section, not from the
    // window section.
    w.Device = ini.ReadInteger(S, QStringLiteral("Device"), 0);
    w.LowSpeed = ini.ReadBool(S, QStringLiteral("LowSpeed"), false);
    w.FS = ini.ReadInteger(S, QStringLiteral("FS"), 0);
    // A stored FS outside 0..2, such as 5 or -1, reads as 0.
    if (w.FS < 0 || w.FS > 2)
        w.FS = 0;
    w.DiscColor = ini.ReadColor(S, QStringLiteral("DiscColor"), kDefaultDiscColor);
    w.Theme = ini.ReadString(S, QStringLiteral("Theme"), {});
    w.Icons = ini.ReadInteger(S, QStringLiteral("Icons"), 0);
    return w;
}

void WriteWindowSettings(IniFile &ini, const WindowState &s)
{
    // When the window is maximized, Height and Width are not written, so the file keeps the last
    // unmaximized size.
    if (s.Maximized) {
        ini.WriteBool(W, QStringLiteral("Maximized"), true);
    } else {
        ini.WriteBool(W, QStringLiteral("Maximized"), false);
        ini.WriteInteger(W, QStringLiteral("Height"), s.Height);
        ini.WriteInteger(W, QStringLiteral("Width"), s.Width);
    }
    // The columns are written in every case, as Column1..Column4.
    for (int i = 0; i < 4; ++i)
        ini.WriteInteger(W, QStringLiteral("Column%1").arg(i + 1), s.Columns[i]);
    // These go to the shared section, matching where ReadWindowSettings reads them.
    ini.WriteInteger(S, QStringLiteral("Device"), s.Device);
    ini.WriteInteger(S, QStringLiteral("FS"), s.FS);
    ini.WriteColor(S, QStringLiteral("DiscColor"), s.DiscColor);
}

}  // namespace corvale
