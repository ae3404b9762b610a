#include "common/burn/JobLog.h"

#include "common/SettingsPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile f(target);
    const QByteArray bytes = text.toUtf8();
    // Unbuffered, every write checked: a full disk must never replace the old file by a short one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(bytes) != bytes.size()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace burn
