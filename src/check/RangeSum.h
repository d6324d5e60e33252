#pragma once

#include <QByteArray>
#include <QtGlobal>

class Sha256;

// Adds size bytes of a file from offset on to sum, read at offsets (the
// file's position is left alone) through buffer. The file's holes are
// summed as the zeros they read as, from memory, without reading them.
// False when the file could not be read to the end of the range.
bool AddRange(Sha256 &sum, int fd, qint64 offset, qint64 size, char *buffer, qint64 bufferSize);

// Zeros to sum in place of a hole: ZeroBlockSize of them.
const char *ZeroBlock();
inline constexpr qint64 ZeroBlockSize = qint64(1) << 20;

// The sum of the whole of an open file, which it closes; empty when it
// cannot be read.
QByteArray SumOfDescriptor(int fd);
