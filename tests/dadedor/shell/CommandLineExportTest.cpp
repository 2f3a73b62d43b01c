#include <gtest/gtest.h>

#include <algorithm>

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QtCore/QFileInfo>

#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinMemory.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/exporters/RawXmlChecks.h"
#include "tests/support/FbxRecordWalker.h"
#include "tests/support/TestFiles.h"

namespace
{
using CommandLineExportTest = SylvaFileTest;

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}
}  // namespace

// Unknown extensions, missing models and faulty options files are "<sylvaform error>" lines
// and a non-zero result, and write nothing.
TEST_F(CommandLineExportTest, FailuresAreReported)
{
    WriteFileBytes(PathOf("bad.ini"), "[Options]\nIncludeBones=maybe\n");
    struct SCase
    {
        std::string model, target, options, message, absent;
    } cases[] = {
        // The formats named are those the command line writes.
        {PathOf("none.vpm"), PathOf("t.xyz"), "", "No exporter writes \"*.xyz\" files", "*.vxe"},
        {PathOf("none.vpm"), PathOf("t.vxe"), "", "The engine file (*.vxe) is written from the window", "No exporter"},
        {PathOf("none.vpm"), PathOf("t"), "", "No exporter writes"},
        {PathOf("none.vpm"), PathOf("t.obj"), "", "could not be loaded"},
        // A target the folder cannot take names why.
        {SampleModel("two_level_tree.vpm"), PathOf("missing/t.obj"), "",
         "failed: the folder \"" + PathOf("missing") + "\" does not exist; no file was written there."},
        {SampleModel("two_level_tree.vpm"), PathOf("bad.ini/t.obj"), "",
         "failed: \"" + PathOf("bad.ini") + "\" is not a folder"},
        // A folder on a file system of no blocks is not said to be on a full disk.
        {SampleModel("two_level_tree.vpm"), "/proc/sylva_export_test.obj", "", "no file was written there", "is full"},
    };
    for (const SCase& c : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ExportCommandLineTree(c.model, c.target, c.options), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("<sylvaform error>", 0), 0u) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        if (!c.absent.empty())
        {
            EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
        }
    }
    const std::vector<std::string> files = {"bad.ini"};
    EXPECT_EQ(Listing(), files);
}

// The sample models export; the OBJ is the same with one and with several threads, assimp reads
// it, and the material file passes xmllint.
TEST_F(CommandLineExportTest, SamplesExportAlikeWithOneAndManyThreads)
{
    for (const char* sample : {"two_level_tree.vpm", "large_tree.vpm"})
    {
        std::string objs[2];
        int index = 0;
        for (int threads : {1, 4})
        {
            omp_set_num_threads(threads);
            const std::string folder = PathOf(std::to_string(threads));
            std::filesystem::create_directories(folder);
            const std::string target = folder + "/tree.obj";
            testing::internal::CaptureStdout();
            const int result = ExportCommandLineTree(SampleModel(sample), target, "");
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_EQ(result, 0) << out;
            EXPECT_NE(out.find("Exported"), std::string::npos) << out;
            objs[index++] = ReadFileBytes(target);
            EXPECT_EQ(RunTool({"xmllint", "--noout", folder + "/tree.vxmat"}), 0);
            EXPECT_EQ(RunTool({"assimp", "info", target}), 0);
        }
        EXPECT_GT(objs[0].size(), 1000u) << sample;
        EXPECT_EQ(objs[0], objs[1]) << sample;
    }
}

namespace
{
// The number after "label" in assimp's info output, or -1.
long InfoCount(const std::string& info, const std::string& label)
{
    const size_t at = info.find("\n" + label);
    return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + 1 + label.size(), nullptr, 10);
}

struct STreeCounts
{
    long meshes = 0, corners = 0, faces = 0;
};

void CountObject(const SExportObject& object, STreeCounts& counts)
{
    if (!object.m_vecVertices.empty())
        for (const auto& group : object.m_mapFaces)
        {
            if (group.second.empty())
                continue;
            ++counts.meshes;
            counts.faces += static_cast<long>(group.second.size());
            for (const SExportFace& face : group.second)
                counts.corners += face.IsQuad() ? 4 : 3;
        }
    for (const SExportObject* pChild : object.m_vecChildren)
        CountObject(*pChild, counts);
}
}  // namespace

// assimp reads the OBJ of a sample with the mesh, vertex, face and material counts of the
// export object tree it was written from. The import is raw: assimp's post-processing splits
// vertices by its own tangent frames, and a raw import gives a vertex per face corner and one
// default material of its own.
TEST_F(CommandLineExportTest, AssimpReadsTheCountsOfTheObjectTree)
{
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    const std::string target = PathOf("tree.obj");
    CExportMeshOptions options;
    options.SetFormat(&model, target);
    CTreeGeometry geometry(&model, options.GetSettings());
    model.GatherExportGeometry(geometry);
    geometry.CollectMaterials(nullptr);
    ASSERT_TRUE(geometry.Export(target));

    STreeCounts counts;
    CountObject(geometry.m_RootObject, counts);
    ASSERT_GT(counts.faces, 0);
    std::string info;
    FILE* pipe = popen(("assimp info '" + target + "' --raw 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        info += buffer;
    pclose(pipe);
    EXPECT_EQ(InfoCount(info, "Meshes:"), counts.meshes) << info;
    EXPECT_EQ(InfoCount(info, "Vertices:"), counts.corners);
    EXPECT_EQ(InfoCount(info, "Faces:"), counts.faces);
    EXPECT_EQ(InfoCount(info, "Materials:"), static_cast<long>(geometry.m_mapMaterialNames.size()) + 1);
}

namespace
{
// The "f " lines of an OBJ file.
long CountFaces(const std::string& obj)
{
    long n = 0;
    for (size_t at = obj.find("\nf "); at != std::string::npos; at = obj.find("\nf ", at + 1))
        ++n;
    return n;
}
}  // namespace

// With animated growth on and the timeline at its first frame, an export that asks for growth
// starts from the fully grown tree; one that does not exports the tree as it stands.
TEST_F(CommandLineExportTest, GrowthExportStartsFromTheFullyGrownTree)
{
    long faces[3] = {};
    for (int nCase : {0, 1, 2})
    {
        CTreeDocument document;
        ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
        CTreeModel& model = document.GetModel();
        if (nCase > 0)
        {
            STimelineSettings timeline = model.m_sTimelineData;
            timeline.m_bGrowth = true;
            timeline.m_uiCurrentFrame = 0;
            model.SetTimelineData(timeline);
        }
        ASSERT_TRUE(model.Compute());
        const std::string target = PathOf("tree" + std::to_string(nCase) + ".obj");
        CExportMeshOptions options;
        options.SetFormat(&model, target);
        SExportSettings settings = options.GetSettings();
        settings.m_bAnimationGrowth = nCase == 2;
        ASSERT_TRUE(CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(target)));
        faces[nCase] = CountFaces(ReadFileBytes(target));
    }
    EXPECT_GT(faces[0], 1000);
    EXPECT_LT(faces[1], faces[0]);
    EXPECT_EQ(faces[2], faces[0]);
}

namespace
{
// Lines of an OBJ file that begin with the tag.
long CountTagged(const std::string& text, const std::string& tag)
{
    long n = text.rfind(tag, 0) == 0 ? 1 : 0;
    for (size_t at = text.find("\n" + tag); at != std::string::npos; at = text.find("\n" + tag, at + 1))
        ++n;
    return n;
}

// Bones that the command-line export of the sample gathers.
long GatheredBones(const std::string& model, const std::string& target, const std::string& options)
{
    CTreeDocument document;
    if (!document.Load(model) || !document.GetModel().Compute())
        return -1;
    CExportMeshOptions dialog;
    dialog.SetFormat(&document.GetModel(), target);
    std::string error;
    if (!dialog.LoadOptionsFile(options, error))
        return -1;
    CTreeGeometry geometry(&document.GetModel(), dialog.GetSettings());
    document.GetModel().GatherExportGeometry(geometry);
    return static_cast<long>(geometry.m_mapBones.size());
}
}  // namespace

// Every sample exports to raw XML: the file parses, every list has Count items, the object
// count is the number of objects, and the points, vertices and faces are those of the OBJ of
// the same options; with bones, every gathered bone is in the file.
TEST_F(CommandLineExportTest, SamplesExportToRawXml)
{
    const std::string options = PathOf("options.ini");
    // OBJ never writes the seam-blend bands; the raw XML file gets the same options.
    WriteFileBytes(options, "[Options]\nIncludeBones=true\nIncludeBranchSpines=true\nIncludeBranchSeamBlending=false\n");
    for (const char* sample : {"two_level_tree.vpm", "large_tree.vpm"})
    {
        const std::string xml = PathOf("tree.xml");
        const std::string obj = PathOf("tree.obj");
        for (const std::string& target : {xml, obj})
        {
            testing::internal::CaptureStdout();
            const int result = ExportCommandLineTree(SampleModel(sample), target, options);
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_EQ(result, 0) << out;
        }
        EXPECT_EQ(RunTool({"xmllint", "--noout", xml}), 0) << sample;
        const SRawTotals totals = ReadRawTotals(xml);
        EXPECT_TRUE(totals.listErrors.empty()) << sample << ": " << totals.listErrors.front();
        EXPECT_EQ(totals.objects, totals.objectsCount) << sample;
        const std::string objText = ReadFileBytes(obj);
        EXPECT_GT(totals.faces, 100) << sample;
        EXPECT_EQ(totals.points, CountTagged(objText, "v ")) << sample;
        EXPECT_EQ(totals.vertices, CountTagged(objText, "vt ")) << sample;
        EXPECT_EQ(totals.faces, CountTagged(objText, "f ")) << sample;
        const long nBones = GatheredBones(SampleModel(sample), xml, options);
        EXPECT_GT(nBones, 0) << sample;
        EXPECT_EQ(totals.bones, nBones) << sample;
        EXPECT_EQ(totals.boneElements, nBones) << sample;
    }
}

// An options file that asks OBJ for seam blending is told that OBJ leaves the blends out
// (it has no vertex opacity for them); other formats keep them, and no one else is warned.
TEST_F(CommandLineExportTest, ObjWarnsThatItLeavesSeamBlendsOut)
{
    const struct
    {
        const char* target;
        const char* options;
        bool warned;
    } cases[] = {{"t.obj", "IncludeBranchSeamBlending=true", true},
                 {"t.obj", "IncludeBranchSeamBlending=false", false},
                 {"t.obj", "TransformScale=1", false},
                 {"t.fbx", "IncludeBranchSeamBlending=true", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.target) + " " + c.options);
        const std::string options = PathOf("o.ini");
        WriteFileBytes(options, std::string("[Options]\n") + c.options + "\n");
        App().ClearMessages();
        testing::internal::CaptureStdout();
        const int result = ExportCommandLineTree(SampleModel("two_level_tree.vpm"), PathOf(c.target), options);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << out;
        for (const std::string& message : App().Messages())
            out += message;
        const size_t at = out.find("IncludeBranchSeamBlending=true is ignored");
        EXPECT_EQ(at != std::string::npos, c.warned) << out;
        if (c.warned)
        {
            EXPECT_EQ(out.rfind("<warning>", at), out.rfind('\n', at) + 1) << out;
            EXPECT_EQ(out.find("IncludeBranchSeamBlending", at + 1), std::string::npos) << "warned once: " << out;
        }
    }
}

// The raw XML bounds of "Objects" and of every object hold the minima and maxima of the points
// of the object and its descendants (as written, in the export's axes), minimum below maximum.
TEST_F(CommandLineExportTest, RawXmlBoundsHoldThePoints)
{
    const std::string plants = std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples/";
    for (const std::string& model : {SampleModel("two_level_tree.vpm"), SampleModel("leaf_tree.vpm"),
                                     SampleModel("spine_fronds.vpm"), plants + "broadleaf_tree.vpm",
                                     plants + "conifer.vpm", plants + "grass_clump.vpm"})
    {
        SCOPED_TRACE(model);
        const std::string xml = PathOf("tree.xml");
        testing::internal::CaptureStdout();
        const int result = ExportCommandLineTree(model, xml, "");
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << out;
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(xml.c_str()));
        const pugi::xml_node objects = document.child("SylvaformRaw").child("Objects");

        // Each object's own point box, then grown by its descendants' (parents come first).
        struct SBox
        {
            double lo[3] = {1e300, 1e300, 1e300};
            double hi[3] = {-1e300, -1e300, -1e300};
            void Grow(const SBox& b)
            {
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], b.lo[k]);
                    hi[k] = std::max(hi[k], b.hi[k]);
                }
            }
        };
        std::map<int, SBox> boxes;
        std::vector<std::pair<int, int>> parents;  // (id, parent id) in file order
        for (const pugi::xml_node& object : objects.children("Object"))
        {
            const int id = object.attribute("ID").as_int();
            SBox& box = boxes[id];
            const pugi::xml_node points = object.child("Points");
            const char* axes[3] = {"X", "Y", "Z"};
            for (int k = 0; k < 3; ++k)
            {
                std::istringstream values(points.child(axes[k]).text().get());
                for (double v = 0; values >> v;)
                {
                    box.lo[k] = std::min(box.lo[k], v);
                    box.hi[k] = std::max(box.hi[k], v);
                }
            }
            if (object.attribute("ParentID"))
                parents.emplace_back(id, object.attribute("ParentID").as_int());
        }
        for (auto it = parents.rbegin(); it != parents.rend(); ++it)
            boxes[it->second].Grow(boxes[it->first]);

        auto check = [](const pugi::xml_node& element, const SBox& box) {
            const char* names[3] = {"X", "Y", "Z"};
            for (int k = 0; k < 3; ++k)
            {
                const double lo = element.attribute((std::string("BoundsMin") + names[k]).c_str()).as_double();
                const double hi = element.attribute((std::string("BoundsMax") + names[k]).c_str()).as_double();
                // Bounds are printed with six digits, points with seven.
                const double tolerance = 1e-5 * (std::fabs(box.lo[k]) + std::fabs(box.hi[k])) + 1e-6;
                EXPECT_LE(lo, box.lo[k] + tolerance) << element.attribute("Name").as_string() << " axis " << names[k];
                EXPECT_GE(hi, box.hi[k] - tolerance) << element.attribute("Name").as_string() << " axis " << names[k];
            }
        };
        SBox all;
        for (const auto& entry : boxes)
            all.Grow(entry.second);
        check(objects, all);
        for (const pugi::xml_node& object : objects.children("Object"))
            if (object.attribute("BoundsMinX"))
                check(object, boxes[object.attribute("ID").as_int()]);
    }
}

namespace
{
// The summary's object blocks by name: "Name", "{", then the three counts.
std::map<std::string, SRawObjectCounts> ReadSummaryCounts(const std::string& out, long& nBones, long& nCollisions)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();)
    {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(at, end - at);
        line.erase(0, line.find_first_not_of('\t') == std::string::npos ? line.size() : line.find_first_not_of('\t'));
        lines.push_back(line);
        at = end + 1;
    }
    const auto number = [](const std::string& text) {
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9')
                digits += c;
        return digits.empty() ? -1L : std::stol(digits);
    };
    std::map<std::string, SRawObjectCounts> counts;
    for (size_t i = 0; i + 4 < lines.size(); ++i)
    {
        if (lines[i + 1] == "{" && lines[i + 2].rfind("Vertices: ", 0) == 0)
        {
            SRawObjectCounts& c = counts[lines[i]];
            c.vertices = number(lines[i + 2]);
            c.polygons = number(lines[i + 3]);
            c.drawCalls = number(lines[i + 4]);
        }
        if (lines[i].rfind("Bones: ", 0) == 0)
            nBones = number(lines[i]);
        if (lines[i].rfind("Collision objects: ", 0) == 0)
            nCollisions = number(lines[i]);
    }
    return counts;
}
}  // namespace

// "ShowSummary=true" prints the summary on standard output in batch mode: every object of the
// file with its vertex, polygon and draw-call counts, and the bone and collision-object counts.
TEST_F(CommandLineExportTest, ShowSummaryPrintsTheCountsOfTheFile)
{
    App().m_bBatchMode = true;
    const std::string options = PathOf("options.ini");
    WriteFileBytes(options, "[Options]\nShowSummary=true\nIncludeBones=true\nGroupHierarchyLevel=3\n");
    const std::string xml = PathOf("tree.xml");
    testing::internal::CaptureStdout();
    const int result = ExportCommandLineTree(SampleModel("two_level_tree.vpm"), xml, options);
    const std::string out = testing::internal::GetCapturedStdout();
    App().m_bBatchMode = false;
    ASSERT_EQ(result, 0) << out;

    const std::string folder = QFileInfo(QString::fromStdString(xml)).absolutePath().toStdString();
    EXPECT_EQ(out.rfind(folder + "/tree.xml\n{\n\tGeometry\n\t{\n", 0), 0u) << out;
    long nBones = -1, nCollisions = -1;
    const std::map<std::string, SRawObjectCounts> summary = ReadSummaryCounts(out, nBones, nCollisions);
    std::map<std::string, SRawObjectCounts> file = ReadRawObjectCounts(xml);
    // Objects without vertices or faces (the root of the hierarchy here) are not listed.
    for (auto it = file.begin(); it != file.end();)
        it = it->second.vertices == 0 && it->second.polygons == 0 ? file.erase(it) : std::next(it);
    ASSERT_GT(file.size(), 3u);
    ASSERT_EQ(summary.size(), file.size()) << out;
    for (const auto& entry : file)
    {
        const auto it = summary.find(entry.first);
        ASSERT_NE(it, summary.end()) << entry.first;
        EXPECT_EQ(it->second.vertices, entry.second.vertices) << entry.first;
        EXPECT_EQ(it->second.polygons, entry.second.polygons) << entry.first;
        EXPECT_EQ(it->second.drawCalls, entry.second.drawCalls) << entry.first;
    }
    EXPECT_EQ(nBones, ReadRawTotals(xml).bones);
    EXPECT_EQ(nCollisions, 0);
    EXPECT_NE(out.find("\nExported \""), std::string::npos) << "the summary comes before the list of files";
}

// The program itself, as a user runs it: the sample custom exporter of data/custom_exporters
// is offered for ".xmlz" and writes the raw XML file gzip-compressed; the intermediate file is
// gone and the summary is on standard output.
TEST_F(CommandLineExportTest, ProgramRunsTheSampleCustomExporter)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SylvaformDadedor";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the SylvaformDadedor target first: " << program;
    const std::string options = PathOf("options.ini");
    WriteFileBytes(options, "[Options]\nShowSummary=true\n");
    const std::string target = PathOf("my tree.xmlz");
    std::string out;
    ASSERT_EQ(RunTool({program.string(), SampleModel("two_level_tree.vpm"), "-export", target, "-export_options", options},
                      out),
              0)
        << out;
    EXPECT_NE(out.find("my tree.xmlz\n{\n\tGeometry"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(PathOf("my tree.xml")));
    EXPECT_EQ(RunTool({"gzip", "-t", target}), 0);
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(target)) << xml.GetLastError();
    EXPECT_EQ(xml.GetElementName(), "SylvaformRaw");
    EXPECT_TRUE(xml.GoToChild("Objects"));
}

namespace
{
// assimp's raw reading of a file: one vertex per face corner, faces as written.
std::string AssimpRawInfo(const std::string& path)
{
    std::string info;
    FILE* pipe = popen(("assimp info '" + path + "' --raw 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return info;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        info += buffer;
    pclose(pipe);
    return info;
}

int ExportQuietly(const std::string& model, const std::string& target, const std::string& options, std::string& out)
{
    testing::internal::CaptureStdout();
    const int result = ExportCommandLineTree(model, target, options);
    out = testing::internal::GetCapturedStdout();
    return result;
}
}  // namespace

// The samples export to FBX with bones and spines; the file is the same with one and with
// several threads, keeps its layout, and the command line lists the material file.
TEST_F(CommandLineExportTest, FbxSamplesExportAlikeWithOneAndManyThreads)
{
    WriteFileBytes(PathOf("o.ini"), "[Options]\nIncludeBones=true\nIncludeBranchSpines=true\n");
    for (const char* sample : {"two_level_tree.vpm", "large_tree.vpm"})
    {
        std::string files[2];
        int index = 0;
        for (int threads : {1, 4})
        {
            omp_set_num_threads(threads);
            const std::string folder = PathOf(std::to_string(threads));
            std::filesystem::create_directories(folder);
            const std::string target = folder + "/tree.fbx";
            std::string out;
            ASSERT_EQ(ExportQuietly(SampleModel(sample), target, PathOf("o.ini"), out), 0) << out;
            EXPECT_NE(out.find("material file \"" + folder + "/tree.vxmat\""), std::string::npos) << out;
            files[index++] = ReadFileBytes(target);
            SFbxFile file;
            std::string error;
            EXPECT_TRUE(WalkFbx(files[index - 1], file, error)) << sample << ": " << error;
        }
        EXPECT_GT(files[0].size(), 10000u) << sample;
        EXPECT_TRUE(files[0] == files[1]) << sample;
    }
}

// assimp reads the FBX of a sample with the polygons and corners of the OBJ of the same
// options (the OBJ never has seam blending); with bones it also reads the skin's bones.
TEST_F(CommandLineExportTest, FbxHasTheCountsOfTheObj)
{
    WriteFileBytes(PathOf("plain.ini"), "[Options]\nIncludeBranchSeamBlending=false\n");
    WriteFileBytes(PathOf("bones.ini"), "[Options]\nIncludeBranchSeamBlending=false\nIncludeBones=true\n");
    std::string out;
    ASSERT_EQ(ExportQuietly(SampleModel("two_level_tree.vpm"), PathOf("tree.obj"), PathOf("plain.ini"), out), 0) << out;
    const std::string obj = AssimpRawInfo(PathOf("tree.obj"));
    ASSERT_GT(InfoCount(obj, "Faces:"), 1000) << obj;
    for (const char* options : {"plain.ini", "bones.ini"})
    {
        const std::string target = PathOf(std::string(options) + ".fbx");
        ASSERT_EQ(ExportQuietly(SampleModel("two_level_tree.vpm"), target, PathOf(options), out), 0) << out;
        SFbxFile file;
        std::string error;
        EXPECT_TRUE(WalkFbx(ReadFileBytes(target), file, error)) << options << ": " << error;
        const std::string fbx = AssimpRawInfo(target);
        EXPECT_EQ(InfoCount(fbx, "Faces:"), InfoCount(obj, "Faces:")) << options << fbx;
        EXPECT_EQ(InfoCount(fbx, "Vertices:"), InfoCount(obj, "Vertices:")) << options;
        EXPECT_EQ(InfoCount(fbx, "Bones:") > 0, std::string(options) == "bones.ini") << options << fbx;
    }
}

// A target that cannot be written fails the export with an error line and writes nothing.
TEST_F(CommandLineExportTest, FbxUnwritableTargetIsReported)
{
    std::string out;
    EXPECT_EQ(ExportQuietly(SampleModel("two_level_tree.vpm"), PathOf("missing/tree.fbx"), "", out), 1);
    EXPECT_EQ(out.rfind("<sylvaform error>", 0), 0u) << out;
    EXPECT_TRUE(Listing().empty());
}

// Blender (when installed) imports the FBX of a sample with the OBJ's vertices ("v" lines) and
// faces, upright (Z up in Blender) at the OBJ's height along Y within 1 %, builds an armature
// from the bones, and puts every point into a vertex group (points of bone id 0, the trunk's
// first ring, follow the root bone).
TEST_F(CommandLineExportTest, FbxImportsIntoBlender)
{
    if (RunTool({"blender", "--version"}) != 0)
        GTEST_SKIP() << "Blender is not installed";
    CTreeDocument document;
    ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.Compute());
    long counts[2] = {};  // points, points without a bone
    for (const char* name : {"tree.obj", "tree.fbx"})
    {
        const std::string target = PathOf(name);
        CExportMeshOptions options;
        options.SetFormat(&model, target);
        SExportSettings settings = options.GetSettings();
        settings.m_bIncludeBranchSeamBlending = false;
        settings.m_bIncludeBones = true;
        CTreeGeometry geometry(&model, settings);
        model.GatherExportGeometry(geometry);
        geometry.CollectMaterials(nullptr);
        ASSERT_TRUE(geometry.Export(target));
        counts[0] = counts[1] = 0;
        std::vector<const SExportObject*> pending = {&geometry.m_RootObject};
        while (!pending.empty())
        {
            const SExportObject* p = pending.back();
            pending.pop_back();
            for (int32_t nVertex : p->m_vecPoints)
                counts[1] += p->m_vecVertices.at(static_cast<size_t>(nVertex)).m_nBoneId == 0 ? 1 : 0;
            counts[0] += static_cast<long>(p->m_vecPoints.size());
            pending.insert(pending.end(), p->m_vecChildren.begin(), p->m_vecChildren.end());
        }
    }
    SFbxFile file;
    std::string error;
    EXPECT_TRUE(WalkFbx(ReadFileBytes(PathOf("tree.fbx")), file, error)) << error;
    const std::string objText = ReadFileBytes(PathOf("tree.obj"));
    long vLines = 0;
    for (size_t at = objText.find("\nv "); at != std::string::npos; at = objText.find("\nv ", at + 1))
        ++vLines;
    EXPECT_EQ(vLines, counts[0]);

    WriteFileBytes(PathOf("count.py"),
                   "import bpy, sys\n"
                   "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                   "bpy.ops.import_scene.fbx(filepath=sys.argv[sys.argv.index('--') + 1])\n"
                   "v = p = a = u = 0\n"
                   "z = []\n"
                   "for o in bpy.data.objects:\n"
                   "    if o.type == 'MESH':\n"
                   "        v += len(o.data.vertices); p += len(o.data.polygons)\n"
                   "        u += sum(1 for x in o.data.vertices if len(x.groups) == 0)\n"
                   "        z += [(o.matrix_world @ x.co).z for x in o.data.vertices]\n"
                   "    if o.type == 'ARMATURE': a += 1\n"
                   "open(sys.argv[-1], 'w').write('%d %d %d %d %f' % (v, p, a, u, max(z) - min(z)))\n");
    const int result = RunTool({"blender", "-b", "--factory-startup", "--python", PathOf("count.py"), "--",
                                PathOf("tree.fbx"), PathOf("counts.txt")});
    ASSERT_EQ(result, 0);
    long vertices = -1, polygons = -1, armatures = -1, ungrouped = -1;
    double height = -1.0;
    ASSERT_EQ(std::sscanf(ReadFileBytes(PathOf("counts.txt")).c_str(), "%ld %ld %ld %ld %lf", &vertices, &polygons,
                          &armatures, &ungrouped, &height),
              5);
    EXPECT_EQ(vertices, vLines);
    EXPECT_EQ(polygons, CountFaces(objText));
    EXPECT_EQ(armatures, 1);
    EXPECT_GT(counts[1], 0);
    EXPECT_EQ(ungrouped, 0);
    // The OBJ's height: the extent of its "v" lines along Y.
    double lo = 1e30, hi = -1e30;
    for (size_t at = objText.find("\nv "); at != std::string::npos; at = objText.find("\nv ", at + 1))
    {
        double x = 0, y = 0, zz = 0;
        if (std::sscanf(objText.c_str() + at + 1, "v %lf %lf %lf", &x, &y, &zz) == 3)
        {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    }
    EXPECT_NEAR(height, hi - lo, 0.01 * (hi - lo));
}

// The node budget of the user's settings holds in a command-line export: a model that needs
// more nodes stops with the budget's error and writes nothing.
TEST_F(CommandLineExportTest, NodeBudgetFromTheSettingsStopsTheExport)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SylvaformDadedor";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the SylvaformDadedor target first: " << program;
    std::filesystem::create_directories(PathOf("config/Sylvaform"));
    WriteFileBytes(PathOf("config/Sylvaform/SylvaformDadedor8.conf"), "[preferences]\nm_nMaxNodesPerModel=10\n");
    const std::string target = PathOf("tree.obj");
    std::string out;
    EXPECT_NE(RunTool({"env", "XDG_CONFIG_HOME=" + PathOf("config"), program.string(), SampleModel("two_level_tree.vpm"),
                       "-export", target},
                      out),
              0)
        << out;
    EXPECT_NE(out.find("<sylvaform error>"), std::string::npos) << out;
    EXPECT_NE(out.find("more than 10 nodes"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(target));
    // Without the setting the same export runs.
    std::filesystem::remove(PathOf("config/Sylvaform/SylvaformDadedor8.conf"));
    EXPECT_EQ(RunTool({"env", "XDG_CONFIG_HOME=" + PathOf("config"), program.string(), SampleModel("two_level_tree.vpm"),
                       "-export", target},
                      out),
              0)
        << out;
}

namespace
{
// The first "v x y z" line of an OBJ, as numbers; empty when there is none.
std::vector<double> FirstVertex(const std::string& obj)
{
    const size_t at = obj.find("\nv ");
    if (at == std::string::npos)
        return {};
    std::vector<double> v(3);
    if (std::sscanf(obj.c_str() + at + 3, "%lf %lf %lf", &v[0], &v[1], &v[2]) != 3)
        return {};
    return v;
}
}  // namespace

// The options the export dialog last stored for the extension apply on the command line, and an
// options file overrides them; options stored for another extension change nothing.
TEST_F(CommandLineExportTest, StoredOptionsOfTheExtensionApplyUnderTheOptionsFile)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SylvaformDadedor";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the SylvaformDadedor target first: " << program;
    std::filesystem::create_directories(PathOf("config/Sylvaform"));
    const std::string conf = PathOf("config/Sylvaform/SylvaformDadedor8.conf");
    WriteFileBytes(PathOf("unscaled.ini"), "[Options]\nTransformScale=1\n");
    const struct
    {
        const char* m_pszStored;
        const char* m_pszOptionsFile;
        double m_dScale;
    } kCases[] = {
        {"", "", 1.0},
        {"[ExportMeshDialog2_obj]\nTransformScale=2\n", "", 2.0},
        {"[ExportMeshDialog2_fbx]\nTransformScale=2\n", "", 1.0},
        {"[ExportMeshDialog2_obj]\nTransformScale=2\n", "unscaled.ini", 1.0},
    };
    std::vector<double> reference;
    for (const auto& c : kCases)
    {
        WriteFileBytes(conf, c.m_pszStored);
        const std::string target = PathOf("tree.obj");
        std::vector<std::string> args = {"env", "XDG_CONFIG_HOME=" + PathOf("config"), program.string(),
                                         SampleModel("two_level_tree.vpm"), "-export", target};
        if (*c.m_pszOptionsFile != '\0')
        {
            args.push_back("-export_options");
            args.push_back(PathOf(c.m_pszOptionsFile));
        }
        std::string out;
        ASSERT_EQ(RunTool(args, out), 0) << out;
        const std::vector<double> v = FirstVertex(ReadFileBytes(target));
        ASSERT_EQ(v.size(), 3u) << c.m_pszStored;
        if (reference.empty())
            reference = v;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], reference[i] * c.m_dScale, 1e-3 + 1e-4 * std::fabs(v[i])) << c.m_pszStored << c.m_pszOptionsFile;
    }
    EXPECT_GT(std::fabs(reference[0]) + std::fabs(reference[1]) + std::fabs(reference[2]), 0.01);
}

// The program waits passively between parallel steps unless the user chose a policy: the
// runtime shows what it read when it was loaded. Its policy line says "PASSIVE" when no policy
// was given at all, so the spin count (0 only when waiting passively) tells them apart.
TEST_F(CommandLineExportTest, ThreadWaitPolicyIsPassiveUnlessChosen)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SylvaformDadedor";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the SylvaformDadedor target first: " << program;
    const struct
    {
        std::vector<std::string> vEnvironment;
        const char* pszShown;
    } cases[] = {
        {{"-u", "OMP_WAIT_POLICY", "-u", "GOMP_SPINCOUNT"}, "GOMP_SPINCOUNT = '0'"},
        {{"-u", "GOMP_SPINCOUNT", "OMP_WAIT_POLICY=active"}, "OMP_WAIT_POLICY = 'ACTIVE'"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"env"};
        args.insert(args.end(), c.vEnvironment.begin(), c.vEnvironment.end());
        args.insert(args.end(), {"OMP_DISPLAY_ENV=verbose", program.string(), "-h"});
        std::string out;
        EXPECT_EQ(RunTool(args, out), 0) << out;
        EXPECT_NE(out.find(c.pszShown), std::string::npos) << out;
        // The runtime is loaded once: the program does not start itself a second time.
        const size_t nFirst = out.find("GOMP_SPINCOUNT = ");
        EXPECT_EQ(out.find("GOMP_SPINCOUNT = ", nFirst + 1), std::string::npos) << out;
    }
}

// An export that may free the model's meshes frees them only for a writer of the export objects
// alone (OBJ), and writes the same bytes as an export that keeps them; an FBX export keeps them.
TEST_F(CommandLineExportTest, ReleasedMeshesExportTheSameBytes)
{
    struct SCase
    {
        const char* m_pExtension;
        bool m_bRelease;
        bool m_bFreed;
    };
    const SCase aCases[] = {{"obj", false, false}, {"obj", true, true}, {"fbx", true, false}};
    std::map<std::string, std::string> mapKeptBytes;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_pExtension) + (c.m_bRelease ? " released" : " kept"));
        CTreeDocument document;
        ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
        CTreeModel& model = document.GetModel();
        ASSERT_TRUE(model.Compute());
        const size_t uSkinsBefore = GetSkinMemoryInUse();
        const std::string target = PathOf(std::string(c.m_bRelease ? "released." : "kept.") + c.m_pExtension);
        CExportMeshOptions options;
        options.SetFormat(&model, target);
        SExportSettings settings = options.GetSettings();
        settings.m_bReleaseModelMeshes = c.m_bRelease;
        ASSERT_TRUE(CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(target)));
        const size_t uSkinsAfter = GetSkinMemoryInUse();
        // The skins the nodes export are all freed, or all kept.
        std::vector<LumDisplayObject*> vObjects;
        LumDisplayObject::CollectObjects(model.GetRootNode(), vObjects, false);
        size_t uKeptVertices = 0;
        for (LumDisplayObject* pObject : vObjects)
        {
            std::vector<CNodeSkin*> vSkins;
            if (pObject->IsNode())
                static_cast<CNode*>(pObject)->CollectSkins(vSkins);
            for (const CNodeSkin* pSkin : vSkins)
                uKeptVertices += pSkin->m_uiVertexCapacity;
        }
        if (c.m_bFreed)
        {
            EXPECT_EQ(uKeptVertices, 0u);
            EXPECT_LT(uSkinsAfter, uSkinsBefore);
        }
        else
        {
            EXPECT_GT(uKeptVertices, 1000u);
            EXPECT_EQ(uSkinsAfter, uSkinsBefore);
        }
        // The file names inside the files differ; the rest must not.
        std::string bytes = ReadFileBytes(target);
        for (const std::string name : {"released", "kept"})
        {
            for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at))
                bytes.replace(at, name.size(), "NAME");
        }
        if (!c.m_bRelease)
        {
            mapKeptBytes[c.m_pExtension] = bytes;
        }
        else if (mapKeptBytes.count(c.m_pExtension) != 0)
        {
            EXPECT_TRUE(bytes == mapKeptBytes[c.m_pExtension]) << "the export differs when the meshes are freed";
        }
    }
}

// A command-line export computes with packed skins and frees what the nodes' own steps read; its
// files are those of an export from a model computed as the window computes it: for options
// whose export reads the skins as they stand (leaf references, animated growth), and for
// writers that read the model's skins (FBX, Alembic, raw XML).
TEST_F(CommandLineExportTest, CommandLineExportsAsFromAPlainModel)
{
    struct SCase
    {
        const char* m_pExtension;
        const char* m_pOption;  // a line of the options file, or null for none
    };
    const SCase aCases[] = {{"obj", "IncludeLeafReferences=true"},
                            {"obj", "AnimationGrowth=true"},
                            {"fbx", nullptr},
                            {"abc", nullptr},
                            {"xml", nullptr}};
    // An archive holds the time it was written.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    struct SUnpin
    {
        ~SUnpin() { unsetenv("SOURCE_DATE_EPOCH"); }
    } unpin;
    for (const SCase& c : aCases)
    {
        const std::string name = std::string(c.m_pExtension) + " " + (c.m_pOption != nullptr ? c.m_pOption : "");
        SCOPED_TRACE(name);
        std::string options;
        if (c.m_pOption != nullptr)
        {
            options = PathOf("options.ini");
            WriteFileBytes(options, std::string("[Options]\n") + c.m_pOption + "\n");
        }
        std::filesystem::remove_all(PathOf("cli"));
        std::filesystem::remove_all(PathOf("plain"));
        std::filesystem::create_directories(PathOf("cli"));
        std::filesystem::create_directories(PathOf("plain"));
        const std::string cli = PathOf(std::string("cli/tree.") + c.m_pExtension);
        const std::string plain = PathOf(std::string("plain/tree.") + c.m_pExtension);
        testing::internal::CaptureStdout();
        const int result = ExportCommandLineTree(SampleModel("two_level_tree.vpm"), cli, options);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << out;

        CTreeDocument document;
        ASSERT_TRUE(document.Load(SampleModel("two_level_tree.vpm")));
        CTreeModel& model = document.GetModel();
        ASSERT_TRUE(model.Compute());
        CExportMeshOptions dialog;
        dialog.TakeModelWind(&model);
        dialog.SetFormat(&model, plain);
        std::string error;
        if (!options.empty())
        {
            ASSERT_TRUE(dialog.LoadOptionsFile(options, error)) << error;
        }
        SExportSettings settings = dialog.GetSettings();
        settings.m_bGameExport = false;
        settings.m_bSelectedOnly = false;
        ASSERT_TRUE(CExportManager::GetInstance()->Export(&model, settings, QString::fromStdString(plain)));
        EXPECT_TRUE(ReadFileBytes(cli) == ReadFileBytes(plain)) << "the command-line export differs";
    }
}
