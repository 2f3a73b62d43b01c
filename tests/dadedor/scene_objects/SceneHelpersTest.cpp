// The axis indicator, the point order and the direction packing, and the sphere reduction of
// the collision-primitive generation.
#include <cmath>
#include <memory>

#include "dadedor/scene_objects/Axis.h"
#include "dadedor/tree_model/CollisionSpheres.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "tests/support/TestFixtures.h"

namespace {

using SceneHelpersTest = SylvaTest;

TEST_F(SceneHelpersTest, AxisPointOrderAndPacking)
{
    CTreeModel model;
    ASSERT_NE(model.GetAxis(), nullptr);
    EXPECT_EQ(model.GetAxis()->GetName(), "Axis");
    EXPECT_FALSE(model.GetAxis()->GetBoundingBox().IsValid());
    EXPECT_FALSE(model.GetAxis()->IsIncludedInBounds());

    EXPECT_FALSE(LessXYZ(LumVector3{1, 2, 3}, LumVector3{1, 2, 3}));
    EXPECT_TRUE(LessXYZ(LumVector3{0, 1, 5}, LumVector3{0, 2, 0}));
    EXPECT_FALSE(LessXYZ(LumVector3{0, 2, 0}, LumVector3{0, 1, 5}));
    EXPECT_TRUE(LessXYZ(LumVector3{0, 1, 1}, LumVector3{0, 1, 2}));
    struct SCase
    {
        LumVector3 m_vec;
        float m_fExpected;
    };
    const SCase kCases[] = {{{1, 1, 1}, 100.9999f}, {{-1, -1, -1}, 0.0f}, {{0, 0, 0}, 50.505f}, {{0, 0, 1}, 50.5099f}};
    for (const SCase& c : kCases)
        EXPECT_NEAR(PackUnitVector(c.m_vec), c.m_fExpected, 1e-4f);
}

// The merge that keeps each sphere's best partner makes exactly the merges of the rescan of all
// pairs, ties included; thinning keeps the largest; equal centres merge to the mean radius.
TEST_F(SceneHelpersTest, SphereReduction)
{
    for (int nRun = 0; nRun < 4; ++nRun)
    {
        std::vector<SCollisionSphere> v;
        SylvaSrand(static_cast<uint32_t>(nRun + 1));
        for (int i = 0; i < 300; ++i)
        {
            SCollisionSphere s;
            // Coarse values so that ties occur.
            s.m_vecCentre = {static_cast<float>(SylvaRand() % 20), static_cast<float>(SylvaRand() % 20),
                             static_cast<float>(SylvaRand() % 5)};
            s.m_fRadius = static_cast<float>(SylvaRand() % 4);
            v.push_back(s);
        }
        std::vector<SCollisionSphere> fast = v, scan = v;
        ReduceCollisionSpheres(fast, 3, 2.0f);
        MergeCollisionSpheresByScan(scan, 3);
        ASSERT_EQ(fast.size(), 3u);
        ASSERT_EQ(scan.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(fast[i].m_vecCentre, scan[i].m_vecCentre) << nRun;
            EXPECT_EQ(fast[i].m_fRadius, scan[i].m_fRadius) << nRun;
        }
    }
    // 100 spheres with the default 0.5 keep the 25 largest, then merge down to 3.
    std::vector<SCollisionSphere> v(100);
    for (int i = 0; i < 100; ++i)
    {
        v[i].m_vecCentre = {static_cast<float>(i) * 10.0f, 0, 0};
        v[i].m_fRadius = static_cast<float>(i);
    }
    std::vector<SCollisionSphere> thinned = v;
    ReduceCollisionSpheres(thinned, 25, 0.5f);
    ASSERT_EQ(thinned.size(), 25u);
    EXPECT_EQ(thinned.front().m_fRadius, 99.0f);
    EXPECT_EQ(thinned.back().m_fRadius, 75.0f);
    ReduceCollisionSpheres(v, 3, 0.5f);
    EXPECT_EQ(v.size(), 3u);
    // Two spheres and a target of 3: nothing changes.
    std::vector<SCollisionSphere> two(2);
    two[1].m_vecCentre = {5, 0, 0};
    ReduceCollisionSpheres(two, 3, 0.5f);
    EXPECT_EQ(two.size(), 2u);
    SCollisionSphere a, b;
    a.m_fRadius = 1.0f;
    b.m_fRadius = 3.0f;
    const SCollisionSphere c = EncloseSpheres(a, b);
    EXPECT_EQ(c.m_fRadius, 2.0f);
    EXPECT_EQ(c.m_vecCentre, LumVector3{});
}

} // namespace
