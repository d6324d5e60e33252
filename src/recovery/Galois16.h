#pragma once

#include <QtGlobal>

#include <vector>

// Arithmetic in GF(2^16) with the generator 0x1100B, the field of PAR2's
// Reed-Solomon code: single products and powers from tables of logarithms
// made here, regions (a value times a run of 16-bit little-endian words,
// added into another run) from gf-complete, whose standard field for 16-bit
// words is this one. One instance serves every thread; it is made once.
class Galois16
{
public:
    static const Galois16 &instance();

    quint16 multiply(quint16 a, quint16 b) const;
    // a / b; b must not be 0.
    quint16 divide(quint16 a, quint16 b) const;
    quint16 power(quint16 base, quint32 exponent) const;
    // 2 to the power n.
    quint16 exp2(quint32 n) const { return m_antilog[n % 65535]; }

    // dest += value * src for bytes bytes (even), both aligned alike on 16 bytes.
    void multiplyAdd(const void *src, void *dest, quint16 value, int bytes) const;

    // The constant that input slice `index` (0-based, across the set) is
    // multiplied by: 2 to the index-th power that 3, 5, 17 and 257 (the
    // factors of 65535) do not divide, so that every constant has the
    // field's full order. There are 32768 of them.
    quint16 sliceConstant(int index) const { return m_constants.at(size_t(index)); }
    static constexpr int MaximumSlices = 32768;

private:
    Galois16();
    Galois16(const Galois16 &) = delete;

    struct Field;
    Field *m_field;   // gf-complete's, never freed (made once for the program)
    std::vector<quint16> m_log;
    std::vector<quint16> m_antilog;
    std::vector<quint16> m_constants;
};
