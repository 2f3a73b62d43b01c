// Generation-graph queries and the clean-up of a graph read from a file: orders, diamonds,
// loops, deep chains.
#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "dadedor/branch/BranchNode.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// A graph of lettered generators joined by links given as "AB" (A above B).
class GraphFixture : public SylvaTest
{
protected:
    // The table tests call this again before each case, so a case starts on a new model. The
    // letter map is not emptied here; the tests do that themselves at the end of a case.
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        // The expected lists name lettered generators only, so nothing may be left of what a new
        // model holds by itself.
        m_pModel->DeleteAllObjects(true, false);
        m_pModel->SetNodeTemplate(BranchKind().m_uiFileId, new CModelTestNode());
    }

    // Creates the generator at the first mention of its letter, without a parent, and returns the
    // same one afterwards. The order of first mention is thus the order in the model.
    CGenerator* G(char c)
    {
        auto it = m_mapGenerators.find(c);
        if (it != m_mapGenerators.end())
            return it->second;
        CGenerator* pGenerator = AddTestGenerator(*m_pModel, nullptr, 1, 1.0f);
        // The qualified call bypasses any override of SetName; the tests read the letter back
        // through LumBase::GetName in the same way.
        pGenerator->LumBase::SetName(std::string(1, c));
        m_mapGenerators[c] = pGenerator;
        return pGenerator;
    }

    // Missing generators are made on the way. C++ leaves open which argument is evaluated first,
    // so where the order of the generators matters both must exist beforehand. Repeating a pair
    // adds a second link.
    void Link(const std::string& pair) { AddTestLink(*m_pModel, G(pair[0]), G(pair[1])); }

    // Keeps order and repeats, so comparing the string checks both: "BB" is not "B".
    static std::string Letters(const std::vector<CGenerator*>& v)
    {
        std::string s;
        for (const CGenerator* g : v)
            s += g->LumBase::GetName();
        return s;
    }

    std::unique_ptr<CTreeModel> m_pModel;
    // Points into the current model. Left uncleared when SetUp replaces the model, it would make G
    // return generators of the one destroyed.
    std::map<char, CGenerator*> m_mapGenerators;
};

using GraphQueryTest = GraphFixture;

struct SQueryCase
{
    const char* m_pszName;
    std::vector<std::string> m_vLinks;
    char m_cQuery;
    std::string m_sChildren;
    // Not breadth first: below G the walk adds A and B, then a and b, then c below a, and only
    // then d below B, giving "ABabcd" where a plain level order would give "ABabdc".
    std::string m_sDescendants;
    std::string m_sParents;
    std::string m_sAncestors;
};

TEST_F(GraphQueryTest, NeighboursAndTransitiveQueries)
{
    // Children and parents are listed once per link, hence "BB" for a doubled link and "A" for a
    // self loop. Descendants and ancestors are listed once per generator and leave out the one
    // asked about, so the loop A, B, C yields "BC" for A.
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
        // In the case without links this call is what creates the generator.
        CGenerator* pQuery = G(c.m_cQuery);
        std::vector<CGenerator*> v;
        m_pModel->GetChildGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sChildren) << c.m_pszName;
        // The queries append to the vector, so each must start from an empty one.
        v.clear();
        m_pModel->GetDescendantGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sDescendants) << c.m_pszName;
        v.clear();
        // The batch of every generator's descendants answers the same.
        std::vector<std::vector<CGenerator*>> vAll;
        m_pModel->GetDescendantsOfEach(vAll);
        const auto& vGenerators = m_pModel->GetGenerators();
        // The batch has one list per generator, in the order of GetGenerators, so the position
        // there selects the list to compare.
        const size_t i = std::find(vGenerators.begin(), vGenerators.end(), pQuery) - vGenerators.begin();
        ASSERT_EQ(vAll.size(), vGenerators.size());
        EXPECT_EQ(Letters(vAll[i]), c.m_sDescendants) << c.m_pszName;
        m_pModel->GetParentGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sParents) << c.m_pszName;
        v.clear();
        m_pModel->GetAncestorGenerators(pQuery, v);
        EXPECT_EQ(Letters(v), c.m_sAncestors) << c.m_pszName;
        // A self loop counts too: A is then its own parent and linked as a child.
        EXPECT_EQ(m_pModel->IsLinkedAsChild(pQuery), !c.m_sParents.empty()) << c.m_pszName;
        m_mapGenerators.clear();
    }
}

// X is in the vector on entry and has Y below it. The result "XB" lacks Y, so the walk expands
// only what it found itself.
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

// The queries of a deep chain, run on a thread with a small stack: a recursion of one frame
// per level would overflow it.
struct SChainQuery
{
    const CTreeModel* m_pModel;
    const CGenerator* m_pTop;
    const CGenerator* m_pBottom;
    std::vector<CGenerator*> m_vDown;
    std::vector<CGenerator*> m_vUp;
};

// Has the signature pthread_create asks for. Results go back through the argument, which must
// outlive the thread; the test reads them only after the join.
void* RunChainQueries(void* pArgument)
{
    auto* pQuery = static_cast<SChainQuery*>(pArgument);
    pQuery->m_pModel->GetDescendantGenerators(pQuery->m_pTop, pQuery->m_vDown);
    pQuery->m_pModel->GetAncestorGenerators(pQuery->m_pBottom, pQuery->m_vUp);
    return nullptr;
}

TEST_F(GraphQueryTest, DeepChainNeedsNoDeepStack)
{
    constexpr int kDepth = 10000;
    // 131072 bytes for 10000 levels leave about 13 bytes a level, less than a call frame needs on
    // a 64-bit platform.
    constexpr size_t kStackBytes = 128 * 1024;
    // Generators update their nodes in parallel loops; one thread keeps making them cheap.
    omp_set_num_threads(1);
    std::vector<CGenerator*> vChain{AddTestGenerator(*m_pModel, nullptr, 1, 1.0f)};
    for (int i = 1; i < kDepth; ++i)
        vChain.push_back(AddTestGenerator(*m_pModel, vChain.back(), 1, 1.0f));
    // The setting outlasts this test; without this line later tests in the process would run their
    // parallel loops on one thread.
    omp_set_num_threads(omp_get_num_procs());

    SChainQuery query{m_pModel.get(), vChain.front(), vChain.back(), {}, {}};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kStackBytes), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, &RunChainQueries, &query), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);

    // The generator asked about is not in its own result, hence 9999 entries. They come nearest
    // first, so the far end of the chain is last in both directions.
    ASSERT_EQ(query.m_vDown.size(), static_cast<size_t>(kDepth - 1));
    EXPECT_EQ(query.m_vDown.front(), vChain[1]);
    EXPECT_EQ(query.m_vDown.back(), vChain.back());
    ASSERT_EQ(query.m_vUp.size(), static_cast<size_t>(kDepth - 1));
    EXPECT_EQ(query.m_vUp.back(), vChain.front());
}

using GraphCleanUpTest = GraphFixture;

struct SCleanUpCase
{
    const char* m_pszName;
    std::vector<std::string> m_vLinks;
    std::vector<std::string> m_vKept;
    // One warning per link removed: "diamond and loop" loses CD, the second link into D, and EA,
    // which closes the loop A, B, D, E.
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
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        for (const std::string& line : App().Messages())
            nWarnings += line.rfind("<warning>", 0) == 0 ? 1 : 0;
        EXPECT_EQ(nWarnings, c.m_nWarnings) << c.m_pszName << ": " << App().AllText();
        // Whatever was read, the queries end and name each generator once.
        std::vector<CGenerator*> v;
        m_pModel->GetDescendantGenerators(G(c.m_vLinks.front()[0]), v);
        EXPECT_LE(v.size(), m_mapGenerators.size()) << c.m_pszName;
        m_mapGenerators.clear();
        // Drops this case's messages so that they do not count towards the next case.
        App().Reset();
    }
}

} // namespace

namespace {

// Generator flags as letters: g gone (fade policy 2), l linked before, d has descendants,
// c collapsed, h hidden by collapse.
void SetFlags(CGenerator* g, const std::string& flags)
{
    g->m_eFadePolicy = flags.find('g') != std::string::npos ? CGenerator::FADE_GONE : CGenerator::FADE_NONE;
    g->m_bEverBeenLinked = flags.find('l') != std::string::npos;
    g->m_bHasDescendants = flags.find('d') != std::string::npos;
    g->m_bCollapsed = flags.find('c') != std::string::npos;
    g->m_bHiddenByCollapse = flags.find('h') != std::string::npos;
}

// Reports d, c and h only, in that fixed order; expected strings must follow it. That is why
// "X:gl" reads back as a bare "X".
std::string Flags(const CGenerator* g)
{
    return std::string(g->m_bHasDescendants ? "d" : "") + (g->m_bCollapsed ? "c" : "") +
           (g->m_bHiddenByCollapse ? "h" : "");
}

using GraphStaleGeneratorTest = GraphFixture;

TEST_F(GraphStaleGeneratorTest, StaleGeneratorsGoAndCollapseFlagsAreRepaired)
{
    struct SCase
    {
        const char* m_pszName;
        std::vector<std::string> m_vLinks;
        std::vector<std::string> m_vFlags;  // "X:flags"
        std::string m_sRemaining;           // letters and flags after, "A X:h"
        std::vector<std::string> m_vKeptLinks;
    };
    // The first case meets every condition for removal; the next three lift one each, and X stays.
    // A generator marked h with no collapsed ancestor goes with its links, leaving Y unlinked.
    // Below a collapsed ancestor the mark reaches every level, X and Y alike.
    const SCase kCases[] = {
        {"gone, never linked, alone", {}, {"A:", "X:g"}, "A", {}},
        {"gone but below a parent", {"AX"}, {"A:", "X:g"}, "A X", {"AX"}},
        {"gone but with descendants", {}, {"A:", "X:gd"}, "A X:d", {}},
        {"gone but linked before", {}, {"A:", "X:gl"}, "A X", {}},
        {"hidden by a collapse that is gone", {"AX", "XY"}, {"A:", "X:h", "Y:"}, "A Y", {}},
        {"hidden below a collapsed ancestor", {"AX"}, {"A:dc", "X:h"}, "A:dc X:h", {"AX"}},
        {"below a collapsed ancestor, marked now", {"AX", "XY"}, {"A:dc", "X:", "Y:"}, "A:dc X:h Y:h", {"AX", "XY"}},
        {"collapsed with nothing below", {}, {"A:dc"}, "A", {}},
    };
    for (const SCase& c : kCases)
    {
        SetUp();
        // Runs before the links so that the generators are created in the listed order, on which
        // the expected string depends. For "A:" substr(2) starts at the end and yields an empty
        // string.
        for (const std::string& flags : c.m_vFlags)
            SetFlags(G(flags[0]), flags.substr(2));
        for (const std::string& link : c.m_vLinks)
            Link(link);
        m_pModel->CleanUpGeneratorsAfterLoad();

        std::string remaining;
        for (const CGenerator* g : m_pModel->GetGenerators())
        {
            if (!remaining.empty())
                remaining += " ";
            remaining += g->LumBase::GetName();
            if (!Flags(g).empty())
                remaining += ":" + Flags(g);
        }
        EXPECT_EQ(remaining, c.m_sRemaining) << c.m_pszName;
        std::vector<std::string> vKept;
        for (const CLink* pLink : m_pModel->GetLinks())
            vKept.push_back(pLink->GetSource()->LumBase::GetName() + pLink->GetTarget()->LumBase::GetName());
        EXPECT_EQ(vKept, c.m_vKeptLinks) << c.m_pszName;
        // These repairs are silent, unlike the breaking of loops and second parents.
        EXPECT_EQ(App().AllText(), "") << c.m_pszName;
        m_mapGenerators.clear();
    }
}

} // namespace
