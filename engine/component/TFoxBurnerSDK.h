// The engine component every task program owns as sdk_Burner. It loads libtessamond.so from the
// program folder when Active is set, and forwards every call to the library.
//
// Conventions:
// - Every operation returns a Boolean and sets LastError (0 = success) and LastErrorText.
// - Device numbers run from 1 to DeviceCount; 0 in medium, session and track queries means the
//   selected burn device.
// - OnProcess, OnFinalize, OnBurnDone and OnEraseDone are delivered on the thread that owns this
//   object while the engine thread waits (blocking queued). OnProcess may be queued without
//   waiting; order with the other events is kept. OnCompareFilesForArrangement is called on the
//   engine thread (direct connection) and must not touch any widget.
// - Abort never blocks. Burn and CreateImage deliver OnBurnDone exactly once (also after Abort),
//   with a non-empty error text for failure or abort, and return after its handler returned.
// - Erase returns true and later delivers exactly one OnEraseDone, or returns false with
//   LastError set and delivers nothing.
#pragma once

#include "engine/api/EngineTypes.h"
#include "engine/component/DiscFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace tessamond {
class IEngine;
class EngineLibrary;
class ComponentEvents;
}

class TFoxBurnerSDK : public QObject {
    Q_OBJECT
public:
    explicit TFoxBurnerSDK(QObject *parent = nullptr);
    ~TFoxBurnerSDK() override;

    // ---- activation and errors ----
    bool Active() const;
    void SetActive(bool on);   // may be called on a worker thread
    int LastError() const;
    QString LastErrorText() const;
    QString GetLastErrorText() const { return LastErrorText(); }
    QString TempPath() const;
    void SetTempPath(const QString &path);
    TASPIType InitASPIType = atSPTI;   // chosen scan method for the next activation
    TASPIType ASPIType = atSPTI;
    bool BurningDevicesOnly = true;
    bool EnableImageDevice = false;
    // Folder the library is loaded from; empty means the folder of the running program.
    QString LibraryFolder;

    // ---- devices ----
    bool GetDevices();
    int DeviceCount() const;
    QString GetDevicesEntry(int index) const;
    bool GetDeviceInfo(int index);
    TDeviceInfo GetDeviceInfoEntry(int index) const;
    bool SetBurnDevice(int index);
    int BurnDevice() const;
    void SetBurnDeviceProperty(int index) { SetBurnDevice(index); }
    bool UnlockDevice(int index);
    bool EjectDevice(int index);
    bool LoadMedium(int index);   // closes the tray

    // ---- medium, sessions, tracks ----
    bool GetMediumInformation(int index);
    TMediumInfo MediumInformation;
    bool GetSessionInformation(int index, int session);
    TSessionInfo SessionInformation;
    bool GetTrackInformation(int index, int track);
    TTrackInfo TrackInformation;
    bool GetISOVolumeInformation();
    TVolumeInfo ISOVolumeInformation;
    bool GetUDFVolumeInformation();
    TVolumeInfo UDFVolumeInformation;

    // ---- speeds ----
    bool SetBurnSpeed(int kbs);   // -1 maximum, 1 lowest
    int BurnSpeed() const;
    int GetBurnSpeed() const { return BurnSpeed(); }
    QString SpeedToText(int kbs) const;   // "48x"
    int ReadSpeed = -1;                   // KB/s for CreateImage; -1 maximum, 1 lowest
    int MaxReadSpeed() const;

    // ---- disc tools ----
    bool Erase(bool Fast, bool EjectAfterErase);
    bool CloseSession(int index);
    bool Abort();

    // ---- options (set before preparing, burning or imaging; read back as set) ----
    TBurningOptions Options;
    TISOInfo ISOInfo;
    TBootInfo BootInfo;
    TUDFOptions UDFOptions;
    TDVDVideoOptions DVDVideoOptions;
    TReadErrorCorrectionParams ReadErrorCorrectionParams;

    // ---- project ----
    TProjectType ProjectType() const;
    bool SetProjectType(TProjectType type);   // sets LastError: can a chosen session take this type?
    int SessionToContinue = -1;
    int DiskSession() const;
    bool SetDiskSession(int session);
    bool ClearAll();
    bool CreateDir(const QString &Dir, const QString &DestinationPath);
    bool AddFile(const QString &SourceFilePath, const QString &DestinationPath, const QString &FileName, bool VideoFile = false,
                 TSavePath SavePath = spDontSavePath);
    // The same with the source looked up ahead (TSourceCheck, taken on any thread): the thread that
    // builds the project does not look it up again.
    bool AddFile(const QString &SourceFilePath, const TSourceCheck &Checked, const QString &DestinationPath,
                 const QString &FileName);
    bool SetFileAttr(const QString &FilePath, TFileAttributes Attributes);
    bool SetFileTimes(const QString &FilePath, const QDateTime &CreationTime, const QDateTime &ModificationTime,
                      const QDateTime &AccessTime);
    bool SetFileUserParam(const QString &FilePath, qint64 UserParam);
    bool RemoveFile(const QString &_File, const QString &DestinationPath);
    bool RemoveDir(const QString &DestinationPath);
    bool RenameFile(const QString &SourcePath, const QString &DestinationPath);
    bool RenameDir(const QString &SourcePath, const QString &DestinationPath);
    bool LoadDirectory(const QString &DirectoryName, TFileEntries &Contents);
    int GetDirectoryCount() const;   // entries listed by the last LoadDirectory
    bool Prepare();
    qint64 ImageSize() const;   // bytes laid out by the last Prepare
    // Each tree the prepared project writes, with its files as the new session records them.
    bool GetRecordedFiles(QVector<TRecordedTree> &Trees);
    bool Burn();
    bool SetImageFilePath(const QString &path);
    QString ImageFilePath() const;

    // ---- reading discs ----
    bool CreateImage(const QString &ImagePath, const QString &SecondPath, TImageFormat Format, const QVector<int> &ImageType,
                     int Flags, bool FullCapacity);
    // For a CreateImage of an audio CD: turns the engine's CUE sheet into the one put beside the BIN
    // (the copier adds the disc's CD-Text). Called on the thread that runs CreateImage, before the
    // BIN or its sheet is put in place; empty keeps the engine's sheet.
    std::function<QString(const QString &Sheet)> CueSheetCompletion;
    bool GetCDTextTags(int index);
    // What the last CreateImage noted beside its result, one line each (unreadable sectors replaced
    // by blank ones, audio tracks left out of an ISO image); empty when nothing. Read it in the
    // handler of OnBurnDone or later.
    QStringList ImageNotes() const;
    TCDTextTags CDTextTags;   // the disc's texts after GetCDTextTags
    bool GetCDTextTagsContents(int track, TCDTextTags &tags);
    // The files of the disc in device `index` (see DiscFiles.h): session 0 reads what the system
    // would show (its mount folder when the device is mounted, else the last session through the
    // engine); a session number reads that session through the engine. Null with LastError set
    // when the disc cannot be read.
    std::unique_ptr<DiscFiles> OpenDiscFiles(int index, int session = 0);
    // One tree of a session, always read through the engine (a mount folder shows one tree only),
    // failed sectors read again as ReadErrorCorrectionParams says. LastError is Err::NoSuchTree
    // (35) when the session does not hold that tree.
    std::unique_ptr<DiscFiles> OpenDiscTree(int index, int session, TDiscTree tree);
    // The device number (1..DeviceCount) of a drive letter; 0 when no device has it.
    int DeviceIndexOfLetter(QChar letter);

    // ---- audio ----
    bool LoadBassPlugin(const QString &fileName);
    // Whole seconds, 0 when unknown. Any thread may ask, also while another uses the component:
    // it touches nothing of the component's state (the adding dialog measures the next files meanwhile).
    int GetPlayTime(const QString &path);
    bool SetAudioFileProperty(const QString &Name, const QString &Title, const QString &Performer, const QString &Songwriter,
                              const QString &Composer, const QString &Arranger, const QString &Message, const QString &IsrcOrEan,
                              int Pause, const QVector<int> &Indexes = {});
    bool SetWriteCDTextInUnicode(int on);   // -1 (or any non-zero) on, 0 off
    // Makes track Name (as SetAudioFileProperty names it) the part of its file of Frames CD frames
    // (1/44100 s) from FirstFrame; Frames below 0: to the end of the file.
    bool SetAudioTrackRange(const QString &Name, qint64 FirstFrame, qint64 Frames);
    // What the engine changed of the audio CD to write it, one line each: the last Prepare's (CD-Text
    // shortened or with characters replaced, the write method changed), then its Burn's.
    QStringList AudioNotes() const;
    // Appends to track Name the part of another file of Frames CD frames from FirstFrame (Frames below
    // 0: to its end): a track that ends in the next track's file.
    bool AddAudioTrackPart(const QString &Name, const QString &Path, qint64 FirstFrame, qint64 Frames);
    // Of AudioNotes(), the last Burn's notes of a file that ended before its measured length: part
    // of its track is silence.
    QStringList AudioShortTracks() const;
    bool PlayAudioFile(const QString &path);
    bool AudioFileStop();
    bool AudioPlaying() const;

signals:
    void OnProcess(float Percent, float DeviceBuffer, float Cache, double BytesWritten, double ImageSize);
    void OnBurnDone(const QString &Error);
    void OnEraseDone(const QString &Error);
    void OnFinalize();
    // Engine thread, direct connection: set ShouldFirstFileGoBeforeSecond.
    void OnCompareFilesForArrangement(const TFileEntry &File1, const TFileEntry &File2, bool &ShouldFirstFileGoBeforeSecond);

private:
    friend class tessamond::ComponentEvents;
    bool fail(int code, const QString &text) const;
    bool fromEngine(bool ok) const;
    struct Private;
    std::unique_ptr<Private> d;
};
