#pragma once
// Disc information: Tfrm_Fennaway shows a summary of the medium in the selected drive (type,
// status, capacity, used and free space, sessions) and a tree of its sessions and tracks. The
// host reads the medium (Tfrm_ReadDisc) right before, so the engine's MediumInformation and the
// host's sdk_NoDisc describe the current medium.

#include "common/HostContract.h"
#include "engine/api/EngineTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFoxBurnerSDK;

namespace unit_Fennaway {

enum ImageIndex { imgDisc = 0, imgSession = 1, imgDataTrack = 2, imgAudioTrack = 3, imgAudioCD = 4 };

struct TreeNode {
    QString Text;
    int Image = imgDisc;
    QVector<TreeNode> Children;
};

struct InfoRow {
    QString Caption;
    QString Value;
};

struct DiscInfo {
    QVector<InfoRow> Rows;
    QVector<TreeNode> Tree;   // empty, or the disc node
};

// Whole megabytes of `bytes`, rounded; `grouped` adds the locale's thousands separators.
QString Megabytes(qint64 bytes, bool grouped);

// The file-system part of a track line: ", UDF/ISO9660/Bootable", ", Empty" or nothing.
QString FileSystemText(const TTrackInfo &track);

// True when the medium counts as blank: for the overwritable kinds when track 1 carries no file
// system, for the others when the status is empty or nothing is used. Reads track 1 for the
// overwritable kinds.
bool IsBlank(TFoxBurnerSDK &sdk);

// Everything the dialog shows. Without a disc only the row "No disc" and no engine call.
DiscInfo CollectDiscInfo(TFoxBurnerSDK &sdk, bool noDisc, const QString &discType);

// The summary rows as "caption: value" followed by the tree, one line per node, indented by two
// blanks per level.
QStringList DiscInfoLines(const DiscInfo &info);

}   // namespace unit_Fennaway

class Tfrm_Fennaway : public QDialog {
    Q_OBJECT
public:
    Tfrm_Fennaway(QWidget *owner, IHostFennaway &host);

    QTreeWidget *lw_Info;
    QTreeWidget *tv_Disc;
    QPushButton *btn_Ok;

    const unit_Fennaway::DiscInfo &Info() const { return m_info; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AddNode(QTreeWidgetItem *parent, const unit_Fennaway::TreeNode &node);

    unit_Fennaway::DiscInfo m_info;
};
