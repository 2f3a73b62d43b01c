#include <utility>
#include <vector>

#include "lumcommon_source/LumInlineVector.h"
#include "tests/support/TestFixtures.h"

namespace {

using List = LumInlineVector<int, 2>;

std::vector<int> Values(const List& list)
{
    return std::vector<int>(list.begin(), list.end());
}

// The same steps on the list and on a std::vector: the values must agree after every step,
// and the list keeps them inside itself exactly while they fit.
TEST(InlineVectorTest, FollowsStdVector)
{
    enum EStep
    {
        kPush,
        kClear,
        kReserve,
        kCopy,  // the list becomes a copy of a copy of itself
        kMove,  // the list is moved out and back
    };
    const struct
    {
        const char* m_pszCase;
        std::vector<std::pair<EStep, int>> m_vSteps;
        bool m_bInline;  // at the end
    } kCases[] = {
        {"empty", {}, true},
        {"two values fit", {{kPush, 1}, {kPush, 2}}, true},
        {"a third goes to the heap", {{kPush, 1}, {kPush, 2}, {kPush, 3}}, false},
        {"many values", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kPush, 4}, {kPush, 5}, {kPush, 6}, {kPush, 7}}, false},
        {"clear keeps the block", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kClear, 0}, {kPush, 9}}, false},
        {"reserve past the inside", {{kPush, 4}, {kReserve, 5}, {kPush, 8}}, false},
        {"reserve within the inside", {{kReserve, 2}, {kPush, 4}, {kPush, 8}}, true},
        {"copy of a heap list", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kCopy, 0}, {kPush, 4}}, false},
        {"copy of a short list", {{kPush, 1}, {kCopy, 0}, {kPush, 2}}, true},
        {"move of a heap list", {{kPush, 1}, {kPush, 2}, {kPush, 3}, {kMove, 0}, {kPush, 4}}, false},
        {"move of a short list", {{kPush, 5}, {kMove, 0}}, true},
    };
    for (const auto& c : kCases)
    {
        List list;
        std::vector<int> expected;
        for (const auto& [eStep, nValue] : c.m_vSteps)
        {
            switch (eStep)
            {
            case kPush:
                list.push_back(nValue);
                expected.push_back(nValue);
                break;
            case kClear:
                list.clear();
                expected.clear();
                break;
            case kReserve:
                list.reserve(static_cast<size_t>(nValue));
                EXPECT_GE(list.capacity(), static_cast<size_t>(nValue)) << c.m_pszCase;
                break;
            case kCopy:
            {
                const List copy(list);
                List second;
                second.push_back(-1);
                second = copy;
                list = second;
                EXPECT_EQ(Values(copy), expected) << c.m_pszCase;
                break;
            }
            case kMove:
            {
                List moved(std::move(list));
                EXPECT_TRUE(list.empty()) << c.m_pszCase;
                EXPECT_TRUE(list.IsInline()) << c.m_pszCase;
                list = std::move(moved);
                EXPECT_TRUE(moved.empty()) << c.m_pszCase;
                break;
            }
            }
            ASSERT_EQ(Values(list), expected) << c.m_pszCase;
            ASSERT_GE(list.capacity(), list.size()) << c.m_pszCase;
        }
        EXPECT_EQ(list.IsInline(), c.m_bInline) << c.m_pszCase;
        EXPECT_EQ(list.empty(), expected.empty()) << c.m_pszCase;
        if (!expected.empty())
        {
            EXPECT_EQ(list.front(), expected.front()) << c.m_pszCase;
            EXPECT_EQ(list.back(), expected.back()) << c.m_pszCase;
        }
    }
}

// A copy owns its values: changing either side leaves the other as it was, inside or not.
TEST(InlineVectorTest, CopiesAreIndependent)
{
    for (const int nCount : {1, 2, 3, 6})
    {
        List source;
        for (int i = 0; i < nCount; ++i)
            source.push_back(i);
        List copy = source;
        copy[0] = 100;
        copy.push_back(7);
        EXPECT_EQ(source[0], 0) << nCount;
        EXPECT_EQ(source.size(), static_cast<size_t>(nCount)) << nCount;
        EXPECT_NE(copy.data(), source.data()) << nCount;
        source.clear();
        EXPECT_EQ(copy.size(), static_cast<size_t>(nCount) + 1) << nCount;
        EXPECT_EQ(copy.back(), 7) << nCount;
    }
}

// Appending one of the list's own values while the list grows reads it before the old
// storage goes.
TEST(InlineVectorTest, PushOfOwnValueWhileGrowing)
{
    List list;
    list.push_back(11);
    list.push_back(22);
    for (int i = 0; i < 6; ++i)
    {
        const int nFront = list.front();
        list.push_back(list.front());
        EXPECT_EQ(list.back(), nFront) << i;
    }
    EXPECT_EQ(Values(list), (std::vector<int>{11, 22, 11, 11, 11, 11, 11, 11}));
}

} // namespace
