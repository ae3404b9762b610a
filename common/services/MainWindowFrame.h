// What the main windows of the task programs do alike around their own controls: the name, the
// language file as the source of their texts and the dialogs' font at creation, the column their
// panels stack in, the centring at the first showing, the answers to a job's questions, and the
// close request of a window whose job may still run.
#pragma once

#include <QString>

#include <functional>

class QMainWindow;
class QVBoxLayout;
class QWidget;

namespace burn {
class Job;
enum class Question;
enum class Notice;
}   // namespace burn

namespace services {

// The creation of a main window: it is named frm_Main, `langFile` and `codePage` are read from the
// settings (unit_Translate::GetTranslation) and become the source of every looked-up text, the
// window takes the dialogs' font, and the program (by its application name) its icon
// (ProgramIcon). The window's destructor ends the language source.
void SetUpMainWindow(QMainWindow *window, QString &langFile, int &codePage);

// The central widget of `window` with a vertical layout without margins or spacing, in which the
// toolbar and the panels stack.
QVBoxLayout *CentralColumn(QMainWindow *window);

// A show event of `window`: true the first time only, after the window (unless maximised) was
// centred on its screen. The caller then runs its first-show steps.
bool FirstShowing(QMainWindow *window, bool &shown);

// A job's question in a message box: OK and Cancel to erase a rewritable disc, an information
// with OK and Cancel that the road asks to go on with, Yes and No to cancel a running job and to
// replace a file. True for OK or Yes.
bool AskJobQuestion(QWidget *parent, burn::Question question, const QString &text);
// A job's notice in a message box: an error or a warning.
void ShowJobNotice(QWidget *parent, burn::Notice kind, const QString &text);

// A close request of a window whose job may run and that holds a compilation. A running job
// keeps the window: the request becomes the Cancel command, and even after a confirmed Cancel the
// window stays until the job has ended. Otherwise, when `askSave` (the setting Confirm and a
// compilation that holds something) and the run is not unattended, "Do you want to save your
// compilation?": Cancel, or a `save` that failed, keeps the window. True when the window may close.
bool CloseQuery(QWidget *window, burn::Job &job, bool unattended, bool askSave, const std::function<bool()> &save);

}   // namespace services
