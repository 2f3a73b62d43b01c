// The leaf's geometry: the dispatch between card and mesh, the card frame and its four
// corners, the mesh orientation modes and the mesh copy with jitter and normal smoothing, the
// lighting centre, the range remapping and the bounds. Degenerate input (zero size, a leaf at
// its attach point, a vertex at the centroid) never normalises a zero vector into NaN.
#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace LeafValue;
using LeafFrame::Angle;
using LeafFrame::PackDirection;

namespace {

const LumVector3 kUp{0.0f, 0.0f, 1.0f};

// A NaN passes through unchanged, because both comparisons with it are false, so a caller that
// casts the result to an integer must test for a finite value first.
float Clamp(float f, float lo, float hi) { return std::min(std::max(f, lo), hi); }

LumVector3 V3(const float af[3]) { return {af[0], af[1], af[2]}; }

// Rotation matrix of a turn about an axis (identity for a zero axis).
LumMatrix3 AxisTurn(const LumVector3& axis, float fAngle)
{
    LumMatrix3 R;
    R.RotateAxisAngle(axis, fAngle);
    return R;
}

bool Finite(const LumVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A node's distance from the root along the attach points of its ancestry.
float PathLength(const CNode* pNode)
{
    // Adds up, link by link, the distance at which a node sits along its parent. A leaf at 0.5 of
    // a branch 4 long that starts at 0.25 of a trunk 20 long gives 4 * 0.5 + 20 * 0.25 = 7. A node
    // without a parent gives 0.
    float f = 0.0f;
    for (const CNode* p = pNode; p != nullptr;)
    {
        const CNode* pParent = p->GetParentNode();
        if (pParent == nullptr)
            break;
        f += std::max(pParent->GetLength(), 0.0f) * Clamp(p->GetAbsoluteStartPercent(), 0.0f, 1.0f);
        p = pParent;
    }
    return std::isfinite(f) ? f : 0.0f;
}

// Asks the parent for the point at fraction t and drops the frames and radius that come with it.
// On false, out may already have been written, possibly with a non-finite point, so callers must
// not use it.
bool AttachPointOf(CNode& parent, float t, LumVector3& out)
{
    LumMatrix3 frame, attachFrame;
    float fParameter = 0.0f, fRadius = 0.0f;
    if (!AttachOf(parent).FindAttachPoint(parent, Clamp(t, 0.0f, 1.0f), 0.0f, -1, out, frame, attachFrame, fParameter, fRadius, nullptr,
                                0, nullptr, false))
        return false;
    return Finite(out);
}

// Turns a vertex frame by fraction f of the angle between its normal and d, about their cross.
void SmoothVertex(CSkinVertex& v, const LumVector3& d, float f, const CLeafNode& leaf)
{
    // With f at 0.5 and 60 degrees between the two directions, the frame turns by 30. A normal
    // exactly parallel or opposite to d has no cross product to turn about and keeps its frame.
    const float a = Angle(v.m_vNormal, d) * f;
    if (a == 0.0f)
        return;
    const LumVector3 axis = v.m_vNormal.Cross(d).Normalized();
    if (axis == LumVector3{})
        return;
    const LumMatrix3 R = AxisTurn(axis, a);
    // The normal alone passes through the lighting range; the other two vectors are just turned.
    // When several smoothing passes run on a vertex, each starts from the normal the pass before
    // it has already remapped.
    v.m_vNormal = leaf.RemapNormal(R.Transform(v.m_vNormal));
    v.m_vBinormal = R.Transform(v.m_vBinormal);
    v.m_vTangent = R.Transform(v.m_vTangent);
}

}  // namespace

// ---- Shared helpers ----

const SMeshAsset* CLeafNode::FindMesh(int32_t nId) const
{
    // Callers must handle null: it comes back without a model and for an id below 1. The built-in
    // id is tested ahead of that range check, so it resolves whatever its value is.
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
        return nullptr;
    if (nId == kBuiltInMesh)
        return &pModel->GetDefaultLeafMesh(0);
    if (nId < 1)
        return nullptr;
    return pModel->GetAssets().GetMesh(nId);
}

// Derives one repeatable number from OFFSET_B. BuildCard and BuildMesh call it once per build and
// write the same value to each vertex, so the whole leaf shares it.
float CLeafNode::LeafRandomValue() const
{
    // Through 64 bits: an offset of 1 gives 2^31, which no 32-bit int holds.
    const double d = std::trunc(static_cast<double>(GetFloatValue(OFFSET_B)) * 2147483648.0);
    // The limit lies just inside the 64-bit range, so the cast cannot overflow. The narrowing to
    // 32 bits then keeps the low bits: 0.5 gives 2^30, and -0.5 wraps to 2^32 - 2^30.
    const double dClamped = std::min(std::max(d, -9.2e18), 9.2e18);
    SRandomPosition position = 0;
    FoldSeed(position, static_cast<uint32_t>(static_cast<int64_t>(dClamped)));
    return DrawRandom(position);
}

bool CLeafNode::IsFlipped() const
{
    // A non-zero tri-state settles the matter: 1 flips and other values do not. At 0, a non-zero
    // raw value hands the choice to the seed, so seed 4 flips and seed 5 does not.
    const int32_t n = GetTriState(FLIP);
    if (n != 0)
        return n == 1;
    return m_aValues[FLIP].GetRawValue() != 0 && GetSeedId() % 2 == 0;
}

bool CLeafNode::GetParentCurveCenter(LumVector3& out) const
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr && AttachPointOf(*pParent, Clamp(GetFloatValue(GLOBAL_REFERENCE), 0.0f, 1.0f), out);
}

bool CLeafNode::GetGlobalLightingCenter(LumVector3& out) const
{
    // Style 1 reports success even when the ancestry has no length and the point falls back to the
    // zero vector. The other style fails without a parent or an attach point, and the callers then
    // leave out global smoothing.
    if (GetEnumValue(GLOBAL_STYLE) == 1)
    {
        out = GetAncestorPointAt(GetFloatValue(GLOBAL_ANCHOR));
        return true;
    }
    return GetParentCurveCenter(out);
}

LumVector3 CLeafNode::GetAncestorPointAt(float f) const
{
    // Zero means close to the leaf and one close to the root; the clamp keeps the target strictly
    // inside the path. With the path of 7 from the PathLength example and f at 0.5 the target is
    // 3.5. The branch starts at 5, too far out, so the walk goes on to the trunk, which starts at
    // 0 and is asked for 3.5 / 20 = 0.175.
    f = Clamp(f, 0.01f, 0.99f);
    const float L = PathLength(this);
    if (L <= 0.0f)
        return {};
    const float fTarget = L - L * f;
    LumVector3 answer;
    for (CNode* p = GetParentNode(); p != nullptr; p = p->GetParentNode())
    {
        // The ancestor's own position is the fallback. It stands when the attach point cannot be
        // found, or when the walk ends without an ancestor that has length and starts before the
        // target.
        answer = p->GetPosition();
        const float fOwn = PathLength(p), fLength = p->GetLength();
        if (fOwn < fTarget && fLength > 0.0f)
        {
            LumVector3 point;
            if (AttachPointOf(*p, (fTarget - fOwn) / fLength, point))
                answer = point;
            break;
        }
    }
    return Finite(answer) ? answer : LumVector3{};
}

LumVector3 CLeafNode::RemapNormal(const LumVector3& v) const
{
    // Height is moved from -1..1 to 0..1 for the curve and back again, while x and y stay as they
    // are until the final normalisation. With a curve that returns 1 everywhere, (1, 0, 0) becomes
    // (1, 0, 1) and then about (0.707, 0, 0.707).
    const SLeafCurve range = GetCurve(LIGHTING_RANGE);
    const LumVector3 r{v.x, v.y, (range.Sample(v.z * 0.5f + 0.5f) - 0.5f) * 2.0f};
    return r.Normalized();
}

void CLeafNode::UpdateBounds()
{
    LumBoundingBox box(m_vecLeafPosition, m_vecLeafPosition);
    // Stays negative when the mesh is unknown or its first level has no vertices, which leaves the
    // box as a single point at the leaf. A card 3 by 4 gets 2.5, half its diagonal. The cube built
    // from this value does not depend on how the leaf is turned.
    float e = -1.0f;
    if (GetMeshChoice() == 0)
    {
        e = 0.5f * std::sqrt(m_fWidth * m_fWidth + m_fHeight * m_fHeight);
    }
    else if (const SMeshAsset* pMesh = FindMesh(GetMeshChoice()))
    {
        if (!pMesh->m_vLods.empty() && !pMesh->m_vLods[0].m_vVertices.empty())
        {
            const float* b = pMesh->m_vLods[0].m_afExtents;
            // The extents hold three minima followed by three maxima, so b + 3 is the maximum
            // corner. The farther of these two corners from the mesh origin gives the reach before
            // scaling.
            const float r = std::max(V3(b).Length(), V3(b + 3).Length());
            e = std::max(m_fWidth, m_fHeight) * r;
        }
    }
    if (std::isfinite(e) && e >= 0.0f && Finite(m_vecLeafPosition))
        box = LumBoundingBox(m_vecLeafPosition - LumVector3{e, e, e}, m_vecLeafPosition + LumVector3{e, e, e});
    else if (!Finite(m_vecLeafPosition))
        box = LumBoundingBox(LumVector3{}, LumVector3{});
    SetBoundingBox(box);
}

// ---- Dispatch ----

void CLeafNode::BuildGeometry()
{
    // Cleared first, so that it is set again only when BuildCard or BuildMesh gets to its end. A
    // culled level, an unknown mesh or a bad index leaves it off.
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    int32_t nMaterial = 0, nRowGeometry = 0;
    m_aValues[TYPE].ResolveMaterialPair(this, TYPE, m_vEdits, 0, nMaterial, nRowGeometry);
    m_nMaterialId = nMaterial;
    m_nRowGeometry = nRowGeometry;
    if (HasValidPosition() && nMaterial != -9)
    {
        // One level record is kept. When it is already there, its skin object is reused, which is
        // why the build functions clear or overwrite what an earlier build left behind.
        if (m_vLods.size() != 1)
        {
            m_vLods.clear();
            m_vLods.resize(1);
        }
        // OrientMesh fills this frame. A card leaves it at the identity, so the orientation stored
        // for a card is just the half turn about Z applied below.
        LumMatrix3 F;
        LumVector3 normal, binormal, tangent;
        const int32_t g = GetMeshChoice();
        if (g != 0)
        {
            OrientMesh(g, F, normal, binormal, tangent);
            BuildMesh(g, m_vLods[0], 0.0f, F);
        }
        else
        {
            OrientCard(normal, binormal, tangent);
            BuildCard(m_vLods[0], 0.0f, normal, binormal, tangent);
        }
        LumMatrix3 turn;
        turn.RotateZ(180.0f);
        SLumQuaternion q;
        (turn * F).ToQuaternion(q);
        m_afOrientation[0] = q.m_fX;
        m_afOrientation[1] = q.m_fY;
        m_afOrientation[2] = q.m_fZ;
        m_afOrientation[3] = q.m_fW;
        // The position to blend toward is set equal to the vertex's own position. This has to
        // follow the build, which resets the vertices and may still move them by jitter.
        SLeafLodRecord& record = m_vLods[0];
        if (!record.IsCulled() && record.m_pSkin)
            for (uint32_t i = 0; i < record.m_pSkin->m_uiNumVertices; ++i)
                record.m_pSkin->m_pVertices[i].m_vLodPosition = record.m_pSkin->m_pVertices[i].m_vPosition;
    }
    else if (nMaterial == -9)
    {
        m_vLods.clear();
    }
    // Comes last because the box depends on the width and height that OrientCard or OrientMesh has
    // just set.
    UpdateBounds();
}

// ---- Cards ----

bool CLeafNode::OrientCard(LumVector3& normal, LumVector3& binormal, LumVector3& tangent)
{
    // Must run before BuildCard, which reads the size, pivot and flip flag stored here. A size of
    // 2 with an aspect of 0.5 gives a card 2 high and 1 wide; a non-finite result makes both zero.
    m_ucLeafFlags |= LEAF_FACING;
    m_fHeight = GetFloatValue(SIZE) * GetSizeScalar();
    m_fWidth = GetFloatValue(ASPECT) * m_fHeight;
    if (!std::isfinite(m_fHeight) || !std::isfinite(m_fWidth))
        m_fHeight = m_fWidth = 0.0f;
    m_afPivot[0] = GetFloatValue(PIVOT_X);
    m_afPivot[1] = GetFloatValue(PIVOT_Y);

    // A leaf at its attach point has no direction of its own: d stays zero.
    const LumVector3 d = (m_vecLeafPosition - m_vecAttachOrigin).Normalized();
    const LumVector3 U = m_vecFrameUp;
    // Moves from the frame's up direction toward the direction from the attach origin: 0 keeps the
    // first, 1 takes the second. For a leaf on its attach point d is zero, so a partial blend
    // merely shortens U and the normalisation restores it.
    const LumVector3 local = (U + (d - U) * GetFloatValue(LOCAL_SMOOTHING)).Normalized();
    normal = local;
    LumVector3 centre;
    if (GetGlobalLightingCenter(centre))
        normal = local + ((m_vecLeafPosition - centre).Normalized() - local) * GetFloatValue(GLOBAL_SMOOTHING);
    // Opposed directions can cancel in the blend. A length below about 0.32 (0.1 squared) is too
    // short to give a direction, and world up takes over. The normal is not unit length here;
    // RemapNormal normalises it in BuildCard.
    if (!Finite(normal) || normal.Dot(normal) < 0.1f)
        normal = kUp;
    tangent = normal.Cross(kUp);
    // A normal near the vertical has almost no cross product with world up, so world Y is used
    // instead. For (0, 0, 1) this gives the tangent (-1, 0, 0).
    if (tangent.Dot(tangent) < 0.1f)
        tangent = normal.Cross(LumVector3{0.0f, 1.0f, 0.0f});
    tangent = tangent.Normalized();
    binormal = tangent.Cross(normal).Normalized();

    const bool bFlipped = IsFlipped();
    if (bFlipped)
    {
        m_ucLeafFlags |= LEAF_FLIPPED;
        // The pivot is mirrored together with the card. BuildCard does the rest of the flip by
        // reversing u and the tangent.
        m_afPivot[0] = -m_afPivot[0];
    }
    else
    {
        m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_FLIPPED);
    }
    return bFlipped;
}

void CLeafNode::BuildCard(SLeafLodRecord& record, float x, const LumVector3& normalIn, const LumVector3& binormal,
                          const LumVector3& tangent)
{
    // A culled level gives up its skin and returns before the geometry flag is set. BuildGeometry
    // tests the same flag before it touches the vertices.
    if (IsCulledAtLod(x))
    {
        record.m_ucFlags |= SLeafLodRecord::FLAG_CULLED;
        record.m_pSkin.reset();
        return;
    }
    record.m_ucFlags &= static_cast<uint8_t>(~SLeafLodRecord::FLAG_CULLED);
    if (!record.m_pSkin)
        record.m_pSkin = std::make_unique<CNodeSkin>();
    CNodeSkin& skin = *record.m_pSkin;
    const CTreeModel* pModel = GetModel();
    const bool bQuads = pModel != nullptr && pModel->m_sTreeSettings.m_nLeafGeometryType != 0;

    const float o = Clamp(1.0f - GetFloatValue(AO_DIMMING), 0.0f, 1.0f);
    std::array<float, 12> afWind = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                    0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    bool bFlag = false;
    if (const CNode* pParent = GetParentNode())
        pParent->GetWindParameters(afWind, GetClampedStartPercent(), GetAnchorIndex(), bFlag);
    const float a = GetFloatValue(CARD_SMOOTHING) * 90.0f;
    LumVector3 normal = normalIn;
    // Without card smoothing one remapped normal serves the four corners. With it, the loop turns
    // normalIn for each corner and remaps the result there, and the ripple direction is packed
    // from the normal before remapping.
    if (a == 0.0f)
        normal = RemapNormal(normal);
    const float s = Clamp(GetFloatValue(WIND_SCALAR), -10.0f, 10.0f);
    const float fWindDir = PackDirection(m_matFrame.GetRow(2));
    const float fRipple = PackDirection(normal);
    const float fRandom = LeafRandomValue();
    const bool bFlipped = (m_ucLeafFlags & LEAF_FLIPPED) != 0;

    skin.SetAnchor(m_vecLeafPosition, false);
    skin.ReserveVertices(4);
    skin.ReserveIndices(6);
    const uint32_t auiTriangles[6] = {0, 1, 2, 0, 2, 3};
    std::copy(auiTriangles, auiTriangles + 6, skin.m_pIndices);
    if (bQuads)
    {
        skin.ReserveQuadIndices(4);
        for (uint32_t i = 0; i < 4; ++i)
            skin.m_pQuadIndices[i] = i;
    }
    else
    {
        // A reused skin may still hold quads from a build under the other tree setting.
        skin.ClearQuadIndices(true);
    }

    const float w = m_fWidth, h = m_fHeight;
    // Pivot and jitter are fractions of the card's size. With a width of 2 and a pivot of 0.5, e
    // is -1 and the corners lie at x = 0 and x = -2. Each corner takes its depth from its own
    // offset value, so jitter can bend the card out of its plane.
    const float e = -m_afPivot[0] * w, f = -m_afPivot[1] * h, J = GetFloatValue(CARD_JITTER) * w;
    const float afX[4] = {e + w / 2, e - w / 2, e - w / 2, e + w / 2};
    const float afY[4] = {f + h / 2, f + h / 2, f - h / 2, f - h / 2};
    const int anDepth[4] = {OFFSET_A, OFFSET_B, OFFSET_C, OFFSET_D};
    const float afU[4] = {1, 0, 0, 1}, afV[4] = {1, 1, 0, 0};
    // Corner axes of the smoothing turn (before flip) and the turn's sign.
    const LumVector3 T = tangent, B = binormal, N = normalIn;
    const LumVector3 aAxes[4] = {(T - B).Normalized(), (B + T).Normalized(), (B - T).Normalized(),
                                 (B + T).Normalized()};
    // Corners 0 and 2 already have opposite axes, while 1 and 3 share B + T. The one minus sign
    // therefore makes both pairs of opposite corners turn in opposite directions, which spreads
    // the normals across the card.
    const float afSign[4] = {1.0f, 1.0f, 1.0f, -1.0f};
    for (int i = 0; i < 4; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        CSkinSideRecord& side = skin.m_pSideRecords[i];
        v.ResetForMesh();
        side = CSkinSideRecord();
        v.m_vPosition = LumVector3{afX[i], afY[i], GetFloatValue(anDepth[i]) * J};
        if (!Finite(v.m_vPosition))
            v.m_vPosition = LumVector3{};
        v.m_vNormal = normal;
        v.m_vBinormal = binormal;
        v.m_vTangent = bFlipped ? tangent * -1.0f : tangent;
        if (a != 0.0f)
        {
            const LumMatrix3 R = AxisTurn(aAxes[i], a * afSign[i]);
            const LumVector3 Tp = R.Transform(T), Bp = R.Transform(B), Np = R.Transform(N);
            v.m_vNormal = RemapNormal(Np);
            v.m_vTangent = RemapNormal(Bp * -1.0f);
            v.m_vBinormal = RemapNormal(Tp * -1.0f);
        }
        const float u = bFlipped ? 1.0f - afU[i] : afU[i];
        v.m_afTexCoords[0] = u;
        v.m_afTexCoords[1] = afV[i];
        v.m_fBinormalW = fRandom;
        v.m_fWindExtra1 = s;
        v.m_fWindExtra2 = fWindDir;
        v.m_fRefineWeight = 1.0f;
        std::copy(afWind.begin(), afWind.end(), v.m_afWindData);
        v.m_fWindExtra3 = fRipple;
        v.m_uiColor = 0;
        side.m_fOcclusion = o;
        side.m_afAlternateCoords[0] = u;
        side.m_afAlternateCoords[1] = afV[i];
        side.m_afSurfaceCoords[0] = side.m_afSurfaceCoords[1] = 0.0f;
    }
    skin.ApplyAnchor();
    m_ucStateFlags |= STATE_HAS_SKIN;
}

// ---- Meshes ----

void CLeafNode::OrientMesh(int32_t nId, LumMatrix3& M, LumVector3& normal, LumVector3& binormal, LumVector3& tangent)
{
    // Mode 0 applies alignment and hang, mode 1 the sky-sensitive steps, and other modes start
    // from the identity. The width, height and flags set here are what BuildMesh works from, so
    // this must run first.
    const int32_t nMode = GetEnumValue(ORIENTATION);
    if (nMode == 2)
        m_ucLeafFlags |= LEAF_FACING;
    else
        m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_FACING);
    float s = GetFloatValue(SIZE) * GetSizeScalar();
    const SMeshAsset* pMesh = FindMesh(nId);
    if (nId != kBuiltInMesh && GetBoolValue(USE_ACTUAL_SIZE) && pMesh != nullptr && !pMesh->m_vLods.empty())
    {
        const float* b = pMesh->m_vLods[0].m_afExtents;
        // The longest side of the first level's box replaces the SIZE value. Sides of 1, 2 and 5
        // with a scalar of 1.5 give 7.5.
        s = std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2]}) * GetSizeScalar();
    }
    if (!std::isfinite(s))
        s = 0.0f;
    m_fWidth = m_fHeight = s;
    if (IsFlipped())
        m_ucLeafFlags |= LEAF_FLIPPED;
    else
        m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_FLIPPED);
    M = m_matFrame;

    bool bMirrored = false;
    if (GetBoolValue(UNIFY_ORIENTATION))
    {
        // Takes the leaf's own roll, a fraction of a full turn, back out of the frame. A leaf
        // whose Y axis points against the unrolled X axis counts as mirrored, and two of the user
        // rotations below change sign.
        LumMatrix3 r = m_matFrame;
        r.RotateAxisAngle(0.0f, 0.0f, 1.0f, -360.0f * GetEditedAngle());
        bMirrored = M.GetRow(1).Dot(r.GetRow(0)) < 0.0f;
    }

    if (nMode == 1)
    {
        OrientSkySensitive(M, m_vecAttachOrigin);
    }
    else if (nMode == 0)
    {
        // Alignment: spin about the leaf's own Z toward world up projected on the leaf plane.
        const float fAlign = GetFloatValue(ALIGNMENT);
        if (fAlign != 0.0f && Angle(M.GetRow(1), kUp) > 0.001f)
        {
            const LumVector3 Z = M.GetRow(2);
            const LumVector3 n = Z.Cross(kUp).Normalized();
            const LumVector3 u = n.Cross(Z).Normalized();
            // A leaf whose Z axis is vertical has no upward direction within its plane, so there
            // is nothing to spin toward.
            if (u != LumVector3{})
            {
                // The angle carries no sign. Both spins are tried and the one that leaves the Y
                // axis closer to world up wins; a tie takes the positive one.
                const float a = Angle(u, M.GetRow(1)) * fAlign;
                LumMatrix3 plus = M, minus = M;
                plus.RotateZ(a);
                minus.RotateZ(-a);
                M = Angle(minus.GetRow(1), kUp) < Angle(plus.GetRow(1), kUp) ? minus : plus;
            }
        }
        // Hang.
        const float fHang = GetFloatValue(HANG);
        const LumVector3 Z = M.GetRow(2);
        const float b = Angle(Z, kUp);
        if (fHang != 0.0f && b > 0.001f)
            LeafFrame::TurnAboutWorldAxis(M, Z.Cross(kUp).Normalized(), b * fHang);
    }
    else
    {
        M = LumMatrix3();
    }

    // A rotation value of 1 means half a turn. The three turns do not commute, so their order is
    // part of the result.
    const float fSide = bMirrored ? -180.0f : 180.0f;
    M.RotateX(GetFloatValue(UP_ROTATION) * 180.0f);
    M.RotateZ(GetFloatValue(OUT_ROTATION) * fSide);
    M.RotateY(GetFloatValue(RIGHT_ROTATION) * fSide);

    // Mode 1 is left out because OrientSkySensitive applies the forces itself, along another axis.
    if (nMode != 1 && !GetForceProperties().empty())
    {
        const LumVector3 Z = M.GetRow(2);
        // The sum starts with the leaf's own direction, so forces compete with it: one force of
        // length 1 at a right angle to Z turns the leaf by 45 degrees. If they cancel exactly, the
        // direction is zero and the frame stays.
        LumVector3 sum = Z;
        for (const SForceProperty& record : GetForceProperties())
        {
            if (!IsForceActive(record, false) || record.m_pForce == nullptr ||
                record.m_pForce->GetForceType() == CForceObject::FORCE_SEASON_LIGHT)
                continue;
            const LumVector3 f = record.m_pForce->ComputeForce(GetForceStrength(record, 1.0f, -1.0f), m_vecAttachOrigin,
                                                               M, Z, m_matFrame, m_matFrame.GetRow(2), LumVector3{});
            if (Finite(f))
                sum = sum + f;
        }
        const LumVector3 d = sum.Normalized();
        const float c = Angle(Z, d);
        if (d != LumVector3{} && c > 0.0000001f)
        {
            LeafFrame::TurnAboutWorldAxis(M, LeafFrame::TurnAxis(Z, d, M.GetRow(0)), c);
            M.Orthonormalize();
        }
    }
    normal = M.GetRow(2);
    tangent = M.GetRow(0);
    binormal = M.GetRow(1);
}

// Each step works on the frame left by the one before, so the order matters. A zero amount skips
// the attach, parent or sky turn, while levelling runs regardless. The origin is the attach point,
// not the leaf's final position.
void CLeafNode::OrientSkySensitive(LumMatrix3& M, const LumVector3& origin)
{
    // 1. Attach turn.
    const LumVector3 negY = M.GetRow(1) * -1.0f;
    const LumVector3 N = m_matFrame.GetRow(2);
    const float fAngle = GetFloatValue(SENS_ANGLE);
    if (fAngle != 0.0f)
        LeafFrame::TurnAboutWorldAxis(M, negY.Cross(N).Normalized(), Angle(negY, N) * fAngle);
    // 2. Level the leaf's X axis; a Y along world up keeps the frame.
    const LumVector3 Y = M.GetRow(1);
    const LumVector3 X = Y.Cross(kUp).Normalized();
    if (X != LumVector3{})
    {
        M.SetRow(0, X);
        // Rebuilt from the new X and the unchanged Y, so that the three rows are perpendicular
        // again.
        M.SetRow(2, X.Cross(Y).Normalized());
    }
    // 3. Parent.
    const LumVector3 P = GetAncestorPointAt(1.0f - GetFloatValue(SENS_PARENT));
    // SENS_PARENT runs opposite to GetAncestorPointAt: 0 asks for a point near the root and 1 for
    // one near the leaf. The Z axis is then turned toward the direction from that point to the
    // origin.
    const LumVector3 d = (origin - P).Normalized();
    const float fParent = GetFloatValue(SENS_PARENT_AMOUNT);
    if (fParent != 0.0f && d != LumVector3{})
        LeafFrame::TurnAboutWorldAxis(M, M.GetRow(2).Cross(d).Normalized(), Angle(M.GetRow(2), d) * fParent);
    // 4. Sky.
    const float fSky = GetFloatValue(SENS_SKY);
    const float k = Angle(M.GetRow(1), kUp);
    if (fSky != 0.0f && k > 0.001f)
        LeafFrame::TurnAboutWorldAxis(M, M.GetRow(1).Cross(kUp).Normalized(), k * fSky);
    // 5. Forces.
    if (GetForceProperties().empty())
        return;
    // Forces act on the negative Y axis here. The sum is negated again below, because it is the Y
    // row that gets turned.
    LumVector3 sum = M.GetRow(1) * -1.0f;
    for (const SForceProperty& record : GetForceProperties())
    {
        if (!IsForceActive(record, false) || record.m_pForce == nullptr ||
            record.m_pForce->GetForceType() == CForceObject::FORCE_SEASON_LIGHT)
            continue;
        const LumVector3 f = record.m_pForce->ComputeForce(GetForceStrength(record, 1.0f, -1.0f), origin, M,
                                                           M.GetRow(2), m_matFrame, m_matFrame.GetRow(2), LumVector3{});
        if (Finite(f))
            sum = sum + f;
    }
    const LumVector3 target = sum.Normalized() * -1.0f;
    if (target == LumVector3{} || LeafFrame::Cosine(M.GetRow(1), target) >= 1.0f)
        return;
    const float e = Angle(M.GetRow(1), target);
    if (e <= 0.0001f)
        return;
    LeafFrame::TurnAboutWorldAxis(M, LeafFrame::TurnAxis(M.GetRow(1), target, M.GetRow(0)), e);
    M.Orthonormalize();
}

// Expects M, the size and the flip flag from OrientMesh. Vertices stay relative to the leaf
// position until ApplyAnchor at the end, and the smoothing passes rely on that when they add
// m_vecLeafPosition themselves.
void CLeafNode::BuildMesh(int32_t nId, SLeafLodRecord& record, float x, const LumMatrix3& M)
{
    if (IsCulledAtLod(x))
    {
        record.m_ucFlags |= SLeafLodRecord::FLAG_CULLED;
        record.m_pSkin.reset();
        return;
    }
    record.m_ucFlags &= static_cast<uint8_t>(~SLeafLodRecord::FLAG_CULLED);
    if (!record.m_pSkin)
        record.m_pSkin = std::make_unique<CNodeSkin>();
    CNodeSkin& skin = *record.m_pSkin;
    const SMeshAsset* pMesh = FindMesh(nId);
    if (pMesh == nullptr || pMesh->m_vLods.empty())
    {
        // An unknown mesh builds nothing: an empty skin, no geometry-built flag.
        skin.ResetCounts();
        return;
    }
    // 3. Level choice.
    const float K = SampleCurve(MESH_INDEX, x);
    const int nLast = static_cast<int>(pMesh->m_vLods.size()) - 1;
    // A product of 1 gives trunc(0.5) = level 0, 0.5 gives trunc(1.5) = 1, and 0 gives trunc(2.5)
    // = 2. The result is then limited to the levels the mesh has, and an empty level falls back to
    // the one before it.
    float fLevel = std::trunc((1.0f - GetFloatValue(MESH_INDEX) * K) * 2.0f + 0.5f);
    if (!std::isfinite(fLevel))
        fLevel = 0.0f;
    int nLevel = static_cast<int>(Clamp(fLevel, 0.0f, static_cast<float>(std::min(2, nLast))));
    while (nLevel > 0 && pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty())
        --nLevel;
    const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(nLevel)];
    const uint32_t n = static_cast<uint32_t>(lod.m_vVertices.size());
    // Indices are checked before space is reserved. One index past the last vertex rejects the
    // whole mesh and leaves an empty skin without the geometry flag.
    for (uint32_t i : lod.m_vIndices)
        if (i >= n)
        {
            skin.ResetCounts();
            return;
        }
    for (uint32_t i : lod.m_vQuadIndices)
        if (i >= n)
        {
            skin.ResetCounts();
            return;
        }

    // 4. Shared values.
    const float o = Clamp(1.0f - GetFloatValue(AO_DIMMING), 0.0f, 1.0f);
    std::array<float, 12> afWind = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                    0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    bool bFlag = false;
    if (const CNode* pParent = GetParentNode())
        pParent->GetWindParameters(afWind, GetClampedStartPercent(), GetAnchorIndex(), bFlag);
    const CTreeModel* pModel = GetModel();
    const bool bQuads = pModel != nullptr && pModel->m_sTreeSettings.m_nLeafGeometryType != 0;
    const bool bFlipped = (m_ucLeafFlags & LEAF_FLIPPED) != 0;
    const bool bFacing = IsCardFacing();
    ReserveLevelSkin(skin, lod, n, bQuads, bFlipped);
    skin.SetAnchor(m_vecLeafPosition, !bFacing);

    // 5, 6. Vertices.
    const float s = m_fWidth;
    const float fWindDir = PackDirection(M.Transform(LumVector3{pMesh->m_fWindX, pMesh->m_fWindY, pMesh->m_fWindZ}));
    const float fRippleDir =
        PackDirection(M.Transform(LumVector3{pMesh->m_fRippleDirX, pMesh->m_fRippleDirY, pMesh->m_fRippleDirZ}));
    const float fRandom = LeafRandomValue();
    const float J = GetFloatValue(MESH_JITTER) * s;
    const SLeafCurve jitterCurve = GetCurve(MESH_JITTER), windCurve = GetCurve(WIND_SCALAR),
                     aoCurve = GetCurve(AO_DIMMING);
    const float fWindScalar = GetFloatValue(WIND_SCALAR), fOffsetA = GetFloatValue(OFFSET_A);
    // A thousandth of the leaf's size. A vertex closer than this to the leaf position is lifted in
    // z, so that it does not sit exactly on it.
    const float fNear = s * 0.001f;
    LumVector3 sum;
    for (uint32_t i = 0; i < n; ++i)
    {
        const SMeshVertex& p = lod.m_vVertices[i];
        const float t = i < lod.m_vNormalizedRadii.size() ? lod.m_vNormalizedRadii[i] : 0.0f;
        LumVector3 pos = V3(p.m_afPosition), nrm = V3(p.m_afNormal), bin = V3(p.m_afBinormal), tan = V3(p.m_afTangent);
        // The mirror is applied in the mesh's own space, before M, so the leaf's placement does
        // not change the mirror plane.
        if (bFlipped)
        {
            pos.x = -pos.x;
            nrm.x = -nrm.x;
            bin.x = -bin.x;
            tan.x = -tan.x;
        }
        CSkinVertex& v = skin.m_pVertices[i];
        CSkinSideRecord& side = skin.m_pSideRecords[i];
        v.ResetForMesh();
        side = CSkinSideRecord();
        v.m_vPosition = M.Transform(pos * s);
        if (v.m_vPosition.Length() < fNear)
            v.m_vPosition.z += fNear;
        v.m_vNormal = M.Transform(nrm);
        v.m_vBinormal = M.Transform(bin);
        v.m_vTangent = M.Transform(tan);
        if (J != 0.0f)
        {
            // Seeded from the vertex's mesh position, so vertices at the same place get the same
            // draw. A coordinate sum of 0.5 with an offset of 0.25 gives 125. The remainder by
            // 9999 keeps the cast in range.
            const double dSeed = std::trunc(std::fabs(static_cast<double>(pos.x + pos.y + pos.z)) * 1000.0 * fOffsetA);
            SRandomPosition position =
                static_cast<SRandomPosition>(std::isfinite(dSeed) ? std::fmod(std::fabs(dSeed), 9999.0) : 0.0);
            const float r = DrawRandom(position);
            // A draw of 0.5 leaves the vertex in place, and 0.75 moves it outward along its normal
            // by half of the curve value times J.
            v.m_vPosition = v.m_vPosition + v.m_vNormal * (jitterCurve.Sample(t) * (2.0f * r - 1.0f) * J);
        }
        if (!Finite(v.m_vPosition))
            v.m_vPosition = LumVector3{};
        v.m_afTexCoords[0] = p.m_afTexcoord[0];
        v.m_afTexCoords[1] = p.m_afTexcoord[1];
        v.m_fWindExtra1 = Clamp(fWindScalar * windCurve.Sample(t), -10.0f, 10.0f);
        v.m_fWindExtra2 = fWindDir;
        v.m_fRefineWeight = 1.0f;
        std::copy(afWind.begin(), afWind.end(), v.m_afWindData);
        v.m_fBinormalW = fRandom;
        v.m_uiColor = 0;
        v.m_fWindExtra3 = pMesh->m_bRippleDirectionIsNormal ? PackDirection(v.m_vNormal) : fRippleDir;
        side.m_vGrowthReference = LumVector3{};
        // The curve fades the dimming in from none: with o at 0.6 and a curve value of 0.5 the
        // occlusion is 0.8.
        side.m_fOcclusion = 1.0f + (o - 1.0f) * aoCurve.Sample(t);
        side.m_afAlternateCoords[0] = p.m_afTexcoord2[0];
        side.m_afAlternateCoords[1] = p.m_afTexcoord2[1];
        side.m_afSurfaceCoords[0] = side.m_afSurfaceCoords[1] = 0.0f;
        side.m_afDetail[0] = side.m_afDetail[1] = side.m_afDetail[2] = 0.0f;
        sum = sum + v.m_vPosition;
    }

    // 7. Local smoothing toward the direction from the attach origin.
    const bool bPerVertex = GetBoolValue(PER_VERTEX_SMOOTHING);
    const float L = GetFloatValue(LOCAL_SMOOTHING);
    const LumVector3 D = m_vecLeafPosition - m_vecAttachOrigin;
    const float q = D.Dot(D);
    // With one direction for the whole leaf, the pass is skipped when the leaf lies practically on
    // its attach origin. With per-vertex directions it can still run, because vertices away from
    // that origin have a direction of their own.
    if (L > 0.0f && (bPerVertex || q > fNear))
        for (uint32_t i = 0; i < n; ++i)
        {
            CSkinVertex& v = skin.m_pVertices[i];
            LumVector3 d = D.Normalized();
            if (bPerVertex)
            {
                d = (m_vecLeafPosition + v.m_vPosition - m_vecAttachOrigin).Normalized();
                if (d.Dot(d) < fNear)
                    continue;
            }
            if (d != LumVector3{})
                SmoothVertex(v, d, L, *this);
        }
    // 8. Global smoothing toward the direction from the lighting centre.
    const float G = GetFloatValue(GLOBAL_SMOOTHING);
    LumVector3 C;
    if (G > 0.0f && GetGlobalLightingCenter(C))
    {
        const LumVector3 DC = (m_vecLeafPosition - C).Normalized();
        if (bPerVertex || DC.Dot(DC) > fNear)
            for (uint32_t i = 0; i < n; ++i)
            {
                CSkinVertex& v = skin.m_pVertices[i];
                const LumVector3 d = bPerVertex ? (m_vecLeafPosition + v.m_vPosition - C).Normalized() : DC;
                if (d != LumVector3{})
                    SmoothVertex(v, d, G, *this);
            }
    }
    // 9. Puffiness away from the centroid; a vertex at the centroid keeps its frame.
    const float F = GetFloatValue(PUFFINESS);
    if (F > 0.0f && n > 0)
    {
        // Uses the jittered positions summed above. Both the centroid and the vertices are still
        // relative to the leaf, so their difference needs no anchor.
        const LumVector3 centroid = sum * (1.0f / static_cast<float>(n));
        for (uint32_t i = 0; i < n; ++i)
        {
            CSkinVertex& v = skin.m_pVertices[i];
            const LumVector3 d = (v.m_vPosition - centroid).Normalized();
            if (d != LumVector3{})
                SmoothVertex(v, d, F, *this);
        }
    }
    skin.ApplyAnchor();
    m_ucStateFlags |= STATE_HAS_SKIN;
}
