// ISO 9660 file system with optional Joliet and Rock Ridge trees and an El Torito boot catalogue.
#pragma once

#include "engine/image/ElTorito.h"
#include "core/DiscNames.h"
#include "engine/image/Layout.h"

#include <mutex>
#include <unordered_map>

namespace tessamond::image {

class IsoWriter : public FileSystemWriter {
public:
    explicit IsoWriter(const LayoutContext &ctx);
    QString name() const override { return QStringLiteral("ISO 9660"); }
    bool reserveFixed(SectorMap &map, Status &err) override;
    bool reserveMetadata(SectorMap &map, Status &err) override;
    bool reserveTail(SectorMap &, Status &) override { return true; }
    bool build(const SectorMap &map, Status &err) override;
    bool emitSectors(const Reservation &r, quint32 lba, quint32 count, char *out, Status &st) const override;

    // Largest extent of a multi-extent file (ISO level 3).
    static constexpr qint64 MaxExtent = 0xFFFFF800ll;

private:
    struct Entry {
        NodeId node;
        QByteArray id;        // identifier as recorded (ISO bytes or UCS-2 big-endian), with ";1"
        quint32 subdir = 0;   // index of the folder in View::dirs for folders
    };
    // Directories keep no entries: their records are made again whenever they are needed (for
    // the size, when building, when streamed), so memory grows with folders, not with files.
    struct Dir {
        NodeId node;
        quint32 parent;   // index in View::dirs (the root is its own parent)
        QByteArray id;    // identifier in the parent (root: "\0")
        quint32 lba = 0;
        quint32 bytes = 0;   // size of the directory extent (whole sectors)
        quint32 subdirs = 0;
        quint32 ceStart = 0;   // continuation pool offset before this directory's records
        bool usesCe = false;   // some of its records continue in the pool
    };
    struct View {
        bool joliet = false;
        std::vector<Dir> dirs;            // path table order
        std::vector<quint32> ofTreeDir;   // Tree folder slot -> index in dirs
        quint32 pathTableBytes = 0;
        quint32 ptL = 0, ptM = 0;   // path table sectors
    };
    // Continuation areas of Rock Ridge entries that do not fit their directory record.
    struct CePool {
        quint32 lba = 0;
        quint32 used = 0;        // bytes used (areas never cross a sector)
        char *bytes = nullptr;   // where the areas are written (only when building)
        quint32 alloc(quint32 n);
    };

    std::vector<Entry> entriesOf(const View &v, NodeId dir) const;
    // Builds the folder list of a view and sizes every directory (continuations from pool).
    bool makeView(View &v, CePool &pool, Status &err);
    QByteArray directoryBytes(const View &v, quint32 index, CePool &pool, const std::vector<Entry> *entries = nullptr) const;
    QByteArray suspFor(const Node &n, NodeId id, const Dir *dirOf, bool dotOfRoot, CePool &pool, quint32 room) const;
    QByteArray pathTable(const View &v, bool msb) const;
    QByteArray primaryDescriptor(const View &v, bool joliet) const;
    bool checkFile(const Node &n, NodeId id, Status &err) const;

    const LayoutContext &ctx_;
    const Tree &tree_;
    DiscNames::Rules isoRules_;
    bool joliet_, rockRidge_, bootable_, suffix_, allowDeep_, multiExtent_;
    QString label_;
    TISOInfo info_;
    View iso_, jol_;
    quint32 ceLba_ = 0, ceBytes_ = 0;
    ElTorito boot_;
    quint32 pvd_ = 0, bootRecord_ = 0, svd_ = 0, term_ = 0, catalog_ = 0, bootImage_ = 0;
    quint32 volumeEnd_ = 0;
    std::unordered_map<quint32, QByteArray> blocks_;                        // bytes of the other reservations, by first sector
    std::unordered_map<quint32, std::pair<const View *, quint32>> dirAt_;   // directory by first sector
    mutable std::mutex cacheLock_;
    mutable quint32 cachedLba_ = 0xFFFFFFFFu;   // the directory made last while streaming
    mutable QByteArray cached_;
};

}   // namespace tessamond::image
