/*
 * Checks a task program's arguments for switches standing out of place and refuses such a command
 * line before the program starts. SwitchOf normalises one parameter, and PlaceOf and PlacesOf
 * describe what each place of a form takes. MisplacedSwitch walks the arguments against a
 * CommandLineShape. RefuseCommandLine runs a refusal builder while the language file is active,
 * then reports the reason on standard error and in the log file.
 */
#include "common/burn/CommandLineForm.h"

#include "common/burn/BurnLog.h"
#include "common/burn/JobLog.h"
#include "common/unit_Translate.h"

#include <QCoreApplication>

#include <cstdio>

namespace burn {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

QString SwitchOf(const QString &param)
{
    // For example, " -bm " gives "-BM", and "-BX" gives an empty string.
    const QString read = param.trimmed().toUpper();
    for (const char *s : {"-B", "-M", "-BM", "-X"})
        if (read == QLatin1String(s))
            return read;
    return {};
}

ParamPlace PlaceOf(Param param)
{
    switch (param) {
    case Param::CompilationType: return {T("Messages2", "PlaceType", "the compilation type"), {}};
    case Param::Path: return {T("Messages2", "PlacePath", "the path"), {}};
    case Param::DriveLetter: return {T("Messages2", "PlaceDrive", "the drive letter"), {}};
    case Param::BurnSwitch:
        return {T("Messages2", "PlaceBurnSwitch", "the burn switch -B, -M or -BM"),
                {QStringLiteral("-B"), QStringLiteral("-M"), QStringLiteral("-BM")}};
    case Param::DiscName: return {T("Messages2", "PlaceDiscName", "the disc name"), {}};
    case Param::ImageFile: return {T("Messages2", "PlaceImage", "the image file"), {}};
    case Param::ExitSwitch: return {T("Messages2", "PlaceExitSwitch", "the exit switch -X"), {QStringLiteral("-X")}};
    }
    return {};
}

QList<ParamPlace> PlacesOf(std::initializer_list<Param> params)
{
    QList<ParamPlace> places;
    for (const Param p : params)
        places << PlaceOf(p);
    return places;
}

QString CommandLineFormText(const QString &form)
{
    return T("Messages2", "CommandLineForm", "The command line is: %1.").arg(form);
}

QString MisplacedSwitch(const QStringList &args, const CommandLineShape &shape)
{
    // With emptyFirstEndsIt and an empty first argument, only place 1 is kept, so a switch from
    // parameter 2 on is reported as not read.
    const bool emptyFirst = shape.emptyFirstEndsIt && !args.isEmpty() && args.at(0).isEmpty();
    const QList<ParamPlace> places = emptyFirst ? shape.places.mid(0, 1) : shape.places;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString s = SwitchOf(args.at(i));
        if (s.isEmpty())
            continue;
        const QString number = QString::number(i + 1);
        QString why;
        // Beyond the last place: for example, "-X" as parameter 4 of a form with three places.
        if (i >= places.size())
            why = T("Messages2", "SwitchNotRead", "Parameter %1 is the switch %2, but %3.")
                      .arg(number, s,
                           emptyFirst ? T("Messages2", "EmptyFirst", "nothing after an empty first parameter is read")
                                      : T("Messages2", "NotRead", "the command line reads no parameter there"));
        else if (!places.at(i).switches.contains(s))
            why = T("Messages2", "SwitchMisplaced", "Parameter %1 is the switch %2, where %3 belongs.")
                      .arg(number, s, places.at(i).what);
        else if (!places.at(i).text && args.at(i).toUpper() != s)
            why = T("Messages2", "SwitchBlanks", "Parameter %1 is the switch %2 with blanks around it (\"%3\"): write it as %2.")
                      .arg(number, s, args.at(i));
        // Only the first offending parameter is reported.
        if (!why.isEmpty())
            return why + QLatin1Char(' ') + CommandLineFormText(shape.form);
    }
    return {};
}

QString WithOutcome(const QString &refusal, const QString &outcome)
{
    return refusal.isEmpty() ? refusal : refusal + QLatin1Char(' ') + outcome;
}

bool RefuseCommandLine(const std::function<QString()> &refusal)
{
    // The texts of the program's language file, as its window would show them.
    QString langFile;
    // The language source is set only while refusal() runs and is cleared afterwards, so the texts
    // it looks up come from the program's language file.
    int codePage = 0;
    unit_Translate::GetTranslation(langFile, codePage);
    unit_Translate::SetLanguageSource(&langFile, &codePage);
    const QString reason = refusal();
    unit_Translate::SetLanguageSource(nullptr, nullptr);
    if (reason.isEmpty())
        return false;
    // Line breaks become spaces so that the reason stays a single stamped line on standard error
    // and in the log.
    const QString line = Stamped(QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    QString error;
    // A failed save is reported on standard error as well, but the command line is still refused.
    if (!SaveLogText(line + QLatin1Char('\n'), QString(), &error))
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(error));
    std::fflush(stderr);
    return true;
}

}   // namespace burn
