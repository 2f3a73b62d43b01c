// Texture coordinates, displacement and vertex frames of a branch skin, and the blend skin that
// fades the parent's texture into a welded branch.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/branch/BranchBlendSink.h"
#include "dadedor/branch/BranchRingDisplacement.h"
#include "dadedor/branch/BranchWeldedV.h"
#include "dadedor/branch/BranchSkinFrames.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumCpuFeatures.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

float Finite(float f, float fElse = 0.0f) { return std::isfinite(f) ? f : fElse; }

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f))); }

// The ring's vertex matching fraction x by trunc((count - 1) x + 0.5).
uint32_t Matching(const SSpineVertex& ring, float x)
{
    return static_cast<uint32_t>(ring.m_nRingStart) +
           static_cast<uint32_t>(std::trunc(static_cast<float>(ring.m_nRingCount - 1) * x + 0.5f));
}

// Lanes of a kernel row: whole groups of eight (the widest path).
size_t RowCount(int n) { return (static_cast<size_t>(std::max(n, 0)) + 7) & ~size_t(7); }

// The frame kernels' rows and each lane's vertex, kept by each thread from skin to skin.
struct SFrameScratch
{
    // A ring the frames are made for (a start and two vertices or more): its spine vertex, its
    // samples and its fraction of the spine's length.
    struct SRing
    {
        size_t j;
        int nSamples;
        float f;
    };
    std::vector<SRing> m_vRings;
    std::vector<float> m_vFractions;
    std::vector<float> m_vRows, m_vBlendRows, m_vPositions;
    std::vector<uint32_t> m_vVertices, m_vBlendVertices, m_vLanes;
    // A whole skin's tip rings (radius 0).
    std::vector<uint32_t> m_vTips;
    std::vector<float> m_vTargets;
    // The rings' words of the ring rows, in rows (RingWords).
    std::vector<float> m_vRingWords;
    std::vector<LumVector3> m_vRing0Normal, m_vRing0Binormal;
    // By sample count: the cosine and sine of RotateZ(360 k / (count - 1)) for each sample k.
    std::vector<std::vector<float>> m_vTurns;
    // By ring count n: for each vertex i of a ring of n the two vertices of a ring of n whose
    // frames its weld target lies between and the fraction between them (TargetTable's, for a
    // ring 0 of the same count).
    struct SPlace
    {
        int a, b;
        float g;
    };
    std::vector<std::vector<SPlace>> m_vPlaces;

    // The place of vertex i of a ring of n on a ring 0 of n0 vertices.
    static SPlace Place(int i, int n, int n0)
    {
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        const float fPos = static_cast<float>(n0 - 1) * x;
        const int a = std::min(LumSaturateInt(fPos), n0 - 1);
        return {a, std::min(a + 1, n0 - 1), fPos - static_cast<float>(a)};
    }

    const SPlace* Places(int n)
    {
        if (m_vPlaces.size() <= static_cast<size_t>(n))
            m_vPlaces.resize(static_cast<size_t>(n) + 1);
        std::vector<SPlace>& v = m_vPlaces[static_cast<size_t>(n)];
        if (v.empty())
        {
            v.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                v[static_cast<size_t>(i)] = Place(i, n, n);
        }
        return v.data();
    }

    // Places(n) as the lanes SpreadRows reads, for n up to 8 (lanes from n on read lane 0).
    const SkinFrames::SSpreadPlaces& SpreadPlaces(int n)
    {
        SkinFrames::SSpreadPlaces& lanes = m_aSpreadPlaces[n];
        if (!m_abSpreadPlaces[n])
        {
            const SPlace* const pPlaces = Places(n);
            for (int i = 0; i < 8; ++i)
            {
                lanes.a[i] = i < n ? pPlaces[i].a : 0;
                lanes.b[i] = i < n ? pPlaces[i].b : 0;
                lanes.g[i] = i < n ? pPlaces[i].g : 0.0f;
            }
            m_abSpreadPlaces[n] = true;
        }
        return lanes;
    }
    SkinFrames::SSpreadPlaces m_aSpreadPlaces[9] = {};
    bool m_abSpreadPlaces[9] = {};

    const float* Turns(int nSamples)
    {
        if (m_vTurns.size() <= static_cast<size_t>(nSamples))
            m_vTurns.resize(static_cast<size_t>(nSamples) + 1);
        std::vector<float>& v = m_vTurns[static_cast<size_t>(nSamples)];
        if (v.empty())
        {
            v.resize(2 * static_cast<size_t>(nSamples));
            for (int k = 0; k < nSamples; ++k)
            {
                // The rotation's own cosine and sine: row 0 of the identity turned.
                const float x = nSamples > 1 ? static_cast<float>(k) / static_cast<float>(nSamples - 1) : 0.0f;
                LumMatrix3 turn;
                turn.RotateZ(360.0f * x);
                v[2 * static_cast<size_t>(k)] = turn.m_af[0];
                v[2 * static_cast<size_t>(k) + 1] = turn.m_af[1];
            }
        }
        return v.data();
    }

    // Turns(nSamples) as SkinFrames::TurnedRowsEight reads them, for up to eight samples: the
    // cosines in lanes 0-7, the sines negated in lanes 8-15 (lanes from nSamples on 0).
    const float* TurnRows(int nSamples)
    {
        float* const pRows = m_aafTurnRows[nSamples];
        if (!m_abTurnRows[nSamples])
        {
            const float* const pTurn = Turns(nSamples);
            for (int k = 0; k < 8; ++k)
            {
                pRows[k] = k < nSamples ? pTurn[2 * k] : 0.0f;
                pRows[8 + k] = k < nSamples ? -pTurn[2 * k + 1] : 0.0f;
            }
            m_abTurnRows[nSamples] = true;
        }
        return pRows;
    }
    float m_aafTurnRows[9][16] = {};
    bool m_abTurnRows[9] = {};

    // nInputRows rows and the output rows, at uStride.
    static float* Rows(std::vector<float>& v, int nInputRows, size_t uStride)
    {
        const size_t uSize = static_cast<size_t>(nInputRows + SkinFrames::kFrameOutputRows) * uStride;
        if (v.size() < uSize)
            v.resize(uSize);
        return v.data();
    }
    // The ring words and the tips' list at uWords and uTips entries at least (out of line: the
    // frame pass grows them only for a longer skin than any before).
    __attribute__((noinline)) void GrowRingInputs(size_t uWords, size_t uTips)
    {
        m_vRingWords.resize(std::max(m_vRingWords.size(), uWords));
        m_vTips.resize(std::max(m_vTips.size(), uTips));
    }
    static uint32_t* Vertices(std::vector<uint32_t>& v, size_t uCount)
    {
        if (v.size() < uCount)
            v.resize(uCount);
        return v.data();
    }
};

SFrameScratch& FrameScratch()
{
    static thread_local SFrameScratch s_scratch;
    return s_scratch;
}

// The kernels' nine output rows (normal, binormal, tangent), one lane per vertex.
class CFrameRows
{
public:
    CFrameRows(const float* pOut, size_t uStride)
    {
        for (int c = 0; c < SkinFrames::kFrameOutputRows; ++c)
            m_apRow[c] = pOut + static_cast<size_t>(c) * uStride;
    }
    // Lane k to the vertex's frame; the words after the normal and the binormal stay.
    void Store(CSkinVertex& vertex, size_t k) const
    {
        vertex.m_vNormal = {m_apRow[0][k], m_apRow[1][k], m_apRow[2][k]};
        vertex.m_vBinormal = {m_apRow[3][k], m_apRow[4][k], m_apRow[5][k]};
        vertex.m_vTangent = {m_apRow[6][k], m_apRow[7][k], m_apRow[8][k]};
    }

private:
    const float* m_apRow[SkinFrames::kFrameOutputRows];
};

// Lanes uBegin to uEnd of the kernels' output rows to the vertices of the same numbers (a skin
// whose samples are its vertices, in order): CFrameRows::Store of each.
void StoreFramesByVertex(CSkinVertex* pVertices, const float* pOut, size_t uStride, size_t uBegin, size_t uEnd)
{
    SkinFrames::StoreFrameRows(pVertices, pOut, uStride, uBegin, uEnd);
}

// The per-thread buffers of ApplyTexCoordsAndDisplacement and BuildWeldBlendSkin, kept from
// branch to branch so that each skin does not allocate them again.
struct STexCoordScratch
{
    std::vector<float> vMainNoise, vFineNoise;
    std::vector<float> vBlendRingNoise, vBlendWeldDistance;
    // By column count b (2 or more): the cosines of the blend noise's column angles,
    // cos(2 pi min(n, b - 1) / (b - 1)) for n below b rounded up to four.
    std::vector<std::vector<float>> vBlendColumnCos;

    const float* BlendColumnCos(int b)
    {
        const size_t uCount = static_cast<size_t>(b);
        if (vBlendColumnCos.size() <= uCount)
            vBlendColumnCos.resize(uCount + 1);
        std::vector<float>& v = vBlendColumnCos[uCount];
        if (v.empty())
        {
            v.resize(4 * ((uCount + 3) / 4));
            for (size_t n = 0; n < v.size(); ++n)
                v[n] = std::cos(kTwoPi * static_cast<float>(std::min(static_cast<int>(n), b - 1)) / static_cast<float>(b - 1));
        }
        return v.data();
    }
    std::vector<CGradientNoise::SColumn4> vMainColumns, vFineColumns;
    std::vector<CGradientNoise::SHeight> vMainHeights, vFineHeights;
    // The plain rings of a skin (RunClamped): each ring's spine vertex, amount and noise
    // height (a run's noise is kept in the node).
    std::vector<uint32_t> vRunRings;
    std::vector<float> vRunAmounts, vRunHeights;
    // Where each ring count's rings start in those lists, then their end.
    std::vector<uint32_t> vRunCountStarts;
};

STexCoordScratch& TexCoordScratch()
{
    thread_local STexCoordScratch t_scratch;
    return t_scratch;
}

// The parent an extension continues, with the spine and skin it continues (all null for a
// free branch or a free extension).
struct SParentArm
{
    const CBranchNode* m_pParent = nullptr;
    const SpineVertexList* m_pSpine = nullptr;
    const CNodeSkin* m_pSkin = nullptr;

    SParentArm(const CBranchNode& node, const STextureMappingSettings& settings)
    {
        if (!node.IsExtension() || settings.m_bFreeExtension)
            return;
        m_pParent = dynamic_cast<const CBranchNode*>(node.GetParentNode());
        if (m_pParent == nullptr)
            return;
        const CNodeSkin* pBlend = nullptr;
        bool bThin = false, bBroken = false;
        m_pParent->GetArmGeometry(node.GetArmIndex(), 0, m_pSpine, m_pSkin, pBlend, bThin, bBroken);
        if (m_pSpine != nullptr && m_pSpine->empty())
            m_pSpine = nullptr;
    }
};

}  // namespace

void CBranchNode::GetTextureMappingSettings(STextureMappingSettings& settings) const
{
    NoteWholeRead(this);
    using namespace BranchValue;
    const float fSize = GetSizeScalar();
    const float d = fSize != 0.0f ? 1.0f / fSize : 0.0f;
    const int nVStyle = GetEnumValue(V_STYLE);
    auto ownVFields = [&]() {
        settings.m_bVAbsolute = nVStyle == 0;
        settings.m_fVScale = GetFloatValue(V_SCALE);
        settings.m_fVOffset = -GetFloatValue(V_OFFSET);
        settings.m_bVKeepAspect = nVStyle == 1;
    };
    const CBranchNode* pParent = IsExtension() ? dynamic_cast<const CBranchNode*>(GetParentNode()) : nullptr;
    if (pParent != nullptr)
    {
        pParent->GetTextureMappingSettings(settings);
        const SpineVertexList* pSpine = nullptr;
        const CNodeSkin* pSkin = nullptr;
        const CNodeSkin* pBlend = nullptr;
        bool bThin = false, bBroken = false;
        pParent->GetArmGeometry(GetArmIndex(), 0, pSpine, pSkin, pBlend, bThin, bBroken);
        if (pSpine != nullptr && pSkin != nullptr && !pSpine->empty())
        {
            const SSpineVertex& last = pSpine->back();
            const uint32_t uiFirst = static_cast<uint32_t>(last.m_nRingStart);
            const uint32_t uiLast = uiFirst + static_cast<uint32_t>(std::max(last.m_nRingCount - 1, 0));
            if (last.m_nRingStart >= 0 && uiLast < pSkin->m_uiNumVertices)
            {
                settings.m_fUTileCount = pSkin->m_pVertices[uiLast].m_afTexCoords[0] - pSkin->m_pVertices[uiFirst].m_afTexCoords[0];
                settings.m_fUOffset = pSkin->m_pVertices[uiFirst].m_afTexCoords[0];
            }
        }
        if (settings.m_bVAbsolute && pParent->GetLength() > 0.0f)
            settings.m_fVScale *= GetLength() / pParent->GetLength();
        if (GetBoolValue(OVERRIDE_V_FOR_EXTENSIONS))
            ownVFields();
        return;
    }
    settings.m_nUAbsoluteTiles = GetIntValue(U_ABSOLUTE);
    settings.m_fTilesPerUnit = GetFloatValue(U_RELATIVE);
    settings.m_fUOffset = GetFloatValue(U_OFFSET);
    settings.m_fUTwist = GetFloatValue(U_TWIST_AMOUNT);
    if (GetBoolValue(U_TWIST_RANDOM_FLIP) && m_uiSeedId % 2 == 0)
        settings.m_fUTwist = -settings.m_fUTwist;
    settings.m_bFilled = true;
    settings.m_fRadius = m_fBranchRadius;
    ownVFields();
    if (GetBoolValue(U_FRACTIONAL_ENABLE))
    {
        settings.m_fTilesPerUnit = GetFloatValue(U_FRACTIONAL_VALUE);
        settings.m_fUTileCount = settings.m_fTilesPerUnit;
    }
    else
    {
        const float fRoot = d * settings.m_fRadius > 0.0f ? std::sqrt(d * settings.m_fRadius) : 0.0f;
        settings.m_fUTileCount =
            UTileCountOf(fRoot * settings.m_fTilesPerUnit + static_cast<float>(settings.m_nUAbsoluteTiles) + 0.5f);
    }
    settings.m_bVFromStart = GetEnumValue(V_ANCHOR) == 0;
    if (!settings.m_bVFromStart)
        settings.m_fVScale = -settings.m_fVScale;
    const int nStyle = GetEnumValue(UV_STYLE);
    if (nStyle == 1 || nStyle == 2)
    {
        settings.m_fTilesPerUnit = 1.0f;
        settings.m_fUTileCount = 1.0f;
        settings.m_fUTwist = 0.0f;
        settings.m_fUOffset = 0.0f;
        if (nStyle == 2)
        {
            settings.m_fVScale = 1.0f;
            settings.m_fVOffset = 0.0f;
            if (GetBoolValue(MATCH_ONE_V_TILE))
                settings.m_bVKeepAspect = true;
        }
    }
}

float CBranchNode::ComputeBaseV(SBranchLodRecord& record, const STextureMappingSettings& settings)
{
    using namespace BranchValue;
    SpineVertexList& spine = record.m_vSpine;
    m_fVRepeatFactor = 1.0f;
    if (spine.empty())
        return 0.0f;
    const SParentArm arm(*this, settings);
    const CBranchNode* pParent = arm.m_pParent;
    const SpineVertexList* pParentSpine = arm.m_pSpine;
    const size_t nSpine = spine.size();
    float T = spine.back().m_fLength - spine.front().m_fLength;
    float S = settings.m_fVScale;
    float fParentLastV = 0.0f;
    float fParentFirstV = 0.0f;
    if (pParentSpine != nullptr)
    {
        fParentLastV = pParentSpine->back().m_fBaseV;
        fParentFirstV = pParentSpine->front().m_fBaseV;
        const float fParentChange = fParentLastV - fParentFirstV;
        if (fParentChange != 0.0f && (fParentChange > 0.0f) != (S > 0.0f))
            S = -S;
    }
    float r = 1.0f;
    if (settings.m_bVKeepAspect && pParent == nullptr)
    {
        if (T == 0.0f)
            T = 1.0f;
        const CTreeModel* pModel = GetModel();
        float fAspect = (pModel != nullptr && pModel->m_pAssets != nullptr) ? pModel->m_pAssets->GetMaterialAspectRatio(m_nMaterialId)
                                                                            : 1.0f;
        if (!(fAspect > 0.0f) || !std::isfinite(fAspect))
            fAspect = 1.0f;
        const float fDen = m_fBranchRadius * kTwoPi / settings.m_fUTileCount / fAspect;
        r = fDen > 0.0f ? Finite(T / fDen * S, 1.0f) : 1.0f;
    }
    else if (pParent != nullptr)
    {
        r = pParent->GetVRepeatFactor();
        T = pParent->GetSpineLength();
    }
    if (T == 0.0f)
        T = 1.0f;
    m_fVRepeatFactor = r;
    // V of spine vertex j, written as it is made; a value that is not finite is 0.
    auto put = [&spine](size_t j, float v) {
        const float f = Finite(v);
        spine[j].m_fBaseV = f;
        spine[j].m_fBaseVCopy = f;
    };
    if (GetBoolValue(MATCH_ONE_V_TILE))
    {
        for (size_t j = 0; j < nSpine; ++j)
            put(j, 0.999f * spine[j].m_fParameter);
    }
    else if (pParent != nullptr || settings.m_bVFromStart)
    {
        if (settings.m_bVAbsolute)
        {
            // Only absolute V reads the V scale curve.
            const SCurveSampler vScaleCurve = CurveSampler(V_SCALE);
            const float fBase = pParent != nullptr ? fParentLastV : 0.0f;
            for (size_t j = 0; j < nSpine; ++j)
            {
                const float t = spine[j].m_fParameter;
                put(j, vScaleCurve.SampleInLine(t) * t * S + fBase + settings.m_fVOffset);
            }
        }
        else
        {
            // From the previous V by the segment's length l (the first one's from 0: x - 0 is x).
            // A V that is not finite keeps every V after it so, so the last V tells whether any
            // needs its 0.
            auto fill = [&](auto next) {
                float fPrev = pParent != nullptr ? fParentLastV : settings.m_fVOffset;
                float fLengthBefore = 0.0f;
                for (size_t j = 0; j < nSpine; ++j)
                {
                    const float fLength = spine[j].m_fLength;
                    fPrev = next(fPrev, fLength - fLengthBefore);
                    fLengthBefore = fLength;
                    spine[j].m_fBaseV = fPrev;
                    spine[j].m_fBaseVCopy = fPrev;
                }
                if (!std::isfinite(fPrev))
                    for (size_t j = 0; j < nSpine; ++j)
                        put(j, spine[j].m_fBaseV);
            };
            if (settings.m_bVKeepAspect)
                fill([T, r](float fPrev, float l) { return fPrev + l / T * r; });
            else
                fill([S](float fPrev, float l) { return fPrev + l * S * 0.075f; });
        }
    }
    else
    {
        const float tLast = spine.back().m_fParameter;
        float fNext = settings.m_bVAbsolute ? tLast + settings.m_fVOffset : settings.m_fVOffset;
        put(nSpine - 1, fNext);
        for (size_t jj = nSpine - 1; jj-- > 0;)
        {
            const float l = spine[jj + 1].m_fLength - spine[jj].m_fLength;
            const float t = spine[jj].m_fParameter;
            if (settings.m_bVAbsolute)
                fNext = (t - tLast) * S + tLast + settings.m_fVOffset;
            else if (settings.m_bVKeepAspect)
                fNext = fNext + l / T * r;
            else
                fNext = fNext - l * S * 0.075f;
            put(jj, fNext);
        }
    }

    return pParentSpine != nullptr ? fParentLastV : 0.0f;
}

namespace {

// True when the sampler is a curve of the identity shape without an edit, whose sample is its
// parameter clamped to 0..1 (RingDisplacement::Clamped).
bool PassesThrough(const CBranchNode::SCurveSampler& curve)
{
    if (curve.m_pBase == nullptr || curve.m_pEdit != nullptr)
        return false;
    // The first sample brings the curve's class up to date (a sampler with the read form found
    // its table built, and so its class made).
    if (!curve.m_bRead)
        curve.Sample(0.0f);
    return curve.m_pBase->GetShapeClass() == LumBezierSpline::ShapeIdentity;
}

// cos, then sin, of the vertex angles 2 pi l / (n - 1) of a ring of n as the displacement's
// column groups take them: entry 4 g + i of each is vertex min(4 g + i, nLast)'s, nLast the last
// displaced vertex (n - 1 less the seam skip, 0 or 1), for the (n - nSeamSkip + 3) / 4 groups.
// Made once per count, skip and thread and kept.
const float* DisplacementColumnAngles(int n, int nSeamSkip)
{
    thread_local std::vector<std::unique_ptr<float[]>> t_vByKey;
    const size_t uKey = 2 * static_cast<size_t>(n) + static_cast<size_t>(nSeamSkip);
    if (t_vByKey.size() <= uKey)
        t_vByKey.resize(uKey + 1);
    std::unique_ptr<float[]>& pTable = t_vByKey[uKey];
    if (!pTable)
    {
        const int nLast = n - 1 - nSeamSkip;
        const size_t uWords = 4 * static_cast<size_t>((n - nSeamSkip + 3) / 4);
        pTable.reset(new float[2 * uWords]);
        for (size_t w = 0; w < uWords; ++w)
        {
            const int l = std::min(static_cast<int>(w), nLast);
            const float a = kTwoPi * static_cast<float>(l) / static_cast<float>(n - 1);
            pTable[w] = std::cos(a);
            pTable[uWords + w] = std::sin(a);
        }
    }
    return pTable.get();
}

// U and V of every ring vertex (only V with bVOnly), V from its spine vertex, U twisted from
// fTwistBase.
void WriteRingTexCoords(const SpineVertexList& spine, CNodeSkin& skin, const STextureMappingSettings& settings,
                        float fTwistBase, bool bVOnly)
{
    const float fUCount = settings.m_fUTileCount;
    for (const SSpineVertex& sv : spine)
    {
        const int n = sv.m_nRingCount;
        if (sv.m_nRingStart < 0 || n < 2)
            continue;
        for (int l = 0; l < n; ++l)
        {
            CSkinVertex& v = skin.m_pVertices[sv.m_nRingStart + l];
            if (!bVOnly)
                v.m_afTexCoords[0] = Finite(static_cast<float>(l) / static_cast<float>(n - 1) * fUCount + settings.m_fUOffset +
                                            settings.m_fUTwist * (sv.m_fBaseV - fTwistBase));
            v.m_afTexCoords[1] = sv.m_fBaseV;
        }
    }
}

// Seams: a ring's last vertex repeats the first one's position and V. (Every vertex's
// level-of-detail position and side record have followed its position and V before.) For a
// ring with a start and two vertices or more.
// The ring of n vertices at pRing, its side records at pSides.
inline void CloseRingSeam(CSkinVertex* pRing, CSkinSideRecord* pSides, int n)
{
    const LumVector3 first = pRing[0].m_vPosition;
    const float fV = pRing[0].m_afTexCoords[1];
    pRing[n - 1].m_vPosition = first;
    pRing[n - 1].m_vLodPosition = first;
    pRing[n - 1].m_afTexCoords[1] = fV;
    pSides[n - 1].m_afTexCoords[1] = fV;
}

inline void CloseRingSeam(const SSpineVertex& sv, CNodeSkin& skin)
{
    CloseRingSeam(skin.m_pVertices + sv.m_nRingStart, skin.m_pSideRecords + sv.m_nRingStart, sv.m_nRingCount);
}

void CloseRingSeams(const SpineVertexList& spine, CNodeSkin& skin)
{
    for (const SSpineVertex& sv : spine)
        if (sv.m_nRingStart >= 0 && sv.m_nRingCount >= 2)
            CloseRingSeam(sv, skin);
}

void CurveSamples(const CBranchNode::SCurveSampler& curve, float* pF, size_t uCount);

// Each of the uCount values times f, in place; whether any product is 0. Where there are SSE2
// lanes the last group of four is scaled whole (pValues has room for uCount rounded up to four),
// its lanes past uCount left out of the answer.
bool ScaleFindingZero(float* pValues, size_t uCount, float f)
{
#if defined(__SSE2__)
    const __m128 factor = _mm_set1_ps(f), zero = _mm_setzero_ps();
    __m128 bZero = zero;
    size_t i = 0;
    for (; i + 4 <= uCount; i += 4)
    {
        const __m128 product = _mm_mul_ps(factor, _mm_loadu_ps(pValues + i));
        _mm_storeu_ps(pValues + i, product);
        bZero = _mm_or_ps(bZero, _mm_cmpeq_ps(product, zero));
    }
    int nMask = _mm_movemask_ps(bZero);
    if (i < uCount)
    {
        const __m128 product = _mm_mul_ps(factor, _mm_loadu_ps(pValues + i));
        _mm_storeu_ps(pValues + i, product);
        nMask |= _mm_movemask_ps(_mm_cmpeq_ps(product, zero)) & ((1 << (uCount - i)) - 1);
    }
    return nMask != 0;
#else
    bool bAny = false;
    for (size_t i = 0; i < uCount; ++i)
    {
        pValues[i] = f * pValues[i];
        bAny = bAny || pValues[i] == 0.0f;
    }
    return bAny;
#endif
}

#if defined(SYLVA_RING_DISPLACEMENT_AVX)
#define SYLVA_AVX_RUNS 1
#endif

#if defined(SYLVA_AVX_RUNS)
// Whether the texture pass takes its forms for AVX (and AVX2 for PlainRingsOfCount); tests turn
// them off (RingDisplacement::SetAvxRuns).
std::atomic<bool> s_bAvxRunsAllowed{true};

bool AvxRuns()
{
    return LumCpu::HasAvx() && s_bAvxRunsAllowed.load(std::memory_order_relaxed);
}

bool EightRingRuns()
{
    return LumCpu::HasAvx2() && AvxRuns();
}
#endif

#if defined(SYLVA_AVX_RUNS) || SKIN_FRAMES_WIDE_PATH
// Eight spine vertices' words a, b, c and d as four rows of eight lanes: vertex k's four words
// from a, in lane k of each row (lanes 0-3 in the low halves, 4-7 in the high ones).
struct SSpineRows
{
    __m256 a[4];
};
__attribute__((target("avx2"), always_inline)) inline SSpineRows SpineWordRows(const float* const (&apWords)[8],
                                                                               size_t uWord)
{
    __m256 q[4];
    for (size_t k = 0; k < 4; ++k)
        q[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(apWords[k] + uWord)),
                                    _mm_loadu_ps(apWords[k + 4] + uWord), 1);
    const __m256 t0 = _mm256_unpacklo_ps(q[0], q[1]), t1 = _mm256_unpacklo_ps(q[2], q[3]);
    const __m256 t2 = _mm256_unpackhi_ps(q[0], q[1]), t3 = _mm256_unpackhi_ps(q[2], q[3]);
    return {{_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2)),
             _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2))}};
}
#endif

#if defined(SYLVA_AVX_RUNS)
// RunClamped's walk over spine vertices j to j + m - 1 (m from 1 to 8; apWords: their words,
// the lanes past m those of vertex j + m - 1 again, left out) for processors with AVX2: where
// every one has a ring start and the ring count n (2 or more), their numbers, t and noise heights
// (fHeightScale t fk) go to the lists (eight entries written) and the answer is m; else nothing
// is written and the answer is 0.
__attribute__((target("avx2"), always_inline)) inline uint32_t
PlainRingsOfWords(const float* const (&apWords)[8], uint32_t j, uint32_t m, int n, float fHeightScale, float fk,
                  uint32_t* pRings, float* pT, float* pHeights)
{
    static_assert(offsetof(SSpineVertex, m_fParameter) == 29 * sizeof(float) &&
                      offsetof(SSpineVertex, m_nRingStart) == 33 * sizeof(float) &&
                      offsetof(SSpineVertex, m_nRingCount) == 34 * sizeof(float),
                  "the spine vertex's words");
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(m)), lane);
    const __m256i zero = _mm256_setzero_si256();
    // Words 31-34: radius, second radius, ring start and count.
    const SSpineRows ring = SpineWordRows(apWords, 31);
    const __m256i start = _mm256_castps_si256(ring.a[2]), count = _mm256_castps_si256(ring.a[3]);
    // In range: a start not below 0 and the count n.
    const __m256i bFits = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, start), _mm256_cmpeq_epi32(count, _mm256_set1_epi32(n)));
    if (!_mm256_testc_si256(bFits, in))
        return 0;
    const __m256 t = _mm256_and_ps(SpineWordRows(apWords, 29).a[0], _mm256_castsi256_ps(in));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pRings), _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(j)), lane));
    _mm256_storeu_ps(pT, t);
    _mm256_storeu_ps(pHeights, _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(fHeightScale), t), _mm256_set1_ps(fk)));
    return m;
}

// PlainRingsOfWords of spine vertices j to j + 7, those below nSpine; a group of eight reads its
// vertices at fixed offsets from the first.
__attribute__((target("avx2"), always_inline)) inline uint32_t
PlainRingsOfCount(const SSpineVertex* pSpine, uint32_t j, uint32_t nSpine, int n, float fHeightScale, float fk,
                  uint32_t* pRings, float* pT, float* pHeights)
{
    assert(j < nSpine);
    const SSpineVertex* const pFirst = pSpine + j;
    const uint32_t m = std::min(8u, nSpine - j);
    const float* apWords[8];
    if (m == 8)
    {
        for (uint32_t k = 0; k < 8; ++k)
            apWords[k] = reinterpret_cast<const float*>(pFirst + k);
        return PlainRingsOfWords(apWords, j, 8, n, fHeightScale, fk, pRings, pT, pHeights);
    }
    for (uint32_t k = 0; k < 8; ++k)
        apWords[k] = reinterpret_cast<const float*>(pFirst + std::min(k, m - 1));
    return PlainRingsOfWords(apWords, j, m, n, fHeightScale, fk, pRings, pT, pHeights);
}
#endif

// Welded rings 0 to N - 1 continue the V change of the first free ring N downwards (rings of
// the count of the ring above).
inline __attribute__((always_inline)) void ContinueWeldedVBody(const SpineVertexList& spine, CNodeSkin& skin, int N)
{
    if (N < 1 || static_cast<size_t>(N) + 1 >= spine.size() || spine[N].m_nRingCount != spine[N + 1].m_nRingCount)
        return;
    const WeldedV::SSlopeSum sum = WeldedV::SlopeSum(
        skin.m_pVertices + spine[N].m_nRingStart, skin.m_pVertices + spine[N + 1].m_nRingStart, spine[N].m_nRingCount);
    const float fAverage = sum.nPairs > 0 ? sum.fSum / sum.nPairs : 0.0f;
    for (int k = N - 1; k >= 0; --k)
    {
        if (spine[k].m_nRingCount != spine[k + 1].m_nRingCount)
            continue;
        WeldedV::ContinueRing(skin.m_pVertices + spine[k].m_nRingStart, skin.m_pSideRecords + spine[k].m_nRingStart,
                              skin.m_pVertices + spine[k + 1].m_nRingStart, spine[k].m_nRingCount, fAverage);
    }
}

__attribute__((noinline)) void ContinueWeldedVDefault(const SpineVertexList& spine, CNodeSkin& skin, int N)
{
    ContinueWeldedVBody(spine, skin, N);
}

#if defined(SYLVA_AVX_RUNS)
// The same operations compiled for AVX: its three-operand forms need fewer register copies.
__attribute__((target("avx"), noinline)) void ContinueWeldedVAvx(const SpineVertexList& spine, CNodeSkin& skin, int N)
{
    ContinueWeldedVBody(spine, skin, N);
}
#endif

void ContinueWeldedV(const SpineVertexList& spine, CNodeSkin& skin, int N)
{
#if defined(SYLVA_AVX_RUNS)
    if (AvxRuns())
        return ContinueWeldedVAvx(spine, skin, N);
#endif
    ContinueWeldedVDefault(spine, skin, N);
}

// RunClamped's lists: each displaced ring's spine vertex, t and noise height, and where each ring
// count's rings start (then their end).
struct SPlainRings
{
    uint32_t* pRings;
    float* pT;
    float* pHeights;
    uint32_t* pCountStarts;
};
struct SPlainRingCounts
{
    uint32_t uRings, uCounts;
};

// The ring of spine vertex j to the lists where it has a start and two vertices or more; a ring of
// another count than the one before it starts a new count.
inline __attribute__((always_inline)) void CollectPlainRing(const SSpineVertex* pSpine, size_t j, float fHeightScale, float fk,
                                                            const SPlainRings& lists, SPlainRingCounts& counts, int& nCount)
{
    const SSpineVertex& sv = pSpine[j];
    const int n = sv.m_nRingCount;
    if (sv.m_nRingStart < 0 || n < 2)
        return;
    if (n != nCount)
    {
        lists.pCountStarts[counts.uCounts++] = counts.uRings;
        nCount = n;
    }
    const float t = sv.m_fParameter;
    lists.pRings[counts.uRings] = static_cast<uint32_t>(j);
    lists.pT[counts.uRings] = t;
    lists.pHeights[counts.uRings] = fHeightScale * t * fk;
    ++counts.uRings;
}

// The rings of spine vertices j to nSpine - 1, in order.
SPlainRingCounts CollectPlainRings(const SSpineVertex* pSpine, size_t j, size_t nSpine, float fHeightScale, float fk,
                                   const SPlainRings& lists)
{
    SPlainRingCounts counts{0, 0};
    int nCount = 0;
    for (; j < nSpine; ++j)
        CollectPlainRing(pSpine, j, fHeightScale, fk, lists, counts, nCount);
    return counts;
}

#if defined(SYLVA_AVX_RUNS)
// CollectPlainRings with up to eight spine vertices at once while they continue the count.
__attribute__((target("avx2"))) SPlainRingCounts CollectPlainRingsAvx2(const SSpineVertex* pSpine, size_t j, size_t nSpine,
                                                                       float fHeightScale, float fk, const SPlainRings& lists)
{
    SPlainRingCounts counts{0, 0};
    int nCount = 0;
    while (j < nSpine)
    {
        const uint32_t uMore =
            nCount != 0 ? PlainRingsOfCount(pSpine, static_cast<uint32_t>(j), static_cast<uint32_t>(nSpine), nCount, fHeightScale,
                                            fk, lists.pRings + counts.uRings, lists.pT + counts.uRings,
                                            lists.pHeights + counts.uRings)
                        : 0;
        if (uMore != 0)
        {
            counts.uRings += uMore;
            j += uMore;
            continue;
        }
        CollectPlainRing(pSpine, j++, fHeightScale, fk, lists, counts, nCount);
    }
    return counts;
}
#endif

// The displacement of a skin's rings along their radii: the node's main noise (or a
// displacement asset) and its fine noise, each scaled by its amount curve and its sharpness,
// faded in over the welded rings; an extension's rings ease from its parent's last ring.
class CRingDisplacer
{
public:
    // fAmount and fFineAmount: the node's displacement amounts, read by the caller.
    CRingDisplacer(const CBranchNode& node, SBranchLodRecord& record, const STextureMappingSettings& settings,
                   const SBranchWeld* pWeld, std::vector<float>* pSubdDisplacement,
                   CBranchNode::SDisplacementNoise& keptNoise, float fAmount, float fFineAmount);
    // Every ring displaced (a weld's ring 0 aside) and its seam closed right after it
    // (CloseRingSeam): a ring's displacement reads no other ring's seam vertex.
    void Run();

private:
    // Run for a skin whose displaced rings all take the plain form through a sharpness of the
    // identity shape (the main noise alone, no parent ring to follow, a plain skin): the same
    // operations, with what holds for the skin read once.
    void RunClamped();
    // RunClamped's run of nRun rings of n vertices (spine vertices pRings, their amounts and
    // noise heights): their noise in one call, then each ring displaced and its seam closed.
    void DisplaceRun(const uint32_t* pRings, const float* pAmounts, const float* pHeights, int nRun, int n);
    // Ring j (with a start and two vertices or more) displaced.
    void DisplaceRing(const SSpineVertex& sv, size_t j);
    // The ring angles' cosines and sines and the noise's lattice cells of the vertex columns for
    // rings of n vertices (in groups of four, the last padded with the last displaced vertex).
    void RingTables(int n);
    // The groups of four of a ring of n's displaced vertices.
    int GroupCount(int n) const { return (n - m_nSeamSkip + 3) / 4; }
    // RunClamped's main noise of a run of nRun rings of n at the heights pHeights (GroupCount(n)
    // groups of four words a ring, a ring's groups after the ring before's): the node's kept
    // values where what they depend on holds, else made (through RingTables) and kept.
    const float* RunNoise(int n, const float* pHeights, int nRun);
    // The noise, started from its position on first use: a run whose kept values hold reads
    // none of its tables.
    const CGradientNoise& Noise();
    // The ring's noise at its height, for the noise that it reads.
    void RingNoise(float t, bool bMainHere, bool bFineHere);
    // A ring by the general form: any source, the fine noise, a parent ring to follow or a
    // subdivision skin.
    void DisplaceGeneral(const SSpineVertex& sv, float t, float fAmountHere, float fFineHere, bool bMainHere,
                         float fWeldScale, bool bParentRing);

    SpineVertexList& m_spine;
    CNodeSkin& m_skin;
    const SBranchWeld* m_pWeld;
    const int N;
    std::vector<float>* m_pSubdDisplacement;
    const bool m_bSubd;
    const bool m_bExtension;
    const SParentArm m_arm;
    STexCoordScratch& m_scratch;
    const float m_fAmount, m_fFineAmount;
    int m_nSource;
    // Read only where they are used: the mapping and the assets with a displacement asset as
    // the source, the fine scale with a fine amount.
    bool m_bFit = false;
    float m_u, m_vScale, m_fk, m_fFine = 0.0f;
    // The main noise where it is the source and has an amount; the fine noise where it has one.
    bool m_bMainNoise;
    CGradientNoise m_noise{2, 0.8f, 1.0f};
    // The position the noise's Init starts from (its tables depend on it alone), and whether
    // the noise is read and not yet started (Noise).
    SRandomPosition m_uNoiseStart = 0;
    bool m_bNoiseToInit = false;
    CBranchNode::SDisplacementNoise& m_kept;
    float m_o1 = 0.0f, m_o2 = 0.0f;
    const SSpineVertex* m_pParentLast;
    const CAssets* m_pAssets = nullptr;
    CBranchNode::SCurveSampler m_amountCurve, m_fineAmountCurve, m_sharpness, m_fineSharpness;
    bool m_bClampedSharpness;
    int m_nOctaves;
    // A plain skin's last ring vertex takes the first one's position afterwards, so it is not
    // displaced; a subdivision skin keeps every vertex's displacement.
    int m_nSeamSkip;
    // Whether an extension's rings may follow its parent's last ring (of their count).
    bool m_bParentRings;
    // The ring tables, kept while consecutive rings have the same count.
    int m_nTableCount = -1;
    int m_nGroups = 0;
};

CRingDisplacer::CRingDisplacer(const CBranchNode& node, SBranchLodRecord& record, const STextureMappingSettings& settings,
                               const SBranchWeld* pWeld, std::vector<float>* pSubdDisplacement,
                               CBranchNode::SDisplacementNoise& keptNoise, float fAmount, float fFineAmount)
    : m_spine(record.m_vSpine),
      m_skin(record.m_cSkin),
      m_pWeld(pWeld),
      N(pWeld != nullptr ? pWeld->m_nWeldSegments : 0),
      m_pSubdDisplacement(pSubdDisplacement),
      m_bSubd(pSubdDisplacement != nullptr),
      m_bExtension(node.IsExtension() && !settings.m_bFreeExtension),
      m_arm(node, settings),
      m_scratch(TexCoordScratch()),
      m_fAmount(fAmount),
      m_fFineAmount(fFineAmount),
      m_kept(keptNoise),
      m_amountCurve(node.CurveSampler(BranchValue::DISPLACEMENT_AMOUNT)),
      m_sharpness(node.CurveSampler(BranchValue::DISPLACEMENT_SHARPNESS))
{
    using namespace BranchValue;
    m_nSource = node.GetIntValue(DISPLACEMENT_SOURCE);
    m_u = node.GetFloatValue(DISPLACEMENT_U_SCALE);
    m_vScale = node.GetFloatValue(DISPLACEMENT_V_SCALE);
    m_fk = node.m_fBranchRadius != 0.0f ? Finite(node.m_fLength / node.m_fBranchRadius) : 0.0f;
    m_bMainNoise = m_nSource == -2 && m_fAmount != 0.0f;
    if (m_bMainNoise || m_fFineAmount != 0.0f)
    {
        SRandomPosition pos = 0;
        FoldSeed(pos, static_cast<uint32_t>(std::max(node.GetIntValue(DISPLACEMENT_SEED), 0)));
        m_uNoiseStart = pos;
        m_bNoiseToInit = true;
    }
    // The fine noise's column offsets, read only where it has an amount (a draw from the table
    // is a miss for most branches).
    if (m_fFineAmount != 0.0f)
    {
        m_fFine = node.GetFloatValue(DISPLACEMENT_FINE_SCALE);
        SRandomPosition offsetPos = 0;
        FoldSeed(offsetPos, static_cast<uint32_t>(std::max(node.GetIntValue(DISPLACEMENT_SEED), 0)));
        m_o1 = 2000.0f * DrawRandom(offsetPos) - 1000.0f;
        m_o2 = 2000.0f * DrawRandom(offsetPos) - 1000.0f;
    }
    m_pParentLast = m_arm.m_pSpine != nullptr ? &m_arm.m_pSpine->back() : nullptr;
    if (m_nSource != -2)
    {
        m_bFit = node.GetEnumValue(DISPLACEMENT_MAPPING) == 1;
        const CTreeModel* pModel = node.GetModel();
        m_pAssets = pModel != nullptr ? pModel->m_pAssets : nullptr;
    }
    m_bClampedSharpness = m_bMainNoise && PassesThrough(m_sharpness);
    // The fine curves are read only where the fine amount is not 0.
    if (m_fFineAmount != 0.0f)
    {
        m_fineAmountCurve = node.CurveSampler(DISPLACEMENT_FINE_AMOUNT);
        m_fineSharpness = node.CurveSampler(DISPLACEMENT_FINE_SHARPNESS);
    }
    m_nOctaves = m_noise.OctaveCount();
    m_nSeamSkip = m_bSubd ? 0 : 1;
    m_bParentRings = m_bExtension && m_pParentLast != nullptr && m_arm.m_pSkin != nullptr && m_pParentLast->m_nRingStart >= 0;
}

void CRingDisplacer::RingTables(int n)
{
    // The lists only grow: a shorter ring uses their first entries.
    const auto atLeast = [](auto& v, size_t uSize) {
        if (v.size() < uSize)
            v.resize(uSize);
    };
    m_nGroups = GroupCount(n);
    const float* const pCos = DisplacementColumnAngles(n, m_nSeamSkip);
    const float* const pSin = pCos + 4 * static_cast<size_t>(m_nGroups);
    const size_t uColumns = static_cast<size_t>(m_nGroups) * static_cast<size_t>(m_nOctaves);
    atLeast(m_scratch.vMainColumns, uColumns);
    atLeast(m_scratch.vMainNoise, 4 * static_cast<size_t>(m_nGroups));
    // The height records too: every noise read comes after a call here (a run whose kept noise
    // holds reads none).
    atLeast(m_scratch.vMainHeights, static_cast<size_t>(m_nOctaves));
    // Lattice cells only for the noise that is read; the fine lists only with a fine amount.
    const bool bFine = m_fFineAmount != 0.0f;
    if (bFine)
    {
        atLeast(m_scratch.vFineColumns, uColumns);
        atLeast(m_scratch.vFineNoise, 4 * static_cast<size_t>(m_nGroups));
        atLeast(m_scratch.vFineHeights, static_cast<size_t>(m_nOctaves));
    }
    const CGradientNoise& noise = Noise();
    for (int g = 0; g < m_nGroups; ++g)
    {
        const float* const pGroupCos = pCos + 4 * g;
        const float* const pGroupSin = pSin + 4 * g;
        float afX[4], afY[4];
        if (m_bMainNoise)
        {
#if defined(__SSE2__)
            const __m128 u = _mm_set1_ps(m_u);
            _mm_storeu_ps(afX, _mm_mul_ps(_mm_loadu_ps(pGroupCos), u));
            _mm_storeu_ps(afY, _mm_mul_ps(_mm_loadu_ps(pGroupSin), u));
#else
            for (int i = 0; i < 4; ++i)
            {
                afX[i] = pGroupCos[i] * m_u;
                afY[i] = pGroupSin[i] * m_u;
            }
#endif
            noise.Column4(afX, afY, m_scratch.vMainColumns.data() + g * m_nOctaves);
        }
        if (bFine)
        {
            for (int i = 0; i < 4; ++i)
            {
                afX[i] = pGroupCos[i] * m_fFine + m_o1;
                afY[i] = pGroupSin[i] * m_fFine + m_o2;
            }
            noise.Column4(afX, afY, m_scratch.vFineColumns.data() + g * m_nOctaves);
        }
    }
    m_nTableCount = n;
}

const float* CRingDisplacer::RunNoise(int n, const float* pHeights, int nRun)
{
    // The run's noise: two octaves at frequency 0.8, the seam vertex skipped (RunClamped takes
    // no subdivision skin), the main noise alone; answered as its main values through Clamped.
    uint32_t uUBits;
    std::memcpy(&uUBits, &m_u, sizeof(uUBits));
    CBranchNode::SDisplacementNoise& kept = m_kept;
    const size_t uHeights = static_cast<size_t>(nRun);
    const size_t uValues = 4 * static_cast<size_t>(GroupCount(n)) * uHeights;
    // A kept run leaves the ring tables as they are (m_nGroups stays their count's).
    if (kept.nRingCount == n && kept.uStart == m_uNoiseStart && kept.uUScaleBits == uUBits && kept.uHeights == uHeights &&
        std::memcmp(kept.Words() + uValues, pHeights, uHeights * sizeof(float)) == 0)
        return kept.Words();
    if (n != m_nTableCount)
        RingTables(n);
    if (kept.uRoom < uValues + uHeights)
    {
        kept.pWords.reset(new float[uValues + uHeights]);
        kept.uRoom = uValues + uHeights;
    }
    float* const pValues = kept.Words();
    std::copy_n(pHeights, uHeights, pValues + uValues);
    kept.uStart = m_uNoiseStart;
    kept.uUScaleBits = uUBits;
    kept.nRingCount = n;
    kept.uHeights = static_cast<uint32_t>(uHeights);
    // The lanes past a ring's displaced vertices repeat its last one (RingTables).
    Noise().Fractal3D4AtHeightsOfRing(m_scratch.vMainColumns.data(), n - m_nSeamSkip, pHeights, nRun,
                                      m_scratch.vMainHeights.data(), pValues);
    // Kept as the main values the runs read (the sharpness is Clamped).
#if defined(SYLVA_AVX_RUNS)
    if (AvxRuns())
    {
        RingDisplacement::ToClampedMainsAvx(pValues, uValues);
        return pValues;
    }
#endif
    RingDisplacement::ToClampedMains(pValues, uValues);
    return pValues;
}

const CGradientNoise& CRingDisplacer::Noise()
{
    if (m_bNoiseToInit)
    {
        // No lines asked for: the node's build asks for them (PrefetchTables) before the skin.
        SRandomPosition pos = m_uNoiseStart;
        m_noise.Init(pos, true, false);
        m_bNoiseToInit = false;
    }
    return m_noise;
}

void CRingDisplacer::RingNoise(float t, bool bMainHere, bool bFineHere)
{
    if (bMainHere)
        Noise().Fractal3D4AtHeight(m_scratch.vMainColumns.data(), m_nGroups, m_vScale * m_u * t * m_fk,
                                     m_scratch.vMainHeights.data(), m_scratch.vMainNoise.data());
    if (bFineHere)
        Noise().Fractal3D4AtHeight(m_scratch.vFineColumns.data(), m_nGroups, m_fFine * t * m_fk,
                                     m_scratch.vFineHeights.data(), m_scratch.vFineNoise.data());
}

// Whether skins of plain clamped rings are displaced in runs (RingDisplacement::SetRuns).
std::atomic<bool> s_bRunsAllowed{true};

void CRingDisplacer::Run()
{
    if (m_bClampedSharpness && m_fFineAmount == 0.0f && !m_bParentRings && !m_bSubd &&
        s_bRunsAllowed.load(std::memory_order_relaxed))
        return RunClamped();
    // No run kept: the build then asks for the noise's lines again.
    m_kept.nRingCount = -1;
    const size_t nSpine = m_spine.size();
    for (size_t j = 0; j < nSpine; ++j)
    {
        const SSpineVertex& sv = m_spine[j];
        if (sv.m_nRingStart < 0 || sv.m_nRingCount < 2)
            continue;
        if (m_pWeld == nullptr || j != 0)
            DisplaceRing(sv, j);
        CloseRingSeam(sv, m_skin);
    }
}

void CRingDisplacer::RunClamped()
{
    const size_t nSpine = m_spine.size();
    const SSpineVertex* const pSpine = m_spine.data();
    CSkinVertex* const pVertices = m_skin.m_pVertices;
    CSkinSideRecord* const pSides = m_skin.m_pSideRecords;
    const float fHeightScale = m_vScale * m_u, fk = m_fk;
    // The lists hold every ring, rounded up to eight for the curve's lanes, and eight more for
    // PlainRingsOfCount's stores.
    const size_t uRoom = ((nSpine + 7) & ~size_t(7)) + 8;
    if (m_scratch.vRunRings.size() < uRoom)
    {
        m_scratch.vRunRings.resize(uRoom);
        m_scratch.vRunAmounts.resize(uRoom);
        m_scratch.vRunHeights.resize(uRoom);
        m_scratch.vRunCountStarts.resize(uRoom + 1);
    }
    uint32_t* const pRings = m_scratch.vRunRings.data();
    float* const pAmounts = m_scratch.vRunAmounts.data();
    float* const pHeights = m_scratch.vRunHeights.data();
    uint32_t* const pCountStarts = m_scratch.vRunCountStarts.data();
    // The displaced rings in order (a weld's ring 0 is only closed): each one's spine vertex,
    // its t (in the amounts' list until the curve is sampled) and its noise height; where the
    // ring count changes, a new run starts.
    size_t j = 0;
    if (m_pWeld != nullptr && nSpine > 0)
    {
        const SSpineVertex& sv = pSpine[0];
        if (sv.m_nRingStart >= 0 && sv.m_nRingCount >= 2)
            CloseRingSeam(pVertices + sv.m_nRingStart, pSides + sv.m_nRingStart, sv.m_nRingCount);
        j = 1;
    }
    const SPlainRings lists{pRings, pAmounts, pHeights, pCountStarts};
#if defined(SYLVA_AVX_RUNS)
    const SPlainRingCounts counts = EightRingRuns() ? CollectPlainRingsAvx2(pSpine, j, nSpine, fHeightScale, fk, lists)
                                                    : CollectPlainRings(pSpine, j, nSpine, fHeightScale, fk, lists);
#else
    const SPlainRingCounts counts = CollectPlainRings(pSpine, j, nSpine, fHeightScale, fk, lists);
#endif
    const uint32_t uRings = counts.uRings, uCounts = counts.uCounts;
    if (uRings == 0)
        return;
    pCountStarts[uCounts] = uRings;
    // The amounts, m_fAmount times the curve at t, in lanes.
    CurveSamples(m_amountCurve, pAmounts, uRings);
    const bool bZero = ScaleFindingZero(pAmounts, uRings, m_fAmount);
    for (uint32_t c = 0; c < uCounts; ++c)
    {
        const uint32_t uBegin = pCountStarts[c], uEnd = pCountStarts[c + 1];
        const int n = pSpine[pRings[uBegin]].m_nRingCount;
        if (!bZero)
        {
            DisplaceRun(pRings + uBegin, pAmounts + uBegin, pHeights + uBegin, static_cast<int>(uEnd - uBegin), n);
            continue;
        }
        // A ring without an amount ends the run before it and is displaced alone.
        uint32_t uRun = uBegin;
        for (uint32_t r = uBegin; r < uEnd; ++r)
        {
            if (pAmounts[r] != 0.0f)
                continue;
            if (r > uRun)
                DisplaceRun(pRings + uRun, pAmounts + uRun, pHeights + uRun, static_cast<int>(r - uRun), n);
            const SSpineVertex& sv = pSpine[pRings[r]];
            DisplaceRing(sv, pRings[r]);
            CloseRingSeam(pVertices + sv.m_nRingStart, pSides + sv.m_nRingStart, n);
            uRun = r + 1;
        }
        if (uEnd > uRun)
            DisplaceRun(pRings + uRun, pAmounts + uRun, pHeights + uRun, static_cast<int>(uEnd - uRun), n);
    }
}

// A run's rings after its noise (pNoise: the main values, RunNoise): each ring displaced and its
// seam closed. n is the rings' count, nWeld the welded rings' count where the skin is welded (0
// where not).
struct SRunRings
{
    const uint32_t* pRings;
    const float* pAmounts;
    const float* pNoise;
    size_t uGroupWords;
    int nRun, n, nWeld;
    const SSpineVertex* pSpine;
    CSkinVertex* pVertices;
    CSkinSideRecord* pSides;
};

// Ring r of a run: its values for the displacement, its vertices and side records.
struct SRunRing
{
    RingDisplacement::SRing ring;
    const SSpineVertex* pSpineVertex;
    CSkinVertex* pRing;
    CSkinSideRecord* pSides;
};

// Whether ring r of the run is a welded ring, whose displacement fades in.
inline bool RunRingFades(const SRunRings& run, int r)
{
    return run.nWeld > 0 && static_cast<int>(run.pRings[r]) <= run.nWeld;
}

inline __attribute__((always_inline)) SRunRing RunRing(const SRunRings& run, int r)
{
    const uint32_t j = run.pRings[r];
    const SSpineVertex& sv = run.pSpine[j];
    SRunRing out;
    out.ring.centre = sv.m_vecPosition;
    out.ring.fScale = sv.m_fScale;
    out.ring.fAmount = run.pAmounts[r];
    out.ring.fWeldScale = RunRingFades(run, r) ? static_cast<float>(j) / run.nWeld : 1.0f;
    out.pSpineVertex = &sv;
    out.pRing = run.pVertices + sv.m_nRingStart;
    out.pSides = run.pSides + sv.m_nRingStart;
    return out;
}

#if defined(__SSE2__)
// The seam vertex after nDisplaced moved vertices takes the first one's V, as CloseRingSeam
// copies it.
inline __attribute__((always_inline)) void CloseRunRingSeamV(const SRunRing& r, int nDisplaced)
{
    const float fV = r.pRing[0].m_afTexCoords[1];
    r.pRing[nDisplaced].m_afTexCoords[1] = fV;
    r.pSides[nDisplaced].m_afTexCoords[1] = fV;
}

// The same with the first one's moved point.
inline __attribute__((always_inline)) void CloseRunRingSeam(const SRunRing& r, int nDisplaced, __m128 first)
{
    RingDisplacement::StoreMovedPoint(r.pRing[nDisplaced].Words(), first);
    CloseRunRingSeamV(r, nDisplaced);
}

// A ring of kDisplaced (3 or 4) displaced vertices moved by the scale factors in its lanes, then
// its seam closed. The centre's words and the one after them (not stored) in one load.
template <int kDisplaced>
inline __attribute__((always_inline)) void MoveRunRing(const SRunRing& r, __m128 scale)
{
    static_assert(offsetof(SSpineVertex, m_vecPosition) + 4 * sizeof(float) <= sizeof(SSpineVertex), "centre lanes");
    const __m128 first = RingDisplacement::MoveGroup<kDisplaced>(r.pRing, scale, _mm_loadu_ps(&r.pSpineVertex->m_vecPosition.x));
    CloseRunRingSeam(r, kDisplaced, first);
}
#endif

// Ring r of the run displaced and its seam closed. kDisplaced: the rings' displaced vertices
// (n - 1) where they are one group of known count (3 or 4), else 0.
template <int kDisplaced>
inline __attribute__((always_inline)) void DisplaceRunRing(const SRunRings& run, int r)
{
    const float* const pNoise = run.pNoise + static_cast<size_t>(r) * run.uGroupWords;
    const SRunRing ring = RunRing(run, r);
#if defined(__SSE2__)
    if constexpr (kDisplaced != 0)
    {
        MoveRunRing<kDisplaced>(ring, RingDisplacement::CClampedLanes(ring.ring).ScalesOfMain(_mm_loadu_ps(pNoise)));
        return;
    }
#endif
    RingDisplacement::DisplaceClamped<true>(ring.pRing, run.n - 1, pNoise, ring.ring);
    CloseRingSeam(ring.pRing, ring.pSides, run.n);
}

// Every ring of the run. The run's values are taken as a copy, which the stores to the skin
// cannot change.
template <int kDisplaced>
inline __attribute__((always_inline)) void DisplaceRunRingsBody(const SRunRings run)
{
    for (int r = 0; r < run.nRun; ++r)
        DisplaceRunRing<kDisplaced>(run, r);
}

// The run's rings by the body for their displaced count.
inline __attribute__((always_inline)) void DisplaceRunRingsByCount(const SRunRings& run)
{
    switch (run.n - 1)
    {
    case 3: return DisplaceRunRingsBody<3>(run);
    case 4: return DisplaceRunRingsBody<4>(run);
    default: return DisplaceRunRingsBody<0>(run);
    }
}

__attribute__((noinline)) void DisplaceRunRings(const SRunRings& run) { DisplaceRunRingsByCount(run); }

#if defined(SYLVA_AVX_RUNS)
// CloseRunRingSeam and MoveRunRing for code compiled for AVX (MoveGroupAvx, StoreMovedPointAvx).
__attribute__((target("avx"), always_inline)) inline void CloseRunRingSeamAvx(const SRunRing& r, int nDisplaced, __m128 first)
{
    float* const pSeam = r.pRing[nDisplaced].Words();
    RingDisplacement::StoreMovedPointAvx(pSeam, first, _mm_loadu_ps(pSeam));
    CloseRunRingSeamV(r, nDisplaced);
}

template <int kDisplaced>
__attribute__((target("avx"), always_inline)) inline void MoveRunRingAvx(const SRunRing& r, __m128 scale)
{
    const __m128 first =
        RingDisplacement::MoveGroupAvx<kDisplaced>(r.pRing, scale, _mm_loadu_ps(&r.pSpineVertex->m_vecPosition.x));
    CloseRunRingSeamAvx(r, kDisplaced, first);
}

// DisplaceRunRing of a one-group ring in the form for AVX (MoveRunRingAvx).
template <int kDisplaced>
__attribute__((target("avx"), always_inline)) inline void DisplaceRunRingAvx(const SRunRings& run, int r)
{
    const SRunRing ring = RunRing(run, r);
    const __m128 fMain = _mm_loadu_ps(run.pNoise + 4 * static_cast<size_t>(r));
    MoveRunRingAvx<kDisplaced>(ring, RingDisplacement::CClampedLanes(ring.ring).ScalesOfMain(fMain));
}

// Rings r to nEnd - 1 (none of them fading) in pairs, for DisplaceRunRingPairs; answers the ring
// after the last pair.
template <int kDisplaced>
__attribute__((target("avx"), always_inline)) inline int DisplaceRingPairsTo(const SRunRings& run, int r, int nEnd)
{
    for (; r + 1 < nEnd; r += 2)
    {
        const SRunRing a = RunRing(run, r), b = RunRing(run, r + 1);
        const __m256 scales = RingDisplacement::ScalesOfTwoFromMain<false>(
            _mm256_loadu_ps(run.pNoise + 4 * static_cast<size_t>(r)), a.ring, b.ring);
        MoveRunRingAvx<kDisplaced>(a, _mm256_castps256_ps128(scales));
        MoveRunRingAvx<kDisplaced>(b, _mm256_extractf128_ps(scales, 1));
    }
    return r;
}

// DisplaceRunRingsBody of one-group rings, their scale factors made two rings at a time in eight
// lanes (the rings' noise is four words each, one after the other); an odd last ring alone. The
// run's rings are in spine order, so the welded rings (which fade) come first.
template <int kDisplaced>
__attribute__((target("avx"), always_inline)) inline void DisplaceRunRingPairs(const SRunRings run)
{
    static_assert(kDisplaced == 3 || kDisplaced == 4, "one group a ring");
    assert(run.uGroupWords == 4);
    // The faded rings (a weld's few) one at a time, the others in pairs.
    int r = 0;
    for (; r < run.nRun && RunRingFades(run, r); ++r)
        DisplaceRunRingAvx<kDisplaced>(run, r);
    r = DisplaceRingPairsTo<kDisplaced>(run, r, run.nRun);
    if (r < run.nRun)
        DisplaceRunRingAvx<kDisplaced>(run, r);
}

// DisplaceRunRingsBody of rings of kDisplaced (5 to 8) displaced vertices, two groups a ring: a
// ring's scale factors made in the eight lanes of one register (ScalesOfEightFromMain), its groups
// moved by their known counts and its seam closed.
template <int kDisplaced>
__attribute__((target("avx"), always_inline)) inline void DisplaceTwoGroupRings(const SRunRings run)
{
    static_assert(kDisplaced >= 5 && kDisplaced <= 8, "two groups a ring");
    assert(run.uGroupWords == 8);
    const float* pNoise = run.pNoise;
    for (int r = 0; r < run.nRun; ++r, pNoise += 8)
    {
        const SRunRing ring = RunRing(run, r);
        const __m256 fMain = _mm256_loadu_ps(pNoise);
        const __m256 scales = RunRingFades(run, r) ? RingDisplacement::ScalesOfEightFromMain<true>(fMain, ring.ring)
                                                   : RingDisplacement::ScalesOfEightFromMain<false>(fMain, ring.ring);
        const __m128 centre = _mm_loadu_ps(&ring.pSpineVertex->m_vecPosition.x);
        const __m128 first = RingDisplacement::MoveGroupAvx<4>(ring.pRing, _mm256_castps256_ps128(scales), centre);
        RingDisplacement::MoveGroupAvx<kDisplaced - 4>(ring.pRing + 4, _mm256_extractf128_ps(scales, 1), centre);
        CloseRunRingSeamAvx(ring, kDisplaced, first);
    }
}

// The same operations compiled for AVX: its three-operand forms need fewer register copies,
// one-group rings go in pairs and two-group rings take their scale factors in eight lanes.
__attribute__((target("avx"), noinline)) void DisplaceRunRingsAvx(const SRunRings& run)
{
    switch (run.n - 1)
    {
    case 3: return DisplaceRunRingPairs<3>(run);
    case 4: return DisplaceRunRingPairs<4>(run);
    case 5: return DisplaceTwoGroupRings<5>(run);
    case 6: return DisplaceTwoGroupRings<6>(run);
    case 7: return DisplaceTwoGroupRings<7>(run);
    case 8: return DisplaceTwoGroupRings<8>(run);
    default: return DisplaceRunRingsBody<0>(run);
    }
}

#endif

void CRingDisplacer::DisplaceRun(const uint32_t* pRings, const float* pAmounts, const float* pHeights, int nRun, int n)
{
    const float* const pNoise = RunNoise(n, pHeights, nRun);
    const size_t uGroupWords = 4 * static_cast<size_t>(GroupCount(n));
    const SRunRings run{pRings, pAmounts, pNoise, uGroupWords, nRun, n, m_pWeld != nullptr ? N : 0,
                        m_spine.data(), m_skin.m_pVertices, m_skin.m_pSideRecords};
#if defined(SYLVA_AVX_RUNS)
    if (AvxRuns())
        return DisplaceRunRingsAvx(run);
#endif
    DisplaceRunRings(run);
}

inline void CRingDisplacer::DisplaceRing(const SSpineVertex& sv, size_t j)
{
    const int n = sv.m_nRingCount;
    const float t = sv.m_fParameter;
    // A zero amount scales its noise to nothing: neither it nor its curve is evaluated.
    const float fAmountHere = m_fAmount != 0.0f ? m_fAmount * m_amountCurve.SampleInLine(t) : 0.0f;
    const float fFineHere = m_fFineAmount != 0.0f ? m_fFineAmount * m_fineAmountCurve.SampleInLine(t) : 0.0f;
    const bool bMainHere = m_bMainNoise && fAmountHere != 0.0f;
    float fWeldScale = 1.0f;
    if (m_pWeld != nullptr && N > 0 && static_cast<int>(j) <= N)
        fWeldScale = static_cast<float>(j) / N;
    if (n != m_nTableCount)
        RingTables(n);
    RingNoise(t, bMainHere, fFineHere != 0.0f);
    const bool bParentRing = m_bParentRings && m_pParentLast->m_nRingCount == n;
    if (!bMainHere || fFineHere != 0.0f || bParentRing || m_bSubd)
    {
        DisplaceGeneral(sv, t, fAmountHere, fFineHere, bMainHere, fWeldScale, bParentRing);
        return;
    }
    // A ring displaced by the main noise alone on a plain skin: the general form's
    // operations on the main noise, with what holds for the ring read once (the fine term
    // is 0 times the ring's fine amount, as there); through a sharpness curve of the
    // identity shape in lanes.
    RingDisplacement::SRing ring;
    ring.centre = sv.m_vecPosition;
    ring.fScale = sv.m_fScale;
    ring.fAmount = fAmountHere;
    ring.fFineTerm = 0.0f * fFineHere;
    ring.fWeldScale = fWeldScale;
    CSkinVertex* const pRing = m_skin.m_pVertices + sv.m_nRingStart;
    if (m_bClampedSharpness)
        RingDisplacement::DisplaceClamped(pRing, n - m_nSeamSkip, m_scratch.vMainNoise.data(), ring);
    else
        RingDisplacement::DisplacePlain(pRing, n - m_nSeamSkip, m_scratch.vMainNoise.data(), ring,
                                        [this](float x) { return m_sharpness.Sample(x); });
}

void CRingDisplacer::DisplaceGeneral(const SSpineVertex& sv, float t, float fAmountHere, float fFineHere, bool bMainHere,
                                     float fWeldScale, bool bParentRing)
{
    const int n = sv.m_nRingCount;
    const CNodeSkin* pParentSkin = m_arm.m_pSkin;
    for (int l = 0; l < n - m_nSeamSkip; ++l)
    {
        const uint32_t uiIndex = static_cast<uint32_t>(sv.m_nRingStart + l);
        CSkinVertex& vertex = m_skin.m_pVertices[uiIndex];
        float fMain = 0.0f;
        if (bMainHere)
        {
            const float q = m_scratch.vMainNoise[l];
            fMain = m_sharpness.Sample((q + 0.81f) / 1.62f) * 1.62f - 0.81f;
        }
        else if (m_nSource != -2)
        {
            // Displacement assets are evaluated by the model's asset library; without one they
            // read as flat (0.5).
            float fValue = 0.5f;
            if (m_pAssets != nullptr)
                fValue = m_bFit ? m_pAssets->EvaluateDisplacement(
                                      m_nSource, static_cast<float>(l) / static_cast<float>(n - 1) * m_u, m_vScale * t)
                                : m_pAssets->EvaluateDisplacement(m_nSource, m_u * vertex.m_afTexCoords[0],
                                                                  m_vScale * vertex.m_afTexCoords[1]);
            fValue = Finite(fValue, 0.5f);
            fMain = (m_bFit ? fValue : m_sharpness.Sample(fValue)) - 0.5f;
        }
        float fFineNoise = 0.0f;
        if (fFineHere != 0.0f)
        {
            const float q2 = m_scratch.vFineNoise[l];
            fFineNoise = m_fineSharpness.Sample((q2 + 0.81f) / 1.62f) * 1.62f - 0.81f;
        }
        const float fTotal = Finite((fMain * fAmountHere + fFineNoise * fFineHere) * fWeldScale);
        const LumVector3 offset = vertex.m_vPosition - sv.m_vecPosition;
        float fScale = 1.0f + fTotal * sv.m_fScale;
        if (bParentRing)
        {
            const float fParentDist =
                (pParentSkin->m_pVertices[m_pParentLast->m_nRingStart + l].m_vPosition - m_pParentLast->m_vecPosition).Length();
            const float fOwnDist = offset.Length() * fScale;
            if (fParentDist > 0.0f && offset.Length() > 0.0f)
            {
                const float x = std::min(sv.m_fLength / fParentDist, 1.0f);
                const float fDist = fParentDist + (fOwnDist - fParentDist) * Sigmoid(x);
                fScale = fDist / offset.Length();
            }
        }
        const LumVector3 moved = sv.m_vecPosition + offset * Finite(fScale, 1.0f);
        if (m_bSubd)
        {
            const LumVector3 d = moved - vertex.m_vPosition;
            std::vector<float>& vDisplacement = *m_pSubdDisplacement;
            vDisplacement[3 * uiIndex] += d.x;
            vDisplacement[3 * uiIndex + 1] += d.y;
            vDisplacement[3 * uiIndex + 2] += d.z;
        }
        else
        {
            vertex.m_vPosition = moved;
            vertex.m_vLodPosition = moved;
        }
    }
}

}  // namespace

bool RingDisplacement::SetRuns(bool bRuns) { return s_bRunsAllowed.exchange(bRuns, std::memory_order_relaxed); }

bool RingDisplacement::SetAvxRuns(bool bAvx)
{
#if defined(SYLVA_AVX_RUNS)
    return s_bAvxRunsAllowed.exchange(bAvx, std::memory_order_relaxed);
#else
    (void)bAvx;
    return false;
#endif
}

void CBranchNode::ApplyTexCoordsAndDisplacement(SBranchLodRecord& record, const STextureMappingSettings& settings,
                                                bool bTexCoordsOnly, bool bVOnly)
{
    using namespace BranchValue;
    SpineVertexList& spine = record.m_vSpine;
    CNodeSkin& skin = record.m_cSkin;
    if (spine.empty())
    {
        m_fVRepeatFactor = 1.0f;
        return;
    }
    const bool bSubd = IsSubdSkin() && m_pSubdivision;
    if (bSubd)
        m_pSubdivision->m_vDisplacement.assign(static_cast<size_t>(skin.m_uiNumVertices) * 3u, 0.0f);
    if (bTexCoordsOnly)
        return WriteRingTexCoords(spine, skin, settings, ComputeBaseV(record, settings), bVOnly);
    // V per spine vertex, the texture coordinates, the wind data, the level-of-detail positions
    // and the side records are the radial profile's (BuildRadialProfile).
    const SBranchWeld* pWeld = IsWelded() ? ActiveWeld() : nullptr;
    if (pWeld != nullptr)
        ContinueWeldedV(spine, skin, pWeld->m_nWeldSegments);
    const float fAmount = GetFloatValue(DISPLACEMENT_AMOUNT), fFineAmount = GetFloatValue(DISPLACEMENT_FINE_AMOUNT);
    if ((IsExtension() && !settings.m_bFreeExtension) || fAmount != 0.0f || fFineAmount != 0.0f)
        CRingDisplacer(*this, record, settings, pWeld, bSubd ? &m_pSubdivision->m_vDisplacement : nullptr,
                       m_displacementNoise, fAmount, fFineAmount)
            .Run();
    else
        CloseRingSeams(spine, skin);
    if (bSubd)
        m_pSubdivision->m_vRingPointWeights.assign(m_pSubdivision->m_vCageRing.size(), 0.0f);
}

namespace {

// Lanes uCount on of nRows rows read as 0 (fewer than eight a row).
void ClearPadding(float* pRows, int nRows, size_t uStride, size_t uCount)
{
    static const float s_afZeros[SkinFrames::kSkinFrameInputRows] = {};
    static_assert(SkinFrames::kBlendFrameInputRows <= SkinFrames::kSkinFrameInputRows, "one row of zeros a row");
    SkinFrames::FillRows(pRows + uCount, uStride, nRows, static_cast<int>(uStride - uCount), s_afZeros);
}

#if LUM_CURVE_READ_VALUES8
// CurveSamples' loop of a read curve eight values at a time, for processors with AVX2: Values8 in
// line, a table's samples that are not finite made +0 in the same lanes (one call a list). With
// kFractions the samples are then held as BlendFractions' loop holds them (the same operations
// and operand order, so the same bits for NaN and -0 too).
template <bool kFractions>
__attribute__((target("avx2"), noinline)) void CurveSamplesEight(const SLumCurveRead& curve, float* pF, size_t uCount)
{
    // A copy, which the stores to pF cannot change.
    const SLumCurveRead read = curve;
    const __m256i exponent = _mm256_set1_epi32(0x7f800000);
    const bool bTable = read.m_pTable != nullptr;
    for (size_t i = 0; i < uCount; i += 8)
    {
        read.Values8(pF + i, pF + i);
        if (!bTable && !kFractions)
            continue;
        __m256 e = _mm256_loadu_ps(pF + i);
        if (bTable)
        {
            const __m256i bInfinite = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_castps_si256(e), exponent), exponent);
            e = _mm256_andnot_ps(_mm256_castsi256_ps(bInfinite), e);
        }
        if (kFractions)
            e = _mm256_min_ps(_mm256_set1_ps(0.99999f), _mm256_max_ps(_mm256_setzero_ps(), e));
        _mm256_storeu_ps(pF + i, e);
    }
}
#endif

// curve.SampleInLine at each of uCount places, in place: four or, where the processor has
// AVX2, eight places at a time through the curve's read form, the same bits (pF has room for
// uCount rounded up to eight).
void CurveSamples(const CBranchNode::SCurveSampler& curve, float* pF, size_t uCount)
{
#if defined(__SSE2__)
    if (curve.m_bRead)
    {
#if LUM_CURVE_READ_VALUES8
        if (SkinFrames::HasKernelPath(SkinFrames::EKernelPath::Wide))
            return CurveSamplesEight<false>(curve.m_read, pF, uCount);
#endif
        // SampleInLine keeps a line's sample, and a table's where it is finite (else +0).
        const __m128i exponent = _mm_set1_epi32(0x7f800000);
        const bool bTable = curve.m_read.m_pTable != nullptr;
        for (size_t i = 0; i < uCount; i += 4)
        {
            curve.m_read.Values4(pF + i, pF + i);
            if (!bTable)
                continue;
            const __m128 e = _mm_loadu_ps(pF + i);
            const __m128i bInfinite = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(e), exponent), exponent);
            _mm_storeu_ps(pF + i, _mm_andnot_ps(_mm_castsi128_ps(bInfinite), e));
        }
        return;
    }
#endif
    for (size_t i = 0; i < uCount; ++i)
        pF[i] = curve.SampleInLine(pF[i]);
}

// The blend's fractions: CurveSamples held to [0, 0.99999] as std::max(e, 0) then std::min(e,
// 0.99999) hold them (a NaN stays).
void BlendFractions(const CBranchNode::SCurveSampler& curve, float* pF, size_t uCount)
{
#if defined(__SSE2__) && LUM_CURVE_READ_VALUES8
    // Held in the samples' eight-lane loop.
    if (curve.m_bRead && SkinFrames::HasKernelPath(SkinFrames::EKernelPath::Wide))
        return CurveSamplesEight<true>(curve.m_read, pF, uCount);
#endif
    CurveSamples(curve, pF, uCount);
    size_t i = 0;
#if defined(__SSE2__)
    for (; i < uCount; i += 4)
    {
        const __m128 e = _mm_max_ps(_mm_setzero_ps(), _mm_loadu_ps(pF + i));
        _mm_storeu_ps(pF + i, _mm_min_ps(_mm_set1_ps(0.99999f), e));
    }
#endif
    for (; i < uCount; ++i)
        pF[i] = std::min(std::max(pF[i], 0.0f), 0.99999f);
}

// The rows of a skin's ring words, uRingStride (a multiple of eight) apart: rows 0-2 the spine
// direction, row 3 the weight (the seam curve's sample at the ring's place f before RingWords),
// row 4 the place f. After them the rings' spine positions, three rows uRingStride + 8 apart, four
// lanes of room before each (RingCentres the first).
size_t RingCentreStride(size_t uRingStride) { return uRingStride + 8; }
size_t RingWordsSize(size_t uRingStride) { return 5 * uRingStride + 3 * RingCentreStride(uRingStride); }
float* RingCentres(float* pWords, size_t uRingStride) { return pWords + 5 * uRingStride + 4; }

// Where the ring words' inputs go (GatherRingInputs' rows at pWords, the tips at pTips) and the
// count of tips found.
struct SRingInputRows
{
    float* pWords;
    size_t uRingStride;
    uint32_t* pTips;
    size_t uTips;
};

// Rows 3 and 4 (each ring's place) and the spine positions of the ring words of uRings rings,
// ring r spine vertex r; the rings of radius 0 (tips) listed in pTips, their count answered.
// Out of line: inside MakeFrames the loop's pointers would not stay in registers.
__attribute__((noinline)) size_t GatherRingInputs(const SSpineVertex* pSpine, const SFrameScratch::SRing* pRings,
                                                  size_t uRings, float* pWords, size_t uRingStride, uint32_t* pTips)
{
    float* const pSeam = pWords + 3 * uRingStride;
    float* const pPlaces = pWords + 4 * uRingStride;
    float* const pCx = RingCentres(pWords, uRingStride);
    float* const pCy = pCx + RingCentreStride(uRingStride);
    float* const pCz = pCy + RingCentreStride(uRingStride);
    size_t uTips = 0;
    for (size_t r = 0; r < uRings; ++r)
    {
        const SSpineVertex& sv = pSpine[r];
        pCx[r] = sv.m_vecPosition.x;
        pCy[r] = sv.m_vecPosition.y;
        pCz[r] = sv.m_vecPosition.z;
        const float f = pRings[r].f;
        pPlaces[r] = f;
        pSeam[r] = f;
        // Written every ring, counted at the tips.
        pTips[uTips] = static_cast<uint32_t>(r);
        uTips += sv.m_fRadius == 0.0f ? 1 : 0;
    }
    return uTips;
}

#if SKIN_FRAMES_WIDE_PATH
// RingWords' lanes eight rings at a time (the rows, their centres set beyond the ends), the same
// operations in each lane; makes every ring and answers uRings rounded up to eight.
__attribute__((target("avx2"), noinline)) size_t RingWordsWide(float* pWords, size_t uRingStride, size_t uRings, float s)
{
    float* const pX = pWords;
    float* const pY = pX + uRingStride;
    float* const pZ = pY + uRingStride;
    float* const pW = pZ + uRingStride;
    const float* const pPlaces = pW + uRingStride;
    const float* const pCx = RingCentres(pWords, uRingStride);
    const float* const pCy = pCx + RingCentreStride(uRingStride);
    const float* const pCz = pCy + RingCentreStride(uRingStride);
    const __m256 vS = _mm256_set1_ps(s), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    size_t r = 0;
    for (; r < uRings; r += 8)
    {
        const __m256 x = _mm256_sub_ps(_mm256_loadu_ps(pCx + r + 1), _mm256_loadu_ps(pCx + r - 1));
        const __m256 y = _mm256_sub_ps(_mm256_loadu_ps(pCy + r + 1), _mm256_loadu_ps(pCy + r - 1));
        const __m256 z = _mm256_sub_ps(_mm256_loadu_ps(pCz + r + 1), _mm256_loadu_ps(pCz + r - 1));
        const __m256 len =
            _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z)));
        const __m256 inv = _mm256_div_ps(one, len);
        const __m256 bPositive = _mm256_cmp_ps(len, zero, _CMP_GT_OQ);
        _mm256_storeu_ps(pX + r, _mm256_and_ps(bPositive, _mm256_mul_ps(x, inv)));
        _mm256_storeu_ps(pY + r, _mm256_and_ps(bPositive, _mm256_mul_ps(y, inv)));
        _mm256_storeu_ps(pZ + r, _mm256_and_ps(bPositive, _mm256_mul_ps(z, inv)));
        const __m256 f = _mm256_loadu_ps(pPlaces + r);
        _mm256_storeu_ps(pW + r, _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(vS, f), one), vS),
                                               _mm256_loadu_ps(pW + r)));
    }
    return r;
}
#endif

// The direction and weight rows of uRings rings from the other rows: the spine direction from
// the positions after and before the ring (the ring's own at either end) made unit as
// LumVector3::Normalized makes it; the weight (s f + 1 - s) times the seam sample (in row 3).
// Four (or, where the processor has AVX2, eight) rings at a time, each with the same bits; the
// lanes after the last ring are made and not read.
void RingWords(float* pWords, size_t uRingStride, size_t uRings, float s)
{
    float* const pX = pWords;
    float* const pY = pX + uRingStride;
    float* const pZ = pY + uRingStride;
    float* const pW = pZ + uRingStride;
    const float* const pPlaces = pW + uRingStride;
    float* const pCentres = RingCentres(pWords, uRingStride);
    const size_t uCentreStride = RingCentreStride(uRingStride);
    // The end rings are their own neighbours beyond the ends.
    for (size_t c = 0; c < 3; ++c)
    {
        float* const pRow = pCentres + c * uCentreStride;
        pRow[-1] = pRow[0];
        pRow[uRings] = pRow[uRings - 1];
    }
    const float* const pCx = pCentres;
    const float* const pCy = pCx + uCentreStride;
    const float* const pCz = pCy + uCentreStride;
    size_t r = 0;
#if SKIN_FRAMES_WIDE_PATH
    if (SkinFrames::HasKernelPath(SkinFrames::EKernelPath::Wide))
        r = RingWordsWide(pWords, uRingStride, uRings, s);
#endif
#if defined(__SSE2__)
    const __m128 vS = _mm_set1_ps(s), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const auto difference = [](const float* pRow, size_t k) {
        return _mm_sub_ps(_mm_loadu_ps(pRow + k + 1), _mm_loadu_ps(pRow + k - 1));
    };
    for (; r < uRings; r += 4)
    {
        const __m128 x = difference(pCx, r), y = difference(pCy, r), z = difference(pCz, r);
        const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        const __m128 inv = _mm_div_ps(one, len);
        const __m128 bPositive = _mm_cmpgt_ps(len, zero);
        _mm_storeu_ps(pX + r, _mm_and_ps(bPositive, _mm_mul_ps(x, inv)));
        _mm_storeu_ps(pY + r, _mm_and_ps(bPositive, _mm_mul_ps(y, inv)));
        _mm_storeu_ps(pZ + r, _mm_and_ps(bPositive, _mm_mul_ps(z, inv)));
        const __m128 f = _mm_loadu_ps(pPlaces + r);
        _mm_storeu_ps(pW + r, _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(vS, f), one), vS), _mm_loadu_ps(pW + r)));
    }
#endif
    for (; r < uRings; ++r)
    {
        const LumVector3 d = LumVector3{pCx[r + 1], pCy[r + 1], pCz[r + 1]} - LumVector3{pCx[r - 1], pCy[r - 1], pCz[r - 1]};
        const LumVector3 direction = d.Normalized();
        pX[r] = direction.x;
        pY[r] = direction.y;
        pZ[r] = direction.z;
        pW[r] = (s * pPlaces[r] + 1.0f - s) * pW[r];
    }
}

// The record of the ring of spine vertex j (a start and two vertices or more) of a spine of nSpine
// vertices whose last has length fTotal: its samples, the most of its count and the next
// vertex's, and its fraction of the spine's length.
inline SFrameScratch::SRing RingRecord(const SSpineVertex* pSpine, size_t nSpine, size_t j, float fTotal)
{
    const int nSamples = std::max(pSpine[j].m_nRingCount, pSpine[j + 1 < nSpine ? j + 1 : nSpine - 1].m_nRingCount);
    return {j, nSamples, fTotal > 0.0f ? pSpine[j].m_fLength / fTotal : 0.0f};
}

#if SKIN_FRAMES_WIDE_PATH
// CFramePass::CollectRings' loop eight spine vertices at a time while each of them is a ring:
// their ring starts and counts, the next vertex's count and their lengths from four-word loads
// of each vertex, transposed (a group past the last vertex loads the last one again in those
// lanes, which are left out), its samples added to uSamples and its layout to bWhole. Answers the
// first spine vertex not taken (the loop takes it on): ring r is spine vertex r below it, and
// the rings' records are not written (CFramePass::Rings writes them where a step reads them).
// On the way, the ring words' inputs of the vertices taken as GatherRingInputs makes them
// (ring r spine vertex r, as in a skin whose every spine vertex is a ring): their positions,
// places and tips, the lanes past the last spine vertex 0.
__attribute__((target("avx2"), noinline)) size_t CollectRingsWide(const SSpineVertex* pSpine, size_t nSpine, float fTotal,
                                                                size_t& uSamples, bool& bWhole, SRingInputRows& inputs)
{
    static_assert(offsetof(SSpineVertex, m_vecPosition) == 21 * sizeof(float) &&
                      offsetof(SSpineVertex, m_fLength) == 28 * sizeof(float) &&
                      offsetof(SSpineVertex, m_fRadius) == 31 * sizeof(float) &&
                      offsetof(SSpineVertex, m_nRingStart) == 33 * sizeof(float) &&
                      offsetof(SSpineVertex, m_nRingCount) == 34 * sizeof(float),
                  "the spine vertex's words");
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i spine = _mm256_set1_epi32(static_cast<int>(nSpine));
    const __m256i first = _mm256_set1_epi32(pSpine->m_nRingCount), toNext = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
    const __m256i minusOne = _mm256_set1_epi32(-1), one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    const __m256 total = _mm256_set1_ps(fTotal), bLength = _mm256_castsi256_ps(_mm256_set1_epi32(fTotal > 0.0f ? -1 : 0));
    __m256i whole = _mm256_set1_epi32(-1), samples = zero;
    float* const pSeam = inputs.pWords + 3 * inputs.uRingStride;
    float* const pPlaces = inputs.pWords + 4 * inputs.uRingStride;
    float* const pCx = RingCentres(inputs.pWords, inputs.uRingStride);
    float* const pCy = pCx + RingCentreStride(inputs.uRingStride);
    float* const pCz = pCy + RingCentreStride(inputs.uRingStride);
    const size_t uLast = nSpine - 1;
    size_t uTips = 0;
    size_t j = 0;
    for (; j < nSpine; j += 8)
    {
        const float* apWords[8];
        for (size_t k = 0; k < 8; ++k)
            apWords[k] = reinterpret_cast<const float*>(pSpine + std::min(j + k, uLast));
        const __m256i vertex = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(j)), lane);
        const __m256i bIn = _mm256_cmpgt_epi32(spine, vertex);
        const __m256 bInWords = _mm256_castsi256_ps(bIn), zeroWords = _mm256_setzero_ps();
        // Words 31-34: radius, second radius, ring start and count.
        const SSpineRows ring = SpineWordRows(apWords, 31);
        const __m256i starts = _mm256_castps_si256(ring.a[2]), counts = _mm256_castps_si256(ring.a[3]);
        // Every vertex of the group a ring, or the loop takes the group one by one.
        const __m256i bRing = _mm256_and_si256(_mm256_cmpgt_epi32(starts, minusOne), _mm256_cmpgt_epi32(counts, one));
        if (!_mm256_testc_si256(bRing, bIn))
            break;
        // The next vertex's count: the next lane's, the last lane's from the vertex after the group.
        const __m256i next = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(counts, toNext),
                                                _mm256_set1_epi32(pSpine[std::min(j + 8, uLast)].m_nRingCount), 0x80);
        const SSpineRows position = SpineWordRows(apWords, 21);
        const __m256 lengths = SpineWordRows(apWords, 28).a[0];
        const __m256i bLayout = _mm256_and_si256(_mm256_cmpeq_epi32(counts, first),
                                                 _mm256_cmpeq_epi32(starts, _mm256_mullo_epi32(vertex, first)));
        whole = _mm256_and_si256(whole, _mm256_or_si256(bLayout, _mm256_xor_si256(bIn, minusOne)));
        const __m256i nSamples = _mm256_and_si256(_mm256_max_epi32(counts, next), bIn);
        samples = _mm256_add_epi32(samples, nSamples);
        const __m256i f = _mm256_castps_si256(
            _mm256_and_ps(_mm256_and_ps(_mm256_div_ps(lengths, total), bLength), bInWords));
        _mm256_storeu_ps(pCx + j, _mm256_and_ps(position.a[0], bInWords));
        _mm256_storeu_ps(pCy + j, _mm256_and_ps(position.a[1], bInWords));
        _mm256_storeu_ps(pCz + j, _mm256_and_ps(position.a[2], bInWords));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pPlaces + j), f);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pSeam + j), f);
        const __m256 radius = ring.a[0];
        for (uint32_t uiTips = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(radius, zeroWords, _CMP_EQ_OQ), bInWords)));
             uiTips != 0; uiTips &= uiTips - 1)
            inputs.pTips[uTips++] = static_cast<uint32_t>(j) + static_cast<uint32_t>(__builtin_ctz(uiTips));
    }
    inputs.uTips = uTips;
    alignas(32) int32_t anSamples[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(anSamples), samples);
    for (int32_t n : anSamples)
        uSamples += static_cast<size_t>(static_cast<uint32_t>(n));
    bWhole = bWhole && _mm256_testc_si256(whole, _mm256_set1_epi32(-1));
    return std::min(j, nSpine);
}
#endif

// One ComputeSkinFrames: the skin, its rings and the kernels' rows, shared by its stages.
class CFramePass
{
public:
    CFramePass(const SpineVertexList& spine, CNodeSkin& skin) : m_spine(spine), m_skin(skin), m_scratch(FrameScratch()) {}

    // The rings with a start and two vertices or more, and the rows for their samples.
    void CollectRings();
    // The frame kernel's input rows, ring after ring, then the kernel (the tangents only where
    // they are kept: not for a weld's blend that replaces every vertex's frame at once).
    void MakeFrames(float s, const CBranchNode::SCurveSampler& seamCurve, bool bFlipped, const SBranchWeld* pWeld);
    // The frames to their vertices (a skin without a weld).
    void StoreFrames() const;
    // A welded skin: its frames blended towards the weld ring's; bKeepUnlit keeps ring 0's
    // frames before the blend in the weld for a refresh from the parent's surface. The kernel
    // asks for the lines of blendSkin's vertices and side records at its last count as it runs
    // (the weld blend skin's block, last written a compute ago and written later in the same
    // build).
    void BlendWeldFrames(SBranchWeld& weld, const CBranchNode::SCurveSampler& blendCurve, bool bKeepUnlit,
                         const CNodeSkin& blendSkin);
    // The count of every ring where the skin's rings are its spine vertices, of one count, one
    // after another from vertex 0 (CollectRings); else 0.
    int EvenCount() const { return m_nWhole; }

private:
    // The rings' records. Most skins' steps read none, so CollectRingsWide leaves those of the
    // rings it takes unwritten: they are written at the first read.
    const SFrameScratch::SRing* Rings()
    {
        if (m_uUnwrittenRings != 0)
            WriteUnwrittenRings();
        return m_pRings;
    }
    __attribute__((noinline)) void WriteUnwrittenRings()
    {
        SFrameScratch::SRing* const pRings = m_scratch.m_vRings.data();
        for (size_t j = 0; j < m_uUnwrittenRings; ++j)
            pRings[j] = RingRecord(m_spine.data(), m_spine.size(), j, m_spine.back().m_fLength);
        m_uUnwrittenRings = 0;
    }
    const SSpineVertex& Next(size_t j) const { return m_spine[j + 1 < m_spine.size() ? j + 1 : m_spine.size() - 1]; }
    // While every lane is its vertex the lanes' vertices are not written: the lanes before the
    // first that is not get theirs then.
    void EndIdentity(size_t uLanes)
    {
        if (!m_bIdentity)
            return;
        for (size_t q = 0; q < uLanes; ++q)
            m_pVertex[q] = static_cast<uint32_t>(q);
        m_bIdentity = false;
    }
    // The ring words' block and the tips' list for uRings rings, at the words' stride.
    SRingInputRows RingInputBlock(size_t uRings)
    {
        const size_t uRingStride = (uRings + 7) & ~size_t(7);
        if (m_scratch.m_vRingWords.size() < RingWordsSize(uRingStride) || m_scratch.m_vTips.size() < uRings)
            m_scratch.GrowRingInputs(RingWordsSize(uRingStride), uRings);
        return {m_scratch.m_vRingWords.data(), uRingStride, m_scratch.m_vTips.data(), 0};
    }
    // The ring words' inputs of a skin whose every spine vertex is a ring (ring r spine vertex
    // r), where CollectRings did not make them on the way.
    __attribute__((noinline)) SRingInputRows GatheredRingInputs()
    {
        SRingInputRows inputs = RingInputBlock(m_uRings);
        inputs.uTips =
            GatherRingInputs(m_spine.data(), Rings(), m_uRings, inputs.pWords, inputs.uRingStride, inputs.pTips);
        return inputs;
    }
    // Rows 6-8 of every ring's samples, the ring's fallback normal.
    void FallbackRows();
    // Whether a weld whose ring 0 has nWeldCount vertices blends every vertex in place, the
    // skin's rings of one count at once (BlendInputsWhole): the skin is one block of rings of
    // one count, ring 0 blended in full.
    bool BlendsWhole(int nWeldCount) const { return m_nWhole > 0 && m_uRings >= 2 && nWeldCount >= m_nWhole; }
    // Input rows 0-5 of the samples of a ring whose count differs from a neighbour's, or
    // whose radius is 0 (a tip: the tangents turn with the spine frame).
    void RingSampleInputs(const SFrameScratch::SRing& ring, size_t& p);
    // Word c of the vertex's normal (0-2) or binormal (3-5) as the frames left it.
    float FrameWord(uint32_t uiVertex, int c) const
    {
        if (m_bIdentity)
            return m_pOut[static_cast<size_t>(c) * m_uStride + uiVertex];
        const uint32_t uiLane = m_pLane[uiVertex];
        if (uiLane == kNoLane)
        {
            const CSkinVertex& vertex = m_skin.m_pVertices[uiVertex];
            return c < 3 ? (&vertex.m_vNormal.x)[c] : (&vertex.m_vBinormal.x)[c - 3];
        }
        return m_pOut[static_cast<size_t>(c) * m_uStride + uiLane];
    }
    LumVector3 FrameNormal(uint32_t uiVertex) const { return {FrameWord(uiVertex, 0), FrameWord(uiVertex, 1), FrameWord(uiVertex, 2)}; }
    LumVector3 FrameBinormal(uint32_t uiVertex) const { return {FrameWord(uiVertex, 3), FrameWord(uiVertex, 4), FrameWord(uiVertex, 5)}; }
    // The vertices with a target: ring 0 up to the weld ring's count; the other rings when the
    // first ring has vertices.
    int Blended(const SFrameScratch::SRing& ring, int n0, int nWeldCount) const
    {
        const int n = m_spine[ring.j].m_nRingCount;
        return ring.j == 0 ? std::min(n, nWeldCount) : (n0 < 1 ? 0 : n);
    }
    // The blend's input rows (targets and fractions; the frames too unless the blend is in place).
    void BlendInputs(SBranchWeld& weld, const CBranchNode::SCurveSampler& blendCurve, bool bKeepUnlit, int n0);
    // The same for an in-place blend of a skin of rings of one count n, ring 0 blended in full:
    // the rows of rings 1 on at once.
    void BlendInputsWhole(SBranchWeld& weld, const CBranchNode::SCurveSampler& blendCurve, bool bKeepUnlit, int n);
    // Ring 0's frames before the blend.
    void KeepRing0Frames(int n0);
    // The targets of rings of n vertices: ring 0's frames spread over the count, six rows of the
    // count at m_vTargets (ring 0's n0 frames as KeepRing0Frames kept them, or as given).
    void TargetTable(int n, int n0);
    template <typename FNormal, typename FBinormal>
    void TargetTable(int n, int n0, const FNormal& ring0Normal, const FBinormal& ring0Binormal);
    // TargetTable(n, n) of ring 0's frames in the kernel's rows where every lane is its vertex:
    // the same places and operations, word by word.
    void TargetTableFromRows(int n);
    // The blend kernel, and every vertex's last frame or blended frame to it.
    void StoreBlendedFrames(int n0, int nWeldCount);

    // The lane of each vertex's last sample where the lane is not the vertex (kNoLane where none
    // has it, kBlendedLane where the blend writes it).
    static constexpr uint32_t kNoLane = UINT32_MAX, kBlendedLane = UINT32_MAX - 1;

    const SpineVertexList& m_spine;
    CNodeSkin& m_skin;
    SFrameScratch& m_scratch;
    const SFrameScratch::SRing* m_pRings = nullptr;
    size_t m_uRings = 0;
    // The first rings whose records are not written yet (CollectRingsWide; ring r spine vertex r).
    size_t m_uUnwrittenRings = 0;
    size_t m_uSamples = 0;
    size_t m_uStride = 0;
    float* m_pIn = nullptr;
    float* m_pOut = nullptr;
    uint32_t* m_pVertex = nullptr;
    uint32_t* m_pLane = nullptr;
    bool m_bIdentity = true;
    bool m_bFlipped = false;
    // The skin's position rows (MakeFrames).
    const float* m_pPos = nullptr;
    size_t m_uPosStride = 0;
    // A whole skin's ring places f, a multiple of eight lanes (MakeFrames).
    const float* m_pPlaces = nullptr;
    // Only ring 0's frames made yet (MakeFrames): the others are made with the blend, in place.
    bool m_bDeferred = false;
    // The ring words of a skin of rings of one count (RingWords; MakeFrames) at their stride.
    const float* m_pWords = nullptr;
    size_t m_uRingStride = 0;
    // The ring words' inputs CollectRings made for every spine vertex as a ring, where it did
    // (else no words).
    SRingInputRows m_ringInputs = {};
    // The deferred blend reads its per-ring inputs from the ring words (SkinFrames::SRingInputs):
    // SkinFrameRows' rows 9-12 hold at most the first eight lanes' rings (none where ring 0's
    // frames were made from the words, whose up rows 3-5 are then not made either), the blend's
    // target rows ring 0 only. A pass that reads those rows makes them first (AllRingRows, UpRows).
    bool m_bRingWords = false;
    // Rows 9-12 of every ring from the ring words (where at most the first lanes' were written).
    void AllRingRows()
    {
        if (!m_bRingWords)
            return;
        SkinFrames::RingRows(m_pIn + 9 * m_uStride, m_uStride, static_cast<int>(m_uRings), m_nWhole, m_pWords, m_uRingStride);
        m_bRingWords = false;
    }
    // The count of every ring where the skin's rings are its spine vertices, of one count, one
    // after another from vertex 0; else 0.
    int m_nWhole = 0;
    // The blend's rows, its lanes' vertices and its lane count.
    size_t m_uBlended = 0;
    size_t m_uBlendStride = 0;
    bool m_bBlendInPlace = false;
    float* m_pBlendIn = nullptr;
    uint32_t* m_pBlendVertex = nullptr;
};

void CFramePass::CollectRings()
{
    const size_t nSpine = m_spine.size();
    const float fTotal = m_spine.back().m_fLength;
    std::vector<SFrameScratch::SRing>& vRings = m_scratch.m_vRings;
    if (vRings.size() < nSpine)
        vRings.resize(nSpine);
    // Every ring's samples in one block of kernel rows, ring after ring: sample k of a ring with
    // n vertices and a next ring of m samples max(n, m) of them.
    // Whether every spine vertex is a ring of one count, one after another from vertex 0.
    const int nFirstCount = m_spine[0].m_nRingCount;
    bool bWhole = true;
    size_t r = 0, uSamples = 0;
    // In locals: the rings' stores could otherwise be this pass's members.
    const SSpineVertex* const pSpine = m_spine.data();
    SFrameScratch::SRing* const pRings = vRings.data();
    size_t j = 0;
#if SKIN_FRAMES_WIDE_PATH
    if (nSpine < (size_t(1) << 24) && SkinFrames::HasKernelPath(SkinFrames::EKernelPath::Wide))
    {
        SRingInputRows inputs = RingInputBlock(nSpine);
        j = CollectRingsWide(pSpine, nSpine, fTotal, uSamples, bWhole, inputs);
        // Word by word: a copy in sixteen-byte reads would wait for the ring rows' stores
        // to land, as the tip count was just stored.
        if (j == nSpine)
        {
            static_assert(sizeof(SRingInputRows) == 2 * sizeof(void*) + 2 * sizeof(size_t), "every field copied");
            m_ringInputs.pWords = inputs.pWords;
            m_ringInputs.uRingStride = inputs.uRingStride;
            m_ringInputs.pTips = inputs.pTips;
            m_ringInputs.uTips = inputs.uTips;
        }
        r = j;
        m_uUnwrittenRings = j;
    }
#endif
    for (; j < nSpine; ++j)
    {
        const SSpineVertex& sv = pSpine[j];
        if (sv.m_nRingStart < 0 || sv.m_nRingCount < 2)
        {
            bWhole = false;
            continue;
        }
        bWhole &= sv.m_nRingCount == nFirstCount && sv.m_nRingStart == static_cast<int>(j) * nFirstCount;
        const SFrameScratch::SRing ring = RingRecord(pSpine, nSpine, j, fTotal);
        pRings[r++] = ring;
        uSamples += static_cast<size_t>(ring.nSamples);
    }
    m_uSamples += uSamples;
    m_pRings = pRings;
    m_uRings = r;
    m_nWhole = bWhole && m_uSamples == m_skin.m_uiNumVertices ? nFirstCount : 0;
    m_uStride = RowCount(static_cast<int>(m_uSamples));
    // Room after the frame rows for the blend's rows: a skin whose every vertex is blended, in
    // order, blends in place (BlendInputs).
    m_pIn = SFrameScratch::Rows(m_scratch.m_vRows, SkinFrames::kSkinFrameInputRows + SkinFrames::kBlendFrameInputRows,
                                m_uStride);
    m_pOut = m_pIn + SkinFrames::kSkinFrameInputRows * m_uStride;
    m_pVertex = SFrameScratch::Vertices(m_scratch.m_vVertices, m_uSamples);
}

void CFramePass::MakeFrames(float s, const CBranchNode::SCurveSampler& seamCurve, bool bFlipped, const SBranchWeld* pWeld)
{
    const size_t uStride = m_uStride;
    float* const pIn = m_pIn;
    // The skin's positions in rows, for the rings whose samples are their vertices; each row
    // has a ring and eight lanes of room on either side for a skin of rings of one count
    // (CopyEndRings).
    const int nWhole = m_nWhole;
    const size_t uRoom = 8 + static_cast<size_t>(nWhole);
    const size_t uPosStride = static_cast<size_t>(m_skin.m_uiNumVertices) + 2 * uRoom;
    if (m_scratch.m_vPositions.size() < 3 * uPosStride)
        m_scratch.m_vPositions.resize(3 * uPosStride);
    float* const pPos = m_scratch.m_vPositions.data() + uRoom;
    m_pPos = pPos;
    m_uPosStride = uPosStride;
    // The rows' lanes past the samples keep what the last skin left there: the kernels make those
    // lanes and no frame, blend or fallback test takes them.
    SkinFrames::GatherPositionRows(m_skin.m_pVertices, m_skin.m_uiNumVertices, pPos, uPosStride);
    const int nVertexCount = static_cast<int>(std::min<uint32_t>(m_skin.m_uiNumVertices, INT32_MAX));
    // Whether the blend will replace every frame: ring 0's frames are then made first (the
    // blend's targets), the others with the blend, their up vectors from the positions.
    const bool bTangents = pWeld == nullptr || !BlendsWhole(static_cast<int>(pWeld->RingCount()));
    // Most skins: every spine vertex a ring of one count, one after another from vertex 0. Their
    // tangents and up vectors are made for the whole skin at once (a tip ring's tangents, of
    // radius 0, again in the ring loop after it).
    bool bFirstFromWords = false;
    if (nWhole > 0)
    {
        SkinFrames::CopyEndRings(pPos, uPosStride, static_cast<int>(m_uRings), nWhole);
        SkinFrames::SkinTangentRows(pPos, uPosStride, static_cast<int>(m_uRings), nWhole, pIn, uStride,
                                    SkinFrames::BestKernelPath(), bTangents);
        // Each ring's words of rows 9-12 first in rows of their own (RingWords), from its spine
        // vertex (ring r is spine vertex r: every spine vertex is a ring here); a tip ring
        // (radius 0) of the block: its tangents turn with the spine frame, its up vectors are the
        // block's.
        const SSpineVertex* const pSpine = m_spine.data();
        const size_t un = static_cast<size_t>(nWhole);
        const size_t uRings = m_uRings;
        // Every spine vertex is a ring here: where CollectRings made the inputs, they are these
        // rings'.
        const SRingInputRows inputs = m_ringInputs.pWords != nullptr ? m_ringInputs : GatheredRingInputs();
        float* const pWords = inputs.pWords;
        const size_t uRingStride = inputs.uRingStride;
        if (nWhole <= 8)
            for (size_t t = 0; t < inputs.uTips; ++t)
            {
                const size_t r = inputs.pTips[t];
                SkinFrames::TurnedRowsEight(pSpine[r].m_matFrame.m_af, m_scratch.TurnRows(nWhole), nWhole, pIn + r * un,
                                            uStride);
            }
        else
            for (size_t t = 0; t < inputs.uTips; ++t)
            {
                const size_t r = inputs.pTips[t];
                SkinFrames::TurnedRows(pSpine[r].m_matFrame.m_af, m_scratch.Turns(nWhole), nWhole, pIn + r * un, uStride);
            }
        CurveSamples(seamCurve, pWords + 3 * uRingStride, uRings);
        m_pPlaces = pWords + 4 * uRingStride;
        RingWords(pWords, uRingStride, uRings, s);
        m_pWords = pWords;
        m_uRingStride = uRingStride;
        // A deferred blend of rings of up to eight vertices reads the ring words itself.
        m_bRingWords = !bTangents && nWhole <= SkinFrames::kMostRingInputLanes;
        // Ring 0's frames below read the first eight lanes' rings from the words themselves; else
        // those lanes' rows now, which ring 0's frames read.
        bFirstFromWords = m_bRingWords && uRings * un >= 8;
        if (!bFirstFromWords)
            SkinFrames::RingRows(pIn + 9 * uStride, uStride, static_cast<int>(uRings), nWhole, pWords, uRingStride);
    }
    // The other skins ring by ring.
    size_t p = 0;
    const SFrameScratch::SRing* const pRings = nWhole == 0 ? Rings() : nullptr;
    for (size_t r = 0; nWhole == 0 && r < m_uRings; ++r)
    {
        const SFrameScratch::SRing& ring = pRings[r];
        const SSpineVertex& sv = m_spine[ring.j];
        const int n = sv.m_nRingCount;
        const SSpineVertex& prevRing = m_spine[ring.j == 0 ? 0 : ring.j - 1];
        const SSpineVertex& nextRing = Next(ring.j);
        const float w = (s * ring.f + 1.0f - s) * seamCurve.SampleInLine(ring.f);
        const LumVector3 spineDirection = (nextRing.m_vecPosition - prevRing.m_vecPosition).Normalized();
        // Rows 9-12; the fallback rows only where a normal needs them (FallbackRows).
        const float afRing[4] = {spineDirection.x, spineDirection.y, spineDirection.z, w};
        // Rings of one count (most of them) match vertex k to vertex k of their neighbours.
        if (n == nextRing.m_nRingCount && n == prevRing.m_nRingCount && sv.m_fRadius != 0.0f)
        {
            // The ring's tangents and up vectors from the position rows, lane by lane, where
            // the three rings lie inside the skin.
            const int nStart = sv.m_nRingStart, nNextStart = nextRing.m_nRingStart, nPrevStart = prevRing.m_nRingStart;
            if (p != static_cast<size_t>(nStart))
                EndIdentity(p);
            if (nNextStart >= 0 && nPrevStart >= 0 && std::max(nStart, std::max(nNextStart, nPrevStart)) <= nVertexCount - n)
                SkinFrames::RingTangentRows(pPos, uPosStride, nStart, nNextStart, nPrevStart, n, pIn + p, uStride);
            else
                SkinFrames::RingTangentRowsPlain(m_skin.m_pVertices, nStart, nNextStart, nPrevStart, n, pIn + p, uStride);
            for (int i = 0; i < n && !m_bIdentity; ++i)
                m_pVertex[p + static_cast<size_t>(i)] = static_cast<uint32_t>(nStart + i);
            SkinFrames::FillRows<4>(pIn + 9 * uStride + p, uStride, n, afRing);
            p += static_cast<size_t>(n);
            continue;
        }
        SkinFrames::FillRows(pIn + 9 * uStride + p, uStride, 4, ring.nSamples, afRing);
        RingSampleInputs(ring, p);
    }
    // Sample q is vertex q for every vertex of the skin (rings of one count, most skins).
    if (m_uSamples != m_skin.m_uiNumVertices)
        EndIdentity(m_uSamples);
    m_bFlipped = bFlipped;
    if (!bTangents)
    {
        // Ring 0's frames now, for the blend's targets; the others with the blend itself. A blend
        // from the ring words takes the frames of these lanes as they are: each lane checked.
        const size_t uRing0 = std::min(RowCount(nWhole), uStride);
        if (bFirstFromWords)
            m_bDeferred = SkinFrames::FirstRingFrames(pIn, pPos, uPosStride, nWhole, m_pWords, m_uRingStride, m_pOut,
                                                      uStride, std::min(uRing0, m_uSamples), bFlipped);
        else
        {
            SkinFrames::FewUpRows(pPos, uPosStride, nWhole, pIn + 3 * uStride, uStride, uRing0);
            const size_t uChecked = m_bRingWords ? uRing0 : static_cast<size_t>(nWhole);
            m_bDeferred = SkinFrames::SkinFrameRowsWithoutFallback(pIn, m_pOut, uStride, uRing0,
                                                                   std::min(uChecked, m_uSamples), bFlipped, false);
        }
        if (m_bDeferred)
            return;
        SkinFrames::UpRows(pPos, uPosStride, nWhole, pIn + 3 * uStride, uStride, uStride);
        AllRingRows();
    }
    else if (SkinFrames::SkinFrameRowsWithoutFallback(pIn, m_pOut, uStride, uStride, m_uSamples, bFlipped, true))
        return;
    FallbackRows();
    SkinFrames::SkinFrameRows(pIn, m_pOut, uStride, uStride, bFlipped);
}

void CFramePass::FallbackRows()
{
    // Each ring's samples in order: the direction from the ring's centre to its first vertex.
    size_t p = 0;
    const SFrameScratch::SRing* const pRings = Rings();
    for (size_t r = 0; r < m_uRings; ++r)
    {
        const SFrameScratch::SRing& ring = pRings[r];
        const SSpineVertex& sv = m_spine[ring.j];
        const LumVector3 fallback = (m_skin.m_pVertices[sv.m_nRingStart].m_vPosition - sv.m_vecPosition).Normalized();
        SkinFrames::FillRows(m_pIn + 6 * m_uStride + p, m_uStride, 3, ring.nSamples, &fallback.x);
        p += static_cast<size_t>(ring.nSamples);
    }
}

void CFramePass::RingSampleInputs(const SFrameScratch::SRing& ring, size_t& p)
{
    const SSpineVertex& sv = m_spine[ring.j];
    const int n = sv.m_nRingCount;
    const SSpineVertex& prevRing = m_spine[ring.j == 0 ? 0 : ring.j - 1];
    const SSpineVertex& nextRing = Next(ring.j);
    const int nSamples = ring.nSamples;
    // Several samples may share a vertex (the last wins).
    const bool bSameCounts = n == nextRing.m_nRingCount && n == prevRing.m_nRingCount;
    const CSkinVertex* pRing = m_skin.m_pVertices + sv.m_nRingStart;
    const float* pTurn = sv.m_fRadius != 0.0f ? nullptr : m_scratch.Turns(nSamples);
    for (int k = 0; k < nSamples; ++k, ++p)
    {
        const float x = nSamples > 1 ? static_cast<float>(k) / static_cast<float>(nSamples - 1) : 0.0f;
        int i = k;
        uint32_t uiNext = static_cast<uint32_t>(nextRing.m_nRingStart + k);
        uint32_t uiPrev = static_cast<uint32_t>(prevRing.m_nRingStart + k);
        if (!bSameCounts)
        {
            i = LumSaturateInt(static_cast<float>(n - 1) * x + 0.5f);
            uiNext = Matching(nextRing, x);
            uiPrev = Matching(prevRing, x);
        }
        LumVector3 tangent;
        if (sv.m_fRadius != 0.0f)
        {
            const bool bSeam = i == 0 || i == n - 1;
            tangent = pRing[bSeam ? 1 : i + 1].m_vPosition - pRing[bSeam ? n - 2 : i - 1].m_vPosition;
        }
        else
            tangent = SkinFrames::TurnedRow1(sv.m_matFrame.m_af, pTurn[2 * k], pTurn[2 * k + 1]);
        const LumVector3 up = m_skin.m_pVertices[uiNext].m_vPosition - m_skin.m_pVertices[uiPrev].m_vPosition;
        m_pVertex[p] = static_cast<uint32_t>(sv.m_nRingStart + i);
        const float af[6] = {tangent.x, tangent.y, tangent.z, up.x, up.y, up.z};
        for (int c = 0; c < 6; ++c)
            m_pIn[static_cast<size_t>(c) * m_uStride + p] = af[c];
        if (m_pVertex[p] != p)
            EndIdentity(p);
    }
}

void CFramePass::StoreFrames() const
{
    // In sample order, so that of samples sharing a vertex the last wins.
    if (m_bIdentity)
        return StoreFramesByVertex(m_skin.m_pVertices, m_pOut, m_uStride, 0, m_uSamples);
    const CFrameRows frames(m_pOut, m_uStride);
    for (size_t q = 0; q < m_uSamples; ++q)
        frames.Store(m_skin.m_pVertices[m_pVertex[q]], q);
}

void CFramePass::BlendWeldFrames(SBranchWeld& weld, const CBranchNode::SCurveSampler& blendCurve, bool bKeepUnlit,
                                 const CNodeSkin& blendSkin)
{
    // The blend reads the frames from the kernel's rows, and each vertex is written once, after
    // it; with one sample per vertex, in order, the lane is the vertex.
    if (!m_bIdentity)
    {
        m_pLane = SFrameScratch::Vertices(m_scratch.m_vLanes, m_skin.m_uiNumVertices);
        std::fill_n(m_pLane, m_skin.m_uiNumVertices, kNoLane);
        for (size_t q = 0; q < m_uSamples; ++q)
            m_pLane[m_pVertex[q]] = static_cast<uint32_t>(q);
    }
    const int n0 = m_spine[0].m_nRingStart >= 0 ? m_spine[0].m_nRingCount : 0;
    const int nWeldCount = static_cast<int>(weld.RingCount());
    // Blended whole: every ring's every vertex.
    if (BlendsWhole(nWeldCount))
        m_uBlended = m_uSamples;
    else
    {
        const SFrameScratch::SRing* const pRings = Rings();
        for (size_t r = 0; r < m_uRings; ++r)
            m_uBlended += static_cast<size_t>(std::max(Blended(pRings[r], n0, nWeldCount), 0));
    }
    // Every vertex blended, lane by lane as the frames: the frames' normal and binormal rows are
    // the blend's first six input rows (the frames' tangents, which no vertex keeps, give way
    // to the targets).
    m_bBlendInPlace = m_bIdentity && m_uBlended == m_uSamples;
    m_uBlendStride = m_bBlendInPlace ? m_uStride : RowCount(static_cast<int>(m_uBlended));
    m_pBlendIn = m_bBlendInPlace ? m_pOut
                                 : SFrameScratch::Rows(m_scratch.m_vBlendRows, SkinFrames::kBlendFrameInputRows, m_uBlendStride);
    m_pBlendVertex = SFrameScratch::Vertices(m_scratch.m_vBlendVertices, m_uBlended);
    BlendInputs(weld, blendCurve, bKeepUnlit, n0);
    if (m_bDeferred)
    {
        const SkinFrames::SRingInputs rings{
            m_pWords,
            m_uRingStride,
            m_scratch.m_vTargets.data(),
            m_scratch.m_vFractions.data(),
            true,
            {{blendSkin.m_pVertices, blendSkin.m_uiNumVertices * sizeof(CSkinVertex)},
             {blendSkin.m_pSideRecords, blendSkin.m_uiNumVertices * sizeof(CSkinSideRecord)}}};
        if (m_bRingWords ? SkinFrames::BlendedFramesToVertices(m_pIn, m_pPos, m_uPosStride, m_nWhole, rings, m_pOut,
                                                               m_uStride, m_uSamples, m_bFlipped, m_skin.m_pVertices)
                         : SkinFrames::BlendedFramesToVertices(m_pIn, m_pPos, m_uPosStride, m_nWhole, m_pOut, m_uStride,
                                                               m_uSamples, m_bFlipped, m_skin.m_pVertices))
            return;
        // A vertex past ring 0 needs its fallback normal: every frame again with the fallback
        // rows, then the blend's rows again (the frames' tangents overwrote some).
        m_bDeferred = false;
        SkinFrames::UpRows(m_pPos, m_uPosStride, m_nWhole, m_pIn + 3 * m_uStride, m_uStride, m_uStride);
        AllRingRows();
        FallbackRows();
        SkinFrames::SkinFrameRows(m_pIn, m_pOut, m_uStride, m_uStride, m_bFlipped);
        BlendInputs(weld, blendCurve, bKeepUnlit, n0);
    }
    StoreBlendedFrames(n0, nWeldCount);
}

void CFramePass::KeepRing0Frames(int n0)
{
    std::vector<LumVector3>& vRing0Normal = m_scratch.m_vRing0Normal;
    std::vector<LumVector3>& vRing0Binormal = m_scratch.m_vRing0Binormal;
    vRing0Normal.resize(static_cast<size_t>(n0));
    vRing0Binormal.resize(static_cast<size_t>(n0));
    for (int i = 0; i < n0; ++i)
    {
        vRing0Normal[i] = FrameNormal(static_cast<uint32_t>(m_spine[0].m_nRingStart + i));
        vRing0Binormal[i] = FrameBinormal(static_cast<uint32_t>(m_spine[0].m_nRingStart + i));
    }
}

void CFramePass::TargetTable(int n, int n0)
{
    const std::vector<LumVector3>& vRing0Normal = m_scratch.m_vRing0Normal;
    const std::vector<LumVector3>& vRing0Binormal = m_scratch.m_vRing0Binormal;
    TargetTable(n, n0, [&](int a) { return vRing0Normal[a]; }, [&](int a) { return vRing0Binormal[a]; });
}

template <typename FNormal, typename FBinormal>
void CFramePass::TargetTable(int n, int n0, const FNormal& ring0Normal, const FBinormal& ring0Binormal)
{
    // Eight lanes of room after the last row (RingTargetRows reads groups of eight).
    std::vector<float>& vTargets = m_scratch.m_vTargets;
    vTargets.resize(6 * static_cast<size_t>(n) + 8);
    for (int i = 0; i < n; ++i)
    {
        const auto [a, b, g] = SFrameScratch::Place(i, n, n0);
        const LumVector3 normalA = ring0Normal(a), binormalA = ring0Binormal(a);
        const LumVector3 targetNormal = normalA + (ring0Normal(b) - normalA) * g;
        const LumVector3 targetBinormal = binormalA + (ring0Binormal(b) - binormalA) * g;
        const float afTarget[6] = {targetNormal.x,   targetNormal.y,   targetNormal.z,
                                   targetBinormal.x, targetBinormal.y, targetBinormal.z};
        for (int c = 0; c < 6; ++c)
            vTargets[static_cast<size_t>(c) * static_cast<size_t>(n) + static_cast<size_t>(i)] = afTarget[c];
    }
}

void CFramePass::TargetTableFromRows(int n)
{
    std::vector<float>& vTargets = m_scratch.m_vTargets;
    vTargets.resize(6 * static_cast<size_t>(n) + 8);
    if (n <= 8)
        return SkinFrames::SpreadRows(m_pOut, m_uStride, m_scratch.SpreadPlaces(n), n, vTargets.data());
    const SFrameScratch::SPlace* const pPlaces = m_scratch.Places(n);
    for (int c = 0; c < 6; ++c)
    {
        const float* const pRow = m_pOut + static_cast<size_t>(c) * m_uStride;
        float* const pTarget = vTargets.data() + static_cast<size_t>(c) * static_cast<size_t>(n);
        for (int i = 0; i < n; ++i)
        {
            const SFrameScratch::SPlace& place = pPlaces[i];
            const float fA = pRow[place.a];
            pTarget[i] = fA + (pRow[place.b] - fA) * place.g;
        }
    }
}

// The weld's unlit frames of n vertices (2 n vectors) to be written: the last build's block
// again (BuildSkin put it by) when it is empty, at its length without filling it, else resized.
LumVector3* UnlitFrames(SBranchWeld& weld, int n)
{
    if (weld.m_vUnlitFrames.empty())
        weld.m_vUnlitFrames.swap(weld.m_vUnlitBlock);
    weld.m_vUnlitFrames.resize(2 * static_cast<size_t>(n));
    return weld.m_vUnlitFrames.data();
}

void CFramePass::BlendInputsWhole(SBranchWeld& weld, const CBranchNode::SCurveSampler& blendCurve, bool bKeepUnlit, int n)
{
    // In place: the blend's rows 0-5 are the frames' rows. The lanes past the samples are left
    // (RingTargetRows may leave copies of its table there), as in MakeFrames: no vertex takes them.
    float* const pTargets = m_pBlendIn + 6 * m_uBlendStride;
    // Ring 0's frames read from the rows (ring 0 is lanes 0 to n - 1), each lane its vertex.
    if (m_bIdentity)
        TargetTableFromRows(n);
    else
        TargetTable(n, n, [this](int a) { return FrameNormal(static_cast<uint32_t>(a)); },
                    [this](int a) { return FrameBinormal(static_cast<uint32_t>(a)); });
    std::vector<float>& vFractions = m_scratch.m_vFractions;
    // Ring 0's fraction at 0, the others' at their places.
    // Eight places of room after the last ring (SkinFrames::SRingInputs).
    const size_t uPlaces = (m_uRings + 7) & ~size_t(7);
    vFractions.resize(uPlaces + 8);
    if (m_pPlaces != nullptr)
        std::copy_n(m_pPlaces, uPlaces, vFractions.data());
    else
    {
        const SFrameScratch::SRing* const pRings = Rings();
        for (size_t r = 0; r < uPlaces; ++r)
            vFractions[r] = r < m_uRings ? pRings[r].f : 0.0f;
    }
    vFractions[0] = 0.0f;
    BlendFractions(blendCurve, vFractions.data(), m_uRings);
    if (bKeepUnlit)
    {
        weld.m_fLightingBlend = vFractions[0];
        LumVector3* const pUnlit = UnlitFrames(weld, n);
        if (m_bIdentity)
            SkinFrames::RowsToVectorPairs(m_pOut, m_uStride, n, pUnlit);
        else
            for (int i = 0; i < n; ++i)
            {
                pUnlit[2 * static_cast<size_t>(i)] = FrameNormal(static_cast<uint32_t>(i));
                pUnlit[2 * static_cast<size_t>(i) + 1] = FrameBinormal(static_cast<uint32_t>(i));
            }
    }
    // Rings 1 on (unless the blend reads them from the table), then ring 0 (the rows of the others
    // may run over into ring 0's lanes of the row after): towards the weld ring's frames.
    if (!m_bRingWords)
        SkinFrames::RingTargetRows(pTargets, m_uBlendStride, static_cast<size_t>(n), static_cast<int>(m_uRings) - 1, n,
                                   m_scratch.m_vTargets.data(), vFractions.data() + 1);
    SkinFrames::FramesToRows(weld.Ring(0), n, pTargets, m_uBlendStride);
    SkinFrames::FillRows(pTargets + 6 * m_uBlendStride, m_uBlendStride, 1, n, &vFractions[0]);
}

void CFramePass::BlendInputs(SBranchWeld& weld, const CBranchNode::SCurveSampler& blendCurve, bool bKeepUnlit, int n0)
{
    const size_t uBlendStride = m_uBlendStride;
    float* const pBlendIn = m_pBlendIn;
    const int nWeldCount = static_cast<int>(weld.RingCount());
    if (BlendsWhole(nWeldCount))
        return BlendInputsWhole(weld, blendCurve, bKeepUnlit, m_nWhole);
    // Ring 0's frames before the blend, which the other rings blend towards.
    KeepRing0Frames(n0);
    // The targets of one ring count, the same for every ring of that count.
    std::vector<float>& vTargets = m_scratch.m_vTargets;
    int nTargetCount = -1;
    size_t p = 0;
    const SFrameScratch::SRing* const pRings = Rings();
    for (size_t r = 0; r < m_uRings; ++r)
    {
        const SFrameScratch::SRing& ring = pRings[r];
        const SSpineVertex& sv = m_spine[ring.j];
        const int n = sv.m_nRingCount;
        float e = blendCurve.SampleInLine(ring.j == 0 ? 0.0f : ring.f);
        e = std::min(std::max(e, 0.0f), 0.99999f);
        const int nBlended = Blended(ring, n0, nWeldCount);
        if (ring.j == 0 && bKeepUnlit)
        {
            weld.m_fLightingBlend = e;
            LumVector3* const pUnlit = UnlitFrames(weld, nBlended);
            for (int i = 0; i < nBlended; ++i)
            {
                const uint32_t uiVertex = static_cast<uint32_t>(sv.m_nRingStart + i);
                pUnlit[2 * static_cast<size_t>(i)] = FrameNormal(uiVertex);
                pUnlit[2 * static_cast<size_t>(i) + 1] = FrameBinormal(uiVertex);
            }
        }
        if (nBlended <= 0)
            continue;
        if (ring.j != 0 && n != nTargetCount)
        {
            TargetTable(n, n0);
            nTargetCount = n;
        }
        // Ring 0 turns towards the weld ring's frames, the others towards the table.
        if (ring.j == 0)
            for (int i = 0; i < nBlended; ++i)
            {
                const LumVector3& normal = weld.Ring(0)[i].m_vNormal;
                const LumVector3& binormal = weld.Ring(0)[i].m_vBinormal;
                const float afTarget[6] = {normal.x, normal.y, normal.z, binormal.x, binormal.y, binormal.z};
                for (int c = 0; c < 6; ++c)
                    pBlendIn[static_cast<size_t>(6 + c) * uBlendStride + p + static_cast<size_t>(i)] = afTarget[c];
            }
        else
            SkinFrames::CopyRows<6>(pBlendIn + 6 * uBlendStride + p, uBlendStride, vTargets.data(), static_cast<size_t>(n), nBlended);
        SkinFrames::FillRows(pBlendIn + 12 * uBlendStride + p, uBlendStride, 1, nBlended, &e);
        if (m_bBlendInPlace)
        {
            p += static_cast<size_t>(nBlended);
            continue;
        }
        for (int i = 0; i < nBlended; ++i, ++p)
        {
            const uint32_t uiVertex = static_cast<uint32_t>(sv.m_nRingStart + i);
            m_pBlendVertex[p] = uiVertex;
            for (int c = 0; c < 6; ++c)
                pBlendIn[static_cast<size_t>(c) * uBlendStride + p] = FrameWord(uiVertex, c);
        }
    }
    ClearPadding(pBlendIn, SkinFrames::kBlendFrameInputRows, uBlendStride, m_uBlended);
}

void CFramePass::StoreBlendedFrames(int n0, int nWeldCount)
{
    float* const pBlendOut = m_pBlendIn + SkinFrames::kBlendFrameInputRows * m_uBlendStride;
    SkinFrames::BlendFrameRows(m_pBlendIn, pBlendOut, m_uBlendStride, m_uBlendStride);
    // The vertices the blend leaves keep their last sample's frame: each ring's vertices after
    // its blended ones where the lane is the vertex (none when the blend is in place).
    if (m_bIdentity)
    {
        const SFrameScratch::SRing* const pRings = m_bBlendInPlace ? nullptr : Rings();
        for (size_t r = 0; r < m_uRings && !m_bBlendInPlace; ++r)
        {
            const SFrameScratch::SRing& ring = pRings[r];
            const size_t uRing = static_cast<size_t>(m_spine[ring.j].m_nRingStart);
            StoreFramesByVertex(m_skin.m_pVertices, m_pOut, m_uStride,
                                uRing + static_cast<size_t>(std::max(Blended(ring, n0, nWeldCount), 0)),
                                uRing + static_cast<size_t>(m_spine[ring.j].m_nRingCount));
        }
    }
    else
    {
        const CFrameRows frames(m_pOut, m_uStride);
        for (size_t q = 0; q < m_uBlended; ++q)
            m_pLane[m_pBlendVertex[q]] = kBlendedLane;
        for (size_t q = 0; q < m_uSamples; ++q)
            if (m_pLane[m_pVertex[q]] == q)
                frames.Store(m_skin.m_pVertices[m_pVertex[q]], q);
    }
    if (m_bBlendInPlace)
        return StoreFramesByVertex(m_skin.m_pVertices, pBlendOut, m_uBlendStride, 0, m_uBlended);
    const CFrameRows blendFrames(pBlendOut, m_uBlendStride);
    for (size_t q = 0; q < m_uBlended; ++q)
        blendFrames.Store(m_skin.m_pVertices[m_pBlendVertex[q]], q);
}

}  // namespace

int CBranchNode::ComputeSkinFrames(SBranchLodRecord& record)
{
    using namespace BranchValue;
    if (record.m_vSpine.empty())
        return 0;
    CFramePass pass(record.m_vSpine, record.m_cSkin);
    pass.CollectRings();
    // A welded branch blends its lighting from the weld ring up.
    SBranchWeld* pWeld = IsWelded() ? ActiveWeld() : nullptr;
    pass.MakeFrames(GetFloatValue(LIGHT_SEAM_REDUCTION), CurveSampler(LIGHT_SEAM_REDUCTION), m_bFlipped, pWeld);
    if (pWeld == nullptr)
    {
        pass.StoreFrames();
        return pass.EvenCount();
    }
    // What a refresh from the parent's surface blends again (RefreshFromParentSurface). A
    // compute that packs its skins for an export refreshes nothing afterwards.
    const CTreeModel* pModel = GetModel();
    const bool bPackingSkins = pModel != nullptr && pModel->IsPackingFinishedSkins();
    pass.BlendWeldFrames(*pWeld, CurveSampler(WELD_BLEND_LIGHTING),
                         &record == &m_sLod0 && pWeld == m_pWeld.get() && !bPackingSkins, record.m_cBlendSkin);
    return pass.EvenCount();
}

namespace {

// The blend skin's strip fed index by index: vertex l of the interleaved ring (2 b - 1 from
// nLower + b) beside the lower ring's vertex at the same fraction.
void FeedBlendStrip(CNodeSkin& blend, int b, int32_t nLower, uint32_t& uiWrite)
{
    const int32_t nUpper = nLower + b;
    const int nUpperCount = 2 * b - 1;
    blend.BeginStrip();
    for (int l = 0; l < nUpperCount; ++l)
    {
        const float x = static_cast<float>(l) / static_cast<float>(nUpperCount - 1);
        blend.AddStripIndex(nUpper + LumSaturateInt((nUpperCount - 1) * x + 0.5f), uiWrite);
        blend.AddStripIndex(nLower + LumSaturateInt((b - 1) * x + 0.5f), uiWrite);
    }
}

// FeedBlendStrip's triangles and end state from a lower ring at 0: every index is the lower
// ring's start plus a fixed offset, and the strip's tests compare indices only with each other.
struct SBlendStrip
{
    std::vector<uint32_t> m_vIndices;
    int32_t m_nLast = -1;
    int32_t m_nPrevious = -1;
    bool m_bForward = true;
};

constexpr int kMaxTabledBlendRing = 4096;

const SBlendStrip& BlendStripOf(int b)
{
    thread_local std::vector<std::unique_ptr<SBlendStrip>> t_vByCount;
    const size_t uCount = static_cast<size_t>(b);
    if (t_vByCount.size() <= uCount)
        t_vByCount.resize(uCount + 1);
    std::unique_ptr<SBlendStrip>& pStrip = t_vByCount[uCount];
    if (!pStrip)
    {
        CNodeSkin scratch;
        scratch.ReserveIndicesForOverwrite(static_cast<uint32_t>(9 * (b - 1)));
        uint32_t uiWrite = 0;
        FeedBlendStrip(scratch, b, 0, uiWrite);
        auto pNew = std::make_unique<SBlendStrip>();
        pNew->m_vIndices.assign(scratch.m_pIndices, scratch.m_pIndices + uiWrite);
        pNew->m_nLast = scratch.m_iStripLast;
        pNew->m_nPrevious = scratch.m_iStripPrevious;
        pNew->m_bForward = scratch.m_bStripForward;
        pStrip = std::move(pNew);
    }
    return *pStrip;
}

}  // namespace

void CBranchNode::WriteBlendStrip(CNodeSkin& blend, int b, int32_t nLower, uint32_t& uiWrite)
{
    if (b < 2 || b > kMaxTabledBlendRing || nLower < 0 || nLower > INT32_MAX - 3 * b || blend.m_pIndices == nullptr)
        return FeedBlendStrip(blend, b, nLower, uiWrite);
    const SBlendStrip& strip = BlendStripOf(b);
    const size_t uSize = strip.m_vIndices.size();
    if (uint64_t(uiWrite) + uSize > blend.m_uiIndexCapacity)
        return FeedBlendStrip(blend, b, nLower, uiWrite);
    uint32_t* p = blend.m_pIndices + uiWrite;
    const uint32_t* pFrom = strip.m_vIndices.data();
    const uint32_t uiLower = static_cast<uint32_t>(nLower);
    // A lower ring at 0 (a blend skin of two rings) takes the table as it is.
    if (uiLower == 0)
        std::memcpy(p, pFrom, uSize * sizeof(uint32_t));
    else
        for (size_t k = 0; k < uSize; ++k)
            p[k] = pFrom[k] + uiLower;
    uiWrite += static_cast<uint32_t>(uSize);
    blend.m_iStripLast = strip.m_nLast + nLower;
    blend.m_iStripPrevious = strip.m_nPrevious + nLower;
    blend.m_bStripForward = strip.m_bForward;
}

namespace {

// The rings of a welded branch's blend skin for the texture blend a: d rings from the skin's
// ring 0 (0 where there is no blend), the fraction ap of the weld segments they cover and
// each weld ring column's length; with the weld's ring count b and its rings 0 and 2 (read
// once for the whole blend skin).
struct SBlendExtent
{
    int d = 0;
    float ap = 0.0f;
    int b = 0;
    const CSkinVertex* pRing0 = nullptr;
    const CSkinVertex* pRing2 = nullptr;
};

// (a - b).Length() of two vertices' positions: in lanes where there are SSE2 ones (words 0-3
// of each, the fourth unread), the squares summed as (x x + y y) + z z, so the bits are the same.
// y y and z z come to lane 0 by integer shuffles, which keep their source (a float shuffle
// overwrites its own, so each took a copy of the squares first).
inline float PositionDistance(const CSkinVertex& a, const CSkinVertex& b)
{
#if defined(__SSE2__)
    const __m128 v = _mm_sub_ps(_mm_loadu_ps(a.Words()), _mm_loadu_ps(b.Words()));
    const __m128 sq = _mm_mul_ps(v, v);
    const __m128i q = _mm_castps_si128(sq);
    const __m128 yy = _mm_castsi128_ps(_mm_shuffle_epi32(q, 1)), zz = _mm_castsi128_ps(_mm_shuffle_epi32(q, 2));
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_add_ss(_mm_add_ss(sq, yy), zz)));
#else
    return (a.m_vPosition - b.m_vPosition).Length();
#endif
}

SBlendExtent WeldBlendExtent(const CNodeSkin& skin, const SpineVertexList& spine, const SBranchWeld& weld, float a,
                             std::vector<float>& vWeldDistance)
{
    const int N = weld.m_nWeldSegments;
    const int b = static_cast<int>(weld.RingCount());
    if (N < 1 || b < 2 || static_cast<size_t>(N) >= spine.size())
        return {};
    for (int k = 0; k <= N; ++k)
        if (spine[k].m_nRingCount != b || spine[k].m_nRingStart < 0)
            return {};
    float M1 = 0.0f, M2 = FLT_MAX;
    // Only grown: the rings read the first b entries, each written here.
    if (vWeldDistance.size() < static_cast<size_t>(b))
        vWeldDistance.resize(static_cast<size_t>(b));
    const CSkinVertex *pRing0 = weld.Ring(0), *pRing2 = weld.Ring(2);
    for (int i = 0; i < b; ++i)
    {
        M1 = std::max(M1, PositionDistance(skin.m_pVertices[spine[N].m_nRingStart + i],
                                           skin.m_pVertices[spine[0].m_nRingStart + i]));
        vWeldDistance[i] = PositionDistance(pRing0[i], pRing2[i]);
        M2 = std::min(M2, vWeldDistance[i]);
    }
    if (!(M1 > 0.0f))
        return {};
    const float ap = a * M2 / M1;
    int d = N + 1;
    for (int k = 0; k < N; ++k)
        if (ap <= static_cast<float>(k) / N)
        {
            d = 1 + k;
            break;
        }
    if (d <= 1)
        return {};
    // Rings 0..d-1 of the main skin exist and have b vertices (d <= N + 1, checked above).
    return {d, ap, b, pRing0, pRing2};
}

// a + (b - a) t of two texture coordinates (in two lanes where there are SSE2 ones: the same
// operations, so the same bits).
void LerpTexCoords(float (&out)[2], const float (&a)[2], const float (&b)[2], float t)
{
#if defined(__SSE2__)
    const auto load = [](const float (&p)[2]) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    };
    const __m128 va = load(a);
    const __m128 v = _mm_add_ps(va, _mm_mul_ps(_mm_sub_ps(load(b), va), _mm_set1_ps(t)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(v));
#else
    for (int j = 0; j < 2; ++j)
        out[j] = a[j] + (b[j] - a[j]) * t;
#endif
}

// from copied to a and b, its words read once (in SSE2 lanes where there are some: a record
// is five 16-byte groups).
inline void CopySideRecordTwice(CSkinSideRecord& a, CSkinSideRecord& b, const CSkinSideRecord& from)
{
#if defined(__SSE2__)
    static_assert(sizeof(CSkinSideRecord) == 5 * sizeof(__m128i), "a side record is five 16-byte groups");
    __m128i g[5];
    for (int k = 0; k < 5; ++k)
        g[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from) + k);
    for (int k = 0; k < 5; ++k)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&a) + k, g[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&b) + k, g[k]);
    }
#else
    a = from;
    b = from;
#endif
}

// The blend skin's vertices and side records: rings 0 to d - 2 of the skin, then ring d - 1
// (cut where the blend ends) with the strip's diagonal vertices between its columns; each
// vertex with the texture coordinates of the weld ring faded towards the parent's and its
// blend weight, noisy where the noise amount c is above 0.
class CBlendRingWriter
{
public:
    CBlendRingWriter(const CNodeSkin& skin, const SpineVertexList& spine, const SBranchWeld& weld, CNodeSkin& blend,
                     const SBlendExtent& extent, const std::vector<float>& vWeldDistance, float c, float fFrequency)
        : m_skin(skin), m_spine(spine), m_weld(weld), m_blend(blend), N(weld.m_nWeldSegments),
          b(extent.b), d(extent.d), ap(extent.ap), m_pRing0(extent.pRing0),
          m_pRing2(extent.pRing2), m_vWeldDistance(vWeldDistance), m_vRingNoise(TexCoordScratch().vBlendRingNoise),
          m_fFrequency(fFrequency), m_c(c)
    {
    }
    // The weights' noise, where it has an amount: per ring at (m / q, cos of each column's
    // angle), four columns at a time (the last group padded with the last column). The noise
    // is made and started for the first ring that reads it.
    void SetNoise(uint32_t uiSeed, float fRadius);
    // Writes the uiCount vertices; answers how many, the last ring's cut fraction and whether
    // it is cut.
    uint32_t Write(uint32_t uiCount, float& fLastC, bool& bLastCut);

private:
    struct SRingWeight;
    // The side records, texture coordinates and weights of a ring whose vertices are written
    // (the interpolated ones of a cut ring), its extra vertices' with them (Write).
    template <bool bExtra, bool bCut>
    void FinishRing(CSkinVertex* pOut, CSkinSideRecord* pOutSides, const CSkinVertex* pRing,
                    const CSkinSideRecord* pRingSides, const SRingWeight& weight, float cp) const;
    const CSkinVertex& RingVertex(int k, int i) const { return m_skin.m_pVertices[m_spine[k].m_nRingStart + i]; }
    // The wind record and colour every vertex blended between two rings takes, where each ring
    // holds one wind record and one colour (as the radial profile writes them).
    struct SRingPairWords
    {
        SWindData wind;
        uint32_t uiColor;
    };
    // Interpolate writes every word but the vertex id, which is the default vertex's. The
    // interpolated vertices blend the rings' pair, where the caller made it, or else mostly
    // one pair of wind records (kept from vertex to vertex).
    void Interpolate(CSkinVertex& out, const CSkinVertex& p, const CSkinVertex& r, float f, const SRingPairWords* pPair)
    {
        out.m_uiVertexId = 0;
        if (pPair != nullptr)
            return InterpolateSkinVertex(out, p, r, f, pPair->wind, pPair->uiColor);
        if (!m_windPair)
            m_windPair.emplace();
        InterpolateSkinVertex(out, p, r, f, m_windPair->Interpolate(p.m_afWindData, r.m_afWindData, f, 7));
    }
    void RingNoise(float m)
    {
        if (!m_noise)
        {
            SRandomPosition pos = 0;
            FoldSeed(pos, m_uiNoiseSeed);
            m_noise.emplace(1, m_fFrequency, 1.0f);
            m_noise->Init(pos);
            m_pColumnCos = TexCoordScratch().BlendColumnCos(b);
        }
        const float x = m / m_q;
        const float afX[4] = {x, x, x, x};
        for (int g = 0; g < m_nNoiseGroups; ++g)
        {
            float afY[4];
            std::copy(m_pColumnCos + 4 * g, m_pColumnCos + 4 * g + 4, afY);
            m_noise->Fractal2D4(afX, afY, m_vRingNoise.data() + 4 * g);
        }
    }
    // The weights of a ring at e: 1 - e / ap, and where the noise has an amount, its factor
    // (1 - 2 |0.5 - w|) c c for the noise of each column (that of the ring at m). bNoise says
    // whether the weights read the noise: not where the factor is 0 (w at 0 or 1, as in ring 0
    // and a cut ring) and the noise is finite, for w + 0 noise is then w, bit for bit. Without
    // the noise every column's weight is w held to [0, 1].
    struct SRingWeight
    {
        float w, k;
        bool bNoise;
        float fPlain;
    };
    SRingWeight RingWeight(float e) const
    {
        const float w = 1.0f - e / ap;
        const float k = (1.0f - 2.0f * std::fabs(0.5f - w)) * m_c * m_c;
        return {w, k, m_c > 0.0f && (k != 0.0f || !m_bFiniteNoise), Clamped01(w)};
    }
    static float Clamped01(float w) { return std::min(std::max(w, 0.0f), 1.0f); }
    // The weight of column n of the ring whose noise RingNoise made last.
    static float BlendWeight(const SRingWeight& ring, const float* pNoise, int n)
    {
        return ring.bNoise ? Clamped01(ring.w + ring.k * pNoise[n]) : ring.fPlain;
    }
    // The weld rings and column lengths the texture coordinates read, as plain pointers: held
    // in a local by each ring loop, they stay in registers across the loop's record copies
    // (which the compiler would otherwise take for writes to the vectors' own pointers).
    struct SWeldColumns
    {
        const CSkinVertex* pRing0;
        const CSkinVertex* pRing2;
        const float* pDistance;
    };
    SWeldColumns Columns() const { return {m_pRing0, m_pRing2, m_vWeldDistance.data()}; }
    // The texture coordinates of out at column n, from the position of from (the vertex out was
    // copied from, where there is one: the copy's stores are not read back).
    static void TexCoords(CSkinVertex& out, const SWeldColumns& weld, int n) { TexCoords(out, out, weld, n); }
    static void TexCoords(CSkinVertex& out, const CSkinVertex& from, const SWeldColumns& weld, int n)
    {
        const CSkinVertex& r0 = weld.pRing0[n];
        const float fDist = PositionDistance(from, r0);
        const float f = weld.pDistance[n] > 0.0f ? std::min(fDist / weld.pDistance[n], 1.0f) : 1.0f;
        for (int k = 0; k < 2; ++k)
            out.m_afTexCoords[k] = r0.m_afTexCoords[k] + (weld.pRing2[n].m_afTexCoords[k] - r0.m_afTexCoords[k]) * f;
    }

    const CNodeSkin& m_skin;
    const SpineVertexList& m_spine;
    const SBranchWeld& m_weld;
    CNodeSkin& m_blend;
    const int N, b, d;
    const float ap;
    const CSkinVertex* const m_pRing0;  // the weld's rings 0 and 2, b points each
    const CSkinVertex* const m_pRing2;
    const std::vector<float>& m_vWeldDistance;
    const float* m_pColumnCos = nullptr;
    std::vector<float>& m_vRingNoise;
    std::optional<CWindPairCache> m_windPair;
    std::optional<CGradientNoise> m_noise;
    const float m_fFrequency;
    const float m_c;
    float m_q = 1.0f;
    int m_nNoiseGroups = 0;
    uint32_t m_uiNoiseSeed = 0;
    bool m_bFiniteNoise = false;
};

void CBlendRingWriter::SetNoise(uint32_t uiSeed, float fRadius)
{
    const float c = m_c;
    m_nNoiseGroups = c > 0.0f ? (b + 3) / 4 : 0;
    // Without an amount no weight reads the noise (RingWeight), nor what is set up for it below.
    if (!(c > 0.0f))
        return;
    // Only grown: RingNoise writes the groups a ring reads before it reads them.
    if (m_vRingNoise.size() < 4 * static_cast<size_t>(m_nNoiseGroups))
        m_vRingNoise.resize(4 * static_cast<size_t>(m_nNoiseGroups));
    m_uiNoiseSeed = uiSeed;
    m_q = (m_weld.m_vecCentre - m_spine[N].m_vecPosition).Length() * 1.25f / fRadius;
    if (!(m_q > 0.0f))
        m_q = 1.0f;
    // The noise is read at (m / q, y) with m = k / N in [0, 1] and |y| <= 1, so its one
    // octave's lattice coordinates are at most |f| and |f (1 / q)| in size (rounding keeps the
    // order); below 2^30 the cells' offsets stay within 1 and the noise is finite.
    constexpr float kBound = 1073741824.0f;
    m_bFiniteNoise = std::fabs(m_fFrequency) < kBound && std::fabs(m_fFrequency * (1.0f / m_q)) < kBound;
}

template <bool bExtra, bool bCut>
void CBlendRingWriter::FinishRing(CSkinVertex* pOut, CSkinSideRecord* pOutSides, const CSkinVertex* pRing,
                                  const CSkinSideRecord* pRingSides, const SRingWeight& weight, float cp) const
{
    constexpr int nStep = bExtra ? 2 : 1;
    const float* const pNoise = m_vRingNoise.data();
    const SWeldColumns weld = Columns();
    const int nCount = b;
    for (int n = 0; n < nCount; ++n)
    {
        const float fWeight = BlendWeight(weight, pNoise, n);
        if (bExtra && n > 0)
        {
            // The texture coordinates between the extra vertex's ring neighbours' (those of
            // columns n - 1 and n): its side record's here, its own with column n's below.
            CSkinSideRecord& extra = pOutSides[2 * n - 1];
            CopySideRecordTwice(extra, pOutSides[2 * n], pRingSides[n]);
            LerpTexCoords(extra.m_afTexCoords, pRingSides[n - 1].m_afTexCoords, pRingSides[n].m_afTexCoords, cp);
            pOut[2 * n - 1].m_fRefineWeight = fWeight;
        }
        else
            pOutSides[nStep * n] = pRingSides[n];
        CSkinVertex& vertex = pOut[nStep * n];
        if (!bCut)
        {
            vertex = pRing[n];
            TexCoords(vertex, pRing[n], weld, n);
        }
        else
            TexCoords(vertex, weld, n);
        if (bExtra && n > 0)
            LerpTexCoords(pOut[2 * n - 1].m_afTexCoords, pOut[2 * n - 2].m_afTexCoords, vertex.m_afTexCoords, cp);
        vertex.m_fRefineWeight = fWeight;
    }
}

uint32_t CBlendRingWriter::Write(uint32_t uiCount, float& fLastC, bool& bLastCut)
{
    uint32_t uiOut = 0, uiAsked = 0;
    // The blend skin's vertices and side records asked for a ring ahead of the ring's stores:
    // up to the end of ring k + 1 before ring k (the last ring's diagonal vertices included).
    const auto askUpTo = [&](uint32_t uiEnd) {
        uiEnd = std::min(uiEnd, uiCount);
        if (uiEnd <= uiAsked)
            return;
        CachePrefetch::Elements(m_blend.m_pVertices + uiAsked, uiEnd - uiAsked);
        CachePrefetch::Elements(m_blend.m_pSideRecords + uiAsked, uiEnd - uiAsked);
        uiAsked = uiEnd;
    };
    for (int k = 0; k < d; ++k)
    {
        askUpTo(k + 2 >= d ? uiCount : static_cast<uint32_t>(b * (k + 2)));
        const float m = static_cast<float>(k) / N;
        const float mPrev = static_cast<float>(k - 1) / N;
        const bool bCut = ap < m && m > mPrev && k > 0;
        const float cp = bCut ? (ap - mPrev) / (m - mPrev) : 1.0f;
        if (k == d - 1)
        {
            fLastC = cp;
            bLastCut = bCut;
        }
        const SRingWeight weight = RingWeight(bCut ? ap : m);
        if (weight.bNoise)
            RingNoise(m);
        if (!bCut && !(k == d - 1 && k > 0))
        {
            // A ring the blend copies whole: its vertices and side records in one block each,
            // then each vertex's texture coordinates and weight.
            const int nStart = m_spine[k].m_nRingStart;
            CSkinVertex* pOut = m_blend.m_pVertices + uiOut;
            const CSkinVertex* const pFrom = m_skin.m_pVertices + nStart;
            std::copy_n(pFrom, b, pOut);
            std::copy_n(m_skin.m_pSideRecords + nStart, b, m_blend.m_pSideRecords + uiOut);
            const float* const pNoise = m_vRingNoise.data();
            const SWeldColumns weld = Columns();
            for (int n = 0; n < b; ++n)
            {
                TexCoords(pOut[n], pFrom[n], weld, n);
                pOut[n].m_fRefineWeight = BlendWeight(weight, pNoise, n);
            }
            uiOut += static_cast<uint32_t>(b);
            continue;
        }
        // The last ring or a cut one: the interpolated vertices first, then every vertex's side
        // record, texture coordinates and weight. With the extra vertices (the last ring past
        // ring 0) vertex n is at 2 n, the extra vertex on the strip diagonal from column n - 1
        // of ring k - 1 to column n of ring k at 2 n - 1; its texture coordinates come from its
        // ring neighbours below.
        const bool bExtra = k == d - 1 && k > 0;
        const int nStep = bExtra ? 2 : 1;
        const CSkinVertex* const pRing = &RingVertex(k, 0);
        const CSkinSideRecord* const pRingSides = m_skin.m_pSideRecords + m_spine[k].m_nRingStart;
        CSkinVertex* const pOut = m_blend.m_pVertices + uiOut;
        CSkinSideRecord* const pOutSides = m_blend.m_pSideRecords + uiOut;
        if (bExtra || bCut)
        {
            const CSkinVertex* const pBelow = &RingVertex(k - 1, 0);
            // Every vertex here blends a vertex of each ring at cp: their wind records and
            // colours once, where each ring has one.
            std::optional<SRingPairWords> pair;
            if (EachRingHoldsOneWindRecord(pBelow, pRing, b))
                pair = SRingPairWords{InterpolateWindData(pBelow[0].m_afWindData, pRing[0].m_afWindData, cp, 7),
                                      InterpolateSkinColor(pBelow[0].m_uiColor, pRing[0].m_uiColor, cp)};
            const SRingPairWords* const pPair = pair ? &*pair : nullptr;
            int nFrom = 0;
            if (pPair != nullptr && bExtra && bCut)
            {
                // The whole ring with its diagonal vertices in one call.
                InterpolateSkinRingWithDiagonals(pOut, pBelow, pRing, b, cp, pPair->wind, pPair->uiColor);
                nFrom = b;
            }
            for (int n = nFrom; n < b; ++n)
            {
                if (bExtra && n > 0)
                    Interpolate(pOut[nStep * n - 1], pBelow[n - 1], pRing[n], cp, pPair);
                if (bCut)
                    Interpolate(pOut[nStep * n], pBelow[n], pRing[n], cp, pPair);
            }
        }
        // Every vertex's side record, texture coordinates and weight, in a loop for each kind
        // of ring (the last ring has its extra vertices past ring 0; a ring past ring 0 may be cut).
        if (bExtra && bCut)
            FinishRing<true, true>(pOut, pOutSides, pRing, pRingSides, weight, cp);
        else if (bExtra)
            FinishRing<true, false>(pOut, pOutSides, pRing, pRingSides, weight, cp);
        else
            FinishRing<false, true>(pOut, pOutSides, pRing, pRingSides, weight, cp);
        uiOut += static_cast<uint32_t>(bExtra ? 2 * b - 1 : b);
    }
    return uiOut;
}

// The main skin sinks a little under the blend skin's d rings (the processor's form of the
// ring sink chosen once for all of them).
void SinkUnderBlend(CNodeSkin& skin, const SpineVertexList& spine, int b, int d, float fRadius)
{
    const auto sinkAll = [&](auto sinkRing) {
        for (int j = 0; j < d; ++j)
        {
            const float fMove = (1.0f - (static_cast<float>(j) / d) * (static_cast<float>(j) / d)) * fRadius * 0.01f;
            sinkRing(skin.m_pVertices + spine[j].m_nRingStart, b, spine[j].m_vecPosition, fMove);
        }
    };
#if defined(SYLVA_BLEND_SINK_AVX)
    if (LumCpu::HasAvx())
        return sinkAll(BlendSink::SinkRingAvx);
#endif
    sinkAll(BlendSink::SinkRing);
}

}  // namespace

void CBranchNode::BuildWeldBlendSkin(SBranchLodRecord& record)
{
    using namespace BranchValue;
    CNodeSkin& blend = record.m_cBlendSkin;
    const CNodeSkin& skin = record.m_cSkin;
    SpineVertexList& spine = record.m_vSpine;
    SBranchWeld* pWeld = IsWelded() ? ActiveWeld() : nullptr;
    const float a = std::min(std::max(GetFloatValue(WELD_BLEND_TEXTURE), 0.0f), 1.0f);
    // The layout a refresh from the parent's surface walks again (RefreshFromParentSurface).
    SBranchWeld* pLayout = &record == &m_sLod0 && pWeld == m_pWeld.get() ? pWeld : nullptr;
    if (pLayout != nullptr)
        pLayout->m_nBlendRings = 0;
    if (GetEnumValue(SKIN_TYPE) != SKIN_POLYGONS || IsExtension() || pWeld == nullptr || !pWeld->m_bDone ||
        !(m_fBranchRadius > 0.0f) || !(a > 0.0f))
        return blend.ResetCounts();
    std::vector<float>& vWeldDistance = TexCoordScratch().vBlendWeldDistance;
    const SBlendExtent extent = WeldBlendExtent(skin, spine, *pWeld, a, vWeldDistance);
    if (extent.d == 0)
        return blend.ResetCounts();
    const int b = extent.b;
    const int d = extent.d;

    const uint32_t uiCount = static_cast<uint32_t>(b * (d + 1) - 1);
    // The rings write all b * d + (b - 1) vertices and side records in full (d >= 2), asking
    // for their lines a ring ahead.
    blend.ReserveVerticesForOverwrite(uiCount);
    blend.SetAnchor(skin.m_vAnchor, false);
    // The noise's frequency is read only with a noise amount (SetNoise).
    const float c = GetFloatValue(131);
    CBlendRingWriter rings(skin, spine, *pWeld, blend, extent, vWeldDistance, c, c > 0.0f ? GetFloatValue(132) : 0.0f);
    rings.SetNoise(static_cast<uint32_t>(m_nSeedKey), m_fBranchRadius);
    float fLastC = 0.0f;
    bool bLastCut = false;
    const uint32_t uiOut = rings.Write(uiCount, fLastC, bLastCut);
    blend.SetVertexCount(uiOut);
    if (pLayout != nullptr)
    {
        pLayout->m_nBlendRings = d;
        pLayout->m_fBlendCut = fLastC;
        pLayout->m_bBlendCut = bLastCut;
    }

    // Indices: the main skin's triangles of rings 0..d-2, then a strip to the interleaved ring.
    const uint32_t uiCopied = static_cast<uint32_t>((b - 1) * std::max(d - 2, 0) * 6);
    const uint32_t uiStrip = static_cast<uint32_t>(3 * (b + (2 * b - 1) - 2));
    blend.ReserveIndicesForOverwrite(uiCopied + uiStrip);
    uint32_t uiWrite = 0;
    for (uint32_t i = 0; i < uiCopied && i < skin.m_uiNumIndices; ++i)
        blend.m_pIndices[uiWrite++] = skin.m_pIndices[i];
    WriteBlendStrip(blend, b, (d - 2) * b, uiWrite);
    blend.SetIndexCount(uiWrite);
    SinkUnderBlend(record.m_cSkin, spine, b, d, m_fBranchRadius);
}
