// The card geometry: attachment, material and cutout mesh, season time, the card frame (size,
// flip, final adjustments, weld, colour, placement offset), the card mesh built by the shared
// leaf builder with its lighting passes, the bounds and the further levels of detail.
#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSaturate.h"

using namespace CardValue;

namespace {

// True when the level has vertices and every index names one of them.
bool UsableLevel(const SMeshLod& lod)
{
    // Either index list is enough, triangles or quads, so a mesh made of quads alone passes.
    return !lod.m_vVertices.empty() && !(lod.m_vIndices.empty() && lod.m_vQuadIndices.empty()) &&
           lod.IndicesInRange();
}

bool RowHasVertices(const SMeshAsset& mesh, int nRow)
{
    // A negative row is refused before the cast, which would otherwise turn it into a huge index.
    // Callers can therefore pass a row they have not clamped.
    return nRow >= 0 && static_cast<size_t>(nRow) < mesh.m_vLods.size() &&
           !mesh.m_vLods[static_cast<size_t>(nRow)].m_vVertices.empty();
}

}  // namespace

// ---- Attachment ----

void CCardNode::AttachToParent()
{
    // Both state bits drop before the parent is asked, so nothing left from the last attachment
    // counts as placed or built.
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    // The mask 0x3F covers the flip, weld and winding bits together and leaves the top two bits
    // alone.
    m_ucCardFlags &= static_cast<uint8_t>(~0x3Fu);
    m_pLodRecords.reset();
    if (BeginWeld(WELD))
        m_ucCardFlags |= CARD_WELD;
    // A failed attachment zeroes the skin's counts, and ServiceLevel then offers no mesh row to
    // children because it tests the vertex count.
    if (!ComputeFromParent(GetParentNode(), nullptr, nullptr))
        m_sLod0.m_cFirst.ResetCounts();
    // The build picks the mesh and the size; until then the box is the point alone, not one
    // made of what the last build picked.
    SetBoundingBox(LumBoundingBox(m_vecCardPosition, m_vecCardPosition));
}

// ---- Build ----

void CCardNode::BuildGeometry()
{
    // Only the winding bit is cleared. BuildCardMesh sets it but never clears it, so a rebuild
    // would inherit the old answer. The weld bit has to survive, as AttachToParent is where it is
    // set.
    m_ucCardFlags &= static_cast<uint8_t>(~CARD_WINDING_REVERSED);
    int32_t nMaterial = 0, nSecond = 0;
    BeginBuild(nMaterial, nSecond);
    m_nMaterialId = nMaterial;
    const CTreeModel* pModel = GetModel();
    int32_t nCutout = pModel != nullptr ? pModel->GetAssets().PickCutoutMesh(nMaterial, AssetIds::kCutoutAny, 0) : -1;
    // No pick (-1, also used without a model) and id 0 both fall back to the built-in card mesh.
    if (nCutout == -1 || nCutout == 0)
        nCutout = kBuiltInCardMesh;
    m_nCutoutMeshId = nCutout;
    if (m_nBackMaterialId == -4)
        m_nBackMaterialId = m_nMaterialId;

    bool bDropped = false;
    m_fSeasonTime = EvaluateSeasonTime(bDropped);
    if (bDropped)
    {
        SetValid(false);
        EmptySkins();
    }
    // The colour starts from zero on each build, so the last build's colour cannot linger when the
    // frame step is skipped.
    m_vecParentColor = LumVector3{};
    if (HasValidPosition())
    {
        // The order matters: the frame step sets the size, position, flip and parent colour that
        // the mesh build reads, and the bounds need the chosen mesh id and the final position.
        ComputeCardFrame(m_matCard);
        m_sLod0.SetExcluded(false);
        BuildCardMesh(m_nCutoutMeshId, m_sLod0, 0.0f, m_matCard);
        UpdateBounds();
    }
    // Set even when no mesh was built, so the bit means that the build has run and not that the
    // skin holds vertices.
    m_ucStateFlags |= STATE_HAS_SKIN;
}

// Adds the start offset, the accumulated value, the strongest season light and the scaled model
// season, then clamps to 0..1. With offset 0.1, accumulated 0, light 0.2, season 0.5 and scale 1
// the result is 0.8, which drops the card when the drop time is 0.7.
float CCardNode::EvaluateSeasonTime(bool& bDropped) const
{
    bDropped = false;
    float t = GetFloatValue(SEASON_START_OFFSET) + GetAccumulatedValue();
    // A card keeps no distance value, so its ancestor reference point is the origin.
    const LumVector3 direction = m_vecPosition.Normalized();
    float fLargest = 0.0f;
    for (const SForceProperty& record : GetForceProperties())
    {
        if (!record.IsEnabled() || record.m_pForce == nullptr ||
            record.m_pForce->GetForceType() != CForceObject::FORCE_SEASON_LIGHT)
            continue;
        const LumVector3 f = record.m_pForce->ComputeForce(GetForceStrength(record, 1.0f, -1.0f), m_vecPosition,
                                                           LumMatrix3(), m_vecPosition, LumMatrix3(),
                                                           LumVector3{0.0f, 0.0f, 1.0f}, LumVector3{});
        const float fLength = f.Length();
        float c = 0.0f;
        // Maps the angle between force and card direction to a share of the force's length. A
        // force of length 0.4 gives 0.4 when aligned, 0.2 when perpendicular and 0 when opposed.
        if (fLength > 0.0f && std::isfinite(fLength))
            c = (f.Dot(direction) / fLength + 1.0f) * 0.5f * fLength;
        // The largest contribution wins, so several lights do not add up. Starting from 0 means a
        // light never lowers the time.
        if (std::isfinite(c))
            fLargest = std::max(fLargest, c);
    }
    t += fLargest;
    t = GetModelSettings().m_fSeason * GetFloatValue(SEASON_TIME_SCALE) + t;
    // The clamp below would let a NaN through, since comparisons with NaN are false, so it is
    // replaced first. An infinite time also becomes 0 here, not 1.
    if (!std::isfinite(t))
        t = 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    // The comparison is strict and t is at most 1, so a drop time of 1 keeps the card through the
    // whole season.
    bDropped = t > GetFloatValue(SEASON_DROP_TIME);
    return t;
}

// Starts again from the node's own position on each call, so weld and placement offset do not pile
// up over rebuilds. It writes the size, position, flip bit and parent colour as members, and only
// the frame goes out through F.
bool CCardNode::ComputeCardFrame(LumMatrix3& F)
{
    const SMeshLeafModelSettings settings = GetModelSettings();
    // 1, 2. Position and size.
    m_vecCardPosition = m_vecPosition;
    float fSize = GetFloatValue(SIZE) * GetSizeScalar();
    // The curve adds a fraction of the size: size 2 with a curve value of 0.5 becomes 3.
    fSize *= 1.0f + SampleGeneratorCurve(SIZE_INCREASE, settings.m_fResolution);
    m_fSize = std::isfinite(fSize) ? fSize : 0.0f;

    // 3. Flip: an edit forces it (1 yes, 2 no, else a draw); without an edit a draw when on.
    bool bFlip = false;
    bool bDraw = false;
    const SNodeEdit* pEdit = m_aValues[FLIP].FindEdit(m_vEdits);
    if (pEdit != nullptr)
    {
        const int32_t n = pEdit->GetInt();
        bFlip = n == 1;
        bDraw = n != 1 && n != 2;
    }
    else
    {
        bDraw = m_aValues[FLIP].GetRawValue() != 0;
    }
    if (bDraw)
    {
        // Seeded by the node's seed hash, which does not depend on the order the nodes were made.
        SRandomPosition position = 0;
        // The random position starts at 0 on each call and takes only the seed hash, so the same
        // node draws the same flip on every rebuild.
        FoldSeed(position, GetSeedHash() * 11u);
        bFlip = DrawRandom(position) < 0.5f;
    }
    if (bFlip)
        m_ucCardFlags |= CARD_FLIPPED;
    else
        m_ucCardFlags &= static_cast<uint8_t>(~CARD_FLIPPED);

    // 4. The card's own frame (the attachment frame is not part of it).
    F = LumMatrix3();
    LeafFrame::ApplyFinalAdjustments(F, GetFloatValue(FINAL_UP), GetFloatValue(FINAL_RIGHT), GetFloatValue(FINAL_OUT),
                                     0.0f, false, true);

    // 5. Weld onto the parent's surface.
    // 6. And the parent's colour at the card.
    SLumRay ray;
    // The ray starts one card size along the card's up axis and looks back at the card. With size
    // 2, the card at the origin and up (0, 1, 0), it runs from (0, 2, 0) along (0, -1, 0). At size
    // 0 both points coincide, hence the direction test passed below.
    ray.m_vecOrigin = m_vecCardPosition + F.GetRow(1) * m_fSize;
    ray.m_vecDirection = (m_vecCardPosition - ray.m_vecOrigin).Normalized();
    WeldAndTakeParentColor((m_ucCardFlags & CARD_WELD) != 0, ray, ray.m_vecDirection != LumVector3{}, m_fSize, settings,
                           m_vecCardPosition, m_vecParentColor);
    // 7. Placement offset along the card's up axis.
    m_vecCardPosition -= F.GetRow(1) * GetScaledSink();
    return true;
}

// A higher m * x gives a lower row, and d shifts the result before the clamp. With 5 rows, m * x =
// 0.6 gives -2.4 + 4 + 0.5 = 2.1, so row 2, and d = 1 makes it row 3. An empty list yields 0,
// which BuildCardMesh rejects by its range check.
int CCardNode::ChooseMeshRow(float m, int d, int nRows, bool bDraftIsSimple, bool bNoChildShown, float x)
{
    if (nRows != 3)
    {
        // The built-in card has no anchors to offer children (ServiceLevel refuses row -2), so
        // here it is chosen only while no child generator is shown. The three-row case below has
        // no such condition.
        if (m <= 0.0f && bDraftIsSimple && bNoChildShown)
            return -2;
        const float fTop = static_cast<float>(nRows - 1);
        d = LumSaturateInt(static_cast<double>(d) + LumSaturateInt(-fTop * (m * x) + fTop + 0.5f));
        return std::max(std::min(d, nRows - 1), 0);
    }
    if (m <= 0.0f && bDraftIsSimple)
        return -2;
    // Three rows use a bias of 0.75 in place of 0.5, which favours the higher rows: m * x = 0.8
    // gives -1.6 + 2.75 = 1.15, so row 1. The sum is formed in double so that it cannot overflow
    // an int before it is saturated.
    d = LumSaturateInt(static_cast<double>(d) + LumSaturateInt(m * x * -2.0f + 2.0f + 0.75f));
    return std::min(std::max(d, 0), 2);
}

int CCardNode::ChooseMeshLod(const SMeshAsset* pMesh, bool bDraftIsSimple, float x) const
{
    const float m = SampleGeneratorCurve(MESH_LOD, GetModelSettings().m_fResolution);
    const int d = std::min(std::max(GetIntValue(MESH_LOD_OFFSET), -2), 2);
    const int nRows = pMesh != nullptr ? static_cast<int>(pMesh->m_vLods.size()) : 3;
    // A generator without child generators counts as one whose children are all hidden.
    const bool bNoChildShown = m_pGenerator == nullptr || m_pGenerator->m_bAllChildrenHidden;
    int nRow = ChooseMeshRow(m, d, nRows, bDraftIsSimple, bNoChildShown, x);
    // Steps down to a row that has vertices. The value -2 passes through untouched, and
    // BuildCardMesh does the same stepping for three-row meshes.
    if (pMesh != nullptr && nRows != 3)
        while (nRow > 0 && !RowHasVertices(*pMesh, nRow))
            --nRow;
    return nRow;
}

void CCardNode::BuildCardMesh(int32_t nMeshId, STwoSkinLod& record, float fLodValue, const LumMatrix3& F)
{
    // 1.
    const SMeshAsset* pMesh = BeginMeshBuild(nMeshId, record);
    if (pMesh == nullptr)
        return;
    const SMeshLeafModelSettings settings = GetModelSettings();
    const CTreeModel* pModel = GetModel();
    CNode* pParent = GetParentNode();

    // 2. The deformation record.
    SLeafDeformParams p;
    if (pParent != nullptr)
    {
        bool bFlag = IsAttachMode();
        WindParametersAt(*pParent, p.m_afWind, GetClampedStartPercent(), m_nAnchorIndex, bFlag);
    }
    SetDeformBase(p, settings, F, *pMesh);
    p.m_bUseActualSize = false;
    p.m_vecWindReference = m_vecCardPosition;
    p.m_bFlipped = (m_ucCardFlags & CARD_FLIPPED) != 0;
    p.m_fSideConstant = 0.5f;
    SetDeformColors(p, settings, m_vecParentColor);

    // 3. The mesh row.
    const float fAspect = pModel != nullptr ? pModel->GetAssets().GetMaterialAspectRatio(m_nMaterialId) : 1.0f;
    int nRow = ChooseMeshLod(pMesh, pMesh->m_bDraftIsSimple, SampleCurve(DYNAMIC_LOD_MESH_INDEX, fLodValue));
    if (nRow == -2)
    {
        pMesh = &pModel->GetDefaultLeafMesh(0);
        nRow = 0;
        // The built-in card takes its width from the material's aspect ratio, so a ratio of 2
        // doubles the x scale. A cutout mesh has its own proportions and is not scaled, and the
        // two branches keep the factor from being applied twice.
        p.m_vecScale.x *= fAspect;
    }
    else
    {
        while (nRow > 0 && !RowHasVertices(*pMesh, nRow))
            --nRow;
        if (nMeshId == kBuiltInCardMesh)
            p.m_vecScale.x *= fAspect;
    }
    // The row the skin is built from (-2 the built-in card mesh), so that anchors name its indices.
    record.m_nMeshLod = pMesh == FindMesh(nMeshId) ? nRow : -2;
    // A bad ratio would otherwise spread a non-finite x into the vertices.
    if (!std::isfinite(p.m_vecScale.x))
        p.m_vecScale.x = 1.0f;
    // Both stepping loops stop at row 0 without testing it, so the range and the content still
    // have to be checked before the row is used.
    if (nRow < 0 || static_cast<size_t>(nRow) >= pMesh->m_vLods.size())
        return;
    const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(nRow)];
    if (!UsableLevel(lod))
        return;

    // 4, 5.
    CNodeSkin& skin = record.m_cFirst;
    PrepareMeshSkin(skin, lod, (m_ucCardFlags & CARD_FLIPPED) != 0);
    BuildDeformedLeafMesh(*pMesh, 0, skin, fLodValue, lod, F, p, settings.m_bVertexColors,
                          m_pGenerator != nullptr && m_pGenerator->m_bAllChildrenHidden, settings.m_nWindType);
    const uint32_t n = skin.m_uiNumVertices;

    // 6 - 8. Lighting.
    ApplyPuffiness(skin, m_vecCardPosition, n);
    const float u = GetFloatValue(LIGHTING_UP), o = GetFloatValue(LIGHTING_OUT), r = GetFloatValue(LIGHTING_RIGHT);
    if (u != 0.0f || o != 0.0f || r != 0.0f)
    {
        LumMatrix3 M;
        // The values are half turns: 0.5 rotates by 90 degrees. The rotations do not commute, so
        // changing their order changes the shading of existing cards.
        M.RotateX(u * 180.0f);
        M.RotateZ(o * 180.0f);
        M.RotateY(-(r * 180.0f));
        TurnVertexFrames(skin, 0, n, M);
    }
    // 9. Winding.
    if (FixWinding(skin, fLodValue))
        m_ucCardFlags |= CARD_WINDING_REVERSED;
}

// The box is a cube around the card position. The half-width h starts at -1 for "unknown", and
// then, or when h is not finite, the box stays a single point.
void CCardNode::UpdateBounds()
{
    const LumVector3& P = m_vecCardPosition;
    LumBoundingBox box(P, P);
    float h = -1.0f;
    if (m_nCutoutMeshId == 0)
        h = m_fSize * std::sqrt(2.0f) * 0.5f;
    else if (const SMeshAsset* pMesh = FindMesh(m_nCutoutMeshId))
        if (!pMesh->m_vLods.empty())
        {
            const SMeshLod& lod = pMesh->m_vLods[0];
            if (SMeshLod::IsRealBox(lod.m_afExtents) && !lod.m_vVertices.empty())
            {
                const LumVector3 lo{lod.m_afExtents[0], lod.m_afExtents[1], lod.m_afExtents[2]};
                const LumVector3 hi{lod.m_afExtents[3], lod.m_afExtents[4], lod.m_afExtents[5]};
                // Uses row 0 whichever row was built. Corners (-0.5, 0, 0) and (0.5, 1, 0) lie 0.5
                // and about 1.12 from the pivot, so size 2 gives a half-width of about 2.24.
                h = std::max(lo.Length(), hi.Length()) * m_fSize;
            }
        }
    if (h >= 0.0f && std::isfinite(h))
        box = LumBoundingBox(P - LumVector3{h, h, h}, P + LumVector3{h, h, h});
    SetBoundingBox(box);
}

// ---- Levels of detail ----

void CCardNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    CGenerator* pGenerator = nullptr;
    STwoSkinLod* pRecord = BeginSlice(nLod, nRow, nSlice, nSliceCount, pGenerator);
    if (pRecord == nullptr)
        return;
    // A negative material id is raised to 0 first, since -1 would wrap to the largest unsigned
    // value.
    pGenerator->FindOrCreateRenderCacheEntry(GetEnumValue(WIND_GROUP) == 1 ? 9 : 7, nRow, TYPE, nLod, nSlice,
                                             static_cast<uint32_t>(std::max(m_nMaterialId, 0)), &pRecord->m_cFirst, 0,
                                             0, 0);
}

void CCardNode::CollectLodSkins(int nLod, std::vector<CNodeSkin*>& vSkins)
{
    // The list receives pointers into the node's own records, not copies. AttachToParent releases
    // the level records, so the list must not be kept across a new attachment.
    if (IsHidden() || IsDeleted() || IsCulled() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    STwoSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord != nullptr && !pRecord->IsExcluded())
        vSkins.push_back(&pRecord->m_cFirst);
}
