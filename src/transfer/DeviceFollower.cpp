#include "transfer/DeviceFollower.h"

#include "base/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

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

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

bool DeviceFollower::written(int target, qint64 offset, qint64 bytes, int &error)
{
    if (bytes <= 0)
        return true;
    if (m_presumed)
        return followPresumed(target, offset, bytes, error);
    if (m_following) {
        if (FileOps::flushRange(target, offset, bytes))
            return true;
        error = errno;
        return false;
    }
    m_writtenSoFar += bytes;
    if (!m_mayProbe || m_writtenSoFar < (m_nextProbe > 0 ? m_nextProbe : ProbeAfter))
        return true;
    m_nextProbe = 2 * m_writtenSoFar;
    return probe(target, error);
}

// Flushes everything written to the target's volume and times it against
// the bytes written since the last judgement: all the transfer's targets
// there (the earlier pieces of a split) are then on the device, so that a
// device found slow is followed from here on with nothing left behind. The
// flush also waits for what other programs left to write on the volume: a
// device that wrote more than the transfer's bytes meanwhile is judged by
// all it wrote, so that a fast disk busy with others' bytes is not taken
// for a slow one.
bool DeviceFollower::probe(int target, int &error)
{
    const qint64 deviceBefore = FileOps::deviceBytesWritten(target);
    const auto start = Clock::now();
    if (!FileOps::flushVolume(target)) {
        error = errno;
        return false;
    }
    const double taken = secondsSince(start);
    const qint64 deviceAfter = deviceBefore >= 0 ? FileOps::deviceBytesWritten(target) : -1;
    double bytes = double(m_writtenSoFar - m_flushedSoFar);
    if (deviceAfter > deviceBefore && deviceBefore >= 0)
        bytes = std::max(bytes, double(deviceAfter - deviceBefore));
    m_flushedSoFar = m_writtenSoFar;
    m_following = taken > 0 && bytes / taken < SlowBytesPerSecond;
    return true;
}

// A device presumed slow is followed chunk by chunk, each flush timed; once
// as much as a first judgement takes has gone to it at a fixed disk's speed
// it is let go, and judged as any other from then on.
bool DeviceFollower::followPresumed(int target, qint64 offset, qint64 bytes, int &error)
{
    const auto start = Clock::now();
    if (!FileOps::flushRange(target, offset, bytes)) {
        error = errno;
        return false;
    }
    m_followedSeconds += secondsSince(start);
    m_writtenSoFar += bytes;
    if (m_writtenSoFar < ProbeAfter)
        return true;
    if (m_followedSeconds <= 0 || double(m_writtenSoFar) / m_followedSeconds >= SlowBytesPerSecond) {
        m_presumed = false;
        m_following = false;
        m_mayProbe = true;
        m_flushedSoFar = m_writtenSoFar;
        m_nextProbe = 2 * m_writtenSoFar;
        return true;
    }
    // Shown slow: followed for good.
    m_presumed = false;
    return true;
}
