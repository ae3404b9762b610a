/*
 * Makes the run's temporary folder on demand and removes it, with its parent when that is left
 * empty.
 */
#include "mediacompiler/conversion/ConversionFolder.h"

#include "common/SettingsPaths.h"

#include <QDir>
#include <QTemporaryDir>

TConversionFolder::TConversionFolder() = default;

TConversionFolder::~TConversionFolder() { Remove(); }

QString TConversionFolder::ProgramFolder() { return SettingsPaths::TempFolder() + QStringLiteral("Pellamy/"); }

QString TConversionFolder::Path()
{
    // The folder is made again when it was never made, is invalid or was deleted from outside, so
    // a later call can return a different path.
    if (!m_dir || !m_dir->isValid() || !QDir(m_dir->path()).exists()) {
        m_dir.reset();
        if (!QDir().mkpath(ProgramFolder()))
            return QString();
        auto dir = std::make_unique<QTemporaryDir>(ProgramFolder() + QStringLiteral("run-XXXXXX"));
        if (!dir->isValid())
            return QString();
        m_dir = std::move(dir);
    }
    return m_dir->path() + QLatin1Char('/');
}

void TConversionFolder::Remove()
{
    if (!m_dir)
        return;
    m_dir->remove();
    m_dir.reset();
    // rmdir removes only an empty folder, so another window's run folder keeps the parent in
    // place.
    QDir().rmdir(ProgramFolder());
}
