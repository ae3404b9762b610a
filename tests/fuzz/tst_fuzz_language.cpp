// Fuzz harness of the language file lookup. The bytes are the one *.lng file of the program
// folder: GetTranslation reads its Codepage, then every text is looked up through GetLangText,
// which decodes the file in that code page (TextCodec, iconv for the Windows code pages). Rules:
// a lookup never fails; it gives the file's value as the INI reader reads the file decoded in that
// code page, or the default when the file cannot be decoded or lacks the key. The bytes are also
// decoded in a code page the first byte picks, so that every decoder meets every input.
#include "common/IniFile.h"
#include "common/TextCodec.h"
#include "common/unit_Translate.h"
#include "FuzzSupport.h"

#include <QDir>

#include <cstdint>

namespace {

const int kCodePages[] = {0,     437,   850,   866,   874,   932,   936,   949,   950,   1200,  1201,
                          1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  10000, 20127,
                          20866, 21866, 28591, 28595, 28605, 50220, 51932, 54936, 65001, -7};

QString ProgramFolder()
{
    static const QString folder = [] {
        const QString f = fuzz::ScratchFolder() + QStringLiteral("/program");
        QDir().mkpath(f);
        unit_Translate::SetProgramFolderOverride(f);
        return f;
    }();
    return folder;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes = fuzz::Bytes(data, size);
    if (!bytes.isEmpty()) {
        const int codePage = kCodePages[uchar(bytes[0]) % std::size(kCodePages)];
        TextCodec::Decode(bytes, codePage);
        TextCodec::DecodeReplacing(bytes, codePage);
    }

    ProgramFolder();
    FUZZ_CHECK(!fuzz::WriteScratch(QStringLiteral("program/language.lng"), bytes).isEmpty());
    unit_Translate::ClearCache();
    QString str_LangFile;
    int int_CodePage = -1;
    unit_Translate::GetTranslation(str_LangFile, int_CodePage);
    FUZZ_CHECK(str_LangFile == ProgramFolder() + QStringLiteral("/language.lng"));
    unit_Translate::SetLanguageSource(&str_LangFile, &int_CodePage);

    IniFile expected;
    const std::optional<QString> decodedText = int_CodePage > 0 ? TextCodec::DecodeReplacing(bytes, int_CodePage)
                                                                : TextCodec::DecodeAuto(bytes);
    const bool decoded = decodedText.has_value();
    if (decoded)
        expected.LoadFromText(*decodedText);
    const QString def = QStringLiteral("<default>");
    int lookups = 0;
    for (const QString &section : expected.ReadSections()) {
        for (const QString &key : expected.ReadSection(section)) {
            if (++lookups > 100)
                break;
            const QString text = unit_Translate::GetLangText(section, key, def);
            FUZZ_CHECK(text == (decoded ? expected.ReadString(section, key, def) : def));
        }
    }
    const QString text = unit_Translate::GetLangText(QStringLiteral("Messages"), QStringLiteral("SaveSettings"), def);
    FUZZ_CHECK(text == (decoded ? expected.ReadString(QStringLiteral("Messages"), QStringLiteral("SaveSettings"), def) : def));
    unit_Translate::SetLanguageSource(nullptr, nullptr);
    return 0;
}
