// Geometry passes over a CNodeSkin: bounds and measures, per-vertex passes, winding, filling,
// the render copy and the searches. No GL here (drawing is in NodeSkinDraw.cpp).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinHitBlend.h"
#include "dadedor/node_core/Octree.h"
#include "lumcommon_source/LumMatrix4.h"

// A skin below this many vertices is copied on the calling thread: a parallel region per small
// skin (a leaf's, in the collision solve) made more threads much slower than one.
static constexpr int64_t kParallelVertices = 4096;

namespace {

// A zero-length vector comes back as it is, which avoids a division by zero. Callers can therefore
// receive a zero result and must not assume unit length.
LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float len = v.Length();
    return len != 0.0f ? v * (1.0f / len) : v;
}

bool HasNaN(const LumVector3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// Treats p as a row vector with an implied fourth component of 1: the translation sits in m[12] to
// m[14]. Elements 3, 7, 11 and 15 are not read, so there is no perspective divide.
LumVector3 TransformPoint(const LumMatrix4& m, const LumVector3& p)
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

}  // namespace

// --- bounds and measures ---

void CNodeSkin::ComputeBounds(LumBoundingBox& box) const
{
    // Walks the index list instead of the vertex array, so a vertex that no index refers to cannot
    // widen the box. The box is only grown, never reset, so a caller can gather several skins into
    // one.
    for (uint32_t j = 0; j < m_uiNumIndices; ++j)
    {
        const uint32_t i = m_pIndices[j];
        if (i >= m_uiNumVertices)
            continue;
        const LumVector3 p = AnchoredPosition(i);
        // A NaN coordinate would spoil the min and max comparisons, so such a point is left out.
        if (!HasNaN(p))
            box.GrowToInclude(p);
    }
}

// Transforms each indexed vertex before growing the box. The result fits the rotated points more
// closely than transforming the corners of a finished local box would.
void CNodeSkin::ComputeWorldBounds(LumBoundingBox& box, const LumMatrix4& matrix) const
{
    for (uint32_t j = 0; j < m_uiNumIndices; ++j)
    {
        const uint32_t i = m_pIndices[j];
        if (i >= m_uiNumVertices)
            continue;
        const LumVector3 p = TransformPoint(matrix, AnchoredPosition(i));
        if (!HasNaN(p))
            box.GrowToInclude(p);
    }
}

// Sums half the cross product length of two edges per triangle. Edges (2,0,0) and (0,3,0) give a
// cross product of length 6 and so an area of 3. Winding does not matter, because a length has no
// sign.
float CNodeSkin::ComputeArea() const
{
    float fArea = 0.0f;
    // Writing the condition as j + 3 <= count drops an incomplete last triple, and also copes with
    // zero indices, where count - 3 would wrap around in unsigned arithmetic.
    for (uint32_t j = 0; j + 3 <= m_uiNumIndices; j += 3)
    {
        const uint32_t i0 = m_pIndices[j], i1 = m_pIndices[j + 1], i2 = m_pIndices[j + 2];
        if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
            continue;
        const LumVector3& p0 = m_pVertices[i0].m_vPosition;
        fArea += 0.5f * (m_pVertices[i1].m_vPosition - p0).Cross(m_pVertices[i2].m_vPosition - p0).Length();
    }
    return fArea;
}

// Centres the sphere on the mean of all vertices, indexed or not, so it encloses them but is not
// the smallest possible. Vertices at x = 0, 0 and 3 give centre 1 and radius 2, though 1.5 would
// do around the midpoint. pSphere needs room for four floats: centre, then radius. An empty skin
// yields four zeros.
float CNodeSkin::ComputeBoundingSphere(float* pSphere) const
{
    LumVector3 centre{};
    float fRadius = 0.0f;
    if (m_uiNumVertices > 0)
    {
        for (uint32_t i = 0; i < m_uiNumVertices; ++i)
            centre += AnchoredPosition(i);
        centre *= 1.0f / float(m_uiNumVertices);
        float fMax = 0.0f;
        for (uint32_t i = 0; i < m_uiNumVertices; ++i)
        {
            const LumVector3 d = AnchoredPosition(i) - centre;
            fMax = std::max(fMax, d.Dot(d));
        }
        // Squared distances sort in the same order as distances, so one square root after the loop
        // is enough.
        fRadius = std::sqrt(fMax);
    }
    pSphere[0] = centre.x;
    pSphere[1] = centre.y;
    pSphere[2] = centre.z;
    pSphere[3] = fRadius;
    return fRadius;
}

// --- passes over all vertices ---

void CNodeSkin::OffsetPositions(const LumVector3& offset)
{
    if (offset == LumVector3{})
        return;
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        // The offset is subtracted, not added. The LOD position moves by the same amount so that
        // the two stay in step.
        m_pVertices[i].m_vPosition -= offset;
        m_pVertices[i].m_vLodPosition -= offset;
    }
}

void CNodeSkin::RestoreStoredPositions()
{
    // Each iteration touches only its own vertex and side record, which is what allows the loop to
    // run in parallel. Only the position is restored; normals and the LOD position stay as they
    // are.
    const int64_t n = m_uiNumVertices;
#pragma omp parallel for schedule(static) if (n > kParallelVertices)
    for (int64_t i = 0; i < n; ++i)
        m_pVertices[i].m_vPosition = m_pSideRecords[i].m_vStoredPosition;
}

// Reads the skin's slice of a shared buffer, from m_uiRenderFirstVertex up to but not including
// m_uiRenderEndVertex, back into vertices 0 onwards. Only position and occlusion are taken. If the
// slice does not fit the skin or the buffer, nothing is changed.
void CNodeSkin::CopyBackFromRenderVertices(const CSkinVertex* pBufferVertices, uint32_t uiBufferCount,
                                           float fBrightness, float fContrast, float fMinimum, float fMaximum)
{
    // An end before the first vertex must be rejected here, since the unsigned subtraction below
    // would turn it into a huge count.
    if (pBufferVertices == nullptr || uiBufferCount == 0 || m_uiRenderEndVertex < m_uiRenderFirstVertex)
        return;
    const uint32_t uiCount = m_uiRenderEndVertex - m_uiRenderFirstVertex;
    // The sum is made in 64 bits so that a large first vertex cannot wrap around and pass the
    // test.
    if (uiCount > m_uiNumVertices || uint64_t(m_uiRenderFirstVertex) + uiCount > uiBufferCount)
        return;
    const int64_t n = uiCount;
#pragma omp parallel for schedule(static) if (n > kParallelVertices)
    for (int64_t i = 0; i < n; ++i)
    {
        const CSkinVertex& src = pBufferVertices[m_uiRenderFirstVertex + i];
        m_pVertices[i].m_vPosition = src.m_vPosition;
        // Contrast scales around 0.5 after brightness is added, and the clamped result is then
        // mapped onto the range fMinimum to fMaximum. For example, occlusion 0.6 with brightness 0
        // and contrast 2 becomes 0.7, and a range of 0.2 to 1.0 turns that into 0.76.
        const float f = std::min(std::max((src.m_fOcclusion + fBrightness - 0.5f) * fContrast + 0.5f, 0.0f), 1.0f);
        m_pVertices[i].m_fOcclusion = fMinimum + (fMaximum - fMinimum) * f;
    }
}

// Blends each stored normal towards one computed from the triangles, then rebuilds the tangent
// frame around it. An fBlend of 0 keeps the old direction and 1 takes the computed one.
void CNodeSkin::ComputeNormals(float fBlend, bool bFlipTangent)
{
    fBlend = std::min(std::max(fBlend, 0.0f), 1.0f);
    std::vector<LumVector3> acc(m_uiNumVertices);
    for (uint32_t j = 0; j + 3 <= m_uiNumIndices; j += 3)
    {
        const uint32_t i0 = m_pIndices[j], i1 = m_pIndices[j + 1], i2 = m_pIndices[j + 2];
        if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
            continue;
        const LumVector3& p0 = m_pVertices[i0].m_vPosition;
        // The cross product is left unnormalised on purpose of weighting: its length is twice the
        // triangle's area, so large triangles pull the shared normal more than slivers do.
        const LumVector3 n = (m_pVertices[i1].m_vPosition - p0).Cross(m_pVertices[i2].m_vPosition - p0);
        acc[i0] += n;
        acc[i1] += n;
        acc[i2] += n;
    }
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        CSkinVertex& v = m_pVertices[i];
        const LumVector3 a = NormalizedOrSame(acc[i]);
        // A vertex without triangles has a zero a. Any blend below 1 merely shortens its normal,
        // and normalising restores it; a blend of exactly 1 leaves it zero.
        v.m_vNormal = NormalizedOrSame(v.m_vNormal + (a - v.m_vNormal) * fBlend);
        // The order matters here. The tangent comes from the old binormal and the new normal, and
        // the binormal is then rebuilt from both so that it is perpendicular to them. The old
        // tangent is never read.
        v.m_vTangent = NormalizedOrSame(v.m_vBinormal.Cross(v.m_vNormal));
        v.m_vBinormal = NormalizedOrSame(v.m_vNormal.Cross(v.m_vTangent));
        // Flipped last, so the binormal comes out the same whether or not the flag is set.
        if (bFlipTangent)
            v.m_vTangent = -v.m_vTangent;
    }
}

// --- winding and facing ---

void CNodeSkin::FlipWinding()
{
    // Swapping the last two corners reverses a triangle while keeping its first corner in place.
    for (uint32_t j = 0; j + 3 <= m_uiNumIndices; j += 3)
        std::swap(m_pIndices[j + 1], m_pIndices[j + 2]);
    // For a quad, swapping the second and fourth corners reverses it: a b c d becomes a d c b. The
    // a-c diagonal survives, so the quads still match triangles split by CopyIndices.
    for (uint32_t j = 0; j + 4 <= m_uiNumQuadIndices; j += 4)
        std::swap(m_pQuadIndices[j + 1], m_pQuadIndices[j + 3]);
}

// Normals and winding are turned together so that they keep agreeing on which side is the front. A
// skin without triangles is left alone, normals included.
void CNodeSkin::InvertFaces()
{
    if (m_uiNumVertices == 0 || m_uiNumIndices == 0)
        return;
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pVertices[i].m_vNormal = -m_pVertices[i].m_vNormal;
    FlipWinding();
}

// Reverses the triangles in a range of index positions, either unconditionally or, with bTest,
// when enough of them disagree with their vertex normals. pbFlipped reports only a flip decided by
// the test, so it is false after an unconditional one. Quad indices and normals are not touched.
void CNodeSkin::FixTriangleWinding(bool bTest, bool* pbFlipped, uint32_t uiFirst, uint32_t uiEnd)
{
    // uiEnd is exclusive, and 0 stands for the end of the index list.
    if (uiEnd == 0 || uiEnd > m_uiNumIndices)
        uiEnd = m_uiNumIndices;
    if (uiFirst > uiEnd)
        uiFirst = uiEnd;
    bool bFlip = true;
    if (bTest)
    {
        uint32_t uiWrong = 0;
        for (uint32_t j = uiFirst; j + 3 <= uiEnd; j += 3)
        {
            const uint32_t i0 = m_pIndices[j], i1 = m_pIndices[j + 1], i2 = m_pIndices[j + 2];
            if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
                continue;
            const CSkinVertex& a = m_pVertices[i0];
            const CSkinVertex& b = m_pVertices[i1];
            const CSkinVertex& c = m_pVertices[i2];
            const LumVector3 face = NormalizedOrSame((b.m_vPosition - a.m_vPosition).Cross(c.m_vPosition - a.m_vPosition));
            const LumVector3 n = NormalizedOrSame(a.m_vNormal + b.m_vNormal + c.m_vNormal);
            const float fLen = n.Length() * face.Length();
            // Degenerate triangles and normals that cancel out have no direction to compare, so
            // they cast no vote.
            if (fLen == 0.0f)
                continue;
            const float fCos = n.Dot(face) / fLen;
            // Rounding can push the cosine slightly outside -1 to 1, where acos returns NaN. The
            // two comparisons settle those cases before acos is called.
            if (fCos <= -1.0f || (fCos < 1.0f && std::acos(fCos) * 57.295776f > 90.0f))
                ++uiWrong;
        }
        // Three indices per triangle, halved, gives the divisor 6. A range of 12 indices holds
        // four triangles, so two wrong ones are enough to flip it.
        bFlip = uiWrong >= (uiEnd - uiFirst) / 6;
    }
    if (pbFlipped != nullptr)
        *pbFlipped = bTest && bFlip;
    if (bFlip)
        for (uint32_t j = uiFirst; j + 3 <= uiEnd; j += 3)
            std::swap(m_pIndices[j + 1], m_pIndices[j + 2]);
}

// Negating both normal and tangent leaves their cross product unchanged, so the binormal can stay
// as copied and the frame keeps its handedness.
void CNodeSkin::CopyInverted(const CNodeSkin& other)
{
    Assign(other);
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        m_pVertices[i].m_vNormal = -m_pVertices[i].m_vNormal;
        m_pVertices[i].m_vTangent = -m_pVertices[i].m_vTangent;
    }
    FlipWinding();
}

// Appends a reversed copy of the whole skin. The back needs its own vertices because its normals
// point the other way; a shared vertex can hold only one normal.
void CNodeSkin::MakeDoubleSided()
{
    if (m_uiNumVertices == 0 || m_uiNumIndices == 0)
        return;
    const uint32_t n = m_uiNumVertices, m = m_uiNumIndices;
    // With no quad array k is 0, which makes the quad copy empty and skips the quad steps below.
    const uint32_t k = m_pQuadIndices != nullptr ? m_uiNumQuadIndices : 0;
    // Everything is saved before the Reserve calls, and both halves are written back afterwards,
    // so nothing here depends on old contents surviving a reserve.
    const std::vector<CSkinVertex> vertices(m_pVertices, m_pVertices + n);
    const std::vector<CSkinSideRecord> sides(m_pSideRecords, m_pSideRecords + n);
    const std::vector<uint32_t> indices(m_pIndices, m_pIndices + m);
    const std::vector<uint32_t> quads(m_pQuadIndices, m_pQuadIndices + k);
    if (k > 0)
        ReserveQuadIndices(2 * k);
    ReserveVertices(2 * n);
    ReserveIndices(2 * m);
    for (uint32_t i = 0; i < n; ++i)
    {
        m_pVertices[i] = vertices[i];
        m_pVertices[n + i] = vertices[i];
        m_pVertices[n + i].m_vNormal = -vertices[i].m_vNormal;
        m_pSideRecords[i] = sides[i];
        m_pSideRecords[n + i] = sides[i];
    }
    for (uint32_t j = 0; j < m; ++j)
    {
        m_pIndices[j] = indices[j];
        // Adding n points the copy at the back vertices. With three vertices, triangle 0 1 2 gains
        // the copy 3 4 5, which the swap below turns into 3 5 4.
        m_pIndices[m + j] = indices[j] + n;
    }
    for (uint32_t j = 0; j < k; ++j)
    {
        m_pQuadIndices[j] = quads[j];
        m_pQuadIndices[k + j] = quads[j] + n;
    }
    // Starts at m, so only the appended half is reversed.
    for (uint32_t j = m; j + 3 <= 2 * m; j += 3)
        std::swap(m_pIndices[j + 1], m_pIndices[j + 2]);
    for (uint32_t j = k; j + 4 <= 2 * k; j += 4)
        std::swap(m_pQuadIndices[j + 1], m_pQuadIndices[j + 3]);
}

// --- filling a skin ---

void CNodeSkin::CopyVertices(const std::vector<CSkinVertex>& vecVertices)
{
    // The count follows from the reserve call, and any earlier vertices are replaced. Side records
    // are not written here.
    ReserveVertices(uint32_t(vecVertices.size()));
    if (!vecVertices.empty())
        std::memcpy(m_pVertices, vecVertices.data(), sizeof(CSkinVertex) * vecVertices.size());
}

// Takes four indices per quad and always produces triangles; the quads themselves are kept only on
// request. Leftover indices that do not make up a full quad are dropped.
void CNodeSkin::CopyIndices(const std::vector<uint32_t>& vecQuads, bool bKeepQuads)
{
    const uint32_t uiQuads = uint32_t(vecQuads.size() / 4);
    if (bKeepQuads)
    {
        ReserveQuadIndices(uiQuads * 4);
        if (uiQuads > 0)
            std::memcpy(m_pQuadIndices, vecQuads.data(), sizeof(uint32_t) * 4 * uiQuads);
    }
    else
        ClearQuadIndices(true);
    ReserveIndices(uiQuads * 6);
    for (uint32_t q = 0; q < uiQuads; ++q)
    {
        // Each quad is split along the diagonal from its first to its third corner: 5 6 7 8
        // becomes 5 6 7 and 5 7 8, both with the quad's winding.
        const uint32_t* s = &vecQuads[4 * q];
        uint32_t* d = m_pIndices + 6 * q;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[0];
        d[4] = s[2];
        d[5] = s[3];
    }
}

// Adds to what the skin already holds. The new indices are copied without an offset, so they must
// already count from the start of the combined vertex array: the first appended vertex is number
// n.
void CNodeSkin::AppendGeometry(const std::vector<CSkinVertex>& vecVertices, const std::vector<uint32_t>& vecIndices)
{
    const uint32_t n = m_uiNumVertices, m = m_uiNumIndices;
    const uint32_t uiNewVertices = n + uint32_t(vecVertices.size());
    // Existing contents are saved and restored only when the array has to grow. Otherwise the
    // spare capacity is used and raising the count is enough.
    if (uiNewVertices > m_uiVertexCapacity)
    {
        const std::vector<CSkinVertex> vertices(m_pVertices, m_pVertices + n);
        const std::vector<CSkinSideRecord> sides(m_pSideRecords, m_pSideRecords + n);
        ReserveVertices(uiNewVertices);
        std::copy(vertices.begin(), vertices.end(), m_pVertices);
        std::copy(sides.begin(), sides.end(), m_pSideRecords);
    }
    else
        m_uiNumVertices = uiNewVertices;
    for (size_t i = 0; i < vecVertices.size(); ++i)
    {
        m_pVertices[n + i] = vecVertices[i];
        // Spare slots may still hold records from earlier use, so each new vertex gets a default
        // one.
        m_pSideRecords[n + i] = CSkinSideRecord();
    }

    const uint32_t uiNewIndices = m + uint32_t(vecIndices.size());
    if (uiNewIndices > m_uiIndexCapacity)
    {
        const std::vector<uint32_t> indices(m_pIndices, m_pIndices + m);
        ReserveIndices(uiNewIndices);
        std::copy(indices.begin(), indices.end(), m_pIndices);
    }
    else
        m_uiNumIndices = uiNewIndices;
    std::copy(vecIndices.begin(), vecIndices.end(), m_pIndices + m);
}

// --- render copy ---

void CNodeSkin::FillRenderVertices(CSkinVertex* pOut, LumBoundingBox& box, int32_t nId, bool bUseAlternate)
{
    // This also changes the skin: anchor, occlusion and id are stored in its own vertices before
    // the copy is made. The side record's occlusion replaces the vertex's own. pOut must have room
    // for every vertex.
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
    {
        CSkinVertex& v = m_pVertices[i];
        if (!m_bNoAnchor)
            v.m_vAnchor = m_vAnchor;
        v.m_fOcclusion = m_pSideRecords[i].m_fOcclusion;
        v.m_uiVertexId = uint32_t(nId);
        pOut[i] = v;
        // Only the copy is shifted; the skin's own position stays as it was.
        if (m_bSubtractAnchorInRender)
            pOut[i].m_vPosition = v.m_vPosition - m_vAnchor;
        if (bUseAlternate)
        {
            // The alternate coordinates travel in the copy's binormal, so a reader of the buffer
            // must not treat it as a direction in this mode.
            pOut[i].m_vBinormal.x = m_pSideRecords[i].m_afAlternateCoords[0];
            pOut[i].m_vBinormal.y = m_pSideRecords[i].m_afAlternateCoords[1];
            pOut[i].m_vBinormal.z = 0.0f;
        }
    }
    // Uses the stored bounds as they are; they are not recomputed from the positions just copied.
    if (m_boxBounds.IsValid())
        box.GrowToInclude(m_boxBounds);
}

// --- searches ---

bool CNodeSkin::IntersectTriangles(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, bool bAnchored) const
{
    const LumVector3 offset = bAnchored ? m_vAnchor : LumVector3{};
    float fBest = FLT_MAX;
    float afW[3] = {0.0f, 0.0f, 0.0f};
    uint32_t uiBest = 0xFFFFFFFFu;
    for (uint32_t j = 0; j + 3 <= m_uiNumIndices; j += 3)
    {
        const uint32_t i0 = m_pIndices[j], i1 = m_pIndices[j + 1], i2 = m_pIndices[j + 2];
        if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
            continue;
        const LumVector3 p0 = m_pVertices[i0].m_vPosition + offset;
        const LumVector3 p1 = m_pVertices[i1].m_vPosition + offset;
        const LumVector3 p2 = m_pVertices[i2].m_vPosition + offset;
        float t, u, v;
        // Corners reversed: the test accepts rays that meet the triangle from behind.
        if (!IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, p2, p1, p0, t, u, v))
            continue;
        // Hits behind the origin are ignored. The strict comparison keeps the earlier triangle
        // when two are equally far.
        if (t >= 0.0f && t < fBest)
        {
            fBest = t;
            // The weights follow the reversed corner order: v belongs to p0, u to p1 and the rest
            // to p2. With u = 0.2 and v = 0.3 the corners weigh 0.3, 0.2 and 0.5.
            afW[0] = v;
            afW[1] = u;
            afW[2] = 1.0f - u - v;
            uiBest = j;
        }
    }
    if (uiBest == 0xFFFFFFFFu)
        return false;
    const CSkinVertex* v[3] = {&m_pVertices[m_pIndices[uiBest]], &m_pVertices[m_pIndices[uiBest + 1]],
                               &m_pVertices[m_pIndices[uiBest + 2]]};
    SkinHitBlend::BlendHitVertex(out, v, afW, offset, false, *v[2]);
    const CSkinSideRecord* s[3] = {&m_pSideRecords[m_pIndices[uiBest]], &m_pSideRecords[m_pIndices[uiBest + 1]],
                                   &m_pSideRecords[m_pIndices[uiBest + 2]]};
    for (int k = 0; k < 2; ++k)
    {
        hit.m_afTexCoords[k] = s[0]->m_afTexCoords[k] * afW[0] + s[1]->m_afTexCoords[k] * afW[1] +
                               s[2]->m_afTexCoords[k] * afW[2];
        hit.m_afSurfaceCoords[k] = s[0]->m_afSurfaceCoords[k] * afW[0] + s[1]->m_afSurfaceCoords[k] * afW[1] +
                                   s[2]->m_afSurfaceCoords[k] * afW[2];
    }
    return true;
}

// Finds the nearest hit from index position uiFirst onwards, with the corners in stored order.
// fStopDistance matters only with bStopEarly, and an fFacingLimit of 1 or more turns the facing
// test off. On a miss, out, hit and fDistance are left untouched.
bool CNodeSkin::WalkTriangles(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, float& fDistance,
                              float fStopDistance, uint32_t uiFirst, bool bAnchored, bool bStopEarly,
                              float fFacingLimit) const
{
    const LumVector3 offset = bAnchored ? m_vAnchor : LumVector3{};
    float fBest = FLT_MAX;
    float afW[3] = {0.0f, 0.0f, 0.0f};
    uint32_t uiBest = 0xFFFFFFFFu;
    // A 64-bit counter keeps j + 3 from wrapping when uiFirst is close to the 32-bit maximum.
    for (uint64_t j = uiFirst; j + 3 <= m_uiNumIndices; j += 3)
    {
        const uint32_t i0 = m_pIndices[j], i1 = m_pIndices[j + 1], i2 = m_pIndices[j + 2];
        if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
            continue;
        const LumVector3 p0 = m_pVertices[i0].m_vPosition + offset;
        const LumVector3 p1 = m_pVertices[i1].m_vPosition + offset;
        const LumVector3 p2 = m_pVertices[i2].m_vPosition + offset;
        float t, u, v;
        if (!IntersectRayTriangle(ray.m_vecOrigin, ray.m_vecDirection, p0, p1, p2, t, u, v))
            continue;
        if (!(t >= 0.0f && t < fBest))
            continue;
        // The facing test comes before the hit is recorded, so a rejected triangle cannot hide an
        // accepted one further away. A limit of 0 accepts only triangles whose averaged normal
        // points against the ray.
        if (fFacingLimit < 1.0f)
        {
            const LumVector3 n = NormalizedOrSame(
                (m_pVertices[i0].m_vNormal + m_pVertices[i1].m_vNormal + m_pVertices[i2].m_vNormal) * 0.33333334f);
            if (!(n.Dot(ray.m_vecDirection) < fFacingLimit))
                continue;
        }
        fBest = t;
        afW[0] = 1.0f - u - v;
        afW[1] = u;
        afW[2] = v;
        uiBest = uint32_t(j);
        // Ends at the first accepted hit closer than fStopDistance, which need not be the nearest
        // one.
        if (bStopEarly && t < fStopDistance)
            break;
    }
    if (uiBest == 0xFFFFFFFFu)
        return false;
    fDistance = fBest;
    BlendWalkHit(uiBest, afW, bAnchored, out, hit);
    return true;
}

// uiTriangle is the position of the triangle's first index, not a triangle number. bAnchored must
// match the search that produced the weights, or the blended position is off by the anchor.
void CNodeSkin::BlendWalkHit(uint32_t uiTriangle, const float (&afW)[3], bool bAnchored, CSkinVertex& out,
                             SSkinHitRecord& hit) const
{
    const LumVector3 offset = bAnchored ? m_vAnchor : LumVector3{};
    SkinHitBlend::BlendWalkHitAt(m_pIndices, m_pVertices, m_pSideRecords, offset, uiTriangle, afW, out, hit);
}

// Tests every triangle and returns the position of the nearest one's first index, or -1. With -1,
// closest is not written and fDistance is the square root of FLT_MAX. Positions are used without
// the anchor, so p must be in the same space.
int32_t CNodeSkin::ClosestTriangle(const LumVector3& p, LumVector3& closest, float& fDistance, bool bBothSides) const
{
    float fBest = FLT_MAX;
    int32_t nBest = -1;
    for (uint32_t j = 0; j + 3 <= m_uiNumIndices; j += 3)
    {
        const uint32_t i0 = m_pIndices[j], i1 = m_pIndices[j + 1], i2 = m_pIndices[j + 2];
        if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
            continue;
        const LumVector3& p0 = m_pVertices[i0].m_vPosition;
        const LumVector3& p1 = m_pVertices[i1].m_vPosition;
        const LumVector3& p2 = m_pVertices[i2].m_vPosition;
        // Skips triangles that have p behind them. For a triangle at z = 0 with normal +z and p at
        // z = -1, p0 - p has z = 1, the dot product is positive and the triangle is passed over.
        if (!bBothSides && (p1 - p0).Cross(p2 - p0).Normalized().Dot(p0 - p) > 0.0f)
            continue;
        LumVector3 q;
        ClosestPointOnTriangle(q, p0, p1, p2, p);
        const LumVector3 d = q - p;
        const float fSq = d.Dot(d);
        if (fSq < fBest)
        {
            fBest = fSq;
            nBest = int32_t(j);
            closest = q;
        }
    }
    fDistance = std::sqrt(fBest);
    return nBest;
}

void CNodeSkin::BuildTriangleCache()
{
    if (m_pTriangleCache == nullptr)
        m_pTriangleCache = new STriangleCache;
    STriangleCache& cache = *m_pTriangleCache;
    const size_t n = m_uiNumIndices / 3;
    // Every triangle gets an entry, even one with bad indices, so entry t always belongs to the
    // triangle starting at index 3 * t. The values are a snapshot of the positions at build time.
    cache.m_vecPlanes.assign(n, LumVector4{0.0f, 0.0f, 1.0f, 0.0f});
    cache.m_vecNormals.assign(n, LumVector3{});
    cache.m_vecFirstEdges.assign(n, LumVector3{});
    cache.m_vecSecondEdges.assign(n, LumVector3{});
    for (size_t t = 0; t < n; ++t)
    {
        const uint32_t i0 = m_pIndices[3 * t], i1 = m_pIndices[3 * t + 1], i2 = m_pIndices[3 * t + 2];
        if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
            continue;
        const LumVector3& p0 = m_pVertices[i0].m_vPosition;
        const LumVector3& p1 = m_pVertices[i1].m_vPosition;
        const LumVector3& p2 = m_pVertices[i2].m_vPosition;
        LumVector4& plane = cache.m_vecPlanes[t];
        PlaneFromPoints(&plane.x, p0, p1, p2);
        cache.m_vecNormals[t] = {plane.x, plane.y, plane.z};
        cache.m_vecFirstEdges[t] = p1 - p0;
        cache.m_vecSecondEdges[t] = p2 - p0;
    }
}

int32_t CNodeSkin::ClosestTriangleCached(const LumVector3& p, LumVector3& closest, float& fDistance, bool bBothSides)
{
    const size_t n = m_uiNumIndices / 3;
    // Only a missing cache or a changed triangle count triggers a rebuild; moved vertices with the
    // same count do not. Because this may write the cache, the method is not const.
    if (m_pTriangleCache == nullptr || m_pTriangleCache->m_vecPlanes.size() != n)
        BuildTriangleCache();
    const STriangleCache& cache = *m_pTriangleCache;
    float fBest = FLT_MAX;
    int32_t nBest = -1;
    for (size_t t = 0; t < n; ++t)
    {
        const uint32_t i0 = m_pIndices[3 * t], i1 = m_pIndices[3 * t + 1], i2 = m_pIndices[3 * t + 2];
        if (i0 >= m_uiNumVertices || i1 >= m_uiNumVertices || i2 >= m_uiNumVertices)
            continue;
        const LumVector3& p0 = m_pVertices[i0].m_vPosition;
        const LumVector3& nrm = cache.m_vecNormals[t];
        if (!bBothSides && (p0 - p).Dot(nrm) > 0.0f)
            continue;
        const LumVector4& plane = cache.m_vecPlanes[t];
        const float fPlane = LumVector3{plane.x, plane.y, plane.z}.Dot(p) + plane.w;
        // No point of a triangle is closer than its plane, so a plane already beyond the best
        // distance rules the triangle out cheaply. With a best squared distance of 4, a plane 3
        // away gives 9 and is skipped. The slack keeps rounding from discarding a near tie.
        if (fPlane * fPlane > WithRoundingSlack(fBest))
            continue;
        LumVector3 q;
        ClosestPointOnTriangleVoronoi(q, p0, m_pVertices[i1].m_vPosition, m_pVertices[i2].m_vPosition,
                                      cache.m_vecFirstEdges[t], cache.m_vecSecondEdges[t], p);
        const LumVector3 d = q - p;
        const float fSq = d.Dot(d);
        if (fSq < fBest)
        {
            fBest = fSq;
            // Converted back to an index position so that the result means the same as in
            // ClosestTriangle.
            nBest = int32_t(3 * t);
            closest = q;
        }
    }
    fDistance = std::sqrt(fBest);
    return nBest;
}

// Prefers the octree when one has been built and otherwise falls back to the cached scan.
int32_t CNodeSkin::ClosestTriangleFast(const LumVector3& p, LumVector3& closest, float& fDistance, bool bBothSides)
{
    if (m_pOctree != nullptr)
        return int32_t(m_pOctree->ClosestTriangle(p, closest, fDistance, bBothSides));
    return ClosestTriangleCached(p, closest, fDistance, bBothSides);
}

// The skin owns the octree, so a previous one is deleted first. Leaves are collected only after
// all triangles have been added.
void CNodeSkin::BuildOctree(const LumBoundingBox& box)
{
    delete m_pOctree;
    m_pOctree = new COctree(this, box);
    for (uint32_t j = 0; j + 3 <= m_uiNumIndices; j += 3)
        m_pOctree->AddTriangle(j, 0);
    m_pOctree->CollectLeaves();
}

// Without an octree this reports a miss; unlike ClosestTriangleFast, it does not fall back to a
// scan.
bool CNodeSkin::IntersectOctree(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, float& fDistance,
                                bool bTwoSided) const
{
    return m_pOctree != nullptr && m_pOctree->IntersectRay(ray, out, hit, fDistance, bTwoSided);
}

// Without an octree, vecHits is left exactly as the caller passed it.
void CNodeSkin::QueryOctree(const SLumRay& ray, std::vector<SOctreeHit>& vecHits, bool bTwoSided) const
{
    if (m_pOctree != nullptr)
        m_pOctree->CollectRayHits(ray, vecHits, bTwoSided);
}
