// The three kinds of media disc Pellamy compiles, chosen once by the mode word of its command line
// ("MP3", "DVD", "AVCHD"), and everything that differs between them: the window caption, the disc
// sizes offered (and so what an index of the disc-size list means), the engine's project type and
// file-system settings, the longest name, the capacity overhead per item, the key of the label
// template, the write speeds offered without a disc, the add-files dialog's filters and settings
// section, and whether playlists are opened. A DVD compilation is burned one of three ways, chosen
// in the DVD mode dialog for each new compilation.
#pragma once

#include "common/burn/EngineOptions.h"
#include "common/compilation/Capacity.h"
#include "engine/api/EngineTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellamy {

enum class Mode { DVD, MP3, AVCHD };

// How a DVD compilation is burned (the DVD mode dialog).
enum class DvdChoice {
    Convert,   // "Convert files and burn": the videos become DVD MPEG-2 files first
    VideoTs,   // "Burn VIDEO_TS folder": a DVD-Video disc laid out by its IFO files
    AsIs,      // "Burn files without conversion"
};

// The upper-cased mode word; none gives DVD. A word that names no mode gives nothing.
std::optional<Mode> ModeFromWord(const QString &word);
QString ModeWord(Mode mode);

// The ISO 9660 settings a mode makes; a field left unset keeps the engine's value.
struct IsoSettings {
    int level = ilLevel1;
    std::optional<bool> manyDirectories;
    bool lowercaseNames = false;
    bool longNames = false;
};

struct UdfSettings {
    int version = uv102;
    bool avchd = false;
};

// The engine settings of a compilation: its project type, and the ISO 9660 and UDF settings and
// the Joliet switch the layout takes (an unset part is not the layout's).
struct EngineSettings {
    TProjectType projectType = ptNone;
    std::optional<IsoSettings> iso;
    std::optional<UdfSettings> udf;
    bool joliet = false;   // osJolietFileSystem added (never removed)
};

// The settings of a new compilation of `mode` (`choice` counts in DVD mode only). Each DVD choice
// makes its ISO settings whole, so a VIDEO_TS compilation has the DVD-Video layout's own names
// (level 1, upper case, short) whatever an earlier compilation of the run chose.
EngineSettings EngineSettingsFor(Mode mode, DvdChoice choice);
// Writes the ISO, UDF and Joliet parts into the engine's option objects (the project type is
// the engine's to set).
void ApplyEngineSettings(const EngineSettings &settings, burn::EngineOptionObjects engine);

// The burn options of the options dialog on the engine: the cache size, the finalize switch
// (always), underrun protection and OPC by the fields, the ISO identifiers that are not empty;
// `maxChars` becomes the mode's longest name. The file systems are the mode's (above).
void ApplyMediaOptions(const burn::OptionFields &fields, Mode mode, burn::EngineOptionObjects engine, int &maxChars);

// A filter of the add-files dialog: its text and file patterns.
using FileFilter = QPair<QString, QStringList>;

struct ModeRow {
    Mode mode;
    QList<int> discSizes;           // the disc sizes offered (compilation::DiscSizeName indexes)
    int maxChars;                   // int_MaxChars of the preparation
    int overheadFs;                 // the capacity overhead per item is that of this file system
                                    // (compilation::FileSystemOverhead)
    QString labelKey;               // the settings key of the label template
    std::optional<int> speedSize;   // without a disc the speeds of this disc size; unset: the chosen one
    QString addSection;             // the add-files dialog's section of its folder and filter
    bool playlists;                 // playlists are opened and taken from a drop
};
const ModeRow &Row(Mode mode);

// The window caption's title: "Video DVD", "MP3 Disc", "BDMV/AVCHD".
QString Title(Mode mode);
// Bytes per file or folder in the capacity estimate.
qint64 Overhead(Mode mode);
// The disc-size index of the shared list (compilation::DiscSizeName) that the mode's list shows at
// `index`; an index outside the list counts as its first entry.
int DiscSize(Mode mode, int index);
// The capacity estimate of the compilation on the disc at `index` of the mode's list.
compilation::CapacityEstimate EstimateCapacity(Mode mode, const compilation::Totals &totals, int index);
// The index of the mode's list that a medium chooses, or `current` when the medium names none of
// its disc sizes (a CD in DVD mode, a medium of another kind).
int DiscIndexForMedium(Mode mode, int mediumTypeCode, qint64 mediumSize, int current);
// The add-files dialog's filters: a first entry for every format of the mode, then one per format.
QList<FileFilter> AddFilters(Mode mode);
// The Open command's filter: file lists, and playlists in MP3 mode.
QString OpenFilter(Mode mode);

}   // namespace pellamy
