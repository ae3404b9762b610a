// The CD-Text dialog: the texts, ISRC and pause of one track (the first selected row) on the
// "Track" page, the disc's texts and catalogue number (EAN) on the "Disc" page. OK writes both
// pages back; Cancel leaves everything as it was. Without a track only the disc page is shown.
#pragma once

#include "audiocompiler/AudioBurnRoad.h"
#include "audiocompiler/TrackList.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

class Tfrm_CDText : public QDialog {
    Q_OBJECT
public:
    // `track` null: the disc page alone. Both are written only by OK.
    Tfrm_CDText(QWidget *owner, sonvell::TrackRow *track, sonvell::CdTextEntry &disc);

    QTabWidget *PageControl1;
    QWidget *tab_Track, *tab_Disc;
    QLineEdit *txt_Name, *txt_Title, *txt_performer, *txt_Songwriter, *txt_Composer, *txt_Arranger, *txt_Message, *txt_ISRC;
    QSpinBox *txt_Pause;   // 0 to 99 seconds, with its up-down
    QLineEdit *txt_DiscTitle, *txt_DiscPerformer, *txt_DiscSongWriter, *txt_DiscComposer, *txt_DiscArranger, *txt_DiscMessage,
        *txt_MCN;
    QPushButton *btn_OK, *btn_Cancel;

    void btn_OKClick();
    void btn_CancelClick() { reject(); }

private:
    sonvell::TrackRow *m_track;
    sonvell::CdTextEntry &m_disc;
};
