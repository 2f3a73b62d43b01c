// The children step's comparison of two descriptions of a node: the samples and rings whose
// bytes changed (a ring in its positions or only in its other data), and the changes after
// which every child is invalidated; the description made before a change keeps its own copy.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "dadedor/node_core/ChildInputs.h"
#include "tests/support/TestFixtures.h"

namespace {

using ChildInputsTest = SylvaTest;

// A node's data as its description reads it: three samples with a ring of two elements each,
// two elements of no ring at the end, a triangle list and the hash of its small data.
struct SElement
{
    float m_afFrame[3];
    float m_afPosition[3];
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
            m_aElements[i] = {{0.0f, 0.0f, 1.0f}, {static_cast<float>(i), 0.0f, 0.0f}};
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
    inputs.m_uShapeOffset = offsetof(SElement, m_afPosition);
    inputs.m_uShapeBytes = sizeof(SElement::m_afPosition);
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

} // namespace
