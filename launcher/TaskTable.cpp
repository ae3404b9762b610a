/*
 * Holds the launcher's twenty tasks as a constant row table, from which the Task array returned by
 * Tasks() is built once. Each row gives its texts, program, mode, image index and control names.
 * BuildTasks fills the Same placeholders from the caption or description and derives category and
 * position from the row index. The category helpers index small fixed arrays by category number,
 * and the two warning texts are composed from translated pieces.
 */
#include "launcher/TaskTable.h"

#include "common/unit_Translate.h"

namespace launcher {

QString LangText::Text() const
{
    // A null section means a fixed text: the English default is returned untranslated, as for the
    // two BDMV captions.
    if (!Section)
        return QString::fromUtf8(Default);
    return unit_Translate::Text(Section, Key, Default);
}

namespace {

// All three pointers are null. IsSame tests only section and default, so a fixed text with a null
// section but a default is not taken for Same.
constexpr LangText Same{nullptr, nullptr, nullptr};   // marks "as the caption" / "as the description"

// Row order is task order: each five consecutive rows form one category, in the order of
// CategoryCaption.
struct Row {
    LangText Caption, TileCaption, Description, Hint;
    const char *Program, *Mode;
    int Image;
    const char *IconTile, *CategoryTile, *PlainButton, *MenuItem;
};

// clang-format off
constexpr Row kRows[kTaskCount] = {
    // Data
    {{"v3.0", "Corvale", "Corvale"}, Same, {"v5.0", "Standard", "Create standard data CD, DVD or Blu-ray disc."}, Same,
     "corvale", "ISO", 0, "lbl_Corvale", "btn_Corvale", "btn_Corvale2", "Corvale1"},
    {{"v3.0", "BootDisc2", "Boot Disc"}, Same, {"v4.0", "BootDisc", "Create bootable disc."}, Same,
     "corvale", "BOOT", 1, "lbl_BootDisc", "btn_BootDisc", "btn_BootDisc2", "BootDisc1"},
    {{"v8.0", "Wyndale", "Wyndale"}, Same, {"v8.0", "SpanHint", "Burn data across multiple discs."}, Same,
     "wyndale", "", 2, "lbl_Wyndale", "btn_Wyndale", "btn_Wyndale2", "Wyndale1"},
    {{"v3.0", "Merrowin2", "Merrowin"}, Same, {"v3.0", "Merrowin", "Copy disc to disc."}, Same,
     "merrowin", "", 3, "lbl_Merrowin", "btn_Copy", "btn_Merrowin2", "Copy1"},
    {{"v19.0", "Ostrevan", "Ostrevan"}, Same, {"v19.0", "OstrevanHint", "Create data disc using command line interface."}, Same,
     "ostrevan", "", 19, "lbl_Ostrevan", "btn_Ostrevan", "btn_Ostrevan2", "Ostrevan1"},
    // Multimedia
    {{"Captions", "Sonvell", "Sonvell"}, Same, {"v3.0", "Sonvell", "Create Audio CD that can be played on any CD player."}, Same,
     "sonvell", "", 4, "lbl_Sonvell", "btn_Sonvell", "btn_Sonvell2", "Sonvell1"},
    {{"v3.0", "MP3Disc", "MP3 Disc"}, Same, {"v3.0", "MP3DiscHint", "Create MP3 disc that can be played on any MP3 player."}, Same,
     "pellamy", "MP3", 5, "lbl_MP3Disc", "btn_MP3Disc", "btn_MP3Disc2", "Mp3Disc1"},
    {{"v17.0", "VideoDVD", "Video DVD"}, Same, {"v4.0", "DVDVideo", "Create Video DVD that can be played on any DVD player."}, Same,
     "pellamy", "DVD", 6, "lbl_DVDVideo", "btn_DVDVideo", "btn_VideoDVD2", "DVDVideo1"},
    {{nullptr, nullptr, "BDMV"}, {nullptr, nullptr, "BDMV/AVCHD"},
     {"v8.0", "BDMV", "Create DVD or Blu-ray Disc with BDMV or AVCHD format."}, Same,
     "pellamy", "AVCHD", 7, "lbl_BDMV", "btn_BDMV", "btn_BDMV2", "BDMVAVCHD1"},
    {{"v7.9", "Brindlecote", "Brindlecote"}, Same, {"v7.9", "GrabberHint", "Extract and save audio tracks from Audio CD."}, Same,
     "brindlecote", "", 8, "lbl_Grabber", "btn_Brindlecote", "btn_Brindlecote2", "Brindlecote1"},
    // ISO Images
    {{"v4.0", "BurnISO", "Burn ISO"}, Same, {"v3.0", "Hallowmere", "Create disc from ISO image."}, Same,
     "hallowmere", "", 9, "lbl_BurnISO", "btn_BurnISO", "btn_BurnISO2", "BurnISO1"},
    {{"v3.0", "Tamberin2", "Tamberin"}, Same, {"v3.0", "Tamberin", "Make ISO image from local files."}, Same,
     "tamberin", "ISO", 10, "lbl_Tamberin", "btn_Tamberin", "btn_Tamberin2", "Tamberin1"},
    {{"v3.0", "MakeBootISO", "Boot ISO"}, Same, {"v3.0", "BootISO", "Make bootable ISO image from local files."}, Same,
     "tamberin", "BOOT", 11, "lbl_BootISO", "btn_MakeBootISO", "btn_BootISO2", "BootISO1"},
    {{"v11.0", "Gorsemont", "Gorsemont"}, Same, {"v11.0", "GorsemontHint", "Extract files from ISO image."}, Same,
     "gorsemont", "", 12, "lbl_Gorsemont", "btn_Gorsemont", "btn_Gorsemont2", "Gorsemont1"},
    {{"Captions4", "Tovrelle", "Tovrelle"}, Same, {"v3.0", "Tovrelle", "Burn ISO image to multiple recorders."},
     {"v3.0", "Tovrelle", "Write ISO image to multiple recorders."},
     "tovrelle", "", 13, "lbl_Tovrelle", "btn_Tovrelle", "btn_Tovrelle2", "Tovrelle1"},
    // Disc Tools
    {{"v3.0", "Calderane2", "Calderane"}, Same, {"v3.0", "Calderane", "Erase or format rewritable disc."}, Same,
     "calderane", "", 14, "lbl_Erase", "btn_Erase", "btn_Calderane2", "Erase1"},
    {{"v3.0", "Fennaway2", "Fennaway"}, Same, {"v3.0", "Fennaway", "View disc and drive information."}, Same,
     "fennaway", "", 15, "lbl_Info", "btn_Fennaway", "btn_Fennaway2", "Fennaway1"},
    {{"v6.0", "Ashvennor", "Ashvennor"}, Same, {"v6.0", "VerifyHint", "Check disc for errors."}, Same,
     "ashvennor", "", 16, "lbl_Verify", "btn_Ashvennor", "btn_Ashvennor2", "Ashvennor1"},
    {{"v17.5", "BackupDisc", "Disc Backup"}, Same, {"v3.0", "CopyISO", "Copy disc to disc image."}, Same,
     "drevik", "", 18, "lbl_CopytoISO", "btn_CopyToISO", "btn_DiscBackup2", "CopytoISO1"},
    {{"v3.0", "Kestlebrook2", "Kestlebrook"}, Same, {"v8.0", "Recovery", "Extract files from disc sessions or corrupted disc."}, Same,
     "kestlebrook", "", 17, "lbl_Recovery", "btn_Recovery", "btn_Kestlebrook2", "Recovery1"},
};
// clang-format on

bool IsSame(const LangText &t) { return !t.Section && !t.Default; }

std::array<Task, kTaskCount> BuildTasks()
{
    std::array<Task, kTaskCount> tasks{};
    for (int i = 0; i < kTaskCount; ++i) {
        const Row &r = kRows[i];
        // Category and position come from the index alone; row 7, for example, gives category 7 /
        // 5 = 1 and position 7 % 5 = 2. Moving a row therefore moves its task.
        tasks[i] = Task{i / kTasksPerCategory,
                        i % kTasksPerCategory,
                        r.Caption,
                        IsSame(r.TileCaption) ? r.Caption : r.TileCaption,
                        r.Description,
                        IsSame(r.Hint) ? r.Description : r.Hint,
                        r.Program,
                        r.Mode,
                        r.Image,
                        r.IconTile,
                        r.CategoryTile,
                        r.PlainButton,
                        r.MenuItem};
    }
    return tasks;
}

}   // namespace

const std::array<Task, kTaskCount> &Tasks()
{
    // Built on the first call and kept for the rest of the run; a function-local static is
    // initialised only once, even when the first calls are concurrent.
    static const std::array<Task, kTaskCount> tasks = BuildTasks();
    return tasks;
}

LangText CategoryCaption(int category)
{
    static constexpr LangText captions[kCategoryCount] = {
        {"v3.0", "Data", "Data"},
        {"v3.0", "Multimedia", "Multimedia"},
        {"Captions2", "DiscImage", "ISO Images"},
        {"Welcome Labels", "Tools", "Disc Tools"},
    };
    // category must lie in 0..kCategoryCount-1, because it indexes the array directly; the same
    // holds for the three name lookups below.
    return captions[category];
}

const char *CategoryButtonName(int category)
{
    static constexpr const char *names[kCategoryCount] = {"btn_Cat1", "btn_Cat2", "btn_Cat3", "btn_Cat4"};
    return names[category];
}

const char *CategoryPanelName(int category)
{
    static constexpr const char *names[kCategoryCount] = {"sb_Data", "sb_Multimedia", "sb_DiscImages", "sb_Utilities"};
    return names[category];
}

const char *CategoryMenuName(int category)
{
    static constexpr const char *names[kCategoryCount] = {"Data1", "Multimedia1", "DiscImages1", "DiscTools1"};
    return names[category];
}

// Both parts come from the Trial section, with the given English text as the default.
QString MissingProgramText(const QString &exeName)
{
    return unit_Translate::GetLangText(QStringLiteral("Trial"), QStringLiteral("NotFound"),
                                       QStringLiteral("The application file could not be found:"))
           + QStringLiteral("  ") + exeName + QLatin1Char('.') + QLatin1Char('\n')
           + unit_Translate::GetLangText(QStringLiteral("Trial"), QStringLiteral("Reinstalled1"),
                                         QStringLiteral("The program must be reinstalled in order to access the file."));
}

// Unlike MissingProgramText, this gives a single line: the text, two blanks, the file name and a
// full stop.
QString NotStartedText(const QString &exeName)
{
    return unit_Translate::GetLangText(QStringLiteral("Trial"), QStringLiteral("NotStarted"),
                                       QStringLiteral("The application could not be started:"))
           + QStringLiteral("  ") + exeName + QLatin1Char('.');
}

}   // namespace launcher
