// The log of a job as plain values: each line with its kind (normal, totals, success, error) and
// whether it is bold. The window shows it in colour; the job counts its lines for the totals and
// saves it as log.txt. An unattended run also writes every line to standard error.
#pragma once

#include "common/burn/BurnLog.h"

#include <QList>
#include <QObject>
#include <QString>

namespace burn {

struct LogEntry {
    QString text;
    LogKind kind = LogKind::Normal;
    bool bold = false;
};

class JobLog : public QObject {
    Q_OBJECT
public:
    explicit JobLog(QObject *parent = nullptr) : QObject(parent) {}

    void Add(const QString &text, LogKind kind = LogKind::Normal, bool bold = false);
    void Clear();

    const QList<LogEntry> &Entries() const { return entries_; }
    bool IsEmpty() const { return entries_.isEmpty(); }
    // Lines as shown: an entry holding line breaks counts each of its lines.
    int LineCount() const { return lines_; }
    // The log as log.txt holds it: one line per shown line, each ended by a line break.
    QString PlainText() const;

    // Every line added is also written to standard error (unattended runs).
    void SetEchoToStandardError(bool on) { echo_ = on; }

signals:
    void Added(const QString &text, burn::LogKind kind, bool bold);
    void Cleared();

private:
    QList<LogEntry> entries_;
    int lines_ = 0;
    bool echo_ = false;
};

// Writes `text` to `path` (log.txt in the settings folder when empty), replacing the file only
// when the whole text was written; a symbolic link at `path` is replaced, not followed. False
// otherwise, with `error` naming the file and the system's reason.
bool SaveLogText(const QString &text, const QString &path = QString(), QString *error = nullptr);

}   // namespace burn
