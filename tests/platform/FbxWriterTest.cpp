#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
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

// The property bytes of an array as the layout gives them, from one compression of the whole
// raw list: the reference for arrays taken in pieces.
template <class T>
std::string WholeArrayBytes(char cType, const std::vector<T>& values)
{
    const std::string raw(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    std::string payload = raw;
    uint32_t uiEncoding = 0;
    if (raw.size() > 128)
    {
        uLongf uiLength = compressBound(static_cast<uLong>(raw.size()));
        payload.assign(uiLength, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&payload[0]), &uiLength,
                            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 1),
                  Z_OK);
        payload.resize(uiLength);
        uiEncoding = 1;
    }
    std::string bytes(1, cType);
    for (uint32_t u : {static_cast<uint32_t>(values.size()), uiEncoding, static_cast<uint32_t>(payload.size())})
        bytes.append(reinterpret_cast<const char*>(&u), 4);
    return bytes + payload;
}

// Arrays are compressed a piece at a time, from memory or from a filler: the bytes equal one
// compression of the whole list, for lengths around the piece sizes (8192 doubles, 16384
// integers) and the raw limit, and for data that compresses well and badly.
TEST_F(FbxWriterTest, ArraysInPiecesEqualOneWholeCompression)
{
    for (const size_t uiCount : {size_t(0), size_t(16), size_t(17), size_t(8191), size_t(8192), size_t(8193),
                                 size_t(16385), size_t(70001)})
    {
        for (const bool bNoisy : {false, true})
        {
            uint32_t uiSeed = 12345;
            const auto next = [&uiSeed] { return uiSeed = uiSeed * 1103515245u + 12345u; };
            std::vector<double> reals(uiCount);
            std::vector<int32_t> ints(uiCount);
            for (size_t i = 0; i < uiCount; ++i)
            {
                reals[i] = bNoisy ? static_cast<double>(next()) / 7.0 : static_cast<double>(i % 5) * 0.25;
                ints[i] = bNoisy ? static_cast<int32_t>(next()) : static_cast<int32_t>(i / 3);
            }
            const std::string what = std::to_string(uiCount) + (bNoisy ? " noisy" : " plain");
            EXPECT_EQ(fbx::Record("A").AddArray(reals).m_sProperties, WholeArrayBytes('d', reals)) << what;
            EXPECT_EQ(fbx::Record("A").AddArray(ints).m_sProperties, WholeArrayBytes('i', ints)) << what;
            std::vector<std::pair<size_t, size_t>> pieces;
            const fbx::Record filled = fbx::Record("A").AddDoubleArray(
                uiCount, [&](size_t uiFirst, size_t uiValues, double* pOut) {
                    pieces.emplace_back(uiFirst, uiValues);
                    std::copy(reals.begin() + static_cast<std::ptrdiff_t>(uiFirst),
                              reals.begin() + static_cast<std::ptrdiff_t>(uiFirst + uiValues), pOut);
                });
            EXPECT_EQ(filled.m_sProperties, WholeArrayBytes('d', reals)) << what;
            // The pieces cover the list once, in order.
            size_t uiNext = 0;
            for (const auto& piece : pieces)
            {
                EXPECT_EQ(piece.first, uiNext) << what;
                uiNext += piece.second;
            }
            EXPECT_EQ(uiNext, uiCount) << what;
        }
    }
}

// A file handed to a sink in pieces has the bytes of the whole; a sink that refuses a piece
// ends the encoding there, false, with no piece after it; a version the layout cannot hold
// reaches the sink not at all.
TEST_F(FbxWriterTest, FilesGoToTheSinkInPieces)
{
    std::vector<fbx::Record> top;
    top.emplace_back("Big").AddRaw(std::string(600 * 1024, 'x'));
    for (int i = 0; i < 20000; ++i)
        top.emplace_back("Small").AddInt32(i);
    const std::string whole = Encode(top);
    std::string pieces;
    size_t uiPieces = 0;
    const fbx::ByteSink take = [&](const char* pData, size_t uiBytes) {
        pieces.append(pData, uiBytes);
        ++uiPieces;
        return true;
    };
    ASSERT_TRUE(fbx::EncodeBinary(top, 7400, take));
    EXPECT_EQ(pieces, whole);
    ASSERT_GT(uiPieces, 2u);

    for (const size_t uiRefused : {size_t(0), size_t(1), uiPieces - 1})
    {
        size_t uiCalls = 0;
        const fbx::ByteSink refuse = [&](const char*, size_t) { return uiCalls++ != uiRefused; };
        EXPECT_FALSE(fbx::EncodeBinary(top, 7400, refuse)) << uiRefused;
        EXPECT_EQ(uiCalls, uiRefused + 1) << uiRefused;
    }
    size_t uiCalls = 0;
    const fbx::ByteSink count = [&](const char*, size_t) { return ++uiCalls > 0; };
    EXPECT_FALSE(fbx::EncodeBinary(top, 7500, count));
    EXPECT_EQ(uiCalls, 0u);
}

// The last corner of every polygon is complemented in a corner list that spans several
// pieces: polygons of 3, 4 and 5 corners, some ending on a piece's last value.
TEST_F(FbxWriterTest, PolygonEndsAreMarkedAcrossPieces)
{
    fbx::Scene scene;
    fbx::Node* pNode = scene.Create<fbx::Node>("Grid");
    scene.GetRootNode()->AddChild(pNode);
    fbx::Mesh* pMesh = scene.Create<fbx::Mesh>("Grid");
    pNode->SetNodeAttribute(pMesh);
    pMesh->InitControlPoints(100);
    std::vector<int64_t> expected;
    int nCorner = 0;
    for (int nPolygon = 0; nCorner < 50000; ++nPolygon)
    {
        const int nSize = 3 + nPolygon % 3;
        pMesh->BeginPolygon(-1, -1, -1, false);
        for (int k = 0; k < nSize; ++k, ++nCorner)
        {
            pMesh->AddPolygon(nCorner % 100);
            expected.push_back(k + 1 == nSize ? ~(nCorner % 100) : nCorner % 100);
        }
        pMesh->EndPolygon();
    }
    std::string bytes;
    ASSERT_TRUE(fbx::WriteBinary(scene, fbx::WriteOptions(), bytes));
    SFbxFile file;
    std::string error;
    ASSERT_TRUE(WalkFbx(bytes, file, error)) << error;
    const SFbxRecord* pGeometry = file.m_Top.Find("Objects")->Find("Geometry");
    ASSERT_NE(pGeometry, nullptr);
    const SFbxRecord* pCorners = pGeometry->Find("PolygonVertexIndex");
    ASSERT_NE(pCorners, nullptr);
    EXPECT_EQ(pCorners->m_vecProperties.at(0).m_vecInts, expected);
}

// A scene written for the last time gives up its meshes' arrays as they are encoded: the
// file has the bytes of a plain write, in both versions.
TEST_F(FbxWriterTest, ReleasingWriteGivesThePlainBytes)
{
    for (const int nVersion : {fbx::kVersion74, fbx::kVersion73})
    {
        fbx::WriteOptions options;
        options.m_nVersion = nVersion;
        SSampleScene plain;
        std::string expected;
        ASSERT_TRUE(fbx::WriteBinary(plain.scene, options, expected));
        SSampleScene released;
        std::string bytes;
        const fbx::ByteSink take = [&bytes](const char* pData, size_t uiBytes) {
            bytes.append(pData, uiBytes);
            return true;
        };
        ASSERT_TRUE(fbx::WriteBinaryReleasing(released.scene, options, take));
        EXPECT_EQ(bytes, expected) << nVersion;
        const fbx::Mesh* pMesh = static_cast<const fbx::Mesh*>(released.pTrunk->GetNodeAttribute());
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->GetControlPointsCount(), 0);
    }
}

// Elements indexed alike may hold one index array: the file is the same as with a copy in
// each, and a sharing element reads and writes the array it shares.
TEST_F(FbxWriterTest, SharedIndexArraysWriteAsCopies)
{
    const auto write = [](bool bShared) {
        fbx::Scene scene;
        fbx::Node* pNode = scene.Create<fbx::Node>("Card");
        scene.GetRootNode()->AddChild(pNode);
        fbx::Mesh* pMesh = scene.Create<fbx::Mesh>("Card");
        pNode->SetNodeAttribute(pMesh);
        pMesh->CreateLayer();
        auto* pUVs = pMesh->CreateElement<fbx::LayerElementUV>("uv0");
        auto* pNormals = pMesh->CreateElement<fbx::LayerElementNormal>("normal");
        for (fbx::LayerElement* p : std::initializer_list<fbx::LayerElement*>{pUVs, pNormals})
        {
            p->SetMappingMode(fbx::MappingMode::ByPolygonVertex);
            p->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);
        }
        pMesh->GetLayer(0)->SetUVs(pUVs);
        pMesh->GetLayer(0)->SetNormals(pNormals);
        if (bShared)
            pNormals->ShareIndexArray(pUVs);
        pMesh->InitControlPoints(4);
        for (int i = 0; i < 4; ++i)
        {
            pUVs->GetDirectArray().push_back({0.25 * i, 0.5});
            pNormals->GetDirectArray().push_back({0, 0, 1, 1});
        }
        pMesh->BeginPolygon(-1, -1, -1, false);
        for (int i : {0, 1, 2, 3})
        {
            pMesh->AddPolygon(i, 3 - i);
            if (!bShared)
                pNormals->GetIndexArray().push_back(3 - i);
        }
        pMesh->EndPolygon();
        EXPECT_EQ(pNormals->GetIndexArray(), (std::vector<int32_t>{3, 2, 1, 0}));
        std::string bytes;
        EXPECT_TRUE(fbx::WriteBinary(scene, fbx::WriteOptions(), bytes));
        return bytes;
    };
    EXPECT_EQ(write(true), write(false));

    fbx::LayerElementUV a("a"), b("b");
    b.ShareIndexArray(&a);
    b.GetIndexArray().push_back(7);
    EXPECT_EQ(a.GetIndexArray(), std::vector<int32_t>{7});
    b.ShareIndexArray(&b);
    EXPECT_TRUE(b.GetIndexArray().empty());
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
        ASSERT_EQ(mesh.GetDeformers().size(), 2u);
        ASSERT_EQ(mesh.GetDeformers()[0]->GetType(), fbx::ObjectType::Skin);
        const auto& skin = static_cast<const fbx::Skin&>(*mesh.GetDeformers()[0]);
        // The vertex cache comes back from the file's own records, with its cache.
        ASSERT_EQ(mesh.GetDeformers()[1]->GetType(), fbx::ObjectType::VertexCacheDeformer);
        const auto& cached = static_cast<const fbx::VertexCacheDeformer&>(*mesh.GetDeformers()[1]);
        EXPECT_EQ(cached.GetName(), "Trunk");
        EXPECT_FALSE(cached.m_bActive);
        ASSERT_NE(cached.GetCache(), nullptr);
        EXPECT_EQ(cached.GetCache()->GetCacheFileFormat(), fbx::CacheFileFormat::Unknown);
        std::string relative, absolute;
        cached.GetCache()->GetCacheFileName(relative, absolute);
        EXPECT_EQ(relative, "tree_fpc/Trunk/Trunk.pc2");
        EXPECT_EQ(absolute, "/out/tree_fpc/Trunk/Trunk.pc2");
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

namespace
{
void PutU32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

uint32_t GetU32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// One more top-level record, "Thumbnail", after the header, whose one property is an array
// of type 'c' (raw or zlib-compressed).
void AddCharArray(std::vector<fbx::Record>& top, bool bCompressed)
{
    std::string values;
    for (int i = 0; i < 300; ++i)
        values += static_cast<char>(i % 7);
    std::string data = values;
    if (bCompressed)
    {
        uLongf nOut = compressBound(values.size());
        data.resize(nOut);
        EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&data[0]), &nOut, reinterpret_cast<const Bytef*>(values.data()),
                           values.size()),
                  Z_OK);
        data.resize(nOut);
    }
    fbx::Record thumbnail("Thumbnail");
    std::string property(13, '\0');
    property[0] = 'c';
    PutU32(property, 1, static_cast<uint32_t>(values.size()));
    PutU32(property, 5, bCompressed ? 1 : 0);
    PutU32(property, 9, static_cast<uint32_t>(data.size()));
    thumbnail.m_sProperties = property + data;
    thumbnail.m_uiPropertyCount = 1;
    top.insert(top.begin() + 1, thumbnail);
}

// The first compressed array of the records (depth first) made undecodable: its first
// deflate block gets the reserved block type, its lengths unchanged.
bool DamageCompressedArray(std::vector<fbx::Record>& records)
{
    for (fbx::Record& record : records)
    {
        std::string& p = record.m_sProperties;
        if (p.size() > 16 && std::string("dfil").find(p[0]) != std::string::npos && GetU32(p, 5) == 1)
        {
            p[13 + 2] = '\x07';
            return true;
        }
        if (DamageCompressedArray(record.m_vecChildren))
            return true;
    }
    return false;
}

std::string EncodeChanged(const fbx::Scene& scene, void (*change)(std::vector<fbx::Record>&, bool), bool bArgument)
{
    std::vector<fbx::Record> top = fbx::BuildRecords(scene, fbx::WriteOptions());
    change(top, bArgument);
    return Encode(top);
}
}  // namespace

// Arrays of type 'c' are read raw and compressed, as other readers of the format do; a
// compressed array that does not inflate is reported, not dropped with its object, also when
// the bytes after the header's name are damaged (assimp reads such a file as binary).
TEST_F(FbxWriterTest, ArraysAreCheckedByTypeAndInflation)
{
    SSampleScene sample;
    const auto damage = [](std::vector<fbx::Record>& top, bool) { EXPECT_TRUE(DamageCompressedArray(top)); };
    std::string damagedHeader = EncodeChanged(sample.scene, damage, false);
    damagedHeader[21] = '[';
    const struct
    {
        const char* m_pszName;
        std::string m_sBytes;
        const char* m_pszError;  // null: read
    } kCases[] = {
        {"raw_char_array.fbx", EncodeChanged(sample.scene, AddCharArray, false), nullptr},
        {"compressed_char_array.fbx", EncodeChanged(sample.scene, AddCharArray, true), nullptr},
        {"damaged_geometry.fbx", EncodeChanged(sample.scene, damage, false),
         "the file is damaged (a compressed array does not inflate to its count)"},
        {"damaged_header.fbx", damagedHeader, "the file is damaged (its binary header)"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        WriteFileBytes(PathOf(c.m_pszName), c.m_sBytes);
        fbx::Scene scene;
        std::string error;
        EXPECT_EQ(fbx::ReadFile(PathOf(c.m_pszName), scene, error), c.m_pszError == nullptr) << error;
        if (c.m_pszError != nullptr)
        {
            EXPECT_EQ(error, c.m_pszError);
            continue;
        }
        int nMeshes = 0;
        for (const auto& p : scene.GetObjects())
            nMeshes += p->GetType() == fbx::ObjectType::Mesh;
        EXPECT_EQ(nMeshes, 1);
    }
}
