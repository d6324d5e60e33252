/*
 * Keeps a running sum for each exponent over one window of the slices: add() multiplies the input
 * by the slice's constant raised to that exponent and XORs the product in. Runs may therefore come
 * in any order, but nothing is locked here, so two threads must not add to the same rows at once.
 */
#include "recovery/RegionSums.h"

#include "recovery/Galois16.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr qint64 Alignment = 64;

char *alignedIn(char *storage)
{
    const auto at = reinterpret_cast<std::uintptr_t>(storage);
    return storage + (Alignment - at % Alignment) % Alignment;
}

} // namespace

RegionSums::RegionSums(qint64 from, qint64 to, const QList<quint32> &exponents)
    : m_from(from)
    , m_to(to)
    , m_stride((to - from + Alignment - 1) / Alignment * Alignment)
    , m_exponents(exponents)
{
    // The spare bytes leave room to move the base up to an aligned address.
    const qint64 total = m_stride * exponents.size() + Alignment;
    m_storage = std::make_unique<char[]>(size_t(total));
    std::memset(m_storage.get(), 0, size_t(total));
    m_base = alignedIn(m_storage.get());
}

RegionSums::~RegionSums() = default;

char *RegionSums::buffer(int r) const
{
    return m_base + m_stride * r;
}

void RegionSums::add(int slice, qint64 offset, const char *data, qint64 size, int first, int last)
{
    // Words are paired from start, which must be an even offset in the slice. With a window from
    // 100 to 200, offset 80 and size 50, bytes 20 to 49 of data go to the row's beginning.
    qint64 start = std::max(offset, m_from);
    const qint64 end = std::min(offset + size, m_to);
    if (start >= end)
        return;
    const char *from = data + (start - offset);
    qint64 length = end - start;
    const Galois16 &field = Galois16::instance();
    const quint16 constant = field.sliceConstant(slice);
    // An odd run ends a file: its last word is taken with a zero byte.
    qint64 even = length & ~qint64(1);
    for (int r = first; r < last; ++r) {
        const quint16 factor = field.power(constant, m_exponents.at(r));
        char *to = buffer(r) + (start - m_from);
        for (qint64 done = 0; done < even;) {
            const int step = int(std::min<qint64>(even - done, qint64(1) << 30));
            field.multiplyAdd(from + done, to + done, factor, step);
            done += step;
        }
        if (even < length) {
            const quint16 word = quint16(quint8(from[even]));
            const quint16 product = field.multiply(word, factor);
            to[even] ^= char(product & 0xFF);
            // The product may have a high byte although the input word has none.
            if (start + even + 1 < m_to)
                to[even + 1] ^= char(product >> 8);
        }
    }
}
