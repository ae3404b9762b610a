// UDF 1.02 to 2.60: anchor, volume descriptor sequence, physical, virtual (VAT), sparable and
// metadata partitions, file entries and extended file entries, file identifier descriptors.
// The descriptors themselves are parsed (and their tags checked) by engine/udf's structures.
#pragma once

#include "engine/sessions/FileSystemView.h"
#include "engine/udf/UdfStructures.h"

#include <QHash>

namespace tessamond::sessions {

class UdfView : public FileSystemView {
public:
    explicit UdfView(SectorSource &src) : FileSystemView(src) {}

    // Finds the anchor for a session starting at `sessionStart`, whose last written sector is
    // `lastSector` (-1: the last sector of the source), and loads the volume and its root folder.
    bool open(qint64 sessionStart, qint64 lastSector, Status &st);

    QString label() const { return label_; }
    int revision() const { return revision_; }   // e.g. 0x0250; 0 when not recorded
    bool hasVirtualPartition() const;
    bool hasSparablePartition() const;
    bool hasMetadataPartition() const;

    Node root() const override { return root_; }
    bool list(const Node &dir, QVector<Node> &out, Status &st) override;
    // The path components (ECMA-167 4/14.16) a link records as its data.
    bool linkTarget(const Node &node, QString &target, Status &st) override;

protected:
    bool mapBlocks(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, Status &st) override;

private:
    enum class MapType { Physical, Virtual, Sparable, Metadata };
    struct PartitionMap {
        MapType type = MapType::Physical;
        int number = 0;     // partition descriptor number
        qint64 start = 0;   // of the partition descriptor
        qint64 length = 0;
        int underlying = -1;    // virtual and metadata maps: index of the map they rest on
        QVector<quint32> vat;   // virtual
        int packetLength = 0;   // sparable
        QHash<quint32, quint32> sparing;
        qint64 sparingSize = 0;
        QVector<quint32> sparingLocations;
        qint64 metadataFile = 0, metadataMirror = 0;
        Node metadata;   // metadata: the file holding the partition's blocks
    };

    bool readVolumeSequence(qint64 lba, qint64 bytes, Status &st);
    bool loadVat(int mapIndex, qint64 sessionStart, qint64 lastSector, Status &st);
    bool loadSparingTable(PartitionMap &map, Status &st);
    bool loadMetadata(int mapIndex, Status &st);
    bool readBlock(int partition, qint64 block, QByteArray &out, Status &st);
    bool readFileEntry(int partition, qint64 block, Node &node, int &fileType, Status &st);
    bool addExtents(Node &node, const QVector<udf::Extent> &extents, int adType, qint64 &covered, int hops, Status &st);
    bool mapInternal(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, int depth, Status &st);

    QVector<PartitionMap> maps_;
    QByteArray lvd_;
    QString label_;
    int revision_ = 0;
    Node root_;
};

}   // namespace tessamond::sessions
