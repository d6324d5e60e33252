#include "check/PairedSha256.h"

#include "check/Sha256.h"

#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__x86_64__) && defined(__GNUC__)
#define SNABBER_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr int BlockBytes = 64;

#ifdef SNABBER_SHA_INSTRUCTIONS

constexpr std::uint32_t InitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

alignas(16) constexpr std::uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool processorHasShaInstructions()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

// The instructions keep a state as two registers, ABEF and CDGH.
struct Registers
{
    __m128i abef;
    __m128i cdgh;
};

__attribute__((target("sha,sse4.1,ssse3"))) Registers loadState(const std::uint32_t state[8])
{
    const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0xB1);
    const __m128i efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)), 0x1B);
    return {_mm_alignr_epi8(dcba, efgh, 8), _mm_blend_epi16(efgh, dcba, 0xF0)};
}

__attribute__((target("sha,sse4.1,ssse3"))) void storeState(const Registers &r, std::uint32_t state[8])
{
    const __m128i feba = _mm_shuffle_epi32(r.abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(r.cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// The message words of a block, four at a time: the first four groups
// from the block itself, each later one from the four before it.
struct Schedule
{
    __m128i words[4];

    __attribute__((target("sha,sse4.1,ssse3"))) void load(const unsigned char *block)
    {
        const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
        for (int k = 0; k < 4; ++k)
            words[k] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * k)), order);
    }

    // Group k (0..15) of the words; call for k in order.
    __attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline __m128i group(int k)
    {
        if (k < 4)
            return words[k];
        __m128i next = _mm_sha256msg1_epu32(words[k & 3], words[(k + 1) & 3]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(words[(k + 3) & 3], words[(k + 2) & 3], 4));
        next = _mm_sha256msg2_epu32(next, words[(k + 3) & 3]);
        words[k & 3] = next;
        return next;
    }
};

__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void fourRounds(Registers &r, __m128i words,
                                                                                 int k)
{
    const __m128i input =
        _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i *>(RoundConstants + 4 * k)));
    r.cdgh = _mm_sha256rnds2_epu32(r.cdgh, r.abef, input);
    r.abef = _mm_sha256rnds2_epu32(r.abef, r.cdgh, _mm_shuffle_epi32(input, 0x0E));
}

__attribute__((target("sha,sse4.1,ssse3"))) void compress(std::uint32_t state[8], const unsigned char *blocks,
                                                          qint64 count)
{
    Registers r = loadState(state);
    for (; count > 0; --count, blocks += BlockBytes) {
        const Registers before = r;
        Schedule schedule;
        schedule.load(blocks);
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k)
            fourRounds(r, schedule.group(k), k);
        r.abef = _mm_add_epi32(r.abef, before.abef);
        r.cdgh = _mm_add_epi32(r.cdgh, before.cdgh);
    }
    storeState(r, state);
}

// Two states, each over its own blocks (the same ones when a and b are
// equal: their words are then worked out once).
__attribute__((target("sha,sse4.1,ssse3"))) void compressTwo(std::uint32_t first[8], const unsigned char *a,
                                                             std::uint32_t second[8], const unsigned char *b,
                                                             qint64 count)
{
    Registers r = loadState(first);
    Registers s = loadState(second);
    if (a == b) {
        for (; count > 0; --count, a += BlockBytes) {
            const Registers beforeR = r;
            const Registers beforeS = s;
            Schedule schedule;
            schedule.load(a);
#pragma GCC unroll 16
            for (int k = 0; k < 16; ++k) {
                const __m128i words = schedule.group(k);
                fourRounds(r, words, k);
                fourRounds(s, words, k);
            }
            r.abef = _mm_add_epi32(r.abef, beforeR.abef);
            r.cdgh = _mm_add_epi32(r.cdgh, beforeR.cdgh);
            s.abef = _mm_add_epi32(s.abef, beforeS.abef);
            s.cdgh = _mm_add_epi32(s.cdgh, beforeS.cdgh);
        }
    } else {
        for (; count > 0; --count, a += BlockBytes, b += BlockBytes) {
            const Registers beforeR = r;
            const Registers beforeS = s;
            Schedule scheduleA;
            Schedule scheduleB;
            scheduleA.load(a);
            scheduleB.load(b);
#pragma GCC unroll 16
            for (int k = 0; k < 16; ++k) {
                fourRounds(r, scheduleA.group(k), k);
                fourRounds(s, scheduleB.group(k), k);
            }
            r.abef = _mm_add_epi32(r.abef, beforeR.abef);
            r.cdgh = _mm_add_epi32(r.cdgh, beforeR.cdgh);
            s.abef = _mm_add_epi32(s.abef, beforeS.abef);
            s.cdgh = _mm_add_epi32(s.cdgh, beforeS.cdgh);
        }
    }
    storeState(r, first);
    storeState(s, second);
}

#endif // SNABBER_SHA_INSTRUCTIONS

bool shaInstructions()
{
#ifdef SNABBER_SHA_INSTRUCTIONS
    static const bool found = processorHasShaInstructions();
    return found;
#else
    return false;
#endif
}

} // namespace

// One sum: its own state where the processor has SHA instructions, else
// OpenSSL's.
struct PairedSha256::Lane
{
    std::uint32_t state[8];
    unsigned char pending[BlockBytes];   // the start of a block not yet complete
    int pendingSize = 0;
    quint64 total = 0;                   // bytes given since the start
    std::optional<Sha256> openssl;

    Lane()
    {
        if (shaInstructions())
            restart();
        else
            openssl.emplace();
    }

    void restart()
    {
#ifdef SNABBER_SHA_INSTRUCTIONS
        std::memcpy(state, InitialState, sizeof state);
#endif
        pendingSize = 0;
        total = 0;
    }

    // Completes a pending block from data; returns the bytes it took (none
    // when no block is pending).
    qint64 completePending(const unsigned char *data, qint64 size)
    {
        if (pendingSize == 0 || size <= 0)
            return 0;
        const qint64 taken = qMin<qint64>(BlockBytes - pendingSize, size);
        std::memcpy(pending + pendingSize, data, size_t(taken));
        pendingSize += int(taken);
        total += quint64(taken);
        if (pendingSize == BlockBytes) {
#ifdef SNABBER_SHA_INSTRUCTIONS
            compress(state, pending, 1);
#endif
            pendingSize = 0;
        }
        return taken;
    }

    // The rest of data once no block is pending: whole blocks, and the
    // start of the next kept pending.
    void addAligned(const unsigned char *data, qint64 size)
    {
        const qint64 blocks = size / BlockBytes;
#ifdef SNABBER_SHA_INSTRUCTIONS
        if (blocks > 0)
            compress(state, data, blocks);
#endif
        const qint64 rest = size - blocks * BlockBytes;
        std::memcpy(pending, data + blocks * BlockBytes, size_t(rest));
        pendingSize = int(rest);
        total += quint64(size);
    }

    void add(const unsigned char *data, qint64 size)
    {
        if (size <= 0)
            return;
        if (openssl) {
            openssl->add(reinterpret_cast<const char *>(data), size);
            return;
        }
        const qint64 taken = completePending(data, size);
        if (taken < size)
            addAligned(data + taken, size - taken);
    }

    QByteArray result()
    {
        if (openssl)
            return openssl->result();
#ifdef SNABBER_SHA_INSTRUCTIONS
        // The padding: a one bit, zeros up to 8 bytes short of a block's
        // end, and the length in bits, most significant byte first.
        const quint64 bits = total * 8;
        unsigned char tail[2 * BlockBytes] = {};
        std::memcpy(tail, pending, size_t(pendingSize));
        tail[pendingSize] = 0x80;
        const int length = pendingSize + 1 + 8 <= BlockBytes ? BlockBytes : 2 * BlockBytes;
        for (int i = 0; i < 8; ++i)
            tail[length - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
        compress(state, tail, length / BlockBytes);
        QByteArray digest(Sha256::DigestSize, Qt::Uninitialized);
        for (int i = 0; i < 8; ++i) {
            for (int b = 0; b < 4; ++b)
                digest[4 * i + b] = char(state[i] >> (24 - 8 * b));
        }
        restart();
        return digest;
#else
        return {};
#endif
    }
};

PairedSha256::PairedSha256()
    : m_first(std::make_unique<Lane>()), m_second(std::make_unique<Lane>())
{
}

PairedSha256::~PairedSha256() = default;

bool PairedSha256::interleaved()
{
    return shaInstructions();
}

void PairedSha256::addFirst(const char *data, qint64 size)
{
    m_first->add(reinterpret_cast<const unsigned char *>(data), size);
}

void PairedSha256::addSecond(const char *data, qint64 size)
{
    m_second->add(reinterpret_cast<const unsigned char *>(data), size);
}

void PairedSha256::addBoth(const char *data, qint64 size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    if (!interleaved() || size <= 0) {
        m_first->add(bytes, size);
        m_second->add(bytes, size);
        return;
    }
#ifdef SNABBER_SHA_INSTRUCTIONS
    // Each sum first completes the block it has pending; from there on both
    // take whole blocks side by side, each from its own offset in data.
    const qint64 a = m_first->completePending(bytes, size);
    const qint64 b = m_second->completePending(bytes, size);
    if (m_first->pendingSize != 0 || m_second->pendingSize != 0) {
        // data ended within a pending block
        m_first->add(bytes + a, size - a);
        m_second->add(bytes + b, size - b);
        return;
    }
    const qint64 blocks = qMin(size - a, size - b) / BlockBytes;
    if (blocks > 0) {
        compressTwo(m_first->state, bytes + a, m_second->state, bytes + b, blocks);
        m_first->total += quint64(blocks * BlockBytes);
        m_second->total += quint64(blocks * BlockBytes);
    }
    const qint64 done = blocks * BlockBytes;
    m_first->addAligned(bytes + a + done, size - a - done);
    m_second->addAligned(bytes + b + done, size - b - done);
#endif
}

QByteArray PairedSha256::firstResult()
{
    return m_first->result();
}

QByteArray PairedSha256::secondResult()
{
    return m_second->result();
}
