// Branch meshes grown by the model's compute on the mesh sample (bent along branches, welded
// onto the trunk, rigid on the Tree's base, child meshes on their surface), the same on one and
// several threads, and the node's edge cases: mesh rows, the placeholder cube, size 0, the weld
// failures with "Weld:Keep", anchors and sampled points.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dadedor/assets/AssetIds.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRay.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TreeBytes.h"

namespace {

class BranchMeshModelTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }
};

std::map<std::string, std::vector<CBranchMeshNode*>> MeshesByGenerator(CTreeModel& model)
{
    std::map<std::string, std::vector<CBranchMeshNode*>> out;
    for (CGenerator* g : model.GetGenerators())
        for (CNode* p : g->m_vNodes)
            if (auto* m = dynamic_cast<CBranchMeshNode*>(p))
                out[g->GetName()].push_back(m);
    return out;
}

// Vertices of the branches' and the branch meshes' level-0 skins.
size_t ModelVertices(CTreeModel& model)
{
    size_t n = 0;
    for (CGenerator* g : model.GetGenerators())
        for (CNode* p : g->m_vNodes)
        {
            if (auto* b = dynamic_cast<CBranchNode*>(p))
                n += b->m_sLod0.m_cSkin.m_uiNumVertices;
            if (auto* m = dynamic_cast<CBranchMeshNode*>(p))
                n += m->m_cLod0.m_acSkins[0].m_uiNumVertices + m->m_cLod0.m_acSkins[1].m_uiNumVertices;
        }
    return n;
}

bool Finite(const CNodeSkin& s)
{
    for (uint32_t i = 0; i < s.m_uiNumVertices; ++i)
    {
        const CSkinVertex& v = s.m_pVertices[i];
        if (!std::isfinite(v.m_vPosition.x) || !std::isfinite(v.m_vPosition.y) || !std::isfinite(v.m_vPosition.z) ||
            !std::isfinite(v.m_vNormal.x))
            return false;
    }
    return true;
}

std::string MeshBytes(CTreeModel& model)
{
    std::string bytes;
    for (auto& entry : MeshesByGenerator(model))
        for (CBranchMeshNode* p : entry.second)
            for (const CNodeSkin& s : p->m_cLod0.m_acSkins)
            {
                bytes.append(reinterpret_cast<const char*>(s.m_pVertices), s.m_uiNumVertices * sizeof(CSkinVertex));
                bytes.append(reinterpret_cast<const char*>(s.m_pIndices), s.m_uiNumIndices * sizeof(uint32_t));
            }
    return bytes;
}

TEST_F(BranchMeshModelTest, SampleGrowsRigidBentAndWeldedMeshesWithChildren)
{
    CTreeDocument bare, meshes;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(bare, "mesh_tree_bare"));
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(meshes, "mesh_tree"));
    CTreeModel& model = meshes.GetModel();
    EXPECT_GT(ModelVertices(model), ModelVertices(bare.GetModel()) * 3 / 2);
    auto byGenerator = MeshesByGenerator(model);
    for (const char* pszName : {"Bent meshes", "Welded meshes", "Rigid meshes"})
    {
        SCOPED_TRACE(pszName);
        const auto& v = byGenerator[pszName];
        ASSERT_FALSE(v.empty());
        size_t nBuilt = 0;
        for (CBranchMeshNode* p : v)
        {
            EXPECT_TRUE(Finite(p->m_cLod0.m_acSkins[0]));
            EXPECT_TRUE(Finite(p->m_cLod0.m_acSkins[1]));
            nBuilt += p->m_cLod0.m_acSkins[0].m_uiNumIndices > 0 ? 1 : 0;
        }
        EXPECT_GT(nBuilt, 0u);
    }
    for (CBranchMeshNode* p : byGenerator["Bent meshes"])
        EXPECT_NE(p->m_ucMeshFlags & CBranchMeshNode::FLAG_BENT, 0);
    for (CBranchMeshNode* p : byGenerator["Rigid meshes"])
        EXPECT_EQ(p->m_ucMeshFlags & CBranchMeshNode::FLAG_BENT, 0);
    size_t nWelded = 0;
    for (CBranchMeshNode* p : byGenerator["Welded meshes"])
    {
        EXPECT_NE(p->m_ucMeshFlags & CBranchMeshNode::FLAG_WELD_ATTEMPTED, 0);
        nWelded += p->m_cLod0.m_acSkins[1].m_uiNumIndices > 0 ? 1 : 0;
    }
    EXPECT_GT(nWelded, 0u);
}

TEST_F(BranchMeshModelTest, SameMeshesOnOneAndManyThreads)
{
    std::string bytes[2];
    int n = 0;
    for (int nThreads : {1, 8})
    {
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "mesh_tree"));
        bytes[n++] = MeshBytes(document.GetModel());
    }
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]);
}

// The cutout mesh a node picks among its material's meshes follows the node's placement, not
// the order in which nodes were made: two builds of one sample, whose nodes got other
// render-cache ids, pick the same meshes.
TEST_F(BranchMeshModelTest, CutoutPickDoesNotFollowTheCreationOrder)
{
    std::vector<int32_t> picks[2];
    std::vector<int> ids[2];
    for (int n = 0; n < 2; ++n)
    {
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "mesh_tree"));
        CAssets& assets = document.GetModel().GetAssets();
        ASSERT_FALSE(assets.GetMeshes().empty());
        const SMeshAsset first = assets.GetMeshes()[0];
        std::vector<int32_t> meshes{first.m_nID};
        for (const char* pszName : {"copy 1", "copy 2", "copy 3"})
        {
            SMeshAsset& copy = assets.GetMeshes()[assets.AddMesh(pszName, -1)];
            copy.m_vLods = first.m_vLods;
            meshes.push_back(copy.m_nID);
        }
        for (SMaterialAsset& m : assets.GetMaterials())
            if (m.m_nCutoutMeshID > 0)
                m.m_vSupplementalCutoutMeshIDs = meshes;
        for (auto& entry : MeshesByGenerator(document.GetModel()))
            for (CBranchMeshNode* p : entry.second)
            {
                p->m_aiClassValues[1] = AssetIds::kCutoutAny;
                p->AttachToParent();
                p->BuildGeometry();
                // Ids differ between the builds; the place in the material's list does not.
                const auto it = std::find(meshes.begin(), meshes.end(), p->m_nMeshId);
                picks[n].push_back(static_cast<int32_t>(it - meshes.begin()));
                ids[n].push_back(p->GetRandomId());
            }
    }
    ASSERT_FALSE(picks[0].empty());
    ASSERT_NE(ids[0], ids[1]) << "the two builds should make nodes with other render-cache ids";
    EXPECT_EQ(picks[0], picks[1]);
    EXPECT_NE(std::count(picks[0].begin(), picks[0].end(), picks[0][0]), static_cast<long>(picks[0].size()))
        << "the nodes should pick among several meshes";
}

// One rigid mesh node on the Tree's base of the mesh sample, rebuilt with the case's settings.
class BranchMeshNodeCases : public BranchMeshModelTest
{
protected:
    void SetUp() override
    {
        BranchMeshModelTest::SetUp();
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(m_document, "mesh_tree"));
        auto byGenerator = MeshesByGenerator(m_document.GetModel());
        ASSERT_FALSE(byGenerator["Rigid meshes"].empty());
        m_pNode = byGenerator["Rigid meshes"][0];
        ASSERT_TRUE(m_pNode->HasValidPosition());
        m_pMesh = m_document.GetModel().GetAssets().GetMesh(m_pNode->m_nMeshId);
        ASSERT_NE(m_pMesh, nullptr);
    }
    void Rebuild()
    {
        m_pNode->AttachToParent();
        m_pNode->BuildGeometry();
    }
    void SetValue(int nIndex, float f) { m_pNode->m_aValues[nIndex].SetRawFloat(f); }
    void SetInt(int nIndex, int32_t n) { m_pNode->m_aValues[nIndex].SetRawInt(n); }
    CTreeDocument m_document;
    CBranchMeshNode* m_pNode = nullptr;
    SMeshAsset* m_pMesh = nullptr;
};

TEST_F(BranchMeshNodeCases, MeshRowsAndMeshesWithoutRows)
{
    // The sample's resolution curve gives 1 at every resolution.
    struct { size_t uiRows; int nOffset; float x; int nExpected; } cases[] = {
        {3, 0, 0.0f, 2}, {3, 0, 1.0f, 0}, {3, -1, 0.0f, 1}, {2, 0, 0.0f, 1}, {2, -1, 0.0f, 0}, {0, 0, 0.0f, -2},
    };
    const std::vector<SMeshLod> vKept = m_pMesh->m_vLods;
    for (const auto& c : cases)
    {
        m_pMesh->m_vLods.assign(vKept.begin(), vKept.begin() + static_cast<std::ptrdiff_t>(std::min(c.uiRows, vKept.size())));
        SetInt(BranchMeshValue::MESH_LOD_OFFSET, c.nOffset);
        EXPECT_EQ(m_pNode->ChooseMeshLod(m_pMesh, c.x), c.nExpected) << c.uiRows << " rows, offset " << c.nOffset;
    }
    // A row without vertices steps down to one that has them.
    m_pMesh->m_vLods = vKept;
    m_pMesh->m_vLods[2].m_vVertices.clear();
    SetInt(BranchMeshValue::MESH_LOD_OFFSET, 0);
    EXPECT_EQ(m_pNode->ChooseMeshLod(m_pMesh, 0.0f), 1);
    // Without rows the build reads nothing: LOD 0 empty and skipped, no anchor.
    m_pMesh->m_vLods.clear();
    Rebuild();
    EXPECT_TRUE(m_pNode->m_cLod0.IsSkipped());
    EXPECT_EQ(m_pNode->m_cLod0.m_acSkins[0].m_uiNumVertices, 0u);
    LumVector3 p;
    LumMatrix3 f;
    EXPECT_FALSE(m_pNode->GetAnchorFrame(0, p, f));
    m_pMesh->m_vLods = vKept;
}

TEST_F(BranchMeshNodeCases, PlaceholderCubeForAMissingMaterial)
{
    // A material the library no longer holds gives the cube of side size at the node.
    m_pNode->AttachToParent();
    m_pNode->m_nMeshId = CBranchMeshNode::kMeshMissingMaterial;
    m_pNode->m_nMaterialId = 0;
    m_pNode->BuildPlaceholderCube(m_pNode->m_cLod0.m_acSkins[0]);
    const CNodeSkin& s = m_pNode->m_cLod0.m_acSkins[0];
    EXPECT_EQ(s.m_uiNumVertices, 8u);
    EXPECT_EQ(s.m_uiNumIndices, 36u);
    const float a = m_pNode->m_fSize * 0.5f;
    EXPECT_GT(a, 0.0f);
    for (uint32_t i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(std::fabs(s.m_pVertices[i].m_vPosition[k] - m_pNode->GetPosition()[k]), a, 1e-4f);
}

TEST_F(BranchMeshNodeCases, SizeZeroAnswersNoSurfaceQuery)
{
    SLumRay ray;
    ray.m_vecOrigin = m_pNode->GetPosition() + m_pNode->GetFrame().GetRow(1) * 0.5f + LumVector3{0.0f, 0.0f, 10.0f};
    ray.m_vecDirection = {0.0f, 0.0f, -1.0f};
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    SetValue(BranchMeshValue::SCALE, 0.0f);
    Rebuild();
    EXPECT_FLOAT_EQ(m_pNode->m_fSize, 0.0f);
    EXPECT_FALSE(m_pNode->m_bMatricesValid);
    EXPECT_FALSE(m_pNode->IntersectSkin(ray, hitVertex, hit));
    for (uint32_t i = 0; i < m_pNode->m_cLod0.m_acSkins[0].m_uiNumVertices; ++i)
        ASSERT_TRUE(std::isfinite(m_pNode->m_cLod0.m_acSkins[0].m_pVertices[i].m_vPosition.z));
    SetValue(BranchMeshValue::SCALE, 5.0f);
    Rebuild();
    EXPECT_TRUE(m_pNode->m_bMatricesValid);
}

TEST_F(BranchMeshNodeCases, WeldFailuresKeepOrRemoveTheMesh)
{
    // The rigid meshes stand on the Tree's base, which has no surface to weld onto: a weld whose
    // rings lie on the mesh misses with every ray; rings beyond the mesh take nothing.
    struct { const char* name; float fStart; bool bKeep; const char* message; bool bValid; } cases[] = {
        {"narrow, kept", 5.0f, true, CBranchMeshNode::kWeldNarrowKept, true},
        {"narrow, removed", 5.0f, false, CBranchMeshNode::kWeldNarrowRemoved, false},
        {"rings, kept", -100.0f, true, CBranchMeshNode::kWeldRingsKept, true},
        {"rings, removed", -100.0f, false, CBranchMeshNode::kWeldRingsRemoved, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pNode->GetGenerator()->m_cMessages.Clear();
        SetInt(BranchMeshValue::WELD_ENABLED, 1);
        SetInt(BranchMeshValue::WELD_KEEP, c.bKeep ? 1 : 0);
        SetValue(BranchMeshValue::WELD_START, c.fStart);
        SetValue(BranchMeshValue::WELD_DISTANCE, 2.0f);
        SetValue(BranchMeshValue::WELD_CLEARANCE, 1.0f);
        Rebuild();
        EXPECT_NE(m_pNode->m_ucMeshFlags & CBranchMeshNode::FLAG_WELD_FAILED, 0);
        EXPECT_EQ(m_pNode->HasValidPosition(), c.bValid);
        EXPECT_EQ(m_pNode->m_cLod0.m_acSkins[1].m_uiNumIndices, 0u);
        if (!c.bValid)
        {
            EXPECT_EQ(m_pNode->m_cLod0.m_acSkins[0].m_uiNumVertices, 0u);
        }
        m_pNode->GetGenerator()->m_cMessages.Merge();
        bool bFound = false;
        for (const auto& e : m_pNode->GetGenerator()->m_cMessages.GetEntries())
            bFound = bFound || std::string(e.m_pszMessage) == c.message;
        EXPECT_TRUE(bFound);
    }
}

TEST_F(BranchMeshNodeCases, AnchorsAndSampledPoints)
{
    // Two oriented anchors per row; one past the end is refused with a node message.
    LumVector3 p;
    LumMatrix3 f;
    EXPECT_TRUE(m_pNode->UsesMeshAnchors());
    EXPECT_TRUE(m_pNode->GetAnchorFrame(1, p, f));
    EXPECT_TRUE(std::isfinite(p.x));
    m_pNode->GetGenerator()->m_cMessages.Clear();
    EXPECT_FALSE(m_pNode->GetAnchorFrame(2, p, f));
    m_pNode->GetGenerator()->m_cMessages.Merge();
    ASSERT_FALSE(m_pNode->GetGenerator()->m_cMessages.GetEntries().empty());
    EXPECT_STREQ(m_pNode->GetGenerator()->m_cMessages.GetEntries()[0].m_pszMessage, CBranchMeshNode::kAnchorMessage);

    // Sampled points: the same parameters give the same point, also at t = s = 1 (the tip).
    struct { float t, s; uint32_t uiSeed; } cases[] = {{0.0f, 0.0f, 0}, {0.3f, 0.7f, 5}, {1.0f, 1.0f, 9}, {1.0f, 0.0f, 4000000000u}};
    const LumBoundingBox box = m_pNode->GetBoundingBox();
    for (const auto& c : cases)
    {
        LumVector3 a, b;
        LumMatrix3 fa, fb;
        ASSERT_TRUE(m_pNode->SampleSurfacePoint(c.t, c.s, c.uiSeed, nullptr, a, fa)) << c.t << " " << c.s;
        ASSERT_TRUE(m_pNode->SampleSurfacePoint(c.t, c.s, c.uiSeed, nullptr, b, fb));
        EXPECT_EQ(a, b);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(a[k], box.m_vecMin[k] - 1e-4f);
            EXPECT_LE(a[k], box.m_vecMax[k] + 1e-4f);
        }
    }
    // Placements on the anchors: group 0 takes both, a first..last window one.
    std::vector<SChildPlacement> v;
    m_pNode->PlaceOnMeshAnchors(v, m_pNode->GetGenerator(), 1, 0.0f, 10.0f, 0);
    EXPECT_EQ(v.size(), 2u);
    v.clear();
    m_pNode->PlaceOnMeshAnchors(v, m_pNode->GetGenerator(), 1, 0.0f, 10.0f, 7);
    EXPECT_TRUE(v.empty());
}

// Vertex colours with the model's vertex colours on: "Set" takes the channel's value (its
// curve at the vertex's radius, 1 here) clamped to 0..1, "Offset from parent" adds the parent's
// colour at the node; with them off every vertex is white.
TEST_F(BranchMeshNodeCases, VertexColorsFollowStyleValueAndParent)
{
    CTreeModel& model = m_document.GetModel();
    const CNode* pParent = m_pNode->GetParentNode();
    ASSERT_NE(pParent, nullptr);
    const struct
    {
        bool bOn;
        int nStyle;
        float fValue;
        int nExpected;  // the channel's byte; -1: the parent's colour + the value
    } cases[] = {{true, 0, 0.5f, 127}, {true, 0, 2.0f, 255}, {true, 0, -1.0f, 0}, {true, 1, 0.25f, -1}, {false, 0, 0.5f, 255}};
    const int kStyles[3] = {BranchMeshValue::RED_STYLE, BranchMeshValue::GREEN_STYLE, BranchMeshValue::BLUE_STYLE};
    const int kValues[3] = {BranchMeshValue::RED_VALUE, BranchMeshValue::GREEN_VALUE, BranchMeshValue::BLUE_VALUE};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bOn) + " style " + std::to_string(c.nStyle) + " value " + std::to_string(c.fValue));
        model.SetComputeVertexColors(c.bOn);
        for (int k = 0; k < 3; ++k)
        {
            SetInt(kStyles[k], c.nStyle);
            // The channels differ so that a swapped byte shows.
            SetValue(kValues[k], c.fValue * (k == 1 && c.nExpected != 255 && c.nExpected != 0 ? 0.5f : 1.0f));
        }
        Rebuild();
        const CNodeSkin& skin = m_pNode->m_cLod0.m_acSkins[0];
        ASSERT_GT(skin.m_uiNumVertices, 0u);
        float afParent[3] = {0.0f, 0.0f, 0.0f};
        AnchorColorAt(*pParent, afParent, m_pNode->GetClampedStartPercent(), m_pNode->GetAnchorIndex(), false,
                                m_pNode->GetPosition());
        for (int k = 0; k < 3; ++k)
        {
            const float fValue = c.fValue * (k == 1 && c.nExpected != 255 && c.nExpected != 0 ? 0.5f : 1.0f);
            int nExpected = c.nExpected;
            if (nExpected == -1)
                nExpected = static_cast<int>(std::min(std::max(afParent[k] + fValue, 0.0f), 1.0f) * 255.0f);
            else if (c.bOn && c.nExpected != 255 && c.nExpected != 0)
                nExpected = static_cast<int>(fValue * 255.0f);
            for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
                ASSERT_EQ(static_cast<int>((skin.m_pVertices[i].m_uiColor >> (8 * k)) & 0xFFu), nExpected)
                    << "channel " << k << " vertex " << i;
        }
        EXPECT_EQ(skin.m_pVertices[0].m_uiColor >> 24, 0xFFu);
    }
}

// Further levels: each is set down like level 0 from the row that "Dynamic LOD:Mesh index" at
// the level's parameter picks, without a weld, and reaches the render list and the export of
// its level; level 0's row, box and reference skin stay as level 0's build left them. A level
// whose level 0 is skipped, or a level beyond the count, gives nothing.
TEST_F(BranchMeshNodeCases, FurtherLevelsOfDetailAreBuiltFromTheirRows)
{
    ASSERT_EQ(m_pMesh->m_vLods.size(), 3u);
    // A curve of the level's parameter: 1 at level 0 picks row 0, 0 picks the coarsest row.
    const int32_t nRow0 = m_pNode->m_nMeshRow;
    const uint32_t uiReference = m_pNode->m_cReference.m_uiNumVertices;
    const LumBoundingBox box = m_pNode->GetBoundingBox();
    m_pNode->SetLodCount(3);
    const struct
    {
        int nLevel;
        float fFactor;
    } cases[] = {{1, 0.5f}, {2, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nLevel);
        m_pNode->BuildLod(c.nLevel, c.fFactor);
        const SThreeSkinLod* pRecord = m_pNode->GetLodRecord(c.nLevel);
        ASSERT_NE(pRecord, nullptr);
        const int nRow = m_pNode->ChooseMeshLod(m_pMesh, m_pNode->SampleCurve(BranchMeshValue::LOD_MESH_INDEX, c.fFactor));
        ASSERT_GE(nRow, 0);
        EXPECT_FALSE(pRecord->IsSkipped());
        EXPECT_EQ(pRecord->m_acSkins[0].m_uiNumVertices, m_pMesh->m_vLods[static_cast<size_t>(nRow)].m_vVertices.size());
        EXPECT_GT(pRecord->m_acSkins[0].m_uiNumIndices, 0u);
        EXPECT_EQ(pRecord->m_acSkins[1].m_uiNumIndices, 0u) << "no weld above level 0";
        EXPECT_TRUE(Finite(pRecord->m_acSkins[0]));
        std::vector<CNodeSkin*> vSkins;
        m_pNode->BuildLodGeometry(c.nLevel, vSkins);
        ASSERT_EQ(vSkins.size(), 1u);
        EXPECT_EQ(vSkins[0], &pRecord->m_acSkins[0]);
        CTreeGeometry geometry(&m_document.GetModel(), SExportSettings{});
        geometry.m_Settings.m_nCurrentLod = c.nLevel;
        m_pNode->AddToExportGeometry(geometry);
        ASSERT_EQ(geometry.m_vecChunks.size(), 1u);
        EXPECT_EQ(geometry.m_vecChunks[0].m_pMesh, &pRecord->m_acSkins[0]);
        EXPECT_EQ(geometry.m_vecChunks[0].m_nMeshLod, nRow);
    }
    EXPECT_EQ(m_pNode->m_nMeshRow, nRow0);
    EXPECT_EQ(m_pNode->m_cReference.m_uiNumVertices, uiReference);
    EXPECT_EQ(m_pNode->GetBoundingBox().m_vecMin, box.m_vecMin);
    EXPECT_EQ(m_pNode->GetBoundingBox().m_vecMax, box.m_vecMax);
    std::vector<CNodeSkin*> vNone;
    m_pNode->BuildLodGeometry(3, vNone);
    EXPECT_TRUE(vNone.empty());
    // Level 0 skipped (no mesh for the material): the further levels are skipped too.
    m_pNode->m_cLod0.SetSkipped(true);
    m_pNode->BuildLod(1, 0.5f);
    EXPECT_TRUE(m_pNode->GetLodRecord(1)->IsSkipped());
    m_pNode->BuildLodGeometry(1, vNone);
    EXPECT_TRUE(vNone.empty());
}

// With a collection switched on in the mesh generator, its nodes hand LOD-0 skin 0 to that
// collection mesh at the level's finish; with it off the mesh stays empty.
TEST_F(BranchMeshModelTest, MeshesFeedTheCollectionsOfTheirGenerator)
{
    for (bool bToggle : {true, false})
    {
        SCOPED_TRACE(bToggle);
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "mesh_tree"));
        CTreeModel& model = document.GetModel();
        auto byGenerator = MeshesByGenerator(model);
        const auto& vNodes = byGenerator["Rigid meshes"];
        ASSERT_FALSE(vNodes.empty());
        CGenerator* pGenerator = vNodes[0]->GetGenerator();
        CAssets& assets = model.GetAssets();
        const uint32_t uiPosition = assets.AddMesh("Collection", -1);
        CAssets::SetMeshCollection(assets.GetMeshes()[uiPosition], true);
        AssetChoiceList vMaterials, vDisplacements, vMeshes;
        model.GetAssetChoices(vMaterials, vDisplacements, vMeshes);
        pGenerator->UpdateMeshProperties(vMeshes);
        LumProperty* pToggle = pGenerator->FindProperty("Generation:Collections:Collection");
        ASSERT_NE(pToggle, nullptr);
        pToggle->SetBool(bToggle);
        for (CBranchMeshNode* p : vNodes)
            p->Invalidate();
        ASSERT_TRUE(model.Compute());
        size_t uiExpected = 0;
        auto built = MeshesByGenerator(model);
        for (CBranchMeshNode* p : built["Rigid meshes"])
            if (!p->m_cLod0.IsSkipped() && p->HasValidPosition())
                uiExpected += p->m_cLod0.m_acSkins[0].m_uiNumIndices;
        ASSERT_GT(uiExpected, 0u);
        const SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
        ASSERT_FALSE(mesh.m_vLods.empty());
        EXPECT_EQ(mesh.m_vLods[0].m_vIndices.size(), bToggle ? uiExpected : 0u);
    }
}

// The tube's oriented anchors (two per level) and the branches placed on them come back from a
// saved model, and the committed sample holds them too.
class BranchMeshFileTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    static std::vector<std::vector<SMeshLeafReference>> References(CTreeModel& model)
    {
        std::vector<std::vector<SMeshLeafReference>> v;
        for (const SMeshAsset& mesh : model.GetAssets().GetMeshes())
            for (const SMeshLod& lod : mesh.m_vLods)
                v.push_back(lod.m_vLeafReferences);
        return v;
    }
    static size_t Count(const std::vector<std::vector<SMeshLeafReference>>& v)
    {
        size_t n = 0;
        for (const auto& level : v)
            n += level.size();
        return n;
    }
};

TEST_F(BranchMeshFileTest, OrientedAnchorsAndTheBranchesOnThemSurviveASave)
{
    CTreeDocument built;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(built, "mesh_tree"));
    const auto references = References(built.GetModel());
    ASSERT_EQ(Count(references), 6u);
    const auto branches = TreeBytes(built.GetModel());
    ASSERT_FALSE(branches.at("Branches 1").empty());
    ASSERT_TRUE(built.Save(PathOf("mesh.vpm"), false, false));

    const std::string committed = std::string(SYLVA_TEST_DATA_DIR) + "/models/mesh_tree.vpm";
    for (const std::string& path : {PathOf("mesh.vpm"), committed})
    {
        SCOPED_TRACE(path);
        CTreeDocument read;
        SampleModels::PrepareModel(read.GetModel());
        ASSERT_TRUE(read.Load(path)) << App().AllText();
        ASSERT_TRUE(read.GetModel().Compute());
        const auto back = References(read.GetModel());
        ASSERT_EQ(back.size(), references.size());
        EXPECT_EQ(Count(back), 6u);
        for (size_t k = 0; k < back.size(); ++k)
        {
            ASSERT_EQ(back[k].size(), references[k].size()) << k;
            EXPECT_EQ(std::memcmp(back[k].data(), references[k].data(), back[k].size() * sizeof(SMeshLeafReference)), 0)
                << k;
        }
        const auto again = TreeBytes(read.GetModel());
        EXPECT_TRUE(again.at("Branches 1") == branches.at("Branches 1")) << "branches on the anchors moved";
    }
}

} // namespace
