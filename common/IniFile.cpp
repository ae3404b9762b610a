/*
 * Keeps an INI file as a list of raw lines, each parsed once into a section header, a key with the
 * position of its value, or other text, so lines nobody changes are written back unchanged. Reads
 * find the first header matching the section and scan only up to the next header. Each write,
 * delete or erase is applied to the lines at once and also recorded. UpdateFile replays the
 * recorded changes, in order, on a freshly read copy under a file lock, while SaveToFile writes
 * the current lines as they are. Line endings are kept per line, and new lines follow the first
 * line break's style.
 */
#include "common/IniFile.h"

#include "common/TextCodec.h"
#include "core/RegularFile.h"
#include "core/SafeSave.h"
#include "common/ValueForms.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folds only A to Z, so "Width" equals "WIDTH" but accented or other non-ASCII letters must match
// exactly; strings of different lengths differ at once.
bool AsciiEqualsNoCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// A value may not break its line: a line break in it would start a new key or section.
QString OneLine(QString value)
{
    // The pair is replaced first so that a CRLF becomes one space, not two: "a\r\nb" gives "a b".
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// Advisory lock on "<file>.lock", held for the lifetime of the object. The lock file exists only
// while somebody holds it: the holder removes it before letting go. A process that opened the
// file and waited on it finds it gone (or another file under its name) once it gets the lock, and
// tries again on the file of the name, so two holders never lock two different files. A link
// planted under the lock's name is not followed: the save is refused with the reason.
class FileLock {
public:
    explicit FileLock(const QString &file) : m_path(QFile::encodeName(file + QStringLiteral(".lock")))
    {
        // Each pass opens or creates the file under the name, waits for the exclusive lock, then
        // checks that the locked file is still the one the name points to.
        for (;;) {
            m_fd = RegularFile::OpenLockFile(QFile::decodeName(m_path), 0600, &m_error);
            if (m_fd < 0)
                return;
            int locked;
            // The wait is retried only when a signal interrupted it; any other failure ends the
            // constructor holding no lock.
            while ((locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            if (locked != 0) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            struct stat held {};
            struct stat named {};
            // The same device and inode under the name, looked up without following links, means
            // nobody removed or replaced the file during the wait. Otherwise the lock sits on an
            // orphan and the loop starts over.
            if (::fstat(m_fd, &held) == 0 && ::lstat(m_path.constData(), &named) == 0 && held.st_dev == named.st_dev
                && held.st_ino == named.st_ino)
                return;
            ::close(m_fd);   // the holder before removed it meanwhile
        }
    }
    // Unlinking comes before unlocking. If unlocked first, a waiter could pass the identity check
    // on a file about to vanish while a newcomer creates and locks a fresh one, giving two
    // holders.
    ~FileLock()
    {
        if (m_fd >= 0) {
            ::unlink(m_path.constData());
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    bool ok() const { return m_fd >= 0; }
    QString error() const { return m_error; }

private:
    QByteArray m_path;
    int m_fd = -1;
    QString m_error;
};

}   // namespace

// A read failure shows only in LastError(); a missing file simply leaves the lines empty.
IniFile::IniFile(const QString &path) : m_fileName(path) { Reload(); }

// Blank lines and ';' lines stay Other. A '[' line is a section only with a ']' after it: "[abc"
// stays Other, while "[]" is a section with an empty name.
IniFile::Line IniFile::ParseLine(const QString &text, bool cr)
{
    Line line;
    line.text = text;
    line.cr = cr;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    // The '=' is found in the untrimmed text so that valuePos indexes text directly. For "  Width
    // = 640" it is 9 and the value is " 640", leading space kept.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    const QString key = text.left(eq).trimmed();
    // A line such as "=5" has no key and stays Other.
    if (key.isEmpty())
        return line;
    line.kind = Line::Key;
    line.name = key;
    line.valuePos = int(eq + 1);
    return line;
}

void IniFile::LoadFromText(const QString &text)
{
    // Pending changes are dropped too, so text loaded over a written object forgets them.
    m_lines.clear();
    m_changes.clear();
    m_crlf = false;
    m_finalNewline = true;
    if (text.isEmpty())
        return;
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    // Only the first break decides the style of new lines: "a\r\nb\n" gives CRLF. The firstBreak >
    // 0 test keeps index -1 from being read when the text starts with '\n'.
    m_crlf = firstBreak > 0 && text[firstBreak - 1] == QLatin1Char('\r');
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool hasBreak = end >= 0;
        if (!hasBreak)
            end = text.size();
        QString raw = text.mid(start, end - start);
        const bool cr = hasBreak && raw.endsWith(QLatin1Char('\r'));
        if (cr)
            raw.chop(1);
        m_lines.push_back(ParseLine(raw, cr));
        // Ends true only when the text ends with '\n'. "a\n" yields the one line "a" and no empty
        // line after it, while "a\nb" leaves it false.
        m_finalNewline = hasBreak;
        start = end + 1;
    }
}

bool IniFile::LoadFromBytes(const QByteArray &bytes, int codePage)
{
    // With page 0 the automatic decoder is used, which cannot fail, so only a given code page can
    // reach the error branch.
    const auto text = codePage > 0 ? TextCodec::Decode(bytes, codePage) : std::optional<QString>(TextCodec::DecodeAuto(bytes));
    if (!text) {
        LoadFromText(QString());
        m_lastError = QStringLiteral("The text cannot be decoded in code page %1.").arg(codePage);
        return false;
    }
    LoadFromText(*text);
    return true;
}

bool IniFile::Reload(int codePage)
{
    // Clearing first means a failed read leaves an empty object rather than the old content.
    LoadFromText(QString());
    m_lastError.clear();
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return true;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = file.errorString();
        return false;
    }
    return LoadFromBytes(file.readAll(), codePage);
}

// Only the first matching header counts, so a later header of the same name is invisible to reads.
// Keys above the first header belong to no section.
std::optional<std::pair<int, int>> IniFile::SectionRange(const QString &section) const
{
    for (int i = 0; i < int(m_lines.size()); ++i) {
        if (m_lines[i].kind == Line::Section && AsciiEqualsNoCase(m_lines[i].name, section)) {
            int end = i + 1;
            while (end < int(m_lines.size()) && m_lines[end].kind != Line::Section)
                ++end;
            return std::make_pair(i, end);
        }
    }
    return std::nullopt;
}

int IniFile::FindKey(const QString &section, const QString &key) const
{
    const auto range = SectionRange(section);
    if (!range)
        return -1;
    // The search starts after the header, and the first matching key wins.
    for (int i = range->first + 1; i < range->second; ++i)
        if (m_lines[i].kind == Line::Key && AsciiEqualsNoCase(m_lines[i].name, key))
            return i;
    return -1;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int i = FindKey(section, key);
    // The value is the raw rest of the line, including spaces and any ';' text after it.
    return i < 0 ? def : m_lines[i].text.mid(m_lines[i].valuePos);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const int i = FindKey(section, key);
    return i < 0 ? def : ValueForms::StrToIntDef(m_lines[i].text.mid(m_lines[i].valuePos), def);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    const int i = FindKey(section, key);
    return i < 0 ? def : ValueForms::StrToBoolDef(m_lines[i].text.mid(m_lines[i].valuePos), def);
}

QDateTime IniFile::ReadDateTime(const QString &section, const QString &key, const QDateTime &def) const
{
    const int i = FindKey(section, key);
    return i < 0 ? def : ValueForms::StrToDateTimeDef(m_lines[i].text.mid(m_lines[i].valuePos), def);
}

quint32 IniFile::ReadColor(const QString &section, const QString &key, quint32 def) const
{
    const int i = FindKey(section, key);
    return i < 0 ? def : ValueForms::StrToColorDef(m_lines[i].text.mid(m_lines[i].valuePos), def);
}

bool IniFile::SectionExists(const QString &section) const { return SectionRange(section).has_value(); }

bool IniFile::ValueExists(const QString &section, const QString &key) const { return FindKey(section, key) >= 0; }

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const auto range = SectionRange(section))
        for (int i = range->first + 1; i < range->second; ++i)
            if (m_lines[i].kind == Line::Key)
                keys << m_lines[i].name;
    return keys;
}

QVector<std::pair<QString, QString>> IniFile::ReadSectionValues(const QString &section) const
{
    QVector<std::pair<QString, QString>> values;
    if (const auto range = SectionRange(section))
        for (int i = range->first + 1; i < range->second; ++i)
            if (m_lines[i].kind == Line::Key)
                values.append({m_lines[i].name, m_lines[i].text.mid(m_lines[i].valuePos)});
    return values;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Line &l : m_lines)
        if (l.kind == Line::Section)
            names << l.name;
    return names;
}

void IniFile::ApplyWrite(const QString &section, const QString &key, const QString &value)
{
    const int existing = FindKey(section, key);
    // An existing key keeps its text up to and including '=' and the new value replaces the rest,
    // so "Key = old" becomes "Key =new". Its name and valuePos stay valid without reparsing.
    if (existing >= 0) {
        Line &l = m_lines[existing];
        l.text = l.text.left(l.valuePos) + value;
        return;
    }
    const Line keyLine = NewLine(key + QLatin1Char('=') + value);
    if (const auto range = SectionRange(section)) {
        // After the last non-blank line of the section, so blank separators stay in front of the
        // next section.
        int at = range->second;
        // For [A], x=1, a blank line and [B], the range is (0,3); the blank line at 2 is skipped,
        // so the key is inserted at 2.
        while (at - 1 > range->first && m_lines[at - 1].text.trimmed().isEmpty())
            --at;
        // When appending after a last line that had no break, that line first gets one in the
        // file's style so the new key does not join it.
        if (at == int(m_lines.size()) && !m_finalNewline) {
            m_lines.back().cr = m_crlf;
            m_finalNewline = true;
        }
        m_lines.insert(m_lines.begin() + at, keyLine);
        return;
    }
    // An unknown section goes to the end of the file, header then key, after giving the old last
    // line a break.
    if (!m_lines.empty() && !m_finalNewline)
        m_lines.back().cr = m_crlf;
    m_finalNewline = true;
    m_lines.push_back(NewLine(QLatin1Char('[') + section + QLatin1Char(']')));
    m_lines.push_back(keyLine);
}

void IniFile::ApplyDeleteKey(const QString &section, const QString &key)
{
    // Repeats until FindKey finds none, so every copy of the key in the first matching section is
    // removed.
    for (int i = FindKey(section, key); i >= 0; i = FindKey(section, key))
        m_lines.erase(m_lines.begin() + i);
}

void IniFile::ApplyEraseSection(const QString &section)
{
    // Each pass removes the first matching section up to the next header, so repeated sections of
    // the same name all go.
    while (const auto range = SectionRange(section))
        m_lines.erase(m_lines.begin() + range->first, m_lines.begin() + range->second);
}

void IniFile::Apply(const Change &c)
{
    switch (c.kind) {
    case Change::Write: ApplyWrite(c.section, c.key, c.value); break;
    case Change::DeleteKey: ApplyDeleteKey(c.section, c.key); break;
    case Change::EraseSection: ApplyEraseSection(c.section); break;
    }
}

void IniFile::Record(Change c)
{
    // The change is applied now so reads see it at once, and kept so UpdateFile can replay it on
    // the file as others left it. Replay keeps the order, so a write after a delete of the same
    // key wins.
    Apply(c);
    m_changes.push_back(std::move(c));
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Section and key are made one-line and the key is trimmed to match the trimmed names
    // ParseLine stores; the value keeps its spaces.
    Record({Change::Write, OneLine(section), OneLine(key).trimmed(), OneLine(value)});
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, ValueForms::BoolToStr(value));
}

void IniFile::WriteDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    WriteString(section, key, ValueForms::DateTimeToStr(value));
}

void IniFile::WriteColor(const QString &section, const QString &key, quint32 bgr)
{
    WriteString(section, key, ValueForms::ColorToStr(bgr));
}

void IniFile::DeleteKey(const QString &section, const QString &key) { Record({Change::DeleteKey, section, key, QString()}); }

void IniFile::EraseSection(const QString &section) { Record({Change::EraseSection, section, QString(), QString()}); }

QString IniFile::ToText() const
{
    QString out;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].text;
        const bool last = i + 1 == m_lines.size();
        // Each line ends with its own kind of break, so mixed endings survive. The last line gets
        // a break only when m_finalNewline says so.
        if (!last || m_finalNewline)
            out += m_lines[i].cr ? QLatin1String("\r\n") : QLatin1String("\n");
    }
    return out;
}

bool IniFile::SaveToFile(const QString &path)
{
    const QString target = path.isEmpty() ? m_fileName : path;
    m_lastError.clear();
    if (target.isEmpty()) {
        m_lastError = QStringLiteral("No file name.");
        return false;
    }
    // Saved as UTF-8 whatever encoding the content was decoded from.
    if (!SafeSave::WriteFile(target, ToText().toUtf8(), &m_lastError))
        return false;
    // Changes are dropped only when FileName() itself was written; saving elsewhere leaves them
    // pending for it.
    if (target == m_fileName)
        m_changes.clear();
    return true;
}

bool IniFile::UpdateFile()
{
    m_lastError.clear();
    if (m_fileName.isEmpty()) {
        m_lastError = QStringLiteral("No file name.");
        return false;
    }
    // The lock lasts until return, so the read, merge and write below form one step for every
    // program using UpdateFile.
    FileLock lock(m_fileName);
    if (!lock.ok()) {
        m_lastError = lock.error();
        return false;
    }
    // A fresh object reads the file as it is now, with automatic decoding.
    IniFile current(m_fileName);
    if (!current.LastError().isEmpty()) {
        // Never replace a file that could not be read: its keys would be lost.
        m_lastError = current.LastError();
        return false;
    }
    // Apply rather than Record, since current needs no pending list of its own.
    for (const Change &c : m_changes)
        current.Apply(c);
    if (!SafeSave::WriteFile(m_fileName, current.ToText().toUtf8(), &m_lastError))
        return false;
    // This object adopts the merged lines, so it now also shows keys other programs wrote.
    m_lines = std::move(current.m_lines);
    m_crlf = current.m_crlf;
    m_finalNewline = current.m_finalNewline;
    m_changes.clear();
    return true;
}

bool IniFile::DeleteFile(const QString &path)
{
    // When the lock cannot be had, the result is true only if the file is already absent; under
    // the lock an existing file is removed.
    FileLock lock(path);
    if (!lock.ok())
        return !QFileInfo::exists(path);
    return !QFileInfo::exists(path) || QFile::remove(path);
}
