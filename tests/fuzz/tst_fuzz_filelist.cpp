// Fuzz harness of the file list (*.vrel): the bytes are opened as a file list. Rules:
//  - a list that is refused leaves the compilation as it was and says why;
//  - an opened list saved and opened again is the same document with the same totals;
//  - every item is found by its name in its folder (the first of exactly that name; names that
//    differ only in case are items of their own), every folder by its path;
//  - removing an item takes exactly its own totals away, and a name that is there is refused to a
//    new item.
#include "common/compilation/CompilationDocument.h"
#include "FuzzSupport.h"

#include <cstdint>

using namespace compilation;

namespace {

void CheckFolder(const CompilationDocument &doc, pugi::xml_node folder, int &budget)
{
    for (pugi::xml_node c = folder.first_child(); c && budget > 0; c = c.next_sibling(), --budget) {
        FUZZ_CHECK(c.type() == pugi::node_element && (IsDir(c) || IsFile(c)));
        const QString name = Attr(c, "name");
        pugi::xml_node first;
        for (pugi::xml_node o = folder.first_child(); o && !first; o = o.next_sibling())
            if (Attr(o, "name") == name)
                first = o;
        FUZZ_CHECK(doc.GetNode(name, folder) == first);
        if (IsDir(c)) {
            const QString path = CompilationDocument::NodePath(c);
            const pugi::xml_node found = doc.FindFolder(path);
            FUZZ_CHECK(found && CompilationDocument::NodePath(found) == path);
            CheckFolder(doc, c, budget);
        }
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (4 << 20))
        return 0;
    CompilationDocument doc;
    const QByteArray empty = doc.Serialize();
    QString error;
    if (!doc.LoadFromBytes(fuzz::Bytes(data, size), &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(doc.Serialize() == empty);
        return 0;
    }
    const pugi::xml_node root = doc.RootElement();
    const Totals totals = CompilationDocument::CountTotals(root);
    FUZZ_CHECK(totals.Size >= 0 && totals.Files >= 0 && totals.Folders >= 0);

    const QByteArray saved = doc.Serialize();
    CompilationDocument again;
    FUZZ_CHECK(again.LoadFromBytes(saved, &error));
    FUZZ_CHECK(again.Serialize() == saved);
    FUZZ_CHECK(CompilationDocument::CountTotals(again.RootElement()) == totals);

    int budget = 2000;
    CheckFolder(doc, root, budget);
    FUZZ_CHECK(doc.FindFolder(QStringLiteral("\\")) == root);

    if (const pugi::xml_node first = root.first_child()) {
        const Totals own = CompilationDocument::ItemTotals(first);
        const QString name = Attr(first, "name");
        FUZZ_CHECK(doc.RemoveItem(first) == own);
        Totals left = totals;
        left -= own;
        FUZZ_CHECK(CompilationDocument::CountTotals(root) == left);
        if (const pugi::xml_node next = doc.GetNode(name, root))
            FUZZ_CHECK(!CheckNewName(root, name, doc).isEmpty() && SameName(Attr(next, "name"), name));
    }
    NewItem item;
    item.Name = QStringLiteral("Fuzz Folder");
    if (CheckNewName(root, item.Name, doc).isEmpty()) {
        const pugi::xml_node added = doc.AppendDir(root, item);
        FUZZ_CHECK(doc.GetNode(QStringLiteral("FUZZ folder"), root) == added);
        FUZZ_CHECK(doc.FindFolder(QStringLiteral("\\Fuzz Folder")) == added);
    }
    return 0;
}
