/*
 * Builds the DVD mode dialog's three radio choices and its OK button, and turns the pressed choice
 * into a DvdChoice and, for the VIDEO_TS choice, a folder that exists. btn_OKClick is the only
 * place that sets m_choice and m_folder; it clears the folder first, so any other choice, a
 * cancelled browse or a missing folder leaves Folder() empty. VideoTsFolderOf maps the chosen
 * folder to the VIDEO_TS folder it is or holds.
 */
#include "mediacompiler/unit_DVD.h"

#include "common/compilation/CompilationDocument.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using DialogChrome::Text;

namespace unit_DVD {

// Lookup order: the chosen folder's own name, then a child spelled exactly VIDEO_TS, then the
// first child in name order whose folded name matches. Example: "/out" holding "video_ts" gives
// "/out/video_ts"; "/out/Video_TS" is returned unchanged.
QString VideoTsFolderOf(const QString &chosen)
{
    const QString name = QStringLiteral("VIDEO_TS");
    const QDir dir(chosen);
    if (compilation::FoldName(dir.dirName()) == compilation::FoldName(name))
        return chosen;
    if (QFileInfo(dir.filePath(name)).isDir())
        return dir.filePath(name);
    // Hidden folders are listed too, and QDir::Name sorting makes the pick among several case
    // variants the same on every run.
    for (const QString &child : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        if (compilation::FoldName(child) == compilation::FoldName(name))
            return dir.filePath(child);
    // No VIDEO_TS folder found: the chosen folder itself is the one added.
    return chosen;
}

}   // namespace unit_DVD

Tfrm_DVD::Tfrm_DVD(QWidget *owner) : TGuardedDialog(owner)
{
    setObjectName(QStringLiteral("frm_DVD"));
    // CustomizeWindowHint with only the title hint leaves the title bar without its close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(DialogChrome::IconFont());
    setWindowTitle(Text("Settings", "DVDMode", "Video DVD mode"));
    setFixedSize(418, 249);

    // Each note is drawn in grey, indented 22 px from the left and spaced 8 px from the choice
    // below it.
    const auto note = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setForegroundRole(QPalette::PlaceholderText);   // the system's grey text
        l->setContentsMargins(22, 0, 0, 8);
        return l;
    };
    chk_Convert = new QRadioButton(Text("v15.0", "Convert", "Convert files and burn"), this);
    chk_Convert->setObjectName(QStringLiteral("chk_Convert"));
    lbl_Convert = note(Text("v15.0", "ConvertNote", "Convert video files to Video DVD format and burn"));
    chk_TS = new QRadioButton(Text("v15.0", "TS", "Burn VIDEO_TS folder"), this);
    chk_TS->setObjectName(QStringLiteral("chk_TS"));
    lbl_TS = note(Text("v15.0", "TSNote", "Add and burn folder with VOB, BUP and IFO files"));
    chk_AsIS = new QRadioButton(Text("v16.0", "NoConvert", "Burn files without conversion"), this);
    chk_AsIS->setObjectName(QStringLiteral("chk_AsIS"));
    // Convert is preselected to agree with m_choice's initial value, so Choice() before OK matches
    // the checked button.
    chk_Convert->setChecked(true);

    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    auto *pnl_Bottom = new QFrame(this);
    auto *bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btn_OK);
    auto *Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    for (QWidget *w : std::initializer_list<QWidget *>{chk_Convert, lbl_Convert, chk_TS, lbl_TS, chk_AsIS})
        layout->addWidget(w);
    layout->addStretch();
    layout->addWidget(Bevel1);
    layout->addWidget(pnl_Bottom);

    // The default browser is a modal folder picker; a cancelled picker gives an empty string.
    BrowseFolder = [this] {
        return QFileDialog::getExistingDirectory(
            this,
            Text("Captions2", "DVDFolder",
                 "Please select the folder that contains the DVD-Video files. The folder must contain VOB, IFO and BUP "
                 "files and often called VIDEO_TS."),
            QString(), QFileDialog::ShowDirsOnly);
    };
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_DVD::btn_OKClick);
}

void Tfrm_DVD::btn_OKClick()
{
    // Cleared first so a folder from an earlier OK never survives a later choice.
    m_folder.clear();
    if (chk_Convert->isChecked()) {
        m_choice = pellamy::DvdChoice::Convert;
    } else if (chk_TS->isChecked()) {
        m_choice = pellamy::DvdChoice::VideoTs;
        // Only the folder's existence is asked here; its contents are the preparation's to check.
        const QString folder = BrowseFolder ? BrowseFolder() : QString();
        // The path is made absolute and cleaned before the lookup so dirName() sees a real last
        // component: a relative "." would otherwise have the dirName ".".
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            m_folder = unit_DVD::VideoTsFolderOf(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    } else {
        m_choice = pellamy::DvdChoice::AsIs;
    }
    // The dialog closes as accepted for every choice, even a VIDEO_TS choice with no folder.
    accept();
}
