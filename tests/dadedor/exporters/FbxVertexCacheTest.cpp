// The vertex caches of a loaded FBX scene: the first active deformer of every mesh or curve
// node with a cache opens its file for reading and widens the cache span by its channel's
// range; a cache that cannot be opened or read is switched off. Reading writes no file.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dadedor/document/FbxSampleScenes.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "platform/fbx/FbxMath.h"
#include "platform/fbx/FbxPointCache.h"
#include "platform/fbx/FbxScene.h"
#include "tests/support/TestFiles.h"

namespace
{
using namespace FbxSampleScenes;
using FbxVertexCacheTest = SylvaFileTest;

constexpr int64_t kFrame = fbx::kTicksPerSecond / 30;  // the scenes' default time mode
// A tick of 1/6000 second, the unit the Maya cases expect their range in. One frame at 30 a second
// is 200 of these, so frames 2 to 6 run from 400 to 1200.
constexpr int64_t kMayaTick = fbx::kTicksPerSecond / 6000;

// A Point Cache 2 file of one point: the start frame, the frames between samples, the count.
std::string Pc2(float fStart, float fRate, int32_t nSamples, int32_t nVersion = 1)
{
    // The signature is 11 letters and a closing zero byte, 12 bytes in all, so the zero has to be
    // added by hand.
    std::string bytes("POINTCACHE2", 11);
    bytes.push_back('\0');
    // Copies four raw bytes in the machine's own byte order, so whatever is passed must be exactly
    // four bytes wide, as int32_t and float are.
    const auto Put = [&bytes](const void* p) { bytes.append(static_cast<const char*>(p), 4); };
    const int32_t nPoints = 1;
    Put(&nVersion);
    Put(&nPoints);
    Put(&fStart);
    Put(&fRate);
    Put(&nSamples);
    // Each sample holds one point of three floats, 12 bytes, all zero because only the range
    // matters. With the 32 byte header, four samples make a file of 80 bytes.
    bytes.append(static_cast<size_t>(nSamples) * 12, '\0');
    return bytes;
}

// A Maya cache (description and data) of one point for the frames at 30 a second.
void WriteMaya(const std::string& description, const std::string& channel, int32_t nFirst, int32_t nLast)
{
    fbx::MayaCacheWriter writer;
    // A failed ASSERT here leaves only this helper; the calling test carries on and then fails on
    // the range it expected.
    ASSERT_TRUE(writer.Open(description, fbx::MayaCacheFiles::OneFile, 30.0, channel, fbx::MayaCacheEncoding::Mcc));
    const float afPoint[3] = {0, 0, 0};
    // Both ends are included: 2 to 6 writes five samples.
    for (int32_t n = nFirst; n <= nLast; ++n)
        ASSERT_TRUE(writer.WriteSample(n, afPoint, 1));
    ASSERT_TRUE(writer.Close());
}

// A node with a quad (or an empty curve) carrying one deformer per entry.
struct SDeformer
{
    fbx::CacheFileFormat m_eFormat;
    std::string m_sAbsolute;  // "" for none
    std::string m_sRelative;
    // Also becomes part of the deformer's name, which keeps two deformers on one geometry apart.
    std::string m_sChannel;
    bool m_bActive = true;
    // False leaves the deformer with no cache object at all; the format and both file names are
    // then unused.
    bool m_bCache = true;
};
void AddCachedNode(fbx::Scene& scene, const std::string& name, const std::vector<SDeformer>& deformers, bool bCurve = false)
{
    fbx::Geometry* pGeometry = nullptr;
    if (bCurve)
    {
        fbx::Node* pNode = scene.Create<fbx::Node>(name);
        scene.GetRootNode()->AddChild(pNode);
        auto* pCurve = scene.Create<fbx::NurbsCurve>(name);
        pCurve->InitControlPoints(4, fbx::CurveForm::Open);
        pNode->SetNodeAttribute(pCurve);
        pGeometry = pCurve;
    }
    else
    {
        // The cast is unchecked: it relies on AddMesh giving its node a geometry as attribute.
        pGeometry = static_cast<fbx::Geometry*>(
            AddMesh(scene, nullptr, Quad(name, {0, 0, 0}, 1.0))->GetNodeAttribute());
    }
    // Entries are attached in list order, which decides which deformer counts as the first of the
    // geometry.
    for (const SDeformer& d : deformers)
    {
        auto* pDeformer = scene.Create<fbx::VertexCacheDeformer>(name + "_" + d.m_sChannel);
        pDeformer->m_sChannel = d.m_sChannel;
        pDeformer->m_bActive = d.m_bActive;
        if (d.m_bCache)
        {
            auto* pCache = scene.Create<fbx::Cache>(name + "_cache");
            // The relative name goes first here, the reverse of the field order in SDeformer.
            pCache->SetCacheFileName(d.m_sRelative, d.m_sAbsolute);
            pCache->SetCacheFileFormat(d.m_eFormat);
            pDeformer->SetCache(pCache);
        }
        pGeometry->AddDeformer(pDeformer);
    }
}

// Gathers the flags in the order the scene holds its objects, whichever geometry a deformer
// belongs to. A scene without cache deformers gives an empty list.
std::vector<bool> ActiveFlags(const fbx::Scene& scene)
{
    std::vector<bool> flags;
    for (const auto& p : scene.GetObjects())
        if (p->GetType() == fbx::ObjectType::VertexCacheDeformer)
            flags.push_back(static_cast<const fbx::VertexCacheDeformer&>(*p).m_bActive);
    return flags;
}
}  // namespace

TEST_F(FbxVertexCacheTest, CacheRangesOfTheFirstActiveDeformers)
{
    using F = fbx::CacheFileFormat;
    // File names are appended to this directly, so it has to end in a separator for the paths to
    // match those PathOf gives.
    const std::string dir = PathOf("");
    // Eleven samples one frame apart end on frame 10, not 11: the last frame is start + (samples -
    // 1) * rate.
    WriteFileBytes(PathOf("ten.pc2"), Pc2(0.0f, 1.0f, 11));
    // Four samples from frame 5, two frames apart, fall on 5, 7, 9 and 11.
    WriteFileBytes(PathOf("late.pc2"), Pc2(5.0f, 2.0f, 4));
    WriteFileBytes(PathOf("empty.pc2"), Pc2(3.0f, 1.0f, 0));
    // Covers frames -100 to 899, far beyond late.pc2 on both sides, so the span would show it if
    // the second deformer were read as well.
    WriteFileBytes(PathOf("wide.pc2"), Pc2(-100.0f, 1.0f, 1000));
    WriteFileBytes(PathOf("bad_version.pc2"), Pc2(0.0f, 1.0f, 2, 7));
    WriteFileBytes(PathOf("noise.pc2"), "not a point cache at all, just some text");
    WriteFileBytes(PathOf("noise.xml"), "<?xml version=\"1.0\"?>\n<Something/>\n");
    WriteMaya(PathOf("maya.xml"), "leaves", 2, 6);
    // The span when no cache adds a range: start lies above stop, so the first range merged in by
    // minimum and maximum replaces both ends.
    const int64_t kEmpty[2] = {INT64_MAX, INT64_MIN + 1};
    const struct
    {
        const char* m_pszWhat;
        std::vector<SDeformer> m_vDeformers;
        bool m_bCurve;
        int64_t m_nStart, m_nStop;
        std::vector<bool> m_vActive;
    } cases[] = {
        {"a PC2 file, from frame 0 every frame", {{F::MaxPointCacheV2, dir + "ten.pc2", "", "any"}}, false, 0,
         10 * kFrame, {true}},
        {"a PC2 file from frame 5 every 2 frames", {{F::MaxPointCacheV2, dir + "late.pc2", "", "x"}}, false, 5 * kFrame,
         11 * kFrame, {true}},
        {"a PC2 file without samples", {{F::MaxPointCacheV2, dir + "empty.pc2", "", "x"}}, false, kEmpty[0], kEmpty[1],
         {true}},
        {"a Maya cache's channel", {{F::MayaCache, dir + "maya.xml", "", "leaves"}}, false, 400 * kMayaTick,
         1200 * kMayaTick, {true}},
        {"a Maya cache without the channel", {{F::MayaCache, dir + "maya.xml", "", "trunk"}}, false, kEmpty[0],
         kEmpty[1], {true}},
        {"the relative name from the scene's folder", {{F::MaxPointCacheV2, "/nowhere/ten.pc2", "ten.pc2", "x"}}, false,
         0, 10 * kFrame, {true}},
        {"a missing file is switched off", {{F::MaxPointCacheV2, dir + "missing.pc2", "missing.pc2", "x"}}, false,
         kEmpty[0], kEmpty[1], {false}},
        {"a file that is no point cache", {{F::MaxPointCacheV2, dir + "noise.pc2", "", "x"}}, false, kEmpty[0],
         kEmpty[1], {false}},
        {"a PC2 file of another version", {{F::MaxPointCacheV2, dir + "bad_version.pc2", "", "x"}}, false, kEmpty[0],
         kEmpty[1], {false}},
        {"an XML file that is no cache description", {{F::MayaCache, dir + "noise.xml", "", "x"}}, false, kEmpty[0],
         kEmpty[1], {false}},
        {"a PC2 file declared a Maya cache", {{F::MayaCache, dir + "ten.pc2", "", "x"}}, false, kEmpty[0], kEmpty[1],
         {false}},
        {"an unknown format", {{F::Unknown, dir + "ten.pc2", "", "x"}}, false, kEmpty[0], kEmpty[1], {false}},
        {"an inactive deformer is not read", {{F::MaxPointCacheV2, dir + "missing.pc2", "", "x", false}}, false,
         kEmpty[0], kEmpty[1], {false}},
        {"a deformer without a cache", {{F::MaxPointCacheV2, "", "", "x", true, false}}, false, kEmpty[0], kEmpty[1],
         {true}},
        {"only the first deformer of a geometry",
         {{F::MaxPointCacheV2, dir + "late.pc2", "", "a"}, {F::MaxPointCacheV2, dir + "wide.pc2", "", "b"}}, false,
         5 * kFrame, 11 * kFrame, {true, true}},
        {"a curve's cache", {{F::MaxPointCacheV2, dir + "ten.pc2", "", "x"}}, true, 0, 10 * kFrame, {true}},
    };
    for (const auto& c : cases)
    {
        fbx::Scene scene;
        AddCachedNode(scene, "Cached", c.m_vDeformers, c.m_bCurve);
        const std::string path = PathOf("scene.fbx");
        ASSERT_TRUE(WriteScene(scene, fbx::AxisSystem::Max(), 1.0, path)) << c.m_pszWhat;
        // Taken after the scene and cache files are written, so a difference later can only come
        // from opening and loading.
        const std::vector<std::string> before = Listing();
        CFbxSceneHolder holder;
        OpenFbxScene(holder, path, false);
        ASSERT_TRUE(holder.m_pLoader->LoadFile()) << c.m_pszWhat << ": " << holder.m_pLoader->GetError();
        EXPECT_EQ(holder.m_pLoader->GetCacheSpanStart(), c.m_nStart) << c.m_pszWhat;
        EXPECT_EQ(holder.m_pLoader->GetCacheSpanStop(), c.m_nStop) << c.m_pszWhat;
        // The span alone can't tell a cache that is switched off from one that was read but had
        // nothing to give. The file without samples and the missing channel both leave the span
        // empty, yet their deformers stay active.
        EXPECT_EQ(ActiveFlags(holder.m_pLoader->GetScene()), c.m_vActive) << c.m_pszWhat;
        EXPECT_EQ(Listing(), before) << c.m_pszWhat << ": reading wrote a file";
        CloseFbxScene(holder);
    }
}

// The caches' span widens the span of a selected animation stack; without caches it stays the
// stack's.
TEST_F(FbxVertexCacheTest, CacheSpanWidensTheStackSpan)
{
    // 61 samples end on frame 60, two seconds at 30 a second and twice the length of the stack
    // below.
    WriteFileBytes(PathOf("long.pc2"), Pc2(0.0f, 1.0f, 61));
    for (bool bCache : {false, true})
    {
        fbx::Scene scene;
        if (bCache)
            AddCachedNode(scene, "Cached", {{fbx::CacheFileFormat::MaxPointCacheV2, PathOf("long.pc2"), "", "x"}});
        else
            AddMesh(scene, nullptr, Quad("Plain", {0, 0, 0}, 1.0));
        auto* pStack = scene.CreateInScene<fbx::AnimStack>("Take 001");
        pStack->m_nLocalStart = 0;
        pStack->m_nLocalStop = fbx::kTicksPerSecond;
        pStack->AddLayer(scene.Create<fbx::AnimLayer>("Base"));
        const std::string path = PathOf(bCache ? "cached.fbx" : "plain.fbx");
        ASSERT_TRUE(WriteScene(scene, fbx::AxisSystem::Max(), 1.0, path));
        CFbxSceneHolder holder;
        OpenFbxScene(holder, path, false);
        ASSERT_TRUE(holder.m_pLoader->LoadFile()) << holder.m_pLoader->GetError();
        // The stack has to be selected before the span is read, as its own start and stop are what
        // the caches widen.
        ASSERT_TRUE(holder.m_pLoader->SelectAnimationStack(0));
        EXPECT_EQ(holder.m_pLoader->GetSpanStart(), 0) << bCache;
        EXPECT_EQ(holder.m_pLoader->GetSpanStop(), bCache ? 2 * fbx::kTicksPerSecond : fbx::kTicksPerSecond) << bCache;
        CloseFbxScene(holder);
    }
}

// Cache files are the user's and untrusted: every truncated length of a PC2 file and of a Maya
// cache's description loads the scene, giving the whole range or switching the cache off.
TEST_F(FbxVertexCacheTest, TruncatedCacheFilesGiveTheRangeOrNone)
{
    // Only the description is read back and cut below; the data file written with it is neither
    // copied nor shortened.
    WriteMaya(PathOf("whole.xml"), "leaves", 2, 6);
    const struct
    {
        fbx::CacheFileFormat m_eFormat;
        std::string m_sBytes;
        int64_t m_nStart, m_nStop;
    } files[] = {
        {fbx::CacheFileFormat::MaxPointCacheV2, Pc2(5.0f, 2.0f, 4), 5 * kFrame, 11 * kFrame},
        {fbx::CacheFileFormat::MayaCache, ReadFileBytes(PathOf("whole.xml")), 400 * kMayaTick, 1200 * kMayaTick},
    };
    for (const auto& f : files)
    {
        // Guards the loop below: with an empty or tiny file hardly any lengths would be tried.
        ASSERT_GT(f.m_sBytes.size(), 40u);
        fbx::Scene scene;
        // The scene is written once and refers to a fixed name; each pass then puts different
        // bytes under that name.
        AddCachedNode(scene, "Cached", {{f.m_eFormat, PathOf("cut.cache"), "", "leaves"}});
        const std::string path = PathOf("scene.fbx");
        ASSERT_TRUE(WriteScene(scene, fbx::AxisSystem::Max(), 1.0, path));
        size_t uiRanges = 0;
        // The upper bound is included, so the last pass uses the whole file. The 80 byte PC2 file
        // gives 81 passes, from empty to complete.
        for (size_t n = 0; n <= f.m_sBytes.size(); ++n)
        {
            WriteFileBytes(PathOf("cut.cache"), f.m_sBytes.substr(0, n));
            CFbxSceneHolder holder;
            OpenFbxScene(holder, path, false);
            ASSERT_TRUE(holder.m_pLoader->LoadFile()) << n;
            // An empty span has its start above its stop, so this order tells whether a range was
            // read.
            const bool bRange = holder.m_pLoader->GetCacheSpanStart() <= holder.m_pLoader->GetCacheSpanStop();
            if (bRange)
            {
                ++uiRanges;
                EXPECT_EQ(holder.m_pLoader->GetCacheSpanStart(), f.m_nStart) << n;
                EXPECT_EQ(holder.m_pLoader->GetCacheSpanStop(), f.m_nStop) << n;
            }
            // Ties the two outcomes together: a cut file must either give the full range and stay
            // active, or give none and be switched off. An active cache with an empty span fails
            // here.
            EXPECT_EQ(ActiveFlags(holder.m_pLoader->GetScene()), std::vector<bool>{bRange}) << n;
            CloseFbxScene(holder);
        }
        // Without this the test would pass even if no length, the complete file included, ever
        // gave a range. The exact count is left open, since a shortened file may still give the
        // range.
        EXPECT_GE(uiRanges, 1u);
    }
}
