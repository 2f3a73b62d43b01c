// The packed form of a skin gives back every word of every vertex and side record.
#include <cstring>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinMemory.h"
#include "tests/support/TestFixtures.h"

namespace {

using NodeSkinPackedTest = SylvaTest;

// The bytes of the vertices and side records in use.
std::vector<unsigned char> VertexBytes(const CNodeSkin& skin)
{
    std::vector<unsigned char> v(size_t(skin.m_uiNumVertices) * (sizeof(CSkinVertex) + sizeof(CSkinSideRecord)));
    if (skin.m_uiNumVertices == 0)
        return v;
    std::memcpy(v.data(), skin.m_pVertices, sizeof(CSkinVertex) * skin.m_uiNumVertices);
    std::memcpy(v.data() + sizeof(CSkinVertex) * skin.m_uiNumVertices, skin.m_pSideRecords,
                sizeof(CSkinSideRecord) * skin.m_uiNumVertices);
    return v;
}

// A skin of n vertices as a branch skin is made: positions, frames and texture coordinates vary,
// the LOD position and the side record's coordinates repeat them, the rest is alike; with
// bScattered every word of every vertex differs (NaN patterns and the pointer words too).
void MakeSkin(CNodeSkin& skin, uint32_t n, bool bScattered)
{
    skin.ReserveVertices(n);
    uint32_t uiState = 12345u;
    for (uint32_t i = 0; i < n; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        CSkinSideRecord& side = skin.m_pSideRecords[i];
        v.m_vPosition = {float(i), 0.5f * float(i), -float(i)};
        v.m_vNormal = {0.0f, 1.0f / float(i + 1), 1.0f};
        v.m_vTangent = {1.0f, 0.0f, float(i % 7)};
        v.m_afTexCoords[0] = 0.25f * float(i);
        v.m_afTexCoords[1] = 1.0f;
        v.m_vLodPosition = v.m_vPosition;
        v.m_uiVertexId = 77;
        v.m_uiColor = 0xFF8040C0u;
        side.m_afTexCoords[0] = v.m_afTexCoords[0];
        side.m_afTexCoords[1] = v.m_afTexCoords[1];
        side.m_nBoneId = 3;
        if (bScattered)
        {
            for (int w = 0; w < CSkinVertex::kWordCount; ++w)
            {
                uiState = uiState * 214013u + 2531011u;
                std::memcpy(reinterpret_cast<unsigned char*>(&v) + 4 * w, &uiState, 4);
            }
            for (int w = 0; w < CSkinSideRecord::kWordCount; ++w)
            {
                uiState = uiState * 214013u + 2531011u;
                std::memcpy(reinterpret_cast<unsigned char*>(&side) + 4 * w, &uiState, 4);
            }
        }
    }
    skin.ReserveIndices(3);
    skin.m_pIndices[0] = 0;
    skin.m_pIndices[1] = n > 1 ? 1 : 0;
    skin.m_pIndices[2] = n > 2 ? 2 : 0;
}

}  // namespace

TEST_F(NodeSkinPackedTest, PackAndUnpackGiveBackEveryWord)
{
    struct SCase
    {
        const char* m_pName;
        uint32_t m_uiVertices;
        bool m_bScattered;
        bool m_bPacks;  // the packed form is smaller than the block
    };
    const SCase aCases[] = {{"one vertex", 1, false, false},
                            {"branch-like", 500, false, true},
                            {"every word differs", 300, true, false}};
    // The branch-like skin packs into its 14 varying words and the header.
    static_assert(sizeof(CSkinVertex) + sizeof(CSkinSideRecord) == 244, "the block holds 244 bytes a vertex");
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        CNodeSkin skin;
        MakeSkin(skin, c.m_uiVertices, c.m_bScattered);
        const std::vector<unsigned char> before = VertexBytes(skin);
        const float fWord11 = skin.GetVertexWord(c.m_uiVertices - 1, 11);
        const float fWord47 = skin.GetVertexWord(c.m_uiVertices - 1, 47);
        const size_t uHeld = GetSkinMemoryInUse();

        skin.Pack();
        ASSERT_EQ(skin.IsPacked(), c.m_bPacks);
        if (!c.m_bPacks)
        {
            EXPECT_TRUE(VertexBytes(skin) == before);
            EXPECT_EQ(GetSkinMemoryInUse(), uHeld);
            continue;
        }
        // Readers see a skin without vertices; the triangles stay.
        EXPECT_EQ(skin.m_uiNumVertices, 0u);
        EXPECT_EQ(skin.m_uiVertexCapacity, 0u);
        EXPECT_EQ(skin.m_pVertices, nullptr);
        EXPECT_EQ(skin.m_pSideRecords, nullptr);
        EXPECT_EQ(skin.m_uiNumIndices, 3u);
        EXPECT_EQ(skin.GetVertexCountAnyForm(), c.m_uiVertices);
        EXPECT_LT(GetSkinMemoryInUse(), uHeld);
        // Words read through the packed form, bit for bit.
        const float fPacked11 = skin.GetVertexWord(c.m_uiVertices - 1, 11);
        const float fPacked47 = skin.GetVertexWord(c.m_uiVertices - 1, 47);
        EXPECT_EQ(std::memcmp(&fPacked11, &fWord11, 4), 0);
        EXPECT_EQ(std::memcmp(&fPacked47, &fWord47, 4), 0);

        // A copy of a packed skin is packed and unpacks alike.
        CNodeSkin copy(skin);
        EXPECT_TRUE(copy.IsPacked());
        skin.Unpack();
        copy.Unpack();
        EXPECT_FALSE(skin.IsPacked());
        EXPECT_EQ(skin.m_uiNumVertices, c.m_uiVertices);
        EXPECT_TRUE(VertexBytes(skin) == before);
        EXPECT_TRUE(VertexBytes(copy) == before);
    }
}

// A skin built again, emptied or reset drops its packed form: nothing stale comes back.
TEST_F(NodeSkinPackedTest, GrowthClearAndResetDropThePackedForm)
{
    const size_t uStart = GetSkinMemoryInUse();
    for (int nCase = 0; nCase < 4; ++nCase)
    {
        SCOPED_TRACE(nCase);
        CNodeSkin skin;
        MakeSkin(skin, 40, false);
        skin.Pack();
        ASSERT_TRUE(skin.IsPacked());
        if (nCase == 0)
            skin.ReserveVertices(5);
        else if (nCase == 1)
            skin.ReserveVerticesForOverwrite(0);
        else if (nCase == 2)
            skin.ClearVertices(false);
        else
            skin.ResetCounts();
        EXPECT_FALSE(skin.IsPacked());
        EXPECT_EQ(skin.GetVertexCountAnyForm(), nCase == 0 ? 5u : 0u);
        skin.Unpack();  // nothing to give back
        EXPECT_EQ(skin.GetVertexCountAnyForm(), nCase == 0 ? 5u : 0u);
    }
    EXPECT_EQ(GetSkinMemoryInUse(), uStart);
}

// Packed forms live in slabs of their own: freeing every packed skin hands the slabs back (one
// open slab may stay), whatever the order, and a packed form larger than a slab unpacks alike.
TEST_F(NodeSkinPackedTest, FreedPackedSkinsGiveTheirSlabsBack)
{
    const size_t uMappedBefore = GetLastingSkinMemoryMapped();
    const size_t uHeldBefore = GetSkinMemoryInUse();
    // 600 skins of 500 vertices (about 12 KB packed each: several slabs) and one of 80,000
    // vertices (about 2 MB packed, more than a slab).
    std::vector<CNodeSkin> vSkins(601);
    for (size_t i = 0; i < vSkins.size(); ++i)
    {
        MakeSkin(vSkins[i], i == 300 ? 80000 : 500, false);
        vSkins[i].Pack();
        ASSERT_TRUE(vSkins[i].IsPacked());
    }
    const std::vector<unsigned char> bigBefore = [] {
        CNodeSkin skin;
        MakeSkin(skin, 80000, false);
        return VertexBytes(skin);
    }();
    EXPECT_GE(GetLastingSkinMemoryMapped(), uMappedBefore + (8u << 20));
    // The big one read back; then every other skin freed, from both ends towards the middle.
    vSkins[300].Unpack();
    EXPECT_TRUE(VertexBytes(vSkins[300]) == bigBefore);
    for (size_t k = 0; k < 300; ++k)
    {
        vSkins[k].ClearVertices(true);
        vSkins[600 - k].ClearVertices(true);
    }
    EXPECT_LE(GetLastingSkinMemoryMapped(), uMappedBefore + (1u << 20));
    vSkins.clear();
    EXPECT_EQ(GetSkinMemoryInUse(), uHeldBefore);
}
