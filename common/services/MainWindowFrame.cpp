/*
 * Implements the steps every task program's main window shares. SetUpMainWindow reads the language
 * file into the caller's two fields and then registers those fields as the text source, so they
 * must live as long as lookups run. CentralColumn builds the layout the panels stack in, and
 * FirstShowing centres the window once, using a flag the caller keeps. AskJobQuestion and
 * ShowJobNotice turn a job's question or notice into a message box. CloseQuery turns a close
 * request made while the job runs into a cancel.
 */
#include "common/services/MainWindowFrame.h"

#include "common/burn/Job.h"
#include "common/dialogs/DialogChrome.h"
#include "common/services/IconSets.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

namespace services {

void SetUpMainWindow(QMainWindow *window, QString &langFile, int &codePage)
{
    window->setObjectName(QStringLiteral("frm_Main"));
    // The fields are filled before SetLanguageSource stores pointers to them, so the first lookup
    // already finds the file and its code page.
    unit_Translate::GetTranslation(langFile, codePage);
    unit_Translate::SetLanguageSource(&langFile, &codePage);
    window->setFont(DialogChrome::IconFont());
    // The program's own picture on its window and every dialog of it.
    const QIcon icon = ProgramIcon(QCoreApplication::applicationName());
    if (!icon.isNull()) {
        window->setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
    }
}

QVBoxLayout *CentralColumn(QMainWindow *window)
{
    auto *central = new QWidget(window);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    window->setCentralWidget(central);
    return column;
}

bool FirstShowing(QMainWindow *window, bool &shown)
{
    if (shown)
        return false;
    shown = true;
    // A maximised window keeps its place, and so does a window that has no screen yet (screen()
    // null).
    if (!window->isMaximized() && window->screen()) {
        QRect r = window->frameGeometry();
        // frameGeometry includes the title bar, so the whole visible window is centred on the
        // screen's free area, not just its client part.
        r.moveCenter(window->screen()->availableGeometry().center());
        window->move(r.topLeft());
    }
    return true;
}

bool AskJobQuestion(QWidget *parent, burn::Question question, const QString &text)
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel;
    // Only the icon and the buttons vary. EraseDisc keeps the warning with OK/Cancel, GoOn keeps
    // OK/Cancel as information, and CancelRun and ReplaceFile use Yes/No.
    switch (question) {
    case burn::Question::EraseDisc: break;
    case burn::Question::GoOn: icon = QMessageBox::Information; break;
    case burn::Question::CancelRun:
    case burn::Question::ReplaceFile: buttons = QMessageBox::Yes | QMessageBox::No; break;
    }
    const QMessageBox::StandardButton answer = platform::Messages().Show(parent, icon, text, buttons);
    // Cancel, No or any other result of Show gives false.
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void ShowJobNotice(QWidget *parent, burn::Notice kind, const QString &text)
{
    platform::Messages().Show(parent, kind == burn::Notice::Error ? QMessageBox::Critical : QMessageBox::Warning, text);
}

bool CloseQuery(QWidget *window, burn::Job &job, bool unattended, bool askSave, const std::function<bool()> &save)
{
    // The request is refused even when the cancel goes through; the window closes on a later
    // request once Busy() is false.
    if (job.Busy()) {
        job.Cancel();
        return false;
    }
    // Short-circuit: an unattended run, or no askSave, closes without a question, and `save` is
    // called only from within SaveQuestion.
    return unattended || !askSave || SaveQuestion(window, save);
}

}   // namespace services
