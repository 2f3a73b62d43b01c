// A small model grown through the node core with classic generators: the children of every
// parent come from the generators' placements, and the grown tree is the same with one and
// with several threads.
#include <omp.h>

#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

struct SGrownNode
{
    const CGenerator* m_pGenerator;
    uint32_t m_uRelative;
    uint32_t m_uAbsolute;
    uint32_t m_uAngle;
    uint32_t m_uSize;
    uint32_t m_uCurveValue;
    uint32_t m_uHash;
    size_t m_nChildren;

    friend bool operator==(const SGrownNode& a, const SGrownNode& b)
    {
        return a.m_uRelative == b.m_uRelative && a.m_uAbsolute == b.m_uAbsolute && a.m_uAngle == b.m_uAngle &&
               a.m_uSize == b.m_uSize && a.m_uCurveValue == b.m_uCurveValue && a.m_uHash == b.m_uHash &&
               a.m_nChildren == b.m_nChildren;
    }
};

class GenerationComputeTest : public GenerationTest
{
protected:
    // Root -> branches (5 per root) -> twigs (3 per branch), with variance on the per-child
    // values so that every child differs.
    void Build()
    {
        m_pModel = std::make_unique<CTreeModel>();
        m_pRootGen = Generator();
        m_pBranchGen = Generator();
        m_pTwigGen = Generator();
        m_pBranchGen->SetLevel(1);
        m_pTwigGen->SetLevel(2);
        for (CGenerator* pGenerator : {m_pBranchGen, m_pTwigGen})
        {
            SetInt(pGenerator, "Random Seeds:Generation", 900 + pGenerator->GetLevel());
            Curve(pGenerator, "Generation:Size scalar")->m_fVariance = 0.3f;
            Curve(pGenerator, "Generation:Shared:Rotation")->m_fVariance = 0.2f;
            Curve(pGenerator, "Generation:Orientation:Offset")->m_fValue = 0.4f;
            pGenerator->Refresh();
        }
        SetCurveValue(m_pBranchGen, "Generation:Frequency", 5.0f);
        SetCurveValue(m_pTwigGen, "Generation:Frequency", 3.0f);
        ObjectManager::CreateLink(m_pModel.get(), m_pRootGen, m_pBranchGen);
        ObjectManager::CreateLink(m_pModel.get(), m_pBranchGen, m_pTwigGen);
        m_pRoot = AddNodes(m_pRootGen, m_pModel.get(), 1)[0];
        m_pModel->m_pRootNode = m_pRoot;
        m_pRootGen->ApplySeedsAndCurves(m_pRoot, false, true);
        for (CGenerator* pGenerator : m_pModel->GetGenerators())
            pGenerator->UpdateGenerationState();
    }

    // The level walk of a compute: every node of a level in parallel, then the next level.
    void Compute(int nThreads)
    {
        omp_set_num_threads(nThreads);
        std::vector<CNode*> vLevel{m_pRoot};
        for (int nPass = 0; !vLevel.empty(); ++nPass)
        {
            const int nCount = static_cast<int>(vLevel.size());
#pragma omp parallel for schedule(dynamic, 1)
            for (int i = 0; i < nCount; ++i)
                vLevel[static_cast<size_t>(i)]->ComputeStep(nPass);
            std::vector<CNode*> vNext;
            for (CNode* pNode : vLevel)
            {
                for (LumDisplayObject* pChild : pNode->GetChildList())
                {
                    if (pChild->IsNode())
                        vNext.push_back(static_cast<CNode*>(pChild));
                }
            }
            vLevel.swap(vNext);
        }
    }

    // The grown tree in pre-order.
    std::vector<SGrownNode> Snapshot() const
    {
        std::vector<SGrownNode> v;
        std::vector<LumDisplayObject*> vAll;
        LumDisplayObject::CollectObjects(m_pRoot, vAll, false);
        for (LumDisplayObject* pObject : vAll)
        {
            auto* p = static_cast<CGenTestNode*>(pObject);
            v.push_back(SGrownNode{p->GetGenerator(), Bits(p->m_fRelativeStartPercent),
                                   Bits(p->m_fAbsoluteStartPercent), Bits(p->m_fAngleStartPercent),
                                   Bits(p->GetLocalSizeScalar()), p->m_aValues[GREC_CURVE].GetRawValue(),
                                   p->GetSeedHash(), p->GetChildCount()});
        }
        return v;
    }

    CGenerator* m_pRootGen = nullptr;
    CGenerator* m_pBranchGen = nullptr;
    CGenerator* m_pTwigGen = nullptr;
    CGenTestNode* m_pRoot = nullptr;
};

TEST_F(GenerationComputeTest, ClassicGeneratorsGrowTheModel)
{
    Build();
    Compute(1);
    EXPECT_EQ(m_pRoot->GetChildCount(), 5u);
    EXPECT_EQ(m_pBranchGen->m_vNodes.size(), 5u);
    EXPECT_EQ(m_pTwigGen->m_vNodes.size(), 15u);
    // The children of the root take the records of their generator's placement.
    std::vector<SChildPlacement> vRecords;
    m_pBranchGen->PlaceChildren(m_pRoot->GetSeedId(), vRecords, m_pRoot->GetLength() / m_pRoot->GetSizeScalar(),
                                m_pRoot, false);
    ASSERT_EQ(vRecords.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        auto* pChild = static_cast<CGenTestNode*>(m_pRoot->GetChild(static_cast<unsigned int>(i)));
        EXPECT_EQ(Bits(pChild->m_fRelativeStartPercent), Bits(vRecords[i].m_fRelativePercent));
        EXPECT_EQ(Bits(pChild->m_fAngleStartPercent), Bits(vRecords[i].m_fAnglePercent));
        EXPECT_EQ(Bits(pChild->GetLocalSizeScalar()), Bits(vRecords[i].m_fSizeScalar));
        EXPECT_EQ(pChild->GetGenerator(), m_pBranchGen);
    }
    // A second compute with nothing changed keeps every node.
    const std::vector<SGrownNode> vFirst = Snapshot();
    Compute(1);
    EXPECT_EQ(Snapshot(), vFirst);
}

TEST_F(GenerationComputeTest, SameTreeOnOneAndManyThreads)
{
    Build();
    Compute(1);
    const std::vector<SGrownNode> vOne = Snapshot();
    Build();
    Compute(6);
    const std::vector<SGrownNode> vMany = Snapshot();
    ASSERT_EQ(vOne.size(), 21u);
    EXPECT_EQ(vOne, vMany);
}

// A change of the placement properties re-places the children on the next compute.
TEST_F(GenerationComputeTest, FewerChildrenAfterAFrequencyChange)
{
    Build();
    Compute(4);
    SetCurveValue(m_pTwigGen, "Generation:Frequency", 1.0f);
    Compute(4);
    EXPECT_EQ(m_pTwigGen->m_vNodes.size(), 5u);
    for (CNode* pBranch : m_pBranchGen->m_vNodes)
        EXPECT_EQ(pBranch->GetChildCount(), 1u);
}

} // namespace
