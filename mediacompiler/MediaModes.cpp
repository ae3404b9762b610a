/*
 * Holds what differs between the three modes: a static row per mode that the disc-size, capacity
 * and filter functions look up, and the engine settings and burn options a mode and DVD choice put
 * on the engine. ModeWord, Row and Title give DVD for any value outside the three modes. The
 * option objects are passed by value and written through, and ApplyMediaOptions returns the
 * longest name through its last parameter.
 */
#include "mediacompiler/MediaModes.h"

#include "common/unit_Translate.h"

#include <algorithm>

namespace pellamy {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// One entry for all the formats, then one per format (" - WAV").
QList<FileFilter> Filters(const QString &all, const QStringList &extensions)
{
    // For {"wav", "mp3"} the first entry is (all, {"*.wav", "*.mp3"}), then (" - WAV", {"*.wav"})
    // and (" - MP3", {"*.mp3"}).
    QStringList patterns;
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e;
    QList<FileFilter> filters{{all, patterns}};
    for (const QString &e : extensions)
        filters.append({QStringLiteral(" - ") + e.toUpper(), {QStringLiteral("*.") + e}});
    return filters;
}

}   // namespace

std::optional<Mode> ModeFromWord(const QString &word)
{
    // Trimmed and upper-cased, so " mp3 " gives MP3 and a blank word gives DVD.
    const QString w = word.trimmed().toUpper();
    if (w.isEmpty() || w == QLatin1String("DVD"))
        return Mode::DVD;
    if (w == QLatin1String("MP3"))
        return Mode::MP3;
    if (w == QLatin1String("AVCHD"))
        return Mode::AVCHD;
    return std::nullopt;
}

QString ModeWord(Mode mode)
{
    switch (mode) {
    case Mode::MP3: return QStringLiteral("MP3");
    case Mode::AVCHD: return QStringLiteral("AVCHD");
    case Mode::DVD: break;
    }
    return QStringLiteral("DVD");
}

// Each row is a function-local static built on the first call, so the returned reference stays
// valid for the whole run.
const ModeRow &Row(Mode mode)
{
    static const ModeRow dvd{Mode::DVD,
                             {1, 2},
                             127,
                             burn::fsISOUDF,
                             QStringLiteral("DVDDiscLabel"),
                             std::nullopt,
                             QStringLiteral("Quellmore - DVDVideo"),
                             false};
    static const ModeRow mp3{Mode::MP3,
                             {0, 1, 2, 3, 4, 5, 6},
                             64,
                             burn::fsISOUDF,
                             QStringLiteral("MP3DiscLabel"),
                             std::nullopt,
                             QStringLiteral("Quellmore - MP3"),
                             true};
    // Only AVCHD sets speedSize, so without a disc only it shows the speeds of a fixed disc size
    // (3) rather than of the chosen one.
    static const ModeRow avchd{
        Mode::AVCHD, {1, 2, 3, 4, 5, 6}, 127, burn::fsUDF, QStringLiteral("DVDDiscLabel"), 3, QStringLiteral("Quellmore - BDMV"),
        false};
    switch (mode) {
    case Mode::MP3: return mp3;
    case Mode::AVCHD: return avchd;
    case Mode::DVD: break;
    }
    return dvd;
}

EngineSettings EngineSettingsFor(Mode mode, DvdChoice choice)
{
    // Only MP3 sets Joliet and fixes manyDirectories. MP3 leaves the UDF part unset and AVCHD the
    // ISO part, so ApplyEngineSettings keeps the engine's values for those parts.
    EngineSettings s;
    switch (mode) {
    case Mode::MP3:
        s.projectType = ptData;
        s.iso = IsoSettings{ilLevel1, true, false, false};
        s.joliet = true;
        break;
    case Mode::AVCHD:
        s.projectType = ptUDFDVD;
        s.udf = UdfSettings{uv250, true};
        break;
    case Mode::DVD:
        s.udf = UdfSettings{uv102, false};
        if (choice == DvdChoice::VideoTs) {
            // What players read: ISO 9660 names in upper case within 8.3, beside UDF 1.02.
            s.projectType = ptVideoDVD;
            s.iso = IsoSettings{ilLevel1, std::nullopt, false, false};
        } else {
            s.projectType = ptISOUDF;
            s.iso = IsoSettings{ilLevel3, std::nullopt, true, true};
        }
        break;
    }
    return s;
}

void ApplyEngineSettings(const EngineSettings &s, burn::EngineOptionObjects engine)
{
    // Each part is written only when the mode set it. An unset manyDirectories keeps the engine's
    // value even when the other ISO fields are written.
    if (s.iso) {
        engine.ISOInfo.Level = s.iso->level;
        if (s.iso->manyDirectories)
            engine.ISOInfo.AllowManyDirectories = *s.iso->manyDirectories;
        engine.ISOInfo.AllowLowercaseNames = s.iso->lowercaseNames;
        engine.ISOInfo.AllowLongISO9660Names = s.iso->longNames;
    }
    if (s.udf) {
        engine.UDFOptions.Version = s.udf->version;
        engine.UDFOptions.IsAvchdDisc = s.udf->avchd;
    }
    // The switch is only ever added here, so a Joliet switch set earlier stays on for a mode that
    // does not ask for it.
    if (s.joliet)
        engine.Options.Switches.insert(osJolietFileSystem);
}

void ApplyMediaOptions(const burn::OptionFields &f, Mode mode, burn::EngineOptionObjects engine, int &maxChars)
{
    // Buffer is in megabytes: 16 gives 16 * 1048576 = 16777216 bytes. Clamping first keeps the int
    // product at most 1024 * 1048576 = 1073741824, within int's range.
    engine.Options.CacheSize = std::clamp(f.Buffer, 0, 1024) * 1048576;   // the dialog's range
    TBurnOptionSet &switches = engine.Options.Switches;
    // Finalize is added whatever the fields hold; underrun protection and OPC follow their fields.
    switches.insert(osFinalize);
    switches.set(osUnderrunProtection, f.BurnProof);
    switches.set(osPerformOPC, f.OPC);
    burn::ApplyIdentifiers(f, engine.ISOInfo);
    maxChars = Row(mode).maxChars;
}

QString Title(Mode mode)
{
    switch (mode) {
    case Mode::MP3: return T("v3.0", "MP3Disc", "MP3 Disc");
    case Mode::AVCHD: return QStringLiteral("BDMV/AVCHD");
    case Mode::DVD: break;
    }
    return T("v17.0", "VideoDVD", "Video DVD");
}

qint64 Overhead(Mode mode) { return compilation::FileSystemOverhead(Row(mode).overheadFs); }

int DiscSize(Mode mode, int index)
{
    const QList<int> &sizes = Row(mode).discSizes;
    // In DVD mode the list is {1, 2}, so index 1 gives 2, while index 9 or -1 falls back to the
    // first entry, 1.
    return index >= 0 && index < sizes.size() ? sizes.at(index) : sizes.first();
}

compilation::CapacityEstimate EstimateCapacity(Mode mode, const compilation::Totals &totals, int index)
{
    return compilation::EstimateCapacity(totals, Row(mode).overheadFs, DiscSize(mode, index), 0);
}

int DiscIndexForMedium(Mode mode, int mediumTypeCode, qint64 mediumSize, int current)
{
    // -1 is the shared lookup's fallback, so a negative size means no shared size matched. A
    // shared size the mode does not offer also keeps `current`. For example, shared size 2 is
    // index 1 in DVD mode ({1, 2}) but index 2 in MP3 mode ({0 to 6}).
    const int size = compilation::DiscIndexForMedium(mediumTypeCode, mediumSize, -1);
    const qsizetype index = Row(mode).discSizes.indexOf(size);
    return size < 0 || index < 0 ? current : int(index);
}

QList<FileFilter> AddFilters(Mode mode)
{
    switch (mode) {
    case Mode::MP3:
        return Filters(T("v16.0", "AudioFormats", "All audio formats"),
                       {"wav", "mp3", "ogg", "wma", "flac", "m4a", "aac", "ac3", "ape"});
    case Mode::DVD:
        return Filters(T("v16.0", "VideoFormats", "All video formats"), {"avi", "mpg", "mov", "mp4", "wmv", "mkv", "vob"});
    case Mode::AVCHD: break;
    }
    // AVCHD offers no format filters, so its list is empty.
    return {};
}

QString OpenFilter(Mode mode)
{
    QString filter = QStringLiteral("Quellmore File List (*.vrel)");
    // Only the MP3 row has playlists set, so only MP3 appends the three playlist filters after the
    // file-list one, separated by ";;".
    if (Row(mode).playlists)
        filter += QStringLiteral(";;M3U Playlist (*.m3u);;PLS Playlist (*.pls);;M3U8 Playlist (*.m3u8)");
    return filter;
}

}   // namespace pellamy
