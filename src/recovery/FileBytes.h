#pragma once

#include <QtGlobal>

#include <memory>

// Reads and writes at an offset that go on after a signal and a short
// transfer, and a buffer aligned for the field's region code.
namespace FileBytes {

// Bytes read: size unless the file ends first; -1 on an error (errno).
qint64 readAt(int fd, char *to, qint64 size, qint64 offset);
// False on an error (errno) or a write that made no progress.
bool writeAt(int fd, const char *data, qint64 size, qint64 offset);

constexpr qint64 Alignment = 64;

// size bytes (and two more for a zero after an odd end) at a 64-byte
// boundary, zeroed.
class Aligned
{
public:
    explicit Aligned(qint64 size);
    char *data() const { return m_data; }

private:
    std::unique_ptr<char[]> m_storage;
    char *m_data = nullptr;
};

} // namespace FileBytes
