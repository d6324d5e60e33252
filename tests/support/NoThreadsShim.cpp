/* Preloaded into a program under test: the system gives no new thread
 * (pthread_create fails with EAGAIN, as under a limit on processes), or
 * only as many as SNABBER_TEST_THREADS says. With SNABBER_TEST_THREADS=switched
 * it gives every thread until the program calls
 * snabber_test_refuse_threads(1), and none from then on until it calls
 * snabber_test_refuse_threads(0): a test that runs in the program refuses
 * the one thread it means. */
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<bool> refusing{false};

bool switched()
{
    const char *allowed = getenv("SNABBER_TEST_THREADS");
    return allowed && strcmp(allowed, "switched") == 0;
}

} // namespace

extern "C" {

void snabber_test_refuse_threads(int refuse)
{
    refusing = refuse != 0;
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                   void *argument)
{
    static const bool bySwitch = switched();
    static std::atomic<long> left{[] {
        const char *allowed = getenv("SNABBER_TEST_THREADS");
        return bySwitch ? LONG_MAX : allowed ? atol(allowed) : 0L;
    }()};
    if (bySwitch ? refusing.load() : left.fetch_sub(1) <= 0)
        return EAGAIN;
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, start, argument);
}
}
