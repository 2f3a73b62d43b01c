// The table of kind ids (generators/GeneratorKinds.cpp): each id once, each descriptor states its
// line's id, and the next free id of the program is none of the tests' kinds' ids.
#include <gtest/gtest.h>

#include <set>

#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/node_core/NodeKind.h"
#include "tests/dadedor/example_kind/MarkerNode.h"
#include "tests/dadedor/example_kind/QuadNode.h"

TEST(KindTableTest, IdsAreUniqueAndTheNextFreeIdIsFree)
{
    ASSERT_TRUE(RegisterNodeKind(MarkerKind()));
    ASSERT_TRUE(RegisterNodeKind(QuadKind()));
    const std::vector<SGeneratorKind>& table = GeneratorKindTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(&table.front().m_pfnKind(), &TreeKind());
    std::set<uint32_t> ids;
    uint32_t uiLast = 0;
    for (const SGeneratorKind& line : table)
    {
        SCOPED_TRACE(line.m_uiId);
        EXPECT_TRUE(ids.insert(line.m_uiId).second);
        EXPECT_TRUE(line.m_uiId == 0 || line.m_uiId > uiLast);  // ordered by id
        uiLast = line.m_uiId;
        EXPECT_EQ(line.m_pfnKind().m_uiFileId, line.m_uiId);
        EXPECT_LT(line.m_uiId, kFirstTestKindId);
        EXPECT_EQ(FindNodeKind(line.m_uiId), &line.m_pfnKind());
        // Generators may sit below its nodes exactly when it answers their attach points.
        EXPECT_EQ(line.m_pfnKind().Has(NODE_KIND_TAKES_CHILDREN), line.m_pfnKind().m_pChildren != nullptr);
    }
    // Every line registers (again: the registry keeps each descriptor once).
    EXPECT_TRUE(RegisterGeneratorKinds());

    // The tests' kinds have ids of their own range, and the next kind of the program takes an
    // id that none of them holds.
    for (const SNodeKind* pKind : {&MarkerKind(), &QuadKind()})
    {
        SCOPED_TRACE(pKind->m_szTypeName);
        EXPECT_GE(pKind->m_uiFileId, kFirstTestKindId);
        EXPECT_EQ(FindNodeKind(pKind->m_uiFileId), pKind);
    }
    EXPECT_EQ(FindNodeKind(table.back().m_uiId + 1), nullptr);
}
