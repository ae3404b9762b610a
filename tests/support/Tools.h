// The external programs the tests make fixtures with and read our images back with (xorriso,
// isoinfo, 7z, udfinfo, udfclient, ffmpeg, dvdauthor, cd-info, ...). scripts/setup.sh installs
// every one of them. On a developer's machine a test whose tool is missing is skipped; under CI
// (the environment variable CI or QM_CI set, as .ci/run does) it fails, so that a machine without
// the tool cannot pass by skipping.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace qmtest {

// True under CI: a missing tool fails the test instead of skipping it.
bool ToolsRequired();

// The full path of an installed program: looked up on PATH, then in /usr/sbin and /sbin (where
// mkudffs and blkid live, often not on a user's PATH); empty when it is not installed.
QString ToolPath(const QString &program);

// Marks the running test skipped (failed under CI) when one of the programs is missing and
// returns false; the caller returns at once. Use it through QM_REQUIRE_TOOLS.
bool RequireTools(std::initializer_list<QString> programs, const char *file, int line);

// Marks the running test skipped (failed under CI) because an installed tool lacks what the test
// needs (an encoder, a format). Use it through QM_TOOL_LACKS.
void ToolLacks(const QString &what, const char *file, int line);

struct RunOptions {
    int timeoutMs = 120000;   // the program is killed when it runs longer
    QByteArray input;         // written to its standard input, which is then closed
    QString workingDirectory;
    bool separateErrors = false;                      // standard error apart in ProcessRun::errors
    std::optional<QProcessEnvironment> environment;   // the test's own environment when not set
};

struct ProcessRun {
    bool started = false;
    bool finished = false;   // ended within the time limit
    int exitCode = -1;       // -1 when it did not start, crashed or was killed
    bool ok = false;         // started, ended by itself with exit code 0
    QString output;          // standard output, and standard error unless separated
    QString errors;
};

// Runs a program to its end and collects what it printed. A program named without a folder is
// looked up as ToolPath does; one that cannot start reports so in `output`.
ProcessRun RunProcess(const QString &program, const QStringList &args, const RunOptions &options = {});

}   // namespace qmtest

// QM_REQUIRE_TOOLS("xorriso", "isoinfo"); at the start of a test function: the test goes on only
// when every program is installed.
#define QM_REQUIRE_TOOLS(...)                                                                                                    \
    do {                                                                                                                         \
        if (!::qmtest::RequireTools({__VA_ARGS__}, __FILE__, __LINE__))                                                          \
            return;                                                                                                              \
    } while (false)

// QM_TOOL_LACKS("this ffmpeg cannot write tone.ape"); ends the test as skipped, failed under CI.
#define QM_TOOL_LACKS(what)                                                                                                      \
    do {                                                                                                                         \
        ::qmtest::ToolLacks(what, __FILE__, __LINE__);                                                                           \
        return;                                                                                                                  \
    } while (false)
