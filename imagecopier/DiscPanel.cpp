/*
 * Turns what the engine read of a medium into the four texts of the disc panel, and finds a
 * drive's volume name through /dev/disk/by-label. ReadDiscPanel asks the engine for each session's
 * size and hands the sizes to DiscPanelFor. DiscPanelFor adds them up at 2048 bytes a sector and
 * picks the kind, status and size texts. Any text it cannot fill keeps the panel's default "...".
 */
#include "imagecopier/DiscPanel.h"

#include "common/burn/RunFigures.h"
#include "common/burn/WriteSpeed.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/SystemServices.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace drevik {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Names under /dev/disk/by-label escape some characters as "\xHH".
QString UnescapeLabel(const QString &name)
{
    // It works on the UTF-8 bytes, so the escaped bytes of one multibyte character are joined
    // again by the final fromUtf8. For example, "My\x20Disc" gives "My Disc".
    QByteArray out;
    const QByteArray in = name.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        bool ok = false;
        // An escape needs all four bytes to be present, so a "\x4" at the end is copied as it
        // stands. A pair that is not hex is also copied byte by byte.
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            const int value = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += in.at(i);
    }
    return QString::fromUtf8(out);
}

}   // namespace

QString DataSizeText(qint64 bytes)
{
    // The MB form is used up to 1 KB and from 1 MB up. For example, 500 bytes gives "0 MB" and
    // 3,000,000 bytes gives "3 MB", while 524,288 bytes gives "512 KB".
    if (bytes <= 1024 || bytes >= 1048576)
        return burn::GroupedNumber(std::llround(double(bytes) / 1048576.0)) + QLatin1Char(' ') + T("Strings2", "MB", "MB");
    return burn::GroupedNumber(std::llround(double(bytes) / 1024.0)) + QLatin1Char(' ') + T("Strings2", "KB", "KB");
}

DiscPanel DiscPanelFor(bool noDisc, const TMediumInfo &medium, const QVector<int> &sessionSectors,
                       const std::function<QString()> &volumeLabel)
{
    DiscPanel p;
    if (noDisc || medium.MediumTypeCode == mtcNone) {
        p.kind = T("Captions3", "NoDisc", "No disc");
        return p;
    }
    qint64 total = 0;
    // The qint64 cast keeps a large disc from overflowing int: 2,000,000 sectors is 4,096,000,000
    // bytes.
    for (int sectors : sessionSectors)
        total += qint64(sectors) * 2048;
    p.kind = burn::DiscType(medium);
    // An empty disc shows only its kind and status. The label and size stay "...", and the volume
    // name is never asked for.
    if (medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0) {
        p.status = T("v3.0", "EmptyDisc", "Empty disc");
        return p;
    }
    p.label = volumeLabel ? volumeLabel() : QString();
    p.size = DataSizeText(total);
    switch (medium.MediumStatus) {
    case mtIncompleteDisk: p.status = T("v3.0", "IncompleteDisc", "Incomplete disc"); break;
    case mtCompleteDisk: p.status = T("v3.0", "CompleteDisc", "Complete disc"); break;
    case mtOtherDisk: p.status = T("Captions3", "Unknown", "Unknown"); break;
    default: break;
    }
    // When the extended type is one of these four, it replaces the status chosen from
    // MediumStatus.
    switch (medium.ExtendedMediumType) {
    case emtAudioCD: p.status = QStringLiteral("Audio CD"); break;
    case emtMixedMode: p.status = QStringLiteral("Mixed-mode disc"); break;
    case emtEnhanced: p.status = QStringLiteral("Enhanced disc"); break;
    case emtMultisession: p.status = QStringLiteral("Multisession disc"); break;
    default: break;
    }
    return p;
}

DiscPanel ReadDiscPanel(TFoxBurnerSDK &sdk, bool noDisc, const std::function<QString()> &volumeLabel)
{
    const TMediumInfo medium = sdk.MediumInformation;
    QVector<int> sessions;
    if (!noDisc && medium.LastSession > 0)
        for (int s = medium.FirstSession; s <= medium.LastSession; ++s) {
            // This call fills SessionInformation, so the size is read straight after it for each
            // session.
            sdk.GetSessionInformation(0, s);
            sessions << sdk.SessionInformation.SessionSize;
        }
    return DiscPanelFor(noDisc, medium, sessions, volumeLabel);
}

QString GetVolumeLabel(QChar letter)
{
    const QString device = platform::DeviceForLetter(letter);
    if (device.isEmpty())
        return {};
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo &link : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!target.isEmpty() && link.canonicalFilePath() == target)
            return UnescapeLabel(link.fileName());
    return {};
}

}   // namespace drevik
