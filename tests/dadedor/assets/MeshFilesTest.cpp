/*
 * These tests feed mesh files in OBJ, vertex text and raw XML form to the readers and check the
 * vertices, face lists, boxes and messages that come out. Inputs are either stored samples or
 * short texts written to a temporary folder. Most tests call the reader directly, which leaves
 * quads as quads; the ones that call LoadFile also cover the steps after reading. Malformed input
 * is expected to give fewer faces, or none, but never an index outside the vertices.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cmath>

#include "dadedor/assets/MeshFiles.h"
#include "dadedor/assets/MeshLoading.h"
#include "tests/support/TestFixtures.h"

namespace {

std::string MeshPath(const char* pszName) { return std::string(SYLVA_TEST_DATA_DIR) + "/meshes/" + pszName; }

// Each test gets its own fixture object and so its own temporary folder, which is removed with it.
// Files written by one test are not seen by another.
class MeshFilesTest : public SylvaTest
{
protected:
    // Writes the text byte for byte and returns the full path. The file is closed when f goes out
    // of scope, so the caller can read it at once. Writing the same name again replaces the old
    // content, which the table loops rely on.
    std::string Write(const char* pszName, const std::string& text)
    {
        QFile f(m_dir.filePath(pszName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return m_dir.filePath(pszName).toStdString();
    }
    // Reads a file (with an optional "#selection") into a fresh level.
    static SMeshLod Read(const std::string& filename)
    {
        SMeshLod level;
        // The level keeps the full name, selection included, while the reader is handed only the
        // path. The split-off selection is not passed on here, so the reader has to find it
        // through the level.
        level.m_sFilename = filename;
        std::string path, selection;
        SplitMeshFilename(filename, path, selection);
        ReadMeshFile(level, path);
        return level;
    }
    QTemporaryDir m_dir;
};

// Compares only as many values as the list holds, so a must point to at least that many. The
// tolerance is absolute, 1e-5 per value.
bool Near(const float* a, std::initializer_list<float> b)
{
    const float* p = b.begin();
    for (size_t i = 0; i < b.size(); ++i)
        if (std::fabs(a[i] - p[i]) > 1e-5f)
            return false;
    return true;
}

TEST_F(MeshFilesTest, ObjCornerFormsAndGroups)
{
    const float k = 0.70710677f;
    struct SCase
    {
        const char* m_pszSelection;
        size_t m_nVertices, m_nTriangleIndices, m_nQuadIndices;
        // The first vertex: position, normal, texture coordinate.
        std::array<float, 8> m_afFirst;
    };
    // In the first row the faces have 12 + 4 = 16 corners but give 13 vertices: the three corners
    // of the negative face equal those of the plain face in position, normal and texture
    // coordinate, and are merged with them.
    const SCase kCases[] = {
        {"", 13, 12, 4, {0, 0, 0, 0, 0, 1, 0, 0}},                      // everything, identical corners merged
        {"#Plain", 3, 3, 0, {0, 0, 0, 0, 0, 1, 0, 0}},                  // p: default normal and (0, 0)
        {"#textured", 3, 3, 0, {0, 0, 0, 0, 0, 1, 0.1f, 0.1f}},         // p/t, any letter case
        {"#NORMALS", 3, 3, 0, {0, 0, 0, 0, k, k, 0, 0}},                // p//n: normalised normal
        {"#Full", 4, 0, 4, {0, 0, 0, 0, k, k, 0.1f, 0.1f}},             // p/t/n quad
        {"#Negative", 3, 3, 0, {0, 0, 0, 0, 0, 1, 0, 0}},               // -4 -3 -2: positions 1, 2, 3
        {"#Nothing", 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const SCase& c : kCases)
    {
        const SMeshLod level = Read(MeshPath("corner_forms.obj") + c.m_pszSelection);
        EXPECT_EQ(level.m_vVertices.size(), c.m_nVertices) << c.m_pszSelection;
        EXPECT_EQ(level.m_vIndices.size(), c.m_nTriangleIndices) << c.m_pszSelection;
        EXPECT_EQ(level.m_vQuadIndices.size(), c.m_nQuadIndices) << c.m_pszSelection;
        // The row that selects nothing has no first vertex to look at.
        if (c.m_nVertices == 0)
            continue;
        const SMeshVertex& v = level.m_vVertices[0];
        EXPECT_TRUE(Near(v.m_afPosition, {c.m_afFirst[0], c.m_afFirst[1], c.m_afFirst[2]})) << c.m_pszSelection;
        EXPECT_TRUE(Near(v.m_afNormal, {c.m_afFirst[3], c.m_afFirst[4], c.m_afFirst[5]})) << c.m_pszSelection;
        EXPECT_TRUE(Near(v.m_afTexcoord, {c.m_afFirst[6], c.m_afFirst[7]})) << c.m_pszSelection;
        EXPECT_TRUE(Near(v.m_afColor, {1, 1, 1})) << c.m_pszSelection;
    }
    // The negative corners name the same positions as the plain face.
    const SMeshLod negative = Read(MeshPath("corner_forms.obj#Negative"));
    // With four positions read, -3 is the second and -2 the third.
    EXPECT_TRUE(Near(negative.m_vVertices[1].m_afPosition, {2, 0, 0}));
    EXPECT_TRUE(Near(negative.m_vVertices[2].m_afPosition, {2, 2, 0}));
    // Positions grow the file-unit box as they are read.
    const SMeshLod all = Read(MeshPath("corner_forms.obj"));
    EXPECT_TRUE(Near(all.m_afOrigExtents, {0, 0, 0, 2, 2, 0}));
}

TEST_F(MeshFilesTest, ObjWithoutNormalsGetsFaceNormalSums)
{
    const SMeshLod level = Read(MeshPath("tent_no_normals.obj"));
    // Two quads have 8 corners; the two on the ridge are shared, which leaves 6 vertices. The
    // assertion also guards the indexing below.
    ASSERT_EQ(level.m_vVertices.size(), 6u);
    ASSERT_EQ(level.m_vQuadIndices.size(), 8u);
    // Vertex 0 belongs to the first face only; vertex 3 (on the ridge) to both.
    const float k = 0.70710677f;
    EXPECT_TRUE(Near(level.m_vVertices[0].m_afNormal, {0, -k, k}));
    // The slopes' normals (0, -k, k) and (0, k, k) add up to (0, 0, 2k), which is (0, 0, 1) at
    // unit length.
    EXPECT_TRUE(Near(level.m_vVertices[3].m_afNormal, {0, 0, 1}));
    EXPECT_TRUE(Near(level.m_vVertices[5].m_afNormal, {0, k, k}));
}

TEST_F(MeshFilesTest, ObjFaceShapesAndBadInput)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::string m_sText;
        size_t m_nTriangleIndices, m_nQuadIndices;
        // Only whether some warning appeared is checked, not its wording or how many there were.
        bool m_bWarning;
    };
    // Five positions, so index 9 is out of range and -9 reaches back before the first. The fifth
    // is used only by the five-corner face.
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\n";
    // Index 0 and an index past the end drop the face with a warning, while one too far back is
    // moved to the first position in silence: "-9 2 3" is read as "1 2 3". A fan over five corners
    // gives 5 - 2 = 3 triangles, hence 9 indices.
    const SCase kCases[] = {
        {"five corners: a fan of three", square + "f 1 2 3 5 4\n", 9, 0, false},
        {"four corners: one quad", square + "f 1 2 3 4\n", 0, 4, false},
        {"two corners: nothing", square + "f 1 2\nf 1 2 3\n", 3, 0, false},
        {"index 0 and beyond the positions: skipped", square + "f 0 1 2\nf 1 2 9\nf 1 2 3\n", 3, 0, true},
        {"indices before the first: the first", square + "f -9 2 3\n", 3, 0, false},
        {"carriage returns and tabs", "v 0 0 0\r\nv 1 0 0\r\nv\t0 1 0\r\nf 1 2 3\r\n", 3, 0, false},
        {"a byte-order mark abandons the file", "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 0, 0, false},
        {"binary data abandons the file", square + "\x01\x02\x03 garbage\nf 1 2 3\n", 0, 0, false},
        {"faces without positions", "f 1 2 3\n", 0, 0, true},
        {"texture and normal beyond their counts are absent", square + "vt 0.5 0.5\nf 1/7/9 2/1/1 3\n", 3, 0, false},
    };
    for (const SCase& c : kCases)
    {
        // Clears the messages of the previous row, so a warning found below belongs to this one.
        App().Reset();
        const SMeshLod level = Read(Write("case.obj", c.m_sText));
        EXPECT_EQ(level.m_vIndices.size(), c.m_nTriangleIndices) << c.m_pszWhat;
        EXPECT_EQ(level.m_vQuadIndices.size(), c.m_nQuadIndices) << c.m_pszWhat;
        EXPECT_EQ(App().AllText().find("<warning>") != std::string::npos, c.m_bWarning) << c.m_pszWhat;
        // The right number of indices is not enough: each must also name an existing vertex.
        for (uint32_t i : level.m_vIndices)
            EXPECT_LT(i, level.m_vVertices.size()) << c.m_pszWhat;
    }
    // A byte-order mark before the first "v" line: the box keeps nothing.
    const SMeshLod bom = Read(Write("bom.obj", "\xEF\xBB\xBFv 1 2 3\n"));
    EXPECT_FALSE(SMeshLod::IsRealBox(bom.m_afOrigExtents));
}

TEST_F(MeshFilesTest, MeshVertexText)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::string m_sText;
        size_t m_nVertices;
        std::vector<uint32_t> m_vIndices;
        // The complete expected output, so an empty string means that the reader must stay silent.
        const char* m_pszMessage;
    };
    const std::string A = "0 0 0 0 0 1 0 0\n", B = "1 0 0 0 0 1 1 0\n", C = "0 1 0 0 0 1 0 1\n";
    // The first line counts triangles, and each takes three vertex lines. The short file announces
    // two triangles but has four lines: the fourth starts a triangle that is never completed, so
    // only indices 0, 1, 2 remain. A line with too few numbers is reported but its vertex is kept;
    // line numbers start at 1 with the count line.
    const SCase kCases[] = {
        {"A B A: two vertices", "1\n" + A + B + A, 2, {0, 1, 0}, ""},
        {"count 2.9 is two", "2.9\n" + A + B + C + C + B + A, 3, {0, 1, 2, 2, 1, 0}, ""},
        {"count 0", "0\n" + A + B + C, 0, {}, ""},
        {"count -1", "-1\n" + A + B + C, 0, {}, ""},
        {"empty file", "", 0, {}, ""},
        {"short file keeps complete triangles", "2\n" + A + B + C + A, 3, {0, 1, 2}, ""},
        {"three numbers only", "1\n1 2 3\n" + B + C, 3, {0, 1, 2}, "<error> Invalid mesh vertex data on line 2\n"},
    };
    for (const SCase& c : kCases)
    {
        App().Reset();
        const SMeshLod level = Read(Write("case.vxm", c.m_sText));
        EXPECT_EQ(level.m_vVertices.size(), c.m_nVertices) << c.m_pszWhat;
        EXPECT_EQ(level.m_vIndices, c.m_vIndices) << c.m_pszWhat;
        EXPECT_EQ(App().AllText(), c.m_pszMessage) << c.m_pszWhat;
    }
    // Optional words: 8 give pair (0, 0) and colour (1, 1, 1); 13 are all taken; a 14th is ignored.
    const SMeshLod level = Read(Write("words.vxm", "1\n1 2 3 0 0 2 0.5 0.25\n"
                                                   "1 2 3 0 0 2 0.5 0.25 7 8 0.1 0.2 0.3 99\n" + C));
    // The first two lines agree in their first eight numbers but differ in the optional ones, so
    // they must not be merged.
    ASSERT_EQ(level.m_vVertices.size(), 3u);
    // The file gives (0, 0, 2); normals are brought to unit length.
    EXPECT_TRUE(Near(level.m_vVertices[0].m_afNormal, {0, 0, 1}));
    EXPECT_TRUE(Near(level.m_vVertices[0].m_afTexcoord2, {0, 0}));
    EXPECT_TRUE(Near(level.m_vVertices[0].m_afColor, {1, 1, 1}));
    EXPECT_TRUE(Near(level.m_vVertices[1].m_afTexcoord2, {7, 8}));
    EXPECT_TRUE(Near(level.m_vVertices[1].m_afColor, {0.1f, 0.2f, 0.3f}));
    // The box holds the three minima, then the three maxima. The points (1, 2, 3) and (0, 1, 0)
    // give 0 1 0 and 1 2 3.
    EXPECT_TRUE(Near(level.m_afOrigExtents, {0, 1, 0, 1, 2, 3}));

    SMeshAsset mesh;
    // The result tells whether the file could be read, not whether it held any triangles: no name
    // and a missing file give false, an empty file gives true.
    EXPECT_FALSE(ReadMeshVertexFile("", mesh));
    EXPECT_FALSE(ReadMeshVertexFile(m_dir.filePath("missing.vxm").toStdString(), mesh));
    EXPECT_TRUE(ReadMeshVertexFile(Write("empty.vxm", ""), mesh));
}

TEST_F(MeshFilesTest, RawXmlObjectsSelectionAndLeafReferences)
{
    const SMeshLod all = Read(MeshPath("leaves.xml"));
    // Trunk 4 vertices, Branch 3 (its quad's indices offset by 4), Other 3.
    ASSERT_EQ(all.m_vVertices.size(), 10u);
    EXPECT_EQ(all.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 7, 8, 9}));
    // A three-cornered face in the quad list repeats its last corner, so every face still takes
    // four entries.
    EXPECT_EQ(all.m_vQuadIndices, (std::vector<uint32_t>{4, 5, 6, 6}));
    EXPECT_TRUE(Near(all.m_vVertices[5].m_afPosition, {1, 0, 1}));  // point + the object's offset
    EXPECT_TRUE(Near(all.m_vVertices[1].m_afTexcoord, {1, 0}));
    ASSERT_EQ(all.m_vLeafReferences.size(), 4u);
    const int kMaterials[4] = {1, 1, 2, 1};  // 7, 7, 3, 7 in order of first appearance
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(all.m_vLeafReferences[i].m_nMaterial, kMaterials[i]);
        // The reader links no reference to a triangle; -1 stands for none.
        EXPECT_EQ(all.m_vLeafReferences[i].m_nTriangle, -1);
    }
    // 90 degrees about z.
    EXPECT_TRUE(Near(all.m_vLeafReferences[1].m_afFrame, {0, 1, 0, -1, 0, 0, 0, 0, 1}) ||
                Near(all.m_vLeafReferences[1].m_afFrame, {0, -1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(Near(all.m_vLeafReferences[2].m_afPosition, {0.2f, 0.2f, 1}));

    // A selection takes the named object (any case) and the objects below it.
    const SMeshLod trunk = Read(MeshPath("leaves.xml#TRUNK"));
    // Trunk's 4 vertices plus the 3 of Branch below it; Other is left out, and one of the four
    // leaf references with it.
    EXPECT_EQ(trunk.m_vVertices.size(), 7u);
    EXPECT_EQ(trunk.m_vLeafReferences.size(), 3u);
    const SMeshLod branch = Read(MeshPath("leaves.xml#branch"));
    EXPECT_EQ(branch.m_vVertices.size(), 3u);
    // Without Trunk in front, the same face starts at 0 and not at 4: the offset follows the
    // objects taken, not all those in the file.
    EXPECT_EQ(branch.m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 2}));

    struct SBad
    {
        const char* m_pszWhat;
        std::string m_sText;
        size_t m_nVertices, m_nTriangleIndices;
        bool m_bWarning;
    };
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // The huge counts check that storage follows the data present and not a number claimed by the
    // file, which could otherwise ask for two billion vertices. In the row with outside indices,
    // the second triangle names point 7 and vertex -1 and is dropped with a warning, while the
    // first is kept, giving 3 indices.
    const SBad kBad[] = {
        {"root name differs in case", head + "<sylvaformraw><Objects><Object><Points Count=\"1\"/></Object></Objects></sylvaformraw>", 0, 0, false},
        {"no Objects", head + "<SylvaformRaw/>", 0, 0, false},
        {"not XML", "<<<", 0, 0, false},
        {"indices outside the points and vertices", head + "<SylvaformRaw><Objects><Object><Points Count=\"3\"><X>0 1 0</X><Y>0 0 1</Y></Points>"
         "<Vertices Count=\"3\"/><Triangles Count=\"2\"><PointIndices>0 1 2 0 1 7</PointIndices><VertexIndices>0 1 2 0 -1 2</VertexIndices>"
         "</Triangles></Object></Objects></SylvaformRaw>", 3, 3, true},
        // Vertices are sized by what their lists hold or faces name, not by a bare count.
        {"a vertex count far beyond its data", head + "<SylvaformRaw><Objects><Object><Vertices Count=\"2000000000\"><NormalZ>1</NormalZ></Vertices>"
         "</Object></Objects></SylvaformRaw>", 1, 0, false},
        {"a face count far beyond its lists", head + "<SylvaformRaw><Objects><Object><Points Count=\"3\"/><Vertices Count=\"3\"/>"
         "<Triangles Count=\"2000000000\"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>"
         "</Object></Objects></SylvaformRaw>", 3, 6, true},
        // Nor by an index within a huge count: a point past its lists is the origin, and a face
        // naming a vertex past both its lists and the faces' corners is skipped.
        {"a point index far beyond its lists", head + "<SylvaformRaw><Objects><Object><Points Count=\"2000000000\"><X>0 1 0</X><Y>0 0 1</Y></Points>"
         "<Vertices Count=\"3\"/><Triangles Count=\"1\"><PointIndices>0 1 1999999999</PointIndices><VertexIndices>0 1 2</VertexIndices>"
         "</Triangles></Object></Objects></SylvaformRaw>", 3, 3, false},
        {"a vertex index far beyond its lists", head + "<SylvaformRaw><Objects><Object><Points Count=\"3\"/><Vertices Count=\"2000000000\"/>"
         "<Triangles Count=\"1\"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 1999999999</VertexIndices></Triangles>"
         "</Object></Objects></SylvaformRaw>", 0, 0, true},
    };
    for (const SBad& c : kBad)
    {
        App().Reset();
        const SMeshLod level = Read(Write("bad.xml", c.m_sText));
        EXPECT_EQ(level.m_vVertices.size(), c.m_nVertices) << c.m_pszWhat;
        EXPECT_EQ(level.m_vIndices.size(), c.m_nTriangleIndices) << c.m_pszWhat;
        EXPECT_EQ(App().AllText().find("<warning>") != std::string::npos, c.m_bWarning) << c.m_pszWhat;
    }
}

TEST_F(MeshFilesTest, PlainLoadTurnsQuadsIntoTrianglesAndIgnoresTheSelectionForTheReader)
{
    SMeshLod level;
    level.m_sFilename = Write("quads.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n") + "#Leaves";
    // The suffix names no group, so nothing is taken; but the OBJ reader ran (not the FBX route).
    EXPECT_FALSE(level.LoadFile());
    // Positions grow the box as they are read, before any face is chosen, so it is filled although
    // the load failed.
    EXPECT_TRUE(SMeshLod::IsRealBox(level.m_afOrigExtents));

    SMeshLod plain;
    // Loads the file written above again, this time without a suffix.
    plain.m_sFilename = m_dir.filePath("quads.obj").toStdString();
    ASSERT_TRUE(plain.LoadFile());
    EXPECT_TRUE(plain.m_vQuadIndices.empty());
    // LoadFile empties the quad list and cuts the quad 0 1 2 3 along its 1-3 diagonal, into 0 1 3
    // and 1 2 3.
    EXPECT_EQ(plain.m_vIndices, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3}));
    EXPECT_TRUE(Near(plain.m_afExtents, {0, 0, 0, 1, 1, 0}));
}

TEST_F(MeshFilesTest, EveryTruncationOfAValidFileReadsSafely)
{
    const char* kFiles[] = {"corner_forms.obj", "tent_no_normals.obj", "leaves.xml"};
    std::vector<std::pair<std::string, std::string>> files;  // extension, text
    for (const char* pszFile : kFiles)
    {
        QFile f(QString::fromStdString(MeshPath(pszFile)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Keeps the extension with its dot, so each cut is saved under the same kind of name as
        // its original.
        files.emplace_back(std::string(pszFile).substr(std::string(pszFile).rfind('.')), f.readAll().toStdString());
    }
    // The second line carries all 13 numbers, so cuts also fall inside the optional ones.
    files.emplace_back(".vxm", "2\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0 0.5 0.5 1 0 0\n0 1 0 0 0 1 0 1\n"
                               "1 1 0 0 0 1 1 1\n0 1 0 0 0 1 0 1\n1 0 0 0 0 1 1 0\n");
    for (const auto& file : files)
    {
        // About 400 cuts per file, every byte for the small ones.
        const size_t nStep = std::max<size_t>(1, file.second.size() / 400);
        // Starts with the empty file. The complete text is reached only when the step divides its
        // size.
        for (size_t n = 0; n <= file.second.size(); n += nStep)
        {
            App().Reset();
            const SMeshLod level = Read(Write(("cut" + file.first).c_str(), file.second.substr(0, n)));
            for (uint32_t i : level.m_vIndices)
                ASSERT_LT(i, level.m_vVertices.size()) << file.first << " cut at " << n;
            for (uint32_t i : level.m_vQuadIndices)
                ASSERT_LT(i, level.m_vVertices.size()) << file.first << " cut at " << n;
            // A cut in the middle of a face must not leave part of a triangle or quad in the
            // lists.
            ASSERT_EQ(level.m_vIndices.size() % 3, 0u);
            ASSERT_EQ(level.m_vQuadIndices.size() % 4, 0u);
        }
    }
}

} // namespace

// A "#" starts the selection only after the name's last "/"; so a folder named with "#" keeps
// its files whole, for the split, the level's own load and the OBJ reader alike.
TEST_F(MeshFilesTest, SelectionStartsOnlyAfterTheLastSlash)
{
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszPath;
        const char* m_pszSelection;
    };
    // In the third row the first "#" comes before the last "/" and belongs to the folder; only the
    // one after it starts the selection "Tip". A "#" at the very end is removed from the path and
    // selects nothing.
    const SCase kCases[] = {
        {"/data/trees/leaf.fbx#Leaf01", "/data/trees/leaf.fbx", "Leaf01"},
        {"/data/#trees/leaf.fbx", "/data/#trees/leaf.fbx", ""},
        {"/data/#trees/leaf.fbx#Tip", "/data/#trees/leaf.fbx", "Tip"},
        {"leaf.obj#", "leaf.obj", ""},
        {"leaf.obj", "leaf.obj", ""},
    };
    for (const SCase& c : kCases)
    {
        std::string path, selection;
        SplitMeshFilename(c.m_pszName, path, selection);
        EXPECT_EQ(path, c.m_pszPath) << c.m_pszName;
        EXPECT_EQ(selection, c.m_pszSelection) << c.m_pszName;
    }
    ASSERT_TRUE(m_dir.isValid());
    // The folder must exist before Write, because opening a file does not create its parent
    // folder.
    QDir(m_dir.path()).mkdir("#folder");
    const std::string file = Write("#folder/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    SMeshLod level;
    level.m_sFilename = file;
    EXPECT_TRUE(level.LoadFile());
    EXPECT_EQ(level.m_vIndices.size(), 3u);
    // LoadFile above goes through the level's own load; this goes through the split and the reader
    // directly. Both have to find the file in the "#folder".
    EXPECT_EQ(Read(file).m_vIndices.size(), 3u);
}
