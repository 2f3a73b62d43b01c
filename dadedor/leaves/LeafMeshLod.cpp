// The leaf-mesh node's in-view handles, its level-of-detail records and their render-cache
// entries, the choice of the mesh asset's level and the leaf's season state.
#include <algorithm>
#include <cmath>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumSaturate.h"

using namespace LeafMeshValue;

namespace {

// Fills the in-view editing handles, offers the leaf's skins for drawing, picks a mesh level and
// computes the season state. FillManipulators combines the constant ring table with frames derived
// from the attach point. ComputeSlice and CollectLodSkins read the level records and pass on a
// back skin only when its flag is set and it has vertices. ChooseMeshLod and ComputeSeasonState
// are const queries used by the geometry build; they return their answers and leave storing them
// to the caller.
constexpr float kRingWidth = 0.45f;
constexpr float kSecondRingStep = 0.225f;
constexpr float kBaseRingOffset = 0.15f;
constexpr float kInnerRadius = 2.0f;
constexpr float kRadians = 0.017453292f;

// One row of the six property rings (frames 0 U, 1 R, 2 O, 3 S, 4 Fo, 5 C), then the tilt (with
// its sign turned on the other side when bTiltMirrors), the drag limit on the other side, whether
// the first option byte is set and whether the ring binds its value index.
struct SRingRow : SMeshLeafRingRow
{
    float fTilt;
    bool bTiltMirrors;
    float fLimitOtherSide;
    bool bFirstOption;
    bool bBindsValueIndex;
};

// The radii are chained: size starts at 0.15 + 0.45 + 2 = 2.6, fold at 3.275 and curl at 3.5. A
// change to the ring width moves the outer rings too.
constexpr float kSizeInner = kBaseRingOffset + kRingWidth + kInnerRadius;
constexpr float kFoldInner = kSizeInner + kRingWidth + kSecondRingStep;
// Curl begins inside the fold ring's band, which runs from 3.275 to 3.725. The last number pairs
// of the two rows, -4 to 14 and 17.5 to 32.5, keep them apart.
constexpr float kCurlInner = kFoldInner + kSecondRingStep;

// The row order matches the ring order in FillManipulators, and the number after the value index
// selects the frame. Right and Out have limits of opposite sign on the other side, such as -500
// and 500.
const SRingRow kRingRows[6] = {
    {{"Up rotation", FINAL_UP, 0, 500.0f, kInnerRadius, kInnerRadius + kRingWidth, 49, 25.0f, {80.0f, 95.0f},
      {-10.0f, 70.0f}},
     45.0f, false, 500.0f, false, false},
    {{"Right rotation", FINAL_RIGHT, 1, -500.0f, kInnerRadius, kInnerRadius + kRingWidth, 49, 25.0f, {80.0f, 95.0f},
      {110.0f, 190.0f}},
     45.0f, true, 500.0f, false, false},
    {{"Out rotation", FINAL_OUT, 2, 500.0f, kInnerRadius, kInnerRadius + kRingWidth, 49, 25.0f, {80.0f, 95.0f},
      {230.0f, 310.0f}},
     45.0f, true, -500.0f, false, false},
    {{"Size", SIZE, 3, 100.0f, kSizeInner, kSizeInner + kRingWidth, 23, 12.0f, {105.0f, 130.0f}, {258.0f, 282.0f}},
     45.0f, true, 100.0f, true, true},
    {{"Fold", DEFORM_FOLD, 4, 500.0f, kFoldInner, kFoldInner + kRingWidth, 11, 6.0f, {105.0f, 130.0f}, {-4.0f, 14.0f}},
     30.0f, true, 500.0f, true, true},
    {{"Curl", DEFORM_CURL, 5, 500.0f, kCurlInner, kCurlInner + kRingWidth, 11, 6.0f, {112.5f, 137.5f},
      {17.5f, 32.5f}},
     45.0f, true, 500.0f, true, true},
};

}  // namespace

void CLeafMeshNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const int k = m_nFirstHandleIndex;
    const int n = static_cast<int>(vHandles.size());
    // An index of -1, or one at or past the end of the list, means there is nothing to fill.
    if (k < 0 || k >= n)
        return;

    // 1. Origin and base frame.
    LumVector3 origin;
    LumMatrix3 F = m_matFrame;
    CNode* pParent = GetParentNode();
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        // Keeps the place on the parent after the common offset is added: 0.9 plus 0.3 becomes 1.
        const float t = std::min(std::max(m_fAbsoluteStartPercent + GetCommonOffset(COMMON_POSITION), 0.0f), 1.0f);
        const float a = m_fAngleStartPercent + GetCommonOffset(COMMON_ROTATION);
        LumMatrix3 attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        if (!AttachOf(*pParent).FindAttachPoint(*pParent, t, a, -1, origin, F, attach, fParameter, fRadius, nullptr, m_uiSeedId,
                                      m_pGenerator, true))
            origin = m_vecLeafPosition;
    }
    // 2. The frames of the rings.
    const bool bOther = (m_ucLeafFlags & LEAF_OTHER_SIDE) != 0;
    // Done before the ring frames are copied from F, so the six of them inherit the half turn.
    if (bOther)
        F.RotateY(180.0f);
    LumMatrix3 frames[6];
    frames[0] = F;
    frames[0].RotateY(90.0f);
    frames[1] = F;
    // The order of the two turns matters, and both change sign with the side to match the flipped
    // base frame.
    frames[1].RotateX(bOther ? -90.0f : 90.0f);
    frames[1].RotateY(bOther ? -90.0f : 90.0f);
    frames[2] = frames[3] = frames[4] = frames[5] = F;

    // 3. The six property rings.
    const bool bProperties = HasNodeProperties();
    SMeshLeafRing rings[6];
    for (int i = 0; i < 6; ++i)
    {
        const SRingRow& row = kRingRows[i];
        // Without node properties the ring is still filled, but with a null property. On the other
        // side a mirrored tilt of 45 becomes -45.
        rings[i] = SMeshLeafRing{&row,
                                 bProperties ? GetEditProperty(row.nValue) : nullptr,
                                 row.bBindsValueIndex ? row.nValue : -1,
                                 frames[row.nFrame],
                                 row.bTiltMirrors && bOther ? -row.fTilt : row.fTilt,
                                 bOther ? row.fLimitOtherSide : row.fLimit,
                                 row.bFirstOption};
    }
    // A false result also leaves the placement handles unfilled.
    if (!FillRingHandles(vHandles, rings, 6, origin, 1.0f))
        return;

    // 4, 5. Position and rotation.
    LumVector3 position = m_vecPosition;
    // The value handed to the placement handles when there is no parent to supply a radius.
    float r = 0.5f;
    if (pParent != nullptr)
    {
        LumMatrix3 frame, attach;
        float fParameter = 0.0f;
        LumVector3 point;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, m_fAbsoluteStartPercent + GetCommonOffsetA(), 0.0f, -1, point, frame, attach,
                                     fParameter, r, nullptr, m_uiSeedId, m_pGenerator, true))
            position = point;
    }
    // These handles start at 6, directly after the six rings, so adding a ring means moving this
    // number.
    FillPlacementHandles(vHandles, 6, SMeshLeafPlacementHandles{position, 1.0f, r, true, 90});
}

// Does nothing without a record from BeginSlice; the generator pointer is used only after that
// check.
void CLeafMeshNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    CGenerator* pGenerator = nullptr;
    STwoSkinLod* pRecord = BeginSlice(nLod, nRow, nSlice, nSliceCount, pGenerator);
    if (pRecord == nullptr)
        return;
    const int nKind = GetEnumValue(WIND_GROUP) == 1 ? 10 : 8;
    // A negative material id is registered as 0, because the parameter is unsigned and -1 would
    // become a huge number.
    pGenerator->FindOrCreateRenderCacheEntry(nKind, nRow, TYPE, nLod, nSlice,
                                             static_cast<uint32_t>(std::max(m_nMaterialId, 0)), &pRecord->m_cFirst, 0,
                                             0, 0);
    // The back skin gets an entry of its own with the back material, and takes the node's box as
    // its bounds just before.
    if ((m_ucLeafFlags & LEAF_SECOND_SKIN) != 0 && pRecord->m_cSecond.m_uiNumVertices > 0)
    {
        pRecord->m_cSecond.SetBounds(GetBoundingBox());
        pGenerator->FindOrCreateRenderCacheEntry(nKind, nRow, TYPE, nLod, nSlice,
                                                 static_cast<uint32_t>(std::max(m_nBackMaterialId, 0)),
                                                 &pRecord->m_cSecond, 0, 0, 0);
    }
}

// Appends without clearing, so skins from several nodes can share one list. The pointers refer
// into this node's level record and are good only while that record exists.
void CLeafMeshNode::CollectLodSkins(int nLod, std::vector<CNodeSkin*>& vSkins)
{
    if (IsHidden() || IsDeleted() || IsCulled() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr || pRecord->IsExcluded())
        return;
    vSkins.push_back(&pRecord->m_cFirst);
    if ((m_ucLeafFlags & LEAF_SECOND_SKIN) != 0 && pRecord->m_cSecond.m_uiNumVertices > 0)
        vSkins.push_back(&pRecord->m_cSecond);
}

// Returns -2 for the simple draft mesh, otherwise a level index. A higher product of the MESH_LOD
// value and x gives a lower index; the node's offset is added before clamping.
int CLeafMeshNode::ChooseMeshLod(const SMeshAsset* pMesh, bool bDraftIsSimple, float x) const
{
    const CTreeModel* pModel = GetModel();
    const float fResolution = pModel != nullptr ? pModel->m_fResolution : 0.0f;
    const float m = SampleGeneratorCurve(MESH_LOD, fResolution);
    // A generator without child generators counts as one whose children are all hidden.
    if (m <= 0.0f && bDraftIsSimple && (m_pGenerator == nullptr || m_pGenerator->m_bAllChildrenHidden))
        return -2;
    int d = GetIntValue(MESH_LOD_OFFSET);
    // Without an asset the choice is made as if there were three levels.
    const int nLevels = pMesh != nullptr ? static_cast<int>(pMesh->m_vLods.size()) : 3;
    if (pMesh != nullptr && nLevels != 3)
    {
        // With five levels and m * x = 0.625, 4 * 0.375 + 0.5 is 2; an offset of 1 makes it 3,
        // within the range 0 to 4.
        d = LumSaturateInt(static_cast<double>(d) + LumSaturateInt((nLevels - 1) * (1.0f - m * x) + 0.5f));
        d = std::min(std::max(d, 0), std::max(nLevels - 1, 0));
    }
    else
    {
        // Three levels use a bias of 0.75, which leans towards the higher index: m * x = 0.875
        // gives 1 and 0.375 gives 2.
        d = LumSaturateInt(static_cast<double>(d) + LumSaturateInt(2.0f - 2.0f * m * x + 0.75f));
        d = std::min(std::max(d, 0), 2);
    }
    if (pMesh == nullptr)
        return d;
    // Steps down past levels that lack vertices or have neither triangle nor quad indices. If
    // level 2 is empty and level 1 is filled, the answer is 1. Level 0 is accepted unchecked, so
    // the caller has to test it.
    while (d >= 1 && (static_cast<size_t>(d) >= pMesh->m_vLods.size() || pMesh->m_vLods[d].m_vVertices.empty() ||
                      (pMesh->m_vLods[d].m_vIndices.empty() && pMesh->m_vLods[d].m_vQuadIndices.empty())))
        --d;
    return d;
}

// Sums the start offset, the accumulated value, the strongest season light and the scaled model
// season into a time from 0 to 1.
float CLeafMeshNode::ComputeSeasonState(bool& bDropped, bool& bGone) const
{
    float t = GetFloatValue(SEASON_START_OFFSET) + GetAccumulatedValue();
    // The ancestor reference point of leaf kinds is the origin: they keep no distance value.
    const LumVector3 reference;
    const LumVector3 direction = (m_vecPosition - reference).Normalized();
    float fLargest = 0.0f;
    bool bAny = false;
    for (const SForceProperty& record : GetForceProperties())
    {
        if (!record.IsEnabled() || record.m_pForce == nullptr ||
            record.m_pForce->GetForceType() != CForceObject::FORCE_SEASON_LIGHT)
            continue;
        const LumVector3 f = record.m_pForce->ComputeForce(1.0f, m_vecPosition, LumMatrix3(), m_vecPosition,
                                                           LumMatrix3(), LumVector3{}, LumVector3{});
        const float fLength = f.Length();
        // A zero force or a zero direction (the attach point at the reference) contributes 0.
        float fContribution = 0.0f;
        // A light pointing along the leaf's direction counts with its full length, an opposite one
        // with 0 and one at right angles with half: length 0.4 gives 0.2.
        if (fLength > 0.0f && direction != LumVector3{} && std::isfinite(fLength))
            fContribution = (f.Dot(direction) / fLength + 1.0f) * 0.5f * fLength;
        if (!std::isfinite(fContribution))
            fContribution = 0.0f;
        // Lights do not add up; contributions of 0.2 and 0.3 give 0.3.
        fLargest = bAny ? std::max(fLargest, fContribution) : fContribution;
        bAny = true;
    }
    t += bAny ? fLargest : 0.0f;
    const SMeshLeafModelSettings settings = GetModelSettings();
    t += GetFloatValue(SEASON_TIME_SCALE) * settings.m_fSeason;
    // Must precede the clamp, which would let NaN through.
    if (!std::isfinite(t))
        t = 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float fDrop = GetFloatValue(SEASON_DROP_TIME);
    // The comparison is strict and the time ends at 1, so a drop time of 1 or more keeps the leaf
    // on the tree.
    bDropped = t > fDrop;
    // With a drop time of 0.6 and a ground duration of 0.2, a time of 0.7 is fallen and 0.85 is
    // gone.
    bGone = t > fDrop + GetFloatValue(FALLEN_GROUND_DURATION);
    // When dropped leaves are not shown, the ground duration is ignored and the leaf is gone as
    // soon as it drops.
    if (bDropped && !settings.m_bShowDroppedLeaves)
        bGone = true;
    return t;
}
