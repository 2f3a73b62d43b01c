// The demo camera's flight planning: when it plans, the 21 draws per segment, the box clip
// and the guard against a box without size.
#include <cmath>

#include "dadedor/3d_camera/DemoCamera.h"
#include "tests/support/TestFixtures.h"

class DemoCameraTest : public SylvaTest
{
};

TEST_F(DemoCameraTest, PlansOnTheFirstUpdateAndEveryFourSecondsWithTwentyOneDraws)
{
    CDemoCamera camera;
    camera.SetRandomPosition(100);
    LumBoundingBox box({-2, -2, 0}, {2, 2, 8});
    camera.Update(1.0f, box);
    EXPECT_EQ(camera.GetRandomPosition(), 121u);
    EXPECT_FLOAT_EQ(camera.GetSegmentEnd(), 5.0f);
    camera.Update(5.0f, box);  // exactly the end: no new segment
    EXPECT_EQ(camera.GetRandomPosition(), 121u);
    camera.Update(5.5f, box);
    EXPECT_EQ(camera.GetRandomPosition(), 142u);
    // The camera looks from the viewpoint at the target.
    LumMatrix4 m;
    camera.GetMatrix(m);
    const LumVector3 toTarget = (camera.GetTarget() - camera.GetViewpoint()).Normalized();
    EXPECT_NEAR(-m.At(2, 0), toTarget.x, 1e-3f);
    EXPECT_NEAR(-m.At(2, 1), toTarget.y, 1e-3f);
    EXPECT_NEAR(-m.At(2, 2), toTarget.z, 1e-3f);
    // The same position gives the same flight.
    CDemoCamera twin;
    twin.SetRandomPosition(100);
    LumBoundingBox box2 = LumBoundingBox({-2, -2, 0}, {2, 2, 8});
    twin.Update(1.0f, box2);
    twin.Update(5.0f, box2);
    twin.Update(5.5f, box2);
    EXPECT_EQ(twin.GetViewpoint(), camera.GetViewpoint());
}

TEST_F(DemoCameraTest, ABoxBelowTheGroundIsClippedAndABoxWithoutSizeKeepsTheView)
{
    CDemoCamera camera;
    LumBoundingBox below({-1, -1, -3}, {1, 1, 2});
    camera.Update(1.0f, below);
    EXPECT_FLOAT_EQ(below.m_vecMin.z, 0.0f);
    LumMatrix4 before;
    camera.GetMatrix(before);
    for (LumBoundingBox box : {LumBoundingBox(), LumBoundingBox({1, 1, 1}, {1, 1, 1})})
    {
        camera.Restart();
        camera.Update(10.0f, box);
        LumMatrix4 after;
        camera.GetMatrix(after);
        EXPECT_EQ(before, after);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(after[i]));
    }
}
