#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/fbx/FbxScene.h"

namespace
{
void ExpectNear(const fbx::Vector3& a, const fbx::Vector3& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

// Global transforms are the local ones (scale, then X, Y, Z rotation, then translation) applied
// from the node up to the root; GetElements splits a matrix back into the same values, a
// mirrored one with a negative sign.
TEST(FbxScene, GlobalTransformsAndTheirElements)
{
    fbx::Scene scene;
    fbx::Node* pParent = scene.Create<fbx::Node>("parent");
    fbx::Node* pChild = scene.Create<fbx::Node>("child");
    scene.GetRootNode()->AddChild(pParent);
    pParent->AddChild(pChild);
    pParent->SetLclTranslation({10, 0, 0});
    pParent->SetLclRotation({0, 0, 90});
    pChild->SetLclTranslation({1, 0, 0});
    // The child's origin: (1, 0, 0) turned a quarter about Z, then moved by 10 along X.
    ExpectNear(pChild->EvaluateGlobalTransform().TransformPoint({0, 0, 0}), {10, 1, 0});
    ExpectNear(pChild->EvaluateGlobalTransform().TransformPoint({1, 0, 0}), {10, 2, 0});

    struct SCase
    {
        fbx::Vector3 t, r, s;
    } cases[] = {
        {{1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
        {{0, 0, 0}, {-45, 80, 170}, {2, 3, 4}},
        {{5, -5, 0}, {0, 0, 0}, {-1, 2, 2}},  // mirrored
    };
    for (const SCase& c : cases)
    {
        const fbx::Matrix4 m = fbx::Matrix4::FromTrs(c.t, c.r, c.s);
        fbx::Vector3 t, r, shear, s;
        double sign = 0.0;
        m.GetElements(t, r, shear, s, sign);
        ExpectNear(t, c.t);
        ExpectNear(shear, {0, 0, 0});
        const fbx::Matrix4 rebuilt = fbx::Matrix4::FromTrs(t, r, s);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(rebuilt.m[i], m.m[i], 1e-9) << i;
        EXPECT_EQ(sign, c.s.x < 0 ? -1.0 : 1.0);
    }
    // A quarter turn about Y folds Z into X (gimbal lock): the split still rebuilds the matrix.
    const fbx::Matrix4 locked = fbx::Matrix4::RotationEuler({30, 90, 0});
    fbx::Vector3 t, r, shear, s;
    double sign = 0.0;
    locked.GetElements(t, r, shear, s, sign);
    const fbx::Matrix4 rebuilt = fbx::Matrix4::RotationEuler(r);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rebuilt.m[i], locked.m[i], 1e-9) << i;
    // The inverse undoes the matrix.
    const fbx::Matrix4 m = fbx::Matrix4::FromTrs({1, 2, 3}, {10, 20, 30}, {2, 2, 2});
    const fbx::Matrix4 product = m * m.Inverse();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], fbx::Matrix4().m[i], 1e-12) << i;
}

// Typed links are connections in the order they were made; moving a child or replacing an
// attribute removes the old connection; a node cannot become its own ancestor.
TEST(FbxScene, LinksAreConnectionsInOrder)
{
    fbx::Scene scene;
    fbx::Node* a = scene.Create<fbx::Node>("a");
    fbx::Node* b = scene.Create<fbx::Node>("b");
    fbx::Mesh* pMesh = scene.Create<fbx::Mesh>("m");
    fbx::SurfacePhong* pMaterial = scene.Create<fbx::SurfacePhong>("mat");
    fbx::FileTexture* pTexture = scene.Create<fbx::FileTexture>("tex");
    EXPECT_TRUE(scene.GetRootNode()->AddChild(a));
    EXPECT_TRUE(a->AddChild(b));
    EXPECT_FALSE(b->AddChild(a));
    EXPECT_FALSE(a->AddChild(a));
    b->SetNodeAttribute(pMesh);
    EXPECT_EQ(b->AddMaterial(pMaterial), 0);
    EXPECT_EQ(b->AddMaterial(pMaterial), 0);  // listed once
    EXPECT_EQ(b->AddMaterial(nullptr), -1);
    EXPECT_FALSE(pMaterial->ConnectTexture("diffusecolor", pTexture));  // names are case-sensitive
    EXPECT_TRUE(pMaterial->ConnectTexture("DiffuseColor", pTexture));
    EXPECT_TRUE(scene.GetRootNode()->AddChild(b));  // moved up to the root

    const std::vector<fbx::Connection>& c = scene.GetConnections();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].m_pSource, a);
    EXPECT_EQ(c[1].m_pSource, pMesh);
    EXPECT_EQ(c[2].m_pSource, pMaterial);
    EXPECT_EQ(c[3].m_pSource, pTexture);
    EXPECT_EQ(c[3].m_sProperty, "DiffuseColor");
    EXPECT_EQ(c[4].m_pSource, b);
    EXPECT_EQ(c[4].m_pDestination, scene.GetRootNode());
    EXPECT_TRUE(a->GetChildren().empty());
    EXPECT_EQ(scene.FindObject(pMaterial->GetId()), pMaterial);
    EXPECT_EQ(scene.FindObject(0), scene.GetRootNode());
    EXPECT_EQ(scene.FindObject(99999), nullptr);
}

// A file holds the scene members and what is connected to what it holds; a material no node
// uses stays out. A skinned mesh gets one bind pose listing its node, its bones and their
// ancestors, and a second call makes none.
TEST(FbxScene, ObjectsInUseAndBindPoses)
{
    fbx::Scene scene;
    fbx::Node* pBoneRoot = scene.CreateInScene<fbx::Node>("Root");
    fbx::Node* pBone = scene.CreateInScene<fbx::Node>("Bone_2_Start");
    scene.GetRootNode()->AddChild(pBoneRoot);
    pBoneRoot->AddChild(pBone);
    pBoneRoot->SetLclTranslation({0, 0, 5});
    fbx::Node* pObject = scene.Create<fbx::Node>("trunk");
    scene.GetRootNode()->AddChild(pObject);
    fbx::Mesh* pMesh = scene.Create<fbx::Mesh>("trunk");
    pObject->SetNodeAttribute(pMesh);
    fbx::Skin* pSkin = scene.Create<fbx::Skin>("");
    fbx::Cluster* pCluster = scene.Create<fbx::Cluster>("");
    pCluster->SetLink(pBone);
    pSkin->AddCluster(pCluster);
    pMesh->AddDeformer(pSkin);
    fbx::SurfacePhong* pUnused = scene.Create<fbx::SurfacePhong>("unused");
    fbx::Node* pLoose = scene.Create<fbx::Node>("loose");

    const std::vector<const fbx::Object*> inUse = scene.GetObjectsInUse();
    auto holds = [&inUse](const fbx::Object* p) { return std::find(inUse.begin(), inUse.end(), p) != inUse.end(); };
    for (const fbx::Object* p : std::initializer_list<const fbx::Object*>{pBoneRoot, pBone, pObject, pMesh, pSkin, pCluster})
        EXPECT_TRUE(holds(p)) << p->GetName();
    EXPECT_FALSE(holds(pUnused));
    EXPECT_FALSE(holds(pLoose));
    EXPECT_FALSE(holds(scene.GetRootNode()));

    EXPECT_EQ(scene.CreateMissingBindPoses(), 1);
    EXPECT_EQ(scene.CreateMissingBindPoses(), 0);
    const fbx::Pose* pPose = nullptr;
    for (const auto& p : scene.GetObjects())
        if (p->GetType() == fbx::ObjectType::Pose)
            pPose = static_cast<const fbx::Pose*>(p.get());
    ASSERT_NE(pPose, nullptr);
    ASSERT_EQ(pPose->GetEntries().size(), 3u);
    EXPECT_TRUE(pPose->Contains(pObject));
    EXPECT_TRUE(pPose->Contains(pBone));
    EXPECT_TRUE(pPose->Contains(pBoneRoot));
    EXPECT_EQ(pPose->GetEntries()[2].m_matGlobal.m[14], 5.0);
}

// Polygons: material indices land at the polygon's place, texture indices fill the diffuse
// UV element's index array when it maps by corner through indices, an empty polygon is dropped.
TEST(FbxScene, PolygonsFillTheirLayerElements)
{
    fbx::Scene scene;
    fbx::Mesh* pMesh = scene.Create<fbx::Mesh>("m");
    pMesh->CreateLayer();
    auto* pMaterials = pMesh->CreateElement<fbx::LayerElementMaterial>("material");
    pMaterials->SetMappingMode(fbx::MappingMode::ByPolygon);
    pMaterials->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);
    auto* pUVs = pMesh->CreateElement<fbx::LayerElementUV>("uv0");
    pUVs->SetMappingMode(fbx::MappingMode::ByPolygonVertex);
    pUVs->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);
    pMesh->GetLayer(0)->SetMaterials(pMaterials);
    pMesh->GetLayer(0)->SetUVs(pUVs);
    pMesh->InitControlPoints(4);
    pMesh->BeginPolygon(2, -1, -1, false);
    for (int i : {0, 1, 2})
        pMesh->AddPolygon(i, 10 + i);
    pMesh->EndPolygon();
    pMesh->BeginPolygon(1, -1, -1, false);
    pMesh->EndPolygon();  // empty
    pMesh->BeginPolygon(1, -1, -1, false);
    for (int i : {0, 2, 3})
        pMesh->AddPolygon(i);
    pMesh->EndPolygon();
    EXPECT_EQ(pMesh->GetPolygonCount(), 2);
    EXPECT_EQ(pMesh->GetPolygonSize(1), 3);
    EXPECT_EQ(pMesh->GetPolygonStart(1), 3);
    EXPECT_EQ(pMesh->GetPolygonSize(2), -1);
    EXPECT_EQ(pMaterials->GetIndexArray(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(pUVs->GetIndexArray(), (std::vector<int32_t>{10, 11, 12}));

    // The knot count of a curve follows its form.
    fbx::NurbsCurve* pCurve = scene.Create<fbx::NurbsCurve>("c");
    pCurve->InitControlPoints(7, fbx::CurveForm::Open);
    EXPECT_EQ(pCurve->GetKnotCount(), 11);
    pCurve->InitControlPoints(7, fbx::CurveForm::Closed);
    EXPECT_EQ(pCurve->GetKnotCount(), 8);
    pCurve->InitControlPoints(7, fbx::CurveForm::Periodic);
    EXPECT_EQ(pCurve->GetKnotCount(), 14);
    EXPECT_FALSE(pCurve->IsRational());
}

// The time mode is the scene's own: frame times follow its rate, a custom rate included.
TEST(FbxScene, TimeModeBelongsToTheScene)
{
    fbx::Scene a, b;
    a.GetGlobalSettings().SetTimeMode(fbx::TimeMode::Custom, 24.0);
    EXPECT_EQ(b.GetGlobalSettings().m_eTimeMode, fbx::TimeMode::Frames30);
    EXPECT_EQ(a.GetGlobalSettings().GetFrameTime(24), fbx::kTicksPerSecond);
    EXPECT_EQ(b.GetGlobalSettings().GetFrameTime(30), fbx::kTicksPerSecond);
    b.GetGlobalSettings().SetTimeMode(fbx::TimeMode::NtscFullFrame);
    EXPECT_NEAR(b.GetGlobalSettings().GetFrameRate(), 29.97, 0.001);
    a.GetGlobalSettings().SetTimeMode(fbx::TimeMode::Custom, 0.0);
    EXPECT_EQ(a.GetGlobalSettings().GetFrameTime(5), 0);
}
