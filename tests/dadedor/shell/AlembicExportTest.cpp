/*
 * Exports small hand-built trees and sample models to Alembic archives, reads the files back and
 * compares what they hold with expected values or with an OBJ export of the same tree.
 * MakeGeometry and its helpers build the input, CTestFrames stands in for the animation by
 * shifting the points frame by frame, and ExportAndRead runs the shared exporter and parses the
 * result. The exporter and the export manager are single shared objects, so a test must reset the
 * progress, set its frame source and take the source away again before the source goes out of
 * scope. HDF5 archives are checked through the listing of an external tool, and those checks drop
 * out where the tool is not installed.
 */
#include <gtest/gtest.h>

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "dadedor/exporters/ExportFrameSource.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "tests/support/OgawaReader.h"
#include "tests/support/TestFiles.h"

namespace
{
// Splits the position between the anchor (x) and the offset (y, z), so a writer that used just one
// of the two would give wrong points. The normal has length 2 on purpose: the check for a written
// z of 1.0 then shows that the exporter normalises it.
SExportVertex Vertex(float x, float y, float z, float u, float v)
{
    SExportVertex vertex;
    vertex.m_vecAnchor = {x, 0.0f, 0.0f};
    vertex.m_vecOffset = {0.0f, y, z};
    vertex.m_vecNormal = {0.0f, 0.0f, 2.0f};
    vertex.m_afTexCoords[0] = u;
    vertex.m_afTexCoords[1] = v;
    return vertex;
}

// Uses each index both as point and as vertex index, so it suits objects where point i belongs to
// vertex i, as in the geometries built here. Slots after the last given index keep the defaults of
// SExportFace.
SExportFace Face(std::initializer_list<int32_t> indices)
{
    SExportFace face;
    int k = 0;
    for (int32_t i : indices)
    {
        face.m_anPoints[k] = i;
        face.m_anVertices[k] = i;
        ++k;
    }
    return face;
}

// Appends a child with one triangle of material 2 that spans x to x + 1. The parent's child list
// receives the raw pointer; the same pointer is returned so that a caller can adjust the object
// afterwards, as the growth case does with its absolute position.
SExportObject* AddObject(SExportObject& parent, const std::string& name, float x)
{
    auto* pObject = new SExportObject;
    pObject->m_sName = name;
    for (const SExportVertex& v : {Vertex(x, 0, 0, 0, 0), Vertex(x + 1, 0, 0, 1, 0), Vertex(x, 1, 0, 0, 1)})
        pObject->m_vecVertices.push_back(v);
    pObject->m_vecPoints = {0, 1, 2};
    pObject->m_mapFaces[2] = {Face({0, 1, 2})};
    parent.m_vecChildren.push_back(pObject);
    return pObject;
}

// A finished geometry without a model: the root holds one triangle and one quad of material 1,
// an empty child, and a child with one triangle of material 2.
std::unique_ptr<CTreeGeometry> MakeGeometry(const SExportSettings& settings)
{
    auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
    SExportObject& root = pGeometry->m_RootObject;
    root.m_sName = "tree";
    for (const SExportVertex& v : {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(1, 1, 0, 1, 1),
                                   Vertex(0, 1, 0, 0, 1), Vertex(0, 0, 1, 0.5f, 0.25f)})
        root.m_vecVertices.push_back(v);
    // Point i is vertex i, which Face relies on when it stores one index for both.
    root.m_vecPoints = {0, 1, 2, 3, 4};
    // Two faces of different size make the order visible: 3 + 4 = 7 corners, and neither corner
    // list reads the same backwards.
    root.m_mapFaces[1] = {Face({0, 1, 4}), Face({0, 1, 2, 3})};
    auto* pEmpty = new SExportObject;
    pEmpty->m_sName = "empty";
    root.m_vecChildren.push_back(pEmpty);
    AddObject(root, "Branch", 2.0f);
    // Both materials go into one table shared by the whole tree, so a mesh gets a face set for
    // each of them even if it has no faces of that material.
    for (int32_t id : {1, 2})
    {
        SMaterialAsset& material = pGeometry->m_mapMaterials[id];
        material.m_sName = id == 1 ? "Bark" : "Leaf";
        material.m_nID = id;
        // With the maps switched off and their file names cleared, the exported materials refer to
        // no texture files.
        for (SMaterialMap& map : material.m_aMaps)
        {
            map.Set(MAP_TEX_ENABLED, false);
            map.m_sTexFilename.clear();
        }
    }
    // Runs after the table is filled, since it works on the names and ids set above.
    pGeometry->BuildMaterialNames();
    return pGeometry;
}

// 10 frames per second for 1 second makes 10 frames, which agrees with the default of
// CTestFrames::m_nFrames. Change one and the sample counts expected by the tests change too.
SExportSettings WindSettings()
{
    SExportSettings settings;
    settings.m_bAnimationWind = true;
    settings.m_fAnimationFPS = 10.0f;
    settings.m_fAnimationLength = 1.0f;
    return settings;
}

// Frames for the tests: every point moves by m_fStep in x per frame; a hook may change the
// object tree at a frame, and a cancel may arrive at one.
class CTestFrames : public CStaticFrameSource
{
public:
    // Number of frames that NextFrame delivers. FrameWriterCases also reads 0 as a request for the
    // static source instead of this one.
    int m_nFrames = 10;
    // At 10 frames per second a step of 0.1 is a speed of 1 unit per second, the value that the
    // velocity case expects.
    float m_fStep = 0.1f;
    // Zero-based frame at which to cancel. The default -1 never matches, because m_nFrame is at
    // least 0 by the time the two are compared.
    int m_nCancelAt = -1;
    // Called with the zero-based frame number before the frame is handed out, so objects added by
    // the hook already belong to that frame.
    std::function<void(CTreeGeometry&, int)> m_OnFrame;

    // Rewinds to before the first frame. This lets one object serve several exports in a row, as
    // the tests do for the Ogawa and the HDF5 archive.
    void BeginAnimation(CTreeGeometry&) override { m_nFrame = -1; }
    // Advances first, then reports: with m_nFrames = 10 the calls return true for frames 0 to 9,
    // and the eleventh returns false and leaves m_nFrame at 9. A cancel still returns true, so the
    // exporter has to notice the cancel through the manager and not through the end of the frames.
    bool NextFrame(CTreeGeometry& geometry) override
    {
        if (m_nFrame + 1 >= m_nFrames)
            return false;
        ++m_nFrame;
        if (m_OnFrame)
            m_OnFrame(geometry, m_nFrame);
        if (m_nFrame == m_nCancelAt)
            CExportManager::GetInstance()->Cancel();
        return true;
    }
    // Takes the resting positions from the base class and shifts them by the frame number, so the
    // shift does not add up from call to call. The previous positions lie one step behind even at
    // frame 0, where they are at -0.1; the first velocity is therefore (0 + 0.1) * 10 = 1 and not
    // 0. pPrevious may be null when no velocities are wanted.
    void ComputePointPositions(const CTreeGeometry& geometry, const SExportObject& object,
                               std::vector<LumVector3>& current, std::vector<LumVector3>* pPrevious) override
    {
        CStaticFrameSource::ComputePointPositions(geometry, object, current, pPrevious);
        for (LumVector3& p : current)
            p.x += m_fStep * static_cast<float>(m_nFrame);
        if (pPrevious != nullptr)
            for (LumVector3& p : *pPrevious)
                p.x += m_fStep * static_cast<float>(m_nFrame - 1);
    }

private:
    int m_nFrame = -1;
};

// Exports with the frame source (null: the static one) and reads the archive back.
bool ExportAndRead(CTreeGeometry& geometry, const std::string& path, CExportFrameSource* pFrames, SOgawaArchive& out)
{
    // The manager outlives the single export, so its state is reset first: the failure test
    // cancels one export and expects a later one to succeed.
    CExportManager::GetInstance()->ResetProgress();
    TheAlembicExporter().SetFrameSource(pFrames);
    const bool bExported = TheAlembicExporter().Export(&geometry, path);
    // The exporter is shared and holds a pointer to an object that usually lives on the test's
    // stack. It is cleared before the early return below, so a failed export leaves no dangling
    // pointer behind either.
    TheAlembicExporter().SetFrameSource(nullptr);
    if (!bExported)
        return false;
    std::string error;
    const bool bRead = ReadOgawaArchive(ReadFileBytes(path), out, error);
    EXPECT_TRUE(bRead) << error;
    return bRead;
}

// Returns null both for an object that is not in the archive and for one without the schema
// property, so the tests can check that something is absent. Pass ".xform" to get at a transform
// instead of a mesh, curve or point set.
const SOgawaProperty* Geom(const SOgawaArchive& archive, const std::string& path, const char* pszSchema = ".geom")
{
    const SOgawaObject* pObject = archive.m_Top.Find(path);
    return pObject != nullptr ? pObject->m_Properties.Find(pszSchema) : nullptr;
}

// Wraps each argument in single quotes for the shell, so an argument must not contain a single
// quote itself. Error output is mixed into the result and the exit status is dropped; a pipe that
// cannot be opened gives an empty string. Callers therefore probe for the tool with RunTool first.
std::string ToolOutput(const std::vector<std::string>& args)
{
    std::string command;
    for (const std::string& a : args)
        command += "'" + a + "' ";
    std::string out;
    if (FILE* pipe = popen((command + "2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Counts the lines that start with the prefix; a last line without a newline counts as well. The
// blank at the end of a prefix matters: in "v 1\nvt 2\n" the prefix "v " matches one line, while
// "v" would match both and add the texture coordinates to the points.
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

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

using AlembicExporterTest = SylvaFileTest;
}  // namespace

// Wind animation at 10 fps for 1 s: a transform per export object with its mesh and one face
// set per material; 10 samples of one 1/10 s time sampling; the first frame counts the points,
// faces and texture coordinates of the OBJ export. The HDF5 archive has the same objects.
TEST_F(AlembicExporterTest, AnimatedArchiveMatchesTheObjExport)
{
    auto pGeometry = MakeGeometry(WindSettings());
    CTestFrames frames;
    SOgawaArchive archive;
    ASSERT_TRUE(ExportAndRead(*pGeometry, PathOf("tree.abc"), &frames, archive));
    // The complete listing is compared, so the test also fails if the export leaves a temporary
    // file beside the archive and its material file.
    const std::vector<std::string> files = {"tree.abc", "tree.vxmat"};
    EXPECT_EQ(Listing(), files);

    std::vector<std::string> paths;
    archive.m_Top.Paths("", paths);
    // The order counts as well as the names. The empty child has a transform but no mesh, and the
    // Branch mesh lists a Bark face set although its one triangle is of material 2.
    const std::vector<std::string> expected = {
        "/tree", "/tree/tree", "/tree/tree/Bark_MatSG", "/tree/tree/Leaf_MatSG", "/tree/empty",
        "/tree/Branch", "/tree/Branch/Branch", "/tree/Branch/Branch/Bark_MatSG", "/tree/Branch/Branch/Leaf_MatSG"};
    EXPECT_EQ(paths, expected);
    for (const char* xform : {"/tree", "/tree/empty", "/tree/Branch"})
        EXPECT_EQ(archive.m_Top.Find(xform)->m_sMetaData, "schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform");
    // Sampling 0 is the default one that an Alembic archive always has, so the one made for the
    // animation is found at index 1.
    ASSERT_EQ(archive.m_vecTimeSamplings.size(), 2u);
    EXPECT_DOUBLE_EQ(archive.m_vecTimeSamplings[1].m_dTimePerCycle, 0.1);
    EXPECT_EQ(archive.m_vecTimeSamplings[1].m_uMaxSamples, 10u);

    // Totals over both meshes, since the OBJ file is counted as a whole: 5 + 3 = 8 points and 2 +
    // 1 = 3 faces.
    size_t nPoints = 0, nFaces = 0, nUvs = 0;
    for (const char* mesh : {"/tree/tree", "/tree/Branch/Branch"})
    {
        const SOgawaProperty* pGeom = Geom(archive, mesh);
        ASSERT_NE(pGeom, nullptr) << mesh;
        const SOgawaProperty& p = *pGeom->Find("P");
        EXPECT_EQ(p.m_uSamples, 10u);
        EXPECT_EQ(p.m_uTimeSampling, 1u);
        nPoints += p.Values<float>(0).size() / 3;
        nFaces += pGeom->Find(".faceCounts")->Values<int32_t>(0).size();
        nUvs += pGeom->Find("uv")->Find(".vals")->Values<float>(0).size() / 2;
        // Every frame moves the points by 0.1 in x.
        EXPECT_NEAR(p.Values<float>(7)[0] - p.Values<float>(0)[0], 0.7f, 1e-5f) << mesh;
    }
    // The OBJ export gets a newly built geometry, so nothing that the animated export did to the
    // first one can affect the counts.
    ASSERT_TRUE(TheOBJExporter().Export(MakeGeometry(WindSettings()).get(), PathOf("tree.obj")));
    const std::string obj = ReadFileBytes(PathOf("tree.obj"));
    EXPECT_EQ(nPoints, CountLines(obj, "v "));
    EXPECT_EQ(nFaces, CountLines(obj, "f "));
    EXPECT_EQ(nUvs, CountLines(obj, "vt "));

    if (RunTool({"abcls", "-r", PathOf("tree.abc")}) == 0)
        EXPECT_NE(ToolOutput({"abcecho", PathOf("tree.abc")}).find("Object name=/tree/Branch/Branch"), std::string::npos);
    else
        std::printf("abcls/abcecho are not on PATH: the archive was checked by the tests' reader only\n");

    SExportSettings hdf5 = WindSettings();
    hdf5.m_nCacheAlembicFormat = 1;
    auto pHdf5 = MakeGeometry(hdf5);
    CExportManager::GetInstance()->ResetProgress();
    // The same frame source runs again from frame 0 because BeginAnimation rewinds it.
    // ExportAndRead is not used here, as it parses the file as an Ogawa archive.
    TheAlembicExporter().SetFrameSource(&frames);
    ASSERT_TRUE(TheAlembicExporter().Export(pHdf5.get(), PathOf("tree5.abc")));
    TheAlembicExporter().SetFrameSource(nullptr);
    // A negative result means that the tool could not be started. The skip leaves the test at
    // once, so the checks that need the tool come last, after everything else has been verified.
    if (RunTool({"h5ls", "--version"}) < 0)
        GTEST_SKIP() << "h5ls (hdf5-tools) is not on PATH";
    const std::string listing = ToolOutput({"h5ls", "-r", PathOf("tree5.abc")});
    // The blank after the path ends the name in the listing. Without it "/ABC/tree" would be found
    // inside "/ABC/tree/tree" even if its own entry were absent.
    for (const std::string& path : paths)
        EXPECT_NE(listing.find("/ABC" + path + " "), std::string::npos) << path << "\n" << listing;
    // Samples are numbered from 0, so 0009 is the last of the ten.
    EXPECT_NE(listing.find("/ABC/tree/tree/.prop/.geom/P.smpi/0009 "), std::string::npos) << listing;
}

// The cases the frame writer must get right, each on the small geometry.
TEST_F(AlembicExporterTest, FrameWriterCases)
{
    // One row of the table. The settings are changed before the geometry is built, because its
    // constructor takes them; the prepare step then alters the finished geometry and the frame
    // source, and the check sees the archive read back from disk.
    struct SCase
    {
        const char* m_pszName;
        std::function<void(SExportSettings&)> m_Settings;
        std::function<void(CTreeGeometry&, CTestFrames&)> m_Prepare;  // frames.m_nFrames 0: static source
        std::function<void(const SOgawaArchive&)> m_Check;
    };
    const SCase cases[] = {
        {"corners in reverse order, face-varying indices alike", [](SExportSettings&) {},
         [](CTreeGeometry&, CTestFrames& f) { f.m_nFrames = 0; },
         [](const SOgawaArchive& a) {
             const SOgawaProperty* g = Geom(a, "/tree/tree");
             // Face (0, 1, 4) becomes 4, 1, 0 and face (0, 1, 2, 3) becomes 3, 2, 1, 0; the faces
             // themselves keep their order. The texture coordinate indices must be reversed in the
             // same way, or corners would get each other's coordinates.
             EXPECT_EQ(g->Find(".faceIndices")->Values<int32_t>(0), (std::vector<int32_t>{4, 1, 0, 3, 2, 1, 0}));
             EXPECT_EQ(g->Find(".faceCounts")->Values<int32_t>(0), (std::vector<int32_t>{3, 4}));
             EXPECT_EQ(g->Find("uv")->Find(".indices")->Values<uint32_t>(0),
                       (std::vector<uint32_t>{4, 1, 0, 3, 2, 1, 0}));
             EXPECT_EQ(g->Find("P")->m_uSamples, 1u);  // no animation: one sample
             // The normal (0, 0, 2) is written unit length; blend and occlusion as (1, 1, 0).
             EXPECT_EQ(g->Find("N")->Find(".vals")->Values<float>(0)[2], 1.0f);
             EXPECT_EQ(g->Find(".arbGeomParams")->Find("blend_ao")->Find(".vals")->Values<float>(0)[2], 0.0f);
         }},
        {"velocities are the motion per second", [](SExportSettings& s) { s.m_bAnimationVelocities = true; },
         [](CTreeGeometry&, CTestFrames& f) { f.m_nFrames = 3; },
         [](const SOgawaArchive& a) {
             const SOgawaProperty* v = Geom(a, "/tree/tree")->Find(".velocities");
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(v->m_uSamples, 3u);
             for (uint32_t i = 0; i < 3; ++i)
                 EXPECT_NEAR(v->Values<float>(i)[0], 1.0f, 1e-5f) << i;  // 0.1 per frame at 10 fps
         }},
        {"without animation velocities are zero", [](SExportSettings& s) { s.m_bAnimationVelocities = true; },
         [](CTreeGeometry&, CTestFrames& f) { f.m_nFrames = 0; },
         [](const SOgawaArchive& a) {
             for (float x : Geom(a, "/tree/tree")->Find(".velocities")->Values<float>(0))
                 EXPECT_EQ(x, 0.0f);
         }},
        {"growth: an object first reached at frame 5 gets 5 placeholders",
         [](SExportSettings& s) {
             s.m_bAnimationWind = false;
             s.m_bAnimationGrowth = true;
         },
         [](CTreeGeometry&, CTestFrames& f) {
             f.m_nFrames = 8;
             f.m_fStep = 0.0f;
             // Frame 5 is the sixth frame, so five samples (0 to 4) have gone by when the object
             // appears. It still has to end up with as many samples as the meshes that were there
             // from the start.
             f.m_OnFrame = [](CTreeGeometry& g, int n) {
                 if (n == 5)
                     AddObject(g.m_RootObject, "Late", 5.0f)->m_vecAbsPosition = {5.0f, 0.0f, 0.0f};
             };
         },
         [](const SOgawaArchive& a) {
             const SOgawaProperty* g = Geom(a, "/tree/Late/Late");
             ASSERT_NE(g, nullptr);
             const SOgawaProperty& p = *g->Find("P");
             EXPECT_EQ(p.m_uSamples, 8u);
             // A placeholder is one triangle with its three points at the origin: 3 * 3 = 9 zeros,
             // and a face count list with the single entry 3.
             EXPECT_EQ(p.Values<float>(4), std::vector<float>(9, 0.0f));
             // The vertex and the object's absolute position both have x = 5. A result of 10 would
             // mean that the position was added to the points, and 0 that it was subtracted.
             EXPECT_EQ(p.Values<float>(5)[0], 5.0f);  // relative to the model's origin
             EXPECT_EQ(g->Find(".faceCounts")->Values<int32_t>(4), (std::vector<int32_t>{3}));
             EXPECT_EQ(a.m_Top.Find("/tree/Late/Late/Leaf_MatSG")->m_Properties.Find(".faceset")->Find(".faces")->m_uSamples,
                       8u);
             const SOgawaProperty* x = Geom(a, "/tree/Late", ".xform");
             EXPECT_EQ(x->Find(".vals")->m_uSamples, 5u);  // the placeholders only
             EXPECT_EQ(Geom(a, "/tree", ".xform")->Find(".vals"), nullptr);
             EXPECT_EQ(Geom(a, "/tree/tree")->Find("P")->m_uSamples, 8u);
         }},
        {"leaf references as particles",
         [](SExportSettings& s) {
             s.m_bAnimationWind = false;
             s.m_bIncludeLeafReferences = true;
             s.m_nCacheAlembicLeafRefs = 1;
         },
         [](CTreeGeometry& g, CTestFrames& f) {
             f.m_nFrames = 0;
             // The reference map stores pointers into m_vecChunks, so this depends on a container
             // that leaves earlier elements in place when another is appended.
             for (float x : {1.0f, 2.0f})
             {
                 SGeometryChunk chunk;
                 chunk.m_vecPosition = {x, 0.0f, 0.0f};
                 chunk.m_vecRotationAxis = {0.0f, 0.0f, 1.0f};
                 chunk.m_fScale = 2.0f;
                 g.m_vecChunks.push_back(chunk);
                 g.m_RootObject.m_mapLeafReferences[2].push_back(&g.m_vecChunks.back());
             }
         },
         [](const SOgawaArchive& a) {
             const SOgawaObject* o = a.m_Top.Find("/tree/tree_Leaf_Mat_Group");
             ASSERT_NE(o, nullptr);
             EXPECT_NE(o->m_sMetaData.find("AbcGeom_Points_v1"), std::string::npos);
             const SOgawaProperty* g = o->m_Properties.Find(".geom");
             EXPECT_EQ(g->Find("P")->Values<float>(0), (std::vector<float>{1, 0, 0, 2, 0, 0}));
             EXPECT_EQ(g->Find(".pointIds")->Values<uint64_t>(0), (std::vector<uint64_t>{0, 1}));
             // Nine floats for each of the two references, hence 18.
             const std::vector<float> m = g->Find(".arbGeomParams")->Find("transform")->Values<float>(0);
             ASSERT_EQ(m.size(), 18u);
             EXPECT_EQ(m[0], 2.0f);  // the scale of the reference
         }},
        {"leaf references as transforms",
         [](SExportSettings& s) {
             s.m_bAnimationWind = false;
             s.m_bIncludeLeafReferences = true;
         },
         [](CTreeGeometry& g, CTestFrames& f) {
             f.m_nFrames = 0;
             for (float x : {1.0f, 2.0f})
             {
                 SGeometryChunk chunk;
                 chunk.m_vecPosition = {x, 0.0f, 0.0f};
                 g.m_vecChunks.push_back(chunk);
                 g.m_RootObject.m_mapLeafReferences[2].push_back(&g.m_vecChunks.back());
             }
         },
         [](const SOgawaArchive& a) {
             for (const char* name : {"/tree/tree_Leaf_Mat_Group/tree_Leaf_Mat_Instance_0",
                                      "/tree/tree_Leaf_Mat_Group/tree_Leaf_Mat_Instance_1"})
                 ASSERT_NE(a.m_Top.Find(name), nullptr) << name;
             // A 4 x 4 matrix of doubles with the translation in elements 12 to 14. Instance 1
             // comes from the second chunk, placed at x = 2, so element 12 is 2.
             const std::vector<double> m =
                 Geom(a, "/tree/tree_Leaf_Mat_Group/tree_Leaf_Mat_Instance_1", ".xform")->Find(".vals")->Values<double>(0);
             ASSERT_EQ(m.size(), 16u);
             EXPECT_EQ(m[12], 2.0);
             EXPECT_EQ(m[15], 1.0);
             EXPECT_EQ(Geom(a, "/tree/tree_Leaf_Mat_Group", ".xform")->Find(".vals"), nullptr);
         }},
        {"a spine becomes one linear curve with widths scaled",
         [](SExportSettings& s) {
             s.m_bAnimationWind = false;
             s.m_bIncludeBranchSpines = true;
             s.m_fTransformScale = 2.0f;
         },
         [](CTreeGeometry& g, CTestFrames& f) {
             f.m_nFrames = 0;
             g.m_RootObject.m_vecSpinePoints.resize(5);
             // The radius 0.5 times the transform scale 2 gives the width of 1.0 expected at each
             // of the five points.
             for (int i = 0; i < 5; ++i)
             {
                 g.m_RootObject.m_vecSpinePoints[static_cast<size_t>(i)].m_vecPosition = {0.0f, 0.0f, float(i)};
                 g.m_RootObject.m_vecSpinePoints[static_cast<size_t>(i)].m_fRadius = 0.5f;
             }
             // An export object whose name the spine curves already use.
             AddObject(g.m_RootObject, "tree_Spine", 4.0f);
         },
         [](const SOgawaArchive& a) {
             // The curves keep the plain name. The transform of the object that is also called
             // tree_Spine gets the suffix _2, while the mesh below it stays tree_Spine.
             const SOgawaProperty* g = Geom(a, "/tree/tree_Spine");
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->Find("nVertices")->Values<int32_t>(0), (std::vector<int32_t>{5}));
             EXPECT_EQ(g->Find("curveBasisAndType")->Values<uint8_t>(0), (std::vector<uint8_t>{1, 0, 1, 1}));
             EXPECT_EQ(g->Find("width")->Values<float>(0), std::vector<float>(5, 1.0f));
             EXPECT_NE(a.m_Top.Find("/tree/tree_Spine_2/tree_Spine"), nullptr);
         }},
        {"face sets follow the face order past a material missing from the table", [](SExportSettings&) {},
         [](CTreeGeometry& g, CTestFrames& f) {
             f.m_nFrames = 0;
             // Material 7 has a face but no entry in the material table. Its face still takes
             // number 2, after faces 0 and 1 of material 1, so the face of material 9 is number 3.
             // A writer that skipped the unknown material while counting would put 2 into the Twig
             // set.
             g.m_RootObject.m_mapFaces[7] = {Face({0, 1, 2})};
             g.m_RootObject.m_mapFaces[9] = {Face({1, 2, 3})};
             SMaterialAsset& twig = g.m_mapMaterials[9];
             // The slash separates object names in an archive path and the last character is not
             // printable. The face set name drops both, whereas the material assignment drops the
             // control character and keeps the slash.
             twig.m_sName = "Twig/Mat\x01";
             twig.m_nID = 9;
         },
         [](const SOgawaArchive& a) {
             const SOgawaObject* fs = a.m_Top.Find("/tree/tree/TwigMatSG");
             ASSERT_NE(fs, nullptr);
             EXPECT_EQ(fs->m_Properties.Find(".faceset")->Find(".faces")->Values<int32_t>(0), (std::vector<int32_t>{3}));
             EXPECT_EQ(a.m_Top.Find("/tree/tree/Bark_MatSG")->m_Properties.Find(".faceset")->Find(".faces")->Values<int32_t>(0),
                       (std::vector<int32_t>{0, 1}));
             // A material without faces in this mesh still has its face set, with an empty face
             // list.
             EXPECT_TRUE(a.m_Top.Find("/tree/tree/Leaf_MatSG")->m_Properties.Find(".faceset")->Find(".faces")->Values<int32_t>(0).empty());
             EXPECT_EQ(fs->m_Properties.Find(".material.assign")->Strings(0), (std::vector<std::string>{"/Materials/Twig/Mat"}));
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SExportSettings settings = WindSettings();
        c.m_Settings(settings);
        auto pGeometry = MakeGeometry(settings);
        CTestFrames frames;
        c.m_Prepare(*pGeometry, frames);
        SOgawaArchive archive;
        // Frames 0: the geometry as stored, one frame (the default source would run the animation).
        CStaticFrameSource still;
        // All cases write to the same file name, so each export has to replace the archive of the
        // case before.
        ASSERT_TRUE(ExportAndRead(*pGeometry, PathOf("case.abc"), frames.m_nFrames > 0 ? static_cast<CExportFrameSource*>(&frames) : &still, archive));
        c.m_Check(archive);
    }
}

// A cancel after frame 3, an unwritable target and a frame rate of 0: a cancel fails and leaves
// an older archive as it was; a record without a frame rate takes 30 fps.
TEST_F(AlembicExporterTest, CancelAndFailuresLeaveNoArchive)
{
    // An existing file with known content shows whether a cancelled export touches its target.
    WriteFileBytes(PathOf("tree.abc"), "old");
    auto pGeometry = MakeGeometry(WindSettings());
    CTestFrames frames;
    frames.m_nCancelAt = 3;
    SOgawaArchive archive;
    EXPECT_FALSE(ExportAndRead(*pGeometry, PathOf("tree.abc"), &frames, archive));
    EXPECT_EQ(ReadFileBytes(PathOf("tree.abc")), "old");
    // The material file is there although the export failed. The listing also shows that no partly
    // written archive stays behind.
    const std::vector<std::string> files = {"tree.abc", "tree.vxmat"};
    EXPECT_EQ(Listing(), files);

    // The folder does not exist, so the file cannot be created and the export has to report
    // failure.
    EXPECT_FALSE(ExportAndRead(*MakeGeometry(WindSettings()), PathOf("missing/tree.abc"), nullptr, archive));

    SExportSettings noRate = WindSettings();
    noRate.m_fAnimationFPS = 0.0f;
    ASSERT_TRUE(ExportAndRead(*MakeGeometry(noRate), PathOf("rate.abc"), nullptr, archive));
    // at() throws if the archive has no second time sampling, where the index operator would read
    // past the end.
    EXPECT_DOUBLE_EQ(archive.m_vecTimeSamplings.at(1).m_dTimePerCycle, 1.0 / 30.0);
    // The dot in the folder name is not the start of an extension: "a.b/tree" stays whole, and
    // from "a.b/tree.abc" just ".abc" is cut.
    EXPECT_EQ(CTreeGeometryAlembicExporter::BasePath("a.b/tree"), "a.b/tree");
    EXPECT_EQ(CTreeGeometryAlembicExporter::BasePath("a.b/tree.abc"), "a.b/tree");

    testing::internal::CaptureStdout();
    EXPECT_EQ(ExportCommandLineTree(SampleModel("two_level_tree.vpm"), PathOf("missing/tree.abc"), ""), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match at the very start alone, so this tests that the output
    // begins with the error tag.
    EXPECT_EQ(out.rfind("<sylvaform error>", 0), 0u) << out;
}

// A sample model through the command line with the extra attributes: the same bytes with one and
// with four threads; every face's hierarchy level is the depth of its hierarchy path.
TEST_F(AlembicExporterTest, SampleModelWithExtraAttributes)
{
    WriteFileBytes(PathOf("o.ini"), "[Options]\nCacheAlembicExtraAttributes=true\nIncludeBranchSpines=true\n"
                                    "GroupHierarchyLevel=2\n");
    std::string bytes[2];
    int index = 0;
    // The archive's date written, pinned so that the two files can be equal.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // Removes the variable when the test ends, also when a failed ASSERT returns early; otherwise
    // later tests in the process would run with the pinned date.
    struct SUnpin
    {
        ~SUnpin() { unsetenv("SOURCE_DATE_EPOCH"); }
    } unpin;
    for (int threads : {1, 4})
    {
        omp_set_num_threads(threads);
        // Each run gets its own folder but the same file name, so the name cannot make the
        // archives differ.
        const std::string folder = PathOf(std::to_string(threads));
        std::filesystem::create_directories(folder);
        testing::internal::CaptureStdout();
        const int result = ExportCommandLineTree(SampleModel("two_level_tree.vpm"), folder + "/tree.abc", PathOf("o.ini"));
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << out;
        EXPECT_NE(out.find("material file"), std::string::npos) << out;
        bytes[index++] = ReadFileBytes(folder + "/tree.abc");
    }
    // Work split over threads may finish in a different order, but the order of what is written
    // must not depend on it.
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_NE(bytes[0].find("_ai_DateWritten=Tue Nov 14 22:13:20 2023"), std::string::npos);
    EXPECT_NE(bytes[0].find("_ai_Application=Sylvaform Dadedor"), std::string::npos);

    SOgawaArchive archive;
    std::string error;
    ASSERT_TRUE(ReadOgawaArchive(bytes[0], archive, error)) << error;
    std::vector<std::string> paths;
    archive.m_Top.Paths("", paths);
    size_t nMeshes = 0;
    for (const std::string& path : paths)
    {
        const SOgawaProperty* pGeom = Geom(archive, path);
        // The path list also holds transforms, face sets and spine curves; the face counts tell
        // the meshes apart.
        if (pGeom == nullptr || pGeom->Find(".faceCounts") == nullptr)
            continue;
        ++nMeshes;
        const SOgawaProperty& params = *pGeom->Find(".arbGeomParams");
        // The hierarchy is stored as a table of distinct lookups: faces[i] is the index into the
        // table for face i, and levels[i] is the depth of that same face. Both lists therefore
        // need one entry per face.
        const std::vector<std::string> table = params.Find("hierarchy")->Find(".vals")->Strings(0);
        const std::vector<uint32_t> faces = params.Find("hierarchy")->Find(".indices")->Values<uint32_t>(0);
        const std::vector<uint16_t> levels = params.Find("hierarchy_level")->Values<uint16_t>(0);
        ASSERT_EQ(faces.size(), levels.size()) << path;
        ASSERT_FALSE(faces.empty()) << path;
        // One 4 x 4 matrix of 16 floats for each entry of the hierarchy table, not for each face.
        EXPECT_EQ(params.Find("anchor")->Find(".vals")->Values<float>(0).size(), 16 * table.size());
        EXPECT_EQ(params.Find("geom_type")->Find(".vals")->Strings(0).size(), 7u);
        for (size_t i = 0; i < faces.size(); ++i)
        {
            ASSERT_LT(faces[i], table.size());
            const std::string& hierarchy = table[faces[i]];
            ASSERT_FALSE(hierarchy.empty());
            // A path with two slashes has three parts, so its level is 2 + 1 = 3. An empty path
            // would wrongly count as level 1, which is why it is ruled out first.
            EXPECT_EQ(levels[i], static_cast<uint16_t>(std::count(hierarchy.begin(), hierarchy.end(), '/') + 1))
                << hierarchy;
        }
    }
    // Keeps the test from passing with nothing checked, as would happen if the loop skipped all
    // the paths.
    EXPECT_GT(nMeshes, 1u);
}

// The exporter is found by the extension, in the plain registry only.
TEST_F(AlembicExporterTest, RegisteredUnderAbc)
{
    // The extension is found behind a folder and in capital letters, so the lookup ignores case.
    CTreeGeometryExporter* pExporter = FindExporter("/out/Tree.ABC");
    ASSERT_EQ(pExporter, &TheAlembicExporter());
    EXPECT_EQ(pExporter->GetName(), "  Alembic IO");
    EXPECT_EQ(FindGameExporter("tree.abc"), nullptr);
}

// Each sample model, animated by wind at 10 fps for 1 s (ten frames of the tests' source),
// grouped by hierarchy: every export object is a transform, every object with faces has its
// mesh with ten samples of P and one face set per material, and the first frame holds the
// points, faces and texture coordinates of the OBJ export with the same options. The HDF5
// archive lists the same object paths under /ABC.
TEST_F(AlembicExporterTest, SampleModelsMatchTheObjExport)
{
    // Seam blending off: the OBJ export never has it.
    const std::string options = "[Options]\nAnimationWind=true\nAnimationFPS=10\nAnimationLength=1\n"
                                "GroupHierarchyLevel=2\nIncludeBranchSeamBlending=false\n";
    WriteFileBytes(PathOf("o.ini"), options);
    // Built from the same string, so the two archives differ in their format option alone.
    WriteFileBytes(PathOf("o5.ini"), options + "CacheAlembicFormat=1\n");
    for (const char* sample : {"two_level_tree.vpm", "large_tree.vpm"})
    {
        SCOPED_TRACE(sample);
        CTestFrames frames;
        // The command line call has no parameter for a frame source, so it is set on the shared
        // exporter beforehand.
        TheAlembicExporter().SetFrameSource(&frames);
        testing::internal::CaptureStdout();
        const int nAbc = ExportCommandLineTree(SampleModel(sample), PathOf("tree.abc"), PathOf("o.ini"));
        // The HDF5 archive goes into its own folder, because it has the same file name as the
        // Ogawa one and would overwrite it.
        std::filesystem::create_directories(PathOf("h5"));
        const int nHdf5 = ExportCommandLineTree(SampleModel(sample), PathOf("h5/tree.abc"), PathOf("o5.ini"));
        const int nObj = ExportCommandLineTree(SampleModel(sample), PathOf("tree.obj"), PathOf("o.ini"));
        const std::string out = testing::internal::GetCapturedStdout();
        // Cleared before the ASSERT lines: a failure there leaves the function, and the exporter
        // would keep a pointer to the destroyed frames object.
        TheAlembicExporter().SetFrameSource(nullptr);
        ASSERT_EQ(nAbc, 0) << out;
        ASSERT_EQ(nHdf5, 0) << out;
        ASSERT_EQ(nObj, 0) << out;

        SOgawaArchive archive;
        std::string error;
        ASSERT_TRUE(ReadOgawaArchive(ReadFileBytes(PathOf("tree.abc")), archive, error)) << error;
        EXPECT_EQ(archive.m_vecTimeSamplings.at(1).m_uMaxSamples, 10u);
        std::vector<std::string> paths;
        archive.m_Top.Paths("", paths);
        size_t nPoints = 0, nFaces = 0, nUvs = 0, nMeshes = 0;
        for (const std::string& path : paths)
        {
            const SOgawaObject& object = *archive.m_Top.Find(path);
            if (object.m_sMetaData.find("AbcGeom_PolyMesh_v1") == std::string::npos)
                continue;
            ++nMeshes;
            // The mesh hangs below the transform of its export object, which carries its name.
            const size_t slash = path.rfind('/');
            // Compares the last two parts of the path. In "/tree/Branch/Branch" the last slash is
            // at 12 and the one before at 5, so the parent name is the 12 - 5 - 1 = 6 characters
            // from 6 on, "Branch", equal to the text after position 12.
            EXPECT_EQ(path.substr(path.rfind('/', slash - 1) + 1, slash - path.rfind('/', slash - 1) - 1),
                      path.substr(slash + 1));
            const SOgawaProperty& geom = *object.m_Properties.Find(".geom");
            EXPECT_EQ(geom.Find("P")->m_uSamples, 10u) << path;
            nPoints += geom.Find("P")->Values<float>(0).size() / 3;
            nFaces += geom.Find(".faceCounts")->Values<int32_t>(0).size();
            nUvs += geom.Find("uv")->Find(".vals")->Values<float>(0).size() / 2;
            size_t nFaceSets = 0;
            // Counts children that are face sets and whose name has at least one character before
            // the ending "SG", the ending given to the material face sets.
            for (const SOgawaObject& child : object.m_vecChildren)
                if (child.m_sMetaData.find("AbcGeom_FaceSet_v1") != std::string::npos &&
                    child.m_sName.size() > 2 && child.m_sName.compare(child.m_sName.size() - 2, 2, "SG") == 0)
                    ++nFaceSets;
            EXPECT_GT(nFaceSets, 0u) << path;
        }
        EXPECT_GT(nMeshes, 1u);
        const std::string obj = ReadFileBytes(PathOf("tree.obj"));
        EXPECT_EQ(nPoints, CountLines(obj, "v "));
        EXPECT_EQ(nFaces, CountLines(obj, "f "));
        EXPECT_EQ(nUvs, CountLines(obj, "vt "));

        // A missing tool just leaves out this part; skipping the whole test here would drop the
        // second sample model.
        if (RunTool({"h5ls", "--version"}) >= 0)
        {
            const std::string listing = ToolOutput({"h5ls", "-r", PathOf("h5/tree.abc")});
            for (const std::string& path : paths)
                EXPECT_NE(listing.find("/ABC" + path + " "), std::string::npos) << path;
        }
    }
}
