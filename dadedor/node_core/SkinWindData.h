#pragma once
// The 12 wind floats of a mesh vertex (words 23-34) and their two packed forms. The wind
// subsystem writes them; the mesh only carries, interpolates and saves them. How the floats
// are read depends on the caller's wind data kind: kinds 0-5 pack the first four floats,
// kind 6 is plain floats, kind 7 keeps integer tenths. All functions are pure and thread safe.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dadedor/node_core/SameWords.h"
#include "lumcommon_source/LumVector.h"

// The record of a fresh vertex: (0.0001, 50.5099, 0) four times.
struct SWindData
{
    float m_af[12];
    SWindData();
};

// Packed pair: the integer part holds a first value times 1000, the fraction a second value.
// Packing (a, f) gives f + trunc(a * 1000).
float PackWindPair(float fFirst, float fFraction);
// Splits x into its fraction x - trunc(x) and its first value trunc(x) / 1000.
void UnpackWindPair(float fPacked, float& fFirst, float& fFraction);

// Packed unit vector: three two-digit numbers in one float,
// d(x) + d(y) / 100 + d(z) / 10000 with d(c) = floor((0.99 c + 1) * 50) for y and z and
// floor((c + 1) * 50) for x. The x and y digits are held to 0..99, so that x = +1 cannot carry
// into the hundreds and come back as about -1, and the z digits to 1..99, so that rounding of
// the float cannot wrap z = -1 to +1. (0, 0, 1) encodes as 50.5099.
float EncodePackedVector(const LumVector3& v);
// Decodes in double precision: x = (frac(p/100) - 0.5) 2, y = (frac(p) - 0.5) 2,
// z = (frac(100 p) - 0.5) 2, then normalises unless the length is 0.
LumVector3 DecodePackedVector(float fPacked);

// Interpolates two wind records at t by the rules of the kind (see the mesh vertex); an
// unknown kind gives the default record.
SWindData InterpolateWindData(const float* pA, const float* pB, float t, int nKind);
// The same one float at a time (InterpolateWindData gives its bits).
SWindData InterpolateWindDataPlain(const float* pA, const float* pB, float t, int nKind);

// Whether the twelve wind words at pA are those at pB, bit for bit (memcmp's equality).
inline bool SameWindWords(const float* pA, const float* pB) { return SameWords<12>(pA, pB); }

// InterpolateWindData of the last call's records, kept: computed again only when a word of
// either record, t (bit for bit) or the kind changes. For a caller that blends many vertices
// between the same two records. One per caller and thread.
class CWindPairCache
{
public:
    // The kept records' test in line, the interpolation out of line.
    const SWindData& Interpolate(const float* pA, const float* pB, float t, int nKind)
    {
        uint32_t uiT, uiKeptT;
        std::memcpy(&uiT, &t, sizeof(t));
        std::memcpy(&uiKeptT, &m_fT, sizeof(m_fT));
        if (m_bKept && nKind == m_nKind && uiT == uiKeptT && SameWindWords(pA, m_afA) && SameWindWords(pB, m_afB))
            return m_wind;
        return Refresh(pA, pB, t, nKind);
    }

private:
    const SWindData& Refresh(const float* pA, const float* pB, float t, int nKind);

    SWindData m_wind;
    float m_afA[12] = {}, m_afB[12] = {};
    float m_fT = 0.0f;
    int m_nKind = 0;
    bool m_bKept = false;
};

// CSkinVertex::Interpolate with the wind words given: InterpolateWindData of a's and b's at t
// for the kind (from a CWindPairCache, say), the same bits. wind must not be a part of out.
struct CSkinVertex;
void InterpolateSkinVertex(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, const SWindData& wind);
// The colour CSkinVertex::Interpolate gives vertices of colours uiA and uiB at t.
uint32_t InterpolateSkinColor(uint32_t uiA, uint32_t uiB, float t);
// InterpolateSkinVertex with the colour given too (InterpolateSkinColor of a's and b's), for a
// caller that blends many vertices of the same two colours.
void InterpolateSkinVertex(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t, const SWindData& wind,
                           uint32_t uiColor);
// That form for two vertices at one t and of one wind record and colour: out0 from a0 and b0,
// out1 from a1 and b1, the bits of two calls (both in 256-bit lanes where the processor has
// them). No output may be one of the inputs.
void InterpolateSkinVertexPair(CSkinVertex& out0, const CSkinVertex& a0, const CSkinVertex& b0, CSkinVertex& out1,
                               const CSkinVertex& a1, const CSkinVertex& b1, float t, const SWindData& wind,
                               uint32_t uiColor);
// A ring of n columns between rings pA and pB with the strip's diagonal vertices: pOut[2 i] from
// pA[i] and pB[i], pOut[2 i - 1] from pA[i - 1] and pB[i] (2 n - 1 vertices), each with the
// bits InterpolateSkinVertex gives it at t with the wind record and colour given, and vertex id
// 0. Nothing for n below 1. The outputs may not overlap the inputs.
void InterpolateSkinRingWithDiagonals(CSkinVertex* pOut, const CSkinVertex* pA, const CSkinVertex* pB, int n, float t,
                                      const SWindData& wind, uint32_t uiColor);
// Whether the n vertices from pA all hold the wind words and colour of pA[0] and the n from pB
// those of pB[0], bit for bit (true for n below 2).
bool EachRingHoldsOneWindRecord(const CSkinVertex* pA, const CSkinVertex* pB, int n);
// Whether InterpolateWindData and EachRingHoldsOneWindRecord take their AVX forms where the
// processor has them (on unless set off): answers the setting before. Tests set it off to reach
// the other forms.
bool SetWindAvx(bool bAvx);
// The processor has AVX and the setting is on.
bool WindAvx();

// Wind record of a point inside the triangle p0, p1, p2 (wind records of the corners) with
// barycentric weights w0, w1, w2: kinds 0-5 and 7 copy p0's record, kind 6 takes the weighted
// sums, any other kind leaves the default record. pOut receives 12 floats.
void InterpolateBranchWind(float* pOut, const float* pP0, const float* pP1, const float* pP2, float w0,
                           float w1, float w2, int nKind);
