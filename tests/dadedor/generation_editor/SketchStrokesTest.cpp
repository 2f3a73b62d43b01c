// Sketch strokes without a display: capture from scripted mouse paths, hover, smoothing and the
// measures of single strokes and levels.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dadedor/generation_editor/SketchStrokes.h"

namespace {

// A press at start (a fresh hover pass), moves through the points, a release.
SSketchStroke* Draw(CSketchStrokes& sketch, LumVector2 start, const std::vector<LumVector2>& vPath)
{
    // A press that finds nothing near leaves no current stroke. The moves and the release are
    // still sent then, as they would be with a real mouse, and the function returns null.
    sketch.m_pHoverStroke = nullptr;
    sketch.m_vecMouse = start;
    sketch.UpdateHover(&sketch.GetRoot());
    sketch.BeginStroke();
    // Kept here because FinishStroke sets m_pCurrentStroke back to null.
    SSketchStroke* pStroke = sketch.m_pCurrentStroke;
    for (LumVector2 point : vPath)
    {
        sketch.m_vecMouse = point;
        sketch.ExtendStroke();
    }
    sketch.FinishStroke();
    return pStroke;
}

// n points from a, one unit and a little apart, along the direction d.
std::vector<LumVector2> Line(LumVector2 a, LumVector2 d, int n)
{
    // The point a itself is left out, as the press supplies it. At 1.1 units each point passes the
    // one-unit spacing, so a stroke drawn this way has n + 1 points and is 1.1 x n long if d has
    // length 1.
    std::vector<LumVector2> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(a + d * (1.1f * static_cast<float>(i)));
    return v;
}

// A quarter circle of radius r from (0, r) turning clockwise: sideways at first, then down.
std::vector<LumVector2> Arc(LumVector2 centre, float r, int n, float fSign)
{
    std::vector<LumVector2> v;
    for (int i = 1; i <= n; ++i)
    {
        // Runs up to a quarter turn and skips the angle 0, which is the press. With fSign -1 the
        // path is mirrored: it starts below the centre and curves up. The last point is level with
        // the centre, r to its right.
        const float a = 1.5707963f * static_cast<float>(i) / static_cast<float>(n);
        v.push_back({centre.x + r * std::sin(a), centre.y + fSign * r * std::cos(a)});
    }
    return v;
}

TEST(SketchStrokes, GroundLineGivesThePositionFromItsMiddle)
{
    // The ground line runs from -10 to 10 and the position is |x| / 10, so both sides give the
    // same value: 5 and -5 are both 0.5.
    struct
    {
        float x;
        float fPosition;
    } aCases[] = {{5.0f, 0.5f}, {0.0f, 0.0f}, {10.0f, 1.0f}, {-10.0f, 1.0f}, {-5.0f, 0.5f}};
    for (const auto& c : aCases)
    {
        CSketchStrokes sketch;
        // Pressed 0.2 above the line and released without a move, which leaves a stroke of one
        // point, moved onto the line.
        SSketchStroke* pStroke = Draw(sketch, {c.x, 0.2f}, {});
        ASSERT_NE(pStroke, nullptr) << c.x;
        EXPECT_NEAR(pStroke->m_fPosition, c.fPosition, 1e-5f) << c.x;
        EXPECT_EQ(pStroke->m_nLevel, 1);
        EXPECT_EQ(pStroke->m_pParent, &sketch.GetRoot());
        EXPECT_FLOAT_EQ(pStroke->m_vPoints[0].y, 0.0f) << "starts on the hover point";
    }
}

TEST(SketchStrokes, PressAwayFromEveryStrokeStartsNothing)
{
    CSketchStrokes sketch;
    // The reach is strict: a distance of exactly 1 misses and 0.99, tried below, hits. The five
    // moves after the miss must not start a stroke either.
    EXPECT_EQ(Draw(sketch, {0.0f, 1.0f}, Line({0.0f, 1.0f}, {0.0f, 1.0f}, 5)), nullptr) << "1 unit is outside";
    EXPECT_TRUE(sketch.GetRoot().m_vChildren.empty());
    EXPECT_NE(Draw(sketch, {0.0f, 0.99f}, {}), nullptr);
}

TEST(SketchStrokes, TiesGoToTheLaterCandidate)
{
    CSketchStrokes sketch;
    SSketchStroke* pTrunk = Draw(sketch, {0.0f, 0.0f}, Line({0.0f, 0.0f}, {0.0f, 1.0f}, 10));
    ASSERT_NE(pTrunk, nullptr);
    // The shared point (0, 0): the ground line and the trunk's first segment are both at 0.
    sketch.m_pHoverStroke = nullptr;
    // UpdateHover is called here without BeginStroke, so the hover result can be read without
    // adding a stroke. Because the stroke wins the tie against the ground line, a press at a
    // trunk's foot draws a branch and not a second trunk.
    sketch.m_vecMouse = {0.0f, 0.0f};
    sketch.UpdateHover(&sketch.GetRoot());
    EXPECT_EQ(sketch.m_pHoverStroke, pTrunk);
    EXPECT_EQ(sketch.m_nHoverSegment, 0);
    // A branch from the trunk's middle has level 2 and a position along the trunk.
    SSketchStroke* pBranch = Draw(sketch, {0.3f, 5.5f}, Line({0.0f, 5.5f}, {0.7071f, 0.7071f}, 8));
    ASSERT_NE(pBranch, nullptr);
    EXPECT_EQ(pBranch->m_pParent, pTrunk);
    EXPECT_EQ(pBranch->m_nLevel, 2);
    // The trunk is 10 x 1.1 = 11 long and the branch leaves it at 5.5, so the position is about
    // 0.5.
    EXPECT_GT(pBranch->m_fPosition, 0.4f);
    EXPECT_LT(pBranch->m_fPosition, 0.6f);
}

TEST(SketchStrokes, PointsComeOnlyPastOneUnit)
{
    CSketchStrokes sketch;
    // Distances count from the last point taken, here (0, 0): 0.5, exactly 1 and about 0.95 are
    // refused, and 1.01 is the first one past the limit.
    SSketchStroke* pStroke = Draw(sketch, {0.0f, 0.0f}, {{0.0f, 0.5f}, {0.0f, 1.0f}, {0.3f, 0.9f}, {0.0f, 1.01f}});
    ASSERT_NE(pStroke, nullptr);
    ASSERT_EQ(pStroke->m_vPoints.size(), 2u);
    EXPECT_FLOAT_EQ(pStroke->m_vPoints[1].y, 1.01f);
    // Normals: the drawing direction (0, 1) turned clockwise is (1, 0), for both points.
    EXPECT_FLOAT_EQ(pStroke->m_vPoints[0].normalX, 1.0f);
    // The first point has no direction until a second one is taken, so its normal comes from the
    // segment that follows it.
    EXPECT_FLOAT_EQ(pStroke->m_vPoints[1].normalX, 1.0f);
    EXPECT_NEAR(pStroke->m_vPoints[1].normalY, 0.0f, 1e-6f);
}

TEST(SketchStrokes, SmoothingKeepsTheEnds)
{
    for (int n = 1; n <= 41; ++n)
    {
        std::vector<LumVector2> v;
        // A zigzag of changing height, so a window that averages neighbours would move the points.
        for (int i = 0; i < n; ++i)
            v.push_back({static_cast<float>(i), (i % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>(i % 5)});
        const std::vector<LumVector2> s = CSketchStrokes::SmoothedCopy(v);
        ASSERT_EQ(s.size(), v.size());
        // Compared exactly: the ends are to be kept as they are, not merely close to it. A stroke
        // must still start on its parent after smoothing.
        EXPECT_TRUE(s.front() == v.front()) << n;
        EXPECT_TRUE(s.back() == v.back()) << n;
        if (n < 5)
        {
            EXPECT_TRUE(s == v) << n << ": a window of 0 changes nothing";
        }
    }
}

TEST(SketchStrokes, FinishedStrokeHasArcLengthsAlongTheSmoothedCurve)
{
    CSketchStrokes sketch;
    SSketchStroke* pStroke = Draw(sketch, {0.0f, 0.0f}, Line({0.0f, 0.0f}, {0.0f, 1.0f}, 20));
    ASSERT_EQ(pStroke->m_vPoints.size(), 21u);
    EXPECT_EQ(pStroke->m_vSmoothed.size(), 21u);
    EXPECT_EQ(pStroke->m_vSmoothedOnce.size(), 21u);
    // 20 steps of 1.1. Smoothing a straight line with fixed ends leaves it straight, so the length
    // does not shrink.
    EXPECT_NEAR(pStroke->m_fLength, 22.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pStroke->m_vPoints.front().arcFraction, 0.0f);
    EXPECT_FLOAT_EQ(pStroke->m_vPoints.back().arcFraction, 1.0f);
    EXPECT_EQ(sketch.m_pCurrentStroke, nullptr);
}

// Curvature profile size after thinning, from the smoothed point count.
TEST(SketchStrokes, CurvatureProfileIsThinnedToTwentyOrFewer)
{
    // Profiles of more than 20 points lose every second one until they fit: 41 becomes 21, still
    // too many, then 11. 20 is the largest size left as it is.
    struct
    {
        int nPoints;
        size_t uiProfile;
    } aCases[] = {{41, 11u}, {21, 11u}, {20, 20u}, {10, 10u}, {3, 3u}, {2, 2u}};
    for (const auto& c : aCases)
    {
        CSketchStrokes sketch;
        // One move fewer than the points wanted, since the press makes the first.
        SSketchStroke* pStroke = Draw(sketch, {0.0f, 0.0f}, Line({0.0f, 0.0f}, {0.0f, 1.0f}, c.nPoints - 1));
        ASSERT_EQ(pStroke->m_vPoints.size(), static_cast<size_t>(c.nPoints));
        sketch.MeasureStrokes(&sketch.GetRoot());
        EXPECT_EQ(pStroke->m_vCurvatureProfile.size(), c.uiProfile) << c.nPoints;
    }
}

TEST(SketchStrokes, StraightStrokeHasNoDroopAndAFlatProfile)
{
    CSketchStrokes sketch;
    SSketchStroke* pStroke = Draw(sketch, {0.0f, 0.0f}, Line({0.0f, 0.0f}, {0.0f, 1.0f}, 12));
    // Starts 3 units to the side, out of reach of the first stroke, so it stands on the ground
    // line as well.
    SSketchStroke* pSlanted = Draw(sketch, {3.0f, 0.0f}, Line({3.0f, 0.0f}, {0.6f, 0.8f}, 12));
    // One call from the root measures both strokes; finishing a stroke alone does not give it the
    // values read below.
    sketch.MeasureStrokes(&sketch.GetRoot());
    EXPECT_FLOAT_EQ(pStroke->m_afMeasures[SKETCH_DROOP], 0.0f);
    const std::vector<LumVector2>& v = pStroke->m_vCurvatureProfile;
    ASSERT_EQ(v.size(), 13u);
    for (size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_FLOAT_EQ(v[i].y, 0.0f) << i;
        EXPECT_FLOAT_EQ(v[i].x, static_cast<float>(i) / 12.0f) << "x stays i/(c-1)";
    }
    EXPECT_FLOAT_EQ(pStroke->m_afMeasures[SKETCH_START_ANGLE], 0.0f);
    EXPECT_NEAR(pStroke->m_afMeasures[SKETCH_LENGTH], 12 * 1.1f, 1e-3f);
    // For a stroke on the ground the parent length is that of the ground line, 20 units: 13.2 / 20
    // = 0.66.
    EXPECT_NEAR(pStroke->m_afMeasures[SKETCH_RELATIVE_LENGTH], 12 * 1.1f / 20.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pStroke->m_afMeasures[SKETCH_NOISE_FREQUENCY], 0.0f) << "never off to either side";
    // Slanted: still no droop; the start angle against straight up is atan(0.6 / 0.8).
    EXPECT_FLOAT_EQ(pSlanted->m_afMeasures[SKETCH_DROOP], 0.0f);
    // Angles are stored as a fraction of 180 degrees, so the measure itself is about 0.205.
    EXPECT_NEAR(pSlanted->m_afMeasures[SKETCH_START_ANGLE] * 180.0f, 36.87f, 0.05f);
}

TEST(SketchStrokes, DroopOnlyForAStrokeThatEndsPointingDown)
{
    // From the top of a trunk: sideways, curving down; the mirror image curves up.
    for (float fSign : {1.0f, -1.0f})
    {
        CSketchStrokes sketch;
        SSketchStroke* pTrunk = Draw(sketch, {0.0f, 0.0f}, Line({0.0f, 0.0f}, {0.0f, 1.0f}, 30));
        // The trunk's end, 30 x 1.1 = 33 units up. The press is exactly on it, far from the ground
        // line.
        const LumVector2 top = {0.0f, 33.0f};
        // The centre lies 15 below the top for the drooping arc, which ends at (15, 18) heading
        // down, and 15 above it for the other, which ends at (15, 48) heading up. The points are
        // about 0.79 apart, so the stroke takes roughly every second one.
        std::vector<LumVector2> vArc = Arc({0.0f, top.y - fSign * 15.0f}, 15.0f, 30, fSign);
        SSketchStroke* pBranch = Draw(sketch, top, vArc);
        ASSERT_NE(pBranch, nullptr);
        ASSERT_EQ(pBranch->m_pParent, pTrunk);
        sketch.MeasureStrokes(&sketch.GetRoot());
        if (fSign > 0.0f)
            EXPECT_GT(pBranch->m_afMeasures[SKETCH_DROOP], 0.1f);
        else
            EXPECT_FLOAT_EQ(pBranch->m_afMeasures[SKETCH_DROOP], 0.0f);
        EXPECT_GE(pBranch->m_afMeasures[SKETCH_DROOP], 0.0f);
    }
}

TEST(SketchStrokes, OnePointStrokesAreDotsThatCarryStrokes)
{
    CSketchStrokes sketch;
    SSketchStroke* pDot = Draw(sketch, {2.0f, 0.0f}, {});
    ASSERT_NE(pDot, nullptr);
    ASSERT_EQ(pDot->m_vPoints.size(), 1u);
    EXPECT_FLOAT_EQ(pDot->m_fLength, 0.0f);
    // A stroke started on the dot (within 1 unit of it, and nearer than the ground line).
    SSketchStroke* pChild = Draw(sketch, {2.0f, 0.0f}, Line({2.0f, 0.0f}, {0.0f, 1.0f}, 10));
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->m_pParent, pDot);
    EXPECT_FLOAT_EQ(pChild->m_fPosition, 0.0f);
    // The dot has no segments, yet the child gets index 0, so code that uses the index must allow
    // for a parent with a single point.
    EXPECT_EQ(pChild->m_nAttachSegment, 0);
    // Measures come first, because the samples are made of ratios between them.
    sketch.MeasureStrokes(&sketch.GetRoot());
    sketch.ComputeAncestorSamples(&sketch.GetRoot());
    const LumVector2 direction = sketch.ParentDirection(pChild);
    EXPECT_TRUE(direction == (LumVector2{0.0f, 0.0f})) << "no segment to average";
    // A parent without length or direction invites a division by zero; each measure must still be
    // a number.
    for (float f : pChild->m_afMeasures)
        EXPECT_FALSE(std::isnan(f));
    EXPECT_FLOAT_EQ(pChild->m_afMeasures[SKETCH_START_ANGLE], 0.0f);
    EXPECT_FLOAT_EQ(pChild->m_afMeasures[SKETCH_RELATIVE_LENGTH], 0.0f) << "the dot has length 0";
    // The dot's own measures: all 0 but the noise frequency, flat profiles.
    const std::array<float, 6> afDot = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
    // An exact comparison of all six values: a single point takes fixed values, not calculated
    // ones.
    EXPECT_EQ(pDot->m_afMeasures, afDot);
    EXPECT_EQ(pDot->m_vCurvatureProfile, (std::vector<LumVector2>{{0.0f, 0.0f}, {1.0f, 0.0f}}));
    EXPECT_EQ(pDot->m_vNoiseProfile, (std::vector<LumVector2>{{0.0f, 0.0f}, {1.0f, 0.0f}}));
}

TEST(SketchStrokes, OneStrokeOnALevelHasRatiosOfOne)
{
    CSketchStrokes sketch;
    SSketchStroke* pTrunk = Draw(sketch, {1.0f, 0.0f}, Line({1.0f, 0.0f}, {0.1f, 0.995f}, 25));
    // This is the trunk's point 15 of 25, (2.65, 16.42). The arc's centre is 15 units below it, so
    // the arc begins where the press is.
    SSketchStroke* pBranch = Draw(sketch, {1.0f + 1.1f * 15.0f * 0.1f, 1.1f * 15.0f * 0.995f},
                                  Arc({2.65f, 1.42f}, 15.0f, 20, 1.0f));
    ASSERT_NE(pBranch, nullptr);
    ASSERT_EQ(pBranch->m_pParent, pTrunk);
    sketch.MeasureStrokes(&sketch.GetRoot());
    sketch.ComputeAncestorSamples(&sketch.GetRoot());
    // One sample for each ancestor, nearest first: the trunk has the ground, the branch has the
    // trunk and then the ground.
    ASSERT_EQ(pTrunk->m_vAncestorSamples.size(), 1u);
    ASSERT_EQ(pBranch->m_vAncestorSamples.size(), 2u);
    for (const SSketchStroke* pStroke : {pTrunk, pBranch})
        for (size_t j = 0; j < SKETCH_MEASURE_COUNT; ++j)
        {
            // A pair holds the position along the ancestor and the measure divided by the largest
            // on its level. A lone stroke is its own largest, so the ratio is 1; where the measure
            // is 0, the pair has 0 instead of 0 / 0.
            const LumVector2 pair = pStroke->m_vAncestorSamples[0].m_aPairs[j];
            EXPECT_FLOAT_EQ(pair.x, pStroke->m_fPosition);
            EXPECT_FLOAT_EQ(pair.y, pStroke->m_afMeasures[j] != 0.0f ? 1.0f : 0.0f) << j;
        }
    // Sample 1 of the branch: the branches under the trunk against those under the ground.
    for (size_t j = 0; j < SKETCH_MEASURE_COUNT; ++j)
    {
        // For the ancestor further up, the position is the trunk's on the ground line and not the
        // branch's on the trunk.
        EXPECT_FLOAT_EQ(pBranch->m_vAncestorSamples[1].m_aPairs[j].x, pTrunk->m_fPosition);
        EXPECT_FLOAT_EQ(pBranch->m_vAncestorSamples[1].m_aPairs[j].y, pBranch->m_afMeasures[j] != 0.0f ? 1.0f : 0.0f);
    }
}

TEST(SketchStrokes, ResampleCurveGivesSortedEvenPoints)
{
    // One distinct x: flat at its y from 0 to 1.
    std::vector<LumVector2> v = {{0.4f, 0.7f}, {0.4f, 0.7f}};
    // Works in place and replaces the points. Two points with the same x span no range, so the
    // curve is laid flat over 0 to 1.
    CSketchStrokes::ResampleCurve(v, 7);
    ASSERT_EQ(v.size(), 7u);
    for (size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_FLOAT_EQ(v[i].x, static_cast<float>(i) / 6.0f);
        EXPECT_NEAR(v[i].y, 0.7f, 1e-4f);
    }
    // Unsorted input of a rising line.
    std::vector<LumVector2> w = {{1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}};
    // The points arrive in the order 1, 0, 0.5; without sorting by x the resampled y values would
    // not rise steadily.
    CSketchStrokes::ResampleCurve(w, 7);
    ASSERT_EQ(w.size(), 7u);
    for (size_t i = 1; i < w.size(); ++i)
        EXPECT_GE(w[i].y, w[i - 1].y);
}

TEST(SketchStrokes, LevelWithoutDroopHasAFlatProfileAndDampedMaximum)
{
    SSketchLevel level(1);
    // The profile itself rises to 1 but is added with weight 0, so it must leave no trace, and
    // averaging must cope with a weight total of 0.
    CSketchStrokes::AccumulateProfile(level.m_droopProfile, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.0f);
    level.m_afMax = {10.0f, 0.0f, 0.0f, 0.5f, 2.0f, 1.0f};
    // FinishLevel widens the range by a tenth at each end: 0.5 x 0.9 = 0.45, while 0.95 x 1.1 =
    // 1.045 is cut to 1.
    level.m_fFirst = 0.5f;
    level.m_fLast = 0.95f;
    CSketchStrokes::FinishLevel(level);
    for (const LumVector2& point : level.m_droopProfile.m_aPoints)
        EXPECT_FLOAT_EQ(point.y, 0.0f) << "weight total 0";
    EXPECT_FLOAT_EQ(level.m_fFirst, 0.45f);
    EXPECT_FLOAT_EQ(level.m_fLast, 1.0f);
    EXPECT_FLOAT_EQ(level.m_afMax[SKETCH_DROOP], 0.25f) << "noise 2 x 1 halves the droop";
}

} // namespace
