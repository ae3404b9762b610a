#include "tests/support/Tools.h"

#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace qmtest {

namespace {

bool IsOn(const char *variable)
{
    const QString value = qEnvironmentVariable(variable).trimmed().toLower();
    return !value.isEmpty() && value != QLatin1String("0") && value != QLatin1String("false");
}

// Skips, or fails under CI, with `message`.
void Missing(const QString &message, const char *file, int line)
{
    if (ToolsRequired())
        QTest::qFail(qPrintable(message + QStringLiteral(" (a CI run needs every tool: scripts/setup.sh installs them)")),
                     file, line);
    else
        QTest::qSkip(qPrintable(message), file, line);
}

}  // namespace

bool ToolsRequired() { return IsOn("CI") || IsOn("QM_CI"); }

QString ToolPath(const QString &program)
{
    const QString onPath = QStandardPaths::findExecutable(program);
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

bool RequireTools(std::initializer_list<QString> programs, const char *file, int line)
{
    QStringList missing;
    for (const QString &program : programs)
        if (ToolPath(program).isEmpty())
            missing << program;
    if (missing.isEmpty())
        return true;
    Missing(QStringLiteral("not installed: %1").arg(missing.join(QStringLiteral(", "))), file, line);
    return false;
}

void ToolLacks(const QString &what, const char *file, int line) { Missing(what, file, line); }

}  // namespace qmtest
