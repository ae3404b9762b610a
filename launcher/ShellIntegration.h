// The file-manager integration switched by the Settings dialog: per-user desktop entries under
// $XDG_DATA_HOME that offer the chosen files and folders to Corvale as a data compilation, an
// "Open With" application entry and a KDE service menu. Each is made from its template in the
// program folder's templates/; a missing template skips that entry. "Registered" means at least
// one of the entries exists.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace shellintegration {

struct Entry {
    const char *Template;   // file name in <program folder>/templates/
    const char *Target;     // path below the data home folder
    bool Executable;        // KDE runs a per-user service menu only when it is executable
};
const std::vector<Entry> &Entries();

// $XDG_DATA_HOME, or ~/.local/share when it is not set or not absolute.
QString DataHome();
QString TargetPath(const Entry &entry);
QString TemplatePath(const QString &programFolder, const Entry &entry);
// The context-menu helper the entries start (it hands the paths to Corvale).
QString HelperPath(const QString &programFolder);

bool IsRegistered();

// Writes every entry whose template exists (none when the helper is missing). False with `error`
// when an entry cannot be written.
bool Register(const QString &programFolder, QString *error = nullptr);
// Removes every entry that exists. False with `error` when one cannot be removed.
bool Unregister(QString *error = nullptr);

// One argument of a desktop entry's Exec key, quoted by the entry rules where needed (without
// the escaping of the key's value; see FillTemplate).
QString ExecArgument(const QString &argument);
// The template's text with "@HELPER@" replaced by the quoted helper path, escaped as a value.
QString FillTemplate(const QString &text, const QString &helperPath);
// Splits an Exec value into its arguments (the inverse of the quoting, field codes kept).
QStringList SplitExec(const QString &value);

}   // namespace shellintegration
