// The GL-free half of drawing the model: the render caches built after a compute, the Tree
// node's base disc, the statistics, the common shader defines, the render-mode listing and the
// material shader parameters.

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/generation/StartNode.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThreadCount.h"

namespace {

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

// A sample model read and computed, with its render caches built (no GL: nothing uploads).
struct SComputedSample
{
    explicit SComputedSample(const std::string& name)
    {
        bLoaded = document.Load(SampleModel(name));
        if (bLoaded)
        {
            document.GetModel().Compute();
            document.GetModel().UpdateRenderCaches(0, false);
        }
    }
    CTreeModel& Model() { return document.GetModel(); }
    CTreeDocument document;
    bool bLoaded = false;
};

// Kind -> (primitives, vertices) summed over all buffers of level 0.
std::map<int, std::pair<int64_t, int64_t>> CountByKind(CTreeModel& model)
{
    std::map<int, std::pair<int64_t, int64_t>> counts;
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
            counts[key.m_nKind].first += buffer.GetPrimitiveCount();
            counts[key.m_nKind].second += buffer.GetVertexCount();
        });
    return counts;
}

} // namespace

// The disc's segment count: at least 1024, 32 + 10 R above that, never above 4096 (a huge
// radius or size scalar from a file would otherwise allocate without bound).
TEST(TreeBaseDisc, SegmentCountTable)
{
    const struct
    {
        float fRadius;
        int nSegments;
    } kCases[] = {{0.0f, 1024}, {10.0f, 1024}, {99.2f, 1024}, {100.0f, 1032}, {1000.0f, 4096}, {1e9f, 4096},
                  {-5.0f, 1024}};
    for (const auto& c : kCases)
        EXPECT_EQ(CStartNode::DiscSegmentCount(c.fRadius), c.nSegments) << c.fRadius;
}

TEST(TreeBaseDisc, SkinsOfTheSampleTree)
{
    SComputedSample sample("two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    auto* pTree = dynamic_cast<CStartNode*>(sample.Model().GetRootNode());
    ASSERT_NE(pTree, nullptr);
    const float fRadius = pTree->GetDiscRadius();
    ASSERT_GT(fRadius, 0.0f);
    const uint32_t n = static_cast<uint32_t>(CStartNode::DiscSegmentCount(fRadius));
    EXPECT_EQ(pTree->GetOutlineSkin().m_uiNumVertices, n + 2);
    EXPECT_EQ(pTree->GetOutlineSkin().m_uiNumIndices, 2 * n + 2);
    EXPECT_EQ(pTree->GetFillSkin().m_uiNumVertices, n + 1);
    EXPECT_EQ(pTree->GetFillSkin().m_uiNumIndices, 3 * n - 3);
    // The last outline segment runs from the centre to rim vertex 0 (the roll mark).
    EXPECT_EQ(pTree->GetOutlineSkin().m_pIndices[2 * n], n + 1);
    EXPECT_EQ(pTree->GetOutlineSkin().m_pIndices[2 * n + 1], 0u);
    const float fSink = pTree->GetValue(CStartNode::REC_SHAPE_SINK).GetRawFloat();
    for (uint32_t i = 0; i <= n; i += n / 8)
    {
        const CSkinVertex& v = pTree->GetFillSkin().m_pVertices[i];
        EXPECT_NEAR(v.m_vPosition.Length() * v.m_vPosition.Length() - fSink * fSink, fRadius * fRadius,
                    1e-3f * fRadius * fRadius);
        EXPECT_EQ(v.m_uiColor, 0xFF000000u);  // opaque black without vertex colours
    }
    // Kind 16 holds line pairs and is drawn as lines; kind 17 is the fan.
    CGenerator* pTreeGenerator = sample.Model().FindTreeGenerator();
    int nGround = 0;
    pTreeGenerator->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
        if (key.m_nKind == GeometryKind::GROUND_LINES)
        {
            ++nGround;
            EXPECT_TRUE(buffer.m_bDrawAsLines);
            EXPECT_TRUE(buffer.m_bGround);
            EXPECT_EQ(buffer.GetIndexCount(), 2 * n + 2);
        }
        if (key.m_nKind == GeometryKind::GROUND_SHADOW)
        {
            EXPECT_FALSE(buffer.m_bDrawAsLines);
        }
    });
    EXPECT_EQ(nGround, 1);
}

// The caches hold kRenderCacheColumns columns whatever the thread count, and their contents
// and order do not depend on it.
TEST(GeneratorRenderCache, SameBuffersWithOneAndEightThreads)
{
    auto describe = [](int nThreads) {
        const SylvaThreadCount threads(nThreads);
        SComputedSample sample("large_tree.vpm");
        std::vector<std::string> vRows;
        for (CGenerator* pGenerator : sample.Model().GetGenerators())
        {
            const SGeneratorRenderCache& cache = pGenerator->GetRenderCache();
            EXPECT_EQ(cache.m_vLevels.size(), 1u);
            if (!cache.m_vLevels.empty())
            {
                EXPECT_EQ(cache.m_vLevels[0].size(), static_cast<size_t>(kRenderCacheColumns));
            }
            cache.ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
                uint64_t uHash = 1469598103934665603ull;
                for (uint8_t b : buffer.m_vVertices)
                    uHash = (uHash ^ b) * 1099511628211ull;
                for (uint32_t i : buffer.m_vIndices)
                    uHash = (uHash ^ i) * 1099511628211ull;
                vRows.push_back(std::to_string(key.m_nKind) + "/" + std::to_string(key.m_uiMaterialId) + "/" +
                                std::to_string(uHash));
            });
        }
        return vRows;
    };
    const std::vector<std::string> one = describe(1);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, describe(8));
}

// The statistics per kind are the caches' primitive counts; hiding a kind through the draw
// flags removes it; the Tree generator's disc is not counted.
TEST(SceneStatistics, PerKindEqualsTheCaches)
{
    SComputedSample sample("two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    model.UpdateStatistics();
    const SSceneStatistics& stats = model.GetDrawState().m_sStatistics;
    std::map<int, int64_t> expected;
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        if (pGenerator == model.FindTreeGenerator())
            continue;
        pGenerator->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
            expected[key.m_nKind] += buffer.GetPrimitiveCount();
        });
    }
    ASSERT_GT(expected[GeometryKind::BRANCH], 0);
    for (int k = 0; k < kGeometryKindCount; ++k)
        EXPECT_EQ(stats.m_anPrimitives[k], expected[k]) << "kind " << k;
    EXPECT_TRUE(stats.GetBounds().IsValid());
    EXPECT_EQ(model.GetDrawState().m_sSelectionStatistics.TotalPrimitives(), 0);

    model.SetDrawFlags(kDefaultDrawFlags & ~4u);
    model.UpdateStatistics();
    EXPECT_EQ(stats.m_anPrimitives[GeometryKind::BRANCH], 0);
    EXPECT_FALSE(stats.GetBounds().IsValid());
    model.SetDrawFlags(kDefaultDrawFlags);
    CGenerator* pTrunk = model.GetGenerators()[1];
    pTrunk->SetSelected(true);
    model.UpdateStatistics();
    EXPECT_GT(model.GetDrawState().m_sSelectionStatistics.TotalPrimitives(), 0);
}

// Rebuilding levels 0, 1, 2 clears the changed flag only after level 2; a hidden or unchanged
// generator keeps what it holds.
TEST(GeneratorRenderCache, ChangedFlagAndLevels)
{
    SComputedSample sample("two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CGenerator* pTrunk = sample.Model().GetGenerators()[1];
    pTrunk->ResetRenderCache(3);
    pTrunk->BuildRenderCache(0, 3);
    EXPECT_TRUE(pTrunk->m_bChanged.load());
    pTrunk->BuildRenderCache(1, 3);
    EXPECT_TRUE(pTrunk->m_bChanged.load());
    pTrunk->BuildRenderCache(2, 3);
    EXPECT_FALSE(pTrunk->m_bChanged.load());
    const auto before = CountByKind(sample.Model());
    pTrunk->BuildRenderCache(0, 3);  // unchanged: nothing cleared
    EXPECT_EQ(CountByKind(sample.Model()), before);
    uint32_t uiMaterial = 0;
    int32_t nProperty = 0;
    EXPECT_FALSE(pTrunk->LookupNodeGeometry(7, 0, uiMaterial, nProperty));
}

// One loop over the columns of several generators builds what each generator's own build
// makes, column by column; a hidden or unchanged generator of the list keeps its buffers and
// its flag, as with its own build.
TEST(GeneratorRenderCache, OneLoopForSeveralGeneratorsBuildsWhatEachBuildsAlone)
{
    // Per generator and column, every buffer's key and a hash of its vertices and indices.
    auto describe = [](CTreeModel& model) {
        std::vector<std::string> vRows;
        for (CGenerator* pGenerator : model.GetGenerators())
        {
            const SGeneratorRenderCache& cache = pGenerator->GetRenderCache();
            for (size_t c = 0; c < (cache.m_vLevels.empty() ? 0 : cache.m_vLevels[0].size()); ++c)
                for (const auto& entry : cache.m_vLevels[0][c])
                {
                    uint64_t uHash = 1469598103934665603ull;
                    for (uint8_t b : entry.second->m_vVertices)
                        uHash = (uHash ^ b) * 1099511628211ull;
                    for (uint32_t i : entry.second->m_vIndices)
                        uHash = (uHash ^ i) * 1099511628211ull;
                    vRows.push_back(pGenerator->GetName() + "/" + std::to_string(c) + "/" +
                                    std::to_string(entry.first.m_nKind) + "/" +
                                    std::to_string(entry.first.m_uiMaterialId) + "/" + std::to_string(uHash));
                }
        }
        return vRows;
    };
    SComputedSample sample("large_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    const std::vector<CGenerator*>& vGenerators = model.GetGenerators();
    ASSERT_GE(vGenerators.size(), 4u);

    for (CGenerator* pGenerator : vGenerators)
    {
        pGenerator->m_bChanged = true;
        pGenerator->BuildRenderCache(0, 1);
    }
    const std::vector<std::string> alone = describe(model);
    ASSERT_FALSE(alone.empty());

    for (CGenerator* pGenerator : vGenerators)
        pGenerator->m_bChanged = true;
    BuildRenderCaches(vGenerators, 0, 1);
    EXPECT_EQ(describe(model), alone);
    for (CGenerator* pGenerator : vGenerators)
        EXPECT_FALSE(pGenerator->m_bChanged.load()) << pGenerator->GetName();

    // The last generator unchanged and the one before hidden: neither is cleared or rebuilt.
    CGenerator* pUnchanged = vGenerators.back();
    CGenerator* pHidden = vGenerators[vGenerators.size() - 2];
    const auto kindCounts = [](CGenerator& generator) {
        std::map<int, int64_t> counts;
        generator.GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
            counts[key.m_nKind] += buffer.GetVertexCount();
        });
        return counts;
    };
    const auto unchangedBefore = kindCounts(*pUnchanged);
    const auto hiddenBefore = kindCounts(*pHidden);
    ASSERT_FALSE(unchangedBefore.empty());
    ASSERT_FALSE(hiddenBefore.empty());
    pHidden->SetHidden(true);
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->m_bChanged = pGenerator != pUnchanged;
    BuildRenderCaches(vGenerators, 0, 1);
    EXPECT_EQ(kindCounts(*pUnchanged), unchangedBefore);
    EXPECT_EQ(kindCounts(*pHidden), hiddenBefore);
    EXPECT_TRUE(pHidden->m_bChanged.load());
    EXPECT_FALSE(vGenerators.front()->m_bChanged.load());
    pHidden->SetHidden(false);
}

// With a legacy wind type the common block holds 32 lines (one more with Screenshot Assist on,
// one more with the vertex wind code); otherwise 3. The wind code is there exactly when the
// programs are to hold it.
TEST(RenderModeShaders, WindDefineBlockLineCounts)
{
    CTreeModel model;
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const struct
    {
        int nType;
        bool bAssist;
        bool bWind;
        long nLines;
    } kCases[] = {{0, false, true, 33}, {0, false, false, 32}, {5, true, true, 34}, {5, true, false, 33},
                  {6, false, true, 4},  {6, false, false, 3},  {8, true, true, 5},  {9, false, false, 3}};
    for (const auto& c : kCases)
    {
        model.GetWindState().SetType(c.nType);
        model.GetDrawState().m_afScreenshotAssist[0] = c.bAssist ? 1.0f : 0.0f;
        model.GetDrawState().m_bWindInPrograms = c.bWind;
        const std::string text = model.BuildWindShaderDefines();
        EXPECT_EQ(lines(text), c.nLines) << c.nType << "\n" << text;
        EXPECT_EQ(text.rfind("#define NUM_SHADOW_SAMPLES ", 0), 0u);
        EXPECT_EQ(text.find("#define VX_WIND_CODE_GPU\n") != std::string::npos, c.bWind) << c.nType;
    }
}

// Only ".fx" files, sorted case-insensitively by the upper-cased name ("_" after the letters).
class RenderModeListing : public SylvaFileTest
{
};

TEST_F(RenderModeListing, SortedAndFiltered)
{
    for (const char* pName : {"_Wire.fx", "default.fx", "Basic.fx", "notes.txt", "Zeta.fx", "alpha.fx"})
        std::ofstream(PathOf(pName)) << "vec4 RenderMode(SSurface s) { return vec4(1.0); }\n";
    const std::vector<std::string> expected = {"alpha.fx", "Basic.fx", "default.fx", "Zeta.fx", "_Wire.fx"};
    EXPECT_EQ(CTreeModel::ListRenderModes(m_dir.string()), expected);
}

// The slot's 16 shader parameters as a table of cases.
TEST(MaterialShaderParams, Table)
{
    SMaterialMap active;
    active.m_sTexFilename = "/maps/bark.png";
    active.m_uiSwitches = MAP_TEX_ENABLED;
    active.m_fTexContrast = 0.5f;
    active.m_fTexBrightness = 0.25f;
    active.m_fTexSaturation = -0.5f;
    active.m_fTexRed = 0.1f;
    active.m_fTexGreen = 0.2f;
    active.m_fTexBlue = 0.3f;
    active.m_fTexMin = 0.05f;
    active.m_fTexMax = 0.95f;
    SMaterialMap normalized = active;
    normalized.m_uiSwitches |= MAP_NORMALIZE | MAP_TEX_INVERT | MAP_TEX_INVERT_GREEN | MAP_TEX_TO_LINEAR;
    normalized.m_fImageMin = 0.2f;
    normalized.m_fImageMax = 0.7f;
    normalized.m_fTexContrast = -0.5f;
    SMaterialMap flat = normalized;
    flat.m_fImageMax = flat.m_fImageMin;
    SMaterialMap missing = active;
    missing.m_uiSwitches |= MAP_FILE_MISSING;
    SMaterialMap noFile = active;
    noFile.m_sTexFilename.clear();
    const float N = -1.0f;  // "neutral": 1 at 0, 5, 10, 15, else 0
    const struct
    {
        const char* pName;
        const SMaterialMap* pMap;
        bool bForce, bForced;
        float afExpected[16];
    } kCases[] = {
        {"active", &active, false, false,
         {1, 0, 0, 0.1f, 0, 3, 0, 0.2f, 0, 0.25f, 0.5f, 0.3f, 0, 0, 0.05f, 0.95f}},
        {"normalized, inverted, linear", &normalized, false, false,
         {2, 0, 0, 0.1f, -0.2f, 0.5f, 0, 0.2f, 0, 0.25f, 0.5f, 0.3f, 13, 0, 0.05f, 0.95f}},
        {"forced off", &normalized, true, false,
         {2, 0, 0, 0.1f, -0.2f, 0.5f, 0, 0.2f, 0, 0.25f, 0.5f, 0.3f, 5, 0, 0.05f, 0.95f}},
        {"min equals max", &flat, false, false,
         {1, 0, 0, 0.1f, 0, 0.5f, 0, 0.2f, 0, 0.25f, 0.5f, 0.3f, 13, 0, 0.05f, 0.95f}},
        {"missing file", &missing, false, false, {N}},
        {"no file, forced on", &noFile, true, true, {N}},
    };
    for (const auto& c : kCases)
    {
        float afBlock[16];
        c.pMap->GetShaderParams(afBlock, c.bForce, c.bForced);
        for (int k = 0; k < 16; ++k)
        {
            float fExpected = c.afExpected[k];
            if (c.afExpected[0] == N)
                fExpected = (k == 0 || k == 5 || k == 10 || k == 15) ? 1.0f : (k == 12 && c.bForce && c.bForced ? 8.0f : 0.0f);
            EXPECT_FLOAT_EQ(afBlock[k], fExpected) << c.pName << " k=" << k;
        }
    }
}

// A stored placeholder counts only when it is exactly one level of W x H x 4 bytes whose
// smaller side is 16.
TEST(MaterialTextures, PlaceholderMustMatchItsSize)
{
    const struct
    {
        float w, h;
        size_t uiBytes;
        bool bUsable;
    } kCases[] = {{16, 16, 1024, true},     {32, 16, 2048, true},   {16, 16, 1023, false}, {16, 16, 4096, false},
                  {32, 32, 4096, false},    {8, 8, 256, false},     {0, 0, 0, false},      {1e9f, 16, 1024, false},
                  {16.5f, 16, 1056, false}, {16, -16, 1024, false}};
    for (const auto& c : kCases)
    {
        SMaterialAsset material;
        material.m_fPlaceholderSizeX = c.w;
        material.m_fPlaceholderSizeY = c.h;
        material.m_vPlaceholder.assign(c.uiBytes, 0x7F);
        EXPECT_EQ(CAssets::IsUsablePlaceholder(material), c.bUsable) << c.w << " x " << c.h << ", " << c.uiBytes;
    }
}

// The camera entries: matrix 0 is the view's world-to-clip matrix, the orthographic position
// moves back by the far distance, an empty model gives centre 0 and half-depth 0.
TEST(ShaderCameraConstants, ViewEntries)
{
    CTreeModel model;
    SModelDrawView view = SModelDrawView::LookAt(LumVector3{0, -10, 2}, LumVector3{0, 0, 2}, 45.0f, 100, 100, 1, 100);
    model.SetShaderCameraConstants(view);
    const LumMatrix4 expected = view.m_matModelView * view.m_matProjection;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(g_ShaderConstants[static_cast<size_t>(i)], expected[i]);
    EXPECT_FLOAT_EQ(g_ShaderConstants[81], -10.0f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[85], 1.0f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[339], 0.0f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[342], 0.0f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[346], 1.0f);
    view.m_bOrthographic = true;
    model.SetShaderCameraConstants(view);
    EXPECT_FLOAT_EQ(g_ShaderConstants[81], -110.0f);
}

// The value brush along a branch: two passes from the centre that end on a glyph of weight 0;
// a zero base radius (a step of 0) ends at once instead of never; equal ends draw nothing.
TEST(BranchBrushStroke, PassesEnd)
{
    SComputedSample sample("two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    auto* pTrunk = dynamic_cast<CBranchNode*>(sample.Model().GetGenerators()[1]->m_vNodes.at(0));
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_GT(pTrunk->GetBaseRadius(), 0.0f);
    std::vector<CBranchNode::SBrushGlyph> vGlyphs;
    pTrunk->ComputeBrushStroke(0, 0.0f, 1.0f, 0.5f, 0.2f, 0.5f, vGlyphs);
    ASSERT_GE(vGlyphs.size(), 4u);
    EXPECT_GT(vGlyphs.front().m_fScale, 0.0f);
    EXPECT_EQ(vGlyphs.back().m_fScale, 0.0f);
    // The centre glyph carries the full weight: half the base radius.
    EXPECT_NEAR(vGlyphs.front().m_fScale, 0.5f * pTrunk->GetBaseRadius(), 1e-5f);

    vGlyphs.clear();
    pTrunk->ComputeBrushStroke(0, 0.3f, 0.3f, 0.5f, 0.2f, 0.5f, vGlyphs);
    EXPECT_TRUE(vGlyphs.empty());

    pTrunk->m_fBranchRadius = 0.0f;
    vGlyphs.clear();
    pTrunk->ComputeBrushStroke(0, 0.0f, 1.0f, 0.5f, 0.2f, 0.5f, vGlyphs);
    EXPECT_TRUE(vGlyphs.empty());
}

// Rays meet the ground plane z = -sink whatever the disc's radius; parallel rays and planes
// behind the origin miss.
TEST(TreeBaseDisc, RaysMeetTheGroundPlane)
{
    SComputedSample sample("two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    auto* pTree = dynamic_cast<CStartNode*>(sample.Model().GetRootNode());
    ASSERT_NE(pTree, nullptr);
    float afPlane[4];
    pTree->GetBasePlane(afPlane);
    const float fSink = afPlane[3];
    EXPECT_EQ(afPlane[2], 1.0f);
    const struct
    {
        LumVector3 origin, direction;
        bool bHit;
        float fDistance;
    } kCases[] = {{{0, 0, 10}, {0, 0, -1}, true, 10 + fSink},
                  {{500, -300, 5}, {0, 0, -2}, true, (5 + fSink) / 2},
                  {{0, 0, 10}, {1, 0, 0}, false, 0},
                  {{0, 0, 10}, {0, 0, 1}, false, 0}};
    for (const auto& c : kCases)
    {
        float fDistance = -1.0f;
        EXPECT_EQ(pTree->IntersectRay(c.origin, c.direction, fDistance), c.bHit);
        if (c.bHit)
        {
            EXPECT_FLOAT_EQ(fDistance, c.fDistance);
        }
    }
}
