// ISO 9660 (levels 1 to 3, multi-extent files), Joliet and Rock Ridge directory trees.
#pragma once

#include "engine/sessions/FileSystemView.h"

namespace tessamond::sessions {

// The volume descriptors found at the start of a session (sector 16 on).
struct VolumeDescriptors {
    QByteArray primary;            // primary volume descriptor, empty when none
    QByteArray joliet;             // supplementary descriptor with a Joliet escape sequence
    bool bootRecord = false;       // an El Torito boot record
    bool udfRecognition = false;   // a UDF volume recognition sequence (NSR02 or NSR03)
    QString stoppedAt;             // why the scan ended before the end of the descriptors (a read error)
};

// Reads the descriptors from `sessionStart` + 16. Unreadable sectors end the scan; false only when
// not even the first one can be read.
bool scanVolumeDescriptors(SectorSource &src, qint64 sessionStart, VolumeDescriptors &out, Status &st);

// The label of a primary or Joliet descriptor, trailing blanks removed.
QString isoVolumeLabel(const QByteArray &descriptor, bool joliet);

class IsoView : public FileSystemView {
public:
    enum class Names { Plain, Joliet, RockRidge };

    IsoView(SectorSource &src, const QByteArray &descriptor, Names names);

    // Whether the tree of this descriptor carries Rock Ridge entries (looked at the root folder).
    bool detectRockRidge(Status &st);

    Node root() const override { return root_; }
    bool list(const Node &dir, QVector<Node> &out, Status &st) override;

private:
    struct Record;
    // The folder's entries without the relocation step of the root.
    bool listEntries(const Node &dir, QVector<Node> &out, Status &st);
    bool parseRecord(const uchar *p, int len, Record &rec, Status &st);
    bool systemUseEntries(const uchar *p, int len, QVector<QByteArray> &entries, Status &st);
    void applyRockRidge(const QVector<QByteArray> &entries, Record &rec);
    void dropRelocationFolder(QVector<Node> &rootEntries);

    Names names_;
    Node root_;
    int suspSkip_ = 0;
    bool rockRidge_ = false;
};

}   // namespace tessamond::sessions
