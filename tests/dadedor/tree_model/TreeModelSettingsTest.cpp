// Model settings, force and collision-object names, the dynamic level of detail and the start
// rule of the collision solve.
#include <cmath>
#include <memory>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// Tests that walk a table call SetUp() again for each case. That replaces the model and destroys
// the old one, so no pointer into it may be kept from one case to the next.
class ModelFixture : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        InstallModelTestKinds(*m_pModel);
    }
    std::unique_ptr<CTreeModel> m_pModel;
};

using TreeModelSettingsTest = ModelFixture;

// A compute request and a stale render state are separate flags, and a setter may raise either,
// both or neither. Leaf geometry asks only for a compute, another preview LOD only marks the
// render state, and storing the preview LOD already set does nothing.
TEST_F(TreeModelSettingsTest, SettersStoreAndRequestOnlyWhatTheyNeed)
{
    struct SCase
    {
        const char* m_pszName;
        void (*m_pfnSet)(CTreeModel&);
        bool m_bCompute;
        bool m_bStale;
    };
    const SCase kCases[] = {
        {"branch geometry", [](CTreeModel& m) { m.SetBranchGeometryType(1); }, true, true},
        {"leaf geometry", [](CTreeModel& m) { m.SetLeafGeometryType(1); }, true, false},
        {"subdivision geometry", [](CTreeModel& m) { m.SetSubdivisionGeometryType(1); }, true, false},
        {"vertex colours", [](CTreeModel& m) { m.SetComputeVertexColors(true); }, true, false},
        {"same preview LOD", [](CTreeModel& m) { m.SetPreviewLod(0); }, false, false},
        {"other preview LOD", [](CTreeModel& m) { m.SetPreviewLod(2); }, false, true},
        {"frame, growth off", [](CTreeModel& m) { m.SetCurrentFrame(40); }, false, false},
        {"frame, growth on",
         [](CTreeModel& m) {
             STimelineSettings t = m.GetTimelineData();
             t.m_bGrowth = true;
             m.SetTimelineData(t);
             // Switching growth on requests a compute by itself. Without this clear, the request
             // seen afterwards could not be credited to SetCurrentFrame.
             m.ClearComputeRequest();
             m.SetCurrentFrame(40);
         },
         true, true},
    };
    for (const SCase& c : kCases)
    {
        SetUp();
        // Compute takes back the pending request and the next call drops the stale mark, so both
        // flags are down before the setter runs.
        m_pModel->Compute();
        m_pModel->ClearRenderStateStale();
        ASSERT_FALSE(m_pModel->IsComputeRequested());
        c.m_pfnSet(*m_pModel);
        EXPECT_EQ(m_pModel->IsComputeRequested(), c.m_bCompute) << c.m_pszName;
        EXPECT_EQ(m_pModel->IsRenderStateStale(), c.m_bStale) << c.m_pszName;
    }
    // Only the last case's model is left here. Its frame is 40, and its preview LOD is 0 because
    // the 2 set earlier went with that case's model.
    EXPECT_EQ(m_pModel->GetTimelineData().m_uiCurrentFrame, 40u);
    EXPECT_EQ(m_pModel->GetPreviewLod(), 0);
}

TEST_F(TreeModelSettingsTest, SingleLodOnlyWithATreeNode)
{
    m_pModel->SetLodCount(4);
    m_pModel->Compute();
    // The caches must be stale at this point, or finding them fresh after the reset would prove
    // nothing.
    ASSERT_TRUE(m_pModel->AreLodCachesStale());
    m_pModel->ResetToSingleLod();
    EXPECT_EQ(m_pModel->GetLodCount(), 1);
    EXPECT_FALSE(m_pModel->AreLodCachesStale());

    CTreeModel empty;
    // Deleting the graph but not the templates leaves the model without a root. The reset then
    // changes nothing and the count stays 4.
    empty.DeleteAllObjects(true, false);
    empty.SetLodCount(4);
    empty.ResetToSingleLod();
    EXPECT_EQ(empty.GetLodCount(), 4);
}

using TreeModelForcesTest = ModelFixture;

// A base name no force uses comes back unchanged. Otherwise the text after its last space is
// dropped and the highest number found behind that stem, plus one, is added; gaps are not filled.
// With "Force 2" and "Force 7" present, "Force 2" gives the stem "Force", the highest number 7 and
// the result "Force 8". When no number is found the result is 2.
TEST_F(TreeModelForcesTest, UniqueForceNames)
{
    struct SCase
    {
        std::vector<std::string> m_vExisting;
        std::string m_sBase;
        std::string m_sExpected;
    };
    const SCase kCases[] = {
        {{}, "Force", "Force"},
        {{"Force"}, "Force", "Force 2"},
        {{"Force", "Force 2"}, "Force", "Force 3"},
        {{"Force", "Force 2", "Force 7"}, "Force", "Force 8"},
        {{"Force 2", "Force 7"}, "Force 2", "Force 8"},
        {{"Force 2", "Force 7"}, "Force", "Force"},
        // The stem drops whatever follows the last space.
        {{"Mesh Force"}, "Mesh Force", "Mesh 2"},
        {{"Mesh Force", "Mesh 4"}, "Mesh Force", "Mesh 5"},
        // Nothing after the space: the stem, and no number raises the highest.
        {{"Force "}, "Force ", "Force 2"},
        {{"Force", "Force x9"}, "Force", "Force 2"},
        {{"Force", "Forces 9"}, "Force", "Force 2"},
    };
    for (const SCase& c : kCases)
    {
        CTreeModel model;
        for (const std::string& name : c.m_vExisting)
        {
            auto* pForce = new CForceObject(&model);
            model.AddForce(pForce, "x");
            // AddForce picks a name of its own, so the exact name under test is written over it
            // afterwards. This also allows odd names such as "Force " with nothing after the
            // space.
            pForce->LumBase::SetName(name);
        }
        EXPECT_EQ(model.MakeUniqueForceName(c.m_sBase, nullptr), c.m_sExpected) << c.m_sBase;
    }
}

TEST_F(TreeModelForcesTest, AddingNamesSelectsAndNeverAddsTwice)
{
    // A new force is named from the base name when added, and after its type ("Direction")
    // at its first update; both names are made unique among the model's forces.
    auto* pFirst = new CForceObject(m_pModel.get());
    auto* pSecond = new CForceObject(m_pModel.get());
    m_pModel->AddForce(pFirst, "Force");
    m_pModel->AddForce(pSecond, "Force");
    EXPECT_EQ(pFirst->GetName(), "Direction");
    EXPECT_EQ(pSecond->GetName(), "Direction 2");
    EXPECT_TRUE(pSecond->IsSelected());
    // A force's own name does not count against it.
    EXPECT_EQ(m_pModel->MakeUniqueForceName("Direction 2", pSecond), "Direction 2");

    // Adding a force that is already listed keeps its name and the count of two, but still selects
    // it.
    m_pModel->AddForce(pFirst, "Other");
    EXPECT_EQ(pFirst->GetName(), "Direction");
    EXPECT_EQ(m_pModel->GetForces().size(), 2u);
    EXPECT_TRUE(pFirst->IsSelected());

    // While a document is being read nothing is selected, and the stored name stays.
    m_pModel->Activity().m_bReading = true;
    auto* pThird = new CForceObject(m_pModel.get());
    m_pModel->AddForce(pThird, "Direction");
    // "Direction" and "Direction 2" are taken, so the highest number is 2 and the new force gets
    // 3.
    EXPECT_EQ(pThird->GetName(), "Direction 3");
    EXPECT_FALSE(pThird->IsSelected());
}

// Records the forces handed to it.
class CForceRecordingGenerator : public CModelTestGenerator
{
public:
    using CModelTestGenerator::CModelTestGenerator;
    // The base version is not called, so a delivered force is recorded and has no other effect.
    void ApplyForceObject(CForceObject* pForce) override { m_vApplied.push_back(pForce); }
    std::vector<CForceObject*> m_vApplied;
};

// QueueForceChange only notes the force; Update hands it to the generators. This split lets
// repeated changes collapse into one delivery and lets a drag hold them back.
TEST_F(TreeModelForcesTest, ChangedForcesReachEveryGeneratorAfterTheDrag)
{
    auto* pGenerator = new CForceRecordingGenerator(m_pModel.get(), m_pModel->GetNodeTemplate(BranchKind().m_uiFileId), 1, 1.0f);
    m_pModel->AddGenerator(pGenerator);
    auto* pForce = new CForceObject(m_pModel.get());
    m_pModel->AddForce(pForce, "Force");
    // The new force's first update (every property counts as changed) hands it on too.
    m_pModel->Update(nullptr);
    // Adding the force has already caused a delivery, so the record is emptied to leave only what
    // the queue brings.
    pGenerator->m_vApplied.clear();

    m_pModel->QueueForceChange(pForce);
    m_pModel->QueueForceChange(pForce);
    m_pModel->Update(nullptr);
    EXPECT_EQ(pGenerator->m_vApplied, std::vector<CForceObject*>{pForce}) << "once per frame";

    // While a drag degrades the view the change waits for the select button's release.
    pGenerator->m_vApplied.clear();
    m_pModel->SetInteractiveDegradation(true);
    App().m_abMouseButtons[0] = true;
    m_pModel->QueueForceChange(pForce);
    m_pModel->Update(nullptr);
    EXPECT_TRUE(pGenerator->m_vApplied.empty());
    App().m_abMouseButtons[0] = false;
    // Nothing is queued again after the button is released: the held change must have survived the
    // previous Update to arrive here.
    m_pModel->Update(nullptr);
    EXPECT_EQ(pGenerator->m_vApplied, std::vector<CForceObject*>{pForce});
}

// A named scene object standing in for a collision sphere or capsule.
class CNamedObject : public LumDisplayObject
{
public:
    explicit CNamedObject(const std::string& name) { SetName(name); }
    LumTypeId GetTypeId() const override { return {}; }
    std::string GetTypeName() const override { return "Named"; }
};

// Unlike forces, collision objects get a number from the start, and it is the lowest free one.
// "Sphere 1" and "Sphere 3" leave 2 open, and "Capsule 2" leaves 1. Each base name is counted by
// itself.
TEST_F(TreeModelForcesTest, CollisionObjectNamesFillTheFirstGap)
{
    EXPECT_EQ(m_pModel->MakeUniqueCollisionObjectName("Sphere"), "Sphere 1");
    m_pModel->AddCollisionObject(new CNamedObject("Sphere 1"));
    m_pModel->AddCollisionObject(new CNamedObject("Sphere 3"));
    m_pModel->AddCollisionObject(new CNamedObject("Capsule 2"));
    EXPECT_EQ(m_pModel->MakeUniqueCollisionObjectName("Sphere"), "Sphere 2");
    EXPECT_EQ(m_pModel->MakeUniqueCollisionObjectName("Capsule"), "Capsule 1");
    EXPECT_EQ(m_pModel->GetCollisionObjects().size(), 3u) << "naming adds nothing";
}

using TreeModelLodTest = ModelFixture;

// Mode 0 takes the user value as it is; the mode 7 row shows that an unknown mode ignores it and
// gives full detail. The transition is one minus the value except where the lowest LOD is forced:
// with four LODs that gives value 1, index 3 and transition 1, and with a single LOD it falls back
// to full detail.
TEST_F(TreeModelLodTest, DynamicLevelOfDetailRule)
{
    struct SCase
    {
        const char* m_pszName;
        int m_nMode;
        float m_fUser;
        float m_fRadius;
        double m_dProjected;
        double m_dArea;
        int m_nLods;
        bool m_bLowest;
        SDynamicLod m_expected;
    };
    // This projected radius is about 316 pixels; its square, 100000, is a tenth of the area of
    // 1000000. The mode 1 row then expects (0.1 - 0.004) / 0.196, about 0.49, as transition and
    // about 0.51 as value.
    const double dTenth = std::sqrt(0.1 * 1.0e6);
    // In the capped row, 2000000 pixels count as 1000000: the square over the area is 0.025, which
    // gives 0.021 / 0.196. Without the cap the ratio would be 0.1, the same as in the tenth row.
    const SCase kCases[] = {
        {"manual, one LOD", 0, 0.3f, 0.0f, 0.0, 0.0, 1, false, {0.3f, 0, 0.7f}},
        {"manual, four LODs", 0, 0.5f, 0.0f, 0.0, 0.0, 4, false, {0.5f, 1, 0.5f}},
        {"manual, full detail", 0, 0.0f, 0.0f, 0.0, 0.0, 4, false, {0.0f, 0, 1.0f}},
        {"mode 1, a tenth of the area", 1, 0.0f, 1.0f, dTenth, 1.0e6, 1, false,
         {1.0f - 0.096f / 0.196f, 0, 0.096f / 0.196f}},
        {"mode 2, a tenth of the area", 2, 0.0f, 1.0f, dTenth, 1.0e6, 1, false, {0.0f, 0, 1.0f}},
        {"projection capped at 10^6 pixels", 1, 0.0f, 1.0f, 2.0e6, 4.0e13, 1, false,
         {1.0f - 0.021f / 0.196f, 0, 0.021f / 0.196f}},
        {"empty model", 1, 0.0f, 0.0f, 500.0, 1.0e6, 4, false, {0.0f, 0, 1.0f}},
        {"unknown mode", 7, 0.9f, 1.0f, 5.0, 1.0e6, 4, false, {0.0f, 0, 1.0f}},
        {"lowest forced, four LODs", 0, 0.2f, 0.0f, 0.0, 0.0, 4, true, {1.0f, 3, 1.0f}},
        {"lowest forced, one LOD", 0, 0.2f, 0.0f, 0.0, 0.0, 1, true, {0.0f, 0, 1.0f}},
    };
    for (const SCase& c : kCases)
    {
        const SDynamicLod lod = CTreeModel::ComputeDynamicLod(c.m_nMode, c.m_fUser, c.m_fRadius, c.m_dProjected,
                                                              c.m_dArea, c.m_nLods, c.m_bLowest);
        EXPECT_NEAR(lod.m_fValue, c.m_expected.m_fValue, 1e-5f) << c.m_pszName;
        EXPECT_EQ(lod.m_nIndex, c.m_expected.m_nIndex) << c.m_pszName;
        EXPECT_NEAR(lod.m_fTransition, c.m_expected.m_fTransition, 1e-5f) << c.m_pszName;
    }
}

TEST_F(TreeModelLodTest, ViewProjectsTheModelRadius)
{
    m_pModel->Compute();
    const LumBoundingBox box = m_pModel->GetBoundingBox();
    ASSERT_TRUE(box.IsValid());
    // Half the box diagonal is the radius of the sphere around the box.
    const float fRadius = 0.5f * box.GetExtent().Length();
    // Identity matrices: one unit is half the viewport, 50 pixels; the area is 100 x 100.
    SModelView view;
    view.m_anViewport[2] = 100;
    view.m_anViewport[3] = 100;
    m_pModel->SetDynamicLodMode(1, 0.0f);
    m_pModel->UpdateDynamicLod(&view);
    // The expected value comes from the same rule function, given the radius in pixels and the
    // area worked out by hand, so a mismatch points at the projection and not at the rule.
    const SDynamicLod expected =
        CTreeModel::ComputeDynamicLod(1, 0.0f, fRadius, 50.0 * fRadius, 1.0e4, 1, false);
    EXPECT_NEAR(m_pModel->GetDynamicLod().m_fValue, expected.m_fValue, 1e-4f);

    // The override wins over the automatic mode: the value is exactly 0, whatever the projected
    // size.
    m_pModel->SetFullDetailOverride(true);
    m_pModel->UpdateDynamicLod(&view);
    EXPECT_EQ(m_pModel->GetDynamicLod().m_fValue, 0.0f);
}

// One combination is allowed, and the checks after it each change a single condition, so each
// refusal has one cause.
TEST_F(TreeModelLodTest, CollisionSolveStartsOnlyOutsideBatchModeAndPreviews)
{
    m_pModel->SetCollisionQuality(2);
    AddTestGenerator(*m_pModel, m_pModel->FindTreeGenerator(), 2, 3.0f);
    m_pModel->Compute();
    // Every compute leaves the LOD caches stale; a single LOD has none to rebuild.
    EXPECT_FALSE(m_pModel->MayStartCollisionSolve(0, false));
    // This must come after Compute, which would mark the caches stale again.
    m_pModel->ResetToSingleLod();
    EXPECT_TRUE(m_pModel->MayStartCollisionSolve(0, false));
    EXPECT_FALSE(m_pModel->MayStartCollisionSolve(1, false));
    EXPECT_FALSE(m_pModel->MayStartCollisionSolve(0, true));
    App().m_bBatchMode = true;
    EXPECT_FALSE(m_pModel->MayStartCollisionSolve(0, false));
    // Batch mode is switched off again so that the next refusal can only come from quality 0.
    App().m_bBatchMode = false;
    m_pModel->SetCollisionQuality(0);
    EXPECT_FALSE(m_pModel->MayStartCollisionSolve(0, false));
    // A compute stops whatever solve runs.
    m_pModel->RequestCompute();
    // The stop request is raised even though no solve was started here.
    m_pModel->Compute();
    EXPECT_TRUE(m_pModel->IsCollisionStopRequested());
}

} // namespace
