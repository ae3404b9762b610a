// Log lines of the burn road as plain values: the window adds them to its coloured log.
#pragma once

#include <QString>

#include <functional>

namespace burn {

enum class LogKind { Normal, Totals, Success, Error };
using LogSink = std::function<void(const QString &line, LogKind kind)>;

// "[" + the time of day + "] " + text: the prefix of every event line.
QString Stamped(const QString &text);

}   // namespace burn
