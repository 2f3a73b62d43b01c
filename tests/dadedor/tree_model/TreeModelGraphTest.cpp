// Generation-graph queries and the clean-up of a graph read from a file: orders, diamonds,
// loops, deep chains.
#include <map>
#include <memory>
#include <string>

#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// A graph of lettered generators joined by links given as "AB" (A above B).
class GraphFixture : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        m_pModel->SetNodeTemplate(NODE_KIND_BRANCH, new CModelTestNode());
    }

    CGenerator* G(char c)
    {
        auto it = m_mapGenerators.find(c);
        if (it != m_mapGenerators.end())
            return it->second;
        CGenerator* pGenerator = AddTestGenerator(*m_pModel, nullptr, 1, 1.0f);
        pGenerator->LumBase::SetName(std::string(1, c));
        m_mapGenerators[c] = pGenerator;
        return pGenerator;
    }

    void Link(const std::string& pair) { AddTestLink(*m_pModel, G(pair[0]), G(pair[1])); }

    static std::string Letters(const std::vector<CGenerator*>& v)
    {
        std::string s;
        for (const CGenerator* g : v)
            s += g->LumBase::GetName();
        return s;
    }

    std::unique_ptr<CTreeModel> m_pModel;
    std::map<char, CGenerator*> m_mapGenerators;
};

using GraphQueryTest = GraphFixture;

struct SQueryCase
{
    const char* m_pszName;
    std::vector<std::string> m_vLinks;
    char m_cQuery;
    std::string m_sChildren;
    std::string m_sDescendants;
    std::string m_sParents;
    std::string m_sAncestors;
};

TEST_F(GraphQueryTest, NeighboursAndTransitiveQueries)
{
    const SQueryCase kCases[] = {
        {"no links", {}, 'A', "", "", "", ""},
        // A whole level first, then the descendants of each in turn.
        // G has children A and B; A has a and b; a has c; B has d.
        {"tree from the top", {"GA", "GB", "Aa", "Ab", "ac", "Bd"}, 'G', "AB", "ABabcd", "", ""},
        {"tree from below", {"GA", "GB", "Aa", "Ab", "ac", "Bd"}, 'c', "", "", "a", "aAG"},
        {"diamond from the top", {"AB", "AC", "BD", "CD"}, 'A', "BC", "BCD", "", ""},
        {"diamond from the bottom", {"AB", "AC", "BD", "CD"}, 'D', "", "", "BC", "BCA"},
        {"two links to one child", {"AB", "AB"}, 'A', "BB", "B", "", ""},
        {"loop", {"AB", "BC", "CA"}, 'A', "B", "BC", "C", "CB"},
        {"self loop", {"AA"}, 'A', "A", "", "A", ""},
    };
    for (const SQueryCase& c : kCases)
    {
        SetUp();
        for (const std::string& link : c.m_vLinks)
            Link(link);
        CGenerator* pQuery = G(c.m_cQuery);
        std::vector<CGenerator*> v;
        m_pModel->GetChildGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sChildren) << c.m_pszName;
        v.clear();
        m_pModel->GetDescendantGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sDescendants) << c.m_pszName;
        v.clear();
        m_pModel->GetParentGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sParents) << c.m_pszName;
        v.clear();
        m_pModel->GetAncestorGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sAncestors) << c.m_pszName;
        EXPECT_EQ(m_pModel->IsLinkedAsChild(pQuery), !c.m_sParents.empty()) << c.m_pszName;
        m_mapGenerators.clear();
    }
}

TEST_F(GraphQueryTest, ItemsOnEntryStayAndAreNotExpanded)
{
    Link("AB");
    Link("XY");
    std::vector<CGenerator*> v{G('X')};
    m_pModel->GetDescendantGenerators(G('A'), v);
    EXPECT_EQ(Letters(v), "XB");
    // An item already there is appended again when it lies below: the query dedupes only
    // what it adds itself.
    v = {G('B')};
    m_pModel->GetDescendantGenerators(G('A'), v);
    EXPECT_EQ(Letters(v), "BB");
}

TEST_F(GraphQueryTest, LinksIntoAndOutOfKeepLinkOrder)
{
    Link("AB");
    Link("CB");
    Link("BD");
    std::vector<CLink*> v;
    m_pModel->GetLinksInto(G('B'), v);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->GetSource(), G('A'));
    EXPECT_EQ(v[1]->GetSource(), G('C'));
    v.clear();
    m_pModel->GetLinksOutOf(G('B'), v);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->GetTarget(), G('D'));
}

TEST_F(GraphQueryTest, DeepChainNeitherRecursesNorSlowsDown)
{
    // Deeper than any call stack would take one frame per level.
    constexpr int kDepth = 100000;
    std::vector<CGenerator*> vChain;
    vChain.reserve(kDepth);
    CGenerator* pTop = AddTestGenerator(*m_pModel, nullptr, 1, 1.0f);
    vChain.push_back(pTop);
    for (int i = 1; i < kDepth; ++i)
    {
        auto* pNext = new CModelTestGenerator(m_pModel.get(), nullptr, 1, 1.0f);
        m_pModel->AddGenerator(pNext);
        AddTestLink(*m_pModel, vChain.back(), pNext);
        vChain.push_back(pNext);
    }
    std::vector<CGenerator*> v;
    m_pModel->GetDescendantGenerators(pTop, v);
    ASSERT_EQ(v.size(), static_cast<size_t>(kDepth - 1));
    EXPECT_EQ(v.back(), vChain.back());
    v.clear();
    m_pModel->GetAncestorGenerators(vChain.back(), v);
    ASSERT_EQ(v.size(), static_cast<size_t>(kDepth - 1));
    EXPECT_EQ(v.back(), pTop);
}

using GraphCleanUpTest = GraphFixture;

struct SCleanUpCase
{
    const char* m_pszName;
    std::vector<std::string> m_vLinks;
    std::vector<std::string> m_vKept;
    int m_nWarnings;
};

TEST_F(GraphCleanUpTest, LoopsAndSecondParentsAreReportedAndBroken)
{
    const SCleanUpCase kCases[] = {
        {"tree", {"AB", "AC", "BD"}, {"AB", "AC", "BD"}, 0},
        {"diamond: the later link into D goes", {"AB", "AC", "BD", "CD"}, {"AB", "AC", "BD"}, 1},
        {"loop below the top: its last link goes", {"AB", "BC", "CD", "DB"}, {"AB", "BC", "CD"}, 1},
        {"detached loop", {"XY", "YX"}, {"XY"}, 1},
        {"self loop", {"AB", "BB"}, {"AB"}, 1},
        {"diamond and loop", {"AB", "AC", "BD", "CD", "DE", "EA"}, {"AB", "AC", "BD", "DE"}, 2},
    };
    for (const SCleanUpCase& c : kCases)
    {
        SetUp();
        for (const std::string& link : c.m_vLinks)
            Link(link);
        m_pModel->CleanUpGeneratorsAfterLoad();
        std::vector<std::string> vKept;
        for (const CLink* pLink : m_pModel->GetLinks())
            vKept.push_back(pLink->GetSource()->LumBase::GetName() + pLink->GetTarget()->LumBase::GetName());
        EXPECT_EQ(vKept, c.m_vKept) << c.m_pszName;
        int nWarnings = 0;
        for (const std::string& line : App().Messages())
            nWarnings += line.rfind("<warning>", 0) == 0 ? 1 : 0;
        EXPECT_EQ(nWarnings, c.m_nWarnings) << c.m_pszName << ": " << App().AllText();
        // Whatever was read, the queries end and name each generator once.
        std::vector<CGenerator*> v;
        m_pModel->GetDescendantGenerators(G(c.m_vLinks.front()[0]), v);
        EXPECT_LE(v.size(), m_mapGenerators.size()) << c.m_pszName;
        m_mapGenerators.clear();
        App().Reset();
    }
}

} // namespace
