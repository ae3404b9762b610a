// Ways for a test to make file writes fail as on a full disk, without root.
//
// FileSizeLimit lowers this process's file-size limit (RLIMIT_FSIZE) while it lives, with SIGXFSZ
// ignored: a write that would make any file longer than the limit fails with "File too large"
// (after a short write up to the limit). Every thread of the process is bound, and so is every
// child started meanwhile.
//
// TinyFileSystem::Run runs a command inside a private user and mount namespace (`unshare -rm`)
// with a small tmpfs over a folder, filled up to leave only `freeBytes`: a real "No space left on
// device". The folder's files are copied onto the tmpfs before and back after the run. Not every
// system lets a user create namespaces: Available() says whether this one does.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = rlim_t(bytes);
        m_ok = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

namespace TinyFileSystem {

inline const char *kScript = R"SH(
set -eu
folder=$1; size=$2; free=$3; shift 3
keep=$(mktemp -d)
cp -a "$folder/." "$keep/"
mount -t tmpfs -o "size=$size" tmpfs "$folder"
cp -a "$keep/." "$folder/"
avail=$(( $(stat -f -c '%a' "$folder") * $(stat -f -c '%S' "$folder") ))
if [ "$avail" -gt "$free" ]; then head -c $((avail - free)) /dev/zero > "$folder/.filler" || true; fi
set +e
"$@"
rc=$?
set -e
rm -f "$folder/.filler"
rm -rf "$keep"; mkdir "$keep"
cp -a "$folder/." "$keep/"
umount "$folder"
find "$folder" -mindepth 1 -delete
cp -a "$keep/." "$folder/"
rm -rf "$keep"
exit $rc
)SH";

inline bool Available()
{
    static const bool available = [] {
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            return false;
        QProcess p;
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("d=$(mktemp -d) && mount -t tmpfs -o size=64k tmpfs \"$d\" && umount \"$d\" && rmdir \"$d\"")});
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return available;
}

// Runs `program` with `args` (environment `env`) with a tmpfs of `sizeBytes` over `folder`, of
// which `freeBytes` are left free. The exit code of the program, or -1 when it did not end.
inline int Run(const QString &folder, qint64 sizeBytes, qint64 freeBytes, const QString &program, const QStringList &args,
               const QProcessEnvironment &env, QString *output, int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("unshare"),
            QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(kScript),
                        QStringLiteral("tinyfs"), folder, QString::number(sizeBytes), QString::number(freeBytes), program}
                + args);
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}   // namespace TinyFileSystem
