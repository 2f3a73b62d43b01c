#include "lumcommon_source/LumRandomTable.h"

#include <array>

// The table is computed by the compiler, so it is plain constant data: no start-up work, no
// initialisation order to respect, nothing to lock. The decimal rounding is done in exact
// integer arithmetic (round half to even, as printf "%.6g" and strtof do).
namespace {

using u128 = unsigned __int128;

// MT19937, reference initialisation (Matsumoto and Nishimura, init_genrand).
class CMersenneTwister
{
public:
    constexpr explicit CMersenneTwister(uint32_t uiSeed)
    {
        m_state[0] = uiSeed;
        for (uint32_t i = 1; i < 624; ++i)
            m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
    }

    constexpr uint32_t Next()
    {
        if (m_nIndex >= 624)
            Twist();
        uint32_t y = m_state[m_nIndex++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

private:
    constexpr void Twist()
    {
        for (int i = 0; i < 624; ++i)
        {
            const uint32_t y = (m_state[i] & 0x80000000u) | (m_state[(i + 1) % 624] & 0x7fffffffu);
            m_state[i] = m_state[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        m_nIndex = 0;
    }

    uint32_t m_state[624] = {};
    int m_nIndex = 624;
};

constexpr u128 Pow10(int n)
{
    u128 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// a / b rounded to the nearest integer, ties to even.
constexpr u128 DivRoundEven(u128 a, u128 b)
{
    const u128 q = a / b;
    const u128 r2 = (a % b) * 2;
    if (r2 > b || (r2 == b && (q & 1)))
        return q + 1;
    return q;
}

constexpr int BitLength(u128 v)
{
    int n = 0;
    while (v)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

// The nearest float to num / den (both positive), exactly rounded, ties to even.
constexpr float NearestFloat(u128 num, u128 den)
{
    // Scale by 2^s so that the quotient has 24 significant bits.
    int s = 24 - (BitLength(num) - BitLength(den));
    auto scaled = [&](int shift) { return shift >= 0 ? DivRoundEven(num << shift, den) : DivRoundEven(num, den << -shift); };
    u128 q = scaled(s);
    while (q < (u128(1) << 23))
        q = scaled(++s);
    while (q >= (u128(1) << 24))
        q = scaled(--s);
    double v = static_cast<double>(static_cast<uint64_t>(q));
    for (int i = 0; i < s; ++i)
        v *= 0.5;
    for (int i = 0; i > s; --i)
        v *= 2.0;
    return static_cast<float>(v);  // exact: q has at most 24 bits
}

// The table entry for one generator output.
constexpr float EntryFromOutput(uint32_t u)
{
    // (u + 0.5) / 2^32 = (2u + 1) / 2^33, rounded to float.
    const float f = NearestFloat(2 * u128(u) + 1, u128(1) << 33);

    // f exactly as M / 2^P.
    double m = f;
    int p = 0;
    while (m != static_cast<double>(static_cast<uint64_t>(m)))
    {
        m *= 2.0;
        ++p;
    }
    const u128 mant = static_cast<uint64_t>(m);
    const u128 pow2 = u128(1) << p;

    // Six significant digits: n / 10^d with n in [10^5, 10^6).
    int d = 0;
    while (mant * Pow10(d) < Pow10(5) * pow2)
        ++d;
    u128 n = DivRoundEven(mant * Pow10(d), pow2);
    if (n == Pow10(6))
    {
        n = Pow10(5);
        --d;
    }
    return NearestFloat(n, Pow10(d));
}

constexpr std::array<float, kRandomTableSize> BuildTable()
{
    std::array<float, kRandomTableSize> table{};
    CMersenneTwister mt(0);
    for (uint32_t i = 0; i < kRandomTableSize; ++i)
        table[i] = EntryFromOutput(mt.Next());
    return table;
}

constexpr std::array<float, kRandomTableSize> kTable = BuildTable();

static_assert(kTable[0] == 0.548814f && kTable[1] == 0.592845f && kTable[622] == 0.146947f,
              "random table rule");

thread_local uint32_t t_uiRandState = 1;

} // namespace

const float* const RandomTable = kTable.data();

SRandomPosition g_RandomPosition = 0;

void SylvaSrand(uint32_t uiSeed)
{
    t_uiRandState = uiSeed;
}

int SylvaRand()
{
    t_uiRandState = t_uiRandState * 214013u + 2531011u;
    return static_cast<int>((t_uiRandState >> 16) & 0x7FFFu);
}
