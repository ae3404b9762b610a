// El Torito boot catalogue: checks the boot image against the chosen emulation and writes the
// catalogue sector.
#pragma once

#include "engine/image/Layout.h"

namespace tessamond::image {

class ElTorito {
public:
    // Reads and checks the boot image: floppy emulations need the exact floppy size (1.2, 1.44,
    // 2.88 MB); hard-disk emulation needs a master boot record with exactly one partition.
    bool load(const TBootInfo &info, const QString &imagePath, Status &err);
    QByteArray localPath() const { return path_; }
    qint64 imageSize() const { return size_; }
    const SourceIdentity &identity() const { return identity_; }
    // The catalogue sector (2048 bytes) for a boot image stored from imageLba.
    QByteArray catalog(quint32 imageLba) const;
    // Fills in the El Torito fields of a boot record volume descriptor (its ECMA-119 head is the
    // caller's) that points at the catalogue in sector catalogLba.
    static void bootRecord(quint8 *descriptor, quint32 catalogLba);

    static qint64 floppyBytes(int emulation);   // 0 for no emulation and hard disk

private:
    TBootInfo info_;
    QByteArray path_;
    qint64 size_ = 0;
    SourceIdentity identity_;
    quint8 systemType_ = 0;   // partition type of a hard-disk image
};

}   // namespace tessamond::image
