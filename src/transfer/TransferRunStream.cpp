// The steps of a TransferRun whose big file is a stream already open (a
// pipe): a split reads it to its end, a join writes the pieces into it.
// A stream cannot be measured, locked, reread, flushed or renamed; a split
// learns that another piece is needed by reading ahead: what that read
// gives begins the next piece (and the ones after it, when they are
// smaller than one read).

#include "transfer/TransferRun.h"

#include "split/Convert.h"
#include "transfer/CopyObserver.h"
#include "transfer/Outcome.h"
#include "split/PieceNames.h"
#include "split/PiecePlan.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>

using namespace FileOps;
using Cause = TransferResult::Cause;

namespace {

// What a pipe read from is made to hold: the most an unprivileged process
// may ask for, unless the system is set to allow less.
constexpr int WidePipe = 1 << 20;
// The most bytes read ahead at once: one read of a pipe's usual size, little
// beside the copy buffer that the memory setting limits.
constexpr qint64 MostReadAhead = qint64(64) << 10;

// Lets the pipe hold more than the system's usual 64 KiB, so that its
// writer goes on while a piece is opened or closed (or while the reader is
// busy), and each read takes a larger chunk. Where the system refuses, the
// pipe stays as it is.
void widenPipe(int fd)
{
#if defined(F_GETPIPE_SZ) && defined(F_SETPIPE_SZ)
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && size < WidePipe)
        ::fcntl(fd, F_SETPIPE_SZ, WidePipe);
#else
    Q_UNUSED(fd);
#endif
}

} // namespace

int TransferRun::openStreamForSplit()
{
    struct stat status;
    m_big = Descriptor(::fcntl(m_job.BigStream, F_DUPFD_CLOEXEC, 0));
    if (!m_big || ::fstat(m_big.get(), &status) != 0)
        return fail(Cause::BigFileNotReadable, {}, errno);
    // A file given as the stream (< file) is never written over by a piece.
    m_bigIdentity = identityOf(status);
    if (S_ISFIFO(status.st_mode))
        widenPipe(m_big.get());
    m_streamPieceSize = m_job.PieceSizes.value(1);
    m_job.PieceCount = 1;
    m_job.ResizePieceSizes(1);
    bool more = false;
    if (const int code = readAhead(more))
        return code;
    if (!more)
        return fail(Cause::EmptyStream);
    return refuseAliasedPieces();
}

int TransferRun::openStreamForJoin()
{
    struct stat status;
    m_rebuild = Descriptor(::fcntl(m_job.BigStream, F_DUPFD_CLOEXEC, 0));
    if (!m_rebuild || ::fstat(m_rebuild.get(), &status) != 0)
        return fail(Cause::BigFileNotCreatable, {}, errno);
    if (S_ISFIFO(status.st_mode))
        widenPipe(m_rebuild.get());
    // A stream that is one of the pieces (> piece) would destroy it before it is read.
    const FileIdentity target = identityOf(status);
    for (int j = 1; j <= m_job.PieceCount; ++j) {
        if (identityOfPath(PieceName(m_job.PieceBase, m_options.ending, j)).sameFileAs(target))
            return fail(Cause::BigFileNotCreatable,
                        PieceName(m_job.PieceBase, m_options.ending, j));
    }
    return 0;
}

// Whether the stream holds another byte: waits until its writer gives one
// or closes it. What one read gives (up to a buffer's worth) is kept for the
// next pieces; a read is made only once they have taken all of it.
int TransferRun::readAhead(bool &more)
{
    if (m_aheadAt < m_aheadEnd) {
        more = true;
        return 0;
    }
    if (!m_ahead && m_aheadCapacity == 0) {
        // As much as one read of a piece's copy takes, within the limit,
        // and at least a byte.
        const qint64 pieceSize = m_streamPieceSize > 0 ? m_streamPieceSize : m_options.bufferLimit;
        m_aheadCapacity = qMax<qint64>(1, std::min({pieceSize, qint64(m_options.bufferLimit), MostReadAhead}));
        while (!m_ahead && m_aheadCapacity > 1) {
            m_ahead.reset(new (std::nothrow) char[size_t(m_aheadCapacity)]);
            if (!m_ahead)
                m_aheadCapacity /= 2;
        }
    }
    char *const buffer = m_ahead ? m_ahead.get() : &m_aheadByte;
    const qint64 capacity = m_ahead ? m_aheadCapacity : 1;
    for (;;) {
        const ssize_t got = ::read(m_big.get(), buffer, size_t(capacity));
        if (got >= 0) {
            m_aheadAt = 0;
            m_aheadEnd = got;
            more = got > 0;
            return 0;
        }
        if (errno != EINTR)
            return fail(Cause::BigFileNotReadable, {}, errno);
    }
}

// A piece of the stream: the bytes read ahead, then the rest of its size,
// shown to seer as they pass. Returns the bytes the piece took; error
// receives why it took fewer than were read.
qint64 TransferRun::copyFromStream(const PieceSpan &span, CopyObserver *seer, int &error)
{
    const char *const ahead = (m_ahead ? m_ahead.get() : &m_aheadByte) + m_aheadAt;
    const qint64 given = qMin(m_aheadEnd - m_aheadAt, span.size);
    const qint64 written = writeBlockAt(span.target, span.targetOffset, ahead, given, error);
    if (written > 0) {
        if (seer)
            seer->bytesCopied(span.piece, ahead, written);
        m_progress.advance(written);
    }
    m_aheadAt += written;
    if (written < given || given == span.size)
        return written;
    PieceSpan rest = span;
    rest.targetOffset += given;
    rest.size -= given;
    return given + m_copier->copy(rest, seer);
}

// After a full piece: one more when the stream goes on, within the most
// pieces a series has.
int TransferRun::continueStream()
{
    if (m_streamEnded)
        return 0;
    bool more = false;
    if (const int code = readAhead(more))
        return code;
    if (!more)
        return 0;
    if (m_job.PieceCount >= MaxPieceCount)
        return fail(Cause::TooManyPieces);
    ++m_job.PieceCount;
    m_job.ResizePieceSizes(m_job.PieceCount);
    m_pieceIdentities.resize(size_t(m_job.PieceCount) + 1);
    return 0;
}
