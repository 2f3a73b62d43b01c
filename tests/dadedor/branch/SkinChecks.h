#pragma once
// Checks that every built branch skin must pass: rings of at least four vertices laid out in
// spine order, closed seams, finite vertices, the expected triangle count, and triangles with
// area that face along their vertex normals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dadedor/branch/BranchLodRecord.h"

inline bool Finite(const LumVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Checks what every built skin must satisfy; triangles whose corners all lie on rings of
// non-zero radius must have area and face along their normals. bWelded: the first ring lies on
// the parent's surface and takes its normals, so the strip from it is not held to its normals.
inline void ExpectSoundSkin(const SBranchLodRecord& record, bool bQuads, bool bWelded = false)
{
    const SpineVertexList& spine = record.m_vSpine;
    const CNodeSkin& skin = record.m_cSkin;
    ASSERT_GE(spine.size(), 2u);
    uint32_t uiNext = 0;
    uint64_t uiExpectedTriangles = 0;
    for (size_t j = 0; j < spine.size(); ++j)
    {
        const SSpineVertex& v = spine[j];
        ASSERT_GE(v.m_nRingCount, 4) << j;
        ASSERT_EQ(static_cast<uint32_t>(v.m_nRingStart), uiNext) << j;
        uiNext += static_cast<uint32_t>(v.m_nRingCount);
        const CSkinVertex& first = skin.m_pVertices[v.m_nRingStart];
        const CSkinVertex& last = skin.m_pVertices[v.m_nRingStart + v.m_nRingCount - 1];
        EXPECT_EQ(first.m_vPosition, last.m_vPosition) << "seam of ring " << j;
        EXPECT_EQ(first.m_afTexCoords[1], last.m_afTexCoords[1]) << "seam V of ring " << j;
        if (j + 1 < spine.size())
        {
            const int a = v.m_nRingCount, b = spine[j + 1].m_nRingCount;
            uiExpectedTriangles += bQuads ? 2u * static_cast<uint64_t>((std::max(a, b) - std::min(a, b)) / 2 +
                                                                      std::min(a, b) - 1)
                                          : static_cast<uint64_t>(a + b - 2);
        }
    }
    ASSERT_EQ(skin.m_uiNumVertices, uiNext);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        const CSkinVertex& v = skin.m_pVertices[i];
        ASSERT_TRUE(Finite(v.m_vPosition) && Finite(v.m_vNormal) && Finite(v.m_vTangent) && Finite(v.m_vBinormal)) << i;
        ASSERT_TRUE(std::isfinite(v.m_afTexCoords[0]) && std::isfinite(v.m_afTexCoords[1])) << i;
    }
    ASSERT_EQ(skin.m_uiNumIndices, 3 * uiExpectedTriangles);
    // Which ring each vertex belongs to, to skip triangles touching a point-sized ring.
    std::vector<float> vRadius(skin.m_uiNumVertices);
    for (const SSpineVertex& v : spine)
        for (int i = 0; i < v.m_nRingCount; ++i)
            vRadius[v.m_nRingStart + i] = v.m_fRadius;
    for (uint32_t t = 0; t < skin.m_uiNumIndices; t += 3)
    {
        const uint32_t i0 = skin.m_pIndices[t], i1 = skin.m_pIndices[t + 1], i2 = skin.m_pIndices[t + 2];
        ASSERT_LT(std::max(i0, std::max(i1, i2)), skin.m_uiNumVertices);
        if (bQuads && (i0 == i1 || i1 == i2 || i0 == i2))
            continue;
        ASSERT_TRUE(i0 != i1 && i1 != i2 && i0 != i2) << "triangle " << t / 3;
        if (vRadius[i0] <= 0.0f || vRadius[i1] <= 0.0f || vRadius[i2] <= 0.0f)
            continue;
        const LumVector3 p0 = skin.m_pVertices[i0].m_vPosition, p1 = skin.m_pVertices[i1].m_vPosition,
                         p2 = skin.m_pVertices[i2].m_vPosition;
        const LumVector3 n = (p1 - p0).Cross(p2 - p0);
        if (bQuads && n.Length() < 1e-9f)
            continue;  // the flat sliver of a three-on-one quad
        ASSERT_GT(n.Length(), 0.0f) << "zero area triangle " << t / 3;
        if (bWelded && std::min(i0, std::min(i1, i2)) < static_cast<uint32_t>(spine.front().m_nRingCount))
            continue;
        const LumVector3 mean = skin.m_pVertices[i0].m_vNormal + skin.m_pVertices[i1].m_vNormal + skin.m_pVertices[i2].m_vNormal;
        EXPECT_GT(n.Dot(mean), 0.0f) << "triangle " << t / 3 << " faces against its normals";
    }
}

