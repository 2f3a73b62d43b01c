// The branch-mesh node's placement and LOD-0 build: the host branch, the mesh choice, the mesh
// row, the size, the rigid and bent builds, the placeholder cube and the surface index.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace BranchMeshValue;

namespace {

// The host a branch-mesh node bends along: the first branch up the parent chain; a branch mesh
// on the way answers none.
CBranchNode* FindHostBranch(CNode* pParent)
{
    // The search starts at pParent itself, so a node placed directly on a branch gets that branch.
    // Nodes of other kinds are passed over, and running out of parents answers none, which makes
    // the node rigid.
    for (CNode* p = pParent; p != nullptr; p = p->GetParentNode())
    {
        if (auto* pBranch = dynamic_cast<CBranchNode*>(p))
            return pBranch;
        if (p->HasKindFlag(NODE_KIND_MESH_SURFACE))
            return nullptr;
    }
    return nullptr;
}

// The components of v weight the rows of m, so the rows are the frame's axes: v = (0, 1, 0)
// answers row 1. No translation is added, which is why directions such as normals can go through
// it unchanged.
LumVector3 InFrame(const LumMatrix3& m, const float* v)
{
    return m.GetRow(0) * v[0] + m.GetRow(1) * v[1] + m.GetRow(2) * v[2];
}

// Mesh vertex m set down in frame F at p: its normal, binormal and tangent turned into F, its
// texture coordinates, full refine weight and no extra wind. The LOD position is p; the
// position is p, moved 0.001 size up in z when nearer the origin than that.
CSkinVertex PlaceMeshVertex(const SMeshVertex& m, const LumMatrix3& F, const LumVector3& p, float size)
{
    CSkinVertex v;
    v.ResetForMesh();
    v.m_vPosition = p;
    v.m_vLodPosition = p;
    // Only the drawn position is nudged; m_vLodPosition keeps p. With size 10 the limit is 0.01,
    // so a vertex exactly at the origin moves to z = 0.01. With size 0 the test can't pass and
    // nothing moves.
    if (v.m_vPosition.Length() < 0.001f * size)
        v.m_vPosition.z += 0.001f * size;
    v.m_vNormal = InFrame(F, m.m_afNormal);
    v.m_vBinormal = InFrame(F, m.m_afBinormal);
    v.m_fBinormalW = 0.0f;
    v.m_vTangent = InFrame(F, m.m_afTangent);
    v.m_afTexCoords[0] = m.m_afTexcoord[0];
    v.m_afTexCoords[1] = m.m_afTexcoord[1];
    v.m_fRefineWeight = 1.0f;
    v.m_fWindExtra3 = 0.0f;
    return v;
}

// The side record of skin vertex v made from mesh vertex m: the carried coordinates, the bone
// source and v's position as the stored one.
CSkinSideRecord MeshVertexSide(const SMeshVertex& m, const CSkinVertex& v, float fBoneSource)
{
    CSkinSideRecord side;
    side.m_afAlternateCoords[0] = m.m_afCarried[0];
    side.m_afAlternateCoords[1] = m.m_afCarried[1];
    side.m_fBoneSource = fBoneSource;
    side.m_vStoredPosition = v.m_vPosition;
    return side;
}

// Fills the twelve wind values of a vertex that has no spine to take them from. Wind type 6
// replaces the general pattern entirely, so its loop has to clear all twelve before setting
// entries 0 and 3.
void SetDefaultWind(CSkinVertex& v, int nWindType)
{
    for (int k = 0; k < 4; ++k)
    {
        v.m_afWindData[3 * k] = 0.0001f;
        v.m_afWindData[3 * k + 1] = 50.5099f;
        v.m_afWindData[3 * k + 2] = 0.0f;
    }
    if (nWindType == 6)
    {
        for (float& f : v.m_afWindData)
            f = 0.0f;
        v.m_afWindData[0] = 1.0f;
        v.m_afWindData[3] = 1.0f;
    }
}

// Copies the row's triangles (and quads with bQuads) into the skin, dropping any that name a
// vertex outside the row.
void CopyRowIndices(CNodeSkin& skin, const SMeshLod& row, bool bQuads)
{
    // n is also the skin's vertex count, because SizeSkinForRow sizes the vertices from the same
    // row. The range test below therefore keeps every copied index inside the skin's vertex array.
    const uint32_t n = static_cast<uint32_t>(row.m_vVertices.size());
    std::vector<uint32_t> vTriangles;
    vTriangles.reserve(row.m_vIndices.size());
    // A triangle is kept or dropped whole, so the list stays a multiple of three. Leftover indices
    // are ignored: with 7 entries the loop takes those at 0 and 3 and stops, since 6 + 2 is past
    // the end.
    for (size_t i = 0; i + 2 < row.m_vIndices.size(); i += 3)
        if (row.m_vIndices[i] < n && row.m_vIndices[i + 1] < n && row.m_vIndices[i + 2] < n)
            vTriangles.insert(vTriangles.end(), row.m_vIndices.begin() + static_cast<std::ptrdiff_t>(i),
                              row.m_vIndices.begin() + static_cast<std::ptrdiff_t>(i + 3));
    skin.ReserveIndices(static_cast<uint32_t>(vTriangles.size()));
    std::copy(vTriangles.begin(), vTriangles.end(), skin.m_pIndices);
    skin.SetIndexCount(static_cast<uint32_t>(vTriangles.size()));
    // Quads of an earlier build must go even when none are copied now, or they would index the new
    // vertices.
    skin.ClearQuadIndices(true);
    if (bQuads && !row.m_vQuadIndices.empty())
    {
        std::vector<uint32_t> vQuads;
        for (size_t i = 0; i + 3 < row.m_vQuadIndices.size(); i += 4)
            if (row.m_vQuadIndices[i] < n && row.m_vQuadIndices[i + 1] < n && row.m_vQuadIndices[i + 2] < n &&
                row.m_vQuadIndices[i + 3] < n)
                vQuads.insert(vQuads.end(), row.m_vQuadIndices.begin() + static_cast<std::ptrdiff_t>(i),
                              row.m_vQuadIndices.begin() + static_cast<std::ptrdiff_t>(i + 4));
        skin.ReserveQuadIndices(static_cast<uint32_t>(vQuads.size()));
        std::copy(vQuads.begin(), vQuads.end(), skin.m_pQuadIndices);
        skin.m_uiNumQuadIndices = static_cast<uint32_t>(vQuads.size());
    }
}

// Each byte of a and b interpolated by t (the colour of a point between two spine vertices).
uint32_t LerpColorBytes(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
    {
        const float fa = static_cast<float>((a >> (8 * k)) & 0xFFu);
        const float fb = static_cast<float>((b >> (8 * k)) & 0xFFu);
        // Clamping before the cast keeps a byte from spilling into the next one when t lies
        // outside 0 to 1. Adding 0.5 rounds: bytes 10 and 20 at t = 0.25 give 12.5, stored as 13.
        const float f = std::min(std::max(fa + (fb - fa) * t, 0.0f), 255.0f);
        out |= static_cast<uint32_t>(f + 0.5f) << (8 * k);
    }
    return out;
}

uint32_t PackChannels(const float af[3])
{
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k)
        out |= static_cast<uint32_t>(std::min(std::max(af[k], 0.0f), 1.0f) * 255.0f) << (8 * k);
    return out;
}

}  // namespace

// Each channel is its curve at t times its value, plus its base. With a curve sample of 0.5, a
// value of 0.8 and a base of 0.2 the channel is 0.6, stored as 153.
uint32_t CBranchMeshNode::SVertexColors::Pack(float t) const
{
    float af[3];
    for (int k = 0; k < 3; ++k)
    {
        af[k] = m_aCurves[k].Sample(t) * m_afValue[k] + m_afBase[k];
        // NaN passes through the clamp in PackChannels, and casting it to an integer is undefined,
        // so it is replaced here.
        if (!std::isfinite(af[k]))
            af[k] = 0.0f;
    }
    return PackChannels(af);
}

// Gathers once per build what Pack needs for each vertex, so the parent is asked for its colour
// once and not per vertex. When the model doesn't compute vertex colours the result comes back
// with m_bOn unset, and the builds choose their own fallback colour.
CBranchMeshNode::SVertexColors CBranchMeshNode::SetUpVertexColors() const
{
    SVertexColors colors;
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr || !pModel->GetComputeVertexColors())
        return colors;
    colors.m_bOn = true;
    static const int kChannels[3][2] = {{RED_STYLE, RED_VALUE}, {GREEN_STYLE, GREEN_VALUE}, {BLUE_STYLE, BLUE_VALUE}};
    bool bOffset = false;
    for (int k = 0; k < 3; ++k)
    {
        colors.m_afValue[k] = GetFloatValue(kChannels[k][1]);
        colors.m_aCurves[k] = GetCurve(kChannels[k][1]);
        bOffset = bOffset || GetIntValue(kChannels[k][0]) == 1;
    }
    // The parent is asked only when a channel offsets from it.
    const CNode* pParent = GetParentNode();
    if (bOffset && pParent != nullptr)
    {
        float afParent[3] = {0.0f, 0.0f, 0.0f};
        AnchorColorAt(*pParent, afParent, GetClampedStartPercent(), GetAnchorIndex(),
                                (m_ucPlacementFlags & PLACE_PARENT_GENERATION) != 0, m_vecPosition);
        // A channel whose style isn't 1 keeps its initial base even if another channel made the
        // parent be asked.
        for (int k = 0; k < 3; ++k)
            if (GetIntValue(kChannels[k][0]) == 1)
                colors.m_afBase[k] = afParent[k];
    }
    return colors;
}

// The parent's colour at this node's anchor, packed, or white without a parent. The rigid build
// uses it for the whole mesh when vertex colours are off and the wind type is 8.
uint32_t CBranchMeshNode::ParentColorAtNode() const
{
    const CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return 0xFFFFFFFFu;
    float afParent[3] = {0.0f, 0.0f, 0.0f};
    AnchorColorAt(*pParent, afParent, GetClampedStartPercent(), GetAnchorIndex(),
                            (m_ucPlacementFlags & PLACE_PARENT_GENERATION) != 0, m_vecPosition);
    return PackChannels(afParent);
}

// Empties the three skins of the record and also the node's own weld failure lines, which belong
// to level 0. Higher levels therefore reset their skins directly instead of calling this.
void CBranchMeshNode::ClearLodRecord(SThreeSkinLod& record)
{
    for (CNodeSkin& skin : record.m_acSkins)
        skin.ResetCounts();
    m_vWeldFailureLines.clear();
}

// ---- Placement ----

void CBranchMeshNode::AttachToParent()
{
    // Everything derived from the previous placement is dropped before the first return, so a node
    // that finds no place is left without a skin, a host or a valid position, and BuildGeometry
    // then stops early.
    ClearLodRecord(m_cLod0);
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_HAS_SKIN | STATE_VALID_POSITION));
    m_ucMeshFlags &= static_cast<uint8_t>(~(FLAG_BENT | FLAG_WELD_ATTEMPTED | FLAG_WELD_FAILED));
    m_fSize = 0.0f;
    m_fStartOffset = 0.0f;
    m_nRemovedTriangles = 0;
    m_pHost = nullptr;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    if (CBranchNode* pHost = FindHostBranch(pParent))
    {
        // A hosted node takes over the branch's position and frame as they are. Sink and rotations
        // don't apply here; where the mesh sits along the branch is decided in BuildBentMesh by
        // the start values.
        m_pHost = pHost;
        m_vecPosition = pHost->GetPosition();
        m_matFrame = pHost->GetFrame();
        m_ucStateFlags |= STATE_VALID_POSITION;
        return;
    }
    if (!ComputeFromParent(pParent, nullptr, nullptr))
        return;
    const float fSink = GetSink();
    // The sink must come before the rotations: it moves the node against an axis of the frame as
    // placed, row 2 without an anchor and row 1 with one. After the rotations these rows would
    // point elsewhere.
    m_vecPosition -= m_matFrame.GetRow(GetAnchorIndex() < 0 ? 2 : 1) * fSink;
    m_ucStateFlags |= STATE_VALID_POSITION;
    // The values are fractions of a full turn, so 0.25 rotates by 90 degrees. The turns build on
    // each other, and swapping their order changes the final frame.
    m_matFrame.RotateX(GetFloatValue(ROTATE_X) * 360.0f);
    m_matFrame.RotateY(GetFloatValue(ROTATE_Y) * 360.0f);
    m_matFrame.RotateZ(GetFloatValue(ROTATE_Z) * 360.0f);
}

// ---- Mesh row and size ----

int CBranchMeshNode::ChooseMeshLod(const SMeshAsset* pMesh, float x) const
{
    const CTreeModel* pModel = GetModel();
    const float fResolution = pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f;
    // Only this local copy loses its edit pointer; the node's own curve keeps it.
    SLeafCurve curve = GetCurve(MESH_LOD);
    curve.m_pEdit = nullptr;
    const float b = curve.Sample(fResolution);
    const int o = GetIntValue(MESH_LOD_OFFSET);
    // A mesh without rows has nothing to read.
    if (pMesh != nullptr && pMesh->m_vLods.empty())
        return -2;
    // Without a mesh the three-row rule below is used, so a caller still gets an index between 0
    // and 2. The cap keeps the row count well inside an int.
    const int n = pMesh != nullptr ? static_cast<int>(std::min<size_t>(pMesh->m_vLods.size(), 1u << 20)) : 3;
    int i = 0;
    if (pMesh != nullptr && n != 3)
    {
        bool bNoVisibleChildren = true;
        // Without a model or generator the node counts as having no visible children. One child
        // generator that isn't hidden is enough to keep a row even when b isn't positive.
        if (pModel != nullptr && m_pGenerator != nullptr)
        {
            std::vector<CGenerator*> vChildren;
            pModel->GetChildGenerators(m_pGenerator, vChildren);
            for (const CGenerator* pChild : vChildren)
                bNoVisibleChildren = bNoVisibleChildren && pChild->IsHidden();
        }
        if (!(b > 0.0f) && bNoVisibleChildren)
            return -2;
        // b * x near 1 picks row 0 and b * x near 0 the last row, rounded to the nearest. With 5
        // rows, offset 0 and b * x = 0.5 this is trunc(4 * 0.5 + 0.5) = 2. The clamp is done in
        // double, so a large offset can't overflow the cast.
        const double q = static_cast<double>(o) + std::trunc((n - 1) * (1.0 - static_cast<double>(b) * x) + 0.5);
        i = static_cast<int>(std::min(std::max(q, 0.0), static_cast<double>(n - 1)));
    }
    else
    {
        // Three rows have their own thresholds: with offset 0, b * x = 1 gives trunc(0.75) = row
        // 0, 0.5 gives trunc(1.75) = row 1, and 0 gives trunc(2.75) = row 2.
        const double q = static_cast<double>(o) + std::trunc(2.75 - 2.0 * static_cast<double>(b) * x);
        i = static_cast<int>(std::min(std::max(q, 0.0), 2.0));
    }
    if (pMesh != nullptr)
    {
        i = std::min(i, n - 1);
        // An empty row falls back to the nearest filled one before it, towards index 0. Row 0 is
        // returned even when it is empty too, so a result of 0 doesn't promise vertices.
        while (i > 0 && pMesh->m_vLods[static_cast<size_t>(i)].m_vVertices.empty())
            --i;
    }
    return i;
}

// Works the row out again from the present mesh id and values, with the level factor 0 that
// BuildGeometry uses, instead of reading m_nMeshRow. Null means there is no mesh or no row for
// this resolution.
const SMeshLod* CBranchMeshNode::GetLod0Row() const
{
    const SMeshAsset* pMesh = FindMesh(m_nMeshId);
    if (pMesh == nullptr)
        return nullptr;
    const int nRow = ChooseMeshLod(pMesh, SampleCurve(LOD_MESH_INDEX, 0.0f));
    if (nRow < 0 || static_cast<size_t>(nRow) >= pMesh->m_vLods.size())
        return nullptr;
    return &pMesh->m_vLods[static_cast<size_t>(nRow)];
}

// The size is an absolute part plus a share of the parent's length, both times the group factor.
// With SCALE 2, size scalar 1, SIZE_RELATIVE 0.1, parent length 10 and factor 1 it is 3.
// USE_ACTUAL_SIZE multiplies only the absolute part.
float CBranchMeshNode::ComputeSize(const SMeshLod* pRow, bool bBent) const
{
    const CNode* pParent = GetParentNode();
    const float L = pParent != nullptr ? pParent->GetLength() : 0.0f;
    const float s = GetSizeScalar();
    // A bent mesh locked to its parent spans the parent's length times the group factor, and SCALE
    // and SIZE_RELATIVE have no effect.
    if (bBent && GetBoolValue(LOCK_TO_PARENT))
        return L * m_fGroupFactor;
    float fScale = GetFloatValue(SCALE) * s;
    if (pRow != nullptr && GetBoolValue(USE_ACTUAL_SIZE))
        fScale *= pRow->m_fOrigScale;
    const float f = (fScale + GetFloatValue(SIZE_RELATIVE) * L) * m_fGroupFactor;
    return std::isfinite(f) ? f : 0.0f;
}

// ---- LOD 0 ----

void CBranchMeshNode::BuildGeometry()
{
    // The higher levels are dropped as well, since they follow from the mesh id and group factor
    // chosen below. SetLodCount and BuildLod have to run again after this method.
    m_cReference.ResetCounts();
    m_pLods.reset();
    m_vLodRows.clear();
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    m_ucMeshFlags &= static_cast<uint8_t>(~(FLAG_ANCHORS | FLAG_WELD_ATTEMPTED));
    m_nRemovedTriangles = 0;
    m_nMeshRow = -2;
    if (!HasValidPosition())
        return;
    CTreeModel* pModel = GetModel();

    m_aValues[MATERIAL].ResolveMaterialPair(this, MATERIAL, m_vEdits, m_aiClassValues[1], m_nMaterialId, m_nMeshId);
    // The random position starts at 0 on each build and is seeded from stable keys, so a rebuild
    // with the same seeds draws the same r and the same mesh.
    SRandomPosition p = 0;
    // The placement's seed key, not the node's render-cache id: that one follows creation order.
    FoldSeed(p, GetSeedHash() + static_cast<uint32_t>(m_nSeedKey));
    const float r = DrawRandom(p);
    const bool bKnownMaterial = pModel != nullptr && m_nMaterialId > 0 && pModel->GetAssets().GetMaterial(m_nMaterialId) != nullptr;
    // Only a positive material id that the assets don't know leads to the placeholder. Otherwise a
    // mesh id other than 0 or -1 is handed to the cutout pick with a number taken from r, for
    // example 250 for r = 0.25.
    if (pModel != nullptr && m_nMaterialId > 0 && !bKnownMaterial)
        m_nMeshId = kMeshMissingMaterial;
    else if (pModel != nullptr && m_nMeshId != 0 && m_nMeshId != -1)
        m_nMeshId = pModel->GetAssets().PickCutoutMesh(m_nMaterialId, m_nMeshId, static_cast<uint32_t>(r * 1000.0f));

    // Group size factor.
    m_fGroupFactor = 1.0f;
    // Looked up only now because the pick above may have changed m_nMeshId.
    const SMeshAsset* pMesh = FindMesh(m_nMeshId);
    if (GetBoolValue(ADJUST_FOR_GROUP) && pMesh != nullptr && !pMesh->m_vLods.empty() && pModel != nullptr)
    {
        const std::array<float, 6> bounds = pModel->GetAssets().GetCutoutMeshBounds(m_nMaterialId);
        if (bounds[4] > 0.0f)
        {
            // Compares the top of the picked mesh with the top of its cutout group along y. A mesh
            // reaching 2 in a group reaching 4 samples the curve at 0.5. Bounds that aren't
            // positive leave the factor at 1, which also avoids a division by zero.
            const float fRatio = pMesh->m_vLods[0].m_afOrigExtents[4] / bounds[4];
            m_fGroupFactor = SampleCurve(GROUP_SIZE_SCALE, fRatio);
            if (!std::isfinite(m_fGroupFactor))
                m_fGroupFactor = 1.0f;
        }
    }

    const char* pszMessage = nullptr;
    if (m_nMeshId == 0 || m_nMeshId == -1)
        pszMessage = kNoMeshMessage;
    else if (m_nMeshId == kMeshMissingMaterial)
    {
        // The cube is a complete level 0: it fills the reference skin that BuildSurfaceIndex reads
        // and isn't skipped, so BuildLod can copy it. Returning here also passes over the weld.
        m_nMaterialId = 0;
        BuildPlaceholderCube(m_cLod0.m_acSkins[0]);
        BuildSurfaceIndex();
        m_ucStateFlags |= STATE_HAS_SKIN;
        m_cLod0.SetSkipped(false);
        return;
    }
    else if (m_nMaterialId == -9)
        pszMessage = kSeasonMessage;
    if (pszMessage != nullptr)
    {
        // With the position invalid, BuildLod leaves the higher levels skipped and another
        // BuildGeometry returns early, until AttachToParent sets the flag again.
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        ClearLodRecord(m_cLod0);
        QueueMessage(pszMessage);
        m_cLod0.SetSkipped(true);
        return;
    }
    if (m_pHost != nullptr)
        BuildBentMesh(m_cLod0.m_acSkins[0], 0.0f);
    else
        BuildRigidMesh(m_cLod0.m_acSkins[0], 0.0f);
    // Must follow the build, which fills m_cReference. If the build found no row, the reference
    // skin is still empty from the reset at the top and the triangle list ends up empty.
    BuildSurfaceIndex();
    m_ucStateFlags |= STATE_HAS_SKIN;
    // No row at this resolution, or no mesh: LOD 0 stays empty and is passed by.
    m_cLod0.SetSkipped(m_nMeshRow < 0);
    if (pModel != nullptr && pModel->GetComputeVertexColors() && m_cLod0.m_acSkins[0].m_uiNumIndices > 0)
        m_cLod0.m_acSkins[0].BuildTriangleCache();
    // Welding comes last, so the reference skin and the triangle list were both taken from the
    // skin as it was before Weld.
    if (GetBoolValue(WELD_ENABLED) && !m_cLod0.IsSkipped())
        Weld();
}

// Shared start of the rigid and bent builds: picks the row for level factor x and answers null,
// with the skin emptied, when there is nothing to build. Level 0 is recognised by the address of
// its skin, so callers must pass m_cLod0's own first skin and not a copy.
const SMeshLod* CBranchMeshNode::BeginMeshBuild(CNodeSkin& skin, float x, bool bBent, const SMeshAsset*& pMesh)
{
    const bool bLevel0 = &skin == &m_cLod0.m_acSkins[0];
    pMesh = FindMesh(m_nMeshId);
    int nRow = pMesh != nullptr ? ChooseMeshLod(pMesh, SampleCurve(LOD_MESH_INDEX, x)) : -2;
    if (pMesh == nullptr || nRow < 0 || static_cast<size_t>(nRow) >= pMesh->m_vLods.size())
        nRow = -2;
    if (bLevel0)
    {
        m_nRemovedTriangles = 0;
        m_nMeshRow = nRow;
    }
    // m_nBuiltRow is written for every level so that BuildLod can read which row was used, while
    // m_nMeshRow changes only with level 0.
    m_nBuiltRow = nRow;
    const SMeshLod* pRow = nRow >= 0 ? &pMesh->m_vLods[static_cast<size_t>(nRow)] : nullptr;
    if (bLevel0 && pRow != nullptr && !pRow->m_vLeafReferences.empty())
        m_ucMeshFlags |= FLAG_ANCHORS;
    if (pRow != nullptr && bBent)
    {
        // h is the row's extent along y. BuildBentMesh divides by it and reads the first spine
        // vertex, so a flat row, a missing host or an empty spine has to end here.
        const float h = pRow->m_afExtents[4] - pRow->m_afExtents[1];
        if (!(h > 0.0f) || m_pHost == nullptr || m_pHost->m_sLod0.m_vSpine.empty())
            pRow = nullptr;
    }
    if (pRow != nullptr)
        return pRow;
    if (bLevel0)
        ClearLodRecord(m_cLod0);
    else
        skin.ResetCounts();
    return nullptr;
}

// Sets the skin's vertex count before the caller's loop writes m_pVertices and m_pSideRecords up
// to the returned n. Quads are copied only if the model's leaf geometry type asks for them.
uint32_t CBranchMeshNode::SizeSkinForRow(CNodeSkin& skin, const SMeshLod& row) const
{
    const CTreeModel* pModel = GetModel();
    const uint32_t n = static_cast<uint32_t>(row.m_vVertices.size());
    skin.ResetCounts();
    skin.ReserveVertices(n);
    skin.SetVertexCount(n);
    CopyRowIndices(skin, row, pModel != nullptr && pModel->GetLeafGeometryType());
    return n;
}

// Places the mesh with a single frame and a uniform scale: each vertex is scaled by size, laid out
// along the rows of m_matFrame and moved to m_vecPosition.
void CBranchMeshNode::BuildRigidMesh(CNodeSkin& skin, float x)
{
    // The node's own state (row, size, box, reference skin, matrices) follows level 0's build;
    // a further level only fills its skin.
    const bool bLevel0 = &skin == &m_cLod0.m_acSkins[0];
    LumBoundingBox box;
    const SMeshAsset* pMesh = nullptr;
    const SMeshLod* pRow = BeginMeshBuild(skin, x, false, pMesh);
    if (pRow == nullptr)
        return;
    const_cast<SMeshAsset*>(pMesh)->BuildSearchMesh(0);
    const SMeshLod& row = *pRow;
    const CTreeModel* pModel = GetModel();
    const int nWindType = pModel != nullptr ? pModel->m_nWindStateType : 0;
    const uint32_t n = SizeSkinForRow(skin, row);
    const float size = ComputeSize(&row, false);
    if (bLevel0)
        m_fSize = size;
    const LumVector3 R0 = m_matFrame.GetRow(0), R1 = m_matFrame.GetRow(1), R2 = m_matFrame.GetRow(2);
    const SVertexColors colors = SetUpVertexColors();
    // This colour depends only on the node and not on the vertex, so it is fetched once before the
    // loop.
    const uint32_t uiFallbackColor = !colors.m_bOn && nWindType == 8 ? ParentColorAtNode() : 0xFFFFFFFFu;
    float fHeightMin = FLT_MAX;
    float fHeightMax = -FLT_MAX;
    for (uint32_t i = 0; i < n; ++i)
    {
        const SMeshVertex& m = row.m_vVertices[i];
        const float X = m.m_afPosition[0] * size, Y = m.m_afPosition[1] * size, Z = m.m_afPosition[2] * size;
        CSkinVertex v = PlaceMeshVertex(m, m_matFrame, m_vecPosition + R0 * X + R1 * Y + R2 * Z, size);
        v.m_fOcclusion = 1.0f;
        // The height range is taken from the scaled mesh z, before the frame is applied, so it
        // isn't a range of world heights.
        fHeightMin = std::min(fHeightMin, Z);
        fHeightMax = std::max(fHeightMax, Z);
        SetDefaultWind(v, nWindType);
        // A row may hold fewer radii than vertices; a vertex without one samples the curves at 0.
        v.m_uiColor = colors.m_bOn ? colors.Pack(i < row.m_vNormalizedRadii.size() ? row.m_vNormalizedRadii[i] : 0.0f)
                                   : uiFallbackColor;
        skin.m_pVertices[i] = v;
        skin.m_pSideRecords[i] = MeshVertexSide(m, v, 1.0f);
        box.GrowToInclude(v.m_vPosition);
    }
    if (!bLevel0)
        return;
    m_fHeightMin = fHeightMin;
    m_fHeightMax = fHeightMax;
    SetBoundingBox(box);
    m_cReference.Assign(skin);
    // Mesh-to-world: uniform scale, the frame, then the translation (row vectors).
    LumMatrix4 toWorld;
    for (int rIdx = 0; rIdx < 3; ++rIdx)
    {
        // Matches the vertex loop: mesh point (1, 0, 0) lands at m_vecPosition + row 0 * size
        // either way. Only the nudge of vertices near the origin isn't part of the matrix.
        const LumVector3 row3 = m_matFrame.GetRow(rIdx) * size;
        toWorld.m_af[4 * rIdx] = row3.x;
        toWorld.m_af[4 * rIdx + 1] = row3.y;
        toWorld.m_af[4 * rIdx + 2] = row3.z;
        toWorld.m_af[4 * rIdx + 3] = 0.0f;
    }
    toWorld.m_af[12] = m_vecPosition.x;
    toWorld.m_af[13] = m_vecPosition.y;
    toWorld.m_af[14] = m_vecPosition.z;
    toWorld.m_af[15] = 1.0f;
    m_matMeshToWorld = toWorld;
    m_matMeshToWorldRotation = m_matFrame;
    LumMatrix4 inverse = toWorld;
    // A size of 0 leaves no inverse: the queries that need one answer nothing.
    m_bMatricesValid = inverse.Invert();
    // When the inversion fails the world-to-mesh matrix is a default one, so m_bMatricesValid must
    // be tested before it is used.
    m_matWorldToMesh = m_bMatricesValid ? inverse : LumMatrix4();
    m_matWorldToMeshRotation = m_matFrame;
    m_matWorldToMeshRotation.Invert();
    m_ucMeshFlags &= static_cast<uint8_t>(~FLAG_BENT);
}

// Finds the frame and point at distance H along the host's spine. fFraction is the spine parameter
// there, and nVertex is the spine vertex from which the caller takes wind and colour. False is
// returned only without a host or spine, and the outputs are then untouched.
bool CBranchMeshNode::SpineFrameAt(float H, LumMatrix3& frame, LumVector3& point, float& fFraction, int& nVertex) const
{
    if (m_pHost == nullptr)
        return false;
    const std::vector<SSpineVertex>& spine = m_pHost->m_sLod0.m_vSpine;
    if (spine.empty())
        return false;
    const size_t nCount = spine.size();
    if (H < 0.0f)
    {
        frame = spine[0].m_matFrame;
        // After this turn row 1 runs along the branch, so a negative H extends the spine straight
        // back from its first vertex: H = -2 lies 2 units behind it.
        frame.RotateX(90.0f);
        point = spine[0].m_vecPosition + frame.GetRow(1) * H;
        fFraction = 0.0f;
        nVertex = 0;
        return true;
    }
    size_t i = 1;
    // Stops at the first vertex strictly beyond H, so an H exactly on a vertex belongs to the
    // segment that starts there. With lengths 0, 1, 2, 3 and H = 1, i is 2 and the segment runs
    // from vertex 1 to vertex 2 with t = 0.
    while (i < nCount && !(spine[i].m_fLength > H))
        ++i;
    if (i < nCount && i < nCount - 1)
    {
        const SSpineVertex& a = spine[i - 1];
        const SSpineVertex& b = spine[i];
        const float fSpan = b.m_fLength - a.m_fLength;
        const float t = fSpan > 0.0f ? (H - a.m_fLength) / fSpan : 0.0f;
        // Blending two rotations entry by entry generally doesn't give a rotation, so the result
        // has to be orthonormalized before it is turned and used as axes.
        for (int k = 0; k < 9; ++k)
            frame.m_af[k] = a.m_matFrame.m_af[k] + (b.m_matFrame.m_af[k] - a.m_matFrame.m_af[k]) * t;
        frame.Orthonormalize();
        frame.RotateX(90.0f);
        point = a.m_vecPosition + (b.m_vecPosition - a.m_vecPosition) * t;
        fFraction = std::min(std::max(a.m_fParameter + (b.m_fParameter - a.m_fParameter) * t, 0.0f), 1.0f);
        nVertex = static_cast<int>(i - 1);
        return true;
    }
    // The last segment isn't blended. With lengths 0, 1, 2, 3 an H of 2.5 runs straight on 0.5
    // from vertex 2, and an H of 5 runs 2 past vertex 3. Both answer fraction 1, which tells
    // BuildBentMesh to use the wind of one vertex.
    const SSpineVertex& V = (i >= nCount) ? spine[nCount - 1] : spine[i - 1];
    frame = V.m_matFrame;
    frame.RotateX(90.0f);
    point = V.m_vecPosition + frame.GetRow(1) * (H - V.m_fLength);
    fFraction = 1.0f;
    nVertex = static_cast<int>((i >= nCount) ? nCount - 1 : i - 1);
    return true;
}

// Lays the mesh's y axis along the host's spine and gives each vertex its own frame from
// SpineFrameAt, so the mesh follows the branch's curve. Wind comes from the spine as well, so the
// mesh moves with the branch.
void CBranchMeshNode::BuildBentMesh(CNodeSkin& skin, float x)
{
    const bool bLevel0 = &skin == &m_cLod0.m_acSkins[0];
    LumBoundingBox box;
    const SMeshAsset* pMesh = nullptr;
    const SMeshLod* pRow = BeginMeshBuild(skin, x, true, pMesh);
    if (pRow == nullptr)
        return;
    const SMeshLod& row = *pRow;
    const float h = row.m_afExtents[4] - row.m_afExtents[1];
    // This writes the node's frame at every level; BuildLod saves and restores it around the call.
    m_matFrame = m_pHost->m_sLod0.m_vSpine[0].m_matFrame;
    m_matFrame.RotateX(90.0f);
    const CTreeModel* pModel = GetModel();
    const int nWindType = pModel != nullptr ? pModel->m_nWindStateType : 0;
    const uint32_t n = SizeSkinForRow(skin, row);
    const float size = ComputeSize(&row, true);
    // The start is a fixed distance plus a share of the host's length: 0.5 and 0.1 on a host of
    // length 10 give 1.5.
    const float fStart = GetFloatValue(START_ABSOLUTE) + GetFloatValue(START_RELATIVE) * m_pHost->GetLength();
    if (bLevel0)
    {
        m_fSize = size;
        m_fStartOffset = fStart;
        m_fHeightMin = FLT_MAX;
        m_fHeightMax = -FLT_MAX;
    }
    const float k = GetFloatValue(RADIAL_SCALE);
    const std::vector<SSpineVertex>& spine = m_pHost->m_sLod0.m_vSpine;
    const SVertexColors colors = SetUpVertexColors();
    for (uint32_t i = 0; i < n; ++i)
    {
        const SMeshVertex& m = row.m_vVertices[i];
        // Mesh y is scaled so that the row's height h covers size along the spine. With y = 1, h =
        // 2, size 6 and start 1.5, H is 4.5. A vertex at y = 0 sits at the start, and negative y
        // may reach behind it.
        const float H = m.m_afPosition[1] / h * size + fStart;
        LumMatrix3 F;
        LumVector3 P;
        float d = 0.0f;
        int nVertex = 0;
        SpineFrameAt(H, F, P, d, nVertex);
        // RADIAL_SCALE applies only to x and z, across the branch, so it changes the mesh's
        // thickness without moving vertices along the spine.
        CSkinVertex v = PlaceMeshVertex(
            m, F, P + F.GetRow(0) * (m.m_afPosition[0] * size * k) + F.GetRow(2) * (m.m_afPosition[2] * size * k), size);
        const size_t uiA = static_cast<size_t>(nVertex);
        const size_t uiB = std::min(uiA + 1, spine.size() - 1);
        uint32_t uiSpineColor = spine[uiA].m_uiColor;
        // Only a point between two spine vertices blends their wind and colour, with the same t as
        // SpineFrameAt. Before the start, at the final vertex or with fraction 1, the values of
        // one spine vertex are copied.
        if (H >= 0.0f && uiB != uiA && d < 1.0f)
        {
            const float fSpan = spine[uiB].m_fLength - spine[uiA].m_fLength;
            const float t = fSpan > 0.0f ? (H - spine[uiA].m_fLength) / fSpan : 0.0f;
            const SWindData w = InterpolateWindData(spine[uiA].m_afWind, spine[uiB].m_afWind, t, nWindType);
            std::copy(w.m_af, w.m_af + 12, v.m_afWindData);
            uiSpineColor = LerpColorBytes(spine[uiA].m_uiColor, spine[uiB].m_uiColor, t);
        }
        else
            std::copy(spine[uiA].m_afWind, spine[uiA].m_afWind + 12, v.m_afWindData);
        if (colors.m_bOn)
            v.m_uiColor = colors.Pack(std::min(std::max(m.m_afPosition[1], 0.0f), 1.0f));
        else
            v.m_uiColor = nWindType == 8 ? uiSpineColor : 0xFFFFFFFFu;
        skin.m_pVertices[i] = v;
        // The bone source is the fraction along the host's spine, while a rigid mesh stores 1 for
        // all its vertices.
        skin.m_pSideRecords[i] = MeshVertexSide(m, v, d);
        box.GrowToInclude(v.m_vPosition);
    }
    if (!bLevel0)
        return;
    SetBoundingBox(box);
    m_cReference.Assign(skin);
    // A row without vertices never grows the box, which leaves no volume for an octree.
    if (box.IsValid())
        m_cReference.BuildOctree(box);
    m_ucMeshFlags |= FLAG_BENT;
}

// Builds a cube with sides of m_fSize centred on the node's position, in place of a mesh whose
// material is missing. It needs m_fGroupFactor, so it can run only after the group size step of
// BuildGeometry.
void CBranchMeshNode::BuildPlaceholderCube(CNodeSkin& skin)
{
    const CNode* pParent = GetParentNode();
    const float L = pParent != nullptr ? pParent->GetLength() : 0.0f;
    float fSize = (L * GetFloatValue(SIZE_RELATIVE) + GetFloatValue(SCALE) * GetSizeScalar()) * m_fGroupFactor;
    if (!std::isfinite(fSize))
        fSize = 0.0f;
    m_fSize = fSize;
    m_nMeshRow = -2;
    const float a = fSize * 0.5f;
    static const float s_afCorners[8][3] = {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
                                            {1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1}};
    // Two triangles for each face, wound counterclockwise seen from outside. Reordering the
    // corners above would need this list redone.
    static const uint32_t s_auiIndices[36] = {0, 3, 1, 3, 2, 1, 4, 5, 6, 4, 6, 7, 4, 7, 3, 4, 3, 0,
                                              5, 4, 0, 5, 0, 1, 6, 5, 1, 6, 1, 2, 7, 6, 2, 7, 2, 3};
    skin.ResetCounts();
    skin.ClearQuadIndices(true);
    skin.ReserveVertices(8);
    skin.SetVertexCount(8);
    for (int k = 0; k < 8; ++k)
    {
        CSkinVertex v;
        const LumVector3 c{s_afCorners[k][0] * a, s_afCorners[k][1] * a, s_afCorners[k][2] * a};
        v.m_vPosition = m_vecPosition + c;
        v.m_vLodPosition = v.m_vPosition;
        const LumVector3 n = LumVector3{s_afCorners[k][0], s_afCorners[k][1], s_afCorners[k][2]}.Normalized();
        // The cross product with z can't vanish here, because each corner normal has x and y parts
        // that aren't zero.
        const LumVector3 t = n.Cross(LumVector3{0.0f, 0.0f, 1.0f}).Normalized();
        const LumVector3 b = n.Cross(t).Normalized();
        const float afN[3] = {n.x, n.y, n.z}, afT[3] = {t.x, t.y, t.z}, afB[3] = {b.x, b.y, b.z};
        v.m_vNormal = InFrame(m_matFrame, afN);
        v.m_vTangent = InFrame(m_matFrame, afT);
        v.m_vBinormal = InFrame(m_matFrame, afB);
        skin.m_pVertices[k] = v;
        skin.m_pSideRecords[k] = CSkinSideRecord();
    }
    skin.ReserveIndices(36);
    std::copy(s_auiIndices, s_auiIndices + 36, skin.m_pIndices);
    skin.SetIndexCount(36);
    SetBoundingBox(LumBoundingBox(m_vecPosition - LumVector3{a, a, a}, m_vecPosition + LumVector3{a, a, a}));
    m_cReference.Assign(skin);
    LumMatrix4 toWorld;
    for (int r = 0; r < 3; ++r)
    {
        const LumVector3 row = m_matFrame.GetRow(r) * fSize;
        toWorld.m_af[4 * r] = row.x;
        toWorld.m_af[4 * r + 1] = row.y;
        toWorld.m_af[4 * r + 2] = row.z;
    }
    toWorld.m_af[12] = m_vecPosition.x;
    toWorld.m_af[13] = m_vecPosition.y;
    toWorld.m_af[14] = m_vecPosition.z;
    m_matMeshToWorld = toWorld;
    LumMatrix4 inverse = toWorld;
    m_bMatricesValid = inverse.Invert();
    m_matWorldToMesh = m_bMatricesValid ? inverse : LumMatrix4();
    m_ucMeshFlags &= static_cast<uint8_t>(~FLAG_BENT);
}

// Prepares the base plane through the node's position and a list of the reference skin's
// triangles, largest first. The list is sorted but the skin isn't, so m_nFirstIndex is what leads
// an entry back to its corners.
void CBranchMeshNode::BuildSurfaceIndex()
{
    PlaneFromPoints(m_afBasePlane, m_vecPosition, m_vecPosition + m_matFrame.GetRow(0),
                    m_vecPosition + m_matFrame.GetRow(1));
    m_vTriangles.clear();
    const CNodeSkin& skin = m_cReference;
    const uint32_t uiTriangles = skin.m_uiNumIndices / 3;
    float fLargest = 0.0f;
    for (uint32_t j = 0; j < uiTriangles; ++j)
    {
        const uint32_t* c = skin.m_pIndices + 3 * j;
        SBranchMeshTriangle t;
        t.m_nFirstIndex = static_cast<int32_t>(3 * j);
        if (c[0] < skin.m_uiNumVertices && c[1] < skin.m_uiNumVertices && c[2] < skin.m_uiNumVertices)
        {
            const LumVector3 a = skin.m_pVertices[c[0]].m_vPosition;
            t.m_fArea = 0.5f * (skin.m_pVertices[c[1]].m_vPosition - a).Cross(skin.m_pVertices[c[2]].m_vPosition - a).Length();
            // A NaN area would break the ordering that the sort below relies on, so it counts as
            // 0.
            if (!std::isfinite(t.m_fArea))
                t.m_fArea = 0.0f;
        }
        fLargest = std::max(fLargest, t.m_fArea);
        m_vTriangles.push_back(t);
    }
    // Weights are relative to the largest triangle: areas 4, 2 and 1 become 1, 0.5 and 0.25. If no
    // area is positive, the division is left out.
    if (fLargest > 0.0f)
        for (SBranchMeshTriangle& t : m_vTriangles)
            t.m_fWeight = t.m_fArea / fLargest;
    // The stable sort keeps triangles of equal weight in index order, so the same skin gives the
    // same list each time.
    std::stable_sort(m_vTriangles.begin(), m_vTriangles.end(),
                     [](const SBranchMeshTriangle& a, const SBranchMeshTriangle& b) { return a.m_fWeight > b.m_fWeight; });
}

// ---- Levels of detail above 0 ----

void CBranchMeshNode::SetLodCount(int nCount)
{
    // m_pLods and m_vLodRows run in parallel, with level 1 at entry 0, and are replaced together.
    // A row of -2 means that the level has none yet.
    m_pLods.reset();
    m_vLodRows.clear();
    m_pLods = MakeThreeSkinLevels(nCount);
    if (!m_pLods)
        return;
    try
    {
        m_vLodRows.assign(m_pLods->size(), -2);
    }
    catch (const std::bad_alloc&)
    {
        // Levels without their row list would make BuildLod index past its end, so a failed
        // allocation gives up both.
        m_pLods.reset();
        m_vLodRows.clear();
    }
}

// Builds one level above 0 from the mesh id, group factor and host that level 0 settled, so
// BuildGeometry and SetLodCount must have run before it.
void CBranchMeshNode::BuildLod(int nLevel, float fFactor)
{
    if (!PrepareLevelBuild(*this, m_pLods != nullptr, nLevel))
        return;
    SThreeSkinLod* pRecord = GetLodRecord(nLevel);
    if (pRecord == nullptr)
        return;
    int32_t& nRow = m_vLodRows[static_cast<size_t>(nLevel - 1)];
    nRow = -2;
    for (CNodeSkin& skin : pRecord->m_acSkins)
        skin.ResetCounts();
    // The level starts out skipped and empty, so an early return below leaves it in a usable
    // state.
    pRecord->SetSkipped(true);
    if (!HasValidPosition() || m_cLod0.IsSkipped())
        return;
    CNodeSkin& skin = pRecord->m_acSkins[0];
    if (m_nMeshId == kMeshMissingMaterial)
    {
        // The placeholder cube has no rows: every level shows it.
        skin.Assign(m_cLod0.m_acSkins[0]);
        pRecord->SetSkipped(skin.m_uiNumIndices == 0);
        return;
    }
    // The builds rotate the frame of a bent node to the host's start, as at level 0.
    const LumMatrix3 frame = m_matFrame;
    m_nBuiltRow = -2;
    if (m_pHost != nullptr)
        BuildBentMesh(skin, fFactor);
    else
        BuildRigidMesh(skin, fFactor);
    // Puts back the frame that level 0 left, so the order or number of level builds doesn't change
    // the node.
    m_matFrame = frame;
    nRow = m_nBuiltRow;
    // A row alone isn't enough: it may be empty, lose all its triangles to the range check or be
    // refused for bending, and the skin then has no indices.
    pRecord->SetSkipped(nRow < 0 || skin.m_uiNumIndices == 0);
}
