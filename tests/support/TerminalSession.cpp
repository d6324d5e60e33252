#include "TerminalSession.h"

#include <QDeadlineTimer>
#include <QFile>

#include <vector>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

TerminalSession::~TerminalSession()
{
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGKILL);
        ::waitpid(pid_t(m_pid), nullptr, 0);
    }
    if (m_master >= 0)
        ::close(m_master);
}

bool TerminalSession::start(const QString &program, const QStringList &arguments,
                            const QString &folder, const QStringList &environment)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return false;
    const QByteArray slave = ::ptsname(m_master);

    // Everything the child needs is made before the fork.
    std::vector<QByteArray> strings;
    strings.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        strings.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // An entry given replaces this process's own of that name (getenv finds
    // the first one).
    std::vector<QByteArray> environmentStrings;
    const auto nameOf = [](const QByteArray &entry) { return entry.left(entry.indexOf('=') + 1); };
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray own(*entry);
        bool replaced = false;
        for (const QString &given : environment)
            replaced = replaced || nameOf(given.toLocal8Bit()) == nameOf(own);
        if (!replaced)
            environmentStrings.push_back(own);
    }
    for (const QString &entry : environment)
        environmentStrings.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &s : environmentStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const int terminal = ::open(slave.constData(), O_RDWR);
        if (terminal < 0)
            ::_exit(127);
        ::ioctl(terminal, TIOCSCTTY, 0);
        ::dup2(terminal, 0);
        ::dup2(terminal, 1);
        ::dup2(terminal, 2);
        if (terminal > 2)
            ::close(terminal);
        if (::chdir(where.constData()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    m_pid = child;
    return true;
}

bool TerminalSession::readSome(int milliseconds)
{
    pollfd ready{m_master, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0)
        return false;
    char block[4096];
    const ssize_t got = ::read(m_master, block, sizeof block);
    if (got <= 0)
        return false;   // EIO: the program has closed its terminal
    m_output.append(block, got);
    return true;
}

bool TerminalSession::waitFor(const QString &text, int milliseconds)
{
    const QByteArray wanted = text.toUtf8();
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        const qsizetype at = m_output.indexOf(wanted, m_seen);
        if (at >= 0) {
            m_seen = at + wanted.size();
            return true;
        }
        if (deadline.hasExpired() || !readSome(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
}

void TerminalSession::type(const QByteArray &keys)
{
    qsizetype written = 0;
    while (written < keys.size()) {
        const ssize_t w = ::write(m_master, keys.constData() + written, size_t(keys.size() - written));
        if (w <= 0 && errno != EINTR)
            return;
        if (w > 0)
            written += w;
    }
}

int TerminalSession::finish(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    int status = 0;
    for (;;) {
        while (readSome(10)) {
        }
        const pid_t done = ::waitpid(pid_t(m_pid), &status, WNOHANG);
        if (done == pid_t(m_pid))
            break;
        if (deadline.hasExpired()) {
            ::kill(pid_t(m_pid), SIGKILL);
            ::waitpid(pid_t(m_pid), &status, 0);
            m_pid = -1;
            return -1;
        }
    }
    m_pid = -1;
    while (readSome(0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
