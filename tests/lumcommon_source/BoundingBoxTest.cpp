// Axis-aligned boxes: validity, growing and transforming by a matrix.
#include <cfloat>
#include <cmath>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMatrix4.h"
#include "tests/support/TestFixtures.h"

namespace {

struct SValidityCase
{
    const char* m_pszName;
    LumBoundingBox m_box;
    bool m_bValid;
};

// Equal minimum and maximum on an axis still count as valid, which the point and the flat box
// need. One reversed axis, one unset component or one NaN is enough to make the whole box invalid.
const SValidityCase kValidityCases[] = {
    {"empty box", LumBoundingBox(), false},
    {"single point", {{1, 2, 3}, {1, 2, 3}}, true},
    {"ordinary box", {{-1, -2, -3}, {1, 2, 3}}, true},
    {"flat box", {{-1, 0, -1}, {1, 0, 1}}, true},
    {"minimum above maximum on y", {{0, 2, 0}, {1, 1, 1}}, false},
    {"one minimum component unset", {{0, FLT_MAX, 0}, {1, 1, 1}}, false},
    {"one maximum component unset", {{0, 0, 0}, {1, 1, -FLT_MAX}}, false},
    {"NaN component", {{0, NAN, 0}, {1, 1, 1}}, false},
};

TEST(BoundingBoxTest, ValidityFollowsTheUnsetMarkersAndTheOrder)
{
    for (const SValidityCase& c : kValidityCases)
        EXPECT_EQ(c.m_box.IsValid(), c.m_bValid) << c.m_pszName;

    const LumBoundingBox empty;
    EXPECT_EQ(empty.m_vecMin, (LumVector3{FLT_MAX, FLT_MAX, FLT_MAX}));
    EXPECT_EQ(empty.m_vecMax, (LumVector3{-FLT_MAX, -FLT_MAX, -FLT_MAX}));
    // Six floats leave no room for a virtual table pointer or a further member.
    static_assert(sizeof(LumBoundingBox) == 6 * sizeof(float), "six floats");
}

TEST(BoundingBoxTest, GrowingFromEmptyGivesTheTightBox)
{
    LumBoundingBox box;
    // Both markers must give way to the first point: on x, min(FLT_MAX, 1) and max(-FLT_MAX, 1)
    // are both 1.
    box.GrowToInclude(LumVector3{1, -2, 3});
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(box, (LumBoundingBox{{1, -2, 3}, {1, -2, 3}}));
    box.GrowToInclude(LumVector3{-1, 5, 3});
    // Only the z minimum moves here, from 3 to -4. The other sides of this box lie inside what the
    // two points already span.
    box.GrowToInclude(LumBoundingBox{{0, 0, -4}, {0.5f, 0.5f, 0}});
    EXPECT_EQ(box, (LumBoundingBox{{-1, -2, -4}, {1, 5, 3}}));
    // Growing by an empty box changes nothing.
    box.GrowToInclude(LumBoundingBox());
    EXPECT_EQ(box, (LumBoundingBox{{-1, -2, -4}, {1, 5, 3}}));
}

struct STransformCase
{
    const char* m_pszName;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*m_pfnBuild)(LumMatrix4&);
    LumBoundingBox m_box;
    LumBoundingBox m_expected;
};

// Must stay above kTransformCases: the table reads it, and objects in one file are initialized in
// the order they are defined.
const float kRoot2 = std::sqrt(2.0f);

// Expected values follow from the corners. Turning 90 degrees about X sends (x, y, z) to (x, -z,
// y), so z 0..3 becomes y -3..0. The mirror sends x 1..3 to -2..-6, which must be put back in
// order. In the last case the later call acts first: (2, 1, 1) turns to (-1, 2, 1), then moves to
// (-1, 2, 6).
const STransformCase kTransformCases[] = {
    {"identity", [](LumMatrix4&) {}, {{-1, -2, -3}, {4, 5, 6}}, {{-1, -2, -3}, {4, 5, 6}}},
    {"translation", [](LumMatrix4& m) { m.Translate({10, 20, 30}); }, {{-1, -1, -1}, {1, 1, 1}}, {{9, 19, 29}, {11, 21, 31}}},
    {"45 degrees about Z grows x and y by sqrt 2", [](LumMatrix4& m) { m.RotateAxisAngle({0, 0, 1}, 45); },
     {{-1, -1, -1}, {1, 1, 1}}, {{-kRoot2, -kRoot2, -1}, {kRoot2, kRoot2, 1}}},
    {"90 degrees about X swaps y and z extents", [](LumMatrix4& m) { m.RotateAxisAngle({1, 0, 0}, 90); },
     {{0, 0, 0}, {1, 2, 3}}, {{0, -3, 0}, {1, 0, 2}}},
    {"mirror keeps minimum below maximum",
     [](LumMatrix4& m) { m.At(0, 0) = -2; },
     {{1, 0, 0}, {3, 1, 1}}, {{-6, 0, 0}, {-2, 1, 1}}},
    {"projective column is ignored",
     [](LumMatrix4& m) { m[3] = 5; m[7] = -3; m[11] = 2; m[15] = 9; },
     {{-1, -1, -1}, {1, 1, 1}}, {{-1, -1, -1}, {1, 1, 1}}},
    {"rotation then translation",
     [](LumMatrix4& m) { m.Translate({0, 0, 5}); m.RotateAxisAngle({0, 0, 1}, 90); },
     {{0, 0, 0}, {2, 1, 1}}, {{-1, 0, 5}, {0, 2, 6}}},
};

TEST(BoundingBoxTest, TransformGivesTheBoxAroundTheTransformedCorners)
{
    for (const STransformCase& c : kTransformCases)
    {
        LumMatrix4 m;
        c.m_pfnBuild(m);
        // Transform changes the box in place, so it works on a copy of the constant case.
        LumBoundingBox box = c.m_box;
        box.Transform(m);
        ASSERT_TRUE(box.IsValid()) << c.m_pszName;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(box.m_vecMin[i], c.m_expected.m_vecMin[i], 1e-5f) << c.m_pszName << " min " << i;
            EXPECT_NEAR(box.m_vecMax[i], c.m_expected.m_vecMax[i], 1e-5f) << c.m_pszName << " max " << i;
        }
    }
}

TEST(BoundingBoxTest, TransformingAnInvalidBoxGivesTheEmptyBox)
{
    // Transformed, the +-FLT_MAX corners would make an unbounded or NaN box.
    LumMatrix4 m;
    m.RotateAxisAngle({0, 0, 1}, 30);
    m.Translate({1, 1, 1});
    // The third box is in order on all axes, with z equal at both ends, so only the unset marker
    // can reject it.
    const LumBoundingBox invalid[] = {LumBoundingBox(), {{0, 2, 0}, {1, 1, 1}}, {{0, 0, -FLT_MAX}, {1, 1, -FLT_MAX}}};
    for (LumBoundingBox box : invalid)
    {
        box.Transform(m);
        EXPECT_EQ(box, LumBoundingBox());
        EXPECT_FALSE(box.IsValid());
    }
}

}  // namespace
