// The compilation: the tree of folders and files to be written to a disc, held as an XML document.
// The same document, written without declaration and line breaks, is the file list (*.vrel).
//
// Elements: the root element (recognised by its position, named "compilation" when we create it)
// with the attribute `name` (the disc name); below it nested `dir` and `file` elements whose
// attributes are, in this order: name, date, parameter, priority, hidden, size, and for a file also
// source. The file list always holds all of them. In memory an item may leave out `parameter`,
// `priority` and `hidden` while they hold their defaults ("", "0", "0"), and a folder its `size`
// ("0"): most items keep them so, and each attribute costs an item 40 bytes. Read them with Attr or
// ItemValue and write them with SetItemAttr, which know the defaults and the order.
// A folder added from the file system also keeps where it was read (its path and "/", attribute
// `from`, never in the file list), and a file found in it under its own name leaves out its
// `source`, which is that path and the name; Attr gives the whole source, and a file renamed or
// moved takes its source along first.
//
// In memory an item's `date` is a number, its seconds since 1970 (UTC); it is written as text in the
// user's date format into the file list and shown as that text (ItemDateText). A file list's date
// that this locale cannot read stays the text it was, and is written back unchanged.
//
// Names in one folder are compared ignoring the case of A-Z only when the user names an item or drops
// one; a folder added from the file system keeps names that differ only in case, as Linux does.
// GetNode answers through a per-folder index, so every change of the tree must go through this class.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <unordered_map>

namespace compilation {

// Deepest folder nesting a compilation may have: more than any Linux path allows, and a bound
// that keeps the tree walks of a hostile file list from exhausting the stack.
inline constexpr int kMaxFolderDepth = 2048;

// The longest item name a disc holds, in bytes of UTF-8. A file list with a longer name is not
// opened, and no item is given one.
inline constexpr qsizetype kMaxNameBytes = 255;
bool NameTooLong(QStringView name);

struct Totals {
    qint64 Size = 0;   // bytes of items with an empty `parameter`
    qint64 Files = 0;
    qint64 Folders = 0;
    Totals &operator+=(const Totals &o)
    {
        Size += o.Size;
        Files += o.Files;
        Folders += o.Folders;
        return *this;
    }
    Totals &operator-=(const Totals &o)
    {
        Size -= o.Size;
        Files -= o.Files;
        Folders -= o.Folders;
        return *this;
    }
    bool operator==(const Totals &) const = default;
};

// Folds A-Z to a-z and leaves every other character as it is.
QString FoldName(const QString &name);
bool SameName(const QString &a, const QString &b);

// A path of the compilation ("\docs\a.txt", "\" the root) as it is shown: "/docs/a.txt", "/". The
// compilation and the engine keep "\"; no name holds either separator, so the two forms map one to
// one.
QString DisplayPath(const QString &path);
QString PathFromDisplay(const QString &shown);

// The attribute's text; for an item's attribute that is left out, its default (not for `source`,
// which Attr and SourceBytes give).
const char *ItemValue(pugi::xml_node node, const char *name);
QString Attr(pugi::xml_node node, const char *name);
// A file's source as the document holds it (UTF-8).
QByteArray SourceBytes(pugi::xml_node file);
// Sets an item's attribute, adding it in its place in the order when it is not there (an
// attribute that may be left out is not added for its default).
void SetItemAttr(pugi::xml_node item, const char *name, const char *value);

class ItemDateFormat;
// The item's date as seconds since 1970 (UTC); false when the item has a date text only.
bool ItemSeconds(pugi::xml_node item, qint64 &seconds);
// The item's date as the user reads it, in `format`.
QString ItemDateText(pugi::xml_node item, const ItemDateFormat &format);
inline bool IsDir(pugi::xml_node n) { return qstrcmp(n.name(), "dir") == 0; }
inline bool IsFile(pugi::xml_node n) { return qstrcmp(n.name(), "file") == 0; }

// Why `name` cannot be given to a new or renamed item in `parent`; empty when it can. Refuses an
// empty name, "." and "..", the separators \ and /, and the name of any item already there
// (`self` excepted, for a rename that changes only the case).
QString CheckNewName(pugi::xml_node parent, const QString &name, const class CompilationDocument &doc, pugi::xml_node self = {});

struct NewItem {
    QString Name;
    QString Date;        // the date as text, when Time is not given
    QString Parameter;   // "" local, "m" imported from a continued session
    int Priority = 0;
    bool Hidden = false;
    qint64 Size = 0;              // files only
    QString Source;               // files only
    std::optional<qint64> Time;   // the date: seconds since 1970 (UTC)
    // The name and the source as UTF-8, where the caller holds them so (a folder's scan): stored
    // instead of Name and Source, without a conversion each way. A folder's SourceUtf8 is the path
    // it was read from, which its files' sources then share.
    QByteArrayView NameUtf8, SourceUtf8;
};

class CompilationDocument {
public:
    static constexpr const char *DefaultDiscName = "MyISO";

    CompilationDocument();
    CompilationDocument(const CompilationDocument &) = delete;
    CompilationDocument &operator=(const CompilationDocument &) = delete;

    // Discards everything and starts an empty compilation named "MyISO".
    void New();

    pugi::xml_node RootElement() const { return doc_.document_element(); }
    QString Name() const;
    void SetName(const QString &name);

    // The child of `in` named exactly `name`, else the first whose name equals it ignoring the case
    // of A-Z; null when none.
    pugi::xml_node GetNode(const QString &name, pugi::xml_node in) const;
    // "\a\b" for an element below the root; "" for the root itself.
    static QString NodePath(pugi::xml_node node);
    // The folder whose NodePath is exactly `path` ("\" is the root); null when there is none.
    pugi::xml_node FindFolder(const QString &path) const;

    pugi::xml_node AppendDir(pugi::xml_node parent, const NewItem &item);
    pugi::xml_node AppendFile(pugi::xml_node parent, const NewItem &item);
    // Removes the item with its subtree; returns what it counted (the item itself included).
    Totals RemoveItem(pugi::xml_node node);
    void Rename(pugi::xml_node node, const QString &name);

    // Totals below `node` (the node itself not counted).
    static Totals CountTotals(pugi::xml_node node);
    // Totals of the item and its subtree.
    static Totals ItemTotals(pugi::xml_node node);

    QByteArray Serialize() const;
    bool SaveFileList(const QString &path, QString *error) const;
    // Parses and checks the whole file first; on any failure the compilation is unchanged.
    bool LoadFileList(const QString &path, QString *error);
    bool LoadFromBytes(const QByteArray &bytes, QString *error);

private:
    using NameIndex = std::unordered_map<QString, pugi::xml_node_struct *>;
    struct FolderIndex {
        NameIndex names;
        bool duplicates = false;
    };
    FolderIndex &IndexOf(pugi::xml_node parent) const;
    void IndexAdd(pugi::xml_node parent, pugi::xml_node child);
    void IndexRemove(pugi::xml_node parent, pugi::xml_node child);
    void DropIndexesBelow(pugi::xml_node node);
    pugi::xml_node Append(pugi::xml_node parent, const NewItem &item, bool withSource);
    pugi::xml_node FindFolderBelow(pugi::xml_node node, const QStringList &parts, qsizetype at) const;

    void AddTemplates(pugi::xml_document &doc);

    pugi::xml_document doc_;
    pugi::xml_node dirTemplate_, fileTemplate_, foundFileTemplate_, optionalTemplate_;
    mutable std::unordered_map<const pugi::xml_node_struct *, FolderIndex> index_;
};

}   // namespace compilation
