/*
 * Reads a command-line drive parameter as one letter through LetterOf. That letter is used both to
 * find the matching drive-list entry and to word the message when no entry matches.
 */
#include "common/DriveLetter.h"

namespace DriveLetter {

namespace {

// The letter of "e", "E" or "E:"; none for anything else.
QChar LetterOf(const QString &param)
{
    const QString p = param.trimmed();
    // Rejects empty text, more than two characters, or a second character other than ':'. For
    // example, "e:" gives 'E', while "ef" and "1" give none.
    if (p.isEmpty() || p.size() > 2 || (p.size() == 2 && p.at(1) != QLatin1Char(':')))
        return {};
    const QChar letter = p.at(0).toUpper();
    return letter >= QLatin1Char('A') && letter <= QLatin1Char('Z') ? letter : QChar();
}

}   // namespace

int FindEntry(const QString &param, const QStringList &entries)
{
    const QChar letter = LetterOf(param);
    if (letter.isNull())
        return -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).startsWith(letter))
            return i;
    return -1;
}

QString NoSuchDriveText(const QString &param)
{
    const QChar letter = LetterOf(param);
    if (letter.isNull())
        return QStringLiteral("\"%1\" is no drive letter.").arg(param);
    return QStringLiteral("There is no drive %1:.").arg(letter);
}

}   // namespace DriveLetter
