/*
 * Checks three polyline functions: resampling at equal arc length, sampling a chain of cubic
 * Bezier segments by parameter, and reducing a dense path to such a chain. The first two run
 * through case tables compared by ExpectNear. The smooth resampler is checked exactly on straight
 * and degenerate input, then on the Zigzag path through rules that hold whichever keys it picks.
 * It returns key indices into the source path and writes control points in which key i sits at
 * index 3 * i, with its handles on either side.
 */
#include <cmath>

#include "lumcommon_source/LumPolyline.h"
#include "tests/support/TestFixtures.h"

namespace {

using Points = std::vector<LumVector3>;

// Catches NaN and infinity in inner points, which the checks on size and end points would miss.
bool Finite(const Points& points)
{
    for (const LumVector3& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

// A failed size check returns from this helper before the loop can index past the shorter list.
// The calling test still carries on.
void ExpectNear(const Points& actual, const Points& expected, float fTolerance, const char* pszCase)
{
    ASSERT_EQ(actual.size(), expected.size()) << pszCase;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, fTolerance) << pszCase << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, fTolerance) << pszCase << " point " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, fTolerance) << pszCase << " point " << i;
    }
}

TEST(PolylineTest, ResampleByArcLength)
{
    // Points are spaced by length / (count - 1). The corner path is 2 long, so five points lie 0.5
    // apart and the third lands on the corner.
    const struct
    {
        const char* m_pszCase;
        Points m_source;
        // -1 keeps the number of source points: three points over a length of 3 come out at 0, 1.5
        // and 3.
        int32_t m_nCount;
        Points m_expected;
        // Length of the source, returned even when no points are written: a count of 1 gives 2.0
        // with an empty output.
        float m_fLength;
    } kCases[] = {
        {"two points to three", {{0, 0, 0}, {2, 0, 0}}, 3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2.0f},
        {"count -1 evens out", {{0, 0, 0}, {0.1f, 0, 0}, {3, 0, 0}}, -1, {{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}}, 3.0f},
        {"around a corner", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 5,
         {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {1, 1, 0}}, 2.0f},
        {"zero-length segments are skipped", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 3,
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2.0f},
        {"zero-length end segment", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}, 5,
         {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}, {2, 0, 0}}, 2.0f},
        {"all points equal", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 4, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0.0f},
        {"one point", {{1, 2, 3}}, 4, {}, 0.0f},
        {"count below two", {{0, 0, 0}, {2, 0, 0}}, 1, {}, 2.0f},
    };
    for (const auto& c : kCases)
    {
        // The leftover point must be gone afterwards, also in the cases that expect an empty
        // result.
        Points out = {{9, 9, 9}};
        EXPECT_FLOAT_EQ(PolylineResample(c.m_source, out, c.m_nCount), c.m_fLength) << c.m_pszCase;
        ExpectNear(out, c.m_expected, 1e-5f, c.m_pszCase);
        if (!out.empty())
        {
            // The ends are compared with the source directly and not within the tolerance above,
            // so rounding along the path must not move them.
            EXPECT_EQ(out.front(), c.m_source.front()) << c.m_pszCase;
            EXPECT_EQ(out.back(), c.m_source.back()) << c.m_pszCase;
        }
    }
}

TEST(PolylineTest, ResampleByParameter)
{
    const Points line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // Keys are points 0, 3 and 6, the rest are handles. At u = 0.25 the first segment is halfway,
    // so x = (0 + 0 + 3 + 1) / 8 = 0.5 and y = (0 + 3 + 3 + 0) / 8 = 0.75. In general 3 * n + 1
    // points make n segments, which is why a fifth point adds nothing.
    const Points twoSegments = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, -1, 0}, {2, -1, 0}, {2, 0, 0}};
    const struct
    {
        const char* m_pszCase;
        // A reference: the named lists outlive the table, and the temporaries written inside the
        // initializer live as long as the table does.
        const Points& m_control;
        int32_t m_nCount;
        Points m_expected;
    } kCases[] = {
        {"straight segment", line, 4, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        // u = 0.5 falls on the shared key; u = 0.25 is the middle of the first segment.
        {"two segments", twoSegments, 5, {{0, 0, 0}, {0.5f, 0.75f, 0}, {1, 0, 0}, {1.5f, -0.75f, 0}, {2, 0, 0}}},
        {"a trailing point is ignored", Points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {7, 7, 7}}, 2,
         {{0, 0, 0}, {3, 0, 0}}},
        {"fewer than four points", Points{{0, 0, 0}, {1, 0, 0}}, 3, {}},
        {"count below two", line, 1, {}},
    };
    for (const auto& c : kCases)
    {
        Points out = {{9, 9, 9}};
        PolylineResampleByParameter(c.m_control, c.m_nCount, out);
        ExpectNear(out, c.m_expected, 1e-5f, c.m_pszCase);
    }
}

// Neighbours are one unit apart, so n points make a path n - 1 long.
Points StraightLine(int n)
{
    Points points;
    for (int i = 0; i < n; ++i)
        points.push_back({static_cast<float>(i), 0, 0});
    return points;
}

TEST(PolylineTest, SmoothResampleOfAStraightLine)
{
    Points out;
    const std::vector<int32_t> keys = PolylineSmoothResample(StraightLine(20), 1.0f, 0, false, out);
    // Nothing bends, so just the two ends become keys. Two keys give four control points, with
    // each handle about a third of the length 19 away from its end.
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 19}));
    ExpectNear(out, {{0, 0, 0}, {19 * 0.33333f, 0, 0}, {19 - 19 * 0.33333f, 0, 0}, {19, 0, 0}}, 1e-4f, "line");

    // The flag turns the first handle towards +z at the same length and leaves the last handle
    // alone.
    const std::vector<int32_t> upward = PolylineSmoothResample(StraightLine(20), 1.0f, 0, true, out);
    EXPECT_EQ(upward, keys);
    ExpectNear(out, {{0, 0, 0}, {0, 0, 19 * 0.33333f}, {19 - 19 * 0.33333f, 0, 0}, {19, 0, 0}}, 1e-4f, "upward");
}

TEST(PolylineTest, SmoothResampleDegenerateInput)
{
    Points out = {{9, 9, 9}};
    // One point cannot form a segment, so keys and output are both empty and the leftover point is
    // cleared.
    EXPECT_TRUE(PolylineSmoothResample({{1, 1, 1}}, 1.0f, 0, false, out).empty());
    EXPECT_TRUE(out.empty());

    // A path without length still keeps its two ends as keys, and all four control points fall on
    // the one position, even with the upward flag set.
    const Points still(6, LumVector3{1, 2, 3});
    EXPECT_EQ(PolylineSmoothResample(still, 1.0f, 2, true, out), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(out, Points(4, LumVector3{1, 2, 3}));
}

// A path with two corners and a wiggle, for the invariants below.
Points Zigzag()
{
    // The three legs have 30 + 29 + 29 = 88 points. The second and third loops start at 1 so that
    // neither corner point is repeated.
    Points points;
    for (int i = 0; i < 30; ++i)
        points.push_back({static_cast<float>(i), 0, 0});
    for (int i = 1; i < 30; ++i)
        points.push_back({29, static_cast<float>(i), 0.05f * std::sin(i * 1.7f)});
    for (int i = 1; i < 30; ++i)
        points.push_back({29 - static_cast<float>(i), 29, 0});
    return points;
}

TEST(PolylineTest, SmoothResampleInvariantsOverSmoothness)
{
    const Points path = Zigzag();
    // Zero, negative, tiny and huge values are included because a bad threshold or division would
    // show as missing keys or non-finite points.
    const float kSmoothness[] = {0.0f, 0.02f, 0.3f, 1.0f, 4.0f, 1e6f, 1e-30f, -1.0f};
    for (float fSmoothness : kSmoothness)
        for (int32_t nMode : {0, 1, 2})
        {
            Points out;
            const std::vector<int32_t> keys = PolylineSmoothResample(path, fSmoothness, nMode, false, out);
            // Fatal, because front() and back() below need a non-empty list.
            ASSERT_GE(keys.size(), 2u) << fSmoothness;
            EXPECT_EQ(keys.front(), 0) << fSmoothness;
            EXPECT_EQ(keys.back(), static_cast<int32_t>(path.size()) - 1) << fSmoothness;
            // Strictly rising indices mean that no key repeats and no segment is empty.
            for (size_t i = 1; i < keys.size(); ++i)
                EXPECT_LT(keys[i - 1], keys[i]) << fSmoothness;
            // k keys make k - 1 segments of three points each plus the start point, so 3 * (k - 1)
            // + 1 = 3 * k - 2.
            EXPECT_EQ(out.size(), 3 * keys.size() - 2) << fSmoothness;
            EXPECT_TRUE(Finite(out)) << fSmoothness;
            EXPECT_EQ(out.front(), path.front()) << fSmoothness;
            EXPECT_EQ(out.back(), path.back()) << fSmoothness;
        }
}

TEST(PolylineTest, SmoothResampleFindsCornersAndShapesHandles)
{
    const Points path = Zigzag();
    const LumVector3 corners[] = {{29, 0, 0}, {29, 29, 0}};
    for (int32_t nMode : {0, 1, 2})
    {
        Points out;
        const std::vector<int32_t> keys = PolylineSmoothResample(path, 1.0f, nMode, false, out);
        for (const LumVector3& corner : corners)
        {
            bool bFound = false;
            // The limit of 1.5 also accepts a key on a path point next to the corner, one unit
            // away.
            for (size_t i = 0; i < keys.size(); ++i)
                bFound |= (out[3 * i] - corner).Length() < 1.5f;
            EXPECT_TRUE(bFound) << "mode " << nMode << " corner " << corner.x << "," << corner.y;
        }
        // Interior keys: modes 1 and 2 put both handles on one line through the key, mode 2 at
        // equal distances.
        for (size_t i = 1; i + 1 < keys.size(); ++i)
        {
            // Both handles as offsets from the key. The loop leaves out the first and last keys,
            // which have a handle on one side only.
            const LumVector3 in = out[3 * i - 1] - out[3 * i], outgoing = out[3 * i + 1] - out[3 * i];
            // Handles pointing in opposite directions give -1. Mode 0 may keep a kink at a key, so
            // its angle is not checked.
            const float fCos = in.Dot(outgoing) / (in.Length() * outgoing.Length());
            if (nMode != 0)
            {
                EXPECT_NEAR(fCos, -1.0f, 1e-4f) << "mode " << nMode << " key " << i;
            }
            if (nMode == 2)
            {
                EXPECT_NEAR(in.Length(), outgoing.Length(), 1e-4f) << "key " << i;
            }
        }
    }
}

} // namespace
