// The leaf's placement (weld or distance rule), its side of the leaf-collision pass (sphere,
// cull, spread, reset and the pass entry), its three view handles, and its outputs: render
// cache, export chunk, per-material leaf records, collection meshes and the skins of a level.
#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

using namespace LeafValue;

namespace {

constexpr float kRadians = 0.017453292f;

}  // namespace

// ---- Placement ----

void CLeafNode::AttachToParent()
{
    // Both flags are dropped before anything can fail, so that results of an earlier placement do
    // not count as current.
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    if (GetBoolValue(WELD))
    {
        m_ucLeafFlags |= LEAF_WELDED;
        // Created on the first weld and kept afterwards. PlaceLeaf stores the latest hint in it.
        if (!m_pHitBuffer)
            m_pHitBuffer = std::make_unique<std::array<int32_t, 3>>(std::array<int32_t, 3>{0, 0, 0});
    }
    else
    {
        m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_WELDED);
    }
    if (ComputeFromParent(GetParentNode(), nullptr, nullptr))
    {
        // PlaceLeaf measures from this origin, so it has to be copied first. OrientCard and
        // BuildMesh later take their local smoothing direction from it.
        m_vecAttachOrigin = m_vecPosition;
        PlaceLeaf();
    }
    else
    {
        // A failed attach releases the skins but keeps the level records, so code that tests the
        // skin pointer finds nothing to draw or export.
        for (SLeafLodRecord& record : m_vLods)
            record.m_pSkin.reset();
    }
    UpdateBounds();
}

void CLeafNode::PlaceLeaf()
{
    // 1. Tilt about the frame's X axis.
    m_matFrame.RotateAxisAngle(1.0f, 0.0f, 0.0f, GetFloatValue(ANGLE) * 180.0f);
    // The origin and the Z axis are read after the tilt, so the weld ray and the distance rule
    // both follow the tilted direction.
    const LumVector3 origin = m_vecAttachOrigin;
    const LumVector3 Z = m_matFrame.GetRow(2);
    const float fOffset = GetScaledSink();
    CNode* pParent = GetParentNode();

    // 2. Weld onto the parent's surface.
    if ((m_ucLeafFlags & LEAF_WELDED) != 0 && pParent != nullptr)
    {
        // The ray starts one leaf size out along Z and runs back toward the attach origin, with
        // the same size as its reach. Without a hit, or with a size of zero or less, the code
        // falls through to the distance rule.
        const float s = GetFloatValue(SIZE);
        SLumRay ray;
        ray.m_vecOrigin = origin + Z * s;
        ray.m_vecDirection = (Z * -1.0f).Normalized();
        CSkinVertex hitVertex;
        SSkinHitRecord hit;
        std::array<int32_t, 3> hint = {-1, 0, 0};
        CNode* pSurface = AttachOf(*pParent).GetSurfaceNode(*pParent);
        if (pSurface != nullptr)
            FillLeafWeldHint(*pSurface, GetClampedStartPercent(), hint);
        if (m_pHitBuffer)
            *m_pHitBuffer = hint;
        if (pSurface != nullptr && ray.m_vecDirection != LumVector3{} && s > 0.0f &&
            AttachOf(*pSurface).CastRayOnSkin(*pSurface, ray, hitVertex, hit, s, &hint))
        {
            m_vecLeafPosition = hitVertex.m_vPosition;
            // Controls how far the leaf takes on the surface frame: 0 keeps its own and 1 copies
            // the surface. A value of 0.25 moves each matrix element a quarter of the way, and
            // since such a mix is not a rotation it has to be orthonormalised.
            const float a = GetFloatValue(SURFACE_ADHESION);
            if (a != 0.0f)
            {
                LumMatrix3 surface;
                surface.SetRow(0, hitVertex.m_vTangent);
                surface.SetRow(1, hitVertex.m_vBinormal);
                surface.SetRow(2, hitVertex.m_vNormal);
                surface.Orthonormalize();
                if (a == 1.0f)
                {
                    m_matFrame = surface;
                }
                else
                {
                    for (int i = 0; i < 9; ++i)
                        m_matFrame.m_af[i] += (surface.m_af[i] - m_matFrame.m_af[i]) * a;
                    m_matFrame.Orthonormalize();
                }
            }
            // The sink follows the frame as adhesion left it, so a fully adhering leaf sinks along
            // the surface normal.
            m_vecLeafPosition = m_vecLeafPosition - m_matFrame.GetRow(2) * fOffset;
            m_vecUnspread = m_vecLeafPosition;
            // A welded leaf takes no spread, so an offset that was still pending is dropped here.
            m_vecCollisionOffset = LumVector3{};
            return;
        }
    }

    // 3. Distance rule.
    m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_WELDED);
    // Reached with the weld flag cleared, even if welding was asked for. A leaf whose ray missed
    // can therefore be moved by ApplySpread like an unwelded one.
    m_vecFrameUp = Z;
    const float t = GetClampedStartPercent();
    const float fMaxD = GetFloatValue(MAX_DISTANCE) * SampleCurve(MAX_DISTANCE, t);
    const float fMinD = GetFloatValue(MIN_DISTANCE) * SampleCurve(MIN_DISTANCE, t);
    const float fDist = std::max(GetFloatValue(DISTANCE), 0.0f);
    const float fExp = GetFloatValue(EXPONENT);
    // Zero is handled apart because pow(0, 0) is 1, which would send a leaf with distance 0 and
    // exponent 0 out to the maximum.
    float fPow = fDist > 0.0f ? std::pow(fDist, fExp) : 0.0f;
    if (!std::isfinite(fPow))
        fPow = 0.0f;
    // With a minimum of 1, a maximum of 5, a distance of 0.5 and an exponent of 2, the result is 4
    // * 0.25 + 1 = 2, times the size scalar. A maximum below the minimum counts as equal to it.
    // The parent's radius is added afterwards and is not scaled.
    float d = GetSizeScalar() * ((std::max(fMaxD, fMinD) - fMinD) * fPow + fMinD);
    if (m_fParentRadius >= 0.0f)
        d += m_fParentRadius / 0.85f;
    if (!std::isfinite(d))
        d = 0.0f;
    m_vecLeafPosition = origin + Z * d - Z * fOffset;
    // Stored before the offset is added, so ResetSpread returns the leaf to where the distance
    // rule put it.
    m_vecUnspread = m_vecLeafPosition;
    // An offset read from the file is applied once.
    m_vecLeafPosition = m_vecLeafPosition + m_vecCollisionOffset;
    m_vecCollisionOffset = LumVector3{};
}

// ---- Leaf collision ----

void CLeafNode::GetBoundingSphere(bool bUseUnspread, bool bUseMesh, float afOut[4]) const
{
    // Zeros stand when a mesh sphere is asked for and there is no skin. The mesh sphere is centred
    // on the average of the vertices and reaches to the farthest one. The quick form uses a third
    // of the width, so a leaf 3 wide gets a radius of 1, and it alone looks at bUseUnspread.
    afOut[0] = afOut[1] = afOut[2] = afOut[3] = 0.0f;
    if (bUseMesh)
    {
        if (m_vLods.empty() || !m_vLods[0].m_pSkin || m_vLods[0].m_pSkin->m_uiNumVertices == 0)
            return;
        const CNodeSkin& skin = *m_vLods[0].m_pSkin;
        const auto At = [&](uint32_t i) {
            return skin.m_pVertices[i].m_vPosition + (skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{});
        };
        LumVector3 sum;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            sum = sum + At(i);
        const LumVector3 c = sum * (1.0f / static_cast<float>(skin.m_uiNumVertices));
        float r = 0.0f;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            r = std::max(r, (At(i) - c).Length());
        afOut[0] = c.x;
        afOut[1] = c.y;
        afOut[2] = c.z;
        afOut[3] = r;
        return;
    }
    const LumVector3& p = bUseUnspread ? m_vecUnspread : m_vecLeafPosition;
    afOut[0] = p.x;
    afOut[1] = p.y;
    afOut[2] = p.z;
    afOut[3] = m_fWidth / 3.0f;
}

// Changes the flag and leaves the skin alone, so a restoring collision pass can bring the leaf
// back without a rebuild.
void CLeafNode::SetCulled(bool bCulled)
{
    if (bCulled)
        m_ucStateFlags |= STATE_CULLED;
    else
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_CULLED);
}

void CLeafNode::ReanchorSkins()
{
    // Has to match the flag the skin was built with: BuildMesh passes the same expression and
    // BuildCard passes false. This lets a spread move the leaf without building its vertices
    // again.
    const bool bAdded = !IsCardFacing();
    for (SLeafLodRecord& record : m_vLods)
        if (record.m_pSkin)
        {
            record.m_pSkin->SetAnchor(m_vecLeafPosition, bAdded);
            record.m_pSkin->ApplyAnchor();
        }
}

void CLeafNode::ApplySpread(const LumVector3& point)
{
    // Welded leaves and leaves with edits of their own keep their place.
    if ((m_ucLeafFlags & LEAF_WELDED) != 0 || HasLeafEdits())
        return;
    LumVector3 p = point;
    if (p == LumVector3{})
        p.z += 0.0001f;
    // Measured from the old position, so it must come before the assignment below. The next
    // PlaceLeaf that uses the distance rule adds this offset once and clears it.
    m_vecCollisionOffset = p - m_vecLeafPosition;
    m_vecLeafPosition = p;
    ReanchorSkins();
    UpdateBounds();
}

void CLeafNode::ResetSpread()
{
    if (GetBoolValue(IGNORE_SPREAD) || HasLeafEdits())
        return;
    m_vecLeafPosition = m_vecUnspread;
    m_vecCollisionOffset = LumVector3{};
    ReanchorSkins();
}

void CLeafNode::ApplyCollisionPass(void* pPassData, bool bRestore)
{
    auto* pMap = static_cast<LeafCollisionPassMap*>(pPassData);
    if (pMap == nullptr)
        return;
    // Restoring comes before the tests, because a leaf culled by an earlier pass would otherwise
    // be turned away by IsCulled. It also moves the leaf back before its position is used for the
    // seed and the box.
    if (bRestore)
    {
        SetCulled(false);
        ResetSpread();
    }
    if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) || IsDeleted() || IsCulled() ||
        m_vLods.empty() || m_vLods[0].IsCulled() || !m_vLods[0].m_pSkin)
        return;
    CNodeSkin& skin = *m_vLods[0].m_pSkin;
    CNode* pParent = GetParentNode();
    if (skin.m_uiNumVertices == 0 || skin.m_uiNumIndices == 0 || pParent == nullptr)
        return;

    SLeafCollisionEntry entry;
    entry.m_pLeaf = this;
    entry.m_pParent = pParent;
    // The entry borrows these arrays from the level 0 skin, so the skin must not be rebuilt or
    // released while the map is in use.
    entry.m_pVertices = skin.m_pVertices;
    entry.m_pIndices = skin.m_pIndices;
    entry.m_nIndexCount = static_cast<int32_t>(skin.m_uiNumIndices);
    // The weight is the cull scalar times a draw seeded by the leaf's place.
    const uint32_t uSeed = static_cast<uint32_t>(LumSaturateInt(m_vecLeafPosition.z * 100.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(m_vecLeafPosition.y * 100.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(m_vecLeafPosition.x * 100.0f));
    SRandomPosition position = 0;
    FoldSeed(position, uSeed);
    // The seed adds the coordinates in hundredths, so a leaf at (1, 2, 3) gives 600. A leaf in the
    // same place draws the same number again, which makes the weight repeatable.
    entry.m_fWeight = GetCullScalar() * DrawRandom(position);
    float afSphere[4];
    GetBoundingSphere(false, false, afSphere);
    // A width of 3 and a spread scalar of 2 give a radius of 2 and a box 4 wide. A negative scalar
    // or a non-finite radius shrinks the box to a point.
    const float r = std::isfinite(afSphere[3]) ? afSphere[3] * std::max(GetSpreadScalar(), 0.0f) : 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        entry.m_afBox[k] = afSphere[k] - r;
        entry.m_afBox[k + 3] = afSphere[k] + r;
    }
    entry.m_fPivotSize = 2.0f * r;
    entry.m_ucCard = 1;
    SLeafCollisionKey key;
    // Leaves are grouped by the grandparent's position, so leaves on sibling branches meet in one
    // group. Without a grandparent the default key is used.
    if (const CNode* pGrandparent = pParent->GetParentNode())
    {
        const LumVector3 p = pGrandparent->GetPosition();
        key = SLeafCollisionKey{p.x, p.y, p.z};
    }
    FindOrAddLeafCollisionGroup(*pMap, key).Append(entry);
}

// ---- Outputs ----

void CLeafNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (geometry.m_Settings.m_bSelectedOnly && !IsSelfOrGeneratorSelected())
        return;
    // A negative level means level 0. BuildGeometry keeps one record, so after it has run a higher
    // level exports nothing.
    const int nLevel = std::max(geometry.m_Settings.m_nCurrentLod, 0);
    if (static_cast<size_t>(nLevel) >= m_vLods.size() || !IsEditable(false))
        return;
    SLeafLodRecord& record = m_vLods[static_cast<size_t>(nLevel)];
    if (record.IsCulled() || !record.m_pSkin || record.m_pSkin->m_uiNumVertices == 0 ||
        record.m_pSkin->m_uiNumIndices == 0)
        return;
    CNodeSkin& skin = *record.m_pSkin;
    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = m_pGenerator;
    chunk.m_eGeometryType = IsCardFacing() ? kExportFacingLeaf : kExportLeaf;
    chunk.m_bPartFlag = GetEnumValue(WIND_GROUP) == 1;
    chunk.m_nMaterialId = m_nMaterialId < 0 ? 0 : m_nMaterialId;
    chunk.m_fNodeValue = GetFloatValue(LIGHTMAP_WEIGHT);
    chunk.m_pNodeValue = &m_aValues[LIGHTMAP_WEIGHT];
    chunk.m_nMeshAssetId = GetMeshChoice();
    // The chunk points at the leaf's own skin, and the anchor and bone writes below go into that
    // same skin.
    chunk.m_pMesh = &skin;
    chunk.m_vecPosition = m_vecLeafPosition;
    LumMatrix3 rotation;
    SLumQuaternion q;
    q.m_fX = m_afOrientation[0];
    q.m_fY = m_afOrientation[1];
    q.m_fZ = m_afOrientation[2];
    q.m_fW = m_afOrientation[3];
    // The stored w is the cosine of half the turn: 0 gives a half angle of 90 degrees and a
    // rotation of 180. The clamp keeps rounding from pushing acos out of its domain. Near a zero
    // turn the axis would need a division by almost nothing, so the chunk keeps its initial axis
    // and angle.
    const float fHalf = std::acos(std::min(std::max(q.m_fW, -1.0f), 1.0f));
    const float fSin = std::sin(fHalf);
    if (fSin > 1e-6f)
    {
        chunk.m_vecRotationAxis = LumVector3{q.m_fX / fSin, q.m_fY / fSin, q.m_fZ / fSin};
        chunk.m_fRotationAngle = 2.0f * fHalf * LeafFrame::kDegreesPerRadian;
    }
    chunk.m_fScale = m_fWidth;
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        skin.m_pVertices[i].m_vAnchor = m_vecLeafPosition;
    const CNode* pParent = GetParentNode();
    skin.SetSideRecordField(pParent != nullptr ? pParent->GetBoneIdAt(GetAbsoluteStartPercent(), GetSeedId()) : 0);
    geometry.AddChunk(chunk);
}

void CLeafNode::CollectLeafPlacements(std::map<std::string, std::vector<float>>& mapOut)
{
    // Filed under the material name, or under the generator name for material 0 or without a
    // model. With neither, the key stays empty.
    std::string key;
    const CTreeModel* pModel = GetModel();
    if (m_nMaterialId != 0 && pModel != nullptr)
        key = pModel->GetAssets().GetMaterialName(m_nMaterialId);
    else if (m_pGenerator != nullptr)
        key = m_pGenerator->GetName();
    float afSphere[4];
    GetBoundingSphere(false, true, afSphere);
    // A leaf adds 13 floats: centre (3), frame (9) and radius (1). One without a mesh still adds
    // the full 13, with zeros for the sphere, so the stride holds.
    std::vector<float>& v = mapOut[key];
    v.insert(v.end(), afSphere, afSphere + 3);
    v.insert(v.end(), m_matFrame.m_af, m_matFrame.m_af + 9);
    v.push_back(afSphere[3]);
}

void CLeafNode::CollectLodSkins(int nLod, std::vector<CNodeSkin*>& vSkins)
{
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size() || IsHidden() || IsDeleted() || IsCulled() ||
        (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    SLeafLodRecord& record = m_vLods[static_cast<size_t>(nLod)];
    // The list receives a plain pointer. The level record still owns the skin, and the pointer
    // ends with it.
    if (record.m_pSkin && !record.IsCulled())
        vSkins.push_back(record.m_pSkin.get());
}

void CLeafNode::BuildRenderData()
{
    if (IsHidden() || IsDeleted() || IsCulled())
        return;
    CNode::BuildRenderData();
}

bool CLeafNode::GetSkyAnchor(LumVector3& out) const
{
    if (IsCardFacing() || GetEnumValue(ORIENTATION) != 1)
        return false;
    // The same fraction as in the parent step of OrientSkySensitive. The two must change together,
    // or the point reported here is no longer the one the leaf was turned by.
    out = GetAncestorPointAt(1.0f - GetFloatValue(SENS_PARENT));
    return true;
}

// ---- Render cache ----

int CLeafNode::GetRenderKind() const
{
    const bool bFirstGroup = GetEnumValue(WIND_GROUP) == 0;
    if (IsCardFacing())
        return bFirstGroup ? 7 : 9;
    return bFirstGroup ? 8 : 10;
}

void CLeafNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    CGenerator* pGenerator = GetGenerator();
    if (pGenerator == nullptr || IsDeleted() || IsHidden() || IsCulled() || !IsVisibleFlagSet() ||
        pGenerator->IsHidden())
        return;
    // Rows are dealt out by remainder: with 3 slices, row 7 belongs to slice 1 and the other two
    // slices return here.
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    if (m_vLods.empty() || m_vLods[0].IsCulled() || !m_vLods[0].m_pSkin)
        return;
    CNodeSkin* pSkin = m_vLods[0].m_pSkin.get();
    // The skin takes the node's current box just before it is registered. Level 0 is used whatever
    // nLod is, and a negative material is entered as 0.
    pSkin->SetBounds(GetBoundingBox());
    pGenerator->FindOrCreateRenderCacheEntry(GetRenderKind(), nRow, TYPE, nLod, nSlice,
                                             static_cast<uint32_t>(std::max(m_nMaterialId, 0)), pSkin, 0, 0, 0);
}

// ---- Handles ----

void CLeafNode::AddManipulators(std::vector<SPropertyHandle>& vHandles)
{
    if (m_vLods.empty())
    {
        // FillManipulators returns at once on a negative index, so a leaf without levels gets no
        // handles.
        m_nFirstHandleIndex = -1;
        return;
    }
    CNode::AddManipulators(vHandles);
    // Room for the leaf's handles is made before they are filled. FillManipulators keeps pointers
    // into the vector, so it must not grow during that call.
    vHandles.resize(vHandles.size() + kHandleCount);
    FillManipulators(vHandles);
}

void CLeafNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const int k = m_nFirstHandleIndex;
    const int n = static_cast<int>(vHandles.size());
    if (k < 0)
        return;
    const auto Entry = [&](int i) -> SPropertyHandle* {
        if (k + i < n)
            return &vHandles[static_cast<size_t>(k + i)];
        LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                                GetName().c_str(), k + i);
        return nullptr;
    };
    const bool bProperties = HasNodeProperties();
    CNode* pParent = GetParentNode();

    // "Size": on the parent's attach frame at the leaf's edited place, turned onto its X axis.
    SPropertyHandle* pSize = Entry(0);
    if (pSize == nullptr)
        return;
    // The leaf's own position and frame serve when the parent has no length or finds no attach
    // point.
    LumVector3 origin = m_vecLeafPosition;
    LumMatrix3 frame = m_matFrame;
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        LumVector3 point;
        LumMatrix3 attachFrame, attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, GetClampedStartPercent(), GetEditedAngle(), -1, point, attachFrame, attach,
                                     fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator, true))
        {
            origin = point;
            frame = attachFrame;
        }
    }
    frame.RotateX(90.0f);
    SPropertyHandle& size = *pSize;
    size = SPropertyHandle();
    size.m_sLabel = "Size";
    size.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
    size.m_pOwner = this;
    // Without node properties the handle is still built, with no property bound to it.
    size.m_pBoundProperty = bProperties ? GetEditProperty(SIZE) : nullptr;
    size.m_nValueIndex = SIZE;
    size.m_matFrame = frame;
    size.m_vecPosition = origin;
    size.m_afValueScale[0] = size.m_afValueScale[1] = 1.0f;
    size.m_fSize = 0.015f;
    size.m_fInnerRadius = 1.5f;
    size.m_fOuterRadius = 1.95f;
    size.m_afHalfAngles[0] = -35.0f * kRadians;
    size.m_afHalfAngles[1] = 35.0f * kRadians;
    size.m_nStyle = 69;
    size.m_afDragLimits[0] = size.m_afDragLimits[1] = 500.0f;
    size.m_bDragLimitsSet = true;
    size.m_aucOptions[0] = 1;
    size.m_afLabelArc[0] = 40.0f;
    size.m_afLabelArc[1] = 70.0f;
    size.m_afArc[0] = 215.0f * kRadians;
    size.m_afArc[1] = 325.0f * kRadians;
    size.m_aucShow[0] = size.m_aucShow[1] = 1;

    // "Position": along the node frame from the attach origin.
    SPropertyHandle* pPosition = Entry(1);
    if (pPosition == nullptr)
        return;
    SPropertyHandle& position = *pPosition;
    position = SPropertyHandle();
    position.m_sLabel = "Position";
    position.m_nKind = SPropertyHandle::KIND_POSITION;
    position.m_pOwner = this;
    position.m_pBoundProperty = bProperties ? GetCommonProperty(PROP_POSITION) : nullptr;
    position.m_matFrame = m_matFrame;
    // Anchored at the attach origin and not at the leaf, so distance and spread do not shift this
    // handle. The tip lies one unit along the frame's Z axis.
    position.m_vecPosition = m_vecAttachOrigin;
    position.m_vecTip = m_vecAttachOrigin + m_matFrame.GetRow(2);
    position.m_afValueScale[0] = position.m_afValueScale[1] = 0.25f;
    // The limit grows with the parent: a length of 2 gives 60.
    position.m_afDragLimits[0] = pParent != nullptr ? pParent->GetLength() * 30.0f : 1.0f;
    position.m_afDragLimits[1] = 1000.0f;
    position.m_nValueIndex = -1;
    position.m_fSize = 0.015f;

    // "Rotation": a ring about the node frame's Y axis.
    SPropertyHandle* pRotation = Entry(2);
    if (pRotation == nullptr)
        return;
    SPropertyHandle& rotation = *pRotation;
    rotation = SPropertyHandle();
    rotation.m_sLabel = "Rotation";
    rotation.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
    rotation.m_pOwner = this;
    rotation.m_pBoundProperty = bProperties ? GetCommonProperty(PROP_ROTATION) : nullptr;
    rotation.m_matFrame = m_matFrame;
    // Turns the handle's own copy of the frame. The tip below still uses the node frame.
    rotation.m_matFrame.RotateY(90.0f);
    rotation.m_vecPosition = m_vecAttachOrigin;
    rotation.m_vecTip = m_vecAttachOrigin + m_matFrame.GetRow(2);
    rotation.m_afValueScale[0] = rotation.m_afValueScale[1] = 1.0f;
    rotation.m_afDragLimits[0] = rotation.m_afDragLimits[1] = -500.0f;
    rotation.m_bDragLimitsSet = true;
    rotation.m_nValueIndex = -1;
    rotation.m_afHalfAngles[0] = -63.0f * kRadians;
    rotation.m_afHalfAngles[1] = 63.0f * kRadians;
    rotation.m_fInnerRadius = 0.4f;
    rotation.m_fOuterRadius = 0.8f;
    rotation.m_nStyle = 90;
    rotation.m_fSize = 0.015f;
}

// ---- Mesh collections ----

void CLeafNode::FinishLevel()
{
    if (!m_bCollectionPending)
        return;
    // Cleared before the skin is tested, so a leaf with nothing to add is not tried again on the
    // next call.
    m_bCollectionPending = false;
    if (m_vLods.empty() || m_vLods[0].IsCulled() || !m_vLods[0].m_pSkin || m_vLods[0].m_pSkin->m_uiNumIndices == 0)
        return;
    AddSkinToCollections(m_vLods[0].m_pSkin.get(), m_vecAttachOrigin, GetEnumValue(WIND_GROUP) != 0 ? 10 : 8, false);
}

void CLeafNode::GetReadCollectionIds(std::vector<int32_t>& vIds) const
{
    GetGeneratorCollectionIds(vIds);
}

bool CLeafNode::AcceptsPass(int nPass) const
{
    // Readiness is needed in whatever pass is asked for; the collection test below applies to pass
    // 0 alone. There a leaf whose mesh is a collection is held back, unless its generator has a
    // collection enabled.
    if (!IsReadyToCompute(*this, nPass))
        return false;
    if (nPass != 0)
        return true;
    // The leaf's own mesh may be a collection that is still being filled.
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr || !pModel->GetAssets().HasCollectionMeshes() ||
        (m_pGenerator != nullptr && m_pGenerator->AnyCollectionEnabled()))
        return true;
    return !pModel->GetAssets().IsMeshCollection(GetMeshChoice());
}
