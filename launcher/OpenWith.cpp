/*
 * Turns the files and folders chosen in the file manager into a start of the kProgram program in
 * DATA mode. PlanCorvaleStart makes each path absolute and chooses between putting one path on the
 * command line and listing several in a temporary file. Run then checks the plan's error and
 * whether the program file exists. It writes any list into the settings folder with WriteTempList
 * and appends the list's path as the last argument, then starts the program through the platform
 * shell. Each failure shows a warning and makes Run return 1.
 */
#include "launcher/OpenWith.h"

#include "common/SettingsPaths.h"
#include "common/compilation/TempList.h"
#include "core/SafeSave.h"
#include "common/unit_Translate.h"
#include "launcher/TaskTable.h"
#include "platform/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace openwith {

namespace {
const QString kProgram = QStringLiteral("corvale");
const QString kMode = QStringLiteral("DATA");
}   // namespace

CorvaleStart PlanCorvaleStart(const QStringList &given, const QString &settingsFolder)
{
    CorvaleStart start;
    QStringList paths;
    // QFileInfo resolves a relative entry against the current working folder: "a.iso" becomes that
    // folder plus "/a.iso". Absolute entries pass unchanged.
    for (const QString &p : given)
        paths << (QDir::isAbsolutePath(p) ? p : QFileInfo(p).absoluteFilePath());
    // No paths gives an empty plan with no arguments, no list and no error, so Run starts the
    // program without arguments.
    if (paths.isEmpty())
        return start;
    // Corvale reads a lone "templist.tmp" (or a list's own name) as a list and a trailing "*" as
    // "every entry of the folder"; such a name goes through a list like several paths do.
    const bool plain = paths.size() == 1 && compilation::TempListFile(paths.first(), settingsFolder).isEmpty()
                       && !paths.first().endsWith(QLatin1Char('*'));
    // A single "/home/u/a.txt" gives the arguments DATA and that path. A single path ending in
    // "*", or one that TempListFile recognises as a list name, takes the list route instead.
    if (plain) {
        start.Arguments = {kMode, paths.first()};
        return start;
    }
    // Line breaks are rejected only on the list route, because each path fills exactly one line of
    // the list; a single plain path never reaches this check.
    for (const QString &p : paths) {
        if (p.contains(QLatin1Char('\n')) || p.contains(QLatin1Char('\r'))) {
            start.Error = unit_Translate::GetLangText(
                              QStringLiteral("Shell"), QStringLiteral("LineBreak"),
                              QStringLiteral("A name with a line break cannot be handed over together with other items:"))
                          + QLatin1Char('\n') + p;
            return start;
        }
    }
    // The list's path is not known yet. Run appends it after WriteTempList succeeds, so Arguments
    // stays incomplete until then.
    start.Arguments = {kMode};
    start.TempList = paths;
    return start;
}

QString WriteTempList(const QString &folder, const QStringList &lines, QString *error)
{
    // The name is taken first (created new, never through something already there), then the
    // list is saved over it in full or not at all.
    QTemporaryFile name(QDir(folder).filePath(QLatin1String(compilation::kOwnTempListPrefix) + QStringLiteral("XXXXXX")
                                              + QLatin1String(compilation::kOwnTempListSuffix)));
    // Without this, the QTemporaryFile destructor would delete the very file whose path is
    // returned.
    name.setAutoRemove(false);
    // When the name cannot be created, nothing exists on disk, so only the template and the reason
    // are reported.
    if (!name.open()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name.fileTemplate(), name.errorString());
        return {};
    }
    const QString path = name.fileName();
    // The handle is closed before SafeSave::WriteFile writes to the same path; the created file
    // only reserves the name.
    name.close();
    // Every line ends with a newline, the last one included: {"/a", "/b"} gives "/a\n/b\n".
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    QString reason;
    if (SafeSave::WriteFile(path, bytes, &reason))
        return path;
    // The reserved name is removed after a failed save, so no empty or partial list stays behind.
    QFile::remove(path);
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return {};
}

int Run(const QString &programFolder, const QStringList &paths)
{
    // Checks run in order: plan, then program file, then list. A rejected plan therefore shows its
    // own message even when the program is missing too.
    CorvaleStart start = PlanCorvaleStart(paths, SettingsPaths::SettingsFolder());
    if (!start.Error.isEmpty()) {
        platform::Messages().Show(nullptr, QMessageBox::Warning, start.Error);
        return 1;
    }
    const QString program = QDir(programFolder).filePath(kProgram);
    if (!QFileInfo(program).isFile()) {
        platform::Messages().Show(nullptr, QMessageBox::Warning, launcher::MissingProgramText(kProgram));
        return 1;
    }
    QString list;
    if (!start.TempList.isEmpty()) {
        QString error;
        // The list is written only when the settings folder exists or can be made. Otherwise error
        // stays empty and the warning names the folder instead.
        if (SettingsPaths::EnsureSettingsFolder())
            list = WriteTempList(SettingsPaths::SettingsFolder(), start.TempList, &error);
        if (list.isEmpty()) {
            platform::Messages().Show(nullptr, QMessageBox::Warning,
                                      unit_Translate::GetLangText(QStringLiteral("Shell"), QStringLiteral("NoList"),
                                                                  QStringLiteral(
                                                                      "The list of the chosen items could not be written:"))
                                          + QLatin1Char('\n') + (error.isEmpty() ? SettingsPaths::SettingsFolder() : error));
            return 1;
        }
        // The list path becomes the last argument, after DATA.
        start.Arguments << list;
    }
    if (!platform::Shell().StartProgram(program, start.Arguments)) {
        if (!list.isEmpty())
            QFile::remove(list);   // nobody will read it
        platform::Messages().Show(nullptr, QMessageBox::Warning, launcher::NotStartedText(kProgram));
        return 1;
    }
    return 0;
}

}   // namespace openwith
