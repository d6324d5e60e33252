#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Runs a program on a terminal of its own (a pseudo-terminal for its
// standard input, output and error), as a user at a shell would, so that a
// test can wait for what it asks and type the answer.
class TerminalSession
{
public:
    TerminalSession() = default;
    ~TerminalSession();
    TerminalSession(const TerminalSession &) = delete;
    TerminalSession &operator=(const TerminalSession &) = delete;

    // environment: NAME=VALUE entries added to this process's own.
    bool start(const QString &program, const QStringList &arguments, const QString &folder,
               const QStringList &environment = {});
    // Waits until the output since the last wait holds text; false when the
    // program ended or the time ran out first.
    bool waitFor(const QString &text, int milliseconds = 10000);
    void type(const QByteArray &keys);
    // Waits for the end; the exit status, or -1 when it did not end normally.
    int finish(int milliseconds = 20000);

    qint64 pid() const { return m_pid; }
    // Everything the program wrote, as UTF-8.
    QString output() const { return QString::fromUtf8(m_output); }

private:
    bool readSome(int milliseconds);

    int m_master = -1;
    qint64 m_pid = -1;
    QByteArray m_output;
    qsizetype m_seen = 0;
};
