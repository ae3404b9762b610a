/*
 * Asks for a disc in the host's selected drive. The caption is built once, in the constructor,
 * from the letter of cb_Drive's current entry, such as "Waiting for disc [E:]". After the first
 * paint, the start timer unlocks and ejects that drive, and only then enables Cancel and user
 * closing. OK and Cancel store the choice in the host's ModalOK before the dialog ends.
 */
#include "common/dialogs/unit_InsertDisc.h"

#include "engine/component/TFoxBurnerSDK.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace unit_InsertDisc {

// Gives an empty string for an empty entry. It matches entries built by DriveEntryText, which puts
// the letter first.
QString DriveLetter(const QString &driveEntry) { return driveEntry.left(1); }

}   // namespace unit_InsertDisc

Tfrm_Insert::Tfrm_Insert(QWidget *owner, IHostInsert &host) : TGuardedDialog(owner), m_host(host)
{
    setObjectName(QStringLiteral("frm_Insert"));
    // There is no close button in the title bar; any close arrives at reject and counts as a
    // Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(384, 185);
    setWindowTitle(DialogChrome::Text("Captions", "Insert", "Waiting for disc") + QStringLiteral(" [")
                   + unit_InsertDisc::DriveLetter(host.cb_Drive()->currentText()) + QStringLiteral(":]"));

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    lbl_Message = new QLabel(this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    lbl_Message->setWordWrap(true);
    QFont bold = lbl_Message->font();
    bold.setBold(true);
    lbl_Message->setFont(bold);
    lbl_Media = new QLabel(this);
    lbl_Media->setObjectName(QStringLiteral("lbl_Media"));
    lbl_Media->setWordWrap(true);

    btn_OK = new QPushButton(DialogChrome::Text("Buttons", "OK", "OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(DialogChrome::Text("Buttons", "Cancel", "Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    // Cancel stays disabled until tmr_StartTimer has ejected the drive, so the user cannot cancel
    // before the tray opens.
    btn_Cancel->setEnabled(false);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Insert::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Insert::btn_CancelClick);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lbl_Message);
    texts->addWidget(lbl_Media);
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    DialogChrome::ArmStartTimer(tmr_Start, this, &Tfrm_Insert::tmr_StartTimer);
}

void Tfrm_Insert::showEvent(QShowEvent *event)
{
    TGuardedDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    // Painting first lets the window appear before the timer runs the drive commands.
    DialogChrome::PaintNow(this);
    tmr_Start.start();
}

void Tfrm_Insert::tmr_StartTimer()
{
    tmr_Start.stop();
    // The combo box index starts at 0 while engine devices start at 1, so index 0 is device 1.
    const int device = m_host.cb_Drive()->currentIndex() + 1;
    TFoxBurnerSDK &sdk = m_host.sdk_Burner();
    sdk.UnlockDevice(device);
    sdk.EjectDevice(device);
    btn_Cancel->setEnabled(true);
    SetUserClosable(true);
}

void Tfrm_Insert::btn_OKClick()
{
    m_host.ModalOK() = true;
    accept();
}

void Tfrm_Insert::btn_CancelClick()
{
    m_host.ModalOK() = false;
    // This calls the base reject directly; calling this class's reject would loop back into
    // btn_CancelClick.
    TGuardedDialog::reject();
}

// Escape and the window close arrive here and are treated as Cancel, so ModalOK becomes false.
void Tfrm_Insert::reject() { btn_CancelClick(); }
