// The model's side of the Tree node's "Leaf Collision" and "Proxy Collision" settings: greedy
// proxy culling and its restore, restoring culled leaves and leaf positions, and which
// setters restore first.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/details/ProxyNode.h"
#include "dadedor/leaves/LeafNode.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// A proxy or leaf at a fixed place with its own weight and radius; records its culled bit.
class CCollidingTestNode : public CModelTestNode
{
public:
    explicit CCollidingTestNode(bool bProxy = true) : m_bProxy(bProxy) {}
    CNode* CreateInstance() const override { return new CCollidingTestNode(m_bProxy); }
    const SNodeKind& GetKind() const override
    {
        static const SNodeKind s_proxy{1000, "TestProxy", "CCollidingTestNode", "", nullptr, nullptr, NODE_KIND_COLLIDER};
        static const SNodeKind s_leaf{1001, "TestLeaf", "CCollidingTestNode", "", nullptr, nullptr, NODE_KIND_LEAVES};
        return KindWithChildren<CCollidingTestNode>(m_bProxy ? s_proxy : s_leaf);
    }
    float GetCollisionWeight() const override { return m_fWeight; }
    float GetCollisionRadius() const override { return m_fRadius; }
    LumVector3 GetPosition() const override { return m_vecAt; }
    bool IsActive() const override { return m_bActive; }
    // A proxy that does not allow collision is never marked culled.
    void SetCulled(bool bCulled) override { m_bCulled = bCulled && m_bAllow; }
    void RestorePosition() override { ++m_nPositionRestores; }

    bool m_bProxy;
    float m_fWeight = 1.0f;
    float m_fRadius = 1.0f;
    LumVector3 m_vecAt;
    bool m_bActive = true;
    bool m_bAllow = true;
    bool m_bCulled = false;
    int m_nPositionRestores = 0;
};

// Counts the two restores the leaf-collision setters run.
class CCountingModel : public CTreeModel
{
public:
    void RestoreCulledLeaves() override
    {
        ++m_nCulledRestores;
        CTreeModel::RestoreCulledLeaves();
    }
    void RestoreLeafPositions() override
    {
        ++m_nPositionRestores;
        CTreeModel::RestoreLeafPositions();
    }
    int m_nCulledRestores = 0;
    int m_nPositionRestores = 0;
};

class TreeModelProxyTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CCountingModel>();
        InstallModelTestKinds(*m_pModel);
        m_pModel->SetNodeTemplate(ProxyKind().m_uiFileId, new CCollidingTestNode(true));
        m_pModel->SetNodeTemplate(LeafKind().m_uiFileId, new CCollidingTestNode(false));
    }

    // Nodes of a new generator of the kind, outside the scene graph (culling reads the
    // generators' lists only).
    CCollidingTestNode* AddNode(uint32_t nKind, float fWeight, float fRadius, float x)
    {
        if (m_apGenerators[nKind] == nullptr)
        {
            m_apGenerators[nKind] = new CGenerator(m_pModel.get(), m_pModel->GetNodeTemplate(nKind));
            m_pModel->AddGenerator(m_apGenerators[nKind]);
        }
        auto* pNode = static_cast<CCollidingTestNode*>(m_pModel->GetNodeTemplate(nKind)->CreateInstance());
        pNode->m_fWeight = fWeight;
        pNode->m_fRadius = fRadius;
        pNode->m_vecAt = LumVector3{x, 0.0f, 0.0f};
        pNode->SetGenerator(m_apGenerators[nKind]);
        m_apGenerators[nKind]->AddNode(pNode);
        return pNode;
    }

    std::unique_ptr<CCountingModel> m_pModel;
    std::map<uint32_t, CGenerator*> m_apGenerators;
};

TEST_F(TreeModelProxyTest, HeavierProxiesSurviveWhereTheyCrowd)
{
    // Light and heavy overlap (centres 1 apart, radii 1 each): the heavy one stays.
    CCollidingTestNode* pLight = AddNode(ProxyKind().m_uiFileId, 1.0f, 1.0f, 0.0f);
    CCollidingTestNode* pHeavy = AddNode(ProxyKind().m_uiFileId, 5.0f, 1.0f, 1.0f);
    // Exactly touching the heavy one: the comparison is strict, so it stays too.
    CCollidingTestNode* pTouching = AddNode(ProxyKind().m_uiFileId, 2.0f, 1.0f, 3.0f);
    // Far away but inactive, and far away but hidden: never kept.
    CCollidingTestNode* pInactive = AddNode(ProxyKind().m_uiFileId, 9.0f, 1.0f, 50.0f);
    pInactive->m_bActive = false;
    CCollidingTestNode* pHidden = AddNode(ProxyKind().m_uiFileId, 9.0f, 1.0f, 60.0f);
    pHidden->SetHidden(true);
    // Overlapping the heavy one but not allowing collision: never marked culled.
    CCollidingTestNode* pFree = AddNode(ProxyKind().m_uiFileId, 0.5f, 1.0f, 1.5f);
    pFree->m_bAllow = false;

    m_pModel->CullProxies();
    EXPECT_TRUE(pLight->m_bCulled);
    EXPECT_FALSE(pHeavy->m_bCulled);
    EXPECT_FALSE(pTouching->m_bCulled);
    EXPECT_TRUE(pInactive->m_bCulled);
    EXPECT_TRUE(pHidden->m_bCulled);
    EXPECT_FALSE(pFree->m_bCulled);
    EXPECT_TRUE(m_pModel->IsRenderStateStale());

    // A larger scale makes the touching pair overlap.
    m_pModel->SetProxyCollisionScale(1.5f, true);
    EXPECT_TRUE(pTouching->m_bCulled);
    EXPECT_FALSE(pHeavy->m_bCulled);

    m_pModel->RestoreProxies();
    for (const CCollidingTestNode* p : {pLight, pHeavy, pTouching, pInactive, pHidden, pFree})
        EXPECT_FALSE(p->m_bCulled);
}

TEST_F(TreeModelProxyTest, AutomaticCullingFollowsItsSwitchAndThePendingRequest)
{
    CCollidingTestNode* pLight = AddNode(ProxyKind().m_uiFileId, 1.0f, 1.0f, 0.0f);
    AddNode(ProxyKind().m_uiFileId, 5.0f, 1.0f, 1.0f);
    m_pModel->SetAutomaticProxyCulling(true);
    EXPECT_TRUE(pLight->m_bCulled);
    m_pModel->SetAutomaticProxyCulling(false);
    EXPECT_FALSE(pLight->m_bCulled);

    // A compute asks for a cull; the idle step runs it only with automatic culling on, and
    // not while another compute waits.
    m_pModel->Compute();
    ASSERT_TRUE(m_pModel->IsProxyCullRequested());
    m_pModel->OnIdleStep(false);
    EXPECT_FALSE(pLight->m_bCulled);
    EXPECT_FALSE(m_pModel->IsProxyCullRequested());

    m_pModel->SetAutomaticProxyCulling(true);
    m_pModel->RestoreProxies();
    m_pModel->RequestCompute();
    m_pModel->OnIdleStep(true);
    EXPECT_FALSE(pLight->m_bCulled) << "a pending compute comes first";
    m_pModel->Compute();
    m_pModel->OnIdleStep(false);
    EXPECT_TRUE(pLight->m_bCulled);
}

TEST_F(TreeModelProxyTest, LeafCollisionSettersRestoreWhatTheyMustBeforeStoring)
{
    struct SCase
    {
        const char* m_pszName;
        void (*m_pfnSet)(CTreeModel&);
        int m_nRestores;
    };
    const SCase kCases[] = {
        {"tolerance", [](CTreeModel& m) { m.SetLeafCullTolerance(0.3f); }, 0},
        {"spread", [](CTreeModel& m) { m.SetLeafSpreadFactor(2.0f); }, 0},
        {"automatic", [](CTreeModel& m) { m.SetLeafCollisionAutomatic(3); }, 1},
        {"style", [](CTreeModel& m) { m.SetLeafCollisionStyle(1); }, 1},
        {"enabled, same value", [](CTreeModel& m) { m.SetLeafCollisionEnabled(false); }, 0},
        {"enabled on", [](CTreeModel& m) { m.SetLeafCollisionEnabled(true); }, 0},
        {"enabled off again",
         [](CTreeModel& m) {
             m.SetLeafCollisionEnabled(true);
             m.SetLeafCollisionEnabled(false);
         },
         1},
    };
    for (const SCase& c : kCases)
    {
        SetUp();
        c.m_pfnSet(*m_pModel);
        EXPECT_EQ(m_pModel->m_nCulledRestores, c.m_nRestores) << c.m_pszName;
        EXPECT_EQ(m_pModel->m_nPositionRestores, c.m_nRestores) << c.m_pszName;
    }
    EXPECT_EQ(m_pModel->m_sTreeSettings.m_bLeafCollisionEnabled, false);
}

TEST_F(TreeModelProxyTest, CulledLeavesComeBackExceptWhileAFileIsRead)
{
    CCollidingTestNode* pLeaf = AddNode(LeafKind().m_uiFileId, 1.0f, 1.0f, 0.0f);
    CCollidingTestNode* pProxy = AddNode(ProxyKind().m_uiFileId, 1.0f, 1.0f, 0.0f);
    pLeaf->SetCulled(true);
    pProxy->SetCulled(true);
    m_pModel->Activity().m_bReading = true;
    m_pModel->RestoreCulledLeaves();
    EXPECT_TRUE(pLeaf->m_bCulled);
    m_pModel->Activity().m_bReading = false;
    m_pModel->RestoreCulledLeaves();
    EXPECT_FALSE(pLeaf->m_bCulled);
    EXPECT_TRUE(pProxy->m_bCulled) << "proxies are not leaves";
}

} // namespace
