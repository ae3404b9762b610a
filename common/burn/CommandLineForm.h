// The form of a task program's command line: where its switches (-B, -M, -BM, -X) may stand, and
// the refusal of a command line that cannot run as asked before anything of the program runs. A
// switch in the place of a path, a drive letter or another switch would be taken for what belongs
// there (an image file named "-X") or dropped (an unattended run that never ends).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace burn {

// The switch a parameter is, read as the programs read their switches (upper-cased) and without
// blanks around it: "-x" and " -X" are -X. Empty when it is none of -B, -M, -BM and -X.
QString SwitchOf(const QString &param);

// What belongs in a parameter's place (for the message: "the drive letter") and the switches that
// may stand there (none for a value such as a path). In a place of free text (a disc name) the
// switches it takes are taken as the text they are.
struct ParamPlace {
    QString what;
    QStringList switches;
    bool text = false;
};

// The places the programs' command lines have.
enum class Param { CompilationType, Path, DriveLetter, BurnSwitch, DiscName, ImageFile, ExitSwitch };
ParamPlace PlaceOf(Param param);
QList<ParamPlace> PlacesOf(std::initializer_list<Param> params);

// The form of a program's command line: what belongs in each place (parameter 1 first; nothing
// after them is read) and the whole command line as the messages show it. A compilation program
// reads nothing after an empty first parameter (`emptyFirstEndsIt`).
struct CommandLineShape {
    QList<ParamPlace> places;
    QString form;
    bool emptyFirstEndsIt = false;
};

// Why a command line cannot run as asked for a switch, empty when every switch stands where it
// belongs: the first parameter that is a switch in a place that takes no such switch, or where
// nothing is read, or a switch written with blanks around it. The reason ends with the form.
QString MisplacedSwitch(const QStringList &args, const CommandLineShape &shape);

// `refusal` followed by `outcome` ("Nothing was burned."); empty when `refusal` is.
QString WithOutcome(const QString &refusal, const QString &outcome);

// "The command line is: " + form + ".": how a refusal shows the form.
QString CommandLineFormText(const QString &form);

// Ends a program whose command line cannot run as asked, before its window or its engine starts:
// when `refusal` (which may look up texts in the language file of the program folder) gives a
// reason, it goes to standard error and, stamped with the time, becomes the whole log.txt. True
// then: the program writes nothing else and exits with status 1.
bool RefuseCommandLine(const std::function<QString()> &refusal);

}   // namespace burn
