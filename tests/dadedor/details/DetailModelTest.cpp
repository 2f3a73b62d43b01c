// Caps and fins grown by the model's compute on the detail sample: counts, closed branch ends,
// one and several threads (growth off and on), degenerate settings.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/assets/AssetIds.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelNodes.h"
#include "tests/support/TestFiles.h"
#include "dadedor/node_core/LeafCollision.h"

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

bool FiniteSkin(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        for (int k = 0; k < CSkinVertex::kWordCount; ++k)
            if (k != 39 && k != 40 && !std::isfinite(SkinWord(skin.m_pVertices[i], k)))
                return false;
    return true;
}

std::string SkinBytes(const CNodeSkin& skin)
{
    std::string bytes(reinterpret_cast<const char*>(skin.m_pVertices), sizeof(CSkinVertex) * skin.m_uiNumVertices);
    bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), sizeof(uint32_t) * skin.m_uiNumIndices);
    return bytes;
}

// Every cap and fin skin of the model as bytes, sorted (node lists follow the scheduling).
std::vector<std::string> DetailBytes(CTreeModel& model)
{
    std::vector<std::string> v;
    for (CCapNode* p : NodesOf<CCapNode>(model))
        v.push_back(SkinBytes(p->m_sLod0.m_cFirst) + SkinBytes(p->m_sLod0.m_cSecond));
    for (CFinNode* p : NodesOf<CFinNode>(model))
        v.push_back(SkinBytes(p->m_cLod0.m_cFirst));
    std::sort(v.begin(), v.end());
    return v;
}

CGenerator* FindGenerator(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

}  // namespace

// Every branch end of the sample gets a cap whose band runs from the branch's last ring up to
// the cap's rim; the trunk's base cap is flipped; the fins lie on the trunk.
TEST_F(DetailModelTest, SampleClosesEveryBranchEnd)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, DetailShape()));
    CTreeModel& model = document.GetModel();
    const std::vector<CCapNode*> caps = NodesOf<CCapNode>(model);
    ASSERT_EQ(caps.size(), 1u + 6u + 24u + 1u);
    int32_t nCapMaterial = 0;
    for (const SMaterialAsset& material : model.GetAssets().GetMaterials())
        if (material.m_sName == "Cap")
            nCapMaterial = material.m_nID;
    ASSERT_NE(nCapMaterial, 0);
    int nBase = 0;
    for (CCapNode* pCap : caps)
    {
        const STwoSkinLod& lod = pCap->m_sLod0;
        ASSERT_FALSE(lod.IsExcluded());
        const std::vector<SSpineVertex>* pSpine = nullptr;
        const CNodeSkin* pParentSkin = nullptr;
        ASSERT_TRUE(pCap->GetPartGeometry(0, pSpine, pParentSkin));
        const uint32_t n = static_cast<uint32_t>(pSpine->back().m_nRingCount), B = n - 1;
        const int A = pCap->ComputeRowCount(0.0f);
        EXPECT_EQ(lod.m_cFirst.m_uiNumVertices, static_cast<uint32_t>(A - 1) * B + 1);
        EXPECT_EQ(lod.m_cFirst.m_uiNumIndices, 3 * (B * (2 * (A - 2) + 1)));
        const int K = pCap->ComputeLipRingCount(0.0f);
        ASSERT_EQ(lod.m_cSecond.m_uiNumVertices, n * static_cast<uint32_t>(K));
        EXPECT_TRUE(FiniteSkin(lod.m_cFirst));
        EXPECT_TRUE(FiniteSkin(lod.m_cSecond));
        // Band ring 0 is the parent's ring; its last ring is the rim (a flat lip profile).
        const uint32_t s = static_cast<uint32_t>(pSpine->back().m_nRingStart);
        for (uint32_t c = 0; c < n; ++c)
        {
            const LumVector3 first = lod.m_cSecond.m_pVertices[c].m_vPosition;
            const LumVector3 last = lod.m_cSecond.m_pVertices[(K - 1) * n + c].m_vPosition;
            EXPECT_LT((first - pParentSkin->m_pVertices[s + c].m_vPosition).Length(), 1e-4f);
            EXPECT_LT((last - lod.m_cFirst.m_pVertices[c == B ? 0 : c].m_vPosition).Length(), 1e-4f);
        }
        EXPECT_EQ(pCap->m_nCapMaterial, nCapMaterial);  // the cap's own "Cap:Material"
        nBase += pCap->GetPartIndex() == -5 ? 1 : 0;
        EXPECT_EQ(pCap->IsFlipped(), pCap->GetPartIndex() == -5);
    }
    EXPECT_EQ(nBase, 1);
    const std::vector<CFinNode*> fins = NodesOf<CFinNode>(model);
    ASSERT_EQ(fins.size(), 8u);
    for (CFinNode* pFin : fins)
    {
        EXPECT_EQ(pFin->m_cLod0.m_cFirst.m_uiNumVertices, 20u);
        EXPECT_TRUE(FiniteSkin(pFin->m_cLod0.m_cFirst));
    }
}

// The same caps and fins on one and four threads, with growth off and with the timeline's
// growth on and the fins grown part-way.
TEST_F(DetailModelTest, SameOnOneAndManyThreads)
{
    for (bool bGrowth : {false, true})
    {
        std::vector<std::string> results[2];
        int n = 0;
        for (int nThreads : {1, 4})
        {
            omp_set_num_threads(nThreads);
            CTreeDocument document;
            ASSERT_TRUE(SampleModels::BuildSample(document, DetailShape()));
            CTreeModel& model = document.GetModel();
            if (bGrowth)
            {
                STimelineSettings timeline = model.GetTimelineData();
                timeline.m_bGrowth = true;
                timeline.m_uiCurrentFrame = timeline.m_uiEndFrame / 3;
                model.SetTimelineData(timeline);
                model.SetCurrentFrame(timeline.m_uiEndFrame / 3);
                ASSERT_TRUE(model.Compute());
                int nPartly = 0;
                for (CFinNode* pFin : NodesOf<CFinNode>(model))
                {
                    ASSERT_TRUE(pFin->m_pGrowth != nullptr);
                    const float f = pFin->m_pGrowth->m_fGrowthFraction;
                    nPartly += (f > 0.0f && f < 1.0f) ? 1 : 0;
                    EXPECT_TRUE(std::isfinite(f));
                }
                EXPECT_GT(nPartly, 0);
            }
            results[n++] = DetailBytes(model);
        }
        EXPECT_TRUE(results[0] == results[1]) << "growth " << bGrowth;
    }
}

// Degenerate values from a file: huge ring and lip counts, fins of size 0, folds and curls of
// 1e6 and a mesh id that names no mesh: bounded, finite, no hang.
TEST_F(DetailModelTest, DegenerateValuesStayBounded)
{
    // The edited sample through a file, read back and computed.
    const auto Reload = [this](CTreeDocument& source, const char* pszName) {
        auto pDocument = std::make_unique<CTreeDocument>();
        const std::string path = PathOf(pszName);
        EXPECT_TRUE(source.Save(path, false, false));
        EXPECT_TRUE(pDocument->Load(path));
        EXPECT_TRUE(pDocument->GetModel().Compute());
        return pDocument;
    };
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, DetailShape()));
    for (const char* pszCaps : {"Trunk caps", "Branches 1 caps", "Branches 2 caps", "Trunk base"})
    {
        CGenerator* pCaps = FindGenerator(document.GetModel(), pszCaps);
        ASSERT_NE(pCaps, nullptr);
        SampleModels::SetGeneratorValues(*pCaps, {{"Segments:Rings", 2147483647.0f}, {"Segments:Lip", 2147483647.0f}});
    }
    CGenerator* pFins = FindGenerator(document.GetModel(), "Fins");
    ASSERT_NE(pFins, nullptr);
    SampleModels::SetGeneratorValues(*pFins, {{"Deformation:Fold", 1e6f}, {"Deformation:Curl", 1e6f}});
    auto pHuge = Reload(document, "huge.vpm");
    size_t nCaps = 0;
    for (CCapNode* pCap : NodesOf<CCapNode>(pHuge->GetModel()))
    {
        ++nCaps;
        EXPECT_EQ(pCap->ComputeRowCount(0.0f), CCapNode::kMaxRings + 1);
        EXPECT_EQ(pCap->ComputeLipRingCount(0.0f), CCapNode::kMaxLipRings + 1);
        EXPECT_LE(pCap->m_sLod0.m_cFirst.m_uiNumVertices, 64u * CCapNode::kMaxRings + 1);
        EXPECT_TRUE(FiniteSkin(pCap->m_sLod0.m_cFirst));
        EXPECT_TRUE(FiniteSkin(pCap->m_sLod0.m_cSecond));
    }
    EXPECT_EQ(nCaps, 32u);
    for (CFinNode* pFin : NodesOf<CFinNode>(pHuge->GetModel()))
        EXPECT_TRUE(FiniteSkin(pFin->m_cLod0.m_cFirst));

    SampleModels::SetGeneratorValues(*pFins, {{"Fins:Size", 0.0f}});
    auto pNoMesh = Reload(document, "size_0.vpm");
    for (CFinNode* pFin : NodesOf<CFinNode>(pNoMesh->GetModel()))
    {
        EXPECT_TRUE(FiniteSkin(pFin->m_cLod0.m_cFirst));
        pFin->SetColumnOverride(0, 987654);  // names no mesh
        pFin->Invalidate();
    }
    ASSERT_TRUE(pNoMesh->GetModel().Compute());
    size_t nFins = 0;
    for (CFinNode* pFin : NodesOf<CFinNode>(pNoMesh->GetModel()))
    {
        ++nFins;
        EXPECT_EQ(pFin->m_cLod0.m_cFirst.m_uiNumVertices, 0u);
        EXPECT_FALSE(pFin->m_cLod0.IsExcluded());
    }
    EXPECT_EQ(nFins, 8u);
}

// Levels of detail: SetLodCount 4 then 2 leaves one fresh record; the level-0 build drops the
// array and a later level finds it again from the model's count (empty while the branch has no
// geometry at that level); a removed level collapses the level before it onto the branch end.
TEST_F(DetailModelTest, CapLevelsOfDetail)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, DetailShape()));
    CTreeModel& model = document.GetModel();
    CCapNode* pCap = NodesOf<CCapNode>(model).front();
    pCap->SetLodCount(4);
    ASSERT_TRUE(pCap->m_pLods != nullptr);
    EXPECT_EQ(pCap->m_pLods->size(), 3u);
    (*pCap->m_pLods)[0].SetExcluded(true);
    pCap->SetLodCount(2);
    ASSERT_TRUE(pCap->m_pLods != nullptr);
    ASSERT_EQ(pCap->m_pLods->size(), 1u);
    EXPECT_FALSE((*pCap->m_pLods)[0].IsExcluded());
    EXPECT_EQ((*pCap->m_pLods)[0].m_cFirst.m_uiNumVertices, 0u);
    for (int n : {1, 0})
    {
        pCap->SetLodCount(n);
        EXPECT_TRUE(pCap->m_pLods == nullptr);
        EXPECT_FALSE(pCap->m_sLod0.IsExcluded());
    }

    model.SetLodCount(3);
    pCap->SetLodCount(3);
    pCap->BuildGeometry();
    EXPECT_TRUE(pCap->m_pLods == nullptr);
    pCap->BuildLod(1, 0.5f, false);
    ASSERT_TRUE(pCap->GetLodRecord(1) != nullptr);
    // The branch keeps no geometry of its own at level 1 (nothing builds it yet): empty.
    EXPECT_TRUE(pCap->GetLodRecord(1)->IsExcluded());
    EXPECT_EQ(pCap->GetLodRecord(1)->m_cFirst.m_uiNumVertices, 0u);
    // Level 1 removed: level 0 collapses onto the branch end.
    pCap->BuildLod(1, 0.5f, true);
    EXPECT_TRUE(pCap->GetLodRecord(1)->IsExcluded());
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    ASSERT_TRUE(pCap->GetPartGeometry(0, pSpine, pSkin));
    for (const CNodeSkin* pLevel0 : {&pCap->m_sLod0.m_cFirst, &pCap->m_sLod0.m_cSecond})
    {
        ASSERT_GT(pLevel0->m_uiNumVertices, 0u);
        for (uint32_t i = 0; i < pLevel0->m_uiNumVertices; ++i)
            EXPECT_LT((pLevel0->m_pVertices[i].m_vLodPosition - pSpine->back().m_vecPosition).Length(), 1e-5f);
    }
}

// The leaf-collision entry of a fin boxes its vertex positions (model space) alone.
TEST_F(DetailModelTest, FinCollisionBoxesPositions)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, DetailShape()));
    LeafCollisionPassMap map;
    const std::vector<CFinNode*> fins = NodesOf<CFinNode>(document.GetModel());
    for (CFinNode* pFin : fins)
        pFin->AddToLeafCollision(map);
    ASSERT_EQ(map.size(), 1u);  // all on the trunk, whose parent is the Tree node
    const SLeafCollisionGroup& group = map.begin()->second;
    ASSERT_EQ(group.m_vEntries.size(), fins.size());
    for (const SLeafCollisionEntry& entry : group.m_vEntries)
    {
        const auto* pFin = static_cast<const CFinNode*>(entry.m_pLeaf);
        LumBoundingBox box;
        pFin->m_cLod0.m_cFirst.ComputeBounds(box);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(entry.m_afBox[c], box.m_vecMin[c], 1e-5f);
            EXPECT_NEAR(entry.m_afBox[3 + c], box.m_vecMax[c], 1e-5f);
        }
        EXPECT_GE(entry.m_fPivotSize, 0.0f);
        EXPECT_EQ(entry.m_nIndexCount, static_cast<int32_t>(pFin->m_cLod0.m_cFirst.m_uiNumIndices));
    }
}

namespace {

// A force that pulls with a fixed vector.
class CFixedForce : public CForceObject
{
public:
    CFixedForce(CTreeModel* pModel, int nType, const LumVector3& v) : CForceObject(pModel), m_vec(v)
    {
        SetForceType(nType);
    }
    LumVector3 ComputeForce(float, const LumVector3&, const LumMatrix3&, const LumVector3&, const LumMatrix3&,
                            const LumVector3&, const LumVector3&) const override
    {
        return m_vec;
    }
    LumVector3 m_vec;
};

}  // namespace

// A fin's season value: its start offset, the "Season:Descendant offset" its ancestors hand down
// and the strongest season light, (u . D + 1) x 0.5 x |f| with D the unit way from the parent's
// attach point at the fin out to the fin (fins on the first branch level, generator level 3:
// one level up).
TEST_F(DetailModelTest, FinSeasonTakesInheritedOffsetAndSeasonLight)
{
    const LumVector3 light{0.2f, 0.1f, 0.05f};
    const struct
    {
        float fDescendant;
        bool bLight;
    } cases[] = {{0.0f, false}, {0.15f, false}, {0.15f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fDescendant << (c.bLight ? " with light" : ""));
        // The edited sample goes through its file, so that every node takes the values.
        std::string path;
        {
            CTreeDocument edited;
            ASSERT_TRUE(SampleModels::BuildSample(edited, DetailShape()));
            CTreeModel& model = edited.GetModel();
            CGenerator* pBranches = FindGenerator(model, "Branches 1");
            ASSERT_NE(pBranches, nullptr);
            int32_t nFinMaterial = 0;
            for (const SMaterialAsset& material : model.GetAssets().GetMaterials())
                if (material.m_sName == "Fin")
                    nFinMaterial = material.m_nID;
            CGenerator* pFins = SampleModels::AddFinGenerator(model, pBranches, nFinMaterial, AssetIds::kCutoutPrimary, 3.0f);
            ASSERT_NE(pFins, nullptr);
            pFins->SetName("Branch fins");
            ASSERT_TRUE(SampleModels::SetGeneratorValue(*pBranches, "Season:Descendant offset", c.fDescendant));
            path = PathOf("fins.vpm");
            ASSERT_TRUE(edited.Save(path, false, false));
        }
        CTreeDocument document;
        ASSERT_TRUE(document.Load(path));
        CTreeModel& model = document.GetModel();
        model.m_fSeason = 0.0f;
        model.m_sTimelineData.m_fSeason = 0.0f;
        CGenerator* pFins = FindGenerator(model, "Branch fins");
        ASSERT_NE(pFins, nullptr);
        ASSERT_EQ(pFins->GetLevel() / 2, 1);
        if (c.bLight)
        {
            model.AddForce(new CFixedForce(&model, CForceObject::FORCE_SEASON_LIGHT, light), "Light");
            model.RebindForces();
            CSplineProperty* pGroup = pFins->GetForceGroupProperty(0);
            ASSERT_NE(pGroup, nullptr);
            pGroup->m_bEnabled = true;
            pGroup->m_fValue = 1.0f;
        }
        model.GetRootNode()->Invalidate();
        model.RequestCompute();
        ASSERT_TRUE(model.Compute());
        int nFins = 0;
        for (CNode* pNode : pFins->m_vNodes)
        {
            auto* pFin = dynamic_cast<CFinNode*>(pNode);
            if (pFin == nullptr || !pFin->HasValidPosition())
                continue;
            ++nFins;
            CNode* pOn = pFin->GetParentNode();
            ASSERT_NE(pOn, nullptr);
            EXPECT_NEAR(pFin->GetAccumulatedValue(), c.fDescendant, 1e-6f);
            float fLight = 0.0f;
            if (c.bLight)
            {
                LumVector3 anchor;
                LumMatrix3 frame, attach;
                float fParameter = 0.0f, fRadius = 0.0f;
                ASSERT_TRUE(AttachOf(*pOn).FindAttachPoint(*pOn, std::min(std::max(pFin->GetAbsoluteStartPercent(), 0.0f), 1.0f), 0.0f,
                                                 -1, anchor, frame, attach, fParameter, fRadius, nullptr, 0, nullptr,
                                                 false));
                const LumVector3 D = (pFin->GetPosition() - anchor).Normalized();
                fLight = (light.Normalized().Dot(D) + 1.0f) * 0.5f * light.Length();
            }
            const float fExpected = pFin->GetFloatValue(FinValue::SEASON_START_OFFSET) + c.fDescendant + fLight;
            bool bDrop = true, bDrop2 = true;
            EXPECT_NEAR(pFin->ComputeSeasonValue(bDrop, bDrop2), std::min(std::max(fExpected, 0.0f), 1.0f), 1e-5f);
            EXPECT_FALSE(bDrop || bDrop2);
        }
        EXPECT_GT(nFins, 0);
    }
}
