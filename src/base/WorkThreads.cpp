#include "base/WorkThreads.h"

#include <QtGlobal>

#include <exception>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

int WorkThreads::start(int count, const std::function<void()> &work) noexcept
{
    int started = 0;
    try {
        m_threads.reserve(m_threads.size() + size_t(qMax(count, 0)));
        for (; started < count; ++started)
            m_threads.emplace_back(work);
    } catch (const std::exception &) {
        // No more threads (std::system_error) or no room to note one
        // (std::bad_alloc): the ones started carry the work.
    }
    return started;
}

void WorkThreads::join() noexcept
{
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
}

void RunOnThreads(int threads, const std::function<void()> &work) noexcept
{
    WorkThreads helpers;
    helpers.start(threads - 1, work);
    work();
    helpers.join();
}

// The processors of this program's affinity mask, which taskset and a
// container's CPU set narrow, else the machine's.
int UsefulThreads(int most)
{
    int available = 0;
#ifdef Q_OS_LINUX
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        available = CPU_COUNT(&set);
#endif
    if (available <= 0)
        available = int(std::thread::hardware_concurrency());
    return qBound(1, available, qMax(most, 1));
}
