// The fuzz harness of the session readers, shared by the libFuzzer target and the corpus replay
// test (so that every corpus input also runs in the ordinary and sanitizer builds).
//
// Feeds arbitrary bytes to the session readers as a disc image: every tree (UDF, Joliet, Rock
// Ridge, ISO 9660) is opened, walked completely, and every file is read (its first megabyte).
//
// Input format (a sparse image, so that real images make small seeds):
//   u32 LE  sector count of the medium (at most 4,194,304)
//   then records of  u32 LE address + 2048 bytes of that sector  (the last one may be short);
// sectors not given read as zeros. make_corpus.py turns image files into this form.
// A UDF descriptor tag at the start of a sector gets its checksum and CRC recomputed, so that
// mutations reach the structures behind the sums.
#pragma once

#include "engine/sessions/SessionVolume.h"
#include "engine/udf/UdfStructures.h"

#include <QHash>

#include <cstdint>
#include <cstring>

namespace tessamond::sessions::fuzz {

class SparseSource : public SectorSource {
public:
    SparseSource(const uint8_t *data, size_t size)
    {
        if (size < 4)
            return;
        count_ = qMin<qint64>(le(data), 1 << 22);
        for (size_t pos = 4; pos + 4 < size; pos += 4 + kSectorSize) {
            QByteArray sector(kSectorSize, '\0');
            const size_t n = qMin<size_t>(kSectorSize, size - pos - 4);
            std::memcpy(sector.data(), data + pos + 4, n);
            resealTag(sector);
            sectors_.insert(le(data + pos), sector);
        }
    }
    bool read(qint64 lba, int count, char *buf, Status &st) override
    {
        if (lba < 0 || count < 0 || lba > count_ || count > count_ - lba)
            return st.set(Err::ReadFailed, QStringLiteral("outside"));
        for (int i = 0; i < count; ++i) {
            const auto it = sectors_.constFind(quint32(lba + i));
            if (it == sectors_.constEnd())
                std::memset(buf + qint64(i) * kSectorSize, 0, kSectorSize);
            else
                std::memcpy(buf + qint64(i) * kSectorSize, it->constData(), kSectorSize);
        }
        return st.set(0);
    }
    qint64 sectorCount() override { return count_; }

private:
    static void resealTag(QByteArray &s)
    {
        namespace T = udf::DescriptorTag;
        const int id = udf::get16(s, T::Identifier);
        if (!((id >= udf::TagPrimaryVolume && id <= udf::TagIntegrity)
              || (id >= udf::TagFileSet && id <= udf::TagExtendedFileEntry)))
            return;
        const int length = qMin<int>(udf::get16(s, T::CrcLength), kSectorSize - T::Length);
        udf::put16(s, T::Crc, udf::crc16(s.constData() + T::Length, length));
        udf::put16(s, T::CrcLength, quint16(length));
        udf::put8(s, T::Checksum, udf::tagChecksum(s.constData()));
    }
    static quint32 le(const uint8_t *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
    qint64 count_ = 0;
    QHash<quint32, QByteArray> sectors_;
};

// The trees an input reached (opened and walked), as bits 1 << int(TreeKind).
using ReachedTrees = unsigned;

inline ReachedTrees exerciseSessionReaders(const uint8_t *data, size_t size)
{
    ReachedTrees reached = 0;
    if (size > (4u << 20))
        return reached;
    SparseSource src(data, size);
    detectFileSystems(src, 0);
    for (TreeKind kind : {TreeKind::Udf, TreeKind::Joliet, TreeKind::RockRidge, TreeKind::Iso}) {
        SessionVolume vol;
        QStringList warnings;
        vol.setWarningHandler([&](const QString &w) { warnings << w; });
        Status st;
        if (!vol.open(src, 0, st, -1, kind))
            continue;
        reached |= 1u << int(kind);
        vol.isoVolumeLabel();
        vol.udfVolumeLabel();
        TFileEntries entries;
        vol.loadDirectory(QStringLiteral("\\"), entries, st);
        QByteArray buf(64 * 1024, Qt::Uninitialized);
        walkTree(
            vol.view(),
            [&](const QString &, const Node &node) {
                if (node.directory)
                    return true;
                Status e;
                for (qint64 off = 0; off < qMin<qint64>(node.size, 1 << 20); off += buf.size())
                    if (!vol.read(node, off, buf.data(), qMin<qint64>(buf.size(), node.size - off), e))
                        break;
                return true;
            },
            st, [](const QString &, const QString &) {});
    }
    return reached;
}

}   // namespace tessamond::sessions::fuzz
