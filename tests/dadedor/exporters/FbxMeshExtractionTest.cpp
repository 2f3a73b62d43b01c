// FBX scenes as mesh levels: the loader's preparation (axes, triangulation, texture report,
// load once) and the extraction (node choice, anchors and their groups, merging, defaults,
// skinning), on small scenes written by the program's FBX writer, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dadedor/assets/MeshLoading.h"
#include "dadedor/assets/MeshLod.h"
#include "dadedor/document/FbxSampleScenes.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "platform/fbx/FbxScene.h"
#include "tests/support/TestFiles.h"

namespace
{
using namespace FbxSampleScenes;
using FbxMeshExtractionTest = SylvaFileTest;

// The level that a loader of the file gives for the level file name (path plus suffix).
SMeshLod Extract(const std::string& path, const std::string& suffix = std::string())
{
    SMeshLod level;
    level.m_sFilename = path + suffix;
    CFbxSceneHolder holder;
    OpenFbxScene(holder, path, false);
    EXPECT_TRUE(holder.m_pLoader->LoadFile()) << path << ": " << holder.m_pLoader->GetError();
    holder.m_pLoader->ExtractMesh(level);
    return level;
}

void Write(fbx::Scene& scene, const std::string& path, const fbx::AxisSystem& axes = fbx::AxisSystem::Max(),
           double dUnit = 1.0)
{
    ASSERT_TRUE(WriteScene(scene, axes, dUnit, path));
}

// Every index names a vertex of the level, and every value is finite.
void ExpectSound(const SMeshLod& level, const std::string& what)
{
    for (uint32_t i : level.m_vIndices)
        ASSERT_LT(i, level.m_vVertices.size()) << what;
    for (const SMeshVertex& v : level.m_vVertices)
        for (int k = 0; k < 37; ++k)
            ASSERT_TRUE(std::isfinite(v.Data()[k])) << what;
}

float Extent(const SMeshLod& level, int nAxis)
{
    float fMin = 1e30f, fMax = -1e30f;
    for (const SMeshVertex& v : level.m_vVertices)
    {
        fMin = std::min(fMin, v.m_afPosition[nAxis]);
        fMax = std::max(fMax, v.m_afPosition[nAxis]);
    }
    return fMax - fMin;
}
}  // namespace

// The node choice, the anchors and their groups, and the vertex merging, one scene each.
TEST_F(FbxMeshExtractionTest, NodeChoiceAnchorsAndMerging)
{
    const fbx::Vector3 unit{1.0, 1.0, 1.0};
    struct SCase
    {
        const char* m_pszWhat;
        std::function<void(fbx::Scene&)> m_fnBuild;
        const char* m_pszSuffix;
        size_t m_uiVertices;
        size_t m_uiIndices;
        std::vector<int32_t> m_vGroups;  // of the anchors, in order
    };
    const SCase kCases[] = {
        {"three meshes, no suffix",
         [&](fbx::Scene& s) {
             AddMesh(s, nullptr, Box("Trunk", {0, 0, 0}, unit));
             AddMesh(s, nullptr, Box("Leaf01", {2, 0, 0}, unit));
             AddMesh(s, nullptr, Box("Leaf02", {4, 0, 0}, unit));
         },
         "", 72, 108, {}},
        {"#LEAF01 takes Leaf01 and the meshes below it",
         [&](fbx::Scene& s) {
             AddMesh(s, nullptr, Box("Trunk", {0, 0, 0}, unit));
             fbx::Node* pLeaf = AddMesh(s, nullptr, Box("Leaf01", {2, 0, 0}, unit));
             AddMesh(s, pLeaf, Quad("Twig", {0, 0, 0}, 1.0));
             AddMesh(s, nullptr, Box("Leaf02", {4, 0, 0}, unit));
         },
         "#LEAF01", 28, 42, {}},
        {"a name that matches nothing keeps the anchors",
         [&](fbx::Scene& s) {
             AddMesh(s, nullptr, Box("Trunk", {0, 0, 0}, unit));
             AddMesh(s, nullptr, Marker("anchor_1"));
         },
         "#Branch", 0, 0, {1}},
        {"Anchor_3 and leafINSTANCE are anchors; an anchor with children is geometry",
         [&](fbx::Scene& s) {
             AddMesh(s, nullptr, Marker("Anchor_3"));
             AddMesh(s, nullptr, Marker("leafINSTANCE"));
             fbx::Node* pParent = AddMesh(s, nullptr, Marker("anchor"));
             AddMesh(s, pParent, Marker("Tip"));
         },
         "", 6, 6, {1, 1}},
        {"groups Bark, Bark, none",
         [&](fbx::Scene& s) {
             SMeshShape bark = Marker("anchor_a");
             bark.m_sMaterial = "Bark";
             AddMesh(s, nullptr, bark);
             bark.m_sName = "anchor_b";
             AddMesh(s, nullptr, bark);
             AddMesh(s, nullptr, Marker("anchor_c"));
         },
         "", 0, 0, {1, 1, 2}},
        {"groups Bark, none, Bark",
         [&](fbx::Scene& s) {
             SMeshShape bark = Marker("anchor_a");
             bark.m_sMaterial = "Bark";
             AddMesh(s, nullptr, bark);
             AddMesh(s, nullptr, Marker("anchor_b"));
             bark.m_sName = "anchor_c";
             AddMesh(s, nullptr, bark);
         },
         "", 0, 0, {1, 2, 1}},
        {"a cube with one normal per face", [&](fbx::Scene& s) { AddMesh(s, nullptr, Box("Cube", {0, 0, 0}, unit)); },
         "", 24, 36, {}},
        {"a cube with shared smooth normals",
         [&](fbx::Scene& s) { AddMesh(s, nullptr, SmoothBox("Cube", {0, 0, 0}, unit)); }, "", 8, 36, {}},
    };
    int nFile = 0;
    for (const SCase& c : kCases)
    {
        fbx::Scene scene;
        c.m_fnBuild(scene);
        const std::string path = PathOf("case" + std::to_string(nFile++) + ".fbx");
        Write(scene, path);
        const SMeshLod level = Extract(path, c.m_pszSuffix);
        EXPECT_EQ(level.m_vVertices.size(), c.m_uiVertices) << c.m_pszWhat;
        EXPECT_EQ(level.m_vIndices.size(), c.m_uiIndices) << c.m_pszWhat;
        ExpectSound(level, c.m_pszWhat);
        std::vector<int32_t> groups;
        for (const SMeshLeafReference& anchor : level.m_vLeafReferences)
        {
            groups.push_back(anchor.m_nMaterial);
            EXPECT_EQ(anchor.m_nTriangle, -1) << c.m_pszWhat;
            EXPECT_EQ(anchor.m_fDistance, 0.0f) << c.m_pszWhat;
        }
        EXPECT_EQ(groups, c.m_vGroups) << c.m_pszWhat;
    }
}

// Meshes follow one another: each mesh's indices lie within its own vertices, after those of
// the meshes before it (and of what the level held already); vertices are in key order.
TEST_F(FbxMeshExtractionTest, MeshesAppendInOrderAndVerticesInKeyOrder)
{
    fbx::Scene scene;
    AddMesh(scene, nullptr, Box("A", {0, 0, 0}, {1, 1, 1}));
    AddMesh(scene, nullptr, Box("B", {5, 0, 0}, {1, 1, 1}));
    const std::string path = PathOf("two.fbx");
    Write(scene, path);
    SMeshLod level;
    level.m_vVertices.resize(3);
    level.m_vIndices = {0, 1, 2};
    level.m_sFilename = path;
    CFbxSceneHolder holder;
    OpenFbxScene(holder, path, false);
    ASSERT_TRUE(holder.m_pLoader->LoadFile());
    holder.m_pLoader->ExtractMesh(level);
    ASSERT_EQ(level.m_vVertices.size(), 3u + 48u);
    ASSERT_EQ(level.m_vIndices.size(), 3u + 72u);
    for (size_t i = 3; i < 3 + 36; ++i)
        EXPECT_TRUE(level.m_vIndices[i] >= 3 && level.m_vIndices[i] < 27) << i;
    for (size_t i = 3 + 36; i < level.m_vIndices.size(); ++i)
        EXPECT_TRUE(level.m_vIndices[i] >= 27 && level.m_vIndices[i] < 51) << i;
    const SMeshVertexLess less;
    for (size_t i = 4; i < 27; ++i)
        EXPECT_TRUE(less(level.m_vVertices[i - 1], level.m_vVertices[i])) << i;
    for (size_t i = 3; i < 27; ++i)
        EXPECT_LT(level.m_vVertices[i].m_afPosition[0], 1.0f);
}

// What a mesh lacks takes the default: (0, 0) for missing coordinate sets, white without
// colours, a zero normal without normals; the channels a mesh has are read.
TEST_F(FbxMeshExtractionTest, MissingChannelsTakeTheirDefaults)
{
    struct SCase
    {
        const char* m_pszWhat;
        bool m_bUVs, m_bSecondUVs, m_bColors;
    };
    const SCase kCases[] = {
        {"no texture coordinates, no colours", false, false, false},
        {"one coordinate set", true, false, false},
        {"two sets and colours", true, true, true},
    };
    int nFile = 0;
    for (const SCase& c : kCases)
    {
        SMeshShape shape = Quad("Leaf", {0, 0, 0}, 1.0);
        if (!c.m_bUVs)
            shape.m_vUVs.clear();
        if (c.m_bSecondUVs)
            shape.m_vSecondUVs = {{0.5, 0.5}, {0.75, 0.5}, {0.75, 0.75}, {0.5, 0.75}};
        if (c.m_bColors)
            shape.m_vColors.assign(4, fbx::Color4{0.25, 0.5, 0.75, 1.0});
        fbx::Scene scene;
        AddMesh(scene, nullptr, shape);
        const std::string path = PathOf("leaf" + std::to_string(nFile++) + ".fbx");
        Write(scene, path);
        const SMeshLod level = Extract(path);
        ASSERT_EQ(level.m_vVertices.size(), 4u) << c.m_pszWhat;
        ASSERT_EQ(level.m_vIndices.size(), 6u) << c.m_pszWhat;
        float afSecond[2] = {0.0f, 0.0f};
        for (const SMeshVertex& v : level.m_vVertices)
        {
            if (!c.m_bUVs)
            {
                EXPECT_TRUE(v.m_afTexcoord[0] == 0.0f && v.m_afTexcoord[1] == 0.0f) << c.m_pszWhat;
            }
            if (!c.m_bSecondUVs)
            {
                EXPECT_TRUE(v.m_afTexcoord2[0] == 0.0f && v.m_afTexcoord2[1] == 0.0f) << c.m_pszWhat;
            }
            afSecond[0] += v.m_afTexcoord2[0];
            afSecond[1] += v.m_afTexcoord2[1];
            const float afColor[3] = {c.m_bColors ? 0.25f : 1.0f, c.m_bColors ? 0.5f : 1.0f, c.m_bColors ? 0.75f : 1.0f};
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(v.m_afColor[k], afColor[k]) << c.m_pszWhat;
            EXPECT_FLOAT_EQ(v.m_afNormal[2], 1.0f) << c.m_pszWhat;
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(v.m_afExtra[k], 0.0f) << c.m_pszWhat;
        }
        if (c.m_bSecondUVs)
        {
            EXPECT_FLOAT_EQ(afSecond[0] + afSecond[1], 2.5f + 2.5f) << c.m_pszWhat;
        }
    }
}

// A skinned mesh comes in its pose at time 0: the bone moved 5 up from where it was bound
// carries the points along. Nodes scaled to 0 give no NaN: a bone scaled to 0 gathers its
// points at its place; a mesh node scaled to 0 (whose matrix cannot be undone) leaves the
// points unskinned, and its scale puts them all at its origin.
TEST_F(FbxMeshExtractionTest, SkinnedMeshInItsPoseAtTimeZero)
{
    struct SCase
    {
        const char* m_pszWhat;
        double m_dBoneScale, m_dMeshScale;
        float m_fLift;       // the points' z lies at this +- m_fHalf
        float m_fHalf;
    };
    const SCase kCases[] = {
        {"bone moved up", 1.0, 1.0, 5.0f, 0.5f},
        {"bone scaled to 0", 0.0, 1.0, 5.0f, 0.0f},
        {"mesh node scaled to 0", 1.0, 0.0, 0.0f, 0.0f},
    };
    int nFile = 0;
    for (const SCase& c : kCases)
    {
        fbx::Scene scene;
        fbx::Node* pBone = scene.Create<fbx::Node>("Bone");
        pBone->SetNodeAttribute(scene.Create<fbx::Skeleton>("Bone"));
        pBone->SetLclTranslation({0.0, 0.0, 5.0});
        pBone->SetLclScaling({c.m_dBoneScale, c.m_dBoneScale, c.m_dBoneScale});
        scene.GetRootNode()->AddChild(pBone);
        fbx::Node* pNode = AddMesh(scene, nullptr, Box("Body", {0, 0, 0}, {1, 1, 1}));
        pNode->SetLclScaling({c.m_dMeshScale, c.m_dMeshScale, c.m_dMeshScale});
        auto* pMesh = static_cast<fbx::Mesh*>(pNode->GetNodeAttribute());
        fbx::Skin* pSkin = scene.Create<fbx::Skin>("Skin");
        fbx::Cluster* pCluster = scene.Create<fbx::Cluster>("Cluster");
        pCluster->SetLink(pBone);
        for (int i = 0; i < 8; ++i)
            pCluster->AddControlPointIndex(i, 1.0);
        pSkin->AddCluster(pCluster);
        pMesh->AddDeformer(pSkin);
        scene.CreateMissingBindPoses();
        const std::string path = PathOf("skin" + std::to_string(nFile++) + ".fbx");
        Write(scene, path);
        const SMeshLod level = Extract(path);
        ASSERT_FALSE(level.m_vVertices.empty()) << c.m_pszWhat;
        ExpectSound(level, c.m_pszWhat);
        for (const SMeshVertex& v : level.m_vVertices)
            EXPECT_NEAR(std::fabs(v.m_afPosition[2] - c.m_fLift), c.m_fHalf, 1e-5f) << c.m_pszWhat;
    }
}

// Loading converts a Y-up file to Z up (the box's long side, the file's Y, becomes Z), leaves a
// Z-up file as it is, and keeps the file's units (centimetres and metres alike).
TEST_F(FbxMeshExtractionTest, AxesAreConvertedAndUnitsKept)
{
    struct SCase
    {
        const char* m_pszWhat;
        fbx::AxisSystem m_Axes;
        double m_dUnit;
        fbx::Vector3 m_vSize;
        float m_afExtents[3];
    };
    const SCase kCases[] = {
        {"Y up", fbx::AxisSystem::YUp(), 1.0, {1.0, 3.0, 1.5}, {1.0f, 1.5f, 3.0f}},
        {"Z up, centimetres", fbx::AxisSystem::Max(), 1.0, {1.0, 1.5, 3.0}, {1.0f, 1.5f, 3.0f}},
        {"Z up, metres", fbx::AxisSystem::Max(), 100.0, {1.0, 1.5, 3.0}, {1.0f, 1.5f, 3.0f}},
    };
    int nFile = 0;
    for (const SCase& c : kCases)
    {
        fbx::Scene scene;
        AddMesh(scene, nullptr, Box("Cube", {0.0, 0.0, 0.0}, c.m_vSize));
        const std::string path = PathOf("axes" + std::to_string(nFile++) + ".fbx");
        Write(scene, path, c.m_Axes, c.m_dUnit);
        const SMeshLod level = Extract(path);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(Extent(level, k), c.m_afExtents[k], 1e-5f) << c.m_pszWhat << " axis " << k;
        // Normals stay unit length and point out of the box.
        for (const SMeshVertex& v : level.m_vVertices)
        {
            const float* n = v.m_afNormal;
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << c.m_pszWhat;
            EXPECT_GT(n[0] * v.m_afPosition[0] + n[1] * v.m_afPosition[1] + n[2] * v.m_afPosition[2], 0.0f)
                << c.m_pszWhat;
        }
    }
}

// The loader's own edge cases: a scene without cameras or animation stacks, the TGA report,
// one load only, a missing file, a name whose format is not told by its extension, and a
// loader that failed adds nothing.
TEST_F(FbxMeshExtractionTest, LoaderPreparesTheSceneOnce)
{
    fbx::Scene scene;
    const char* const kTextures[] = {"bark.tga", "leaf.TGA", "moss.tga", "sky.png"};
    int i = 0;
    for (const char* pszTexture : kTextures)
    {
        SMeshShape shape = Quad(std::string("Quad") + std::to_string(i), {2.0 * i, 0, 0}, 1.0);
        shape.m_sMaterial = std::string("Material") + std::to_string(i++);
        fbx::Node* pNode = AddMesh(scene, nullptr, shape);
        fbx::FileTexture* pTexture = scene.Create<fbx::FileTexture>(pszTexture);
        pTexture->SetFileName(pszTexture);
        pTexture->SetRelativeFileName(pszTexture);
        pNode->GetMaterials().front()->ConnectTexture("DiffuseColor", pTexture);
    }
    const std::string path = PathOf("textured.fbx");
    Write(scene, path);
    WriteFileBytes(PathOf("scene.data"), ReadFileBytes(path));

    CFbxSceneHolder holder;
    OpenFbxScene(holder, path, false);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(holder.m_pLoader->LoadFile());
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(report, "Failed to load texture file: bark.tga\nFailed to load texture file: leaf.TGA\n"
                      "Failed to load texture file: moss.tga\n");
    EXPECT_TRUE(holder.m_pLoader->GetCameraNodes().empty());
    EXPECT_TRUE(holder.m_pLoader->GetAnimStackNames().empty());
    EXPECT_EQ(holder.m_pLoader->GetSpanStart(), 0);
    EXPECT_EQ(holder.m_pLoader->GetSpanStop(), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(holder.m_pLoader->LoadFile());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(holder.m_pLoader->GetStatus(), CFbxSceneLoader::kLoaded);
    SMeshLod level;
    level.m_sFilename = path;
    holder.m_pLoader->ExtractMesh(level);
    EXPECT_EQ(level.m_vIndices.size(), 4u * 6u);

    // Read by its bytes, whatever the name says.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Extract(PathOf("scene.data")).m_vIndices.size(), 4u * 6u);
    testing::internal::GetCapturedStdout();

    OpenFbxScene(holder, PathOf("missing.fbx"), false);
    EXPECT_EQ(holder.m_pLoader->GetStatus(), CFbxSceneLoader::kUnloaded);
    EXPECT_FALSE(holder.m_pLoader->LoadFile());
    SMeshLod none;
    none.m_sFilename = PathOf("missing.fbx");
    holder.m_pLoader->ExtractMesh(none);
    EXPECT_TRUE(none.m_vVertices.empty() && none.m_vIndices.empty() && none.m_vLeafReferences.empty());
    CloseFbxScene(holder);
}

// Damaged files end in a clear failure, never in the end of the program: a byte that makes the
// FBX reader abort, a record that ends inside itself, a text that is no scene, an empty file and
// a folder.
TEST_F(FbxMeshExtractionTest, DamagedFilesFailWithAReason)
{
    std::string damaged = ReadFileBytes(std::string(SYLVA_TEST_DATA_DIR) + "/fbx/small_tree.fbx");
    ASSERT_GT(damaged.size(), 13207u);
    // The first record's end inside its own header (offset 27, 4-byte offsets): its lengths
    // would wrap around and the check read past the file.
    std::string endInHeader = damaged;
    endInHeader[27] = 28;
    endInHeader[28] = endInHeader[29] = endInHeader[30] = 0;
    WriteFileBytes(PathOf("end_in_header.fbx"), endInHeader);
    damaged[13207] = 2;
    WriteFileBytes(PathOf("damaged.fbx"), damaged);
    WriteFileBytes(PathOf("text.fbx"), "; FBX 7.4.0 project file\nnot a scene\n");
    WriteFileBytes(PathOf("empty.fbx"), "");
    std::filesystem::create_directories(PathOf("folder.fbx"));
    struct SCase
    {
        const char* m_pszFile;
        const char* m_pszReason;
    };
    const SCase kCases[] = {
        // Caught by the record check or by the reader in its helper process, depending on the byte.
        {"damaged.fbx", "the file is damaged"},
        {"end_in_header.fbx", "the file is damaged (a record runs past its end)"},
        {"text.fbx", ""},
        {"empty.fbx", "the file is empty"},
        {"folder.fbx", "not a regular file"},
    };
    for (const SCase& c : kCases)
    {
        CFbxSceneHolder holder;
        OpenFbxScene(holder, PathOf(c.m_pszFile), false);
        EXPECT_FALSE(holder.m_pLoader->LoadFile()) << c.m_pszFile;
        EXPECT_EQ(holder.m_pLoader->GetStatus(), CFbxSceneLoader::kUnloaded) << c.m_pszFile;
        EXPECT_FALSE(holder.m_pLoader->GetError().empty()) << c.m_pszFile;
        EXPECT_EQ(holder.m_pLoader->GetError().compare(0, std::string(c.m_pszReason).size(), c.m_pszReason), 0)
            << c.m_pszFile << ": " << holder.m_pLoader->GetError();
    }
}

// An FBX level through the asset library: the reader the export layer installs loads it with
// its "#" choice; a damaged file warns why and that the mesh failed to load.
TEST_F(FbxMeshExtractionTest, AssetLibraryLoadsFbxLevels)
{
    const std::string path = PathOf("fixture.fbx");
    ASSERT_TRUE(WriteMeshForceFixture(path));
    struct SCase
    {
        const char* m_pszSuffix;
        size_t m_uiVertices;
    };
    for (const SCase& c : {SCase{"#Cube", 24}, SCase{"#CUBE", 24}, SCase{"", 28}, SCase{"#None", 0}})
    {
        App().Reset();
        SMeshAsset mesh;
        mesh.m_vLods[0].m_sFilename = path + c.m_pszSuffix;
        EXPECT_EQ(LoadMeshAsset(mesh, 0), c.m_uiVertices > 0) << c.m_pszSuffix;
        EXPECT_EQ(mesh.m_vLods[0].m_vVertices.size(), c.m_uiVertices) << c.m_pszSuffix;
        EXPECT_EQ(mesh.m_vLods[0].m_vLeafReferences.size(), c.m_uiVertices > 0 ? 1u : 0u) << c.m_pszSuffix;
        EXPECT_EQ(App().AllText().find("failed to load") == std::string::npos, c.m_uiVertices > 0) << App().AllText();
    }
    // The Y-up box stands on its long side.
    SMeshAsset mesh;
    mesh.m_vLods[0].m_sFilename = path + "#Cube";
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    const float* e = mesh.m_vLods[0].m_afOrigExtents;
    EXPECT_NEAR(e[5] - e[2], 3.0f, 1e-5f);
    EXPECT_NEAR(e[4] - e[1], 1.5f, 1e-5f);
}

// Every truncated length of a small file loads or fails cleanly: no crash, no index past the
// vertices, no non-finite value (the sanitizer build sees the memory faults too).
TEST_F(FbxMeshExtractionTest, EveryTruncationLoadsOrFailsCleanly)
{
    fbx::Scene scene;
    AddMesh(scene, nullptr, Marker("anchor_1"));
    const std::string whole = PathOf("whole.fbx");
    Write(scene, whole);
    const std::string bytes = ReadFileBytes(whole);
    const std::string path = PathOf("cut.fbx");
    size_t uiLoaded = 0;
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        WriteFileBytes(path, bytes.substr(0, n));
        SMeshLod level;
        level.m_sFilename = path;
        CFbxSceneHolder holder;
        OpenFbxScene(holder, path, false);
        if (holder.m_pLoader->LoadFile())
        {
            ++uiLoaded;
            holder.m_pLoader->ExtractMesh(level);
            ExpectSound(level, std::to_string(n) + " bytes");
        }
        else
        {
            EXPECT_FALSE(holder.m_pLoader->GetError().empty()) << n;
        }
    }
    EXPECT_LT(uiLoaded, bytes.size());
}
