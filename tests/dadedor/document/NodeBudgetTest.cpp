// The node budget: a generator asking one node for more children than a node may have, or a
// compute that would make the model larger than its node cap, stops within seconds with a node
// message and one "<error>"; the model stays editable and memory stays bounded.
#include <algorithm>
#include <chrono>
#include <string>
#include <omp.h>
#include <unistd.h>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SkinMemory.h"
#include "lumcommon_source/LumNumberText.h"
#include "tests/support/TestFiles.h"

namespace {

size_t NodeCount(CTreeModel& model)
{
    size_t n = 0;
    for (CGenerator* pGenerator : model.GetGenerators())
        n += pGenerator->m_vNodes.size();
    return n;
}

bool HasErrorNodeMessage(CGenerator& generator)
{
    for (const SNodeMessageEntry& entry : generator.m_cMessages.GetEntries())
        if (entry.m_pszMessage != nullptr && entry.m_pszMessage[0] == '0' && !entry.m_setNodes.empty())
            return true;
    return false;
}

// A trunk with a level of branches of nBranches children each (the trunk's generator to
// *ppTrunk when asked); computed.
CGenerator* GrowBranches(CTreeModel& model, float fTrunks, float fBranches, CGenerator** ppTrunk = nullptr)
{
    CGenerator* pTrunk = SampleModels::StartTree(model, fTrunks, 1.0f, 20.0f);
    if (ppTrunk != nullptr)
        *ppTrunk = pTrunk;
    if (pTrunk == nullptr)
        return nullptr;
    CGenerator* pBranches = SampleModels::AddBranchGenerator(model, pTrunk, fBranches);
    if (pBranches != nullptr)
        pBranches->SetName("Branches");
    return pBranches;
}

class NodeBudgetTest : public SylvaTest
{
};

} // namespace

// Every placement mode names the count a value asks for, also beyond the int range (1e30 is
// the float 1.000000015e+30), and stops the same way.
TEST_F(NodeBudgetTest, OverBudgetStopsTheComputeAndTheModelStaysEditable)
{
    struct SCase
    {
        const char* m_pszWhat;
        float m_fTrunks;
        float m_fBranches;
        size_t m_uMaxNodes;
        size_t m_uMaxSkinVertices;
        const char* m_pszError;
        SampleModels::GeneratorValues m_vSettings = {};  // on the branches, after the Classic frequency
    };
    const size_t kSkins = CTreeModel::SNodeBudget().m_uMaxSkinVertices;
    constexpr const char* kAsked = "asks for 1.000000015e+30 children of one node";
    const SCase cases[] = {
        {"children of one node", 1.0f, 1e9f, 1000000, kSkins, "asks for 1000000000 children of one node"},
        {"children of one node, beyond the int range", 1.0f, 1e38f, 1000000, kSkins, "children of one node"},
        {"classic", 1.0f, 1e30f, 1000000, kSkins, kAsked},
        {"classic steps", 1.0f, 3.0f, 1000000, kSkins, kAsked,
         {{"Generation:Style", 0.0f}, {"Generation:Steps:Enabled", 1.0f}, {"Generation:Steps:Number", 1e30f}}},
        {"proportional number", 1.0f, 3.0f, 1000000, kSkins, "children of one node",
         {{"Generation:Mode", 1.0f}, {"Generation:Proportional:Number", 1e30f}}},
        {"absolute number", 1.0f, 3.0f, 1000000, kSkins, kAsked,
         {{"Generation:Mode", 3.0f}, {"Generation:Absolute:Number", 1e30f}}},
        {"absolute steps", 1.0f, 3.0f, 1000000, kSkins, kAsked,
         {{"Generation:Mode", 4.0f}, {"Generation:Absolute Steps:Steps", 1e30f}}},
        {"absolute steps, per step", 1.0f, 3.0f, 1000000, kSkins, kAsked,
         {{"Generation:Mode", 4.0f},
          {"Generation:Absolute Steps:Steps", 2.0f},
          {"Generation:Absolute Steps:Per Step:Number", 1e30f}}},
        {"proportional steps", 1.0f, 3.0f, 1000000, kSkins, "children of one node",
         {{"Generation:Mode", 2.0f}, {"Generation:Proportional Steps:Steps", 1e30f}}},
        {"phyllotaxy, whorled", 1.0f, 3.0f, 1000000, kSkins, kAsked,
         {{"Generation:Mode", 5.0f},
          {"Generation:Phyllotaxy:Arrangement:Style", 5.0f},
          {"Generation:Phyllotaxy:Arrangement:Children per node", 1e30f}}},
        // A site limit out of range with a vanishing internode: a million sites in place, not billions.
        {"phyllotaxy, sites in place", 1.0f, 3.0f, 1000000, kSkins, "children of one node",
         {{"Generation:Mode", 5.0f},
          {"Generation:Phyllotaxy:Nodes:Limit", 1e30f},
          {"Generation:Phyllotaxy:Nodes:Internode length", 1e-30f}}},
        {"interval", 1.0f, 3.0f, 1000000, kSkins, kAsked,
         {{"Generation:Mode", 6.0f}, {"Generation:Interval:Count", 1e30f}}},
        {"flood", 1.0f, 3.0f, 1000000, kSkins, kAsked, {{"Generation:Mode", 8.0f}, {"Generation:Flood:Absolute", 1e30f}}},
        {"parent", 1.0f, 3.0f, 1000000, kSkins, kAsked,
         {{"Generation:Mode", 9.0f}, {"Generation:Parent:Absolute", 1e30f}}},
        {"nodes of the model", 4.0f, 20.0f, 30, kSkins, "more than 30 nodes"},
        {"skin vertices of the model", 4.0f, 20.0f, 1000000, 3000, "skins hold more than 3000 vertices"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        App().Reset();
        CTreeDocument doc;
        CTreeModel& model = doc.GetModel();
        model.m_sNodeBudget.m_uMaxNodes = c.m_uMaxNodes;
        model.m_sNodeBudget.m_uMaxSkinVertices = c.m_uMaxSkinVertices;
        CGenerator* pTrunk = nullptr;
        CGenerator* pBranches = GrowBranches(model, c.m_fTrunks, c.m_fBranches, &pTrunk);
        ASSERT_NE(pBranches, nullptr);
        ASSERT_TRUE(SampleModels::SetGeneratorValues(*pBranches, c.m_vSettings));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(model.Compute());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_NE(model.GetComputeStop(), CTreeModel::STOP_NONE);
        // The generator named. The trunks' and the branches' skins are built at once (a level
        // starts before the level above has ended), so the skin that crosses the skin cap can
        // be either generator's; every other cap is crossed by the branches' placement.
        const std::string text = App().AllText();
        const auto stoppedBy = [&text](const CGenerator& generator) {
            return text.find("<error> The compute stopped: generator [" + std::string(generator.GetStoredName()) +
                             "]") != std::string::npos;
        };
        const bool bSkinCap = c.m_uMaxSkinVertices < kSkins;
        CGenerator& named = bSkinCap && stoppedBy(*pTrunk) ? *pTrunk : *pBranches;
        EXPECT_TRUE(stoppedBy(named)) << text;
        EXPECT_NE(text.find(c.m_pszError), std::string::npos) << text;
        EXPECT_TRUE(HasErrorNodeMessage(named));
        EXPECT_LE(NodeCount(model), std::max<size_t>(c.m_uMaxNodes, 10));

        // Editable: a sound count (and cap) computes again.
        model.m_sNodeBudget = CTreeModel::SNodeBudget();
        ASSERT_TRUE(SampleModels::SetGeneratorValues(
            *pBranches, {{"Generation:Mode", 0.0f}, {"Generation:Steps:Enabled", 0.0f}, {"Generation:Frequency", 3.0f}}));
        model.GetRootNode()->Invalidate();
        App().Reset();
        EXPECT_TRUE(model.Compute()) << App().AllText();
        EXPECT_EQ(model.GetComputeStop(), CTreeModel::STOP_NONE);
        EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
        EXPECT_EQ(pBranches->m_vNodes.size(), 3u * static_cast<size_t>(c.m_fTrunks));
    }
}

// The skin cap counts the skins of a compute however the threads share them: the smallest
// cap a one-thread compute passes is the smallest a four-thread compute passes, so that no
// thread's share held back refuses a skin below the cap.
TEST_F(NodeBudgetTest, SkinCapIsTheSameOnEveryThreadCount)
{
    CTreeDocument doc;
    CTreeModel& model = doc.GetModel();
    ASSERT_NE(GrowBranches(model, 4.0f, 400.0f), nullptr);
    const int nSaved = omp_get_max_threads();
    const auto computes = [&model](size_t uCap, int nThreads) {
        omp_set_num_threads(nThreads);
        model.m_sNodeBudget.m_uMaxSkinVertices = uCap;
        model.GetRootNode()->Invalidate();
        App().Reset();
        return model.Compute();
    };
    size_t uLow = 0;
    size_t uHigh = CTreeModel::SNodeBudget().m_uMaxSkinVertices;
    ASSERT_TRUE(computes(uHigh, 1));
    while (uHigh - uLow > 1)
    {
        const size_t uMid = uLow + (uHigh - uLow) / 2;
        (computes(uMid, 1) ? uHigh : uLow) = uMid;
    }
    EXPECT_GT(uHigh, size_t(1) << 18);
    EXPECT_TRUE(computes(uHigh, 4)) << App().AllText();
    EXPECT_FALSE(computes(uHigh - 1, 4));
    EXPECT_NE(App().AllText().find("more than " + LumPrintInt(static_cast<long long>(uHigh - 1)) + " vertices"),
              std::string::npos)
        << App().AllText();
    omp_set_num_threads(nSaved);
}

// The skin memory limit: geometry that would pass it stops the compute with the amount asked
// for and the limit; lifted, the same model computes, and every skin block was given back.
TEST_F(NodeBudgetTest, SkinMemoryLimitStopsTheComputeAndTheModelStaysEditable)
{
    const size_t uSaved = GetSkinMemoryLimit();
    {
        CTreeDocument doc;
        CTreeModel& model = doc.GetModel();
        CGenerator* pBranches = GrowBranches(model, 4.0f, 400.0f);
        ASSERT_NE(pBranches, nullptr);
        // Not a whole number of megabytes: the message's figures are rounded.
        const size_t uLimit = GetSkinMemoryInUse() + (3u << 19);
        SetSkinMemoryLimit(uLimit);
        EXPECT_FALSE(model.Compute());
        EXPECT_EQ(model.GetComputeStop(), CTreeModel::STOP_OUT_OF_MEMORY);
        EXPECT_NE(App().AllText().find("<error> The compute stopped: the model's geometry would take "), std::string::npos)
            << App().AllText();
        const std::string limit = "more than the " + std::to_string(uLimit >> 20) + " MB the compute may use";
        EXPECT_NE(App().AllText().find(limit), std::string::npos) << App().AllText();
        // What was asked for is more than the limit in the message's own figures too.
        const std::string text = App().AllText();
        const size_t at = text.find("would take ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_GT(std::stoull(text.substr(at + 11)), uLimit >> 20) << text;

        SetSkinMemoryLimit(uSaved);
        model.GetRootNode()->Invalidate();
        App().Reset();
        EXPECT_TRUE(model.Compute()) << App().AllText();
        EXPECT_EQ(model.GetComputeStop(), CTreeModel::STOP_NONE);
        EXPECT_EQ(pBranches->m_vNodes.size(), 1600u);
    }
    SetSkinMemoryLimit(uSaved);
}

// Run by the test below in a child process whose address space is limited to 2 GB.
TEST_F(NodeBudgetTest, DISABLED_HugeCountUnderAMemoryLimit)
{
    CTreeDocument doc;
    CGenerator* pBranches = GrowBranches(doc.GetModel(), 1.0f, 2e9f);
    ASSERT_NE(pBranches, nullptr);
    EXPECT_FALSE(doc.GetModel().Compute());
    EXPECT_EQ(doc.GetModel().GetComputeStop(), CTreeModel::STOP_CHILD_BUDGET);
}

TEST_F(NodeBudgetTest, HugeCountStaysInsideAMemoryLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string output;
    const int nExit = RunTool({"prlimit", "--as=2000000000", self, "--gtest_also_run_disabled_tests",
                               "--gtest_filter=NodeBudgetTest.DISABLED_HugeCountUnderAMemoryLimit"},
                              output);
    EXPECT_EQ(nExit, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
