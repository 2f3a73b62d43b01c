// The levels of detail above 0 that the model builds from the Tree's dynamic level-of-detail
// settings: caps, fins, cards, leaf meshes, branch meshes and stitches on their samples get
// records for levels 1 and 2, coarser than level 0 where their kind reduces, every node's levels
// the same on one and several threads, and a game export writes every level; a stitch cuts its parent's mesh
// of each level again.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/TestFixtures.h"

namespace {

class LevelsOfDetailTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }
};

enum class ELevels
{
    Coarser,   // the kind builds fewer vertices at the coarsest level than at level 0
    ParentCut  // the kind's levels cut their parent's mesh of the same level
};

struct SLodCase
{
    const char* pszName;
    std::function<bool(CTreeDocument&)> build;
    std::function<bool(const CNode*)> isKind;
    ELevels eLevels;
};

template <typename T>
std::function<bool(const CNode*)> KindIs()
{
    return [](const CNode* p) { return dynamic_cast<const T*>(p) != nullptr; };
}

std::function<bool(CTreeDocument&)> Sample(const SampleModels::SSampleShape& shape)
{
    return [shape](CTreeDocument& document) { return SampleModels::BuildSample(document, shape); };
}

std::function<bool(CTreeDocument&)> SurfaceSample(const char* pszName)
{
    return [pszName](CTreeDocument& document) { return SurfaceSamples::BuildSurfaceSample(document, pszName); };
}

std::vector<CNode*> NodesOfKind(CTreeModel& model, const std::function<bool(const CNode*)>& isKind)
{
    std::vector<CNode*> v;
    for (CGenerator* g : model.GetGenerators())
        for (CNode* p : g->m_vNodes)
            if (p != nullptr && isKind(p))
                v.push_back(p);
    return v;
}

// Vertices of the skins the nodes offer at the level (a cap offers its band; its surface is
// counted too).
size_t LevelVertices(const std::vector<CNode*>& vNodes, int nLevel)
{
    size_t n = 0;
    for (CNode* p : vNodes)
    {
        std::vector<CNodeSkin*> vSkins;
        p->BuildLodGeometry(nLevel, vSkins);
        if (auto* pCap = dynamic_cast<CCapNode*>(p))
            if (!vSkins.empty())
                vSkins.push_back(&pCap->GetLodRecord(nLevel)->m_cFirst);
        for (const CNodeSkin* pSkin : vSkins)
            n += pSkin->m_uiNumVertices;
    }
    return n;
}

// A hash of the positions and normals of every node's skins at the level (FNV-1a over the bits).
uint64_t LevelHash(CTreeModel& model, int nLevel)
{
    uint64_t h = 1469598103934665603ull;
    const auto Add = [&h](float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        h = (h ^ u) * 1099511628211ull;
    };
    for (CGenerator* g : model.GetGenerators())
        for (CNode* p : g->m_vNodes)
        {
            if (p == nullptr)
                continue;
            std::vector<CNodeSkin*> vSkins;
            p->BuildLodGeometry(nLevel, vSkins);
            for (const CNodeSkin* pSkin : vSkins)
                for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    for (const LumVector3& v : {pSkin->m_pVertices[i].m_vPosition, pSkin->m_pVertices[i].m_vNormal})
                    {
                        Add(v.x);
                        Add(v.y);
                        Add(v.z);
                    }
        }
    return h;
}

// Triangles of the skin that a cut collapsed (all three indices 0).
size_t CutTriangles(const CNodeSkin& skin)
{
    size_t n = 0;
    for (uint32_t t = 0; t + 2 < skin.m_uiNumIndices; t += 3)
        n += skin.m_pIndices[t] == 0 && skin.m_pIndices[t + 1] == 0 && skin.m_pIndices[t + 2] == 0 ? 1 : 0;
    return n;
}

// The curve of a generator's level-of-detail property falls from 1 at full detail to 0.3 at
// the coarsest level.
std::function<bool(CTreeDocument&)> WithFallingCurve(std::function<bool(CTreeDocument&)> build,
                                                     const char* pszGenerator, const char* pszCurve)
{
    return [=](CTreeDocument& document) {
        if (!build(document))
            return false;
        for (CGenerator* g : document.GetModel().GetGenerators())
            if (g->GetName() == pszGenerator)
                if (auto* pCurve = dynamic_cast<CSplineProperty*>(g->FindProperty(pszCurve)))
                {
                    pCurve->EnsureCurve();
                    pCurve->m_pProfileCurve->Reset();
                    pCurve->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 1.0f}, LumVector2{1.0f, -0.7f}, 0.3f);
                    pCurve->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 0.3f}, LumVector2{1.0f, -0.7f}, 0.3f);
                    pCurve->OnEdited();
                    document.GetModel().RequestCompute();
                    return document.GetModel().Compute();
                }
        return false;
    };
}

// The Tree's dynamic level of detail on with nCount levels, computed again, levels built.
// Computes the model with nCount levels of detail; the levels are built by BuildLodLevels.
bool ComputeWithLevels(CTreeModel& model, int nCount)
{
    CGenerator* pTree = model.GetRootNode() != nullptr ? model.GetRootNode()->GetGenerator() : nullptr;
    if (pTree == nullptr ||
        !SampleModels::SetGeneratorValues(*pTree, {{"Dynamic LOD:Enabled", 1.0f},
                                                  {"Dynamic LOD:Number", static_cast<float>(nCount)}}))
        return false;
    model.RequestCompute();
    return model.Compute();
}

bool ComputeLevels(CTreeModel& model, int nCount)
{
    if (!ComputeWithLevels(model, nCount))
        return false;
    model.BuildLodLevels();
    return true;
}

const std::vector<SLodCase>& Cases()
{
    static const std::vector<SLodCase> s_vCases = {
        {"caps", WithFallingCurve(Sample(SampleModels::GetDetailSampleShapes().front()), "Branches 2 caps",
                                  "Dynamic LOD:Ring segments"),
         KindIs<CCapNode>(), ELevels::Coarser},
        {"fins", Sample(SampleModels::GetDetailSampleShapes().front()), KindIs<CFinNode>(), ELevels::Coarser},
        {"cards", Sample(SampleModels::GetCardSampleShapes().front()), KindIs<CCardNode>(), ELevels::Coarser},
        {"leaf meshes", Sample(SampleModels::GetLeafSampleShapes().front()), KindIs<CLeafMeshNode>(),
         ELevels::Coarser},
        {"branch meshes", SurfaceSample("mesh_tree"), KindIs<CBranchMeshNode>(), ELevels::Coarser},
        {"stitch blend", SurfaceSample("stitch_blend"), KindIs<CStitchNode>(), ELevels::ParentCut},
        {"stitch cut", SurfaceSample("stitch_cut"), KindIs<CStitchNode>(), ELevels::ParentCut},
    };
    return s_vCases;
}

}  // namespace

TEST_F(LevelsOfDetailTest, KindsBuildTheirHigherLevels)
{
    for (const SLodCase& c : Cases())
    {
        SCOPED_TRACE(c.pszName);
        std::vector<uint64_t> vByThreads;
        for (int nThreads : {1, 4})
        {
            omp_set_num_threads(nThreads);
            CTreeDocument document;
            ASSERT_TRUE(c.build(document));
            CTreeModel& model = document.GetModel();
            const std::vector<CNode*> vNodes = NodesOfKind(model, c.isKind);
            ASSERT_FALSE(vNodes.empty());
            EXPECT_EQ(model.GetLodCount(), 1);
            EXPECT_EQ(LevelVertices(vNodes, 1), 0u) << "no level 1 while dynamic level of detail is off";

            ASSERT_TRUE(ComputeLevels(model, 3));
            ASSERT_EQ(model.GetLodCount(), 3);
            const std::vector<CNode*> vBuilt = NodesOfKind(model, c.isKind);
            const size_t uiLevel0 = LevelVertices(vBuilt, 0);
            const size_t uiLevel1 = LevelVertices(vBuilt, 1);
            const size_t uiLevel2 = LevelVertices(vBuilt, 2);
            EXPECT_GT(uiLevel1, 0u);
            EXPECT_GT(uiLevel2, 0u);
            if (c.eLevels == ELevels::Coarser)
            {
                EXPECT_LT(uiLevel2, uiLevel0);
                EXPECT_LE(uiLevel2, uiLevel1);
                EXPECT_LE(uiLevel1, uiLevel0);
            }
            else
            {
                // Each level of the stitch's parent lost the region the stitch took from it.
                for (CNode* p : vBuilt)
                {
                    auto* pParent = dynamic_cast<CBranchNode*>(AttachOf(*p->GetParentNode()).GetSurfaceNode(*p->GetParentNode()));
                    ASSERT_NE(pParent, nullptr);
                    for (int nLevel : {0, 1, 2})
                    {
                        ASSERT_NE(pParent->GetLodRecord(nLevel), nullptr) << nLevel;
                        EXPECT_GT(CutTriangles(pParent->GetLodRecord(nLevel)->m_cSkin), 0u) << nLevel;
                    }
                }
            }
            vByThreads.push_back(LevelHash(model, 1) ^ (LevelHash(model, 2) * 31u));

            // A game export writes each level from the level's own records.
            SExportSettings settings;
            settings.m_bGameExport = true;
            CTreeGeometry geometry(&model, settings);
            model.GatherExportGeometry(geometry);
            std::vector<size_t> vExported(3, 0);
            for (const SGeometryChunk& chunk : geometry.m_vecChunks)
                if (chunk.m_pNode != nullptr && c.isKind(chunk.m_pNode) && chunk.m_pMesh != nullptr &&
                    chunk.m_nLod >= 0 && chunk.m_nLod < 3)
                    vExported[static_cast<size_t>(chunk.m_nLod)] += chunk.m_pMesh->m_uiNumVertices;
            EXPECT_GT(vExported[1], 0u);
            EXPECT_GT(vExported[2], 0u);
            if (c.eLevels == ELevels::Coarser)
            {
                EXPECT_LT(vExported[2], vExported[0]);
            }
        }
        EXPECT_EQ(vByThreads[0], vByThreads[1]) << "1 and 4 threads";
    }
}

// A change of a dynamic level-of-detail setting drops the model to one level until the next
// compute reads the settings again; the count is held to the model's limit.
// Out of memory while the levels are built in parallel is thrown after the loop (the export
// and the window's update report it) instead of ending the program; the levels are built when
// asked again.
TEST_F(LevelsOfDetailTest, OutOfMemoryWhileBuildingLevelsIsThrownAfterTheParallelLoop)
{
    if (!CFailAllocationsInParallel::Available())
        GTEST_SKIP() << "the sanitizer runtime linked into the program keeps its own operator new";
    const SLodCase& c = Cases().front();
    for (int nThreads : {1, 4})
    {
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        ASSERT_TRUE(c.build(document));
        CTreeModel& model = document.GetModel();
        ASSERT_TRUE(ComputeWithLevels(model, 3));
        {
            const CFailAllocationsInParallel failing;
            EXPECT_THROW(model.BuildLodLevels(), std::bad_alloc) << nThreads << " threads";
        }
        model.BuildLodLevels();
        EXPECT_GT(LevelVertices(NodesOfKind(model, c.isKind), 1), 0u) << nThreads << " threads";
    }
}

TEST_F(LevelsOfDetailTest, TreeSettingsGiveTheLevelCount)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetDetailSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(ComputeLevels(model, 4));
    EXPECT_EQ(model.GetLodCount(), 4);
    EXPECT_TRUE(model.IsLodPreviewOn());
    EXPECT_FALSE(model.AreLodLevelsStale());
    CGenerator* pTree = model.GetRootNode()->GetGenerator();
    ASSERT_TRUE(SampleModels::SetGeneratorValue(*pTree, "Dynamic LOD:Number", 2.0f));
    pTree->Refresh();
    EXPECT_EQ(model.GetLodCount(), 1);
    model.RequestCompute();
    ASSERT_TRUE(model.Compute());
    EXPECT_EQ(model.GetLodCount(), 2);
    EXPECT_TRUE(model.AreLodLevelsStale());

    ASSERT_TRUE(ComputeLevels(model, 10000));
    EXPECT_EQ(model.GetLodCount(), CTreeModel::kMaxLodLevels);
    ASSERT_TRUE(SampleModels::SetGeneratorValue(*pTree, "Dynamic LOD:Enabled", 0.0f));
    model.RequestCompute();
    ASSERT_TRUE(model.Compute());
    EXPECT_EQ(model.GetLodCount(), 1);
    EXPECT_FALSE(model.IsLodPreviewOn());
}
