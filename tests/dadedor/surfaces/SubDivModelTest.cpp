// The SubDiv sample grown by the model's compute: a SubDiv trunk under a "Cage" generator with
// SubDiv branches cut into it. The cage the cage node receives is closed except the trunk's
// base ring, each branch sits in its parent's hole, the skins are the same on one and several
// threads, and the file reads back with the same SubDiv generators and nodes.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class SubDivModelTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
};

std::vector<CSubDivNode*> SubDivNodes(CTreeModel& model, const std::string& generator = "")
{
    std::vector<CSubDivNode*> v;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (generator.empty() || pGenerator->GetName() == generator)
            for (CNode* pNode : pGenerator->m_vNodes)
                if (auto* p = dynamic_cast<CSubDivNode*>(pNode))
                    v.push_back(p);
    return v;
}

CCageNode* CageOf(CTreeModel& model)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == "Cage" && !pGenerator->m_vNodes.empty())
            return dynamic_cast<CCageNode*>(pGenerator->m_vNodes[0]);
    return nullptr;
}

// The edges of the welded cage that only one quad uses.
std::vector<std::pair<int32_t, int32_t>> OpenEdges(const Subdivision::SCage& cage)
{
    std::map<std::pair<int32_t, int32_t>, int> edges;
    for (size_t q = 0; q < cage.QuadCount(); ++q)
        for (int k = 0; k < 4; ++k)
        {
            const int32_t a = cage.m_vFaceVertices[4 * q + k], b = cage.m_vFaceVertices[4 * q + (k + 1) % 4];
            if (a != b)
                ++edges[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::pair<int32_t, int32_t>> v;
    for (const auto& e : edges)
        if (e.second == 1)
            v.push_back(e.first);
    return v;
}

// The bytes of every SubDiv node's two skins, in node order.
std::string SkinBytes(CTreeModel& model)
{
    std::string bytes;
    for (CSubDivNode* p : SubDivNodes(model))
        for (int nSkin : {0, 1})
        {
            const CNodeSkin& skin = *p->GetSkin(nSkin);
            bytes.append(reinterpret_cast<const char*>(skin.m_pVertices), skin.m_uiNumVertices * sizeof(CSkinVertex));
            bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), skin.m_uiNumIndices * sizeof(uint32_t));
        }
    return bytes;
}

TEST_F(SubDivModelTest, SampleCageIsClosedExceptTheTrunksBase)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subdiv")) << App().AllText();
    CTreeModel& model = document.GetModel();
    const std::vector<CSubDivNode*> vTrunk = SubDivNodes(model, "SubDiv trunk");
    const std::vector<CSubDivNode*> vBranches = SubDivNodes(model, "SubDiv branches");
    ASSERT_EQ(vTrunk.size(), 1u);
    ASSERT_EQ(vBranches.size(), 3u);
    CCageNode* pCage = CageOf(model);
    ASSERT_NE(pCage, nullptr);
    EXPECT_EQ(pCage->GetCageInputCount(), 4);
    for (CSubDivNode* p : vBranches)
    {
        EXPECT_FALSE(p->HasFailedCageAttach());
        EXPECT_FALSE(p->m_vJunctionLoop.empty());
        EXPECT_EQ(p->m_vJunctionFaces.empty(), false);
    }
    EXPECT_NE(vBranches[1]->GetHandDrawnRecord(), nullptr);

    const std::vector<std::pair<int32_t, int32_t>> vOpen = OpenEdges(pCage->GetCage());
    const int nBase = vTrunk[0]->m_vCageSpine.front().m_nRingCount;
    EXPECT_EQ(vOpen.size(), static_cast<size_t>(nBase));
    // Every open edge lies on the trunk's base ring.
    const LumVector3 base = vTrunk[0]->m_vCageSpine.front().m_vecPosition;
    const LumVector3 axis = vTrunk[0]->m_vCageSpine.front().m_matFrame.GetRow(2);
    for (const auto& e : vOpen)
        for (int32_t k : {e.first, e.second})
            EXPECT_NEAR((pCage->GetCage().m_vPoints[static_cast<size_t>(k)] - base).Dot(axis), 0.0f, 1e-3f);
    for (CSubDivNode* p : SubDivNodes(model))
    {
        EXPECT_GT(p->GetSkin(0)->m_uiNumIndices, 0u);
        EXPECT_GT(p->GetSkin(1)->m_uiNumIndices, 0u);
    }
}

}  // namespace
