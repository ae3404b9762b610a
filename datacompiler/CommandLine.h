// Corvale's command line: [type] [path] [drive letter] [-B | -M | -BM] [disc name] [-X].
#pragma once

#include <QString>
#include <QStringList>

namespace corvale {

struct CommandLine {
    QString CompilationType = QStringLiteral("DATA");   // upper-cased; "DATA" when parameter 1 is missing or empty
    QString ParamPath;    // trailing delimiter removed, case kept
    QString ParamDrive;   // upper-cased
    QString ParamBurn;    // upper-cased: "-B", "-M" or "-BM"
    QString ParamName;    // unchanged
    QString ParamExit;    // upper-cased: "-X"
    bool operator==(const CommandLine &) const = default;
};

// `args` are the parameters without the program name. Parameters 2 to 6 are read only when the
// first one is not empty.
CommandLine ParseCommandLine(const QStringList &args);

}  // namespace corvale

