#pragma once
// Text lookup in the language file (the first *.lng file of the program folder).
//
// Each program's main window calls GetTranslation() once while it is created, keeps the two
// results in its fields str_LangFile and int_CodePage and registers those fields with
// SetLanguageSource(); from then on GetLangText() works from any window and any thread.
// The lookup never throws: a missing, unreadable or undecodable file gives the English default.
// A file that changes on disk takes effect at the next lookup; an unchanged file is parsed once.

#include <QString>

namespace unit_Translate {

// Text of `Key` in `Section` of the registered language file, or `Default`. A key present with an
// empty value gives an empty text.
QString GetLangText(const QString &Section, const QString &Key, const QString &Default);
// The same for a text the code names: section and key in Latin-1, the English default in UTF-8.
QString Text(const char *section, const char *key, const char *englishDefault);

// Registers the main window's fields; they must outlive every lookup (pass nullptr to unregister).
void SetLanguageSource(const QString *str_LangFile, const int *int_CodePage);

// Locates the language file: str_LangFile := first *.lng of the program folder in name order (or
// empty), int_CodePage := integer Codepage of section Language (0 when missing or no file).
void GetTranslation(QString &str_LangFile, int &int_CodePage);

// The program folder GetTranslation searches: QCoreApplication::applicationDirPath() unless
// overridden (tests); an empty text removes the override.
QString ProgramFolder();
void SetProgramFolderOverride(const QString &folder);

// Forgets the parsed files (tests).
void ClearCache();

}   // namespace unit_Translate
