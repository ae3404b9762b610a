#pragma once
// INI files with the rules of Windows profile files: section and key names compare without
// regard to ASCII case, a value is the text after the first '=' of its line, unchanged, and
// every line this class does not change (comments, other programs' sections and keys, odd
// lines) stays where it is, byte for byte. New keys go to the end of their section, new
// sections to the end of the file. Files are saved as UTF-8.
//
// The shared settings file is written with UpdateFile(): under an advisory lock it re-reads the
// file and applies only the keys this object changed, then replaces the file atomically, so
// programs writing different keys at the same time keep each other's keys.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    // Loads `path` when it exists (decoding: byte-order mark, else UTF-8 when valid, else
    // Windows-1252). A missing file gives an empty object bound to that path.
    explicit IniFile(const QString &path);

    // Replaces the content with `bytes` decoded in Windows code page `codePage` (a byte-order mark
    // wins; 0 = automatic, see TextCodec::DecodeAuto, which always succeeds). False (content left
    // empty) when the code page is unknown or the bytes are not valid in it.
    bool LoadFromBytes(const QByteArray &bytes, int codePage = 0);
    void LoadFromText(const QString &text);
    // Re-reads FileName(). False when the file exists but cannot be read; a missing file gives
    // an empty object and true.
    bool Reload(int codePage = 0);

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &path) { m_fileName = path; }
    QString LastError() const { return m_lastError; }

    // ---- reading ----
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;   // "$" hex too
    bool ReadBool(const QString &section, const QString &key, bool def) const;    // non-zero = true
    QDateTime ReadDateTime(const QString &section, const QString &key, const QDateTime &def) const;
    // Colour in the "$00BBGGRR" form, returned as 0x00BBGGRR; unreadable values give def.
    quint32 ReadColor(const QString &section, const QString &key, quint32 def) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSection(const QString &section) const;   // key names as written, file order
    // Every key of a section with its value, in file order, in one pass (a key written twice is
    // there twice; ReadString gives the first).
    QVector<std::pair<QString, QString>> ReadSectionValues(const QString &section) const;
    QStringList ReadSections() const;   // section names as written

    // ---- writing (in memory; SaveToFile / UpdateFile put it on disk) ----
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);   // "1" / "0"
    void WriteDateTime(const QString &section, const QString &key, const QDateTime &value);
    void WriteColor(const QString &section, const QString &key, quint32 bgr);   // "$00BBGGRR"
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    // The whole content as text (lines joined by "\r\n" when the source used CRLF, else "\n").
    QString ToText() const;
    // Writes the whole content to `path` (default FileName()) atomically; no merge, no lock.
    // Both writes save in full or not at all (SafeSave): on failure the file on disk is left as
    // it was, the result is false and LastError() holds the system's reason.
    bool SaveToFile(const QString &path = QString());
    // Merges this object's changes into FileName() under the lock and writes it atomically;
    // afterwards this object holds the merged content and no pending changes. On failure the
    // changes stay pending.
    bool UpdateFile();
    bool HasChanges() const { return !m_changes.empty(); }

    // Deletes `path` under the same lock (the launcher's "Restore defaults"). True when the file
    // is gone afterwards (also when it never existed).
    static bool DeleteFile(const QString &path);

private:
    struct Line {
        QString text;      // the raw line, without line break
        bool cr = false;   // the line ended with "\r\n"
        enum Kind { Other, Section, Key } kind = Other;
        QString name;       // section name or key name (trimmed)
        int valuePos = 0;   // Key: index of the first character after '='
    };
    struct Change {
        enum Kind { Write, DeleteKey, EraseSection } kind;
        QString section, key, value;
    };

    static Line ParseLine(const QString &text, bool cr);
    Line NewLine(const QString &text) const { return ParseLine(text, m_crlf); }
    std::optional<std::pair<int, int>> SectionRange(const QString &section) const;   // [header, end)
    int FindKey(const QString &section, const QString &key) const;
    void ApplyWrite(const QString &section, const QString &key, const QString &value);
    void ApplyDeleteKey(const QString &section, const QString &key);
    void ApplyEraseSection(const QString &section);
    void Apply(const Change &c);
    void Record(Change c);

    std::vector<Line> m_lines;
    std::vector<Change> m_changes;
    QString m_fileName;
    QString m_lastError;
    bool m_crlf = false;          // new lines end with "\r\n"
    bool m_finalNewline = true;   // the last line had a line break
};
