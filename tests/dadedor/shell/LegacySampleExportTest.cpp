// The command-line export of the legacy-leaf sample (tests/data/models/legacy_tree.vpm) and its
// per-leaf file data through a save and a load of the whole model.
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/SampleExportFixture.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class LegacySampleExportTest : public SampleExportTest
{
protected:
    std::string Export(const std::string& model, const std::string& folderName, int nThreads)
    {
        return ExportObj(model, folderName + "/legacy.obj", nThreads);
    }
    // The number of faces written under "usemtl <material>".
    static size_t FacesOf(const std::string& text, const std::string& material)
    {
        size_t nCount = 0;
        bool bIn = false;
        size_t at = 0;
        while (at < text.size())
        {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.rfind("usemtl ", 0) == 0)
                bIn = line.substr(7) == material;
            else if (bIn && line.rfind("f ", 0) == 0)
                ++nCount;
            at = end + 1;
        }
        return nCount;
    }
};

CGenerator* Named(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

}  // namespace

// Cards and mesh leaves both reach the export (faces under both materials), no NaN, the same
// bytes on one and eight threads, and assimp reads it.
TEST_F(LegacySampleExportTest, LegacySampleExportsAlikeOnOneAndManyThreads)
{
    const std::string one = Export(TestModel("legacy_tree.vpm"), "1", 1);
    const std::string eight = Export(TestModel("legacy_tree.vpm"), "8", 8);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == eight);
    EXPECT_EQ(one.find("nan"), std::string::npos);
    EXPECT_NE(one.find("usemtl Legacy_card_Mat"), std::string::npos);
    EXPECT_NE(one.find("usemtl Legacy_leaf_Mat"), std::string::npos);
    EXPECT_EQ(RunTool({"assimp", "info", PathOf("1/legacy.obj")}), 0);

    // Faces per material: cards give two triangles each, mesh leaves those of their mesh level.
    const size_t nCardFaces = FacesOf(one, "Legacy_card_Mat"), nLeafFaces = FacesOf(one, "Legacy_leaf_Mat");
    EXPECT_GT(nCardFaces, 100u);
    EXPECT_EQ(nCardFaces % 2, 0u);
    EXPECT_GT(nLeafFaces, nCardFaces);
}

// A leaf's collision offset, culled flag and occlusion values survive a save and a load of a
// model with leaf collision on; the offset moves the leaf once at its first placement after loading.
TEST_F(LegacySampleExportTest, PerLeafDataSurvivesTheModelFile)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(TestModel("legacy_tree.vpm")));
    ASSERT_TRUE(document.GetModel().Compute());
    CGenerator* pLeaves = Named(document.GetModel(), "Legacy leaves");
    ASSERT_NE(pLeaves, nullptr);
    ASSERT_GT(pLeaves->m_vNodes.size(), 2u);
    auto* pMoved = dynamic_cast<CLeafNode*>(pLeaves->m_vNodes[0]);
    auto* pCulled = dynamic_cast<CLeafNode*>(pLeaves->m_vNodes[1]);
    ASSERT_NE(pMoved, nullptr);
    ASSERT_NE(pCulled, nullptr);
    pMoved->m_vecCollisionOffset = LumVector3{0.5f, 0.0f, -0.25f};
    pCulled->SetCulled(true);
    ASSERT_FALSE(pMoved->m_vLods.empty());
    ASSERT_TRUE(pMoved->m_vLods[0].m_pSkin);
    const uint32_t nVertices = pMoved->m_vLods[0].m_pSkin->m_uiNumVertices;
    ASSERT_GT(nVertices, 0u);
    pMoved->m_vLods[0].m_pSkin->m_pSideRecords[0].m_fOcclusion = 0.5f;
    // With leaf collision on the file keeps every leaf node (and so its per-leaf data).
    document.GetModel().SetLeafCollisionEnabled(true);
    ASSERT_TRUE(document.Save(PathOf("leaves.vpm"), false, false));

    CTreeDocument read;
    ASSERT_TRUE(read.Load(PathOf("leaves.vpm")));
    // Before a compute the loaded leaves are found in the node tree by their ids.
    CNode* pRoot = read.GetModel().GetRootNode();
    ASSERT_NE(pRoot, nullptr);
    auto* pReadMoved = dynamic_cast<CLeafNode*>(pRoot->FindById(pMoved->GetUniqueId()));
    auto* pReadCulled = dynamic_cast<CLeafNode*>(pRoot->FindById(pCulled->GetUniqueId()));
    ASSERT_NE(pReadMoved, nullptr);
    ASSERT_NE(pReadCulled, nullptr);
    EXPECT_TRUE(pReadCulled->IsCulled());
    ASSERT_EQ(pReadMoved->m_vLods.size(), 1u);
    ASSERT_TRUE(pReadMoved->m_vLods[0].m_pSkin);
    const std::vector<SAmbientOcclusionRecord>& ao = pReadMoved->m_vLods[0].m_pSkin->m_vecPendingAO;
    ASSERT_EQ(ao.size(), nVertices);
    EXPECT_NEAR(ao[0].m_fOcclusion, 127.0f / 255.0f, 1e-6f);
    EXPECT_EQ(pReadMoved->m_vecCollisionOffset, (LumVector3{0.5f, 0.0f, -0.25f}));
    ASSERT_TRUE(read.GetModel().Compute());
    EXPECT_EQ(pReadMoved->m_vecCollisionOffset, LumVector3{});
    EXPECT_NEAR(pReadMoved->m_vecLeafPosition.x, pReadMoved->m_vecUnspread.x + 0.5f, 1e-4f);
}
