// The branch node's part of its generator's render cache.
#include <cmath>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/tree_model/RenderKinds.h"

namespace {

// "Skin:Type" 3: the branch shows its spine only.
constexpr int kSpineOnlySkin = 3;

// The skin the view draws for a level of detail: a SubD branch shows the surface its cage
// evaluated (the one the exports write), the same for every level; others the level's own skin.
CNodeSkin* DrawnSkin(CBranchNode& node, SBranchLodRecord& record)
{
    // A SubD branch without a cage falls through to the level's own skin, so a caller always gets
    // a skin. The pointer stays owned by the cage or the record.
    if (node.IsSubdSkin() && node.m_pCage)
        return &node.m_pCage->m_cLimitSkin;
    return &record.m_cSkin;
}

// The node's box, or the skin's own when the node has none.
LumBoundingBox SkinBounds(const LumBoundingBox& nodeBox, const CNodeSkin& skin)
{
    if (nodeBox.IsValid())
        return nodeBox;
    LumBoundingBox box;
    skin.ComputeBounds(box);
    return box;
}

} // namespace

// Counts the bones of the first level of detail. A decorator answers 0, matching ComputeSlice,
// which passes 0 bones for it.
int CBranchNode::GetDrawnBoneCount() const
{
    const CGenerator* pGenerator = GetGenerator();
    if (IsDeleted() || IsCulled() || IsHidden() || pGenerator == nullptr || pGenerator->IsHidden() ||
        GetBoolValue(BranchValue::DECORATOR_ENABLED))
        return 0;
    return static_cast<int>(m_sLod0.m_vBones.size());
}

// Registers up to two entries for the node: its own skin, and the blend skin that carries the
// parent's material. A node that passes the early tests but has neither still gets one empty
// entry.
void CBranchNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    CGenerator* pGenerator = GetGenerator();
    if (IsCulled() || IsDeleted() || pGenerator == nullptr)
        return;
    // Rows are dealt out by remainder: with 3 slices, row 7 belongs to slice 1. The count is
    // tested first because a remainder by zero is undefined.
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    if (IsHidden() || pGenerator->IsHidden() || !IsVisibleFlagSet() || IsSuppressed())
        return;
    SBranchLodRecord* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr || (pRecord->m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) != 0)
        return;
    const bool bDecorator = GetBoolValue(BranchValue::DECORATOR_ENABLED);
    const int nBones = bDecorator ? 0 : static_cast<int>(pRecord->m_vBones.size());
    const int nMaterialIndex = IsExtension() ? BranchValue::MATERIALS_EXTENSION : BranchValue::MATERIALS_BRANCH;
    const uint32_t uiMaterial = static_cast<uint32_t>(m_nMaterialId);
    bool bAdded = false;
    CNodeSkin* pSkin = DrawnSkin(*this, *pRecord);
    // Bones alone are enough for an entry, so a level without vertices still reports its skeleton.
    if (nBones != 0 || pSkin->m_uiNumVertices != 0)
    {
        pSkin->SetBounds(SkinBounds(GetBoundingBox(), *pSkin));
        int nKind = GeometryKind::BRANCH;
        if (IsSubdSkin())
            nKind = GeometryKind::SUBD;
        else if (GetEnumValue(BranchValue::SKIN_TYPE) == kSpineOnlySkin)
            nKind = GeometryKind::BRANCH_SPINE_ONLY;
        pGenerator->FindOrCreateRenderCacheEntry(nKind, nRow, nMaterialIndex, nLod, nSlice, uiMaterial, pSkin, 0,
                                                 nBones, 0);
        bAdded = true;
    }
    // A decorator looks one level further up, so its blend takes the material of its grandparent.
    CNode* pParent = GetParentNode();
    if (bDecorator && pParent != nullptr)
        pParent = pParent->GetParentNode();
    // Without a parent there is no material to blend towards, so no blend entry is made. A parent
    // that is not a branch gives material 0.
    if (!IsSubdSkin() && pRecord->m_cBlendSkin.m_uiNumVertices != 0 && pParent != nullptr)
    {
        const auto* pParentBranch = dynamic_cast<const CBranchNode*>(pParent);
        const uint32_t uiParentMaterial =
            pParentBranch != nullptr ? static_cast<uint32_t>(pParentBranch->m_nMaterialId) : 0u;
        pRecord->m_cBlendSkin.SetBounds(SkinBounds(GetBoundingBox(), pRecord->m_cBlendSkin));
        pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::BRANCH_BLEND, nRow, nMaterialIndex, nLod, nSlice,
                                                 uiParentMaterial, &pRecord->m_cBlendSkin, 0, 0, 0);
        bAdded = true;
    }
    // The placeholder has a null skin, so whatever reads BRANCH entries must accept one. It is
    // filed under MATERIALS_BRANCH even for an extension.
    if (!bAdded)
        pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::BRANCH, nRow, BranchValue::MATERIALS_BRANCH, nLod,
                                                 nSlice, uiMaterial, nullptr, 0, 0, 0);
}

// Appends a borrowed pointer to the skin that ComputeSlice would register. The blend skin is not
// included, and an empty skin adds nothing.
void CBranchNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    const CGenerator* pGenerator = GetGenerator();
    if (IsDeleted() || IsCulled() || IsHidden() || pGenerator == nullptr || pGenerator->IsHidden())
        return;
    SBranchLodRecord* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr)
        return;
    CNodeSkin* pSkin = DrawnSkin(*this, *pRecord);
    if (pSkin->m_uiNumVertices > 0)
        vOut.push_back(pSkin);
}

// Finds the first vertex at or past t and interpolates from the one before, so parameters must
// ascend along the spine. With vertices at 0.25 and 0.5, t = 0.3 gives f = 0.2.
bool CBranchNode::GetSpinePositionAt(const SBranchLodRecord& record, LumVector3& position, float t)
{
    const SpineVertexList& spine = record.m_vSpine;
    for (size_t j = 0; j < spine.size(); ++j)
    {
        if (spine[j].m_fParameter < t - 1e-7f)
            continue;
        const SSpineVertex& previous = spine[j == 0 ? 0 : j - 1];
        const float fSpan = spine[j].m_fParameter - previous.m_fParameter;
        // The span is zero at the first vertex, which is its own predecessor, and at repeated
        // parameters. Using 1 avoids the division and yields that vertex's position.
        const float f = fSpan == 0.0f ? 1.0f : (t - previous.m_fParameter) / fSpan;
        position = previous.m_vecPosition + (spine[j].m_vecPosition - previous.m_vecPosition) * f;
        return true;
    }
    // Past the last vertex the position is left untouched, so callers must test the result.
    return false;
}

void CBranchNode::ComputeBrushStroke(int nLod, float s, float e, float c, float d, float h,
                                     std::vector<SBrushGlyph>& vOut) const
{
    const CGenerator* pGenerator = GetGenerator();
    // The weight below divides by e - s, so an empty stroke has to leave here.
    if (IsDeleted() || IsCulled() || IsHidden() || pGenerator == nullptr || pGenerator->IsHidden() || s == e)
        return;
    const SBranchLodRecord* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr)
        return;
    const float fRadius = GetBaseRadius();
    const float fLength = GetLength();
    // The step is 2.1 times the full glyph size, half the radius, as a fraction of the length.
    // Radius 0.2 and length 4 give 2.1 * 0.1 / 4 = 0.0525.
    const float fStep = fLength > 0.0f ? 2.1f * (fRadius * 0.5f / fLength) : 2.1f * 0.1f;
    // A zero (or negative, or not finite) step would never leave 0..1.
    if (!(fStep > 0.0f) || !std::isfinite(fStep))
        return;
    // h shapes the falloff: 1 gives exponent 0 and full weight throughout, 0.5 gives about 1 and a
    // linear fade, 0 gives 50 and a sharp peak.
    const float fExponent = 50.0f - 50.0f * std::pow(h, 0.0291473f);
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        const float fDirection = nPass == 0 ? 1.0f : -1.0f;
        // Each pass walks outwards from the stroke's centre; s = 0.2, e = 0.6 and c = 0.5 start at
        // t = 0.4.
        for (float t = s + (e - s) * c; t >= 0.0f && t <= 1.0f; t += fDirection * fStep)
        {
            LumVector3 position;
            if (!GetSpinePositionAt(*pRecord, position, t))
                continue;
            // u is the distance from the centre as a fraction of the stroke. With d = 0.5, u =
            // 0.25 and exponent 1 the weight is 0.5; from u = d on it is zero.
            const float u = std::fabs(c - (t - s) / (e - s));
            float w = 0.0f;
            if (d > u)
                w = std::pow(d == 0.0f ? 1.0f : 1.0f - u / d, fExponent);
            vOut.push_back({position, w * fRadius * 0.5f});
            // The test follows the push, so a pass that fades out ends with one glyph of size
            // zero.
            if (w == 0.0f)
                break;
        }
    }
}
