// The detecting forwarders of the capabilities: a kind's member of a question's name answers it,
// a question the kind has no member for keeps the interface's default, and a member CNode itself
// declares (its calls go through the descriptor) is never taken for the kind's.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/node_core/NodeSkin.h"

namespace {

// Has some of the geometry's members; its ClearGeometry answers nothing, so it does not answer
// the question of that name. FinishLevel and CollectSkins are CNode's own.
class CForwardTestNode : public CNode
{
public:
    LumTypeId GetTypeId() const override { return LumMakeTypeId(0x46575444u, 0u, 0u, 0u); }
    const SNodeKind& GetKind() const override;

    void BuildGeometry() { ++m_nBuilds; }
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
    {
        if (nLod == 0)
            vOut.push_back(&m_skin);
    }
    int32_t GetMeshAssetValue() const { return 42; }
    void AddMaterialIds(std::set<int32_t>& setIds) const { setIds.insert(7); }
    void ClearGeometry() { ++m_nClears; }

    CNodeSkin m_skin;
    int m_nBuilds = 0;
    int m_nClears = 0;
};

const TNodeGeometry<CForwardTestNode> kForwardGeometry{};

const SNodeKind& CForwardTestNode::GetKind() const
{
    static const SNodeKind s_kind{.m_uiFileId = kFirstTestKindId,
                                  .m_szTypeName = "ForwardTest",
                                  .m_pfnCreate = &CreateNodeOfKind<CForwardTestNode>,
                                  .m_pGeometry = &kForwardGeometry};
    return s_kind;
}

TEST(NodeForwardingTest, TheKindsMembersAnswerThroughTheDescriptor)
{
    CForwardTestNode node;
    CNode& base = node;
    base.BuildGeometry();
    EXPECT_EQ(node.m_nBuilds, 1);
    std::vector<CNodeSkin*> vSkins;
    base.BuildLodGeometry(0, vSkins);
    ASSERT_EQ(vSkins.size(), 1u);
    EXPECT_EQ(vSkins[0], &node.m_skin);
    EXPECT_EQ(kForwardGeometry.GetMeshAssetValue(node), 42);
    std::set<int32_t> setIds;
    kForwardGeometry.AddMaterialIds(node, setIds);
    EXPECT_EQ(setIds, std::set<int32_t>{7});
}

TEST(NodeForwardingTest, QuestionsTheKindDoesNotAnswerKeepTheDefaults)
{
    CForwardTestNode node;
    CNode& base = node;
    // CNode's own FinishLevel and CollectSkins ask the descriptor: they must not be forwarded
    // back to themselves.
    base.FinishLevel();
    std::vector<CNodeSkin*> vSkins;
    base.CollectSkins(vSkins);
    EXPECT_TRUE(vSkins.empty());
    base.PackFinishedSkins();
    // A member of the name whose result does not answer the question.
    EXPECT_TRUE(kForwardGeometry.ClearGeometry(node));
    EXPECT_EQ(node.m_nClears, 0);
    EXPECT_FALSE(kForwardGeometry.ReleaseStepData(node));
    EXPECT_FALSE(kForwardGeometry.HasSkinPair(node));
}

} // namespace
