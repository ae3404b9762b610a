// Tamberin's command line: [type] [path] [image file] [-X].
#pragma once

#include <QString>
#include <QStringList>

namespace tamberin {

struct CommandLine {
    QString CompilationType = QStringLiteral("DATA");   // upper-cased; "DATA" when parameter 1 is missing or empty
    QString ParamPath;                                  // one trailing separator removed, case kept
    QString ParamDest;   // the image file to make at once, absolute (a relative one is taken in the working folder)
    QString ParamExit;   // upper-cased: "-X"
    bool operator==(const CommandLine &) const = default;
};

// `args` are the parameters without the program name. Parameters 2 to 4 are read only when the
// first one is not empty.
CommandLine ParseCommandLine(const QStringList &args);

// Why the command line cannot run as asked, empty when it can; checked before anything runs. A
// switch out of its place or written with blanks (`tamberin TYPE path -X` would make an image named
// "-X"), or an unattended run (-X) that names no image file. The texts end with "No image was
// made.".
QString CommandLineRefusal(const QStringList &args);

// The file system the command-line road chooses by the type word: "UDF" UDF (0), "ISO" ISO (1),
// any other word ("DATA", "BOOT", ...) ISO+UDF (2).
int FileSystemForType(const QString &compilationType);

}   // namespace tamberin
