// The fin node's placement and build: material and mesh choice, the mesh level, the copy of
// its indices and the per-vertex deformation, orientation, mapping onto the parent's surface,
// frames, ripple data and colour; the records of the further levels.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumRay.h"

using namespace FinValue;

namespace {

constexpr float kTwoPi = 6.2831855f;
// The matrix rotation calls here take degrees while std::sin and std::cos take radians, so angles
// are multiplied by this factor where they pass from one to the other.
constexpr float kDegrees = 57.295776f;

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// The box starts inside out, so the first point given to GrowBox sets both corners, and a box that
// never received a point fails IsValidBox.
LumBoundingBox EmptyBox()
{
    LumBoundingBox box;
    box.m_vecMin = {FLT_MAX, FLT_MAX, FLT_MAX};
    box.m_vecMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    return box;
}

void GrowBox(LumBoundingBox& box, const LumVector3& p)
{
    box.m_vecMin = {std::min(box.m_vecMin.x, p.x), std::min(box.m_vecMin.y, p.y), std::min(box.m_vecMin.z, p.z)};
    box.m_vecMax = {std::max(box.m_vecMax.x, p.x), std::max(box.m_vecMax.y, p.y), std::max(box.m_vecMax.z, p.z)};
}

// A box around a single point, where minimum equals maximum, still counts as valid.
bool IsValidBox(const LumBoundingBox& box)
{
    return box.m_vecMin.x <= box.m_vecMax.x && box.m_vecMin.y <= box.m_vecMax.y && box.m_vecMin.z <= box.m_vecMax.z;
}

uint32_t PackColor(float r, float g, float b)
{
    const auto Byte = [](float f) { return static_cast<uint32_t>(Clamp01(f) * 255.0f); };
    return Byte(r) | (Byte(g) << 8) | (Byte(b) << 16) | 0xFF000000u;
}


// BuildFinFromMesh's fold (about y) and curl (about x) of one scaled mesh point, with the turn
// of the point's frame in Fv.
void FoldAndCurlFinPoint(const SFinBuildParams& P, LumVector3& pos, LumMatrix3& Fv)
{
    // The point is laid on a circle of radius 1 / (2π · fold), so the arc it covers equals its
    // distance from the y axis. With fold 0.25 and x = 1 the angle is 90 degrees, the radius
    // 0.637, and at full curve weight x moves to 0.637. The zero test also guards the division.
    if (P.m_fFold != 0.0f)
    {
        const float x = pos.x, y = pos.y, z = pos.z;
        const float w = P.m_foldCurve.Sample(std::fabs(x));
        const float theta = std::fabs(x) * P.m_fFold * kTwoPi;
        const float r = 1.0f / P.m_fFold * 0.15915494f;
        const float Tx = (x <= 0.0f ? -r : r) * std::sin(theta);
        const float Tz = r * (1.0f - std::cos(theta));
        // The frame turns by the same weighted angle as the point, and its third row then gives
        // the direction in which the mesh's own depth is laid off the bent sheet.
        Fv.RotateY((x <= 0.0f ? 1.0f : -1.0f) * theta * kDegrees * w);
        const float zs = x <= 0.0f ? z : 0.95f * z;
        const LumVector3 f3 = Fv.GetRow(2);
        pos = {x + (Tx - x) * w + zs * f3.x, y + zs * f3.y, z + (Tz - z) * w + zs * f3.z};
    }
    // Curl works on the position the fold left, so the two steps can't be swapped without changing
    // the shape. It bends along y the way the fold bends along x, then tilts the arc by -45
    // degrees times the curl.
    if (P.m_fCurl != 0.0f)
    {
        const float x = pos.x, y = pos.y, z = pos.z;
        const float W = std::fabs(y);
        const float phi = W * P.m_fCurl * kTwoPi;
        const float r = 1.0f / (kTwoPi * P.m_fCurl);
        LumMatrix4 A;
        A.RotateAxisAngle(LumVector3{1.0f, 0.0f, 0.0f}, P.m_fCurl * -45.0f);
        const LumVector3 moved{x, (y <= 0.0f ? -r : r) * std::sin(phi), r * (1.0f - std::cos(phi))};
        const LumVector3 q = A.TransformPoint(moved);
        const float gamma = P.m_fCurl * -45.0f + (y <= 0.0f ? -1.0f : 1.0f) * phi * kDegrees;
        LumMatrix3 Rc;
        Rc.RotateX(gamma);
        const LumVector3 bent = q + Rc.GetRow(2) * z;
        // The blend weight is the distance from y = 0: the middle line stays where it is and
        // points at |y| = 1 take the full curl. With curl 0.5, a point at y = 0.5 is bent by 90
        // degrees but moves just half way to the bent place.
        pos = pos + (bent - pos) * W;
        Fv.RotateX(gamma * W);
    }
}
}  // namespace

// ---- Placement ----

void CFinNode::AttachToParent()
{
    // The growth record exists only while the timeline grows. It is kept across placements rather
    // than made anew, so fields not written below hold their former values.
    const CTreeModel* pModel = GetModel();
    const bool bGrowth = pModel != nullptr && pModel->m_sTimelineData.m_bGrowth;
    if (!bGrowth)
        m_pGrowth.reset();
    else if (!m_pGrowth)
        m_pGrowth = std::make_unique<SFinGrowthState>();
    // Everything that depends on the old placement is withdrawn before the parent is asked again.
    // Clearing FIN_GROWTH_BUILD makes the next AttachFin an ordinary build, which is the one that
    // stores the base values for growth.
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    m_ucFinFlags &= static_cast<uint8_t>(~FIN_GROWTH_BUILD);
    m_pLods.reset();
    if (ComputeFromParent(GetParentNode(), nullptr, nullptr))
    {
        if (m_pGrowth)
        {
            m_pGrowth->m_fAlong = GetClampedStartPercent();
            m_pGrowth->m_fAround = GetEditedAngle();
        }
        // A copy is needed because AttachFin later overwrites m_vecPosition with the centre of the
        // built geometry, while BuildLod shrinks dropped fins towards this original point.
        m_vecAttachPoint = m_vecPosition;
    }
    else
        m_cLod0.m_cFirst.ResetCounts();
}

bool CFinNode::ResolveFlip() const
{
    // An edit on the node wins over the generator's value: 1 forces mirroring, 2 forbids it,
    // anything else draws. Without an edit, a true value means a draw at even odds, not a certain
    // flip.
    const SNodeEdit* pEdit = m_aValues[FLIP].FindEdit(m_vEdits);
    const auto Draw = [this] {
        SRandomPosition p = 0;
        // The draw starts from a fresh position seeded by the node's id alone, so a rebuild gives
        // the same answer and no other random choice is shifted by it.
        FoldSeed(p, m_uiSeedId * 11u);
        return DrawRandom(p) < 0.5f;
    };
    if (pEdit == nullptr)
        return m_aValues[FLIP].GetBool(m_vEdits) ? Draw() : false;
    const int32_t n = pEdit->GetInt();
    return n == 1 ? true : (n == 2 ? false : Draw());
}

void CFinNode::BuildGeometry()
{
    // Material and mesh come first, then the season, then the flip, and the geometry last, since
    // AttachFin reads the results of all of them from members.
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    CTreeModel* pModel = GetModel();
    m_aValues[TYPE].ResolveMaterialPair(this, TYPE, m_vEdits, m_aiAuxiliary[1], m_nMaterial, m_nMesh);
    SRandomPosition p = 0;
    FoldSeed(p, GetSeedHash() + static_cast<uint32_t>(m_nSeedKey));
    if (m_nMesh != 0 && m_nMesh != -1 && m_nMesh != -3 && pModel != nullptr)
    {
        // The draw is turned into a whole number for the cutout choice, so 0.25 passes 250. It is
        // skipped for the ids 0, -1 and -3.
        const float r = DrawRandom(p);
        m_nMesh = pModel->GetAssets().PickCutoutMesh(m_nMaterial, m_nMesh, static_cast<uint32_t>(r * 1000.0f));
    }
    // Every id that is not positive ends as -3, the one value AttachFin tests for when it widens
    // the mesh by the material's aspect ratio.
    if (m_nMesh <= 0)
        m_nMesh = -3;
    bool bDrop = false, bDrop2 = false;
    const float fSeason = ComputeSeasonValue(bDrop, bDrop2);
    // Clearing the valid position does more than skip the build below: BuildLod tests it too, so
    // the further levels of a dropped fin are excluded as well.
    if (m_nMaterial == -9 || bDrop || bDrop2)
    {
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        m_cLod0.m_cFirst.ResetCounts();
    }
    if (HasValidPosition())
    {
        // The flag must be settled before AttachFin, which reads it for the vertices, and
        // CopyMeshIndices, which reads it for the faces. Both have to see the same value.
        m_ucFinFlags = static_cast<uint8_t>((m_ucFinFlags & ~FIN_MIRRORED) | (ResolveFlip() ? FIN_MIRRORED : 0));
        m_cLod0.SetExcluded(false);
        AttachFin(m_nMesh, m_cLod0, 0.0f, fSeason);
    }
    // Set on every path, also for a dropped fin, so the flag doesn't promise that the skin has
    // vertices.
    m_ucStateFlags |= STATE_HAS_SKIN;
    if (m_pGrowth)
        m_pGrowth->m_bSelectable = IsSelectableForEdit(false);
}

// ---- Levels ----

STwoSkinLod* CFinNode::GetLodRecord(int nIndex) { return DetailKinds::LodRecordAt(m_cLod0, m_pLods, nIndex); }

void CFinNode::SetLodCount(int nCount)
{
    DetailKinds::ResetLodLevels(m_pLods, nCount);
    m_cLod0.SetExcluded(false);
}

// Level 0 must have been built by BuildGeometry, and levels should be built in rising order,
// because a dropped level rewrites the morph targets of the one before it.
void CFinNode::BuildLod(int nIndex, float x, bool bDrop)
{
    // Placement drops the array; a level asked for before the next SetLodCount finds it again
    // from the model's count.
    if (nIndex >= 1 && !m_pLods)
    {
        const CTreeModel* pModel = GetModel();
        if (pModel != nullptr && nIndex < pModel->GetLodCount())
            SetLodCount(pModel->GetLodCount());
    }
    STwoSkinLod* pRecord = GetLodRecord(nIndex);
    if (pRecord == nullptr || nIndex < 1)
        return;
    const CNodeSkin& first = m_cLod0.m_cFirst;
    // Level 0 counts as built when it has vertices and the first one carries a normal other than
    // zero.
    const bool bBuilt0 = first.m_uiNumVertices > 0 && !(first.m_pVertices[0].m_vNormal == LumVector3{});
    if (!HasValidPosition() || !bBuilt0)
    {
        pRecord->SetExcluded(true);
        pRecord->m_cFirst.ResetCounts();
        return;
    }
    // The two drop answers are ignored here, since BuildGeometry has already acted on them by
    // clearing the valid position; just the season value is wanted.
    bool bA = false, bB = false;
    AttachFin(m_nMesh, *pRecord, x, ComputeSeasonValue(bA, bB));
    const CNode* pParent = GetParentNode();
    const CNodeLevels* pParentLevels = LevelsOf(pParent);
    if (!bDrop && pParent != nullptr && !(pParentLevels != nullptr && pParentLevels->IsLodHidden(*pParent, nIndex)))
    {
        pRecord->SetExcluded(false);
        CNodeSkin& skin = pRecord->m_cFirst;
        // A kept level has its own positions as morph targets, so its vertices stay in place
        // through the transition.
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            skin.m_pVertices[i].m_vLodPosition = skin.m_pVertices[i].m_vPosition;
        return;
    }
    // This has to follow AttachFin, which clears the excluded mark at its start.
    pRecord->SetExcluded(true);
    STwoSkinLod* pPrevious = GetLodRecord(nIndex - 1);
    // The last visible level before the drop shrinks into the attach point. If levels 1 and 2 are
    // both dropped, level 0 collapses when level 1 is built, and level 2 finds its predecessor
    // excluded and changes nothing.
    if (pPrevious != nullptr && !pPrevious->IsExcluded())
    {
        CNodeSkin& skin = pPrevious->m_cFirst;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            skin.m_pVertices[i].m_vLodPosition = m_vecAttachPoint;
    }
}

// ---- Mesh level and indices ----

int CFinNode::ChooseMeshLod(const SMeshAsset* pMesh, float f) const
{
    // A larger f leads towards level 0. A mesh with exactly three levels, or no mesh, uses its own
    // formula in which the offset acts differently.
    const CTreeModel* pModel = GetModel();
    const float r = pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f;
    int d = GetIntValue(MESH_LOD_OFFSET);
    if (pMesh != nullptr && pMesh->m_vLods.empty())
        return -1;
    int L = 0;
    const int n = pMesh != nullptr ? static_cast<int>(std::min<size_t>(pMesh->m_vLods.size(), 1u << 20)) : 0;
    if (pMesh != nullptr && n != 3)
    {
        SLeafCurve curve = GetCurve(MESH_LOD);
        curve.m_pEdit = nullptr;
        const float c = curve.Sample(r);
        if (c <= 0.0f)
            return -2;
        // Here the offset is added after rounding. With five levels, curve value 1 and f = 0.5,
        // the sum 4 - 2 + 0.5 truncates to level 2, and an offset of 1 makes it 3. The clamp keeps
        // large offsets inside the mesh.
        const double q = static_cast<double>(d) + std::trunc((n - 1) - (n - 1) * static_cast<double>(c) * f + 0.5);
        L = static_cast<int>(std::min(std::max(q, 0.0), static_cast<double>(n - 1)));
    }
    else
    {
        d = std::min(std::max(d, 0), 2);
        const float c = SampleCurve(MESH_LOD, r);
        if (c <= 0.0f)
            return -2;
        // Here the offset shortens the range instead of shifting it. With curve value 1 and no
        // offset, f = 1 gives 2 - trunc(2.75) = 0 and f = 0.5 gives 2 - trunc(1.75) = 1; with
        // offset 1, f = 1 stops at level 1.
        const double q = 2.0 - std::trunc((2 - d) * static_cast<double>(c) * f + 0.75);
        L = static_cast<int>(std::min(std::max(q, 0.0), 2.0));
    }
    if (pMesh != nullptr)
    {
        // Levels without vertices are passed over towards level 0, which is returned even if it is
        // empty itself.
        L = std::min(L, n - 1);
        while (L > 0 && pMesh->m_vLods[static_cast<size_t>(L)].m_vVertices.empty())
            --L;
    }
    return L;
}

bool CFinNode::CopyMeshIndices(CNodeSkin& skin, const SMeshAsset& mesh, int nLod) const
{
    if (nLod < 0 || static_cast<size_t>(nLod) >= mesh.m_vLods.size())
        return false;
    const SMeshLod& lod = mesh.m_vLods[static_cast<size_t>(nLod)];
    const size_t nv = lod.m_vVertices.size();
    if (nv > 0x7FFFFFFFu)
        return false;
    skin.ReserveVertices(static_cast<uint32_t>(nv));
    // Indices from a mesh file: a triangle or quad naming a vertex the level lacks is dropped.
    const CTreeModel* pModel = GetModel();
    // Mirroring x in BuildFinFromMesh reverses the winding of the faces, which is why the face
    // copy is told about the flag.
    DetailKinds::CopyMeshFaces(skin, lod, pModel != nullptr && pModel->GetLeafGeometryType(), false,
                               (m_ucFinFlags & FIN_MIRRORED) != 0);
    return true;
}

// ---- The build ----

void CFinNode::AttachFin(int32_t nMeshId, STwoSkinLod& record, float x, float fSeason)
{
    // The record is emptied before any test, so each early return leaves a level without geometry
    // rather than the previous build's.
    record.SetExcluded(false);
    record.m_cFirst.ResetCounts();
    record.m_cSecond.ResetCounts();
    CTreeModel* pModel = GetModel();
    CNode* pParent = GetParentNode();
    const SMeshAsset* pMesh = FindMesh(nMeshId);
    if (!HasValidPosition() || pMesh == nullptr || pModel == nullptr || pParent == nullptr)
        return;
    const bool bGrowthBuild = (m_ucFinFlags & FIN_GROWTH_BUILD) != 0 && m_pGrowth;
    const bool bVertexColors = pModel->GetComputeVertexColors();

    // Parameters.
    SFinBuildParams P;
    P.m_fSize = GetFloatValue(SIZE);
    P.m_fAlong = GetClampedStartPercent();
    P.m_fAround = GetEditedAngle();
    P.m_fStartAngle = GetFloatValue(START_ANGLE);
    P.m_fRoll = GetFloatValue(ROLL);
    P.m_nVertexSeed = GetIntValue(VERTEX_SEED);
    P.m_fVertexAmount = GetFloatValue(VERTEX_AMOUNT);
    P.m_vertexAmountCurve = GetCurve(VERTEX_AMOUNT);
    P.m_fVertexNoise = GetFloatValue(VERTEX_NOISE);
    P.m_fCurl = GetFloatValue(CURL);
    P.m_fFold = GetFloatValue(FOLD);
    P.m_foldCurve = GetCurve(FOLD);
    // Both seasonal amounts are scaled by the SEASON_CURL curve; fold has no curve of its own
    // here. A seasonal curl of 0.4 at a curve value of 0.5 adds 0.2.
    const float fSeasonCurl = GetFloatValue(SEASON_CURL), fSeasonFold = GetFloatValue(SEASON_FOLD);
    if (fSeasonCurl != 0.0f || fSeasonFold != 0.0f)
    {
        const float s = SampleCurve(SEASON_CURL, fSeason);
        P.m_fCurl += s * fSeasonCurl;
        P.m_fFold += s * fSeasonFold;
    }
    P.m_bMirrored = (m_ucFinFlags & FIN_MIRRORED) != 0;
    const int32_t nStyle = GetEnumValue(ORIENTATION_STYLE);
    // Styles 1 to 3 peel: 1 upwards, 2 not upwards, and 3 picks one of these by a draw seeded from
    // the node's id, so the choice survives a rebuild.
    P.m_bPeeling = nStyle >= 1 && nStyle <= 3;
    if (nStyle == 1)
        P.m_bPeelUp = true;
    else if (nStyle == 3)
    {
        SRandomPosition p = 0;
        FoldSeed(p, static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(m_uiSeedId) * 17.6f)));
        P.m_bPeelUp = DrawRandom(p) < 0.5f;
    }
    P.m_vecScale = {GetFloatValue(SCALE_X), GetFloatValue(SCALE_Y), GetFloatValue(SCALE_Z)};
    bool bWindFlag = false;
    // The wind is read at the fin's placed position. In a growth build P.m_fAlong is replaced
    // further down, so moving this call would change the wind data.
    pParent->GetWindParameters(P.m_afWind, P.m_fAlong, -1, bWindFlag);
    P.m_fRipple = GetFloatValue(RIPPLE_SCALE);
    P.m_rippleCurve = GetCurve(RIPPLE_SCALE);
    P.m_fMatchSurface = GetFloatValue(MATCH_SURFACE);
    P.m_matchSurfaceCurve = GetCurve(MATCH_SURFACE);
    {
        // One value is drawn for the whole fin and written into every vertex, so it is the same
        // across the fin and at each level.
        SRandomPosition p = 0;
        FoldSeed(p, static_cast<uint32_t>(P.m_nVertexSeed) + 47u * GetSeedHash());
        P.m_fRandomValue = DrawRandom(p);
    }
    P.m_pOwner = this;
    if (bVertexColors)
    {
        const int anStyles[3] = {RED_STYLE, GREEN_STYLE, BLUE_STYLE};
        const int anValues[4] = {RED_VALUE, GREEN_VALUE, BLUE_VALUE, MESH_CONTRIBUTION};
        for (int i = 0; i < 3; ++i)
            P.m_abColorOffset[i] = GetEnumValue(anStyles[i]) == 1;
        for (int i = 0; i < 4; ++i)
        {
            P.m_afColorValues[i] = GetFloatValue(anValues[i]);
            P.m_aColorCurves[i] = GetCurve(anValues[i]);
        }
    }

    // Mesh level.
    const float f = SampleCurve(LOD_MESH_INDEX, x);
    int L = ChooseMeshLod(pMesh, f);
    const float fAspect = pModel->GetAssets().GetMaterialAspectRatio(m_nMaterial);
    // The built-in mesh replaces the asset at level 0 and is widened by the material's aspect
    // ratio. The else keeps a fin whose id is already -3 from being widened twice.
    if (L == -2)
    {
        L = 0;
        pMesh = &pModel->GetDefaultLeafMesh(0);
        P.m_vecScale.x *= fAspect;
    }
    else if (nMeshId == -3)
        P.m_vecScale.x *= fAspect;
    record.m_nMeshLod = L;
    if (L < 0 || !CopyMeshIndices(record.m_cFirst, *pMesh, L))
    {
        record.m_cFirst.ResetCounts();
        return;
    }

    // The negated comparison also catches a radius that is not a number. If the second source
    // gives nothing usable either, the radius is 0 and the fin gets no height and no spread along
    // the parent.
    float a = m_fParentRadius;
    if (!(a > 0.0f))
    {
        float fSecond = 0.0f;
        a = AttachOf(*pParent).GetRadiusAt(*pParent, P.m_fAlong, m_uiSeedId, fSecond);
    }
    if (!(a > 0.0f))
        a = 0.0f;
    float b = pParent->GetLength();
    const SFinParentGrowth parentGrowth = ReadParentGrowth(pParent);
    float fGrowthFraction = 0.0f;
    // An ordinary build stores the size, start angle and parent length that later growth builds
    // start from, so one must have run before a growth build does.
    if (m_pGrowth && !bGrowthBuild)
    {
        m_pGrowth->m_fSize = P.m_fSize;
        m_pGrowth->m_fStartAngle = P.m_fStartAngle;
        m_pGrowth->m_fParentLength = b;
    }
    else if (bGrowthBuild)
    {
        const SFinGrowthState& g = *m_pGrowth;
        fGrowthFraction = g.m_fGrowthFraction;
        P.m_fAlong = g.m_fGrowthPosition;
        P.m_fSize *= SampleCurve(GROWTH_SIZE, fGrowthFraction);
        // The angle runs from B, at curve value 0, to the fin's own angle, at 1. With an own angle
        // of 0.2 and a growth orientation of 0.5, B is 0.7, and a curve value of 0.25 gives 0.575.
        const float B = GetFloatValue(GROWTH_ORIENTATION) + g.m_fStartAngle;
        P.m_fStartAngle = B + (P.m_fStartAngle - B) * SampleCurve(GROWTH_ORIENTATION, fGrowthFraction);
        P.m_fCurl += g.m_fCurlOffset;
        P.m_fFold += g.m_fFoldOffset;
        // The current length is rebuilt from the stored full length: ratio 0.5 of a stored 10
        // gives 5.
        b = parentGrowth.m_fRatio * g.m_fParentLength;
        P.m_vecGrowthOrigin = g.m_vecGrowthPoint;
        const CTreeModel* pM = pModel;
        P.m_fGrowthPush = g.m_bStartAndEnd ? g.m_fSlope
                                           : pM->m_sTimelineData.m_fLeafRate * GetFloatValue(GROWTH_SPEED_SCALE) * g.m_fSlope;
    }

    LumBoundingBox box = EmptyBox();
    record.m_cFirst.SetAnchor(LumVector3{}, false);
    record.m_cFirst.m_bNoAnchor = true;
    const bool bFailed = BuildFinFromMesh(*pMesh, pParent, a, b, L, record, P, box, bVertexColors,
                                          pModel->m_nWindStateType, bGrowthBuild, fGrowthFraction);
    // A single missed vertex discards the whole level. Only a failure at level 0 withdraws the
    // fin's position; a further level that fails leaves the placement valid.
    if (bFailed)
    {
        QueueMessage(kAttachFailedMessage);
        record.m_cFirst.ResetCounts();
        if (&record == &m_cLod0)
            m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        return;
    }
    // Position and bounding box come from level 0 alone, so building further levels doesn't move
    // the fin.
    if (&record == &m_cLod0)
    {
        const bool bValid = IsValidBox(box);
        m_vecPosition = bValid ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{};
        SetBoundingBox(bValid ? box : LumBoundingBox());
    }
    const float fPuffiness = GetFloatValue(PUFFINESS);
    if (fPuffiness > 0.0f && record.m_cFirst.m_uiNumVertices > 0)
        ApplyNormalPuffiness(fPuffiness, record.m_cFirst, 0, record.m_cFirst.m_uiNumVertices);
}

bool CFinNode::BuildFinFromMesh(const SMeshAsset& mesh, CNode* pParent, float a, float b, int nLod,
                                STwoSkinLod& record, const SFinBuildParams& P, LumBoundingBox& box,
                                bool bVertexColors, int nWindMode, bool bGrowthBuild, float fGrowthFraction)
{
    box = EmptyBox();
    if (nLod < 0 || static_cast<size_t>(nLod) >= mesh.m_vLods.size() || pParent == nullptr)
        return true;
    const SMeshLod& lod = mesh.m_vLods[static_cast<size_t>(nLod)];
    CNodeSkin& S = record.m_cFirst;
    // The smaller of the two counts bounds the loop, so neither the mesh rows nor the skin's
    // arrays are overrun.
    const uint32_t N = std::min(static_cast<uint32_t>(lod.m_vVertices.size()), S.m_uiNumVertices);
    const bool bFoldCurl = P.m_fCurl != 0.0f || P.m_fFold != 0.0f;
    // Turns a distance around the parent into a fraction of its length, enlarged by 1.18. Radius
    // 0.5 and length 10 give about 0.37. A parent without length falls back to 1 to avoid the
    // division.
    const float k = b > 0.0f ? a * kTwoPi * 1.18f / b : 1.0f;
    LumMatrix3 O;
    if (P.m_bPeeling && P.m_bPeelUp)
        O.RotateY(180.0f);
    // A start angle of 1 is a half turn. Peeling takes off 90 degrees, so an angle of 0.5 comes
    // out as no tilt for a peeling fin.
    O.RotateX(P.m_fStartAngle * 180.0f - (P.m_bPeeling ? 90.0f : 0.0f));
    LumMatrix3 Rz, Ry;
    Rz.RotateZ(P.m_fRoll * 180.0f);
    Ry.RotateY(P.m_fRoll * 180.0f);
    const float h = P.m_fSize * 0.5f;
    // Height grows with the parent's circumference and half the size: radius 0.5 and size 0.2 give
    // a factor of about 0.31.
    const float k2 = a * kTwoPi * h;
    if (N == 0)
        return false;
    CGradientNoise noise(2, 0.8f, 1.0f);
    if (P.m_fVertexAmount != 0.0f)
    {
        // The seed is the VERTEX_SEED value alone, so fins with the same seed, mesh and scale are
        // roughened alike.
        SRandomPosition p = 0;
        FoldSeed(p, static_cast<uint32_t>(P.m_nVertexSeed));
        noise.Init(p);
    }
    const float fGrowth = bGrowthBuild ? fGrowthFraction : 1.0f;
    bool bFailed = false;
    const CNodeChildren& parentQueries = AttachOf(*pParent);
    for (uint32_t i = 0; i < N && !bFailed; ++i)
    {
        const SMeshVertex& mv = lod.m_vVertices[i];
        LumVector3 pos{mv.m_afPosition[0], mv.m_afPosition[1], mv.m_afPosition[2]};
        const LumVector3 n{mv.m_afNormal[0], mv.m_afNormal[1], mv.m_afNormal[2]};
        const LumVector3 beta{mv.m_afBinormal[0], mv.m_afBinormal[1], mv.m_afBinormal[2]};
        LumVector3 tau{mv.m_afTangent[0], mv.m_afTangent[1], mv.m_afTangent[2]};
        const float rho = i < lod.m_vNormalizedRadii.size() ? lod.m_vNormalizedRadii[i] : 0.0f;
        // Taken before scaling, so the curves sampled with it follow the mesh's own height
        // whatever the scale values are.
        const float Y = std::fabs(pos.y);
        if (P.m_bMirrored)
        {
            pos.x = -pos.x;
            tau.x = -tau.x;
        }
        pos = {pos.x * P.m_vecScale.x, pos.y * P.m_vecScale.y, pos.z * P.m_vecScale.z};
        if (P.m_fVertexAmount != 0.0f)
        {
            const float v = noise.Fractal3D(pos.x * P.m_fVertexNoise + 1000.0f, pos.y * P.m_fVertexNoise + 1000.0f,
                                            pos.z * P.m_fVertexNoise + 1000.0f);
            // The roughness is added before folding and curling, so the bumps bend along with the
            // sheet. The curve fades it by the vertex's normalized radius, which is 0 when the
            // mesh has none.
            pos = pos + n * (v * P.m_fVertexAmount * P.m_vertexAmountCurve.Sample(rho));
        }
        LumMatrix3 Fv;
        if (bFoldCurl)
            FoldAndCurlFinPoint(P, pos, Fv);
        // Orientation and layout around the parent.
        const LumVector3 p = O.Transform(pos);
        // Mesh x and z become the spread over the parent's surface and y becomes the height above
        // it. The roll then turns the spread within the surface.
        const float X = -(p.x * h), Z = p.z * h, H = p.y * k2;
        const LumVector3 g = Rz.Transform(LumVector3{X, Z, 0.0f});
        // Along the parent the offset is scaled by k and by the growth fraction, so a growing fin
        // stretches lengthwise, while its width around the parent is not scaled here.
        const float u = P.m_fAlong + g.y * k * fGrowth;
        const float v = P.m_fAround + g.x;
        LumVector3 o;
        LumMatrix3 F, attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        if (!std::isfinite(u) || !std::isfinite(v) ||
            !parentQueries.FindAttachPoint(*pParent, u, v, -1, o, F, attach, fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator,
                                      false))
        {
            bFailed = true;
            break;
        }
        const LumVector3 m = F.GetRow(1);
        SLumRay ray;
        // The ray starts three radii out from the attach point and looks back inwards, to find
        // where the parent's skin really lies under this vertex.
        ray.m_vecOrigin = o + m * (3.0f * a);
        ray.m_vecDirection = m * -1.0f;
        CSkinVertex& sv = S.m_pVertices[i];
        CSkinSideRecord& side = S.m_pSideRecords[i];
        SSkinHitRecord hit;
        if (!parentQueries.CastRayOnSkin(*pParent, ray, sv, hit, -1.0f, nullptr))
        {
            bFailed = true;
            break;
        }
        // The hit point is saved before the vertex is lifted, because the growth push below needs
        // the direction from skin to vertex.
        const LumVector3 vecHit = sv.m_vPosition;
        sv.m_vAnchor = o;
        sv.m_vPosition = sv.m_vPosition + m * H;
        // Frames.
        const LumMatrix3 Q = O * F * Fv * Ry;
        sv.m_vNormal = Q.Transform(n);
        sv.m_vBinormal = Q.Transform(beta);
        sv.m_vTangent = Q.Transform(tau);
        if (P.m_fMatchSurface != 0.0f)
        {
            // A weight of 0 keeps the mesh normal and 1 takes the parent's outward direction.
            // Binormal and tangent are then rebuilt at right angles to the new normal; for a
            // mirrored fin the cross products are reversed to keep its handedness.
            const float w = P.m_matchSurfaceCurve.Sample(Y) * P.m_fMatchSurface;
            const LumVector3 mn = m.Normalized();
            sv.m_vNormal = (sv.m_vNormal + (mn - sv.m_vNormal) * w).Normalized();
            if (!P.m_bMirrored)
            {
                sv.m_vBinormal = sv.m_vNormal.Cross(sv.m_vTangent).Normalized();
                sv.m_vTangent = sv.m_vBinormal.Cross(sv.m_vNormal).Normalized();
            }
            else
            {
                sv.m_vBinormal = sv.m_vTangent.Cross(sv.m_vNormal).Normalized();
                sv.m_vTangent = sv.m_vNormal.Cross(sv.m_vBinormal).Normalized();
            }
        }
        sv.m_afTexCoords[0] = mv.m_afTexcoord[0];
        sv.m_afTexCoords[1] = mv.m_afTexcoord[1];
        const float wr = P.m_rippleCurve.Sample(Y);
        if (nWindMode == 6)
        {
            sv.m_fWindExtra1 = Clamp01(wr * P.m_fRipple);
            sv.m_fWindExtra2 = 0.0f;
            sv.m_fWindExtra3 = 0.0f;
        }
        else
        {
            const LumVector3 d = F.GetRow(2);
            sv.m_fWindExtra3 = Y;
            // Three direction components are packed into one float: x before the decimal point, y
            // in the first two decimals, z in the next two. The factor 0.99 keeps y and z at 99 or
            // less so they can't carry into their neighbour. The direction (0, 1, 0) gives 50 +
            // 0.99 + 0.005 = 50.995.
            sv.m_fWindExtra1 = std::floor(50.0f * (0.99f * d.y + 1.0f)) / 100.0f + std::floor(50.0f * (d.x + 1.0f)) +
                               std::floor(50.0f * (0.99f * d.z + 1.0f)) / 10000.0f;
            // Ripple is 0 on the texture's centre line and full at its sides: a u of 0.75 gives
            // half.
            sv.m_fWindExtra2 = std::fabs(mv.m_afTexcoord[0] - 0.5f) * 2.0f * P.m_fRipple * wr;
        }
        sv.m_fBinormalW = P.m_fRandomValue;
        sv.m_fRefineWeight = 1.0f;
        std::copy(P.m_afWind.begin(), P.m_afWind.end(), sv.m_afWindData);
        // Colour.
        const uint32_t uiParent = sv.m_uiColor;
        const float afParent[3] = {(uiParent & 0xFF) / 255.0f, ((uiParent >> 8) & 0xFF) / 255.0f,
                                   ((uiParent >> 16) & 0xFF) / 255.0f};
        if (!bVertexColors)
        {
            if (nWindMode == 8)
            {
                // In this wind mode red carries the ripple weight, while green and blue keep the
                // colour read above.
                const uint32_t red =
                    static_cast<uint32_t>(Clamp01(P.m_rippleCurve.Sample(rho) * P.m_fRipple) * 255.0f);
                sv.m_uiColor = (uiParent & 0x00FFFF00u) | red | 0xFF000000u;
            }
            else
                sv.m_uiColor = 0xFFFFFFFFu;
        }
        else
        {
            float c[3];
            for (int j = 0; j < 3; ++j)
                c[j] = Clamp01((P.m_abColorOffset[j] ? afParent[j] : 0.0f) +
                               P.m_aColorCurves[j].Sample(rho) * P.m_afColorValues[j]);
            // The last value blends towards the mesh's own colour: 0 leaves the channel as
            // computed, 1 replaces it. PackColor clamps whatever the blend gives.
            if (P.m_afColorValues[3] > 0.0f)
                for (int j = 0; j < 3; ++j)
                    c[j] = c[j] + (mv.m_afColor[j] * P.m_aColorCurves[3].Sample(rho) - c[j]) * P.m_afColorValues[3];
            sv.m_uiColor = PackColor(c[0], c[1], c[2]);
        }
        // Side record.
        side = CSkinSideRecord();
        side.m_afTexCoords[0] = hit.m_afTexCoords[0];
        side.m_afTexCoords[1] = hit.m_afTexCoords[1];
        LumVector3 origin = P.m_vecGrowthOrigin;
        // A positive push moves the growth origin along the line from the skin to the vertex;
        // otherwise all vertices share one origin.
        if (P.m_fGrowthPush > 0.0f)
            origin = origin + (sv.m_vPosition - vecHit).Normalized() * P.m_fGrowthPush;
        side.m_afDetail[0] = origin.x;
        side.m_afDetail[1] = origin.y;
        side.m_afDetail[2] = origin.z;
        side.m_afAlternateCoords[0] = mv.m_afCarried[0];
        side.m_afAlternateCoords[1] = mv.m_afCarried[1];
        side.m_pUserData = const_cast<CNode*>(P.m_pOwner);
        side.m_fBoneSource = P.m_fOwnerValue;
        sv.m_vLodPosition = sv.m_vPosition;
        GrowBox(box, sv.m_vPosition);
    }
    if (!bFailed)
        return false;
    // After a miss all vertices are reset, including those already finished, so no half-built fin
    // remains, and the box is made again from the reset positions.
    box = EmptyBox();
    for (uint32_t i = 0; i < N; ++i)
    {
        S.m_pVertices[i].ResetForMesh();
        S.m_pSideRecords[i] = CSkinSideRecord();
        GrowBox(box, S.m_pVertices[i].m_vPosition);
    }
    return true;
}
