// The adding dialog: walks the paths handed to it (TrackScan, on the worker TrackScanWorker), shows
// the file in hand and the counts, lists every file the engine refused in its error log, and can be
// cancelled; the tracks made before a Cancel stay. With errors it stays open until OK.
#pragma once

#include "audiocompiler/TrackScanWorker.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

class Tfrm_Progress : public QDialog {
    Q_OBJECT
public:
    using TrackSink = std::function<void(int itemIndex, const sonvell::TrackRow &row)>;
    Tfrm_Progress(QWidget *owner, sonvell::ITrackEngine &engine, const sonvell::ScanSettings &settings,
                  const QVector<sonvell::ScanItem> &items, TrackSink onTrack);

    QFrame *pnl_Log, *pnl_Progress;
    QLabel *lbl_Name, *lbl_NameValue, *lbl_Path, *lbl_PathValue, *lbl_Files, *lbl_FilesCount, *lbl_Errors, *lbl_ErrorCount;
    QTextEdit *mem_Log;
    QPushButton *btn_Cancel;
    QTimer tmr_Scan;

    // An unattended run (-X): the dialog closes at the end of the walk without waiting for OK (the
    // window puts the error lines in its log).
    bool Unattended = false;

    // Shows the error log when it is hidden and writes Note as a new red line.
    void AddLog(const QString &Note);
    // Stops the walk before the next path; after the walk it closes the dialog.
    void btn_CancelClick();
    bool Stopped() const { return m_stop; }
    bool Finished() const { return m_finished; }
    int AddedCount() const { return m_added; }
    // The error log's lines in full (the log shows a very long one shortened).
    QStringList LogLines() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void ScanFiles();
    void ScanFinished(int addedCount);
    void RequestStop();
    void ItemStarted(const QString &name, const QString &folder);
    void Counted(int addedCount, int errorCount);

    sonvell::TrackScanWorker *m_worker;
    TrackSink m_onTrack;
    bool m_stop = false;
    bool m_scanning = false;
    bool m_finished = false;
    int m_added = 0;
    int m_errors = 0;
    QStringList m_notes;   // the error log's lines in full
};
