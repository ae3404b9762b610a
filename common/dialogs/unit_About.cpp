/*
 * Builds the about dialog: a dark panel with logo, name, version and build date above two wrapped
 * text labels. Each child widget gets this dialog as an event filter, so a click anywhere in the
 * window, a key press or a click on the dialog itself closes it. showEvent centres the window and
 * swaps in the larger logo on high-DPI screens.
 */
#include "common/dialogs/unit_About.h"

#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/compiled.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

namespace unit_About {

QString ShortDate(const QDate &date, const QLocale &locale)
{
    // The locale's short format often has a two-digit year.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Widen a two-digit year ("yy" not part of "yyyy").
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    // For example "M/d/yy" becomes "M/d/yyyy". In "dd.MM.yyyy" no "yy" stands alone, because the
    // lookbehind and lookahead reject a match touching another y, so the format is left unchanged.
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

}   // namespace unit_About

static void SetTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    // QLabel and the dialog draw their text in the WindowText role.
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

static QLabel *PanelLabel(QWidget *parent, const char *objectName, const QColor &color, int extraPoints, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont font = parent->font();
    // A font set in pixels reports a point size of -1, so the extra points are only added to a
    // positive size.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + extraPoints);
    font.setBold(bold);
    label->setFont(font);
    SetTextColor(label, color);
    return label;
}

Tfrm_About::Tfrm_About(QWidget *owner) : QDialog(owner)
{
    using DialogChrome::Text;
    setObjectName(QStringLiteral("frm_About"));
    setFont(DialogChrome::IconFont());
    setFixedSize(574, 375);
    setWindowTitle(Text("Welcome Hints", "About", "About"));
    // Set on the dialog, this colour is inherited by the lower labels, which get no colour of
    // their own.
    SetTextColor(this, QColor(23, 23, 23));

    pnl_Top = new QFrame(this);
    pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
    // Without auto-fill the Window colour set below would not be painted behind the panel.
    pnl_Top->setAutoFillBackground(true);
    QPalette panelPal = pnl_Top->palette();
    panelPal.setColor(QPalette::Window, QColor(28, 38, 62));
    pnl_Top->setPalette(panelPal);

    Image1 = new QLabel(pnl_Top);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(pnl_Top);
    Image2->setObjectName(QStringLiteral("Image2"));
    // Image2 is never shown. It only holds the 128-pixel logo that showEvent copies into Image1 on
    // high-DPI screens.
    Image2->hide();
    const QIcon logo = style()->standardIcon(QStyle::SP_DriveCDIcon);
    Image1->setPixmap(logo.pixmap(64, 64));
    Image2->setPixmap(logo.pixmap(128, 128));

    lbl_Quellmore = PanelLabel(pnl_Top, "lbl_Quellmore", Qt::white, 6, true);
    lbl_Quellmore->setText(QStringLiteral("Quellmore"));
    lbl_VersionNumber = PanelLabel(pnl_Top, "lbl_VersionNumber", Qt::white, 3, true);
    lbl_VersionNumber->setText(Text("Welcome About", "Version", "Version") + QStringLiteral(": ")
                               + QString::fromLatin1(compiled::VersionText));
    lbl_Version = PanelLabel(pnl_Top, "lbl_Version", QColor(250, 250, 250), 0, false);
    lbl_Version->setText(Text("v4.0", "Compiled", "Compiled on") + QLatin1Char(' ')
                         + unit_About::ShortDate(compiled::BuildDate()));

    auto *texts = new QVBoxLayout;
    texts->addStretch(1);
    texts->addWidget(lbl_Quellmore);
    texts->addWidget(lbl_VersionNumber);
    texts->addWidget(lbl_Version);
    texts->addStretch(1);
    auto *panelLayout = new QHBoxLayout(pnl_Top);
    panelLayout->setContentsMargins(24, 16, 24, 16);
    panelLayout->addWidget(Image1);
    panelLayout->addSpacing(16);
    panelLayout->addLayout(texts, 1);

    // Below the panel: what the suite is and what it is made with.
    lbl_Description = new QLabel(Text("Welcome About", "Description",
                                      "A disc-burning suite for Linux: data and boot discs, ISO images, disc backups, "
                                      "audio CDs and media discs."),
                                 this);
    lbl_Description->setObjectName(QStringLiteral("lbl_Description"));
    lbl_Description->setWordWrap(true);
    lbl_Credits = new QLabel(Text("Welcome About", "Credits",
                                  "Burning engine: libtessamond, with libburn for the drives and FFmpeg for audio and video.\n"
                                  "File icons: the Adwaita icon theme (CC-BY-SA 3.0 or LGPL 3)."),
                             this);
    lbl_Credits->setObjectName(QStringLiteral("lbl_Credits"));
    lbl_Credits->setWordWrap(true);
    auto *lower = new QVBoxLayout;
    lower->setContentsMargins(24, 16, 24, 16);
    lower->setSpacing(12);
    lower->addWidget(lbl_Description);
    lower->addWidget(lbl_Credits);
    lower->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel takes three parts of the height and the text block two.
    layout->addWidget(pnl_Top, 3);
    layout->addLayout(lower, 2);

    // Clicks on child widgets do not reach the dialog's mousePressEvent, so each visible child is
    // filtered here to close the dialog too.
    for (QWidget *w : {static_cast<QWidget *>(pnl_Top), static_cast<QWidget *>(Image1), static_cast<QWidget *>(lbl_Quellmore),
                       static_cast<QWidget *>(lbl_VersionNumber), static_cast<QWidget *>(lbl_Version),
                       static_cast<QWidget *>(lbl_Description), static_cast<QWidget *>(lbl_Credits)})
        w->installEventFilter(this);
}

void Tfrm_About::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    // Above 120 dpi the 64-pixel logo would look small, so Image1 takes the 128-pixel pixmap
    // instead.
    if (logicalDpiY() > 120)
        Image1->setPixmap(Image2->pixmap());
}

void Tfrm_About::keyPressEvent(QKeyEvent *) { close(); }

void Tfrm_About::mousePressEvent(QMouseEvent *) { close(); }

bool Tfrm_About::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        // Returning true consumes the press, so the child never handles it after the dialog
        // closes.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
