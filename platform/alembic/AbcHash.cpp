/*
 * Digests the input in one pass: 16-byte blocks feed two cross-coupled 64-bit states, then the 0
 * to 15 left-over bytes and the length go in before a final mix.
 */
#include "platform/alembic/AbcHash.h"

#include <cstring>

namespace
{
inline uint64_t Rotl(uint64_t x, int r)
{
    // r must stay within 1 to 63, since a shift by 64 is undefined.
    return (x << r) | (x >> (64 - r));
}

inline uint64_t Mix(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

inline uint64_t Load(const unsigned char* p)
{
    uint64_t v = 0;
    // Copying allows p at any alignment.
    std::memcpy(&v, p, 8);
    return v;
}
}  // namespace

SAbcDigest AbcDigest(const void* pData, size_t nBytes)
{
    const auto* p = static_cast<const unsigned char*>(pData);
    const uint64_t c1 = 0x87c37b91114253d5ULL;
    const uint64_t c2 = 0x4cf5ad432745937fULL;
    uint64_t h1 = 0;
    uint64_t h2 = 0;
    const size_t nBlocks = nBytes / 16;
    for (size_t i = 0; i < nBlocks; ++i)
    {
        uint64_t k1 = Load(p + 16 * i);
        uint64_t k2 = Load(p + 16 * i + 8);
        k1 *= c1;
        k1 = Rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= c2;
        k2 = Rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = Rotl(h2, 31);
        // Takes h1 as already updated by this block, so the two halves cannot be reordered.
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }

    const unsigned char* tail = p + 16 * nBlocks;
    const size_t nTail = nBytes & 15;
    uint64_t k1 = 0;
    uint64_t k2 = 0;
    // With 11 left-over bytes, bytes 8 to 10 land in k2 at shifts 0, 8 and 16, and bytes 0 to 7
    // fill k1.
    for (size_t i = nTail; i > 8; --i)
        k2 ^= static_cast<uint64_t>(tail[i - 1]) << (8 * (i - 9));
    if (nTail > 8)
    {
        k2 *= c2;
        k2 = Rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
    }
    for (size_t i = nTail < 8 ? nTail : 8; i > 0; --i)
        k1 ^= static_cast<uint64_t>(tail[i - 1]) << (8 * (i - 1));
    if (nTail > 0)
    {
        k1 *= c1;
        k1 = Rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
    }

    // Without the length, one zero byte and two would digest alike. Empty input gives two zero
    // words.
    h1 ^= static_cast<uint64_t>(nBytes);
    h2 ^= static_cast<uint64_t>(nBytes);
    h1 += h2;
    h2 += h1;
    h1 = Mix(h1);
    h2 = Mix(h2);
    h1 += h2;
    h2 += h1;
    SAbcDigest digest;
    digest.m_auWords[0] = h1;
    digest.m_auWords[1] = h2;
    return digest;
}
