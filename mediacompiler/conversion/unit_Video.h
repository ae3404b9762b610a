// The conversion window of a DVD burn: converts the videos listed in the main window's lst_Source
// into the targets at the same index of lst_Convert, one after another with the encoder
// component, shows the progress of the current file and writes one log line per file to the main
// window's log.
//
// The burn road shows it modally when lst_Source is not empty and stops the job with "Prepare
// process failed" when bool_ConvertErr is set afterwards:
//
//     Tfrm_Video frm_Video(this, *this);   // the main window implements IHostVideo
//     frm_Video.exec();
//     if (bool_ConvertErr) ...
//
// bool_ConvertErr is set when a file cannot be read, is refused, fails to convert or leaves no
// converted file, and when the user cancels; the green "OK" line is written only for a file whose
// conversion finished and whose target exists. Each target is deleted before its file is taken
// up. Cancel, Esc and closing the window by its frame all stop the encoder and wait for its
// worker before the window closes.
#pragma once

#include "mediacompiler/conversion/FFEncoder.h"
#include "mediacompiler/conversion/VideoHost.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace unit_Video {

// Size in bytes of the file at Path, 0 when there is none.
qint64 GetFileSize64(const QString &Path);

// The percentage of the current file: CurrentDuration * 100 div TotalDuration while the total is
// known and not reached; otherwise -1 (the bar stays as it is).
int Percentage(qint64 CurrentDuration, qint64 TotalDuration);

// Bytes written so far: "#,0 KB" up to 1,048,576 bytes, else "#,0.00" + " " + "MB".
QString WrittenText(qint64 bytes, const QString &mb);

// Whole megabytes of a file size, "#,0" + " " + "MB".
QString MegabytesText(qint64 bytes, const QString &mb);

// The remaining time of a file converted for `seconds`: "calculation..." for 5 seconds or less,
// then "hh:mm:ss" from the durations reported, or "N/A" while nothing has been converted.
QString RemainingText(int seconds, qint64 CurrentDuration, qint64 TotalDuration);

}   // namespace unit_Video

class Tfrm_Video : public QDialog {
    Q_OBJECT
public:
    Tfrm_Video(QWidget *owner, IHostVideo &host);
    ~Tfrm_Video() override;

    QLabel *lbl_File;
    QProgressBar *prg_Process;
    QLabel *lbl_Percent;
    QLabel *lbl_TimeElapsed, *lbl_ElapsedValue;
    QLabel *lbl_TimeRemaining, *lbl_RemainingValue;
    QLabel *lbl_FPS;
    QPushButton *btn_Close;
    QTimer tmr_Start, tmr_Elapsed, tmr_Process;
    TFFDecoder FFDecoder;
    TFFEncoder FFEncoder;

    QString str_OutPath;

    void ConvertNext(int Index);
    void ConvertFile(const QString &Source, const QString &Target);
    void btn_CloseClick();

public slots:
    // Esc and the window frame's close: a Cancel while the window is open.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void tmr_StartTimer();
    void tmr_ElapsedTimer();
    void tmr_ProcessTimer();
    void FFEncoderProgress(const TProgressInfo &info);
    void FFEncoderTerminate(const TTerminateInfo &info);
    void LogError(const QString &text);
    void Refuse(const QString &text);
    void StopTimers();
    void Finish();

    IHostVideo &m_host;
    int m_count = 0;           // N, the number of sources
    int m_index = 0;           // the current source
    QString m_currentTarget;   // set just before the encoder starts
    qint64 m_totalDuration = 0;
    qint64 m_currentDuration = 0;
    int m_secondsShown = 0;
    int m_secondsFile = 0;
    bool m_taskFinished = false;   // the current file's task ran to its end
    bool m_fileFailed = false;     // the current file's failure is logged
    bool m_closing = false;
    QString str_Converting, str_MB;
};
