// The children step's comparison of two descriptions of a node: the samples and rings whose
// bytes changed (a ring in its shape or only in its other data), and the changes after
// which every child is invalidated; the description made before a change keeps its own copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dadedor/node_core/ChildInputs.h"
#include "tests/support/TestFixtures.h"

namespace {

using ChildInputsTest = SylvaTest;

// A node's data as its description reads it: three samples with a ring of two elements each,
// two elements of no ring at the end, a triangle list and the hash of its small data. An
// element's shape is its position and its texture coordinate, apart, not its frame or shade.
struct SElement
{
    float m_afFrame[3];
    float m_afPosition[3];
    float m_fShade;
    float m_fTexCoord;
};

struct SData
{
    float m_afSamples[3] = {0.0f, 0.5f, 1.0f};
    SElement m_aElements[8];
    uint32_t m_auRecords[8];
    uint32_t m_auIndices[6] = {0, 1, 2, 2, 1, 3};
    uint64_t m_uShared = 7;
    uint32_t m_uRing1First = 2;
    bool m_bKnown = true;

    SData()
    {
        for (int i = 0; i < 8; ++i)
        {
            m_aElements[i] = {{0.0f, 0.0f, 1.0f}, {static_cast<float>(i), 0.0f, 0.0f}, 0.5f, 0.25f};
            m_auRecords[i] = static_cast<uint32_t>(i);
        }
    }
};

SChildInputs Describe(const SData& d)
{
    SChildInputs inputs;
    inputs.m_bKnown = d.m_bKnown;
    inputs.m_uShared = d.m_uShared;
    inputs.m_samples.Set(d.m_afSamples, 3, sizeof(float));
    inputs.m_ringElements.Set(d.m_aElements, 8, sizeof(SElement));
    inputs.m_ringRecords.Set(d.m_auRecords, 8, sizeof(uint32_t));
    inputs.m_vRings = {{0, 2}, {d.m_uRing1First, 2}, {4, 2}};
    inputs.m_vOffRing = {{6, 2}};
    inputs.m_uShapeWords = 0x38u | 0x80u;  // words 3-5 (the position) and 7 (the texture coordinate)
    inputs.m_vShared.resize(1);
    inputs.m_vShared[0].Set(d.m_auIndices, 6, sizeof(uint32_t));
    return inputs;
}

TEST_F(ChildInputsTest, ChangesInPlaceAreFoundSampleBySample)
{
    constexpr uint8_t S = SChildChanges::SAMPLE, R = SChildChanges::RING, P = SChildChanges::RING_SHAPE;
    struct SCase
    {
        const char* m_pszName;
        std::function<void(SData&)> m_fnChange;
        bool m_bAll;
        uint8_t m_aucChanged[3];
    };
    const SCase kCases[] = {
        {"nothing", [](SData&) {}, false, {0, 0, 0}},
        {"a frame of ring 1", [](SData& d) { d.m_aElements[2].m_afFrame[0] = 0.5f; }, false, {0, R, 0}},
        {"a position of ring 2", [](SData& d) { d.m_aElements[5].m_afPosition[1] = 3.0f; }, false, {0, 0, R | P}},
        {"a texture coordinate of ring 0", [](SData& d) { d.m_aElements[0].m_fTexCoord = 0.75f; }, false, {R | P, 0, 0}},
        {"a shade of ring 2", [](SData& d) { d.m_aElements[4].m_fShade = 1.0f; }, false, {0, 0, R}},
        {"a record of ring 0", [](SData& d) { d.m_auRecords[1] = 99; }, false, {R, 0, 0}},
        {"sample 1", [](SData& d) { d.m_afSamples[1] = 0.25f; }, false, {0, S, 0}},
        {"minus zero for zero", [](SData& d) { d.m_aElements[0].m_afFrame[1] = -0.0f; }, false, {R, 0, 0}},
        {"an element of no ring", [](SData& d) { d.m_aElements[7].m_afFrame[2] = -1.0f; }, true, {}},
        {"the triangle list", [](SData& d) { d.m_auIndices[4] = 3; }, true, {}},
        {"the small data", [](SData& d) { d.m_uShared = 8; }, true, {}},
        {"the ring layout", [](SData& d) { d.m_uRing1First = 3; }, true, {}},
        {"a node that cannot tell", [](SData& d) { d.m_bKnown = false; }, true, {}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        SData data;
        SChildInputs before = Describe(data);
        before.CopyData();
        c.m_fnChange(data);
        SChildChanges changes;
        changes.Compare(before, Describe(data));
        EXPECT_EQ(changes.m_bAll, c.m_bAll);
        if (c.m_bAll)
            continue;
        ASSERT_EQ(changes.m_vChanged.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(changes.m_vChanged[i], c.m_aucChanged[i]) << "sample " << i;
    }
}

// A block's words compared by their mask: two elements that differ in one word are the same in
// the masked words exactly when that word is not masked, for every word of elements of odd and
// even word counts (the last word is read with the one before it), of 1 to 64 words and of a
// size beyond that or not of whole words (compared whole).
TEST_F(ChildInputsTest, MaskedWordsDifferExactlyInTheirWords)
{
    const uint64_t kMasks[] = {0, ~uint64_t{0}, 0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull, 1, uint64_t{1} << 63,
                               0x1F80000000000007ull};
    for (size_t uStride : {4u, 8u, 12u, 20u, 164u, 252u, 256u, 258u, 260u})
        for (uint64_t uMask : kMasks)
        {
            const size_t nWords = uStride / 4;
            const bool bWhole = uStride % 4 != 0 || nWords > 64;
            // Three elements: the middle one is compared, its neighbours stay equal.
            std::vector<unsigned char> vA(3 * uStride), vB;
            for (size_t i = 0; i < vA.size(); ++i)
                vA[i] = static_cast<unsigned char>(i * 7 + 1);
            for (size_t uByte = 0; uByte < uStride; ++uByte)
            {
                SCOPED_TRACE("stride " + std::to_string(uStride) + ", mask " + std::to_string(uMask) + ", byte " +
                             std::to_string(uByte));
                vB = vA;
                vB[uStride + uByte] ^= 0x10;
                SChildInputBlock a, b;
                a.Set(vA.data(), 3, uStride);
                b.Set(vB.data(), 3, uStride);
                const SChildInputWords words(uMask, uStride);
                const size_t w = uByte / 4;
                const bool bMasked = bWhole || (w < 64 && ((uMask >> w) & 1u) != 0);
                EXPECT_EQ(a.SameWordsIn(b, 0, 3, words), !bMasked);
                EXPECT_EQ(a.SameWordsIn(b, 1, 1, words), !bMasked);
                EXPECT_TRUE(a.SameWordsIn(b, 0, 1, words));
                EXPECT_TRUE(a.SameWordsIn(b, 2, 1, words));
            }
        }
}

} // namespace
