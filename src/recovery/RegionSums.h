#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>

// The sums of PAR2's code over one window of the slices (bytes from..to of
// every slice): buffer r holds the sum over the input slices i given so far
// of constant(i) to the power exponents[r], times slice i's bytes in the
// window. A set's recovery slices are these sums over every input slice;
// a repair takes them over the slices it still has. The window's bytes of
// every buffer are all the memory it holds.
class RegionSums
{
public:
    RegionSums(qint64 from, qint64 to, const QList<quint32> &exponents);
    ~RegionSums();
    RegionSums(const RegionSums &) = delete;
    RegionSums &operator=(const RegionSums &) = delete;

    qint64 from() const { return m_from; }
    qint64 to() const { return m_to; }
    int count() const { return int(m_exponents.size()); }

    // Adds bytes of input slice `slice` that start at offset in it (even,
    // within the window or not: what lies outside it is passed over) into
    // buffers first..last-1. size may be odd at a file's end: the byte
    // after it counts as zero. data must be 16-byte aligned where the
    // offset is (data - offset is); use alignedCopy otherwise.
    void add(int slice, qint64 offset, const char *data, qint64 size, int first, int last);
    void add(int slice, qint64 offset, const char *data, qint64 size)
    {
        add(slice, offset, data, size, 0, count());
    }
    // Buffer r, the window's bytes.
    char *buffer(int r) const;
    qint64 bytes() const { return m_to - m_from; }

private:
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_stride = 0;
    QList<quint32> m_exponents;
    std::unique_ptr<char[]> m_storage;
    char *m_base = nullptr;
};
