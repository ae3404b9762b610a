/*
 * Adapts the burner SDK component to ISessionEngine: each method forwards to the SDK object held
 * by reference, mostly as a single call with the same arguments.
 */
#include "common/editor/SessionEngine.h"

#include "engine/component/TFoxBurnerSDK.h"

namespace editor {

bool SdkSessionEngine::ClearAll() { return sdk_.ClearAll(); }
// This is a plain field assignment on the SDK, so there is no result to return.
void SdkSessionEngine::SetSessionToContinue(int session) { sdk_.SessionToContinue = session; }
bool SdkSessionEngine::SetProjectType(TProjectType type) { return sdk_.SetProjectType(type); }
bool SdkSessionEngine::SetDiskSession(int session) { return sdk_.SetDiskSession(session); }

bool SdkSessionEngine::VolumeLabel(bool udf, QString &label)
{
    // The volume information for the chosen file system is read first; only when that succeeds is
    // the label taken from the matching structure, and on failure label stays unchanged.
    if (udf ? !sdk_.GetUDFVolumeInformation() : !sdk_.GetISOVolumeInformation())
        return false;
    label = udf ? sdk_.UDFVolumeInformation.VolumeLabel : sdk_.ISOVolumeInformation.VolumeLabel;
    return true;
}

bool SdkSessionEngine::LoadDirectory(const QString &DirectoryName, TFileEntries &Contents)
{
    return sdk_.LoadDirectory(DirectoryName, Contents);
}

TFileSystemTypes SdkSessionEngine::TrackFileSystem(int track)
{
    // TrackInformation is reset before the query because the result of GetTrackInformation is
    // ignored; if that call fails, the file system returned is the default value rather than one
    // left over from an earlier query.
    sdk_.TrackInformation = {};
    sdk_.GetTrackInformation(0, track);
    return sdk_.TrackInformation.FileSystem;
}

// A tree counts as present when OpenDiscTree returns a non-null result.
bool SdkSessionEngine::HasTree(int session, TDiscTree tree) { return sdk_.OpenDiscTree(0, session, tree) != nullptr; }

bool SdkSessionEngine::RemoveFile(const QString &_File, const QString &DestinationPath)
{
    return sdk_.RemoveFile(_File, DestinationPath);
}
bool SdkSessionEngine::RemoveDir(const QString &DestinationPath) { return sdk_.RemoveDir(DestinationPath); }
bool SdkSessionEngine::RenameFile(const QString &SourcePath, const QString &DestinationPath)
{
    return sdk_.RenameFile(SourcePath, DestinationPath);
}
bool SdkSessionEngine::RenameDir(const QString &SourcePath, const QString &DestinationPath)
{
    return sdk_.RenameDir(SourcePath, DestinationPath);
}
int SdkSessionEngine::LastError() const { return sdk_.LastError(); }
QString SdkSessionEngine::LastErrorText() const { return sdk_.LastErrorText(); }

}   // namespace editor
