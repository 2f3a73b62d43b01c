// The card's services for the rest of the model: child placements, attach points and colours
// at the vertex anchors of its cutout mesh, its in-view handles, its leaf-collision entry, its
// export chunk and its leaf-placement record.
//
// Cards use only the vertex anchors (SMeshAnchor) of a mesh row, never the framed ones. Anchor
// triangle positions come from files: each is checked against the level-0 skin's index count
// (AnchorTriangleCorners) before any vertex is read.
#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/MeshAnchors.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

using namespace CardValue;

namespace {

constexpr float kRadians = 0.017453292f;

// One of the four property rings: label, bound value, frame (0 up, 1 right, 2 out and size),
// drag limit, ring radii (times half the card size), style, half-angle, label arc and arc.
// bSize: the size ring, which binds its value index and sets the first option byte.
struct SCardRing : SMeshLeafRingRow
{
    bool bSize;
};

const SCardRing kCardRings[4] = {
    {"Up rotation", FINAL_UP, 0, 500.0f, 2.0f, 2.45f, 49, 25.0f, {80.0f, 95.0f}, {-10.0f, 70.0f}, false},
    {"Right rotation", FINAL_RIGHT, 1, -500.0f, 2.0f, 2.45f, 49, 25.0f, {80.0f, 95.0f}, {110.0f, 190.0f}, false},
    {"Out rotation", FINAL_OUT, 2, 500.0f, 2.0f, 2.45f, 49, 25.0f, {80.0f, 95.0f}, {230.0f, 310.0f}, false},
    {"Size", SIZE, 2, 100.0f, 2.6f, 3.05f, 23, 12.0f, {105.0f, 130.0f}, {258.0f, 282.0f}, true},
};

}  // namespace

// ---- Child services ----

const SMeshLod* CCardNode::ServiceLevel() const
{
    if (!HasValidPosition() || m_sLod0.m_cFirst.m_uiNumVertices == 0 || m_nCutoutMeshId == kBuiltInCardMesh)
        return nullptr;
    const SMeshAsset* pMesh = FindMesh(m_nCutoutMeshId);
    const int nRow = m_sLod0.m_nMeshLod;
    if (pMesh == nullptr || nRow < 0 || static_cast<size_t>(nRow) >= pMesh->m_vLods.size())
        return nullptr;
    return &pMesh->m_vLods[static_cast<size_t>(nRow)];
}

void CCardNode::PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator,
                                   uint32_t uiSeedKey, float fFirst, float fLast, int nRestriction)
{
    const SMeshLod* pLod = pGenerator != nullptr ? ServiceLevel() : nullptr;
    if (pLod != nullptr)
        PlaceOnLevelAnchors(*this, *pLod, false, vPlacements, *pGenerator, uiSeedKey, fFirst, fLast, nRestriction);
}

bool CCardNode::FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                                LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                                bool bFlag)
{
    if (nAnchorIndex == -1)
        return ParentAttachPoint(*this, fPosition, fAngle, nAnchorIndex, vecPosition, matFrame, matAttachFrame,
                                 fParameter, fRadius, pPlacement, uiSeedId, pGenerator, bFlag);
    const SMeshLod* pLod = ServiceLevel();
    if (pLod == nullptr)
        return false;
    const CNodeSkin& skin = m_sLod0.m_cFirst;
    const bool bFlipped = (m_ucCardFlags & CARD_FLIPPED) != 0;
    const bool bReversed = (m_ucCardFlags & CARD_WINDING_REVERSED) != 0;
    uint32_t c[3];
    const SMeshAnchor* pAnchor = FindVertexAnchor(skin, *pLod, nAnchorIndex, bFlipped != bReversed, c);
    if (pAnchor == nullptr)
    {
        QueueMessage(kAnchorOutOfBoundsMessage);
        return false;
    }
    LumVector3 point;
    matFrame = VertexAnchorFrame(skin, c, *pAnchor, bFlipped, fAngle, point);
    matAttachFrame = matFrame;
    const LumVector3 anchor = skin.m_pVertices[0].m_vAnchor;
    fParameter = (point - m_vecPosition).Length() + m_fAttachParameter;
    fRadius = 1.0f;
    vecPosition = point + anchor;
    return true;
}

void CCardNode::GetAnchorColor(float afColor[3], float, int nAnchorIndex, bool, const LumVector3&) const
{
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
    const SMeshLod* pLod = ServiceLevel();
    if (pLod != nullptr &&
        !VertexAnchorColor(m_sLod0.m_cFirst, *pLod, nAnchorIndex, (m_ucCardFlags & CARD_FLIPPED) != 0, afColor))
        const_cast<CCardNode*>(this)->QueueMessage(kAnchorOutOfBoundsMessage);
}

// ---- Handles ----

void CCardNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const int k = m_nFirstHandleIndex;
    const int n = static_cast<int>(vHandles.size());
    if (k < 0 || k > n)
        return;
    const float w = m_fSize * 0.5f;
    CNode* pParent = GetParentNode();
    LumVector3 point = m_vecCardPosition;
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        const float t = std::min(std::max(m_fAbsoluteStartPercent + GetCommonOffset(COMMON_POSITION), 0.0f), 1.0f);
        const float a = m_fAngleStartPercent + GetCommonOffset(COMMON_ROTATION);
        LumMatrix3 frame, attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        LumVector3 found;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, t, a, -1, found, frame, attach, fParameter, fRadius, nullptr, m_uiSeedId,
                                     m_pGenerator, true))
            point = found;
    }
    LumMatrix3 frames[3] = {m_matFrame, m_matFrame, m_matFrame};
    frames[0].RotateY(90.0f);
    frames[1].RotateX(90.0f);
    frames[1].RotateY(90.0f);

    const bool bProperties = HasNodeProperties();
    SMeshLeafRing rings[4];
    for (int i = 0; i < 4; ++i)
    {
        const SCardRing& row = kCardRings[i];
        rings[i] = SMeshLeafRing{&row, bProperties ? GetEditProperty(row.nValue) : nullptr,
                                 row.bSize ? row.nValue : -1, frames[row.nFrame], 45.0f, row.fLimit, row.bSize};
    }
    if (!FillRingHandles(vHandles, rings, 4, point, w))
        return;

    // Position and rotation.
    LumVector3 origin = m_vecPosition;
    float r = w * 0.5f;
    if (pParent != nullptr)
    {
        LumMatrix3 frame, attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        LumVector3 found;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, m_fAbsoluteStartPercent + GetCommonOffsetA(), 0.0f, -1, found, frame, attach,
                                     fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator, true))
        {
            origin = found;
            r = fRadius;
        }
    }
    FillPlacementHandles(vHandles, 4, SMeshLeafPlacementHandles{origin, w, r, false, -1});
}

// ---- Leaf collision ----

void CCardNode::FinishCollisionEntry(SLeafCollisionEntry& entry, const LumBoundingBox& box) const
{
    float e = 0.0f;
    if (box.IsValid())
    {
        const LumVector3 extent = box.GetExtent();
        e = std::max(extent.x, std::max(extent.y, extent.z));
        if (!std::isfinite(e))
            e = 0.0f;
    }
    for (int k = 0; k < 3; ++k)
    {
        entry.m_afBox[k] = m_vecCardPosition[k] - e;
        entry.m_afBox[k + 3] = m_vecCardPosition[k] + e;
    }
    entry.m_fPivotSize = 2.0f * e;
    entry.m_ucCard = 1;
}

// ---- Export and placement records ----

void CCardNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (!IsGathered(geometry))
        return;
    STwoSkinLod* pRecord = GetLodRecord(geometry.m_Settings.m_nCurrentLod);
    if (pRecord == nullptr)
        pRecord = &m_sLod0;
    CNodeSkin& skin = pRecord->m_cFirst;
    // The skin itself decides: a command-line export has no view and so no render buffers.
    if (pRecord->IsExcluded() || skin.m_uiNumIndices == 0 || skin.m_uiNumVertices == 0 ||
        skin.m_pVertices[0].m_vNormal == LumVector3{})
        return;
    // The attachment frame travels beside the card's own frame.
    AddExportChunk(geometry, *pRecord, kExportFacingLeaf, m_nMaterialId, m_nCutoutMeshId, WIND_GROUP, m_matFrame);
}

void CCardNode::CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut)
{
    const int32_t nMaterial = m_aValues[TYPE].GetIntOverride(m_vEdits);
    AddLeafPlacement(mapOut, nMaterial);
}
