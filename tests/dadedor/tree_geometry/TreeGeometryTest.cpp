// The export geometry: export matrix, gathering (chunk ranges, seam parts, bones) and the
// object tree built from directly filled skins.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "dadedor/node_core/SkinWindData.h"
#include "tests/dadedor/tree_geometry/GeometryFixture.h"

namespace
{
// One set of transform options, with the place where the point (1, 2, 3) must end up under them.
struct SMatrixCase
{
    bool m_bSwap, m_bFlipX, m_bFlipY, m_bFlipZ;
    float m_fScale;
    LumVector3 m_vecExpected;
};

// A wrong child count is recorded without stopping the test, but at(0) throws when there is no
// child at all. The returned object belongs to the geometry, which must outlive the reference.
SExportObject& OnlyChild(CTreeGeometry& geometry)
{
    EXPECT_EQ(geometry.m_RootObject.m_vecChildren.size(), 1u);
    return *geometry.m_RootObject.m_vecChildren.at(0);
}
}  // namespace

TEST_F(GeometryTest, ExportMatrixSwapsFlipsAndScales)
{
    // The order of the steps matters: the swap comes first, then the flips, then the scale. In the
    // fourth case (1, 2, 3) becomes (1, 3, -2), the Z flip gives (1, 3, 2) and the scale (2, 6,
    // 4). Flipping Z before the swap would give (1, -3, -2) instead.
    const SMatrixCase cases[] = {
        {false, false, false, false, 1.0f, {1, 2, 3}},
        {true, false, false, false, 1.0f, {1, 3, -2}},
        {true, false, false, true, 1.0f, {1, 3, 2}},
        {true, false, false, true, 2.0f, {2, 6, 4}},
        {false, true, false, false, 1.0f, {-1, 2, 3}},
        {false, false, true, false, 0.5f, {0.5f, -1, 1.5f}},
    };
    for (const SMatrixCase& c : cases)
    {
        SExportSettings settings;
        settings.m_bTransformSwapYZ = c.m_bSwap;
        settings.m_bTransformFlipX = c.m_bFlipX;
        settings.m_bTransformFlipY = c.m_bFlipY;
        settings.m_bTransformFlipZ = c.m_bFlipZ;
        settings.m_fTransformScale = c.m_fScale;
        CTreeGeometry geometry(nullptr, settings);
        // The constructor has already derived the matrix from the settings, so no other call is
        // needed before it is read.
        const LumVector3 p = geometry.m_matExport.Transform({1, 2, 3});
        EXPECT_NEAR(p.x, c.m_vecExpected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.m_vecExpected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.m_vecExpected.z, 1e-5f);
    }
}

TEST_F(GeometryTest, AddChunkFillsUnsetRangesAndStampsTheLod)
{
    std::vector<LumVector3> vecPositions(12);
    // The index values do not matter here, only their number: ranges are counted in indices, so
    // thirty of them give the range 0 to 30 and not 0 to 10.
    std::vector<uint32_t> vecTriangles(30, 0);
    CNodeSkin* pSkin = MakeSkin(vecPositions, vecTriangles);
    SExportSettings settings;
    CTreeGeometry geometry(nullptr, settings);
    // Set on the geometry's own settings after construction, which shows that AddChunk reads the
    // current LOD at the time of the call.
    geometry.m_Settings.m_nCurrentLod = 2;
    SGeometryChunk chunk = Chunk(pSkin);
    // A LOD that the caller wrote into the chunk is overwritten by the stamp.
    chunk.m_nLod = 7;
    geometry.AddChunk(chunk);
    // The same chunk again with its triangle range set: 3 to 9 covers two triangles and must
    // survive as given.
    chunk.m_nTriangleStart = 3;
    chunk.m_nTriangleEnd = 9;
    geometry.AddChunk(chunk);

    ASSERT_EQ(geometry.m_vecChunks.size(), 2u);
    const SGeometryChunk& first = geometry.m_vecChunks[0];
    EXPECT_EQ(first.m_nLod, 2);
    EXPECT_EQ(first.m_nTriangleStart, 0);
    EXPECT_EQ(first.m_nTriangleEnd, 30);
    // The skin has no quads, so the unset quad range is filled as an empty one.
    EXPECT_EQ(first.m_nQuadStart, 0);
    EXPECT_EQ(first.m_nQuadEnd, 0);
    EXPECT_EQ(geometry.m_vecChunks[1].m_nTriangleStart, 3);
    EXPECT_EQ(geometry.m_vecChunks[1].m_nTriangleEnd, 9);
}

TEST_F(GeometryTest, SeamPartIsClearedKeptOrSplitOff)
{
    // Two chunks mean that the seam mesh became a chunk of its own; m_bSeamKept means that it
    // stayed on the chunk it came with.
    struct SCase
    {
        bool m_bSeamBlending, m_bGame, m_bUnwrap;
        size_t m_uChunks;
        bool m_bSeamKept;
    };
    // Without seam blending the seam is dropped. With blending it stays on the chunk only when the
    // UVs are unwrapped in a plain export; a game export splits it off even then.
    const SCase cases[] = {
        {false, false, false, 1, false},
        {true, false, true, 1, true},
        {true, false, false, 2, false},
        {true, true, true, 2, false},
    };
    CNodeSkin* pMain = MakeSquare();
    CNodeSkin* pSeam = MakeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_bIncludeBranchSeamBlending = c.m_bSeamBlending;
        settings.m_bGameExport = c.m_bGame;
        settings.m_bTextureUnwrapUVs = c.m_bUnwrap;
        CTreeGeometry geometry(nullptr, settings);
        SGeometryChunk chunk = Chunk(pMain, kExportBranch, 3);
        // Part 2 and material 3 differ from what the split chunk must carry, so a value wrongly
        // inherited from the main chunk would show.
        chunk.m_nPart = 2;
        chunk.m_pSeamMesh = pSeam;
        chunk.m_nSeamMaterialId = 8;
        geometry.AddChunk(chunk);

        ASSERT_EQ(geometry.m_vecChunks.size(), c.m_uChunks);
        const SGeometryChunk& first = geometry.m_vecChunks[0];
        EXPECT_EQ(first.m_pSeamMesh != nullptr, c.m_bSeamKept);
        // The seam material goes with the seam mesh: once the mesh has left the chunk, its id is
        // reset to -1.
        EXPECT_EQ(first.m_nSeamMaterialId, c.m_bSeamKept ? 8 : -1);
        if (c.m_uChunks == 2)
        {
            const SGeometryChunk& seam = geometry.m_vecChunks[1];
            EXPECT_EQ(seam.m_nPart, -1);
            EXPECT_EQ(seam.m_nMaterialId, 8);
            EXPECT_EQ(seam.m_pMesh, pSeam);
            // The split chunk holds the seam as its main mesh and has no seam of its own, so it
            // cannot be split again.
            EXPECT_EQ(seam.m_pSeamMesh, nullptr);
            // The ranges are taken from the seam mesh, which has three triangle indices, and not
            // from the square.
            EXPECT_EQ(seam.m_nTriangleStart, 0);
            EXPECT_EQ(seam.m_nTriangleEnd, 3);
            EXPECT_EQ(seam.m_nQuadEnd, 0);
        }
    }
}

TEST_F(GeometryTest, BonesKeepTheLaterRecordOfAnId)
{
    // AddBone accepts this local type, so it reads a record by the names of its members and does
    // not need one fixed bone class.
    struct SBoneRecord
    {
        int32_t m_nId = 4;
        int32_t m_nParentId = 1;
        float m_afStart[3] = {1, 2, 3};
        float m_afEnd[3] = {4, 5, 6};
        float m_fRadius = 0.5f;
        float m_fMass = 2.0f;
    };
    SExportSettings settings;
    CTreeGeometry geometry(nullptr, settings);
    SBoneRecord bone;
    geometry.AddBone(bone, nullptr);
    bone.m_fRadius = 0.25f;
    // The second record has the same id 4 and another radius. The map must still hold one bone,
    // with the later radius.
    geometry.AddBone(bone, nullptr);
    ASSERT_EQ(geometry.m_mapBones.size(), 1u);
    const SExportBone& stored = geometry.m_mapBones.at(4);
    EXPECT_EQ(stored.m_nParentId, 1);
    EXPECT_EQ(stored.m_fRadius, 0.25f);
    EXPECT_EQ(stored.m_vecEnd, (LumVector3{4, 5, 6}));
}

TEST_F(GeometryTest, DegenerateQuadsBecomeTrianglesOrNothing)
{
    // Corners are given in mesh order and called A, B, C, D below.
    struct SCase
    {
        std::vector<LumVector3> m_vecCorners;
        bool m_bGame;
        int m_nTriangles, m_nQuads;
        std::vector<int32_t> m_vecFirstFace;  // mesh vertex indices of the first face
    };
    // A quad is judged as the two triangles (A, B, C) and (A, C, D), and a half without area is
    // dropped. In the first case A, B, C lie on the X axis, so only (A, C, D) is left, which is
    // mesh vertices 0, 2, 3.
    const SCase cases[] = {
        // A, B, C collinear: triangle (A, C, D).
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, false, 1, 0, {0, 2, 3}},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, true, 1, 0, {0, 2, 3}},
        // A, C, D collinear: triangle (A, B, C).
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 2, 0}}, false, 1, 0, {0, 1, 2}},
        // All on a line: nothing.
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false, 0, 0, {}},
        // A good quad: one quad, or two triangles in a game export.
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, 0, 1, {0, 1, 2, 3}},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, 2, 0, {0, 1, 2}},
    };
    for (const SCase& c : cases)
    {
        CNodeSkin* pSkin = MakeSkin(c.m_vecCorners, {}, {0, 1, 2, 3});
        SExportSettings settings;
        settings.m_bGameExport = c.m_bGame;
        settings.m_eGrouping = 2;
        CTreeGeometry geometry(nullptr, settings);
        geometry.AddChunk(Chunk(pSkin));
        Build(geometry);
        SExportObject* pObject = &geometry.m_RootObject;
        // A game export has one more level between the root and the groups, so the search goes one
        // child deeper.
        if (c.m_bGame)
            pObject = pObject->m_vecChildren.at(0);
        SExportObject& object = *pObject->m_vecChildren.at(0);
        EXPECT_EQ(object.m_nTriangleCount, c.m_nTriangles);
        EXPECT_EQ(object.m_nQuadCount, c.m_nQuads);
        EXPECT_EQ(object.m_nPolygonCount, c.m_nTriangles + c.m_nQuads);
        // The index operator creates an empty list when the material has no faces, which the case
        // with all corners on a line relies on.
        const std::vector<SExportFace>& faces = object.m_mapFaces[1];
        ASSERT_EQ(faces.size(), static_cast<size_t>(c.m_nTriangles + c.m_nQuads));
        // With no face there are no corners to compare, and faces[0] below would be out of range.
        if (faces.empty())
            continue;
        // Export vertices are made in corner order, so vertex k is mesh vertex m[k].
        std::vector<int32_t> vecMesh;
        // Each corner is turned into one number, 10 x + 100 y, so whole faces compare as lists:
        // (1, 1) gives 110 and (2, 0) gives 20. Within each case the corners give different
        // numbers.
        for (int k = 0; k < (faces[0].IsQuad() ? 4 : 3); ++k)
            vecMesh.push_back(static_cast<int32_t>(object.m_vecVertices.at(faces[0].m_anVertices[k]).m_vecOffset.x * 10 +
                                                   object.m_vecVertices.at(faces[0].m_anVertices[k]).m_vecOffset.y * 100));
        std::vector<int32_t> vecExpected;
        for (int32_t n : c.m_vecFirstFace)
            vecExpected.push_back(static_cast<int32_t>(c.m_vecCorners[n].x * 10 + c.m_vecCorners[n].y * 100));
        EXPECT_EQ(vecMesh, vecExpected);
        if (c.m_bGame && c.m_nTriangles == 2)
        {
            EXPECT_EQ(object.m_vecVertices.size(), 4u);  // A and C shared by both triangles
            // The second triangle is (A, C, D): it starts at the first one's A and goes on with
            // the first one's C, which keeps both halves wound the same way.
            EXPECT_EQ(faces[1].m_anVertices[0], faces[0].m_anVertices[0]);
            EXPECT_EQ(faces[1].m_anVertices[1], faces[0].m_anVertices[2]);
        }
    }
}

// A triangle with two corners almost at one place has no area, whichever corner comes first: the
// angle at its third corner is what shows it.
TEST_F(GeometryTest, SliverTrianglesAreDroppedWhicheverCornerComesFirst)
{
    // The first two corners are 1e-7 apart and the third is far away, so both long sides run
    // almost in the same direction.
    const LumVector3 a{0, 0, 0}, b{1e-7f, 0, 0}, c{1, 1, 0};
    struct SCase
    {
        std::vector<LumVector3> m_vecCorners;
        size_t m_uFaces;
    };
    // The first three cases are the same triangle started at each corner in turn. A test that
    // looked only at the angle of the first corner would let some of them through.
    const SCase cases[] = {
        {{a, b, c}, 0},
        {{b, c, a}, 0},
        {{c, a, b}, 0},
        // Thin, but a thousandth high: kept.
        {{{0, 0, 0}, {1, 0, 0}, {0.5f, 1e-3f, 0}}, 1},
    };
    for (const SCase& k : cases)
    {
        // The returned pointer owns the tree, so it has to stay in scope for as long as the object
        // below is used.
        auto pGeometry = BuildGrouped(MakeSkin(k.m_vecCorners, {0, 1, 2}));
        // The group exists even when all its faces were dropped, which is why one child is found
        // in every case.
        SExportObject& object = OnlyChild(*pGeometry);
        EXPECT_EQ(object.m_mapFaces[1].size(), k.m_uFaces) << k.m_vecCorners[0].x << " " << k.m_vecCorners[1].x;
        EXPECT_EQ(object.m_nPolygonCount, static_cast<int32_t>(k.m_uFaces));
    }
    // A quad whose first triangle is such a sliver keeps its second one.
    auto pGeometry = BuildGrouped(MakeSkin({a, b, c, {0, 1, 0}}, {}, {0, 1, 2, 3}));
    SExportObject& object = OnlyChild(*pGeometry);
    // Of the quad (a, b, c, d) the half (a, b, c) is the sliver and (a, c, d) remains, so the
    // second corner of the surviving face is c.
    ASSERT_EQ(object.m_mapFaces[1].size(), 1u);
    EXPECT_FALSE(object.m_mapFaces[1][0].IsQuad());
    EXPECT_EQ(object.m_vecVertices.at(object.m_mapFaces[1][0].m_anVertices[1]).GetPosition(), c);
}

// Ribbons of one mesh that meet on a line (fronds around their spine): shells of the chunk
// share no points; a two-sided mesh repeats its shells, and each side shares its shell's points.
TEST_F(GeometryTest, ShellsOfOneMeshShareNoPoints)
{
    // Two unit ribbons on the edge x = z = 0, the second turned a quarter about it.
    const std::vector<LumVector3> vecRibbons = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}};
    // The shell fields go into the chunk unchanged: how many vertices in a row form one shell, and
    // how many different shells there are.
    struct SCase
    {
        bool m_bTwoSided;
        uint32_t m_uiShellVertices, m_uiShellCount;
        size_t m_uPoints;
    };
    // Two ribbons have eight corners, two of them on the common edge. As one shell they make six
    // points, as two shells eight. A count of 1 gives six again even though a shell size is set.
    const SCase cases[] = {
        {false, 0, 0, 6},  // one shell: the shared edge is one pair of points
        {false, 4, 1, 6},
        {false, 4, 2, 8},
        {true, 4, 2, 8},   // the back of each ribbon lies on its front's points
    };
    for (const SCase& c : cases)
    {
        std::vector<LumVector3> vecPositions = vecRibbons;
        std::vector<uint32_t> vecQuads = {0, 1, 2, 3, 4, 5, 6, 7};
        // The back sides repeat all eight positions as vertices 8 to 15, and their quads run the
        // other way round: 0, 1, 2, 3 becomes 8, 11, 10, 9.
        if (c.m_bTwoSided)
        {
            vecPositions.insert(vecPositions.end(), vecRibbons.begin(), vecRibbons.end());
            vecQuads.insert(vecQuads.end(), {8, 11, 10, 9, 12, 15, 14, 13});
        }
        CNodeSkin* pSkin = MakeSkin(vecPositions, {}, vecQuads);
        SExportSettings settings;
        settings.m_eGrouping = 2;
        CTreeGeometry geometry(nullptr, settings);
        SGeometryChunk chunk = Chunk(pSkin, kExportFrond);
        // A non-zero element key (the node's address; the node is never read here).
        alignas(16) static char s_acNode[16];
        chunk.m_pNode = reinterpret_cast<CNode*>(s_acNode);
        // With four vertices to a shell and two shells, the sixteen vertices of the two-sided mesh
        // form four runs, and the third and fourth count as the first and second shell again. If
        // they counted as new shells, there would be sixteen points.
        chunk.m_uiShellVertices = c.m_uiShellVertices;
        chunk.m_uiShellCount = c.m_uiShellCount;
        geometry.AddChunk(chunk);
        Build(geometry);
        SExportObject& object = OnlyChild(geometry);
        EXPECT_EQ(object.m_vecPoints.size(), c.m_uPoints) << c.m_uiShellCount << " " << c.m_bTwoSided;
        // The backs lie on the fronts' points: duplicates, not kept.
        EXPECT_EQ(object.m_mapFaces[1].size(), 2u);
    }
}

TEST_F(GeometryTest, FacesOnThePointsOfAnEarlierFaceAreDropped)
{
    // Mesh vertex v lies at (v / 2, v % 2): every vertex its own point, triangle (t, t+1, t+2)
    // of the strip never flat.
    auto strip = [](uint32_t uFirst, uint32_t uEnd, bool bRotated) {
        std::vector<uint32_t> vec;
        // The rotated form starts each triangle at its last corner and keeps its winding. For t =
        // 5 it gives 7, 5, 6 in place of 5, 6, 7.
        for (uint32_t t = uFirst; t < uEnd; ++t)
            vec.insert(vec.end(), bRotated ? std::initializer_list<uint32_t>{t + 2, t, t + 1}
                                           : std::initializer_list<uint32_t>{t, t + 1, t + 2});
        return vec;
    };
    struct SCase
    {
        const char* m_pName;
        std::vector<uint32_t> m_vecTriangles;
    };
    // Reversing the flat index list turns round the order of the triangles and the corners inside
    // each one. The length is a multiple of three, so the triangles stay aligned: 7, 5, 6 is read
    // back as 6, 5, 7, a mirrored copy of 5, 6, 7.
    std::vector<uint32_t> vecTwice = strip(0, 600, false), vecBack = strip(0, 600, true);
    vecTwice.insert(vecTwice.end(), vecBack.rbegin(), vecBack.rend());
    // The second case has five triangles on only two sets of corners, so two are kept. The third
    // has 1200 triangles and keeps the first 600, enough for a lookup table to be put under load.
    const SCase cases[] = {
        {"distinct faces", {0, 1, 2, 1, 2, 3, 2, 3, 4}},
        {"rotated and mirrored copies", {0, 1, 2, 1, 2, 0, 2, 1, 0, 1, 2, 3, 3, 2, 1}},
        {"a strip, then its corners reversed and rotated", vecTwice},
    };
    for (const SCase& c : cases)
    {
        // The faces an obvious search keeps: each whose sorted corners no face before it had.
        std::vector<std::array<uint32_t, 3>> vecExpected;
        std::set<std::array<uint32_t, 3>> setSeen;
        uint32_t uVertices = 0;
        for (size_t i = 0; i + 2 < c.m_vecTriangles.size(); i += 3)
        {
            // Sorting the corners makes the key the same for each rotation and for both windings.
            std::array<uint32_t, 3> key = {c.m_vecTriangles[i], c.m_vecTriangles[i + 1], c.m_vecTriangles[i + 2]};
            std::sort(key.begin(), key.end());
            // After the sort key[2] is the highest index of the triangle, so this ends as the
            // number of vertices the mesh needs.
            uVertices = std::max(uVertices, key[2] + 1);
            // The second member of the result is true only when the key was not in the set yet,
            // that is for the first face on these corners.
            if (setSeen.insert(key).second)
                vecExpected.push_back(key);
        }
        std::vector<LumVector3> vecPositions;
        for (uint32_t v = 0; v < uVertices; ++v)
            vecPositions.push_back({static_cast<float>(v / 2), static_cast<float>(v % 2), 0.0f});
        auto pGeometry = BuildGrouped(MakeSkin(vecPositions, c.m_vecTriangles));

        SExportObject& object = OnlyChild(*pGeometry);
        std::vector<std::array<uint32_t, 3>> vecKept;
        for (const SExportFace& face : object.m_mapFaces[1])
        {
            std::array<uint32_t, 3> key{};
            for (int k = 0; k < 3; ++k)
            {
                const LumVector3& p = object.m_vecVertices.at(static_cast<size_t>(face.m_anVertices[k])).m_vecOffset;
                // Undoes the placement of the vertices: vertex 5 lies at (2, 1), and 2 * 2 + 1
                // gives 5 again. Rounding keeps a tiny error in the position from naming the
                // vertex below.
                key[static_cast<size_t>(k)] = static_cast<uint32_t>(std::lround(2.0f * p.x + p.y));
            }
            std::sort(key.begin(), key.end());
            vecKept.push_back(key);
        }
        // The lists are compared in order, so the faces kept must also stay in the order of the
        // mesh.
        EXPECT_EQ(vecKept, vecExpected) << c.m_pName;
        EXPECT_EQ(object.m_nTriangleCount, static_cast<int32_t>(vecExpected.size())) << c.m_pName;
        EXPECT_EQ(object.m_nPolygonCount, static_cast<int32_t>(vecExpected.size())) << c.m_pName;
    }
}

TEST_F(GeometryTest, VerticesAreSharedWithinOnePassOnly)
{
    CNodeSkin* pSkin = MakeSquare();
    CNodeSkin* pSeam = MakeSkin({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2});
    SExportSettings settings;
    settings.m_eGrouping = 2;
    settings.m_bTextureUnwrapUVs = true;  // keeps the seam part on the chunk in a plain export
    CTreeGeometry geometry(nullptr, settings);
    SGeometryChunk chunk = Chunk(pSkin);
    // 0 to 0 counts as a set but empty range, which AddChunk leaves alone. With the quads out of
    // the way the square is read from its triangle indices.
    chunk.m_nQuadStart = chunk.m_nQuadEnd = 0;  // the triangle range
    chunk.m_pSeamMesh = pSeam;
    chunk.m_nSeamMaterialId = 2;
    geometry.AddChunk(chunk);
    // The same skin again with its default ranges. Here the quads are used and the triangle
    // indices are passed over.
    geometry.AddChunk(Chunk(pSkin));
    Build(geometry);

    SExportObject& object = OnlyChild(geometry);
    // Chunk 1: two triangles sharing two corners (4 vertices) plus the seam triangle (3);
    // chunk 2: its quad (4).
    EXPECT_EQ(object.m_vecVertices.size(), 11u);
    // Material 1 gets the two triangles and the quad. The seam triangle goes to material 2 and is
    // kept, though its corners lie on points of the square.
    EXPECT_EQ(object.m_mapFaces[1].size(), 3u);
    EXPECT_EQ(object.m_mapFaces[2].size(), 1u);
    const std::vector<SExportFace>& faces = object.m_mapFaces[1];
    // Both triangles start at one corner of the square. Within the pass that corner is made once,
    // so they carry the same vertex index.
    EXPECT_EQ(faces[0].m_anVertices[0], faces[1].m_anVertices[0]);
    // Same mesh and position, same node and part: one point for both chunks' vertices.
    EXPECT_EQ(object.m_vecPoints.size(), 4u);
}

TEST_F(GeometryTest, PointsAreSharedPerElementExceptSubdivisionVertices)
{
    // Two chunks on equal squares, given by part and type, and the number of points that their
    // eight corners must come down to.
    struct SCase
    {
        int32_t m_nPartA, m_nPartB;
        int32_t m_nTypeA, m_nTypeB;
        size_t m_uPoints;
    };
    // Four points mean that the second square found all its corners among the first one's points;
    // eight mean that it found none.
    const SCase cases[] = {
        {0, 0, kExportBranch, kExportBranch, 4},       // one part: shared
        {0, 1, kExportBranch, kExportBranch, 8},       // two parts: apart
        {0, 1, kExportBranch, kExportSubDBranch, 4},   // SubD vertices join any point there
        {0, 1, kExportSubDBranch, kExportBranch, 4},   // and any vertex joins a SubD point
        {0, 0, kExportLeaf, kExportLeaf, 8},           // leaves never share
    };
    for (const SCase& c : cases)
    {
        // Two separate skins with equal positions, so points can be shared only by place and
        // element, not because the mesh is the same.
        CNodeSkin* pA = MakeSquare();
        CNodeSkin* pB = MakeSquare();
        SExportSettings settings;
        settings.m_eGrouping = 1;
        CTreeGeometry geometry(nullptr, settings);
        // The element key is the node's address plus the part; the node is never read here.
        alignas(16) static char s_acNode[16];
        SGeometryChunk a = Chunk(pA, c.m_nTypeA);
        a.m_pNode = reinterpret_cast<CNode*>(s_acNode);
        a.m_nPart = c.m_nPartA;
        SGeometryChunk b = Chunk(pB, c.m_nTypeB);
        // Both chunks name the same node, which leaves the part and the type as the only
        // differences between them.
        b.m_pNode = a.m_pNode;
        b.m_nPart = c.m_nPartB;
        geometry.AddChunk(a);
        geometry.AddChunk(b);
        Build(geometry);
        SExportObject& object = OnlyChild(geometry);
        // Sharing points never merges vertices of different chunks: each chunk makes its own four
        // in every case.
        EXPECT_EQ(object.m_vecVertices.size(), 8u);
        EXPECT_EQ(object.m_vecPoints.size(), c.m_uPoints) << c.m_nPartB << " " << c.m_nTypeA << " " << c.m_nTypeB;
        for (const SExportFace& face : object.m_mapFaces[1])
            for (int k = 0; k < 4; ++k)
            {
                const int32_t nPoint = face.m_anPoints[k];
                ASSERT_GE(nPoint, 0);
                // A point is stored as the index of a vertex that carries it. Following a face
                // corner through its point must lead to a vertex at the very place of that corner,
                // even when another chunk made it.
                const SExportVertex& carrier = object.m_vecVertices.at(object.m_vecPoints.at(nPoint));
                EXPECT_EQ(carrier.GetPosition(), object.m_vecVertices.at(face.m_anVertices[k]).GetPosition());
            }
    }
}

// Positions that compare equal share a point: -0 and 0, and any two NaNs; a NaN and a number do not.
TEST_F(GeometryTest, PointsJoinPositionsThatCompareEqual)
{
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        float m_fA, m_fB;  // x of the first corner of each square
        size_t m_uPoints;
    };
    // The squares have three corners in common, so five points mean that only the first corners
    // stayed apart. Comparing bits would split 0 from -0, and a plain == would split the two NaNs.
    // The last case shows that no tolerance is applied: 1e-30 is not 0.
    const SCase cases[] = {
        {0.0f, -0.0f, 4},
        {fNan, -fNan, 4},
        {fNan, 0.0f, 5},
        {0.0f, 1e-30f, 5},
    };
    for (const SCase& c : cases)
    {
        auto square = [this](float fX) {
            return MakeSkin({{fX, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {0, 1, 2, 3});
        };
        SExportSettings settings;
        settings.m_eGrouping = 1;
        CTreeGeometry geometry(nullptr, settings);
        geometry.AddChunk(Chunk(square(c.m_fA)));
        geometry.AddChunk(Chunk(square(c.m_fB)));
        Build(geometry);
        SExportObject& object = OnlyChild(geometry);
        // A NaN corner must not keep the square's vertices from being made, or the point count
        // below would tell nothing.
        ASSERT_EQ(object.m_vecVertices.size(), 8u) << c.m_fA << " " << c.m_fB;
        EXPECT_EQ(object.m_vecPoints.size(), c.m_uPoints) << c.m_fA << " " << c.m_fB;
    }
}

// Objects far larger than a point table's first size: the tables grow while points are
// filed, and a point is found again by the key and position of the vertex that made it.
// A grid of kSide x kSide vertices filed by three chunks of one node, in the given order.
TEST_F(GeometryTest, PointsOfALargeObjectFollowTheirChunks)
{
    // One grid has 6400 vertices and 79 * 79 = 6241 quads.
    constexpr uint32_t kSide = 80;
    struct SPass
    {
        int32_t m_nPart;
        int32_t m_nType;
    };
    struct SCase
    {
        const char* m_pszWhat;
        std::vector<SPass> m_vecPasses;
        size_t m_uGrids;  // points, in grids of kSide * kSide
    };
    // A subdivision pass that comes first makes points open to all, so both later parts join them
    // and one grid is enough. In the last case it joins the points of part 0 and makes none
    // itself; they still belong to part 0, so part 2 has to make a second grid.
    const SCase cases[] = {
        {"two parts", {{0, kExportBranch}, {1, kExportBranch}}, 2},
        {"one part twice", {{0, kExportBranch}, {0, kExportBranch}}, 1},
        {"subdivision first", {{0, kExportSubDBranch}, {1, kExportBranch}, {2, kExportBranch}}, 1},
        {"subdivision joins", {{0, kExportBranch}, {1, kExportSubDBranch}, {2, kExportBranch}}, 2},
    };
    std::vector<LumVector3> vecPositions;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            vecPositions.push_back({static_cast<float>(x), static_cast<float>(y), 0.5f * static_cast<float>(x % 3)});
    std::vector<uint32_t> vecQuads;
    // Stops one short of the last row and column, since each quad reaches to the next ones. The
    // first quad is 0, 1, 81, 80, which runs once round the cell.
    for (uint32_t y = 0; y + 1 < kSide; ++y)
        for (uint32_t x = 0; x + 1 < kSide; ++x)
            vecQuads.insert(vecQuads.end(), {y * kSide + x, y * kSide + x + 1, (y + 1) * kSide + x + 1, (y + 1) * kSide + x});
    alignas(16) static char s_acNode[16];
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_eGrouping = 1;
        CTreeGeometry geometry(nullptr, settings);
        for (const SPass& pass : c.m_vecPasses)
        {
            // Each pass gets a new skin with the same positions, so points must be found by their
            // place and not by the mesh.
            SGeometryChunk chunk = Chunk(MakeSkin(vecPositions, {}, vecQuads), pass.m_nType);
            chunk.m_pNode = reinterpret_cast<CNode*>(s_acNode);
            chunk.m_nPart = pass.m_nPart;
            geometry.AddChunk(chunk);
        }
        Build(geometry);
        const SExportObject& object = OnlyChild(geometry);
        // Vertices are not shared between passes, so three passes give 19200 of them whatever
        // happens to the points.
        ASSERT_EQ(object.m_vecVertices.size(), c.m_vecPasses.size() * kSide * kSide) << c.m_pszWhat;
        EXPECT_EQ(object.m_vecPoints.size(), c.m_uGrids * kSide * kSide) << c.m_pszWhat;
        for (const SExportFace& face : object.m_mapFaces.at(1))
            for (int k = 0; k < 4; ++k)
            {
                // While the tables grow, a lost or misplaced entry would join a corner to a point
                // somewhere else. The check goes from the face through its point to the vertex
                // that carries it and compares the positions exactly.
                const SExportVertex& carrier = object.m_vecVertices.at(object.m_vecPoints.at(face.m_anPoints[k]));
                ASSERT_EQ(carrier.GetPosition(), object.m_vecVertices.at(face.m_anVertices[k]).GetPosition())
                    << c.m_pszWhat;
            }
    }
}

TEST_F(GeometryTest, OddFlipsReverseTheWinding)
{
    struct SCase
    {
        bool m_bX, m_bY, m_bZ;
        bool m_bReversed;
    };
    // Each mirrored axis turns the winding round once, so two flips cancel out, while one or three
    // leave it reversed.
    const SCase cases[] = {
        {false, false, false, false}, {true, false, false, true}, {true, true, false, false}, {true, true, true, true}};
    for (const SCase& c : cases)
    {
        CNodeSkin* pSkin = MakeSkin({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                                    {4, 5, 6}, {0, 1, 2, 3});
        SExportSettings settings;
        settings.m_eGrouping = 2;
        settings.m_bTransformFlipX = c.m_bX;
        settings.m_bTransformFlipY = c.m_bY;
        settings.m_bTransformFlipZ = c.m_bZ;
        CTreeGeometry geometry(nullptr, settings);
        SGeometryChunk quad = Chunk(pSkin);
        SGeometryChunk triangle = Chunk(pSkin);
        // Empties the quad range so that this chunk gives the triangle 4, 5, 6 of the same skin.
        triangle.m_nQuadStart = triangle.m_nQuadEnd = 0;
        // The quad is added first on purpose: it takes vertices 0 to 3 and the triangle 4 to 6,
        // yet the triangle must come out as the first face.
        geometry.AddChunk(quad);
        geometry.AddChunk(triangle);
        Build(geometry);
        const std::vector<SExportFace>& faces = OnlyChild(geometry).m_mapFaces[1];
        ASSERT_EQ(faces.size(), 2u);
        // Triangles sort before quads.
        EXPECT_FALSE(faces[0].IsQuad());
        EXPECT_TRUE(faces[1].IsQuad());
        const std::vector<int32_t> vecTriangle(faces[0].m_anVertices, faces[0].m_anVertices + 4);
        const std::vector<int32_t> vecQuad(faces[1].m_anVertices, faces[1].m_anVertices + 4);
        // Reversing keeps the first corner and swaps the others, so 4, 5, 6 becomes 4, 6, 5. The
        // unused fourth slot stays -1.
        EXPECT_EQ(vecTriangle, c.m_bReversed ? (std::vector<int32_t>{4, 6, 5, -1}) : (std::vector<int32_t>{4, 5, 6, -1}));
        EXPECT_EQ(vecQuad, c.m_bReversed ? (std::vector<int32_t>{0, 3, 2, 1}) : (std::vector<int32_t>{0, 1, 2, 3}));
        // The point indices must be reversed together with the vertex indices, or a corner would
        // name the point of another one.
        EXPECT_EQ(faces[1].m_anPoints[1], c.m_bReversed ? 3 : 1);
    }
}

TEST_F(GeometryTest, FacesSortTrianglesFirstThenUnblendedFirst)
{
    // Quad, blended triangle, plain triangle, blended quad, in that mesh order.
    CNodeSkin* pSkin = MakeSkin({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                                {}, {0, 1, 2, 3, 4, 5, 6, 6, 0, 1, 2, 2, 4, 5, 6, 7});
    // The lower square keeps its full weight and the upper one gets a half, which comes out as a
    // blend below 1. The four faces so cover both shapes with and without blending.
    for (uint32_t i = 4; i < 8; ++i)
        pSkin->m_pVertices[i].m_fRefineWeight = 0.5f;
    const std::unique_ptr<CTreeGeometry> pGeometry = BuildGrouped(pSkin);
    const SExportObject& object = OnlyChild(*pGeometry);
    const std::vector<SExportFace>& faces = object.m_mapFaces.at(1);
    ASSERT_EQ(faces.size(), 4u);
    // The first corner is enough to tell, because all the corners of a face here have the same
    // weight.
    const auto blended = [&](const SExportFace& face) {
        return object.m_vecVertices.at(face.m_anVertices[0]).m_fBlend < 1.0f;
    };
    // The shape decides before the blend: a blended triangle still comes ahead of a plain quad.
    EXPECT_TRUE(!faces[0].IsQuad() && !blended(faces[0]));
    EXPECT_TRUE(!faces[1].IsQuad() && blended(faces[1]));
    EXPECT_TRUE(faces[2].IsQuad() && !blended(faces[2]));
    EXPECT_TRUE(faces[3].IsQuad() && blended(faces[3]));
}

// Faces of one class keep their mesh order when the classes are put in order: a run of
// quads, triangles (quads with a repeated corner) and blended faces, interleaved.
TEST_F(GeometryTest, FacesKeepTheirMeshOrderWithinTheirClass)
{
    // A multiple of 12, the length after which the patterns of shape (every third face) and
    // blending (two of every four) repeat together.
    constexpr uint32_t kFaces = 60;
    std::vector<LumVector3> vecPositions;
    std::vector<uint32_t> vecQuads;
    for (uint32_t f = 0; f < kFaces; ++f)
    {
        // The squares are one unit wide and start two units apart, so neighbours have no corner in
        // common and each makes its own vertices.
        const float fX = 2.0f * static_cast<float>(f);
        const uint32_t uiFirst = static_cast<uint32_t>(vecPositions.size());
        vecPositions.insert(vecPositions.end(), {{fX, 0, 0}, {fX + 1, 0, 0}, {fX + 1, 1, 0}, {fX, 1, 0}});
        const bool bTriangle = f % 3 == 1;
        vecQuads.insert(vecQuads.end(), {uiFirst, uiFirst + 1, uiFirst + 2, bTriangle ? uiFirst + 2 : uiFirst + 3});
    }
    CNodeSkin* pSkin = MakeSkin(vecPositions, {}, vecQuads);
    // Faces 2, 3, 6, 7 and so on are blended. All four corners get the weight, so the class does
    // not depend on which corner is looked at.
    for (uint32_t f = 0; f < kFaces; ++f)
        if (f % 4 >= 2)
            for (uint32_t k = 0; k < 4; ++k)
                pSkin->m_pVertices[4 * f + k].m_fRefineWeight = 0.5f;
    const std::unique_ptr<CTreeGeometry> pGeometry = BuildGrouped(pSkin);
    const SExportObject& object = OnlyChild(*pGeometry);
    const std::vector<SExportFace>& faces = object.m_mapFaces.at(1);
    ASSERT_EQ(faces.size(), kFaces);
    // Export vertices are made in mesh order, so a face's first vertex tells its place.
    std::vector<std::pair<int, int32_t>> vecSeen;
    for (const SExportFace& face : faces)
    {
        const bool bBlended = object.m_vecVertices.at(face.m_anVertices[0]).m_fBlend < 1.0f;
        // The class number follows the wanted order: 0 plain triangle, 1 blended triangle, 2 plain
        // quad, 3 blended quad.
        vecSeen.emplace_back((face.IsQuad() ? 2 : 0) + (bBlended ? 1 : 0), face.m_anVertices[0]);
    }
    // Pairs compare by class first and by first vertex second, so one check covers both the order
    // of the classes and the mesh order inside each. An unstable sort would fail it.
    EXPECT_TRUE(std::is_sorted(vecSeen.begin(), vecSeen.end()));
    std::vector<int> vecClassCounts(4, 0);
    for (const auto& seen : vecSeen)
        ++vecClassCounts[static_cast<size_t>(seen.first)];
    // In each run of 12 faces, 1, 4, 7 and 10 are triangles and of these 7 and 10 are blended; the
    // eight quads split into four and four. Five runs give 10, 10, 20 and 20.
    EXPECT_EQ(vecClassCounts, (std::vector<int>{10, 10, 20, 20}));
}

TEST_F(GeometryTest, FlipVTurnsBothCoordinateSets)
{
    CNodeSkin* pSkin = MakeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // The first coordinate set comes from the vertex and the second from the side record, so each
    // gets its own value.
    pSkin->m_pVertices[1].m_afTexCoords[1] = 0.25f;
    pSkin->m_pSideRecords[1].m_afTexCoords[1] = 0.75f;
    SExportSettings settings;
    settings.m_eGrouping = 2;
    settings.m_bTextureFlipV = true;
    CTreeGeometry geometry(nullptr, settings);
    SGeometryChunk chunk = Chunk(pSkin);
    chunk.m_vecUvOffset = {0.5f, 0.125f};
    geometry.AddChunk(chunk);
    Build(geometry);
    const SExportVertex& v = OnlyChild(geometry).m_vecVertices.at(1);
    EXPECT_FLOAT_EQ(v.m_afTexCoords[0], 0.5f);
    // The offset is added before the flip: 0.25 + 0.125 = 0.375, and 1 - 0.375 = 0.625. Flipping
    // first would give 0.875.
    EXPECT_FLOAT_EQ(v.m_afTexCoords[1], 1.0f - 0.375f);
    // The second set is flipped without the offset: 1 - 0.75 = 0.25.
    EXPECT_FLOAT_EQ(v.m_afTexCoords2[1], 0.25f);
}

TEST_F(GeometryTest, BoundsOfLeavesAndEmptyObjects)
{
    // A facing-leaf card turns to any side: its bounds reach the offset length around the anchor.
    CNodeSkin* pCard = MakeSkin({{3, 4, 0}, {-3, 4, 0}, {0, -5, 0}}, {0, 1, 2});
    // All three offsets of the card have length 5, as (3, 4, 0) does, so the reach is the same
    // whichever corner is taken.
    pCard->m_bNoAnchor = true;
    CNodeSkin* pEmpty = MakeSkin({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});  // degenerate only
    SExportSettings settings;
    settings.m_eGrouping = 2;
    CTreeGeometry geometry(nullptr, settings);
    geometry.AddChunk(Chunk(pCard, kExportFacingLeaf));
    geometry.AddChunk(Chunk(pEmpty, kExportCap));
    Build(geometry);

    ASSERT_EQ(geometry.m_RootObject.m_vecChildren.size(), 2u);
    const SExportObject& leaves = *geometry.m_RootObject.m_vecChildren[0];
    const SExportObject& caps = *geometry.m_RootObject.m_vecChildren[1];
    EXPECT_EQ(leaves.m_sName, "CameraFacingLeaves");
    // The card is flat in Z, yet its box reaches 5 along Z too, because it may be turned that way
    // when drawn.
    EXPECT_EQ(leaves.m_boxBounds, (LumBoundingBox({-5, -5, -5}, {5, 5, 5})));
    EXPECT_EQ(caps.m_sName, "Caps");
    // An object without faces keeps the box in its initial state. A box made from the dropped
    // triangle's corners would reach to x = 2.
    EXPECT_EQ(caps.m_boxBounds, LumBoundingBox());
    EXPECT_EQ(caps.m_boxTotalBounds, LumBoundingBox());
    // The empty box of the caps must add nothing to the total, or the root's bounds would differ
    // from those of the leaves.
    EXPECT_EQ(geometry.m_RootObject.m_boxTotalBounds, leaves.m_boxBounds);
    // The root counts as an object as well, and so does the group without faces; the ids follow
    // the order of the children.
    EXPECT_EQ(geometry.m_nObjectCount, 3);
    EXPECT_EQ(leaves.m_nId, 1);
    EXPECT_EQ(caps.m_nId, 2);
    // Only the card's triangle counts, since the other one was dropped.
    EXPECT_EQ(geometry.m_nPolygonTotal, 1);
}

// An object tree built with basic vertices (for a writer of positions, normals and texture
// coordinates alone) finishes as the tree of whole vertices does: the same objects, points,
// faces in the same order, bounds, and what the writer reads of every vertex.
TEST_F(GeometryTest, BasicVerticesFinishAsWholeVerticesDo)
{
    // The options that change how vertices, faces or groups come out; each case is built twice,
    // once for each kind of vertex.
    struct SCase
    {
        int m_nGrouping;
        bool m_bFlipV, m_bFlipX;
    };
    const SCase cases[] = {{1, false, false}, {2, true, false}, {2, false, true}, {3, true, true}};
    // Two parts of one node (apart) and a SubD skin on the first's points (shared), a blended
    // quad, two shells, two camera-facing cards about different anchors and a leaf: each
    // form of the pass sees its own keys.
    alignas(16) static char s_acNode[16];
    // Builds the same scene for both kinds, so that bBasic is the only difference between the two
    // trees.
    const auto build = [&](const SCase& c, bool bBasic) {
        SExportSettings settings;
        settings.m_eGrouping = c.m_nGrouping;
        settings.m_bTextureFlipV = c.m_bFlipV;
        settings.m_bTransformFlipX = c.m_bFlipX;
        auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
        // The first x is -0, whose sign only a comparison of bits can see. The last quad ends at
        // the place where it starts, so only a triangle is left of it.
        CNodeSkin* pStrip = MakeSkin({{-0.0f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {0, 0, 0},
                                      {0, 0, 1}, {0, 1, 1}, {0, 0, 0}},
                                     {}, {3, 2, 5, 4, 0, 1, 2, 3, 6, 7, 8, 9});
        pStrip->m_pVertices[4].m_fRefineWeight = 0.5f;
        for (uint32_t i = 0; i < pStrip->m_uiNumVertices; ++i)
        {
            // Each vertex gets its own normal and coordinates, so a vertex that took the values of
            // another would be noticed.
            pStrip->m_pVertices[i].m_vNormal = {0.0f, 0.0f, 1.0f + static_cast<float>(i)};
            pStrip->m_pVertices[i].m_afTexCoords[0] = 0.125f * static_cast<float>(i);
            pStrip->m_pVertices[i].m_afTexCoords[1] = 1.0f - 0.0625f * static_cast<float>(i);
        }
        SGeometryChunk first = Chunk(pStrip);
        first.m_pNode = reinterpret_cast<CNode*>(s_acNode);
        // Vertices 0 to 5 form the first shell and 6 to 9 start the second, which is shorter than
        // the stated size.
        first.m_uiShellVertices = 6;
        first.m_uiShellCount = 2;
        SGeometryChunk second = Chunk(MakeSquare(), kExportBranch, 2);
        second.m_pNode = first.m_pNode;
        second.m_nPart = 1;
        pGeometry->AddChunk(first);
        pGeometry->AddChunk(second);
        pGeometry->AddChunk(Chunk(MakeSquare(0.0f), kExportSubDBranch));
        // The number serves both as a corner offset and in the anchor, so the two cards differ in
        // size and in place.
        for (float fX : {10.0f, -20.0f})
        {
            CNodeSkin* pCard = MakeSkin({{3, 4, 0}, {-3, 4, 0}, {0, fX, 0}}, {0, 1, 2});
            pCard->m_bNoAnchor = true;
            for (uint32_t i = 0; i < 3; ++i)
                pCard->m_pVertices[i].m_vAnchor = {fX, 1.0f, -fX};
            pGeometry->AddChunk(Chunk(pCard, kExportFacingLeaf, 3));
        }
        pGeometry->AddChunk(Chunk(MakeSquare(5.0f), kExportLeaf, 3));
        pGeometry->BuildObjects(false, bBasic);
        // Both totals are cleared before FinalizeObject runs, so the values compared below come
        // from that one walk over the tree.
        pGeometry->m_nObjectCount = 0;
        pGeometry->m_nPolygonTotal = 0;
        pGeometry->FinalizeObject(pGeometry->m_RootObject, LumVector3{});
        return pGeometry;
    };
    // Turns floats into their raw bytes. Strings of bytes tell -0 from 0 and match equal NaNs,
    // which a comparison of floats would not do.
    const auto bits = [](const float* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), 4 * n); };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_nGrouping) + (c.m_bFlipV ? " flip v" : "") + (c.m_bFlipX ? " flip x" : ""));
        const std::unique_ptr<CTreeGeometry> pWhole = build(c, false);
        const std::unique_ptr<CTreeGeometry> pBasic = build(c, true);
        EXPECT_EQ(pBasic->m_nObjectCount, pWhole->m_nObjectCount);
        EXPECT_EQ(pBasic->m_nPolygonTotal, pWhole->m_nPolygonTotal);
        size_t uCompared = 0;
        // Pairs of matching objects still to be compared. It works as a stack, so the trees are
        // walked without recursion.
        std::vector<std::pair<const SExportObject*, const SExportObject*>> vecPairs = {
            {&pWhole->m_RootObject, &pBasic->m_RootObject}};
        while (!vecPairs.empty())
        {
            const SExportObject& whole = *vecPairs.back().first;
            const SExportObject& basic = *vecPairs.back().second;
            // The two references name the objects themselves and not the stack entry, so they stay
            // valid after the pop and while new pairs are added.
            vecPairs.pop_back();
            SCOPED_TRACE(whole.m_sName);
            EXPECT_EQ(basic.m_sName, whole.m_sName);
            // A tree of basic vertices fills only its own list. The GetVertex methods read the
            // list that is in use, which lets one loop compare both trees.
            EXPECT_TRUE(basic.m_vecVertices.empty());
            EXPECT_EQ(basic.m_vecBasicVertices.size(), whole.m_vecVertices.size());
            // Stops here on a mismatch, because the loop below uses the count of the whole tree to
            // index both objects.
            ASSERT_EQ(basic.GetVertexCount(), whole.GetVertexCount());
            for (size_t i = 0; i < whole.GetVertexCount(); ++i)
            {
                const LumVector3 p = whole.GetVertexPosition(i), q = basic.GetVertexPosition(i);
                EXPECT_EQ(bits(&q.x, 3), bits(&p.x, 3)) << i;
                EXPECT_EQ(bits(&basic.GetVertexNormal(i).x, 3), bits(&whole.GetVertexNormal(i).x, 3)) << i;
                EXPECT_EQ(bits(basic.GetVertexTexCoords(i), 2), bits(whole.GetVertexTexCoords(i), 2)) << i;
            }
            // Points are vertex indices, so equal lists mean that both builds made and joined
            // their vertices in the same order.
            EXPECT_EQ(basic.m_vecPoints, whole.m_vecPoints);
            ASSERT_EQ(basic.m_mapFaces.size(), whole.m_mapFaces.size());
            for (const auto& [nMaterial, faces] : whole.m_mapFaces)
            {
                const std::vector<SExportFace>& other = basic.m_mapFaces.at(nMaterial);
                ASSERT_EQ(other.size(), faces.size());
                // Compares the faces as raw memory, so corner order, points and unused slots must
                // all agree.
                EXPECT_EQ(std::memcmp(other.data(), faces.data(), faces.size() * sizeof(SExportFace)), 0);
            }
            EXPECT_EQ(bits(&basic.m_boxBounds.m_vecMin.x, 3) + bits(&basic.m_boxBounds.m_vecMax.x, 3),
                      bits(&whole.m_boxBounds.m_vecMin.x, 3) + bits(&whole.m_boxBounds.m_vecMax.x, 3));
            EXPECT_EQ(basic.m_boxTotalBounds, whole.m_boxTotalBounds);
            EXPECT_EQ(basic.m_nId, whole.m_nId);
            EXPECT_EQ(basic.m_vecAbsPosition, whole.m_vecAbsPosition);
            uCompared += whole.GetVertexCount();
            ASSERT_EQ(basic.m_vecChildren.size(), whole.m_vecChildren.size());
            for (size_t k = 0; k < whole.m_vecChildren.size(); ++k)
                vecPairs.emplace_back(whole.m_vecChildren[k], basic.m_vecChildren[k]);
        }
        // Guards against a comparison that passes only because both trees came out empty.
        EXPECT_GT(uCompared, 20u);
    }
}

TEST_F(GeometryTest, MaterialGroupingUsesTheMaterialNameOrADefaultRecord)
{
    CNodeSkin* pSkin = MakeSquare();
    SExportSettings settings;
    settings.m_eGrouping = 1;
    CTreeGeometry geometry(nullptr, settings);
    SMaterialAsset bark;
    bark.m_sName = "Bark Mat";
    bark.m_nID = 1;
    // The map gets its own copy of the record. Only material 1 is known here; the chunk with
    // material 9 has none.
    geometry.m_mapMaterials.emplace(1, bark);
    geometry.AddChunk(Chunk(pSkin, kExportBranch, 1));
    geometry.AddChunk(Chunk(pSkin, kExportBranch, 9));
    // Comes after another material and must still join the first group, which then holds two
    // chunks and leaves the root with two children.
    geometry.AddChunk(Chunk(pSkin, kExportBranch, 1));
    Build(geometry);

    ASSERT_EQ(geometry.m_RootObject.m_vecChildren.size(), 2u);
    // The object name is taken from the material, with the space replaced by an underscore.
    EXPECT_EQ(geometry.m_RootObject.m_vecChildren[0]->m_sName, "Bark_Mat");
    EXPECT_EQ(geometry.m_RootObject.m_vecChildren[0]->m_vecChunks.size(), 2u);
    // An unknown material is not an error: a record with id -1 is added to the map, and its group
    // has an empty name.
    ASSERT_EQ(geometry.m_mapMaterials.count(-1), 1u);
    EXPECT_EQ(geometry.m_mapMaterials.at(-1).m_nID, -1);
    EXPECT_EQ(geometry.m_RootObject.m_vecChildren[1]->m_sName, "");
}

TEST_F(GeometryTest, UniqueNamesCountTheirUses)
{
    // Holds the counts from one call to the next, so the cases depend on their order: the third
    // request for Trunk gives Trunk_3 only because two came before it.
    std::map<std::string, int32_t> mapNames;
    const std::pair<const char*, const char*> cases[] = {
        {"Trunk", "Trunk"}, {"Trunk", "Trunk_2"}, {"Big branch", "Big_branch"}, {"Big branch", "Big_branch_2"},
        {"Trunk", "Trunk_3"}, {"Trunk_2", "Trunk_2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTreeGeometry::MakeUniqueObjectName(c.first, mapNames), c.second);
}

TEST_F(GeometryTest, WindDataFollowsTheWindType)
{
    CNodeSkin* pSkin = MakeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    CSkinVertex& mv = pSkin->m_pVertices[0];
    // The floats are numbered 1 to 12 and the four extra ones 13 to 16, so each expected number
    // tells which source value landed in that place.
    for (int i = 0; i < 12; ++i)
        mv.m_afWindData[i] = static_cast<float>(i + 1);
    mv.m_fWindExtra1 = 13.0f;
    mv.m_fWindExtra2 = 14.0f;
    mv.m_fWindExtra3 = 15.0f;
    mv.m_fBinormalW = 16.0f;
    const SGeometryChunk chunk = Chunk(pSkin);
    struct SCase
    {
        int m_nType;
        std::vector<float> m_vecExpected;  // a 0 entry is not checked for the decoded values
    };
    // The first type takes every third float, 1, 4, 7, 10, then starts again at 2 and at 3, and
    // ends with the four extra values. The second uses only eight values and leaves the other
    // slots at 0.
    const SCase cases[] = {
        {kWindTypeVfx, {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 13, 14, 15, 16}},
        {kWindTypeSdk, {9, 10, 11, 1, 2, 3, 5, 13, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    SExportSettings settings;
    // Without this option no wind floats would be stored at all, as the end of the test shows.
    settings.m_bAnimationWind = true;
    CTreeGeometry geometry(nullptr, settings);
    for (const SCase& c : cases)
    {
        SExportObject object;
        // One slot for each mesh vertex, with -1 for a vertex not made yet. Every new object needs
        // a fresh list, since the indices stored in it count that object's own vertices.
        std::vector<int32_t> vecVertices(pSkin->m_uiNumVertices, -1);
        const CWindStateMgr wind(c.m_nType);
        geometry.AddExportVertex(object, 0, *pSkin, chunk, vecVertices, nullptr, wind, false);
        geometry.AddExportVertex(object, 1, *pSkin, chunk, vecVertices, nullptr, wind, false);
        // Each vertex takes 16 floats, including those its wind type leaves unused, so vertex n
        // always starts at 16 * n.
        ASSERT_EQ(object.m_vecWindData.size(), 32u);
        const std::vector<float> vecData(object.GetWindData(0), object.GetWindData(0) + 16);
        EXPECT_EQ(vecData, c.m_vecExpected) << c.m_nType;
        EXPECT_EQ(object.GetWindData(1), object.m_vecWindData.data() + 16);
    }
    SExportObject object;
    std::vector<int32_t> vecVertices(pSkin->m_uiNumVertices, -1);
    geometry.AddExportVertex(object, 0, *pSkin, chunk, vecVertices, nullptr, CWindStateMgr(kWindTypeLegacyBest), false);
    const float* w = object.GetWindData(0);
    // This type copies the first four floats as they are and puts three of the extra values into
    // slots 7 to 9 in reverse order.
    EXPECT_EQ((std::vector<float>{w[0], w[1], w[2], w[3], w[7], w[8], w[9]}), (std::vector<float>{1, 2, 3, 4, 15, 14, 13}));
    // Slots 4 to 6 hold the vector unpacked from the first extra value, 13. The expected numbers
    // come from the decoder itself, so the test checks where they go and not how they are packed.
    const LumVector3 d = DecodePackedVector(13.0f);
    EXPECT_EQ((std::vector<float>{w[4], w[5], w[6]}), (std::vector<float>{d.x, d.y, d.z}));

    // Without animated wind nothing reads the floats: none are kept, and a vertex answers zeros.
    CTreeGeometry still(nullptr, SExportSettings());
    SExportObject plain;
    std::vector<int32_t> vecPlain(pSkin->m_uiNumVertices, -1);
    still.AddExportVertex(plain, 0, *pSkin, chunk, vecPlain, nullptr, CWindStateMgr(kWindTypeVfx), false);
    EXPECT_TRUE(plain.m_vecWindData.empty());
    // The pointer must lead to 16 readable zeros even though the object's own list is empty, so a
    // caller needs no check of its own.
    EXPECT_EQ(std::vector<float>(plain.GetWindData(0), plain.GetWindData(0) + 16), std::vector<float>(16, 0.0f));
}

TEST_F(GeometryTest, BakeGroupMovesCoordinatesIntoItsPlace)
{
    CNodeSkin* pSkin = MakeSkin({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // Within the group's range U runs from 0 to 4 and V from 1 to 2, so (2, 1.5) lies halfway in
    // both directions.
    pSkin->m_pVertices[1].m_afTexCoords[0] = 2.0f;
    pSkin->m_pVertices[1].m_afTexCoords[1] = 1.5f;
    const SGeometryChunk chunk = Chunk(pSkin);
    SExportSettings settings;
    CTreeGeometry geometry(nullptr, settings);
    SBakeGroup atlas;
    atlas.m_fMinU = 0.0f;
    atlas.m_fMaxU = 4.0f;
    atlas.m_fMinV = 1.0f;
    atlas.m_fMaxV = 2.0f;
    atlas.m_fPlaceX = 0.5f;
    atlas.m_fPlaceY = 0.25f;
    atlas.m_fPlaceWidth = 0.5f;
    atlas.m_fPlaceHeight = 0.25f;
    // Starts as a copy, so the tile has a place set as well; the expected values show that it is
    // not used for a tile.
    SBakeGroup tile = atlas;
    // Tiles are numbered from 1001 with ten to a row: 1001 + 2 + 10 * 1 = 1013.
    tile.m_nTile = 1013;  // column 2, row 1
    struct SCase
    {
        const SBakeGroup* m_pGroup;
        float m_fU, m_fV;
    };
    // In the atlas the half is scaled into the place: 0.5 + 0.5 * 0.5 = 0.75 and 0.25 + 0.5 * 0.25
    // = 0.375. For the tile it stays a half and moves by column and row, to (2.5, 1.5).
    const SCase cases[] = {{&atlas, 0.5f + 0.5f * 0.5f, 0.25f + 0.5f * 0.25f}, {&tile, 0.5f + 2.0f, 0.5f + 1.0f}};
    for (const SCase& c : cases)
    {
        SExportObject object;
        std::vector<int32_t> vecVertices(pSkin->m_uiNumVertices, -1);
        // Mesh vertex 1 is the first one added to this object, so it becomes export vertex 0,
        // which the checks read.
        geometry.AddExportVertex(object, 1, *pSkin, chunk, vecVertices, c.m_pGroup, geometry.m_WindState, false);
        EXPECT_FLOAT_EQ(object.m_vecVertices[0].m_afTexCoords[0], c.m_fU);
        EXPECT_FLOAT_EQ(object.m_vecVertices[0].m_afTexCoords[1], c.m_fV);
    }
}
