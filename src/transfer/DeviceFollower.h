#pragma once

#include "base/FileOps.h"

#include <QtGlobal>

#include <memory>

// Keeps a copy in step with its target's device where writes would else
// lag far behind it: on a removable medium, and on a device found slow (a
// USB stick, an SD card, a throttled or remote disk). There the system
// takes the bytes into memory at once and writes them out over many
// seconds, so that a transfer would say it is done, and the progress stand
// at its end, long before the bytes are on the medium. Following the
// device, each chunk is brought to it before the progress counts it.
//
// Elsewhere nothing waits for the device: when the first few MiB are
// written, and again each time the bytes written have doubled, everything
// written since is flushed on a thread of its own and timed, so that a
// device whose cache takes a first burst at once is found out once the
// burst is past, while the copy goes on. A device is found slow as soon as
// its flush has taken longer than a fixed disk would need; the copy runs
// at most a few times the bytes under judgement ahead of it, so that what
// a slow device has yet to take when it is found out stays small. Found
// slow, everything written meanwhile is brought onto it, and each chunk
// from then on. A flush of the whole volume also waits for other programs'
// bytes: the judgement counts what the device wrote for all of them, and
// where the device does not tell that (a network filesystem), the flushes
// of the transfer's own chunks are timed too, and a device they show fast
// is let go and judged again later.
// A device shown fast beyond doubt (tens of MiB at many times the slow
// speed) is judged no more.
// A device that is presumed slow (an SD card, a network filesystem) is
// followed from the start in the same way.
class DeviceFollower
{
public:
    // mayProbe: whether a slow device is to be found out (not on a stream).
    DeviceFollower(bool following, bool mayProbe, bool presumedSlow = false);
    // Waits for a judgement under way.
    ~DeviceFollower();
    DeviceFollower(const DeviceFollower &) = delete;
    DeviceFollower &operator=(const DeviceFollower &) = delete;

    bool following() const { return m_following; }

    // bytes at offset of target were just written. Following the device,
    // returns once they are on it; false when the device refused them
    // (error set).
    bool written(int target, qint64 offset, qint64 bytes, int &error);
    // The copy is over: a judgement still under way is waited for, and a
    // device it finds slow is given everything written before this
    // returns. False when the device refused bytes (error set).
    bool settle(int &error);

private:
    struct Judgement;

    // Whether the bytes written have reached the next judgement's point
    // (which then moves on).
    bool dueForJudgement();
    bool judge(int target, int &error);
    // The verdict of the judgement under way: with wait, or once the copy
    // has run too far ahead of it, waited for (at most as long as a fast
    // device would take). False when the flush failed (error set).
    bool takeVerdict(bool wait, int &error);
    // What a judgement that ended finds: slow, fast, or fast beyond doubt.
    bool verdict(const Judgement &judgement, int target, int &error);
    // Found slow: what was written meanwhile goes to the device now, and
    // each chunk from here on; with mayLetGo, timed, until shown fast.
    bool follow(int target, bool mayLetGo, int &error);
    // Following: each flush of a chunk is timed, and once enough have gone
    // at a fixed disk's speed the device is let go.
    bool followTimed(int target, qint64 offset, qint64 bytes, int &error);

    bool m_following;
    bool m_timed;                // followed until shown fast
    bool m_mayProbe;
    qint64 m_writtenSoFar = 0;
    qint64 m_flushedSoFar = 0;   // of them, those the last judgement flushed
    qint64 m_nextProbe = 0;      // 0: the first one, after ProbeAfter
    qint64 m_followedBytes = 0;
    double m_followedSeconds = 0;
    std::unique_ptr<Judgement> m_judgement;   // under way
    FileOps::Descriptor m_lastTarget;         // the last judgement's, kept open for the next
};
