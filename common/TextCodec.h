#pragma once
// Decoding of text files written on other systems: Windows code pages through iconv.

#include <QByteArray>
#include <QString>
#include <optional>

namespace TextCodec {

enum class Bom { None, Utf8, Utf16LE, Utf16BE };

// The byte-order mark at the start of `bytes` and its length in bytes.
Bom DetectBom(const QByteArray &bytes, int *length = nullptr);

bool IsValidUtf8(const QByteArray &bytes);

// Decodes `bytes`:
// - a byte-order mark (UTF-8, UTF-16 LE/BE) always wins and is removed;
// - otherwise codePage > 0 decodes with that Windows code page (65001 = UTF-8, 1200/1201 =
//   UTF-16 LE/BE, others through iconv as "CP<n>");
// - otherwise (0 or negative) UTF-8 when the bytes are valid UTF-8, else Windows-1252.
// No value when the code page is unknown or the bytes are not valid in it.
std::optional<QString> Decode(const QByteArray &bytes, int codePage = 0);

// Decode, with each byte (or sequence) the code page does not define replaced by U+FFFD instead of
// failing the whole text. No value only when the code page is unknown.
std::optional<QString> DecodeReplacing(const QByteArray &bytes, int codePage);

// Decode(bytes, 0), which always succeeds.
QString DecodeAuto(const QByteArray &bytes);

// True when iconv knows the Windows code page.
bool IsKnownCodePage(int codePage);

}   // namespace TextCodec
