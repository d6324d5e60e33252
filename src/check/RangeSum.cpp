#include "check/RangeSum.h"

#include "base/FileOps.h"
#include "check/Sha256.h"

#include <memory>
#include <new>

#include <unistd.h>

const char *ZeroBlock()
{
    static const std::unique_ptr<char[]> zeros(new char[ZeroBlockSize]());
    return zeros.get();
}

namespace {

bool addZeros(Sha256 &sum, qint64 size)
{
    for (qint64 left = size; left > 0; left -= ZeroBlockSize)
        sum.add(ZeroBlock(), qMin(left, ZeroBlockSize));
    return true;
}

bool addData(Sha256 &sum, int fd, qint64 offset, qint64 size, char *buffer, qint64 bufferSize)
{
    while (size > 0) {
        int error = 0;
        const qint64 wanted = qMin(size, bufferSize);
        const qint64 got = FileOps::readBlockAt(fd, offset, buffer, wanted, error);
        sum.add(buffer, got);
        if (got < wanted)
            return false;
        offset += got;
        size -= got;
    }
    return true;
}

} // namespace

bool AddRange(Sha256 &sum, int fd, qint64 offset, qint64 size, char *buffer, qint64 bufferSize)
{
    if (!FileOps::mayHoldHoles(fd))
        return addData(sum, fd, offset, size, buffer, bufferSize);
    const qint64 end = offset + size;
    while (offset < end) {
        bool hole = false;
        qint64 runEnd = FileOps::runEnd(fd, offset, hole);
        if (runEnd <= offset)
            runEnd = end;   // beyond the end of the file: the read tells
        const qint64 length = qMin(runEnd, end) - offset;
        if (!(hole ? addZeros(sum, length) : addData(sum, fd, offset, length, buffer, bufferSize)))
            return false;
        offset += length;
    }
    return true;
}

QByteArray SumOfDescriptor(int fd)
{
    const FileOps::Descriptor file(fd);
    constexpr qint64 BlockSize = qint64(1) << 20;
    const std::unique_ptr<char[]> block(new (std::nothrow) char[BlockSize]);
    char byte = 0;
    const qint64 size = FileOps::sizeOf(fd);
    Sha256 sum;
    if (size < 0
        || !AddRange(sum, fd, 0, size, block ? block.get() : &byte, block ? BlockSize : 1))
        return {};
    // A file that grew while it was read: the rest counts too.
    char rest[4096];
    for (qint64 at = size;;) {
        int error = 0;
        const qint64 got = FileOps::readBlockAt(fd, at, rest, sizeof rest, error);
        if (error != 0)
            return {};
        if (got == 0)
            break;
        sum.add(rest, got);
        at += got;
    }
    return sum.result();
}
