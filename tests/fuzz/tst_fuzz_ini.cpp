// Fuzz harness of the INI reader that serves the settings file, the language files and PLS
// playlists. Arbitrary bytes are decoded (byte-order mark, UTF-8, Windows-1252) and parsed; every
// section and key is read in each typed form; and the edits keep their rules:
//  - the text survives a reload unchanged;
//  - a value written to a key that is there reads back (line breaks become blanks), also after a
//    reload, and a new key in a new section likewise;
//  - a deleted key and an erased section are gone.
#include "common/IniFile.h"
#include "FuzzSupport.h"

#include <cstdint>

namespace {

void CheckReload(const IniFile &ini)
{
    IniFile again;
    again.LoadFromText(ini.ToText());
    FUZZ_CHECK(again.ToText() == ini.ToText());
    FUZZ_CHECK(again.ReadSections() == ini.ReadSections());
}

bool OneLine(const QString &name) { return !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')); }

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    IniFile ini;
    FUZZ_CHECK(ini.LoadFromBytes(fuzz::Bytes(data, size)));
    CheckReload(ini);

    const QStringList sections = ini.ReadSections();
    int reads = 0;
    for (const QString &section : sections) {
        FUZZ_CHECK(ini.SectionExists(section));
        for (const QString &key : ini.ReadSection(section)) {
            if (++reads > 200)
                break;
            FUZZ_CHECK(ini.ValueExists(section, key));
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, -1);
            ini.ReadBool(section, key, false);
            ini.ReadColor(section, key, 0);
            if (reads <= 20)
                ini.ReadDateTime(section, key, QDateTime());
        }
    }

    // A key that is there takes a new value in place.
    if (!sections.isEmpty() && OneLine(sections.first())) {
        const QString section = sections.first();
        const QStringList keys = ini.ReadSection(section);
        if (!keys.isEmpty() && OneLine(keys.first())) {
            IniFile edit;
            edit.LoadFromText(ini.ToText());
            edit.WriteString(section, keys.first(), QStringLiteral("new\r\nvalue=1"));
            FUZZ_CHECK(edit.ReadString(section, keys.first(), QString()) == QLatin1String("new value=1"));
            CheckReload(edit);
            IniFile reloaded;
            reloaded.LoadFromText(edit.ToText());
            FUZZ_CHECK(reloaded.ReadString(section, keys.first(), QString()) == QLatin1String("new value=1"));
            edit.DeleteKey(section, keys.first());
            FUZZ_CHECK(!edit.ValueExists(section, keys.first()));
            CheckReload(edit);
        }
        IniFile erase;
        erase.LoadFromText(ini.ToText());
        erase.EraseSection(section);
        FUZZ_CHECK(!erase.SectionExists(section));
        CheckReload(erase);
    }

    // A new key of a program's own section.
    ini.WriteInteger(QStringLiteral("Fuzz Section"), QStringLiteral("Key"), 42);
    FUZZ_CHECK(ini.ReadInteger(QStringLiteral("fuzz section"), QStringLiteral("KEY"), 0) == 42);
    CheckReload(ini);
    IniFile reloaded;
    reloaded.LoadFromText(ini.ToText());
    FUZZ_CHECK(reloaded.ReadInteger(QStringLiteral("Fuzz Section"), QStringLiteral("Key"), 0) == 42);
    return 0;
}
