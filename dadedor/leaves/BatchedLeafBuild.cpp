// Batched-leaf building: the parallel loop over the buckets that fills one skin per leaf type
// with a copy of the type's mesh per leaf, the per-leaf shaping (attachment, fallen leaves,
// orientation, weld, colour, deformation through the shared leaf builder) and the indices.
//
// Every direction is normalised safely: a zero fall direction culls the leaf, a zero
// unification or force direction turns nothing, so degenerate forces never give NaN.
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/LoopFailure.h"
#include "dadedor/node_core/SkinMemory.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSaturate.h"

using namespace BatchedLeafValue;

// What stays the same for the whole build, read on the calling thread before the loop.
struct CBatchedLeafNode::SBuildInputs
{
    // Filled once in BuildLeavesParallel and then only read, so all threads of the bucket loop
    // share it without locking. Anything that differs per leaf belongs in SLeafShaping, and
    // anything that differs per type geometry in SBuildCursor.
    bool bFlip = false, bWeld = false, bCross = false, bFixWinding = false, bActualSize = false;
    int nParentAnchor = 4, nPuffinessAnchor = 4, nUnification = 4;
    bool bAddMeshColor = false;
    bool bForcesAct = false;
    bool bQuads = false;
    bool bVertexColors = false;
    bool bShowDropped = false;
    int nWindType = 0;
    float fLodValue = 0.0f;
    float fSizeIncrease = 0.0f;
    bool abOffset[3] = {false, false, false};
    SLeafCurve windCurve, vertexCurve, foldCurve, twistCurve, droopCurve, seasonCurlCurve, seasonFoldCurve;
    SLeafCurve colorCurves[4];
    // The active force groups: force and strength.
    std::vector<std::pair<const CForceObject*, float>> vForces;
};

// The write position of one type geometry during the build.
struct CBatchedLeafNode::SBuildCursor
{
    // First vertex of the next leaf. It moves on only after a leaf has been built completely, so a
    // culled or failed leaf leaves no gap and the next one writes to the same place.
    uint32_t uiFirst = 0;
    // One bit per built leaf, 32 to a word; it grows only as far as the last flipped leaf, so
    // readers must check the size.
    std::vector<uint32_t> vFlipBits;
    uint32_t uiBuilt = 0;
    std::vector<SBatchedLeafRecord> vRecords;
};

namespace {

LumVector3 SafeNormal(const LumVector3& v)
{
    // A NaN length fails the first comparison and an infinite one the second, so both give the
    // zero vector like a zero length does. Callers compare the result with LumVector3{} to find
    // out that there is no direction.
    const float f = v.Length();
    return f > 0.0f && std::isfinite(f) ? v * (1.0f / f) : LumVector3{};
}

void GrowBounds(float afBounds[6], const LumVector3& p, float r)
{
    // Entries 0 to 2 are the minimum corner and 3 to 5 the maximum. A leaf at x = 2 with radius
    // 0.5 widens the x range to at least 1.5 .. 2.5. The caller must start the bounds inverted
    // (minimum FLT_MAX, maximum -FLT_MAX) so that the first leaf sets both corners.
    for (int k = 0; k < 3; ++k)
    {
        afBounds[k] = std::min(afBounds[k], p[k] - r);
        afBounds[k + 3] = std::max(afBounds[k + 3], p[k] + r);
    }
}

}  // namespace

void CBatchedLeafNode::BuildLeafIndices(const SMeshLod& lod, CNodeSkin& skin, int nCount, bool bFlip,
                                        const std::vector<uint32_t>& vFlipBits, bool bFixWinding) const
{
    // Index n and vertex count v are per leaf. Copy i owns the vertices i * v to (i + 1) * v - 1,
    // which holds only because BuildOneLeaf packs the built leaves without gaps and in the same
    // order as the flip bits.
    const uint32_t n = static_cast<uint32_t>(lod.m_vIndices.size());
    const uint32_t v = static_cast<uint32_t>(lod.m_vVertices.size());
    const uint32_t uiCount = static_cast<uint32_t>(std::max(nCount, 0));
    skin.ReserveIndices(uiCount * n);
    skin.m_uiIndicesPerInstance = n;
    // Leaf 37 looks at word 37 >> 5 = 1, bit 37 & 31 = 5. Ordinals past the end of the vector were
    // never flipped, so they read as false.
    const auto Flipped = [&](uint32_t i) {
        return bFlip && (i >> 5) < vFlipBits.size() && ((vFlipBits[i >> 5] >> (i & 31u)) & 1u) != 0;
    };
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        uint32_t* p = skin.m_pIndices + i * n;
        const bool bFlipped = Flipped(i);
        for (uint32_t t = 0; t + 2 < n; t += 3)
        {
            // A flip swaps the last two corners, which reverses the winding. With v = 4, the mesh
            // triangle 0, 1, 2 becomes 8, 9, 10 in leaf 2, or 8, 10, 9 when that leaf is flipped.
            p[t] = lod.m_vIndices[t] + i * v;
            p[t + 1] = lod.m_vIndices[bFlipped ? t + 2 : t + 1] + i * v;
            p[t + 2] = lod.m_vIndices[bFlipped ? t + 1 : t + 2] + i * v;
        }
        // Runs once the leaf's indices are in place and is limited to this leaf's own range, so
        // the leaves still to be written are not touched.
        if (bFixWinding && n >= 3)
            skin.FixTriangleWinding(true, nullptr, i * n, (i + 1) * n);
    }
    const CTreeModel* pModel = GetModel();
    // Quads are written only when the model's leaf geometry type asks for them. The same switch is
    // SBuildInputs::bQuads, which sets the quad counts in AddRecord, so the records and the skin
    // must keep using one condition.
    const uint32_t q = pModel != nullptr && pModel->GetLeafGeometryType() ? static_cast<uint32_t>(lod.m_vQuadIndices.size()) : 0u;
    if (q == 0)
    {
        skin.ClearQuadIndices(false);
        skin.m_uiQuadIndicesPerInstance = 0;
        return;
    }
    skin.ReserveQuadIndices(uiCount * q);
    skin.m_uiQuadIndicesPerInstance = q;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        uint32_t* p = skin.m_pQuadIndices + i * q;
        const bool bFlipped = Flipped(i);
        for (uint32_t t = 0; t + 3 < q; t += 4)
        {
            // Swapping the second and fourth corner reverses a quad without changing its
            // diagonals: 0, 1, 2, 3 becomes 0, 3, 2, 1.
            p[t] = lod.m_vQuadIndices[t] + i * v;
            p[t + 1] = lod.m_vQuadIndices[bFlipped ? t + 3 : t + 1] + i * v;
            p[t + 2] = lod.m_vQuadIndices[t + 2] + i * v;
            p[t + 3] = lod.m_vQuadIndices[bFlipped ? t + 1 : t + 3] + i * v;
        }
    }
}

// One leaf on its way through the build: what it reads and what each stage hands to the next.
// The stages run in a fixed order; every random draw keeps its place in the sequence.
struct CBatchedLeafNode::SLeafShaping
{
    // The members are references into the bucket's data, so the object must not outlive the
    // BuildOneLeaf call that makes it. The geometry is shared by all leaves of one type in a
    // bucket, and one thread at a time works on it.
    const CBatchedLeafNode& node;
    const SBuildInputs& in;
    SBatchedLeaf& leaf;
    SLeafTypeGeometry& geometry;
    const SChildPlacement& placement;
    CNode* pParent;
    const bool bFallen, bParentGeneration;
    const float fAttach, fAngle;

    // Attachment point, frames and radius on the parent.
    LumVector3 p, U;
    // M is the leaf's own frame, turned step by step by the later stages. A stays as the parent
    // gave it and serves as the reference for the radial direction and the forces.
    LumMatrix3 M, A;
    float r = 0.0f;
    // The leaf's random sequence and what it sets up.
    uint32_t nSeed = 0;
    // The running state behind nearly all draws of this leaf. A stage that takes one draw more or
    // less changes every random value after it.
    SRandomPosition R = 0;
    SLeafDeformParams params;
    bool bFlipDraw = false;
    // Ground normal under a fallen leaf (up otherwise), the radial direction, size and side.
    LumVector3 g{0.0f, 0.0f, 1.0f}, O;
    float S = 0.0f;
    bool bSide = false;
    // Orientation and deformation values.
    float a = 0.0f, fSky = 0.0f, fFold = 0.0f, fAlign = 0.0f, fFace = 0.0f, fSkySensitivity = 0.0f;
    float fUp = 0.0f, fRight = 0.0f, fOut = 0.0f, fDroop = 0.0f, fCurl = 0.0f, fDeformFold = 0.0f, fTwist = 0.0f;
    // The colour found under the leaf.
    LumVector3 c;

    SLeafShaping(const CBatchedLeafNode& n, const SBuildInputs& i, SBatchedLeaf& l, SLeafTypeGeometry& geo)
        : node(n), in(i), leaf(l), geometry(geo), placement(l.m_sPlacement), pParent(l.m_pParent),
          bFallen((l.m_ucFlags & SBatchedLeaf::FALLEN) != 0),
          bParentGeneration((l.m_ucFlags & SBatchedLeaf::PARENT_GENERATION) != 0),
          fAttach(l.m_sPlacement.m_fAbsolutePercent), fAngle(l.m_sPlacement.m_fAnglePercent)
    {
    }

    // Hands the running sequence to LeafValue by address, so the order of the Value calls is part
    // of the result. Moving, adding or dropping a call can change the look of existing leaves.
    float Value(int nIndex) { return node.LeafValue(nIndex, &R, leaf); }

    // The point, frames and radius on the parent; false (a failure) when it has none.
    bool Attach()
    {
        float fParameter = 0.0f;
        // The null test must stay on the left, since AttachOf dereferences the parent. A leaf
        // without an attachment counts as failed, unlike a fallen leaf that lands nowhere, which
        // is only flagged as culled.
        if (pParent == nullptr || !AttachOf(*pParent).FindAttachPoint(*pParent, fAttach, fAngle, placement.m_nAnchorIndex, p, M, A, fParameter,
                                                            r, &placement, pParent->GetSeedId(), node.m_pGenerator, true))
        {
            ++geometry.m_nFailed;
            return false;
        }
        U = M.Transform(LumVector3{0.0f, 0.0f, 1.0f});
        return true;
    }

    // The seed from the placement, then the first draws: wind phases, scale, side constant, flip.
    void DrawSeed(float fWidth)
    {
        // Wraps like two's complement: any stored seed is valid.
        nSeed = 3u * static_cast<uint32_t>(placement.m_nSeed) +
                static_cast<uint32_t>(LumSaturateInt((fAttach + fAngle) * 233.0f));
        // With placement seed 5, attach 0.75 and angle 0.25, nSeed is 3 * 5 + 233 = 248.
        // LandFallen and the vertex seed in BuildMesh derive from the same number, so this stage
        // has to come before them.
        FoldSeed(R, nSeed);
        params.m_fWindPhaseA = DrawRandom(R) * 100.0f;
        params.m_fWindPhaseB = DrawRandom(R) * 100.0f;
        // The braces matter: a braced list is evaluated from left to right, so the three reads use
        // the sequence in the order x, y, z. As function arguments in parentheses their order
        // would be unspecified. Only x takes the width factor.
        params.m_vecScale = LumVector3{Value(DEFORM_SCALE_X) * fWidth, Value(DEFORM_SCALE_Y), Value(DEFORM_SCALE_Z)};
        params.m_fRandomValue = DrawRandom(R);
        // The draw has its own statement so that it surely happens before the Value call; inside
        // one product the compiler could choose either order.
        const float d = DrawRandom(R);
        params.m_fSideConstant = Value(COLLISION_WEIGHT) * d;
        // Drawn even when flipping is switched off. The switch is tested where the draw is used,
        // so turning it on or off does not shift the later random values.
        bFlipDraw = DrawRandom(R) > 0.5f;
    }

    // A fallen leaf drops along gravity and the season wind onto a mesh force or the ground
    // plane; false (culled) when it lands nowhere or on too steep a slope.
    bool LandFallen()
    {
        // Spin and spread come from a second sequence, seeded 1000 further on, so these draws do
        // not advance R. This also makes the product with Value(FALLEN_SPREAD) below independent
        // of evaluation order, because its two factors use different sequences.
        SRandomPosition F = 0;
        FoldSeed(F, nSeed + 1000u);
        LumVector3 f{0.0f, 0.0f, -1.0f};
        if (in.bForcesAct)
            for (const auto& force : in.vForces)
                if (force.first->GetForceType() == CForceObject::FORCE_SEASON_WIND)
                    f += force.first->ComputeForce(force.second, p, LumMatrix3(), p, M, U, U);
        // A full turn in radians, -pi to pi, gives the sideways heading. With spread 1, a draw of
        // 0.5 and spin 0, the direction (0.5, 0, -1) normalises to about (0.447, 0, -0.894).
        const float fSpin = (2.0f * DrawRandom(F) - 1.0f) * 3.14159265f;
        const float fr = Value(FALLEN_SPREAD) * DrawRandom(F);
        f.x += std::cos(fSpin) * fr;
        f.y += std::sin(fSpin) * fr;
        f = SafeNormal(f);
        SMeshForceHit hit;
        if (f != LumVector3{} && in.bForcesAct)
            for (const auto& force : in.vForces)
                hit.Cast(*force.first, p, f);
        bool bCulled = f == LumVector3{};
        // As soon as one force was tested as a mesh, the meshes replace the ground plane: a miss
        // culls the leaf and does not fall back to z = 0.
        if (!bCulled && hit.bTested)
        {
            bCulled = !hit.bHit;
            if (hit.bHit)
            {
                p = hit.vecPoint;
                g = hit.vecNormal;
                // For a unit normal, g.z is the cosine of the slope: a limit of 0.5 culls leaves
                // on ground steeper than 60 degrees.
                bCulled = Value(FALLEN_SLOPE_LIMIT) > g.z;
            }
        }
        else if (!bCulled)
        {
            // Culls a fall more than 60 degrees away from straight down, which also keeps the
            // division by f.z below away from zero. From height 10 along (0.447, 0, -0.894) the
            // leaf travels about 11.18 units and lands at z = 0, 5 units to the side.
            bCulled = f.z > -0.5f;
            if (!bCulled)
                p = p - f * (p.z / f.z);
        }
        // Adding the components tests all three at once, since a NaN or an infinity in one of them
        // makes the sum non-finite.
        if (bCulled || !std::isfinite(p.x + p.y + p.z))
        {
            leaf.m_ucFlags |= SBatchedLeaf::CULLED;
            return false;
        }
        return true;
    }

    // Radial direction, wind parameters, size (false, a failure, when not positive), bounds,
    // and the frame turned to its side.
    bool SizeAndFrame(const SMeshLod& lod)
    {
        // Turning a copy of the parent's frame back by the angle fraction gives the outward
        // direction at the leaf; a fraction of 0.25 turns it by -90 degrees. A itself must stay
        // unchanged for ApplyForces.
        LumMatrix3 radial = A;
        radial.RotateZ(-360.0f * fAngle);
        O = radial.GetRow(0);
        bool bFlag = bParentGeneration;
        pParent->GetWindParameters(params.m_afWind, fAttach, placement.m_nAnchorIndex, bFlag);
        S = Value(SIZE);
        if (in.bActualSize)
            S *= lod.m_fOrigScale;
        // The factors multiply: size 2, parent scalar 0.5, placement scalar 1 and an increase of
        // 0.2 give 2 * 0.5 * 1 * 1.2 = 1.2.
        S *= pParent->GetSizeScalar() * placement.m_fSizeScalar * (1.0f + in.fSizeIncrease);
        if (!std::isfinite(S) || !(S > 0.0f))
        {
            ++geometry.m_nFailed;
            return false;
        }
        // Comes after the size test, so a failed leaf never widens the bounds, and after
        // LandFallen, so a fallen leaf counts at its landing point.
        GrowBounds(geometry.m_afBounds, p, S);
        M.RotateY(90.0f);
        // Side 1 is always turned round and side 0 never. Any other value turns the leaf only when
        // its normal points against the radial direction. bSide records the turn for the
        // orientation steps that follow.
        if (placement.m_nSide == 1)
        {
            M.RotateY(180.0f);
            bSide = true;
        }
        else if (placement.m_nSide != 0)
        {
            bSide = M.GetRow(2).Dot(O) < 0.0f;
            if (bSide)
                M.RotateY(180.0f);
        }
        return true;
    }

    // The orientation and deformation values, the season's curl and fold included.
    void ReadShapingValues()
    {
        a = Value(SENSITIVITY_PARENT_AMOUNT);
        LumVector3 sensitivityAnchor;
        if (a != 0.0f)
        {
            // Read into a local first, so a parent without this anchor leaves the geometry's value
            // alone. That value may then belong to an earlier leaf, which is why the amount is set
            // to 0 here.
            if (pParent->GetAnchorByKind(in.nParentAnchor, sensitivityAnchor))
                geometry.m_vecSensitivityAnchor = sensitivityAnchor;
            else
                a = 0.0f;
        }
        fSky = Value(LOCAL_SKY_INFLUENCE);
        fFold = Value(LOCAL_FOLD);
        fAlign = bParentGeneration ? 1.0f : Value(LOCAL_ALIGN);
        fFace = Value(LOCAL_FACE);
        fSkySensitivity = Value(SENSITIVITY_SKY);
        fUp = Value(FINAL_UP);
        fRight = Value(FINAL_RIGHT);
        fOut = Value(FINAL_OUT);
        fDroop = Value(SEASON_DROOP);
        if (fDroop != 0.0f)
            fDroop *= in.droopCurve.Sample(leaf.m_fSeason);
        fCurl = Value(DEFORM_CURL);
        const float fSeasonCurl = Value(SEASON_CURL);
        fDeformFold = Value(DEFORM_FOLD);
        const float fSeasonFold = Value(SEASON_FOLD);
        fTwist = Value(DEFORM_TWIST);
        if (fCurl != 0.0f || fSeasonCurl != 0.0f || fDeformFold != 0.0f || fSeasonFold != 0.0f)
        {
            // The season adds to the plain value: curl 0.2, season curl 0.5 and a curve value of
            // 0.6 give 0.5. For a fallen leaf with flatten 0.75 a quarter of that is kept, 0.125.
            fCurl += fSeasonCurl * in.seasonCurlCurve.Sample(leaf.m_fSeason);
            fDeformFold += fSeasonFold * in.seasonFoldCurve.Sample(leaf.m_fSeason);
            if (bFallen)
            {
                const float fKeep = 1.0f - Value(FALLEN_FLATTEN);
                fCurl *= fKeep;
                fDeformFold *= fKeep;
                fTwist *= fKeep;
            }
        }
        params.m_fVertexAmount = Value(VERTEX_AMOUNT);
        params.m_fVertexNoise = Value(VERTEX_NOISE);
    }

    // Unification, local orientation, then sensitivity (or a fallen leaf's jumble and turn to
    // the ground) and the final adjustments.
    void Orient()
    {
        LumVector3 anchor;
        // Kind 4 means no unification. An anchor exactly at the leaf gives no direction to compare
        // with, so it is skipped as well.
        if (in.nUnification != 4 && pParent->GetAnchorByKind(in.nUnification, anchor) && anchor != p)
        {
            const LumVector3 V = SafeNormal(p - anchor);
            if (V != LumVector3{})
            {
                const LumVector3 n = M.GetRow(2);
                // Turns the leaf round when its normal faces the anchor, so that normals point
                // away from it. bSide is toggled along with the frame because the local
                // orientation and the final adjustments below both read it.
                if (LeafFrame::Cosine(n, V) <= -1.0f || LeafFrame::Angle(n, V) > 90.0f)
                {
                    M.RotateY(180.0f);
                    bSide = !bSide;
                }
            }
        }
        LeafFrame::ApplyLocalOrientation(M, fSky, fFold, fAlign, fFace, bSide, O);
        if (!bFallen)
        {
            LeafFrame::ApplySensitivity(M, fSkySensitivity, a, p, S, geometry.m_vecSensitivityAnchor, false);
        }
        else
        {
            const float fJumble = Value(FALLEN_JUMBLE);
            // Replaces the final adjustments read in ReadShapingValues with random ones between
            // -jumble and +jumble. The three draws are in the order up, out, right, which differs
            // from the argument order of ApplyFinalAdjustments.
            fUp = (2.0f * DrawRandom(R) - 1.0f) * fJumble;
            fOut = (2.0f * DrawRandom(R) - 1.0f) * fJumble;
            fRight = (2.0f * DrawRandom(R) - 1.0f) * fJumble;
            fDroop = 0.0f;
            M.RotateY(-90.0f);
            const LumVector3 n = M.GetRow(2);
            // The angle is in degrees. A leaf whose normal already agrees with the ground to
            // within 0.001 is left as it is, and the jumble is applied afterwards on top of the
            // ground alignment.
            const float fTurn = LeafFrame::Angle(n, g);
            if (fTurn > 0.001f)
                LeafFrame::TurnAboutWorldAxis(M, LeafFrame::TurnAxis(n, g, M.GetRow(0)), fTurn);
        }
        LeafFrame::ApplyFinalAdjustments(M, fUp, fRight, fOut, fDroop, bSide, false);
    }

    // The direction forces turn a standing leaf's normal to.
    void ApplyForces()
    {
        if (bFallen || !in.bForcesAct)
            return;
        const LumVector3 Z = M.GetRow(2);
        LumVector3 sum;
        for (const auto& force : in.vForces)
        {
            const int nType = force.first->GetForceType();
            // These kinds do not bend a standing leaf: meshes and season wind are used by
            // LandFallen for leaves on their way to the ground.
            if (nType == CForceObject::FORCE_MESH || nType == CForceObject::FORCE_SEASON_LIGHT ||
                nType == CForceObject::FORCE_SEASON_WIND)
                continue;
            sum += force.first->ComputeForce(force.second, p, M, p, A, Z, A.GetRow(2));
        }
        // The forces are added to the normal before normalising, so their strength decides the
        // turn: normal (0, 0, 1) with a sum of (1, 0, 0) turns by 45 degrees. A sum that cancels
        // the normal exactly leaves no direction, and the leaf keeps its frame.
        const LumVector3 W = SafeNormal(Z + sum);
        const float fTurn = W != LumVector3{} ? LeafFrame::Angle(Z, W) : 0.0f;
        if (fTurn > 0.0000001f && std::isfinite(fTurn))
        {
            LeafFrame::TurnAboutWorldAxis(M, LeafFrame::TurnAxis(Z, W, M.GetRow(0)), fTurn);
            M.Orthonormalize();
        }
    }

    // Welds the leaf onto the parent's surface and takes the colour under it (else the
    // parent's anchor colour), then sinks a standing leaf.
    void WeldAndColour()
    {
        bool bFound = false;
        if (in.bWeld && !bFallen && !bParentGeneration)
            if (CNode* pSurface = AttachOf(*pParent).GetSurfaceNode(*pParent))
            {
                SLumRay ray;
                // The ray starts off the surface along the frame's second row and aims back at p.
                // With S = 2, r = 1 and a unit row it starts 2.5 away and reaches 3.5, so it also
                // finds a surface up to 1 unit behind p.
                ray.m_vecOrigin = p + M.GetRow(1) * (S * 0.5f + r * 1.5f);
                ray.m_vecDirection = SafeNormal(p - ray.m_vecOrigin);
                std::array<int32_t, 3> hint = {-1, 0, 0};
                FillLeafWeldHint(*pSurface, fAttach, hint);
                CSkinVertex hitVertex;
                SSkinHitRecord hit;
                if (ray.m_vecDirection != LumVector3{} &&
                    AttachOf(*pSurface).CastRayOnSkin(*pSurface, ray, hitVertex, hit, S + r * 1.5f, &hint))
                {
                    p = hitVertex.m_vPosition;
                    if (in.bVertexColors || in.nWindType == 8)
                    {
                        // The lowest byte is the first component: the colour word 0x00FF8000
                        // unpacks to about (0, 0.502, 1).
                        for (int k = 0; k < 3; ++k)
                            c[k] = static_cast<float>((hitVertex.m_uiColor >> (8 * k)) & 0xFFu) / 255.0f;
                        bFound = true;
                    }
                }
            }
        // Covers a leaf that is not welded as well as a ray that missed. When neither vertex
        // colours nor wind type 8 needs a colour, c stays unset and the lookup is saved.
        if (!bFound && (in.bVertexColors || in.nWindType == 8))
        {
            float afColor[3] = {0.0f, 0.0f, 0.0f};
            pParent->GetAnchorColor(afColor, fAttach, placement.m_nAnchorIndex, bParentGeneration, node.m_vecPosition);
            c = LumVector3{afColor[0], afColor[1], afColor[2]};
        }
        // Done after the weld, so the sink depth is measured from the surface that was hit and not
        // from the original attachment point.
        if (!bFallen)
            p = p - M.GetRow(1) * placement.m_fSink;
    }

    // Wind reference, scalar and direction; the flip bit of the leaf's ordinal among the built
    // ones; the colour values.
    void WindFlipAndColours(const SMeshAsset& mesh, SBuildCursor& cursor)
    {
        // Taken only now because the weld and the sink have moved p, and the wind direction below
        // likewise needs the finished frame M.
        params.m_vecWindReference = p;
        float fWind = Value(WIND_SCALAR) * (bFallen ? 0.05f : 1.0f);
        // A non-finite value becomes 0 before the clamp to -10 .. 10. A value of 12 gives 10 on a
        // standing leaf and 0.6 on a fallen one.
        params.m_fWindScalar = std::min(std::max(std::isfinite(fWind) ? fWind : 0.0f, -10.0f), 10.0f);
        params.m_windScalarCurve = in.windCurve;
        params.m_windCrossCurve = in.windCurve;
        params.m_fPackedWindDirection =
            LeafFrame::PackDirection(M.Transform(LumVector3{mesh.m_fWindX, mesh.m_fWindY, mesh.m_fWindZ}));
        if (in.bFlip && bFlipDraw)
        {
            // uiBuilt is still this leaf's own ordinal, because BuildOneLeaf raises it only at the
            // end. The bit may be set only after the last stage that can drop a leaf; otherwise it
            // would pass to the next leaf built.
            const uint32_t i = cursor.uiBuilt;
            if ((i >> 5) >= cursor.vFlipBits.size())
                cursor.vFlipBits.resize((i >> 5) + 1, 0u);
            cursor.vFlipBits[i >> 5] |= 1u << (i & 31u);
        }
        if (in.bVertexColors)
        {
            const int anValues[3] = {RED_VALUE, GREEN_VALUE, BLUE_VALUE};
            for (int k = 0; k < 3; ++k)
            {
                // The colour found under the leaf enters a channel only when that channel's style
                // is 1; other styles start from 0.
                params.m_vecBaseColor[k] = in.abOffset[k] ? c[k] : 0.0f;
                params.m_vecColorValues[k] = Value(anValues[k]);
                params.m_aColorCurves[k] = in.colorCurves[k];
            }
            params.m_fMeshContribution = Value(MESH_COLOR_CONTRIBUTION);
            params.m_bAddMeshColor = in.bAddMeshColor;
            params.m_aColorCurves[3] = in.colorCurves[3];
        }
        else if (in.nWindType == 8)
        {
            params.m_vecBaseColor = c;
        }
    }

    // The deformed copy of the mesh at the cursor; a fallen leaf rests on its lowest point
    // without wind; then the puffiness lighting.
    void BuildMesh(const SMeshAsset& mesh, const SMeshLod& lod, uint32_t uiFirst)
    {
        params.m_fSize = S;
        // S already contains the mesh's original scale when actual size is on (SizeAndFrame), so
        // the builder is told not to use it.
        params.m_bUseActualSize = false;
        params.m_bQuads = in.bQuads;
        params.m_nVertexSeed = static_cast<int32_t>(nSeed);
        params.m_vertexAmountCurve = in.vertexCurve;
        params.m_fCurl = fCurl;
        params.m_fFold = fDeformFold;
        params.m_foldCurve = in.foldCurve;
        // Must be the same condition as for the flip bit in WindFlipAndColours, so that the
        // vertices and the index order of a leaf agree.
        params.m_bFlipped = in.bFlip && bFlipDraw;
        params.m_fTwist = fTwist;
        params.m_twistCurve = in.twistCurve;
        params.m_pNode = pParent;
        params.m_bCross = in.bCross;
        CNodeSkin& skin = geometry.m_cFront;
        const uint32_t v = static_cast<uint32_t>(lod.m_vVertices.size());
        BuildDeformedLeafMesh(mesh, uiFirst, skin, 0.0f, lod, M, params, in.bVertexColors, true, in.nWindType);
        if (bFallen && v > 0)
        {
            uint32_t uiLowest = uiFirst;
            float fLowest = -FLT_MAX;
            for (uint32_t i = uiFirst; i < uiFirst + v; ++i)
            {
                CSkinVertex& vertex = skin.m_pVertices[i];
                for (float& w : vertex.m_afWindData)
                    w = 0.0f;
                // Depth is measured against the ground normal g, so on a slope the lowest vertex
                // is the one furthest into the slope, not the one with the smallest z.
                const float fDepth = -(vertex.m_vPosition + vertex.m_vAnchor).Dot(g);
                if (fDepth > fLowest)
                {
                    fLowest = fDepth;
                    uiLowest = i;
                }
            }
            // The whole leaf moves so that its lowest vertex lies exactly on the landing point,
            // sideways included. The shift needs the result of the full search, hence the second
            // loop, and it goes into the anchors only.
            const LumVector3 shift =
                p - (skin.m_pVertices[uiLowest].m_vPosition + skin.m_pVertices[uiLowest].m_vAnchor);
            for (uint32_t i = uiFirst; i < uiFirst + v; ++i)
                skin.m_pVertices[i].m_vAnchor += shift;
        }
        const float fParentPuffiness = Value(PARENT_PUFFINESS_AMOUNT);
        if (fParentPuffiness > 0.0f)
        {
            LumVector3 puffinessAnchor;
            if (pParent->GetAnchorByKind(in.nPuffinessAnchor, puffinessAnchor))
            {
                // Stored on the type geometry, where each leaf that gets here overwrites it; the
                // call below uses the local copy.
                geometry.m_vecPuffinessAnchor = puffinessAnchor;
                ApplyParentPuffiness(fParentPuffiness, p, puffinessAnchor, S, skin, uiFirst, v);
            }
        }
        const float fPuffiness = Value(PUFFINESS);
        if (fPuffiness > 0.0f)
            ApplyNormalPuffiness(fPuffiness, skin, uiFirst, v);
    }

    // The leaf's record for the caller: where its vertices and indices sit in the type geometry.
    void AddRecord(const SMeshLod& lod, uint32_t uiFirst, int nBucket, SBuildCursor& cursor) const
    {
        const uint32_t v = static_cast<uint32_t>(lod.m_vVertices.size());
        SBatchedLeafRecord record;
        record.m_pLeaf = &leaf;
        record.m_pGeometry = &geometry;
        record.m_vecPosition = p;
        record.m_matFrame = M;
        record.m_fSize = S;
        record.m_nFirstVertex = static_cast<int32_t>(uiFirst);
        record.m_nVertexCount = static_cast<int32_t>(v);
        // The leaf's ordinal follows from its first vertex: with v = 4 and uiFirst = 12 it is leaf
        // 3, and with 6 indices per leaf its triangles start at index 18. This matches the layout
        // that BuildLeafIndices writes later.
        const int32_t nOrdinal = v > 0 ? static_cast<int32_t>(uiFirst / v) : 0;
        record.m_nTriangleIndexCount = static_cast<int32_t>(lod.m_vIndices.size());
        record.m_nFirstTriangleIndex = nOrdinal * record.m_nTriangleIndexCount;
        record.m_nQuadIndexCount = in.bQuads ? static_cast<int32_t>(lod.m_vQuadIndices.size()) : 0;
        record.m_nFirstQuadIndex = nOrdinal * record.m_nQuadIndexCount;
        record.m_nBucket = nBucket;
        cursor.vRecords.push_back(record);
    }
};

// Returns true only for a leaf that occupies vertices. On false the cursor is unchanged, and the
// leaf is either counted as failed or flagged as culled. The space for its vertices must already
// be reserved in the front skin.
bool CBatchedLeafNode::BuildOneLeaf(const SBuildInputs& in, SBatchedLeaf& leaf, SLeafTypeGeometry& geometry,
                                    const SMeshAsset& mesh, const SMeshLod& lod, float fWidth, SBuildCursor& cursor,
                                    std::vector<SBatchedLeafRecord>* pOut, int nBucket) const
{
    SLeafShaping shaping(*this, in, leaf, geometry);
    if (!shaping.Attach())
        return false;
    shaping.DrawSeed(fWidth);
    if (shaping.bFallen && !shaping.LandFallen())
        return false;
    if (!shaping.SizeAndFrame(lod))
        return false;
    shaping.ReadShapingValues();
    shaping.Orient();
    shaping.ApplyForces();
    shaping.WeldAndColour();
    shaping.WindFlipAndColours(mesh, cursor);
    const uint32_t uiFirst = cursor.uiFirst;
    shaping.BuildMesh(mesh, lod, uiFirst);
    if (pOut != nullptr)
        shaping.AddRecord(lod, uiFirst, nBucket, cursor);
    // Advance both positions together and only here: the vertex offset and the ordinal have to
    // describe the same leaf for the flip bits, the records and the indices to match.
    cursor.uiFirst += static_cast<uint32_t>(lod.m_vVertices.size());
    ++cursor.uiBuilt;
    ++geometry.m_nBuilt;
    return true;
}

void CBatchedLeafNode::BuildLeavesParallel(std::vector<SBatchedLeafRecord>* pOut)
{
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr || m_pGenerator == nullptr)
        return;
    SBuildInputs in;
    const auto Bool = [&](int n) { LumProperty* p = Property(n); return p != nullptr && p->GetRawValue().m_ucBool != 0; };
    const auto Int = [&](int n) { LumProperty* p = Property(n); return p != nullptr ? p->GetInt() : 0; };
    // Takes the property's own curve, else the preset of its record. The result holds a plain
    // pointer, so the property's curve must stay alive and unchanged until the loop has ended.
    const auto Own = [&](int n) {
        SLeafCurve curve;
        const CSplineProperty* p = CurveProperty(n);
        curve.m_pGenerator = p != nullptr && p->m_pProfileCurve
                                 ? p->m_pProfileCurve.get()
                                 : &PresetProfileCurve(GetPropertyRecords()[static_cast<size_t>(n)].m_nProfilePreset);
        return curve;
    };
    in.bFlip = Bool(FLIP);
    in.bWeld = Bool(WELD);
    in.bCross = Bool(CROSS);
    in.bFixWinding = Bool(FIX_WINDING);
    in.bActualSize = Bool(USE_ACTUAL_SIZE);
    in.nParentAnchor = Int(SENSITIVITY_PARENT_ANCHOR);
    in.nPuffinessAnchor = Int(PARENT_PUFFINESS_ANCHOR);
    in.nUnification = Int(LOCAL_UNIFICATION);
    in.bAddMeshColor = Int(MESH_COLOR_STYLE) == 1;
    in.bQuads = pModel->GetLeafGeometryType();
    in.bVertexColors = pModel->m_bComputeVertexColors;
    in.nWindType = pModel->m_nWindStateType;
    in.fLodValue = pModel->GetResolutionLevel();
    in.fSizeIncrease = Own(SIZE_INCREASE).Sample(in.fLodValue);
    in.windCurve = Own(WIND_SCALAR);
    in.vertexCurve = Own(VERTEX_AMOUNT);
    in.foldCurve = Own(DEFORM_FOLD);
    in.twistCurve = Own(DEFORM_TWIST);
    in.droopCurve = Own(SEASON_DROOP);
    in.seasonCurlCurve = Own(SEASON_CURL);
    in.seasonFoldCurve = Own(SEASON_FOLD);
    if (in.bVertexColors)
    {
        const int anStyles[3] = {RED_STYLE, GREEN_STYLE, BLUE_STYLE};
        const int anValues[4] = {RED_VALUE, GREEN_VALUE, BLUE_VALUE, MESH_COLOR_CONTRIBUTION};
        for (int k = 0; k < 3; ++k)
            in.abOffset[k] = Int(anStyles[k]) == 1;
        for (int k = 0; k < 4; ++k)
            in.colorCurves[k] = Own(anValues[k]);
    }
    LumProperty* pAllow = m_pGenerator->FindProperty("Forces:Allow forces");
    // A generator without this property allows forces.
    const bool bAllow = pAllow == nullptr || pAllow->GetRawValue().m_ucBool != 0;
    const std::vector<CForceObject*>& vForces = pModel->GetForces();
    for (size_t i = 0; i < vForces.size(); ++i)
    {
        // Groups and forces are matched by index: group i belongs to the model's force i, so both
        // lists must keep the same order.
        const CSplineProperty* pGroup = m_pGenerator->GetForceGroupProperty(static_cast<int>(i));
        if (pGroup != nullptr && pGroup->m_bEnabled && vForces[i] != nullptr)
        {
            in.vForces.emplace_back(vForces[i], pGroup->m_fValue);
            // An enabled season light on its own does not make forces act. The list is filled even
            // when forces are not allowed, so its users have to test bForcesAct first.
            if (vForces[i]->GetForceType() != CForceObject::FORCE_SEASON_LIGHT)
                in.bForcesAct = bAllow;
        }
    }
    if (LumProperty* pSize = Property(SIZE))
        m_fLeafSize = static_cast<float>(pSize->GetFloat());

    const int nBuckets = static_cast<int>(m_vBuckets.size());
    // One list per bucket lets each thread append without a lock, as a bucket is handled by a
    // single thread.
    std::vector<std::vector<SBatchedLeafRecord>> vBucketRecords(pOut != nullptr ? m_vBuckets.size() : 0);
    CLoopFailure failure;
#pragma omp parallel for schedule(static)
    for (int b = 0; b < nBuckets; ++b)
    {
        // An exception must not leave the body of an OpenMP loop, and the reservation below can
        // throw. It is kept here and thrown again after the loop.
        failure.Run([&] {
            SLeafBucket& bucket = m_vBuckets[static_cast<size_t>(b)];
            for (size_t k = 0; k < bucket.m_vTypes.size() && k < m_vTypes.size(); ++k)
            {
                const SLeafType& type = m_vTypes[k];
                SLeafTypeGeometry& geometry = bucket.m_vTypes[k];
                CNodeSkin& front = geometry.m_cFront;
                // 1.
                for (CNodeSkin* pSkin : {&geometry.m_cFront, &geometry.m_cBack})
                {
                    pSkin->SetAnchor(LumVector3{}, false);
                    pSkin->m_bNoAnchor = true;
                }
                for (int c = 0; c < 3; ++c)
                {
                    geometry.m_afBounds[c] = FLT_MAX;
                    geometry.m_afBounds[c + 3] = -FLT_MAX;
                }
                // Counts and bounds are reset ahead of the early exits below, so a type that is
                // skipped does not keep the results of the previous build.
                geometry.m_nBuilt = geometry.m_nFailed = 0;
                geometry.m_cBack.ResetCounts();
                // 2 - 4. Mesh and level (the type table names no second mesh: no back skin).
                const SMeshAsset* pMesh = FindMesh(type.m_nMeshId);
                if (pMesh == nullptr || bucket.m_vLeaves.empty() || geometry.m_nAssigned == 0)
                {
                    front.ResetCounts();
                    continue;
                }
                int L = ChooseMeshLod(pMesh->m_bDraftIsSimple);
                if (L == -2)
                {
                    pMesh = &pModel->GetDefaultLeafMesh(0);
                    L = 0;
                }
                // A level past the end becomes the last one, and empty levels are passed over
                // towards level 0: with three levels, 5 becomes 2, and then 1 if level 2 is empty.
                // A mesh without levels gives -1 and ends in the test below.
                L = std::min(L, static_cast<int>(pMesh->m_vLods.size()) - 1);
                while (L > 0 && pMesh->m_vLods[static_cast<size_t>(L)].m_vVertices.empty())
                    --L;
                if (L < 0)
                {
                    front.ResetCounts();
                    continue;
                }
                const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(L)];
                bool bIndicesValid = !lod.m_vVertices.empty() && !lod.m_vIndices.empty();
                // An index outside the mesh would, after the i * v offset, reach into the next
                // leaf or past the end of the skin. One bad index therefore drops the whole type
                // from this bucket.
                for (uint32_t i : lod.m_vIndices)
                    bIndicesValid = bIndicesValid && i < lod.m_vVertices.size();
                for (uint32_t i : lod.m_vQuadIndices)
                    bIndicesValid = bIndicesValid && i < lod.m_vVertices.size();
                if (!bIndicesValid)
                {
                    front.ResetCounts();
                    continue;
                }
                // 5.
                float fWidth = 1.0f;
                if (type.m_nMeshId == -3 || pMesh == &pModel->GetDefaultLeafMesh(0))
                    fWidth = pModel->GetAssets().GetMaterialAspectRatio(type.m_nMaterialId);
                if (!std::isfinite(fWidth))
                    fWidth = 1.0f;
                // 7. Which leaves were removed (zero normal) before this rebuild.
                std::vector<uint8_t> vRemoved;
                if (pOut != nullptr)
                {
                    // The old vertices have to be read before the counts are reset and the new
                    // leaves overwrite them. Without an output list no removal is carried over.
                    vRemoved.resize(front.m_uiNumVertices);
                    for (uint32_t i = 0; i < front.m_uiNumVertices; ++i)
                        vRemoved[i] = front.m_pVertices[i].m_vNormal == LumVector3{} ? 1 : 0;
                }
                // 8.
                const uint32_t v = static_cast<uint32_t>(lod.m_vVertices.size());
                front.ResetCounts();
                // A count past 32 bits is refused as the storage it would need.
                const uint64_t uVertices = static_cast<uint64_t>(geometry.m_nAssigned) * v;
                if (uVertices > UINT32_MAX)
                    throw CSkinMemoryExceeded(static_cast<size_t>(uVertices) * sizeof(CSkinVertex), GetSkinMemoryLimit());
                // Reserves for every assigned leaf, since it is not yet known which will fail or
                // be culled. SetVertexCount below cuts the count to what was really written.
                front.ReserveVertices(static_cast<uint32_t>(uVertices));
                // 10, 11.
                SBuildCursor cursor;
                for (SBatchedLeaf& leaf : bucket.m_vLeaves)
                    if (leaf.m_nType == static_cast<int32_t>(k) && (leaf.m_ucFlags & SBatchedLeaf::CULLED) == 0)
                        BuildOneLeaf(in, leaf, geometry, *pMesh, lod, fWidth, cursor, pOut, b);
                front.SetVertexCount(cursor.uiFirst);
                // 12. Removed leaves stay removed.
                for (uint32_t i = 0; i < std::min<uint32_t>(cursor.uiFirst, static_cast<uint32_t>(vRemoved.size())); ++i)
                    if (vRemoved[i] != 0)
                    {
                        // The zero normal is also the mark that the next rebuild looks for, so it
                        // has to be cleared together with the position.
                        CSkinVertex& vertex = front.m_pVertices[i];
                        vertex.m_vPosition = vertex.m_vNormal = vertex.m_vBinormal = vertex.m_vTangent = LumVector3{};
                    }
                // 13.
                BuildLeafIndices(lod, front, static_cast<int>(cursor.uiBuilt), in.bFlip, cursor.vFlipBits, in.bFixWinding);
                for (SBatchedLeafRecord& record : cursor.vRecords)
                    record.m_pType = &type;
                if (pOut != nullptr)
                    vBucketRecords[static_cast<size_t>(b)].insert(vBucketRecords[static_cast<size_t>(b)].end(),
                                                                  cursor.vRecords.begin(), cursor.vRecords.end());
            }
        });
    }
    // Throws before the bounds and the caller's list are touched, so after a failed build both
    // still hold their earlier content, while the skins may be partly rebuilt.
    failure.Rethrow();
    // The node's bounds: the union of every type geometry's (min and max do not depend on the order).
    LumBoundingBox box;
    for (const SLeafBucket& bucket : m_vBuckets)
        for (const SLeafTypeGeometry& geometry : bucket.m_vTypes)
            if (geometry.BoundsValid())
            {
                box.GrowToInclude(LumVector3{geometry.m_afBounds[0], geometry.m_afBounds[1], geometry.m_afBounds[2]});
                box.GrowToInclude(LumVector3{geometry.m_afBounds[3], geometry.m_afBounds[4], geometry.m_afBounds[5]});
            }
    SetBoundingBox(box);
    if (pOut == nullptr)
        return;
    // One order for every thread count: by parent, then by the parent's placement.
    pOut->clear();
    for (const auto& v : vBucketRecords)
        pOut->insert(pOut->end(), v.begin(), v.end());
    // std::sort does not keep the order of equal elements, so the result is fully determined only
    // while each pair of parent index and ordinal belongs to one leaf.
    std::sort(pOut->begin(), pOut->end(), [](const SBatchedLeafRecord& a, const SBatchedLeafRecord& b) {
        if (a.m_pLeaf->m_uiParentIndex != b.m_pLeaf->m_uiParentIndex)
            return a.m_pLeaf->m_uiParentIndex < b.m_pLeaf->m_uiParentIndex;
        return a.m_pLeaf->m_uiOrdinal < b.m_pLeaf->m_uiOrdinal;
    });
    for (SBatchedLeafRecord& record : *pOut)
    {
        record.m_nMeshId = record.m_pType != nullptr ? record.m_pType->m_nMeshId : 0;
        record.m_nMeshLevel = 0;
    }
}
