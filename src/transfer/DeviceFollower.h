#pragma once

#include <QtGlobal>

// Keeps a copy in step with its target's device where writes would else
// lag far behind it: on a removable medium, and on a device found slow (a
// USB stick, an SD card, a throttled or remote disk). There the system
// takes the bytes into memory at once and writes them out over many
// seconds, so that a transfer would say it is done, and the progress stand
// at its end, long before the bytes are on the medium. Following the
// device, each chunk is brought to it before the progress counts it.
// Elsewhere nothing waits but the judgements: when the first few MiB are
// written, and again each time the bytes written have doubled, everything
// written since is flushed and timed, so that a device whose cache takes a
// first burst at once is found out once the burst is past. A device that
// is presumed slow (an SD card, a network filesystem) is followed from the
// start, and let go once it has taken enough at a fixed disk's speed.
class DeviceFollower
{
public:
    // mayProbe: whether a slow device is to be found out (not on a stream).
    DeviceFollower(bool following, bool mayProbe, bool presumedSlow = false)
        : m_following(following || (mayProbe && presumedSlow))
        , m_presumed(!following && mayProbe && presumedSlow)
        , m_mayProbe(mayProbe && !following)
    {
    }

    bool following() const { return m_following; }

    // bytes at offset of target were just written. Following the device,
    // returns once they are on it; false when the device refused them
    // (error set).
    bool written(int target, qint64 offset, qint64 bytes, int &error);

private:
    bool probe(int target, int &error);
    // Following a device presumed slow: each flush is timed.
    bool followPresumed(int target, qint64 offset, qint64 bytes, int &error);

    bool m_following;
    bool m_presumed;             // followed until shown fast
    bool m_mayProbe;
    qint64 m_writtenSoFar = 0;
    qint64 m_flushedSoFar = 0;   // of them, those the last judgement flushed
    qint64 m_nextProbe = 0;      // 0: the first one, after ProbeAfter
    double m_followedSeconds = 0;
};
