#include "check/PieceSums.h"

#include "check/RangeSum.h"
#include "check/Sha256.h"

#include <memory>
#include <new>

#include <unistd.h>

namespace {

constexpr qint64 BufferSize = ZeroBlockSize;
// Pieces read at once at most: beyond this the disk, not the processors,
// sets the pace.
constexpr int MostThreads = 8;
// Pieces waiting for a thread at most: enough that a copy faster than the
// sums (a machine of two processors, or one whose processors are busy with
// other work) goes on for a few dozen pieces before it waits, few enough
// that the open files stay bounded.
constexpr int MostWaiting = 32;

} // namespace

PieceSums::PieceSums(Summed summed)
    : m_summed(std::move(summed))
{
    const int started = m_threads.start(UsefulThreads(MostThreads), [this] { work(); });
    std::lock_guard lock(m_mutex);
    m_threadCount = started;
}

PieceSums::~PieceSums()
{
    finish();
}

void PieceSums::add(int piece, int file, qint64 offset, qint64 size, const struct stat *opened)
{
    Task task{piece, FileOps::Descriptor(::dup(file)), offset, size};
    if (opened) {
        task.unchangedSinceOpened = true;
        task.opened = *opened;
    }
    std::unique_lock lock(m_mutex);
    if (m_threadCount == 0) {
        lock.unlock();
        char byte = 0;
        const std::unique_ptr<char[]> buffer(new (std::nothrow) char[BufferSize]);
        sum(task, buffer ? buffer.get() : &byte, buffer ? BufferSize : 1);
        return;
    }
    m_done.wait(lock, [this] { return m_waiting.size() < size_t(MostWaiting); });
    m_waiting.push_back(std::move(task));
    lock.unlock();
    m_work.notify_one();
}

void PieceSums::waitForAll()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_waiting.empty() && m_busy == 0; });
}

void PieceSums::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    m_threads.join();
}

void PieceSums::work()
{
    char byte = 0;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[BufferSize]);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return !m_waiting.empty() || m_stopping; });
        if (m_waiting.empty())
            break;
        Task task = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_busy;
        lock.unlock();
        sum(task, buffer ? buffer.get() : &byte, buffer ? BufferSize : 1);
        lock.lock();
        --m_busy;
        m_done.notify_all();
    }
}

// A piece that cannot be read to its end, or is no longer in the state it
// was opened in once read, gets no sum.
void PieceSums::sum(Task &task, char *buffer, qint64 bufferSize)
{
    Sha256 sum;
    const bool readWhole =
        task.file && AddRange(sum, task.file.get(), task.offset, task.size, buffer, bufferSize);
    const bool read =
        readWhole && (!task.unchangedSinceOpened || FileOps::unchangedSince(task.file.get(), task.opened));
    task.file.reset();
    m_summed(task.piece, read ? sum.result() : QByteArray(), !readWhole);
}
