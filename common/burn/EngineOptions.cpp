/*
 * Maps the main window's option fields onto the engine's four option objects, derives the
 * name-length limit for the preparation, picks the project type and the log header's file-system
 * text, and saves the fields to the shared settings section. ApplyEngineOptions is the entry
 * point: it runs the UDF, Joliet/Rock Ridge, boot and ISO helpers on the objects that
 * EngineOptionObjects::Of borrows from the engine. MaxCharsFor then reads the ISO level and Joliet
 * switch those helpers just set. A manual field outside its enum range is skipped, so the engine
 * keeps its earlier value.
 */
#include "common/burn/EngineOptions.h"

#include "common/IniFile.h"
#include "common/ValueForms.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <algorithm>
#include <array>
#include <optional>

namespace burn {

EngineOptionObjects EngineOptionObjects::Of(TFoxBurnerSDK &sdk)
{
    return {sdk.Options, sdk.ISOInfo, sdk.BootInfo, sdk.UDFOptions};
}

namespace {

void ApplyUdf(const OptionFields &f, TUDFOptions &udf)
{
    // Automatic UDF forces version 2.01 on a physical partition and ignores the manual version and
    // partition fields.
    if (f.AutoUDF) {
        udf.Version = uv201;
        udf.PartitionType = upPhysical;
        return;
    }
    if (f.UDFVersion >= uv102 && f.UDFVersion <= uv260)
        udf.Version = f.UDFVersion;
    if (f.UDFPartition >= upPhysical && f.UDFPartition <= upSparable)
        udf.PartitionType = f.UDFPartition;
}

void ApplyJolietRockRidge(const OptionFields &f, TBurnOptionSet &switches)
{
    // Automatic ISO counts as choice 0, which clears both switches. Both set() calls always run,
    // so an earlier choice is undone: ISOFileSystem 2 with AutoISO off sets Rock Ridge and clears
    // Joliet.
    const int choice = f.AutoISO ? 0 : f.ISOFileSystem;
    switches.set(osJolietFileSystem, choice == 1);
    switches.set(osRockRidgeFileSystem, choice == 2);
}

void ApplyBoot(const OptionFields &f, TBootInfo &boot)
{
    // The boot indicator is set in both the automatic and the manual branch.
    boot.BootIndicator = true;
    if (f.AutoBoot) {
        boot.DeveloperID = QString::fromLatin1(kDefaultBootMessage);
        boot.LoadSegment = 1984;
        boot.PlatformID = bp80x86;
        boot.SectorCount = 1;
        boot.Emulation = beFloppy144;
        return;
    }
    boot.DeveloperID = f.Bootmessage;
    // ParseInteger gives nothing for text that is not a number, and the assignment is then
    // skipped.
    if (const auto segment = ValueForms::ParseInteger(f.Segment))
        boot.LoadSegment = *segment;
    if (f.Bootplatform >= bp80x86 && f.Bootplatform <= bpMac)
        boot.PlatformID = f.Bootplatform;
    if (const auto sectors = ValueForms::ParseInteger(f.Sectors))
        boot.SectorCount = *sectors;
    if (f.Emulation >= beNoEmulation && f.Emulation <= beHardDisk)
        boot.Emulation = f.Emulation;
}

void ApplyIso(const OptionFields &f, TISOInfo &iso)
{
    // Automatic ISO forces only the level and the directory depth; AddSuffix stays as the engine
    // holds it.
    if (f.AutoISO) {
        iso.AllowManyDirectories = true;
        iso.Level = ilLevel2;
    } else {
        if (f.FileLength >= ilLevel1 && f.FileLength <= ilLevelRomeo)
            iso.Level = f.FileLength;
        iso.AllowManyDirectories = f.Depth;
        iso.AddSuffix = f.Ext;
    }
    ApplyIdentifiers(f, iso);
}

}   // namespace

void ApplyIdentifiers(const OptionFields &f, TISOInfo &iso)
{
    // Pairs each field with its target so that one loop copies all eight.
    const std::array<std::pair<const QString *, QString *>, 8> identifiers{{
        {&f.Abstr, &iso.AbstractFileIdentifier},
        {&f.App, &iso.ApplicationIdentifier},
        {&f.Bibl, &iso.BiblioIdentifier},
        {&f.Copyr, &iso.CopyrightFileIdentifier},
        {&f.DataPrep, &iso.DataPreparerIdentifier},
        {&f.Publisher, &iso.PublisherIdentifier},
        {&f.VolumeSet, &iso.SetIdentifier},
        {&f.SystemID, &iso.SystemIdentifier},
    }};
    for (const auto &[field, target] : identifiers)
        if (!field->isEmpty())
            *target = *field;
}

namespace {

// Only the ISO file system narrows the limit. Joliet gives 64 at any level; otherwise level 1
// gives 12, level 2 gives 31 and level 3 gives 127. Romeo gives nullopt, so the caller leaves
// maxChars unchanged.
std::optional<int> MaxCharsFor(int cb_FS, const TISOInfo &iso, const TBurnOptionSet &switches)
{
    if (cb_FS != fsISO)
        return 127;
    if (switches.contains(osJolietFileSystem))
        return 64;
    switch (iso.Level) {
    case ilLevel1: return 12;
    case ilLevel2: return 31;
    case ilLevel3: return 127;
    default: return std::nullopt;
    }
}

}   // namespace

void ApplyEngineOptions(const OptionFields &f, bool bootMode, int cb_FS, Program program, EngineOptionObjects engine,
                        int &maxChars)
{
    TBurnOptionSet &switches = engine.Options.Switches;
    if (program == Program::Corvale)
        engine.Options.CacheSize = std::clamp(f.Buffer, 0, 1024) * 1048576;   // the dialog's range
    // In boot mode, only Tamberin applies the UDF options and the Joliet/Rock Ridge switches;
    // Corvale leaves them as the engine holds them.
    if (!bootMode || program == Program::Tamberin) {
        ApplyUdf(f, engine.UDFOptions);
        ApplyJolietRockRidge(f, switches);
    }
    if (bootMode)
        ApplyBoot(f, engine.BootInfo);
    if (program == Program::Corvale) {
        switches.set(osFinalize, f.Finalize);
        switches.set(osUnderrunProtection, f.BurnProof);
        switches.set(osPerformOPC, f.OPC);
    }
    if (bootMode) {
        engine.Options.BootImage = f.BootImage;
        switches.insert(osBootable);
    }
    // This must run before MaxCharsFor, which reads the level set here.
    ApplyIso(f, engine.ISOInfo);
    if (const auto limit = MaxCharsFor(cb_FS, engine.ISOInfo, switches))
        maxChars = *limit;
}

TProjectType ProjectTypeFor(bool bootMode, int cb_FS)
{
    // Boot mode gives ptData whatever cb_FS is. fsISO falls to the default case and also gives
    // ptData.
    if (bootMode)
        return ptData;
    switch (cb_FS) {
    case fsUDF: return ptUDFDVD;
    case fsISOUDF: return ptISOUDF;
    default: return ptData;
    }
}

QString FileSystemText(int cb_FS, const TISOInfo &iso, const TUDFOptions &udf, const TBurnOptionSet &switches)
{
    // The array is indexed by Version, so its order must follow uv102..uv260. A version outside
    // that range gives empty text.
    static const char *const udfNames[] = {"UDF 1.02", "UDF 1.50", "UDF 2.0", "UDF 2.01", "UDF 2.50", "UDF 2.60"};
    const QString udfText = (udf.Version >= uv102 && udf.Version <= uv260) ? QString::fromLatin1(udfNames[udf.Version])
                                                                           : QString();
    if (cb_FS == fsUDF)
        return udfText;
    // Any level other than 1 or 2, Romeo included, is shown as Level 3.
    QString text = iso.Level == ilLevel1   ? QStringLiteral("ISO Level 1")
                   : iso.Level == ilLevel2 ? QStringLiteral("ISO Level 2")
                                           : QStringLiteral("ISO Level 3");
    if (switches.contains(osJolietFileSystem))
        text += QStringLiteral(" + Joliet");
    // ISO+UDF appends the UDF text, as in "ISO Level 2 + Joliet + UDF 2.01". If the UDF text is
    // empty, nothing is appended. Rock Ridge never appears in the text.
    if (cb_FS == fsISO)
        return text;
    if (!udfText.isEmpty())
        text += QStringLiteral(" + ") + udfText;
    return text;
}

void WriteOptionFields(IniFile &ini, const OptionFields &f, Program program)
{
    // Only Corvale writes the burn switches, cache and low-speed keys.
    const bool burnSwitches = program == Program::Corvale;
    const QString s = QString::fromLatin1(kSharedSection);
    const auto boolean = [&](const char *key, bool v) { ini.WriteBool(s, QString::fromLatin1(key), v); };
    const auto integer = [&](const char *key, int v) { ini.WriteInteger(s, QString::fromLatin1(key), v); };
    const auto text = [&](const char *key, const QString &v) { ini.WriteString(s, QString::fromLatin1(key), v); };
    integer("Dates", f.int_Date);
    // The three custom dates are saved only for choice 2, the custom dates.
    if (f.int_Date == 2) {
        ini.WriteDateTime(s, QStringLiteral("Created"), f.date_CustomCreated);
        ini.WriteDateTime(s, QStringLiteral("Modified"), f.date_CustomModified);
        ini.WriteDateTime(s, QStringLiteral("Accessed"), f.date_CustomAccessed);
    }
    if (burnSwitches) {
        boolean("MultiLabel", f.MultiLabel);
        boolean("Finalize", f.Finalize);
        boolean("Verify", f.Verify);
        boolean("OPC", f.OPC);
        boolean("BurnProof", f.BurnProof);
        boolean("Eject", f.Eject);
    }
    text("BootImage", f.BootImage);
    boolean("AutoBoot", f.AutoBoot);
    integer("Emulation", f.Emulation);
    integer("Bootplatform", f.Bootplatform);
    text("Sectors", f.Sectors);
    text("Segment", f.Segment);
    text("Bootmessage", f.Bootmessage);
    boolean("AutoISO", f.AutoISO);
    integer("ISOFileSystem", f.ISOFileSystem);
    integer("FileLength", f.FileLength);
    boolean("Depth", f.Depth);
    boolean("Ext", f.Ext);
    boolean("AutoUDF", f.AutoUDF);
    integer("UDFVersion", f.UDFVersion);
    integer("UDFPartition", f.UDFPartition);
    WriteIdentifiers(ini, f);
    // The label template goes under a different key for each program, and the remaining keys are
    // written only for Corvale.
    if (!burnSwitches) {
        text("ISODiscLabel", f.str_DiscTitle);
        return;
    }
    text("CorvaleLabel", f.str_DiscTitle);
    integer("Cache", f.Buffer);
    boolean("LowSpeed", f.bool_LowSpeed);
}

void WriteIdentifiers(IniFile &ini, const OptionFields &f)
{
    const QString s = QString::fromLatin1(kSharedSection);
    // Each key is the field's own name, and every identifier is written, empty ones included,
    // unlike ApplyIdentifiers.
    const std::pair<const char *, const QString &> identifiers[] = {{"Abstr", f.Abstr},         {"App", f.App},
                                                                    {"Bibl", f.Bibl},           {"Copyr", f.Copyr},
                                                                    {"DataPrep", f.DataPrep},   {"Publisher", f.Publisher},
                                                                    {"VolumeSet", f.VolumeSet}, {"SystemID", f.SystemID}};
    for (const auto &[key, value] : identifiers)
        ini.WriteString(s, QString::fromLatin1(key), value);
}

}   // namespace burn
