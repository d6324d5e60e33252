#include "transfer/DeviceFollower.h"

#include "base/FileOps.h"
#include "base/WorkThreads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <fcntl.h>

namespace {

// First judged once this much has been written: enough that the time of its
// flush measures the device rather than the call, little enough that a
// fast disk pays a few milliseconds. Judged again each time the bytes
// written have doubled, so that what is left unjudged never outgrows what
// was judged.
constexpr qint64 ProbeAfter = qint64(8) << 20;
// Below this a device counts as slow: a USB stick, a disk behind a
// throttle or a slow network. A fixed disk takes several times as much.
constexpr double SlowBytesPerSecond = 32.0 * (1 << 20);
// A judgement of this many bytes that went at this many times the slow
// speed shows a fixed disk beyond doubt: none follows it, for each costs a
// fast disk some speed (the journal and the writeback that it hurries
// stand in the copy's way). A burst into a cache can fool a judgement of a
// few MiB, not this one after the ones before it.
constexpr qint64 ConclusiveBytes = qint64(64) << 20;
constexpr double ConclusiveFactor = 8;
// How far the copy may run ahead of a judgement under way, in the bytes the
// judgement flushes: far enough that a disk that takes a quarter of what
// the copy gives never makes it wait, near enough that a slow one found
// out has little to catch up on.
constexpr qint64 MostAhead = 4;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// A flush of the volume on a thread of its own, timed. The flush also waits
// for what other programs left to write on the volume: a device that wrote
// more than the transfer's bytes meanwhile is judged by all it wrote, so
// that a fast disk busy with others' bytes is not taken for a slow one.
struct DeviceFollower::Judgement
{
    qint64 bytes = 0;         // written since the last judgement
    qint64 startedAt = 0;     // the bytes written when it began
    Clock::time_point start;
    FileOps::Descriptor target;   // its own, for the thread
    int fd = -1;                  // the one flushed: target's, or the copy's when it runs in the copy's thread
    qint64 deviceBefore = -1; // what the device had written when it began; -1: not known

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool flushed = false;
    int error = 0;
    double seconds = 0;
    WorkThreads thread;       // last: joined before the rest goes

    void run()
    {
        const bool ok = FileOps::flushVolume(fd);
        const int reason = errno;
        const double taken = secondsSince(start);
        const qint64 written = deviceWrote();
        {
            std::lock_guard lock(mutex);
            done = true;
            flushed = ok;
            error = ok ? 0 : reason;
            seconds = taken;
            bytes = std::max(bytes, written);
        }
        ended.notify_all();
    }

    // What the device has written since the judgement began, by all
    // programs; -1 when not known.
    qint64 deviceWrote() const
    {
        const qint64 now = deviceBefore >= 0 ? FileOps::deviceBytesWritten(fd) : -1;
        return now >= deviceBefore ? now - deviceBefore : -1;
    }

    bool slow() const { return seconds > 0 && double(bytes) / seconds < SlowBytesPerSecond; }
    bool conclusivelyFast() const
    {
        return bytes >= ConclusiveBytes
               && (seconds <= 0 || double(bytes) / seconds >= ConclusiveFactor * SlowBytesPerSecond);
    }

    // Whether the device, not done yet, is writing at a fixed disk's speed
    // all the same (for others as well as for the transfer).
    bool busyButFast() const
    {
        const double taken = secondsSince(start);
        const qint64 written = deviceWrote();
        return written > 0 && taken > 0 && double(written) / taken >= SlowBytesPerSecond;
    }

    // The longest a device that is not slow takes for the bytes.
    Clock::time_point fastEnough() const
    {
        return start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(double(bytes) / SlowBytesPerSecond));
    }
};

DeviceFollower::DeviceFollower(bool following, bool mayProbe, bool presumedSlow)
    : m_following(following || (mayProbe && presumedSlow))
    , m_timed(!following && mayProbe && presumedSlow)
    , m_mayProbe(mayProbe && !following)
{
}

DeviceFollower::~DeviceFollower() = default;

bool DeviceFollower::written(int target, qint64 offset, qint64 bytes, int &error)
{
    if (bytes <= 0)
        return true;
    if (m_timed)
        return followTimed(target, offset, bytes, error);
    if (m_following) {
        if (FileOps::flushRange(target, offset, bytes))
            return true;
        error = errno;
        return false;
    }
    m_writtenSoFar += bytes;
    if (!m_mayProbe)
        return true;
    if (m_judgement && !takeVerdict(false, error))
        return false;
    // Still under way, or found slow (this chunk with what went before it).
    if (m_judgement || m_following || !dueForJudgement())
        return true;
    return judge(target, error);
}

bool DeviceFollower::settle(int &error)
{
    if (m_judgement && !takeVerdict(true, error))
        return false;
    // The copy may have passed the next judgement's point while the last
    // one was under way: the bytes since are judged now, and waited for.
    if (m_following || !m_mayProbe || !dueForJudgement())
        return true;
    return judge(-1, error) && (!m_judgement || takeVerdict(true, error));
}

// The points double from the first one on, whenever each judgement began:
// one that began late (the verdict before it came late) does not push the
// next ones back, so that what is left unjudged at the end never outgrows
// what was judged.
bool DeviceFollower::dueForJudgement()
{
    const qint64 due = m_nextProbe > 0 ? m_nextProbe : ProbeAfter;
    if (m_writtenSoFar < due)
        return false;
    m_nextProbe = 2 * due;
    return true;
}

// Flushes everything written to the target's volume and times it against
// the bytes written since the last judgement: all the transfer's targets
// there (the earlier pieces of a split) are then on the device. Where no
// thread can be had, the copy waits for it. Target -1: the one the last
// judgement flushed (the copy's own may be closed by now).
bool DeviceFollower::judge(int target, int &error)
{
    if (target < 0)
        target = m_lastTarget.get();
    if (target < 0)
        return true;   // no judgement has had a target yet: nothing was due
    auto judgement = std::make_unique<Judgement>();
    judgement->bytes = m_writtenSoFar - m_flushedSoFar;
    judgement->startedAt = m_writtenSoFar;
    judgement->target = FileOps::Descriptor(::fcntl(target, F_DUPFD_CLOEXEC, 0));
    judgement->fd = judgement->target.get();
    m_flushedSoFar = m_writtenSoFar;
    judgement->deviceBefore = FileOps::deviceBytesWritten(target);
    judgement->start = Clock::now();
    Judgement *const running = judgement.get();
    if (!judgement->target || judgement->thread.start(1, [running] { running->run(); }) == 0) {
        judgement->fd = target;
        judgement->start = Clock::now();
        judgement->run();
        if (!judgement->flushed) {
            error = judgement->error;
            return false;
        }
        return verdict(*judgement, target, error);
    }
    m_judgement = std::move(judgement);
    return true;
}

bool DeviceFollower::takeVerdict(bool wait, int &error)
{
    Judgement &judgement = *m_judgement;
    {
        std::unique_lock lock(judgement.mutex);
        const bool tooFarAhead = m_writtenSoFar - judgement.startedAt > MostAhead * judgement.bytes;
        if (!judgement.done && Clock::now() < judgement.fastEnough()) {
            if (!wait && !tooFarAhead)
                return true;
            judgement.ended.wait_until(lock, judgement.fastEnough(), [&] { return judgement.done; });
        }
        // A device that writes fast for others too is not waited for while
        // the copy goes on.
        if (!judgement.done && !wait && judgement.busyButFast())
            return true;
    }
    // Past the time a fast device needs, the device is slow, unless what
    // it wrote for others meanwhile shows it fast: its flush is waited for.
    judgement.thread.join();
    const bool flushed = judgement.flushed;
    const int reason = judgement.error;
    // The flush's own descriptor stays open for the one that follows it:
    // the copy's target may be closed by now (a split's last piece).
    const std::unique_ptr<Judgement> ended = std::move(m_judgement);
    m_lastTarget = std::move(ended->target);
    if (!flushed) {
        error = reason;
        return false;
    }
    return verdict(*ended, m_lastTarget.get(), error);
}

bool DeviceFollower::verdict(const Judgement &judgement, int target, int &error)
{
    // Only a verdict that others' bytes may have made (the device's
    // statistics not to be had) is undone when the transfer's own flushes
    // show the device fast; a device's cache would else make them look so.
    if (judgement.slow())
        return follow(target, judgement.deviceBefore < 0, error);
    if (judgement.conclusivelyFast())
        m_mayProbe = false;
    return true;
}

bool DeviceFollower::follow(int target, bool mayLetGo, int &error)
{
    if (!FileOps::flushVolume(target)) {
        error = errno;
        return false;
    }
    m_flushedSoFar = m_writtenSoFar;
    m_following = true;
    m_timed = mayLetGo;
    m_followedBytes = 0;
    m_followedSeconds = 0;
    return true;
}

// Each flush of a chunk is timed; once as much as a first judgement takes
// has gone to the device at a fixed disk's speed it is let go, and judged
// as any other from then on (after twice the bytes written so far).
bool DeviceFollower::followTimed(int target, qint64 offset, qint64 bytes, int &error)
{
    const auto start = Clock::now();
    if (!FileOps::flushRange(target, offset, bytes)) {
        error = errno;
        return false;
    }
    m_followedSeconds += secondsSince(start);
    m_followedBytes += bytes;
    m_writtenSoFar += bytes;
    if (m_followedBytes < ProbeAfter)
        return true;
    if (m_followedSeconds <= 0 || double(m_followedBytes) / m_followedSeconds >= SlowBytesPerSecond) {
        m_timed = false;
        m_following = false;
        m_mayProbe = true;
        m_flushedSoFar = m_writtenSoFar;
        m_nextProbe = 2 * m_writtenSoFar;
        return true;
    }
    // Shown slow by its own bytes: followed for good.
    m_timed = false;
    return true;
}
