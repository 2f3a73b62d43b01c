// The frond node's placement and build: the stretch of the parent spine it lies on, the two ribs
// of every frond point (shape, growth terms, forces, collisions), the procedural grid across the
// ribs and the mesh asset bent along them, with lighting, colour and wind data.
//
// Values from files are untrusted: column and rib counts are held to fixed bounds before any
// float-to-int conversion, a zero-length stretch or a zero-width mesh builds nothing, and a frame
// turn whose axis or direction has no length keeps the frame instead of producing NaN.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

using namespace FrondValue;

namespace {

// A NaN fails both comparisons and is returned unchanged, so callers that go on to convert the
// result to an integer need a finite input.
float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// The weight is not clamped: t = 1.5 lands half a segment beyond b. BuildMeshFrond relies on this
// for mesh vertices past the frond tip.
LumVector3 Lerp(const LumVector3& a, const LumVector3& b, float t) { return a + (b - a) * t; }

// Turns W so that its row 2 points along D (both need length); the frame is kept when either
// has no length or they are antiparallel (no axis).
void TurnRowToward(LumMatrix3& W, const LumVector3& vecDirection)
{
    const LumVector3 z = W.GetRow(2);
    const float fAngle = DetailKinds::AngleBetween(z, vecDirection);
    // Angles here are in degrees. Written as a negated comparison, the test also stops on a NaN
    // angle, and it skips turns too small to matter.
    if (!(fAngle > 0.0001f))
        return;
    const LumVector3 axis = z.Cross(vecDirection);
    if (!(axis.Length() > 1e-12f))
        return;
    LumMatrix3 R;
    R.RotateAxisAngle(axis.Normalized(), fAngle);
    W = W * R;
    // Ribs call this again and again on one running frame, so rounding errors are removed after
    // each turn instead of adding up along the rib.
    W.Orthonormalize();
}

// The slope of the curve at q by a difference of 0.001, 0 at the ends.
float CurveSlope(const SLeafCurve& curve, float q)
{
    // Inside the range the difference is taken backward, and forward only for q up to 0.001, so no
    // sample is taken below 0. At q = 0.5 it is (Sample(0.5) - Sample(0.499)) / 0.001. The final
    // return is reached only by NaN, which fails every comparison.
    if (q <= 0.0f || q >= 1.0f)
        return 0.0f;
    if (q > 0.001f)
        return (curve.Sample(q) - curve.Sample(q - 0.001f)) / 0.001f;
    if (q < 0.999f)
        return (curve.Sample(q + 0.001f) - curve.Sample(q)) / 0.001f;
    return 0.0f;
}

// Converts to int by truncation after the range has been checked in double, because casting an
// out-of-range double is undefined. With a cap of 4096, 7.9 gives 7, 1e12 gives 4096, and a
// negative number or NaN gives 0.
int CappedInt(double d, int nMax)
{
    if (!(d > 0.0))
        return 0;
    return d >= static_cast<double>(nMax) ? nMax : static_cast<int>(d);
}

}  // namespace

// ---- Spine helpers ----

void LerpFrondSpineVertex(SSpineVertex& out, const SSpineVertex& a, const SSpineVertex& b, float t, int nWindMode)
{
    SSpineVertex::Lerp(out, a, b, t, nWindMode);
}

void SampleSpinePolyline(SSpineVertex& out, const std::vector<SSpineVertex>& v, float x, int nWindMode)
{
    const size_t n = v.size();
    // Returning without touching the output is part of the contract: the builders fill it with the
    // spine point first, so a failed sample falls back to that point. The negated test also
    // catches NaN.
    if (n < 2 || !(x >= 0.0f))
        return;
    if (x == 0.0f)
    {
        out = v.front();
        return;
    }
    if (x == 1.0f)
    {
        out = v.back();
        return;
    }
    if (x > 1.0f)
    {
        // The overshoot is measured against the whole polyline and expressed in units of the last
        // segment. With cumulative lengths 0, 1, 2 and x = 1.5, d is 1 and t = (0.5 * 2 + 1) / 1 =
        // 2, one unit beyond the last point. A last segment without length gives t = 1, the last
        // point itself.
        const float d = v[n - 1].m_fLength - v[n - 2].m_fLength;
        const float t = d > 0.0f ? ((x - 1.0f) * v[n - 1].m_fLength + d) / d : 1.0f;
        LerpFrondSpineVertex(out, v[n - 2], v[n - 1], t, nWindMode);
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const float p0 = v[i].m_fParameter, p1 = v[i + 1].m_fParameter;
        // Segments of zero parameter width are passed over, which keeps the division below away
        // from zero. When no segment holds x, the output stays as the caller prepared it.
        if (p0 <= x && x <= p1 && p0 < p1)
        {
            LerpFrondSpineVertex(out, v[i], v[i + 1], (x - p0) / (p1 - p0), nWindMode);
            return;
        }
    }
}

// ---- Placement ----

void CFrondNode::SetPlaced(bool bPlaced)
{
    if (bPlaced)
        m_ucStateFlags |= STATE_VALID_POSITION;
    else
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
}

// Destroying the level records invalidates pointers that GetLodRecord handed out for levels above
// 0, whereas level 0 is a member and stays at its address.
void CFrondNode::ClearFrond()
{
    m_sLod0.m_cFirst.ResetCounts();
    m_sLod0.m_cSecond.ResetCounts();
    m_pLods.reset();
}

void CFrondNode::AttachToParent()
{
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    m_vFrondPoints.clear();
    // Cleared before PrepareFrond because BuildFrondRib reads the flag; an attach therefore builds
    // ribs without the growth terms, even after an earlier growth build.
    m_ucFrondFlags &= static_cast<uint8_t>(~FROND_GROWTH_BUILD);
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
    {
        ClearFrond();
        return;
    }
    // Position and frame are taken over before PrepareFrond, whose unification step measures from
    // m_vecPosition to the anchor.
    m_vecPosition = pParent->GetPosition();
    m_matFrame = pParent->GetFrame();
    const bool bPrepared = PrepareFrond(pParent, 0);
    // Some failures in PrepareFrond leave the placed bit alone, so it is set from the result here.
    // BuildGeometry comes after this call, working from the points and ribs left behind.
    SetPlaced(bPrepared);
    if (!bPrepared)
        ClearFrond();
}

namespace {

// PrepareFrond's frond points: the parent's spine between the boundaries fStart and fEnd, the
// ends interpolated.
void CollectFrondPoints(std::vector<SFrondPoint>& vPoints, const std::vector<SSpineVertex>& spine, float fStart,
                        float fEnd, int nWind)
{
    // Needs at least two spine vertices, since the size minus one is used as the last index. With
    // spine parameters 0, 0.25, 0.5, 0.75, 1 and boundaries 0.3 and 0.6, the result is three
    // points at 0.3, 0.5 and 0.6: an interpolated start, one copied vertex and an interpolated
    // end.
    vPoints.clear();
    vPoints.reserve(spine.size() + 2);
    const auto Push = [&vPoints](const SSpineVertex& v) {
        SFrondPoint point;
        point.m_vertex = v;
        vPoints.push_back(std::move(point));
    };
    const size_t m = spine.size() - 1;
    size_t i = 0;
    {
        bool bFound = false;
        for (size_t k = 0; k < m; ++k)
        {
            const float p0 = spine[k].m_fParameter, p1 = spine[k + 1].m_fParameter;
            if (p0 <= fStart && fStart <= p1)
            {
                bFound = true;
                // A segment of zero parameter width cannot be interpolated, so copying then starts
                // at its first vertex.
                if (p0 < p1)
                {
                    const float t = (fStart - p0) / (p1 - p0);
                    SSpineVertex v;
                    LerpFrondSpineVertex(v, spine[k], spine[k + 1], t, nWind);
                    Push(v);
                    // At t = 1 the start falls on vertex k + 1, which has just been pushed in
                    // interpolated form. Continuing at k + 2 avoids pushing it twice, which would
                    // make a segment without length.
                    i = t == 1.0f ? k + 2 : k + 1;
                }
                else
                    i = k;
                break;
            }
        }
        // With no segment around the start, only the last vertex is pushed. PrepareFrond then sees
        // fewer than two points and gives up.
        if (!bFound)
            i = m;
    }
    for (; i <= m; ++i)
    {
        // The last vertex has no segment after it, so it must be handled before spine[i + 1] is
        // read. An end of exactly 1 copies the rest of the spine without interpolation.
        if (i == m || fEnd == 1.0f)
        {
            Push(spine[i]);
            continue;
        }
        const float p0 = spine[i].m_fParameter, p1 = spine[i + 1].m_fParameter;
        if (p0 <= fEnd && fEnd <= p1)
        {
            const float t = p1 > p0 ? (fEnd - p0) / (p1 - p0) : 0.0f;
            // When the end coincides with vertex i, t is 0 and the interpolated point already
            // stands for that vertex. Boundaries 0.3 and 0.5 on quarter steps thus give 0.3 and
            // 0.5, not 0.5 twice.
            if (t > 0.0f)
                Push(spine[i]);
            SSpineVertex v;
            LerpFrondSpineVertex(v, spine[i], spine[i + 1], t, nWind);
            Push(v);
            break;
        }
        Push(spine[i]);
    }
}

}  // namespace

// Turns the parent's spine into frond points with finished ribs; both builders read only what is
// left here. The steps depend on their order: the mesh gives the aspect, the stretch gives the
// length, and the two together give the rib width.
bool CFrondNode::PrepareFrond(CNode* pParent, int nLod)
{
    // Every failure leaves no frond points behind, so that no builder reads unbuilt ribs.
    const auto Fail = [this](const char* pszMessage, bool bUnplace) {
        if (pszMessage != nullptr)
            QueueMessage(pszMessage);
        if (bUnplace)
            SetPlaced(false);
        m_vFrondPoints.clear();
        return false;
    };
    CTreeModel* pModel = GetModel();
    if (pParent == nullptr)
        return Fail(nullptr, true);
    const int nWind = GetWindMode();

    // 1-2. Material and mesh.
    int32_t nChoice = 0;
    m_aValues[MATERIAL].ResolveMaterialPair(this, MATERIAL, m_vEdits, m_aiClassValues[1], m_nMaterialId, nChoice);
    // Material id -9 is the one result that ends the preparation with the season message; other
    // ids go on to the mesh choice.
    if (m_nMaterialId == -9)
        return Fail(kNoSeasonMaterialMessage, true);
    {
        // The random position starts from zero and is folded from the node's own seeds, so the
        // same node picks the same mesh on each rebuild. Adding a draw before this one would
        // change the mesh of existing fronds.
        SRandomPosition p = 0;
        FoldSeed(p, GetSeedHash() + static_cast<uint32_t>(m_nSeedKey));
        const float r = DrawRandom(p);
        m_nMeshId = pModel != nullptr ? pModel->GetAssets().PickCutoutMesh(m_nMaterialId, nChoice,
                                                                           static_cast<uint32_t>(r * 1000.0f))
                                      : nChoice;
        // Non-positive choices all become 0, the procedural grid. The built-in mesh id -3
        // therefore never comes from this step; BuildMeshFrond sets it when no row fits.
        if (m_nMeshId <= 0)
            m_nMeshId = 0;
    }
    const SMeshAsset* pMesh = m_nMeshId != 0 ? FindMesh(m_nMeshId) : nullptr;

    // 3. The parent's spine, from the asked level down to 0.
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    const CNodeSkin* pWeld = nullptr;
    bool bThin = false, bBroken = false;
    bool bAnswered = false;
    // Tries the asked level first and falls back level by level toward 0 until a spine with points
    // turns up.
    for (int n = std::max(nLod, 0); n >= 0; --n)
    {
        // The call stands to the left of the || so that it runs at each level; on the right, an
        // earlier answer would short-circuit it and leave the spine pointer stale.
        bAnswered = AttachOf(*pParent).GetSpineRecord(*pParent, -1, n, pSpine, pSkin, pWeld, bThin, bBroken, false) || bAnswered;
        if (pSpine != nullptr && !pSpine->empty())
            break;
    }
    // The three tests tell the cases apart for the user: no level answered, a level answered
    // without points, and a spine of a single point, which has no direction to follow.
    if (!bAnswered && (pSpine == nullptr || pSpine->empty()))
        return Fail(kNotOnBranchMessage, true);
    if (pSpine == nullptr || pSpine->empty())
        return Fail(kParentInvalidMessage, true);
    if (pSpine->size() == 1)
        return Fail(kParentTooShortMessage, true);
    const std::vector<SSpineVertex>& spine = *pSpine;

    // 4. Boundaries.
    const float fStart = std::max(GetFloatValue(BOUNDARY_START), 0.0f);
    const float fEnd = std::min(GetFloatValue(BOUNDARY_END), 1.0f);
    // Equal or crossed boundaries, and NaN, end here without a message and without touching the
    // placed bit.
    if (!(fStart < fEnd))
        return Fail(nullptr, false);

    // 5. Frond points.
    CollectFrondPoints(m_vFrondPoints, spine, fStart, fEnd, nWind);

    // 6.
    if (m_vFrondPoints.size() < 2)
    {
        ClearFrond();
        return Fail(nullptr, true);
    }

    // 7. Re-parameterise by length; a stretch of no length has nothing to divide by.
    const float fFirst = m_vFrondPoints.front().m_vertex.m_fLength;
    // This length has two uses: it normalises the point parameters and it scales the rib width, so
    // a longer stretch also gives a wider frond.
    const float L = m_vFrondPoints.back().m_vertex.m_fLength - fFirst;
    if (!(L > 0.0f) || !std::isfinite(L))
        return Fail(nullptr, false);
    for (SFrondPoint& point : m_vFrondPoints)
    {
        // The parent parameter must be saved before the next line overwrites it, since wind and
        // bone data still refer to the parent. Lengths 2, 3 and 6 give L = 4 and frond parameters
        // 0, 0.25 and 1.
        point.m_fParentParameter = point.m_vertex.m_fParameter;
        point.m_vertex.m_fParameter = (point.m_vertex.m_fLength - fFirst) / L;
    }

    // 8. Aspect.
    const float u = SampleCurve(LOD_MESH, 0.0f);
    const int nRow = ChooseMeshLod(pMesh, u);
    float fAspect = 1.0f;
    if (pMesh != nullptr && nRow != -2)
    {
        const SMeshLod& row = pMesh->m_vLods[static_cast<size_t>(nRow)];
        if (!(row.m_afExtents[4] > 0.0f))
            return Fail(kNoPositiveYMessage, false);
        // The larger side counts for both halves, so the mesh's x = 0 line stays on the spine even
        // when the mesh is lopsided. With x from -0.3 to 0.2 and a top y of 1.5, hw is 0.3 and the
        // aspect is 0.6 / 1.5 = 0.4.
        const float hw = std::max(std::fabs(row.m_afExtents[0]), row.m_afExtents[3]);
        if (!(hw > 0.0f))
            return Fail(kZeroWidthMessage, false);
        fAspect = 2.0f * hw / row.m_afExtents[4];
    }
    else if (pModel != nullptr)
        fAspect = pModel->GetAssets().GetMaterialAspectRatio(m_nMaterialId);
    if (!std::isfinite(fAspect))
        fAspect = 1.0f;

    // 9-10.
    const int A = std::min(std::max(GetIntValue(ACCURACY), 2), kMaxRibPoints);
    const float v = GetFloatValue(VARIANCE_AMOUNT);
    float fRight = 0.0f, fLeft = 0.0f;
    if (v != 0.0f)
    {
        // The two draws come from the variance seed value alone, right side first, so fronds with
        // equal seed and amount vary alike. Swapping the draws would swap the sides of existing
        // fronds. With an amount of 0.2 and a draw of 0.75 the side gets 2 * 0.2 * 0.75 - 0.2 =
        // 0.1, and its gravity, curl and fold are scaled by 1.1.
        SRandomPosition p = 0;
        FoldSeed(p, static_cast<uint32_t>(GetIntValue(VARIANCE_SEED)));
        const float r1 = DrawRandom(p);
        const float r2 = DrawRandom(p);
        fRight = 2.0f * v * r1 - v;
        fLeft = 2.0f * v * r2 - v;
    }

    // 11. Unification.
    float fAngle = 0.0f;
    LumVector3 anchor;
    // The first point decides for the whole frond: if its row 0 faces more than 90 degrees away
    // from the direction leading out from the anchor, each point's frame is turned by 180 degrees.
    // Deciding per point could twist the ribbon halfway.
    if (GetAnchorByKind(GetEnumValue(UNIFICATION), anchor))
    {
        const LumVector3 d = m_vecPosition - anchor;
        const LumVector3 X = m_vFrondPoints.front().m_vertex.m_matFrame.GetRow(0);
        if (d.Length() > 0.0f && DetailKinds::AngleBetween(X, d) > 90.0f)
            fAngle = 180.0f;
    }

    // 12. Ribs.
    m_fFrondWidth = 0.0f;
    const size_t N = m_vFrondPoints.size();
    const float fWidth = GetFloatValue(SCALE_WIDTH);
    const SLeafCurve widthCurve = GetCurve(SCALE_WIDTH);
    for (size_t k = 0; k < N; ++k)
    {
        SFrondPoint& point = m_vFrondPoints[k];
        const float f = static_cast<float>(k) / static_cast<float>(N - 1);
        // The full width at this point, read from the curve by point index rather than by length.
        // Aspect 0.4, length 5, scale 1 and a curve value of 0.5 give h = 1; each rib gets half,
        // and with A = 3 the step is 0.5 / 2 = 0.25.
        float h = fAspect * L * fWidth * widthCurve.Sample(f);
        if (!std::isfinite(h))
            h = 0.0f;
        // The widest point is kept for later: ComputeColumnCount derives the column count from it
        // and ApplyParentPuffiness its distance limit.
        m_fFrondWidth = std::max(m_fFrondWidth, h);
        const float fStep = h * 0.5f / static_cast<float>(A - 1);
        for (int nSide = 0; nSide < 2; ++nSide)
        {
            LumMatrix3 frame = point.m_vertex.m_matFrame;
            frame.RotateZ(fAngle);
            // A rib advances along row 2 of its frame, so the spine frame is tipped a quarter turn
            // to each side, making the two ribs leave the spine in opposite directions.
            frame.RotateX(nSide == 0 ? -90.0f : 90.0f);
            std::vector<SSpineVertex>& rib = nSide == 0 ? point.m_vLeft : point.m_vRight;
            // One rib stopped by a collision drops the entire frond, not just that point, because
            // the builders expect both ribs at each point.
            if (!BuildFrondRib(rib, A, point.m_vertex.m_vecPosition, frame, fStep, nSide, f,
                               nSide == 0 ? fLeft : fRight, point.m_vertex.m_afWind, point.m_vertex.m_vecSecond))
                return Fail(nullptr, false);
        }
    }
    return true;
}

int CFrondNode::ChooseMeshLod(const SMeshAsset* pMesh, float u) const
{
    const CTreeModel* pModel = GetModel();
    const float R = pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f;
    // A mesh without rows has nothing to bend at any level.
    if (pMesh != nullptr && pMesh->m_vLods.empty())
        return -2;
    const bool bNoVisibleChildren = NoVisibleChildGenerators();
    int nRow = 0;
    // The size is bounded before the conversion to int, which keeps the row arithmetic below in
    // range.
    const int n = pMesh != nullptr ? static_cast<int>(std::min<size_t>(pMesh->m_vLods.size(), 1u << 20)) : 0;
    if (pMesh != nullptr && n != 3)
    {
        SLeafCurve curve = GetCurve(MESH_RESOLUTION);
        // The node's edit is removed from this copy of the curve, so in this branch the
        // generator's curve alone decides.
        curve.m_pEdit = nullptr;
        const float c = curve.Sample(R);
        // A zero resolution hides the mesh only when no child generator is visible. With visible
        // children a row is still chosen, since they grow on the mesh's anchors.
        if (c <= 0.0f && bNoVisibleChildren)
            return -2;
        // Rows run from fine to coarse, and MESH_INDEX shifts the result toward coarse. With five
        // rows, index 0 and c * u = 0.5 this is trunc(4 * 0.5 + 0.5) = 2, the middle row; c * u =
        // 1 gives row 0 and c * u = 0 gives row 4.
        const double q = static_cast<double>(GetIntValue(MESH_INDEX)) +
                         std::trunc((n - 1) * (1.0 - static_cast<double>(c) * u) + 0.5);
        nRow = static_cast<int>(std::min(std::max(q, 0.0), static_cast<double>(n - 1)));
    }
    else
    {
        const int k = std::min(std::max(GetIntValue(MESH_INDEX), 0), 2);
        const float c = SampleCurve(MESH_RESOLUTION, R);
        if (c <= 0.0f && bNoVisibleChildren)
            return -2;
        // With three rows the index names the finest row allowed, and the 0.75 favours finer rows.
        // For k = 0, c * u = 1 gives 2 - 2 = row 0, 0.5 gives 2 - trunc(1.75) = row 1, and 0.1
        // gives 2 - trunc(0.95) = row 2. A null mesh also takes this branch, so callers must test
        // the mesh before using the row as an index.
        const double q = 2.0 - std::trunc((2 - k) * static_cast<double>(c) * u + 0.75);
        nRow = static_cast<int>(std::min(std::max(q, 0.0), 2.0));
    }
    if (pMesh != nullptr)
    {
        nRow = std::min(nRow, n - 1);
        // An empty row is replaced by the next finer one that has vertices; row 0 is returned even
        // when it is empty.
        while (nRow > 0 && pMesh->m_vLods[static_cast<size_t>(nRow)].m_vVertices.empty())
            --nRow;
    }
    return nRow;
}

bool CFrondNode::ResolveFlip() const
{
    const SNodeEdit* pEdit = m_aValues[FLIP].FindEdit(m_vEdits);
    if (pEdit == nullptr)
        return m_aValues[FLIP].GetBool(m_vEdits);
    const int32_t n = pEdit->GetInt();
    if (n == 1)
        return true;
    if (n == 2)
        return false;
    const CNode* pParent = GetParentNode();
    SRandomPosition p = 0;
    // An edit other than 1 or 2 means a coin toss. It is seeded from the parent rather than from
    // this node, so fronds on one parent that ask for it all fall the same way.
    FoldSeed(p, 21u * (pParent != nullptr ? pParent->GetSeedHash() : 0u));
    return DrawRandom(p) < 0.5f;
}

// ---- Ribs ----

bool CFrondNode::BuildFrondRib(std::vector<SSpineVertex>& vRib, int nPoints, const LumVector3& vecStart,
                               const LumMatrix3& matFrame, float s, int nSide, float f, float v,
                               const float afWind[12], const LumVector3& vecGrowthMotion)
{
    const int A = std::min(std::max(nPoints, 2), kMaxRibPoints);
    // Variance scales gravity, curl and fold, and further down the force weights; roll is left
    // out, so both halves keep the same roll.
    float g = GetFloatValue(GRAVITY) * (1.0f + v);
    float c = GetFloatValue(CURL) * (1.0f + v);
    float k = GetFloatValue(FOLD) * (1.0f + v);
    float r = GetFloatValue(ROLL);
    float G = 0.0f;
    const bool bGrowth = (m_ucFrondFlags & FROND_GROWTH_BUILD) != 0;
    if (bGrowth)
    {
        SNodeGrowthState state;
        if (const CNode* pParent = GetParentNode())
            pParent->GetGrowthState(state);
        const SLeafCurve speed = GetCurve(GROWTH_SPEED_SCALE);
        const float q = speed.Sample(state.m_fGrownFraction);
        const float e = (q == 0.0f || q >= 1.0f) ? 0.0f : CurveSlope(speed, q);
        const CTreeModel* pModel = GetModel();
        const float fRate = pModel != nullptr ? pModel->GetTimelineData().m_fLeafRate : 0.0f;
        G = fRate * e * q * GetFloatValue(GROWTH_SPEED_SCALE);
        // Growth terms are added after the variance scaling and are not varied themselves. Each is
        // its value times its own curve at q.
        g += GetFloatValue(GROWTH_GRAVITY) * SampleCurve(GROWTH_GRAVITY, q);
        c += GetFloatValue(GROWTH_CURL) * SampleCurve(GROWTH_CURL, q);
        k += GetFloatValue(GROWTH_FOLD) * SampleCurve(GROWTH_FOLD, q);
        r += GetFloatValue(GROWTH_ROLL) * SampleCurve(GROWTH_ROLL, q);
    }
    LumMatrix3 W = matFrame;
    // The starting frame and direction are kept apart from the running frame W, because forces
    // receive both the undisturbed and the current state.
    const LumMatrix3 F0 = matFrame;
    const LumVector3 U = matFrame.GetRow(2);
    LumVector3 P = vecStart;
    // Roll and fold turn the frame before the first point, so they tilt the rib as a whole instead
    // of bending it. Roll changes sign with the side because the two start frames are tipped
    // opposite ways, which tilts both halves as one plane; fold has one sign and brings both
    // halves toward the same face. A roll of 0.25 at a curve value of 1 is 45 degrees.
    if (r != 0.0f)
        W.RotateY(r * SampleCurve(ROLL, f) * (nSide == 1 ? 180.0f : -180.0f));
    if (k != 0.0f)
        W.RotateY(90.0f * k);
    const SLeafCurve curlCurve = GetCurve(CURL), gravityCurve = GetCurve(GRAVITY);
    const float fCurlParent = SampleParentCurve(CURL, f), fGravityParent = SampleParentCurve(GRAVITY, f);
    vRib.assign(static_cast<size_t>(A), SSpineVertex());
    for (int j = 0; j < A; ++j)
    {
        const float w = static_cast<float>(j) / static_cast<float>(A - 1);
        SSpineVertex& point = vRib[static_cast<size_t>(j)];
        point.m_fParameter = w;
        std::copy(afWind, afWind + 12, point.m_afWind);
        // The position is stored before this round's bending, so point 0 sits exactly on the spine
        // and each bend acts from the following point on.
        point.m_vecPosition = P;
        point.m_vecSecond = LumVector3{};
        if (bGrowth)
        {
            // A point moves away from its predecessor at a speed rising from nothing at the spine
            // to G at the rib's end, on top of the parent's own motion. The first point has no
            // predecessor and gets the parent's part only.
            if (j >= 1 && G > 0.0f)
                point.m_vecSecond = (P - vRib[static_cast<size_t>(j - 1)].m_vecPosition).Normalized() * (G * w);
            point.m_vecSecond += vecGrowthMotion;
        }
        // Forces.
        LumVector3 D = W.GetRow(2);
        bool bForces = false;
        for (size_t n = 0; n < m_vForceProperties.size(); ++n)
        {
            // The index n ties each force property to its group curve on the generator, so the
            // list order matters. The group curve is read along the frond (f), the strength across
            // the rib (w).
            const SForceProperty& record = m_vForceProperties[n];
            if (record.m_pForce == nullptr || !IsForceActive(record, false))
                continue;
            const float fWeight = (m_pGenerator != nullptr ? m_pGenerator->EvaluateForceGroupCurve(static_cast<int>(n), f)
                                                           : 1.0f) *
                                  GetForceStrength(record, w, 1.0f) * (1.0f + v);
            D += record.m_pForce->ComputeForce(fWeight, vecStart, F0, P, W, U, U);
            bForces = true;
        }
        // The forces are summed first and the frame is turned once, so their order does not matter
        // for the turn. Forces that cancel the direction completely leave the frame alone.
        if (bForces && D.Length() > 0.0f && std::isfinite(D.Length()))
            TurnRowToward(W, D.Normalized());
        // The stored frame holds this point's forces but not its curl and gravity, which shape the
        // segment leading to the next point. Moving this line below them would tilt normals ahead
        // of the surface.
        point.m_matFrame = W;
        LumVector3 Z = W.GetRow(2);
        // Curl.
        if (c != 0.0f)
        {
            // W carries over to the next point, so curl accumulates. With c = 0.1 and curve values
            // of 1 each point adds 4.5 degrees, and the segment leaving point 3 has turned by 18.
            W.RotateY(fCurlParent * c * 45.0f * curlCurve.Sample(w));
            Z = W.GetRow(2).Normalized();
        }
        // Gravity (+Z up).
        if (g != 0.0f)
        {
            // Gravity pulls the direction down by a vertical amount and then turns toward the
            // result. A horizontal direction with a product of 0.5 becomes (1, 0, -0.5), about 27
            // degrees downward; a negative value lifts the rib instead.
            const LumVector3 T = Z - LumVector3{0.0f, 0.0f, 1.0f} * (fGravityParent * g * gravityCurve.Sample(w));
            if (T.Length() > 0.0f && std::isfinite(T.Length()))
                TurnRowToward(W, T.Normalized());
            Z = W.GetRow(2).Normalized();
        }
        LumVector3 N = P + Z * s;
        // Collisions.
        bool bDeflected = false;
        for (const SForceProperty& record : m_vForceProperties)
        {
            if (record.m_pForce == nullptr || !IsForceActive(record, false))
                continue;
            LumVector3 dir = Z;
            // Tests the step from P along Z, with the length already travelled as the last
            // argument. Each object is tested against the undeflected Z, so an earlier deflection
            // does not alter what the next one sees.
            const int nVerdict = record.m_pForce->ComputeCollision(Z, P, dir, s, 0.0f, 0.0f, static_cast<float>(j) * s);
            switch (nVerdict)
            {
            case CForceObject::COLLISION_CLEAR:
                break;
            case CForceObject::COLLISION_DEFLECTED:
                // Here a mere touch is enough to lose the frond: the object keeps only what misses
                // it. The skin counts are emptied as well, so that an older build does not remain
                // visible.
                if (record.m_pForce->GetCollideAction() != CForceObject::COLLIDE_NONE &&
                    record.m_pForce->GetKeepAction() == CForceObject::KEEP_MISSES)
                {
                    m_sLod0.m_cFirst.ResetCounts();
                    return false;
                }
                if (dir.Length() > 0.0f)
                    TurnRowToward(W, dir.Normalized());
                bDeflected = true;
                break;
            case CForceObject::COLLISION_PRUNE:
            case CForceObject::COLLISION_STOP:
            case CForceObject::COLLISION_DESTROY:
                m_sLod0.m_cFirst.ResetCounts();
                return false;
            default:
                LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']Invalid collision type.\n", GetName().c_str());
                break;
            }
        }
        // The next point was computed before the collisions, so a deflected rib needs it again
        // from the turned frame.
        if (bDeflected)
            N = P + W.GetRow(2) * s;
        P = N;
    }
    return true;
}

// ---- Geometry ----

STwoSkinLod* CFrondNode::GetLodRecord(int nIndex) { return DetailKinds::LodRecordAt(m_sLod0, m_pLods, nIndex); }

const STwoSkinLod* CFrondNode::GetLodRecord(int nIndex) const
{
    return const_cast<CFrondNode*>(this)->GetLodRecord(nIndex);
}

void CFrondNode::BuildGeometry()
{
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    if (m_vFrondPoints.empty())
        return;
    m_sLod0.SetExcluded(false);
    // The flip is settled before either builder runs, because both read it for the side order, the
    // tangents and the winding.
    m_ucFrondFlags = static_cast<uint8_t>((m_ucFrondFlags & ~FROND_MIRRORED) | (ResolveFlip() ? FROND_MIRRORED : 0));
    if (m_nMeshId != 0)
        BuildMeshFrond(m_sLod0.m_cFirst, 0.0f);
    else
        BuildProceduralFrond(m_sLod0.m_cFirst, 0.0f);
    // Set even when a builder returned early and left the skin empty, so readers of this bit must
    // still look at the vertex count.
    m_ucStateFlags |= STATE_HAS_SKIN;
}

int CFrondNode::ComputeColumnCount(float x) const
{
    // Summed and scaled in double and held to the cap before any conversion: the width and the
    // relative count are unbounded in files.
    const double e = static_cast<double>(std::max(GetIntValue(WIDTH_ABSOLUTE), 0)) +
                     std::trunc(static_cast<double>(GetFloatValue(WIDTH_RELATIVE)) * m_fFrondWidth) + 1.0;
    const double y = static_cast<double>(SampleCurve(LOD_MESH, x));
    const double q = y * (std::isfinite(e) ? e : static_cast<double>(kMaxColumns));
    const int C = CappedInt(q, kMaxColumns);
    return C > 1 ? C : 2;
}

uint32_t CFrondNode::PackColor(float a, float c, const float* pMeshColor) const
{
    const CTreeModel* pModel = GetModel();
    const CNode* pParent = GetParentNode();
    // Clamping comes before the conversion, which truncates: 0.5 becomes 127, not 128.
    const auto Byte = [](float f) { return static_cast<uint32_t>(Clamp01(f) * 255.0f); };
    if (pModel != nullptr && pModel->GetComputeVertexColors())
    {
        static const int kChannels[3][3] = {{RED_STYLE, RED_VALUE, RED_CROSS},
                                            {GREEN_STYLE, GREEN_VALUE, GREEN_CROSS},
                                            {BLUE_STYLE, BLUE_VALUE, BLUE_CROSS}};
        float afParent[3] = {0.0f, 0.0f, 0.0f};
        bool bAsked = false;
        float K[3];
        for (int ch = 0; ch < 3; ++ch)
        {
            float fOffset = 0.0f;
            // Style 1 adds the parent's colour to the frond's own product. The parent is asked at
            // most once per call, however many channels use it. An own product of 0.4 plus 0.3
            // from the parent gives 0.7.
            if (GetEnumValue(kChannels[ch][0]) == 1 && pParent != nullptr)
            {
                if (!bAsked)
                    pParent->GetAnchorColor(afParent, a, m_nAnchorIndex, false, m_vecPosition);
                bAsked = true;
                fOffset = afParent[ch];
            }
            K[ch] = Clamp01(SampleCurve(kChannels[ch][1], a) * GetFloatValue(kChannels[ch][1]) *
                                SampleCurve(kChannels[ch][2], c) +
                            fOffset);
        }
        const float m = GetFloatValue(MESH_CONTRIBUTION);
        if (pMeshColor != nullptr && m > 0.0f)
        {
            const float q = SampleCurve(MESH_CONTRIBUTION, a);
            const bool bAdd = GetEnumValue(MESH_COLOR_STYLE) == 1;
            // With K = 0.4, q = 1, a mesh colour of 0.8 and a contribution of 0.5, adding gives
            // 0.8, while the blend moves halfway and gives 0.6.
            for (int ch = 0; ch < 3; ++ch)
                K[ch] = Clamp01(bAdd ? K[ch] + q * pMeshColor[ch] * m : K[ch] + (q * pMeshColor[ch] - K[ch]) * m);
        }
        return Byte(K[0]) | (Byte(K[1]) << 8) | (Byte(K[2]) << 16) | 0xFF000000u;
    }
    // Without computed vertex colours, wind mode 8 uses the channels for wind: green and blue come
    // from the parent, and red is the frond's own amount, held at 0 while child generators are
    // visible.
    if (GetWindMode() == 8)
    {
        float afParent[3] = {0.0f, 0.0f, 0.0f};
        if (pParent != nullptr)
            pParent->GetAnchorColor(afParent, a, m_nAnchorIndex, false, m_vecPosition);
        const bool bNoVisibleChildren = NoVisibleChildGenerators();
        const float fRed = bNoVisibleChildren ? GetFloatValue(WIND_AMOUNT) * SampleCurve(WIND_AMOUNT, a) *
                                                    SampleCurve(WIND_CROSS, c)
                                              : 0.0f;
        return Byte(fRed) | (Byte(afParent[1]) << 8) | (Byte(afParent[2]) << 16) | 0xFF000000u;
    }
    return 0xFFFFFFFFu;
}

void CFrondNode::BuildProceduralFrond(CNodeSkin& skin, float x)
{
    skin.ResetCounts();
    if (&skin == &m_sLod0.m_cFirst)
        m_sLod0.m_cSecond.ResetCounts();
    if (m_vFrondPoints.size() < 2)
        return;
    skin.SetAnchor(LumVector3{}, false);
    const CTreeModel* pModel = GetModel();
    const int nWind = GetWindMode();
    const int C = ComputeColumnCount(x);
    const size_t N = m_vFrondPoints.size();
    const bool bTwoSided = GetBoolValue(TWO_SIDED);
    const bool bMirrored = IsMirrored();
    const uint64_t nFront = static_cast<uint64_t>(N) * static_cast<uint64_t>(C);
    const uint64_t nVertices = nFront * (bTwoSided ? 2u : 1u);
    // The count is formed in 64 bits and tested before it is narrowed; too large a grid leaves the
    // skin empty.
    if (nVertices > 0x3FFFFFFFu)
        return;
    skin.ReserveVertices(static_cast<uint32_t>(nVertices));

    const float fAlignment = GetFloatValue(ALIGNMENT), fSpread = GetFloatValue(SPREAD);
    const float fWindAmount = GetFloatValue(WIND_AMOUNT);
    const float fBinormalW = static_cast<float>(m_nSeedKey) * (1.0f / 2147483648.0f);
    const float aFirst = m_vFrondPoints.front().m_vertex.m_fParameter;
    const float aLast = m_vFrondPoints.back().m_vertex.m_fParameter;
    const float aRange = aLast - aFirst;
    LumBoundingBox box;
    for (int nPass = 0; nPass < (bTwoSided ? 2 : 1); ++nPass)
    {
        const float d = nPass == 0 ? 1.0f : -1.0f;
        // The back side is a second full set of vertices at the same positions, stored after the
        // front set, since its normals differ.
        const uint64_t nOffset = nPass == 0 ? 0 : nFront;
        for (size_t i = 0; i < N; ++i)
        {
            const SFrondPoint& point = m_vFrondPoints[i];
            const float a = point.m_vertex.m_fParameter;
            for (int j = 0; j < C; ++j)
            {
                const float u = static_cast<float>(j) / static_cast<float>(C - 1);
                // w runs from the right edge (0) over the spine (0.5) to the left edge (1). Five
                // columns read the right rib at 1 and 0.5, then the left rib at 0, 0.5 and 1.
                // Mirroring reverses w but not u, so the texture swaps sides while the shape
                // stays.
                const float w = bMirrored ? 1.0f - u : u;
                SSpineVertex X = point.m_vertex;
                if (w >= 0.5f)
                    SampleSpinePolyline(X, point.m_vLeft, (w - 0.5f) * 2.0f, nWind);
                else
                    SampleSpinePolyline(X, point.m_vRight, 1.0f - 2.0f * w, nWind);
                const size_t nIndex = static_cast<size_t>(nOffset + i * static_cast<size_t>(C) + j);
                CSkinVertex& vx = skin.m_pVertices[nIndex];
                vx = CSkinVertex();
                vx.m_vNormal = X.m_matFrame.GetRow(0) * d;
                // The two ribs have opposite rows 1 and 2, so one side is negated to keep binormal
                // and tangent continuous across the spine. The back side flips normal and tangent
                // together but not the binormal.
                if (w >= 0.5f)
                {
                    vx.m_vBinormal = X.m_matFrame.GetRow(1) * -1.0f;
                    vx.m_vTangent = X.m_matFrame.GetRow(2) * d;
                }
                else
                {
                    vx.m_vBinormal = X.m_matFrame.GetRow(1);
                    vx.m_vTangent = X.m_matFrame.GetRow(2) * -d;
                }
                LumVector3 n = vx.m_vNormal;
                if (fAlignment != 0.0f)
                    n = Lerp(n, vx.m_vBinormal.Normalized(), SampleCurve(ALIGNMENT, a) * fAlignment);
                // Multiplying by d again undoes the back side's flip, so the normal leans outward
                // along the rib on both faces. The weight is 0 on the spine and grows to the full
                // spread at the edges.
                if (fSpread != 0.0f)
                    n = Lerp(n, (w >= 0.5f ? vx.m_vTangent : vx.m_vTangent * -1.0f) * d,
                             std::fabs(w - 0.5f) * 2.0f * fSpread * SampleCurve(SPREAD, a));
                if (!(n == vx.m_vNormal) && n.Length() > 0.0f && std::isfinite(n.Length()))
                    DetailKinds::TurnFrameToward(vx, n.Normalized());
                // Done after the lighting turn, because the spread above still needs the tangent
                // pointing the unmirrored way.
                if (bMirrored)
                    vx.m_vTangent = vx.m_vTangent * -1.0f;
                vx.m_vPosition = X.m_vecPosition;
                vx.m_fOcclusion = 1.0f;
                vx.m_fNormalW = 0.0f;
                vx.m_vLodPosition = X.m_vecPosition;
                vx.m_fRefineWeight = 1.0f;
                vx.m_afTexCoords[0] = u;
                vx.m_afTexCoords[1] = aRange > 0.0f ? (a - aFirst) / aRange : 0.0f;
                vx.m_fBinormalW = fBinormalW;
                float W = fWindAmount * SampleCurve(WIND_AMOUNT, a);
                // The sign tells the two halves apart. The cross curve is read at w here, from
                // edge to edge, whereas a mesh frond reads it outward from the spine.
                if (w < 0.5f)
                    W = -W;
                if (nWind == 6)
                {
                    vx.m_fWindExtra1 = W * SampleCurve(WIND_CROSS, w);
                    vx.m_fWindExtra2 = 0.0f;
                    vx.m_fWindExtra3 = 0.0f;
                }
                else
                {
                    vx.m_fWindExtra1 = EncodePackedVector(point.m_vertex.m_matFrame.GetRow(2).Normalized());
                    vx.m_fWindExtra2 = W * SampleCurve(WIND_CROSS, w);
                    vx.m_fWindExtra3 = W;
                }
                std::copy(point.m_vertex.m_afWind, point.m_vertex.m_afWind + 12, vx.m_afWindData);
                // A whole row shares its spine point's anchor and wind data, so the row follows
                // the parent at one place.
                vx.m_vAnchor = point.m_vertex.m_vecPosition;
                vx.m_uiVertexId = 0;
                vx.m_uiColor = PackColor(a, X.m_fParameter, nullptr);
                CSkinSideRecord& side = skin.m_pSideRecords[nIndex];
                side = CSkinSideRecord();
                side.m_afTexCoords[0] = 0.0f;
                side.m_vGrowthReference = LumVector3{1.0f, 1.0f, 1.0f};
                side.m_fOcclusion = 1.0f;
                side.m_nBoneId = 0;
                side.m_afSurfaceCoords[0] = a;
                side.m_afSurfaceCoords[1] = 0.0f;
                side.m_afDetail[0] = X.m_vecSecond.x;
                side.m_afDetail[1] = X.m_vecSecond.y;
                side.m_afDetail[2] = X.m_vecSecond.z;
                side.m_pUserData = this;
                // This is the position on the parent's spine, unlike the surface coordinate above,
                // which runs from 0 to 1 along the frond.
                side.m_fBoneSource = point.m_fParentParameter;
                if (nPass == 0)
                    box.GrowToInclude(vx.m_vPosition);
            }
        }
    }
    SetBoundingBox(box);

    // Triangles, the back side winding opposite to the front.
    const uint64_t nCells = static_cast<uint64_t>(N - 1) * static_cast<uint64_t>(C - 1);
    skin.ReserveIndices(static_cast<uint32_t>(nCells * 6u * (bTwoSided ? 2u : 1u)));
    uint32_t w = 0;
    const bool bQuads = pModel != nullptr && pModel->GetLeafGeometryType();
    if (bQuads)
        skin.ReserveQuadIndices(static_cast<uint32_t>(nCells * 4u * (bTwoSided ? 2u : 1u)));
    else
        skin.ClearQuadIndices(true);
    uint32_t q = 0;
    for (int nPass = 0; nPass < (bTwoSided ? 2 : 1); ++nPass)
    {
        // Mirroring and the back side each reverse the winding, so together they cancel out.
        const bool bFlip = bMirrored != (nPass == 1);
        const uint32_t o = nPass == 0 ? 0u : static_cast<uint32_t>(nFront);
        for (size_t r = 0; r + 1 < N; ++r)
        {
            const uint32_t b0 = o + static_cast<uint32_t>(r * static_cast<size_t>(C));
            const uint32_t b1 = b0 + static_cast<uint32_t>(C);
            for (uint32_t j = 0; j + 1 < static_cast<uint32_t>(C); ++j)
            {
                // Two triangles per cell between rows b0 and b1. With three columns the first cell
                // gives (3, 0, 1) and (4, 3, 1), reversed (3, 1, 0) and (4, 1, 3). The quad list
                // further down covers the same cell in addition to the triangles, so both orders
                // must change together.
                const uint32_t t[6] = {b1 + j, b0 + j, b0 + j + 1, b1 + j + 1, b1 + j, b0 + j + 1};
                const uint32_t tf[6] = {b1 + j, b0 + j + 1, b0 + j, b1 + j + 1, b0 + j + 1, b1 + j};
                for (int k = 0; k < 6; ++k)
                    skin.m_pIndices[w++] = bFlip ? tf[k] : t[k];
                if (bQuads)
                {
                    const uint32_t qa[4] = {b1 + j + 1, b1 + j, b0 + j, b0 + j + 1};
                    const uint32_t qf[4] = {b1 + j + 1, b0 + j + 1, b0 + j, b1 + j};
                    for (int k = 0; k < 4; ++k)
                        skin.m_pQuadIndices[q++] = bFlip ? qf[k] : qa[k];
                }
            }
        }
    }
    skin.SetIndexCount(w);
    if (bQuads)
        skin.m_uiNumQuadIndices = q;
    const float fSmooth = GetFloatValue(SMOOTH);
    if (fSmooth != 0.0f)
        skin.ComputeNormals(fSmooth, bMirrored);
}

void CFrondNode::CopyMeshIndices(CNodeSkin& skin, const SMeshAsset& mesh, int nRow, bool bTwoSided) const
{
    skin.SetAnchor(LumVector3{}, false);
    const SMeshLod& lod = mesh.m_vLods[static_cast<size_t>(nRow)];
    const size_t nv = lod.m_vVertices.size();
    // The bound keeps the doubled count of a two-sided mesh within 32 bits. Returning here leaves
    // the skin without vertices, which BuildMeshFrond notices by comparing counts.
    if (nv > 0x1FFFFFFFu)
        return;
    const uint32_t uiCount = static_cast<uint32_t>(nv);
    skin.ReserveVertices(uiCount * (bTwoSided ? 2u : 1u));
    // Faces from a mesh file: one naming a vertex the row lacks is dropped.
    const CTreeModel* pModel = GetModel();
    DetailKinds::CopyMeshFaces(skin, lod, pModel != nullptr && pModel->GetLeafGeometryType(), bTwoSided, IsMirrored());
}

void CFrondNode::BuildMeshFrond(CNodeSkin& skin, float x)
{
    skin.ResetCounts();
    if (&skin == &m_sLod0.m_cFirst)
        m_sLod0.m_cSecond.ResetCounts();
    if (m_vFrondPoints.size() < 2)
        return;
    CTreeModel* pModel = GetModel();
    const SMeshAsset* pMesh = nullptr;
    int nRow = 0;
    if (m_nMeshId == -3)
        pMesh = FindMesh(-3);
    else
    {
        pMesh = FindMesh(m_nMeshId);
        nRow = ChooseMeshLod(pMesh, SampleCurve(LOD_MESH, x));
        if (nRow == -2)
        {
            // The switch to the built-in mesh is stored in the member, so it holds for later
            // builds too, until PrepareFrond chooses a mesh again.
            m_nMeshId = -3;
            pMesh = FindMesh(-3);
            nRow = 0;
        }
    }
    m_sLod0.m_nMeshLod = nRow;
    if (pMesh == nullptr || nRow < 0 || static_cast<size_t>(nRow) >= pMesh->m_vLods.size() || pModel == nullptr)
        return;
    const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(nRow)];
    const float* E = lod.m_afOrigExtents;
    // The box must be ordered on each axis and have some height; a flat mesh without depth is
    // accepted.
    if (!SMeshLod::IsRealBox(E) || !(E[0] <= E[3] && E[1] <= E[4] && E[2] <= E[5]) || E[4] - E[1] == 0.0f)
        return;
    // Checked here for every mesh, the built-in one too: a zero width leaves the skin empty.
    const float hw = std::max(std::fabs(lod.m_afExtents[0]), lod.m_afExtents[3]);
    const float Ymax = lod.m_afExtents[4], Ymin = lod.m_afExtents[1];
    if (!(hw > 0.0f) || !std::isfinite(hw))
        return;
    const bool bTwoSided = GetBoolValue(TWO_SIDED);
    CopyMeshIndices(skin, *pMesh, nRow, bTwoSided);
    const uint32_t nv = static_cast<uint32_t>(lod.m_vVertices.size());
    // The loops below write nv vertices per side without further checks, so a skin of another size
    // is emptied rather than filled.
    if (skin.m_uiNumVertices != nv * (bTwoSided ? 2u : 1u))
    {
        skin.ResetCounts();
        return;
    }
    const int nWind = GetWindMode();
    const bool bMirrored = IsMirrored();
    const size_t N = m_vFrondPoints.size();
    const float L = m_vFrondPoints.back().m_vertex.m_fLength - m_vFrondPoints.front().m_vertex.m_fLength;
    const float fAlignment = GetFloatValue(ALIGNMENT), fSpread = GetFloatValue(SPREAD);
    const float fWindAmount = GetFloatValue(WIND_AMOUNT);
    const float fHeight = GetFloatValue(SCALE_HEIGHT);
    const CNode* pParent = GetParentNode();
    const float fBinormalW =
        static_cast<float>(pParent != nullptr ? pParent->GetSeedId() : 0u) * (1.0f / 2147483648.0f);
    const LumVector3 firstZ = m_vFrondPoints.front().m_vertex.m_matFrame.GetRow(2);
    LumBoundingBox box;
    for (int nPass = 0; nPass < (bTwoSided ? 2 : 1); ++nPass)
    {
        const float I = nPass == 0 ? 1.0f : -1.0f;
        for (uint32_t iv = 0; iv < nv; ++iv)
        {
            const SMeshVertex& mv = lod.m_vVertices[iv];
            const float mx = mv.m_afPosition[0], y = mv.m_afPosition[1], z = mv.m_afPosition[2];
            // a. The segment of frond points at y.
            size_t t0 = 0, t1 = 0;
            float o = 0.0f;
            // A vertex at or below the base uses the first point for both ends; the negative part
            // is added further down as a shift along the spine.
            if (y <= 0.0f)
                t0 = t1 = 0;
            else if (y < 1.0f)
            {
                for (size_t i = 0; i + 1 < N; ++i)
                {
                    const float p0 = m_vFrondPoints[i].m_vertex.m_fParameter;
                    const float p1 = m_vFrondPoints[i + 1].m_vertex.m_fParameter;
                    // The search does not stop at the first hit, so a y exactly on a shared point
                    // takes the later segment. With parameters 0, 0.25, 1 and y = 0.25 the result
                    // is segment 1 with o = 0.
                    if (p0 <= y && y <= p1 && p0 < p1)
                    {
                        t0 = i;
                        t1 = i + 1;
                        o = (y - p0) / (p1 - p0);
                    }
                }
            }
            else if (y == 1.0f)
                t0 = t1 = N - 1;
            else
            {
                // Past the tip o exceeds 1, so the interpolations below extend the last segment in
                // a straight line.
                t0 = N - 2;
                t1 = N - 1;
                const float d = m_vFrondPoints[N - 1].m_vertex.m_fLength - m_vFrondPoints[N - 2].m_vertex.m_fLength;
                o = d > 0.0f ? ((y - 1.0f) * m_vFrondPoints[N - 1].m_vertex.m_fLength + d) / d : 1.0f;
            }
            const SFrondPoint& P0 = m_vFrondPoints[t0];
            const SFrondPoint& P1 = m_vFrondPoints[t1];
            // b-c. Rib samples.
            const LumVector3 vecAnchor = Lerp(P0.m_vertex.m_vecPosition, P1.m_vertex.m_vecPosition, o);
            const LumVector3 A = P0.m_vertex.m_matFrame.GetRow(2).Normalized();
            const float xp = bMirrored ? -mx : mx;
            // Converts the mesh's x into a position on the rib so that proportions survive. With
            // hw = 0.3, a top y of 1 and width settings of 1, a rib is 0.3 * L long; x = 0.15
            // gives F = 0.5 and lands 0.15 * L from the spine.
            const float F = std::fabs(xp) / hw * Ymax;
            SSpineVertex S0 = P0.m_vertex, S1 = P1.m_vertex;
            SampleSpinePolyline(S0, xp < 0.0f ? P0.m_vRight : P0.m_vLeft, F, nWind);
            SampleSpinePolyline(S1, xp < 0.0f ? P1.m_vRight : P1.m_vLeft, F, nWind);
            if (y < 0.0f)
            {
                S0.m_vecPosition += firstZ * (y * L);
                S1.m_vecPosition += firstZ * (y * L);
            }
            // e-f. Position and frame.
            const LumVector3 position = Lerp(S0.m_vecPosition, S1.m_vecPosition, o);
            LumMatrix3 R;
            for (int rr = 0; rr < 3; ++rr)
                R.SetRow(rr, Lerp(S0.m_matFrame.GetRow(rr), S1.m_matFrame.GetRow(rr), o));
            // Rows blended one by one are neither unit length nor perpendicular, so the frame is
            // repaired before it turns any vectors.
            R.Orthonormalize();
            // Brings the rib frame into the mesh's axes, with row 2 becoming the direction of the
            // mesh's depth. The left half needs another half turn because its rib frame is
            // opposite to the right one.
            R.RotateY(90.0f);
            if (xp >= 0.0f)
                R.RotateZ(180.0f);
            const uint32_t nIndex = iv + (nPass == 0 ? 0u : nv);
            CSkinVertex& vx = skin.m_pVertices[nIndex];
            vx.ResetForMesh();
            const LumVector3 n{mv.m_afNormal[0], mv.m_afNormal[1], mv.m_afNormal[2]};
            const LumVector3 t{mv.m_afTangent[0], mv.m_afTangent[1], mv.m_afTangent[2]};
            const LumVector3 b{mv.m_afBinormal[0], mv.m_afBinormal[1], mv.m_afBinormal[2]};
            vx.m_vNormal = R.Transform(n) * I;
            vx.m_vTangent = R.Transform(t) * I;
            vx.m_vBinormal = R.Transform(b);
            // g. Lighting.
            LumVector3 NL = vx.m_vNormal;
            if (fAlignment != 0.0f)
                NL = Lerp(NL, A, SampleCurve(ALIGNMENT, y) * fAlignment);
            if (fSpread != 0.0f)
                NL = Lerp(NL, (xp >= 0.0f ? vx.m_vTangent : vx.m_vTangent * -1.0f) * I,
                          F * fSpread * SampleCurve(SPREAD, y));
            if (!(NL == vx.m_vNormal) && NL.Length() > 0.0f && std::isfinite(NL.Length()))
                DetailKinds::TurnFrameToward(vx, NL.Normalized());
            if (bMirrored)
                vx.m_vTangent = vx.m_vTangent * -1.0f;
            // h-i.
            vx.m_vPosition = position + R.GetRow(2) * (L * z * fHeight * SampleCurve(SCALE_HEIGHT, y));
            vx.m_fOcclusion = 1.0f;
            vx.m_fNormalW = 0.0f;
            vx.m_afTexCoords[0] = mv.m_afTexcoord[0];
            vx.m_afTexCoords[1] = mv.m_afTexcoord[1];
            vx.m_vLodPosition = vx.m_vPosition;
            vx.m_fRefineWeight = 1.0f;
            vx.m_fBinormalW = fBinormalW;
            // j. Wind.
            const SWindData wind = InterpolateWindData(S0.m_afWind, S1.m_afWind, o, nWind);
            std::copy(wind.m_af, wind.m_af + 12, vx.m_afWindData);
            // Mesh vertices may lie below 0 or above 1, so the wind curve is read over the real
            // extent. With y from -0.2 to 1, y = 0.4 is read at 0.6 / 1.2 = 0.5.
            const float kq = Ymax - Ymin > 0.0f ? (y - Ymin) / (Ymax - Ymin) : 0.0f;
            float W = fWindAmount * SampleCurve(WIND_AMOUNT, kq);
            if (nWind == 6)
            {
                vx.m_fWindExtra1 = W * SampleCurve(WIND_CROSS, F);
                vx.m_fWindExtra2 = 0.0f;
                vx.m_fWindExtra3 = 0.0f;
            }
            else
            {
                if (xp < 0.0f)
                    W = -W;
                vx.m_fWindExtra2 = W * SampleCurve(WIND_CROSS, F);
                vx.m_fWindExtra1 = EncodePackedVector(A);
                vx.m_fWindExtra3 = W;
            }
            vx.m_vAnchor = vecAnchor;
            vx.m_uiVertexId = 0;
            // k. Colour.
            vx.m_uiColor = PackColor(y, F, mv.m_afColor);
            // l. Side record.
            CSkinSideRecord& side = skin.m_pSideRecords[nIndex];
            side = CSkinSideRecord();
            side.m_afTexCoords[0] = 0.0f;
            side.m_vGrowthReference = LumVector3{1.0f, 1.0f, 1.0f};
            side.m_fOcclusion = 1.0f;
            // ApplyParentPuffiness reads its curve at this coordinate, so it must be filled before
            // that call.
            side.m_afSurfaceCoords[0] = y;
            const LumVector3 g = Lerp(S0.m_vecSecond, S1.m_vecSecond, o);
            side.m_afDetail[0] = g.x;
            side.m_afDetail[1] = g.y;
            side.m_afDetail[2] = g.z;
            side.m_pUserData = this;
            side.m_fBoneSource = P0.m_fParentParameter + (P1.m_fParentParameter - P0.m_fParentParameter) * o;
            if (nPass == 0)
                box.GrowToInclude(vx.m_vPosition);
        }
    }
    SetBoundingBox(box);
    const float fSmooth = GetFloatValue(SMOOTH);
    if (fSmooth != 0.0f)
        skin.ComputeNormals(fSmooth, bMirrored);
    // Comes last so that it turns the normals left by the smoothing pass.
    ApplyParentPuffiness(skin);
}

void CFrondNode::ApplyParentPuffiness(CNodeSkin& skin)
{
    const float p = GetFloatValue(PUFFINESS_AMOUNT);
    LumVector3 anchor;
    if (!(p > 0.0f) || m_vFrondPoints.empty() || !GetAnchorByKind(GetEnumValue(PUFFINESS_ANCHOR), anchor))
        return;
    const LumVector3 fallback = m_vFrondPoints.front().m_vertex.m_matFrame.GetRow(2);
    const SLeafCurve curve = GetCurve(PUFFINESS_AMOUNT);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        LumVector3 dir = v.m_vPosition - anchor;
        // Next to the anchor the direction is unreliable or has no length at all, so the frond's
        // starting direction replaces it. The squared distance is compared, which avoids a square
        // root.
        if (dir.Dot(dir) < 0.001f * m_fFrondWidth)
            dir = fallback;
        dir = dir.Normalized();
        const LumVector3 axis = v.m_vNormal.Cross(dir);
        // Parallel or antiparallel vectors have no axis: the frame stays.
        if (!(axis.Length() > 1e-12f))
            continue;
        // The amount is the share of the way toward the outward direction: 80 degrees apart with
        // an amount of 0.5 and a curve value of 1 turns by 40. An amount above 1 overshoots.
        const float fAngle = DetailKinds::AngleBetween(v.m_vNormal, dir) * p *
                             curve.Sample(skin.m_pSideRecords[i].m_afSurfaceCoords[0]);
        LumMatrix3 R;
        R.RotateAxisAngle(axis.Normalized(), fAngle);
        // All three vectors get the same rotation, which keeps the vertex frame's angles intact.
        v.m_vNormal = R.Transform(v.m_vNormal);
        v.m_vBinormal = R.Transform(v.m_vBinormal);
        v.m_vTangent = R.Transform(v.m_vTangent);
    }
}
