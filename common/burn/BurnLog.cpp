/*
 * Prefixes a log line with the current local time as 24-hour hours, minutes and seconds.
 */
#include "common/burn/BurnLog.h"

#include <QTime>

namespace burn {

QString Stamped(const QString &text)
{
    return QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + text;
}

}   // namespace burn
