/*
 * Loads the levels of a mesh asset and brings them to a common unit scale. For a file mesh each
 * level is emptied, read, stripped of faces with bad indices, turned by a signed axis permutation,
 * cleaned face by face, measured, scaled and given tangent frames, in that order, since each step
 * relies on the one before. Level 0 goes first: the other levels take their scale and part of
 * their box from it unless the mesh is unitized. Reloading level 0 therefore also rescales levels
 * 1 and 2. An embedded mesh skips all of this and only gets its radii and face lists prepared.
 */
#include "dadedor/assets/MeshLoading.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cerrno>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/MeshSearch.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Result coordinates of each orientation as (source axis, sign) and whether it mirrors.
struct SOrientRow
{
    int m_anAxis[3];
    int m_anSign[3];
    // True where axes and signs together mirror. Row 7 swaps two axes and negates one, two mirrors
    // that cancel, so it is false; row 8 negates one axis, so it is true. It must be kept in step
    // with the other two fields, because the winding is decided from it.
    bool m_bOdd;
};
const SOrientRow kOrientations[10] = {
    {{0, 1, 2}, {1, 1, 1}, false},    // 0 "XYZ"
    {{0, 2, 1}, {1, 1, 1}, true},     // 1 "XZY"
    {{1, 0, 2}, {1, 1, 1}, true},     // 2 "YXZ"
    {{1, 2, 0}, {1, -1, -1}, false},  // 3 "YZX": (y, -z, -x)
    {{2, 0, 1}, {-1, 1, -1}, false},  // 4 "ZXY": (-z, x, -y)
    {{2, 1, 0}, {1, 1, 1}, true},     // 5 "ZYX"
    {{0, 1, 2}, {1, 1, 1}, false},    // 6 Z-up right-handed
    {{0, 2, 1}, {1, -1, 1}, false},   // 7 Y-up right-handed: (x, -z, y)
    {{0, 1, 2}, {1, 1, -1}, true},    // 8 Z-up left-handed
    {{0, 2, 1}, {1, 1, 1}, true},     // 9 Y-up left-handed
};
// Negated result axes of each flip code.
const int kFlips[8][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};

void Sub(const float* a, const float* b, float* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float* a) { return std::sqrt(Dot(a, a)); }
// A zero vector stays zero instead of becoming NaN, which lets callers detect it later by its
// length.
void NormalizeIfNonZero(float* a)
{
    const float len = Length(a);
    if (len > 0.0f)
    {
        a[0] /= len;
        a[1] /= len;
        a[2] /= len;
    }
}

// True when the face normal n points more than 90 degrees away from the summed vertex normals.
bool FacesAgainst(const float* n, float* s)
{
    // The caller's s is normalised in place, so it must be a scratch sum.
    NormalizeIfNonZero(s);
    const float fProduct = Length(n) * Length(s);
    // Without usable normals there is nothing to judge by, and the winding is kept.
    if (fProduct == 0.0f)
        return false;
    const float c = Dot(n, s) / fProduct;
    // Rounding can push c just past -1, where acos gives NaN, so that end is answered first.
    // Exactly 90 degrees does not count as against.
    return c <= -1.0f || (c < 1.0f && std::acos(c) * 57.295776f > 90.0f);
}

void ZeroBox(float afBox[6])
{
    for (int i = 0; i < 6; ++i)
        afBox[i] = 0.0f;
}

// Needed before a read because readers append. The file name and m_fOrigScale are left alone: the
// first is still to be read, and the second is needed to rescale levels 1 and 2 if level 0 fails
// to load.
void EmptyLevel(SMeshLod& lod)
{
    lod.m_vVertices.clear();
    lod.m_vIndices.clear();
    lod.m_vNormalizedRadii.clear();
    lod.m_vQuadIndices.clear();
    lod.m_vLeafReferences.clear();
    lod.m_pSearchMesh.reset();
    SMeshLod::ResetBox(lod.m_afExtents);
    SMeshLod::ResetBox(lod.m_afOrigExtents);
}

bool HasGeometry(const SMeshLod& lod)
{
    return !lod.m_vVertices.empty() && (!lod.m_vIndices.empty() || !lod.m_vQuadIndices.empty());
}

// Why a mesh file gave no geometry, as the end of "Mesh [...] failed to load".
std::string LoadFailureReason(const SMeshLod& lod, const std::string& path)
{
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0)
        return ": " + std::error_code(errno, std::generic_category()).message();
    // A directory passes stat, so it needs its own message.
    if (!S_ISREG(info.st_mode))
        return ": it is not a regular file";
    if (access(path.c_str(), R_OK) != 0)
        return ": " + std::error_code(errno, std::generic_category()).message();
    std::string ext = TextAfterLast(path, '.');
    for (char& c : ext)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (ext != "VXM" && ext != "OBJ" && ext != "XML")
        return ": the file gave no mesh";
    // An OBJ file's vertices come with its faces.
    if (!lod.m_vVertices.empty() || (lod.m_vIndices.empty() && lod.m_vQuadIndices.empty()))
        return ": it holds no faces";
    return ": it holds no vertices";
}

// With a cutout material set, the quads are kept only if they split into as many triangles as the
// triangle list holds; otherwise they are cleared before the lists are synchronised.
void PrepareEmbeddedLevel(SMeshAsset& mesh, SMeshLod& lod)
{
    lod.ComputeNormalizedRadii();
    if (mesh.m_nCutoutMaterialID != -1)
    {
        size_t nTriangles = 0;
        for (size_t q = 0; q + 3 < lod.m_vQuadIndices.size(); q += 4)
        {
            const uint32_t a = lod.m_vQuadIndices[q], b = lod.m_vQuadIndices[q + 1];
            const uint32_t c = lod.m_vQuadIndices[q + 2], d = lod.m_vQuadIndices[q + 3];
            // A quad splits into (a, b, c) and (a, c, d), and a half with a repeated corner is not
            // counted. One true quad plus a triangle stored as (5, 6, 7, 7) gives 2 + 1 = 3
            // triangles, which matches 9 indices.
            nTriangles += (a != b && b != c && a != c) ? 1 : 0;
            nTriangles += (a != c && c != d && a != d) ? 1 : 0;
        }
        if (nTriangles * 3 != lod.m_vIndices.size())
            lod.m_vQuadIndices.clear();
    }
    lod.SyncFaceLists(true);
}

// LoadFileLevel's triangle pass: the winding reversed (bReverse) or repaired toward the
// normals (bFixWinding), degenerate triangles dropped, tangents and binormals summed.
void CleanTriangles(SMeshLod& lod, bool bReverse, bool bFixWinding)
{
    // The list is compacted in place: nOut never passes t, so no unread index is overwritten.
    std::vector<uint32_t>& I = lod.m_vIndices;
    size_t nOut = 0;
    for (size_t t = 0; t + 2 < I.size(); t += 3)
    {
        uint32_t i0 = I[t], i1 = I[t + 1], i2 = I[t + 2];
        if (bReverse)
            std::swap(i1, i2);
        SMeshVertex& va = lod.m_vVertices[i0];
        SMeshVertex& vb = lod.m_vVertices[i1];
        SMeshVertex& vc = lod.m_vVertices[i2];
        const float* A = va.m_afPosition;
        const float* B = vb.m_afPosition;
        const float* C = vc.m_afPosition;
        float ab[3], ac[3], n[3];
        Sub(A, B, ab);
        Sub(A, C, ac);
        Cross(ab, ac, n);
        // The squared length of the cross product is compared, so triangles with an area below
        // about 5e-7 go. Positions are still in file units here, so the limit depends on the
        // file's scale. A dropped triangle adds nothing to the tangent sums.
        if (Dot(n, n) < 1e-12f)
            continue;
        float E1[3], E2[3];
        Sub(B, A, E1);
        Sub(C, A, E2);
        const float du1 = vb.m_afTexcoord[0] - va.m_afTexcoord[0], dv1 = vb.m_afTexcoord[1] - va.m_afTexcoord[1];
        const float du2 = vc.m_afTexcoord[0] - va.m_afTexcoord[0], dv2 = vc.m_afTexcoord[1] - va.m_afTexcoord[1];
        // Only the written indices are swapped here; va, vb and vc keep their corners. With d
        // nonzero the tangents would come out the same either way, as both the numerators and d
        // change sign.
        if (bFixWinding)
        {
            float s[3];
            for (int k = 0; k < 3; ++k)
                s[k] = va.m_afNormal[k] + vb.m_afNormal[k] + vc.m_afNormal[k];
            if (FacesAgainst(n, s))
                std::swap(i1, i2);
        }
        // Twice the signed texture area. With texture edges (1, 0) and (0, 1) d is 1, T is E1 and
        // W is E2. When d is 0 the division is skipped; if all texture coordinates are equal, T
        // and W are zero and the frame is later rebuilt from the normal.
        const float d = du1 * dv2 - du2 * dv1;
        float T[3], W[3];
        for (int k = 0; k < 3; ++k)
        {
            T[k] = dv2 * E1[k] - dv1 * E2[k];
            W[k] = du1 * E2[k] - du2 * E1[k];
            if (d != 0.0f)
            {
                T[k] /= d;
                W[k] /= d;
            }
        }
        for (SMeshVertex* pv : {&va, &vb, &vc})
            for (int k = 0; k < 3; ++k)
            {
                pv->m_afTangent[k] += T[k];
                pv->m_afBinormal[k] += W[k];
            }
        I[nOut++] = i0;
        I[nOut++] = i1;
        I[nOut++] = i2;
    }
    I.resize(nOut);
}

// LoadFileLevel's quad pass: the same for the quads, without the tangent sums.
void CleanQuads(SMeshLod& lod, bool bReverse, bool bFixWinding)
{
    std::vector<uint32_t>& Q = lod.m_vQuadIndices;
    size_t nOut = 0;
    for (size_t q = 0; q + 3 < Q.size(); q += 4)
    {
        uint32_t c[4] = {Q[q], Q[q + 1], Q[q + 2], Q[q + 3]};
        // Swapping corners 1 and 3 reverses the winding but keeps the diagonal 0-2: (0, 1, 2, 3)
        // becomes (0, 3, 2, 1). A triangle stored as (a, b, c, c) becomes (a, c, c, b), whose
        // second half still holds the triangle.
        if (bReverse)
            std::swap(c[1], c[3]);
        const float* P[4];
        for (int k = 0; k < 4; ++k)
            P[k] = lod.m_vVertices[c[k]].m_afPosition;
        float e1[3], e2[3], e3[3], F1[3], F2[3], N[3] = {0.0f, 0.0f, 0.0f};
        Sub(P[1], P[0], e1);
        Sub(P[2], P[0], e2);
        Sub(P[3], P[0], e3);
        // Normals of the halves (0, 1, 2) and (0, 2, 3). Each is normalised before summing so that
        // both count equally whatever their area, and a degenerate half is left out.
        Cross(e1, e2, F1);
        Cross(e2, e3, F2);
        bool bAny = false;
        for (float* F : {F1, F2})
        {
            if (Dot(F, F) > 1e-12f)
            {
                NormalizeIfNonZero(F);
                for (int k = 0; k < 3; ++k)
                    N[k] += F[k];
                bAny = true;
            }
        }
        // Drops a quad when both halves are degenerate, or when they face opposite ways and their
        // normals cancel.
        if (!bAny || Dot(N, N) < 1e-12f)
            continue;
        if (bFixWinding)
        {
            float s[3] = {0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 3; ++j)
                    s[j] += lod.m_vVertices[c[k]].m_afNormal[j];
            if (FacesAgainst(N, s))
                std::swap(c[1], c[3]);
        }
        for (int k = 0; k < 4; ++k)
            Q[nOut++] = c[k];
    }
    Q.resize(nOut);
}

bool LoadFileLevel(SMeshAsset& mesh, int L)
{
    SMeshLod& lod = mesh.m_vLods[L];
    SMeshLod& lod0 = mesh.m_vLods[0];
    // Levels 1 and 2 are stored divided by level 0's scale. They are multiplied back by the old
    // scale before it is replaced, then divided by the new one: with scales 4 and then 8, a
    // coordinate of 0.5 becomes 2 and then 0.25.
    if (L == 0 && !mesh.m_bUnitized)
    {
        ScaleLodToLod0Units(mesh, 1);
        ScaleLodToLod0Units(mesh, 2);
    }
    EmptyLevel(lod);

    std::string path, selection;
    SplitMeshFilename(lod.m_sFilename, path, selection);
    if (!path.empty())
        ReadMeshFile(lod, path);
    // Must come before the passes below, which index the vertices without a range check.
    DropFacesOutsideVertices(lod);

    if (!HasGeometry(lod))
    {
        // The reason is worked out before the lists are cleared, because it looks at them. An
        // empty path fails without a message.
        if (!path.empty())
            LumSysApp::PrintMessage("<warning>Mesh [%s] failed to load%s.\n", path.c_str(),
                                    LoadFailureReason(lod, path).c_str());
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        lod.m_vLeafReferences.clear();
        lod.m_vQuadIndices.clear();
        ZeroBox(lod.m_afExtents);
        ZeroBox(lod.m_afOrigExtents);
        // m_fOrigScale has not been reassigned on this path, so dividing undoes the multiplication
        // made at the start.
        if (L == 0 && !mesh.m_bUnitized)
        {
            ScaleLodFromLod0Units(mesh, 1);
            ScaleLodFromLod0Units(mesh, 2);
        }
        return false;
    }

    lod.SyncFaceLists(false);

    // Orientation and flips.
    const SMeshTransform M = BuildMeshTransform(mesh.m_nOrient, mesh.m_nFlip, mesh.m_bFlipNormals);
    for (SMeshVertex& v : lod.m_vVertices)
    {
        // Apply writes its output while still reading its input, so the results go through
        // temporaries.
        float p[3], n[3];
        M.Apply(v.m_afPosition, p);
        M.Apply(v.m_afNormal, n);
        for (int k = 0; k < 3; ++k)
        {
            v.m_afPosition[k] = p[k];
            v.m_afNormal[k] = mesh.m_bFlipNormals ? -n[k] : n[k];
        }
    }
    // Flipping normals counts as one mirror, so with no other mirror the winding is reversed along
    // with the normals and the two stay in agreement.
    const bool bReverse = M.ReversesWinding();

    // Triangle pass: winding, degenerate removal, winding repair, tangent sums.
    CleanTriangles(lod, bReverse, mesh.m_bFixWinding);
    // Quad pass.
    CleanQuads(lod, bReverse, mesh.m_bFixWinding);

    // File-unit box holding the origin (and level 0's box for the other levels).
    SMeshLod::ResetBox(lod.m_afOrigExtents);
    for (const SMeshVertex& v : lod.m_vVertices)
        SMeshLod::GrowBox(lod.m_afOrigExtents, v.m_afPosition);
    for (int k = 0; k < 3; ++k)
    {
        lod.m_afOrigExtents[k] = std::min(lod.m_afOrigExtents[k], 0.0f);
        lod.m_afOrigExtents[k + 3] = std::max(lod.m_afOrigExtents[k + 3], 0.0f);
    }
    // Relies on level 0 having been loaded earlier. Its two opposite corners are enough to take in
    // the whole box.
    if (L > 0 && SMeshLod::IsRealBox(lod0.m_afOrigExtents))
    {
        SMeshLod::GrowBox(lod.m_afOrigExtents, lod0.m_afOrigExtents);
        SMeshLod::GrowBox(lod.m_afOrigExtents, lod0.m_afOrigExtents + 3);
    }

    // Unit scale.
    float r = 0.0f;
    // The radius is measured from the origin, not from the box centre, and includes vertices whose
    // faces were dropped.
    for (const SMeshVertex& v : lod.m_vVertices)
        r = std::max(r, Length(v.m_afPosition));
    lod.m_fOrigScale = r;
    // With radii 10 for level 0 and 9 for level 1, level 1 ends with radius 0.9, keeping its
    // relative size; in a unitized mesh it is scaled by its own radius to 1.
    const float fBase = (mesh.m_bUnitized || L == 0) ? r : lod0.m_fOrigScale;
    const float f = fBase != 0.0f ? 1.0f / fBase : 0.0f;
    for (int k = 0; k < 6; ++k)
        lod.m_afExtents[k] = lod.m_afOrigExtents[k] * f;

    // Positions to unit scale; tangent frames from the summed tangents and binormals.
    for (SMeshVertex& v : lod.m_vVertices)
    {
        for (float& p : v.m_afPosition)
            p *= f;
        const float* N = v.m_afNormal;
        float T2[3], W2[3];
        // The cross products give only the component sizes; the signs come from the summed tangent
        // and binormal. For normal (0, 0, 1), binormal sum (0, 3, 0) and tangent sum (-2, 0, 0),
        // T2 is (3, 0, 0), then (1, 0, 0), and finally (-1, 0, 0).
        Cross(N, v.m_afBinormal, T2);
        for (float& x : T2)
            x = std::fabs(x);
        Cross(N, T2, W2);
        for (float& x : W2)
            x = std::fabs(x);
        NormalizeIfNonZero(T2);
        NormalizeIfNonZero(W2);
        for (int k = 0; k < 3; ++k)
        {
            if (v.m_afTangent[k] < 0.0f)
                T2[k] = -T2[k];
            if (v.m_afBinormal[k] < 0.0f)
                W2[k] = -W2[k];
        }
        for (int k = 0; k < 3; ++k)
        {
            v.m_afTangent[k] = T2[k];
            v.m_afBinormal[k] = W2[k];
        }
        // Vertices with zero sums reach this point with zero vectors and get a frame from the
        // normal alone.
        EnsureTangentFrame(v);
    }

    // The loops above left the leaf references untouched, so the transform and scale are handed
    // over with them.
    if (!lod.m_vLeafReferences.empty())
        SnapLeafReferences(mesh, L, M, f);

    lod.ComputeNormalizedRadii();
    // Level 0's new scale is in place now, so the other two levels can be brought back to its
    // units.
    if (L == 0 && !mesh.m_bUnitized)
    {
        ScaleLodFromLod0Units(mesh, 1);
        ScaleLodFromLod0Units(mesh, 2);
    }
    lod.m_bFileConfirmed = true;
    return true;
}

} // namespace

// afOut must not be the same array as afIn.
void SMeshTransform::Apply(const float afIn[3], float afOut[3]) const
{
    for (int i = 0; i < 3; ++i)
        afOut[i] = m_afRows[i * 3] * afIn[0] + m_afRows[i * 3 + 1] * afIn[1] + m_afRows[i * 3 + 2] * afIn[2];
}

// Codes out of range fall back to orientation 0 and no flip. The flip acts on the result axes,
// after the orientation: orientation 1 with flip 3 gives (x, z, -y), two mirrors, so the winding
// stays.
SMeshTransform BuildMeshTransform(int nOrient, int nFlip, bool bFlipNormals)
{
    const SOrientRow& o = kOrientations[(nOrient >= 0 && nOrient <= 9) ? nOrient : 0];
    static const int kNone[3] = {1, 1, 1};
    const int* pFlip = (nFlip >= 0 && nFlip <= 7) ? kFlips[nFlip] : kNone;
    SMeshTransform M;
    M.m_nMirrors = (o.m_bOdd ? 1 : 0) + (bFlipNormals ? 1 : 0);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            M.m_afRows[i * 3 + j] = 0.0f;
        M.m_afRows[i * 3 + o.m_anAxis[i]] = static_cast<float>(o.m_anSign[i] * pFlip[i]);
        if (pFlip[i] < 0)
            ++M.m_nMirrors;
    }
    return M;
}

// The last "#" counts, so "a.obj#b#c" gives "a.obj#b" and "c". path is written before selection is
// cut from filename, so neither output may be the same string as filename.
void SplitMeshFilename(const std::string& filename, std::string& path, std::string& selection)
{
    const size_t nHash = filename.rfind('#');
    if (nHash == std::string::npos || filename.find('/', nHash) != std::string::npos)
    {
        path = filename;
        selection.clear();
        return;
    }
    path = filename.substr(0, nHash);
    selection = filename.substr(nHash + 1);
}

bool LoadMeshAsset(SMeshAsset& mesh, int nLevel)
{
    if (nLevel < -1 || nLevel >= SMeshAsset::kLodCount || mesh.m_vLods.size() < SMeshAsset::kLodCount)
        return false;
    const int nFirst = nLevel < 0 ? 0 : nLevel;
    const int nLast = nLevel < 0 ? SMeshAsset::kLodCount - 1 : nLevel;
    if (mesh.m_bEmbedded)
    {
        for (int L = nFirst; L <= nLast; ++L)
            PrepareEmbeddedLevel(mesh, mesh.m_vLods[L]);
        return true;
    }
    bool bLoaded = false;
    // Ascending order matters, since levels 1 and 2 read the scale and box that level 0 has just
    // set.
    for (int L = nFirst; L <= nLast; ++L)
        bLoaded = LoadFileLevel(mesh, L);
    return bLoaded;
}

bool EnsureTangentFrame(SMeshVertex& v)
{
    if (Length(v.m_afTangent) >= 0.1f && Length(v.m_afBinormal) >= 0.1f)
        return false;
    const float* N = v.m_afNormal;
    // The helper axis is X, or Y for a normal of exactly +X, where the cross product with X would
    // be zero. Normal (0, 0, 1) gives binormal (0, 1, 0) and tangent (1, 0, 0).
    const bool bAlongX = N[0] == 1.0f && N[1] == 0.0f && N[2] == 0.0f;
    const float X[3] = {bAlongX ? 0.0f : 1.0f, bAlongX ? 1.0f : 0.0f, 0.0f};
    Cross(N, X, v.m_afBinormal);
    NormalizeIfNonZero(v.m_afBinormal);
    Cross(v.m_afBinormal, N, v.m_afTangent);
    NormalizeIfNonZero(v.m_afTangent);
    return true;
}

// Solves for B and C from dot products and takes A as the remainder, so the weights sum to 1. A
// point off the plane gets the weights of its projection, and one outside the triangle a negative
// weight. For A (0, 0, 0), B (2, 0, 0), C (0, 2, 0) and point (1, 0.5, 0) the denominator is 16
// and the weights are 0.25, 0.5 and 0.25.
void BarycentricWeights(const float afPoint[3], const float afA[3], const float afB[3], const float afC[3],
                        float& fWeightA, float& fWeightB, float& fWeightC)
{
    float e0[3], e1[3], e2[3];
    Sub(afB, afA, e0);
    Sub(afC, afA, e1);
    Sub(afPoint, afA, e2);
    const float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1);
    const float d20 = Dot(e2, e0), d21 = Dot(e2, e1);
    const float fDenominator = d00 * d11 - d01 * d01;
    if (fDenominator == 0.0f)
    {
        fWeightA = fWeightB = fWeightC = 0.0f;
        return;
    }
    fWeightB = (d11 * d20 - d01 * d21) / fDenominator;
    fWeightC = (d00 * d21 - d01 * d20) / fDenominator;
    fWeightA = 1.0f - fWeightB - fWeightC;
}

// The level's m_afOrigExtents and m_fOrigScale are not touched, as they stay in file units.
void ScaleLodToLod0Units(SMeshAsset& mesh, int nLevel)
{
    const float s = mesh.m_vLods[0].m_fOrigScale;
    SMeshLod& lod = mesh.m_vLods[nLevel];
    for (SMeshVertex& v : lod.m_vVertices)
        for (float& p : v.m_afPosition)
            p *= s;
    for (float& e : lod.m_afExtents)
        e *= s;
}

void ScaleLodFromLod0Units(SMeshAsset& mesh, int nLevel)
{
    const float s = mesh.m_vLods[0].m_fOrigScale;
    // A zero scale leaves the level as it is rather than filling it with infinities or NaN.
    if (s == 0.0f)
        return;
    SMeshLod& lod = mesh.m_vLods[nLevel];
    for (SMeshVertex& v : lod.m_vVertices)
        for (float& p : v.m_afPosition)
            p /= s;
    for (float& e : lod.m_afExtents)
        e /= s;
}

size_t DropFacesOutsideVertices(SMeshLod& level)
{
    const size_t nVertices = level.m_vVertices.size();
    size_t nDropped = 0;
    // Compacts a list in place, keeping the order of the faces that remain.
    auto filter = [&](std::vector<uint32_t>& list, size_t nCorners) {
        size_t nOut = 0;
        for (size_t f = 0; f + nCorners <= list.size(); f += nCorners)
        {
            bool bOk = true;
            for (size_t k = 0; k < nCorners; ++k)
                bOk = bOk && list[f + k] < nVertices;
            if (!bOk)
            {
                ++nDropped;
                continue;
            }
            for (size_t k = 0; k < nCorners; ++k)
                list[nOut++] = list[f + k];
        }
        // An incomplete face at the end counts as one dropped: 7 valid triangle indices leave 2
        // triangles and add 1.
        nDropped += (list.size() % nCorners) ? 1 : 0;
        list.resize(nOut);
    };
    filter(level.m_vIndices, 3);
    filter(level.m_vQuadIndices, 4);
    return nDropped;
}
