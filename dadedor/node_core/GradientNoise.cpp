#include "dadedor/node_core/GradientNoise.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace {

constexpr int kMask = 63;

struct SLattice
{
    int b0, b1;
    float r0, r1;
};

// Lattice cell and offsets for one coordinate; the shift keeps it positive above -4096.
inline SLattice Setup(float c)
{
    const float v = c + 4096.0f;
    const int n = static_cast<int>(v);
    SLattice l;
    l.b0 = n & kMask;
    l.b1 = (l.b0 + 1) & kMask;
    l.r0 = v - static_cast<float>(n);
    l.r1 = l.r0 - 1.0f;
    return l;
}

inline float Fade(float t) { return t * t * (3.0f - 2.0f * t); }
inline float Lerp(float t, float a, float b) { return a + t * (b - a); }

template <int N>
void Normalize(float (&v)[N])
{
    float fLength = 0.0f;
    for (float c : v)
        fLength += c * c;
    fLength = std::sqrt(fLength);
    if (fLength > 0.0f)
        for (float& c : v)
            c /= fLength;
}

} // namespace

CGradientNoise::CGradientNoise(int32_t nOctaves, float fFrequency, float fAmplitude)
    : m_nOctaves(nOctaves), m_fFrequency(fFrequency), m_fAmplitude(fAmplitude)
{
    static const STables s_zero{};
    m_pTables = &s_zero;
}

void CGradientNoise::DrawTables(STables& t, SRandomPosition& position)
{
    int anPermutation[kLattice];
    for (int i = 0; i < kLattice; ++i)
    {
        anPermutation[i] = i;
        DrawRandomSigned(position);
        for (float& c : t.m_afGradient2[i])
            c = DrawRandomSigned(position);
        Normalize(t.m_afGradient2[i]);
        for (float& c : t.m_afGradient3[i])
            c = DrawRandomSigned(position);
        Normalize(t.m_afGradient3[i]);
    }
    for (int i = kLattice - 1; i > 0; --i)
    {
        const int j = static_cast<int>(kLattice * DrawRandom(position));
        std::swap(anPermutation[i], anPermutation[j]);
    }
    for (int i = 0; i < kLattice; ++i)
        t.m_aucPermutation[i] = static_cast<uint8_t>(anPermutation[i]);
}

const CGradientNoise::STables& CGradientNoise::SharedTables(SRandomPosition start)
{
    // One slot per table position; the tables are built without a lock and the first one stored
    // wins (a loser's copy is identical and is dropped).
    static std::atomic<const STables*> s_apTables[kRandomTableSize] = {};
    std::atomic<const STables*>& slot = s_apTables[start];
    const STables* pTables = slot.load(std::memory_order_acquire);
    if (pTables != nullptr)
        return *pTables;
    auto* pNew = new STables;
    SRandomPosition position = start;
    DrawTables(*pNew, position);
    if (slot.compare_exchange_strong(pTables, pNew, std::memory_order_acq_rel, std::memory_order_acquire))
        return *pNew;
    delete pNew;
    return *pTables;
}

void CGradientNoise::Init(SRandomPosition& position)
{
    // Every start from the last position on reads the table from its first entry, as the last
    // position does; the draws then run round the table.
    constexpr uint32_t kDraws = kLattice * (1 + 2 + 3) + (kLattice - 1);
    const SRandomPosition start = position < kRandomTableSize - 1 ? position : kRandomTableSize - 1;
    m_pTables = &SharedTables(start);
    position = (start + kDraws) % kRandomTableSize;
}

float CGradientNoise::Noise2D(float x, float y) const
{
    const SLattice lx = Setup(x), ly = Setup(y);
    const uint8_t* p = m_pTables->m_aucPermutation;
    const int i = p[lx.b0], j = p[lx.b1];
    const int b00 = p[(i + ly.b0) & kMask], b10 = p[(j + ly.b0) & kMask], b01 = p[(i + ly.b1) & kMask],
              b11 = p[(j + ly.b1) & kMask];
    const auto& g = m_pTables->m_afGradient2;
    auto dot = [&g](int k, float a, float b) { return a * g[k][0] + b * g[k][1]; };
    const float sx = Fade(lx.r0), sy = Fade(ly.r0);
    const float a = Lerp(sx, dot(b00, lx.r0, ly.r0), dot(b10, lx.r1, ly.r0));
    const float b = Lerp(sx, dot(b01, lx.r0, ly.r1), dot(b11, lx.r1, ly.r1));
    return Lerp(sy, a, b);
}

inline CGradientNoise::SColumn CGradientNoise::MakeColumn(float x, float y) const
{
    const SLattice lx = Setup(x), ly = Setup(y);
    const uint8_t* p = m_pTables->m_aucPermutation;
    const int i = p[lx.b0], j = p[lx.b1];
    return {p[(i + ly.b0) & kMask], p[(j + ly.b0) & kMask], p[(i + ly.b1) & kMask], p[(j + ly.b1) & kMask],
            lx.r0, lx.r1, ly.r0, ly.r1, Fade(lx.r0), Fade(ly.r0)};
}

namespace {

inline CGradientNoise::SHeight MakeHeight(float z)
{
    const SLattice lz = Setup(z);
    return {lz.b0, lz.b1, lz.r0, lz.r1, Fade(lz.r0)};
}

} // namespace

inline float CGradientNoise::Noise3D(const SColumn& c, const SHeight& h) const
{
    const auto& g = m_pTables->m_afGradient3;
    auto dot = [&g](int k, float a, float b, float z) __attribute__((always_inline)) {
        k &= kMask;
        return a * g[k][0] + b * g[k][1] + z * g[k][2];
    };
    auto layer = [&](int bz, float rz) __attribute__((always_inline)) {
        const float a = Lerp(c.sx, dot(c.b00 + bz, c.rx0, c.ry0, rz), dot(c.b10 + bz, c.rx1, c.ry0, rz));
        const float b = Lerp(c.sx, dot(c.b01 + bz, c.rx0, c.ry1, rz), dot(c.b11 + bz, c.rx1, c.ry1, rz));
        return Lerp(c.sy, a, b);
    };
    const float fLow = layer(h.b0, h.r0);
    const float fHigh = layer(h.b1, h.r1);
    return Lerp(h.s, fLow, fHigh);
}

float CGradientNoise::Noise3D(const float* pfPoint) const
{
    return Noise3D(MakeColumn(pfPoint[0], pfPoint[1]), MakeHeight(pfPoint[2]));
}

void CGradientNoise::Column(float x, float y, SColumn* pColumns) const
{
    float f = m_fFrequency;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        pColumns[i] = MakeColumn(f * x, f * y);
        f *= 2.0f;
    }
}

void CGradientNoise::Height(float z, SHeight* pHeights) const
{
    float f = m_fFrequency;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        pHeights[i] = MakeHeight(f * z);
        f *= 2.0f;
    }
}

float CGradientNoise::Fractal3D(const SColumn* pColumns, const SHeight* pHeights) const
{
    float w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise3D(pColumns[i], pHeights[i]);
        w *= 0.5f;
    }
    return fSum;
}

float CGradientNoise::Fractal2D(float x, float y) const
{
    float f = m_fFrequency, w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise2D(f * x, f * y);
        f *= 2.0f;
        w *= 0.5f;
    }
    return fSum;
}

float CGradientNoise::FractalAtPoint(float (&afPoint)[2]) const
{
    afPoint[0] *= m_fFrequency;
    afPoint[1] *= m_fFrequency;
    float w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise2D(afPoint[0], afPoint[1]);
        afPoint[0] *= 2.0f;
        afPoint[1] *= 2.0f;
        w *= 0.5f;
    }
    return fSum;
}

float CGradientNoise::Fractal3D(float x, float y, float z) const
{
    float f = m_fFrequency, w = m_fAmplitude, fSum = 0.0f;
    for (int i = 0; i < m_nOctaves; ++i)
    {
        fSum += w * Noise3D(MakeColumn(f * x, f * y), MakeHeight(f * z));
        f *= 2.0f;
        w *= 0.5f;
    }
    return fSum;
}
