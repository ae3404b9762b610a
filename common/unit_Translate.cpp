/*
 * All state is process-wide and guarded by one mutex: pointers to the registered path and code
 * page, a program-folder override, and a cache of parsed files keyed by path. GetLangText copies
 * the registered values under the lock. Parsed then compares the file's stamp with the cache and
 * parses outside the lock. It stores the result only when the stamp did not change during reading.
 * GetTranslation finds the first *.lng file and reads its Codepage by parsing with code page 0.
 */
#include "common/unit_Translate.h"

#include "common/IniFile.h"
#include "common/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace unit_Translate {

namespace {

struct FileStamp {
    // Size, nanosecond modification time and inode together decide "unchanged"; a file replaced by
    // another gets a new inode even when its size and time are the same.
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 inode = 0;
    bool operator==(const FileStamp &) const = default;
};

struct CacheEntry {
    FileStamp stamp;
    int codePage = 0;
    // A failed parse is cached as well, so an unchanged unreadable file is not read again at every
    // lookup.
    std::shared_ptr<const IniFile> ini;   // null when the file could not be read or decoded
};

struct State {
    QMutex mutex;
    const QString *langFile = nullptr;
    const int *codePage = nullptr;
    QString programFolder;
    std::map<QString, CacheEntry> cache;
};

State &state()
{
    // A function-local static, built on first use; its initialisation is thread-safe under C++11.
    static State s;
    return s;
}

std::optional<FileStamp> Stamp(const QString &path)
{
    struct stat st {};
    // A missing or inaccessible file gives no stamp, so Parsed returns null without touching the
    // cache.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // For example, 5 seconds and 200 nanoseconds become 5000000200.
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_ino)};
}

std::shared_ptr<const IniFile> Parse(const QString &path, int codePage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // One character the code page does not define costs that character, not the whole file.
    const auto text = TextCodec::DecodeReplacing(file.readAll(), codePage);
    if (!text)
        return nullptr;
    auto ini = std::make_shared<IniFile>();
    ini->LoadFromText(*text);
    return ini;
}

// The parsed language file; parsed again only when the file has changed on disk.
std::shared_ptr<const IniFile> Parsed(const QString &path, int codePage)
{
    const auto stamp = Stamp(path);
    if (!stamp)
        return nullptr;
    State &s = state();
    {
        QMutexLocker lock(&s.mutex);
        const auto it = s.cache.find(path);
        // A hit needs both the same stamp and the same code page; the same file asked for with
        // another code page is parsed again and replaces the entry.
        if (it != s.cache.end() && it->second.stamp == *stamp && it->second.codePage == codePage)
            return it->second.ini;
    }
    // Parsing outside the lock keeps other lookups from waiting on the file. Two threads may parse
    // the same file at once; the last one to finish stores its result.
    auto ini = Parse(path, codePage);
    // The file may have changed while it was read; the next lookup then reads it again.
    const auto after = Stamp(path);
    QMutexLocker lock(&s.mutex);
    // When the file vanished or changed meanwhile, this result is still returned but not cached.
    if (after && *after == *stamp)
        s.cache[path] = CacheEntry{*stamp, codePage, ini};
    return ini;
}

}   // namespace

void SetLanguageSource(const QString *str_LangFile, const int *int_CodePage)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.langFile = str_LangFile;
    s.codePage = int_CodePage;
}

QString GetLangText(const QString &Section, const QString &Key, const QString &Default)
{
    QString path;
    int codePage = 0;
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        // The registered fields are read under the lock, so the window's fields must still exist
        // whenever any thread looks up a text.
        if (s.langFile)
            path = *s.langFile;
        if (s.codePage)
            codePage = *s.codePage;
    }
    if (path.isEmpty())
        return Default;
    // A negative code page is passed on as 0.
    const auto ini = Parsed(path, codePage > 0 ? codePage : 0);
    return ini ? ini->ReadString(Section, Key, Default) : Default;
}

QString Text(const char *section, const char *key, const char *englishDefault)
{
    return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

QString ProgramFolder()
{
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.programFolder.isEmpty())
            return s.programFolder;
    }
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolderOverride(const QString &folder)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.programFolder = folder;
}

void GetTranslation(QString &str_LangFile, int &int_CodePage)
{
    str_LangFile.clear();
    int_CodePage = 0;
    const QDir folder(ProgramFolder());
    // Hidden and system files count too, and the list is sorted by name, so the first name in that
    // order wins when several files exist.
    const QStringList found = folder.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (found.isEmpty())
        return;
    str_LangFile = folder.absoluteFilePath(found.first());
    // The entry parsed here is cached under code page 0, so the first lookup with a non-zero
    // Codepage parses the file again.
    if (const auto ini = Parsed(str_LangFile, 0))
        int_CodePage = ini->ReadInteger(QStringLiteral("Language"), QStringLiteral("Codepage"), 0);
}

void ClearCache()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Only the map's references are dropped; callers that still hold a parsed file keep it.
    s.cache.clear();
}

}   // namespace unit_Translate
