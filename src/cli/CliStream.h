#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// One of snabber-cli's output streams (standard output or standard error).
// Every write is flushed at once, and the first one that fails is remembered
// with the system's reason, so that the run can end with status 1 as a GNU
// tool does instead of losing its output without a word.
class CliStream
{
public:
    // closed: the stream's descriptor was not open when the program started;
    // it has been opened on /dev/null since, so that no file the program
    // opens takes its number, and every write to it counts as failed.
    explicit CliStream(std::FILE *file, bool closed = false);

    // Writes the text as UTF-8; false once any write has failed.
    bool write(const QString &text);
    bool write(const QByteArray &bytes);

    std::FILE *file() const { return m_file; }
    bool failed() const { return m_error != 0; }
    // The errno of the first failed write, 0 when none failed.
    int error() const { return m_error; }

private:
    std::FILE *m_file;
    bool m_closed;
    int m_error = 0;
};
