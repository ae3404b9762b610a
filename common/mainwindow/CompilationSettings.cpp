/*
 * Reads and writes the compilers' part of the settings through IniFile, using the shared section
 * S, the window section W and, for the image maker's disc size, kImageSection. Every read passes
 * its own default, so a key missing from the file yields that default. The program argument
 * decides which burn switches are read and where Cache falls in the reading order.
 * WriteWindowSettings writes an optional value only when it is set.
 */
#include "common/mainwindow/CompilationSettings.h"

#include "common/IniFile.h"
#include "common/burn/Verify.h"
#include "common/WindowKeys.h"

#include <QDir>

namespace mainwindow {

namespace {
// The section names are built once as QString and used by every read and write in this file.
const QString S = QString::fromLatin1(kShared);
const QString W = QString::fromLatin1(kWindow);
}   // namespace

QString LabelKey(burn::Program program)
{
    // Tamberin keeps its template under ISODiscLabel, and every other program uses CorvaleLabel.
    return program == burn::Program::Tamberin ? QStringLiteral("ISODiscLabel") : QStringLiteral("CorvaleLabel");
}

BurnSettings ReadBurnSettings(const IniFile &ini, const QString &programFolder, burn::Program program)
{
    // Only Corvale reads the burn switches; any other program leaves them at their defaults.
    const bool burnSwitches = program == burn::Program::Corvale;
    BurnSettings b;
    burn::OptionFields &f = b.Fields;
    const auto boolean = [&](const char *key, bool def) { return ini.ReadBool(S, QString::fromLatin1(key), def); };
    const auto integer = [&](const char *key, int def) { return ini.ReadInteger(S, QString::fromLatin1(key), def); };
    const auto text = [&](const char *key, const QString &def) { return ini.ReadString(S, QString::fromLatin1(key), def); };
    // Each date's fallback is the current time at the moment of its own call, so the three
    // fallbacks can differ slightly.
    const auto date = [&](const char *key) {
        return ini.ReadDateTime(S, QString::fromLatin1(key), QDateTime::currentDateTime());
    };
    // Copies is not read from the file: every read starts it at one.
    f.int_Copies = 1;
    b.ReadErrors = burn::ReadErrorSettings(ini);
    if (burnSwitches)
        b.Optimal = boolean("Optimal", false);
    b.Sleep = boolean("Sleep", true);
    b.SaveLog = boolean("SaveLog", true);
    f.int_Date = integer("Dates", 0);
    if (burnSwitches)
        f.MultiLabel = boolean("MultiLabel", false);
    b.Confirm = boolean("Confirm", true);
    f.date_CustomCreated = date("Created");
    f.date_CustomModified = date("Modified");
    f.date_CustomAccessed = date("Accessed");
    if (burnSwitches) {
        f.BurnProof = boolean("BurnProof", true);
        f.Eject = boolean("Eject", true);
        f.Finalize = boolean("Finalize", false);
        f.Verify = boolean("Verify", false);
        f.OPC = boolean("OPC", true);
        b.CompareBytes = boolean("CompareBytes", false);
    } else {
        f.Buffer = integer("Cache", 128);   // read here, in the image maker's order
    }
    f.BootImage = text("BootImage", {});
    // An empty BootImage, whether stored empty or absent, falls back to Dos622.img in
    // programFolder.
    if (f.BootImage.isEmpty())
        f.BootImage = QDir(programFolder).filePath(QStringLiteral("Dos622.img"));
    f.AutoBoot = boolean("AutoBoot", true);
    f.Emulation = integer("Emulation", 2);
    f.Bootplatform = integer("Bootplatform", 0);
    f.Sectors = text("Sectors", QStringLiteral("1"));
    f.Segment = text("Segment", QStringLiteral("1984"));
    f.Bootmessage = text("Bootmessage", QString::fromLatin1(burn::kDefaultBootMessage));
    f.AutoISO = boolean("AutoISO", true);
    f.ISOFileSystem = integer("ISOFileSystem", 1);
    f.FileLength = integer("FileLength", 2);
    f.Depth = boolean("Depth", true);
    f.Ext = boolean("Ext", true);
    b.Joliet = boolean("Joliet", false);
    if (!burnSwitches)
        b.Media = ini.ReadInteger(QString::fromLatin1(kImageSection), QStringLiteral("Media"), 0);
    f.AutoUDF = boolean("AutoUDF", true);
    f.UDFVersion = integer("UDFVersion", 3);
    f.UDFPartition = integer("UDFPartition", 0);
    f.Abstr = text("Abstr", {});
    f.App = text("App", QStringLiteral("Quellmore"));
    f.Bibl = text("Bibl", {});
    f.Copyr = text("Copyr", {});
    f.DataPrep = text("DataPrep", {});
    f.Publisher = text("Publisher", {});
    f.VolumeSet = text("VolumeSet", {});
    f.SystemID = text("SystemID", {});
    // The key depends on the program through LabelKey, and the default is
    // burn::kDefaultLabelTemplate.
    f.str_DiscTitle = ini.ReadString(S, LabelKey(program), QString::fromLatin1(burn::kDefaultLabelTemplate));
    // This uses the same key and default as the image maker's read; only the position in the
    // reading order differs.
    if (burnSwitches)
        f.Buffer = integer("Cache", 128);
    return b;
}

WindowSettings ReadWindowSettings(const IniFile &ini)
{
    WindowSettings w;
    const WindowKeys::Geometry g = WindowKeys::ReadGeometry(ini, W, {360, 140, 200, 140});
    w.Columns = g.Columns;
    w.Height = g.Height;
    w.Width = g.Width;
    w.Maximized = g.Maximized;
    w.Device = ini.ReadInteger(S, QStringLiteral("Device"), 0);
    w.LowSpeed = ini.ReadBool(S, QStringLiteral("LowSpeed"), false);
    w.FS = ini.ReadInteger(S, QStringLiteral("FS"), 0);
    // An out-of-range value such as 5 or -1 becomes 0, the first entry of the window's file-system
    // combo.
    if (w.FS < 0 || w.FS > 2)
        w.FS = 0;
    w.DiscColor = ini.ReadColor(S, QStringLiteral("DiscColor"), kDefaultDiscColor);
    w.Theme = ini.ReadString(S, QStringLiteral("Theme"), {});
    w.Icons = ini.ReadInteger(S, QStringLiteral("Icons"), 0);
    return w;
}

void WriteWindowSettings(IniFile &ini, const WindowState &s)
{
    WindowKeys::WriteGeometry(ini, W, {s.Maximized, s.Height, s.Width, s.Columns});
    // Device, Media and FS are optional, and an unset one leaves its key in the file untouched.
    // WindowState defaults Device to -1, so -1 is written unless the caller changes or clears it.
    if (s.Device)
        ini.WriteInteger(S, QStringLiteral("Device"), *s.Device);
    if (s.Media)
        ini.WriteInteger(QString::fromLatin1(kImageSection), QStringLiteral("Media"), *s.Media);
    if (s.FS)
        ini.WriteInteger(S, QStringLiteral("FS"), *s.FS);
    // DiscColor is always written, even when it equals the default.
    ini.WriteColor(S, QStringLiteral("DiscColor"), s.DiscColor);
}

}   // namespace mainwindow
