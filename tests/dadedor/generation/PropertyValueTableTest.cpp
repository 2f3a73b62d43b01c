// The settings snapshot's table of property values, against a plain map filled alike: the
// entries of addresses spaced as the allocator spaces objects (and a page apart, where a weak
// hash collides), through growth from a small start, a table filled again and a moved one.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "dadedor/generation/PropertyValueTable.h"

namespace {

// Stand-ins for property addresses: the table only compares them, never reads through them.
const LumProperty* Address(size_t nIndex, size_t nStride)
{
    static std::vector<char> s_block(1 << 22);
    return reinterpret_cast<const LumProperty*>(s_block.data() + 64 + nIndex * nStride);
}

TEST(PropertyValueTableTest, FindsWhatAPlainMapFindsAtAnySpacingAndSize)
{
    struct SCase
    {
        size_t m_nStride, m_nCount, m_nReserved;
    };
    const SCase kCases[] = {
        {16, 70, 70},   // a generator's Integer and Boolean properties, the room asked for
        {48, 300, 4},   // grown twice past a small start
        {4096, 200, 0}, // a page apart
        {8, 1, 1},
    };
    for (const SCase& c : kCases)
    {
        CPropertyValueTable table;
        table.Reset(c.m_nReserved);
        std::map<const LumProperty*, int32_t> expected;
        for (size_t i = 0; i < c.m_nCount; ++i)
        {
            // Every third property is listed twice: the first value stays, as the map's emplace keeps it.
            const LumProperty* p = Address(i, c.m_nStride);
            const int32_t nValue = static_cast<int32_t>(i * 7) - 100;
            table.Insert(p, nValue);
            expected.emplace(p, nValue);
            if (i % 3 == 0)
                table.Insert(p, nValue + 1);
        }
        EXPECT_EQ(table.size(), expected.size()) << c.m_nStride;
        for (const auto& entry : expected)
        {
            const int32_t* pValue = table.Find(entry.first);
            ASSERT_NE(pValue, nullptr) << c.m_nStride;
            EXPECT_EQ(*pValue, entry.second) << c.m_nStride;
        }
        // Addresses between the entries, beyond them, and none.
        EXPECT_EQ(table.Find(Address(c.m_nCount, c.m_nStride)), nullptr) << c.m_nStride;
        EXPECT_EQ(table.Find(reinterpret_cast<const LumProperty*>(reinterpret_cast<const char*>(Address(0, 1)) + 1)),
                  nullptr)
            << c.m_nStride;
        EXPECT_EQ(table.Find(nullptr), nullptr);
    }
}

TEST(PropertyValueTableTest, AFilledAgainOrMovedTableHoldsOnlyItsNewEntries)
{
    CPropertyValueTable table;
    table.Reset(8);
    for (size_t i = 0; i < 8; ++i)
        table.Insert(Address(i, 32), 1);

    // A capture fills the last capture's table again: the old entries go.
    table.Reset(2);
    table.Insert(Address(5, 32), 9);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.Find(Address(4, 32)), nullptr);
    ASSERT_NE(table.Find(Address(5, 32)), nullptr);
    EXPECT_EQ(*table.Find(Address(5, 32)), 9);

    // While a capture has moved the table out, the snapshot's own one answers nothing.
    CPropertyValueTable taken = std::move(table);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.Find(Address(5, 32)), nullptr);
    ASSERT_NE(taken.Find(Address(5, 32)), nullptr);
    table.Insert(Address(6, 32), 3);
    ASSERT_NE(table.Find(Address(6, 32)), nullptr);
    EXPECT_EQ(*table.Find(Address(6, 32)), 3);
}

} // namespace
