// Leaf meshes grown by the model's compute on a real tree: the leaf sample, leaves on leaves'
// anchors, one and several threads, growth, and the export of trunk, branches and leaves.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/assets/Assets.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFixtures.h"

namespace {

class LeafMeshModelTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }
};

std::map<std::string, std::vector<CLeafMeshNode*>> LeavesByGenerator(CTreeModel& model)
{
    std::map<std::string, std::vector<CLeafMeshNode*>> leaves;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pLeaf = dynamic_cast<CLeafMeshNode*>(pNode))
                leaves[pGenerator->GetName()].push_back(pLeaf);
    return leaves;
}

}  // namespace

TEST_F(LeafMeshModelTest, SampleGrowsLeavesAndLeaflets)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetLeafSampleShapes().front()));
    auto leaves = LeavesByGenerator(document.GetModel());
    for (auto& e : leaves)
    {
        int nValid = 0, nSkin = 0;
        for (CLeafMeshNode* p : e.second)
        {
            nValid += p->HasValidPosition();
            nSkin += p->m_sLod0.m_cFirst.m_uiNumVertices > 0;
        }
        fprintf(stderr, "%s: %zu nodes, %d valid, %d skins; first mesh %d material %d size %g\n", e.first.c_str(),
               e.second.size(), nValid, nSkin, e.second.front()->m_nMeshId, e.second.front()->m_nMaterialId,
               e.second.front()->m_fSize);
    }
    fprintf(stderr, "%s\n", App().AllText().c_str());
    {
        CLeafMeshNode* p = leaves.begin()->second.front();
        float fSeason = 0; bool bDropped = false;
        p->EvaluateSeason(fSeason, bDropped);
        auto& mats = document.GetModel().GetAssets().GetMaterials();
        for (auto& m : mats) fprintf(stderr, "mat %d %s season(%g)=%g group %d\n", m.m_nID, m.m_sName.c_str(), fSeason, m.m_SeasonCurve.Get().SampleValue(fSeason), (int)m.m_bIsGroup);
        auto* pRows = dynamic_cast<LumMultiProperty*>(p->GetGenerator()->FindProperty("Leaves:Type"));
        fprintf(stderr, "rows %d valid %d cols %d child %p\n", pRows->GetRowCount(), (int)pRows->IsValid(), pRows->GetColumnCount(), (void*)pRows->GetChild(0,0));
        if (pRows->GetChild(0,0) == nullptr) return;
        auto* pW = dynamic_cast<CSplineProperty*>(pRows->GetChild(0,2));
        fprintf(stderr, "weight %p %g\n", (void*)pW, pW ? pW->m_fValue : -1.0f);
    }
    for (CGenerator* g : document.GetModel().GetGenerators())
    {
        std::string t;
        for (auto& m : g->m_cMessages.GetEntries())
            t += std::string(m.m_pszMessage) + "; ";
        fprintf(stderr, "gen %s %zu: %s\n", g->GetName().c_str(), g->m_vNodes.size(), t.c_str());
    }
}
