/*
 * Finds external programs on PATH or in the sbin folders, decides whether a missing one skips the
 * running QTest test or fails it, and runs a program to its end while collecting what it printed.
 * RequireTools and ToolLacks both report through Missing, which asks ToolsRequired each time, so
 * the CI variables are read when a test checks its tools. RunProcess resolves a bare name through
 * ToolPath, starts the program, feeds its input, closes its standard input and waits up to the
 * time limit. It kills the program on overrun and then fills a ProcessRun from how it ended.
 */
#include "tests/support/Tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace qmtest {

namespace {

bool IsOn(const char *variable)
{
    // Case and surrounding blanks are ignored, so "FALSE " counts as off while "yes" or "true"
    // counts as on; an unset variable is off.
    const QString value = qEnvironmentVariable(variable).trimmed().toLower();
    return !value.isEmpty() && value != QLatin1String("0") && value != QLatin1String("false");
}

// Skips, or fails under CI, with `message`.
void Missing(const QString &message, const char *file, int line)
{
    if (ToolsRequired())
        QTest::qFail(qPrintable(message + QStringLiteral(" (a CI run needs every tool: scripts/setup.sh installs them)")), file,
                     line);
    else
        QTest::qSkip(qPrintable(message), file, line);
}

}   // namespace

bool ToolsRequired() { return IsOn("CI") || IsOn("QM_CI"); }

QString ToolPath(const QString &program)
{
    const QString onPath = QStandardPaths::findExecutable(program);
    if (!onPath.isEmpty())
        return onPath;
    // The sbin folders are searched only when PATH has no match, so a copy on PATH always wins.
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
    // Every missing program is named in one message, in the order given, e.g. "not installed: 7z,
    // udfinfo".
    Missing(QStringLiteral("not installed: %1").arg(missing.join(QStringLiteral(", "))), file, line);
    return false;
}

void ToolLacks(const QString &what, const char *file, int line) { Missing(what, file, line); }

ProcessRun RunProcess(const QString &program, const QStringList &args, const RunOptions &options)
{
    QString path = program;
    // A name with a slash is used as given; a bare name that is not found stays bare, so start
    // fails and the run reports "did not start".
    if (!program.contains(QLatin1Char('/')) && !ToolPath(program).isEmpty())
        path = ToolPath(program);
    QProcess p;
    p.setProcessChannelMode(options.separateErrors ? QProcess::SeparateChannels : QProcess::MergedChannels);
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    if (options.environment)
        p.setProcessEnvironment(*options.environment);
    p.start(path, args);
    ProcessRun run;
    if (!p.waitForStarted()) {
        run.output = QStringLiteral("%1 did not start: %2").arg(program, p.errorString());
        return run;
    }
    run.started = true;
    if (!options.input.isEmpty())
        p.write(options.input);
    // Standard input is closed even when no input was given, so a program that reads it sees its
    // end instead of waiting out the time limit.
    p.closeWriteChannel();
    run.finished = p.waitForFinished(options.timeoutMs);
    if (!run.finished) {
        p.kill();
        // Waiting after the kill lets the output read below include what the program wrote before
        // it was stopped.
        p.waitForFinished();
    }
    run.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (options.separateErrors)
        run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    // On a timeout or a crash the note is appended after the program's own output and exitCode
    // stays -1.
    if (!run.finished)
        run.output += QStringLiteral("\n%1 was stopped after %2 ms").arg(program).arg(options.timeoutMs);
    else if (p.exitStatus() == QProcess::CrashExit)
        run.output += QStringLiteral("\n%1 crashed").arg(program);
    else
        run.exitCode = p.exitCode();
    // Because exitCode is set only on a normal end, ok is false after a failed start, a timeout or
    // a crash.
    run.ok = run.exitCode == 0;
    return run;
}

}   // namespace qmtest
