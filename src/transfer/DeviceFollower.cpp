#include "DeviceFollower.h"

#include "FileOps.h"

#include <cerrno>
#include <chrono>

namespace {

// Probed once this much has been written: enough that the time of its
// flush measures the device rather than the call, little enough that a
// fast disk pays a few milliseconds.
constexpr qint64 ProbeAfter = qint64(8) << 20;
// A target smaller than this is timed with the rest of its volume.
constexpr qint64 SmallestProbe = qint64(1) << 20;
// Below this a device counts as slow: a USB stick, a disk behind a
// throttle or a slow network. A fixed disk takes several times as much.
constexpr double SlowBytesPerSecond = 32.0 * (1 << 20);

} // namespace

bool DeviceFollower::written(int target, qint64 offset, qint64 bytes, int &error)
{
    if (bytes <= 0)
        return true;
    if (m_following) {
        if (FileOps::flushRange(target, offset, bytes))
            return true;
        error = errno;
        return false;
    }
    m_writtenSoFar += bytes;
    if (m_probed || m_writtenSoFar < ProbeAfter)
        return true;
    m_probed = true;
    return probe(target, offset + bytes, error);
}

// Flushes what the target holds so far and times it; where the target is
// a small piece, the volume's writes (this transfer's other pieces) with it.
// A device found slow is then also given what went to other targets before
// (the earlier pieces of a split), so that from here on the progress counts
// only bytes that are on it.
bool DeviceFollower::probe(int target, qint64 end, int &error)
{
    const bool wholeVolume = end < SmallestProbe;
    const auto start = std::chrono::steady_clock::now();
    if (!(wholeVolume ? FileOps::flushVolume(target) : FileOps::flushRange(target, 0, end))) {
        error = errno;
        return false;
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    const double bytes = double(wholeVolume ? m_writtenSoFar : end);
    m_following = taken.count() > 0 && bytes / taken.count() < SlowBytesPerSecond;
    if (m_following && !wholeVolume && m_writtenSoFar > end && !FileOps::flushVolume(target)) {
        error = errno;
        return false;
    }
    return true;
}
