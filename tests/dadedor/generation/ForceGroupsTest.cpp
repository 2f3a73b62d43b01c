// A generator's force groups following the model's forces (removal, exchange, renaming,
// knockout forces, the allow switch), the queries about active forces, and the generation
// editor's state: positions, collapsing, fading and the badge.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodeWind.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

class ForceGroupsTest : public GenerationTest
{
protected:
    void SetUp() override
    {
        GenerationTest::SetUp();
        m_pGenerator = Generator();
        for (int i = 0; i < 3; ++i)
            AddNode(m_pGenerator);
    }
    void TearDown() override
    {
        m_vForces.clear();
        GenerationTest::TearDown();
    }

    CForceObject* Force(const std::string& name, int nType = CForceObject::FORCE_DIRECTION)
    {
        m_vForces.push_back(std::make_unique<CForceObject>(m_pModel.get()));
        m_vForces.back()->SetName(name);
        m_vForces.back()->SetForceType(nType);
        return m_vForces.back().get();
    }
    static CNode* AddNode(CGenerator* pGenerator)
    {
        CNode* pNode = pGenerator->NewNode();
        pNode->SetGenerator(pGenerator);
        pGenerator->AddNode(pNode);
        return pNode;
    }
    // The group list as force names, and each node's records in the same order.
    std::string Groups(CGenerator* pGenerator) const
    {
        std::string text;
        for (const ForceGroup& group : pGenerator->m_vForceGroups)
        {
            text += text.empty() ? "" : " ";
            text += group.m_pForce != nullptr ? group.m_pForce->GetName() : "?";
            EXPECT_NE(nullptr, group.m_pProperty);
            if (group.m_pProperty != nullptr)
            {
                EXPECT_EQ("Forces:" + group.m_pForce->GetName(), group.m_pProperty->GetName());
            }
        }
        for (CNode* pNode : pGenerator->m_vNodes)
        {
            const std::vector<SForceProperty>& vRecords = pNode->GetForceProperties();
            EXPECT_EQ(pGenerator->m_vForceGroups.size(), vRecords.size());
            for (size_t i = 0; i < vRecords.size() && i < pGenerator->m_vForceGroups.size(); ++i)
                EXPECT_EQ(pGenerator->m_vForceGroups[i].m_pForce, vRecords[i].m_pForce) << i;
        }
        return text;
    }
    // Gives the group of a force a value and a curve of its own.
    void Shape(CGenerator* pGenerator, int nIndex, float fValue, int nPreset)
    {
        CSplineProperty* p = pGenerator->GetForceGroupProperty(nIndex);
        ASSERT_NE(nullptr, p);
        p->m_fValue = fValue;
        p->EnsureCurve();
        p->m_pProfileCurve->SetPreset(nPreset);
        p->m_bEnabled = true;
        p->OnEdited();
        pGenerator->Refresh();
    }

    CGenerator* m_pGenerator = nullptr;
    std::vector<std::unique_ptr<CForceObject>> m_vForces;
};

TEST_F(ForceGroupsTest, GroupsFollowTheForceList)
{
    CForceObject* a = Force("A");
    CForceObject* b = Force("B");
    CForceObject* c = Force("C");
    m_pGenerator->SyncForceGroups({a, b, c});
    ASSERT_EQ("A B C", Groups(m_pGenerator));
    CSplineProperty* pA = m_pGenerator->GetForceGroupProperty(0);
    CSplineProperty* pC = m_pGenerator->GetForceGroupProperty(2);

    // A force leaves the middle: its group and property go, the later group moves down and
    // keeps its property.
    m_pGenerator->SyncForceGroups({a, c});
    EXPECT_EQ("A C", Groups(m_pGenerator));
    EXPECT_EQ(pA, m_pGenerator->GetForceGroupProperty(0));
    EXPECT_EQ(pC, m_pGenerator->GetForceGroupProperty(1));
    EXPECT_EQ(nullptr, m_pGenerator->FindProperty("Forces:B"));

    // A new force in front of the others gets a new group at its place.
    CForceObject* d = Force("D");
    m_pGenerator->SyncForceGroups({d, a, c});
    EXPECT_EQ("D A C", Groups(m_pGenerator));
    EXPECT_EQ(pA, m_pGenerator->GetForceGroupProperty(1));

    // A renamed force keeps its group; the property and every node's record take the name.
    c->SetName("Wind");
    m_pGenerator->SyncForceGroups({d, a, c});
    EXPECT_EQ("D A Wind", Groups(m_pGenerator));
    EXPECT_EQ(pC, m_pGenerator->GetForceGroupProperty(2));

    m_pGenerator->SyncForceGroups({});
    EXPECT_EQ("", Groups(m_pGenerator));
    EXPECT_EQ(nullptr, m_pGenerator->FindProperty("Forces:A"));
}

// Forces that exchange places keep this generator's strength and curve for each of them.
TEST_F(ForceGroupsTest, ExchangedForcesKeepTheirStrengthAndCurve)
{
    CForceObject* a = Force("A");
    CForceObject* b = Force("B");
    CForceObject* c = Force("C");
    m_pGenerator->SyncForceGroups({a, b, c});
    Shape(m_pGenerator, 0, 0.7f, 2);
    Shape(m_pGenerator, 1, 0.3f, 1);
    Shape(m_pGenerator, 2, 0.9f, 4);
    for (CNode* pNode : m_pGenerator->m_vNodes)
        m_pGenerator->ApplySeedsAndCurves(pNode, true, false);

    m_pGenerator->SyncForceGroups({b, c, a});
    ASSERT_EQ("B C A", Groups(m_pGenerator));
    struct SExpected
    {
        CForceObject* pForce;
        float fValue;
        float fCurveAtHalf;
    };
    LumBezierSpline flat0, flat1, preset4;
    flat0.SetPreset(2);
    flat1.SetPreset(1);
    preset4.SetPreset(4);
    const SExpected aExpected[] = {{b, 0.3f, flat1.SampleValue(0.5f)},
                                   {c, 0.9f, preset4.SampleValue(0.5f)},
                                   {a, 0.7f, flat0.SampleValue(0.5f)}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        CSplineProperty* p = m_pGenerator->GetForceGroupProperty(i);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ("Forces:" + aExpected[i].pForce->GetName(), p->GetName());
        EXPECT_FLOAT_EQ(aExpected[i].fValue, p->m_fValue);
        EXPECT_TRUE(p->m_bEnabled);
        ASSERT_NE(nullptr, p->m_pProfileCurve);
        EXPECT_FLOAT_EQ(aExpected[i].fCurveAtHalf, p->m_pProfileCurve->SampleValue(0.5f));
        for (CNode* pNode : m_pGenerator->m_vNodes)
        {
            const SForceProperty& record = pNode->GetForceProperties()[static_cast<size_t>(i)];
            EXPECT_EQ(aExpected[i].pForce, record.m_pForce);
            EXPECT_FLOAT_EQ(aExpected[i].fValue, record.m_fStrength);
            EXPECT_EQ(p->m_pProfileCurve.get(), record.m_pCurve);
            EXPECT_TRUE(record.m_bEnabled);
        }
    }
}

TEST_F(ForceGroupsTest, NewGroupsTakeTheirShapeAndSwitchFromTheForceAndTheGenerator)
{
    CForceObject* pPlain = Force("Push");
    CForceObject* pKnockout = Force("Cut", CForceObject::FORCE_KNOCKOUT);
    m_pGenerator->SetSelected(true);
    m_pGenerator->SyncForceGroups({pPlain, pKnockout});
    LumBezierSpline preset1, preset4;
    preset1.SetPreset(1);
    preset4.SetPreset(4);
    CSplineProperty* p0 = m_pGenerator->GetForceGroupProperty(0);
    CSplineProperty* p1 = m_pGenerator->GetForceGroupProperty(1);
    ASSERT_NE(nullptr, p0);
    ASSERT_NE(nullptr, p1);
    EXPECT_FLOAT_EQ(preset4.SampleValue(0.3f), p0->m_pProfileCurve->SampleValue(0.3f));
    EXPECT_FLOAT_EQ(preset1.SampleValue(0.3f), p1->m_pProfileCurve->SampleValue(0.3f));
    EXPECT_FLOAT_EQ(0.25f, p0->m_fValue);
    EXPECT_TRUE(p0->m_bEnabled);
    for (CNode* pNode : m_pGenerator->m_vNodes)
        EXPECT_TRUE(pNode->GetForceProperties()[0].m_bEnabled);

    // With "Forces:Allow forces" off, new nodes' records start disabled and the group
    // properties are disabled in the property bar.
    SetBool(m_pGenerator, "Forces:Allow forces", false);
    EXPECT_FALSE(p0->IsEnabled());
    EXPECT_FALSE(p1->IsEnabled());
    CNode* pNew = AddNode(m_pGenerator);
    ASSERT_EQ(2u, pNew->GetForceProperties().size());
    EXPECT_FALSE(pNew->GetForceProperties()[0].m_bEnabled);
    CForceObject* pLate = Force("Late");
    m_pGenerator->SyncForceGroups({pPlain, pKnockout, pLate});
    EXPECT_FALSE(pNew->GetForceProperties()[2].m_bEnabled);
    SetBool(m_pGenerator, "Forces:Allow forces", true);
    EXPECT_TRUE(p0->IsEnabled());
}

TEST_F(ForceGroupsTest, QueriesAboutTheGroups)
{
    CForceObject* a = Force("Wind");
    CForceObject* b = Force("Wind 2");
    m_pGenerator->SyncForceGroups({a, b});
    Shape(m_pGenerator, 1, 0.5f, 4);
    m_pGenerator->GetForceGroupProperty(0)->m_bEnabled = false;

    // Selection by exact name only.
    App().Reset();
    b->SetSelected(false);
    m_pGenerator->SelectForceByName("Wind 2");
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    b->SetSelected(false);
    m_pGenerator->SelectForceByName("Win");
    m_pGenerator->SelectForceByName("Wind 2 ");
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());

    // Active forces: only groups whose property is enabled.
    EXPECT_FALSE(m_pGenerator->HasSelectedActiveForce());
    a->SetSelected(true);
    EXPECT_FALSE(m_pGenerator->HasSelectedActiveForce());
    b->SetSelected(true);
    EXPECT_TRUE(m_pGenerator->HasSelectedActiveForce());
    a->m_bActsOnNodes = false;
    b->m_bActsOnNodes = false;
    m_pGenerator->MarkActiveForces();
    EXPECT_FALSE(a->m_bActsOnNodes);
    EXPECT_TRUE(b->m_bActsOnNodes);

    // Index checks.
    EXPECT_EQ(nullptr, m_pGenerator->GetForceGroupProperty(-1));
    EXPECT_EQ(nullptr, m_pGenerator->GetForceGroupProperty(2));
    EXPECT_FLOAT_EQ(1.0f, m_pGenerator->EvaluateForceGroupCurve(-1, 0.5f));
    EXPECT_FLOAT_EQ(1.0f, m_pGenerator->EvaluateForceGroupCurve(2, 0.5f));
    CSplineProperty* p = m_pGenerator->GetForceGroupProperty(1);
    p->m_vecParentCurves[0].SetPreset(2);
    EXPECT_FLOAT_EQ(0.0f, m_pGenerator->EvaluateForceGroupCurve(1, 0.5f));

    // Copying the curves needs as many groups on both.
    CGenerator* pOther = Generator();
    pOther->SyncForceGroups({a});
    m_pGenerator->CopyForceGroupCurves(pOther);
    EXPECT_FLOAT_EQ(0.25f, pOther->GetForceGroupProperty(0)->m_fValue);
    pOther->SyncForceGroups({a, b});
    m_pGenerator->CopyForceGroupCurves(pOther);
    EXPECT_FLOAT_EQ(0.5f, pOther->GetForceGroupProperty(1)->m_fValue);
    EXPECT_FLOAT_EQ(0.0f, pOther->EvaluateForceGroupCurve(1, 0.5f));
}

TEST_F(ForceGroupsTest, AChangedForceReachesTheNodesItActsOn)
{
    CForceObject* a = Force("A");
    CForceObject* b = Force("B");
    m_pGenerator->SyncForceGroups({a, b});
    Shape(m_pGenerator, 0, 0.5f, 4);
    m_pGenerator->GetForceGroupProperty(1)->m_bEnabled = false;
    for (CNode* pNode : m_pGenerator->m_vNodes)
        m_pGenerator->ApplySeedsAndCurves(pNode, true, false);

    struct SCase
    {
        CForceObject* pForce;
        bool bInvalidated;
    };
    const SCase aCases[] = {{a, true}, {b, false}, {nullptr, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pForce != nullptr ? c.pForce->GetName() : "none");
        std::vector<int> vBefore;
        for (CNode* pNode : m_pGenerator->m_vNodes)
            vBefore.push_back(static_cast<CGenTestNode*>(pNode)->m_nInvalidations);
        m_pModel->m_bDeferredPassRequested = false;
        m_pGenerator->ApplyForceObject(c.pForce);
        for (size_t i = 0; i < vBefore.size(); ++i)
            EXPECT_EQ(vBefore[i] + (c.bInvalidated ? 1 : 0),
                      static_cast<CGenTestNode*>(m_pGenerator->m_vNodes[i])->m_nInvalidations);
    }

    // A batched generator rebuilds its batch when any group acts.
    SGenTestKindRules batched;
    batched.m_bBatched = true;
    CGenerator* pBatched = Generator(batched);
    pBatched->SyncForceGroups({a, b});
    pBatched->GetForceGroupProperty(1)->m_bEnabled = true;
    pBatched->m_bGeometryChanged = false;
    m_pModel->ClearComputeRequest();
    pBatched->ApplyForceObject(a);
    EXPECT_TRUE(pBatched->m_bGeometryChanged);
    EXPECT_TRUE(m_pModel->IsComputeRequested());
}

class EditorStateTest : public GenerationTest
{
protected:
    // root -> a -> b -> c, root -> d
    void SetUp() override
    {
        GenerationTest::SetUp();
        for (CGenerator*& p : m_apGenerators)
            p = Generator();
        Link(0, 1);
        Link(1, 2);
        Link(2, 3);
        Link(0, 4);
    }
    void Link(int nSource, int nTarget)
    {
        ObjectManager::CreateLink(m_pModel.get(), m_apGenerators[nSource], m_apGenerators[nTarget]);
    }
    CGenerator* G(int n) { return m_apGenerators[n]; }

    CGenerator* m_apGenerators[5] = {};
};

TEST_F(EditorStateTest, PositionsAnimateFromStartToTarget)
{
    CGenerator* g = G(0);
    g->SetEditorPosition({10.0f, 20.0f}, true);
    EXPECT_FLOAT_EQ(10.0f, g->InterpolateEditorPosition(0.7f).x);
    g->SetEditorPosition({30.0f, 0.0f}, false);
    const LumVector2 mid = g->InterpolateEditorPosition(0.5f);
    EXPECT_FLOAT_EQ(20.0f, mid.x);
    EXPECT_FLOAT_EQ(10.0f, mid.y);
    EXPECT_FLOAT_EQ(30.0f, g->GetEditorTarget().x);
    // A new target starts from where the box is now.
    g->SetEditorPosition({20.0f, 10.0f}, false);
    EXPECT_FLOAT_EQ(20.0f, g->InterpolateEditorPosition(0.0f).x);
    EXPECT_FLOAT_EQ(20.0f, g->InterpolateEditorPosition(1.0f).x);
    g->m_aEditorBox[2] = 7;
    EXPECT_EQ(7, g->GetEditorPosition()[2]);
}

TEST_F(EditorStateTest, CollapsingHidesTheSubtreeAndExpandingStopsAtCollapsedBoxes)
{
    // Collapse b first, then a: the whole subtree below a is hidden.
    G(2)->ToggleCollapsed(1.0f);
    EXPECT_TRUE(G(2)->m_bCollapsed);
    EXPECT_TRUE(G(3)->m_bHiddenByCollapse);
    G(1)->SetEditorPosition({5.0f, 5.0f}, true);
    G(1)->ToggleCollapsed(1.0f);
    for (int n : {2, 3})
    {
        EXPECT_TRUE(G(n)->m_bHiddenByCollapse) << n;
        EXPECT_FLOAT_EQ(5.0f, G(n)->GetEditorTarget().x) << n;
    }
    EXPECT_FALSE(G(4)->m_bHiddenByCollapse);
    EXPECT_EQ(CGenerator::FADE_OUT, G(2)->m_eFadePolicy);

    // Expanding a shows b but not b's own children.
    G(1)->ToggleCollapsed(1.0f);
    EXPECT_FALSE(G(1)->m_bCollapsed);
    EXPECT_FALSE(G(2)->m_bHiddenByCollapse);
    EXPECT_EQ(CGenerator::FADE_IN, G(2)->m_eFadePolicy);
    EXPECT_TRUE(G(3)->m_bHiddenByCollapse);
    EXPECT_FLOAT_EQ(5.0f, G(2)->InterpolateEditorPosition(0.0f).x);

    // Boxes below a collapsed one follow it.
    G(2)->SetEditorPosition({40.0f, 1.0f}, true);
    G(0)->SyncCollapsedDescendants(1.0f);
    EXPECT_FLOAT_EQ(40.0f, G(3)->GetEditorTarget().x);

    // A generator without children does not toggle.
    G(4)->ToggleCollapsed(1.0f);
    EXPECT_FALSE(G(4)->m_bCollapsed);
}

TEST_F(EditorStateTest, FadeFactorsAndTheirEnd)
{
    struct SCase
    {
        int nPolicy;
        float t;
        float fFactor;
        int nPolicyAfter;
    };
    const SCase aCases[] = {
        {CGenerator::FADE_NONE, 0.5f, 1.0f, CGenerator::FADE_NONE},
        {CGenerator::FADE_OUT, 0.5f, 0.35355339f, CGenerator::FADE_OUT},
        {CGenerator::FADE_OUT, 1.0f, 0.0f, CGenerator::FADE_GONE},
        {CGenerator::FADE_IN, 0.5f, 1.0f - 0.35355339f, CGenerator::FADE_IN},
        {CGenerator::FADE_IN, 1.5f, 1.0f, CGenerator::FADE_NONE},
        {CGenerator::FADE_GONE, 0.2f, 0.0f, CGenerator::FADE_GONE},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(FormatString("policy %d, t %g", c.nPolicy, c.t));
        G(0)->m_eFadePolicy = c.nPolicy;
        EXPECT_NEAR(c.fFactor, G(0)->GetFadeFactor(c.t), 1e-6f);
        EXPECT_EQ(c.nPolicyAfter, G(0)->m_eFadePolicy);
    }
    App().Reset();
    G(0)->m_eFadePolicy = 7;
    EXPECT_FLOAT_EQ(1.0f, G(0)->GetFadeFactor(0.5f));
    EXPECT_NE(std::string::npos, App().AllText().find("<error>INTERNAL ERROR:  Invalid fade policy for"));
}

TEST_F(EditorStateTest, BadgeAndIconWithoutTemplate)
{
    EXPECT_EQ(0, G(0)->GetEditorBadge());
    CNode* pNode = G(0)->NewNode();
    pNode->SetGenerator(G(0));
    G(0)->AddNode(pNode);
    // The test kind has no wind level of its own.
    EXPECT_EQ(IsSelectableForEdit(*pNode, true) ? WindLevelOf(*pNode) : 0, G(0)->GetEditorBadge());

    CGenerator loose(m_pModel.get(), nullptr);
    App().Reset();
    loose.BuildIcon();
    EXPECT_NE(std::string::npos, App().AllText().find("No template node, computing for this generator disabled."));
}

} // namespace
