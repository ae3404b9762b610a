#pragma once
// The value forms of the settings file.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

namespace ValueForms {

// Integer text: optional blanks, sign, decimal digits or '$' / "0x" followed by hexadecimal
// digits; a 32-bit hexadecimal value may set the sign bit ("$FFFFFFFF" = -1). Anything else
// (empty, trailing characters, out of range) gives no value.
std::optional<int> ParseInteger(const QString &text);
int StrToIntDef(const QString &text, int def);

QString BoolToStr(bool value);                      // "1" / "0"
bool StrToBoolDef(const QString &text, bool def);   // an integer, non-zero = true

// Colours are written as "$" and eight upper-case hex digits of 0x00BBGGRR ("$00ABA601").
QString ColorToStr(quint32 bgr);
// Accepts any integer form of ParseInteger; values with a non-zero top byte give def.
quint32 StrToColorDef(const QString &text, quint32 def);
QColor BgrToQColor(quint32 bgr);
quint32 QColorToBgr(const QColor &color);

// Date-times in the user's locale: short date form with a four-digit year, then the time with
// seconds. Reading also accepts ISO 8601 and the long locale forms; other text gives def.
QString DateTimeToStr(const QDateTime &value);
QDateTime StrToDateTimeDef(const QString &text, const QDateTime &def);

}   // namespace ValueForms
