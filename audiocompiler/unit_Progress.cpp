/*
 * Runs the adding walk in a fixed-size dialog that owns a TrackScanWorker and wires its signals to
 * the labels, the error log and the caller's TrackSink. Showing the dialog starts a single-shot
 * timer whose timeout calls ScanFiles, which starts the worker. When the worker finishes,
 * ScanFinished either accepts or, after logged errors in an attended run, turns Abort into OK and
 * waits. m_scanning decides what Cancel, Esc and the close button do: during the walk they only
 * ask the worker to stop, afterwards they close.
 */
#include "audiocompiler/unit_Progress.h"

#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/LogColors.h"
#include "common/unit_Translate.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>


namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// The dialog is fixed at 423 x 197 and grows to 334 high, 137 more, when the 118-high log first
// appears.
constexpr int kWidth = 423, kHeight = 197, kHeightWithLog = 334, kLogHeight = 118;

// A text as the dialog shows it: one of more than a few hundred characters keeps its beginning and
// its end.
QString Elided(const QString &text)
{
    constexpr qsizetype kShown = 400;
    if (text.size() <= kShown)
        return text;
    // For example, a 1000-character path becomes its first 200 characters, " … " and its last 200:
    // 403 characters in all.
    return text.left(kShown / 2) + QStringLiteral(" … ") + text.right(kShown / 2);
}

}   // namespace

Tfrm_Progress::Tfrm_Progress(QWidget *owner, sonvell::ITrackEngine &engine, const sonvell::ScanSettings &settings,
                             const QVector<sonvell::ScanItem> &items, TrackSink onTrack)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_worker(new sonvell::TrackScanWorker(engine, settings, items, sonvell::ScanTexts::Lookup(), sonvell::ReadAudioTags, this)),
      m_onTrack(std::move(onTrack))
{
    setObjectName(QStringLiteral("frm_Progress"));
    setFont(DialogChrome::IconFont());
    setWindowTitle(T("Captions", "Progress", "Progress"));
    auto *outer = new QVBoxLayout(this);
    pnl_Log = new QFrame(this);
    auto *grid = new QGridLayout(pnl_Log);
    lbl_Name = new QLabel(T("v5.1", "Name", "Name:"), pnl_Log);
    lbl_Path = new QLabel(T("v5.1", "Path", "Path:"), pnl_Log);
    lbl_Files = new QLabel(T("Strings", "Tracks", "Tracks:"), pnl_Log);
    lbl_Errors = new QLabel(T("Strings", "Errors", "Errors:"), pnl_Log);
    lbl_NameValue = new QLabel(pnl_Log);
    lbl_PathValue = new QLabel(pnl_Log);
    lbl_PathValue->setWordWrap(true);
    lbl_FilesCount = new QLabel(QStringLiteral("0"), pnl_Log);
    lbl_ErrorCount = new QLabel(QStringLiteral("0"), pnl_Log);
    mem_Log = new QTextEdit(pnl_Log);
    mem_Log->setObjectName(QStringLiteral("mem_Log"));
    mem_Log->setReadOnly(true);
    mem_Log->setFixedHeight(kLogHeight);
    mem_Log->hide();
    int row = 0;
    // Each pair becomes one grid row, the caption top-aligned on the left and the value on the
    // right; the log then spans both columns of the row after the fourth.
    for (auto [caption, value] : {std::pair{lbl_Name, lbl_NameValue},
                                  {lbl_Path, lbl_PathValue},
                                  {lbl_Files, lbl_FilesCount},
                                  {lbl_Errors, lbl_ErrorCount}}) {
        grid->addWidget(caption, row, 0, Qt::AlignTop);
        grid->addWidget(value, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->addWidget(mem_Log, row, 0, 1, 2);
    outer->addWidget(pnl_Log, 1);
    pnl_Progress = new QFrame(this);
    auto *bottom = new QHBoxLayout(pnl_Progress);
    btn_Cancel = new QPushButton(T("v5.1", "Abort", "Abort"), pnl_Progress);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    bottom->addStretch(1);
    bottom->addWidget(btn_Cancel);
    outer->addWidget(pnl_Progress);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Progress::btn_CancelClick);
    setFixedSize(kWidth, kHeight);

    tmr_Scan.setSingleShot(true);
    connect(&tmr_Scan, &QTimer::timeout, this, &Tfrm_Progress::ScanFiles);
    // The walk runs on the worker: the dialog only shows what it reports.
    connect(m_worker, &sonvell::TrackScanWorker::ItemStarted, this, &Tfrm_Progress::ItemStarted);
    connect(m_worker, &sonvell::TrackScanWorker::LogLine, this, &Tfrm_Progress::AddLog);
    connect(m_worker, &sonvell::TrackScanWorker::Counted, this, &Tfrm_Progress::Counted);
    // Rows are handed to the caller as each is made, so those made before a Cancel are already
    // passed on; an empty sink drops them.
    connect(m_worker, &sonvell::TrackScanWorker::TrackMade, this, [this](int itemIndex, const sonvell::TrackRow &row) {
        if (m_onTrack)
            m_onTrack(itemIndex, row);
    });
    connect(m_worker, &sonvell::TrackScanWorker::Finished, this, &Tfrm_Progress::ScanFinished);
}

void Tfrm_Progress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    // The guard keeps a second show, during or after the walk, from starting another walk; the
    // delay comes from DialogChrome and depends on Unattended.
    if (!m_scanning && !m_finished && !tmr_Scan.isActive())
        tmr_Scan.start(DialogChrome::StartDelayMs(Unattended));
}

void Tfrm_Progress::ScanFiles()
{
    // m_scanning is set before Start so that a Cancel pressed at once goes to RequestStop instead
    // of closing.
    m_scanning = true;
    m_stop = false;
    m_worker->Start();
}

void Tfrm_Progress::ScanFinished(int addedCount)
{
    m_added = addedCount;
    m_scanning = false;
    m_finished = true;
    // The log is visible only once AddLog has run, so an attended walk with errors waits for OK,
    // while a clean or unattended walk closes at once.
    if (mem_Log->isVisible() && !Unattended) {
        // The user reads the errors and closes with OK.
        btn_Cancel->setText(T("Buttons", "OK", "OK"));
        btn_Cancel->setFocus();
        return;
    }
    accept();
}

void Tfrm_Progress::btn_CancelClick()
{
    if (m_scanning)
        RequestStop();   // the walk ends before the next path and the end of the walk decides
    else
        accept();
}

// Esc and every other reject take the Cancel path, so during the walk they only request a stop.
void Tfrm_Progress::reject() { btn_CancelClick(); }

void Tfrm_Progress::closeEvent(QCloseEvent *event)
{
    if (m_scanning) {
        RequestStop();
        // Ignoring the event keeps the dialog open; ScanFinished decides how it ends once the
        // worker stops.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tfrm_Progress::AddLog(const QString &Note)
{
    if (!mem_Log->isVisible()) {
        setFixedSize(kWidth, kHeightWithLog);
        mem_Log->show();
    }
    // A line of a megabyte (a playlist's) would take minutes to lay out: the log shows its ends.
    LogColors::AddToLog(mem_Log, Elided(Note), LogColors::Error);
    // m_notes keeps the unshortened line for LogLines.
    m_notes << Note;
    lbl_ErrorCount->setText(QLocale().toString(++m_errors));
}

QStringList Tfrm_Progress::LogLines() const { return m_notes; }

void Tfrm_Progress::RequestStop()
{
    // m_stop records the request for Stopped; ScanFiles clears it when a walk starts.
    m_stop = true;
    m_worker->Stop();
}

void Tfrm_Progress::ItemStarted(const QString &name, const QString &folder)
{
    lbl_PathValue->setText(Elided(folder));
    lbl_NameValue->setText(Elided(name));
}

// The worker's error count is ignored: lbl_ErrorCount counts the lines AddLog received.
void Tfrm_Progress::Counted(int addedCount, int) { lbl_FilesCount->setText(QLocale().toString(addedCount)); }
