/*
 * Turns the state of a cutout edit into a mesh level for rendering, and a stored level back into
 * edit state. TriangulateCutout runs Prepare and then Finish on one SPipeline, giving an outline
 * mesh and, for a positive tessellation, a refined one. WriteCutoutCard stores the edit's inputs
 * in the level, triangulates, and then derives vertices, tangent frames, anchors and bounds from
 * the result, in that order. ReadCutoutForEditing uses only the stored inputs and replaces
 * malformed grids with defaults. The functions keep no state between calls.
 */
#include "dadedor/render_tools/CutoutCard.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/render_tools/Triangulator2d.h"

namespace
{
constexpr int kDefaultGridSide = 256;

// The z component of the 3D cross product: positive when b lies counterclockwise of a, zero when
// they are parallel. The anchor search relies on its sign.
float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

LumVector3 Cross(const LumVector3& a, const LumVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Normalises the component magnitudes and drops the signs, which the tangent code puts back from
// its accumulated sums. A zero vector comes back as zero instead of being divided by its length.
LumVector3 NormalisedAbs(const LumVector3& v)
{
    LumVector3 r{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    const float l = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (l != 0.0f)
        r *= 1.0f / l;
    return r;
}

LumVector3 Get(const float* pf) { return {pf[0], pf[1], pf[2]}; }
void Put(float* pf, const LumVector3& v)
{
    pf[0] = v.x;
    pf[1] = v.y;
    pf[2] = v.z;
}

// Barycentric weights of p in the triangle a, b, c (projection onto b - a and c - a).
void Barycentric(const LumVector3& p, const LumVector3& a, const LumVector3& b, const LumVector3& c, float* pfOut)
{
    const float v0x = b.x - a.x, v0y = b.y - a.y, v1x = c.x - a.x, v1y = c.y - a.y;
    const float v2x = p.x - a.x, v2y = p.y - a.y;
    const float d00 = v0x * v0x + v0y * v0y, d01 = v0x * v1x + v0y * v1y, d11 = v1x * v1x + v1y * v1y;
    const float d20 = v2x * v0x + v2y * v0y, d21 = v2x * v1x + v2y * v1y;
    const float denom = d00 * d11 - d01 * d01;
    // A triangle without area has denom 0 and yields the weights 1, 0, 0. For a = (0, 0), b = (1,
    // 0), c = (0, 1) and p = (0.25, 0.5), wB is 0.25, wC is 0.5 and the first weight is 0.25. A
    // point outside the triangle gets weights below 0 or above 1, which still sum to 1.
    const float wB = denom != 0.0f ? (d11 * d20 - d01 * d21) / denom : 0.0f;
    const float wC = denom != 0.0f ? (d00 * d21 - d01 * d20) / denom : 0.0f;
    pfOut[0] = 1.0f - wB - wC;
    pfOut[1] = wB;
    pfOut[2] = wC;
}

// Working state handed from Prepare to Finish: the triangulator plus a point and a direction that
// define the fold line.
struct SPipeline
{
    CTriangulator2d m_tri;
    float m_fFoldX = 0.0f, m_fFoldY = 0.0f, m_fDirX = 0.0f, m_fDirY = 1.0f;
};

// Steps up to and including the two prunings.
void Prepare(const SCutoutEdit& edit, const SCutoutBackdrop& backdrop, SPipeline& pipe)
{
    CTriangulator2d& tri = pipe.m_tri;
    if (backdrop.m_bHasMaterial)
    {
        // A stored size with both dimensions under 0.001 is treated as 1 by 1.
        if (backdrop.m_fMaterialWidth < 0.001f && backdrop.m_fMaterialHeight < 0.001f)
            tri.ScaleToUnitBox(1.0f, 1.0f);
        else
            tri.ScaleToUnitBox(backdrop.m_fMaterialWidth, backdrop.m_fMaterialHeight);
    }
    tri.AddPoints(edit.m_vPoints);
    tri.RemoveOuterTriangles();
    // The bit count is cut to what the words hold before the grid side is derived, so 65536 bits
    // need 2048 words and give a side of 256.
    const int nMaskBits = std::min<int>(edit.m_nMaskBits, static_cast<int>(edit.m_vMaskWords.size() * 32));
    const int nSide = nMaskBits > 0 ? static_cast<int>(std::sqrt(static_cast<double>(nMaskBits))) : 0;
    tri.RemoveFailingTriangles(edit.m_vMaskWords.data(), nSide, nSide, true);
    tri.RemoveFailingTriangles(backdrop.m_pCoverage, backdrop.m_nCoverageWidth, backdrop.m_nCoverageHeight, false);
    // The fold line runs through the pivot in the triangulator's own (scaled) frame, where the
    // canvas draws it.
    pipe.m_fFoldX = edit.m_fPivotX * tri.GetScaleX();
    pipe.m_fFoldY = edit.m_fPivotY * tri.GetScaleY();
    // Angle 0 gives the direction (0, 1), so the fold line is vertical, and positive angles turn
    // it counterclockwise.
    pipe.m_fDirX = -std::sin(edit.m_fAngle);
    pipe.m_fDirY = std::cos(edit.m_fAngle);
}

void Finish(const SCutoutEdit& edit, SPipeline& pipe, SCutoutMeshes& meshes)
{
    CTriangulator2d& tri = pipe.m_tri;
    if (edit.m_bImproveFolding)
        tri.ConformToLine(pipe.m_fFoldX, pipe.m_fFoldY, pipe.m_fDirX, pipe.m_fDirY);
    // The outline has to be copied out here, because Refine below continues on the same
    // triangulator.
    tri.GetPoints(meshes.m_outline.m_vPoints);
    tri.GetTriangles(meshes.m_outline.m_vIndices);
    // Clears what an earlier call may have left, since the early return below would otherwise keep
    // an old tessellated mesh.
    meshes.m_tessellated = SCutoutMesh();
    meshes.m_bTessellated = edit.m_fTessellation > 0.0f;
    if (!meshes.m_bTessellated)
        return;
    tri.Refine(CutoutRefineCount(edit.m_fTessellation));
    // Refining changes the triangulation, so the fold line is applied a second time to the refined
    // result.
    if (edit.m_bImproveFolding)
        tri.ConformToLine(pipe.m_fFoldX, pipe.m_fFoldY, pipe.m_fDirX, pipe.m_fDirY);
    tri.GetPoints(meshes.m_tessellated.m_vPoints);
    tri.GetTriangles(meshes.m_tessellated.m_vIndices);
}

float Clamp01(float f)
{
    // The negated comparison also catches NaN, which becomes 0.
    if (!(f >= 0.0f))
        return 0.0f;
    return f > 1.0f ? 1.0f : f;
}
}  // namespace

// Maps a tessellation of 0..1 to a refinement count of 0..5000, growing with the square: 0.5 gives
// 0.25 * 5000 = 1250. Zero, negative values and NaN give 0, and values above 1 count as 1.
int CutoutRefineCount(float fTessellation)
{
    if (!(fTessellation > 0.0f))
        return 0;
    const float t = std::min(1.0f, fTessellation);
    return std::min(5000, static_cast<int>(std::floor(t * t * 5000.0f)));
}

void TriangulateCutout(const SCutoutEdit& edit, const SCutoutBackdrop& backdrop, SCutoutMeshes& meshes)
{
    SPipeline pipe;
    Prepare(edit, backdrop, pipe);
    Finish(edit, pipe, meshes);
}

void WriteCutoutCard(const SCutoutEdit& edit, const SCutoutBackdrop& backdrop, SMeshLod& lod, SCutoutMeshes& meshes)
{
    lod.m_vVertices.clear();
    lod.m_vIndices.clear();
    lod.m_bHasCutout = true;
    lod.m_fPivotX = edit.m_fPivotX;
    lod.m_fPivotY = edit.m_fPivotY;
    lod.m_vPoints.clear();
    // R becomes the largest distance from the pivot to an outline point, in image coordinates. The
    // anchors below store their own distance as a fraction of it.
    float R = 0.0f;
    for (const LumVector3& p : edit.m_vPoints)
    {
        lod.m_vPoints.push_back(p.x);
        lod.m_vPoints.push_back(p.y);
        R = std::max(R, std::hypot(p.x - edit.m_fPivotX, p.y - edit.m_fPivotY));
    }
    // Unpacking cuts the count to the bits present, and packing again clears any bits beyond it.
    // The triangulation therefore runs on exactly the mask the level stores: 3 words with a count
    // of 100 give 96 bits.
    lod.m_vMaskBits = UnpackMaskBits(edit.m_vMaskWords, edit.m_nMaskBits);
    SCutoutEdit stored = edit;
    stored.m_vMaskWords = PackMaskBits(lod.m_vMaskBits);
    stored.m_nMaskBits = static_cast<int>(lod.m_vMaskBits.size());
    lod.m_fAngle = edit.m_fAngle;
    lod.m_bImproveFolding = edit.m_bImproveFolding;
    lod.m_fTessellation = edit.m_fTessellation;
    lod.m_bCutoutTwoSided = edit.m_bDoubleSided;
    TriangulateCutout(stored, backdrop, meshes);
    const SCutoutMesh& result = meshes.Result();
    const std::vector<LumVector3>& P = result.m_vPoints;
    const std::vector<int>& I = result.m_vIndices;

    lod.m_vCutoutColors = edit.m_vColors;
    // Side of the colour grid; 65536 colours give 256. With no colours it is 0, and the vertices
    // keep their default colour.
    const int n = static_cast<int>(std::sqrt(static_cast<double>(lod.m_vCutoutColors.size())));

    // The aspect frame of the coverage grid; the fold direction (-sin a, cos a) becomes +Y.
    float ax = 1.0f, ay = 1.0f;
    // The longer side of the coverage grid keeps the factor 1 and the shorter one shrinks: 512 x
    // 256 gives ax = 1 and ay = 0.5. Without coverage the frame stays square.
    if (backdrop.m_pCoverage != nullptr && backdrop.m_nCoverageWidth > 0 && backdrop.m_nCoverageHeight > 0)
    {
        if (backdrop.m_nCoverageWidth > backdrop.m_nCoverageHeight)
            ay = static_cast<float>(backdrop.m_nCoverageHeight) / static_cast<float>(backdrop.m_nCoverageWidth);
        else
            ax = static_cast<float>(backdrop.m_nCoverageWidth) / static_cast<float>(backdrop.m_nCoverageHeight);
    }
    // The pivot mapped from 0..1 to -1..1 and scaled by the aspect. Subtracting it from each point
    // makes the pivot the origin. In a square frame with pivot (0.5, 0.25), it is (0, -0.5), so
    // the point (0.9, 0.9) lands at (0.8, 1.3) before rotation.
    const float cx = (2.0f * edit.m_fPivotX - 1.0f) * ax, cy = (2.0f * edit.m_fPivotY - 1.0f) * ay;
    const float fCos = std::cos(edit.m_fAngle), fSin = std::sin(edit.m_fAngle);
    for (const LumVector3& p : P)
    {
        SMeshVertex v;
        const float qx = (2.0f * p.x - 1.0f) * ax - cx, qy = (2.0f * p.y - 1.0f) * ay - cy;
        v.m_afPosition[0] = qx * fCos + qy * fSin;
        v.m_afPosition[1] = -qx * fSin + qy * fCos;
        v.m_afPosition[2] = 0.0f;
        v.m_afNormal[2] = 1.0f;
        v.m_afTexcoord[0] = p.x;
        v.m_afTexcoord[1] = p.y;
        if (n > 0)
        {
            // Picks the nearest grid index, clamped to the grid: with n = 256, x = 0.5 gives
            // column 128, while x = 1 gives 256 and is cut to 255.
            const int col = std::max(0, std::min(n - 1, static_cast<int>(std::floor(p.x * n + 0.5f))));
            const int row = std::max(0, std::min(n - 1, static_cast<int>(std::floor(p.y * n + 0.5f))));
            const uint32_t c = lod.m_vCutoutColors[static_cast<size_t>(row) * n + col];
            // The lowest byte is the first channel, so 0xFF0000FF gives 1, 0, 0. The top byte is
            // not used here.
            v.m_afColor[0] = static_cast<float>(c & 0xFFu) / 255.0f;
            v.m_afColor[1] = static_cast<float>((c >> 8) & 0xFFu) / 255.0f;
            v.m_afColor[2] = static_cast<float>((c >> 16) & 0xFFu) / 255.0f;
        }
        lod.m_vVertices.push_back(v);
    }
    const uint32_t N = static_cast<uint32_t>(lod.m_vVertices.size());
    for (size_t i = 0; i + 2 < I.size(); i += 3)
        lod.m_vIndices.insert(lod.m_vIndices.end(), {static_cast<uint32_t>(I[i]), static_cast<uint32_t>(I[i + 1]),
                                                     static_cast<uint32_t>(I[i + 2])});
    if (edit.m_bDoubleSided)
    {
        // The back side repeats the N front vertices in the same order, so back vertex i sits at N
        // + i. It lies 0.001 behind the front with the normal reversed, and its u runs from 1 to 2
        // instead of 0 to 1.
        for (uint32_t i = 0; i < N; ++i)
        {
            // Copied into a local first, since push_back may move the storage.
            SMeshVertex v = lod.m_vVertices[i];
            v.m_afPosition[2] -= 0.001f;
            v.m_afNormal[2] = -v.m_afNormal[2];
            v.m_afTexcoord[0] += 1.0f;
            lod.m_vVertices.push_back(v);
        }
        // The front length is taken before the loop because the inserts grow the array being read.
        // Swapping the last two corners reverses the winding for the back.
        const size_t nFront = lod.m_vIndices.size();
        for (size_t i = 0; i + 2 < nFront; i += 3)
            lod.m_vIndices.insert(lod.m_vIndices.end(),
                                  {N + lod.m_vIndices[i], N + lod.m_vIndices[i + 2], N + lod.m_vIndices[i + 1]});
    }

    std::vector<SMeshVertex>& verts = lod.m_vVertices;
    std::vector<LumVector3> tangents(verts.size()), binormals(verts.size());
    for (size_t i = 0; i + 2 < lod.m_vIndices.size(); i += 3)
    {
        const uint32_t k0 = lod.m_vIndices[i], k1 = lod.m_vIndices[i + 1], k2 = lod.m_vIndices[i + 2];
        const LumVector3 p0 = Get(verts[k0].m_afPosition);
        const LumVector3 e1 = Get(verts[k1].m_afPosition) - p0, e2 = Get(verts[k2].m_afPosition) - p0;
        const float s1 = verts[k1].m_afTexcoord[0] - verts[k0].m_afTexcoord[0];
        const float t1 = verts[k1].m_afTexcoord[1] - verts[k0].m_afTexcoord[1];
        const float s2 = verts[k2].m_afTexcoord[0] - verts[k0].m_afTexcoord[0];
        const float t2 = verts[k2].m_afTexcoord[1] - verts[k0].m_afTexcoord[1];
        const float d = s1 * t2 - s2 * t1;
        // Solves e1 = s1 * T + t1 * B and e2 = s2 * T + t2 * B for the directions in which u and v
        // grow. The sums over a vertex's triangles are combined below; with d = 0 the undivided
        // vectors are added.
        LumVector3 tangent = e1 * t2 - e2 * t1, binormal = e2 * s1 - e1 * s2;
        if (d != 0.0f)
        {
            tangent *= 1.0f / d;
            binormal *= 1.0f / d;
        }
        for (uint32_t k : {k0, k1, k2})
        {
            tangents[k] += tangent;
            binormals[k] += binormal;
        }
    }
    for (size_t i = 0; i < verts.size(); ++i)
    {
        const LumVector3 normal = Get(verts[i].m_afNormal);
        // The cross products supply only the magnitudes and the accumulated sums supply the signs.
        // Reversing the normal therefore does not flip the result, and a back vertex gets the same
        // tangent and binormal as its front twin.
        LumVector3 t = NormalisedAbs(Cross(binormals[i], normal));
        LumVector3 b = NormalisedAbs(Cross(normal, t));
        for (int k = 0; k < 3; ++k)
        {
            if (tangents[i][k] < 0.0f)
                t[k] = -t[k];
            if (binormals[i][k] < 0.0f)
                b[k] = -b[k];
        }
        Put(verts[i].m_afTangent, t);
        Put(verts[i].m_afBinormal, b);
    }

    // Anchors: the first triangle that holds the position, skipping triangles without area
    // (their weights would not be numbers).
    lod.m_vCutoutAnchors.clear();
    // Position and handle are stored as x, y pairs, which makes four floats per anchor;
    // ReadCutoutForEditing depends on this layout.
    for (const LumVector3& p : edit.m_vAnchorPoints)
    {
        lod.m_vCutoutAnchors.push_back(p.x);
        lod.m_vCutoutAnchors.push_back(p.y);
    }
    lod.m_vAnchorIds.assign(edit.m_vAnchorIds.begin(), edit.m_vAnchorIds.end());
    lod.m_vAnchorSides.assign(edit.m_vAnchorSides.begin(), edit.m_vAnchorSides.end());
    // Derived anchors, rebuilt from scratch. An anchor whose position lies in no triangle adds no
    // entry, so this list can be shorter than the id and side lists and must not be indexed in
    // parallel with them.
    lod.m_vAnchors.clear();
    const size_t nAnchors =
        std::min({edit.m_vAnchorPoints.size() / 2, edit.m_vAnchorIds.size(), edit.m_vAnchorSides.size()});
    for (size_t k = 0; k < nAnchors; ++k)
    {
        const LumVector3& p = edit.m_vAnchorPoints[2 * k];
        const LumVector3& handle = edit.m_vAnchorPoints[2 * k + 1];
        for (size_t i = 0; i + 2 < I.size(); i += 3)
        {
            const LumVector3& A = P[I[i]];
            const LumVector3& B = P[I[i + 1]];
            const LumVector3& C = P[I[i + 2]];
            if (Cross2(B.x - A.x, B.y - A.y, C.x - A.x, C.y - A.y) == 0.0f)
                continue;
            // The point is inside when it lies on the same side of all three edges, which works
            // for either winding. Zero counts as not negative, so a point on an edge is accepted
            // if the triangle runs counterclockwise.
            const bool s1 = Cross2(p.x - C.x, p.y - C.y, B.x - C.x, B.y - C.y) < 0.0f;
            const bool s2 = Cross2(p.x - B.x, p.y - B.y, A.x - B.x, A.y - B.y) < 0.0f;
            const bool s3 = Cross2(p.x - A.x, p.y - A.y, C.x - A.x, C.y - A.y) < 0.0f;
            if (s1 != s2 || s2 != s3)
                continue;
            SMeshAnchor anchor;
            // This is the offset of the triangle's first corner in the index array, not the
            // triangle's number: the second triangle gives 3. It also holds for the level's own
            // indices, where the front triangles come first in the same order. The id chosen by
            // the user goes into m_nCount.
            anchor.m_nId = static_cast<int32_t>(i);
            Barycentric(p, A, B, C, anchor.m_afValues);
            // The handle is expressed in the triangle that holds the position, even when the
            // handle itself lies outside it.
            Barycentric(handle, A, B, C, anchor.m_afValues + 3);
            anchor.m_afValues[6] = R > 0.0f ? std::hypot(p.x - edit.m_fPivotX, p.y - edit.m_fPivotY) / R : 0.0f;
            anchor.m_nCount = edit.m_vAnchorIds[k];
            const int nSide = edit.m_vAnchorSides[k];
            // Side 0 decides by position, giving 1 in the right half of the image; side 2 gives 1
            // and other values give 0.
            anchor.m_ucFlag = (nSide == 0 ? p.x > 0.5f : nSide == 2) ? 1 : 0;
            lod.m_vAnchors.push_back(anchor);
            break;
        }
    }
    lod.m_vQuadIndices.clear();

    // Bounds from the origin (the pivot), then unit scale.
    float afBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float r = 0.0f;
    for (const SMeshVertex& v : verts)
    {
        for (int k = 0; k < 3; ++k)
        {
            afBox[k] = std::min(afBox[k], v.m_afPosition[k]);
            afBox[k + 3] = std::max(afBox[k + 3], v.m_afPosition[k]);
        }
        r = std::max(r, std::sqrt(v.m_afPosition[0] * v.m_afPosition[0] + v.m_afPosition[1] * v.m_afPosition[1] +
                                  v.m_afPosition[2] * v.m_afPosition[2]));
    }
    // After scaling, the farthest vertex is at distance 1 from the pivot, and m_fOrigScale holds
    // the factor that restores the old size. With (0.8, 1.3) farthest, r is about 1.526 and that y
    // becomes about 0.852. If all vertices sit at the origin, the factor is 0.
    const float fInverse = r > 0.0f ? 1.0f / r : 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        lod.m_afOrigExtents[k] = afBox[k];
        lod.m_afExtents[k] = afBox[k] * fInverse;
    }
    lod.m_fOrigScale = r;
    for (SMeshVertex& v : verts)
        for (float& f : v.m_afPosition)
            f *= fInverse;
}

LumVector3 ClampToImage(const LumVector3& p) { return {Clamp01(p.x), Clamp01(p.y), 0.0f}; }

bool IsSquareCount(size_t n)
{
    if (n == 0)
        return false;
    const size_t s = static_cast<size_t>(std::sqrt(static_cast<double>(n)));
    // Also tries the neighbours of the truncated root, so floating-point rounding cannot miss a
    // square. For 10 it tests 4, 9 and 16 and returns false.
    for (size_t k = s > 0 ? s - 1 : 0; k <= s + 1; ++k)
        if (k * k == n)
            return true;
    return false;
}

// Bit i goes to word i / 32, lowest bit first: bit 37 is bit 5 of word 1. Unused bits of the last
// word stay 0.
std::vector<uint32_t> PackMaskBits(const std::vector<bool>& bits)
{
    std::vector<uint32_t> words((bits.size() + 31) / 32, 0u);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            words[i >> 5] |= 1u << (i & 31);
    return words;
}

std::vector<bool> UnpackMaskBits(const std::vector<uint32_t>& words, int nBits)
{
    // A negative count gives an empty result, and a count beyond the words is cut to what they
    // hold.
    const size_t n = std::min(static_cast<size_t>(std::max(0, nBits)), words.size() * 32);
    std::vector<bool> bits(n);
    for (size_t i = 0; i < n; ++i)
        bits[i] = ((words[i >> 5] >> (i & 31)) & 1u) != 0;
    return bits;
}

void ReadCutoutForEditing(const SMeshLod& lod, SCutoutEdit& edit)
{
    // Starts from a fresh edit, so nothing of the caller's previous state survives.
    edit = SCutoutEdit();
    edit.m_fPivotX = Clamp01(lod.m_fPivotX);
    edit.m_fPivotY = Clamp01(lod.m_fPivotY);
    for (size_t i = 0; i + 1 < lod.m_vPoints.size(); i += 2)
        edit.m_vPoints.push_back(ClampToImage({lod.m_vPoints[i], lod.m_vPoints[i + 1], 0.0f}));
    // A mask that is empty or not square is replaced by a 256 x 256 grid with all bits set, held
    // in 2048 words.
    if (IsSquareCount(lod.m_vMaskBits.size()))
    {
        edit.m_vMaskWords = PackMaskBits(lod.m_vMaskBits);
        edit.m_nMaskBits = static_cast<int>(lod.m_vMaskBits.size());
    }
    else
    {
        edit.m_nMaskBits = kDefaultGridSide * kDefaultGridSide;
        edit.m_vMaskWords.assign(static_cast<size_t>(edit.m_nMaskBits) / 32, 0xFFFFFFFFu);
    }
    if (IsSquareCount(lod.m_vCutoutColors.size()))
        edit.m_vColors = lod.m_vCutoutColors;
    else
        edit.m_vColors.assign(static_cast<size_t>(kDefaultGridSide) * kDefaultGridSide, 0xFFFFFFFFu);
    // Takes only anchors complete in all three lists, so the edit's points, ids and sides stay
    // matched.
    const size_t nAnchors =
        std::min({lod.m_vCutoutAnchors.size() / 4, lod.m_vAnchorIds.size(), lod.m_vAnchorSides.size()});
    for (size_t k = 0; k < nAnchors; ++k)
    {
        edit.m_vAnchorPoints.push_back(ClampToImage({lod.m_vCutoutAnchors[4 * k], lod.m_vCutoutAnchors[4 * k + 1], 0.0f}));
        edit.m_vAnchorPoints.push_back(
            ClampToImage({lod.m_vCutoutAnchors[4 * k + 2], lod.m_vCutoutAnchors[4 * k + 3], 0.0f}));
        edit.m_vAnchorIds.push_back(lod.m_vAnchorIds[k]);
        edit.m_vAnchorSides.push_back(lod.m_vAnchorSides[k]);
    }
    // Infinity and NaN are replaced by 0 here and for the tessellation, which is also limited to
    // 0..1.
    edit.m_fAngle = std::isfinite(lod.m_fAngle) ? lod.m_fAngle : 0.0f;
    edit.m_bImproveFolding = lod.m_bImproveFolding;
    edit.m_bDoubleSided = lod.m_bCutoutTwoSided;
    edit.m_fTessellation = std::isfinite(lod.m_fTessellation) ? std::max(0.0f, std::min(1.0f, lod.m_fTessellation)) : 0.0f;
}
