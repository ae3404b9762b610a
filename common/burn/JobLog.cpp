#include "common/burn/JobLog.h"

#include "common/SettingsPaths.h"
#include "core/SafeSave.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace burn {

void JobLog::Add(const QString &text, LogKind kind, bool bold)
{
    entries_.append({text, kind, bold});
    lines_ += int(text.count(QLatin1Char('\n'))) + 1;
    if (echo_) {
        const QByteArray bytes = text.toLocal8Bit() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    emit Added(text, kind, bold);
}

void JobLog::Clear()
{
    entries_.clear();
    lines_ = 0;
    emit Cleared();
}

QString JobLog::PlainText() const
{
    QString text;
    for (const LogEntry &e : entries_)
        text += e.text + QLatin1Char('\n');
    return text;
}

bool SaveLogText(const QString &text, const QString &path, QString *error)
{
    const QString target = path.isEmpty() ? SettingsPaths::LogFile() : path;
    QDir().mkpath(QFileInfo(target).path());
    QString reason;
    // A link standing at log.txt is replaced by the log, never written through: the log goes
    // where the suite puts it, not into a file the link leads to.
    if (SafeSave::WriteFile(target, text.toUtf8(), &reason, SafeSave::Links::Replace))
        return true;
    if (error)
        *error = QStringLiteral("The log could not be saved to \"%1\": %2").arg(target, reason);
    return false;
}

}   // namespace burn
