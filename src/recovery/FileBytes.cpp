/*
 * Moves runs of bytes through pread and pwrite, which leave the descriptor's own position alone,
 * and lays out zeroed buffers on a 64-byte boundary.
 */
#include "recovery/FileBytes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <unistd.h>

namespace FileBytes {

qint64 readAt(int fd, char *to, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, to + done, size_t(size - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool writeAt(int fd, const char *data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, data + done, size_t(size - done), offset + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

Aligned::Aligned(qint64 size)
    : m_storage(std::make_unique<char[]>(size_t(size + Alignment + 2)))
{
    const auto at = reinterpret_cast<std::uintptr_t>(m_storage.get());
    // An address 16 past a boundary moves up by 48. The outer remainder leaves one already on a
    // boundary where it is, so at most 63 of the 64 spare bytes are used up.
    m_data = m_storage.get() + (Alignment - at % Alignment) % Alignment;
    std::memset(m_data, 0, size_t(size + 2));
}

} // namespace FileBytes
