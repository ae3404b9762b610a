/*
 * Builds the update dialog from two stacked panels: a top panel with the category image and three
 * labels, and a bottom row with the check box and Yes/No. FormCreate sets the font and texts once
 * during construction, and FormShow recolours and centres the dialog on every show. Yes opens the
 * home page. Yes and every rejection alike copy the opposite of "Don't check for updates" into the
 * main window's Check for updates item.
 */
#include "launcher/unit_Update.h"

#include "common/dialogs/DialogChrome.h"
#include "common/services/MainServices.h"
#include "launcher/TaskImages.h"
#include "launcher/UpdateCheck.h"
#include "launcher/unit_Main.h"
#include "platform/Services.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using DialogChrome::Text;

Tfrm_Update::Tfrm_Update(launcher::Tfrm_Main &owner) : QDialog(&owner), m_main(owner)
{
    setObjectName(QStringLiteral("frm_Update"));
    // A single border without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(444, 195);

    pnl_Main = new QWidget(this);
    pnl_Main->setObjectName(QStringLiteral("pnl_Main"));
    pnl_Main->setAutoFillBackground(true);
    Image1 = new QLabel(pnl_Main);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(32, 32);
    // This is the category image with index 3, at 32 pixels and scaled by the screen's pixel
    // ratio.
    Image1->setPixmap(launcher::CategoryImage(3, 32, devicePixelRatioF()));
    lbl_Message = new QLabel(pnl_Main);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    lbl_Media = new QLabel(pnl_Main);
    lbl_Media->setObjectName(QStringLiteral("lbl_Media"));
    lbl_Download = new QLabel(pnl_Main);
    lbl_Download->setObjectName(QStringLiteral("lbl_Download"));
    lbl_Download->setWordWrap(true);
    // Because of the fixed size and word wrap, a long translated question wraps inside the label
    // instead of growing the fixed-size dialog. The leading line break set in FormCreate pushes
    // the question one line down.
    lbl_Download->setFixedSize(361, 73);
    lbl_Download->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(lbl_Message);
    texts->addWidget(lbl_Media);
    texts->addWidget(lbl_Download);
    texts->addStretch(1);
    auto *top = new QHBoxLayout(pnl_Main);
    top->setContentsMargins(16, 16, 16, 4);
    top->setSpacing(16);
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    pnl_Bottom = new QWidget(this);
    pnl_Bottom->setObjectName(QStringLiteral("pnl_Bottom"));
    chk_Ask = new QCheckBox(pnl_Bottom);
    chk_Ask->setObjectName(QStringLiteral("chk_Ask"));
    btn_OK = new QPushButton(pnl_Bottom);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(pnl_Bottom);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    auto *line = new QFrame(pnl_Bottom);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *row = new QHBoxLayout;
    row->addWidget(chk_Ask);
    row->addStretch(1);
    row->addWidget(btn_OK);
    row->addWidget(btn_Cancel);
    auto *bottom = new QVBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(12, 0, 12, 10);
    bottom->addWidget(line);
    bottom->addLayout(row);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // pnl_Main takes all spare height, and pnl_Bottom keeps its natural height.
    layout->addWidget(pnl_Main, 1);
    layout->addWidget(pnl_Bottom);

    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Update::btn_OKClick);
    // Escape rejects the dialog: the same as No.
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every rejection, whether No or Escape, reaches btn_CancelClick through this signal. accept()
    // does not emit rejected, so btn_OKClick copies the check box itself.
    connect(this, &QDialog::rejected, this, &Tfrm_Update::btn_CancelClick);
    FormCreate();
}

void Tfrm_Update::FormCreate()
{
    // The font is set before the bold copy is taken, so lbl_Media's bold font is derived from the
    // icon font.
    setFont(DialogChrome::IconFont());
    QFont bold = font();
    bold.setBold(true);
    lbl_Media->setFont(bold);
    setWindowTitle(Text("v2.2.3", "Update", "Update"));
    lbl_Message->setText(Text("v2.2.3", "Available", "An update is available:"));
    lbl_Download->setText(QLatin1Char('\n') + Text("v3.0", "Download", "Would you like to download new version?"));
    chk_Ask->setText(Text("v3.0", "DontCheck", "Don't check for updates"));
    btn_OK->setText(Text("v2.2.3", "Yes", "Yes"));
    btn_Cancel->setText(Text("v2.2.3", "No", "No"));
}

void Tfrm_Update::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_Update::FormShow()
{
    // Black text and a white top panel are set explicitly on each show, so these colours do not
    // follow the palette inherited from the owner.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    QPalette white = pnl_Main->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnl_Main->setPalette(white);
    DialogChrome::CenterOnOwner(this);
}

void Tfrm_Update::btn_OKClick()
{
    // The check item below is updated whether or not the page could be opened.
    services::OpenOrWarn(this, launcher::HomePageAddress(),
                         Text("Messages2", "PageNotOpened", "The web page \"%1\" could not be opened: no browser was found."));
    // Ticking "Don't check for updates" unchecks Check for updates; leaving the box clear checks
    // it.
    m_main.Checkforupdates1->setChecked(!chk_Ask->isChecked());
    accept();
}

void Tfrm_Update::btn_CancelClick() { m_main.Checkforupdates1->setChecked(!chk_Ask->isChecked()); }
