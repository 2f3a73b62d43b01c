// The radial profile of a branch skin: how many vertices each ring gets and where they lie
// (radius profile, flares, shape noise, squash, roll, weld ring and spread, smoothing at
// bends), and the reshaping of a split branch's rings into two arms.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define RADIAL_WIDE_RINGS 1
#else
#define RADIAL_WIDE_RINGS 0
#endif

#include "dadedor/branch/BranchFlarePlaces.h"
#include "dadedor/branch/BranchKeptAngles.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchPointBox.h"
#include "dadedor/branch/BranchSpineChords.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/SameWords.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumCpuFeatures.h"
#include "lumcommon_source/LumMatrixLanes.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Holds a count derived from user values to [4, limit]; NaN and overflow give 4.
int HoldCount(double d, int nLimit)
{
    if (!(d >= 4.0))
        return 4;
    return d > nLimit ? nLimit : static_cast<int>(d);
}

LumVector3 ProjectOnLine(const LumVector3& p, const LumVector3& a, const LumVector3& b)
{
    const LumVector3 d = b - a;
    const float l2 = d.Dot(d);
    if (!(l2 > 0.0f))
        return a;
    return a + d * ((p - a).Dot(d) / l2);
}

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f))); }

float Finite(float f) { return std::isfinite(f) ? f : 0.0f; }

constexpr int kMaxRing = CBranchNode::kMaxRingVertices;

// The place of each vertex of a ring of n (c / (n - 1)) and the cos and sin of its angle, made
// once per count and thread and kept (they depend on n alone); and the ring tables of one skin
// (flare noise, U), written for the first n slots of each ring. Kept by each thread from skin
// to skin, so that the ring loop neither allocates nor grows a list.
class CRadialScratch
{
public:
#if defined(__SSE2__)
    // A vertex's cos and sin, each in every lane.
    struct SCosSin4
    {
        __m128 cos, sin;
    };
    // The cos and sin of slots 2 k and 2 k + 1, each in three lanes (0-2 and 4-6; 3 and 7 are 0)
    // for the eight-lane writer's two slots a step.
    struct alignas(32) SCosSinPair
    {
        float cos[8], sin[8];
    };
#endif
    struct SAngles
    {
        const float* m_pFraction;
        const float* m_pCos;
        const float* m_pSin;
#if defined(__SSE2__)
        const SCosSin4* m_pCosSin4;
        const SCosSinPair* m_pCosSinPairs;  // n / 2 pairs
#endif
    };
    // 1 <= n <= kMaxRing.
    SAngles Angles(int n)
    {
        std::unique_ptr<float[]>& pTable = m_apAngles[static_cast<size_t>(n)];
        if (!pTable)
        {
            pTable.reset(new float[3 * static_cast<size_t>(n)]);
            float* pFraction = pTable.get();
            for (int c = 0; c < n; ++c)
            {
                const float fRing = static_cast<float>(c) / static_cast<float>(n - 1);
                const float fAngle = fRing * kTwoPi;
                pFraction[c] = fRing;
                pFraction[n + c] = std::cos(fAngle);
                pFraction[2 * n + c] = std::sin(fAngle);
            }
        }
        const float* p = pTable.get();
#if defined(__SSE2__)
        std::unique_ptr<SCosSin4[]>& pLanes = m_apCosSin4[static_cast<size_t>(n)];
        if (!pLanes)
        {
            pLanes.reset(new SCosSin4[static_cast<size_t>(n)]);
            for (int c = 0; c < n; ++c)
                pLanes[c] = {_mm_set1_ps(p[n + c]), _mm_set1_ps(p[2 * n + c])};
        }
        std::unique_ptr<SCosSinPair[]>& pPairs = m_apCosSinPairs[static_cast<size_t>(n)];
        if (!pPairs)
        {
            pPairs.reset(new SCosSinPair[static_cast<size_t>(n / 2 + 1)]());
            for (int c = 0; c + 1 < n; c += 2)
                for (int l = 0; l < 3; ++l)
                {
                    SCosSinPair& pair = pPairs[static_cast<size_t>(c / 2)];
                    pair.cos[l] = p[n + c];
                    pair.cos[4 + l] = p[n + c + 1];
                    pair.sin[l] = p[2 * n + c];
                    pair.sin[4 + l] = p[2 * n + c + 1];
                }
        }
        return {p, p + n, p + 2 * n, pLanes.get(), pPairs.get()};
#else
        return {p, p + n, p + 2 * n};
#endif
    }
    float* FlareNoise() { return m_vFlareNoise.data(); }
    // A flared ring's height of each slot, in groups of eight.
    float* FlareRadii() { return m_vFlareRadii.data(); }
    float* RingU() { return m_vRingU.data(); }
    // Two rows of nRings + 8 words (a ring's flare factors), grown as the rings need.
    void FlareFactorRows(size_t nRings, float*& pP, float*& pF)
    {
        const size_t uRow = nRings + 8;
        if (m_vFlareFactors.size() < 2 * uRow)
            m_vFlareFactors.resize(2 * uRow);
        pP = m_vFlareFactors.data();
        pF = pP + uRow;
    }
    // The flare noise's places of the slots of a ring of n (BranchFlarePlaces::CKeptPlaces).
    void FlarePlaces(int n, float fAngle, float fScale, const float*& pX, const float*& pY)
    {
        m_flarePlaces.Get(n, fAngle, fScale, pX, pY);
    }

private:
    std::vector<std::unique_ptr<float[]>> m_apAngles = std::vector<std::unique_ptr<float[]>>(kMaxRing + 1);
#if defined(__SSE2__)
    std::vector<std::unique_ptr<SCosSin4[]>> m_apCosSin4 = std::vector<std::unique_ptr<SCosSin4[]>>(kMaxRing + 1);
    std::vector<std::unique_ptr<SCosSinPair[]>> m_apCosSinPairs =
        std::vector<std::unique_ptr<SCosSinPair[]>>(kMaxRing + 1);
#endif
    // Room for eight-lane reads from any slot of a multiple of eight.
    std::vector<float> m_vFlareNoise = std::vector<float>(kMaxRing + 7);
    std::vector<float> m_vRingU = std::vector<float>(kMaxRing);
    BranchFlarePlaces::CKeptPlaces m_flarePlaces;
    std::vector<float> m_vFlareFactors;
    std::vector<float> m_vFlareRadii = std::vector<float>(kMaxRing + 7);
};

// frame.RotateZ(fDegrees) for a roll whose radians are 0, without the call on a finite frame.
inline void RollByZero(LumMatrix3& frame, float fDegrees)
{
    if (!LumMatrixLanes::AddZeroIfFinite(frame))
        frame.RotateZ(fDegrees);
}

CRadialScratch& RadialScratch()
{
    thread_local CRadialScratch t_scratch;
    return t_scratch;
}

// A parent that joins its children (a stitch of the blend-geometry style) widens a child's
// start toward its clearance radius over its shaping length. The parent is asked once per
// build; Apply takes the distance along the child.
struct SJoiningShape
{
    const CNode* m_pParent = nullptr;
    const CNodeJoining* m_pJoining = nullptr;
    float m_fShaping = 0.0f;

    explicit SJoiningShape(const CNode* pParent)
    {
        const CNodeJoining* pJoining = pParent != nullptr ? pParent->GetKind().m_pJoining : nullptr;
        if (pJoining == nullptr || !pJoining->JoinsChildren(*pParent))
            return;
        int nIndex = 0;
        LumVector3 vecCentre;
        float fShaping = 0.0f;
        if (!pJoining->GetShapingTarget(*pParent, nIndex, vecCentre, fShaping) || !(fShaping > 0.0f))
            return;
        m_pParent = pParent;
        m_pJoining = pJoining;
        m_fShaping = fShaping;
    }
    float Apply(float fDistance, float fRadius) const
    {
        if (m_pJoining == nullptr)
            return fRadius;
        const float s = fDistance / m_fShaping;
        return s >= 0.0f && s < 1.0f ? m_pJoining->ShapeChildRadius(*m_pParent, s, fRadius) : fRadius;
    }
};

// ---- The stages of the radial profile (BuildRadialProfile runs them in this order) ----

using SCurveSampler = CBranchNode::SCurveSampler;

// 1. Ring counts.

// The ring count the profile starts from (v) and, on a skin split into two arms, the count its
// rings grow to along the branch so that the split divides them into the U tiles (g, -1
// without a split); a subdivision skin takes an odd count, or its cage ring's.
struct SBaseCounts
{
    int v = 4;
    int g = -1;
};

SBaseCounts BaseCounts(int v, bool bSplit, float fUTileCount, bool bExtension, bool bSubd, int R)
{
    int g = -1;
    if (bSplit)
    {
        const int w = std::max(1, LumSaturateInt(fUTileCount + 0.5f));
        g = std::max(v, 3 * w);
        while ((g - 1) % w != 0)
            ++g;
        g = std::min(g, kMaxRing);
        if (!bExtension && v < g)
            v = g;
    }
    if (bSubd)
    {
        if (v % 2 == 0)
            ++v;
        if (!bExtension && R > 0)
            v = R + 1;
    }
    return {v, g};
}

// What the count of each ring depends on besides its spine vertex.
struct SRingCountInputs
{
    SBaseCounts base;
    bool bSubd = false;
    bool bQuads = false;
    bool bExtension = false;
    bool bSplitNone = true;
    int R = 0;  // the cage ring's record count (subdivision skins with cage records)
    bool bWeld = false;
    int N = 0;           // the weld's ring segments
    int nWeldCount = 0;  // the weld ring's point count
    float fWeldLodSegments = 1.0f;
};

// Writes each ring's vertex count and first vertex (the radial segment profile along the
// spine, the split's growth, the weld ring's count, even counts for quads); answers the
// total. bFirstNotOne: the profile of an extension does not start at 1.
uint64_t AssignRingCounts(SSpineVertex* pSpine, size_t nSpine, const SRingCountInputs& in,
                          const SCurveSampler& segmentCurve, bool& bFirstNotOne)
{
    const int v = in.base.v, g = in.base.g;
    uint64_t uiTotal = 0;
    bFirstNotOne = false;
    if (!in.bSubd && !in.bQuads && g == -1 && in.bSplitNone)
    {
        // Neither split, quads nor subdivision: the profile's count, held to [4, limit], or the
        // weld ring's count held to the limit (the loop below with its other cases left out).
        const float fScale = in.bWeld ? in.fWeldLodSegments : 1.0f;  // F * 1 is F
        const size_t nWeldRings = in.bWeld && in.nWeldCount >= 4 ? static_cast<size_t>(std::max(in.N + 2, 0)) : 0;
        const int nWeldCount = std::min(in.nWeldCount, kMaxRing);
        // A level line: its sample at any clamped t (in [0, 1]) is base + slope 0, the slope's
        // +-0 times t having the slope's sign, so every ring of the profile has one count.
        const SLumCurveRead& read = segmentCurve.m_read;
        const bool bLevel = segmentCurve.m_bRead && read.m_pTable == nullptr && read.m_fSlope == 0.0f;
        const auto put = [&](SSpineVertex& sv, int c) {
            sv.m_nRingCount = c;
            sv.m_nRingStart = static_cast<int32_t>(std::min<uint64_t>(uiTotal, INT32_MAX));
            uiTotal += static_cast<uint64_t>(c);
        };
        if (bLevel)
        {
            const float F = (read.m_fBase + read.m_fSlope * 0.0f) * fScale;
            bFirstNotOne = nSpine > 0 && in.bExtension && F != 1.0f;
            const int nLevelCount = HoldCount((v - 4) * static_cast<double>(F) + 4.0, kMaxRing);
            // The weld's rings, then every other ring at the level's count.
            const size_t nWeld = std::min(nWeldRings, nSpine);
            if (nSpine <= static_cast<size_t>(INT32_MAX / kMaxRing))
            {
                // No start can pass INT32_MAX: the starts need no clamp.
                int32_t nStart = 0;
                const auto run = [&](size_t j0, size_t j1, int32_t c) {
                    for (size_t j = j0; j < j1; ++j, nStart += c)
                    {
                        pSpine[j].m_nRingStart = nStart;
                        pSpine[j].m_nRingCount = c;
                    }
                };
                run(0, nWeld, nWeldCount);
                run(nWeld, nSpine, nLevelCount);
                return static_cast<uint64_t>(nStart);
            }
            for (size_t j = 0; j < nWeld; ++j)
                put(pSpine[j], nWeldCount);
            for (size_t j = nWeld; j < nSpine; ++j)
                put(pSpine[j], nLevelCount);
            return uiTotal;
        }
        // Ring 0 samples the profile for bFirstNotOne even where it takes the weld's count.
        for (size_t j = 0; j < nSpine; ++j)
        {
            SSpineVertex& sv = pSpine[j];
            int c;
            if (j < nWeldRings && j > 0)
                c = nWeldCount;
            else
            {
                const float F = segmentCurve.Sample(sv.m_fParameter) * fScale;
                if (j == 0)
                    bFirstNotOne = in.bExtension && F != 1.0f;
                c = j < nWeldRings ? nWeldCount : HoldCount((v - 4) * static_cast<double>(F) + 4.0, kMaxRing);
            }
            put(sv, c);
        }
        return uiTotal;
    }
    for (size_t j = 0; j < nSpine; ++j)
    {
        SSpineVertex& sv = pSpine[j];
        const float t = sv.m_fParameter;
        float F = segmentCurve.Sample(t);
        if (in.bWeld)
            F *= in.fWeldLodSegments;
        int c = v;
        const bool bWeldRing = in.bWeld && in.nWeldCount >= 4 && static_cast<int>(j) <= in.N + 1;
        if (!in.bSubd)
        {
            // HoldCount(x) is HoldCount(trunc(x)): the bounds 4 and the limit are whole.
            if (in.bSplitNone)
                c = HoldCount((v - 4) * static_cast<double>(F) + 4.0, kMaxRing);
            if (g != -1)
                c = LumSaturateInt((g - c) * t + c);
            c = std::max(c, 4);
            if (in.bExtension && F != 1.0f && j == 0)
                bFirstNotOne = true;
            if (bWeldRing)
                c = in.nWeldCount;
        }
        if (in.bSubd || in.bQuads)
        {
            if (in.bSubd)
            {
                c = v;
                if (j < 2 && in.R > 0)
                    c = in.R + 1;
                c = std::max(c, 4);
                if (in.R > 0 && (c % 2) != ((in.R - 1) % 2 + 2) % 2)
                    ++c;
            }
            else if ((c % 2) != (v % 2))
            {
                if (!(in.bWeld && static_cast<int>(j) <= in.N))
                    ++c;
                if (bWeldRing)
                    c = in.nWeldCount;
            }
        }
        c = std::min(std::max(c, 4), kMaxRing);
        sv.m_nRingCount = c;
        sv.m_nRingStart = static_cast<int32_t>(std::min<uint64_t>(uiTotal, INT32_MAX));
        uiTotal += static_cast<uint64_t>(c);
    }
    return uiTotal;
}

// 2. Roll.

// The roll of the rings about the spine; a subdivision skin with cage records searches the
// roll that fits the cage best (by halving, from the first ring) and takes no other.
struct SProfileRoll
{
    float fRingRoll = 0.0f;  // degrees
    float fCageRoll = 0.0f;  // degrees, with bCageRoll
    bool bCageRoll = false;
    bool bZeroRoll = true;  // the ring roll's radians are 0
};

SProfileRoll ProfileRoll(const CBranchNode& node, float fRoll, bool bCageRoll, const SpineVertexList& spine, int R)
{
    SProfileRoll roll;
    roll.bCageRoll = bCageRoll;
    if (bCageRoll)
    {
        float lo = -179.5f, hi = 179.5f;
        float eLo = node.MeasureCageRollError(lo, 0.0f, spine.front(), R + 1);
        float eHi = node.MeasureCageRollError(hi, 0.0f, spine.front(), R + 1);
        for (int i = 0; i < 8; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            if (eLo > eHi)
            {
                lo = mid;
                eLo = node.MeasureCageRollError(lo, 0.0f, spine.front(), R + 1);
            }
            else
            {
                hi = mid;
                eHi = node.MeasureCageRollError(hi, 0.0f, spine.front(), R + 1);
            }
        }
        roll.fCageRoll = eHi > eLo ? lo : hi;
    }
    roll.fRingRoll = bCageRoll ? 0.0f : fRoll;
    roll.bZeroRoll = roll.fRingRoll * kLumDegToRad == 0.0f;
    return roll;
}

// A ring's frame: its spine vertex's turned by the roll.
LumMatrix3 RingFrame(const LumMatrix3& spineFrame, const SProfileRoll& roll)
{
    LumMatrix3 frame = spineFrame;
    if (roll.bZeroRoll)
        RollByZero(frame, roll.fRingRoll);
    else
        frame.RotateZ(roll.fRingRoll);
    if (roll.bCageRoll)
        frame.RotateZ(roll.fCageRoll);
    return frame;
}

// The weld rings' tilts, kept per thread (siblings mostly meet the same cosines).
thread_local BranchKeptAngles::CKeptAngles t_keptTilts;

// frame * AxisRotation(axis, fAngle) into frame by the angle of the cosine c (AngleOfCosine's),
// for an axis that is not zero; none for an angle of 0. Out of line: in line,
// BuildRadialProfile's value reads went out of line instead.
__attribute__((noinline)) void TurnByAxis(LumMatrix3& frame, const LumVector3& axis, float c)
{
    const BranchKeptAngles::STurn turn = t_keptTilts.Get(c);
    if (turn.fAngle != 0.0f)
        TimesAxisRotationOfTurn(frame, axis, turn.fAngle, turn.fCos, turn.fSin);
}

// The first ring of a welded skin turned about the axis across its Z (flattened on the first
// branch level: bFlat) and the node's Z (z), by the angle between them.
void TiltWeldRing(LumMatrix3& frame, const LumVector3& z, bool bFlat)
{
    LumVector3 d = frame.GetRow(2);
    if (bFlat)
        d = LumVector3{d.x, d.y, 0.0f}.Normalized();
    const LumVector3 p = (z - d * z.Dot(d)).Normalized();
    const LumVector3 axis = p.Cross(z).Normalized();
    // AngleBetween(z, p) by its cosine.
    float c = 0.0f;
    if (CosineBetween(z, p, c) && axis != LumVector3{})
        TurnByAxis(frame, axis, c);
}

// TiltWeldRing through the node's kept tilt (null: none kept): a frame and z with the bits of
// the kept ones and the same flag take the kept tilted frame; any other tilt is made and kept.
void TiltWeldRingKept(LumMatrix3& frame, const LumVector3& z, bool bFlat, CBranchNode::SKeptWeldTilt* pKept)
{
    static_assert(sizeof(frame.m_af) == 9 * sizeof(float) && sizeof(LumVector3) == 3 * sizeof(float),
                  "a frame's nine words and z's three");
    // Word by word: the frame and z were just stored, and a four-word read across their stores
    // would wait for them to land.
    if (pKept != nullptr && pKept->bKept && pKept->bFlat == bFlat &&
        SameWordsLanes::SameTail<0, 9>(frame.m_af, pKept->afFrom) &&
        SameWordsLanes::SameTail<0, 3>(&z.x, pKept->afFrom + 9))
    {
        frame = pKept->tilted;
        return;
    }
    if (pKept != nullptr)
    {
        std::memcpy(pKept->afFrom, frame.m_af, sizeof(frame.m_af));
        std::memcpy(pKept->afFrom + 9, &z, sizeof(z));
    }
    TiltWeldRing(frame, z, bFlat);
    if (pKept != nullptr)
    {
        pKept->bKept = true;
        pKept->bFlat = bFlat;
        pKept->tilted = frame;
    }
}

// Rows 0 and 1 of a ring's frame as the ring writer takes them.
struct SRingRows
{
#if defined(__SSE2__)
    __m128 X4, Y4;  // in lanes 0-2, lane 3 zero
#else
    LumVector3 X, Y;
#endif
};

inline void SetRingRows(SRingRows& rows, const LumMatrix3& frame)
{
    const LumVector3 X = frame.GetRow(0), Y = frame.GetRow(1);
#if defined(__SSE2__)
    rows.X4 = _mm_setr_ps(X.x, X.y, X.z, 0.0f);
    rows.Y4 = _mm_setr_ps(Y.x, Y.y, Y.z, 0.0f);
#else
    rows.X = X;
    rows.Y = Y;
#endif
}

#if defined(__SSE2__)
// RingFrame's rows 0 and 1 for a roll of 0 radians without the cage's (RollByZero of a finite
// frame adds +0 to every entry), taken from the frame in lanes; false for a frame with a NaN
// or an infinity, which takes the full turn.
inline bool RowsTurnedByZero(const LumMatrix3& frame, SRingRows& rows)
{
    const float* p = frame.m_af;
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    // Each word times 0 is +-0 when finite, NaN otherwise, and so is each lane's sum of three
    // (words i, 4 + i and 5 + i), which together cover the nine.
    const __m128 zero = _mm_setzero_ps();
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, zero), _mm_mul_ps(b, zero)), _mm_mul_ps(_mm_loadu_ps(p + 5), zero));
    if (_mm_movemask_ps(_mm_cmpunord_ps(s, s)) != 0)
        return false;
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    rows.X4 = _mm_and_ps(_mm_add_ps(a, zero), xyz);
    rows.Y4 = _mm_and_ps(_mm_add_ps(_mm_loadu_ps(p + 3), zero), xyz);
    return true;
}
#endif

// 3. Radius.

// The radius of each ring: the radius profile, eased toward the base radius on branches
// shorter than their length compensation, scaled, and shaped by a joining parent; never
// below a ten-thousandth of the length at the node's own start point, nor below a hundredth of
// the base radius on a subdivision skin (a SubD ring of radius 0, a profile ending in a point,
// would weld into one cage point and the whole cage fall back to its cage, so SubD rings keep a
// hundredth, as the SubDiv kind's rings do).
struct SRingRadius
{
    SCurveSampler curve;
    float fBranchRadius = 0.0f;
    float fLength = 0.0f;
    float fRadiusScale = 1.0f;
    float fLengthEase = 0.0f;
    bool bConstant = false;
    bool bSubd = false;
    LumVector3 start;
    SJoiningShape joining{nullptr};
#if defined(__SSE2__)
    __m128 start4 = _mm_setzero_ps();  // start in lanes 0-2 (SetStart)
#endif
    void SetStart(const LumVector3& p)
    {
        start = p;
#if defined(__SSE2__)
        start4 = _mm_setr_ps(p.x, p.y, p.z, 0.0f);
#endif
    }
    // sv.m_vecPosition == start, the three tests in lanes (the word after the position is read
    // and left out).
    bool AtStart(const SSpineVertex& sv) const
    {
#if defined(__SSE2__)
        static_assert(offsetof(SSpineVertex, m_vecSecond) == offsetof(SSpineVertex, m_vecPosition) + 3 * sizeof(float),
                      "a word follows the position");
        return (_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(&sv.m_vecPosition.x), start4)) & 7) == 7;
#else
        return sv.m_vecPosition == start;
#endif
    }

    float Profile(float fParameter) const
    {
        float R = fBranchRadius;
        if (!bConstant)
        {
            const float k = curve.SampleInLine(fParameter);
            R = ((1.0f - k) * fLengthEase + k) * fBranchRadius;
            if (!(R > 0.0f))
                R = 0.0f;
        }
        return joining.Apply(fParameter * fLength, R * fRadiusScale);
    }
    // Ring sv's radius from its profile's: held at the start point and on a subdivision skin;
    // written to both of its radii.
    void Put(SSpineVertex& sv, float fRadius) const
    {
        if (AtStart(sv))
            fRadius = std::max(fRadius, fLength * 0.0001f);
        if (bSubd)
            fRadius = std::max(fRadius, 0.01f * fBranchRadius);
        sv.m_fRadius = fRadius;
        sv.m_fSecondRadius = fRadius;
    }
    // Every ring's radius, before the rings are written. A profile read as a line (the
    // sampler's read form without a table) without a joining parent is made four rings at a
    // time, each lane Profile's operations in its order.
    void PutRings(SSpineVertex* pRings, size_t nRings) const
    {
        size_t j = 0;
#if defined(__SSE2__)
        const SLumCurveRead& read = curve.m_read;
        if (!bConstant && curve.m_bRead && read.m_pTable == nullptr && joining.m_pJoining == nullptr)
        {
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
            const __m128 base = _mm_set1_ps(read.m_fBase), slope = _mm_set1_ps(read.m_fSlope);
            const __m128 ease = _mm_set1_ps(fLengthEase), R0 = _mm_set1_ps(fBranchRadius);
            const __m128 scale = _mm_set1_ps(fRadiusScale);
            // The radii of the rings p[0] to p[3]; the last group's lanes past the rings repeat
            // its last ring.
            const auto profile4 = [&](const SSpineVertex* p, size_t a, size_t b, size_t c) {
                const __m128 t = _mm_setr_ps(p[0].m_fParameter, p[a].m_fParameter, p[b].m_fParameter, p[c].m_fParameter);
                // ClampUnit: 0 where !(t >= 0), 1 above 1. The line's value is finite.
                const __m128 u = _mm_min_ps(_mm_and_ps(_mm_cmpge_ps(t, zero), t), one);
                const __m128 k = _mm_add_ps(base, _mm_mul_ps(slope, u));
                const __m128 R = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, k), ease), k), R0);
                return _mm_mul_ps(_mm_and_ps(_mm_cmpgt_ps(R, zero), R), scale);
            };
            // Put of rings p[0] to p[m - 1] (m <= 4) from R's lanes. Where no lane lies below
            // the start point's floor, the start test changes no ring (std::max keeps a radius
            // at or above it): the subdivision floor is then taken in lanes (max_ps(floor, R) is
            // std::max(R, floor), a NaN R kept) and each radius goes to its two words in one store.
            static_assert(offsetof(SSpineVertex, m_fSecondRadius) == offsetof(SSpineVertex, m_fRadius) + sizeof(float),
                          "the second radius follows the radius");
            const __m128 startFloor = _mm_set1_ps(fLength * 0.0001f), subdFloor = _mm_set1_ps(0.01f * fBranchRadius);
            const auto put4 = [&](SSpineVertex* p, size_t m, __m128 R) {
                if (_mm_movemask_ps(_mm_cmplt_ps(R, startFloor)) != 0)
                {
                    float afR[4];
                    _mm_storeu_ps(afR, R);
                    for (size_t l = 0; l < m; ++l)
                        Put(p[l], afR[l]);
                    return;
                }
                if (bSubd)
                    R = _mm_max_ps(subdFloor, R);
                const __m128 lo = _mm_unpacklo_ps(R, R), hi = _mm_unpackhi_ps(R, R);
                _mm_storel_pi(reinterpret_cast<__m64*>(&p[0].m_fRadius), lo);
                if (m > 1)
                    _mm_storeh_pi(reinterpret_cast<__m64*>(&p[1].m_fRadius), lo);
                if (m > 2)
                    _mm_storel_pi(reinterpret_cast<__m64*>(&p[2].m_fRadius), hi);
                if (m > 3)
                    _mm_storeh_pi(reinterpret_cast<__m64*>(&p[3].m_fRadius), hi);
            };
            for (; j + 4 <= nRings; j += 4)
                put4(pRings + j, 4, profile4(pRings + j, 1, 2, 3));
            if (j < nRings)
            {
                const size_t m = nRings - j;
                put4(pRings + j, m, profile4(pRings + j, std::min<size_t>(1, m - 1), std::min<size_t>(2, m - 1), m - 1));
                j = nRings;
            }
        }
#endif
        for (; j < nRings; ++j)
            Put(pRings[j], Profile(pRings[j].m_fParameter));
    }
};

// 4. Shaping: flares, shape noise, squash.

// A ring's factors of the shaping.
struct SRingFactors
{
    float fFlare = 0.0f;   // the flare's height at the ring
    float fFlareP = 0.0f;  // the pinch's floor of the flare noise
    float fShape = 0.0f;   // the shape noise's height
    float fSquash = 0.0f;  // how far the ring is pulled toward its squash line
    LumVector3 squashPoint;  // the far end of the squash line (from the ring's centre)
};

// The flares, the shape noise and the squash, read once per build.
struct SRingShaping
{
    float fFlareRadius = 0.0f;
    float fFlareHeight = 0.0f;
    bool bFlares = false;
    // Above the flare height the flare is sample * radius * 0: +-0 for a finite product, which
    // a finite sample times a radius of at most 1 is, so those rings need no flare samples.
    bool bFlareEnds = false;
    float fPinch = 0.0f;
    float fFlareNoiseScale = 0.0f;
    float fFlareAngle = 0.0f;
    float fShapeAmount = 0.0f;
    float fShapeScale = 0.0f;
    float fShapeTwist = 0.0f;
    float fSquash = 0.0f;
    float fSquashAngle = 0.0f;
    // The flare noise's start position (the folded flare seed); the noise is set up there by
    // its first draw (FlareNoise), which a build finding its kept words for every count never makes.
    SRandomPosition flareStart = 0;
    CGradientNoise shapeNoise{1, 0.8f, 1.0f};
    SCurveSampler pinchCurve, flareCurve, shapeCurve, squashCurve, squashRotateCurve;

    SRingShaping(const CBranchNode& node, bool bWeldPinch)
    {
        using namespace BranchValue;
        // Each kind's values and curves are read only where the rings read them: the flares'
        // with flares, the shape noise's with a shape amount, the squash's with a squash.
        fFlareRadius = node.GetFloatValue(FLARES_RADIUS);
        fFlareHeight = node.GetFloatValue(FLARES_HEIGHT);
        bFlares = fFlareRadius != 0.0f && fFlareHeight != 0.0f;
        bFlareEnds = std::fabs(fFlareRadius) <= 1.0f;
        if (bFlares)
        {
            FoldSeed(flareStart, static_cast<uint32_t>(std::max(node.GetIntValue(FLARES_SEED), 0)));
            fPinch = bWeldPinch ? 1.0f : node.GetFloatValue(FLARES_PINCH);
            fFlareNoiseScale = node.GetFloatValue(FLARES_NOISE_SCALE);
            fFlareAngle = node.GetFloatValue(FLARES_ANGLE);
            node.PutCurveSampler(FLARES_PINCH, pinchCurve);
            node.PutCurveSampler(FLARES_HEIGHT, flareCurve);
        }
        fShapeAmount = node.GetFloatValue(SHAPE_AMOUNT);
        if (fShapeAmount != 0.0f)
        {
            SRandomPosition pos = 0;
            FoldSeed(pos, static_cast<uint32_t>(std::max(node.GetIntValue(SHAPE_SEED), 0)));
            shapeNoise.Init(pos);
            fShapeScale = node.GetFloatValue(SHAPE_SCALE);
            fShapeTwist = node.GetFloatValue(SHAPE_TWIST);
            node.PutCurveSampler(SHAPE_AMOUNT, shapeCurve);
        }
        fSquash = std::min(node.GetFloatValue(SQUASH_AMOUNT), 0.999f);
        if (fSquash > 0.0f)
        {
            fSquashAngle = node.GetFloatValue(SQUASH_ROTATE) * 180.0f;
            node.PutCurveSampler(SQUASH_AMOUNT, squashCurve);
            node.PutCurveSampler(SQUASH_ROTATE, squashRotateCurve);
        }
    }

    // The flare at parameter t: the pinch's floor of the flare noise to fP and the flare's
    // height to fF, both 0 where the flare does not reach (above the flare height of a flare
    // that ends there).
    void Flare(float t, float& fP, float& fF) const
    {
        const float h = std::min(t / fFlareHeight, 1.0f);
        if (bFlareEnds && h == 1.0f)
        {
            fP = 0.0f;
            fF = 0.0f;
            return;
        }
        fP = 0.5f - 0.5f * fPinch * pinchCurve.SampleInLine(h);
        fF = flareCurve.SampleInLine(h) * fFlareRadius * (1.0f - h);
    }

    // The factors of ring j at parameter t, of the radius, frame and centre given; fWeldEase
    // scales the squash of the welded rings (1 elsewhere). bSquashOnly: the ring's points are
    // not its circle's (each slot a weld point), so its flare and shape stay 0.
    SRingFactors Factors(float t, float fRadius, const LumMatrix3& frame, const LumVector3& centre,
                         bool bWeldEase, float fWeldEase, bool bSquashOnly) const
    {
        SRingFactors f;
        if (bFlares && !bSquashOnly)
            Flare(t, f.fFlareP, f.fFlare);
        if (fShapeAmount != 0.0f && !bSquashOnly)
            f.fShape = shapeCurve.SampleInLine(t) * fShapeAmount * fRadius;
        if (fSquash > 0.0f)
        {
            f.fSquash = squashCurve.SampleInLine(t) * fSquash;
            if (bWeldEase)
                f.fSquash *= fWeldEase;
            const LumVector3 first = centre + frame.GetRow(0) * fRadius;
            f.squashPoint = centre + AxisRotation(frame.GetRow(2), fSquashAngle * squashRotateCurve.Sample(t))
                                         .Transform(first - centre);
        }
        return f;
    }

    const CGradientNoise& FlareNoise() const
    {
        if (!bFlareNoiseSet)
        {
            SRandomPosition pos = flareStart;
            flareNoise.Init(pos);
            bFlareNoiseSet = true;
        }
        return flareNoise;
    }

private:
    // Set up by the first draw alone: the rest of the shaping is fixed for the build.
    mutable CGradientNoise flareNoise{1, 0.8f, 1.0f};
    mutable bool bFlareNoiseSet = false;
};

// 5. Ring tables.

// Of the rings of one build: the place, cos and sin of each ring slot and its flare noise,
// kept while consecutive rings have the same count; U of each slot, kept while the count and
// the ring's twist term (its bits) stay.
class CRingTables
{
public:
    // pKept: the node's kept flare noise, or null for a build that keeps none.
    CRingTables(CRadialScratch& scratch, CBranchNode::SKeptFlareNoise* pKept)
        : m_rScratch(scratch), m_pKept(pKept), m_pFlareNoise(scratch.FlareNoise()), m_pU(scratch.RingU())
    {
    }
    void ForCount(int n, const SRingShaping& shaping)
    {
        if (n != m_nCount)
            SetCount(n, shaping);
    }
    // U of each slot as the texture pass gives it.
    void ForTwist(int n, float fUTwist, float fUCount, float fUOffset)
    {
        uint32_t uiTwistBits;
        std::memcpy(&uiTwistBits, &fUTwist, sizeof(uiTwistBits));
        if (n == m_nUCount && uiTwistBits == m_uiUTwistBits)
            return;
        for (int l = 0; l < n; ++l)
            m_pU[l] = Finite(m_angles.m_pFraction[l] * fUCount + fUOffset + fUTwist);
        m_nUCount = n;
        m_uiUTwistBits = uiTwistBits;
    }
    const CRadialScratch::SAngles& Angles() const { return m_angles; }
    const float* FlareNoise() const { return m_pFlareNoise; }
    const float* U() const { return m_pU; }

private:
    // The tables of a count other than the last. Out of line: in line, the circle walk's ring
    // loop spills around it.
    __attribute__((noinline)) void SetCount(int n, const SRingShaping& shaping)
    {
        m_angles = m_rScratch.Angles(n);
        if (shaping.bFlares)
            FlareNoiseFor(n, shaping);
        m_nCount = n;
    }
    // The flare noise of the slots of a ring of n: the node's kept words where it keeps them for
    // the same inputs, else drawn four places at a time (Fractal2D4 gives Fractal2D's bits; the
    // last group repeats the last place in the lanes past the ring, which the buffer has room
    // for) and kept. Words past the ring's groups go with them, never read.
    void FlareNoiseFor(int n, const SRingShaping& shaping)
    {
        using SKept = CBranchNode::SKeptFlareNoise;
        uint32_t uAngleBits, uScaleBits;
        std::memcpy(&uAngleBits, &shaping.fFlareAngle, sizeof(uAngleBits));
        std::memcpy(&uScaleBits, &shaping.fFlareNoiseScale, sizeof(uScaleBits));
        SKept* const pKept = n > 0 && n <= SKept::kSlots ? m_pKept : nullptr;
        if (pKept != nullptr && pKept->nCount == n && pKept->uStart == shaping.flareStart &&
            pKept->uAngleBits == uAngleBits && pKept->uScaleBits == uScaleBits)
        {
            std::memcpy(m_pFlareNoise, pKept->afNoise, sizeof(pKept->afNoise));
            return;
        }
        const float* pX = nullptr;
        const float* pY = nullptr;
        m_rScratch.FlarePlaces(n, shaping.fFlareAngle, shaping.fFlareNoiseScale, pX, pY);
        const CGradientNoise& noise = shaping.FlareNoise();
        for (int c = 0; c < n; c += 4)
            noise.Fractal2D4(*reinterpret_cast<const float(*)[4]>(pX + c), *reinterpret_cast<const float(*)[4]>(pY + c),
                             m_pFlareNoise + c);
        if (pKept != nullptr)
        {
            *pKept = SKept{n, shaping.flareStart, uAngleBits, uScaleBits, {}};
            std::memcpy(pKept->afNoise, m_pFlareNoise, sizeof(pKept->afNoise));
        }
    }

    CRadialScratch& m_rScratch;
    CBranchNode::SKeptFlareNoise* const m_pKept;
    CRadialScratch::SAngles m_angles{};
    float* const m_pFlareNoise;
    float* const m_pU;
    int m_nCount = -1;
    int m_nUCount = -1;
    uint32_t m_uiUTwistBits = 0;
};

// 6. Ring vertices.

// Every vertex and side record of a ring starts as these; per ring the colour, V, the wind
// data and the side record's detail and surface coordinates change (SRingLanes::ForRing), per
// vertex the two positions and U. SRingLanes::Templates keeps the records of W 0 once: these
// words may depend on nothing but fBinormalW.
void InitRingTemplates(float fBinormalW, CSkinVertex& vertex, CSkinSideRecord& side)
{
    vertex.m_fOcclusion = 1.0f;
    vertex.m_fRefineWeight = 1.0f;
    vertex.m_fBinormalW = fBinormalW;
    vertex.m_fWindExtra1 = 0.0f;
    vertex.m_fWindExtra2 = 0.0f;
    vertex.m_fWindExtra3 = 0.0f;
    side.m_vGrowthReference = LumVector3{};
    side.m_fOcclusion = 1.0f;
}

#if defined(__SSE2__)
// The templates' words in lanes, four at a time, as WriteRing stores them: the groups no ring
// changes made once per build, the groups with a ring's own words made per ring from its
// spine vertex (ForRing), without the templates in between. Groups overlap where 41 and 20
// words do not split into fours; the point's groups (0-3, 19-22) are followed by groups that
// rewrite their fourth words (3, 22).
struct SRingLanes
{
    // Vertex words 3-6, 7-10, 11-14; side words 12-15, 16-19.
    __m128 v3, v7, v11, s12, s16;
    // The same words of the templates, which ForRing changes into the ring's; word 22 in every lane.
    __m128 k15, k34, k37, k22, ks0, ks4;
    // Vertex words 15-18, 22-25, 26-29, 30-33, 34-37, 37-40; side words 0-3, 4-7, 8-11.
    __m128 r15, r22, r26, r30, r34, r37, rs0, rs4, rs8;

    SRingLanes(const CSkinVertex& vertex, const CSkinSideRecord& side)
    {
        static_assert(CSkinVertex::kWordCount == 41 && CSkinSideRecord::kWordCount == 20, "the records' words");
        const float* const pV = vertex.Words();
        const float* const pS = reinterpret_cast<const float*>(&side);
        v3 = _mm_loadu_ps(pV + 3), v7 = _mm_loadu_ps(pV + 7), v11 = _mm_loadu_ps(pV + 11);
        s12 = _mm_loadu_ps(pS + 12), s16 = _mm_loadu_ps(pS + 16);
        k15 = _mm_loadu_ps(pV + 15), k34 = _mm_loadu_ps(pV + 34), k37 = _mm_loadu_ps(pV + 37);
        k22 = _mm_set1_ps(pV[22]);
        ks0 = _mm_loadu_ps(pS), ks4 = _mm_loadu_ps(pS + 4);
        r15 = k15, r34 = k34, r37 = k37, rs0 = ks0, rs4 = ks4;
        r22 = _mm_loadu_ps(pV + 22), r26 = _mm_loadu_ps(pV + 26), r30 = _mm_loadu_ps(pV + 30);
        rs8 = _mm_loadu_ps(pS + 8);
    }

    // The lanes of InitRingTemplates' records: those of binormal W 0 made once, then word 11
    // put in. Lanes read back from records just written would wait for their stores to land.
    static SRingLanes Templates(float fBinormalW)
    {
        struct STemplates
        {
            CSkinVertex vertex;
            CSkinSideRecord side;
        };
        static const STemplates kZeroW = [] {
            STemplates t;
            InitRingTemplates(0.0f, t.vertex, t.side);
            return t;
        }();
        static_assert(offsetof(CSkinVertex, m_fBinormalW) == 11 * 4, "the binormal's W in lane 0 of v11");
        SRingLanes lanes(kZeroW.vertex, kZeroW.side);
        lanes.v11 = _mm_move_ss(lanes.v11, _mm_set_ss(fBinormalW));
        return lanes;
    }

    // The ring's words: V (vertex word 16, side word 1), the colour (word 40), the wind words
    // (23-34), the first and last U (side words 7, 8) and the detail (side words 9-11).
    void ForRing(const SSpineVertex& sv, const float* pU, int n)
    {
        static_assert(offsetof(CSkinVertex, m_afTexCoords) == 15 * 4 && offsetof(CSkinVertex, m_uiColor) == 40 * 4 &&
                          offsetof(CSkinVertex, m_afWindData) == 23 * 4 &&
                          offsetof(CSkinSideRecord, m_afSurfaceCoords) == 7 * 4 &&
                          offsetof(CSkinSideRecord, m_afDetail) == 9 * 4,
                      "the ring's words");
        // Lane 1 of k the ring's V: [k0 V k1 V], then its lanes 0-1 with k's 2-3.
        const __m128 V = _mm_set1_ps(sv.m_fBaseV);
        r15 = _mm_shuffle_ps(_mm_unpacklo_ps(k15, V), k15, _MM_SHUFFLE(3, 2, 1, 0));
        rs0 = _mm_shuffle_ps(_mm_unpacklo_ps(ks0, V), ks0, _MM_SHUFFLE(3, 2, 1, 0));
        // Lane 3 of k the word x: [k2 x k3 x], then k's lanes 0-1 with its 0-1.
        const auto lane3 = [](__m128 k, __m128 x) { return _mm_shuffle_ps(k, _mm_unpackhi_ps(k, x), _MM_SHUFFLE(1, 0, 1, 0)); };
        r37 = lane3(k37, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(sv.m_uiColor))));
        rs4 = lane3(ks4, _mm_set1_ps(pU[0]));
        // Words 22-25: [k22 w0 k22 w1], then its lanes 0-1 with the wind's 1-2.
        const __m128 w0 = _mm_loadu_ps(sv.m_afWind);
        r22 = _mm_shuffle_ps(_mm_unpacklo_ps(k22, w0), w0, _MM_SHUFFLE(2, 1, 1, 0));
        r26 = _mm_loadu_ps(sv.m_afWind + 3), r30 = _mm_loadu_ps(sv.m_afWind + 7);
        r34 = _mm_move_ss(k34, _mm_load_ss(sv.m_afWind + 11));
        // Spine words 23-26 are the position's z and the detail: lane 0 the last U.
        static_assert(offsetof(SSpineVertex, m_vecSecond) == offsetof(SSpineVertex, m_vecPosition) + 3 * sizeof(float),
                      "the detail follows the position");
        rs8 = _mm_move_ss(_mm_loadu_ps(&sv.m_vecPosition.z), _mm_load_ss(pU + n - 1));
    }
};
#else
void SetRingTemplates(const SSpineVertex& sv, const float* pU, int n, CSkinVertex& vertex, CSkinSideRecord& side)
{
    vertex.m_uiColor = sv.m_uiColor;
    vertex.m_afTexCoords[1] = sv.m_fBaseV;
    static_assert(sizeof(sv.m_afWind) == sizeof(vertex.m_afWindData), "twelve wind words");
    std::memcpy(vertex.m_afWindData, sv.m_afWind, sizeof(vertex.m_afWindData));
    side.m_afTexCoords[1] = sv.m_fBaseV;
    side.m_afSurfaceCoords[0] = pU[0];
    side.m_afSurfaceCoords[1] = pU[n - 1];
    side.m_afDetail[0] = sv.m_vecSecond.x;
    side.m_afDetail[1] = sv.m_vecSecond.y;
    side.m_afDetail[2] = sv.m_vecSecond.z;
}

// The templates themselves, changed per ring.
struct SRingLanes
{
    CSkinVertex vertex;
    CSkinSideRecord side;

    SRingLanes(const CSkinVertex& v, const CSkinSideRecord& s) : vertex(v), side(s) {}
    static SRingLanes Templates(float fBinormalW)
    {
        CSkinVertex vertex;
        CSkinSideRecord side;
        InitRingTemplates(fBinormalW, vertex, side);
        return SRingLanes(vertex, side);
    }
    void ForRing(const SSpineVertex& sv, const float* pU, int n) { SetRingTemplates(sv, pU, n, vertex, side); }
};
#endif

// One ring's vertices and side records, written in slot order, or from the last slot down on
// a reversed ring. A vertex is the ring's circle point of its slot at the ring's radius;
// shaped by the flare noise, the shape noise, the weld ring's own points and the squash where
// the ring has them. A ring of one kind (ERingKind) skips the other kinds' tests at every vertex.
enum class ERingKind
{
    Plain,   // a circle
    Flare,   // the flare noise alone
    Weld,    // every slot the weld ring's point, no squash
    Shaped,  // any of them
};

struct SRingWrite
{
    CSkinVertex* pFirstVertex = nullptr;
    CSkinSideRecord* pFirstSide = nullptr;
    const float* pFirstU = nullptr;  // U of the slot each vertex is written to, walked with it
    ptrdiff_t nStep = 1;
    int n = 0;
    bool bReverse = false;
    LumVector3 centre;
    SRingRows rows;
    float fRadius = 0.0f;
    float t = 0.0f;
    const float* pFraction = nullptr;
    const float* pCos = nullptr;
    const float* pSin = nullptr;
    const float* pFlareNoise = nullptr;
    SRingFactors factors;
    bool bFlare = false;
    bool bShape = false;
    bool bSquash = false;
    const CSkinVertex* pWeldPoints = nullptr;  // ring 0 of a weld, nWeldPoints points
    int nWeldPoints = 0;
    const CGradientNoise* pShapeNoise = nullptr;
    float fShapeScale = 0.0f;
    float fShapeTwist = 0.0f;
};

// The point of slot c of a shaped ring (kShaped) or a plain one.
template <bool kShaped>
inline __attribute__((always_inline)) LumVector3 RingPoint(const SRingWrite& w, int c)
{
    const SRingFactors& f = w.factors;
    float H = w.fRadius;
    if (kShaped && w.bFlare)
    {
        const float m = w.pFlareNoise[c] * 0.5f * (1.0f - f.fFlareP) + f.fFlareP;
        H += m * f.fFlare * H;
    }
    if (kShaped && w.bShape)
    {
        const float b2 = w.pFraction[c] * kTwoPi + w.fShapeTwist * w.t;
        H += (w.pShapeNoise->Fractal2D(std::cos(b2) * w.fShapeScale, std::sin(b2) * w.fShapeScale) + 0.39f) * f.fShape;
    }
#if defined(__SSE2__)
    float afX[4], afY[4];
    _mm_storeu_ps(afX, w.rows.X4);
    _mm_storeu_ps(afY, w.rows.Y4);
    const LumVector3 X{afX[0], afX[1], afX[2]}, Y{afY[0], afY[1], afY[2]};
#else
    const LumVector3 X = w.rows.X, Y = w.rows.Y;
#endif
    LumVector3 p = w.centre + (X * w.pCos[c] + Y * w.pSin[c]) * H;
    if (kShaped && w.pWeldPoints != nullptr)
    {
        const int nSlot = w.bReverse ? w.n - 1 - c : c;
        if (nSlot < w.nWeldPoints)
            p = w.pWeldPoints[nSlot].m_vPosition;
    }
    if (kShaped && w.bSquash)
    {
        // The copy goes to the call, so that p itself stays in registers.
        const LumVector3 q = p;
        p = q + (ProjectOnLine(q, w.centre, f.squashPoint) - q) * f.fSquash;
    }
    return p;
}

#if defined(__SSE2__)
// What a ring of the circle kinds (Plain, Flare) reads, small enough to stay in registers.
struct SCircleRing
{
    SRingRows rows;
    LumVector3 centre;
    float fRadius = 0.0f;
    int n = 0;
    float fFlare = 0.0f;   // SRingFactors::fFlare
    float fFlareP = 0.0f;  // SRingFactors::fFlareP
    CSkinVertex* pFirstVertex = nullptr;
    CSkinSideRecord* pFirstSide = nullptr;
    const float* pFirstU = nullptr;
    ptrdiff_t nStep = 1;
    const CRadialScratch::SCosSin4* pCosSin4 = nullptr;
    const CRadialScratch::SCosSinPair* pCosSinPairs = nullptr;
    const float* pFlareNoise = nullptr;
    float* pFlareRadii = nullptr;  // FlaredRadius of every slot, where the eight-lane writer makes it
};

// The flare's height of slot c.
inline __attribute__((always_inline)) float FlaredRadius(const SCircleRing& w, int c)
{
    float H = w.fRadius;
    const float m = w.pFlareNoise[c] * 0.5f * (1.0f - w.fFlareP) + w.fFlareP;
    H += m * w.fFlare * H;
    return H;
}
#endif

template <ERingKind kKind, class TRing>
inline __attribute__((always_inline)) void WriteRing(const TRing& w, const SRingLanes& lanes, CPointBox& box)
{
    const int n = w.n;
    const ptrdiff_t nStep = w.nStep;
    const float* pU = w.pFirstU;
#if defined(__SSE2__)
    // A vertex's own words (its point in words 0-2 and 19-21, U in word 15 and side word 0) are
    // stored before the groups that rewrite the words beside them in their stores (words 3 and
    // 22 after the point's, U after word 15's and side word 0's group; words 37 as both groups
    // have it).
    const __m128 v3 = lanes.v3, v7 = lanes.v7, v11 = lanes.v11;
    const __m128 v15 = lanes.r15, v22 = lanes.r22, v26 = lanes.r26, v30 = lanes.r30, v34 = lanes.r34, v37 = lanes.r37;
    const __m128 s0 = lanes.rs0, s4 = lanes.rs4, s8 = lanes.rs8, s12 = lanes.s12, s16 = lanes.s16;
    // The plain point centre + (X cos + Y sin) H in lanes 0-2, each lane the scalar form's
    // operations in its order.
    const __m128 C4 = _mm_setr_ps(w.centre.x, w.centre.y, w.centre.z, 0.0f);
    const __m128 X4 = w.rows.X4, Y4 = w.rows.Y4;
    const __m128 H4 = _mm_set1_ps(w.fRadius);
    float* pVertex = w.pFirstVertex->Words();
    float* pSide = reinterpret_cast<float*>(w.pFirstSide);
    const ptrdiff_t nVertexStep = nStep * CSkinVertex::kWordCount, nSideStep = nStep * CSkinSideRecord::kWordCount;
    for (int c = 0; c < n; ++c, pVertex += nVertexStep, pSide += nSideStep, pU += nStep)
    {
        __m128 p;
        if constexpr (kKind == ERingKind::Shaped)
        {
            const LumVector3 q = RingPoint<true>(w, c);
            p = _mm_setr_ps(q.x, q.y, q.z, 0.0f);
        }
        else if constexpr (kKind == ERingKind::Weld)
        {
            // Words 0-3 of the weld point: its position in lanes 0-2.
            p = _mm_loadu_ps(w.pWeldPoints[static_cast<size_t>(w.bReverse ? n - 1 - c : c)].Words());
        }
        else
        {
            __m128 H = H4;
            if constexpr (kKind == ERingKind::Flare)
                H = _mm_set1_ps(FlaredRadius(w, c));
            const CRadialScratch::SCosSin4& cs = w.pCosSin4[c];
            p = _mm_add_ps(C4, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(X4, cs.cos), _mm_mul_ps(Y4, cs.sin)), H));
        }
        const float fU = *pU;
        _mm_storeu_ps(pVertex, p);
        _mm_storeu_ps(pVertex + 3, v3);
        _mm_storeu_ps(pVertex + 7, v7);
        _mm_storeu_ps(pVertex + 11, v11);
        _mm_storeu_ps(pVertex + 15, v15);
        pVertex[15] = fU;
        _mm_storeu_ps(pVertex + 19, p);
        _mm_storeu_ps(pVertex + 22, v22);
        _mm_storeu_ps(pVertex + 26, v26);
        _mm_storeu_ps(pVertex + 30, v30);
        _mm_storeu_ps(pVertex + 34, v34);
        _mm_storeu_ps(pVertex + 37, v37);
        _mm_storeu_ps(pSide, s0);
        pSide[0] = fU;
        _mm_storeu_ps(pSide + 4, s4);
        _mm_storeu_ps(pSide + 8, s8);
        _mm_storeu_ps(pSide + 12, s12);
        _mm_storeu_ps(pSide + 16, s16);
        box.IncludeLanes(p);
    }
#else
    CSkinVertex* pVertex = w.pFirstVertex;
    CSkinSideRecord* pSide = w.pFirstSide;
    for (int c = 0; c < n; ++c, pVertex += nStep, pSide += nStep, pU += nStep)
    {
        const LumVector3 p = RingPoint<kKind != ERingKind::Plain>(w, c);
        const float fU = *pU;
        CSkinVertex& vertex = *pVertex;
        vertex = lanes.vertex;
        vertex.m_vPosition = p;
        vertex.m_afTexCoords[0] = fU;
        vertex.m_vLodPosition = p;
        CSkinSideRecord& side = *pSide;
        side = lanes.side;
        side.m_afTexCoords[0] = fU;
        box.Include(p);
    }
#endif
}

#if defined(__SSE2__)
// Ring sv (of n vertices and radius fRadius, its first vertex and side record at pRing and pSides)
// written as a circle: c's rows and flare set, the rest from the ring and its tables' angles, U
// and flare noise; reversed from its last slot down, flared or plain.
inline __attribute__((always_inline)) void SetCircleRing(SCircleRing& c, const SSpineVertex& sv, int n, float fRadius,
                                                         const CRadialScratch::SAngles& angles, const float* pU,
                                                         const float* pFlareNoise, CSkinVertex* pRing,
                                                         CSkinSideRecord* pSides, bool bReverse)
{
    const int nLast = bReverse ? n - 1 : 0;
    c.centre = sv.m_vecPosition;
    c.fRadius = fRadius;
    c.n = n;
    c.pFirstVertex = pRing + nLast;
    c.pFirstSide = pSides + nLast;
    c.pFirstU = pU + nLast;
    c.nStep = bReverse ? -1 : 1;
    c.pCosSin4 = angles.m_pCosSin4;
    c.pCosSinPairs = angles.m_pCosSinPairs;
    c.pFlareNoise = pFlareNoise;
}

inline __attribute__((always_inline)) void WriteCircleRing(SCircleRing& c, const SSpineVertex& sv, int n, float fRadius,
                                                           CRingTables& tables, CSkinVertex* pRing,
                                                           CSkinSideRecord* pSides, bool bReverse, bool bFlared,
                                                           const SRingLanes& lanes, CPointBox& box)
{
    SetCircleRing(c, sv, n, fRadius, tables.Angles(), tables.U(), tables.FlareNoise(), pRing, pSides, bReverse);
    if (bFlared)
        WriteRing<ERingKind::Flare>(c, lanes, box);
    else
        WriteRing<ERingKind::Plain>(c, lanes, box);
}
#endif

#if defined(__SSE2__)
// SRingShaping::Flare of rings j to nRings - 1: the pinch's floor to pP[r] and the flare's
// height to pF[r] of ring r. Out of line: the eight-lane form's call of it stays a jump.
__attribute__((noinline)) void FlareFactors(const SRingShaping& shaping, const SSpineVertex* pRings, size_t j, size_t nRings, float* pP,
                  float* pF)
{
    for (; j < nRings; ++j)
        shaping.Flare(pRings[j].m_fParameter, pP[j], pF[j]);
}

#if RADIAL_WIDE_RINGS
// curve.SampleInLine at pT[0..7] to pOut[0..7], eight places at a time through the curve's read
// form, which the curve has (a table's sample kept where it is finite, else +0, as SampleInLine
// keeps it).
__attribute__((target("avx2"), always_inline)) inline void SampleInLine8(const SCurveSampler& curve, const float* pT,
                                                                         float* pOut)
{
    curve.m_read.Values8(pT, pOut);
    if (curve.m_read.m_pTable != nullptr)
    {
        const __m256i exponent = _mm256_set1_epi32(0x7f800000);
        const __m256 f = _mm256_loadu_ps(pOut);
        const __m256i bInfinite = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_castps_si256(f), exponent), exponent);
        _mm256_storeu_ps(pOut, _mm256_andnot_ps(_mm256_castsi256_ps(bInfinite), f));
    }
}

// FlareFactors eight rings at a time, each lane the scalar form's operations in its order
// (pP and pF have room for seven words past nRings); curves without a read form sample
// through FlareFactors.
__attribute__((target("avx2"))) void FlareFactorsWide(const SRingShaping& shaping, const SSpineVertex* pRings,
                                                      size_t j, size_t nRings, float* pP, float* pF)
{
    if (!shaping.pinchCurve.m_bRead || !shaping.flareCurve.m_bRead)
        return FlareFactors(shaping, pRings, j, nRings, pP, pF);
    static_assert(sizeof(SSpineVertex) % sizeof(float) == 0,
                  "the rings' parameters lie a whole number of words from each other");
    constexpr int kStride = static_cast<int>(sizeof(SSpineVertex) / sizeof(float));
    const __m256 one = _mm256_set1_ps(1.0f), height = _mm256_set1_ps(shaping.fFlareHeight);
    const __m256 half = _mm256_set1_ps(0.5f), halfPinch = _mm256_set1_ps(0.5f * shaping.fPinch);
    const __m256 radius = _mm256_set1_ps(shaping.fFlareRadius);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (; j < nRings; j += 8)
    {
        // The parameters of rings j to j + 7, the last ring's in the lanes past it.
        const __m256i last = _mm256_set1_epi32(static_cast<int>(std::min<size_t>(nRings - 1 - j, 7)));
        const __m256i words = _mm256_mullo_epi32(_mm256_min_epi32(lanes, last), _mm256_set1_epi32(kStride));
        const __m256 t = _mm256_i32gather_ps(&pRings[j].m_fParameter, words, 4);
        // std::min(t / height, 1): 1 where 1 < the quotient, else the quotient (NaN kept).
        const __m256 h = _mm256_min_ps(one, _mm256_div_ps(t, height));
        const __m256 take =
            shaping.bFlareEnds ? _mm256_cmp_ps(h, one, _CMP_NEQ_UQ) : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        if (_mm256_movemask_ps(take) == 0)
        {
            _mm256_storeu_ps(pP + j, _mm256_setzero_ps());
            _mm256_storeu_ps(pF + j, _mm256_setzero_ps());
            continue;
        }
        float afH[8], afPinch[8], afFlare[8];
        _mm256_storeu_ps(afH, h);
        SampleInLine8(shaping.pinchCurve, afH, afPinch);
        SampleInLine8(shaping.flareCurve, afH, afFlare);
        const __m256 P = _mm256_sub_ps(half, _mm256_mul_ps(halfPinch, _mm256_loadu_ps(afPinch)));
        const __m256 F = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(afFlare), radius), _mm256_sub_ps(one, h));
        _mm256_storeu_ps(pP + j, _mm256_and_ps(take, P));
        _mm256_storeu_ps(pF + j, _mm256_and_ps(take, F));
    }
}
#endif
#endif

// The lines of one ring's vertices and side records, each asked for by Hint.
template <void (*Hint)(uintptr_t)>
inline __attribute__((always_inline)) void AskForRingLines(const SSpineVertex& ring, const CSkinVertex* pVertices,
                                                           const CSkinSideRecord* pSides)
{
    const size_t nCount = static_cast<size_t>(ring.m_nRingCount);
    CachePrefetch::LinesBy<Hint>(pVertices + ring.m_nRingStart, nCount * sizeof(CSkinVertex));
    CachePrefetch::LinesBy<Hint>(pSides + ring.m_nRingStart, nCount * sizeof(CSkinSideRecord));
}

#if defined(__SSE2__)
// The rings of a skin without shape noise or squash and with a zero roll, walked in a loop of
// their own from ring j (not the weld's ring 0) while each ring is a circle (plain or flared)
// with a finite frame (RowsTurnedByZero). Every ring gets the operations the ring loop of
// BuildRadialProfile gives such a ring, in its order; the walk stops at the first ring that
// needs more and answers its index.
struct SCircleRingWalk
{
    SSpineVertex* pRings = nullptr;
    size_t nRings = 0;
    const SRingShaping* pShaping = nullptr;
    CRingTables* pTables = nullptr;
    const SRingLanes* pLanes = nullptr;
    CPointBox* pBox = nullptr;
    CSkinVertex* pVertices = nullptr;
    CSkinSideRecord* pSides = nullptr;
    float fUTwist = 0.0f;
    float fTwistBase = 0.0f;
    float fUTileCount = 0.0f;
    float fUOffset = 0.0f;
    // The rings' flare factors (FlareFactors) where the skin has flares, and the eight-lane
    // writer's row of a ring's flared heights: made by the skin's first walk for the rings from
    // its first on, and kept for the walks after it (nothing in the walks or the ring loop moves
    // a ring's parameter).
    const float* pFlareP = nullptr;
    const float* pFlareF = nullptr;
    float* pFlareRadii = nullptr;

    // The flare factors of rings j to nRings - 1, unless made already; kWide: eight rings at a
    // time.
    template <bool kWide>
    inline __attribute__((always_inline)) void PutFlares(size_t j)
    {
        if (!pShaping->bFlares || pFlareP != nullptr)
            return;
        CRadialScratch& scratch = RadialScratch();
        float* pP = nullptr;
        float* pF = nullptr;
        scratch.FlareFactorRows(nRings, pP, pF);
#if RADIAL_WIDE_RINGS
        if constexpr (kWide)
            FlareFactorsWide(*pShaping, pRings, j, nRings, pP, pF);
        else
#endif
            FlareFactors(*pShaping, pRings, j, nRings, pP, pF);
        pFlareP = pP;
        pFlareF = pF;
        pFlareRadii = scratch.FlareRadii();
    }
};

// The walk's values, copied once a call. The lanes and the box stay with the writer's loop, as
// locals of their own: the flare's curves go to calls, and what goes with them to a call the
// stores to the skin may reach.
struct SCircleWalker
{
    const SRingShaping& shaping;
    CRingTables& tables;
    SSpineVertex* const pRings;
    const size_t nRings;
    CSkinVertex* const pVertices;
    CSkinSideRecord* const pSides;
    const float fUTwist, fTwistBase, fUTileCount, fUOffset;
    const bool bFlares;
    // The count and twist term (its bits) the tables were last set for by this walk, and their
    // places then: a ring with both the same reads these, not the tables (which the compiler
    // reads again after every store to the skin).
    int nTableCount = -1;
    uint32_t uiTwistBits = 0;
    CRadialScratch::SAngles angles{};
    const float* pU = nullptr;
    const float* const pFlareNoise;
    // The walk's flare factors and flared heights.
    const float* const pFlareP;
    const float* const pFlareF;
    float* const pFlareRadii;

    explicit SCircleWalker(const SCircleRingWalk& walk)
        : shaping(*walk.pShaping), tables(*walk.pTables), pRings(walk.pRings),
          nRings(walk.nRings), pVertices(walk.pVertices), pSides(walk.pSides), fUTwist(walk.fUTwist),
          fTwistBase(walk.fTwistBase), fUTileCount(walk.fUTileCount), fUOffset(walk.fUOffset), bFlares(shaping.bFlares),
          pFlareNoise(tables.FlareNoise()), pFlareP(walk.pFlareP), pFlareF(walk.pFlareF),
          pFlareRadii(walk.pFlareRadii)
    {}

    // Ring j's tables (its radius is made before the walk), and c set to write it but for its
    // rows, which the writer takes where it tests the frame (RowsTurnedByZero), and its flare
    // (Flared). The ring's words (ForRing) are the writer's. True where the ring's U table (pU)
    // was made anew.
    inline __attribute__((always_inline)) bool SetUp(size_t j, bool bReverse, SCircleRing& c)
    {
        SSpineVertex& sv = pRings[j];
        const float fRadius = sv.m_fRadius;
        const int n = sv.m_nRingCount;
        const uint32_t uiFirst = static_cast<uint32_t>(sv.m_nRingStart);
        const float fTwist = fUTwist * (sv.m_fBaseV - fTwistBase);
        uint32_t uiBits;
        std::memcpy(&uiBits, &fTwist, sizeof(uiBits));
        const bool bNewTables = n != nTableCount || uiBits != uiTwistBits;
        if (bNewTables)
        {
            tables.ForCount(n, shaping);
            tables.ForTwist(n, fTwist, fUTileCount, fUOffset);
            nTableCount = n;
            uiTwistBits = uiBits;
            angles = tables.Angles();
            pU = tables.U();
        }
        // From the places kept.
        SetCircleRing(c, sv, n, fRadius, angles, pU, pFlareNoise, pVertices + uiFirst, pSides + uiFirst, bReverse);
        c.pFlareRadii = pFlareRadii;
        return bNewTables;
    }
    // The lines of ring j's vertices and side records, by write hints.
    inline __attribute__((always_inline)) void AskForRing(size_t j) const
    {
        AskForRingLines<CachePrefetch::LineForWrite>(pRings[j], pVertices, pSides);
    }
    // Ring j's flare into c: SRingShaping::Factors' flare, made for the walk's rings before
    // them. False for a plain ring (no flares, or a flare of 0), taken right before its writer.
    inline __attribute__((always_inline)) bool Flared(size_t j, SCircleRing& c) const
    {
        if (!bFlares)
            return false;
        c.fFlareP = pFlareP[j];
        c.fFlare = pFlareF[j];
        return c.fFlare != 0.0f;
    }
};

// kReverse: the rings are reversed (written from their last slot down).
template <bool kReverse>
__attribute__((noinline)) size_t WriteCircleRings(SCircleRingWalk& walk, size_t j)
{
    walk.PutFlares<false>(j);
    SCircleWalker w(walk);
    SRingLanes lanes = *walk.pLanes;
    CPointBox box = *walk.pBox;
    for (; j < w.nRings; ++j)
    {
        SCircleRing c;
        if (!RowsTurnedByZero(w.pRings[j].m_matFrame, c.rows))
            break;
        w.SetUp(j, kReverse, c);
        lanes.ForRing(w.pRings[j], w.pU, c.n);
        if (w.Flared(j, c))
            WriteRing<ERingKind::Flare>(c, lanes, box);
        else
            WriteRing<ERingKind::Plain>(c, lanes, box);
    }
    *walk.pBox = box;
    return j;
}

#if RADIAL_WIDE_RINGS
// The words of a circle ring's vertex and side record in eight-lane groups, as WriteRing stores
// them: vertex words 0-7, 7-14, 15-22, 23-30 and 31-38 (the groups overlap in word 7), then
// words 39 and 40 in one 8-byte store; side words 0-7 and 8-15, then 16-19. The point goes to
// vertex words 0-2 and 19-21, U to vertex word 15 and side word 0; a group's other words are the
// build's (T) or the ring's (R).
struct SWideRingWords
{
    __m256 T0, T7;                 // vertex words 3-7, 7-14
    __m256 R15, R23, R31, S0, S8;  // vertex 16-18 and 22, 23-30, 31-38; side 1-7, 8-15
    __m128 S16;
    uint64_t uiWords39 = 0;     // vertex word 39 (the build's) and the colour (40)
    uint32_t uiWord39 = 0;
    __m256 K15, K31, KS0, KS8;  // the templates' words of R15, R31, S0 and S8
    __m256 KS0U, KS8U;          // KS0 and KS8 with the first and last U of the U table (ForTable)

    __attribute__((target("avx2"), always_inline)) explicit SWideRingWords(const SRingLanes& lanes)
    {
        // Words 3-6 and 7 of the lanes to their places in 0-7; words 7-14 as they are; 15-18 and
        // 22 to their places in 15-22; words 35-38 to 35-38 of 31-38.
        T0 = _mm256_permutevar8x32_ps(_mm256_set_m128(lanes.v7, lanes.v3), _mm256_setr_epi32(0, 0, 0, 0, 1, 2, 3, 4));
        T7 = _mm256_set_m128(lanes.v11, lanes.v7);
        K15 = _mm256_set_m128(lanes.k22, lanes.k15);
        K31 = _mm256_permutevar8x32_ps(_mm256_set_m128(lanes.k37, lanes.k34), _mm256_setr_epi32(0, 0, 0, 0, 1, 2, 3, 5));
        uiWord39 = static_cast<uint32_t>(_mm_extract_epi32(_mm_castps_si128(lanes.k37), 2));
        KS0 = _mm256_set_m128(lanes.ks4, lanes.ks0);
        KS8 = _mm256_set_m128(lanes.s12, lanes.s12);
        S16 = lanes.s16;
        // Until the first ring's ForTable.
        KS0U = KS0;
        KS8U = KS8;
    }
    // The first and last U of the rings' U table pU of n slots (side words 7 and 8), set where
    // the table is made anew.
    __attribute__((target("avx2"), always_inline)) void ForTable(const float* pU, int n)
    {
        KS0U = _mm256_blend_ps(KS0, _mm256_broadcast_ss(pU), 0x80);
        KS8U = _mm256_blend_ps(KS8, _mm256_broadcast_ss(pU + n - 1), 0x01);
    }
    // The ring's words, as SRingLanes::ForRing makes them: V (vertex word 16, side word 1), the
    // wind words (23-34), the colour (40) and the detail (side words 9-11), with the first and
    // last U of the table (ForTable).
    __attribute__((target("avx2"), always_inline)) void ForRing(const SSpineVertex& sv)
    {
        static_assert(offsetof(SSpineVertex, m_afWind) + 16 * sizeof(float) <= sizeof(SSpineVertex),
                      "eight words from wind word 8 lie in the vertex");
        const __m256 V = _mm256_set1_ps(sv.m_fBaseV);
        const float* const pWind = sv.m_afWind;
        R15 = _mm256_blend_ps(K15, V, 0x02);
        R23 = _mm256_loadu_ps(pWind);
        // Wind words 8-11 in lanes 0-3.
        R31 = _mm256_blend_ps(K31, _mm256_loadu_ps(pWind + 8), 0x0F);
        uiWords39 = uiWord39 | static_cast<uint64_t>(sv.m_uiColor) << 32;
        S0 = _mm256_blend_ps(KS0U, V, 0x02);
        // Spine words 24-26 (after the position's z) are the detail.
        S8 = _mm256_blend_ps(KS8U, _mm256_castps128_ps256(_mm_loadu_ps(&sv.m_vecPosition.z)), 0x0E);
    }
};

// A ring's centre and its frame's rows 0 and 1 turned by a zero roll, each in lanes 0-2 and
// again in lanes 4-6 (lanes 3 and 7 are never stored): RowsTurnedByZero's test and rows, the
// rows read from the spine vertex in eight-lane loads; false for a frame with a NaN or an
// infinity.
struct SWideRingRows
{
    __m256 C, X, Y;
};

__attribute__((target("avx2"), always_inline)) inline bool WideRowsTurnedByZero(const SSpineVertex& sv, SWideRingRows& r)
{
    static_assert(offsetof(SSpineVertex, m_matFrame) == 0 && offsetof(SSpineVertex, m_vecPosition) == 21 * 4 &&
                      sizeof(SSpineVertex) >= 25 * 4,
                  "eight words from frame words 0 and 1, four from word 3 and from the position lie in the vertex");
    const float* const p = sv.m_matFrame.m_af;
    const __m256 zero = _mm256_setzero_ps(), a = _mm256_loadu_ps(p);
    // Words 0-7 and 1-8 times 0: +-0 where finite, NaN otherwise.
    const __m256 s = _mm256_add_ps(_mm256_mul_ps(a, zero), _mm256_mul_ps(_mm256_loadu_ps(p + 1), zero));
    if (_mm256_movemask_ps(_mm256_cmp_ps(s, s, _CMP_UNORD_Q)) != 0)
        return false;
    r.X = _mm256_add_ps(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(p)), zero);
    r.Y = _mm256_add_ps(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(p + 3)), zero);
    r.C = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(&sv.m_vecPosition.x));
    return true;
}

// One vertex and side record of a circle ring with the groups above: its point in lanes 0-2 of
// p and in lanes 4-6 of q, its U in every lane.
__attribute__((target("avx2"), always_inline)) inline void StoreCircleVertex(float* pVertex, float* pSide, __m256 p,
                                                                             __m256 q, __m256 U,
                                                                             const SWideRingWords& g)
{
    _mm256_storeu_ps(pVertex, _mm256_blend_ps(g.T0, p, 0x07));
    _mm256_storeu_ps(pVertex + 7, g.T7);
    _mm256_storeu_ps(pVertex + 15, _mm256_blend_ps(_mm256_blend_ps(g.R15, U, 0x01), q, 0x70));
    _mm256_storeu_ps(pVertex + 23, g.R23);
    _mm256_storeu_ps(pVertex + 31, g.R31);
    // Words 39 and 40 as one word pair (a memcpy there reads to the compiler as a store past the
    // field at word 39).
    using TWordPair = uint64_t __attribute__((may_alias, aligned(4)));
    *reinterpret_cast<TWordPair*>(pVertex + 39) = g.uiWords39;
    _mm256_storeu_ps(pSide, _mm256_blend_ps(g.S0, U, 0x01));
    _mm256_storeu_ps(pSide + 8, g.S8);
    _mm_storeu_ps(pSide + 16, g.S16);
}

// WriteRing of the circle kinds with the groups above, two slots a step: slot c's point made in
// lanes 0-2 and slot c + 1's in lanes 4-6 of one register (each lane its slot's operations), the
// two halves swapped for the other words. A last odd slot's point is made in both halves. The
// box takes the points in slot order.
template <ERingKind kKind>
__attribute__((target("avx2"), always_inline)) inline void WriteRingWide(const SCircleRing& w, const SWideRingWords& g,
                                                                         const SWideRingRows& rows, CPointBox& box)
{
    const int n = w.n;
    const ptrdiff_t nStep = w.nStep;
    const float* pU = w.pFirstU;
    const __m256 C = rows.C, X = rows.X, Y = rows.Y;
    const __m256 H8 = _mm256_set1_ps(w.fRadius);
    float* pVertex = w.pFirstVertex->Words();
    float* pSide = reinterpret_cast<float*>(w.pFirstSide);
    const ptrdiff_t nVertexStep = nStep * CSkinVertex::kWordCount, nSideStep = nStep * CSkinSideRecord::kWordCount;
    if constexpr (kKind == ERingKind::Flare)
    {
        // FlaredRadius of every slot, eight slots at a time (the noise has room past the ring).
        const __m256 P = _mm256_set1_ps(w.fFlareP), Q = _mm256_set1_ps(1.0f - w.fFlareP);
        const __m256 F = _mm256_set1_ps(w.fFlare), half = _mm256_set1_ps(0.5f);
        for (int c = 0; c < n; c += 8)
        {
            const __m256 m = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(w.pFlareNoise + c), half), Q), P);
            _mm256_storeu_ps(w.pFlareRadii + c, _mm256_add_ps(H8, _mm256_mul_ps(_mm256_mul_ps(m, F), H8)));
        }
    }
    const CRadialScratch::SCosSinPair* pPair = w.pCosSinPairs;
    // n / 2 pairs (n is at least 1: an unsigned halving, a shift).
    const CRadialScratch::SCosSinPair* const pPairEnd = pPair + static_cast<unsigned>(n) / 2;
    // The pair's two flared radii (a plain ring has none: the pointer is null there).
    const float* pRadii = w.pFlareRadii;
    for (; pPair != pPairEnd; pVertex += 2 * nVertexStep, pSide += 2 * nSideStep, pU += 2 * nStep, ++pPair)
    {
        __m256 H = H8;
        if constexpr (kKind == ERingKind::Flare)
        {
            H = _mm256_permutevar8x32_ps(_mm256_loadu_ps(pRadii), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
            pRadii += 2;
        }
        const __m256 p = _mm256_add_ps(
            C, _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(X, _mm256_load_ps(pPair->cos)),
                                           _mm256_mul_ps(Y, _mm256_load_ps(pPair->sin))),
                             H));
        const __m256 q = _mm256_permute2f128_ps(p, p, 0x01);
        StoreCircleVertex(pVertex, pSide, p, q, _mm256_broadcast_ss(pU), g);
        StoreCircleVertex(pVertex + nVertexStep, pSide + nSideStep, q, p, _mm256_broadcast_ss(pU + nStep), g);
        box.IncludeLanes(_mm256_castps256_ps128(p));
        box.IncludeLanes(_mm256_castps256_ps128(q));
    }
    if (n % 2 != 0)
    {
        const int c = n - 1;
        __m256 H = H8;
        if constexpr (kKind == ERingKind::Flare)
            H = _mm256_broadcast_ss(w.pFlareRadii + c);
        const __m256 cos = _mm256_broadcast_ps(&w.pCosSin4[c].cos), sin = _mm256_broadcast_ps(&w.pCosSin4[c].sin);
        const __m256 p = _mm256_add_ps(C,
                                       _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(X, cos), _mm256_mul_ps(Y, sin)), H));
        StoreCircleVertex(pVertex, pSide, p, p, _mm256_broadcast_ss(pU), g);
        box.IncludeLanes(_mm256_castps256_ps128(p));
    }
}

// WriteCircleRings with the eight-lane groups (the writers below).
template <bool kReverse>
__attribute__((target("avx2"), always_inline)) inline size_t WriteCircleRingsWideBody(SCircleRingWalk& walk, size_t j)
{
    walk.PutFlares<true>(j);
    SCircleWalker w(walk);
    SRingLanes lanes = *walk.pLanes;
    CPointBox box = *walk.pBox;
    SWideRingWords g(lanes);
    // The skin block was last written a compute ago, out of the caches: each ring's lines are
    // asked for two rings ahead of its stores (the first two rings' here); without them the
    // stores would wait for the lines a few at a time.
    constexpr size_t kRingsAhead = 2;
    for (size_t i = j; i < j + kRingsAhead && i < w.nRings; ++i)
        w.AskForRing(i);
    for (; j < w.nRings; ++j)
    {
        SCircleRing c;
        SWideRingRows rows;
        if (!WideRowsTurnedByZero(w.pRings[j], rows))
            break;
        if (w.SetUp(j, kReverse, c))
            g.ForTable(w.pU, c.n);
        if (j + kRingsAhead < w.nRings)
            w.AskForRing(j + kRingsAhead);
        g.ForRing(w.pRings[j]);
        if (w.Flared(j, c))
            WriteRingWide<ERingKind::Flare>(c, g, rows, box);
        else
            WriteRingWide<ERingKind::Plain>(c, g, rows, box);
    }
    *walk.pBox = box;
    return j;
}

// Where the processor has AVX2.
template <bool kReverse>
__attribute__((target("avx2"), noinline)) size_t WriteCircleRingsWide(SCircleRingWalk& walk, size_t j)
{
    return WriteCircleRingsWideBody<kReverse>(walk, j);
}

// Where the processor has the 512-bit kernels' forms: the same eight-lane operations in the
// AVX-512 (EVEX) encodings, whose sixteen more registers hold the plain rings' loop (the ring's
// groups, rows and box) without the stack.
template <bool kReverse>
__attribute__((target(LUM_AVX512_KERNELS_TARGET), noinline)) size_t WriteCircleRingsWideEvex(SCircleRingWalk& walk,
                                                                                             size_t j)
{
    return WriteCircleRingsWideBody<kReverse>(walk, j);
}
#endif
#endif

using ECircleRings = CBranchNode::ECircleRings;

ECircleRings BestCircleRings()
{
#if RADIAL_WIDE_RINGS
    if (LumCpu::HasAvx2())
        return LumCpu::HasAvx512Kernels() ? ECircleRings::WideEvex : ECircleRings::Wide;
#endif
    return ECircleRings::Plain;
}

std::atomic<ECircleRings> s_circleRingsAllowed{ECircleRings::WideEvex};

#if defined(__SSE2__)
// The form the walk takes: the one chosen, at most the processor's best.
ECircleRings CircleRings() { return std::min(s_circleRingsAllowed.load(std::memory_order_relaxed), BestCircleRings()); }
#endif

// 7. Weld spread.

#if defined(__SSE2__)
// x + y + z of lanes 0-2 of v, in lane 0 (LumVector3::Dot's sums in its order).
inline __m128 SumLanes012(__m128 v)
{
    return _mm_add_ss(_mm_add_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(v, v));
}

// Lanes 0-2 of v into words 0-2 of p (word 3 is left).
inline void StorePoint(float* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

// One welded point of SpreadWeldRings from its ring 0, ring N and guide points a, b and guide
// and its ring N + 1 point at pN1, in lanes 0-2: every lane makes the scalar form's operations
// in its order. Lane 3 holds the word after each position and is never stored.
inline __attribute__((always_inline)) void SpreadWeldPoint(__m128 a, __m128 b, __m128 guide, const float* pN1,
                                                           __m128 D4, __m128 E4, __m128 fPull4, float* pWords)
{
    const __m128 l1 = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), D4));
    const __m128 l2 = _mm_add_ps(guide, _mm_mul_ps(_mm_sub_ps(b, guide), D4));
    __m128 P = _mm_add_ps(l1, _mm_mul_ps(_mm_sub_ps(l2, l1), E4));
    // ProjectOnLine(P, b, c).
    const __m128 d = _mm_sub_ps(_mm_loadu_ps(pN1), b);
    const float fLength2 = _mm_cvtss_f32(SumLanes012(_mm_mul_ps(d, d)));
    __m128 q = b;
    if (fLength2 > 0.0f)
    {
        const float f = _mm_cvtss_f32(SumLanes012(_mm_mul_ps(_mm_sub_ps(P, b), d))) / fLength2;
        q = _mm_add_ps(b, _mm_mul_ps(d, _mm_set1_ps(f)));
    }
    P = _mm_add_ps(P, _mm_mul_ps(_mm_sub_ps(q, P), fPull4));
    StorePoint(pWords, P);
    StorePoint(pWords + 19, P);
}

// One welded ring of SpreadWeldRings (its loop over the ring's vertices); a guide ring of the
// ring's count gives each vertex its own guide point, without the mapping.
inline __attribute__((always_inline)) void SpreadWeldRingBody(const CSkinVertex* pRing0, const CSkinVertex* pRingN,
                                                              const CSkinVertex* pRingN1, CSkinVertex* pRing,
                                                              const CSkinVertex* pGuide, int n, int nGuide, float D,
                                                              float E, float fPull)
{
    const __m128 D4 = _mm_set1_ps(D), E4 = _mm_set1_ps(E), fPull4 = _mm_set1_ps(fPull);
    if (nGuide == n)
    {
        for (int i = 0; i < n; ++i)
            SpreadWeldPoint(_mm_loadu_ps(pRing0[i].Words()), _mm_loadu_ps(pRingN[i].Words()),
                            _mm_loadu_ps(pGuide[i].Words()), pRingN1[i].Words(), D4, E4, fPull4, pRing[i].Words());
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const __m128 a = _mm_loadu_ps(pRing0[i].Words());
        __m128 guide = a;
        if (nGuide > 0)
        {
            const int gi = static_cast<int>(std::trunc((nGuide - 1) * static_cast<float>(i) / (n - 1)));
            guide = _mm_loadu_ps(pGuide[std::min(std::max(gi, 0), nGuide - 1)].Words());
        }
        SpreadWeldPoint(a, _mm_loadu_ps(pRingN[i].Words()), guide, pRingN1[i].Words(), D4, E4, fPull4,
                        pRing[i].Words());
    }
}

#if RADIAL_WIDE_RINGS
// The same in the AVX2 encoding (three-operand forms, fewer register copies).
__attribute__((target("avx2"))) void SpreadWeldRingAvx2(const CSkinVertex* pRing0, const CSkinVertex* pRingN,
                                                        const CSkinVertex* pRingN1, CSkinVertex* pRing,
                                                        const CSkinVertex* pGuide, int n, int nGuide, float D, float E,
                                                        float fPull)
{
    SpreadWeldRingBody(pRing0, pRingN, pRingN1, pRing, pGuide, n, nGuide, D, E, fPull);
}
#endif

void SpreadWeldRing(const CSkinVertex* pRing0, const CSkinVertex* pRingN, const CSkinVertex* pRingN1,
                    CSkinVertex* pRing, const CSkinVertex* pGuide, int n, int nGuide, float D, float E, float fPull)
{
#if RADIAL_WIDE_RINGS
    if (LumCpu::HasAvx2())
    {
        SpreadWeldRingAvx2(pRing0, pRingN, pRingN1, pRing, pGuide, n, nGuide, D, E, fPull);
        return;
    }
#endif
    SpreadWeldRingBody(pRing0, pRingN, pRingN1, pRing, pGuide, n, nGuide, D, E, fPull);
}
#endif

// The welded rings between ring 0 (the weld's points) and ring N, the first free ring: each
// point on the line from ring 0's point (bent toward ring 1 of the weld, the guide) to ring N's
// at k / N of the way, eased by the spread curve and pulled by the spread strength toward the
// line through rings N and N + 1. Rings of another count than those are left.
void SpreadWeldRings(CNodeSkin& skin, const SpineVertexList& spine, const SBranchWeld& weld, int N,
                     const SCurveSampler& spreadCurve)
{
    const SSpineVertex& ringN = spine[N];
    const SSpineVertex& ringN1 = spine[N + 1];
    for (int k = 1; k < N; ++k)
    {
        const float D = static_cast<float>(k) / N;
        const float E = 1.0f - spreadCurve.Sample(D);
        const float S = Sigmoid(E);
        const SSpineVertex& ring = spine[k];
        const int n = ring.m_nRingCount;
        if (n != spine[0].m_nRingCount || n != ringN.m_nRingCount || n != ringN1.m_nRingCount)
            continue;
        const int nGuide = static_cast<int>(weld.RingCount());
        const CSkinVertex* const pGuide = weld.Ring(1);
        // The rings' vertices and the pull read once per ring: the stores below reach none of them.
        const CSkinVertex* const pRing0 = skin.m_pVertices + spine[0].m_nRingStart;
        const CSkinVertex* const pRingN = skin.m_pVertices + ringN.m_nRingStart;
        const CSkinVertex* const pRingN1 = skin.m_pVertices + ringN1.m_nRingStart;
        CSkinVertex* const pRing = skin.m_pVertices + ring.m_nRingStart;
        const float fPull = S * weld.m_fSpreadStrength;
#if defined(__SSE2__)
        SpreadWeldRing(pRing0, pRingN, pRingN1, pRing, pGuide, n, nGuide, D, E, fPull);
#else
        for (int i = 0; i < n; ++i)
        {
            const LumVector3 a = pRing0[i].m_vPosition;
            const LumVector3 b = pRingN[i].m_vPosition;
            LumVector3 guide = a;
            if (nGuide > 0)
            {
                const int gi = nGuide == n ? i : static_cast<int>(std::trunc((nGuide - 1) * static_cast<float>(i) / (n - 1)));
                guide = pGuide[std::min(std::max(gi, 0), nGuide - 1)].m_vPosition;
            }
            const LumVector3 l1 = a + (b - a) * D;
            const LumVector3 l2 = guide + (b - guide) * D;
            LumVector3 P = l1 + (l2 - l1) * E;
            const LumVector3 c = pRingN1[i].m_vPosition;
            P = P + (ProjectOnLine(P, b, c) - P) * fPull;
            CSkinVertex& vertex = pRing[i];
            vertex.m_vPosition = P;
            vertex.m_vLodPosition = P;
        }
#endif
    }
}

// 8. Smoothing at bends.

// Each inner ring's vertices moved toward the middle of their neighbour rings' points at the
// same place around, by the bend's sharpness times the smoothing amount m, more on the outer
// side of the bend.
void SmoothBends(const CBranchNode& node, SBranchLodRecord& record, float m)
{
    const SpineVertexList& spine = record.m_vSpine;
    CNodeSkin& skin = record.m_cSkin;
    for (size_t j = 1; j + 1 < spine.size(); ++j)
    {
        const LumVector3 d1 = (spine[j].m_vecPosition - spine[j - 1].m_vecPosition).Normalized();
        const LumVector3 d2 = (spine[j + 1].m_vecPosition - spine[j].m_vecPosition).Normalized();
        const float b = 1.0f - (d1.Dot(d2) + 1.0f) * 0.5f;
        const float fWeight = std::sqrt(std::min(std::max(b, 0.0f), 1.0f)) * m;
        const LumVector3 bend = d2 - d1;
        if (bend == LumVector3{})
            continue;
        const LumVector3 bendDir = bend.Normalized();
        const int n = spine[j].m_nRingCount;
        for (int i = 0; i < n; ++i)
        {
            const float x = static_cast<float>(i) / static_cast<float>(n - 1);
            CSkinVertex prev, next;
            CSkinSideRecord sidePrev, sideNext;
            node.SampleRing(record, x, static_cast<int>(j - 1), prev, sidePrev);
            node.SampleRing(record, x, static_cast<int>(j + 1), next, sideNext);
            CSkinVertex& vertex = skin.m_pVertices[spine[j].m_nRingStart + i];
            const LumVector3 u = (vertex.m_vPosition - spine[j].m_vecPosition).Normalized();
            const LumVector3 target = (prev.m_vPosition + next.m_vPosition) * 0.5f;
            const float w = fWeight * (0.5f + 0.25f * (u.Dot(bendDir) + 1.0f));
            vertex.m_vPosition = vertex.m_vPosition + (target - vertex.m_vPosition) * w;
            vertex.m_vLodPosition = vertex.m_vPosition;
        }
    }
}

// The node's radial segment count at a level of detail: fLodSample is the dynamic level-of-detail
// radial segment curve's sample at the level's fraction, fResolution the model's resolution.
int RadialSegmentCount(const CBranchNode& node, float fLodSample, int nLodIndex, float fResolution)
{
    using namespace BranchValue;
    const float s = node.GetSizeScalar();
    const float fRadius = node.m_fBranchRadius;
    const double r = (s != 0.0f && fRadius / s > 0.0f) ? std::sqrt(static_cast<double>(fRadius) / s) : 0.0;
    const double n = std::trunc(node.GetFloatValue(RADIAL_SEGMENTS_RELATIVE) * r * kTwoPi) +
                     static_cast<double>(node.GetIntValue(RADIAL_SEGMENTS_ABSOLUTE)) + 1.0;
    // HoldCount(x) is HoldCount(trunc(x)): the bounds 4 and the limit are whole.
    int c = HoldCount(n * fLodSample, CBranchNode::kMaxRingVertices);
    if (node.IsExtension())
        if (const CBranchNode* pParent = dynamic_cast<const CBranchNode*>(node.GetParentNode()))
        {
            const SpineVertexList* pSpine = nullptr;
            const CNodeSkin* pSkin = nullptr;
            const CNodeSkin* pBlend = nullptr;
            bool bThin = false, bBroken = false;
            pParent->GetArmGeometry(node.GetArmIndex(), nLodIndex, pSpine, pSkin, pBlend, bThin, bBroken);
            if (pSpine != nullptr && !pSpine->empty())
                return HoldCount(pSpine->back().m_nRingCount, CBranchNode::kMaxRingVertices);
        }
    return HoldCount(c * static_cast<double>(node.SampleCurve(RESOLUTION_RADIAL, fResolution)),
                     CBranchNode::kMaxRingVertices);
}

}  // namespace

bool CBranchNode::HasCircleRings(ECircleRings form) { return form <= BestCircleRings(); }

CBranchNode::ECircleRings CBranchNode::SetCircleRings(ECircleRings form)
{
    return s_circleRingsAllowed.exchange(form, std::memory_order_relaxed);
}

int CBranchNode::GetRadialSegmentCount(float fLodFraction, int nLodIndex) const
{
    return RadialSegmentCount(*this, SampleCurve(BranchValue::DYNAMIC_LOD_RADIAL_SEGMENTS, fLodFraction), nLodIndex,
                              GetModelSettings().m_fResolution);
}

int CBranchNode::MakeWeldSegmentCount()
{
    const float fLodSample = SampleCurve(BranchValue::DYNAMIC_LOD_RADIAL_SEGMENTS, 0.0f);
    const int n = RadialSegmentCount(*this, fLodSample, 0, GetModelSettings().m_fResolution);
    m_weldSegments.nCount = -1;
    // An extension's count reads its parent's spine, which is not kept.
    if (!IsExtension())
        if (const CTreeModel* pModel = GetModel())
            m_weldSegments = {n, fLodSample, pModel->GetComputeCount()};
    return n;
}

bool CBranchNode::TakeWeldSegmentCount(int& nCount, float& fLodSample)
{
    const SWeldSegmentCount kept = m_weldSegments;
    m_weldSegments.nCount = -1;
    const CTreeModel* pModel = GetModel();
    if (kept.nCount < 0 || pModel == nullptr || kept.nCompute != pModel->GetComputeCount())
        return false;
    nCount = kept.nCount;
    fLodSample = kept.fLodSample;
    return true;
}

bool CBranchNode::BuildRadialProfile(SBranchLodRecord& record, float fLodFraction, int nLodIndex,
                                     const STextureMappingSettings& settings)
{
    using namespace BranchValue;
    CNodeSkin& skin = record.m_cSkin;
    SpineVertexList& spine = record.m_vSpine;
    skin.SetAnchor(m_vecPosition, false);
    if (m_fBranchRadius == 0.0f)
        m_ucStateFlags &= ~STATE_HAS_SKIN;

    const bool bSubd = IsSubdSkin();
    const bool bExtension = IsExtension();
    SBranchWeld* pWeld = IsWelded() ? ActiveWeld() : nullptr;
    const int N = pWeld != nullptr ? pWeld->m_nWeldSegments : 0;
    const int R = (bSubd && m_pSubdivision) ? static_cast<int>(m_pSubdivision->m_vCageRing.size()) : 0;

    // 1. Ring counts and first vertex indices.
    SRingCountInputs counts;
    // One sample of the level's radial segment curve for the count and the weld's rings; level
    // 0 takes the weld's where it made them in this compute.
    float fLodSegments = 0.0f;
    int nSegments = 0;
    const SModelSettings model = GetModelSettings();
    const bool bLevelZero = nLodIndex == 0 && fLodFraction == 0.0f && !std::signbit(fLodFraction);
    if (!(bLevelZero && TakeWeldSegmentCount(nSegments, fLodSegments)))
    {
        fLodSegments = SampleCurve(DYNAMIC_LOD_RADIAL_SEGMENTS, fLodFraction);
        nSegments = RadialSegmentCount(*this, fLodSegments, nLodIndex, model.m_fResolution);
    }
    counts.base = BaseCounts(nSegments, m_usSplitState == SPLIT_TWO_ARMS, settings.m_fUTileCount, bExtension, bSubd, R);
    counts.bSubd = bSubd;
    counts.bQuads = model.m_bQuads;
    counts.bExtension = bExtension;
    counts.bSplitNone = m_usSplitState == SPLIT_NONE;
    counts.R = R;
    counts.bWeld = pWeld != nullptr;
    counts.N = N;
    counts.nWeldCount = pWeld != nullptr ? static_cast<int>(pWeld->RingCount()) : 0;
    counts.fWeldLodSegments = pWeld != nullptr ? fLodSegments : 1.0f;
    bool bFirstNotOne = false;
    const uint64_t uiTotal =
        AssignRingCounts(spine.data(), spine.size(), counts, CurveSampler(RADIAL_SEGMENTS_ABSOLUTE), bFirstNotOne);
    if (bFirstNotOne)
        QueueMessage("1Left side of radial segment profile not equal to 1.0 for extension.");
    const bool bTooLarge = uiTotal > kMaxSkinVertices;
    if (bTooLarge || (m_pGenerator != nullptr && !m_pGenerator->ReserveSkinVertices(uiTotal, this)))
    {
        if (bTooLarge)
            QueueMessage("1Branch skin too large (segment counts exceed the vertex limit).");
        skin.ResetCounts();
        for (SSpineVertex& sv : spine)
        {
            sv.m_nRingStart = -1;
            sv.m_nRingCount = 0;
        }
        return false;
    }
    // Every vertex and side record of every ring is written in full below, in order. The lines
    // are asked for where they are written: by the circle walk two rings ahead, and here for a
    // welded skin's ring 0, which the ring loop writes before the walk, ahead of the set-up.
    skin.ReserveVerticesForOverwrite(static_cast<uint32_t>(uiTotal));
    if (pWeld != nullptr && !spine.empty())
        AskForRingLines<CachePrefetch::Line>(spine[0], skin.m_pVertices, skin.m_pSideRecords);
    const float fTwistBase = ComputeBaseV(record, settings);

    // 2. Roll.
    const SProfileRoll roll = ProfileRoll(*this, GetFloatValue(SKIN_ROLL) * 180.0f, bSubd && R > 0 && !spine.empty(), spine, R);
    const LumVector3 nodeZ = m_matFrame.GetRow(2);
    const bool bFlatWeldTilt = pWeld != nullptr && m_pGenerator != nullptr && m_pGenerator->GetLevel() == 1;
    // Only the level-0 build keeps answers (its flare noise, its weld ring's tilt) in the node.
    const bool bLod0 = &record == &m_sLod0;

    // 3. Radius.
    SRingRadius radius;
    PutCurveSampler(RADIUS_ABSOLUTE, radius.curve);
    radius.fBranchRadius = m_fBranchRadius;
    radius.fLength = m_fLength;
    radius.fRadiusScale = m_fRadiusScale;
    {
        const float c = 2.0f * m_fBranchRadius * GetFloatValue(RADIUS_LENGTH_COMPENSATION);
        if (c > 0.0f)
            radius.fLengthEase = 1.0f - std::min(std::max((m_fLength - c) / (5.0f * c), 0.0f), 1.0f);
    }
    radius.bConstant = m_bConstantRadius;
    radius.bSubd = bSubd;
    radius.SetStart(m_vecPosition);
    radius.joining = SJoiningShape(bExtension ? nullptr : GetParentNode());
    radius.PutRings(spine.data(), spine.size());

    // 4. Shaping.
    const SRingShaping shaping(*this, pWeld != nullptr && pWeld->m_bPinch);

    // 5. Ring tables; 6. the ring vertices' templates.
    CRingTables tables(RadialScratch(), bLod0 ? &m_keptFlareNoise : nullptr);
    const bool bReverseRing = bExtension && m_bFlipped;
    SRingLanes lanes = SRingLanes::Templates(static_cast<float>(static_cast<uint32_t>(m_nSeedKey)) *
                                             (1.0f / 2147483648.0f));
    // Rings whose frame rows come straight from the spine's (RowsTurnedByZero): a zero roll
    // without the cage's, no squash to read the whole frame.
    const bool bZeroRollRows = roll.bZeroRoll && !roll.bCageRoll && !(shaping.fSquash > 0.0f);
    LumMatrix3 frame;  // the ring's frame where it is made in full

    CPointBox box(GetBoundingBox());
    SSpineVertex* const pRings = spine.data();
    const size_t nRings = spine.size();
#if defined(__SSE2__)
    // The circle rings of a skin without shape noise or squash go through their own loop.
    SCircleRingWalk walk;
    const bool bWalk = bZeroRollRows && shaping.fShapeAmount == 0.0f;
    if (bWalk)
    {
        walk.pRings = pRings;
        walk.nRings = nRings;
        walk.pShaping = &shaping;
        walk.pTables = &tables;
        walk.pLanes = &lanes;
        walk.pBox = &box;
        walk.pVertices = skin.m_pVertices;
        walk.pSides = skin.m_pSideRecords;
        walk.fUTwist = settings.m_fUTwist;
        walk.fTwistBase = fTwistBase;
        walk.fUTileCount = settings.m_fUTileCount;
        walk.fUOffset = settings.m_fUOffset;
    }
#endif
    for (size_t j = 0; j < nRings; ++j)
    {
#if defined(__SSE2__)
        if (bWalk && (j != 0 || pWeld == nullptr))
        {
            switch (CircleRings())
            {
#if RADIAL_WIDE_RINGS
            case ECircleRings::WideEvex:
                j = bReverseRing ? WriteCircleRingsWideEvex<true>(walk, j) : WriteCircleRingsWideEvex<false>(walk, j);
                break;
            case ECircleRings::Wide:
                j = bReverseRing ? WriteCircleRingsWide<true>(walk, j) : WriteCircleRingsWide<false>(walk, j);
                break;
#endif
            default: j = bReverseRing ? WriteCircleRings<true>(walk, j) : WriteCircleRings<false>(walk, j); break;
            }
            if (j == nRings)
                break;
        }
#endif
        SSpineVertex& sv = pRings[j];
        const float t = sv.m_fParameter;
        const float fRadius = sv.m_fRadius;

        const bool bWeldRing0 = j == 0 && pWeld != nullptr;
        SRingRows rows;
        // The frame the squash reads; without a squash the spine vertex's.
        const LumMatrix3* pFrame = &sv.m_matFrame;
#if defined(__SSE2__)
        const bool bRows = bZeroRollRows && !bWeldRing0 && RowsTurnedByZero(sv.m_matFrame, rows);
#else
        const bool bRows = bZeroRollRows && false;
#endif
        if (!bRows)
        {
            frame = RingFrame(sv.m_matFrame, roll);
            if (bWeldRing0)
            {
                TiltWeldRingKept(frame, nodeZ, bFlatWeldTilt, bLod0 ? &m_keptWeldTilt : nullptr);
                sv.m_matFrame = frame;
            }
            SetRingRows(rows, frame);
            pFrame = &frame;
        }
        const int n = sv.m_nRingCount;
        const uint32_t uiFirst = static_cast<uint32_t>(sv.m_nRingStart);
        const bool bWeldEase = pWeld != nullptr && static_cast<int>(j) < N && N > 0;
        // A weld ring 0 with a point for every slot takes those points, shaped by the squash alone.
        const bool bWeldPoints = bWeldRing0 && n <= static_cast<int>(pWeld->RingCount());
        const SRingFactors factors = shaping.Factors(t, fRadius, *pFrame, sv.m_vecPosition, bWeldEase,
                                                     bWeldEase ? static_cast<float>(j) / N : 1.0f, bWeldPoints);
        tables.ForCount(n, shaping);
        tables.ForTwist(n, settings.m_fUTwist * (sv.m_fBaseV - fTwistBase), settings.m_fUTileCount,
                        settings.m_fUOffset);
        lanes.ForRing(sv, tables.U(), n);

#if defined(__SSE2__)
        if (!(factors.fShape != 0.0f || bWeldRing0 || factors.fSquash > 0.0f))
        {
            SCircleRing c;
            c.rows = rows;
            c.fFlare = factors.fFlare;
            c.fFlareP = factors.fFlareP;
            WriteCircleRing(c, sv, n, fRadius, tables, skin.m_pVertices + uiFirst, skin.m_pSideRecords + uiFirst, bReverseRing,
                            shaping.bFlares && factors.fFlare != 0.0f, lanes, box);
            continue;
        }
#endif
        SRingWrite w;
        w.n = n;
        w.bReverse = bReverseRing;
        w.nStep = bReverseRing ? -1 : 1;
        w.pFirstVertex = skin.m_pVertices + uiFirst + (bReverseRing ? n - 1 : 0);
        w.pFirstSide = skin.m_pSideRecords + uiFirst + (bReverseRing ? n - 1 : 0);
        w.pFirstU = tables.U() + (bReverseRing ? n - 1 : 0);
        w.centre = sv.m_vecPosition;
        w.rows = rows;
        w.fRadius = fRadius;
        w.pCos = tables.Angles().m_pCos;
        w.pSin = tables.Angles().m_pSin;
        w.pFlareNoise = tables.FlareNoise();
        w.factors = factors;
        w.bFlare = shaping.bFlares && factors.fFlare != 0.0f;
        w.bShape = factors.fShape != 0.0f;
        w.bSquash = factors.fSquash > 0.0f;
        w.pWeldPoints = bWeldRing0 ? pWeld->Ring(0) : nullptr;
        w.nWeldPoints = bWeldRing0 ? static_cast<int>(pWeld->RingCount()) : 0;
        // What the shape noise reads, for the kinds that may read it.
        const auto withShape = [&]() -> const SRingWrite& {
            w.t = t;
            w.pFraction = tables.Angles().m_pFraction;
            w.pShapeNoise = &shaping.shapeNoise;
            w.fShapeScale = shaping.fShapeScale;
            w.fShapeTwist = shaping.fShapeTwist;
            return w;
        };
        if (bWeldPoints && !w.bSquash)
            WriteRing<ERingKind::Weld>(withShape(), lanes, box);
#if defined(__SSE2__)
        else
            WriteRing<ERingKind::Shaped>(withShape(), lanes, box);
#else
        else if (w.bShape || bWeldRing0 || w.bSquash)
            WriteRing<ERingKind::Shaped>(withShape(), lanes, box);
        else if (w.bFlare)
            WriteRing<ERingKind::Flare>(w, lanes, box);
        else
            WriteRing<ERingKind::Plain>(w, lanes, box);
#endif
    }

    // 7. Weld spread between ring 0 and the first free ring.
    if (pWeld != nullptr && N > 1 && static_cast<size_t>(N) + 1 < spine.size())
        SpreadWeldRings(skin, spine, *pWeld, N, CurveSampler(WELD_SPREAD_AMOUNT));

    // 8. Smoothing at bends.
    const float m = GetFloatValue(SKIN_SMOOTH);
    if (m > 0.0f && spine.size() >= 3)
        SmoothBends(*this, record, m);
    if (bLod0)
        SetBoundingBox(box.Box());
    return true;
}

float CBranchNode::MeasureCageRollError(float fAngle, float fExtraRoll, const SSpineVertex& first, int nRingCount) const
{
    float fError = 0.0f;
    if (!m_pSubdivision || nRingCount < 2)
        return fError;
    const size_t nRecords = m_pSubdivision->m_vCageRing.size();
    for (int i = 0; i + 1 < nRingCount && static_cast<size_t>(i) < nRecords; ++i)
    {
        LumMatrix3 frame = first.m_matFrame;
        frame.RotateZ(fAngle + fExtraRoll + 360.0f * static_cast<float>(i) / static_cast<float>(nRingCount - 1));
        const LumVector3 p = first.m_vecPosition + frame.GetRow(0) * m_fBranchRadius;
        fError += (p - m_pSubdivision->m_vCageRing[i].m_vecPosition).Length();
    }
    return fError;
}

void CBranchNode::SampleRing(const SBranchLodRecord& record, float x, int nRing, CSkinVertex& vertexOut,
                             CSkinSideRecord& sideOut) const
{
    const SpineVertexList& spine = record.m_vSpine;
    if (nRing < 0 || static_cast<size_t>(nRing) >= spine.size() || spine[nRing].m_nRingCount < 1)
        return;
    const CNodeSkin& skin = record.m_cSkin;
    const int n = spine[nRing].m_nRingCount;
    const uint32_t uiFirst = static_cast<uint32_t>(spine[nRing].m_nRingStart);
    x = std::min(std::max(std::isfinite(x) ? x : 0.0f, 0.0f), 1.0f);
    const float fPos = static_cast<float>(n - 1) * x;
    int a = LumSaturateInt(fPos);
    a = std::min(std::max(a, 0), n - 1);
    const int b = std::min(a + 1, n - 1);
    const float f = fPos - static_cast<float>(a);
    const CSkinVertex& va = skin.m_pVertices[uiFirst + a];
    const CSkinVertex& vb = skin.m_pVertices[uiFirst + b];
    const CSkinSideRecord& sa = skin.m_pSideRecords[uiFirst + a];
    const CSkinSideRecord& sb = skin.m_pSideRecords[uiFirst + b];
    auto lerp = [f](const LumVector3& p, const LumVector3& q) { return p + (q - p) * f; };
    auto lerpf = [f](float p, float q) { return p + (q - p) * f; };
    vertexOut.m_vPosition = lerp(va.m_vPosition, vb.m_vPosition);
    vertexOut.m_vNormal = lerp(va.m_vNormal, vb.m_vNormal);
    vertexOut.m_vBinormal = lerp(va.m_vBinormal, vb.m_vBinormal);
    vertexOut.m_vTangent = lerp(va.m_vTangent, vb.m_vTangent);
    for (int k = 0; k < 2; ++k)
    {
        vertexOut.m_afTexCoords[k] = lerpf(va.m_afTexCoords[k], vb.m_afTexCoords[k]);
        sideOut.m_afTexCoords[k] = lerpf(sa.m_afTexCoords[k], sb.m_afTexCoords[k]);
        sideOut.m_afSurfaceCoords[k] = lerpf(sa.m_afSurfaceCoords[k], sb.m_afSurfaceCoords[k]);
    }
    vertexOut.m_fWindExtra1 = lerpf(va.m_fWindExtra1, vb.m_fWindExtra1);
    vertexOut.m_fWindExtra2 = lerpf(va.m_fWindExtra2, vb.m_fWindExtra2);
    vertexOut.m_fWindExtra3 = lerpf(va.m_fWindExtra3, vb.m_fWindExtra3);
}
