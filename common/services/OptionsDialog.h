// The frame the options dialogs of the task programs share: the name frm_Options, the dialogs'
// font and the caption "Options", the settings file the dialog writes (the suite's unless a caller
// names another), the Default, OK and Cancel buttons with their row under the pages, and the end
// of OK: the program's keys written into the settings file, a file that cannot be written told,
// and the dialog closed with OK. A program's dialog adds its pages and what Default and OK do.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class IniFile;
class QHBoxLayout;
class QPushButton;

class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // `settingsFile` empty: the suite's settings file.
    TOptionsDialog(QWidget *owner, const QString &settingsFile);

    QPushButton *btn_Default, *btn_OK, *btn_Cancel;

    // The controls take the values of the Default button; nothing is stored until OK.
    virtual void btn_DefaultClick() = 0;
    // The controls go back to the program's fields and the settings file (SaveAndAccept).
    virtual void btn_OKClick() = 0;
    void btn_CancelClick() { reject(); }

    const QString &SettingsFile() const { return m_settingsFile; }

protected:
    // The row of the buttons, for the program's dialog to place under its pages: Default at the
    // left, OK (the default button) and Cancel at the right.
    QHBoxLayout *ButtonRow() const { return m_buttonRow; }
    // OK's last step: `write` sets the program's keys in the settings file, whose other keys stay;
    // then the dialog closes with OK, also when the file could not be written (the values hold for
    // this run and the failure was told). False then.
    bool SaveAndAccept(const std::function<void(IniFile &)> &write);

private:
    QString m_settingsFile;
    QHBoxLayout *m_buttonRow;
};
