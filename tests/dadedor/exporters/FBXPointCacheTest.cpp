// The FBX exporter's point caches: PC2 and Maya cache files per object and spine, the cache
// and deformer records of the scene, the time mode, the cache folders of odd names and
// targets, and the failures that fail the export (an unwritable cache, a cancel mid-frames).
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "tests/support/FbxRecordWalker.h"
#include "tests/support/TestFiles.h"

namespace
{
// Moves every entry along x by a thousandth of the runtime block's sum (which moves with time).
class CDriftWind : public CWindEvaluator
{
public:
    static LumVector3 Drift(const SWindEvalRecord& r)
    {
        float fSum = 0.0f;
        for (int i = 0; i < r.m_nRuntimeSize; ++i)
            fSum += r.m_afRuntime[i];
        return {0.001f * fSum, 0.0f, 0.0f};
    }
    void EvaluateLegacy(SWindEvalRecord& r) const override { r.m_vecResult = r.m_vecPosition + Drift(r); }
    void EvaluateVfx(SWindEvalRecord& r) const override { r.m_vecResult = r.m_vecPosition + Drift(r); }
    void EvaluateLumberyard(SWindEvalRecord& r) const override { r.m_vecResult = r.m_vecPosition + Drift(r); }
};

const CDriftWind& Drift()
{
    static const CDriftWind s_Drift;
    return s_Drift;
}

// A VFX wind whose shared noise offset moves with time.
CWindStateMgr MovingWind()
{
    CWindStateMgr mgr(kWindTypeVfx);
    for (float& f : mgr.GetVfxConfig().m_asBranch[0].m_afFrequency)
        f = 1.0f;
    mgr.SetVfxConfig(mgr.GetVfxConfig());
    mgr.EnableGusting(false);
    mgr.m_uRandom = 7u;
    return mgr;
}

SExportVertex Vertex(float x, float y, float z)
{
    SExportVertex v;
    v.m_vecAnchor = {x, y, 0.0f};
    v.m_vecOffset = {0.0f, 0.0f, z};
    v.m_vecNormal = {0.0f, -1.0f, 0.0f};
    v.m_ucGeometryType = kExportBranch;
    return v;
}

SExportFace Quad(int a, int b, int c, int d)
{
    SExportFace face;
    const int an[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k)
        face.m_anPoints[k] = face.m_anVertices[k] = an[k];
    return face;
}

void AddSpine(SExportObject& object, int n, LumVector3 base)
{
    for (int k = 0; k < n; ++k)
    {
        SExportSpinePoint point;
        point.m_vecPosition = base + LumVector3{0.0f, 0.0f, static_cast<float>(k)};
        object.m_vecSpinePoints.push_back(point);
    }
}

// The root "tree" (a quad of four points), its child "Branch" (a quad and a three-point spine,
// placed at (2, 0, 1)), a child with only a four-point spine, and one named "../up/odd" with a
// quad and a one-point spine (which makes no curve).
std::unique_ptr<CTreeGeometry> MakeFixture(const SExportSettings& settings)
{
    auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
    pGeometry->m_pWindEvaluator = &Drift();
    pGeometry->m_WindState = MovingWind();
    auto addQuad = [](SExportObject& object, LumVector3 at) {
        for (const LumVector3& p : {LumVector3{0, 0, 0}, LumVector3{1, 0, 0}, LumVector3{1, 0, 1}, LumVector3{0, 0, 1}})
        {
            object.m_vecPoints.push_back(static_cast<int32_t>(object.m_vecVertices.size()));
            object.m_vecVertices.push_back(Vertex(at.x + p.x, at.y + p.y, at.z + p.z));
        }
        object.m_mapFaces[-1] = {Quad(0, 1, 2, 3)};
    };
    SExportObject& root = pGeometry->m_RootObject;
    root.m_sName = "tree";
    addQuad(root, {0, 0, 0});

    auto* pBranch = new SExportObject;
    pBranch->m_sName = "Branch";
    pBranch->m_vecAbsPosition = pBranch->m_vecRelPosition = {2.0f, 0.0f, 1.0f};
    addQuad(*pBranch, {2, 0, 1});
    AddSpine(*pBranch, 3, {2.0f, 0.0f, 1.0f});
    root.m_vecChildren.push_back(pBranch);

    auto* pSpine = new SExportObject;
    pSpine->m_sName = "Twig";
    AddSpine(*pSpine, 4, {0.0f, 1.0f, 0.0f});
    root.m_vecChildren.push_back(pSpine);

    auto* pOdd = new SExportObject;
    pOdd->m_sName = "../up/odd";
    addQuad(*pOdd, {0, 3, 0});
    AddSpine(*pOdd, 1, {0.0f, 3.0f, 0.0f});
    root.m_vecChildren.push_back(pOdd);
    return pGeometry;
}

SExportSettings CacheSettings(int nFormat)
{
    SExportSettings settings;
    settings.m_bAnimationWind = true;
    settings.m_fAnimationWindStrength = 0.5f;
    settings.m_fAnimationFPS = 30.0f;
    settings.m_fAnimationLength = 2.0f;
    settings.m_nCacheFBXFormat = nFormat;
    settings.m_bIncludeBranchSpines = true;
    settings.m_bTextureSkipWriting = true;
    return settings;
}

uint32_t Little32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<size_t>(i)));
    return v;
}

float LittleFloat(const std::string& b, size_t at)
{
    const uint32_t u = Little32(b, at);
    float f = 0.0f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

// The objects of a written file by id, their OO connections and the value of a Properties70 row.
struct SScene
{
    SFbxFile file;
    std::map<int64_t, const SFbxRecord*> objects;
    std::multimap<int64_t, int64_t> parents;  // source to destination

    bool Load(const std::string& path)
    {
        std::string error;
        if (!WalkFbx(ReadFileBytes(path), file, error))
        {
            ADD_FAILURE() << error;
            return false;
        }
        if (const SFbxRecord* pObjects = file.m_Top.Find("Objects"))
            for (const SFbxRecord& object : pObjects->m_vecChildren)
                objects[object.m_vecProperties.at(0).m_nInt] = &object;
        if (const SFbxRecord* pConnections = file.m_Top.Find("Connections"))
            for (const SFbxRecord& c : pConnections->m_vecChildren)
                parents.emplace(c.m_vecProperties[1].m_nInt, c.m_vecProperties[2].m_nInt);
        return true;
    }
    static std::string NameOf(const SFbxRecord& record)
    {
        const std::string text = record.Text(1);
        return text.substr(0, text.find(std::string("\0\1", 2)));
    }
    // Records of the kind ("Cache", "Deformer") and name.
    std::vector<const SFbxRecord*> Find(const std::string& kind, const std::string& name) const
    {
        std::vector<const SFbxRecord*> out;
        for (const auto& entry : objects)
            if (entry.second->m_sName == kind && NameOf(*entry.second) == name)
                out.push_back(entry.second);
        return out;
    }
    const SFbxRecord* Parent(const SFbxRecord& record) const
    {
        const auto it = parents.find(record.m_vecProperties.at(0).m_nInt);
        return it != parents.end() && objects.count(it->second) != 0 ? objects.at(it->second) : nullptr;
    }
    static const SFbxRecord* Row(const SFbxRecord& record, const std::string& name)
    {
        if (const SFbxRecord* p70 = record.Find("Properties70"))
            for (const SFbxRecord& row : p70->m_vecChildren)
                if (row.Text(0) == name)
                    return &row;
        return nullptr;
    }
};

class FBXPointCacheTest : public SylvaFileTest
{
protected:
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        CExportManager::GetInstance()->SetPollHook(nullptr);
        CExportManager::GetInstance()->ResetProgress();
        SylvaFileTest::TearDown();
    }
};
}  // namespace

// PC2: one file per object with export vertices and one per spine curve, 32 + 12 m f bytes with
// m and f in the header; the samples in the export frame; the cache and deformer records.
TEST_F(FBXPointCacheTest, Pc2FilesAndDeformers)
{
    SExportSettings settings = CacheSettings(2);
    settings.m_bTransformSwapYZ = true;
    settings.m_fTransformScale = 2.0f;
    auto pGeometry = MakeFixture(settings);
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), PathOf("tree.fbx")));

    struct SFile
    {
        const char* m_pszPath;
        uint32_t m_uPoints;
    };
    const SFile files[] = {{"tree_fpc/tree/tree.pc2", 4},
                           {"tree_fpc/Branch/Branch.pc2", 4},
                           {"tree_fpc/Branch/Branch_Spine.pc2", 7},
                           {"tree_fpc/Twig/Twig_Spine.pc2", 10},
                           {"tree_fpc/.._up_odd/.._up_odd.pc2", 4}};
    for (const SFile& f : files)
    {
        SCOPED_TRACE(f.m_pszPath);
        const std::string bytes = ReadFileBytes(PathOf(f.m_pszPath));
        ASSERT_EQ(bytes.size(), 32u + 12u * f.m_uPoints * 60u);
        EXPECT_EQ(bytes.substr(0, 12), std::string("POINTCACHE2\0", 12));
        EXPECT_EQ(Little32(bytes, 16), f.m_uPoints);
        EXPECT_EQ(Little32(bytes, 28), 60u);
    }
    // Nothing else: no spine cache for a one-point spine, no object cache for a spine alone.
    size_t uFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf("tree_fpc")))
        uFiles += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(uFiles, 5u);

    // Sample 0 of the branch: the wind positions of frame 0 relative to the object, swapped and
    // scaled; the spine's in-between control points at a quarter and three quarters.
    auto pFrames = MakeFixture(settings);
    pFrames->BeginAnimation(0.0f, 10.0f);
    ASSERT_TRUE(pFrames->NextFrame());
    const SExportObject& branch = *pFrames->m_RootObject.m_vecChildren[0];
    std::vector<LumVector3> points, spine;
    int nUsed = 0;
    pFrames->ComputeWindData(1, branch, 1, nUsed, SWindPlacement::Exporters(), points);
    pFrames->ComputeWindData(2, branch, 1, nUsed, SWindPlacement::Exporters(), spine);
    auto toExport = [&](LumVector3 p) {
        p = p - branch.m_vecAbsPosition;
        return LumVector3{2.0f * p.x, 2.0f * p.z, -2.0f * p.y};
    };
    ASSERT_NE(points[0].x, branch.m_vecVertices[0].GetPosition().x);  // the wind moved it
    const std::string objectBytes = ReadFileBytes(PathOf("tree_fpc/Branch/Branch.pc2"));
    for (size_t i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(LittleFloat(objectBytes, 32 + 12 * i + 4 * static_cast<size_t>(c)), toExport(points[i])[c], 1e-5f);
    const std::string spineBytes = ReadFileBytes(PathOf("tree_fpc/Branch/Branch_Spine.pc2"));
    const LumVector3 a = toExport(spine[0]), b = toExport(spine[1]);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(LittleFloat(spineBytes, 32 + 4 * static_cast<size_t>(c)), a[c], 1e-5f);
        EXPECT_NEAR(LittleFloat(spineBytes, 32 + 12 + 4 * static_cast<size_t>(c)), 0.75f * a[c] + 0.25f * b[c], 1e-5f);
        EXPECT_NEAR(LittleFloat(spineBytes, 32 + 24 + 4 * static_cast<size_t>(c)), 0.25f * a[c] + 0.75f * b[c], 1e-5f);
        EXPECT_NEAR(LittleFloat(spineBytes, 32 + 36 + 4 * static_cast<size_t>(c)), b[c], 1e-5f);
    }
    // Frames differ; every object's animation starts at the same time (the root's quad, at its
    // own origin, has the branch's shape).
    EXPECT_NE(objectBytes.substr(32, 48), objectBytes.substr(32 + 48 * 29, 48));
    const std::string rootBytes = ReadFileBytes(PathOf("tree_fpc/tree/tree.pc2"));
    for (size_t at : {size_t{32}, size_t{32 + 48 * 59}})
        for (size_t k = 0; k < 12; ++k)
            EXPECT_NEAR(LittleFloat(rootBytes, at + 4 * k), LittleFloat(objectBytes, at + 4 * k), 1e-5f) << at << " " << k;

    SScene scene;
    ASSERT_TRUE(scene.Load(PathOf("tree.fbx")));
    for (const char* pszName : {"tree", "Branch", "Branch_Spine", "Twig_Spine"})
    {
        SCOPED_TRACE(pszName);
        const auto caches = scene.Find("Cache", pszName);
        const auto deformers = scene.Find("Deformer", pszName);
        ASSERT_EQ(caches.size(), 1u);
        ASSERT_EQ(deformers.size(), 1u);
        EXPECT_EQ(deformers[0]->Text(2), "VertexCacheDeformer");
        EXPECT_EQ(scene.Parent(*caches[0]), deformers[0]);
        const SFbxRecord* pGeometry = scene.Parent(*deformers[0]);
        ASSERT_NE(pGeometry, nullptr);
        EXPECT_EQ(pGeometry->m_sName, "Geometry");
        EXPECT_EQ(pGeometry->Text(2), std::string(pszName).find("Spine") != std::string::npos ? "NurbsCurve" : "Mesh");
        const SFbxRecord* pFile = SScene::Row(*caches[0], "CacheFileName");
        ASSERT_NE(pFile, nullptr);
        const std::string object = std::string(pszName).substr(0, std::string(pszName).find("_Spine"));
        EXPECT_EQ(pFile->Text(4), "tree_fpc/" + object + "/" + pszName + ".pc2");
        const SFbxRecord* pAbsolute = SScene::Row(*caches[0], "CacheAbsoluteFileName");
        ASSERT_NE(pAbsolute, nullptr);
        EXPECT_EQ(pAbsolute->Text(4), m_dir.string() + "/tree_fpc/" + object + "/" + pszName + ".pc2");
        EXPECT_EQ(SScene::Row(*caches[0], "CacheFileType")->m_vecProperties.at(4).m_nInt, 1);
        EXPECT_EQ(SScene::Row(*deformers[0], "Channel")->Text(4), pszName);
        EXPECT_EQ(SScene::Row(*deformers[0], "Active")->m_vecProperties.at(4).m_nInt, 1);
    }
}

// Without wind: no folder, no cache, no deformer, the time mode untouched. With it: 30 fps is
// the 30-frame mode alone, 24 the custom mode at 24, and the time span is the animation's.
TEST_F(FBXPointCacheTest, WindOffAndTimeModes)
{
    SExportSettings off = CacheSettings(2);
    off.m_bAnimationWind = false;
    off.m_fAnimationFPS = 24.0f;
    auto pGeometry = MakeFixture(off);
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), PathOf("still.fbx")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("still_fpc")));
    SScene still;
    ASSERT_TRUE(still.Load(PathOf("still.fbx")));
    for (const auto& entry : still.objects)
    {
        EXPECT_NE(entry.second->m_sName, "Cache");
        EXPECT_NE(entry.second->Text(2), "VertexCacheDeformer");
    }

    struct SCase
    {
        float m_fFps;
        int64_t m_nMode;
        double m_dRate;
    };
    for (const SCase& c : {SCase{30.0f, 6, -1.0}, SCase{24.0f, 14, 24.0}, SCase{off.m_fAnimationFPS, 14, 24.0}})
    {
        SExportSettings settings = CacheSettings(2);
        settings.m_fAnimationFPS = c.m_fFps;
        settings.m_fAnimationLength = 0.5f;
        auto pAnimated = MakeFixture(settings);
        const std::string path = PathOf("fps" + std::to_string(static_cast<int>(c.m_fFps)) + ".fbx");
        ASSERT_TRUE(TheFBXExporter().Export(pAnimated.get(), path));
        SScene scene;
        ASSERT_TRUE(scene.Load(path));
        const SFbxRecord* pGlobal = scene.file.m_Top.Find("GlobalSettings");
        ASSERT_NE(pGlobal, nullptr);
        EXPECT_EQ(SScene::Row(*pGlobal, "TimeMode")->m_vecProperties.at(4).m_nInt, c.m_nMode);
        EXPECT_EQ(SScene::Row(*pGlobal, "CustomFrameRate")->m_vecProperties.at(4).m_dReal, c.m_dRate);
        // The time span is the animation's: half a second.
        EXPECT_EQ(SScene::Row(*pGlobal, "TimeSpanStart")->m_vecProperties.at(4).m_nInt, 0);
        EXPECT_EQ(SScene::Row(*pGlobal, "TimeSpanStop")->m_vecProperties.at(4).m_nInt, fbx::kTicksPerSecond / 2);
    }
}

// Maya caches: a description per cache with its data in one file or one per frame; the spine
// cache keeps its Maya names; PC2 ignores the file-per-frame switch.
TEST_F(FBXPointCacheTest, MayaCacheFiles)
{
    struct SCase
    {
        int m_nFormat;
        bool m_bPerFrame;
        std::vector<std::string> m_vecBranchFiles;
    };
    const SCase cases[] = {
        {0, false, {"Branch.mcc", "Branch.xml", "Branch_Spine.mcc", "Branch_Spine.xml"}},
        {1, false, {"Branch.mcx", "Branch.xml", "Branch_Spine.mcx", "Branch_Spine.xml"}},
        {1, true,
         {"Branch.xml", "BranchFrame0.mcx", "BranchFrame1.mcx", "BranchFrame2.mcx", "Branch_Spine.xml",
          "Branch_SpineFrame0.mcx", "Branch_SpineFrame1.mcx", "Branch_SpineFrame2.mcx"}},
        {2, true, {"Branch.pc2", "Branch_Spine.pc2"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.m_nFormat << " per frame " << c.m_bPerFrame);
        SExportSettings settings = CacheSettings(c.m_nFormat);
        settings.m_bCacheFBXFilePerFrame = c.m_bPerFrame;
        settings.m_fAnimationLength = 0.1f;  // 3 frames
        auto pGeometry = MakeFixture(settings);
        const std::string name = "m" + std::to_string(c.m_nFormat) + (c.m_bPerFrame ? "f" : "");
        ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), PathOf(name + ".fbx")));
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(name + "_fpc/Branch")))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.m_vecBranchFiles);
        if (c.m_nFormat != 2)
        {
            std::string output;
            EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf(name + "_fpc/Branch/Branch.xml")}, output), 0) << output;
            SScene scene;
            ASSERT_TRUE(scene.Load(PathOf(name + ".fbx")));
            const auto caches = scene.Find("Cache", "Branch_Spine");
            ASSERT_EQ(caches.size(), 1u);
            EXPECT_EQ(SScene::Row(*caches[0], "CacheFileName")->Text(4), name + "_fpc/Branch/Branch_Spine.xml");
            EXPECT_EQ(SScene::Row(*caches[0], "CacheFileType")->m_vecProperties.at(4).m_nInt, 2);
        }
    }
}

// The cache folders: the double separator of the target's folder, extensions, a target
// without a folder (the working folder, not the root), names as path parts; the sample count.
TEST_F(FBXPointCacheTest, CacheFoldersNamesAndCounts)
{
    struct SCase
    {
        const char* m_pszTarget;
        const char* m_pszObject;
        const char* m_pszRelative;
        const char* m_pszAbsolute;
    };
    const SCase cases[] = {
        {"C:/out/tree.fbx", "Trunk", "tree_fpc/Trunk/", "C:/out/tree_fpc/Trunk/"},
        {"C:/out/tree", "Trunk", "tree_fpc/Trunk/", "C:/out/tree_fpc/Trunk/"},
        {"C:/out/tree.final.fbx", "Trunk", "tree.final_fpc/Trunk/", "C:/out/tree.final_fpc/Trunk/"},
        {"C:/my.out/tree", "Trunk", "tree_fpc/Trunk/", "C:/my.out/tree_fpc/Trunk/"},
        {"out\\tree.fbx", "a/b\\c", "tree_fpc/a_b_c/", "out\\tree_fpc/a_b_c/"},
        {"tree.fbx", "..", "tree_fpc/_/", "tree_fpc/_/"},
        {"tree.fbx", "", "tree_fpc/_/", "tree_fpc/_/"},
        {"/t/tree.fbx", "x\x01y\x7f", "tree_fpc/x_y_/", "/t/tree_fpc/x_y_/"},
        {"/t/tree.fbx", "../..", "tree_fpc/.._../", "/t/tree_fpc/.._../"},
    };
    for (const SCase& c : cases)
    {
        std::string relative, absolute;
        CTreeGeometryFBXExporter::GetCacheFolders(c.m_pszTarget, c.m_pszObject, relative, absolute);
        EXPECT_EQ(relative, c.m_pszRelative) << c.m_pszTarget << " " << c.m_pszObject;
        EXPECT_EQ(absolute, c.m_pszAbsolute) << c.m_pszTarget << " " << c.m_pszObject;
    }
    EXPECT_EQ(AnimationFrameCount(30.0f, 2.5f), 75);
    EXPECT_EQ(AnimationFrameCount(29.97f, 10.0f), 299);
    EXPECT_EQ(AnimationFrameCount(30.0f, -1.0f), 0);
    EXPECT_EQ(AnimationFrameCount(std::nanf(""), 1.0f), 0);

    // A target without a folder writes its caches under the working folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    SExportSettings settings = CacheSettings(2);
    settings.m_fAnimationLength = 0.1f;
    auto pGeometry = MakeFixture(settings);
    const bool bExported = TheFBXExporter().Export(pGeometry.get(), "here.fbx");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(bExported);
    EXPECT_TRUE(std::filesystem::exists(PathOf("here_fpc/Branch/Branch.pc2")));
}

// An unwritable cache folder and a cancel during the frames fail the export with a line each;
// no FBX is put in place and no cache of the export stays.
TEST_F(FBXPointCacheTest, FailuresFailTheExport)
{
    App().m_bBatchMode = true;
    for (int nFormat : {2, 0})
    {
        SCOPED_TRACE(nFormat);
        App().Reset();
        App().m_bBatchMode = true;
        const std::string name = "blocked" + std::to_string(nFormat);
        // A file where the object's cache folder must go.
        std::filesystem::create_directories(PathOf(name + "_fpc"));
        WriteFileBytes(PathOf(name + "_fpc/Branch"), "in the way\n");
        auto pGeometry = MakeFixture(CacheSettings(nFormat));
        EXPECT_FALSE(TheFBXExporter().Export(pGeometry.get(), PathOf(name + ".fbx")));
        EXPECT_FALSE(std::filesystem::exists(PathOf(name + ".fbx")));
        EXPECT_FALSE(std::filesystem::exists(PathOf(name + "_fpc/tree/tree.pc2")));
        EXPECT_FALSE(std::filesystem::exists(PathOf(name + "_fpc/tree/tree.xml")));
        bool bLine = false;
        for (const std::string& message : App().Messages())
            bLine = bLine || (message.find("<error>") == 0 && message.find("could not be written") != std::string::npos);
        EXPECT_TRUE(bLine);
    }

    // A cancel at the tenth poll: inside the first object's frames.
    App().Reset();
    App().m_bBatchMode = true;
    int nPolls = 0;
    CExportManager::GetInstance()->SetPollHook([&nPolls] {
        if (++nPolls == 10)
            CExportManager::GetInstance()->Cancel();
    });
    auto pGeometry = MakeFixture(CacheSettings(2));
    EXPECT_FALSE(TheFBXExporter().Export(pGeometry.get(), PathOf("cancelled.fbx")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("cancelled.fbx")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("cancelled_fpc/tree/tree.pc2")));
    bool bLine = false;
    for (const std::string& message : App().Messages())
        bLine = bLine || message.find("cancelled while its point caches") != std::string::npos;
    EXPECT_TRUE(bLine);
}

// 1 and N threads give the same PC2 bytes and the same FBX bytes.
TEST_F(FBXPointCacheTest, OneAndManyThreadsAgree)
{
    std::string fbxBytes[2], pc2Bytes[2], spineBytes[2];
    for (int k = 0; k < 2; ++k)
    {
        omp_set_num_threads(k == 0 ? 1 : 4);
        const std::string folder = k == 0 ? "n1" : "n4";
        std::filesystem::create_directories(PathOf(folder));
        auto pGeometry = MakeFixture(CacheSettings(2));
        ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), PathOf(folder + "/tree.fbx")));
        fbxBytes[k] = ReadFileBytes(PathOf(folder + "/tree.fbx"));
        pc2Bytes[k] = ReadFileBytes(PathOf(folder + "/tree_fpc/Branch/Branch.pc2"));
        spineBytes[k] = ReadFileBytes(PathOf(folder + "/tree_fpc/Branch/Branch_Spine.pc2"));
    }
    EXPECT_EQ(pc2Bytes[0], pc2Bytes[1]);
    EXPECT_EQ(spineBytes[0], spineBytes[1]);
    // The absolute cache names hold the folder; with it aligned the files are the same.
    std::string many = fbxBytes[1];
    const std::string from = "/n4/", to = "/n1/";
    for (size_t at = many.find(from); at != std::string::npos; at = many.find(from, at + 1))
        many.replace(at, from.size(), to);
    EXPECT_EQ(fbxBytes[0], many);
}
