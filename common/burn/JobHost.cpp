#include "common/burn/JobHost.h"

#include "common/burn/JobLog.h"
#include "common/unit_Translate.h"

namespace burn {

namespace {

// The text of a message box on one line.
QString OneLine(const QString &text) { return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified(); }

}   // namespace

void UnattendedHost::LogLine(const QString &line) { log_.Add(Stamped(line), LogKind::Error); }

bool UnattendedHost::InsertDisc(const QString &message, const QString &media)
{
    LogLine(message + QLatin1Char(' ') + media.section(QLatin1Char('\n'), 0, 0));
    return false;
}

bool UnattendedHost::Confirm(Question question, const QString &text)
{
    switch (question) {
    case Question::CancelRun: return true;   // a Cancel request stands
    case Question::EraseDisc:
        // The request to click OK would read as if the run waited: the log says what the disc
        // holds and that it was kept.
        LogLine(text.section(QLatin1Char('\n'), 0, 0) + QLatin1Char(' ')
                + (notErased_.isEmpty() ? unit_Translate::Text("Messages2", "NotErased",
                                                               "The disc was not erased, so the files already on it are kept.")
                                        : notErased_));
        return false;
    case Question::ReplaceFile: {
        // The fact without the question of the last line, and that the file stays.
        const qsizetype lastLine = text.lastIndexOf(QLatin1Char('\n'));
        QString fact = lastLine < 0 ? text : text.left(lastLine);
        if (fact.endsWith(QLatin1Char('.')))
            fact.chop(1);
        LogLine(OneLine(fact + QStringLiteral("; an unattended copy does not replace it.")));
        return false;
    }
    case Question::GoOn: break;
    }
    LogLine(OneLine(text));
    return false;
}

void UnattendedHost::Notify(Notice, const QString &text) { LogLine(OneLine(text)); }

}   // namespace burn
