// The external programs the tests make fixtures with and read our images back with (xorriso,
// isoinfo, 7z, udfinfo, udfclient, ffmpeg, dvdauthor, cd-info, ...). scripts/setup.sh installs
// every one of them. On a developer's machine a test whose tool is missing is skipped; under CI
// (the environment variable CI or QM_CI set, as .ci/run does) it fails, so that a machine without
// the tool cannot pass by skipping.
#pragma once

#include <QString>

#include <initializer_list>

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

}  // namespace qmtest

// QM_REQUIRE_TOOLS("xorriso", "isoinfo"); at the start of a test function: the test goes on only
// when every program is installed.
#define QM_REQUIRE_TOOLS(...)                                                                       \
    do {                                                                                           \
        if (!::qmtest::RequireTools({__VA_ARGS__}, __FILE__, __LINE__))                            \
            return;                                                                                \
    } while (false)

// QM_TOOL_LACKS("this ffmpeg cannot write tone.ape"); ends the test as skipped, failed under CI.
#define QM_TOOL_LACKS(what)                                                                         \
    do {                                                                                           \
        ::qmtest::ToolLacks(what, __FILE__, __LINE__);                                             \
        return;                                                                                    \
    } while (false)
