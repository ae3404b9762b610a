// A disc held as a BIN image with its CUE sheet (and raw CD-Text packs named by CDTEXTFILE), as
// writeAudioDiscImage() leaves it for an emulated drive: readable like a disc in a drive.
#pragma once

#include "engine/audio/CueSheet.h"
#include "engine/reading/DiscReader.h"

#include <QFile>

namespace tessamond::reading {

class CueDiscReader : public DiscReader {
public:
    // False with Err::ReadFailed when the sheet or its BIN cannot be read, Err::InvalidArgument
    // when the sheet is not one this reader can follow.
    bool open(const QString &cuePath, Status &st);
    bool readToc(DiscToc &toc, Status &st) override;
    bool readSectors(qint64 lba, int count, char *buf, int sectorSize, Status &st) override;
    bool readCdText(QByteArray &packs, Status &st) override;

private:
    audio::CueSheet sheet_;
    QString folder_;
    QFile bin_;
    qint64 sectors_ = 0;
};

}   // namespace tessamond::reading
