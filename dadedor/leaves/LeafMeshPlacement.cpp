// The leaf-mesh node's attachment to its parent, its display bounds, the services it offers
// the children that grow on its mesh anchors (placements, attach points, wind reference,
// colour, growth), its leaf-collision entry and its export chunk.
//
// Mesh anchors come from files: every anchor's triangle position i is checked against the
// index count of the skin built from the anchor's level (i + 2 must be inside), so that a
// malformed anchor answers the anchor-out-of-bounds message instead of reading past the lists.
//
// The anchor records of a level: SMeshAnchor is the vertex anchor (m_nId the triangle's first
// index position, m_afValues[0..2] the barycentric weights, [3..5] the direction weights, [6]
// the parameter along the leaf, m_nCount the restriction id, m_ucFlag the kind byte);
// SMeshLeafReference is the framed anchor (m_nTriangle, m_fDistance the parameter,
// m_afPosition the barycentric weights, m_afFrame the local frame, m_nMaterial the
// restriction id).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/MeshAnchors.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSaturate.h"

using namespace LeafMeshValue;

// ---- Attachment and bounds ----

void CLeafMeshNode::AttachToParent()
{
    // With no model bound, growth counts as off, so the leaf can still be attached without a tree
    // around it.
    const CTreeModel* pModel = GetModel();
    const bool bGrowth = pModel != nullptr && pModel->m_sTimelineData.m_bGrowth;
    // The growth state exists only while the timeline has growth on. An existing one is reused
    // rather than replaced, so fields this method does not write carry over from the last build.
    if (!bGrowth)
        m_pGrowth.reset();
    else if (!m_pGrowth)
        m_pGrowth = std::make_unique<SLeafMeshGrowthState>();

    // Both bits are cleared before the parent is asked, so a failed ComputeFromParent cannot leave
    // the last build's position and skin marked as valid.
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    SetGrowthHidden(false);
    // The mask has to run before the weld test below: in the other order, a freshly set bit
    // outside LEAF_KEPT would be wiped at once.
    m_ucLeafFlags &= LEAF_KEPT;
    m_pLodRecords.reset();

    if (BeginWeld(WELD))
        m_ucLeafFlags |= LEAF_WELD;

    if (ComputeFromParent(GetParentNode(), nullptr, nullptr))
    {
        if (m_pGrowth)
        {
            // Recorded only after ComputeFromParent has succeeded, so the growth state never takes
            // over the attach point of a failed attempt.
            m_pGrowth->m_fPositionOnParent = GetClampedStartPercent();
            m_pGrowth->m_fAngleOnParent = GetEditedAngle();
            m_pGrowth->m_vecAttachPoint = m_vecPosition;
        }
    }
    else
    {
        // ServiceLevel and FindClosestTriangle test the skin's counts before they read a vertex,
        // so a leaf without a place must not keep the counts of its last skin.
        m_sLod0.m_cFirst.ResetCounts();
    }
    // The build picks the mesh and the size; until then the box is the point alone, not one
    // made of what the last build picked.
    SetBoundingBox(LumBoundingBox(m_vecLeafPosition, m_vecLeafPosition));
}

void CLeafMeshNode::ComputeLeafBounds()
{
    const LumVector3& P = m_vecLeafPosition;
    // The box starts as the bare point and stays so whenever no usable mesh is found: an id
    // FindMesh does not know, a mesh without levels or a level without geometry.
    LumBoundingBox box(P, P);
    if (m_nMeshId == 0)
    {
        // Half the diagonal of a square with side m_fSize, the farthest a corner can be from the
        // centre however the square is turned. Size 2 gives h = 1.414, so the box is about 2.83
        // wide on each axis.
        const float h = m_fSize * std::sqrt(2.0f) * 0.5f;
        box = LumBoundingBox(P - LumVector3{h, h, h}, P + LumVector3{h, h, h});
    }
    else if (const SMeshAsset* pMesh = FindMesh(m_nMeshId))
    {
        if (!pMesh->m_vLods.empty())
        {
            // Level 0 sizes the box even when the skin was built from another level. Triangles or
            // quads alone are enough to count as geometry.
            const SMeshLod& lod = pMesh->m_vLods[0];
            if (SMeshLod::IsRealBox(lod.m_afExtents) && !lod.m_vVertices.empty() &&
                (!lod.m_vIndices.empty() || !lod.m_vQuadIndices.empty()))
            {
                const LumVector3 lo{lod.m_afExtents[0], lod.m_afExtents[1], lod.m_afExtents[2]};
                const LumVector3 hi{lod.m_afExtents[3], lod.m_afExtents[4], lod.m_afExtents[5]};
                // The longer of the two corner vectors becomes the half size of a cube, so the box
                // does not depend on the leaf's orientation. Corners (-3, 0, -4) and (1, 2, 2)
                // have lengths 5 and 3; with size 2, r is 10.
                const float r = std::max(lo.Length(), hi.Length()) * m_fSize;
                box = LumBoundingBox(P - LumVector3{r, r, r}, P + LumVector3{r, r, r});
            }
        }
    }
    SetBoundingBox(box);
}

// ---- Child services ----

const SMeshLod* CLeafMeshNode::ServiceLevel(bool* pbFramed) const
{
    // This is the common gate of the anchor services. A non-null result also promises a skin with
    // at least one vertex, which FindAttachPoint relies on when it reads m_pVertices[0] without a
    // test of its own.
    if (!HasValidPosition() || m_sLod0.m_cFirst.m_uiNumVertices == 0)
        return nullptr;
    const SMeshAsset* pMesh = FindMesh(m_nMeshId);
    if (pMesh == nullptr)
        return nullptr;
    // The level the skin was built from, so that anchor triangles name the skin's own indices.
    int nRow = m_sLod0.m_nMeshLod;
    // Row -2 stands for the model's default leaf mesh, so the anchors must come from that mesh's
    // first level and not from the mesh named by m_nMeshId.
    if (nRow == -2)
    {
        const CTreeModel* pModel = GetModel();
        pMesh = pModel != nullptr ? &pModel->GetDefaultLeafMesh(0) : nullptr;
        nRow = 0;
    }
    if (pMesh == nullptr || nRow < 0 || static_cast<size_t>(nRow) >= pMesh->m_vLods.size())
        return nullptr;
    const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(nRow)];
    // One leaf reference is enough to make the level framed. The flag is written only on success,
    // so callers set it to false first; null is accepted from callers that do not need it.
    if (pbFramed != nullptr)
        *pbFramed = !lod.m_vLeafReferences.empty();
    return &lod;
}

void CLeafMeshNode::PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator,
                                       uint32_t uiSeedKey, float fFirst, float fLast, int nRestriction)
{
    // Mesh id -3 offers no anchors. Here, and when there is no level, vPlacements stays as the
    // caller passed it.
    if (pGenerator == nullptr || m_nMeshId == -3)
        return;
    bool bFramed = false;
    if (const SMeshLod* pLod = ServiceLevel(&bFramed))
        PlaceOnLevelAnchors(*this, *pLod, bFramed, vPlacements, *pGenerator, uiSeedKey, fFirst, fLast, nRestriction);
}

bool CLeafMeshNode::FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                                    LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter,
                                    float& fRadius, const SChildPlacement* pPlacement, uint32_t uiSeedId,
                                    CGenerator* pGenerator, bool bFlag)
{
    // Index -1 means the child does not sit on a mesh anchor, so the whole request goes to
    // ParentAttachPoint and no skin is needed.
    if (nAnchorIndex == -1)
        return ParentAttachPoint(*this, fPosition, fAngle, nAnchorIndex, vecPosition, matFrame, matAttachFrame,
                                 fParameter, fRadius, pPlacement, uiSeedId, pGenerator, bFlag);
    bool bFramed = false;
    const SMeshLod* pLod = ServiceLevel(&bFramed);
    // A leaf without a usable level fails silently. The out-of-bounds message is kept for a level
    // that exists but has no valid anchor at this index.
    if (pLod == nullptr)
        return false;
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    // Skin positions are stored relative to this anchor. It has to be added to each blended point,
    // or children would gather around the origin instead of the leaf.
    const LumVector3 anchor = skin.m_pVertices[0].m_vAnchor;
    const bool bMirrored = (m_ucLeafFlags & LEAF_MIRRORED) != 0;
    // Mirroring and reversed winding each flip the corner order, so vertex anchors swap corners
    // only when exactly one of them is set; two flips cancel out.
    const bool bReversed = (m_ucLeafFlags & LEAF_WINDING_REVERSED) != 0;
    uint32_t c[3];
    if (bFramed)
    {
        if (nAnchorIndex >= 0 && static_cast<size_t>(nAnchorIndex) < pLod->m_vLeafReferences.size())
        {
            // A framed anchor carries its own frame, so fAngle has no effect here. fParameter and
            // fRadius are not written on this path and keep the caller's values.
            const SMeshLeafReference& ref = pLod->m_vLeafReferences[static_cast<size_t>(nAnchorIndex)];
            if (AnchorTriangleCorners(skin, ref.m_nTriangle, bMirrored, c))
            {
                vecPosition = BlendAnchorCorners(skin, c, ref.m_afPosition) + anchor;
                LumMatrix3 frame;
                // Each row of the stored frame is three consecutive values, row 1 being elements 3
                // to 5, turned by the leaf's own frame.
                for (int r = 0; r < 3; ++r)
                    frame.SetRow(r, m_matFrame.Transform(LumVector3{ref.m_afFrame[3 * r], ref.m_afFrame[3 * r + 1],
                                                                    ref.m_afFrame[3 * r + 2]}));
                // The rows come from a file and need not be perpendicular or of unit length, so
                // they are squared up before a child uses them as axes.
                frame.Orthonormalize();
                matFrame = frame;
                matAttachFrame = frame;
                return true;
            }
        }
    }
    else if (const SMeshAnchor* pAnchor = FindVertexAnchor(skin, *pLod, nAnchorIndex, bMirrored != bReversed, c))
    {
        LumVector3 point;
        matFrame = VertexAnchorFrame(skin, c, *pAnchor, bMirrored, fAngle, point);
        matAttachFrame = matFrame;
        // The parameter is the straight distance from the leaf's attach position to the anchor,
        // added to the leaf's own parameter. A leaf attached at 2 with an anchor 0.5 away gives
        // its child 2.5.
        fParameter = (point + anchor - m_vecPosition).Length() + m_fAttachParameter;
        fRadius = 1.0f;
        vecPosition = point + anchor;
        return true;
    }
    QueueMessage(kAnchorOutOfBoundsMessage);
    return false;
}

bool CLeafMeshNode::GetSpineFrameAt(float fFraction, float fAngle, int nAnchorIndex, LumVector3& vecPoint,
                                    LumMatrix3& matFrame, LumVector3& vecSpeed) const
{
    LumMatrix3 attach;
    float fParameter = 0.0f, fRadius = 0.0f;
    // The speed is zeroed before the lookup, so it is defined even when the anchor is refused.
    vecSpeed = LumVector3{};
    // The cast is needed because FindAttachPoint is not const: it may queue a message on the node.
    // The attach frame, parameter and radius it yields are dropped.
    return const_cast<CLeafMeshNode*>(this)->FindAttachPoint(fFraction, fAngle, nAnchorIndex, vecPoint, matFrame,
                                                             attach, fParameter, fRadius, nullptr, m_uiSeedId,
                                                             m_pGenerator, true);
}

void CLeafMeshNode::GetWindReference(int nAnchorIndex, bool bWithWeight, LumVector3& vecPoint, float& fWeight,
                                     uint32_t& uiWord) const
{
    // fWeight is written only if a vertex anchor is found; otherwise the caller's value stands.
    // Weights 0.5, 0.25 and 0.25 over corner values 1, 2 and 4 give 0.5 + 0.5 + 1 = 2.
    if (bWithWeight && nAnchorIndex != -1)
    {
        bool bFramed = false;
        const SMeshLod* pLod = ServiceLevel(&bFramed);
        if (pLod != nullptr)
        {
            const CNodeSkin& skin = m_sLod0.m_cFirst;
            const bool bSwap = ((m_ucLeafFlags & LEAF_MIRRORED) != 0) != ((m_ucLeafFlags & LEAF_WINDING_REVERSED) != 0);
            uint32_t c[3];
            if (const SMeshAnchor* pAnchor = FindVertexAnchor(skin, *pLod, nAnchorIndex, bSwap, c))
                fWeight = skin.m_pVertices[c[0]].m_fWindExtra1 * pAnchor->m_afValues[0] +
                          skin.m_pVertices[c[1]].m_fWindExtra1 * pAnchor->m_afValues[1] +
                          skin.m_pVertices[c[2]].m_fWindExtra1 * pAnchor->m_afValues[2];
        }
    }
    // On a leaf-mesh parent, the point and word are asked of the parent at this leaf's own anchor.
    // Passing false and a scratch variable protects the weight computed above.
    if (const auto* pParent = dynamic_cast<const CLeafMeshNode*>(GetParentNode()))
    {
        float fScratch = 0.0f;
        WindReferenceAt(*pParent, m_nAnchorIndex, false, vecPoint, fScratch, uiWord);
        return;
    }
    vecPoint = m_vecLeafPosition;
    if (m_sLod0.m_cFirst.m_uiNumVertices > 0)
    {
        // The word is the float's bit pattern, not its rounded value: 1.0f becomes 0x3F800000.
        // Without vertices uiWord is left untouched.
        const float f = m_sLod0.m_cFirst.m_pVertices[0].m_fWindExtra2;
        std::memcpy(&uiWord, &f, sizeof uiWord);
    }
}

void CLeafMeshNode::GetAnchorColor(float afColor[3], float /*fPosition*/, int nAnchorIndex, bool /*bAttachMode*/,
                                   const LumVector3& /*vecPoint*/) const
{
    // Black is set first, so a leaf without a level answers black and queues no message.
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
    const SMeshLod* pLod = ServiceLevel(nullptr);
    if (pLod != nullptr &&
        !VertexAnchorColor(m_sLod0.m_cFirst, *pLod, nAnchorIndex, (m_ucLeafFlags & LEAF_MIRRORED) != 0, afColor))
        const_cast<CLeafMeshNode*>(this)->QueueMessage(kAnchorOutOfBoundsMessage);
}

void CLeafMeshNode::GetGrowthState(SNodeGrowthState& state) const
{
    state = SNodeGrowthState();
    if (!m_pGrowth)
        return;
    state.m_bGrowing = true;
    // The fraction is a switch, not a measure: 1 once a final size other than zero is known, 0
    // before that. The size reached so far is in m_fCurrentLength.
    state.m_fGrownFraction = m_pGrowth->m_fFinalSize != 0.0f ? 1.0f : 0.0f;
    state.m_fGrowthFraction = state.m_fGrownFraction;
    state.m_fCurrentLength = m_fSize;
    state.m_fFullLength = m_pGrowth->m_fFinalSize;
    state.m_fSpeedScale = GetFloatValue(GROWTH_SPEED_SCALE);
    state.m_fStartTime = m_pGrowth->m_fStartTime;
    state.m_fSpeedDerivative = m_pGrowth->m_fEndValue;
    state.m_fRadiusScale = 1.0f;
}

bool CLeafMeshNode::FindClosestTriangle(const LumVector3& vecA, const LumVector3& /*vecB*/, float& fDistance,
                                        uint32_t& uiIndex)
{
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    if (!HasValidPosition() || skin.m_uiNumIndices < 3 || skin.m_uiNumVertices == 0)
        return false;
    LumVector3 closest;
    // The query point is moved into the skin's anchor-relative space first. A negative answer
    // means no triangle was found, and uiIndex then stays unchanged.
    const int32_t n = skin.ClosestTriangle(vecA - skin.m_pVertices[0].m_vAnchor, closest, fDistance, true);
    if (n < 0)
        return false;
    uiIndex = static_cast<uint32_t>(n);
    return true;
}

// ---- Leaf collision ----

void CLeafMeshNode::FinishCollisionEntry(SLeafCollisionEntry& entry, const LumBoundingBox& box) const
{
    entry.m_ucIgnoreParent = GetBoolValue(COLLISION_IGNORE_PARENT) ? 1 : 0;
    if (box.IsValid())
    {
        // Minimum goes to slots 0 to 2 and maximum to 3 to 5. An invalid box leaves these slots
        // and the pivot size as the caller set them.
        for (int k = 0; k < 3; ++k)
        {
            entry.m_afBox[k] = box.m_vecMin[k];
            entry.m_afBox[k + 3] = box.m_vecMax[k];
        }
        const LumVector3 e = box.GetExtent();
        // The threshold is a share of the longest extent: extents 4, 1 and 2 with the default 0.2
        // give 0.8.
        entry.m_fPivotSize = GetFloatValue(COLLISION_PIVOT_THRESHOLD) * std::max(e.x, std::max(e.y, e.z));
    }
}

// ---- Export and placement records ----

void CLeafMeshNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (!IsGathered(geometry))
        return;
    // The record of the level being gathered.
    STwoSkinLod* pRecord = GetLodRecord(geometry.m_Settings.m_nCurrentLod);
    // A level without a record, an excluded one or one with no indices adds no chunk, so the
    // export holds no empty leaf pieces.
    if (pRecord == nullptr || pRecord->IsExcluded() || pRecord->m_cFirst.m_uiNumIndices == 0)
        return;
    AddExportChunk(geometry, *pRecord, kExportLeaf, m_nMaterialId, m_nMeshId, WIND_GROUP, m_matFinal);
}

void CLeafMeshNode::CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut)
{
    int32_t nMaterial = 0, nSecond = 0;
    // The edits and the choice override take part in picking the material. Only the first of the
    // pair is used for the placement record; the second is dropped.
    m_aValues[TYPE].ResolveMaterialPair(this, TYPE, m_vEdits, m_nChoiceOverride, nMaterial, nSecond);
    AddLeafPlacement(mapOut, nMaterial);
}
