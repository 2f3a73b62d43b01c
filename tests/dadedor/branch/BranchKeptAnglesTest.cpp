// The spine turns' kept angles against AngleOfCosine and their sines and cosines against the
// library's, bit for bit, on a fresh table and whichever cosine a slot held before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dadedor/branch/BranchKeptAngles.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeValues.h"
#include "lumcommon_source/LumAngle.h"

namespace {

using BranchKeptAngles::CKeptAngles;

// The angle is AngleOfCosine's, its cosine and sine the library's of it in radians.
::testing::AssertionResult KeptAngleIsExact(CKeptAngles& angles, float c)
{
    const BranchKeptAngles::STurn turn = angles.Get(c);
    const float fAngle = AngleOfCosine(c);
    if (NodeFloatToBits(turn.fAngle) != NodeFloatToBits(fAngle))
        return ::testing::AssertionFailure() << "angle of cosine " << c << ": " << turn.fAngle << " against " << fAngle;
    if (NodeFloatToBits(turn.fCos) != NodeFloatToBits(std::cos(fAngle * kLumDegToRad)) ||
        NodeFloatToBits(turn.fSin) != NodeFloatToBits(std::sin(fAngle * kLumDegToRad)))
        return ::testing::AssertionFailure() << "cosine or sine of the angle of cosine " << c;
    return ::testing::AssertionSuccess();
}

// Both zeros (a zeroed slot must not answer for them), the ends and past them, NaN, the floats
// next to the ends, a denormal and a few inside.
std::vector<float> CosineTable()
{
    const float kInf = std::numeric_limits<float>::infinity();
    return {0.0f,
            -0.0f,
            1.0f,
            -1.0f,
            std::nextafter(1.0f, 0.0f),
            std::nextafter(-1.0f, 0.0f),
            std::nextafter(1.0f, 2.0f),
            1.5f,
            -1.5f,
            kInf,
            -kInf,
            std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::denorm_min(),
            0.5f,
            -0.5f,
            0.99892211f,
            0.3f};
}

TEST(BranchKeptAnglesTest, EveryAngleIsAngleOfCosinesAfterAnyOther)
{
    const std::vector<float> vTable = CosineTable();
    // Each cosine first on a fresh table.
    for (const float c : vTable)
    {
        CKeptAngles fresh;
        ASSERT_TRUE(KeptAngleIsExact(fresh, c));
        ASSERT_TRUE(KeptAngleIsExact(fresh, c));
    }
    // Made, then found in the other order.
    CKeptAngles angles;
    for (const float c : vTable)
        ASSERT_TRUE(KeptAngleIsExact(angles, c));
    for (auto it = vTable.rbegin(); it != vTable.rend(); ++it)
        ASSERT_TRUE(KeptAngleIsExact(angles, *it));
    // More cosines than slots (neighbouring floats below 1 and spread ones), each asked twice,
    // then the table again: slots held by other cosines are made anew.
    float c = 1.0f;
    for (int k = 0; k < 5000; ++k)
    {
        c = std::nextafter(c, 0.0f);
        ASSERT_TRUE(KeptAngleIsExact(angles, c));
        ASSERT_TRUE(KeptAngleIsExact(angles, c));
        const float d = 0.0004f * static_cast<float>(k) - 1.0f;
        ASSERT_TRUE(KeptAngleIsExact(angles, d));
        ASSERT_TRUE(KeptAngleIsExact(angles, d));
    }
    for (const float t : vTable)
        ASSERT_TRUE(KeptAngleIsExact(angles, t));
}

}  // namespace
