// The force object's naming, type list, update step and scaling, the generators' force links,
// and the collision objects.
#include <cmath>
#include <memory>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFixtures.h"

namespace {

// Gives each test its own model. The tests hold forces and generators as plain pointers, use them
// only while m_pModel is alive and delete none of them.
class ForceObjectTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
    }
    // Creates the force through ObjectManager, as the model expects, and runs one update step on
    // it, so a test's later Refresh follows that test's own change.
    CForceObject* Make(int nType)
    {
        CForceObject* pForce = ObjectManager::CreateForce(m_pModel.get(), nType);
        pForce->Refresh();
        return pForce;
    }
    std::unique_ptr<CTreeModel> m_pModel;
};

TEST_F(ForceObjectTest, NamesFollowTheTypeAndStayUnique)
{
    // Two forces of one type show the numbering: the first keeps the bare type name, the second
    // gets " 2". A force of another type starts again without a number.
    CForceObject* pFirst = Make(CForceObject::FORCE_MAGNET);
    CForceObject* pSecond = Make(CForceObject::FORCE_MAGNET);
    EXPECT_EQ(pFirst->GetName(), "Magnet");
    EXPECT_EQ(pSecond->GetName(), "Magnet 2");
    EXPECT_EQ(Make(CForceObject::FORCE_DIRECTION)->GetName(), "Direction");
    // The type list shows Mesh last, with the value 6.
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    // The two lists run in parallel, and a row's position need not equal its value: row 6 is
    // "Return", while the value 6 belongs to "Mesh" in row 10.
    ASSERT_TRUE(pFirst->FindProperty("Force:Type")->GetOptions(vNames, vValues));
    ASSERT_EQ(vNames.size(), 11u);
    EXPECT_EQ(vNames.back(), "Mesh");
    EXPECT_EQ(vValues.back(), 6);
    EXPECT_EQ(vNames[6], "Return");
    EXPECT_EQ(CForceObject::ForceTypeName(8), "Season light");
    // A force that uses no mesh reports -1 as its asset id.
    EXPECT_EQ(pFirst->GetMeshAssetId(), -1);
}

TEST_F(ForceObjectTest, OnlyComputeRelevantChangesRecompute)
{
    CForceObject* pForce = Make(CForceObject::FORCE_DIRECTION);
    // One edit per row, with the recompute flag it should cause. The change is a plain function
    // pointer, so the lambdas can't capture and take the force as an argument.
    struct SCase
    {
        const char* m_pszWhat;
        void (*m_pfnChange)(CForceObject&);
        bool m_bCompute;
    };
    const SCase kCases[] = {
        {"colour", [](CForceObject& f) { f.FindProperty("Force:Color")->SetColor(0.1f, 0.2f, 0.3f, 1.0f); }, false},
        {"indicator", [](CForceObject& f) { f.FindProperty("Force:Indicator scale")->SetFloat(3.0); }, false},
        {"strength", [](CForceObject& f) { f.FindProperty("Force:Strength")->SetFloat(0.9); }, true},
        {"start frame", [](CForceObject& f) { f.FindProperty("Animation:Start frame")->SetInt(7); }, true},
    };
    for (const SCase& c : kCases)
    {
        // Without this clear, a request left by creating the force or by an earlier row could pass
        // for this row's result.
        m_pModel->ClearComputeRequest();
        c.m_pfnChange(*pForce);
        // The flag is read only after the update step, which gives the force its chance to sort
        // the edit into display-only or compute-relevant.
        pForce->Refresh();
        EXPECT_EQ(m_pModel->IsComputeRequested(), c.m_bCompute) << c.m_pszWhat;
    }
    // A falloff beyond the distance leaves an inner distance of 0; mesh settings hide for
    // other types.
    pForce->FindProperty("Attenuation:Falloff distance")->SetFloat(40.0);
    pForce->Refresh();
    EXPECT_EQ(pForce->GetInnerDistance(), 0.0f);
    EXPECT_FALSE(pForce->IsPropertyShown(pForce->FindProperty("Mesh:Collide action")));
    // Stays shown for a direction force although its path starts with "Mesh:", so visibility can't
    // be decided from that prefix alone.
    EXPECT_TRUE(pForce->IsPropertyShown(pForce->FindProperty("Mesh:Material:Lightmap:Scale")));
    pForce->SetForceType(CForceObject::FORCE_MESH);
    pForce->Refresh();
    EXPECT_TRUE(pForce->IsPropertyShown(pForce->FindProperty("Mesh:Collide action")));
}

TEST_F(ForceObjectTest, ScalingAndTheColourCycle)
{
    CForceObject* pMesh = Make(CForceObject::FORCE_MESH);
    pMesh->SetTranslation(LumVector3{1, 2, 3});
    pMesh->Scale(2.0f);
    // The expected values put the distance at 15 and the falloff at 5 before scaling; Scale(2)
    // doubles both.
    EXPECT_EQ(pMesh->FindProperty("Attenuation:Distance")->GetFloat(), 30.0);
    EXPECT_EQ(pMesh->FindProperty("Attenuation:Falloff distance")->GetFloat(), 10.0);
    // The position is scaled about the origin as well, so (1, 2, 3) moves to (2, 4, 6) and the
    // object keeps its place relative to a scaled scene.
    EXPECT_EQ(pMesh->GetTranslation(), (LumVector3{2, 4, 6}));
    EXPECT_EQ(pMesh->FindProperty("Transform:Scale:Uniform")->GetFloat(), 2.0);
    // Every fourth force takes the same colour again.
    uint32_t auiColours[5];
    // Only the relative positions matter: entries 0 and 4 are four creations apart, so the mesh
    // force made above may shift the start of the cycle without changing the result.
    for (uint32_t& ui : auiColours)
        ui = Make(CForceObject::FORCE_DIRECTION)->FindProperty("Force:Color")->GetRawValue().m_uiBits;
    EXPECT_EQ(auiColours[0], auiColours[4]);
    EXPECT_NE(auiColours[0], auiColours[1]);
}

// The generators' force curves: weight 0.25, enabled on the selected generators only, profile
// preset 1 for Knockout and 4 otherwise; a renamed force renames every curve and keeps it.
TEST_F(ForceObjectTest, GeneratorForceLinks)
{
    ASSERT_TRUE(SampleModels::PrepareModel(*m_pModel));
    // The generators form a chain: the trunk carries pA, and pA carries pB.
    CGenerator* pTrunk = SampleModels::StartTree(*m_pModel, 1.0f, 1.0f, 10.0f);
    CGenerator* pA = SampleModels::AddBranchGenerator(*m_pModel, pTrunk, 3.0f);
    CGenerator* pB = SampleModels::AddBranchGenerator(*m_pModel, pA, 2.0f);
    ASSERT_NE(pB, nullptr);
    // The selection is made before the forces exist, because the enabled state expected below
    // depends on it. The trunk is not selected here.
    pA->SetSelected(true);
    pB->SetSelected(true);
    CForceObject* pMagnet = Make(CForceObject::FORCE_MAGNET);
    CForceObject* pKnockout = Make(CForceObject::FORCE_KNOCKOUT);
    m_pModel->RebindForces();
    for (CGenerator* pGenerator : {pTrunk, pA, pB})
    {
        // The cast gives null both for a missing property and for one of another type, so the
        // assertion below covers both before the curve is read.
        auto* pCurve = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty("Forces:Magnet"));
        ASSERT_NE(pCurve, nullptr);
        EXPECT_EQ(pCurve->m_fValue, 0.25f);
        EXPECT_EQ(pCurve->m_bEnabled, pGenerator != pTrunk);
        auto* pKnock = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty("Forces:Knockout"));
        ASSERT_NE(pKnock, nullptr);
        LumBezierSpline preset1, preset4;
        preset1.SetPreset(1);
        preset4.SetPreset(4);
        // The profiles are compared by sampling at 0.3; each must match a spline freshly set to
        // the expected preset.
        EXPECT_EQ(pKnock->m_pProfileCurve->SampleValue(0.3f), preset1.SampleValue(0.3f));
        EXPECT_EQ(pCurve->m_pProfileCurve->SampleValue(0.3f), preset4.SampleValue(0.3f));
    }
    auto* pCurve = dynamic_cast<CSplineProperty*>(pA->FindProperty("Forces:Magnet"));
    // Moves the value off its default of 0.25, so a curve rebuilt during the rename would show up
    // as 0.25 instead of 0.7.
    pCurve->m_fValue = 0.7f;
    pMagnet->SetName("Pull");
    m_pModel->RebindForces();
    EXPECT_EQ(pA->FindProperty("Forces:Magnet"), nullptr);
    // Compares addresses: the rename must keep the same property object, not make a copy with
    // equal values.
    EXPECT_EQ(pA->FindProperty("Forces:Pull"), pCurve);
    EXPECT_EQ(pCurve->m_fValue, 0.7f);
    (void)pKnockout;
}

TEST_F(ForceObjectTest, CollisionObjectShapes)
{
    CCollisionObject* pObject = ObjectManager::CreateCollisionObject(m_pModel.get());
    ASSERT_NE(pObject, nullptr);
    // Collision objects are numbered from the first one on, unlike forces, whose first name has no
    // number.
    EXPECT_EQ(pObject->GetName(), "Collision 1");
    EXPECT_EQ(m_pModel->GetCollisionObjects().size(), 1u);
    // Holds the two points given to SetFromPoints, then the height and unit axis expected from
    // them. For (0, 0, 0) and (0, 3, 4) the height is 5 and the axis (0, 0.6, 0.8).
    struct SCase
    {
        LumVector3 m_vecA, m_vecB;
        float m_fHeight;
        LumVector3 m_vecAxis;
    };
    const SCase kCases[] = {
        {{1, 2, 3}, {1, 2, 3}, 0.1f, {0, 0, 1}},  // equal points: the smallest height, no NaN
        {{0, 0, 0}, {4, 0, 0}, 4.0f, {1, 0, 0}},  // along X: the capsule's rows 0 and 1 vanish
        {{0, 0, 0}, {0, 3, 4}, 5.0f, {0, 0.6f, 0.8f}},
    };
    for (const SCase& c : kCases)
    {
        pObject->SetFromPoints(c.m_vecA, 2.0f, true, c.m_vecB);
        pObject->Refresh();
        LumVector3 position, end;
        float fRadius = 0.0f;
        bool bCapsule = false;
        std::string data;
        pObject->GetShape(position, fRadius, bCapsule, end, data);
        EXPECT_TRUE(bCapsule);
        EXPECT_EQ(fRadius, 2.0f);
        EXPECT_NEAR(pObject->FindProperty("Collision object:Height")->GetFloat(), c.m_fHeight, 1e-6);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FALSE(std::isnan(end[k]));
            EXPECT_NEAR(position[k], c.m_vecA[k], 1e-4f);
            // The end point is the start plus axis times height. Equal points at (1, 2, 3)
            // therefore end at (1, 2, 3.1), along the fallback axis +Z.
            EXPECT_NEAR(end[k], c.m_vecA[k] + c.m_vecAxis[k] * c.m_fHeight, 1e-4f);
        }
        // The box is measured along the capsule's own Z axis, without its position or rotation:
        // the row along X still expects 2 + 4 = 6.
        EXPECT_NEAR(pObject->GetBoundingBox().m_vecMax.z, 2.0f + c.m_fHeight, 1e-5f);
    }
    // A sphere leaves the end point alone; scaling doubles radius, height and position.
    pObject->SetFromPoints(LumVector3{1, 1, 1}, 3.0f, false, LumVector3{});
    pObject->Refresh();
    EXPECT_FALSE(pObject->FindProperty("Collision object:Height")->IsEnabled());
    // The end point and the capsule flag start with values that show what GetShape writes: the 7s
    // must survive, and true must become false.
    LumVector3 position, end{7, 7, 7};
    float fRadius = 0.0f;
    bool bCapsule = true;
    std::string data;
    pObject->GetShape(position, fRadius, bCapsule, end, data);
    EXPECT_FALSE(bCapsule);
    EXPECT_EQ(end, (LumVector3{7, 7, 7}));
    pObject->Scale(2.0f);
    // The shape is read straight after Scale, with no Refresh between: the radius goes from 3 to 6
    // and x from 1 to 2.
    pObject->GetShape(position, fRadius, bCapsule, end, data);
    EXPECT_EQ(fRadius, 6.0f);
    EXPECT_NEAR(position.x, 2.0f, 1e-5f);
}

} // namespace
