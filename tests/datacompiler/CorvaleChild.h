// The corvale program run as a user runs it from a shell: a child process on emulated drives, with
// its settings, its log and its temporary folder in a folder of its own. The suites of this folder
// that start the program share it.
#pragma once

#include "common/IniFile.h"
#include "tests/support/Files.h"
#include "tests/support/Unreadable.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvaletest {

constexpr int kRunLimitMs = 120000;   // generous upper bound of one burn

struct ChildRun {
    bool ended = false;
    int exitCode = -1;
    QString output;                            // what it printed (standard output and error together)
    QString errors;                            // standard error alone (not kept apart on a small file system)
    QString log;                               // its saved log file
    QString appData;                           // its APPDATA folder
    QMap<QString, QByteArray> appDataBefore;   // what that folder held when the child started
};

struct ChildOptions {
    // The settings the child finds (the shared setting Sleep is off; add what the test needs).
    std::function<void(IniFile &)> settings;
    // >= 0: the settings folder lies on a small file system with that many bytes free.
    qint64 tinyFree = -1;
    // Run as a user that the mode bits hold for, also when the test runs as root.
    bool withoutAccessOverride = false;
    // How long the child may run before it counts as hanging and is killed.
    int limitMs = kRunLimitMs;
    // The child's working folder; empty: the test's own.
    QString workingDirectory;
};

// Runs corvale with `args` on the drives of `description`; `folder` holds the child's APPDATA.
inline ChildRun RunCorvale(const QString &folder, const QString &description, const QStringList &args,
                           const ChildOptions &options = {})
{
    const QString appData = folder + QStringLiteral("/child");
    const QString settingsFolder = appData + QStringLiteral("/Quellmore/Quellmore/");
    QDir().mkpath(settingsFolder);
    QFile::remove(settingsFolder + QStringLiteral("log.txt"));
    {
        IniFile ini(settingsFolder + QStringLiteral("quellmore.ini"));
        ini.WriteBool(QStringLiteral("Quellmore"), QStringLiteral("Sleep"), false);
        if (options.settings)
            options.settings(ini);
        if (!ini.UpdateFile())
            qFatal("cannot write the settings of the child");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appData);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUELLMORE_EMULATED_DRIVES"), description);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString program = QStringLiteral(QM_BIN_DIR "/corvale");
    ChildRun run;
    run.appData = appData;
    run.appDataBefore = qmtest::TreeContents(appData);
    if (options.tinyFree >= 0) {
        run.exitCode = TinyFileSystem::Run(settingsFolder, 1 << 20, options.tinyFree, program, args, env, &run.output,
                                           options.limitMs);
        run.ended = run.exitCode != -1;
        run.log = qmtest::ReadText(settingsFolder + QStringLiteral("log.txt"));
        return run;
    }
    const qmtest::Command command = options.withoutAccessOverride ? qmtest::WithoutAccessOverride(program, args)
                                                                  : qmtest::Command{program, args};
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(options.workingDirectory);
    p.start(command.program, command.args);
    if (!p.waitForStarted())
        return run;
    run.ended = p.waitForFinished(options.limitMs);
    if (!run.ended) {
        p.kill();
        p.waitForFinished();
    }
    run.errors = QString::fromLocal8Bit(p.readAllStandardError());
    run.output = QString::fromLocal8Bit(p.readAllStandardOutput()) + run.errors;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.log = qmtest::ReadText(settingsFolder + QStringLiteral("log.txt"));
    return run;
}

}   // namespace corvaletest
