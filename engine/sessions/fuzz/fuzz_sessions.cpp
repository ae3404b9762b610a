// Feeds arbitrary bytes to the session readers as a disc image: every tree (UDF, Joliet, Rock
// Ridge, ISO 9660) is opened, walked completely, and every file is read to its end.
//
// Inputs are small, so the fuzzer's bytes are laid out sparsely: the first 2048 bytes go to
// sector 16 (the volume descriptors), the rest from sector 17 on; sectors 0-15 are zero. Inputs
// starting with "IMG!" are taken as a whole image instead (seed images from real tools).
#include "engine/sessions/SessionVolume.h"

#include <cstdint>
#include <cstring>

using namespace tessamond::sessions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (8u << 20))
        return 0;
    QByteArray image;
    if (size >= 4 && std::memcmp(data, "IMG!", 4) == 0) {
        image = QByteArray(reinterpret_cast<const char *>(data + 4), int(size - 4));
    } else {
        image = QByteArray(16 * kSectorSize, '\0');
        image.append(reinterpret_cast<const char *>(data), int(size));
    }
    image.append(QByteArray((kSectorSize - image.size() % kSectorSize) % kSectorSize, '\0'));
    MemorySectorSource src(image);
    detectFileSystems(src, 0);
    for (TreeKind kind : {TreeKind::Udf, TreeKind::Joliet, TreeKind::RockRidge, TreeKind::Iso}) {
        SessionVolume vol;
        QString error;
        if (!vol.open(src, 0, error, -1, kind))
            continue;
        vol.isoVolumeLabel();
        vol.udfVolumeLabel();
        TFileEntries entries;
        vol.loadDirectory(QStringLiteral("\\"), entries, error);
        QByteArray buf(64 * 1024, Qt::Uninitialized);
        walkTree(
            vol.view(),
            [&](const QString &, const Node &node) {
                if (node.directory)
                    return true;
                QString e;
                for (qint64 off = 0; off < qMin<qint64>(node.size, 1 << 20); off += buf.size()) {
                    if (!vol.read(node, off, buf.data(), qMin<qint64>(buf.size(), node.size - off), e))
                        break;
                }
                return true;
            },
            error, [](const QString &, const QString &) {});
    }
    return 0;
}
