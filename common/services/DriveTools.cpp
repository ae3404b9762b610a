/*
 * Drives the selected drive through modal dialogs over the window and its host. The device number
 * and drive letter both come from the host's drive combobox. The engine is reached through the
 * host's IHostReadDisc side. Erase and EraseDone share m_eraseDialog and m_eraseError: Erase
 * clears the error and runs the dialog, and the host's erase-done handler calls EraseDone, which
 * stores the text and closes the dialog. The services functions hold the Erase command's checks
 * and question, and the Recorder menu's drive actions.
 */
#include "common/services/DriveTools.h"

#include "common/burn/BeforeBurn.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_Fennaway.h"
#include "common/dialogs/unit_InsertDisc.h"
#include "common/dialogs/unit_Read.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/Services.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

// The interfaces name these members alike; one override of the window serves them all.
TFoxBurnerSDK &TDriveTools::Sdk() { return static_cast<IHostReadDisc &>(m_host).sdk_Burner(); }
bool TDriveTools::NoDisc() { return static_cast<IHostReadDisc &>(m_host).sdk_NoDisc(); }

int TDriveTools::Device() const
{
    const QComboBox *drives = m_host.cb_Drive();
    // The drive list's index is shifted by one, so the third entry (index 2) is device 3. A
    // missing list or no selection (-1) gives 0.
    return drives && drives->currentIndex() >= 0 ? drives->currentIndex() + 1 : 0;
}

QChar TDriveTools::DriveLetter() const
{
    const QComboBox *drives = m_host.cb_Drive();
    const QString entry = drives ? drives->currentText() : QString();
    // With no list or no selected text this returns a null QChar; otherwise it returns the entry's
    // first character as written.
    return entry.isEmpty() ? QChar() : entry.at(0);
}

void TDriveTools::ReadDisc()
{
    // The count rises before the dialog runs, so every call is counted, however the reading ends.
    ++m_readings;
    Tfrm_ReadDisc read(m_window, m_host, m_unattended);
    read.exec();
}

bool TDriveTools::ReadSelectedDrive()
{
    // Device 0 means nothing is selected; the burn device is then left as it was.
    if (Device() == 0)
        return false;
    Sdk().SetBurnDevice(Device());
    ReadDisc();
    return true;
}

burn::SpeedList TDriveTools::DriveChange(QComboBox *cbWriteSpeed, const SpeedListRequest &request, const burn::SpeedList &current)
{
    // The caller's list comes back unchanged; ChangeDrive assigns the result back to m_speeds, so
    // it stays the same.
    if (!ReadSelectedDrive())
        return current;   // no drive to read
    burn::SdkSpeedEngine engine(Sdk());
    const burn::SpeedList list = burn::BuildSpeedList(engine, NoDisc(), request.discSizeIndex, request.lowSpeed,
                                                      request.optimalSpeed, request.withoutDisc);
    // Signals stay blocked while the list is cleared, refilled and preselected, so slots on the
    // combobox do not see the in-between indexes. Both the blocker and the disabled updates end
    // before the list is returned.
    const QSignalBlocker block(cbWriteSpeed);
    cbWriteSpeed->setUpdatesEnabled(false);
    cbWriteSpeed->clear();
    cbWriteSpeed->addItems(list.entries);
    cbWriteSpeed->setCurrentIndex(list.selected);
    cbWriteSpeed->setEnabled(true);
    cbWriteSpeed->setUpdatesEnabled(true);
    return list;
}

void TDriveTools::ApplyWriteSpeed(const burn::SpeedList &speeds, bool lowSpeed)
{
    burn::SdkSpeedEngine engine(Sdk());
    burn::ApplyWriteSpeed(engine, speeds, lowSpeed);
}

void TDriveTools::ShowInformation(bool readMedium)
{
    // Passing false skips a second reading when the caller has just read the medium.
    if (readMedium)
        ReadDisc();
    Tfrm_Fennaway info(m_window, m_host);
    info.exec();
}

void TDriveTools::Eject()
{
    TFoxBurnerSDK &sdk = Sdk();
    // The drive is unlocked first and then ejected; both calls go to the selected device, which is
    // 0 when none is selected.
    sdk.UnlockDevice(Device());
    sdk.EjectDevice(Device());
}

QString TDriveTools::Erase()
{
    // The error is cleared first; if the dialog closes without EraseDone being called, Erase
    // returns empty, which means success.
    m_eraseError.clear();
    {
        Tfrm_Erase erase(m_window, m_host);
        erase.QuickErase = true;
        // m_eraseDialog is a QPointer, so it becomes null once the dialog leaves this block, and a
        // later EraseDone then closes nothing.
        m_eraseDialog = &erase;
        erase.exec();
    }
    // The volume is released after the dialog is gone, whatever the erase gave.
    platform::ReleaseVolume(DriveLetter(), false);
    return m_eraseError;
}

void TDriveTools::EraseDone(const QString &error)
{
    // The text is stored before the dialog closes, so Erase reads it once exec returns.
    m_eraseError = error;
    if (m_eraseDialog)
        m_eraseDialog->close();
}

bool TDriveTools::EraseCommand()
{
    // The medium type comes from the last reading of the medium, so that reading must come before
    // this call.
    return services::EraseCommand(m_window, NoDisc(), Sdk().MediumInformation.MediumTypeCode, DriveLetter(),
                                  [this] { return Erase(); });
}

bool TDriveTools::InsertDisc(const QString &message, const QString &media)
{
    // The answer is reset to false before the dialog, so closing or cancelling the prompt gives
    // false; the dialog sets it through the host.
    m_host.ModalOK() = false;
    Tfrm_Insert insert(m_window, m_host);
    insert.lbl_Message->setText(message);
    insert.lbl_Media->setText(media);
    insert.exec();
    return m_host.ModalOK();
}

namespace services {

bool EraseCommand(QWidget *parent, bool noDisc, int mediumTypeCode, QChar driveLetter, const std::function<QString()> &erase)
{
    platform::IMessages &messages = platform::Messages();
    // The checks run in order: no disc first, then a disc that cannot be erased, and each stops
    // with an error box.
    if (noDisc) {
        messages.Show(parent, QMessageBox::Critical, T("Messages", "NoDisc", "There is no disc in the drive."));
        return false;
    }
    if (!burn::IsErasable(mediumTypeCode)) {
        messages.Show(parent, QMessageBox::Critical, T("Messages", "NoErase", "The disc is not erasable."));
        return false;
    }
    const QString question = T("Messages", "InDrive", "The disc in the drive") + QStringLiteral(" \"") + driveLetter
                             + QStringLiteral(":\" ") + T("Messages", "WillErase", "will be erased.") + QLatin1Char('\n')
                             + T("Messages", "EraseNote", "Erasing the disc will cause all data on it to be lost.")
                             + QStringLiteral("\n\n")
                             + T("Messages", "OkErase", "Click OK to erase the disc, or Cancel to return.");
    // Any answer other than OK, including closing the box, cancels before anything is erased.
    if (messages.Show(parent, QMessageBox::Warning, question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return false;
    // A non-empty text from erase means the erase failed, and that text is shown as it is.
    if (const QString error = erase(); !error.isEmpty()) {
        messages.Show(parent, QMessageBox::Critical, error);
        return false;
    }
    messages.Show(parent, QMessageBox::Information, T("Messages", "EraseSuccess", "Disc erased successfully."));
    return true;
}

void AddDriveCommands(QMenu *recorder, QAction *&info, QAction *&eject, QAction *&refresh, QAction *&erase)
{
    using DialogChrome::MenuAction;
    // The four actions are appended in this order and handed back through the reference
    // parameters.
    info = MenuAction(recorder, "Fennaway1", QKeySequence(Qt::Key_F5));
    eject = MenuAction(recorder, "EjectDisc1", QKeySequence(Qt::CTRL | Qt::Key_E));
    refresh = MenuAction(recorder, "Refresh1");
    erase = MenuAction(recorder, "Calderane1", QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

}   // namespace services
