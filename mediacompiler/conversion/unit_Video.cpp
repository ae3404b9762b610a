/*
 * Runs the modal conversion window. It walks the host's lst_Source and lst_Convert one index at a
 * time, gives each file to the encoder component, shows its progress and logs each result to the
 * host. Control moves by timers: showing the window starts tmr_Start, whose tick makes the output
 * folder and calls ConvertNext. Each file ends either in Refuse or in the encoder's final
 * terminate report, and both start tmr_Process, whose tick moves on to the next index. Any failure
 * sets the host's bool_ConvertErr. Finish or the cancel path closes the window, and the destructor
 * stops the encoder.
 */
#include "mediacompiler/conversion/unit_Video.h"

#include "common/burn/BurnLog.h"
#include "common/burn/RunFigures.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/LogColors.h"
#include "common/services/MainServices.h"
#include "mediacompiler/conversion/ConversionFolder.h"
#include "mediacompiler/conversion/ConversionParameters.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using DialogChrome::Text;

namespace unit_Video {

namespace {

// The user's locale with group separators, as "#,0" writes numbers.
QLocale Grouping()
{
    QLocale locale;
    // DefaultNumberOptions clears OmitGroupSeparator, so 1234567 is written with the locale's
    // group separators.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

QString CalculationText() { return Text("v3.0", "Calculation", "calculation") + QStringLiteral("..."); }

}   // namespace

qint64 GetFileSize64(const QString &Path)
{
    const QFileInfo info(Path);
    // A missing path or a folder gives 0, never a negative size.
    return info.isFile() ? info.size() : 0;
}

int Percentage(qint64 CurrentDuration, qint64 TotalDuration)
{
    // -1 tells the caller to leave the bar as it is: the duration is unknown, or the output has
    // reached the total and the terminate handler sets 100. For example, 30 s of 120 s gives 25.
    if (TotalDuration <= 0 || CurrentDuration >= TotalDuration)
        return -1;
    return int(std::max<qint64>(0, CurrentDuration) * 100 / TotalDuration);
}

QString WrittenText(qint64 bytes, const QString &mb)
{
    // Up to exactly 1 MiB the text shows rounded kilobytes: 1048576 bytes gives "1,024 KB" in an
    // English locale. Above that it shows megabytes with two decimals: 1572864 gives "1.50 MB".
    if (bytes <= 1048576)
        return Grouping().toString(std::round(bytes / 1024.0), 'f', 0) + QStringLiteral(" KB");
    return Grouping().toString(bytes / 1048576.0, 'f', 2) + QLatin1Char(' ') + mb;
}

QString MegabytesText(qint64 bytes, const QString &mb)
{
    // Whole rounded megabytes, so a file under 512 KiB shows as 0.
    return Grouping().toString(std::round(bytes / 1048576.0), 'f', 0) + QLatin1Char(' ') + mb;
}

QString RemainingText(int seconds, qint64 CurrentDuration, qint64 TotalDuration)
{
    // During a file's first five seconds only the calculation text is shown.
    if (seconds <= 5)
        return CalculationText();
    if (CurrentDuration <= 0 || TotalDuration <= 0)
        return QStringLiteral("N/A");
    // Linear extrapolation from the share written so far: 30 s spent on 25 s of a 100 s source
    // gives 30*4-30 = 90 s. A non-finite or negative result is shown as 0.
    const double remaining = double(TotalDuration) / double(CurrentDuration) * seconds - seconds;
    return burn::ElapsedText(std::isfinite(remaining) && remaining > 0 ? qint64(remaining) : 0);
}

}   // namespace unit_Video

// tmr_Start and tmr_Process are single-shot 100 ms timers, so the first file and each next file
// start after the current event handler has returned, never from inside it. tmr_Elapsed ticks once
// a second.
Tfrm_Video::Tfrm_Video(QWidget *owner, IHostVideo &host) : QDialog(owner), m_host(host)
{
    setObjectName(QStringLiteral("frm_Video"));
    setWindowTitle(QStringLiteral("Saving..."));
    setFont(DialogChrome::IconFont());
    setFixedSize(418, 200);
    setModal(true);

    lbl_File = new QLabel(this);
    lbl_File->setObjectName(QStringLiteral("lbl_File"));
    prg_Process = new QProgressBar(this);
    prg_Process->setObjectName(QStringLiteral("prg_Process"));
    prg_Process->setRange(0, 100);
    prg_Process->setTextVisible(false);
    lbl_Percent = new QLabel(this);
    lbl_Percent->setObjectName(QStringLiteral("lbl_Percent"));
    lbl_Percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_TimeElapsed = new QLabel(Text("Strings", "Elapsed", "Time elapsed:"), this);
    lbl_ElapsedValue = new QLabel(burn::ElapsedText(0), this);
    lbl_ElapsedValue->setObjectName(QStringLiteral("lbl_ElapsedValue"));
    lbl_TimeRemaining = new QLabel(Text("v3.0", "Remaining", "Time remaining:"), this);
    lbl_RemainingValue = new QLabel(this);
    lbl_RemainingValue->setObjectName(QStringLiteral("lbl_RemainingValue"));
    lbl_FPS = new QLabel(this);
    lbl_FPS->setObjectName(QStringLiteral("lbl_FPS"));
    lbl_FPS->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btn_Close = new QPushButton(Text("Buttons", "Cancel", "Cancel"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    btn_Close->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_File);
    auto *bar = new QHBoxLayout;
    bar->addWidget(prg_Process, 1);
    bar->addWidget(lbl_Percent);
    layout->addLayout(bar);
    auto *times = new QGridLayout;
    times->addWidget(lbl_TimeElapsed, 0, 0);
    times->addWidget(lbl_ElapsedValue, 0, 1);
    times->addWidget(lbl_TimeRemaining, 1, 0);
    times->addWidget(lbl_RemainingValue, 1, 1);
    times->addWidget(lbl_FPS, 1, 2);
    times->setColumnStretch(2, 1);
    layout->addLayout(times);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Close);
    layout->addLayout(buttons);

    connect(btn_Close, &QPushButton::clicked, this, &Tfrm_Video::btn_CloseClick);
    tmr_Start.setSingleShot(true);
    tmr_Start.setInterval(100);
    connect(&tmr_Start, &QTimer::timeout, this, &Tfrm_Video::tmr_StartTimer);
    tmr_Elapsed.setInterval(1000);
    connect(&tmr_Elapsed, &QTimer::timeout, this, &Tfrm_Video::tmr_ElapsedTimer);
    tmr_Process.setSingleShot(true);
    tmr_Process.setInterval(100);
    connect(&tmr_Process, &QTimer::timeout, this, &Tfrm_Video::tmr_ProcessTimer);
    connect(&FFEncoder, &TFFEncoder::OnProgress, this, &Tfrm_Video::FFEncoderProgress);
    connect(&FFEncoder, &TFFEncoder::OnTerminate, this, &Tfrm_Video::FFEncoderTerminate);
}

Tfrm_Video::~Tfrm_Video()
{
    // No conversion outlives the window.
    FFEncoder.Stop();
}

void Tfrm_Video::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    FormShow();
}

void Tfrm_Video::FormShow()
{
    str_Converting = Text("v11.0", "Converting", "Converting");
    str_MB = Text("Strings2", "MB", "MB");
    // The count is fixed when the window is shown. Entries added to the lists later are not
    // converted.
    m_count = int(m_host.lst_Source().size());
    setWindowTitle(str_Converting + QStringLiteral("... [1/%1]").arg(m_count));
    lbl_RemainingValue->setText(unit_Video::RemainingText(0, 0, 0));
    m_secondsShown = 0;
    m_secondsFile = 0;
    str_OutPath = m_host.ConversionFolder();
    tmr_Elapsed.start();
    tmr_Start.start();
}

void Tfrm_Video::tmr_StartTimer()
{
    tmr_Start.stop();
    // An empty path means the host could not make the folder, so the log then names the program
    // folder. Finish accepts the dialog even here; the failure shows only through bool_ConvertErr.
    if (str_OutPath.isEmpty() || !QDir().mkpath(str_OutPath)) {
        LogError(burn::Stamped(QStringLiteral("Cannot create the folder for the converted videos: ")
                               + (str_OutPath.isEmpty() ? TConversionFolder::ProgramFolder() : str_OutPath)));
        Finish();
        return;
    }
    ConvertNext(m_index);
}

void Tfrm_Video::LogError(const QString &text)
{
    // Marking the file as failed keeps the final terminate report from adding a second "not
    // written" line for the same file.
    m_host.AddToLog(text, LogColors::Error);
    m_host.bool_ConvertErr() = true;
    m_fileFailed = true;
}

// A file that cannot be converted: its line, then the next file.
void Tfrm_Video::Refuse(const QString &text)
{
    LogError(text);
    // Moving on through tmr_Process keeps ConvertNext from calling itself recursively. m_index
    // already holds the refused index, so the tick resumes after it.
    tmr_Process.start();
}

void Tfrm_Video::StopTimers()
{
    tmr_Start.stop();
    tmr_Elapsed.stop();
    tmr_Process.stop();
}

void Tfrm_Video::Finish()
{
    m_closing = true;
    StopTimers();
    QDialog::accept();
}

void Tfrm_Video::ConvertNext(int Index)
{
    const QStringList &sources = m_host.lst_Source();
    const QStringList &targets = m_host.lst_Convert();
    // The loop advances by itself only past missing sources. Every other path returns, and the
    // next index comes later through tmr_Process.
    for (;; ++Index) {
        m_index = Index;
        // The bound checks both the count taken at show time and the list's current size.
        if (Index >= m_count || Index >= sources.size()) {
            Finish();
            return;
        }
        m_secondsFile = 0;
        lbl_RemainingValue->setText(unit_Video::RemainingText(0, 0, 0));
        setWindowTitle(str_Converting + QStringLiteral("... [%1/%2]").arg(Index + 1).arg(m_count));
        m_fileFailed = false;

        const QString source = sources.at(Index);
        // value() gives an empty string when lst_Convert is shorter, and that case is refused
        // below.
        const QString target = targets.value(Index);
        // A target outside the folder, or one left from an earlier run, never reaches the disc.
        const QString inside = QDir::cleanPath(str_OutPath) + QLatin1Char('/');
        // cleanPath resolves "..", so "conv/../x" is judged where it really points. The trailing
        // '/' keeps a sibling folder such as "conv2" from passing as "conv".
        if (target.isEmpty() || !QDir::cleanPath(target).startsWith(inside)) {
            Refuse(burn::Stamped(QStringLiteral("The converted file of %1 would lie outside %2").arg(source, inside)));
            return;
        }
        // Deleting first means a conversion that fails leaves no stale file behind, which is why
        // the final report checks that the target exists.
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            Refuse(burn::Stamped(QStringLiteral("Cannot delete the old converted file %1").arg(target)));
            return;
        }
        // m_index already points at this source, so the loop simply goes on to the next one.
        if (!QFileInfo::exists(source))
            continue;   // skipped without a line; the preparation reports the missing file
        if (!QDir().mkpath(QFileInfo(target).path())) {
            Refuse(burn::Stamped(QStringLiteral("Cannot create the folder of %1").arg(target)));
            return;
        }
        lbl_File->setText(QFileInfo(source).fileName());
        ConvertFile(source, target);
        return;
    }
}

void Tfrm_Video::ConvertFile(const QString &Source, const QString &Target)
{
    prg_Process->setValue(0);
    m_totalDuration = 0;
    m_currentDuration = 0;
    m_currentTarget.clear();
    m_taskFinished = false;
    m_fileFailed = false;

    // The source must load in FFDecoder before the encoder is given a task. ClearTasks leaves the
    // encoder holding only this file.
    if (!FFDecoder.LoadFile(Source)) {
        Refuse(QStringLiteral("Loading file... ") + FFDecoder.LastErrMsg());
        return;
    }
    FFEncoder.ClearTasks();
    const int task = FFEncoder.AddTask(Source);
    if (task < 0) {
        Refuse(burn::Stamped(FFEncoder.LastErrMsg()));
        return;
    }
    if (FFEncoder.SetOutput(task, Target, conversion::DvdParameters(m_host.bool_PAL(), m_host.bool_DVDVideo())) < 0) {
        // A task whose output could not be set is removed, so it is not left in the encoder.
        FFEncoder.RemoveTask(task);
        Refuse(burn::Stamped(FFEncoder.LastErrMsg()));
        return;
    }
    m_host.AddToLog(str_Converting + QStringLiteral("... ") + QFileInfo(Source).fileName() + QStringLiteral(" (")
                        + unit_Video::MegabytesText(unit_Video::GetFileSize64(Source), str_MB) + QLatin1Char(')'),
                    LogColors::Normal);
    // Set just before Start, because the terminate reports read it.
    m_currentTarget = Target;
    if (!FFEncoder.Start())
        Refuse(burn::Stamped(FFEncoder.LastErrMsg()));
}

void Tfrm_Video::FFEncoderProgress(const TProgressInfo &info)
{
    // Kept for tmr_ElapsedTimer's remaining-time estimate.
    m_totalDuration = info.TotalDuration;
    m_currentDuration = info.CurrentDuration;
    const int percent = unit_Video::Percentage(info.CurrentDuration, info.TotalDuration);
    if (percent >= 0) {
        prg_Process->setValue(percent);
        lbl_Percent->setText(QString::number(percent) + QLatin1Char('%'));
    }
    // lbl_FPS shows the bytes written so far.
    lbl_FPS->setText(unit_Video::WrittenText(info.CurrentSize, str_MB));
}

void Tfrm_Video::FFEncoderTerminate(const TTerminateInfo &info)
{
    prg_Process->setValue(100);
    lbl_Percent->setText(QStringLiteral("100%"));
    lbl_RemainingValue->setText(burn::ElapsedText(0));
    // The handler expects each task's report (TaskIndex >= 0, carrying its outcome) to come before
    // the final report with a negative index.
    if (info.TaskIndex >= 0) {
        m_taskFinished = info.Finished && !info.Exception;
        if (info.Exception)
            LogError(burn::Stamped(info.ExceptionMsg));
        return;
    }
    // The final report: the file is done.
    if (m_taskFinished && QFileInfo::exists(m_currentTarget)) {
        m_host.AddToLog(QFileInfo(m_currentTarget).fileName() + QStringLiteral("... OK (")
                            + unit_Video::MegabytesText(unit_Video::GetFileSize64(m_currentTarget), str_MB) + QLatin1Char(')'),
                        LogColors::Success);
    } else if (!m_fileFailed) {
        LogError(burn::Stamped(QStringLiteral("The converted file was not written: ") + m_currentTarget));
    }
    tmr_Process.start();
}

void Tfrm_Video::tmr_ProcessTimer()
{
    tmr_Process.stop();
    ConvertNext(m_index + 1);
}

void Tfrm_Video::tmr_ElapsedTimer()
{
    ++m_secondsShown;
    // m_secondsShown counts the whole run. m_secondsFile is reset for each file, so the estimate
    // uses only the current file's time.
    ++m_secondsFile;
    lbl_ElapsedValue->setText(burn::ElapsedText(m_secondsShown));
    lbl_RemainingValue->setText(unit_Video::RemainingText(m_secondsFile, m_currentDuration, m_totalDuration));
}

void Tfrm_Video::btn_CloseClick()
{
    // m_closing makes a second click, or a reject after Finish, do nothing here.
    if (m_closing)
        return;
    m_closing = true;
    // A cancel counts as a conversion error for the host.
    m_host.bool_ConvertErr() = true;
    m_host.AddToLog(burn::Stamped(Text("Captions4", "Cancelled", "Operation cancelled by user")), LogColors::Error);
    // The encoder is stopped before the timers, so no next file is started.
    FFEncoder.Stop();
    StopTimers();
    QDialog::reject();
}

void Tfrm_Video::reject()
{
    // Escape and the title-bar close go through the cancel path, so closing the window always
    // stops the encoder and logs the cancel unless it is already closing.
    if (m_closing)
        QDialog::reject();
    else
        btn_CloseClick();
}
