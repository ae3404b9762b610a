// The burn options a data, image or media compiler keeps in its main window, and how they reach
// the engine's option objects. Each program passes its variant: Corvale maps everything; the image
// maker leaves the cache size and the finalize, underrun and OPC switches as the engine holds them
// and applies the UDF options and the Joliet and Rock Ridge switches in boot mode too.
#pragma once

#include "engine/api/EngineTypes.h"

#include <QDateTime>
#include <QString>

class IniFile;
class TFoxBurnerSDK;

namespace burn {

inline constexpr const char *kSharedSection = "Quellmore";
inline constexpr const char *kDefaultLabelTemplate = "%time%_%dd%%mm%%yyyy%";
inline constexpr const char *kDefaultBootMessage = "Quellmore Boot Loader";

// The option fields of the main window, named as the window names them. The defaults are the
// values of the options dialog's Default button, except Ext, whose settings default is on.
struct OptionFields {
    int int_Copies = 1;
    int Buffer = 128;   // MB
    bool bool_LowSpeed = false;
    bool BurnProof = true;
    bool Eject = true;
    bool Finalize = false;
    bool OPC = true;
    bool Verify = false;
    QString BootImage;
    bool AutoBoot = true;
    int Emulation = 2;      // 0-4
    int Bootplatform = 0;   // 0-2
    QString Sectors = QStringLiteral("1");
    QString Segment = QStringLiteral("1984");
    QString Bootmessage = QString::fromLatin1(kDefaultBootMessage);
    bool AutoISO = true;
    int ISOFileSystem = 1;   // 0 none, 1 Joliet, 2 Rock Ridge
    int FileLength = 2;      // 0-3: level 1, 2, 3, Romeo
    bool Depth = true;
    bool Ext = true;
    bool AutoUDF = true;
    int UDFVersion = 3;     // 0-5
    int UDFPartition = 0;   // 0-2
    int int_Date = 0;       // 0 own dates, 1 compilation date, 2 custom dates
    QDateTime date_CustomCreated, date_CustomModified, date_CustomAccessed;
    QString Abstr, App = QStringLiteral("Quellmore"), Bibl, Copyr, DataPrep, Publisher, VolumeSet, SystemID;
    QString str_DiscTitle = QString::fromLatin1(kDefaultLabelTemplate);
    bool MultiLabel = false;
};

enum class Program { Corvale, Tamberin };

// The file-system choice of the main window (cb_FS).
enum FileSystemIndex { fsUDF = 0, fsISO = 1, fsISOUDF = 2 };

// The engine's option objects that the mapping writes.
struct EngineOptionObjects {
    TBurningOptions &Options;
    TISOInfo &ISOInfo;
    TBootInfo &BootInfo;
    TUDFOptions &UDFOptions;
    static EngineOptionObjects Of(TFoxBurnerSDK &sdk);
};

// Maps the fields onto the engine's option objects. `bootMode`: the compilation type is "BOOT".
// `maxChars` is the name-length limit of the preparation (int_MaxChars); it is updated from the
// options as now set and left as it was for the ISO level Romeo with the ISO file system.
// Identifiers are set only when not empty; an emptied field leaves the engine's earlier value.
// A boot Segment or Sectors that is not a number leaves the engine's value unchanged.
void ApplyEngineOptions(const OptionFields &fields, bool bootMode, int cb_FS, Program program, EngineOptionObjects engine,
                        int &maxChars);

// The eight ISO identifiers that are not empty (an empty one leaves the engine's value).
void ApplyIdentifiers(const OptionFields &fields, TISOInfo &iso);

// The engine's project type: boot mode ptData; data mode by cb_FS (UDF, ISO, ISO+UDF).
TProjectType ProjectTypeFor(bool bootMode, int cb_FS);

// The file-system text of the log header ("ISO Level 2 + Joliet", "UDF 2.01", ...), by cb_FS.
QString FileSystemText(int cb_FS, const TISOInfo &iso, const TUDFOptions &udf, const TBurnOptionSet &switches);

// Writes the keys of the options dialog to the shared section, in the dialog's order (custom
// dates only with int_Date = 2). The number of copies is never saved. The image maker's dialog
// has no burn switches, no cache and no multisession label: it writes none of them, and its label
// template goes under ISODiscLabel instead of CorvaleLabel.
void WriteOptionFields(IniFile &ini, const OptionFields &fields, Program program = Program::Corvale);
// The eight ISO identifiers, in the dialogs' order: Abstr, App, Bibl, Copyr, DataPrep, Publisher,
// VolumeSet, SystemID.
void WriteIdentifiers(IniFile &ini, const OptionFields &fields);

}   // namespace burn
