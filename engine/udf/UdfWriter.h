// The UDF file-system writer of the layout engine (see engine/image/Layout.h for the phases).
//
// It writes UDF 1.02 to 2.60 volumes on a physical, virtual (VAT) or sparable partition; from
// UDF 2.50 on, the file entries and folders live in a metadata partition with a duplicate
// (mirror). File data is not copied: the engine places each file once and the UDF entries point
// at those sectors, so an ISO 9660 writer in the same image shares them (ISO+UDF bridge).
//
// Choices made from the options:
//  - TUDFOptions.Version gives the revision. A virtual or sparable partition needs type 2
//    partition maps, which UDF 1.02 lacks: those volumes are written as UDF 1.50.
//  - IsAvchdDisc: at least UDF 2.50 (metadata partition), as BDMV/AVCHD players expect.
//  - ptVideoDVD: UDF 1.02 on a physical partition (the DVD-Video bridge); the compilation must
//    hold VIDEO_TS\VIDEO_TS.IFO.
//  - On a UDF-only volume (ptUDFDVD) a file small enough is kept inside its file entry (embedded
//    data, allocation descriptor type 3): it takes no block of its own. With ISO 9660 beside it
//    every file has its sectors, which both file systems share.
//  - The metadata partition's mirror file shares the metadata file's blocks (the duplicate flag
//    of the partition map is clear), so the metadata is recorded once.
//  - Virtual partitions are written as an open session of write-once media: one anchor at 256
//    and the VAT file entry in the last sector. The other volumes are closed with an anchor in
//    the last sector.
#pragma once

#include "engine/image/Layout.h"
#include "engine/udf/UdfStructures.h"

#include <QVector>
#include <memory>

namespace tessamond::udf {

// How the volume is built, resolved from the options and the project type.
struct VolumeKind {
    quint16 revision = Rev102;
    int partition = upPhysical;     // TUDFPartitionType
    bool metadata = false;          // metadata partition (2.50 and later, not with a VAT)
    bool extendedEntries = false;   // Extended File Entries (2.00 and later)
    bool upperCaseNames = false;    // DVD-Video with ForceUppercase
};
VolumeKind resolveVolumeKind(const TUDFOptions &udf, int projectType, bool forceUppercase);
quint16 revisionOf(int version);   // TUDFVersion -> BCD revision

class UdfWriter final : public image::FileSystemWriter {
public:
    explicit UdfWriter(const image::LayoutContext &ctx);
    ~UdfWriter() override;

    QString name() const override { return QStringLiteral("UDF"); }
    bool reserveFixed(image::SectorMap &map, Status &err) override;
    bool reserveMetadata(image::SectorMap &map, Status &err) override;
    bool reserveTail(image::SectorMap &map, Status &err) override;
    bool build(const image::SectorMap &map, Status &err) override;
    bool emitSectors(const image::Reservation &r, quint32 lba, quint32 count, char *out, Status &st) const override;
    // A file small enough lives inside its file entry (embedded data), on UDF-only volumes.
    bool holdsData(const image::Node &n) const override;

    const VolumeKind &kind() const { return kind_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    VolumeKind kind_;
};

// The factory the engine library puts into PrepareSettings::udfWriter.
image::WriterFactory writerFactory();

}   // namespace tessamond::udf
