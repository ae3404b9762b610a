/*
 * Reads the medium, session and track information from the engine into a plain DiscInfo. This
 * consists of caption/value rows and a tree of disc, session and track nodes, which the dialog
 * shows in two tree widgets and DiscInfoLines turns into indented text. Each engine query fills
 * one of the engine's information fields, which is copied at once because the next query
 * overwrites it. The dialog collects everything in its constructor, under a wait cursor while a
 * disc is present.
 */
#include "common/dialogs/unit_Fennaway.h"

#include "common/dialogs/DialogChrome.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace unit_Fennaway {

using DialogChrome::Text;

// Zero-padded to at least two digits: 3 gives "03", and 123 stays "123".
static QString Number2(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString Megabytes(qint64 bytes, bool grouped)
{
    // Rounds to whole mebibytes: 1572864 bytes is 1.5 and gives 2.
    const qint64 mb = qRound64(double(bytes) / 1048576.0);
    // The grouped form uses the locale's thousands separator; the ungrouped one is used in tree
    // node texts.
    return grouped ? QLocale().toString(mb) : QString::number(mb);
}

QString FileSystemText(const TTrackInfo &track)
{
    // A track of size 0 is reported as empty, whatever its file-system flags.
    if (track.Size == 0)
        return QStringLiteral(", ") + Text("Captions3", "Empty", "Empty");
    QStringList parts;
    if (track.FileSystem & fstUDF)
        parts << QStringLiteral("UDF");
    if (track.FileSystem & fstISO9660)
        parts << QStringLiteral("ISO9660");
    if (track.FileSystem & fstBootable)
        parts << Text("v3.0", "Bootable", "Bootable");
    // With UDF and ISO9660 set this gives ", UDF/ISO9660". Joliet is not listed, and with no
    // listed flag the result is empty, so nothing is appended.
    return parts.isEmpty() ? QString() : QStringLiteral(", ") + parts.join(QLatin1Char('/'));
}

bool IsBlank(TFoxBurnerSDK &sdk)
{
    const TMediumInfo &m = sdk.MediumInformation;
    // On these rewritable types the status and used size are not used. Instead the disc counts as
    // blank when track 1 carries none of the ISO9660, Joliet or UDF file systems.
    switch (m.MediumTypeCode) {
    case mtcDVD_RW_RO:
    case mtcDVD_RW:
    case mtcDVD_RW_SR:
    case mtcDVD_PLUS_RW:
    case mtcDVD_RWDL_Plus:
    case mtcBluray_RE:
        // This query overwrites the engine's TrackInformation, which is why CollectDiscInfo calls
        // IsBlank only after its track loop.
        sdk.GetTrackInformation(0, 1);
        return (sdk.TrackInformation.FileSystem & (fstISO9660 | fstJoliet | fstUDF)) == 0;
    // Any other medium is blank when its status says empty or its used size is 0.
    default: return m.MediumStatus == mtEmptyDisk || m.MediumUsedSize == 0;
    }
}

DiscInfo CollectDiscInfo(TFoxBurnerSDK &sdk, bool noDisc, const QString &discType)
{
    DiscInfo info;
    // Without a disc the result is a single row with an empty value and no tree.
    if (noDisc) {
        info.Rows << InfoRow{Text("Captions3", "NoDisc", "No disc"), QString()};
        return info;
    }
    const QString mb = Text("Strings2", "MB", "MB");
    // Copied, because the medium information must stay fixed while later queries run.
    const TMediumInfo medium = sdk.MediumInformation;

    TreeNode root;
    if (medium.ExtendedMediumType == emtAudioCD) {
        root.Text = QStringLiteral("Audio CD");
        root.Image = imgAudioCD;
    } else {
        root.Text = discType;
        root.Image = imgDisc;
    }

    qint64 usedTotal = 0;
    // LastSession of 0 means no sessions are listed, and the root node has no children.
    if (medium.LastSession > 0) {
        const QString sessionWord = Text("v2.3.0", "Session", "Session");
        const QString trackWord = Text("v2.3.0", "Track", "Track");
        for (int s = medium.FirstSession; s <= medium.LastSession; ++s) {
            sdk.GetSessionInformation(0, s);
            // The information is copied before the track loop, because session and track queries
            // each refill their engine field.
            const TSessionInfo session = sdk.SessionInformation;
            // Session and track sizes are in 2048-byte blocks: 1000 blocks are 2048000 bytes,
            // which rounds to 2 MB.
            const qint64 sessionBytes = qint64(session.SessionSize) * 2048;
            usedTotal += sessionBytes;
            TreeNode sessionNode{sessionWord + QLatin1Char(' ') + Number2(s) + QStringLiteral(" (")
                                     + Megabytes(sessionBytes, false) + QLatin1Char(' ') + mb + QLatin1Char(')'),
                                 imgSession,
                                 {}};
            for (int t = session.FirstTrack; t <= session.LastTrack; ++t) {
                sdk.GetTrackInformation(0, t);
                const TTrackInfo track = sdk.TrackInformation;
                sessionNode.Children << TreeNode{trackWord + QLatin1Char(' ') + Number2(t) + QStringLiteral(": ")
                                                     + Megabytes(qint64(track.Size) * 2048, false) + QLatin1Char(' ') + mb
                                                     + FileSystemText(track),
                                                 track.Format == tfAudio ? imgAudioTrack : imgDataTrack,
                                                 {}};
            }
            root.Children << sessionNode;
        }
    }
    info.Tree << root;

    // Blank detection also decides the free-space text below.
    const bool blank = IsBlank(sdk);
    QString status;
    if (blank)
        status = Text("v3.0", "EmptyDisc", "Empty disc");
    else if (medium.MediumStatus == mtIncompleteDisk)
        status = Text("v3.0", "IncompleteDisc", "Incomplete disc");
    else if (medium.MediumStatus == mtCompleteDisk)
        status = Text("v3.0", "CompleteDisc", "Complete disc");
    else if (medium.MediumStatus == mtOtherDisk)
        status = Text("Captions3", "Unknown", "Unknown");

    // The sum of the listed sessions is preferred. The medium's own used size is the fallback when
    // there are no sessions or they add up to 0.
    const qint64 used = usedTotal > 0 ? usedTotal : medium.MediumUsedSize;
    // A complete disc that is not blank has no free space, whatever the engine reports.
    const QString freeSpace = (medium.MediumStatus == mtCompleteDisk && !blank)
                                  ? QStringLiteral("0 ") + mb
                                  : Megabytes(medium.MediumFreeSize, true) + QLatin1Char(' ') + mb;
    info.Rows << InfoRow{Text("v3.0", "DiscType", "Disc type"), discType}
              << InfoRow{Text("v3.0", "DiscStatus", "Disc status"), status}
              << InfoRow{Text("v3.0", "DiscSpace", "Disc space"), Megabytes(medium.MediumSize, true) + QLatin1Char(' ') + mb}
              << InfoRow{Text("v3.0", "UsedSpace", "Used space"), Megabytes(used, true) + QLatin1Char(' ') + mb}
              << InfoRow{Text("v3.0", "FreeSpace", "Free space"), freeSpace}
              << InfoRow{Text("v3.0", "Sessions", "Sessions"), QString::number(medium.LastSession)};
    return info;
}

static void TreeLines(const TreeNode &node, int depth, QStringList &out)
{
    // Each level of depth indents by two spaces.
    out << QString(depth * 2, QLatin1Char(' ')) + node.Text;
    for (const TreeNode &child : node.Children)
        TreeLines(child, depth + 1, out);
}

QStringList DiscInfoLines(const DiscInfo &info)
{
    QStringList out;
    for (const InfoRow &row : info.Rows)
        out << (row.Value.isEmpty() ? row.Caption : row.Caption + QStringLiteral(": ") + row.Value);
    for (const TreeNode &node : info.Tree)
        TreeLines(node, 0, out);
    return out;
}

}   // namespace unit_Fennaway

static QIcon NodeIcon(QStyle *style, int image)
{
    // Any image without its own icon, including the disc root, gets the drive icon.
    switch (image) {
    case unit_Fennaway::imgSession: return style->standardIcon(QStyle::SP_DirIcon);
    case unit_Fennaway::imgDataTrack: return style->standardIcon(QStyle::SP_FileIcon);
    case unit_Fennaway::imgAudioTrack: return style->standardIcon(QStyle::SP_MediaVolume);
    case unit_Fennaway::imgAudioCD: return style->standardIcon(QStyle::SP_MediaPlay);
    default: return style->standardIcon(QStyle::SP_DriveCDIcon);
    }
}

Tfrm_Fennaway::Tfrm_Fennaway(QWidget *owner, IHostFennaway &host) : QDialog(owner)
{
    setObjectName(QStringLiteral("frm_Fennaway"));
    setFont(DialogChrome::IconFont());
    setFixedSize(402, 357);
    setWindowTitle(DialogChrome::Text("v2.3.0", "Fennaway", "Disc Information"));

    lw_Info = new QTreeWidget(this);
    lw_Info->setObjectName(QStringLiteral("lw_Info"));
    // Two columns, caption and value, one row per InfoRow.
    lw_Info->setColumnCount(2);
    lw_Info->setHeaderHidden(true);
    lw_Info->setRootIsDecorated(false);
    lw_Info->setSelectionBehavior(QAbstractItemView::SelectRows);
    lw_Info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lw_Info->header()->setStretchLastSection(true);
    lw_Info->setColumnWidth(0, 85);

    tv_Disc = new QTreeWidget(this);
    tv_Disc->setObjectName(QStringLiteral("tv_Disc"));
    tv_Disc->setHeaderHidden(true);
    tv_Disc->setRootIsDecorated(false);
    tv_Disc->setIndentation(27);
    tv_Disc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Above 150 dpi the node icons double to 32 pixels.
    const int iconSize = logicalDpiY() > 150 ? 32 : 16;
    tv_Disc->setIconSize(QSize(iconSize, iconSize));

    btn_Ok = new QPushButton(DialogChrome::Text("Buttons", "OK", "OK"), this);
    btn_Ok->setObjectName(QStringLiteral("btn_Ok"));
    btn_Ok->setDefault(true);
    connect(btn_Ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lw_Info, 2);
    layout->addWidget(tv_Disc, 3);
    layout->addLayout(buttons);

    // The wait cursor is shown only while a disc is read. The destructor restores it when the
    // constructor's scope ends, so it never stays set after collection.
    struct WaitCursor {
        explicit WaitCursor(bool on) : on(on)
        {
            if (on)
                QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~WaitCursor()
        {
            if (on)
                QApplication::restoreOverrideCursor();
        }
        bool on;
    } wait(!host.sdk_NoDisc());
    QString discType;
    if (!host.sdk_NoDisc())
        host.DiscType(discType);
    m_info = unit_Fennaway::CollectDiscInfo(host.sdk_Burner(), host.sdk_NoDisc(), discType);
    for (const auto &node : m_info.Tree)
        AddNode(nullptr, node);
    // Expanding every node shows all sessions and tracks without clicks.
    tv_Disc->expandAll();
    for (const auto &row : m_info.Rows)
        new QTreeWidgetItem(lw_Info, QStringList{row.Caption, row.Value});
}

void Tfrm_Fennaway::AddNode(QTreeWidgetItem *parent, const unit_Fennaway::TreeNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv_Disc);
    item->setText(0, node.Text);
    item->setIcon(0, NodeIcon(style(), node.Image));
    // The image code is kept in the item's user data beside the icon.
    item->setData(0, Qt::UserRole, node.Image);
    for (const auto &child : node.Children)
        AddNode(item, child);
}

void Tfrm_Fennaway::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    DialogChrome::PaintNow(this);
}
