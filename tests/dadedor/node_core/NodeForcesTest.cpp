// Force records: the active test, the strength at a point, knockout and the upkeep of the
// records when the model's forces change.
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"

namespace {

// A knockout force that knocks out every point above z = 3.
class CTestKnockout : public CForceObject
{
public:
    // The type set here decides which query sees the force: the plain active test turns a knockout
    // down, and only a test that ignores the type lets it through.
    explicit CTestKnockout(CTreeModel* pModel) : CForceObject(pModel) { SetForceType(FORCE_KNOCKOUT); }
    LumVector3 ComputeForce(float fWeight, const LumVector3& vecPoint, const LumMatrix3&, const LumVector3&,
                            const LumMatrix3&, const LumVector3&, const LumVector3&) const override
    {
        // The weight is kept so that a test can check which strength reached the force. The member
        // is mutable because this override is const, and its start value of -1 differs from the
        // 0.75 the knockout test expects.
        m_fLastWeight = fWeight;
        // The verdict travels in x alone: 1 knocks the point out, 0 lets it live. The comparison
        // is strict, so a point at exactly z = 3 survives.
        return {vecPoint.z > 3.0f ? 1.0f : 0.0f, 0.0f, 0.0f};
    }
    mutable float m_fLastWeight = -1.0f;
};

// Each test works on the root's first child, taken after the model is computed, and hangs its own
// forces on that node.
class NodeForcesTest : public NodeModelFixture
{
protected:
    void SetUp() override
    {
        NodeModelFixture::SetUp();
        Compute();
        m_pNode = ChildrenOf(m_pRoot)[0];
    }

    // Gives the node's first record an edit with the state and value.
    void EditForce(int nState, float fValue)
    {
        // The record refers to its edit by index, so the new edit goes to the end and its index,
        // size - 1, is written into the record. The node must already have a force record. A
        // second call adds another edit and moves the record on to it.
        m_pNode->m_vEdits.emplace_back();
        m_pNode->m_vEdits.back().m_nState = static_cast<int16_t>(nState);
        m_pNode->m_vEdits.back().SetFloat(fValue);
        const_cast<SForceProperty&>(m_pNode->GetForceProperties()[0]).m_nEditSlot =
            static_cast<int32_t>(m_pNode->m_vEdits.size() - 1);
    }

    CTestNode* m_pNode = nullptr;
};

TEST_F(NodeForcesTest, ActiveTestFollowsSwitchAllowFlagAndType)
{
    // The rows fix an order of precedence. The model flag comes first: without it even an edit of
    // state 1 stays inactive. Then the edit decides, with 1 for on and 2 for off, while state 0 or
    // no edit leaves the choice to the generator's switch.
    struct
    {
        const char* pszName;
        int nForceType;
        bool bGeneratorEnabled;
        bool bAllowForces;
        int nEditState;  // -1: no edit
        bool bIgnoreType;
        bool bActive;
    } aCases[] = {
        {"generator on", CForceObject::FORCE_MAGNET, true, true, -1, false, true},
        {"generator off", CForceObject::FORCE_MAGNET, false, true, -1, false, false},
        {"forces not allowed", CForceObject::FORCE_MAGNET, true, false, 1, false, false},
        {"edit on beats generator off", CForceObject::FORCE_MAGNET, false, true, 1, false, true},
        {"edit off beats generator on", CForceObject::FORCE_MAGNET, true, true, 2, false, false},
        {"edit follow", CForceObject::FORCE_MAGNET, true, true, 0, false, true},
        {"knockout, plain test", CForceObject::FORCE_KNOCKOUT, true, true, -1, false, false},
        {"knockout, type ignored", CForceObject::FORCE_KNOCKOUT, true, true, -1, true, true},
    };
    for (const auto& c : aCases)
    {
        CForceObject force(m_pModel.get());
        force.SetForceType(c.nForceType);
        // Records and edits of the previous row go first, so that the new force is record 0, the
        // one EditForce changes.
        m_pNode->SyncForceProperties({});
        m_pNode->m_vEdits.clear();
        m_pNode->AddForceProperty(&force, c.bGeneratorEnabled);
        if (c.bAllowForces)
            m_pNode->m_ucModelFlags |= CNode::MODEL_ALLOW_FORCES;
        else
            m_pNode->m_ucModelFlags &= ~CNode::MODEL_ALLOW_FORCES;
        if (c.nEditState >= 0)
            EditForce(c.nEditState, 0.0f);
        EXPECT_EQ(m_pNode->IsForceActive(m_pNode->GetForceProperties()[0], c.bIgnoreType), c.bActive) << c.pszName;
        // MarkActiveForces is expected to raise this flag, so it is lowered first. Marking uses
        // the plain test: in the last row the force counts as active with its type ignored, yet it
        // must stay unmarked.
        force.m_bActsOnNodes = false;
        m_pNode->MarkActiveForces();
        EXPECT_EQ(force.m_bActsOnNodes, c.bActive && c.nForceType != CForceObject::FORCE_KNOCKOUT) << c.pszName;
        // The force lives only for this pass of the loop and the record holds a pointer to it, so
        // the record is dropped before the force is destroyed.
        m_pNode->SyncForceProperties({});
    }
}

TEST_F(NodeForcesTest, StrengthIsOffsetTimesCurvePlusProfile)
{
    CForceObject force(m_pModel.get());
    LumBezierSpline curve;
    curve.SetPreset(4);  // t
    m_pNode->AddForceProperty(&force, true);
    m_pNode->SetForceProperty(0, true, 2.0f, &curve);
    // This reference is used to the end of the test, so no record is added after it is taken. The
    // later SetForceProperty calls show through it.
    const SForceProperty& record = m_pNode->GetForceProperties()[0];
    EXPECT_NEAR(m_pNode->GetForceStrength(record, 0.5f, -1.0f), 2.0f * 0.5f, 1e-4f);

    // An edit of 0.5 with a profile of 0.5: (2 + 0.5) x (0.5 + t).
    EditForce(0, 0.5f);
    m_pNode->m_vEdits.back().EnsureProfile().SetPreset(3);
    // At t = 0.25 the curve gives 0.25 and the profile 0.5, so the shape is 0.75 and the result
    // 2.5 x 0.75 = 1.875.
    EXPECT_NEAR(m_pNode->GetForceStrength(record, 0.25f, -1.0f), 2.5f * 0.75f, 1e-4f);

    // Without a generator curve: the profile alone, or an unshaped strength. Never NaN.
    m_pNode->SetForceProperty(0, true, 2.0f, nullptr);
    EXPECT_NEAR(m_pNode->GetForceStrength(record, 0.25f, -1.0f), 2.5f * 0.5f, 1e-4f);
    m_pNode->m_vEdits.back().m_pProfile.reset();
    EXPECT_FLOAT_EQ(m_pNode->GetForceStrength(record, 0.25f, -1.0f), 2.5f);
    // A growth value scales by the force's lifetime curve (none: 1).
    EXPECT_FLOAT_EQ(m_pNode->GetForceStrength(record, 0.25f, 0.3f), 2.5f);
    // An index outside the list is ignored.
    m_pNode->SetForceProperty(3, false, 9.0f, nullptr);
    EXPECT_FLOAT_EQ(record.m_fStrength, 2.0f);
}

TEST_F(NodeForcesTest, KnockoutForcesDecideSurvival)
{
    CTestKnockout knockout(m_pModel.get());
    LumBezierSpline flat;
    flat.SetPreset(1);
    m_pNode->AddForceProperty(&knockout, true);
    // The flat curve counts as 1 everywhere, so the strength of 0.75 must arrive at the force
    // unchanged as its weight.
    m_pNode->SetForceProperty(0, true, 0.75f, &flat);
    m_pNode->m_vecPosition = {0.0f, 0.0f, 5.0f};
    EXPECT_FALSE(m_pNode->PassesKnockoutForces());
    EXPECT_FLOAT_EQ(knockout.m_fLastWeight, 0.75f);
    m_pNode->m_vecPosition = {0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(m_pNode->PassesKnockoutForces());
    // Switched off for this node: no verdict is asked.
    EditForce(2, 0.0f);
    // This is the height that was knocked out above, so only the edit can explain that the node
    // now passes.
    m_pNode->m_vecPosition = {0.0f, 0.0f, 5.0f};
    EXPECT_TRUE(m_pNode->PassesKnockoutForces());
}

TEST_F(NodeForcesTest, RecordsFollowTheModelsForceList)
{
    CForceObject a(m_pModel.get()), b(m_pModel.get()), c(m_pModel.get());
    a.SetName("A");
    b.SetName("B");
    c.SetName("C");
    for (CForceObject* pForce : {&a, &b, &c})
        m_pNode->AddForceProperty(pForce, true);
    // The property objects exist only while the node is selected, so the mode is set and the node
    // selected before they are asked for. After the last deselection the same question gives null.
    App().m_nEditMode = 4;
    m_pNode->SetSelected(true);
    ASSERT_NE(m_pNode->GetForcePropertyAt(1), nullptr);
    EXPECT_EQ(m_pNode->GetForcePropertyAt(1)->GetName(), "Forces:B");
    // An edit of B's switch: state-only edits are not neutral.
    m_pNode->GetForcePropertyAt(1)->SetEnabledCombo(2);
    // Refresh carries the combo's state from the property into the node's edits. It is the node's
    // first edit, hence slot 0.
    m_pNode->Refresh();
    ASSERT_EQ(m_pNode->GetForceProperties()[1].m_nEditSlot, 0);
    m_pNode->SetSelected(false);
    ASSERT_EQ(m_pNode->GetEdits().size(), 1u) << "a switched-off force survives deselection";
    EXPECT_EQ(m_pNode->GetEdits()[0].m_nState, 2);

    m_pNode->SetSelected(true);
    m_pNode->SetForcePropertyName(2, "Twister");
    EXPECT_EQ(m_pNode->GetForcePropertyAt(2)->GetName(), "Forces:Twister");
    // B is left out of the new list. A and C keep their order, so C moves from index 2 to index 1,
    // and B's property and edit must go as well.
    m_pNode->SyncForceProperties({&a, &c});
    ASSERT_EQ(m_pNode->GetForceProperties().size(), 2u);
    EXPECT_EQ(m_pNode->GetForceProperties()[0].m_pForce, &a);
    EXPECT_EQ(m_pNode->GetForceProperties()[1].m_pForce, &c);
    EXPECT_EQ(m_pNode->FindProperty("Forces:B"), nullptr);
    EXPECT_FALSE(m_pNode->HasEditTable()) << "the edit of the removed force went with it";
    m_pNode->SetSelected(false);
    EXPECT_EQ(m_pNode->GetForcePropertyAt(0), nullptr);
}

} // namespace
