// The leaf-collision pass map: groups filed by key point (x, then y, then z), new groups empty,
// entries kept in the order they were appended past the reserved 1024.
#include <gtest/gtest.h>

#include <cfloat>

#include "dadedor/node_core/LeafCollision.h"

TEST(LeafCollisionTest, GroupsAreFiledByKeyPoint)
{
    LeafCollisionPassMap map;
    SLeafCollisionGroup& a = FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{1, 2, 3});
    EXPECT_EQ(a.m_afBounds[0], FLT_MAX);
    EXPECT_EQ(a.m_afBounds[5], -FLT_MAX);
    EXPECT_GE(a.m_vEntries.capacity(), 1024u);
    SLeafCollisionGroup& b = FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{1, 2, 4});
    SLeafCollisionGroup& again = FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{1, 2, 3});
    EXPECT_NE(&a, &b);
    EXPECT_EQ(&a, &again);
    EXPECT_EQ(map.size(), 2u);
    // Keys order by x before y before z.
    FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{0, 9, 9});
    EXPECT_EQ(map.begin()->first.x, 0.0f);
    EXPECT_EQ(FindLeafCollisionGroup(map, SLeafCollisionKey{1, 2, 3.5f})->first.z, 4.0f);
}

TEST(LeafCollisionTest, EntriesGrowPastTheReserveInOrder)
{
    LeafCollisionPassMap map;
    SLeafCollisionGroup& group = FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{});
    for (int i = 0; i < 1500; ++i)
    {
        SLeafCollisionEntry entry;
        entry.m_nFirstIndex = i;
        group.Append(entry);
    }
    ASSERT_EQ(group.m_vEntries.size(), 1500u);
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(group.m_vEntries[static_cast<size_t>(i)].m_nFirstIndex, i);
    EXPECT_EQ(group.m_afBounds[0], FLT_MAX);
}
