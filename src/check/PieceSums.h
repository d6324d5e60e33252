#pragma once

#include "base/FileOps.h"
#include "base/WorkThreads.h"

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <sys/stat.h>

// The sums of a join's pieces, taken on a pool of threads: each piece is
// read by one of them through a descriptor of its own, several pieces at
// once, so that the sums keep up with the copy however large the pieces.
// Each thread reads through one buffer of its own, and only a few pieces
// wait at a time (handing one more over waits for room), so the memory and
// the open files stay bounded. With fewer threads than asked for, fewer
// pieces are read at once; with none, the caller sums each piece as it is
// handed over.
class PieceSums
{
public:
    // Told, on the thread that summed it, each sum as it is known.
    // sum is empty for a piece that gets none; unreadable says when that is
    // because it could not be read.
    using Summed = std::function<void(int piece, const QByteArray &sum, bool unreadable)>;

    explicit PieceSums(Summed summed);
    ~PieceSums();
    PieceSums(const PieceSums &) = delete;
    PieceSums &operator=(const PieceSums &) = delete;

    // Sums size bytes of file from offset on as piece `piece`. With opened,
    // the file must still be in that state once they are read: else the
    // piece gets no sum.
    void add(int piece, int file, qint64 offset, qint64 size, const struct stat *opened = nullptr);
    // Returns once every piece handed over is summed and closed.
    void waitForAll();
    // Waits for every sum and stops the threads.
    void finish();

private:
    struct Task
    {
        int piece = 0;
        FileOps::Descriptor file;
        qint64 offset = 0;
        qint64 size = 0;
        bool unchangedSinceOpened = false;   // to be checked against opened
        struct stat opened {};
    };

    void work();
    void sum(Task &task, char *buffer, qint64 bufferSize);

    const Summed m_summed;
    std::deque<Task> m_waiting;
    int m_busy = 0;                   // pieces being read
    int m_threadCount = 0;
    bool m_stopping = false;
    bool m_finished = false;
    std::mutex m_mutex;
    std::condition_variable m_work;   // a piece to read, or stopping
    std::condition_variable m_done;   // a piece read
    WorkThreads m_threads;
};
