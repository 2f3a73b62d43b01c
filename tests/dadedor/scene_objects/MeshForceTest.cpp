// Mesh forces: obstruct, prune and stop against a ground plane, the ray query, the iteration
// cap, the mesh levels, and a force without a mesh.
#include <chrono>
#include <cmath>
#include <memory>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFixtures.h"

namespace {

// A ground plane of side 100 at z = 0 (normal +Z) as a mesh force.
class MeshForceTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        m_nMesh = SampleModels::AddSampleGroundMesh(*m_pModel, 100.0f);
        m_pModel->RefreshMeshChoices(true, false);
        m_pForce = ObjectManager::CreateForce(m_pModel.get(), CForceObject::FORCE_MESH);
        m_pForce->FindProperty("Mesh:Mesh")->SetInt(m_nMesh);
    }
    void Action(int nCollide, int nIterations = 30, int nGiveUp = CForceObject::COLLISION_PRUNE)
    {
        m_pForce->FindProperty("Mesh:Collide action")->SetInt(nCollide);
        m_pForce->FindProperty("Mesh:Max iterations")->SetInt(nIterations);
        m_pForce->FindProperty("Mesh:Give up action")->SetInt(nGiveUp);
        m_pModel->PrepareForces();
    }
    std::unique_ptr<CTreeModel> m_pModel;
    int32_t m_nMesh = 0;
    CForceObject* m_pForce = nullptr;
};

TEST_F(MeshForceTest, PruneAndStopVerdicts)
{
    struct SCase
    {
        int m_nAction;
        LumVector3 m_vecStart, m_vecDirection;
        float m_fLength, m_fStop;
        int m_nExpected;
    };
    const SCase kCases[] = {
        // Stop: a segment far above that never reaches the mesh.
        {CForceObject::COLLIDE_STOP, {0, 0, 10}, {0, 0, 1}, 1.0f, 0.5f, CForceObject::COLLISION_CLEAR},
        // Stop: the ray meets the mesh within the segment, or the end comes within the distance.
        {CForceObject::COLLIDE_STOP, {0, 0, 2}, {0, 0, -1}, 3.0f, 0.1f, CForceObject::COLLISION_STOP},
        {CForceObject::COLLIDE_STOP, {0, 0, 1}, {1, 0, 0}, 1.0f, 1.5f, CForceObject::COLLISION_STOP},
        // Prune with a ray that misses: the end 0.5 from the mesh prunes a segment of length 1,
        // not one of 0.4.
        {CForceObject::COLLIDE_PRUNE, {0, 0, 0.5f}, {1, 0, 0}, 1.0f, 0.0f, CForceObject::COLLISION_PRUNE},
        {CForceObject::COLLIDE_PRUNE, {0, 0, 0.5f}, {1, 0, 0}, 0.4f, 0.0f, CForceObject::COLLISION_CLEAR},
        {CForceObject::COLLIDE_PRUNE, {0, 0, 2}, {0, 0, -1}, 3.0f, 0.0f, CForceObject::COLLISION_PRUNE},
        {CForceObject::COLLIDE_NONE, {0, 0, 2}, {0, 0, -1}, 3.0f, 0.0f, CForceObject::COLLISION_CLEAR},
    };
    for (const SCase& c : kCases)
    {
        Action(c.m_nAction);
        LumVector3 D = c.m_vecDirection;
        EXPECT_EQ(m_pForce->ComputeCollision(D, c.m_vecStart, D, c.m_fLength, 0.1f, c.m_fStop, 0.0f), c.m_nExpected)
            << c.m_nAction << " from z " << c.m_vecStart.z;
        EXPECT_EQ(D, c.m_vecDirection);
    }
}

TEST_F(MeshForceTest, ObstructDeflectsOrGivesUp)
{
    // One iteration: the give-up action whenever the end comes within the clearance.
    Action(CForceObject::COLLIDE_OBSTRUCT, 1);
    LumVector3 g{0, 0, -1}, D = g;
    EXPECT_EQ(m_pForce->ComputeCollision(g, LumVector3{0, 0, 2}, D, 1.0f, 1.5f, 0.0f, 0.0f),
              CForceObject::COLLISION_PRUNE);
    D = g;
    EXPECT_EQ(m_pForce->ComputeCollision(g, LumVector3{0, 0, 2}, D, 1.0f, 0.5f, 0.0f, 0.0f),
              CForceObject::COLLISION_CLEAR);
    // Two iterations run out after one deflection: give-up None answers clear although the
    // direction changed.
    Action(CForceObject::COLLIDE_OBSTRUCT, 2, 0);
    g = LumVector3{1, 0, -1}.Normalized();
    D = g;
    EXPECT_EQ(m_pForce->ComputeCollision(g, LumVector3{0, 0, 2}, D, 3.0f, 0.2f, 0.0f, 0.0f),
              CForceObject::COLLISION_CLEAR);
    EXPECT_NE(D, g);
    // With rounds to spare the slanted segment slides along the plane above the clearance:
    // deflected to (0.8, 0, -0.6).
    Action(CForceObject::COLLIDE_OBSTRUCT, 30);
    D = g;
    EXPECT_EQ(m_pForce->ComputeCollision(g, LumVector3{0, 0, 2}, D, 3.0f, 0.2f, 0.0f, 0.0f),
              CForceObject::COLLISION_DEFLECTED);
    EXPECT_NEAR(D.x, 0.8f, 1e-3f);
    EXPECT_NEAR(D.z, -0.6f, 1e-3f);
    // A file's largest iteration count is cut to the cap, said once, and the test ends.
    m_pForce->FindProperty("Mesh:Max iterations")->SetInt(1073741823);
    m_pModel->PrepareForces();
    bool bWarned = false;
    for (const std::string& line : App().Messages())
        bWarned = bWarned || line.find("Mesh:Max iterations") != std::string::npos;
    EXPECT_TRUE(bWarned);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
    {
        D = LumVector3{0, 0, -1};
        const int n = m_pForce->ComputeCollision(D, LumVector3{0, 0, 2}, D, 3.0f, 0.5f, 0.0f, 0.0f);
        EXPECT_GE(n, 0);
        EXPECT_FALSE(std::isnan(D.x));
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST_F(MeshForceTest, RayQueryFollowsTheTransform)
{
    m_pForce->SetTranslation(LumVector3{0, 0, 3});
    m_pForce->FindProperty("Transform:Scale:Uniform")->SetFloat(2.0);
    m_pModel->PrepareForces();
    LumVector3 hit, normal;
    float fDistance = 0.0f;
    ASSERT_TRUE(m_pForce->IntersectMesh(LumVector3{70, 2, 8}, LumVector3{0, 0, -1}, hit, normal, fDistance));
    EXPECT_NEAR(hit.z, 3.0f, 1e-4f);
    EXPECT_NEAR(hit.x, 70.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(normal.z), 1.0f, 1e-5f);
    EXPECT_NEAR(fDistance, 5.0f, 1e-4f);
    // Beyond the scaled plane (side 200) there is nothing.
    EXPECT_FALSE(m_pForce->IntersectMesh(LumVector3{150, 0, 8}, LumVector3{0, 0, -1}, hit, normal, fDistance));
}

// A force without a mesh, or whose mesh went, gives no force and no collision; the mesh levels
// of a curve that is 1 everywhere take asset level 0.
TEST_F(MeshForceTest, MissingMeshAndMeshLevels)
{
    m_pModel->SetLodCount(3);
    m_pForce->SetLevelOfDetail(3);
    m_pForce->FindProperty("Mesh:Force action")->SetInt(CForceObject::MESH_ATTRACT);
    Action(CForceObject::COLLIDE_STOP);
    m_pForce->BuildMeshLods();
    ASSERT_EQ(m_pForce->GetMeshLods().size(), 3u);
    EXPECT_EQ(m_pForce->GetMeshLods()[0].m_nTriangleCount, 32);
    EXPECT_GT(m_pForce->GetMeshBox().m_vecMax.x, 49.0f);
    const LumMatrix3 frame;
    EXPECT_NE(m_pForce->ComputeForce(1.0f, LumVector3{0, 0, 5}, frame, LumVector3{0, 0, 5}, frame, LumVector3{},
                                     LumVector3{}),
              LumVector3{});

    m_pForce->FindProperty("Mesh:Mesh")->SetInt(0);
    Action(CForceObject::COLLIDE_STOP);
    LumVector3 D{0, 0, -1};
    EXPECT_EQ(m_pForce->ComputeCollision(D, LumVector3{0, 0, 2}, D, 3.0f, 0.1f, 1.0f, 0.0f),
              CForceObject::COLLISION_CLEAR);
    EXPECT_EQ(m_pForce->ComputeForce(1.0f, LumVector3{0, 0, 5}, frame, LumVector3{0, 0, 5}, frame, LumVector3{},
                                     LumVector3{}),
              LumVector3{});
    float fDistance = -1.0f;
    EXPECT_FALSE(m_pForce->ContainsPoint(LumVector3{}, fDistance));
    EXPECT_EQ(fDistance, 0.0f);
    m_pForce->BuildMeshLods();
    EXPECT_EQ(m_pForce->GetMeshLods()[0].m_nTriangleCount, 0);
}

} // namespace
