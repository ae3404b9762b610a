/*
 * Reads and writes a window's geometry keys in its section of the settings file. Reading checks
 * that each column, height and width key is present before reading it and leaves the value empty
 * when it is missing. The caller can then keep its own layout for anything the file never held.
 * Writing leaves Height and Width out for a maximised window.
 */
#include "common/WindowKeys.h"

#include "common/IniFile.h"

namespace WindowKeys {

Geometry ReadGeometry(const IniFile &ini, const QString &section, const std::array<int, 4> &columnDefaults)
{
    Geometry g;
    // The default passed here is used only for a key that exists, because ReadInteger is never
    // called for a missing key.
    const auto present = [&](const QString &key, int def) -> std::optional<int> {
        if (!ini.ValueExists(section, key))
            return std::nullopt;
        return ini.ReadInteger(section, key, def);
    };
    for (int i = 0; i < 4; ++i)
        g.Columns[i] = present(QStringLiteral("Column%1").arg(i + 1), columnDefaults[i]);
    g.Height = present(QStringLiteral("Height"), 680);
    g.Width = present(QStringLiteral("Width"), 880);
    g.Maximized = ini.ReadBool(section, QStringLiteral("Maximized"), false);
    return g;
}

void WriteGeometry(IniFile &ini, const QString &section, const GeometryState &s)
{
    ini.WriteBool(section, QStringLiteral("Maximized"), s.Maximized);
    // Skipping these keys leaves the normal size from an earlier save in the file, so it is still
    // there after the window is restored.
    if (!s.Maximized) {
        ini.WriteInteger(section, QStringLiteral("Height"), s.Height);
        ini.WriteInteger(section, QStringLiteral("Width"), s.Width);
    }
    for (int i = 0; i < 4; ++i)
        ini.WriteInteger(section, QStringLiteral("Column%1").arg(i + 1), s.Columns[i]);
}

}   // namespace WindowKeys
