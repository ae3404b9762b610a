/*
 * Builds a dialog of six check boxes filled from the main window's option fields and from the
 * current context-menu registration. OK copies the boxes back into those fields and changes the
 * registration only when its box was toggled. Cancel or the close button rejects the dialog and
 * leaves the fields and the registration as they were. Nothing is written to disk here.
 */
#include "launcher/unit_Settings.h"

#include "common/dialogs/DialogChrome.h"
#include "common/unit_Translate.h"
#include "launcher/ShellIntegration.h"
#include "launcher/unit_Main.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using DialogChrome::Text;

// The owner is both the Qt parent and the window whose fields are read and written through m_main,
// so it must outlive the dialog.
Tfrm_Settings::Tfrm_Settings(launcher::Tfrm_Main &owner) : QDialog(&owner), m_main(owner)
{
    setObjectName(QStringLiteral("frm_Settings"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(DialogChrome::IconFont());
    setFixedSize(454, 295);
    setWindowTitle(Text("v3.0", "Settings", "Settings"));
    const auto box = [this](const char *name, const QString &text) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    Asktosave1 = box("Asktosave1", Text("v9.5", "Confirm", "Ask to save compilation before exit"));
    Closemainwindow1 = box("Closemainwindow1", Text("Settings", "CloseWindow", "Close main window after project is launched"));
    Prevent1 = box("Prevent1", Text("v10.5", "Sleep", "Prevent entering sleep mode"));
    Useoptimalburnspeed1 = box("Useoptimalburnspeed1", Text("v17.7", "OptimalSpeed", "Use optimal burn speed"));
    Savelog1 = box("Savelog1", Text("v15.1", "SaveLog", "Save log file"));
    Shell1 = box("Shell1", Text("v11.1", "Shell", "Add Quellmore to context menu"));
    btn_OK = new QPushButton(Text("Buttons", "OK", "OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(Text("Buttons", "Cancel", "Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Settings::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The boxes stack in this order from the top, with the stretch and separator keeping the
    // button row at the bottom of the fixed-size dialog.
    for (QCheckBox *b : {Asktosave1, Closemainwindow1, Prevent1, Useoptimalburnspeed1, Savelog1, Shell1})
        layout->addWidget(b);
    layout->addStretch(1);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    layout->addLayout(buttons);

    // The registration state is read once, at construction, and kept in ShellWasRegistered so that
    // OK can tell whether the user actually changed the box.
    Shell1->setChecked(shellintegration::IsRegistered());
    ShellWasRegistered = Shell1->isChecked();
    // These boxes only mirror the main window's fields; the fields change in btn_OKClick and
    // nowhere else in this dialog.
    Closemainwindow1->setChecked(m_main.b_CloseWindow);
    Asktosave1->setChecked(m_main.b_AskSave);
    Prevent1->setChecked(m_main.b_PreventSleep);
    Useoptimalburnspeed1->setChecked(m_main.b_OptimalSpeed);
    Savelog1->setChecked(m_main.b_SaveLog);
}

void Tfrm_Settings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centering runs on every show, after the base handling.
    DialogChrome::CenterOnOwner(this);
}

void Tfrm_Settings::btn_OKClick()
{
    // Registering or unregistering happens only on a change: an unchanged box makes no call. A
    // failure only shows a warning, and the other options are still copied and the dialog still
    // accepts.
    if (Shell1->isChecked() != ShellWasRegistered)
        RegisterShellExtension(Shell1->isChecked());
    m_main.b_CloseWindow = Closemainwindow1->isChecked();
    m_main.b_AskSave = Asktosave1->isChecked();
    m_main.b_PreventSleep = Prevent1->isChecked();
    m_main.b_OptimalSpeed = Useoptimalburnspeed1->isChecked();
    m_main.b_SaveLog = Savelog1->isChecked();
    accept();
}

void Tfrm_Settings::RegisterShellExtension(bool Flag)
{
    QString error;
    // Register needs the program folder, while Unregister needs nothing but the error string that
    // receives the reason on failure.
    const bool done = Flag ? shellintegration::Register(unit_Translate::ProgramFolder(), &error)
                           : shellintegration::Unregister(&error);
    if (!done)
        platform::Messages().Show(this, QMessageBox::Warning,
                                  unit_Translate::GetLangText(QStringLiteral("Shell"), QStringLiteral("Failed"),
                                                              QStringLiteral("The context menu entries could not be changed:"))
                                      + QLatin1Char('\n') + error);
}
