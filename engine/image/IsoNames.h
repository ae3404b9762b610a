// Names as ISO 9660 and Joliet can hold them: character rules, length limits, and names made
// unique within a folder after they were converted.
#pragma once

#include <QSet>
#include <QString>

namespace tessamond::image {

struct IsoNameRules {
    enum Kind { Iso, Joliet } kind = Iso;
    int baseMax = 8;        // longest name part (ISO level 1: 8)
    int extMax = 3;         // longest extension (level 1: 3)
    int totalMax = 12;      // name + "." + extension
    int dirMax = 8;         // folder names
    bool lowercase = false; // keep a-z (ISO)
    bool relaxed = false;   // long names: more ASCII punctuation allowed (ISO)

    static IsoNameRules iso(int level, bool allowLowercase, bool allowLong);
    static IsoNameRules joliet();
};

// The converted name of one item, not yet unique: for a file "BASE" or "BASE.EXT" (no ";1").
QString convertName(const QString &name, bool dir, const IsoNameRules &rules);

// Makes a converted name unique in its folder: the first holder keeps it, later ones get "~N"
// ("_N" for strict ISO names) before the extension (cut so the limits still hold). used holds the names given out so far,
// upper-cased; the result is added to it.
QString uniqueName(const QString &converted, bool dir, const IsoNameRules &rules, QSet<QString> &used);

// Text for a volume descriptor field: ISO d-characters (A-Z 0-9 _) or a-characters, cut to max.
QByteArray isoFieldText(const QString &text, bool dChars, int max);

} // namespace tessamond::image
