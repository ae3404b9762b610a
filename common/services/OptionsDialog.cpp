/*
 * Builds the frame shared by the options dialogs: its name, font, caption and button row. It wires
 * the buttons to the subclass's handlers, and SaveAndAccept ends OK by writing the settings file
 * and then accepting.
 */
#include "common/services/OptionsDialog.h"

#include "common/SettingsPaths.h"
#include "common/dialogs/DialogChrome.h"
#include "common/services/MainServices.h"

#include <QHBoxLayout>
#include <QPushButton>

TOptionsDialog::TOptionsDialog(QWidget *owner, const QString &settingsFile)
    : QDialog(owner), m_settingsFile(settingsFile.isEmpty() ? SettingsPaths::SettingsFile() : settingsFile)
{
    setObjectName(QStringLiteral("frm_Options"));
    setFont(DialogChrome::IconFont());
    setWindowTitle(DialogChrome::Text("v2.3.3", "Options", "Options"));
    btn_Default = new QPushButton(DialogChrome::Text("v2.3.3", "Default", "Default"), this);
    btn_Default->setObjectName(QStringLiteral("btn_Default"));
    // btn_OK and btn_Cancel get their values only from this call, so the connects below must come
    // after it.
    m_buttonRow = DialogChrome::OkCancelRow(this, btn_OK, btn_Cancel, btn_Default);
    // The handlers of the program's dialog (virtual: the connections run them once it is made).
    connect(btn_Default, &QPushButton::clicked, this, [this] { btn_DefaultClick(); });
    connect(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    connect(btn_Cancel, &QPushButton::clicked, this, &TOptionsDialog::btn_CancelClick);
}

bool TOptionsDialog::SaveAndAccept(const std::function<void(IniFile &)> &write)
{
    // Accepting does not depend on `saved`: a failed write still closes the dialog with OK, and
    // the result tells the caller.
    const bool saved = services::SaveSettings(this, m_settingsFile, write);
    accept();
    return saved;
}
