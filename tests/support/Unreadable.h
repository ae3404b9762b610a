// Sources that cannot be read, also in a test run as root, which reads every file whatever its
// mode: root does so through two capabilities, which these helpers take away.
//
//     QFile::setPermissions(folder, {});                  // mode 000
//     { qmtest::NoAccessOverride scope; scan.AddPaths({folder}); }   // this thread, in-process
//     const qmtest::Command c = qmtest::WithoutAccessOverride(program, args);   // a child process
//
// For other users both are no-ops: the mode bits hold for them anyway.
#pragma once

#include <QString>
#include <QStringList>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qmtest {

// While it lives, the calling thread works without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH in
// its effective set (the permitted set keeps them, so they come back at the end).
class NoAccessOverride {
public:
    NoAccessOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_changed = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoAccessOverride()
    {
        if (m_changed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    NoAccessOverride(const NoAccessOverride &) = delete;
    NoAccessOverride &operator=(const NoAccessOverride &) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

struct Command {
    QString program;
    QStringList args;
};

// The command that runs `program` without those two capabilities: through setpriv (util-linux)
// when this process is root, else `program` itself.
inline Command WithoutAccessOverride(const QString &program, const QStringList &args)
{
    if (::geteuid() != 0)
        return {program, args};
    const QString drop = QStringLiteral("-dac_override,-dac_read_search");
    return {QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--bounding-set"), drop, QStringLiteral("--inh-caps"), drop, program} + args};
}

}   // namespace qmtest
