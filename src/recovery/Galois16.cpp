/*
 * Multiplies, divides and raises to powers by working on logarithms, and hands long runs of words
 * to gf-complete. The constructor fills both tables in one walk through the powers of 2 and then
 * picks the slice constants out of the antilog table, so that table has to be complete first.
 */
#include "recovery/Galois16.h"

extern "C" {
#include <gf_complete.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>

struct Galois16::Field
{
    gf_t gf;
};

const Galois16 &Galois16::instance()
{
    static const Galois16 field;
    return field;
}

Galois16::Galois16()
    : m_field(new Field)
    , m_log(65536, 0)
    , m_antilog(65535, 0)
{
    // The standard field for w=16 is 0x1100B (x^16 + x^12 + x^3 + x + 1);
    // a test holds gf-complete to it.
    gf_init_easy(&m_field->gf, 16);
    quint32 value = 1;
    for (quint32 n = 0; n < 65535; ++n) {
        m_antilog[n] = quint16(value);
        m_log[value] = quint16(n);
        // Doubling 0x8000 gives 0x10000, which the polynomial brings back to 0x100B. Zero is no
        // power of 2, which is why the products test for it before a lookup.
        value <<= 1;
        if (value & 0x10000)
            value ^= 0x1100B;
    }
    m_constants.reserve(MaximumSlices);
    for (quint32 n = 1; n < 65535 && m_constants.size() < size_t(MaximumSlices); ++n) {
        if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0)
            m_constants.push_back(m_antilog[n]);
    }
}

quint16 Galois16::multiply(quint16 a, quint16 b) const
{
    if (a == 0 || b == 0)
        return 0;
    return m_antilog[(quint32(m_log[a]) + m_log[b]) % 65535];
}

quint16 Galois16::divide(quint16 a, quint16 b) const
{
    if (a == 0)
        return 0;
    // Adding 65535 first keeps the unsigned difference from wrapping: logarithms 1 and 3 give
    // 65533.
    return m_antilog[(quint32(m_log[a]) + 65535 - m_log[b]) % 65535];
}

quint16 Galois16::power(quint16 base, quint32 exponent) const
{
    if (exponent == 0)
        return 1;
    if (base == 0)
        return 0;
    return m_antilog[quint32((quint64(m_log[base]) * exponent) % 65535)];
}

void Galois16::multiplyAdd(const void *src, void *dest, quint16 value, int bytes) const
{
    if (value == 0 || bytes <= 0)
        return;
    const auto srcAt = reinterpret_cast<std::uintptr_t>(src);
    const auto destAt = reinterpret_cast<std::uintptr_t>(dest);
    if (srcAt % 16 == destAt % 16) {
        m_field->gf.multiply_region.w32(&m_field->gf, const_cast<void *>(src), dest, value, bytes, 1);
        return;
    }
    // gf-complete's vector code needs both runs aligned alike: the source
    // goes through a copy that is.
    alignas(64) static thread_local char copy[64 * 1024 + 16];
    // The copy starts at dest's own offset within 16 bytes. Full steps are 64 KiB, a multiple of
    // 16, so the two stay aligned alike from step to step.
    const int shift = int(destAt % 16);
    for (int done = 0; done < bytes;) {
        const int step = std::min(bytes - done, 64 * 1024);
        std::memcpy(copy + shift, static_cast<const char *>(src) + done, size_t(step));
        m_field->gf.multiply_region.w32(&m_field->gf, copy + shift,
                                        static_cast<char *>(dest) + done, value, step, 1);
        done += step;
    }
}
