// What the children of a branch read of it, and the test that keeps a child whose reads came
// out the same (ChildInputs.h). A branch child reads its parent's spine samples at and around
// its attach point (the attach frame and radius, the weld's rings of attach points and its ray
// range of skin triangles, wind and vertex colour) and a few numbers of the parent (length,
// size, frames, box, material, values); the parent's queries note the samples, and a query that
// reads more (the whole skin, another arm or level, a growing spine) notes that instead.
#include <algorithm>
#include <typeinfo>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSpineValues.h"

namespace {

// Samples before and after the noted ones that count as read: a triangle of a segment joins
// its sample's ring to the next one.
constexpr int kSampleMargin = 1;

uint64_t HashSkinGlobals(uint64_t h, const CNodeSkin& skin)
{
    h = HashValue(h, skin.m_uiNumVertices);
    h = HashValue(h, skin.m_uiNumIndices);
    h = HashValue(h, skin.m_uiNumQuadIndices);
    h = HashValue(h, static_cast<bool>(skin.m_bAnchorAdded));
    h = HashValue(h, skin.m_vAnchor);
    if (skin.m_pIndices != nullptr)
        h = HashBytes(h, skin.m_pIndices, sizeof(uint32_t) * skin.m_uiNumIndices);
    if (skin.m_pQuadIndices != nullptr)
        h = HashBytes(h, skin.m_pQuadIndices, sizeof(uint32_t) * skin.m_uiNumQuadIndices);
    return h;
}

uint64_t HashVertices(uint64_t h, const CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount)
{
    if (skin.m_pVertices != nullptr)
        h = HashBytes(h, skin.m_pVertices + uiFirst, sizeof(CSkinVertex) * uiCount);
    if (skin.m_pSideRecords != nullptr)
        h = HashBytes(h, skin.m_pSideRecords + uiFirst, sizeof(CSkinSideRecord) * uiCount);
    return h;
}

} // namespace

void CBranchNode::DescribeForChildren(SChildInputs& inputs) const
{
    using namespace BranchValue;
    inputs = SChildInputs();
    if (typeid(*this) != typeid(CBranchNode) || !m_vEdits.empty() || m_bHasShapeControl || IsSubdSkin() ||
        m_bSubdivisionSkin || GetEnumValue(SKIN_TYPE) == SKIN_SPINE_ONLY || GetBoolValue(DECORATOR_ENABLED) ||
        !m_sLod0.m_vSeamRings.empty())
        return;
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    uint64_t h = 0x5EED5EEDull;
    h = HashValue(h, m_vecPosition);
    h = HashValue(h, m_matFrame);
    h = HashValue(h, m_matAttachFrame);
    h = HashValue(h, GetBoundingBox());
    const float afNumbers[] = {m_fLength,           m_fSpineLength,         m_fLod0Length,      m_fStartRadius,
                               m_fBranchRadius,     m_fAttachParameter,     m_fAccumulatedValue, GetSizeScalar(),
                               GetAttachLength(),   m_fVRepeatFactor,       m_sLod0.m_fLength,  m_fRelativeStartPercent,
                               m_fClampedStartPercent, m_fAbsoluteStartPercent, m_fAngleStartPercent, m_fParentRadius};
    h = HashValue(h, afNumbers);
    const int32_t anNumbers[] = {m_nMaterialId, m_nWindLevel, m_nAnchorIndex, m_nPlacementKey, m_nSeedKey,
                                 static_cast<int32_t>(m_uiSeedId), static_cast<int32_t>(GetSeedHash()),
                                 static_cast<int32_t>(m_usSplitState)};
    h = HashValue(h, anNumbers);
    const uint8_t aucFlags[] = {static_cast<uint8_t>(m_ucStateFlags & STATE_VALID_POSITION),
                                static_cast<uint8_t>(m_ucModelFlags & (MODEL_SUPPRESSED | MODEL_DELETED | MODEL_NOT_GROWN)),
                                m_ucPlacementFlags,
                                m_sLod0.m_ucFlags,
                                static_cast<uint8_t>(m_bBroken),
                                static_cast<uint8_t>(m_bWeldActive),
                                static_cast<uint8_t>(m_sLod0.m_pSplitArms != nullptr),
                                static_cast<uint8_t>(m_sLod0.m_pReversedSpine != nullptr)};
    h = HashValue(h, aucFlags);
    // Every value a child's query may read; "Skin:Roll" and "Skin:Smooth" reach the children
    // only through the spine and skin hashed below.
    for (int i = 0; i < COUNT; ++i)
        if (i != SKIN_ROLL && i != SKIN_SMOOTH)
            h = HashValue(h, m_aValues[i].GetRawValue());
    h = HashSkinGlobals(h, skin);

    // The spine's layout (lengths, parameters, rings, triangles) is shared: a child finds its
    // samples by it. The rest of each sample and its ring is the sample's own.
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    inputs.m_vSamples.resize(spine.size());
    inputs.m_vRings.resize(spine.size());
    std::vector<uint8_t> vRinged(skin.m_uiNumVertices, 0);
    for (size_t i = 0; i < spine.size(); ++i)
    {
        const SSpineVertex& v = spine[i];
        const float afLayout[] = {v.m_fLength, v.m_fParameter};
        const int32_t anLayout[] = {v.m_nRingStart, v.m_nRingCount, v.m_nFirstTriangle, v.m_nGuideStart,
                                    v.m_nGuideCount};
        h = HashValue(h, afLayout);
        h = HashValue(h, anLayout);
        inputs.m_vSamples[i] = HashBytes(0x5A11ull, &v, sizeof v);
        uint64_t r = 0x814Bull;
        if (v.m_nRingStart >= 0 && v.m_nRingCount > 0 &&
            static_cast<uint64_t>(v.m_nRingStart) + static_cast<uint64_t>(v.m_nRingCount) <= skin.m_uiNumVertices)
        {
            const uint32_t uiFirst = static_cast<uint32_t>(v.m_nRingStart);
            const uint32_t uiCount = static_cast<uint32_t>(v.m_nRingCount);
            r = HashVertices(r, skin, uiFirst, uiCount);
            std::fill(vRinged.begin() + uiFirst, vRinged.begin() + uiFirst + uiCount, uint8_t{1});
        }
        inputs.m_vRings[i] = r;
    }
    // Vertices of no ring belong to every sample.
    for (uint32_t k = 0; k < skin.m_uiNumVertices; ++k)
        if (vRinged[k] == 0)
            h = HashVertices(h, skin, k, 1);
    inputs.m_uShared = h;
    inputs.m_bKnown = true;
}

bool CBranchNode::KeepsThroughParentChange(const SChildChanges& changes) const
{
    using namespace BranchValue;
    if (changes.m_bAll || typeid(*this) != typeid(CBranchNode) || IsExtension() || m_pHandDrawn || m_pGrowth ||
        IsSubdSkin() || m_bSubdivisionSkin || GetBoolValue(DECORATOR_ENABLED) ||
        GetEnumValue(SKIN_TYPE) == SKIN_SPINE_ONLY)
        return false;
    const CNode* pParent = GetParentNode();
    int nFirst = INT_MAX, nLast = -1, nRingFirst = INT_MAX, nRingLast = -1;
    for (const SParentReads* pReads : {&m_sPlacementReads, &m_sGeometryReads})
    {
        if (!pReads->m_bValid || pReads->m_bWhole || pReads->m_pParent != pParent)
            return false;
        nFirst = std::min(nFirst, pReads->m_nFirst);
        nLast = std::max(nLast, pReads->m_nLast);
        nRingFirst = std::min(nRingFirst, pReads->m_nRingFirst);
        nRingLast = std::max(nRingLast, pReads->m_nRingLast);
    }
    const int nEnd = static_cast<int>(changes.m_vChanged.size()) - 1;
    const auto widened = [nEnd](int& a, int& b) {
        if (b < a)
            return;
        a = std::max(0, a - kSampleMargin);
        b = std::min(nEnd, b + kSampleMargin);
    };
    widened(nFirst, nLast);
    widened(nRingFirst, nRingLast);
    return !changes.AnyIn(nFirst, nLast, SChildChanges::SAMPLE) &&
           !changes.AnyIn(nRingFirst, nRingLast, SChildChanges::RING | SChildChanges::SAMPLE);
}

bool CBranchNode::ReadsBesideParent() const
{
    return !IsExtension() && !m_pHandDrawn && GetFloatValue(BranchSpineValue::PRUNE_INTERIOR) > 0.0f;
}
