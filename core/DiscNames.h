// Names as the ISO 9660 and Joliet trees of a disc hold them: character rules, length limits, and
// names made unique within a folder after they were converted. The engine's writer names the trees
// by these rules, and the programs' preparation predicts from them what the disc will show (the
// log's "Name changed on the disc" lines): one rule for both.
//
// Qt Core only: the engine library links this as well as the programs.
#pragma once

#include <QByteArray>
#include <QString>

#include <unordered_map>
#include <unordered_set>

namespace DiscNames {

struct Rules {
    enum Kind { Iso, Joliet } kind = Iso;
    int baseMax = 8;          // longest name part (ISO level 1: 8)
    int extMax = 3;           // longest extension (level 1: 3)
    int totalMax = 12;        // name + "." + extension
    int dirMax = 8;           // folder names
    bool lowercase = false;   // keep a-z (ISO)
    bool relaxed = false;     // long names: more ASCII punctuation allowed (ISO)
    // An extension longer than extMax is cut to it (8.3 names keep a file's type: "02_TONE_.FLA");
    // otherwise, and always for a dot-file (".bashrc"), it counts as part of the name.
    bool cutExtension = false;

    // `level` as the engine's ISO levels count (0 level 1, 1 level 2, 2 level 3, 3 Romeo).
    static Rules ForIso(int level, bool allowLowercase, bool allowLong);
    static Rules ForJoliet();
};

// The name with a-z upper-cased, as ISO 9660 names are (other letters as they are).
QString UpperAscii(QString name);

// Every character of `name` as the tree holds it (a-z upper-cased where the rules say, the
// characters the tree cannot hold as "_"), nothing cut.
QString Characters(const QString &name, const Rules &rules);

// The converted name of one item, not yet unique: for a file "BASE" or "BASE.EXT" (no ";1").
QString Convert(const QString &name, bool dir, const Rules &rules);

// Makes converted names unique in one folder: the first holder keeps a name, later ones get "~N"
// ("_N" for strict ISO names) before the extension, cut so the limits still hold. Names are
// compared upper-cased, through a 64-bit hash: two different names of equal hash count as a clash
// (one is renamed), so no two names given out are ever equal. Each clash continues from the last
// number given for that name, so a folder of many clashing names stays linear. A folder's items
// are given their names in the order the folder lists them.
class Unique {
public:
    explicit Unique(size_t expected = 0) { used_.reserve(expected); }
    QString Make(const QString &converted, bool dir, const Rules &rules);

private:
    std::unordered_set<quint64> used_;
    std::unordered_map<quint64, int> next_;
};

// Text for a volume descriptor field, cut to max: d-characters (A-Z 0-9 _), a-characters, or a
// file identifier (d-characters with "." and ";").
enum class FieldChars { D, A, FileId };
QByteArray FieldText(const QString &text, FieldChars chars, int max);

}   // namespace DiscNames
