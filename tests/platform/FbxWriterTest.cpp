#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/fbx/FbxReader.h"
#include "platform/fbx/FbxRecord.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxWriter.h"
#include "tests/support/FbxRecordWalker.h"
#include "tests/support/TestFiles.h"

namespace
{
using FbxWriterTest = SylvaFileTest;

std::string Encode(const std::vector<fbx::Record>& top, int nVersion = 7400)
{
    std::string bytes;
    EXPECT_TRUE(fbx::EncodeBinary(top, nVersion, bytes));
    return bytes;
}

// A scene with one object of every kind the writer knows: a two-material mesh with normals,
// texture coordinates and colours, a textured material, a two-bone skin, a camera, a curve,
// a vertex cache and an animation stack that moves the camera.
struct SSampleScene
{
    fbx::Scene scene;
    fbx::Node* pTrunk = nullptr;
    fbx::Node* pRootBone = nullptr;
    fbx::Node* pTipBone = nullptr;

    SSampleScene()
    {
        scene.GetGlobalSettings().SetTimeMode(fbx::TimeMode::Frames24);
        scene.GetGlobalSettings().m_nTimeSpanStop = 2 * fbx::kTicksPerSecond;
        fbx::Node* pRoot = scene.GetRootNode();
        pRootBone = scene.CreateInScene<fbx::Node>("Root");
        pTipBone = scene.CreateInScene<fbx::Node>("Bone_2_End");
        pRoot->AddChild(pRootBone);
        pRootBone->AddChild(pTipBone);
        pTipBone->SetLclTranslation({0, 0, 2});
        for (fbx::Node* p : {pRootBone, pTipBone})
        {
            fbx::Skeleton* pSkeleton = scene.CreateInScene<fbx::Skeleton>("");
            pSkeleton->SetSkeletonType(p == pRootBone ? fbx::SkeletonType::Root : fbx::SkeletonType::LimbNode);
            p->SetNodeAttribute(pSkeleton);
        }

        pTrunk = scene.Create<fbx::Node>("Trunk");
        pRoot->AddChild(pTrunk);
        fbx::Mesh* pMesh = scene.Create<fbx::Mesh>("Trunk");
        pMesh->CreateLayer();
        auto* pMaterials = pMesh->CreateElement<fbx::LayerElementMaterial>("material");
        auto* pNormals = pMesh->CreateElement<fbx::LayerElementNormal>("normal");
        auto* pUVs = pMesh->CreateElement<fbx::LayerElementUV>("uv0");
        auto* pColors = pMesh->CreateElement<fbx::LayerElementVertexColor>("color");
        pMaterials->SetMappingMode(fbx::MappingMode::ByPolygon);
        pMaterials->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);
        for (fbx::LayerElement* p : std::initializer_list<fbx::LayerElement*>{pNormals, pUVs, pColors})
        {
            p->SetMappingMode(fbx::MappingMode::ByPolygonVertex);
            p->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);
        }
        fbx::Layer& layer = *pMesh->GetLayer(0);
        layer.SetMaterials(pMaterials);
        layer.SetNormals(pNormals);
        layer.SetUVs(pUVs);
        layer.SetVertexColors(pColors);
        pMesh->InitControlPoints(5);
        const fbx::Vector4 points[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 2, 1}, {0, 0, 2, 1}, {0.5, 0, 3, 1}};
        std::copy(std::begin(points), std::end(points), pMesh->GetControlPoints());
        for (const fbx::Vector4& p : points)
        {
            pNormals->GetDirectArray().push_back({0, -1, 0, 1});
            pUVs->GetDirectArray().push_back({p.x, p.z / 3});
            pColors->GetDirectArray().push_back({1, 0.5, 0.25, 1});
        }
        pTrunk->SetNodeAttribute(pMesh);
        fbx::SurfacePhong* pBark = scene.Create<fbx::SurfacePhong>("Bark_Mat");
        fbx::SurfacePhong* pMoss = scene.Create<fbx::SurfacePhong>("Moss_Mat");
        fbx::FileTexture* pTexture = scene.Create<fbx::FileTexture>("Bark_Mat_Color");
        pTexture->SetFileName("Bark.png");
        pTexture->SetRelativeFileName("Bark.png");
        pBark->ConnectTexture("DiffuseColor", pTexture);
        const int nBark = pTrunk->AddMaterial(pBark);
        const int nMoss = pTrunk->AddMaterial(pMoss);
        const std::vector<std::vector<int>> polygons = {{0, 1, 2, 3}, {3, 2, 4}};
        for (size_t f = 0; f < polygons.size(); ++f)
        {
            pMesh->BeginPolygon(f == 0 ? nBark : nMoss, -1, -1, false);
            for (int i : polygons[f])
            {
                pMesh->AddPolygon(i, i);
                pNormals->GetIndexArray().push_back(i);
                pColors->GetIndexArray().push_back(i);
            }
            pMesh->EndPolygon();
        }

        fbx::Skin* pSkin = scene.Create<fbx::Skin>("");
        for (fbx::Node* pBone : {pRootBone, pTipBone})
        {
            fbx::Cluster* pCluster = scene.Create<fbx::Cluster>("");
            pCluster->SetLink(pBone);
            pCluster->SetTransformLinkMatrix(pBone->EvaluateGlobalTransform());
            for (int i = 0; i < 5; ++i)
                pCluster->AddControlPointIndex(i, pBone == pRootBone ? 1.0 - points[i].z / 3 : points[i].z / 3);
            pSkin->AddCluster(pCluster);
        }
        pMesh->AddDeformer(pSkin);
        fbx::VertexCacheDeformer* pDeformer = scene.CreateInScene<fbx::VertexCacheDeformer>("Trunk");
        fbx::Cache* pCache = scene.CreateInScene<fbx::Cache>("Trunk");
        pCache->SetCacheFileName("tree_fpc/Trunk/Trunk.pc2", "/out/tree_fpc/Trunk/Trunk.pc2");
        pDeformer->SetCache(pCache);
        pMesh->AddDeformer(pDeformer);

        fbx::Node* pSpine = scene.Create<fbx::Node>("Trunk_Spine");
        fbx::NurbsCurve* pCurve = scene.Create<fbx::NurbsCurve>("Trunk_Spine");
        pCurve->InitControlPoints(4, fbx::CurveForm::Open);
        for (int k = 0; k < 4; ++k)
            pCurve->GetControlPoints()[k] = {0, 0, static_cast<double>(k), 1};
        for (int j = 4; j < 8; ++j)
            pCurve->GetKnotVector()[j] = 1;
        pSpine->SetNodeAttribute(pCurve);
        pRoot->AddChild(pSpine);

        fbx::Node* pView = scene.Create<fbx::Node>("View");
        fbx::Camera* pCamera = scene.Create<fbx::Camera>("View");
        pCamera->m_dFieldOfView = 40.0;
        pCamera->m_dAspectWidth = 16.0;
        pCamera->m_dAspectHeight = 9.0;
        pCamera->m_dNearPlane = 0.5;
        pCamera->m_dFarPlane = 900.0;
        pView->SetNodeAttribute(pCamera);
        pView->SetLclTranslation({0, -10, 1});
        pRoot->AddChild(pView);

        fbx::AnimStack* pStack = scene.CreateInScene<fbx::AnimStack>("Take 001");
        pStack->m_nLocalStop = 2 * fbx::kTicksPerSecond;
        fbx::AnimLayer* pLayer = scene.Create<fbx::AnimLayer>("BaseLayer");
        pStack->AddLayer(pLayer);
        fbx::AnimCurveNode* pCurveNode = scene.Create<fbx::AnimCurveNode>("T");
        pCurveNode->SetTarget(pView, "Lcl Translation");
        fbx::AnimCurve* pKeys = scene.Create<fbx::AnimCurve>("");
        pKeys->AddKey(0, 0.0f);
        pKeys->AddKey(2 * fbx::kTicksPerSecond, 4.0f);
        EXPECT_FALSE(pKeys->AddKey(fbx::kTicksPerSecond, 1.0f));  // keys ascend
        for (const char* pszChannel : {"d|X", "d|Y", "d|Z"})
            pCurveNode->SetChannel(pszChannel, 0.0, std::string(pszChannel) == "d|X" ? pKeys : nullptr);
        pLayer->AddCurveNode(pCurveNode);
        scene.CreateMissingBindPoses();
    }
};

// The records of a parent record, by name.
std::map<std::string, int> CountNames(const SFbxRecord& record)
{
    std::map<std::string, int> counts;
    for (const SFbxRecord& child : record.m_vecChildren)
        ++counts[child.m_sName];
    return counts;
}
}  // namespace

// The zero records of the layout: after every child list and after a record with neither
// properties nor children unless it ends its list (or is marked to always get one); arrays
// above 128 bytes are compressed and come back at their length.
TEST_F(FbxWriterTest, RecordsAndTheirZeroRecords)
{
    struct SCase
    {
        const char* what;
        bool bProperties, bChildren, bLast, bAlwaysBlock;
        size_t uiBytes;  // of the tested record: 13 + name + properties + children + zero record
    } cases[] = {
        {"properties only", true, false, false, false, 13 + 1 + 5},
        {"nothing, not last", false, false, false, false, 13 + 1 + 13},
        {"nothing, last", false, false, true, false, 13 + 1},
        {"children", false, true, true, false, 13 + 1 + (13 + 1 + 5) + 13},
        {"always block, last", true, false, true, true, 13 + 1 + 5},
        {"always block, not last", true, false, false, true, 13 + 1 + 5 + 13},
    };
    for (const SCase& c : cases)
    {
        fbx::Record parent("P");
        fbx::Record& tested = parent.AddChild("T");
        if (c.bProperties)
            tested.AddInt32(7);
        if (c.bChildren)
            tested.AddChild("K").AddInt32(1);
        tested.m_bAlwaysBlock = c.bAlwaysBlock;
        if (!c.bLast)
            parent.AddChild("Z").AddInt32(2);
        const std::string bytes = Encode({parent});
        SFbxFile file;
        std::string error;
        ASSERT_TRUE(WalkFbx(bytes, file, error)) << c.what << ": " << error;
        // The parent's child list starts after its 13-byte header and name "P".
        uint32_t uiEnd = 0;
        std::memcpy(&uiEnd, bytes.data() + 27 + 14, 4);
        EXPECT_EQ(uiEnd - (27 + 14), c.uiBytes) << c.what;
    }

    std::vector<double> small(16, 1.5), large(17, 2.5);
    fbx::Record arrays("A");
    arrays.AddArray(small).AddArray(large);
    const std::string bytes = Encode({arrays});
    SFbxFile file;
    std::string error;
    ASSERT_TRUE(WalkFbx(bytes, file, error)) << error;
    const SFbxRecord& a = file.m_Top.m_vecChildren[0];
    EXPECT_EQ(a.m_vecProperties[0].m_vecReals, small);
    EXPECT_EQ(a.m_vecProperties[1].m_vecReals, large);
    uint32_t uiEncoding = 0;
    const size_t uiFirst = 27 + 13 + 1 + 1;  // header, record header, name, type code
    std::memcpy(&uiEncoding, bytes.data() + uiFirst + 4, 4);
    EXPECT_EQ(uiEncoding, 0u);  // 128 bytes stay raw
    std::memcpy(&uiEncoding, bytes.data() + uiFirst + 12 + 128 + 1 + 4, 4);
    EXPECT_EQ(uiEncoding, 1u);

    // Versions with 64-bit offsets, or before 7.1, are refused.
    std::string out = "x";
    EXPECT_FALSE(fbx::EncodeBinary({arrays}, 7500, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(fbx::EncodeBinary({arrays}, 6100, out));
}

// A scene of every kind of object is written in a layout the walker accepts, in both file
// versions, and assimp reads back its nodes, corners, materials, texture names, weights, camera
// and axis settings.
TEST_F(FbxWriterTest, SceneReadsBackThroughAssimp)
{
    SSampleScene sample;
    for (int nVersion : {fbx::kVersion74, fbx::kVersion73})
    {
        fbx::WriteOptions options;
        options.m_nVersion = nVersion;
        std::string bytes;
        ASSERT_TRUE(fbx::WriteBinary(sample.scene, options, bytes));
        SFbxFile file;
        std::string error;
        ASSERT_TRUE(WalkFbx(bytes, file, error)) << error;
        EXPECT_EQ(file.m_uiVersion, static_cast<uint32_t>(nVersion));
        const SFbxRecord* pHeader = file.m_Top.Find("FBXHeaderExtension");
        ASSERT_NE(pHeader, nullptr);
        EXPECT_EQ(pHeader->Find("FBXVersion")->m_vecProperties[0].m_nInt, nVersion);

        const SFbxRecord* pObjects = file.m_Top.Find("Objects");
        ASSERT_NE(pObjects, nullptr);
        const std::map<std::string, int> counts = CountNames(*pObjects);
        // Trunk, View, spine and two bones; two geometries and a curve; two skeletons and a
        // camera; skin, two clusters and the cache deformer.
        EXPECT_EQ(counts.at("Model"), 5);
        EXPECT_EQ(counts.at("Geometry"), 2);
        EXPECT_EQ(counts.at("NodeAttribute"), 3);
        EXPECT_EQ(counts.at("Deformer"), 4);
        EXPECT_EQ(counts.at("Material"), 2);
        EXPECT_EQ(counts.at("Texture"), 1);
        EXPECT_EQ(counts.at("Pose"), 1);
        EXPECT_EQ(counts.at("Cache"), 1);
        EXPECT_EQ(counts.at("AnimationStack"), 1);
        EXPECT_EQ(counts.at("AnimationLayer"), 1);
        EXPECT_EQ(counts.at("AnimationCurveNode"), 1);
        EXPECT_EQ(counts.at("AnimationCurve"), 1);
        // The curve keeps its knots.
        for (const SFbxRecord* pGeometry : pObjects->FindAll("Geometry"))
        {
            if (pGeometry->Text(2) == "NurbsCurve")
            {
                EXPECT_EQ(pGeometry->Find("KnotVector")->m_vecProperties[0].m_vecReals,
                          (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
            }
        }

        const std::string path = PathOf("scene" + std::to_string(nVersion) + ".fbx");
        WriteFileBytes(path, bytes);
        fbx::Scene back;
        ASSERT_TRUE(fbx::ReadFile(path, back, error)) << error;
        EXPECT_EQ(back.GetGlobalSettings().m_Axes, fbx::AxisSystem::Max());
        EXPECT_EQ(back.GetGlobalSettings().m_eTimeMode, fbx::TimeMode::Frames24);

        std::map<std::string, const fbx::Node*> nodes;
        for (const auto& p : back.GetObjects())
            if (p->GetType() == fbx::ObjectType::Node)
                nodes[p->GetName()] = static_cast<const fbx::Node*>(p.get());
        ASSERT_EQ(nodes.count("Trunk"), 1u);
        ASSERT_EQ(nodes.count("Bone_2_End"), 1u);
        EXPECT_EQ(nodes.at("Bone_2_End")->GetParent()->GetName(), "Root");
        const fbx::Node& trunk = *nodes.at("Trunk");
        ASSERT_EQ(trunk.GetMaterials().size(), 2u);
        EXPECT_EQ(trunk.GetMaterials()[0]->GetName(), "Bark_Mat");
        ASSERT_NE(trunk.GetMaterials()[0]->GetTexture("DiffuseColor"), nullptr);
        EXPECT_EQ(trunk.GetMaterials()[0]->GetTexture("DiffuseColor")->m_sRelativeFileName, "Bark.png");
        ASSERT_NE(trunk.GetNodeAttribute(), nullptr);
        ASSERT_EQ(trunk.GetNodeAttribute()->GetType(), fbx::ObjectType::Mesh);
        const auto& mesh = static_cast<const fbx::Mesh&>(*trunk.GetNodeAttribute());
        EXPECT_EQ(mesh.GetPolygonCount(), 2);
        EXPECT_EQ(mesh.GetPolygonVertices().size(), 7u);  // one control point per corner

        // Every corner's weights add up to 1, the fractions written for its point.
        std::vector<double> sums(static_cast<size_t>(mesh.GetControlPointsCount()), 0.0);
        ASSERT_EQ(mesh.GetDeformers().size(), 1u);
        const auto& skin = static_cast<const fbx::Skin&>(*mesh.GetDeformers()[0]);
        EXPECT_EQ(skin.GetClusters().size(), 2u);
        for (const fbx::Cluster* pCluster : skin.GetClusters())
        {
            for (size_t i = 0; i < pCluster->GetControlPointIndices().size(); ++i)
                sums[static_cast<size_t>(pCluster->GetControlPointIndices()[i])] += pCluster->GetControlPointWeights()[i];
            if (pCluster->GetLink()->GetName() == "Bone_2_End")
                for (size_t i = 0; i < pCluster->GetControlPointIndices().size(); ++i)
                {
                    const int nPoint = pCluster->GetControlPointIndices()[i];
                    EXPECT_NEAR(pCluster->GetControlPointWeights()[i], mesh.GetControlPointArray()[nPoint].z / 3, 1e-6);
                }
        }
        for (double sum : sums)
            EXPECT_NEAR(sum, 1.0, 1e-6);

        ASSERT_EQ(nodes.count("View"), 1u);
        ASSERT_NE(nodes.at("View")->GetNodeAttribute(), nullptr);
        ASSERT_EQ(nodes.at("View")->GetNodeAttribute()->GetType(), fbx::ObjectType::Camera);
        const auto& camera = static_cast<const fbx::Camera&>(*nodes.at("View")->GetNodeAttribute());
        EXPECT_NEAR(camera.GetAspectRatio(), 16.0 / 9.0, 1e-5);
        EXPECT_NEAR(camera.m_dFieldOfView, 40.0, 1e-4);
        EXPECT_NEAR(camera.m_dNearPlane, 0.5, 1e-6);
        EXPECT_NEAR(camera.m_dFarPlane, 900.0, 1e-3);
        // The animation comes back with its length.
        int nStacks = 0;
        for (const auto& p : back.GetObjects())
            if (p->GetType() == fbx::ObjectType::AnimStack)
            {
                ++nStacks;
                EXPECT_EQ(static_cast<const fbx::AnimStack&>(*p).m_nLocalStop, 2 * fbx::kTicksPerSecond);
            }
        EXPECT_EQ(nStacks, 1);
        EXPECT_EQ(RunTool({"assimp", "info", path}), 0);
    }
}

// Names lose their NUL and control bytes, so the class separator stands once in each name.
TEST_F(FbxWriterTest, NamesLoseControlBytes)
{
    EXPECT_EQ(fbx::CleanName(std::string("Ba\0\1rk\t\x7f_Mat\xc3\xa9", 14)), "Bark_Mat\xc3\xa9");
    fbx::Scene scene;
    fbx::Node* pNode = scene.Create<fbx::Node>(std::string("odd\0\1name\n", 11));
    scene.GetRootNode()->AddChild(pNode);
    std::string bytes;
    ASSERT_TRUE(fbx::WriteBinary(scene, fbx::WriteOptions(), bytes));
    SFbxFile file;
    std::string error;
    ASSERT_TRUE(WalkFbx(bytes, file, error)) << error;
    const SFbxRecord* pModel = file.m_Top.Find("Objects")->Find("Model");
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(pModel->Text(1), std::string("oddname\0\1Model", 14));
    EXPECT_EQ(fbx::FileVersionFromText("FBX201300"), fbx::kVersion73);
    EXPECT_EQ(fbx::FileVersionFromText(""), fbx::kVersion74);
}

// Files that are not FBX, or cut short, are reported, never a crash.
TEST_F(FbxWriterTest, UnreadableFilesAreReported)
{
    SSampleScene sample;
    std::string bytes;
    ASSERT_TRUE(fbx::WriteBinary(sample.scene, fbx::WriteOptions(), bytes));
    struct SCase
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"missing.fbx", ""},
        {"text.fbx", "not an fbx file\n"},
        {"half.fbx", bytes.substr(0, bytes.size() / 2)},
        {"header.fbx", bytes.substr(0, 40)},
    };
    for (const SCase& c : cases)
    {
        if (!c.bytes.empty())
            WriteFileBytes(PathOf(c.name), c.bytes);
        fbx::Scene scene;
        std::string error;
        EXPECT_FALSE(fbx::ReadFile(PathOf(c.name), scene, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        SFbxFile file;
        if (!c.bytes.empty())
        {
            EXPECT_FALSE(WalkFbx(c.bytes, file, error)) << c.name;
        }
    }
}
