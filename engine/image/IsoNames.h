// Names as ISO 9660 and Joliet can hold them: character rules, length limits, and names made
// unique within a folder after they were converted.
#pragma once

#include <QString>
#include <unordered_map>
#include <unordered_set>

namespace tessamond::image {

struct IsoNameRules {
    enum Kind { Iso, Joliet } kind = Iso;
    int baseMax = 8;          // longest name part (ISO level 1: 8)
    int extMax = 3;           // longest extension (level 1: 3)
    int totalMax = 12;        // name + "." + extension
    int dirMax = 8;           // folder names
    bool lowercase = false;   // keep a-z (ISO)
    bool relaxed = false;     // long names: more ASCII punctuation allowed (ISO)

    static IsoNameRules iso(int level, bool allowLowercase, bool allowLong);
    static IsoNameRules joliet();
};

// The converted name of one item, not yet unique: for a file "BASE" or "BASE.EXT" (no ";1").
QString convertName(const QString &name, bool dir, const IsoNameRules &rules);

// Makes converted names unique in one folder: the first holder keeps a name, later ones get "~N"
// ("_N" for strict ISO names) before the extension, cut so the limits still hold. Names are
// compared upper-cased, through a 64-bit hash: two different names of equal hash count as a clash
// (one is renamed), so no two names given out are ever equal. Each clash continues from the last
// number given for that name, so a folder of many clashing names stays linear.
class UniqueNames {
public:
    explicit UniqueNames(size_t expected = 0) { used_.reserve(expected); }
    QString make(const QString &converted, bool dir, const IsoNameRules &rules);

private:
    std::unordered_set<quint64> used_;
    std::unordered_map<quint64, int> next_;
};

// Text for a volume descriptor field, cut to max: d-characters (A-Z 0-9 _), a-characters, or a
// file identifier (d-characters with "." and ";").
enum class FieldChars { D, A, FileId };
QByteArray isoFieldText(const QString &text, FieldChars chars, int max);

}   // namespace tessamond::image
