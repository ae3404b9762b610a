/*
 * Reads and compares the product's version and gives the addresses of the version file and the
 * home page. ParseVersion splits the text at its first point and reads each side with ParsePart,
 * so IsNewerVersion compares the majors first and the minors only on a tie. UpdateAddress prefers
 * an address set by SetUpdateAddressOverride over the build's constant, and HomePageAddress is
 * derived from whichever address is current.
 */
#include "launcher/UpdateCheck.h"

#include <limits>

#ifndef QM_UPDATE_URL
#error "QM_UPDATE_URL comes from the build (QUELLMORE_UPDATE_URL)"
#endif

namespace launcher {

namespace {

QUrl &AddressOverride()
{
    // Empty until SetUpdateAddressOverride stores an address; as a function-local static it is
    // built at its first use.
    static QUrl address;
    return address;
}

// A run of decimal digits that fits an int; none for anything else (an empty run included).
std::optional<int> ParsePart(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // The value is 64-bit and is tested after each digit, so "2147483648" is refused at its
        // last digit without overflowing.
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

}   // namespace

Version CurrentVersion() { return {QM_VERSION_MAJOR, QM_VERSION_MINOR}; }

std::optional<Version> ParseVersion(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return std::nullopt;
    const std::optional<int> major = ParsePart(QStringView(text).left(point));
    // Only the first point splits: "1.2.3" gives a minor side "2.3", which fails at its '.', so
    // the whole text is no version.
    const std::optional<int> minor = ParsePart(QStringView(text).mid(point + 1));
    if (!major || !minor)
        return std::nullopt;
    return Version{*major, *minor};
}

bool IsNewerVersion(const QString &data, Version current)
{
    const std::optional<Version> v = ParseVersion(data);
    return v && (v->Major > current.Major || (v->Major == current.Major && v->Minor > current.Minor));
}

QUrl UpdateAddress()
{
    if (!AddressOverride().isEmpty())
        return AddressOverride();
    return QUrl(QStringLiteral(QM_UPDATE_URL));
}

void SetUpdateAddressOverride(const QUrl &address) { AddressOverride() = address; }

QUrl HomePageAddress()
{
    QUrl home = UpdateAddress().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    home.setPath(QStringLiteral("/"));
    return home;
}

}   // namespace launcher
