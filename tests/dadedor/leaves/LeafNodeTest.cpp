// The older "Leaf" generator: its template, the legacy sample (cards and mesh leaves, export on
// one and many threads), per-leaf file data and malformed elements, degenerate settings, the
// level-of-detail test, the leaf-collision operations and the wind wizard and random value.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumRandomTable.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelNodes.h"
#include "tests/support/TestFiles.h"

namespace {

class LeafNodeTest : public SylvaFileTest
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
    std::string ExportObj(CTreeModel& model, const std::string& name)
    {
        const std::string target = PathOf(name);
        CExportMeshOptions options;
        options.SetFormat(&model, target);
        CTreeGeometry geometry(&model, options.GetSettings());
        model.GatherExportGeometry(geometry);
        geometry.CollectMaterials(nullptr);
        EXPECT_TRUE(geometry.Export(target));
        return ReadFileBytes(target);
    }
};

// A leaf outside a model whose per-leaf edits a test can set.
struct CEditableLeaf : CLeafNode
{
    CEditableLeaf() { RegisterProperties(); }
    void SetEdit(int nValue, int32_t n) { EnsureValueEdit(m_aValues[nValue]).SetInt(n); }
};

const SampleModels::SSampleShape& LegacyShape() { return SampleModels::GetLegacySampleShapes().front(); }

std::vector<CLeafNode*> Leaves(CTreeModel& model) { return NodesOf<CLeafNode>(model); }

CGenerator* Named(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

bool FiniteSkin(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        for (int k = 0; k < 39; ++k)
            if (!std::isfinite(skin.m_pVertices[i].Words()[k]))
                return false;
    return true;
}

long CountVertices(const std::string& obj)
{
    long n = 0;
    for (size_t at = obj.find("\nv "); at != std::string::npos; at = obj.find("\nv ", at + 1))
        ++n;
    return n;
}

}  // namespace

// The template: 77 records, a second registration changes nothing, the display order is a
// permutation, and the anchored rows carry their options, limits and row column.
TEST_F(LeafNodeTest, TemplateHasItsRecordsAndOrder)
{
    CLeafNode leaf;
    leaf.RegisterProperties();
    const PropertyRecordTable& records = leaf.GetPropertyRecords();
    ASSERT_EQ(records.size(), 77u);
    const std::string first = records[0].m_sPath;
    leaf.RegisterProperties();
    EXPECT_EQ(records.size(), 77u);
    EXPECT_EQ(records[0].m_sPath, first);
    std::vector<int> order = leaf.GetPropertyOrder();
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 77; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_EQ(records[LeafValue::WIND_GROUP].m_sPath, "Wind:Group");
    EXPECT_EQ(records[LeafValue::WIND_GROUP].m_vOptionNames, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(records[LeafValue::TYPE].m_nColumnOverrideIndex, 0);
    EXPECT_TRUE(records[LeafValue::TYPE].m_bGeometryColumn);
    EXPECT_EQ(records[LeafValue::ORIENTATION].m_vOptionNames.size(), 3u);
    EXPECT_EQ(records[76].m_sPath, "Placement:Unify orientation");
    EXPECT_EQ(leaf.GetSeedSlots().size(), 3u);
    EXPECT_EQ(leaf.GetTypeName(), "Leaf");
    EXPECT_TRUE(leaf.HasKindFlag(NODE_KIND_LEAVES));
}

// The legacy sample: cards have 4 vertices and 2 triangles, mesh leaves one vertex per vertex
// of the mesh level they use, nothing is NaN; the OBJ reads in assimp, holds far more vertices
// than the tree without its Leaf generator, and is byte-identical on one and many threads.
TEST_F(LeafNodeTest, LegacySampleExportsCardsAndMeshLeaves)
{
    std::string objs[2];
    int index = 0;
    for (int nThreads : {1, 6})
    {
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
        CTreeModel& model = document.GetModel();
        int nCards = 0, nMeshes = 0;
        for (CLeafNode* pLeaf : Leaves(model))
        {
            ASSERT_EQ(pLeaf->m_vLods.size(), 1u);
            const SLeafLodRecord& record = pLeaf->m_vLods[0];
            if (record.IsCulled())
                continue;
            ASSERT_TRUE(record.m_pSkin);
            const CNodeSkin& skin = *record.m_pSkin;
            ASSERT_TRUE(FiniteSkin(skin));
            if (pLeaf->GetMeshChoice() == 0)
            {
                ++nCards;
                EXPECT_EQ(skin.m_uiNumVertices, 4u);
                EXPECT_EQ(skin.m_uiNumIndices, 6u);
                EXPECT_TRUE(pLeaf->IsCardFacing());
            }
            else
            {
                ++nMeshes;
                const SMeshAsset* pMesh = pLeaf->FindMesh(pLeaf->GetMeshChoice());
                ASSERT_NE(pMesh, nullptr);
                bool bLevel = false;
                for (const SMeshLod& lod : pMesh->m_vLods)
                    bLevel = bLevel || lod.m_vVertices.size() == skin.m_uiNumVertices;
                EXPECT_TRUE(bLevel) << skin.m_uiNumVertices;
            }
        }
        EXPECT_GT(nCards, 30);
        EXPECT_GT(nMeshes, 30);
        objs[index++] = ExportObj(model, "legacy.obj");
        std::string info;
        EXPECT_EQ(RunTool({"assimp", "info", PathOf("legacy.obj")}, info), 0) << info;
    }
    EXPECT_EQ(objs[0].find("nan"), std::string::npos);
    EXPECT_NE(objs[0].find("usemtl Legacy_card"), std::string::npos);
    EXPECT_NE(objs[0].find("usemtl Legacy_leaf"), std::string::npos);
    EXPECT_TRUE(objs[0] == objs[1]);

    CTreeDocument bare;
    SampleModels::SSampleShape shape = LegacyShape();
    shape.m_bLegacyLeaves = false;
    ASSERT_TRUE(SampleModels::BuildSample(bare, shape));
    EXPECT_GT(CountVertices(objs[0]), CountVertices(ExportObj(bare.GetModel(), "bare.obj")) + 1000);
}

// Quad leaf geometry gives each card a quad 0, 1, 2, 3 beside its two triangles.
TEST_F(LeafNodeTest, QuadGeometryAddsTheCardQuad)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    model.m_sTreeSettings.m_nLeafGeometryType = 1;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    model.m_sTreeSettings.m_nLeafGeometryType = 1;
    for (CLeafNode* pLeaf : Leaves(model))
        pLeaf->Invalidate();
    ASSERT_TRUE(model.Compute());
    int nChecked = 0;
    for (CLeafNode* pLeaf : Leaves(model))
        if (pLeaf->GetMeshChoice() == 0 && !pLeaf->m_vLods.empty() && pLeaf->m_vLods[0].m_pSkin)
        {
            const CNodeSkin& skin = *pLeaf->m_vLods[0].m_pSkin;
            ASSERT_EQ(skin.m_uiNumQuadIndices, 4u);
            EXPECT_EQ(skin.m_pQuadIndices[3], 3u);
            EXPECT_EQ(skin.m_uiNumIndices, 6u);
            ++nChecked;
        }
    EXPECT_GT(nChecked, 0);
}

// A leaf saved with a collision offset, a culled flag and an alternate geometry reads back
// with all three (a culled leaf writes no leaf detail, but keeps its alternate geometry); no
// "AltOffset" is written for 0; malformed elements keep their defaults.
TEST_F(LeafNodeTest, FileDataRoundTripsAndMalformedElementsKeepDefaults)
{
    for (int32_t nAlt : {0, 7})
    {
        CLeafNode leaf;
        leaf.RegisterProperties();
        leaf.m_vecCollisionOffset = LumVector3{0.25f, -1.5f, 3.0f};
        leaf.SetCulled(true);
        leaf.SetColumnOverride(0, nAlt);
        LumMasterXMLInterface xml;
        xml.NewDocument("Node");
        xml.SetBookmark();
        leaf.SaveXml(xml);
        xml.ReturnToBookmark();
        EXPECT_FALSE(xml.GoToChild("LODs")) << "a culled leaf is not editable";
        const bool bAlt = xml.GoToChild("AltOffset");
        EXPECT_EQ(bAlt, nAlt != 0);
        if (bAlt)
            xml.GoToParent();
        CLeafNode read;
        read.RegisterProperties();
        read.SetColumnOverride(0, 3);
        read.LoadXml(xml);
        EXPECT_EQ(read.m_vecCollisionOffset, (LumVector3{0.25f, -1.5f, 3.0f}));
        EXPECT_TRUE(read.IsCulled());
        EXPECT_EQ(read.m_nAltGeometry, nAlt);
    }

    // Short Base64, a huge count and levels outside 0..0.
    std::string shortText;
    const float af[2] = {5.0f, 6.0f};
    EncodeBase64(af, sizeof af, shortText);
    struct
    {
        const char* pszLods;
        size_t nRecords;
    } cases[] = {
        {"<LODs Count=\"99999\"><LOD Level=\"0\"/></LODs>", 1},
        {"<LODs Count=\"3\"><LOD Level=\"-1\"><LeafMeshSkin><m_uiNumVertices>9</m_uiNumVertices></LeafMeshSkin></LOD>"
         "<LOD Level=\"5\"/></LODs>",
         1},
        {"<LODs Count=\"-4\"/>", 0},
        {"<LODs Count=\"1\"><LOD Level=\"0\"><LeafMeshSkin><m_uiNumVertices>99999</m_uiNumVertices>"
         "<CompressedAO>AAAA</CompressedAO></LeafMeshSkin></LOD></LODs>",
         1},
    };
    for (const auto& c : cases)
    {
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(std::string("<Node><Collision><CollisionOffset>") + shortText +
                                       "</CollisionOffset><Culled>bogus</Culled></Collision><AltOffset>x</AltOffset>" +
                                       c.pszLods + "</Node>"));
        xml.GoToTop();
        xml.GoToChild("Node");
        CLeafNode read;
        read.RegisterProperties();
        read.m_vecCollisionOffset = LumVector3{1.0f, 2.0f, 3.0f};
        read.LoadXml(xml);
        EXPECT_EQ(read.m_vecCollisionOffset, (LumVector3{1.0f, 2.0f, 3.0f})) << c.pszLods;
        EXPECT_FALSE(read.IsCulled());
        EXPECT_EQ(read.m_nAltGeometry, 0);
        EXPECT_EQ(read.m_vLods.size(), c.nRecords) << c.pszLods;
    }
}

// Degenerate settings give culled or empty leaves and never NaN: size 0, aspect 0, both
// distances 0 (a leaf at its attach point), and an unknown mesh id.
TEST_F(LeafNodeTest, DegenerateSettingsNeverGiveNaN)
{
    const SampleModels::GeneratorValues cases[] = {
        {{"Leaves:Size", 0.0f}},
        {{"Cards:Aspect ratio", 0.0f}},
        {{"Placement:Max distance", 0.0f}, {"Placement:Min distance", 0.0f}, {"Lighting:Puffiness", 1.0f}},
    };
    for (int nCase = 0; nCase < 4; ++nCase)
    {
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
        CTreeModel& model = document.GetModel();
        CGenerator* pLeaves = Named(model, "Legacy leaves");
        ASSERT_NE(pLeaves, nullptr);
        if (nCase < 3)
            SampleModels::SetGeneratorValues(*pLeaves, cases[nCase]);
        for (CLeafNode* pLeaf : Leaves(model))
        {
            if (nCase == 3)
                pLeaf->SetColumnOverride(0, 98765);
            pLeaf->Invalidate();
        }
        ASSERT_TRUE(model.Compute());
        for (CLeafNode* pLeaf : Leaves(model))
        {
            for (float f : {pLeaf->m_vecLeafPosition.x, pLeaf->m_vecLeafPosition.y, pLeaf->m_vecLeafPosition.z,
                            pLeaf->m_afOrientation[0], pLeaf->m_afOrientation[3]})
                ASSERT_TRUE(std::isfinite(f)) << nCase;
            for (const SLeafLodRecord& record : pLeaf->m_vLods)
                if (record.m_pSkin)
                {
                    ASSERT_TRUE(FiniteSkin(*record.m_pSkin)) << nCase;
                    if (nCase == 3)
                    {
                        EXPECT_EQ(record.m_pSkin->m_uiNumVertices, 0u);
                    }
                }
        }
        EXPECT_EQ(ExportObj(model, "degenerate.obj").find("nan"), std::string::npos) << nCase;
    }
}

// The level-of-detail test: "Keep override" True keeps the leaf at every x, False culls it at
// x = 1 only; Keep 1 never culls; without a basis entry the leaf counts as the smallest.
TEST_F(LeafNodeTest, LevelOfDetailCullingRules)
{
    CEditableLeaf leaf;
    EXPECT_FALSE(leaf.IsCulledAtLod(0.0f));  // defaults: keep 0.25 is not zero
    leaf.SetEdit(LeafValue::LOD_KEEP_OVERRIDE, 2);
    EXPECT_TRUE(leaf.IsCulledAtLod(1.0f));
    leaf.SetEdit(LeafValue::LOD_KEEP_OVERRIDE, 1);
    for (float x : {0.0f, 0.5f, 1.0f})
        EXPECT_FALSE(leaf.IsCulledAtLod(x));

    CEditableLeaf keep;
    keep.m_aValues[LeafValue::LOD_KEEP].SetRawFloat(1.0f);
    for (float x : {0.0f, 0.5f, 1.0f})
        EXPECT_FALSE(keep.IsCulledAtLod(x));

    // The sample's basis: every generator has one after a compute.
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    std::pair<float, float> basis;
    ASSERT_TRUE(CLeafNode::ComputeLods(Named(document.GetModel(), "Legacy leaves"), basis));
    EXPECT_GE(basis.first, basis.second);
}

// Mends: the random value of "Cards:Leaf card offset B" = 1 folds 2^31 through 64 bits; the
// wind wizard's level 2 zeroes "Wind:Scalar" and leaves "Wind:Group" alone.
TEST_F(LeafNodeTest, RandomValueAndWindWizardRows)
{
    CLeafNode leaf;
    leaf.RegisterProperties();
    for (float f : {0.0f, 0.5f, 1.0f})
    {
        leaf.m_aValues[LeafValue::OFFSET_B].SetRawFloat(f);
        SRandomPosition position = 0;
        FoldSeed(position, static_cast<uint32_t>(static_cast<int64_t>(std::trunc(f * 2147483648.0))));
        EXPECT_EQ(leaf.LeafRandomValue(), DrawRandom(position)) << f;
    }

    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    CGenerator* pLeaves = Named(document.GetModel(), "Legacy leaves");
    ASSERT_NE(pLeaves, nullptr);
    NodePropertyTable& table = pLeaves->m_vProperties;
    auto* pScalar = dynamic_cast<CSplineProperty*>(table[LeafValue::WIND_SCALAR]);
    ASSERT_NE(pScalar, nullptr);
    table[LeafValue::WIND_GROUP]->SetInt(1);
    leaf.OnGeneratorProperties(table, 2, 0);
    EXPECT_EQ(pScalar->m_fValue, 0.0f);
    EXPECT_EQ(table[LeafValue::WIND_GROUP]->GetInt(), 1);
    pScalar->m_fValue = 1.0f;
    leaf.OnGeneratorProperties(table, 0, 0);
    EXPECT_EQ(table[LeafValue::WIND_GROUP]->GetInt(), 0);
    EXPECT_EQ(pScalar->m_fValue, 1.0f);
}

// The leaf side of the collision pass: the sphere, spreading (offset kept, zero point nudged),
// a welded or edited leaf is never moved, reset puts it back; the entry filed into the pass map
// is a sphere-tested entry around the leaf; the culled flag set by the pass is stored.
TEST_F(LeafNodeTest, CollisionSphereSpreadResetAndPassEntry)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    std::vector<CLeafNode*> leaves = Leaves(document.GetModel());
    ASSERT_FALSE(leaves.empty());
    CLeafNode* pLeaf = nullptr;
    for (CLeafNode* p : leaves)
        if (p->GetMeshChoice() == 0 && !p->m_vLods.empty() && p->m_vLods[0].m_pSkin)
        {
            pLeaf = p;
            break;
        }
    ASSERT_NE(pLeaf, nullptr);
    const LumVector3 placed = pLeaf->m_vecLeafPosition;
    float afSphere[4];
    pLeaf->GetBoundingSphere(true, false, afSphere);
    EXPECT_EQ((LumVector3{afSphere[0], afSphere[1], afSphere[2]}), placed);
    EXPECT_FLOAT_EQ(afSphere[3], pLeaf->m_fWidth / 3.0f);

    const LumVector3 target = placed + LumVector3{1.0f, 0.0f, 0.0f};
    pLeaf->ApplySpread(target);
    EXPECT_EQ(pLeaf->m_vecLeafPosition, target);
    EXPECT_EQ(pLeaf->m_vecCollisionOffset, target - placed);
    EXPECT_EQ(pLeaf->m_vLods[0].m_pSkin->m_pVertices[0].m_vAnchor, target);
    pLeaf->GetBoundingSphere(true, false, afSphere);
    EXPECT_EQ(afSphere[0], placed.x) << "the unspread centre";
    pLeaf->ApplySpread(LumVector3{});
    EXPECT_EQ(pLeaf->m_vecLeafPosition, (LumVector3{0.0f, 0.0f, 0.0001f}));
    pLeaf->ResetSpread();
    EXPECT_EQ(pLeaf->m_vecLeafPosition, placed);
    EXPECT_EQ(pLeaf->m_vecCollisionOffset, LumVector3{});

    pLeaf->m_ucLeafFlags |= CLeafNode::LEAF_WELDED;
    pLeaf->ApplySpread(target);
    EXPECT_EQ(pLeaf->m_vecLeafPosition, placed);
    pLeaf->m_ucLeafFlags &= static_cast<uint8_t>(~CLeafNode::LEAF_WELDED);

    LeafCollisionPassMap map;
    for (CLeafNode* p : leaves)
        p->ApplyCollisionPass(&map, true);
    size_t nEntries = 0;
    bool bFound = false;
    for (const auto& group : map)
        for (const SLeafCollisionEntry& e : group.second.m_vEntries)
        {
            ++nEntries;
            EXPECT_EQ(e.m_ucCard, 1);
            if (e.m_pLeaf == pLeaf)
            {
                bFound = true;
                EXPECT_LE(e.m_afBox[0], placed.x);
                EXPECT_GE(e.m_afBox[3], placed.x);
            }
        }
    EXPECT_TRUE(bFound);
    EXPECT_GT(nEntries, leaves.size() / 2);

    // A loaded offset moves the leaf once at its next placement.
    pLeaf->m_vecCollisionOffset = LumVector3{0.0f, 0.0f, 2.0f};
    pLeaf->Invalidate();
    ASSERT_TRUE(document.GetModel().Compute());
    EXPECT_NEAR(pLeaf->m_vecLeafPosition.z, pLeaf->m_vecUnspread.z + 2.0f, 1e-4f);
    EXPECT_EQ(pLeaf->m_vecCollisionOffset, LumVector3{});
}

// Through the model's solve: large overlapping leaves, some culled by the pass (and left out of
// the export), the same leaves on one and many threads; a new pass starts from no culled leaf.
TEST_F(LeafNodeTest, SolveCullsOverlappingLeavesAlikeOnOneAndManyThreads)
{
    std::vector<bool> culled[2];
    for (int n = 0; n < 2; ++n)
    {
        omp_set_num_threads(n == 0 ? 1 : 6);
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
        CTreeModel& model = document.GetModel();
        SampleModels::SetGeneratorValues(*Named(model, "Legacy leaves"), {{"Leaves:Size", 3.0f}});
        for (CLeafNode* pLeaf : Leaves(model))
            pLeaf->Invalidate();
        ASSERT_TRUE(model.Compute());
        const long nAll = CountVertices(ExportObj(model, "all.obj"));
        model.SetCollisionQuality(1);
        model.SolveCollisionNow();
        for (CLeafNode* pLeaf : Leaves(model))
            culled[n].push_back(pLeaf->IsCulled());
        const size_t nCulled = static_cast<size_t>(std::count(culled[n].begin(), culled[n].end(), true));
        EXPECT_GT(nCulled, 0u);
        EXPECT_LT(nCulled, culled[n].size());
        EXPECT_LT(CountVertices(ExportObj(model, "solved.obj")), nAll);
        // The next pass restores every leaf before it tests them again.
        LeafCollisionPassMap map;
        for (CLeafNode* pLeaf : Leaves(model))
            pLeaf->ApplyCollisionPass(&map, true);
        for (CLeafNode* pLeaf : Leaves(model))
            EXPECT_FALSE(pLeaf->IsCulled());
    }
    EXPECT_EQ(culled[0], culled[1]);
}

// The render cache: every shown leaf registers its LOD-0 skin once, under kind 7 (cards) or 8
// (mesh leaves) for wind group "1" and 9 or 10 for group "2"; a culled leaf registers nothing;
// a leaf goes only into the column its list position names.
TEST_F(LeafNodeTest, RenderCacheTakesEveryShownLeafUnderItsKind)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    CTreeModel& model = document.GetModel();
    CGenerator* pLeaves = Named(model, "Legacy leaves");
    ASSERT_NE(pLeaves, nullptr);
    const struct
    {
        int nGroup;
        int nCardKind;
        int nMeshKind;
    } cases[] = {{0, 7, 8}, {1, 9, 10}};
    for (const auto& c : cases)
    {
        pLeaves->m_vProperties[LeafValue::WIND_GROUP]->SetInt(c.nGroup);
        pLeaves->Update();
        ASSERT_TRUE(model.Compute());
        std::vector<CLeafNode*> leaves = Leaves(model);
        ASSERT_GT(leaves.size(), 2u);
        leaves[1]->SetCulled(true);
        std::map<int, uint32_t> expected;
        for (CLeafNode* pLeaf : leaves)
            if (!pLeaf->IsCulled() && !pLeaf->m_vLods.empty() && pLeaf->m_vLods[0].m_pSkin &&
                !pLeaf->m_vLods[0].IsCulled())
                expected[pLeaf->IsCardFacing() ? c.nCardKind : c.nMeshKind] += pLeaf->m_vLods[0].m_pSkin->m_uiNumVertices;
        ASSERT_EQ(expected.size(), 2u);
        pLeaves->ResetRenderCache(1);
        pLeaves->BuildRenderCache(0, 1);
        std::map<int, uint32_t> cached;
        pLeaves->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
            if (buffer.GetVertexCount() > 0)
                cached[key.m_nKind] += buffer.GetVertexCount();
        });
        EXPECT_EQ(cached, expected) << c.nGroup;
        leaves[1]->SetCulled(false);
    }

    // List position 5 of 4 columns: column 1 only.
    CLeafNode* pLeaf = Leaves(model).front();
    for (int nColumn = 0; nColumn < 4; ++nColumn)
    {
        pLeaves->ResetRenderCache(1);
        pLeaves->GetRenderCache().m_vLevels[0].resize(4);
        pLeaf->ComputeSlice(0, 5, nColumn, 4);
        uint32_t nVertices = 0;
        pLeaves->GetRenderCache().ForEach(0, [&](const SRenderCacheKey&, const CRenderCacheBuffer& buffer) {
            nVertices += buffer.GetVertexCount();
        });
        EXPECT_EQ(nVertices > 0, nColumn == 1) << nColumn;
    }
}

// The node's reactions: a changed "Placement:Weld" invalidates the leaf and rebuilds the
// property bar of a selected leaf only; "Leaves:Size" rebuilds no bar; a deleted leaf ignores
// its changes.
TEST_F(LeafNodeTest, ChangedPropertiesInvalidateAndRebuildTheBar)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    CLeafNode* pLeaf = Leaves(document.GetModel()).front();
    App().m_nEditMode = 4;  // nodes take the selection
    int nBarRefreshes = 0;
    App().m_fnOnPropertyBarRefresh = [&](bool bFull, bool) { nBarRefreshes += bFull ? 1 : 0; };
    const struct
    {
        int nValue;
        bool bSelected;
        bool bDeleted;
        bool bInvalidated;
        bool bRefresh;
    } cases[] = {
        {LeafValue::WELD, true, false, true, true},
        {LeafValue::WELD, false, false, true, false},
        {LeafValue::SIZE, true, false, true, false},
        {LeafValue::WELD, true, true, false, false},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(document.GetModel().Compute());
        pLeaf->SetSelected(c.bSelected);
        if (!c.bSelected)
            pLeaf->BuildNodeProperties(pLeaf->GetPropertyRecords());
        if (c.bDeleted)
            pLeaf->m_ucModelFlags |= CNode::MODEL_DELETED;
        nBarRefreshes = 0;
        LumProperty* pProperty = pLeaf->GetEditProperty(c.nValue);
        ASSERT_NE(pProperty, nullptr);
        if (c.nValue == LeafValue::WELD)
            pProperty->SetBool(true);
        else
            pProperty->SetFloat(2.5);
        pProperty->SetChanged(true);
        pLeaf->Update();
        pProperty->SetChanged(false);
        EXPECT_EQ((pLeaf->GetStateFlags() & CNode::STATE_PLACEMENT_DIRTY) != 0, c.bInvalidated) << c.nValue;
        EXPECT_EQ(nBarRefreshes > 0, c.bRefresh) << c.nValue << c.bSelected;
        pLeaf->m_ucModelFlags &= static_cast<uint8_t>(~CNode::MODEL_DELETED);
    }
}

// The buttons: the generator's "Placement:Edit leaf collision..." selects the Tree generator,
// "Wind:Edit global wind" the wind object; both refuse while the document is busy.
TEST_F(LeafNodeTest, ButtonsSelectTheirTargetUnlessBusy)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    CTreeModel& model = document.GetModel();
    CGenerator* pLeaves = Named(model, "Legacy leaves");
    ASSERT_NE(pLeaves, nullptr);
    ASSERT_NE(model.GetFan(), nullptr);
    NodePropertyTable& table = pLeaves->m_vProperties;
    EXPECT_TRUE(pLeaves->IsActionProperty(table[LeafValue::EDIT_COLLISION]));
    EXPECT_TRUE(pLeaves->IsActionProperty(table[LeafValue::EDIT_WIND]));
    CNode& leaves = *pLeaves->m_pTemplate;
    EXPECT_FALSE(GeneratorEditing(leaves).IsGeneratorActionProperty(leaves, table[LeafValue::SIZE], table));
    const auto Tree = [&] { return static_cast<LumSandboxIcon*>(model.FindTreeGenerator()); };
    const auto Fan = [&] { return static_cast<LumSandboxIcon*>(model.GetFan()); };
    const struct
    {
        int nValue;
        bool bBusy;
        bool bTree;
        bool bFan;
    } cases[] = {
        {LeafValue::EDIT_COLLISION, false, true, false},
        {LeafValue::EDIT_WIND, false, false, true},
        {LeafValue::EDIT_COLLISION, true, false, false},
        {LeafValue::EDIT_WIND, true, false, false},
    };
    for (const auto& c : cases)
    {
        Tree()->SetSelected(false);
        Fan()->SetSelected(false);
        model.Activity().m_bUndoing = c.bBusy;
        pLeaves->OnActionProperty(table[c.nValue]);
        model.Activity().m_bUndoing = false;
        EXPECT_EQ(Tree()->IsSelected(), c.bTree) << c.nValue << c.bBusy;
        EXPECT_EQ(Fan()->IsSelected(), c.bFan) << c.nValue << c.bBusy;
    }
}

// The handles: "Size", "Position" and "Rotation" after the node's first index, none for a leaf
// without a LOD record, and a list too short for them is reported.
TEST_F(LeafNodeTest, HandlesSizePositionRotation)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
    CLeafNode* pLeaf = Leaves(document.GetModel()).front();
    std::vector<SPropertyHandle> handles(2);
    pLeaf->AddManipulators(handles);
    ASSERT_EQ(pLeaf->GetFirstHandleIndex(), 2);
    ASSERT_EQ(handles.size(), 5u);
    const struct
    {
        const char* pszLabel;
        int nKind;
        int nStyle;
        float fInner;
        float fLimit;
    } rows[] = {{"Size", 4, 69, 1.5f, 500.0f}, {"Position", 5, 0, 0.0f, 1000.0f}, {"Rotation", 4, 90, 0.4f, -500.0f}};
    for (int i = 0; i < 3; ++i)
    {
        const SPropertyHandle& h = handles[static_cast<size_t>(2 + i)];
        EXPECT_EQ(h.m_sLabel, rows[i].pszLabel);
        EXPECT_EQ(h.m_nKind, rows[i].nKind);
        EXPECT_EQ(h.m_nStyle, rows[i].nStyle);
        EXPECT_FLOAT_EQ(h.m_fInnerRadius, rows[i].fInner);
        EXPECT_FLOAT_EQ(h.m_afDragLimits[1], rows[i].fLimit);
        EXPECT_FLOAT_EQ(h.m_fSize, 0.015f);
        EXPECT_EQ(h.m_pOwner, pLeaf);
    }
    EXPECT_EQ(handles[3].m_vecPosition, pLeaf->m_vecAttachOrigin);
    EXPECT_NEAR(handles[2].m_afArc[1], 325.0f * 0.017453292f, 1e-5f);

    std::vector<SPropertyHandle> shortList(3);
    pLeaf->FillManipulators(shortList);  // first index 2: only "Size" fits
    EXPECT_EQ(shortList[2].m_sLabel, "Size");
    EXPECT_NE(App().AllText().find("Node manipulator out of bounds"), std::string::npos);

    CLeafNode bare;
    bare.RegisterProperties();
    std::vector<SPropertyHandle> none;
    bare.AddManipulators(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(bare.GetFirstHandleIndex(), -1);
}

// A leaf generator added to a collection mesh hands every unculled leaf skin to it once per
// compute, the same on one and many threads.
TEST_F(LeafNodeTest, CollectionMeshTakesTheLeafSkins)
{
    size_t auiVertices[2] = {0, 0};
    for (int n = 0; n < 2; ++n)
    {
        omp_set_num_threads(n == 0 ? 1 : 6);
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, LegacyShape()));
        CTreeModel& model = document.GetModel();
        CAssets& assets = model.GetAssets();
        const uint32_t uiPosition = assets.AddMesh("Collection", -1);
        SMeshAsset& collection = assets.GetMeshes()[uiPosition];
        CAssets::SetMeshCollection(collection, true);
        if (collection.m_vLods.empty())
            collection.m_vLods.emplace_back();
        const int32_t nId = collection.m_nID;
        model.RefreshMeshChoices(true, false);
        CGenerator* pLeaves = Named(model, "Legacy leaves");
        LumProperty* pToggle = pLeaves->FindProperty("Generation:Collections:Collection");
        ASSERT_NE(pToggle, nullptr);
        pToggle->SetBool(true);
        pLeaves->Update();
        for (CLeafNode* pLeaf : Leaves(model))
            pLeaf->Invalidate();
        ASSERT_TRUE(model.Compute());
        size_t uiExpected = 0;
        for (CLeafNode* pLeaf : Leaves(model))
            if (!pLeaf->m_vLods.empty() && !pLeaf->m_vLods[0].IsCulled() && pLeaf->m_vLods[0].m_pSkin &&
                pLeaf->m_vLods[0].m_pSkin->m_uiNumIndices > 0)
                uiExpected += pLeaf->m_vLods[0].m_pSkin->m_uiNumVertices;
        const SMeshAsset* pCollection = assets.GetMesh(nId);
        ASSERT_NE(pCollection, nullptr);
        ASSERT_FALSE(pCollection->m_vLods.empty());
        auiVertices[n] = pCollection->m_vLods[0].m_vVertices.size();
        EXPECT_GT(uiExpected, 0u);
        EXPECT_EQ(auiVertices[n], uiExpected);
    }
    EXPECT_EQ(auiVertices[0], auiVertices[1]);
}
