/*
 * Computes two MD5 sums at once by interleaving their steps, so that bytes belonging to both are
 * passed over together. A Lane holds one sum's state, its unfinished block and its byte count.
 * Input first fills up the unfinished block, then goes through the compression in whole 64-byte
 * blocks, and what is left waits in the lane for the next call. Taking a result pads the waiting
 * bytes, compresses them and restarts the lane, leaving the other sum as it was.
 */
#include "recovery/PairedMd5.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int BlockBytes = 64;

constexpr std::uint32_t InitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

constexpr int Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The step constants: the integer part of 2^32 times |sin(i + 1)|.
const std::array<std::uint32_t, 64> &constants()
{
    // Made once, on the first call, which the language guards when threads arrive together. For i
    // = 0 the sine of 1, about 0.84147, gives 0xd76aa478.
    static const std::array<std::uint32_t, 64> table = [] {
        std::array<std::uint32_t, 64> made{};
        for (int i = 0; i < 64; ++i)
            made[size_t(i)] = std::uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return made;
    }();
    return table;
}

inline std::uint32_t rotate(std::uint32_t value, int by)
{
    // by comes from Shifts and lies between 4 and 23, so neither shift reaches 32, which would be
    // undefined.
    return (value << by) | (value >> (32 - by));
}

inline std::uint32_t wordAt(const unsigned char *block, int index)
{
    std::uint32_t word;
    // Copied rather than read through a cast pointer, since block may start at an address that is
    // not a multiple of 4.
    std::memcpy(&word, block + 4 * index, 4);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        word = __builtin_bswap32(word);
    return word;
}

// Step i of the 64 on one sum's a, b, c, d.
template <int I>
inline void step(std::uint32_t &a, std::uint32_t &b, std::uint32_t &c, std::uint32_t &d,
                 const unsigned char *block, std::uint32_t constant)
{
    std::uint32_t f;
    int word;
    // The round is picked at compile time, so the unrolled steps carry no branch. In the second
    // round step 17 reads word (5 * 17 + 1) % 16 = 6.
    if constexpr (I < 16) {
        f = d ^ (b & (c ^ d));
        word = I;
    } else if constexpr (I < 32) {
        f = c ^ (d & (b ^ c));
        word = (5 * I + 1) % 16;
    } else if constexpr (I < 48) {
        f = b ^ c ^ d;
        word = (3 * I + 5) % 16;
    } else {
        f = c ^ (b | ~d);
        word = (7 * I) % 16;
    }
    // The sum has to be taken before the four words move up one place. Because they move here,
    // callers pass the same variables in the same order for all 64 steps.
    const std::uint32_t sum = a + f + constant + wordAt(block, word);
    a = d;
    d = c;
    c = b;
    b = b + rotate(sum, Shifts[I]);
}

// The comma fold unrolls the 64 steps in order, each one using what the step before it left in a
// to d. The old state is added in afterwards, as MD5 requires.
template <int... I>
inline void stepsOne(std::uint32_t s[4], const unsigned char *block, const std::uint32_t *k,
                     std::integer_sequence<int, I...>)
{
    std::uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
    (step<I>(a, b, c, d, block, k[I]), ...);
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
}

template <int... I>
inline void stepsTwo(std::uint32_t s[4], const unsigned char *x, std::uint32_t t[4], const unsigned char *y,
                     const std::uint32_t *k, std::integer_sequence<int, I...>)
{
    std::uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
    std::uint32_t e = t[0], f = t[1], g = t[2], h = t[3];
    ((step<I>(a, b, c, d, x, k[I]), step<I>(e, f, g, h, y, k[I])), ...);
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
    t[0] += e;
    t[1] += f;
    t[2] += g;
    t[3] += h;
}

// Takes whole blocks and nothing else: data must hold blocks * 64 bytes, and the byte count is
// left to the caller.
void compress(std::uint32_t state[4], const unsigned char *data, qint64 blocks)
{
    const std::uint32_t *k = constants().data();
    for (qint64 n = 0; n < blocks; ++n)
        stepsOne(state, data + n * BlockBytes, k, std::make_integer_sequence<int, 64>());
}

// Both sums' blocks side by side, each from its own bytes.
void compressTwo(std::uint32_t first[4], const unsigned char *a, std::uint32_t second[4],
                 const unsigned char *b, qint64 blocks)
{
    const std::uint32_t *k = constants().data();
    for (qint64 n = 0; n < blocks; ++n)
        stepsTwo(first, a + n * BlockBytes, second, b + n * BlockBytes, k, std::make_integer_sequence<int, 64>());
}

} // namespace

PairedMd5::Lane::Lane()
{
    restart();
}

void PairedMd5::Lane::restart()
{
    std::memcpy(state, InitialState, sizeof state);
    pendingSize = 0;
    total = 0;
}

// Returns how many bytes it took, which is 0 when no block was begun. With 60 bytes pending and 10
// given it takes 4 and compresses the block; with 40 pending it takes all 10 and leaves 50
// waiting.
qint64 PairedMd5::Lane::completePending(const unsigned char *data, qint64 size)
{
    if (pendingSize == 0 || size <= 0)
        return 0;
    const qint64 taken = qMin<qint64>(BlockBytes - pendingSize, size);
    std::memcpy(pending + pendingSize, data, size_t(taken));
    pendingSize += int(taken);
    total += quint64(taken);
    if (pendingSize == BlockBytes) {
        compress(state, pending, 1);
        pendingSize = 0;
    }
    return taken;
}

// To be called with nothing pending, because it overwrites the pending bytes and their count with
// the end of data.
void PairedMd5::Lane::addAligned(const unsigned char *data, qint64 size)
{
    const qint64 blocks = size / BlockBytes;
    if (blocks > 0)
        compress(state, data, blocks);
    const qint64 rest = size - blocks * BlockBytes;
    std::memcpy(pending, data + blocks * BlockBytes, size_t(rest));
    pendingSize = int(rest);
    total += quint64(size);
}

void PairedMd5::Lane::add(const unsigned char *data, qint64 size)
{
    if (size <= 0)
        return;
    const qint64 taken = completePending(data, size);
    // When the pending block swallowed everything, addAligned must not run: even with size 0 it
    // would set pendingSize to 0 and drop the bytes just stored.
    if (taken < size)
        addAligned(data + taken, size - taken);
}

QByteArray PairedMd5::Lane::result()
{
    // The padding: a one bit, zeros up to 8 bytes short of a block's end,
    // and the length in bits, least significant byte first.
    const quint64 bits = total * 8;
    unsigned char tail[2 * BlockBytes] = {};
    std::memcpy(tail, pending, size_t(pendingSize));
    tail[pendingSize] = 0x80;
    // The one bit's byte and the length need 9 bytes after the pending ones. With 55 pending they
    // just fit into one block; with 56 a second block is needed.
    const int length = pendingSize + 1 + 8 <= BlockBytes ? BlockBytes : 2 * BlockBytes;
    for (int i = 0; i < 8; ++i)
        tail[length - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(state, tail, length / BlockBytes);
    QByteArray digest(16, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = char(state[i] >> (8 * b));
    }
    restart();
    return digest;
}

PairedMd5::PairedMd5() = default;

void PairedMd5::addFirst(const void *data, qint64 size)
{
    m_first.add(static_cast<const unsigned char *>(data), size);
}

void PairedMd5::addSecond(const void *data, qint64 size)
{
    m_second.add(static_cast<const unsigned char *>(data), size);
}

void PairedMd5::addBoth(const void *data, qint64 size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    if (size <= 0)
        return;
    // Each sum first completes the block it has pending; from there on both
    // take whole blocks side by side, each from its own offset in data.
    const qint64 a = m_first.completePending(bytes, size);
    const qint64 b = m_second.completePending(bytes, size);
    // A sum still pending has used up all of data, but the other may not have. With 10 and 60
    // bytes pending and 20 given, the first ends at 30 pending, while the second takes 4 to finish
    // its block and gets the other 16 here.
    if (m_first.pendingSize != 0 || m_second.pendingSize != 0) {
        // data ended within a pending block
        m_first.add(bytes + a, size - a);
        m_second.add(bytes + b, size - b);
        return;
    }
    // The sum with fewer bytes left sets the count. For 256 bytes with a = 0 and b = 4 that is 3
    // blocks; the first sum then has a fourth whole block, which addAligned compresses alone.
    const qint64 blocks = qMin(size - a, size - b) / BlockBytes;
    if (blocks > 0) {
        compressTwo(m_first.state, bytes + a, m_second.state, bytes + b, blocks);
        // compressTwo changes the states but not the totals, and the length in the padding is made
        // from these.
        m_first.total += quint64(blocks * BlockBytes);
        m_second.total += quint64(blocks * BlockBytes);
    }
    const qint64 done = blocks * BlockBytes;
    m_first.addAligned(bytes + a + done, size - a - done);
    m_second.addAligned(bytes + b + done, size - b - done);
}

QByteArray PairedMd5::firstResult()
{
    return m_first.result();
}

QByteArray PairedMd5::secondResult()
{
    return m_second.result();
}
