// The processor wind of the legacy, VFX and Lumberyard types on hand-made vertices.
#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/wind/WindEvaluation.h"

namespace {

bool Finite(const LumVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The tolerance applies to each component separately, so the distance between the two points may
// be slightly larger than eps.
void ExpectNear(const LumVector3& a, const LumVector3& b, float eps, const char* what)
{
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// A legacy runtime block with wind along x at half strength and a tree of height 10.
SWindRuntimeLegacy LegacyRuntime()
{
    SWindRuntimeLegacy rt;
    float* v = rt.m_afValues;
    v[0] = 1.0f;
    v[SWindRuntimeLegacy::kStrength] = 0.5f;
    v[SWindRuntimeLegacy::kTime] = 3.0f;
    v[SWindRuntimeLegacy::kGlobalPhase] = 0.3f;
    v[SWindRuntimeLegacy::kGlobalDistance] = 0.5f;
    v[SWindRuntimeLegacy::kTreeHeight] = 10.0f;
    v[SWindRuntimeLegacy::kHeightExponent] = 1.5f;
    v[SWindRuntimeLegacy::kGlobalDirectionAdherence] = 0.05f;
    // Both levels get the same seven values, so a difference between them in a test comes from the
    // vertex or the options.
    for (int nBase : {int(SWindRuntimeLegacy::kBranch1), int(SWindRuntimeLegacy::kBranch2)})
    {
        v[nBase + 0] = 0.7f;
        v[nBase + 1] = 2.0f;
        v[nBase + 2] = 0.75f;
        v[nBase + 3] = 0.3f;
        v[nBase + 4] = 0.5f;
        v[nBase + 5] = 0.1f;
        v[nBase + 6] = 0.3f;
    }
    // The ten values rise from 0.2 to 1.1 and are all different, so reading the wrong slot changes
    // the result.
    for (int nBase : {int(SWindRuntimeLegacy::kLeaf1), int(SWindRuntimeLegacy::kLeaf2)})
        for (int i = 0; i < 10; ++i)
            v[nBase + i] = 0.2f + 0.1f * float(i);
    v[SWindRuntimeLegacy::kFrondRipplePhase] = 0.4f;
    v[SWindRuntimeLegacy::kFrondRippleDistance] = 0.2f;
    v[SWindRuntimeLegacy::kFrondRippleTile] = 3.0f;
    return rt;
}

// Builds a vertex that carries data for two branch levels: slots 0 and 1 hold the first, slots 2
// and 3 the second, each as a packed weight with phase offset followed by a packed direction. The
// first direction is y, at right angles to the wind along x.
SWindVertex BranchVertex(const LumVector3& p)
{
    SWindVertex v;
    v.m_vPosition = p;
    v.m_vNormal = {0, 1, 0};
    v.m_nKind = kWindKindBranch;
    v.m_afWind[0] = 500.25f;  // weight 0.5, phase offset 25
    v.m_afWind[1] = EncodePackedVector({0, 1, 0});
    v.m_afWind[2] = 300.5f;
    v.m_afWind[3] = EncodePackedVector({1, 0, 0});
    return v;
}

}  // namespace

TEST(WindEvaluation, SmoothTriangleWaveAndPackedPosition)
{
    // The wave has a period of 1 and runs from -1 at 0 through 0 at a quarter to 1 at the half.
    EXPECT_FLOAT_EQ(-1.0f, WindSmoothTriangleWave(0.0f));
    EXPECT_NEAR(0.0f, WindSmoothTriangleWave(0.25f), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, WindSmoothTriangleWave(0.5f));
    // A shift by three whole periods must not matter. The tolerance allows for the precision lost
    // in the larger argument.
    for (float x : {0.1f, 0.37f, 0.8f})
        EXPECT_NEAR(WindSmoothTriangleWave(x), WindSmoothTriangleWave(x + 3.0f), 1e-5f) << x;

    ExpectNear(DecodePackedPosition(10.5f), {-1.0f, 0.0f, 0.0f}, 1e-5f, "10.5");
    // The whole part is the radius in tenths: 37 gives 3.7. The fraction holds the angles and has
    // no influence on the length.
    EXPECT_NEAR(DecodePackedPosition(37.123f).Length(), 3.7f, 1e-5f);
    // The flag selects the second leaf group; geometry that is not a leaf keeps its kind whatever
    // the flag says.
    EXPECT_EQ(kWindKindLeaf2, WindKindOfGeometry(4, true));
    EXPECT_EQ(kWindKindFacingLeaf1, WindKindOfGeometry(5, false));
    EXPECT_EQ(kWindKindNone, WindKindOfGeometry(6, true));
    EXPECT_EQ(kWindKindBranch, WindKindOfGeometry(2, false));
}

TEST(WindEvaluation, LegacyOptionsOffLeavePositionAlone)
{
    const SWindRuntimeLegacy rt = LegacyRuntime();
    bool abOptions[kWindOptionCount] = {};
    SWindVertex v = BranchVertex({1, 2, 8});
    v.m_nKind = kWindKindNone;
    // Compared exactly, as a position that no motion touches must come back without rounding.
    EXPECT_EQ(v.m_vPosition, EvaluateLegacyWind(rt, abOptions, {}, v).m_vPosition);
    // Branch options without a style on either level add nothing.
    abOptions[kWindOptionBranch1Turbulence] = abOptions[kWindOptionBranch1Whip] = true;
    abOptions[kWindOptionBranch2OscComplex] = true;
    v.m_nKind = kWindKindBranch;
    EXPECT_EQ(v.m_vPosition, EvaluateLegacyWind(rt, abOptions, {}, v).m_vPosition);
}

// Checks how the global motion grows with height for a tree of height 10: nothing at z = 2.5, the
// full amount from z = 12.5 upwards.
TEST(WindEvaluation, LegacyGlobalMotionByHeight)
{
    SWindRuntimeLegacy rt = LegacyRuntime();
    bool abOptions[kWindOptionCount] = {};
    abOptions[kWindOptionGlobalWind] = true;
    const LumVector3 low{1, 0, 2.5f};  // a quarter of the height
    EXPECT_EQ(low, EvaluateLegacyWind(rt, abOptions, {}, BranchVertex(low)).m_vPosition);

    // At and above 1.25 H the full amount.
    const LumVector3 a = EvaluateLegacyWind(rt, abOptions, {}, BranchVertex({0, 0, 12.5f})).m_vPosition;
    const LumVector3 b = EvaluateLegacyWind(rt, abOptions, {}, BranchVertex({0, 0, 20.0f})).m_vPosition;
    EXPECT_NE(0.0f, a.x);
    // 12.5 and 20 receive the same shift, so the amount is capped and does not go on growing above
    // the tree.
    EXPECT_FLOAT_EQ(a.x, b.x);
    // Without the shape option the motion is sideways and leaves z as it is.
    EXPECT_FLOAT_EQ(20.0f, b.z);

    abOptions[kWindOptionGlobalPreserveShape] = true;
    const LumVector3 p{3, 4, 15};
    // With the option on, the moved point is brought back to its old distance from the origin: for
    // (3, 4, 15) that is the root of 250, about 15.81.
    EXPECT_NEAR(p.Length(), EvaluateLegacyWind(rt, abOptions, {}, BranchVertex(p)).m_vPosition.Length(), 1e-4f);

    // A tree of zero height has no global motion (and no NaN).
    rt.m_afValues[SWindRuntimeLegacy::kTreeHeight] = 0.0f;
    // The height is a divisor, so zero has to be caught before it is used. The shape option is
    // still on and must not alter the point either.
    EXPECT_EQ(p, EvaluateLegacyWind(rt, abOptions, {}, BranchVertex(p)).m_vPosition);
}

TEST(WindEvaluation, LegacyBranchStylesMoveFinitely)
{
    const SWindRuntimeLegacy rt = LegacyRuntime();
    struct SCase
    {
        const char* m_pszName;
        // Unused places are filled with -1, which the loop below skips.
        int m_anOptions[3];
    };
    // Turbulence, whip and complex oscillation are combined with a base style in each row, since
    // they add nothing alone.
    const SCase cases[] = {
        {"simple", {kWindOptionBranch1Simple, -1, -1}},
        {"directional with turbulence", {kWindOptionBranch1Directional, kWindOptionBranch1Turbulence, -1}},
        {"frond style with whip", {kWindOptionBranch1DirectionalFrond, kWindOptionBranch1Whip, -1}},
        {"complex oscillation, two levels", {kWindOptionBranch1Simple, kWindOptionBranch1OscComplex, kWindOptionBranch2Directional}},
    };
    const LumVector3 p{1, 1, 5};
    for (const SCase& c : cases)
    {
        bool abOptions[kWindOptionCount] = {};
        for (int n : c.m_anOptions)
            if (n >= 0)
                abOptions[n] = true;
        const LumVector3 q = EvaluateLegacyWind(rt, abOptions, {2, 3, 0}, BranchVertex(p)).m_vPosition;
        EXPECT_TRUE(Finite(q)) << c.m_pszName;
        EXPECT_NE(p, q) << c.m_pszName;
    }
    // Simple style moves along the level's direction only.
    bool abSimple[kWindOptionCount] = {};
    abSimple[kWindOptionBranch1Simple] = true;
    const SWindVertex v = BranchVertex(p);
    const LumVector3 d = EvaluateLegacyWind(rt, abSimple, {}, v).m_vPosition - p;
    // Checked before the direction, because a vertex that did not move would pass the next test
    // too.
    EXPECT_GT(d.Length(), 1e-3f);
    // The cross product of parallel vectors is zero, so this proves that the shift has no part
    // outside the level's direction.
    EXPECT_NEAR(0.0f, d.Cross(DecodePackedVector(v.m_afWind[1])).Length(), 1e-6f);
}

TEST(WindEvaluation, LegacyFrondAndLeafMotion)
{
    const SWindRuntimeLegacy rt = LegacyRuntime();
    bool abOptions[kWindOptionCount] = {};
    abOptions[kWindOptionFrondRippleOneSided] = true;
    SWindVertex frond = BranchVertex({0, 0, 5});
    frond.m_nKind = kWindKindFrond;
    // With the normal along z the ripple shows up in z alone, so one coordinate is enough to
    // check.
    frond.m_vNormal = {0, 0, 1};
    frond.m_afWind[7] = 1.0f;
    frond.m_afTexCoords[1] = 0.5f;
    // The phase gains 0.75 exactly below u = 0.5.
    const float psi = 0.4f * 0.5f * 3.0f;
    frond.m_afTexCoords[0] = 0.5f;
    // The phase is ripple phase times v times tiling, 0.4 * 0.5 * 3 = 0.6. The wave at that point,
    // times the ripple distance of 0.2, is added to the height of 5.
    EXPECT_NEAR(5.0f + WindSmoothTriangleWave(psi) * 0.2f, EvaluateLegacyWind(rt, abOptions, {}, frond).m_vPosition.z, 1e-6f);
    frond.m_afTexCoords[0] = 0.49f;
    // On the other side the phase is 0.6 + 0.75 = 1.35. The offset is not a whole period, so the
    // two halves of the frond move differently.
    EXPECT_NEAR(5.0f + WindSmoothTriangleWave(psi + 0.75f) * 0.2f, EvaluateLegacyWind(rt, abOptions, {}, frond).m_vPosition.z, 1e-6f);

    // Tumble keeps the distance to the anchor; a vertex at its anchor stays.
    bool abLeaf[kWindOptionCount] = {};
    // The options belong to the second leaf group and must match the vertex kind set below; a leaf
    // of the first group would ignore them.
    abLeaf[kWindOptionLeafTumble2] = abLeaf[kWindOptionLeafTwitch2] = abLeaf[kWindOptionLeafOcclusion2] = true;
    SWindVertex leaf;
    leaf.m_nKind = kWindKindFacingLeaf2;
    leaf.m_vAnchor = {2, 1, 6};
    leaf.m_vPosition = {2.3f, 1.1f, 6.4f};
    leaf.m_afWind[9] = 1.0f;
    leaf.m_afWind[10] = 0.0f;
    leaf.m_afWind[11] = 0.6f;
    leaf.m_afWind[12] = 0.8f;
    const LumVector3 q = EvaluateLegacyWind(rt, abLeaf, {1, 2, 3}, leaf).m_vPosition;
    EXPECT_NE(leaf.m_vPosition, q);
    // Tumble and twitch are rotations about the anchor, so the distance, the root of 0.26 or about
    // 0.51, may not change.
    EXPECT_NEAR((leaf.m_vPosition - leaf.m_vAnchor).Length(), (q - leaf.m_vAnchor).Length(), 1e-5f);
    // At the anchor there is no arm to rotate, so the vertex has to stay, apart from rounding.
    leaf.m_vPosition = leaf.m_vAnchor;
    ExpectNear(leaf.m_vAnchor, EvaluateLegacyWind(rt, abLeaf, {1, 2, 3}, leaf).m_vPosition, 1e-6f, "at anchor");
}

namespace {

// A VFX runtime block with wind along x at strength s, a tree of height 20.
SWindRuntimeVfx VfxRuntime(float s)
{
    SWindRuntimeVfx rt;
    float* v = rt.m_afValues;
    v[0] = 1.0f;
    v[SWindRuntimeVfx::kStrength] = s;
    v[SWindRuntimeVfx::kInverseHeight] = 1.0f / 20.0f;
    for (int k = 0; k < 4; ++k)
        v[SWindRuntimeVfx::kLongestBranch + k] = 10.0f;
    // One record of seven values serves the shared bend, the frond motion and the four branch
    // levels. Slot 3 is the start.
    const float record[7] = {0.3f, -0.2f, 0.5f, 0.05f, 0.4f, 0.3f, 0.2f};
    for (int i = 0; i < 7; ++i)
    {
        v[SWindRuntimeVfx::kShared + i] = record[i];
        v[SWindRuntimeVfx::kFrond + i] = record[i];
        for (int k = 0; k < 4; ++k)
            v[SWindRuntimeVfx::kLevel1 + SWindRuntimeVfx::kLevelStride * k + i] = record[i];
    }
    // Must follow the loop, which has just written 0.05 here. With a start of 0 the shared bend
    // works from the ground up.
    v[SWindRuntimeVfx::kShared + 3] = 0.0f;  // start
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 10; ++i)
            v[SWindRuntimeVfx::kLeaf1 + SWindRuntimeVfx::kLeafStride * g + i] = 0.1f + 0.05f * float(i);
    return rt;
}

// Packs a position the way DecodePackedPosition reads it (radius tenths and two angles).
float PackPosition(float fRadiusTenths, float fFraction)
{
    // The fraction has to stay below 1, otherwise it would spill into the radius.
    return fRadiusTenths + fFraction;
}

SWindVertex VfxBranchVertex()
{
    SWindVertex v;
    v.m_nKind = kWindKindBranch;
    v.m_vPosition = {0.5f, 0.2f, 8.0f};
    // Normal, binormal and tangent are unit vectors at right angles, so a change in the normal's
    // length after bending would be an error of the evaluation.
    v.m_vNormal = {0, 1, 0};
    v.m_vBinormal = {1, 0, 0};
    v.m_vTangent = {0, 0, 1};
    v.m_afWind[0] = PackPosition(0.0f, 0.5f);    // level-1 anchor at the origin
    v.m_afWind[4] = EncodePackedVector({0, 0, 1});
    v.m_afWind[8] = 5.0f;                        // level-1 weight 0.5
    return v;
}

}  // namespace

TEST(WindEvaluation, VfxKindsAndChain)
{
    const SWindVfxOptions options;
    const SWindRuntimeVfx rt = VfxRuntime(0.6f);
    SWindVertex none = VfxBranchVertex();
    none.m_nKind = kWindKindNone;
    const SWindResult r0 = EvaluateVfxWind(rt, options, {}, none);
    EXPECT_EQ(none.m_vPosition, r0.m_vPosition);
    EXPECT_EQ(none.m_vNormal, r0.m_vNormal);

    // Level weights 0: the shared bend alone, which keeps the distance from the origin.
    SWindVertex shared = VfxBranchVertex();
    shared.m_afWind[8] = 0.0f;
    const SWindResult rs = EvaluateVfxWind(rt, options, {}, shared);
    EXPECT_NE(shared.m_vPosition, rs.m_vPosition);
    // The shared bend is a rotation about the origin, so the distance of about 8.02 is kept
    // although the point moves.
    EXPECT_NEAR(shared.m_vPosition.Length(), rs.m_vPosition.Length(), 1e-4f);
    EXPECT_NEAR(1.0f, rs.m_vNormal.Length(), 1e-4f);

    // One level bend on top differs from the shared bend alone; both noises stay finite.
    for (bool bFast : {false, true})
    {
        SWindVfxOptions o;
        o.m_bFastNoise = bFast;
        const SWindResult r1 = EvaluateVfxWind(rt, o, {1, 2, 0}, VfxBranchVertex());
        EXPECT_TRUE(Finite(r1.m_vPosition) && Finite(r1.m_vNormal)) << bFast;
        // Both sides use the same noise and the same offset, and differ in the level-1 weight
        // alone, so the difference is the level's own bend.
        EXPECT_NE(EvaluateVfxWind(rt, o, {1, 2, 0}, shared).m_vPosition, r1.m_vPosition) << bFast;
    }
}

TEST(WindEvaluation, VfxDegenerateInputsGiveNoNaN)
{
    const SWindVfxOptions options;
    // A level whose longest branch is 0, a zero height, wind straight up (dot products at 1).
    SWindRuntimeVfx rt = VfxRuntime(1.0f);
    rt.m_afValues[SWindRuntimeVfx::kLongestBranch + 0] = 0.0f;
    rt.m_afValues[0] = 0.0f;
    // As a float this is the next value above 1. A dot product with the upward branch direction
    // can then exceed 1, where an arc cosine gives NaN unless its argument is limited.
    rt.m_afValues[2] = 1.0000001f;
    const SWindVertex v = VfxBranchVertex();
    const SWindResult r = EvaluateVfxWind(rt, options, {}, v);
    EXPECT_TRUE(Finite(r.m_vPosition) && Finite(r.m_vNormal));

    rt = VfxRuntime(0.5f);
    rt.m_afValues[SWindRuntimeVfx::kInverseHeight] = 0.0f;
    SWindVertex flat = VfxBranchVertex();
    flat.m_afWind[8] = 0.0f;
    // With an inverse height of 0 the shared bend has no height to act on, and the level weight of
    // 0 removes the other bend, so nothing may move.
    EXPECT_EQ(flat.m_vPosition, EvaluateVfxWind(rt, options, {}, flat).m_vPosition);

    // A frond vertex 0.0005 from its anchor is not moved by the frond motion.
    SWindVertex frond = flat;
    frond.m_nKind = kWindKindFrond;
    frond.m_vAnchor = {0, 0, 0.2f};
    frond.m_vPosition = {0, 0.0005f, 0.2f};
    frond.m_afWind[13] = 1.0f;
    // The arm from anchor to vertex is too short to give a reliable direction, so the motion has
    // to skip it and return the position exactly.
    EXPECT_EQ(frond.m_vPosition, EvaluateVfxWind(rt, options, {}, frond).m_vPosition);
}

TEST(WindEvaluation, VfxLeafTurnsAboutBentAnchor)
{
    const SWindRuntimeVfx rt = VfxRuntime(1.0f);
    SWindVertex leaf = VfxBranchVertex();
    leaf.m_nKind = kWindKindLeaf1;
    leaf.m_vAnchor = {0.5f, 0.2f, 8.0f};
    leaf.m_vPosition = {0.7f, 0.2f, 8.3f};
    leaf.m_afWind[12] = 0.5f;
    // This direction lies between y and z, parallel neither to the wind nor to the vertical. Those
    // two special cases follow at the end of the test.
    leaf.m_afWind[13] = EncodePackedVector(LumVector3{0, 1, 1}.Normalized());
    leaf.m_afWind[15] = 0.3f;
    SWindVertex anchor = VfxBranchVertex();
    anchor.m_vPosition = leaf.m_vAnchor;
    // A branch vertex placed at the leaf's anchor shows where the branch bends carry that anchor.
    const LumVector3 aBent = EvaluateVfxWind(rt, SWindVfxOptions{}, {}, anchor).m_vPosition;
    const LumVector3 q = EvaluateVfxWind(rt, SWindVfxOptions{}, {}, leaf).m_vPosition;
    // The leaf first follows its anchor and then turns about it, so its distance to the bent
    // anchor stays at the root of 0.13, about 0.36. Measured from the old anchor it would not.
    EXPECT_NEAR((leaf.m_vPosition - leaf.m_vAnchor).Length(), (q - aBent).Length(), 1e-4f);

    // A leaf parallel to the wind and one pointing up stay finite.
    for (const LumVector3& dir : {LumVector3{1, 0, 0}, LumVector3{0, 0, 1}})
    {
        // Wind is along x, so the first direction leaves no plane between leaf and wind, from
        // which a rotation axis could be taken.
        leaf.m_afWind[13] = EncodePackedVector(dir);
        EXPECT_TRUE(Finite(EvaluateVfxWind(rt, SWindVfxOptions{}, {}, leaf).m_vPosition));
    }
}

TEST(WindEvaluation, LumberyardSwayAndBending)
{
    SWindRuntimeLumberyard rt;
    float* v = rt.m_afValues;
    v[0] = 1.0f;
    // The bending and both amplitudes below are not zero, so the calm result depends on the
    // strength alone.
    v[SWindRuntimeLumberyard::kStrength] = 0.0f;
    v[SWindRuntimeLumberyard::kTime] = 2.0f;
    v[SWindRuntimeLumberyard::kBending] = 5.0f;
    v[SWindRuntimeLumberyard::kBranchAmplitude] = -0.1f;
    v[SWindRuntimeLumberyard::kEdgesAmplitude] = 0.1f;
    v[SWindRuntimeLumberyard::kDetailFrequency] = 5.0f;
    // 0.02 is one over a height of 50. Together with the other settings these are the values the
    // fan writes for a model without geometry.
    v[SWindRuntimeLumberyard::kInverseHeight] = 0.02f;
    SWindVertex vertex;
    vertex.m_vPosition = {1, 2, 10};
    vertex.m_vNormal = {0, 0, 1};
    // No strength: no sway amplitude, no bending; the position comes back (up to rounding).
    ExpectNear(vertex.m_vPosition, EvaluateLumberyardWind(rt, {}, vertex).m_vPosition, 1e-4f, "calm");

    // v still points into the same block, so the next evaluation sees the new strength with
    // everything else unchanged.
    v[SWindRuntimeLumberyard::kStrength] = 1.0f;
    const LumVector3 q = EvaluateLumberyardWind(rt, {}, vertex).m_vPosition;
    EXPECT_TRUE(Finite(q));
    EXPECT_GT(q.x, vertex.m_vPosition.x);  // bent downwind
    // Every kind moves the same way.
    vertex.m_nKind = kWindKindLeaf2;
    // The kind is the sole difference between the two calls, so the results have to agree exactly.
    EXPECT_EQ(q, EvaluateLumberyardWind(rt, {}, vertex).m_vPosition);
}
