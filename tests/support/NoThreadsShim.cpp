/* Preloaded into a program under test: the system gives no new thread
 * (pthread_create fails with EAGAIN, as under a limit on processes), or
 * only as many as SNABBER_TEST_THREADS says. */
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

extern "C" {

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                   void *argument)
{
    static std::atomic<long> left{[] {
        const char *allowed = getenv("SNABBER_TEST_THREADS");
        return allowed ? atol(allowed) : 0L;
    }()};
    if (left.fetch_sub(1) <= 0)
        return EAGAIN;
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, start, argument);
}
}
