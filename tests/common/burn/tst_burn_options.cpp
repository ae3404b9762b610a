// The option fields reaching the engine's option objects and the settings file, and Corvale's
// options dialog.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/burn/EngineOptions.h"
#include "common/options/unit_Options.h"
#include "platform/Fakes.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace burn;

namespace {

struct Engine {
    TBurningOptions Options;
    TISOInfo ISOInfo;
    TBootInfo BootInfo;
    TUDFOptions UDFOptions;
    EngineOptionObjects Objects() { return {Options, ISOInfo, BootInfo, UDFOptions}; }
};

// "Name=value" assignments to option fields, comma separated.
void Assign(OptionFields &f, const QString &assignments)
{
    // Built once on first call and shared by every row; setters.at throws std::out_of_range for a
    // name missing from the map, so a mistyped field name in a data row fails the test instead of
    // being ignored.
    static const std::map<QString, std::function<void(OptionFields &, const QString &)>> setters{
        {"Buffer", [](OptionFields &f, const QString &v) { f.Buffer = v.toInt(); }},
        {"BurnProof", [](OptionFields &f, const QString &v) { f.BurnProof = v == "1"; }},
        {"Finalize", [](OptionFields &f, const QString &v) { f.Finalize = v == "1"; }},
        {"OPC", [](OptionFields &f, const QString &v) { f.OPC = v == "1"; }},
        {"AutoBoot", [](OptionFields &f, const QString &v) { f.AutoBoot = v == "1"; }},
        {"Emulation", [](OptionFields &f, const QString &v) { f.Emulation = v.toInt(); }},
        {"Bootplatform", [](OptionFields &f, const QString &v) { f.Bootplatform = v.toInt(); }},
        {"Sectors", [](OptionFields &f, const QString &v) { f.Sectors = v; }},
        {"Segment", [](OptionFields &f, const QString &v) { f.Segment = v; }},
        {"Bootmessage", [](OptionFields &f, const QString &v) { f.Bootmessage = v; }},
        {"BootImage", [](OptionFields &f, const QString &v) { f.BootImage = v; }},
        {"AutoISO", [](OptionFields &f, const QString &v) { f.AutoISO = v == "1"; }},
        {"ISOFileSystem", [](OptionFields &f, const QString &v) { f.ISOFileSystem = v.toInt(); }},
        {"FileLength", [](OptionFields &f, const QString &v) { f.FileLength = v.toInt(); }},
        {"Depth", [](OptionFields &f, const QString &v) { f.Depth = v == "1"; }},
        {"Ext", [](OptionFields &f, const QString &v) { f.Ext = v == "1"; }},
        {"AutoUDF", [](OptionFields &f, const QString &v) { f.AutoUDF = v == "1"; }},
        {"UDFVersion", [](OptionFields &f, const QString &v) { f.UDFVersion = v.toInt(); }},
        {"UDFPartition", [](OptionFields &f, const QString &v) { f.UDFPartition = v.toInt(); }},
        {"App", [](OptionFields &f, const QString &v) { f.App = v; }},
        {"Publisher", [](OptionFields &f, const QString &v) { f.Publisher = v; }},
        {"SystemID", [](OptionFields &f, const QString &v) { f.SystemID = v; }},
    };
    // SkipEmptyParts makes an empty string assign nothing, so a row with "" runs on OptionFields'
    // own defaults.
    for (const QString &a : assignments.split(',', Qt::SkipEmptyParts)) {
        const auto parts = a.split('=');
        // parts.value(1) yields an empty string when there is no "=", so "Sectors=" and "Sectors"
        // both set an empty value; both sides are trimmed, so spaces around names and values are
        // allowed.
        setters.at(parts.at(0).trimmed())(f, parts.value(1).trimmed());
    }
}

// The engine's option values by name.
std::map<QString, QString> Describe(const Engine &e, int maxChars)
{
    // Booleans print as "1" or "0" so the expected strings in the data rows can be compared as
    // text.
    const auto b = [](bool v) { return QString(v ? "1" : "0"); };
    const auto n = [](qint64 v) { return QString::number(v); };
    // Each switch is reported separately through contains(), so a row can check one switch without
    // naming the others.
    const TBurnOptionSet &s = e.Options.Switches;
    // Keys are this test's own short names, not the engine's field names; MaxChars is not an
    // engine field but the in/out limit that ApplyEngineOptions updates, added so rows can check
    // it alongside the rest.
    return {
        {"CacheSize", n(e.Options.CacheSize)},
        {"Joliet", b(s.contains(osJolietFileSystem))},
        {"RockRidge", b(s.contains(osRockRidgeFileSystem))},
        {"Finalize", b(s.contains(osFinalize))},
        {"Underrun", b(s.contains(osUnderrunProtection))},
        {"OPC", b(s.contains(osPerformOPC))},
        {"Bootable", b(s.contains(osBootable))},
        {"BootImage", e.Options.BootImage},
        {"Level", n(e.ISOInfo.Level)},
        {"ManyDirs", b(e.ISOInfo.AllowManyDirectories)},
        {"Suffix", b(e.ISOInfo.AddSuffix)},
        {"AppId", e.ISOInfo.ApplicationIdentifier},
        {"PublisherId", e.ISOInfo.PublisherIdentifier},
        {"SystemId", e.ISOInfo.SystemIdentifier},
        {"UDFVersion", n(e.UDFOptions.Version)},
        {"Partition", n(e.UDFOptions.PartitionType)},
        {"Developer", e.BootInfo.DeveloperID},
        {"Segment", n(e.BootInfo.LoadSegment)},
        {"Platform", n(e.BootInfo.PlatformID)},
        {"SectorCount", n(e.BootInfo.SectorCount)},
        {"Emulation", n(e.BootInfo.Emulation)},
        {"MaxChars", n(maxChars)},
    };
}

}   // namespace

// QtTest runs every private slot as a test, with init before and cleanup after each one; the _data
// slots feed table rows to the slot of the same name.
class TestBurnOptions : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The fake message sink is installed before every test, so dialog tests can assert that no
        // message box was raised.
        platform::Services::SetMessages(messages);
        // The same fake object lives for the whole test object, so its record is emptied here;
        // otherwise messages from one test would fail the next.
        messages->shown.clear();
    }
    // Pairs with init: the services set up for a test are undone after it, whatever the test did.
    void cleanup() { platform::Services::ResetAll(); }

    void applyEngineOptions_data();
    void applyEngineOptions();
    void identifiersKeepEarlierValues();
    void fileSystemText_data();
    void fileSystemText();
    void settingsKeysInOrder();

    void dialogTabs_data();
    void dialogTabs();
    void dialogDefaultThenCancelChangesNothing();
    void dialogDefaultThenOkClearsExt();
    void dialogControlReachesSettings_data();
    void dialogControlReachesSettings();
    void dialogCopiesAndCustomDatesReachTheFields();
    void dialogKeepsValuesTheListsCannotShow();
    void dialogPlaceholderReplacesSelection();
    void dialogAutomaticSettingsDisableControls();

private:
    // One fake per test object, handed to the services again in each init.
    std::shared_ptr<platform::FakeMessages> messages = std::make_shared<platform::FakeMessages>();
};

void TestBurnOptions::applyEngineOptions_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<int>("fs");
    // Selects the Program value passed to ApplyEngineOptions; see the mapping in
    // applyEngineOptions.
    QTest::addColumn<int>("program");   // 0 Corvale, 1 Tamberin
    // Starting value of the character limit, which ApplyEngineOptions takes by reference and may
    // leave untouched.
    QTest::addColumn<int>("maxCharsBefore");
    // Comma-separated Describe keys and values; only the keys listed are checked, so each row
    // states just what it is about.
    QTest::addColumn<QString>("expected");

    // The engine's Level is zero-based: the row titled level 2 expects Level=1, and level 1
    // expects Level=0. CacheSize 134217728 is 128 × 1048576, the same 128 the dialog's Default
    // button puts in ud_Cache.
    QTest::newRow("automatic ISO: level 2, no Joliet, 31 characters")
        << "" << false << 1 << 0 << 0 << "Level=1,ManyDirs=1,Joliet=0,RockRidge=0,MaxChars=31,CacheSize=134217728";
    QTest::newRow("manual ISO with Joliet: 64 characters")
        << "AutoISO=0,ISOFileSystem=1,FileLength=0" << false << 1 << 0 << 0 << "Joliet=1,RockRidge=0,Level=0,MaxChars=64";
    QTest::newRow("manual ISO level 1 without extensions: 12 characters")
        << "AutoISO=0,ISOFileSystem=0,FileLength=0,Depth=0,Ext=1" << false << 1 << 0 << 0
        << "Joliet=0,Level=0,ManyDirs=0,Suffix=1,MaxChars=12";
    QTest::newRow("Rock Ridge, level 3: 127 characters")
        << "AutoISO=0,ISOFileSystem=2,FileLength=2" << false << 1 << 0 << 0 << "Joliet=0,RockRidge=1,Level=2,MaxChars=127";
    // FileLength 3 gives Level=3, and the starting limit of 31 survives because that setting does
    // not write a new limit.
    QTest::newRow("Romeo keeps the earlier limit")
        << "AutoISO=0,ISOFileSystem=0,FileLength=3" << false << 1 << 0 << 31 << "Level=3,MaxChars=31";
    // With fs 0 the starting limit 12 is overwritten with 127, yet the ISO fields still reach
    // ISOInfo (Level=0, ManyDirs=0).
    QTest::newRow("UDF: 127 characters, ISO options still applied") << "AutoISO=0,FileLength=0,Depth=0" << false << 0 << 0 << 12
                                                                    << "MaxChars=127,Level=0,ManyDirs=0,UDFVersion=3,Partition=0";
    QTest::newRow("ISO+UDF manual UDF") << "AutoUDF=0,UDFVersion=5,UDFPartition=2" << false << 2 << 0 << 0
                                        << "UDFVersion=5,Partition=2,MaxChars=127";
    // Buffer=4 gives 4 × 1048576 = 4194304, the same scaling as the default row.
    QTest::newRow("burn switches follow the fields")
        << "BurnProof=0,Finalize=1,OPC=0,Buffer=4" << false << 1 << 0 << 0 << "Underrun=0,Finalize=1,OPC=0,CacheSize=4194304";
    QTest::newRow("automatic boot entry")
        << "BootImage=/x/boot.img" << true << 1 << 0 << 0
        << "Bootable=1,BootImage=/x/boot.img,Developer=Quellmore Boot Loader,Segment=1984,Platform=0,SectorCount=1,Emulation=2";
    QTest::newRow("manual boot entry") << "AutoBoot=0,Bootmessage=Mine,Segment=1984,Bootplatform=2,Sectors=4,Emulation=4" << true
                                       << 1 << 0 << 0 << "Developer=Mine,Segment=1984,Platform=2,SectorCount=4,Emulation=4";
    // A non-numeric segment, an empty sector count and emulation 9 all leave the engine's values,
    // which are the same as in the automatic boot row above.
    QTest::newRow("hand-edited boot numbers keep the engine's values")
        << "AutoBoot=0,Segment=abc,Sectors=,Emulation=9" << true << 1 << 0 << 0 << "Segment=1984,SectorCount=1,Emulation=2";
    QTest::newRow("Corvale's boot mode leaves the Joliet switch alone")
        << "AutoISO=0,ISOFileSystem=1" << true << 1 << 0 << 0 << "Joliet=0,Bootable=1";
    // Program 1: Joliet is set even in boot mode, and the switches keep the preset Underrun-only
    // state despite BurnProof=0 and Finalize=1, while the cache size still follows Buffer.
    QTest::newRow("image maker: Joliet in boot mode, switches and cache untouched")
        << "AutoISO=0,ISOFileSystem=1,BurnProof=0,Finalize=1,OPC=1,Buffer=4" << true << 1 << 1 << 0
        << "Joliet=1,Underrun=1,Finalize=0,OPC=0,CacheSize=4194304,MaxChars=64";
    QTest::newRow("identifiers") << "App=Quellmore,Publisher=Pub,SystemID=LINUX" << false << 1 << 0 << 0
                                 << "AppId=Quellmore,PublisherId=Pub,SystemId=LINUX";
}

void TestBurnOptions::applyEngineOptions()
{
    QFETCH(QString, fields);
    QFETCH(bool, boot);
    QFETCH(int, fs);
    QFETCH(int, program);
    QFETCH(int, maxCharsBefore);
    QFETCH(QString, expected);

    OptionFields f;
    Assign(f, fields);
    Engine e;
    // Only Underrun is preset, so rows can tell whether ApplyEngineOptions rewrote the switches or
    // left them alone.
    e.Options.Switches = {osUnderrunProtection};   // the engine's form setting
    int maxChars = maxCharsBefore;
    // Column value 0 selects Corvale and any other value selects Tamberin.
    ApplyEngineOptions(f, boot, fs, program == 0 ? Program::Corvale : Program::Tamberin, e.Objects(), maxChars);
    const auto actual = Describe(e, maxChars);
    // Each expected pair is looked up in the Describe map. The QVERIFY2 message names a key that
    // Describe lacks, so a typo in a row is reported clearly.
    for (const QString &pair : expected.split(',')) {
        const auto kv = pair.split('=');
        QVERIFY2(actual.count(kv[0]), qPrintable(kv[0]));
        QCOMPARE(actual.at(kv[0]), kv.value(1));
    }
}

// Shows that an empty App field does not overwrite an identifier that is already set: the first
// apply with default fields gives "Quellmore", and clearing App keeps it.
void TestBurnOptions::identifiersKeepEarlierValues()
{
    OptionFields f;
    Engine e;
    int maxChars = 0;
    ApplyEngineOptions(f, false, 1, Program::Corvale, e.Objects(), maxChars);
    QCOMPARE(e.ISOInfo.ApplicationIdentifier, QString("Quellmore"));
    f.App.clear();
    ApplyEngineOptions(f, false, 1, Program::Corvale, e.Objects(), maxChars);
    QCOMPARE(e.ISOInfo.ApplicationIdentifier, QString("Quellmore"));
}

// Level is the engine's zero-based level and udf is an index into the UDF versions: 2 reads "UDF
// 2.0" and 5 reads "UDF 2.60".
void TestBurnOptions::fileSystemText_data()
{
    QTest::addColumn<int>("fs");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("udf");
    QTest::addColumn<bool>("joliet");
    QTest::addColumn<QString>("text");
    // Joliet is switched on here but is absent from the text, because fs 0 reports only the UDF
    // version.
    QTest::newRow("UDF 2.0") << 0 << 0 << 2 << true << "UDF 2.0";
    QTest::newRow("ISO level 1 + Joliet") << 1 << 0 << 0 << true << "ISO Level 1 + Joliet";
    // Level 3 is printed as "ISO Level 3", unlike 0 to 2, which print one higher.
    QTest::newRow("Romeo reads as level 3") << 1 << 3 << 0 << false << "ISO Level 3";
    QTest::newRow("ISO+UDF") << 2 << 1 << 5 << false << "ISO Level 2 + UDF 2.60";
    QTest::newRow("ISO+UDF with Joliet") << 2 << 1 << 5 << true << "ISO Level 2 + Joliet + UDF 2.60";
}

void TestBurnOptions::fileSystemText()
{
    QFETCH(int, fs);
    QFETCH(int, level);
    QFETCH(int, udf);
    QFETCH(bool, joliet);
    QFETCH(QString, text);
    TISOInfo iso;
    iso.Level = level;
    TUDFOptions u;
    u.Version = udf;
    TBurnOptionSet s;
    s.set(osJolietFileSystem, joliet);
    QCOMPARE(FileSystemText(fs, iso, u, s), text);
    // For data discs fs 0, 1 and 2 give ptUDFDVD, ptData and ptISOUDF.
    QCOMPARE(ProjectTypeFor(false, fs), fs == 0 ? ptUDFDVD : fs == 1 ? ptData : ptISOUDF);
    // A boot disc is ptData whatever fs says.
    QCOMPARE(ProjectTypeFor(true, fs), ptData);
}

// ReadSection must list keys in the order they were written, so the expected list fixes the layout
// of the settings section.
void TestBurnOptions::settingsKeysInOrder()
{
    IniFile ini;
    OptionFields f;
    // Copies is set but must not appear in the list, so the copy count is never saved.
    f.int_Copies = 5;
    // Date mode 1 writes Dates only; the custom timestamps are left out.
    f.int_Date = 1;
    WriteOptionFields(ini, f);
    const QStringList expected{"Dates",        "MultiLabel",  "Finalize",   "Verify",        "OPC",          "BurnProof",
                               "Eject",        "BootImage",   "AutoBoot",   "Emulation",     "Bootplatform", "Sectors",
                               "Segment",      "Bootmessage", "AutoISO",    "ISOFileSystem", "FileLength",   "Depth",
                               "Ext",          "AutoUDF",     "UDFVersion", "UDFPartition",  "Abstr",        "App",
                               "Bibl",         "Copyr",       "DataPrep",   "Publisher",     "VolumeSet",    "SystemID",
                               "CorvaleLabel", "Cache",       "LowSpeed"};
    QCOMPARE(ini.ReadSection("Quellmore"), expected);   // no copies, no custom dates

    IniFile custom;
    // Date mode 2 places Created, Modified and Accessed directly after Dates, at indexes 1 to 3.
    f.int_Date = 2;
    f.date_CustomCreated = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
    WriteOptionFields(custom, f);
    QCOMPARE(custom.ReadSection("Quellmore").mid(1, 3), (QStringList{"Created", "Modified", "Accessed"}));
    // The custom creation time must read back exactly, seconds included.
    QCOMPARE(custom.ReadDateTime("Quellmore", "Created", {}), f.date_CustomCreated);
}

void TestBurnOptions::dialogTabs_data()
{
    QTest::addColumn<bool>("boot");
    QTest::addColumn<int>("fs");
    // One character per tab in the order Boot, ISO, UDF, with "1" meaning visible.
    QTest::addColumn<QString>("shown");   // Boot, ISO, UDF
    QTest::newRow("data UDF") << false << 0 << "001";
    QTest::newRow("data ISO") << false << 1 << "010";
    QTest::newRow("data ISO+UDF") << false << 2 << "011";
    QTest::newRow("boot") << true << 0 << "110";
}

void TestBurnOptions::dialogTabs()
{
    QFETCH(bool, boot);
    QFETCH(int, fs);
    QFETCH(QString, shown);
    OptionFields f;
    options::Tfrm_Options d(nullptr, f, boot, fs);
    QString actual;
    for (QWidget *tab : {d.tab_Boot, d.tab_ISO, d.tab_UDF})
        actual += d.pc_Options->isTabVisible(d.pc_Options->indexOf(tab)) ? '1' : '0';
    QCOMPARE(actual, shown);
    // The Burn, Dates and Labels tabs are visible in every row.
    for (QWidget *tab : {d.tab_Burn, d.tab_Dates, d.tab_Labels})
        QVERIFY(d.pc_Options->isTabVisible(d.pc_Options->indexOf(tab)));
}

void TestBurnOptions::dialogDefaultThenCancelChangesNothing()
{
    // The settings file is deleted first so the final check proves that Cancel wrote nothing.
    QFile::remove(SettingsPaths::SettingsFile());
    OptionFields f;
    f.Buffer = 12;
    f.AutoISO = false;
    f.App = "Mine";
    const OptionFields before = f;
    options::Tfrm_Options d(nullptr, f, false, 1);
    d.show();
    QCOMPARE(d.ud_Cache->value(), 12);
    // Default resets only the controls, here the cache from 12 back to 128; the fields stay as
    // they were until OK.
    d.btn_DefaultClick();
    QCOMPARE(d.ud_Cache->value(), 128);
    // Cancel must leave every field as it was before the dialog opened, even after Default changed
    // the controls.
    d.btn_CancelClick();
    QCOMPARE(f.Buffer, before.Buffer);
    QCOMPARE(f.AutoISO, before.AutoISO);
    QCOMPARE(f.App, before.App);
    QVERIFY(!QFile::exists(SettingsPaths::SettingsFile()));
}

void TestBurnOptions::dialogDefaultThenOkClearsExt()
{
    OptionFields f;
    // Default OptionFields have Ext on, and the dialog's default turns it off, so the change can
    // be seen.
    QVERIFY(f.Ext);
    options::Tfrm_Options d(nullptr, f, false, 1);
    d.show();
    d.btn_DefaultClick();
    d.btn_OKClick();
    QVERIFY(!f.Ext);
    IniFile ini(SettingsPaths::SettingsFile());
    // The "?" fallback tells a missing key apart from a written "0".
    QCOMPARE(ini.ReadString("Quellmore", "Ext", "?"), QString("0"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void TestBurnOptions::dialogControlReachesSettings_data()
{
    QTest::addColumn<bool>("boot");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("written");
    // The control name doubles as the row tag. boot defaults to false; only controls on the Boot
    // tab pass true, since that tab is shown only for boot discs.
    const auto row = [](const char *control, const char *value, const char *key, const char *written, bool boot = false) {
        QTest::newRow(control) << boot << control << value << key << written;
    };
    row("ud_Cache", "64", "Cache", "64");
    row("chk_Lowest", "1", "LowSpeed", "1");
    row("chk_OPC", "0", "OPC", "0");
    row("chk_BurnProof", "0", "BurnProof", "0");
    row("chk_Eject", "0", "Eject", "0");
    row("chk_Finalize", "1", "Finalize", "1");
    row("chk_Verify", "1", "Verify", "1");
    row("txt_BootImage", "/boot/floppy.img", "BootImage", "/boot/floppy.img", true);
    row("chk_AutoBoot", "0", "AutoBoot", "0", true);
    row("cb_Emulation", "4", "Emulation", "4", true);
    row("cb_Platform", "1", "Bootplatform", "1", true);
    row("txt_Sector", "4", "Sectors", "4", true);
    row("txt_Segment", "1985", "Segment", "1985", true);
    row("txt_BootMessage", "Hello", "Bootmessage", "Hello", true);
    row("chk_AutoISO", "0", "AutoISO", "0");
    row("cb_FileSystem", "0", "ISOFileSystem", "0");
    row("cb_Length", "0", "FileLength", "0");
    row("chk_Depth", "0", "Depth", "0");
    row("chk_Ext", "0", "Ext", "0");
    row("chk_AutoUDF", "0", "AutoUDF", "0");
    row("cb_UDFVersion", "5", "UDFVersion", "5");
    row("cb_UDFPartition", "2", "UDFPartition", "2");
    // Dates records the date mode: chk_Compilation writes 1 and chk_Custom writes 2.
    row("chk_Compilation", "1", "Dates", "1");
    row("chk_Custom", "1", "Dates", "2");
    row("txt_Abstr", "abstract.txt", "Abstr", "abstract.txt");
    // An empty application name is saved as empty, unlike ApplyEngineOptions, which keeps an
    // earlier identifier.
    row("txt_App", "", "App", "");
    row("txt_Bibl", "bib.txt", "Bibl", "bib.txt");
    row("txt_Copyr", "copy.txt", "Copyr", "copy.txt");
    row("txt_DataPrep", "Me", "DataPrep", "Me");
    row("txt_Publisher", "Pub", "Publisher", "Pub");
    row("txt_VolumeSet", "Set 1", "VolumeSet", "Set 1");
    row("txt_SystemID", "LINUX", "SystemID", "LINUX");
    row("txt_DiscName", "BACKUP_%disc%", "CorvaleLabel", "BACKUP_%disc%");
    row("chk_Multilabel", "1", "MultiLabel", "1");
}

void TestBurnOptions::dialogControlReachesSettings()
{
    QFETCH(bool, boot);
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QString, key);
    QFETCH(QString, written);
    // The file is deleted first so the read below sees only what this OK wrote.
    QFile::remove(SettingsPaths::SettingsFile());
    OptionFields f;
    // fs 2 shows both the ISO and the UDF tabs, so every non-boot control in the table can be
    // reached.
    options::Tfrm_Options d(nullptr, f, boot, 2);
    d.show();
    QWidget *w = d.findChild<QWidget *>(control);
    QVERIFY(w);
    // A control the automatic settings govern is greyed out with their value: the user clears the
    // box first.
    if (!w->isEnabled())
        for (QCheckBox *automatic : {d.chk_AutoBoot, d.chk_AutoISO, d.chk_AutoUDF})
            if (automatic != w)
                automatic->setChecked(false);
    // A control must be enabled once the automatic boxes are cleared; otherwise the row names a
    // control the user can never edit.
    QVERIFY(w->isEnabled());
    // The value is applied according to the widget type. A radio button ignores the value and is
    // simply checked; combo and spin boxes take it as a number.
    if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(value == "1");
    else if (auto *r = qobject_cast<QRadioButton *>(w))
        r->setChecked(true);
    else if (auto *cb = qobject_cast<QComboBox *>(w))
        cb->setCurrentIndex(value.toInt());
    else if (auto *sb = qobject_cast<QSpinBox *>(w))
        sb->setValue(value.toInt());
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(value);
    // OK copies the controls into the fields and writes the settings file that is read back below.
    d.btn_OKClick();
    IniFile ini(SettingsPaths::SettingsFile());
    QCOMPARE(ini.ReadString("Quellmore", key, "<missing>"), written);
    // Whatever control changed, the copy count is never written.
    QVERIFY(!ini.ValueExists("Quellmore", "Copies"));
    QVERIFY(messages->shown.isEmpty());
}

void TestBurnOptions::dialogCopiesAndCustomDatesReachTheFields()
{
    OptionFields f;
    f.int_Copies = 3;
    options::Tfrm_Options d(nullptr, f, false, 1);
    d.show();
    QCOMPARE(d.ud_Copies->value(), 3);
    // Copies does reach the fields on OK, though dialogControlReachesSettings shows it never
    // reaches the file.
    d.ud_Copies->setValue(5);
    d.chk_Custom->setChecked(true);
    // Date and time are edited in separate controls (dt_Created for the date, dt_Created2 for the
    // time) and must be joined into one QDateTime.
    d.dt_Created->setDate(QDate(2021, 5, 6));
    d.dt_Created2->setTime(QTime(7, 8, 9));
    d.dt_Accessed->setDate(QDate(2022, 1, 1));
    d.dt_Accessed2->setTime(QTime(0, 0, 1));
    d.btn_OKClick();
    QCOMPARE(f.int_Copies, 5);
    // Checking chk_Custom sets date mode 2.
    QCOMPARE(f.int_Date, 2);
    QCOMPARE(f.date_CustomCreated, QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
    QCOMPARE(f.date_CustomAccessed, QDateTime(QDate(2022, 1, 1), QTime(0, 0, 1)));
    IniFile ini(SettingsPaths::SettingsFile());
    QCOMPARE(ini.ReadDateTime("Quellmore", "Created", {}), f.date_CustomCreated);
    QCOMPARE(ini.ReadDateTime("Quellmore", "Accessed", {}), f.date_CustomAccessed);
}

void TestBurnOptions::dialogKeepsValuesTheListsCannotShow()
{
    // Rock Ridge (2) and Romeo (3) come only from a hand-edited file; OK must not lose them.
    OptionFields f;
    f.AutoISO = false;   // the lists show the user's own values
    f.ISOFileSystem = 2;
    f.FileLength = 3;
    options::Tfrm_Options d(nullptr, f, false, 1);
    d.show();
    // The list has no entry for Rock Ridge, so it shows nothing (-1); OK must then keep the field
    // instead of reading -1 back.
    QCOMPARE(d.cb_FileSystem->currentIndex(), -1);
    d.btn_OKClick();
    QCOMPARE(f.ISOFileSystem, 2);
    QCOMPARE(f.FileLength, 3);
}

void TestBurnOptions::dialogPlaceholderReplacesSelection()
{
    OptionFields f;
    f.str_DiscTitle = "ABCDEF";
    options::Tfrm_Options d(nullptr, f, false, 1);
    d.show();
    // Selects two characters from index 2, "CD".
    d.txt_DiscName->setSelection(2, 2);   // "CD"
    d.InsertPlaceholder("%yyyy%");
    QCOMPARE(d.txt_DiscName->text(), QString("AB%yyyy%EF"));
    // The placeholder replaces the selection and the cursor lands after it: 2 + 6 = 8.
    QCOMPARE(d.txt_DiscName->cursorPosition(), 8);
    // Clicking the label link inserts its text at the cursor, which no longer has a selection, so
    // nothing is replaced.
    emit d.lbl_DiscNumber->linkActivated("%disc%");
    QCOMPARE(d.txt_DiscName->text(), QString("AB%yyyy%%disc%EF"));
}

void TestBurnOptions::dialogAutomaticSettingsDisableControls()
{
    OptionFields f;
    f.AutoISO = false;
    // Boot mode with manual ISO: the automatic boot setting and the date mode set here decide
    // which controls start disabled.
    options::Tfrm_Options d(nullptr, f, true, 1);
    d.show();
    QVERIFY(d.cb_FileSystem->isEnabled());
    QVERIFY(!d.cb_Emulation->isEnabled());
    QVERIFY(!d.cb_UDFVersion->isEnabled());
    QVERIFY(!d.dt_Created->isEnabled());
    // Toggling an automatic box enables or disables controls at once, without waiting for OK.
    d.chk_AutoISO->setChecked(true);
    QVERIFY(!d.cb_FileSystem->isEnabled() && !d.chk_Ext->isEnabled());
    d.chk_AutoBoot->setChecked(false);
    QVERIFY(d.txt_Segment->isEnabled());
    d.chk_Custom->setChecked(true);
    QVERIFY(d.dt_Accessed2->isEnabled());
}

// Supplies main(), which creates the application object the dialogs need and runs the slots in
// order.
QTEST_MAIN(TestBurnOptions)
#include "tst_burn_options.moc"
