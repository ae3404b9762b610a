#include "imagecopier/CommandLine.h"

namespace drevik {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine c;
    c.ParamDrive = args.value(0);
    if (!c.ParamDrive.isEmpty())
        c.ParamPath = args.value(1);
    c.ParamExit = args.value(2).toUpper();
    return c;
}

namespace {

// The letter of "e", "E" or "E:"; none for anything else.
QChar DriveLetterOf(const QString &param)
{
    const QString p = param.trimmed();
    if (p.isEmpty() || p.size() > 2 || (p.size() == 2 && p.at(1) != QLatin1Char(':')))
        return {};
    const QChar letter = p.at(0).toUpper();
    return letter >= QLatin1Char('A') && letter <= QLatin1Char('Z') ? letter : QChar();
}

}  // namespace

int FindDriveEntry(const QString &param, const QStringList &entries)
{
    const QChar letter = DriveLetterOf(param);
    if (letter.isNull())
        return -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).startsWith(letter))
            return i;
    return -1;
}

QString NoSuchDriveText(const QString &param)
{
    const QChar letter = DriveLetterOf(param);
    if (letter.isNull())
        return QStringLiteral("\"%1\" is no drive letter.").arg(param);
    return QStringLiteral("There is no drive %1:.").arg(letter);
}

}  // namespace drevik
