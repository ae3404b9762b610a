// The drive side of a main window that writes discs: the medium reading of the selected drive,
// the write-speed list rebuilt after a drive change, the disc information, eject, the erase with
// the checks and question of the Erase command, and the insert-disc prompt. The data and the audio
// CD compilers and the disc copier share it; each gives its speed-list variant (the copier has no
// speed list) and does its own part after an erase.
//
//     TDriveTools drive(this, *this);     // the window is the drive host
//     m_speeds = drive.DriveChange(cb_WriteSpeed, request);
#pragma once

#include "common/HostContract.h"
#include "common/burn/WriteSpeed.h"

#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class TFoxBurnerSDK;
class QWidget;
class Tfrm_Erase;

// What the medium, insert, erase and disc-information dialogs use of the window.
class IDriveHost : public IHostReadDisc, public IHostInsert, public IHostErase, public IHostFennaway {};

// The write-speed list asked for after a drive change.
struct SpeedListRequest {
    int discSizeIndex = 0;   // cb_Disc: the fixed list without a disc
    bool lowSpeed = false;   // preselect the last entry
    bool optimalSpeed = false;
    burn::NoDiscSpeeds withoutDisc = burn::NoDiscSpeeds::OfDiscSize;
};

class TDriveTools {
public:
    TDriveTools(QWidget *window, IDriveHost &host, bool unattended = false)
        : m_window(window), m_host(host), m_unattended(unattended)
    {
    }

    // The drive list's selected entry: its engine device number (index + 1, 0 without one) and its
    // drive letter (the entry's first character).
    int Device() const;
    QChar DriveLetter() const;

    // Reads the medium of the burn device (the medium dialog): sdk_NoDisc and IsItDVD follow.
    void ReadDisc();
    // How often the medium was read since the tools were made.
    int Readings() const { return m_readings; }
    // The selected drive becomes the burn device and its medium is read. False, with nothing done,
    // without a selected drive.
    bool ReadSelectedDrive();
    // The selected drive becomes the burn device, its medium is read and the speed list is built
    // and shown in `cbWriteSpeed` with its preselected entry. Without a selected drive nothing
    // changes and `current` is returned.
    burn::SpeedList DriveChange(QComboBox *cbWriteSpeed, const SpeedListRequest &request, const burn::SpeedList &current);
    // The entry `speeds` has selected becomes the engine's write speed (`lowSpeed`: the list's
    // lowest when the drive reports no speeds).
    void ApplyWriteSpeed(const burn::SpeedList &speeds, bool lowSpeed);
    // The medium read afresh (unless the caller has just read it), then the disc information dialog.
    void ShowInformation(bool readMedium = true);
    // Unlocks the selected drive and opens its tray (the caller refreshes the drive).
    void Eject();

    // One quick erase of the disc in the selected drive (the erase dialog), then its volume is
    // dismounted. The engine's error text, empty when the disc was erased.
    QString Erase();
    // The host's erase-done handler hands the event's text here; it closes the erase dialog.
    void EraseDone(const QString &error);
    // The Erase command once the medium was read: without a disc "There is no disc in the drive.",
    // a disc that is not erasable "The disc is not erasable."; otherwise the question naming the
    // drive, the erase and its outcome in a message box. True when the disc was erased.
    bool EraseCommand();

    // The insert-disc prompt with its two texts; true when the user inserted a disc and pressed OK.
    bool InsertDisc(const QString &message, const QString &media);

private:
    TFoxBurnerSDK &Sdk();
    bool NoDisc();

    QWidget *m_window;
    IDriveHost &m_host;
    bool m_unattended;
    QPointer<Tfrm_Erase> m_eraseDialog;
    QString m_eraseError;
    int m_readings = 0;
};

// The drive side of a main window with a drive list (the data and audio CD compilers, the disc
// copier): the storage behind the engine start-up's and the drive tools' host contract (the drive
// list, the start-up message, the medium flags, the insert prompt's answer), the drive tools, the
// write-speed list of a window that has one, and the engine's erase-done handler that ends their
// erase. The window gives the engine component and
// the disc type, and makes the drive list.
class TDriveWindowHost : public IHostInit, public IDriveHost {
public:
    // `unattended`: the window runs unattended (-X); its medium reading starts at once.
    explicit TDriveWindowHost(QWidget *window, bool unattended = false) : m_drive(window, *this, unattended) {}

    QComboBox *cb_Drive() override { return m_cbDrive; }
    QString &str_InitMessage() override { return m_initMessage; }
    int &IsItDVD() override { return m_isItDVD; }
    bool &sdk_NoDisc() override { return m_noDisc; }
    bool &ModalOK() override { return m_modalOK; }
    void sdk_BurnerEraseDone(const QString &Error) override { m_drive.EraseDone(Error); }
    QChar DriveLetter() const { return m_drive.DriveLetter(); }

    int DriveSpeedUnit = 0;   // KB/s of 1x of the write-speed list

protected:
    // The drive change of a window with a write-speed list: the list shown in `cbWriteSpeed` is
    // built for `request` and kept in m_speeds for the job (see TDriveTools::DriveChange).
    void ChangeDrive(QComboBox *cbWriteSpeed, const SpeedListRequest &request)
    {
        m_speeds = m_drive.DriveChange(cbWriteSpeed, request, m_speeds);
        DriveSpeedUnit = m_speeds.driveSpeedUnit;
    }
    // The user chose entry `selected` of the write-speed list.
    void ChangeWriteSpeed(int selected, bool lowSpeed)
    {
        m_speeds.selected = selected;
        m_drive.ApplyWriteSpeed(m_speeds, lowSpeed);
    }

    QComboBox *m_cbDrive = nullptr;
    QString m_initMessage;
    int m_isItDVD = 1;
    bool m_noDisc = true;
    bool m_modalOK = false;
    TDriveTools m_drive;
    burn::SpeedList m_speeds;   // the write-speed list, empty for a window without one
};

namespace services {

// The checks, the question and the outcome of the Erase command once the medium was read (what
// TDriveTools::EraseCommand runs): without a disc "There is no disc in the drive.", a disc that is
// not erasable "The disc is not erasable."; otherwise the question naming the drive, then `erase`
// (the erase dialog, giving the engine's error text, empty on success) and the outcome in a
// message box. True when the disc was erased.
bool EraseCommand(QWidget *parent, bool noDisc, int mediumTypeCode, QChar driveLetter, const std::function<QString()> &erase);

// The drive commands of a Recorder menu, appended to `recorder`: Disc information (F5), Eject disc
// (Ctrl+E), Refresh and Erase disc (Ctrl+Del). Their texts come with the window's texts.
void AddDriveCommands(QMenu *recorder, QAction *&info, QAction *&eject, QAction *&refresh, QAction *&erase);

}   // namespace services
