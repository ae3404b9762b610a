// The process panel of a program that runs jobs: the action text, the log, the buffer and disc
// bars with their labels, the elapsed and remaining times, the options strip ("Verify disc",
// "Shutdown when done"), Advance and Cancel, and the preparation window. Bind() shows everything a
// job reports here; the window adds what is its own (its other panel, its menus, its caption).
#pragma once

#include "common/burn/BurnLog.h"
#include "common/burn/Job.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class Tfrm_Prepare;

class TProcessPanel : public QFrame {
    Q_OBJECT
public:
    explicit TProcessPanel(QWidget *parent);

    QLabel *pnl_Action, *lbl_Buffer, *lbl_UsageValue, *lbl_DiscProgress, *lbl_Written, *lbl_TimeElapsed, *lbl_TimeElapsedValue,
        *lbl_TimeRemaining, *lbl_TimeRemainingValue, *lbl_Verify, *lbl_Shutdown;
    QTextEdit *mem_MainLog;
    QProgressBar *prg_Buffer, *prg_Disc;
    QFrame *pnl_Options;
    QCheckBox *chk_Verify, *chk_ShutDown;
    QPushButton *btn_Advance, *btn_Cancel;

    // The settings of a job started now: `switches` and `drive` with "Shutdown when done" as ticked.
    burn::JobSettings SettingsFor(const burn::JobSwitches &switches, const burn::JobDrive &drive = {}) const;
    // Shows what `job` reports in this panel (and its caption in the panel's window); Cancel and
    // the ticks reach the job. The job's log is the panel's log.
    void Bind(burn::Job &job);
    // The texts of the panel, from the language file.
    void Translate();
    // A line in the log's colours (the job's lines come this way).
    void ShowLogLine(const QString &text, burn::LogKind kind, bool bold = false);
    void ShowProgress(const burn::ProgressDisplay &d);
    // The caption of the progress bar ("Disc progress:", "Image progress:").
    void SetDiscProgressText(const QString &text);
    // Times, bars and labels back to their empty state.
    void ResetProgress();
    // A program whose jobs have no such part leaves it out: the buffer row (bar, caption and
    // percentage), the "Verify disc" tick with its label.
    void HideBufferRow();
    void HideVerifyTick();
    // The panel as a copy of a job begins (Cancel shown, Advance hidden) and ends.
    void ShowRunning();
    void ShowEnded();
    // Advance: the panel makes way for the window's project panel, the job's log is cleared, the
    // window takes `caption` again and the taskbar progress is emptied and hidden.
    void ReturnToProject(QWidget *projectPanel, burn::Job &job, const QString &caption);

private:
    QPointer<Tfrm_Prepare> m_prepare;
    QString m_of, m_checked, m_verifying, m_discProgress;
    bool m_bufferRow = true;
};
