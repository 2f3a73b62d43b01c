// The value-table base of the kinds: the typed getters with their bounds, the seed slots, the
// template that all nodes of a kind share with its display order and name index, the profile
// curve's preset fallback, and the fatal check of a template that does not match the values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "dadedor/node_core/ValueTableNode.h"
#include "lumcommon_source/LumBezierSpline.h"

namespace {

constexpr int kTableCount = 3;

// Names itself as the first template argument, then three values and two seeds. The mismatch
// message and the display order are static members of the kind, while the records and seed names
// come from the base.
class CTableTestNode : public TValueTableNode<CTableTestNode, kTableCount, 2>
{
public:
    static const char* const kTemplateMismatchMessage;
    static const std::array<int, kTableCount>& DisplayOrder()
    {
        // A permutation of the record indexes: record 2 is displayed first, then 0, then 1. The
        // records themselves stay at their own index, so values and lookups by index don't depend
        // on it.
        static const std::array<int, kTableCount> s_order = {2, 0, 1};
        return s_order;
    }
    // Opens the shared records to the tests, so that the last one can shrink them.
    static PropertyRecordTable& Table() { return Records(); }

    LumTypeId GetTypeId() const override { return LumMakeTypeId(0x5441424Cu, 0u, 0u, 0u); }
    LumTypeId GetClassId() const override { return GetTypeId(); }
    void RegisterProperties() override
    {
        // The records belong to the kind and not to one node, so only the first registration fills
        // them. A later node returns here and leaves seeds and records as they are.
        if (!Records().empty())
            return;
        SeedNames() = {"Random Seeds:First", "Random Seeds:Second"};
        // The table is empty at this point, so it needs its full size before the indexing below.
        // Record 0 is given no preset and keeps the record's default.
        Records().assign(kTableCount, SPropertyRecord());
        Records()[0].m_sPath = "Table:Real";
        Records()[1].m_sPath = "Table:Integer";
        Records()[1].m_nProfilePreset = 7;
        Records()[2].m_sPath = "Table:Choice";
        // Out of the preset table: the curve falls back to preset 1.
        Records()[2].m_nProfilePreset = 9999;
        // Comes last, once there are as many records as values; with fewer, this same call ends
        // the program.
        CheckPropertyTemplate();
    }
};

const char* const CTableTestNode::kTemplateMismatchMessage = "<alert>[INTERNAL ERROR - %s]table test mismatch\n";

TEST(ValueTableNodeTest, GettersReadTheOwnValueAndAnswerZeroOutsideTheTable)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    struct SCase
    {
        int nIndex;
        float fRaw;  // written as a float when finite or not a number, else as nRaw
        int32_t nRaw;
        // Picks both the write and the getters under test: true stores fRaw and reads
        // GetFloatValue, false stores nRaw and reads the integer, enum and bool getters.
        bool bFloat;
        float fFloat;
        int32_t nInt;
        bool bBool;
    };
    // Not-a-number and both infinities must read as 0. Indexes -1 and 3 lie just outside the three
    // values on either side.
    const SCase kCases[] = {
        {0, 2.5f, 0, true, 2.5f, 0, false},    {0, kNaN, 0, true, 0.0f, 0, false},
        {0, kInf, 0, true, 0.0f, 0, false},    {0, -kInf, 0, true, 0.0f, 0, false},
        {1, 0.0f, 7, false, 0.0f, 7, true},    {1, 0.0f, 0, false, 0.0f, 0, false},
        {2, 0.0f, 3, false, 0.0f, 3, true},    {-1, 0.0f, 0, false, 0.0f, 0, false},
        {kTableCount, 0.0f, 0, false, 0.0f, 0, false},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.nIndex);
        CTableTestNode node;
        // An index outside the table goes to the getters only; writing there would overrun the
        // array.
        if (c.nIndex >= 0 && c.nIndex < kTableCount)
        {
            // Fills each value with -99 first, so a getter that reads a neighbour can't pass by
            // chance. With {1, 0} the own value is 0 while values 0 and 2 still hold -99.
            for (int i = 0; i < kTableCount; ++i)
                node.m_aValues[i].SetRawInt(-99);
            if (c.bFloat)
                node.m_aValues[c.nIndex].SetRawFloat(c.fRaw);
            else
                node.m_aValues[c.nIndex].SetRawInt(c.nRaw);
        }
        if (c.bFloat)
            EXPECT_EQ(node.GetFloatValue(c.nIndex), c.fFloat);
        else
        {
            EXPECT_EQ(node.GetIntValue(c.nIndex), c.nInt);
            EXPECT_EQ(node.GetEnumValue(c.nIndex), c.nInt);
            EXPECT_EQ(node.GetBoolValue(c.nIndex), c.bBool);
        }
    }
    // The base reads the node's own array: the node base sees the same values.
    CTableTestNode node;
    node.m_aValues[1].SetRawInt(11);
    // Equal addresses show that the base works on the node's array and not on a copy.
    EXPECT_EQ(node.Values().m_pValues, node.m_aValues.data());
    EXPECT_EQ(node.Values().Int(1), 11);
}

// Every new node starts from value 0 without an edit, whatever an earlier node did to its own.
TEST(ValueTableNodeTest, NewNodesStartFromZeroWithoutEdits)
{
    // Compares the raw bits, since a typed getter could turn stored garbage such as an infinity
    // into 0.
    auto expectDefaults = [](const CTableTestNode& node) {
        for (int i = 0; i < kTableCount; ++i)
        {
            EXPECT_EQ(node.m_aValues[i].GetRawValue(), 0u) << i;
            EXPECT_TRUE(node.m_aValues[i].HasNoEdit()) << i;
        }
    };
    // Held by pointer so that it can be destroyed midway: the second node is made while this one
    // lives, the third after it has gone.
    auto pFirst = std::make_unique<CTableTestNode>();
    expectDefaults(*pFirst);
    for (int i = 0; i < kTableCount; ++i)
    {
        pFirst->m_aValues[i].SetRawInt(i + 1);
        // Gives each value an edit slot too, so that both halves of expectDefaults would notice
        // state carried over.
        pFirst->m_aValues[i].m_nEditSlot = static_cast<int16_t>(i);
    }
    CTableTestNode second;
    expectDefaults(second);
    pFirst.reset();
    CTableTestNode third;
    expectDefaults(third);
}

TEST(ValueTableNodeTest, SeedSlotsAreTheNodesOwnAndFoldedToZero)
{
    CTableTestNode a, b;
    a.RegisterProperties();
    ASSERT_NE(a.GetSeedIndex(0), nullptr);
    ASSERT_NE(a.GetSeedIndex(1), nullptr);
    EXPECT_NE(a.GetSeedIndex(0), a.GetSeedIndex(1));
    // Different addresses for the same seed: a write to one node's slot can't change the other's.
    EXPECT_NE(a.GetSeedIndex(0), b.GetSeedIndex(0));
    EXPECT_EQ(*a.GetSeedIndex(0), 0u);
    EXPECT_EQ(*a.GetSeedIndex(1), 0u);
    // Two seeds make 0 and 1 the valid indexes; the nearest ones outside give null.
    EXPECT_EQ(a.GetSeedIndex(-1), nullptr);
    EXPECT_EQ(a.GetSeedIndex(2), nullptr);
    EXPECT_EQ(a.GetSeedSlots(), (std::vector<std::string>{"Random Seeds:First", "Random Seeds:Second"}));
}

TEST(ValueTableNodeTest, TheTemplateIsTheKindsAndOrderedByIt)
{
    CTableTestNode node;
    node.RegisterProperties();
    // The caller owns the new node. It is never registered here, yet it must show the records that
    // the first node filled.
    std::unique_ptr<CNode> pCopy(node.CreateInstance());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetTypeId(), node.GetTypeId());
    // Compares addresses, as equal contents would not prove that the table is shared.
    EXPECT_EQ(&pCopy->GetPropertyRecords(), &node.GetPropertyRecords());
    EXPECT_EQ(node.GetPropertyRecords().size(), static_cast<size_t>(kTableCount));
    EXPECT_EQ(node.GetPropertyOrder(), (std::vector<int>{2, 0, 1}));
    const PropertyRecordIndex& index = node.GetPropertyRecordIndex();
    // Asserted before the lookups, so a missing name stops the test here. The index gives the
    // record's position and not its display place: "Table:Choice" is 2 although it is displayed
    // first.
    ASSERT_EQ(index.count("Table:Integer"), 1u);
    EXPECT_EQ(index.at("Table:Integer"), 1);
    EXPECT_EQ(index.at("Table:Choice"), 2);
    // Each node has values of its own.
    node.m_aValues[0].SetRawFloat(4.0f);
    EXPECT_EQ(static_cast<CTableTestNode&>(*pCopy).GetFloatValue(0), 0.0f);
    const std::vector<CNode*> vArray = node.CreateArray(2);
    EXPECT_EQ(vArray.size(), 2u);
    // The vector holds plain pointers, so the nodes must be deleted one by one.
    for (CNode* p : vArray)
        delete p;
    EXPECT_TRUE(node.CreateArray(-1).empty());
}

TEST(ValueTableNodeTest, WithoutAGeneratorCurveTheRecordsPresetServes)
{
    CTableTestNode node;
    node.RegisterProperties();
    struct SCase
    {
        int nIndex;
        int nPreset;
    };
    // Preset 4 is what a record without a choice of its own has, 7 is set by record 1, and 9999 of
    // record 2 ends up as 1.
    const SCase kCases[] = {{0, 4}, {1, 7}, {2, 1}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.nIndex);
        const SProfileCurve curve = node.GetCurve(c.nIndex);
        // Compared by address: the curve must point at the shared preset itself.
        EXPECT_EQ(curve.m_pGenerator, &PresetProfileCurve(c.nPreset));
        EXPECT_EQ(curve.m_pEdit, nullptr);
        for (float t : {0.0f, 0.3f, 1.0f})
            EXPECT_EQ(node.SampleCurve(c.nIndex, t), PresetProfileCurve(c.nPreset).SampleValue(t));
    }
    // Outside the table there is no curve at all, and sampling it gives 0 instead of a preset's
    // value.
    EXPECT_FALSE(node.GetCurve(-1).Exists());
    EXPECT_FALSE(node.GetCurve(kTableCount).Exists());
    EXPECT_EQ(node.SampleCurve(kTableCount, 0.5f), 0.0f);
}

TEST(ValueTableNodeTest, ATemplateThatDoesNotMatchTheValuesEndsTheProgram)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    CTableTestNode node;
    node.RegisterProperties();
    // The block runs in a child process, so the shared table shrinks to two records there and
    // stays whole for other tests here. The empty pattern accepts any error output; the exit code
    // decides.
    EXPECT_EXIT(
        {
            CTableTestNode::Table().resize(kTableCount - 1);
            node.CheckPropertyTemplate();
        },
        ::testing::ExitedWithCode(255), "");
}

}  // namespace
