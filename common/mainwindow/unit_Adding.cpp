/*
 * Runs a scan of dropped paths into a compilation folder and shows its progress. The constructor
 * lays out a fixed-size grid of captions and values. Once the dialog is shown, a single-shot timer
 * starts an AddingWorker, and the dialog acts as that worker's AddingHost: it shows each item,
 * asks about name clashes in a message box and decides replacements. Cancel and Esc only request a
 * stop while the scan runs. ScanFinished copies the worker's results, sets m_done and accepts, so
 * callers read Warnings, Errors and FilesAdded after the dialog returns.
 */
#include "common/mainwindow/unit_Adding.h"

#include "common/dialogs/DialogChrome.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

using namespace compilation;
using unit_Translate::GetLangText;

// CustomizeWindowHint with only WindowTitleHint leaves a title bar without the usual window
// buttons, so the user can leave only through Cancel or Esc, and both go through the reject
// override.
Tfrm_Adding::Tfrm_Adding(QWidget *owner, CompilationDocument &doc, pugi::xml_node target, Totals &totals,
                         const QStringList &paths)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_doc(doc), m_target(target), m_totals(totals),
      m_paths(paths)
{
    setObjectName(QStringLiteral("frm_Adding"));
    setWindowTitle(GetLangText(QStringLiteral("Strings"), QStringLiteral("Adding"), QStringLiteral("Adding")));
    setFont(DialogChrome::IconFont());
    auto *grid = new QGridLayout(this);
    const auto caption = [&](int row, const QString &text) { grid->addWidget(new QLabel(text, this), row, 0, Qt::AlignTop); };
    caption(0, GetLangText(QStringLiteral("v5.1"), QStringLiteral("Name"), QStringLiteral("Name:")));
    caption(1, GetLangText(QStringLiteral("v5.1"), QStringLiteral("Path"), QStringLiteral("Path:")));
    caption(2, GetLangText(QStringLiteral("Strings"), QStringLiteral("Files"), QStringLiteral("Files:")));
    caption(3, GetLangText(QStringLiteral("v18.4"), QStringLiteral("Warnings"), QStringLiteral("Warnings:")));
    lbl_NameValue = new QLabel(this);
    lbl_PathValue = new QLabel(this);
    lbl_PathValue->setWordWrap(true);
    lbl_PathValue->setMinimumHeight(36);
    lbl_FilesCount = new QLabel(QStringLiteral("0"), this);
    lbl_WarningsCount = new QLabel(QStringLiteral("0"), this);
    grid->addWidget(lbl_NameValue, 0, 1);
    grid->addWidget(lbl_PathValue, 1, 1);
    grid->addWidget(lbl_FilesCount, 2, 1);
    grid->addWidget(lbl_WarningsCount, 3, 1);
    btn_Cancel = new QPushButton(GetLangText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")),
                                 this);
    btn_Cancel->setDefault(true);
    grid->addWidget(btn_Cancel, 4, 0, 1, 2, Qt::AlignHCenter);
    // The slot is the overridden reject, so Cancel asks the scan to stop instead of closing the
    // dialog at once.
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Adding::reject);
    setFixedSize(460, 190);
    // With a single shot, each show starts at most one scan. ProcessDroppedFiles also refuses to
    // start a second worker.
    tmr_Scan.setSingleShot(true);
    connect(&tmr_Scan, &QTimer::timeout, this, &Tfrm_Adding::ProcessDroppedFiles);
}

void Tfrm_Adding::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogChrome::CenterOnOwner(this);
    // A later showEvent, after the scan has finished or while the timer is still pending, starts
    // nothing.
    if (!m_done && !tmr_Scan.isActive())
        tmr_Scan.start(DialogChrome::StartDelayMs(Unattended));
}

void Tfrm_Adding::reject()
{
    // After the scan, reject closes the dialog as usual. Before that, it only records the request,
    // and ScanFinished later accepts the dialog.
    if (m_done)
        QDialog::reject();
    else {
        m_stop = true;   // the scan ends after the item in hand and closes the dialog
        // Before the timer has fired there is no worker yet. ProcessDroppedFiles then finds m_stop
        // set and stops the new worker before starting it.
        if (m_worker)
            m_worker->Stop();
    }
}

void Tfrm_Adding::ProcessDroppedFiles()
{
    if (m_worker)
        return;
    m_worker = new mainwindow::AddingWorker(m_doc, m_target, m_totals, *this, m_dates, m_paths, this);
    // Connected before Start so that a Finished signal is not missed.
    connect(m_worker, &mainwindow::AddingWorker::Finished, this, &Tfrm_Adding::ScanFinished);
    if (m_stop)
        m_worker->Stop();   // cancelled before the scan began: nothing is added
    m_worker->Start();
}

void Tfrm_Adding::ScanFinished()
{
    // The results are copied even after a stop, and the dialog is accepted in both cases. A caller
    // tells a stopped scan apart only by these lists and the count.
    m_warnings = m_worker->Warnings();
    m_errors = m_worker->Errors();
    m_files = m_worker->FilesAdded();
    m_done = true;
    accept();
}

ClashAnswer Tfrm_Adding::AskOverwrite(const QString &name)
{
    const QString text = GetLangText(QStringLiteral("v8.0"), QStringLiteral("Exists"),
                                     QStringLiteral("File or folder with following name already exists:"))
                         + QStringLiteral("\n\n\"") + name + QStringLiteral("\"\n\n")
                         + GetLangText(QStringLiteral("v8.0"), QStringLiteral("Overwrite"), QStringLiteral("Overwrite?"))
                         + QLatin1Char('\n');
    // All four answers are offered. Any other result, such as the box being closed, falls to the
    // default case and counts as No.
    const auto answer = platform::Messages().Show(this, QMessageBox::Warning, text,
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll
                                                      | QMessageBox::YesToAll);
    ClashAnswer a = ClashAnswer::No;
    switch (answer) {
    case QMessageBox::Yes: a = ClashAnswer::Yes; break;
    case QMessageBox::YesToAll: a = ClashAnswer::YesToAll; break;
    case QMessageBox::NoToAll: a = ClashAnswer::NoToAll; break;
    default: a = ClashAnswer::No; break;
    }
    // Kept as the enum's integer so callers can read the last answer after the question.
    int_YesNo = int(a);
    return a;
}

void Tfrm_Adding::ItemStarted(const QString &name, const QString &folder, qint64 filesAdded)
{
    m_files = filesAdded;
    lbl_NameValue->setText(name);
    lbl_PathValue->setText(folder);
    // QLocale groups the digits by the user's locale; under an English locale, 12345 shows as
    // "12,345".
    lbl_FilesCount->setText(QLocale().toString(filesAdded));
}

bool Tfrm_Adding::ReplacesWithoutQuestion(pugi::xml_node existing)
{
    // Needs all three conditions: the option is on, the existing node is a folder, and it has no
    // first child. An empty folder "Docs" gives way without a question; a "Docs" folder holding
    // one file still leads to AskOverwrite.
    return ReplaceEmptyFolders && compilation::IsDir(existing) && !existing.first_child();
}

void Tfrm_Adding::Replacing(pugi::xml_node existing)
{
    // OnReplacing is optional; when it is unset, a replacement is not reported anywhere.
    if (OnReplacing)
        OnReplacing(existing);
}
