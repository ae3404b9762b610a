#include "mediacompiler/Settings.h"

#include "common/IniFile.h"

namespace pellamy {

namespace {
const QString S = QString::fromLatin1(mainwindow::kShared);
}   // namespace

MediaSettings ReadMediaSettings(const IniFile &ini, Mode mode)
{
    MediaSettings m;
    // The shared keys as the data compiler reads them; the boot, ISO and UDF keys among them are
    // not Pellamy's and stay without effect.
    m.Burn = mainwindow::ReadBurnSettings(ini, QString());
    burn::OptionFields &f = m.Burn.Fields;
    f.MultiLabel = false;
    f.str_DiscTitle = ini.ReadString(S, Row(mode).labelKey, QString::fromLatin1(burn::kDefaultLabelTemplate));
    m.PAL = ini.ReadBool(S, QStringLiteral("PAL"), false);
    m.ResizeVideo = ini.ReadBool(S, QStringLiteral("ResizeVideo"), true);
    return m;
}

void WriteMediaOptions(IniFile &ini, const burn::OptionFields &f, bool pal, bool resizeVideo, Mode mode)
{
    const auto boolean = [&](const char *key, bool v) { ini.WriteBool(S, QString::fromLatin1(key), v); };
    boolean("Verify", f.Verify);
    boolean("OPC", f.OPC);
    boolean("BurnProof", f.BurnProof);
    boolean("Eject", f.Eject);
    burn::WriteIdentifiers(ini, f);
    ini.WriteString(S, Row(mode).labelKey, f.str_DiscTitle);
    boolean("LowSpeed", f.bool_LowSpeed);
    ini.WriteInteger(S, QStringLiteral("Cache"), f.Buffer);
    boolean("PAL", pal);
    boolean("ResizeVideo", resizeVideo);
}

}   // namespace pellamy
