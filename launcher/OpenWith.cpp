#include "launcher/OpenWith.h"

#include "common/SettingsPaths.h"
#include "common/compilation/TempList.h"
#include "common/core/SafeSave.h"
#include "common/unit_Translate.h"
#include "launcher/TaskTable.h"
#include "platform/Services.h"

#include <QDir>
#include <QFileInfo>

namespace openwith {

namespace {
const QString kProgram = QStringLiteral("corvale");
const QString kMode = QStringLiteral("DATA");
const QString kTempList = QString::fromLatin1(compilation::kTempListName);
}  // namespace

CorvaleStart PlanCorvaleStart(const QStringList &given)
{
    CorvaleStart start;
    QStringList paths;
    for (const QString &p : given)
        paths << (QDir::isAbsolutePath(p) ? p : QFileInfo(p).absoluteFilePath());
    if (paths.isEmpty())
        return start;
    // Corvale reads a lone "templist.tmp" as the list and a trailing "*" as "every entry of the
    // folder"; such a name goes through the list like several paths do.
    const bool plain = paths.size() == 1 && QFileInfo(paths.first()).fileName() != kTempList &&
                       !paths.first().endsWith(QLatin1Char('*'));
    if (plain) {
        start.Arguments = {kMode, paths.first()};
        return start;
    }
    for (const QString &p : paths) {
        if (p.contains(QLatin1Char('\n')) || p.contains(QLatin1Char('\r'))) {
            start.Error = unit_Translate::GetLangText(QStringLiteral("Shell"), QStringLiteral("LineBreak"),
                                                      QStringLiteral("A name with a line break cannot be handed over together with other items:")) +
                          QLatin1Char('\n') + p;
            return start;
        }
    }
    start.Arguments = {kMode, kTempList};
    start.TempList = paths;
    return start;
}

bool WriteTempList(const QString &folder, const QStringList &lines, QString *error)
{
    const QString path = QDir(folder).filePath(kTempList);
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    QString reason;
    if (SafeSave::WriteFile(path, bytes, &reason))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return false;
}

int Run(const QString &programFolder, const QStringList &paths)
{
    const CorvaleStart start = PlanCorvaleStart(paths);
    if (!start.Error.isEmpty()) {
        platform::Messages().Show(nullptr, QMessageBox::Warning, start.Error);
        return 1;
    }
    const QString program = QDir(programFolder).filePath(kProgram);
    if (!QFileInfo(program).isFile()) {
        platform::Messages().Show(nullptr, QMessageBox::Warning, launcher::MissingProgramText(kProgram));
        return 1;
    }
    if (!start.TempList.isEmpty()) {
        QString error;
        if (!SettingsPaths::EnsureSettingsFolder() ||
            !WriteTempList(SettingsPaths::SettingsFolder(), start.TempList, &error)) {
            platform::Messages().Show(nullptr, QMessageBox::Warning,
                                      unit_Translate::GetLangText(QStringLiteral("Shell"), QStringLiteral("NoList"),
                                                                  QStringLiteral("The list of the chosen items could not be written:")) +
                                          QLatin1Char('\n') + (error.isEmpty() ? SettingsPaths::SettingsFolder() : error));
            return 1;
        }
    }
    if (!platform::Shell().StartProgram(program, start.Arguments)) {
        platform::Messages().Show(nullptr, QMessageBox::Warning, launcher::NotStartedText(kProgram));
        return 1;
    }
    return 0;
}

}  // namespace openwith
