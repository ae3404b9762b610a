#pragma once
// The window keys every task program keeps in its own section of the settings file: the widths
// of the list's four columns, the window size and whether it is maximised.

#include <QString>

#include <array>
#include <optional>

class IniFile;

namespace WindowKeys {

// As read: a column width, the height and the width only when the file has the key.
struct Geometry {
    std::array<std::optional<int>, 4> Columns;
    std::optional<int> Height, Width;
    bool Maximized = false;
};
Geometry ReadGeometry(const IniFile &ini, const QString &section, const std::array<int, 4> &columnDefaults);

// As written when the window closes, in this order: Maximized (and Height, Width when not
// maximised), then Column1 to Column4.
struct GeometryState {
    bool Maximized = false;
    int Height = 680, Width = 880;
    std::array<int, 4> Columns{};
};
void WriteGeometry(IniFile &ini, const QString &section, const GeometryState &state);

}   // namespace WindowKeys
