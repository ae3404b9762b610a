/*
 * Builds the toolbar's write-speed list by probing the engine and turns the chosen entry back into
 * the KB/s value the engine is given. It also derives the medium text. SdkSpeedEngine forwards the
 * three ISpeedEngine calls to the SDK unchanged, so BuildSpeedList and WriteSpeedKbs can run
 * against any ISpeedEngine.
 */
#include "common/burn/WriteSpeed.h"

#include "engine/component/TFoxBurnerSDK.h"

#include <optional>

namespace burn {

bool SdkSpeedEngine::SetBurnSpeed(int kbs) { return sdk_.SetBurnSpeed(kbs); }
int SdkSpeedEngine::BurnSpeed() const { return sdk_.BurnSpeed(); }
QString SdkSpeedEngine::SpeedToText(int kbs) const { return sdk_.SpeedToText(kbs); }

namespace {

// The number of a speed text "48x"; none when the text does not end in "x" after digits.
std::optional<int> SpeedNumber(const QString &text)
{
    bool ok = false;
    // The last character is dropped and the rest is trimmed and parsed, so "48x" gives 48 while
    // "Max" gives none.
    const int n = text.left(text.size() - 1).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

}   // namespace

SpeedList BuildSpeedList(ISpeedEngine &engine, bool noDisc, int discSizeIndex, bool lowSpeed, bool optimalSpeed,
                         NoDiscSpeeds withoutDisc)
{
    SpeedList list;
    // The engine is left at its maximum even when the list is a fixed one for an empty drive.
    engine.SetBurnSpeed(-1);
    const int max = engine.BurnSpeed();
    if (withoutDisc == NoDiscSpeeds::AudioCd)
        discSizeIndex = 0;
    if (noDisc) {
        if (discSizeIndex <= 0) {
            list.driveSpeedUnit = 150;
            list.entries = {QStringLiteral("52x"), QStringLiteral("32x"), QStringLiteral("24x"),
                            QStringLiteral("16x"), QStringLiteral("8x"),  QStringLiteral("4x")};
        } else if (discSizeIndex <= 2) {
            list.driveSpeedUnit = 1385;
            list.entries = {QStringLiteral("16x"), QStringLiteral("12x"), QStringLiteral("8x"),
                            QStringLiteral("6x"),  QStringLiteral("4x"),  QStringLiteral("2x")};
        } else {
            list.driveSpeedUnit = 4495;
            list.entries = {QStringLiteral("6x"), QStringLiteral("4x"), QStringLiteral("2x"), QStringLiteral("1x")};
        }
    } else {
        list.entries << engine.SpeedToText(max);
        const std::optional<int> n = SpeedNumber(list.entries.first());
        list.driveSpeedUnit = n.value_or(0);
        // The unit is the maximum divided by its factor, rounded up. For example, 7200 KB/s shown
        // as "48x" gives (7200 + 47) / 48 = 150.
        if (n && *n > 0)
            list.driveSpeedUnit = (max + *n - 1) / *n;
        // A unit that is zero or negative skips the probing, leaving only the maximum entry.
        if (list.driveSpeedUnit > 0) {
            for (int speed = max; speed > list.driveSpeedUnit;) {
                speed -= list.driveSpeedUnit;
                // Each step sets a speed and reads back the speed the engine actually took, so
                // adjacent steps that land on the same text add only one entry. The loop stops
                // once the next step would fall to one unit or below.
                engine.SetBurnSpeed(speed);
                const QString text = engine.SpeedToText(engine.BurnSpeed());
                if (text != list.entries.last())
                    list.entries << text;
            }
        }
    }
    // Lowest speed selects the last entry. Optimal speed selects the second entry only when there
    // are at least two.
    if (lowSpeed)
        list.selected = int(list.entries.size()) - 1;
    else if (optimalSpeed && list.entries.size() >= 2)
        list.selected = 1;
    return list;
}

int WriteSpeedKbs(const QStringList &entries, int selected, bool lowSpeed, int driveSpeedUnit)
{
    if (lowSpeed)
        return 1;
    // A one-entry list or entry 0 means the maximum, and an out-of-range index does too.
    if (entries.size() <= 1 || selected <= 0 || selected >= entries.size())
        return -1;
    const std::optional<int> n = SpeedNumber(entries.at(selected));
    if (!n || *n <= 0 || driveSpeedUnit <= 0)
        return -1;
    // For example, "24x" with a unit of 150 gives 3600 KB/s.
    return *n * driveSpeedUnit;
}

QString DiscType(const TMediumInfo &medium, DiscTypeNames names)
{
    const int code = medium.MediumTypeCode;
    if (code == mtcDVD_RW_RO || code == mtcDVD_RW_SR)
        return QStringLiteral("DVD-RW");
    QString text = medium.MediumType;
    // The two size checks are independent, so a disc at or above the second size gets " DL XL".
    if (names == DiscTypeNames::WithBluRayLayers && code >= 18 && code <= 21) {
        if (medium.MediumSize >= 50050629632LL)
            text += QStringLiteral(" DL");
        if (medium.MediumSize >= 100103356416LL)
            text += QStringLiteral(" XL");
    }
    return text;
}

}   // namespace burn
