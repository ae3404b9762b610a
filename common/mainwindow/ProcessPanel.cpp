/*
 * Builds the job progress panel as one grid of labels, bars, log and buttons, and in Bind hands a
 * burn::Job's signals straight to those widgets, so the job drives the display and the panel keeps
 * almost no state of its own. Translate fills the captions and caches the pieces ("of", "files
 * checked", "Verifying file:") that the verify texts are built from later, so it should run before
 * a verify starts. While a disc is verified, the buffer row shows the current file and its
 * percentage, and the disc bar counts checked files. VerifyEnded gives the buffer caption back,
 * and ResetProgress restores the disc caption from m_discProgress. ShowRunning and ShowEnded swap
 * Cancel and the options strip for Advance, and ReturnToProject gives the window back to the
 * project panel.
 */
#include "common/mainwindow/ProcessPanel.h"

#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/unit_Prepare.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

using burn::LogKind;

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

using DialogChrome::Named;

}   // namespace

// Every widget gets this panel, or pnl_Options, as its Qt parent, so the panel deletes them. The
// pointers are stored in the public fields that Bind, the other methods and the window use.
TProcessPanel::TProcessPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnl_Process"));
    auto *pp = new QGridLayout(this);
    pnl_Action = Named(new QLabel(this), "pnl_Action");
    QFont bold = pnl_Action->font();
    bold.setBold(true);
    pnl_Action->setFont(bold);
    mem_MainLog = Named(new QTextEdit(this), "mem_MainLog");
    mem_MainLog->setReadOnly(true);
    lbl_Buffer = Named(new QLabel(this), "lbl_Buffer");
    prg_Buffer = Named(new QProgressBar(this), "prg_Buffer");
    // The bar shows no text of its own because lbl_UsageValue beside it shows the percentage.
    prg_Buffer->setTextVisible(false);
    lbl_UsageValue = Named(new QLabel(QStringLiteral("0%"), this), "lbl_UsageValue");
    lbl_DiscProgress = Named(new QLabel(this), "lbl_DiscProgress");
    prg_Disc = Named(new QProgressBar(this), "prg_Disc");
    prg_Disc->setTextVisible(false);
    lbl_Written = Named(new QLabel(this), "lbl_Written");
    lbl_TimeElapsed = Named(new QLabel(this), "lbl_TimeElapsed");
    lbl_TimeElapsedValue = Named(new QLabel(QStringLiteral("..."), this), "lbl_TimeElapsedValue");
    lbl_TimeRemaining = Named(new QLabel(this), "lbl_TimeRemaining");
    lbl_TimeRemainingValue = Named(new QLabel(QStringLiteral("..."), this), "lbl_TimeRemainingValue");
    pnl_Options = Named(new QFrame(this), "pnl_Options");
    auto *ol = new QHBoxLayout(pnl_Options);
    ol->setContentsMargins(0, 0, 0, 0);
    chk_Verify = Named(new QCheckBox(pnl_Options), "chk_Verify");
    lbl_Verify = Named(new QLabel(pnl_Options), "lbl_Verify");
    // The buddy lets the label's mnemonic and clicks reach the tick box next to it. The same holds
    // for the shutdown pair below.
    lbl_Verify->setBuddy(chk_Verify);
    chk_ShutDown = Named(new QCheckBox(pnl_Options), "chk_ShutDown");
    lbl_Shutdown = Named(new QLabel(pnl_Options), "lbl_Shutdown");
    lbl_Shutdown->setBuddy(chk_ShutDown);
    ol->addWidget(chk_Verify);
    ol->addWidget(lbl_Verify);
    ol->addSpacing(24);
    ol->addWidget(chk_ShutDown);
    ol->addWidget(lbl_Shutdown);
    ol->addStretch(1);
    btn_Advance = Named(new QPushButton(this), "btn_Advance");
    btn_Cancel = Named(new QPushButton(this), "btn_Cancel");
    // The grid has four columns. Rows 0 and 1 (action, log) span all of them. Rows 2 and 3 put the
    // caption in column 0, the bar across columns 1–2 and the value in column 3. Row 4 pairs the
    // time captions and values, row 5 holds the options strip, and row 6 the buttons.
    pp->addWidget(pnl_Action, 0, 0, 1, 4);
    pp->addWidget(mem_MainLog, 1, 0, 1, 4);
    pp->addWidget(lbl_Buffer, 2, 0);
    pp->addWidget(prg_Buffer, 2, 1, 1, 2);
    pp->addWidget(lbl_UsageValue, 2, 3);
    pp->addWidget(lbl_DiscProgress, 3, 0);
    pp->addWidget(prg_Disc, 3, 1, 1, 2);
    pp->addWidget(lbl_Written, 3, 3);
    pp->addWidget(lbl_TimeElapsed, 4, 0);
    pp->addWidget(lbl_TimeElapsedValue, 4, 1);
    pp->addWidget(lbl_TimeRemaining, 4, 2);
    pp->addWidget(lbl_TimeRemainingValue, 4, 3);
    pp->addWidget(pnl_Options, 5, 0, 1, 4);
    // The stretches on both sides keep Advance and Cancel centred under the grid.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Advance);
    buttons->addWidget(btn_Cancel);
    buttons->addStretch(1);
    pp->addLayout(buttons, 6, 0, 1, 4);
}

void TProcessPanel::HideBufferRow()
{
    // The flag is read by the VerifyEnded handler, so the bar and percentage stay hidden after a
    // verify instead of being shown again.
    m_bufferRow = false;
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_Buffer, prg_Buffer, lbl_UsageValue})
        w->hide();
}

void TProcessPanel::HideVerifyTick()
{
    chk_Verify->hide();
    lbl_Verify->hide();
}

void TProcessPanel::Translate()
{
    btn_Cancel->setText(T("Buttons", "Cancel", "Cancel"));
    // Goes through SetDiscProgressText so that ResetProgress can restore the translated caption
    // after a verify has replaced it.
    SetDiscProgressText(T("Captions", "DiscProgress", "Disc progress:"));
    lbl_TimeElapsed->setText(T("Strings", "Elapsed", "Time elapsed:"));
    btn_Advance->setText(T("v2.2", "Advance", "Advance"));
    lbl_TimeRemaining->setText(T("v3.0", "Remaining", "Time remaining:"));
    // The buffer caption is the translated word plus a colon. The VerifyEnded handler rebuilds it
    // the same way after the row has shown a file name.
    lbl_Buffer->setText(T("v3.0", "Buffer", "Buffer") + QLatin1Char(':'));
    lbl_Verify->setText(T("v6.0", "Ashvennor", "Verify disc"));
    lbl_Shutdown->setText(T("v8.9", "Shutdown", "Shutdown when done"));
    // Cached for the verify texts composed in Bind's handlers. Until Translate runs they are
    // empty.
    m_of = T("Strings", "Of", "of");
    m_verifying = T("Strings2", "VerifyFile", "Verifying file:");
    m_checked = T("Strings2", "Checked", "files checked");
}

burn::JobSettings TProcessPanel::SettingsFor(const burn::JobSwitches &switches, const burn::JobDrive &drive) const
{
    // Only the shutdown tick is read from the panel here. The verify tick reaches the job through
    // the toggled connection in Bind.
    return burn::SettingsOf(switches, drive, chk_ShutDown->isChecked());
}

void TProcessPanel::Bind(burn::Job &job)
{
    // Each connection has the panel or one of its widgets as receiver, so Qt drops it when that
    // object or the job is destroyed.
    connect(&job.Log(), &burn::JobLog::Added, this, &TProcessPanel::ShowLogLine);
    connect(&job.Log(), &burn::JobLog::Cleared, mem_MainLog, &QTextEdit::clear);
    connect(&job, &burn::Job::ProcessShown, this, &TProcessPanel::ShowRunning);
    connect(&job, &burn::Job::DisplayReset, this, &TProcessPanel::ResetProgress);
    connect(&job, &burn::Job::ActionChanged, pnl_Action, &QLabel::setText);
    // The caption goes to the top-level window that contains the panel, not to the panel itself.
    connect(&job, &burn::Job::CaptionChanged, this, [this](const QString &caption) { window()->setWindowTitle(caption); });
    connect(&job, &burn::Job::ProgressChanged, this, &TProcessPanel::ShowProgress);
    connect(&job, &burn::Job::ElapsedChanged, lbl_TimeElapsedValue, &QLabel::setText);
    connect(&job, &burn::Job::RemainingChanged, lbl_TimeRemainingValue, &QLabel::setText);
    // Focus moves to Cancel only when the button becomes enabled and is visible. Disabling it
    // leaves the focus where it is.
    connect(&job, &burn::Job::CancelEnabledChanged, this, [this](bool on) {
        btn_Cancel->setEnabled(on);
        if (on && btn_Cancel->isVisible())
            btn_Cancel->setFocus();
    });
    // The tick and the job are wired both ways. When VerifyTicked changes the box's state, toggled
    // fires and the value goes back into SetVerify.
    connect(&job, &burn::Job::VerifyTicked, chk_Verify, &QCheckBox::setChecked);
    connect(chk_Verify, &QCheckBox::toggled, &job, &burn::Job::SetVerify);
    connect(chk_ShutDown, &QCheckBox::toggled, &job, &burn::Job::SetShutDown);
    connect(btn_Cancel, &QPushButton::clicked, &job, &burn::Job::Cancel);
    // The raw job pointer is captured so that each preparation window made later can wire its
    // cancel request to the job.
    burn::Job *j = &job;
    connect(&job, &burn::Job::PreparationShown, this, [this, j](const QString &status) {
        // Each PreparationShown makes a new window. WA_DeleteOnClose deletes it when it closes,
        // and the QPointer m_prepare then becomes null, which is why the status and hidden
        // handlers test it first.
        m_prepare = new Tfrm_Prepare(window());
        m_prepare->setAttribute(Qt::WA_DeleteOnClose);
        m_prepare->SetStatus(status);
        connect(m_prepare, &Tfrm_Prepare::CancelRequested, j, &burn::Job::Cancel);
        m_prepare->show();
    });
    connect(&job, &burn::Job::PreparationStatus, this, [this](const QString &status) {
        if (m_prepare)
            m_prepare->SetStatus(status);
    });
    connect(&job, &burn::Job::PreparationHidden, this, [this] {
        if (m_prepare)
            m_prepare->Finish();
    });
    connect(&job, &burn::Job::VerifyStarted, this, [this](qint64 total) {
        lbl_DiscProgress->setText(T("Captions2", "VerifyProgress", "Verify progress:"));
        // QProgressBar takes int, so the file count is clamped to 1..INT_MAX. A total of 0 gives
        // the range 0..1 rather than 0..0, which Qt would draw as a busy indicator. A total of
        // 5,000,000,000 becomes INT_MAX.
        prg_Disc->setRange(0, int(std::clamp<qint64>(total, 1, INT_MAX)));
        prg_Disc->setValue(0);
        // With the English defaults and a total of 12 this reads "0 of 12 files checked".
        lbl_Written->setText(QStringLiteral("0 %1 %2 %3").arg(m_of).arg(total).arg(m_checked));
    });
    connect(&job, &burn::Job::VerifyFile, this, [this](const QString &name) {
        // The buffer row is reused during a verify: its caption names the file and its bar, on a
        // 0..100 range, shows how far that file is checked.
        lbl_Buffer->setText(m_verifying + QLatin1Char(' ') + name);
        prg_Buffer->setRange(0, 100);
        prg_Buffer->setValue(0);
    });
    connect(&job, &burn::Job::VerifyFileProgress, this, [this](int percent) {
        prg_Buffer->setValue(percent);
        lbl_UsageValue->setText(QString::number(percent) + QLatin1Char('%'));
    });
    connect(&job, &burn::Job::VerifyChecked, this, [this](qint64 checked, qint64 total) {
        lbl_Written->setText(QStringLiteral("%1 %2 %3 %4").arg(checked).arg(m_of).arg(total).arg(m_checked));
        // The bar only moves forward while below its maximum, and the count is clamped to that
        // maximum. This keeps int in range when the total was clamped at VerifyStarted.
        if (prg_Disc->value() < prg_Disc->maximum())
            prg_Disc->setValue(int(std::min<qint64>(checked, prg_Disc->maximum())));
    });
    connect(&job, &burn::Job::VerifyEnded, this, [this] {
        lbl_Buffer->setText(T("v3.0", "Buffer", "Buffer") + QLatin1Char(':'));
        // Only shows the bar and percentage again if HideBufferRow has not removed the row for
        // this program.
        if (m_bufferRow) {
            prg_Buffer->show();
            lbl_UsageValue->show();
        }
    });
    connect(&job, &burn::Job::CopyEnded, this, &TProcessPanel::ShowEnded);
}

void TProcessPanel::ShowRunning()
{
    // Clears the text left over from an earlier job before the new one reports. show() makes the
    // panel itself visible as well.
    lbl_Written->clear();
    btn_Advance->hide();
    pnl_Options->show();
    btn_Cancel->show();
    show();
}

void TProcessPanel::ShowEnded()
{
    pnl_Options->hide();
    btn_Cancel->hide();
    btn_Advance->show();
    // Focus on Advance lets Enter take the user back to the project at once.
    btn_Advance->setFocus();
}

void TProcessPanel::ReturnToProject(QWidget *projectPanel, burn::Job &job, const QString &caption)
{
    hide();
    projectPanel->show();
    // Dismiss is called after the project panel is shown and before the caption is restored. The
    // taskbar is then set to value 0 of 100 and its progress state to None.
    job.Dismiss();
    window()->setWindowTitle(caption);
    platform::Taskbar().SetProgressValue(0, 100);
    platform::Taskbar().SetProgressState(platform::TaskbarState::None);
}

void TProcessPanel::ShowLogLine(const QString &text, LogKind kind, bool bold)
{
    // The colouring and bold handling for each LogKind are done by the shared service, so the main
    // log looks the same in every program.
    services::ShowJobLogLine(mem_MainLog, text, kind, bold);
}

void TProcessPanel::ShowProgress(const burn::ProgressDisplay &d)
{
    // Each part of the display is optional, and only the parts present are applied. The written
    // text is compared first, so an unchanged text does not trigger a new setText.
    if (d.buffer) {
        prg_Buffer->setValue(*d.buffer);
        lbl_UsageValue->setText(QString::number(*d.buffer) + QLatin1Char('%'));
    }
    if (d.disc)
        prg_Disc->setValue(*d.disc);
    if (d.written && lbl_Written->text() != *d.written)
        lbl_Written->setText(*d.written);
}

void TProcessPanel::ResetProgress()
{
    lbl_TimeElapsedValue->setText(QStringLiteral("..."));
    lbl_TimeRemainingValue->setText(QStringLiteral("..."));
    lbl_Written->clear();
    lbl_UsageValue->setText(QStringLiteral("0%"));
    prg_Buffer->setValue(0);
    // Puts the range back to 0..100, because VerifyStarted set it to the file count. The caption
    // comes back from m_discProgress, because the verify replaced it with "Verify progress:".
    prg_Disc->setRange(0, 100);
    prg_Disc->setValue(0);
    lbl_DiscProgress->setText(m_discProgress);
}

void TProcessPanel::SetDiscProgressText(const QString &text)
{
    // Kept so that ResetProgress can restore this caption after a verify has overwritten the
    // label.
    m_discProgress = text;
    lbl_DiscProgress->setText(text);
}
