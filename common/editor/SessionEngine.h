// What the session import, the continuation offer and the journal replay use of the engine, so
// that they run on the engine component or on a fake in tests.
#pragma once

#include "engine/api/EngineTypes.h"

#include <QString>

class TFoxBurnerSDK;

namespace editor {

class ISessionEngine {
public:
    virtual ~ISessionEngine() = default;
    virtual bool ClearAll() = 0;
    virtual void SetSessionToContinue(int session) = 0;
    // Sets LastError: 0 when the chosen session can be continued with this project type.
    virtual bool SetProjectType(TProjectType type) = 0;
    virtual bool SetDiskSession(int session) = 0;
    // The volume label of the loaded session's UDF (udf) or ISO 9660 file system; false when it
    // has none that can be read.
    virtual bool VolumeLabel(bool udf, QString &label) = 0;
    virtual bool LoadDirectory(const QString &DirectoryName, TFileEntries &Contents) = 0;
    // The file-system set of track `track` of the disc in the burn device.
    virtual TFileSystemTypes TrackFileSystem(int track) = 0;
    // Whether session `session` of the disc in the burn device (0: the last) holds `tree`.
    virtual bool HasTree(int session, TDiscTree tree) { return false; }
    virtual bool RemoveFile(const QString &_File, const QString &DestinationPath) = 0;
    virtual bool RemoveDir(const QString &DestinationPath) = 0;
    virtual bool RenameFile(const QString &SourcePath, const QString &DestinationPath) = 0;
    virtual bool RenameDir(const QString &SourcePath, const QString &DestinationPath) = 0;
    virtual int LastError() const = 0;
    virtual QString LastErrorText() const = 0;
};

class SdkSessionEngine : public ISessionEngine {
public:
    explicit SdkSessionEngine(TFoxBurnerSDK &sdk) : sdk_(sdk) {}
    bool ClearAll() override;
    void SetSessionToContinue(int session) override;
    bool SetProjectType(TProjectType type) override;
    bool SetDiskSession(int session) override;
    bool VolumeLabel(bool udf, QString &label) override;
    bool LoadDirectory(const QString &DirectoryName, TFileEntries &Contents) override;
    TFileSystemTypes TrackFileSystem(int track) override;
    bool HasTree(int session, TDiscTree tree) override;
    bool RemoveFile(const QString &_File, const QString &DestinationPath) override;
    bool RemoveDir(const QString &DestinationPath) override;
    bool RenameFile(const QString &SourcePath, const QString &DestinationPath) override;
    bool RenameDir(const QString &SourcePath, const QString &DestinationPath) override;
    int LastError() const override;
    QString LastErrorText() const override;

private:
    TFoxBurnerSDK &sdk_;
};

}   // namespace editor
