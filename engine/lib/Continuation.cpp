// Continued sessions: the session of the disc in the burn device imported as the base of the
// project, and the volume descriptors of an overwritable disc grown in place.
#include "engine/lib/Engine.h"

#include "engine/image/Ecma119.h"
#include "engine/lib/DiscFiles.h"
#include "engine/reading/SessionDescriptors.h"

#include "engine/sessions/SessionVolume.h"
#include "engine/udf/UdfStructures.h"

namespace tessamond {

namespace {

using reading::kAnchorSector;

// The recognition sectors of the session at `lba` on the drive (reading::recognitionArea).
int recognitionArea(devices::Drive &drive, qint64 lba, QByteArray &area, bool &udf, Status &st)
{
    int isoSectors = 0;
    const reading::SectorRead read = [&drive](qint64 at, char *sector, Status &readSt) {
        return drive.readSectors(at, 1, sector, devices::kDataSectorSize, readSt);
    };
    return reading::recognitionArea(read, lba, area, udf, isoSectors, st);
}

}   // namespace

// A session grown in place behind the data of an overwritable disc: the disc is read from its
// start, so the volume descriptors at sector 16 (and, with UDF, the anchor at sector 256) must now
// name the new trees. Only the descriptors themselves are copied (the sectors behind them may hold
// the earlier sessions' files), and only when they fit in place of the old ones, which the layout
// made sure of before anything was written.
bool Engine::updateVolumeDescriptors(devices::Drive &drive, qint64 sessionStart, Status &st)
{
    const QString written = QStringLiteral("The new session was written, but the disc's volume descriptors could not "
                                           "be updated, so the disc still shows the earlier session: %1");
    QByteArray newArea, oldArea;
    bool udf = false, oldUdf = false;
    const int count = recognitionArea(drive, sessionStart, newArea, udf, st);
    if (count == 0)
        return st.set(Err::WriteFailed, written.arg(st.text));
    const int room = recognitionArea(drive, 0, oldArea, oldUdf, st);
    if (room == 0)
        return st.set(Err::WriteFailed, written.arg(st.text));
    if (count > room)
        return st.set(
            Err::WriteFailed,
            written.arg(
                QStringLiteral("the new descriptors of %1 sectors are longer than the old ones of %2").arg(count).arg(room)));
    if (udf) {
        QByteArray anchor(devices::kDataSectorSize, 0);
        if (!drive.readSectors(sessionStart + kAnchorSector, 1, anchor.data(), devices::kDataSectorSize, st))
            return st.set(Err::WriteFailed, written.arg(st.text));
        anchor = reading::movedAnchor(anchor, kAnchorSector);
        if (!drive.writeSectors(kAnchorSector, anchor.constData(), 1, st))
            return st.set(Err::WriteFailed, written.arg(st.text));
    }
    return drive.writeSectors(iso9660::DescriptorsStart, newArea.constData(), count, st)
           || st.set(Err::WriteFailed, written.arg(st.text));
}

bool Engine::importSession(TProjectType type, int session, Status &st)
{
    std::shared_ptr<devices::Drive> d;
    if (!realDrive(0, d, st))
        return false;
    // The new session goes on the disc as it is read here (see Engine::prepare).
    std::shared_ptr<void> held;
    if (!devices::holdAndMark(*d, held, placedOn_, st))
        return false;
    SessionPlace place;
    if (!locateSession(*d, session, place, st)) {
        if (st.code == Err::NoSuchSession && session == 0)
            st.text = QStringLiteral("The disc holds no session to continue");
        return false;
    }
    const int number = place.number;
    const qint64 start = place.start;
    DriveSectors src(*d, place.end);
    sessions::SessionVolume volume;
    Status inner;   // what the session reader said; the programs see this function's own codes
    if (!volume.open(src, start, inner))
        return st.set(Err::IncompatibleSession, QStringLiteral("Session %1 cannot be read: %2").arg(number).arg(inner.text));
    // A file system behind an unreadable descriptor would be missing from the new session.
    if (!volume.descriptorsError().isEmpty())
        return st.set(Err::ReadFailed,
                      QStringLiteral("Session %1 cannot be read completely: %2").arg(number).arg(volume.descriptorsError()));
    const TFileSystemTypes fs = volume.fileSystems();
    const bool iso = fs & fstISO9660, udf = fs & fstUDF;
    // The new session gets the file systems the disc has: UDF alone, ISO 9660 alone, or both.
    const bool suits = (type == ptUDFDVD && udf && !iso) || (type == ptData && iso && !udf) || (type == ptISOUDF && iso && udf);
    if (!suits)
        return st.set(Err::IncompatibleSession,
                      QStringLiteral("The file system of session %1 does not suit this compilation").arg(number));
    if (udf && !volume.hasUdf()) {
        sessions::SessionVolume udfOnly;
        udfOnly.open(src, start, inner, -1, sessions::TreeKind::Udf);
        return st.set(Err::ReadFailed,
                      QStringLiteral("The UDF file system of session %1 cannot be read: %2").arg(number).arg(inner.text));
    }
    growRoom_ = 0;
    if (place.overwritable) {
        QByteArray area;
        bool hasUdf = false;
        growRoom_ = recognitionArea(*d, 0, area, hasUdf, inner);
        if (growRoom_ == 0)
            return st.set(Err::IncompatibleSession,
                          QStringLiteral("Session %1 cannot be continued in place: %2").arg(number).arg(inner.text));
    }

    // The tree comes from UDF when every file of it lies in one stretch of the disc: its names
    // are the ones the files were given (any case, any length). Otherwise, and for a disc without
    // UDF, from the ISO 9660 side: Rock Ridge when recorded (names, case, permissions and links
    // as they were), else Joliet, else the plain names.
    enum class Import { Done, NotExpressible, Failed };
    // The most a new entry can hold inside itself, whichever kind of entry the writer makes.
    const qint64 embeddedRoom = std::min(udf::fileEntryAdRoom(true, false), udf::fileEntryAdRoom(false, true));
    QString failure;
    const auto importTree = [&](sessions::FileSystemView &view) {
        project_.ClearAll();
        Import result = Import::Done;
        const bool walked = sessions::walkTree(
            view,
            [&](const QString &path, const sessions::Node &node) {
                if (path == QLatin1String("\\"))
                    return true;
                const int cut = path.lastIndexOf(QLatin1Char('\\'));
                const QString parent = cut <= 0 ? QStringLiteral("\\") : path.left(cut);
                const QDateTime time = node.modified.isValid() ? node.modified : QDateTime::currentDateTimeUtc();
                bool ok = true;
                if (node.directory) {
                    ok = project_.addImportedDir(parent, node.name, time, node.hidden, node.mode);
                } else if (node.symlink) {
                    QString target;
                    Status why;
                    if (!view.linkTarget(node, target, why) || target.isEmpty()) {
                        failure = QStringLiteral("the link %1 cannot be read: %2").arg(path, why.text);
                        result = Import::Failed;
                        return false;
                    }
                    ok = project_.addImportedLink(parent, node.name, target, time, node.hidden);
                } else {
                    qint64 lba = 0;
                    if (node.size > 0 && node.embedded) {
                        // Bytes kept inside the entry have no sectors to point at: a UDF session
                        // records them again inside the new entry, when they fit one.
                        if (type != ptUDFDVD || node.size > embeddedRoom) {
                            failure = QStringLiteral("the data of %1 is kept inside its entry").arg(path);
                            result = Import::NotExpressible;
                            return false;
                        }
                        QByteArray data;
                        Status why;
                        if (!view.readAll(node, node.size, data, why)) {
                            failure = QStringLiteral("the data of %1 cannot be read: %2").arg(path, why.text);
                            result = Import::Failed;
                            return false;
                        }
                        ok = project_.addImportedFileData(parent, node.name, data, time, node.hidden, node.mode);
                    } else if (node.size > 0) {
                        QVector<sessions::DataRun> runs;
                        Status why;
                        if (!view.absoluteExtents(node, runs, why) || runs.size() != 1 || runs.first().sparse) {
                            failure = QStringLiteral("the data of %1 does not lie in one piece").arg(path);
                            result = Import::NotExpressible;
                            return false;
                        }
                        lba = runs.first().block;
                        ok = project_.addImportedFile(parent, node.name, quint32(lba), node.size, time, node.hidden, node.mode);
                    } else {
                        ok = project_.addImportedFile(parent, node.name, 0, 0, time, node.hidden, node.mode);
                    }
                }
                if (!ok) {
                    failure = project_.lastError().text;
                    result = Import::Failed;
                }
                return ok;
            },
            inner);
        if (!walked && result == Import::Done)
            result = Import::Failed;
        return result;
    };
    // An entry the reader had to leave out would silently vanish from the continued disc.
    QStringList leftOut;
    const auto collect = [&](const QString &warning) { leftOut << warning; };
    const auto complete = [&](Import result) {
        if (result == Import::Done && !leftOut.isEmpty()) {
            failure = leftOut.first();
            return Import::Failed;
        }
        return result;
    };
    volume.setWarningHandler(collect);
    Import imported = Import::NotExpressible;
    if (volume.tree() == sessions::TreeKind::Udf)
        imported = complete(importTree(volume.view()));
    if (imported == Import::NotExpressible && iso) {
        const sessions::TreeKind kind = volume.treePresent(sessions::TreeKind::RockRidge) ? sessions::TreeKind::RockRidge
                                        : (fs & fstJoliet)                                ? sessions::TreeKind::Joliet
                                                                                          : sessions::TreeKind::Iso;
        sessions::SessionVolume isoVolume;
        isoVolume.setWarningHandler(collect);
        if (!isoVolume.open(src, start, inner, -1, kind))
            return st.set(Err::ReadFailed, QStringLiteral("Session %1 cannot be read: %2").arg(number).arg(inner.text));
        leftOut.clear();
        imported = complete(importTree(isoVolume.view()));
    }
    if (imported != Import::Done) {
        project_.ClearAll();
        return st.set(
            Err::ReadFailed,
            QStringLiteral("Session %1 cannot be imported: %2").arg(number).arg(failure.isEmpty() ? inner.text : failure));
    }
    isoLabel_ = volume.isoVolumeLabel();
    udfLabel_ = volume.hasUdf() ? volume.udfVolumeLabel() : QString();
    udfImported_ = volume.hasUdf();
    isoImported_ = volume.hasIso();
    importedJoliet_ = fs & fstJoliet;
    importedRockRidge_ = volume.treePresent(sessions::TreeKind::RockRidge);
    grow_ = place.overwritable;
    return st.set(0, {});
}

bool Engine::keepImportedTrees(image::PrepareSettings &s, Status &st)
{
    if (!isoImported_ && !udfImported_)
        return true;
    TBurnOptionSet &sw = s.options.Switches;
    if (type_ != ptUDFDVD) {
        // The names the earlier sessions show stay: Rock Ridge and Joliet go on where they were.
        if (importedRockRidge_)
            sw.insert(osRockRidgeFileSystem);
        if (importedJoliet_)
            sw.insert(osJolietFileSystem);
        else if (grow_)
            sw.remove(osJolietFileSystem);   // no room for its descriptor at the start of the disc
    }
    if (!grow_)
        return true;
    // The new descriptors replace the old ones in place, so they must fit where those are.
    const bool iso = type_ != ptUDFDVD, udf = type_ == ptUDFDVD || type_ == ptISOUDF;
    const int needed = (iso ? 2 + (sw.contains(osJolietFileSystem) ? 1 : 0) + (sw.contains(osBootable) ? 1 : 0) : 0)
                       + (udf ? 3 : 0);
    if (needed > growRoom_)
        return st.set(Err::IncompatibleSession,
                      QStringLiteral("This rewritable disc is continued in place: the volume descriptors of the new "
                                     "session (%1 sectors) do not fit where the disc keeps its own (%2 sectors)")
                          .arg(needed)
                          .arg(growRoom_));
    return true;
}

}   // namespace tessamond
