/*
 * Installs and removes the per-user desktop entries that hook the context-menu helper into the
 * file manager. Register reads each template from the program folder and replaces @HELPER@ with
 * the helper path. FillTemplate applies two layers to that path: quoting for an Exec key by
 * ExecArgument, then escaping as a string value. The result is saved under the data home folder;
 * Unregister deletes the same targets. SplitExec undoes both layers, turning a stored Exec value
 * back into its arguments.
 */
#include "launcher/ShellIntegration.h"

#include "core/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShell, "qm.launcher.shell")

namespace shellintegration {

const std::vector<Entry> &Entries()
{
    // This order is the order in which Register writes and Unregister removes. A failure stops at
    // that entry and leaves later entries untouched.
    static const std::vector<Entry> entries = {
        {"quellmore-corvale.desktop", "applications/quellmore-corvale.desktop", false},
        {"quellmore-servicemenu.desktop", "kio/servicemenus/quellmore-corvale.desktop", true},
    };
    return entries;
}

QString DataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated like an empty one; for example, "share" falls back to
    // the home folder's .local/share.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString TargetPath(const Entry &entry) { return DataHome() + QLatin1Char('/') + QString::fromLatin1(entry.Target); }

QString TemplatePath(const QString &programFolder, const Entry &entry)
{
    return QDir(programFolder).filePath(QStringLiteral("templates/") + QString::fromLatin1(entry.Template));
}

QString HelperPath(const QString &programFolder) { return QDir(programFolder).filePath(QStringLiteral("nimbrel")); }

bool IsRegistered()
{
    // One existing target is enough, so a partly written or partly removed set still counts as
    // registered.
    for (const Entry &e : Entries())
        if (QFileInfo::exists(TargetPath(e)))
            return true;
    return false;
}

QString ExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString text = argument;
    // Percent signs are doubled first, because a lone % starts a field code in an Exec key.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument must be quoted, or it would vanish between separators.
    bool quote = text.isEmpty();
    for (QChar c : text)
        quote |= reserved.contains(c);
    if (!quote)
        return text;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        // Inside the double quotes only these four characters get a backslash: a b$c becomes "a
        // b\$c", quotes included.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString FillTemplate(const QString &text, const QString &helperPath)
{
    QString value = ExecArgument(helperPath);
    // The backslash is doubled before the other escapes are added; in the reverse order, the
    // backslashes they add would be doubled too.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    QString result = text;
    result.replace(QStringLiteral("@HELPER@"), value);
    return result;
}

QStringList SplitExec(const QString &value)
{
    // First the escapes of a string value, then the quoting of the Exec key.
    QString exec;
    // Reverses the value escaping: \s, \n, \t and \r become their characters, any other escaped
    // character stands for itself, and a trailing lone backslash is kept.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            exec += c;
            continue;
        }
        const QChar n = value.at(++i);
        exec += n == QLatin1Char('n')   ? QChar(u'\n')
                : n == QLatin1Char('t') ? QChar(u'\t')
                : n == QLatin1Char('r') ? QChar(u'\r')
                : n == QLatin1Char('s') ? QChar(u' ')
                                        : n;
    }
    QStringList args;
    QString current;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // Inside quotes a backslash takes the next character literally. Outside quotes,
        // backslashes are copied like any other character.
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            // An opening quote also starts an argument, so "" yields one empty argument rather
            // than none.
            quoted = inArg = true;
        } else if (c == QLatin1Char(' ')) {
            // Only spaces separate arguments. A run of spaces produces no empty arguments, because
            // inArg is already false after the first space.
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    return args;
}

bool Register(const QString &programFolder, QString *error)
{
    const QString helper = HelperPath(programFolder);
    // A missing or non-executable helper is not treated as an error: nothing is written, a warning
    // is logged and Register reports success.
    if (!QFileInfo(helper).isExecutable()) {
        qCWarning(lcShell) << "no context-menu helper in" << programFolder;
        return true;
    }
    for (const Entry &e : Entries()) {
        QFile source(TemplatePath(programFolder, e));
        if (!source.exists()) {
            qCInfo(lcShell) << "no template" << source.fileName() << "- skipped";
            continue;
        }
        const QString target = TargetPath(e);
        QString reason;
        if (!source.open(QIODevice::ReadOnly)) {
            reason = source.errorString();
        } else if (!QDir().mkpath(QFileInfo(target).path())) {
            reason = QStringLiteral("the folder cannot be made");
        } else {
            const QByteArray bytes = FillTemplate(QString::fromUtf8(source.readAll()), helper).toUtf8();
            // Execute bits are added only after a successful save, and only to entries marked
            // Executable.
            if (SafeSave::WriteFile(target, bytes, &reason) && e.Executable)
                QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
        }
        // A read, folder or save failure leaves reason set and ends Register at once, with error
        // naming the target file.
        if (!reason.isEmpty()) {
            if (error)
                *error = target + QStringLiteral(": ") + reason;
            return false;
        }
    }
    return true;
}

bool Unregister(QString *error)
{
    for (const Entry &e : Entries()) {
        QFile target(TargetPath(e));
        // A target that is already gone counts as removed.
        if (target.exists() && !target.remove()) {
            if (error)
                *error = target.fileName() + QStringLiteral(": ") + target.errorString();
            return false;
        }
    }
    return true;
}

}   // namespace shellintegration
