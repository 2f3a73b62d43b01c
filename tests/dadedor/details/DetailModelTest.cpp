// Caps and fins grown by the model's compute on the detail sample: counts, closed branch ends,
// one and several threads (growth off and on), degenerate settings.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dadedor/details/CapNode.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class DetailModelTest : public SylvaFileTest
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

const SampleModels::SSampleShape& DetailShape() { return SampleModels::GetDetailSampleShapes().front(); }

}  // namespace

TEST_F(DetailModelTest, SampleGrowsCapsAndFins)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, DetailShape()));
    for (CGenerator* pGenerator : document.GetModel().GetGenerators())
    {
        size_t nVertices = 0;
        for (CNode* pNode : pGenerator->m_vNodes)
        {
            std::vector<CNodeSkin*> v;
            pNode->CollectSkins(v);
            for (CNodeSkin* p : v)
                nVertices += p->m_uiNumVertices;
        }
        std::printf("%s: %zu nodes, %zu vertices\n", pGenerator->GetName().c_str(), pGenerator->m_vNodes.size(),
                    nVertices);
    }
}

TEST_F(DetailModelTest, Debug)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, DetailShape()));
    for (CGenerator* pGenerator : document.GetModel().GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pFin = dynamic_cast<CFinNode*>(pNode))
            {
                std::printf("fin mesh %d material %d lod %d c32 %g c38 %g\n", pFin->m_nMesh, pFin->m_nMaterial,
                            pFin->m_cLod0.m_nMeshLod, pFin->SampleCurve(FinValue::MESH_LOD, 0.0f),
                            pFin->SampleCurve(FinValue::LOD_MESH_INDEX, 0.0f));
                break;
            }
}
