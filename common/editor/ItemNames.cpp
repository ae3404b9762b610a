/*
 * Checks names typed for new or renamed compilation items, and supplies the default new-folder
 * name and the problem messages. FormProblem tests the name on its own: blank, forbidden
 * characters or ".", and length. CheckNewFolderName and CheckRename then look for a clash in the
 * folder through the document's GetNode lookup. Messages come from the language file, with the
 * English text as fallback.
 */
#include "common/editor/ItemNames.h"

#include "common/unit_Translate.h"

namespace editor {

using compilation::Attr;
using compilation::IsDir;

QString NameProblemText(NameProblem problem)
{
    using unit_Translate::GetLangText;
    switch (problem) {
    case NameProblem::InvalidFileName:
        return GetLangText(QStringLiteral("Messages2"), QStringLiteral("InvalidChar1"),
                           QStringLiteral("The file name contains invalid characters."));
    case NameProblem::InvalidFolderName:
        return GetLangText(QStringLiteral("Messages2"), QStringLiteral("InvalidChar"),
                           QStringLiteral("The folder name contains invalid characters."));
    case NameProblem::FileExists:
        return GetLangText(QStringLiteral("Messages2"), QStringLiteral("FileExists"),
                           QStringLiteral("File with this name already exists."));
    case NameProblem::FolderExists:
        return GetLangText(QStringLiteral("Messages2"), QStringLiteral("FolderExists"),
                           QStringLiteral("Folder with this name already exists."));
    case NameProblem::TooLong:
        return GetLangText(QStringLiteral("Messages2"), QStringLiteral("NameTooLong"),
                           QStringLiteral("The name is longer than a disc holds (%1 bytes)."))
            .arg(compilation::kMaxNameBytes);
    case NameProblem::None:
    case NameProblem::Empty: break;
    }
    return {};
}

bool HasInvalidNameChar(const QString &name)
{
    // Each character of the name is tested against this set.
    static const QString invalid = QStringLiteral("\"*/:<>?\\|");
    for (const QChar c : name)
        if (invalid.contains(c))
            return true;
    return false;
}

QString DefaultFolderName(const compilation::CompilationDocument &doc, pugi::xml_node folder)
{
    const QString base = QStringLiteral("New Folder");
    if (!doc.GetNode(base, folder))
        return base;
    // Counts up from 2 until GetNode finds no item of that name. For example, with "New Folder"
    // and "New Folder (2)" taken, the result is "New Folder (3)".
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!doc.GetNode(name, folder))
            return name;
    }
}

namespace {

// The clash is reported by the kind of the item already there, not the kind of the new one.
NameProblem ClashWith(pugi::xml_node existing) { return IsDir(existing) ? NameProblem::FolderExists : NameProblem::FileExists; }

// Problems of the name itself, before any comparison with the folder's items.
NameProblem FormProblem(const QString &name, bool isFolder)
{
    // Names of blanks only, such as "   ", count as Empty. Other names keep their spaces, since
    // only the test trims.
    if (name.trimmed().isEmpty())
        return NameProblem::Empty;
    // ".." passes this test; each caller refuses it separately.
    if (HasInvalidNameChar(name) || name == QLatin1String("."))
        return isFolder ? NameProblem::InvalidFolderName : NameProblem::InvalidFileName;
    if (compilation::NameTooLong(name))
        return NameProblem::TooLong;
    return NameProblem::None;
}

}   // namespace

NameProblem CheckNewFolderName(const compilation::CompilationDocument &doc, pugi::xml_node folder, const QString &name)
{
    if (const NameProblem p = FormProblem(name, true); p != NameProblem::None)
        return p;
    // ".." is no item of the document, so GetNode would not find it. It is refused as an existing
    // folder.
    if (name == QLatin1String(".."))   // the list's own ".." row
        return NameProblem::FolderExists;
    if (const pugi::xml_node existing = doc.GetNode(name, folder))
        return ClashWith(existing);
    return NameProblem::None;
}

RenameCheck CheckRename(const compilation::CompilationDocument &doc, pugi::xml_node item, const QString &newName)
{
    const bool isFolder = IsDir(item);
    const NameProblem exists = isFolder ? NameProblem::FolderExists : NameProblem::FileExists;
    if (const NameProblem p = FormProblem(newName, isFolder); p != NameProblem::None)
        return {p, false};
    const QString oldName = Attr(item, "name");
    // A change of case only, for example "Readme" to "README", skips the clash test and is flagged
    // caseOnly.
    if (newName != oldName && compilation::SameName(newName, oldName))
        return {NameProblem::None, true};
    // Unlike CheckNewFolderName, the clash is named by the kind of the renamed item, whatever the
    // kind of the item found.
    if (newName == QLatin1String("..") || doc.GetNode(newName, item.parent()))
        return {exists, false};
    return {};
}

}   // namespace editor
