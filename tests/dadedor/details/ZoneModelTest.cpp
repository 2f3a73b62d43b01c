// Zones, targets and proxies grown by the model's compute on the zone sample: what grows where,
// the OBJ export on one and several threads, what leaves the export when zones go or targets
// are disabled, proxy culling order, and degenerate settings that must stay finite and bounded.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "dadedor/details/ProxyNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/WorldBuilding.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class ZoneModelTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
        // The target gizmos of the program's data folder ("<folder>/../app_data/").
        CTargetNode::LoadGizmoMeshes(std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples");
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
    // The OBJ text of the model's export.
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

const SampleModels::SSampleShape& ZoneShape() { return SampleModels::GetZoneSampleShapes().front(); }

CGenerator* Named(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

int PlacedCount(CGenerator* pGenerator)
{
    int n = 0;
    if (pGenerator != nullptr)
        for (const CNode* pNode : pGenerator->m_vNodes)
            if (pNode->HasValidPosition() && !pNode->IsSuppressed())
                ++n;
    return n;
}

bool FiniteSkin(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        for (int k = 0; k < 23; ++k)
            if (!std::isfinite(skin.m_pVertices[i].Words()[k]))
                return false;
    return true;
}

bool AllSkinsFinite(CTreeModel& model)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
        {
            std::vector<CNodeSkin*> vSkins;
            pNode->BuildLodGeometry(0, vSkins);
            for (const CNodeSkin* pSkin : vSkins)
                if (!FiniteSkin(*pSkin))
                    return false;
        }
    return true;
}

long CountFaces(const std::string& obj)
{
    long n = 0;
    for (size_t at = obj.find("\nf "); at != std::string::npos; at = obj.find("\nf ", at + 1))
        ++n;
    return n;
}

void SetValue(CGenerator& generator, const char* pszName, float f)
{
    ASSERT_TRUE(SampleModels::SetGeneratorValue(generator, pszName, f)) << pszName;
}

}  // namespace

// The sample grows a disc zone and a mesh zone beside the trunk, shrubs and rocks on the disc,
// tufts on the mesh's triangles and one branch on each target; every skin is finite.
TEST_F(ZoneModelTest, SampleGrowsOnZonesAndTargets)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, ZoneShape()));
    CTreeModel& model = document.GetModel();
    CGenerator* pDisc = Named(model, "Ground disc");
    CGenerator* pPatch = Named(model, "Ground patch");
    ASSERT_NE(pDisc, nullptr);
    ASSERT_NE(pPatch, nullptr);
    ASSERT_EQ(pDisc->m_vNodes.size(), 1u);
    ASSERT_EQ(pPatch->m_vNodes.size(), 1u);
    auto* pDiscZone = dynamic_cast<CZoneNode*>(pDisc->m_vNodes[0]);
    auto* pMeshZone = dynamic_cast<CZoneNode*>(pPatch->m_vNodes[0]);
    ASSERT_NE(pDiscZone, nullptr);
    ASSERT_NE(pMeshZone, nullptr);
    EXPECT_FALSE(pDiscZone->IsMeshMode());
    EXPECT_TRUE(pMeshZone->IsMeshMode());
    EXPECT_GT(pMeshZone->m_vZoneSkins[0].GetTriangleCount(), 0u);
    EXPECT_FALSE(pMeshZone->m_vCandidates.empty());
    // Hang 1: both zones face up.
    EXPECT_NEAR(pDiscZone->GetFrame().GetRow(2).z, 1.0f, 1e-4f);
    EXPECT_NEAR(pMeshZone->GetFrame().GetRow(2).z, 1.0f, 1e-4f);

    EXPECT_EQ(PlacedCount(Named(model, "Shrubs")), 6);
    EXPECT_EQ(PlacedCount(Named(model, "Rocks")), 10);
    EXPECT_EQ(PlacedCount(Named(model, "Tufts")), 16);
    // Shrubs stand within the disc; tufts on the patch's plane.
    for (const CNode* pNode : Named(model, "Shrubs")->m_vNodes)
        EXPECT_LE((pNode->GetPosition() - pDiscZone->m_vecCentre).Length(), pDiscZone->m_fRadius * 1.0001f);
    for (const CNode* pNode : Named(model, "Tufts")->m_vNodes)
        EXPECT_NEAR(pNode->GetPosition().z, pMeshZone->m_vecCentre.z, 1e-3f);

    CGenerator* pTargets = Named(model, "Targets");
    ASSERT_NE(pTargets, nullptr);
    ASSERT_EQ(pTargets->m_vNodes.size(), 2u);
    for (CNode* pNode : pTargets->m_vNodes)
    {
        auto* pTarget = dynamic_cast<CTargetNode*>(pNode);
        ASSERT_NE(pTarget, nullptr);
        EXPECT_TRUE(pTarget->HasTarget());
        EXPECT_GT(pTarget->m_cSkin.m_uiNumVertices, 0u) << "the gizmo mesh loads from the application folder";
    }
    EXPECT_EQ(PlacedCount(Named(model, "Targeted")), 2);
    for (CNode* pNode : Named(model, "Rocks")->m_vNodes)
    {
        auto* pProxy = dynamic_cast<CProxyNode*>(pNode);
        ASSERT_NE(pProxy, nullptr);
        EXPECT_EQ(pProxy->m_cSkin.m_uiNumVertices, 4u);
        EXPECT_FLOAT_EQ(pProxy->GetCollisionRadius(), 0.3f);
    }
    EXPECT_TRUE(AllSkinsFinite(model));
}

// The OBJ export holds the zone mesh and the children, reads in assimp, holds no NaN, and is
// byte-identical on one and several threads, for the model as built and as read back from its
// file (the program's "-export" path).
TEST_F(ZoneModelTest, ExportIsTheSameOnOneAndManyThreads)
{
    CTreeDocument saved;
    ASSERT_TRUE(SampleModels::BuildSample(saved, ZoneShape()));
    ASSERT_TRUE(saved.Save(PathOf("zone.vpm"), false, false));
    for (bool bLoaded : {false, true})
    {
        std::string objs[2];
        int index = 0;
        for (int threads : {1, 4})
        {
            omp_set_num_threads(threads);
            CTreeDocument document;
            if (bLoaded)
            {
                ASSERT_TRUE(document.Load(PathOf("zone.vpm")));
                ASSERT_TRUE(document.GetModel().Compute());
            }
            else
                ASSERT_TRUE(SampleModels::BuildSample(document, ZoneShape()));
            objs[index++] = ExportObj(document.GetModel(), "zone.obj");
            std::string info;
            EXPECT_EQ(RunTool({"assimp", "info", PathOf("zone.obj")}, info), 0) << info;
        }
        EXPECT_GT(CountFaces(objs[0]), 100);
        EXPECT_NE(objs[0].find("usemtl Ground_patch"), std::string::npos) << "the included zone mesh";
        EXPECT_EQ(objs[0].find("nan"), std::string::npos);
        EXPECT_TRUE(objs[0] == objs[1]) << (bLoaded ? "loaded" : "built");
    }
}

// The kinds a generator's zones put into its render cache for the view (a rebuild keeps the
// emptied entries of the last one).
std::set<int> CachedKinds(CGenerator& generator)
{
    generator.ResetRenderCache(1);
    generator.BuildRenderCache(0, 1);
    std::set<int> kinds;
    generator.GetRenderCache().ForEach(0, [&kinds](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
        if (buffer.GetVertexCount() > 0)
            kinds.insert(key.m_nKind);
    });
    return kinds;
}

// The view gets a zone mesh that is part of the model always, under the zone kind without wind
// and the branch kind with it; the disc and an excluded mesh are guides, left out of the
// occlusion pass, off-screen renders and the held-key preview.
TEST_F(ZoneModelTest, TheViewGetsZoneMeshesAlwaysAndGuidesOnlyOnScreen)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, ZoneShape()));
    CTreeModel& model = document.GetModel();
    CGenerator* pDisc = Named(model, "Ground disc");
    CGenerator* pPatch = Named(model, "Ground patch");
    ASSERT_NE(pDisc, nullptr);
    ASSERT_NE(pPatch, nullptr);
    RecordingSysApp& app = App();
    bool& bOcclusion = model.GetDrawState().m_bOcclusionPass;
    const std::set<int> kNone, kDisc{16, 17}, kZone{15}, kWind{0};
    const struct
    {
        const char* m_pLabel;
        bool* m_pFlag;
        float m_fInclude;
        float m_fWind;
        std::set<int> m_Disc;
        std::set<int> m_Patch;
    } kCases[] = {
        {"on screen", nullptr, 1.0f, 0.0f, kDisc, kZone},
        {"occlusion pass", &bOcclusion, 1.0f, 0.0f, kNone, kZone},
        {"held-key preview", &app.m_bBKeyHeld, 1.0f, 0.0f, kNone, kZone},
        {"off-screen", &app.m_bRenderingOffscreen, 1.0f, 0.0f, kNone, kZone},
        {"with wind", nullptr, 1.0f, 1.0f, kDisc, kWind},
        {"excluded on screen", nullptr, 0.0f, 0.0f, kDisc, kZone},
        {"excluded, occlusion pass", &bOcclusion, 0.0f, 0.0f, kNone, kNone},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pLabel);
        SetValue(*pPatch, "Meshes:Include in model", c.m_fInclude);
        SetValue(*pPatch, "Meshes:Apply wind", c.m_fWind);
        for (CNode* pNode : pPatch->m_vNodes)
            pNode->Invalidate();
        ASSERT_TRUE(model.Compute());
        if (c.m_pFlag != nullptr)
            *c.m_pFlag = true;
        EXPECT_EQ(CachedKinds(*pDisc), c.m_Disc);
        EXPECT_EQ(CachedKinds(*pPatch), c.m_Patch);
        if (c.m_pFlag != nullptr)
            *c.m_pFlag = false;
    }
}

// Without the zone generators the shrubs, rocks, tufts and the ground patch leave the export;
// with the targets "Disabled" their branches leave it.
TEST_F(ZoneModelTest, RemovingZonesOrDisablingTargetsTakesChildrenOut)
{
    CTreeDocument full;
    ASSERT_TRUE(SampleModels::BuildSample(full, ZoneShape()));
    const long nFull = CountFaces(ExportObj(full.GetModel(), "full.obj"));

    CTreeDocument disabled;
    ASSERT_TRUE(SampleModels::BuildSample(disabled, ZoneShape()));
    CTreeModel& model = disabled.GetModel();
    SetValue(*Named(model, "Targets"), "Settings:Style", static_cast<float>(CTargetNode::STYLE_DISABLED));
    for (CNode* pNode : Named(model, "Targets")->m_vNodes)
        pNode->Invalidate();
    ASSERT_TRUE(model.Compute());
    EXPECT_EQ(PlacedCount(Named(model, "Targeted")), 0);
    const long nDisabled = CountFaces(ExportObj(model, "disabled.obj"));
    EXPECT_LT(nDisabled, nFull);

    CTreeDocument removed;
    ASSERT_TRUE(SampleModels::BuildSample(removed, ZoneShape()));
    CTreeModel& bare = removed.GetModel();
    ASSERT_TRUE(bare.DeleteObjects({Named(bare, "Ground disc"), Named(bare, "Ground patch")}, true));
    ASSERT_TRUE(bare.Compute());
    for (const char* pszName : {"Shrubs", "Rocks", "Tufts"})
        EXPECT_EQ(PlacedCount(Named(bare, pszName)), 0) << pszName;
    const long nRemoved = CountFaces(ExportObj(bare, "removed.obj"));
    EXPECT_LT(nRemoved, nFull);
    EXPECT_GT(nRemoved, 0);
}

// Every rock has weight 1: the culling keeps the first in node order of each overlapping group,
// the same on every run.
TEST_F(ZoneModelTest, EqualWeightProxiesCullInNodeOrder)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, ZoneShape()));
    CTreeModel& model = document.GetModel();
    CGenerator* pRocks = Named(model, "Rocks");
    ASSERT_NE(pRocks, nullptr);
    model.SetProxyCollisionScale(1000.0f, true);
    int nKept = 0;
    for (size_t i = 0; i < pRocks->m_vNodes.size(); ++i)
    {
        if (!pRocks->m_vNodes[i]->IsCulled())
        {
            ++nKept;
            EXPECT_EQ(i, 0u) << "the first proxy in node order stays";
        }
    }
    EXPECT_EQ(nKept, 1);
    model.RestoreProxies();
    for (const CNode* pNode : pRocks->m_vNodes)
        EXPECT_FALSE(pNode->IsCulled());
}

// Shown proxies go into the render cache and count in the statistics: every rock once, also
// after further rebuilds; a culled one, a hidden generator or the proxies' draw flag off counts
// none.
TEST_F(ZoneModelTest, ShownProxiesAreCountedInTheStatistics)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, ZoneShape()));
    CTreeModel& model = document.GetModel();
    CGenerator* pRocks = Named(model, "Rocks");
    ASSERT_NE(pRocks, nullptr);
    const int nRocks = static_cast<int>(pRocks->m_vNodes.size());
    ASSERT_GT(nRocks, 1);
    const auto proxies = [&model] {
        for (CGenerator* pGenerator : model.GetGenerators())
            pGenerator->ResetRenderCache(1);
        model.UpdateRenderCaches(0, false);
        model.UpdateStatistics();
        return model.GetDrawState().m_sStatistics.m_nProxies;
    };
    EXPECT_EQ(proxies(), nRocks);
    EXPECT_EQ(proxies(), nRocks);

    model.SetProxyCollisionScale(1000.0f, true);
    EXPECT_EQ(proxies(), 1);
    model.RestoreProxies();
    EXPECT_EQ(proxies(), nRocks);

    const uint32_t uiFlags = model.GetDrawFlags();
    model.SetDrawFlags(uiFlags & ~0x1000u);
    EXPECT_EQ(proxies(), 0);
    model.SetDrawFlags(uiFlags);
    pRocks->SetHidden(true);
    EXPECT_EQ(proxies(), 0);
}

// Degenerate settings give empty or clamped results: a zone facing down with hang 1, a radius
// and an iteration scale of 1e30, and a zone mesh that names no mesh asset. Nothing is NaN and
// the compute ends.
TEST_F(ZoneModelTest, DegenerateSettingsStayFiniteAndBounded)
{
    struct SCase
    {
        const char* pszZone;
        std::vector<std::pair<const char*, float>> vValues;
        bool bMeshMissing;
    };
    const SCase cases[] = {
        {"Ground disc", {{"Placement:Angle", 1.0f}}, false},
        {"Ground disc", {{"Placement:Radius", 1e30f}}, false},
        {"Ground patch", {{"Meshes:Growth:Adapt to masks", 1.0f}, {"Meshes:Growth:Iteration scale", 1e30f}}, false},
        {"Ground patch", {}, true},
    };
    for (const SCase& c : cases)
    {
        CTreeDocument document;
        ASSERT_TRUE(SampleModels::BuildSample(document, ZoneShape()));
        CTreeModel& model = document.GetModel();
        CGenerator* pZone = Named(model, c.pszZone);
        ASSERT_NE(pZone, nullptr);
        for (const auto& value : c.vValues)
            SetValue(*pZone, value.first, value.second);
        if (c.bMeshMissing)
            if (auto* pRows = dynamic_cast<LumMultiProperty*>(pZone->FindProperty("Meshes:Meshes")))
                pRows->GetChild(0, 0)->SetInt(987654);
        for (CNode* pNode : pZone->m_vNodes)
            pNode->Invalidate();
        ASSERT_TRUE(model.Compute()) << c.pszZone;
        EXPECT_TRUE(AllSkinsFinite(model)) << c.pszZone;
        for (CNode* pNode : pZone->m_vNodes)
        {
            const LumMatrix3& F = pNode->GetFrame();
            for (int i = 0; i < 9; ++i)
                EXPECT_TRUE(std::isfinite(F[i])) << c.pszZone;
            EXPECT_TRUE(std::isfinite(pNode->GetLength()));
        }
        if (c.bMeshMissing)
        {
            auto* pMeshZone = dynamic_cast<CZoneNode*>(pZone->m_vNodes[0]);
            ASSERT_NE(pMeshZone, nullptr);
            EXPECT_EQ(pMeshZone->m_vZoneSkins.size(), 1u);
            EXPECT_EQ(pMeshZone->m_vZoneSkins[0].m_uiNumVertices, 0u);
            EXPECT_EQ(PlacedCount(Named(model, "Tufts")), 0);
        }
    }
}

// The world-building instances: with the export bit every placed rock adds its position, frame
// and size under its key (spikes: the generator's name for every key kind), zones widen the
// extents; a culled rock adds nothing, and without the bit there are none. A rock showing the
// ground mesh is keyed by the mesh's name. Zones are selectable without a skin of their own.
TEST_F(ZoneModelTest, ExportInstancesAreKeyedAndCollected)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, ZoneShape()));
    CTreeModel& model = document.GetModel();
    CGenerator* pRocks = Named(model, "Rocks");
    ASSERT_NE(pRocks, nullptr);
    CNode* pRoot = Named(model, "Ground disc")->m_vNodes[0]->GetParentNode();
    ASSERT_NE(pRoot, nullptr);
    const auto Collect = [&](uint32_t nFlags, LumBoundingBox& extents) {
        ProxyInstanceMap map;
        CollectWorldBuilding(*pRoot, map, 0, extents, PathOf(""), nFlags);
        return map;
    };
    LumBoundingBox extents;
    ProxyInstanceMap map = Collect(CProxyNode::kWorldBuildingFlag, extents);
    ASSERT_EQ(map.size(), 1u);
    ASSERT_EQ(map.count("Rocks"), 1u);
    ASSERT_EQ(map["Rocks"].size(), 10u);
    const auto* pFirst = static_cast<const CProxyNode*>(pRocks->m_vNodes[0]);
    EXPECT_FLOAT_EQ(map["Rocks"][0][0], pFirst->GetPosition().x);
    EXPECT_FLOAT_EQ(map["Rocks"][0][12], pFirst->GetSizeScalar());
    EXPECT_TRUE(extents.IsValid());
    EXPECT_GE(extents.GetExtent().x, 24.0f) << "the ground patch widens the extents";
    for (int nKind : {0, 1, 2, 5})
        EXPECT_EQ(pFirst->GetInstanceKey(nKind, PathOf("")), "Rocks") << nKind;

    LumBoundingBox none;
    EXPECT_TRUE(Collect(0, none).empty());
    EXPECT_FALSE(none.IsValid());
    CollisionPassOrDefault(*pRocks->m_vNodes[3]).SetCulled(*pRocks->m_vNodes[3], true);
    LumBoundingBox again;
    EXPECT_EQ(Collect(CProxyNode::kWorldBuildingFlag, again)["Rocks"].size(), 9u);

    auto* pMeshRock = static_cast<CProxyNode*>(pRocks->m_vNodes[1]);
    pMeshRock->m_nGeometryOverride =
        static_cast<CZoneNode*>(Named(model, "Ground patch")->m_vNodes[0])->GetMeshAssetValue();
    EXPECT_EQ(pMeshRock->GetInstanceKey(1, PathOf("")), "Ground");

    auto* pDisc = static_cast<CZoneNode*>(Named(model, "Ground disc")->m_vNodes[0]);
    EXPECT_FALSE(pDisc->HasSkin());
    EXPECT_TRUE(IsSelectableForEdit(*pDisc, true));
}
