// Emulated drives for the tests: drives described in a file that the engine lists instead of real
// ones (engine/devices/EmulatedDriveFile.h), and what a burn left on them.
#pragma once

#include "engine/devices/EmulatedDriveFile.h"

#include <QStringList>
#include <QTemporaryDir>

namespace qmtest {

// A drive holding a medium of `mediumType` (`status` -1: taken from the sessions).
tessamond::devices::emu::Drive MakeDrive(QChar letter, int mediumType, int status = -1, bool writer = true,
                                         const QString &vendor = QStringLiteral("QMEMU"),
                                         const QString &product = QStringLiteral("Emulated Writer"));

// Writes the description to `path` and points the engine of this process, and of the programs it
// starts, at it. The test program stops when the description cannot be written.
void UseDrives(const QString &path, const tessamond::devices::emu::Description &description);

// The files holding the tracks of the medium in a drive now, in disc order.
QStringList TrackFiles(const QString &descriptionPath, QChar letter);

// Emulated drives described in a temporary folder for one test: the environment variable is set
// while the object lives.
class EmulatedDrives {
public:
    explicit EmulatedDrives(const tessamond::devices::emu::Description &description);
    ~EmulatedDrives();
    QString path() const { return m_path; }
    tessamond::devices::emu::Medium medium(QChar letter) const;
    void setMedium(QChar letter, const tessamond::devices::emu::Medium &medium) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

}   // namespace qmtest
