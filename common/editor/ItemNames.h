// Names that the user types for a new or renamed item of the compilation.
//
// A name may not be empty or blank, may not hold any of  " * / : < > ? \ |, may not be "." or
// "..", and may not be longer than a disc holds (255 bytes in UTF-8: a file list holding it would
// not open again). Within one folder names are compared ignoring the case of A-Z only, and no item may take
// the name of another item of its folder, whatever the kinds of the two (a folder named like a
// file would give the disc two entries of one name).
#pragma once

#include "common/compilation/CompilationDocument.h"

#include <QString>

namespace editor {

enum class NameProblem {
    None,
    Empty,               // blank: the command silently does nothing
    InvalidFileName,     // "The file name contains invalid characters."
    InvalidFolderName,   // "The folder name contains invalid characters."
    FileExists,          // "File with this name already exists."
    FolderExists,        // "Folder with this name already exists."
    TooLong,             // longer than a disc holds (compilation::kMaxNameBytes)
};

// The message box text of a problem (language file, section Messages2); empty for None and Empty.
QString NameProblemText(NameProblem problem);

bool HasInvalidNameChar(const QString &name);

// "New Folder", else "New Folder (2)", "New Folder (3)", ...: the first name no item of `folder`
// has; the start text of the new-folder input.
QString DefaultFolderName(const compilation::CompilationDocument &doc, pugi::xml_node folder);

// Checks the name of a folder to be made in `folder`. A clash names the kind of the item that is
// already there.
NameProblem CheckNewFolderName(const compilation::CompilationDocument &doc, pugi::xml_node folder, const QString &name);

struct RenameCheck {
    NameProblem problem = NameProblem::None;
    // The new name differs from the old one only in the case of A-Z: renamed in place, the list
    // keeps its order.
    bool caseOnly = false;
};

// Checks a new name for `item`. The unchanged name counts as a clash with the item itself, so the
// user learns that nothing was renamed. Problems are named by the kind of `item`.
RenameCheck CheckRename(const compilation::CompilationDocument &doc, pugi::xml_node item, const QString &newName);

}   // namespace editor
