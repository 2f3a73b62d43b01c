// What the force's drawing decides without GL: ring segments, when the attenuation indicator
// shows, the material a mesh force draws with, the mesh indicator's lines and the statistics.
#include <memory>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/SceneStatistics.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/scene_objects/ForceTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

class ForceDisplayTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
    }
    CForceObject* Make(int nType)
    {
        CForceObject* pForce = ObjectManager::CreateForce(m_pModel.get(), nType);
        pForce->Refresh();
        return pForce;
    }
    CForceObject* MakeMeshForce(float fHalfSize)
    {
        const int32_t nMesh = AddCubeMesh(*m_pModel, fHalfSize);
        CForceObject* pForce = Make(CForceObject::FORCE_MESH);
        pForce->FindProperty("Mesh:Mesh")->SetInt(nMesh);
        pForce->Refresh();
        pForce->BuildMeshLods();
        return pForce;
    }
    std::unique_ptr<CTreeModel> m_pModel;
};

TEST_F(ForceDisplayTest, RingSegmentsFollowTheRadiusWithinBounds)
{
    const struct
    {
        float m_fRadius;
        int m_nSegments;
    } kCases[] = {{0.5f, 24}, {0.0f, 24}, {1.5f, 30}, {100.0f, 400}, {1e30f, 400}, {-3.0f, 24}};
    for (const auto& c : kCases)
        EXPECT_EQ(CForceObject::RingSegments(c.m_fRadius), c.m_nSegments) << c.m_fRadius;
}

TEST_F(ForceDisplayTest, AttenuationIndicatorFollowsModeAndSelection)
{
    CForceObject* pForce = Make(CForceObject::FORCE_MAGNET);
    const struct
    {
        int m_nType;
        int m_nIndicator;
        bool m_bSelected;
        int m_nShown;
    } kCases[] = {
        {CForceObject::ATTENUATION_NONE, 1, true, 0},     // no attenuation: never
        {CForceObject::ATTENUATION_LINEAR, 0, false, 0},  // "Selected", not selected
        {CForceObject::ATTENUATION_LINEAR, 0, true, 1},   // "Selected", selected
        {CForceObject::ATTENUATION_HARD, 1, false, 1},    // "Always"
        {CForceObject::ATTENUATION_QUADRATIC, 2, true, 0},  // "Never"
    };
    for (const auto& c : kCases)
    {
        pForce->FindProperty("Attenuation:Type")->SetInt(c.m_nType);
        pForce->FindProperty("Attenuation:Indicator")->SetRawInt(c.m_nIndicator);
        pForce->SetSelected(c.m_bSelected);
        EXPECT_EQ(pForce->AttenuationIndicatorShown(), c.m_nShown)
            << "type " << c.m_nType << " indicator " << c.m_nIndicator << " selected " << c.m_bSelected;
    }
}

TEST_F(ForceDisplayTest, IncludedMeshWithMaterialDrawsWithItAndCounts)
{
    CForceObject* pForce = MakeMeshForce(1.0f);
    pForce->SetSelected(false);
    CAssets& assets = m_pModel->GetAssets();
    const int32_t nBark = assets.GetMaterials()[assets.AddMaterial("Bark", -1)].m_nID;
    m_pModel->RefreshMaterialChoices(false, false);
    SSceneStatistics model, selection;
    ResetStatisticsRecord(model);
    ResetStatisticsRecord(selection);
    // Not included: no material, no statistics.
    EXPECT_EQ(pForce->GetDrawMaterial(), -1);
    EXPECT_FALSE(pForce->IsIncludedWithMaterial());
    pForce->AddToStatistics(0, model, selection);
    EXPECT_EQ(model.m_nMeshForcePrimitives, 0);

    pForce->FindProperty("Mesh:Include in model")->SetBool(true);
    pForce->Refresh();
    EXPECT_FALSE(pForce->IsIncludedWithMaterial());  // included, but material "None"
    pForce->FindProperty("Mesh:Material:Material")->SetInt(nBark);
    EXPECT_EQ(pForce->GetDrawMaterial(), nBark);
    EXPECT_TRUE(pForce->IsIncludedWithMaterial());

    pForce->AddToStatistics(0, model, selection);
    EXPECT_EQ(model.m_nMeshForcePrimitives, 12);
    EXPECT_EQ(selection.m_nMeshForcePrimitives, 0);
    EXPECT_TRUE(model.GetBounds().IsValid());
    pForce->SetSelected(true);
    pForce->AddToStatistics(0, model, selection);
    EXPECT_EQ(selection.m_nMeshForcePrimitives, 12);
    // A level the force does not have, and a hidden force, add nothing.
    pForce->AddToStatistics(9, model, selection);
    pForce->SetHidden(true);
    pForce->AddToStatistics(0, model, selection);
    EXPECT_EQ(model.m_nMeshForcePrimitives, 24);
}

TEST_F(ForceDisplayTest, MeshIndicatorRunsAlongFaceNormalsToBothDistances)
{
    CForceObject* pForce = MakeMeshForce(1.0f);
    pForce->FindProperty("Attenuation:Type")->SetInt(CForceObject::ATTENUATION_LINEAR);
    pForce->FindProperty("Attenuation:Distance")->SetFloat(4.0);
    pForce->FindProperty("Attenuation:Falloff distance")->SetFloat(2.0);
    pForce->Refresh();
    const float fOuter = pForce->GetOuterDistance(), fInner = pForce->GetInnerDistance();
    ASSERT_GT(fOuter, fInner);
    const std::vector<float>& v = pForce->GetAttenuationLines();
    // Two lines (four vertices of six floats) per triangle of the cube.
    ASSERT_EQ(v.size(), 12u * 4u * 6u);
    for (size_t i = 0; i < v.size(); i += 24)
    {
        const LumVector3 centre{v[i], v[i + 1], v[i + 2]};
        const LumVector3 inner{v[i + 6], v[i + 7], v[i + 8]};
        const LumVector3 outer{v[i + 18], v[i + 19], v[i + 20]};
        EXPECT_NEAR((inner - centre).Length(), fInner, 1e-4f);
        EXPECT_NEAR((outer - centre).Length(), fOuter, 1e-4f);
        // The centroid of a face of the cube lies on the face; the line leaves it outward.
        EXPECT_GT((outer - centre).Dot(centre), 0.0f);
        EXPECT_EQ(v[i + 5], 1.0f);
        EXPECT_EQ(v[i + 23], 0.0f);  // fades out at the outer distance
    }
    // Cached until the attenuation changes.
    EXPECT_EQ(&pForce->GetAttenuationLines(), &v);
}

}  // namespace
