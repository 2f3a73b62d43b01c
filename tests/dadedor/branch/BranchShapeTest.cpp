// Shape control spheres and the lengths they allow, centring in the parent's cross-section,
// and the branch's button rows.
#include <cmath>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/wind/Fan.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

class BranchShapeTest : public BranchTest
{
protected:
    void TearDown() override
    {
        for (CNode* p : m_vOwned)
            p->LinkTo(nullptr, true);
        BranchTest::TearDown();
    }
    // A sphere shaper of length 10 along z.
    CBranchNode* Shaper(float fPosition, float fAbsolute, float fPercent)
    {
        CBranchNode* p = NewBranch();
        SetInt(p, SHAPE_CONTROL_STYLE, 1);
        SetFloat(p, SHAPE_CONTROL_POSITION, fPosition);
        SetFloat(p, SHAPE_CONTROL_SIZE_ABSOLUTE, fAbsolute);
        SetFloat(p, SHAPE_CONTROL_SIZE_PERCENT, fPercent);
        PlaceStraight(p, 10.0f, 1.0f);
        p->UpdateShapeControl();
        return p;
    }
};

TEST_F(BranchShapeTest, SphereCentreAndRadiusFollowThePosition)
{
    struct
    {
        float fPosition;
        float fCentreZ;
    } cases[] = {{-0.5f, -5.0f}, {0.0f, 0.0f}, {0.25f, 2.5f}, {1.0f, 10.0f}, {1.5f, 15.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fPosition);
        CBranchNode* p = Shaper(c.fPosition, 2.0f, 0.5f);
        EXPECT_TRUE(p->m_bHasShapeControl);
        EXPECT_NEAR(p->m_vecShapeControlCentre.z, c.fCentreZ, 1e-4f);
        EXPECT_NEAR(p->m_fShapeControlRadius, 2.0f + 0.5f * 10.0f, 1e-5f);
    }
    CBranchNode* none = NewBranch();
    PlaceStraight(none, 10.0f, 1.0f);
    none->UpdateShapeControl();
    EXPECT_FALSE(none->m_bHasShapeControl);
}

TEST_F(BranchShapeTest, LengthsInsideAndOutsideTheSphere)
{
    // Sphere of radius 4 about (0, 0, 5); a flat size curve keeps it whole.
    CBranchNode* p = Shaper(0.5f, 4.0f, 0.0f);
    const LumVector3 centre{0.0f, 0.0f, 5.0f};
    EXPECT_NEAR(p->GetShapeLength(centre, centre, {1.0f, 0.0f, 0.0f}, 1.0f), 4.0f, 1e-4f);
    EXPECT_NEAR(p->GetShapeLength({0.0f, 0.0f, 5.0f}, centre, {1.0f, 0.0f, 0.0f}, 0.5f), 2.0f, 1e-4f);
    EXPECT_NEAR(p->GetShapeLength({2.0f, 0.0f, 5.0f}, centre, {1.0f, 0.0f, 0.0f}, 1.0f), 2.0f, 1e-4f);
    EXPECT_EQ(p->GetShapeLength({9.0f, 0.0f, 5.0f}, centre, {1.0f, 0.0f, 0.0f}, 1.0f), -1.0f) << "starts outside";

    // A child of the shaper asks through its ancestors; a branch without one gets -1.
    CBranchNode* c = NewBranch();
    c->LinkTo(p, true);
    c->m_vecPosition = centre;
    SetFloat(c, SHAPE_SCALE_LENGTH, 1.0f);
    EXPECT_NEAR(c->GetAncestorShapeLength({0.0f, 1.0f, 0.0f}), 4.0f, 1e-4f);
    CBranchNode* lone = NewBranch();
    EXPECT_EQ(lone->GetAncestorShapeLength({0.0f, 1.0f, 0.0f}), -1.0f);

    // Asking a branch without shape control is an internal error.
    CBranchNode* none = NewBranch();
    EXPECT_EQ(none->GetShapeLength(centre, centre, {1.0f, 0.0f, 0.0f}, 1.0f), -1.0f);
    EXPECT_TRUE(HasMessage("0[Internal Error] Shape length requested from a branch without shape control."));
}

TEST_F(BranchShapeTest, CentringInTheParentsCrossSection)
{
    CBranchNode* parent = NewBranch();
    SetFloat(parent, SHAPE_AMOUNT, 0.0f);
    PlaceStraight(parent, 10.0f, 1.0f);
    Build(parent);
    CBranchNode* child = NewBranch();
    child->LinkTo(parent, true);
    LumMatrix3 frame;  // X and Y across the parent's axis
    LumVector3 inside{0.3f, -0.2f, 5.0f};
    ASSERT_TRUE(CBranchNode::CenterInParentCrossSection(child, inside, frame, 1.0f));
    EXPECT_NEAR(inside.x, 0.0f, 0.1f);
    EXPECT_NEAR(inside.y, 0.0f, 0.1f);
    EXPECT_NEAR(inside.z, 5.0f, 1e-3f);

    LumVector3 outside{5.0f, 0.0f, 5.0f};
    EXPECT_FALSE(CBranchNode::CenterInParentCrossSection(child, outside, frame, 1.0f));
    EXPECT_EQ(outside.x, 5.0f) << "a point that does not see every quarter stays";
    LumVector3 far{0.3f, 0.0f, 5.0f};
    EXPECT_FALSE(CBranchNode::CenterInParentCrossSection(child, far, frame, 0.05f)) << "hits beyond 7 radii count not";
}

TEST_F(BranchShapeTest, ButtonRows)
{
    CBranchNode* p = NewSeededBranch();
    NodePropertyTable& vTable = m_pGenerator->m_vProperties;
    for (int n : {static_cast<int>(WIND_EDIT_GLOBAL), 71, static_cast<int>(FIT_TO_MESH)})
        EXPECT_TRUE(p->IsGeneratorActionProperty(vTable[n], vTable)) << n;
    EXPECT_FALSE(p->IsGeneratorActionProperty(vTable[SKIN_TYPE], vTable));
    EXPECT_FALSE(p->IsGeneratorActionProperty(nullptr, vTable));
    // Without node properties the node's own rows are not buttons.
    EXPECT_FALSE(p->IsActionProperty(vTable[FIT_TO_MESH]));

    p->OnPropertyButton(vTable[FIT_TO_MESH], vTable);
    EXPECT_NE(App().AllText().find("<warning>'Fit to mesh' should be done on a node by node basis.\n"), std::string::npos);
    App().Reset();
    ASSERT_NE(p->GetModel(), nullptr);
    p->GetModel()->Activity().m_bUndoing = true;
    p->OnPropertyButton(vTable[FIT_TO_MESH], vTable);
    EXPECT_EQ(App().AllText().find("Fit to mesh"), std::string::npos) << "presses during undo are dropped";
}

// "Wind:Edit global wind" leaves the wind object selected (and nothing else of the model), from
// the generator's button and from a node's; a press during an undo is dropped.
TEST(BranchWindButtonTest, EditGlobalWindSelectsTheWindObject)
{
    RecordingSysApp::Get().Reset();
    CTreeDocument document;
    SampleModels::SSampleShape shape;
    shape.m_sName = "wind button";
    shape.m_vBranchCounts = {2.0f};
    ASSERT_TRUE(SampleModels::BuildSample(document, shape));
    CTreeModel& model = document.GetModel();
    ASSERT_NE(model.GetFan(), nullptr);
    CGenerator* pBranches = model.GetGenerators().back();
    NodePropertyTable& vTable = pBranches->m_vProperties;
    LumProperty* pButton = vTable[BranchValue::WIND_EDIT_GLOBAL];
    // The test application's select-all reaches the model as the window's does.
    RecordingSysApp::Get().m_fnSelectAll = [&model](bool bSelect) { model.SetAllSelected(bSelect); };
    for (const bool bBusy : {false, true})
    {
        SCOPED_TRACE(bBusy);
        model.GetFan()->SetSelected(false);
        pBranches->SetSelected(true);
        model.Activity().m_bUndoing = bBusy;
        pBranches->OnActionProperty(pButton);
        model.Activity().m_bUndoing = false;
        EXPECT_EQ(model.GetFan()->IsSelected(), !bBusy);
        EXPECT_EQ(pBranches->IsSelected(), bBusy);
    }
    RecordingSysApp::Get().m_fnSelectAll = nullptr;
}

}  // namespace
