#include "check/OrderedSums.h"

#include "check/RangeSum.h"
#include "base/WorkThreads.h"

#include <cstring>
#include <limits>
#include <new>

#include <unistd.h>

namespace {

// Large enough that a step costs little against the bytes it moves, small
// enough that the ring stays in the processor's caches.
constexpr qint64 BlockSize = ZeroBlockSize;
constexpr int RingBlocks = 8;
// The pieces' sum is woken for this many pieces handed over at once, or
// this many bytes of them, so that a series of tiny pieces costs no hand-
// over each.
constexpr qint64 WakeForPieces = 512;
constexpr qint64 WakeForBytes = BlockSize;

} // namespace

OrderedSums::OrderedSums()
    : m_ring(size_t(RingBlocks)), m_pairing(PairedSha256::interleaved()),
      m_shareProcessor(UsefulThreads(3) <= 2)
{
    for (Block &block : m_ring)
        block.data.reset(new (std::nothrow) char[BlockSize]);
    m_readFailed = !m_ring.back().data;   // no memory for it: no sums
    m_pieceSums.append(QByteArray());
    const int started = m_threads.start(3, [this] { work(); });
    {
        std::lock_guard lock(m_mutex);
        m_threadCount = started;
    }
    m_wake.notify_all();
}

OrderedSums::~OrderedSums()
{
    finish(false);
}

void OrderedSums::add(int piece, int file, qint64 offset, qint64 size)
{
    std::unique_lock lock(m_mutex);
    if (file < 0) {
        // A stream's end is known only at the end.
        m_fed = true;
        m_fileSize = std::numeric_limits<qint64>::max();
    } else if (!m_file) {
        m_file = FileOps::Descriptor(::dup(file));
        m_fileSize = m_file ? FileOps::sizeOf(m_file.get()) : 0;
        m_holes = m_file && FileOps::mayHoldHoles(m_file.get());
        m_readFailed = m_readFailed || !m_file || m_fileSize < 0;
    }
    m_ranges.push_back({piece, offset, size});
    ++m_unwokenPieces;
    m_unwokenBytes += size;
    const bool wake = m_unwokenPieces >= WakeForPieces || m_unwokenBytes >= WakeForBytes;
    if (wake) {
        m_unwokenPieces = 0;
        m_unwokenBytes = 0;
    }
    if (m_threadCount == 0) {
        lock.unlock();
        runInline();
    } else if (wake) {
        lock.unlock();
        m_wake.notify_all();
    }
}

void OrderedSums::feed(const char *data, qint64 size)
{
    std::unique_lock lock(m_mutex);
    while (size > 0 && !m_abandoned && !m_readFailed) {
        const qint64 at = m_readEnd;
        if (at % BlockSize == 0) {
            // A new block takes the slot of the oldest, once both sums are
            // past it. A full ring is waited on until half of it is free:
            // each wait costs a wake-up, which on a busy machine waits for a
            // processor too.
            if (!slotFree() && m_threadCount > 0) {
                m_wake.wait(lock, [this] { return freeSlots() >= RingBlocks / 2 || m_abandoned; });
            } else if (!slotFree()) {
                while (!slotFree() && step(AllRoles, lock)) {
                }
            }
            if (m_abandoned || !slotFree())
                break;
            Block &block = m_ring[size_t(m_readBlocks % RingBlocks)];
            block.start = at;
            block.size = 0;
            block.zeros = false;
            ++m_readBlocks;
        }
        Block &block = m_ring[size_t((at / BlockSize) % RingBlocks)];
        const qint64 part = qMin(size, blockEnd(at) - at);
        lock.unlock();
        std::memcpy(block.data.get() + (at - block.start), data, size_t(part));
        lock.lock();
        block.size += part;
        m_readEnd += part;
        data += part;
        size -= part;
        // The sums are woken for each full block; a shorter rest at the end.
        if (m_readEnd % BlockSize == 0 && m_threadCount > 0) {
            lock.unlock();
            m_wake.notify_all();
            lock.lock();
        }
    }
    if (m_threadCount == 0) {
        while (step(AllRoles, lock)) {
        }
    }
}

void OrderedSums::cut(int piece, qint64 size)
{
    {
        std::lock_guard lock(m_mutex);
        for (auto range = m_ranges.rbegin(); range != m_ranges.rend(); ++range) {
            if (range->piece == piece) {
                range->size = qMin(range->size, size);
                break;
            }
        }
    }
    m_wake.notify_all();
}

void OrderedSums::copying(bool running)
{
    // Only where the two sums may share one processor does it matter.
    if (!m_pairing || !m_shareProcessor)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_copying == running)
            return;
        m_copying = running;
    }
    if (!running)
        m_wake.notify_all();   // the sums may each take a processor again
}

void OrderedSums::waitForReads(qint64 end)
{
    std::unique_lock lock(m_mutex);
    if (m_threadCount <= 0)
        return;   // the caller took every step there was when pieces were handed over
    // Pieces handed over without waking the threads are taken up now.
    m_unwokenPieces = 0;
    m_unwokenBytes = 0;
    lock.unlock();
    m_wake.notify_all();
    lock.lock();
    m_wake.wait(lock, [this, end] { return readUpTo(end); });
}

bool OrderedSums::readUpTo(qint64 end) const
{
    return m_abandoned || m_readFailed || m_readEnd >= qMin(end, m_fileSize);
}

void OrderedSums::finish(bool complete)
{
    if (m_finished)
        return;
    m_finished = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_abandoned = !complete;
        if (m_fed)
            m_fileSize = m_readEnd;   // what the stream gave
    }
    m_wake.notify_all();
    if (m_threadCount == 0 && complete)
        runInline();
    m_threads.join();
    if (complete && !m_readFailed && m_readEnd == m_fileSize && m_wholeAt == m_fileSize)
        m_wholeSum = m_sums.firstResult();
    // The ring's memory goes now: the check file is made after this, while
    // the sums are still asked for.
    for (Block &block : m_ring)
        block.data.reset();
}

void OrderedSums::runInline()
{
    std::unique_lock lock(m_mutex);
    while (step(AllRoles, lock)) {
    }
}

// A helper thread: its part of the work, until there is none left.
void OrderedSums::work()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_threadCount >= 0; });
    const int roles = rolesOf(m_nextThread++);
    for (;;) {
        if (step(roles, lock))
            continue;
        if (m_stopping && m_busy == 0 && !canRead() && !canSumWhole(AllRoles) && !canSumPieces(AllRoles))
            break;
        m_wake.wait(lock);
    }
}

int OrderedSums::rolesOf(int thread) const
{
    if (m_threadCount >= 3)
        return 1 << thread;
    if (m_threadCount == 2)
        return thread == 0 ? Reading | WholeSum : PieceSums;
    return AllRoles;
}

bool OrderedSums::step(int roles, std::unique_lock<std::mutex> &lock)
{
    void (OrderedSums::*part)(std::unique_lock<std::mutex> &) = nullptr;
    if ((roles & WholeSum) && canSumBoth(roles))
        part = &OrderedSums::sumBoth;
    else if ((roles & PieceSums) && canSumPieces(roles))
        part = &OrderedSums::sumPieces;
    else if ((roles & WholeSum) && canSumWhole(roles))
        part = &OrderedSums::sumWhole;
    else if ((roles & Reading) && canRead())
        part = &OrderedSums::readNext;
    if (!part)
        return false;
    ++m_busy;
    (this->*part)(lock);
    --m_busy;
    if (m_threadCount > 0) {
        lock.unlock();
        m_wake.notify_all();
        lock.lock();
    }
    return true;
}

qint64 OrderedSums::blockEnd(qint64 position) const
{
    return (position / BlockSize + 1) * BlockSize;
}

bool OrderedSums::canRead() const
{
    if (m_abandoned || m_readFailed || !m_file || m_readEnd >= m_fileSize)
        return false;
    return slotFree();
}

// The slot of the next block is free once both sums are done with the block
// it held.
qint64 OrderedSums::freeSlots() const
{
    return RingBlocks - (m_readBlocks - qMin(m_wholeAt, m_piecesAt) / BlockSize);
}

bool OrderedSums::slotFree() const
{
    const qint64 old = m_readBlocks - RingBlocks;
    return old < 0 || qMin(m_wholeAt, m_piecesAt) >= (old + 1) * BlockSize;
}

// Whether the two sums go together now, for a thread of these roles: where
// one thread has both, and where the program has at most two processors
// while the kernel's copy keeps one busy. The sums then wait for each
// other, so that they meet at one position and take the bytes from there
// in one pass.
bool OrderedSums::pairsNow(int roles) const
{
    const bool oneThread = (roles & (WholeSum | PieceSums)) == (WholeSum | PieceSums);
    return m_pairing && !m_stopping && (oneThread || (m_shareProcessor && m_copying));
}

bool OrderedSums::canSumBoth(int roles) const
{
    return pairsNow(roles) && m_wholeAt == m_piecesAt && canSumPieces(AllRoles);
}

bool OrderedSums::canSumWhole(int roles) const
{
    if (m_abandoned || m_wholeAt >= m_readEnd)
        return false;
    // Paired, the whole waits where the pieces have not caught up.
    return !pairsNow(roles) || m_wholeAt < m_piecesAt;
}

bool OrderedSums::canSumPieces(int roles) const
{
    if (m_abandoned || m_piecesBusy || m_ranges.empty()
        || !(m_ranges.front().offset + m_ranges.front().size <= m_piecesAt || m_piecesAt < m_readEnd))
        return false;
    // Paired, the pieces' own thread only catches up with the whole's.
    return (roles & WholeSum) || !pairsNow(roles) || m_piecesAt < m_wholeAt;
}

void OrderedSums::readNext(std::unique_lock<std::mutex> &lock)
{
    const qint64 number = m_readBlocks;
    Block &block = m_ring[size_t(number % RingBlocks)];
    block.start = number * BlockSize;
    block.size = qMin(BlockSize, m_fileSize - block.start);
    lock.unlock();
    bool hole = false;
    block.zeros = m_holes && FileOps::runEnd(m_file.get(), block.start, hole) >= block.start + block.size
                  && hole;
    int error = 0;
    const bool read = block.zeros
                      || FileOps::readBlockAt(m_file.get(), block.start, block.data.get(), block.size, error)
                             == block.size;
    lock.lock();
    if (!read) {
        m_readFailed = true;
        return;
    }
    ++m_readBlocks;
    m_readEnd += block.size;
}

// The whole sum over the rest of a block, as far as it is read (and, when
// it catches up with the pieces to go on with them, as far as they are).
void OrderedSums::sumWhole(std::unique_lock<std::mutex> &lock)
{
    const qint64 at = m_wholeAt;
    qint64 end = qMin(m_readEnd, blockEnd(at));
    if (m_pairing && !m_stopping && at < m_piecesAt)
        end = qMin(end, m_piecesAt);
    const char *bytes = bytesAt(at);
    lock.unlock();
    m_sums.addFirst(bytes, end - at);
    lock.lock();
    m_wholeAt = end;
}

const char *OrderedSums::bytesAt(qint64 position) const
{
    const Block &block = m_ring[size_t((position / BlockSize) % RingBlocks)];
    return block.zeros ? ZeroBlock() : block.data.get() + (position - block.start);
}

// The pieces' sums over the bytes of one block, as far as the file is read
// (and, when they catch up with the whole to go on with it, as far as it is).
void OrderedSums::sumPieces(std::unique_lock<std::mutex> &lock)
{
    qint64 end = qMin(m_readEnd, blockEnd(m_piecesAt));
    if (m_pairing && !m_stopping && m_piecesAt < m_wholeAt)
        end = qMin(end, m_wholeAt);
    m_piecesAt = sumRanges(m_piecesAt, end, false, lock);
}

// Both sums over the bytes of one block, in one pass.
void OrderedSums::sumBoth(std::unique_lock<std::mutex> &lock)
{
    const qint64 end = qMin(m_readEnd, blockEnd(m_piecesAt));
    m_piecesAt = sumRanges(m_piecesAt, end, true, lock);
    m_wholeAt = m_piecesAt;
}

// Adds the bytes from at up to end to the pieces' sums they belong to, as
// far as pieces are handed over, and with withWhole to the whole's too;
// returns where it stopped. Called and returning with the lock held.
qint64 OrderedSums::sumRanges(qint64 at, qint64 end, bool withWhole, std::unique_lock<std::mutex> &lock)
{
    std::vector<Range> ranges;
    for (const Range &range : m_ranges) {
        if (range.offset > end || (range.offset == end && range.size > 0))
            break;
        ranges.push_back(range);
        if (range.offset + range.size > end)
            break;
    }
    m_piecesBusy = true;
    lock.unlock();
    QList<std::pair<int, QByteArray>> sums;
    qint64 position = at;
    for (const Range &range : ranges) {
        const qint64 from = qMax(position, range.offset);
        const qint64 to = qMin(end, range.offset + range.size);
        if (to > from) {
            if (withWhole)
                m_sums.addBoth(bytesAt(from), to - from);
            else
                m_sums.addSecond(bytesAt(from), to - from);
        }
        position = qMax(to, position);
        if (position == range.offset + range.size)
            sums.append({range.piece, m_sums.secondResult()});
    }
    lock.lock();
    m_piecesBusy = false;
    for (const auto &[piece, sum] : sums) {
        if (m_pieceSums.size() <= piece)
            m_pieceSums.resize(piece + 1);
        m_pieceSums[piece] = sum;
        m_ranges.pop_front();
    }
    return position;
}
