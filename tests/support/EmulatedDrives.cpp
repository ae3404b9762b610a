/*
 * Builds emulated drive descriptions for tests, then reads or stores the medium held in a drive by
 * its letter. EmulatedDrives keeps the description file in its own temporary folder and writes it
 * once, at construction, through UseDrives; medium and setMedium then work on that file, and the
 * destructor unsets the environment variable.
 */
#include "tests/support/EmulatedDrives.h"

using namespace tessamond::devices::emu;

namespace qmtest {

Drive MakeDrive(QChar letter, int mediumType, int status, bool writer, const QString &vendor, const QString &product)
{
    // Fields not set here keep the defaults of Drive.
    Drive d;
    d.letter = letter;
    d.vendor = vendor;
    d.product = product;
    d.writer = writer;
    d.medium.type = mediumType;
    d.medium.status = status;
    return d;
}

void UseDrives(const QString &path, const Description &description)
{
    tessamond::Status error;
    if (!useDescription(path, description, error))
        qFatal("cannot write the drive description %s: %s", qPrintable(path), qPrintable(error.text));
}

QStringList TrackFiles(const QString &descriptionPath, QChar letter)
{
    Medium m;
    tessamond::Status error;
    // A failed read gives an empty list, the same as a medium with no tracks.
    if (!readMedium(descriptionPath, letter, m, error))
        return {};
    QStringList files;
    for (const Session &s : m.sessions)
        for (const Track &t : s.tracks)
            files << t.file;
    return files;
}

EmulatedDrives::EmulatedDrives(const Description &description)
{
    m_path = m_dir.filePath(QStringLiteral("drives.json"));
    UseDrives(m_path, description);
}

EmulatedDrives::~EmulatedDrives() { qunsetenv("QUELLMORE_EMULATED_DRIVES"); }

Medium EmulatedDrives::medium(QChar letter) const
{
    Medium m;
    tessamond::Status error;
    // After a failed read the test goes on with a default-constructed Medium.
    if (!readMedium(m_path, letter, m, error))
        qWarning("cannot read the medium of %c: %s", char(letter.unicode()), qPrintable(error.text));
    return m;
}

void EmulatedDrives::setMedium(QChar letter, const Medium &medium) const
{
    tessamond::Status error;
    if (!saveMediumState(m_path, letter, medium, error))
        qFatal("cannot store the medium: %s", qPrintable(error.text));
}

}   // namespace qmtest
