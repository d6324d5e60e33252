#pragma once

#include <functional>
#include <thread>
#include <vector>

// Threads are a resource that can be missing: the system may refuse a new
// one at any time (a limit on processes, a container's limit, no memory).
// Work that several threads share is written so that any number of them,
// down to none besides the caller, gets it done; these helpers start what
// the system gives and never throw.

// Helper threads for work that runs beside the calling thread. Joined when
// it goes.
class WorkThreads
{
public:
    WorkThreads() = default;
    ~WorkThreads() { join(); }
    WorkThreads(const WorkThreads &) = delete;
    WorkThreads &operator=(const WorkThreads &) = delete;

    // Starts up to count more threads, each running work; returns how many
    // the system gave (0 when it gave none).
    int start(int count, const std::function<void()> &work) noexcept;
    // Waits for every thread started to return.
    void join() noexcept;
    int count() const { return int(m_threads.size()); }

private:
    std::vector<std::thread> m_threads;
};

// Runs work on up to threads threads at once, the calling thread among
// them, and returns when each has returned: with fewer when the system
// gives fewer, down to the calling thread alone. work must share out what
// there is to do (take items until none is left), not expect a number of
// threads.
void RunOnThreads(int threads, const std::function<void()> &work) noexcept;

// How many threads are worth running for work that keeps a processor busy,
// at most most: the processors this program may use, at least one.
int UsefulThreads(int most);
