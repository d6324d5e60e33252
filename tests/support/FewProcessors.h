#pragma once

#include <sched.h>

// Keeps the calling thread, the threads it starts and the programs it runs
// to the first count of its processors for as long as it lives, as taskset
// does: a machine of that many processors. Where the system refuses, it
// leaves them all.
class FewProcessors
{
public:
    explicit FewProcessors(int count)
    {
        m_narrowed = ::sched_getaffinity(0, sizeof m_before, &m_before) == 0;
        if (!m_narrowed)
            return;
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &few);
                ++kept;
            }
        }
        m_narrowed = ::sched_setaffinity(0, sizeof few, &few) == 0;
    }
    ~FewProcessors()
    {
        if (m_narrowed)
            ::sched_setaffinity(0, sizeof m_before, &m_before);
    }
    FewProcessors(const FewProcessors &) = delete;
    FewProcessors &operator=(const FewProcessors &) = delete;

private:
    cpu_set_t m_before;
    bool m_narrowed = false;
};
