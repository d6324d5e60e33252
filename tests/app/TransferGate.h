#pragma once

#include "split/Convert.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds a transfer on its worker thread at the start of a chosen piece (when
// the engine takes that piece's buffer, before its first chunk) until the
// test opens the gate, so that a test sees the window in the middle of a
// transfer.
class TransferGate
{
public:
    // Closes the gate at piece `piece` of job's next transfers.
    static std::shared_ptr<TransferGate> install(Convert &job, int piece)
    {
        auto gate = std::make_shared<TransferGate>();
        // Through the engine's own buffer, which it takes for every piece.
        job.UseKernelCopy = false;
        job.AllocateBuffer = [gate, piece, pieces = 0](qint64 size) mutable {
            if (++pieces == piece)
                gate->hold();
            return std::unique_ptr<char[]>(new char[size_t(size)]);
        };
        return gate;
    }

    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

    bool reached() const { return m_reached; }
    // Whether the transfer was held on a thread other than the test's.
    bool heldOffTheTestThread() const { return m_heldOffTheTestThread; }

private:
    void hold()
    {
        m_heldOffTheTestThread = QThread::currentThread() != qApp->thread();
        m_reached = true;
        if (!m_heldOffTheTestThread)
            return;   // holding the test's own thread would hang the test
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }

    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<bool> m_reached = false;
    std::atomic<bool> m_heldOffTheTestThread = false;
};

// Opens the gate when the test ends, however it ends, so that the window's
// worker can finish before the window goes.
struct OpenGateAtEnd
{
    std::shared_ptr<TransferGate> gate;
    ~OpenGateAtEnd() { gate->open(); }
};
