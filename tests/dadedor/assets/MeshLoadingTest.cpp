/*
 * Loads mesh files, many of them small OBJ texts written on the spot, and checks what
 * LoadMeshAsset makes of them: oriented and wound triangles, paired quads, unit-scaled levels,
 * tangent frames and leaf references. Options are set on the mesh first and take effect when it is
 * loaded. A failed load shows in the return value and, for a named file, in the application log.
 * The later tests go the other way: CAssets::WriteObj picks the format from the file name and
 * writes file units, and ReadMeshFile reads the result back without applying the unit scale.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshLoading.h"
#include "lumcommon_source/LumNumberText.h"
#include "tests/support/TestFixtures.h"

namespace {

std::string MeshPath(const char* pszName) { return std::string(SYLVA_TEST_DATA_DIR) + "/meshes/" + pszName; }

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Face normal by the winding of the triangle at index position t.
void FaceNormal(const SMeshLod& lod, size_t t, float out[3])
{
    // Here t counts indices, not triangles, so it has to be a multiple of 3. The result is not
    // scaled to length 1, which is enough for a caller that looks only at the sign of a dot
    // product.
    const float* a = lod.m_vVertices[lod.m_vIndices[t]].m_afPosition;
    const float* b = lod.m_vVertices[lod.m_vIndices[t + 1]].m_afPosition;
    const float* c = lod.m_vVertices[lod.m_vIndices[t + 2]].m_afPosition;
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

class MeshLoadingTest : public SylvaTest
{
protected:
    // Replaces a file of the same name, so a loop can reuse one name. The file object closes as
    // this returns, which puts the text on disk before a loader opens the path.
    std::string Write(const char* pszName, const std::string& text)
    {
        QFile f(m_dir.filePath(pszName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return m_dir.filePath(pszName).toStdString();
    }
    // Sets the file name only. Nothing is read until LoadMeshAsset, so options can still be set on
    // the returned mesh.
    static SMeshAsset MeshFrom(const std::string& path)
    {
        SMeshAsset mesh;
        mesh.m_vLods[0].m_sFilename = path;
        return mesh;
    }
    QTemporaryDir m_dir;
};

TEST_F(MeshLoadingTest, OrientationAndFlipTable)
{
    struct SCase
    {
        int m_nOrient, m_nFlip;
        std::array<float, 3> m_afOut;  // of (1, 2, 3)
        bool m_bReverses;
    };
    // A transform reverses winding when its number of mirrors is odd, and swapping two axes counts
    // as one. Orient 3 gives (y, -z, -x), a cyclic shift with two sign changes, so nothing is
    // reversed. Orient 5 swaps x and z and does reverse. Orients without an entry, such as 42 and
    // -1, leave the point unchanged.
    const SCase kCases[] = {
        {0, 0, {1, 2, 3}, false},  {1, 0, {1, 3, 2}, true},    {2, 0, {2, 1, 3}, true},
        {3, 0, {2, -3, -1}, false}, {4, 0, {-3, 1, -2}, false}, {5, 0, {3, 2, 1}, true},
        {6, 0, {1, 2, 3}, false},  {7, 0, {1, -3, 2}, false},  {8, 0, {1, 2, -3}, true},
        {9, 0, {1, 3, 2}, true},   {42, 0, {1, 2, 3}, false},  {-1, 0, {1, 2, 3}, false},
        {6, 1, {-1, 2, 3}, true},  {6, 2, {1, -2, 3}, true},   {6, 3, {1, 2, -3}, true},
        {6, 4, {-1, -2, 3}, false}, {6, 5, {-1, 2, -3}, false}, {6, 6, {1, -2, -3}, false},
        {6, 7, {-1, -2, -3}, true}, {6, 8, {1, 2, 3}, false},   {1, 1, {-1, 3, 2}, false},  // two mirrors
        {7, 7, {-1, 3, -2}, true},
    };
    for (const SCase& c : kCases)
    {
        const SMeshTransform M = BuildMeshTransform(c.m_nOrient, c.m_nFlip, false);
        const float in[3] = {1, 2, 3};
        float out[3];
        M.Apply(in, out);
        EXPECT_EQ((std::array<float, 3>{out[0], out[1], out[2]}), c.m_afOut) << c.m_nOrient << " " << c.m_nFlip;
        EXPECT_EQ(M.ReversesWinding(), c.m_bReverses) << c.m_nOrient << " " << c.m_nFlip;
        // The flip-normals flag counts as one more reversal, so it inverts the answer for each
        // row.
        EXPECT_EQ(BuildMeshTransform(c.m_nOrient, c.m_nFlip, true).ReversesWinding(), !c.m_bReverses);
    }
    // Orient 7 turns Y-up into Z-up.
    const float up[3] = {0, 1, 0};
    float out[3];
    BuildMeshTransform(7, 0, false).Apply(up, out);
    EXPECT_EQ((std::array<float, 3>{out[0], out[1], out[2]}), (std::array<float, 3>{0, 0, 1}));
}

TEST_F(MeshLoadingTest, WindingFollowsTheMirrorCountForEveryOrientAndFlip)
{
    // One counter-clockwise triangle with normals along +z.
    const std::string path = Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    for (int nOrient = 0; nOrient <= 9; ++nOrient)
        for (int nFlip = 0; nFlip <= 7; ++nFlip)
            for (bool bFlipNormals : {false, true})
            {
                SMeshAsset mesh = MeshFrom(path);
                mesh.m_nOrient = nOrient;
                mesh.m_nFlip = nFlip;
                mesh.m_bFlipNormals = bFlipNormals;
                ASSERT_TRUE(LoadMeshAsset(mesh, 0));
                const SMeshLod& lod = mesh.m_vLods[0];
                ASSERT_EQ(lod.m_vIndices.size(), 3u);
                // A reversed triangle comes out as (0, 2, 1), so the second index tells the two
                // cases apart.
                const bool bReversed = lod.m_vIndices[1] == 2;
                EXPECT_EQ(bReversed, BuildMeshTransform(nOrient, nFlip, bFlipNormals).ReversesWinding())
                    << nOrient << " " << nFlip << " " << bFlipNormals;
                // Whatever the transform, the winding agrees with the vertex normals.
                float n[3];
                FaceNormal(lod, 0, n);
                // Normals and index order are changed separately. If one were turned without the
                // other, the two directions would oppose each other and this product would be
                // negative.
                EXPECT_GT(Dot3(n, lod.m_vVertices[0].m_afNormal), 0.0f) << nOrient << " " << nFlip << " " << bFlipNormals;
                // The quad made by pairing winds the same way.
                ASSERT_EQ(lod.m_vQuadIndices.size(), 4u);
                EXPECT_EQ(lod.m_vQuadIndices[1], lod.m_vIndices[1]);
            }
}

// With orient and flip left at their defaults, the flag does two things at once: the index order
// 0, 1, 2 becomes 0, 2, 1, and the normal's z goes from 1 to -1.
TEST_F(MeshLoadingTest, FlipNormalsAloneReversesNormalsAndTriangles)
{
    SMeshAsset mesh = MeshFrom(Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"));
    mesh.m_bFlipNormals = true;
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    EXPECT_EQ(mesh.m_vLods[0].m_vIndices, (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(mesh.m_vLods[0].m_vVertices[0].m_afNormal[2], -1.0f);
}

TEST_F(MeshLoadingTest, DegenerateFacesAreDropped)
{
    // A triangle with two equal positions, a good triangle and a quad with all corners on a line.
    SMeshAsset mesh = MeshFrom(Write("degenerate.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\n"
                                                       "f 1 2 2\nf 1 2 3\nf 1 2 4 5\n"));
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    const SMeshLod& lod = mesh.m_vLods[0];
    // Three indices are the one good triangle: neither the face with a repeated corner nor a piece
    // of the collinear quad may remain.
    EXPECT_EQ(lod.m_vIndices.size(), 3u);
    // The good triangle's own quad (a, b, c, c) stays; the collinear quad is gone.
    EXPECT_EQ(lod.m_vQuadIndices.size(), 4u);
}

// The winding counts as wrong when face normal and vertex normal have a negative dot product. The
// triangle faces +z, so the normal (0, 0, -1) gets it turned, while (1, 0, 0) gives exactly 0 and
// leaves it as it is.
TEST_F(MeshLoadingTest, FixWindingTurnsFacesThatPointAwayFromTheirNormals)
{
    struct SCase
    {
        const char* m_pszWhat;
        const char* m_pszNormal;
        bool m_bFix;
        bool m_bTurned;
    };
    const SCase kCases[] = {
        {"against its normals, fixed", "0 0 -1", true, true},
        {"against its normals, not fixed", "0 0 -1", false, false},
        {"along its normals", "0 0 1", true, false},
        {"exactly at 90 degrees stays", "1 0 0", true, false},
    };
    for (const SCase& c : kCases)
    {
        SMeshAsset mesh = MeshFrom(Write("w.obj", std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn ") + c.m_pszNormal +
                                                      "\nf 1//1 2//1 3//1\n"));
        mesh.m_bFixWinding = c.m_bFix;
        ASSERT_TRUE(LoadMeshAsset(mesh, 0)) << c.m_pszWhat;
        EXPECT_EQ(mesh.m_vLods[0].m_vIndices[1] == 2, c.m_bTurned) << c.m_pszWhat;
    }
}

TEST_F(MeshLoadingTest, LevelsAreUnitScaledAndKeepTheirFileUnits)
{
    SMeshAsset mesh = MeshFrom(MeshPath("big_triangle.obj"));
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    const SMeshLod& lod = mesh.m_vLods[0];
    // The unit is the distance from the origin to the farthest vertex, here 50, and not the
    // longest side of the box, which is 40.
    EXPECT_FLOAT_EQ(lod.m_fOrigScale, 50.0f);
    float fFarthest = 0.0f;
    for (const SMeshVertex& v : lod.m_vVertices)
        fFarthest = std::max(fFarthest, std::sqrt(Dot3(v.m_afPosition, v.m_afPosition)));
    EXPECT_FLOAT_EQ(fFarthest, 1.0f);
    // The file-unit box holds the origin; Extents is it over the unit.
    const float kOrig[6] = {0, 0, 0, 40, 30, 10};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_FLOAT_EQ(lod.m_afOrigExtents[k], kOrig[k]) << k;
        EXPECT_FLOAT_EQ(lod.m_afExtents[k], kOrig[k] / 50.0f) << k;
    }
    EXPECT_TRUE(lod.m_bFileConfirmed);
    EXPECT_EQ(lod.m_vNormalizedRadii.size(), lod.m_vVertices.size());
}

TEST_F(MeshLoadingTest, LevelsShareLevelZerosUnitUnlessUnitized)
{
    const std::string small = Write("small.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string large = Write("large.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n");
    const std::string other = Write("other.obj", "v 0 0 0\nv 4 0 0\nv 0 4 0\nf 1 2 3\n");
    for (bool bUnitized : {false, true})
    {
        SMeshAsset mesh;
        mesh.m_bUnitized = bUnitized;
        mesh.m_vLods[0].m_sFilename = small;
        mesh.m_vLods[1].m_sFilename = large;
        LoadMeshAsset(mesh, -1);  // level 2 has no file: the answer is false
        ASSERT_EQ(mesh.m_vLods[1].m_vVertices.size(), 3u);
        // The small file reaches 1 and the large one 2. Level 1 normally shares level 0's unit and
        // keeps 2 / 1 = 2, but in a unitized mesh it is divided by its own 2 and gives 1.
        EXPECT_FLOAT_EQ(mesh.m_vLods[1].m_vVertices[1].m_afPosition[0], bUnitized ? 1.0f : 2.0f);
        if (bUnitized)
            continue;
        // Reloading level 0 alone at a new size re-expresses level 1 in the new unit.
        mesh.m_vLods[0].m_sFilename = other;
        ASSERT_TRUE(LoadMeshAsset(mesh, 0));
        // Level 0 now reaches 4, so level 1 goes from 2 / 1 to 2 / 4 although the call does not
        // name it. Keeping the old unit would leave the two levels out of proportion.
        EXPECT_FLOAT_EQ(mesh.m_vLods[1].m_vVertices[1].m_afPosition[0], 0.5f);
        // A failed level 0 keeps level 1 in the unit it had.
        mesh.m_vLods[0].m_sFilename = m_dir.filePath("missing.obj").toStdString();
        EXPECT_FALSE(LoadMeshAsset(mesh, 0));
        EXPECT_FLOAT_EQ(mesh.m_vLods[1].m_vVertices[1].m_afPosition[0], 0.5f);
    }
}

TEST_F(MeshLoadingTest, FailedLevelsWarnAndAreEmptied)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::string m_sFile;
        // When false, the load still fails but nothing may be written to the log.
        bool m_bWarning;
        bool m_bReason;  // the scene reader says first why it could not read the file
        const char* m_pszWhy;  // the end of the warning
    };
    QDir(m_dir.path()).mkdir("folder.obj");
    const SCase kCases[] = {
        {"missing file", m_dir.filePath("missing.obj").toStdString(), true, false, ": No such file or directory"},
        {"a scene file that is not one", Write("tree.fbx", "Kaydara FBX Binary"), true, true,
         ": the file gave no mesh"},
        {"no faces", Write("points.obj", "v 1 2 3\n"), true, false, ": it holds no faces"},
        {"nothing", Write("empty.obj", "# nothing\n"), true, false, ": it holds no faces"},
        {"a folder", m_dir.filePath("folder.obj").toStdString(), true, false, ": it is not a regular file"},
        {"empty name", "", false, false, ""},
    };
    for (const SCase& c : kCases)
    {
        // The log is compared as a whole, so messages of the previous case have to be cleared
        // first.
        App().Reset();
        SMeshAsset mesh = MeshFrom(c.m_sFile);
        EXPECT_FALSE(LoadMeshAsset(mesh, 0)) << c.m_pszWhat;
        const std::string path = c.m_sFile;
        const std::string failed = c.m_bWarning ? "<warning>Mesh [" + path + "] failed to load" + c.m_pszWhy + ".\n"
                                                : "";
        std::string text = App().AllText();
        if (c.m_bReason)
        {
            // Only the start of the reader's own reason is compared, not its wording. It is then
            // cut off through its first ".\n", which leaves the final warning for the check below.
            const std::string reason = "<warning>Mesh [" + path + "]: ";
            EXPECT_EQ(text.compare(0, reason.size(), reason), 0) << text;
            const size_t nEnd = text.find(".\n");
            text = nEnd == std::string::npos ? text : text.substr(nEnd + 2);
        }
        EXPECT_EQ(text, failed) << c.m_pszWhat;
        const SMeshLod& lod = mesh.m_vLods[0];
        // A failed load must not leave a half-filled level: the three lists are empty and the box
        // is zero.
        EXPECT_TRUE(lod.m_vVertices.empty() && lod.m_vIndices.empty() && lod.m_vQuadIndices.empty());
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(lod.m_afOrigExtents[k], 0.0f) << c.m_pszWhat;
    }
    SMeshAsset mesh;
    EXPECT_FALSE(LoadMeshAsset(mesh, 3));
}

TEST_F(MeshLoadingTest, TangentFramesFollowTheTextureDirections)
{
    // u along +x, v along +y on a square facing +z.
    SMeshAsset mesh = MeshFrom(Write("uv.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                               "vn 0 0 1\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n"));
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    for (const SMeshVertex& v : mesh.m_vLods[0].m_vVertices)
    {
        EXPECT_NEAR(v.m_afTangent[0], 1.0f, 1e-5f);
        EXPECT_NEAR(v.m_afBinormal[1], 1.0f, 1e-5f);
    }
    // Without texture coordinates the frame is rebuilt from the normal.
    SMeshVertex v;
    // A vertex with a normal but no tangent or binormal gets them from cross products with a
    // helper axis, here x: z x x = y, then y x z = x.
    v.m_afNormal[2] = 1.0f;
    EXPECT_TRUE(EnsureTangentFrame(v));
    EXPECT_NEAR(v.m_afBinormal[1], 1.0f, 1e-6f);  // z x x
    EXPECT_NEAR(v.m_afTangent[0], 1.0f, 1e-6f);   // binormal x z
    // A normal along x cannot use x as its helper, because the cross product would be zero. The y
    // axis takes over, and x x y = z.
    SMeshVertex alongX;
    alongX.m_afNormal[0] = 1.0f;
    EXPECT_TRUE(EnsureTangentFrame(alongX));
    EXPECT_NEAR(alongX.m_afBinormal[2], 1.0f, 1e-6f);  // x x y
}

// A leaf reference names a triangle by the position of its first index, a multiple of 3, and a
// point on it by three corner weights that add up to 1.
TEST_F(MeshLoadingTest, LeafReferencesSnapOntoTheSurface)
{
    SMeshAsset mesh = MeshFrom(MeshPath("leaves.xml#Trunk"));
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    const SMeshLod& lod = mesh.m_vLods[0];
    ASSERT_EQ(lod.m_vLeafReferences.size(), 3u);
    for (const SMeshLeafReference& ref : lod.m_vLeafReferences)
    {
        ASSERT_GE(ref.m_nTriangle, 0);
        EXPECT_EQ(ref.m_nTriangle % 3, 0);
        EXPECT_LT(static_cast<size_t>(ref.m_nTriangle), lod.m_vIndices.size());
        EXPECT_NEAR(ref.m_afPosition[0] + ref.m_afPosition[1] + ref.m_afPosition[2], 1.0f, 1e-5f);
    }
    // The first leaf lies on the first triangle of the square.
    const SMeshLeafReference& first = lod.m_vLeafReferences[0];
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_GE(first.m_afPosition[k], -1e-6f);
        EXPECT_LE(first.m_afPosition[k], 1.0f + 1e-6f);
    }
}

TEST_F(MeshLoadingTest, EmbeddedLevelsOnlyBringTheirFaceListsIntoAgreement)
{
    SMeshAsset mesh = MeshFrom(Write("sq.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n"));
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    // Copied before the second load, since the vertices of an embedded level must come through
    // byte for byte.
    const std::vector<SMeshVertex> vertices = mesh.m_vLods[0].m_vVertices;
    mesh.m_bEmbedded = true;
    mesh.m_nCutoutMaterialID = 3;
    // Quads that stand for other triangles than the list holds are rebuilt.
    mesh.m_vLods[0].m_vQuadIndices = {0, 1, 2, 2};
    // The quad (0, 1, 2, 2) covers one triangle, while the index list has two. Both lie in one
    // square and pair up, so the rebuilt list is four indices long again, and only its contents
    // show the change.
    EXPECT_TRUE(LoadMeshAsset(mesh, 0));
    EXPECT_EQ(mesh.m_vLods[0].m_vQuadIndices.size(), 4u);
    EXPECT_NE(mesh.m_vLods[0].m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 2}));
    EXPECT_EQ(mesh.m_vLods[0].m_vVertices.size(), vertices.size());
    EXPECT_EQ(std::memcmp(mesh.m_vLods[0].m_vVertices.data(), vertices.data(), vertices.size() * sizeof(SMeshVertex)), 0);
}

TEST_F(MeshLoadingTest, WrittenObjIsReadByAssimpWithTheSameCounts)
{
    // What matters to the writer is GetLeafGeometryType: true makes it write quads, false
    // triangles. The refresh calls have nothing to update here.
    class CQuadModel : public CAssetsOwner
    {
    public:
        explicit CQuadModel(bool bQuads) : m_bQuads(bQuads) {}
        void RefreshMaterialChoices(bool, bool) override {}
        void RefreshMeshChoices(bool, bool, bool) override {}
        void RefreshDisplacementChoices(bool, bool) override {}
        void RefreshMaskChoices(bool, bool) override {}
        bool GetLeafGeometryType() const override { return m_bQuads; }
        void RefreshAssetPanes() override {}
        bool m_bQuads;
    };
    // A planar grid of 6 x 5 squares given as triangles, texture coordinates following the plane
    // (so that no importer has reason to split or join its vertices).
    std::string text;
    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x <= 6; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\nvt " + LumPrintG(x / 6.0) + " " +
                    LumPrintG(y / 5.0) + "\n";
    text += "vn 0 0 1\n";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
        {
            // OBJ indices start at 1, and a step up in y adds 7. For x = 1, y = 2 the corners are
            // a = 16, b = 17, c = 24 and d = 23, which runs counter-clockwise.
            const int a = y * 7 + x + 1, b = a + 1, c = a + 8, d = a + 7;
            auto corner = [](int i) { return std::to_string(i) + "/" + std::to_string(i) + "/1"; };
            text += "f " + corner(a) + " " + corner(b) + " " + corner(c) + "\n";
            text += "f " + corner(a) + " " + corner(c) + " " + corner(d) + "\n";
        }
    SMeshAsset mesh = MeshFrom(Write("grid.obj", text));
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    const SMeshLod& lod = mesh.m_vLods[0];
    ASSERT_EQ(lod.m_vVertices.size(), 42u);
    ASSERT_EQ(lod.m_vIndices.size(), 60u * 3);
    // The two triangles of a square share an edge and pair into one quad, so 60 triangles give 30
    // quads.
    ASSERT_EQ(lod.m_vQuadIndices.size(), 30u * 4);
    for (bool bQuads : {false, true})
    {
        CQuadModel model(bQuads);
        CAssets assets(&model);
        const std::string out = m_dir.filePath(bQuads ? "quads.obj" : "triangles.obj").toStdString();
        assets.WriteObj(mesh, 0, out);
        // Needs the assimp command line tool on the PATH. Error output is joined to standard
        // output, so the assertion on the exit status can show why a run failed.
        const std::string command = "assimp info '" + out + "' 2>&1";
        FILE* pPipe = popen(command.c_str(), "r");
        ASSERT_NE(pPipe, nullptr);
        std::string output;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof(buffer), pPipe))
            output.append(buffer, n);
        ASSERT_EQ(pclose(pPipe), 0) << output;
        // Gives the number after a key, or -1 when the key is absent, which matches no expected
        // count. The line break at the start of the keys keeps them from matching in the middle of
        // a line.
        auto number = [&](const char* pszKey) {
            const size_t at = output.find(pszKey);
            long long n = -1;
            if (at != std::string::npos)
                LumParseInt(std::string_view(output).substr(at + strlen(pszKey)), n);
            return n;
        };
        // assimp triangulates what it reads, so the quads come back as two faces each.
        EXPECT_EQ(number("\nVertices:"), 42) << output;
        EXPECT_EQ(number("\nFaces:"), 60) << output;

        // Our own reader gives the same faces back.
        SMeshLod back;
        back.m_sFilename = out;
        // Unlike LoadMeshAsset, this fills just the list that the file itself uses: a file of
        // quads leaves the triangle indices empty, and the other way round.
        ReadMeshFile(back, out);
        EXPECT_EQ(back.m_vVertices.size(), 42u);
        EXPECT_EQ(back.m_vQuadIndices.size(), bQuads ? 30u * 4 : 0u);
        EXPECT_EQ(back.m_vIndices.size(), bQuads ? 0u : 60u * 3);
    }
}

TEST_F(MeshLoadingTest, WrittenVertexTextRoundTrips)
{
    SMeshAsset mesh = MeshFrom(MeshPath("big_triangle.obj"));
    ASSERT_TRUE(LoadMeshAsset(mesh, 0));
    CAssets assets(nullptr);
    const std::string out = m_dir.filePath("back.VXM").toStdString();
    EXPECT_TRUE(assets.WriteObj(mesh, 0, out));
    SMeshLod back;
    ReadMeshFile(back, out);
    ASSERT_EQ(back.m_vIndices.size(), 3u);
    // Positions come back in file units (the unit scale is applied on writing).
    EXPECT_NEAR(back.m_vVertices[back.m_vIndices[1]].m_afPosition[0], 40.0f, 1e-3f);
    App().Reset();
    // The folder does not exist, so the file cannot be created: the writer returns false and logs
    // an error.
    EXPECT_FALSE(assets.WriteObj(mesh, 0, m_dir.filePath("no/such/folder/x.obj").toStdString()));
    EXPECT_NE(App().AllText().find("<error> Could not save file ["), std::string::npos);
}

} // namespace

namespace {

// An owner that always asks for quads and ignores the refresh calls, so the writer takes its faces
// from the quad list.
class CQuadMode : public CAssetsOwner
{
public:
    void RefreshMaterialChoices(bool, bool) override {}
    void RefreshMeshChoices(bool, bool, bool) override {}
    void RefreshDisplacementChoices(bool, bool) override {}
    void RefreshMaskChoices(bool, bool) override {}
    bool GetLeafGeometryType() const override { return true; }
    void RefreshAssetPanes() override {}
};

TEST(MeshWriterTest, QuadModeWritesTrianglesAsThreeCornerFacesInFileUnits)
{
    QTemporaryDir dir;
    SMeshAsset mesh;
    SMeshLod& lod = mesh.m_vLods[0];
    lod.m_fOrigScale = 2.0f;
    // Seven vertices make the indices 4 to 6 valid. Only vertex 5 gets values, so its lines stand
    // out in the output.
    lod.m_vVertices.resize(7);
    lod.m_vVertices[5].m_afPosition[0] = 0.25f;
    lod.m_vVertices[5].m_afTexcoord[1] = 0.5f;
    // A repeated last corner marks a triangle in the quad list. The writer must drop the repeat,
    // and as OBJ counts from 1 the face reads 5, 6, 7.
    lod.m_vQuadIndices = {4, 5, 6, 6};
    lod.m_vIndices = {4, 5, 6};
    CQuadMode model;
    CAssets assets(&model);
    const std::string path = dir.filePath("q.obj").toStdString();
    assets.WriteObj(mesh, 0, path);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string text = f.readAll().toStdString();
    EXPECT_NE(text.find("v 0.5 0 0\nvn 0 0 0\nvt 0 0.5\n"), std::string::npos);  // position x 2
    EXPECT_EQ(text.substr(text.find("f ")), "f 5/5/5 6/6/6 7/7/7\n");
    // ".VXMX" and no extension write OBJ; ".vXm" writes vertex text.
    for (const char* pszName : {"a.VXMX", "noext"})
    {
        assets.WriteObj(mesh, 0, dir.filePath(pszName).toStdString());
        QFile g(dir.filePath(pszName));
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        // Only the exact extension VXM, in capitals or small letters, selects vertex text, so a
        // longer extension or none at all must begin like an OBJ.
        EXPECT_TRUE(g.readAll().startsWith("v ")) << pszName;
    }
    assets.WriteObj(mesh, 0, dir.filePath("a.vXm").toStdString());
    QFile h(dir.filePath("a.vXm"));
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    // Vertex text has no "v " markers: it opens with a line holding 1, and lines of bare numbers
    // follow.
    EXPECT_TRUE(h.readAll().startsWith("1\n0 0 0 0 0 0 0 0 0 0 1 1 1\n"));
}

} // namespace
