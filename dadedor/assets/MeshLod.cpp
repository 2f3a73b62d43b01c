/*
 * Holds the basic operations of one mesh level that need no file access: merging vertices, growing
 * boxes, checking indices and converting between quads and triangles. A file reader passes each
 * corner through the vertex map, which appends new records and returns the indices that form the
 * triangle list. SyncFaceLists then decides which of the two face lists is the source and derives
 * the other from it. All of it works directly on the level's own vectors, so an index list makes
 * sense only together with the vertex vector it was built for.
 */
#include "dadedor/assets/MeshLod.h"

#include <cmath>
#include <cstring>

bool SMeshVertexLess::operator()(const SMeshVertex& a, const SMeshVertex& b) const
{
    // Position, normal, texture coordinate, second pair: floats 0..15; colour: 16..18.
    const float* pa = a.Data();
    const float* pb = b.Data();
    for (int i = 0; i < 19; ++i)
    {
        if (i >= 6 && i < 12)
            continue;  // binormal and tangent take no part
        if (pa[i] < pb[i])
            return true;
        if (pb[i] < pa[i])
            return false;
    }
    return false;
}

namespace {
// Floats 0..5 (position, normal), 12..15 (texture coordinates), 16..18 (colour).
constexpr int kIdentityFloats[13] = {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17, 18};
} // namespace

bool CMeshVertexIndexMap::SKey::operator==(const SKey& o) const
{
    // Compared value by value and not as bytes, because +0 and -0 differ in their bits but must
    // count as equal.
    for (int i = 0; i < 13; ++i)
        if (!(m_af[i] == o.m_af[i]))
            return false;
    return true;
}

size_t CMeshVertexIndexMap::SKeyHash::operator()(const SKey& k) const
{
    uint64_t h = 1469598103934665603ull;
    for (float f : k.m_af)
    {
        if (f == 0.0f)
            f = 0.0f;  // -0 hashes as +0, since the two compare equal
        uint32_t u;
        std::memcpy(&u, &f, 4);
        h = (h ^ u) * 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
}

uint32_t CMeshVertexIndexMap::Add(const SMeshVertex& v, std::vector<SMeshVertex>& vertices)
{
    SKey key;
    for (int i = 0; i < 13; ++i)
        key.m_af[i] = v.Data()[kIdentityFloats[i]];
    // The candidate index is the size before the append, and emplace ignores it when the key is
    // already there. Corners A, B, A added to an empty vector give 0, 1, 0. Values outside the
    // key, such as the tangent, stay those of the first record.
    const auto result = m_map.emplace(key, static_cast<uint32_t>(vertices.size()));
    if (result.second)
        vertices.push_back(v);
    return result.first->second;
}

SMeshLod::SMeshLod()
{
    ResetBox(m_afExtents);
    ResetBox(m_afOrigExtents);
}

void SMeshLod::ResetBox(float afBox[6])
{
    for (int i = 0; i < 3; ++i)
    {
        afBox[i] = FLT_MAX;
        afBox[i + 3] = -FLT_MAX;
    }
}

void SMeshLod::GrowBox(float afBox[6], const float afPoint[3])
{
    // The two tests are independent because the first point put into an empty box has to set both
    // the minimum and the maximum.
    for (int i = 0; i < 3; ++i)
    {
        if (afPoint[i] < afBox[i])
            afBox[i] = afPoint[i];
        if (afPoint[i] > afBox[i + 3])
            afBox[i + 3] = afPoint[i];
    }
}

bool SMeshLod::IsRealBox(const float afBox[6])
{
    for (int i = 0; i < 3; ++i)
    {
        if (afBox[i] == FLT_MAX || afBox[i + 3] == -FLT_MAX || afBox[i] > afBox[i + 3])
            return false;
    }
    return true;
}

bool SMeshLod::IndicesInRange() const
{
    const size_t n = m_vVertices.size();
    for (uint32_t i : m_vIndices)
        if (i >= n)
            return false;
    for (uint32_t i : m_vQuadIndices)
        if (i >= n)
            return false;
    return true;
}

void SMeshLod::ComputeNormalizedRadii()
{
    m_vNormalizedRadii.clear();
    if (m_vVertices.empty())
        return;
    m_vNormalizedRadii.resize(m_vVertices.size());
    float fLargest = 0.0f;
    for (size_t i = 0; i < m_vVertices.size(); ++i)
    {
        const float* p = m_vVertices[i].m_afPosition;
        const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        m_vNormalizedRadii[i] = r;
        if (r > fLargest)
            fLargest = r;
    }
    // When every vertex lies at the origin the radii stay 0 and the division by zero is avoided.
    // Otherwise distances 5 and 10 become 0.5 and 1.
    if (fLargest > 0.0f)
    {
        for (float& r : m_vNormalizedRadii)
            r /= fLargest;
    }
}

SMeshLod& SMeshLod::CopyFrom(const SMeshLod& other)
{
    // Without this test, copying a level onto itself would drop its own search mesh.
    if (&other == this)
        return *this;
    *this = other;
    m_pSearchMesh.reset();
    return *this;
}

void SMeshLod::AppendTrianglesFromQuads()
{
    m_vIndices.reserve(m_vIndices.size() + m_vQuadIndices.size() * 3 / 4 + 1);
    for (size_t q = 0; q + 3 < m_vQuadIndices.size(); q += 4)
    {
        const uint32_t a = m_vQuadIndices[q], b = m_vQuadIndices[q + 1];
        const uint32_t c = m_vQuadIndices[q + 2], d = m_vQuadIndices[q + 3];
        // A lone triangle stored as (4, 5, 6, 6) gives (4, 5, 6) here, and the second test then
        // drops (5, 6, 6).
        if (a != b && b != d && a != d)
            m_vIndices.insert(m_vIndices.end(), {a, b, d});
        if (b != c && c != d && b != d)
            m_vIndices.insert(m_vIndices.end(), {b, c, d});
    }
}

void SMeshLod::SyncFaceLists(bool bKeepQuads)
{
    if (!bKeepQuads && !m_vIndices.empty() && !m_vQuadIndices.empty())
    {
        std::vector<uint32_t> vRead;
        // The quads read are set aside first, because BuildQuadsFromTriangles replaces the list.
        // Clearing the triangles afterwards sends control into the branch below that rebuilds them
        // from all quads.
        vRead.swap(m_vQuadIndices);
        BuildQuadsFromTriangles();
        m_vQuadIndices.insert(m_vQuadIndices.end(), vRead.begin(), vRead.end());
        m_vIndices.clear();
    }
    if (m_vIndices.empty())
        AppendTrianglesFromQuads();
    else if (m_vQuadIndices.empty())
        BuildQuadsFromTriangles();
}
