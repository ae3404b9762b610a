/*
 * Reads the program's parameters into a CommandLine and decides whether they can be carried out.
 * ParseCommandLine fills the fields by position. CommandLineRefusal then checks the switches, then
 * the drive against the drive list, and last the playlist through PlaylistTrouble.
 */
#include "audiocompiler/CommandLine.h"

#include "common/DriveLetter.h"
#include "common/unit_Translate.h"

namespace sonvell {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

const QString kBurn = QStringLiteral("-B"), kExit = QStringLiteral("-X");

}   // namespace

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    // Every parameter is searched, not just the fourth, so a misplaced -X still marks the run
    // unattended and gets a refusal that names the order.
    for (const QString &a : args)
        c.ExitSwitch = c.ExitSwitch || a.trimmed().toUpper() == kExit;
    // An empty or absent first parameter leaves all positional fields empty, even when later
    // parameters exist.
    if (args.isEmpty() || args.at(0).isEmpty())
        return c;
    c.M3U = args.at(0);
    c.ParamDrive = args.value(1).toUpper();
    c.ParamBurn = args.value(2).toUpper();
    c.ParamExit = args.value(3).toUpper();
    return c;
}

QString PlaylistTrouble(const QString &path, RegularFile::Kind kind)
{
    switch (kind) {
    case RegularFile::Kind::Regular: break;
    case RegularFile::Kind::Missing: return T("Messages2", "PlaylistMissing", "The playlist %1 does not exist.").arg(path);
    case RegularFile::Kind::Folder: return T("Messages2", "PlaylistFolder", "The playlist %1 is a folder.").arg(path);
    case RegularFile::Kind::Other:
        return T("Messages2", "PlaylistNotRegular", "The playlist %1 is not a regular file.").arg(path);
    }
    return {};
}

QString CommandLineRefusal(const CommandLine &c, const QStringList &entries, RegularFile::Kind playlist)
{
    const bool burn = c.ParamBurn == kBurn;
    if (!c.ExitSwitch && !burn)
        return {};
    if (c.ExitSwitch) {
        // -B in any position counts here, so "playlist -B -X" passes this test and is then refused
        // for naming no drive.
        const bool burnAnywhere = burn || c.ParamDrive == kBurn || c.ParamExit == kBurn || c.M3U.toUpper() == kBurn;
        if (!burnAnywhere)
            return T("Messages2", "ExitNeedsBurnAudio",
                     "The exit switch -X closes the program after a burn, but the command line asks for none (-B).");
        if (c.M3U.isEmpty() || c.M3U.toUpper() == kBurn || c.M3U.toUpper() == kExit)
            return T("Messages2", "NoPlaylist", "The command line names no playlist: sonvell playlist drive -B -X.");
        if (c.ParamDrive == kBurn || c.ParamDrive == kExit)
            return T("Messages2", "NoDrive", "The command line names no drive: sonvell playlist drive -B -X.");
        // Both switches must sit exactly in their own slots.
        if (!burn || c.ParamExit != kExit)
            return T("Messages2", "SwitchOrder", "The switches follow the drive as -B -X: sonvell playlist drive -B -X.");
    }
    // Without a drive the saved one burns; a drive that is not there never stands in for another.
    if (!c.ParamDrive.isEmpty() && DriveLetter::FindEntry(c.ParamDrive, entries) < 0)
        return DriveLetter::NoSuchDriveText(c.ParamDrive);
    return PlaylistTrouble(c.M3U, playlist);
}

}   // namespace sonvell
