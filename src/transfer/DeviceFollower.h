#pragma once

#include <QtGlobal>

// Keeps a copy in step with its target's device where writes would else
// lag far behind it: on a removable medium, and on a device found slow (a
// USB stick, a throttled or remote disk). There the system takes the bytes
// into memory at once and writes them out over many seconds, so that a
// transfer would say it is done, and the progress stand at its end, long
// before the bytes are on the medium. Following the device, each chunk is
// brought to it before the progress counts it. Elsewhere nothing waits:
// once, when the first few MiB are written, one flush of them tells a slow
// device from a fast one.
class DeviceFollower
{
public:
    // mayProbe: whether a slow device is to be found out (not on a stream).
    DeviceFollower(bool following, bool mayProbe)
        : m_following(following), m_probed(following || !mayProbe)
    {
    }

    bool following() const { return m_following; }

    // bytes at offset of target were just written. Following the device,
    // returns once they are on it; false when the device refused them
    // (error set).
    bool written(int target, qint64 offset, qint64 bytes, int &error);

private:
    bool probe(int target, qint64 end, int &error);

    bool m_following;
    bool m_probed;
    qint64 m_writtenSoFar = 0;
};
