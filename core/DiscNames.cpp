/*
 * Turns file and folder names into ISO 9660 or Joliet names. Rules holds each standard's length
 * limits and character options. Convert splits off the extension, maps every character, and cuts
 * both parts to fit. Unique then makes the names of one scope distinct by hashing their
 * case-folded forms and numbering repeats with ~n or _n. FieldText fills fixed text fields with
 * one of three character sets.
 */
#include "core/DiscNames.h"

#include <cstring>

namespace DiscNames {

namespace {

// A Latin letter with a mark (é, Ä, ...) becomes its base letter; anything else non-ASCII is 0.
char16_t asciiBase(QChar c)
{
    // ASCII, control characters included, passes unchanged; the callers replace whatever their set
    // lacks.
    if (c.unicode() < 0x80)
        return c.unicode();
    // NFD splits an accented letter into its base letter and a combining mark, so 'Ä' gives 'A'. A
    // character without such a split whose first unit is not an ASCII letter gives 0.
    const QString d = QString(c).normalized(QString::NormalizationForm_D);
    if (!d.isEmpty() && d.at(0).unicode() < 0x80 && d.at(0).isLetter())
        return d.at(0).unicode();
    return 0;
}

QChar isoChar(QChar qc, const Rules &r)
{
    char16_t c = asciiBase(qc);
    // Without lowercase permission, 'e' becomes 'E' by subtracting 32.
    if (c >= u'a' && c <= u'z')
        return r.lowercase ? QChar(c) : QChar(char16_t(c - 32));
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
        return QChar(c);
    // The check c != 0 is needed because strchr also finds the string's terminating NUL.
    if (r.relaxed && c && c < 0x80 && strchr(" !#$%&'()+,-=@[]^`{}~", char(c)))
        return QChar(c);
    return QLatin1Char('_');
}

QString mapChars(const QString &s, const Rules &r)
{
    // Each input unit, or surrogate pair, yields one output character, so the output never
    // outgrows the input; truncate drops the unused tail when a pair became one '_'.
    QString out(s.size(), Qt::Uninitialized);
    QChar *o = out.data();
    const QChar *in = s.constData();
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = in[i];
        if (r.kind == Rules::Joliet) {
            // Joliet stores UCS-2, so a valid pair becomes a single '_'; a lone surrogate is
            // caught by the next branch.
            if (c.isHighSurrogate() && i + 1 < s.size() && in[i + 1].isLowSurrogate()) {
                ++i;   // a character outside UCS-2
                o[n++] = QLatin1Char('_');
            } else if (c.isSurrogate() || c.unicode() < 0x20 || (c.unicode() < 0x80 && strchr("*/:;?\\", char(c.unicode())))) {
                o[n++] = QLatin1Char('_');
            } else {
                o[n++] = c;
            }
        } else {
            o[n++] = isoChar(c, r);
        }
    }
    out.truncate(n);
    return out;
}

void splitExt(const QString &name, QString &base, QString &ext)
{
    // The last dot splits: "a.tar.gz" gives "a.tar" and "gz", while ".bashrc" gives an empty base
    // and the extension "bashrc".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        base = name;
        ext.clear();
    } else {
        base = name.left(dot);
        ext = name.mid(dot + 1);
    }
}

// Cuts base and extension so that they fit the limits; reserve characters are kept free in the base.
QString fit(QString base, QString ext, bool dir, const Rules &r, int reserve = 0)
{
    // A folder name keeps at least one character even when the reserve is larger than dirMax.
    if (dir)
        return base.left(std::max(1, r.dirMax - reserve));
    ext = ext.left(r.extMax);
    // With Level 2 rules (baseMax 30, totalMax 31) and "txt", the room is min(30, 31-3-1) = 27,
    // less the reserve.
    const int roomForBase = std::min(r.baseMax, r.totalMax - int(ext.size()) - (ext.isEmpty() ? 0 : 1)) - reserve;
    // A room below zero leaves an empty base, so only ".ext" remains.
    base = base.left(std::max(0, roomForBase));
    return ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
}

}   // namespace

Rules Rules::ForIso(int level, bool allowLowercase, bool allowLong)
{
    Rules r;
    r.kind = Iso;
    r.lowercase = allowLowercase;
    // Level 2 and up, or permission for long names, gives 128-character names and the relaxed
    // punctuation set.
    if (allowLong || level >= 2 /* ilLevel3, ilLevelRomeo */) {
        r.baseMax = r.totalMax = r.dirMax = 128;
        r.extMax = 16;
        r.relaxed = true;
    } else if (level == 1 /* ilLevel2 */) {
        r.baseMax = 30;
        r.extMax = 29;
        r.totalMax = 31;
        r.dirMax = 31;
    } else {
        // Only cutExtension is set here, so an over-long extension is cut down rather than merged
        // into the name; the other limits stay at the Rules defaults.
        r.cutExtension = true;   // 8.3
    }
    return r;
}

Rules Rules::ForJoliet()
{
    Rules r;
    r.kind = Joliet;
    r.baseMax = r.totalMax = r.dirMax = 64;
    r.extMax = 16;
    return r;
}

QString UpperAscii(QString name)
{
    // Only ASCII letters are raised; non-ASCII characters are kept as they are.
    for (QChar &c : name)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return name;
}

QString Characters(const QString &name, const Rules &rules) { return mapChars(name, rules); }

QString Convert(const QString &name, bool dir, const Rules &rules)
{
    QString base, ext;
    if (dir) {
        base = name;
    } else {
        splitExt(name, base, ext);
        // An over-long "extension" is part of the name, unless the rules cut it (a dot-file's name
        // is all "extension": it stays one name).
        if (ext.size() > rules.extMax && (!rules.cutExtension || base.isEmpty())) {
            base = name;
            ext.clear();
        }
    }
    base = mapChars(base, rules);
    ext = mapChars(ext, rules);
    // ISO names carry a single separating dot, so the dots left in the base become '_': "a.tar.gz"
    // gives the base "a_tar".
    if (rules.kind == Rules::Iso)
        base.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString out = fit(base, ext, dir, rules);
    // An empty result, or a lone ".", becomes "_".
    if (out.isEmpty() || out == QLatin1String("."))
        out = QStringLiteral("_");
    return out;
}

namespace {
quint64 upperHash(const QString &s)
{
    // 64-bit FNV-1a, hashing each character in upper case, so "a.txt" and "A.TXT" count as the
    // same name.
    quint64 h = 1469598103934665603ull;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        h ^= (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u < 0x80 ? u : c.toUpper().unicode();
        h *= 1099511628211ull;
    }
    return h;
}
}   // namespace

QString Unique::Make(const QString &converted, bool dir, const Rules &rules)
{
    const quint64 first = upperHash(converted);
    // The first name with a given hash is returned unchanged. Names are compared by hash only.
    if (used_.insert(first).second)
        return converted;
    QString base, ext;
    if (dir)
        base = converted;
    else
        splitExt(converted, base, ext);
    // The counter belongs to the original name's hash and remembers the last number used: the
    // first repeat of "a.txt" tries 1, and the next repeat starts after that.
    int &counter = next_[first];
    for (int n = counter + 1;; ++n) {
        // Strict ISO names have no "~" among their d-characters.
        const QChar sep = rules.kind == Rules::Iso && !rules.relaxed ? QLatin1Char('_') : QLatin1Char('~');
        const QString tag = sep + QString::number(n);
        // The tag's length is kept free, so "name.txt" with the tag "~1" becomes "name~1.txt"
        // within the limits.
        QString cand = fit(base, ext, dir, rules, int(tag.size()));
        if (dir) {
            cand += tag;
        } else {
            // The tag goes before the last dot, between base and extension; a name without an
            // extension gets it at the end.
            const qsizetype dot = ext.isEmpty() ? cand.size() : cand.lastIndexOf(QLatin1Char('.'));
            cand.insert(dot, tag);
        }
        // Candidates are checked too, so an existing "a~1.txt" pushes the repeat on to "a~2.txt".
        if (used_.insert(upperHash(cand)).second) {
            counter = n;
            return cand;
        }
    }
}

QByteArray FieldText(const QString &text, FieldChars chars, int max)
{
    QByteArray out;
    for (QChar qc : text) {
        // Each character yields exactly one byte, so the field holds at most `max` bytes.
        if (out.size() >= max)
            break;
        char16_t c = asciiBase(qc);
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        const bool d = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        // The a-set is the d-set plus space and the listed punctuation; the f-set is the d-set
        // plus '.' and ';'.
        const bool a = d || (c && c < 0x80 && strchr(" !\"%&'()*+,-./:;<=>?", char(c)));
        const bool f = d || c == u'.' || c == u';';
        // Letters are always upper case here, and any character outside the chosen set becomes
        // '_'.
        out += (chars == FieldChars::D ? d : chars == FieldChars::A ? a : f) ? char(c) : '_';
    }
    return out;
}

}   // namespace DiscNames
