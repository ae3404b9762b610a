/*
 * Builds the CD-Text dialog in code: a Track page with the row's file name (read-only), its six
 * texts, ISRC and pause, and a Disc page with the disc's six texts and MCN, all filled from the
 * row and disc entry handed in. Nothing is written while the dialog is open. btn_OKClick copies
 * the edits back into the row, when there is one, and into the disc entry in one step and then
 * accepts. Cancel rejects, so the caller learns from exec's result alone whether anything changed.
 */
#include "audiocompiler/unit_CDText.h"

#include "common/dialogs/DialogChrome.h"
#include "common/unit_Translate.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Makes a line edit on the page with an object name. A maxLength of 0 or less keeps QLineEdit's
// default limit; in this file only ISRC (12) and MCN (13) pass a cap.
QLineEdit *Edit(QWidget *page, const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

}   // namespace

Tfrm_CDText::Tfrm_CDText(QWidget *owner, sonvell::TrackRow *track, sonvell::CdTextEntry &disc)
    : QDialog(owner), m_track(track), m_disc(disc)
{
    setObjectName(QStringLiteral("frm_CDText"));
    setFont(DialogChrome::IconFont());
    setWindowTitle(QStringLiteral("CD-Text"));
    resize(465, 411);

    // The six texts label both pages, each followed by ":".
    const QString arranger = T("v7.7", "Arranger", "Arranger") + QLatin1Char(':'),
                  composer = T("v7.7", "Composer", "Composer") + QLatin1Char(':'),
                  songwriter = T("v7.7", "Songwriter", "Songwriter") + QLatin1Char(':'),
                  performer = T("v7.7", "Performer", "Performer") + QLatin1Char(':'),
                  message = T("v7.7", "Message", "Message") + QLatin1Char(':'),
                  title = T("v7.7", "Title", "Title") + QLatin1Char(':');

    PageControl1 = new QTabWidget(this);
    tab_Track = new QWidget(PageControl1);
    auto *tf = new QFormLayout(tab_Track);
    txt_Name = Edit(tab_Track, "txt_Name");
    // The file name is shown, not edited: it is read-only, left out of the tab order, and given
    // the window colour as its base so it looks unlike the editable fields.
    txt_Name->setReadOnly(true);
    txt_Name->setFocusPolicy(Qt::NoFocus);
    QPalette grey = txt_Name->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    txt_Name->setPalette(grey);
    txt_Title = Edit(tab_Track, "txt_Title");
    txt_performer = Edit(tab_Track, "txt_performer");
    txt_Songwriter = Edit(tab_Track, "txt_Songwriter");
    txt_Composer = Edit(tab_Track, "txt_Composer");
    txt_Arranger = Edit(tab_Track, "txt_Arranger");
    txt_Message = Edit(tab_Track, "txt_Message");
    // ISRC is capped at 12 characters by the edit's length limit only.
    txt_ISRC = Edit(tab_Track, "txt_ISRC", 12);
    txt_Pause = new QSpinBox(tab_Track);
    txt_Pause->setObjectName(QStringLiteral("txt_Pause"));
    // The spin box's range ends at sonvell::kMaxPause, so the pause that OK writes back always
    // lies inside that range.
    txt_Pause->setRange(0, sonvell::kMaxPause);
    tf->addRow(T("Captions2", "DataColumn1", "Name") + QLatin1Char(':'), txt_Name);
    tf->addRow(title, txt_Title);
    tf->addRow(performer, txt_performer);
    tf->addRow(songwriter, txt_Songwriter);
    tf->addRow(composer, txt_Composer);
    tf->addRow(arranger, txt_Arranger);
    tf->addRow(message, txt_Message);
    tf->addRow(QStringLiteral("ISRC:"), txt_ISRC);
    tf->addRow(T("v2.3.6", "Pause", "Pause (in seconds):"), txt_Pause);

    tab_Disc = new QWidget(PageControl1);
    auto *df = new QFormLayout(tab_Disc);
    txt_DiscTitle = Edit(tab_Disc, "txt_DiscTitle");
    txt_DiscPerformer = Edit(tab_Disc, "txt_DiscPerformer");
    txt_DiscSongWriter = Edit(tab_Disc, "txt_DiscSongWriter");
    txt_DiscComposer = Edit(tab_Disc, "txt_DiscComposer");
    txt_DiscArranger = Edit(tab_Disc, "txt_DiscArranger");
    txt_DiscMessage = Edit(tab_Disc, "txt_DiscMessage");
    // MCN is capped at 13 characters by the edit's length limit only.
    txt_MCN = Edit(tab_Disc, "txt_MCN", 13);
    df->addRow(title, txt_DiscTitle);
    df->addRow(performer, txt_DiscPerformer);
    df->addRow(songwriter, txt_DiscSongWriter);
    df->addRow(composer, txt_DiscComposer);
    df->addRow(arranger, txt_DiscArranger);
    df->addRow(message, txt_DiscMessage);
    df->addRow(QStringLiteral("MCN:"), txt_MCN);

    PageControl1->addTab(tab_Track, T("v2.3.0", "Track", "Track"));
    PageControl1->addTab(tab_Disc, T("Menus", "Disc", "Disc"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    // OkCancelRow is given the two button pointers and fills them; they must exist before the
    // connects below use them.
    layout->addLayout(DialogChrome::OkCancelRow(this, btn_OK, btn_Cancel));
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_CDText::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_CDText::btn_CancelClick);

    // With a track its page is filled and shown first. The stored pause passes through ClampPause,
    // and QSpinBox::setValue also keeps the value inside the box's range.
    if (m_track) {
        txt_Name->setText(m_track->FileName);
        txt_Title->setText(m_track->Title);
        txt_performer->setText(m_track->Performer);
        txt_Songwriter->setText(m_track->Songwriter);
        txt_Composer->setText(m_track->Composer);
        txt_Arranger->setText(m_track->Arranger);
        txt_Message->setText(m_track->Message);
        txt_ISRC->setText(m_track->ISRC);
        txt_Pause->setValue(sonvell::ClampPause(m_track->Pause));
        PageControl1->setCurrentWidget(tab_Track);
    } else {
        // Without a track the Track tab is hidden, not removed: its edits still exist, but
        // btn_OKClick never reads them because m_track is null.
        PageControl1->setTabVisible(PageControl1->indexOf(tab_Track), false);
        PageControl1->setCurrentWidget(tab_Disc);
    }
    // The disc page is filled whether or not there is a track.
    txt_DiscTitle->setText(m_disc.Title);
    txt_DiscPerformer->setText(m_disc.Performer);
    txt_DiscSongWriter->setText(m_disc.Songwriter);
    txt_DiscComposer->setText(m_disc.Composer);
    txt_DiscArranger->setText(m_disc.Arranger);
    txt_DiscMessage->setText(m_disc.Message);
    txt_MCN->setText(m_disc.Code);
}

void Tfrm_CDText::btn_OKClick()
{
    // The row's fields are written only when a track was given; the pause comes from the spin box,
    // so it already lies within 0 to kMaxPause.
    if (m_track) {
        m_track->Title = txt_Title->text();
        m_track->Performer = txt_performer->text();
        m_track->Songwriter = txt_Songwriter->text();
        m_track->Composer = txt_Composer->text();
        m_track->Arranger = txt_Arranger->text();
        m_track->Message = txt_Message->text();
        m_track->ISRC = txt_ISRC->text();
        m_track->Pause = txt_Pause->value();
    }
    // The disc entry is replaced as a whole by brace initialisation, so the values must stay in
    // CdTextEntry's member order: Title, Performer, Songwriter, Composer, Arranger, Message, Code,
    // the order the constructor reads them in.
    m_disc = {txt_DiscTitle->text(),    txt_DiscPerformer->text(), txt_DiscSongWriter->text(),
              txt_DiscComposer->text(), txt_DiscArranger->text(),  txt_DiscMessage->text(),
              txt_MCN->text()};
    // Accepted only after both writes, so a caller that sees QDialog::Accepted finds the row and
    // the disc entry already updated.
    accept();
}
