#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/SkinVertex.h"

namespace {

// ClaimLines zeroes exactly its range, whatever the range's first byte and length do to the
// eight-byte steps in between: the bytes around it keep their values.
TEST(CachePrefetch, ClaimLinesZeroesTheRangeAlone)
{
    struct SCase
    {
        size_t uOffset;
        size_t uBytes;
    };
    const SCase aCases[] = {
        {0, 0},
        {3, 0},
        {1, 1},
        {5, 3},
        {7, 1},
        {1, 7},
        {0, 8},
        {3, 8},
        {4, 12},
        {8, 16},
        {2, 29},
        {6, 64},
        {1, 127},
        {16, sizeof(CSkinVertex) * 3},
        {20, sizeof(CSkinSideRecord) * 5},
    };
    constexpr unsigned char kMark = 0xA5;
    for (const SCase& c : aCases)
    {
        // Eight-byte aligned storage, so that the offsets are what they say.
        std::vector<uint64_t> vWords((c.uOffset + c.uBytes + 16 + 7) / 8 + 1);
        auto* pBytes = reinterpret_cast<unsigned char*>(vWords.data());
        const size_t uSize = vWords.size() * 8;
        for (size_t i = 0; i < uSize; ++i)
            pBytes[i] = kMark;
        CachePrefetch::ClaimLines(pBytes + c.uOffset, c.uBytes);
        for (size_t i = 0; i < uSize; ++i)
        {
            const bool bInside = i >= c.uOffset && i < c.uOffset + c.uBytes;
            ASSERT_EQ(pBytes[i], bInside ? 0 : kMark)
                << "offset " << c.uOffset << ", " << c.uBytes << " bytes, byte " << i;
        }
    }
}

// ClaimElements counts elements, not bytes: a vertex block's first records zeroed, the next one
// untouched.
TEST(CachePrefetch, ClaimElementsZeroesWholeElements)
{
    std::vector<CSkinVertex> vVertices(4);
    vVertices[3].m_vPosition = LumVector3{1.0f, 2.0f, 3.0f};
    CachePrefetch::ClaimElements(vVertices.data(), 3);
    for (size_t i = 0; i < 3; ++i)
        for (int w = 0; w < CSkinVertex::kWordCount; ++w)
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(&vVertices[i])[w], 0u) << "vertex " << i << ", word " << w;
    EXPECT_EQ(vVertices[3].m_vPosition, (LumVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(vVertices[3].m_fOcclusion, CSkinVertex().m_fOcclusion);
}

}  // namespace
