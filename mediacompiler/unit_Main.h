// Pellamy's main window: the compilation window of the disc-writing compilers (common/mainwindow,
// with the drive side shared with Corvale) for media discs of one mode, fixed for the run by the
// command line's mode word: MP3 discs, video DVDs (converted videos, a VIDEO_TS folder or files as
// they are, asked for each new DVD compilation), BDMV/AVCHD discs. Its settings, its disc sizes,
// capacity and speed lists by the mode table, playlists in MP3 mode, its options and add-files
// dialogs, and the media burn on the job road with the video conversion before the preparation.
#pragma once

#include "common/mainwindow/DiscWindow.h"
#include "mediacompiler/MediaDiscRoad.h"
#include "mediacompiler/MediaModes.h"
#include "mediacompiler/conversion/ConversionFolder.h"
#include "mediacompiler/conversion/unit_Video.h"

#include <functional>

namespace pellamy {

class Tfrm_Main : public TDiscWindow, public IHostVideo {
    Q_OBJECT
public:
    explicit Tfrm_Main(pellamy::Mode mode = pellamy::Mode::DVD, QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    pellamy::Mode MediaMode() const { return m_mode; }

    // ---- what the DVD mode dialog chose for the compilation in hand ----
    pellamy::DvdChoice DvdChoice = pellamy::DvdChoice::AsIs;
    bool bool_ConvertDVD = false;
    // The DVD mode dialog's answer for a new DVD compilation: the choice and the VIDEO_TS folder to
    // add (empty: none). Replaceable for tests.
    struct DvdAnswer {
        pellamy::DvdChoice choice = pellamy::DvdChoice::Convert;
        QString folder;
    };
    std::function<DvdAnswer()> ChooseDvdMode;
    // Shows the conversion window for the videos listed (modal). Replaceable for tests.
    std::function<void(IHostVideo &)> ShowConversion;

    // ---- IHostVideo: the conversion's lists, flags, folder and log ----
    QStringList &lst_Source() override { return m_source; }
    QStringList &lst_Convert() override { return m_convert; }
    bool &bool_PAL() override { return m_pal; }
    bool &bool_DVDVideo() override { return m_dvdVideo; }
    bool &bool_ConvertErr() override { return m_convertErr; }
    QString ConversionFolder() override { return m_conversionFolder.Path(); }
    // A line of the job's log (shown in the process panel and saved with it).
    void AddToLog(const QString &Line, const QColor &Color) override;

    // ---- start-up, settings and a new compilation ----
    void StartUp() override;
    // An empty compilation of the mode: its engine settings (in DVD mode those of the DVD mode
    // dialog's choice), the disc size of the medium last read, the VIDEO_TS folder chosen added.
    void NewCompilation() override;

    // ---- playlists ----
    // Adds the files of an M3U, M3U8 or PLS playlist to the current folder; what it names that
    // is no file here is told. False when there is no such playlist or it cannot be read.
    bool LoadPlayList(const QString &FileName);
    // The Open command: a playlist starts a new compilation holding its files; anything else is
    // opened as a file list.
    void LoadFileList1Click() override;

    // ---- options and the burn ----
    void Options1Click();
    void ApplyEngineOptions();
    void btn_BurnClick();
    void StartJob() override;
    pellamy::MediaDiscJob JobInput();
    // The road of the job in hand (null before the first).
    pellamy::MediaDiscRoad *Road() const { return static_cast<pellamy::MediaDiscRoad *>(m_road.get()); }

protected:
    void FormShow() override;
    void FormClose() override;
    mainwindow::BurnSettings ReadSettings(const IniFile &ini) override;
    bool FileSystemChoice() const override { return false; }
    compilation::CapacityEstimate EstimateCapacity() override;
    SpeedListRequest SpeedRequest() const override;
    int DiscIndexFor(const TMediumInfo &medium, int current) const override;
    bool ReplacesEmptyFolders() const override { return true; }
    AddDialogVariant AddVariant() const override;
    // A single playlist dropped in MP3 mode is opened; anything else is added.
    void DropFiles(const QStringList &paths) override;

private:
    void ApplyModeSettings();

    pellamy::Mode m_mode;
    QStringList m_source, m_convert;
    bool m_pal = false, m_dvdVideo = true, m_convertErr = false;
    TConversionFolder m_conversionFolder;
};

}   // namespace pellamy
