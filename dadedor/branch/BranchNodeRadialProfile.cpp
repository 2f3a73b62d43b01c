// The radial profile of a branch skin: how many vertices each ring gets and where they lie
// (radius profile, flares, shape noise, squash, roll, weld ring and spread, smoothing at
// bends), and the reshaping of a split branch's rings into two arms.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchPointBox.h"
#include "dadedor/branch/BranchPrefetch.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "lumcommon_source/LumAngle.h"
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
    struct SAngles
    {
        const float* m_pFraction;
        const float* m_pCos;
        const float* m_pSin;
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
        return {p, p + n, p + 2 * n};
    }
    float* FlareNoise() { return m_vFlareNoise.data(); }
    float* RingU() { return m_vRingU.data(); }

private:
    std::vector<std::unique_ptr<float[]>> m_apAngles = std::vector<std::unique_ptr<float[]>>(kMaxRing + 1);
    std::vector<float> m_vFlareNoise = std::vector<float>(kMaxRing + 3);
    std::vector<float> m_vRingU = std::vector<float>(kMaxRing);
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

// How many rings ahead of the one being written the ring loop asks for the skin's lines.
constexpr size_t kPrefetchRings = 2;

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

}  // namespace

int CBranchNode::GetRadialSegmentCount(float fLodFraction, int nLodIndex) const
{
    using namespace BranchValue;
    const float s = GetSizeScalar();
    const double r = (s != 0.0f && m_fBranchRadius / s > 0.0f) ? std::sqrt(static_cast<double>(m_fBranchRadius) / s) : 0.0;
    const double n = std::trunc(GetFloatValue(RADIAL_SEGMENTS_RELATIVE) * r * kTwoPi) +
                     static_cast<double>(GetIntValue(RADIAL_SEGMENTS_ABSOLUTE)) + 1.0;
    int c = HoldCount(std::trunc(n * SampleCurve(DYNAMIC_LOD_RADIAL_SEGMENTS, fLodFraction)), kMaxRingVertices);
    if (IsExtension())
        if (const CBranchNode* pParent = dynamic_cast<const CBranchNode*>(GetParentNode()))
        {
            const SpineVertexList* pSpine = nullptr;
            const CNodeSkin* pSkin = nullptr;
            const CNodeSkin* pBlend = nullptr;
            bool bThin = false, bBroken = false;
            pParent->GetArmGeometry(GetArmIndex(), nLodIndex, pSpine, pSkin, pBlend, bThin, bBroken);
            if (pSpine != nullptr && !pSpine->empty())
                return HoldCount(pSpine->back().m_nRingCount, kMaxRingVertices);
        }
    return HoldCount(std::trunc(c * static_cast<double>(SampleCurve(RESOLUTION_RADIAL, GetModelSettings().m_fResolution))),
                     kMaxRingVertices);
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

    const SModelSettings model = GetModelSettings();
    const bool bSubd = IsSubdSkin();
    const bool bExtension = IsExtension();
    SBranchWeld* pWeld = IsWelded() ? ActiveWeld() : nullptr;
    const int N = pWeld != nullptr ? pWeld->m_nWeldSegments : 0;
    const int nWeldCount = pWeld != nullptr ? static_cast<int>(pWeld->m_vRing0.size()) : 0;
    const int R = (bSubd && m_pSubdivision) ? static_cast<int>(m_pSubdivision->m_vCageRing.size()) : 0;

    int v = GetRadialSegmentCount(fLodFraction, nLodIndex);
    int g = -1;
    if (m_usSplitState == SPLIT_TWO_ARMS)
    {
        const int w = std::max(1, LumSaturateInt(settings.m_fUTileCount + 0.5f));
        g = std::max(v, 3 * w);
        while ((g - 1) % w != 0)
            ++g;
        g = std::min(g, kMaxRingVertices);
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

    // Ring counts and first vertex indices.
    uint64_t uiTotal = 0;
    const SCurveSampler segmentCurve = CurveSampler(RADIAL_SEGMENTS_ABSOLUTE);
    const float fWeldLodSegments = pWeld != nullptr ? SampleCurve(DYNAMIC_LOD_RADIAL_SEGMENTS, fLodFraction) : 1.0f;
    // The ring loops write the spine's records and the skin, so the list's size and place are
    // read once here, not again at every ring.
    SSpineVertex* const pSpine = spine.data();
    const size_t nSpine = spine.size();
    for (size_t j = 0; j < nSpine; ++j)
    {
        SSpineVertex& sv = pSpine[j];
        const float t = sv.m_fParameter;
        float F = segmentCurve.Sample(t);
        if (pWeld != nullptr)
            F *= fWeldLodSegments;
        int c = v;
        const bool bWeldRing = pWeld != nullptr && nWeldCount >= 4 && static_cast<int>(j) <= N + 1;
        if (!bSubd)
        {
            // HoldCount(x) is HoldCount(trunc(x)): the bounds 4 and the limit are whole.
            if (m_usSplitState == SPLIT_NONE)
                c = HoldCount((v - 4) * static_cast<double>(F) + 4.0, kMaxRingVertices);
            if (g != -1)
                c = LumSaturateInt((g - c) * t + c);
            c = std::max(c, 4);
            if (bExtension && F != 1.0f && j == 0)
                QueueMessage("1Left side of radial segment profile not equal to 1.0 for extension.");
            if (bWeldRing)
                c = nWeldCount;
        }
        if (bSubd || model.m_bQuads)
        {
            if (bSubd)
            {
                c = v;
                if (j < 2 && R > 0)
                    c = R + 1;
                c = std::max(c, 4);
                if (R > 0 && (c % 2) != ((R - 1) % 2 + 2) % 2)
                    ++c;
            }
            else if ((c % 2) != (v % 2))
            {
                if (!(pWeld != nullptr && static_cast<int>(j) <= N))
                    ++c;
                if (bWeldRing)
                    c = nWeldCount;
            }
        }
        c = std::min(std::max(c, 4), kMaxRingVertices);
        sv.m_nRingCount = c;
        sv.m_nRingStart = static_cast<int32_t>(std::min<uint64_t>(uiTotal, INT32_MAX));
        uiTotal += static_cast<uint64_t>(c);
    }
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
    // Every vertex and side record of every ring is written in full below.
    skin.ReserveVerticesForOverwrite(static_cast<uint32_t>(uiTotal));
    const float fTwistBase = ComputeBaseV(record, settings);
    const float fUCount = settings.m_fUTileCount;

    // Roll; a subdivision skin with cage records searches the roll that fits the cage best.
    const float fRoll = GetFloatValue(SKIN_ROLL) * 180.0f;
    float fCageRoll = 0.0f;
    const bool bCageRoll = bSubd && R > 0 && !spine.empty();
    if (bCageRoll)
    {
        float lo = -179.5f, hi = 179.5f;
        float eLo = MeasureCageRollError(lo, 0.0f, spine.front(), R + 1);
        float eHi = MeasureCageRollError(hi, 0.0f, spine.front(), R + 1);
        for (int i = 0; i < 8; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            if (eLo > eHi)
            {
                lo = mid;
                eLo = MeasureCageRollError(lo, 0.0f, spine.front(), R + 1);
            }
            else
            {
                hi = mid;
                eHi = MeasureCageRollError(hi, 0.0f, spine.front(), R + 1);
            }
        }
        fCageRoll = eHi > eLo ? lo : hi;
    }
    const float fRingRoll = bCageRoll ? 0.0f : fRoll;
    const bool bZeroRoll = fRingRoll * kLumDegToRad == 0.0f;

    // Noise sources.
    const float fFlareRadius = GetFloatValue(FLARES_RADIUS);
    const float fFlareHeight = GetFloatValue(FLARES_HEIGHT);
    const bool bFlares = fFlareRadius != 0.0f && fFlareHeight != 0.0f;
    // Above the flare height the flare is sample * radius * 0: +-0 for a finite product, which a
    // finite sample times a radius of at most 1 is, so those rings need no flare samples.
    const bool bFlareEnds = std::fabs(fFlareRadius) <= 1.0f;
    CGradientNoise flareNoise(1, 0.8f, 1.0f);
    if (bFlares)
    {
        SRandomPosition pos = 0;
        FoldSeed(pos, static_cast<uint32_t>(std::max(GetIntValue(FLARES_SEED), 0)));
        flareNoise.Init(pos);
    }
    const float fPinch = (pWeld != nullptr && pWeld->m_bPinch) ? 1.0f : GetFloatValue(FLARES_PINCH);
    const float fFlareNoiseScale = GetFloatValue(FLARES_NOISE_SCALE);
    const float fFlareAngle = GetFloatValue(FLARES_ANGLE);
    const float fShapeAmount = GetFloatValue(SHAPE_AMOUNT);
    CGradientNoise shapeNoise(1, 0.8f, 1.0f);
    if (fShapeAmount != 0.0f)
    {
        SRandomPosition pos = 0;
        FoldSeed(pos, static_cast<uint32_t>(std::max(GetIntValue(SHAPE_SEED), 0)));
        shapeNoise.Init(pos);
    }
    const float fShapeScale = GetFloatValue(SHAPE_SCALE);
    const float fShapeTwist = GetFloatValue(SHAPE_TWIST);
    const float fSquash = std::min(GetFloatValue(SQUASH_AMOUNT), 0.999f);
    const float fSquashAngle = GetFloatValue(SQUASH_ROTATE) * 180.0f;
    const bool bReverseRing = bExtension && m_bFlipped;
    const float fBinormalW = static_cast<float>(static_cast<uint32_t>(m_nSeedKey)) * (1.0f / 2147483648.0f);

    // The curves of the flares, the shape noise and the squash, where they are read.
    const SCurveSampler radiusCurve = CurveSampler(RADIUS_ABSOLUTE);
    const SCurveSampler pinchCurve = bFlares ? CurveSampler(FLARES_PINCH) : SCurveSampler();
    const SCurveSampler flareCurve = bFlares ? CurveSampler(FLARES_HEIGHT) : SCurveSampler();
    const SCurveSampler shapeCurve = fShapeAmount != 0.0f ? CurveSampler(SHAPE_AMOUNT) : SCurveSampler();
    const SCurveSampler squashCurve = fSquash > 0.0f ? CurveSampler(SQUASH_AMOUNT) : SCurveSampler();
    const SCurveSampler squashRotateCurve = fSquash > 0.0f ? CurveSampler(SQUASH_ROTATE) : SCurveSampler();
    // Every vertex and side record of a ring starts as these; per ring the colour, V, the wind
    // data and the side record's detail and surface coordinates change, per vertex the two
    // positions and U.
    CSkinVertex ringVertex;
    ringVertex.m_fOcclusion = 1.0f;
    ringVertex.m_fRefineWeight = 1.0f;
    ringVertex.m_fBinormalW = fBinormalW;
    ringVertex.m_fWindExtra1 = 0.0f;
    ringVertex.m_fWindExtra2 = 0.0f;
    ringVertex.m_fWindExtra3 = 0.0f;
    CSkinSideRecord ringSide;
    ringSide.m_vGrowthReference = LumVector3{};
    ringSide.m_fOcclusion = 1.0f;
    // The place of each ring vertex (c / (n - 1)), the cos and sin of its angle and its flare
    // noise (which depends on that place only), kept while consecutive rings have the same count.
    CRadialScratch& scratch = RadialScratch();
    CRadialScratch::SAngles angles{};
    float* const pFlareNoise = scratch.FlareNoise();
    int nTableCount = -1;
    // U of each ring slot, kept while the count and the ring's twist term stay (its bits).
    float* const pRingU = scratch.RingU();
    int nUCount = -1;
    uint32_t uiUTwistBits = 0;

    // The radius of each ring: the radius profile, eased toward the base radius on branches
    // shorter than their length compensation, scaled, and shaped by a joining parent.
    float fLengthEase = 0.0f;
    {
        const float c = 2.0f * m_fBranchRadius * GetFloatValue(RADIUS_LENGTH_COMPENSATION);
        if (c > 0.0f)
            fLengthEase = 1.0f - std::min(std::max((m_fLength - c) / (5.0f * c), 0.0f), 1.0f);
    }
    const SJoiningShape joining(bExtension ? nullptr : GetParentNode());
    auto ringRadius = [&](float fParameter) {
        float R = m_fBranchRadius;
        if (!m_bConstantRadius)
        {
            const float k = radiusCurve.SampleInLine(fParameter);
            R = ((1.0f - k) * fLengthEase + k) * m_fBranchRadius;
            if (!(R > 0.0f))
                R = 0.0f;
        }
        return joining.Apply(fParameter * m_fLength, R * m_fRadiusScale);
    };

    CPointBox box(GetBoundingBox());
    SSpineVertex* const pRings = spine.data();
    const size_t nRings = spine.size();
    // The vertices and side records of ring j, asked for ahead of the ring loop's stores.
    const auto prefetchRing = [&](size_t j) {
        const SSpineVertex& ring = pRings[j];
        const size_t uFirst = static_cast<size_t>(ring.m_nRingStart), uCount = static_cast<size_t>(ring.m_nRingCount);
        BranchPrefetch::Elements(skin.m_pVertices + uFirst, uCount);
        BranchPrefetch::Elements(skin.m_pSideRecords + uFirst, uCount);
    };
    for (size_t j = 0; j < std::min(kPrefetchRings, nRings); ++j)
        prefetchRing(j);
    for (size_t j = 0; j < nRings; ++j)
    {
        SSpineVertex& sv = pRings[j];
        if (j + kPrefetchRings < nRings)
            prefetchRing(j + kPrefetchRings);
        const float t = sv.m_fParameter;
        float fRadius = ringRadius(t);
        if (sv.m_vecPosition == m_vecPosition)
            fRadius = std::max(fRadius, m_fLength * 0.0001f);
        // A SubD ring of radius 0 (a profile ending in a point) would weld into one cage point,
        // and the whole cage would fall back to its cage: SubD rings keep a hundredth of the
        // base radius, as the SubDiv kind's rings do.
        if (bSubd)
            fRadius = std::max(fRadius, 0.01f * m_fBranchRadius);
        sv.m_fRadius = fRadius;
        sv.m_fSecondRadius = fRadius;

        LumMatrix3 frame = sv.m_matFrame;
        if (bZeroRoll)
            RollByZero(frame, fRingRoll);
        else
            frame.RotateZ(fRingRoll);
        if (bCageRoll)
            frame.RotateZ(fCageRoll);
        if (j == 0 && pWeld != nullptr)
        {
            LumVector3 d = frame.GetRow(2);
            if (m_pGenerator != nullptr && m_pGenerator->GetLevel() == 1)
                d = LumVector3{d.x, d.y, 0.0f}.Normalized();
            const LumVector3 z = m_matFrame.GetRow(2);
            const LumVector3 p = (z - d * z.Dot(d)).Normalized();
            const float fAngle = AngleBetween(z, p);
            const LumVector3 axis = p.Cross(z).Normalized();
            if (fAngle != 0.0f && axis != LumVector3{})
                frame = frame * AxisRotation(axis, fAngle);
            sv.m_matFrame = frame;
        }
        const LumVector3 X = frame.GetRow(0);
        const LumVector3 Y = frame.GetRow(1);
        const int n = sv.m_nRingCount;
        const uint32_t uiFirst = static_cast<uint32_t>(sv.m_nRingStart);

        // Per-ring factors of the flares, the shape noise and the squash.
        float fFlare = 0.0f, fFlareP = 0.0f;
        if (bFlares)
        {
            const float f = std::min(t / fFlareHeight, 1.0f);
            if (!(bFlareEnds && f == 1.0f))
            {
                fFlareP = 0.5f - 0.5f * fPinch * pinchCurve.SampleInLine(f);
                fFlare = flareCurve.SampleInLine(f) * fFlareRadius * (1.0f - f);
            }
        }
        const float fShape = fShapeAmount != 0.0f ? shapeCurve.SampleInLine(t) * fShapeAmount * fRadius : 0.0f;
        float fSquashHere = 0.0f;
        LumVector3 squashPoint;
        if (fSquash > 0.0f)
        {
            fSquashHere = squashCurve.SampleInLine(t) * fSquash;
            if (pWeld != nullptr && static_cast<int>(j) < N && N > 0)
                fSquashHere *= static_cast<float>(j) / N;
            const LumVector3 first = sv.m_vecPosition + X * fRadius;
            squashPoint = sv.m_vecPosition +
                          AxisRotation(frame.GetRow(2), fSquashAngle * squashRotateCurve.Sample(t)).Transform(first - sv.m_vecPosition);
        }

        if (n != nTableCount)
        {
            angles = scratch.Angles(n);
            // Four places at a time (Fractal2D4 gives Fractal2D's bits); the last group repeats
            // the last place in the lanes past the ring, which the buffer has room for.
            if (bFlares)
                for (int c = 0; c < n; c += 4)
                {
                    float afX[4], afY[4];
                    for (int i = 0; i < 4; ++i)
                    {
                        if (c + i >= n)
                        {
                            afX[i] = afX[i - 1];
                            afY[i] = afY[i - 1];
                            continue;
                        }
                        const float b = (angles.m_pFraction[c + i] + fFlareAngle) * kTwoPi;
                        afX[i] = std::cos(b) * fFlareNoiseScale;
                        afY[i] = std::sin(b) * fFlareNoiseScale;
                    }
                    flareNoise.Fractal2D4(afX, afY, pFlareNoise + c);
                }
            nTableCount = n;
        }
        const float* const vRingFraction = angles.m_pFraction;
        const float* const vRingCos = angles.m_pCos;
        const float* const vRingSin = angles.m_pSin;
        const float* const vFlareNoise = pFlareNoise;
        // U of ring slot l as the texture pass gives it.
        const float fUTwist = settings.m_fUTwist * (sv.m_fBaseV - fTwistBase);
        uint32_t uiTwistBits;
        std::memcpy(&uiTwistBits, &fUTwist, sizeof(uiTwistBits));
        if (n != nUCount || uiTwistBits != uiUTwistBits)
        {
            for (int l = 0; l < n; ++l)
                pRingU[l] = Finite(vRingFraction[l] * fUCount + settings.m_fUOffset + fUTwist);
            nUCount = n;
            uiUTwistBits = uiTwistBits;
        }
        const auto ringU = [&](int l) { return pRingU[l]; };
        ringVertex.m_uiColor = sv.m_uiColor;
        ringVertex.m_afTexCoords[1] = sv.m_fBaseV;
        static_assert(sizeof(sv.m_afWind) == sizeof(ringVertex.m_afWindData), "twelve wind words");
        std::memcpy(ringVertex.m_afWindData, sv.m_afWind, sizeof(ringVertex.m_afWindData));
        ringSide.m_afTexCoords[1] = sv.m_fBaseV;
        ringSide.m_afSurfaceCoords[0] = ringU(0);
        ringSide.m_afSurfaceCoords[1] = ringU(n - 1);
        ringSide.m_afDetail[0] = sv.m_vecSecond.x;
        ringSide.m_afDetail[1] = sv.m_vecSecond.y;
        ringSide.m_afDetail[2] = sv.m_vecSecond.z;
        const bool bWeldPositions = j == 0 && pWeld != nullptr;
        const bool bFlareHere = bFlares && fFlare != 0.0f;
        const bool bShapeHere = fShape != 0.0f;
        const bool bSquashRing = fSquashHere > 0.0f;
        // kShaped false: a plain circle (no flare, shape noise, weld positions or squash on this
        // ring), without their tests at every vertex.
        // The ring's vertices and side records are written in slot order, or from the last
        // slot down on a reversed ring.
        const ptrdiff_t nStep = bReverseRing ? -1 : 1;
        CSkinVertex* const pFirstVertex = skin.m_pVertices + uiFirst + (bReverseRing ? n - 1 : 0);
        CSkinSideRecord* const pFirstSide = skin.m_pSideRecords + uiFirst + (bReverseRing ? n - 1 : 0);
        // U of the slot each vertex is written to, walked with the vertex.
        const float* const pFirstU = pRingU + (bReverseRing ? n - 1 : 0);
        const auto writeRing = [&](auto kShaped) {
            CSkinVertex* pVertex = pFirstVertex;
            CSkinSideRecord* pSide = pFirstSide;
            const float* pU = pFirstU;
            for (int c = 0; c < n; ++c, pVertex += nStep, pSide += nStep, pU += nStep)
            {
                float H = fRadius;
                if (kShaped && bFlareHere)
                {
                    const float m = vFlareNoise[c] * 0.5f * (1.0f - fFlareP) + fFlareP;
                    H += m * fFlare * H;
                }
                if (kShaped && bShapeHere)
                {
                    const float b2 = vRingFraction[c] * kTwoPi + fShapeTwist * t;
                    H += (shapeNoise.Fractal2D(std::cos(b2) * fShapeScale, std::sin(b2) * fShapeScale) + 0.39f) * fShape;
                }
                LumVector3 p = sv.m_vecPosition + (X * vRingCos[c] + Y * vRingSin[c]) * H;
                if (kShaped && bWeldPositions)
                {
                    const int nSlot = bReverseRing ? n - 1 - c : c;
                    if (nSlot < static_cast<int>(pWeld->m_vRing0.size()))
                        p = pWeld->m_vRing0[nSlot].m_vPosition;
                }
                if (kShaped && bSquashRing)
                {
                    // The copy goes to the call, so that p itself stays in registers.
                    const LumVector3 q = p;
                    p = q + (ProjectOnLine(q, sv.m_vecPosition, squashPoint) - q) * fSquashHere;
                }
                const float fU = *pU;
                CSkinVertex& vertex = *pVertex;
                vertex = ringVertex;
                vertex.m_vPosition = p;
                vertex.m_afTexCoords[0] = fU;
                vertex.m_vLodPosition = p;
                CSkinSideRecord& side = *pSide;
                side = ringSide;
                side.m_afTexCoords[0] = fU;
                box.Include(p);
            }
        };
        if (bFlareHere || bShapeHere || bWeldPositions || bSquashRing)
            writeRing(std::true_type{});
        else
            writeRing(std::false_type{});
    }

    // Weld spread between ring 0 and the first free ring.
    if (pWeld != nullptr && N > 1 && static_cast<size_t>(N) + 1 < spine.size())
    {
        const SSpineVertex& ringN = spine[N];
        const SSpineVertex& ringN1 = spine[N + 1];
        const SCurveSampler spreadCurve = CurveSampler(WELD_SPREAD_AMOUNT);
        for (int k = 1; k < N; ++k)
        {
            const float D = static_cast<float>(k) / N;
            const float E = 1.0f - spreadCurve.Sample(D);
            const float S = Sigmoid(E);
            const SSpineVertex& ring = spine[k];
            const int n = ring.m_nRingCount;
            if (n != spine[0].m_nRingCount || n != ringN.m_nRingCount || n != ringN1.m_nRingCount)
                continue;
            const int nGuide = static_cast<int>(pWeld->m_vRing1.size());
            for (int i = 0; i < n; ++i)
            {
                const LumVector3 a = skin.m_pVertices[spine[0].m_nRingStart + i].m_vPosition;
                const LumVector3 b = skin.m_pVertices[ringN.m_nRingStart + i].m_vPosition;
                LumVector3 guide = a;
                if (nGuide > 0)
                {
                    const int gi = nGuide == n ? i : static_cast<int>(std::trunc((nGuide - 1) * static_cast<float>(i) / (n - 1)));
                    guide = pWeld->m_vRing1[std::min(std::max(gi, 0), nGuide - 1)].m_vPosition;
                }
                const LumVector3 l1 = a + (b - a) * D;
                const LumVector3 l2 = guide + (b - guide) * D;
                LumVector3 P = l1 + (l2 - l1) * E;
                const LumVector3 c = skin.m_pVertices[ringN1.m_nRingStart + i].m_vPosition;
                P = P + (ProjectOnLine(P, b, c) - P) * (S * pWeld->m_fSpreadStrength);
                CSkinVertex& vertex = skin.m_pVertices[ring.m_nRingStart + i];
                vertex.m_vPosition = P;
                vertex.m_vLodPosition = P;
            }
        }
    }

    // Smoothing at bends.
    const float m = GetFloatValue(SKIN_SMOOTH);
    if (m > 0.0f && spine.size() >= 3)
    {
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
                SampleRing(record, x, static_cast<int>(j - 1), prev, sidePrev);
                SampleRing(record, x, static_cast<int>(j + 1), next, sideNext);
                CSkinVertex& vertex = skin.m_pVertices[spine[j].m_nRingStart + i];
                const LumVector3 u = (vertex.m_vPosition - spine[j].m_vecPosition).Normalized();
                const LumVector3 target = (prev.m_vPosition + next.m_vPosition) * 0.5f;
                const float w = fWeight * (0.5f + 0.25f * (u.Dot(bendDir) + 1.0f));
                vertex.m_vPosition = vertex.m_vPosition + (target - vertex.m_vPosition) * w;
                vertex.m_vLodPosition = vertex.m_vPosition;
            }
        }
    }
    if (&record == &m_sLod0)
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
