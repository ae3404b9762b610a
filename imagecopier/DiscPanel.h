// The disc panel of the disc page: the kind of disc in the selected drive, its volume name, the
// size of its data and its status. Values not known show "...".
#pragma once

#include "engine/api/EngineTypes.h"

#include <QString>
#include <QVector>

#include <functional>

class TFoxBurnerSDK;

namespace drevik {

struct DiscPanel {
    QString kind = QStringLiteral("...");
    QString label = QStringLiteral("...");
    QString size = QStringLiteral("...");
    QString status = QStringLiteral("...");
    bool operator==(const DiscPanel &) const = default;
};

// The data size: in MB ("#,0" + " MB") when at most 1024 bytes or at least 1,048,576 bytes,
// otherwise in KB.
QString DataSizeText(qint64 bytes);

// What the panel shows for the medium the medium dialog read. `sessionSectors` holds the
// SessionSize of each session from FirstSession to LastSession; `volumeLabel` is asked only for
// a disc that holds data.
DiscPanel DiscPanelFor(bool noDisc, const TMediumInfo &medium, const QVector<int> &sessionSectors,
                       const std::function<QString()> &volumeLabel);

// The same, with the sessions read from the engine (GetSessionInformation).
DiscPanel ReadDiscPanel(TFoxBurnerSDK &sdk, bool noDisc, const std::function<QString()> &volumeLabel);

// The volume name of the file system on the medium of drive `letter`, as the system knows it;
// empty when it has none or the drive is not a real one.
QString GetVolumeLabel(QChar letter);

}   // namespace drevik
