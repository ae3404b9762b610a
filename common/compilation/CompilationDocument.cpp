#include "common/compilation/CompilationDocument.h"

#include "common/compilation/ItemDate.h"
#include "core/SafeSave.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

namespace compilation {

namespace {

const char *const kAttrOrder[] = {"name", "date", "parameter", "priority", "hidden", "size", "source"};
constexpr int kAttrCount = int(std::size(kAttrOrder));

// The place of an item's attribute in the order; kAttrCount for any other.
int Rank(const char *name)
{
    for (int i = 0; i < kAttrCount; ++i)
        if (qstrcmp(name, kAttrOrder[i]) == 0)
            return i;
    return kAttrCount;
}

// What an item's attribute that is left out stands for.
const char *DefaultValue(int rank) { return rank == 3 || rank == 4 || rank == 5 ? "0" : ""; }

// A folder's attribute: the path it was read from, with its "/".
const char *const kFrom = "from";

// Whether `item` may leave the attribute out while it holds its default.
bool MayLeaveOut(pugi::xml_node item, int rank) { return (rank >= 2 && rank <= 4) || (rank == 5 && IsDir(item)); }

QByteArray Utf8(const QString &s) { return s.toUtf8(); }

// A date kept as text is marked with a leading ' when it could be read as a number (or starts with
// the mark itself), so that every text stays what it was.
bool LooksLikeSeconds(const char *v)
{
    if (*v == '-')
        ++v;
    if (!*v)
        return false;
    for (; *v; ++v)
        if (*v < '0' || *v > '9')
            return false;
    return true;
}
bool NeedsTextMark(const char *v) { return *v == '\'' || LooksLikeSeconds(v); }

// The date attribute's value for a new item.
QByteArray DateValue(const NewItem &item)
{
    if (item.Time)
        return QByteArray::number(*item.Time);
    QByteArray text = Utf8(item.Date);
    if (NeedsTextMark(text.constData()))
        text.prepend('\'');
    return text;
}

// Writes the document as pugixml's raw form does (the file list's form), with each item's date as
// text.
class ListWriter {
public:
    explicit ListWriter(pugi::xml_writer &out) : out_(out) {}
    ~ListWriter() { Flush(); }

    void Element(pugi::xml_node e, bool item)
    {
        Put('<');
        Put(e.name());
        pugi::xml_attribute a = e.first_attribute();
        if (item) {   // every attribute in its order, those left out with their defaults
            for (int i = 0, count = IsDir(e) ? kAttrCount - 1 : kAttrCount; i < count; ++i) {
                if (a && qstrcmp(a.name(), kAttrOrder[i]) == 0) {
                    Attribute(a.name(), i == 1 ? DateText(a.value()).constData() : a.value());
                    a = a.next_attribute();
                } else if (i == kAttrCount - 1) {
                    Attribute(kAttrOrder[i], SourceBytes(e).constData());
                } else {
                    Attribute(kAttrOrder[i], DefaultValue(i));
                }
            }
        }
        for (; a; a = a.next_attribute())
            if (!item || qstrcmp(a.name(), kFrom) != 0)
                Attribute(a.name(), a.value());
        pugi::xml_node c = e.first_child();
        if (!c) {
            Put("/>");
            return;
        }
        Put('>');
        for (; c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                Element(c, true);
        Put("</");
        Put(e.name());
        Put('>');
    }

private:
    void Attribute(const char *name, const char *value)
    {
        Put(' ');
        Put(name);
        Put("=\"");
        Escaped(value);
        Put('"');
    }
    QByteArray DateText(const char *v)
    {
        if (*v == '\'')
            return QByteArray(v + 1);
        if (!LooksLikeSeconds(v))
            return QByteArray(v);
        const qint64 seconds = QByteArray(v).toLongLong();
        if (seconds != lastSeconds_ || lastText_.isEmpty()) {
            lastSeconds_ = seconds;
            lastText_ = Utf8(format_.FormatSeconds(seconds));
        }
        return lastText_;
    }
    void Escaped(const char *v)
    {
        for (; *v; ++v) {
            const unsigned char c = static_cast<unsigned char>(*v);
            switch (c) {
            case '&': Put("&amp;"); break;
            case '<': Put("&lt;"); break;
            case '"': Put("&quot;"); break;
            default:
                if (c < 32) {
                    const char ref[] = {'&', '#', char('0' + c / 10), char('0' + c % 10), ';', 0};
                    Put(ref);
                } else {
                    Put(char(c));
                }
            }
        }
    }
    void Put(char c)
    {
        buf_.push_back(c);
        if (buf_.size() >= kChunk)
            Flush();
    }
    void Put(const char *s)
    {
        buf_.append(s);
        if (buf_.size() >= kChunk)
            Flush();
    }
    void Flush()
    {
        if (!buf_.empty())
            out_.write(buf_.data(), buf_.size());
        buf_.clear();
    }

    static constexpr size_t kChunk = 64 * 1024;
    pugi::xml_writer &out_;
    std::string buf_;
    const ItemDateFormat format_;
    qint64 lastSeconds_ = 0;
    QByteArray lastText_;
};

void SaveList(const pugi::xml_document &doc, pugi::xml_writer &out)
{
    ListWriter w(out);
    if (const pugi::xml_node root = doc.document_element())
        w.Element(root, false);
}

struct StringWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

bool ParseSize(const char *text, qint64 *out)
{
    bool ok = false;
    const qint64 v = QByteArray(text).toLongLong(&ok);
    if (!ok || v < 0)
        return false;
    *out = v;
    return true;
}

void AddSubtree(pugi::xml_node node, Totals &t)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (!*c.attribute("parameter").value())
            t.Size += c.attribute("size").as_llong();
        if (IsDir(c)) {
            ++t.Folders;
            AddSubtree(c, t);
        } else {
            ++t.Files;
        }
    }
}

// Checks one element below the root and brings its attributes into the usual order.
// Returns an error text, or empty when the element is usable.
QString NormaliseItem(pugi::xml_node e)
{
    const bool dir = IsDir(e);
    if (!dir && !IsFile(e))
        return QStringLiteral("unexpected element <%1>").arg(QString::fromUtf8(e.name()));
    const QString name = Attr(e, "name");
    if (name.isEmpty())
        return QStringLiteral("an item without a name");
    if (name.contains(QLatin1Char('\\')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("the item name \"%1\" is not allowed").arg(name);
    qint64 size = 0;
    if (!dir && !ParseSize(e.attribute("size").value(), &size))
        return QStringLiteral("the file \"%1\" has no valid size").arg(name);
    if (!dir && e.first_child())
        return QStringLiteral("the file \"%1\" has contents").arg(name);

    // A folder's own size is always 0; its files carry the bytes.
    if (dir && e.attribute("size") && qstrcmp(e.attribute("size").value(), "0") != 0)
        e.attribute("size").set_value("0");

    // A date text that could pass for the number of a date is kept as text.
    if (pugi::xml_attribute date = e.attribute("date"); date && NeedsTextMark(date.value()))
        date.set_value((std::string("'") + date.value()).c_str());

    // Already in order with every attribute present: leave it byte for byte.
    const int count = dir ? 6 : 7;
    pugi::xml_attribute a = e.first_attribute();
    bool inOrder = true;
    for (int i = 0; i < count; ++i, a = a.next_attribute()) {
        if (!a || qstrcmp(a.name(), kAttrOrder[i]) != 0) {
            inOrder = false;
            break;
        }
    }
    if (inOrder && !a)
        return {};

    std::string values[7];
    for (int i = 0; i < count; ++i)
        values[i] = e.attribute(kAttrOrder[i]).value();
    if (values[3].empty())
        values[3] = "0";
    if (values[4].empty())
        values[4] = "0";
    if (dir)
        values[5] = "0";
    while (e.first_attribute())
        e.remove_attribute(e.first_attribute());
    for (int i = 0; i < count; ++i)
        e.append_attribute(kAttrOrder[i]).set_value(values[i].c_str());
    return {};
}

// Totals beyond this would overflow the sums of the capacity estimate.
constexpr qint64 kMaxTotalSize = qint64(1) << 60;

// A name no disc holds, with its place: the item's number in its folder (`place`, from 1) and the
// folder's path. Checked before anything else of the item, on the bytes as they are: a name of
// millions of characters is neither converted nor shown whole.
QString LongNameError(pugi::xml_node e, qsizetype place)
{
    const char *name = e.attribute("name").value();
    const size_t bytes = strlen(name);
    if (bytes <= size_t(kMaxNameBytes))
        return {};
    QString start = QString::fromUtf8(name, qsizetype(std::min<size_t>(bytes, 128)));
    start.truncate(start.size() > 32 && start.at(31).isHighSurrogate() ? 31 : 32);
    QString folder = DisplayPath(CompilationDocument::NodePath(e.parent()));
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return QStringLiteral("item %1 of the folder \"%2\" has a name of %3 bytes (\"%4...\"), longer than the %5 bytes a "
                          "disc holds")
        .arg(place)
        .arg(folder)
        .arg(qulonglong(bytes))
        .arg(start)
        .arg(kMaxNameBytes);
}

QString CheckTree(pugi::xml_node node, int depth, qint64 &total)
{
    if (depth > kMaxFolderDepth)
        return QStringLiteral("folders nested more than %1 levels deep").arg(kMaxFolderDepth);
    qsizetype place = 0;
    for (pugi::xml_node c = node.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() != pugi::node_element) {
            node.remove_child(c);   // stray text between items carries nothing
        } else {
            QString err = LongNameError(c, ++place);
            if (err.isEmpty())
                err = NormaliseItem(c);
            if (err.isEmpty() && IsFile(c)) {
                const qint64 size = c.attribute("size").as_llong();
                if (size > kMaxTotalSize - total)
                    err = QStringLiteral("file sizes that add up to more than any disc holds");
                else
                    total += size;
            }
            if (err.isEmpty() && IsDir(c))
                err = CheckTree(c, depth + 1, total);
            if (!err.isEmpty())
                return err;
        }
        c = next;
    }
    return {};
}

}   // namespace

QString FoldName(const QString &name)
{
    QString out = name;
    QChar *p = out.data();
    for (qsizetype i = 0, n = out.size(); i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= u'A' && c <= u'Z')
            p[i] = QChar(char16_t(c + 32));
    }
    return out;
}

bool SameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    return FoldName(a) == FoldName(b);
}

QString DisplayPath(const QString &path) { return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')); }

bool NameTooLong(QStringView name)
{
    // A character takes at most three bytes (a pair of surrogates four for its two).
    return name.size() * 3 > kMaxNameBytes && name.toUtf8().size() > kMaxNameBytes;
}

QString PathFromDisplay(const QString &shown) { return QString(shown).replace(QLatin1Char('/'), QLatin1Char('\\')); }

const char *ItemValue(pugi::xml_node node, const char *name)
{
    if (const pugi::xml_attribute a = node.attribute(name))
        return a.value();
    return DefaultValue(Rank(name));
}

QByteArray SourceBytes(pugi::xml_node file)
{
    if (const pugi::xml_attribute a = file.attribute("source"))
        return QByteArray(a.value());
    const pugi::xml_attribute from = file.parent().attribute(kFrom);
    if (!IsFile(file) || !from)
        return {};
    return QByteArray(from.value()) + file.attribute("name").value();
}

QString Attr(pugi::xml_node node, const char *name)
{
    if (Rank(name) == kAttrCount - 1)
        return QString::fromUtf8(SourceBytes(node));
    return QString::fromUtf8(ItemValue(node, name));
}

void SetItemAttr(pugi::xml_node item, const char *name, const char *value)
{
    if (pugi::xml_attribute a = item.attribute(name)) {
        a.set_value(value);
        return;
    }
    const int rank = Rank(name);
    if (MayLeaveOut(item, rank) && qstrcmp(value, DefaultValue(rank)) == 0)
        return;
    pugi::xml_attribute before;   // the last one that comes before it
    for (pugi::xml_attribute a = item.first_attribute(); a && Rank(a.name()) < rank; a = a.next_attribute())
        before = a;
    (before ? item.insert_attribute_after(name, before) : item.prepend_attribute(name)).set_value(value);
}

bool ItemSeconds(pugi::xml_node item, qint64 &seconds)
{
    const char *v = item.attribute("date").value();
    if (!LooksLikeSeconds(v))
        return false;
    const char *end = v + std::strlen(v);
    const auto [stop, error] = std::from_chars(v, end, seconds);
    return error == std::errc() && stop == end;   // false when out of range
}

QString ItemDateText(pugi::xml_node item, const ItemDateFormat &format)
{
    qint64 seconds = 0;
    if (ItemSeconds(item, seconds))
        return format.FormatSeconds(seconds);
    const char *v = item.attribute("date").value();
    return QString::fromUtf8(*v == '\'' ? v + 1 : v);
}

QString CheckNewName(pugi::xml_node parent, const QString &name, const CompilationDocument &doc, pugi::xml_node self)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The name must not be empty.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be used as a name.").arg(name);
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return QStringLiteral("A name cannot contain \\ or /.");
    const pugi::xml_node existing = doc.GetNode(name, parent);
    if (existing && existing != self)
        return QStringLiteral("An item named \"%1\" already exists in this folder.").arg(Attr(existing, "name"));
    return {};
}

CompilationDocument::CompilationDocument() { New(); }

void CompilationDocument::New()
{
    index_.clear();
    doc_.reset();
    pugi::xml_node root = doc_.append_child("compilation");
    root.append_attribute("name").set_value(DefaultDiscName);
    AddTemplates(doc_);
}

void CompilationDocument::AddTemplates(pugi::xml_document &doc)
{
    // Items are copies of these, and the attributes an item may leave out copies of the last: a copy
    // within one document shares the names of the attributes and the values it keeps ("0") instead
    // of holding a string of its own for each, a third of an item's memory. They stand after the
    // root element, so no walk of the compilation and no file list sees them.
    static const char kTemplates[] = R"(<templates><dir name="" date=""/><file name="" date="" size="0" source=""/>)"
                                     R"(<file name="" date="" size="0"/>)"
                                     R"(<optional parameter="" priority="0" hidden="0" from=""/></templates>)";
    const pugi::xml_parse_result r = doc.append_buffer(kTemplates, sizeof kTemplates - 1);
    Q_ASSERT(r);
    (void)r;
    const pugi::xml_node templates = doc.last_child();
    dirTemplate_ = templates.child("dir");
    fileTemplate_ = templates.child("file");
    foundFileTemplate_ = fileTemplate_.next_sibling("file");
    optionalTemplate_ = templates.child("optional");
}

QString CompilationDocument::Name() const { return Attr(RootElement(), "name"); }

void CompilationDocument::SetName(const QString &name)
{
    pugi::xml_node root = RootElement();
    pugi::xml_attribute a = root.attribute("name");
    if (!a)
        a = root.prepend_attribute("name");
    a.set_value(Utf8(name).constData());
}

CompilationDocument::FolderIndex &CompilationDocument::IndexOf(pugi::xml_node parent) const
{
    auto it = index_.find(parent.internal_object());
    if (it != index_.end())
        return it->second;
    FolderIndex &fi = index_[parent.internal_object()];
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (!fi.names.emplace(FoldName(Attr(c, "name")), c.internal_object()).second)
            fi.duplicates = true;
    }
    return fi;
}

void CompilationDocument::IndexAdd(pugi::xml_node parent, pugi::xml_node child)
{
    auto it = index_.find(parent.internal_object());
    if (it == index_.end())
        return;   // built on the next lookup
    if (!it->second.names.emplace(FoldName(Attr(child, "name")), child.internal_object()).second)
        it->second.duplicates = true;
}

void CompilationDocument::IndexRemove(pugi::xml_node parent, pugi::xml_node child)
{
    auto it = index_.find(parent.internal_object());
    if (it == index_.end())
        return;
    if (it->second.duplicates) {   // another item of that name may take its place: rebuild later
        index_.erase(it);
        return;
    }
    auto n = it->second.names.find(FoldName(Attr(child, "name")));
    if (n != it->second.names.end() && n->second == child.internal_object())
        it->second.names.erase(n);
}

void CompilationDocument::DropIndexesBelow(pugi::xml_node node)
{
    if (index_.empty())
        return;
    index_.erase(node.internal_object());
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (IsDir(c))
            DropIndexesBelow(c);
}

pugi::xml_node CompilationDocument::GetNode(const QString &name, pugi::xml_node in) const
{
    if (!in)
        return {};
    const FolderIndex &fi = IndexOf(in);
    auto it = fi.names.find(FoldName(name));
    if (it == fi.names.end())
        return {};
    const pugi::xml_node first(it->second);
    if (!fi.duplicates || Attr(first, "name") == name)
        return first;
    // Names that differ only in letter case (a folder added from Linux): the item of exactly this
    // name is the one meant.
    for (pugi::xml_node c = in.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Attr(c, "name") == name)
            return c;
    return first;
}

QString CompilationDocument::NodePath(pugi::xml_node node)
{
    QString path;
    // The root is the element directly below the document node, whatever its name.
    while (node && node.parent() && node.parent().type() != pugi::node_document) {
        path.prepend(Attr(node, "name"));
        path.prepend(QLatin1Char('\\'));
        node = node.parent();
    }
    return path;
}

pugi::xml_node CompilationDocument::FindFolder(const QString &path) const
{
    pugi::xml_node node = RootElement();
    if (path == QLatin1String("\\"))
        return node;
    if (!path.startsWith(QLatin1Char('\\')))
        return {};
    return FindFolderBelow(node, path.mid(1).split(QLatin1Char('\\')), 0);
}

pugi::xml_node CompilationDocument::FindFolderBelow(pugi::xml_node node, const QStringList &parts, qsizetype at) const
{
    if (at == parts.size())
        return node;
    // Exact (case-sensitive) names, as the path history compares exactly.
    const QString &part = parts[at];
    const pugi::xml_node hit = GetNode(part, node);
    if (!hit)
        return {};
    if (!IndexOf(node).duplicates)   // the one item of that name
        return IsDir(hit) && Attr(hit, "name") == part ? FindFolderBelow(hit, parts, at + 1) : pugi::xml_node();
    // A folder holding equal names (a damaged or hand-made list) or a file and a folder of one name:
    // the first folder in document order below which the rest of the path is found.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (IsDir(c) && Attr(c, "name") == part) {
            if (const pugi::xml_node found = FindFolderBelow(c, parts, at + 1))
                return found;
        }
    }
    return {};
}

pugi::xml_node CompilationDocument::Append(pugi::xml_node parent, const NewItem &item, bool withSource)
{
    // A file found under its own name in the folder its parent was read from leaves its source out.
    bool found = false;
    if (withSource && !item.NameUtf8.isNull() && !item.SourceUtf8.isNull()) {
        if (const pugi::xml_attribute from = parent.attribute(kFrom)) {
            const QByteArrayView path(from.value());
            found = item.SourceUtf8.size() == path.size() + item.NameUtf8.size() && item.SourceUtf8.startsWith(path)
                    && item.SourceUtf8.endsWith(item.NameUtf8);
        }
    }
    pugi::xml_node e = parent.append_copy(!withSource ? dirTemplate_ : found ? foundFileTemplate_ : fileTemplate_);
    // The attributes in their order: name, date, parameter, priority, hidden, size, source.
    pugi::xml_attribute a = e.first_attribute();
    if (item.NameUtf8.isNull())
        a.set_value(Utf8(item.Name).constData());
    else
        a.set_value(item.NameUtf8.data(), size_t(item.NameUtf8.size()));
    a = a.next_attribute();
    a.set_value(DateValue(item).constData());
    // Those an item may leave out, only where they are not the defaults.
    const auto insert = [&](const char *name) { return a = e.insert_copy_after(optionalTemplate_.attribute(name), a); };
    if (!item.Parameter.isEmpty())
        insert("parameter").set_value(Utf8(item.Parameter).constData());
    if (item.Priority != 0)
        insert("priority").set_value(item.Priority);
    if (item.Hidden)
        insert("hidden").set_value("1");
    if (withSource) {
        a = a.next_attribute();
        if (item.Size != 0)
            a.set_value(static_cast<long long>(item.Size));
        if (!found) {
            a = a.next_attribute();
            if (item.SourceUtf8.isNull())
                a.set_value(Utf8(item.Source).constData());
            else
                a.set_value(item.SourceUtf8.data(), size_t(item.SourceUtf8.size()));
        }
    } else if (!item.SourceUtf8.isNull()) {
        QByteArray path = item.SourceUtf8.toByteArray();
        if (!path.endsWith('/'))
            path += '/';
        insert(kFrom).set_value(path.constData(), size_t(path.size()));
    }
    IndexAdd(parent, e);
    return e;
}

pugi::xml_node CompilationDocument::AppendDir(pugi::xml_node parent, const NewItem &item) { return Append(parent, item, false); }

pugi::xml_node CompilationDocument::AppendFile(pugi::xml_node parent, const NewItem &item) { return Append(parent, item, true); }

Totals CompilationDocument::RemoveItem(pugi::xml_node node)
{
    const Totals t = ItemTotals(node);
    pugi::xml_node parent = node.parent();
    IndexRemove(parent, node);
    if (IsDir(node))
        DropIndexesBelow(node);
    parent.remove_child(node);
    return t;
}

void CompilationDocument::Rename(pugi::xml_node node, const QString &name)
{
    if (IsFile(node) && !node.attribute("source"))   // the source no longer follows from the name
        SetItemAttr(node, "source", SourceBytes(node).constData());
    pugi::xml_node parent = node.parent();
    IndexRemove(parent, node);
    node.attribute("name").set_value(Utf8(name).constData());
    IndexAdd(parent, node);
}

Totals CompilationDocument::CountTotals(pugi::xml_node node)
{
    Totals t;
    AddSubtree(node, t);
    return t;
}

Totals CompilationDocument::ItemTotals(pugi::xml_node node)
{
    Totals t;
    if (!*node.attribute("parameter").value())
        t.Size += node.attribute("size").as_llong();
    if (IsDir(node)) {
        ++t.Folders;
        AddSubtree(node, t);
    } else {
        ++t.Files;
    }
    return t;
}

QByteArray CompilationDocument::Serialize() const
{
    StringWriter w;
    SaveList(doc_, w);
    return w.out;
}

bool CompilationDocument::SaveFileList(const QString &path, QString *error) const
{
    // Written straight into the file: no second copy of a large compilation in memory. A list
    // that cannot be written completely leaves an existing file as it was.
    struct FileWriter : pugi::xml_writer {
        SafeSave::Writer *file;
        void write(const void *data, size_t size) override { file->Write(static_cast<const char *>(data), qint64(size)); }
    };
    SafeSave::Writer f(path);
    if (f.Open()) {
        FileWriter w;
        w.file = &f;
        SaveList(doc_, w);
        if (f.Commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("The file list could not be saved to \"%1\": %2").arg(path, f.ErrorString());
    return false;
}

bool CompilationDocument::LoadFileList(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file list \"%1\" could not be opened: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("The file list \"%1\" could not be read: %2").arg(path, f.errorString());
        return false;
    }
    QString why;
    if (LoadFromBytes(bytes, &why))
        return true;
    if (error)
        *error = QStringLiteral("\"%1\" is not a usable file list (%2). The compilation was left as it was.").arg(path, why);
    return false;
}

bool CompilationDocument::LoadFromBytes(const QByteArray &bytes, QString *error)
{
    pugi::xml_document fresh;
    const pugi::xml_parse_result r = fresh.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                                                       pugi::encoding_auto);
    if (!r) {
        if (error)
            *error = QStringLiteral("%1 at byte %2").arg(QString::fromUtf8(r.description())).arg(r.offset);
        return false;
    }
    pugi::xml_node root = fresh.document_element();
    if (!root) {
        if (error)
            *error = QStringLiteral("no root element");
        return false;
    }
    qint64 total = 0;
    const QString err = CheckTree(root, 0, total);
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return false;
    }
    // Keep only the root element: declarations, comments and processing instructions are dropped.
    for (pugi::xml_node c = fresh.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c != root)
            fresh.remove_child(c);
        c = next;
    }
    if (!root.attribute("name"))
        root.prepend_attribute("name");
    index_.clear();
    doc_ = std::move(fresh);
    AddTemplates(doc_);
    return true;
}

}   // namespace compilation
