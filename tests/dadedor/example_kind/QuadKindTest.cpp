// The worked example of a kind with geometry, added from its folder with one registration line:
// one square per parent, placed by the descriptor's flag, cached for drawing, exported and saved.
// Its drawing is QuadKind_gl.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QString>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/example_kind/QuadNode.h"
#include "tests/dadedor/example_kind/QuadSample.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr float kSize = 2.0f;

// Lines of an OBJ text that begin with the tag ("f ", "v ").
long CountTagged(const std::string& text, const std::string& tag)
{
    long n = text.rfind(tag, 0) == 0 ? 1 : 0;
    for (size_t at = text.find("\n" + tag); at != std::string::npos; at = text.find("\n" + tag, at + 1))
        ++n;
    return n;
}

class QuadKindTest : public SylvaFileTest
{
protected:
    static void SetUpTestSuite() { RegisterNodeKind(QuadKind()); }

    // A tree of three trunks and, when asked, quads below them.
    std::unique_ptr<CTreeDocument> MakeTree(bool bQuads)
    {
        auto pDoc = std::make_unique<CTreeDocument>();
        const SQuadSample sample = MakeQuadSample(pDoc->GetModel(), bQuads, kSize, 3.0f);
        m_pBranches = sample.pBranches;
        m_pQuads = sample.pQuads;
        return pDoc;
    }

    static std::vector<CQuadNode*> Quads(const CGenerator& generator)
    {
        std::vector<CQuadNode*> v;
        for (CNode* pNode : generator.m_vNodes)
            if (auto* p = dynamic_cast<CQuadNode*>(pNode))
                v.push_back(p);
        return v;
    }

    std::string ExportObj(CTreeModel& model, const std::string& name)
    {
        const std::string target = PathOf(name);
        CExportMeshOptions options;
        options.SetFormat(&model, target);
        EXPECT_TRUE(CExportManager::GetInstance()->Export(&model, options.GetSettings(), QString::fromStdString(target)));
        return ReadFileBytes(target);
    }

    CGenerator* m_pBranches = nullptr;
    CGenerator* m_pQuads = nullptr;
};

} // namespace

// Every parent gets one quad at its own place, with a square of the size the generator says,
// and the square is in the generator's render cache.
TEST_F(QuadKindTest, EachParentGetsOneSquareThatIsCachedForDrawing)
{
    auto pDoc = MakeTree(true);
    CTreeModel& model = pDoc->GetModel();
    ASSERT_NE(m_pQuads, nullptr);
    ASSERT_TRUE(model.Compute());
    const std::vector<CQuadNode*> quads = Quads(*m_pQuads);
    ASSERT_FALSE(m_pBranches->m_vNodes.empty());
    ASSERT_EQ(quads.size(), m_pBranches->m_vNodes.size());
    for (CQuadNode* pQuad : quads)
    {
        ASSERT_NE(pQuad->GetParentNode(), nullptr);
        EXPECT_EQ(pQuad->GetPosition(), pQuad->GetParentNode()->GetPosition());
        const CNodeSkin& skin = pQuad->GetSkin();
        EXPECT_EQ(skin.m_uiNumVertices, 4u);
        EXPECT_EQ(skin.GetTriangleCount(), 2u);
        EXPECT_NEAR(skin.ComputeArea(), kSize * kSize, 1e-3f);
    }

    model.UpdateRenderCaches(0, false);
    uint32_t uiCachedIndices = 0;
    m_pQuads->GetRenderCache().ForEach(0, [&](const SRenderCacheKey&, const CRenderCacheBuffer& buffer) {
        uiCachedIndices += buffer.GetIndexCount();
    });
    EXPECT_EQ(uiCachedIndices, 6u * quads.size());
}

// The export holds the squares: two triangles per parent more than the tree without quads.
TEST_F(QuadKindTest, TheExportHoldsOneSquarePerParent)
{
    auto pPlain = MakeTree(false);
    ASSERT_TRUE(pPlain->GetModel().Compute());
    const std::string plain = ExportObj(pPlain->GetModel(), "plain.obj");

    auto pDoc = MakeTree(true);
    ASSERT_NE(m_pQuads, nullptr);
    ASSERT_TRUE(pDoc->GetModel().Compute());
    const long nParents = static_cast<long>(m_pBranches->m_vNodes.size());
    const std::string withQuads = ExportObj(pDoc->GetModel(), "quads.obj");
    EXPECT_GT(CountTagged(plain, "f "), 0);
    EXPECT_EQ(CountTagged(withQuads, "f ") - CountTagged(plain, "f "), 2 * nParents);
}

// The quads' generator reads back from a model file as a Quad generator with its size, and the
// loaded model builds the same squares.
TEST_F(QuadKindTest, ItsGeneratorIsSavedAndLoaded)
{
    auto pDoc = MakeTree(true);
    ASSERT_NE(m_pQuads, nullptr);
    ASSERT_TRUE(pDoc->GetModel().Compute());
    const size_t uCount = Quads(*m_pQuads).size();
    const std::string path = PathOf("quads.vpm");
    ASSERT_TRUE(pDoc->Save(path, false, false)) << App().AllText();

    auto pReader = std::make_unique<CTreeDocument>();
    ASSERT_TRUE(pReader->Load(path)) << App().AllText();
    CGenerator* pRead = nullptr;
    for (CGenerator* pGenerator : pReader->GetModel().GetGenerators())
        if (pGenerator->GetName() == "Quads")
            pRead = pGenerator;
    ASSERT_NE(pRead, nullptr);
    ASSERT_NE(pRead->m_pTemplate, nullptr);
    EXPECT_EQ(&pRead->m_pTemplate->GetKind(), &QuadKind());
    LumProperty* pSize = pRead->FindProperty("Quad:Size");
    ASSERT_NE(pSize, nullptr);
    EXPECT_NEAR(pSize->GetFloat(), kSize, 1e-6);
    ASSERT_TRUE(pReader->GetModel().Compute());
    const std::vector<CQuadNode*> quads = Quads(*pRead);
    ASSERT_EQ(quads.size(), uCount);
    for (CQuadNode* pQuad : quads)
        EXPECT_NEAR(pQuad->GetSkin().ComputeArea(), kSize * kSize, 1e-3f);
}
