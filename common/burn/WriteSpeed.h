// The write-speed list of the toolbar and the speed it gives the engine, and the medium text.
#pragma once

#include "engine/api/EngineTypes.h"

#include <QString>
#include <QStringList>

class TFoxBurnerSDK;

namespace burn {

// What the speed list uses of the engine.
class ISpeedEngine {
public:
    virtual ~ISpeedEngine() = default;
    virtual bool SetBurnSpeed(int kbs) = 0;   // -1 maximum, 1 lowest
    virtual int BurnSpeed() const = 0;
    virtual QString SpeedToText(int kbs) const = 0;
};

class SdkSpeedEngine : public ISpeedEngine {
public:
    explicit SdkSpeedEngine(TFoxBurnerSDK &sdk) : sdk_(sdk) {}
    bool SetBurnSpeed(int kbs) override;
    int BurnSpeed() const override;
    QString SpeedToText(int kbs) const override;
private:
    TFoxBurnerSDK &sdk_;
};

struct SpeedList {
    QStringList entries;      // "48x", ...; entry 0 stands for the maximum
    int driveSpeedUnit = 0;   // KB/s of 1x (DriveSpeedUnit)
    int selected = 0;
};

// The list shown while the drive holds no disc: the fixed list of the chosen disc size (a data or
// media compilation), or always the CD list (an audio CD, which only a CD can take).
enum class NoDiscSpeeds { OfDiscSize, AudioCd };

// Rebuilds the list after a drive change (the medium has just been read). Without a disc the fixed
// list of the disc size: CD 150 KB/s "52x".."4x", DVD 1385 "16x".."2x", Blu-ray 4495 "6x".."1x";
// NoDiscSpeeds::AudioCd takes the CD list whatever the disc size.
// With a disc: the engine's maximum, then every distinct speed text stepping down by one unit.
// A speed text without a leading number leaves only the first entry.
SpeedList BuildSpeedList(ISpeedEngine &engine, bool noDisc, int discSizeIndex, bool lowSpeed, bool optimalSpeed,
                         NoDiscSpeeds withoutDisc = NoDiscSpeeds::OfDiscSize);

// The engine speed for the chosen entry: 1 with lowest speed, -1 (maximum) for a one-entry list or
// entry 0, else the entry's number times the unit.
int WriteSpeedKbs(const QStringList &entries, int selected, bool lowSpeed, int driveSpeedUnit);
inline void ApplyWriteSpeed(ISpeedEngine &engine, const SpeedList &list, bool lowSpeed)
{
    engine.SetBurnSpeed(WriteSpeedKbs(list.entries, list.selected, lowSpeed, list.driveSpeedUnit));
}

// How a program names the medium. The audio CD compiler also tells the layers of a Blu-ray disc.
enum class DiscTypeNames { Plain, WithBluRayLayers };

// The medium text of the log header and disc information: the engine's text, "DVD-RW" for the
// restricted-overwrite and sequential DVD-RW codes (7, 9). With the Blu-ray layers, codes 18 to 21
// get " DL" from 50,050,629,632 bytes on and " DL XL" from 100,103,356,416 bytes on.
QString DiscType(const TMediumInfo &medium, DiscTypeNames names = DiscTypeNames::Plain);

}   // namespace burn
