// The launcher's update check without its window: the product's version, the strict reading of
// the version file's text and the comparison, and the addresses of the version file and the
// product's home page (one constant of the build, QUELLMORE_UPDATE_URL).
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace launcher {

struct Version {
    int Major = 0;
    int Minor = 0;
};

// This build's version (the project's version).
Version CurrentVersion();
// The most bytes a version file may have: two numbers of ten digits and their point, with room to
// spare. A longer answer is no version file; the fetch stops there and discards it.
inline constexpr qint64 kMaxVersionFileSize = 64;
// "major.minor": decimal digits on both sides of one point and nothing else, each part at most
// 2147483647 (leading zeros allowed). None for any other text.
std::optional<Version> ParseVersion(const QString &text);
// Whether the version file's text names a version newer than `current`; text that does not parse
// is never newer.
bool IsNewerVersion(const QString &data, Version current);

// The version file's address: the build's constant, or the address a test set. Empty when the
// build names no server: then there is nothing to check.
QUrl UpdateAddress();
// For tests: an address used instead of the build's constant; an empty one restores it.
void SetUpdateAddressOverride(const QUrl &address);
// The product's home page: the root of the version file's server.
QUrl HomePageAddress();

}   // namespace launcher
