// The collision-primitive generation: capsules along the trunk and the largest branches, numbered
// across generators, leaf spheres, and clearing the old objects.
#include <memory>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFixtures.h"

namespace {

// Generates collision objects for a sample tree with leaves and checks their count, names and
// shapes. One document serves two runs: the first uses the default settings and replaces what was
// there, the second uses changed settings and adds to the first run's result. The curve property
// factory is installed in SetUp, before the test builds its model.
class CollisionPrimitivesTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

TEST_F(CollisionPrimitivesTest, CapsulesAndLeafSpheres)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetLeafSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    // An object that exists beforehand shows the clearing: the list holds 6 objects after the run,
    // not 7, and starts with the trunk capsule.
    CCollisionObject* pHandPlaced = ObjectManager::CreateCollisionObject(&model);
    ASSERT_NE(pHandPlaced, nullptr);
    EXPECT_EQ(document.GenerateCollisionPrimitives(), 6);
    const auto& v = model.GetCollisionObjects();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0]->GetName(), "Trunk Capsule 1");
    EXPECT_EQ(v[1]->GetName(), "Branches 1 Capsule 2");
    EXPECT_EQ(v[2]->GetName(), "Branches 1 Capsule 3");
    // Spheres have their own count, starting at 1 after capsule 3: 3 capsules + 3 spheres = 6.
    EXPECT_EQ(v[3]->GetName(), "Leaf Sphere 1");
    EXPECT_EQ(v[5]->GetName(), "Leaf Sphere 3");
    auto* pCapsule = dynamic_cast<CCollisionObject*>(v[0]);
    ASSERT_NE(pCapsule, nullptr);
    EXPECT_TRUE(pCapsule->IsCapsule());
    auto* pSphere = dynamic_cast<CCollisionObject*>(v[4]);
    ASSERT_NE(pSphere, nullptr);
    EXPECT_FALSE(pSphere->IsCapsule());
    // Without clearing, a second run adds to them.
    document.GetCollisionSettings().m_ucClearExisting = 0;
    document.GetCollisionSettings().m_nBranchCapsules = 1;
    document.GetCollisionSettings().m_bSpheres = false;
    // The return value counts this run's objects only: 1 is returned while the list grows from 6
    // to 7.
    EXPECT_EQ(document.GenerateCollisionPrimitives(), 1);
    EXPECT_EQ(model.GetCollisionObjects().size(), 7u);
}

} // namespace
