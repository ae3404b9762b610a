// The engine object behind libtessamond.so's entry points.
#pragma once

#include "engine/api/EngineInterface.h"
#include "engine/devices/Drive.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/image/Project.h"
#include "engine/audio/AudioProject.h"

namespace tessamond {

class Engine : public IEngine {
public:
    explicit Engine(IEngineEvents *events);
    ~Engine() override;

    bool start(TASPIType method, Status &st) override;
    void setTempPath(const QString &path) override { tempPath_ = path; }

    bool scanDevices(bool burningOnly, bool imageDevice, Status &st) override;
    int deviceCount() override;
    QString deviceEntry(int index) override;
    bool deviceInfo(int index, TDeviceInfo &info, Status &st) override;
    bool setBurnDevice(int index, Status &st) override;
    int burnDevice() override { return burnDevice_; }
    bool lockDevice(int index, bool lock, Status &st) override;
    bool ejectDevice(int index, Status &st) override;
    bool loadMedium(int index, Status &st) override;
    bool mediumInfo(int index, TMediumInfo &info, Status &st) override;
    bool sessionInfo(int index, int session, TSessionInfo &info, Status &st) override;
    bool trackInfo(int index, int track, TTrackInfo &info, Status &st) override;
    bool setBurnSpeed(int kbs, Status &st) override;
    int burnSpeed() override { return burnSpeed_; }
    QString speedToText(int kbs) override;
    int maxReadSpeed() override;
    bool erase(bool fast, bool ejectAfter, Status &st) override;
    bool closeSession(int index, Status &st) override;
    void abort() override;
    bool busy() override { return eraseThreadActive_.load(); }

    bool setProjectType(TProjectType type, int sessionToContinue, Status &st) override;
    TProjectType projectType() override;
    bool setDiskSession(int session, Status &st) override;
    int diskSession() override { return diskSession_; }
    bool clearAll(Status &st) override;
    bool createDir(const QString &dir, const QString &destination, Status &st) override;
    bool addFile(const QString &source, const QString &destination, const QString &name, bool videoFile, TSavePath savePath,
                 const TSourceCheck *checked, Status &st) override;
    bool setFileAttr(const QString &path, TFileAttributes attributes, Status &st) override;
    bool setFileTimes(const QString &path, const QDateTime &creation, const QDateTime &modification, const QDateTime &access,
                      Status &st) override;
    bool setFileUserParam(const QString &path, qint64 userParam, Status &st) override;
    bool removeFile(const QString &file, const QString &destination, Status &st) override;
    bool removeDir(const QString &destination, Status &st) override;
    bool renameFile(const QString &source, const QString &destination, Status &st) override;
    bool renameDir(const QString &source, const QString &destination, Status &st) override;
    bool loadDirectory(const QString &dir, TFileEntries &contents, Status &st) override;
    int directoryCount() override;
    bool prepare(const JobOptions &options, Status &st) override;
    qint64 imageSize() override;
    bool setImageFilePath(const QString &path, Status &st) override;
    QString imageFilePath() override { return imagePath_; }
    bool burn(const JobOptions &options, Status &st) override;

    bool isoVolumeInfo(TVolumeInfo &info, Status &st) override;
    bool udfVolumeInfo(TVolumeInfo &info, Status &st) override;
    bool createImage(const QString &imagePath, const QString &secondPath, TImageFormat format, const QVector<int> &imageType,
                     int flags, bool fullCapacity, const JobOptions &options, Status &st) override;
    bool cdTextTags(int index, TCDTextTags &disc, Status &st) override;
    bool cdTextTrackTags(int track, TCDTextTags &tags, Status &st) override;
    bool openDiscFiles(int index, int session, std::unique_ptr<IDiscFiles> &out, Status &st) override;
    bool openDiscTree(int index, int session, TDiscTree tree, const TReadErrorCorrectionParams &errors,
                      std::unique_ptr<IDiscFiles> &out, Status &st) override;
    bool recordedFiles(QVector<TRecordedTree> &out, Status &st) override;
    int playTime(const QString &path) override;
    bool setAudioFileProperty(const QString &name, const TCDTextTags &tags, int pause, const QVector<int> &indexes,
                              Status &st) override;
    bool setWriteCDTextInUnicode(bool on, Status &st) override;
    bool setAudioTrackRange(const QString &name, qint64 firstFrame, qint64 frames, Status &st) override;
    QStringList imageNotes() override { return imageNotes_; }
    QStringList audioNotes() override;
    bool addAudioTrackPart(const QString &name, const QString &path, qint64 firstFrame, qint64 frames, Status &st) override;
    QStringList audioShortTracks() override;

private:
    struct Device {
        std::shared_ptr<devices::Drive> drive;   // null for the image writer
        TDeviceInfo info;
    };
    // Device `index` (0 = the burn device); false with st set when there is none.
    bool device(int index, Device &out, Status &st);
    bool realDrive(int index, std::shared_ptr<devices::Drive> &drive, Status &st);
    bool burnToImageFile(devices::DataSource &source, const JobOptions &options, Status &st);
    void joinEraseThread();
    bool updateVolumeDescriptors(devices::Drive &drive, qint64 sessionStart, Status &st);

    IEngineEvents *events_;
    std::unique_ptr<devices::Backend> backend_;
    TASPIType method_ = atSPTI;
    QString tempPath_;
    std::mutex mutex_;   // the device list
    QVector<Device> devices_;
    std::atomic<int> burnDevice_{0};
    std::atomic<int> burnSpeed_{-1};
    std::atomic<int> lastMediumCode_{0};
    int diskSession_ = 0;
    QString imagePath_;
    std::atomic<bool> abort_{false};
    std::atomic<bool> running_{false};
    QStringList imageNotes_;   // of the last createImage, set before its burnDone
    std::thread eraseThread_;
    std::atomic<bool> eraseThreadActive_{false};
    QVector<TCDTextTags> cdTexts_;   // the disc's CD-Text after cdTextTags
    bool importSession(TProjectType type, int session, Status &st);
    bool burnAudio(const Device &d, const JobOptions &options, Status &st);
    QString isoLabel_, udfLabel_;   // of the imported session
    bool isoImported_ = false, udfImported_ = false;
    bool importedJoliet_ = false, importedRockRidge_ = false;   // trees of the imported session
    // The medium the project's session is placed on (Drive::mediumMark): as the continued session
    // was imported, else as the layout was made. The burn refuses a disc that has changed since.
    QByteArray placedOn_;
    bool grow_ = false;   // continuing an overwritable disc: write behind its data
    int growRoom_ = 0;    // ... whose descriptors at sector 16 take this many sectors
    TProjectType type_ = ptNone;
    int audioListCount_ = 0;
    // The trees a continued session keeps (its Rock Ridge and Joliet names), and the room its
    // descriptors have when it grows in place; false with st when the new session cannot fit.
    bool keepImportedTrees(image::PrepareSettings &s, Status &st);
    image::Project project_;
    image::PrepareSettings prepared_;   // what the last successful layout was made with
    audio::AudioProject audio_;
    audio::AudioDiscLayout audioLayout_;
    bool audioPrepared_ = false;
    QStringList audioNotes_;   // of the last prepare and its burn (see audioNotes)
    std::mutex audioNotesMutex_;
};

}   // namespace tessamond
