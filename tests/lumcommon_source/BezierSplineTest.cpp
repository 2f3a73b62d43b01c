/*
 * Checks LumBezierSpline from its control points to what is read from it: shape class, table of
 * 1000 samples, totals, distributions, random picks and the read form. The first sample of a fresh
 * curve classifies it or builds its table, a change of points discards that state, and freezing
 * makes the table the source of the values. Values are compared with a separately computed Bezier
 * chain within a tolerance; where two ways of reading must agree exactly, the float bits are
 * compared. Some tests let several threads share one curve to check the lazy building and the kept
 * lists.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "lumcommon_source/LumBezierSpline.h"
#include "tests/support/TestFixtures.h"

namespace {

// Control point as written in the preset list: position, tangent (not yet normalised), length.
struct SPoint
{
    // A handle ends at the point plus or minus len times the normalised tangent. With len 0 it
    // falls on the point, so the piece between two such points is a straight line.
    float x, y, tx, ty, len;
};

struct SPresetCase
{
    int m_nCode;
    const char* m_pszName;
    std::vector<SPoint> m_points;
    int m_nClass;  // what the first evaluation recognises
};

// Codes 1 to 23 in order. The straight lines between corners of the unit square get a shape class
// of their own; Half is just as flat as Max but lies at 0.5, so it is general and read through the
// table.
const SPresetCase kPresetCases[] = {
    {1, "Max", {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}, LumBezierSpline::ShapeConstantOne},
    {2, "Min", {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}, LumBezierSpline::ShapeConstantZero},
    {3, "Half", {{0, 0.5f, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}, LumBezierSpline::ShapeGeneral},
    {4, "Linear growth", {{0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}, LumBezierSpline::ShapeIdentity},
    {5, "Linear decay", {{0, 1, 1, 0, 0}, {1, 0, 1, 0, 0}}, LumBezierSpline::ShapeReverse},
    {6, "Exp growth", {{0, 0, 1, 0, 0.5f}, {1, 1, 0.25f, 1, 0.75f}}, LumBezierSpline::ShapeGeneral},
    {7, "Exp decay", {{0, 1, 0.25f, -1, 0.5f}, {1, 0, 1, 0, 0.5f}}, LumBezierSpline::ShapeGeneral},
    {8, "Rise", {{0, 0, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}, LumBezierSpline::ShapeGeneral},
    {9, "Droop", {{0, 1, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}, LumBezierSpline::ShapeGeneral},
    {10, "Round", {{0, 0, 0.1f, 0.98f, 0.25f}, {0.5f, 1, 1, 0, 0.4f}, {1, 0, 0.1f, -0.98f, 0.25f}},
     LumBezierSpline::ShapeGeneral},
    {11, "Bell", {{0, 0, 1, 0, 0.5f}, {0.5f, 1, 1, 0, 0.2f}, {1, 0, 1, 0, 0.5f}}, LumBezierSpline::ShapeGeneral},
    {12, "S-Curve", {{0, 0, 1, 0, 0.45f}, {1, 1, 1, 0, 0.45f}}, LumBezierSpline::ShapeGeneral},
    {13, "Conical", {{0, 0, 0.11f, 0.99f, 0.1f}, {0.2f, 1, 1, 0, 0.2f}, {1, 0, 0.707f, -0.707f, 0.1f}},
     LumBezierSpline::ShapeGeneral},
    {14, "Fade in/out", {{0, 0, 1, 0, 0.1f}, {0.2f, 1, 1, 0, 0.1f}, {0.8f, 1, 1, 0, 0.1f}, {1, 0, 1, 0, 0.1f}},
     LumBezierSpline::ShapeGeneral},
    {15, "Season - blossom", {{0, 1, 1, 0, 0}, {0.05f, 1, 1, 0, 0}, {0.1f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
     LumBezierSpline::ShapeGeneral},
    {16, "Season - spring", {{0, 1, 1, 0, 0}, {0.075f, 1, 1, 0, 0}, {0.15f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
     LumBezierSpline::ShapeGeneral},
    {17, "Season - summer",
     {{0, 0, 1, 0, 0}, {0.075f, 0, 1, 0, 0}, {0.15f, 1, 1, 0, 0}, {0.35f, 1, 1, 0, 0}, {0.5f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
     LumBezierSpline::ShapeGeneral},
    {18, "Season - transition to autumn",
     {{0, 0, 1, 0, 0}, {0.5f, 0, 1, 0, 0}, {0.575f, 1, 1, 0, 0}, {0.75f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
     LumBezierSpline::ShapeGeneral},
    {19, "Season - autumn",
     {{0, 0, 1, 0, 0}, {0.6f, 0, 1, 0, 0}, {0.65f, 1, 1, 0, 0}, {0.75f, 1, 1, 0, 0}, {0.8f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
     LumBezierSpline::ShapeGeneral},
    {20, "Season - dead", {{0, 0, 1, 0, 0}, {0.825f, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}, LumBezierSpline::ShapeGeneral},
    {21, "Resolution - standard", {{0, 1, 1, 0, 0}, {0.333f, 0.75f, 1, 0, 0}, {0.667f, 0.5f, 1, 0, 0}, {1, 0.25f, 1, 0, 0}},
     LumBezierSpline::ShapeGeneral},
    {22, "Resolution - aggressive",
     {{0, 1, 1, 0, 0}, {0.333f, 0.667f, 1, 0, 0}, {0.667f, 0.333f, 1, 0, 0}, {1, 0, 1, 0, 0}},
     LumBezierSpline::ShapeGeneral},
    {23, "Resolution - draft knockout",
     {{0, 0, 1, 0, 0}, {0.333f, 0, 1, 0, 0}, {0.667f, 0, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}, LumBezierSpline::ShapeGeneral},
};

LumBezierSpline Preset(int nCode)
{
    LumBezierSpline curve;
    curve.SetPreset(nCode);
    return curve;
}

LumBezierSpline FromPoints(const std::vector<SPoint>& points)
{
    LumBezierSpline curve;
    for (const SPoint& p : points)
        curve.AddControlPoint({p.x, p.y}, {p.tx, p.ty}, p.len);
    return curve;
}

// The curve's y as a function of x, found the slow way: the Bezier chain of the points in
// Bernstein form, sampled densely and interpolated on x.
class CReferenceCurve
{
public:
    explicit CReferenceCurve(const std::vector<SPoint>& points)
    {
        // Laid out as point, handle, handle, point and so on, so n points give 3(n - 1) + 1
        // entries and segment s begins at entry 3s.
        std::vector<V> poly;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const SPoint& p = points[i];
            const double l = std::hypot(p.tx, p.ty);
            // A tangent of length zero gives no direction, so its handles stay on the point
            // instead of dividing by zero.
            const double tx = l > 0 ? p.tx / l : 0, ty = l > 0 ? p.ty / l : 0;
            // The first point has no handle before it and the last has none after it.
            if (i > 0)
                poly.push_back({p.x - p.len * tx, p.y - p.len * ty});
            poly.push_back({p.x, p.y});
            if (i + 1 < points.size())
                poly.push_back({p.x + p.len * tx, p.y + p.len * ty});
        }
        const size_t nSegments = points.size() - 1;
        const int kSteps = 20000;
        for (int i = 0; i <= kSteps; ++i)
        {
            // The whole part of u names the segment and the rest is t: with two segments, i =
            // 15000 gives u = 1.5, the middle of segment 1. At i = 20000 u equals the segment
            // count, and the min keeps the last segment with t = 1.
            const double u = static_cast<double>(i) / kSteps * nSegments;
            const size_t s = std::min(static_cast<size_t>(u), nSegments - 1);
            const double t = u - s, m = 1 - t;
            const V* q = &poly[3 * s];
            m_dense.push_back({m * m * m * q[0].x + 3 * t * m * m * q[1].x + 3 * t * t * m * q[2].x + t * t * t * q[3].x,
                               m * m * m * q[0].y + 3 * t * m * m * q[1].y + 3 * t * t * m * q[2].y + t * t * t * q[3].y});
        }
    }

    // The presets' x rises along the chain, so a binary search finds the pair around x.
    float YAt(double x) const
    {
        // Finds the first dense sample whose x is not below x. In front of the first or behind the
        // last sample the end value answers.
        const auto it = std::lower_bound(m_dense.begin(), m_dense.end(), x, [](const V& v, double d) { return v.x < d; });
        if (it == m_dense.begin() || it == m_dense.end())
            return static_cast<float>(it == m_dense.end() ? m_dense.back().y : it->y);
        // a.x is below x and b.x is not, so the difference in the division is above zero.
        const V& a = *(it - 1);
        const V& b = *it;
        return static_cast<float>(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
    }

private:
    struct V
    {
        double x, y;
    };
    std::vector<V> m_dense;
};

TEST(BezierSplineTest, PresetsHoldTheirControlPointsAndValues)
{
    for (const SPresetCase& c : kPresetCases)
    {
        SCOPED_TRACE(c.m_pszName);
        const LumBezierSpline curve = Preset(c.m_nCode);
        EXPECT_STREQ(LumBezierSpline::GetPresetName(c.m_nCode), c.m_pszName);
        const LumBezierSpline::ControlPointList& points = curve.GetControlPoints();
        ASSERT_EQ(points.size(), c.m_points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            const SPoint& e = c.m_points[i];
            // The list holds raw tangents while the curve stores them at length 1, so the expected
            // ones are divided by their length.
            const float l = std::hypot(e.tx, e.ty);
            EXPECT_EQ(points[i].m_fX, e.x) << "point " << i;
            EXPECT_EQ(points[i].m_fY, e.y) << "point " << i;
            EXPECT_FLOAT_EQ(points[i].m_fTangentX, e.tx / l) << "point " << i;
            EXPECT_FLOAT_EQ(points[i].m_fTangentY, e.ty / l) << "point " << i;
            EXPECT_EQ(points[i].m_fLength, e.len) << "point " << i;
        }
        // The curve keeps its polygon in the same layout as the reference: 3 points give 7
        // entries.
        EXPECT_EQ(curve.GetPolygon().size(), 3 * (points.size() - 1) + 1);

        // These reads also classify the curve or build its table, so they come before the shape
        // class is checked. Both ends must be hit exactly, without a tolerance.
        EXPECT_EQ(curve.SampleValue(0.0f), c.m_points.front().y);
        EXPECT_EQ(curve.SampleValue(1.0f), c.m_points.back().y);
        EXPECT_EQ(curve.GetShapeClass(), c.m_nClass);
        const CReferenceCurve reference(c.m_points);
        for (int i = 1; i < 40; ++i)
        {
            const float t = i / 40.0f;
            // The table is read 1/999 apart while sampled 1/1000 apart: t reads the curve at
            // x = 0.999 t. Classified shapes answer t exactly.
            const float x = c.m_nClass == LumBezierSpline::ShapeGeneral ? 0.999f * t : t;
            EXPECT_NEAR(curve.SampleValue(t), reference.YAt(x), 2e-3f) << "t " << t;
        }
    }
    EXPECT_STREQ(LumBezierSpline::GetPresetName(0), "Presets");
    // 23 is the last code, so 24 is the first without a name.
    EXPECT_EQ(LumBezierSpline::GetPresetName(24), nullptr);
}

TEST(BezierSplineTest, PresetCodesOutsideTheListGiveMax)
{
    for (int nCode : {30, -1, 24})
        EXPECT_TRUE(Preset(nCode).IsSameShape(Preset(1))) << nCode;
    EXPECT_TRUE(Preset(0).IsConstantOne());  // 0 on an empty curve

    // Code 0 leaves a curve that has points as it was; on an empty curve it gives Max, as the line
    // above shows.
    LumBezierSpline kept = Preset(11);
    kept.SetPreset(0);
    EXPECT_TRUE(kept.IsSameShape(Preset(11)));
}

TEST(BezierSplineTest, Classification)
{
    // (d, d) has length 1. Handles along it stay on the diagonal, so the curve remains y = x
    // whatever their length.
    const float d = std::sqrt(0.5f);
    // The class looks at the end points and, for the diagonals, at the handles too: flat handles
    // of length 0.3 turn the rise into a general shape. At height 1 a start handle reaching y =
    // 1.3 changes nothing. Three points are general even when they lie on the diagonal.
    const struct
    {
        const char* m_pszCase;
        std::vector<SPoint> m_points;
        int m_nClass;
    } kCases[] = {
        {"diagonal tangents, short handles", {{0, 0, d, d, 0.1f}, {1, 1, d, d, 0.1f}}, LumBezierSpline::ShapeIdentity},
        {"reverse with diagonal tangents", {{0, 1, d, -d, 0.2f}, {1, 0, d, -d, 0.2f}}, LumBezierSpline::ShapeReverse},
        {"one with vertical start handle", {{0, 1, 0, 1, 0.3f}, {1, 1, 1, 0, 0.3f}}, LumBezierSpline::ShapeConstantOne},
        {"zero with long flat handles", {{0, 0, 1, 0, 0.4f}, {1, 0, 1, 0, 0.4f}}, LumBezierSpline::ShapeConstantZero},
        {"rise with flat handles", {{0, 0, 1, 0, 0.3f}, {1, 1, 1, 0, 0.3f}}, LumBezierSpline::ShapeGeneral},
        {"three points on the diagonal", {{0, 0, 1, 0, 0}, {0.5f, 0.5f, 1, 0, 0}, {1, 1, 1, 0, 0}},
         LumBezierSpline::ShapeGeneral},
    };
    for (const auto& c : kCases)
    {
        const LumBezierSpline curve = FromPoints(c.m_points);
        curve.SampleValue(0.5f);
        EXPECT_EQ(curve.GetShapeClass(), c.m_nClass) << c.m_pszCase;
        // A classified shape answers by formula and keeps no table, so its samples stay empty
        // after a read.
        EXPECT_EQ(curve.GetSamples().empty(), c.m_nClass != LumBezierSpline::ShapeGeneral) << c.m_pszCase;
    }
}

TEST(BezierSplineTest, TableLifecycleAndRange)
{
    LumBezierSpline curve = Preset(3);
    EXPECT_EQ(curve.SampleValue(0.3f), 0.5f);
    ASSERT_EQ(curve.GetSamples().size(), 1000u);
    for (const LumVector2& s : curve.GetSamples())
        EXPECT_EQ(s.y, 0.5f);
    // Entry i lies at x = i / 1000, except the last: entry 999 is put at 1.0, not 0.999, so the
    // table ends on the end point.
    EXPECT_EQ(curve.GetSamples()[1].x, 0.001f);
    EXPECT_EQ(curve.GetSamples()[999].x, 1.0f);

    // A new point empties the table at once, and the next read builds another. The curve now ends
    // at height 1 instead of 0.5, which the value at t = 1 shows.
    curve.AddControlPoint({1.5f, 1.0f}, {1, 0}, 0);
    EXPECT_TRUE(curve.GetSamples().empty());
    EXPECT_GT(curve.SampleValue(1.0f), 0.99f);
    EXPECT_EQ(curve.GetSamples().size(), 1000u);

    const LumBezierSpline low = FromPoints({{0, -0.5f, 1, 0, 0}, {1, 1, 1, 0, 0}});
    // Read for its effect: the range is known once the table has been built.
    low.SampleValue(0.5f);
    EXPECT_EQ(low.GetRangeMin(), -0.5f);
    EXPECT_EQ(low.GetRangeMax(), 1.0f);
    EXPECT_EQ(Preset(1).SampleValue(0.0f), 1.0f);

    // Out-of-range and NaN parameters clamp.
    const LumBezierSpline rise = Preset(8);
    EXPECT_EQ(rise.SampleValue(-3.0f), 0.0f);
    EXPECT_EQ(rise.SampleValue(7.0f), 0.5f);
    EXPECT_EQ(rise.SampleValue(std::nanf("")), 0.0f);

    // A curve without points evaluates to 0 instead of reading missing points.
    const LumBezierSpline empty;
    EXPECT_EQ(empty.SampleValue(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateAt(0.5f), (LumVector2{0, 0}));
}

TEST(BezierSplineTest, ContinuedValueAndSecondCurve)
{
    const LumBezierSpline identity = Preset(4), rise = Preset(8), half = Preset(3);
    // Outside 0..1 the values are those of the curve repeated, each copy starting where the last
    // one ended. The rise gains 0.5 per copy, so 1.5 gives 0.5 plus its value at 0.5. For the
    // identity -0.75 is one copy back at 0.25: -1 + 0.25.
    const struct
    {
        const LumBezierSpline& m_curve;
        const LumBezierSpline* m_pSecond;
        float m_fX, m_fValue;
    } kCases[] = {
        {identity, nullptr, 2.5f, 2.5f},
        {identity, nullptr, -0.75f, -0.75f},
        {half, nullptr, 3.25f, 0.5f},
        {rise, nullptr, 1.5f, 0.5f + rise.SampleValue(0.5f)},
        {identity, &identity, 1.5f, 3.0f},
    };
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(c.m_curve.SampleValueContinued(c.m_fX, c.m_pSecond), c.m_fValue) << c.m_fX;
    // The second curve's value is added: 0.3 + 0.5 = 0.8.
    EXPECT_FLOAT_EQ(identity.SampleValue(0.3f, &half), 0.8f);
}

// A sample point taken once answers, for each curve read there, the bits SampleValue answers:
// every preset (each shape class), a frozen table, a curve without points and a fresh curve
// whose first read is the sample point; parameters outside 0..1, NaN, the first and last
// entries and points between entries.
TEST(BezierSplineTest, SamplePointsGiveTheBitsOfSampleValue)
{
    std::vector<LumBezierSpline> vCurves;
    for (int nCode = 1; nCode < LumBezierSpline::kPresetCount; ++nCode)
        vCurves.push_back(Preset(nCode));
    LumBezierSpline frozen = Preset(12);
    frozen.SetFrozen(true);
    vCurves.push_back(frozen);
    // Made in place and added last. Copying a curve without points turns it into preset 1, and
    // later growth of the vector could make such a copy.
    vCurves.emplace_back();
    std::vector<float> vT = {-2.0f, -0.0f, 0.0f, 1e-9f, 0.0005f, 0.001001001f, 0.0010011f, 0.3333333f, 0.5f,
                             0.998f, 0.998999f, 0.999f, 0.9995f, 1.0f, 1.25f, std::nanf(""), INFINITY, -INFINITY};
    for (int i = 0; i <= 2048; ++i)
        vT.push_back(static_cast<float>(i) / 2048.0f);
    // Comparing bits tells -0 from +0 and lets equal NaN results pass, which == would not.
    const auto bits = [](float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (size_t c = 0; c < vCurves.size(); ++c)
    {
        SCOPED_TRACE(c);
        // The fresh copy's first read builds or classifies its table through the sample point
        // (a copy of the curve without points is preset 1).
        const LumBezierSpline fresh(vCurves[c]), reference(vCurves[c]);
        for (const float t : vT)
        {
            // The point is made from t alone, so the one object can be read on several curves.
            const LumBezierSpline::SSamplePoint point = LumBezierSpline::SamplePoint(t);
            // The sample point is the way fresh is first read, while reference is built by
            // SampleValue; the two ways of building must end in the same values.
            EXPECT_EQ(bits(fresh.SampleValueAt(point)), bits(reference.SampleValue(t))) << t;
            EXPECT_EQ(bits(vCurves[c].SampleValueAt(point)), bits(vCurves[c].SampleValue(t))) << t;
        }
        EXPECT_EQ(fresh.GetShapeClass(), reference.GetShapeClass());
    }
}

TEST(BezierSplineTest, FindParameterForValue)
{
    const LumBezierSpline identity = Preset(4);
    // The search returns the first parameter at which the value is exceeded. Min never exceeds
    // 0.5, so 0.5 comes back unchanged; Max exceeds it at 0. The rise is y = x / 2, so 0.25 lies
    // at x = 0.5, read at t = 0.5 / 0.999. With the second curve x + x reaches 1.0 at 0.5. A
    // tolerance of 0 asks for the exact number.
    const struct
    {
        const char* m_pszCase;
        LumBezierSpline m_curve;
        const LumBezierSpline* m_pSecond;
        float m_fValue, m_fParameter, m_fTolerance;
    } kCases[] = {
        {"identity", Preset(4), nullptr, 0.5f, 0.5f, 1e-4f},
        {"never exceeded returns the input", Preset(2), nullptr, 0.5f, 0.5f, 0.0f},
        {"exceeded at 0", Preset(1), nullptr, 0.5f, 0.0f, 0.0f},
        {"reverse exceeds at 0", Preset(5), nullptr, 0.5f, 0.0f, 0.0f},
        {"rise reaches 0.25 at x 0.5", Preset(8), nullptr, 0.25f, 0.5f / 0.999f, 2e-3f},
        {"with a second curve", Preset(4), &identity, 1.0f, 0.5f, 1e-4f},
    };
    for (const auto& c : kCases)
        EXPECT_NEAR(c.m_curve.FindParameterForValue(c.m_fValue, c.m_pSecond), c.m_fParameter, c.m_fTolerance)
            << c.m_pszCase;
}

std::vector<float> Distribution(const LumBezierSpline& curve, uint32_t nCount, const LumBezierSpline* pSecond = nullptr,
                                bool bInverted = false)
{
    // A new vector for each call, so nothing from an earlier list can hide in the result.
    std::vector<float> list;
    curve.GetDistribution(nCount, list, pSecond, bInverted);
    return list;
}

void ExpectList(const std::vector<float>& actual, const std::vector<float>& expected, float fTolerance, const char* pszCase)
{
    // Stops the helper before the loop would index past the shorter list. It returns from the
    // helper alone, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << pszCase;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], fTolerance) << pszCase << " item " << i;
}

TEST(BezierSplineTest, Distributions)
{
    const LumBezierSpline zero = Preset(2), one = Preset(1), half = Preset(3), identity = Preset(4);
    // A count of n asks for n + 1 borders from 0 to 1 that split the weight under the curve
    // evenly. For the identity the weight up to x grows as x squared, so half of it lies below
    // sqrt(0.5) = 0.707. Inverting takes 1 - y as the weight. With no weight at all the list is
    // just 0 and 1, whatever the count.
    const struct
    {
        const char* m_pszCase;
        const LumBezierSpline& m_curve;
        uint32_t m_nCount;
        const LumBezierSpline* m_pSecond;
        bool m_bInverted;
        std::vector<float> m_expected;
    } kCases[] = {
        {"even weight", half, 4, nullptr, false, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"constant one", one, 2, nullptr, false, {0, 0.5f, 1}},
        {"weight grows with x", identity, 2, nullptr, false, {0, std::sqrt(0.5f), 1}},
        {"zero total", zero, 4, nullptr, false, {0, 1}},
        {"single item", half, 1, nullptr, false, {0, 1}},
        {"inverted zero is even", zero, 4, nullptr, true, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"inverted one has no weight", one, 4, nullptr, true, {0, 1}},
        {"second curve adds weight", zero, 4, &half, false, {0, 0.25f, 0.5f, 0.75f, 1}},
    };
    for (const auto& c : kCases)
        ExpectList(Distribution(c.m_curve, c.m_nCount, c.m_pSecond, c.m_bInverted), c.m_expected, 3e-3f, c.m_pszCase);

    // Asked again: the same list; after a change of shape: a new one.
    LumBezierSpline curve = Preset(3);
    const std::vector<float> first = Distribution(curve, 4);
    // Compared exactly: asking twice must not shift the list by even a rounding step.
    EXPECT_EQ(Distribution(curve, 4), first);
    curve.SetPreset(4);
    ExpectList(Distribution(curve, 2), {0, std::sqrt(0.5f), 1}, 3e-3f, "after a change");
}

TEST(BezierSplineTest, DistributionCacheFollowsTheSecondCurve)
{
    const LumBezierSpline zero = Preset(2);
    LumBezierSpline second = Preset(3);
    ExpectList(Distribution(zero, 2, &second), {0, 0.5f, 1}, 3e-3f, "flat second");

    // The second curve changes and its total is brought up to date elsewhere before the next ask.
    second.SetPreset(4);
    // Afterwards the second curve is no longer out of date when the list is asked for. A cache
    // that checked just for that would hand out the old list with 0.5 in the middle.
    second.UpdateTotal();
    ExpectList(Distribution(zero, 2, &second), {0, std::sqrt(0.5f), 1}, 3e-3f, "rising second");
}

// Each thread keeps the lists it asked for last by the curves' shape versions: a curve made
// again at the same address, a copy over a curve and a changed second curve get their own
// lists, and threads asking for more counts than they keep get the lists a fresh curve gives.
TEST(BezierSplineTest, RecentDistributionsFollowTheShapeNotTheAddress)
{
    const LumBezierSpline half = Preset(3);
    const std::vector<float> even = {0, 0.5f, 1};
    const std::vector<float> rising = {0, std::sqrt(0.5f), 1};
    std::optional<LumBezierSpline> curve;
    // The optional keeps its value in its own storage, so the curve made after reset has the
    // address of the first one. A list kept by address would be the wrong one.
    curve.emplace(Preset(3));
    ExpectList(Distribution(*curve, 2), even, 3e-3f, "first curve");
    curve.reset();
    curve.emplace(Preset(4));
    ExpectList(Distribution(*curve, 2), rising, 3e-3f, "a new curve at the same address");
    curve->Assign(half);
    ExpectList(Distribution(*curve, 2), even, 3e-3f, "copied over");
    // Min has weight 0 everywhere, so adding it leaves the even list as it was.
    LumBezierSpline second = Preset(2);
    ExpectList(Distribution(*curve, 2, &second), even, 3e-3f, "flat second");
    second.SetPreset(4);
    second.UpdateTotal();
    // The expected list comes from a new curve with the same second one, so no list kept for the
    // tested curve can slip into it.
    const std::vector<float> withRising = Distribution(Preset(3), 2, &second);
    EXPECT_EQ(Distribution(*curve, 2, &second), withRising) << "changed second";

    const LumBezierSpline identity = Preset(4);
    // Lists for the counts 1 to 20, each from a curve made for that purpose; expected[n - 1]
    // belongs to count n.
    std::vector<std::vector<float>> expected;
    for (uint32_t n = 1; n <= 20; ++n)
        expected.push_back(Distribution(Preset(4), n));
    std::atomic<int> nWrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int nRound = 0; nRound < 3; ++nRound)
                for (uint32_t n = 1; n <= 20; ++n)
                {
                    // Thread t goes through all 20 counts in a rotation of its own: for t = 0, n =
                    // 1 asks for 2 and n = 20 asks for 1. The threads therefore ask for different
                    // counts at about the same time.
                    const uint32_t nCount = 1 + (n + static_cast<uint32_t>(t)) % 20;
                    if (Distribution(identity, nCount) != expected[nCount - 1])
                        ++nWrong;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(nWrong.load(), 0);
}

TEST(BezierSplineTest, BuildDistributionRaisesTheTable)
{
    LumBezierSpline curve = Preset(4);
    std::vector<float> list;
    curve.BuildDistribution(2, list, 2.0f);  // weight x^2: half the weight lies above 0.5^(1/3)
    ExpectList(list, {0, std::cbrt(0.5f), 1}, 3e-3f, "squared");
    // The raised values have replaced the identity, so the curve is read through its table from
    // now on: 0.5 squared is 0.25.
    EXPECT_EQ(curve.GetShapeClass(), LumBezierSpline::ShapeGeneral);
    EXPECT_NEAR(curve.SampleValue(0.5f), 0.25f, 2e-3f);

    LumBezierSpline dip = FromPoints({{0, -0.5f, 1, 0, 0}, {1, 1, 1, 0, 0}});
    // The exponent 0.5 is a square root, which has no real result for the part of this curve below
    // 0.
    dip.BuildDistribution(3, list, 0.5f);  // negative values count as 0, not NaN
    for (float f : list)
        EXPECT_TRUE(std::isfinite(f));
    EXPECT_TRUE(std::isfinite(dip.GetTotal()));
}

TEST(BezierSplineTest, RandomPicks)
{
    const LumBezierSpline half = Preset(3);
    // The position moves on before the draw, so from the last place, 9999, it wraps to 0 and the
    // first number of the table is used.
    SRandomPosition position = 9999;
    LumVector2 pick;
    ASSERT_TRUE(half.RandomPick(position, pick));
    EXPECT_EQ(position, 0u);
    // r = 500 * table[0]; each entry takes 0.5 of it.
    const float r = 500.0f * RandomTable[0];
    // The walk stops at the first entry where the weights so far reach r. For r = 100.2 the
    // entries 0 to 199 take 100 and entry 200 takes the rest: ceil(200.4) - 1 = 200.
    const int nEntry = static_cast<int>(std::ceil(r / 0.5f)) - 1;
    EXPECT_EQ(pick.x, half.GetSamples()[nEntry].x);
    // The pick's y is the part of r still left at the chosen entry, so it lies above 0 and, but
    // for rounding, not above that entry's weight.
    EXPECT_GT(pick.y, 0.0f);
    EXPECT_LE(pick.y, 0.5f + 1e-3f);

    // Min has no weight to pick from. The call fails before it draws, so the random sequence of
    // later picks is not shifted.
    SRandomPosition untouched = 17;
    EXPECT_FALSE(Preset(2).RandomPick(untouched, pick));
    EXPECT_EQ(untouched, 17u);

    // Weight proportional to x: picks average 2/3.
    const LumBezierSpline identity = Preset(4);
    position = 0;
    double dSum = 0.0;
    // With weight x the mean of x is the integral of x squared over that of x: (1/3) / (1/2) =
    // 2/3.
    for (int i = 0; i < 9999; ++i)
    {
        ASSERT_TRUE(identity.RandomPick(position, pick));
        dSum += pick.x;
    }
    EXPECT_NEAR(dSum / 9999.0, 2.0 / 3.0, 0.01);
    // The pick built the weight table but the curve still evaluates through its class.
    EXPECT_EQ(identity.GetShapeClass(), LumBezierSpline::ShapeIdentity);
    EXPECT_EQ(identity.SampleValue(0.37f), 0.37f);

    // With a second curve the weights add.
    const LumBezierSpline zero = Preset(2);
    position = 0;
    dSum = 0.0;
    for (int i = 0; i < 9999; ++i)
    {
        // Weight 0 plus weight x is weight x again, so the mean must be the same 2/3.
        ASSERT_TRUE(zero.RandomPick(position, pick, &identity));
        dSum += pick.x;
    }
    EXPECT_NEAR(dSum / 9999.0, 2.0 / 3.0, 0.01);
}

// The walk RandomPick answers: the draw scaled by the total, less each entry's weight in turn,
// until the rest is at most 0.
bool WalkedPick(const LumBezierSpline& curve, SRandomPosition& position, LumVector2& pick)
{
    // A classified curve may have no table yet, so the total and the entries are brought up to
    // date first. Use this with curves of positive total: for a total of 0 it still draws and
    // picks the first entry, where RandomPick fails without drawing.
    curve.UpdateTotal();
    float r = curve.GetTotal() * DrawRandom(position);
    for (const LumVector2& s : curve.GetSamples())
    {
        // Subtracting entry by entry in float fixes the order of rounding, and RandomPick has to
        // arrive at the same bits.
        const float c = r - s.y;
        if (c <= 0.0f)
        {
            pick = {s.x, r};
            return true;
        }
        r = c;
    }
    // Rounding can leave a small rest after the last entry. Then there is no pick, and the test
    // expects RandomPick to say so too.
    return false;
}

TEST(BezierSplineTest, RandomPicksAreTheWalkOverTheTableBitForBit)
{
    // Flat at 1 (all weights 1), flat at 1 with one entry moved, a general shape; every draw
    // of the random table once.
    const LumBezierSpline one = Preset(1);
    // Freezing allows one table entry to be set by itself, here 0.75 among ones, so the weights
    // are nearly but not quite uniform.
    LumBezierSpline dented = Preset(1);
    dented.SetFrozen(true);
    std::vector<float> values(LumBezierSpline::kSampleCount, 1.0f);
    values[500] = 0.75f;
    ASSERT_TRUE(dented.SetFrozenValues(values));
    const LumBezierSpline general = Preset(4);
    // The braced list needs a single pointer type; without the cast &dented would be a pointer to
    // a curve that is not const.
    for (const LumBezierSpline* pCurve : {&one, static_cast<const LumBezierSpline*>(&dented), &general})
    {
        SRandomPosition position = 0, walked = 0;
        for (int i = 0; i < 10000; ++i)
        {
            // Different starting values, so a pick reported as made but not written would fail the
            // comparison.
            LumVector2 pick{-1.0f, -1.0f}, expected{-2.0f, -2.0f};
            const bool bPicked = pCurve->RandomPick(position, pick);
            ASSERT_EQ(bPicked, WalkedPick(*pCurve, walked, expected)) << i;
            // Both must use up the same number of draws, or the picks after this one would no
            // longer be comparable.
            ASSERT_EQ(position, walked);
            if (bPicked)
            {
                ASSERT_EQ(pick.x, expected.x) << i;
                ASSERT_EQ(pick.y, expected.y) << i;
            }
        }
    }
}

// Bits of a float, so that -0 and +0 and NaN payloads are told apart.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

TEST(BezierSplineTest, ReadFormGivesTheSampleBitsOfEveryKind)
{
    // Every shape class, a table of a simple shape (built without classifying), a curve
    // without points, and frozen tables holding signed zeros, a denormal, infinities and NaN.
    LumBezierSpline tabled = Preset(4);
    // Passing false builds the table without classifying, so this identity is read through its
    // entries rather than by formula.
    tabled.UpdateSamples(false);
    const LumBezierSpline empty;
    LumBezierSpline odd = Preset(3);
    odd.SetFrozen(true);
    std::vector<float> values(LumBezierSpline::kSampleCount);
    // Repeats 0.5, 0.25, 0, -0.25 and so on down to -1. Neighbouring entries differ, so reading
    // the wrong one shows.
    for (int k = 0; k < LumBezierSpline::kSampleCount; ++k)
        values[k] = static_cast<float>(k % 7) * -0.25f + 0.5f;
    values[0] = -0.0f;
    values[1] = 1e-40f;
    // With opposite infinities side by side, places between the two entries interpolate to NaN,
    // and even there the bits have to agree.
    values[500] = std::numeric_limits<float>::infinity();
    values[501] = -std::numeric_limits<float>::infinity();
    values[700] = std::nanf("");
    values[998] = -0.0f;
    values[999] = -0.0f;
    ASSERT_TRUE(odd.SetFrozenValues(values));
    const LumBezierSpline one = Preset(1), zero = Preset(2), identity = Preset(4), reverse = Preset(5);
    const LumBezierSpline round = Preset(10), droop = Preset(9);
    const struct
    {
        const char* m_pszCase;
        const LumBezierSpline& m_curve;
        int m_nClass;
    } kCases[] = {
        {"constant one", one, LumBezierSpline::ShapeConstantOne},
        {"constant zero", zero, LumBezierSpline::ShapeConstantZero},
        {"identity", identity, LumBezierSpline::ShapeIdentity},
        {"reverse", reverse, LumBezierSpline::ShapeReverse},
        {"general", round, LumBezierSpline::ShapeGeneral},
        {"identity as a table", tabled, LumBezierSpline::ShapeGeneral},
        {"no points", empty, LumBezierSpline::ShapeGeneral},
        {"frozen odd values", odd, LumBezierSpline::ShapeGeneral},
    };
    // The ends and past them, signed zeros, a denormal, infinities and NaN, the table's read
    // places k/999 and their neighbours, and a sweep.
    std::vector<float> vT = {-std::numeric_limits<float>::infinity(), -2.0f, -1e-30f, -0.0f, 0.0f, 1e-40f,
                             std::nextafter(1.0f, 0.0f), 1.0f, std::nextafter(1.0f, 2.0f), 3.0f,
                             std::numeric_limits<float>::infinity(), std::nanf(""), -std::nanf("")};
    for (int k = 0; k <= 999; ++k)
    {
        // The nearest floats on either side of k / 999 are where truncating to an entry number
        // could go one way or the other. The added 0.0005 lands about halfway to the next entry.
        const float t = static_cast<float>(k) / 999.0f;
        vT.insert(vT.end(), {std::nextafter(t, 0.0f), t, std::nextafter(t, 1.0f), t + 0.0005f});
    }
    for (int i = 0; i <= 20000; ++i)
        vT.push_back(static_cast<float>(i) / 20000.0f);
    for (const auto& c : kCases)
    {
        SLumCurveRead read;
        // Brings the curve up to date, since GetRead refuses a curve whose table or class has not
        // been worked out.
        c.m_curve.SampleValue(0.5f);
        ASSERT_TRUE(c.m_curve.GetRead(read)) << c.m_pszCase;
        EXPECT_EQ(c.m_curve.GetShapeClass(), c.m_nClass) << c.m_pszCase;
        for (float t : vT)
            ASSERT_EQ(Bits(read.Value(t)), Bits(c.m_curve.SampleValue(t))) << c.m_pszCase << " at " << t;
        // Four and eight places at a time: Value's bits in every lane, each place in two lanes.
        for (size_t uFirst : {size_t(0), size_t(2)})
            for (size_t i = uFirst; i + 4 <= vT.size(); i += 4)
            {
                float af[4];
                read.Values4(&vT[i], af);
                for (size_t l = 0; l < 4; ++l)
                    ASSERT_EQ(Bits(af[l]), Bits(read.Value(vT[i + l]))) << c.m_pszCase << " at " << vT[i + l];
            }
#if LUM_CURVE_READ_VALUES8
        // Asked at run time, because a processor without AVX2 would stop at the first such
        // instruction.
        if (__builtin_cpu_supports("avx2"))
            for (size_t uFirst : {size_t(0), size_t(4)})
                for (size_t i = uFirst; i + 8 <= vT.size(); i += 8)
                {
                    float af[8];
                    read.Values8(&vT[i], af);
                    for (size_t l = 0; l < 8; ++l)
                        ASSERT_EQ(Bits(af[l]), Bits(read.Value(vT[i + l]))) << c.m_pszCase << " at " << vT[i + l];
                }
#endif
        // A second curve adds its value after the first's, as SampleValue does.
        SLumCurveRead second;
        // The second curve needs its own first sample before it has a read form.
        droop.SampleValue(0.0f);
        ASSERT_TRUE(droop.GetRead(second));
        for (float t : vT)
            ASSERT_EQ(Bits(read.Value(t) + second.Value(t)), Bits(c.m_curve.SampleValue(t, &droop)))
                << c.m_pszCase << " at " << t;
    }

    // A stale curve has no read form: its first sample builds the table.
    LumBezierSpline stale = Preset(10);
    SLumCurveRead read;
    EXPECT_FALSE(stale.GetRead(read));
    EXPECT_EQ(read.m_pTable, nullptr);
    stale.SampleValue(0.25f);
    EXPECT_TRUE(stale.GetRead(read));
    // The read form points at the curve's own samples and holds no copy, so it must not be used
    // after the curve has changed or gone.
    EXPECT_EQ(read.m_pTable, stale.GetSamples().data());
    stale.AddControlPoint({1.0f, 0.5f}, {1, 0}, 0);
    EXPECT_FALSE(stale.GetRead(read));
}

TEST(BezierSplineTest, FreezeAndUnfreeze)
{
    LumBezierSpline curve = Preset(4);
    curve.SetFrozen(true);
    EXPECT_TRUE(curve.IsFrozen());
    // Freezing gives up the identity's formula: the curve counts as general and gets a table.
    EXPECT_EQ(curve.GetShapeClass(), LumBezierSpline::ShapeGeneral);
    EXPECT_EQ(curve.GetSamples().size(), 1000u);
    // t = 0.5 reads place 0.5 x 999 = 499.5, halfway between the entries 0.499 and 0.5, hence
    // 0.4995.
    EXPECT_NEAR(curve.SampleValue(0.5f), 0.4995f, 1e-4f);  // through the table now

    std::vector<float> values(1000);
    for (int k = 0; k < 1000; ++k)
        values[k] = 0.25f;
    // The number of values must be that of the table; 999 are refused.
    EXPECT_FALSE(curve.SetFrozenValues(std::vector<float>(999, 0.25f)));
    ASSERT_TRUE(curve.SetFrozenValues(values));
    // Set values lie at i / 1000 throughout, so the last x is 0.999 here, unlike the 1.0 of a
    // table built from points.
    EXPECT_EQ(curve.GetSamples()[999].x, 0.999f);
    EXPECT_EQ(curve.SampleValue(0.7f), 0.25f);
    ExpectList(Distribution(curve, 2), {0, 0.5f, 1}, 3e-3f, "frozen flat");
    // The total is the sum of the entries: 1000 x 0.25 = 250.
    EXPECT_FLOAT_EQ(curve.GetTotal(), 250.0f);

    // Points added to a frozen curve: no crash, the table is rebuilt from them.
    LumBezierSpline lost = Preset(4);
    lost.SetFrozen(true);
    lost.AddControlPoint({1.0f, 0.0f}, {1, 0}, 0);
    EXPECT_TRUE(std::isfinite(lost.SampleValue(0.5f)));
    EXPECT_EQ(lost.GetSamples().size(), 1000u);

    LumBezierSpline flat = Preset(3);
    flat.SetFrozen(true);
    // Unfreezing makes new control points from the table. Their number is left open here, but they
    // must run from 0 to 1, and for a flat table lie at its height with level tangents.
    flat.SetFrozen(false);
    EXPECT_FALSE(flat.IsFrozen());
    const LumBezierSpline::ControlPointList& points = flat.GetControlPoints();
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front().m_fX, 0.0f);
    EXPECT_EQ(points.back().m_fX, 1.0f);
    for (const SLumControlPoint& p : points)
    {
        EXPECT_FLOAT_EQ(p.m_fY, 0.5f);
        EXPECT_EQ(p.m_fTangentX, 1.0f);
        EXPECT_EQ(p.m_fTangentY, 0.0f);
    }
    EXPECT_EQ(points.front().m_fLength, 0.0f);
    EXPECT_EQ(points.back().m_fLength, 0.0f);
    for (float t : {0.1f, 0.5f, 0.9f})
        EXPECT_NEAR(flat.SampleValue(t), 0.5f, 1e-5f);
}

TEST(BezierSplineTest, ShapeQueries)
{
    // The constant tests are strict: exactly two points at that height with the tangent (1, 0)
    // after normalising, while the handle length does not matter. Monotonic refers to x alone,
    // which must not turn back, so flat curves pass and a handle that pulls the curve left of 0
    // does not.
    const struct
    {
        const char* m_pszCase;
        std::vector<SPoint> m_points;
        bool m_bZero, m_bOne, m_bMonotonic;
    } kCases[] = {
        {"min", {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0.3f}}, true, false, true},
        {"max, tangent normalised to (1, 0)", {{0, 1, 0.5f, 0, 0}, {1, 1, 1, 0, 0}}, false, true, true},
        {"max with a tilted tangent", {{0, 1, 1, 0.001f, 0}, {1, 1, 1, 0, 0}}, false, false, true},
        {"three flat points", {{0, 1, 1, 0, 0}, {0.5f, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}, false, false, true},
        {"x turns back", {{0, 0, 1, 0, 0}, {0.8f, 1, 1, 0, 0}, {0.6f, 0, 1, 0, 0}}, false, false, false},
        {"handle reaches left of 0", {{0, 0, -0.2f, 1, 0.5f}, {1, 1, 1, 0, 0}}, false, false, false},
    };
    for (const auto& c : kCases)
    {
        const LumBezierSpline curve = FromPoints(c.m_points);
        EXPECT_EQ(curve.IsConstantZero(), c.m_bZero) << c.m_pszCase;
        EXPECT_EQ(curve.IsConstantOne(), c.m_bOne) << c.m_pszCase;
        EXPECT_EQ(curve.IsMonotonic(1000), c.m_bMonotonic) << c.m_pszCase;
    }

    // Heights that differ by 0.0002 still count as the same shape.
    const LumBezierSpline nudged = FromPoints({{0, 0, 1, 0, 0}, {1, 1.0002f, 1, 0, 0}});
    EXPECT_TRUE(Preset(4).IsSameShape(nudged));
    EXPECT_FALSE(Preset(4).IsSameShape(Preset(5)));
    EXPECT_FALSE(Preset(4).IsSameShape(Preset(11)));
}

TEST(BezierSplineTest, MakeCyclic)
{
    // Usually the last point takes the height of the first. If the first tangent points left, the
    // first point takes the height of the last instead. If both tangents point left, the call
    // returns false and leaves the points alone. A single point already closes on itself.
    const struct
    {
        const char* m_pszCase;
        std::vector<SPoint> m_points;
        bool m_bResult;
        std::vector<LumVector2> m_expected;  // positions afterwards
    } kCases[] = {
        {"last point replaced", {{0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}, true, {{0, 0}, {1, 0}}},
        {"first point replaced", {{0, 0, -0.2f, 1, 0.5f}, {1, 1, 1, 0, 0}}, true, {{0, 1}, {1, 1}}},
        {"neither works", {{0, 0, -0.2f, 1, 0.5f}, {1, 1, -0.2f, 1, 0.5f}}, false, {{0, 0}, {1, 1}}},
        {"single point", {{0.3f, 0.4f, 1, 0, 0}}, true, {{0.3f, 0.4f}}},
    };
    for (const auto& c : kCases)
    {
        LumBezierSpline curve = FromPoints(c.m_points);
        EXPECT_EQ(curve.MakeCyclic(), c.m_bResult) << c.m_pszCase;
        ASSERT_EQ(curve.GetControlPoints().size(), c.m_expected.size()) << c.m_pszCase;
        for (size_t i = 0; i < c.m_expected.size(); ++i)
        {
            EXPECT_EQ(curve.GetControlPoints()[i].m_fX, c.m_expected[i].x) << c.m_pszCase;
            EXPECT_EQ(curve.GetControlPoints()[i].m_fY, c.m_expected[i].y) << c.m_pszCase;
        }
    }
}

TEST(BezierSplineTest, CopiesKeepStateButNotCache)
{
    LumBezierSpline source = Preset(6);
    source.SampleValue(0.5f);
    const LumBezierSpline copy(source);
    EXPECT_EQ(copy.GetSamples(), source.GetSamples());
    EXPECT_TRUE(copy.IsSameShape(source));

    LumBezierSpline target = Preset(3);
    // Called to have the flat curve's list kept before the assignment; afterwards the same count
    // must give the list of the new shape.
    Distribution(target, 2);
    target = Preset(4);
    ExpectList(Distribution(target, 2), {0, std::sqrt(0.5f), 1}, 3e-3f, "assigned");

    LumBezierSpline frozen = Preset(8);
    frozen.SetFrozen(true);
    EXPECT_TRUE(LumBezierSpline(frozen).IsFrozen());

    const LumBezierSpline empty;
    EXPECT_TRUE(LumBezierSpline(empty).IsConstantOne());  // short copies become preset 1
    // Assign follows the rule of the copy constructor for a source that is too short.
    target.Assign(empty);
    EXPECT_TRUE(target.IsConstantOne());
}

// Starts all workers at once so that they race for the first build.
template <typename Work>
void RunTogether(int nThreads, Work work)
{
    std::atomic<int> nReady{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < nThreads; ++i)
        threads.emplace_back([&, i] {
            nReady.fetch_add(1);
            // Each worker reports in and then yields until all have done so. Otherwise the first
            // thread might finish its work before the last one has started, and there would be no
            // race.
            while (nReady.load() < nThreads)
                std::this_thread::yield();
            work(i);
        });
    // The workers refer to nReady and work on this stack frame, so they must have ended before the
    // function returns.
    for (std::thread& t : threads)
        t.join();
}

TEST(BezierSplineTest, ManyThreadsBuildAFreshTableOnce)
{
    constexpr int kThreads = 8;
    for (int nRound = 0; nRound < 25; ++nRound)
    {
        // Rounds use the codes 6 to 20, which are all general shapes and so need a table; a
        // classified curve would build none.
        const LumBezierSpline reference = Preset(6 + nRound % 15);
        std::vector<float> expected;
        for (int i = 0; i <= 500; ++i)
            expected.push_back(reference.SampleValue(i / 500.0f));

        // A second curve of the same shape, not read yet, so the threads meet it without a table.
        const LumBezierSpline shared = Preset(6 + nRound % 15);
        // One vector per thread, so the workers write results without a lock.
        std::vector<std::vector<float>> seen(kThreads);
        // Read after the reference has built its table, so the difference counts just the builds
        // of the shared curve.
        const uint64_t uiBuildsBefore = LumBezierSpline::GetBuildCount();
        RunTogether(kThreads, [&](int nThread) {
            for (int i = 0; i <= 500; ++i)
                seen[nThread].push_back(shared.SampleValue(i / 500.0f));
        });
        EXPECT_EQ(LumBezierSpline::GetBuildCount() - uiBuildsBefore, 1u) << "round " << nRound;
        for (const std::vector<float>& values : seen)
            EXPECT_EQ(values, expected) << "round " << nRound;
    }
}

TEST(BezierSplineTest, PicksBesideEvaluationsDoNotChangeValues)
{
    // Some threads pick or distribute (building totals, weight tables and cached lists) while
    // others evaluate a fresh classified curve: evaluations stay exact whatever the interleaving.
    constexpr int kThreads = 8;
    for (int nRound = 0; nRound < 25; ++nRound)
    {
        const LumBezierSpline shared = Preset(4 + nRound % 2);  // identity or reverse
        const std::vector<float> expectedList = Distribution(Preset(4 + nRound % 2), 5);
        std::atomic<int> nWrong{0};
        // A sum for each thread, written by that thread alone and read after the join.
        std::vector<double> sums(kThreads, 0.0);
        RunTogether(kThreads, [&](int nThread) {
            SRandomPosition position = static_cast<SRandomPosition>(nThread);
            LumVector2 pick;
            for (int i = 0; i <= 500; ++i)
            {
                const float t = i / 500.0f;
                // Of eight threads, 3 and 7 ask for lists, 1 and 5 pick, and the even ones
                // evaluate. The evaluations must equal t or 1 - t exactly: if a weight table built
                // by another thread were used, the answer would be nearer 0.999 t.
                if (nThread % 4 == 3)
                {
                    if (Distribution(shared, 5) != expectedList)
                        nWrong.fetch_add(1);
                }
                else if (nThread % 2)
                {
                    if (shared.RandomPick(position, pick))
                        sums[nThread] += pick.x;
                    else
                        nWrong.fetch_add(1);
                }
                else if (shared.SampleValue(t) != (nRound % 2 ? 1.0f - t : t))
                    nWrong.fetch_add(1);
            }
        });
        EXPECT_EQ(nWrong.load(), 0) << "round " << nRound;
        // Visits 1 and 5, the picking threads, to make sure that they gathered picks.
        for (int i = 1; i < kThreads; i += 4)
            EXPECT_GT(sums[i], 0.0) << "round " << nRound;
    }
}

} // namespace

// Forwards to the curve's step evaluation for the test below. It stands outside the unnamed
// namespace, so it is the same type as a LumBezierSplineSteps declared in a header. The output
// needs room for kSampleCount points.
struct LumBezierSplineSteps
{
    static void Evaluate(const LumBezierSpline& curve, LumVector2* pOut) { curve.EvaluateSteps(pOut); }
};

// The table's raw steps, four places at a time, are EvaluateAt's points at i / 1000 to the bit:
// one segment, a few, and ten, where products i / 1000 x 10 round onto a segment's start from
// either side (0.1 x 10 from above, 0.7 x 10 from below).
TEST(BezierSplineTest, TableStepsAreTheCurvePointsBitForBit)
{
    const struct
    {
        const char* m_pszCase;
        std::vector<SPoint> m_points;
    } kCases[] = {
        {"two points", {{0, 0.1f, 1, 0, 0.3f}, {1, 0.9f, 0.6f, 0.8f, 0.25f}}},
        {"three points", {{0, 1, 1, 0, 0.2f}, {0.4f, 0.2f, 1, -1, 0.1f}, {1, 0.7f, 1, 0, 0.35f}}},
        {"seven points",
         {{0, 0, 1, 1, 0.05f},
          {0.1f, 0.8f, 1, 0, 0.04f},
          {0.25f, 0.3f, 1, -2, 0.03f},
          {0.5f, 0.5f, 1, 0.5f, 0.1f},
          {0.6f, -0.2f, 1, 0, 0.02f},
          {0.85f, 0.6f, 3, 1, 0.06f},
          {1, 0.4f, 1, 0, 0.05f}}},
        {"eleven points",
         {{0, 0.5f, 1, 0, 0.02f},
          {0.1f, 0.9f, 1, 1, 0.03f},
          {0.2f, 0.1f, 1, -1, 0.03f},
          {0.3f, 0.7f, 1, 0, 0.02f},
          {0.4f, 0.2f, 2, 1, 0.04f},
          {0.5f, 0.6f, 1, 0, 0.01f},
          {0.6f, 0.3f, 1, -3, 0.03f},
          {0.7f, 0.8f, 1, 0, 0.02f},
          {0.8f, 0.4f, 1, 2, 0.03f},
          {0.9f, 1.0f, 1, 0, 0.02f},
          {1, 0, 1, -1, 0.04f}}},
    };
    for (const auto& c : kCases)
    {
        const LumBezierSpline curve = FromPoints(c.m_points);
        std::vector<LumVector2> steps(LumBezierSpline::kSampleCount);
        LumBezierSplineSteps::Evaluate(curve, steps.data());
        int nFirstDiffering = -1;
        // Stops at the first difference, so the failure names one entry instead of up to a
        // thousand.
        for (int i = 0; i < LumBezierSpline::kSampleCount && nFirstDiffering < 0; ++i)
        {
            const LumVector2 p = curve.EvaluateAt(static_cast<float>(i) / 1000.0f);
            // Comparing memory also catches a zero with the wrong sign, which == would let pass.
            if (std::memcmp(&steps[i], &p, sizeof(LumVector2)) != 0)
                nFirstDiffering = i;
        }
        EXPECT_EQ(nFirstDiffering, -1) << c.m_pszCase;
    }
}

// A tangent whose text is exact (more than six significant digits) is kept bit for bit when it
// is read back (normalising it again could move it by a unit in the last place); the six-digit
// texts of older files are normalised as AddControlPoint does.
TEST(BezierSplineTest, StoredControlPointsKeepExactTangents)
{
    // Texts of up to six significant digits count as rounded. "1" and "0" are among them, which
    // does no harm, since normalising (1, 0) gives (1, 0).
    const struct
    {
        const char* m_pszX;
        const char* m_pszY;
        bool m_bExact;
    } cases[] = {
        {"0.24253563", "0.9701425", true}, {"0.242536", "0.970143", false}, {"1", "0", false},
        {"0.70710677", "0.70710677", true}, {"0.707107", "0.707107", false}, {"-1e-07", "1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumBezierSpline::IsExactTangentText(c.m_pszX, c.m_pszY), c.m_bExact) << c.m_pszX;

    LumBezierSpline made;
    made.AddControlPoint({1.0f, 1.0f}, {0.707107f, 0.707107f}, 0.45f);
    // Refers into the point list of made, which must stay unchanged while p is used, down to the
    // array of points below.
    const SLumControlPoint& p = made.GetControlPoints().front();
    LumBezierSpline stored;
    stored.AddStoredControlPoint({1.0f, 1.0f}, {p.m_fTangentX, p.m_fTangentY}, 0.45f);
    EXPECT_EQ(stored.GetControlPoints().front().m_fTangentX, p.m_fTangentX);
    EXPECT_EQ(stored.GetControlPoints().front().m_fTangentY, p.m_fTangentY);
    ASSERT_EQ(stored.GetPolygon().size(), made.GetPolygon().size());

    // Points set in one call are the points added one by one, on a curve that was frozen.
    const SLumControlPoint points[] = {{0.0f, 0.2f, 3.0f, 4.0f, 0.3f},
                                       {0.5f, 0.9f, p.m_fTangentX, p.m_fTangentY, 0.2f},
                                       {1.0f, 0.4f, 0.0f, 0.0f, 0.1f}};
    // A nonzero entry means that the point's tangent is taken over as stored; 0 has it normalised.
    const uint8_t abStored[] = {0, 1, 0};
    LumBezierSpline oneByOne;
    for (size_t i = 0; i < 3; ++i)
    {
        const SLumControlPoint& q = points[i];
        if (abStored[i] != 0)
            oneByOne.AddStoredControlPoint({q.m_fX, q.m_fY}, {q.m_fTangentX, q.m_fTangentY}, q.m_fLength);
        else
            oneByOne.AddControlPoint({q.m_fX, q.m_fY}, {q.m_fTangentX, q.m_fTangentY}, q.m_fLength);
    }
    LumBezierSpline together;
    // Leaves old points and a frozen table behind on purpose; none of it may show after the reset.
    together.SetPreset(5);
    together.SetFrozen(true);
    together.ResetToControlPoints(points, abStored, 3);
    EXPECT_FALSE(together.IsFrozen());
    ASSERT_EQ(together.GetControlPoints().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&together.GetControlPoints()[i], &oneByOne.GetControlPoints()[i], sizeof(SLumControlPoint)),
                  0)
            << i;
    ASSERT_EQ(together.GetPolygon().size(), oneByOne.GetPolygon().size());
    for (size_t i = 0; i < together.GetPolygon().size(); ++i)
        EXPECT_EQ(std::memcmp(&together.GetPolygon()[i], &oneByOne.GetPolygon()[i], sizeof(LumVector2)), 0) << i;
    // Equal points and polygon are not enough: the table must also be built from them and not be
    // left over from the frozen curve.
    for (float x : {0.0f, 0.3f, 0.77f, 1.0f})
        EXPECT_EQ(together.SampleValue(x), oneByOne.SampleValue(x)) << x;
}
