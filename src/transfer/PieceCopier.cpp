#include "transfer/PieceCopier.h"

#include "transfer/CopyObserver.h"
#include "base/FileOps.h"

#include <cerrno>
#include <new>

#include <unistd.h>

namespace {

// The kernel moves a piece in chunks of whole MiB: whole pages and whole
// blocks of any common filesystem, so that every chunk after the first stays
// aligned wherever the piece starts aligned, whatever the memory limit. A
// chunk grows while it takes little time (a block-sharing copy, a fast disk:
// fewer calls) and shrinks when it takes long (a slow medium), so that the
// bar moves and a cancel is seen several times a second either way.
constexpr qint64 SmallestKernelChunk = qint64(1) << 20;
constexpr qint64 LargestKernelChunk = qint64(64) << 20;
constexpr auto QuickChunk = std::chrono::milliseconds(20);
constexpr auto SlowChunk = std::chrono::milliseconds(100);
// A piece smaller than this is copied as it reads, zeros and all; when its
// bytes pass the buffer, they may wait there for a write of many pieces.
constexpr qint64 SmallestHole = qint64(64) << 10;
// The most bytes held for one write of many, within the memory limit.
constexpr qint64 LargestHeld = qint64(1) << 20;

} // namespace

void ProgressMeter::setScale(qint64 numerator, qint64 denominator, qint64 total)
{
    m_numerator = numerator;
    m_denominator = denominator;
    m_total = total;
}

void ProgressMeter::advance(qint64 bytes)
{
    m_done += bytes;
    if (m_denominator <= 0) {
        // A stream of unknown length: the bytes so far, with no position.
        if (m_total < 0 && bytes > 0)
            m_ui.progressed(0, m_done, m_total);
        return;   // otherwise nothing to measure against (only empty pieces)
    }
#ifdef __SIZEOF_INT128__
    using Wide = __int128;
#else
    using Wide = long double;
#endif
    const Wide scaled = Wide(m_done) * m_numerator / m_denominator;
    const int position = scaled <= 0                             ? 0
                         : scaled >= TransferProgressMaximum - 1 ? TransferProgressMaximum - 1
                                                                 : int(scaled);
    if (position != m_shown) {
        m_shown = position;
        m_ui.progressed(position, m_done, m_total);
    }
}

void ProgressMeter::complete()
{
    // Only a bar that the bytes brought to its last step: a stream of
    // unknown length has none, and nor has a transfer of nothing but empty
    // pieces.
    if (m_shown != TransferProgressMaximum - 1)
        return;
    m_shown = TransferProgressMaximum;
    m_ui.progressed(m_shown, m_done, m_total);
}

void ProgressMeter::reset()
{
    m_shown = 0;
    m_ui.progressed(0, m_done, m_total);
}

PieceCopier::PieceCopier(const CopierSettings &settings, TransferUi &ui, ProgressMeter &progress)
    : m_settings(settings), m_ui(ui), m_progress(progress), m_device(settings.followDevice, !settings.streamTarget, settings.presumeSlowDevice),
      m_kernelCopy(settings.kernelCopy && settings.bufferLimit > 0),
      m_kernelChunk(SmallestKernelChunk)
{
}

qint64 PieceCopier::copy(const PieceSpan &span, CopyObserver *seer)
{
    m_buffer.reset();
    m_bufferSize = -1;
    // Bytes held for a write of many go before those of a piece that is
    // not held with them, so that the target is written in order.
    if (!mayHold(span, seer) && !writeHeld())
        return 0;
    // Holes are looked for only in a file that has some, only where a piece
    // can hold one, and never in a stream or for one; the bytes an observer
    // sees are read, zeros and all.
    const bool holes = !seer && !m_settings.streamTarget && !m_settings.streamSource
                       && span.size >= SmallestHole && FileOps::mayHoldHoles(span.source);
    bool skipped = false;
    qint64 copied = 0;
    while (copied < span.size) {
        qint64 left = span.size - copied;
        bool hole = false;
        if (holes) {
            const qint64 at = span.sourceOffset + copied;
            const qint64 end = FileOps::runEnd(span.source, at, hole);
            if (end > at)
                left = qMin(left, end - at);
        }
        bool fellBack = false;
        qint64 wanted = left;
        skipped = skipped || hole;
        const qint64 moved = hole ? skipHole(span, copied, left)
                                  : copyRun(span, copied, left, seer, wanted, fellBack);
        if (moved > 0) {
            copied += moved;
            m_progress.advance(moved);
        }
        if (m_ui.cancelRequested()) {
            m_cancelled = true;
            break;
        }
        if (moved < wanted && !fellBack)
            break;   // the source has ended or the target refuses bytes
    }
    m_buffer.reset();
    return !skipped || endTarget(span, copied) ? copied : 0;
}

qint64 PieceCopier::copyRun(const PieceSpan &span, qint64 done, qint64 left, CopyObserver *seer,
                            qint64 &wanted, bool &fellBack)
{
    m_chunkHeld = false;
    const qint64 moved = m_kernelCopy && !seer
                             ? copyChunkInKernel(span, done, left, wanted, fellBack)
                             : copyChunkThroughBuffer(span, done, left, seer, wanted);
    int error = 0;
    // Held bytes reach the device with the write that takes them.
    if (moved > 0 && !m_chunkHeld
        && !m_device.written(span.target, span.targetOffset + done, moved, error)) {
        m_error = error;
        m_errorAtSource = false;
        wanted = moved + 1;   // the device refused them: the copy ends here
        return 0;
    }
    return moved;
}

// A hole of the source is left unwritten in the target, which keeps no
// block there: one set aside for it is given back, once the target's size
// reaches over it (ext4 gives back nothing beyond a file's end).
qint64 PieceCopier::skipHole(const PieceSpan &span, qint64 done, qint64 length)
{
    const qint64 end = span.targetOffset + done + length;
    if (FileOps::sizeOf(span.target) < end && ::ftruncate(span.target, off_t(end)) != 0) {
        m_error = errno;
        return 0;
    }
    FileOps::punchHole(span.target, span.targetOffset + done, length);
    return length;
}

// A target that ends in a hole gets its size; false when it refuses it.
bool PieceCopier::endTarget(const PieceSpan &span, qint64 copied)
{
    const qint64 end = span.targetOffset + copied;
    if (copied <= 0 || m_settings.streamTarget || FileOps::sizeOf(span.target) >= end)
        return true;
    if (::ftruncate(span.target, off_t(end)) == 0)
        return true;
    m_error = errno;
    m_errorAtSource = false;
    return false;
}

qint64 PieceCopier::copyChunkInKernel(const PieceSpan &span, qint64 done, qint64 left,
                                      qint64 &wanted, bool &fellBack)
{
    wanted = qMin(m_kernelChunk, left);
    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    const qint64 moved = FileOps::copyInKernel(span.source, span.sourceOffset + done, span.target,
                                               span.targetOffset + done, wanted, error);
    if (moved > 0)
        m_kernelTarget = span.target;
    if (moved < wanted && error != 0) {
        // The kernel may give way to the buffer only while it has put
        // nothing into this target: afterwards the same error is the
        // target's own (as cp treats it).
        if (FileOps::kernelCannotCopyHere(error) && m_kernelTarget != span.target) {
            m_kernelCopy = false;   // for the rest of the transfer
            fellBack = true;
        } else {
            // The kernel does not say which side failed; a full disk or a
            // file-size limit, by far the most common, is the target's.
            // Another error is the source's when its next byte cannot be
            // read either.
            m_error = error;
            m_errorAtSource = error != ENOSPC && error != EDQUOT && error != EFBIG
                              && !sourceReadableAt(span.source, span.sourceOffset + done + qMax<qint64>(moved, 0));
        }
    } else {
        adaptKernelChunk(moved, std::chrono::steady_clock::now() - start);
    }
    return moved;
}

bool PieceCopier::sourceReadableAt(int source, qint64 offset)
{
    char byte = 0;
    ssize_t got;
    do {
        got = ::pread(source, &byte, 1, off_t(offset));
    } while (got < 0 && errno == EINTR);
    return got >= 0;
}

void PieceCopier::adaptKernelChunk(qint64 moved, std::chrono::steady_clock::duration taken)
{
    if (moved == m_kernelChunk && taken < QuickChunk)
        m_kernelChunk = qMin(2 * m_kernelChunk, LargestKernelChunk);
    else if (taken > SlowChunk || m_device.following())
        m_kernelChunk = qMax(m_kernelChunk / 2, SmallestKernelChunk);
}

qint64 PieceCopier::copyChunkThroughBuffer(const PieceSpan &span, qint64 done, qint64 left,
                                           CopyObserver *seer, qint64 &wanted)
{
    if (mayHold(span, seer)) {
        wanted = qMin(left, qMax<qint64>(1, qMin<qint64>(span.size, m_settings.bufferLimit)));
        bool failed = false;
        if (char *held = holdFor(span, done, wanted, failed)) {
            int readError = 0;
            const qint64 read =
                FileOps::readBlockAt(span.source, span.sourceOffset + done, held, wanted, readError);
            if (readError != 0) {
                m_error = readError;
                m_errorAtSource = true;
            }
            if (read > 0) {
                m_heldSize += read;
                m_chunkHeld = true;
                if (seer)
                    seer->bytesCopied(span.piece, held, read);
            }
            return read;
        }
        if (failed)
            return 0;   // what was held could not be written: the copy ends here
    }
    char *block = blockFor(span.size);
    wanted = qMin(m_bufferSize > 0 ? m_bufferSize : 1, left);
    int readError = 0;
    int writeError = 0;
    const qint64 read =
        m_settings.streamSource
            ? FileOps::readSome(span.source, block, wanted, readError)
            : FileOps::readBlockAt(span.source, span.sourceOffset + done, block, wanted, readError);
    if (m_settings.streamSource && read > 0)
        wanted = read;   // a stream has ended only when it gives nothing
    const qint64 moved =
        m_settings.streamTarget
            ? FileOps::writeBlock(span.target, block, read, writeError)
            : FileOps::writeBlockAt(span.target, span.targetOffset + done, block, read, writeError);
    if (writeError != 0) {
        m_error = writeError;
        m_errorAtSource = false;
    } else if (readError != 0) {
        m_error = readError;
        m_errorAtSource = true;
    }
    if (moved > 0 && seer)
        seer->bytesCopied(span.piece, block, moved);
    return moved;
}

// Only bytes an observer sees are held: they pass the buffer anyway, where
// the kernel would else copy each small piece on its own.
bool PieceCopier::mayHold(const PieceSpan &span, const CopyObserver *seer) const
{
    return seer && m_settings.holdSmallWrites && !m_settings.streamSource
           && !m_settings.streamTarget && m_settings.bufferLimit > 0 && span.size < SmallestHole
           && !m_device.following();
}

// The held bytes must run on without a gap into the same target, and fit.
char *PieceCopier::holdFor(const PieceSpan &span, qint64 done, qint64 wanted, bool &failed)
{
    failed = false;
    if (m_heldCapacity < 0) {
        m_heldCapacity = qMin<qint64>(m_settings.bufferLimit, LargestHeld);
        m_held = m_settings.allocate
                     ? m_settings.allocate(m_heldCapacity)
                     : std::unique_ptr<char[]>(new (std::nothrow) char[size_t(m_heldCapacity)]);
        if (!m_held)
            m_heldCapacity = 0;
    }
    const qint64 at = span.targetOffset + done;
    const bool joins = m_heldSize == 0
                       || (span.target == m_heldTarget && m_heldAt + m_heldSize == at
                           && m_heldSize + wanted <= m_heldCapacity);
    if (!joins && !writeHeld()) {
        failed = true;
        return nullptr;
    }
    if (wanted > m_heldCapacity)
        return nullptr;
    if (m_heldSize == 0) {
        m_heldTarget = span.target;
        m_heldAt = at;
    }
    return m_held.get() + m_heldSize;
}

bool PieceCopier::settleDevice()
{
    int error = 0;
    if (m_device.settle(error))
        return true;
    m_error = error != 0 ? error : EIO;
    m_errorAtSource = false;
    return false;
}

bool PieceCopier::writeHeld()
{
    if (m_missingFrom >= 0)
        return false;   // the target has refused held bytes: nothing more goes in
    if (m_heldSize == 0)
        return true;
    int error = 0;
    const qint64 put = FileOps::writeBlockAt(m_heldTarget, m_heldAt, m_held.get(), m_heldSize, error);
    const bool written = put == m_heldSize && m_device.written(m_heldTarget, m_heldAt, put, error);
    if (!written) {
        m_error = error != 0 ? error : EIO;
        m_errorAtSource = false;
        // Bytes the device refused after the write count as missing too.
        m_missingFrom = put == m_heldSize ? m_heldAt : m_heldAt + put;
    }
    m_heldAt += put;
    m_heldSize = 0;
    return written;
}

qint64 PieceCopier::writeSizeFor(qint64 pieceSize) const
{
    return m_kernelCopy ? pieceSize : qMin<qint64>(pieceSize, qMax(m_settings.bufferLimit, 1));
}

// The piece's buffer, allocated at its first use: the piece's size or the
// limit when that is smaller, halved while the allocation fails. Without
// one, the single byte.
char *PieceCopier::blockFor(qint64 pieceSize)
{
    if (m_bufferSize < 0) {
        m_bufferSize = qMax<qint64>(0, qMin<qint64>(pieceSize, m_settings.bufferLimit));
        while (!m_buffer && m_bufferSize > 0) {
            m_buffer = m_settings.allocate
                           ? m_settings.allocate(m_bufferSize)
                           : std::unique_ptr<char[]>(new (std::nothrow) char[m_bufferSize]);
            if (!m_buffer)
                m_bufferSize /= 2;
        }
    }
    return m_buffer ? m_buffer.get() : &m_byte;
}
