#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

// Two running MD5 sums, a first and a second, that may be given the same
// bytes in one pass (a piece's sum and the sum of the slice the bytes
// belong to). Each step of an MD5 waits on the one before it; the two sums'
// steps are taken side by side, so that each fills the other's waits and
// one core takes both in little more than the time of one.
class PairedMd5
{
public:
    PairedMd5();

    void addFirst(const void *data, qint64 size);
    void addSecond(const void *data, qint64 size);
    void addBoth(const void *data, qint64 size);
    // The 16-byte sum of everything the first (the second) was given since
    // the start or its last result; that sum then starts again.
    QByteArray firstResult();
    QByteArray secondResult();

    struct Lane
    {
        std::uint32_t state[4];
        unsigned char pending[64];   // the start of a block not yet complete
        int pendingSize = 0;
        quint64 total = 0;           // bytes given since the start
        Lane();
        void restart();
        qint64 completePending(const unsigned char *data, qint64 size);
        void addAligned(const unsigned char *data, qint64 size);
        void add(const unsigned char *data, qint64 size);
        QByteArray result();
    };

private:
    Lane m_first;
    Lane m_second;
};
