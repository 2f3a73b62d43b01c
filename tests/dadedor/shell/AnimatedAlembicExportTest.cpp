// Animated Alembic exports of the sample models through the command line with the program's own
// animation (no test frame source): wind frames displaced by the program's wind, growth frames
// whose leaves are solved for collision, and the tree-level wind data of the growth frames.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/OgawaReader.h"
#include "tests/support/TestFiles.h"

namespace
{
std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

size_t CountLines(const std::string& text, const std::string& prefix)
{
    size_t n = 0;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        if (text.compare(at, prefix.size(), prefix) == 0)
            ++n;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return n;
}

// The poly meshes of an archive, by path.
std::vector<std::pair<std::string, const SOgawaProperty*>> Meshes(const SOgawaArchive& archive)
{
    std::vector<std::string> paths;
    archive.m_Top.Paths("", paths);
    std::vector<std::pair<std::string, const SOgawaProperty*>> out;
    for (const std::string& path : paths)
    {
        const SOgawaObject* pObject = archive.m_Top.Find(path);
        if (pObject != nullptr && pObject->m_sMetaData.find("AbcGeom_PolyMesh_v1") != std::string::npos)
            out.emplace_back(path, pObject->m_Properties.Find(".geom"));
    }
    return out;
}

// The points of every mesh at sample i.
// The faces of sample i of a mesh that its normals of that sample light from behind: the sum of
// a face's corner normals points against its winding (clockwise in Alembic), beyond 6 degrees
// of edge-on.
size_t FacesAgainstTheirNormals(const SOgawaProperty& geom, uint32_t i)
{
    const std::vector<float> p = geom.Find("P")->Values<float>(i);
    const std::vector<int32_t> indices = geom.Find(".faceIndices")->Values<int32_t>(i);
    const std::vector<int32_t> counts = geom.Find(".faceCounts")->Values<int32_t>(i);
    const SOgawaProperty* pN = geom.Find("N");
    if (pN == nullptr || pN->Find(".vals") == nullptr || pN->Find(".indices") == nullptr)
        return 0;
    const std::vector<float> normals = pN->Find(".vals")->Values<float>(i);
    const std::vector<uint32_t> normalIndices = pN->Find(".indices")->Values<uint32_t>(i);
    size_t nAgainst = 0, corner = 0;
    for (int32_t count : counts)
    {
        LumVector3 winding, sum;
        for (int32_t k = 0; k < count; ++k)
        {
            const size_t a = 3 * static_cast<size_t>(indices.at(corner + k));
            const size_t b = 3 * static_cast<size_t>(indices.at(corner + (k + 1) % count));
            const LumVector3 pa{p.at(a), p.at(a + 1), p.at(a + 2)}, pb{p.at(b), p.at(b + 1), p.at(b + 2)};
            winding += LumVector3{(pa.y - pb.y) * (pa.z + pb.z), (pa.z - pb.z) * (pa.x + pb.x), (pa.x - pb.x) * (pa.y + pb.y)};
            const size_t n = 3 * static_cast<size_t>(normalIndices.at(corner + k));
            sum += LumVector3{normals.at(n), normals.at(n + 1), normals.at(n + 2)};
        }
        corner += static_cast<size_t>(count);
        const float fLengths = winding.Length() * sum.Length();
        if (fLengths > 0.0f && -winding.Dot(sum) < -0.1f * fLengths)
            ++nAgainst;
    }
    return nAgainst;
}

size_t PointsAt(const SOgawaArchive& archive, uint32_t i)
{
    size_t n = 0;
    for (const auto& mesh : Meshes(archive))
        n += mesh.second->Find("P")->Values<float>(i).size() / 3;
    return n;
}

// The longest level-1 branch and the centre of the level-1 branches, as the placed branch
// nodes give them (a branch that is not placed hides its subtree).
void LevelOneBranches(const CTreeModel& model, float& fLongest, LumVector3& centre)
{
    fLongest = 0.0f;
    centre = {};
    int nCount = 0;
    std::deque<const CNode*> queue{model.GetRootNode()};
    while (!queue.empty())
    {
        const CNode* pNode = queue.front();
        queue.pop_front();
        if (pNode == nullptr || (pNode->HasKindFlag(NODE_KIND_WIND_BRANCH) && !pNode->IsPlaced()))
            continue;
        if (pNode->HasKindFlag(NODE_KIND_WIND_BRANCH) && WindLevelOf(*pNode) == 1)
        {
            fLongest = std::max(fLongest, pNode->GetLength());
            centre += pNode->GetPosition();
            ++nCount;
        }
        for (const LumDisplayObject* pChild : pNode->GetChildList())
            if (pChild != nullptr && pChild->IsNode())
                queue.push_back(static_cast<const CNode*>(pChild));
    }
    if (nCount > 0)
        centre = {centre.x / nCount, centre.y / nCount, centre.z / nCount};
    if (fLongest == 0.0f)
        fLongest = 1.0f;
}

// The longest placed branch of the wind level (1 when there is none).
float LongestAtLevel(const CTreeModel& model, int nLevel)
{
    float fLongest = 0.0f;
    std::deque<const CNode*> queue{model.GetRootNode()};
    while (!queue.empty())
    {
        const CNode* pNode = queue.front();
        queue.pop_front();
        if (pNode == nullptr || (pNode->HasKindFlag(NODE_KIND_WIND_BRANCH) && !pNode->IsPlaced()))
            continue;
        if (pNode->HasKindFlag(NODE_KIND_WIND_BRANCH) && WindLevelOf(*pNode) == nLevel)
            fLongest = std::max(fLongest, pNode->GetLength());
        for (const LumDisplayObject* pChild : pNode->GetChildList())
            if (pChild != nullptr && pChild->IsNode())
                queue.push_back(static_cast<const CNode*>(pChild));
    }
    return fLongest == 0.0f ? 1.0f : fLongest;
}

class AnimatedAlembicExportTest : public SylvaFileTest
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
    // The model saved with growth on the timeline, frames 0 to nEnd, at its last frame, growing
    // fRateScale times as fast as the timeline's default rates; with bWindLevels every branch
    // generator applies its wind level (the samples leave them off).
    std::string GrowthCopy(CTreeDocument& document, const std::string& name, uint32_t nEnd, bool bWindLevels,
                           float fRateScale = 1.0f)
    {
        if (bWindLevels)
            for (CGenerator* pGenerator : document.GetModel().GetGenerators())
                if (LumProperty* pApply = pGenerator->FindProperty("Wind:Apply"))
                    pApply->SetBool(true);
        STimelineSettings& timeline = document.GetModel().m_sTimelineData;
        timeline.m_bGrowth = true;
        timeline.m_uiEndFrame = nEnd;
        timeline.m_uiCurrentFrame = nEnd;
        timeline.m_fBranchRate *= fRateScale;
        timeline.m_fLeafRate *= fRateScale;
        const std::string path = PathOf("growth_" + name + ".vpm");
        EXPECT_TRUE(document.Save(path, false, false));
        return path;
    }
    // A command-line export; the archive read back when the target is an .abc.
    void Export(const std::string& model, const std::string& target, const std::string& options, SOgawaArchive* pOut)
    {
        testing::internal::CaptureStdout();
        const int nResult = ExportCommandLineTree(model, target, options);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(nResult, 0) << out;
        if (pOut == nullptr)
            return;
        std::string error;
        ASSERT_TRUE(ReadOgawaArchive(ReadFileBytes(target), *pOut, error)) << error;
    }
};
}  // namespace

// Wind at 10 fps for 1 s with a non-zero strength, for a legacy and a Visual Effects sample:
// one time sampling of 1/10 s with 10 samples, every mesh 10 samples of P (and velocities)
// whose points the wind moves, the first frame the OBJ export's points, faces and texture
// coordinates; the same bytes on one and four threads and the tenth sample of a mesh's P in
// the HDF5 archive (legacy sample).
TEST_F(AnimatedAlembicExportTest, WindFramesOfTheSample)
{
    const std::string options = "[Options]\nAnimationWind=true\nAnimationFPS=10\nAnimationLength=1\nGroupHierarchyLevel=2\n"
                                "AnimationWindStrength=0.8\nAnimationVelocities=true\nIncludeBranchSeamBlending=false\n";
    WriteFileBytes(PathOf("o.ini"), options);
    WriteFileBytes(PathOf("o5.ini"), options + "CacheAlembicFormat=1\n");
    std::vector<std::pair<std::string, const SOgawaProperty*>> meshes;
    std::deque<SOgawaArchive> archives;  // the meshes point into them
    // The archive's date written, pinned so that the thread counts can give equal files.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    struct SUnpin
    {
        ~SUnpin() { unsetenv("SOURCE_DATE_EPOCH"); }
    } unpin;
    // The conifer's needles turn further at their tips than at their stems: its leaves fold.
    const std::string plant = std::string(SYLVA_SOURCE_DIR) + "/data/samples/conifer.vpm";
    for (const std::string& sample : {SampleModel("two_level_tree.vpm"), SampleModel("large_tree.vpm"), plant})
    {
        SCOPED_TRACE(sample);
        const bool bFirst = sample == SampleModel("two_level_tree.vpm");
        omp_set_num_threads(4);
        Export(sample, PathOf("tree.abc"), PathOf("o.ini"), nullptr);
        const std::string bytes = ReadFileBytes(PathOf("tree.abc"));
        if (bFirst)
        {
            omp_set_num_threads(1);
            std::filesystem::create_directories(PathOf("1"));
            Export(sample, PathOf("1/tree.abc"), PathOf("o.ini"), nullptr);
            EXPECT_TRUE(bytes == ReadFileBytes(PathOf("1/tree.abc")));
            omp_set_num_threads(4);
            std::filesystem::create_directories(PathOf("h5"));
            Export(sample, PathOf("h5/tree.abc"), PathOf("o5.ini"), nullptr);
        }

        SOgawaArchive& archive = archives.emplace_back();
        std::string error;
        ASSERT_TRUE(ReadOgawaArchive(bytes, archive, error)) << error;
        ASSERT_EQ(archive.m_vecTimeSamplings.size(), 2u);
        EXPECT_DOUBLE_EQ(archive.m_vecTimeSamplings[1].m_dTimePerCycle, 0.1);
        EXPECT_EQ(archive.m_vecTimeSamplings[1].m_uMaxSamples, 10u);
        meshes = Meshes(archive);
        ASSERT_GT(meshes.size(), 1u);
        size_t nFaces = 0, nUvs = 0, nMoving = 0;
        for (const auto& mesh : meshes)
        {
            const SOgawaProperty& p = *mesh.second->Find("P");
            EXPECT_EQ(p.m_uSamples, 10u) << mesh.first;
            EXPECT_EQ(p.m_uTimeSampling, 1u) << mesh.first;
            EXPECT_EQ(mesh.second->Find(".velocities")->m_uSamples, 10u) << mesh.first;
            nFaces += mesh.second->Find(".faceCounts")->Values<int32_t>(0).size();
            nUvs += mesh.second->Find("uv")->Find(".vals")->Values<float>(0).size() / 2;
            const std::vector<float> first = p.Values<float>(0), last = p.Values<float>(9);
            ASSERT_EQ(first.size(), last.size()) << mesh.first;
            for (float f : last)
                ASSERT_TRUE(std::isfinite(f)) << mesh.first;
            if (first != last)
                ++nMoving;
            // The normals of every frame follow the moved faces.
            EXPECT_EQ(mesh.second->Find("N")->Find(".vals")->m_uSamples, 10u) << mesh.first;
            for (uint32_t i = 0; i < 10; ++i)
                EXPECT_EQ(FacesAgainstTheirNormals(*mesh.second, i), 0u) << mesh.first << " frame " << i;
        }
        EXPECT_GT(nMoving, 0u);

        Export(sample, PathOf("tree.obj"), PathOf("o.ini"), nullptr);
        const std::string obj = ReadFileBytes(PathOf("tree.obj"));
        EXPECT_EQ(PointsAt(archive, 0), CountLines(obj, "v "));
        EXPECT_EQ(nFaces, CountLines(obj, "f "));
        EXPECT_EQ(nUvs, CountLines(obj, "vt "));
        std::string listing;
        if (bFirst && RunTool({"h5ls", "-r", PathOf("h5/tree.abc")}, listing) >= 0)
            EXPECT_NE(listing.find("/ABC" + meshes[0].first + "/.prop/.geom/P.smpi/0009 "), std::string::npos) << listing;
        else if (bFirst)
            std::printf("h5ls is not on PATH: the HDF5 archive was not listed\n");
    }

    if (RunTool({"abcls", "-r", PathOf("tree.abc")}) < 0)
        std::printf("abcls is not on PATH: the archive was checked by the tests' reader only\n");
}

size_t CountVertices(const SExportObject& object)
{
    size_t n = object.m_vecVertices.size();
    for (const SExportObject* pChild : object.m_vecChildren)
        n += pChild != nullptr ? CountVertices(*pChild) : 0;
    return n;
}

// Growth frames of a small leaf tree with leaf collision: every frame is solved before it is
// gathered (no solve is left pending, the solve's groups are there), and the growth pass that
// the pending solve held back runs after it. The leaves the solve removed stay removed in every
// growth frame: none has a skin or a chunk of the frame, and the frame has fewer vertices than
// the same tree without collision by their share.
TEST_F(AnimatedAlembicExportTest, GrowthFramesAreSolvedForCollision)
{
    size_t anVertices[2] = {};
    for (int nQuality : {3, 0})
    {
        SCOPED_TRACE(nQuality);
        const SampleModels::SSampleShape shape = {"small_leaves", 1.0f, {3.0f, 2.0f}, 1.0f, 20.0f, 3, 8.0f, 0, 1, nQuality};
        CTreeDocument source;
        ASSERT_TRUE(SampleModels::BuildSample(source, shape));
        CTreeDocument document;
        ASSERT_TRUE(document.Load(GrowthCopy(source, "q" + std::to_string(nQuality), 1, false, 1000.0f)));
        CTreeModel& model = document.GetModel();
        SExportSettings settings;
        settings.m_bAnimationGrowth = true;
        CTreeGeometry geometry(&model, settings);
        geometry.BeginAnimation(0.0f, 10.0f);
        // Frame 0, then the end frame (the last answer).
        for (const bool bMore : {true, false})
        {
            EXPECT_EQ(geometry.NextFrame(), bMore);
            EXPECT_FALSE(model.IsCollisionSolvePending());
            EXPECT_EQ(model.GetCollisionMap().empty(), nQuality == 0);

            std::vector<const CLeafMeshNode*> vRemoved;
            size_t nLeaves = 0;
            for (CGenerator* pGenerator : model.GetGenerators())
                for (const CNode* pNode : pGenerator->m_vNodes)
                    if (const auto* pLeaf = dynamic_cast<const CLeafMeshNode*>(pNode))
                    {
                        ++nLeaves;
                        if ((pLeaf->GetPlacementFlags() & CNode::PLACE_COLLISION_CHANGED) != 0)
                            vRemoved.push_back(pLeaf);
                    }
            EXPECT_EQ(nLeaves, 192u);
            // The solve at quality 3 removes these many of the 192 leaves; without collision none.
            EXPECT_EQ(vRemoved.size(), nQuality == 3 ? 80u : 0u);
            for (const CLeafMeshNode* pLeaf : vRemoved)
                EXPECT_EQ(pLeaf->m_sLod0.m_cFirst.m_uiNumIndices, 0u) << "a removed leaf was grown again";
            size_t nRemovedChunks = 0;
            for (const SGeometryChunk& chunk : geometry.m_vecChunks)
                if (std::find(vRemoved.begin(), vRemoved.end(), chunk.m_pNode) != vRemoved.end() &&
                    chunk.m_pMesh != nullptr && chunk.m_pMesh->m_uiNumIndices > 0)
                    ++nRemovedChunks;
            EXPECT_EQ(nRemovedChunks, 0u) << "a removed leaf was exported";
        }
        anVertices[nQuality == 0 ? 1 : 0] = CountVertices(geometry.m_RootObject);
    }
    EXPECT_GT(anVertices[0], 0u);
    EXPECT_LT(anVertices[0], anVertices[1]);
}

// Growth through the command line with the extra attributes: one sample per growth frame of
// every mesh (frames 0 to the end frame), placeholders before an object is first
// reached and no transform samples of its own; the tree grows between the frames; every face's hierarchy
// index is in its table and its level the depth of its path.
TEST_F(AnimatedAlembicExportTest, GrowthFramesThroughTheCommandLine)
{
    CTreeDocument source;
    ASSERT_TRUE(source.Load(SampleModel("two_level_tree.vpm")));
    const std::string model = GrowthCopy(source, "two_level", 4, false, 20.0f);
    // Grouped by material: a hierarchy grouping below the top level turns growth off.
    WriteFileBytes(PathOf("o.ini"), "[Options]\nAnimationGrowth=true\nGroupHierarchy=false\nGroupMaterial=true\n"
                                    "CacheAlembicExtraAttributes=true\n");
    SOgawaArchive archive;
    Export(model, PathOf("tree.abc"), PathOf("o.ini"), &archive);
    EXPECT_EQ(archive.m_vecTimeSamplings.at(1).m_uMaxSamples, 5u);
    const auto meshes = Meshes(archive);
    ASSERT_FALSE(meshes.empty());
    const SOgawaProperty* pGrowing = nullptr;  // a mesh reached before the last frame
    uint32_t uFirst = 0;
    for (const auto& mesh : meshes)
    {
        EXPECT_EQ(mesh.second->Find("P")->m_uSamples, 5u) << mesh.first;
        const SOgawaProperty& params = *mesh.second->Find(".arbGeomParams");
        const SOgawaProperty& hierarchy = *params.Find("hierarchy");
        const SOgawaProperty& level = *params.Find("hierarchy_level");
        EXPECT_EQ(hierarchy.Find(".indices")->m_uSamples, 5u) << mesh.first;
        const std::vector<std::string> table = hierarchy.Find(".vals")->Strings(3);
        const std::vector<uint32_t> faces = hierarchy.Find(".indices")->Values<uint32_t>(3);
        const std::vector<uint16_t> levels = level.Values<uint16_t>(3);
        ASSERT_EQ(faces.size(), levels.size()) << mesh.first;
        for (size_t i = 0; i < faces.size(); ++i)
        {
            ASSERT_LT(faces[i], table.size()) << mesh.first;
            EXPECT_EQ(levels[i], std::count(table[faces[i]].begin(), table[faces[i]].end(), '/') + 1) << table[faces[i]];
        }
        const std::string transform = mesh.first.substr(0, mesh.first.rfind('/'));
        const SOgawaProperty* pXform = archive.m_Top.Find(transform)->m_Properties.Find(".xform");
        // Only the placeholders of the frames before the object was first reached.
        const uint32_t uPlaceholders =
            pXform != nullptr && pXform->Find(".vals") != nullptr ? pXform->Find(".vals")->m_uSamples : 0;
        ASSERT_LT(uPlaceholders, 5u) << transform;
        for (uint32_t i = 0; i < uPlaceholders; ++i)
            EXPECT_EQ(mesh.second->Find("P")->Values<float>(i), std::vector<float>(9, 0.0f)) << mesh.first;
        if (uPlaceholders < 4 && pGrowing == nullptr)
        {
            pGrowing = mesh.second->Find("P");
            uFirst = uPlaceholders;
        }
    }
    // That mesh reaches higher in the last frame than in its first.
    ASSERT_NE(pGrowing, nullptr);
    auto top = [&](uint32_t i) {
        float z = -1e30f;
        const std::vector<float> p = pGrowing->Values<float>(i);
        for (size_t k = 2; k < p.size(); k += 3)
            z = std::max(z, p[k]);
        return z;
    };
    EXPECT_LT(top(uFirst), top(4));
}

// The export's gathering and each growth frame refresh the tree-level wind data of the model's
// wind state from the tree (a growth frame after updating the wind object): the longest level-1 branch (and the legacy trunk centre) of the
// frame, for a Visual Effects and a legacy sample.
TEST_F(AnimatedAlembicExportTest, GrowthFramesUpdateTheTreeWindData)
{
    for (const char* sample : {"large_tree.vpm", "two_level_tree.vpm"})
    {
        SCOPED_TRACE(sample);
        CTreeDocument source;
        ASSERT_TRUE(source.Load(SampleModel(sample)));
        CTreeDocument document;
        ASSERT_TRUE(document.Load(GrowthCopy(source, sample, 2, true)));
        CTreeModel& model = document.GetModel();
        SExportSettings settings;
        settings.m_bAnimationGrowth = true;
        CTreeGeometry geometry(&model, settings);
        const int nType = model.GetWindState().GetType();
        // The gathering of any export refreshes the data that the model's compute made stale.
        ASSERT_TRUE(model.Compute());
        ASSERT_TRUE(model.IsWindFromTreeStale());
        model.GatherExportGeometry(geometry);
        EXPECT_FALSE(model.IsWindFromTreeStale());
        {
            float fLongest = 0.0f;
            LumVector3 centre;
            LevelOneBranches(model, fLongest, centre);
            EXPECT_GT(fLongest, 1.0f);
            EXPECT_FLOAT_EQ(nType == kWindTypeVfx ? model.GetWindState().GetVfxConfig().m_afLongestBranch[0]
                                                  : model.GetWindState().GetLegacyConfig().m_fLongestBranch1,
                            fLongest);
        }
        geometry.BeginAnimation(0.0f, 10.0f);
        std::vector<float> lengths;
        for (int nFrame = 0; nFrame < 3; ++nFrame)
        {
            // Stale values that the frame must replace.
            model.GetWindState().GetVfxConfig().m_afLongestBranch[0] = -5.0f;
            model.GetWindState().GetLegacyConfig().m_fLongestBranch1 = -5.0f;
            EXPECT_EQ(geometry.NextFrame(), nFrame < 2);
            float fLongest = 0.0f;
            LumVector3 centre;
            LevelOneBranches(model, fLongest, centre);
            CWindStateMgr& state = model.GetWindState();
            if (nType == kWindTypeVfx)
            {
                EXPECT_FLOAT_EQ(state.GetVfxConfig().m_afLongestBranch[0], fLongest) << nFrame;
                for (int k = 1; k < 4; ++k)
                    EXPECT_FLOAT_EQ(state.GetVfxConfig().m_afLongestBranch[k], LongestAtLevel(model, k + 1)) << nFrame;
            }
            else
            {
                ASSERT_LE(nType, kWindTypeLegacyPalm);
                EXPECT_FLOAT_EQ(state.GetLegacyConfig().m_fLongestBranch1, fLongest) << nFrame;
                EXPECT_NEAR(state.GetLegacyConfig().m_vTrunkCentre.z, centre.z, 1e-4f) << nFrame;
            }
            EXPECT_FALSE(model.IsWindFromTreeStale());
            lengths.push_back(fLongest);
        }
        EXPECT_GT(lengths.back(), 1.0f);  // found branches of level 1
    }
}

// The wind frames of an export move the tree as the view's wind does at the same wind time: the
// view advances its copy of the model's wind at its own frame rate (60 a second here) from the
// time the wind starts, the export steps its copy at the animation's rate through the 10 s
// warm-up and then frame by frame; at one strength and without gusts (which start by chance
// on each step) the two give the same positions at the export's frame 0 and frame 12, and so
// the same motion between them.
TEST_F(AnimatedAlembicExportTest, WindFramesFollowTheViewsWindAtTheSameTime)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("large_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    SExportSettings settings;
    settings.m_bAnimationWind = true;
    settings.m_fAnimationFPS = 12.0f;
    settings.m_fAnimationLength = 2.0f;
    settings.m_fAnimationWindStrength = model.GetWindState().m_fTargetStrength;
    settings.m_bAnimationWindGusting = false;
    CTreeGeometry geometry(&model, settings);
    model.GatherExportGeometry(geometry);
    geometry.CollectMaterials(nullptr);
    geometry.BuildObjects();
    geometry.FinalizeObject(geometry.m_RootObject, LumVector3{});
    const SExportObject* pObject = &geometry.m_RootObject;
    while (pObject->m_vecPoints.empty() && !pObject->m_vecChildren.empty())
        pObject = pObject->m_vecChildren.front();
    ASSERT_FALSE(pObject->m_vecPoints.empty());

    // The view's wind: the model's, at the model's strength, advanced from its start.
    CWindStateMgr view = model.GetWindState();
    view.ResetTime();
    view.SetStrengthImmediate(settings.m_fAnimationWindStrength);
    view.SetGustFrequency(0.0f);
    float fViewTime = 0.0f;
    const auto positions = [&](const CWindStateMgr& state) {
        const CWindStateMgr kept = geometry.m_WindState;
        geometry.m_WindState = state;
        int nThreadsUsed = 0;
        std::vector<LumVector3> out;
        geometry.ComputeWindData(1, *pObject, -1, nThreadsUsed, SWindPlacement::Exporters(), out);
        geometry.m_WindState = kept;
        return out;
    };
    const auto largestMove = [](const std::vector<LumVector3>& a, const std::vector<LumVector3>& b) {
        float f = 0.0f;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            f = std::max(f, (a[i] - b[i]).Length());
        return f;
    };

    ASSERT_TRUE(geometry.BeginAnimation(0.0f, 10.0f));
    std::vector<LumVector3> exported[2], viewed[2];
    for (int nFrame = 0; nFrame <= 12; ++nFrame)
    {
        ASSERT_TRUE(geometry.NextFrame());
        if (nFrame != 0 && nFrame != 12)
            continue;
        const float fTime = geometry.m_WindState.m_fTime;
        for (; fViewTime < fTime; fViewTime += 1.0f / 60.0f)
            view.Advance(fViewTime, true);
        view.Advance(fTime, true);
        exported[nFrame / 12] = positions(geometry.m_WindState);
        viewed[nFrame / 12] = positions(view);
    }
    const float fExported = largestMove(exported[1], exported[0]);
    const float fViewed = largestMove(viewed[1], viewed[0]);
    std::printf("frame 12 against frame 0: the export moves %g, the view %g\n", fExported, fViewed);
    EXPECT_GT(fExported, 0.0f);
    EXPECT_NEAR(fExported, fViewed, 0.01f * fViewed);
    EXPECT_LT(largestMove(exported[0], viewed[0]), 0.01f * fViewed);
    EXPECT_LT(largestMove(exported[1], viewed[1]), 0.01f * fViewed);
}
