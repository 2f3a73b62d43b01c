// The shared leaf vertex writer on a plain mesh: the undeformed copy, mirroring, the fold line,
// curl and twist staying finite, the raised vertex at the wind reference, the wind weight
// clamps and the normal passes.
#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumBezierSpline.h"

namespace {

// A flat square leaf: four vertices at x = -0.5 / 0 / 0.5 across, y = 0 / 1, face +Z, with a
// vertex on the fold line (x = 0) and one at the origin.
SMeshAsset PlainMesh()
{
    SMeshAsset mesh;
    SMeshLod& lod = mesh.m_vLods[0];
    const float afPoints[][2] = {{0.0f, 0.0f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {0.25f, 0.25f}};
    for (const auto& p : afPoints)
    {
        SMeshVertex v;
        v.m_afPosition[0] = p[0];
        v.m_afPosition[1] = p[1];
        v.m_afPosition[2] = 0.1f * p[0];
        v.m_afNormal[2] = 1.0f;
        v.m_afBinormal[1] = 1.0f;
        v.m_afTangent[0] = 1.0f;
        lod.m_vVertices.push_back(v);
    }
    lod.m_vIndices = {0, 2, 3, 0, 3, 1};
    lod.ComputeNormalizedRadii();
    return mesh;
}

void Build(const SMeshAsset& mesh, const SLeafDeformParams& p, CNodeSkin& skin, int nWindType = 0,
           const LumMatrix3& frame = LumMatrix3())
{
    const SMeshLod& lod = mesh.m_vLods[0];
    skin.ReserveVertices(static_cast<uint32_t>(lod.m_vVertices.size()));
    BuildDeformedLeafMesh(mesh, 0, skin, 0.0f, lod, frame, p, false, false, nWindType);
}

bool Finite(const LumVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// No deformation: every vertex is the mesh vertex times the size, placed by the frame, relative
// to the wind reference, with the colour word all ones and the reference as its anchor.
TEST(LeafDeformTest, UndeformedLeafIsTheScaledMeshInTheFrame)
{
    const SMeshAsset mesh = PlainMesh();
    SLeafDeformParams p;
    p.m_fSize = 2.0f;
    p.m_vecWindReference = LumVector3{1, 2, 3};
    p.m_vecLeafOffset = LumVector3{0.5f, 0, 0};
    LumMatrix3 frame;
    frame.RotateZ(90.0f);
    CNodeSkin skin;
    Build(mesh, p, skin, 0, frame);
    for (uint32_t i = 1; i < skin.m_uiNumVertices; ++i)
    {
        const float* q = mesh.m_vLods[0].m_vVertices[i].m_afPosition;
        const LumVector3 expected = frame.Transform(LumVector3{q[0] * 2, q[1] * 2, q[2] * 2}) + p.m_vecLeafOffset;
        const CSkinVertex& v = skin.m_pVertices[i];
        EXPECT_NEAR((v.m_vPosition - expected).Length(), 0.0f, 1e-5f) << i;
        EXPECT_EQ(v.m_uiColor, 0xFFFFFFFFu);
        EXPECT_EQ(v.m_vAnchor, p.m_vecWindReference);
        EXPECT_EQ(skin.m_pSideRecords[i].m_vStoredPosition, v.m_vPosition);
    }
}

// A vertex that lands exactly on the reference point is raised by 0.001 x size; a mirrored leaf
// negates x of positions and frame vectors.
TEST(LeafDeformTest, OriginVertexIsRaisedAndMirroringNegatesX)
{
    const SMeshAsset mesh = PlainMesh();
    SLeafDeformParams p;
    p.m_fSize = 4.0f;
    CNodeSkin plain, mirrored;
    Build(mesh, p, plain);
    EXPECT_NEAR(plain.m_pVertices[0].m_vPosition.z, 0.004f, 1e-7f);
    p.m_bFlipped = true;
    Build(mesh, p, mirrored);
    for (uint32_t i = 1; i < plain.m_uiNumVertices; ++i)
    {
        EXPECT_FLOAT_EQ(mirrored.m_pVertices[i].m_vPosition.x, -plain.m_pVertices[i].m_vPosition.x);
        EXPECT_FLOAT_EQ(mirrored.m_pVertices[i].m_vPosition.y, plain.m_pVertices[i].m_vPosition.y);
        EXPECT_FLOAT_EQ(mirrored.m_pVertices[i].m_vTangent.x, -plain.m_pVertices[i].m_vTangent.x);
    }
}

// Fold with profile 1: a vertex on the fold line keeps its place, the others bend up onto the
// cylinder; curl and twist (with fold) stay finite with unit normals.
TEST(LeafDeformTest, FoldKeepsTheFoldLineAndDeformationsStayFinite)
{
    const SMeshAsset mesh = PlainMesh();
    LumBezierSpline one;
    one.SetPreset(1);
    SLeafDeformParams p;
    p.m_fFold = 0.5f;
    p.m_foldCurve.m_pGenerator = &one;
    CNodeSkin skin;
    Build(mesh, p, skin);
    EXPECT_FLOAT_EQ(skin.m_pVertices[3].m_vPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(skin.m_pVertices[3].m_vPosition.y, 1.0f);
    EXPECT_FLOAT_EQ(skin.m_pVertices[3].m_vPosition.z, 0.0f);
    EXPECT_GT(skin.m_pVertices[2].m_vPosition.z, 0.0f);
    EXPECT_GT(skin.m_pVertices[1].m_vPosition.z, 0.0f);

    p.m_fCurl = 1.5f;
    p.m_fTwist = -0.75f;
    p.m_fVertexAmount = 0.2f;
    p.m_nVertexSeed = 1234;
    Build(mesh, p, skin);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        EXPECT_TRUE(Finite(skin.m_pVertices[i].m_vPosition)) << i;
        EXPECT_NEAR(skin.m_pVertices[i].m_vNormal.Length(), 1.0f, 1e-4f) << i;
    }
}

// The wind weight stays in 0..1 for wind type 6 and in -10..10 for the others.
TEST(LeafDeformTest, WindWeightIsClampedByWindType)
{
    const SMeshAsset mesh = PlainMesh();
    struct
    {
        float fScalar;
        int nType;
        float fExpected;
    } cases[] = {{25.0f, 6, 1.0f}, {-3.0f, 6, 0.0f}, {25.0f, 0, 10.0f}, {-25.0f, 8, -10.0f}, {0.5f, 6, 0.5f}};
    for (const auto& c : cases)
    {
        SLeafDeformParams p;
        p.m_fWindScalar = c.fScalar;
        CNodeSkin skin;
        Build(mesh, p, skin, c.nType);
        EXPECT_FLOAT_EQ(skin.m_pVertices[2].m_fWindExtra1, c.fExpected) << c.fScalar << " type " << c.nType;
    }
}

// Puffiness bends normals outward from the run's centre; unify pulls them together; a run of
// identical normals stays as it is under both.
TEST(LeafDeformTest, NormalPassesBendAndUnify)
{
    const SMeshAsset mesh = PlainMesh();
    SLeafDeformParams p;
    CNodeSkin skin;
    Build(mesh, p, skin);
    ApplyLightingUnify(1.0f, skin, 0, skin.m_uiNumVertices);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        EXPECT_NEAR(skin.m_pVertices[i].m_vNormal.z, 1.0f, 1e-5f);
    ApplyNormalPuffiness(1.0f, skin, 0, skin.m_uiNumVertices);
    EXPECT_LT(skin.m_pVertices[1].m_vNormal.x, 0.0f);
    EXPECT_GT(skin.m_pVertices[2].m_vNormal.x, 0.0f);
    ApplyParentPuffiness(1.0f, LumVector3{}, LumVector3{0, 0, -10}, 1.0f, skin, 0, skin.m_uiNumVertices);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        EXPECT_TRUE(Finite(skin.m_pVertices[i].m_vNormal));
}
