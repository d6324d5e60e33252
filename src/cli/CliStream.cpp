#include "cli/CliStream.h"

#include <cerrno>

CliStream::CliStream(std::FILE *file, bool closed)
    : m_file(file)
    , m_closed(closed)
{
}

bool CliStream::write(const QString &text)
{
    return write(text.toUtf8());
}

bool CliStream::write(const QByteArray &bytes)
{
    if (m_error != 0)
        return false;
    if (m_closed) {
        m_error = EBADF;
        return false;
    }
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file);
    if (written != size_t(bytes.size()) || std::fflush(m_file) != 0) {
        m_error = errno != 0 ? errno : EIO;
        std::clearerr(m_file);
        return false;
    }
    return true;
}
