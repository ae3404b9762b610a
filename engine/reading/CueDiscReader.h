// A disc held as a BIN image with its CUE sheet (and raw CD-Text packs named by CDTEXTFILE), as
// writeAudioDiscImage() leaves it for an emulated drive: readable like a disc in a drive.
#pragma once

#include "engine/audio/CueSheet.h"
#include "engine/reading/DiscReader.h"

#include <QFile>

namespace tessamond::reading {

class CueDiscReader : public DiscReader {
public:
    // False with error when the sheet or its BIN cannot be read.
    bool open(const QString &cuePath, QString *error);
    bool readToc(DiscToc &toc, QString &error) override;
    bool readSectors(qint64 lba, int count, char *buf, int sectorSize, QString &error) override;
    bool readCdText(QByteArray &packs, QString &error) override;

private:
    audio::CueSheet sheet_;
    QString folder_;
    QFile bin_;
    qint64 sectors_ = 0;
};

}  // namespace tessamond::reading
