#include "OrderedSums.h"

#include "RangeSum.h"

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
    : m_ring(size_t(RingBlocks))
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
    if (!m_file) {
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

void OrderedSums::finish(bool complete)
{
    if (m_finished)
        return;
    m_finished = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_abandoned = !complete;
    }
    m_wake.notify_all();
    if (m_threadCount == 0 && complete)
        runInline();
    m_threads.join();
    if (complete && !m_readFailed && m_readEnd == m_fileSize)
        m_wholeSum = m_whole.result();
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
        if (m_stopping && m_busy == 0 && !canRead() && !canSumWhole() && !canSumPieces())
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
    if ((roles & PieceSums) && canSumPieces())
        part = &OrderedSums::sumPieces;
    else if ((roles & WholeSum) && canSumWhole())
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

bool OrderedSums::canRead() const
{
    if (m_abandoned || m_readFailed || !m_file || m_readEnd >= m_fileSize)
        return false;
    // The slot is free once both sums are done with the block it held.
    const qint64 old = m_readBlocks - RingBlocks;
    return old < 0 || (m_wholeBlocks > old && m_piecesAt >= (old + 1) * BlockSize);
}

bool OrderedSums::canSumWhole() const
{
    return !m_abandoned && m_wholeBlocks < m_readBlocks;
}

bool OrderedSums::canSumPieces() const
{
    return !m_abandoned && !m_ranges.empty()
           && (m_ranges.front().offset + m_ranges.front().size <= m_piecesAt
               || m_piecesAt < m_readEnd);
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

void OrderedSums::sumWhole(std::unique_lock<std::mutex> &lock)
{
    const Block &block = m_ring[size_t(m_wholeBlocks % RingBlocks)];
    lock.unlock();
    m_whole.add(block.zeros ? ZeroBlock() : block.data.get(), block.size);
    lock.lock();
    ++m_wholeBlocks;
}

const char *OrderedSums::bytesAt(qint64 position) const
{
    const Block &block = m_ring[size_t((position / BlockSize) % RingBlocks)];
    return block.zeros ? ZeroBlock() : block.data.get() + (position - block.start);
}

// The pieces' sums over the bytes of one block, as far as the file is read.
void OrderedSums::sumPieces(std::unique_lock<std::mutex> &lock)
{
    const qint64 at = m_piecesAt;
    const qint64 end = qMin(m_readEnd, (at / BlockSize + 1) * BlockSize);
    std::vector<Range> ranges;
    for (const Range &range : m_ranges) {
        if (range.offset > end || (range.offset == end && range.size > 0))
            break;
        ranges.push_back(range);
        if (range.offset + range.size > end)
            break;
    }
    lock.unlock();
    QList<std::pair<int, QByteArray>> sums;
    qint64 position = at;
    for (const Range &range : ranges) {
        position = sumPieceBytes(range, position, end);
        if (position == range.offset + range.size)
            sums.append({range.piece, m_piece.result()});
    }
    lock.lock();
    for (const auto &[piece, sum] : sums) {
        if (m_pieceSums.size() <= piece)
            m_pieceSums.resize(piece + 1);
        m_pieceSums[piece] = sum;
        m_ranges.pop_front();
    }
    m_piecesAt = position;
}

// Adds the bytes of range from at up to end; returns where it stopped.
qint64 OrderedSums::sumPieceBytes(const Range &range, qint64 at, qint64 end)
{
    const qint64 from = qMax(at, range.offset);
    const qint64 to = qMin(end, range.offset + range.size);
    if (to > from)
        m_piece.add(bytesAt(from), to - from);
    return qMax(to, at);
}
