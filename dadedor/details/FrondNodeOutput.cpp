// The frond node's services and output: the anchors of the bent mesh (attach frames, colour,
// wind, child placements), the skin lists, the export chunk, the collection meshes, the
// leaf-collision entry, the season value, the growth pass and the four in-view handles.
//
// The anchor records of a mesh row: SMeshAnchor (m_nId the position of the triangle's first
// index, m_afValues[0..2] the barycentric weights of the point, [3..5] those of the direction
// point, [6] the parameter along the frond, m_nCount the group, m_ucFlag the flag byte). The
// triangle position comes from a file: t + 2 is checked against the skin's index count before
// any corner is read, and an anchor beyond the row's anchors sends the out-of-bounds message.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ForceGroup.h"
#include "dadedor/leaves/MeshAnchors.h"
#include "dadedor/node_core/AnchorTriangle.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

using namespace FrondValue;
using DetailKinds::IsHiddenOrGone;

namespace {

// Degrees to radians (57.295776 is 180 / pi). FillManipulators uses it for the ring arcs, so 75
// degrees become about 1.309.
constexpr float kRadians = 1.0f / 57.295776f;

// Fills four groups of three floats with the same triple. GetWindParameters writes these values
// first, so each way out of it that finds no vertex or anchor still hands back a complete set.
void DefaultWind(std::array<float, 12>& afOut)
{
    for (int i = 0; i < 4; ++i)
    {
        afOut[3 * i] = 0.0001f;
        afOut[3 * i + 1] = 50.5099f;
        afOut[3 * i + 2] = 0.0f;
    }
}

}  // namespace

// ---- Anchors of the bent mesh ----

const SMeshLod* CFrondNode::AnchorRow() const
{
    // Null means "no mesh anchors to work with", and the callers end early on it. Mesh id 0 is the
    // procedural frond (ComputeGrowth builds it without a mesh), and a skin without vertices has
    // nothing an anchor's triangle could point into.
    if (!HasValidPosition() || m_sLod0.m_cFirst.m_uiNumVertices == 0 || m_nMeshId == -3 || m_nMeshId == 0)
        return nullptr;
    const SMeshAsset* pMesh = FindMesh(m_nMeshId);
    if (pMesh == nullptr)
        return nullptr;
    // The row comes from the mesh level curve at 0. The result is tested against both ends of the
    // list before it is used as an index.
    const int nRow = ChooseMeshLod(pMesh, SampleCurve(LOD_MESH, 0.0f));
    // Row -2 (no mesh at this level) answers the defaults.
    if (nRow < 0 || static_cast<size_t>(nRow) >= pMesh->m_vLods.size())
        return nullptr;
    return &pMesh->m_vLods[static_cast<size_t>(nRow)];
}

// Turns an anchor index into a point and frame on the bent skin. Past the forwarded case, the
// outputs are written only after the anchor and its triangle were found, so on false they keep the
// caller's values.
bool CFrondNode::FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                                 LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                 const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                                 bool bFlag)
{
    // Index -1 means "no anchor": the child sits at a position along the parent's course, and the
    // whole question goes on with its arguments unchanged.
    if (nAnchorIndex == -1)
        return ParentAttachPoint(*this, fPosition, fAngle, nAnchorIndex, vecPosition, matFrame, matAttachFrame,
                                 fParameter, fRadius, pPlacement, uiSeedId, pGenerator, bFlag);
    const SMeshLod* pRow = AnchorRow();
    if (pRow == nullptr)
        return false;
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    const bool bMirrored = IsMirrored();
    uint32_t c[3];
    // Besides the anchor, this fills c with the vertex indices of the triangle's corners. Both are
    // needed below, since the weights in the anchor count only together with the corners in that
    // order.
    const SMeshAnchor* pAnchor = FindVertexAnchor(skin, *pRow, nAnchorIndex, bMirrored, c);
    if (pAnchor == nullptr)
    {
        QueueMessage(kAnchorOutOfBoundsMessage);
        return false;
    }
    const SMeshAnchor& a = *pAnchor;
    LumVector3 d;
    const LumVector3 point = AnchorPoint(skin, c, a, d);
    const LumVector3 c0 = skin.m_pVertices[c[0]].m_vPosition;
    const LumVector3 c1 = skin.m_pVertices[c[1]].m_vPosition;
    const LumVector3 c2 = skin.m_pVertices[c[2]].m_vPosition;
    // Edges taken so that mirroring keeps the normal on the same side.
    const LumVector3 n = bMirrored ? (c0 - c1).Cross(c2 - c1).Normalized() : (c1 - c0).Cross(c2 - c0).Normalized();
    // With corners (0,0,0), (1,0,0), (0,1,0) the plain product above gives +Z and the mirrored one
    // -Z. That sign change makes up for the reversed corner order, so the frame built here faces
    // the same side of the surface in both cases.
    const LumMatrix3 frame = AnchorFrame(d, n, fAngle);
    matFrame = frame;
    matAttachFrame = frame;
    // The straight distance from the node to the point, not a length along the bend, on top of the
    // node's own attach parameter. A point 2 units away on a frond with attach parameter 5 answers
    // 7.
    fParameter = (point - m_vecPosition).Length() + m_fAttachParameter;
    // A point on a flat mesh has no thickness of its own, so a constant 1 is answered.
    fRadius = 1.0f;
    vecPosition = point;
    return true;
}

void CFrondNode::PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator,
                                    uint32_t uiSeedKey, float fFirst, float fLast, int nRestriction)
{
    // The generator is passed on by reference below and so must exist. Without it, or without a
    // row, vPlacements stays as it came.
    if (pGenerator == nullptr)
        return;
    const SMeshLod* pRow = AnchorRow();
    if (pRow == nullptr)
        return;
    // The row comes from AnchorRow, as in FindAttachPoint, so an index into its anchors names the
    // same anchor in both methods.
    PlaceOnLevelAnchors(*this, *pRow, false, vPlacements, *pGenerator, uiSeedKey, fFirst, fLast, nRestriction, true);
}

void CFrondNode::GetAnchorColor(float afColor[3], float, int nAnchorIndex, bool, const LumVector3&) const
{
    // Cleared before any test, so each early return answers black.
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
    const SMeshLod* pRow = AnchorRow();
    if (pRow == nullptr)
        return;
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    uint32_t c[3];
    // The two range tests must stay in front: the triangle lookup reads the anchor at this index
    // and runs only when they pass. A negative index counts as out of bounds here, while
    // GetWindParameters gives it a meaning.
    if (nAnchorIndex < 0 || static_cast<size_t>(nAnchorIndex) >= pRow->m_vAnchors.size() ||
        !AnchorTriangleCorners(skin, pRow->m_vAnchors[static_cast<size_t>(nAnchorIndex)].m_nId, IsMirrored(), c))
    {
        // Queuing a message is not a const operation, while the colour query is.
        const_cast<CFrondNode*>(this)->QueueMessage(kAnchorOutOfBoundsMessage);
        return;
    }
    const SMeshAnchor& a = pRow->m_vAnchors[static_cast<size_t>(nAnchorIndex)];
    // Channel ch lies in bits 8 * ch and up, and the top byte is not read. A corner colour of
    // 0x00FF8040 gives 64, 128 and 255, thus about 0.251, 0.502 and 1.0 before the weights.
    // Weights that add up to 1 keep the blend within 0 to 1.
    for (int ch = 0; ch < 3; ++ch)
    {
        float f = 0.0f;
        for (int k = 0; k < 3; ++k)
            f += static_cast<float>((skin.m_pVertices[c[k]].m_uiColor >> (8 * ch)) & 0xFFu) / 255.0f * a.m_afValues[k];
        afColor[ch] = f;
    }
}

// Answers twelve wind values in three ways: a negative index takes those of the skin's first
// vertex, a valid anchor blends its three corners, and the remaining cases keep the defaults.
void CFrondNode::GetWindParameters(std::array<float, 12>& afOut, float, int nAnchorIndex, bool&) const
{
    DefaultWind(afOut);
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    if (nAnchorIndex < 0)
    {
        // Vertex 0 can be read only if the skin has vertices. An empty skin leaves the defaults in
        // place.
        if (skin.m_uiNumVertices > 0)
            std::copy(skin.m_pVertices[0].m_afWindData, skin.m_pVertices[0].m_afWindData + 12, afOut.begin());
        return;
    }
    const SMeshLod* pRow = AnchorRow();
    if (pRow == nullptr)
        return;
    uint32_t c[3];
    if (static_cast<size_t>(nAnchorIndex) >= pRow->m_vAnchors.size() ||
        !AnchorTriangleCorners(skin, pRow->m_vAnchors[static_cast<size_t>(nAnchorIndex)].m_nId, false, c))
    {
        const_cast<CFrondNode*>(this)->QueueMessage(kAnchorOutOfBoundsMessage);
        return;
    }
    const SMeshAnchor& a = pRow->m_vAnchors[static_cast<size_t>(nAnchorIndex)];
    // The blend uses the first three anchor values, the weights of the point. The direction
    // weights in [3..5] play no part in the wind.
    InterpolateBranchWind(afOut.data(), skin.m_pVertices[c[0]].m_afWindData, skin.m_pVertices[c[1]].m_afWindData,
                          skin.m_pVertices[c[2]].m_afWindData, a.m_afValues[0], a.m_afValues[1], a.m_afValues[2],
                          GetWindMode());
}

// A frond keeps no growth state of its own, so the question goes up to the parent. Without a
// parent the caller's state is reset, so no old content stays in it.
void CFrondNode::GetGrowthState(SNodeGrowthState& state) const
{
    if (const CNode* pParent = GetParentNode())
        pParent->GetGrowthState(state);
    else
        state = SNodeGrowthState();
}

bool CFrondNode::GetSpineFrameAt(float fFraction, float fAngle, int nAnchorIndex, LumVector3& vecPoint,
                                 LumMatrix3& matFrame, LumVector3& vecSpeed) const
{
    // The fraction runs along the parent's spine, not along the frond, as the parent's answer is
    // handed back unchanged. A frond without a parent answers false.
    const CNode* pParent = GetParentNode();
    return pParent != nullptr && AttachOf(*pParent).GetSpineFrameAt(*pParent, fFraction, fAngle, nAnchorIndex, vecPoint, matFrame, vecSpeed);
}

// Only the first point takes part in the search; the second is ignored. Read fDistance and uiIndex
// only when the answer is true, since uiIndex is set just on success.
bool CFrondNode::FindClosestTriangle(const LumVector3& vecA, const LumVector3&, float& fDistance, uint32_t& uiIndex)
{
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    // Fewer than three indices cannot form a triangle.
    if (!HasValidPosition() || skin.m_uiNumIndices < 3)
        return false;
    LumVector3 closest;
    const int32_t n = skin.ClosestTriangle(vecA, closest, fDistance, true);
    if (n < 0)
        return false;
    uiIndex = static_cast<uint32_t>(n);
    return true;
}

// ---- Skins, export, collections ----

void CFrondNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    DetailKinds::AddFirstSkinOfLevel(*this, nLod, vOut);
}

void CFrondNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    DetailKinds::AddFirstSkinSlice(*this, nLod, nRow, nSlice, nSliceCount, m_nMaterialId);
}

// Hands out a pointer to the skin inside this node, without ownership. It is good only while the
// node lives.
void CFrondNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    if (!IsHiddenOrGone(*this) && !m_sLod0.IsExcluded())
        vSkins.push_back(&m_sLod0.m_cFirst);
}

// Works in two steps: first the bone ids go into the skins' side records, then the chunks are
// added. The chunks only point at the skins, so the ids should be in place before a chunk is
// handed over.
void CFrondNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (!DetailKinds::IsGathered(*this, geometry))
        return;
    const int nLod = geometry.m_Settings.m_nCurrentLod;
    // A negative current level stands for level 0 here.
    STwoSkinLod* pRecord = GetLodRecord(nLod < 0 ? 0 : nLod);
    if (pRecord == nullptr || pRecord->IsExcluded())
        return;
    // Each vertex takes the parent's bone at its own parameter along the parent (a parent
    // without bones answers its bone at the node for every parameter).
    const CNode* pParent = GetParentNode();
    // The bone at the node's own start on the parent, fetched once as the fallback for the
    // vertices below. Without a parent it is 0.
    const int nBone = pParent != nullptr ? pParent->GetBoneIdAt(GetClampedStartPercent(), m_uiSeedId) : 0;
    for (CNodeSkin* pSkin : {&pRecord->m_cFirst, &pRecord->m_cSecond})
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        {
            // Side records run parallel to the vertices, so there must be at least m_uiNumVertices
            // of them.
            CSkinSideRecord& side = pSkin->m_pSideRecords[i];
            // A vertex with m_fBoneSource 0.6 asks the parent for its bone at 0.6. One with 0 or
            // less carries no parameter of its own and takes nBone.
            side.m_nBoneId = pParent != nullptr && side.m_fBoneSource > 0.0f
                                 ? pParent->GetBoneIdAt(side.m_fBoneSource, m_uiSeedId)
                                 : nBone;
        }
    // The fields common to both sides are filled once. Front and back each start from a copy, so
    // the mesh asset id set for the front does not reach the back.
    SGeometryChunk chunk = BeginExportChunk(LIGHTMAP_WEIGHT);
    chunk.m_eGeometryType = kExportFrond;
    chunk.m_nMeshLod = pRecord->m_nMeshLod;
    if (pRecord->m_cFirst.m_uiNumIndices > 0)
    {
        SGeometryChunk front = chunk;
        // A negative id means no material and is exported as 0. The back skin follows the same
        // rule with its own id.
        front.m_nMaterialId = m_nMaterialId < 0 ? 0 : m_nMaterialId;
        front.m_nMeshAssetId = m_nMeshId;
        front.m_pMesh = &pRecord->m_cFirst;
        geometry.AddChunk(front);
    }
    // The back goes out only if the frond has the back flag and the second skin holds triangles.
    // Its part flag tells it from the front, which has the same geometry type.
    if ((m_ucFrondFlags & FROND_BACK_SKIN) != 0 && pRecord->m_cSecond.m_uiNumIndices > 0)
    {
        SGeometryChunk back = chunk;
        back.m_nMaterialId = m_nBackMaterialId < 0 ? 0 : m_nBackMaterialId;
        back.m_pMesh = &pRecord->m_cSecond;
        back.m_bPartFlag = true;
        geometry.AddChunk(back);
    }
}

void CFrondNode::AddCollectionSkins()
{
    if (!m_sLod0.IsExcluded() && m_sLod0.m_cFirst.m_uiNumIndices > 0)
        AddSkinToCollections(&m_sLod0.m_cFirst, m_vecPosition, 6, false);
}

void CFrondNode::GetReadCollectionIds(std::vector<int32_t>& vIds) const
{
    // The id is added as it stands, also when it is 0 for a procedural frond, so the list can hold
    // an id without a mesh behind it.
    vIds.push_back(m_nMeshId);
    GetGeneratorCollectionIds(vIds);
}

// ---- Leaf collision ----

void CFrondNode::AddToLeafCollision(LeafCollisionPassMap& map)
{
    // The pass calls the nodes of a generator in node order on one thread, so entries keep the
    // node order whatever the compute's thread count was.
    const int32_t s = GetEnumValue(COLLISION_STYLE);
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    // Style 3 takes the frond out of leaf collision. The vertex tests keep an empty skin from
    // making an entry.
    if (IsHiddenOrGone(*this) || s == 3 || m_sLod0.IsExcluded() || skin.m_pVertices == nullptr ||
        skin.m_uiNumVertices == 0)
        return;
    SLeafCollisionEntry entry;
    DetailKinds::FillSkinCollisionEntry(entry, *this, skin, s, GetFloatValue(COLLISION_WEIGHT),
                                        GetFloatValue(COLLISION_PIVOT_THRESHOLD));
    // Only style 2 sets this.
    entry.m_ucKnockOutOthersOnly = s == 2 ? 1 : 0;
    entry.m_ucFrond = 1;
    SLeafCollisionKey key;
    const CNode* pParent = GetParentNode();
    const CNode* pGrandparent = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    const CNode* pGreat = pGrandparent != nullptr ? pGrandparent->GetParentNode() : nullptr;
    // The entry is grouped by the position of the third ancestor up, so fronds with the same
    // great-grandparent share a group. With fewer than three ancestors the key keeps its default,
    // and such fronds fall together in one group.
    if (pGreat != nullptr)
    {
        const LumVector3 g = pGreat->GetPosition();
        key = SLeafCollisionKey{g.x, g.y, g.z};
    }
    FindOrAddLeafCollisionGroup(map, key).Append(entry);
}

// ---- Season and growth ----

float CFrondNode::GetSeasonValue() const
{
    const CTreeModel* pModel = GetModel();
    const float fSeason = pModel != nullptr ? pModel->GetTimelineData().m_fSeason : 0.0f;
    const float b = GetFloatValue(SEASON_START_OFFSET);
    // The strongest "Season light" force, by how much it shines along the way from the ancestor
    // half the generator's level up to the node.
    float fForce = 0.0f;
    if (m_pGenerator != nullptr)
    {
        bool bFirst = true;
        LumVector3 dir;
        const LumMatrix3 I;
        const LumVector3 up{0.0f, 0.0f, 1.0f};
        for (const ForceGroup& link : m_pGenerator->m_vForceGroups)
        {
            // A link counts only if it has both a force and an enabled property, and if the force
            // is a season light.
            if (link.m_pForce == nullptr || link.m_pProperty == nullptr || !link.m_pProperty->IsEnabled() ||
                link.m_pForce->GetForceType() != CForceObject::FORCE_SEASON_LIGHT)
                continue;
            // The direction is the same for each force, so it is worked out once, and only when a
            // season light was really found.
            if (bFirst)
            {
                const CNode* pAncestor = this;
                // At generator level 5 this climbs two parents, as 5 / 2 is 2. The climb ends
                // early at a node without a parent.
                for (int k = m_pGenerator->GetLevel() / 2; k > 0 && pAncestor->GetParentNode() != nullptr; --k)
                    pAncestor = pAncestor->GetParentNode();
                dir = (m_vecPosition - pAncestor->GetPosition()).Normalized();
                bFirst = false;
            }
            LumVector3 F = link.m_pForce->ComputeForce(link.m_pProperty->m_fValue, m_vecPosition, I, m_vecPosition,
                                                       I, up, up);
            const float m = F.Length();
            // Written as a negated test so that NaN is skipped as well as zero. The division below
            // needs a positive, finite length.
            if (!(m > 0.0f) || !std::isfinite(m))
                continue;
            F = F * (1.0f / m);
            // A force of length 0.8 along the direction counts 0.8, one at right angles 0.4 and
            // one straight against it 0. The largest wins; several lights do not add up.
            fForce = std::max(fForce, (F.Dot(dir) + 1.0f) * 0.5f * m);
        }
    }
    // Season 0.5 with scale 1, offset 0.1 and force 0.2 gives 0.8.
    const float v = fSeason * GetFloatValue(SEASON_TIME_SCALE) + b + fForce;
    // A value that is not finite becomes 0 before the clamp, so the result always lies in 0 to 1.
    return std::min(std::max(std::isfinite(v) ? v : 0.0f, 0.0f), 1.0f);
}

// A frond never reports itself as dropped; late in the season only its value changes.
void CFrondNode::EvaluateSeason(float& fSeason, bool& bDropped) const
{
    fSeason = GetSeasonValue();
    bDropped = false;
}

// Decides whether the frond shows at this moment of growth and, if so, rebuilds its level 0 skin
// from scratch. The frond stays away if the parent has not grown, if the speed curve is at or
// below 0, or if there is no parent.
void CFrondNode::ComputeGrowth()
{
    const CNode* pParent = GetParentNode();
    const bool bParentNotGrown = pParent != nullptr && (pParent->GetModelFlags() & MODEL_NOT_GROWN) != 0;
    bool bNotGrown = bParentNotGrown;
    SNodeGrowthState state;
    if (pParent != nullptr)
        pParent->GetGrowthState(state);
    // The curve is read at the parent's grown fraction, so its zero stretch sets how far the
    // parent must grow before the frond appears.
    if (SampleCurve(GROWTH_SPEED_SCALE, state.m_fGrownFraction) <= 0.0f)
        bNotGrown = true;
    if (!bNotGrown && pParent != nullptr)
    {
        m_ucModelFlags &= static_cast<uint8_t>(~MODEL_NOT_GROWN);
        // Set only while this build runs, and cleared again below whether or not the preparation
        // succeeded.
        m_ucFrondFlags |= FROND_GROWTH_BUILD;
        // The points of the previous build must go first; FillManipulators also takes the last
        // point in this list as the tip.
        m_vFrondPoints.clear();
        const bool bPrepared = PrepareFrond(const_cast<CNode*>(pParent), 0);
        if (bPrepared)
        {
            if (m_nMeshId != 0)
                BuildMeshFrond(m_sLod0.m_cFirst, 0.0f);
            else
                BuildProceduralFrond(m_sLod0.m_cFirst, 0.0f);
        }
        else
            ClearFrond();
        // Placed only when the preparation stood.
        SetPlaced(bPrepared);
        m_ucFrondFlags &= static_cast<uint8_t>(~FROND_GROWTH_BUILD);
        return;
    }
    // The flag also reaches fronds growing on this one, which test it on their parent at the top
    // of this method. The old skin is cleared so that nothing of an earlier moment stays visible.
    m_ucModelFlags |= MODEL_NOT_GROWN;
    ClearFrond();
}

// ---- Handles ----

void CFrondNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    LumMatrix3 F = m_matFrame;
    LumVector3 T = m_vecPosition;
    // The handles sit at the frond's tip. A frond without points, such as one not built yet, falls
    // back to the node's own place and frame.
    if (!m_vFrondPoints.empty())
    {
        F = m_vFrondPoints.back().m_vertex.m_matFrame;
        T = m_vFrondPoints.back().m_vertex.m_vecPosition;
    }
    const LumVector3 Z = F.GetRow(2), Y = F.GetRow(1);
    const float w = 0.3f * m_fFrondWidth;
    const SHandleSizes& sizes = ManipulatorHandleSizes();
    const float S1 = 0.75f * sizes.m_fLarge, S2 = 0.75f * sizes.m_fSmall;
    // A ring of the frond's look at p; null, with the warning, outside the list.
    const auto Ring = [&](int i, const char* pszLabel, int nRecord, const LumVector3& p) {
        SPropertyHandle* pHandle = DetailKinds::ResetRingHandle(vHandles, *this, i, false, pszLabel, nRecord, p);
        if (pHandle != nullptr)
        {
            pHandle->m_fScale = 0.75f;
            pHandle->m_fSize = 0.0375f;
            pHandle->m_afDragScale[0] = 500.0f;
            pHandle->m_afDragScale[1] = 0.0f;
            pHandle->m_afHalfAngles[0] = 40.0f;
            pHandle->m_afHalfAngles[1] = 70.0f;
        }
        return pHandle;
    };
    // This handle sits 0.75 past the tip along the frame's Z, while the fold and curl rings sit
    // 0.75 before it.
    SPropertyHandle* pRoll = Ring(0, "Roll", ROLL, T + Z * 0.75f);
    if (pRoll == nullptr)
        return;
    // The turns build on each other, so their order matters.
    pRoll->m_matFrame = F;
    pRoll->m_matFrame.RotateZ(90.0f);
    pRoll->m_matFrame.RotateX(180.0f);
    pRoll->m_matFrame.RotateY(90.0f);
    pRoll->m_fInnerRadius = w;
    pRoll->m_fOuterRadius = w + S1;
    pRoll->m_afArc[0] = -75.0f * kRadians;
    pRoll->m_afArc[1] = 75.0f * kRadians;
    pRoll->m_nStyle = 149;
    pRoll->m_afLabelArc[0] = -25.0f;
    pRoll->m_afLabelArc[1] = 85.0f;
    // The width scale: an arrow across the tip.
    SPropertyHandle* pWidth =
        DetailKinds::ResetRingHandle(vHandles, *this, 1, true, "Width scale", SCALE_WIDTH, T + Z * 0.75f - Y * 0.75f);
    if (pWidth == nullptr)
        return;
    pWidth->m_nKind = SPropertyHandle::KIND_POSITION;
    pWidth->m_matFrame = m_matFrame;
    // The arrow starts 0.75 to one side of the tip and ends 0.75 to the other, 1.5 long in all.
    pWidth->m_vecTip = T + Z * 0.75f + Y * 0.75f;
    pWidth->m_fScale = 0.375f;
    const CNode* pParent = GetParentNode();
    // Dragging scales with the parent's length: a parent of length 10 gives 300. Without a parent
    // the factor is 30.
    pWidth->m_afDragScale[0] = 30.0f * (pParent != nullptr ? pParent->GetLength() : 1.0f);
    pWidth->m_afDragScale[1] = -500.0f;
    pWidth->m_nStyle = 1;
    pWidth->m_fSize = 0.0375f;
    for (int i = 2; i < kHandleCount; ++i)
    {
        const bool bFold = i == 2;
        SPropertyHandle* pHandle = Ring(i, bFold ? "Fold" : "Curl", bFold ? FOLD : CURL, T - Z * 0.75f);
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        h.m_matFrame = F;
        h.m_matFrame.RotateY(90.0f);
        // Both rings share a centre, so curl starts outside fold with a gap of S2. With w 0.6, S1
        // 0.3 and S2 0.075, fold covers 0.6 to 0.9 and curl 0.975 to 1.275.
        h.m_fInnerRadius = bFold ? w : w + S2 + S1;
        h.m_fOuterRadius = h.m_fInnerRadius + S1;
        h.m_afArc[0] = -35.0f * kRadians;
        h.m_afArc[1] = 35.0f * kRadians;
        h.m_nStyle = 69;
        h.m_afLabelArc[0] = 95.0f;
        h.m_afLabelArc[1] = 205.0f;
    }
}
