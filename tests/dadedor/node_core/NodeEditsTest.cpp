// Per-node values, node-level properties, edits and their compaction.
#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Getters

struct SGetterCase
{
    const char* pszName;
    int32_t nOwn;
    bool bEdit;
    int32_t nEdit;
    int32_t nIntOverride, nEnum, nIndexOverride, nInt;
    bool bBool;
};

TEST(NodeValueTest, GettersCombineOwnValueAndEdit)
{
    const SGetterCase aCases[] = {
        // name            own  edit?  edit  IntOvr Enum  IdxOvr  Int   Bool
        {"no edit",         5, false,    0,     5,    5,     5,    5,  true},
        {"edit 0",          5, true,     0,     5,    0,     5,    5,  true},
        {"edit -1",         5, true,    -1,     0,    5,    -2,    4,  false},
        {"edit 1",          0, true,     1,     1,    1,     0,    1,  true},
        {"edit 2",          1, true,     2,     2,    2,     1,    3,  false},
        {"edit 2 own false", 0, true,    2,     2,    2,     1,    2,  false},
        {"edit -2",         7, true,    -2,    -2,   -2,    -3,    5,  false},
    };
    for (const SGetterCase& c : aCases)
    {
        NodeEditTable vEdits(1);
        vEdits[0].SetInt(c.nEdit);
        SNodeValue value;
        value.SetRawInt(c.nOwn);
        value.m_nEditSlot = c.bEdit ? 0 : -1;
        EXPECT_EQ(value.GetIntOverride(vEdits), c.nIntOverride) << c.pszName;
        EXPECT_EQ(value.GetEnum(vEdits), c.nEnum) << c.pszName;
        EXPECT_EQ(value.GetIndexOverride(vEdits), c.nIndexOverride) << c.pszName;
        EXPECT_EQ(value.GetInt(vEdits), c.nInt) << c.pszName;
        EXPECT_EQ(value.GetBool(vEdits), c.bBool) << c.pszName;
        EXPECT_EQ(value.GetEditValue(vEdits), c.bEdit ? static_cast<uint32_t>(c.nEdit) : 0u) << c.pszName;
    }
}

TEST(NodeValueTest, FloatsAddAndOverridesResolve)
{
    NodeEditTable vEdits(1);
    vEdits[0].SetFloat(0.25f);
    SNodeValue value;
    value.SetRawFloat(1.5f);
    EXPECT_FLOAT_EQ(value.GetFloat(vEdits), 1.5f);
    value.m_nEditSlot = 0;
    EXPECT_FLOAT_EQ(value.GetFloat(vEdits), 1.75f);
    // A slot outside the table reads as no edit.
    value.m_nEditSlot = 4;
    EXPECT_FLOAT_EQ(value.GetFloat(vEdits), 1.5f);

    const int32_t aCodes[][3] = {{9, 0, 9}, {9, -2, -2}, {9, -1, 0}, {9, 12, 12}};
    for (const auto& c : aCodes)
        EXPECT_EQ(ResolveIntOverride(c[0], c[1]), c[2]);
}

TEST(NodeValueTest, DistributionAndInverseUseTheProfilePlusTheBase)
{
    LumBezierSpline base;
    base.SetPreset(3);  // 0.5 everywhere
    NodeEditTable vEdits(1);
    vEdits[0].EnsureProfile().SetPreset(4);  // rises 0..1
    SNodeValue value;

    // Without an edit: the base alone never exceeds 0.7, so the value comes back.
    EXPECT_FLOAT_EQ(value.FindParameterForValue(0.7f, &base, vEdits), 0.7f);
    // With the profile added: 0.5 + t exceeds 0.7 near t = 0.2.
    value.m_nEditSlot = 0;
    EXPECT_NEAR(value.FindParameterForValue(0.7f, &base, vEdits), 0.2f, 0.002f);

    std::vector<float> vOut;
    value.GetDistribution(4, vOut, &base, vEdits);
    ASSERT_FALSE(vOut.empty());
    EXPECT_EQ(vOut.front(), 0.0f);
    EXPECT_EQ(vOut.back(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Node-level properties and edits

class NodeEditsTest : public NodeModelFixture
{
protected:
    void SetUp() override
    {
        NodeModelFixture::SetUp();
        Compute();
        m_pNode = ChildrenOf(m_pRoot)[1];
        App().m_nEditMode = 4;
    }

    // Sets a property and lets the container turn the change into an edit.
    static void Edit(CNode* pNode, const std::string& name, double dValue)
    {
        LumProperty* pProperty = pNode->FindProperty(name);
        ASSERT_NE(pProperty, nullptr) << name;
        if (pProperty->GetType() == LUM_PROPERTY_INTEGER)
            pProperty->SetInt(static_cast<int32_t>(dValue));
        else
            pProperty->SetFloat(dValue);
        pNode->Refresh();
    }

    CTestNode* m_pNode = nullptr;
};

TEST_F(NodeEditsTest, SelectingBuildsThePropertiesDeselectingRemovesThem)
{
    m_pNode->SetSelected(true);
    EXPECT_TRUE(m_pNode->IsSelected());
    EXPECT_TRUE(m_pNode->HasNodeProperties());
    EXPECT_EQ(m_pBranchGen->m_nSelectedNodeCount, 1);
    // 17 common properties, then the records in property order (the material row adds two
    // children of its own).
    EXPECT_EQ(m_pNode->GetPropertyCount(), 17 + REC_TEST_COUNT + 2);
    EXPECT_EQ(m_pNode->GetProperty(0)->GetName(), "Common:Clear node edits");
    EXPECT_EQ(m_pNode->GetProperty(16)->GetName(), "Forces:Allow forces");
    for (int r = 0; r < REC_TEST_COUNT; ++r)
        EXPECT_EQ(m_pNode->GetEditProperty(r)->GetName(), CTestNode::Records()[r].m_sPath);
    EXPECT_TRUE(m_pNode->GetEditProperty(REC_CURVE)->IsCurve());
    EXPECT_TRUE(m_pNode->GetEditProperty(REC_MATERIAL)->IsMulti());
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(m_pNode->GetEditProperty(REC_FLAG)->GetOptions(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Generated", "True", "False"}));
    ASSERT_TRUE(m_pNode->GetEditProperty(REC_TYPE)->GetOptions(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Generated", "Round", "Flat"}));
    // Building the properties recorded no edit, and none of them is saved with the node.
    EXPECT_FALSE(m_pNode->HasEditTable());
    for (int i = 0; i < m_pNode->GetPropertyCount(); ++i)
        EXPECT_FALSE(m_pNode->GetProperty(i)->IsSavedWithObject()) << m_pNode->GetProperty(i)->GetName();

    // Building twice creates nothing new.
    m_pNode->BuildNodeProperties(CTestNode::Records());
    EXPECT_EQ(m_pNode->GetPropertyCount(), 17 + REC_TEST_COUNT + 2);

    m_pNode->SetSelected(false);
    EXPECT_FALSE(m_pNode->HasNodeProperties());
    EXPECT_EQ(m_pNode->GetPropertyCount(), 0);
    EXPECT_EQ(m_pNode->GetEditProperty(REC_LENGTH), nullptr);
    EXPECT_EQ(m_pBranchGen->m_nSelectedNodeCount, 0);
}

TEST_F(NodeEditsTest, GeneratorEditModeSelectsTheGenerator)
{
    App().m_nEditMode = 0;
    m_pNode->SetSelected(true);
    EXPECT_FALSE(m_pNode->IsSelected());
    EXPECT_TRUE(m_pBranchGen->IsSelected());
    EXPECT_EQ(m_pBranchGen->m_nSelectedNodeCount, 0);
    EXPECT_FALSE(m_pNode->HasNodeProperties());
}

TEST_F(NodeEditsTest, PropertyChangesBecomeEdits)
{
    m_pNode->SetSelected(true);
    Edit(m_pNode, "Common:Size scalar", 0.5);
    Edit(m_pNode, "Shape:Length", -1.25);
    Edit(m_pNode, "Shape:Count", 3);
    Edit(m_pNode, "Shape:Flag", 2);
    Edit(m_pNode, "Common:Sink", 0.75);
    ASSERT_EQ(m_pNode->GetEdits().size(), 5u);
    EXPECT_EQ(m_pNode->GetCommonEditSlot(CNode::COMMON_SIZE_SCALAR), 0);
    EXPECT_FLOAT_EQ(m_pNode->GetSizeScalar(), 0.8f + 0.5f);
    EXPECT_FLOAT_EQ(m_pNode->m_aValues[REC_LENGTH].GetFloat(m_pNode->GetEdits()), 4.0f - 1.25f);
    EXPECT_EQ(m_pNode->m_aValues[REC_COUNT].GetInt(m_pNode->GetEdits()), 3);
    EXPECT_FALSE(m_pNode->m_aValues[REC_FLAG].GetBool(m_pNode->GetEdits()));
    // The sink edit lives in its own slot and leaves "z" alone.
    EXPECT_EQ(m_pNode->GetCommonEditSlot(CNode::COMMON_SINK), 4);
    EXPECT_EQ(m_pNode->GetCommonEditSlot(CNode::COMMON_Z), -1);
    EXPECT_FLOAT_EQ(m_pNode->GetScaledSink(), 0.75f * (0.8f + 0.5f));
    // The children saw the new size scalar and the node must be placed again.
    EXPECT_TRUE(m_pNode->GetStateFlags() & CNode::STATE_PLACEMENT_DIRTY);
    EXPECT_FLOAT_EQ(ChildrenOf(m_pNode)[0]->GetSizeScalar(), (0.8f + 0.5f) * 0.8f);
    EXPECT_TRUE(m_pNode->HasEditTable());
}

TEST_F(NodeEditsTest, DeselectingCompactsNeutralEdits)
{
    m_pNode->SetSelected(true);
    Edit(m_pNode, "Common:Size scalar", 0.5);      // set back to 0 below: neutral
    Edit(m_pNode, "Common:Number of children", 2); // set back to 0 below: neutral
    Edit(m_pNode, "Shape:Length", 0.5);            // set back to 0 below: neutral
    Edit(m_pNode, "Common:Rotation", 0.2);         // stays
    // A curve-valued Integer edit of value 0 with a shaped profile stays.
    auto* pCurve = static_cast<CSplineProperty*>(m_pNode->GetEditProperty(REC_CURVE));
    LumBezierSpline shape;
    shape.SetPreset(11);
    pCurve->SetCurve(shape);
    m_pNode->Refresh();
    Edit(m_pNode, "Common:Size scalar", 0.0);
    Edit(m_pNode, "Common:Number of children", 0);
    Edit(m_pNode, "Shape:Length", 0.0);
    ASSERT_EQ(m_pNode->GetEdits().size(), 5u);

    m_pNode->SetSelected(false);
    ASSERT_EQ(m_pNode->GetEdits().size(), 2u);
    // The later records moved down and their slots with them.
    EXPECT_EQ(m_pNode->GetCommonEditSlot(CNode::COMMON_ROTATION), 0);
    EXPECT_EQ(m_pNode->m_aValues[REC_CURVE].m_nEditSlot, 1);
    EXPECT_EQ(m_pNode->GetCommonEditSlot(CNode::COMMON_SIZE_SCALAR), -1);
    EXPECT_EQ(m_pNode->GetCommonEditSlot(CNode::COMMON_NUM_CHILDREN), -1);
    EXPECT_TRUE(m_pNode->m_aValues[REC_LENGTH].HasNoEdit());
    EXPECT_FLOAT_EQ(m_pNode->GetCommonOffset(CNode::COMMON_ROTATION), 0.2f);
    ASSERT_TRUE(m_pNode->GetEdits()[1].m_pProfile);
    EXPECT_TRUE(m_pNode->GetEdits()[1].m_pProfile->IsSameShape(shape));

    // Selecting again fills the properties from the edits.
    m_pNode->SetSelected(true);
    EXPECT_FLOAT_EQ(static_cast<float>(m_pNode->FindProperty("Common:Rotation")->GetFloat()), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(m_pNode->FindProperty("Common:Size scalar")->GetFloat()), 0.0f);
}

TEST_F(NodeEditsTest, ClearingNodeEditsResetsAndUndeletes)
{
    m_pNode->SetSelected(true);
    Edit(m_pNode, "Shape:Length", 1.0);
    Edit(m_pNode, "Common:X", 3.0);
    m_pNode->Hide();
    EXPECT_TRUE(m_pNode->IsDeleted());
    EXPECT_FALSE(m_pNode->IsSelected()) << "hiding deselects";
    m_pNode->SetSelected(true);
    LumProperty* pClear = m_pNode->FindProperty("Common:Clear node edits");
    ASSERT_NE(pClear, nullptr);
    EXPECT_TRUE(m_pNode->IsActionProperty(pClear));
    pClear->SetBool(true);
    EXPECT_FALSE(m_pNode->HasEditTable());
    EXPECT_FALSE(m_pNode->IsDeleted());
    ASSERT_EQ(App().m_vUndoSteps.size(), 1u);
    EXPECT_EQ(App().m_vUndoSteps[0].m_sText, "node reset");
    EXPECT_EQ(App().m_vUndoSteps[0].m_pObject, m_pNode);
    EXPECT_TRUE(m_pNode->HasNodeProperties()) << "a selected node gets its properties back";
    EXPECT_FLOAT_EQ(static_cast<float>(m_pNode->FindProperty("Common:X")->GetFloat()), 0.0f);
}

TEST_F(NodeEditsTest, MaterialRowsEditTheValueAndTheColumnOverride)
{
    m_pNode->SetNodeMaterial(12, REC_MATERIAL);
    EXPECT_EQ(m_pNode->m_aValues[REC_MATERIAL].GetIntOverride(m_pNode->GetEdits()), 12);
    m_pNode->SetNodeGeometry(-2, REC_MATERIAL);
    EXPECT_EQ(m_pNode->m_nColumnOverride, -2);
    EXPECT_TRUE(m_pNode->IsValueEdited(REC_MATERIAL));
    m_pNode->ResetNodeValue(REC_MATERIAL);
    EXPECT_EQ(m_pNode->m_nColumnOverride, 0);
    EXPECT_TRUE(m_pNode->m_aValues[REC_MATERIAL].HasNoEdit());
    EXPECT_FALSE(m_pNode->IsValueEdited(REC_MATERIAL));
    // Out of the table: nothing happens.
    m_pNode->SetNodeGeometry(5, -1);
    m_pNode->SetNodeMaterial(5, REC_TEST_COUNT);
    EXPECT_EQ(m_pNode->GetPairedRecord(REC_TEST_COUNT), -1);
}

TEST_F(NodeEditsTest, AssetOptionsFollowTheLibrary)
{
    m_pNode->SetSelected(true);
    LumProperty* pMaterial =
        static_cast<LumMultiProperty*>(m_pNode->GetEditProperty(REC_MATERIAL))->GetChild(0, 1);
    ASSERT_NE(pMaterial, nullptr);
    const SPropertyRecord& record = CTestNode::Records()[REC_MATERIAL];
    FillMaterialOptions(m_pNode->GetEditProperty(REC_MATERIAL), record, {{"Bark", 4}, {"Moss", 9}}, true);
    pMaterial->SetInt(9);
    EXPECT_EQ(pMaterial->GetInt(), 9);
    // The library lost "Moss": the column falls back to "Generated".
    FillMaterialOptions(m_pNode->GetEditProperty(REC_MATERIAL), record, {{"Bark", 4}}, true);
    EXPECT_EQ(pMaterial->GetInt(), 0);
    // "Inherit" stays chosen while it is offered.
    pMaterial->SetInt(-1);
    FillMaterialOptions(m_pNode->GetEditProperty(REC_MATERIAL), record, {{"Bark", 4}}, true);
    EXPECT_EQ(pMaterial->GetInt(), -1);

    // The displacement list keeps every fixed negative code.
    SPropertyRecord displacement;
    displacement.m_nType = 3;
    displacement.m_bDisplacementSource = true;
    LumProperty* pDisplacement = m_pNode->CreateProperty("Test:Displacement", LUM_PROPERTY_INTEGER, false);
    pDisplacement->SetInt(-3);
    FillDisplacementOptions(pDisplacement, displacement, {{"Bumps", 2}});
    EXPECT_EQ(pDisplacement->GetInt(), -3);
    pDisplacement->SetInt(5);
    FillDisplacementOptions(pDisplacement, displacement, {{"Bumps", 2}});
    EXPECT_EQ(pDisplacement->GetInt(), -1);
}

TEST_F(NodeEditsTest, SelectingRefreshesTheChoicesFromTheModelsLibrary)
{
    // The model's own library comes back at the end: it owns it.
    CAssets assets(nullptr);
    CAssets* pOwnAssets = m_pModel->m_pAssets;
    m_pModel->m_pAssets = &assets;
    const int32_t nBark = assets.GetMaterials()[assets.AddMaterial("Bark", -1)].m_nID;
    const int32_t nMoss = assets.GetMaterials()[assets.AddMaterial("Moss", -1)].m_nID;
    m_pNode->SetNodeMaterial(nMoss, REC_MATERIAL);
    m_pNode->SetSelected(true);
    auto* pRows = static_cast<LumMultiProperty*>(m_pNode->GetEditProperty(REC_MATERIAL));
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pRows->GetChild(0, 1)->GetOptions(vNames, vValues));
    EXPECT_EQ(vValues.front(), 0);
    EXPECT_NE(std::find(vValues.begin(), vValues.end(), nBark), vValues.end());
    EXPECT_EQ(pRows->GetChild(0, 1)->GetInt(), nMoss) << "a listed material stays chosen";
    // The geometry column offers "Generated" and "None" when the library has no meshes.
    ASSERT_TRUE(pRows->GetChild(0, 0)->GetOptions(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Generated", "None"}));
    m_pNode->SetSelected(false);
    m_pModel->m_pAssets = pOwnAssets;
}

TEST_F(NodeEditsTest, ShortPropertyOrderGivesOnlyCommonProperties)
{
    CTestNode::s_vOrder = {0, 1, 2, 3, 4};
    m_pNode->SetSelected(true);
    EXPECT_NE(App().AllText().find("Property order vector does not match property record vector - no properties "
                                   "added."),
              std::string::npos);
    EXPECT_FALSE(m_pNode->HasNodeProperties());
    EXPECT_EQ(m_pNode->GetPropertyCount(), 17);
    EXPECT_EQ(m_pNode->GetEditProperty(REC_LENGTH), nullptr);
    // While the block exists nothing is built again, and no second report comes.
    App().Reset();
    App().m_nEditMode = 4;
    m_pNode->BuildNodeProperties(CTestNode::Records());
    EXPECT_EQ(App().AllText(), "");
}

// Selected nodes whose force properties differ in number must still find and edit their own
// record properties.
TEST_F(NodeEditsTest, ForcePropertiesAddedOrRemovedWhileSelectedLeaveRecordPropertiesRight)
{
    CForceObject forceA(m_pModel.get()), forceB(m_pModel.get());
    forceA.SetName("Wind");
    forceB.SetName("Pull");
    CTestNode* pOther = ChildrenOf(m_pRoot)[2];
    m_pNode->AddForceProperty(&forceA, true);
    pOther->AddForceProperty(&forceA, true);

    m_pNode->SetSelected(true);
    // A force arrives while m_pNode is selected: it gets a property at the end of its list.
    m_pNode->AddForceProperty(&forceB, true);
    pOther->AddForceProperty(&forceB, true);
    // The other node builds with two force properties before its records.
    pOther->SetSelected(true);
    for (CTestNode* pNode : {m_pNode, pOther})
    {
        for (int r = 0; r < REC_TEST_COUNT; ++r)
            EXPECT_EQ(pNode->GetEditProperty(r)->GetName(), CTestNode::Records()[r].m_sPath);
    }
    Edit(m_pNode, "Shape:Length", 0.5);
    EXPECT_FALSE(m_pNode->m_aValues[REC_LENGTH].HasNoEdit());
    EXPECT_TRUE(m_pNode->m_aValues[REC_COUNT].HasNoEdit());

    // The first force leaves the model while both are selected.
    const std::vector<CForceObject*> vForces{&forceB};
    m_pNode->SyncForceProperties(vForces);
    pOther->SyncForceProperties(vForces);
    ASSERT_EQ(m_pNode->GetForceProperties().size(), 1u);
    EXPECT_EQ(m_pNode->GetForcePropertyAt(0)->GetName(), "Forces:Pull");
    for (CTestNode* pNode : {m_pNode, pOther})
    {
        for (int r = 0; r < REC_TEST_COUNT; ++r)
        {
            ASSERT_NE(pNode->GetEditProperty(r), nullptr);
            EXPECT_EQ(pNode->GetEditProperty(r)->GetName(), CTestNode::Records()[r].m_sPath);
        }
    }
    Edit(pOther, "Shape:Type", 2);
    EXPECT_EQ(pOther->m_aValues[REC_TYPE].GetIndexOverride(pOther->GetEdits()), 1);
    EXPECT_TRUE(pOther->m_aValues[REC_FLAG].HasNoEdit());
    m_pNode->SetSelected(false);
    pOther->SetSelected(false);
}

} // namespace
