// The geometry step of a branch: spine, skin, level-0 length and subdivision input in their
// order, the skin visibility switch, and the decorator, a shell copied from a stretch of the
// parent's skin and pushed outward about the parent's spine.
#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

constexpr int kWindKind = 7;
constexpr int kSkinVisibility = 137;

// p as a branch, or null: a plain branch by its type alone (cheaper than the cast, which the
// other kinds still take).
CBranchNode* AsBranch(CNode* p)
{
    if (p != nullptr && typeid(*p) == typeid(CBranchNode))
        return static_cast<CBranchNode*>(p);
    return dynamic_cast<CBranchNode*>(p);
}

// The ring vertices [first, first + count) of a spine vertex, held to the skin's vertex count.
bool RingInSkin(const SSpineVertex& v, uint32_t uiCount)
{
    return v.m_nRingStart >= 0 && v.m_nRingCount > 0 &&
           static_cast<uint64_t>(v.m_nRingStart) + static_cast<uint64_t>(v.m_nRingCount) <= uiCount;
}

// Where the shell's stretch of the parent's spine ends, how it ends and what it holds.
struct SDecoratorStretch
{
    uint32_t uiTotal = 0;
    float u = 1.0f;
    bool bCut = false;
    bool bInterpolated = false;
};

// Copies the stretch of the parent's spine S into spine: whole rings up to h, forced on while
// the parent's weld skin (uiLimit vertices) needs them, then one ring interpolated at u when the
// ring counts agree; a ring the parent's skin of uiSkinVertices does not hold cuts it short.
SDecoratorStretch CopyDecoratorStretch(const SpineVertexList& S, uint32_t uiSkinVertices, uint32_t uiLimit, float h,
                                       SpineVertexList& spine)
{
    SDecoratorStretch stretch;
    uint32_t& uiTotal = stretch.uiTotal;
    bool bForced = false;
    for (size_t i = 0; i < S.size(); ++i)
    {
        const SSpineVertex& V = S[i];
        // A ring the parent's skin does not hold ends the stretch like a ring change.
        if (!RingInSkin(V, uiSkinVertices))
        {
            stretch.bCut = true;
            break;
        }
        if (V.m_fParameter <= h)
        {
            spine.push_back(V);
            uiTotal += static_cast<uint32_t>(std::max(V.m_nRingCount, 0));
            continue;
        }
        if (uiLimit != 0 && uiTotal < uiLimit)
        {
            spine.push_back(V);
            uiTotal += static_cast<uint32_t>(std::max(V.m_nRingCount, 0));
            bForced = true;
            continue;
        }
        if (!bForced && !spine.empty() && V.m_nRingCount == spine.back().m_nRingCount)
        {
            const float fPrev = spine.back().m_fParameter;
            spine.push_back(V);
            uiTotal += static_cast<uint32_t>(std::max(V.m_nRingCount, 0));
            stretch.u = (h - fPrev) / (V.m_fParameter - fPrev);
            stretch.bInterpolated = true;
        }
        else
        {
            stretch.bCut = true;
        }
        break;
    }
    return stretch;
}

// The parent's weld indices (and quads for quad geometry) into the shell's weld skin.
void CopyWeldIndices(const CNodeSkin& from, bool bQuads, CNodeSkin& weld)
{
    weld.ReserveIndicesForOverwrite(from.m_uiNumIndices);
    std::copy(from.m_pIndices, from.m_pIndices + from.m_uiNumIndices, weld.m_pIndices);
    weld.SetIndexCount(from.m_uiNumIndices);
    if (bQuads && from.m_uiNumQuadIndices > 0)
    {
        weld.ReserveQuadIndices(from.m_uiNumQuadIndices);
        std::copy(from.m_pQuadIndices, from.m_pQuadIndices + from.m_uiNumQuadIndices, weld.m_pQuadIndices);
    }
    else
    {
        weld.ClearQuadIndices(true);
    }
}

}  // namespace

int32_t CBranchNode::GetMaterialId(int nIndex) const
{
    return (nIndex == BranchValue::MATERIALS_BRANCH || nIndex == BranchValue::MATERIALS_EXTENSION) ? m_nMaterialId : 0;
}

void CBranchNode::BuildGeometry()
{
    using namespace BranchValue;
    CParentReadScope reads(m_sGeometryReads, GetParentNode());
    m_ucStateFlags &= ~STATE_HAS_SKIN;
    m_bSkinBuilderFlag = false;

    if (GetBoolValue(DECORATOR_ENABLED))
    {
        BuildDecorator(m_sLod0);
        return;
    }
    if (m_vSpineSamples.empty())
    {
        ClearGeometry();
        return;
    }
    if (HasValidPosition())
    {
        if (m_nMaterialId == 0)
            if (auto* pParent = AsBranch(GetParentNode()))
                if (auto* pSurface = AsBranch(pParent->GetSurfaceNode()))
                    m_nMaterialId = pSurface->GetMaterialId(MATERIALS_BRANCH);
        // The skin's noises (displacement, flares, shape, weld blend), as their users start them:
        // the lines of their start positions asked for before the spine is built and those of
        // their tables before the skin, so that the misses overlap the work between.
        SRandomPosition aNoise[4];
        bool ab3D[4];
        int nNoise = 0;
        const auto position = [](int nSeed) {
            SRandomPosition pos = 0;
            FoldSeed(pos, static_cast<uint32_t>(nSeed));
            return pos;
        };
        const auto noise = [&](int nSeed, bool b3D) {
            aNoise[nNoise] = position(nSeed);
            ab3D[nNoise++] = b3D;
        };
        // The displacement's lines are left out where the node's kept run noise starts at its
        // position: a skin of one run then reads the kept values alone (CRingDisplacer::RunNoise;
        // a build without runs drops the kept run).
        if ((GetIntValue(DISPLACEMENT_SOURCE) == -2 && GetFloatValue(DISPLACEMENT_AMOUNT) != 0.0f) ||
            GetFloatValue(DISPLACEMENT_FINE_AMOUNT) != 0.0f)
        {
            const int nSeed = std::max(GetIntValue(DISPLACEMENT_SEED), 0);
            if (m_displacementNoise.nRingCount < 0 || m_displacementNoise.uStart != position(nSeed))
                noise(nSeed, true);
        }
        if (GetFloatValue(FLARES_RADIUS) != 0.0f && GetFloatValue(FLARES_HEIGHT) != 0.0f)
            noise(std::max(GetIntValue(FLARES_SEED), 0), false);
        if (GetFloatValue(SHAPE_AMOUNT) != 0.0f)
            noise(std::max(GetIntValue(SHAPE_SEED), 0), false);
        if (IsWelded())
            noise(m_nSeedKey, false);
        for (int k = 0; k < nNoise; ++k)
            CGradientNoise::PrefetchSlot(aNoise[k], ab3D[k]);
        BuildSpine(m_sLod0, 0.0f);
        // The growth pass cuts the animated spine from this full-grown copy.
        if (m_pGrowth && !m_bGrowthReskin)
            m_pGrowth->m_vFullSpine = m_sLod0.m_vSpine;
        m_fLod0Length = m_sLod0.m_fLength;
        if (GetFloatValue(kSkinVisibility) < 0.5f)
        {
            m_sLod0.m_ucFlags |= SBranchLodRecord::FLAG_NO_SKIN;
            m_sLod0.m_cSkin.ResetCounts();
            m_sLod0.m_cBlendSkin.ResetCounts();
        }
        else
        {
            m_sLod0.m_ucFlags &= static_cast<uint8_t>(~SBranchLodRecord::FLAG_NO_SKIN);
            for (int k = 0; k < nNoise; ++k)
                CGradientNoise::PrefetchTables(aNoise[k], ab3D[k]);
            BuildSkin(m_sLod0, 0.0f, 0, nullptr);
        }
        // Where the weld hands over to the free spine, seen from the attach point of placement.
        if (m_pGrowth && !m_bGrowthReskin && m_bWeldActive && m_pWeld && !m_sLod0.m_vSpine.empty())
        {
            const size_t uiVertex = std::min(static_cast<size_t>(std::max(m_pWeld->m_nWeldSegments, 0)),
                                             m_sLod0.m_vSpine.size() - 1);
            m_pGrowth->m_vecWeldOffset = m_sLod0.m_vSpine[uiVertex].m_vecPosition - m_pGrowth->m_vecStoredAttach;
        }
        if (m_bSubdivisionSkin && IsSubdSkin())
            BuildSubdivisionInput();
    }
    if (m_pGrowth)
        m_pGrowth->m_ucShown = IsSelectableForEdit(*this, false) ? 1 : 0;
}

void CBranchNode::SetLodCount(int nCount)
{
    m_pLodRecords.reset();
    if (nCount > 1)
        m_pLodRecords = std::make_unique<std::vector<SBranchLodRecord>>(static_cast<size_t>(nCount - 1));
}

void CBranchNode::BuildLod(int nLevel, float fFactor)
{
    using namespace BranchValue;
    if (nLevel < 1)
        return;
    SBranchLodRecord* pRecord = GetLodRecord(nLevel);
    if (pRecord == nullptr)
        return;
    pRecord->Clear();
    if (GetBoolValue(DECORATOR_ENABLED))
    {
        BuildDecorator(*pRecord);
        return;
    }
    if (m_vSpineSamples.empty() || !HasValidPosition())
    {
        pRecord->m_ucFlags |= SBranchLodRecord::FLAG_NO_SKIN;
        return;
    }
    BuildSpine(*pRecord, fFactor);
    if ((m_sLod0.m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) != 0)
        pRecord->m_ucFlags |= SBranchLodRecord::FLAG_NO_SKIN;
    else
        BuildSkin(*pRecord, fFactor, nLevel, nullptr);
}

void CBranchNode::BuildDecorator(SBranchLodRecord& record)
{
    using namespace BranchValue;
    record.m_vSpine.clear();
    auto* pParent = dynamic_cast<CBranchNode*>(GetParentNode());
    if (pParent != nullptr && pParent->HasFailedCageAttach())
        return;
    record.Clear();

    const SpineVertexList* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    const CNodeSkin* pWeldSkin = nullptr;
    bool bThin = false, bBroken = false;
    if (pParent != nullptr)
        pParent->GetArmGeometry(-1, 0, pSpine, pSkin, pWeldSkin, bThin, bBroken);
    if (pSpine == nullptr || pSkin == nullptr || pSpine->empty())
    {
        QueueMessage("1Parent does not have a valid spine.");
        ResetPlacement();
        m_ucStateFlags &= ~STATE_HAS_SKIN;
        return;
    }
    const SpineVertexList& S = *pSpine;
    const std::array<SpineVertexList, 2>* pSplit =
        pParent->GetSpineCount() == 2 ? pParent->m_sLod0.m_pSplitArms.get() : nullptr;

    const float h = DecoratorReach(*pParent, S, *pSkin);
    const float k = std::max(GetFloatValue(DECORATOR_SCALE), 1.0f);

    // The stretch of the parent's spine.
    const uint32_t uiLimit = (pParent->GetParentNode() != nullptr && pWeldSkin != nullptr) ? pWeldSkin->m_uiNumVertices : 0;
    SpineVertexList& spine = record.m_vSpine;
    const SDecoratorStretch stretch = CopyDecoratorStretch(S, pSkin->m_uiNumVertices, uiLimit, h, spine);
    const uint32_t uiTotal = stretch.uiTotal;
    const float u = stretch.u;
    const bool bCut = stretch.bCut;
    if (spine.size() < 2 || (spine.size() == 2 && !(u > 0.0f)))
    {
        ResetPlacement();
        m_ucStateFlags &= ~STATE_HAS_SKIN;
        return;
    }

    const size_t nLast = spine.size() - 1;
    const float fPrevLength = spine[nLast - 1].m_fLength;
    if (!bCut)
        spine[nLast].m_fLength = fPrevLength + (spine[nLast].m_fLength - fPrevLength) * u;
    const float A = spine[nLast].m_fLength;
    if (!(A > 0.0f))
    {
        // A stretch of zero length cannot be shaped along its length.
        ResetPlacement();
        m_ucStateFlags &= ~STATE_HAS_SKIN;
        return;
    }
    m_fSpineLength = m_fLength = m_fLod0Length = A;
    record.m_fLength = A;

    // The shell uses the parent's vertex indices: reserve up to the end of the last copied
    // ring (never beyond the parent's skin), and fill every slot from the parent first.
    uint32_t uiSkinCount = 0;
    for (const SSpineVertex& V : spine)
        if (RingInSkin(V, pSkin->m_uiNumVertices))
            uiSkinCount = std::max(uiSkinCount, static_cast<uint32_t>(V.m_nRingStart + V.m_nRingCount));
    uiSkinCount = std::max(std::min(uiTotal, pSkin->m_uiNumVertices), uiSkinCount);
    const uint32_t uiWeldCount = pWeldSkin != nullptr ? std::min(uiLimit, pWeldSkin->m_uiNumVertices) : 0;
    CNodeSkin& skin = record.m_cSkin;
    CNodeSkin& weld = record.m_cBlendSkin;
    skin.ReserveVerticesForOverwrite(uiSkinCount);
    std::copy(pSkin->m_pVertices, pSkin->m_pVertices + uiSkinCount, skin.m_pVertices);
    std::copy(pSkin->m_pSideRecords, pSkin->m_pSideRecords + uiSkinCount, skin.m_pSideRecords);
    weld.ReserveVerticesForOverwrite(uiWeldCount);
    if (uiWeldCount > 0)
    {
        std::copy(pWeldSkin->m_pVertices, pWeldSkin->m_pVertices + uiWeldCount, weld.m_pVertices);
        std::copy(pWeldSkin->m_pSideRecords, pWeldSkin->m_pSideRecords + uiWeldCount, weld.m_pSideRecords);
    }

    ScaleDecoratorRings(record, pSplit, uiSkinCount, uiWeldCount, u, stretch.bInterpolated, k);

    STextureMappingSettings settings;
    GetTextureMappingSettings(settings);
    ApplyTexCoordsAndDisplacement(record, settings, true, false);
    BuildTriangleIndices(record);
    const bool bQuads = GetModelSettings().m_bQuads;
    if (bQuads)
        BuildQuadIndices(record);
    if (pWeldSkin != nullptr && uiWeldCount > 0)
        CopyWeldIndices(*pWeldSkin, bQuads, weld);
    m_ucStateFlags |= STATE_VALID_POSITION | STATE_HAS_SKIN;
}

// How far along the parent's spine the shell reaches: the position value, or on an extension
// the length at which the material's aspect ratio fits the first ring's texture span. Resolves
// the shell's material on the way.
float CBranchNode::DecoratorReach(const CBranchNode& parent, const SpineVertexList& S, const CNodeSkin& skin)
{
    using namespace BranchValue;
    const CNodeSkin* pSkin = &skin;
    const CBranchNode* pParent = &parent;
    float h = std::min(std::max(GetFloatValue(DECORATOR_POSITION), 0.0f), 1.0f);
    {
        int32_t nMaterial = 0, nSecond = 0;
        m_aValues[MATERIALS_BRANCH].ResolveMaterialPair(this, MATERIALS_BRANCH, m_vEdits, 0, nMaterial, nSecond);
        m_nMaterialId = nMaterial;
    }
    const CTreeModel* pModel = GetModel();
    if (pParent->IsExtension() && pModel != nullptr)
    {
        const float a = pModel->GetAssets().GetMaterialAspectRatio(m_nMaterialId);
        const SSpineVertex& first = S.front();
        const float L = S.back().m_fLength;
        if (a > 0.0f && RingInSkin(first, pSkin->m_uiNumVertices) && L > 0.0f)
        {
            const CSkinVertex* pRing = pSkin->m_pVertices + first.m_nRingStart;
            float p = 0.0f;
            float fMinU = pRing[0].m_afTexCoords[0], fMaxU = fMinU;
            for (int j = 0; j < first.m_nRingCount; ++j)
            {
                if (j > 0)
                    p += (pRing[j].m_vPosition - pRing[j - 1].m_vPosition).Length();
                fMinU = std::min(fMinU, pRing[j].m_afTexCoords[0]);
                fMaxU = std::max(fMaxU, pRing[j].m_afTexCoords[0]);
            }
            const float du = std::fabs(fMaxU - fMinU);
            if (du > 0.0f)
                h = std::min(1.0f, p / du / a / L);
        }
    }

    return h;
}

// Pushes the shell's rings outward about the parent's spine (or its split arms) by the scale
// curve; the interpolated last ring is blended at u into the one before.
void CBranchNode::ScaleDecoratorRings(SBranchLodRecord& record, const std::array<SpineVertexList, 2>* pSplit,
                                      uint32_t uiSkinCount, uint32_t uiWeldCount, float u, bool bInterpolated, float k)
{
    using namespace BranchValue;
    SpineVertexList& spine = record.m_vSpine;
    CNodeSkin& skin = record.m_cSkin;
    CNodeSkin& weld = record.m_cBlendSkin;
    const size_t nLast = spine.size() - 1;
    const float A = spine[nLast].m_fLength;
    const uint32_t uiSplit0Count =
        (pSplit != nullptr && !(*pSplit)[0].empty()) ? static_cast<uint32_t>(std::max((*pSplit)[0].back().m_nRingCount, 0)) : 0;
    bool bFirstVertex = true;
    for (size_t i = 0; i < spine.size(); ++i)
    {
        SSpineVertex& V = spine[i];
        const bool bLastCut = bInterpolated && i == nLast;
        const float c = V.m_fLength;
        float f = c / A;
        if (bLastCut)
        {
            const SSpineVertex& P = spine[i - 1];
            f = (P.m_fLength + (c - P.m_fLength) * u) / A;
            V.m_fRadius = P.m_fRadius + (V.m_fRadius - P.m_fRadius) * u;
            V.m_fSecondRadius = P.m_fSecondRadius + (V.m_fSecondRadius - P.m_fSecondRadius) * u;
            V.m_vecPosition = P.m_vecPosition + (V.m_vecPosition - P.m_vecPosition) * u;
        }
        V.m_fParameter = c / A;
        const float s = SampleCurve(DECORATOR_SCALE, f);
        const float fFactor = 1.0f + s * (k - 1.0f);
        if (!RingInSkin(V, uiSkinCount))
            continue;
        for (int j = 0; j < V.m_nRingCount; ++j)
        {
            const uint32_t t = static_cast<uint32_t>(V.m_nRingStart + j);
            LumVector3 C = V.m_vecPosition;
            if (pSplit != nullptr)
            {
                const SpineVertexList& arm = (*pSplit)[static_cast<uint32_t>(j) < uiSplit0Count ? 0 : 1];
                if (i < arm.size())
                    C = arm[i].m_vecPosition;
            }
            const LumVector3 d = skin.m_pVertices[t].m_vPosition - C;
            if (bFirstVertex)
            {
                m_fStartRadius = d.Length();
                bFirstVertex = false;
            }
            skin.m_pVertices[t].m_vPosition = C + d * fFactor;
            skin.m_pVertices[t].m_vLodPosition = skin.m_pVertices[t].m_vPosition;
            if (t < uiWeldCount)
            {
                weld.m_pVertices[t].m_vPosition = C + (weld.m_pVertices[t].m_vPosition - C) * fFactor;
                weld.m_pVertices[t].m_vLodPosition = weld.m_pVertices[t].m_vPosition;
            }
            if (bLastCut)
            {
                const SSpineVertex& P = spine[i - 1];
                const int64_t nPrev = static_cast<int64_t>(P.m_nRingStart) + j;
                if (nPrev >= 0 && static_cast<uint32_t>(nPrev) < uiSkinCount)
                    CSkinVertex::Interpolate(skin.m_pVertices[t], skin.m_pVertices[nPrev], skin.m_pVertices[t], u,
                                             kWindKind);
                if (t < uiWeldCount && static_cast<uint32_t>(nPrev) < uiWeldCount)
                    CSkinVertex::Interpolate(weld.m_pVertices[t], weld.m_pVertices[nPrev], weld.m_pVertices[t], u,
                                             kWindKind);
            }
        }
    }

}
