// The zone's place off its parent, the disc it shows without a mesh, the zone mesh it builds
// from a mesh asset, and its bounding box.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace ZoneValue;

namespace {

constexpr float kTwoPi = 6.2831855f;
const LumVector3 kUp{0.0f, 0.0f, 1.0f};

// Keeps a zero vector as it is, because dividing by its length of 0 would give non-finite
// components.
LumVector3 NormalizedOrSame(const LumVector3& v) { return v.Length() > 0.0f ? v.Normalized() : v; }

// State 8 gives 0xFFFF0000; another state, or no model at all, gives a word with all bits set.
uint32_t PackedColour(const CTreeModel* pModel)
{
    return pModel != nullptr && pModel->m_nWindStateType == 8 ? 0xFFFF0000u : 0xFFFFFFFFu;
}

// Resets the whole vertex first, so nothing a reused buffer held survives. The three directions
// are the world axes, whichever way the zone's frame is turned.
void SetDiscVertex(CSkinVertex& v, const LumVector3& p, uint32_t uiColour)
{
    v = CSkinVertex();
    std::fill(v.m_afWindData, v.m_afWindData + 12, 0.0f);
    v.m_vPosition = p;
    v.m_fOcclusion = 1.0f;
    v.m_vNormal = {0.0f, 0.0f, 1.0f};
    v.m_vBinormal = {0.0f, 1.0f, 0.0f};
    v.m_vTangent = {1.0f, 0.0f, 0.0f};
    v.m_fRefineWeight = 1.0f;
    v.m_uiColor = uiColour;
}

}  // namespace

// ---- Lifecycle ----

void CZoneNode::AttachToParent()
{
    // Flags and mesh mode start cleared, so a zone that now finds no place, or shows its disc,
    // carries nothing over from an earlier mesh. Placing must come before building, because the
    // builders use the centre, frame and radius set by PlaceOnParent.
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    m_bMeshMode = false;
    if (m_pGenerator != nullptr)
        m_aValues[MESHES].ResolveMaterialPair(this, MESHES, m_vEdits, 0, m_nMaterialId, m_nOwnMeshId);
    if (!ComputeFromParent(GetParentNode(), nullptr, nullptr))
    {
        // A zone without a place keeps no geometry: its skins are emptied but stay in the vector,
        // and the box is refreshed last, once the rest is cleared.
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
        for (CNodeSkin& skin : m_vZoneSkins)
            skin.ResetCounts();
        m_vCandidates.clear();
        UpdateBounds();
        return;
    }
    PlaceOnParent();
    if (GetBoolValue(MESH_ENABLE))
        BuildZoneMesh();
    else
        BuildDisc();
    UncullSubtree();
    UpdateBounds();
}

// Only adds the has-skin flag; AttachToParent is what clears it. A zone showing its disc does not
// get it here, since m_bMeshMode is then false.
void CZoneNode::BuildGeometry()
{
    if (m_bMeshMode && GetBoolValue(INCLUDE_IN_MODEL) && HasValidPosition())
        m_ucStateFlags |= STATE_HAS_SKIN;
}

// Walks the zone and its descendants with its own stack instead of recursion, so a deep tree
// cannot use up the call stack. A child that is not a node is skipped along with whatever hangs
// below it.
void CZoneNode::UncullSubtree()
{
    // Only proxies answer the proxy-culling flag; the culled flag of other kinds (leaves) belongs
    // to their own passes and stays.
    std::vector<CNode*> vStack{this};
    while (!vStack.empty())
    {
        CNode* p = vStack.back();
        vStack.pop_back();
        if (p->HasKindFlag(NODE_KIND_COLLIDER))
            CollisionPassOrDefault(*p).SetCulled(*p, false);
        // Children are pushed in reverse so that the first one is popped first and the walk
        // follows child order.
        const auto& vChildren = p->GetChildList();
        for (auto it = vChildren.rbegin(); it != vChildren.rend(); ++it)
            if (*it != nullptr && (*it)->IsNode())
                vStack.push_back(static_cast<CNode*>(*it));
    }
}

// ---- Placing ----

float CZoneNode::ZoneDistance(float fLargest, float fSmallest, float fDistance, float fExponent)
{
    // Raising the largest to the smallest makes the span zero, so limits given the wrong way round
    // yield the smallest distance whatever the exponent.
    if (fSmallest > fLargest)
        fLargest = fSmallest;
    // 0 to a negative power is infinite: the zone then sits at the largest distance.
    float p = std::pow(fDistance, fExponent);
    if (!std::isfinite(p))
        p = 1.0f;
    // With limits 10 and 2, distance 0.5 and exponent 2, p is 0.25 and the result is 0.25 * 8 + 2
    // = 4.
    const float d = p * (fLargest - fSmallest) + fSmallest;
    return std::isfinite(d) ? d : fLargest;
}

// Turns the frame about the axis square to both its Z row and up, so Z moves within the vertical
// plane it already lies in. Callers must leave out a Z that already points up: the cross product
// is zero there too, and the fallback axis would turn it away.
void CZoneNode::TurnTowardUp(LumMatrix3& frame, float fAngle)
{
    LumVector3 axis = frame.GetRow(2).Cross(kUp);
    if (!(axis.Length() > 0.0f))
        axis = frame.GetRow(0);  // facing straight down: any axis across Z turns it up
    if (!(axis.Length() > 0.0f))
        return;
    LumMatrix3 R;
    R.RotateAxisAngle(axis.Normalized(), fAngle);
    frame = frame * R;
}

void CZoneNode::PlaceOnParent()
{
    LumMatrix3 F = m_matFrame;
    const LumVector3 P = m_vecPosition;
    const float s = GetSizeScalar();
    const float t = m_fRelativeStartPercent;

    // Here the common offsets alone give the centre and the frame is a default one; the parent's
    // position, the distance, the turns and the sink play no part.
    if (GetBoolValue(PLACE_AT_ORIGIN))
    {
        m_vecCentre = {GetCommonOffset(COMMON_X), GetCommonOffset(COMMON_Y), GetCommonOffset(COMMON_Z)};
        m_matFrame = LumMatrix3();
        return;
    }

    // The angle is a fraction of 180, so 0.5 turns by 90. It comes first because the centre is set
    // off along the turned Z row.
    F.RotateX(GetFloatValue(ANGLE) * 180.0f);

    float fEdit = NodeBitsToFloat(m_aValues[MAX_DISTANCE].GetEditValue(m_vEdits));
    if (!std::isfinite(fEdit))
        fEdit = 0.0f;
    // The edit is added after the curve and is not scaled by it: a raw value of 10, a curve sample
    // of 0.5 and an edit of 2 give 7.
    const float fLargest = m_aValues[MAX_DISTANCE].GetRawFloat() * GetCurve(MAX_DISTANCE).Sample(t) + fEdit;
    const float fSmallest = GetFloatValue(MIN_DISTANCE) * GetCurve(MIN_DISTANCE).Sample(t);
    float d = ZoneDistance(std::isfinite(fLargest) ? fLargest : 0.0f, std::isfinite(fSmallest) ? fSmallest : 0.0f,
                           GetFloatValue(DISTANCE), GetFloatValue(EXPONENT)) *
              s;
    // A negative parent radius adds nothing. Otherwise the push outwards is added after the size
    // scalar and does not scale with it: a radius of 1.7 adds 2.
    if (m_fParentRadius >= 0.0f)
        d += m_fParentRadius / 0.85f;
    if (!std::isfinite(d))
        d = 0.0f;
    m_fDistance = d;
    // The centre is set before alignment, hang and the three rotations, so those turn the zone in
    // place instead of swinging it around the parent.
    m_vecCentre = P + F.GetRow(2) * d;

    const float a = GetFloatValue(ALIGNMENT);
    if (a != 0.0f && DetailKinds::AngleBetween(F.GetRow(1), kUp) > 0.001f)
    {
        // H is level and square to Z. D is the part of up that is square to Z, the highest
        // direction the Y row can reach by rolling about Z.
        const LumVector3 Z = F.GetRow(2);
        const LumVector3 H = NormalizedOrSame(Z.Cross(kUp));
        const LumVector3 D = NormalizedOrSame(H.Cross(Z));
        const float phi = DetailKinds::AngleBetween(D, F.GetRow(1));
        // The angle does not tell which way to roll, so both ways are tried and the one whose Y
        // row ends nearer to up is kept. With phi at 40 and a at 0.5 the candidates roll by 20 and
        // -20.
        LumMatrix3 first = F, second = F;
        first.RotateZ(phi * a);
        second.RotateZ(-phi * a);
        F = DetailKinds::AngleBetween(second.GetRow(1), kUp) < DetailKinds::AngleBetween(first.GetRow(1), kUp) ? second
                                                                                                               : first;
    }

    // Hang is the share of the angle between Z and up to turn through, so 0.5 goes half the way.
    // The 0.001 limit keeps a zone already facing up out of TurnTowardUp.
    const float h = GetFloatValue(HANG);
    const float B = DetailKinds::AngleBetween(F.GetRow(2), kUp);
    if (h != 0.0f && B > 0.001f)
        TurnTowardUp(F, B * h);

    // Rotations do not commute, so changing the order X, Z, Y changes the final frame for the same
    // three values.
    F.RotateX(GetFloatValue(OUT_ROTATION) * 180.0f);
    F.RotateZ(GetFloatValue(UP_ROTATION) * 180.0f);
    F.RotateY(GetFloatValue(RIGHT_ROTATION) * 180.0f);
    m_matFrame = F;

    // The floor applies before scaling, so a zero or negative radius still leaves a small zone.
    // Results that overflow are held at FLT_MAX.
    const float r = std::max(GetFloatValue(RADIUS), 0.0001f);
    const float fArea = r * r * kTwoPi * s;
    m_fAreaMeasure = std::isfinite(fArea) ? fArea : FLT_MAX;
    const float fRadius = r * s;
    m_fRadius = std::isfinite(fRadius) ? fRadius : FLT_MAX;

    // The sink moves the centre back along the final Z row, so unlike the distance it follows the
    // alignment, hang and rotations.
    const float g = GetScaledSink();
    if (std::isfinite(g))
        m_vecCentre = m_vecCentre - F.GetRow(2) * g;
}

// ---- Disc ----

int CZoneNode::DiscSegmentCount(float fRadius)
{
    // The segment count grows with the radius; the cap keeps a huge zone's disc affordable.
    const double v = 32.0 + std::trunc(10.0 * static_cast<double>(fRadius));
    // The negated test also sends NaN to 256. A radius of 5 gives 82 and so 256, while a radius of
    // 30 gives 332 if the cap allows it. Capping comes before the cast, since an int could not
    // hold the value of a huge radius.
    if (!(v >= 256.0))
        return 256;
    return v >= kMaxDiscSegments ? kMaxDiscSegments : static_cast<int>(v);
}

void CZoneNode::BuildDisc()
{
    const int n = DiscSegmentCount(m_fRadius);
    const uint32_t N = static_cast<uint32_t>(n);
    const uint32_t uiColour = PackedColour(GetModel());
    // The outline holds N + 1 rim points and the centre, with N rim lines and one spoke: 2N + 2
    // indices. The fill holds rim points only, with N - 1 triangles: 3N - 3 indices.
    m_cDiscOutline.ReserveVertices(N + 2);
    m_cDiscOutline.ReserveIndices(2 * N + 2);
    m_cDiscFill.ReserveVertices(N + 1);
    m_cDiscFill.ReserveIndices(3 * N - 3);
    const LumVector3 X = m_matFrame.GetRow(0), Y = m_matFrame.GetRow(1);
    const float r = m_fRadius;
    // Point N repeats point 0 after a full turn, so the last rim line closes the circle without
    // wrapping its index.
    for (uint32_t i = 0; i <= N; ++i)
    {
        const float alpha = static_cast<float>(i) / static_cast<float>(N) * kTwoPi;
        const LumVector3 p = m_vecCentre + X * (r * std::cos(alpha)) + Y * (r * std::sin(alpha));
        SetDiscVertex(m_cDiscOutline.m_pVertices[i], p, uiColour);
        SetDiscVertex(m_cDiscFill.m_pVertices[i], p, uiColour);
    }
    SetDiscVertex(m_cDiscOutline.m_pVertices[N + 1], m_vecCentre, uiColour);
    uint32_t* pLines = m_cDiscOutline.m_pIndices;
    for (uint32_t i = 0; i < N; ++i)
    {
        pLines[2 * i] = i;
        pLines[2 * i + 1] = i + 1;
    }
    // The spoke runs from the centre to rim point 0, which lies along the frame's X row, so the
    // outline shows how the zone is rolled.
    pLines[2 * N] = N + 1;
    pLines[2 * N + 1] = 0;
    uint32_t* pFan = m_cDiscFill.m_pIndices;
    // The fan's hub is rim vertex N, not the centre. The loop ends at k = N - 2, so k + 1 never
    // reaches the hub's own index.
    for (uint32_t k = 0; k + 1 < N; ++k)
    {
        pFan[3 * k] = N;
        pFan[3 * k + 1] = k;
        pFan[3 * k + 2] = k + 1;
    }
    m_cDiscOutline.SetAnchor(LumVector3{}, false);
    m_cDiscFill.SetAnchor(LumVector3{}, false);
}

// ---- Zone mesh ----

int CZoneNode::ChooseMeshLod(float w, const SMeshAsset* pMesh)
{
    // A negative w makes 1 - w exceed 1 and is refused like a missing mesh; callers must treat -1
    // as nothing to draw.
    if (pMesh == nullptr || pMesh->m_vLods.empty() || !std::isfinite(w) || 1.0f - w > 1.0f)
        return -1;
    // Adding 0.5 rounds to the nearest of three rows: w = 1 gives 0.5 and row 0, w = 0.5 gives 1.5
    // and row 1, w = 0 gives 2.5 and row 2.
    const float f = (1.0f - w) * 2.0f + 0.5f;
    int L = f >= 2.0f ? 2 : (f <= 0.0f ? 0 : static_cast<int>(f));
    // A mesh of fewer rows is read from its last row, never past its end.
    L = std::min(L, static_cast<int>(pMesh->m_vLods.size()) - 1);
    // Rows without vertices are passed over towards row 0. Row 0 is returned even when empty, so
    // the copy must cope with zero vertices.
    while (L > 0 && pMesh->m_vLods[static_cast<size_t>(L)].m_vVertices.empty())
        --L;
    return L;
}

// Without a model the mesh stays null, and the overload below then empties the skin.
void CZoneNode::BuildZoneMesh()
{
    CTreeModel* pModel = GetModel();
    const int32_t nMesh = GetZoneMeshId();
    const SMeshAsset* pMesh = pModel != nullptr ? pModel->GetAssets().GetMesh(nMesh) : nullptr;
    BuildZoneMesh(pMesh, pModel != nullptr && pModel->GetAssets().IsMeshCollection(nMesh));
}

void CZoneNode::BuildZoneMesh(const SMeshAsset* pMesh, bool bCollection)
{
    if (m_vZoneSkins.size() != 1)
    {
        m_vZoneSkins.clear();
        m_vZoneSkins.resize(1);
    }
    m_bMeshMode = true;
    CNodeSkin& skin = m_vZoneSkins[0];
    // The range starts inverted so that the first vertex sets both ends; it stays inverted when no
    // vertex is copied.
    m_afHeightRange[0] = FLT_MAX;
    m_afHeightRange[1] = -FLT_MAX;
    if (pMesh == nullptr)
    {
        // The named critical section covers just the clearing of the cache, so it cannot overlap
        // another block of the same name on another thread.
        m_vCandidates.clear();
#pragma omp critical(SylvaZoneMaskCache)
        m_mapMaskCache.clear();
        skin.ResetCounts();
        return;
    }
    m_bCollectionMesh = bCollection;
    CTreeModel* pModel = GetModel();

    // These values reach every vertex unchanged when the zone has no parent; with one,
    // WindParametersAt is handed the array to fill in.
    std::array<float, 12> afWind = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                    0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    if (const CNode* pParent = GetParentNode())
    {
        bool bFlag = false;
        WindParametersAt(*pParent, afWind, m_fAbsoluteStartPercent, GetAnchorIndex(), bFlag);
    }
    const bool bWind = GetBoolValue(APPLY_WIND);
    bool bKeepQuads = false;
    if (pModel != nullptr)
        bKeepQuads = bWind ? pModel->GetBranchGeometryType() != 0 : pModel->GetLeafGeometryType();

    const int L = ChooseMeshLod(GetCurve(LEVEL_OF_DETAIL).Sample(0.0f), pMesh);
    if (L < 0)
    {
        skin.ResetCounts();
        WeighTriangles();
        return;
    }
    const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(L)];
    const uint32_t nVertices = static_cast<uint32_t>(lod.m_vVertices.size());
    // Indices that name no vertex of the row end the copy at the last whole triangle.
    uint32_t nIndices = static_cast<uint32_t>(lod.m_vIndices.size() / 3 * 3);
    // If the first bad index is at position 7, 7 / 3 * 3 = 6 indices remain, which is two whole
    // triangles.
    for (uint32_t i = 0; i < nIndices; ++i)
        if (lod.m_vIndices[i] >= nVertices)
        {
            nIndices = i / 3 * 3;
            break;
        }
    skin.ReserveVertices(nVertices);
    skin.ReserveIndices(nIndices);
    std::copy(lod.m_vIndices.begin(), lod.m_vIndices.begin() + nIndices, skin.m_pIndices);
    // One bad quad index drops all the quads, whereas a bad triangle index only shortens the
    // triangle list.
    bool bQuads = bKeepQuads && !lod.m_vQuadIndices.empty();
    for (uint32_t q : lod.m_vQuadIndices)
        if (q >= nVertices)
            bQuads = false;
    if (bQuads)
    {
        skin.ReserveQuadIndices(static_cast<uint32_t>(lod.m_vQuadIndices.size() / 4 * 4));
        std::copy(lod.m_vQuadIndices.begin(), lod.m_vQuadIndices.begin() + skin.m_uiNumQuadIndices,
                  skin.m_pQuadIndices);
    }
    else
        skin.ClearQuadIndices(true);

    const float fLodScale = lod.m_fOrigScale;
    float k = GetBoolValue(USE_ACTUAL_SIZE) ? fLodScale : GetFloatValue(MESH_SIZE);
    k *= GetSizeScalar();
    // The anchor and the vertex positions must agree. Without wind the positions stay relative to
    // the centre and the anchor carries it; with wind the loop below adds the centre to each
    // position and the anchor is zero.
    if (bCollection)
        skin.SetAnchor(LumVector3{}, true);
    else if (!bWind)
        skin.SetAnchor(m_vecCentre, true);
    else
        skin.SetAnchor(LumVector3{}, false);

    const LumMatrix3& F = m_matFrame;
    const uint32_t uiColour = PackedColour(pModel);
    for (uint32_t i = 0; i < nVertices; ++i)
    {
        const SMeshVertex& mv = lod.m_vVertices[i];
        const LumVector3 p{mv.m_afPosition[0], mv.m_afPosition[1], mv.m_afPosition[2]};
        const LumVector3 n{mv.m_afNormal[0], mv.m_afNormal[1], mv.m_afNormal[2]};
        const LumVector3 b{mv.m_afBinormal[0], mv.m_afBinormal[1], mv.m_afBinormal[2]};
        const LumVector3 tg{mv.m_afTangent[0], mv.m_afTangent[1], mv.m_afTangent[2]};
        CSkinVertex& v = skin.m_pVertices[i];
        v.ResetForMesh();
        float fHeight = 0.0f;
        // A collection keeps the asset's own layout and directions: only the row's scale applies,
        // not the zone's frame, centre or mesh size.
        if (bCollection)
        {
            v.m_vPosition = p * fLodScale;
            v.m_vNormal = n;
            v.m_vBinormal = b;
            v.m_vTangent = tg;
            fHeight = v.m_vPosition.z;
        }
        else
        {
            const LumVector3 q = p * k;
            v.m_vPosition = F.Transform(q);
            if (bWind)
                v.m_vPosition = v.m_vPosition + m_vecCentre;
            v.m_vNormal = F.Transform(n);
            v.m_vBinormal = F.Transform(b);
            v.m_vTangent = F.Transform(tg);
            // Height is taken before the frame turns the vertex, so tilting the zone leaves the
            // height range unchanged.
            fHeight = q.z;
        }
        m_afHeightRange[0] = std::min(m_afHeightRange[0], fHeight);
        m_afHeightRange[1] = std::max(m_afHeightRange[1], fHeight);
        v.m_afTexCoords[0] = mv.m_afTexcoord[0];
        v.m_afTexCoords[1] = mv.m_afTexcoord[1];
        v.m_fWindExtra1 = 0.0f;
        v.m_fWindExtra2 = 0.0f;
        v.m_vLodPosition = v.m_vPosition;
        v.m_fRefineWeight = 1.0f;
        std::copy(afWind.begin(), afWind.end(), v.m_afWindData);
        v.m_uiColor = uiColour;
        // Side records run parallel to the vertices: record i belongs to vertex i.
        CSkinSideRecord& side = skin.m_pSideRecords[i];
        side = CSkinSideRecord();
        side.m_afTexCoords[0] = mv.m_afTexcoord[0];
        side.m_afTexCoords[1] = mv.m_afTexcoord[1];
        side.m_vGrowthReference = LumVector3{};
        side.m_fOcclusion = 1.0f;
        side.m_afAlternateCoords[0] = mv.m_afTexcoord2[0];
        side.m_afAlternateCoords[1] = mv.m_afTexcoord2[1];
    }
    // The anchor is applied once every position is written, and the triangles are weighed after
    // that, on the finished skin.
    skin.ApplyAnchor();
    WeighTriangles();
    if (GetBoolValue(INCLUDE_IN_MODEL))
        m_ucStateFlags |= STATE_HAS_SKIN;
}

// ---- Bounds ----

void CZoneNode::UpdateBounds()
{
    LumBoundingBox box;
    if (HasValidPosition())
    {
        if (m_bMeshMode)
        {
            if (!m_vZoneSkins.empty())
                m_vZoneSkins[0].ComputeBounds(box);
        }
        else
        {
            // A cube of the radius around the centre holds the disc at any tilt, so the frame is
            // not needed.
            const LumVector3 r{m_fRadius, m_fRadius, m_fRadius};
            box = LumBoundingBox(m_vecCentre - r, m_vecCentre + r);
        }
    }
    // The box is stored only when it differs, so an unchanged zone makes no call to
    // SetBoundingBox. Without a valid position it is a default box.
    if (!(box == GetBoundingBox()))
        SetBoundingBox(box);
}
