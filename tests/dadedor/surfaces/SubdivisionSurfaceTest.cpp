// The subdivision surface steps on fixture cages: the weld of corners, offsets and relaxation,
// the topology checks (a flipped face, a self-connected edge), the refinement of closed and
// open cages (against an Hbr refinement of the same cage), the level bound and the evaluation
// into output vertices with its checks of the face-varying indices.
#include <gtest/gtest.h>

// Hbr wants its mesh header first.
#include <opensubdiv/hbr/mesh.h>
#include <opensubdiv/hbr/catmark.h>
#include <opensubdiv/hbr/vertexEdit.h>

#include <cmath>
#include <map>
#include <utility>

#include "dadedor/surfaces/SubdivisionSurface.h"

namespace {

using namespace Subdivision;

// The four corners must come in winding order. u is u0 at corners 0 and 3 and u0 + 1 at corners 1
// and 2, and v is 0 at corners 0 and 1 and 1 at the other two. With u0 = 2 the u values are 2, 3,
// 3, 2. Other corner values keep their defaults.
SSubdivisionFace Quad(const std::array<LumVector3, 4>& p, float u0 = 0.0f)
{
    SSubdivisionFace f;
    for (int k = 0; k < 4; ++k)
    {
        f.SetCornerPosition(k, p[k]);
        f.m_aafCorners[k][CageCorner::TEXCOORD] = u0 + ((k == 1 || k == 2) ? 1.0f : 0.0f);
        f.m_aafCorners[k][CageCorner::TEXCOORD + 1] = k >= 2 ? 1.0f : 0.0f;
    }
    return f;
}

// The unit cube, faces wound outward.
std::vector<SSubdivisionFace> Cube()
{
    const LumVector3 v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The order of the corners makes the normals point outward. Face 0 goes from corner 0 to 3
    // along +y and on to 2 along +x, and the cross product of the two is -z, out of the bottom.
    // The topology and normal tests rely on this.
    const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<SSubdivisionFace> out;
    // Each face its own texture range, so that no two faces share a corner's coordinates.
    for (int i = 0; i < 6; ++i)
        out.push_back(Quad({v[f[i][0]], v[f[i][1]], v[f[i][2]], v[f[i][3]]}, 2.0f * static_cast<float>(i)));
    return out;
}

// An open tube of n sides from ring a to ring b (centres and radius 1, rings in the xy plane
// shifted by the centre), faces wound outward.
std::vector<SSubdivisionFace> Tube(const LumVector3& a, const LumVector3& b, int n = 6)
{
    std::vector<SSubdivisionFace> out;
    auto ring = [&](const LumVector3& c, int i) {
        // The modulo gives the last side exactly the first side's starting points. An angle of a
        // full turn would give a sine slightly off zero and leave the closing of the tube to the
        // weld tolerance.
        const float t = 6.2831853f * static_cast<float>(i % n) / static_cast<float>(n);
        return LumVector3{c.x + std::cos(t), c.y + std::sin(t), c.z};
    };
    // Side i covers u from i to i + 1, so neighbouring sides agree on u along their common edge.
    // They differ where the tube closes, where 6 meets 0 for six sides.
    for (int i = 0; i < n; ++i)
        out.push_back(Quad({ring(a, i), ring(a, i + 1), ring(b, i + 1), ring(b, i)}, static_cast<float>(i)));
    return out;
}

// The cage keeps pointers to the faces: the sources must outlive it.
SCage Weld(std::initializer_list<const std::vector<SSubdivisionFace>*> vSources)
{
    // The sources become inputs in the order given, and their position is the input number found
    // later in the cage's face inputs and in the face-varying values.
    std::vector<SInputFaces> v;
    for (const auto* p : vSources)
        v.push_back({p});
    SCage cage;
    WeldFaces(v, cage);
    return cage;
}

// Edges used by exactly one refined quad.
size_t BoundaryEdges(const SRefinedMesh& mesh)
{
    std::map<std::pair<int32_t, int32_t>, int> edges;
    for (size_t q = 0; q < mesh.QuadCount(); ++q)
        for (int k = 0; k < 4; ++k)
        {
            // Two neighbours run along their common edge in opposite directions, so the smaller
            // index goes first to give both the same key. The modulo joins corner 3 to corner 0.
            const int32_t a = mesh.m_vFaceVertices[4 * q + k], b = mesh.m_vFaceVertices[4 * q + (k + 1) % 4];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    size_t n = 0;
    // An edge inside the surface is counted twice and drops out. An edge used by three or more
    // quads drops out as well.
    for (const auto& e : edges)
        n += e.second == 1 ? 1 : 0;
    return n;
}

TEST(SubdivisionWeld, CornersWithinTheToleranceShareAPoint)
{
    // The second quad shares three corners exactly, and its first corner is shifted along x. A
    // shift of 0.00001 in either direction still welds into 4 points, while 0.00002 leaves the
    // shifted corner as a fifth.
    struct { float fShift; size_t uiPoints; } cases[] = {
        {0.0f, 4}, {0.00001f, 4}, {0.00002f, 5}, {-0.00001f, 4},
    };
    for (const auto& c : cases)
    {
        const std::vector<SSubdivisionFace> a = {Quad({LumVector3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})};
        const std::vector<SSubdivisionFace> b = {Quad({LumVector3{c.fShift, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}})};
        const SCage cage = Weld({&a, &b});
        EXPECT_EQ(cage.m_vPoints.size(), c.uiPoints) << "shift " << c.fShift;
        // Both quads stay in the cage even when all their corners weld together, each with the
        // number of the source it came from.
        EXPECT_EQ(cage.m_vFaceInputs, (std::vector<int32_t>{0, 1}));
    }
}

TEST(SubdivisionWeld, InactiveFacesStayOutAndNaNCornersNeverWeld)
{
    std::vector<SSubdivisionFace> a = Cube();
    // A zero here takes the face out of the weld, so 5 of the cube's 6 faces reach the cage.
    a[0].m_ucFree = 0;
    EXPECT_EQ(Weld({&a}).QuadCount(), 5u);
    std::vector<SSubdivisionFace> b = {Quad({LumVector3{NAN, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                                       Quad({LumVector3{NAN, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})};
    // NaN is equal to nothing, not even to another NaN, so the two first corners stay separate
    // points. With the three corners that the quads share this makes 5.
    EXPECT_EQ(Weld({&b}).m_vPoints.size(), 5u);
}

TEST(SubdivisionOffsets, PreRelaxMeansSkipZeroOffsetsAndFinalOffsetsAlwaysCount)
{
    std::vector<SSubdivisionFace> a = {Quad({LumVector3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})};
    // Copied before the offsets are set, so the two faces lie on each other and weld into 4
    // points, while each gives point 0 an offset of its own.
    std::vector<SSubdivisionFace> b = a;
    a[0].m_aafCorners[0][CageCorner::OFFSET] = 2.0f;  // pre-relax x offset at point 0
    b[0].m_aafCorners[0][CageCorner::VECTOR] = 1.0f;  // final x offset at point 0 (a's is 0)
    SCage cage = Weld({&a, &b});
    ApplyPreRelaxOffsets(cage);
    EXPECT_FLOAT_EQ(cage.m_vPoints[0].x, 2.0f);   // b's zero pre-relax offset did not count
    // The final offset is added to the position that the pre-relax step left at 2, so the order of
    // the two calls matters: 2 + (0 + 1) / 2 = 2.5.
    ApplyFinalOffsets(cage);
    EXPECT_FLOAT_EQ(cage.m_vPoints[0].x, 2.5f);   // mean of 0 and 1
}

TEST(SubdivisionRelax, MovesOnlyWithStrengthAndWeights)
{
    auto weighted = [](float w) {
        std::vector<SSubdivisionFace> f = Tube({0, 0, 0}, {0, 0, 1});
        for (auto& q : f)
            for (auto& c : q.m_aafCorners)
                c[CageCorner::RELAX] = w;
        return f;
    };
    // Movement needs a positive weight on the corners and a positive strength. A strength of 0 or
    // below, or a weight of 0, must leave the points where they are.
    struct { float fWeight, fStrength; bool bMoves; } cases[] = {{1, 0.5f, true}, {1, 0, false}, {1, -1, false}, {0, 1, false}};
    for (const auto& c : cases)
    {
        const auto f = weighted(c.fWeight);
        SCage cage = Weld({&f});
        // A copy, because RelaxCage moves the points of the cage in place.
        const std::vector<LumVector3> before = cage.m_vPoints;
        // The function passed in returns its argument, so it does not reshape the values it is
        // given.
        RelaxCage(cage, c.fStrength, [](float t) { return t; });
        float fMoved = 0.0f;
        for (size_t i = 0; i < before.size(); ++i)
            fMoved = std::max(fMoved, (cage.m_vPoints[i] - before[i]).Length());
        EXPECT_EQ(fMoved > 1e-4f, c.bMoves) << c.fWeight << " " << c.fStrength;
    }
}

TEST(SubdivisionChecks, FlippedFaceAndSelfConnectionFailFromTheirQuadOn)
{
    // A flipped face of the cube runs along its neighbours' edges in their direction.
    std::vector<SSubdivisionFace> flipped = Cube();
    // Swapping corners 1 and 3 reverses the winding and keeps the same four points. Face 3 then
    // runs from point 2 to point 1, as face 0 already does, where neighbours must run in opposite
    // directions.
    std::swap(flipped[3].m_aafCorners[1], flipped[3].m_aafCorners[3]);
    // A quad whose two neighbouring corners are one point.
    std::vector<SSubdivisionFace> self = {Quad({LumVector3{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
    // nFirst is the first quad that fails, counted in cage order, and -1 when none does. The
    // flipped face is number 3: quads 0 to 2 agree among themselves, and the conflict appears when
    // quad 3 is added.
    struct { const char* name; std::vector<SSubdivisionFace> faces; int64_t nFirst; const char* message; } cases[] = {
        {"cube", Cube(), -1, nullptr},
        {"flipped", flipped, 3, kMessageFlipped},
        {"self", self, 0, kMessageSelfConnection},
    };
    for (const auto& c : cases)
    {
        const SCheckResult r = CheckCage(Weld({&c.faces}));
        EXPECT_EQ(r.m_nFirstFailed, c.nFirst) << c.name;
        if (c.message == nullptr)
        {
            EXPECT_TRUE(r.m_vMessages.empty()) << c.name;
            // Leaves before front() is called, which must not happen on an empty list.
            continue;
        }
        ASSERT_FALSE(r.m_vMessages.empty()) << c.name;
        EXPECT_STREQ(r.m_vMessages.front(), c.message) << c.name;
    }
    const SCheckResult r = CheckCage(Weld({&self}));
    EXPECT_TRUE(r.m_bSelfConnection);
    // The reported point is the one that the quad joins to itself, here the doubled corner at x =
    // 1.
    EXPECT_FLOAT_EQ(r.m_vSelfConnectionPoint.x, 1.0f);
}

TEST(SubdivisionRefine, ClosedCagesHaveNoBoundaryAndOpenOnesDoubleTheirsPerLevel)
{
    const auto cube = Cube();
    // Two tubes meeting at a joint ring at z = 1, from two sources.
    const auto lower = Tube({0, 0, 0}, {0, 0, 1});
    const auto upper = Tube({0, 0, 1}, {0.5f, 0, 2});
    const SCage closed = Weld({&cube});
    const SCage open = Weld({&lower, &upper});
    // Three rings of six points: the two tubes share the joint ring, so it counts once and the
    // joint is no boundary.
    EXPECT_EQ(open.m_vPoints.size(), 18u);
    for (int nLevel = 1; nLevel <= 3; ++nLevel)
    {
        SRefinedMesh a, b;
        std::string error;
        ASSERT_TRUE(RefineCage(closed, nLevel, a, error)) << error;
        ASSERT_TRUE(RefineCage(open, nLevel, b, error)) << error;
        // Each level splits a quad into four, so the cube has 24, 96 and 384 quads at levels 1 to
        // 3.
        EXPECT_EQ(a.QuadCount(), 6u << (2 * nLevel));
        EXPECT_EQ(BoundaryEdges(a), 0u) << "level " << nLevel;
        // The open ends are two rings of 6 edges, and each level halves every edge: 24, 48 and 96
        // boundary edges.
        EXPECT_EQ(BoundaryEdges(b), 12u << nLevel) << "level " << nLevel;
        for (float f : b.m_vFaceVarying)
            ASSERT_TRUE(std::isfinite(f));
    }
}

TEST(SubdivisionRefine, FaceVaryingValuesNameTheirInputAndQuad)
{
    const auto lower = Tube({0, 0, 0}, {0, 0, 1});
    const auto upper = Tube({0, 0, 1}, {0, 0, 2});
    const SCage cage = Weld({&lower, &upper});
    SRefinedMesh mesh;
    std::string error;
    ASSERT_TRUE(RefineCage(cage, 2, mesh, error));
    for (size_t q = 0; q < mesh.QuadCount(); ++q)
    {
        // Four corners of kFaceVaryingWidth floats lie in a row for each quad. The first float of
        // a corner is the input number and the second the cage quad it was refined from.
        const float* F = &mesh.m_vFaceVarying[4 * q * kFaceVaryingWidth];
        // The indices are stored as floats and may come out of the refinement a little off. Adding
        // 0.5 before the cast rounds them, so 6.9999 gives 7 and not 6.
        const int nQuad = static_cast<int>(F[1] + 0.5f);
        const int nInput = static_cast<int>(F[0] + 0.5f);
        ASSERT_LT(nQuad, 12);
        // The lower tube was welded first and holds cage quads 0 to 5, the upper one 6 to 11.
        EXPECT_EQ(nInput, nQuad < 6 ? 0 : 1);
        // Every corner of a refined quad carries the same quad index (values stay sharp).
        for (int k = 1; k < 4; ++k)
            EXPECT_FLOAT_EQ(F[k * kFaceVaryingWidth + 1], F[1]);
    }
}

// Hbr vertex data: a position.
struct SHbrVertex
{
    SHbrVertex() = default;
    explicit SHbrVertex(int) {}
    float p[3] = {0, 0, 0};
    // Hbr clears a new vertex and then adds its sources with their weights, so the position must
    // start at zero. A face point, for example, is the sum of four corners with 0.25 each.
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const SHbrVertex& s, float w)
    {
        for (int i = 0; i < 3; ++i)
            p[i] += w * s.p[i];
    }
    // The mesh template needs this and the two edit functions to compile. They stay empty because
    // the vertex has no varying data and the test makes no edits.
    void AddVaryingWithWeight(const SHbrVertex&, float) {}
    void ApplyVertexEdit(const OpenSubdiv::HbrVertexEdit<SHbrVertex>&) {}
    void ApplyMovingVertexEdit(const OpenSubdiv::HbrMovingVertexEdit<SHbrVertex>&) {}
};

std::vector<LumVector3> HbrRefine(const SCage& cage, int nLevel)
{
    OpenSubdiv::HbrCatmarkSubdivision<SHbrVertex> scheme;
    OpenSubdiv::HbrMesh<SHbrVertex> mesh(&scheme);
    for (size_t i = 0; i < cage.m_vPoints.size(); ++i)
    {
        SHbrVertex v;
        v.p[0] = cage.m_vPoints[i].x;
        v.p[1] = cage.m_vPoints[i].y;
        v.p[2] = cage.m_vPoints[i].z;
        // The id is the point's index in the cage, so the cage's face vertices can be handed to
        // NewFace unchanged.
        mesh.NewVertex(static_cast<int>(i), v);
    }
    for (size_t q = 0; q < cage.QuadCount(); ++q)
    {
        int ids[4];
        for (int k = 0; k < 4; ++k)
            ids[k] = cage.m_vFaceVertices[4 * q + k];
        mesh.NewFace(4, ids, 0);
    }
    // Has to be set before Finish and must agree with the boundary rule of RefineCage. Otherwise
    // the open ends of the tubes would differ while the closed cube still matched.
    mesh.SetInterpolateBoundaryMethod(OpenSubdiv::HbrMesh<SHbrVertex>::k_InterpolateBoundaryEdgeOnly);
    mesh.Finish();
    for (int level = 0; level < nLevel; ++level)
    {
        // Refine adds the child faces to the same mesh, so the count is taken before the loop. The
        // depth test then picks the faces of the current level from the coarser ones that remain.
        const int nFaces = mesh.GetNumFaces();
        for (int i = 0; i < nFaces; ++i)
            if (mesh.GetFace(i)->GetDepth() == level)
                mesh.GetFace(i)->Refine();
    }
    std::vector<LumVector3> out;
    const int nFaces = mesh.GetNumFaces();
    for (int i = 0; i < nFaces; ++i)
    {
        OpenSubdiv::HbrFace<SHbrVertex>* f = mesh.GetFace(i);
        // The coarser faces are still in the mesh, and just those of the last level are wanted.
        // Each gives its four corners, so shared points repeat in the result.
        if (f->GetDepth() != nLevel)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const SHbrVertex& v = f->GetVertex(k)->GetData();
            out.push_back({v.p[0], v.p[1], v.p[2]});
        }
    }
    return out;
}

TEST(SubdivisionRefine, PositionsMatchAnHbrRefinementOfTheSameCage)
{
    // Within 1e-5 of the cage's size: both refine in single precision.
    const auto cube = Cube();
    const auto lower = Tube({0, 0, 0}, {0, 0, 1});
    const auto upper = Tube({0, 0, 1}, {0.5f, 0, 2});
    for (const SCage& cage : {Weld({&cube}), Weld({&lower, &upper})})
        for (int nLevel = 1; nLevel <= 3; ++nLevel)
        {
            SRefinedMesh far;
            std::string error;
            ASSERT_TRUE(RefineCage(cage, nLevel, far, error));
            const std::vector<LumVector3> hbr = HbrRefine(cage, nLevel);
            // Both sides count four corners per refined quad, so equal sizes mean equal numbers of
            // quads.
            ASSERT_EQ(hbr.size(), far.m_vFaceVertices.size());
            float fWorst = 0.0f;
            for (const LumVector3& p : hbr)
            {
                // The two refinements number their vertices differently, so each Hbr corner is
                // compared with the nearest refined position, and the worst of these distances is
                // tested.
                float fBest = 1e30f;
                for (const LumVector3& q : far.m_vPositions)
                    fBest = std::min(fBest, (p - q).Length());
                fWorst = std::max(fWorst, fBest);
            }
            EXPECT_LT(fWorst, 1e-5f) << "level " << nLevel;
        }
}

TEST(SubdivisionLevel, BoundedByTheRefinedFaceCount)
{
    // The level is the highest at which quads * 4^level stays within the limit. 6 * 64 = 384 fits
    // into 1000 and 6 * 256 = 1536 does not, so 12 becomes 3. Reaching the limit exactly is
    // allowed: 4^11 equals 4 << 20. Negative levels give 0, a cage without quads keeps its level,
    // a cage already over the limit gets 0, and 12 is the most, even where the limit would allow
    // 20.
    struct { int nLevel; size_t uiQuads; size_t uiLimit; int nExpected; } cases[] = {
        {2, 6, 1000, 2}, {12, 6, 1000, 3}, {12, 1, size_t(4) << 20, 11}, {12, 100000, size_t(4) << 20, 2},
        {-3, 6, 1000, 0}, {5, 0, 1000, 5}, {40, 1, size_t(1) << 40, 12}, {3, 2000, 1000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoundedLevel(c.nLevel, c.uiQuads, c.uiLimit), c.nExpected) << c.nLevel << " " << c.uiQuads;
}

TEST(SubdivisionEvaluate, LevelZeroGivesOneQuadPerCageQuadWithSharedCorners)
{
    const auto cube = Cube();
    const SCage cage = Weld({&cube});
    SRefinedMesh mesh;
    // Turns the cage into a mesh without refining it, so the mesh keeps the cage's quads and the
    // expected numbers can be counted by hand.
    MeshFromCage(cage, mesh);
    std::vector<SEvaluationInput> vInputs(1);
    // Needed for the evaluation to succeed: an input without a source is refused, as the last test
    // shows.
    vInputs[0].m_bHasSource = true;
    std::vector<SInputOutput> out;
    ASSERT_TRUE(EvaluateSurface(mesh, cage.m_vFaceRecords, vInputs, 0, out));
    // The list holds vertex indices, four for each of the 6 quads.
    EXPECT_EQ(out[0].m_aParts[0].m_vQuads.size(), 24u);
    EXPECT_TRUE(out[0].m_aParts[1].m_vQuads.empty());
    // Texture coordinates differ between faces at a corner, so no two faces share a vertex.
    EXPECT_EQ(out[0].m_aParts[0].m_vVertices.size(), 24u);
    for (const CSkinVertex& v : out[0].m_aParts[0].m_vVertices)
    {
        EXPECT_NEAR(v.m_vNormal.Length(), 1.0f, 1e-5f);
        // Outward: the normal points away from the cube's centre.
        EXPECT_GT(v.m_vNormal.Dot(v.m_vPosition - LumVector3{0.5f, 0.5f, 0.5f}), 0.0f);
    }
}

TEST(SubdivisionEvaluate, PackedWindKeepsTheLevelsOfTheSource)
{
    auto faces = Cube();
    for (auto& q : faces)
        for (auto& c : q.m_aafCorners)
            for (int i = 0; i < 4; ++i)
                c[CageCorner::WIND + i] = 0.05f + 0.3f * static_cast<float>(i);
    const SCage cage = Weld({&faces});
    SRefinedMesh mesh;
    MeshFromCage(cage, mesh);
    std::vector<SEvaluationInput> vInputs(1);
    vInputs[0].m_bHasSource = true;
    vInputs[0].m_nWindLevel = 2;
    // A value that none of the corners holds, so a 7 in the output must have come from the input's
    // own wind data.
    vInputs[0].m_afWind.fill(7.0f);
    std::vector<SInputOutput> out;
    // With 6 as the fourth argument the corner weights replace every third wind value, entries 2,
    // 5, 8 and 11 for levels 1 to 4. With 0, as further down, all the values stay those of the
    // input.
    ASSERT_TRUE(EvaluateSurface(mesh, cage.m_vFaceRecords, vInputs, 6, out));
    const CSkinVertex& v = out[0].m_aParts[0].m_vVertices[0];
    EXPECT_FLOAT_EQ(v.m_afWindData[2], 0.0f);     // level 1: 0.05 is below 0.1
    EXPECT_FLOAT_EQ(v.m_afWindData[5], 0.35f);    // level 2
    EXPECT_FLOAT_EQ(v.m_afWindData[8], 0.0f);     // levels 3 and 4: above the source's level
    EXPECT_FLOAT_EQ(v.m_afWindData[11], 0.0f);
    EXPECT_FLOAT_EQ(v.m_afWindData[0], 7.0f);
    ASSERT_TRUE(EvaluateSurface(mesh, cage.m_vFaceRecords, vInputs, 0, out));
    for (float f : out[0].m_aParts[0].m_vVertices[0].m_afWindData)
        EXPECT_FLOAT_EQ(f, 7.0f);
}

TEST(SubdivisionEvaluate, OutOfRangeIndicesOnAnyCornerAreRefused)
{
    const auto cube = Cube();
    const SCage cage = Weld({&cube});
    SRefinedMesh good;
    MeshFromCage(cage, good);
    std::vector<SEvaluationInput> vInputs(1);
    vInputs[0].m_bHasSource = true;
    // Corruptions of a corner other than corner 0, which alone was checked before.
    struct { const char* name; int nField; float fValue; } cases[] = {
        {"input beyond the inputs", 0, 3.0f}, {"negative input", 0, -1.0f}, {"quad beyond the records", 1, 6.0f},
        {"negative quad", 1, -2.0f}, {"NaN quad", 1, NAN},
    };
    for (const auto& c : cases)
    {
        SRefinedMesh bad = good;
        // Corner 3 of quad 2, where the row of floats starts at corner 4 * 2 + 3 = 11. There is
        // one input and there are six records, so input 3 and quad 6 are beyond the end. NaN fails
        // every comparison and has to be refused too.
        bad.m_vFaceVarying[(4 * 2 + 3) * kFaceVaryingWidth + c.nField] = c.fValue;
        std::vector<SInputOutput> out(1);
        // A mark in the output: a refused evaluation must leave what the caller passed in
        // untouched.
        out[0].m_aParts[0].m_vQuads = {42};
        EXPECT_FALSE(EvaluateSurface(bad, cage.m_vFaceRecords, vInputs, 0, out)) << c.name;
        EXPECT_EQ(out[0].m_aParts[0].m_vQuads, std::vector<uint32_t>{42}) << c.name;
    }
    SRefinedMesh bad = good;
    // Corner 1 of quad 1 now names a point far beyond the cube's 8, which must be refused before a
    // position is read with it.
    bad.m_vFaceVertices[5] = 1000;
    std::vector<SInputOutput> out;
    EXPECT_FALSE(EvaluateSurface(bad, cage.m_vFaceRecords, vInputs, 0, out));
    vInputs[0].m_bHasSource = false;
    EXPECT_FALSE(EvaluateSurface(good, cage.m_vFaceRecords, vInputs, 0, out));
}

} // namespace
