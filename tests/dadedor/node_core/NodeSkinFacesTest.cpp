// The skin's face operations (flip, invert, inverted copy, two sides) over triangles and quads:
// which faces look along their vertex normals afterwards, and whether each quad still faces
// the way its two triangles do.
#include <cstdint>
#include <functional>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "tests/support/TestFixtures.h"

namespace {

using NodeSkinFacesTest = SylvaTest;

// A unit cube of 8 shared vertices with normals pointing out from its centre, and its six
// faces as outward quads, the triangles made from them as CopyIndices makes them.
void MakeQuadCube(CNodeSkin& skin)
{
    const std::vector<LumVector3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<uint32_t> quads = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
    skin.ResetCounts();
    std::vector<CSkinVertex> vertices(p.size());
    for (size_t i = 0; i < p.size(); ++i)
    {
        vertices[i].m_vPosition = p[i];
        vertices[i].m_vNormal = (p[i] - LumVector3{0.5f, 0.5f, 0.5f}).Normalized();
        vertices[i].m_vTangent = LumVector3{1, 0, 0};
    }
    skin.CopyVertices(vertices);
    skin.CopyIndices(quads, true);
}

LumVector3 MeanNormal(const CNodeSkin& skin, const uint32_t* pCorners, int nCorners)
{
    LumVector3 n;
    for (int k = 0; k < nCorners; ++k)
        n += skin.m_pVertices[pCorners[k]].m_vNormal;
    return n;
}

// Faces (triangles, quads) whose winding looks along their corners' normals.
struct SFacing
{
    uint32_t m_uiTriangles = 0;
    uint32_t m_uiQuads = 0;
};

SFacing Facing(const CNodeSkin& skin)
{
    SFacing facing;
    for (uint32_t j = 0; j + 3 <= skin.m_uiNumIndices; j += 3)
    {
        const uint32_t* t = skin.m_pIndices + j;
        const LumVector3& a = skin.m_pVertices[t[0]].m_vPosition;
        const LumVector3 face = (skin.m_pVertices[t[1]].m_vPosition - a).Cross(skin.m_pVertices[t[2]].m_vPosition - a);
        facing.m_uiTriangles += face.Dot(MeanNormal(skin, t, 3)) > 0.0f ? 1 : 0;
    }
    for (uint32_t j = 0; j + 4 <= skin.m_uiNumQuadIndices; j += 4)
    {
        const uint32_t* q = skin.m_pQuadIndices + j;
        // The cross product of the diagonals: the quad's normal by its winding.
        const LumVector3 face = (skin.m_pVertices[q[2]].m_vPosition - skin.m_pVertices[q[0]].m_vPosition)
                                    .Cross(skin.m_pVertices[q[3]].m_vPosition - skin.m_pVertices[q[1]].m_vPosition);
        facing.m_uiQuads += face.Dot(MeanNormal(skin, q, 4)) > 0.0f ? 1 : 0;
    }
    return facing;
}

}  // namespace

TEST_F(NodeSkinFacesTest, FaceOperationsTurnTrianglesAndQuadsAlike)
{
    struct SCase
    {
        const char* pszName;
        std::function<void(CNodeSkin&)> operation;
        uint32_t uiVertices;  // after the operation
        bool bAlongNormals;   // every face looks along its normals, else every face against them
        float fNormalSign;    // vertex 0's normal against the original
    } const aCases[] = {
        {"untouched", [](CNodeSkin&) {}, 8, true, 1.0f},
        {"flip", [](CNodeSkin& s) { s.FlipWinding(); }, 8, false, 1.0f},
        {"flip twice", [](CNodeSkin& s) { s.FlipWinding(); s.FlipWinding(); }, 8, true, 1.0f},
        {"invert", [](CNodeSkin& s) { s.InvertFaces(); }, 8, true, -1.0f},
        {"inverted copy",
         [](CNodeSkin& s) {
             CNodeSkin original;
             original.Assign(s);
             s.CopyInverted(original);
         },
         8, true, -1.0f},
        {"two sides", [](CNodeSkin& s) { s.MakeDoubleSided(); }, 16, true, 1.0f},
        {"two sides, then flipped", [](CNodeSkin& s) { s.MakeDoubleSided(); s.FlipWinding(); }, 16, false, 1.0f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        CNodeSkin skin;
        MakeQuadCube(skin);
        const LumVector3 normal0 = skin.m_pVertices[0].m_vNormal;
        c.operation(skin);
        ASSERT_EQ(skin.m_uiNumVertices, c.uiVertices);
        const uint32_t uiTriangles = skin.m_uiNumIndices / 3, uiQuads = skin.m_uiNumQuadIndices / 4;
        ASSERT_EQ(uiTriangles, 2 * uiQuads);
        ASSERT_EQ(uiQuads, 6 * c.uiVertices / 8);
        const SFacing facing = Facing(skin);
        EXPECT_EQ(facing.m_uiTriangles, c.bAlongNormals ? uiTriangles : 0u);
        EXPECT_EQ(facing.m_uiQuads, c.bAlongNormals ? uiQuads : 0u);
        EXPECT_EQ(skin.m_pVertices[0].m_vNormal, normal0 * c.fNormalSign);
        // Each quad keeps facing the way of the two triangles made from it.
        for (uint32_t q = 0; q < uiQuads; ++q)
        {
            const uint32_t* pQuad = skin.m_pQuadIndices + 4 * q;
            const uint32_t* pTriangle = skin.m_pIndices + 6 * (q % 6) + (q / 6) * 36;
            const LumVector3& a = skin.m_pVertices[pTriangle[0]].m_vPosition;
            const LumVector3 triangle =
                (skin.m_pVertices[pTriangle[1]].m_vPosition - a).Cross(skin.m_pVertices[pTriangle[2]].m_vPosition - a);
            const LumVector3 quad = (skin.m_pVertices[pQuad[2]].m_vPosition - skin.m_pVertices[pQuad[0]].m_vPosition)
                                        .Cross(skin.m_pVertices[pQuad[3]].m_vPosition - skin.m_pVertices[pQuad[1]].m_vPosition);
            EXPECT_GT(triangle.Dot(quad), 0.0f) << "quad " << q;
        }
    }
}

// A skin with vertices but no triangles is left as it is by inverting; the back side of a
// two-sided skin has the front's positions with the normals negated.
TEST_F(NodeSkinFacesTest, EdgeCases)
{
    CNodeSkin noFaces;
    noFaces.ReserveVertices(2);
    noFaces.m_pVertices[0].m_vNormal = LumVector3{0, 0, 1};
    noFaces.InvertFaces();
    EXPECT_EQ(noFaces.m_pVertices[0].m_vNormal, (LumVector3{0, 0, 1}));

    CNodeSkin twoSided;
    MakeQuadCube(twoSided);
    twoSided.MakeDoubleSided();
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(twoSided.m_pVertices[i + 8].m_vPosition, twoSided.m_pVertices[i].m_vPosition);
        EXPECT_EQ(twoSided.m_pVertices[i + 8].m_vNormal, -twoSided.m_pVertices[i].m_vNormal);
    }
}
